// The virtual tree's refresh keeping expansion and selection, RefreshNodes(empty,
// true, true), over 10,000 top-level nodes of which 100 are expanded to 20 children
// each (the owner answering every query from a vector of captions), beside a plain
// TTreeView filled with the same 12,000 texts through Items->AddChild inside one
// BeginUpdate/EndUpdate (the old nodes cleared first in both). Both trees lie on a
// shown form, so that every node has its window item.
#include "orvbasepkg_virtualtreeview.h"

#include "orvbasepkg_virtualtreeview_testkey.h"

#include <platform/vcl/forms.h>
#include <platform/vcl/vcl_treeview.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace Vcl;
using namespace orvBasePkg;

constexpr int kTop = 10000;
constexpr int kExpandedEvery = 100; // 100 expanded top-level nodes
constexpr int kChildren = 20;

// Keys: the top-level node i is i, child j of it is kTop * (j + 1) + i.
struct Model : TObject
{
    std::vector<WideString> captions;
    std::vector<AnsiString> texts;
    std::vector<std::string> keys;

    Model()
    {
        for (int i = 0; i < kTop * (kChildren + 1); ++i) {
            const std::string text = "Node " + std::to_string(i);
            texts.emplace_back(text.c_str());
            keys.push_back(std::to_string(i));
            captions.emplace_back(std::u16string(text.begin(), text.end()).c_str());
        }
    }
    static bool HasChildren(int key) { return key < kTop && key % kExpandedEvery == 0; }
    void Query(TObject* sender, IVTNodePtr parent, const HashObjectTable* expanded, const IHashPtrC& selected)
    {
        auto* tree = static_cast<TVirtualTreeView*>(sender);
        const auto add = [&](int key) {
            tree->AddNode(parent, NodeSpec(captions[std::size_t(key)], 0, HasChildren(key) ? kChildren : 0),
                          OvVclxTest::Obj(keys[std::size_t(key)]), expanded, selected);
        };
        if (!parent) {
            for (int i = 0; i < kTop; ++i)
                add(i);
            return;
        }
        const int key = std::stoi(OvVclxTest::TestKey::Of(parent->GetObject().Get())->Key());
        for (int j = 0; j < kChildren; ++j)
            add(kTop * (j + 1) + key);
    }
};

TOwnedPtr<TForm> ShownForm()
{
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 400);
    form->Show();
    return form;
}

void BM_VirtualTreeRefresh(benchmark::State& state)
{
    Model model;
    TOwnedPtr<TForm> form = ShownForm();
    auto* tree = Create<TVirtualTreeView>(form.get());
    tree->SetAlign(alClient);
    tree->SetParent(form.get());
    tree->OnQueryChildNodes = {&model, &Model::Query};
    tree->RefreshNodes({}, false, false);
    for (IVTNodePtr node = tree->GetRootNode(); node; node = node->GetNextSibling())
        if (node->GetChildCount() != 0)
            node->SetExpanded(true);
    for (auto _ : state)
        tree->RefreshNodes({}, true, true);
    state.counters["rows"] = double(tree->InnerTreeView()->Items()->Count());
}
BENCHMARK(BM_VirtualTreeRefresh)->Unit(benchmark::kMillisecond);

void BM_VirtualTreeRefresh__AddChild(benchmark::State& state)
{
    Model model;
    TOwnedPtr<TForm> form = ShownForm();
    auto* tree = Create<TTreeView>(form.get());
    tree->SetAlign(alClient);
    tree->SetParent(form.get());
    for (auto _ : state) {
        TTreeNodes* items = tree->Items();
        items->BeginUpdate();
        items->Clear();
        for (int i = 0; i < kTop; ++i) {
            TTreeNode* node = items->AddChild(nullptr, model.texts[std::size_t(i)]);
            if (Model::HasChildren(i))
                for (int j = 0; j < kChildren; ++j)
                    items->AddChild(node, model.texts[std::size_t(kTop * (j + 1) + i)]);
        }
        items->EndUpdate();
    }
    state.counters["rows"] = double(tree->Items()->Count());
}
BENCHMARK(BM_VirtualTreeRefresh__AddChild)->Unit(benchmark::kMillisecond);

} // namespace
