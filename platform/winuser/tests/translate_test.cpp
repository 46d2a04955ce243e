// Keys becoming characters under the German layout: TranslateMessage in a
// translating loop with its dead keys, the thread's key state, the characters that
// come with the key without the mode, and Qt's key events of a real keyboard.
#include "winuser_test_util.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace WinTest;

namespace {

const HKL kUs = reinterpret_cast<HKL>(std::uintptr_t(0x04090409));
const HKL kGerman = reinterpret_cast<HKL>(std::uintptr_t(0x04070407));

WNDPROC gEditProc = nullptr;

// The edit's own procedure behind a recording one, asking Rec().answer first.
LRESULT EditSpy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Rec().log.push_back(Msg{hwnd, message, wParam, lParam});
    if (Rec().answer) {
        if (const auto result = Rec().answer(hwnd, message, wParam, lParam))
            return *result;
    }
    return CallWindowProcW(gEditProc, hwnd, message, wParam, lParam);
}

INPUT KeyInput(int vk, bool down)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = WORD(vk);
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return in;
}

// Presses and releases each key in one SendInput call, so that every release is
// queued before the loop takes the first press.
void Type(std::initializer_list<int> keys)
{
    std::vector<INPUT> inputs;
    for (const int vk : keys) {
        inputs.push_back(KeyInput(vk, true));
        inputs.push_back(KeyInput(vk, false));
    }
    ASSERT_EQ(inputs.size(), SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)));
}

// A focused "Edit" under German with the translating mode on, on a recording
// parent; the edit's key and character messages are recorded too.
class TranslateTest : public ParentTest
{
protected:
    TranslateTest() : ParentTest(u"KeyParent", 300, 200) {}
    void SetUp() override
    {
        ParentTest::SetUp();
        ActivateKeyboardLayout(kUs, 0); // a change of layout leaves no accent waiting
        ActivateKeyboardLayout(kGerman, 0);
        winuser::SetTranslateCharacters(true);
        edit_ = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, top_, nullptr,
                                nullptr, nullptr);
        gEditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit_, GWLP_WNDPROC, LONG_PTR(&EditSpy)));
        SetFocus(edit_);
        Loop();
        Rec().log.clear();
    }
    void TearDown() override
    {
        winuser::SetTranslateCharacters(false);
        ActivateKeyboardLayout(kUs, 0);
        ParentTest::TearDown();
    }
    // The class library's loop: a message the filter marks handled is neither
    // translated nor dispatched. Runs until nothing is left.
    static void Loop(const std::function<bool(const MSG&)>& handled = {})
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (handled && handled(msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The edit's key and character messages: message and wParam.
    std::vector<std::pair<UINT, WPARAM>> Keys() const
    {
        std::vector<std::pair<UINT, WPARAM>> out;
        for (const Msg& m : Rec().log) {
            if (m.hwnd == edit_ && m.message >= WM_KEYDOWN && m.message <= WM_SYSDEADCHAR)
                out.emplace_back(m.message, m.wParam);
        }
        return out;
    }
    std::u16string Text() const
    {
        char16_t text[64] = {};
        GetWindowTextW(edit_, text, 64);
        return text;
    }
    HWND edit_ = nullptr;
};

using Keyed = std::vector<std::pair<UINT, WPARAM>>;

// The acute accent's key, then 'E': the accent waits, then the two make one letter.
const Keyed kAcuteThenE = {{WM_KEYDOWN, VK_OEM_6}, {WM_DEADCHAR, 0xB4}, {WM_KEYUP, VK_OEM_6},
                           {WM_KEYDOWN, 'E'},      {WM_CHAR, 0xE9},     {WM_KEYUP, 'E'}};

TEST_F(TranslateTest, ADeadKeyWaitsForTheLetterItComposesWith)
{
    Type({VK_OEM_6, 'E'});
    Loop();
    EXPECT_EQ(Keys(), kAcuteThenE);
    EXPECT_EQ(u"\u00e9", Text());
    // The characters carry their key-down's lParam.
    const auto down = std::find_if(Rec().log.rbegin(), Rec().log.rend(),
                                   [](const Msg& m) { return m.message == WM_KEYDOWN; });
    const auto typed =
        std::find_if(Rec().log.rbegin(), Rec().log.rend(), [](const Msg& m) { return m.message == WM_CHAR; });
    ASSERT_TRUE(down != Rec().log.rend() && typed != Rec().log.rend());
    EXPECT_EQ(down->lParam, typed->lParam);

    // Two dead keys give both accents; a dead key, then a letter it does not
    // compose with, the accent and the letter.
    Rec().log.clear();
    Type({VK_OEM_5, VK_OEM_5, VK_OEM_6, 'X'});
    Loop();
    EXPECT_EQ(u"\u00e9^^\u00b4x", Text());
}

TEST_F(TranslateTest, AKeyDownTheLoopDoesNotTranslateTypesNothing)
{
    bool first = true;
    Type({VK_OEM_6, 'E'});
    Loop([&](const MSG& msg) {
        if (msg.message != WM_KEYDOWN || !first)
            return false;
        first = false;
        return true; // as an application's message filter marks a key it consumed
    });
    EXPECT_EQ(Keys(), (Keyed{{WM_KEYUP, VK_OEM_6}, {WM_KEYDOWN, 'E'}, {WM_CHAR, 'e'}, {WM_KEYUP, 'E'}}));
    EXPECT_EQ(u"e", Text());
}

TEST_F(TranslateTest, AKeyHandlerAskingToUnicodeFindsTheAccentTaken)
{
    int answer = 0;
    char16_t typed[5] = {};
    Rec().answer = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_KEYDOWN && wParam == 'E') {
            BYTE state[256];
            EXPECT_TRUE(GetKeyboardState(state));
            answer = ToUnicode(UINT(wParam), UINT(lParam), state, typed, 5, 0);
        }
        return std::nullopt;
    };
    Type({VK_OEM_6, 'E'});
    Loop();
    EXPECT_EQ(1, answer);
    EXPECT_EQ(u'e', typed[0]);
    EXPECT_EQ(u"\u00e9", Text());
}

TEST_F(TranslateTest, PacketsAndWhatTranslateMessageAnswers)
{
    INPUT packet[2] = {};
    for (INPUT& in : packet) {
        in.type = INPUT_KEYBOARD;
        in.ki.wScan = 0x0141;
        in.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    packet[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    ASSERT_EQ(2u, SendInput(2, packet, sizeof(INPUT)));
    Loop();
    EXPECT_EQ(
        Keys(),
        (Keyed{{WM_KEYDOWN, 0x01410000 | VK_PACKET}, {WM_CHAR, 0x0141}, {WM_KEYUP, 0x01410000 | VK_PACKET}}));
    EXPECT_EQ(u"\u0141", Text());

    const struct
    {
        UINT message;
        BOOL answer;
    } cases[] = {{WM_KEYUP, 1}, {WM_SYSKEYUP, 1}, {WM_SYSKEYDOWN, 1}, {WM_PAINT, 0}, {WM_CHAR, 0}};
    for (const auto& c : cases) {
        const MSG msg{edit_, c.message, 'E', 0x00120001, 0};
        EXPECT_EQ(c.answer, TranslateMessage(&msg)) << c.message;
    }
    EXPECT_FALSE(TranslateMessage(nullptr));
    Rec().log.clear();
    Loop();
    EXPECT_EQ(Keys(), (Keyed{{WM_SYSCHAR, 'e'}})); // only the key-down typed
}

TEST_F(TranslateTest, TheKeyStateIsTheKeysAsOfTheMessageTakenOut)
{
    // A filter swallows the Shift key: its state counts all the same.
    Key(VK_SHIFT, true);
    Type({'A'});
    Key(VK_SHIFT, false);
    BYTE during[256] = {};
    Loop([&](const MSG& msg) {
        if (msg.message == WM_KEYDOWN && msg.wParam == 'A')
            GetKeyboardState(during);
        return (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.wParam == WPARAM(VK_SHIFT);
    });
    EXPECT_EQ(u"A", Text());
    EXPECT_EQ(0x80, during[VK_SHIFT] & 0x80);
    EXPECT_EQ(0x80, during[VK_LSHIFT] & 0x80);
    EXPECT_EQ(0, during[VK_RSHIFT] & 0x80);
    BYTE after[256] = {};
    ASSERT_TRUE(GetKeyboardState(after));
    EXPECT_EQ(0, after[VK_SHIFT] & 0x80);

    // Caps Lock pressed and released stays toggled (and is toggled back).
    const BYTE before = after[VK_CAPITAL] & 1;
    Type({VK_CAPITAL});
    Loop();
    ASSERT_TRUE(GetKeyboardState(after));
    EXPECT_EQ(before ^ 1, after[VK_CAPITAL] & 1);
    EXPECT_EQ(0, after[VK_CAPITAL] & 0x80);
    Type({VK_CAPITAL});
    Loop();

    // A state set by hand is what ToUnicode and the translation read; the input's
    // own state stays.
    BYTE shifted[256] = {};
    ASSERT_TRUE(GetKeyboardState(shifted));
    shifted[VK_SHIFT] = shifted[VK_LSHIFT] = 0x80;
    ASSERT_TRUE(SetKeyboardState(shifted));
    BYTE read[256] = {};
    ASSERT_TRUE(GetKeyboardState(read));
    char16_t typed[5] = {};
    ASSERT_EQ(1, ToUnicode('A', 0, read, typed, 5, 0));
    EXPECT_EQ(u'A', typed[0]);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
    Type({'B'});
    Loop();
    EXPECT_EQ(u"AB", Text());
    shifted[VK_SHIFT] = shifted[VK_LSHIFT] = 0;
    SetKeyboardState(shifted);

    SetLastError(0);
    EXPECT_FALSE(GetKeyboardState(nullptr));
    EXPECT_EQ(87u, GetLastError());
    EXPECT_FALSE(SetKeyboardState(nullptr));
}

TEST_F(TranslateTest, WithoutTheModeTheCharactersComeWithTheKey)
{
    winuser::SetTranslateCharacters(false);
    Type({VK_OEM_6, 'E', VK_OEM_5, VK_SPACE});
    Pump(); // Qt's loop, which translates nothing
    const Keyed keys = Keys();
    ASSERT_GE(keys.size(), kAcuteThenE.size());
    EXPECT_EQ(Keyed(keys.begin(), keys.begin() + std::ptrdiff_t(kAcuteThenE.size())), kAcuteThenE);
    EXPECT_EQ(u"\u00e9^", Text());
    // A loop that translates adds nothing.
    Type({'E'});
    Loop();
    EXPECT_EQ(u"\u00e9^e", Text());
}

// Qt's key events as a real keyboard's reach the window: the scan code decides the
// key, by the active layout.
class QtKeysTest : public TranslateTest
{
protected:
    void Send(QEvent::Type type, int key, quint32 nativeScanCode, const QString& text = {})
    {
        QWindow* window = nullptr;
        RECT r;
        GetWindowRect(top_, &r);
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w->isVisible() && w->geometry() == QRect(r.left, r.top, r.right - r.left, r.bottom - r.top))
                window = w;
        }
        ASSERT_NE(nullptr, window);
        QKeyEvent event(type, key, Qt::NoModifier, nativeScanCode, 0, 0, text);
        QCoreApplication::sendEvent(window, &event);
    }
};

TEST_F(QtKeysTest, TheScanCodeDecidesTheKeyAndAltGrTypes)
{
    // The key that types "y" on the desktop's US keyboard is 'Z' on a German one.
    Send(QEvent::KeyPress, Qt::Key_Y, 0x15 + 8, "y");
    Send(QEvent::KeyRelease, Qt::Key_Y, 0x15 + 8, "y");
    Loop();
    EXPECT_EQ(Keys(), (Keyed{{WM_KEYDOWN, 'Z'}, {WM_CHAR, 'z'}, {WM_KEYUP, 'Z'}}));
    const auto down = First(edit_, WM_KEYDOWN);
    ASSERT_TRUE(down);
    EXPECT_EQ(0x15, (down->lParam >> 16) & 0xFF);

    // Without a scan code Qt's key is the key.
    Rec().log.clear();
    Send(QEvent::KeyPress, Qt::Key_Y, 0, "y");
    Send(QEvent::KeyRelease, Qt::Key_Y, 0, "y");
    Loop();
    EXPECT_EQ(Keys(), (Keyed{{WM_KEYDOWN, 'Y'}, {WM_CHAR, 'y'}, {WM_KEYUP, 'Y'}}));

    // AltGr, with and without a scan code (the right Alt key's X key code is 108):
    // the left Ctrl comes first, and the keys are no system keys.
    for (const quint32 altGrCode : {0u, 108u}) {
        Rec().log.clear();
        Send(QEvent::KeyPress, Qt::Key_AltGr, altGrCode);
        Send(QEvent::KeyPress, Qt::Key_Q, 0x10 + 8, "q");
        EXPECT_LT(GetAsyncKeyState(VK_LCONTROL), 0);
        Send(QEvent::KeyRelease, Qt::Key_Q, 0x10 + 8, "q");
        Send(QEvent::KeyRelease, Qt::Key_AltGr, altGrCode);
        Loop();
        EXPECT_EQ(Keys(), (Keyed{{WM_KEYDOWN, VK_CONTROL},
                                 {WM_KEYDOWN, VK_MENU},
                                 {WM_KEYDOWN, 'Q'},
                                 {WM_CHAR, '@'},
                                 {WM_KEYUP, 'Q'},
                                 {WM_KEYUP, VK_MENU},
                                 {WM_KEYUP, VK_CONTROL}}))
            << altGrCode;
        const auto alt = std::find_if(Rec().log.begin(), Rec().log.end(), [](const Msg& m) {
            return m.message == WM_KEYDOWN && m.wParam == WPARAM(VK_MENU);
        });
        ASSERT_TRUE(alt != Rec().log.end());
        EXPECT_NE(0, alt->lParam & (LPARAM(1) << 24)); // the right Alt key
        EXPECT_GE(GetAsyncKeyState(VK_RMENU), 0);
        EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0);
    }
    EXPECT_EQ(u"zy@@", Text());
}

} // namespace
