// A thesaurus of 100,000 nodes in six levels under ten roots, as a store delivers it.
//
//   BM_LoadAllData: the full load from the store's rows and a look-up of every ID;
//     its peer builds a Boost Graph adjacency list of the same rows with a map from
//     ID to vertex and looks every ID up.
//   BM_WalkWithPaths: a forward walk over the loaded thesaurus reading the ID and
//     descriptor path at every position; its peer runs Boost Graph's depth-first
//     search over the same forest building the same path texts.
#include "KelmarThes_MemoryStore.h"

#include <KelmarThes_Interfaces.h>
#include <KelmarThes_Records.h>
#include <KelmarThes_ThesIterator.h>

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/depth_first_search.hpp>

#include <string>
#include <unordered_map>
#include <vector>

using namespace KelmarThesTest;

namespace {

constexpr int kNodes = 100000;
constexpr int kRoots = 10;
// Node i hangs under node (i - 10) / 6. The levels end after 10, 70, 430, 2,590, 15,550 and 93,310
// nodes, which leaves 6,690 for the deepest one.
constexpr int kFanOut = 6;

// The three vectors run in parallel: position i holds the row, the incoming link and the ID of
// node i.
struct Forest
{
    std::vector<Row> nodes;
    std::vector<Row> links;
    std::vector<std::u16string> ids;
};

std::u16string Text(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

const Forest& TheForest()
{
    // Built once, on first use, and then handed out by reference. The loading benchmarks call
    // TheForest() before their loops to keep this work out of the timing.
    static const Forest forest = [] {
        Forest f;
        // -1 marks a root, which the link rows below turn into a link from "0".
        std::vector<int> parentOf(kNodes, -1);
        std::vector<int> children(kNodes, 0);
        for (int i = kRoots; i < kNodes; ++i) {
            // Nodes 10 to 15 get parent 0 and node 16 gets parent 1. The last node, 99,999, gets
            // parent 16,664, so nodes from 16,665 on are leaves. A parent's number is always below
            // its child's.
            parentOf[i] = (i - kRoots) / kFanOut;
            ++children[parentOf[i]];
        }
        // Needs a second pass because a node's row carries its child count, and the children have
        // higher numbers than the node itself.
        for (int i = 0; i < kNodes; ++i) {
            f.ids.push_back(Text("N" + std::to_string(i)));
            StoredNode node;
            node.id = f.ids.back();
            node.thesID = u"T";
            node.descr = Text("d" + std::to_string(i));
            node.childCount = children[i];
            // Roots have one parent link as well, the one from "0", so the count is 1 for every
            // node.
            node.parentLinkCount = node.externLinkCount = 1;
            f.nodes.push_back(Detail::NodeRecord(node));
            f.links.push_back(Detail::LinkRecord(
                {parentOf[i] < 0 ? u"0" : Text("N" + std::to_string(parentOf[i])), node.id, u"ParentChild"}));
        }
        return f;
    }();
    return forest;
}

// An environment whose "GetAllThesData" hands out the forest's rows.
Holdwell::CoPtr<ThesEnvironment> ForestEnvironment()
{
    const auto store = MemoryThesStore::Create();
    // The ID "T" matches the thesID of the node rows, while the benchmarks ask for the thesaurus
    // by its name, "Forest".
    store->AddThesaurus(u"T", u"Forest");
    const auto env = ThesEnvironment::Create(store);
    env->Recorder().SetAnswer(
        u"Kelmar/ThesService", u"GetAllThesData",
        [](const Askwell::IDynamicRequest&, Holdwell::CoPtr<ZEPT::IEditProperties>& results) {
            results = ZEPT::CreateEditProperties();
            results->SetProperty(u"Nodes", ZEPT::VariantValue(Detail::Dataset(TheForest().nodes)));
            results->SetProperty(u"NodeLinks", ZEPT::VariantValue(Detail::Dataset(TheForest().links)));
        });
    return env;
}

void BM_LoadAllData(benchmark::State& state)
{
    TheForest();
    for (auto _ : state) {
        // Environment, service and thesaurus are made anew in each iteration so that LoadAllData
        // starts from an unloaded thesaurus. Their set-up is therefore part of the measured time.
        const auto env = ForestEnvironment();
        const auto service = KelmarThes::CreateThesService(env.Get());
        const KelmarThes::IThesaurusPtr thes = service->GetThesaurus(u"Forest");
        thes->LoadAllData();
        int found = 0;
        for (const std::u16string& id : TheForest().ids) {
            KelmarThes::IThesNodePtr node;
            found += thes->FindNodeByID(T(id), node);
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LoadAllData)->Unit(benchmark::kMillisecond);

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, std::u16string>;

void BM_LoadAllData__boostgraph(benchmark::State& state)
{
    TheForest();
    for (auto _ : state) {
        // The same rows, read from data sets as the store hands them out.
        Graph graph;
        // With vecS a vertex descriptor is an index in order of insertion, so this maps "N0" to 0,
        // "N1" to 1 and so on.
        std::unordered_map<std::u16string, Graph::vertex_descriptor> byID;
        for (auto rows = Detail::Dataset(TheForest().nodes); !rows->AtEnd(); rows->Next()) {
            const KelmarThes::NodeRecord record = KelmarThes::ReadNodeRecord(rows->Peek());
            byID.emplace(U(record.m_ID), boost::add_vertex(U(record.m_Descriptor), graph));
        }
        // Links come after all nodes because at() throws for an ID that has no vertex yet. The ten
        // root links start at "0", which is no node, and have to be skipped for the same reason;
        // 99,990 edges remain.
        for (auto rows = Detail::Dataset(TheForest().links); !rows->AtEnd(); rows->Next()) {
            const KelmarThes::LinkRecord link = KelmarThes::ReadLinkRecord(rows->Peek());
            if (!link.IsRootLink())
                boost::add_edge(byID.at(U(link.m_IDFrom)), byID.at(U(link.m_IDTo)), graph);
        }
        int found = 0;
        for (const std::u16string& id : TheForest().ids)
            found += byID.count(id) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LoadAllData__boostgraph)->Unit(benchmark::kMillisecond);

void BM_WalkWithPaths(benchmark::State& state)
{
    const auto env = ForestEnvironment();
    const auto service = KelmarThes::CreateThesService(env.Get());
    const KelmarThes::IThesaurusPtr thes = service->GetThesaurus(u"Forest");
    // Loading happens once, outside the loop, so the timing covers the walk and the building of
    // its paths.
    thes->LoadAllData();
    for (auto _ : state) {
        std::size_t length = 0;
        for (KelmarThes::ThesIterator it = thes->GetIterator(String()); !it.AtEnd(); it.Next()) {
            const KelmarThes::PathInfo path = it.GetCurrentPathInfo();
            length += static_cast<std::size_t>(path.m_IDPath.Length() + path.m_DescrPath.Length());
        }
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_WalkWithPaths)->Unit(benchmark::kMillisecond);

// Keeps the paths of the vertices that are open in the search, innermost last. Boost takes the
// visitor by value and copies it, so the state sits behind pointers that all copies share.
struct PathVisitor : boost::default_dfs_visitor
{
    PathVisitor(std::vector<std::u16string>* ids, std::vector<std::u16string>* descrs, std::size_t* length)
        : ids(ids), descrs(descrs), length(length)
    {}
    // A child is discovered while its parent is still open, so back() is the parent's path. For
    // vertex 70, below 10 and 0, the ID path becomes "N0\N10\N70", and ID and descriptor path add
    // 10 units each to the length.
    void discover_vertex(Graph::vertex_descriptor v, const Graph& g)
    {
        const std::u16string id = u"N" + Text(std::to_string(v));
        ids->push_back(ids->empty() ? id : ids->back() + u"\\" + id);
        descrs->push_back(descrs->empty() ? g[v] : descrs->back() + u"\\" + g[v]);
        *length += ids->back().size() + descrs->back().size();
    }
    // Called once the whole subtree is done; removing the entry brings the parent's path back for
    // the next sibling. After a root both vectors are empty, so the next root starts a new path.
    void finish_vertex(Graph::vertex_descriptor, const Graph&)
    {
        ids->pop_back();
        descrs->pop_back();
    }
    // Not owned: the vectors and the counter must outlive the search.
    std::vector<std::u16string>* ids;
    std::vector<std::u16string>* descrs;
    std::size_t* length;
};

void BM_WalkWithPaths__boostgraph(benchmark::State& state)
{
    Graph graph;
    // Adding the vertices in number order makes each descriptor equal the node number, from which
    // PathVisitor forms the ID.
    for (int i = 0; i < kNodes; ++i)
        boost::add_vertex(u"d" + Text(std::to_string(i)), graph);
    // The same parent rule as in TheForest(); both must change together for the two walks to cover
    // the same forest.
    for (int i = kRoots; i < kNodes; ++i)
        boost::add_edge(static_cast<Graph::vertex_descriptor>((i - kRoots) / kFanOut),
                        static_cast<Graph::vertex_descriptor>(i), graph);
    for (auto _ : state) {
        std::vector<std::u16string> ids, descrs;
        std::size_t length = 0;
        std::vector<boost::default_color_type> colors(kNodes);
        // The search restarts from each vertex not yet visited, in ascending order. Roots have the
        // lowest numbers, so every tree is entered at its root and the paths come out complete.
        // The colour map needs one entry per vertex.
        boost::depth_first_search(
            graph, PathVisitor(&ids, &descrs, &length),
            boost::make_iterator_property_map(colors.begin(), boost::get(boost::vertex_index, graph)));
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_WalkWithPaths__boostgraph)->Unit(benchmark::kMillisecond);

} // namespace
