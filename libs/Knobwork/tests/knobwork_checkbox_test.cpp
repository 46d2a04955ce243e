// The check box on a "Button" window of the stand-in (offscreen), inside a recording
// parent that hands BN_CLICKED to Toggle as the box's owner does.
#include "knobwork_checkbox.h"

#include "winuser_test_util.h"

#include <kelmar/testing/Raised.h>

#include <platform/gdi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace platform;
using Knobwork::CheckBox;

namespace {

constexpr const char16_t* kOwnerClass = u"KnobworkCheckBoxOwner";

struct Counter
{
    int changes = 0;
    int canResize = 0;
    bool autoSize = false;
    int restored = 0;
    void Change(Knobwork::Control*) { ++changes; }
    void Restored(Knobwork::Control*) { ++restored; }
    void CanResize(Knobwork::Control*, int&, int&, bool&) { ++canResize; }
    void AutoSize(Knobwork::Control*, bool& value) { value = autoSize; }
};

class CheckBoxTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WinTest::TestClass(kOwnerClass);
        WinTest::Rec().Clear();
        owner.hwnd = WinTest::Popup(kOwnerClass, 100, 100, 300, 200);
        WinTest::Pump();
        box = new CheckBox;
        box->OnChange = Knobwork::Bind(&counter, &Counter::Change);
        box->OnGetAutoSize = Knobwork::Bind(&counter, &Counter::AutoSize);
        box->SetBounds(10, 10, 145, 32);
        // The owner's part: a click reported by the button toggles the box.
        WinTest::Rec().answer = [this](HWND hwnd, UINT message, WPARAM wParam,
                                       LPARAM lParam) -> std::optional<LRESULT> {
            if (hwnd == owner.hwnd && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
                reinterpret_cast<HWND>(lParam) == box->GetHandle()) {
                box->Toggle();
                return 0;
            }
            return std::nullopt;
        };
    }
    void TearDown() override
    {
        WinTest::Rec().answer = nullptr;
        box->Release();
        WinTest::Pump(0);
        WinTest::Rec().Clear();
    }
    LRESULT WindowCheck() const { return SendMessageW(box->GetHandle(), BM_GETCHECK, 0, 0); }
    POINT At(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(box->GetHandle(), &p);
        return p;
    }

    WinTest::Owned owner;
    CheckBox* box = nullptr;
    Counter counter;
};

TEST_F(CheckBoxTest, ConstructionAndIdentity)
{
    EXPECT_EQ(box->GetWindowStyle(), 0x40000c05u);
    EXPECT_FALSE(box->GetShowBorder());
    EXPECT_EQ(box->_GetAlignment(), CheckBox::taRightText);
    EXPECT_EQ(box->_GetState(), CheckBox::stUnchecked);
    EXPECT_FALSE(box->_GetAllowGrayed());
    EXPECT_FALSE(box->_GetReadOnly());
    CheckBox* fresh = new CheckBox;
    EXPECT_EQ(fresh->GetWidth(), 145);
    EXPECT_EQ(fresh->GetHeight(), 32);
    void* found = nullptr;
    const GUID id = {0xE910F9ED, 0x82CB, 0x449C, {0xBB, 0x71, 0xE9, 0x6D, 0xF6, 0x56, 0x92, 0x68}};
    EXPECT_EQ(std::memcmp(&uuidT<CheckBox>::uuid(), &id, sizeof(GUID)), 0);
    EXPECT_EQ(fresh->QueryInterface(id, &found), S_OK);
    EXPECT_EQ(found, static_cast<void*>(fresh));
    fresh->Release();
    EXPECT_EQ(fresh->QueryInterface(uuidT<Knobwork::Control>::uuid(), &found), S_OK);
    fresh->Release();
    fresh->Release();
}

// Each case starts from a state (set while no event is counted), acts, and ends in a
// state with a number of OnChange events; with and without a window, which then is
// created and must show the state.
TEST_F(CheckBoxTest, StateChanges)
{
    struct Case
    {
        const char* name;
        bool allowGrayed;
        CheckBox::StateEnum start;
        std::function<void(CheckBox&)> act;
        CheckBox::StateEnum end;
        int changes;
    };
    const Case cases[] = {
        {"toggle grayed", true, CheckBox::stGrayed, [](CheckBox& b) { b.Toggle(); }, CheckBox::stUnchecked,
         1},
        {"toggle twice", false, CheckBox::stUnchecked,
         [](CheckBox& b) {
             b.Toggle();
             b.Toggle();
         },
         CheckBox::stUnchecked, 2},
        {"toggle checked", false, CheckBox::stChecked, [](CheckBox& b) { b.Toggle(); }, CheckBox::stUnchecked,
         1},
        {"same state", false, CheckBox::stChecked, [](CheckBox& b) { b._SetState(CheckBox::stChecked); },
         CheckBox::stChecked, 0},
        {"grayed no longer allowed", true, CheckBox::stGrayed, [](CheckBox& b) { b._SetAllowGrayed(false); },
         CheckBox::stUnchecked, 1},
        {"checked, grayed no longer allowed", true, CheckBox::stChecked,
         [](CheckBox& b) { b._SetAllowGrayed(false); }, CheckBox::stChecked, 0},
        {"set checked", false, CheckBox::stUnchecked, [](CheckBox& b) { b._SetChecked(true); },
         CheckBox::stChecked, 1},
        {"set grayed", false, CheckBox::stUnchecked, [](CheckBox& b) { b._SetState(CheckBox::stGrayed); },
         CheckBox::stGrayed, 1},
    };
    for (bool withWindow : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withWindow ? " (window)" : " (no window)"));
            CheckBox* b = new CheckBox;
            b->SetText(u"Caption");
            b->_SetAllowGrayed(c.allowGrayed);
            b->_SetState(c.start);
            if (withWindow)
                b->CreateWnd(owner);
            Counter changes;
            b->OnChange = Knobwork::Bind(&changes, &Counter::Change);
            c.act(*b);
            EXPECT_EQ(b->_GetState(), c.end);
            EXPECT_EQ(b->_GetChecked(), c.end == CheckBox::stChecked);
            EXPECT_EQ(changes.changes, c.changes);
            if (!withWindow)
                b->CreateWnd(owner);
            EXPECT_EQ(SendMessageW(b->GetHandle(), BM_GETCHECK, 0, 0), LRESULT(c.end));
            // A change reported before the window existed keeps the caption.
            char16_t text[16] = {};
            GetWindowTextW(b->GetHandle(), text, 16);
            EXPECT_EQ(std::u16string(text), u"Caption");
            b->Release();
        }
    }
}

TEST_F(CheckBoxTest, AClickOnTheButtonTogglesThroughTheOwner)
{
    box->SetText(u"Click me");
    box->CreateWnd(owner);
    WinTest::Pump();
    WinTest::Click(At(5, 10), 40000);
    WinTest::Pump();
    EXPECT_EQ(box->_GetState(), CheckBox::stChecked);
    EXPECT_EQ(WindowCheck(), LRESULT(BST_CHECKED));
    EXPECT_EQ(counter.changes, 1);

    // Read-only: a disabled window that no click reaches and no focus enters.
    box->_SetReadOnly(true);
    EXPECT_TRUE(box->_GetReadOnly());
    EXPECT_FALSE(IsWindowEnabled(box->GetHandle()));
    SetFocus(owner);
    WinTest::Click(At(5, 10), 42000);
    WinTest::Pump();
    EXPECT_EQ(box->_GetState(), CheckBox::stChecked);
    EXPECT_EQ(counter.changes, 1);
    box->SetFocus();
    EXPECT_NE(GetFocus(), box->GetHandle());

    // Read-only survives a new window (the enabled state is restored).
    box->RecreateWnd();
    EXPECT_FALSE(IsWindowEnabled(box->GetHandle()));
    EXPECT_EQ(WindowCheck(), LRESULT(BST_CHECKED));
    box->_SetReadOnly(false);
    EXPECT_TRUE(IsWindowEnabled(box->GetHandle()));
}

TEST_F(CheckBoxTest, LeftTextMakesTheWindowAgainWithTheStyle)
{
    box->_SetState(CheckBox::stGrayed);
    box->CreateWnd(owner);
    const auto style = [&] { return DWORD(GetWindowLongPtrW(box->GetHandle(), GWL_STYLE)); };
    EXPECT_EQ(style() & BS_LEFTTEXT, 0u);
    box->OnRestoreControlState = Knobwork::Bind(&counter, &Counter::Restored);
    box->_SetAlignment(CheckBox::taLeftText);
    EXPECT_EQ(box->_GetAlignment(), CheckBox::taLeftText);
    EXPECT_EQ(counter.restored, 1); // a new window
    EXPECT_NE(style() & BS_LEFTTEXT, 0u);
    EXPECT_EQ(WindowCheck(), LRESULT(BST_INDETERMINATE)); // the state went into the new window
    box->_SetAlignment(CheckBox::taRightText);
    EXPECT_EQ(style() & BS_LEFTTEXT, 0u);
}

TEST_F(CheckBoxTest, SizeRule)
{
    const int least = std::max(box->GetFontHeight(), 16);
    const int edgeX = 2 * GetSystemMetrics(SM_CXEDGE);
    const int edgeY = 2 * GetSystemMetrics(SM_CYEDGE);
    struct Case
    {
        const char* name;
        bool autoSize;
        bool border;
        int width, height;
        int wantWidth, wantHeight;
    };
    const Case cases[] = {
        {"too small", false, false, 5, 3, 32, least},
        {"large", false, false, 200, 80, 200, 80},
        {"auto size", true, false, 200, 80, 200, least},
        {"auto size, small", true, false, 5, 3, 32, least},
        {"border", false, true, 5, 3, 32 + edgeX, least + edgeY},
        {"auto size, border", true, true, 200, 80, 200, least + edgeY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        counter.autoSize = c.autoSize;
        box->SetShowBorder(c.border);
        box->SetBounds(10, 10, c.width, c.height);
        EXPECT_EQ(box->GetWidth(), c.wantWidth);
        EXPECT_EQ(box->GetHeight(), c.wantHeight);
    }
    // The owner may still refuse.
    box->OnCanResize = Knobwork::Bind(&counter, &Counter::CanResize);
    counter.autoSize = false;
    box->SetBounds(10, 10, 300, 90);
    EXPECT_EQ(counter.canResize, 1);
}

TEST_F(CheckBoxTest, ValuesOutsideTheEnumerationsStop)
{
    box->CreateWnd(owner);
    struct Case
    {
        const char* condition;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"state == stGrayed", [&] { box->SetStateToControl(CheckBox::StateEnum(3)); }},
        {"state == stGrayed", [&] { box->_SetState(CheckBox::StateEnum(3)); }},
        {"alignment == taRightText", [&] { box->SetAlignmentToControl(CheckBox::AlignmentEnum(2)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        const std::string text = KelmarTest::RaisedText(c.run);
        EXPECT_EQ(KelmarTest::AssertedCondition(text), c.condition);
        EXPECT_NE(text.find("source\\knobwork_checkbox"), std::string::npos);
    }
    EXPECT_EQ(WindowCheck(), LRESULT(BST_UNCHECKED));
}

} // namespace
