#include "ovcontrolhint.h"
#include "ovvclx_exceptions.h"

#include <Chronel_TimeSpan.h>
#include <Faulter_Errors.h>

#include <algorithm>

#include <platform/gdi.h>
#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/winuser.h>

namespace orvBasePkg {

namespace {

constexpr const char* kModule = "ovcontrolhint";
constexpr unsigned kTickMs = 100;

// The hint's own font, the one a form file does not keep.
void SetDefaultFont(Vcl::TFont& font)
{
    font.SetCharset(platform::DEFAULT_CHARSET);
    font.SetColor(Vcl::clInfoText);
    font.SetName("Arial");
    font.SetPitch(Vcl::fpDefault);
    font.SetSize(9);
    font.SetStyle({});
}

bool SameFont(Vcl::TFont& a, Vcl::TFont& b)
{
    return a.Charset() == b.Charset() && a.Color() == b.Color() && a.Name() == b.Name() &&
           a.Pitch() == b.Pitch() && a.Size() == b.Size() && a.Style() == b.Style();
}

} // namespace

// ---- class record ----------------------------------------------------------------------

Vcl::TClass TOvControlHint::ClassInfo()
{
    using Vcl::Default;
    using Vcl::Read;
    using Vcl::Write;
    using C = TOvControlHint;
    static constexpr Vcl::TPropInfo kProperties[] = {
        {"Color", &Vcl::kTColorTypeInfo, Read<&C::_GetColor>, Write<&C::_SetColor>, Default(Vcl::clInfoBk)},
        {"Font", &Vcl::ClassTypeInfo<Vcl::TFont>, Read<&C::GetFont_>, Write<&C::_SetFont>, Vcl::NoDefault,
         Vcl::StoredBy<&C::_IsStored_Font>},
        {"TimeOut", &Vcl::kIntegerTypeInfo, Read<&C::_GetTimeOut>, Write<&C::_SetTimeOut>, Default(5000)},
        {"Text", &Vcl::kWideStringTypeInfo, Read<&C::_GetText>, Write<&C::_SetText>},
        {"Visible", &Vcl::kBooleanTypeInfo, Read<&C::_GetVisible>, Write<&C::_SetVisible>, Default(false)},
        {"Left", &Vcl::kIntegerTypeInfo, Read<&C::_GetLeft>, Write<&C::_SetLeft>, Default(0)},
        {"Top", &Vcl::kIntegerTypeInfo, Read<&C::_GetTop>, Write<&C::_SetTop>, Default(0)},
        {"Width", &Vcl::kIntegerTypeInfo, Read<&C::_GetWidth>, nullptr, Vcl::NoDefault, &Vcl::StoredFalse},
        {"Height", &Vcl::kIntegerTypeInfo, Read<&C::_GetHeight>, nullptr, Vcl::NoDefault, &Vcl::StoredFalse},
    };
    static constexpr Vcl::TClassInfo kClass = {
        "TOvControlHint", &Vcl::TComponent::ClassInfo, &Vcl::ComponentFactory<TOvControlHint>, nullptr, {},
        kProperties};
    return &kClass;
}

Vcl::TClass TOvControlHint::ClassType() const
{
    return ClassInfo();
}

// ---- life ------------------------------------------------------------------------------

TOvControlHint::TOvControlHint(Vcl::TComponent* Owner)
    : Vcl::TComponent(Owner), m_pFont(Vcl::CreateOwned<Vcl::TFont>())
{
    m_pTimer = Vcl::Create<Vcl::TTimer>(this);
    m_pTimer->SetEnabled(false);
    m_pTimer->SetInterval(kTickMs);
    m_pTimer->SetOnTimer({this, &TOvControlHint::Timer_Timer});
    SetDefaultFont(*m_pFont);
    m_pFont->OnChange = {this, &TOvControlHint::Font_Changed};
}

TOvControlHint::~TOvControlHint() = default;

// ---- showing and hiding ----------------------------------------------------------------

void TOvControlHint::Show()
{
    if (m_bFirstShow)
        ShowAtCursorPos();
    else
        Show(m_nLeft, m_nTop);
}

void TOvControlHint::ShowAtCursorPos()
{
    platform::POINT at{};
    platform::GetCursorPos(&at);
    Show(at.x, at.y + platform::GetSystemMetrics(platform::SM_CYCURSOR) / 2);
}

void TOvControlHint::Show(int x, int y)
{
    if (m_Text.IsEmpty())
        return;
    m_nLeft = x;
    m_nTop = y;
    m_bFirstShow = false;
    if (!m_pHintWindow) {
        m_pHintWindow = Vcl::Create<TOvHintWindow>(this);
        // A window of its own on the desktop, shown only once it is placed.
        m_pHintWindow->SetVisible(false);
        m_pHintWindow->SetParentWindow(platform::GetDesktopWindow());
    }
    m_pHintWindow->SetLeft(x);
    m_pHintWindow->SetTop(y);
    m_pHintWindow->SetFont(m_pFont.get());
    m_pHintWindow->SetColor(m_Color);
    m_pHintWindow->SetCaption(m_Text);
    m_pHintWindow->SetVisible(true);
    if (m_nTimeOut != 0) {
        m_ShowTime.GetCurrentDateTime();
        m_pTimer->SetEnabled(true);
    }
}

void TOvControlHint::Hide()
{
    m_pTimer->SetEnabled(false);
    m_ShowTime = Chronel::DateTime();
    if (!m_pHintWindow)
        return;
    TOvHintWindow* window = m_pHintWindow;
    m_pHintWindow = nullptr;
    window->SetVisible(false);
    window->Free();
}

bool TOvControlHint::_GetVisible() const
{
    return m_pHintWindow && m_pHintWindow->Visible();
}

void TOvControlHint::_SetVisible(bool value)
{
    if (value == _GetVisible())
        return;
    if (value)
        Show();
    else
        Hide();
}

int TOvControlHint::_GetWidth() const
{
    return m_pHintWindow ? m_pHintWindow->Width() : 0;
}

int TOvControlHint::_GetHeight() const
{
    return m_pHintWindow ? m_pHintWindow->Height() : 0;
}

// ---- the time-out ----------------------------------------------------------------------

void TOvControlHint::CheckTimeOut()
{
    if (m_nTimeOut < 0)
        Faulter::ThrowAssertException("TimeOut >= 0", kModule, __LINE__);
    if (m_nTimeOut == 0)
        return;
    Chronel::DateTime now;
    now.GetCurrentDateTime();
    const Chronel::TimeSpan shown(m_ShowTime, now);
    if (shown.GetAsTicks() >= std::int64_t(m_nTimeOut) * Chronel::TimeSpan::kTicksPerMillisecond)
        Hide();
}

void TOvControlHint::Timer_Timer(Vcl::TObject*)
{
    try {
        CheckTimeOut();
    } catch (const Vcl::Exception& e) {
        // Shown to the user once; the tick does not come again.
        m_pTimer->SetEnabled(false);
        ShowMessageBoxForException(e);
    } catch (const std::exception& e) {
        m_pTimer->SetEnabled(false);
        ShowMessageBoxForException(e);
    } catch (...) {
        m_pTimer->SetEnabled(false);
        ShowMessageBoxForUnknownException();
    }
}

// ---- the other properties --------------------------------------------------------------

void TOvControlHint::SetText(const StringW& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    if (!_GetVisible())
        return;
    m_pHintWindow->SetCaption(m_Text);
    if (m_Text.IsEmpty())
        Hide();
}

void TOvControlHint::_SetColor(Vcl::TColor value)
{
    if (value == m_Color)
        return;
    const bool visible = _GetVisible();
    Hide();
    m_Color = value;
    if (visible)
        Show();
}

void TOvControlHint::_SetFont(Vcl::TFont* value)
{
    if (!value)
        Faulter::ThrowAssertException("Value != NULL", kModule, __LINE__);
    if (SameFont(*value, *m_pFont))
        return;
    m_pFont->Assign(value);
}

bool TOvControlHint::_IsStored_Font()
{
    Vcl::TFont standard;
    SetDefaultFont(standard);
    return !SameFont(*m_pFont, standard);
}

void TOvControlHint::Font_Changed(Vcl::TObject*)
{
    if (_GetVisible())
        m_pHintWindow->SetFont(m_pFont.get());
}

void TOvControlHint::_SetTimeOut(int value)
{
    value = std::max(value, 0);
    if (value == m_nTimeOut)
        return;
    m_nTimeOut = value;
    if (!m_pTimer->Enabled())
        return;
    if (value > 0) {
        m_ShowTime.GetCurrentDateTime();
    } else {
        m_pTimer->SetEnabled(false);
        m_ShowTime = Chronel::DateTime();
    }
}

void TOvControlHint::_SetLeft(int value)
{
    if (value == m_nLeft)
        return;
    m_nLeft = value;
    if (m_pHintWindow)
        m_pHintWindow->SetLeft(value);
}

void TOvControlHint::_SetTop(int value)
{
    if (value == m_nTop)
        return;
    m_nTop = value;
    if (m_pHintWindow)
        m_pHintWindow->SetTop(value);
}

namespace {
struct PaletteRegistration
{
    PaletteRegistration() { Vcl::RegisterComponents("orv Std", {TOvControlHint::ClassInfo()}); }
} const kPaletteRegistration;
} // namespace

} // namespace orvBasePkg
