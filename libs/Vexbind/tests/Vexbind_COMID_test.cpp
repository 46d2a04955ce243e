/*
 * Checks COMID and GUIDEx from outside: text made from a GUID, parsing, comparison, copying,
 * swapping, and the binary and text streams. One sample GUID runs through the tests, written as
 * text and as its 16 bytes in memory, so both directions are compared with fixed values. Failures
 * are caught with VexbindTest::Catch, which yields the error code and message to compare.
 */
#include "Vexbind_TestSupport.h"

#include "Vexbind_COMID.h"

#include <Streams_DynamicMemTypedStreams.h>

#include <platform/oleerror.h>

#include <cstring>
#include <string>

namespace {

using Vexbind::COMID;

constexpr GUID Sample = {0x3F4DACA4, 0x160D, 0x11D2, {0xA8, 0xE9, 0x00, 0x10, 0x4B, 0x36, 0x5C, 0x9F}};

std::u16string Text(const COMID& id)
{
    const Textura::StringT<char16_t>& s = id.GetString();
    return Textura::ToStdString(s);
}

TEST(COMID, MadeFromAGuidIsTheBareUpperCaseText)
{
    const COMID id(Sample);
    EXPECT_EQ(u"3F4DACA4-160D-11D2-A8E9-00104B365C9F", Text(id));
    EXPECT_EQ(36, id.GetString().Length());
    // Assignment from a GUID takes a different path from the constructor and must end in the same
    // text.
    COMID assigned;
    assigned = Sample;
    EXPECT_EQ(id, assigned);
}

TEST(COMID, ParsesBracedBareAndLowerCaseTextIntoTheWindowsLayout)
{
    // The first three fields are stored with the low byte first, so 0x3F4DACA4 appears as A4 AC 4D
    // 3F; the last eight bytes keep the order of the text.
    const unsigned char binary[16] = {0xA4, 0xAC, 0x4D, 0x3F, 0x0D, 0x16, 0xD2, 0x11,
                                      0xA8, 0xE9, 0x00, 0x10, 0x4B, 0x36, 0x5C, 0x9F};
    for (const char16_t* text :
         {u"3F4DACA4-160D-11D2-A8E9-00104B365C9F", u"{3F4DACA4-160D-11D2-A8E9-00104B365C9F}",
          u"3f4daca4-160d-11d2-a8e9-00104b365c9f", u"{3f4daca4-160d-11d2-a8e9-00104b365c9f}"}) {
        SCOPED_TRACE(VexbindTest::Narrow(text));
        const COMID id{Textura::LightStringT<char16_t>(text)};
        EXPECT_EQ(text, Text(id)); // kept as given
        const GUID guid = id;
        EXPECT_EQ(0, std::memcmp(binary, &guid, 16));
        // Whatever the input looked like, going through the GUID gives the bare upper-case form.
        EXPECT_EQ(u"3F4DACA4-160D-11D2-A8E9-00104B365C9F", Text(COMID(guid))); // round trip
    }
}

TEST(COMID, MalformedTextRaisesTheClassStringError)
{
    // The text is passed below with an explicit length: 36 characters, the zero and 7 more make
    // 44, the closing zero being left out. Measured up to the first zero it would be a valid
    // identifier, so this case covers the length test in CopyTo.
    const char16_t embeddedZero[] = u"3F4DACA4-160D-11D2-A8E9-00104B365C9F\0garbage";
    const Textura::LightStringT<char16_t> cases[] = {
        u"{3F4DACA4-160D-11D2-A8E9-00104B365C9F",  // opening brace only
        u"3F4DACA4-160D-11D2-A8E9-00104B365C9F}",  // closing brace only
        u"3F4DACA4-160D-11D2-A8E9-00104B365C9FAB", // too long
        u"3F4DACA4-160D-11D2-A8E9-00104B365C9",    // too short
        u"CLSID_RegExp",
        Textura::LightStringT<char16_t>(embeddedZero, sizeof embeddedZero / 2 - 1),
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(VexbindTest::Narrow(Textura::ToStdString(text)));
        // Construction accepts the malformed text; the error is expected only from CopyTo.
        const COMID id(text);
        GUID guid = Sample;
        const VexbindTest::Raised r = VexbindTest::Catch([&] { id.CopyTo(guid); });
        EXPECT_EQ(CO_E_CLASSSTRING, r.code);
        EXPECT_EQ("Invalid class string", r.message);
    }
}

TEST(COMID, EmptyIsTheZeroGuid)
{
    const COMID empty;
    EXPECT_TRUE(empty.IsEmpty());
    // Starts from a GUID other than zero, so the test shows that CopyTo really writes the zero
    // GUID.
    GUID guid = Sample;
    empty.CopyTo(guid);
    EXPECT_TRUE(guid == GUID_NULL);
}

TEST(COMID, EqualityIsOnTheTextCaseSensitive)
{
    const COMID made(Sample);
    const COMID braced(Textura::LightStringT<char16_t>(u"{3F4DACA4-160D-11D2-A8E9-00104B365C9F}"));
    const COMID lower(Textura::LightStringT<char16_t>(u"3f4daca4-160d-11d2-a8e9-00104b365c9f"));
    const COMID same(Textura::LightStringT<char16_t>(u"3F4DACA4-160D-11D2-A8E9-00104B365C9F"));
    EXPECT_NE(made, braced);
    EXPECT_NE(made, lower);
    EXPECT_EQ(made, same);
    // The texts differ, but both parse to the same GUID.
    EXPECT_TRUE(static_cast<GUID>(braced) == static_cast<GUID>(made));
    // Equal identifiers must hash alike, or a hash table would miss one of them.
    EXPECT_EQ(made.GetHashValue(), same.GetHashValue());
    EXPECT_GE(made.GetHashValue(), 0);
}

TEST(COMID, GeneratedIdentifiersDifferAndCopyIntoBuffers)
{
    const COMID a = COMID::Generate();
    COMID b;
    COMID::Generate(b);
    EXPECT_EQ(36, a.GetString().Length());
    EXPECT_NE(a, b);
    EXPECT_FALSE(static_cast<GUID>(a) == GUID_NULL);

    char16_t wide[10];
    // A buffer of 10 holds 9 characters and the closing zero, so the text is cut and the number of
    // characters copied comes back.
    EXPECT_EQ(9, a.CopyTo(wide, 10));
    EXPECT_EQ(std::u16string(a.GetString().c_str(), 9), std::u16string(wide));
    char narrow[40];
    EXPECT_EQ(36, a.CopyTo(narrow, 40));
    EXPECT_EQ(VexbindTest::Narrow(Text(a)), narrow);
    EXPECT_EQ(VexbindTest::Narrow(Text(a)), static_cast<Textura::StringT<char>>(a).c_str());
}

TEST(COMID, CopyOwnsItsTextAndSwapExchanges)
{
    COMID a(Sample);
    const COMID shared = a;
    const COMID own = a.Copy();
    // These two lines compare pointers, not characters: a plain copy shares the text buffer, while
    // Copy makes one of its own.
    EXPECT_EQ(a.GetString().c_str(), shared.GetString().c_str());
    EXPECT_NE(a.GetString().c_str(), own.GetString().c_str());
    EXPECT_EQ(a, own);

    COMID empty;
    a.Swap(empty);
    EXPECT_TRUE(a.IsEmpty());
    // After the swap, the variable named empty holds the sample, which is compared with the
    // separate copy taken earlier.
    EXPECT_EQ(own, empty);
}

// Returns the bytes that WriteTo produces. The length is given explicitly because a GUID may
// contain zero bytes.
std::string BinaryOf(const COMID& id)
{
    const auto stream = Streams::DynamicMemBinaryReadWriteStream::Create();
    id.WriteTo(*Holdwell::CoPtr<Streams::IBinaryWriteStream>(stream));
    return std::string(stream->GetData(), stream->GetByteSize());
}

TEST(COMID, BinaryFormIsTheGuidInMemoryOrder)
{
    // The length of 16 is needed because the eleventh byte is zero; without it the string would
    // end after 10 bytes.
    const std::string sample("\xA4\xAC\x4D\x3F\x0D\x16\xD2\x11\xA8\xE9\x00\x10\x4B\x36\x5C\x9F", 16);
    EXPECT_EQ(sample, BinaryOf(COMID(Sample)));
    EXPECT_EQ(sample,
              BinaryOf(COMID(Textura::LightStringT<char16_t>(u"{3f4daca4-160d-11d2-a8e9-00104b365c9f}"))));
    EXPECT_EQ(std::string(16, '\0'), BinaryOf(COMID()));
    // WriteTo parses before it writes, so malformed text raises the same error as CopyTo.
    EXPECT_EQ(CO_E_CLASSSTRING,
              VexbindTest::Catch([] { BinaryOf(COMID(Textura::LightStringT<char16_t>(u"nonsense"))); }).code);

    const auto stream = Streams::DynamicMemBinaryReadWriteStream::Create();
    stream->Write(sample.data(), 16);
    stream->Write(std::string(16, '\0').data(), 16);
    // The stream now holds 35 bytes: two whole GUIDs and 3 left over. The third read finds too few
    // bytes and must raise.
    stream->Write("abc", 3);
    stream->Seek32(0, Streams::dirBegin);
    Holdwell::CoPtr<Streams::IBinaryReadStream> reader(stream);
    COMID id;
    id.ReadFrom(*reader);
    EXPECT_EQ(u"3F4DACA4-160D-11D2-A8E9-00104B365C9F", Text(id));
    id.ReadFrom(*reader); // zero bytes are the zero GUID, not the empty identifier
    EXPECT_EQ(u"00000000-0000-0000-0000-000000000000", Text(id));
    EXPECT_EQ("COMID::ReadFrom failed - attempt to read 16 bytes beyond end of stream",
              VexbindTest::Catch([&] { id.ReadFrom(*reader); }).message);
    EXPECT_EQ(u"00000000-0000-0000-0000-000000000000", Text(id)); // unchanged
}

TEST(COMID, TextFormsWriteTheTextAsStored)
{
    // This text is no GUID, which shows that the text outputs do not parse it.
    const COMID id(Textura::LightStringT<char16_t>(u"{äbc}"));
    const auto utf8 = Streams::DynamicMemTextWriteStreamA::Create();
    id.WriteToUTF8(*Holdwell::CoPtr<Streams::ITextWriteStreamA>(utf8));
    // The literal is split because a hexadecimal escape takes in every hex digit that follows: b
    // and c would otherwise become part of it.
    EXPECT_EQ("{\xC3\xA4"
              "bc}",
              std::string(utf8->GetString().c_str(), utf8->GetString().Length()));
    const auto utf16 = Streams::DynamicMemTextWriteStreamW::Create();
    id.WriteToUTF16(*Holdwell::CoPtr<Streams::ITextWriteStreamW>(utf16));
    EXPECT_EQ(u"{äbc}", Textura::ToStdString(utf16->GetString()));
}

TEST(GUIDEx, CarriesTheGuidAndItsName)
{
    const Vexbind::GUIDEx regexp(Sample, "CLSID_RegExp");
    EXPECT_TRUE(regexp.GetGUID() == Sample);
    EXPECT_EQ(u"CLSID_RegExp", std::u16string(regexp.GetString().c_str()));
    Vexbind::GUIDEx copy;
    EXPECT_TRUE(copy.GetGUID() == GUID_NULL);
    copy = regexp;
    // The reference leads to the same object, so the assignment takes the branch in operator= that
    // copies nothing.
    auto& sameCopy = copy; // assigning to itself
    copy = sameCopy;
    EXPECT_EQ(u"CLSID_RegExp", std::u16string(copy.GetString().c_str()));
    // The expected text depends on the ANSI code page turning byte 0xE4 into ä, as Windows-1252
    // does.
    EXPECT_EQ(u"Säule", std::u16string(Vexbind::GUIDEx(Sample, "S\xE4ule").GetString().c_str())); // ANSI
}

} // namespace
