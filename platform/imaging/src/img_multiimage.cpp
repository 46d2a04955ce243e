// The image view: geometry, painting by nearest-neighbour sampling, scroll bars, the
// grab hand and zooming by click.
#include "platform/imaging/multiimage.h"

#include "platform/imaging/graphics.h"

#include <platform/gdi.h>
#include <platform/vcl/vcl_filestreams.h>
#include <platform/winuser.h>

#include <algorithm>
#include <cmath>

namespace Imaging {

using namespace Vcl;

namespace {

// In percent: at the limit one image pixel covers 32 x 32 client pixels. It bounds the stored
// zoom, not the scale that a best fit works out.
constexpr int kMaxZoom = 3200;

// A 16 x 16 cursor from rows of text: 'X' black, '.' white, anything else clear.
platform::HCURSOR MakeCursor(const char* const (&rows)[16], int hotX, int hotY)
{
    // A monochrome cursor is one bitmap twice its height: the AND mask above the XOR
    // one, rows padded to 16 bits.
    std::uint8_t bits[2 * 16 * 2] = {};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const char c = rows[y][x];
            // The leftmost pixel is the highest bit of its byte. For x = 10, y = 3 the bit is
            // 0x20, in byte 7 of the AND mask and byte 39 of the XOR mask, which begins 32 bytes
            // later.
            const std::uint8_t bit = std::uint8_t(0x80 >> (x % 8));
            std::uint8_t& andBits = bits[y * 2 + x / 8];
            std::uint8_t& xorBits = bits[(16 + y) * 2 + x / 8];
            // 'X' sets neither bit: AND 0 and XOR 0 give black. '.' sets the XOR bit alone, which
            // gives white.
            if (c != 'X' && c != '.')
                andBits |= bit; // transparent: AND 1, XOR 0
            else if (c == '.')
                xorBits |= bit;
        }
    }
    const platform::HBITMAP mask = platform::CreateBitmap(16, 32, 1, 1, bits);
    platform::ICONINFO info{};
    // Zero asks for a cursor instead of an icon; only then does the hot spot count.
    info.fIcon = 0;
    info.xHotspot = ::DWORD(hotX);
    info.yHotspot = ::DWORD(hotY);
    info.hbmMask = mask;
    const platform::HICON cursor = platform::CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copy of the bitmap, so the mask can go at once.
    platform::DeleteObject(mask);
    return reinterpret_cast<platform::HCURSOR>(cursor);
}

// Every row has to be 16 characters long, since MakeCursor reads by index and does not look for
// the end of the string.
constexpr const char* kOpenHand[16] = {
    "       XX       ", "   XX X..XXX    ", "  X..XX..X..X   ", "  X..XX..X..X X ",
    "   X..X..X..XX.X", "   X..X..X..X..X", " XX X.......X..X", "X..XX.........X ",
    "X...X........X  ", " X...........X  ", "  X..........X  ", "  X.........X   ",
    "   X........X   ", "    X.......X   ", "     X......X   ", "                ",
};
constexpr const char* kClosedHand[16] = {
    "                ", "                ", "                ", "    XX XX XX    ",
    "   X..X..X..XX  ", "   X.........X.X", "    X..........X", "   XX..........X",
    "  X............X", "  X...........X ", "  X...........X ", "   X..........X ",
    "    X........X  ", "     X.......X  ", "     X.......X  ", "                ",
};

} // namespace

TClass TPMultiImage::ClassInfo()
{
    using T = TPMultiImage;
    namespace P = ControlProps;
    // The defaults repeat the initial values of the members in the class, and a property at its
    // default is left out of a stored form. Changing one without the other would alter how stored
    // forms load.
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        {"BestFit", &kBooleanTypeInfo, Read<&T::BestFit>, Write<&T::SetBestFit>, Default(false)},
        {"Center", &kBooleanTypeInfo, Read<&T::Center>, Write<&T::SetCenter>, Default(true)},
        {"Color", &kTColorTypeInfo, Read<&TControl::Color>, Write<&TControl::SetColor>, Default(clBtnFace),
         StoredBy<&TControl::IsColorStored_>},
        P::Constraints,
        P::Enabled,
        {"GrabHandCursor", &kBooleanTypeInfo, Read<&T::GrabHandCursor>, Write<&T::SetGrabHandCursor>,
         Default(true)},
        {"ImageName", &kAnsiStringTypeInfo, Read<&T::ImageName>, Write<&T::SetImageName>},
        {"PanMode", &kBooleanTypeInfo, Read<&T::PanMode>, Write<&T::SetPanMode>, Default(true)},
        P::ParentColor,
        P::ParentShowHint,
        {"Picture", &ClassTypeInfo<TPicture>, Read<&T::Picture>, Write<&T::SetPicture>, NoDefault,
         StoredBy<&T::IsPictureStored_>},
        P::PopupMenu,
        {"ScrollBarWidth", &kIntegerTypeInfo, Read<&T::ScrollBarWidth>, Write<&T::SetScrollBarWidth>,
         Default(12)},
        {"Scrolling", &kBooleanTypeInfo, Read<&T::Scrolling>, Write<&T::SetScrolling>, Default(true)},
        P::ShowHint,
        P::Visible,
        {"Zoom", &kIntegerTypeInfo, Read<&T::Zoom>, Write<&T::SetZoom>, Default(100)},
        {"ZoomStep", &kIntegerTypeInfo, Read<&T::ZoomStep>, Write<&T::SetZoomStep>, Default(10)},
        {"OnChange", &kTNotifyEventTypeInfo, Read<&T::OnChange>, Write<&T::OnChange>},
        P::OnClick,
        P::OnDblClick,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        {"OnZoomChange", &kTNotifyEventTypeInfo, Read<&T::OnZoomChange>, Write<&T::OnZoomChange>},
    };
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&T::WMHScroll>(platform::WM_HSCROLL),
        MessageHandler<&T::WMVScroll>(platform::WM_VSCROLL),
        MessageHandler<&T::WMSetCursor>(platform::WM_SETCURSOR),
    };
    static constexpr TClassInfo kClass = {"TPMultiImage",
                                          &TCustomControl::ClassInfo,
                                          &ComponentFactory<TPMultiImage>,
                                          nullptr,
                                          {},
                                          kProperties,
                                          {},
                                          {},
                                          kMessages};
    return &kClass;
}

TClass TPMultiImage::ClassType() const
{
    return ClassInfo();
}

TPMultiImage::TPMultiImage(TComponent* owner) : TCustomControl(owner), m_picture(CreateOwned<TPicture>())
{
    // Paint fills the whole client, so the background need not be erased first, which would
    // flicker.
    m_controlStyle.Include(csOpaque);
    // Changes made directly through Picture() arrive in PictureChanged_ as well, not only those
    // made by the view's own methods.
    m_picture->OnChange = TNotifyEvent(this, &TPMultiImage::PictureChanged_);
    SetColor(clBtnFace);
    SetBounds(Left(), Top(), 105, 105);
}

TPMultiImage::~TPMultiImage()
{
    // Disconnected first, so that the picture cannot call into a view that is already being
    // destroyed.
    m_picture->OnChange = nullptr;
}

platform::HCURSOR TPMultiImage::HandCursor(bool closed)
{
    // Made on first use and then shared by all views, so no caller may destroy them. Both hands
    // have the same hot spot, so the pointer does not jump when the button goes down.
    static const platform::HCURSOR open = MakeCursor(kOpenHand, 8, 8);
    static const platform::HCURSOR shut = MakeCursor(kClosedHand, 8, 8);
    return closed ? shut : open;
}

// ---- the picture ---------------------------------------------------------------------

bool TPMultiImage::Empty() const
{
    TGraphic* graphic = m_picture->Graphic();
    return !graphic || graphic->Empty();
}

void TPMultiImage::LoadFromFile(const AnsiString& fileName)
{
    // Loading and decoding happen in a temporary picture. If either raises, m_picture has not been
    // touched; if both succeed, Assign brings the decoded pixels along.
    TPicture loaded;
    loaded.LoadFromFile(fileName);
    if (auto* image = dynamic_cast<TFileImage*>(loaded.Graphic()))
        image->Decode(); // refused here, before the view lets go of what it shows
    m_picture->Assign(&loaded);
    m_imageName = fileName;
}

void TPMultiImage::SetImageName(const AnsiString& value)
{
    if (value.IsEmpty()) {
        Clear();
        return;
    }
    // Outside form loading the exception goes on to the caller.
    if (!ComponentState().Contains(csLoading)) {
        LoadFromFile(value);
        return;
    }
    // A form names its file: one gone or broken since leaves the view empty, and
    // the form loads.
    try {
        LoadFromFile(value);
    } catch (const Exception&) {
        m_picture->Assign(nullptr);
        // The name is kept although nothing is shown, so a form saved again still names its file
        // and stores no picture data.
        m_imageName = value;
    }
}

void TPMultiImage::Clear()
{
    // Emptied before the picture, because Assign leads to OnChange and a handler should not find
    // the old name with an empty view.
    m_imageName = AnsiString();
    m_picture->Assign(nullptr);
}

void TPMultiImage::ToolBarsChanged_()
{
    for (TControl* bar : m_toolBars)
        bar->Invalidate();
}

// What was derived from the old image goes: the rendered copy, the scroll position and a drag in
// progress. The zoom stays. OnChange comes last, when the layout already fits the new image.
void TPMultiImage::PictureChanged_(TObject*)
{
    ToolBarsChanged_();
    m_rendered.reset();
    m_scrollX = m_scrollY = 0;
    m_dragging = false;
    Layout_();
    Invalidate();
    if (OnChange)
        OnChange(this);
}

// ---- geometry ------------------------------------------------------------------------

TRect TPMultiImage::Client_()
{
    // The rectangle starts at 0, 0, so the other methods use its right and bottom as width and
    // height.
    return ClientRect();
}

// The scale stays a fraction, so that painting, hit testing and layout divide the same whole
// numbers and do not drift apart by rounding.
TPMultiImage::Scale TPMultiImage::Scale_()
{
    const std::int64_t iw = ImageWidth(), ih = ImageHeight();
    // Without an image there is nothing to fit, and a width or height of 0 would become a
    // denominator.
    if (!m_bestFit || iw <= 0 || ih <= 0)
        return {m_zoom, 100};
    const TRect client = Client_();
    // A client shrunk to nothing counts as one pixel. A numerator of 0 would make the inverse
    // mapping in Paint and ZoomAt_ divide by zero.
    const std::int64_t cw = std::max<std::int64_t>(client.right, 1),
                       ch = std::max<std::int64_t>(client.bottom, 1);
    // The smaller of cw / iw and ch / ih, compared without division.
    if (cw * ih <= ch * iw)
        return {cw, iw};
    // The height is the tighter side. For an image of 300 x 400 in a client of 200 x 200, 200 *
    // 400 is more than 200 * 300, so the scale is 200 / 400 and the image is drawn 150 x 200.
    return {ch, ih};
}

// Multiplies in 64 bits before dividing, so rounding happens once: 333 pixels at 50 % give 16650 /
// 100 = 166.
TPoint TPMultiImage::DrawnSize_()
{
    const Scale s = Scale_();
    return {int(std::int64_t(ImageWidth()) * s.num / s.den),
            int(std::int64_t(ImageHeight()) * s.num / s.den)};
}

// The scroll position is already taken off. With Center, a drawn width of 61 in a client of 100
// starts at 39 / 2 = 19.
TRect TPMultiImage::ImageRect()
{
    const TPoint drawn = DrawnSize_();
    const TRect client = Client_();
    const int left = m_center && drawn.x < client.right ? (client.right - drawn.x) / 2 : 0;
    const int top = m_center && drawn.y < client.bottom ? (client.bottom - drawn.y) / 2 : 0;
    return {left - m_scrollX, top - m_scrollY, left - m_scrollX + drawn.x, top - m_scrollY + drawn.y};
}

int TPMultiImage::Zoom() const
{
    if (!m_bestFit)
        return m_zoom;
    auto* self = const_cast<TPMultiImage*>(this);
    const Scale s = self->Scale_();
    // Rounded down for the caller only: a scale of 200 / 300 is reported as 66, while drawing goes
    // on with the exact fraction.
    return int(s.num * 100 / s.den);
}

// The caller reads Zoom() before it changes anything and passes it in. The event is raised only
// when the reported percentage differs, although layout and repainting take place in any case.
void TPMultiImage::ZoomChanged_(int before)
{
    ToolBarsChanged_();
    Layout_();
    Invalidate();
    if (Zoom() != before && OnZoomChange)
        OnZoomChange(this);
}

void TPMultiImage::SetZoom(int value)
{
    const int before = Zoom();
    // Leaving a best fit is a change even when the stored zoom already has the new value. With 100
    // stored and the image fitted at 40 %, SetZoom(100) still has to lay out and repaint.
    const bool fitted = m_bestFit;
    m_bestFit = false;
    const int zoom = std::clamp(value, m_zoomStep, kMaxZoom);
    if (zoom == m_zoom && !fitted)
        return;
    m_zoom = zoom;
    ZoomChanged_(before);
}

void TPMultiImage::SetZoomStep(int value)
{
    // Kept within 1 to kMaxZoom because SetZoom uses the step as the lower limit of its clamp,
    // which must not exceed the upper one.
    m_zoomStep = std::clamp(value, 1, kMaxZoom);
    if (m_zoom < m_zoomStep)
        SetZoom(m_zoomStep);
}

void TPMultiImage::SetBestFit(bool value)
{
    const int before = Zoom();
    if (value == m_bestFit)
        return;
    m_bestFit = value;
    // The limits apply again here: fitted at 4 % with a step of 10, the view goes on at 10 %.
    if (!value)
        m_zoom = std::clamp(before, m_zoomStep, kMaxZoom); // goes on from the fitted scale
    ZoomChanged_(before);
}

void TPMultiImage::ZoomIn()
{
    // Starts from Zoom(), not from m_zoom, so a view fitted at 43 % steps to 53 % and does not
    // jump to the zoom stored before the fit.
    SetZoom(Zoom() + m_zoomStep);
}

void TPMultiImage::ZoomOut()
{
    SetZoom(Zoom() - m_zoomStep);
}

void TPMultiImage::ResetZoom()
{
    SetZoom(100);
    // Comes after the zoom, whose layout may have moved the position only to bring it within new
    // limits.
    ScrollTo(0, 0);
}

void TPMultiImage::SetCenter(bool value)
{
    if (value != m_center) {
        // Centring moves the image only where it is smaller than the client; its drawn size and
        // the scroll bars stay, so no layout is needed.
        m_center = value;
        Invalidate();
    }
}

void TPMultiImage::SetScrolling(bool value)
{
    if (value != m_scrolling) {
        m_scrolling = value;
        Layout_();
        Invalidate();
    }
}

void TPMultiImage::SetPanMode(bool value)
{
    m_panMode = value;
    // MouseMove looks at this flag alone, so a drag left running would go on moving the image
    // after the mode has changed.
    m_dragging = false;
    ToolBarsChanged_();
}

void TPMultiImage::ScrollTo(int x, int y)
{
    const TPoint drawn = DrawnSize_();
    const TRect client = Client_();
    // The limit is the part that does not fit: drawn 500 wide in a client of 200, x stays within 0
    // to 300. An image that fits has the limit 0, which is why a centred axis is not scrolled.
    x = std::clamp(x, 0, std::max(0, drawn.x - int(client.right)));
    y = std::clamp(y, 0, std::max(0, drawn.y - int(client.bottom)));
    if (x == m_scrollX && y == m_scrollY)
        return;
    m_scrollX = x;
    m_scrollY = y;
    // The position is kept even without a window. The bars receive it from Layout_ once there is
    // one.
    if (HandleAllocated()) {
        if (m_horzShown)
            platform::SetScrollPos(Handle(), platform::SB_HORZ, x, 1);
        if (m_vertShown)
            platform::SetScrollPos(Handle(), platform::SB_VERT, y, 1);
    }
    Invalidate();
}

void TPMultiImage::CenterImage()
{
    const TPoint drawn = DrawnSize_();
    const TRect client = Client_();
    // Drawn 500 wide in a client of 200 this asks for 250 - 100 = 150. For a smaller image the
    // result is negative and ScrollTo makes it 0.
    ScrollTo(drawn.x / 2 - int(client.right) / 2, drawn.y / 2 - int(client.bottom) / 2);
}

void TPMultiImage::Layout_()
{
    // Showing or hiding a bar changes the client, and the resize that follows calls this method
    // again; m_laying ends the nested call. Before the window exists there is nothing to lay out,
    // and CreateWnd makes up for it.
    if (m_laying || !HandleAllocated())
        return;
    m_laying = true;
    const TPoint drawn = DrawnSize_();
    const int barWidth = platform::GetSystemMetrics(platform::SM_CXVSCROLL);
    const int barHeight = platform::GetSystemMetrics(platform::SM_CYHSCROLL);
    const TRect client = ClientRect();
    // The client without either bar, then each bar as the other leaves room.
    const int width = client.right + (m_vertShown ? barWidth : 0);
    // The bars shown now are added back, so the decision does not depend on the previous state: a
    // client 183 wide beside a bar of 17 counts as 200.
    const int height = client.bottom + (m_horzShown ? barHeight : 0);
    bool horz = false, vert = false;
    // A fitted image does not exceed the client, and a bar would change the very size it is fitted
    // to.
    if (m_scrolling && !m_bestFit) {
        horz = drawn.x > width;
        vert = drawn.y > height;
        // One bar can call for the other. With 200 x 200 of room, bars of 17 and an image drawn
        // 250 x 190, the horizontal bar leaves 183 in height, so the vertical one is needed too.
        if (horz && !vert)
            vert = drawn.y > height - barHeight;
        if (vert && !horz)
            horz = drawn.x > width - barWidth;
    }
    if (horz != m_horzShown) {
        m_horzShown = horz;
        platform::ShowScrollBar(Handle(), platform::SB_HORZ, horz);
    }
    if (vert != m_vertShown) {
        m_vertShown = vert;
        platform::ShowScrollBar(Handle(), platform::SB_VERT, vert);
    }
    // The position within the new limits, then the bars' ranges and thumbs.
    const TRect now = ClientRect();
    const TPoint after = DrawnSize_(); // a best fit follows the client
    // A smaller image or a larger client can leave the old position beyond the end: 300 with a new
    // limit of 100 becomes 100.
    m_scrollX = std::clamp(m_scrollX, 0, std::max(0, after.x - int(now.right)));
    m_scrollY = std::clamp(m_scrollY, 0, std::max(0, after.y - int(now.bottom)));
    for (int bar : {platform::SB_HORZ, platform::SB_VERT}) {
        if (!(bar == platform::SB_HORZ ? m_horzShown : m_vertShown))
            continue;
        platform::SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = platform::SIF_RANGE | platform::SIF_PAGE | platform::SIF_POS;
        info.nMin = 0;
        // Windows lets a thumb go up to nMax - nPage + 1. Drawn 500 in a client of 200 that is 499
        // - 200 + 1 = 300, the same limit as in ScrollTo.
        info.nMax = (bar == platform::SB_HORZ ? after.x : after.y) - 1;
        info.nPage = UINT(bar == platform::SB_HORZ ? now.right : now.bottom);
        info.nPos = bar == platform::SB_HORZ ? m_scrollX : m_scrollY;
        platform::SetScrollInfo(Handle(), bar, &info, 1);
    }
    m_laying = false;
}

void TPMultiImage::Resize()
{
    TCustomControl::Resize();
    const int before = Zoom();
    Layout_();
    Invalidate();
    if (m_bestFit && Zoom() != before && OnZoomChange)
        OnZoomChange(this);
}

void TPMultiImage::CreateWnd()
{
    // Layout_ calls ShowScrollBar only when a flag changes, so a flag left true from the old
    // window would keep the bar from appearing.
    m_horzShown = m_vertShown = false; // a new window has no bars yet
    TCustomControl::CreateWnd();
    Layout_();
}

void TPMultiImage::Scroll_(int which, int code)
{
    const TRect client = Client_();
    const bool horz = which == platform::SB_HORZ;
    const int page = horz ? client.right : client.bottom;
    // A tenth of the client, but at least one pixel, so that the arrows still move the image in a
    // very small view.
    const int line = std::max(1, page / 10);
    int pos = horz ? m_scrollX : m_scrollY;
    // The horizontal codes have the same values as the vertical ones (SB_LINELEFT equals
    // SB_LINEUP), so one switch serves both bars.
    switch (code) {
    case platform::SB_LINEUP:
        pos -= line;
        break;
    case platform::SB_LINEDOWN:
        pos += line;
        break;
    case platform::SB_PAGEUP:
        pos -= page;
        break;
    case platform::SB_PAGEDOWN:
        pos += page;
        break;
    case platform::SB_THUMBTRACK:
    case platform::SB_THUMBPOSITION: {
        // The scroll message has only 16 bits for the thumb's position. GetScrollInfo gives all
        // 32, which large zoomed images need.
        platform::SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = platform::SIF_TRACKPOS;
        platform::GetScrollInfo(Handle(), which, &info);
        pos = info.nTrackPos;
        break;
    }
    case platform::SB_TOP:
        pos = 0;
        break;
    case platform::SB_BOTTOM:
        // A deliberately large number that ScrollTo cuts back to the last valid position.
        pos = INT32_MAX / 2;
        break;
    default:
        return;
    }
    if (horz)
        ScrollTo(pos, m_scrollY);
    else
        ScrollTo(m_scrollX, pos);
}

void TPMultiImage::WMHScroll(TMessage& message)
{
    Scroll_(platform::SB_HORZ, message.WParamLo());
    message.Result = 0;
}

void TPMultiImage::WMVScroll(TMessage& message)
{
    Scroll_(platform::SB_VERT, message.WParamLo());
    message.Result = 0;
}

// ---- the mouse -----------------------------------------------------------------------

bool TPMultiImage::Pannable_()
{
    const TPoint drawn = DrawnSize_();
    const TRect client = Client_();
    // One axis larger than the client is enough; on the other one ScrollTo holds the position at
    // 0.
    return !Empty() && (drawn.x > client.right || drawn.y > client.bottom);
}

void TPMultiImage::WMSetCursor(TMessage& message)
{
    // Limited to HTCLIENT, so the scroll bars keep their own pointer. During a drag the closed
    // hand stays without asking Pannable_ again.
    if (m_panMode && m_grabHandCursor && platform::LOWORD(message.LParam) == platform::HTCLIENT &&
        (m_dragging || Pannable_())) {
        platform::SetCursor(HandCursor(m_dragging));
        message.Result = 1;
        return;
    }
    TCustomControl::WMSetCursor(message);
}

// The scroll position on one axis that puts image pixel floor(point) at client
// coordinate `at` again after a change of scale to num / den: as near as may be to
// where the exact point lands, within the positions that sample that pixel there.
int TPMultiImage::KeepUnder_(double point, int at, int origin, std::int64_t num, std::int64_t den)
{
    // Rounds up for both signs, where plain division rounds towards zero: 7 / 2 gives 4 and -7 / 2
    // gives -3.
    const auto ceilDiv = [](std::int64_t a, std::int64_t b) { return a >= 0 ? (a + b - 1) / b : -(-a / b); };
    const std::int64_t pixel = std::int64_t(std::floor(point));
    const std::int64_t offset = at - origin; // the client coordinate from the image's unscrolled edge
    // From lo to hi run the positions at which client pixel `at` samples this image pixel. For
    // point 60.5 at client 100, origin 0 and 200 %, lo is 120 - 100 = 20 and hi is 122 - 1 - 100 =
    // 21; wanted is 21, and (100 + 21) / 2 is pixel 60 again.
    const std::int64_t lo = ceilDiv(pixel * num, den) - offset;
    const std::int64_t hi = ceilDiv((pixel + 1) * num, den) - 1 - offset;
    const std::int64_t wanted = std::llround(point * double(num) / double(den)) - offset;
    // Below 100 % a pixel may not be sampled at all. At 50 % with offset 0, pixel 3 gives lo 2 and
    // hi 1, so the nearest position is used without a range.
    return int(lo <= hi ? std::clamp(wanted, lo, hi) : wanted);
}

void TPMultiImage::ZoomAt_(int zoom, int x, int y)
{
    // The image point that client pixel (x, y) samples, exactly, before the change.
    const Scale before = Scale_();
    const TRect rect = ImageRect();
    const double imageX = double(x - rect.left) * double(before.den) / double(before.num);
    const double imageY = double(y - rect.top) * double(before.den) / double(before.num);
    SetZoom(zoom);
    // Measured again, because SetZoom may have clamped the zoom and the layout may have changed
    // the bars and the client.
    const Scale after = Scale_();
    const TRect moved = ImageRect();
    // Adding the scroll position back gives the edge of the unscrolled image, which KeepUnder_
    // counts from. Near the image's border ScrollTo may cut the result, and the point then moves
    // away from the pointer.
    ScrollTo(KeepUnder_(imageX, x, moved.left + m_scrollX, after.num, after.den),
             KeepUnder_(imageY, y, moved.top + m_scrollY, after.num, after.den));
}

void TPMultiImage::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (Empty())
        return;
    if (m_panMode) {
        if (button == mbLeft && m_grabHandCursor && Pannable_()) {
            m_dragging = true;
            m_dragX = x;
            m_dragY = y;
            m_dragScrollX = m_scrollX;
            m_dragScrollY = m_scrollY;
            platform::SetCursor(HandCursor(true));
        }
        // With PanMode a click does not zoom, even when the image fits and there is nothing to
        // drag.
        return;
    }
    if (button == mbLeft)
        ZoomAt_(Zoom() + m_zoomStep, x, y);
    else if (button == mbRight)
        ZoomAt_(Zoom() - m_zoomStep, x, y);
}

void TPMultiImage::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    // Reckoned from the start of the drag, not from the last move, so pulling past the limit and
    // back returns the image to the same place. A pointer 30 pixels further right lowers the
    // position by 30.
    if (m_dragging)
        ScrollTo(m_dragScrollX - (x - m_dragX), m_dragScrollY - (y - m_dragY));
}

void TPMultiImage::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && m_dragging) {
        // Ended before the base class is called, so a handler run from there no longer finds a
        // drag in progress.
        m_dragging = false;
        platform::SetCursor(HandCursor(false));
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

// ---- painting ------------------------------------------------------------------------

void TPMultiImage::Source_(std::vector<const std::uint32_t*>& rows, const std::vector<std::uint8_t>*& mask)
{
    // Static, because the caller goes on using the pointer after the return. No rows means that
    // only the background is painted. The row pointers belong to the bitmap and are valid only
    // until the picture changes.
    static const std::vector<std::uint8_t> kNoMask;
    mask = &kNoMask;
    rows.clear();
    TGraphic* graphic = m_picture->Graphic();
    if (!graphic || graphic->Empty())
        return;
    TBitmap* bitmap = nullptr;
    if (auto* image = dynamic_cast<TFileImage*>(graphic)) {
        try {
            bitmap = image->Bitmap();
            mask = &image->Mask();
        } catch (const EInvalidGraphic&) {
            return; // a streamed picture that does not decode shows the background
        }
    } else if (auto* plain = dynamic_cast<TBitmap*>(graphic);
               plain && !plain->Monochrome() && !plain->Transparent()) {
        // An opaque colour bitmap is read in place, without a copy.
        bitmap = plain;
    } else {
        // Another kind (an icon, a transparent or monochrome bitmap): drawn once at its
        // size on the background, then sampled like the rest.
        if (!m_rendered) {
            // Kept for later paints, until PictureChanged_ drops it.
            m_rendered = CreateOwned<TBitmap>();
            m_rendered->SetSize(graphic->Width(), graphic->Height());
            m_rendered->Canvas()->Brush()->SetColor(Color());
            m_rendered->Canvas()->FillRect(Rect(0, 0, graphic->Width(), graphic->Height()));
            m_rendered->Canvas()->Draw(0, 0, graphic);
        }
        bitmap = m_rendered.get();
    }
    if (!bitmap || bitmap->Empty())
        return;
    rows.resize(std::size_t(bitmap->Height()));
    for (int y = 0; y < bitmap->Height(); ++y)
        rows[std::size_t(y)] = static_cast<const std::uint32_t*>(bitmap->ScanLine(y));
}

// The client's pixels are composed in a DIB section of the view's own (the
// background, then the sampled image) and copied to the window in one BitBlt.
void TPMultiImage::Paint()
{
    const TRect client = Client_();
    const int cw = client.right, ch = client.bottom;
    if (cw <= 0 || ch <= 0)
        return;
    if (!m_frame)
        m_frame = CreateOwned<TBitmap>();
    // The bitmap is kept from paint to paint and given a new size only when the client's has
    // changed.
    if (m_frame->Width() != cw || m_frame->Height() != ch)
        m_frame->SetSize(cw, ch);
    // ColorToRGB resolves system colours such as clBtnFace and gives red in the lowest byte, so
    // red and blue change places below: 0x00112233 becomes 0x00332211.
    const std::int32_t rgb = ColorToRGB(Color());
    // The DIB's byte order: blue, green, red, 0.
    const std::uint32_t background =
        std::uint32_t(rgb & 0xFF) << 16 | std::uint32_t(rgb & 0xFF00) | std::uint32_t(rgb >> 16 & 0xFF);
    std::vector<std::uint32_t*> frame(static_cast<std::size_t>(ch));
    for (int y = 0; y < ch; ++y) {
        frame[std::size_t(y)] = static_cast<std::uint32_t*>(m_frame->ScanLine(y));
        std::fill_n(frame[std::size_t(y)], cw, background);
    }

    std::vector<const std::uint32_t*> rows;
    const std::vector<std::uint8_t>* mask = nullptr;
    Source_(rows, mask);
    // The height comes from the rows obtained, so a picture without pixels gives 0 and leaves the
    // background alone.
    const int iw = ImageWidth(), ih = int(rows.size());
    if (iw > 0 && ih > 0) {
        const Scale s = Scale_();
        const TRect rect = ImageRect();
        // The client columns the image covers, each with its image column.
        const int x0 = std::max(0, int(rect.left)), x1 = std::min(cw, int(rect.right));
        // Cut to the client, so the work depends on the size of the window and not on that of the
        // zoomed image.
        const int y0 = std::max(0, int(rect.top)), y1 = std::min(ch, int(rect.bottom));
        // The image column for each client column is worked out once and used for all rows. At 250
        // %, the client column 7 pixels from the image's edge takes image column 700 / 250 = 2.
        std::vector<int> columns(std::size_t(std::max(0, x1 - x0)));
        for (int x = x0; x < x1; ++x)
            columns[std::size_t(x - x0)] = int(std::int64_t(x - rect.left) * s.den / s.num);
        int previous = -1;
        for (int y = y0; y < y1; ++y) {
            const int iy = int(std::int64_t(y - rect.top) * s.den / s.num);
            if (iy >= ih)
                break;
            std::uint32_t* to = frame[std::size_t(y)];
            if (iy == previous) { // a row drawn again at a zoom above 100 %
                // The copied row includes the background seen through transparent pixels, which is
                // right because the background is one colour throughout.
                std::copy(frame[std::size_t(y - 1)] + x0, frame[std::size_t(y - 1)] + x1, to + x0);
                continue;
            }
            previous = iy;
            const std::uint32_t* from = rows[std::size_t(iy)];
            const int* column = columns.data() - x0;
            if (mask->empty()) {
                for (int x = x0; x < x1; ++x)
                    to[x] = from[column[x]];
            } else {
                const std::uint8_t* transparent = mask->data() + std::size_t(iy) * std::size_t(iw);
                for (int x = x0; x < x1; ++x) {
                    const int ix = column[x];
                    // A transparent pixel is passed over, and the background filled in at the
                    // start stays.
                    if (!transparent[ix])
                        to[x] = from[ix];
                }
            }
        }
    }
    // The copy covers the whole client, margins included, as the csOpaque style set in the
    // constructor promises.
    platform::BitBlt(Canvas()->Handle(), 0, 0, cw, ch, m_frame->Canvas()->Handle(), 0, 0, platform::SRCCOPY);
}

} // namespace Imaging
