// Thesaurus data from the store or the network: whatever nodes and links a store
// delivers (unknown IDs and types, counts that lie, cycles, missing ends), the full
// load either succeeds or raises one of its errors, and then paths, both searches and
// the ancestor tests end without crashing.
//
// Input: one byte of options (bit 0: load everything first; else every step loads
// lazily), then records of three bytes:
//   node: 0b00nnnxxx  descriptor letter  counts (child 2 bits, parent 2, extern 2)
//   link: 0b01fffttt  type (0..3: ParentChild, SeeAlso, Synonym, an unknown text)  -
// where n, x, f, t are node numbers 0..7 (f = 7 on a link means the root marker "0").
#include "KelmarThes_MemoryStore.h"

#include <KelmarThes_Interfaces.h>

#include <Faulter_Errors.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace KelmarThesTest;

namespace {

std::u16string Id(int n)
{
    return std::u16string(1, static_cast<char16_t>(u'A' + n));
}

void Allow(const char* message)
{
    static const char* const allowed[] = {"Could not resolve '", "Unknown link type "};
    for (const char* prefix : allowed)
        if (std::strncmp(message, prefix, std::strlen(prefix)) == 0)
            return;
    std::abort();
}

struct Paths : vosk::Private::CountedT<KelmarThes::PathInserter>
{
    void Add(const KelmarThes::PathInfo&) override { ++count; }
    int Count() const override { return count; }
    Holdwell::RefPtr<KelmarThes::PathInserter> CreateInserterClone() const override
    {
        return Holdwell::RefPtr<KelmarThes::PathInserter>(new Paths(*this));
    }
    void Empty() override { count = 0; }
    int count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 3 * 64 + 1)
        return 0;
    const bool full = data[0] & 1;
    const auto store = MemoryThesStore::Create();
    store->AddThesaurus(u"T", u"Fuzz");
    static const char16_t* const types[] = {u"ParentChild", u"SeeAlso", u"Synonym", u"Broader"};
    for (std::size_t at = 1; at + 3 <= size; at += 3) {
        const std::uint8_t head = data[at];
        if ((head & 0xC0) == 0) {
            const int n = (head >> 3) & 7;
            if (store->Node(Id(n)))
                continue;
            StoredNode& node = store->AddNode(
                u"T", Id(n), std::u16string(1, static_cast<char16_t>(u'a' + data[at + 1] % 4)), head & 7);
            node.childCount = data[at + 2] & 3;
            node.parentLinkCount = (data[at + 2] >> 2) & 3;
            node.externLinkCount = (data[at + 2] >> 4) & 3;
        } else if ((head & 0xC0) == 0x40) {
            const int from = (head >> 3) & 7;
            store->AddLink(from == 7 ? u"0" : Id(from), Id(head & 7), types[data[at + 1] & 3]);
        }
    }
    const auto env = ThesEnvironment::Create(store);
    const Holdwell::CoPtr<KelmarThes::IThesService> service = KelmarThes::CreateThesService(env.Get());
    const KelmarThes::IThesaurusPtr thes = service->GetThesaurus(u"Fuzz");
    try {
        if (full)
            thes->LoadAllData();
        std::vector<KelmarThes::IThesNodePtr> nodes;
        for (int n = 0; n < 8; ++n) {
            KelmarThes::IThesNodePtr node;
            if (thes->FindNodeByID(T(Id(n)), node))
                nodes.push_back(node);
        }
        Paths paths;
        for (const auto& node : nodes) {
            thes->GetPaths(paths, node->GetID());
            thes->FindPathsByDescriptor(node->GetDescriptor(), paths);
            thes->FindPathsBySynonym(node->GetDescriptor(), paths);
            for (const auto& other : nodes)
                node->IsAncestorOf(other);
        }
        thes->GetRootNodeCount();
    } catch (const Faulter::InformativeException& e) {
        Allow(e.what());
    }
    return 0;
}
