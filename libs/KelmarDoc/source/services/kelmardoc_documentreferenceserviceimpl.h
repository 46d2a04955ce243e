// The classes behind the reference service: the service, which sends the requests,
// realises references and forwards the cache operations, and its cache of reference
// data. The service owns the cache; the cache knows its service without a reference,
// so the pair goes when the session lets go of the service.
#pragma once

#include <kelmardoc_documentreferenceservice.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MemPtr.h>
#include <Holdwell_MultiThreading.h>
#include <ZEPT_Value.h>
#include <vosk_Caches.h>

namespace KelmarDoc::Private {

inline constexpr char kReferenceServiceFile[] = "kelmardoc_documentreferenceservice";

#define REFERENCESERVICE_ASSERT(cond, text)                                                                  \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::Faulter::ThrowAssertException(text, ::KelmarDoc::Private::kReferenceServiceFile, __LINE__);    \
    } while (0)

// One cached reference. The cache key is "<segment ID>/<reference ID>/<key value>";
// entries are the same when their keys are, ignoring case (the upper-case form is
// kept for hashing and comparing). The data is empty when the store had none.
struct RefAssoc
{
    using String = Textura::StringT<char16_t>;

    RefAssoc() = default;
    RefAssoc(const String& cacheKey, const ZEPT::VariantValue& data, const KelmarDef::DocKey& referringKey)
        : m_CacheKey(cacheKey), m_UpperKey(cacheKey.UpperCase()), m_Data(data), m_ReferringKey(referringKey)
    {}

    String m_CacheKey;
    String m_UpperKey;
    ZEPT::VariantValue m_Data;
    KelmarDef::DocKey m_ReferringKey;
};

struct RefAssocTraits
{
    static int HashValue(const RefAssoc& entry) { return entry.m_UpperKey.GetHashValue(); }
    static bool Equal(const RefAssoc& a, const RefAssoc& b)
    {
        return vosk::HashTableTraits_Default<char16_t>::Equal(a.m_UpperKey, b.m_UpperKey);
    }
};

class DocumentReferenceService;

class DocumentReferenceCache : public Holdwell::UnknownImplBase, public IDocumentReferenceCache
{
public:
    static constexpr int kEntryCapacity = 5000;
    static constexpr int kLoadedCapacity = 500;

    // Asserts a service.
    explicit DocumentReferenceCache(Holdwell::MemPtr<DocumentReferenceService> service);

    void DiscardCache() override;
    void DiscardCacheForSource(const KelmarDef::DocKey& sourceKey) override;
    bool GetCachedReferenceData(Holdwell::AutoPtrC<Field> referenceKeyField, KelmarDef::DocKey& docKey,
                                KelmarDef::BlockKey& blockKey,
                                Holdwell::CoPtrC<ZEPT::IProperties>& data) override;
    void PreloadReferenceDataSet(const KelmarDef::DocKey& referringKey) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    using Entries = vosk::CacheT<RefAssoc, RefAssocTraits>;
    using LoadedDocuments = vosk::CacheT<KelmarDef::DocKey>;

    bool Find_(const RefAssoc& probe, RefAssoc& out);
    bool IsLoaded_(const KelmarDef::DocKey& referringKey);
    void FetchReferenceData_(const Holdwell::AutoPtrC<Field>& field);
    // The eviction hook of the entries.
    void EntryDiscarded_(Entries* cache, const RefAssoc& entry);

    Holdwell::MemPtr<DocumentReferenceService> m_pService;
    // Guards both tables; never held while a request runs.
    Holdwell::ThreadMutex m_Lock;
    Entries m_Entries{kEntryCapacity};
    LoadedDocuments m_LoadedDocuments{kLoadedCapacity};
};

class DocumentReferenceService : public Holdwell::UnknownImplBase,
                                 public IDocumentReferenceService,
                                 public IDocumentReferenceCache
{
public:
    using String = Textura::StringT<char16_t>;

    explicit DocumentReferenceService(vosk::IServiceEnvironment* environment);

    // IDocumentReferenceService
    bool ApplyReferenceData(Holdwell::AutoPtr<Field> referenceKeyField,
                            Holdwell::CoPtrC<ZEPT::IProperties> data) override;
    bool GetReferenceData(Holdwell::AutoPtrC<Field> referenceKeyField, KelmarDef::DocKey& docKey,
                          KelmarDef::BlockKey& blockKey, Holdwell::CoPtrC<ZEPT::IProperties>& data) override;
    bool GetReferenceDataSet(const KelmarDef::DocKey& referringKey,
                             Holdwell::CoPtrC<ZEPT::IProperties>& dataSet) override;
    bool FindReferenceSource(Holdwell::AutoPtrC<KelmarDef::Reference> reference, const String& keyValue,
                             KelmarDef::DocKey& docKey, KelmarDef::BlockKey& blockKey) override;
    bool FindReferenceSourceDocuments(const KelmarDef::DocKey& key,
                                      vosk::InserterT_<const KelmarDef::DocKey&> receiver) override;
    bool RealizeBlockReferences(Holdwell::AutoPtr<Block> block, bool recursive,
                                const OnBrokenReference& onBroken) override;
    bool RealizeReference(Holdwell::AutoPtr<Field> referenceKeyField, KelmarDef::DocKey& docKey,
                          KelmarDef::BlockKey& blockKey, const OnBrokenReference& onBroken) override;
    void StoreReferenceLinks(const KelmarDef::DocKey& key) override;
    bool GetCachingEnabled() override;
    void SetCachingEnabled(bool enabled) override;

    // IDocumentReferenceCache, forwarded to the cache
    void DiscardCache() override;
    void DiscardCacheForSource(const KelmarDef::DocKey& sourceKey) override;
    bool GetCachedReferenceData(Holdwell::AutoPtrC<Field> referenceKeyField, KelmarDef::DocKey& docKey,
                                KelmarDef::BlockKey& blockKey,
                                Holdwell::CoPtrC<ZEPT::IProperties>& data) override;
    void PreloadReferenceDataSet(const KelmarDef::DocKey& referringKey) override;

    // The one "GetReferenceData" request, whatever the caching: the outputs are
    // cleared first; true when a source key and data came back.
    bool FetchReferenceData_(const Holdwell::AutoPtrC<KelmarDef::Reference>& reference,
                             const String& keyValue, KelmarDef::DocKey& docKey, KelmarDef::BlockKey& blockKey,
                             Holdwell::CoPtrC<ZEPT::IProperties>& data);

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // Empties the data fields of a reference whose data could not be fetched.
    void ClearReferenceData_(const Holdwell::AutoPtr<Field>& referenceKeyField);

    // Not owned: the environment owns the service.
    vosk::IServiceEnvironment* m_pEnvironment;
    Holdwell::CoPtr<IDocumentReferenceCache> m_pCache;
};

// "<segment ID>/<reference ID>/<value>"; empty for an empty value. Asserts a reference.
Textura::StringT<char16_t> ReferenceCacheKey(const Holdwell::AutoPtrC<KelmarDef::Reference>& reference,
                                             const Textura::StringT<char16_t>& keyValue);
// The reference the field is the key of; asserts one.
Holdwell::AutoPtrC<KelmarDef::Reference> ReferenceOf(const FieldPtrC& field);

} // namespace KelmarDoc::Private
