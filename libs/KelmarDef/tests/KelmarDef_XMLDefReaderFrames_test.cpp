// The definition reader's frames and conditional groups.
#include "KelmarDef_XMLDefReaderTestSupport.h"

#include <KelmarDef_FrameDef.h>
#include <KelmarDef_Segment.h>

#include <gtest/gtest.h>

#include <string>

using namespace KelmarDef;
using namespace KelmarDefTest;

namespace {

// Feeds small definition documents to the reader and compares, as text, either the frame tree
// written for segment S or the first error reported. Frames wraps frame markup in a complete
// document, and FramesOfS reads that into a new definition set and returns one string for both
// outcomes, so a single comparison covers success and failure. The tree tests feed the written
// text back in and expect the same text again, while the error test runs a table of documents with
// their expected messages.
struct Case
{
    std::string xml;
    std::string expected;
};

// Segments on line 2: S with `framesOfS` and T with `framesOfT` (each inside its
// segment, after its one field).
std::string Frames(const std::string& framesOfS, const std::string& framesOfT = "")
{
    // Both segments share the key tag K and have the same single field, so they differ just in ID
    // and frames. The pieces are joined without line breaks, which keeps one-line frame markup on
    // the line that the expected errors name.
    const auto segment = [](const char* id, const std::string& frames) {
        return std::string("<kx:Segment ID='") + id +
               "' KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='K'/></kx:FieldDefs>" + frames + "</kx:Segment>";
    };
    return Document("<kx:Tags><kx:Tag ID='K'/></kx:Tags><kx:Segments>" + segment("S", framesOfS) +
                    segment("T", framesOfT) + "</kx:Segments>");
}

// S's frame tree as it writes itself, or the first error.
std::string FramesOfS(ReportingReader& reader, const std::string& xml)
{
    // A new set for each call means that a repeated frame ID can clash with an earlier read only
    // through state kept in the reader.
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    reader.Read(xml, set);
    // Errors are checked before the segment is looked up, so a failed read yields its message
    // instead of a tree.
    if (!reader.errors.empty())
        return reader.errors.front();
    SegmentPtr segment;
    EXPECT_TRUE(set->FindSegment(u"S", segment));
    const std::string written = Unix(Written(*segment->GetFrameDefTree()));
    set->Clear();
    return written;
}

std::string FramesOfS(const std::string& xml)
{
    // The reader lives for one call; a test that needs state to span several reads passes its own
    // to the other overload.
    ReportingReader reader;
    return FramesOfS(reader, xml);
}

TEST(XMLDefReaderFrames, ChainsOfGroupsTakeWhatFollowsTheirMarkers)
{
    // A before the kx:ElseIf belongs to the kx:If, B and the nested kx:If after it to
    // the kx:ElseIf, C after the kx:Else to the kx:Else.
    const std::string frames =
        "<kx:FrameDefs><kx:FrameDef ID='Main' FileName='main.frm'><kx:DisplayLabel Language='0x407' "
        "Value='Haupt'/></kx:FrameDef><kx:If Cond='c1'><kx:FrameDef ID='A' FileName='a.frm'/>"
        "<kx:ElseIf Cond='c2'/><kx:FrameDef ID='B' FileName='b.frm'/><kx:If Cond='n'><kx:FrameDef ID='N' "
        "FileName='n.frm'/></kx:If><kx:Else Ignored='1'/><kx:FrameDef ID='C' FileName='c.frm'/></kx:If>"
        "</kx:FrameDefs>";
    // The Ignored attribute on kx:Else raises no error and is lost on writing. Markers come out as
    // empty elements beside the frames they govern, not around them.
    const std::string written = FramesOfS(Frames(frames));
    EXPECT_EQ("<kx:FrameDefs>\n"
              "  <kx:FrameDef ID=\"Main\" FileName=\"main.frm\">\n"
              "    <kx:DisplayLabel Language=\"0x407\" Value=\"Haupt\"/>\n"
              "  </kx:FrameDef>\n"
              "  <kx:If Cond=\"c1\">\n"
              "    <kx:FrameDef ID=\"A\" FileName=\"a.frm\"/>\n"
              "    <kx:ElseIf Cond=\"c2\"/>\n"
              "    <kx:FrameDef ID=\"B\" FileName=\"b.frm\"/>\n"
              "    <kx:If Cond=\"n\">\n"
              "      <kx:FrameDef ID=\"N\" FileName=\"n.frm\"/>\n"
              "    </kx:If>\n"
              "    <kx:Else/>\n"
              "    <kx:FrameDef ID=\"C\" FileName=\"c.frm\"/>\n"
              "  </kx:If>\n"
              "</kx:FrameDefs>",
              written);
    // The comparison is with the written text because the input differs in quotes and layout. This
    // second read also has to accept the line breaks and indentation between elements.
    EXPECT_EQ(written, FramesOfS(Frames(written)));
}

// Groups without frames are written too, so that every tree reads back as it was.
TEST(XMLDefReaderFrames, EveryTreeReadsBackToItself)
{
    // The trees cover an empty first branch before kx:Else, a chain with no frames at all, and
    // groups nested three deep with another group in the kx:Else branch and H after the outer
    // group has closed.
    const std::string trees[] = {
        "<kx:FrameDefs><kx:If Cond='c'><kx:Else/><kx:FrameDef ID='E' "
        "FileName='e.frm'/></kx:If></kx:FrameDefs>",
        "<kx:FrameDefs><kx:If Cond='c'><kx:ElseIf Cond='d'/><kx:ElseIf Cond='e'/></kx:If></kx:FrameDefs>",
        "<kx:FrameDefs><kx:If Cond='a'><kx:If Cond='b'><kx:If Cond='c'><kx:FrameDef ID='F' FileName='f'/>"
        "</kx:If></kx:If><kx:Else/><kx:If Cond='d'><kx:ElseIf Cond='e'/><kx:FrameDef ID='G' FileName='g'/>"
        "</kx:If></kx:If><kx:FrameDef ID='H' FileName='h'/></kx:FrameDefs>",
    };
    for (const std::string& tree : trees) {
        const std::string written = FramesOfS(Frames(tree));
        EXPECT_EQ(written, FramesOfS(Frames(written))) << tree;
    }
    // A round trip compares output with output, so a group dropped by the first read would go
    // unnoticed there. Fixed text for one tree catches that.
    EXPECT_EQ("<kx:FrameDefs>\n  <kx:If Cond=\"c\">\n    <kx:Else/>\n"
              "    <kx:FrameDef ID=\"E\" FileName=\"e.frm\"/>\n  </kx:If>\n</kx:FrameDefs>",
              FramesOfS(Frames(trees[0])));
}

TEST(XMLDefReaderFrames, Errors)
{
    // Fills S alone; the duplicate across two segments calls Frames directly because it needs T as
    // well.
    const auto frames = [](const std::string& inner) {
        return Frames("<kx:FrameDefs>" + inner + "</kx:FrameDefs>");
    };
    const std::string f = "<kx:FrameDef ID='F' FileName='f.frm'/>";
    // A duplicate is reported in the spelling of the later frame: F followed by f names 'f'. A
    // kx:Else ends its chain, so a second kx:Else or a later kx:ElseIf gets the parent error even
    // though it stands directly in a kx:If. Markers take no children, hence the errors for a frame
    // inside kx:Else and a group inside kx:ElseIf.
    const Case cases[] = {
        // Frame IDs are unique in the whole document, also in another case.
        {Frames("<kx:FrameDefs>" + f + "</kx:FrameDefs>", "<kx:FrameDefs>" + f + "</kx:FrameDefs>"),
         "2: FrameDef 'F' is already defined."},
        {frames(f + "<kx:If Cond='c'>" + f + "</kx:If>"), "2: FrameDef 'F' is already defined."},
        {frames(f + "<kx:FrameDef ID='f' FileName='g.frm'/>"), "2: FrameDef 'f' is already defined."},
        {frames("<kx:If Cond='c'><kx:Else/><kx:Else/></kx:If>"),
         "2: 'kx:Else' element must have parent element of type 'kx:If'."},
        {frames("<kx:If Cond='c'><kx:Else/><kx:ElseIf Cond='d'/></kx:If>"),
         "2: 'kx:ElseIf' element must have parent element of type 'kx:If'."},
        {frames("<kx:If Cond='c'><kx:Else>" + f + "</kx:Else></kx:If>"),
         "2: 'kx:FrameDef' element must have parent element of type 'kx:FrameDefs' or 'kx:If'."},
        {frames("<kx:If Cond='c'><kx:ElseIf Cond='d'><kx:If Cond='e'/></kx:ElseIf></kx:If>"),
         "2: 'kx:If' element must have parent element of type 'kx:FrameDefs' or 'kx:If'."},
        {frames("<kx:ElseIf Cond='d'/>"), "2: 'kx:ElseIf' element must have parent element of type 'kx:If'."},
        {frames("<kx:FrameDef FileName='f.frm'/>"), "2: Missing attribute 'ID' for element 'kx:FrameDef'."},
        {frames("<kx:FrameDef ID='F'/>"), "2: Missing attribute 'FileName' for element 'kx:FrameDef'."},
        {frames("<kx:FrameDef ID='F' FileName='f' Size='1'/>"),
         "2: Unrecognized attribute 'Size' of 'kx:FrameDef' element."},
        {frames("<kx:If/>"), "2: Missing attribute 'Cond' for element 'kx:If'."},
        {frames("<kx:If Cond='c'><kx:ElseIf/></kx:If>"),
         "2: Missing attribute 'Cond' for element 'kx:ElseIf'."},
        {frames("<kx:If Cond='c'><kx:ElseIf Cond='d' Not='1'/></kx:If>"),
         "2: Unrecognized attribute 'Not' of 'kx:ElseIf' element."},
        {Document("<kx:FrameDefs/>"),
         "2: 'kx:FrameDefs' element must have parent element of type 'kx:Segment'."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FramesOfS(c.xml)) << c.xml;
}

TEST(XMLDefReaderFrames, FrameIDsAreForgottenBetweenReads)
{
    // Both reads share this reader but fill different sets. If it kept F from the first read, the
    // second would return "2: FrameDef 'F' is already defined." instead of the tree.
    ReportingReader reader;
    const std::string xml = Frames("<kx:FrameDefs><kx:FrameDef ID='F' FileName='f.frm'/></kx:FrameDefs>");
    const std::string first = FramesOfS(reader, xml);
    EXPECT_EQ(first, FramesOfS(reader, xml));
}

} // namespace
