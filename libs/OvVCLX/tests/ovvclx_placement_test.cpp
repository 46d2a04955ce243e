// The registry's views of a form and a string list, stored and read back through
// Hivemark in a temporary registry, and the arithmetic that keeps a form inside the
// visible area.
#include "ovvclx_formplacementhelpers.h"
#include "ovvclx_reghelpers.h"

#include "../source/helpers/ovvclx_formplacement.h"

#include <Hivemark_RegKey.h>
#include <kelmar/testing/Raised.h>

#include <platform/registry_testing.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_strings.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Vcl;
using namespace orvBasePkg;

// Sends a form's rectangle and window state, and a string list's lines, into a registry key and
// reads them back into different objects. The adapters from GetRegFormInterface and
// GetRegStringsInterface stand between the VCL objects and the key that the fixture opens.
// Positioning is checked twice: as arithmetic on bare rectangles without the fixture, then with
// forms, where PositionForm takes an optional parent.
class PlacementTest : public testing::Test
{
protected:
    PlacementTest()
    {
        m_key.Create(platform::HKEY_CURRENT_USER, u"Software\\Kelmar\\Placement", platform::KEY_ALL_ACCESS);
    }
    // A test body's forms are gone by now, but the key and the registry members still exist, so
    // leftover messages are handled before either is torn down.
    ~PlacementTest() override { Application->ProcessMessages(); }

    // Declared ahead of the key: members are built in this order and destroyed in reverse, so the
    // key lives entirely within the temporary registry.
    platform::TemporaryRegistry m_registry;
    Hivemark::RegKey m_key{true};
};

TEST_F(PlacementTest, AMaximizedFormStoresItsRestoredRectangleAndComesBackMaximized)
{
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetBounds(100, 80, 400, 300);
    form->Show();
    form->SetWindowState(wsMaximized);
    m_key.StoreFormPlacement(GetRegFormInterface(form.get()), Hivemark::fplPosAndSize);
    int left = 0, top = 0, width = 0, height = 0;
    // The fallback -1 differs from all four expected numbers, so a value that was never stored
    // cannot pass.
    m_key.GetValue(u"Left", left, -1);
    m_key.GetValue(u"Top", top, -1);
    m_key.GetValue(u"Width", width, -1);
    m_key.GetValue(u"Height", height, -1);
    Textura::StringT<char16_t> state;
    m_key.GetValue(u"WindowState", state, Textura::StringT<char16_t>());
    EXPECT_EQ(100, left);
    EXPECT_EQ(80, top);
    EXPECT_EQ(400, width);
    EXPECT_EQ(300, height);
    EXPECT_EQ(Textura::StringT<char16_t>(u"Maximized"), state);

    TOwnedPtr<TForm> other = CreateOwned<TForm>(nullptr);
    // These bounds differ from the stored ones in every number, so a load that did nothing would
    // show.
    other->SetBounds(10, 10, 200, 100);
    m_key.LoadFormPlacement(GetRegFormInterface(other.get()), Hivemark::fplPosAndSize);
    platform::WINDOWPLACEMENT placement{};
    // GetWindowPlacement needs the structure's length set before the call. The rectangle it fills
    // has edges, not sizes: right is 100 + 400 = 500 and bottom 80 + 300 = 380.
    placement.length = sizeof(placement);
    ASSERT_TRUE(platform::GetWindowPlacement(other->Handle(), &placement));
    EXPECT_EQ(100, placement.rcNormalPosition.left);
    EXPECT_EQ(80, placement.rcNormalPosition.top);
    EXPECT_EQ(500, placement.rcNormalPosition.right);
    EXPECT_EQ(380, placement.rcNormalPosition.bottom);
    EXPECT_TRUE(platform::IsZoomed(other->Handle()));

    // A minimized form keeps its normal rectangle too, and a normal one says so.
    other->SetWindowState(wsNormal);
    // Starts on a state other than the expected one, so the call has to write it.
    Hivemark::FormStateEnum read = Hivemark::fsMaximized;
    int l = 0, t = 0, r = 0, b = 0;
    GetRegFormInterface(other.get())->GetFormPlacement(l, t, r, b, read);
    EXPECT_EQ(Hivemark::fsNormal, read);
    // Takes edges as well: 120 to 420 is 300 wide, 90 to 290 is 200 high.
    GetRegFormInterface(other.get())->SetFormPlacement(120, 90, 420, 290, Hivemark::fsMinimized);
    GetRegFormInterface(other.get())->GetFormPlacement(l, t, r, b, read);
    EXPECT_EQ(Hivemark::fsMinimized, read);
    EXPECT_EQ((std::vector<int>{120, 90, 420, 290}), (std::vector<int>{l, t, r, b}));
}

TEST_F(PlacementTest, AStringListGoesThroughTheRegistryInOrder)
{
    TStringList source;
    // Added out of alphabetical order, so a list that came back sorted would fail.
    source.Add("b");
    source.Add("a");
    source.Add("\xFC"); // "ü" in 1252
    m_key.SetOrderedValues(GetRegStringsInterface(&source));
    Textura::StringT<char16_t> third;
    m_key.GetValue(u"2", third, Textura::StringT<char16_t>());
    EXPECT_EQ(Textura::StringT<char16_t>(u"\u00FC"), third) << "stored as UTF-16";

    TStringList target;
    // Reading replaces what the list held: the count below is 3, not 4.
    target.Add("old");
    m_key.GetOrderedValues(GetRegStringsInterface(&target));
    ASSERT_EQ(3, target.Count());
    EXPECT_EQ("b", std::string(target.Strings(0).c_str()));
    EXPECT_EQ("a", std::string(target.Strings(1).c_str()));
    EXPECT_EQ("\xFC", std::string(target.Strings(2).c_str()));
}

TEST_F(PlacementTest, NullFormsAndListsFailTheirAssertions)
{
    struct Row
    {
        std::function<void()> call;
        const char* text;
        const char* module;
    };
    const Row rows[] = {
        {[] { GetRegFormInterface(nullptr); }, "m_pForm != NULL", "ovvclx_reghelpers"},
        {[] { GetRegStringsInterface(nullptr); }, "m_pStrings != NULL", "ovvclx_reghelpers"},
        {[] { FormPlacementHelpers::PositionForm(nullptr, nullptr); }, "pForm != NULL",
         "ovvclx_formplacementhelpers"},
    };
    // Position 0 means that the message begins with the assertion's head followed directly by the
    // module name.
    for (const Row& row : rows)
        EXPECT_EQ(0u, KelmarTest::RaisedText(row.call).find(KelmarTest::AssertionHead(row.text) + row.module))
            << row.text;
}

TEST(FormPositionTest, TheFormIsKeptInsideTheAllowedArea)
{
    using platform::POINT;
    using platform::RECT;
    struct Row
    {
        const char* name;
        RECT work;
        RECT area; // the work area without a parent
        // Screen position of the area's (0, 0); the work area and the form are in screen
        // coordinates already.
        POINT origin;
        RECT form;
        POINT expected;
    };
    const RECT screen{0, 0, 1024, 768};
    // The right edge at 1100 is 76 past 1024, so left goes from 800 to 724. The parent's area of
    // 400 x 300 at (200, 150) covers 200 to 600 and 150 to 450 on the screen, so (100, 100) moves
    // to its corner. At (-100, -50) only its part on the screen counts, which starts at (0, 0). A
    // form 1200 wide is aligned at the right edge: 1024 - 1200 = -176.
    const Row rows[] = {
        {"left at -20", screen, screen, {0, 0}, {-20, 100, 280, 400}, {0, 100}},
        {"right edge at 1100", screen, screen, {0, 0}, {800, 100, 1100, 400}, {724, 100}},
        {"bottom past the work area", screen, screen, {0, 0}, {100, 600, 400, 900}, {100, 468}},
        {"work area from x 60", {60, 0, 1084, 768}, {60, 0, 1084, 768}, {0, 0}, {10, 10, 310, 210}, {10, 10}},
        {"a parent's client area", screen, {0, 0, 400, 300}, {200, 150}, {100, 100, 220, 180}, {200, 150}},
        {"a parent half off the screen", screen, {0, 0, 400, 300}, {-100, -50}, {-90, -40, 30, 40}, {0, 0}},
        {"wider than the area", screen, screen, {0, 0}, {100, 0, 1300, 200}, {-176, 0}},
        {"inside stays", screen, screen, {0, 0}, {10, 20, 110, 120}, {10, 20}},
    };
    for (const Row& row : rows) {
        const POINT got = orvBasePkg::Private::BoundedFormPosition(row.work, row.area, row.origin, row.form);
        EXPECT_EQ(row.expected.x, got.x) << row.name;
        EXPECT_EQ(row.expected.y, got.y) << row.name;
    }
}

// The real screen: a parent's client area on it bounds the form, whose size stays.
TEST_F(PlacementTest, PositionFormMovesTheFormIntoItsParent)
{
    TOwnedPtr<TForm> parent = CreateOwned<TForm>(nullptr);
    parent->SetBorderStyle(bsNone);
    parent->SetBounds(200, 150, 400, 300);
    parent->Show();
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetBounds(100, 100, 120, 80);
    FormPlacementHelpers::PositionForm(parent.get(), form.get());
    EXPECT_EQ(parent->ClientOrigin().x, form->Left());
    EXPECT_EQ(parent->ClientOrigin().y, form->Top());
    EXPECT_EQ(120, form->Width());
    EXPECT_EQ(80, form->Height());
    // Without a parent the screen bounds the form, so both negative coordinates come up to 0.
    form->SetBounds(-20, -30, 120, 80);
    FormPlacementHelpers::PositionForm(nullptr, form.get());
    EXPECT_EQ(0, form->Left());
    EXPECT_EQ(0, form->Top());
}

} // namespace
