// A text of 1 MiB (16384 lines of 64 characters with their line ends) set and read
// back through TOvMemo's Text, beside the same through a bare native memo in a window
// of the window stand-in with the memo's scroll-bar settings: the memo's own cost over
// the native edit's is the chain of the edit base and the control base and its
// answers to the native edit's notices. BM_<work>__Native is the peer of BM_<work>;
// after the run the program prints both times and the ratio.
#include <ovmemo.h>

#include <QApplication>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <platform/vcl/vcl_forms.h>
#include <platform/winuser.h>

#include <stdexcept>

namespace {

using namespace Vcl;

constexpr int kLines = 16384;

const WideString& Text()
{
    static const WideString text = [] {
        std::u16string s;
        s.reserve(std::size_t(kLines) * 64);
        for (int i = 0; i < kLines; ++i) {
            for (int c = 0; c < 62; ++c)
                s += char16_t(u'a' + (i + c) % 26);
            s += u"\r\n";
        }
        return WideString(s.c_str());
    }();
    return text;
}

void Check(int length)
{
    if (length != Text().Length())
        throw std::runtime_error("the text read back differs in length");
}

void BM_MemoText(benchmark::State& state)
{
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    orvBasePkg::TOvMemo* memo = Create<orvBasePkg::TOvMemo>(form.get());
    memo->SetParent(form.get());
    memo->HandleNeeded();
    for (auto _ : state) {
        memo->SetText(Text());
        Check(memo->GetText().Length());
        memo->SetText(WideString());
    }
}
BENCHMARK(BM_MemoText)->Unit(benchmark::kMillisecond);

void BM_MemoText__Native(benchmark::State& state)
{
    const platform::HWND parent = platform::CreateWindowExW(0, u"Static", u"", platform::WS_POPUP, 0, 0, 400,
                                                            300, nullptr, nullptr, nullptr, nullptr);
    Holdwell::CoPtr<Knobwork::Memo> memo(new Knobwork::Memo());
    memo->CreateWnd(parent);
    memo->SetBounds(0, 0, 150, 150);
    // The memo's own defaults: scroll bars when the text overflows.
    memo->ShowScrollBars(Knobwork::ssbAuto, Knobwork::ssbAuto);
    for (auto _ : state) {
        memo->SetText(Text());
        Check(memo->GetText().Length());
        memo->SetText(Knobwork::StringW());
    }
    memo->DestroyWnd();
    platform::DestroyWindow(parent);
}
BENCHMARK(BM_MemoText__Native)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    static int qtArgc = 3;
    static char name[] = "bench", option[] = "-platform", platform[] = "offscreen";
    static char* qtArgv[] = {name, option, platform, nullptr};
    QApplication app(qtArgc, qtArgv);
    const KelmarBench::RatioPair pairs[] = {{"BM_MemoText", "Native", 1.2, "ms"}};
    return KelmarBench::RunWithRatios(argc, argv, pairs);
}
