// The security service of a client session: its cache of the permissions the server
// reported. At the scripted peer: the requests it sends and spares, the lock record it
// hands to the document service, and the places that empty it. Against the real
// document server on loopback: the permissions of an owner and of another user as the
// documents' permission lists give them, and a save that drops the saved document's
// record.
#include "kelmarnetcli_SessionTestSupport.h"
#include "kelmarnetcli_storecases.h"

#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_netdocumentservicebase.h>
#include <kelmarnetcli_netqueryservice.h>
#include <kelmarnetcli_netsecurityservice.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarDef_XMLDefReader.h>
#include <kelmar/testing/LoopbackKelmarServer.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace StoreCases = KelmarNetCliTest::StoreCases;
using KelmarTest::AssertionHead;
using KelmarTest::LoopbackKelmarServer;
using KelmarTest::RaisedText;
using DocKey = KelmarDef::DocKey;
using PermissionsPtr = NetSecurityService::PermissionsPtr;

// The keys are eight characters of name, padded with blanks, and eight digits. The SQL statements
// of the loopback fixture spell out the same text, so both must be changed together.
const DocKey kFirst(u"DOC     00000001");
const DocKey kSecond(u"DOC     00000002");

// "RWrwC": read, write, everybody reads, everybody writes, changes permissions; "-"
// for each no; "<none>" for no record.
std::string Rights(const PermissionsPtr& p)
{
    // No record must look different from a record that grants nothing, which reads "-----".
    if (p.IsNull())
        return "<none>";
    return std::string(p->CanRead() ? "R" : "-") + (p->CanWrite() ? "W" : "-") +
           (p->CanEveryoneRead() ? "r" : "-") + (p->CanEveryoneWrite() ? "w" : "-") +
           (p->CanChangePermission() ? "C" : "-");
}

// The arguments come in the order user, everyone, although the attributes are written the other
// way round. The lock's user is always U-BEA.
std::string AccessInfo(const std::string& lockState, const std::string& user, const std::string& everyone,
                       const std::string& canChange)
{
    return "<DocumentInfo><LockInfo LockState=\"" + lockState +
           "\" UserID=\"U-BEA\"/><SecurityInfo "
           "EveryoneAccess=\"" +
           everyone + "\" UserAccess=\"" + user + "\" CanChangePermission=\"" + canChange +
           "\"/></DocumentInfo>";
}

// A session that adopted a connection logged on at the scripted peer; the peer answers
// the access-information requests with a record locked by bea, in which the user may
// write, everybody read and the user change permissions.
class SecurityServiceScripted : public SessionTestBase
{
protected:
    // Two scripts in turn: the first serves the logon, the second replaces it once the connection
    // is open. It answers every other type of request with an empty success.
    SecurityServiceScripted()
    {
        server.SetScript(LogonScript());
        session = Session::CreateSession();
        session->GetConnectionService_()->SetNetConnection(OpenAt(server));
        server.SetScript([](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
            response =
                ScriptedKelmarServer::Success(request, Type(request) == "GetDocumentAccessInfo"
                                                           ? AccessInfo("lsReadOnly", "Write", "Read", "true")
                                                           : std::string());
        });
    }

    NetSecurityService& Security() const { return *session->GetSecurityService_(); }
    // The access-information requests sent so far.
    int Asked() const
    {
        // Counts by the type named in the body, so that requests of the logon or of other services
        // don't disturb the tests. Each comparison adds 0 or 1.
        int asked = 0;
        for (const std::string& received : server.Received())
            asked += BodyOf(received).find(" Type=\"GetDocumentAccessInfo\"") != std::string::npos;
        return asked;
    }
    // Returns the record, which stays null if the service sets none. The service's own answer goes
    // to found only when the caller asks for it.
    PermissionsPtr Find(const DocKey& key, bool* found = nullptr) const
    {
        PermissionsPtr permissions;
        const bool answered = Security().FindDocumentSecurityData(key, permissions);
        if (found)
            *found = answered;
        return permissions;
    }

    ScriptedKelmarServer server;
    SessionPtr session;
};

TEST_F(SecurityServiceScripted, TheSessionHoldsTheClientsQueryAndSecurityServices)
{
    EXPECT_NE(dynamic_cast<NetQueryService*>(session->GetQueryService().Get()), nullptr);
    ASSERT_FALSE(session->GetSecurityService_().IsNull());
    // Both pointers are brought to the base type before they are compared, so the test asks
    // whether the two getters give the same object, whatever type each one returns.
    EXPECT_EQ(static_cast<KelmarDoc::SecurityService*>(session->GetSecurityService_().Get()),
              session->GetSecurityService().Get());
    EXPECT_EQ(Security().GetSession().Get(), static_cast<KelmarDoc::Session*>(session.Get()));
    EXPECT_EQ(Security().GetConnection().Get(), session->GetConnection().Get());
}

TEST_F(SecurityServiceScripted, TheFirstLookUpAsksTheServerAndTheNextAreAnsweredFromTheCache)
{
    bool found = false;
    const PermissionsPtr first = Find(kFirst, &found);
    EXPECT_TRUE(found);
    // The peer reports Write for the user and Read for everyone. The user's read right stays "-":
    // Write alone isn't taken to include it.
    EXPECT_EQ(Rights(first), "-Wr-C");
    EXPECT_EQ(Asked(), 1);
    EXPECT_EQ(BodyLines(server.Received().back()), "  <Document Key=\"DOC     00000001\"/>\r\n");
    const PermissionsPtr again = Find(kFirst, &found);
    EXPECT_TRUE(found);
    // The same address, not just equal rights: the cache hands out the record it holds and builds
    // no new one.
    EXPECT_EQ(again.Get(), first.Get());
    EXPECT_EQ(Asked(), 1);

    // The lock record of the same answer is the document service's, fresh.
    KelmarDoc::DocumentLockInfo lock;
    // One answer carries both the lock and the permissions, and the security service passes the
    // lock on. The count stays at 1 because this lookup finds it there.
    EXPECT_TRUE(session->GetDocumentService()->FindDocumentLockInfo({}, kFirst, lock));
    EXPECT_EQ(Asked(), 1);
    EXPECT_EQ(lock.GetLockState(), KelmarDoc::lsReadOnly);
    EXPECT_EQ(Text(Str(lock.GetUserID().Get())), "U-BEA");
    // The peer's answer contains no date, so this one was set on the client's side.
    EXPECT_FALSE(lock.GetAssignDate().IsEmpty());

    // A record of a cached key does not replace it.
    Security().AddDocumentPermissions(
        KelmarNet::NetDocumentAccessPermissions::Default(kFirst, KelmarDef::Full));
    EXPECT_EQ(Find(kFirst).Get(), first.Get());
    EXPECT_EQ(Asked(), 1);
}

// The opposite direction to the test before: the document service asks first, and the permissions
// in that answer spare the security service its own request.
TEST_F(SecurityServiceScripted, TheDocumentServicesLockLookUpFillsTheCache)
{
    KelmarDoc::DocumentLockInfo lock;
    EXPECT_TRUE(session->GetDocumentService()->FindDocumentLockInfo({}, kSecond, lock));
    EXPECT_EQ(Asked(), 1);
    EXPECT_EQ(Rights(Find(kSecond)), "-Wr-C");
    EXPECT_EQ(Asked(), 1);
}

// InvalidateCachedSecurityInfo_ returns true only if it removed a record, so it also serves as a
// way to see what the cache holds without sending anything.
TEST_F(SecurityServiceScripted, OnlyAKnownKeysRecordGoesAndAnEmptySavedDocumentDropsNothing)
{
    EXPECT_FALSE(Security().InvalidateCachedSecurityInfo_(kFirst));
    Find(kFirst);
    Find(kSecond);
    EXPECT_FALSE(Security().InvalidateCachedSecurityInfo_(DocKey(u"DOC     00000009")));
    Security().DoAfterSaveDocument(KelmarDoc::PersistentDocumentPtr());
    Find(kFirst);
    Find(kSecond);
    // The two lookups at the start made the two requests. Neither the unknown key nor the empty
    // document removed a record, so the repeated lookups added none.
    EXPECT_EQ(Asked(), 2);
    EXPECT_TRUE(Security().InvalidateCachedSecurityInfo_(kFirst));
    // The record is already gone after the first call, so a second one for the same key reports
    // false.
    EXPECT_FALSE(Security().InvalidateCachedSecurityInfo_(kFirst));
    Find(kSecond);
    EXPECT_EQ(Asked(), 2);
    Find(kFirst);
    // Only the removed key is asked for again, which makes the third request; the second key was
    // still answered from the cache just before.
    EXPECT_EQ(Asked(), 3);
}

TEST_F(SecurityServiceScripted, TheSessionsDiscardAndLogoffEmptyTheCache)
{
    // The other services of the session are recording stand-ins, which send nothing.
    Record();
    CurrentMakers().securityService = Makers::Defaults().securityService;
    CurrentMakers().documentService = Makers::Defaults().documentService;
    session = Session::CreateSession();
    session->GetConnectionService_()->SetNetConnection(OpenAt(server));
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> events{Holdwell::CoPtr<IUnknown>(session->GetServices())};
    // Each round fills the cache again before it empties it. The session's logoff must stay last,
    // because the lookups of a round after it would have no open connection.
    const struct
    {
        const char* name;
        std::function<void()> empty;
    } discards[] = {
        {"ISession::DiscardCache",
         [&] { session->GetServices()->GetService<KelmarDoc::ISession>()->DiscardCache(); }},
        {"BeforeLogoff", [&] { events->BeforeLogoff(); }},
        {"DiscardCache", [&] { Security().DiscardCache(); }},
        {"DoAfterLogoff", [&] { Security().DoAfterLogoff(); }},
        {"the session's logoff", [&] { session->Logoff(); }},
    };
    for (const auto& discard : discards) {
        Find(kFirst);
        Find(kSecond);
        discard.empty();
        // False means that there was nothing left to remove. A lookup would not do as a check
        // here, because it would fill the cache again.
        EXPECT_FALSE(Security().InvalidateCachedSecurityInfo_(kFirst)) << discard.name;
        EXPECT_FALSE(Security().InvalidateCachedSecurityInfo_(kSecond)) << discard.name;
    }
}

TEST_F(SecurityServiceScripted, NoOpenConnectionAnswersFalseAndAnErrorLeavesTheCacheAsItWas)
{
    const SessionPtr unconnected = Session::CreateSession();
    // Starts as a real record, so that the null expected below proves that the call resets its
    // output when there is no connection.
    PermissionsPtr permissions = KelmarNet::NetDocumentAccessPermissions::Default(kFirst, KelmarDef::Full);
    const std::size_t before = server.Count();
    EXPECT_FALSE(unconnected->GetSecurityService_()->FindDocumentSecurityData(kFirst, permissions));
    EXPECT_TRUE(permissions.IsNull());
    EXPECT_EQ(server.Count(), before);

    server.SetScript([](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
        response = ScriptedKelmarServer::Answer("<Response RequestID=\"" +
                                                ScriptedKelmarServer::EnvelopeAttribute(request, "ID") +
                                                "\" Result=\"Error\"><Error Code=\"4\" Message=\"unknown\"/>"
                                                "</Response>");
    });
    // The server's error is raised with its own code and not turned into false. The check after it
    // shows that no record was kept for the key.
    EXPECT_EQ(KelmarTest::RaisedCode([&] { Find(kFirst); }), 4);
    EXPECT_FALSE(Security().InvalidateCachedSecurityInfo_(kFirst));
}

TEST_F(SecurityServiceScripted, ProgramErrorsAreTheirAssertions)
{
    const struct
    {
        const char* condition;
        std::function<void()> call;
    } cases[] = {
        {"!pPermissions.IsEmpty()", [&] { Security().AddDocumentPermissions(PermissionsPtr()); }},
        {"pSession != NULL", [] { NetSecurityService unowned(nullptr); }},
    };
    for (const auto& row : cases) {
        const std::string raised = RaisedText(row.call);
        EXPECT_EQ(raised.rfind(AssertionHead(row.condition), 0), 0u) << row.condition << "\n" << raised;
    }
}

// ---- against the real server ----------------------------------------------------------------

// The server with kim and bea; the first deed kim's with bea allowed to read, the
// second bea's with kim allowed nothing.
class SecurityServiceLoopback : public ::testing::Test
{
protected:
    // The deeds are stored first, because the updates of the owner need rows to work on. The
    // permission of kim on the second deed is an entry of its own that says None, not a missing
    // entry.
    SecurityServiceLoopback() : server({{"U-KIM", "kim", "secret"}, {"U-BEA", "bea", "secret"}})
    {
        server.Start();
        StoreCases::StoreDeed(server, {"first"}, {}, kFirst);
        StoreCases::StoreDeed(server, {"second"}, {}, kSecond);
        server.Execute("UPDATE KNS_DEEDS SET OWNERID = 'U-KIM' WHERE DOCKEY = 'DOC     00000001'");
        server.Execute("UPDATE KNS_DEEDS SET OWNERID = 'U-BEA' WHERE DOCKEY = 'DOC     00000002'");
        Permit(kFirst, "U-KIM", KelmarDef::Full);
        Permit(kFirst, "U-BEA", KelmarDef::Read);
        Permit(kSecond, "U-BEA", KelmarDef::Full);
        Permit(kSecond, "U-KIM", KelmarDef::None);
        definitions = server.ReadDefinitions();
    }

    // Writes straight into the store's permission table, so the server later reads the entry as it
    // would read any other. The access type is stored as its number.
    void Permit(const DocKey& key, const std::string& user, KelmarDef::AccessType access)
    {
        server.Execute(
            "INSERT INTO DOCUMENT_PERMISSIONS2 (DOCKEY, SID_TYPE, SID_VALUE, ACCESS_TYPE) VALUES ('" +
            Text(Str(key.GetText())) + "', 0, '" + user + "', " + std::to_string(access) + ")");
    }

    static PermissionsPtr Find(const SessionPtr& session, const DocKey& key)
    {
        PermissionsPtr permissions;
        EXPECT_TRUE(session->GetSecurityService_()->FindDocumentSecurityData(key, permissions));
        return permissions;
    }

    LoopbackKelmarServer server;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
};

// Every lookup is the first of its session for that key, so each one costs exactly one request.
// The two sessions have separate caches: bea's lookup of the first deed asks again after kim's.
TEST_F(SecurityServiceLoopback, OwnersAndOtherUsersGetWhatThePermissionListsSay)
{
    const SessionPtr kim = StoreCases::LogOn(server, "kim", "secret", definitions);
    const SessionPtr bea = StoreCases::LogOn(server, "bea", "secret", definitions);
    const struct
    {
        // References to the sessions above and to the constant keys, so the sessions have to be
        // declared before this table.
        const SessionPtr& session;
        const char* user;
        const DocKey& key;
        const char* rights;
    } cases[] = {
        {kim, "kim", kFirst, "RWrwC"},
        {bea, "bea", kFirst, "R-rw-"},
        {bea, "bea", kSecond, "RWrwC"},
        {kim, "kim", kSecond, "--rw-"},
    };
    for (const auto& c : cases) {
        const int before = server.RequestCount();
        EXPECT_EQ(Rights(Find(c.session, c.key)), c.rights) << c.user << " " << Text(Str(c.key.GetText()));
        EXPECT_EQ(server.RequestCount(), before + 1) << c.user;
    }
}

TEST_F(SecurityServiceLoopback, ASaveDropsTheSavedDocumentsRecordAndTheLogoffAllOfThem)
{
    const SessionPtr kim = StoreCases::LogOn(server, "kim", "secret", definitions);
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    ASSERT_TRUE(definitions->FindDocumentDef(u"DOC", def));
    KelmarDoc::PersistentDocumentPtr first;
    ASSERT_TRUE(kim->GetDocumentService()->FindDocumentByKey(def, kFirst, first, {}, false));
    // Both records must be in the cache before the save; otherwise the test couldn't tell a
    // dropped record from one that was never there.
    const PermissionsPtr before = Find(kim, kFirst);
    Find(kim, kSecond);

    first->GetRootBlock()->SetChildFieldValue(u"TITLE", WStr(u"changed"));
    first->Save(Markwell::XMLUTF8);
    // Counted after the save, so that the requests of the save itself are left out.
    int requests = server.RequestCount();
    EXPECT_EQ(Rights(Find(kim, kSecond)), "--rw-");
    // The save concerned the first deed only, so the record of the second is still answered from
    // the cache.
    EXPECT_EQ(server.RequestCount(), requests);
    const PermissionsPtr after = Find(kim, kFirst);
    EXPECT_EQ(server.RequestCount(), requests + 1);
    // The old record is still held by the variable before, so its address can't have been used
    // again: a different address means a new record.
    EXPECT_NE(after.Get(), before.Get());
    // The title was changed and not the permissions, so the new record says the same as the old
    // one.
    EXPECT_EQ(Rights(after), "RWrwC");

    kim->Logoff();
    // Asks the cache directly, since after the logoff there is no connection left for a lookup.
    EXPECT_FALSE(kim->GetSecurityService_()->InvalidateCachedSecurityInfo_(kFirst));
    EXPECT_FALSE(kim->GetSecurityService_()->InvalidateCachedSecurityInfo_(kSecond));
}

} // namespace
