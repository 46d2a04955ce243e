/*
 * Checks two error helpers: the message and code raised for an unregistered class, and the error
 * object that SetComErrorInfo leaves on the calling thread. The second test reads that object back
 * field by field, and Take frees each string the getters hand out.
 */
#include "Vexbind_TestSupport.h"

#include "Vexbind_ComErrors.h"

#include <platform/errorinfo.h>

namespace {

constexpr GUID Sample = {0x3F4DACA4, 0x160D, 0x11D2, {0xA8, 0xE9, 0x00, 0x10, 0x4B, 0x36, 0x5C, 0x9F}};

TEST(ThrowComClassNotRegistered, NamesTheClassAfterTheSystemText)
{
    const VexbindTest::Raised byId = VexbindTest::Catch([] { Vexbind::ThrowComClassNotRegistered(Sample); });
    EXPECT_EQ("Class not registered\r\nCLSID: 3F4DACA4-160D-11D2-A8E9-00104B365C9F", byId.message);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, byId.code);

    // A name carried by the GUIDEx takes the place of the digits. Its %s must come out unchanged,
    // so the name cannot be passing through a format string.
    const VexbindTest::Raised byName = VexbindTest::Catch(
        [] { Vexbind::ThrowComClassNotRegistered(Vexbind::GUIDEx(Sample, "CLSID_RegExp 100%s")); });
    EXPECT_EQ("Class not registered\r\nCLSID: CLSID_RegExp 100%s", byName.message);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, byName.code);
}

std::u16string Take(BSTR text)
{
    // A null BSTR counts as an empty string: SysStringLen gives 0 for it, and the literal keeps
    // the constructor off a null pointer.
    std::u16string s(text ? text : u"", SysStringLen(text));
    SysFreeString(text);
    return s;
}

TEST(SetComErrorInfo, InstallsTheFieldsForTheThread)
{
    // A view need not be terminated: only its length counts.
    const char16_t description[] = u"Field missingXYZ";
    // 13 covers "Field missing" and stops before XYZ.
    const long result = Vexbind::SetComErrorInfo(Textura::LightStringT<char16_t>(description, 13), u"Kelmar",
                                                 Sample, u"help.chm", 42);
    EXPECT_GE(result, 0);

    IErrorInfo* info = nullptr;
    ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
    GUID iid = GUID_NULL;
    info->GetGUID(&iid);
    EXPECT_TRUE(iid == Sample);
    BSTR text = nullptr;
    info->GetDescription(&text);
    EXPECT_EQ(u"Field missing", Take(text));
    info->GetSource(&text);
    EXPECT_EQ(u"Kelmar", Take(text));
    info->GetHelpFile(&text);
    EXPECT_EQ(u"help.chm", Take(text));
    DWORD context = 0;
    info->GetHelpContext(&context);
    EXPECT_EQ(42u, context);
    info->Release();

    EXPECT_EQ(S_FALSE, GetErrorInfo(0, &info)); // read once
}

} // namespace
