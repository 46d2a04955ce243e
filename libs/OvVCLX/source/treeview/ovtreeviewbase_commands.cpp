// The tree view base's commands (navigation and editing), their menu and tool bar,
// and the keys the tree answers itself.
#include "helpers/ovvclx_actionhelpers.h"
#include "treeview/ovtreeviewbase_strings.h"

#include "ovtreeviewbase.h"

#include <Textura_Resources.h>

#include <platform/keyboard.h>
#include <platform/resources.h>
#include <platform/vcl/vcl_menus.h>
#include <platform/vcl/vcl_toolbutton.h>

#include <utility>

namespace orvBasePkg {

namespace {

// Builds the tree's eight commands, offers them in a popup menu and a tool bar, and answers a few
// keys directly. InitActions fills the action fields, which InitPopupMenuItems and
// InitToolBarButtons then read, so the actions have to exist before the menu and the bar are made.
// Two show flags decide which groups of actions get created, and changing one rebuilds actions and
// menu through RebuildCommands_. Update handlers refresh enabled state and captions, while execute
// handlers pass on to the methods that do the work.
constexpr const char* kUnit = "ovtreeviewbase";

// Free leaves the owner's list; the field is cleared first, so it never names a
// freed object.
template <class C>
void FreeField(C*& pField)
{
    if (C* old = std::exchange(pField, nullptr))
        old->Free();
}

Vcl::TAction* ActionOf(Vcl::TObject* pSender)
{
    auto* action = dynamic_cast<Vcl::TAction*>(pSender);
    FAULTER_ASSERT(action != nullptr, kUnit, __LINE__);
    return action;
}

} // namespace

using namespace TreeViewRes;
using T = TOvTreeViewBase;

// ---- actions, images and the menu ----------------------------------------------------------

int TOvTreeViewBase::GetActionImageCount() const
{
    // The 8 has to equal the number of rows in InitActions and of bitmaps in InitActionImages, or
    // image indices that start after this count would be off.
    return TOvWinControl::GetActionImageCount() + 8;
}

void TOvTreeViewBase::InitActions(Vcl::TActionList*& pActions)
{
    TOvWinControl::InitActions(pActions);
    if (!pActions)
        pActions = Vcl::Create<Vcl::TActionList>(this);
    // After the images of the window control's own level, whatever a derived tree adds.
    const int n = TOvWinControl::GetActionImageCount();
    using Handler = void (T::*)(Vcl::TObject*);
    struct Row
    {
        Vcl::TAction* T::*field;
        const char* name;
        unsigned caption;
        const char* captionName;
        Handler execute;
        Handler update;
        bool navigation;
    };
    // Row order is image order and has to match the bitmap list in InitActionImages. With n = 3,
    // the first row gets image 3, cut 7 and delete 10.
    static constexpr Row kRows[] = {
        {&T::m_pActSelectFirst, "m_pActSelectFirst", IDS_TO_FIRST_ROW, "IDS_TO_FIRST_ROW",
         &T::SelectFirst_Execute, &T::SelectFirst_Update, true},
        {&T::m_pActSelectPrev, "m_pActSelectPrev", IDS_TO_PREV_ROW, "IDS_TO_PREV_ROW", &T::SelectPrev_Execute,
         &T::SelectPrev_Update, true},
        {&T::m_pActSelectNext, "m_pActSelectNext", IDS_TO_NEXT_ROW, "IDS_TO_NEXT_ROW", &T::SelectNext_Execute,
         &T::SelectNext_Update, true},
        {&T::m_pActSelectLast, "m_pActSelectLast", IDS_TO_LAST_ROW, "IDS_TO_LAST_ROW", &T::SelectLast_Execute,
         &T::SelectLast_Update, true},
        {&T::m_pActCut, "m_pActCut", IDS_CUT, "IDS_CUT", &T::Cut_Execute, &T::Cut_Update, false},
        {&T::m_pActCopy, "m_pActCopy", IDS_COPY, "IDS_COPY", &T::Copy_Execute, &T::Copy_Update, false},
        {&T::m_pActPaste, "m_pActPaste", IDS_PASTE, "IDS_PASTE", &T::Paste_Execute, &T::Paste_Update, false},
        {&T::m_pActDelete, "m_pActDelete", IDS_DELETE, "IDS_DELETE", &T::Delete_Execute, &T::Delete_Update,
         false},
    };
    int image = n;
    for (const Row& r : kRows) {
        // Cleared first, so that a hidden command reads as null and no pointer from an earlier run
        // survives a rebuild.
        this->*r.field = nullptr;
        const bool bShown = r.navigation ? m_bShowNavigationCommands : m_bShowClipboardCommands;
        if (bShown)
            this->*r.field = Private::MakeStandardAction(pActions, r.name, r.caption, r.captionName, kUnit,
                                                         image, Vcl::TNotifyEvent(this, r.execute),
                                                         Vcl::TNotifyEvent(this, r.update));
        // Counted for hidden commands too, since their bitmaps are added regardless: with
        // navigation hidden and n = 3, cut still gets image 7.
        ++image;
    }
}

void TOvTreeViewBase::InitActionImages(Vcl::TImageList*& pImages)
{
    TOvWinControl::InitActionImages(pImages);
    Private::AddActionBitmaps(
        this, pImages,
        {IDB_FIRST_ROW, IDB_PREV_ROW, IDB_NEXT_ROW, IDB_LAST_ROW, IDB_CUT, IDB_COPY, IDB_PASTE, IDB_DELETE});
}

void TOvTreeViewBase::InitPopupMenuItems(Vcl::TPopupMenu*& pMenu)
{
    TOvWinControl::InitPopupMenuItems(pMenu);
    if (!pMenu)
        pMenu = Vcl::Create<Vcl::TPopupMenu>(this);
    // A null action becomes a separator, which is what the caption "-" means to a VCL menu. The
    // action fields must therefore have been filled under the same show flags.
    const auto add = [&](Vcl::TAction* action) {
        Vcl::TMenuItem* item = Vcl::Create<Vcl::TMenuItem>(pMenu);
        if (action)
            item->SetAction(action);
        else
            item->SetCaption("-");
        pMenu->Items()->Add(item);
    };
    if (m_bShowNavigationCommands)
        for (Vcl::TAction* action : {m_pActSelectFirst, m_pActSelectPrev, m_pActSelectNext, m_pActSelectLast})
            add(action);
    if (m_bShowNavigationCommands && m_bShowClipboardCommands)
        add(nullptr);
    if (m_bShowClipboardCommands)
        for (Vcl::TAction* action : {m_pActCut, m_pActCopy, m_pActPaste, m_pActDelete})
            add(action);
}

// ---- the handlers --------------------------------------------------------------------------

void TOvTreeViewBase::SelectFirst_Execute(Vcl::TObject*)
{
    SelectFirst();
}

void TOvTreeViewBase::SelectPrev_Execute(Vcl::TObject*)
{
    SelectPrev();
}

void TOvTreeViewBase::SelectNext_Execute(Vcl::TObject*)
{
    SelectNext();
}

void TOvTreeViewBase::SelectLast_Execute(Vcl::TObject*)
{
    SelectLast();
}

// The VCL calls update handlers repeatedly, typically when idle, so the test behind them should
// stay cheap and free of side effects.
void TOvTreeViewBase::SelectFirst_Update(Vcl::TObject* Sender)
{
    ActionOf(Sender)->SetEnabled(CanSelectFirst());
}

void TOvTreeViewBase::SelectPrev_Update(Vcl::TObject* Sender)
{
    ActionOf(Sender)->SetEnabled(CanSelectPrev(nullptr));
}

void TOvTreeViewBase::SelectNext_Update(Vcl::TObject* Sender)
{
    ActionOf(Sender)->SetEnabled(CanSelectNext(nullptr));
}

void TOvTreeViewBase::SelectLast_Update(Vcl::TObject* Sender)
{
    ActionOf(Sender)->SetEnabled(CanSelectLast());
}

void TOvTreeViewBase::SetTitledCaption_(Vcl::TObject* pSender, unsigned plain, unsigned withTitle,
                                        const char* plainName, const char* withTitleName)
{
    Vcl::TAction* action = ActionOf(pSender);
    const WideString title = GetSelectionTitle();
    WideString caption;
    if (title.IsEmpty()) {
        caption =
            Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), plain, plainName, kUnit, __LINE__);
    } else {
        const WideString format = Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), withTitle,
                                                                     withTitleName, kUnit, __LINE__);
        // The resource text is the format string and gets one argument, the title, so a
        // translation has to keep a single matching placeholder.
        caption.Format(format.c_str(), title.c_str());
    }
    action->SetCaption(Vcl::WindowTextToAnsi(std::u16string(caption.c_str(), std::size_t(caption.Length()))));
}

// The caption is set anew on each update, because the selection, and with it the title, may have
// changed since the last one.
void TOvTreeViewBase::Cut_Update(Vcl::TObject* Sender)
{
    SetTitledCaption_(Sender, IDS_MSG_CUT, IDS_MSG_CUT_EX, "IDS_MSG_CUT", "IDS_MSG_CUT_EX");
    UpdateAction_CutSelection(Sender);
}

void TOvTreeViewBase::Copy_Update(Vcl::TObject* Sender)
{
    SetTitledCaption_(Sender, IDS_MSG_COPY, IDS_MSG_COPY_EX, "IDS_MSG_COPY", "IDS_MSG_COPY_EX");
    UpdateAction_CopySelection(Sender);
}

void TOvTreeViewBase::Delete_Update(Vcl::TObject* Sender)
{
    SetTitledCaption_(Sender, IDS_MSG_DELETE, IDS_MSG_DELETE_EX, "IDS_MSG_DELETE", "IDS_MSG_DELETE_EX");
    UpdateAction_DeleteSelection(Sender);
}

void TOvTreeViewBase::Paste_Update(Vcl::TObject* Sender)
{
    UpdateAction_PasteFromClipboard(ActionOf(Sender));
}

void TOvTreeViewBase::Cut_Execute(Vcl::TObject* Sender)
{
    ExecuteAction_CutSelection(ActionOf(Sender));
}

void TOvTreeViewBase::Copy_Execute(Vcl::TObject* Sender)
{
    ExecuteAction_CopySelection(ActionOf(Sender));
}

void TOvTreeViewBase::Paste_Execute(Vcl::TObject* Sender)
{
    ExecuteAction_PasteFromClipboard(Sender);
}

void TOvTreeViewBase::Delete_Execute(Vcl::TObject*)
{
    DeleteSelection();
}

// Does nothing while the control is being destroyed, has no window or has not finished loading.
// The setters store their flag beforehand, so a later InitActions still picks it up.
void TOvTreeViewBase::RebuildCommands_()
{
    if (ComponentState().Contains(Vcl::csDestroying) || !HandleAllocated() || !IsAwokeAfterLoad())
        return;
    // Actions come first: InitPopupMenuItems takes its items from the fields that InitActions
    // fills.
    CreateActions();
    CreatePopupMenu();
}

void TOvTreeViewBase::SetShowClipboardCommands_(bool value)
{
    if (value == m_bShowClipboardCommands)
        return;
    m_bShowClipboardCommands = value;
    RebuildCommands_();
}

void TOvTreeViewBase::SetShowNavigationCommands_(bool value)
{
    if (value == m_bShowNavigationCommands)
        return;
    m_bShowNavigationCommands = value;
    RebuildCommands_();
}

// ---- the tool bar --------------------------------------------------------------------------

void TOvTreeViewBase::CreateWnd()
{
    // The inherited call creates the window the bar will live in. The bar then precedes its
    // images, because CreateToolBarImages attaches the new list to the bar it finds.
    TOvWinControl::CreateWnd();
    CreateToolBar();
    CreateToolBarImages();
}

void TOvTreeViewBase::PlaceToolBar_()
{
    if (m_bShowToolBar) {
        m_pToolBar->SetAlign(Vcl::alTop);
        m_pToolBar->SetVisible(true);
        return;
    }
    // Alignment is dropped before any move, since an aligned control gets its bounds from the
    // parent's layout.
    m_pToolBar->SetAlign(Vcl::alNone);
    m_pToolBar->SetVisible(false);
    // The VCL designer still shows controls whose Visible is false, so the bar is pushed out of
    // the client area: one of 200 by 24 goes to -200, -24 and ends at the corner.
    if (ComponentState().Contains(Vcl::csDesigning))
        m_pToolBar->SetBounds(-m_pToolBar->Width(), -m_pToolBar->Height(), m_pToolBar->Width(),
                              m_pToolBar->Height());
}

void TOvTreeViewBase::CreateToolBar()
{
    // CreateWnd can run again when the VCL recreates the window, so an earlier bar is freed here,
    // along with the buttons it owns.
    FreeField(m_pToolBar);
    m_pToolBar = Vcl::Create<Vcl::TToolBar>(this);
    m_pToolBar->SetParent(this);
    PlaceToolBar_();
    m_pToolBar->SetHeight(24);
    m_pToolBar->SetButtonHeight(24);
    m_pToolBar->SetButtonWidth(24);
    m_pToolBar->SetColor(Vcl::clBtnFace);
    m_pToolBar->SetEdgeBorders(Vcl::TEdgeBorders());
    m_pToolBar->SetFlat(true);
    m_pToolBar->SetImages(m_pToolBarImages);
    m_pToolBar->SetParentColor(false);
    m_pToolBar->SetShowHint(true);
    InitToolBarButtons(m_pToolBar);
}

void TOvTreeViewBase::CreateToolBarImages()
{
    // The bar lets go of the list before it is freed, so it never draws from a dead object.
    // InitToolBarImages then starts from a null field.
    if (m_pToolBar)
        m_pToolBar->SetImages(nullptr);
    FreeField(m_pToolBarImages);
    InitToolBarImages(m_pToolBarImages);
    if (m_pToolBar)
        m_pToolBar->SetImages(m_pToolBarImages);
}

void TOvTreeViewBase::InitToolBarImages(Vcl::TImageList*& pImages)
{
    // List positions are the image numbers used in InitToolBarButtons: delete 0, first 1, previous
    // 2, next 3, last 4.
    Private::AddActionBitmaps(this, pImages,
                              {IDB_DELETE, IDB_FIRST_ROW, IDB_PREV_ROW, IDB_NEXT_ROW, IDB_LAST_ROW});
}

// Each new button goes to the bar's left end: made last to first, the bar reads
// delete, divider, first, previous, next, last.
void TOvTreeViewBase::InitToolBarButtons(Vcl::TToolBar* pToolBar)
{
    struct Button
    {
        Vcl::TAction* action;
        int image;
    };
    const Button kButtons[] = {
        {m_pActSelectLast, 4},  {m_pActSelectNext, 3}, {m_pActSelectPrev, 2},
        {m_pActSelectFirst, 1}, {nullptr, -1},         {m_pActDelete, 0},
    };
    for (const Button& b : kButtons) {
        Vcl::TToolButton* button = Vcl::Create<Vcl::TToolButton>(pToolBar);
        button->SetLeft(0);
        button->SetParent(pToolBar);
        if (b.image < 0) {
            button->SetStyle(Vcl::tbsDivider);
            button->SetWidth(12);
            continue;
        }
        // The action is null when its group is hidden; the button is still made, with just its
        // image.
        if (b.action)
            button->SetAction(b.action);
        // Must follow SetAction, which copies the action's own image index to the button. That
        // index counts in the action images: with n = 3, delete would ask for 10, while the bar's
        // list has it at 0.
        button->SetImageIndex(b.image);
    }
}

void TOvTreeViewBase::_SetShowToolBar(bool value)
{
    if (value == m_bShowToolBar)
        return;
    m_bShowToolBar = value;
    // Before CreateWnd there is no bar; the stored flag takes effect when CreateToolBar calls
    // PlaceToolBar_.
    if (m_pToolBar)
        PlaceToolBar_();
}

// ---- keys ----------------------------------------------------------------------------------

void TOvTreeViewBase::TreeView_KeyDown(Vcl::TObject*, std::uint16_t& Key, Vcl::TShiftState Shift)
{
    // Key goes on by reference, so a 0 set in KeyDown gets back to the tree view and stops its own
    // handling.
    KeyDown(Key, Shift);
}

void TOvTreeViewBase::TreeView_KeyPress(Vcl::TObject*, char& Key)
{
    KeyPress(Key);
}

void TOvTreeViewBase::KeyDown(std::uint16_t& Key, Vcl::TShiftState Shift)
{
    TOvWinControl::KeyDown(Key, Shift);
    // During in-place editing, Delete and the arrows belong to the text editor; acting here would
    // delete or move the node instead.
    if (m_pTreeView->IsEditing())
        return;
    const Vcl::TShiftState kCtrl{Vcl::ssCtrl};
    const Vcl::TShiftState kModifiers{Vcl::ssShift, Vcl::ssCtrl, Vcl::ssAlt};
    // The intersection drops mouse buttons from Shift: {ssCtrl, ssLeft} becomes {ssCtrl} and
    // counts as plain Ctrl, whereas Ctrl+Shift does not.
    const Vcl::TShiftState held = Shift * kModifiers;
    switch (Key) {
    case platform::VK_DELETE:
        if (CanDeleteSelection()) {
            DeleteSelection();
            Key = 0;
        }
        break;
    case platform::VK_UP:
    case platform::VK_DOWN:
        if (held == kCtrl) {
            // With nothing selected this can be null, and it is passed on untested, so overrides
            // of CanMoveNodeUp and CanMoveNodeDown have to accept null.
            Vcl::TTreeNode* pNode = GetSelectedNode_();
            if (Key == platform::VK_UP) {
                if (CanMoveNodeUp(pNode))
                    MoveNodeUp(pNode);
            } else if (CanMoveNodeDown(pNode)) {
                MoveNodeDown(pNode);
            }
            // Cleared even when the move is refused, so the tree view does not react to Ctrl+Up on
            // a topmost node.
            Key = 0;
        }
        break;
    case platform::VK_F2:
        if (held.Empty() && !GetEffectiveReadOnly()) {
            if (Vcl::TTreeNode* pNode = GetSelectedNode_()) {
                pNode->EditText();
                Key = 0;
            }
        }
        break;
    case platform::VK_MULTIPLY:
        // The native tree view expands the selected branch on the numpad asterisk; clearing Key
        // keeps that from running on top of ExpandAll.
        Key = 0;
        ExpandAll();
        break;
    default:
        break;
    }
}

} // namespace orvBasePkg
