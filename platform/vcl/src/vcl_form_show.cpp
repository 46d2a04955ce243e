// TCustomForm's showing: the first show's position, the window state, OnShow and
// OnHide, and activation.
#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_bitmap.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_forms.h"
#include "platform/vcl/vcl_screen.h"

#include "vcl_idlewalk.h"
#include "vcl_resources.h"

#include <algorithm>
#include <vector>

namespace Vcl {

namespace {

// Turns a form's visible flag into what its window shows, and handles activation and the form's
// image. CMVisibleChanged sends CM_SHOWINGCHANGED, whose handler places the form once, runs OnShow
// or OnHide and only then calls ShowWindow, so the events can still change the outcome. WMActivate
// follows the window's activation and sets the focus, while OnActivate and OnDeactivate hang on
// the separate CM_ACTIVATE and CM_DEACTIVATE messages. GetFormImage builds a bitmap from the
// surfaces of the form's window and its children.
int ShowCommand(TWindowState state)
{
    switch (state) {
    case wsMinimized:
        return platform::SW_SHOWMINIMIZED;
    case wsMaximized:
        return platform::SW_SHOWMAXIMIZED;
    default:
        return platform::SW_SHOWNORMAL;
    }
}

// A form to centre over: shown, with a window, and not the form itself.
TCustomForm* CentreForm(TCustomForm* candidate, TCustomForm* self)
{
    // Null tells the caller to centre on the screen instead.
    if (!candidate || candidate == self || !candidate->HandleAllocated() ||
        !platform::IsWindowVisible(candidate->Handle()))
        return nullptr;
    return candidate;
}

} // namespace

void TCustomForm::Show()
{
    SetVisible(true);
    // Also raises a form that was visible already; the two flags make the zero position and size
    // ignored.
    if (HandleAllocated())
        platform::SetWindowPos(Handle(), platform::HWND_TOP, 0, 0, 0, 0,
                               platform::SWP_NOMOVE | platform::SWP_NOSIZE);
}

void TCustomForm::Hide()
{
    SetVisible(false);
}

void TCustomForm::CMVisibleChanged(TMessage& message)
{
    if (m_formStyle == fsMDIChild && !m_visible && !ComponentState().Contains(csDestroying) &&
        !ComponentState().Contains(csLoading) && !ComponentState().Contains(csDesigning)) {
        // An MDI child cannot be hidden, so the flag is put back before the exception leaves;
        // otherwise it would disagree with the window, which is still shown.
        m_visible = true;
        Private::IdleWalkChanged_();
        Private::ErrRes<EInvalidOperation>(Private::IDS_MDI_CHILD_NOT_VISIBLE);
    }
    if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csDesigning))
        Perform(CM_SHOWINGCHANGED, 0, 0);
    // The notifications of a control's change of visibility, without the windowed
    // control's own showing, which CM_SHOWINGCHANGED did.
    TControl::CMVisibleChanged(message);
}

void TCustomForm::SetWindowToPosition_()
{
    const int width = m_width;
    const int height = m_height;
    // These metrics describe the primary monitor, so both screen positions centre there.
    const int screenWidth = platform::GetSystemMetrics(platform::SM_CXSCREEN);
    const int screenHeight = platform::GetSystemMetrics(platform::SM_CYSCREEN);
    // Integer halves, as the class library centres.
    TPoint at{m_left, m_top};
    const auto over = [&](TCustomForm* form) {
        if (!form) {
            at = Point((screenWidth - width) / 2, (screenHeight - height) / 2);
            return;
        }
        // A form 300 wide over one at left 100 and 800 wide lands at 100 + (800 - 300) / 2 = 350.
        // One 1000 wide over a form at left 50 and 800 wide gives -50, which is raised to 0 below.
        at = Point(form->Left() + (form->Width() - width) / 2, form->Top() + (form->Height() - height) / 2);
    };
    switch (m_position) {
    case poScreenCenter:
    case poDesktopCenter:
        over(nullptr);
        break;
    case poMainFormCenter:
        over(CentreForm(Application->MainForm(), this));
        break;
    case poOwnerFormCenter:
        // An owner that is not a form casts to null, which also means the screen.
        over(CentreForm(dynamic_cast<TCustomForm*>(Owner()), this));
        break;
    default:
        // Other positions keep the bounds the form has.
        return;
    }
    // A form larger than the screen keeps its caption reachable.
    SetBounds(std::max(0, at.x), std::max(0, at.y), width, height);
}

void TCustomForm::CMShowingChanged(TMessage&)
{
    if (m_visible) {
        // Only the first showing places the form; later ones leave it where it was moved to.
        if (!m_positioned) {
            m_positioned = true;
            SetWindowToPosition_();
        }
        // The window exists before OnShow runs, so its handler can work with the handle.
        HandleNeeded();
        m_formState.Include(TFormStateFlag::fsShowing);
        try {
            DoShow();
        } catch (...) {
            // The flag marks only the time inside DoShow, so it must go on an exception too.
            m_formState.Exclude(TFormStateFlag::fsShowing);
            throw;
        }
        m_formState.Exclude(TFormStateFlag::fsShowing);
        // OnShow may have hidden the form again or dropped its window, so both are tested anew.
        if (m_visible && HandleAllocated())
            platform::ShowWindow(Handle(), ShowCommand(m_windowState));
    } else if (HandleAllocated()) {
        DoHide();
        // Likewise, an OnHide that shows the form again keeps the window on screen.
        if (!m_visible && HandleAllocated())
            platform::ShowWindow(Handle(), platform::SW_HIDE);
    }
}

void TCustomForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TCustomForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

TWindowState TCustomForm::WindowState()
{
    // While the window is visible its real state replaces the stored one, as the user may have
    // maximized or restored it. During reading the stored value stays. Minimized is reported below
    // without being stored here.
    if (HandleAllocated() && platform::IsWindowVisible(Handle()) && !ComponentState().Contains(csReading))
        m_windowState = platform::IsZoomed(Handle()) ? wsMaximized : wsNormal;
    if (HandleAllocated() && platform::IsIconic(Handle()))
        return wsMinimized;
    return m_windowState;
}

void TCustomForm::SetWindowState(TWindowState value)
{
    m_windowState = value;
    // For a hidden window the value is only stored; CMShowingChanged applies it at the next
    // showing.
    if (HandleAllocated() && (platform::IsWindowVisible(Handle()) || platform::IsIconic(Handle())))
        platform::ShowWindow(Handle(), ShowCommand(value));
}

// ---- activation --------------------------------------------------------------------------------

void TCustomForm::WMActivate(TMessage& message)
{
    // The low word holds the activation state; the high word tells whether the window is minimized
    // and must not take part in the test.
    const bool active = platform::LOWORD(message.WParam) != platform::WA_INACTIVE;
    if (m_formStyle != fsMDIChild)
        MergeMenu_(active);
    if (!active) {
        // The activation leaves the class library's windows altogether.
        const auto next = reinterpret_cast<platform::HWND>(message.LParam);
        // LParam names the window being activated. If it belongs to one of the library's controls,
        // the application stays active, as when moving between two of its forms.
        if (!next || !FindControl(next))
            Application->SetActive_(false);
        return;
    }
    // A minimized form neither picks a control nor takes the focus.
    if (platform::IsIconic(Handle()))
        return;
    Application->SetActive_(true);
    // Runs before SetWindowFocus, which would otherwise give the focus to the form's own window.
    if (!m_activeControl)
        SelectFirst();
    SetWindowFocus();
}

void TCustomForm::CMActivate(TMessage&)
{
    // The screen learns of the form first, so OnActivate already sees it updated.
    Screen->FormActivated_(this);
    Activate();
}

void TCustomForm::CMDeactivate(TMessage&)
{
    Deactivate();
}

void TCustomForm::Activate()
{
    if (OnActivate)
        OnActivate(this);
}

void TCustomForm::Deactivate()
{
    if (OnDeactivate)
        OnDeactivate(this);
}

// ---- the form's image ---------------------------------------------------------------------------

namespace {

// Each child window has a surface of its own: copies every visible child of `parent`
// (the bottom of the z-order first, so that the top one ends up in front) and then its
// own children onto `dc`, whose origin is `form`'s client origin.
void CopyChildWindows(platform::HWND form, platform::HWND parent, platform::HDC dc)
{
    std::vector<platform::HWND> children;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT goes down from there, so the list is walked
    // in reverse below.
    for (platform::HWND c = platform::GetWindow(parent, platform::GW_CHILD); c;
         c = platform::GetWindow(c, platform::GW_HWNDNEXT))
        children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        // Skipping a hidden child skips everything inside it as well.
        if (!platform::IsWindowVisible(*it))
            continue;
        platform::RECT r;
        platform::GetWindowRect(*it, &r);
        // The rectangle is in screen coordinates: a child at (320, 240) in a form whose client
        // area starts at (300, 200) is drawn at (20, 40).
        platform::POINT at{r.left, r.top};
        platform::MapWindowPoints(nullptr, form, &at, 1);
        // The window DC includes borders and scroll bars, matching the size from GetWindowRect.
        platform::HDC source = platform::GetWindowDC(*it);
        platform::BitBlt(dc, at.x, at.y, r.right - r.left, r.bottom - r.top, source, 0, 0, platform::SRCCOPY);
        platform::ReleaseDC(*it, source);
        // Comes after the copy of the child itself, which would otherwise cover its own children.
        CopyChildWindows(form, *it, dc);
    }
}

} // namespace

TOwnedPtr<TBitmap> TCustomForm::GetFormImage()
{
    const platform::HWND window = Handle();
    // Carries out pending painting at once, children included, so that the copy does not catch
    // outdated surfaces.
    platform::RedrawWindow(window, nullptr, nullptr, platform::RDW_UPDATENOW | platform::RDW_ALLCHILDREN);
    const TRect client = ClientRect();
    TOwnedPtr<TBitmap> image = CreateOwned<TBitmap>();
    const int width = client.right - client.left, height = client.bottom - client.top;
    image->SetSize(width, height);
    platform::HDC dc = image->Canvas()->Handle();
    platform::HDC own = platform::GetDC(window);
    // The form's own client area goes first, as the background for the child windows.
    platform::BitBlt(dc, 0, 0, width, height, own, 0, 0, platform::SRCCOPY);
    platform::ReleaseDC(window, own);
    CopyChildWindows(window, window, dc);
    return image;
}

} // namespace Vcl
