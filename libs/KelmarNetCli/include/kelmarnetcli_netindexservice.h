// The index service of a client session against a document server. It serves local
// indexes (index files on the client's disk, registered per user in the settings
// document "LocalIndexes", block "IndexFiles", one child block per index ID with the
// properties "Path", "IndexDefID" and "Description") and the server's indexes
// (NetIndex), loads the server's default word lists, and drives the server's index
// creation and file transfer tasks.
//
// Both discovery lists are read once per logon; AfterLogoff marks them stale and
// forgets the open indexes (without closing them). An open index stays in its table
// until it closes (its closing notice removes it) or until the logoff. Every service
// it needs is looked up in the environment at the moment of use; a missing one
// raises the unsupported-service error. The service reads the registry, never writes
// it. It has no lock of its own: it is used from its session's thread.
#pragma once

#include <kelmarnetcli_netindex.h>

#include <kelmardoc_indexservice.h>
#include <kelmardoc_keyrangecollector.h>

#include <Askwell_Filter.h>
#include <Askwell_RequestInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarIdxStream_Index.h>
#include <KelmarIdx_IndexProxies.h>
#include <Textura_String.h>
#include <ZEPT_Notifications.h>
#include <vosk_HashTables.h>
#include <vosk_Iterators.h>
#include <vosk_Progress.h>
#include <vosk_ServiceEnvironment.h>
#include <vosk_Strings.h>

#include <cstdint>

namespace KelmarNetCli {

class NetIndexService : public Holdwell::UnknownImplBase,
                        public KelmarDoc::IIndexService,
                        public KelmarDef::ILogonEvents
{
public:
    using String = Textura::StringT<char16_t>;
    using LocalIndexPtr = Holdwell::CoPtr<KelmarIdxStream::Index>;
    using LocalIndexProxyPtr = Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy>;
    using LocalIndexProxyPtrC = Holdwell::CoPtrC<KelmarIdx::ILocalIndexProxy>;
    using KeyRangeSets = vosk::IteratorT_<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>>;

    // The environment is the caller's and outlives the service.
    static Holdwell::CoPtr<NetIndexService> Create(vosk::IServiceEnvironment* environment);

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // ---- KelmarDoc::IIndexService
    // The registrations in the storage's order; one without description is listed
    // with its index definition's display label ("" when the set lacks it).
    void DiscoverLocalIndexes(LocalIndexProxies& indexes) override;
    // The server's indexes ("DiscoverIndexes"), in the server's order.
    void DiscoverRemoteIndexes(IndexProxies& indexes) override;
    // The server's default lists, added to what the caller's table holds.
    void LoadDefaultPositiveWords(KelmarDoc::WordSet& words) const override;
    void LoadDefaultStopWords(KelmarDoc::WordSet& words) const override;
    // Fills the caller's set, which must be given.
    void LoadDefaultSynonymSet(Holdwell::AutoPtr<KelmarIdx::SynonymSet>& synonyms) const override;
    // A new index of the files each time; the table keeps an index of that ID it
    // holds already.
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenExistingLocalIndex(const String& fileName) const override;
    // An unregistered ID raises "Could not open local index 'ID' because it is not
    // registered in Kelmar database".
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenLocalIndex(const String& name,
                                                      KelmarDoc::LocalIndexOpenModeEnum mode) const override;
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenLocalIndex(const LocalIndexProxyPtrC& proxy,
                                                      KelmarDoc::LocalIndexOpenModeEnum mode) const override;
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenRemoteIndex(const String& name) const override;

    // ---- KelmarDef::ILogonEvents
    void AfterLogon() override {}
    // Forgets the open indexes and both lists; the next discoveries read anew.
    void AfterLogoff() override;
    void BeforeLogon() override {}
    void BeforeLogoff() override {}

    // The registration of the ID with its description as stored; false (and `out`
    // empty) when there is none.
    bool FindLocalIndexInfo(const String& indexID, LocalIndexProxyPtr& out) const;
    // New index objects, watched for their closing.
    LocalIndexPtr CreateLocalIndex() const;
    NetIndexPtr CreateRemoteIndex() const;
    void RegisterLocalIndexReceiver(const LocalIndexPtr& index) const;
    void RegisterRemoteIndexReceiver(const NetIndexPtr& index) const;

    // The handlers of the closing notices: the index leaves its table.
    void LocalIndex_AfterClose(const ZEPT::Notifications::Message& message);
    void RemoteIndex_AfterClose(const ZEPT::Notifications::Message& message);

    // ---- the server's index service, without a service object
    // A dynamic request to "Kelmar/IndexService" in the index service's namespace.
    static Holdwell::CoPtr<Askwell::IDynamicRequest> CreateRequest(vosk::IServiceEnvironment* environment);
    // Lets the server build the index, then copies its files next to the local base
    // name (each with the server file's extension). The task is ended however the
    // call ends once it was started. Polls every 200 ms.
    static void CreateIndexRemotely(vosk::IServiceEnvironment* environment, const String& localBaseName,
                                    const String& indexID, const String& indexDefID,
                                    const String& checkupIndexID, bool checkupAllowedIndexSectionsOnly,
                                    bool checkupReliableDescriptorsOnly, bool indexHierarchicalFields,
                                    KeyRangeSets& keyRangeSets,
                                    const Holdwell::CoPtrC<Askwell::IFilter>& filter, bool fastIndexing,
                                    Holdwell::CoPtr<vosk::IProgress> progress);
    // Copies one server file into the local file (made anew) and returns the size
    // the server announced. Chunks past that size, and a size below 0, raise before
    // anything of them is written.
    static std::int64_t TransferFile(vosk::IServiceEnvironment* environment, const String& fileNameOnServer,
                                     const String& localFileName, Holdwell::CoPtr<vosk::IProgress> progress);

protected:
    explicit NetIndexService(vosk::IServiceEnvironment* environment);
    ~NetIndexService() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    // KelmarIdxStream::Index::Create(false) and NetIndex::Create().
    virtual LocalIndexPtr CreateLocalIndex_() const;
    virtual NetIndexPtr CreateRemoteIndex_() const;

private:
    using LocalIndexTable = vosk::HashTableT<LocalIndexPtr, vosk::HashTableTraits_ByStringID<LocalIndexPtr>>;
    using RemoteIndexTable = vosk::HashTableT<NetIndexPtr, vosk::HashTableTraits_ByStringID<NetIndexPtr>>;

    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet_() const;

    mutable ZEPT::Notifications::Receiver m_LocalReceiver;
    mutable ZEPT::Notifications::Receiver m_RemoteReceiver;
    vosk::IServiceEnvironment* const m_pEnvironment;
    mutable LocalIndexTable m_OpenLocalIndexes;
    LocalIndexProxies m_LocalIndexes;
    bool m_bLocalIndexesStale = true;
    mutable RemoteIndexTable m_OpenRemoteIndexes;
    IndexProxies m_RemoteIndexes;
    bool m_bRemoteIndexesStale = true;
};

// The session's index service, as its environment keeps it.
Holdwell::CoPtr<KelmarDoc::IIndexService> CreateIndexService(vosk::IServiceEnvironment* environment);

} // namespace KelmarNetCli

PLATFORM_DEFINE_UUID(KelmarNetCli::NetIndexService, 0x4F1D7C2A, 0x93B6, 0x4E58, 0xA1, 0x7D, 0x2C, 0x68, 0xE0,
                     0x5B, 0x91, 0x3F);
