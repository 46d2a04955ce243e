// TPdf: the page layout, scrolling and painting over the renderer.
#include "platform/mediaview/pdf.h"

#include "mv_frames.h"
#include "mv_modules.h"

#include <platform/codepage.h>
#include <platform/gdi.h>
#include <platform/resources.h>
#include <platform/vcl/vcl_exceptions.h>
#include <platform/winuser.h>

#include <Textura_Resources.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace MediaView {

using namespace Vcl;

namespace {

// Loads a PDF into memory, stacks its pages in document coordinates and draws the part that the
// scroll position shows. LoadFile clears the old document, hands the bytes to the renderer and
// takes each page's size; Layout_ turns the sizes into rectangles, and Paint renders a page once
// it meets the client. Layout_ does nothing while the width equals m_layoutWidth, so whatever else
// changes the layout sets that to -1 first. ScrollTo_ holds m_top within the document, and
// UpdateScrollBar_ may change the client width and so lay out again.
enum : unsigned
{
    IDS_PDF_CANNOT_OPEN = 101,
    IDS_PDF_NOT_PDF,
    IDS_PDF_PASSWORD,
    IDS_PDF_UNAVAILABLE
};

constexpr platform::ResourceString kStrings[] = {
    {IDS_PDF_CANNOT_OPEN, u"Die Datei konnte nicht ge\u00F6ffnet werden.", u"The file could not be opened."},
    {IDS_PDF_NOT_PDF, u"Die Datei ist kein PDF-Dokument.", u"The file is not a PDF document."},
    {IDS_PDF_PASSWORD, u"Das Dokument ist durch ein Kennwort gesch\u00FCtzt.",
     u"The document is protected by a password."},
    {IDS_PDF_UNAVAILABLE, u"Die PDF-Komponente ist nicht verf\u00FCgbar",
     u"The PDF component is not available"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

// The layout: pages kMargin from the client's edges and from one another.
constexpr int kMargin = 8;
constexpr int kWheelLine = 20;
constexpr int kWheelLines = 3;

// A document is held whole in memory: beyond this it is refused as unopenable.
constexpr off_t kMaxFileSize = off_t(1) << 30;

// The whole file, or false when it is missing, no regular file, unreadable or too
// large.
bool ReadWhole(const WideString& fileName, std::vector<std::uint8_t>& bytes)
{
    // The view gets a valid pointer even where c_str() gives null.
    const std::string path = platform::ToUtf8(
        std::u16string_view(fileName.c_str() ? fileName.c_str() : u"", std::size_t(fileName.Length())));
    struct stat info
    {};
    // Directories, pipes and devices are refused before the open, so the read cannot wait on one;
    // a file of exactly 1 GiB still passes.
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > kMaxFileSize)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

TPdf::TPdf(TComponent* owner) : TCustomControl(owner)
{
    SetColor(clAppWorkSpace);
    SetTabStop(true);
    // csOpaque tells the parent that this control fills its whole rectangle, which Paint keeps by
    // covering the client with pages, frames and Color.
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    SetBounds(Left(), Top(), 200, 200);
}

// Defined here because the header only forward-declares PagePicture and PdfRenderer, and
// unique_ptr needs the complete types to delete them.
TPdf::~TPdf() = default;

TClass TPdf::ClassInfo()
{
    // The default given for Color has to match what the constructor sets: a property at its
    // default is not streamed, so a loaded control keeps the constructor's value.
    static constexpr TPropInfo kProperties[] = {
        ControlProps::Align,
        ControlProps::Anchors,
        {"Color", &kTColorTypeInfo, Read<&TControl::Color>, Write<&TControl::SetColor>,
         Default(clAppWorkSpace)},
        ControlProps::Constraints,
        ControlProps::Enabled,
        ControlProps::TabStop,
        ControlProps::Visible,
    };
    static constexpr TClassInfo kClass = {
        "TPdf", &TCustomControl::ClassInfo, &ComponentFactory<TPdf>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TPdf::ClassType() const
{
    return ClassInfo();
}

void TPdf::Destroy()
{
    // The pictures go before the renderer that made them, and both before the base class tears the
    // control down.
    m_pages.clear();
    m_renderer.reset();
    TCustomControl::Destroy();
}

void TPdf::Fail_(unsigned id)
{
    // Only the text is set here. LoadFile calls this after Clear, so m_pages is empty and the next
    // Paint takes the branch that shows the message.
    m_lastError = Textura::_LoadResStrFromModuleA(PLATFORM_THIS_MODULE(), id);
}

bool TPdf::LoadFile(const WideString& fileName)
{
    // QtPdf is loaded at the first document, not at the program's start: without it
    // only this control fails.
    if (!m_renderer) {
        // A failed creation leaves m_renderer null, so the next LoadFile tries again.
        m_renderer = Private::CreatePdfRenderer();
        if (!m_renderer)
            throw EOSError(Textura::_LoadResStrFromModuleA(PLATFORM_THIS_MODULE(), IDS_PDF_UNAVAILABLE));
    }
    Clear();
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole(fileName, bytes)) {
        Fail_(IDS_PDF_CANNOT_OPEN);
        return false;
    }
    // The buffer is moved, not copied, so a large document is not held twice by this call.
    switch (m_renderer->Load(std::move(bytes))) {
    case Private::PdfStatus::Ok:
        break;
    case Private::PdfStatus::NotPdf:
        Fail_(IDS_PDF_NOT_PDF);
        return false;
    case Private::PdfStatus::Password:
        Fail_(IDS_PDF_PASSWORD);
        return false;
    case Private::PdfStatus::CannotOpen:
        Fail_(IDS_PDF_CANNOT_OPEN);
        return false;
    }
    m_fileName = fileName;
    m_pages.resize(std::size_t(m_renderer->PageCount()));
    // Sizes alone are enough for the layout; no page is rendered until Paint needs it.
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        m_renderer->PageSize(int(i), m_pages[i].widthPoints, m_pages[i].heightPoints);
    m_currentPage = m_pages.empty() ? 0 : 1;
    // The width is probably the same as for the last document, and without the reset Layout_ would
    // return early and leave the new rectangles empty.
    m_layoutWidth = -1;
    Layout_();
    return true;
}

void TPdf::Clear()
{
    if (m_renderer)
        m_renderer->Close();
    m_pages.clear();
    m_fileName = WideString();
    m_lastError = AnsiString();
    m_top = 0;
    m_currentPage = 0;
    m_layoutWidth = -1;
    // With no pages left this hides the bar and resets its range, so it has to come after m_pages
    // and m_top are cleared.
    UpdateScrollBar_();
    if (HandleAllocated())
        Invalidate();
}

int TPdf::PageCount() const
{
    return int(m_pages.size());
}

void TPdf::SetZoom(int value)
{
    // Negative values count as 0, which fits the width.
    value = std::max(value, 0);
    if (value == m_zoom)
        return;
    m_zoom = value;
    m_layoutWidth = -1;
    Layout_();
}

// The drawn size: the client width less the margins (or Zoom percent of the size at
// 96 dots per inch), within the image bounds.
void TPdf::DrawnSize_(const Page& page, int clientWidth, int& width, int& height) const
{
    // A page without a usable size gets 0 × 0: it still takes a margin in the stack, but Paint
    // skips it.
    width = height = 0;
    if (page.widthPoints <= 0 || page.heightPoints <= 0)
        return;
    // A page of 612 × 792 points in a client 628 wide is drawn 628 - 16 = 612 wide, at scale 1, so
    // 792 high. At Zoom 100 it is 612 * 96 / 72 = 816 wide and 1056 high, whatever the client
    // width.
    const double drawnWidth = m_zoom == 0 ? double(std::max(clientWidth - 2 * kMargin, 1))
                                          : page.widthPoints * 96.0 / 72.0 * m_zoom / 100.0;
    const double scale = drawnWidth / page.widthPoints;
    // The cap at 1e9 keeps the rounded value within int before BoundPageSize cuts it to the image
    // limits.
    width = int(std::lround(std::min(drawnWidth, 1e9)));
    height = int(std::lround(std::min(page.heightPoints * scale, 1e9)));
    Private::BoundPageSize(width, height);
}

int TPdf::HeightAt_(int clientWidth) const
{
    // The sum has to follow Layout_ step for step, or the bar would be chosen for another height
    // than the one drawn. Two pages 100 high give 8 + 108 + 108 = 224, as DocumentHeight_ does
    // with the last bottom at 216.
    long long y = kMargin;
    for (const Page& page : m_pages) {
        int width = 0, height = 0;
        DrawnSize_(page, clientWidth, width, height);
        y += height + kMargin;
    }
    return int(std::min<long long>(y, 1 << 30));
}

// Each page at x = kMargin, the next kMargin below the one before.
void TPdf::Layout_()
{
    const int clientWidth = HandleAllocated() ? ClientWidth() : Width();
    if (clientWidth == m_layoutWidth)
        return;
    // Stored before the calls below, because UpdateScrollBar_ can come back into Layout_; a nested
    // call at the same width then returns at once.
    m_layoutWidth = clientWidth;
    int y = kMargin;
    for (Page& page : m_pages) {
        int width = 0, height = 0;
        DrawnSize_(page, clientWidth, width, height);
        // Paint draws a picture at its own size without scaling, so one of another size must go;
        // one that still fits is kept and not rendered again.
        if (page.picture && (page.picture->Width() != width || page.picture->Height() != height))
            page.picture.reset();
        page.rect = TRect{kMargin, y, kMargin + width, y + height};
        y = int(std::min<long long>((long long)y + height + kMargin, 1 << 30));
    }
    // The new height can put the old position past the end, so it is clamped again; keepPage
    // leaves the current page number as it was.
    ScrollTo_(m_top, true);
    UpdateScrollBar_();
    if (HandleAllocated())
        Invalidate();
}

int TPdf::DocumentHeight_() const
{
    return m_pages.empty() ? 0 : m_pages.back().rect.bottom + kMargin;
}

TRect TPdf::PageRect(int page)
{
    // Brings the rectangles up to the present width before they are read. The result is not
    // clipped: a page scrolled out above has negative coordinates.
    Layout_();
    if (page < 0 || page >= PageCount())
        return TRect{0, 0, 0, 0};
    TRect r = m_pages[std::size_t(page)].rect;
    r.top -= m_top;
    r.bottom -= m_top;
    return r;
}

void TPdf::ScrollTo_(int top, bool keepPage)
{
    const int client = HandleAllocated() ? ClientHeight() : Height();
    // A document shorter than the client gives 0, so it cannot scroll at all.
    const int limit = std::max(0, DocumentHeight_() - client);
    const int clamped = std::clamp(top, 0, limit);
    const bool moved = clamped != m_top;
    m_top = clamped;
    if (!keepPage) {
        // The page at the top: the first whose bottom margin lies below it.
        m_currentPage = 0;
        // With two pages 100 high, page 1 ends at 108 and its margin at 116: up to position 115
        // page 1 is current, from 116 page 2.
        for (std::size_t i = 0; i < m_pages.size(); ++i)
            if (m_pages[i].rect.bottom + kMargin > m_top) {
                m_currentPage = int(i) + 1;
                break;
            }
    }
    if (moved) {
        UpdateScrollBar_();
        if (HandleAllocated())
            Invalidate();
    }
}

void TPdf::SetCurrentPage(int page)
{
    if (m_pages.empty())
        return;
    // GotoPreviousPage on page 1 asks for 0 and GotoNextPage on the last page for one too many;
    // both stay where they are.
    page = std::clamp(page, 1, PageCount());
    Layout_();
    // The target leaves the margin visible above the page. For page 2 at 116 that is 108, where
    // the search in ScrollTo_ would still name page 1 and GotoNextPage would never get further;
    // hence keepPage and the number set by hand. It also holds for a last page too short to reach
    // the top of the client.
    ScrollTo_(m_pages[std::size_t(page - 1)].rect.top - kMargin, true);
    m_currentPage = page;
}

// The bar shows while the document at the full width would not fit; taking the bar's
// width makes the pages smaller, which must not hide it again.
void TPdf::UpdateScrollBar_()
{
    if (!HandleAllocated())
        return;
    // Measured as if the bar were absent, so the answer does not depend on whether it shows. With
    // a bar 16 wide and a client of 384, the test uses 400 both before and after the bar appears,
    // and cannot flip back and forth.
    const int fullWidth =
        ClientWidth() + (m_barShown ? platform::GetSystemMetrics(platform::SM_CXVSCROLL) : 0);
    const bool needed = !m_pages.empty() && HeightAt_(fullWidth) > ClientHeight();
    if (needed != m_barShown) {
        // Set before ShowScrollBar, which can resize the client and lead through Resize and
        // Layout_ back here; the nested call then finds the state already settled.
        m_barShown = needed;
        platform::ShowScrollBar(Handle(), platform::SB_VERT, needed);
        Layout_();
    }
    platform::SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = platform::SIF_ALL;
    info.nMin = 0;
    // The range includes its last value. A height of 224 gives 223, and with a client of 100 the
    // thumb ends at 223 - 100 + 1 = 124, the same limit as in ScrollTo_.
    info.nMax = std::max(0, DocumentHeight_() - 1);
    info.nPage = ::UINT(std::max(0, ClientHeight()));
    info.nPos = m_top;
    platform::SetScrollInfo(Handle(), platform::SB_VERT, &info, 1);
}

void TPdf::Resize()
{
    TCustomControl::Resize();
    Layout_();
}

// Paint: each page that meets the client, its frame one pixel outside its
// rectangle in clBtnShadow and its image inside (white until it renders), and Color
// everywhere else; without document Color and LastError centred in clWindowText.
void TPdf::Paint()
{
    // Has to run before anything is drawn: it makes the rectangles match the client and drops
    // pictures of the wrong size.
    Layout_();
    TCanvas* canvas = Canvas();
    const platform::HDC dc = canvas->Handle();
    const TRect client = ClientRect();
    canvas->Brush()->SetStyle(bsSolid);
    if (m_pages.empty()) {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(client);
        if (m_lastError.IsEmpty())
            return;
        canvas->Font()->SetColor(clWindowText);
        platform::SelectObject(dc, canvas->Font()->Handle());
        platform::SetTextColor(dc, platform::COLORREF(ColorToRGB(clWindowText)));
        platform::SetBkMode(dc, platform::TRANSPARENT);
        const WideString text(m_lastError);
        platform::RECT box{client.left, client.top, client.right, client.bottom};
        platform::DrawTextExW(dc, const_cast<char16_t*>(text.c_str()), text.Length(), &box,
                              platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_CENTER |
                                  platform::DT_NOPREFIX,
                              nullptr);
        return;
    }
    // The pages first, each with its frame; then the background around them, with
    // the pages cut out of the clip so that no pixel is filled twice.
    const int saved = platform::SaveDC(dc);
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        Page& page = m_pages[i];
        const TRect r{page.rect.left, page.rect.top - m_top, page.rect.right, page.rect.bottom - m_top};
        // The tests include the frame line outside the page: in a client 200 high, a page starting
        // at 200 still shows its frame in row 199, and one starting at 201 is skipped.
        if (r.bottom + 1 <= client.top || r.top - 1 >= client.bottom || r.right <= r.left)
            continue;
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        // Rendered once and kept until its size changes. If no picture comes back the page is
        // filled white below, and the next Paint tries again.
        if (!page.picture)
            page.picture = m_renderer->Render(int(i), width, height);
        canvas->Brush()->SetColor(clBtnShadow);
        // The top and bottom lines take the corners; the side lines run only between them.
        for (const TRect& line :
             {TRect{r.left - 1, r.top - 1, r.right + 1, r.top},
              TRect{r.left - 1, r.bottom, r.right + 1, r.bottom + 1},
              TRect{r.left - 1, r.top, r.left, r.bottom}, TRect{r.right, r.top, r.right + 1, r.bottom}})
            canvas->FillRect(line);
        if (page.picture) {
            Private::DrawPixels(dc, r.left, r.top, page.picture->Bits(), page.picture->Width(),
                                page.picture->Height());
        } else {
            canvas->Brush()->SetColor(clWhite);
            canvas->FillRect(r);
        }
        // Cuts out the page with its frame, so the final fill with Color leaves both alone;
        // RestoreDC then brings back the full clip.
        platform::ExcludeClipRect(dc, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    }
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(client);
    platform::RestoreDC(dc, saved);
}

void TPdf::WndProc(TMessage& message)
{
    // Paint covers every pixel of the client: an erase first would only fill it twice.
    if (message.Msg == platform::WM_ERASEBKGND) {
        message.Result = 1;
        return;
    }
    if (message.Msg == platform::WM_VSCROLL) {
        const int client = ClientHeight();
        switch (message.WParamLo()) {
        case platform::SB_LINEUP:
            ScrollTo_(m_top - kWheelLine);
            break;
        case platform::SB_LINEDOWN:
            ScrollTo_(m_top + kWheelLine);
            break;
        case platform::SB_PAGEUP:
            ScrollTo_(m_top - client);
            break;
        case platform::SB_PAGEDOWN:
            ScrollTo_(m_top + client);
            break;
        case platform::SB_THUMBTRACK:
        case platform::SB_THUMBPOSITION:
            ScrollTo_(message.WParamHi());
            break;
        case platform::SB_TOP:
            ScrollTo_(0);
            break;
        case platform::SB_BOTTOM:
            // Deliberately past the end: ScrollTo_ clamps it to the last position.
            ScrollTo_(DocumentHeight_());
            break;
        default:
            break;
        }
        message.Result = 0;
        return;
    }
    TCustomControl::WndProc(message);
}

void TPdf::KeyDown(std::uint16_t& key, TShiftState shift)
{
    // The base class goes first; if it sets the key to 0 as handled, the switch falls to default
    // and nothing scrolls.
    TCustomControl::KeyDown(key, shift);
    switch (key) {
    case platform::VK_PRIOR:
        ScrollTo_(m_top - ClientHeight());
        break;
    case platform::VK_NEXT:
        ScrollTo_(m_top + ClientHeight());
        break;
    case platform::VK_HOME:
        GotoFirstPage();
        break;
    case platform::VK_END:
        GotoLastPage();
        break;
    default:
        return;
    }
    // Marks the key as used up, so that it is not processed further.
    key = 0;
}

bool TPdf::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    // A full notch of 120 gives 120 * 3 * 20 / 120 = 60 pixels, upwards when the delta is
    // positive. Multiplying before the integer division keeps part notches: 30 still moves 15
    // pixels.
    ScrollTo_(m_top - wheelDelta * kWheelLines * kWheelLine / platform::WHEEL_DELTA);
    return true;
}

} // namespace MediaView
