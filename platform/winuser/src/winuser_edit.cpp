// The system's "Edit" class: the text, the selection, a one-step undo, the limit, the
// read-only state, the margins, the keyboard and the mouse, the clipboard, and the
// drawing into the window's surface through platform/gdi.
//
// The text is the window's own (Wnd::text), so WM_GETTEXT and WM_GETTEXTLENGTH are
// the default processing's; the rest of an edit's state lives here by handle, from
// WM_NCCREATE to WM_NCDESTROY. The selection runs from the anchor to the caret, the
// caret being the end that moves. Every change of the text, the selection or the
// scrolling ends in Redraw, which brings the scroll bars and the caret after it.
#include "winuser_internal.h"

#include "platform/chartype.h"
#include "platform/clipboard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

namespace platform::winuser {

namespace {

constexpr std::uint64_t kDefaultLimit = 32767;
constexpr std::uint64_t kLargestSingleLine = 0x7FFFFFFE;
constexpr std::uint64_t kLargestMultiLine = 0xFFFFFFFF;

struct Line
{
    int start;
    int length;
};

// The lines as last made, and what they were made for. A change of the text moves
// the starts after it and breaks again only the lines between the line breaks it
// touched; a change of what they depend on (the width, the font, the style) breaks
// them all again at the next ask.
struct Layout
{
    bool valid = false;
    bool multi = false;
    bool wraps = false;
    int room = 0;
    HFONT font = nullptr;
    char16_t shownAs = 0;   // the password character shown, 0: the text itself
    std::size_t length = 0; // the text's length they were made for
    std::vector<Line> lines;
    std::vector<int> widths; // each line's width as shown, -1 until measured
};

struct Edit
{
    int anchor = 0;
    int caret = 0;
    std::uint64_t limit = kDefaultLimit;
    char16_t password = 0;
    HFONT font = nullptr;
    int leftMargin = 0;
    int rightMargin = 0;
    bool focused = false;
    bool dragging = false;
    bool modified = false; // EM_GETMODIFY
    // One step of undo: the text and selection before the last undoable change.
    bool canUndo = false;
    bool typing = false; // the last change was typed: further typing joins its undo step
    std::u16string undoText;
    int undoAnchor = 0;
    int undoCaret = 0;
    // Scrolling: the first line shown and how far the lines are shifted left.
    int firstLine = 0;
    int scrollX = 0;
    int wheel = 0;         // the wheel's turn not yet scrolled, less than a notch
    mutable Layout layout; // a cache of what the text and the window give
};

std::map<HWND, std::unique_ptr<Edit>> gEdits;

bool Multi(const Wnd& w)
{
    return (w.style & ES_MULTILINE) != 0;
}

bool ReadOnly(const Wnd& w)
{
    return (w.style & ES_READONLY) != 0;
}

int Length(const Wnd& w)
{
    return int(w.text.size());
}

int SelMin(const Edit& e)
{
    return std::min(e.anchor, e.caret);
}

int SelMax(const Edit& e)
{
    return std::max(e.anchor, e.caret);
}

// Whether a position begins a line between line breaks: the text's start, or right
// after a CR LF (a multi-line edit's line break).
bool HardStart(const std::u16string& t, int pos)
{
    return pos == 0 || (pos >= 2 && t[std::size_t(pos - 2)] == u'\r' && t[std::size_t(pos - 1)] == u'\n');
}

// The line a position is on: the last whose start is not after it (the starts rise).
int LineOf(const std::vector<Line>& lines, int pos)
{
    const auto after =
        std::upper_bound(lines.begin(), lines.end(), pos, [](int p, const Line& l) { return p < l.start; });
    return after == lines.begin() ? 0 : int(after - lines.begin()) - 1;
}

// A position never falls between the CR and the LF of a line break.
int Snap(const Wnd& w, int pos)
{
    pos = std::clamp(pos, 0, Length(w));
    if (Multi(w) && pos > 0 && pos < Length(w) && w.text[pos - 1] == u'\r' && w.text[pos] == u'\n')
        --pos;
    return pos;
}

void Notify(const Wnd& w, WORD code)
{
    const HWND parent = w.IsChild() ? w.parent : w.owner;
    if (parent)
        Send(parent, WM_COMMAND, MAKEWPARAM(int(w.id), code), reinterpret_cast<LPARAM>(w.hwnd));
}

// The text changed: EN_UPDATE while the change is not yet drawn, then EN_CHANGE,
// unless the parent destroyed the edit in between.
void NotifyChange(const Wnd& w)
{
    const HWND hwnd = w.hwnd;
    Notify(w, EN_UPDATE);
    if (gEdits.count(hwnd))
        Notify(w, EN_CHANGE);
}

HFONT FontOf(const Edit& e)
{
    return e.font ? e.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// A device context on the window with the edit's font, for measuring.
class Measure
{
public:
    Measure(const Wnd& w, const Edit& e) : m_hwnd(w.hwnd), m_dc(GetDC(w.hwnd))
    {
        m_old = SelectObject(m_dc, FontOf(e));
    }
    ~Measure()
    {
        SelectObject(m_dc, m_old);
        ReleaseDC(m_hwnd, m_dc);
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    int Width(const std::u16string& s) const
    {
        if (s.empty())
            return 0;
        SIZE size{};
        GetTextExtentPoint32W(m_dc, s.data(), int(s.size()), &size);
        return size.cx;
    }
    int LineHeight() const
    {
        TEXTMETRICW tm{};
        GetTextMetricsW(m_dc, &tm);
        return std::max<int>(1, tm.tmHeight);
    }
    int AverageWidth() const
    {
        TEXTMETRICW tm{};
        GetTextMetricsW(m_dc, &tm);
        return std::max<int>(1, tm.tmAveCharWidth);
    }

private:
    HWND m_hwnd;
    HDC m_dc;
    HGDIOBJ m_old;
};

// What a line shows: the password character in place of every character.
std::u16string Shown(const Wnd& w, const Edit& e, const Line& line)
{
    std::u16string s = w.text.substr(std::size_t(line.start), std::size_t(line.length));
    if (e.password && (w.style & ES_PASSWORD))
        std::fill(s.begin(), s.end(), e.password);
    return s;
}

int ClientWidth(const Wnd& w)
{
    return w.client.right - w.client.left;
}

int ClientHeight(const Wnd& w)
{
    return w.client.bottom - w.client.top;
}

// Where a line's first character stands, in client coordinates.
int LineX(const Wnd& w, const Edit& e, int width)
{
    const int room = ClientWidth(w) - e.leftMargin - e.rightMargin;
    if (width <= room) {
        if (w.style & ES_CENTER)
            return e.leftMargin + (room - width) / 2;
        if (w.style & ES_RIGHT)
            return e.leftMargin + room - width;
    }
    return e.leftMargin - e.scrollX;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Whether the lines of a multi-line edit without ES_AUTOHSCROLL wrap to its width.
bool Wraps(const Wnd& w, const Edit& e)
{
    return Multi(w) && !(w.style & ES_AUTOHSCROLL) && ClientWidth(w) - e.leftMargin - e.rightMargin > 0;
}

// The lines as shown of the line between line breaks [start, end). Wrapping, a line
// ends after the last blank that fits, its blanks staying with it, or inside a word
// too long for a line of its own.
void BreakLine(const Wnd& w, const Edit& e, const Measure* m, int start, int end, std::vector<Line>& lines)
{
    if (!m) {
        lines.push_back({start, end - start});
        return;
    }
    const int room = ClientWidth(w) - e.leftMargin - e.rightMargin;
    const auto width = [&](int from, int to) {
        return m->Width(w.text.substr(std::size_t(from), std::size_t(to - from)));
    };
    int pos = start;
    while (width(pos, end) > room) {
        int fit = pos + 1; // at least one character a line
        while (fit < end && width(pos, fit + 1) <= room)
            ++fit;
        int cut = fit;
        while (cut > pos && !IsBlank(w.text[std::size_t(cut - 1)]))
            --cut;
        if (cut == pos)
            cut = fit;
        while (cut < end && IsBlank(w.text[std::size_t(cut)]))
            ++cut;
        lines.push_back({pos, cut - pos});
        pos = cut;
        if (pos == end)
            break;
    }
    if (pos < end || end == start) // the rest, or the empty line itself
        lines.push_back({pos, end - pos});
}

// The lines as shown of the text's [from, to), both the edges of lines between line
// breaks: CR LF ends one in a multi-line edit; a single-line edit has one line
// whatever it holds.
void BreakLines(const Wnd& w, const Edit& e, int from, int to, std::vector<Line>& lines)
{
    std::unique_ptr<Measure> m;
    if (Wraps(w, e))
        m = std::make_unique<Measure>(w, e);
    const std::u16string& t = w.text;
    int start = from;
    if (Multi(w)) {
        for (int i = from; i + 1 < to; ++i) {
            if (t[std::size_t(i)] == u'\r' && t[std::size_t(i + 1)] == u'\n') {
                BreakLine(w, e, m.get(), start, i, lines);
                start = i + 2;
                ++i;
            }
        }
    }
    BreakLine(w, e, m.get(), start, to, lines);
}

// The character a password edit shows in place of every one, 0 for the text itself.
char16_t ShownAs(const Wnd& w, const Edit& e)
{
    return (w.style & ES_PASSWORD) ? e.password : 0;
}

bool LayoutHolds(const Wnd& w, const Edit& e)
{
    const Layout& l = e.layout;
    return l.valid && l.multi == Multi(w) && l.wraps == Wraps(w, e) &&
           l.room == ClientWidth(w) - e.leftMargin - e.rightMargin && l.font == e.font &&
           l.shownAs == ShownAs(w, e) && l.length == w.text.size();
}

// The lines as shown, made again only when what they depend on changed.
const std::vector<Line>& Lines(const Wnd& w, const Edit& e)
{
    if (!LayoutHolds(w, e)) {
        Layout& l = e.layout;
        l.lines.clear();
        BreakLines(w, e, 0, Length(w), l.lines);
        l.valid = true;
        l.multi = Multi(w);
        l.wraps = Wraps(w, e);
        l.room = ClientWidth(w) - e.leftMargin - e.rightMargin;
        l.font = e.font;
        l.shownAs = ShownAs(w, e);
        l.length = w.text.size();
        l.widths.assign(l.lines.size(), -1);
    }
    return e.layout.lines;
}

// After the text's [a, a + removed) became `inserted` characters (w.text is the new
// text): breaks again the lines between line breaks from the one that holds the
// character before the change (a CR there may meet an inserted LF) to the one that
// holds the character after it, and moves the starts after them. `held` tells whether
// `layout` held for the old text; when not, it is made again at the next ask.
void TextReplaced(const Wnd& w, const Edit& e, Layout& layout, bool held, int a, int removed, int inserted)
{
    if (!held) {
        layout.valid = false;
        return;
    }
    std::vector<Line>& lines = layout.lines;
    const int delta = inserted - removed;
    const int oldLength = Length(w) - delta;
    const int b = a + removed;
    // Before a the text is the old one; from b on it is the old one moved by delta.
    int first = LineOf(lines, std::max(0, a - 1));
    while (first > 0 && !HardStart(w.text, lines[std::size_t(first)].start))
        --first;
    int last = LineOf(lines, std::min(oldLength, b + 1)) + 1;
    while (last < int(lines.size()) && !HardStart(w.text, lines[std::size_t(last)].start + delta))
        ++last;
    const int from = lines[std::size_t(first)].start;
    const int to = (last < int(lines.size()) ? lines[std::size_t(last)].start - 2 : oldLength) + delta;
    std::vector<Line> broken;
    BreakLines(w, e, from, to, broken);
    for (auto it = lines.begin() + last; it != lines.end(); ++it)
        it->start += delta;
    lines.erase(lines.begin() + first, lines.begin() + last);
    lines.insert(lines.begin() + first, broken.begin(), broken.end());
    layout.widths.erase(layout.widths.begin() + first, layout.widths.begin() + last);
    layout.widths.insert(layout.widths.begin() + first, broken.size(), -1);
    layout.length = w.text.size();
}

// The whole lines the edit's height shows, at least one.
int VisibleLines(const Wnd& w, const Measure& m)
{
    return std::max(1, ClientHeight(w) / m.LineHeight());
}

// The width of the widest line as shown; a line is measured once while it stays.
int WidestLine(const Wnd& w, const Edit& e, const Measure& m)
{
    const std::vector<Line>& lines = Lines(w, e);
    std::vector<int>& widths = e.layout.widths;
    int widest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (widths[i] < 0)
            widths[i] = m.Width(Shown(w, e, lines[i]));
        widest = std::max(widest, widths[i]);
    }
    return widest;
}

// The room for a line between the margins.
int Room(const Wnd& w, const Edit& e)
{
    return std::max(1, ClientWidth(w) - e.leftMargin - e.rightMargin);
}

// The farthest the lines scroll up: the last line at the bottom.
int LastFirstLine(const Wnd& w, const std::vector<Line>& lines, const Measure& m)
{
    return std::max(0, int(lines.size()) - VisibleLines(w, m));
}

// A multi-line edit's scroll bars: SB_VERT in lines (its page the lines shown),
// SB_HORZ in pixels of the widest line (its page the room for a line).
void UpdateScrollBars(Wnd& w, Edit& e)
{
    if (!Multi(w))
        return;
    const auto& lines = Lines(w, e);
    Measure m(w, e);
    e.firstLine = std::clamp(e.firstLine, 0, LastFirstLine(w, lines, m));
    const HWND hwnd = w.hwnd;
    const DWORD style = w.style;
    if (style & WS_VSCROLL) {
        const SCROLLINFO si{sizeof(SCROLLINFO),
                            SIF_RANGE | SIF_PAGE | SIF_POS,
                            0,
                            int(lines.size()) - 1,
                            UINT(VisibleLines(w, m)),
                            e.firstLine,
                            0};
        SetScrollInfo(hwnd, SB_VERT, &si, 1);
    }
    if (style & WS_HSCROLL) {
        const int room = Room(w, e);
        const int extent = std::max(WidestLine(w, e, m), e.scrollX + room);
        const SCROLLINFO si{
            sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, extent - 1, UINT(room), e.scrollX, 0};
        SetScrollInfo(hwnd, SB_HORZ, &si, 1);
    }
}

// The system caret to the insertion point, in client coordinates (off the client
// area when its line is scrolled away: the caret is then not drawn).
void PlaceCaret(const Wnd& w, const Edit& e)
{
    if (!e.focused)
        return;
    const auto& lines = Lines(w, e);
    const int li = LineOf(lines, e.caret);
    const Line& line = lines[std::size_t(li)];
    Measure m(w, e);
    const std::u16string shown = Shown(w, e, line);
    const int x = LineX(w, e, m.Width(shown)) + m.Width(shown.substr(0, std::size_t(e.caret - line.start)));
    SetCaretPos(x, (li - e.firstLine) * m.LineHeight());
}

void Redraw(Wnd& w, Edit& e)
{
    UpdateScrollBars(w, e);
    PlaceCaret(w, e);
    InvalidateRect(w.hwnd, nullptr, 0);
}

// Scrolls so that the caret shows.
void ScrollToCaret(Wnd& w, Edit& e)
{
    const auto& lines = Lines(w, e);
    const int li = LineOf(lines, e.caret);
    Measure m(w, e);
    if (Multi(w)) {
        const int visible = VisibleLines(w, m);
        if (li < e.firstLine)
            e.firstLine = li;
        else if (li >= e.firstLine + visible)
            e.firstLine = li - visible + 1;
    }
    const std::u16string shown = Shown(w, e, lines[li]);
    const int room = std::max(1, ClientWidth(w) - e.leftMargin - e.rightMargin);
    if (m.Width(shown) <= room && (w.style & (ES_CENTER | ES_RIGHT))) {
        e.scrollX = 0;
        return;
    }
    const int x = m.Width(shown.substr(0, std::size_t(e.caret - lines[li].start)));
    if (x < e.scrollX)
        e.scrollX = std::max(0, x - room / 4);
    else if (x - e.scrollX >= room)
        e.scrollX = x - room + 1 + room / 4;
}

void SetSelection(Wnd& w, Edit& e, int anchor, int caret)
{
    e.anchor = Snap(w, anchor);
    e.caret = Snap(w, caret);
    e.typing = false;
    ScrollToCaret(w, e);
    Redraw(w, e);
}

// Whether putting `insert` in place of [a, b) adds lines where the edit's height
// has none: more lines than before, and more than it shows.
bool AddsLinesBelow(Wnd& w, const Edit& e, int a, int b, const std::u16string& insert)
{
    const std::size_t before = Lines(w, e).size();
    Layout trial = e.layout;
    std::u16string text = w.text;
    text.replace(std::size_t(a), std::size_t(b - a), insert);
    std::swap(w.text, text);
    TextReplaced(w, e, trial, true, a, b - a, int(insert.size()));
    const std::size_t after = trial.lines.size();
    std::swap(w.text, text);
    Measure m(w, e);
    return after > before && after > std::size_t(VisibleLines(w, m));
}

// Replaces the selection with `insert`. The limit holds for what the user types or
// pastes and for EM_REPLACESEL (what does not fit is left out, and EN_MAXTEXT tells
// so); a single-line edit without ES_AUTOHSCROLL takes nothing its width cannot show,
// a multi-line one without ES_AUTOVSCROLL nothing that needs lines below its height.
// Answers whether the text changed.
bool Replace(Wnd& w, Edit& e, std::u16string insert, bool undoable, bool typed)
{
    const int a = SelMin(e);
    const int b = SelMax(e);
    const std::uint64_t kept = std::uint64_t(Length(w) - (b - a));
    bool maxed = false;
    if (kept + insert.size() > e.limit) {
        insert.resize(std::size_t(e.limit > kept ? e.limit - kept : 0));
        maxed = true;
    }
    if (!Multi(w) && !(w.style & ES_AUTOHSCROLL) && !insert.empty()) {
        std::u16string after = w.text;
        after.replace(std::size_t(a), std::size_t(b - a), insert);
        Measure m(w, e);
        if (m.Width(after) > ClientWidth(w) - e.leftMargin - e.rightMargin) {
            insert.clear();
            maxed = true;
        }
    }
    if (Multi(w) && !(w.style & ES_AUTOVSCROLL) && !insert.empty() && AddsLinesBelow(w, e, a, b, insert)) {
        insert.clear();
        maxed = true;
    }
    if (insert.empty() && a == b) {
        if (maxed)
            Notify(w, EN_MAXTEXT);
        return false;
    }
    if (!undoable) {
        e.canUndo = false;
        e.typing = false;
    } else if (!(typed && e.typing && a == b && e.canUndo)) {
        e.undoText = w.text;
        e.undoAnchor = e.anchor;
        e.undoCaret = e.caret;
        e.canUndo = true;
        e.typing = typed;
    }
    const bool held = LayoutHolds(w, e);
    w.text.replace(std::size_t(a), std::size_t(b - a), insert);
    TextReplaced(w, e, e.layout, held, a, b - a, int(insert.size()));
    e.modified = true;
    e.anchor = e.caret = a + int(insert.size());
    ScrollToCaret(w, e);
    Redraw(w, e);
    const HWND hwnd = w.hwnd;
    if (maxed) {
        Notify(w, EN_MAXTEXT);
        if (!gEdits.count(hwnd))
            return true; // the parent destroyed the edit
    }
    NotifyChange(w);
    return true;
}

// What the user types or pastes, in the case ES_UPPERCASE or ES_LOWERCASE asks for.
void ConvertCase(const Wnd& w, std::u16string& text)
{
    if (w.style & ES_UPPERCASE)
        CharUpperBuffW(text.data(), std::uint32_t(text.size()));
    else if (w.style & ES_LOWERCASE)
        CharLowerBuffW(text.data(), std::uint32_t(text.size()));
}

std::u16string Selected(const Wnd& w, const Edit& e)
{
    return w.text.substr(std::size_t(SelMin(e)), std::size_t(SelMax(e) - SelMin(e)));
}

bool Copy(const Wnd& w, const Edit& e)
{
    if (SelMin(e) == SelMax(e) || (w.style & ES_PASSWORD))
        return false;
    return PutClipboardText(w.hwnd, Selected(w, e));
}

void Paste(Wnd& w, Edit& e)
{
    std::u16string text;
    if (ReadOnly(w) || !GetClipboardText(w.hwnd, text))
        return;
    if (!Multi(w)) {
        const std::size_t end = text.find_first_of(u"\r\n");
        if (end != std::u16string::npos)
            text.resize(end);
    }
    ConvertCase(w, text);
    if (!text.empty())
        Replace(w, e, text, true, false);
}

void Clear(Wnd& w, Edit& e)
{
    if (!ReadOnly(w) && SelMin(e) != SelMax(e))
        Replace(w, e, std::u16string(), true, false);
}

// One position to the left or right, a line break counting as one.
int Step(const Wnd& w, int pos, int dir)
{
    if (dir < 0) {
        if (pos <= 0)
            return 0;
        if (Multi(w) && pos >= 2 && w.text[pos - 2] == u'\r' && w.text[pos - 1] == u'\n')
            return pos - 2;
        return pos - 1;
    }
    if (pos >= Length(w))
        return Length(w);
    if (Multi(w) && pos + 1 < Length(w) && w.text[pos] == u'\r' && w.text[pos + 1] == u'\n')
        return pos + 2;
    return pos + 1;
}

// The position nearest to x on a line.
int PosOnLine(const Wnd& w, const Edit& e, const Line& line, int x)
{
    Measure m(w, e);
    const std::u16string shown = Shown(w, e, line);
    const int x0 = LineX(w, e, m.Width(shown));
    int best = 0;
    int bestDistance = std::abs(x - x0);
    for (int i = 1; i <= line.length; ++i) {
        const int d = std::abs(x - (x0 + m.Width(shown.substr(0, std::size_t(i)))));
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return line.start + best;
}

int PosFromPoint(const Wnd& w, const Edit& e, int x, int y)
{
    const auto& lines = Lines(w, e);
    int li = e.firstLine;
    if (Multi(w)) {
        Measure m(w, e);
        li = std::clamp(e.firstLine + (y < 0 ? -1 : y / m.LineHeight()), 0, int(lines.size()) - 1);
    }
    return PosOnLine(w, e, lines[std::size_t(li)], x);
}

int XOf(const Wnd& w, const Edit& e, const Line& line, int pos)
{
    Measure m(w, e);
    const std::u16string shown = Shown(w, e, line);
    return LineX(w, e, m.Width(shown)) + m.Width(shown.substr(0, std::size_t(pos - line.start)));
}

// The caret a line up (negative) or down, at about the same place across.
int LineMove(const Wnd& w, const Edit& e, int delta)
{
    const auto& lines = Lines(w, e);
    const int li = LineOf(lines, e.caret);
    const int to = std::clamp(li + delta, 0, int(lines.size()) - 1);
    if (to == li)
        return delta < 0 ? lines[std::size_t(li)].start
                         : lines[std::size_t(li)].start + lines[std::size_t(li)].length;
    return PosOnLine(w, e, lines[std::size_t(to)], XOf(w, e, lines[std::size_t(li)], e.caret));
}

bool Down(int vk)
{
    return GetKeyState(vk) < 0;
}

void KeyDown(Wnd& w, Edit& e, int vk)
{
    const bool shift = Down(VK_SHIFT);
    const bool ctrl = Down(VK_CONTROL);
    const auto& lines = Lines(w, e);
    const Line& line = lines[std::size_t(LineOf(lines, e.caret))];
    int to = -1;
    switch (vk) {
    case VK_LEFT:
        to = Step(w, e.caret, -1);
        break;
    case VK_RIGHT:
        to = Step(w, e.caret, 1);
        break;
    case VK_HOME:
        to = ctrl ? 0 : line.start;
        break;
    case VK_END:
        to = ctrl ? Length(w) : line.start + line.length;
        break;
    case VK_UP:
        to = Multi(w) ? LineMove(w, e, -1) : Step(w, e.caret, -1);
        break;
    case VK_DOWN:
        to = Multi(w) ? LineMove(w, e, 1) : Step(w, e.caret, 1);
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (Multi(w)) {
            Measure m(w, e);
            const int page = std::max(1, ClientHeight(w) / m.LineHeight());
            to = LineMove(w, e, vk == VK_PRIOR ? -page : page);
        }
        break;
    case VK_DELETE:
        if (shift) {
            if (!ReadOnly(w) && Copy(w, e))
                Clear(w, e);
        } else if (!ReadOnly(w)) {
            if (SelMin(e) == SelMax(e))
                e.caret = Step(w, e.caret, 1);
            if (SelMin(e) != SelMax(e))
                Replace(w, e, std::u16string(), true, false);
        }
        return;
    case VK_INSERT:
        if (ctrl)
            Copy(w, e);
        else if (shift)
            Paste(w, e);
        return;
    default:
        return;
    }
    if (to >= 0)
        SetSelection(w, e, shift ? e.anchor : to, to);
}

void Char(Wnd& w, Edit& e, char16_t ch)
{
    switch (ch) {
    case 1:
        SetSelection(w, e, 0, Length(w));
        return; // Ctrl+A
    case 3:
        Copy(w, e);
        return; // Ctrl+C
    case 22:
        Paste(w, e);
        return; // Ctrl+V
    case 24:    // Ctrl+X
        if (!ReadOnly(w) && Copy(w, e))
            Clear(w, e);
        return;
    case 26:
        Send(w.hwnd, EM_UNDO);
        return; // Ctrl+Z
    default:
        break;
    }
    if (ReadOnly(w))
        return;
    if (ch == u'\b') {
        if (SelMin(e) == SelMax(e))
            e.anchor = Step(w, e.caret, -1);
        if (SelMin(e) != SelMax(e))
            Replace(w, e, std::u16string(), true, false);
        return;
    }
    // Enter types a return, Ctrl+Enter a line feed: a multi-line edit breaks the line
    // for either, whatever ES_WANTRETURN says (that only tells a dialog to leave Enter
    // to the edit); a single-line edit takes neither.
    if (ch == u'\r' || ch == u'\n') {
        if (Multi(w))
            Replace(w, e, u"\r\n", true, true);
        return;
    }
    if (ch == u'\t') {
        if (Multi(w))
            Replace(w, e, u"\t", true, true);
        return;
    }
    if (ch < 0x20 || ch == 0x7F)
        return;
    std::u16string typed(1, ch);
    ConvertCase(w, typed);
    Replace(w, e, typed, true, true);
}

void FillWith(HDC dc, RECT r, int colour)
{
    FillRect(dc, &r, GetSysColorBrush(colour));
}

void Paint(Wnd& w, Edit& e)
{
    const HWND hwnd = w.hwnd;
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    const bool enabled = (w.style & WS_DISABLED) == 0;
    const RECT client{0, 0, ClientWidth(w), ClientHeight(w)};
    const HBRUSH background =
        ControlBrush(hwnd, dc, enabled && !ReadOnly(w) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    if (!gEdits.count(hwnd)) {
        EndPaint(hwnd, &ps);
        return; // the parent destroyed the edit while answering
    }
    FillRect(dc, &client, background);
    // The text in the colours the parent left in the device context; a disabled edit's is grey.
    const COLORREF ink = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    const COLORREF paper = GetBkColor(dc);
    const HGDIOBJ oldFont = SelectObject(dc, FontOf(e));
    const auto& lines = Lines(w, e);
    const bool showSelection = e.focused || (w.style & ES_NOHIDESEL);
    {
        Measure m(w, e);
        const int height = m.LineHeight();
        for (int li = e.firstLine; li < int(lines.size()); ++li) {
            const int y = (li - e.firstLine) * height;
            if (y >= client.bottom)
                break;
            const Line& line = lines[std::size_t(li)];
            const std::u16string shown = Shown(w, e, line);
            const int x0 = LineX(w, e, m.Width(shown));
            SetTextColor(dc, ink);
            SetBkColor(dc, paper);
            TextOutW(dc, x0, y, shown.data(), int(shown.size()));
            const int s = std::clamp(SelMin(e) - line.start, 0, line.length);
            const int t = std::clamp(SelMax(e) - line.start, 0, line.length);
            if (showSelection && s < t) {
                const int xs = x0 + m.Width(shown.substr(0, std::size_t(s)));
                const int xt = x0 + m.Width(shown.substr(0, std::size_t(t)));
                FillWith(dc, RECT{xs, y, xt, y + height}, COLOR_HIGHLIGHT);
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
                TextOutW(dc, xs, y, shown.data() + s, t - s);
            }
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// Scrolls the lines to `first` (clamped); answers whether they moved.
bool ScrollLinesTo(Wnd& w, Edit& e, int first)
{
    if (!Multi(w))
        return false;
    const auto& lines = Lines(w, e);
    Measure m(w, e);
    first = std::clamp(first, 0, LastFirstLine(w, lines, m));
    if (first == e.firstLine)
        return false;
    e.firstLine = first;
    return true;
}

// Shifts the lines left to `x` pixels (clamped to the widest line); answers whether
// they moved.
bool ScrollAcrossTo(Wnd& w, Edit& e, int x)
{
    Measure m(w, e);
    x = std::clamp(x, 0, std::max(0, WidestLine(w, e, m) - Room(w, e)));
    if (x == e.scrollX)
        return false;
    e.scrollX = x;
    return true;
}

// The line a scroll-bar code of SB_VERT scrolls to; -1 for a code that does not scroll.
int VerticalTarget(const Wnd& w, const Edit& e, WPARAM wParam)
{
    const auto& lines = Lines(w, e);
    Measure m(w, e);
    const int page = VisibleLines(w, m);
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        return std::max(0, e.firstLine - 1);
    case SB_LINEDOWN:
        return e.firstLine + 1;
    case SB_PAGEUP:
        return std::max(0, e.firstLine - page);
    case SB_PAGEDOWN:
        return e.firstLine + page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        return HIWORD(wParam);
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return LastFirstLine(w, lines, m);
    default:
        return -1;
    }
}

// The same for SB_HORZ, in pixels: a line is an average character, a page the room.
int HorizontalTarget(const Wnd& w, const Edit& e, WPARAM wParam)
{
    Measure m(w, e);
    const int room = Room(w, e);
    switch (LOWORD(wParam)) {
    case SB_LINELEFT:
        return std::max(0, e.scrollX - m.AverageWidth());
    case SB_LINERIGHT:
        return e.scrollX + m.AverageWidth();
    case SB_PAGELEFT:
        return std::max(0, e.scrollX - room);
    case SB_PAGERIGHT:
        return e.scrollX + room;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        return HIWORD(wParam);
    case SB_LEFT:
        return 0;
    case SB_RIGHT:
        return WidestLine(w, e, m);
    default:
        return -1;
    }
}

// A single-line edit's first character shown: the first that begins at or right
// of the scrolled-off part.
int FirstVisibleChar(const Wnd& w, const Edit& e)
{
    Measure m(w, e);
    const std::u16string shown = Shown(w, e, Line{0, Length(w)});
    int i = 0;
    while (i < int(shown.size()) && m.Width(shown.substr(0, std::size_t(i))) < e.scrollX)
        ++i;
    return i;
}

// Takes the margins of EM_SETMARGINS: a width, or EC_USEFONTINFO for half the font's
// average character width (0 while the edit has no font of its own).
void SetMargins(const Wnd& w, Edit& e, WPARAM which, LPARAM widths)
{
    const auto fromFont = [&] {
        if (!e.font)
            return 0;
        Measure m(w, e);
        return m.AverageWidth() / 2;
    };
    const WORD left = LOWORD(std::uintptr_t(widths));
    const WORD right = HIWORD(std::uintptr_t(widths));
    if (which & EC_LEFTMARGIN)
        e.leftMargin = left == EC_USEFONTINFO ? fromFont() : left;
    if (which & EC_RIGHTMARGIN)
        e.rightMargin = right == EC_USEFONTINFO ? fromFont() : right;
}

void ShowOwnCaret(Wnd& w, Edit& e)
{
    Measure m(w, e);
    CreateCaret(w.hwnd, nullptr, 1, m.LineHeight());
    PlaceCaret(w, e);
    ShowCaret(w.hwnd);
}

LRESULT PackSel(int start, int end)
{
    if (start > 0xFFFF || end > 0xFFFF)
        return -1;
    return LRESULT(std::uint32_t(start) | (std::uint32_t(end) << 16));
}

LRESULT Message(Wnd& w, Edit& e, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND hwnd = w.hwnd;
    switch (message) {
    case WM_SETTEXT:
        w.text = lParam ? reinterpret_cast<const char16_t*>(lParam) : u"";
        e.layout.valid = false;
        e.anchor = e.caret = 0;
        e.firstLine = e.scrollX = 0;
        e.canUndo = e.typing = false;
        e.modified = false;
        Redraw(w, e);
        // A multi-line edit leaves text it is given unnotified (its owner knows it).
        if (!Multi(w))
            NotifyChange(w);
        return 1;
    case EM_GETSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = DWORD(SelMin(e));
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = DWORD(SelMax(e));
        return PackSel(SelMin(e), SelMax(e));
    case EM_SETSEL: {
        const int start = int(wParam);
        const int end = int(lParam);
        if (start == -1)
            SetSelection(w, e, e.caret, e.caret);
        else
            SetSelection(w, e, start < 0 ? 0 : start, end < 0 ? Length(w) : end);
        return 0;
    }
    case EM_REPLACESEL: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        Replace(w, e, text ? std::u16string(text) : std::u16string(), wParam != 0, false);
        return 0;
    }
    case EM_CANUNDO:
        return e.canUndo ? 1 : 0;
    case EM_UNDO: {
        if (!e.canUndo)
            return 0;
        std::u16string before = w.text;
        const int anchor = e.anchor;
        const int caret = e.caret;
        w.text = std::move(e.undoText);
        e.undoText = std::move(before);
        e.layout.valid = false;
        e.anchor = Snap(w, e.undoAnchor);
        e.caret = Snap(w, e.undoCaret);
        e.undoAnchor = anchor;
        e.undoCaret = caret;
        e.typing = false;
        e.modified = true;
        ScrollToCaret(w, e);
        Redraw(w, e);
        NotifyChange(w);
        return 1;
    }
    case EM_GETMODIFY:
        return e.modified ? 1 : 0;
    case EM_SETMODIFY:
        e.modified = wParam != 0;
        return 0;
    case EM_GETLINE: {
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        const auto& lines = Lines(w, e);
        const int li = Multi(w) ? int(wParam) : 0; // a single-line edit has its one line
        if (!buffer || li < 0 || li >= int(lines.size()))
            return 0;
        WORD size = 0;
        std::memcpy(&size, buffer, sizeof size);
        const Line& line = lines[std::size_t(li)];
        const int n = std::min<int>(size, line.length);
        std::copy_n(w.text.data() + line.start, n, buffer);
        return n;
    }
    case EM_EMPTYUNDOBUFFER:
        e.canUndo = e.typing = false;
        e.undoText.clear();
        return 0;
    case EM_LIMITTEXT:
        e.limit = wParam != 0 ? std::uint64_t(std::uint32_t(wParam))
                              : (Multi(w) ? kLargestMultiLine : kLargestSingleLine);
        return 0;
    case EM_GETLIMITTEXT:
        return LRESULT(e.limit);
    case EM_SETREADONLY:
        w.style = wParam ? (w.style | ES_READONLY) : (w.style & ~ES_READONLY);
        Redraw(w, e);
        return 1;
    case EM_SETPASSWORDCHAR:
        e.password = char16_t(wParam);
        w.style = e.password ? (w.style | ES_PASSWORD) : (w.style & ~ES_PASSWORD);
        Redraw(w, e);
        return 0;
    case EM_GETPASSWORDCHAR:
        return e.password;
    case EM_GETLINECOUNT:
        return LRESULT(Lines(w, e).size());
    case EM_LINEFROMCHAR: {
        const int pos = int(wParam) == -1 ? SelMin(e) : int(wParam);
        return LineOf(Lines(w, e), std::clamp(pos, 0, Length(w)));
    }
    case EM_LINEINDEX: {
        const auto& lines = Lines(w, e);
        const int li = int(wParam) == -1 ? LineOf(lines, e.caret) : int(wParam);
        return li >= 0 && li < int(lines.size()) ? lines[std::size_t(li)].start : -1;
    }
    case EM_LINELENGTH: {
        const auto& lines = Lines(w, e);
        if (int(wParam) == -1) {
            const Line& first = lines[std::size_t(LineOf(lines, SelMin(e)))];
            const Line& last = lines[std::size_t(LineOf(lines, SelMax(e)))];
            return (SelMin(e) - first.start) + (last.start + last.length - SelMax(e));
        }
        const int pos = int(wParam);
        if (pos < 0 || pos > Length(w))
            return 0;
        return lines[std::size_t(LineOf(lines, pos))].length;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        const bool vertical = message == WM_VSCROLL;
        const int to = vertical ? VerticalTarget(w, e, wParam) : HorizontalTarget(w, e, wParam);
        if (to < 0 || !(vertical ? ScrollLinesTo(w, e, to) : ScrollAcrossTo(w, e, to)))
            return 0;
        Notify(w, vertical ? EN_VSCROLL : EN_HSCROLL); // before the scrolled lines are drawn
        if (gEdits.count(hwnd))
            Redraw(w, e);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        if (!Multi(w))
            return DefWindowProcW(hwnd, message, wParam, lParam);
        // Three lines a notch; what is left of a notch waits for the next turn.
        e.wheel += GET_WHEEL_DELTA_WPARAM(wParam);
        const int lines = e.wheel / WHEEL_DELTA * 3;
        e.wheel %= WHEEL_DELTA;
        if (lines == 0 || !ScrollLinesTo(w, e, e.firstLine - lines))
            return 0;
        Notify(w, EN_VSCROLL);
        if (gEdits.count(hwnd))
            Redraw(w, e);
        return 0;
    }
    case EM_LINESCROLL: {
        if (!Multi(w))
            return 0;
        int across = 0;
        {
            Measure m(w, e);
            across = int(wParam) * m.AverageWidth();
        }
        const bool moved = ScrollAcrossTo(w, e, e.scrollX + across);
        if (ScrollLinesTo(w, e, e.firstLine + int(lParam)) || moved)
            Redraw(w, e);
        return 1;
    }
    case EM_SCROLL: {
        const WORD code = LOWORD(wParam);
        if (!Multi(w) || code > SB_PAGEDOWN)
            return 0;
        const int before = e.firstLine;
        if (ScrollLinesTo(w, e, VerticalTarget(w, e, code)))
            Redraw(w, e);
        return LRESULT(std::uint32_t(WORD(e.firstLine - before)) | (1u << 16));
    }
    case EM_GETFIRSTVISIBLELINE:
        return Multi(w) ? e.firstLine : FirstVisibleChar(w, e);
    case EM_SCROLLCARET:
        ScrollToCaret(w, e);
        Redraw(w, e);
        return 1;
    case EM_GETMARGINS:
        return MAKELPARAM(e.leftMargin, e.rightMargin);
    case EM_SETMARGINS:
        SetMargins(w, e, wParam, lParam);
        ScrollToCaret(w, e);
        Redraw(w, e);
        return 0;
    case WM_CUT:
        if (!ReadOnly(w) && Copy(w, e))
            Clear(w, e);
        return 0;
    case WM_COPY:
        Copy(w, e);
        return 0;
    case WM_PASTE:
        Paste(w, e);
        return 0;
    case WM_CLEAR:
        Clear(w, e);
        return 0;
    case WM_SETFONT:
        e.font = reinterpret_cast<HFONT>(wParam);
        if (e.focused)
            ShowOwnCaret(w, e); // as high as the new font's lines
        if (LOWORD(std::uintptr_t(lParam)))
            Redraw(w, e);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(e.font);
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (Multi(w) ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
        e.focused = true;
        ShowOwnCaret(w, e);
        Redraw(w, e);
        Notify(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e.focused = false;
        e.dragging = false;
        DestroyCaret();
        Redraw(w, e);
        Notify(w, EN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
        KeyDown(w, e, int(wParam));
        return 0;
    case WM_CHAR:
        Char(w, e, char16_t(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        if (!FindQuiet(hwnd) || !gEdits.count(hwnd))
            return 0; // gone while taking the focus
        const int pos = PosFromPoint(w, e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (message == WM_LBUTTONDBLCLK) {
            int s = pos;
            int t = pos;
            const auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
            while (s > 0 && !space(w.text[std::size_t(s - 1)]))
                --s;
            while (t < Length(w) && !space(w.text[std::size_t(t)]))
                ++t;
            SetSelection(w, e, s, t);
            return 0;
        }
        SetSelection(w, e, (wParam & MK_SHIFT) ? e.anchor : pos, pos);
        e.dragging = true;
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e.dragging && (wParam & MK_LBUTTON))
            SetSelection(w, e, e.anchor, PosFromPoint(w, e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_LBUTTONUP:
        if (e.dragging) {
            e.dragging = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        e.dragging = false;
        return 0;
    case WM_ERASEBKGND:
        return 1; // the painting fills the whole client area
    case WM_PAINT:
        Paint(w, e);
        return 0;
    case WM_SETREDRAW:
        DefWindowProcW(hwnd, message, wParam, lParam);
        if (wParam)
            InvalidateRect(hwnd, nullptr, 1);
        return 0;
    case WM_SIZE:
    case WM_ENABLE:
        ScrollToCaret(w, e);
        Redraw(w, e);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Wnd* w = FindQuiet(hwnd);
    if (!w)
        return 0;
    if (message == WM_NCCREATE) {
        auto e = std::make_unique<Edit>();
        if (w->style & ES_PASSWORD)
            e->password = u'*';
        gEdits[hwnd] = std::move(e);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        gEdits.erase(hwnd);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    const auto it = gEdits.find(hwnd);
    if (it == gEdits.end())
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return Message(*w, *it->second, message, wParam, lParam);
}

} // namespace platform::winuser
