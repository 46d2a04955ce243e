// Sending through a subclassed window, a mouse move from SendInput to the window's
// WM_MOUSEMOVE, filling a sorted "ListBox" and repainting one, and a multi-line "Edit"
// taking a text of 1 Mi characters and a character typed into it, each beside its peer.
#include "platform/collate.h"
#include "platform/locale.h"
#include "platform/winuser.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Each holds the procedure that a subclass displaced, as SetWindowLongPtrW returned it: gFirst
// ends up with ClassProc, gSecond with FirstSubclass. BenchWindow sets both, so it has to run
// before anything calls FirstSubclass or SecondSubclass.
WNDPROC gFirst = nullptr;
WNDPROC gSecond = nullptr;

// End of the chain: it answers WM_USER with wParam plus one, so the result shows how many
// procedures touched the value.
LRESULT ClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        return LRESULT(wParam + 1);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Adds one to wParam for WM_USER alone; every other message passes on unchanged, since its wParam
// has a meaning of its own.
LRESULT FirstSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(gFirst, hwnd, message, wParam + (message == WM_USER ? 1 : 0), lParam);
}

LRESULT SecondSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(gSecond, hwnd, message, wParam + (message == WM_USER ? 1 : 0), lParam);
}

// Creates the shared window on the first call and returns the same handle afterwards. It sits at
// 0,0 and is 200 x 200, while the other top-level windows here start at x = 300, so they leave it
// uncovered for the mouse moves.
HWND BenchWindow()
{
    static HWND hwnd = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ClassProc;
        // A class background may be a system colour index plus one in place of a brush handle; the
        // one is added because index 0 would otherwise read as no brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1));
        wc.lpszClassName = u"Bench";
        RegisterClassExW(&wc);
        const HWND h = CreateWindowExW(0, u"Bench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                       nullptr, nullptr, nullptr);
        // The order builds the chain: the subclass installed last is called first, so a message
        // runs SecondSubclass, FirstSubclass, ClassProc.
        gFirst = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, LONG_PTR(&FirstSubclass)));
        gSecond = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, LONG_PTR(&SecondSubclass)));
        winuser::ProcessEvents(50);
        return h;
    }();
    return hwnd;
}

void BM_SendMessageSubclassed(benchmark::State& state)
{
    const HWND hwnd = BenchWindow();
    WPARAM v = 0;
    for (auto _ : state) {
        // Each pass feeds the last result back in, so no call can be dropped or reordered. The
        // three procedures add one each: 0 gives 3, then 6, and the mask keeps the value within 16
        // bits.
        v = WPARAM(SendMessageW(hwnd, WM_USER, v, 0)) & 0xFFFF;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_SendMessageSubclassed);

void BM_SendMessageSubclassed__msgloop(benchmark::State& state)
{
    // Called for its side effect: without it gFirst and gSecond would still be null when the
    // lambda below enters the chain.
    BenchWindow(); // the chain of the three procedures: SecondSubclass, FirstSubclass, ClassProc
    // The message window's handler calls SecondSubclass directly, so both benchmarks run the same
    // three procedures and differ in how the message reaches them.
    const HWND hwnd = CreateMessageWindow(
        [](HWND h, std::uint32_t m, WPARAM w, LPARAM l) -> LRESULT { return SecondSubclass(h, m, w, l); });
    WPARAM v = 0;
    for (auto _ : state) {
        v = WPARAM(platform::SendMessage(hwnd, WM_USER, v, 0)) & 0xFFFF;
        benchmark::DoNotOptimize(v);
    }
    DestroyWindow(hwnd);
}
BENCHMARK(BM_SendMessageSubclassed__msgloop);

void BM_MouseMove(benchmark::State& state)
{
    const HWND hwnd = BenchWindow();
    // Absolute mouse input is given on a scale of 65536 steps across the screen, whatever its size
    // in pixels, so the pixel positions have to be converted.
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[2]{};
    for (int i = 0; i < 2; ++i) {
        in[i].type = INPUT_MOUSE;
        // Adding half the width rounds to the nearest step. On a screen 1920 wide, x = 50 is
        // 1706.67 steps and becomes 1707, which scales back to 50.01; cut to 1706 it would scale
        // back to 49.98 and could land on pixel 49.
        in[i].mi.dx = LONG((std::int64_t(50 + i * 10) * 65536 + w / 2) / w);
        in[i].mi.dy = LONG((std::int64_t(60) * 65536 + h / 2) / h);
        in[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    int n = 0;
    std::int64_t moves = 0;
    for (auto _ : state) {
        // The index flips between 1 and 0, so x goes 60, 50, 60 and consecutive inputs never name
        // the same point; a move to where the pointer already is need not produce a message.
        SendInput(1, &in[n ^= 1], sizeof(INPUT));
        MSG msg;
        // Drains the window's queue before the next input, so that moves can't pile up and be
        // merged into one; the count after the loop relies on one WM_MOUSEMOVE per iteration.
        while (platform::PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE)) {
            moves += msg.message == WM_MOUSEMOVE;
            platform::DispatchMessage(&msg);
        }
    }
    if (moves != state.iterations())
        state.SkipWithError("a move did not arrive as WM_MOUSEMOVE");
}
BENCHMARK(BM_MouseMove);

// Counts mouse moves on their way to the watched object. Returning false lets each event carry on
// to its receiver, so normal delivery stays part of the measured time.
class Counter : public QObject
{
public:
    std::int64_t moves = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        moves += e->type() == QEvent::MouseMove;
        return false;
    }
};

void BM_MouseMove__QtEventFilter(benchmark::State& state)
{
    QWidget widget;
    widget.setGeometry(300, 0, 200, 200);
    // The moves carry no pressed button, and a widget without mouse tracking gets no such moves.
    widget.setMouseTracking(true);
    Counter counter;
    widget.installEventFilter(&counter);
    widget.show();
    QCoreApplication::processEvents();
    // The native window handle exists once the widget has been shown. Sending to it, not to the
    // widget, makes Qt's own dispatch from window to widget part of the work.
    QWindow* window = widget.windowHandle();
    int n = 0;
    for (auto _ : state) {
        n ^= 1;
        const QPointF local(50 + n * 10, 60);
        // The global position is the local one shifted by the widget's origin at 300,0, in keeping
        // with the geometry set above.
        QMouseEvent move(QEvent::MouseMove, local, local, local + QPointF(300, 0), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
    }
    if (counter.moves != state.iterations())
        state.SkipWithError("a move did not reach the filter");
}
BENCHMARK(BM_MouseMove__QtEventFilter);

// Words of 3 to 10 letters, some capitalised, the same every run.
const std::vector<std::u16string>& Words(std::size_t count)
{
    static std::map<std::size_t, std::vector<std::u16string>> made;
    // One list is kept per count. References into a std::map survive later insertions, so callers
    // may hold a result while another count is generated.
    auto& words = made[count];
    if (words.empty()) {
        // The seed is the same for every count, so a shorter list is the beginning of a longer
        // one: Words(40) equals the first 40 of Words(10000).
        std::mt19937 random(332);
        std::uniform_int_distribution<int> length(3, 10), letter(0, 25), capital(0, 3);
        for (std::size_t i = 0; i < count; ++i) {
            std::u16string w;
            for (int n = length(random); n > 0; --n)
                w.push_back(char16_t(u'a' + letter(random)));
            // One value in four makes a capital, by the ASCII distance of 32: 'a' (97) becomes 'A'
            // (65). This gives the case-insensitive ordering something to do.
            if (capital(random) == 0)
                w[0] = char16_t(w[0] - 32);
            words.push_back(std::move(w));
        }
    }
    return words;
}

constexpr std::size_t kSortedWords = 10000;

// One iteration: 10,000 words into an LBS_SORT list box.
void BM_ListBoxAddSorted(benchmark::State& state)
{
    const HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_SORT | WS_VSCROLL, 0, 0,
                                      150, 150, BenchWindow(), nullptr, nullptr, nullptr);
    const auto& words = Words(kSortedWords);
    for (auto _ : state) {
        for (const std::u16string& w : words)
            SendMessageW(list, LB_ADDSTRING, 0, LPARAM(w.c_str()));
        state.PauseTiming();
        // Emptied with the clock stopped, so every iteration starts from an empty list and
        // clearing it isn't charged to the insertions.
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        state.ResumeTiming();
    }
    DestroyWindow(list);
}
BENCHMARK(BM_ListBoxAddSorted);

// The peer: the same words into a sorted vector at the place CompareStringW finds by halving.
void BM_ListBoxAddSorted__vector(benchmark::State& state)
{
    const auto& words = Words(kSortedWords);
    std::vector<std::u16string> sorted;
    for (auto _ : state) {
        for (const std::u16string& w : words) {
            // upper_bound places a word after those that compare equal, such as the same word in
            // another case. It takes about 14 comparisons once the vector nears 10,000 entries;
            // the insertion then shifts everything behind the place.
            const auto at =
                std::upper_bound(sorted.begin(), sorted.end(), w, [](const auto& a, const auto& b) {
                    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(),
                                          -1) == CSTR_LESS_THAN;
                });
            sorted.insert(at, w);
        }
        state.PauseTiming();
        // clear keeps the vector's capacity, so only the first iteration pays for growing it.
        sorted.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListBoxAddSorted__vector);

// Shared by the list box and its GDI peer; both must loop alike for the ratio of their times to
// mean anything.
constexpr int kRepaints = 1000;
constexpr int kRows = 40;

// One iteration: 1,000 repaints of the whole client area of a list of 40 rows.
void BM_ListBoxRepaint(benchmark::State& state)
{
    BenchWindow(); // its class
    const HWND top = CreateWindowExW(0, u"Bench", u"", WS_POPUP | WS_VISIBLE, 300, 0, 200, 800, nullptr,
                                     nullptr, nullptr, nullptr);
    // Created with a provisional height of 10, because the row height can be asked only of an
    // existing list. LBS_NOINTEGRALHEIGHT keeps the list from adjusting the size it is given
    // later.
    const HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT, 0, 0,
                                      200, 10, top, nullptr, nullptr, nullptr);
    const int h = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    // Sized to show all 40 rows without scrolling. The parent is 800 high, so they fit for row
    // heights up to 20.
    SetWindowPos(list, nullptr, 0, 0, 200, kRows * h, SWP_NOMOVE | SWP_NOZORDER);
    for (const std::u16string& w : Words(kRows))
        SendMessageW(list, LB_ADDSTRING, 0, LPARAM(w.c_str()));
    SendMessageW(list, LB_SETCURSEL, 7, 0);
    UpdateWindow(list);
    for (auto _ : state) {
        for (int i = 0; i < kRepaints; ++i) {
            // Marks the whole client area with its background to be erased; UpdateWindow then
            // paints at once. Without the invalidation it would have nothing to do.
            InvalidateRect(list, nullptr, 1);
            UpdateWindow(list);
        }
    }
    DestroyWindow(top);
}
BENCHMARK(BM_ListBoxRepaint);

// The peer: 40 FillRect and 40 DrawTextExW a repaint on a memory device context of the list's size.
void BM_ListBoxRepaint__gdi(benchmark::State& state)
{
    // A throwaway device context measures the system font first, since the bitmap's height depends
    // on the row height.
    HDC probe = CreateCompatibleDC(nullptr);
    SelectObject(probe, GetStockObject(SYSTEM_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(probe, &tm);
    DeleteDC(probe);
    const int h = tm.tmHeight;
    HDC dc = CreateCompatibleDC(nullptr);
    // A new memory device context holds only a 1 x 1 monochrome bitmap, so drawing needs this
    // 32-bit one selected into it.
    HBITMAP bitmap = CreateBitmap(200, kRows * h, 1, 32, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    const auto& words = Words(kRows);
    const HBRUSH paper = GetSysColorBrush(COLOR_WINDOW);
    for (auto _ : state) {
        for (int i = 0; i < kRepaints; ++i) {
            for (int row = 0; row < kRows; ++row) {
                // Rows tile the bitmap without gaps: with h = 16, row 2 covers y from 32 up to but
                // not including 48.
                RECT r{0, row * h, 200, (row + 1) * h};
                FillRect(dc, &r, paper);
                DrawTextExW(dc, words[std::size_t(row)].c_str(), int(words[std::size_t(row)].size()), &r,
                            DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER, nullptr);
            }
        }
    }
    // The former objects go back first, because a bitmap can't be deleted while it is selected.
    // The font and the brush belong to the system and are not deleted.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
BENCHMARK(BM_ListBoxRepaint__gdi);

// A finding aid's text of 1 Mi characters: paragraphs of 200 to 800 characters of
// words, each ended by CR LF, the same every run.
const std::u16string& FindingAid()
{
    static const std::u16string text = [] {
        constexpr std::size_t kSize = std::size_t(1) << 20;
        std::mt19937 random(349);
        std::uniform_int_distribution<int> paragraph(200, 800);
        const auto& words = Words(5000);
        std::u16string t;
        std::size_t word = 0;
        while (t.size() < kSize) {
            // Stops two characters short of the full size to leave room for the CR LF. The last
            // word may overshoot, so the resize below cuts it: from 1,048,500 with a draw of 300,
            // the end is 1,048,574, and the CR LF brings the text to exactly 1,048,576.
            const std::size_t end = std::min(kSize - 2, t.size() + std::size_t(paragraph(random)));
            while (t.size() < end) {
                t += words[word++ % words.size()];
                t += u' ';
            }
            t.resize(std::min(t.size(), kSize - 2));
            t += u"\r\n";
        }
        return t;
    }();
    return text;
}

// A multi-line "Edit" of 400 x 300 with a vertical scroll bar that wraps its lines, or
// one that scrolls them across (ES_AUTOHSCROLL) with a horizontal scroll bar too.
HWND FindingAidEdit(bool wrapped = true)
{
    BenchWindow(); // its class
    const HWND top = CreateWindowExW(0, u"Bench", u"", WS_POPUP | WS_VISIBLE, 300, 0, 400, 300, nullptr,
                                     nullptr, nullptr, nullptr);
    const HWND edit =
        CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL,
                        0, 0, 400, 300, top, nullptr, nullptr, nullptr);
    // A limit of 0 means the largest one the control supports. Under the default limit, characters
    // typed into a text this long would be refused.
    SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    SetFocus(edit);
    UpdateWindow(edit);
    // The caller owns the parent window too and ends both with DestroyWindow(GetParent(edit)).
    return edit;
}

// One iteration: WM_SETTEXT of the 1 Mi characters and the painting after it.
void BM_EditSetText(benchmark::State& state)
{
    const HWND edit = FindingAidEdit();
    const std::u16string& text = FindingAid();
    for (auto _ : state) {
        SendMessageW(edit, WM_SETTEXT, 0, LPARAM(text.c_str()));
        UpdateWindow(edit);
        state.PauseTiming();
        // Emptying is untimed, so each iteration sets the text into an empty control.
        SendMessageW(edit, WM_SETTEXT, 0, LPARAM(u""));
        state.ResumeTiming();
    }
    // An empty multi-line edit still reports one line, so 1 is the count expected here, not 0.
    if (SendMessageW(edit, EM_GETLINECOUNT, 0, 0) != 1)
        state.SkipWithError("the edit did not empty");
    DestroyWindow(GetParent(edit));
}
BENCHMARK(BM_EditSetText);

// One iteration: a character typed (WM_CHAR) into the 1 Mi characters and the
// painting after it, at the end of the text or in its middle, wrapped or not.
void TypeInto(benchmark::State& state, bool middle, bool wrapped = true)
{
    const HWND edit = FindingAidEdit(wrapped);
    const std::u16string& text = FindingAid();
    // Set once, before the clock runs. The typed characters accumulate, so each iteration works on
    // a text one character longer than the last.
    SendMessageW(edit, WM_SETTEXT, 0, LPARAM(text.c_str()));
    const LPARAM at = middle ? LPARAM(text.size() / 2 + 1) : -1;
    SendMessageW(edit, EM_SETSEL, WPARAM(at), at);
    UpdateWindow(edit);
    for (auto _ : state) {
        SendMessageW(edit, WM_CHAR, u'x', 0);
        UpdateWindow(edit);
    }
    // Each iteration must have added exactly one character; a refused one, for instance at a text
    // limit, would make the timing meaningless.
    if (SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0) != LRESULT(text.size() + std::size_t(state.iterations())))
        state.SkipWithError("a character was not typed");
    DestroyWindow(GetParent(edit));
}

void BM_EditTypeAtEnd(benchmark::State& state)
{
    TypeInto(state, false);
}
BENCHMARK(BM_EditTypeAtEnd);

void BM_EditTypeInMiddle(benchmark::State& state)
{
    TypeInto(state, true);
}
BENCHMARK(BM_EditTypeInMiddle);

void BM_EditTypeInMiddleUnwrapped(benchmark::State& state)
{
    TypeInto(state, true, false);
}
BENCHMARK(BM_EditTypeInMiddleUnwrapped);

// The peers: a QPlainTextEdit of the same size, wrapping, taking the same text and the
// same characters.
QPlainTextEdit* FindingAidPeer(QWidget& top, bool wrapped = true)
{
    top.setGeometry(300, 0, 400, 300);
    // Owned by top through Qt's parent relation, so the returned pointer is valid only as long as
    // the caller's widget lives.
    auto* peer = new QPlainTextEdit(&top);
    peer->setGeometry(0, 0, 400, 300);
    if (!wrapped)
        peer->setLineWrapMode(QPlainTextEdit::NoWrap);
    top.show();
    QCoreApplication::processEvents();
    return peer;
}

void BM_EditSetText__QPlainTextEdit(benchmark::State& state)
{
    QWidget top;
    QPlainTextEdit* peer = FindingAidPeer(top);
    // Converted once outside the loop, so building the QString is not timed.
    const QString text = QString::fromUtf16(FindingAid().data(), qsizetype(FindingAid().size()));
    for (auto _ : state) {
        peer->setPlainText(text);
        // repaint paints immediately, as UpdateWindow does for the edit; update would only
        // schedule the painting for the event loop.
        peer->repaint();
        state.PauseTiming();
        peer->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditSetText__QPlainTextEdit);

void PeerTypeInto(benchmark::State& state, bool middle, bool wrapped = true)
{
    QWidget top;
    QPlainTextEdit* peer = FindingAidPeer(top, wrapped);
    peer->setPlainText(QString::fromUtf16(FindingAid().data(), qsizetype(FindingAid().size())));
    QTextCursor cursor = peer->textCursor();
    if (middle)
        cursor.setPosition(int(FindingAid().size() / 2));
    else
        cursor.movePosition(QTextCursor::End);
    // textCursor returned a copy, so moving it has no effect on the widget until it is set back.
    peer->setTextCursor(cursor);
    peer->repaint();
    for (auto _ : state) {
        peer->insertPlainText(QStringLiteral("x"));
        peer->repaint();
    }
}

void BM_EditTypeAtEnd__QPlainTextEdit(benchmark::State& state)
{
    PeerTypeInto(state, false);
}
BENCHMARK(BM_EditTypeAtEnd__QPlainTextEdit);

void BM_EditTypeInMiddle__QPlainTextEdit(benchmark::State& state)
{
    PeerTypeInto(state, true);
}
BENCHMARK(BM_EditTypeInMiddle__QPlainTextEdit);

void BM_EditTypeInMiddleUnwrapped__QPlainTextEdit(benchmark::State& state)
{
    PeerTypeInto(state, true, false);
}
BENCHMARK(BM_EditTypeInMiddleUnwrapped__QPlainTextEdit);

using RatioReporter = KelmarBench::CpuTimeReporter;

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin on construction. The last
    // argument, 0, leaves a value already in the environment alone.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Pair
    {
        const char* work;
        const char* peer;
        double target;
    };
    // The names are looked up as text, so a renamed benchmark needs its entry changed here as
    // well. The peer is the part after the double underscore: "BM_MouseMove" and "QtEventFilter"
    // give "BM_MouseMove__QtEventFilter".
    const Pair pairs[] = {{"BM_SendMessageSubclassed", "msgloop", 1.3},
                          {"BM_MouseMove", "QtEventFilter", 2.0},
                          {"BM_ListBoxAddSorted", "vector", 2.0},
                          {"BM_ListBoxRepaint", "gdi", 2.0},
                          {"BM_EditSetText", "QPlainTextEdit", 2.0},
                          {"BM_EditTypeAtEnd", "QPlainTextEdit", 2.0},
                          {"BM_EditTypeInMiddle", "QPlainTextEdit", 2.0},
                          {"BM_EditTypeInMiddleUnwrapped", "QPlainTextEdit", 2.0}};
    std::printf("\n%-30s %14s %14s %8s %8s\n", "work", "ours (ns)", "peer (ns)", "ratio", "target");
    for (const Pair& p : pairs) {
        const auto ours = reporter.times.find(p.work);
        const auto peer = reporter.times.find(std::string(p.work) + "__" + p.peer);
        // A pair is left out of the table if either half has no recorded time, for example when a
        // filter on the command line excluded it.
        if (ours == reporter.times.end() || peer == reporter.times.end())
            continue;
        // The ratio is work over peer: 260 ns against 200 ns prints 1.30. The target is printed
        // beside it for reading only and does not affect the exit code.
        std::printf("%-30s %14.1f %14.1f %8.2f %8.1f\n", p.work, ours->second, peer->second,
                    ours->second / peer->second, p.target);
    }
    benchmark::Shutdown();
    return 0;
}
