#include "vosk_TestSupport.h"

#include "vosk_ComErrors.h"
#include "vosk_ComString.h"

#include <Faulter_Errors.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Narrow(const Textura::StringT<char16_t>& text)
{
    const Textura::StringT<char> narrow(text);
    return std::string(narrow.c_str(), narrow.Length());
}

TEST(CheckComError, SuccessCodesPassThrough)
{
    EXPECT_EQ(S_OK, vosk::CheckComError(S_OK));
    EXPECT_EQ(S_FALSE, vosk::CheckComError(S_FALSE));
}

TEST(CheckComError, FailureCarriesTheCodeAndTheSystemText)
{
    struct Case
    {
        HRESULT hr;
        const char* message;
    };
    const Case cases[] = {
        {REGDB_E_CLASSNOTREG, "Class not registered"},
        {MakeHResult(0x80020005), "Type mismatch."},
        {MakeHResult(0x800401F3), "Invalid class string"},
        {MakeHResult(0x800A0CC1),
         "Item cannot be found in the collection corresponding to the requested name or "
         "ordinal."},
        {E_INVALIDARG, "The parameter is incorrect."}, // a Windows code as HRESULT
        {MakeHResult(0x80041234), "Unknown error 0x80041234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.message, Narrow(vosk::GetMessageFromComError(c.hr)));
        try {
            vosk::CheckComError(c.hr);
            ADD_FAILURE() << "nothing was thrown";
        } catch (const Faulter::InformativeException& e) {
            EXPECT_STREQ(c.message, e.what());
            zunt::Pointers::RefPtr<Faulter::IExceptionWithCodeInfo> code(e.GetExceptionInfo());
            ASSERT_FALSE(code.IsNull());
            EXPECT_EQ(c.hr, code->GetErrorCode());
        }
    }
}

TEST(ComString, OwnsACopyWithEmbeddedZeros)
{
    const char16_t text[] = {u'a', 0, u'b'};
    vosk::ComString s(text, 3);
    ASSERT_NE(nullptr, s.Get());
    EXPECT_NE(static_cast<const char16_t*>(text), s.Get());
    EXPECT_EQ(3, vosk::ComStrLen(s));
    EXPECT_EQ(6u, SysStringByteLen(s));

    vosk::ComString copy(s);
    EXPECT_NE(s.Get(), copy.Get());
    EXPECT_EQ(std::u16string(text, 3), std::u16string(copy.ToStringW().c_str(), 3));
    EXPECT_EQ(3, copy.ToStringA().Length());

    vosk::ComString odd;
    odd.Attach(SysAllocStringByteLen("xyz", 3));
    EXPECT_EQ(3u, SysStringByteLen(vosk::ComString(odd))); // the odd byte survives a copy

    vosk::ComString moved(std::move(copy));
    EXPECT_EQ(nullptr, copy.Get());
    EXPECT_EQ(3, moved.Length());
}

TEST(ComString, NullIsEmptyAndTheOutParameterMustBeFree)
{
    vosk::ComString s;
    EXPECT_EQ(nullptr, s.Get());
    EXPECT_EQ(0, vosk::ComStrLen(nullptr));
    EXPECT_TRUE(s.ToStringW().IsEmpty());

    *s.GetAddress() = SysAllocString(u"out");
    EXPECT_EQ(3, s.Length());
    const std::string error = voskTest::RaisedText([&] { s.GetAddress(); });
    EXPECT_TRUE(voskTest::StartsWith(error, voskTest::AssertionHead("m_bstr == 0", "vosk_ComString.cpp")))
        << error;

    BSTR taken = s.Detach();
    EXPECT_EQ(nullptr, s.Get());
    SysFreeString(taken);
}

} // namespace
