// Expanding a node of the tree view base whose model has 10,000 children (one AddNode
// each, last, with its caption, images and placeholder check) beside filling a plain
// tree view of the class library with 10,000 AddChildObject calls inside
// BeginUpdate/EndUpdate and expanding its root, so that both end with the same
// 10,000 rows shown: laying those rows out (their text widths decide the horizontal
// bar) is most of either's time, and a peer that left its children hidden would skip
// it. Both trees have a window on a shown form; making the form and the root is
// outside the timing. BM_<work>__Plain is the peer of BM_<work>; after the run the
// program prints both times and the ratio.
//
// Moving an expanded subtree of 5,000 nodes in ten levels (500 chains of ten below
// its root) to another root with InternalMoveNode, which makes every node anew to hand
// its data over, beside TTreeNode::MoveTo of the same subtree in a plain tree view.
#include "ovtreeviewbase_archivetree.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <platform/vcl/forms.h>

#include <vector>

namespace {

using namespace Vcl;
using OvVclxTest::ArchiveModel;
using OvVclxTest::TArchiveTree;

constexpr int kChildren = 10'000;

TOwnedPtr<TForm> ShownForm()
{
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 400);
    form->Show();
    return form;
}

// The model's tree filling the form, its roots added.
TArchiveTree* ShownTree(TForm& form, ArchiveModel& model)
{
    auto* tree = Create<TArchiveTree>(&form, model);
    tree->SetParent(&form);
    tree->SetAlign(alClient);
    tree->AddRoots();
    return tree;
}

void BM_ExpandTreeViewBaseNode(benchmark::State& state)
{
    ArchiveModel model = ArchiveModel::Flat(1, kChildren);
    model.logging = false;
    for (auto _ : state) {
        state.PauseTiming();
        TOwnedPtr<TForm> form = ShownForm();
        TArchiveTree* tree = ShownTree(*form, model);
        TTreeNode* root = tree->GetRootNode(0);
        Application->ProcessMessages();
        state.ResumeTiming();
        root->Expand(false);
        benchmark::DoNotOptimize(root->Count());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExpandTreeViewBaseNode)->Unit(benchmark::kMillisecond);

void BM_ExpandTreeViewBaseNode__Plain(benchmark::State& state)
{
    std::vector<AnsiString> captions;
    for (int i = 1; i <= kChildren; ++i)
        captions.push_back(AnsiString(("Root 1." + std::to_string(i)).c_str()));
    for (auto _ : state) {
        state.PauseTiming();
        TOwnedPtr<TForm> form = ShownForm();
        auto* tree = Create<TTreeView>(form.get());
        tree->SetParent(form.get());
        tree->SetAlign(alClient);
        TTreeNode* root = tree->Items()->Add(nullptr, "Root 1");
        Application->ProcessMessages();
        state.ResumeTiming();
        tree->Items()->BeginUpdate();
        for (int i = 0; i < kChildren; ++i)
            tree->Items()->AddChildObject(root, captions[std::size_t(i)], &captions[std::size_t(i)]);
        tree->Items()->EndUpdate();
        root->Expand(false);
        benchmark::DoNotOptimize(root->Count());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExpandTreeViewBaseNode__Plain)->Unit(benchmark::kMillisecond);

constexpr int kChains = 500;
constexpr int kLevels = 10;

// "Root 1" holding the chains, and an empty "Root 2".
ArchiveModel ChainsModel()
{
    ArchiveModel model;
    const int root = model.Add(-1, OvVclxTest::kFonds, u"Root 1");
    for (int c = 0; c < kChains; ++c) {
        int parent = root;
        for (int level = 0; level < kLevels; ++level)
            parent = model.Add(parent, OvVclxTest::kFile, u"Chain node");
    }
    model.Add(-1, OvVclxTest::kFonds, u"Root 2");
    model.logging = false;
    return model;
}

void BM_MoveTreeViewBaseSubtree(benchmark::State& state)
{
    ArchiveModel model = ChainsModel();
    for (auto _ : state) {
        state.PauseTiming();
        TOwnedPtr<TForm> form = ShownForm();
        TArchiveTree* tree = ShownTree(*form, model);
        {
            // Without it every expansion lays the whole tree out again.
            orvBasePkg::OvTreeViewUpdateLock lock(tree);
            tree->GetRootNode(0)->Expand(true);
        }
        Application->ProcessMessages();
        state.ResumeTiming();
        TTreeNode* moved = tree->InternalMoveNode(tree->GetRootNode(0), tree->GetRootNode(1),
                                                  orvBasePkg::TOvTreeViewBase::mtAddLast, true, true);
        benchmark::DoNotOptimize(moved);
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MoveTreeViewBaseSubtree)->Unit(benchmark::kMillisecond);

void BM_MoveTreeViewBaseSubtree__Plain(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TOwnedPtr<TForm> form = ShownForm();
        auto* tree = Create<TTreeView>(form.get());
        tree->SetParent(form.get());
        tree->SetAlign(alClient);
        TTreeNodes* items = tree->Items();
        items->BeginUpdate();
        TTreeNode* root = items->Add(nullptr, "Root 1");
        for (int c = 0; c < kChains; ++c) {
            TTreeNode* parent = root;
            for (int level = 0; level < kLevels; ++level)
                parent = items->AddChild(parent, "Chain node");
        }
        TTreeNode* target = items->Add(nullptr, "Root 2");
        root->Expand(true);
        items->EndUpdate();
        Application->ProcessMessages();
        state.ResumeTiming();
        root->MoveTo(target, naAddChild);
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MoveTreeViewBaseSubtree__Plain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    static int qtArgc = 3;
    static char name[] = "bench", option[] = "-platform", platform[] = "offscreen";
    static char* qtArgv[] = {name, option, platform, nullptr};
    QApplication app(qtArgc, qtArgv);
    Application->Initialize();
    const KelmarBench::RatioPair pairs[] = {{"BM_ExpandTreeViewBaseNode", "Plain", 2.0, "ms"},
                                            {"BM_MoveTreeViewBaseSubtree", "Plain", 3.0, "ms"}};
    return KelmarBench::RunWithRatios(argc, argv, pairs);
}
