// Persistent index terms: their properties, content identity and the re-filing in
// the owner's list.
#include <kelmardoc_persistentindexterm.h>

#include "documents/kelmardoc_interfacequery.h"

#include <kelmardoc_document.h>
#include <kelmardoc_indexterms_helpers.h>

#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>
#include <Textura_Compare.h>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

// Exact equality, without the locale. The setters use it to detect a change, since texts that the
// locale ties can still differ in their hash.
bool SameUnits(const String& a, const String& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

// The locale's order, and code-unit order where the locale ties two different texts:
// the list is hashed by exact text, so only identical texts may compare equal.
int CompareContentText(const String& a, const String& b)
{
    const int result = Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
    return result != 0 ? result : Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length());
}

// The locale's order alone, so two different texts may give 0. That suits ordering and searching
// by one property, but not content identity, which needs CompareContentText.
int CompareText(const String& a, const LightString& b)
{
    return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
}

// Compares the content of `term` with the other's through the getters both offer.
template <class Other>
int CompareContentWith(const PersistentIndexTerm& term, const Other& other)
{
    // The first difference decides, and the index ID leads, so terms of one index stand together
    // in this order. The six values compared are the ones that IndexTermContentHash adds up; a
    // value added to one must be added to the other, or equal terms could hash differently. Kind
    // and active state take no part.
    int result = CompareContentText(term.GetIndexDefID(), other->GetIndexDefID());
    if (result == 0)
        result = CompareContentText(term.GetTermValue(), other->GetTermValue());
    if (result == 0)
        result = CompareContentText(term.GetDisplayLabel(), other->GetDisplayLabel());
    if (result == 0)
        result = CompareContentText(term.GetDocKey().GetText(), other->GetDocKey().GetText());
    if (result == 0)
        result = CompareContentText(term.GetTermLocation(), other->GetTermLocation());
    if (result == 0)
        result = term.GetTermAdjacency() - other->GetTermAdjacency();
    return result;
}

} // namespace

PersistentIndexTerm::PersistentIndexTerm(bool threadSafe) : m_bThreadSafe(threadSafe) {}

PersistentIndexTerm::PersistentIndexTerm(const Holdwell::CoPtrC<IUnknown>& source, bool threadSafe)
    : m_bThreadSafe(threadSafe)
{
    // Properties are asked for first. A persistent term answers this interface too, which is how
    // CreateClone copies one along with its kind and active state. The owner and the cached hash
    // are not taken over. An object that answers neither interface leaves the members at their
    // defaults.
    if (const Holdwell::CoPtr<IIndexTermProperties> properties =
            Private::QueryOrEmpty<IIndexTermProperties>(source)) {
        m_Active = properties->GetActive();
        m_DisplayLabel = properties->GetDisplayLabel();
        m_DocKey = properties->GetDocKey();
        m_IndexDefID = properties->GetIndexDefID();
        m_Kind = properties->GetKind();
        m_TermAdjacency = properties->GetTermAdjacency();
        m_TermLocation = properties->GetTermLocation();
        m_TermValue = properties->GetTermValue();
        return;
    }
    if (const Holdwell::CoPtr<IIndexTermSource> term = Private::QueryOrEmpty<IIndexTermSource>(source)) {
        m_Active = itaActive;
        m_TermValue = term->GetTermValue();
        // Taken from the member set just above, so the value has to be assigned first. A generated
        // term thus starts with its value as its label.
        m_DisplayLabel = m_TermValue;
        m_DocKey = term->GetDocument()->GetKey();
        // A source must have both its document and its index section set before a term is made
        // from it; both are followed here without a check.
        m_IndexDefID = term->GetIndexSection()->GetIndexDef()->GetID();
        m_Kind = itkAutomatic;
        m_TermAdjacency = term->GetTermAdjacency();
        m_TermLocation = term->GetTermPath();
    }
}

PersistentIndexTerm::~PersistentIndexTerm() = default;

PersistentIndexTerm* PersistentIndexTerm::Create(IIndexTermPtr& holder, bool threadSafe)
{
    auto* term = new Holdwell::UnknownImplT<PersistentIndexTerm>(threadSafe);
    holder = IIndexTermPtr(static_cast<IIndexTerm*>(term));
    return term;
}

PersistentIndexTerm* PersistentIndexTerm::Create(IIndexTermPtr& holder,
                                                 const Holdwell::CoPtrC<IUnknown>& source, bool threadSafe)
{
    auto* term = new Holdwell::UnknownImplT<PersistentIndexTerm>(source, threadSafe);
    holder = IIndexTermPtr(static_cast<IIndexTerm*>(term));
    return term;
}

PersistentIndexTerm* PersistentIndexTerm::From(const IIndexTermPtrC& term)
{
    if (!term)
        return nullptr;
    void* answer = nullptr;
    // Asking for the class's own ID tells this class from another implementation of IIndexTerm,
    // for which the result is null.
    if (FAILED(const_cast<IIndexTerm*>(term.Get())
                   ->QueryInterface(uuidT<PersistentIndexTerm>::uuid(), &answer)) ||
        !answer)
        return nullptr;
    auto* own = static_cast<PersistentIndexTerm*>(answer);
    // `term` keeps the object alive; the reference the query added is not wanted.
    static_cast<IIndexTerm*>(own)->Release();
    // Uncounted: valid only as long as the caller keeps `term` or another reference.
    return own;
}

HRESULT PersistentIndexTerm::QueryInterface_(REFIID iid, void** object)
{
    // `this` is stored as it is, not converted to an interface, because From casts the untyped
    // pointer straight back to this class. A pointer to one of the bases could have another
    // address.
    if (IsEqualGUID(iid, uuidT<PersistentIndexTerm>::uuid())) {
        static_cast<IIndexTerm*>(this)->AddRef();
        *object = this;
        return S_OK;
    }
    if (Holdwell::AnswerInterface<IIndexTermProperties>(iid, this, object) ||
        Holdwell::AnswerInterface<IIndexTerm>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

IIndexTermPtr PersistentIndexTerm::Self()
{
    // The second argument asks for a reference of its own, since this object is already held
    // elsewhere; a pointer to a new object is wrapped without it.
    return IIndexTermPtr(static_cast<IIndexTerm*>(this), true);
}

IIndexTermPtrC PersistentIndexTerm::Self() const
{
    return IIndexTermPtrC(static_cast<const IIndexTerm*>(this), true);
}

// ---- content ------------------------------------------------------------------------------

int PersistentIndexTerm::CompareContent(const IIndexTermPtrC& other) const
{
    return CompareContentWith(*this, other);
}

int PersistentIndexTerm::CompareContent(const Holdwell::CoPtrC<IIndexTermProperties>& other) const
{
    return CompareContentWith(*this, other);
}

int PersistentIndexTerm::CompareDisplayLabel(const LightString& label) const
{
    return CompareText(m_DisplayLabel, label);
}

int PersistentIndexTerm::CompareIndexDefID(const String& id) const
{
    return CompareText(m_IndexDefID, id);
}

int PersistentIndexTerm::CompareTermLocation(const LightString& location) const
{
    return CompareText(m_TermLocation, location);
}

int PersistentIndexTerm::CompareTermValue(const LightString& value) const
{
    return CompareText(m_TermValue, value);
}

int PersistentIndexTerm::GetContentHashValue() const
{
    // Any negative value means not computed yet, which no real hash can be. Relaxed order is
    // enough: the number stands for itself, and two threads that both find -1 compute and store
    // the same one.
    int hash = m_ContentHash.load(std::memory_order_relaxed);
    if (hash < 0) {
        hash = IndexTermContentHash(m_IndexDefID, m_DocKey, m_TermLocation, m_TermValue, m_DisplayLabel,
                                    m_TermAdjacency);
        m_ContentHash.store(hash, std::memory_order_relaxed);
    }
    return hash;
}

IIndexTermPtr PersistentIndexTerm::CreateClone() const
{
    IIndexTermPtr holder;
    // The term passes itself as the source, so the constructor reads it through its properties.
    // The clone belongs to no document until SetOwnerDocument is called on it.
    Create(holder, Holdwell::CoPtrC<IUnknown>(static_cast<const IIndexTerm*>(this), true), m_bThreadSafe);
    return holder;
}

Holdwell::AutoPtr<Document> PersistentIndexTerm::GetOwnerDocument() const
{
    return m_pOwner.IsNull() ? Holdwell::AutoPtr<Document>() : m_pOwner->Self();
}

// ---- changes ------------------------------------------------------------------------------

template <class Change>
void PersistentIndexTerm::ChangeContent_(Change change)
{
    // The owner's list is hashed by content, so the term has to leave it while its old content and
    // hash still lead to its place. Only then may the content change, and the term is filed again
    // under the new one. Every setter of a hashed value has to go through here.
    Document* owner = m_pOwner.Get();
    const IIndexTermPtr self = Self(); // the owner's list may hold the last other reference
    if (owner)
        owner->RemovePersistentIndexTerm_(self);
    change();
    // Reset before the term is added again, as otherwise the cached hash of the old content would
    // be used to file it.
    m_ContentHash.store(-1, std::memory_order_relaxed);
    if (owner) {
        owner->AddPersistentIndexTerm_(self);
        KeepOwnerIfFiled_();
    }
}

void PersistentIndexTerm::KeepOwnerIfFiled_()
{
    // Adding does not guarantee that the document now holds this very object. If it does not, the
    // link is dropped, and later changes to the term leave that document's list alone.
    if (!m_pOwner.IsNull() && !m_pOwner->HoldsPersistentIndexTerm_(this))
        m_pOwner.Reset();
}

void PersistentIndexTerm::SetDisplayLabel(const String& label)
{
    // An identical label costs no re-filing and keeps the cached hash. The test is by code units,
    // so a label that the locale merely ties with the old one is still stored.
    if (!SameUnits(label, m_DisplayLabel))
        ChangeContent_([&] { m_DisplayLabel = label; });
}

void PersistentIndexTerm::SetDocKey(const KelmarDef::DocKey& key)
{
    // Keys are compared by their text, the part of a key that the hash and the content comparison
    // use.
    if (!SameUnits(key.GetText(), m_DocKey.GetText()))
        ChangeContent_([&] { m_DocKey = key; });
}

void PersistentIndexTerm::SetIndexDefID(const String& id)
{
    if (!SameUnits(id, m_IndexDefID))
        ChangeContent_([&] { m_IndexDefID = id; });
}

void PersistentIndexTerm::SetTermAdjacency(int adjacency)
{
    if (adjacency != m_TermAdjacency)
        ChangeContent_([&] { m_TermAdjacency = adjacency; });
}

void PersistentIndexTerm::SetTermLocation(const String& location)
{
    if (!SameUnits(location, m_TermLocation))
        ChangeContent_([&] { m_TermLocation = location; });
}

void PersistentIndexTerm::SetTermValue(const String& value)
{
    if (!SameUnits(value, m_TermValue))
        ChangeContent_([&] { m_TermValue = value; });
}

void PersistentIndexTerm::SetOwnerDocument(Document* document)
{
    Document* old = m_pOwner.Get();
    // Setting the same document again would only take the term out of its list and put it back.
    if (document == old)
        return;
    // Holds the term through the removal, since the old owner's list may have the last other
    // reference.
    const IIndexTermPtr self = Self();
    if (old)
        old->RemovePersistentIndexTerm_(self);
    // Set before KeepOwnerIfFiled_ runs, which checks this member and may empty it again. A null
    // document leaves the term without an owner, filed nowhere.
    m_pOwner = document;
    if (document) {
        document->AddPersistentIndexTerm_(self);
        KeepOwnerIfFiled_();
    }
}

void PersistentIndexTerm::ToggleActive()
{
    // Any state other than active turns into active.
    SetActive(m_Active == itaActive ? itaInactive : itaActive);
}

void PersistentIndexTerm::ToggleKind()
{
    SetKind(m_Kind == itkAutomatic ? itkManual : itkAutomatic);
}

bool PersistentIndexTerm::ValidTargetIndex(const Holdwell::AutoPtrC<KelmarDef::IndexDef>& indexDef) const
{
    // An ordinary index takes only terms that carry its own ID. A cross-archive index takes those
    // of its source indexes: with sources A and B, a term of B is accepted on the second pass and
    // one of C is refused. Its own ID counts only if listed among the sources, and an empty list
    // accepts nothing.
    if (indexDef->GetType() != KelmarDef::itCrossArchive)
        return SameUnits(m_IndexDefID, indexDef->GetID());
    vosk::ArrayT<String> sources;
    indexDef->GetSourceIndexes(sources);
    for (int i = 0; i < sources.Count(); ++i) {
        if (SameUnits(m_IndexDefID, sources[i]))
            return true;
    }
    return false;
}

} // namespace KelmarDoc
