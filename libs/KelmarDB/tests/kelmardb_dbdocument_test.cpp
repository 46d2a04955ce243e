// The frame of the SQL document service (fitting texts to columns, the standard
// columns, its session), creating documents, their existence and loading them from
// their master rows, on an SQLite file.
#include "kelmardb_DocStoreTesting.h"

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>
#include <kelmardoc_xmldocreader.h>

#include <Ledgerly_LogFile.h>

#include <kelmar/testing/Raised.h>

namespace KelmarDBTest {
namespace {

using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

// ---- the frame ------------------------------------------------------------------------------

TEST(DBDocumentServiceFrame, FitsTextsToColumnsByTypeSizeAndDriver)
{
    using Service = KelmarDB::DBDocumentServiceBase;
    // The size of 10 is the limit the first cases turn on: ten characters pass whole, the eleventh
    // goes.
    const auto text10 = Holdwell::CoPtrC<Tablora::IColumnDef>(
        new Holdwell::UnknownImplT<Tablora::ColumnDefImpl>(adVarWChar, u"TITLE", false, 10));
    // Builds text columns that differ in nothing but their size, so that a case can set its own
    // limit; size 0 stands for no limit, as the eleven characters that pass uncut show.
    const auto sized = [](int size) {
        return Holdwell::CoPtrC<Tablora::IColumnDef>(
            new Holdwell::UnknownImplT<Tablora::ColumnDefImpl>(adVarWChar, u"T", false, size));
    };
    // No text column: its size of 0 cuts nothing and an empty text stays empty, where a text
    // column turns it into a blank.
    const auto number = Holdwell::CoPtrC<Tablora::IColumnDef>(
        new Holdwell::UnknownImplT<Tablora::ColumnDefImpl>(adInteger, u"N", false, 0));
    const struct
    {
        const char16_t* text;
        Holdwell::CoPtrC<Tablora::IColumnDef> column;
        Tablora::DriverType driver;
        const char16_t* fitted;
    } cases[] = {
        {u"abcdefghij", text10, Tablora::dtSQLITE, u"abcdefghij"},
        {u"abcdefghijk", text10, Tablora::dtSQLITE, u"abcdefghij"},
        {u"abcdefghijk", text10, Tablora::dtPOSTGRESQL, u"abcdefghij"},
        {u"", text10, Tablora::dtSQLITE, u" "},
        {u"", number, Tablora::dtSQLITE, u""},
        {u"abcdefghijk", number, Tablora::dtORACLE, u"abcdefghijk"},
        {u"abcdefghijk", sized(0), Tablora::dtSQLITE, u"abcdefghijk"},
        // A cut never leaves half a surrogate pair.
        {u"abc\U0001D11E", sized(4), Tablora::dtSQLITE, u"abc"},
        {u"ab\U0001D11E", sized(4), Tablora::dtSQLITE, u"ab\U0001D11E"},
        // On Oracle the size counts UTF-8 bytes, and a cut character goes whole.
        {u"M\u00FCller", sized(2), Tablora::dtORACLE, u"M"},
        {u"\u00C4\u00D6\u00DC", sized(3), Tablora::dtORACLE, u"\u00C4"},
        {u"Caf\u00E9 Noir", sized(5), Tablora::dtORACLE, u"Caf\u00E9"},
        {u"\u00C4", sized(1), Tablora::dtORACLE, u" "},
        {u"Caf\u00E9", sized(5), Tablora::dtORACLE, u"Caf\u00E9"},
        {u"ab\U0001D11E", sized(5), Tablora::dtORACLE, u"ab"},
    };
    // The text and the driver are printed with a failure because several cases share the same text
    // and differ in column or driver only.
    for (const auto& c : cases)
        EXPECT_EQ(Text(Service::FitStringToColumn(String(c.text), c.column, c.driver)),
                  Text(String(c.fitted)))
            << Text(String(c.text)) << " driver " << c.driver;
}

// The check is static and needs neither a session nor a table, so it judges by the name alone.
TEST(DBDocumentServiceFrame, KnowsTheStandardColumnsInAnyCase)
{
    // Lower, mixed and upper case are spread over the names; a comparison that minds case would
    // fail on the first of them.
    for (const char16_t* name : {u"dockey", u"Sign_Conflict", u"CHILDDOCCOUNT", u"BLOB", u"SYNC", u"OwnerID"})
        EXPECT_TRUE(KelmarDB::DBDocumentServiceBase::IsStandardColumn(name)) << Text(String(name));
    // The columns of lock and changer are not standard ones, although document tables may carry
    // them. BLOBS shows that the whole name must match and not just its beginning, and the empty
    // name matches nothing.
    for (const char16_t* name : {u"LOCKSESSIONID", u"LOCKDATE", u"CHANGERID", u"TITLE", u"BLOBS", u""})
        EXPECT_FALSE(KelmarDB::DBDocumentServiceBase::IsStandardColumn(name)) << Text(String(name));
}

// A service may be built without a session. The missing session is noticed only when an accessor
// is asked for it, and then by an assertion instead of a null pointer handed on.
TEST(DBDocumentServiceFrame, WithoutSessionTheAccessorsAssert)
{
    const Holdwell::AutoPtr<KelmarDB::DBDocumentService> service(new KelmarDB::DBDocumentService(nullptr));
    // The const reference picks the const overloads of both accessors, which carry assertions of
    // their own.
    const KelmarDB::DBDocumentService& constant = *service;
    // The text compared is the asserted expression itself, so renaming the member or rewording the
    // condition in the service changes what is expected here.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { service->GetSession(); })), "m_pSession != NULL");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { constant.GetSession(); })), "m_pSession != NULL");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { service->GetSession_(); })), "m_pSession != NULL");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { constant.GetSession_(); })), "m_pSession != NULL");
}

TEST_F(DocStore, TheSessionHandsOutItsServiceAndTheServiceItsSession)
{
    // The three checks compare addresses: session and service must refer to each other's very
    // objects, and the service must work on the connection of the fixture, through which the tests
    // write their rows.
    EXPECT_EQ(session->GetDocumentService_().Get(), session->documents.Get());
    EXPECT_EQ(Service().GetSession_().Get(), session.Get());
    EXPECT_EQ(Service().GetConnection().Get(), connection.Get());
}

// ---- creation and existence ------------------------------------------------------------------

TEST_F(DocStore, ADocumentCreatedWithAKeyHoldsOnlyItsKeyFieldAndIsClean)
{
    // A key is the type padded with blanks to eight characters, followed by the value of the key
    // field: "DOC" and five blanks, then "00000007", which must arrive in the field NUM.
    const PersistentDocumentPtr document = Service().CreateDocument(Def(u"DOC"), DocKey(u"DOC     00000007"));
    ASSERT_FALSE(document->GetRootBlock().IsNull());
    EXPECT_EQ(document->GetRootBlock()->GetChildFieldCount(), 1);
    EXPECT_EQ(Text(document->GetRootBlock()->GetChildField(0)->GetTagID()), "NUM");
    EXPECT_EQ(Text(document->GetRootBlock()->GetChildField(0)->GetPlainValue()), "00000007");
    EXPECT_EQ(Text(document->GetKey().GetText()), "DOC     00000007");
    // Filling in the key field must not count as a change by the user, yet the document stays new
    // because no row has been read for it.
    EXPECT_FALSE(document->IsDirty());
    EXPECT_TRUE(document->IsNew());

    // Without a definition or without a key there is nothing to build a root block from. All three
    // forms answer with a document that has no root block, and none of them raises an error.
    for (const PersistentDocumentPtr& empty :
         {Service().CreateDocument(), Service().CreateDocument(Def(u"DOC"), DocKey()),
          Service().CreateDocument(Holdwell::CoPtrC<KelmarDef::IDocumentDef>(), DocKey(u"DOC     00000007"))})
        EXPECT_TRUE(empty->GetRootBlock().IsNull());
    // A document keeps the service that created it; the check is on the address.
    EXPECT_EQ(KelmarDB::DBDocumentPtr(Service().CreateDocument())->GetDocumentService().Get(), &Service());
}

TEST_F(DocStore, EachDocumentCreatedByDefinitionTakesOneNewKey)
{
    // No key is given here, so the service must ask the key generator of the session for one.
    const PersistentDocumentPtr first = Service().CreateDocument(Def(u"DOC"));
    const PersistentDocumentPtr second = Service().CreateDocument(Def(u"DOC"));
    // One request for each document. A second request for the same document would use up a number
    // and leave a gap in the keys.
    EXPECT_EQ(session->keys->asked, (Strings{"DOC", "DOC"}));
    EXPECT_EQ(Text(first->GetKey().GetText()), "DOC     00000007");
    EXPECT_EQ(Text(second->GetKey().GetText()), "DOC     00000008");

    // With the offers gone the key generator can't be found. Creation by definition must then
    // raise an error and not hand out a document without a key.
    session->environment->ClearOffers();
    EXPECT_EQ(RaisedText([&] { Service().CreateDocument(Def(u"DOC")); }),
              "Service 'Holdwell::CoPtr<KelmarDoc::IKeyGenerator>' is not supported.");
}

TEST_F(DocStore, ExistenceIgnoresTheSuffixOnlyWhenAsked)
{
    // The table is still empty, so both forms must say no; this is the base line for the answers
    // after the insert.
    EXPECT_FALSE(Service().DocumentExists(Def(u"DOC"), DocKey(u"DOC     00000007"), false));
    EXPECT_FALSE(Service().DocumentExists(Def(u"DOC"), DocKey(u"DOC     00000007"), true));
    // The stored key is the number 00000007 followed by the suffix "A".
    InsertRow(*connection, u"KDBDOC_DEEDS",
              {{u"DOCKEY", ZEPT::VariantValue(DocKey(u"DOC     00000007A").GetText())}});
    // Attached only after the insert, so that the record holds nothing but the four questions that
    // follow.
    Statements statements;
    statements.Attach(*connection);
    // The exact form does not find 00000007 while only 00000007A is stored. The form that ignores
    // the suffix does, and the exact form finds the full key with its suffix.
    EXPECT_FALSE(Service().DocumentExists(Def(u"DOC"), DocKey(u"DOC     00000007"), false));
    EXPECT_TRUE(Service().DocumentExists(Def(u"DOC"), DocKey(u"DOC     00000007"), true));
    EXPECT_TRUE(Service().DocumentExists(Def(u"DOC"), DocKey(u"DOC     00000007A"), false));
    // Ignoring the suffix must not loosen the number: 00000008 shares all but its last digit with
    // the stored key and is not found.
    EXPECT_FALSE(Service().DocumentExists(Def(u"DOC"), DocKey(u"DOC     00000008"), true));
    const Strings run = statements.Take();
    // One statement for each question; run[1] belongs to the second one, which ignored the suffix.
    ASSERT_EQ(run.size(), 4u);
    EXPECT_NE(run[1].find("WHERE DOCKEY LIKE ?"), std::string::npos) << run[1];
}

// ---- loading ------------------------------------------------------------------------------

TEST_F(DocStore, LoadsTheBlobAndTheColumnsBesideIt)
{
    // Each case pairs the columns of a row with what the loaded document must report. A column
    // that is there wins over the blob, even when it holds a blank: the blob names the owner
    // U-XML, the blank OWNERID makes it empty, and only the table without that column lets U-XML
    // through. In the same way an empty STATUS gives dsNew, and a table without STATUS gives
    // dsUpdated.
    const struct
    {
        const char* what;
        const char16_t* table;
        const char16_t* type;
        const char16_t* key;
        // Must agree with BLOBENCODING among the columns, 1 for UTF-8 and 0 or no column for
        // UTF-16: the blob is written by this value and read by that one.
        Markwell::XMLEncoding encoding;
        bool compress;
        std::vector<Column> columns;
        const char* creator;
        const char* changer;
        const char* owner;
        KelmarDoc::DocumentStatusEnum status;
    } cases[] = {
        {"deflated UTF-8 with every column",
         u"KDBDOC_DEEDS",
         u"DOC",
         u"DOC     00000001",
         Markwell::XMLUTF8,
         true,
         {{u"BLOBENCODING", ZEPT::VariantValue(1)},
          {u"CRDATE", ZEPT::VariantValue(Date(2020, 1, 2))},
          {u"CHDATE", ZEPT::VariantValue(Date(2021, 3, 4, 5, 6))},
          {u"CREATORID", ZEPT::VariantValue(String(u"U-KIM"))},
          {u"CHANGERID", ZEPT::VariantValue(String(u"U-ANNA"))},
          {u"OWNERID", ZEPT::VariantValue(String(u"U-ADMIN"))},
          {u"STATUS", ZEPT::VariantValue(2)}},
         "U-KIM",
         "U-ANNA",
         "U-ADMIN",
         KelmarDoc::dsReviewed},
        {"plain UTF-16, single blanks for the ids, an empty status",
         u"KDBDOC_DEEDS",
         u"DOC",
         u"DOC     00000002",
         Markwell::XMLUTF16,
         false,
         {{u"BLOBENCODING", ZEPT::VariantValue(0)},
          {u"CREATORID", ZEPT::VariantValue(String(u" "))},
          {u"CHANGERID", ZEPT::VariantValue(String(u" "))},
          {u"OWNERID", ZEPT::VariantValue(String(u" "))}},
         "",
         "",
         "",
         KelmarDoc::dsNew},
        {"no BLOBENCODING reads UTF-16; without STATUS, CHANGERID or OWNERID",
         u"KDBDOC_NOTES",
         u"NOTE",
         u"NOTE    00000001",
         Markwell::XMLUTF16,
         true,
         {{u"CREATORID", ZEPT::VariantValue(String(u"U-ANNA"))}},
         "U-ANNA",
         "",
         "U-XML",
         KelmarDoc::dsUpdated},
    };
    for (const auto& c : cases) {
        const PersistentDocumentPtr source = Make(c.type, c.key, u"Deed one");
        // Puts an owner into the blob that no row names, so the source of the loaded owner can be
        // told from its value.
        source->SetOwnerID(KelmarUser::UserID(u"U-XML"), false);
        // The case is constant, and the key, the lock state and the blob are added to each row,
        // hence the copy.
        std::vector<Column> columns = c.columns;
        columns.push_back({u"DOCKEY", ZEPT::VariantValue(source->GetKey().GetText())});
        columns.push_back({u"LOCKSTATE", ZEPT::VariantValue(0)});
        columns.push_back({u"BLOB", Blob(*source, c.encoding, c.compress)});
        InsertRow(*connection, c.table, columns);

        // The document starts without definition and key; both reach it through LoadByKey.
        const KelmarDB::DBDocumentPtr document(Service().CreateDocument());
        ASSERT_TRUE(document->LoadByKey(Def(c.type), DocKey(c.key), {})) << c.what;
        EXPECT_FALSE(document->IsNew()) << c.what;
        // Values taken over from columns must not mark the document as changed, or a mere load
        // would make it look like something to save.
        EXPECT_FALSE(document->IsDirty()) << c.what;
        EXPECT_EQ(Text(document->GetKey().GetText()), Text(source->GetKey().GetText())) << c.what;
        EXPECT_EQ(Text(document->GetCreatorID().Get()), c.creator) << c.what;
        EXPECT_EQ(Text(document->GetChangerID().Get()), c.changer) << c.what;
        EXPECT_EQ(Text(document->GetOwnerID().Get()), c.owner) << c.what;
        EXPECT_EQ(document->GetDocumentStatus(), c.status) << c.what;
    }
    // Only the first case fills both dates, so they are checked apart from the loop. Its row is
    // still there, because the cases use different keys and none of them clears the table.
    const KelmarDB::DBDocumentPtr first(Service().CreateDocument());
    ASSERT_TRUE(first->LoadByKey(Def(u"DOC"), DocKey(u"DOC     00000001"), {}));
    EXPECT_EQ(first->GetCreationDate().GetValue(), Date(2020, 1, 2).GetValue());
    EXPECT_EQ(first->GetChangeDate().GetValue(), Date(2021, 3, 4, 5, 6).GetValue());
}

// A master row is read alike from the record set's row, whose columns of the types
// read go straight from it, from a copy of it as a property set, whose columns all go
// through the property reads, and by the load by its key, which reads the row
// without a record set: also where the row holds values of other types (a date as a
// number, a status as text, an id as a number) or NULL.
TEST_F(DocStore, ARowReadsAlikeFromTheRecordSetAndFromACopyOfIt)
{
    const struct
    {
        const char* what;
        // In the second case 43831.75 counts days: 43831 is 1 January 2020 and .75 is 18:00. What
        // each odd value turns into is left open; the ways of reading must only agree on it.
        std::vector<Column> columns;
    } cases[] = {
        {"values of the types read",
         {{u"CRDATE", ZEPT::VariantValue(Date(2020, 1, 2))},
          {u"CHDATE", ZEPT::VariantValue(Date(2021, 3, 4, 5, 6))},
          {u"CREATORID", ZEPT::VariantValue(String(u"U-KIM"))},
          {u"CHANGERID", ZEPT::VariantValue(String(u" "))},
          {u"OWNERID", ZEPT::VariantValue(String(u"U-KIM"))},
          {u"STATUS", ZEPT::VariantValue(2)},
          {u"BLOBENCODING", ZEPT::VariantValue(0)}}},
        {"values of other types",
         {{u"CRDATE", ZEPT::VariantValue(43831.75)},
          {u"CREATORID", ZEPT::VariantValue(17)},
          {u"STATUS", ZEPT::VariantValue(String(u"2"))},
          {u"BLOBENCODING", ZEPT::VariantValue(String(u"0"))}}},
        {"NULL everywhere but the blob", {}},
    };
    for (const auto& c : cases) {
        // The cases share one key, and the SELECT below has no WHERE, so the table may hold only
        // the row of the current case.
        connection->ExecuteCommand(String(u"DELETE FROM KDBDOC_DEEDS"));
        const PersistentDocumentPtr source = Make(u"DOC", u"DOC     00000001", u"Deed one");
        std::vector<Column> columns = c.columns;
        columns.push_back({u"DOCKEY", ZEPT::VariantValue(source->GetKey().GetText())});
        columns.push_back({u"LOCKSTATE", ZEPT::VariantValue(0)});
        columns.push_back({u"BLOB", Blob(*source, Markwell::XMLUTF16, true)});
        InsertRow(*connection, u"KDBDOC_DEEDS", columns);
        const Holdwell::CoPtr<Tablora::IRecordset> rows = connection->OpenRecordset(
            String(u"SELECT * FROM KDBDOC_DEEDS"), adOpenStatic, adLockReadOnly, adUseClient);
        // The same row twice: first as the live fields of the record set, then as a property set
        // detached from it.
        const ZEPT::IPropertiesPtrC row(rows->GetFields());
        const ZEPT::IPropertiesPtrC copy(ZEPT::CopyProperties(row));
        std::string read[3];
        // Road 0 reads the live row, road 1 the copy and road 2 goes through LoadByKey, which
        // needs neither the record set nor the reader.
        for (int road = 0; road < 3; ++road) {
            const KelmarDB::DBDocumentPtr document(Service().CreateDocument());
            const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader = Service().CreateXMLDocReader();
            // The comparison is worth something only if each road builds its document from the
            // row, so this reader may not work with the pool.
            reader->SetWorkWithPoolAllowed(false);
            ASSERT_TRUE(road == 2 ? document->LoadByKey(Def(u"DOC"), source->GetKey(), {})
                                  : document->ReadFromFields(road == 0 ? row : copy, reader,
                                                             Def(u"DOC")->GetDefinitionSet()))
                << c.what;
            // Content, dates, ids and status go into one text, so a single comparison covers
            // everything a row supplies.
            read[road] = Xml(*document) + "|" + std::to_string(document->GetCreationDate().GetValue()) + "|" +
                         std::to_string(document->GetChangeDate().GetValue()) + "|" +
                         Text(document->GetCreatorID().Get()) + "|" + Text(document->GetChangerID().Get()) +
                         "|" + Text(document->GetOwnerID().Get()) + "|" +
                         std::to_string(document->GetDocumentStatus());
        }
        EXPECT_EQ(read[0], read[1]) << c.what;
        EXPECT_EQ(read[0], read[2]) << c.what;
        // Three equally empty documents would pass the two comparisons above; the title proves
        // that the blob was really read.
        EXPECT_NE(read[0].find("Deed one"), std::string::npos) << c.what;
    }
}

TEST_F(DocStore, ADeflatedAndAPlainBlobLoadToEqualDocuments)
{
    // The accented letter takes two bytes in UTF-8, C3 A9, so a wrong encoding shows up in the
    // title.
    const PersistentDocumentPtr source = Make(u"DOC", u"DOC     00000001", u"Deed \u00E9");
    std::string loaded[2];
    // Index 0 is the plain blob, index 1 the deflated one. Both rows have the same key, hence the
    // DELETE before each insert.
    for (int compress = 0; compress < 2; ++compress) {
        connection->ExecuteCommand(String(u"DELETE FROM KDBDOC_DEEDS"));
        InsertRow(*connection, u"KDBDOC_DEEDS",
                  {{u"DOCKEY", ZEPT::VariantValue(source->GetKey().GetText())},
                   {u"LOCKSTATE", ZEPT::VariantValue(0)},
                   {u"BLOBENCODING", ZEPT::VariantValue(1)},
                   {u"BLOB", Blob(*source, Markwell::XMLUTF8, compress != 0)}});
        const KelmarDB::DBDocumentPtr document(Service().CreateDocument());
        ASSERT_TRUE(document->LoadByKey(Def(u"DOC"), source->GetKey(), {}));
        loaded[compress] = Xml(*document);
    }
    EXPECT_EQ(loaded[0], loaded[1]);
    // Equal texts alone could be equally wrong, so the title is also looked up byte for byte.
    EXPECT_NE(loaded[0].find("<kx:Field Type=\"TITLE\" Value=\"Deed \xC3\xA9\"/>"), std::string::npos)
        << loaded[0];
}

// Blobs inflate into room kept from the blobs before: a document read after a larger
// one holds its own text only, and the larger one reads whole again after it.
TEST_F(DocStore, ABlobReadAfterALargerOneHoldsOnlyItsOwnText)
{
    const std::u16string longTitle(100, u'x'); // as long as a title goes
    const PersistentDocumentPtr large = Make(u"DOC", u"DOC     00000001", longTitle.c_str());
    const PersistentDocumentPtr small = Make(u"DOC", u"DOC     00000002", u"Short");
    // Both rows are written before the first load, so the three loads below follow each other
    // directly.
    for (const PersistentDocumentPtr& source : {large, small})
        InsertRow(*connection, u"KDBDOC_DEEDS",
                  {{u"DOCKEY", ZEPT::VariantValue(source->GetKey().GetText())},
                   {u"LOCKSTATE", ZEPT::VariantValue(0)},
                   {u"BLOBENCODING", ZEPT::VariantValue(1)},
                   {u"BLOB", Blob(*source, Markwell::XMLUTF8, true)}});
    std::vector<std::string> loaded;
    // Small after large would show a tail left over from the larger text; large after small would
    // show a length that stayed at the smaller one.
    for (const PersistentDocumentPtr& source : {large, small, large}) {
        const KelmarDB::DBDocumentPtr document(Service().CreateDocument());
        ASSERT_TRUE(document->LoadByKey(Def(u"DOC"), source->GetKey(), {}));
        loaded.push_back(Xml(*document));
    }
    // The closing quote is part of the text looked for, so the title must end right after its
    // hundredth letter.
    EXPECT_NE(loaded[0].find("Value=\"" + std::string(longTitle.size(), 'x') + "\"/>"), std::string::npos)
        << loaded[0];
    EXPECT_NE(loaded[1].find("<kx:Field Type=\"TITLE\" Value=\"Short\"/>"), std::string::npos) << loaded[1];
    // The long title is made of one repeated letter so that any piece of it left behind is easy to
    // find.
    EXPECT_EQ(loaded[1].find("xxxx"), std::string::npos);
    EXPECT_EQ(loaded[0], loaded[2]);
}

// A thread keeps the blob it inflated last with its text: the row's blob changed in
// place, to one of the same length, deflated or plain, is what the next load reads.
TEST_F(DocStore, ABlobChangedInItsRowLoadsAsChanged)
{
    // Two documents of one key are alive at the same time here, which the pool would refuse; they
    // are therefore kept out of it.
    const PersistentDocumentPtr one = Unpooled(u"DOC", u"DOC     00000001", u"Deed one");
    const PersistentDocumentPtr two = Unpooled(u"DOC", u"DOC     00000001", u"Deed two");
    // "Deed one" and "Deed two" have the same length, so comparing lengths can't tell the blobs
    // apart. The steps change the text, repeat it unchanged, and switch between deflated and plain
    // with and without a change of text; each load must show the title of its own step.
    const struct
    {
        // Points at one of the two pointers above: one dereference gives the smart pointer, two
        // give the document.
        const PersistentDocumentPtr* source;
        bool compress;
        const char* title;
    } steps[] = {{&one, true, "Deed one"},  {&two, true, "Deed two"}, {&two, true, "Deed two"},
                 {&one, false, "Deed one"}, {&one, true, "Deed one"}, {&two, false, "Deed two"}};
    for (const auto& step : steps) {
        connection->ExecuteCommand(String(u"DELETE FROM KDBDOC_DEEDS"));
        InsertRow(*connection, u"KDBDOC_DEEDS",
                  {{u"DOCKEY", ZEPT::VariantValue((*step.source)->GetKey().GetText())},
                   {u"LOCKSTATE", ZEPT::VariantValue(0)},
                   {u"BLOBENCODING", ZEPT::VariantValue(1)},
                   {u"BLOB", Blob(**step.source, Markwell::XMLUTF8, step.compress)}});
        const KelmarDB::DBDocumentPtr document(Service().CreateDocument());
        // The key of the first document serves for both, since they share it.
        ASSERT_TRUE(document->LoadByKey(Def(u"DOC"), one->GetKey(), {}));
        const std::string xml = Xml(*document);
        EXPECT_NE(xml.find(std::string("<kx:Field Type=\"TITLE\" Value=\"") + step.title + "\"/>"),
                  std::string::npos)
            << xml;
    }
}

TEST_F(DocStore, LoadingRefusesWhatItCannotOrMayNotRead)
{
    const PersistentDocumentPtr stored = Make(u"DOC", u"DOC     00000001", u"Locked");
    // LOCKSTATE 2 is lsNoReadWrite, the lock that keeps others from reading too.
    InsertRow(*connection, u"KDBDOC_DEEDS",
              {{u"DOCKEY", ZEPT::VariantValue(stored->GetKey().GetText())},
               {u"LOCKSTATE", ZEPT::VariantValue(2)},
               {u"LOCKSESSIONID", ZEPT::VariantValue(String(u"U-ANNA"))},
               {u"BLOBENCODING", ZEPT::VariantValue(1)},
               {u"BLOB", Blob(*stored, Markwell::XMLUTF8, true)}});
    // The same row is loaded by three users; the lock stops only the one who neither holds it nor
    // administrates.
    const struct
    {
        const char* what;
        const char16_t* user;
        bool loads;
    } cases[] = {
        {"another user", u"U-KIM", false},
        {"the holder", u"U-ANNA", true},
        {"an administrator", u"U-ADMIN", true},
    };
    for (const auto& c : cases) {
        session->SetUser(c.user);
        // Created with a key, the document starts with a root block. After a refused load that
        // block must be gone, so the caller is not left with the old content under the impression
        // that it was loaded.
        const PersistentDocumentPtr document =
            Service().CreateDocument(Def(u"DOC"), DocKey(u"DOC     00000009"));
        EXPECT_EQ(document->LoadByKey(Def(u"DOC"), stored->GetKey(), {}), c.loads) << c.what;
        EXPECT_EQ(document->GetRootBlock().IsNull(), !c.loads) << c.what;
    }
    const PersistentDocumentPtr document = Service().CreateDocument();
    // A missing row, an empty key and a missing definition are answered with false and not with an
    // error.
    EXPECT_FALSE(document->LoadByKey(Def(u"DOC"), DocKey(u"DOC     00000002"), {}));
    EXPECT_FALSE(document->LoadByKey(Def(u"DOC"), DocKey(), {}));
    EXPECT_FALSE(document->LoadByKey({}, stored->GetKey(), {}));
}

TEST_F(DocStore, ABlobThatIsNoDocumentXmlFailsWithTheReadersMessages)
{
    // The inner element is never closed, so the XML parser must reject the text.
    InsertRow(*connection, u"KDBDOC_DEEDS",
              {{u"DOCKEY", ZEPT::VariantValue(DocKey(u"DOC     00000001").GetText())},
               {u"LOCKSTATE", ZEPT::VariantValue(0)},
               {u"BLOBENCODING", ZEPT::VariantValue(1)},
               {u"BLOB", Bytes("<Document><unclosed></Document>")}});
    const KelmarDB::DBDocumentPtr document(Service().CreateDocument());
    // With an array to take the messages a failed load returns false and fills it. Without one, as
    // in the last check, the same failure is raised as an error, so it can't go unnoticed.
    const Holdwell::RefDataPtr<vosk::ArrayT<String>> messages(new vosk::ArrayT<String>);
    EXPECT_FALSE(document->LoadByKey(Def(u"DOC"), DocKey(u"DOC     00000001"), messages));
    EXPECT_GT(messages->Count(), 0);
    EXPECT_FALSE(
        RaisedText([&] { document->LoadByKey(Def(u"DOC"), DocKey(u"DOC     00000001"), {}); }).empty());
}

TEST_F(DocStore, ANullBlobIsLoggedAndAsserted)
{
    // No BLOB is named, so the column stays NULL while the key and the lock state are in order.
    InsertRow(*connection, u"KDBDOC_DEEDS",
              {{u"DOCKEY", ZEPT::VariantValue(DocKey(u"DOC     00000001").GetText())},
               {u"LOCKSTATE", ZEPT::VariantValue(0)}});
    const std::filesystem::path log = folder.Path("program.log");
    const std::string file = log.string();
    // The log must be open before the load, because the entry is written while the row is read.
    Ledgerly::OpenLogFile(String(std::u16string(file.begin(), file.end()).c_str()), 0, Chronel::TimeSpan());
    const KelmarDB::DBDocumentPtr document(Service().CreateDocument());
    // The load ends in the assertion, and the log entry must have been made all the same.
    EXPECT_EQ(AssertedCondition(
                  RaisedText([&] { document->LoadByKey(Def(u"DOC"), DocKey(u"DOC     00000001"), {}); })),
              "!pByteArrayValue.IsEmpty()");
    // Closed before it is read, so that the entry is in the file by then.
    Ledgerly::CloseLogFile();
    EXPECT_NE(
        KelmarTest::ReadFile(log).find("DBDocument::ReadFromFields: Invalid document in database - blob is "
                                       "empty. DocKey='DOC     00000001'"),
        std::string::npos)
        << KelmarTest::ReadFile(log);
}

TEST_F(DocStore, CopyingFromADocumentOfAnotherClassIsRefused)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> plain(new KelmarDoc::Document(false));
    // The source gets a proper root block and key field, so its class is the only thing left to
    // refuse.
    const KelmarDoc::BlockPtr root = plain->CreateRootBlock(Def(u"DOC")->GetRootBlockDef());
    root->CreateChildField(u"NUM", String(u"00000003"));
    const PersistentDocumentPtr document = Service().CreateDocument();
    // The target was created by the service and is a database document, the source a plain one.
    // The move must raise an error before anything is taken over as if it fitted.
    EXPECT_EQ(RaisedText([&] { document->MoveDocumentContentFrom(plain.Get()); }),
              "Attempt to copy document of inappropriate type.");
}

} // namespace
} // namespace KelmarDBTest
