// Persistent index terms: the index terms a document stores with itself, each meant
// for one index and referring to one place of the document. The owning document
// keeps them in a list hashed by content; a term whose content changes leaves the
// owner's list and joins it again, so that the list always finds it under its
// current content. The term holds only a plain back pointer to its owner.
#pragma once

#include <kelmardoc_indexterms.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MemPtr.h>
#include <KelmarDef_Keys.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <atomic>

namespace KelmarDoc {

// Created through Holdwell::UnknownImplT (see Create). The content is index-definition
// id, term value, display label, document key, location and adjacency; two terms are
// of equal content only when those texts are equal code unit for code unit.
class PersistentIndexTerm : public Holdwell::UnknownImplBase, public IIndexTermProperties, public IIndexTerm
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    explicit PersistentIndexTerm(bool threadSafe);
    // The eight properties of an IIndexTermProperties source, or those an
    // IIndexTermSource gives (its value as value and label, active, kind 0); the
    // defaults for a source that answers neither. Never the owner.
    PersistentIndexTerm(const Holdwell::CoPtrC<IUnknown>& source, bool threadSafe);
    ~PersistentIndexTerm() override;

    // A new term, kept by `holder`.
    static PersistentIndexTerm* Create(IIndexTermPtr& holder, bool threadSafe);
    static PersistentIndexTerm* Create(IIndexTermPtr& holder, const Holdwell::CoPtrC<IUnknown>& source,
                                       bool threadSafe);
    // The term behind an interface pointer when it is one of this class; null
    // otherwise.
    static PersistentIndexTerm* From(const IIndexTermPtrC& term);

    // ---- content comparisons
    // The first difference of index-definition id, value, label, key text and
    // location; then this adjacency minus the other's.
    int CompareContent(const IIndexTermPtrC& other) const override;
    int CompareContent(const Holdwell::CoPtrC<IIndexTermProperties>& other) const override;
    int CompareDisplayLabel(const LightString& label) const override;
    int CompareIndexDefID(const String& id) const override;
    int CompareTermLocation(const LightString& location) const override;
    int CompareTermValue(const LightString& value) const override;
    // The eight properties, no owner, thread-safe as this one.
    IIndexTermPtr CreateClone() const override;

    // ---- properties
    IndexTermActiveEnum GetActive() const override { return m_Active; }
    // Cached; never negative.
    int GetContentHashValue() const override;
    String GetDisplayLabel() const override { return m_DisplayLabel; }
    bool GetDisplayLabelIsEmpty() const override { return m_DisplayLabel.IsEmpty(); }
    KelmarDef::DocKey GetDocKey() const override { return m_DocKey; }
    String GetIndexDefID() const override { return m_IndexDefID; }
    IndexTermKindEnum GetKind() const override { return m_Kind; }
    // Empty while the term belongs to no document.
    Holdwell::AutoPtr<Document> GetOwnerDocument() const override;
    int GetTermAdjacency() const override { return m_TermAdjacency; }
    String GetTermLocation() const override { return m_TermLocation; }
    String GetTermValue() const override { return m_TermValue; }
    bool GetTermValueIsEmpty() const override { return m_TermValue.IsEmpty(); }
    bool IsThreadSafe() const { return m_bThreadSafe; }
    IIndexTermPtr Self();
    IIndexTermPtrC Self() const;

    // ---- changes: a content setter given the current value does nothing
    void SetActive(IndexTermActiveEnum active) override { m_Active = active; }
    void SetDisplayLabel(const String& label) override;
    void SetDocKey(const KelmarDef::DocKey& key) override;
    void SetIndexDefID(const String& id) override;
    void SetKind(IndexTermKindEnum kind) override { m_Kind = kind; }
    void SetOwnerDocument(Document* document) override;
    void SetTermAdjacency(int adjacency) override;
    void SetTermLocation(const String& location) override;
    void SetTermValue(const String& value) override;
    // 1 becomes 0, anything else 1.
    void ToggleActive() override;
    void ToggleKind() override;
    // A cross-archive index takes the term when its id is one of the index's source
    // indexes; any other index when its id is the term's.
    bool ValidTargetIndex(const Holdwell::AutoPtrC<KelmarDef::IndexDef>& indexDef) const override;

    // The owner as a document that places the term in its list itself; no list is
    // touched.
    Document* GetOwnerDocument_() const { return m_pOwner.Get(); }
    void SetOwnerDocument_(Document* document) { m_pOwner = document; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // Takes the term out of its owner's list, applies the change, and files it again
    // under the new content.
    template <class Change>
    void ChangeContent_(Change change);
    // A term that its owner did not file (its list already held one of equal
    // content) does not belong to the owner.
    void KeepOwnerIfFiled_();

    Holdwell::MemPtr<Document> m_pOwner;
    IndexTermActiveEnum m_Active = itaActive;
    String m_DisplayLabel;
    KelmarDef::DocKey m_DocKey;
    String m_IndexDefID;
    IndexTermKindEnum m_Kind = itkAutomatic;
    int m_TermAdjacency = 0;
    String m_TermLocation;
    String m_TermValue;
    mutable std::atomic<int> m_ContentHash{-1}; // -1: not computed
    bool m_bThreadSafe;
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::PersistentIndexTerm, 0x54C2DC92, 0x0C48, 0x41D4, 0xA7, 0x25, 0x3E, 0x22, 0x2D,
                     0xB7, 0x7B, 0xB3);
