// The cache of reference data beside each reference service. Two tables under one
// lock: the entries (one per reference and key value, 5,000 at most) and the
// referring documents whose whole data set has been asked for (500 at most). The
// lock is never held while a request runs, so two threads that miss the same
// document may both load its set; adding an entry that is present keeps the present
// one, so the second load changes nothing.
#include "kelmardoc_documentreferenceserviceimpl.h"
#include "kelmardoc_servicerequest.h"

#include <Askwell_QueryParam.h>

#include <Faulter_Errors.h>
#include <KelmarDef_Segment.h>
#include <Loomtrace_ThreadDebugger.h>

namespace KelmarDoc::Private {

namespace {

using String = Textura::StringT<char16_t>;

#define CACHE_LOCK() const Loomtrace::DbgThreadMutexLock lock(&m_Lock, kReferenceServiceFile, __LINE__)

// The data of an entry as a property set: null for an entry without data; data of
// another kind raises the conversion error.
Holdwell::CoPtrC<ZEPT::IProperties> DataOf(const RefAssoc& entry)
{
    return ValueObject<ZEPT::IProperties>(entry.m_Data);
}

KelmarDef::DocKey ReferringKeyOf(const FieldPtrC& field)
{
    const Document* document = field->GetDocument_();
    return document ? document->GetKey() : KelmarDef::DocKey();
}

} // namespace

DocumentReferenceCache::DocumentReferenceCache(Holdwell::MemPtr<DocumentReferenceService> service)
    : m_pService(service)
{
    REFERENCESERVICE_ASSERT(!service.IsNull(), "!service.IsEmpty()");
    m_Entries.OnDiscard.Bind<DocumentReferenceCache, &DocumentReferenceCache::EntryDiscarded_>(this);
}

HRESULT DocumentReferenceCache::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDocumentReferenceCache>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// Runs inside Add, under the lock that Add's caller holds.
void DocumentReferenceCache::EntryDiscarded_(Entries*, const RefAssoc& entry)
{
    if (!entry.m_ReferringKey.IsEmpty())
        m_LoadedDocuments.Remove(entry.m_ReferringKey);
}

bool DocumentReferenceCache::Find_(const RefAssoc& probe, RefAssoc& out)
{
    CACHE_LOCK();
    return m_Entries.Find(probe, out);
}

bool DocumentReferenceCache::IsLoaded_(const KelmarDef::DocKey& referringKey)
{
    CACHE_LOCK();
    KelmarDef::DocKey found;
    return m_LoadedDocuments.Find(referringKey, found);
}

void DocumentReferenceCache::DiscardCache()
{
    CACHE_LOCK();
    m_Entries.Empty();
    m_LoadedDocuments.Empty();
}

void DocumentReferenceCache::DiscardCacheForSource(const KelmarDef::DocKey& sourceKey)
{
    if (sourceKey.IsEmpty())
        return;
    CACHE_LOCK();
    // From the least recently used on; the walk has passed an entry before it goes.
    for (Entries::Iterator it = m_Entries.GetIterator(); it.IsValid();) {
        const RefAssoc entry = (it--).cref_At();
        // Data that is no property set counts as none here: it can serve no one.
        const Holdwell::CoPtrC<ZEPT::IProperties> data =
            Askwell::ValueInterface<ZEPT::IProperties>(entry.m_Data);
        const String source = ZEPT::GetStringProperty(data, u"SOURCE_DOCKEY", String());
        if (!source.IsEmpty() && !(KelmarDef::DocKey(source) == sourceKey))
            continue;
        m_Entries.Remove(entry);
        m_LoadedDocuments.Remove(entry.m_ReferringKey);
    }
}

bool DocumentReferenceCache::GetCachedReferenceData(Holdwell::AutoPtrC<Field> referenceKeyField,
                                                    KelmarDef::DocKey& docKey, KelmarDef::BlockKey& blockKey,
                                                    Holdwell::CoPtrC<ZEPT::IProperties>& data)
{
    const KelmarDef::DocKey referringKey = ReferringKeyOf(referenceKeyField);
    docKey = KelmarDef::DocKey();
    blockKey = KelmarDef::BlockKey();
    data = nullptr;
    const Holdwell::AutoPtrC<KelmarDef::Reference> reference = referenceKeyField->GetKeyReference();
    const String cacheKey = ReferenceCacheKey(reference, referenceKeyField->GetReferenceValue());
    if (cacheKey.IsEmpty())
        return false;
    const RefAssoc probe(cacheKey, ZEPT::VariantValue(), KelmarDef::DocKey());
    RefAssoc entry;
    if (!Find_(probe, entry)) {
        if (!IsLoaded_(referringKey))
            PreloadReferenceDataSet(referringKey);
        if (!Find_(probe, entry)) {
            FetchReferenceData_(referenceKeyField);
            if (!Find_(probe, entry))
                return false;
        }
    }
    data = DataOf(entry);
    if (data.IsNull())
        return false;
    docKey = KelmarDef::DocKey(ZEPT::GetStringProperty(data, u"SOURCE_DOCKEY", String()));
    blockKey = KelmarDef::BlockKey(ZEPT::GetStringProperty(data, u"SOURCE_BLOCKKEY", String()));
    if (!docKey.IsEmpty() && blockKey.IsEmpty())
        blockKey = KelmarDef::DocKeyToRootBlockKey(docKey, reference->GetSegment()->GetDefinitionSet());
    return !docKey.IsEmpty();
}

void DocumentReferenceCache::FetchReferenceData_(const Holdwell::AutoPtrC<Field>& field)
{
    REFERENCESERVICE_ASSERT(!field.IsNull(), "!field.IsEmpty()");
    REFERENCESERVICE_ASSERT(field->IsReferenceKey(), "field->IsReferenceKey()");
    const Holdwell::AutoPtrC<KelmarDef::Reference> reference = ReferenceOf(field);
    const String value = field->GetReferenceValue();
    KelmarDef::DocKey docKey;
    KelmarDef::BlockKey blockKey;
    Holdwell::CoPtrC<ZEPT::IProperties> data;
    // Its answer is not needed: an entry without data is remembered as well.
    m_pService->FetchReferenceData_(reference, value, docKey, blockKey, data);
    // Held as the answers hold their sets: an object that reads back through IUnknown.
    ZEPT::VariantValue held;
    if (!data.IsNull())
        held = ZEPT::VariantValue(
            Holdwell::CoPtr<ZEPT::IProperties>(const_cast<ZEPT::IProperties*>(data.Get()), true));
    const RefAssoc entry(ReferenceCacheKey(reference, value), held, ReferringKeyOf(field));
    CACHE_LOCK();
    m_Entries.Add(entry);
}

void DocumentReferenceCache::PreloadReferenceDataSet(const KelmarDef::DocKey& referringKey)
{
    // Marked before the fetch: a document whose set cannot be had is not asked again.
    {
        CACHE_LOCK();
        m_LoadedDocuments.Add(referringKey);
    }
    if (referringKey.IsEmpty())
        return;
    Holdwell::CoPtrC<ZEPT::IProperties> dataSet;
    if (!m_pService->GetReferenceDataSet(referringKey, dataSet))
        return;
    CACHE_LOCK();
    for (ZEPT::Iterator_Pair_Prop it = dataSet->PropertiesBegin(); !it.AtEnd(); it.Next()) {
        const ZEPT::Pair_Prop pair = it.c_At();
        m_Entries.Add(RefAssoc(pair.first, pair.second, referringKey));
    }
}

} // namespace KelmarDoc::Private
