// The screen: the process's forms with the active one, the cursor of every window of
// the class library, and the one monitor's measures.
//
// The cursor. Setting Cursor calls SetCursor at once with its shape from Cursors;
// while it is not crDefault every window of the class library answers WM_SETCURSOR
// with it, else with the Cursor of the control under the mouse when that is not
// crDefault, else as the window's class says.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_forms.h"

#include <vector>

namespace Vcl {

class TScreen : public TComponent
{
public:
    explicit TScreen(TComponent* owner);
    ~TScreen() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TCursor Cursor() const noexcept { return m_cursor; }
    void SetCursor(TCursor value);
    // The handle of a cursor of the table (the system's and the class library's own).
    platform::HCURSOR Cursors(TCursor index) const { return CursorHandle(index); }

    TForm* ActiveForm() const;
    TCustomForm* ActiveCustomForm() const { return FocusRecord().ActiveCustomForm; }
    TWinControl* ActiveControl() const { return FocusRecord().ActiveControl; }
    TNotifyEvent OnActiveFormChange;
    TNotifyEvent OnActiveControlChange;

    // The forms, the most recently active first.
    int FormCount() const;
    TForm* Forms(int index) const;
    int CustomFormCount() const noexcept { return int(m_forms.size()); }
    TCustomForm* CustomForms(int index) const;

    int Width() const;
    int Height() const;
    int DesktopLeft() const { return 0; }
    int DesktopTop() const { return 0; }
    int DesktopWidth() const { return Width(); }
    int DesktopHeight() const { return Height(); }
    TRect WorkAreaRect() const;
    int WorkAreaLeft() const { return WorkAreaRect().left; }
    int WorkAreaTop() const { return WorkAreaRect().top; }
    int WorkAreaWidth() const;
    int WorkAreaHeight() const;
    int PixelsPerInch() const;
    int MonitorCount() const { return 1; }

    // The forms' own bookkeeping.
    void AddForm_(TCustomForm* form);
    void RemoveForm_(TCustomForm* form);
    void FormActivated_(TCustomForm* form);
    // The focus walk moved: the change events, each once per change.
    void FocusChanged_(TCustomForm* oldForm, TWinControl* oldControl);

private:
    TCursor m_cursor = crDefault;
    std::vector<TCustomForm*> m_forms;
};

// The process's screen, made on first use.
struct TScreenRef
{
    TScreen* operator->() const;
    operator TScreen*() const;
};
inline constexpr TScreenRef Screen{};

} // namespace Vcl
