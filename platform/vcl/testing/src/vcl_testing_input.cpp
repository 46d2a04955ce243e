// Input as a person's, through SendInput, with the driver's clock for its times.
#include "vcl_testing_internal.h"

#include <kelmar/testing/WindowPixels.h>
#include <platform/gdi.h>
#include <platform/keyboard.h>
#include <platform/vcl/forms.h>
#include <platform/winuser.h>

#include <QString>

#include <cstdint>

namespace Vcl::Testing {

using namespace Private;

namespace {

// The gap before a click that follows another, beyond the double-click time, so
// that two separate clicks never count as one double click.
constexpr std::uint32_t kClickGap = 600;
// Milliseconds between the two presses of a double click. It must stay below the system's
// double-click time, or the presses count as two clicks.
constexpr std::uint32_t kDoubleClickGap = 100;

// Any button other than right and middle counts as the left one.
DWORD DownFlag(TMouseButton button)
{
    return button == mbRight    ? platform::MOUSEEVENTF_RIGHTDOWN
           : button == mbMiddle ? platform::MOUSEEVENTF_MIDDLEDOWN
                                : platform::MOUSEEVENTF_LEFTDOWN;
}
// Each up flag is its down flag's next bit.
DWORD UpFlag(TMouseButton button)
{
    return DownFlag(button) << 1;
}

struct KeyName
{
    const char* name;
    int vk;
    // Set for the navigation keys, which share their virtual keys with the numeric keypad; the
    // flag tells the two apart.
    bool extended;
};
// The punctuation keys go by their virtual keys (OEM_n), whatever the layout types on
// them: on the German one OEM_5 and OEM_6 are the dead keys.
// The numeric keypad's *, beside the named keys.
constexpr KeyName kMultiply = {"Multiply", platform::VK_MULTIPLY, false};
// Names are compared without regard to case. A new navigation key needs its extended flag here, as
// KeyOf takes it from this table alone.
constexpr KeyName kKeys[] = {
    {"Tab", platform::VK_TAB, false},     {"Enter", platform::VK_RETURN, false},
    {"Esc", platform::VK_ESCAPE, false},  {"Space", platform::VK_SPACE, false},
    {"Back", platform::VK_BACK, false},   {"Del", platform::VK_DELETE, true},
    {"Ins", platform::VK_INSERT, true},   {"Home", platform::VK_HOME, true},
    {"End", platform::VK_END, true},      {"PgUp", platform::VK_PRIOR, true},
    {"PgDn", platform::VK_NEXT, true},    {"Left", platform::VK_LEFT, true},
    {"Right", platform::VK_RIGHT, true},  {"Up", platform::VK_UP, true},
    {"Down", platform::VK_DOWN, true},    {"Ctrl", platform::VK_CONTROL, false},
    {"Shift", platform::VK_SHIFT, false}, {"Alt", platform::VK_MENU, false},
    {"OEM_1", platform::VK_OEM_1, false}, {"OEM_2", platform::VK_OEM_2, false},
    {"OEM_3", platform::VK_OEM_3, false}, {"OEM_4", platform::VK_OEM_4, false},
    {"OEM_5", platform::VK_OEM_5, false}, {"OEM_6", platform::VK_OEM_6, false},
    {"OEM_7", platform::VK_OEM_7, false}, {"OEM_102", platform::VK_OEM_102, false},
};

// The key of a name ("Home", "F5", "a", "7"); 0 for none.
int KeyOf(const std::string& name, bool& extended)
{
    // Cleared first, so that the later returns for Multiply, function keys, letters and digits
    // leave it false.
    extended = false;
    for (const KeyName& key : kKeys)
        if (SameText(name.c_str(), key.name)) {
            extended = key.extended;
            return key.vk;
        }
    if (SameText(name.c_str(), kMultiply.name))
        return kMultiply.vk;
    if ((name[0] == 'F' || name[0] == 'f') && name.size() >= 2 && name.size() <= 3) {
        const int n = std::atoi(name.c_str() + 1);
        // Comparing the number's text with the name rejects "F05" and "F1x", which atoi would take
        // for 5 and 1. A plain "F" is too short to get here and counts as the letter.
        if (n >= 1 && n <= 12 && std::to_string(n) == name.substr(1))
            return platform::VK_F1 + n - 1;
    }
    // The virtual keys of letters and digits are their upper-case ASCII codes: "a" gives 0x41. The
    // cast is needed because isalnum is undefined for negative values.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return std::toupper(static_cast<unsigned char>(name[0]));
    return 0;
}

} // namespace

// Checks that a person could point at the control: it exists, is enabled, is showing, holds the
// point and is not covered there. The first check to fail is reported, with the verb in most of
// the texts. The screen point is meaningful only when the result is true.
bool FormDriver::Aim_(const std::string& path, std::optional<TPoint> point, const char* verb,
                      platform::POINT& screen)
{
    // Find has already reported a missing component, so the placeholder just ends the call.
    TComponent& found = Find(path);
    if (&found == placeholder_.get())
        return false;
    auto* control = dynamic_cast<TControl*>(&found);
    const std::string cannot = std::string("cannot ") + verb + " " + path + ": ";
    if (!control) {
        Fail_(cannot + "it is a " + ClassNameOf(&found) + ", no control");
        return false;
    }
    // A disabled parent blocks its children's input, even when they are enabled themselves.
    for (TControl* c = control; c; c = c->Parent())
        if (!c->Enabled()) {
            Fail_(cannot + "it is disabled");
            return false;
        }
    if (!control->Showing() || !control->Visible()) {
        Fail_(cannot + "it is not showing");
        return false;
    }
    // A control without a window of its own is measured by its width and height.
    const TRect client = dynamic_cast<TWinControl*>(control)
                             ? control->ClientRect()
                             : Rect(0, 0, control->Width(), control->Height());
    // The default is the middle: 75 × 25 gives (37, 12). Right and bottom are exclusive, so 74 is
    // the last valid x there.
    const TPoint at = point.value_or(Point(client.right / 2, client.bottom / 2));
    if (at.x < 0 || at.y < 0 || at.x >= client.right || at.y >= client.bottom) {
        Fail_(cannot + "(" + std::to_string(at.x) + ", " + std::to_string(at.y) + ") lies outside its " +
              std::to_string(client.right) + " × " + std::to_string(client.bottom) + " client area");
        return false;
    }
    const TPoint s = control->ClientToScreen(at);
    screen = platform::POINT{s.x, s.y};
    auto* windowed = dynamic_cast<TWinControl*>(control);
    // A control without a window is drawn on its parent, so the parent's window is the one to be
    // hit.
    const platform::HWND own = windowed ? windowed->Handle() : control->Parent()->Handle();
    const platform::HWND hit = platform::WindowFromPoint(screen);
    // A child window under the point counts as the control itself, as with the edit field inside a
    // combo box.
    if (hit != own && !platform::IsChild(own, hit)) {
        // Goes up to the top-level window, so that the report names the covering form rather than
        // some part of it.
        const platform::HWND root = hit ? platform::GetAncestor(hit, platform::GA_ROOT) : nullptr;
        TWinControl* cover = root ? FindControl(root) : nullptr;
        Fail_(path + " is covered at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ") by " +
              (cover ? Str(cover->Name()) : std::string("a window of no control")));
        return false;
    }
    return true;
}

void FormDriver::Mouse_(DWORD flags, platform::POINT screen, DWORD data, std::uint32_t step)
{
    const std::uint32_t time = Tick_(step);
    // Only presses are remembered, because double clicks are measured from press to press; moves,
    // releases and the wheel leave the time alone.
    if (flags &
        (platform::MOUSEEVENTF_LEFTDOWN | platform::MOUSEEVENTF_RIGHTDOWN | platform::MOUSEEVENTF_MIDDLEDOWN))
        lastDown_ = time;
    platform::INPUT in = KelmarTest::AbsoluteMouseInput(flags, screen, time);
    in.mi.mouseData = data;
    platform::SendInput(1, &in, sizeof in);
}

// Sends one key event in one of three forms: a positive vk is a plain key, a negative one an
// extended key, and a nonzero unicode a character without any key.
void FormDriver::Key_(int vk, bool down, char16_t unicode)
{
    using namespace platform;
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    // With KEYEVENTF_UNICODE the character travels in wScan, and the virtual key has to be 0.
    in.ki.wVk = WORD(unicode ? 0 : vk);
    in.ki.wScan = unicode;
    in.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (unicode ? KEYEVENTF_UNICODE : 0) |
                    (vk < 0 ? KEYEVENTF_EXTENDEDKEY : 0);
    // Undoes the sign: -0x24, the Home key, is sent as 0x24 with the extended flag.
    if (vk < 0)
        in.ki.wVk = WORD(-vk);
    in.ki.time = Tick_();
    SendInput(1, &in, sizeof in);
}

void FormDriver::ClickGap_()
{
    // Moves the driver's clock ahead instead of waiting. After a press at 1000, a click due at
    // 1010 is stamped 1600; before the first press there is nothing to keep apart.
    if (lastDown_ && clock_ < *lastDown_ + kClickGap)
        clock_ = *lastDown_ + kClickGap;
}

void FormDriver::Click(const std::string& path, std::optional<TPoint> point, TMouseButton button,
                       TShiftState shift)
{
    platform::POINT screen;
    if (!Aim_(path, point, "click", screen))
        return;
    ClickGap_();
    // Pressed in this order before the mouse button, and released in reverse after it, so that the
    // whole click happens with them down.
    const std::pair<TShiftStateFlag, int> modifiers[] = {
        {ssCtrl, platform::VK_CONTROL}, {ssShift, platform::VK_SHIFT}, {ssAlt, platform::VK_MENU}};
    for (const auto& [flag, vk] : modifiers)
        if (shift.Contains(flag))
            Key_(vk, true);
    // Press and release are both sent before the loop runs, so a handler that tracks the mouse in
    // a loop of its own finds the release waiting.
    Mouse_(DownFlag(button), screen);
    Mouse_(UpFlag(button), screen);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        if (shift.Contains(it->first))
            Key_(it->second, false);
    RunUntilIdle();
}

void FormDriver::DoubleClick(const std::string& path, std::optional<TPoint> point)
{
    platform::POINT screen;
    if (!Aim_(path, point, "double-click", screen))
        return;
    ClickGap_();
    // The steps of 1 and 99 put the presses exactly kDoubleClickGap apart: from a time t, down at
    // t, up at t + 1, down at t + 100, up at t + 101.
    Mouse_(platform::MOUSEEVENTF_LEFTDOWN, screen, 0, 1);
    Mouse_(platform::MOUSEEVENTF_LEFTUP, screen, 0, kDoubleClickGap - 1);
    Mouse_(platform::MOUSEEVENTF_LEFTDOWN, screen, 0, 1);
    Mouse_(platform::MOUSEEVENTF_LEFTUP, screen);
    RunUntilIdle();
}

void FormDriver::RightClick(const std::string& path, std::optional<TPoint> point)
{
    Click(path, point, mbRight);
}

void FormDriver::MoveTo(const std::string& path, std::optional<TPoint> point)
{
    platform::POINT screen;
    if (!Aim_(path, point, "move to", screen))
        return;
    // Without a button flag the event only moves the pointer.
    Mouse_(0, screen);
    RunUntilIdle();
}

void FormDriver::Press(const std::string& path, std::optional<TPoint> point, TMouseButton button)
{
    platform::POINT screen;
    if (!Aim_(path, point, "press", screen))
        return;
    ClickGap_();
    // The button stays down when the call returns; a later Release lets it go.
    Mouse_(DownFlag(button), screen);
    RunUntilIdle();
}

void FormDriver::Release(const std::string& path, std::optional<TPoint> point, TMouseButton button)
{
    // A held button goes up wherever the pointer is, covered or not.
    TComponent& found = Find(path);
    auto* control = dynamic_cast<TControl*>(&found);
    // The placeholder of a failed Find is no control and ends here, already reported.
    if (!control)
        return;
    const TRect client = Rect(0, 0, control->Width(), control->Height());
    // The point is not checked against the size, so a release outside the control is possible.
    const TPoint s = control->ClientToScreen(point.value_or(Point(client.right / 2, client.bottom / 2)));
    Mouse_(UpFlag(button), platform::POINT{s.x, s.y});
    RunUntilIdle();
}

void FormDriver::Drag(const std::string& fromPath, std::optional<TPoint> fromPoint, const std::string& toPath,
                      std::optional<TPoint> toPoint, int steps)
{
    platform::POINT from, to;
    // Both ends are checked before the press, so that a bad target cannot leave the button held
    // down.
    if (!Aim_(fromPath, fromPoint, "drag from", from) || !Aim_(toPath, toPoint, "drag to", to))
        return;
    ClickGap_();
    Mouse_(platform::MOUSEEVENTF_LEFTDOWN, from);
    // The press is handled before the first move, so a drag that its handler begins is under way
    // by then.
    RunUntilIdle();
    // At least one move is made, so the pointer reaches the target before the release.
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last move land exactly on the target: from x 10 to
        // 50 in 4 steps gives 20, 30, 40, 50.
        Mouse_(0,
               platform::POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        RunUntilIdle();
    }
    Mouse_(platform::MOUSEEVENTF_LEFTUP, to);
    RunUntilIdle();
}

void FormDriver::Wheel(const std::string& path, int delta)
{
    platform::POINT screen;
    if (!Aim_(path, std::nullopt, "turn the wheel over", screen))
        return;
    // A negative delta keeps its bits: -120, one notch toward the user, becomes 0xFFFFFF88, which
    // is read as signed again on the other side.
    Mouse_(platform::MOUSEEVENTF_WHEEL, screen, DWORD(delta));
    RunUntilIdle();
}

void FormDriver::TypeText(const std::u16string& text)
{
    // Goes by UTF-16 units, so a character beyond the basic plane is sent as two. The loop runs
    // after each unit, and the form handles one before the next comes.
    for (char16_t ch : text) {
        const std::int16_t scan = platform::VkKeyScanW(ch);
        // The keyboard layout has no key for this character, so it is sent as the character
        // itself.
        if (scan == -1) {
            Key_(0, true, ch);
            Key_(0, false, ch);
        } else {
            // The low byte is the virtual key, the high byte the modifiers. On a US layout "A"
            // gives 0x0141: key 0x41 with Shift. A character typed with AltGr has both the Ctrl
            // and the Alt bit.
            const int vk = scan & 0xFF, shift = (scan >> 8) & 0xFF;
            const std::pair<int, int> modifiers[] = {{platform::KEYSCAN_CTRL, platform::VK_CONTROL},
                                                     {platform::KEYSCAN_ALT, platform::VK_MENU},
                                                     {platform::KEYSCAN_SHIFT, platform::VK_SHIFT}};
            for (const auto& [bit, key] : modifiers)
                if (shift & bit)
                    Key_(key, true);
            Key_(vk, true);
            Key_(vk, false);
            for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
                if (shift & it->first)
                    Key_(it->second, false);
        }
        RunUntilIdle();
    }
}

void FormDriver::TypeText(const std::string& utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // Copies by length in UTF-16 units, which can differ from the bytes given: "ä" is two bytes
    // but one unit.
    TypeText(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
}

// Presses the named keys as one chord, not one after another: "Ctrl+Shift+Home" holds all three
// before any is released.
void FormDriver::PressKeys(const std::string& keys)
{
    std::vector<int> held;
    std::size_t from = 0;
    for (;;) {
        // The search starts one past the name's first character, so a name may itself begin with
        // "+". In "Shift+F10" the sign is at 5 and the next name starts at 6.
        const std::size_t plus = keys.find('+', from == keys.size() ? from : from + 1);
        const std::string name =
            keys.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
        bool extended = false;
        const int vk = name.empty() ? 0 : KeyOf(name, extended);
        if (!vk) {
            Fail_("no key '" + name + "' in \"" + keys + "\"");
            break;
        }
        // The sign carries the extended flag to Key_, which turns it back into a flag.
        held.push_back(extended ? -vk : vk);
        if (plus == std::string::npos)
            break;
        from = plus + 1;
    }
    // Pressed in the order written, so modifiers have to come first, and released in reverse.
    for (int key : held)
        Key_(key, true);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        Key_(*it, false);
    RunUntilIdle();
}

void FormDriver::Focus(const std::string& path)
{
    TComponent& found = Find(path);
    // Sets the focus directly, without mouse or keyboard input, and so without the checks that
    // Aim_ makes for a click.
    if (auto* control = dynamic_cast<TWinControl*>(&found))
        control->SetFocus();
    else if (&found != placeholder_.get())
        Fail_("cannot focus " + path + ": it is a " + ClassNameOf(&found) + ", no windowed control");
    RunUntilIdle();
}

} // namespace Vcl::Testing
