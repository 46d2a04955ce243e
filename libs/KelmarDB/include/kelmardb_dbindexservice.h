// The index service of the two-tier session: every index is local, a family of
// index files registered per user in the settings document "LocalIndexes".
//
// The registered indexes are read from the storage once per logon and served from a
// cached list afterwards (each caller gets a copy). An index opened by name or proxy
// stays in the table of open indexes, keyed by its ID, until it closes or the user
// logs off: later requests for the ID answer the same object, whatever mode they
// ask for. Remote indexes are refused.
//
// Locks, in this order: the document's own (IndexDocument holds it for the whole
// pass), the service lock (every change of the table and of the cached list), the
// index's own mutex (held while one index takes the document in or lets it go). An
// index that closes is taken out of the table at the next look into it: the closing
// broadcast runs under the index's locks, inside which the service lock may not be
// taken.
#pragma once

#include <kelmardb_dbindexservicebase.h>

#include <KelmarDef_LogonEvents.h>
#include <KelmarIdxStream_Indexer.h>
#include <vosk_Arrays.h>
#include <vosk_HashTables.h>
#include <vosk_Strings.h>

#include <functional>
#include <mutex>
#include <vector>

namespace KelmarDB {

class DBIndexService : public DBIndexServiceBase, public KelmarDef::ILogonEvents
{
public:
    using DBIndexServiceBase::AddRef;
    using DBIndexServiceBase::QueryInterface;
    using DBIndexServiceBase::Release;
    using LocalIndexProxyPtrC = Holdwell::CoPtrC<KelmarIdx::ILocalIndexProxy>;
    using DocumentPtrC = Holdwell::AutoPtrC<KelmarDoc::Document>;

    explicit DBIndexService(vosk::IServiceEnvironment* environment);
    ~DBIndexService() override;

    static Holdwell::CoPtr<DBIndexService> Create(vosk::IServiceEnvironment* environment);

    // ---- KelmarDoc::IIndexService
    void DiscoverLocalIndexes(LocalIndexProxies& indexes) override;
    // Always empty: a two-tier session reaches no server.
    void DiscoverRemoteIndexes(IndexProxies& indexes) override;
    // Neither looks into the table first nor keeps a second object of an ID: when the
    // table holds one, the caller gets the new object and the table keeps the older.
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenExistingLocalIndex(const String& fileName) const override;
    // "Could not open local index 'X' because it is not registered in Kelmar database"
    // for a name the client's user has not registered.
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenLocalIndex(const String& name,
                                                      KelmarDoc::LocalIndexOpenModeEnum mode) const override;
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenLocalIndex(const LocalIndexProxyPtrC& proxy,
                                                      KelmarDoc::LocalIndexOpenModeEnum mode) const override;
    // "Remote indexes are not supported in 2-tier mode".
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenRemoteIndex(const String& name) const override;

    // A document locked by another user is left out of every index, without an
    // error; a document of another definition set fails an assertion.
    void IndexDocument(DocumentPtrC document) override;
    // Locks are not looked at.
    void UnindexDocument(const KelmarDef::DocKey& key) override;
    void IndexDocument_(const LocalIndexProxyPtrC& proxy, const DocumentPtrC& document);
    void UnindexDocument_(const LocalIndexProxyPtrC& proxy, const KelmarDef::DocKey& key);
    // The indexer's OnBeforeIndexDocument handler: clears `allow` for a document that
    // another user has locked.
    void Indexer_OnAllowIndexing(KelmarIdxStream::IndexerBase* sender, DocumentPtrC document, bool& allow);

    // ---- KelmarDef::ILogonEvents
    void AfterLogon() override {}
    // The cached list and the table are dropped (the indexes are not closed): the
    // next discovery reads the storage again, for the user then logged on.
    void AfterLogoff() override;
    void BeforeLogon() override {}
    void BeforeLogoff() override {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    void DoAfterIndexClose(const IndexPtr& index) override;

private:
    using IndexTable = vosk::HashTableT<IndexPtr, vosk::HashTableTraits_ByStringID<IndexPtr>>;

    // Under the service lock: the indexes that closed since, out of the table.
    void DropClosedIndexes_() const;
    // Mode liomOpenOrCreate, as KelmarIdxStream::Index.
    IndexPtr OpenForDocument(const LocalIndexProxyPtrC& proxy) const;
    // `work` for every local index in turn; the first failure is raised for the key.
    void ForEachLocalIndex_(const KelmarDef::DocKey& key, IndexDocumentExceptionInfo::IndexingTypeEnum type,
                            const std::function<void(const LocalIndexProxyPtrC&)>& work);
    // `work` with an indexer over the index, under the index's mutex. An index that
    // another thread closed after the look-up is looked up again (it was opened
    // anew or will be), a few rounds at most.
    void RunIndexer_(const LocalIndexProxyPtrC& proxy,
                     const std::function<void(KelmarIdxStream::Indexer&)>& work);

    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy>> m_LocalIndexes;
    bool m_bDiscover = true;
    mutable IndexTable m_OpenIndexes;
    // The indexes that closed, until the next look into the table; its lock is the
    // innermost of all, taken on the closing thread.
    mutable std::mutex m_ClosedMutex;
    mutable std::vector<IndexPtr> m_Closed;
};

// The two-tier session's index service, as its environment keeps it.
Holdwell::CoPtr<KelmarDoc::IIndexService> CreateIndexService(vosk::IServiceEnvironment* environment);

} // namespace KelmarDB

PLATFORM_DEFINE_UUID(KelmarDB::DBIndexService, 0x6A56372F, 0xD0B8, 0x4B49, 0x96, 0x7A, 0xB5, 0xCE, 0xE5, 0x4E,
                     0x59, 0x82);
