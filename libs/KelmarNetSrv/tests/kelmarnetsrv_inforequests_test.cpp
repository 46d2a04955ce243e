// The key-range return, document information, upload, SQL data and table-existence
// requests over real HTTP on loopback, against a started server on an SQLite store
// with key ranges of its users.
#include "kelmarnetsrv_inforequests_testing.h"

#include <kelmarnetsrv_serverlimits.h>

#include <kelmardoc_keyservice.h>

namespace KelmarNetSrvTest {
namespace {

// Sends requests as logged-on clients to a server the fixture has started and compares answers,
// failure codes and messages, then often reads the database directly to see what a request left
// behind. The fixtures get the server, the database and the clients kim, admin and clerk from
// InfoServer, which writes the users' key ranges while it is constructed. SetUp then runs
// Configure and StartAll in that order, so a derived fixture sets switches, limits and extra
// tables in Configure and stores its deeds after the base SetUp. Successful requests are checked
// through Send or Info, refused ones through Failure, which also expects status 500.
class InfoRequestsTest : public ::testing::Test, public InfoServer
{
protected:
    // The server's switches and limits, set before it starts.
    virtual void Configure() {}
    // Googletest calls SetUp on the finished object, so the virtual call reaches the most derived
    // Configure. Called from a constructor of this class, it would run the empty one here. A
    // fixture that overrides SetUp must call this one first, because the server runs and the
    // clients are logged on only after it.
    void SetUp() override
    {
        Configure();
        StartAll();
    }
    // Starts from the server's present limits, so that limits other than these two keep their
    // values. Both are set on each call: a fixture that cares about one passes a roomy value for
    // the other.
    void SetLimits(int maxUploadedDocumentSize, int maxSqlDataRows)
    {
        KelmarNetSrv::ServerLimits limits = server->GetServerLimits();
        limits.MaxUploadedDocumentSize = maxUploadedDocumentSize;
        limits.MaxSqlDataRows = maxSqlDataRows;
        server->SetServerLimits(limits);
    }

    std::string KeyRanges(const std::string& inside) const { return "<KeyRanges>" + inside + "</KeyRanges>"; }
    // Writes the two keys as given, in the given order and without escaping. A test can therefore
    // send a reversed range on purpose.
    static std::string Range(const std::string& low, const std::string& high)
    {
        return "<KeyRange Value=\"" + low + "\" Value2=\"" + high + "\"/>";
    }
};

// ---- ReturnKeyRanges ----------------------------------------------------------------------

TEST_F(InfoRequestsTest, ReturnedRangesStandUnderTheirBlockTypesAndComeOutFirst)
{
    // An empty list is a valid request: it succeeds and writes no row.
    EXPECT_EQ(Send(kim, "ReturnKeyRanges", "<KeyRanges/>").body, kEmptyAnswer);
    EXPECT_TRUE(Returned().empty());

    // DOC is sent before AKTE, and both ranges lie inside kim's own: 110-120 in 100-199, and 5-9
    // in 1-99.
    const Answer answer = Send(kim, "ReturnKeyRanges",
                               KeyRanges(Range("DOC     00000110", "DOC     00000120") +
                                         Range("AKTE    00000005", "AKTE    00000009")));
    EXPECT_EQ(answer.body, kEmptyAnswer);
    // From here the test calls the key service itself, on its own thread and not through a
    // request. The reservation is taken before the service is fetched and lasts to the end of the
    // test.
    const Tablora::ReserveConnectionForThread reservation(Provider());
    const Holdwell::CoPtr<KelmarDoc::ILocalKeyService> keys =
        server->GetSession()->GetServices()->GetService<KelmarDoc::ILocalKeyService>();
    // The rows are compared after the key generators are released, so the expectation holds for
    // the table as that call leaves it.
    keys->ReleaseKeyGenerators();
    // The request names neither a user nor a block type, so the first two words of each line were
    // filled in by the server. AKTE stands first because Returned sorts by MINKEY, whatever the
    // order of sending.
    EXPECT_EQ(Returned(), (Lines{"U-KIM AKTE AKTE    00000005-AKTE    00000009",
                                 "U-KIM DOC DOC     00000110-DOC     00000120"}));
}

// Code 4 marks a body that can't be read as a valid request, code 18 a well-formed range that
// isn't wholly the user's. A range that starts inside the own one and ends outside, such as
// 190-210 against 100-199, is refused whole and not trimmed.
TEST_F(InfoRequestsTest, ABadBodyOrARangeNotOfTheUserReturnsNothing)
{
    const struct
    {
        std::string body;
        int code;
        std::string message;
    } cases[] = {
        {KeyRanges(Range("DOC     00000110", "DOC     00000111") +
                   Range("DOC     00000120", "DOC     00000110")),
         4, "Combination of values of attributes 'Value' and 'Value2' is not valid in element 'KeyRange'."},
        {Range("DOC     00000110", "DOC     00000120"), 4,
         "Element 'KeyRange' is not valid as root element."},
        {KeyRanges("<KeyRange Value=\"DOC     00000110\"/>"), 4,
         "Missing attribute 'Value2' for element 'KeyRange'."},
        // Another user's range, and one half outside the own.
        {KeyRanges(Range("DOC     00000110", "DOC     00000111") +
                   Range("DOC     00000210", "DOC     00000220")),
         18, "Key range 'DOC     00000210' - 'DOC     00000220' is not a key range of user 'U-KIM'."},
        {KeyRanges(Range("DOC     00000190", "DOC     00000210")), 18,
         "Key range 'DOC     00000190' - 'DOC     00000210' is not a key range of user 'U-KIM'."},
        {KeyRanges(Range("XYZ     00000001", "XYZ     00000002")), 18,
         "Key range 'XYZ     00000001' - 'XYZ     00000002' is not a key range of user 'U-KIM'."},
    };
    // Taken before the first request. The lines contain CURRENTKEY as well as the bounds, so a
    // moved current key would show up as a difference too.
    const Lines ranges = Ranges();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(Failure(kim, "ReturnKeyRanges", c.body), std::make_pair(c.code, c.message));
    }
    // Two of the bodies put a good range, 110-111, before the bad one. If ranges were stored while
    // the list is still being read, that first range would be found here.
    EXPECT_TRUE(Returned().empty());
    EXPECT_EQ(Ranges(), ranges);
}

// ---- GetDocumentInfo ----------------------------------------------------------------------

class DocumentInfoTest : public InfoRequestsTest
{
protected:
    // The titles are chosen so that title order differs from key order: sorted by title, the deeds
    // come as 2, 4, 5, 3, 1. An index computed by key would therefore give other numbers than the
    // tests expect.
    void SetUp() override
    {
        InfoRequestsTest::SetUp();
        Store(1, u"Zollbuch");
        Store(2, u"Acta");
        Store(3, u"M\u00fcllerei");
        Store(4, u"Brief");
        Store(5, u"MULLER");
    }
};

// Positions count from zero, so the fourth title has index 3. A partial compare ignores the case
// of ASCII letters: "bri" finds Brief at 1 and "mul" finds MULLER at 2. The first two cases show
// that the request type is accepted in lower case as well.
TEST_F(DocumentInfoTest, CountsPositionsAndExistence)
{
    const struct
    {
        std::string body;
        std::string value;
    } cases[] = {
        {"<DocumentInfo Type=\"documentcount\" DocumentDefID=\"DOC\"/>", "5"},
        {"<DocumentInfo Type=\"DocumentCount\" DocumentDefID=\"DOC\" AccessRight=\"read\"/>", "5"},
        // A later range replaces the earlier.
        {"<DocumentInfo Type=\"DocumentCount\"><KeyRange MinKey=\"DOC     00000001\" MaxKey=\"DOC     "
         "00000005\"/>"
         "<KeyRange MinKey=\"DOC     00000002\" MaxKey=\"DOC     00000003\"/></DocumentInfo>",
         "2"},
        {"<DocumentInfo Type=\"DocumentCount\" DocumentDefID=\"DOC\"><Param Name=\"x\" Type=\"String\" "
         "Value=\"1\"/></DocumentInfo>",
         "5"},
        {"<DocumentInfo Type=\"DocumentCount\" Table=\"KNS_DEEDS\"/>", "5"},
        {"<DocumentInfo Type=\"DocumentExists\" DocumentDefID=\"DOC\" Key=\"DOC     00000003\"/>", "true"},
        {"<DocumentInfo Type=\"DocumentExists\" DocumentDefID=\"DOC\" Key=\"DOC     00000009\"/>", "false"},
        // Acta, Brief, MULLER, Müllerei, Zollbuch: Müllerei stands fourth.
        {"<DocumentInfo Type=\"DocumentIndex\" DocumentDefID=\"DOC\" DocKey=\"DOC     00000003\" "
         "OrderBy=\"DOCTITLE\"/>",
         "3"},
        // SQLite's UPPER leaves "ü" as it is: the compare of "müll" is the PostgreSQL test's.
        {"<DocumentInfo Type=\"DocumentIndexByPartialCompare\" Table=\"KNS_DEEDS\" Column=\"DOCTITLE\" "
         "ColumnPattern=\"bri\" OrderBy=\"DOCTITLE\" PrimaryKeyColumn=\"DOCKEY\"/>",
         "1"},
        {"<DocumentInfo Type=\"DocumentIndexByPartialCompare\" Table=\"KNS_DEEDS\" Column=\"DOCTITLE\" "
         "ColumnPattern=\"mul\" OrderBy=\"DOCTITLE\" PrimaryKeyColumn=\"DOCKEY\"/>",
         "2"},
    };
    // Info gives "failed: " and the answer's body when the status is not 200, so a refused request
    // shows its reason in the mismatch.
    for (const auto& c : cases)
        EXPECT_EQ(Info(admin, c.body), c.value) << c.body;
}

// The codes separate three kinds of refusal: 3 for a question that can't be combined with a table,
// 4 for a body that doesn't read, 18 for something the client may not ask. The last case is sent
// by admin, which shows that the switch for SQL text binds that user too.
TEST_F(DocumentInfoTest, ReadingErrorsAndRefusedQuestions)
{
    const struct
    {
        // Points at the fixture's kim or admin. Both are logged on by the time the test body
        // builds this table.
        const LoggedOnClient* client;
        std::string body;
        int code;
        std::string message; // empty: any with this start
        std::string start;
    } cases[] = {
        {&admin, "<DocumentInfo Type=\"DocumentExists\" Table=\"KNS_DEEDS\" Key=\"DOC     00000001\"/>", 3,
         "DocumentExists request is not valid with table specified.", ""},
        {&admin, "<DocumentInfo Type=\"DocumentCount\"/>", 4, "", "!m_pKeyRange->IsEmpty()"},
        {&admin, "<DocumentInfo/>", 4, "Missing attribute 'Type' for element 'DocumentInfo'.", ""},
        {&admin, "<DocumentInfo Type=\"Sum\"/>", 4,
         "Attribute 'Type' of element 'DocumentInfo' may not have value 'Sum'.", ""},
        {&admin, "<DocumentInfo Type=\"DocumentIndex\" DocumentDefID=\"DOC\"/>", 4,
         "Missing attribute 'Key' for element 'DocumentInfo'.", ""},
        {&admin, "<DocumentInfo Type=\"DocumentCount\" DocumentDefID=\"DOC\" BothSides=\"perhaps\"/>", 4,
         "Attribute 'BothSides' of element 'DocumentInfo' may not have value 'perhaps'.", ""},
        {&admin, "<Param Type=\"String\"/>", 4, "Element 'Param' is not valid as root element.", ""},
        {&kim, "<DocumentInfo Type=\"DocumentCount\" DocumentDefID=\"DOC\" AccessRight=\"None\"/>", 18,
         "Request 'GetDocumentInfo' may not select documents by the access right None.", ""},
        {&kim, "<DocumentInfo Type=\"DocumentCount\" Table=\"USERS\"/>", 18,
         "Table 'USERS' of request 'GetDocumentInfo' is not a table of the server's definition sets.", ""},
        // A condition is SQL text from the client: refused while the switch is off.
        {&admin,
         "<DocumentInfo Type=\"DocumentCount\" DocumentDefID=\"DOC\"><Filter SQL=\"1=1\"/></DocumentInfo>",
         18, "", "SQL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto failure = Failure(*c.client, "GetDocumentInfo", c.body);
        EXPECT_EQ(failure.first, c.code) << failure.second;
        if (!c.message.empty()) {
            EXPECT_EQ(failure.second, c.message);
        } else {
            // The text may stand anywhere in the message. For the filter case it is enough that
            // the message mentions SQL.
            EXPECT_NE(failure.second.find(c.start), std::string::npos) << failure.second;
        }
    }
}

// A key that differs from a stored one only in its suffix exists exactly when the key
// service ignores suffixes, as the logon set it.
class SuffixTest : public ::testing::TestWithParam<bool>, public InfoServer
{};

// The parameter has to reach the logon definition before the server starts, so the test calls
// StartAll itself. A fixture based on InfoRequestsTest would already have started the server with
// suffixes respected.
TEST_P(SuffixTest, DocumentExistsWeighsTheSuffixAsTheKeyServiceDoes)
{
    StartAll(GetParam());
    Store(3, u"Deed");
    const auto exists = [&](const std::string& key) {
        return Info(admin,
                    "<DocumentInfo Type=\"DocumentExists\" DocumentDefID=\"DOC\" Key=\"" + key + "\"/>");
    };
    EXPECT_EQ(exists("DOC     00000003"), "true");
    // With suffixes ignored, the key counts as the stored deed 3. Otherwise the two extra
    // characters make it another key, which is not stored.
    EXPECT_EQ(exists("DOC     00000003XY"), GetParam() ? "true" : "false");
    // Without its suffix this is deed 4, which was never stored, so the answer is "false" in both
    // runs. Ignoring suffixes must not make a missing number exist.
    EXPECT_EQ(exists("DOC     00000004XY"), "false");
}
INSTANTIATE_TEST_SUITE_P(IgnoringOrNot, SuffixTest, ::testing::Bool());

// The store weighs rights through its table of effective permissions: kim may not
// read deed 2.
class DocumentRightsTest : public DocumentInfoTest
{
protected:
    // Runs before the server starts and before the base fixture stores the deeds, so the rows name
    // keys that don't exist yet. They match later because DeedKey writes keys as the store does:
    // for 2, 100000002 loses its first digit and gives "DOC     00000002". That key gets
    // permission 0, the other four get 1. The SQL switch is turned on because one question carries
    // a filter.
    void Configure() override
    {
        database->ExecuteCommand(String(u"CREATE TABLE EFFECTIVE_USER_PERMISSION (DOCKEY VARCHAR(40), USERID "
                                        u"VARCHAR(40), PERMISSION INTEGER)"));
        for (const int number : {1, 2, 3, 4, 5})
            database->ExecuteCommand(
                String(u"INSERT INTO EFFECTIVE_USER_PERMISSION (DOCKEY, USERID, PERMISSION) VALUES ('") +
                W(DeedKey(number)) + u"', 'U-KIM', " + (number == 2 ? u"0" : u"1") + u")");
        server->SetSqlRequestsEnabled(true);
    }
};

// Kim's count is 5 less the unreadable deed 2, which makes 4. Asking for the right "Any" does not
// widen it. Admin has no rows in the permission table and still counts all 5.
TEST_F(DocumentRightsTest, AClientCountsOnlyWhatItMayRead)
{
    const std::string count = "<DocumentInfo Type=\"DocumentCount\" DocumentDefID=\"DOC\"/>";
    EXPECT_EQ(Info(kim, count), "4");
    EXPECT_EQ(Info(kim, "<DocumentInfo Type=\"DocumentCount\" DocumentDefID=\"DOC\" AccessRight=\"Any\"/>"),
              "4");
    EXPECT_EQ(Info(admin, count), "5");
    // The pattern travels as the value of :t and not inside the SQL text. SQLite's LIKE ignores
    // ASCII case, so "%u%" finds Zollbuch and MULLER. Müllerei has "ü" and no "u", and the
    // unreadable Acta has none either, so the 2 is the filter's doing alone.
    EXPECT_EQ(
        Info(kim,
             "<DocumentInfo Type=\"DocumentCount\" DocumentDefID=\"DOC\"><Filter SQL=\"DOCTITLE LIKE :t\">"
             "<Param Name=\"t\" Type=\"String\" Value=\"%u%\"/></Filter></DocumentInfo>"),
        "2")
        << "Zollbuch and MULLER";
}

// ---- UploadDocument -----------------------------------------------------------------------

class UploadTest : public InfoRequestsTest
{
protected:
    // Deed 1 is stored through the running server, so that its XML can be fetched later as the
    // model for each uploaded document.
    void SetUp() override
    {
        InfoRequestsTest::SetUp();
        template_ = Store(1, u"Template deed");
    }

    // The stored deed 1's element under the number and title.
    std::string DeedXml(int number, const std::string& title) const
    {
        // substr(8) cuts the padded type off the key, so 120 gives "00000120", which replaces each
        // "00000001" in the document. The title is replaced second, so digits in a new title stay
        // untouched. It goes into the XML unescaped and must not contain markup characters.
        return Replaced(Replaced(DocumentXml(template_), "00000001", DeedKey(number).substr(8)),
                        "Template deed", title);
    }
    // The key of the request and the key inside the document are independent here, which lets a
    // test send two that disagree.
    static std::string Upload(const std::string& key, const std::string& xml)
    {
        return "<UploadDocument DocKey=\"" + key + "\" Blob=\"" + Blob(xml) + "\"/>";
    }

    // The key of deed 1, which lies outside kim's range. It stays in the store throughout, so the
    // expected key lists begin with it.
    std::string template_;
};

// Number 120 is new and takes the insert path, 150 is already stored and takes the update path.
// Both must end in the same state: the new title, and lock state 2 held by the uploader.
TEST_F(UploadTest, ADocumentOfTheUsersRangeIsInsertedOrUpdatedUnderTheUploadersLock)
{
    Store(150, u"Old charter");
    // The first pair spells out its type because the element type of the list is deduced from it;
    // bare braces alone would not compile.
    for (const auto& [number, title] :
         {std::pair<int, std::string>{120, "New charter"}, {150, "Changed charter"}}) {
        const std::string key = DeedKey(number);
        EXPECT_EQ(Send(kim, "UploadDocument", Upload(key, DeedXml(number, title))).body, kEmptyAnswer) << key;
        EXPECT_EQ(Row(u"DOCTITLE", key), title);
        EXPECT_EQ(Row(u"LOCKSTATE", key), "2");
        EXPECT_EQ(Row(u"LOCKSESSIONID", key), "U-KIM");
    }
    // Three keys for one template, one insert and one update: the upload of 150 changed its row
    // and added none.
    EXPECT_EQ(Keys(), (Lines{template_, DeedKey(120), DeedKey(150)}));
}

TEST_F(UploadTest, WhatIsRefusedStoresNothing)
{
    // Number 160 is inside kim's range, so the clerk's lock, written straight into the table
    // below, is the one thing in the way.
    Store(160, u"Locked charter");
    database->ExecuteCommand(
        String(u"UPDATE KNS_DEEDS SET LOCKSTATE=1, LOCKSESSIONID='U-CLERK' WHERE DOCKEY='DOC     00000160'"));
    // X and Y are no hexadecimal digits, so this blob fails when it is decoded. The next one
    // decodes to four bytes and fails when it is inflated.
    const std::string notHex = "<UploadDocument DocKey=\"" + DeedKey(130) + "\" Blob=\"78XY\"/>";
    const std::string notDeflated = "<UploadDocument DocKey=\"" + DeedKey(130) + "\" Blob=\"00112233\"/>";
    const struct
    {
        std::string body;
        // For a blob that doesn't inflate, the message names the size bound as well: 67108864 is
        // 64 * 1024 * 1024. In the mismatch case both 130 and 131 are in kim's range, so the
        // refusal comes from the disagreement, and the message names the key inside the document.
        std::string message; // empty: any
    } cases[] = {
        {Upload(DeedKey(250), DeedXml(250, "Clerk's")),
         "Could not upload document 'DOC     00000250' to the server since it does not belong to allowed key "
         "range"},
        {Upload(DeedKey(130), DeedXml(131, "Other key")),
         "Could not upload document 'DOC     00000131' to the server since it does not belong to allowed key "
         "range"},
        {Upload(DeedKey(160), DeedXml(160, "Taken over")),
         "Document with key='DOC     00000160' is locked by user 'clerk'."},
        {notHex, ""},
        {notDeflated, "Attribute 'Blob' of element 'UploadDocument' is not a compressed document of at most "
                      "67108864 bytes."},
        {"<Upload>" + Upload(DeedKey(130), DeedXml(130, "Inside")) + "</Upload>",
         "Element 'Upload' must be a root element."},
        {"<UploadDocument DocKey=\"" + DeedKey(130) + "\"/>",
         "Missing attribute 'Blob' for element 'UploadDocument'."},
    };
    for (const auto& c : cases) {
        // The bodies hold long hexadecimal blobs, so the trace shows just the beginning, which
        // contains the key.
        SCOPED_TRACE(c.body.substr(0, 80));
        const auto failure = Failure(kim, "UploadDocument", c.body);
        // Uploads report a key outside the range and a foreign lock with code 4 too, where
        // ReturnKeyRanges uses 18 for a foreign range.
        EXPECT_EQ(failure.first, 4);
        if (!c.message.empty()) {
            EXPECT_EQ(failure.second, c.message);
        }
    }
    // None of 130, 131 and 250 was stored, and deed 160 keeps its title and the clerk's lock. A
    // refused upload must not take a lock over.
    EXPECT_EQ(Keys(), (Lines{template_, DeedKey(160)}));
    EXPECT_EQ(Row(u"DOCTITLE", DeedKey(160)), "Locked charter");
    EXPECT_EQ(Row(u"LOCKSTATE", DeedKey(160)), "1");
    EXPECT_EQ(Row(u"LOCKSESSIONID", DeedKey(160)), "U-CLERK");
}

class BoundedUploadTest : public UploadTest
{
protected:
    // One MiB is the 1048576 that the refusal names. The row limit plays no part in these tests
    // and is set high.
    void Configure() override { SetLimits(1024 * 1024, 100000); }
};

// The title "Big" is swapped for 2097152 letters, twice the bound. Such uniform text compresses
// very well, which makes a small request with a large document.
TEST_F(BoundedUploadTest, ABlobThatInflatesBeyondTheBoundIsRefusedWhileReading)
{
    // Two MiB of document text deflate to a few kilobytes.
    const std::string xml = Replaced(DeedXml(140, "Big"), "Big", std::string(2 * 1024 * 1024, 'x'));
    const std::string body = Upload(DeedKey(140), xml);
    // Asserted, because the rest proves nothing otherwise: with the body far below the bound, the
    // refusal must come from the inflated size and not from the size of the request.
    ASSERT_LT(body.size(), 64u * 1024u);
    EXPECT_EQ(
        Failure(kim, "UploadDocument", body),
        std::make_pair(4, std::string("Attribute 'Blob' of element 'UploadDocument' is not a compressed "
                                      "document of at most 1048576 bytes.")));
    EXPECT_EQ(Keys(), (Lines{template_}));
    // Within the bound the same deed goes in.
    EXPECT_EQ(Send(kim, "UploadDocument", Upload(DeedKey(140), DeedXml(140, "Small"))).body, kEmptyAnswer);
}

// ---- TableExists and GetSQLData -----------------------------------------------------------

TEST_F(InfoRequestsTest, TableExistsAnswersFromTheDatabase)
{
    // If the answer has no "Value", AttributeOf returns "<no Value>", so a failed request can't
    // pass for "false".
    const auto value = [&](const std::string& body) {
        return AttributeOf(Send(kim, "TableExists", body).body, "Value");
    };
    EXPECT_EQ(value("<TableExists TableName=\"KNS_DEEDS\"/>"), "true");
    EXPECT_EQ(value("<TableExists TableName=\"NO_SUCH_TABLE\"/>"), "false");
    EXPECT_EQ(Failure(kim, "TableExists", "<TableExists TableName=\"DOCS\" Name=\"DOCS\"/>"),
              std::make_pair(4, std::string("Unrecognized attribute 'Name' of 'TableExists' element.")));
    EXPECT_EQ(Failure(kim, "TableExists", "<TableExists/>"),
              std::make_pair(4, std::string("Missing attribute 'TableName' for element 'TableExists'.")));
    EXPECT_EQ(Failure(kim, "TableExists", "<Table TableName=\"DOCS\"/>"),
              std::make_pair(4, std::string("Unrecognized element 'Table'.")));
}

// One text for all statements turned down by form, whether the client wrote the SQL itself or it
// was put together from a "Select" element.
const std::string kRefused = "The SQL statement of request 'GetSQLData' was refused: it must be one SELECT "
                             "statement without \";\", comments or INTO.";

class SqlDataTest : public InfoRequestsTest
{
protected:
    // Creates the table while the fixture is constructed, before SetUp starts the server. Derived
    // fixtures inherit the three rows and rely on that count.
    SqlDataTest()
    {
        database->ExecuteCommand(
            String(u"CREATE TABLE KNS_NUMBERS (N INTEGER, T VARCHAR(20), E VARCHAR(20))"));
        // This row holds the two awkward values: a letter outside ASCII, and a NULL, which the
        // answers show as an empty value.
        database->ExecuteCommand(String(u"INSERT INTO KNS_NUMBERS (N, T, E) VALUES (42, '\u00e4', NULL)"));
        database->ExecuteCommand(String(u"INSERT INTO KNS_NUMBERS (N, T, E) VALUES (43, 'b', 'x')"));
        database->ExecuteCommand(String(u"INSERT INTO KNS_NUMBERS (N, T, E) VALUES (44, 'c', 'y')"));
    }
    void Configure() override { server->SetSqlRequestsEnabled(true); }
    // An empty count leaves the attribute out altogether, which is a different request from
    // sending "0". The last two parameters both land inside "Select", `where` first.
    static std::string Select(const std::string& count, const std::string& inside = std::string(),
                              const std::string& where = std::string())
    {
        return "<Query" + (count.empty() ? std::string() : " RequestedRowCount=\"" + count + "\"") +
               "><Select Table=\"KNS_NUMBERS\" Columns=\"N, T, E\">" + where + inside + "</Select></Query>";
    }
};

// A count has an effect only when it is a positive number below the number of rows: "2" cuts three
// rows to two, while "5" gives the three there are. Zero, a negative number, text and a missing
// attribute all mean no cut.
TEST_F(SqlDataTest, RowsAreCutToTheRequestedCount)
{
    const struct
    {
        std::string count;
        int rows;
    } cases[] = {{"5", 3}, {"2", 2}, {"0", 3}, {"-1", 3}, {"x", 3}, {"", 3}};
    for (const auto& c : cases) {
        const Answer answer = Send(kim, "GetSQLData", Select(c.count));
        EXPECT_EQ(Count(answer.body, "<Row>"), c.rows) << c.count << answer.body;
    }
    const std::string body = Send(kim, "GetSQLData", Select("")).body;
    EXPECT_NE(body.find("<Header>"), std::string::npos) << body;
    // The parts are looked for singly because the query has no ordering. The empty value comes
    // from the NULL in the row of 42.
    for (const char* part : {"<Column Value=\"N\"/>", "<Column Value=\"42\"/>", "<Column Value=\"\u00e4\"/>",
                             "<Column Value=\"\"/>", "<Column Value=\"y\"/>"})
        EXPECT_NE(body.find(part), std::string::npos) << part << body;
}

// The answer byte for byte: one item a line, every value escaped in its attribute.
TEST_F(SqlDataTest, TheAnswerIsLaidOutItemByItem)
{
    // The value -7 sorts this row first. The doubled quote is SQL's way to write one, and it comes
    // out as a plain apostrophe, which needs no escape between double quotes. The tab must be
    // written as a character reference, since an XML reader turns a literal one in an attribute
    // into a space. The emoji takes two UTF-16 units and must arrive as one UTF-8 character.
    database->ExecuteCommand(
        String(u"INSERT INTO KNS_NUMBERS (N, T, E) VALUES (-7, 'a<b>&\"c''d', '\U0001F600 x\ty')"));
    const std::string all =
        Send(kim, "GetSQLData",
             "<Query><SQL Statement=\"SELECT N, T, E FROM KNS_NUMBERS ORDER BY N\"/></Query>")
            .body;
    const std::string none =
        Send(kim, "GetSQLData", "<Query><SQL Statement=\"SELECT N FROM KNS_NUMBERS WHERE N = 0\"/></Query>")
            .body;
    // Joins with CRLF between the items and none at the end, as the answer itself ends. Where two
    // such texts are put together, the line break has to be added.
    const auto lines = [](std::initializer_list<const char*> items) {
        std::string text;
        for (const char* item : items)
            text += (text.empty() ? "" : "\r\n") + std::string(item);
        return text;
    };
    EXPECT_EQ(all, lines({"<Response Result=\"Success\">",
                          "<Data>",
                          "<Header>",
                          "<Column Value=\"N\"/>",
                          "<Column Value=\"T\"/>",
                          "<Column Value=\"E\"/>",
                          "</Header>",
                          "<Rows>",
                          "<Row>",
                          "<Column Value=\"-7\"/>",
                          "<Column Value=\"a&lt;b&gt;&amp;&quot;c'd\"/>",
                          "<Column Value=\"😀 x&#x09;y\"/>",
                          "</Row>",
                          "<Row>",
                          "<Column Value=\"42\"/>",
                          "<Column Value=\"ä\"/>",
                          "<Column Value=\"\"/>",
                          "</Row>",
                          "<Row>",
                          "<Column Value=\"43\"/>",
                          "<Column Value=\"b\"/>",
                          "<Column Value=\"x\"/>",
                          "</Row>",
                          "<Row>",
                          "<Column Value=\"44\"/>",
                          "<Column Value=\"c\"/>",
                          "<Column Value=\"y\"/>",
                          "</Row>",
                          "</Rows>",
                          "</Data>",
                          "</Response>"}));
    // Without rows the answer has no "Rows" element at all, not an empty one.
    EXPECT_EQ(none, lines({"<Response Result=\"Success\">", "<Data>", "<Header>", "<Column Value=\"N\"/>",
                           "</Header>", "</Data>", "</Response>"}));

    // A long answer reaches the stream in several writes, which join as one text.
    database->ExecuteCommand(String(u"BEGIN"));
    // Collects the expected text of the 600 rows, 1000 to 1599, while they are inserted. Starting
    // at 1000 lets the query leave out the four earlier rows. The inserts share one transaction,
    // which spares a commit for each.
    std::string rows;
    for (int i = 1000; i < 1600; ++i) {
        database->ExecuteCommand(String(u"INSERT INTO KNS_NUMBERS (N, T) VALUES (") + W(std::to_string(i)) +
                                 u", 't" + W(std::to_string(i)) + u"')");
        // Each piece begins with its line break, so the collected text follows "<Rows>" directly
        // and needs one more break before "</Rows>".
        rows += "\r\n<Row>\r\n<Column Value=\"" + std::to_string(i) + "\"/>\r\n<Column Value=\"t" +
                std::to_string(i) + "\"/>\r\n</Row>";
    }
    // The transaction must be closed before the request, so that the server's query reads
    // committed rows.
    database->ExecuteCommand(String(u"COMMIT"));
    EXPECT_EQ(
        Send(kim, "GetSQLData",
             "<Query><SQL Statement=\"SELECT N, T FROM KNS_NUMBERS WHERE N >= 1000 ORDER BY N\"/></Query>")
            .body,
        lines({"<Response Result=\"Success\">", "<Data>", "<Header>", "<Column Value=\"N\"/>",
               "<Column Value=\"T\"/>", "</Header>", "<Rows>"}) +
            rows + "\r\n" + lines({"</Rows>", "</Data>", "</Response>"}));
}

TEST_F(SqlDataTest, FiltersParamsAndTheStatementForm)
{
    // In the XML attribute ">" is written as "&gt;". With :n as 42 the condition leaves 43 and 44,
    // hence two rows in the first case.
    const std::string filter =
        "<Filter SQL=\"N &gt; :n\"><Param Name=\"n\" Type=\"Integer\" Value=\"42\"/></Filter>";
    // The ignored elements would change the count if they took effect: "N = 1" would leave no row
    // instead of three. In the last case the first query alone would give none, so three rows show
    // that the second one ran.
    const struct
    {
        std::string body;
        int rows;
        bool header;
    } cases[] = {
        {Select("", filter), 2, true},
        // A "Param" right in "Select" has no effect.
        {Select("", "<Param Name=\"n\" Type=\"Integer\" Value=\"1\"/>"), 3, true},
        {"<Query><SQL Statement=\"SELECT N FROM KNS_NUMBERS WHERE N = :n\"><Param Name=\"n\" "
         "Type=\"Integer\" "
         "Value=\"43\"/></SQL></Query>",
         1, true},
        // A "Filter" inside "SQL" has no effect.
        {"<Query><SQL Statement=\"SELECT N FROM KNS_NUMBERS\"><Filter SQL=\"N = 1\"/></SQL></Query>", 3,
         true},
        // Columns and no rows: a header alone.
        {"<Query><SQL Statement=\"SELECT N, T FROM KNS_NUMBERS WHERE N = 0\"/></Query>", 0, true},
        // The later query replaces the earlier.
        {"<Query><SQL Statement=\"SELECT N FROM KNS_NUMBERS WHERE N = 0\"/>"
         "<SQL Statement=\"SELECT N FROM KNS_NUMBERS\"/></Query>",
         3, true},
    };
    for (const auto& c : cases) {
        const Answer answer = Send(kim, "GetSQLData", c.body);
        EXPECT_EQ(Count(answer.body, "<Row>"), c.rows) << c.body << answer.body;
        EXPECT_EQ(answer.body.find("<Header>") != std::string::npos, c.header) << answer.body;
        // "Rows" must be present exactly when there are rows, while the header comes in every
        // case.
        EXPECT_EQ(answer.body.find("<Rows>") != std::string::npos, c.rows > 0) << answer.body;
    }
}

// Errors in the XML answer with code 4, a statement refused for its form with code 3. The last
// case is a valid "Select" element whose column list smuggles in a second statement, so the check
// has to cover the text put together from the attributes.
TEST_F(SqlDataTest, RefusedBodiesAndStatements)
{
    const struct
    {
        std::string body;
        int code;
        std::string message;
    } cases[] = {
        {"<Query><SQL Statement=\"SELECT N FROM KNS_NUMBERS\"><Param Name=\"n\"/></SQL></Query>", 4,
         "Missing attribute 'Type' for element 'Param'."},
        {"<Query/>", 4, "Bad Request: 'GetSQLData'."},
        {"<Query><Select Table=\"KNS_NUMBERS\"/></Query>", 4,
         "Missing attribute 'Columns' for element 'Select'."},
        {"<SQL Statement=\"SELECT 1\"/>", 4, "Element 'SQL' is not valid as root element."},
        {"<Query><Query/></Query>", 4, "Element 'Query' must be a root element."},
        {"<Query><Rows/></Query>", 4, "Unrecognized element 'Rows'."},
        {"<Query><SQL Statement=\"DELETE FROM {DOCS}\"/></Query>", 3, kRefused},
        {"<Query><Select Table=\"DOCS\" Columns=\"1 FROM DOCS; DELETE FROM DOCS --\"/></Query>", 3, kRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(Failure(kim, "GetSQLData", c.body), std::make_pair(c.code, c.message));
    }
    EXPECT_EQ(Column(*database, u"SELECT N FROM KNS_NUMBERS").size(), 3u);
}

class SqlSwitchedOffTest : public SqlDataTest
{
protected:
    // Undoes the base fixture's override, so the server starts with its SQL switch untouched.
    void Configure() override {}
};

TEST_F(SqlSwitchedOffTest, EitherFormIsRefusedBeforeAnythingRuns)
{
    // The "Select" form is refused like raw SQL, although its body names just a table and columns.
    // Code 18 is the one for things a client may not do.
    for (const std::string& body :
         {Select(""), std::string("<Query><SQL Statement=\"DELETE FROM KNS_NUMBERS\"/></Query>")})
        EXPECT_EQ(Failure(kim, "GetSQLData", body),
                  std::make_pair(
                      18, std::string("SQL statements of clients are not enabled on this server: request "
                                      "'GetSQLData'.")))
            << body;
    // Had the DELETE run, no row would be left.
    EXPECT_EQ(Column(*database, u"SELECT N FROM KNS_NUMBERS").size(), 3u);
}

class BoundedSqlDataTest : public SqlDataTest
{
protected:
    // Ten rows is the bound under test. The upload limit is passed along as 64 MiB because
    // SetLimits takes both.
    void Configure() override
    {
        server->SetSqlRequestsEnabled(true);
        SetLimits(64 * 1024 * 1024, 10);
    }
};

TEST_F(BoundedSqlDataTest, AResultBeyondTheServersBoundIsRefused)
{
    // Eight rows on top of the fixture's three make 11, one more than the bound.
    for (int n = 0; n < 8; ++n)
        database->ExecuteCommand(String(u"INSERT INTO KNS_NUMBERS (N, T, E) VALUES (") +
                                 W(std::to_string(n)) + u", 'n', 'n')");
    // Without a requested count the bound does not cut the result: the whole request fails, so the
    // client can't take a part for the whole.
    EXPECT_EQ(Failure(kim, "GetSQLData", Select("")),
              std::make_pair(3, std::string("The result of request 'GetSQLData' has more than 10 rows.")));
    EXPECT_EQ(Count(Send(kim, "GetSQLData", Select("5")).body, "<Row>"), 5);
    // A count of exactly the bound is what the client asked for; one above the bound would
    // be cut without the client knowing, and is refused.
    EXPECT_EQ(Count(Send(kim, "GetSQLData", Select("10")).body, "<Row>"), 10);
    EXPECT_EQ(Failure(kim, "GetSQLData", Select("11")).first, 3);
    // The filter drops just the row with N = 0, which leaves 11 - 1 = 10. A result of exactly the
    // bound is sent in full even when no count was asked for.
    EXPECT_EQ(Count(Send(kim, "GetSQLData", Select("", "", "<Filter SQL=\"N &gt; 0\"/>")).body, "<Row>"), 10);
}

} // namespace
} // namespace KelmarNetSrvTest
