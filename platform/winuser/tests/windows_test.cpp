// Classes, creation and destruction, the tree, text, window longs and positions.
#include "winuser_test_util.h"

#include "platform/syserror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

using namespace WinTest;

namespace {

// Gives each test an empty recorder and the class "T", whose procedure is RecordingProc. Tests
// read the messages from Rec().log and steer them through Rec().answer, where a value is the
// message's answer and nullopt leaves the message to its usual handling.
class WindowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Rec().Clear();
        TestClass(u"T");
    }
    void TearDown() override { Rec().Clear(); }
};

// Makes a visible child of class "T", adding style to the two fixed bits. The position is in the
// parent's client coordinates. The result is null when creation fails, and the caller has to
// destroy the window, mostly by putting it in an Owned.
HWND Child(HWND parent, int x, int y, int w, int h, DWORD style = 0, DWORD exStyle = 0, void* param = nullptr)
{
    return CreateWindowExW(exStyle, u"T", u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                           nullptr, param);
}

TEST_F(WindowsTest, CreationSendsItsMessagesInWindowsOrder)
{
    Owned top(Popup(u"T", 0, 0, 300, 200));
    Rec().log.clear();
    int param = 7;
    // The structure lives only while the messages of creation run.
    std::vector<CREATESTRUCTW> seen;
    // This handler only watches: it copies the structure and answers nullopt, so creation goes on
    // as usual. It is taken off again after the child is made, or the windows made later in the
    // test would add their own structures to seen.
    Rec().answer = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_NCCREATE || m == WM_CREATE)
            seen.push_back(*reinterpret_cast<const CREATESTRUCTW*>(l));
        return std::nullopt;
    };
    Owned child(Child(top, 10, 20, 100, 50, 0, WS_EX_CLIENTEDGE, &param));
    ASSERT_TRUE(child.hwnd);
    Rec().answer = nullptr;
    // WM_SHOWWINDOW is asked for but missing from the expected list, which proves that a child
    // created visible does not hear it. The top-level window at the end of the test is the
    // opposite case.
    EXPECT_EQ(Messages(child, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}),
              (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    ASSERT_EQ(seen.size(), 2u);
    for (const CREATESTRUCTW& cs : seen) {
        EXPECT_EQ(cs.lpCreateParams, &param);
        EXPECT_EQ(cs.hwndParent, top.hwnd);
        EXPECT_EQ(cs.x, 10);
        EXPECT_EQ(cs.cx, 100);
        EXPECT_EQ(DWORD(cs.dwExStyle), WS_EX_CLIENTEDGE);
    }
    // The client edge takes 2 pixels on each side: 100 - 4 = 96 and 50 - 4 = 46. WM_MOVE carries
    // the client area's origin, not the window's, so 10 and 20 become 12 and 22.
    EXPECT_EQ(First(child, WM_SIZE)->lParam, MAKELPARAM(96, 46));
    EXPECT_EQ(First(child, WM_MOVE)->lParam, MAKELPARAM(12, 22));
    RECT r;
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 96, 46}));

    Owned scrolled(Child(top, 10, 20, 100, 50, WS_VSCROLL, WS_EX_CLIENTEDGE));
    GetClientRect(scrolled, &r);
    // The vertical bar takes another 17 pixels from the width, 96 - 17 = 79, and leaves the height
    // at 46.
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 79, 46}));
    // A top-level window made visible hears of it.
    Owned shown(Popup(u"T", 0, 0, 50, 50));
    EXPECT_EQ(Messages(shown, {WM_SHOWWINDOW}), std::vector<UINT>{WM_SHOWWINDOW});
}

TEST_F(WindowsTest, AFailedCreationIsUndoneAndAnswersNull)
{
    Owned top(Popup(u"T", 0, 0, 300, 200));
    struct Case
    {
        UINT message;
        LRESULT answer;
    };
    // Either message can refuse the window: WM_CREATE by answering -1, WM_NCCREATE by answering 0.
    // Both cases must end in the same state, with the two destruction messages sent, the handle
    // dead and the parent without a child.
    for (const Case c : {Case{WM_CREATE, -1}, Case{WM_NCCREATE, 0}}) {
        Rec().log.clear();
        Rec().answer = [c](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == c.message)
                return c.answer;
            return std::nullopt;
        };
        EXPECT_EQ(Child(top, 0, 0, 10, 10), nullptr) << c.message;
        ASSERT_FALSE(Rec().log.empty());
        // The caller gets only null, so the handle of the failed window has to come from the log.
        // The log was cleared just before the creation, which makes its first entry a message to
        // that window.
        const HWND gone = Rec().log.front().hwnd;
        const auto tail = Messages(gone, {WM_DESTROY, WM_NCDESTROY});
        EXPECT_EQ(tail, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY})) << c.message;
        EXPECT_FALSE(IsWindow(gone));
        EXPECT_EQ(GetWindow(top, GW_CHILD), nullptr);
    }
}

TEST_F(WindowsTest, DestructionTellsParentsFirstAndChildrenLast)
{
    // These are plain handles and not Owned, because the test destroys the tree itself through its
    // root. The focus goes to the innermost window so that the test can also see it dropped when
    // that window is destroyed.
    const HWND top = Popup(u"T", 0, 0, 300, 200);
    const HWND child = Child(top, 0, 0, 50, 50);
    const HWND grandchild = Child(child, 0, 0, 10, 10);
    SetFocus(grandchild);
    Rec().log.clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Msg& m : Rec().log) {
        if (m.message == WM_DESTROY || m.message == WM_NCDESTROY)
            order.emplace_back(m.hwnd, m.message);
    }
    // WM_DESTROY goes down the tree from the root, and WM_NCDESTROY comes back up from the
    // innermost window. While a parent handles WM_DESTROY its children therefore still exist.
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{top, WM_DESTROY},
                                                         {child, WM_DESTROY},
                                                         {grandchild, WM_DESTROY},
                                                         {grandchild, WM_NCDESTROY},
                                                         {child, WM_NCDESTROY},
                                                         {top, WM_NCDESTROY}}));
    for (HWND h : {top, child, grandchild})
        EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(SendMessageW(child, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), platform::err::InvalidWindowHandle);
}

// Each handle goes at the end of its own WM_NCDESTROY: a window hears it while it
// is still one, and a parent hears it when its children are gone, so that what it
// sends them then reaches no procedure.
TEST_F(WindowsTest, EachWindowGoesAtTheEndOfItsOwnNcDestroy)
{
    const HWND top = Popup(u"T", 0, 0, 300, 200);
    const HWND child = Child(top, 0, 0, 50, 50);
    const HWND grandchild = Child(child, 0, 0, 10, 10);
    // One probe: while the window "during" handled its WM_NCDESTROY, was "of" still a window, and
    // what did a message sent to it answer and leave as the last error?
    struct Seen
    {
        HWND during;
        HWND of;
        bool window;
        LRESULT answer;
        DWORD error;
    };
    std::vector<Seen> seen;
    // It starts as a handle that is not null, so the null expected at the end can only come from
    // the handler's own GetWindow call.
    HWND firstChild = top;
    Rec().log.clear();
    // The probes below call SendMessageW from inside the handler, which brings WM_USER back here
    // for a living window. That branch comes first and answers 1, so the nested call ends at once,
    // and a reached window can be told from the 0 a dead handle gives.
    Rec().answer = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER)
            return 1;
        if (m != WM_NCDESTROY)
            return std::nullopt;
        for (HWND of : {top, child, grandchild}) {
            // IsWindow is asked before the last error is cleared, so that the error stored
            // afterwards belongs to SendMessageW alone. A zero then means that the message was
            // delivered.
            const bool window = IsWindow(of) != 0;
            SetLastError(0);
            const LRESULT answer = SendMessageW(of, WM_USER, 0, 0);
            seen.push_back({hwnd, of, window, answer, GetLastError()});
        }
        if (hwnd == top)
            firstChild = GetWindow(top, GW_CHILD);
        return std::nullopt;
    };
    ASSERT_TRUE(DestroyWindow(top));
    Rec().answer = nullptr;
    const DWORD gone = platform::err::InvalidWindowHandle;
    // Finds the probe for one pair of windows and checks its three results together: a living
    // window answers 1 with no error, a dead one answers 0 with the invalid handle error. A
    // missing probe ends only this lambda, not the test.
    const auto expect = [&](HWND during, HWND of, bool window) {
        const auto it = std::find_if(seen.begin(), seen.end(),
                                     [&](const Seen& s) { return s.during == during && s.of == of; });
        ASSERT_NE(it, seen.end());
        EXPECT_EQ(it->window, window);
        EXPECT_EQ(it->answer, window ? 1 : 0);
        EXPECT_EQ(it->error, window ? 0u : gone);
    };
    for (HWND of : {top, child, grandchild})
        expect(grandchild, of, true);
    expect(child, top, true);
    expect(child, child, true);
    expect(child, grandchild, false);
    expect(top, top, true);
    expect(top, child, false);
    expect(top, grandchild, false);
    EXPECT_EQ(firstChild, nullptr);
    // Only the windows that still existed got the message.
    EXPECT_EQ(Messages(grandchild, {WM_USER}).size(), 1u);
    // Of the nine probes six arrive. The grandchild is reached only during its own WM_NCDESTROY,
    // the child also during its own, and the top window during all three.
    EXPECT_EQ(Messages(child, {WM_USER}).size(), 2u);
    EXPECT_EQ(Messages(top, {WM_USER}).size(), 3u);
}

// A window procedure has no context argument, so what Subclass saw and the procedure it forwards
// to are kept in globals.
LRESULT gLastSeen = 0;
WNDPROC gOriginal = nullptr;
// Raises wParam by one for WM_USER + 1 and passes everything on to gOriginal. The window stays
// subclassed until it is destroyed, so its last messages come through here too and gOriginal must
// keep its value until then.
LRESULT Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 1) {
        gLastSeen = LRESULT(wParam);
        wParam += 1;
    }
    return CallWindowProcW(gOriginal, hwnd, message, wParam, lParam);
}

TEST_F(WindowsTest, SubclassingSeesEveryMessageFirst)
{
    Owned top(Popup(u"T", 0, 0, 100, 100));
    gOriginal = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(top, GWLP_WNDPROC, LONG_PTR(&Subclass)));
    EXPECT_EQ(gOriginal, &RecordingProc);
    EXPECT_EQ(GetWindowLongPtrW(top, GWLP_WNDPROC), LONG_PTR(&Subclass));
    Rec().log.clear();
    // The values follow the path of the message: Subclass sees 41 and the class procedure, called
    // after it, records 42. The other order would put 41 in the log.
    SendMessageW(top, WM_USER + 1, 41, 0);
    EXPECT_EQ(gLastSeen, 41);
    ASSERT_TRUE(First(top, WM_USER + 1));
    EXPECT_EQ(First(top, WM_USER + 1)->wParam, 42u); // the class procedure got what the subclass passed on

    // This value needs 45 bits, so it comes back whole only if the slot is as wide as a pointer
    // and nothing on the way cuts it to 32 bits.
    const LONG_PTR big = LONG_PTR(0x123456789ABCull);
    SetWindowLongPtrW(top, GWLP_USERDATA, big);
    EXPECT_EQ(GetWindowLongPtrW(top, GWLP_USERDATA), big);
    SetWindowLongPtrW(top, GWLP_ID, 17);
    EXPECT_EQ(GetWindowLongW(top, GWLP_ID), 17);
    EXPECT_EQ(DWORD(GetWindowLongW(top, GWL_STYLE)) & (WS_POPUP | WS_VISIBLE), WS_POPUP | WS_VISIBLE);
    // Zero is also what an unset slot holds, so the last error is needed to show that this index
    // was refused.
    EXPECT_EQ(GetWindowLongPtrW(top, 400), 0);
    EXPECT_EQ(GetLastError(), 1413u);
}

TEST_F(WindowsTest, ClassesByNameAndAtom)
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    const ATOM atom = ATOM(GetClassInfoExW(nullptr, u"t", &info)); // names ignore case
    ASSERT_NE(atom, 0);
    EXPECT_EQ(info.lpfnWndProc, &RecordingProc);
    WNDCLASSEXW again = info;
    again.lpszClassName = u"T";
    EXPECT_EQ(RegisterClassExW(&again), 0);
    EXPECT_EQ(GetLastError(), 1410u);

    // The atom stands in place of the class name, and the window made from it must lead back to
    // the same class, both by GCW_ATOM and by name.
    Owned byAtom(CreateWindowExW(0, MAKEINTATOM(atom), u"x", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr,
                                 nullptr));
    ASSERT_TRUE(byAtom.hwnd);
    EXPECT_EQ(GetClassLongPtrW(byAtom, GCW_ATOM), atom);
    char name[8];
    // The answer is the length without the terminator. The name comes back as it was registered,
    // "T", although the lookup above used "t".
    EXPECT_EQ(GetClassNameA(byAtom, name, sizeof name), 1);
    EXPECT_STREQ(name, "T");
    // The class cannot go while byAtom is alive, so this check has to stay inside that window's
    // scope.
    EXPECT_FALSE(UnregisterClassW(u"T", nullptr));
    EXPECT_EQ(GetLastError(), 1412u);
    EXPECT_EQ(
        CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), 1407u);

    // Registered messages start at 0xC000, above the WM_USER and WM_APP ranges. The same name in
    // another case must give the same number, since the number is how separate callers agree on a
    // message.
    const UINT id = RegisterWindowMessageW(u"KelmarTestMessage");
    EXPECT_GE(id, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageW(u"kelmartestmessage"), id);
}

// Enumeration callback that appends each handle to the vector whose address comes in lParam. It
// returns 1 to go on; a 0 would end the enumeration after the first window.
BOOL Collect(HWND hwnd, LPARAM lParam)
{
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return 1;
}

TEST_F(WindowsTest, TextEnumerationAndFinding)
{
    Owned shown(CreateWindowExW(0, u"T", u"Z\u00fcrich", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr,
                                nullptr, nullptr, nullptr));
    // One window is made by the wide call and shown, the other by the ANSI call and left hidden.
    // Enumerating and finding must treat them alike, whichever call then asks.
    Owned hidden(CreateWindowExA(0, "T", "Bern", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr));
    char text[16];
    // The ANSI text has one byte for each character, with the umlaut as 0xFC, so the length is 6
    // as in the wide form. In UTF-8 it would be 7.
    EXPECT_EQ(GetWindowTextA(shown, text, sizeof text), 6);
    EXPECT_EQ(std::string(text), "Z\xFCrich");
    EXPECT_EQ(GetWindowTextLengthW(shown), 6);
    char16_t wide[3];
    EXPECT_EQ(GetWindowTextW(shown, wide, 3), 2); // cut to the buffer, terminated
    EXPECT_EQ(std::u16string(wide), u"Z\u00fc");

    std::vector<HWND> tops;
    EnumWindows(Collect, LPARAM(&tops));
    EXPECT_NE(std::find(tops.begin(), tops.end(), shown.hwnd), tops.end());
    EXPECT_NE(std::find(tops.begin(), tops.end(), hidden.hwnd), tops.end());

    EXPECT_EQ(FindWindowW(nullptr, u"Bern"), hidden.hwnd);
    EXPECT_EQ(FindWindowW(u"T", u"Z\u00fcrich"), shown.hwnd);
    EXPECT_EQ(FindWindowA("T", "Bern"), hidden.hwnd);
    EXPECT_EQ(FindWindowW(u"T", u"Basel"), nullptr);
    // The same search found nothing just before, so finding the window now shows that the lookup
    // goes by the current title and not by the one given at creation.
    ASSERT_TRUE(SetWindowTextW(hidden, u"Basel"));
    EXPECT_EQ(FindWindowW(u"T", u"Basel"), hidden.hwnd);

    Owned child(Child(shown, 0, 0, 5, 5));
    std::vector<HWND> children;
    EnumChildWindows(shown, Collect, LPARAM(&children));
    EXPECT_EQ(children, std::vector<HWND>{child.hwnd});
    EXPECT_EQ(GetParent(child), shown.hwnd);
    EXPECT_TRUE(IsChild(shown, child));
    EXPECT_EQ(GetAncestor(child, GA_ROOT), shown.hwnd);
    std::uint32_t pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(child, &pid), platform::GetCurrentThreadId());
    EXPECT_NE(pid, 0u);
}

TEST_F(WindowsTest, SetWindowPosSendsItsMessagesAndHonoursTheHandler)
{
    Owned top(Popup(u"T", 100, 100, 300, 200));
    Owned child(Child(top, 10, 20, 100, 50, 0, WS_EX_CLIENTEDGE));
    Rec().log.clear();
    ASSERT_TRUE(SetWindowPos(child, nullptr, 5, 5, 200, 80, SWP_NOZORDER));
    EXPECT_EQ(Messages(child, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    EXPECT_EQ(First(child, WM_SIZE)->lParam, MAKELPARAM(196, 76));

    Rec().log.clear();
    // The handler changes the WINDOWPOS in place before the move is carried out. With SWP_NOSIZE
    // added, the call below still moves the child to 30, 40, but its 10 x 10 is ignored and the
    // 200 x 80 from the first call stays.
    Rec().answer = [](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_WINDOWPOSCHANGING)
            reinterpret_cast<WINDOWPOS*>(l)->flags |= SWP_NOSIZE;
        return std::nullopt;
    };
    SetWindowPos(child, nullptr, 30, 40, 10, 10, SWP_NOZORDER);
    RECT r;
    GetWindowRect(child, &r);
    RECT t;
    GetWindowRect(top, &t);
    // Window rectangles are in screen coordinates, and the parent stands at 100, 100. Subtracting
    // its corner gives the child's position in the parent, which works because a popup without a
    // frame has its client area start at that corner.
    EXPECT_EQ((std::vector<LONG>{r.left - t.left, r.top - t.top, r.right - r.left, r.bottom - r.top}),
              (std::vector<LONG>{30, 40, 200, 80}));
    EXPECT_TRUE(Messages(child, {WM_SIZE}).empty());

    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, r.left + 2);
    EXPECT_EQ(p.y, r.top + 2);
    POINT q = p;
    ScreenToClient(child, &q);
    EXPECT_EQ(q.x, 0);
    POINT mapped{0, 0};
    MapWindowPoints(child, top, &mapped, 1);
    // The child's client origin in the parent is its position plus the 2 pixel edge: 30 + 2 = 32
    // and 40 + 2 = 42.
    EXPECT_EQ(mapped.x, 32);
    EXPECT_EQ(mapped.y, 42);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{35, 45}), child.hwnd);
    // No child covers this point, but it is inside the parent, so the parent itself is the answer
    // and not null.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{1, 1}), top.hwnd);
}

TEST_F(WindowsTest, ShowingEnablingAndScrollBars)
{
    Owned top(Popup(u"T", 0, 0, 200, 100, false));
    Rec().log.clear();
    // ShowWindow answers whether the window was visible before the call, not whether it succeeded.
    // That is why the first call on a hidden window is expected to be false and the hiding one
    // true.
    EXPECT_FALSE(ShowWindow(top, SW_SHOWNA));
    EXPECT_TRUE(IsWindowVisible(top));
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_EQ(Messages(top, {WM_SHOWWINDOW}), (std::vector<UINT>{WM_SHOWWINDOW, WM_SHOWWINDOW}));
    EXPECT_FALSE(IsWindowVisible(top));

    Rec().log.clear();
    // EnableWindow answers whether the window was disabled before. It is false here, when an
    // enabled window is disabled, and true on the way back.
    EXPECT_FALSE(EnableWindow(top, 0));
    EXPECT_FALSE(IsWindowEnabled(top));
    EXPECT_TRUE(EnableWindow(top, 1));
    EXPECT_EQ(Messages(top, {WM_ENABLE}), (std::vector<UINT>{WM_ENABLE, WM_ENABLE}));

    RECT r;
    ShowScrollBar(top, SB_VERT, 1);
    GetClientRect(top, &r);
    EXPECT_EQ(r.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 500, 0};
    // The position of 500 is cut to the last one that still shows a full page: 100 - 10 + 1 = 91.
    // The SetScrollPos that follows answers the position it replaces, so it gives 91 as well.
    EXPECT_EQ(SetScrollInfo(top, SB_VERT, &si, 0), 91); // the last full page
    EXPECT_EQ(SetScrollPos(top, SB_VERT, 5, 0), 91);
    EXPECT_EQ(GetScrollPos(top, SB_VERT), 5);
    ShowScrollBar(top, SB_VERT, 0);
    GetClientRect(top, &r);
    EXPECT_EQ(r.right, 200);

    ShowWindow(top, SW_SHOW);
    // Cleared only after the window is shown, so that the sizes collected below come from
    // minimising and restoring alone.
    Rec().log.clear();
    ShowWindow(top, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(top));
    EXPECT_FALSE(IsWindowVisible(top));
    ShowWindow(top, SW_RESTORE);
    EXPECT_FALSE(IsIconic(top));
    EXPECT_TRUE(IsWindowVisible(top));
    std::vector<WPARAM> kinds;
    for (const Msg& m : Rec().log) {
        if (m.hwnd == top.hwnd && m.message == WM_SIZE)
            kinds.push_back(m.wParam);
    }
    EXPECT_EQ(kinds, (std::vector<WPARAM>{SIZE_MINIMIZED, SIZE_RESTORED}));
    // No X window on the offscreen platform.
    EXPECT_EQ(winuser::GetNativeWindowId(top), 0u);
}

// A bar shown or hidden reframes the window as SWP_FRAMECHANGED does: the client
// area's new size comes by WM_SIZE, of the kind the window's state says; a call
// that changes nothing sends nothing.
TEST_F(WindowsTest, AScrollBarShownOrHiddenTellsTheNewClientSize)
{
    Owned top(Popup(u"T", 0, 0, 200, 100));
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    // Returns the kind and size of each WM_SIZE the window got since the last call, then clears
    // the whole log. Other messages must therefore be looked up before it is called, and a call
    // whose result is dropped just starts a new step.
    const auto sizes = [&top] {
        std::vector<std::pair<WPARAM, LPARAM>> out;
        for (const Msg& m : Rec().log) {
            if (m.hwnd == top.hwnd && m.message == WM_SIZE)
                out.emplace_back(m.wParam, m.lParam);
        }
        Rec().log.clear();
        return out;
    };
    using Sizes = std::vector<std::pair<WPARAM, LPARAM>>;
    Rec().log.clear();
    ASSERT_TRUE(ShowScrollBar(top, SB_VERT, 1));
    EXPECT_EQ(Messages(top, {WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE}),
              (std::vector<UINT>{WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE}));
    EXPECT_EQ(sizes(), (Sizes{{SIZE_RESTORED, MAKELPARAM(200 - cx, 100)}}));
    ASSERT_TRUE(ShowScrollBar(top, SB_VERT, 1));
    EXPECT_TRUE(Messages(top).empty());
    ShowScrollBar(top, SB_BOTH, 1);
    // The vertical bar is already there, so only the horizontal one is new. The two bars still
    // make one WM_SIZE, with the final size, and hiding both below does the same.
    EXPECT_EQ(sizes(), (Sizes{{SIZE_RESTORED, MAKELPARAM(200 - cx, 100 - cy)}}));
    ShowScrollBar(top, SB_BOTH, 0);
    EXPECT_EQ(sizes(), (Sizes{{SIZE_RESTORED, MAKELPARAM(200, 100)}}));
    // Another thickness of a shown bar reframes too; of a hidden one the client area
    // keeps its size and hears nothing.
    ShowScrollBar(top, SB_VERT, 1);
    sizes();
    ASSERT_TRUE(SetScrollBarThickness(top, SB_VERT, 9));
    // The client width is 200 - 9 = 191. The new thickness stays with the bar, so hiding it in the
    // maximised window further down gives back 9 pixels and not the system's width.
    EXPECT_EQ(sizes(), (Sizes{{SIZE_RESTORED, MAKELPARAM(191, 100)}}));
    ASSERT_TRUE(SetScrollBarThickness(top, SB_HORZ, 9));
    EXPECT_TRUE(sizes().empty());

    ShowWindow(top, SW_MAXIMIZE);
    RECT c{};
    GetClientRect(top, &c);
    sizes();
    ShowScrollBar(top, SB_VERT, 0);
    EXPECT_EQ(sizes(), (Sizes{{SIZE_MAXIMIZED, MAKELPARAM(c.right + 9, c.bottom)}}));

    // A procedure that answers WM_WINDOWPOSCHANGED itself hears no WM_SIZE, as with
    // any move.
    Rec().answer = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // WM_SIZE is sent by the default handling of WM_WINDOWPOSCHANGED. An answer given here
        // keeps the message from getting there.
        if (m == WM_WINDOWPOSCHANGED)
            return 0;
        return std::nullopt;
    };
    ShowScrollBar(top, SB_VERT, 1);
    EXPECT_TRUE(sizes().empty());
}

// Top-level windows keep two bands, the topmost ones above the others, whether a
// window is made, shown, activated or put at the top.
TEST_F(WindowsTest, ANewOrRaisedWindowStaysBelowTheTopmostOnes)
{
    Owned low(Popup(u"T", 0, 0, 50, 50));
    Owned topmost(Popup(u"T", 0, 0, 50, 50, true, WS_EX_TOPMOST));
    Owned made(Popup(u"T", 0, 0, 50, 50));
    Owned hidden(Popup(u"T", 0, 0, 50, 50, false));
    // Lists the test's four windows from top to bottom by walking the sibling chain. It also
    // checks that EnumWindows gives the same order, after dropping handles that are not the test's
    // own. Each step below thus tests both ways of reading the order.
    const auto order = [&] {
        std::vector<HWND> ours;
        for (HWND h = GetWindow(topmost, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT)) {
            if (h == low.hwnd || h == topmost.hwnd || h == made.hwnd || h == hidden.hwnd)
                ours.push_back(h);
        }
        std::vector<HWND> listed;
        EnumWindows(Collect, LPARAM(&listed));
        std::erase_if(listed, [&](HWND h) { return std::find(ours.begin(), ours.end(), h) == ours.end(); });
        EXPECT_EQ(listed, ours);
        return ours;
    };
    using Order = std::vector<HWND>;
    EXPECT_EQ(order(), (Order{topmost, hidden, made, low}));
    ShowWindow(hidden, SW_SHOW);
    EXPECT_EQ(order(), (Order{topmost, hidden, made, low}));
    // Activating raises a window only within its band: low passes hidden and made but stays under
    // topmost.
    SetActiveWindow(low);
    EXPECT_EQ(order(), (Order{topmost, low, hidden, made}));
    SetWindowPos(made, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), (Order{topmost, made, low, hidden}));
    BringWindowToTop(hidden);
    EXPECT_EQ(order(), (Order{topmost, hidden, made, low}));
    // Only HWND_TOPMOST moves a window into the upper band, HWND_NOTOPMOST out of it.
    SetWindowPos(low, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (Order{low, topmost, hidden, made}));
    SetActiveWindow(topmost);
    EXPECT_EQ(order(), (Order{topmost, low, hidden, made}));
    // Leaving the upper band puts the window at the top of the lower one, above hidden, and not
    // back where it was before.
    SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (Order{low, topmost, hidden, made}));
    // A child made top-level again goes to the top of its band.
    Owned child(CreateWindowExW(0, u"T", u"", WS_CHILD, 0, 0, 5, 5, made, nullptr, nullptr, nullptr));
    SetParent(child, nullptr);
    std::vector<HWND> listed;
    EnumWindows(Collect, LPARAM(&listed));
    // The index in the list, where a smaller one is higher up. By now low is the only one of these
    // windows in the upper band and topmost leads the lower one, so the new top-level window must
    // come between them.
    const auto at = [&](HWND h) { return std::find(listed.begin(), listed.end(), h) - listed.begin(); };
    EXPECT_LT(at(low), at(child));
    EXPECT_LT(at(child), at(topmost));
}

TEST_F(WindowsTest, MaximisingFillsTheWorkAreaAndThePlacementKeepsTheNormalRectangle)
{
    Owned top(Popup(u"T", 30, 40, 200, 100));
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    Rec().log.clear();
    ShowWindow(top, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(top));
    RECT r{};
    GetWindowRect(top, &r);
    EXPECT_EQ(r, work);
    ASSERT_TRUE(First(top, WM_SIZE));
    std::vector<WPARAM> kinds;
    for (const Msg& m : Rec().log) {
        if (m.hwnd == top.hwnd && m.message == WM_SIZE)
            kinds.push_back(m.wParam);
    }
    // Exactly one WM_SIZE is expected, already of the maximised kind. A step through a restored
    // size on the way would show up as a second entry.
    EXPECT_EQ(kinds, (std::vector<WPARAM>{SIZE_MAXIMIZED}));
    WINDOWPLACEMENT wp{sizeof wp};
    ASSERT_TRUE(GetWindowPlacement(top, &wp));
    EXPECT_EQ(wp.showCmd, SW_SHOWMAXIMIZED);
    // The normal rectangle holds edges and not a size: 30 + 200 = 230 and 40 + 100 = 140.
    EXPECT_EQ(wp.rcNormalPosition, (RECT{30, 40, 230, 140}));

    // Minimised and restored it is maximised again; SW_RESTORE then gives the normal
    // rectangle back.
    ShowWindow(top, SW_MINIMIZE);
    EXPECT_FALSE(IsZoomed(top));
    ShowWindow(top, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(top));
    ShowWindow(top, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(top));
    GetWindowRect(top, &r);
    EXPECT_EQ(r, (RECT{30, 40, 230, 140}));

    // A placement set while maximised is where SW_SHOWNORMAL goes; set while normal it
    // moves the window at once.
    ShowWindow(top, SW_MAXIMIZE);
    // With showCmd still maximised, the call only stores the new normal rectangle, and the window
    // keeps filling the work area. The second call, with SW_SHOWNORMAL, is the one that moves it
    // there.
    wp.rcNormalPosition = RECT{5, 6, 105, 56};
    wp.showCmd = SW_SHOWMAXIMIZED;
    ASSERT_TRUE(SetWindowPlacement(top, &wp));
    GetWindowRect(top, &r);
    EXPECT_EQ(r, work);
    wp.showCmd = SW_SHOWNORMAL;
    ASSERT_TRUE(SetWindowPlacement(top, &wp));
    EXPECT_FALSE(IsZoomed(top));
    GetWindowRect(top, &r);
    EXPECT_EQ(r, (RECT{5, 6, 105, 56}));
    wp.rcNormalPosition = RECT{7, 8, 57, 28};
    ASSERT_TRUE(SetWindowPlacement(top, &wp));
    GetWindowRect(top, &r);
    EXPECT_EQ(r, (RECT{7, 8, 57, 28}));
    EXPECT_FALSE(SetWindowPlacement(top, nullptr));
}

TEST_F(WindowsTest, AdjustWindowRectAgreesWithTheDrawnNonClientArea)
{
    // Sizes of the whole window around a 300 x 200 client area. WS_CAPTION alone, for example,
    // gives 306 x 228: 3 pixels on the left and right, and 28 above and below together.
    const struct
    {
        DWORD style, exStyle;
        int width, height; // of a 300 x 200 client area
    } cases[] = {
        {WS_POPUP, 0, 300, 200},
        {WS_POPUP | WS_BORDER, 0, 302, 202},
        {WS_CAPTION | WS_THICKFRAME, 0, 308, 230},
        {WS_CAPTION, 0, 306, 228},
        {WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE, 306, 228},
        {WS_CAPTION, WS_EX_TOOLWINDOW, 306, 228},
        {WS_CAPTION | WS_THICKFRAME, WS_EX_TOOLWINDOW, 308, 230},
        {WS_POPUP, WS_EX_DLGMODALFRAME, 306, 206},
        {WS_POPUP, WS_EX_CLIENTEDGE, 304, 204},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << c.exStyle);
        RECT r{0, 0, 300, 200};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, 0, c.exStyle));
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ(r.bottom - r.top, c.height);
        // The frame is equally thick on the left and right, so half of the added width lies left
        // of zero: for 308 that is -(308 - 300) / 2 = -4.
        EXPECT_EQ(r.left, -(c.width - 300) / 2);
        // The window of that size has that client area.
        Owned w(CreateWindowExW(c.exStyle, u"T", u"", c.style, 0, 0, c.width, c.height, nullptr, nullptr,
                                nullptr, nullptr));
        RECT client{};
        GetClientRect(w, &client);
        EXPECT_EQ(client, (RECT{0, 0, 300, 200}));
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        // The window stands at 0, 0, so the screen position of its client origin is the thickness
        // of the frame to the left and above, the same amounts by which the rectangle grew into
        // the negative.
        EXPECT_EQ(origin.x, -r.left);
        EXPECT_EQ(origin.y, -r.top);
    }
    RECT r{0, 0, 300, 200};
    AdjustWindowRectEx(&r, WS_CAPTION, 1, 0);
    EXPECT_EQ(r.bottom - r.top, 228 + GetSystemMetrics(SM_CYMENU));
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, 0, 0, 0));
}

TEST_F(WindowsTest, EnumThreadWindowsListsOnlyThatThreadsTopLevelWindows)
{
    Owned a(Popup(u"T", 0, 0, 50, 50));
    Owned b(Popup(u"T", 0, 0, 50, 50, false));
    Owned child(Child(a, 0, 0, 10, 10));
    std::vector<HWND> seen;
    // The lambda captures nothing, so it can be passed as a plain callback, and the vector has to
    // travel through the LPARAM.
    auto collect = [](HWND hwnd, LPARAM l) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(hwnd);
        return 1;
    };
    ASSERT_TRUE(EnumThreadWindows(platform::GetCurrentThreadId(), collect, LPARAM(&seen)));
    EXPECT_NE(std::find(seen.begin(), seen.end(), a.hwnd), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), b.hwnd), seen.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), child.hwnd), seen.end());
    seen.clear();
    // A new thread owns no windows, so its list must be empty even though a and b still exist. The
    // join comes before seen is read, so the two threads do not use it at the same time.
    std::thread([&] { EnumThreadWindows(platform::GetCurrentThreadId(), collect, LPARAM(&seen)); }).join();
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(EnumThreadWindows(platform::GetCurrentThreadId(), nullptr, 0));
}

TEST_F(WindowsTest, AWindowMadeOnTheDesktopIsATopLevelWindowWithoutOwner)
{
    const HWND desktop = GetDesktopWindow();
    ASSERT_TRUE(desktop);
    RECT screen;
    ASSERT_TRUE(GetWindowRect(desktop, &screen));
    EXPECT_EQ(screen, (RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
    // The desktop is given as the parent, but the window must come out as if null had been passed:
    // no parent, not a child of the desktop, and placed in screen coordinates, with edges at 30 +
    // 50 = 80 and 40 + 20 = 60.
    const HWND popup =
        CreateWindowExW(0, u"T", u"p", WS_POPUP, 30, 40, 50, 20, desktop, nullptr, nullptr, nullptr);
    ASSERT_TRUE(popup);
    EXPECT_EQ(GetParent(popup), nullptr);
    EXPECT_FALSE(IsChild(desktop, popup));
    RECT r;
    ASSERT_TRUE(GetWindowRect(popup, &r));
    EXPECT_EQ(r, (RECT{30, 40, 80, 60}));
    EXPECT_TRUE(DestroyWindow(popup));
}

TEST_F(WindowsTest, OnlyMessageOnlyWindowsAreMadeOnOtherThreadsConcurrency)
{
    // The checks run inside the thread because the last error is kept per thread and the window is
    // destroyed by the thread that made it. Joining at once keeps the test thread away from the
    // recorder while the window's messages run here.
    std::thread([] {
        EXPECT_EQ(Popup(u"T", 0, 0, 10, 10), nullptr);
        EXPECT_EQ(GetLastError(), platform::err::InvalidThreadId);
        const HWND message =
            CreateWindowExW(0, u"T", u"m", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_TRUE(message);
        EXPECT_EQ(SendMessageW(message, WM_GETTEXTLENGTH, 0, 0), 1);
        EXPECT_TRUE(DestroyWindow(message));
        EXPECT_FALSE(IsWindow(message));
    }).join();
}

} // namespace
