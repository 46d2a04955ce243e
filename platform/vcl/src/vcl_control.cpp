// TControl and the size constraints: bounds, looks that follow the parent, text,
// mouse input and clicks.
#include "platform/vcl/vcl_controls.h"

#include "platform/vcl/vcl_actionlinks.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_forms.h"
#include "platform/vcl/vcl_menus.h"
#include "vcl_idlewalk.h"
#include "vcl_resources.h"

#include <platform/codepage.h>

#include <algorithm>
#include <vector>

namespace Vcl {

namespace {

constexpr const char* kAlignIdentifiers[] = {"alNone",  "alTop",    "alBottom", "alLeft",
                                             "alRight", "alClient", "alCustom"};
constexpr const char* kAnchorIdentifiers[] = {"akLeft", "akTop", "akRight", "akBottom"};
constexpr const char* kHelpTypeIdentifiers[] = {"htKeyword", "htContext"};
constexpr const char* kBiDiModeIdentifiers[] = {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign",
                                                "bdRightToLeftReadingOnly"};
constexpr const char* kBevelEdgeIdentifiers[] = {"beLeft", "beTop", "beRight", "beBottom"};
constexpr const char* kBevelCutIdentifiers[] = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
constexpr const char* kBevelKindIdentifiers[] = {"bkNone", "bkTile", "bkSoft", "bkFlat"};
constexpr TTypeInfo kTAnchorKindTypeInfo = EnumType("TAnchorKind", kAnchorIdentifiers);
constexpr TTypeInfo kTBevelEdgeTypeInfo = EnumType("TBevelEdge", kBevelEdgeIdentifiers);

// The control the mouse is kept for when it is a graphic control (its parent's window
// holds the capture).
TControl* g_captureControl = nullptr;

} // namespace

const TTypeInfo kTAlignTypeInfo = EnumType("TAlign", kAlignIdentifiers);
const TTypeInfo kTAnchorsTypeInfo = SetType("TAnchors", kTAnchorKindTypeInfo);
const TTypeInfo kTHelpTypeTypeInfo = EnumType("THelpType", kHelpTypeIdentifiers);
const TTypeInfo kTBiDiModeTypeInfo = EnumType("TBiDiMode", kBiDiModeIdentifiers);
const TTypeInfo kTBevelEdgesTypeInfo = SetType("TBevelEdges", kTBevelEdgeTypeInfo);
const TTypeInfo kTBevelCutTypeInfo = EnumType("TBevelCut", kBevelCutIdentifiers);
const TTypeInfo kTBevelKindTypeInfo = EnumType("TBevelKind", kBevelKindIdentifiers);
const TTypeInfo kTCursorTypeInfo = IntegerType("TCursor", otSWord, INT16_MIN, INT16_MAX);
const TTypeInfo kTMouseEventTypeInfo = MethodType<TMouseEvent>("TMouseEvent");
const TTypeInfo kTMouseMoveEventTypeInfo = MethodType<TMouseMoveEvent>("TMouseMoveEvent");
const TTypeInfo kTCanResizeEventTypeInfo = MethodType<TCanResizeEvent>("TCanResizeEvent");
const TTypeInfo kTConstrainedResizeEventTypeInfo =
    MethodType<TConstrainedResizeEvent>("TConstrainedResizeEvent");
const TTypeInfo kTContextPopupEventTypeInfo = MethodType<TContextPopupEvent>("TContextPopupEvent");

// The mouse message's key flags have no bit for Alt, so it is asked from GetKeyState, where a
// negative result means that the key is down. MK_SHIFT with MK_LBUTTON gives {ssShift, ssLeft},
// plus ssAlt if Alt is held.
TShiftState KeysToShiftState(WPARAM keys)
{
    TShiftState shift;
    if (keys & platform::MK_SHIFT)
        shift.Include(ssShift);
    if (keys & platform::MK_CONTROL)
        shift.Include(ssCtrl);
    if (keys & platform::MK_LBUTTON)
        shift.Include(ssLeft);
    if (keys & platform::MK_RBUTTON)
        shift.Include(ssRight);
    if (keys & platform::MK_MBUTTON)
        shift.Include(ssMiddle);
    if (platform::GetKeyState(platform::VK_MENU) < 0)
        shift.Include(ssAlt);
    return shift;
}

TShiftState KeyDataToShiftState(std::int32_t keyData)
{
    TShiftState shift;
    if (platform::GetKeyState(platform::VK_SHIFT) < 0)
        shift.Include(ssShift);
    if (platform::GetKeyState(platform::VK_CONTROL) < 0)
        shift.Include(ssCtrl);
    // Bit 29 of a key message's LParam is the context code, which Windows sets while Alt is held.
    if (keyData & 0x20000000)
        shift.Include(ssAlt);
    return shift;
}

// ---- TSizeConstraints ----------------------------------------------------------------------

TClass TSizeConstraints::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"MaxHeight", &kIntegerTypeInfo, Read<&TSizeConstraints::MaxHeight>,
         Write<&TSizeConstraints::SetMaxHeight>, Default(0)},
        {"MaxWidth", &kIntegerTypeInfo, Read<&TSizeConstraints::MaxWidth>,
         Write<&TSizeConstraints::SetMaxWidth>, Default(0)},
        {"MinHeight", &kIntegerTypeInfo, Read<&TSizeConstraints::MinHeight>,
         Write<&TSizeConstraints::SetMinHeight>, Default(0)},
        {"MinWidth", &kIntegerTypeInfo, Read<&TSizeConstraints::MinWidth>,
         Write<&TSizeConstraints::SetMinWidth>, Default(0)},
    };
    static constexpr TClassInfo kClass = {"TSizeConstraints", &TPersistent::ClassInfo, nullptr, nullptr, {},
                                          kProperties};
    return &kClass;
}

TClass TSizeConstraints::ClassType() const
{
    return ClassInfo();
}

// OnChange fires on a real change alone. TControl hooks it to ConstraintsChanged, so each setter
// may resize the control at once.
void TSizeConstraints::Set_(int& field, int value)
{
    if (field == value)
        return;
    field = value;
    if (OnChange)
        OnChange(this);
}

void TSizeConstraints::SetMaxHeight(int value)
{
    Set_(m_maxHeight, value);
}
void TSizeConstraints::SetMaxWidth(int value)
{
    Set_(m_maxWidth, value);
}
void TSizeConstraints::SetMinHeight(int value)
{
    Set_(m_minHeight, value);
}
void TSizeConstraints::SetMinWidth(int value)
{
    Set_(m_minWidth, value);
}

// The four fields are copied directly and not through the setters, so that OnChange runs once with
// all limits in place and the control is never sized by a half-copied set. A null source or one of
// another class is left to TPersistent::Assign.
void TSizeConstraints::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TSizeConstraints*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    m_maxHeight = other->m_maxHeight;
    m_maxWidth = other->m_maxWidth;
    m_minHeight = other->m_minHeight;
    m_minWidth = other->m_minWidth;
    if (OnChange)
        OnChange(this);
}

// ---- TControl: class record ------------------------------------------------------------------

TClass TControl::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Left", &kIntegerTypeInfo, Read<&TControl::Left>, Write<&TControl::SetLeft>},
        {"Top", &kIntegerTypeInfo, Read<&TControl::Top>, Write<&TControl::SetTop>},
        {"Width", &kIntegerTypeInfo, Read<&TControl::Width>, Write<&TControl::SetWidth>},
        {"Height", &kIntegerTypeInfo, Read<&TControl::Height>, Write<&TControl::SetHeight>},
        {"Cursor", &kTCursorTypeInfo, Read<&TControl::Cursor>, Write<&TControl::SetCursor>, Default(0)},
        {"HelpContext", &kIntegerTypeInfo, Read<&TControl::HelpContext>, Write<&TControl::SetHelpContext>,
         Default(0), StoredBy<&TControl::IsHelpContextStored_>},
        {"HelpKeyword", &kAnsiStringTypeInfo, Read<&TControl::HelpKeyword>, Write<&TControl::SetHelpKeyword>},
        {"HelpType", &kTHelpTypeTypeInfo, Read<&TControl::HelpType>, Write<&TControl::SetHelpType>,
         Default(htContext)},
        {"Hint", &kAnsiStringTypeInfo, Read<&TControl::Hint>, Write<&TControl::SetHint>, NoDefault,
         StoredBy<&TControl::IsHintStored_>},
        {"Action", &ClassTypeInfo<TBasicAction>, Read<&TControl::Action>, Write<&TControl::SetAction>},
    };
    // Dispatch looks handlers up by message number, and a message for which no handler is found
    // goes to DefaultHandler.
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TControl::WMLButtonDown>(platform::WM_LBUTTONDOWN),
        MessageHandler<&TControl::WMLButtonDblClk>(platform::WM_LBUTTONDBLCLK),
        MessageHandler<&TControl::WMLButtonUp>(platform::WM_LBUTTONUP),
        MessageHandler<&TControl::WMRButtonDown>(platform::WM_RBUTTONDOWN),
        MessageHandler<&TControl::WMRButtonDblClk>(platform::WM_RBUTTONDBLCLK),
        MessageHandler<&TControl::WMRButtonUp>(platform::WM_RBUTTONUP),
        MessageHandler<&TControl::WMMButtonDown>(platform::WM_MBUTTONDOWN),
        MessageHandler<&TControl::WMMButtonDblClk>(platform::WM_MBUTTONDBLCLK),
        MessageHandler<&TControl::WMMButtonUp>(platform::WM_MBUTTONUP),
        MessageHandler<&TControl::WMMouseMove>(platform::WM_MOUSEMOVE),
        MessageHandler<&TControl::WMContextMenu>(platform::WM_CONTEXTMENU),
        MessageHandler<&TControl::WMMouseWheel>(platform::WM_MOUSEWHEEL),
        MessageHandler<&TControl::WMCaptureChanged>(platform::WM_CAPTURECHANGED),
        MessageHandler<&TControl::CMMouseWheel>(CM_MOUSEWHEEL),
        MessageHandler<&TControl::CMMouseEnter>(CM_MOUSEENTER),
        MessageHandler<&TControl::CMDrag>(CM_DRAG),
        MessageHandler<&TControl::CMMouseLeave>(CM_MOUSELEAVE),
        MessageHandler<&TControl::CMEnabledChanged>(CM_ENABLEDCHANGED),
        MessageHandler<&TControl::CMVisibleChanged>(CM_VISIBLECHANGED),
        MessageHandler<&TControl::CMFontChanged>(CM_FONTCHANGED),
        MessageHandler<&TControl::CMColorChanged>(CM_COLORCHANGED),
        MessageHandler<&TControl::CMTextChanged>(CM_TEXTCHANGED),
        MessageHandler<&TControl::CMParentFontChanged>(CM_PARENTFONTCHANGED),
        MessageHandler<&TControl::CMParentColorChanged>(CM_PARENTCOLORCHANGED),
        MessageHandler<&TControl::CMParentShowHintChanged>(CM_PARENTSHOWHINTCHANGED),
        MessageHandler<&TControl::CMParentCtl3DChanged>(CM_PARENTCTL3DCHANGED),
        MessageHandler<&TControl::CMParentBiDiModeChanged>(CM_PARENTBIDIMODECHANGED),
        MessageHandler<&TControl::CMHitTest>(CM_HITTEST),
    };
    static constexpr TClassInfo kClass = {
        "TControl", &TComponent::ClassInfo, &ComponentFactory<TControl>, nullptr, {}, kProperties, {}, {},
        kMessages};
    return &kClass;
}

TClass TControl::ClassType() const
{
    return ClassInfo();
}

// ---- TControl: life ------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner)
{
    m_controlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    // Messages start out at the control's own WndProc. Perform compares against exactly this pair
    // of object and method to see whether somebody has replaced it.
    m_windowProc = TWndMethod(this, &TControl::WndProc);
    m_font.OnChange = TNotifyEvent(this, &TControl::FontChanged);
    m_constraints.OnChange = TNotifyEvent(this, &TControl::ConstraintsChanged);
}

TControl::~TControl() = default;

// ClassType is virtual and names the final class only once the constructors are done. Until
// m_dispatchClass is set, Dispatch takes the slower way through TComponent.
void TControl::AfterConstruction()
{
    m_dispatchClass = ClassType();
    TComponent::AfterConstruction();
}

// The capture and the pointers held elsewhere are dropped first, then the control leaves its
// parent while it is still whole. The action link goes before the base teardown, so a Notification
// arriving from there finds no link to act on.
void TControl::Destroy()
{
    if (g_captureControl == this)
        SetCaptureControl(nullptr);
    Private::ForgetMouseControl(this);
    Private::ForgetRunningControl_(this);
    SetParent(nullptr);
    m_actionLink.reset();
    TComponent::Destroy();
}

// ---- parent ------------------------------------------------------------------------------

void TControl::SetParent(TWinControl* parent)
{
    if (m_parent == parent)
        return;
    if (parent == this)
        Private::ErrRes<EInvalidOperation>(Private::IDS_CONTROL_PARENT_SELF);
    if (m_parent)
        m_parent->RemoveControl(this);
    if (parent) {
        parent->InsertControl(this);
        UpdateAnchorRules();
    }
}

TComponent* TControl::GetParentComponent()
{
    return m_parent;
}

// A null parent or one that is not a TWinControl is ignored, and the control stays where it is.
void TControl::SetParentComponent(TComponent* parent)
{
    if (auto* windowed = dynamic_cast<TWinControl*>(parent))
        SetParent(windowed);
}

// csReadingState covers just the reading itself and is cleared on the failing path too. The
// setters for the parent-following looks send nothing while csReading is set, so the parent's
// looks are fetched here afterwards; each handler checks its own flag and ignores the message if
// the control does not follow.
void TControl::ReadState(TReader* reader)
{
    m_controlState.Include(csReadingState);
    try {
        TComponent::ReadState(reader);
    } catch (...) {
        m_controlState.Exclude(csReadingState);
        throw;
    }
    m_controlState.Exclude(csReadingState);
    if (m_parent) {
        Perform(CM_PARENTCOLORCHANGED, 0, 0);
        Perform(CM_PARENTFONTCHANGED, 0, 0);
        Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
        Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
    }
}

void TControl::Loaded()
{
    // The base call clears csLoading and has to come first, since UpdateAnchorRules does nothing
    // while that flag is set.
    TComponent::Loaded();
    UpdateAnchorRules();
}

// Drops the pointers to a popup menu or an action that is going away. The action is cleared
// through SetAction, so that the link goes with it.
void TControl::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_popupMenu)
        m_popupMenu = nullptr;
    if (operation == opRemove && m_actionLink && component == m_actionLink->Action())
        SetAction(nullptr);
}

void TControl::SetPopupMenu(TComponent* value)
{
    SetComponentReference(this, m_popupMenu, value);
}

void TControl::SetName(const AnsiString& name)
{
    // A caption that still shows the name follows it (a new button is captioned as it
    // is named), except while a form file sets both.
    const bool changeText = m_controlStyle.Contains(csSetCaption) && !ComponentState().Contains(csLoading) &&
                            SameBytes(Name(), Text());
    TComponent::SetName(name);
    if (changeText)
        SetText(name);
}

// ---- bounds --------------------------------------------------------------------------------

bool TControl::CanResize(int& newWidth, int& newHeight)
{
    bool resize = true;
    if (OnCanResize)
        OnCanResize(this, newWidth, newHeight, resize);
    return resize;
}

bool TControl::CanAutoSize(int&, int&)
{
    return true;
}

void TControl::ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight)
{
    if (OnConstrainedResize)
        OnConstrainedResize(this, minWidth, minHeight, maxWidth, maxHeight);
}

bool TControl::DoCanResize(int& width, int& height)
{
    return CanResize(width, height);
}

// A limit of zero or less means no limit. With a minimum of 50 and a maximum of 200, a width of
// 300 becomes 200, 20 becomes 50 and 120 stays. OnConstrainedResize may change the limits for this
// one call; the stored constraints are not touched.
void TControl::ApplyConstraints(int& width, int& height)
{
    int minWidth = m_constraints.MinWidth(), minHeight = m_constraints.MinHeight();
    int maxWidth = m_constraints.MaxWidth(), maxHeight = m_constraints.MaxHeight();
    ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
    if (maxWidth > 0 && width > maxWidth)
        width = maxWidth;
    else if (minWidth > 0 && width < minWidth)
        width = minWidth;
    if (maxHeight > 0 && height > maxHeight)
        height = maxHeight;
    else if (minHeight > 0 && height < minHeight)
        height = minHeight;
}

// Works on copies, so that a refusal leaves the caller's width and height as they were. A size
// proposed by CanAutoSize passes through the same question and the same limits as the requested
// one, because it may break either.
bool TControl::CheckNewSize(int& width, int& height)
{
    int w = width, h = height;
    if (!DoCanResize(w, h))
        return false;
    ApplyConstraints(w, h);
    if (m_autoSize) {
        int aw = w, ah = h;
        if (CanAutoSize(aw, ah) && (aw != w || ah != h)) {
            if (!DoCanResize(aw, ah))
                return false;
            ApplyConstraints(aw, ah);
            w = aw;
            h = ah;
        }
    }
    width = w;
    height = h;
    return true;
}

// False covers both a refused size and bounds that turn out unchanged. The comparison comes after
// CheckNewSize, so passing the present bounds is useful: it applies new constraints or a new
// automatic size.
bool TControl::ApplyBounds_(int left, int top, int width, int height, bool& sized)
{
    if (!CheckNewSize(width, height))
        return false;
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return false;
    // Has to be worked out before the fields below are overwritten.
    sized = width != m_width || height != m_height;
    // Invalidate uses the current bounds, so it is called once for the area being left and again,
    // after the change, for the area now covered.
    Invalidate();
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    UpdateAnchorRules();
    Invalidate();
    RequestAlign();
    return true;
}

// Resize follows a change of size and not a mere move, and it is held back while a form file is
// being loaded.
void TControl::SetBounds(int left, int top, int width, int height)
{
    bool sized = false;
    if (ApplyBounds_(left, top, width, height, sized) && sized && !ComponentState().Contains(csLoading))
        Resize();
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

// Passes the present bounds again to have the automatic size worked out anew. ConstraintsChanged
// does the same, but also while loading.
void TControl::AdjustSize()
{
    if (!ComponentState().Contains(csLoading))
        SetBounds(m_left, m_top, m_width, m_height);
}

void TControl::SetAutoSize(bool value)
{
    if (m_autoSize == value)
        return;
    m_autoSize = value;
    if (value)
        AdjustSize();
}

void TControl::ConstraintsChanged(TObject*)
{
    SetBounds(m_left, m_top, m_width, m_height);
}

TRect TControl::ClientRect()
{
    return Rect(0, 0, m_width, m_height);
}

// Keeps the part of the width that is not client area. At a width of 200 with a client width of
// 196, a value of 100 gives 200 - 196 + 100 = 104.
void TControl::SetClientWidth(int value)
{
    SetWidth(m_width - ClientWidth() + value);
}

void TControl::SetClientHeight(int value)
{
    SetHeight(m_height - ClientHeight() + value);
}

// Adds the control's position to the client origin of its parent, and so on upwards: at (10, 20)
// in a parent whose client area starts at (100, 50), the result is (110, 70). Without a parent the
// position itself is taken as screen coordinates.
TPoint TControl::ClientOrigin()
{
    if (!m_parent)
        return Point(m_left, m_top);
    const TPoint origin = m_parent->ClientOrigin();
    return Point(origin.x + m_left, origin.y + m_top);
}

TPoint TControl::ClientToScreen(TPoint point)
{
    const TPoint origin = ClientOrigin();
    return Point(point.x + origin.x, point.y + origin.y);
}

TPoint TControl::ScreenToClient(TPoint point)
{
    const TPoint origin = ClientOrigin();
    return Point(point.x - origin.x, point.y - origin.y);
}

// ---- layout --------------------------------------------------------------------------------

void TControl::RequestAlign()
{
    // A control the parent's alignment places needs no second alignment for it.
    if (m_parent && !m_anchorMove)
        m_parent->AlignControl(this);
}

// The anchors are replaced by those that belong to the new alignment, so anchors set earlier do
// not survive; a caller who wants others sets them afterwards.
void TControl::SetAlign(TAlign value)
{
    if (m_align == value)
        return;
    const TAlign old = m_align;
    m_align = value;
    m_anchors = AnchorAlign(value);
    if (!ComponentState().Contains(csLoading) && value != alCustom && old != alCustom) {
        const auto vertical = [](TAlign a) { return a == alTop || a == alBottom; };
        const auto horizontal = [](TAlign a) { return a == alLeft || a == alRight; };
        // Turning a bar from the top to the side turns its size with it.
        if ((vertical(old) && horizontal(value)) || (horizontal(old) && vertical(value)))
            SetBounds(m_left, m_top, m_height, m_width);
        else
            AdjustSize();
    }
    RequestAlign();
}

void TControl::SetAnchors(TAnchors value)
{
    if (m_anchors == value)
        return;
    m_anchors = value;
    UpdateAnchorRules();
}

// Records what is needed to place the control when its parent changes size. It is skipped while
// the parent's alignment is moving the control, as the reference would otherwise shift with every
// move, and while loading, when positions are not final; Loaded makes up for the latter.
void TControl::UpdateAnchorRules()
{
    if (m_anchorMove || ComponentState().Contains(csLoading))
        return;
    // A control held at the left and top does not move with its parent's size, so no reference
    // size is kept for it.
    if (m_anchors == TAnchors{akLeft, akTop}) {
        m_originalParentSize = Point(0, 0);
        return;
    }
    // For a control at left 10 with a width of 80, anchoring on both sides stores the width 80,
    // the right side alone stores the left edge 10, and without the right side the centre, 10 + 40
    // = 50, is stored. The vertical rule below works in the same way.
    if (m_anchors.Contains(akRight))
        m_anchorRules.x = m_anchors.Contains(akLeft) ? m_width : m_left;
    else
        m_anchorRules.x = m_left + m_width / 2;
    if (m_anchors.Contains(akBottom))
        m_anchorRules.y = m_anchors.Contains(akTop) ? m_height : m_top;
    else
        m_anchorRules.y = m_top + m_height / 2;
    if (m_parent) {
        const TRect client = m_parent->ClientRect();
        m_originalParentSize = Point(client.right, client.bottom);
    }
}

// ---- state ---------------------------------------------------------------------------------

void TControl::SetVisible(bool value)
{
    if (m_visible == value)
        return;
    m_visible = value;
    Private::IdleWalkChanged_();
    Perform(CM_VISIBLECHANGED, value ? 1 : 0, 0);
    RequestAlign();
}

void TControl::SetEnabled(bool value)
{
    if (m_enabled == value)
        return;
    m_enabled = value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

// Asks up the chain of parents, so a hidden parent makes its children count as not showing,
// whatever their own Visible says.
bool TControl::Showing()
{
    return m_visible && m_parent && m_parent->Showing();
}

// ---- text ----------------------------------------------------------------------------------

AnsiString TControl::Text()
{
    const auto length = Perform(platform::WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0)
        return AnsiString();
    // WM_GETTEXT counts the terminator in the buffer size but not in its result. For "OK" the
    // length is 2, the buffer 3 and the result 2. The clamp below keeps an answer that is negative
    // or too large from giving a wrong size.
    std::u16string buffer(std::size_t(length) + 1, u'\0');
    const auto got =
        Perform(platform::WM_GETTEXT, WPARAM(buffer.size()), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(std::size_t(std::clamp<LRESULT>(got, 0, length)));
    const std::string narrow = platform::Encode(platform::kCp1252, buffer);
    return AnsiString(narrow.data(), int(narrow.size()));
}

// An unchanged text sends no message at all. c_str() is checked because a string_view must not be
// built from a null pointer, and the wide string has to live until Perform returns, since the
// message carries just its address.
void TControl::SetText(const AnsiString& value)
{
    if (SameBytes(Text(), value))
        return;
    const std::u16string wide = platform::Decode(
        platform::kCp1252, std::string_view(value.c_str() ? value.c_str() : "", value.Length()));
    Perform(platform::WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    Perform(CM_TEXTCHANGED, 0, 0);
}

// ---- looks ---------------------------------------------------------------------------------

void TControl::SetColor(TColor value)
{
    if (m_color == value)
        return;
    m_color = value;
    m_parentColor = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

// While the control is being read no message is sent; ReadState sends it at the end, when the
// remaining properties are in place. The other SetParent... switches for looks hold back in the
// same way.
void TControl::SetParentColor(bool value)
{
    if (m_parentColor == value)
        return;
    m_parentColor = value;
    if (value && m_parent && !ComponentState().Contains(csReading))
        Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

// m_settingFont tells a font copied from the parent from a change made to the control itself. Only
// the latter stops the control from following its parent.
void TControl::FontChanged(TObject*)
{
    if (!m_settingFont)
        m_parentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool value)
{
    if (m_parentFont == value)
        return;
    m_parentFont = value;
    if (value && m_parent && !ComponentState().Contains(csReading))
        Perform(CM_PARENTFONTCHANGED, 0, 0);
}

// Unlike SetColor, this clears the parent flag even if the value stays the same: an explicit
// setting counts as the control's own. SetCtl3D and SetBiDiMode follow the same rule.
void TControl::SetShowHint(bool value)
{
    if (m_showHint != value) {
        m_showHint = value;
        Perform(CM_SHOWHINTCHANGED, 0, 0);
    }
    m_parentShowHint = false;
}

void TControl::SetParentShowHint(bool value)
{
    if (m_parentShowHint == value)
        return;
    m_parentShowHint = value;
    if (value && m_parent && !ComponentState().Contains(csReading))
        Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetCtl3D(bool value)
{
    if (m_ctl3D != value) {
        m_ctl3D = value;
        Perform(CM_CTL3DCHANGED, 0, 0);
    }
    m_parentCtl3D = false;
}

void TControl::SetParentCtl3D(bool value)
{
    if (m_parentCtl3D == value)
        return;
    m_parentCtl3D = value;
    if (value && m_parent && !ComponentState().Contains(csReading))
        Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

void TControl::SetBiDiMode(TBiDiMode value)
{
    if (m_biDiMode != value) {
        m_biDiMode = value;
        Perform(CM_BIDIMODECHANGED, 0, 0);
    }
    m_parentBiDiMode = false;
}

void TControl::SetParentBiDiMode(bool value)
{
    if (m_parentBiDiMode == value)
        return;
    m_parentBiDiMode = value;
    if (value && m_parent && !ComponentState().Contains(csReading))
        Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
}

void TControl::SetCursor(TCursor value)
{
    if (m_cursor == value)
        return;
    m_cursor = value;
    Perform(CM_CURSORCHANGED, 0, 0);
}

// With a nonzero WParam the sender passes the font itself in LParam; with zero, as ReadState sends
// it, the font is taken from the parent. Without either there is nothing to follow.
void TControl::CMParentFontChanged(TMessage& message)
{
    if (!m_parentFont)
        return;
    TFont* font =
        message.WParam ? reinterpret_cast<TFont*>(message.LParam) : (m_parent ? m_parent->Font() : nullptr);
    if (!font)
        return;
    // Assign raises FontChanged, which would clear m_parentFont without this flag. It is reset
    // when Assign throws as well, or later changes by the user of the control would be taken for
    // the parent's.
    m_settingFont = true;
    try {
        m_font.Assign(font);
    } catch (...) {
        m_settingFont = false;
        throw;
    }
    m_settingFont = false;
}

// SetColor clears m_parentColor, so the flag is set again afterwards; while CM_COLORCHANGED is
// being handled it reads false. WParam chooses the source as it does for the font, and without a
// parent the control's own colour is used, which changes nothing.
void TControl::CMParentColorChanged(TMessage& message)
{
    if (!m_parentColor)
        return;
    const TColor color = message.WParam ? TColor(message.LParam) : (m_parent ? m_parent->m_color : m_color);
    SetColor(color);
    m_parentColor = true;
}

// The value is taken through the normal setter, which ends the following, and the flag is then
// restored. The two handlers below do the same for their properties.
void TControl::CMParentShowHintChanged(TMessage&)
{
    if (!m_parentShowHint || !m_parent)
        return;
    SetShowHint(m_parent->m_showHint);
    m_parentShowHint = true;
}

void TControl::CMParentCtl3DChanged(TMessage&)
{
    if (!m_parentCtl3D || !m_parent)
        return;
    SetCtl3D(m_parent->m_ctl3D);
    m_parentCtl3D = true;
}

void TControl::CMParentBiDiModeChanged(TMessage&)
{
    if (!m_parentBiDiMode || !m_parent)
        return;
    SetBiDiMode(m_parent->m_biDiMode);
    m_parentBiDiMode = true;
}

void TControl::CMEnabledChanged(TMessage&)
{
    Invalidate();
}

void TControl::CMVisibleChanged(TMessage&)
{
    // Visibility is passed as true because m_visible is already false when a control has just been
    // hidden, and the area it leaves still needs painting. It counts as opaque only while it is
    // shown: a hidden control no longer covers its background, which therefore has to be erased.
    InvalidateControl(true, m_visible && m_controlStyle.Contains(csOpaque));
}

// The automatic size may depend on the font, so it is worked out again; CMTextChanged does this
// for the text.
void TControl::CMFontChanged(TMessage&)
{
    Invalidate();
    if (m_autoSize)
        AdjustSize();
}

void TControl::CMColorChanged(TMessage&)
{
    Invalidate();
}

void TControl::CMTextChanged(TMessage&)
{
    Invalidate();
    if (m_autoSize)
        AdjustSize();
}

// Every point asked about counts as part of the control, unless a derived class answers this
// message differently.
void TControl::CMHitTest(TMessage& message)
{
    message.Result = platform::HTCLIENT;
}

// ---- messages ------------------------------------------------------------------------------

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage message{msg, wParam, lParam, 0};
    // The window procedure nobody replaced is called as the virtual function it is.
    static const TWndMethod::Member kWndProc = static_cast<TWndMethod::Member>(&TControl::WndProc);
    if (m_windowProc.Data() == this && m_windowProc.Code() == kWndProc)
        WndProc(message);
    else
        m_windowProc(message);
    return message.Result;
}

void TControl::Dispatch(TMessage& message)
{
    if (!m_dispatchClass) {
        TComponent::Dispatch(message);
        return;
    }
    // A cache of eight slots for each control, chosen by the low three bits of the message number.
    // WM_LBUTTONDOWN (0x201) and WM_MBUTTONDBLCLK (0x209) both use slot 1 and replace each other,
    // so the stored number is compared first. A failed search is kept as a null entry and is not
    // repeated either.
    DispatchSlot_& slot = m_dispatchCache[message.Msg & 7];
    if (slot.msg != message.Msg) {
        slot.entry = FindMessageHandler(m_dispatchClass, message.Msg);
        slot.msg = message.Msg;
    }
    if (slot.entry)
        slot.entry->Handler(this, message);
    else
        DefaultHandler(message);
}

void TControl::WndProc(TMessage& message)
{
    switch (message.Msg) {
    // The double click lies 2 above the press for all three buttons, so one subtraction serves
    // them all: 0x203 becomes 0x201, 0x206 becomes 0x204 and 0x209 becomes 0x207.
    case platform::WM_LBUTTONDBLCLK:
    case platform::WM_RBUTTONDBLCLK:
    case platform::WM_MBUTTONDBLCLK:
        // Without double clicks the second press is a press like the first.
        if (!m_controlStyle.Contains(csDoubleClicks))
            message.Msg -= platform::WM_LBUTTONDBLCLK - platform::WM_LBUTTONDOWN;
        break;
    default:
        break;
    }
    Dispatch(message);
}

// Holds the text of a control that has no window of its own. m_text is in code page 1252 while the
// messages carry UTF-16, so each case converts. Messages not listed leave the result untouched.
void TControl::DefaultHandler(TMessage& message)
{
    switch (message.Msg) {
    case platform::WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char16_t*>(message.LParam);
        const std::size_t size = message.WParam;
        if (!buffer || size == 0) {
            message.Result = 0;
            return;
        }
        const std::u16string wide = platform::Decode(
            platform::kCp1252, std::string_view(m_text.c_str() ? m_text.c_str() : "", m_text.Length()));
        // One place is kept for the terminator: with a buffer of 4, "Hello" is cut to "Hel" and
        // the result is 3.
        const std::size_t n = std::min(wide.size(), size - 1);
        std::copy_n(wide.data(), n, buffer);
        buffer[n] = u'\0';
        message.Result = LRESULT(n);
        return;
    }
    case platform::WM_GETTEXTLENGTH:
        // Counted after decoding, so that the length is in the same UTF-16 units that WM_GETTEXT
        // copies.
        message.Result =
            LRESULT(platform::Decode(platform::kCp1252,
                                     std::string_view(m_text.c_str() ? m_text.c_str() : "", m_text.Length()))
                        .size());
        return;
    case platform::WM_SETTEXT: {
        // A null pointer sets an empty text.
        const auto* text = reinterpret_cast<const char16_t*>(message.LParam);
        const std::string narrow =
            platform::Encode(platform::kCp1252, text ? std::u16string_view(text) : u"");
        m_text = AnsiString(narrow.data(), int(narrow.size()));
        message.Result = 1;
        return;
    }
    default:
        break;
    }
}

// ---- mouse ---------------------------------------------------------------------------------

TControl* TControl::CaptureControl()
{
    TControl* control = TWinControl::FindControl(platform::GetCapture());
    if (control && g_captureControl && g_captureControl->m_parent == control)
        return g_captureControl;
    return control;
}

void TControl::SetCaptureControl(TControl* control)
{
    // Releasing makes Windows send WM_CAPTURECHANGED to the window that had the capture, and
    // WMCaptureChanged may clear g_captureControl. The new control is therefore recorded after
    // this call and not before it.
    platform::ReleaseCapture();
    g_captureControl = nullptr;
    if (!control)
        return;
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (!windowed) {
        // A graphic control without a parent has no window that could hold the capture, so the
        // call ends with the capture merely released.
        if (!control->m_parent)
            return;
        g_captureControl = control;
        windowed = control->m_parent;
    }
    platform::SetCapture(windowed->Handle());
}

bool TControl::MouseCapture()
{
    return CaptureControl() == this;
}

// Acts on a difference only. Passing false to a control that does not hold the capture thus leaves
// the capture of another control alone.
void TControl::SetMouseCapture(bool value)
{
    if (MouseCapture() != value)
        SetCaptureControl(value ? this : nullptr);
}

void TControl::Click()
{
    // A handler of the control's own takes precedence over the action. When OnClick is the very
    // handler that the action has as its OnExecute, the click goes through the link instead, so
    // that the action runs it.
    if (OnClick && (!m_actionLink || OnClick != m_actionLink->Action()->OnExecute()))
        OnClick(this);
    else if (m_actionLink)
        m_actionLink->Execute(this);
    else if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::DoContextPopup(TPoint mousePos, bool& handled)
{
    if (OnContextPopup)
        OnContextPopup(this, mousePos, handled);
}

// csNoStdEvents suppresses the mouse events but not the handling of the message that comes before.
// The shift argument adds what the message's key flags do not tell, such as ssDouble.
void TControl::DoMouseDown(TMessage& message, TMouseButton button, TShiftState shift)
{
    if (m_controlStyle.Contains(csNoStdEvents))
        return;
    const TWMMouse mouse(message);
    MouseDown(button, KeysToShiftState(mouse.Keys()) + shift, mouse.XPos(), mouse.YPos());
}

void TControl::DoMouseUp(TMessage& message, TMouseButton button)
{
    if (m_controlStyle.Contains(csNoStdEvents))
        return;
    const TWMMouse mouse(message);
    MouseUp(button, KeysToShiftState(mouse.Keys()), mouse.XPos(), mouse.YPos());
}

// The message arrives at the window that lost the capture, so a graphic child it was holding the
// mouse for is forgotten here.
void TControl::WMCaptureChanged(TMessage& message)
{
    if (g_captureControl && g_captureControl->m_parent == this)
        g_captureControl = nullptr;
    DefaultHandler(message);
}

// True tells the caller that the press is used up: it then skips the default handling, the capture
// and the mouse events. At design time no drag is started.
bool TControl::BeginAutoDrag_()
{
    if (m_dragMode != dmAutomatic || ComponentState().Contains(csDesigning))
        return false;
    // The press starts the drag in place of its own handling.
    BeginDrag(Mouse->DragImmediate(), Mouse->DragThreshold());
    return true;
}

void TControl::WMLButtonDown(TMessage& message)
{
    SendCancelMode(this);
    if (BeginAutoDrag_())
        return;
    m_controlState.Include(csLButtonDown);
    DefaultHandler(message);
    if (m_controlStyle.Contains(csCaptureMouse))
        SetMouseCapture(true);
    // The press only prepares the click; WMLButtonUp completes it if the button is released over
    // the control. This is done before OnMouseDown runs, so the handler sees the state as it will
    // be.
    if (m_controlStyle.Contains(csClickEvents))
        m_controlState.Include(csClicked);
    DoMouseDown(message, mbLeft, {});
}

// csClicked is not set here, so the release that follows gives no further Click. A double click
// thus runs as press, release with Click, this message with DblClick and MouseDown carrying
// ssDouble, and a release with MouseUp alone.
void TControl::WMLButtonDblClk(TMessage& message)
{
    SendCancelMode(this);
    if (BeginAutoDrag_())
        return;
    m_controlState.Include(csLButtonDown);
    DefaultHandler(message);
    if (m_controlStyle.Contains(csCaptureMouse))
        SetMouseCapture(true);
    if (m_controlStyle.Contains(csClickEvents))
        DblClick();
    DoMouseDown(message, mbLeft, {ssDouble});
}

void TControl::WMLButtonUp(TMessage& message)
{
    m_controlState.Exclude(csLButtonDown);
    DefaultHandler(message);
    // The capture is given up before Click, so that a handler which opens a dialog does not run
    // with the mouse still held by this control.
    if (m_controlStyle.Contains(csCaptureMouse))
        SetMouseCapture(false);
    if (m_controlState.Contains(csClicked)) {
        // Cleared before Click is called, so that one press leads to one click even if the handler
        // lets further messages in.
        m_controlState.Exclude(csClicked);
        const TWMMouse mouse(message);
        const TRect client = ClientRect();
        // Under capture the release can come from anywhere, with negative coordinates too. The
        // right and bottom edges are outside: in a control 75 wide, x = 74 still clicks and x = 75
        // does not.
        if (mouse.XPos() >= client.left && mouse.XPos() < client.right && mouse.YPos() >= client.top &&
            mouse.YPos() < client.bottom)
            Click();
    }
    DoMouseUp(message, mbLeft);
}

// The right and middle buttons go through the default handling and the mouse events; they take no
// capture, start no drag and lead to no Click.
void TControl::WMRButtonDown(TMessage& message)
{
    DefaultHandler(message);
    DoMouseDown(message, mbRight, {});
}

void TControl::WMRButtonDblClk(TMessage& message)
{
    DefaultHandler(message);
    DoMouseDown(message, mbRight, {ssDouble});
}

void TControl::WMRButtonUp(TMessage& message)
{
    DefaultHandler(message);
    DoMouseUp(message, mbRight);
}

void TControl::WMMButtonDown(TMessage& message)
{
    DefaultHandler(message);
    DoMouseDown(message, mbMiddle, {});
}

void TControl::WMMButtonDblClk(TMessage& message)
{
    DefaultHandler(message);
    DoMouseDown(message, mbMiddle, {ssDouble});
}

void TControl::WMMButtonUp(TMessage& message)
{
    DefaultHandler(message);
    DoMouseUp(message, mbMiddle);
}

void TControl::WMMouseMove(TMessage& message)
{
    DefaultHandler(message);
    if (m_controlStyle.Contains(csNoStdEvents))
        return;
    const TWMMouse mouse(message);
    MouseMove(KeysToShiftState(mouse.Keys()), mouse.XPos(), mouse.YPos());
}

// OnContextPopup is asked first and may settle the matter; then comes the control's own popup
// menu, and DefaultHandler gets the message if there is none or it does not open by itself. A
// result of 1 reports it as handled. The message carries screen coordinates, while the event gets
// client ones.
void TControl::WMContextMenu(TMessage& message)
{
    const TPoint screen =
        Point(platform::GET_X_LPARAM(message.LParam), platform::GET_Y_LPARAM(message.LParam));
    // (-1, -1): from the keyboard; the handler gets it as it is, and the menu opens
    // at the control's client origin.
    const bool fromKeys = screen.x == -1 && screen.y == -1;
    bool handled = false;
    DoContextPopup(fromKeys ? screen : ScreenToClient(screen), handled);
    if (handled) {
        message.Result = 1;
        return;
    }
    auto* popup = dynamic_cast<TPopupMenu*>(m_popupMenu);
    if (!popup || !popup->AutoPopup()) {
        DefaultHandler(message);
        return;
    }
    const TPoint at = fromKeys ? ClientToScreen(Point(0, 0)) : screen;
    popup->SetPopupComponent(this);
    popup->Popup(at.x, at.y);
    message.Result = 1;
}

// ---- painting ------------------------------------------------------------------------------

void TControl::InvalidateControl(bool isVisible, bool isOpaque)
{
    if (!m_parent || !m_parent->HandleAllocated() || !(isVisible || ComponentState().Contains(csDesigning)))
        return;
    const TRect r = BoundsRect();
    platform::InvalidateRect(m_parent->m_handle, &r, !(isOpaque || m_parent->m_doubleBuffered));
}

void TControl::Invalidate()
{
    InvalidateControl(m_visible, m_controlStyle.Contains(csOpaque));
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

// Pending painting belongs to a window, so the request is handed up to the parent; without one
// there is nothing to paint.
void TControl::Update()
{
    if (m_parent)
        m_parent->Update();
}

void TControl::Changed()
{
    Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this));
}

// Windowed and graphic controls are kept in separate lists, each running from back to front, so
// the order changes among controls of the same kind. In A, B, C, bringing A to the front gives B,
// C, A. A control that is already last returns early.
void TControl::BringToFront()
{
    if (!m_parent)
        return;
    auto* windowed = dynamic_cast<TWinControl*>(this);
    std::vector<TControl*>& list = windowed ? m_parent->m_winControls : m_parent->m_controls;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end() || it + 1 == list.end())
        return;
    list.erase(it);
    list.push_back(this);
    Private::IdleWalkChanged_();
    // The native window order has to follow the list. A window not yet created needs no call, and
    // the flags leave its position, size and activation as they are.
    if (windowed && windowed->m_handle)
        platform::SetWindowPos(windowed->m_handle, platform::HWND_TOP, 0, 0, 0, 0,
                               platform::SWP_NOMOVE | platform::SWP_NOSIZE | platform::SWP_NOACTIVATE);
    Invalidate();
}

// The mirror of BringToFront: the start of the list is the back, so sending C back in A, B, C
// gives C, A, B.
void TControl::SendToBack()
{
    if (!m_parent)
        return;
    auto* windowed = dynamic_cast<TWinControl*>(this);
    std::vector<TControl*>& list = windowed ? m_parent->m_winControls : m_parent->m_controls;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end() || it == list.begin())
        return;
    list.erase(it);
    list.insert(list.begin(), this);
    Private::IdleWalkChanged_();
    if (windowed && windowed->m_handle)
        platform::SetWindowPos(windowed->m_handle, platform::HWND_BOTTOM, 0, 0, 0, 0,
                               platform::SWP_NOMOVE | platform::SWP_NOSIZE | platform::SWP_NOACTIVATE);
    Invalidate();
}

// Gives out the parent's device context, set up so that (0, 0) is the control's top left corner.
// The window it belongs to comes back through the argument. Without a parent there is no context
// to share and the call throws.
platform::HDC TControl::GetDeviceContext(platform::HWND& window)
{
    if (!m_parent)
        Private::ErrRes<EInvalidOperation>(Private::IDS_PARENT_REQUIRED, Name());
    const platform::HDC dc = m_parent->GetDeviceContext(window);
    platform::SetViewportOrgEx(dc, m_left, m_top, nullptr);
    // The clip rectangle is in logical coordinates, so the origin has to be moved first; otherwise
    // the parent's corner would be clipped to and not the control's area.
    platform::IntersectClipRect(dc, 0, 0, m_width, m_height);
    return dc;
}

} // namespace Vcl
