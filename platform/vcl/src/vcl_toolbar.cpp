// TToolWindow and TToolBar.
#include "platform/vcl/vcl_toolbar.h"

#include "vcl_bevels.h"
#include "vcl_textmeasure.h"

#include <platform/winuser.h>

#include <algorithm>

namespace Vcl {

namespace {
// Draws a tool window's edges in its non-client area and places a tool bar's buttons in rows. The
// bar keeps its buttons in m_buttons, whose order decides position; buttons enter, leave and move
// through InsertButton_, RemoveButton_ and MoveButton_, each ending in Layout_. Layout_ asks
// ButtonWidthOf_ for each visible button's width and, with AutoSize, then fits the bar's height to
// the rows. Image lists report changes through one link each, and these also lead to a new layout
// and a repaint. While the bar loads, Layout_ does nothing, and Loaded makes up for it.
constexpr const char* kEdgeBorderIdentifiers[] = {"ebLeft", "ebTop", "ebRight", "ebBottom"};
constexpr const char* kEdgeStyleIdentifiers[] = {"esNone", "esRaised", "esLowered"};
const TTypeInfo kTEdgeBorderTypeInfo = EnumType("TEdgeBorder", kEdgeBorderIdentifiers);

constexpr int kDropDownArrow = 14; // the arrow part of a drop-down button
constexpr int kCaptionPadding = 8; // an auto-sized captioned button beyond its content
constexpr int kListGap = 3;        // between the image and the caption with List
} // namespace

// The set type refers to its element type, so kTEdgeBorderTypeInfo has to be defined earlier in
// this file.
const TTypeInfo kTEdgeBordersTypeInfo = SetType("TEdgeBorders", kTEdgeBorderTypeInfo);
const TTypeInfo kTEdgeStyleTypeInfo = EnumType("TEdgeStyle", kEdgeStyleIdentifiers);

// ---- TToolWindow -----------------------------------------------------------------------

TClass TToolWindow::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TToolWindow::WMNCCalcSize>(platform::WM_NCCALCSIZE),
        MessageHandler<&TToolWindow::WMNCPaint>(platform::WM_NCPAINT),
    };
    static constexpr TClassInfo kClass = {
        "TToolWindow", &TCustomControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

TClass TToolWindow::ClassType() const
{
    return ClassInfo();
}

TToolWindow::TToolWindow(TComponent* owner) : TCustomControl(owner) {}

void TToolWindow::SetEdgeBorders(TEdgeBorders value)
{
    if (value == m_edgeBorders)
        return;
    m_edgeBorders = value;
    Reframe_();
}

void TToolWindow::SetEdgeInner(TEdgeStyle value)
{
    if (value == m_edgeInner)
        return;
    m_edgeInner = value;
    Reframe_();
}

void TToolWindow::SetEdgeOuter(TEdgeStyle value)
{
    if (value == m_edgeOuter)
        return;
    m_edgeOuter = value;
    Reframe_();
}

void TToolWindow::Reframe_()
{
    // A window not yet created has no frame to recalculate; it gets its edges when its first
    // WM_NCCALCSIZE arrives.
    if (HandleAllocated())
        Private::Reframe(Handle());
    Realign();
}

void TToolWindow::WMNCCalcSize(TMessage& message)
{
    DefaultHandler(message);
    auto* r = reinterpret_cast<TRect*>(message.LParam);
    if (!r)
        return;
    // Each style other than esNone takes one pixel, so the width is 0, 1 or 2. A raised inner and
    // lowered outer edge with only ebTop moves the client area's top down by 2 and leaves the
    // other sides alone. WMNCPaint has to draw within the same space.
    const int width = (m_edgeInner != esNone) + (m_edgeOuter != esNone);
    if (m_edgeBorders.Contains(ebLeft))
        r->left += width;
    if (m_edgeBorders.Contains(ebTop))
        r->top += width;
    // A window narrower than its edges gets an empty client area, not one whose right lies left of
    // its left. The bottom is held the same way.
    if (m_edgeBorders.Contains(ebRight))
        r->right = std::max(r->left, r->right - width);
    if (m_edgeBorders.Contains(ebBottom))
        r->bottom = std::max(r->top, r->bottom - width);
}

void TToolWindow::WMNCPaint(TMessage& message)
{
    DefaultHandler(message);
    unsigned flags = 0;
    if (m_edgeBorders.Contains(ebLeft))
        flags |= platform::BF_LEFT;
    if (m_edgeBorders.Contains(ebTop))
        flags |= platform::BF_TOP;
    if (m_edgeBorders.Contains(ebRight))
        flags |= platform::BF_RIGHT;
    if (m_edgeBorders.Contains(ebBottom))
        flags |= platform::BF_BOTTOM;
    unsigned edge = 0;
    if (m_edgeInner == esRaised)
        edge |= platform::BDR_RAISEDINNER;
    else if (m_edgeInner == esLowered)
        edge |= platform::BDR_SUNKENINNER;
    if (m_edgeOuter == esRaised)
        edge |= platform::BDR_RAISEDOUTER;
    else if (m_edgeOuter == esLowered)
        edge |= platform::BDR_SUNKENOUTER;
    // Sides without a style, or a style without sides, draw nothing, so no device context is
    // fetched.
    if (!flags || !edge)
        return;
    // The window's own device context reaches the non-client area, and its origin is the window's
    // corner, so the rectangle starts at 0, 0 and takes the full size.
    platform::HDC dc = platform::GetWindowDC(Handle());
    TRect r{0, 0, Width(), Height()};
    platform::DrawEdge(dc, &r, edge, flags);
    platform::ReleaseDC(Handle(), dc);
}

// ---- TToolBar --------------------------------------------------------------------------

TClass TToolBar::ClassInfo()
{
    namespace P = ControlProps;
    using S = TToolBar;
    static constexpr TPropInfo kProperties[] = {
        P::AlignTop,
        P::Anchors,
        {"AutoSize", &kBooleanTypeInfo, Read<&S::AutoSize>, Write<&S::SetAutoSize>, Vcl::Default(false)},
        {"ButtonHeight", &kIntegerTypeInfo, Read<&S::ButtonHeight>, Write<&S::SetButtonHeight>,
         Vcl::Default(22)},
        {"ButtonWidth", &kIntegerTypeInfo, Read<&S::ButtonWidth>, Write<&S::SetButtonWidth>,
         Vcl::Default(23)},
        P::Color,
        P::Constraints,
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        {"DisabledImages", &ClassTypeInfo<TCustomImageList>, Read<&S::DisabledImages>,
         Write<&S::SetDisabledImages>},
        {"EdgeBorders", &kTEdgeBordersTypeInfo, Read<&S::EdgeBorders>, Write<&S::SetEdgeBorders>,
         Vcl::Default(TEdgeBorders{ebTop})},
        {"EdgeInner", &kTEdgeStyleTypeInfo, Read<&S::EdgeInner>, Write<&S::SetEdgeInner>,
         Vcl::Default(esRaised)},
        {"EdgeOuter", &kTEdgeStyleTypeInfo, Read<&S::EdgeOuter>, Write<&S::SetEdgeOuter>,
         Vcl::Default(esLowered)},
        P::Enabled,
        {"Flat", &kBooleanTypeInfo, Read<&S::Flat>, Write<&S::SetFlat>, Vcl::Default(false)},
        P::Font,
        {"HotImages", &ClassTypeInfo<TCustomImageList>, Read<&S::HotImages>, Write<&S::SetHotImages>},
        {"Images", &ClassTypeInfo<TCustomImageList>, Read<&S::Images>, Write<&S::SetImages>},
        {"Indent", &kIntegerTypeInfo, Read<&S::Indent>, Write<&S::SetIndent>, Vcl::Default(0)},
        {"List", &kBooleanTypeInfo, Read<&S::List>, Write<&S::SetList>, Vcl::Default(false)},
        P::ParentColor,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        {"ShowCaptions", &kBooleanTypeInfo, Read<&S::ShowCaptions>, Write<&S::SetShowCaptions>,
         Vcl::Default(false)},
        P::ShowHint,
        P::TabOrder,
        P::TabStop,
        {"Transparent", &kBooleanTypeInfo, Read<&S::Transparent>, Write<&S::SetTransparent>,
         Vcl::Default(false)},
        P::Visible,
        {"Wrapable", &kBooleanTypeInfo, Read<&S::Wrapable>, Write<&S::SetWrapable>, Vcl::Default(true)},
        P::OnClick,
        P::OnContextPopup,
        P::OnDblClick,
        P::OnDragDrop,
        P::OnDragOver,
        P::OnEndDock,
        P::OnEndDrag,
        P::OnEnter,
        P::OnExit,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnResize,
        P::OnStartDock,
        P::OnStartDrag,
    };
    static constexpr TClassInfo kClass = {
        "TToolBar", &TToolWindow::ClassInfo, &ComponentFactory<TToolBar>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TToolBar::ClassType() const
{
    return ClassInfo();
}

TToolBar::TToolBar(TComponent* owner) : TToolWindow(owner)
{
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csSetCaption});
    SetBounds(Left(), Top(), 150, 29);
    SetAlign(alTop);
    // The links must exist before an image list is assigned, because the setters hand them to
    // SetImageListReference. All three report to the same handler.
    for (TOwnedPtr<TChangeLink>* link : {&m_imageLink, &m_disabledLink, &m_hotLink}) {
        *link = CreateOwned<TChangeLink>();
        (*link)->OnChange = TNotifyEvent(this, &TToolBar::ImageListChange_);
    }
}

TToolBar::~TToolBar()
{
    SetImages(nullptr);
    SetDisabledImages(nullptr);
    SetHotImages(nullptr);
    // A button may outlive the bar. Its destructor and its SetParent call RemoveButton_ through
    // m_toolBar, so the pointer is cleared here.
    for (TToolButton* b : m_buttons)
        b->m_toolBar = nullptr;
    m_buttons.clear();
}

void TToolBar::GetChildren(TGetChildProc proc, TComponent* root)
{
    // Buttons go first and in bar order, since loading appends them in the order they arrive.
    // Other children follow, with the buttons left out so that none is passed twice.
    for (TToolButton* b : m_buttons)
        if (b->Owner() == root)
            proc(b);
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        if (child->Owner() == root && std::find(m_buttons.begin(), m_buttons.end(), child) == m_buttons.end())
            proc(child);
    }
}

TToolButton* TToolBar::Buttons(int index) const
{
    // An index outside 0 to ButtonCount() - 1 gives null, so callers have to test the result.
    return index >= 0 && index < ButtonCount() ? m_buttons[std::size_t(index)] : nullptr;
}

void TToolBar::SetButtonWidth(int value)
{
    if (value == m_buttonWidth)
        return;
    m_buttonWidth = value;
    Layout_();
}

void TToolBar::SetButtonHeight(int value)
{
    if (value == m_buttonHeight)
        return;
    m_buttonHeight = value;
    Layout_();
}

void TToolBar::SetFlat(bool value)
{
    m_flat = value;
    Invalidate();
}

void TToolBar::SetList(bool value)
{
    m_list = value;
    Invalidate();
}

void TToolBar::SetShowCaptions(bool value)
{
    // Captions widen auto-sized buttons, so the places are worked out again as well as the faces
    // repainted.
    m_showCaptions = value;
    Layout_();
    Invalidate();
}

void TToolBar::SetWrapable(bool value)
{
    if (value == m_wrapable)
        return;
    m_wrapable = value;
    Layout_();
}

void TToolBar::SetIndent(int value)
{
    if (value == m_indent)
        return;
    m_indent = value;
    Layout_();
}

void TToolBar::SetAutoSize(bool value)
{
    if (value == m_autoSize)
        return;
    m_autoSize = value;
    Layout_();
}

void TToolBar::SetImages(TCustomImageList* value)
{
    SetImageListReference(m_images, value, m_imageLink.get(), this);
    ImageListChange_(nullptr);
}

void TToolBar::SetDisabledImages(TCustomImageList* value)
{
    SetImageListReference(m_disabledImages, value, m_disabledLink.get(), this);
    ImageListChange_(nullptr);
}

void TToolBar::SetHotImages(TCustomImageList* value)
{
    SetImageListReference(m_hotImages, value, m_hotLink.get(), this);
    ImageListChange_(nullptr);
}

void TToolBar::ImageListChange_(TObject*)
{
    if (ComponentState().Contains(csDestroying))
        return;
    Layout_();
    Invalidate();
}

void TToolBar::Notification(TComponent* component, TOperation operation)
{
    TToolWindow::Notification(component, operation);
    if (operation != opRemove)
        return;
    // One list may serve in more than one role, so each reference is tested on its own and not
    // with an else.
    if (component == m_images)
        SetImages(nullptr);
    if (component == m_disabledImages)
        SetDisabledImages(nullptr);
    if (component == m_hotImages)
        SetHotImages(nullptr);
}

void TToolBar::InsertButton_(TToolButton* button)
{
    button->m_toolBar = this;
    auto at = m_buttons.end();
    // While loading, the arriving order counts and the button goes to the end. Otherwise its Left
    // picks the place: among buttons at 0, 23 and 46, one with Left 30 goes before the one at 46,
    // and one with Left 23 goes before the one at 23.
    if (!ComponentState().Contains(csLoading))
        at = std::find_if(m_buttons.begin(), m_buttons.end(),
                          [&](TToolButton* b) { return b->Left() >= button->Left(); });
    m_buttons.insert(at, button);
    Layout_();
}

void TToolBar::RemoveButton_(TToolButton* button)
{
    m_buttons.erase(std::remove(m_buttons.begin(), m_buttons.end(), button), m_buttons.end());
    button->m_toolBar = nullptr;
    Layout_();
}

void TToolBar::MoveButton_(TToolButton* button, int left)
{
    // The button has to leave the list before the search, because its Left already holds the new
    // value and it would find itself. With buttons at 0, 23 and 46, moving the first to 30 leaves
    // 23 and 46, so it becomes the second.
    m_buttons.erase(std::remove(m_buttons.begin(), m_buttons.end(), button), m_buttons.end());
    const auto at =
        std::find_if(m_buttons.begin(), m_buttons.end(), [&](TToolButton* b) { return b->Left() >= left; });
    m_buttons.insert(at, button);
    Layout_();
}

int TToolBar::ButtonWidthOf_(TToolButton* button)
{
    switch (button->Style()) {
    case tbsSeparator:
    case tbsDivider:
        // A separator or divider keeps the width it was given; ButtonWidth does not apply to it.
        return button->Width();
    default:
        break;
    }
    int width = m_buttonWidth;
    if (m_showCaptions && button->AutoSize()) {
        const bool image = m_images && button->ImageIndex() >= 0 && button->ImageIndex() < m_images->Count();
        const int imageWidth = image ? m_images->Width() : 0;
        const int text =
            button->Caption().IsEmpty() ? 0 : Private::TextMeasure(Font()).Width(button->Caption());
        // With List the image and caption stand side by side, otherwise one above the other. For a
        // 16-pixel image and a 40-pixel caption the content is 16 + 3 + 40 = 59 or max(16, 40) =
        // 40, and the padding makes that 67 or 48. ButtonWidth remains the least width, and a
        // drop-down button adds 14 for its arrow.
        const int content =
            m_list ? imageWidth + (image && text ? kListGap : 0) + text : std::max(imageWidth, text);
        width = std::max(width, content + kCaptionPadding);
    }
    return button->Style() == tbsDropDown ? width + kDropDownArrow : width;
}

void TToolBar::Layout_()
{
    // m_laying stops a layout from starting inside another, and TToolButton::SetBounds tests it
    // too, so that moves made here do not reorder the list.
    if (m_laying || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying))
        return;
    m_laying = true;
    // One alignment pass after all the moves, not one for each button.
    DisableAlign();
    const int room = ClientWidth();
    int x = m_indent;
    int y = 0;
    int rows = 0;
    bool rowOpen = false;
    for (TToolButton* b : m_buttons) {
        if (!b->Visible())
            continue;
        const int w = ButtonWidthOf_(b);
        // Only an open row can wrap, so a button wider than the bar stays at the start of its row
        // and leaves no empty row before it. With 60 pixels of room, no indent and buttons of 23,
        // two fit at 0 and 23; the third would end at 69 and starts the next row.
        if (rowOpen && m_wrapable && x + w > room) {
            x = m_indent;
            y += m_buttonHeight;
            rowOpen = false;
        }
        if (!rowOpen)
            ++rows;
        rowOpen = true;
        // The base version is called by name, which passes by the button's own override and its
        // reordering.
        b->TGraphicControl::SetBounds(x, y, w, m_buttonHeight);
        x += w;
        // A row is counted when its first button is placed, so Wrap on the last visible button
        // adds no row to the height.
        if (b->Wrap()) {
            x = m_indent;
            y += m_buttonHeight;
            rowOpen = false;
        }
    }
    m_rowCount = rows;
    m_laying = false;
    EnableAlign();
    if (m_autoSize) {
        // The frame is what the edges take from the height. One row of 22 with a 2-pixel top edge
        // gives 24, and a bar without visible buttons still keeps one row.
        const int frame = Height() - ClientHeight();
        const int height = std::max(rows, 1) * m_buttonHeight + frame;
        // Setting the height only when it differs lets a layout that Resize starts again come to
        // rest.
        if (height != Height())
            SetBounds(Left(), Top(), Width(), height);
    }
}

void TToolBar::Resize()
{
    TToolWindow::Resize();
    Layout_();
}

void TToolBar::Reframe_()
{
    // The left and right edges change the client width that rows wrap at, so the frame is redone
    // before the layout.
    TToolWindow::Reframe_();
    Layout_();
}

void TToolBar::Loaded()
{
    // The inherited call goes first, because Layout_ returns at once while csLoading is set.
    TToolWindow::Loaded();
    Layout_();
}

} // namespace Vcl
