// Menus: TMenu's look-ups, short-cuts and answers to its window's messages,
// TMainMenu's bar and merging, TPopupMenu.
#include "platform/vcl/vcl_menus.h"

#include "vcl_utilitywindow.h"

#include <algorithm>

namespace Vcl {

namespace {

constexpr const char* kPopupAlignmentNames[] = {"paLeft", "paRight", "paCenter"};
constexpr const char* kTrackButtonNames[] = {"tbRightButton", "tbLeftButton"};

// One slot for the whole process; while it is null, hints are dropped without further ado.
TMenuHintHook g_hintHook = nullptr;

void ShowHint(const AnsiString& hint)
{
    if (g_hintHook)
        g_hintHook(hint);
}

// Tests the item alone, never its children; FindIn does the descending. `value` carries a command
// id, a menu handle or a short-cut, according to `kind`.
bool Matches(TMenuItem* item, std::uintptr_t value, TFindItemKind kind)
{
    switch (kind) {
    case fkCommand:
        return item->Command() == value;
    case fkHandle:
        // Handle() is asked only of an item that already has one, so looking through the tree does
        // not depend on what Handle() does for the others.
        return item->HandleAllocated() && reinterpret_cast<std::uintptr_t>(item->Handle()) == value;
    case fkShortCut:
        return item->ShortCut() == value;
    }
    return false;
}

// Pre-order: an item before its children, the children in index order.
TMenuItem* FindIn(TMenuItem* parent, std::uintptr_t value, TFindItemKind kind)
{
    // `parent` itself is not tested, so a search from a menu's root never answers with that root.
    // WM_MENUSELECT therefore compares the root's handle on its own.
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (Matches(item, value, kind))
            return item;
        if (TMenuItem* found = FindIn(item, value, kind))
            return found;
    }
    return nullptr;
}

// A scratch canvas on a device context it does not own.
class DcCanvas
{
public:
    // The device context's state is saved before the canvas gets hold of it, so the destructor can
    // undo whatever pens, brushes, fonts or modes the drawing selects.
    explicit DcCanvas(platform::HDC dc) : m_dc(dc), m_saved(platform::SaveDC(dc)) { m_canvas->SetHandle(dc); }
    ~DcCanvas()
    {
        // The canvas lets go of the device context first; RestoreDC then has the last word on what
        // is selected in it.
        m_canvas->SetHandle(nullptr);
        platform::RestoreDC(m_dc, m_saved);
    }
    DcCanvas(const DcCanvas&) = delete;
    DcCanvas& operator=(const DcCanvas&) = delete;
    TCanvas* get() const { return m_canvas.get(); }

private:
    platform::HDC m_dc;
    int m_saved;
    TOwnedPtr<TCanvas> m_canvas = CreateOwned<TCanvas>();
};

} // namespace

const TTypeInfo kTPopupAlignmentTypeInfo = EnumType("TPopupAlignment", kPopupAlignmentNames);
const TTypeInfo kTTrackButtonTypeInfo = EnumType("TTrackButton", kTrackButtonNames);

TMenuHintHook SetMenuHintHook(TMenuHintHook hook)
{
    // The hook before is handed back, so a caller can chain to it or put it back later. Null turns
    // the hints off.
    return std::exchange(g_hintHook, hook);
}

// ---- TMenu -----------------------------------------------------------------------------

TMenu::TMenu(TComponent* owner) : TComponent(owner)
{
    // The root item is never shown itself; its children are the menu's entries. It has no owner,
    // so this menu must free it, which Destroy does.
    m_items = CreateOwned<TMenuItem>(nullptr).release();
    // Set by hand, as the root has no parent item through which it could be tied to this menu.
    m_items->m_menu = this;
    m_imageLink = CreateOwned<TChangeLink>();
    // Changes inside the image list arrive here, while a change to another list goes through
    // SetImages.
    m_imageLink->OnChange = TNotifyEvent(this, &TMenu::ImageListChange_);
}

TMenu::~TMenu() = default;

TClass TMenu::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"AutoHotkeys", &kTMenuAutoFlagTypeInfo, Read<&TMenu::AutoHotkeys>, Write<&TMenu::SetAutoHotkeys>,
         Default(maAutomatic)},
        {"AutoLineReduction", &kTMenuAutoFlagTypeInfo, Read<&TMenu::AutoLineReduction>,
         Write<&TMenu::SetAutoLineReduction>, Default(maAutomatic)},
        {"Images", &ClassTypeInfo<TCustomImageList>, Read<&TMenu::Images>, Write<&TMenu::SetImages>},
        {"OwnerDraw", &kBooleanTypeInfo, Read<&TMenu::OwnerDraw>, Write<&TMenu::SetOwnerDraw>,
         Default(false)},
    };
    static constexpr TClassInfo kClass = {"TMenu", &TComponent::ClassInfo, nullptr, nullptr, {}, kProperties};
    return &kClass;
}

TClass TMenu::ClassType() const
{
    return ClassInfo();
}

void TMenu::Destroy()
{
    // The images go while the item tree still exists, because SetImages may walk that tree through
    // RefreshTree_.
    SetImages(nullptr);
    FreeAndNil(m_items);
    TComponent::Destroy();
}

void TMenu::SetImages(TCustomImageList* value)
{
    if (m_images == value)
        return;
    SetImageListReference(m_images, value, m_imageLink.get(), this);
    // A menu on its way out gets no refresh: its items are about to be freed.
    if (!ComponentState().Contains(csDestroying))
        RefreshTree_(true); // whether the items are drawn here may change
}

void TMenu::ImageListChange_(TObject* sender)
{
    // Only the list now in use counts; a late call on behalf of another one changes nothing.
    if (sender == m_images)
        RefreshTree_(true);
}

void TMenu::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // The image list is being freed, perhaps by someone else, so the reference must go before it
    // dangles.
    if (operation == opRemove && component == m_images)
        SetImages(nullptr);
}

// Refreshes the root and all items below it, then reports one change for the whole tree. `all` is
// true where the way the items are drawn may change (owner drawing, images) and false for the two
// automatic flags.
void TMenu::RefreshTree_(bool all)
{
    // An explicit stack takes the place of recursion. Children are taken last first: a root with B
    // and C is refreshed as root, C, B, so nothing may rely on index order here.
    std::vector<TMenuItem*> stack{m_items};
    while (!stack.empty()) {
        TMenuItem* item = stack.back();
        stack.pop_back();
        item->Refresh_(nullptr, all);
        // The children are read after their parent's refresh, so the walk follows the list as that
        // refresh left it.
        stack.insert(stack.end(), item->m_items.begin(), item->m_items.end());
    }
    // Sent once at the end rather than per item; for a main menu this is what redraws the bar.
    MenuChanged(this, nullptr, true);
}

void TMenu::SetOwnerDraw(bool value)
{
    if (m_ownerDraw == value)
        return;
    m_ownerDraw = value;
    RefreshTree_(true); // every item's type changes
}

void TMenu::SetAutoHotkeys(TMenuAutoFlag value)
{
    if (m_autoHotkeys == value)
        return;
    m_autoHotkeys = value;
    RefreshTree_(false);
}

void TMenu::SetAutoLineReduction(TMenuAutoFlag value)
{
    if (m_autoLineReduction == value)
        return;
    m_autoLineReduction = value;
    RefreshTree_(false);
}

// This menu's own tree answers before the merged ones, so with equal short-cuts or commands the
// own item wins.
TMenuItem* TMenu::FindItem(std::uintptr_t value, TFindItemKind kind) const
{
    // A null handle needs no such guard, as Matches accepts only items that have a handle
    // allocated.
    if (kind != fkHandle && value == 0)
        return nullptr; // no item answers for "none"
    if (TMenuItem* found = FindIn(m_items, value, kind))
        return found;
    // A plain menu has nothing more to offer here; TMainMenu asks the menus merged into it.
    return FindMerged_(value, kind);
}

// Plays the opening of the menu by hand: the parents are clicked from the outside in, then the
// item itself, so that handlers which enable, disable or fill a submenu run before the item does.
// True means the key is used up, even if nothing was clicked in the end.
bool TMenu::IsShortCut(TWMKey& message)
{
    const TShortCut shortCut = Vcl::ShortCut(message.CharCode(), KeyDataToShiftState(message.KeyData()));
    if (shortCut == 0)
        return false;
    // A parent's click may hand the short-cut to another item (a submenu filled as it
    // opens); the search then runs again, a bounded number of times.
    for (int round = 0; round < 64; ++round) {
        TMenuItem* item = FindItem(shortCut, fkShortCut);
        if (!item)
            return false;
        // Collected from the innermost outwards and walked in reverse below. For File > Recent >
        // item the list is {Recent, File}, and File is clicked before Recent.
        std::vector<TMenuItem*> parents;
        for (TMenuItem* p = item->Parent(); p && p != m_items; p = p->Parent())
            parents.push_back(p);
        bool again = false;
        for (auto it = parents.rbegin(); it != parents.rend() && !again; ++it) {
            // Under a disabled parent the item could not be reached with the mouse either; the key
            // is swallowed without a click on the item.
            if (!(*it)->Enabled())
                return true;
            (*it)->Click();
            // The click may have removed or replaced the item, so only the pointers are compared
            // and the old item is not touched. If the short-cut is gone altogether, the next round
            // finds nothing and returns false.
            again = FindItem(shortCut, fkShortCut) != item;
        }
        if (again)
            continue;
        item->Click(); // nothing while disabled
        return true;
    }
    // After 64 rounds in which the short-cut kept moving, the key counts as handled although no
    // item was reached. This keeps handlers that rebuild their menus at each click from looping
    // forever.
    return true;
}

// False means that the command belongs to no item of this menu or of those merged into it, and the
// caller may offer it elsewhere.
bool TMenu::DispatchCommand(std::uint16_t command)
{
    TMenuItem* item = FindItem(command, fkCommand);
    if (!item)
        return false;
    // A popup menu's own items were brought up to date by Popup.
    if (item != m_items || IsBar_())
        item->InitiateActions();
    item->Click();
    return true;
}

// Runs as a submenu is about to open, so the parent's click handler can still change what it will
// show. The handle of the menu's own root finds no item, and the answer is false.
bool TMenu::DispatchPopup(platform::HMENU menu)
{
    TMenuItem* item = FindItem(reinterpret_cast<std::uintptr_t>(menu), fkHandle);
    if (!item)
        return false;
    item->Click();
    return true;
}

// The common entry for the messages a window gets about its menus. True means answered, with
// message.Result set; false leaves the message to the next menu or to the default handling.
// PopupListProc relies on this to offer one message to several menus in turn.
bool TMenu::ProcessMenuMessage(TMessage& message)
{
    using namespace platform;
    switch (message.Msg) {
    case WM_COMMAND:
        // A high word of 0 with no control handle in LParam marks a menu choice. Accelerators have
        // 1 in the high word, and controls give their window in LParam; neither is taken here.
        if (message.WParamHi() != 0 || message.LParam != 0 || !DispatchCommand(message.WParamLo()))
            return false;
        message.Result = 0;
        return true;
    case WM_INITMENUPOPUP:
        if (!DispatchPopup(reinterpret_cast<HMENU>(message.WParam)))
            return false;
        message.Result = 0;
        return true;
    case WM_MENUSELECT: {
        const auto menu = reinterpret_cast<HMENU>(message.LParam);
        // A high word of 0xFFFF together with a null menu is the system's sign that the menu loop
        // has closed, so the hint is cleared.
        if (message.WParamHi() == 0xFFFF && !menu) {
            ShowHint(AnsiString());
            return false; // every menu of the window may hear the loop's end
        }
        TMenuItem* item = nullptr;
        if (message.WParamHi() & MF_POPUP) {
            // A submenu item names its position in `menu`.
            TMenuItem* parent = menu == m_items->m_handle
                                    ? m_items
                                    : FindItem(reinterpret_cast<std::uintptr_t>(menu), fkHandle);
            const std::size_t at = message.WParamLo();
            // The position counts the entries of the menu as built, not Items(), and one beyond
            // the end finds no item.
            if (parent && at < parent->m_built.size())
                item = parent->m_built[at];
        } else {
            item = FindItem(message.WParamLo(), fkCommand);
        }
        if (!item)
            return false;
        ShowHint(item->Hint());
        message.Result = 0;
        return true;
    }
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
        // Owner-drawn list boxes, combo boxes and buttons use the same message, so the control
        // type is looked at before the item id means anything.
        TMenuItem* item = mi && mi->CtlType == ODT_MENU ? FindItem(mi->itemID, fkCommand) : nullptr;
        if (!item)
            return false;
        // No device context comes with this message; the screen's serves for measuring.
        const HDC dc = GetDC(nullptr);
        int width = 0;
        int height = 0;
        {
            // The inner block ends the canvas, and with it restores the device context, before
            // ReleaseDC gives that context back.
            const DcCanvas canvas(dc);
            item->MeasureItem_(canvas.get(), width, height);
        }
        ReleaseDC(nullptr, dc);
        // Held at 0 before the cast: a width of -1 would otherwise turn into 4294967295.
        mi->itemWidth = UINT(std::max(width, 0));
        mi->itemHeight = UINT(std::max(height, 0));
        message.Result = 1;
        return true;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam);
        TMenuItem* item = di && di->CtlType == ODT_MENU ? FindItem(di->itemID, fkCommand) : nullptr;
        if (!item)
            return false;
        // The system's ODS_ bits, translated one by one into the set that DrawItem_ takes. Several
        // may be on together, as with a disabled item under the cursor.
        TOwnerDrawState state;
        if (di->itemState & ODS_SELECTED)
            state.Include(odSelected);
        if (di->itemState & ODS_GRAYED)
            state.Include(odGrayed);
        if (di->itemState & ODS_DISABLED)
            state.Include(odDisabled);
        if (di->itemState & ODS_CHECKED)
            state.Include(odChecked);
        if (di->itemState & ODS_DEFAULT)
            state.Include(odDefault);
        {
            // The device context belongs to the sender of the message, so it must go back in the
            // state in which it came.
            const DcCanvas canvas(di->hDC);
            item->DrawItem_(canvas.get(),
                            TRect{di->rcItem.left, di->rcItem.top, di->rcItem.right, di->rcItem.bottom},
                            state);
        }
        message.Result = 1;
        return true;
    }
    default:
        return false;
    }
}

void TMenu::GetChildren(TGetChildProc proc, TComponent* root)
{
    // The root stays out of sight of the streaming: its children are reported as if they were the
    // menu's own.
    m_items->GetChildren(proc, root);
}

void TMenu::SetChildOrder(TComponent* child, int order)
{
    m_items->SetChildOrder(child, order);
}

// Nothing to do for a menu without a bar; TMainMenu redraws its bar and then calls this.
void TMenu::MenuChanged(TObject* sender, TMenuItem* source, bool rebuild) {}

platform::HMENU TMenu::CreateMenuHandle_()
{
    // The handle for a menu that pops up. A bar needs a different kind, which is why TMainMenu
    // answers with CreateMenu.
    return platform::CreatePopupMenu();
}

// ---- TMainMenu -------------------------------------------------------------------------

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

TMainMenu::~TMainMenu() = default;

TClass TMainMenu::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"AutoMerge", &kBooleanTypeInfo, Read<&TMainMenu::AutoMerge>, Write<&TMainMenu::SetAutoMerge>,
         Default(false)},
    };
    static constexpr TClassInfo kClass = {
        "TMainMenu", &TMenu::ClassInfo, &ComponentFactory<TMainMenu>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TMainMenu::ClassType() const
{
    return ClassInfo();
}

void TMainMenu::Destroy()
{
    // The window lets go of the menu first, as a window destroys the menu attached to it when it
    // goes itself. A window that has been given another menu meanwhile is left alone.
    const platform::HWND window = WindowHandle();
    if (window && platform::IsWindow(window) && Items()->HandleAllocated() &&
        platform::GetMenu(window) == Items()->Handle())
        platform::SetMenu(window, nullptr);
    // Each call removes the last entry, so the loop ends. It must come before TMenu::Destroy,
    // since Unmerge may still refresh the root item that is freed there.
    while (!m_merged.empty())
        Unmerge(m_merged.back());
    TMenu::Destroy();
}

platform::HMENU TMainMenu::CreateMenuHandle_()
{
    return platform::CreateMenu();
}

void TMainMenu::SetWindowHandle(platform::HWND value)
{
    // The old window gives up the bar before the new one gets it, so one menu handle does not hang
    // on two windows. A null `value` detaches only.
    const platform::HWND old = WindowHandle();
    if (old && old != value && platform::IsWindow(old) && Items()->HandleAllocated() &&
        platform::GetMenu(old) == Items()->Handle())
        platform::SetMenu(old, nullptr);
    TMenu::SetWindowHandle(value);
    if (value)
        platform::SetMenu(value, Handle());
}

void TMainMenu::MenuChanged(TObject* sender, TMenuItem* source, bool rebuild)
{
    // The system does not redraw a bar by itself when its menu changes, so DrawMenuBar is called,
    // provided the window still shows this menu.
    const platform::HWND window = WindowHandle();
    if (window && platform::IsWindow(window) && Items()->HandleAllocated() &&
        platform::GetMenu(window) == Items()->Handle())
        platform::DrawMenuBar(window);
    TMenu::MenuChanged(sender, source, rebuild);
}

void TMainMenu::Merge(TMainMenu* menu)
{
    if (!menu || menu == this)
        return;
    // Merging the same menu again adds no second entry, but the bar is still rebuilt, which picks
    // up changes to the other menu's items.
    if (std::find(m_merged.begin(), m_merged.end(), menu) == m_merged.end()) {
        m_merged.push_back(menu);
        // Asks to be told when the other menu is freed; Notification then takes it out of
        // m_merged.
        menu->FreeNotification(this);
    }
    Items()->Refresh_(nullptr);
    MenuChanged(this, nullptr, true);
}

void TMainMenu::Unmerge(TMainMenu* menu)
{
    const auto at = std::find(m_merged.begin(), m_merged.end(), menu);
    // An unknown menu is ignored without a refresh. Notification relies on this, as it passes on
    // any main menu that goes.
    if (at == m_merged.end())
        return;
    m_merged.erase(at);
    if (!ComponentState().Contains(csDestroying)) {
        Items()->Refresh_(nullptr);
        MenuChanged(this, nullptr, true);
    }
}

// Works menus into `shown`, in the order in which they were merged. Say the own items are File
// (group 0), Edit (1) and Help (9), and the other brings Draw (1) and Chart (3): Edit goes, Draw
// and Chart each land before Help, and the bar reads File, Draw, Chart, Help. Only the list
// changes; the items stay with their own menus.
void TMainMenu::MergeInto_(std::vector<TMenuItem*>& shown) const
{
    for (const TMainMenu* other : m_merged) {
        std::vector<TMenuItem*> incoming;
        for (int i = 0; i < other->Items()->Count(); ++i)
            if (TMenuItem* item = other->Items()->Items(i); item->Visible())
                incoming.push_back(item);
        // This menu's items of a group the other brings are hidden ...
        std::erase_if(shown, [&](TMenuItem* own) {
            // Only items of this menu give way. Those of a menu merged earlier stay, even when a
            // later one brings the same group.
            return own->GetParentMenu() == this &&
                   std::any_of(incoming.begin(), incoming.end(),
                               [&](TMenuItem* i) { return i->GroupIndex() == own->GroupIndex(); });
        });
        // ... and each item of the other goes before the first of a larger group.
        for (TMenuItem* item : incoming) {
            const auto before = std::find_if(shown.begin(), shown.end(), [&](TMenuItem* s) {
                return s->GroupIndex() > item->GroupIndex();
            });
            // Only a strictly larger group stops the search, so items of equal group keep their
            // order of arrival. With no larger group the item goes to the end.
            shown.insert(before, item);
        }
    }
}

TMenuItem* TMainMenu::FindMerged_(std::uintptr_t value, TFindItemKind kind) const
{
    // The menu merged first answers first. Each is asked through its own FindItem and so also
    // looks through the menus merged into it.
    for (const TMainMenu* other : m_merged)
        if (TMenuItem* found = other->FindItem(value, kind))
            return found;
    return nullptr;
}

void TMainMenu::Notification(TComponent* component, TOperation operation)
{
    TMenu::Notification(component, operation);
    if (operation == opRemove)
        if (auto* menu = dynamic_cast<TMainMenu*>(component))
            Unmerge(menu);
}

// ---- TPopupMenu ------------------------------------------------------------------------

namespace {

// The living popup menus, not owned: the constructor enters each and Destroy takes it out. As a
// local static the list exists from its first use, even for a menu built during static
// initialization.
std::vector<TPopupMenu*>& PopupList()
{
    static std::vector<TPopupMenu*> list;
    return list;
}

// Popup menus share one hidden window, whose messages do not say which menu they are for. Each
// menu is offered the message until one answers it.
LRESULT PopupListProc(platform::HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage message{msg, wParam, lParam, 0};
    // A copy: a click may free menus.
    const std::vector<TPopupMenu*> menus = PopupList();
    bool answered = false;
    // The copy may hold menus freed by an earlier handler, so each is looked up in the live list
    // before it is touched.
    for (TPopupMenu* menu : menus)
        if (std::find(PopupList().begin(), PopupList().end(), menu) != PopupList().end() &&
            menu->ProcessMenuMessage(message)) {
            answered = true;
            break;
        }
    if (answered)
        return message.Result;
    return platform::DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace

platform::HWND PopupListWindow()
{
    static platform::HWND window = nullptr;
    // Made on first use and kept; should the window have been destroyed meanwhile, a new one takes
    // its place.
    if (window && platform::IsWindow(window))
        return window;
    window = Private::MakeUtilityWindow(u"TPopupListWindow", &PopupListProc);
    return window;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner)
{
    PopupList().push_back(this);
}

TPopupMenu::~TPopupMenu() = default;

TClass TPopupMenu::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Alignment", &kTPopupAlignmentTypeInfo, Read<&TPopupMenu::Alignment>,
         Write<&TPopupMenu::SetAlignment>, Default(paLeft)},
        {"AutoPopup", &kBooleanTypeInfo, Read<&TPopupMenu::AutoPopup>, Write<&TPopupMenu::SetAutoPopup>,
         Default(true)},
        {"TrackButton", &kTTrackButtonTypeInfo, Read<&TPopupMenu::TrackButton>,
         Write<&TPopupMenu::SetTrackButton>, Default(tbRightButton)},
        {"OnClose", &kTNotifyEventTypeInfo, Read<&TPopupMenu::OnClose>, Write<&TPopupMenu::OnClose>},
        {"OnPopup", &kTNotifyEventTypeInfo, Read<&TPopupMenu::OnPopup>, Write<&TPopupMenu::OnPopup>},
    };
    static constexpr TClassInfo kClass = {
        "TPopupMenu", &TMenu::ClassInfo, &ComponentFactory<TPopupMenu>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TPopupMenu::ClassType() const
{
    return ClassInfo();
}

void TPopupMenu::Destroy()
{
    // Out of the list first, so that PopupListProc cannot reach a menu whose items are already
    // gone.
    std::erase(PopupList(), this);
    TMenu::Destroy();
}

void TPopupMenu::SetPopupComponent(TComponent* value)
{
    if (m_popupComponent == value)
        return;
    // The request for notice moves along with the reference, so the old component no longer
    // reports to this menu.
    if (m_popupComponent)
        m_popupComponent->RemoveFreeNotification(this);
    m_popupComponent = value;
    if (value)
        value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation)
{
    TMenu::Notification(component, operation);
    // The component may go before the menu does; without this PopupComponent would point at freed
    // memory.
    if (operation == opRemove && component == m_popupComponent)
        m_popupComponent = nullptr;
}

void TPopupMenu::DoPopup(TObject* sender)
{
    if (OnPopup)
        OnPopup(sender);
}

void TPopupMenu::DoClose()
{
    if (OnClose)
        OnClose(this);
}

// Shows the menu at a point in screen coordinates and returns once it has closed. Meanwhile its
// messages go to the shared window and come back through PopupListProc to ProcessMenuMessage.
void TPopupMenu::Popup(int x, int y)
{
    using namespace platform;
    m_popupPoint = TPoint{x, y};
    // OnPopup runs first, so that items it adds or changes are already there for InitiateActions
    // and for the handle asked for below.
    DoPopup(this);
    Items()->InitiateActions();
    const platform::HWND window = PopupListWindow();
    SetWindowHandle(window);
    UINT flags = m_alignment == paRight    ? TPM_RIGHTALIGN
                 : m_alignment == paCenter ? TPM_CENTERALIGN
                                           : TPM_LEFTALIGN;
    // The left button can always choose an item; this flag lets the right one do so as well.
    if (m_trackButton == tbRightButton)
        flags |= TPM_RIGHTBUTTON;
    TrackPopupMenu(Items()->Handle(), flags, x, y, 0, window, nullptr);
    DoClose();
}

} // namespace Vcl
