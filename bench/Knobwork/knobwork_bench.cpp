// The control's window procedure against a plain subclass procedure of the window
// stand-in: one million messages that no handler takes (WM_NULL), through
// Control::_WndProc and the three steps of the control's WndProc, and through a
// subclass procedure that only calls the class procedure; and the combo box's adding
// of 10,000 items with string data and finding the last datum, against the same
// messages (CB_ADDSTRING, CB_SETITEMDATA, a walk of CB_GETITEMDATA comparing the same
// way) sent straight to a window of the stand-in's "COMBOBOX" class; and the rich
// edit's SetTextToControl and GetTextFromControl of a 200 KiB RTF text, against
// EM_STREAMIN and EM_STREAMOUT with a callback over the same bytes sent straight to a
// "RichEdit20W" window. BM_<work>__Plain
// is the peer of BM_<work>; after the run the program prints both times and the ratio.
#include <knobwork_combobox.h>
#include <knobwork_control.h>
#include <knobwork_richedit.h>

#include <Textura_Compare.h>

#include <platform/richedit.h>

#include <QApplication>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace platform;

namespace {

// With a million messages in each timed pass, a reading in milliseconds is also the cost of one
// message in nanoseconds: 5 ms per pass means 5 ns per message.
constexpr int kMessages = 1'000'000;
constexpr const char16_t* kClass = u"KnobworkBenchClass";

LRESULT ClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterBenchClass()
{
    // The initialiser of a function-local static runs once, so every benchmark can call this
    // freely. Registering the same class name a second time would fail.
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &ClassProc;
        wc.lpszClassName = kClass;
        return RegisterClassW(&wc);
    }();
    (void)atom;
}

// Overrides nothing but the class name, so the control's window is of the same class as the plain
// one and both sides end in the same class procedure.
class BenchControl : public Knobwork::Control
{
public:
    Knobwork::StringW GetWindowClassName() const override { return kClass; }
};

// Holds the procedure that the subclassing replaced. BM_ControlWndProc__Plain must set it before
// PlainSubclassProc gets its first message from the loop. One global is enough because that
// benchmark subclasses a single window.
WNDPROC g_previous = nullptr;
LRESULT PlainSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(g_previous, hwnd, message, wParam, lParam);
}

// The caller owns the returned window. Destroying it also destroys the child windows made in it.
HWND TopLevel()
{
    RegisterBenchClass();
    return CreateWindowExW(0, kClass, u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

void BM_ControlWndProc(benchmark::State& state)
{
    const HWND top = TopLevel();
    auto* control = new BenchControl;
    control->SetBounds(0, 0, 100, 20);
    control->CreateWnd(top);
    const HWND hwnd = control->GetHandle();
    for (auto _ : state) {
        // The procedure is called directly and not through SendMessageW, here and in the peer, so
        // the cost of sending is in neither time.
        for (int i = 0; i < kMessages; ++i)
            benchmark::DoNotOptimize(Knobwork::Control::_WndProc(hwnd, WM_NULL, 0, 0));
    }
    control->Release();
    DestroyWindow(top);
}
BENCHMARK(BM_ControlWndProc)->Unit(benchmark::kMillisecond);

void BM_ControlWndProc__Plain(benchmark::State& state)
{
    const HWND top = TopLevel();
    const HWND hwnd =
        CreateWindowExW(0, kClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, top, nullptr, nullptr, nullptr);
    // SetWindowLongPtrW returns the procedure it replaces, which is just what PlainSubclassProc
    // has to forward to.
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PlainSubclassProc)));
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i)
            benchmark::DoNotOptimize(PlainSubclassProc(hwnd, WM_NULL, 0, 0));
    }
    DestroyWindow(top);
}
BENCHMARK(BM_ControlWndProc__Plain)->Unit(benchmark::kMillisecond);

constexpr int kItems = 10'000;

// Gives "item 0" to "item 9999" for the prefix "item ". All texts differ, so a search for the last
// one cannot stop at an earlier item.
std::vector<Knobwork::StringW> Texts(const char* prefix)
{
    std::vector<Knobwork::StringW> texts;
    texts.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        const std::string s = prefix + std::to_string(i);
        texts.emplace_back(s.c_str());
    }
    return texts;
}

void BM_ComboBoxAddAndFind(benchmark::State& state)
{
    const HWND top = TopLevel();
    // Both lists are built before the loop, so making the strings is not part of the time.
    const std::vector<Knobwork::StringW> texts = Texts("item "), data = Texts("datum ");
    auto* box = new Knobwork::ComboBox;
    box->CreateWnd(top);
    for (auto _ : state) {
        for (int i = 0; i < kItems; ++i)
            box->AddItem(texts[std::size_t(i)], data[std::size_t(i)]);
        int index = -1;
        // The last datum is the longest search: a walk from the front passes 9,999 other items
        // before it matches at index 9999.
        benchmark::DoNotOptimize(box->FindItemData(data.back(), index));
        if (index != kItems - 1)
            state.SkipWithError("the last datum was not found");
        // Emptying the box is not timed, but it has to happen: without it the box would grow by
        // 10,000 items with every pass.
        state.PauseTiming();
        box->Clear();
        state.ResumeTiming();
    }
    box->Release();
    DestroyWindow(top);
}
BENCHMARK(BM_ComboBoxAddAndFind)->Unit(benchmark::kMillisecond);

void BM_ComboBoxAddAndFind__Plain(benchmark::State& state)
{
    const HWND top = TopLevel();
    const std::vector<Knobwork::StringW> texts = Texts("item "), data = Texts("datum ");
    // CBS_HASSTRINGS makes this owner-drawn box keep the item texts itself, so CB_ADDSTRING takes
    // a string pointer. CBS_SORT is not set, so new items go to the end and the last datum belongs
    // to index 9999.
    const HWND hwnd = CreateWindowExW(0, u"COMBOBOX", u"",
                                      WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS |
                                          CBS_AUTOHSCROLL | CBS_OWNERDRAWFIXED,
                                      0, 0, 145, 19, top, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < kItems; ++i) {
            // CB_ADDSTRING returns the index of the new item, which the next message needs to
            // attach the datum to it.
            const LRESULT at = SendMessageW(hwnd, CB_ADDSTRING, 0, LPARAM(texts[std::size_t(i)].c_str()));
            // The box stores the pointer as a plain number and does not own the object. The loop
            // after the timing pause deletes it.
            SendMessageW(hwnd, CB_SETITEMDATA, WPARAM(at),
                         LPARAM(new Knobwork::ComboBoxStringItemData(data[std::size_t(i)])));
        }
        const Knobwork::StringW& wanted = data.back();
        int index = -1;
        const int count = int(SendMessageW(hwnd, CB_GETCOUNT, 0, 0));
        // Stops at the first match, because index is then no longer negative. If nothing matches,
        // index stays at -1 and the check below reports the failure.
        for (int i = 0; i < count && index < 0; ++i) {
            const auto* d =
                reinterpret_cast<const Knobwork::ComboBoxItemData*>(SendMessageW(hwnd, CB_GETITEMDATA, i, 0));
            const Knobwork::StringW s = d->GetString();
            if (Textura::StrCompare(s.c_str(), s.Length(), wanted.c_str(), wanted.Length()) == 0)
                index = i;
        }
        benchmark::DoNotOptimize(index);
        if (index != kItems - 1)
            state.SkipWithError("the last datum was not found");
        state.PauseTiming();
        // The data must be deleted before CB_RESETCONTENT, since the box holds the only pointers
        // to them and forgets them when it is emptied.
        for (int i = 0; i < count; ++i)
            delete reinterpret_cast<Knobwork::ComboBoxItemData*>(SendMessageW(hwnd, CB_GETITEMDATA, i, 0));
        SendMessageW(hwnd, CB_RESETCONTENT, 0, 0);
        state.ResumeTiming();
    }
    DestroyWindow(top);
}
BENCHMARK(BM_ComboBoxAddAndFind__Plain)->Unit(benchmark::kMillisecond);

// About 200 KiB of RTF: paragraphs with bold and italic runs.
std::string RtfText()
{
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    // The size is tested before each paragraph is added, so the text passes 204,800 bytes by less
    // than one paragraph, plus the closing brace.
    for (int i = 0; rtf.size() < 200 * 1024; ++i)
        rtf += "Zeile " + std::to_string(i) + " mit \\b fettem\\b0  und \\i kursivem\\i0  Text.\\par\n";
    // Closes the outer group that the header opened. The font table inside it is already closed.
    rtf += "}";
    return rtf;
}

void BM_RichEditText(benchmark::State& state)
{
    const HWND top = TopLevel();
    const std::string rtf = RtfText();
    // The text is converted once, before the loop, so the timed part starts from a finished
    // string.
    const Knobwork::StringW text(rtf.c_str(), int(rtf.size()));
    auto* edit = new Knobwork::RichEdit;
    edit->SetBounds(0, 0, 400, 300);
    edit->CreateWnd(top);
    for (auto _ : state) {
        edit->SetTextToControl(text);
        const Knobwork::StringW out = edit->GetTextFromControl();
        // A coarse check that the round trip produced text at all. It does not compare the
        // contents.
        if (out.Length() < 1000)
            state.SkipWithError("no text came out");
        benchmark::DoNotOptimize(out.c_str());
    }
    edit->Release();
    DestroyWindow(top);
}
BENCHMARK(BM_RichEditText)->Unit(benchmark::kMillisecond);

// The reading position that ReadBytes keeps between calls. It points to the text without owning
// it, and `at` does not pass the end of the text.
struct Cursor
{
    const std::string* bytes;
    std::size_t at;
};

// The control calls this repeatedly until it reports zero bytes. With 10 bytes of text and a
// buffer of 4, the calls deliver 4, 4, 2 and then 0, which ends the stream.
DWORD ReadBytes(ULONG_PTR cookie, BYTE* buffer, LONG cb, LONG* pcb)
{
    auto* c = reinterpret_cast<Cursor*>(cookie);
    const std::size_t n = std::min<std::size_t>(std::size_t(cb), c->bytes->size() - c->at);
    std::memcpy(buffer, c->bytes->data() + c->at, n);
    c->at += n;
    *pcb = LONG(n);
    // Zero means success. Any other value would make the control stop streaming.
    return 0;
}

// Appends each block to the string behind the cookie and reports the whole block as taken, so the
// control goes on with the next one.
DWORD WriteBytes(ULONG_PTR cookie, BYTE* buffer, LONG cb, LONG* pcb)
{
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), std::size_t(cb));
    *pcb = cb;
    return 0;
}

void BM_RichEditText__Plain(benchmark::State& state)
{
    const HWND top = TopLevel();
    const std::string rtf = RtfText();
    // Loading the library registers the "RichEdit20W" class. Without it the window below could not
    // be created.
    const HMODULE module = LoadLibraryW(u"Riched20.dll");
    const HWND hwnd = CreateWindowExW(0, RICHEDIT_CLASSW, u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0,
                                      400, 300, top, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        // Every pass needs a new cursor at 0, because the pass before has read its own to the end.
        Cursor in{&rtf, 0};
        EDITSTREAM es{reinterpret_cast<ULONG_PTR>(&in), 0, &ReadBytes};
        SendMessageW(hwnd, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
        // Starts empty in every pass, since WriteBytes only appends.
        std::string out;
        EDITSTREAM os{reinterpret_cast<ULONG_PTR>(&out), 0, &WriteBytes};
        SendMessageW(hwnd, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&os));
        if (out.size() < 1000)
            state.SkipWithError("no text came out");
        benchmark::DoNotOptimize(out.data());
    }
    // The edit window goes before its library is freed, because its window procedure lives in that
    // library.
    DestroyWindow(hwnd);
    FreeLibrary(module);
    DestroyWindow(top);
}
BENCHMARK(BM_RichEditText__Plain)->Unit(benchmark::kMillisecond);

using RatioReporter = KelmarBench::CpuTimeReporter;

} // namespace

int main(int argc, char** argv)
{
    // Qt gets arguments of its own, so the real command line goes to the benchmark library alone.
    // They are static because QApplication keeps references to them for as long as it lives. The
    // offscreen platform needs no display.
    static int qtArgc = 3;
    static char name[] = "bench", option[] = "-platform", platform[] = "offscreen";
    static char* qtArgv[] = {name, option, platform, nullptr};
    // Must exist before the benchmarks run, since they create windows.
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::pair<const char*, double> targets[] = {
        {"BM_ControlWndProc", 2.0}, {"BM_ComboBoxAddAndFind", 1.5}, {"BM_RichEditText", 1.3}};
    std::printf("\n%-32s %12s %12s %8s %8s\n", "work", "ours (ms)", "plain (ms)", "ratio", "target");
    for (const auto& [work, target] : targets) {
        // A case and its peer are matched by name. If a filter left out either of them, the row is
        // skipped.
        auto ours = reporter.times.find(work), plain = reporter.times.find(std::string(work) + "__Plain");
        if (ours == reporter.times.end() || plain == reporter.times.end())
            continue;
        // 6 ms against 4 ms prints a ratio of 1.50. The target is only printed beside it, and the
        // exit code does not depend on it.
        std::printf("%-32s %12.2f %12.2f %8.2f %8.1f\n", work, ours->second, plain->second,
                    ours->second / plain->second, target);
    }
    benchmark::Shutdown();
    return 0;
}
