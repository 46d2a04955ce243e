// The interfaces of the index terms that a document stores with itself (persistent
// index terms): the read-only view of a term's properties and the full term. A
// term's content is its index-definition id, term value, display label, document
// key, term location and adjacency; active state and kind are not content. Terms are
// hashed and compared by content (IndexTerm_HashTraits_ByContent).
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Enums.h>
#include <KelmarDef_Keys.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_TypeNames.h>

#include <platform/com.h>

namespace KelmarDef {
class IndexDef;
class IndexSection;
} // namespace KelmarDef

namespace KelmarDoc {

class Block;
class Document;
class Field;

// Both have a fixed underlying type: stored terms may carry other values (an active
// state of 2 is read and toggled).
enum IndexTermKindEnum : int
{
    itkAutomatic = 0, // taken from the text of a field
    itkManual = 1,    // not from a field's own text
};

enum IndexTermActiveEnum : int
{
    itaInactive = 0,
    itaActive = 1,
};

struct IIndexTermProperties : public IUnknown
{
    virtual IndexTermActiveEnum GetActive() const = 0;
    virtual int GetContentHashValue() const = 0;
    virtual Textura::StringT<char16_t> GetDisplayLabel() const = 0;
    virtual KelmarDef::DocKey GetDocKey() const = 0;
    virtual Textura::StringT<char16_t> GetIndexDefID() const = 0;
    virtual IndexTermKindEnum GetKind() const = 0;
    virtual int GetTermAdjacency() const = 0;
    virtual Textura::StringT<char16_t> GetTermLocation() const = 0;
    virtual Textura::StringT<char16_t> GetTermValue() const = 0;

protected:
    ~IIndexTermProperties() = default;
};

struct IIndexTerm : public IUnknown
{
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    virtual int CompareContent(const Holdwell::CoPtrC<IIndexTerm>& other) const = 0;
    virtual int CompareContent(const Holdwell::CoPtrC<IIndexTermProperties>& other) const = 0;
    virtual int CompareDisplayLabel(const LightString& label) const = 0;
    virtual int CompareIndexDefID(const String& id) const = 0;
    virtual int CompareTermLocation(const LightString& location) const = 0;
    virtual int CompareTermValue(const LightString& value) const = 0;
    virtual Holdwell::CoPtr<IIndexTerm> CreateClone() const = 0;
    virtual IndexTermActiveEnum GetActive() const = 0;
    virtual int GetContentHashValue() const = 0;
    virtual String GetDisplayLabel() const = 0;
    virtual bool GetDisplayLabelIsEmpty() const = 0;
    virtual KelmarDef::DocKey GetDocKey() const = 0;
    virtual String GetIndexDefID() const = 0;
    virtual IndexTermKindEnum GetKind() const = 0;
    virtual Holdwell::AutoPtr<Document> GetOwnerDocument() const = 0;
    virtual int GetTermAdjacency() const = 0;
    virtual String GetTermLocation() const = 0;
    virtual String GetTermValue() const = 0;
    virtual bool GetTermValueIsEmpty() const = 0;
    virtual void SetActive(IndexTermActiveEnum active) = 0;
    virtual void SetDisplayLabel(const String& label) = 0;
    virtual void SetDocKey(const KelmarDef::DocKey& key) = 0;
    virtual void SetIndexDefID(const String& id) = 0;
    virtual void SetKind(IndexTermKindEnum kind) = 0;
    // Moves the term from its owner's collection into that of `document` (none: null).
    virtual void SetOwnerDocument(Document* document) = 0;
    virtual void SetTermAdjacency(int adjacency) = 0;
    virtual void SetTermLocation(const String& location) = 0;
    virtual void SetTermValue(const String& value) = 0;
    virtual void ToggleActive() = 0;
    virtual void ToggleKind() = 0;
    virtual bool ValidTargetIndex(const Holdwell::AutoPtrC<KelmarDef::IndexDef>& indexDef) const = 0;

protected:
    ~IIndexTerm() = default;
};

using IIndexTermPtr = Holdwell::CoPtr<IIndexTerm>;
using IIndexTermPtrC = Holdwell::CoPtrC<IIndexTerm>;

// Index terms (and properties, as look-up keys) by content.
struct IndexTerm_HashTraits_ByContent
{
    template <class P>
    static int HashValue(const P& term)
    {
        return term->GetContentHashValue();
    }
    static bool Equal(const Holdwell::CoPtr<IIndexTerm>& stored, const Holdwell::CoPtrC<IIndexTerm>& other)
    {
        return stored->CompareContent(other) == 0;
    }
    static bool Equal(const Holdwell::CoPtr<IIndexTerm>& stored, const Holdwell::CoPtr<IIndexTerm>& other)
    {
        return stored->CompareContent(Holdwell::CoPtrC<IIndexTerm>(other)) == 0;
    }
    static bool Equal(const Holdwell::CoPtr<IIndexTerm>& stored,
                      const Holdwell::CoPtrC<IIndexTermProperties>& other)
    {
        return stored->CompareContent(other) == 0;
    }
};

// ---- generated index terms: their sources and the inserter the indexer implements

// A fixed underlying type: a value out of range reaches the comparer's assertion.
enum IndexTermCompareTypeEnum : int
{
    cmpByDisplayLabel = 0,
    cmpByTermValue = 1,
    cmpByTermLocation = 2,
};

// One term as the document layer hands it to an indexer: where it comes from
// (document, block, field, index section) and its text. A source handed to
// IIndexTermInserter::Add lives for that call only; whatever keeps a term keeps a
// clone.
struct IIndexTermSource : public IUnknown
{
    using String = Textura::StringT<char16_t>;

    virtual Holdwell::CoPtr<IIndexTermSource> CreateClone() const = 0;
    virtual Holdwell::AutoPtrC<Document> GetDocument() const = 0;
    // Empty for a term no field holds (a virtual term without source field).
    virtual Holdwell::AutoPtrC<Field> GetField() const = 0;
    virtual Holdwell::AutoPtrC<KelmarDef::IndexSection> GetIndexSection() const = 0;
    virtual IndexTermKindEnum GetKind() const = 0;
    // The field's label in the language; empty without a field.
    virtual String GetTagDisplayLabel(unsigned long language) const = 0;
    // The field's tag id; empty without a field.
    virtual String GetTagID() const = 0;
    virtual int GetTermAdjacency() const = 0;
    virtual Holdwell::AutoPtrC<Block> GetTermBlock() const = 0;
    // The field's path in its block; without a field, the root block's path.
    virtual String GetTermPath() const = 0;
    // The field's type; without a field, the index section's.
    virtual KelmarDef::FieldTypeEnum GetTermType() const = 0;
    virtual String GetTermValue() const = 0;
    // The document is reviewed or published.
    virtual bool IsReliable() const = 0;
    virtual void SetTermAdjacency(int adjacency) = 0;
    virtual void SetTermValue(const String& value) = 0;

protected:
    ~IIndexTermSource() = default;
};

// What a document pours its index terms into: BeginProcessing, an Add per term source,
// EndProcessing. An inserter may also answer KelmarIdx::IVirtualIndexTermsCollector,
// which then hears every virtual index term definition that produced a term.
struct IIndexTermInserter : public IUnknown
{
    // `term` answers IIndexTermSource or IIndexTermProperties.
    virtual void Add(const Holdwell::CoPtrC<IUnknown>& term) = 0;
    virtual void BeginProcessing(const Holdwell::AutoPtrC<Document>& document) = 0;
    // Whether the field's terms are wanted at all.
    virtual bool CanIndexField(const Holdwell::AutoPtrC<Field>& field) const = 0;
    virtual void EndProcessing() = 0;
    // The index definition being filled.
    virtual Holdwell::AutoPtrC<KelmarDef::IndexDef> GetIndexDef() const = 0;

protected:
    ~IIndexTermInserter() = default;
};

using IIndexTermSourcePtr = Holdwell::CoPtr<IIndexTermSource>;
using IIndexTermInserterPtr = Holdwell::CoPtr<IIndexTermInserter>;

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IIndexTermSource, 0x5F7B51ED, 0x8934, 0x4E93, 0x80, 0x3F, 0x69, 0x39, 0xE8,
                     0xCE, 0x36, 0x6E);
PLATFORM_DEFINE_UUID(KelmarDoc::IIndexTermInserter, 0x4A862561, 0xD721, 0x474D, 0x88, 0x23, 0x47, 0x42, 0xA1,
                     0x8C, 0xEE, 0x3C);
PLATFORM_DEFINE_UUID(KelmarDoc::IIndexTermProperties, 0x4532AE81, 0xC4CD, 0x41D8, 0xA7, 0x76, 0xA5, 0x43,
                     0xB9, 0x97, 0xAB, 0x8C);
PLATFORM_DEFINE_UUID(KelmarDoc::IIndexTerm, 0x7F22572D, 0x5FA0, 0x4FB8, 0xA8, 0x86, 0x4B, 0x25, 0xDC, 0x2E,
                     0xED, 0xE9);

// Terms travel in the document's index-term messages.
ZEPT_DEFINE_TYPE_NAME(KelmarDoc::IIndexTerm, "KelmarDoc::IIndexTerm");
