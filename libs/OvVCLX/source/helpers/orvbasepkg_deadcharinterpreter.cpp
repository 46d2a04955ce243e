#include "orvbasepkg_deadcharinterpreter.h"

#include "ovvclx_controlhelpers.h"

#include <knobwork_editbase.h>

#include <platform/chartype.h>
#include <platform/keyboard.h>
#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_controls.h>
#include <platform/winuser.h>

namespace orvBasePkg {

namespace {

constexpr UINT kDeadKeyBit = 0x80000000u;
constexpr char16_t kAcute = 0xB4;
constexpr char16_t kGrave = 0x60;

bool Down(const ::BYTE* state, int vk)
{
    return (state[vk] & 0x80) != 0;
}

// As iswprint and iswalpha, by the character's Unicode properties.
bool IsPrintable(char16_t c)
{
    const std::uint16_t type = platform::GetCharType1(c);
    return (type & platform::C1_DEFINED) && !(type & platform::C1_CNTRL);
}

bool IsLetter(char16_t c)
{
    return (platform::GetCharType1(c) & platform::C1_ALPHA) != 0;
}

} // namespace

Vcl::TClass TDeadCharInterpreter::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {"TDeadCharInterpreter",
                                               &Vcl::TCustomApplicationEvents::ClassInfo, nullptr};
    return &kClass;
}

Vcl::TClass TDeadCharInterpreter::ClassType() const
{
    return ClassInfo();
}

TDeadCharInterpreter::TDeadCharInterpreter(Vcl::TComponent* Owner, TComposeDeadChar compose)
    : Vcl::TCustomApplicationEvents(Owner), m_Compose(compose)
{
    OnMessage = {this, &TDeadCharInterpreter::AppMessage_};
}

bool TDeadCharInterpreter::Insert_(platform::HWND window, const Textura::StringT<char16_t>& text)
{
    Vcl::TWinControl* control = nullptr;
    for (; window && !control; window = platform::GetParent(window))
        control = Vcl::FindControl(window);
    const auto selection = OutermostControlInterface<Knobwork::ITextSelection>(control);
    if (!selection || selection->IsReadOnly())
        return false;
    const int start = selection->GetSelStart();
    selection->SetSelText(text);
    selection->Select(start + text.Length(), 0);
    return true;
}

void TDeadCharInterpreter::AppMessage_(platform::MSG& msg, bool& handled)
{
    if (msg.message == platform::WM_SETFOCUS || msg.message == platform::WM_KILLFOCUS) {
        m_DeadChar = 0;
        return;
    }
    if (msg.message != platform::WM_KEYDOWN)
        return;
    // Focus messages are sent, not queued, so a move of the focus shows here as a key
    // for another window: the accent stays with the control it was typed in.
    if (m_DeadChar && msg.hwnd != m_DeadCharWindow)
        m_DeadChar = 0;
    ::BYTE state[256];
    if (!platform::GetKeyboardState(state))
        return;
    const UINT vk = platform::LOWORD(msg.wParam);
    if (m_DeadChar && (vk == UINT(platform::VK_SHIFT) || vk == UINT(platform::VK_CAPITAL))) {
        handled = true;
        return;
    }
    const bool shift = Down(state, platform::VK_SHIFT);
    if ((shift || Down(state, platform::VK_CONTROL) || Down(state, platform::VK_MENU)) &&
        vk != UINT(platform::VK_OEM_6))
        return;

    const UINT mapped = platform::MapVirtualKeyA(vk, platform::MAPVK_VK_TO_CHAR);
    if (mapped & kDeadKeyBit) {
        char16_t dead = char16_t(mapped & 0xFF);
        if (dead == u'?')
            dead = kAcute;
        if (dead == kAcute && shift)
            dead = kGrave;
        if (!m_DeadChar) {
            m_DeadChar = dead;
            m_DeadCharWindow = msg.hwnd;
            handled = true;
            return;
        }
        const char16_t both[] = {m_DeadChar, dead, 0};
        m_DeadChar = 0;
        if (Insert_(msg.hwnd, Textura::StringT<char16_t>(both)))
            handled = true;
        return;
    }

    char16_t typed[5] = {};
    const int count = platform::ToUnicode(vk, UINT(msg.lParam), state, typed, 5, 0);
    if (!m_DeadChar)
        return;
    Textura::StringT<char16_t> composed;
    if (count == 1 && m_Compose && m_Compose(m_DeadChar, typed[0], composed)) {
        m_DeadChar = 0;
        if (Insert_(msg.hwnd, composed))
            handled = true;
        return;
    }
    const char16_t key = char16_t(mapped & 0xFFFF);
    if (!IsPrintable(key))
        return; // a key that types nothing: the accent waits on
    const char16_t accent[] = {m_DeadChar, 0};
    m_DeadChar = 0;
    if (!Insert_(msg.hwnd, Textura::StringT<char16_t>(accent)))
        return;
    if (key == u' ')
        handled = true;
    else if (count > 0 && IsLetter(key) &&
             Insert_(msg.hwnd, Textura::StringT<char16_t>(typed, count > 5 ? 5 : count)))
        handled = true;
}

TDeadCharInterpreter* Create_DeadCharInterpreter(Vcl::TComponent* Owner, TComposeDeadChar compose)
{
    return Vcl::Create<TDeadCharInterpreter>(Owner, compose);
}

} // namespace orvBasePkg
