// The client token: its identity and environment, its times, the documents it is a
// client of, its four cursor tables over a real engine index, the connection of its
// open transaction at its end, and its use by many threads at once.
#include "kelmarnetsrv_tokentesting.h"

#include <kelmardoc_clock.h>
#include <kelmardoc_keyrange.h>

#include <KelmarIdx_IndexProxies.h>
#include <Tablora_Connection.h>
#include <Tablora_FieldValues.h>
#include <vosk_Arrays.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ScriptedDatabase.h>

#include <gtest/gtest.h>

#include <thread>

namespace KelmarNetSrvTest {
namespace {

using KelmarDoc::dctAny;
using KelmarDoc::dctEdit;
using KelmarDoc::dctReadOnly;
using KelmarDoc::DocumentClientType;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using DocKey = NetClientToken::DocKey;

// ---- a clock the test moves ------------------------------------------------------------

std::atomic<std::int64_t> g_Now{0};

Chronel::DateTime FixedNow()
{
    const auto bits = static_cast<std::uint64_t>(g_Now.load());
    Chronel::DateTime now;
    now.Copy(FILETIME{static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)});
    return now;
}

struct FixedClock
{
    FixedClock()
    {
        g_Now = Chronel::DateTime::Now().GetValue();
        previous = KelmarDoc::SetCurrentDateTimeFunction(&FixedNow);
    }
    ~FixedClock() { KelmarDoc::SetCurrentDateTimeFunction(previous); }
    static void Advance(std::int64_t ticks) { g_Now += ticks; }

    KelmarDoc::CurrentDateTimeFunction previous;
};

constexpr std::int64_t kMillisecond = Chronel::TimeSpan::kTicksPerMillisecond;

Chronel::TimeSpan Ticks(std::int64_t ticks)
{
    return Chronel::TimeSpan(ticks);
}

// ---- identity, environment and times -----------------------------------------------------

struct TokenTest : ::testing::Test
{
    TokenWorld world;
};

TEST_F(TokenTest, SessionIDsCompareExactlyLetterCaseIncluded)
{
    const NetClientTokenPtr token = world.Token(u"admin", u"{A1B2-c3}");
    EXPECT_EQ(Text(token->GetSessionID()), "{A1B2-c3}");
    EXPECT_EQ(token->CompareSessionID(String(u"{A1B2-c3}")), 0);
    EXPECT_NE(token->CompareSessionID(String(u"{a1b2-C3}")), 0);
    const NetClientTokenPtr other = world.Token(u"admin", u"{a1b2-C3}");
    EXPECT_NE(token->CompareSessionID(*other), 0);
    EXPECT_EQ(token->CompareSessionID(*world.Token(u"bob", u"{A1B2-c3}")), 0) << "the user plays no part";
    EXPECT_EQ(Text(token->GetUserID().Get()), "admin");
}

TEST_F(TokenTest, TheEnvironmentAnswersTheSessionTheDefinitionsAndWhetherTheUserIsAnAdministrator)
{
    const NetClientTokenPtr admin = world.Token(u"admin");
    EXPECT_EQ(admin->GetServices(), world.env.Get());
    EXPECT_EQ(admin->GetSession().Get(), world.session.Get());
    EXPECT_EQ(static_cast<const NetClientToken&>(*admin).GetSession().Get(), world.session.Get());
    EXPECT_EQ(admin->GetSession_().Get(),
              static_cast<KelmarNetSrv::IServerSession*>(world.serverSession.Get()));
    EXPECT_EQ(admin->GetDefinitionSet().Get(), world.index.definitions.Get());
    EXPECT_TRUE(admin->IsAdmin());
    EXPECT_FALSE(world.Token(u"bob")->IsAdmin());
    EXPECT_FALSE(world.Token(u"nobody")->IsAdmin());

    world.env->OfferEmpty<KelmarUser::IUserService>();
    EXPECT_FALSE(admin->IsAdmin()) << "an empty user service";
}

TEST_F(TokenTest, AServiceTheEnvironmentLacksOrAMissingEnvironmentRaises)
{
    world.env->Clear();
    const NetClientTokenPtr token = world.Token();
    const auto unsupported = [](const char* type) {
        return std::string("Service 'Holdwell::CoPtr<") + type + ">' is not supported.";
    };
    EXPECT_EQ(RaisedText([&] { token->GetSession(); }), unsupported("KelmarDoc::ISession"));
    EXPECT_EQ(RaisedText([&] { token->GetSession_(); }), unsupported("KelmarNetSrv::IServerSession"));
    EXPECT_EQ(RaisedText([&] { token->GetDefinitionSet(); }), unsupported("KelmarDef::IDefinitionSet"));
    EXPECT_EQ(RaisedText([&] { token->IsAdmin(); }), unsupported("KelmarUser::IUserService"));
    EXPECT_EQ(RaisedText([&] { token->OpenIndex(String(u"Tokens@Test")); }),
              unsupported("KelmarDoc::IIndexService"));

    const NetClientTokenPtr orphan(
        new NetClientToken(nullptr, KelmarUser::UserID(String(u"kim")), String(u"S")));
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { orphan->GetSession(); }, [&] { orphan->GetSession_(); }, [&] { orphan->IsAdmin(); },
             [&] { orphan->OpenIndex(String(u"Tokens@Test")); }})
        EXPECT_EQ(AssertedCondition(RaisedText(call)), "m_pEnv != NULL");
}

TEST(TokenTimes, ANewTokenIsNotIdleAndTheLimitIsExceededOnlyStrictly)
{
    const FixedClock clock;
    const TokenEnvironmentPtr env(new Holdwell::UnknownImplT<TokenEnvironment>);
    const NetClientTokenPtr token(
        new NetClientToken(env.Get(), KelmarUser::UserID(String(u"kim")), String(u"S")));
    const Chronel::DateTime logon = token->GetLogonTime();
    EXPECT_EQ(logon.GetValue(), g_Now.load());
    EXPECT_EQ(token->GetLastUsedTime().GetValue(), logon.GetValue());
    EXPECT_EQ(token->GetIdleTimeSpan().GetAsTicks(), 0);
    EXPECT_FALSE(token->IdleTimeExceeds(Ticks(kMillisecond)));

    FixedClock::Advance(5 * kMillisecond);
    EXPECT_EQ(token->GetIdleTimeSpan().GetAsTicks(), 5 * kMillisecond);
    EXPECT_FALSE(token->IdleTimeExceeds(token->GetIdleTimeSpan())) << "a limit equal to the idle span";
    EXPECT_TRUE(token->IdleTimeExceeds(Ticks(5 * kMillisecond - 1)));

    token->UpdateLastUsedTime();
    EXPECT_GT(token->GetLastUsedTime().GetValue(), logon.GetValue());
    EXPECT_EQ(token->GetLogonTime().GetValue(), logon.GetValue());
    EXPECT_FALSE(token->IdleTimeExceeds(Ticks(0)));
}

// ---- document clients --------------------------------------------------------------------

DocKey Key(int number)
{
    return DocKey(String(u"DOC     ") + Wide(std::to_string(100000000 + number).substr(1)));
}

std::vector<std::string> ClientDocuments(const NetClientToken& token, const KelmarDoc::KeyRange& range,
                                         DocumentClientType type)
{
    vosk::ArrayT<DocKey> keys;
    vosk::ArrayInserterT<DocKey> inserter(&keys);
    token.GetClientDocuments(range, type, inserter);
    std::vector<std::string> texts;
    for (int i = 0; i < keys.Count(); ++i)
        texts.push_back(Text(keys[i].GetText()));
    std::sort(texts.begin(), texts.end());
    return texts;
}

KelmarDoc::KeyRange Range(int from, int to)
{
    return KelmarDoc::KeyRange(KelmarDef::BlockKey(Key(from).GetText()),
                               KelmarDef::BlockKey(Key(to).GetText()));
}

TEST(TokenDocumentClients, ARecordedKeyAnswersItsOwnTypeAndAnyWhileAnyAnswersOnlyAny)
{
    const TokenEnvironmentPtr env(new Holdwell::UnknownImplT<TokenEnvironment>);
    const NetClientTokenPtr token(
        new NetClientToken(env.Get(), KelmarUser::UserID(String(u"kim")), String(u"S")));
    const DocumentClientType types[] = {dctAny, dctReadOnly, dctEdit};
    for (int i = 0; i < 3; ++i)
        token->RegisterDocumentClient(Key(i + 1), types[i]);
    for (int recorded = 0; recorded < 3; ++recorded)
        for (int asked = 0; asked < 3; ++asked)
            EXPECT_EQ(token->IsDocumentClient(Key(recorded + 1), types[asked]),
                      asked == 0 || asked == recorded)
                << "recorded " << recorded << ", asked " << asked;
    for (const DocumentClientType asked : types)
        EXPECT_FALSE(token->IsDocumentClient(Key(9), asked)) << "unrecorded, asked " << asked;

    token->RegisterDocumentClient(Key(4), dctEdit);
    token->RegisterDocumentClient(Key(4), dctReadOnly);
    EXPECT_TRUE(token->IsDocumentClient(Key(4), dctReadOnly));
    EXPECT_FALSE(token->IsDocumentClient(Key(4), dctEdit));
    EXPECT_EQ(ClientDocuments(*token, Range(4, 4), dctAny), (std::vector<std::string>{"DOC     00000004"}))
        << "one entry";

    token->UnRegisterDocumentClient(Key(4));
    token->UnRegisterDocumentClient(Key(77));
    EXPECT_FALSE(token->IsDocumentClient(Key(4), dctAny));
    EXPECT_TRUE(token->IsDocumentClient(Key(3), dctEdit));
}

TEST(TokenDocumentClients, ClientDocumentsAreTheRecordedKeysOfTheTypeInsideTheRange)
{
    const TokenEnvironmentPtr env(new Holdwell::UnknownImplT<TokenEnvironment>);
    const NetClientTokenPtr token(
        new NetClientToken(env.Get(), KelmarUser::UserID(String(u"kim")), String(u"S")));
    EXPECT_TRUE(ClientDocuments(*token, Range(1, 99), dctAny).empty()) << "an empty map";
    token->RegisterDocumentClient(Key(5), dctEdit);
    token->RegisterDocumentClient(Key(10), dctEdit);
    token->RegisterDocumentClient(Key(20), dctReadOnly);
    token->RegisterDocumentClient(Key(21), dctEdit);
    token->RegisterDocumentClient(DocKey(String(u"AKTE    00000015")), dctEdit);
    EXPECT_EQ(ClientDocuments(*token, Range(10, 20), dctAny),
              (std::vector<std::string>{"DOC     00000010", "DOC     00000020"}));
    EXPECT_EQ(ClientDocuments(*token, Range(10, 20), dctEdit),
              (std::vector<std::string>{"DOC     00000010"}));
    EXPECT_EQ(ClientDocuments(*token, Range(10, 20), dctReadOnly),
              (std::vector<std::string>{"DOC     00000020"}));
    EXPECT_TRUE(ClientDocuments(*token, Range(30, 40), dctAny).empty());
}

// ---- index cursors -----------------------------------------------------------------------

String IDOf(const Holdwell::CoPtr<IUnknown>& cursor)
{
    return Holdwell::CoPtrC<vosk::IObjectWithID>(cursor)->GetID();
}

template <class I>
String IDOf(const Holdwell::CoPtr<I>& cursor)
{
    return IDOf(Holdwell::CoPtr<IUnknown>(cursor));
}

std::string Quoted(const String& id)
{
    return "'" + Text(id) + "'";
}

TEST_F(TokenTest, ACursorClosedOnceIsGoneAndNoTableFindsTheIDOfAnotherKind)
{
    const NetClientTokenPtr token = world.Token();
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> sections;
    token->OpenIndexSectionCursor(String(u"Tokens@Test"), KelmarNet::ocmBegin, sections);
    ASSERT_FALSE(sections.IsNull());
    EXPECT_TRUE(sections->AtFirst());
    const String id = IDOf(sections);
    EXPECT_EQ(token->GetIndexSectionCursor(id).Get(), sections.Get());

    const std::string notFound = " cursor with ID=" + Quoted(id) + " is not found on middle-tier server";
    EXPECT_EQ(RaisedText([&] { token->GetIndexDescriptorCursor(id); }), "Index descriptor" + notFound);
    EXPECT_EQ(RaisedText([&] { token->GetIndexTermHitCursor(id); }), "Index DocumentHit" + notFound);
    EXPECT_EQ(RaisedText([&] { token->GetIndexQueryCursor(id); }), "Index query" + notFound);
    EXPECT_FALSE(token->CloseIndexDescriptorCursor(id));
    EXPECT_FALSE(token->CloseIndexTermHitCursor(id));
    EXPECT_FALSE(token->CloseIndexQueryCursor(id));

    EXPECT_TRUE(token->CloseIndexSectionCursor(id));
    EXPECT_FALSE(token->CloseIndexSectionCursor(id));
    EXPECT_EQ(RaisedText([&] { token->GetIndexSectionCursor(id); }), "Index section" + notFound);

    Holdwell::CoPtr<KelmarIdx::ISectionCursor> atEnd;
    token->OpenIndexSectionCursor(String(u"Tokens@Test"), KelmarNet::ocmEnd, atEnd);
    EXPECT_TRUE(atEnd->AtLast());
    EXPECT_EQ(token->GetIndexSectionCursor(IDOf(atEnd)).Get(), atEnd.Get());
}

TEST_F(TokenTest, AnUnknownIndexRaisesForEveryOpen)
{
    const NetClientTokenPtr token = world.Token();
    const std::string text = "Index with ID='X' is not found on middle-tier server";
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> sections;
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> descriptors;
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> hits;
    Holdwell::CoPtr<KelmarIdx::IQueryCursor> results;
    const String x(u"X");
    for (const auto& open : std::vector<std::function<void()>>{
             [&] { token->OpenIndex(x); },
             [&] { token->OpenIndexSectionCursor(x, KelmarNet::ocmBegin, sections); },
             [&] {
                 token->OpenIndexDescriptorCursor(x, world.index.Top(u"TI"), KelmarNet::ocmBegin,
                                                  descriptors);
             },
             [&] {
                 token->OpenNestedIndexDescriptorCursor(x, world.index.Top(u"HI"),
                                                        world.index.Term(u"HI", u"Europe"),
                                                        KelmarNet::ocmBegin, descriptors);
             },
             [&] {
                 token->OpenIndexTermHitCursor(x, world.index.Top(u"TI"), world.index.Term(u"TI", u"Abbey"),
                                               KelmarNet::ocmBegin, hits);
             },
             [&] {
                 token->OpenIndexQueryCursor(
                     x,
                     Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(KelmarIdx::IndexQuery::Create(
                         String(u"Title[TI] = 'Abbey'"), {}, KelmarIdx::ccCaseSensitive, {}, true)),
                     results);
             }})
        EXPECT_EQ(RaisedText(open), text);
    EXPECT_EQ(world.indexer->locks, 1);
    EXPECT_EQ(world.indexer->unlocks, 1) << "the query's hold ends with the failure";
}

TEST_F(TokenTest, DescriptorCursorsOpenAtTheTopOrBelowATermAndAMissingSectionOrTermAddsNothing)
{
    const NetClientTokenPtr token = world.Token();
    const String index(u"Tokens@Test");
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> titles;
    ASSERT_TRUE(token->OpenIndexDescriptorCursor(index, world.index.Top(u"TI"), KelmarNet::ocmBegin, titles));
    EXPECT_EQ(Text(titles->PeekDescriptor()->GetTermUnitText()), "Abbey");
    EXPECT_EQ(token->GetIndexDescriptorCursor(IDOf(titles)).Get(), titles.Get());
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> lastTitle;
    ASSERT_TRUE(
        token->OpenIndexDescriptorCursor(index, world.index.Top(u"TI"), KelmarNet::ocmEnd, lastTitle));
    EXPECT_EQ(Text(lastTitle->PeekDescriptor()->GetTermUnitText()), "Crown");

    // "Europe" at the top of HI, "Berlin" below it.
    Holdwell::CoPtr<KelmarIdx::IDescriptor> europe;
    {
        Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> top;
        ASSERT_TRUE(
            token->OpenIndexDescriptorCursor(index, world.index.Top(u"HI"), KelmarNet::ocmBegin, top));
        europe = top->PeekDescriptor();
        ASSERT_EQ(Text(europe->GetTermUnitText()), "Europe");
    }
    const KelmarIdx::DescriptorLocation below{Holdwell::CoPtrC<KelmarIdx::IDescriptor>(europe)};
    ASSERT_NE(below.GetParentDescriptorID(), 0);
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> refused;
    EXPECT_EQ(AssertedCondition(RaisedText(
                  [&] { token->OpenIndexDescriptorCursor(index, below, KelmarNet::ocmBegin, refused); })),
              "location.GetParentDescriptorID() == 0");
    EXPECT_TRUE(refused.IsNull());

    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> nested;
    ASSERT_TRUE(token->OpenNestedIndexDescriptorCursor(index, below, world.index.Term(u"HI", u"Europe"),
                                                       KelmarNet::ocmBegin, nested));
    EXPECT_EQ(Text(nested->PeekDescriptor()->GetTermUnitText()), "Berlin");
    EXPECT_EQ(token->GetIndexDescriptorCursor(IDOf(nested)).Get(), nested.Get());
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> nestedAtEnd;
    ASSERT_TRUE(token->OpenNestedIndexDescriptorCursor(
        index, world.index.Top(u"HI"), world.index.Term(u"HI", u"Europe"), KelmarNet::ocmEnd, nestedAtEnd));
    EXPECT_TRUE(nestedAtEnd->AtLast());
    EXPECT_EQ(Text(nestedAtEnd->PeekDescriptor()->GetTermUnitText()), "Berlin");

    // Nothing there: false, the cursor as it was.
    const KelmarIdx::DescriptorLocation missing(KelmarIdx::SectionSpec(String(u"Nowhere"), String(u"NO")), 0);
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> kept = titles;
    EXPECT_FALSE(token->OpenIndexDescriptorCursor(index, missing, KelmarNet::ocmBegin, kept));
    EXPECT_FALSE(token->OpenNestedIndexDescriptorCursor(index, missing, world.index.Term(u"HI", u"Europe"),
                                                        KelmarNet::ocmBegin, kept));
    EXPECT_FALSE(token->OpenNestedIndexDescriptorCursor(
        index, world.index.Top(u"HI"), world.index.Term(u"HI", u"europe"), KelmarNet::ocmBegin, kept))
        << "terms are found case-sensitively";
    EXPECT_EQ(kept.Get(), titles.Get());
}

TEST_F(TokenTest, TermHitAndQueryCursorsOpenOnTermsAndQueriesThatAreThere)
{
    const NetClientTokenPtr token = world.Token();
    const String index(u"Tokens@Test");
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> hits;
    ASSERT_TRUE(token->OpenIndexTermHitCursor(index, world.index.Top(u"PL"),
                                              world.index.Term(u"PL", u"Berlin"), KelmarNet::ocmBegin, hits));
    EXPECT_EQ(token->GetIndexTermHitCursor(IDOf(hits)).Get(), hits.Get());
    EXPECT_EQ(hits->MoveNext(5), 1) << "the one hit of document 1";
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> none;
    EXPECT_FALSE(token->OpenIndexTermHitCursor(index, world.index.Top(u"PL"),
                                               world.index.Term(u"PL", u"Paris"), KelmarNet::ocmBegin, none));
    EXPECT_TRUE(none.IsNull());

    const auto query = [](const char16_t* text) {
        return Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(
            KelmarIdx::IndexQuery::Create(String(text), {}, KelmarIdx::ccCaseSensitive, {}, true));
    };
    Holdwell::CoPtr<KelmarIdx::IQueryCursor> results;
    ASSERT_TRUE(token->OpenIndexQueryCursor(index, query(u"Title[TI] = 'Abbey'"), results));
    EXPECT_EQ(token->GetIndexQueryCursor(IDOf(results)).Get(), results.Get());
    EXPECT_TRUE(token->CloseIndexQueryCursor(IDOf(results)));
    Holdwell::CoPtr<KelmarIdx::IQueryCursor> empty;
    EXPECT_FALSE(token->OpenIndexQueryCursor(index, query(u""), empty)) << "an empty text runs no query";
    EXPECT_EQ(world.indexer->locks, 2);
    EXPECT_EQ(world.indexer->unlocks, 2);

    world.env->Withdraw<KelmarNetSrv::IIndexerThreadService>();
    EXPECT_EQ(RaisedText([&] { token->OpenIndexQueryCursor(index, query(u"Title[TI] = 'Abbey'"), results); }),
              "Service 'Holdwell::CoPtr<KelmarNetSrv::IIndexerThreadService>' is not supported.");
}

TEST_F(TokenTest, ARegisteredCloneIsFoundByItsOwnIDAndASecondRegistrationFailsTheAssertion)
{
    const NetClientTokenPtr token = world.Token();
    const String index(u"Tokens@Test");
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> sections;
    token->OpenIndexSectionCursor(index, KelmarNet::ocmBegin, sections);
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> descriptors;
    ASSERT_TRUE(
        token->OpenIndexDescriptorCursor(index, world.index.Top(u"TI"), KelmarNet::ocmBegin, descriptors));
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> hits;
    ASSERT_TRUE(token->OpenIndexTermHitCursor(index, world.index.Top(u"TI"),
                                              world.index.Term(u"TI", u"Crown"), KelmarNet::ocmBegin, hits));

    struct Case
    {
        const char* table;
        std::function<Holdwell::CoPtr<IUnknown>()> clone;
        std::function<void(const Holdwell::CoPtr<IUnknown>&)> add;
        std::function<Holdwell::CoPtr<IUnknown>(const String&)> get;
    };
    const Case cases[] = {
        {"m_IndexSectionCursors", [&] { return Holdwell::CoPtr<IUnknown>(sections->CreateClone()); },
         [&](const Holdwell::CoPtr<IUnknown>& c) {
             token->RegisterIndexSectionCursor(Holdwell::CoPtr<KelmarIdx::ISectionCursor>(c),
                                               token->OpenIndex(index));
         },
         [&](const String& id) { return Holdwell::CoPtr<IUnknown>(token->GetIndexSectionCursor(id)); }},
        {"m_IndexDescriptorCursors", [&] { return Holdwell::CoPtr<IUnknown>(descriptors->CreateClone()); },
         [&](const Holdwell::CoPtr<IUnknown>& c) {
             token->RegisterIndexDescriptorCursor(Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>(c),
                                                  token->OpenIndex(index));
         },
         [&](const String& id) { return Holdwell::CoPtr<IUnknown>(token->GetIndexDescriptorCursor(id)); }},
        {"m_IndexTermHitCursors", [&] { return Holdwell::CoPtr<IUnknown>(hits->CreateClone()); },
         [&](const Holdwell::CoPtr<IUnknown>& c) {
             token->RegisterIndexTermHitCursor(Holdwell::CoPtr<KelmarIdx::ITermHitCursor>(c),
                                               token->OpenIndex(index));
         },
         [&](const String& id) { return Holdwell::CoPtr<IUnknown>(token->GetIndexTermHitCursor(id)); }},
    };
    for (const Case& c : cases) {
        const Holdwell::CoPtr<IUnknown> clone = c.clone();
        c.add(clone);
        EXPECT_EQ(c.get(IDOf(clone)).Get(), clone.Get()) << c.table;
        EXPECT_EQ(AssertedCondition(RaisedText([&] { c.add(clone); })),
                  std::string("!") + c.table + ".Find(IObjectWithIDPtrC(pCursor)->GetID(), pCur)");
    }
    EXPECT_EQ(token->GetIndexSectionCursor(IDOf(sections)).Get(), sections.Get()) << "the original stays";
}

// ---- the transaction connection at the end -----------------------------------------------

// The transaction steps the connection logs.
struct TransactionLog
{
    void OnLog(const Tablora::IEventLog*, const Tablora::StringA& entry)
    {
        const std::string text(entry.c_str(), static_cast<std::size_t>(entry.Length()));
        if (text.rfind("RollbackTransaction(", 0) == 0)
            rollbacks.push_back(text.substr(text.find("TransactionLevel=")));
    }
    std::vector<std::string> rollbacks;
};

TEST_F(TokenTest, AnOpenTransactionIsRolledBackLevelByLevelAndItsConnectionGoesBackToThePool)
{
    const Holdwell::CoPtr<Tablora::IConnectionPool> pool = world.serverSession->pool;
    const Holdwell::CoPtr<Tablora::IConnection> connection = pool->ObtainConnection();
    connection->ExecuteCommand(String(u"CREATE TABLE T (N INTEGER)"));
    TransactionLog log;
    const Holdwell::CoPtr<Tablora::DBConnection> db(connection);
    Tablora::OnLogHandler handler;
    handler.Bind<TransactionLog, &TransactionLog::OnLog>(&log);
    db->SetOnLog(handler);
    db->SetLoggingEnabled(true);
    connection->BeginTransaction();
    connection->ExecuteCommand(String(u"INSERT INTO T (N) VALUES (1)"));
    connection->BeginTransaction();
    connection->ExecuteCommand(String(u"INSERT INTO T (N) VALUES (2)"));
    {
        NetClientTokenPtr token = world.Token();
        token->SetTransactionedConnection(connection);
        EXPECT_EQ(token->GetTransactionedConnection().Get(), connection.Get());
        EXPECT_EQ(RaisedText([&] { pool->ObtainConnection(); }),
                  "Maximum number of opened connections reached. Cannot create a new connection.")
            << "the pool's one connection is the client's";
    }
    EXPECT_EQ(log.rollbacks, (std::vector<std::string>{"TransactionLevel=1)", "TransactionLevel=0)"}));
    db->SetLoggingEnabled(false);
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(pool->ObtainConnection().Get(), connection.Get()) << "free again";
    EXPECT_EQ(pool->GetConnectionCount(), 1);
    const Holdwell::CoPtr<Tablora::IRecordset> rows = connection->OpenRecordset(
        String(u"SELECT COUNT(*) FROM T"), adOpenStatic, adLockReadOnly, adUseClient);
    EXPECT_EQ(Tablora::GetIntValue(Tablora::FieldsC(rows->GetFields()), 0), 0);
    pool->ReturnConnection(connection);
}

TEST(TokenEnd, AFailedRollbackIsDropped)
{
    KelmarTest::ScriptedDatabase db;
    const Holdwell::CoPtr<Tablora::IConnectionPool> pool = Tablora::CreateConnectionPool(1, 100);
    pool->Logon(Lexmoor::ConnectionString(
                    String(KelmarTest::ScriptedDatabase::ConnectionString(u"SQLOLEDB").c_str())),
                {});
    const Holdwell::CoPtr<Holdwell::UnknownImplT<PoolSession>> session(
        new Holdwell::UnknownImplT<PoolSession>);
    session->pool = pool;
    const TokenEnvironmentPtr env(new Holdwell::UnknownImplT<TokenEnvironment>);
    env->Offer(Holdwell::CoPtr<KelmarNetSrv::IServerSession>(session));
    const Holdwell::CoPtr<Tablora::IConnection> connection = pool->ObtainConnection();
    connection->BeginTransaction();
    db.Fail(u"ROLLBACK", E_FAIL, u"The link to the server is gone.");
    {
        NetClientTokenPtr token(
            new NetClientToken(env.Get(), KelmarUser::UserID(String(u"kim")), String(u"S")));
        token->SetTransactionedConnection(connection);
        EXPECT_NO_THROW(token = nullptr);
    }
    bool rolledBack = false;
    for (const auto& call : db.Calls())
        rolledBack = rolledBack || call.text == u"ROLLBACK";
    EXPECT_TRUE(rolledBack);
    env->Clear();
    pool->Logoff();
}

// ---- threads -----------------------------------------------------------------------------

// Eight threads register and drop document clients, refresh the token, open, clone,
// register and close cursors on one token while two more ask who is a client of what.
TEST_F(TokenTest, ConcurrencyRequestsOfOneClientShareItsToken)
{
    const NetClientTokenPtr token = world.Token();
    const String index(u"Tokens@Test");
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> askers;
    for (int a = 0; a < 2; ++a)
        askers.emplace_back([&] {
            while (!stop) {
                ClientDocuments(*token, Range(1, 9999), dctAny);
                token->IsDocumentClient(Key(1), dctEdit);
                token->IdleTimeExceeds(Ticks(kMillisecond));
            }
        });
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&, w] {
            try {
                for (int i = 0; i < 50; ++i) {
                    const DocKey key = Key(w * 100 + i);
                    token->RegisterDocumentClient(key, i % 2 ? dctEdit : dctReadOnly);
                    token->UpdateLastUsedTime();
                    Holdwell::CoPtr<KelmarIdx::ISectionCursor> cursor;
                    token->OpenIndexSectionCursor(index, KelmarNet::ocmBegin, cursor);
                    const Holdwell::CoPtr<KelmarIdx::ISectionCursor> clone = cursor->CreateClone();
                    token->RegisterIndexSectionCursor(clone, token->OpenIndex(index));
                    if (token->GetIndexSectionCursor(IDOf(clone)).Get() != clone.Get() ||
                        !token->CloseIndexSectionCursor(IDOf(cursor)) ||
                        !token->CloseIndexSectionCursor(IDOf(clone)))
                        ++failures;
                    if (i % 3 == 0)
                        token->UnRegisterDocumentClient(key);
                }
            } catch (...) {
                ++failures;
            }
        });
    for (std::thread& t : workers)
        t.join();
    stop = true;
    for (std::thread& t : askers)
        t.join();
    EXPECT_EQ(failures, 0);
    // 50 keys per worker, every third dropped: 33 stay.
    EXPECT_EQ(ClientDocuments(*token, Range(0, 9999), dctAny).size(), 8u * 33u);
}

} // namespace
} // namespace KelmarNetSrvTest
