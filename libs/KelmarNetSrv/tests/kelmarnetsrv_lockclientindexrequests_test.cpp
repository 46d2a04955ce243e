// The document-lock, document-client and index open, close and discovery requests over
// real HTTP on loopback, against a started server on an SQLite file whose live global
// index "Main" is kept by the background indexer, with logged-on clients: "otto", who
// saved the deeds, "wolf", whose rights the tests narrow per deed, and "kim", who acts
// as "team".
#include "kelmarnetsrv_documenttesting.h"
#include "kelmarnetsrv_indexservicetesting.h"

#include <kelmarnetsrv_serverlimits.h>

#include <vosk_Arrays.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using namespace KelmarNetSrvTest;

const std::string kEmptyAnswer = "<Response Result=\"Success\"></Response>";

// Brings up the server, the index and three logged-on clients for each test, and gives the helpers
// that build request bodies, read the tables and count lines of the log. The tests compare three
// things after a request: the answer, the row in the store and what was queued for indexing.
class LockClientIndexRequests : public ::testing::Test, public IndexServiceStore
{
protected:
    // The order counts: limits before the start, the index before its thread, and the clients
    // last, once there is a server to log on to.
    void SetUp() override
    {
        // Small, so that a test reaches the bound.
        KelmarNetSrv::ServerLimits limits;
        // RegistrationsNeedTheirRightAndAreBounded counts on exactly 3 and has the number in its
        // expected message. No other test here has a client hold more than that.
        limits.MaxDocumentClientsPerClient = 3;
        server->SetServerLimits(limits);
        Start();
        // NoIndexes clears the flag in its constructor, which runs before SetUp, so its server
        // starts without a registered index and without the indexer thread.
        if (withIndex) {
            Register("Main", true, "Main index");
            Indexes()->StartIndexerThread();
            // Without a running indexer, the tests that wait for its log lines could not get them,
            // so SetUp stops here.
            ASSERT_FALSE(Indexes()->IsIndexerThreadTerminated());
        }
        port = server->_GetPortNumber();
        otto = LogOn(*server, u"U-OTTO");
        wolf = LogOn(*server, u"U-WOLF");
        kim = LogOn(*server, u"U-KIM");
    }

    // A client without a session, such as a LoggedOnClient made by default, sends no session
    // header at all. EachTypeBeforeLogonIsNotAuthorized relies on that.
    Answer Send(const LoggedOnClient& client, const std::string& type, const std::string& inside) const
    {
        Headers headers = Framework();
        if (!client.sessionID.empty())
            headers.emplace_back("X-Kelmar-Session-ID", client.sessionID);
        return Post(port, "", headers, Envelope(type, inside, std::string()));
    }
    // "code: text" of a failure, "ok" of a success without content, else the body.
    static std::string Outcome(const Answer& answer)
    {
        if (answer.status != 200)
            return answer.Header("X-Exception-Code") + ": " + answer.body;
        // Line ends are dropped for the comparison alone, so the layout of an empty answer does
        // not matter. A body with content is returned as it came.
        std::string bare;
        for (char c : answer.body)
            if (c != '\r' && c != '\n')
                bare += c;
        return bare == "<Response Result=\"Success\"></Response>" ? "ok" : answer.body;
    }
    static std::string K(int number) { return U8(Key(number).GetText()); }
    // Builds the lock request for a deed. The extra text follows a closing quote directly, so it
    // must begin with a space, as in " Force=\"1\"". An empty state still writes the attribute,
    // with an empty value.
    static std::string Lock(int number, const std::string& state, const std::string& extra = "")
    {
        return "<SetDocumentLock Key=\"" + K(number) + "\" LockState=\"" + state + "\"" + extra + "/>";
    }
    // The element that registering and unregistering share. "ClientType" goes into the extra text
    // because unregistering refuses it.
    static std::string Document(int number, const std::string& extra = "")
    {
        return "<Document Key=\"" + K(number) + "\"" + extra + "/>";
    }
    // Deeds stored by otto and indexed; the log then starts afresh.
    void StoreDeeds(int count)
    {
        // All deeds are saved before the first wait, so the indexer can work on them while the
        // rest are still being stored.
        for (int number = 1; number <= count; ++number)
            Saved(number, u"deed");
        // Waits for each deed, since the indexer runs on a thread of its own and could otherwise
        // still write lines after the log is emptied.
        for (int number = 1; number <= count; ++number)
            ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(number)));
        // Counts in the tests start from here, so lines from the saves do not add to them.
        log.Take();
    }
    // The times the deed was queued for indexing. The queue logs in the order of the
    // jobs: once a marker deed freed afterwards is queued, every earlier request's
    // job would be too.
    int QueuedAfterMarker(int number, int marker)
    {
        // The marker must be a deed other than the one counted, and one that otto may lock, since
        // its own request is queued too. The call leaves the marker free. Without it, a count of 0
        // could just mean that the job had not been logged yet.
        EXPECT_EQ(Outcome(Send(otto, "SetDocumentLock", Lock(marker, "lsFree"))), "ok");
        EXPECT_TRUE(WaitFor("Document queued for indexing:  " + Quoted(marker)));
        // Counts from the last time the log was emptied, not from the previous call, so repeated
        // requests on one deed add up.
        return Count("Document queued for indexing:  " + Quoted(number));
    }
    // Writes a right for one user on one deed straight into the table. A deed without such a row
    // stays open to wolf, as deeds 3 to 5 show in the registration test, so the rows narrow his
    // rights.
    void Permit(int number, const char16_t* userID, KelmarDef::AccessType access) const
    {
        database->ExecuteCommand(
            String(
                u"INSERT INTO DOCUMENT_PERMISSIONS2 (DOCKEY, SID_TYPE, SID_VALUE, ACCESS_TYPE) VALUES ('") +
            Key(number).GetText() + u"', 0, '" + String(userID) + u"', " + W(std::to_string(access)) + u")");
    }
    std::string LockRow(int number)
    {
        // Joined as state, blank, session, for example "1 U-OTTO". A free deed has no session and
        // would leave "0" with blanks after it.
        std::string row = RowValue(u"LOCKSTATE", number) + " " + RowValue(u"LOCKSESSIONID", number);
        // Cuts the trailing blanks, so that a free lock reads "0" whether or not the column is
        // padded.
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }
    // The users the server lists as clients of the deed of that type, sorted: the server
    // lists them in the order of its client tokens, which is none in particular.
    Lines Clients(int number, KelmarDoc::DocumentClientType type)
    {
        // Asks the server object directly and not over HTTP, so the tests see the registrations it
        // holds and not what an answer says about them.
        vosk::ArrayT<KelmarUser::UserID> users;
        vosk::ArrayInserterT<KelmarUser::UserID> inserter(&users);
        server->GetDocumentClients(Key(number), inserter, type);
        Lines ids;
        for (int i = 0; i < users.Count(); ++i)
            ids.push_back(U8(users[i].Get()));
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Read once in SetUp, so it has to be changed in a constructor to have an effect.
    bool withIndex = true;
    int port = -1;
    LoggedOnClient otto;
    LoggedOnClient wolf;
    LoggedOnClient kim;
};

// ---- SetDocumentLock ----------------------------------------------------------------------

TEST_F(LockClientIndexRequests, SetDocumentLockWritesTheRowAndQueuesUnlessNoReadWrite)
{
    // Deeds 1 to 3 take the locks and deed 4 is the marker.
    StoreDeeds(4);
    struct Case
    {
        int number;
        std::string body;
        std::string row; // LOCKSTATE and LOCKSESSIONID afterwards
        // The total since the deeds were stored, not the increase by this row: deed 1 has 1 after
        // its read-only lock and 2 after it is freed.
        int queued;
    };
    // The second row frees the lock the first one set, so the rows must run in this order.
    // "lsNoReadWrite" writes its row like the others but queues nothing, hence the 0 for deed 2.
    const Case cases[] = {
        {1, Lock(1, "lsReadOnly"), "1 U-OTTO", 1},
        {1, Lock(1, "lsFree"), "0", 2},
        {2, Lock(2, "lsNoReadWrite"), "2 U-OTTO", 0},
        // "UserID" is accepted and takes no part: the lock is the caller's.
        {3, Lock(3, "lsReadOnly", " UserID=\"U-NOBODY\""), "1 U-OTTO", 1},
    };
    // The row is read before the marker is used, and the marker is not among the deeds of the
    // table, so the helper's own lock request does not touch what is compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(Outcome(Send(otto, "SetDocumentLock", c.body)), "ok");
        EXPECT_EQ(LockRow(c.number), c.row);
        EXPECT_EQ(QueuedAfterMarker(c.number, 4), c.queued);
    }
    // A client acting for another user locks in that user's name.
    EXPECT_EQ(Outcome(Send(kim, "SetDocumentLock", Lock(4, "lsReadOnly"))), "ok");
    // Kim is the client but the row names U-TEAM. Deed 4 was available for this because the last
    // use as marker had freed it.
    EXPECT_EQ(LockRow(4), "1 U-TEAM");
}

TEST_F(LockClientIndexRequests, RefusedLocksWriteNothingAndQueueNothing)
{
    // Deed 1 is the one the refused requests aim at, deed 2 the marker.
    StoreDeeds(2);
    const std::string key = K(1);
    struct Case
    {
        std::string body;
        std::string outcome; // a text ending in '*' is a prefix
    };
    // An empty "LockState" and a key of blanks count as missing, whereas an unknown word such as
    // "locked" is reported as a bad value. In the nested request the outer element is valid by
    // itself, yet the whole is refused. Deed 99 has a valid definition but was never stored, so it
    // fails later, when its lock state is read.
    const Case cases[] = {
        {"<SetDocumentLock Key=\"XYZ     00000001\" LockState=\"lsReadOnly\"/>",
         "4: The document definition 'XYZ' was not found in the definition file."},
        {Lock(99, "lsReadOnly"), "4: Could not retrieve document lock state:*"},
        {"<SetDocumentLock Key=\"" + key + "\" LockState=\"lsFree\">" + Lock(1, "lsReadOnly") +
             "</SetDocumentLock>",
         "4: Element 'SetDocumentLock' must be a root element."},
        {"<SetDocumentLock LockState=\"lsReadOnly\"/>",
         "4: Missing attribute 'Key' for element 'SetDocumentLock'."},
        {"<SetDocumentLock Key=\"        \" LockState=\"lsReadOnly\"/>",
         "4: Missing attribute 'Key' for element 'SetDocumentLock'."},
        {"<SetDocumentLock Key=\"" + key + "\"/>",
         "4: Missing attribute 'LockState' for element 'SetDocumentLock'."},
        {Lock(1, ""), "4: Missing attribute 'LockState' for element 'SetDocumentLock'."},
        {Lock(1, "locked"),
         "4: Attribute 'LockState' of element 'SetDocumentLock' may not have value 'locked'."},
        {Lock(1, "lsReadOnly", " Force=\"1\""),
         "4: Unrecognized attribute 'Force' of 'SetDocumentLock' element."},
        {"<Lock Key=\"" + key + "\"/>", "4: Unrecognized element 'Lock'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string outcome = Outcome(Send(otto, "SetDocumentLock", c.body));
        // The star marks an expected text whose end is left open. Both sides are cut to the length
        // before the star, so a shorter answer fails too.
        if (c.outcome.back() == '*')
            EXPECT_EQ(outcome.substr(0, c.outcome.size() - 1), c.outcome.substr(0, c.outcome.size() - 1));
        else
            EXPECT_EQ(outcome, c.outcome);
    }
    // Several of the refused bodies ask for "lsReadOnly" on deed 1, so a state other than 0 would
    // mean that one of them was carried out.
    EXPECT_EQ(RowValue(u"LOCKSTATE", 1), "0");
    EXPECT_EQ(QueuedAfterMarker(1, 2), 0);
    // Looked up after the marker has been logged, so a job for deed 99 would already be in the
    // log.
    EXPECT_EQ(Count("Document queued for indexing:  'DOC     00000099'"), 0);
}

// Locking needs the right to change the lock: the save right, and no other user's
// lock on the deed.
TEST_F(LockClientIndexRequests, OnlyAClientThatMayChangeTheLockSetsIt)
{
    // Deed 1 is the one wolf may only read, deed 2 the one locked by otto, deed 3 the marker.
    StoreDeeds(3);
    Permit(1, u"U-WOLF", KelmarDef::Read);
    const Answer refused = Send(wolf, "SetDocumentLock", Lock(1, "lsNoReadWrite"));
    // The message is checked by its parts, the user and the key, so its exact wording may change.
    EXPECT_EQ(refused.status, 500);
    EXPECT_NE(refused.body.find("wolf"), std::string::npos) << refused.body;
    EXPECT_NE(refused.body.find(K(1)), std::string::npos) << refused.body;
    EXPECT_EQ(RowValue(u"LOCKSTATE", 1), "0");
    EXPECT_EQ(QueuedAfterMarker(1, 3), 0);

    // The refused request left nothing behind that keeps otto from locking the deed.
    EXPECT_EQ(Outcome(Send(otto, "SetDocumentLock", Lock(1, "lsReadOnly"))), "ok");
    EXPECT_EQ(LockRow(1), "1 U-OTTO");

    // wolf may save deed 2, but otto holds its lock.
    EXPECT_EQ(Outcome(Send(otto, "SetDocumentLock", Lock(2, "lsReadOnly"))), "ok");
    // Even freeing is refused while the lock is another user's. The row checked next shows that
    // otto's lock stayed.
    EXPECT_EQ(Send(wolf, "SetDocumentLock", Lock(2, "lsFree")).status, 500);
    EXPECT_EQ(LockRow(2), "1 U-OTTO");
}

// ---- document clients ---------------------------------------------------------------------

TEST_F(LockClientIndexRequests, RegisteringKeepsTheLastTypeUntilUnregisteredOrLoggedOff)
{
    // Deed 1 holds a registration throughout the table below. Deed 2 takes the refused requests
    // and must stay without clients.
    StoreDeeds(2);
    EXPECT_EQ(Outcome(Send(otto, "RegisterDocumentClient", Document(1, " ClientType=\"dctEdit\""))), "ok");
    EXPECT_EQ(Clients(1, KelmarDoc::dctEdit), Lines{"U-OTTO"});
    EXPECT_EQ(Outcome(Send(otto, "RegisterDocumentClient", Document(1, " ClientType=\"dctReadOnly\""))),
              "ok");
    EXPECT_EQ(Clients(1, KelmarDoc::dctReadOnly), Lines{"U-OTTO"});
    // The second registration replaced the first. A client is listed under one type per deed, not
    // under both.
    EXPECT_EQ(Clients(1, KelmarDoc::dctEdit), Lines{});

    struct Case
    {
        std::string type;
        std::string body;
        std::string outcome; // a text ending in '*' is a part
    };
    // Unregistering a deed that was never registered succeeds. "dctAny" is a known word and passes
    // the reading of the attribute, but it serves to ask for clients of either type and is no type
    // to register with, so it fails at a later check. The star there means that the text may stand
    // anywhere in the answer.
    const Case cases[] = {
        {"UnRegisterDocumentClient", Document(2), "ok"},
        {"RegisterDocumentClient", Document(2),
         "4: Attribute 'ClientType' of element 'Document' may not have value ''."},
        {"RegisterDocumentClient", Document(2, " ClientType=\"edit\""),
         "4: Attribute 'ClientType' of element 'Document' may not have value 'edit'."},
        {"RegisterDocumentClient", Document(2, " ClientType=\"dctAny\""),
         "*type == dctEdit || type == dctReadOnly"},
        {"RegisterDocumentClient", "<Document ClientType=\"dctEdit\"/>",
         "4: Missing attribute 'Key' for element 'Document'."},
        {"RegisterDocumentClient", Document(2, " ClientType=\"dctEdit\" Mode=\"x\""),
         "4: Unrecognized attribute 'Mode' of 'Document' element."},
        {"UnRegisterDocumentClient", Document(2, " ClientType=\"dctEdit\""),
         "4: Unrecognized attribute 'ClientType' of 'Document' element."},
        {"UnRegisterDocumentClient", "<Document/>", "4: Missing attribute 'Key' for element 'Document'."},
        {"UnRegisterDocumentClient", "<Key/>", "4: Unrecognized element 'Key'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.body);
        const std::string outcome = Outcome(Send(otto, c.type, c.body));
        if (c.outcome.front() == '*')
            EXPECT_NE(outcome.find(c.outcome.substr(1)), std::string::npos) << outcome;
        else
            EXPECT_EQ(outcome, c.outcome);
    }
    // "dctAny" covers both types, so this one query shows that none of the refused rows registered
    // anything.
    EXPECT_EQ(Clients(2, KelmarDoc::dctAny), Lines{});
    // Unregistering deed 2 in the table did not touch the registration of deed 1.
    EXPECT_EQ(Clients(1, KelmarDoc::dctReadOnly), Lines{"U-OTTO"});

    EXPECT_EQ(Outcome(Send(otto, "UnRegisterDocumentClient", Document(1))), "ok");
    EXPECT_EQ(Clients(1, KelmarDoc::dctAny), Lines{});

    EXPECT_EQ(Outcome(Send(otto, "RegisterDocumentClient", Document(2, " ClientType=\"dctEdit\""))), "ok");
    // Must come last for otto, whose session ends here. The registration was not removed by a
    // request, so its absence afterwards is due to the logoff.
    EXPECT_EQ(Send(otto, "Logoff", "").status, 200);
    EXPECT_EQ(Clients(2, KelmarDoc::dctAny), Lines{});
}

// A registration needs the right to the deed its type asks for, and a client holds a
// bounded number of them.
TEST_F(LockClientIndexRequests, RegistrationsNeedTheirRightAndAreBounded)
{
    StoreDeeds(5);
    // Read allows "dctReadOnly" but not "dctEdit", and None allows neither. Deeds 3 to 5 get no
    // row, so wolf may register them for editing.
    Permit(1, u"U-WOLF", KelmarDef::Read);
    Permit(2, u"U-WOLF", KelmarDef::None);
    struct Case
    {
        int number;
        const char* type;
        bool accepted;
    };
    // The refused "dctEdit" on deed 1 comes before the accepted "dctReadOnly", so the refusal is
    // tested with no registration in place.
    const Case cases[] = {
        {1, "dctEdit", false},
        {1, "dctReadOnly", true},
        {2, "dctEdit", false},
        {2, "dctReadOnly", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " " + c.type);
        const Answer answer = Send(wolf, "RegisterDocumentClient",
                                   Document(c.number, std::string(" ClientType=\"") + c.type + "\""));
        if (c.accepted) {
            EXPECT_EQ(Outcome(answer), "ok");
        } else {
            EXPECT_EQ(answer.status, 500);
            EXPECT_NE(answer.body.find("wolf"), std::string::npos) << answer.body;
            EXPECT_NE(answer.body.find(K(c.number)), std::string::npos) << answer.body;
        }
    }
    // Deed 1 is the one registration wolf holds now. The refused ones do not count towards the
    // bound, which the next step relies on when it adds two more.
    EXPECT_EQ(Clients(1, KelmarDoc::dctReadOnly), Lines{"U-WOLF"});
    EXPECT_EQ(Clients(1, KelmarDoc::dctEdit), Lines{});
    EXPECT_EQ(Clients(2, KelmarDoc::dctAny), Lines{});

    // The bound is 3: deed 1 and two more, then a fourth key is refused, while a key
    // registered already takes its new type, and one freed makes room.
    for (int number : {3, 4})
        EXPECT_EQ(Outcome(Send(wolf, "RegisterDocumentClient", Document(number, " ClientType=\"dctEdit\""))),
                  "ok");
    // Wolf holds deeds 1, 3 and 4 here, so deed 5 would be the fourth.
    EXPECT_EQ(Outcome(Send(wolf, "RegisterDocumentClient", Document(5, " ClientType=\"dctEdit\""))),
              "3: Client has registered 3 documents; unregister documents before registering more.");
    EXPECT_EQ(Clients(5, KelmarDoc::dctAny), Lines{});
    // Still at the bound of 3. Changing the type of deed 3 adds no entry and is therefore
    // accepted.
    EXPECT_EQ(Outcome(Send(wolf, "RegisterDocumentClient", Document(3, " ClientType=\"dctReadOnly\""))),
              "ok");
    EXPECT_EQ(Clients(3, KelmarDoc::dctReadOnly), Lines{"U-WOLF"});
    // The bound is each client's own.
    EXPECT_EQ(Outcome(Send(otto, "RegisterDocumentClient", Document(5, " ClientType=\"dctEdit\""))), "ok");
    // Frees one place, from 3 to 2, which the registration of deed 5 then takes.
    EXPECT_EQ(Outcome(Send(wolf, "UnRegisterDocumentClient", Document(4))), "ok");
    EXPECT_EQ(Outcome(Send(wolf, "RegisterDocumentClient", Document(5, " ClientType=\"dctReadOnly\""))),
              "ok");
    // The parentheses keep the comma between the two names from splitting the macro's arguments.
    EXPECT_EQ(Clients(5, KelmarDoc::dctAny), (Lines{"U-OTTO", "U-WOLF"}));
}

// ---- index requests -----------------------------------------------------------------------

class NoIndexes : public LockClientIndexRequests
{
protected:
    // Set in the constructor because SetUp, which reads it, runs afterwards.
    NoIndexes() { withIndex = false; }
};

TEST_F(NoIndexes, DiscoverIndexesAnswersAnEmptyList)
{
    const Answer answer = Send(kim, "DiscoverIndexes", "<DiscoverIndexes/>");
    EXPECT_EQ(answer.status, 200) << answer.body;
    // The list element is there even when it is empty, so a client can tell an empty list from an
    // answer without one.
    EXPECT_NE(answer.body.find("<IndexProxies/>"), std::string::npos) << answer.body;
    EXPECT_EQ(answer.body.find("<IndexProxy "), std::string::npos) << answer.body;
}

TEST_F(LockClientIndexRequests, DiscoverIndexesListsTheRegistryAndLeavesOutEmptyDescriptions)
{
    // A definition the set lacks gives the entry no description.
    Indexes()->SyncRemoteIndexDefinition(Proxy("Second", false, "", "NoSuchDef"), IndexPath("Second"));
    // "Second" has no "Description" attribute at all, rather than an empty one. Its "IndexDefID"
    // is given although the set has no such definition.
    const std::string expected =
        "<IndexProxies>"
        "<IndexProxy IndexID=\"Main\" IndexDefID=\"Main\" Description=\"Main index\"/>"
        "<IndexProxy IndexID=\"Second\" IndexDefID=\"NoSuchDef\"/>"
        "</IndexProxies>";
    // Unknown attributes are passed over here, unlike in "OpenIndex" and "CloseIndex", which
    // refuse them. Both bodies must give the same list.
    for (const char* body : {"<DiscoverIndexes/>", "<DiscoverIndexes Live=\"true\" Anything=\"x\"/>"}) {
        SCOPED_TRACE(body);
        const Answer answer = Send(kim, "DiscoverIndexes", body);
        std::string flat;
        for (char c : answer.body)
            if (c != '\n' && c != '\r')
                flat += c;
        // Takes away one blank of a pair at a time until no two stand together, then the single
        // blank left between two elements goes. Indentation such as ">    <" becomes "> <" and
        // then "><". Blanks between attributes remain, since they do not stand between ">" and
        // "<".
        for (std::size_t at = flat.find("  "); at != std::string::npos; at = flat.find("  "))
            flat.erase(at, 1);
        for (std::size_t at = flat.find("> <"); at != std::string::npos; at = flat.find("> <"))
            flat.erase(at + 1, 1);
        // A search and not a comparison, because the list stands inside the "Response" element.
        EXPECT_NE(flat.find(expected), std::string::npos) << answer.body;
    }
    EXPECT_EQ(Outcome(Send(kim, "DiscoverIndexes", "<DiscoverIndexes><DiscoverIndexes/></DiscoverIndexes>")),
              "4: Element 'DiscoverIndexes' must be a root element.");
}

TEST_F(LockClientIndexRequests, OpenIndexAnswersTheLanguageAndDefinitionOfAnOfferedIndex)
{
    struct Case
    {
        std::string body;
        std::string outcome;
    };
    // An empty "IndexID" is reported as missing. "X" passes the reading of the request and fails
    // when the index is looked up.
    const Case cases[] = {
        {"<OpenIndex/>", "4: Missing attribute 'IndexID' for element 'OpenIndex'."},
        {"<OpenIndex IndexID=\"\"/>", "4: Missing attribute 'IndexID' for element 'OpenIndex'."},
        {"<OpenIndex IndexID=\"Main\" Mode=\"read\"/>",
         "4: Unrecognized attribute 'Mode' of 'OpenIndex' element."},
        {"<OpenIndex IndexID=\"X\"/>", "4: Index with ID='X' is not found on middle-tier server"},
        {"<OpenIndex IndexID=\"Main\"><OpenIndex IndexID=\"Main\"/></OpenIndex>",
         "4: Element 'OpenIndex' must be a root element."},
        {"<CloseIndex/>", "4: Missing attribute 'IndexID' for element 'CloseIndex'."},
        {"<CloseIndex IndexID=\"Main\" Force=\"1\"/>",
         "4: Unrecognized attribute 'Force' of 'CloseIndex' element."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Takes the request's name from the body's root element: from the second character up to
        // the first blank, slash or bracket. Both "<OpenIndex/>" and "<OpenIndex IndexID=..." give
        // "OpenIndex".
        const std::string type = c.body.substr(1, c.body.find_first_of(" />") - 1);
        EXPECT_EQ(Outcome(Send(kim, type, c.body)), c.outcome);
    }
    // Asked twice, to show that opening an index that is already open gives the same answer.
    for (int time = 0; time < 2; ++time) {
        const Answer answer = Send(kim, "OpenIndex", "<OpenIndex IndexID=\"Main\"/>");
        EXPECT_NE(answer.body.find("<Index LCID=\"0x409\" IndexDefID=\"Main\"/>"), std::string::npos)
            << answer.body;
        // The hexadecimal form reads back as the index's language.
        const std::size_t lcid = answer.body.find("LCID=\"");
        // The position is used for pointer arithmetic below, so the test must stop when the
        // attribute is not found.
        ASSERT_NE(lcid, std::string::npos) << answer.body;
        // The 6 is the length of LCID and the equals sign and quote after it. Base 0 lets strtol
        // take the 0x prefix, and it stops at the closing quote, so 0x409 gives 1033.
        EXPECT_EQ(std::strtol(answer.body.c_str() + lcid + 6, nullptr, 0),
                  static_cast<long>(Open("Main")->GetLanguage()));
    }
}

// "CloseIndex" releases nothing: whatever the id, the answer is empty, and the index
// stays open for the cursors of every client.
TEST_F(LockClientIndexRequests, CloseIndexReleasesNothing)
{
    StoreDeeds(1);
    ASSERT_EQ(Send(kim, "OpenIndex", "<OpenIndex IndexID=\"Main\"/>").status, 200);
    // "Main" is open, the other two are not registered. "CloseIndex" does not look the id up, so
    // "X" is accepted here although "OpenIndex" refuses it.
    for (const char* id : {"Main", "Never", "X"}) {
        SCOPED_TRACE(id);
        const Answer answer = Send(kim, "CloseIndex", std::string("<CloseIndex IndexID=\"") + id + "\"/>");
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body.find("<Index"), std::string::npos) << answer.body;
        EXPECT_EQ(Outcome(answer), "ok") << answer.body;
    }
    // The proof that the index is still open: after the requests to close it, the same client
    // opens a cursor on "Main" and deed 1 is still found.
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> cursor;
    kim.token->OpenIndexSectionCursor(u"Main", KelmarNet::ocmBegin, cursor);
    ASSERT_FALSE(cursor.IsNull());
    EXPECT_TRUE(Holds("Main", 1));
    // Closed before the stop: the server's stop lets its indexes go before the tokens
    // and their cursors.
    EXPECT_TRUE(kim.token->CloseIndexSectionCursor(Holdwell::CoPtrC<vosk::IObjectWithID>(cursor)->GetID()));
    // Lets go of the test's own reference as well, so that none is left when the fixture stops the
    // server.
    cursor = {};
}

// Every one of the six types needs a logged-on client.
TEST_F(LockClientIndexRequests, EachTypeBeforeLogonIsNotAuthorized)
{
    // Made by default and never logged on, so its session is empty and Send leaves the header out.
    const LoggedOnClient nobody;
    // The bodies are well formed, so the refusal cannot come from reading them. Deed 1 is not even
    // stored in this test, and the answer is still the one about authorization.
    const std::pair<const char*, std::string> requests[] = {
        {"SetDocumentLock", Lock(1, "lsReadOnly")},
        {"RegisterDocumentClient", Document(1, " ClientType=\"dctEdit\"")},
        {"UnRegisterDocumentClient", Document(1)},
        {"OpenIndex", "<OpenIndex IndexID=\"Main\"/>"},
        {"CloseIndex", "<CloseIndex IndexID=\"Main\"/>"},
        {"DiscoverIndexes", "<DiscoverIndexes/>"},
    };
    // The message must name the request's type, so a refusal from another place with the same code
    // would show.
    for (const auto& [type, body] : requests)
        EXPECT_EQ(Outcome(Send(nobody, type, body)),
                  std::string("17: Request is not authorized: '") + type + "'.");
}

} // namespace
