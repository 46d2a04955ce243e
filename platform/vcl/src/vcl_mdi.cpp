// TCustomForm's multiple documents: the frame's client window, its children made
// inside it, the arrangement commands, the window menu and the merge of the active
// child's menu into the frame's.
#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_buttons_std.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_forms.h"
#include "platform/vcl/vcl_listbox.h"
#include "platform/vcl/vcl_menus.h"
#include "platform/vcl/vcl_screen.h"

#include "vcl_resources.h"

#include <platform/resources.h>

#include <algorithm>

namespace Vcl {

namespace Private {
namespace {

// A row ties an id to its German and its English text. The functions below ask for a text by its
// id, through ErrRes when they raise and ResText when they fill a caption, so no wording stands in
// the logic itself.
constexpr platform::ResourceString kStrings[] = {
    {IDS_NO_MDI_FORM, u"Formular kann nicht erstellt werden. Zur Zeit sind keine MDI-Formulare aktiv",
     u"Cannot create form. No MDI forms are currently active"},
    {IDS_MDI_CHILD_NOT_VISIBLE, u"Ein MDI-Kindformular kann nicht verborgen werden",
     u"Cannot hide an MDI Child Form"},
    {IDS_MDI_SELECT_WINDOW, u"Fenster auswählen", u"Select Window"},
};
// A namespace-scope object: constructing it registers the table, so no function has to be called
// before the texts can be looked up.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Private

namespace {

// The first id of the children's items in the window menu: above every command id
// the class library hands out to menu items.
constexpr unsigned kFirstChildId = 0xFF00;

// The position in the list is the enumerator's ordinal, so the names must stay in the order of
// TTileMode; swapping them would give a stored name the other meaning.
constexpr const char* kTileModeIdentifiers[] = {"tbHorizontal", "tbVertical"};

// The main form, but only while it can really hold children: it must have the style fsMDIForm and
// a client window. Null otherwise, which makes CreateWindowHandle raise for a child and MergeMenu_
// leave the menus alone.
TCustomForm* MDIFrame()
{
    TCustomForm* main = Application->MainForm();
    return main && main->FormStyle() == fsMDIForm && main->ClientHandle() ? main : nullptr;
}

} // namespace

const TTypeInfo kTTileModeTypeInfo = EnumType("TTileMode", kTileModeIdentifiers);

// ---- the frame ------------------------------------------------------------------------------
namespace {

// The frame's children in the client's z-order, the active one first.
std::vector<TForm*> Children(platform::HWND client)
{
    std::vector<TForm*> out;
    if (!client)
        return out;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, which yields the z-order.
    // Windows in the client that belong to no TForm of style fsMDIChild fail the cast or the test
    // and are passed over.
    for (platform::HWND h = platform::GetWindow(client, platform::GW_CHILD); h;
         h = platform::GetWindow(h, platform::GW_HWNDNEXT))
        if (auto* form = dynamic_cast<TForm*>(FindControl(h)); form && form->FormStyle() == fsMDIChild)
            out.push_back(form);
    return out;
}

} // namespace

namespace {

// "&More Windows...": every child in a modal list, the active one selected; OK
// activates the chosen one.
void ShowMoreWindows(platform::HWND client)
{
    std::vector<TForm*> children = Children(client);
    if (children.empty())
        return;
    // Noted before the sort, because the active child is known only by its place at the front of
    // the z-order.
    const TForm* active = children.front();
    // The client numbers its children upwards from the first child id, so sorting by window id
    // lists them in the order of the window menu instead of the z-order, which changes with every
    // activation.
    std::sort(children.begin(), children.end(), [](TForm* a, TForm* b) {
        return platform::GetWindowLongPtrW(a->Handle(), platform::GWLP_ID) <
               platform::GetWindowLongPtrW(b->Handle(), platform::GWLP_ID);
    });
    TForm* dialog = CreateNew<TForm>(Application);
    try {
        dialog->SetName("frmSelectWindow");
        dialog->SetBorderStyle(bsDialog);
        dialog->SetCaption(Private::ResText(Private::IDS_MDI_SELECT_WINDOW));
        dialog->SetPosition(poMainFormCenter);
        dialog->SetClientWidth(300);
        dialog->SetClientHeight(220);
        auto* list = Create<TListBox>(dialog);
        list->SetName("lstWindows");
        list->SetBounds(8, 8, 284, 170);
        list->SetParent(dialog);
        for (TForm* child : children)
            list->Items()->Add(child->Caption());
        // The list was filled in the order of the sorted vector, so a position in one is a
        // position in the other. The same correspondence turns the chosen index back into a form
        // below.
        list->SetItemIndex(int(std::find(children.begin(), children.end(), active) - children.begin()));
        // With a width of 75 the buttons cover 136 to 211 and 217 to 292: 6 pixels between them,
        // and the right edge in line with the list's, 8 + 284 = 292.
        const struct
        {
            const char* name;
            Private::ResourceId text;
            TModalResult result;
            int left;
        } buttons[] = {{"btnOk", Private::IDS_MSG_OK, mrOk, 136},
                       {"btnCancel", Private::IDS_MSG_CANCEL, mrCancel, 217}};
        for (const auto& b : buttons) {
            auto* button = Create<TButton>(dialog);
            button->SetName(b.name);
            button->SetCaption(Private::ResText(b.text));
            button->SetModalResult(b.result);
            button->SetDefault(b.result == mrOk);
            button->SetCancel(b.result == mrCancel);
            button->SetBounds(b.left, 186, 75, 25);
            button->SetParent(dialog);
        }
        // The selection is read before the dialog is freed, as the list goes with its owner.
        // Cancel, or closing the dialog in another way, gives -1, and nothing is activated.
        const int chosen = dialog->ShowModal() == mrOk ? list->ItemIndex() : -1;
        dialog->Free();
        // Cleared so that the handler below does not free the dialog a second time if the
        // activation throws.
        dialog = nullptr;
        if (chosen >= 0 && chosen < int(children.size()) && platform::IsWindow(client))
            platform::SendMessageW(client, platform::WM_MDIACTIVATE,
                                   reinterpret_cast<WPARAM>(children[std::size_t(chosen)]->Handle()), 0);
    } catch (...) {
        if (dialog)
            dialog->Free();
        throw;
    }
}

} // namespace

// Makes the MDICLIENT window inside the form's own and subclasses it. The window menu and the
// first child id travel in the CLIENTCREATESTRUCT, from which the client numbers its children and
// lists them in the menu.
void TCustomForm::CreateClient_()
{
    platform::CLIENTCREATESTRUCT ccs{m_windowMenu ? m_windowMenu->Handle() : nullptr, kFirstChildId};
    const TRect r = TScrollingWinControl::ClientRect();
    m_clientHandle = platform::CreateWindowExW(
        0, u"MDICLIENT", nullptr,
        platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_CLIPCHILDREN | platform::WS_CLIPSIBLINGS,
        r.left, r.top, r.right - r.left, r.bottom - r.top, Handle(), nullptr, nullptr, &ccs);
    if (!m_clientHandle)
        RaiseLastOSError();
    // The client paints its background in the form's Color.
    platform::SetWindowLongPtrW(m_clientHandle, platform::GWLP_USERDATA,
                                reinterpret_cast<platform::LONG_PTR>(this));
    // The form pointer is stored in GWLP_USERDATA before the procedure is replaced, because
    // ClientWndProc_ finds its form there. The procedure returned by the exchange is kept, since
    // every message not handled here goes on to it.
    m_clientDefProc = reinterpret_cast<platform::WNDPROC>(platform::SetWindowLongPtrW(
        m_clientHandle, platform::GWLP_WNDPROC, reinterpret_cast<platform::LONG_PTR>(&ClientWndProc_)));
    platform::SetMdiMoreWindowsHandler(&ShowMoreWindows);
    // Runs AlignControls, which now finds a client handle and moves the client into the room the
    // aligned controls leave.
    Realign();
}

LRESULT TCustomForm::ClientWndProc_(platform::HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* form = reinterpret_cast<TCustomForm*>(platform::GetWindowLongPtrW(hwnd, platform::GWLP_USERDATA));
    // Copied into a local because WM_NCDESTROY clears the field and still has to forward the
    // message to the former procedure.
    const platform::WNDPROC next = form ? form->m_clientDefProc : nullptr;
    if (!form || !next)
        return platform::DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case platform::WM_ERASEBKGND: {
        platform::RECT r{};
        platform::GetClientRect(hwnd, &r);
        // The brush is made anew for each erase, so a changed Color takes effect at the next
        // repaint without anything being told. Returning 1 reports the background as done, which
        // keeps the client from painting its own over it.
        const platform::HBRUSH brush =
            platform::CreateSolidBrush(platform::COLORREF(ColorToRGB(form->Color())));
        platform::FillRect(reinterpret_cast<platform::HDC>(wParam), &r, brush);
        platform::DeleteObject(brush);
        return 1;
    }
    case platform::WM_NCDESTROY:
        // The window's last message. With the handle null, the arrangement commands,
        // ActiveMDIChild and RefreshMDIMenu_ turn into no-ops instead of sending to a window that
        // is gone.
        form->m_clientHandle = nullptr;
        form->m_clientDefProc = nullptr;
        platform::SetWindowLongPtrW(hwnd, platform::GWLP_WNDPROC, reinterpret_cast<platform::LONG_PTR>(next));
        return platform::CallWindowProcW(next, hwnd, message, wParam, lParam);
    default:
        return platform::CallWindowProcW(next, hwnd, message, wParam, lParam);
    }
}

void TCustomForm::AlignControls(TControl* control, TRect& rect)
{
    // The base call comes first because it takes rect by reference and places the aligned
    // controls. If a bar 30 high leaves 0, 30, 800, 600, the client gets 800 by 570. Controls
    // larger than the form would give a negative size, which is cut to 0.
    TScrollingWinControl::AlignControls(control, rect);
    if (m_clientHandle)
        platform::SetWindowPos(m_clientHandle, nullptr, rect.left, rect.top,
                               std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top),
                               platform::SWP_NOZORDER | platform::SWP_NOACTIVATE);
}

void TCustomForm::DefaultHandler(TMessage& message)
{
    // Only the window layer's own messages: the class library's (CM_, CN_) stay here.
    if (HandleAllocated() && message.Msg < platform::WM_USER) {
        // A frame's unhandled messages must reach DefFrameProcW together with the client handle,
        // or the window menu's commands and the sizing of a maximized child would not work. Before
        // the client exists the form is treated as an ordinary window.
        if (m_formStyle == fsMDIForm && m_clientHandle) {
            message.Result = platform::DefFrameProcW(Handle(), m_clientHandle, message.Msg, message.WParam,
                                                     message.LParam);
            return;
        }
        // The extended style tells a window made by WM_MDICREATE from one that only has the form
        // style, such as a child form being designed. DefMDIChildProcW expects a parent that is an
        // MDI client, so the latter takes the ordinary path.
        if (m_formStyle == fsMDIChild &&
            (platform::GetWindowLongPtrW(Handle(), platform::GWL_EXSTYLE) & platform::WS_EX_MDICHILD)) {
            message.Result =
                platform::DefMDIChildProcW(Handle(), message.Msg, message.WParam, message.LParam);
            return;
        }
    }
    TScrollingWinControl::DefaultHandler(message);
}

TForm* TCustomForm::ActiveMDIChild()
{
    // Null for a form that is no frame, for a frame without a client window and for one without
    // children; callers have to test the result.
    if (m_formStyle != fsMDIForm || !m_clientHandle)
        return nullptr;
    const auto active = reinterpret_cast<platform::HWND>(
        platform::SendMessageW(m_clientHandle, platform::WM_MDIGETACTIVE, 0, 0));
    return active ? dynamic_cast<TForm*>(FindControl(active)) : nullptr;
}

int TCustomForm::MDIChildCount()
{
    return m_formStyle == fsMDIForm ? int(Children(m_clientHandle).size()) : 0;
}

TForm* TCustomForm::MDIChildren(int index)
{
    if (m_formStyle != fsMDIForm)
        return nullptr;
    // The list is read from the windows at each call, and index 0 is the active child. Activating
    // or closing a child shifts the indexes, so a loop that does either should not count upwards
    // through them.
    const std::vector<TForm*> children = Children(m_clientHandle);
    return index >= 0 && index < int(children.size()) ? children[std::size_t(index)] : nullptr;
}

void TCustomForm::Cascade()
{
    if (m_formStyle == fsMDIForm && m_clientHandle)
        platform::SendMessageW(m_clientHandle, platform::WM_MDICASCADE, 0, 0);
}

void TCustomForm::Tile()
{
    if (m_formStyle == fsMDIForm && m_clientHandle)
        platform::SendMessageW(
            m_clientHandle, platform::WM_MDITILE,
            m_tileMode == tbHorizontal ? platform::MDITILE_HORIZONTAL : platform::MDITILE_VERTICAL, 0);
}

void TCustomForm::ArrangeIcons()
{
    if (m_formStyle == fsMDIForm && m_clientHandle)
        platform::SendMessageW(m_clientHandle, platform::WM_MDIICONARRANGE, 0, 0);
}

void TCustomForm::Next()
{
    // A wParam of 0 starts from the active child; the lParam gives the direction, 0 here for the
    // next one and 1 in Previous.
    if (m_formStyle == fsMDIForm && m_clientHandle)
        platform::SendMessageW(m_clientHandle, platform::WM_MDINEXT, 0, 0);
}

void TCustomForm::Previous()
{
    if (m_formStyle == fsMDIForm && m_clientHandle)
        platform::SendMessageW(m_clientHandle, platform::WM_MDINEXT, 0, 1);
}

void TCustomForm::SetWindowMenu(TMenuItem* value)
{
    if (m_windowMenu == value)
        return;
    // The notification is taken back from the old item and asked of the new one, so that the form
    // hears when the item it points to is freed and of no other.
    if (m_windowMenu)
        m_windowMenu->RemoveFreeNotification(this);
    m_windowMenu = value;
    if (m_windowMenu)
        m_windowMenu->FreeNotification(this);
    RefreshMDIMenu_();
}

void TCustomForm::RefreshMDIMenu_()
{
    if (m_formStyle != fsMDIForm || !m_clientHandle)
        return;
    const platform::HMENU bar = HandleAllocated() ? platform::GetMenu(Handle()) : nullptr;
    // The client keeps raw menu handles, so it is given both again whenever the bar or the window
    // menu may have changed. Either may be null. WM_MDIREFRESHMENU then makes it rebuild its list
    // of children.
    platform::SendMessageW(m_clientHandle, platform::WM_MDISETMENU, reinterpret_cast<WPARAM>(bar),
                           reinterpret_cast<LPARAM>(m_windowMenu ? m_windowMenu->Handle() : nullptr));
    platform::SendMessageW(m_clientHandle, platform::WM_MDIREFRESHMENU, 0, 0);
}

// ---- the children ----------------------------------------------------------------------------

void TCustomForm::CreateWindowHandle(const TCreateParams& params)
{
    // In the designer a child is created like any other form, as there need not be a running frame
    // to hold it.
    if (m_formStyle != fsMDIChild || ComponentState().Contains(csDesigning)) {
        TScrollingWinControl::CreateWindowHandle(params);
        return;
    }
    TCustomForm* frame = MDIFrame();
    if (!frame)
        Private::ErrRes<EInvalidOperation>(Private::IDS_NO_MDI_FORM);
    // The fields are filled by position. WS_VISIBLE is removed so that the window is not shown by
    // its creation, and WS_POPUP because an MDI child is a child window. The last field carries
    // the form's pointer to the new window.
    platform::MDICREATESTRUCTW mc{params.WinClassName.c_str(),
                                  params.Caption.c_str(),
                                  params.WindowClass.hInstance,
                                  params.X,
                                  params.Y,
                                  params.Width,
                                  params.Height,
                                  params.Style & ~(platform::WS_VISIBLE | platform::WS_POPUP),
                                  reinterpret_cast<LPARAM>(this)};
    // poDefault passes both tests and leaves place and size to the client; poDefaultPosOnly and
    // poDefaultSizeOnly give up one of the two and keep the form's own numbers for the other.
    if (m_position == poDefault || m_position == poDefaultPosOnly)
        mc.x = mc.y = platform::CW_USEDEFAULT;
    if (m_position == poDefault || m_position == poDefaultSizeOnly)
        mc.cx = mc.cy = platform::CW_USEDEFAULT;
    if (m_windowState == wsMaximized)
        mc.style |= platform::WS_MAXIMIZE;
    // The client makes the window, not CreateWindowExW called from here: that gives it the MDI
    // style, its child id and its line in the window menu.
    const auto made = reinterpret_cast<platform::HWND>(platform::SendMessageW(
        frame->ClientHandle(), platform::WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc)));
    if (!made)
        RaiseLastOSError();
}

void TCustomForm::MergeMenu_(bool merge)
{
    // An MDI child's menu always merges into its frame's; another form's only with
    // AutoMerge, and not into a frame's (its children's menus go there).
    TCustomForm* main = Application->MainForm();
    if (!main || main == this || !m_menu || !main->Menu() || ComponentState().Contains(csDesigning))
        return;
    // The conditional covers the whole test: a child stops here when there is no frame, another
    // form when its menu lacks AutoMerge or the main form is a frame.
    if (m_formStyle == fsMDIChild ? !MDIFrame() : !m_menu->AutoMerge() || main->FormStyle() == fsMDIForm)
        return;
    if (merge)
        main->Menu()->Merge(m_menu);
    else
        main->Menu()->Unmerge(m_menu);
    // Merging alters the frame's bar, so the client is handed the menus again.
    main->RefreshMDIMenu_();
}

void TCustomForm::WMMDIActivate(TMessage& message)
{
    // The default handling runs first, and the handle is tested again after it before it is
    // compared.
    DefaultHandler(message);
    if (m_formStyle != fsMDIChild || !HandleAllocated())
        return;
    const auto losing = reinterpret_cast<platform::HWND>(message.WParam);
    const auto gaining = reinterpret_cast<platform::HWND>(message.LParam);
    // Both the child left and the child entered receive this message. Going from A to B, A finds
    // itself in wParam and unmerges, B finds itself in lParam and merges. When the last child
    // closes, the gaining handle is null and only the unmerge happens.
    if (losing == Handle() && gaining != Handle())
        MergeMenu_(false);
    if (gaining == Handle())
        MergeMenu_(true);
}

} // namespace Vcl
