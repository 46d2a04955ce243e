// The tree view beside Qt's item model and plain text drawing: adding 10,000 nodes
// (100 roots, each with 100 children) through TTreeNodes::AddObject and
// AddChildObject inside one BeginUpdate, with the tree's window, beside appending the
// same items to a QStandardItemModel; and painting a 40-row view of that tree once
// (WM_PAINT of the whole client area) beside 40 DrawTextExW calls of the same texts
// on the same window; and filling a report TListView with 5,000 items of two
// sub-items inside Items.BeginUpdate and EndUpdate beside appending the same rows of
// three columns to a QStandardItemModel; and 100,000 roots added inside one
// BeginUpdate, EndUpdate and the view shown beside appending them to a
// QStandardItemModel; and those 100,000 roots cleared, or the tree view destroyed,
// beside QStandardItemModel::clear. The program
// prints both times of each pair, its ratio and the target ratio.
#include <platform/comctl.h>
#include <platform/vcl/comctrls.h>

#include <QtGui/QStandardItemModel>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Vcl;

constexpr int kRoots = 100;
constexpr int kChildren = 100;
constexpr int kRows = 40;

// A top-level window for the tree, so that its notices come back to it.
class THost : public TCustomControl
{
public:
    using TCustomControl::TCustomControl;

protected:
    void CreateParams(TCreateParams& params) override
    {
        TCustomControl::CreateParams(params);
        params.Style = (params.Style & ~platform::WS_CHILD) | platform::WS_POPUP;
    }
};

std::string TextOf(int root, int child)
{
    return child < 0 ? "Bestand " + std::to_string(root)
                     : "Akte " + std::to_string(root) + "." + std::to_string(child);
}

struct Texts
{
    std::vector<AnsiString> narrow;
    std::vector<QString> qt;
    Texts()
    {
        for (int r = 0; r < kRoots; ++r)
            for (int c = -1; c < kChildren; ++c) {
                const std::string s = TextOf(r, c);
                narrow.emplace_back(s.c_str());
                qt.push_back(QString::fromStdString(s));
            }
    }
};
const Texts& AllTexts()
{
    static const Texts texts;
    return texts;
}

struct Scene
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    THost* host = nullptr;
    TTreeView* tree = nullptr;
    Scene()
    {
        host = Create<THost>(owner.get());
        host->SetBounds(0, 0, 300, 900);
        tree = Create<TTreeView>(owner.get());
        tree->SetBorderStyle(TBorderStyle::bsNone);
        tree->SetParent(host);
        tree->SetBounds(0, 0, 300, 100);
        tree->Handle();
    }
    void Fill()
    {
        const Texts& texts = AllTexts();
        TTreeNodes* items = tree->Items();
        std::size_t t = 0;
        items->BeginUpdate();
        for (int r = 0; r < kRoots; ++r) {
            TTreeNode* root =
                items->AddObject(nullptr, texts.narrow[t++], reinterpret_cast<void*>(std::intptr_t(r)));
            for (int c = 0; c < kChildren; ++c)
                items->AddChildObject(root, texts.narrow[t++], reinterpret_cast<void*>(std::intptr_t(c)));
        }
        items->EndUpdate();
    }
};

void BM_AddNodes(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        scene.Fill();
        state.PauseTiming();
        scene.tree->Items()->Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddNodes)->Unit(benchmark::kMillisecond);

void BM_AddNodes__QStandardItemModel(benchmark::State& state)
{
    const Texts& texts = AllTexts();
    QStandardItemModel model;
    for (auto _ : state) {
        std::size_t t = 0;
        for (int r = 0; r < kRoots; ++r) {
            auto* root = new QStandardItem(texts.qt[t++]);
            root->setData(r, Qt::UserRole);
            model.appendRow(root);
            for (int c = 0; c < kChildren; ++c) {
                auto* child = new QStandardItem(texts.qt[t++]);
                child->setData(c, Qt::UserRole);
                root->appendRow(child);
            }
        }
        state.PauseTiming();
        model.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddNodes__QStandardItemModel)->Unit(benchmark::kMillisecond);

// The first root expanded, the view 40 rows high: its row and 39 children show.
struct PaintScene : Scene
{
    int rowHeight = 0;
    PaintScene()
    {
        Fill();
        tree->Items()->GetFirstNode()->Expand(false);
        rowHeight = int(platform::SendMessageW(tree->Handle(), platform::TVM_GETITEMHEIGHT, 0, 0));
        tree->SetHeight(kRows * rowHeight);
        platform::ShowWindow(host->Handle(), platform::SW_SHOWNA);
        platform::UpdateWindow(tree->Handle());
    }
};

void BM_Paint40Rows(benchmark::State& state)
{
    PaintScene scene;
    const platform::HWND h = scene.tree->Handle();
    for (auto _ : state) {
        platform::InvalidateRect(h, nullptr, 1);
        platform::UpdateWindow(h);
    }
}
BENCHMARK(BM_Paint40Rows)->Unit(benchmark::kMicrosecond);

void BM_Paint40Rows__DrawTextExW(benchmark::State& state)
{
    PaintScene scene;
    const platform::HWND h = scene.tree->Handle();
    std::vector<std::u16string> rows;
    for (int i = 0; i < kRows; ++i) {
        const std::string s = TextOf(0, i - 1);
        rows.emplace_back(s.begin(), s.end());
    }
    const auto font =
        reinterpret_cast<platform::HFONT>(platform::SendMessageW(h, platform::WM_GETFONT, 0, 0));
    for (auto _ : state) {
        const platform::HDC dc = platform::GetDC(h);
        const platform::HGDIOBJ old = platform::SelectObject(dc, font);
        for (int i = 0; i < kRows; ++i) {
            platform::RECT r{40, i * scene.rowHeight, 300, (i + 1) * scene.rowHeight};
            platform::DrawTextExW(dc, rows[std::size_t(i)].c_str(), int(rows[std::size_t(i)].size()), &r,
                                  platform::DT_SINGLELINE | platform::DT_NOPREFIX | platform::DT_VCENTER,
                                  nullptr);
        }
        platform::SelectObject(dc, old);
        platform::ReleaseDC(h, dc);
    }
}
BENCHMARK(BM_Paint40Rows__DrawTextExW)->Unit(benchmark::kMicrosecond);

constexpr int kFlatItems = 100000;

const std::vector<AnsiString>& FlatTexts()
{
    static const std::vector<AnsiString> texts = [] {
        std::vector<AnsiString> out;
        for (int i = 0; i < kFlatItems; ++i)
            out.emplace_back(("Akte " + std::to_string(i)).c_str());
        return out;
    }();
    return texts;
}

// The 100,000 roots added inside one BeginUpdate and EndUpdate.
void AddFlat(TTreeNodes* items)
{
    const auto& texts = FlatTexts();
    items->BeginUpdate();
    for (int i = 0; i < kFlatItems; ++i)
        items->AddObject(nullptr, texts[std::size_t(i)], reinterpret_cast<void*>(std::intptr_t(i)));
    items->EndUpdate();
}

// The same 100,000 rows appended to the model.
void AppendFlat(QStandardItemModel& model)
{
    static const std::vector<QString> texts = [] {
        std::vector<QString> out;
        for (int i = 0; i < kFlatItems; ++i)
            out.push_back(QStringLiteral("Akte %1").arg(i));
        return out;
    }();
    for (int i = 0; i < kFlatItems; ++i) {
        auto* item = new QStandardItem(texts[std::size_t(i)]);
        item->setData(i, Qt::UserRole);
        model.appendRow(item);
    }
}

// One iteration: 100,000 roots added inside one BeginUpdate, every one of them a row,
// then EndUpdate and the painting of the view, shown 40 rows high.
void BM_FillAndShow100000(benchmark::State& state)
{
    Scene scene;
    scene.tree->SetHeight(
        kRows * int(platform::SendMessageW(scene.tree->Handle(), platform::TVM_GETITEMHEIGHT, 0, 0)));
    platform::ShowWindow(scene.host->Handle(), platform::SW_SHOWNA);
    TTreeNodes* items = scene.tree->Items();
    for (auto _ : state) {
        AddFlat(items);
        platform::UpdateWindow(scene.tree->Handle());
        state.PauseTiming();
        items->Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillAndShow100000)->Unit(benchmark::kMillisecond);

void BM_FillAndShow100000__QStandardItemModel(benchmark::State& state)
{
    QStandardItemModel model;
    for (auto _ : state) {
        AppendFlat(model);
        state.PauseTiming();
        model.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillAndShow100000__QStandardItemModel)->Unit(benchmark::kMillisecond);

// One iteration: 100,000 roots (added untimed, with the window), then either
// Items.Clear or the destruction of the tree view, each node told and each item's
// notice sent; beside QStandardItemModel::clear of as many rows.
void ClearOrDestroy100000(benchmark::State& state, bool destroy)
{
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        if (!scene.tree) {
            scene.tree = Create<TTreeView>(scene.owner.get());
            scene.tree->SetBorderStyle(TBorderStyle::bsNone);
            scene.tree->SetParent(scene.host);
            scene.tree->SetBounds(0, 0, 300, 100);
            scene.tree->Handle();
        }
        AddFlat(scene.tree->Items());
        state.ResumeTiming();
        if (destroy) {
            scene.tree->Free();
            scene.tree = nullptr;
        } else {
            scene.tree->Items()->Clear();
        }
    }
}

void BM_Clear100000(benchmark::State& state)
{
    ClearOrDestroy100000(state, false);
}
BENCHMARK(BM_Clear100000)->Unit(benchmark::kMillisecond);

void BM_Destroy100000(benchmark::State& state)
{
    ClearOrDestroy100000(state, true);
}
BENCHMARK(BM_Destroy100000)->Unit(benchmark::kMillisecond);

void ModelClear100000(benchmark::State& state)
{
    QStandardItemModel model;
    for (auto _ : state) {
        state.PauseTiming();
        AppendFlat(model);
        state.ResumeTiming();
        model.clear();
    }
}

void BM_Clear100000__QStandardItemModel(benchmark::State& state)
{
    ModelClear100000(state);
}
BENCHMARK(BM_Clear100000__QStandardItemModel)->Unit(benchmark::kMillisecond);

void BM_Destroy100000__QStandardItemModel(benchmark::State& state)
{
    ModelClear100000(state);
}
BENCHMARK(BM_Destroy100000__QStandardItemModel)->Unit(benchmark::kMillisecond);

constexpr int kListRows = 5000;

struct ListTexts
{
    std::vector<AnsiString> narrow[3];
    std::vector<QString> qt[3];
    ListTexts()
    {
        for (int i = 0; i < kListRows; ++i) {
            const std::string row[3] = {"Akte " + std::to_string(i), "Bestand " + std::to_string(i / 100),
                                        std::to_string(1900 + i % 120)};
            for (int c = 0; c < 3; ++c) {
                narrow[c].emplace_back(row[c].c_str());
                qt[c].push_back(QString::fromStdString(row[c]));
            }
        }
    }
};
const ListTexts& AllListTexts()
{
    static const ListTexts texts;
    return texts;
}

void BM_FillReportList(benchmark::State& state)
{
    Scene scene; // its host window is the list's parent
    auto* list = Create<TListView>(scene.owner.get());
    list->SetViewStyle(vsReport);
    list->SetParent(scene.host);
    list->SetBounds(0, 0, 300, 400);
    for (int c = 0; c < 3; ++c)
        list->Columns()->Add()->SetWidth(90);
    list->HandleNeeded();
    const ListTexts& texts = AllListTexts();
    TListItems* items = list->Items();
    for (auto _ : state) {
        items->BeginUpdate();
        for (int i = 0; i < kListRows; ++i) {
            TListItem* item = items->Add();
            item->SetCaption(texts.narrow[0][std::size_t(i)]);
            item->SetData(reinterpret_cast<void*>(std::intptr_t(i)));
            for (int c = 1; c < 3; ++c)
                item->SubItems()->Add(texts.narrow[c][std::size_t(i)]);
        }
        items->EndUpdate();
        state.PauseTiming();
        items->Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillReportList)->Unit(benchmark::kMillisecond);

void BM_FillReportList__QStandardItemModel(benchmark::State& state)
{
    const ListTexts& texts = AllListTexts();
    QStandardItemModel model;
    for (auto _ : state) {
        for (int i = 0; i < kListRows; ++i) {
            QList<QStandardItem*> row;
            for (int c = 0; c < 3; ++c)
                row.append(new QStandardItem(texts.qt[c][std::size_t(i)]));
            row[0]->setData(i, Qt::UserRole);
            model.appendRow(row);
        }
        state.PauseTiming();
        model.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillReportList__QStandardItemModel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const KelmarBench::RatioPair pairs[] = {{"BM_AddNodes", "QStandardItemModel", 3.0, "ms"},
                                            {"BM_Paint40Rows", "DrawTextExW", 4.0, "us"},
                                            {"BM_FillReportList", "QStandardItemModel", 3.0, "ms"},
                                            {"BM_FillAndShow100000", "QStandardItemModel", 3.0, "ms"},
                                            {"BM_Clear100000", "QStandardItemModel", 3.0, "ms"},
                                            {"BM_Destroy100000", "QStandardItemModel", 3.0, "ms"}};
    return KelmarBench::RunWithRatios(argc, argv, pairs);
}
