// The handler of "Kelmar/DocumentReferenceService": resolution of reference keys to
// their source documents, with a cache of the document-source lookups, the link rows
// of DOC_REFERENCE_LINKS, and the values a reference copies from its source.
//
// A block source carries both keys in the reference key ("<doc key>/<block key>").
// A document source is searched in the master table of the source type, all
// candidate values of one key in one statement whose branches are ordered by
// ITEM_ORDER, so the earliest candidate that matches wins.
//
// The cache holds at most kCacheCapacity lookups in order of use and is off when the
// handler is made. Its key is the source definition, the column and the sorted
// candidates; a hit answers without a statement. m_mutex guards the switch and the
// cache and is never held while a statement runs, so two lookups of one key at the
// same time both query and the first entry stays.
//
// A client's request (IClientRequestOrigin) is answered with the client's rights: a
// source it may not read resolves to nothing, the links and values of a target need
// the read right on the target, and the cache switch is an administrator's. The
// resolution itself, which the server's own work calls directly, knows no rights.
#pragma once

#include "kelmardb_requesthandler.h"

#include <Holdwell_AutoPtr.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Reference.h>
#include <vosk_Arrays.h>
#include <vosk_Caches.h>

#include <vector>

namespace KelmarDB {

// One cached lookup of a document source. The key is (docDefID, columnName,
// values), values sorted by code unit; found and docKey are what the lookup gave.
struct RefSource
{
    Textura::StringT<char16_t> docDefID;
    Textura::StringT<char16_t> columnName;
    vosk::ArrayT<Textura::StringT<char16_t>> values;
    bool found = false;
    KelmarDef::DocKey docKey;

    int GetHashValue() const;
    friend bool operator==(const RefSource& a, const RefSource& b);
};

// The handler of the service; the name of each service's handler is the same, so
// each lives in a namespace of its service.
namespace DocumentReferenceService {

class DynamicRequestHandler : public DynamicRequestHandlerBase, public vosk::IDiscardCache
{
public:
    using String = Textura::StringT<char16_t>;
    using DocKey = KelmarDef::DocKey;
    using BlockKey = KelmarDef::BlockKey;

    static constexpr int kCacheCapacity = 7000;

    explicit DynamicRequestHandler(vosk::IServiceEnvironment* environment);

    using DynamicRequestHandlerBase::AddRef;
    using DynamicRequestHandlerBase::QueryInterface;
    using DynamicRequestHandlerBase::Release;

    // True when the key found a source; both keys are cleared first. The assertion
    // texts fail a reference that cannot be resolved by its definition.
    bool ResolveReferenceSource(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                                const Holdwell::AutoPtrC<KelmarDef::Reference>& reference,
                                const String& referenceKey, DocKey& docKey, BlockKey& blockKey);
    // The first document of the master table whose column holds one of the
    // candidates, the earliest candidate winning; false for no match, and without
    // caching when the table or the column is missing.
    bool FindSourceDocKey(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                          const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& sourceDocDef,
                          const String& columnName, const std::vector<String>& candidates, DocKey& docKey);

    static DocKey ParseDocKeyText(const String& text);
    // A type part that is not blank and a number part.
    static bool IsValidDocKey(const DocKey& docKey);

    // vosk::IDiscardCache: empties the cache.
    bool DiscardCache() override;
    // Drops the misses and the entries that resolved to `key`; an empty key does
    // nothing.
    void DiscardCacheForSource(const DocKey& key);
    bool GetCachingEnabled() const;
    // Off empties the cache.
    void SetCachingEnabled(bool enabled);
    int GetCacheCount() const;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> Definitions_() const;
    Holdwell::AutoPtrC<KelmarDef::Reference> FindReference_(const String& segmentID,
                                                            const String& referenceID) const;
    // The reference of the request's "SegmentID" and "ReferenceID" (asserted), with
    // its "ReferenceKey"; none for an empty key. Unknown ids raise 1041 and 1042.
    Holdwell::AutoPtrC<KelmarDef::Reference> RequestedReference_(const Request& request,
                                                                 String& referenceKey) const;
    bool LinksTableExists_() const;

    void DiscardCache_(Results&, Request, Context);
    void DiscardCacheForSource_(Results&, Request request, Context);
    void FindReferenceSource_(Results& results, Request request, Context context);
    void FindReferenceSourceDocuments_(Results& results, Request request, Context context);
    void GetCachingEnabled_(Results& results, Request, Context);
    void GetReferenceData_(Results& results, Request request, Context context);
    void GetReferenceDataSet_(Results& results, Request request, Context context);
    void SetCachingEnabled_(Results&, Request request, Context);
    void StoreReferenceLinks_(Results&, Request request, Context context);

    mutable Holdwell::ThreadMutex m_mutex;
    bool m_cachingEnabled = false;
    vosk::CacheT<RefSource, vosk::HashTableTraits_Default<RefSource>> m_cache{kCacheCapacity};
};

} // namespace DocumentReferenceService

} // namespace KelmarDB
