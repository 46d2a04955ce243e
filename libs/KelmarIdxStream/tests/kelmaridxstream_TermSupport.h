// What the term storage and term inserter tests share: the definition set of
// tests/data/terms.xml read afresh for each fixture (the language tests change it),
// an engine index over it in memory, documents AKTE with child blocks, a term source
// whose every property the test sets, and texts of what the index holds.
#pragma once

#include "kelmaridxstream_TestSupport.h"

#include "core/kelmaridxstream_indeximpl.h"

#include <KelmarIdxStream_DocPointerCursors.h>
#include <KelmarIdxStream_IndexTermStorage.h>

#include <KelmarDef_DocumentDef.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>

#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/registry_testing.h>

#include <functional>
#include <string>
#include <vector>

namespace KelmarIdxStreamTest {

using KelmarIdxStream::DescriptorPtr;
using KelmarIdxStream::IndexImpl;
using KelmarIdxStream::IndexPtr;

using SourcePtrC = Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>;

// The definition set of a file of tests/data.
inline KelmarDef::DefinitionSetPtr LoadTermDefinitions(const char* file = "terms.xml")
{
    KelmarDef::DefinitionSetPtr read = KelmarDef::CreateDefinitionSet(true);
    KelmarDef::XMLDefReader reader(true);
    reader.ReadFromURL(Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/" + file), read);
    return read;
}

// A storage that writes down "<section> <value>@<adjacency>" for every term, after
// showing it to `onTerm` when set, and fails on the value "FAIL".
class RecordingStorage : public Holdwell::UnknownImplBase, public KelmarIdxStream::IIndexTermStorage
{
public:
    void AddTerm(const SourcePtrC& source) override
    {
        if (onTerm)
            onTerm(source);
        if (source->GetTermValue() == String(u"FAIL"))
            Faulter::ThrowException(u"storage failed");
        terms.push_back(Text(source->GetIndexSection()->GetID()) + " " + Text(source->GetTermValue()) + "@" +
                        std::to_string(source->GetTermAdjacency()));
    }
    void SetIndex(const IndexPtr& i) override { index = i; }
    void SetCheckupIndex(const Holdwell::CoPtrC<KelmarIdx::IIndex>& i) override { checkup = !i.IsNull(); }
    void SetCheckupAllowedIndexSectionsOnly(bool) override {}
    void SetCheckupReliableDescriptorsOnly(bool) override {}

    std::vector<std::string> terms;
    std::function<void(const SourcePtrC&)> onTerm;
    IndexPtr index;
    bool checkup = false;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarIdxStream::IIndexTermStorage>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

using RecordingStoragePtr = Holdwell::CoPtr<Holdwell::UnknownImplT<RecordingStorage>>;

// A term source with what the test gives it; clones copy every property.
class TestTermSource : public Holdwell::UnknownImplBase, public KelmarDoc::IIndexTermSource
{
public:
    Holdwell::CoPtr<KelmarDoc::IIndexTermSource> CreateClone() const override
    {
        return Holdwell::CoPtr<KelmarDoc::IIndexTermSource>(
            new Holdwell::UnknownImplT<TestTermSource>(*this));
    }
    Holdwell::AutoPtrC<KelmarDoc::Document> GetDocument() const override { return block->GetDocument(); }
    Holdwell::AutoPtrC<KelmarDoc::Field> GetField() const override { return field; }
    Holdwell::AutoPtrC<KelmarDef::IndexSection> GetIndexSection() const override { return section; }
    KelmarDoc::IndexTermKindEnum GetKind() const override { return kind; }
    String GetTagDisplayLabel(unsigned long) const override { return String(u"Label"); }
    String GetTagID() const override { return field.IsNull() ? String() : field->GetTagID(); }
    int GetTermAdjacency() const override { return adjacency; }
    Holdwell::AutoPtrC<KelmarDoc::Block> GetTermBlock() const override { return block; }
    String GetTermPath() const override { return path; }
    KelmarDef::FieldTypeEnum GetTermType() const override { return section->GetType(); }
    String GetTermValue() const override { return value; }
    bool IsReliable() const override { return reliable; }
    void SetTermAdjacency(int a) override { adjacency = a; }
    void SetTermValue(const String& v) override { value = v; }

    Holdwell::AutoPtrC<KelmarDoc::Block> block;
    Holdwell::AutoPtrC<KelmarDoc::Field> field;
    Holdwell::AutoPtrC<KelmarDef::IndexSection> section;
    KelmarDoc::IndexTermKindEnum kind = KelmarDoc::itkAutomatic;
    int adjacency = 0;
    String path = String(u"/AKTE/TI");
    String value;
    bool reliable = true;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IIndexTermSource>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

using TestTermSourcePtr = Holdwell::CoPtr<Holdwell::UnknownImplT<TestTermSource>>;

struct TermFixture
{
    platform::TemporaryRegistry registry;
    KelmarDef::DefinitionSetPtr definitions;
    IndexPtr index = KelmarIdxStream::Index::Create(true);

    // In memory over the index definition of the file's set.
    explicit TermFixture(unsigned long language = 1033, const char* file = "terms.xml",
                         const char16_t* indexDefID = u"Main")
        : definitions(LoadTermDefinitions(file))
    {
        KelmarTest::SetResourceLanguage(u"ENU");
        definitions->SetLanguage(language);
        index->OpenInMemory(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), String(u"Terms@Test"),
                            String(indexDefID));
    }

    IndexImpl& Impl() const { return index->GetImpl(); }

    Holdwell::AutoPtrC<KelmarDef::IndexSection> IndexSection(const char16_t* id) const
    {
        Holdwell::AutoPtrC<KelmarDef::IndexSection> section;
        EXPECT_TRUE(definitions->FindIndexSection(String(id), section)) << Text(String(id));
        return section;
    }

    // A document AKTE whose root block has the key field `number`.
    KelmarDoc::DocumentPtr NewDocument(const char16_t* number) const
    {
        KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
        Fill(*document, number);
        return document;
    }
    // Gives the document such a root block.
    void Fill(KelmarDoc::Document& document, const char16_t* number) const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
        EXPECT_TRUE(definitions->FindDocumentDef(String(u"AKTE"), documentDef));
        document.CreateRootBlock(documentDef->GetRootBlockDef())->SetChildFieldValue(u"KEY", number);
    }
    // A child block FILE of the root with the key field `number`.
    KelmarDoc::BlockPtr NewChild(const KelmarDoc::DocumentPtr& document, const char16_t* number) const
    {
        const KelmarDoc::BlockPtr root = document->GetRootBlock();
        const auto children = root->GetBlockDef()->GetChildBlockDefs();
        const KelmarDoc::BlockPtr child =
            root->CreateChildBlock(Holdwell::CoPtrC<KelmarDef::IBlockDef>(children.c_At()));
        child->SetChildFieldValue(u"KEY", number);
        return child;
    }

    // A term of the block in the section.
    TestTermSourcePtr Source(const Holdwell::AutoPtrC<KelmarDoc::Block>& block, const char16_t* section,
                             const char16_t* value, int adjacency = 0) const
    {
        TestTermSourcePtr source(new Holdwell::UnknownImplT<TestTermSource>());
        source->block = block;
        source->section = IndexSection(section);
        source->value = String(value);
        source->adjacency = adjacency;
        return source;
    }

    // Hands the storage a term of the block in the section, found at the field path
    // and reliable or not.
    void AddTo(KelmarIdxStream::IIndexTermStorage& storage, const Holdwell::AutoPtrC<KelmarDoc::Block>& block,
               const char16_t* section, const char16_t* value, int adjacency, const char16_t* path,
               bool reliable) const
    {
        const TestTermSourcePtr source = Source(block, section, value, adjacency);
        source->path = String(path);
        source->reliable = reliable;
        storage.AddTerm(Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>(source));
    }

    // The descriptors of a section as a tree, one line each, two blanks deeper per
    // level: "<term> t<type> n<nested> <doc pointers as docinfo:block@adjacency>".
    std::string Tree(const char16_t* sectionID) const
    {
        const auto section = index->FindSection(KelmarIdx::SectionSpec(IndexSection(sectionID), 1033));
        if (section.IsNull())
            return "no section";
        return "count " + std::to_string(section->GetDescriptorCount()) + "\n" +
               Level(section->GetDescriptorsBegin(), "");
    }
    std::string Level(const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>& cursor,
                      const std::string& indent) const
    {
        std::string text;
        for (; !cursor->AtEnd(); cursor->MoveNext(1)) {
            const auto d = cursor->PeekDescriptor();
            DescriptorPtr descriptor;
            Holdwell::TryQueryInterface(descriptor, d);
            text += indent + Text(d->GetTermUnitText()) + " t" +
                    std::to_string(d->GetTermUnit().GetTermType()) + " n" +
                    std::to_string(d->GetNestedDescriptorCount());
            KelmarIdxStream::DocPointer buffer[50];
            const int n = KelmarIdxStream::CreateDocPointerCursor(index.Get(), descriptor, false)
                              ->GetNextElements(buffer, 50);
            for (int i = 0; i < n; ++i) {
                // A packed record: its fields are copied out before use.
                const int docInfo = buffer[i].DocInfoID;
                const int block = buffer[i].BlockInfoID;
                const int adjacency = buffer[i].TermAdjacency;
                text += " " + std::to_string(docInfo) + ":" + std::to_string(block) + "@" +
                        std::to_string(adjacency);
            }
            text += "\n";
            if (d->GetNestedDescriptorCount() > 0)
                text += Level(d->GetNestedDescriptorsBegin(), indent + "  ");
        }
        return text;
    }
};

} // namespace KelmarIdxStreamTest
