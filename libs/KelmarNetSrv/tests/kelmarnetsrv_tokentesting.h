// What the client-token tests share: an environment that offers what a test puts into
// it (or an empty answer for an interface), the SQL user store of the user back end's
// tests on an SQLite file (admin is an administrator, bob is not) with the real user
// service over it, a two-tier SQL session, a connection pool on an SQLite file behind
// a server-session service, an engine index on real files with terms in its three
// sections, and the two services of the index side that the server does not have
// yet: an index service that opens that index by its ID and an indexer-thread service
// that counts its locks.
#pragma once

#include "../../KelmarUserBackend/tests/kelmaruserbackend_storetesting.h"

#include <kelmarnetsrv_netclienttoken.h>

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <KelmarNetSrv_ServerSessionInterfaces.h>

#include <kelmardb_session.h>

#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_IndexTermStorage.h>

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_indexservice.h>
#include <kelmardoc_session.h>

#include <Holdwell_ComObj.h>
#include <Holdwell_RefPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarUser_Interfaces.h>
#include <Tablora_ConnectionPool.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/registry_testing.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace KelmarNetSrvTest {

using String = Textura::StringT<char16_t>;
using KelmarNetSrv::NetClientToken;
using KelmarNetSrv::NetClientTokenPtr;

inline std::string Text(const String& text)
{
    return KelmarTest::U8(text);
}

// Widens each byte to one UTF-16 unit without decoding, so the text has to be ASCII; the paths of
// the temporary folders pass through here too. An embedded null ends the result, because the
// string is rebuilt from c_str().
inline String Wide(const std::string& text)
{
    return String(std::u16string(text.begin(), text.end()).c_str());
}

// Answers each offered interface with what was offered for it: an object, or an empty
// answer (S_OK and a null pointer); every other interface E_NOINTERFACE.
class TokenEnvironment : public Holdwell::UnknownImplBase, public vosk::IServiceEnvironment
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The interface is deduced from the pointer's type and decides the IID, so a concrete object
    // must first be turned into a CoPtr of the interface it is to be found under, as TokenWorld
    // does with its PoolSession.
    template <class I>
    void Offer(const Holdwell::CoPtr<I>& service)
    {
        // Keeps at most one entry for each IID. GetService stops at the first match, so without
        // this an older offer would win over the new one.
        Withdraw<I>();
        // The raw pointer is kept as I* and not taken from the holder: with multiple inheritance
        // the IUnknown of an object can have another address, and the caller of GetService casts
        // the void* straight back to I*.
        m_Offers.push_back({uuidT<I>::uuid(), Holdwell::CoPtr<IUnknown>(service.Get(), true), service.Get()});
    }
    // For tests of a service that is answered for but absent: the caller gets success and has to
    // look at the pointer as well. A later Offer of the same interface replaces the entry.
    template <class I>
    void OfferEmpty()
    {
        Withdraw<I>();
        m_Offers.push_back({uuidT<I>::uuid(), {}, nullptr});
    }
    template <class I>
    void Withdraw()
    {
        std::erase_if(m_Offers, [](const Offered& o) { return IsEqualGUID(o.iid, uuidT<I>::uuid()); });
    }
    void Clear() { m_Offers.clear(); }

    // The out pointer is cleared before the search, so a caller that ignores the result still
    // finds null. The offers are looked up anew on each call, so a test can change them between
    // two calls.
    HRESULT GetService(REFIID iid, void** service) override
    {
        *service = nullptr;
        for (const Offered& offer : m_Offers) {
            if (!IsEqualGUID(iid, offer.iid))
                continue;
            // The reference counted here belongs to the caller, who must release it. An empty
            // offer has no holder, and so nothing to count.
            if (offer.holder)
                offer.holder->AddRef();
            *service = offer.service;
            return S_OK;
        }
        return E_NOINTERFACE;
    }

protected:
    // Offered services are not reachable by this way, only through GetService; the environment
    // answers here just for itself.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Holder and service point to the same object, or are both null for an empty offer. The
    // holder's reference keeps the untyped pointer valid while the entry exists.
    struct Offered
    {
        GUID iid;
        Holdwell::CoPtr<IUnknown> holder;
        void* service;
    };
    std::vector<Offered> m_Offers;
};

using TokenEnvironmentPtr = Holdwell::CoPtr<Holdwell::UnknownImplT<TokenEnvironment>>;

// The server session's pool, as the server session offers it.
class PoolSession : public Holdwell::UnknownImplBase, public KelmarNetSrv::IServerSession
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // Null until a pool has been assigned to the field; TokenWorld does that in its constructor,
    // before it offers the session.
    Holdwell::CoPtr<Tablora::IConnectionPool> GetConnectionPool() const override { return pool; }
    // No server object in these tests (and none to be counted here).
    Holdwell::CoPtr<KelmarNetSrv::Server> GetServer() const override
    {
        // Throws instead of returning null, so that a code path that needs the server ends with a
        // message and not with a null pointer further on.
        Faulter::ThrowException("no server in the token tests");
    }
    void StopServerAsyncronously() override {}

    Holdwell::CoPtr<Tablora::IConnectionPool> pool;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarNetSrv::IServerSession>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Opens the one index it holds by that index's ID; no other index.
class OneIndexService : public Holdwell::UnknownImplBase, public KelmarDoc::IIndexService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // Each call hands out the same index object and opens nothing: TestIndex opens it and closes
    // it. An unknown name gives a null pointer, not an exception; with the ID "Tokens@Test", a
    // request for "Other@Test" gets null.
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenRemoteIndex(const String& name) const override
    {
        if (name == id)
            return Holdwell::CoPtr<KelmarIdx::IIndex>(index);
        return {};
    }
    void DiscoverLocalIndexes(LocalIndexProxies&) override { Unused(); }
    void DiscoverRemoteIndexes(IndexProxies&) override { Unused(); }
    void LoadDefaultPositiveWords(KelmarDoc::WordSet&) const override { Unused(); }
    void LoadDefaultStopWords(KelmarDoc::WordSet&) const override { Unused(); }
    void LoadDefaultSynonymSet(Holdwell::AutoPtr<KelmarIdx::SynonymSet>&) const override { Unused(); }
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenExistingLocalIndex(const String&) const override { Unused(); }
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenLocalIndex(const String&,
                                                      KelmarDoc::LocalIndexOpenModeEnum) const override
    {
        Unused();
    }
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenLocalIndex(const Holdwell::CoPtrC<KelmarIdx::ILocalIndexProxy>&,
                                                      KelmarDoc::LocalIndexOpenModeEnum) const override
    {
        Unused();
    }

    String id;
    Holdwell::CoPtr<KelmarIdxStream::Index> index;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IIndexService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Being noreturn, it lets the overrides that have a result end without a return statement.
    // Throwing makes an unexpected call visible, where an empty result could pass for a real
    // answer.
    [[noreturn]] static void Unused() { Faulter::ThrowException("not offered by the test's index service"); }
};

// Counts the locks and unlocks of indexing; its thread runs.
class CountingIndexer : public Holdwell::UnknownImplBase, public KelmarNetSrv::IIndexerThreadService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void AddIndexerThreadExceptionInfo(const Faulter::ExceptionInfoPtr&) override {}
    String GetIndexerThreadJobsFileName() const override { return String(); }
    int GetIndexingJobCount() const override { return 0; }
    void HandleIndexerThreadExceptions() override {}
    std::uint32_t GetThreadId() const override { return 0; }
    void IndexerThreadJobsChanged(int) override {}
    bool IsIndexerThreadTerminated() const override { return false; }
    // Only counts: it neither blocks nor checks that an unlock follows.
    void LockIndexing() override { ++locks; }
    void RestartIndexerThread() override {}
    void StartIndexerThread() override {}
    void StopIndexerThread(unsigned long) override {}
    void UnLockIndexing() override { ++unlocks; }

    // Two counters and not one balance, so that a test can tell a matched pair (1 and 1) from no
    // locking at all (0 and 0); a balance would be 0 in both cases. They are atomic so that calls
    // from several threads lose no count.
    std::atomic<int> locks{0};
    std::atomic<int> unlocks{0};

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarNetSrv::IIndexerThreadService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// A term of a document's root block in an index section.
class TermSource : public Holdwell::UnknownImplBase, public KelmarDoc::IIndexTermSource
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The clone has its own value, so SetTermValue on it leaves this source as it was; block and
    // section refer to the same objects as here.
    Holdwell::CoPtr<KelmarDoc::IIndexTermSource> CreateClone() const override
    {
        return Holdwell::CoPtr<KelmarDoc::IIndexTermSource>(new Holdwell::UnknownImplT<TermSource>(*this));
    }
    Holdwell::AutoPtrC<KelmarDoc::Document> GetDocument() const override { return block->GetDocument(); }
    Holdwell::AutoPtrC<KelmarDoc::Field> GetField() const override { return {}; }
    Holdwell::AutoPtrC<KelmarDef::IndexSection> GetIndexSection() const override { return section; }
    KelmarDoc::IndexTermKindEnum GetKind() const override { return KelmarDoc::itkAutomatic; }
    String GetTagDisplayLabel(unsigned long) const override { return {}; }
    String GetTagID() const override { return {}; }
    int GetTermAdjacency() const override { return 0; }
    Holdwell::AutoPtrC<KelmarDoc::Block> GetTermBlock() const override { return block; }
    // Fixed, so it fits only the root block of an AKTE document, the one kind TestIndex builds.
    String GetTermPath() const override { return String(u"/AKTE"); }
    KelmarDef::FieldTypeEnum GetTermType() const override { return section->GetType(); }
    String GetTermValue() const override { return value; }
    bool IsReliable() const override { return true; }
    void SetTermAdjacency(int) override {}
    void SetTermValue(const String& v) override { value = v; }

    // Block and section must be set before the source is handed on: GetDocument goes through the
    // block and GetTermType through the section, neither with a check for null.
    Holdwell::AutoPtrC<KelmarDoc::Block> block;
    Holdwell::AutoPtrC<KelmarDef::IndexSection> section;
    String value;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IIndexTermSource>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Reads the file into a new set on each call, so that each TestIndex has definitions of its own.
inline KelmarDef::DefinitionSetPtr TokenDefinitions()
{
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(true);
    KelmarDef::XMLDefReader reader(true);
    reader.ReadFromURL(Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/token_defs.xml"), set);
    // The same language number that TestIndex::Top puts into its section specification; change
    // both together.
    set->SetLanguage(1033);
    return set;
}

// The index "Tokens@Test" of the definitions' index "Main" on files of a temporary
// folder, with the terms of document AKTE 1: "Abbey" and "Crown" in TI, "Berlin" in
// PL and "Europe/Berlin" in HI.
struct TestIndex
{
    // Members are destroyed in reverse order, so the registry and the folder, declared first,
    // outlast the definitions, the index and the document.
    platform::TemporaryRegistry registry;
    KelmarTest::TemporaryFolder folder{"kelmarnetsrv-index"};
    KelmarDef::DefinitionSetPtr definitions = TokenDefinitions();
    Holdwell::CoPtr<KelmarIdxStream::Index> index = KelmarIdxStream::Index::Create(true);
    KelmarDoc::DocumentPtr document{new KelmarDoc::Document(false)};

    TestIndex()
    {
        // Runs after the member initialisers, when the temporary registry is already in place.
        KelmarTest::SetResourceLanguage(u"ENU");
        // Creates the index in the folder. The ID given here is the one under which TokenWorld's
        // index service must find it, so the two strings have to match.
        index->OpenFile(Wide(folder.Path("Tokens").string()), KelmarDoc::liomCreate,
                        Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), String(u"Tokens@Test"),
                        String(u"Main"));
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
        definitions->FindDocumentDef(String(u"AKTE"), documentDef);
        // The key makes this document AKTE 1. The root block must exist before the loop, as each
        // term source points to it.
        document->CreateRootBlock(documentDef->GetRootBlockDef())->SetChildFieldValue(u"KEY", u"1");
        const KelmarIdxStream::IndexTermStoragePtr storage = KelmarIdxStream::CreateIndexTermStorage();
        storage->SetIndex(index);
        // Begun before the first term and committed after the last, so that the four terms go in
        // as one unit.
        const Holdwell::RefPtr<KelmarIdxStream::Transaction> transaction(
            new KelmarIdxStream::Transaction(index));
        for (const auto& [section, value] : std::vector<std::pair<const char16_t*, const char16_t*>>{
                 {u"TI", u"Abbey"}, {u"TI", u"Crown"}, {u"PL", u"Berlin"}, {u"HI", u"Europe/Berlin"}}) {
            // Each term gets a new source, so setting the value for "Crown" cannot change the one
            // already handed over for "Abbey".
            const Holdwell::CoPtr<Holdwell::UnknownImplT<TermSource>> source(
                new Holdwell::UnknownImplT<TermSource>);
            source->block = document->GetRootBlock();
            source->section = Section(section);
            source->value = String(value);
            storage->AddTerm(Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>(source));
        }
        transaction->Commit();
    }
    // Closes the index while its folder still exists; the folder goes only after this body, with
    // the members.
    ~TestIndex() { index->Close(); }

    // EXPECT_TRUE reports an unknown ID but does not stop the test, and the pointer then comes
    // back as it was, unset. Term uses the result at once, so pass only sections of the
    // definitions, such as TI, PL or HI.
    Holdwell::AutoPtrC<KelmarDef::IndexSection> Section(const char16_t* id) const
    {
        Holdwell::AutoPtrC<KelmarDef::IndexSection> section;
        EXPECT_TRUE(definitions->FindIndexSection(String(id), section)) << Text(String(id));
        return section;
    }
    // The top of a section.
    KelmarIdx::DescriptorLocation Top(const char16_t* section) const
    {
        return KelmarIdx::DescriptorLocation(KelmarIdx::SectionSpec(Section(section), 1033), 0);
    }
    // Takes the type from the section, as TermSource::GetTermType does for stored terms, so that
    // Term(u"PL", u"Berlin") has the type of the "Berlin" in the index. It only builds the unit
    // and does not look whether the index has such a term.
    KelmarIdx::TermUnit Term(const char16_t* section, const char16_t* term) const
    {
        return KelmarIdx::TermUnit(String(term), Section(section)->GetType());
    }
};

// The user store of the back end's tests on an SQLite file, the real user service
// over it, a two-tier SQL session, and a pool on a second SQLite file: everything a
// token finds in its environment, which offers them all.
struct TokenWorld
{
    // Declared first and so removed last, since the user store and the pool keep their files in
    // it.
    KelmarTest::TemporaryFolder folder{"kelmarnetsrv-token"};
    KelmarUserBackendTest::StoreFixture users{KelmarUserBackendTest::OpenSQLite(folder.Path("users.db"))};
    Holdwell::CoPtr<KelmarUser::IUserService> userService;
    KelmarDoc::SessionPtr session = KelmarDB::DBSession::CreateSession();
    Holdwell::CoPtr<Holdwell::UnknownImplT<PoolSession>> serverSession{
        new Holdwell::UnknownImplT<PoolSession>};
    TokenEnvironmentPtr env{new Holdwell::UnknownImplT<TokenEnvironment>};
    TestIndex index;
    Holdwell::CoPtr<Holdwell::UnknownImplT<OneIndexService>> indexService{
        new Holdwell::UnknownImplT<OneIndexService>};
    Holdwell::CoPtr<Holdwell::UnknownImplT<CountingIndexer>> indexer{
        new Holdwell::UnknownImplT<CountingIndexer>};

    TokenWorld()
    {
        users.Create();
        users.Fill();
        users.Client("admin", "S-admin");
        // The user service works with the store fixture's own environment, not with env, so
        // withdrawing offers from env does not change what this service finds.
        userService = KelmarUser::CreateUserService(users.environment.Get(), users.store);
        // The session, the index and the environment share this one definition set.
        session->SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(index.definitions));

        // The file has to be there before the logon below; SQLite takes an empty file as an empty
        // database.
        KelmarTest::WriteFile(folder.Path("pool.db"), "");
        serverSession->pool = Tablora::CreateConnectionPool(1, 100);
        serverSession->pool->Logon(Lexmoor::ConnectionString(PoolConnectionString()), {});

        indexService->id = String(u"Tokens@Test");
        indexService->index = index.index;

        // The offers come last, when each service is set up. The conversions to interface pointers
        // choose the IID; offering serverSession as it is would deduce the concrete class.
        env->Offer(userService);
        env->Offer(session->GetService<KelmarDoc::ISession>());
        env->Offer(Holdwell::CoPtr<KelmarDef::IDefinitionSet>(index.definitions));
        env->Offer(Holdwell::CoPtr<KelmarNetSrv::IServerSession>(serverSession));
        env->Offer(Holdwell::CoPtr<KelmarDoc::IIndexService>(indexService));
        env->Offer(Holdwell::CoPtr<KelmarNetSrv::IIndexerThreadService>(indexer));
    }
    // The environment lets go of its references first, so that the user service is not kept alive
    // by its offer when the pointer is cleared below. From then on env answers E_NOINTERFACE to
    // each request, so tokens should be finished with before the world ends.
    ~TokenWorld()
    {
        env->Clear();
        serverSession->pool->Logoff();
        userService = nullptr;
    }
    // A copy would share the pool, and the first of the two to be destroyed would log it off under
    // the other.
    TokenWorld(const TokenWorld&) = delete;
    TokenWorld& operator=(const TokenWorld&) = delete;

    String PoolConnectionString() const
    {
        return Wide("Provider=SQLite;Data Source=" + folder.Path("pool.db").string());
    }
    // Each call makes a new token on the same environment, so Token(u"admin", u"S-1") and
    // Token(u"bob", u"S-2") share the pool, the index and the lock counters. The names are passed
    // on without a check here.
    NetClientTokenPtr Token(const char16_t* user = u"admin", const char16_t* sessionID = u"S-1") const
    {
        return NetClientTokenPtr(
            new NetClientToken(env.Get(), KelmarUser::UserID(String(user)), String(sessionID)));
    }
};

} // namespace KelmarNetSrvTest
