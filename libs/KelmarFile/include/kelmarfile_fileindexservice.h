// The index service of a file session. A file store keeps no register of its
// indexes: the caller names an index's files through a local index proxy or a file
// name, and the index engine opens them. So everything that needs such a register
// ends in a fixed error: listing the local indexes, opening one by name, and with
// them indexing and unindexing a saved document. Remote indexes are refused.
//
// The service keeps the indexes it opened in a table keyed by index ID (exact
// comparison), so that one ID is opened once per session and shared: a proxy whose
// ID is in the table gets that index, whatever files and mode it names. An entry
// goes when its very index closes (another object of the same ID leaves it in
// place) and every entry goes at logoff, the service then no longer listening to
// those indexes; the indexes themselves stay open for their other holders.
//
// The service lock guards the table; opening by proxy (look-up, opening, insertion)
// is one step under it. A closing index reaches the service on the closing thread,
// inside its broadcast: the lock is taken there after the broadcaster's, so no
// broadcaster of an index in the table is ever entered with the lock held.
#pragma once

#include <KelmarDef_LogonEvents.h>
#include <KelmarIdxStream_IndexServiceBase.h>
#include <KelmarIdx_IndexProxies.h>
#include <vosk_HashTables.h>
#include <vosk_Strings.h>

namespace KelmarFile {

class FileIndexServiceBase : public KelmarIdxStream::IndexServiceBase
{
public:
    explicit FileIndexServiceBase(vosk::IServiceEnvironment* environment);

    using KelmarIdxStream::IndexServiceBase::AddRef;
    using KelmarIdxStream::IndexServiceBase::QueryInterface;
    using KelmarIdxStream::IndexServiceBase::Release;

    // The look-ups of a registered index by name; a file store has no register, so
    // both raise "FileIndexServiceBase::FindLocalIndexInfo is not implemented" and
    // "FileIndexServiceBase::FindRemoteIndexInfo is not implemented".
    bool FindLocalIndexInfo(const String& name, Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy>& out) const;
    bool FindRemoteIndexInfo(const String& name, Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>& out) const;
};

class FileIndexService : public FileIndexServiceBase, public KelmarDef::ILogonEvents
{
public:
    using FileIndexServiceBase::AddRef;
    using FileIndexServiceBase::QueryInterface;
    using FileIndexServiceBase::Release;
    using LocalIndexProxyPtrC = Holdwell::CoPtrC<KelmarIdx::ILocalIndexProxy>;

    explicit FileIndexService(vosk::IServiceEnvironment* environment);
    ~FileIndexService() override;

    static Holdwell::CoPtr<FileIndexService> Create(vosk::IServiceEnvironment* environment);

    // ---- KelmarDoc::IIndexService
    // Raises "FileIndexService::DiscoverLocalIndexes is not implemented"; `indexes`
    // stays as it was.
    void DiscoverLocalIndexes(LocalIndexProxies& indexes) override;
    // Always empty.
    void DiscoverRemoteIndexes(IndexProxies& indexes) override;
    // Opens the files as they are; the index goes into the table under the ID read
    // from them unless the table has an index of that ID already. Files this process
    // holds open already are refused by the engine.
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenExistingLocalIndex(const String& fileName) const override;
    // Raises "FileIndexServiceBase::FindLocalIndexInfo is not implemented".
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenLocalIndex(const String& name,
                                                      KelmarDoc::LocalIndexOpenModeEnum mode) const override;
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenLocalIndex(const LocalIndexProxyPtrC& proxy,
                                                      KelmarDoc::LocalIndexOpenModeEnum mode) const override;
    // Raises "Remote indexes are not supported in 2-tier mode".
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenRemoteIndex(const String& name) const override;

    // Both raise "FileIndexService::DiscoverLocalIndexes is not implemented" and touch
    // no index; IndexDocument holds the document's lock meanwhile.
    void IndexDocument(Holdwell::AutoPtrC<KelmarDoc::Document> document) override;
    void UnindexDocument(const KelmarDef::DocKey& key) override;

    // ---- KelmarDef::ILogonEvents
    void AfterLogon() override {}
    // Empties the table and stops listening to the indexes it held.
    void AfterLogoff() override;
    void BeforeLogon() override {}
    void BeforeLogoff() override {}

    // The number of indexes in the table.
    int GetOpenIndexCount() const;

protected:
    // Answers KelmarDoc::IIndexService and KelmarDef::ILogonEvents.
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    // Takes the index out of the table when the table holds that very object.
    void DoAfterIndexClose(const IndexPtr& index) override;

private:
    using IndexTable = vosk::HashTableT<IndexPtr, vosk::HashTableTraits_ByStringID<IndexPtr>>;

    mutable IndexTable m_OpenIndexes;
    // Opens by proxy go one at a time, so that two of one ID make one index. It is taken
    // before an index's broadcaster and before the table's lock, never inside them.
    mutable Holdwell::ThreadMutex m_OpenMutex{true};
};

// The file session's index service, as its environment keeps it.
Holdwell::CoPtr<KelmarDoc::IIndexService> CreateIndexService(vosk::IServiceEnvironment* environment);

} // namespace KelmarFile
