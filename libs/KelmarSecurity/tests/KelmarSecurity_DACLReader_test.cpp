/*
 * Feeds access lists written as XML to a reader and checks which entries land in the target list,
 * or which message is raised. Case text becomes single-byte or UTF-16 bytes, the reader fills an
 * IDACL, and the list is flattened into sorted strings that can be compared with plain vectors.
 * The first two tests call the reader directly; the last two go through the list's own CopyFrom
 * and check that a failed read keeps the earlier entries.
 */
#include "KelmarSecurity_TestSupport.h"

#include <Holdwell_AutoPtr.h>
#include <KelmarSecurity_DACLReader.h>
#include <kelmar/testing/NestedEntities.h>
#include <kelmar/testing/Raised.h>

#include <algorithm>

namespace KelmarSecurityTest {
namespace {

using namespace KelmarSecurity;

std::string U8(const StringW& text)
{
    std::string out;
    for (char16_t c : KelmarTest::Wide(text))
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// "kind:id=access" per entry, sorted.
std::vector<std::string> Entries(const Holdwell::CoPtr<IDACL>& dacl)
{
    std::vector<std::string> out;
    for (ACEIterator it = dacl->GetACEs(); !it.AtEnd(); it.Next()) {
        const auto ace = it.c_At();
        // An everyone entry has no trustee id, which leaves nothing between the colon and the
        // equals sign: "tEveryone:=Read".
        out.push_back(U8(KelmarUser::EnumToStringW(ace->GetSIDType())) + ":" + U8(ace->GetTrusteeID().Get()) +
                      "=" + U8(KelmarDef::EnumToStringW(ace->GetAccessType())));
    }
    // Sorting makes the comparison independent of the list's own order, so expected vectors must
    // be written sorted too: tEveryone before tGID before tUID, even where the XML names the user
    // first.
    std::sort(out.begin(), out.end());
    return out;
}

vosk::ArrayT<unsigned char> Bytes(const std::string& text)
{
    vosk::ArrayT<unsigned char> bytes;
    for (char c : text)
        bytes.Add(static_cast<unsigned char>(c));
    return bytes;
}

vosk::ArrayT<unsigned char> Utf16(const std::string& text, bool mark)
{
    vosk::ArrayT<unsigned char> bytes;
    if (mark) {
        bytes.Add(0xFF);
        bytes.Add(0xFE);
    }
    for (char c : text) {
        // Low byte first, then a zero high byte: '<' becomes 3C 00. This is right for ASCII input
        // only, since a byte of a multi-byte character would turn into a character of its own.
        bytes.Add(static_cast<unsigned char>(c));
        bytes.Add(0);
    }
    return bytes;
}

struct ReadCase
{
    const char* xml;
    std::vector<std::string> entries; // when it reads
    // Null marks a case that must succeed. With a message set, entries is left empty and is not
    // compared.
    const char* error;                // the message when it fails
};

TEST(DACLReader, ReadsTheCurrentAndTheOlderForms)
{
    const ReadCase cases[] = {
        {"<DACL/>", {}, nullptr},
        {"<DACL><ACE SIDType=\"tEveryone\" Permission=\"Read\"/></DACL>", {"tEveryone:=Read"}, nullptr},
        {"<DACL><ACE SIDType=\"tGID\" SIDTrusteeID=\"g1\" Permission=\"tWrite\"/>"
         "<ACE SIDType=\"tUID\" SIDTrusteeID=\"u1\" Permission=\"Full\"/></DACL>",
         {"tGID:g1=Write", "tUID:u1=Full"},
         nullptr},
        {"<DACL><ACE Permission=\"tRead\"/><ACE UID=\"u1\" Permission=\"tNone\"/>"
         "<ACE GID=\"g1\" Permission=\"Full\"/></DACL>",
         {"tEveryone:=Read", "tGID:g1=Full", "tUID:u1=None"},
         nullptr},
        {"<DACL><ACE SIDType=\"tUID\" Permission=\"Read\"/></DACL>",
         {},
         "Missing attribute 'SIDTrusteeID' for element 'ACE'."},
        {"<DACL><ACE SIDType=\"tUID\" SIDTrusteeID=\"u\" Permission=\"write\"/></DACL>",
         {},
         "Attribute 'Permission' of element 'ACE' may not have value 'write'."},
        {"<DACL><ACE SIDType=\"tUID\" SIDTrusteeID=\"u\" Permission=\"Read\" Comment=\"x\"/></DACL>",
         {},
         "Unrecognized attribute 'Comment' of 'ACE' element."},
        {"<ACE SIDType=\"tEveryone\" Permission=\"Read\"/>",
         {},
         "Element 'ACE' is not valid as root element."},
        {"<DACL><DACL/></DACL>", {}, "Element 'DACL' must be a root element."},
        {"<DACL><ACE SIDType=\"tEveryone\" Permission=\"Read\"><ACE/></ACE></DACL>",
         {},
         "'ACE' element must have parent element of type 'DACL'."},
        // An older entry that carries a current trustee attribute is refused rather
        // than read as an everyone entry.
        {"<DACL><ACE Permission=\"tRead\"/><ACE SIDType=\"tUID\" SIDTrusteeID=\"u1\" "
         "Permission=\"Full\"/></DACL>",
         {},
         "Unrecognized attribute 'SIDType' of 'ACE' element."},
        // An older entry with an empty id names nobody, and the current form could not
        // write it back.
        {"<DACL><ACE Permission=\"tRead\"/><ACE GID=\"\" Permission=\"Full\"/></DACL>",
         {},
         "Missing attribute 'GID' for element 'ACE'."},
        {"<DACL><ACE UID=\"\" Permission=\"Full\"/></DACL>",
         {},
         "Missing attribute 'UID' for element 'ACE'."},
    };
    for (const ReadCase& c : cases) {
        const Holdwell::CoPtr<IDACL> dacl = CreateDACL();
        // No expected vector contains this entry, so a successful read has to replace the list and
        // not add to it; "<DACL/>" must leave it empty.
        dacl->AddACE(UserSID(u"stale"), KelmarDef::Full);
        Holdwell::AutoPtr<DACLReader> reader(new Holdwell::AutoObjectBase<DACLReader>(false));
        if (!c.error) {
            reader->ReadFromByteArray(Bytes(c.xml), dacl);
            EXPECT_EQ(Entries(dacl), c.entries) << c.xml;
            // The same document as UTF-16 with and without a byte-order mark.
            for (bool mark : {true, false}) {
                const Holdwell::CoPtr<IDACL> wide = CreateDACL();
                // The declaration names no encoding, so the parser has to recognise UTF-16 from
                // the mark or, without one, from the leading bytes 3C 00 3F 00 of "<?".
                reader->ReadFromByteArray(Utf16(std::string("<?xml version=\"1.0\"?>") + c.xml, mark), wide);
                EXPECT_EQ(Entries(wide), c.entries) << c.xml;
            }
        } else {
            const std::string message =
                KelmarTest::RaisedText([&] { reader->ReadFromByteArray(Bytes(c.xml), dacl); });
            EXPECT_EQ(message, c.error);
        }
    }
}

TEST(DACLReader, TheOtherSourcesAndTheTarget)
{
    Holdwell::AutoPtr<DACLReader> reader(new Holdwell::AutoObjectBase<DACLReader>(true));
    const Holdwell::CoPtr<IDACL> dacl = CreateDACL();
    reader->ReadFromString(
        StringW(u"<DACL><ACE SIDType=\"tGID\" SIDTrusteeID=\"g\u00e9\" Permission=\"Read\"/></DACL>"), dacl);
    EXPECT_EQ(Entries(dacl), (std::vector<std::string>{"tGID:g?=Read"}));
    // A null target must raise an assertion. The expected text is the asserted expression itself,
    // so renaming that parameter in the reader changes this result.
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { reader->ReadFromString(StringW(u"<DACL/>"), nullptr); })),
              "!pDACL.IsEmpty()");
}

TEST(DACLReader, AListIsUnchangedWhenItsBytesFailToRead)
{
    const Holdwell::CoPtr<IDACL> dacl = CreateDACL();
    dacl->AddACE(UserSID(u"keep"), KelmarDef::Read);
    // The first ACE is valid and the second is not, so the failure comes after an entry has
    // already been read. That entry must not reach the list. The raised text is dropped here, as
    // only the list matters.
    KelmarTest::RaisedText([&] {
        dacl->CopyFrom(
            Bytes("<DACL><ACE SIDType=\"tEveryone\" Permission=\"Full\"/><ACE Bad=\"1\"/></DACL>"));
    });
    EXPECT_EQ(Entries(dacl), (std::vector<std::string>{"tUID:keep=Read"}));
}

// Entities that expand ten times a level: the parser's error on a later expansion,
// raised by the reader, ends the read cleanly (an entity's first expansion runs in a
// parser context that is gone by then) and leaves the list as it was.
TEST(DACLReader, NestedEntitiesThatExpandTooFarFailWithTheParsersError)
{
    const std::string entities = KelmarTest::NestedEntities();
    // The prepended text has to define l3. In the first case the unknown element is reported
    // before its content is expanded, so its own message wins; the other two reach the expansion
    // through element content and through an attribute value. The empty entries are not compared.
    const ReadCase cases[] = {
        {"<x>&l3;</x>", {}, "Unrecognized element 'x'."},
        {"<DACL>&l3;</DACL>", {}, "Detected an entity reference loop"},
        {"<DACL><ACE SIDType=\"tUID\" SIDTrusteeID=\"&l3;\" Permission=\"Read\"/></DACL>",
         {},
         "Detected an entity reference loop"},
    };
    for (const ReadCase& c : cases) {
        const Holdwell::CoPtr<IDACL> dacl = CreateDACL();
        dacl->AddACE(UserSID(u"keep"), KelmarDef::Read);
        EXPECT_EQ(KelmarTest::RaisedText([&] { dacl->CopyFrom(Bytes(entities + c.xml)); }), c.error) << c.xml;
        EXPECT_EQ(Entries(dacl), (std::vector<std::string>{"tUID:keep=Read"}));
    }
}

} // namespace
} // namespace KelmarSecurityTest
