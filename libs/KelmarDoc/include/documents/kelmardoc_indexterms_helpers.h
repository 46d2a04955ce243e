// The plain objects of index terms: a set of term properties (to build persistent
// terms and to look them up by content), the source a generated term travels in, and
// the comparer that sorts lists of index terms for display.
#pragma once

#include <kelmardoc_indexterms.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <KelmarDef_Enums.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>

namespace KelmarDef {
class IndexSection;
}

namespace KelmarDoc {

class Block;
class Document;
class Field;

// The content of a term as one hash: the sum, wrapping in 32 bits, of the string
// hashes of index-definition id, document key text, location, value and display
// label and the integer hash of the adjacency, sign bit cleared. Persistent terms
// hash the same way, so that properties find the stored term of equal content.
int IndexTermContentHash(const Textura::StringT<char16_t>& indexDefID, const KelmarDef::DocKey& docKey,
                         const Textura::StringT<char16_t>& location, const Textura::StringT<char16_t>& value,
                         const Textura::StringT<char16_t>& displayLabel, int adjacency);

// Created through Holdwell::UnknownImplT (see Create).
class IndexTermProperties : public Holdwell::UnknownImplBase, public IIndexTermProperties
{
public:
    using String = Textura::StringT<char16_t>;

    // A new object, kept by `holder`.
    static IndexTermProperties* Create(Holdwell::CoPtr<IIndexTermProperties>& holder);

    IndexTermActiveEnum GetActive() const override { return m_Active; }
    int GetContentHashValue() const override;
    String GetDisplayLabel() const override { return m_DisplayLabel; }
    KelmarDef::DocKey GetDocKey() const override { return m_DocKey; }
    String GetIndexDefID() const override { return m_IndexDefID; }
    IndexTermKindEnum GetKind() const override { return m_Kind; }
    int GetTermAdjacency() const override { return m_TermAdjacency; }
    String GetTermLocation() const override { return m_TermLocation; }
    String GetTermValue() const override { return m_TermValue; }

    void SetActive(IndexTermActiveEnum active) { m_Active = active; }
    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }
    void SetDisplayLabel(const String& label) { m_DisplayLabel = label; }
    void SetIndexDefID(const String& id) { m_IndexDefID = id; }
    void SetKind(IndexTermKindEnum kind) { m_Kind = kind; }
    void SetTermAdjacency(int adjacency) { m_TermAdjacency = adjacency; }
    void SetTermLocation(const String& location) { m_TermLocation = location; }
    void SetTermValue(const String& value) { m_TermValue = value; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    IndexTermActiveEnum m_Active = itaActive;
    KelmarDef::DocKey m_DocKey;
    String m_DisplayLabel;
    String m_IndexDefID;
    IndexTermKindEnum m_Kind = itkAutomatic;
    int m_TermAdjacency = 0;
    String m_TermLocation;
    String m_TermValue;
};

// Created through Holdwell::UnknownImplT (see Create). Holds its document, block,
// field and section by shared pointer; a clone shares those objects.
class IndexTermSource : public Holdwell::UnknownImplBase, public IIndexTermSource
{
public:
    using String = Textura::StringT<char16_t>;

    IndexTermSource();
    ~IndexTermSource() override;

    // A new source, kept by `holder`.
    static IndexTermSource* Create(IIndexTermSourcePtr& holder);

    Holdwell::CoPtr<IIndexTermSource> CreateClone() const override;
    Holdwell::AutoPtrC<Document> GetDocument() const override;
    Holdwell::AutoPtrC<Field> GetField() const override;
    Holdwell::AutoPtrC<KelmarDef::IndexSection> GetIndexSection() const override;
    IndexTermKindEnum GetKind() const override { return m_Kind; }
    String GetTagDisplayLabel(unsigned long language) const override;
    String GetTagID() const override;
    int GetTermAdjacency() const override { return m_TermAdjacency; }
    Holdwell::AutoPtrC<Block> GetTermBlock() const override;
    String GetTermPath() const override;
    KelmarDef::FieldTypeEnum GetTermType() const override;
    String GetTermValue() const override { return m_TermValue; }
    // Raises the null-data error without a document.
    bool IsReliable() const override;
    void SetTermAdjacency(int adjacency) override { m_TermAdjacency = adjacency; }
    void SetTermValue(const String& value) override { m_TermValue = value; }

    void SetDocument(const Holdwell::AutoPtrC<Document>& document);
    void SetField(const Holdwell::AutoPtrC<Field>& field);
    // Asserts "!m_pBlock.IsEmpty()".
    void SetBlock(const Holdwell::AutoPtrC<Block>& block);
    void SetIndexSection(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section);
    void SetKind(IndexTermKindEnum kind) { m_Kind = kind; }
    Holdwell::CoPtr<IIndexTermSource> Self();
    // Back to the state of a new source: no document, field, block or section, no
    // value, adjacency 0, itkAutomatic.
    void Clear_();

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Holdwell::AutoPtrC<Document> m_pDocument;
    Holdwell::AutoPtrC<Field> m_pField;
    Holdwell::AutoPtrC<Block> m_pBlock;
    Holdwell::AutoPtrC<KelmarDef::IndexSection> m_pIndexSection;
    IndexTermKindEnum m_Kind = itkAutomatic;
    int m_TermAdjacency = 0;
    String m_TermValue;
};

// Orders index terms by display label, value or location, ascending or descending.
// The index-term grid starts with cmpByTermValue, ascending.
class IndexTermComparer
{
public:
    explicit IndexTermComparer(IndexTermCompareTypeEnum compareType = cmpByTermValue, bool descending = false)
        : m_CompareType(compareType), m_bDescending(descending)
    {}

    // Asserts "m_CompareType == cmpByTermLocation" for a type outside the three.
    int Compare(const IIndexTermPtrC& a, const IIndexTermPtrC& b) const;
    IndexTermCompareTypeEnum GetCompareType() const { return m_CompareType; }
    bool IsDescending() const { return m_bDescending; }
    // Another type also returns to ascending; the current one changes nothing.
    void SetCompareType(IndexTermCompareTypeEnum compareType);
    void ToggleDirection() { m_bDescending = !m_bDescending; }

private:
    IndexTermCompareTypeEnum m_CompareType;
    bool m_bDescending;
};

} // namespace KelmarDoc
