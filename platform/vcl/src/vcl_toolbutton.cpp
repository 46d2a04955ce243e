// TToolButton.
#include "platform/vcl/vcl_toolbutton.h"

#include "platform/vcl/vcl_menus.h"
#include "platform/vcl/vcl_toolbar.h"
#include "vcl_bevels.h"

#include <platform/codepage.h>
#include <platform/winuser.h>

#include <algorithm>

namespace Vcl {

namespace {
// Implements a tool button that has no window of its own and paints its face, image and caption
// from its state and the settings of its bar. The bar owns the order and places of the buttons, so
// changes of parent, position, style or width go to it. Clicks toggle check buttons and release
// their neighbours in the group, while a drop-down button may open a menu instead. A linked action
// and the button keep each other's checked state in step, and the action also supplies the image
// index. The flags for pressed, hot and menu showing affect only the painting.
constexpr const char* kStyleIdentifiers[] = {"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator",
                                             "tbsDivider"};
constexpr int kSeparatorWidth = 8;
// Has to equal kDropDownArrow in vcl_toolbar.cpp: the bar adds that much to the width, and the
// button takes it off again when painting and when testing where the mouse went down.
constexpr int kArrowPart = 14; // a drop-down button's arrow part, at its right
constexpr int kImageTop = 2;   // the image's y above a caption
constexpr int kListLeft = 4;   // the image's x with the bar's List
constexpr int kListGap = 3;    // between the image and the caption with List
} // namespace

// ---- TToolButtonActionLink ---------------------------------------------------------------

TClass TToolButtonActionLink::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TToolButtonActionLink", &TControlActionLink::ClassInfo};
    return &kClass;
}

TClass TToolButtonActionLink::ClassType() const
{
    return ClassInfo();
}

TToolButton* TToolButtonActionLink::Button_() const
{
    // The cast relies on CreateActionLink_, which makes this link with a TToolButton as its
    // client.
    return static_cast<TToolButton*>(m_client);
}

bool TToolButtonActionLink::IsCheckedLinked()
{
    // The link holds only while both sides agree. A button whose Down was set apart from its
    // action no longer follows it, and SetChecked then leaves it alone.
    return Linked_([this](auto* a, auto*) { return a->Checked() == Button_()->Down(); });
}
bool TToolButtonActionLink::IsImageIndexLinked()
{
    return Linked_([this](auto* a, auto*) { return a->ImageIndex() == Button_()->ImageIndex(); });
}
void TToolButtonActionLink::SetChecked(bool value)
{
    if (IsCheckedLinked())
        Button_()->SetDown(value);
}
void TToolButtonActionLink::SetImageIndex(int value)
{
    if (IsImageIndexLinked())
        Button_()->SetImageIndex(value);
}

// ---- TToolButton -------------------------------------------------------------------------

const TTypeInfo kTToolButtonStyleTypeInfo = EnumType("TToolButtonStyle", kStyleIdentifiers);

TClass TToolButton::ClassInfo()
{
    namespace P = ControlProps;
    using S = TToolButton;
    static constexpr TPropInfo kProperties[] = {
        {"AllowAllUp", &kBooleanTypeInfo, Read<&S::AllowAllUp>, Write<&S::SetAllowAllUp>,
         Vcl::Default(false)},
        {"AutoSize", &kBooleanTypeInfo, Read<&S::AutoSize>, Write<&S::SetAutoSize>, Vcl::Default(false)},
        P::Caption,
        {"DropdownMenu", &ClassTypeInfo<TPopupMenu>, Read<&S::DropdownMenu>, Write<&S::SetDropdownMenu>},
        {"Down", &kBooleanTypeInfo, Read<&S::Down>, Write<&S::SetDown>, Vcl::Default(false)},
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        {"Grouped", &kBooleanTypeInfo, Read<&S::Grouped>, Write<&S::SetGrouped>, Vcl::Default(false)},
        {"ImageIndex", &kIntegerTypeInfo, Read<&S::ImageIndex>, Write<&S::SetImageIndex>, Vcl::Default(-1)},
        {"Indeterminate", &kBooleanTypeInfo, Read<&S::Indeterminate>, Write<&S::SetIndeterminate>,
         Vcl::Default(false)},
        {"Marked", &kBooleanTypeInfo, Read<&S::Marked>, Write<&S::SetMarked>, Vcl::Default(false)},
        {"MenuItem", &ClassTypeInfo<TMenuItem>, Read<&S::MenuItem>, Write<&S::SetMenuItem>},
        P::ParentShowHint,
        P::PopupMenu,
        P::ShowHint,
        {"Style", &kTToolButtonStyleTypeInfo, Read<&S::Style>, Write<&S::SetStyle>, Vcl::Default(tbsButton)},
        P::Visible,
        {"Wrap", &kBooleanTypeInfo, Read<&S::Wrap>, Write<&S::SetWrap>, Vcl::Default(false)},
        P::OnClick,
        P::OnContextPopup,
        P::OnDragDrop,
        P::OnDragOver,
        P::OnEndDock,
        P::OnEndDrag,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnStartDock,
        P::OnStartDrag,
    };
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TToolButton::CMMouseEnter>(CM_MOUSEENTER),
        MessageHandler<&TToolButton::CMMouseLeave>(CM_MOUSELEAVE),
        MessageHandler<&TToolButton::CMTextChanged>(CM_TEXTCHANGED),
    };
    static constexpr TClassInfo kClass = {"TToolButton",
                                          &TGraphicControl::ClassInfo,
                                          &ComponentFactory<TToolButton>,
                                          nullptr,
                                          {},
                                          kProperties,
                                          {},
                                          {},
                                          kMessages};
    return &kClass;
}

TClass TToolButton::ClassType() const
{
    return ClassInfo();
}

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner)
{
    SetControlStyle({csCaptureMouse, csClickEvents, csSetCaption});
    TGraphicControl::SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton()
{
    // The bar holds a plain pointer to the button, which must leave its list before the object is
    // gone.
    if (m_toolBar)
        m_toolBar->RemoveButton_(this);
}

void TToolButton::SetParent(TWinControl* parent)
{
    // Any parent that is not a tool bar, null included, gives a null bar here, so the button
    // leaves its old bar and joins none.
    auto* bar = dynamic_cast<TToolBar*>(parent);
    if (m_toolBar && m_toolBar != bar)
        m_toolBar->RemoveButton_(this);
    TGraphicControl::SetParent(parent);
    // Joining waits until the parent is set, because InsertButton_ lays out the bar at once and
    // moves this button. Setting the same bar again does not insert it twice.
    if (bar && m_toolBar != bar)
        bar->InsertButton_(this);
}

void TToolButton::SetBounds(int left, int top, int width, int height)
{
    // The old Left has to be read before the inherited call replaces it. Only a horizontal move
    // changes the order; a new top or size alone does not.
    const bool moved = left != Left();
    TGraphicControl::SetBounds(left, top, width, height);
    // During loading the streamed order stands, and during a layout the bar itself decides the
    // places.
    if (moved && m_toolBar && !m_toolBar->m_laying && !m_toolBar->ComponentState().Contains(csLoading))
        m_toolBar->MoveButton_(this, left);
}

int TToolButton::Index() const
{
    // Without a bar the index is -1. With one, it is the position in the bar's list, invisible
    // buttons counted too.
    if (!m_toolBar)
        return -1;
    const auto& buttons = m_toolBar->m_buttons;
    return int(std::find(buttons.begin(), buttons.end(), this) - buttons.begin());
}

void TToolButton::SetStyle(TToolButtonStyle value)
{
    if (value == m_style)
        return;
    const bool gap = value == tbsSeparator || value == tbsDivider;
    const bool wasGap = m_style == tbsSeparator || m_style == tbsDivider;
    m_style = value;
    // Only the change from a button to a gap sets the width of 8; going between separator and
    // divider keeps the present width. It comes before Layout_, which takes a gap's width from the
    // button. While loading, the width is left as it is.
    if (gap && !wasGap && !ComponentState().Contains(csLoading))
        TGraphicControl::SetBounds(Left(), Top(), kSeparatorWidth, Height());
    if (m_toolBar)
        m_toolBar->Layout_();
    Invalidate();
}

void TToolButton::SetDown(bool value)
{
    // This test also ends the round trip between button and action: m_down is stored before the
    // action is told, so a call coming back with the same value stops here.
    if (value == m_down)
        return;
    m_down = value;
    // Only going down releases the neighbours. ReleaseGroup_ calls SetDown(false) on them, which
    // does not come back into this branch.
    if (value && m_grouped && m_style == tbsCheck)
        ReleaseGroup_();
    Invalidate();
    // The linked action follows; its link then finds the button already so.
    if (auto* action = dynamic_cast<TCustomAction*>(Action()); action && action->Checked() != value)
        action->SetChecked(value);
}

void TToolButton::SetIndeterminate(bool value)
{
    m_indeterminate = value;
    Invalidate();
}

void TToolButton::SetMarked(bool value)
{
    m_marked = value;
    Invalidate();
}

void TToolButton::SetWrap(bool value)
{
    if (value == m_wrap)
        return;
    m_wrap = value;
    if (m_toolBar)
        m_toolBar->Layout_();
}

void TToolButton::SetImageIndex(int value)
{
    if (value == m_imageIndex)
        return;
    m_imageIndex = value;
    // The index matters to the width only for an auto-sized button on a bar with captions;
    // otherwise a repaint is enough.
    if (m_toolBar && m_toolBar->ShowCaptions() && m_autoSize)
        m_toolBar->Layout_();
    Invalidate();
}

void TToolButton::SetDropdownMenu(TPopupMenu* value)
{
    if (value == m_dropdownMenu)
        return;
    m_dropdownMenu = value;
    // Asks the menu to report its end, so that Notification can clear the pointer before it
    // dangles.
    if (value)
        value->FreeNotification(this);
}

void TToolButton::SetMenuItem(TMenuItem* value)
{
    if (value == m_menuItem)
        return;
    m_menuItem = value;
    if (value)
        value->FreeNotification(this);
}

void TToolButton::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == m_dropdownMenu)
        m_dropdownMenu = nullptr;
    if (component == m_menuItem)
        m_menuItem = nullptr;
}

bool TToolButton::CheckMenuDropdown()
{
    // Nothing to show gives false and changes no state. DropdownMenu takes precedence; MenuItem
    // serves only without it, and only if it has subitems.
    if (!m_dropdownMenu && !(m_menuItem && m_menuItem->Count() > 0))
        return false;
    // The menu opens at the button's lower left corner, in screen coordinates as the popup calls
    // need.
    const TPoint corner = ClientToScreen(TPoint{0, Height()});
    // Drawn pressed for as long as the menu's loop runs (on the one pump).
    m_menuShowing = true;
    // Invalidate only marks the area for painting; Update paints it at once, before the menu takes
    // over.
    Invalidate();
    Update();
    // The chosen item's Click runs after the loop, from a posted command: the button
    // is still there when the loop returns.
    if (m_dropdownMenu) {
        m_dropdownMenu->SetPopupComponent(this);
        m_dropdownMenu->Popup(corner.x, corner.y);
    } else {
        // TPM_RETURNCMD makes the call return the chosen command instead of sending it to the
        // window. Zero means that nothing was chosen; otherwise the item is looked up by command
        // in the whole menu and clicked here.
        const auto command = std::uintptr_t(
            platform::TrackPopupMenu(m_menuItem->Handle(), platform::TPM_LEFTALIGN | platform::TPM_RETURNCMD,
                                     corner.x, corner.y, 0, PopupListWindow(), nullptr));
        if (command != 0)
            if (TMenu* menu = m_menuItem->GetParentMenu())
                if (TMenuItem* chosen = menu->FindItem(command, fkCommand))
                    chosen->Click();
    }
    m_menuShowing = false;
    // The press ends with the menu, even if the release of the mouse button never reached this
    // button.
    m_pressed = false;
    Invalidate();
    return true;
}

void TToolButton::ReleaseGroup_()
{
    if (!m_toolBar)
        return;
    const auto& buttons = m_toolBar->m_buttons;
    const int at = Index();
    // A group is a run of adjacent grouped check buttons; anything else ends it. In the order A,
    // B, C, separator, D, pressing B releases A and C, while D keeps its state.
    const auto grouped = [](TToolButton* b) { return b->m_grouped && b->m_style == tbsCheck; };
    for (int i = at - 1; i >= 0 && grouped(buttons[std::size_t(i)]); --i)
        buttons[std::size_t(i)]->SetDown(false);
    for (int i = at + 1; i < int(buttons.size()) && grouped(buttons[std::size_t(i)]); ++i)
        buttons[std::size_t(i)]->SetDown(false);
}

void TToolButton::Click()
{
    if (m_style == tbsCheck) {
        // A grouped button stays down unless the group may be all up.
        if (!m_down || !m_grouped || m_allowAllUp)
            SetDown(!m_down);
    }
    TGraphicControl::Click();
}

void TToolButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // With a width of 37 the arrow part begins at x = 23. A click left of it counts as a normal
    // press, unless there is neither OnClick nor an action; then the whole button opens the menu.
    if (button == mbLeft && Enabled() && m_style == tbsDropDown &&
        (x >= Width() - kArrowPart || (!OnClick && !Action()))) {
        // The menu instead of a click: no press is left for the release.
        TGraphicControl::MouseDown(button, shift, x, y);
        TControlState state = ControlState();
        state.Exclude(csClicked);
        SetControlState(state);
        // The capture belongs to the parent's window, because this control has none. It is
        // released only if that window still holds it, so that the menu gets the mouse and another
        // window's capture is not disturbed.
        if (platform::GetCapture() == Parent()->Handle())
            platform::ReleaseCapture();
        CheckMenuDropdown();
        return;
    }
    // Separators and dividers never take the pressed state.
    if (button == mbLeft && Enabled() && m_style != tbsSeparator && m_style != tbsDivider) {
        m_pressed = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TToolButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // Any left release ends the pressed look, also one with the pointer outside the button.
    if (button == mbLeft && m_pressed) {
        m_pressed = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TToolButton::CMMouseEnter(TMessage& message)
{
    TGraphicControl::CMMouseEnter(message);
    m_hot = true;
    if (m_toolBar && m_toolBar->Flat())
        Invalidate();
}

void TToolButton::CMMouseLeave(TMessage& message)
{
    TGraphicControl::CMMouseLeave(message);
    m_hot = false;
    if (m_toolBar && m_toolBar->Flat())
        Invalidate();
}

void TToolButton::CMTextChanged(TMessage&)
{
    // Without captions the text is not drawn and does not count in the width, so nothing needs
    // doing.
    if (m_toolBar && m_toolBar->ShowCaptions()) {
        if (m_autoSize)
            m_toolBar->Layout_();
        Invalidate();
    }
}

TOwnedPtr<TControlActionLink> TToolButton::CreateActionLink_()
{
    return CreateOwned<TToolButtonActionLink>(this);
}

void TToolButton::ActionChange(TObject* sender, bool checkDefaults)
{
    TGraphicControl::ActionChange(sender, checkDefaults);
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action)
        return;
    // With checkDefaults, only values still at their defaults are taken over: a button with
    // ImageIndex 3 keeps it, and one with -1 takes the action's. Without it, the action's values
    // replace both.
    if (!checkDefaults || !m_down)
        SetDown(action->Checked());
    if (!checkDefaults || m_imageIndex == -1)
        SetImageIndex(action->ImageIndex());
}

void TToolButton::Paint()
{
    TCanvas& canvas = *Canvas();
    platform::HDC dc = canvas.Handle();
    if (m_style == tbsSeparator)
        return;
    if (m_style == tbsDivider) {
        TRect line{Width() / 2 - 1, 2, Width() / 2 + 1, Height() - 2};
        platform::DrawEdge(dc, &line, platform::EDGE_ETCHED, platform::BF_LEFT);
        return;
    }
    const bool dropDown = m_style == tbsDropDown;
    const TRect whole{0, 0, Width(), Height()};
    // The main part excludes the arrow: a drop-down button 37 wide has it from 0 to 23 and the
    // arrow part from 23 to 37. Image and caption are placed within the main part only.
    const TRect r{0, 0, dropDown ? Width() - kArrowPart : Width(), Height()};
    const bool pushed = m_pressed || m_down || m_menuShowing;
    const bool flat = m_toolBar && m_toolBar->Flat();
    // One face: the main part's, then the arrow part's, each a button of its own.
    const auto face = [&](TRect box, bool down) {
        // On a flat bar, a face that is neither down nor under the mouse of an enabled button
        // draws nothing, and the bar shows through.
        if (!flat) {
            platform::DrawFrameControl(dc, &box, platform::DFC_BUTTON,
                                       platform::DFCS_BUTTONPUSH | (down ? platform::DFCS_PUSHED : 0));
        } else if (down) {
            if (m_down && !m_hot && !m_menuShowing) {
                // The checked look: face and highlight alternating inside the edge.
                Private::FillDownPattern(
                    dc, platform::RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1});
            }
            platform::DrawEdge(dc, &box, platform::BDR_SUNKENOUTER, platform::BF_RECT);
        } else if (m_hot && Enabled()) {
            platform::DrawEdge(dc, &box, platform::BDR_RAISEDINNER, platform::BF_RECT);
        }
    };
    face(r, pushed);
    if (dropDown) {
        const TRect arrow{r.right, 0, whole.right, whole.bottom};
        // The arrow part looks pressed only while the menu shows; a press on the main part leaves
        // it up.
        face(arrow, m_menuShowing);
        // A 5 x 3 triangle pointing down, centred in the arrow part.
        canvas.Brush()->SetColor(clBtnText);
        // For a height of 22 the triangle starts 4 pixels into the arrow part at y = 9, with rows
        // of 5, 3 and 1 pixels. It moves by one pixel with its pressed face.
        const int x = arrow.left + (kArrowPart - 5) / 2 + (m_menuShowing ? 1 : 0);
        const int y = (Height() - 3) / 2 + (m_menuShowing ? 1 : 0);
        for (int row = 0; row < 3; ++row)
            canvas.FillRect(TRect{x + row, y + row, x + 5 - row, y + row + 1});
    }

    const int offset = pushed ? 1 : 0;
    const bool captions = m_toolBar && m_toolBar->ShowCaptions() && !Caption().IsEmpty();
    const bool list = m_toolBar && m_toolBar->List();
    TCustomImageList* images = nullptr;
    bool drawDisabled = false;
    if (m_toolBar) {
        TCustomImageList* normal = m_toolBar->Images();
        // A disabled or hot list is used only if it is set and the state fits; otherwise the
        // normal list serves. Images from the disabled list are drawn as they are, while the
        // normal list's are drawn in the disabled manner for a disabled button.
        if (!Enabled() && m_toolBar->DisabledImages())
            images = m_toolBar->DisabledImages();
        else if (Enabled() && m_hot && m_toolBar->HotImages())
            images = m_toolBar->HotImages();
        else {
            images = normal;
            drawDisabled = !Enabled();
        }
    }
    // An index outside the list means no image, and the caption then has the whole main part.
    const bool image = images && m_imageIndex >= 0 && m_imageIndex < images->Count();
    TRect text = r;
    if (image) {
        const int w = images->Width(), h = images->Height();
        // A 16 x 16 image in a 23 x 22 button goes to 3, 3. With a caption beside it, it goes to x
        // = 4 and the text starts at 4 + 16 + 3 = 23; with a caption below, it goes to y = 2 and
        // the text starts at 18.
        int x = (r.right - w) / 2, y = (r.bottom - h) / 2;
        if (captions && list) {
            x = kListLeft;
            text.left = x + w + kListGap;
        } else if (captions) {
            y = kImageTop;
            text.top = y + h;
        }
        images->Draw(&canvas, x + offset, y + offset, m_imageIndex, !drawDisabled);
    }
    if (captions) {
        // This is the bar's font, the same one ButtonWidthOf_ measures with, so the caption fits
        // the width worked out there.
        canvas.SetFont(m_toolBar->Font());
        platform::OffsetRect(&text, offset, offset);
        const std::u16string wide = AnsiToWindowText(Caption());
        // The handle is asked for again after SetFont, so that the text is drawn with that font.
        dc = canvas.Handle();
        platform::SetBkMode(dc, platform::TRANSPARENT);
        if (!Enabled())
            platform::SetTextColor(dc, platform::COLORREF(ColorToRGB(clGrayText)));
        platform::DrawTextExW(dc, wide.c_str(), int(wide.size()), &text,
                              platform::DT_SINGLELINE | platform::DT_VCENTER |
                                  (image && list ? platform::DT_LEFT : platform::DT_CENTER),
                              nullptr);
    }
}

} // namespace Vcl
