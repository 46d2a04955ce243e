// The lookup handler's "GetDocumentsDetailedFields" through the request service on
// the store's SQLite file: the column list, keys of several types in one data set,
// and more keys of one type than one SQLite statement takes.
#include "kelmardb_DocStoreTesting.h"

#include <kelmardb_requesthandlers.h>

#include <Askwell_QueryParam.h>
#include <Askwell_Sets.h>
#include <Tablora_DynamicRequests.h>

#include <set>

namespace KelmarDBTest {
namespace {

using KelmarTest::RaisedText;

// Each lookup takes the whole way of a dynamic request: the handler is bound under a URI, the
// request names that URI and a method, and the rows come back as the result named "Result".
class DocumentLookup : public DocStore
{
protected:
    void SetUp() override
    {
        // The base comes first, because the request service and the handler are both made from the
        // environment of the session it sets up.
        DocStore::SetUp();
        requests = Tablora::CreateDynamicRequestService(session->environment.Get());
        Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(requests)->BindHandler(
            u"Kelmar/DocumentLookupService",
            KelmarDB::CreateDynamicRequestHandler_DocumentLookupService(session->environment.Get()));
    }
    void TearDown() override
    {
        // Released before the base takes down the session whose environment the service was
        // created with.
        requests = nullptr;
        DocStore::TearDown();
    }

    // The row is inserted with its key alone. A title follows in an UPDATE that pastes the text
    // between quotes, so titles and keys must not contain a quote. With nullptr the title stays
    // unset.
    void Store(const char16_t* table, const char16_t* key, const char16_t* title)
    {
        InsertRow(*connection, table, {{u"DOCKEY", ZEPT::VariantValue(String(key))}});
        if (title)
            connection->ExecuteCommand(String(u"UPDATE ") + String(table) + u" SET TITLE='" + String(title) +
                                       u"' WHERE DOCKEY='" + String(key) + u"'");
    }

    // The rows of the lookup, each as the set of its column names and values.
    Holdwell::CoPtr<Askwell::IDataset> Lookup(const std::vector<String>& keys, const char16_t* columns)
    {
        const Holdwell::CoPtr<Askwell::IStringset> set = Askwell::CreateMemoryStringset();
        for (const String& key : keys)
            Holdwell::CoPtr<Askwell::IEditStringset>(set)->Add(key);
        const Holdwell::CoPtr<Askwell::IDynamicRequest> request = requests->CreateRequest();
        request->SetURI(u"Kelmar/DocumentLookupService");
        request->SetName(u"GetDocumentsDetailedFields");
        request->SetParam(u"DocKeys", Askwell::QueryValue(Holdwell::CoPtr<IUnknown>(set)));
        request->SetParam(u"Columns", ZEPT::VariantValue(String(columns)));
        request->Execute();
        const auto rows = Askwell::ValueInterface<Askwell::IDataset>(request->GetResult(u"Result"));
        // An ASSERT would not compile here, as it returns without a value. A test still gets the
        // pointer, even a null one.
        EXPECT_TRUE(rows);
        return rows;
    }
    // Reads the rows to their end, so the data set is used up afterwards. The result is sorted and
    // drops repeats, so it says nothing about the order or number of rows.
    static std::set<std::u16string> Keys(const Holdwell::CoPtr<Askwell::IDataset>& rows)
    {
        std::set<std::u16string> keys;
        for (; !rows->AtEnd(); rows->Next())
            keys.insert(KelmarTest::Wide(ZEPT::GetStringProperty(rows->Peek(), u"DOCKEY", String())));
        return keys;
    }

    Holdwell::CoPtr<Askwell::IDynamicRequestService> requests;
};

TEST_F(DocumentLookup, TheColumnsThatTheTableHasAfterDockeyOnce)
{
    Store(u"KDBDOC_DEEDS", u"DOC     00000001", u"Urkunde");
    // Three columns come out of six names: DOCKEY, TITLE and CRDATE. The second spelling of TITLE
    // adds nothing, and the two names the table lacks are passed over without an error, even the
    // one with a quote in it.
    const auto rows = Lookup({u"DOC     00000001"}, u"TITLE, DOCKEY, NOPE, CRDATE, title, x\"y");
    ASSERT_FALSE(rows->AtEnd());
    const auto row = rows->Peek();
    EXPECT_EQ(row->PropertyCount(), 3);
    EXPECT_EQ(KelmarTest::Wide(ZEPT::GetStringProperty(row, u"TITLE", String())), u"Urkunde");
    ZEPT::VariantValue value;
    // The date was never given a value, so only the presence of the column is checked.
    EXPECT_TRUE(row->GetProperty(u"CRDATE", value));

    // An empty column list still yields the key, and an empty set of keys yields a data set
    // without rows, not a null pointer.
    const auto bare = Lookup({u"DOC     00000001"}, u"");
    ASSERT_FALSE(bare->AtEnd());
    EXPECT_EQ(bare->Peek()->PropertyCount(), 1);
    EXPECT_TRUE(Lookup({}, u"TITLE")->AtEnd());
}

TEST_F(DocumentLookup, KeysOfTwoTypesGiveOneDataSetAndUnknownOnesNoRow)
{
    Store(u"KDBDOC_DEEDS", u"DOC     00000001", nullptr);
    Store(u"KDBDOC_NOTES", u"NOTE    00000001", nullptr);
    // NOTE 9 has a table but no row, and nothing is stored for the type GHOST. Neither disturbs
    // the two keys that are found.
    EXPECT_EQ(
        Keys(Lookup({u"DOC     00000001", u"NOTE    00000001", u"NOTE    00000009", u"GHOST   00000001"},
                    u"TITLE")),
        (std::set<std::u16string>{u"DOC     00000001", u"NOTE    00000001"}));
    // A blank key has no type to look up and breaks a precondition. The text is searched for the
    // condition, as the message may hold more around it.
    EXPECT_NE(RaisedText([&] { Lookup({u" "}, u""); }).find("!key.GetType().IsEmpty()"), std::string::npos);
}

TEST_F(DocumentLookup, MoreKeysThanOneStatementTakesEachOnce)
{
    // The last eight characters of seven zeros and the number pad it to eight digits: 42 becomes
    // 000000042 and then 00000042, the same text that the format below produces.
    connection->ExecuteCommand(
        String(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
               u"1199) INSERT INTO KDBDOC_DEEDS (DOCKEY) SELECT 'DOC     ' || "
               u"substr('0000000' || i, -8) FROM n"));
    std::vector<String> keys;
    for (int i = 1; i <= 1199; ++i)
        keys.push_back(String::_Format(u"DOC     %08d", i));
    // Key 601 is asked for twice, far from its first place in the list. The 1200 keys must still
    // give 1199 rows.
    keys.push_back(keys[600]);
    std::size_t count = 0;
    for (const auto rows = Lookup(keys, u"TITLE"); !rows->AtEnd(); rows->Next())
        ++count;
    EXPECT_EQ(count, 1199u);
}

} // namespace
} // namespace KelmarDBTest
