// The "Kelmar/KeyService" handler on an SQLite file, against the SQL store's local
// key service.
#include "kelmardb_keyranges_testing.h"

#include <kelmardb_dbkeyservice.h>
#include <kelmardb_requesthandlers.h>

#include <Tablora_DynamicRequests.h>

#include <Askwell_RequestInterfaces.h>

#include <kelmar/testing/ResourceLanguage.h>

namespace KelmarDBTest {
namespace {

using KelmarTest::RaisedText;
using RequestPtr = Holdwell::CoPtr<Askwell::IDynamicRequest>;

// A client agent that may be an administrator.
class Agent : public KelmarTest::ClientAgent
{
public:
    // Read afresh at each call, so a test can change the agent's role after SetUp has offered it
    // to the environment.
    bool IsClientAdmin() const override { return admin; }
    bool admin = false;
};

// Drives the handler the way a client would: a request made by the dynamic request service is
// matched to the handler by its URI and executed, and the tests then read the effect from the
// tables over the fixture's own connection.
class KeyServiceHandler : public KeyRangeStore
{
protected:
    void SetUp() override
    {
        // Must come first: it makes the session, the connection and the key-range tables that the
        // lines below and the tests use.
        KeyRangeStore::SetUp();
        DocEnvironment& environment = *session->environment;
        keys = KelmarDB::CreateKeyService(&environment);
        agent = Holdwell::CoPtr<Agent>(new Holdwell::UnknownImplT<Agent>);
        agent->userID = u"U-KIM";
        // The environment's agent makes way for the test's own, whose user and admin flag the
        // tests control.
        environment.RemoveAgent();
        // The cast picks the interface that belongs to the uuid; what is offered has to be a
        // pointer to that interface, not to the implementing class.
        environment.Offer(uuidT<KelmarUser::IClientAgent>::uuid(),
                          static_cast<KelmarUser::IClientAgent*>(agent.Get()));
        environment.Offer(uuidT<KelmarDoc::ILocalKeyService>::uuid(), keys.Get());
        service = Tablora::CreateDynamicRequestService(&environment);
        // The name bound here has to equal the URI that Run sets, or the requests would not find
        // the handler.
        Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(service)->BindHandler(
            u"Kelmar/KeyService", KelmarDB::CreateDynamicRequestHandler_KeyService(&environment));
    }
    void TearDown() override
    {
        // The service, the key service and the agent go before the base fixture's part, because
        // they were set up on the session's environment.
        service = nullptr;
        keys = nullptr;
        agent = nullptr;
        KeyRangeStore::TearDown();
    }
    // Returns the request after it has run, so that the caller can read its results. An exception
    // raised by the handler leaves through here, which the tests of refusals rely on.
    RequestPtr Run(const char16_t* name,
                   std::initializer_list<std::pair<const char16_t*, ZEPT::VariantValue>> params)
    {
        const RequestPtr request = service->CreateRequest();
        request->SetURI(u"Kelmar/KeyService");
        request->SetName(name);
        for (const auto& [key, value] : params)
            request->SetParam(key, value);
        request->Execute();
        return request;
    }
    // The result names in their order.
    static Strings ResultNames(const RequestPtr& request)
    {
        // A request without a result object gives an empty list, just as one with no entries does;
        // the tests read an empty list as "no range found".
        Strings names;
        const auto results = request->GetResults();
        if (!results)
            return names;
        for (auto it = results->PropertiesBegin(); !it.AtEnd(); it.Next())
            names.push_back(Text(it.c_At().first));
        return names;
    }
    // Writes the row directly, without the overlap checks of an allocation. The suffix goes on
    // both keys and into SUFFIX: (1, 10, "X") stores the texts of keys 1 and 10 with an X
    // appended, and X as SUFFIX. Without a suffix that column gets a blank, as does CURRENTKEY in
    // either case, which is how allocated rows look too.
    void Range(const char16_t* user, int first, int last, const char* suffix = "")
    {
        connection->ExecuteCommand(
            u"INSERT INTO KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, "
            u"SUFFIX) VALUES ('" +
            String(user) + u"', 'DOC', '" + Wide(DocKeyText(first) + suffix) + u"', '" +
            Wide(DocKeyText(last) + suffix) + u"', ' ', 1, '" + Wide(*suffix ? suffix : " ") + u"')");
    }
    static ZEPT::VariantValue V(const char16_t* text) { return ZEPT::VariantValue(String(text)); }
    static ZEPT::VariantValue V(const std::string& text) { return ZEPT::VariantValue(Wide(text)); }

    // Kept as a member because the tests also call the service directly, past the handler.
    Holdwell::CoPtr<KelmarDoc::ILocalKeyService> keys;
    Holdwell::CoPtr<Agent> agent;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> service;
};

TEST_F(KeyServiceHandler, FindsTheRangeOfADocumentKey)
{
    Range(u"U-ANNA", 1, 10, "X");
    // Key 50 lies outside 1 to 10, so there is nothing to return.
    EXPECT_TRUE(ResultNames(Run(u"FindKeyRangeByDocKey", {{u"Key", V(DocKeyText(50))}})).empty());
    // Without "IgnoreSuffix" a range of another suffix matches.
    const RequestPtr found = Run(u"FindKeyRangeByDocKey", {{u"Key", V(DocKeyText(5) + "X")}});
    // The comparison covers the order of the results as well as their names.
    EXPECT_EQ(ResultNames(found),
              (Strings{"Result", "UserID", "MinKey", "MaxKey", "CurrentKey", "IsActive"}));
    String user;
    ZEPT::Convert(user, found->GetResult(u"UserID"));
    EXPECT_EQ(Text(user), "U-ANNA");
    EXPECT_FALSE(ResultNames(Run(u"FindKeyRangeByDocKey", {{u"Key", V(DocKeyText(5))}})).empty());
    // With the flag set to false the suffix has to match: key 5 misses the X range, while 5X in
    // the next check finds it.
    EXPECT_TRUE(ResultNames(Run(u"FindKeyRangeByDocKey",
                                {{u"Key", V(DocKeyText(5))}, {u"IgnoreSuffix", ZEPT::VariantValue(false)}}))
                    .empty());
    EXPECT_FALSE(ResultNames(Run(u"FindKeyRangeByDocKey", {{u"Key", V(DocKeyText(5) + "X")},
                                                           {u"IgnoreSuffix", ZEPT::VariantValue(false)}}))
                     .empty());
    // Checks only that this request answers without results, not what the setting does to later
    // lookups.
    EXPECT_TRUE(ResultNames(Run(u"SetIgnoreKeySuffixes", {{u"Value", ZEPT::VariantValue(true)}})).empty());
}

TEST_F(KeyServiceHandler, StoresACurrentKeyOfAValidRangeOnly)
{
    Range(u"U-ANNA", 1, 10);
    // User, MinKey and MaxKey together name the stored row; key 4 lies inside its range of 1 to
    // 10.
    Run(u"SetCurrentKeyForKeyRange", {{u"Key", V(DocKeyText(4))},
                                      {u"UserID", V(u"U-ANNA")},
                                      {u"MinKey", V(DocKeyText(1))},
                                      {u"MaxKey", V(DocKeyText(10))}});
    EXPECT_EQ(Rows(*connection, u"SELECT CURRENTKEY FROM KEY_RANGES"), Strings{DocKeyText(4)});
    // The same request with the ends swapped, 10 to 1, is not a valid range. The expected text is
    // the condition itself as it appears in the message, so rewording that condition in the
    // library means changing it here.
    EXPECT_NE(RaisedText([&] {
                  Run(u"SetCurrentKeyForKeyRange", {{u"Key", V(DocKeyText(4))},
                                                    {u"UserID", V(u"U-ANNA")},
                                                    {u"MinKey", V(DocKeyText(10))},
                                                    {u"MaxKey", V(DocKeyText(1))}});
              }).find("!keyRange.IsEmpty() && keyRange.IsValidRange()"),
              std::string::npos);
}

TEST_F(KeyServiceHandler, OwnerUpdatesAreForAdministrators)
{
    Range(u"U-ANNA", 1, 10);
    // Keys 1, 5 and 10 lie in the range, both ends included; 11 is the first key beyond it.
    for (int i : {1, 5, 10, 11})
        AddDeed(*connection, i, DocKeyText(i));
    // Every deed starts with an owner other than U-ANNA, so that a change made for her range
    // shows.
    connection->ExecuteCommand(String(u"UPDATE KDBDOC_DEEDS SET OWNERID='U-KIM'"));
    const auto owners = [&] {
        return Rows(*connection, u"SELECT DOCKEY, OWNERID FROM KDBDOC_DEEDS ORDER BY DOCKEY");
    };
    const Strings before = owners();
    // The agent is no administrator yet. The refusal must also leave the rows as they were, which
    // the comparison after it checks.
    EXPECT_EQ(RaisedText([&] {
                  Run(u"UpdateAllDocumentsOwnerFromKeyRange", {{u"UserId", V(u"U-ANNA")}});
              }),
              "Only an administrator may change the owners of documents.");
    EXPECT_EQ(owners(), before);
    agent->admin = true;
    // U-KIM has no key range, so the request goes through and the rows stay equal to the first
    // reading.
    Run(u"UpdateDocumentsOwnerFromKeyRange", {{u"UserId", V(u"U-KIM")}, {u"DocumentDefID", V(u"DOC")}});
    EXPECT_EQ(owners(), before);
    // The user whose ranges are read becomes the owner: deeds 1, 5 and 10 pass to U-ANNA and 11
    // stays with U-KIM.
    Run(u"UpdateDocumentsOwnerFromKeyRange", {{u"UserId", V(u"U-ANNA")}, {u"DocumentDefID", V(u"DOC")}});
    EXPECT_EQ(owners(), (Strings{DocKeyText(1) + "|U-ANNA", DocKeyText(5) + "|U-ANNA",
                                 DocKeyText(10) + "|U-ANNA", DocKeyText(11) + "|U-KIM"}));
}

TEST_F(KeyServiceHandler, RefusesAnUnsafeTableNameBeforeAnyStatement)
{
    // Gets the request past the administrator check, so that the refusal seen is the one about the
    // table name.
    agent->admin = true;
    Range(u"U-ANNA", 1, 10);
    const Holdwell::CoPtr<EvilDefinitionSet> evil(new Holdwell::UnknownImplT<EvilDefinitionSet>);
    // The key service was created in SetUp, yet it must meet these definitions: it has to look
    // them up in the environment when called, not keep those it started with.
    session->environment->definitions = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(evil);
    // Read before the log starts, so that this query cannot count as a statement of the requests
    // under test.
    const Strings before = Rows(*connection, u"SELECT * FROM KEY_RANGES");
    StatementLog log(*connection);
    const std::string update = RaisedText([&] {
        Run(u"UpdateDocumentsOwnerFromKeyRange", {{u"UserId", V(u"U-ANNA")}, {u"DocumentDefID", V(u"DOC")}});
    });
    EXPECT_EQ(update, kEvilTableRefused);
    Faulter::ExceptionInfoPtr error;
    // Called directly, the service reports the refusal through `error` and a null range instead of
    // raising it; the text must be the same as through the handler.
    EXPECT_FALSE(keys->AllocateKeyRange(URange(u"U-ANNA", 20, 30), false, error));
    ASSERT_TRUE(error);
    EXPECT_EQ(std::string(error->GetMessage()), update);
    // Checked before the rows are read again below, since that query runs on the logged
    // connection.
    EXPECT_TRUE(log.lines.empty());
    session->environment->definitions = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions);
    EXPECT_EQ(Rows(*connection, u"SELECT * FROM KEY_RANGES"), before);
}

} // namespace
} // namespace KelmarDBTest
