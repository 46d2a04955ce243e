// The interfaces of the index terms that a document stores with itself (persistent
// index terms): the read-only view of a term's properties and the full term. A
// term's content is its index-definition id, term value, display label, document
// key, term location and adjacency; active state and kind are not content. Terms are
// hashed and compared by content (IndexTerm_HashTraits_ByContent).
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace KelmarDef {
class IndexDef;
}

namespace KelmarDoc {

class Document;

enum IndexTermKindEnum
{
    itkAutomatic = 0, // taken from the text of a field
    itkManual = 1,    // not from a field's own text
};

enum IndexTermActiveEnum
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

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IIndexTermProperties, 0x4532AE81, 0xC4CD, 0x41D8, 0xA7, 0x76, 0xA5, 0x43,
                     0xB9, 0x97, 0xAB, 0x8C);
PLATFORM_DEFINE_UUID(KelmarDoc::IIndexTerm, 0x7F22572D, 0x5FA0, 0x4FB8, 0xA8, 0x86, 0x4B, 0x25, 0xDC, 0x2E,
                     0xED, 0xE9);
