/*
 * Checks how the definition reader hands an embedded mask over to the mask reader and takes
 * control back afterwards. A holder element registered for these tests receives finished masks
 * through a callback, which collects them as text in a global list that is cleared before each
 * test. The tests then look at that list, at the reported errors and at the set, where an element
 * placed behind the holder shows whether reading went on.
 */
#include "KelmarDef_XMLDefReaderTestSupport.h"
#include "files/KelmarDef_XMLDefReaderElements.h"

#include <gtest/gtest.h>

#include <utility>

using namespace KelmarDef;
using namespace KelmarDefTest;

namespace {

// An element that holds masks as the segments, compound titles and virtual index
// terms do, keeping what it is handed as "<language>: <mask>".
std::vector<std::string> g_Masks;

// Writes the language as a decimal number, so 0x407 appears as 1031. The mask is dereferenced
// without a check, so the callback relies on being handed a finished expression.
void KeepMask(XMLDefReaderImpl&, XMLDefToken&, unsigned long language,
              const PathPanelMask::ExpressionPtr& mask)
{
    g_Masks.push_back(std::to_string(language) + ": " + Narrowed(mask->GetDbgString()));
}

// Ties the mask element to the callback: a kx:PathPanelMask inside the holder ends up in KeepMask.
// The holder itself may stand directly below the root of a definition document.
const Private::XMLDefElement kTestElements[] = {
    {.name = u"kx:TestMaskHolder",
     .parents = {u"kx:DefinitionSet"},
     .maskElement = u"kx:PathPanelMask",
     .setMask = KeepMask},
};
// Constructed during static initialization, after the table above it in the same source, so the
// holder is registered before the first test runs. Keep the two in this order.
const Private::XMLDefElements kTestRegistration(kTestElements);

// Placed behind the holder. It ends up as "codes=after;" in the text of the set, which is the
// evidence that the reader resumed its own work.
const std::string kCodes = "\n<kx:BTextValidCodes><kx:Code Value='after'/></kx:BTextValidCodes>";

class XMLDefReaderMasks : public ::testing::Test
{
protected:
    // The callback can reach nothing but the global list, so masks from an earlier test would
    // otherwise be counted in the next one.
    void SetUp() override { g_Masks.clear(); }
};

TEST_F(XMLDefReaderMasks, AMaskGoesToTheMaskReaderAndReadingGoesOnAfterIt)
{
    ReportingReader reader;
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    EXPECT_TRUE(
        reader.Read(Document("<kx:TestMaskHolder>"
                             "<kx:PathPanelMask Language='0x407'><kx:Field TagIDPath='A'/></kx:PathPanelMask>"
                             "<kx:PathPanelMask Language='de'><kx:Field TagIDPath='B'/></kx:PathPanelMask>"
                             "</kx:TestMaskHolder>" +
                             kCodes),
                    set));
    EXPECT_TRUE(reader.errors.empty());
    ASSERT_EQ(2u, g_Masks.size());
    // The prefix is the four-digit language, the colon and a blank, six characters in all; what
    // follows is the mask.
    EXPECT_EQ("1031: ", g_Masks[0].substr(0, 6));
    EXPECT_EQ("1033: ", g_Masks[1].substr(0, 6)); // an unreadable language is the default
    // The masks name different fields, so equal texts would mean that one mask was delivered
    // twice.
    EXPECT_NE(g_Masks[0].substr(6), g_Masks[1].substr(6));
    EXPECT_EQ("name=Set\ntitle=\nabstract=\ncodes=after;", SetText(set));
}

TEST_F(XMLDefReaderMasks, WhereAMaskMayStandAndWhatItReads)
{
    const std::pair<std::string, std::string> cases[] = {
        {"<kx:PathPanelMask xmlns:kx='urn:x'/>",
         "1: Element 'kx:PathPanelMask' is not valid as root element."},
        {Document("<kx:BTextValidCodes>\n<kx:Mask/></kx:BTextValidCodes>"),
         "3: 'kx:Mask' element must have parent element of type 'kx:Segment' or 'kx:CompoundTitle' or "
         "'kx:VirtualIndexTerm'."},
        {Document("<kx:TestMaskHolder>\n<kx:PathPanelMask Lang='de'/></kx:TestMaskHolder>"),
         "3: Unrecognized attribute 'Lang' of 'kx:PathPanelMask' element."},
        // The reader's place check lets it through; the mask reader expects the other root.
        {Document("<kx:TestMaskHolder>\n<kx:Mask/></kx:TestMaskHolder>"),
         "3: Missing opening tag for element 'kx:Mask'."},
    };
    for (const auto& [xml, failure] : cases)
        EXPECT_EQ(failure, ReadFailure(xml)) << xml;
    EXPECT_TRUE(g_Masks.empty());
}

// With errors kept, a mask the mask reader refuses hands control back at its own
// closing tag and stores nothing, neither itself nor the mask before it.
TEST_F(XMLDefReaderMasks, ARefusedMaskEndsAtItsOwnClosingTagAndStoresNothing)
{
    ReportingReader reader;
    reader.KeepReading();
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    EXPECT_TRUE(reader.Read(Document("<kx:TestMaskHolder>\n"
                                     "<kx:PathPanelMask><kx:Field TagIDPath='A'/></kx:PathPanelMask>\n"
                                     "<kx:PathPanelMask/>\n"
                                     "<kx:Mask><kx:Field TagIDPath='B'/></kx:Mask>\n"
                                     "<kx:PathPanelMask><kx:Bogus><kx:Field TagIDPath='C'/></kx:Bogus>"
                                     "</kx:PathPanelMask>\n"
                                     "</kx:TestMaskHolder>" +
                                     kCodes),
                            set));
    // One mask in the list is the good one. A larger count would mean that a refused mask was
    // stored or that the good one was delivered again.
    EXPECT_EQ(1u, g_Masks.size());
    // A lower bound, because a single refused mask may report more than one error.
    EXPECT_GE(reader.errors.size(), 3u);
    // Looking at the first character is enough because the document has fewer than ten lines.
    for (const std::string& error : reader.errors)
        EXPECT_TRUE(error[0] >= '4' && error[0] <= '6') << error; // all inside the refused masks
    EXPECT_EQ("name=Set\ntitle=\nabstract=\ncodes=after;", SetText(set));
}

TEST_F(XMLDefReaderMasks, AfterAReadThatFailedInsideAMaskTheNextDocumentIsTheReaders)
{
    ReportingReader reader;
    reader.RaiseErrors();
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    // The field lacks its TagIDPath, so the read breaks off while the mask reader is still in
    // charge. "read" stands for success here, and any other text is a failure.
    EXPECT_NE("read", ReadFailure(reader.Reader(),
                                  Document("<kx:TestMaskHolder><kx:PathPanelMask><kx:Field/>"
                                           "</kx:PathPanelMask></kx:TestMaskHolder>"),
                                  set));
    // Uses the same reader and set again. If the mask reader were still in charge, this document
    // would not get through; the single mask in the list also shows that the broken one was not
    // stored.
    EXPECT_TRUE(reader.Read(Document("<kx:TestMaskHolder>"
                                     "<kx:PathPanelMask><kx:Field TagIDPath='A'/></kx:PathPanelMask>"
                                     "</kx:TestMaskHolder>" +
                                     kCodes),
                            set));
    EXPECT_EQ(1u, g_Masks.size());
    EXPECT_EQ("name=Set\ntitle=\nabstract=\ncodes=after;", SetText(set));
}

} // namespace
