/*
 * Implements a static text control that measures and paints its own caption. An empty stored text
 * stands for a default caption, which an event handler supplies on request. Changes to margins or
 * wrapping go through AdjustSize and a repaint, and CanResize works out the size that the caption
 * needs. DrawTextA does both the measuring and the drawing, so the two share their font and basic
 * flags. Paint composes the caption in a bitmap and fills the background around it.
 */
#include "knobwork_statictext.h"

#include <Faulter_Errors.h>
#include <Paneler_Bitmap.h>
#include <Paneler_GraphicalObject.h>
#include <Textura_Compare.h>

#include <platform/gdi.h>
#include <platform/syserror.h>

#include <algorithm>

namespace Knobwork {

namespace {

constexpr const char* kModule = "source\\knobwork_statictext";
// SS_OWNERDRAW makes Windows ask for the painting through a draw-item request, whose structure
// Draw takes.
constexpr unsigned kStyle = platform::WS_CHILD | platform::SS_OWNERDRAW; // 0x4000000D

} // namespace

StaticText::StaticText()
{
    SetBounds(0, 0, 145, 120);
    SetWindowStyle(kStyle);
}

StaticText::~StaticText() = default;

HRESULT StaticText::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<StaticText>(iid, this, object))
        return S_OK;
    return Control::QueryInterface_(iid, object);
}

// --- caption ---

StringW StaticText::GetDefaultCaption() const
{
    // The string stays empty unless the handler fills it in, so without a handler an empty text
    // simply shows nothing. The cast is needed because the event takes a non-const sender.
    StringW caption;
    OnGetDefaultCaption(const_cast<StaticText*>(this), caption);
    return caption;
}

// Height is what adapts to the caption unless the event handler chooses otherwise. The handler is
// asked on each call, so its answer should stay the same while a size is being worked out.
StaticText::OrientationEnum StaticText::GetAutoSizeOrientation() const
{
    OrientationEnum orientation = orVertical;
    OnGetAutoSizeOrientation(const_cast<StaticText*>(this), orientation);
    return orientation;
}

StringW StaticText::GetText() const
{
    StringW text = Control::GetText();
    if (text.Length() == 0)
        return GetDefaultCaption();
    return text;
}

// Must apply the same fallback as GetText, or a caller sizing a buffer by this length would get 0
// for a default caption.
int StaticText::GetTextLength() const
{
    const int length = Control::GetTextLength();
    if (length == 0)
        return GetDefaultCaption().Length();
    return length;
}

// Text equal to the default is stored as empty, so the control goes on following the default if
// the handler's answer changes. With the default "Ready", setting "Ready" stores nothing and
// GetText still returns "Ready"; setting an empty text has the same effect.
void StaticText::SetText(const StringW& text)
{
    const StringW caption = GetDefaultCaption();
    if (Textura::StrCompare(text.c_str(), text.Length(), caption.c_str(), caption.Length()) == 0)
        Control::SetText(StringW());
    else
        Control::SetText(text);
}

// --- margins, alignment, wrapping ---

void StaticText::SetMargin(int& field, int margin)
{
    // Negative margins are raised to 0 before the comparison, so setting -5 on a margin of 0
    // counts as no change and causes no repaint.
    margin = std::max(margin, 0);
    if (margin == field)
        return;
    field = margin;
    AdjustSize();
    Invalidate(true);
}

void StaticText::SetLeftMargin(int margin)
{
    SetMargin(m_LeftMargin, margin);
}

void StaticText::SetTopMargin(int margin)
{
    SetMargin(m_TopMargin, margin);
}

void StaticText::SetRightMargin(int margin)
{
    SetMargin(m_RightMargin, margin);
}

void StaticText::SetBottomMargin(int margin)
{
    SetMargin(m_BottomMargin, margin);
}

void StaticText::SetAllMargins(int margin)
{
    margin = std::max(margin, 0);
    if (m_LeftMargin == margin && m_TopMargin == margin && m_RightMargin == margin &&
        m_BottomMargin == margin)
        return;
    // Sets the four fields together, so the control is resized and repainted once and not at the
    // sizes in between.
    m_LeftMargin = m_TopMargin = m_RightMargin = m_BottomMargin = margin;
    AdjustSize();
    Invalidate(true);
}

// Alignment moves the caption without changing its measured size, so a repaint is enough and
// AdjustSize is not called.
void StaticText::SetHorzAlignment(HorzAlignmentEnum alignment)
{
    if (alignment == m_HorzAlignment)
        return;
    m_HorzAlignment = alignment;
    Invalidate(true);
}

void StaticText::SetVertAlignment(VertAlignmentEnum alignment)
{
    if (alignment == m_VertAlignment)
        return;
    m_VertAlignment = alignment;
    Invalidate(true);
}

void StaticText::SetWordWrap(bool wordWrap)
{
    if (wordWrap == m_bWordWrap)
        return;
    m_bWordWrap = wordWrap;
    // Wrapping changes how many lines the caption takes, and with it the size that CanResize
    // computes.
    AdjustSize();
    Invalidate(true);
}

void StaticText::WMEraseBkgnd(WinMessage& message)
{
    // A nonzero result tells Windows that the background is done. Paint covers the whole rectangle
    // itself, and erasing first would make the text flicker.
    message.Result = 1;
}

// --- measuring ---

Paneler::Rect StaticText::GetCaptionArea(const Paneler::Rect& rect) const
{
    Paneler::Rect area(rect.left + m_LeftMargin, rect.top + m_TopMargin, rect.right - m_RightMargin,
                       rect.bottom - m_BottomMargin);
    // Margins wider than the control give an empty area instead of an inverted one: with width 10
    // and side margins of 8, left is 8 and right would be 2, so right is raised to 8.
    area.right = std::max(area.right, area.left);
    area.bottom = std::max(area.bottom, area.top);
    return area;
}

// With calcRect set nothing is drawn and rect is changed to the extent of the text; otherwise the
// text is drawn inside rect.
void StaticText::DrawTextA(Paneler::Canvas& canvas, const char16_t* text, int length, Paneler::Rect& rect,
                           bool calcRect) const
{
    if (text == nullptr || *text == u'\0' || length == 0) {
        if (!calcRect)
            return;
        // An empty text is measured as one letter, so an automatically sized control keeps the
        // height of a line instead of collapsing.
        text = u"W";
        length = 1;
    }
    // DT_NOPREFIX shows an ampersand as it is instead of underlining the character after it.
    UINT flags = platform::DT_NOPREFIX | platform::DT_EXPANDTABS;
    if (calcRect)
        flags |= platform::DT_CALCRECT;
    if (calcRect && GetAutoSize() && GetAutoSizeOrientation() == orHorizontal) {
        // Without DT_WORDBREAK the measuring call extends the right edge to fit the text, so the
        // width passed in does not matter here.
        rect.right = rect.left; // measured on one line
    } else {
        flags |= platform::DT_WORD_ELLIPSIS;
        if (m_bWordWrap)
            flags |= platform::DT_WORDBREAK;
        // Alignment places lines inside a known rectangle, so it is left out while the rectangle
        // is still being measured.
        if (!calcRect) {
            switch (m_HorzAlignment) {
            case haLeft:
                break;
            case haCenter:
                flags |= platform::DT_CENTER;
                break;
            case haRight:
                flags |= platform::DT_RIGHT;
                break;
            default:
                Faulter::ThrowAssertException("m_HorzAlignment == haRight", kModule, 209);
            }
        }
    }
    const Holdwell::RefPtr<Paneler::Font> pFont = GetFont();
    Paneler::SelectGraphicalObject select(canvas, *pFont);
    if (platform::DrawTextExW(canvas.GetHandle(), text, length, &rect, flags, nullptr) == 0)
        Faulter::CheckSysError(platform::GetLastError());
}

// Takes the margins off before measuring and adds them back after. In an area 100 wide with side
// margins of 5, the text gets 90 to wrap in; if it then measures 60, the content is 70 wide.
void StaticText::GetContentRect(Paneler::Rect area, Paneler::Rect& content) const
{
    content = area;
    int width = std::max(area._GetWidth() - m_LeftMargin - m_RightMargin, 0);
    int height = 0;
    const StringW caption = GetCaption();
    GetTextExtent(caption.c_str(), caption.Length(), width, height);
    width += m_LeftMargin + m_RightMargin;
    height += m_TopMargin + m_BottomMargin;
    content.right = content.left + width;
    content.bottom = content.top + height;
}

// Changes width and height in place: first to fit the caption if automatic sizing is on, then up
// to a least size that applies in either case. The base class has the last word.
bool StaticText::CanResize(int& width, int& height)
{
    if (GetAutoSize()) {
        const Paneler::Rect area(0, 0, width, height);
        Paneler::Rect interior;
        GetInteriorRect(area, interior);
        Paneler::Rect content;
        GetContentRect(interior, content);
        bool showHorz = false;
        bool showVert = false;
        Paneler::Rect client;
        switch (GetAutoSizeOrientation()) {
        case orVertical:
            CalcScrollBars(GetShowHorzScrollBar(), ssbNever, interior, showHorz, showVert, client);
            // Adding the difference keeps whatever surrounds the client area. With height 50, a
            // client height of 46 and content of 30, the result is 34, and the 4 for the
            // surroundings remain. The scroll bar in the growing direction is ruled out, since the
            // control grows instead.
            height += content._GetHeight() - client._GetHeight();
            break;
        case orHorizontal:
            CalcScrollBars(ssbNever, GetShowVertScrollBar(), interior, showHorz, showVert, client);
            width += content._GetWidth() - client._GetWidth();
            break;
        default:
            Faulter::ThrowAssertException("AutoSizeOrientation == orHorizontal", kModule, 83);
        }
    }
    // Leaves room for one character inside the margins, and below also for the border on both
    // sides.
    int leastWidth = GetFontWidth() + m_LeftMargin + m_RightMargin;
    int leastHeight = GetFontHeight() + m_TopMargin + m_BottomMargin;
    if (GetShowBorder()) {
        leastWidth += 2 * platform::GetSystemMetrics(platform::SM_CXEDGE);
        leastHeight += 2 * platform::GetSystemMetrics(platform::SM_CYEDGE);
    }
    width = std::max(width, leastWidth);
    height = std::max(height, leastHeight);
    return Control::CanResize(width, height);
}

// --- painting ---

void StaticText::Draw(const platform::DRAWITEMSTRUCT* pDrawItemStruct) const
{
    if (pDrawItemStruct->CtlType != platform::ODT_STATIC)
        Faulter::ThrowAssertException("pDrawItemStruct->CtlType == ODT_STATIC", kModule, 123);
    Paneler::Canvas canvas;
    canvas.AttachHandle(pDrawItemStruct->hDC, Paneler::Canvas::emNone);
    Paneler::Rect rect(pDrawItemStruct->rcItem);
    Paint(canvas, rect);
}

void StaticText::Paint(Paneler::Canvas& canvas, Paneler::Rect& rect) const
{
    const Paneler::Rect area = GetCaptionArea(rect);
    const StringW caption = GetCaption();
    if (caption.Length() > 0) {
        // Starts at the origin with the available width and no height; measuring turns it into the
        // caption's extent, which then sets the size of the bitmap.
        Paneler::Rect m(0, 0, area._GetWidth(), 0);
        DrawTextA(canvas, caption.c_str(), caption.Length(), m, true);
        // A caption that measures nothing (blanks alone) leaves only the background.
        if (m._GetWidth() > 0 && m._GetHeight() > 0) {
            Paneler::Canvas memory;
            Paneler::Bitmap bitmap;
            {
                Paneler::Canvas screen;
                screen.GetDC(nullptr);
                memory.CreateCompatibleDC(screen);
                // The bitmap has to be made from the screen's context: a new memory context holds
                // a monochrome bitmap, and one compatible with that would lose the colours.
                bitmap.CreateCompatibleBitmap(screen, m._GetWidth(), m._GetHeight());
            }
            Paneler::SelectGraphicalObject selectBitmap(memory, bitmap);
            // A new bitmap has no defined background, so it is filled before the text goes in.
            memory.FillRect(m, GetColor());
            memory.SetBkColor(GetColor());
            memory.SetTextColor(GetTextColor());
            DrawTextA(memory, caption.c_str(), caption.Length(), m, false);

            Paneler::VAlign vert = Paneler::vCenter;
            switch (m_VertAlignment) {
            case vaTop:
                vert = Paneler::vTop;
                break;
            case vaCenter:
                vert = Paneler::vCenter;
                break;
            case vaBottom:
                vert = Paneler::vBottom;
                break;
            default:
                Faulter::ThrowAssertException("m_VertAlignment == vaBottom", kModule, 322);
            }
            Paneler::HAlign horz = Paneler::hLeft;
            switch (m_HorzAlignment) {
            case haLeft:
                horz = Paneler::hLeft;
                break;
            case haCenter:
                horz = Paneler::hCenter;
                break;
            case haRight:
                horz = Paneler::hRight;
                break;
            default:
                Faulter::ThrowAssertException("m_HorzAlignment == haRight", kModule, 332);
            }
            // Aligns a copy, because m must stay at the origin as the source rectangle within the
            // bitmap. DrawTextA has aligned the lines within the block; this step places the block
            // in the area inside the margins.
            Paneler::Rect t = m;
            t.Align(area, horz, vert);
            canvas.BitBlt(t.left, t.top, memory, m, platform::SRCCOPY);
            // Keeps the fill below off the caption just copied. It must follow the copy, which
            // would otherwise be clipped away itself.
            canvas.ExcludeClipRect(t);
        }
    }
    // Fills the margins and the space around the caption, or the whole rectangle when no caption
    // was drawn.
    canvas.FillRect(rect, GetColor());
}

} // namespace Knobwork
