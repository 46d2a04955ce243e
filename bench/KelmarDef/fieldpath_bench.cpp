// Finding field definitions in a segment of 2,000 (200 groups of 9 children): by tag
// ID, by tag ID ignoring case and by field path ("G017[2].C017_4"), beside
// std::unordered_map look-ups of the same std::u16string keys (for the case-blind
// form keyed and searched by ICU's simple case folding).
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>

#include <benchmark/benchmark.h>
#include <unicode/uchar.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace KelmarDef;

// Searches one shared fixture for all its 2,000 fields in each iteration, once through the segment
// and once through a hash map built from the same fields. The fixture is made on the first call to
// Fields, ahead of the timed loop, and is only read afterwards. Both sides of a pair walk the same
// key list in the same order and end with a FieldDefPtr, and the reported items are single
// look-ups.
constexpr int kGroups = 200;
// At most 9, because the child number and its occurrence are written with one digit: a tenth child
// would get the occurrence "0". In the same way the three digits of a group number allow at most
// 1,000 groups.
constexpr int kChildren = 9;

// Fills digits from the right over a row of zeros, so Number(17, 3) gives "017". Digits beyond the
// width are dropped: Number(1000, 3) gives "000", the same as for 0.
std::u16string Number(int n, int width)
{
    std::u16string text(static_cast<std::size_t>(width), u'0');
    for (int i = width - 1; i >= 0 && n > 0; --i, n /= 10)
        text[static_cast<std::size_t>(i)] = static_cast<char16_t>(u'0' + n % 10);
    return text;
}

// Folds one UTF-16 unit at a time, which is enough for the ASCII IDs used here; characters made of
// a surrogate pair would stay as they are.
std::u16string Folded(std::u16string text)
{
    for (char16_t& c : text)
        c = static_cast<char16_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
    return text;
}

std::u16string Lower(std::u16string text)
{
    for (char16_t& c : text)
        c = static_cast<char16_t>(u_tolower(c));
    return text;
}

Textura::LightStringT<char16_t> View(const std::u16string& text)
{
    return Textura::LightStringT<char16_t>(text.c_str(), static_cast<int>(text.size()));
}

struct Fixture
{
    SegmentPtr segment = CreateSegment(false);
    std::vector<std::u16string> tagIDs, lowerIDs, paths;
    // The keys of byFoldedID are folded, so a search key must go through Folded first; the other
    // two maps match the exact spelling.
    std::unordered_map<std::u16string, FieldDefPtr> byID, byFoldedID, byPath;

    Fixture()
    {
        segment->SetID(Textura::StringT<char16_t>(u"S"));
        for (int g = 0; g < kGroups; ++g) {
            const std::u16string groupID = u"G" + Number(g, 3);
            const FieldDefPtr group = Make(groupID);
            segment->AddFieldDef(group);
            Index(groupID, groupID, group);
            for (int c = 0; c < kChildren; ++c) {
                const std::u16string childID = u"C" + Number(g, 3) + u"_" + Number(c, 1);
                const FieldDefPtr child = Make(childID);
                group->AddChild(child);
                // The occurrence counts from 1 while the child number counts from 0: for g = 17
                // and c = 4 the ID is "C017_4" and the path "G017[5].C017_4". A group's path is
                // its bare ID.
                Index(childID, groupID + u"[" + Number(c + 1, 1) + u"]." + childID, child);
            }
        }
    }

    static FieldDefPtr Make(const std::u16string& tagID)
    {
        const FieldDefPtr field = FieldDef::Create(false);
        const TagPtr tag = CreateTag(false);
        tag->SetID(Textura::StringT<char16_t>(tagID.c_str(), static_cast<int>(tagID.size())));
        field->SetTag(tag);
        return field;
    }

    // Must run once for each field, since the three lists are parallel and their sizes give the
    // item counts. The IDs stay distinct even when folded; with a duplicate, emplace would keep
    // the first field.
    void Index(const std::u16string& tagID, const std::u16string& path, const FieldDefPtr& field)
    {
        tagIDs.push_back(tagID);
        lowerIDs.push_back(Lower(tagID));
        paths.push_back(path);
        byID.emplace(tagID, field);
        byFoldedID.emplace(Folded(tagID), field);
        byPath.emplace(path, field);
    }
};

const Fixture& Fields()
{
    static const Fixture fixture;
    return fixture;
}

void BM_FindFieldDef(benchmark::State& state)
{
    const Fixture& f = Fields();
    for (auto _ : state) {
        for (const std::u16string& id : f.tagIDs) {
            FieldDefPtr found;
            benchmark::DoNotOptimize(f.segment->FindFieldDef(View(id), found));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(f.tagIDs.size()));
}
BENCHMARK(BM_FindFieldDef);

void BM_FindFieldDef__unordered_map(benchmark::State& state)
{
    const Fixture& f = Fields();
    for (auto _ : state) {
        for (const std::u16string& id : f.tagIDs) {
            const auto it = f.byID.find(id);
            // Copies the pointer out of the map, so that the peer also pays for handing over a
            // FieldDefPtr and not just for finding the entry.
            FieldDefPtr found = it == f.byID.end() ? FieldDefPtr() : it->second;
            benchmark::DoNotOptimize(found.Get());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(f.tagIDs.size()));
}
BENCHMARK(BM_FindFieldDef__unordered_map);

void BM_FindFieldDefIC(benchmark::State& state)
{
    const Fixture& f = Fields();
    for (auto _ : state) {
        // Each stored ID begins with a capital G or C, so no lowered key equals its stored
        // spelling and each search has to bridge the case.
        for (const std::u16string& id : f.lowerIDs) {
            FieldDefPtr found;
            benchmark::DoNotOptimize(f.segment->FindFieldDefIC(View(id), found));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(f.lowerIDs.size()));
}
BENCHMARK(BM_FindFieldDefIC);

void BM_FindFieldDefIC__unordered_map(benchmark::State& state)
{
    const Fixture& f = Fields();
    for (auto _ : state) {
        for (const std::u16string& id : f.lowerIDs) {
            // Folding the searched ID, with the string copy it takes, belongs to the timed work;
            // only the map's own keys were folded beforehand.
            const auto it = f.byFoldedID.find(Folded(id));
            FieldDefPtr found = it == f.byFoldedID.end() ? FieldDefPtr() : it->second;
            benchmark::DoNotOptimize(found.Get());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(f.lowerIDs.size()));
}
BENCHMARK(BM_FindFieldDefIC__unordered_map);

void BM_FindFieldDefByPath(benchmark::State& state)
{
    const Fixture& f = Fields();
    for (auto _ : state) {
        // Of the 2,000 paths, 200 name a group alone and 1,800 lead through a group's occurrence
        // to a child.
        for (const std::u16string& path : f.paths) {
            FieldDefPtr found;
            benchmark::DoNotOptimize(f.segment->FindFieldDefByPath(View(path), found, false));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(f.paths.size()));
}
BENCHMARK(BM_FindFieldDefByPath);

void BM_FindFieldDefByPath__unordered_map(benchmark::State& state)
{
    const Fixture& f = Fields();
    for (auto _ : state) {
        for (const std::u16string& path : f.paths) {
            // The whole path is a single key here, hashed and compared as text without being taken
            // apart.
            const auto it = f.byPath.find(path);
            FieldDefPtr found = it == f.byPath.end() ? FieldDefPtr() : it->second;
            benchmark::DoNotOptimize(found.Get());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(f.paths.size()));
}
BENCHMARK(BM_FindFieldDefByPath__unordered_map);

} // namespace
