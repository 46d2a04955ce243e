// History tables, their entries and the history service on SQLite, over master rows
// the tests write themselves.
#include "kelmardb_historytesting.h"

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ResourceLanguage.h>

#include <regex>
#include <thread>

namespace KelmarDBTest {
namespace {

using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using BlobPtr = Holdwell::AutoPtr<KelmarDoc::HistoryBlob>;
using InfoPtr = Holdwell::AutoPtr<KelmarDoc::HistoryInfo>;

// A key's text is a type name padded with spaces to eight characters, then an eight-digit number:
// "Archiv" takes two spaces, "RootProp" none. The type need not be the table's name, as kObjKey is
// kept in OBJMODEL.
const char16_t* const kKey = u"Archiv  00000001";
const char16_t* const kOtherKey = u"Archiv  00000002";
const char16_t* const kObjKey = u"RootProp00000007";

// Gives each test a SQLite database file of its own, with a session and a recorder of the
// statements run on the connection. Rows are written straight to the master tables, so a test
// decides exactly what a snapshot has to copy.
class History : public ::testing::Test
{
protected:
    // The order matters: the tables must exist before the session's history service looks for
    // them, and the recorder is attached last, so that it starts with none of the set-up's
    // statements.
    void SetUp() override
    {
        KelmarTest::SetResourceLanguage(u"ENU");
        // SQLite takes a file of no bytes as an empty database, so this is enough for the
        // connections that follow to open it.
        KelmarTest::WriteFile(path, "");
        connString = SQLiteConnString(path);
        MakeHistoryTables(connString, "DATETIME", "BLOB");
        connection = Tablora::DBConnection::Create(false);
        connection->Open(connString);
        session = HistorySession(connection);
        statements.Attach(*connection);
    }
    void TearDown() override
    {
        // The session works on the connection, so it is let go before the connection closes.
        // Assigning null a second time does no harm.
        session = nullptr; // some tests end it themselves
        connection->Close();
    }

    KelmarDB::DBHistoryService& Service() { return *session->GetHistoryService_(); }
    // Returns a plain reference although the pointer it came from is gone at the end of the
    // statement. The session's cache keeps the object alive, so the reference holds just as long
    // as the session does.
    KelmarDB::DBHistoryBlobTable& Table(const char16_t* name)
    {
        return *Service().GetHistoryBlobTable(String(name));
    }
    void Write(const char16_t* table, const MasterRow& row) { WriteMaster(connection, table, row); }
    // Snapshots of the key at the given dates, oldest first.
    std::vector<Vexbind::COMID> Snapshots(const char16_t* table, const char16_t* key,
                                          const std::vector<Chronel::DateTime>& dates)
    {
        // Each snapshot is made with the present time and then moved to its date, before the next
        // is made. The dates must therefore lie in the past, or Newest would pick one already
        // moved. The IDs come back by date, not in the order taken: for {t2, t3, t1} the first ID
        // is that of t1.
        KelmarDB::DBHistoryBlobTable& history = Table(table);
        for (const Chronel::DateTime& date : dates) {
            history.CreateHistoryBlob(KelmarDef::DocKey(key));
            SetSnapshotDate(connection, history.GetHistTableName(), Newest(history, key), date);
        }
        return SnapshotIDs(connection, history.GetHistTableName(), key);
    }
    // The snapshot not yet moved to a date of the test: the one taken now.
    Vexbind::COMID Newest(KelmarDB::DBHistoryBlobTable& history, const char16_t* key)
    {
        // The IDs are ordered by snapshot date, so the last one is the latest. The key must have
        // at least one snapshot, because back() on an empty vector is undefined.
        const std::vector<Vexbind::COMID> ids = SnapshotIDs(connection, history.GetHistTableName(), key);
        return ids.back();
    }
    // Counts the rows of all keys together. The name is joined into the statement as it is, so
    // pass only table names written in the test.
    int Count(const char16_t* historyTable)
    {
        const auto rows = connection->OpenRecordset(String(u"SELECT COUNT(*) FROM ") + historyTable,
                                                    adOpenStatic, adLockReadOnly, adUseClient);
        return Tablora::GetIntValue(Tablora::FieldsC(rows->GetFields()), 0);
    }
    // Reads the first column of the first row, so the table should hold a single row when the
    // result is compared. The string is built with its length, which keeps zero bytes inside the
    // content.
    std::string Bytes(const String& sql)
    {
        const auto rows = connection->OpenRecordset(sql, adOpenStatic, adLockReadOnly, adUseClient);
        Textura::StringT<char> bytes;
        Tablora::GetBlobValue(Tablora::FieldsC(rows->GetFields()), 0, bytes);
        return std::string(bytes.c_str(), bytes.Length());
    }

    // The order of these members counts. The path is initialised from the folder, and as members
    // are destroyed in reverse, the recorder, the session and the connection are gone before the
    // folder is.
    KelmarTest::TemporaryFolder folder{"kelmardb-history"};
    std::filesystem::path path = folder.Path("history.db");
    String connString;
    Holdwell::CoPtr<Tablora::DBConnection> connection;
    Holdwell::AutoPtr<DocSession> session;
    Statements statements;
};

// Works for full entries and for the shorter info entries alike, as both answer GetID. Texts are
// compared rather than IDs so that a failed test prints something readable.
template <class P>
std::vector<std::string> IDs(const vosk::ArrayT<P>& entries)
{
    std::vector<std::string> ids;
    for (int i = 0; i < entries.Count(); ++i)
        ids.push_back(Text(entries[i]->GetID().GetString()));
    return ids;
}

std::vector<std::string> IDs(const std::vector<Vexbind::COMID>& ids)
{
    std::vector<std::string> texts;
    for (const Vexbind::COMID& id : ids)
        texts.push_back(Text(id.GetString()));
    return texts;
}

TEST_F(History, TheSessionsServiceHandsOutOneTableObjectPerMasterTable)
{
    ASSERT_FALSE(session->GetHistoryService().IsNull());
    const auto archiv = Service().GetHistoryBlobTable(String(u"Archiv"));
    EXPECT_EQ(Text(archiv->GetName()), "ARCHIV");
    EXPECT_EQ(Text(archiv->GetHistTableName()), "ARCHIV_HIST");
    EXPECT_TRUE(archiv->HistoryTableExists());
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> definition =
        Service().GetDefinitionSet()->GetDocumentDef(u"Archiv");
    // Two spellings of the name, the definition and a document key must all lead to the very same
    // object. Pointers are compared, since a second object with equal content would already break
    // the rule of one object per master table.
    for (const KelmarDB::DBHistoryBlobTable* same :
         {Service().GetHistoryBlobTable(String(u"ARCHIV")).Get(),
          Service().GetHistoryBlobTable(String(u"archiv")).Get(),
          Service().GetHistoryBlobTable(definition).Get(),
          Service().GetHistoryBlobTableFromKey(KelmarDef::DocKey(kKey)).Get()})
        EXPECT_EQ(same, archiv.Get());
    // The comparison itself tells upper from lower case, although a lookup by either spelling
    // finds the same object. The second check also fixes the sign of the result, which code that
    // sorts by this comparison depends on.
    EXPECT_EQ(archiv->CompareName(String(u"ARCHIV")), 0);
    EXPECT_GT(archiv->CompareName(String(u"Archiv")), 0);

    // Whether the history table exists is asked when the object is made, once: a
    // table made afterwards is not seen by it.
    KelmarDB::DBHistoryBlobTable& notes = Table(u"NOTES");
    // NOTES starts without a history table, so the object made here remembers that there is none.
    // The table created next has the columns of ARCHIV_HIST, and the schema is read again, so
    // nothing but that remembered answer can still hold the snapshot back.
    EXPECT_FALSE(notes.HistoryTableExists());
    connection->ExecuteCommand(String(u"CREATE TABLE NOTES_HIST AS SELECT * FROM ARCHIV_HIST"));
    connection->QueryDBSchema();
    EXPECT_EQ(&Table(u"notes"), &notes);
    Write(u"NOTES", {u"Note    00000001"});
    // Take hands over the statements recorded so far and empties the record. Calling it without
    // using the result drops those of the preparation, so the next Take shows just what the tested
    // call ran.
    statements.Take();
    notes.CreateHistoryBlob(KelmarDef::DocKey(u"Note    00000001"));
    EXPECT_EQ(statements.Take(), Strings{});

    // A name that could change a statement never reaches the database.
    EXPECT_EQ(
        RaisedText([&] { Service().GetHistoryBlobTable(String(u"ARCHIV\"; DROP TABLE USERS; --")); }),
        "SQL name 'ARCHIV\"; DROP TABLE USERS; --' of 'DBHistoryBlobTable::Create' is not allowed: it could "
        "change the statement it is used in.");
    EXPECT_EQ(statements.Take(), Strings{});
    // The table name is a valid one, so the missing service alone can cause the assertion.
    EXPECT_EQ(AssertedCondition(RaisedText([] { KelmarDB::DBHistoryBlobTable::Create(nullptr, u"ARCHIV"); })),
              "pService != NULL");
}

// The session's cache owns the table objects; one that a caller keeps beyond the
// session refuses to work instead of reaching the service that is gone.
TEST_F(History, ATableObjectOutlivingItsServiceRaises)
{
    // This counted pointer keeps the table object alive after the session and its cache have gone.
    // The object does not keep the service alive in turn: the call below finds its pointer to the
    // service null and raises.
    const Holdwell::AutoPtr<KelmarDB::DBHistoryBlobTable> kept =
        Service().GetHistoryBlobTable(String(u"ARCHIV"));
    session = nullptr;
    EXPECT_EQ(RaisedText([&] { kept->GetDocumentHistoryCount(KelmarDef::DocKey(kKey)); }),
              "Attempt to dereference null pointer "
              "KelmarDB::DBHistoryService*.\r\n\r\nFILE=Holdwell_MemPtr\r\nLINE=163");
}

TEST_F(History, ASnapshotCopiesTheMasterRowInTheDatabase)
{
    // The two tables differ in their columns: OBJMODEL has no OWNERID, CHANGERID or STATUS, and
    // its copy leaves them out on both sides. The placeholders stand for the new ID, the
    // snapshot's date, the user who takes it and the document key, in that order, so the bound
    // values must follow it.
    const struct
    {
        const char16_t* table;
        const char16_t* key;
        std::string copy;
    } cases[] = {
        {u"OBJMODEL", kObjKey,
         "INSERT INTO \"OBJMODEL_HIST\" (ID, CRDATE, CREATORID, CHDATE, DOCKEY, DOCTITLE, BLOBLEN, "
         "BLOBENCODING, "
         "BLOB, SNAPSHOTDATE, USERID) SELECT ?, CRDATE, CREATORID, CHDATE, DOCKEY, DOCTITLE, BLOBLEN, "
         "BLOBENCODING, BLOB, ?, ? FROM \"OBJMODEL\" WHERE DOCKEY=?"},
        {u"ARCHIV", kKey,
         "INSERT INTO \"ARCHIV_HIST\" (ID, CRDATE, CREATORID, OWNERID, CHDATE, CHANGERID, DOCKEY, DOCTITLE, "
         "BLOBLEN, BLOBENCODING, BLOB, STATUS, SNAPSHOTDATE, USERID) SELECT ?, CRDATE, CREATORID, OWNERID, "
         "CHDATE, "
         "CHANGERID, DOCKEY, DOCTITLE, BLOBLEN, BLOBENCODING, BLOB, STATUS, ?, ? FROM \"ARCHIV\" WHERE "
         "DOCKEY=?"},
    };
    // A snapshot's ID is stored as 36 characters with upper-case hex digits and without braces.
    // Lookups by ID compare with this form.
    const std::regex id("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    for (const auto& c : cases) {
        const String table(c.table);
        Write(c.table, {c.key});
        statements.Take();
        Chronel::DateTime before;
        before.GetCurrentDateTime();
        Table(c.table).CreateHistoryBlob(KelmarDef::DocKey(c.key));
        const std::string probe = "SELECT BLOBLEN FROM \"" + Text(table) + "\" WHERE DOCKEY=?";
        // A snapshot takes exactly two statements: a probe of the content's length, which decides
        // whether there is anything to copy, and the copy itself. The content is not fetched to
        // the client in between.
        EXPECT_EQ(statements.Take(), (Strings{probe, c.copy}));

        Holdwell::AutoPtr<KelmarDB::DBHistoryBlob> entry;
        const std::vector<Vexbind::COMID> ids = SnapshotIDs(connection, table + u"_HIST", c.key);
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_TRUE(std::regex_match(Text(ids[0].GetString()), id)) << Text(ids[0].GetString());
        ASSERT_TRUE(Table(c.table).FindHistoryBlobByID(ids[0], entry));
        EXPECT_EQ(Text(entry->GetUserID().Get()), "U-KIM");
        EXPECT_EQ(Text(entry->GetDocKey().GetText()), Text(KelmarDef::DocKey(c.key).GetText()));
        // The stored date is cut to milliseconds while the clock reads finer, and 10000 units make
        // one millisecond. A start at 123.9 ms is stored as 123 ms, 9000 units before the time
        // noted, so one millisecond is allowed.
        EXPECT_GE(entry->GetDate().GetValue(), before.GetValue() - 10000); // the millisecond it began in
        // The creation date is the master row's own and is copied with it. The time of the
        // snapshot goes into its separate date column.
        EXPECT_EQ(entry->GetCreationDate(), Date(2020, 1, 2, 3, 4, 5, 678));
        EXPECT_EQ(Bytes(u"SELECT BLOB FROM " + table + u"_HIST"), Bytes(u"SELECT BLOB FROM " + table));
    }
}

// The copy is made for the tables as the catalogue has them when it runs: a column
// both tables gained since the last snapshot is copied once the catalogue reads
// them again.
TEST_F(History, ASnapshotCopiesTheColumnsTheCatalogueHasNow)
{
    Write(u"OBJMODEL", {kObjKey});
    Table(u"OBJMODEL").CreateHistoryBlob(KelmarDef::DocKey(kObjKey));
    // The new columns differ in width, 38 against 36, and are still copied, since it is the
    // column's name in both tables that counts.
    for (const char16_t* sql : {u"ALTER TABLE OBJMODEL ADD COLUMN OWNERID VARCHAR(38)",
                                u"ALTER TABLE OBJMODEL_HIST ADD COLUMN OWNERID VARCHAR(36)"})
        connection->ExecuteCommand(String(sql));
    // The catalogue keeps the definitions it has read. Without this call the copy could still be
    // built from the columns known before the two ALTER statements.
    connection->GetTableDefs()->Invalidate();
    statements.Take();
    Table(u"OBJMODEL").CreateHistoryBlob(KelmarDef::DocKey(kObjKey));
    const Strings run = statements.Take();
    ASSERT_EQ(run.size(), 2u);
    // OWNERID was added at the end of both tables but is listed after CREATORID, as in the copy
    // for ARCHIV. The order of the list therefore does not come from the order of the columns in
    // the table.
    EXPECT_NE(run[1].find("(ID, CRDATE, CREATORID, OWNERID, CHDATE, DOCKEY"), std::string::npos) << run[1];
    EXPECT_EQ(SnapshotIDs(connection, u"OBJMODEL_HIST", kObjKey).size(), 2u);
}

TEST_F(History, NoSnapshotWithoutContentARowOrAHistoryTable)
{
    MasterRow empty{kOtherKey};
    empty.blobLength = 0;
    Write(u"ARCHIV", empty);
    Write(u"NOTES", {u"Note    00000001"});
    // Three reasons for making no snapshot: a row whose content length is 0, a key without a
    // master row, and a table without a history table. Each must pass quietly, and an exception
    // from any call would fail the test.
    const struct
    {
        const char16_t* table;
        const char16_t* key;
    } cases[] = {{u"ARCHIV", kOtherKey}, {u"ARCHIV", u"Archiv  00000099"}, {u"NOTES", u"Note    00000001"}};
    for (const auto& c : cases)
        Table(c.table).CreateHistoryBlob(KelmarDef::DocKey(c.key));
    EXPECT_EQ(Count(u"ARCHIV_HIST"), 0);
}

TEST_F(History, ReadsByKeyFollowTheSnapshotDates)
{
    Write(u"ARCHIV", {kKey});
    Write(u"ARCHIV", {kOtherKey});
    // t1 and t2 lie within the same second, so an order or a search that drops the milliseconds
    // could not tell them apart.
    const Chronel::DateTime t1 = Date(2024, 3, 1, 10, 0, 0, 0), t2 = Date(2024, 3, 1, 10, 0, 0, 500),
                            t3 = Date(2024, 3, 2, 9, 30, 0, 250);
    // Taken out of their order, so that the table's own order shows nothing.
    const std::vector<Vexbind::COMID> ids = Snapshots(u"ARCHIV", kKey, {t2, t3, t1});
    ASSERT_EQ(ids.size(), 3u);
    KelmarDB::DBHistoryBlobTable& table = Table(u"ARCHIV");
    const KelmarDef::DocKey key(kKey);

    vosk::ArrayT<BlobPtr> blobs;
    vosk::ArrayInserterT<BlobPtr> toBlobs(&blobs);
    // The last argument chooses the direction: false lists the oldest first, true the newest
    // first. For the dates here, false gives t1, t2, t3 and true gives t3, t2, t1.
    EXPECT_TRUE(table.GetHistory(toBlobs, key, false));
    EXPECT_EQ(IDs(blobs), IDs(ids));
    EXPECT_EQ(blobs[0]->GetDate(), t1);
    vosk::ArrayT<InfoPtr> infos;
    vosk::ArrayInserterT<InfoPtr> toInfos(&infos);
    EXPECT_TRUE(Service().GetHistory(toInfos, key, true));
    EXPECT_EQ(IDs(infos), IDs(std::vector<Vexbind::COMID>{ids[2], ids[1], ids[0]}));
    EXPECT_EQ(infos[0]->GetDate(), t3);

    // No snapshot, or no key: false, with what the inserter held gone.
    for (const KelmarDef::DocKey& none : {KelmarDef::DocKey(), KelmarDef::DocKey(kOtherKey)}) {
        // On the first pass the arrays still hold the lists read above, so an empty array proves
        // that the call cleared it and did not merely add nothing.
        EXPECT_FALSE(table.GetHistory(toBlobs, none, false));
        EXPECT_TRUE(blobs.IsEmpty());
        EXPECT_FALSE(table.GetHistory(toInfos, none, true));
        EXPECT_TRUE(infos.IsEmpty());
        // The first pass left both arrays empty. A null entry in each gives the second pass
        // something to clear again.
        blobs.Add(BlobPtr());
        infos.Add(InfoPtr());
    }

    EXPECT_EQ(Service().GetDocumentHistoryCount(key), 3);
    EXPECT_EQ(table.GetDocumentHistoryCount(KelmarDef::DocKey(kOtherKey)), 0);
    statements.Take();
    // An empty key is answered with 0 before the database is asked, which the empty record of
    // statements shows. The key without snapshots above gives the same count.
    EXPECT_EQ(table.GetDocumentHistoryCount(KelmarDef::DocKey()), 0);
    EXPECT_EQ(statements.Take(), Strings{});

    // By date exactly: a millisecond either way finds nothing.
    BlobPtr found;
    EXPECT_TRUE(Service().GetHistoryBlob(key, t2, found));
    EXPECT_EQ(Text(found->GetID().GetString()), Text(ids[1].GetString()));
    // The pointer still holds the entry found at t2, at 500 ms. A search that fails must set it to
    // null, so that a caller who ignores the result does not go on with an older entry.
    for (const Chronel::DateTime& near : {Date(2024, 3, 1, 10, 0, 0, 499), Date(2024, 3, 1, 10, 0, 0, 501)}) {
        EXPECT_FALSE(table.GetHistoryBlob(key, near, found));
        EXPECT_TRUE(found.IsNull());
    }
    Chronel::DateTime last;
    EXPECT_TRUE(table.GetLastHistoryDate(key, last));
    EXPECT_EQ(last, t3);
    EXPECT_TRUE(table.GetLastHistoryBlob(key, found));
    EXPECT_EQ(Text(found->GetID().GetString()), Text(ids[2].GetString()));
    EXPECT_FALSE(table.GetLastHistoryBlob(KelmarDef::DocKey(kOtherKey), found));
    EXPECT_TRUE(found.IsNull());

    // By id.
    KelmarDef::DocKey owner(kOtherKey);
    // The key starts out as that of the other document, so a correct answer has to overwrite it.
    // When the ID is unknown, the key is emptied and not left at its last value.
    EXPECT_TRUE(table.HistoryBlobIDToDocKey(ids[0], owner));
    EXPECT_EQ(Text(owner.GetText()), Text(key.GetText()));
    EXPECT_FALSE(table.HistoryBlobIDToDocKey(Vexbind::COMID::Generate(), owner));
    EXPECT_TRUE(owner.IsEmpty());
    EXPECT_TRUE(table.HistoryBlobExists(ids[1]));
    EXPECT_FALSE(table.HistoryBlobExists(Vexbind::COMID(u"x' OR '1'='1")));
    statements.Take();
    vosk::ArrayT<unsigned char> bytes;
    bytes.Add(7);
    // The ID's text contains quotes but is bound to the placeholder, so it is compared as one
    // value and matches no row. The array holds a byte beforehand to show that it is emptied on
    // failure.
    EXPECT_FALSE(table.GetHistoryBlobBytes(Vexbind::COMID(u"x' OR '1'='1"), bytes));
    EXPECT_TRUE(bytes.IsEmpty());
    EXPECT_EQ(statements.Take(), Strings{"SELECT BLOB FROM \"ARCHIV_HIST\" WHERE ID=?"});

    // What is taken before the date goes; what was taken exactly then stays.
    table.ClearHistoryBeforeDate(t2);
    EXPECT_EQ(IDs(SnapshotIDs(connection, u"ARCHIV_HIST", kKey)),
              IDs(std::vector<Vexbind::COMID>{ids[1], ids[2]}));
}

TEST_F(History, EntriesReadTheRowWithTheDefaultsOfMissingColumns)
{
    MasterRow archiv{kKey};
    archiv.title = u" "; // the store's empty title
    Write(u"ARCHIV", archiv);
    Write(u"OBJMODEL", {kObjKey});
    Table(u"ARCHIV").CreateHistoryBlob(KelmarDef::DocKey(kKey));
    // A snapshot user the user service does not know.
    session->SetUser(u"U-GONE");
    Table(u"OBJMODEL").CreateHistoryBlob(KelmarDef::DocKey(kObjKey));

    Holdwell::AutoPtr<KelmarDB::DBHistoryBlob> full, reduced;
    ASSERT_TRUE(Table(u"ARCHIV").FindHistoryBlobByID(SnapshotIDs(connection, u"ARCHIV_HIST", kKey)[0], full));
    ASSERT_TRUE(Table(u"OBJMODEL")
                    .FindHistoryBlobByID(SnapshotIDs(connection, u"OBJMODEL_HIST", kObjKey)[0], reduced));
    // Joins the fields into one text, so that a single comparison covers them all and a failure
    // shows the whole entry.
    const auto row = [](const KelmarDB::DBHistoryBlob& e) {
        return Text(e.GetDocumentTitle()) + "|" + Text(e.GetCreatorID().Get()) + "|" +
               Text(e.GetChangerID().Get()) + "|" + Text(e.GetOwnerID().Get()) + "|" +
               std::to_string(e.GetDocumentStatus()) + "|" + std::to_string(e.GetBlobLength()) + "|" +
               std::to_string(e.GetBlobEncoding()) + "|" + Text(e.GetUserID().Get()) + "|" +
               Text(e.GetUserName());
    };
    EXPECT_EQ(row(*full), "|U-KIM|U-CHANGER|U-OWNER|2|9|1|U-KIM|KIM");
    // OBJMODEL has no columns for changer, owner and status. The entry gives the creator, U-KIM,
    // for the first two and 1 for the status. The user's ID comes from the row and stays U-GONE,
    // but no name is found for it, so the last field is empty.
    EXPECT_EQ(row(*reduced), "A title|U-KIM|U-KIM|U-KIM|1|9|1|U-GONE|");
    EXPECT_EQ(full->GetChangeDate(), Date(2021, 6, 7, 8, 9, 10, 111));

    vosk::ArrayT<unsigned char> bytes;
    full->GetBytes(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[0]), bytes.Count()), MasterRow{kKey}.blob);

    // Emptied, an entry is empty whatever its encoding.
    MasterRow utf16{kOtherKey};
    utf16.encoding = 0;
    Write(u"ARCHIV", utf16);
    Table(u"ARCHIV").CreateHistoryBlob(KelmarDef::DocKey(kOtherKey));
    for (const char16_t* key : {kKey, kOtherKey}) {
        Holdwell::AutoPtr<KelmarDB::DBHistoryBlob> entry;
        ASSERT_TRUE(
            Table(u"ARCHIV").FindHistoryBlobByID(SnapshotIDs(connection, u"ARCHIV_HIST", key)[0], entry));
        const int encoding = entry->GetBlobEncoding();
        EXPECT_FALSE(entry->IsEmpty());
        // Emptying resets the status to new but keeps the encoding. Both encodings are tried
        // because the test for emptiness must not depend on how the content was stored.
        entry->Empty();
        EXPECT_TRUE(entry->IsEmpty()) << encoding;
        EXPECT_EQ(entry->GetBlobEncoding(), encoding);
        EXPECT_EQ(entry->GetDocumentStatus(), KelmarDoc::dsNew);
    }

    // An entry outlives its row, but not its content.
    const std::string id = Text(full->GetID().GetString());
    Table(u"ARCHIV").ClearHistory();
    EXPECT_EQ(RaisedText([&] { full->GetBytes(bytes); }),
              "Cannot find document history record with ID='" + id + "'");
    EXPECT_EQ(AssertedCondition(RaisedText([] { KelmarDB::DBHistoryBlob entry(nullptr); })),
              "m_pTable != NULL");
    EXPECT_EQ(AssertedCondition(RaisedText([] { KelmarDB::DBHistoryInfo entry(nullptr); })),
              "pTable != NULL");
}

// The stored content as the document layer writes it.
std::string BlobOf(const KelmarDoc::Document& document, Markwell::XMLEncoding encoding, bool compress)
{
    // Taking the address of the first byte needs an array that is not empty, which holds for a
    // written document.
    vosk::ArrayT<unsigned char> bytes;
    document.WriteToXMLBlob(bytes, encoding, compress);
    return std::string(reinterpret_cast<const char*>(&bytes[0]), static_cast<std::size_t>(bytes.Count()));
}

std::string Title(const KelmarDoc::Document& document)
{
    KelmarDoc::FieldPtrC title;
    return document.GetRootBlock()->FindChildField(u"TITLE", title, false) ? Text(title->GetPlainValue())
                                                                           : "";
}

TEST_F(History, ASnapshotRebuildsItsDocumentBesideThePool)
{
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> def =
        Service().GetDefinitionSet()->GetDocumentDef(u"Archiv");
    const KelmarDef::DocKey key(kKey);
    const PersistentDocumentPtr document = session->documents->CreateDocument(def, key);
    document->GetRootBlock()->CreateChildField(u"TITLE", String(u"First"));
    // Noted before any rebuild: reading a document back from a snapshot must not add an entry to
    // its ownership history.
    const int owners = document->GetRootBlock()->GetOwnershipHistory()->GetCount();

    // The same version stored compressed in UTF-8, then plain in UTF-16.
    MasterRow row{kKey};
    const struct
    {
        Markwell::XMLEncoding encoding;
        bool compress;
    } forms[] = {{Markwell::XMLUTF8, true}, {Markwell::XMLUTF16, false}};
    for (const auto& form : forms) {
        row.encoding = form.encoding;
        row.blob = BlobOf(*document, form.encoding, form.compress);
        // The master table holds one row per document, so the old row is deleted before the same
        // version is written in the next form. The snapshots already taken stay, as they are in
        // the history table.
        connection->ExecuteCommand(String(u"DELETE FROM ARCHIV"));
        Write(u"ARCHIV", row);
        Table(u"ARCHIV").CreateHistoryBlob(key);
    }
    // The current version.
    document->GetRootBlock()->SetChildFieldValue_(u"TITLE", String(u"Current"));
    row.blob = BlobOf(*document, Markwell::XMLUTF8, false);
    connection->ExecuteCommand(String(u"DELETE FROM ARCHIV"));
    Write(u"ARCHIV", row);

    const std::vector<Vexbind::COMID> ids = SnapshotIDs(connection, u"ARCHIV_HIST", kKey);
    ASSERT_EQ(ids.size(), 2u);
    std::vector<std::string> xml;
    for (const Vexbind::COMID& id : ids) {
        Holdwell::AutoPtr<KelmarDB::DBHistoryBlob> entry;
        ASSERT_TRUE(Table(u"ARCHIV").FindHistoryBlobByID(id, entry));
        const PersistentDocumentPtr rebuilt = Service().GetDocumentFromHistoryBlob(BlobPtr(entry));
        EXPECT_EQ(Title(*rebuilt), "First");
        // A rebuilt document counts as stored, not as new, and takes its dates, users and status
        // from the snapshot's row. Being kept out of the pool matters most: otherwise a later
        // lookup by key could return the old version as the current one.
        EXPECT_FALSE(rebuilt->IsNew());
        EXPECT_FALSE(rebuilt->GetMayAddToDocumentPool());
        EXPECT_EQ(rebuilt->GetCreationDate(), row.created);
        EXPECT_EQ(rebuilt->GetChangeDate(), row.changed);
        EXPECT_EQ(Text(rebuilt->GetCreatorID().Get()) + "|" + Text(rebuilt->GetChangerID().Get()) + "|" +
                      Text(rebuilt->GetOwnerID().Get()),
                  "U-KIM|U-CHANGER|U-OWNER");
        EXPECT_EQ(rebuilt->GetDocumentStatus(), KelmarDoc::dsReviewed);
        EXPECT_EQ(rebuilt->GetRootBlock()->GetOwnershipHistory()->GetCount(), owners);
        xml.push_back(Xml(*rebuilt));
    }
    // Compressed or plain, UTF-8 or UTF-16, the storage form must leave no trace in the rebuilt
    // document.
    EXPECT_EQ(xml[0], xml[1]);

    // Beside the pool: the store still gives the current version, and so does the
    // pool afterwards.
    PersistentDocumentPtr current;
    ASSERT_TRUE(session->documents->FindDocumentByKey(def, key, current, {}, false));
    EXPECT_EQ(Title(*current), "Current");
    // The rebuild by ID runs while the current document is in use. It must yield a separate object
    // and leave the pool's entry for the key alone, which the lookup after it confirms.
    const PersistentDocumentPtr byID = Service().GetDocumentFromHistoryBlob(def, ids[0]);
    EXPECT_EQ(Title(*byID), "First");
    EXPECT_NE(byID.Get(), current.Get());
    PersistentDocumentPtr pooled;
    ASSERT_TRUE(session->documents->FindDocumentInPool(key, pooled));
    EXPECT_EQ(pooled.Get(), current.Get());
    // An ID without a snapshot gives a null pointer and no exception, so callers have to test the
    // result.
    EXPECT_TRUE(Service().GetDocumentFromHistoryBlob(def, Vexbind::COMID::Generate()).IsNull());
}

TEST_F(History, TheServiceClearsByTypeTableNameOrKey)
{
    for (const char16_t* key : {kKey, kOtherKey})
        Write(u"ARCHIV", {key});
    Write(u"OBJMODEL", {kObjKey});
    const auto snapshot = [&] {
        for (const char16_t* key : {kKey, kOtherKey})
            Table(u"ARCHIV").CreateHistoryBlob(KelmarDef::DocKey(key));
        Table(u"OBJMODEL").CreateHistoryBlob(KelmarDef::DocKey(kObjKey));
    };
    // The text reads as first ARCHIV key, second ARCHIV key, OBJMODEL: "0|1|1" means that only the
    // first document lost its snapshot.
    const auto counts = [&] {
        return std::to_string(SnapshotIDs(connection, u"ARCHIV_HIST", kKey).size()) + "|" +
               std::to_string(SnapshotIDs(connection, u"ARCHIV_HIST", kOtherKey).size()) + "|" +
               std::to_string(Count(u"OBJMODEL_HIST"));
    };
    // Later than any snapshot taken here, so clearing before this date removes whatever the key or
    // the name selects.
    const Chronel::DateTime later = Date(2100, 1, 1, 0, 0, 0, 0);
    // Each case starts from one snapshot per document and states what must remain. An empty name
    // means the types of the definition set, and OBJMODEL is not reached that way: its snapshot
    // survives both such calls and goes only when the table is named.
    const struct
    {
        const char* what;
        std::function<void()> clear;
        std::string left;
    } cases[] = {
        {"one document's snapshots", [&] { Service().ClearHistory(KelmarDef::DocKey(kKey)); }, "0|1|1"},
        {"one document's snapshots before a date",
         [&] { Service().ClearHistoryBeforeDate(KelmarDef::DocKey(kOtherKey), later); }, "1|0|1"},
        {"a definition's ID", [&] { Service().ClearHistory(String(u"Archiv")); }, "0|0|1"},
        {"a master table's name", [&] { Service().ClearHistoryBeforeDate(later, String(u"objmodel")); },
         "1|1|0"},
        {"every type of the definitions, NOTES without a history table passed over",
         [&] { Service().ClearHistory(String()); }, "0|0|1"},
        {"every type, before the date", [&] { Service().ClearHistoryBeforeDate(later, String()); }, "0|0|1"},
    };
    for (const auto& c : cases) {
        snapshot();
        ASSERT_EQ(counts(), "1|1|1") << c.what;
        c.clear();
        EXPECT_EQ(counts(), c.left) << c.what;
        // The cases leave different rows behind, so both tables are emptied here. Otherwise the
        // next case would not start from "1|1|1".
        Table(u"ARCHIV").ClearHistory();
        Table(u"OBJMODEL").ClearHistory();
    }

    // A type the definitions lack is an error, not a history of nothing.
    const std::string missing = "The document definition 'Nothing' was not found in the definition file.";
    const KelmarDef::DocKey unknown(u"Nothing 00000001");
    EXPECT_EQ(RaisedText([&] { Service().GetDocumentHistoryCount(unknown); }), missing);
    EXPECT_EQ(RaisedText([&] { Service().ClearHistory(unknown); }), missing);

    // Only this back end's entries rebuild here.
    struct Foreign : Holdwell::RefObject, KelmarDoc::HistoryBlob
    {
        // What these methods return has no bearing on the test, because the entry is refused for
        // its type. They are there so that the struct can be created at all.
        int GetBlobEncoding() const override { return 0; }
        int GetBlobLength() const override { return 0; }
        Chronel::DateTime GetChangeDate() const override { return {}; }
        KelmarUser::UserID GetChangerID() const override { return {}; }
        Chronel::DateTime GetCreationDate() const override { return {}; }
        KelmarUser::UserID GetCreatorID() const override { return {}; }
        KelmarDef::DocKey GetDocKey() const override { return {}; }
        KelmarDoc::DocumentStatusEnum GetDocumentStatus() const override { return KelmarDoc::dsNew; }
        String GetDocumentTitle() const override { return {}; }
        Vexbind::COMID GetID() const override { return {}; }
        Chronel::DateTime GetDate() const override { return {}; }
        KelmarUser::UserID GetOwnerID() const override { return {}; }
        KelmarUser::UserID GetUserID() const override { return {}; }
        String GetUserName() const override { return {}; }
        bool IsEmpty() const override { return true; }
    };
    const BlobPtr foreign(new Foreign);
    EXPECT_EQ(RaisedText([&] { Service().GetDocumentFromHistoryBlob(foreign); }),
              "Invalid typecast from Holdwell::AutoPtr<KelmarDoc::HistoryBlob> to "
              "Holdwell::AutoPtr<KelmarDB::DBHistoryBlob>\r\n\r\nFILE: Holdwell_AutoPtr\r\nLINE: 1023");
}

TEST_F(History, LoggedOffTheTableReadsAndWritesNothing)
{
    Write(u"ARCHIV", {kKey});
    KelmarDB::DBHistoryBlobTable& table = Table(u"ARCHIV");
    table.CreateHistoryBlob(KelmarDef::DocKey(kKey));
    // The table object was fetched and used while the session was logged on, so the check has to
    // be made at each call and not just when the object is created.
    session->held->loggedOn = false;
    statements.Take();
    vosk::ArrayT<BlobPtr> blobs;
    vosk::ArrayInserterT<BlobPtr> toBlobs(&blobs);
    const std::function<void()> calls[] = {
        [&] { table.CreateHistoryBlob(KelmarDef::DocKey(kKey)); },
        [&] { table.ClearHistory(); },
        [&] { table.GetDocumentHistoryCount(KelmarDef::DocKey(kKey)); },
        [&] { table.GetHistory(toBlobs, KelmarDef::DocKey(kKey), false); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(RaisedText(call), "Session is not connected to the database.");
    EXPECT_EQ(statements.Take(), Strings{});
    // The count goes straight to the connection and works although the session is logged off. One
    // row means that the refused calls neither added a second snapshot nor deleted the first.
    EXPECT_EQ(Count(u"ARCHIV_HIST"), 1);
}

} // namespace
} // namespace KelmarDBTest

namespace KelmarDBTest {
namespace {

// The document server's response threads share one session and its history service.
TEST_F(History, ConcurrencyThreadsAskingForOneNameShareOneTableObject)
{
    // The threads get a connection of their own on the same database file, created with true where
    // the fixture passes false.
    const Holdwell::CoPtr<Tablora::DBConnection> shared = Tablora::DBConnection::Create(true);
    shared->Open(connString);
    {
        // The inner block ends the session and its service before the shared connection is closed
        // below.
        const Holdwell::AutoPtr<ServiceSessionT<Loomer::ThreadSafeRefObject>> threadSafe(
            new ServiceSessionT<Loomer::ThreadSafeRefObject>(shared));
        threadSafe->AfterConstruction();
        KelmarDB::DBHistoryService& service = *threadSafe->GetHistoryService_();
        const char16_t* const names[] = {u"ARCHIV", u"archiv", u"Objmodel", u"NOTES"};
        constexpr int kThreads = 6;
        // The outer vector has its full size before any thread starts, and each thread appends
        // only to its own element, so the results need no lock.
        std::vector<std::vector<const KelmarDB::DBHistoryBlobTable*>> seen(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Each thread starts at a different place in the list: thread 0 asks for ARCHIV
                // first while thread 1 asks for archiv, so two spellings of one name compete for
                // the first creation. With 20 rounds of 4 names, each of the 6 threads records 80
                // pointers.
                for (int round = 0; round < 20; ++round)
                    for (int n = 0; n < 4; ++n)
                        seen[t].push_back(service.GetHistoryBlobTable(String(names[(n + t) % 4])).Get());
            });
        for (std::thread& thread : threads)
            thread.join();
        // Asked after all threads have ended, these are the three objects the cache kept. If two
        // threads had each created an object for one name, a recorded pointer would match none of
        // them.
        const KelmarDB::DBHistoryBlobTable* archiv = service.GetHistoryBlobTable(String(u"ARCHIV")).Get();
        const KelmarDB::DBHistoryBlobTable* objmodel = service.GetHistoryBlobTable(String(u"OBJMODEL")).Get();
        const KelmarDB::DBHistoryBlobTable* notes = service.GetHistoryBlobTable(String(u"NOTES")).Get();
        for (const auto& pointers : seen)
            for (const KelmarDB::DBHistoryBlobTable* table : pointers)
                EXPECT_TRUE(table == archiv || table == objmodel || table == notes);
        // The table object must be thread-safe like the session type it was created under, since
        // all the threads work with the same one.
        EXPECT_TRUE(archiv->IsThreadSafe());
    }
    shared->Close();
}

} // namespace
} // namespace KelmarDBTest
