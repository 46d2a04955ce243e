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

} // namespace KelmarThesTest
