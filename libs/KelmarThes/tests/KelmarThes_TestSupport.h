// Fixtures of the thesaurus tests: a save source made of plain rows, and the
// service of a test environment.
#pragma once

#include "KelmarThes_MemoryStore.h"

#include <KelmarThes_Interfaces.h>
#include <KelmarThes_Records.h>
#include <vosk_Arrays.h>

namespace KelmarThesTest {

// A save source over rows given as they are: the four sets hold save records.
class RowSaveSource : public Holdwell::UnknownImplBase, public KelmarThes::IThesSaveSource
{
public:
    ASKWELL_UNKNOWN_IMPL

    static Holdwell::CoPtr<RowSaveSource> Create(const std::u16string& id, const std::u16string& name)
    {
        const Holdwell::CoPtr<RowSaveSource> source(new RowSaveSource);
        source->id = T(id);
        source->name = T(name);
        return source;
    }

    // A node save record in the order of the vocabulary.
    void AddNode(const std::u16string& nodeID, const std::u16string& descr, int createdDay = 0,
                 bool isNew = true, int childCount = 0, int parentLinks = 0, int externLinks = 0)
    {
        const Holdwell::CoPtr<ZEPT::IEditProperties> row = ZEPT::CreateEditProperties();
        row->SetProperty(u"ID", ZEPT::VariantValue(T(nodeID)));
        row->SetProperty(u"THES_ID", ZEPT::VariantValue(id));
        row->SetProperty(u"DESCR", ZEPT::VariantValue(T(descr)));
        row->SetProperty(u"THES_COMMENT", ZEPT::VariantValue(String()));
        row->SetProperty(u"CRDATE", ZEPT::VariantValue(Day(createdDay)));
        row->SetProperty(u"ORIG_ID", ZEPT::VariantValue(String()));
        row->SetProperty(u"CHILD_COUNT", ZEPT::VariantValue(childCount));
        row->SetProperty(u"PARENT_LINK_COUNT", ZEPT::VariantValue(parentLinks));
        row->SetProperty(u"EXTERN_LINK_COUNT", ZEPT::VariantValue(externLinks));
        row->SetProperty(u"IsNew", ZEPT::VariantValue(isNew));
        dirtyNodes.Add(Row(row));
    }
    static Row LinkRow(const std::u16string& from, const std::u16string& to, KelmarThes::LinkTypeEnum type)
    {
        return KelmarThes::Link2Prop_AdapterTraits::Convert(KelmarThes::Link(T(from), T(to), type));
    }

    vosk::IteratorT_<Row> GetDeletedLinks() const override { return Rows(deletedLinks); }
    vosk::IteratorT_<String> GetDeletedThesNodes() const override
    {
        return vosk::IteratorT_<String>(vosk::ArrayIteratorT<String>(&deletedNodes));
    }
    vosk::IteratorT_<Row> GetDirtyThesNodes() const override { return Rows(dirtyNodes); }
    String GetID() const override { return id; }
    vosk::IteratorT_<Row> GetInsertedLinks() const override { return Rows(insertedLinks); }
    String GetName() const override { return name; }
    Chronel::DateTime GetSaveDate() const override { return saveDate; }
    bool IsDirty() const override { return dirty; }
    bool IsNew() const override { return isNew; }

    String id, name;
    Chronel::DateTime saveDate;
    bool dirty = true;
    bool isNew = true;
    vosk::ArrayT<Row> deletedLinks, dirtyNodes, insertedLinks;
    vosk::ArrayT<String> deletedNodes;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarThes::IThesSaveSource>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    static vosk::IteratorT_<Row> Rows(const vosk::ArrayT<Row>& rows)
    {
        return vosk::IteratorT_<Row>(vosk::ArrayIteratorT<Row>(&rows));
    }
};

struct FixtureNode
{
    std::u16string id, descr;
    int createdDay = 1;
};
struct FixtureLink
{
    std::u16string from, to, type;
};

// Stores a thesaurus with consistent counts: a node's child count is its outgoing
// parent/child links, its parent link count the incoming ones (the root link
// included), its extern link count those plus the see-also and synonym links ending
// at it.
inline void StoreThesaurus(MemoryThesStore& store, const std::u16string& thesID, const std::u16string& name,
                           const std::vector<FixtureNode>& nodes, const std::vector<FixtureLink>& links,
                           int changedDay = 10)
{
    store.AddThesaurus(thesID, name, Day(changedDay));
    for (const FixtureNode& node : nodes) {
        StoredNode& stored = store.AddNode(thesID, node.id, node.descr, node.createdDay);
        for (const FixtureLink& link : links) {
            if (link.type == u"ParentChild" && link.from == node.id)
                ++stored.childCount;
            if (link.to == node.id) {
                ++stored.externLinkCount;
                if (link.type == u"ParentChild")
                    ++stored.parentLinkCount;
            }
        }
    }
    for (const FixtureLink& link : links)
        store.AddLink(link.from, link.to, link.type);
}

// "Places" (T1): roots Europa (R1) and Asien (R2); Zürich (C1) under both, Bern (C2)
// and Basel (C3) under Europa; Berna (S1) a synonym of Bern, Genf (L1) Bern's
// see-also partner, both in no tree.
inline void StorePlaces(MemoryThesStore& store)
{
    StoreThesaurus(store, u"T1", u"Places",
                   {{u"R1", u"Europa", 3},
                    {u"R2", u"Asien", 1},
                    {u"C1", u"Zürich", 2},
                    {u"C2", u"Bern", 4},
                    {u"C3", u"Basel", 7},
                    {u"S1", u"Berna", 5},
                    {u"L1", u"Genf", 6}},
                   {{u"0", u"R1", u"ParentChild"},
                    {u"0", u"R2", u"ParentChild"},
                    {u"R1", u"C1", u"ParentChild"},
                    {u"R2", u"C1", u"ParentChild"},
                    {u"R1", u"C2", u"ParentChild"},
                    {u"R1", u"C3", u"ParentChild"},
                    {u"C2", u"S1", u"Synonym"},
                    {u"C2", u"L1", u"SeeAlso"},
                    {u"L1", u"C2", u"SeeAlso"}});
}

// Nodes by an inserter, as their descriptors or IDs.
using NodeArray = vosk::ArrayT<KelmarThes::IThesNodePtr>;
inline std::vector<std::u16string> Descriptors(const NodeArray& nodes)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < nodes.Count(); ++i)
        out.push_back(U(nodes[i]->GetDescriptor()));
    return out;
}
template <class Fill>
std::vector<std::u16string> DescriptorsOf(Fill fill)
{
    NodeArray nodes;
    vosk::ArrayInserterT<KelmarThes::IThesNodePtr> inserter(&nodes);
    fill(inserter);
    return Descriptors(nodes);
}

} // namespace KelmarThesTest
