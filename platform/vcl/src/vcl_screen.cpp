// TScreen: the forms with the active one, the cursor of the class library's windows,
// and the measures of the one monitor.
#include "platform/vcl/vcl_screen.h"

#include <algorithm>

namespace Vcl {

TScreen* TScreenRef::operator->() const
{
    // Never freed, as the application.
    static TScreen* const screen = CreateOwned<TScreen>(nullptr).release();
    return screen;
}

TScreenRef::operator TScreen*() const
{
    return operator->();
}

TClass TScreen::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TScreen", &TComponent::ClassInfo, nullptr};
    return &kClass;
}

TClass TScreen::ClassType() const
{
    return ClassInfo();
}

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

TScreen::~TScreen() = default;

void TScreen::SetCursor(TCursor value)
{
    m_cursor = value;
    // crDefault hands the shape back to the window under the mouse at its next move;
    // until then the arrow.
    platform::SetCursor(CursorHandle(value == crDefault ? crArrow : value));
}

TForm* TScreen::ActiveForm() const
{
    return dynamic_cast<TForm*>(ActiveCustomForm());
}

int TScreen::FormCount() const
{
    return int(std::count_if(m_forms.begin(), m_forms.end(),
                             [](TCustomForm* f) { return dynamic_cast<TForm*>(f) != nullptr; }));
}

TForm* TScreen::Forms(int index) const
{
    for (TCustomForm* f : m_forms)
        if (auto* form = dynamic_cast<TForm*>(f); form && index-- == 0)
            return form;
    return nullptr;
}

TCustomForm* TScreen::CustomForms(int index) const
{
    return index >= 0 && index < int(m_forms.size()) ? m_forms[std::size_t(index)] : nullptr;
}

int TScreen::Width() const
{
    return platform::GetSystemMetrics(platform::SM_CXSCREEN);
}

int TScreen::Height() const
{
    return platform::GetSystemMetrics(platform::SM_CYSCREEN);
}

TRect TScreen::WorkAreaRect() const
{
    platform::RECT r{0, 0, Width(), Height()};
    platform::SystemParametersInfoW(platform::SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

int TScreen::WorkAreaWidth() const
{
    const TRect r = WorkAreaRect();
    return r.right - r.left;
}

int TScreen::WorkAreaHeight() const
{
    const TRect r = WorkAreaRect();
    return r.bottom - r.top;
}

int TScreen::PixelsPerInch() const
{
    const platform::HDC dc = platform::GetDC(nullptr);
    const int ppi = platform::GetDeviceCaps(dc, platform::LOGPIXELSY);
    platform::ReleaseDC(nullptr, dc);
    return ppi;
}

void TScreen::AddForm_(TCustomForm* form)
{
    if (std::find(m_forms.begin(), m_forms.end(), form) == m_forms.end())
        m_forms.push_back(form);
}

void TScreen::RemoveForm_(TCustomForm* form)
{
    std::erase(m_forms, form);
}

void TScreen::FormActivated_(TCustomForm* form)
{
    const auto it = std::find(m_forms.begin(), m_forms.end(), form);
    if (it != m_forms.end())
        std::rotate(m_forms.begin(), it, it + 1);
}

void TScreen::FocusChanged_(TCustomForm* oldForm, TWinControl* oldControl)
{
    const TFocusRecord& record = FocusRecord();
    if (record.ActiveCustomForm != oldForm && OnActiveFormChange)
        OnActiveFormChange(this);
    if (record.ActiveControl != oldControl && OnActiveControlChange)
        OnActiveControlChange(this);
}

// ---- the windows' cursor -----------------------------------------------------------------------

void TWinControl::WMSetCursor(TMessage& message)
{
    const TCursor screen = Screen->Cursor();
    if (screen != crDefault) {
        platform::SetCursor(CursorHandle(screen));
        message.Result = 1;
        return;
    }
    if (platform::LOWORD(std::uintptr_t(message.LParam)) == platform::HTCLIENT &&
        reinterpret_cast<platform::HWND>(message.WParam) == m_handle) {
        platform::POINT p{};
        platform::GetCursorPos(&p);
        TControl* control = ControlAtPos(ScreenToClient(p), false);
        if (!control)
            control = this;
        if (control->Cursor() != crDefault) {
            platform::SetCursor(CursorHandle(control->Cursor()));
            message.Result = 1;
            return;
        }
    }
    DefaultHandler(message);
}

} // namespace Vcl
