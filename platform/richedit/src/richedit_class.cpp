// The library "Riched20.dll" and its window class "RichEdit20W": the state of each
// window (its document, selection, formats, event mask), the messages, the keyboard,
// the mouse and the notices to the parent.
#include "richedit_internal.h"

#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/syserror.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace platform::richedit {

namespace {

constexpr std::uint64_t kDefaultLimit = 32767;
constexpr std::size_t kStreamPiece = 4096;
// The name field ends at byte 90 (26 bytes of fixed fields, then 32 characters of two bytes), and
// 4-byte alignment rounds that to 92. SetCharFormat and GetCharFormat refuse a structure with a
// smaller cbSize.
constexpr UINT kCharFormatSize = 92;  // CHARFORMATW, the fields up to the face name
// 28 bytes of fields come before the tab stops and 32 stops of four bytes follow: 28 + 128 = 156.
// A smaller cbSize is refused by both paragraph format messages.
constexpr UINT kParaFormatSize = 156; // PARAFORMAT, the fields up to the tab stops

// The state of one window. Positions in it count the document's characters with one position for
// each paragraph end, not the CR LF pairs that the text messages hand out.
struct Rich
{
    std::unique_ptr<QTextDocument> doc;
    QTextCharFormat defaultFormat;
    bool hasInsertFormat = false; // set for an empty selection by EM_SETCHARFORMAT
    QTextCharFormat insertFormat;
    // The two ends of the selection in either order: the caret lies before the anchor after a
    // selection made backwards. Code that needs a range goes through SelMin and SelMax; equal
    // values mean an empty selection.
    int anchor = 0;
    int caret = 0;
    DWORD eventMask = 0;
    bool autoUrl = false;
    // While this is true the system's window colour is the background and `back` is ignored.
    bool systemBack = true;
    COLORREF back = 0;
    // Compared with character positions in Replace when its caller asks for the limit. Streams and
    // WM_SETTEXT do not consult it.
    std::uint64_t limit = kDefaultLimit;
    // A new window's formatting rectangle is its client area.
    int leftMargin = 0;
    int rightMargin = 0;
    bool focused = false;
    int caretHeight = 0; // the thread's caret is this window's (0: it is not)
    int typedTo = -1;    // where the characters just typed end (-1: none)
    bool dragging = false;
    // No real height is negative, so the first RequestResize finds a difference and records the
    // height.
    qreal lastHeight = -1;
    // The document's y coordinate shown at the top of the client area: subtracted when document
    // positions become client positions, added on the way back in hit tests.
    qreal scrollY = 0;
};

// An entry lives from WM_NCCREATE to WM_NCDESTROY. A notice to the parent is sent synchronously,
// and the parent may destroy the window while handling it, which frees the Rich. Code that
// continues after a notice therefore has to look the window up again with Find instead of using
// its old reference.
std::map<HWND, std::unique_ptr<Rich>> gRich;

DWORD Style(HWND hwnd)
{
    return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
}

bool ReadOnly(HWND hwnd)
{
    return (Style(hwnd) & ES_READONLY) != 0;
}

RECT Client(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

int Length(const Rich& r)
{
    return TextLength(*r.doc);
}

int SelMin(const Rich& r)
{
    return std::min(r.anchor, r.caret);
}

int SelMax(const Rich& r)
{
    return std::max(r.anchor, r.caret);
}

// A cursor with the window's anchor and caret, in that direction, so that KeyDown can move it and
// read both ends back. The clamping keeps both ends inside the document when it has become
// shorter.
QTextCursor Selection(const Rich& r)
{
    QTextCursor c(r.doc.get());
    c.setPosition(std::clamp(r.anchor, 0, Length(r)));
    c.setPosition(std::clamp(r.caret, 0, Length(r)), QTextCursor::KeepAnchor);
    return c;
}

// Sets the width at which the text wraps. It has to run before anything reads line positions or
// heights, since window size, margins or style may have changed since the last time.
void Layout(HWND hwnd, Rich& r)
{
    const RECT c = Client(hwnd);
    const int width = c.right - c.left - r.leftMargin - r.rightMargin;
    // A single-line window gets -1, which for QTextDocument means no wrapping. For a multi-line
    // one the width stays at least 1, as margins wider than the client area would make it
    // negative: 10 - 8 - 8 = -6 becomes 1.
    r.doc->setTextWidth((Style(hwnd) & ES_MULTILINE) ? std::max(1, width) : -1);
}

HWND Parent(HWND hwnd)
{
    return GetParent(hwnd);
}

void Header(HWND hwnd, UINT code, NMHDR& h)
{
    h.hwndFrom = hwnd;
    h.idFrom = ULONG_PTR(GetWindowLongPtrW(hwnd, GWLP_ID));
    h.code = code;
}

// Answers what the parent returned, or 0 without a parent. The window may no longer exist when
// this returns.
LRESULT NotifyParent(HWND hwnd, NMHDR& h)
{
    const HWND parent = Parent(hwnd);
    return parent ? SendMessageW(parent, WM_NOTIFY, WPARAM(h.idFrom), reinterpret_cast<LPARAM>(&h)) : 0;
}

Rich* Find(HWND hwnd)
{
    const auto it = gRich.find(hwnd);
    return it == gRich.end() ? nullptr : it->second.get();
}

// EN_REQUESTRESIZE when the content's height changed (or always when forced).
void RequestResize(HWND hwnd, Rich& r, bool force)
{
    // The height depends on the wrap width, so the width is brought up to date before measuring.
    Layout(hwnd, r);
    const qreal height = r.doc->documentLayout()->documentSize().height();
    if (!force && height == r.lastHeight)
        return;
    // Stored before the notice goes out: a parent that answers by resizing the window causes a
    // WM_SIZE, whose nested call then finds the height unchanged and stops. It is stored with the
    // mask bit off as well, so setting the bit later sends nothing until the height changes or
    // EM_REQUESTRESIZE asks.
    r.lastHeight = height;
    if (!(r.eventMask & ENM_REQUESTRESIZE))
        return;
    const RECT c = Client(hwnd);
    REQRESIZE rr{};
    Header(hwnd, EN_REQUESTRESIZE, rr.nmhdr);
    // The width is the client area's present one and the bottom is the height the content needs,
    // limited to the range of a LONG.
    rr.rc = RECT{0, 0, c.right - c.left, SaturatedLong(height)};
    NotifyParent(hwnd, rr.nmhdr);
}

bool IsUrlBreak(QChar c)
{
    return c.isSpace() || c == QChar(0x2029) || c == QChar(0x2028) || c == u'<' || c == u'>' || c == u'"';
}

// The runs of the block's text that detection marks: http, https, ftp, mailto, file
// and "www." at the start of a word, to the next blank, without closing punctuation.
std::vector<std::pair<int, int>> UrlRuns(const QString& text)
{
    static const QString kPrefixes[] = {QStringLiteral("http://"), QStringLiteral("https://"),
                                        QStringLiteral("ftp://"),  QStringLiteral("mailto:"),
                                        QStringLiteral("file:"),   QStringLiteral("www.")};
    std::vector<std::pair<int, int>> runs;
    int i = 0;
    while (i < text.size()) {
        if (i > 0 && !IsUrlBreak(text[i - 1]) && text[i - 1] != u'(') {
            ++i;
            continue;
        }
        int prefix = 0;
        for (const QString& p : kPrefixes) {
            // Near the end of the text mid() yields fewer characters than the prefix has, so the
            // comparison fails without a separate length check.
            if (text.mid(i, p.size()).compare(p, Qt::CaseInsensitive) == 0) {
                prefix = int(p.size());
                break;
            }
        }
        if (!prefix) {
            ++i;
            continue;
        }
        int end = i + prefix;
        while (end < text.size() && !IsUrlBreak(text[end]))
            ++end;
        while (end > i + prefix && QStringLiteral(".,;:!?)'").contains(text[end - 1]))
            --end;
        // A bare prefix such as "mailto:" is no link.
        if (end > i + prefix)
            runs.emplace_back(i, end);
        // Goes on after the run just examined; the i + 1 guarantees progress.
        i = std::max(end, i + 1);
    }
    return runs;
}

// Whether a character of [from, to) of the block (positions within it) is text of a
// hyperlink field: a link that detection did not make.
bool InFieldLink(const QTextBlock& block, int from, int to)
{
    // Both ranges are half-open, so a fragment that ends exactly at `from` or starts exactly at
    // `to` does not count as overlapping.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        const int a = frag.position() - block.position();
        const QTextCharFormat f = frag.charFormat();
        if (a < to && a + frag.length() > from && f.isAnchor() && !f.anchorHref().isEmpty() &&
            !f.boolProperty(kPropAutoLink))
            return true;
    }
    return false;
}

// Marks the URLs as links and takes the mark off runs that are no URL any more; the
// text of a hyperlink field keeps its own target.
void DetectUrls(Rich& r)
{
    if (!r.autoUrl)
        return;
    QTextCursor c(r.doc.get());
    // Joined to the edit that led here, so that one undo takes back the text and its link marks
    // together.
    c.joinPreviousEditBlock();
    for (QTextBlock block = r.doc->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        auto runs = UrlRuns(text);
        // A run that touches a field's link is dropped whole; marking it would replace the field's
        // target with the visible text.
        std::erase_if(runs, [&](const auto& run) { return InFieldLink(block, run.first, run.second); });
        // Marks no longer wanted.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            QTextCharFormat f = frag.charFormat();
            if (!f.boolProperty(kPropAutoLink))
                continue;
            const int a = frag.position() - block.position();
            const int b = a + frag.length();
            bool wanted = false;
            for (const auto& run : runs)
                wanted = wanted || (a >= run.first && b <= run.second);
            if (wanted)
                continue;
            // Anchor flag, target and the detection property go together: the property alone would
            // leave text that looks detected, and the anchor alone would pass for a hyperlink
            // field.
            f.setAnchor(false);
            f.clearProperty(QTextFormat::AnchorHref);
            f.clearProperty(kPropAutoLink);
            c.setPosition(frag.position());
            c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(f);
        }
        for (const auto& run : runs) {
            QTextCharFormat link;
            link.setAnchor(true);
            link.setAnchorHref(text.mid(run.first, run.second - run.first));
            link.setProperty(kPropAutoLink, true);
            c.setPosition(block.position() + run.first);
            c.setPosition(block.position() + run.second, QTextCursor::KeepAnchor);
            // Merging sets the link properties and leaves font, size and colour of the run as they
            // are.
            c.mergeCharFormat(link);
        }
    }
    c.endEditBlock();
}

// The insertion point in client coordinates: its left edge, the top of its line
// and the line's height.
struct CaretPlace
{
    int x, y, height;
};

// Adds up the block's place, the line's place within the block and the x offset within the line,
// then applies margin and scrolling. Without a valid line the block's own box stands in, so an
// empty document still gives a usable height.
CaretPlace CaretAt(HWND hwnd, Rich& r)
{
    Layout(hwnd, r);
    const QTextBlock block = r.doc->findBlock(std::clamp(r.caret, 0, Length(r)));
    const QRectF box = r.doc->documentLayout()->blockBoundingRect(block);
    const QTextLine line =
        block.isValid() ? block.layout()->lineForTextPosition(r.caret - block.position()) : QTextLine();
    const qreal x =
        r.leftMargin + box.left() + (line.isValid() ? line.cursorToX(r.caret - block.position()) : 0);
    const qreal top = box.top() + (line.isValid() ? line.y() : 0) - r.scrollY;
    const qreal height = line.isValid() ? line.height() : box.height();
    // The top is rounded down and the height up, so the caret covers the line; the minimum of 1
    // keeps the height apart from the 0 that caretHeight uses for "no caret".
    return {int(std::floor(x)), int(std::floor(top)), std::max(1, int(std::ceil(height)))};
}

// The caret to the insertion point while the window has the focus; a line of
// another height makes it anew, as high as the line.
void PlaceCaret(HWND hwnd, Rich& r)
{
    if (!r.focused)
        return;
    const CaretPlace at = CaretAt(hwnd, r);
    // WM_SETFOCUS sets caretHeight to 0 and CaretAt yields at least 1, so gaining the focus always
    // creates a caret here.
    if (at.height != r.caretHeight) {
        // If no caret could be created, caretHeight keeps its value and the next call tries again.
        if (!CreateCaret(hwnd, nullptr, 1, at.height))
            return;
        r.caretHeight = at.height;
        SetCaretPos(at.x, at.y);
        // A newly created caret is hidden. ShowCaret is called once for each creation and not on
        // plain moves, because hide and show requests are counted and an extra one would undo a
        // HideCaret made elsewhere.
        ShowCaret(hwnd);
        return;
    }
    SetCaretPos(at.x, at.y);
}

// Besides invalidating the client area this moves the caret, so the functions that change text,
// selection or layout end with it.
void Redraw(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, 0);
    if (Rich* r = Find(hwnd))
        PlaceCaret(hwnd, *r);
}

void SelChanged(HWND hwnd, Rich& r)
{
    if (!(r.eventMask & ENM_SELCHANGE))
        return;
    SELCHANGE sc{};
    Header(hwnd, EN_SELCHANGE, sc.nmhdr);
    sc.chrg = CHARRANGE{SelMin(r), SelMax(r)};
    // 0 for an empty selection, 1 for selected text.
    sc.seltyp = WORD(SelMin(r) == SelMax(r) ? 0 : 1);
    NotifyParent(hwnd, sc.nmhdr);
}

// After the content changed: links, the notices, the drawing.
void Changed(HWND hwnd, Rich& r)
{
    // Every change ends the typing step; Type sets the mark again after its own change has passed
    // through here.
    r.typedTo = -1;
    // Links are marked before any notice, so the parent finds them in place when it reads the
    // document.
    DetectUrls(r);
    // Undo, for example, can leave the document shorter than the stored positions, and Redraw
    // needs valid ones to place the caret.
    r.anchor = std::clamp(r.anchor, 0, Length(r));
    r.caret = std::clamp(r.caret, 0, Length(r));
    Redraw(hwnd);
    if (r.eventMask & ENM_CHANGE) {
        if (const HWND parent = Parent(hwnd))
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(int(GetWindowLongPtrW(hwnd, GWLP_ID)), EN_CHANGE),
                         reinterpret_cast<LPARAM>(hwnd));
    }
    // EN_CHANGE may have destroyed the window, so the state is fetched again before the resize
    // notice.
    if (Rich* still = Find(hwnd))
        RequestResize(hwnd, *still, false);
}

// A negative end means the end of the text and one past the end is cut to it. With 10 characters,
// (0, -1) selects 0 to 10 and (4, 99) selects 4 to 10.
void SetSelection(HWND hwnd, Rich& r, int anchor, int caret)
{
    const int length = Length(r);
    anchor = anchor < 0 ? length : std::min(anchor, length);
    caret = caret < 0 ? length : std::min(caret, length);
    // Compared after clamping, so a request that leads to the present selection sends no
    // EN_SELCHANGE.
    const bool changed = anchor != r.anchor || caret != r.caret;
    r.anchor = anchor;
    r.caret = caret;
    // The insertion format belongs to the place where it was set, and a call that leaves the
    // selection unchanged discards it as well.
    r.hasInsertFormat = false;
    r.typedTo = -1;
    Redraw(hwnd);
    // Has to stay last: the notice may free `r`.
    if (changed)
        SelChanged(hwnd, r);
}

// The format typed text gets at the caret.
QTextCharFormat TypingFormat(const Rich& r)
{
    // A format set by EM_SETCHARFORMAT for an empty selection wins, then an empty document gives
    // the default, and otherwise the text at the selection's start decides.
    if (r.hasInsertFormat)
        return r.insertFormat;
    if (Length(r) == 0)
        return r.defaultFormat;
    QTextCursor c(r.doc.get());
    c.setPosition(std::clamp(SelMin(r), 0, Length(r)));
    // Qt gives the format of the character before the cursor, or of the one after it at the start
    // of a paragraph that is not empty.
    QTextCharFormat f = c.charFormat();
    if (f.boolProperty(kPropAutoLink)) { // a detected link does not spread to what follows
        f.setAnchor(false);
        f.clearProperty(QTextFormat::AnchorHref);
        f.clearProperty(kPropAutoLink);
    }
    return f;
}

// Replaces the selection with plain text; the limit holds for what is typed or
// pasted. With `join` the change is part of the last step to undo. Answers whether
// anything changed.
bool Replace(HWND hwnd, Rich& r, std::u16string text, bool limited, bool join = false)
{
    // What remains of the text once the selection is gone; the limit applies to this plus the new
    // text. With a limit of 10, length 8 and 3 characters selected, 5 remain, so a text of 7 is
    // cut to 5.
    const int kept = Length(r) - (SelMax(r) - SelMin(r));
    // When the remaining text already reaches the limit the new text becomes empty instead of the
    // subtraction wrapping around.
    if (limited && std::uint64_t(kept) + text.size() > r.limit)
        text.resize(std::size_t(r.limit > std::uint64_t(kept) ? r.limit - std::uint64_t(kept) : 0));
    // An empty text with a selection continues, as that is how deletion works.
    if (text.empty() && SelMin(r) == SelMax(r))
        return false;
    // Taken before the removal, because deleting the selection changes which characters lie around
    // the caret.
    const QTextCharFormat format = TypingFormat(r);
    QTextCursor c = Selection(r);
    // Removal and insertion are one edit block, hence one undo step; joining extends the preceding
    // step instead.
    if (join)
        c.joinPreviousEditBlock();
    else
        c.beginEditBlock();
    c.removeSelectedText();
    InsertPlain(c, text, format);
    c.endEditBlock();
    // The cursor ends behind the inserted text, and this becomes the new empty selection.
    r.anchor = r.caret = c.position();
    r.hasInsertFormat = false;
    Changed(hwnd, r);
    // Changed sends notices, so EN_SELCHANGE needs the state looked up anew.
    if (Rich* still = Find(hwnd))
        SelChanged(hwnd, *still);
    return true;
}

// --- Streams -----------------------------------------------------------------------------

std::string ReadStream(EDITSTREAM& es)
{
    std::string in;
    es.dwError = 0;
    if (!es.pfnCallback)
        return in;
    BYTE buffer[kStreamPiece];
    while (true) {
        LONG got = 0;
        const DWORD result = es.pfnCallback(es.dwCookie, buffer, LONG(kStreamPiece), &got);
        if (result != 0) {
            es.dwError = result;
            break;
        }
        if (got <= 0)
            break;
        // A count above the buffer's size is cut to it, so nothing beyond the buffer is read.
        in.append(reinterpret_cast<const char*>(buffer),
                  std::size_t(std::min<LONG>(got, LONG(kStreamPiece))));
    }
    return in;
}

LRESULT StreamIn(HWND hwnd, Rich& r, WPARAM format, EDITSTREAM* es)
{
    if (!es)
        return 0;
    const std::string in = ReadStream(*es);
    QTextCursor c(r.doc.get());
    if (format & SFF_SELECTION) {
        c = Selection(r);
    } else {
        c.select(QTextCursor::Document);
        // Without SFF_SELECTION the old content goes first, and paragraph and character formats
        // are reset so that the new text does not begin with those of the old.
        r.doc->setPlainText(QString());
        r.doc->clearUndoRedoStacks();
        c = QTextCursor(r.doc.get());
        QTextBlockFormat bf;
        c.setBlockFormat(bf);
        c.setBlockCharFormat(r.defaultFormat);
    }
    // The length without the selected part, so that the answer counts just what came in. Length 20
    // with 5 selected gives 15; after inserting 8 the length is 23 and the answer 8.
    const int before = Length(r) - (c.selectionEnd() - c.selectionStart());
    c.removeSelectedText();
    const std::size_t lead = in.find_first_not_of(" \t\r\n");
    // The data has to look like RTF as well: with SF_RTF set, input that does not begin with
    // "{\rtf" after leading blanks is inserted as plain text.
    const bool rtf = (format & SF_RTF) && lead != std::string::npos && in.compare(lead, 5, "{\\rtf") == 0;
    if (rtf) {
        // An error reported by the callback takes precedence over the refusal of the RTF.
        if (!ReadRtf(c, std::string_view(in).substr(lead), r.defaultFormat) && es->dwError == 0)
            es->dwError = kStreamRtfRefused;
    } else if (format & SF_UNICODE) {
        // Two bytes make one UTF-16 unit, low byte first. An odd last byte is dropped: 5 bytes
        // give 2 units.
        std::u16string text(in.size() / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = char16_t(BYTE(in[2 * i]) | (BYTE(in[2 * i + 1]) << 8));
        InsertPlain(c, text, (format & SFF_SELECTION) ? TypingFormat(r) : r.defaultFormat);
    } else {
        InsertPlain(c, Decode(ResolveCodePage(0), in),
                    (format & SFF_SELECTION) ? TypingFormat(r) : r.defaultFormat);
    }
    // Worked out before Changed, after which `r` may be gone.
    const int read = Length(r) - before;
    if (format & SFF_SELECTION) {
        r.anchor = r.caret = c.position();
    } else {
        // New content leaves the caret at the start, while streaming into the selection leaves it
        // behind the inserted text.
        r.anchor = r.caret = 0;
        r.doc->clearUndoRedoStacks(); // a new content is no step to undo
    }
    Changed(hwnd, r);
    return read;
}

// Answers the number of bytes the callback took. The output is built completely before the first
// call.
LRESULT StreamOut(Rich& r, WPARAM format, EDITSTREAM* es)
{
    if (!es)
        return 0;
    es->dwError = 0;
    int from = 0;
    int to = Length(r);
    if (format & SFF_SELECTION) {
        from = SelMin(r);
        to = SelMax(r);
    }
    std::string out;
    if (format & SF_RTF) {
        out = WriteRtf(*r.doc, from, to);
    } else {
        std::u16string text;
        // The document holds one character for a paragraph end and plain text outside the window
        // uses CR LF; other characters, line breaks included, pass unchanged.
        for (char16_t c : PlainText(*r.doc, from, to)) {
            if (c == kParagraphEnd)
                text += u"\r\n";
            else
                text.push_back(c);
        }
        if (format & SF_UNICODE) {
            out.resize(text.size() * 2);
            for (std::size_t i = 0; i < text.size(); ++i) {
                // Low byte first, matching what StreamIn reads with SF_UNICODE.
                out[2 * i] = char(text[i] & 0xFF);
                out[2 * i + 1] = char(text[i] >> 8);
            }
        } else {
            out = Encode(ResolveCodePage(0), text);
        }
    }
    if (!es->pfnCallback)
        return 0;
    std::size_t done = 0;
    // 10000 bytes go out as 4096, 4096 and 1808 when the callback takes everything. If it takes
    // less, the next call starts at the first byte it left.
    while (done < out.size()) {
        const std::size_t piece = std::min(kStreamPiece, out.size() - done);
        std::string chunk = out.substr(done, piece); // the callback may write into its buffer
        LONG took = 0;
        const DWORD result =
            es->pfnCallback(es->dwCookie, reinterpret_cast<BYTE*>(chunk.data()), LONG(piece), &took);
        if (result != 0) {
            es->dwError = result;
            break;
        }
        // A callback that takes nothing ends the transfer; repeating the same piece would never
        // finish.
        if (took <= 0)
            break;
        // Limited to the piece offered, so `done` cannot pass the end of the output.
        done += std::min<std::size_t>(std::size_t(took), piece);
    }
    return LRESULT(done);
}

// --- Text out ----------------------------------------------------------------------------

std::u16string WithCrLf(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c == kParagraphEnd)
            out += u"\r\n";
        else
            out.push_back(c);
    }
    return out;
}

// Copies as much as fits and always terminates it; the answer leaves the terminator out.
LRESULT GetTextEx(Rich& r, const GETTEXTEX* gt, void* buffer)
{
    if (!gt || !buffer || gt->cb == 0)
        return 0;
    std::u16string text = (gt->flags & GT_SELECTION) ? PlainText(*r.doc, SelMin(r), SelMax(r))
                                                     : PlainText(*r.doc, 0, Length(r));
    if (gt->flags & GT_USECRLF)
        text = WithCrLf(text);
    if (gt->codepage == 1200) {
        // cb counts bytes, so 10 bytes hold 4 characters and the terminator. With cb of 1 there is
        // no room even for a terminator and nothing is written.
        const std::size_t room = gt->cb / 2;
        if (room == 0)
            return 0;
        const std::size_t n = std::min(text.size(), room - 1);
        auto* out = static_cast<char16_t*>(buffer);
        std::copy_n(text.begin(), n, out);
        out[n] = 0;
        return LRESULT(n);
    }
    bool usedDefault = false;
    const std::string bytes = Encode(ResolveCodePage(gt->codepage), text, &usedDefault);
    // Set in both cases, so the caller need not clear it beforehand.
    if (gt->lpUsedDefChar)
        *gt->lpUsedDefChar = usedDefault ? 1 : 0;
    const std::size_t n = std::min<std::size_t>(bytes.size(), gt->cb - 1);
    auto* out = static_cast<char*>(buffer);
    std::memcpy(out, bytes.data(), n);
    out[n] = 0;
    return LRESULT(n);
}

// Without a structure it counts UTF-16 characters. GTL_PRECISE and GTL_CLOSE change nothing, as
// the text is built and the count is exact.
LRESULT GetTextLengthEx(Rich& r, const GETTEXTLENGTHEX* gtl)
{
    const DWORD flags = gtl ? gtl->flags : GTL_DEFAULT;
    const UINT cp = gtl ? gtl->codepage : 1200;
    // A count cannot be in characters and in bytes at once, so asking for both is an error.
    if ((flags & GTL_NUMCHARS) && (flags & GTL_NUMBYTES))
        return LRESULT(std::int32_t(0x80070057)); // E_INVALIDARG
    std::u16string text = PlainText(*r.doc, 0, Length(r));
    if (flags & GTL_USECRLF)
        text = WithCrLf(text);
    if (flags & GTL_NUMBYTES) {
        if (cp == 1200)
            return LRESULT(text.size() * 2);
        // The bytes per character vary in other code pages, so the text has to be encoded to learn
        // its size.
        return LRESULT(Encode(ResolveCodePage(cp), text).size());
    }
    return LRESULT(text.size());
}

// --- Formats -----------------------------------------------------------------------------

// The word around the selection's start, for SCF_WORD.
std::pair<int, int> WordAround(const Rich& r, int pos)
{
    const std::u16string text = PlainText(*r.doc, 0, Length(r));
    const auto inWord = [&](int i) {
        const char16_t c = text[std::size_t(i)];
        return c != u' ' && c != u'\t' && c != kParagraphEnd && c != kLineBreak;
    };
    // Grows in both directions until a blank, tab, paragraph end or line break; punctuation counts
    // as part of the word. In "ab cd" position 4 gives 3 to 5, and between two blanks the result
    // is empty.
    int a = pos;
    int b = pos;
    while (a > 0 && inWord(a - 1))
        --a;
    while (b < int(text.size()) && inWord(b))
        ++b;
    return {a, b};
}

LRESULT SetCharFormat(HWND hwnd, Rich& r, WPARAM scope, const CHARFORMAT2W* cf)
{
    if (!cf || cf->cbSize < kCharFormatSize)
        return 0;
    CHARFORMAT2W in{};
    // Copies no more than the caller's structure holds; the fields beyond it stay zero.
    std::memcpy(&in, cf, std::min<std::size_t>(cf->cbSize, sizeof in));
    if (cf->cbSize < sizeof in) // a CHARFORMATW: no fields past the face name
        in.dwMask &= ~CFM_BACKCOLOR;
    // SCF_DEFAULT is 0 and cannot be tested as a bit, so it is compared whole, before the bit
    // tests.
    if (scope == SCF_DEFAULT) {
        ApplyCharFormat(in, r.defaultFormat);
        // In an empty document the default has to reach the existing paragraph too, or that would
        // keep its old format.
        if (Length(r) == 0) {
            QTextCursor c(r.doc.get());
            c.setBlockCharFormat(r.defaultFormat);
        }
        return 1;
    }
    int from = SelMin(r);
    int to = SelMax(r);
    if (scope & SCF_ALL) {
        from = 0;
        to = Length(r);
    } else if ((scope & SCF_WORD) && from == to) {
        std::tie(from, to) = WordAround(r, from);
    }
    // Nothing to format, so the result is kept for the next insertion. It starts from the present
    // typing format, which lets several calls add up, for example bold first and then a colour.
    if (from == to) {
        QTextCharFormat f = TypingFormat(r);
        ApplyCharFormat(in, f);
        r.insertFormat = f;
        r.hasInsertFormat = true;
        // Text typed with the new format starts its own undo step.
        r.typedTo = -1;
        if (scope & SCF_ALL)
            ApplyCharFormat(in, r.defaultFormat);
        return 1;
    }
    QTextCursor c(r.doc.get());
    // All the runs formatted below form one step to undo.
    c.beginEditBlock();
    // Fragment by fragment: each keeps what the mask leaves alone.
    for (int pos = from; pos < to;) {
        QTextCursor probe(r.doc.get());
        // Within a paragraph charFormat describes the character before the cursor, so the format
        // of the character at `pos` is read from pos + 1.
        probe.setPosition(pos + 1);
        const QTextBlock block = r.doc->findBlock(pos);
        int end = to;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (pos >= frag.position() && pos < frag.position() + frag.length()) {
                end = std::min(to, frag.position() + frag.length());
                break;
            }
        }
        if (end <= pos)
            end = pos + 1; // the paragraph end
        QTextCharFormat f = probe.charFormat();
        ApplyCharFormat(in, f);
        c.setPosition(pos);
        c.setPosition(end, QTextCursor::KeepAnchor);
        c.setCharFormat(f);
        pos = end;
    }
    c.endEditBlock();
    // Formatting does not pass through Changed, so it sends no EN_CHANGE, but a new font size can
    // change the height and lead to EN_REQUESTRESIZE.
    Redraw(hwnd);
    RequestResize(hwnd, r, false);
    return 1;
}

LRESULT GetCharFormat(Rich& r, WPARAM scope, CHARFORMAT2W* cf)
{
    if (!cf || cf->cbSize < kCharFormatSize)
        return 0;
    CHARFORMAT2W out{};
    out.cbSize = sizeof out;
    if (scope == SCF_DEFAULT || Length(r) == 0) {
        ReadCharFormat(scope == SCF_DEFAULT ? r.defaultFormat : TypingFormat(r), out);
    } else if (SelMin(r) == SelMax(r)) {
        ReadCharFormat(TypingFormat(r), out);
    } else {
        // Fragment by fragment: a run of one format is read once, however long.
        const int from = SelMin(r);
        const int to = SelMax(r);
        bool any = false;
        // Collects the mask bits in which a later fragment differs from the first. Comparing with
        // the first alone is enough: if all agree with it, they agree with each other. A bold run
        // followed by a plain one loses CFM_BOLD in the answer.
        DWORD mixed = 0;
        for (QTextBlock block = r.doc->findBlock(from); block.isValid() && block.position() < to;
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                // Skips fragments of the first and last paragraph that lie outside the selection.
                if (frag.position() >= to || frag.position() + frag.length() <= from)
                    continue;
                if (!any) {
                    ReadCharFormat(frag.charFormat(), out);
                    any = true;
                    continue;
                }
                CHARFORMAT2W other{};
                other.cbSize = sizeof other;
                ReadCharFormat(frag.charFormat(), other);
                mixed |= DifferingCharMask(out, other);
            }
        }
        if (!any) { // only paragraph ends
            QTextCursor probe(r.doc.get());
            probe.setPosition(from + 1);
            ReadCharFormat(probe.charFormat(), out);
        }
        out.dwMask &= ~mixed;
    }
    // The copy overwrites the caller's cbSize with the full size, so the original is saved and put
    // back. The same value keeps the copy within a shorter structure.
    const UINT size = cf->cbSize;
    std::memcpy(cf, &out, std::min<std::size_t>(size, sizeof out));
    cf->cbSize = size;
    return LRESULT(out.dwMask);
}

LRESULT SetParaFormat(HWND hwnd, Rich& r, const PARAFORMAT2* pf)
{
    if (!pf || pf->cbSize < kParaFormatSize)
        return 0;
    PARAFORMAT2 in{};
    std::memcpy(&in, pf, std::min<std::size_t>(pf->cbSize, sizeof in));
    // Whole paragraphs are formatted, from the one holding the selection's start to the one
    // holding its end; an empty selection formats the caret's paragraph. A selection that ends
    // right behind a paragraph end includes the next paragraph.
    QTextBlock block = r.doc->findBlock(SelMin(r));
    const QTextBlock last = r.doc->findBlock(SelMax(r));
    QTextCursor c(r.doc.get());
    c.beginEditBlock();
    while (block.isValid()) {
        // Starting from the paragraph's own format lets the mask leave the other properties as
        // they are.
        QTextBlockFormat bf = block.blockFormat();
        ApplyParaFormat(in, bf);
        c.setPosition(block.position());
        c.setBlockFormat(bf);
        if (in.dwMask & PFM_NUMBERING)
            SetNumbering(block, in.wNumbering);
        // Tested after the work, so the last paragraph is formatted too and a single one is
        // handled once.
        if (block == last)
            break;
        block = block.next();
    }
    c.endEditBlock();
    Redraw(hwnd);
    RequestResize(hwnd, r, false);
    return 1;
}

LRESULT GetParaFormat(Rich& r, PARAFORMAT2* pf)
{
    if (!pf || pf->cbSize < kParaFormatSize)
        return 0;
    PARAFORMAT2 out{};
    out.cbSize = sizeof out;
    QTextBlock block = r.doc->findBlock(SelMin(r));
    const QTextBlock last = r.doc->findBlock(SelMax(r));
    // The first paragraph supplies the values; the loop then clears the mask bits in which any
    // later one differs, as GetCharFormat does for characters.
    ReadParaFormat(block, out);
    DWORD mixed = 0;
    while (block.isValid() && block != last) {
        block = block.next();
        PARAFORMAT2 other{};
        other.cbSize = sizeof other;
        ReadParaFormat(block, other);
        mixed |= DifferingParaMask(out, other);
    }
    out.dwMask &= ~mixed;
    const UINT size = pf->cbSize;
    std::memcpy(pf, &out, std::min<std::size_t>(size, sizeof out));
    pf->cbSize = size;
    return LRESULT(out.dwMask);
}

// --- Lines, words, links -------------------------------------------------------------------

struct LineInfo
{
    int start;
};

// Wrapped lines count separately, so the result depends on the window's width. It is built anew on
// each call and must not be kept across a change of text or size.
std::vector<LineInfo> Lines(HWND hwnd, Rich& r)
{
    Layout(hwnd, r);
    r.doc->documentLayout(); // lays the document out
    std::vector<LineInfo> lines;
    for (QTextBlock block = r.doc->begin(); block.isValid(); block = block.next()) {
        r.doc->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        // A paragraph without lines still counts as one. Since a document has at least one
        // paragraph, the result is never empty, which lets EM_LINELENGTH index it without a check.
        if (!layout || layout->lineCount() == 0) {
            lines.push_back({block.position()});
            continue;
        }
        // textStart counts from the paragraph's start: a paragraph at 10 whose second line begins
        // 25 characters in yields 10 and 35.
        for (int i = 0; i < layout->lineCount(); ++i)
            lines.push_back({block.position() + layout->lineAt(i).textStart()});
    }
    return lines;
}

int LineOf(const std::vector<LineInfo>& lines, int pos)
{
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        if (pos >= lines[std::size_t(i)].start)
            return i;
    }
    return 0;
}

// The low four bits give the class and the higher ones the flags. Letters, digits, the underscore
// and any non-ASCII character not caught above are class 0, so accented words are not split.
LRESULT Classify(char16_t c)
{
    if (c == u' ' || c == u'\t' || c == 0x00A0)
        return WBF_ISWHITE;
    if (c == kParagraphEnd || c == kLineBreak)
        return WBF_BREAKLINE;
    if (c < 0x80 &&
        !((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'))
        return 1 | WBF_BREAKAFTER; // punctuation
    return 0;
}

LRESULT FindWordBreak(Rich& r, WPARAM code, int pos)
{
    // The added paragraph end makes the position behind the last character valid and the text
    // never empty, which the clamp below relies on.
    const std::u16string text = PlainText(*r.doc, 0, Length(r)) + kParagraphEnd;
    const int n = int(text.size());
    pos = std::clamp(pos, 0, n - 1);
    const auto cls = [&](int i) { return Classify(text[std::size_t(i)]); };
    const auto white = [&](int i) { return (cls(i) & (WBF_ISWHITE | WBF_BREAKLINE)) != 0; };
    switch (code) {
    case WB_CLASSIFY:
        return cls(pos);
    case WB_ISDELIMITER:
        return white(pos) ? 1 : 0;
    case WB_LEFT:
    case WB_MOVEWORDLEFT: {
        // First back over blanks and breaks, then back to the start of the word. In "ab cd"
        // position 3 leads to 0 and position 4 to 3.
        int i = pos;
        while (i > 0 && white(i - 1))
            --i;
        while (i > 0 && !white(i - 1))
            --i;
        return i;
    }
    case WB_RIGHT:
    case WB_MOVEWORDRIGHT: {
        // Forward over the rest of the word and the blanks after it: in "ab cd" position 0 leads
        // to 3. A paragraph end stops the movement, and a start on one stays there.
        int i = pos;
        while (i < n - 1 && !white(i))
            ++i;
        while (i < n - 1 && white(i) && text[std::size_t(i)] != kParagraphEnd)
            ++i;
        return std::min(i, Length(r));
    }
    default:
        return 0;
    }
}

// The character under a client point, or -1.
int CharAt(HWND hwnd, Rich& r, int x, int y)
{
    Layout(hwnd, r);
    // The left margin comes off and the scroll offset is added to turn client into document
    // coordinates. An exact hit is required, so the empty area beside or below the text gives -1
    // and no link is found there.
    return r.doc->documentLayout()->hitTest(QPointF(x - r.leftMargin, y + r.scrollY), Qt::ExactHit);
}

int PosAt(HWND hwnd, Rich& r, int x, int y)
{
    Layout(hwnd, r);
    // The nearest position counts here, so a click beside a line still places the caret on it.
    const int pos = r.doc->documentLayout()->hitTest(QPointF(x - r.leftMargin, y + r.scrollY), Qt::FuzzyHit);
    return pos < 0 ? Length(r) : std::min(pos, Length(r));
}

// Needs a `pos` below the text's length, since it selects that one character to read its format.
QTextCharFormat FormatOfChar(const Rich& r, int pos)
{
    QTextCursor c(r.doc.get());
    c.setPosition(pos);
    c.setPosition(pos + 1, QTextCursor::KeepAnchor);
    return c.charFormat();
}

// The linked run around `pos`, or an empty range.
CHARRANGE LinkRun(const Rich& r, int pos)
{
    if (pos < 0 || pos >= Length(r) || r.doc->characterAt(pos) == QChar(0x2029))
        return CHARRANGE{0, 0};
    const QTextCharFormat f = FormatOfChar(r, pos);
    if (!f.isAnchor())
        return CHARRANGE{0, 0};
    const QString href = f.anchorHref();
    // Runs belong together when their target is equal, so a link with a bold word in it is
    // reported as one. Paragraph ends stop the search on both sides.
    const auto same = [&](int i) {
        if (i < 0 || i >= Length(r) || r.doc->characterAt(i) == QChar(0x2029))
            return false;
        const QTextCharFormat g = FormatOfChar(r, i);
        return g.isAnchor() && g.anchorHref() == href;
    };
    int a = pos;
    int b = pos + 1;
    while (same(a - 1))
        --a;
    while (same(b))
        ++b;
    return CHARRANGE{a, b};
}

// EN_LINK for a mouse message over linked text; answers the parent's answer.
bool LinkNotice(HWND hwnd, Rich& r, UINT message, WPARAM wParam, LPARAM lParam, int x, int y)
{
    if (!(r.eventMask & ENM_LINK))
        return false;
    const CHARRANGE run = LinkRun(r, CharAt(hwnd, r, x, y));
    // An empty range also covers -1 from CharAt, a paragraph end and text that is no link.
    if (run.cpMin == run.cpMax)
        return false;
    ENLINK link{};
    Header(hwnd, EN_LINK, link.nmhdr);
    link.msg = message;
    link.wParam = wParam;
    link.lParam = lParam;
    link.chrg = run;
    // True tells the caller that the parent has handled the mouse message. `r` may be gone by
    // then, so the caller looks the window up again.
    return NotifyParent(hwnd, link.nmhdr) != 0;
}

// --- Clipboard -------------------------------------------------------------------------------

bool Copy(HWND hwnd, Rich& r)
{
    if (SelMin(r) == SelMax(r))
        return false;
    return PutClipboardText(hwnd, WithCrLf(PlainText(*r.doc, SelMin(r), SelMax(r))));
}

void Paste(HWND hwnd, Rich& r)
{
    std::u16string text;
    // Pasting obeys the text limit, unlike Clear, which just removes.
    if (!ReadOnly(hwnd) && GetClipboardText(hwnd, text) && !text.empty())
        Replace(hwnd, r, text, true);
}

void Clear(HWND hwnd, Rich& r)
{
    if (!ReadOnly(hwnd) && SelMin(r) != SelMax(r))
        Replace(hwnd, r, std::u16string(), false);
}

// --- Keyboard and painting -------------------------------------------------------------------

void KeyDown(HWND hwnd, Rich& r, int vk)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    QTextCursor c = Selection(r);
    // Up, Down and the line ends follow the wrapped lines, so the wrap width has to be current
    // first.
    Layout(hwnd, r);
    const auto mode = shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    switch (vk) {
    case VK_LEFT:
        c.movePosition(ctrl ? QTextCursor::PreviousWord : QTextCursor::Left, mode);
        break;
    case VK_RIGHT:
        c.movePosition(ctrl ? QTextCursor::NextWord : QTextCursor::Right, mode);
        break;
    case VK_UP:
        c.movePosition(QTextCursor::Up, mode);
        break;
    case VK_DOWN:
        c.movePosition(QTextCursor::Down, mode);
        break;
    case VK_HOME:
        c.movePosition(ctrl ? QTextCursor::Start : QTextCursor::StartOfLine, mode);
        break;
    case VK_END:
        c.movePosition(ctrl ? QTextCursor::End : QTextCursor::EndOfLine, mode);
        break;
    case VK_DELETE:
        if (ReadOnly(hwnd))
            return;
        if (SelMin(r) == SelMax(r)) {
            if (SelMax(r) >= Length(r))
                return;
            // Without a selection, the next character is selected and then removed like any
            // selection; at the end of the text there is none.
            r.caret = SelMax(r) + 1;
        }
        Replace(hwnd, r, std::u16string(), false);
        return;
    default:
        return;
    }
    // Both ends come from the cursor: KeepAnchor kept the old anchor, MoveAnchor made the two
    // equal.
    SetSelection(hwnd, r, c.anchor(), c.position());
}

// Characters typed one after the other at the caret are one step to undo, as for a
// user of Windows' rich edit: a move of the caret, another change or a format set
// for the insertion point ends the step.
void Type(HWND hwnd, Rich& r, std::u16string text)
{
    // Typing "a" at 5 leaves typedTo at 6. If the caret is still at 6 with nothing selected, the
    // next character joins that step; otherwise it begins a new one.
    const bool goesOn = r.typedTo >= 0 && SelMin(r) == SelMax(r) && r.caret == r.typedTo;
    if (!Replace(hwnd, r, std::move(text), true, goesOn))
        return;
    // Set after Replace, because Changed has just reset it to -1.
    if (Rich* still = Find(hwnd))
        still->typedTo = still->caret;
}

void Char(HWND hwnd, Rich& r, char16_t ch)
{
    // Ctrl with a letter arrives as the letter's place in the alphabet: 1 is Ctrl+A, 3 Ctrl+C, 22
    // Ctrl+V, 24 Ctrl+X and 26 Ctrl+Z. Selecting and copying come before the read-only test, so
    // they work in a read-only window.
    switch (ch) {
    case 1:
        SetSelection(hwnd, r, 0, Length(r));
        return;
    case 3:
        Copy(hwnd, r);
        return;
    case 22:
        Paste(hwnd, r);
        return;
    case 24:
        if (!ReadOnly(hwnd) && Copy(hwnd, r))
            Clear(hwnd, r);
        return;
    case 26:
        SendMessageW(hwnd, EM_UNDO, 0, 0);
        return;
    default:
        break;
    }
    if (ReadOnly(hwnd))
        return;
    if (ch == u'\b') {
        if (SelMin(r) == SelMax(r)) {
            if (SelMin(r) == 0)
                return;
            // Backspace without a selection selects the character before the caret, which Replace
            // then removes.
            r.anchor = SelMin(r) - 1;
        }
        Replace(hwnd, r, std::u16string(), false);
        return;
    }
    // A single-line window ignores Enter.
    if (ch == u'\r') {
        if (Style(hwnd) & ES_MULTILINE)
            Type(hwnd, r, u"\r");
        return;
    }
    // The remaining control characters are not text; tab is the exception.
    if ((ch < 0x20 && ch != u'\t') || ch == 0x7F)
        return;
    Type(hwnd, r, std::u16string(1, ch));
}

COLORREF Background(const Rich& r)
{
    return r.systemBack ? GetSysColor(COLOR_WINDOW) : r.back;
}

void Paint(HWND hwnd, Rich& r)
{
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    Layout(hwnd, r);
    RenderOptions o;
    o.autoColor = GetSysColor(COLOR_WINDOWTEXT);
    o.background = Background(r);
    // WM_ERASEBKGND paints nothing here, so the drawing has to fill the background as well.
    o.fill = true;
    // Without the focus the selection is left out of the drawing unless ES_NOHIDESEL is set, while
    // its positions are kept.
    if (r.focused || (Style(hwnd) & ES_NOHIDESEL)) {
        o.selectionStart = SelMin(r);
        o.selectionEnd = SelMax(r);
    }
    o.scrollY = r.scrollY;
    o.left = r.leftMargin;
    Draw(*r.doc, dc, Client(hwnd), o);
    EndPaint(hwnd, &ps);
}

void ScrollToCaret(HWND hwnd, Rich& r)
{
    Layout(hwnd, r);
    const QTextBlock block = r.doc->findBlock(r.caret);
    if (!block.isValid())
        return;
    const QRectF box = r.doc->documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(r.caret - block.position());
    const qreal top = box.top() + (line.isValid() ? line.y() : 0);
    const qreal bottom = top + (line.isValid() ? line.height() : box.height());
    const RECT c = Client(hwnd);
    const qreal height = c.bottom - c.top;
    // Scrolls by the least amount that brings the caret's line into view. With a height of 100 and
    // no scrolling, a line from 120 to 135 sets scrollY to 35; a line already in view changes
    // nothing.
    if (top < r.scrollY)
        r.scrollY = top;
    else if (bottom > r.scrollY + height)
        r.scrollY = bottom - height;
    Redraw(hwnd);
}

LRESULT FormatRange(Rich& r, WPARAM render, const FORMATRANGE* fr)
{
    if (!fr)
        return 0; // nothing is cached between calls
    const HDC dc = fr->hdc;
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    // 1440 twips are an inch, so 720 twips are 48 pixels at 96 dpi and 150 at 300 dpi.
    const auto px = [&](LONG twips) { return LONG(MulDiv(int(twips), dpi, 1440)); };
    const RECT pixels{px(fr->rc.left), px(fr->rc.top), px(fr->rc.right), px(fr->rc.bottom)};
    RenderOptions o;
    o.autoColor = GetSysColor(COLOR_WINDOWTEXT);
    // A negative cpMax stands for the end of the text.
    const int to = fr->chrg.cpMax < 0 ? Length(r) : int(fr->chrg.cpMax);
    // Drawing needs a non-zero wParam and a device context; without either the range is just
    // measured.
    return Render(*r.doc, dc, pixels, dpi, int(fr->chrg.cpMin), to, render != 0 && dc != nullptr, o);
}

LRESULT PackSel(int start, int end)
{
    // Each half of the answer holds 16 bits. Larger positions give -1, and the caller has to use
    // EM_GETSEL's pointers or EM_EXGETSEL. The range 3 to 7 gives 0x00070003.
    if (start > 0xFFFF || end > 0xFFFF)
        return -1;
    return LRESULT(std::uint32_t(start) | (std::uint32_t(end) << 16));
}

// `r` may be freed during any case that notifies the parent, so these cases either return without
// touching it again or call Find first.
LRESULT Message(HWND hwnd, Rich& r, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        std::u16string t = text ? std::u16string(text) : std::u16string();
        r.doc->setPlainText(QString());
        r.doc->clearUndoRedoStacks();
        QTextCursor c(r.doc.get());
        c.setBlockCharFormat(r.defaultFormat);
        // RTF is recognised at the very first character here, while StreamIn skips leading blanks.
        // ReadRtf takes bytes, hence the encoding of the UTF-16 text.
        if (t.rfind(u"{\\rtf", 0) == 0)
            ReadRtf(c, Encode(1252, t), r.defaultFormat);
        else
            InsertPlain(c, t, r.defaultFormat);
        // Setting the text cannot be undone.
        r.doc->clearUndoRedoStacks();
        r.anchor = r.caret = 0;
        r.scrollY = 0;
        Changed(hwnd, r);
        return 1;
    }
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<char16_t*>(lParam);
        if (!out || wParam == 0)
            return 0;
        // The same CR LF form that WM_GETTEXTLENGTH counts, so a buffer of that length plus one
        // holds the text.
        const std::u16string text = WithCrLf(PlainText(*r.doc, 0, Length(r)));
        const std::size_t n = std::min<std::size_t>(text.size(), std::size_t(wParam) - 1);
        std::copy_n(text.begin(), n, out);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(WithCrLf(PlainText(*r.doc, 0, Length(r))).size());
    case EM_GETSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = DWORD(SelMin(r));
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = DWORD(SelMax(r));
        return PackSel(SelMin(r), SelMax(r));
    case EM_SETSEL: {
        const int start = int(wParam);
        const int end = int(lParam);
        // A start of -1 drops the selection and leaves the caret where it is; an end of -1 goes to
        // SetSelection, which takes it as the end of the text.
        if (start == -1)
            SetSelection(hwnd, r, r.caret, r.caret);
        else
            SetSelection(hwnd, r, start, end);
        return 0;
    }
    case EM_EXGETSEL:
        if (auto* cr = reinterpret_cast<CHARRANGE*>(lParam))
            *cr = CHARRANGE{SelMin(r), SelMax(r)};
        return 0;
    case EM_EXSETSEL: {
        const auto* cr = reinterpret_cast<const CHARRANGE*>(lParam);
        if (!cr)
            return 0;
        // 0 and -1 select everything; any other negative cpMin just drops the selection at the
        // caret.
        if (cr->cpMin == 0 && cr->cpMax == -1)
            SetSelection(hwnd, r, 0, Length(r));
        else if (cr->cpMin < 0)
            SetSelection(hwnd, r, r.caret, r.caret);
        else
            SetSelection(hwnd, r, cr->cpMin, cr->cpMax);
        const Rich* still = Find(hwnd); // EN_SELCHANGE may have destroyed the window
        return still ? SelMax(*still) : 0;
    }
    case EM_REPLACESEL: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        Replace(hwnd, r, text ? std::u16string(text) : std::u16string(), true);
        // With wParam 0 the replacement cannot be undone, and neither can the steps before it, as
        // both stacks are emptied.
        if (!wParam)
            if (Rich* still = Find(hwnd))
                still->doc->clearUndoRedoStacks();
        return 0;
    }
    case EM_GETTEXTEX:
        return GetTextEx(r, reinterpret_cast<const GETTEXTEX*>(wParam), reinterpret_cast<void*>(lParam));
    case EM_GETTEXTLENGTHEX:
        return GetTextLengthEx(r, reinterpret_cast<const GETTEXTLENGTHEX*>(wParam));
    case EM_GETTEXTRANGE: {
        auto* tr = reinterpret_cast<TEXTRANGEW*>(lParam);
        if (!tr || !tr->lpstrText)
            return 0;
        const int to = tr->chrg.cpMax < 0 ? Length(r) : int(tr->chrg.cpMax);
        // Paragraph ends stay single characters, so the count matches the positions asked for. No
        // buffer size is passed: the caller has to provide room for the range and a terminator.
        const std::u16string text = PlainText(*r.doc, int(tr->chrg.cpMin), to);
        std::copy(text.begin(), text.end(), tr->lpstrText);
        tr->lpstrText[text.size()] = 0;
        return LRESULT(text.size());
    }
    case EM_STREAMIN:
        return StreamIn(hwnd, r, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_STREAMOUT:
        return StreamOut(r, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_SETCHARFORMAT:
        return SetCharFormat(hwnd, r, wParam, reinterpret_cast<const CHARFORMAT2W*>(lParam));
    case EM_GETCHARFORMAT:
        return GetCharFormat(r, wParam, reinterpret_cast<CHARFORMAT2W*>(lParam));
    case EM_SETPARAFORMAT:
        return SetParaFormat(hwnd, r, reinterpret_cast<const PARAFORMAT2*>(lParam));
    case EM_GETPARAFORMAT:
        return GetParaFormat(r, reinterpret_cast<PARAFORMAT2*>(lParam));
    case EM_SETBKGNDCOLOR: {
        // The colour in effect is answered, which is the system's when no own colour was set.
        const COLORREF previous = Background(r);
        r.systemBack = wParam != 0;
        r.back = COLORREF(lParam);
        Redraw(hwnd);
        return LRESULT(previous);
    }
    case EM_SETEVENTMASK: {
        const DWORD previous = r.eventMask;
        r.eventMask = DWORD(lParam);
        return LRESULT(previous);
    }
    case EM_GETEVENTMASK:
        return LRESULT(r.eventMask);
    case EM_REQUESTRESIZE:
        RequestResize(hwnd, r, true);
        return 0;
    case EM_AUTOURLDETECT:
        // Switching detection off leaves existing marks in place, since DetectUrls does nothing
        // while it is off.
        r.autoUrl = wParam != 0;
        if (r.autoUrl)
            DetectUrls(r);
        Redraw(hwnd);
        return 0;
    case EM_GETAUTOURLDETECT:
        return r.autoUrl ? 1 : 0;
    case EM_FINDWORDBREAK:
        return FindWordBreak(r, wParam, int(lParam));
    case EM_SHOWSCROLLBAR:
        ShowScrollBar(hwnd, int(wParam), lParam != 0);
        return 0;
    case EM_FORMATRANGE:
        return FormatRange(r, wParam, reinterpret_cast<const FORMATRANGE*>(lParam));
    // No interface is offered: the caller's pointer is cleared and 0 answered.
    case EM_GETOLEINTERFACE:
        if (lParam)
            *reinterpret_cast<void**>(lParam) = nullptr;
        return 0;
    case EM_CANUNDO:
        return r.doc->isUndoAvailable() ? 1 : 0;
    case EM_UNDO:
        if (!r.doc->isUndoAvailable())
            return 0;
        r.doc->undo();
        Changed(hwnd, r);
        return 1;
    case EM_CANREDO:
        return r.doc->isRedoAvailable() ? 1 : 0;
    case EM_REDO:
        if (!r.doc->isRedoAvailable())
            return 0;
        r.doc->redo();
        Changed(hwnd, r);
        return 1;
    case EM_EMPTYUNDOBUFFER:
        r.doc->clearUndoRedoStacks();
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest default, 65536. The limit holds for later insertions and does
        // not shorten text already there.
        r.limit = wParam ? std::uint64_t(std::uint32_t(wParam)) : 65536;
        return 0;
    case EM_EXLIMITTEXT:
        r.limit = lParam ? std::uint64_t(std::uint32_t(lParam)) : 65536;
        return 0;
    case EM_GETLIMITTEXT:
        return LRESULT(r.limit);
    case EM_SETREADONLY:
        // The window style is the one place where this state is kept; ReadOnly reads it there each
        // time.
        SetWindowLongPtrW(hwnd, GWL_STYLE,
                          LONG_PTR(wParam ? (Style(hwnd) | ES_READONLY) : (Style(hwnd) & ~ES_READONLY)));
        Redraw(hwnd);
        return 1;
    case EM_GETLINECOUNT:
        return LRESULT(Lines(hwnd, r).size());
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
        // EM_EXLINEFROMCHAR passes the position in lParam and EM_LINEFROMCHAR in wParam; -1 means
        // the selection's start in both.
        const int pos = int(lParam == -1 && message == EM_EXLINEFROMCHAR ? SelMin(r)
                            : message == EM_EXLINEFROMCHAR               ? lParam
                            : int(wParam) == -1                          ? SelMin(r)
                                                                         : int(wParam));
        return LineOf(Lines(hwnd, r), std::clamp(pos, 0, Length(r)));
    }
    case EM_LINELENGTH: {
        // The line holding the character, without its break.
        const auto lines = Lines(hwnd, r);
        const int pos = int(wParam) == -1 ? r.caret : int(wParam);
        if (pos < 0 || pos > Length(r))
            return 0;
        const std::size_t li = std::size_t(LineOf(lines, pos));
        const int start = lines[li].start;
        const int end = li + 1 < lines.size() ? lines[li + 1].start : Length(r);
        const std::u16string text = PlainText(*r.doc, start, end);
        int length = int(text.size());
        // A wrapped line ends without a break character, so nothing is taken off there; a line of
        // 10 characters ending in a paragraph end gives 9.
        if (length > 0 && (text.back() == kParagraphEnd || text.back() == kLineBreak))
            --length;
        return length;
    }
    case EM_GETLINE: {
        // lParam's first WORD gives the buffer's size in characters; no terminator.
        auto* out = reinterpret_cast<char16_t*>(lParam);
        const auto lines = Lines(hwnd, r);
        if (!out || int(wParam) < 0 || int(wParam) >= int(lines.size()))
            return 0;
        const std::size_t li = std::size_t(wParam);
        // Read before the copy, which overwrites this WORD at the buffer's start.
        const std::size_t room = *reinterpret_cast<const WORD*>(out);
        const int start = lines[li].start;
        const int end = li + 1 < lines.size() ? lines[li + 1].start : Length(r);
        std::u16string text = PlainText(*r.doc, start, end);
        if (!text.empty() && (text.back() == kParagraphEnd || text.back() == kLineBreak))
            text.pop_back();
        const std::size_t n = std::min(text.size(), room);
        std::copy_n(text.begin(), n, out);
        return LRESULT(n);
    }
    case EM_LINEINDEX: {
        const auto lines = Lines(hwnd, r);
        // -1 asks for the line holding the caret.
        const int li = int(wParam) == -1 ? LineOf(lines, r.caret) : int(wParam);
        return li >= 0 && li < int(lines.size()) ? lines[std::size_t(li)].start : -1;
    }
    case EM_SCROLLCARET:
        ScrollToCaret(hwnd, r);
        return 0;
    case EM_GETRECT:
        if (auto* rect = reinterpret_cast<RECT*>(lParam)) {
            *rect = Client(hwnd);
            rect->left += r.leftMargin;
            rect->right -= r.rightMargin;
        }
        return 0;
    case EM_GETMARGINS:
        return MAKELPARAM(r.leftMargin, r.rightMargin);
    case EM_SETMARGINS:
        // Each flag decides about one margin: the low word gives the left and the high word the
        // right. A margin without its flag keeps its value.
        if (wParam & EC_LEFTMARGIN)
            r.leftMargin = LOWORD(std::uintptr_t(lParam));
        if (wParam & EC_RIGHTMARGIN)
            r.rightMargin = HIWORD(std::uintptr_t(lParam));
        Layout(hwnd, r);
        Redraw(hwnd);
        return 0;
    case WM_CUT:
        // The selection is deleted after the clipboard has taken it.
        if (!ReadOnly(hwnd) && Copy(hwnd, r))
            Clear(hwnd, r);
        return 0;
    case WM_COPY:
        Copy(hwnd, r);
        return 0;
    case WM_PASTE:
        Paste(hwnd, r);
        return 0;
    case WM_CLEAR:
        Clear(hwnd, r);
        return 0;
    case WM_GETDLGCODE:
        // Asks a dialog to leave arrows and characters to this window; a multi-line one claims all
        // keys, Enter included.
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
               ((Style(hwnd) & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
        r.focused = true;
        // Forgets any earlier caret, so the Redraw below creates one for this window.
        r.caretHeight = 0;
        Redraw(hwnd);
        return 0;
    case WM_KILLFOCUS:
        // Cleared before Redraw, or PlaceCaret would create a caret again right after it was
        // destroyed.
        r.focused = false;
        r.dragging = false;
        // The caret is shared by the thread's windows, so it is destroyed only if this window made
        // it.
        if (r.caretHeight)
            DestroyCaret();
        r.caretHeight = 0;
        Redraw(hwnd);
        return 0;
    case WM_KEYDOWN:
        KeyDown(hwnd, r, int(wParam));
        return 0;
    case WM_CHAR:
        Char(hwnd, r, char16_t(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN: {
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        // The parent sees the message first and a non-zero answer consumes it: no caret move and
        // no selection follow.
        if (LinkNotice(hwnd, r, message, wParam, lParam, x, y))
            return 0;
        Rich* still = Find(hwnd);
        if (!still)
            return 0;
        if (message == WM_LBUTTONDOWN) {
            if (GetFocus() != hwnd)
                SetFocus(hwnd);
            // SetFocus sends messages too, so the state is looked up once more.
            if (!(still = Find(hwnd)))
                return 0;
            const int pos = PosAt(hwnd, *still, x, y);
            // With Shift the old anchor stays and the selection is extended to the click.
            SetSelection(hwnd, *still, (wParam & MK_SHIFT) ? still->anchor : pos, pos);
            if (!(still = Find(hwnd))) // EN_SELCHANGE may have destroyed the window
                return 0;
            still->dragging = true;
            // With the mouse captured, a drag that leaves the window still reaches it.
            SetCapture(hwnd);
        } else if (message == WM_MOUSEMOVE && still->dragging && (wParam & MK_LBUTTON)) {
            SetSelection(hwnd, *still, still->anchor, PosAt(hwnd, *still, x, y));
        } else if (message == WM_LBUTTONUP && still->dragging) {
            // The drag ends before the capture is released, as the release itself sends
            // WM_CAPTURECHANGED.
            still->dragging = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        } else if (message == WM_LBUTTONDBLCLK) {
            const auto [a, b] = WordAround(*still, PosAt(hwnd, *still, x, y));
            SetSelection(hwnd, *still, a, b);
        }
        return 0;
    }
    // Another window may take the capture in the middle of a drag; without this, later mouse moves
    // would go on selecting.
    case WM_CAPTURECHANGED:
        r.dragging = false;
        return 0;
    // Claims the background as erased, which avoids flicker; Paint fills it.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(hwnd, r);
        return 0;
    case WM_SIZE:
        Layout(hwnd, r);
        Redraw(hwnd);
        // A new width can wrap the text differently and change its height.
        RequestResize(hwnd, r, false);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT RichEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto r = std::make_unique<Rich>();
        r->doc = std::make_unique<QTextDocument>();
        // Qt's own margin would shift the text away from the corner of the formatting rectangle.
        r->doc->setDocumentMargin(0);
        r->doc->setUndoRedoEnabled(true);
        r->defaultFormat = DefaultCharFormat();
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPointSizeF(8);
        font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
        r->doc->setDefaultFont(font);
        QTextCursor(r->doc.get()).setBlockCharFormat(r->defaultFormat);
        // Preparing the document must not appear as a step the user can undo.
        r->doc->clearUndoRedoStacks();
        gRich[hwnd] = std::move(r);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Frees the document and everything else of the window; messages that still arrive go to
    // DefWindowProcW through the check below.
    if (message == WM_NCDESTROY) {
        gRich.erase(hwnd);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Messages that come before WM_NCCREATE find no state either and get the default handling.
    Rich* r = Find(hwnd);
    if (!r)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_CREATE) {
        Layout(hwnd, *r);
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The window's name becomes its first text through the same path as WM_SETTEXT. The event
        // mask is still 0, so the parent gets no notice of it.
        if (cs && cs->lpszName && *cs->lpszName)
            Message(hwnd, *r, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cs->lpszName));
        return 0;
    }
    return Message(hwnd, *r, message, wParam, lParam);
}

HMODULE TheModule()
{
    return PLATFORM_THIS_MODULE();
}

void OnLoad()
{
    // Measuring once through platform/gdi installs its substitutions of the Windows
    // core faces, which the documents' layout then resolves its faces through.
    if (const HDC dc = CreateCompatibleDC(nullptr)) {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        DeleteDC(dc);
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without this style Windows would send a second WM_LBUTTONDOWN instead of the double-click
    // that selects a word.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RichEditProc;
    wc.hInstance = TheModule();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<const char16_t*>(std::uintptr_t(IDC_IBEAM)));
    wc.lpszClassName = RICHEDIT_CLASSW;
    RegisterClassExW(&wc);
}

// Uses the class name and module handle given in OnLoad, since together they identify the class.
void OnFree()
{
    // Fails with 1412 while a window of the class is left; the class then stays.
    UnregisterClassW(RICHEDIT_CLASSW, TheModule());
}

const ModuleRegistration kModule(u"Riched20.dll", PLATFORM_THIS_MODULE(), OnLoad, OnFree);

} // namespace

} // namespace platform::richedit
