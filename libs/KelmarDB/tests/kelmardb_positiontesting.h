// Positions of documents in ordered lists, positions of typed-in texts, the status
// of a document and the count of a table on the query tables (SQLite or the
// PostgreSQL test server), each checked against what the database itself answers
// for the same rows.
#pragma once

#include "kelmardb_querytesting.h"

#include <algorithm>

namespace KelmarDBTest {

inline void AddArchive(const QueryStore& store, const char16_t* key, const char16_t* title, int status)
{
    InsertRow(*store.connection, u"KDBQ_ARCHIVE",
              {{u"DOCKEY", ZEPT::VariantValue(String(key))},
               {u"LOCKSTATE", ZEPT::VariantValue(0)},
               {u"DOCTITLE", ZEPT::VariantValue(String(title))},
               {u"STATUS", ZEPT::VariantValue(status)}});
}

// The 0-based row of the key among the keys the statement lists.
inline int RowOf(const QueryStore& store, const std::string& key, const char16_t* statement,
                 int parameter = -1)
{
    const Holdwell::CoPtr<Tablora::DBCommand> command = store.NewCommand();
    command->SetTemplateCommandText(statement);
    if (parameter >= 0)
        command->GetParams_()->CreateParam_(u"N", Tablora::IParameters::Value(parameter));
    const Strings keys = QueryStore::FirstColumn(*command);
    const auto at = std::find(keys.begin(), keys.end(), key);
    EXPECT_NE(at, keys.end()) << key;
    return static_cast<int>(at - keys.begin());
}

// A document's position is its row in the database's order of the same list.
inline void CheckDocumentPositions(const QueryStore& store)
{
    store.FillPages(50);
    for (const char16_t* key : {u"PAGE    00000051", u"PAGE    00000052"})
        InsertRow(*store.connection, u"KDBQ_PAGES",
                  {{u"DOCKEY", ZEPT::VariantValue(String(key))},
                   {u"DOCTITLE", ZEPT::VariantValue(String(u" "))},
                   {u"N", ZEPT::VariantValue(0)}});
    const FilterPtrC above(
        Askwell::ParametrizedFilter::Create(u"N > ?", Askwell::QueryParam(u"N", Askwell::QueryValue(10))));
    const FilterPtrC either(Askwell::ParametrizedFilter::Create(u"N = 1 OR N = 2"));
    const struct
    {
        const char16_t* key;
        const char16_t* orderBy;
        FilterPtrC filter;
        const char16_t* listing; // the same list, ordered by the database
        int parameter;
    } cases[] = {
        {u"PAGE    00000017", u"", nullptr, u"SELECT DOCKEY FROM {KDBQ_PAGES} ORDER BY DOCKEY", -1},
        {u"PAGE    00000017", u"DOCKEY DESC", nullptr,
         u"SELECT DOCKEY FROM {KDBQ_PAGES} ORDER BY DOCKEY DESC", -1},
        {u"PAGE    00000017", u"DOCTITLE", nullptr,
         u"SELECT DOCKEY FROM {KDBQ_PAGES} ORDER BY DOCTITLE, DOCKEY", -1},
        {u"PAGE    00000029", u"DOCTITLE, N", nullptr,
         u"SELECT DOCKEY FROM {KDBQ_PAGES} ORDER BY DOCTITLE, N, DOCKEY", -1},
        {u"PAGE    00000029", u"KDBQ_PAGES.DOCTITLE, N DESC", nullptr,
         u"SELECT DOCKEY FROM {KDBQ_PAGES} ORDER BY DOCTITLE DESC, N DESC, DOCKEY DESC", -1},
        {u"PAGE    00000052", u"DOCTITLE", nullptr,
         u"SELECT DOCKEY FROM {KDBQ_PAGES} ORDER BY DOCTITLE, DOCKEY", -1},
        {u"PAGE    00000052", u"DOCTITLE DESC", nullptr,
         u"SELECT DOCKEY FROM {KDBQ_PAGES} ORDER BY DOCTITLE DESC, DOCKEY DESC", -1},
        {u"PAGE    00000035", u"N", above, u"SELECT DOCKEY FROM {KDBQ_PAGES} WHERE N > ? ORDER BY N, DOCKEY",
         10},
        // Rows of the filter's first branch that sort after the target do not count.
        {u"PAGE    00000002", u"DOCTITLE DESC", either,
         u"SELECT DOCKEY FROM {KDBQ_PAGES} WHERE N = 1 OR N = 2 ORDER BY DOCTITLE DESC, DOCKEY DESC", -1},
    };
    for (const auto& c : cases) {
        const int position = store.Service().GetDocumentIndex(
            u"KDBQ_PAGES", DocKey(c.key), KelmarDef::BlockKey(), c.filter, c.orderBy, KelmarDoc::arAny);
        EXPECT_EQ(position, RowOf(store, Text(c.key), c.listing, c.parameter))
            << Text(c.key) << " " << Text(c.orderBy);
    }
    EXPECT_EQ(store.Service().GetDocumentIndex(store.Def(u"PAGE"), DocKey(u"PAGE    00000099"),
                                               KelmarDef::BlockKey(), nullptr, u"DOCTITLE", KelmarDoc::arAny),
              -1);
    EXPECT_EQ(
        KelmarTest::RaisedText([&] {
            store.Service().GetDocumentIndex(u"KDBQ_PAGES", DocKey(u"PAGE    00000002"),
                                             KelmarDef::BlockKey(), nullptr,
                                             u"DOCTITLE; DROP TABLE KDBQ_PAGES", KelmarDoc::arAny);
        }),
        "The SQL text 'DOCTITLE; DROP TABLE KDBQ_PAGES' of a query on table 'KDBQ_PAGES' is not allowed: it "
        "could change the statement it is used in.");
}

// A typed text finds its first match or, without one, its insertion point.
inline void CheckTypedTextPositions(const QueryStore& store)
{
    AddArchive(store, u"ARCH    00000001", u"Adams", 0);
    AddArchive(store, u"ARCH    00000002", u"Baker", 0);
    AddArchive(store, u"ARCH    00000003", u"Brown", 0);
    // What counts as up to the text is the database's comparison (SQLite's compares
    // code units), so the texts keep the stored case.
    const struct
    {
        const char16_t* text;
        bool contains;
        int position;
    } cases[] = {
        {u"Adams", false, 0}, {u"B", false, 1},  {u"Bro", false, 2}, {u"C", false, 3},
        {u"A", false, 0},     {u"row", true, 2}, {u"zz", true, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store.Service().GetDocumentIndexByPartialCompareIC(u"KDBQ_ARCHIVE", u"DOCTITLE", c.text,
                                                                     nullptr, u"DOCTITLE", KelmarDoc::arAny,
                                                                     u"DOCKEY", c.contains),
                  c.position)
            << Text(c.text);
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  store.Service().GetDocumentIndexByPartialCompareIC(u"KDBQ_ARCHIVE", u"DOCTITLE", u"B",
                                                                     nullptr, u"DOCTITLE, DOCKEY",
                                                                     KelmarDoc::arAny, u"DOCKEY", false);
              })),
              "sqlOrderByColumns.Count() == 1");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  store.Service().GetDocumentIndexByPartialCompareIC(
                      u"KDBQ_ARCHIVE", u"DOCTITLE", u"B", nullptr, u"", KelmarDoc::arAny, u"DOCKEY", false);
              })),
              "sqlOrderByColumns[0] == colName");
}

// The status and the count are answered without loading documents.
inline void CheckStatusAndCount(const QueryStore& store)
{
    EXPECT_EQ(store.Service()._GetDocumentCount(u"KDBQ_ARCHIVE", nullptr), 0);
    AddArchive(store, u"ARCH    00000001", u"Adams", 2);
    AddArchive(store, u"ARCH    00000002", u"Baker", 3);
    store.FillPages(3);
    const struct
    {
        const char16_t* key;
        KelmarDoc::DocumentStatusEnum status;
    } cases[] = {
        {u"ARCH    00000002", KelmarDoc::dsPublished},
        {u"ARCH    00000009", KelmarDoc::dsNew},
        {u"PAGE    00000003", KelmarDoc::dsUpdated}, // no STATUS column: stored
        {u"PAGE    00000009", KelmarDoc::dsNew},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store.Service().GetDocumentStatus(DocKey(c.key)), c.status) << Text(c.key);
    EXPECT_EQ(store.Service()._GetDocumentCount(
                  u"KDBQ_ARCHIVE", FilterPtrC(Askwell::ParametrizedFilter::Create(
                                       u"STATUS = ?", Askwell::QueryParam(u"S", Askwell::QueryValue(3))))),
              1);
}

} // namespace KelmarDBTest
