// The connection's logon, keep-alive and logoff against the real document server on
// loopback (KelmarNetSrv over an SQLite store with the user "kim"), the credential in
// the form the server decodes; the loading and deletion of the documents it stores.
#include "kelmarnetcli_TestSupport.h"

#include <Chronel_TimeSpan.h>
#include <KelmarDef_DefinitionSet.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmardb_session.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>
#include <kelmarnetcli_request_deletedocument.h>
#include <kelmarnetcli_request_getdocument.h>
#include <kelmarnetcli_request_keepalive.h>

#include <platform/msgloop.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
using KelmarTest::LoopbackKelmarServer;
using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;

using KeepAlive = Holdwell::AutoObject<Requests::KeepAlive::Request, Holdwell::RefObject>;

// Narrows the session ID one character at a time, which keeps the text intact only while every
// character is plain ASCII. An empty ID gives an empty string. The tests use the result where the
// server deals in bytes: in a raw request and in an expected message.
std::string SessionText(const NetConnection& connection)
{
    const WStr id = connection.GetSessionID().GetString();
    std::string text;
    for (int i = 0; i < id.Length(); ++i)
        text += static_cast<char>(id[i]);
    return text;
}

// Pumps the thread's queue for `ms`, where the keep-alive timer ticks.
void Pump(int ms)
{
    // The steady clock keeps the deadline right when the system time is changed. The wait can run
    // over by the last sleep and by whatever the handled messages take.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        platform::ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The base constructor has the server running before a derived fixture's constructor body begins.
// GoogleTest builds a new fixture for every test, so client rows, request counts and a changed
// interval don't carry over to the next one.
class LoopbackTest : public ::testing::Test
{
protected:
    LoopbackTest() { server.Start(); }

    // A refused logon raises out of here and the caller gets no connection. A test that inspects a
    // connection after a refusal therefore has to create it and call its Open itself.
    NetConnectionPtr Open(const std::string& password = "secret", const char16_t* method = u"UserLogon")
    {
        const NetConnectionPtr connection = CreateNetConnection();
        connection->Open(server.ConnectionString("kim", password), method);
        return connection;
    }

    LoopbackKelmarServer server;
};

TEST_F(LoopbackTest, OpenLogsOnKeepsAliveAndCloseLogsOff)
{
    const NetConnectionPtr connection = Open();
    ASSERT_TRUE(connection->IsOpen());
    // Taken while the connection is open, because the raw request after the close needs the old
    // ID.
    const std::string session = SessionText(*connection);
    EXPECT_EQ(session.size(), 36u);
    KelmarNetSrv::Server::ClientTokenPtr token;
    // Looks the client's ID up on the server side, which shows that both ends hold the same
    // session and not merely that the client thinks it is open.
    EXPECT_TRUE(server.Server().FindClientTokenBySessionID(connection->GetSessionID().GetString(), token))
        << session;
    EXPECT_DOUBLE_EQ(connection->GetKeepAliveInterval().GetAsSeconds(), 60.0);
    EXPECT_EQ(server.ClientRows(), (std::vector<std::string>{"U-KIM"}));

    KeepAlive keepAlive(connection.Get());
    EXPECT_TRUE(keepAlive.Execute(true));
    EXPECT_EQ(keepAlive._GetErrorCode(), 0);

    connection->Close(crNormal);
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_TRUE(server.ClientRows().empty());
    EXPECT_EQ(server.Server().GetClientTokenCount(), 0);
    // Sent past the client connection, which sends nothing once it is closed. The answer thus
    // shows that the server itself has dropped the session.
    const KelmarTest::RawHttp::Answer gone = server.Send("KeepAlive", session);
    EXPECT_EQ(gone.Header("X-Exception-Code"), "17");
    EXPECT_EQ(gone.body, "Request is not authorized: 'KeepAlive'.");

    // A closed connection sends nothing.
    const int requests = server.RequestCount();
    KeepAlive closed(connection.Get());
    // On a closed connection the failure comes back as false with a code and a text. Nothing is
    // raised, unlike a refusal by the server.
    EXPECT_FALSE(closed.Execute(false));
    EXPECT_EQ(closed._GetErrorCode(), 22);
    EXPECT_EQ(Text(closed._GetErrorMessage()), "Client is not connected.");
    EXPECT_EQ(server.RequestCount(), requests);
    connection->Close(crNormal);
    EXPECT_EQ(server.RequestCount(), requests) << "closing a closed connection does nothing";
}

TEST_F(LoopbackTest, ARefusedLogonLeavesTheConnectionClosedWithTheServersCodeAndText)
{
    const struct
    {
        const char* password;
        const char16_t* method;
        int code;
        std::string message;
    } cases[] = {
        {"wrong", u"UserLogon", 25, "Check entered user name and type password again."},
        {"secret", u"WindowsLogon", 26, "Authentication method 'WindowsLogon' unknown or not allowed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Read anew for each case, so that the later check counts this case's requests alone: one
        // logon, with no retry and no logoff after the refusal.
        const int before = server.RequestCount();
        const NetConnectionPtr connection = CreateNetConnection();
        // The connection is created outside the lambda so that it outlives the exception and its
        // state can be checked afterwards.
        const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised(
            [&] { connection->Open(server.ConnectionString("kim", c.password), c.method); });
        EXPECT_EQ(KelmarTest::CodeOf(raised), c.code);
        EXPECT_EQ(Message(raised), c.message);
        EXPECT_FALSE(connection->IsOpen());
        EXPECT_TRUE(connection->GetSessionID().IsEmpty());
        EXPECT_EQ(server.RequestCount(), before + 1) << "the logon alone";
    }
    EXPECT_TRUE(server.ClientRows().empty());
}

TEST_F(LoopbackTest, TheKeepAliveTimerKeepsTheSessionOfTheServersInterval)
{
    Chronel::TimeSpan second;
    second.SetAsSeconds(1);
    // Must come before the logon, since the connection is expected to show the server's interval
    // as soon as it is open.
    server.Server().SetKeepAliveInterval(second);
    const NetConnectionPtr connection = Open();
    ASSERT_TRUE(connection->IsOpen());
    EXPECT_DOUBLE_EQ(connection->GetKeepAliveInterval().GetAsSeconds(), 1.0);
    // Counted after the logon, so the difference holds nothing of it.
    const int before = server.RequestCount();
    // The timer ticks through this thread's message queue, so a plain sleep would send nothing.
    // With an interval of 1 s, ticks fall due at about 1000 and 2000 ms, which leaves some 300 ms
    // of slack for the two expected requests.
    Pump(2300);
    EXPECT_GE(server.RequestCount() - before, 2) << "a keep-alive a second";
    EXPECT_TRUE(connection->IsOpen());
    EXPECT_EQ(server.ClientRows(), (std::vector<std::string>{"U-KIM"}));
    connection->Close(crNormal);
    EXPECT_TRUE(server.ClientRows().empty());
}

TEST_F(LoopbackTest, AfterTheServerStartedAgainTheNextRequestIsRefusedAndClosesTheConnection)
{
    const NetConnectionPtr connection = Open();
    ASSERT_TRUE(connection->IsOpen());
    // Copied before the restart, because the refusal empties the connection's ID while the
    // expected message still quotes it.
    const std::string session = SessionText(*connection);
    server.Stop();
    // The same port again, as the open connection still points at the address it logged on to. On
    // another port the request would fail to connect instead of being refused.
    server.Start(server.Port());
    KeepAlive keepAlive(connection.Get());
    // The client still believes it is logged on, so the request does go out. The refusal with code
    // 17 is raised here and also closes the connection on the client's side, without a call to
    // Close.
    const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised([&] { keepAlive.Execute(false); });
    EXPECT_EQ(KelmarTest::CodeOf(raised), 17);
    EXPECT_EQ(Message(raised), "Request is not authorized: '" + session + "'.");
    EXPECT_EQ(keepAlive._GetErrorCode(), 17);
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_TRUE(connection->GetSessionID().IsEmpty());
}

// ---- documents ------------------------------------------------------------------------

using Load = Holdwell::AutoObject<Requests::GetDocument::Request, Holdwell::RefObject>;
using Delete = Holdwell::AutoObject<DeleteDocumentRequest, Holdwell::RefObject>;

// A started server with stored deeds, a connection of kim's, and a two-tier session of
// kim's on the same store whose documents the loads fill.
class LoopbackDocumentTest : public LoopbackTest
{
protected:
    // The server already runs at this point. The definitions have to be read before the session,
    // which is built on them.
    LoopbackDocumentTest()
    {
        connection = Open();
        definitions = server.ReadDefinitions();
        session = server.StoreSession(definitions, u"kim", u"secret");
    }
    // Runs before the base class destroys the server, so both logoffs still find it running. The
    // checks allow for a test that has closed either one itself.
    ~LoopbackDocumentTest() override
    {
        if (connection->IsOpen())
            connection->Close(crNormal);
        if (session && session->IsLoggedOn())
            session->Logoff();
    }

    // A deed saved by the server's own logon; the saved document.
    KelmarDoc::PersistentDocumentPtr Store(const DocKey& key, const std::string& title,
                                           KelmarDoc::DocumentStatusEnum status) const
    {
        const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
        // A named local, so the reservation lasts until the function returns and covers the save.
        // As an unnamed temporary it would end with this statement.
        const Tablora::ReserveConnectionForThread reservation(
            own->GetServices()->GetService<Tablora::IConnectionProvider>());
        const KelmarDoc::PersistentDocumentPtr document =
            own->CreateDocument(server.Server().GetDocumentDef(u"DOC"), key);
        document->GetRootBlock()->CreateChildField(u"TITLE", WStr());
        document->GetRootBlock()->SetChildFieldValue(u"TITLE", Wide(title));
        // Set before the save, so that the status is stored along with the document.
        document->SetDocumentStatus(status);
        document->Save(Markwell::XMLUTF8);
        return document;
    }

    // The document element of a document's XML blob (its frame has the time of writing).
    static std::string DocumentElement(const KelmarDoc::PersistentDocumentPtr& document)
    {
        Textura::StringT<char> xml;
        document->WriteToXMLBlob(xml);
        const std::string text = Text(xml);
        // The space after the name keeps longer element names with the same beginning from
        // matching.
        const std::size_t begin = text.find("<kx:Document ");
        const std::size_t end = text.find("</kx:Document>");
        if (begin == std::string::npos || end == std::string::npos)
            return "<no document in " + text + ">";
        // Ends just before the closing tag, so the result is the start tag and the content.
        // Without the frame's time, two writings of the same document can be compared as text.
        return text.substr(begin, end - begin);
    }

    // Loads the key into a new document of the session (the pool left alone).
    KelmarDoc::PersistentDocumentPtr Get(const DocKey& key, bool& result)
    {
        const KelmarDoc::PersistentDocumentPtr target = session->CreateDocument();
        Load load(connection.Get(), definitions);
        load.SetDocKey(key);
        load.SetTargetDocument(target);
        load.SetWorkWithPoolAllowed(false);
        // When the request raises, this assignment doesn't happen and the caller's variable keeps
        // what it had, so it may be read only after a normal return.
        result = load.Execute(true);
        return target;
    }

    // Members are destroyed in reverse order: the session, the definitions, then the connection,
    // and after them the server of the base class.
    NetConnectionPtr connection;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    KelmarDoc::SessionPtr session;
};

TEST_F(LoopbackDocumentTest, GetDocumentFillsTheTargetWithTheStoredDocumentAndItsStatus)
{
    const struct
    {
        KelmarDoc::DocumentStatusEnum status;
        int number;
    } cases[] = {
        {KelmarDoc::dsNew, 0},
        {KelmarDoc::dsUpdated, 1},
        {KelmarDoc::dsReviewed, 2},
        {KelmarDoc::dsPublished, 3},
    };
    // A dozen deeds, every status three times.
    std::vector<std::pair<DocKey, std::string>> stored;
    // The remainder picks the status: 1 gives dsUpdated, 3 gives dsPublished, 4 wraps round to
    // dsNew. Numbers 1 to 12 meet each remainder three times, and the loading loop picks by the
    // same rule.
    for (int i = 1; i <= 12; ++i) {
        const DocKey key(u"DOC", Wide(std::to_string(i)));
        const auto& c = cases[i % 4];
        stored.emplace_back(key, DocumentElement(Store(key, "Deed " + std::to_string(i) + " of the mill", c.status)));
    }
    // Empty until the first load, whose dirty state becomes the measure for the rest. That load
    // has dsUpdated, so the loads with the other three statuses are compared against it.
    std::optional<bool> dirty;
    for (int i = 1; i <= 12; ++i) {
        const auto& c = cases[i % 4];
        SCOPED_TRACE(i);
        bool result = false;
        const KelmarDoc::PersistentDocumentPtr target = Get(stored[i - 1].first, result);
        EXPECT_TRUE(result);
        EXPECT_EQ(stored[i - 1].first.GetText(), target->GetKey().GetText());
        EXPECT_EQ(stored[i - 1].second, DocumentElement(target));
        // The trailing space keeps "Deed 1 " from matching "Deed 12 ". The check also makes sure
        // that the equal texts above really hold the title.
        EXPECT_NE(std::string::npos, DocumentElement(target).find("Deed " + std::to_string(i) + " "));
        EXPECT_EQ(c.number, static_cast<int>(target->GetDocumentStatus()));
        // The status from the answer leaves the dirty state as the reading left it.
        if (!dirty)
            dirty = target->IsDirty();
        EXPECT_EQ(*dirty, target->IsDirty());
    }
    EXPECT_TRUE(connection->IsOpen());
}

TEST_F(LoopbackDocumentTest, DeleteRemovesTheStoredDocumentAndAMissingKeyRaisesTheServersCodeAndText)
{
    const DocKey gone(u"DOC", u"7");
    const DocKey kept(u"DOC", u"8");
    Store(gone, "Charter of the mill", KelmarDoc::dsUpdated);
    // Written out before the deletion, as the measure for the check at the end that the
    // neighbouring deed is unchanged.
    const std::string keptElement = DocumentElement(Store(kept, "Lease of the meadow", KelmarDoc::dsUpdated));

    Delete remove(connection.Get(), gone);
    EXPECT_TRUE(remove.Execute(true));
    EXPECT_EQ(0, remove._GetErrorCode());

    const struct
    {
        const char* name;
        std::function<void()> run;
        int code;
        // Key texts are padded in both parts: DOC with blanks to eight characters, the number with
        // zeros to eight digits, so 99 reads "DOC     00000099". The umlauts of the German text
        // are single Latin-1 bytes, and the letter s after each escape ends it, not being a hex
        // digit.
        std::string message;
    } cases[] = {
        {"never stored", [&] { bool r; Get(DocKey(u"DOC", u"99"), r); }, 5,
         "Document with key 'DOC     00000099' is not found in database."},
        {"deleted", [&] { bool r; Get(gone, r); }, 5,
         "Document with key 'DOC     00000007' is not found in database."},
        {"deleted again", [&] { Delete(connection.Get(), gone).Execute(true); }, 4,
         "Das Dokument mit dem Schl\xFCssel=DOC     00000007 kann nicht gel\xF6scht werden, weil es in der "
         "Datenbank nicht existiert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised(c.run);
        EXPECT_EQ(c.code, KelmarTest::CodeOf(raised));
        EXPECT_EQ(c.message, Message(raised));
        // Unlike the refusal of an unknown session, these errors must leave the connection open,
        // and the following cases and the last load run over the same one.
        EXPECT_TRUE(connection->IsOpen());
    }
    // The other deed is still there, whole.
    bool result = false;
    EXPECT_EQ(keptElement, DocumentElement(Get(kept, result)));
    EXPECT_TRUE(result);
}

} // namespace
