// The editor against QTextDocument: 10,000 characters typed one at a time through
// InsertTextW into the middle of a 1,000-paragraph document (against
// QTextCursor::insertText of the same characters into a laid-out QTextDocument of the
// same text), and Format of a 5,000-paragraph document 600 pixels wide (against the
// same text laid out by a QTextDocument of that width). BM_<work>__Qt is the peer of
// BM_<work>; after the run the program prints both times and each ratio against its
// target. The formats: LoadRTFFromStream and SaveRTFToStream of the rich edit
// benchmark's 1 MiB RTF text against EM_STREAMIN/EM_STREAMOUT of the rich edit
// stand-in, and SaveHTMLToStreamEx of it against QTextDocument::toHtml of the same
// content.
#include "platform/richview/rvedit.h"
#include "platform/vcl/vcl_streams.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>
#include <kelmar/bench/RtfSample.h>

#include <cstdint>
#include <cstdio>
#include <string>

using namespace RichView;

namespace {

constexpr int kTyped = 10000;
constexpr int kWidth = 600;

std::string Paragraph(int i)
{
    return "Absatz " + std::to_string(i) + " mit einigen Worten aus dem Bestand der Urkunden, Sig. " +
           std::to_string(4711 + i) + "/" + std::to_string(i % 97) + ".";
}

QString PlainText(int paragraphs)
{
    QString text;
    for (int i = 0; i < paragraphs; ++i) {
        if (i)
            text += QChar(u'\n');
        text += QString::fromStdString(Paragraph(i));
    }
    return text;
}

// An editor 600 pixels wide, not shown, over its own sheet.
struct Editor
{
    explicit Editor(int paragraphs)
    {
        editor->SetStyle(sheet);
        editor->SetBounds(0, 0, kWidth, 400);
        for (int i = 0; i < paragraphs; ++i)
            editor->AddNL(Paragraph(i).c_str(), 0, 0);
        editor->Format();
    }
    Vcl::TOwnedPtr<Vcl::TComponent> owner = Vcl::CreateOwned<Vcl::TComponent>(nullptr);
    TRVStyle* sheet = Vcl::Create<TRVStyle>(owner.get());
    TRichViewEdit* editor = Vcl::Create<TRichViewEdit>(owner.get());
};

// Words of a few letters with a space after each, as typed text runs.
char16_t Typed(int i)
{
    static constexpr char16_t kText[] = u"urkunde des bestands mit siegel und datum ";
    return kText[i % (sizeof kText / sizeof kText[0] - 1)];
}

void BM_Typing(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            Editor e(1000);
            e.editor->SetSelectionBounds(500, 10, 500, 10);
            state.ResumeTiming();
            for (int i = 0; i < kTyped; ++i) {
                const char16_t c = Typed(i);
                e.editor->InsertTextW(WideString(&c, 1));
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Typing)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Typing__Qt(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            QTextDocument doc;
            doc.setPlainText(PlainText(1000));
            doc.setTextWidth(kWidth);
            benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
            QTextCursor cursor(doc.findBlockByNumber(500));
            cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 9);
            state.ResumeTiming();
            for (int i = 0; i < kTyped; ++i)
                cursor.insertText(QString(QChar(Typed(i))));
            benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Typing__Qt)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Format(benchmark::State& state)
{
    Editor e(5000);
    for (auto _ : state) {
        e.editor->Format();
        benchmark::DoNotOptimize(e.editor->DocumentHeight());
    }
}
BENCHMARK(BM_Format)->Unit(benchmark::kMillisecond);

// The same with no word measured before (the first Format of a document).
void BM_FormatCold(benchmark::State& state)
{
    Editor e(5000);
    for (auto _ : state) {
        state.PauseTiming();
        e.editor->_ForgetWidths();
        state.ResumeTiming();
        e.editor->Format();
        benchmark::DoNotOptimize(e.editor->DocumentHeight());
    }
}
BENCHMARK(BM_FormatCold)->Unit(benchmark::kMillisecond);

void BM_Format__Qt(benchmark::State& state)
{
    const QString text = PlainText(5000);
    for (auto _ : state) {
        state.PauseTiming();
        {
            QTextDocument doc;
            doc.setPlainText(text);
            state.ResumeTiming();
            doc.setTextWidth(kWidth);
            benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Format__Qt)->Unit(benchmark::kMillisecond);

// ---- the formats: the rich edit benchmark's RTF text ----

// An editor with the system's RTF reading settings (modes 2: styles added as needed).
struct RtfEditor
{
    RtfEditor()
    {
        editor->SetStyle(sheet);
        editor->SetOptions(editor->Options() + TRVOptions{rvoTagsArePChars});
        editor->RTFReadProperties().TextStyleMode = rvrsAddIfNeeded;
        editor->RTFReadProperties().ParaStyleMode = rvrsAddIfNeeded;
    }
    bool Load()
    {
        Vcl::TMemoryStream s;
        s.WriteBuffer(KelmarBench::Rtf().data(), std::int32_t(KelmarBench::Rtf().size()));
        s.SetPosition(0);
        editor->Clear();
        return editor->LoadRTFFromStream(&s);
    }
    Vcl::TOwnedPtr<Vcl::TComponent> owner = Vcl::CreateOwned<Vcl::TComponent>(nullptr);
    TRVStyle* sheet = Vcl::Create<TRVStyle>(owner.get());
    TRichViewEdit* editor = Vcl::Create<TRichViewEdit>(owner.get());
};

void BM_LoadRTF(benchmark::State& state)
{
    RtfEditor e;
    for (auto _ : state)
        benchmark::DoNotOptimize(e.Load());
}
BENCHMARK(BM_LoadRTF)->Unit(benchmark::kMillisecond);

void BM_LoadRTF__RichEdit(benchmark::State& state)
{
    KelmarBench::RichEditWindow w;
    for (auto _ : state)
        w.Load(KelmarBench::Rtf());
}
BENCHMARK(BM_LoadRTF__RichEdit)->Unit(benchmark::kMillisecond);

void BM_SaveRTF(benchmark::State& state)
{
    RtfEditor e;
    e.Load();
    for (auto _ : state) {
        Vcl::TMemoryStream out;
        benchmark::DoNotOptimize(e.editor->SaveRTFToStream(&out, false));
    }
}
BENCHMARK(BM_SaveRTF)->Unit(benchmark::kMillisecond);

void BM_SaveRTF__RichEdit(benchmark::State& state)
{
    KelmarBench::RichEditWindow w;
    w.Load(KelmarBench::Rtf());
    for (auto _ : state)
        benchmark::DoNotOptimize(w.Save());
}
BENCHMARK(BM_SaveRTF__RichEdit)->Unit(benchmark::kMillisecond);

void BM_SaveHTML(benchmark::State& state)
{
    RtfEditor e;
    e.Load();
    for (auto _ : state) {
        Vcl::TMemoryStream out;
        benchmark::DoNotOptimize(e.editor->SaveHTMLToStreamEx(&out, "", "", "", "", "", "", {}));
    }
}
BENCHMARK(BM_SaveHTML)->Unit(benchmark::kMillisecond);

void BM_SaveHTML__Qt(benchmark::State& state)
{
    QTextDocument doc;
    doc.setHtml(KelmarBench::Html());
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.toHtml());
}
BENCHMARK(BM_SaveHTML__Qt)->Unit(benchmark::kMillisecond);

using RatioReporter = KelmarBench::CpuTimeReporter;

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int qtArgc = 1;
    static char name[] = "bench";
    static char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-24s %14s %14s %8s %8s\n", "work", "ours (ms)", "peer (ms)", "ratio", "target");
    const struct
    {
        const char* work;
        const char* peer;
        double target;
    } rows[] = {{"BM_Typing/iterations:3", "BM_Typing__Qt/iterations:3", 3.0},
                {"BM_Format", "BM_Format__Qt", 2.0},
                {"BM_FormatCold", "BM_Format__Qt", 2.0},
                {"BM_LoadRTF", "BM_LoadRTF__RichEdit", 1.5},
                {"BM_SaveRTF", "BM_SaveRTF__RichEdit", 1.5},
                {"BM_SaveHTML", "BM_SaveHTML__Qt", 2.0}};
    for (const auto& row : rows) {
        auto g = reporter.times.find(row.work), q = reporter.times.find(row.peer);
        if (g == reporter.times.end() || q == reporter.times.end())
            continue;
        std::printf("%-24s %14.1f %14.1f %8.2f %8.1f\n", row.work, g->second, q->second,
                    g->second / q->second, row.target);
    }
    benchmark::Shutdown();
    return 0;
}
