#include "Hivemark_TestSupport.h"

#include <Hivemark_RegProfiler.h>

#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>

using namespace Hivemark;
using HivemarkTest::Narrow;
using HivemarkTest::RaisedAssertion;
using StringW = Textura::StringT<char16_t>;

namespace {

const HKEY kRoot = platform::HKEY_CURRENT_USER;

RegProfilerPtrC MakeProfiler(const char16_t* base, const char16_t* company, const char16_t* application,
                             const char16_t* user)
{
    RegProfiler* profiler = new RegProfiler(kRoot, base);
    profiler->SetCompanyName(company);
    profiler->SetApplicationName(application);
    profiler->SetUserName(user);
    return RegProfilerPtrC(profiler); // takes over the creator's reference
}

TEST(RegProfiler, KeyPathsJoinTheNonEmptyParts)
{
    struct Case
    {
        const char16_t *base, *company, *application, *user, *subKey;
        const char* path;
    };
    const Case cases[] = {
        {u"SOFTWARE", u"Firm", u"App", u"anna", u"Options", "SOFTWARE\\Firm\\App\\Users\\anna\\Options"},
        {u"SOFTWARE", u"Firm", u"App", u"", u"Options", "SOFTWARE\\Firm\\App\\Options"},
        {u"SOFTWARE", u"", u"App", u"anna", u"", "SOFTWARE\\App\\Users\\anna"},
        {u"", u"", u"", u"anna", u"Options", "anna\\Options"},
        {u"SOFTWARE", u"Firm", u"", u"", u"\\Options", "SOFTWARE\\Firm\\Options"},
        {u"", u"", u"", u"", u"\\Options", "\\Options"},
        {u"", u"Firm\\Sub", u"", u"", u"", "Firm\\Sub"},
        {u"", u"", u"", u"", u"", ""},
    };
    for (const Case& c : cases) {
        RegProfilerPtrC profiler = MakeProfiler(c.base, c.company, c.application, c.user);
        EXPECT_EQ(c.path, Narrow(profiler->ExtKeyName(c.subKey))) << c.path;
    }
}

TEST(RegProfiler, TwoBackslashesInARowAreAnAssertion)
{
    RegProfilerPtrC trailing = MakeProfiler(u"SOFTWARE\\", u"Firm", u"", u"");
    EXPECT_EQ("no two backslashes in a row", RaisedAssertion([&] { trailing->ExtKeyName(u""); }));
    RegProfilerPtrC plain = MakeProfiler(u"SOFTWARE", u"", u"", u"");
    EXPECT_EQ("no two backslashes in a row", RaisedAssertion([&] { plain->ExtKeyName(u"a\\\\b"); }));
    RegProfilerPtrC empty = MakeProfiler(u"", u"", u"", u"");
    RegKey key(true);
    EXPECT_EQ("!strKeyName.IsEmpty()",
              RaisedAssertion([&] { empty->OpenKey(key, u"", platform::KEY_READ); }));
}

TEST(RegProfiler, KeysAreCreatedTestedOpenedAndDeletedUnderThePath)
{
    platform::TemporaryRegistry registry;
    RegProfilerPtrC profiler = MakeProfiler(u"SOFTWARE", u"Firm", u"App", u"anna");
    EXPECT_FALSE(profiler->KeyExists(u"Options"));
    profiler->CreateKey(u"Options\\Deep");
    EXPECT_TRUE(RegKey::Exists(kRoot, u"SOFTWARE\\Firm\\App\\Users\\anna\\Options\\Deep"));
    RegKey key(true);
    profiler->OpenKey(key, u"Options", platform::KEY_READ);
    EXPECT_EQ("HKEY_CURRENT_USER\\SOFTWARE\\Firm\\App\\Users\\anna\\Options", Narrow(key.GetFullKeyName()));
    key.Close();
    profiler->DeleteKey(u"Options");
    EXPECT_FALSE(profiler->KeyExists(u"Options"));
    profiler->DeleteKey(u"Options"); // missing: nothing
}

TEST(RegProfiler, ProviderHandsOutTheProfileAndOnlyItsInterface)
{
    RegProfilerPtrC profiler = MakeProfiler(u"SOFTWARE", u"", u"", u"");
    Holdwell::CoPtr<IRegProfilerProvider> provider = CreateRegProfilerProvider(profiler, true);
    EXPECT_EQ(profiler.Get(), provider->GetRegProfiler().Get());
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, provider->QueryInterface(uuidT<Holdwell::IGetThreadMutex>::uuid(), &other));
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ("!m_profiler.IsEmpty()",
              RaisedAssertion([] { CreateRegProfilerProvider(RegProfilerPtrC(), false); }));
}

// ---- window placement ------------------------------------------------------------

class FakeForm : public IRegForm
{
public:
    void GetFormPlacement(int& left, int& top, int& right, int& bottom, FormStateEnum& state) const override
    {
        left = m_left, top = m_top, right = m_right, bottom = m_bottom, state = m_state;
    }
    void SetFormPlacement(int left, int top, int right, int bottom, FormStateEnum state) override
    {
        m_left = left, m_top = top, m_right = right, m_bottom = bottom, m_state = state;
        ++m_sets;
    }
    int m_left = 10, m_top = 20, m_right = 110, m_bottom = 220;
    FormStateEnum m_state = fsNormal;
    int m_sets = 0;
};

class FormPlacementTest : public HivemarkTest::RegistryTest
{
protected:
    FormPlacementTest()
    {
        m_key.Create(kRoot, u"Form", platform::KEY_ALL_ACCESS);
        m_form = IRegFormPtr(m_pForm);
    }

    RegKey m_key{true};
    FakeForm* m_pForm = new Holdwell::AutoObject<FakeForm>;
    IRegFormPtr m_form;
};

TEST_F(FormPlacementTest, StoreWritesTheChosenValuesAndAlwaysTheState)
{
    m_pForm->m_state = fsMaximized;
    m_key.StoreFormPlacement(m_form, fplPos);
    EXPECT_EQ((std::vector<std::string>{"Left", "Top", "WindowState"}), HivemarkTest::ValueNames(m_key));
    m_key.StoreFormPlacement(m_form, fplPosAndSize);
    EXPECT_EQ((std::vector<std::string>{"Left", "Top", "WindowState", "Width", "Height"}),
              HivemarkTest::ValueNames(m_key));
    int width = 0;
    StringW state;
    m_key.GetValue(u"Width", width, 0);
    m_key.GetValue(u"WindowState", state, StringW());
    EXPECT_EQ(100, width);
    EXPECT_EQ("Maximized", Narrow(state));
    m_key.DeleteFormPlacement(m_form);
    EXPECT_TRUE(HivemarkTest::ValueNames(m_key).empty());
    m_key.DeleteFormPlacement(m_form); // nothing to delete: no error
}

TEST_F(FormPlacementTest, LoadMovesKeepingSizeOrSizesKeepingPosition)
{
    m_key.SetValue(u"Left", 5);
    m_key.SetValue(u"Top", 6);
    m_key.SetValue(u"Width", 50);
    m_key.SetValue(u"Height", StringW(u"60"));
    m_key.LoadFormPlacement(m_form, fplPos);
    EXPECT_EQ((std::vector<int>{5, 6, 105, 206}),
              (std::vector<int>{m_pForm->m_left, m_pForm->m_top, m_pForm->m_right, m_pForm->m_bottom}));
    m_key.LoadFormPlacement(m_form, fplSize);
    EXPECT_EQ((std::vector<int>{5, 6, 55, 66}),
              (std::vector<int>{m_pForm->m_left, m_pForm->m_top, m_pForm->m_right, m_pForm->m_bottom}));
}

TEST_F(FormPlacementTest, LoadFromAnEmptyKeyOnlyRestoresTheNormalState)
{
    m_key.LoadFormPlacement(m_form, fplPosAndSize);
    EXPECT_EQ(0, m_pForm->m_sets);
    m_pForm->m_state = fsMaximized;
    m_key.LoadFormPlacement(m_form, fplPosAndSize);
    EXPECT_EQ(1, m_pForm->m_sets);
    EXPECT_EQ(fsNormal, m_pForm->m_state);
    m_key.SetValue(u"WindowState", StringW(u"mAXIMIZED"));
    m_key.LoadFormPlacement(m_form, fplPosAndSize);
    EXPECT_EQ(fsMaximized, m_pForm->m_state);
    EXPECT_EQ(110, m_pForm->m_right);
}

} // namespace
