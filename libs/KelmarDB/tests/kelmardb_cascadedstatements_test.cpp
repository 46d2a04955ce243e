// The statements that write a document into its SQL destinations: the DELETEs of
// its detail rows, the master row's INSERT and UPDATE, and the composed master
// values and detail rows, checked by their texts and parameter rows and by running
// them on SQLite.
#include "kelmardb_cascadetesting.h"

#include <Askwell_QueryParam.h>
#include <KelmarDef_ChangeStamp.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <Ledgerly_LogFile.h>
#include <Tablora_Command.h>

#include <kelmar/testing/Files.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace KelmarDBTest;
using KelmarDB::FieldSqlDest;
using KelmarDB::MasterTableSaveStatement;
using KelmarDB::QuerySet;
using KelmarDB::SaveSqlDestStatementComposer;

KelmarDB::QueryParamRow KeyParam(const String& key)
{
    const KelmarDB::QueryParamRow row(new Askwell::QueryParamArray);
    row->Add(Holdwell::CoPtr<Askwell::IQueryParam>(
        Askwell::QueryParam::Create(u"DOCKEY", Askwell::QueryValue(key))));
    return row;
}

// "text: value, value" per parameter of a generated command.
std::string Generated(const Tablora::DBCommand& command)
{
    std::string text = Text(command.GetTemplateCommandText()) + ":";
    for (int i = 0; i < command.GetParams_()->GetCount(); ++i) {
        Tablora::IParameters::Value value;
        command.GetParams_()->GetValue_(i, value);
        String shown;
        ZEPT::ConvertOrEmpty(shown, value);
        text += (i > 0 ? ", " : " ") + Text(shown);
    }
    return text;
}

// ---- the delete composer -----------------------------------------------------------

class DeleteComposer : public CascadeTest
{
protected:
    DeleteComposer() : CascadeTest("deletes.xml") {}

    std::map<std::string, Strings> Deletes(const char16_t* type, const std::vector<const char16_t*>& keys)
    {
        QuerySet set;
        const KelmarDB::DeleteSqlDestStatementComposer composer(Environment(), DocumentDef(type));
        for (const char16_t* key : keys)
            composer.AppendStatements(set, u"DOCKEY=?", KeyParam(key));
        return Entries(set);
    }
};

TEST_F(DeleteComposer, EachDetailTableGetsOneTextWithARowPerMapping)
{
    const std::string details =
        "DELETE FROM {DETAILS} WHERE \"DOC_ID\" IN (SELECT DOCKEY FROM {ARCHIVE} WHERE DOCKEY=?)";
    // Both segments of ROOT map DETAILS; MISSING is unknown to the database, NOKEY
    // has no document-key column; the master table is never cleared.
    EXPECT_EQ(Deletes(u"ROOT", {u"k1"}), (std::map<std::string, Strings>{{details, {"k1", "k1"}}}));
    EXPECT_EQ(Deletes(u"ROOT", {u"k1", u"k2"}),
              (std::map<std::string, Strings>{{details, {"k1", "k1", "k2", "k2"}}}));
    EXPECT_TRUE(Deletes(u"SOLO", {u"k1"}).empty());
    // Another case of the master table's name is another table.
    EXPECT_EQ(
        Deletes(u"MAIN", {u"k1"}),
        (std::map<std::string, Strings>{
            {"DELETE FROM {main} WHERE \"DOC_ID\" IN (SELECT DOCKEY FROM {MAIN} WHERE DOCKEY=?)", {"k1"}}}));
}

// Kept as values, the deletes are the query set's texts with the same rows, each
// named as the criteria's marker.
TEST_F(DeleteComposer, KeptAsValuesTheDeletesAreTheQuerySetsRows)
{
    for (const char16_t* type : {u"ROOT", u"SOLO", u"MAIN"}) {
        SCOPED_TRACE(Text(type));
        KelmarDB::DetailRows rows;
        const KelmarDB::DeleteSqlDestStatementComposer composer(Environment(), DocumentDef(type));
        for (const char16_t* key : {u"k1", u"k2"})
            composer.AppendStatements(rows, u"DOCKEY=?", u"DOCKEY", KelmarDB::DetailRows::Value(String(key)));
        QuerySet set;
        rows.AppendTo(set);
        EXPECT_EQ(Entries(set), Deletes(type, {u"k1", u"k2"}));
        for (const KelmarDB::DetailRows::Table& table : rows.GetTables())
            EXPECT_EQ(*table.names, std::vector<String>{u"DOCKEY"});
    }
}

TEST_F(DeleteComposer, EmptyCriteriaAreRefused)
{
    QuerySet set;
    const KelmarDB::DeleteSqlDestStatementComposer composer(Environment(), DocumentDef(u"ROOT"));
    EXPECT_NE(RaisedText([&] {
                  composer.AppendStatements(set, u"", KeyParam(u"k1"));
              }).find("!strSQLCriteria.IsEmpty()"),
              std::string::npos);
    EXPECT_TRUE(set.IsEmpty());
}

TEST_F(DeleteComposer, TheDeletesRemoveOnlyTheDocumentsDetailRows)
{
    connection->ExecuteCommand(String(u"INSERT INTO ARCHIVE (DOCKEY) VALUES ('k1'), ('k2')"));
    connection->ExecuteCommand(String(u"INSERT INTO DETAILS VALUES ('k1', 'a'), ('k2', 'b'), ('k1', 'c')"));
    QuerySet set;
    KelmarDB::DeleteSqlDestStatementComposer(Environment(), DocumentDef(u"ROOT"))
        .AppendStatements(set, u"DOCKEY=?", KeyParam(u"k1"));
    connection->ExecuteQuerySets(set);
    EXPECT_EQ(Rows(u"SELECT DOC_ID, V FROM DETAILS"), (Strings{"k2|b"}));
    EXPECT_EQ(Rows(u"SELECT DOCKEY FROM ARCHIVE ORDER BY DOCKEY"), (Strings{"k1", "k2"}));
}

// A statement's command is kept under its very text: two texts that differ only in a
// character the linguistic order passes over (a soft hyphen) are two statements.
TEST_F(DeleteComposer, KeptCommandsAreFoundByTheirVeryText)
{
    KelmarDB::MasterCommandCache cache;
    const Holdwell::CoPtrC<Tablora::IConnection> on(connection);
    for (const char16_t* text :
         {u"INSERT INTO {DETAILS} VALUES ('k1', 'ab')", u"INSERT INTO {DETAILS} VALUES ('k1', 'a\u00ADb')"}) {
        QuerySet set;
        set.Set(String(text), Tablora::QueryParamRows());
        cache.ExecuteQuerySets(on, set);
    }
    EXPECT_EQ(Rows(u"SELECT length(V) FROM DETAILS ORDER BY length(V)"), (Strings{"2", "3"}));
    EXPECT_EQ(cache.Count(), 2);
}

// Through kept commands a set runs as the connection runs it: every row of an entry, an
// entry without rows once; a command goes back to the cache only after all its rows
// ran, so the rows of a refused one are not bound again next time.
TEST_F(DeleteComposer, KeptCommandsRunASetAsTheConnectionRunsIt)
{
    KelmarDB::MasterCommandCache cache;
    const Holdwell::CoPtrC<Tablora::IConnection> on(connection);
    const String insert(u"INSERT INTO {ARCHIVE} (DOCKEY) VALUES (?)");
    QuerySet set;
    KelmarDB::AppendQuerySetRow(set, insert, 1, KeyParam(u"k1"));
    KelmarDB::AppendQuerySetRow(set, insert, 1, KeyParam(u"k2"));
    set.Set(String(u"INSERT INTO {DETAILS} VALUES ('k1', 'a')"), Tablora::QueryParamRows());
    cache.ExecuteQuerySets(on, set);
    EXPECT_EQ(Rows(u"SELECT DOCKEY FROM ARCHIVE ORDER BY DOCKEY"), (Strings{"k1", "k2"}));
    EXPECT_EQ(Rows(u"SELECT DOC_ID, V FROM DETAILS"), (Strings{"k1|a"}));
    EXPECT_EQ(cache.Count(), 2);

    QuerySet deletes;
    KelmarDB::DeleteSqlDestStatementComposer(Environment(), DocumentDef(u"ROOT"))
        .AppendStatements(deletes, u"DOCKEY=?", KeyParam(u"k1"));
    cache.ExecuteQuerySets(on, deletes);
    cache.ExecuteQuerySets(on, deletes);
    EXPECT_EQ(Rows(u"SELECT DOC_ID, V FROM DETAILS"), Strings{});
    EXPECT_EQ(cache.Count(), 3);

    // k3 goes in, k1 is refused: the command is dropped, the next run makes its own.
    QuerySet again;
    KelmarDB::AppendQuerySetRow(again, insert, 1, KeyParam(u"k3"));
    KelmarDB::AppendQuerySetRow(again, insert, 1, KeyParam(u"k1"));
    EXPECT_NE(RaisedText([&] { cache.ExecuteQuerySets(on, again); }), "");
    EXPECT_EQ(cache.Count(), 2);
    QuerySet last;
    KelmarDB::AppendQuerySetRow(last, insert, 1, KeyParam(u"k4"));
    cache.ExecuteQuerySets(on, last);
    EXPECT_EQ(Rows(u"SELECT DOCKEY FROM ARCHIVE ORDER BY DOCKEY"), (Strings{"k1", "k2", "k3", "k4"}));
    EXPECT_EQ(cache.Count(), 3);
}

// A kept command is in use until its lease ends: a run meanwhile (a nested save) gets
// a command of its own, and both go back; a lease that ends without going back (its
// run failed) takes its command out of the cache.
TEST_F(DeleteComposer, AKeptCommandInUseIsNotHandedOutTwice)
{
    KelmarDB::MasterCommandCache cache;
    const Holdwell::CoPtrC<Tablora::IConnection> on(connection);
    const String text(u"SELECT COUNT(*) FROM {ARCHIVE}");
    cache.TakeStatement(on, text).Keep();
    ASSERT_EQ(cache.Count(), 1);
    Tablora::DBCommand* kept = nullptr;
    {
        KelmarDB::MasterCommandCache::Lease outer = cache.TakeStatement(on, text);
        kept = outer.Command().Get();
        KelmarDB::MasterCommandCache::Lease inner = cache.TakeStatement(on, text);
        EXPECT_NE(inner.Command().Get(), kept);
        inner.Keep();
        outer.Keep();
    }
    EXPECT_EQ(cache.Count(), 2);
    {
        // The most recent first: the outer run's command.
        const KelmarDB::MasterCommandCache::Lease failed = cache.TakeStatement(on, text);
        EXPECT_EQ(failed.Command().Get(), kept);
    }
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_NE(cache.TakeStatement(on, text).Command().Get(), kept);
}

// Rows kept as their values run as their query set would: each row bound anew, the
// command kept only once all its rows ran; rows of two texts run as their query set.
TEST_F(DeleteComposer, KeptRowsRunAsTheirQuerySet)
{
    using Value = KelmarDB::DetailRows::Value;
    KelmarDB::MasterCommandCache cache;
    const Holdwell::CoPtrC<Tablora::IConnection> on(connection);
    const auto names = [](std::vector<String> list) {
        return std::make_shared<const std::vector<String>>(std::move(list));
    };
    const auto keys = [](std::initializer_list<const char16_t*> list) {
        std::vector<Value> values;
        for (const char16_t* key : list)
            values.emplace_back(String(key));
        return values;
    };
    const String insert(u"INSERT INTO {ARCHIVE} (DOCKEY) VALUES (?)");
    KelmarDB::DetailRows rows;
    rows.TableOf(insert, names({u"DOCKEY"})).values = keys({u"k1", u"k2"});
    EXPECT_EQ(rows.GetTables().front().RowCount(), 2);
    cache.ExecuteRows(on, rows);
    EXPECT_EQ(Rows(u"SELECT DOCKEY FROM ARCHIVE ORDER BY DOCKEY"), (Strings{"k1", "k2"}));
    EXPECT_EQ(cache.Count(), 1);

    KelmarDB::DetailRows refused;
    refused.TableOf(insert, names({u"DOCKEY"})).values = keys({u"k3", u"k1"});
    EXPECT_NE(RaisedText([&] { cache.ExecuteRows(on, refused); }), "");
    EXPECT_EQ(cache.Count(), 0);

    KelmarDB::DetailRows two;
    two.TableOf(insert, names({u"DOCKEY"})).values = keys({u"k4"});
    two.TableOf(u"INSERT INTO {DETAILS} (DOC_ID, V) VALUES (?, ?)", names({u"DOC_ID", u"V"})).values =
        keys({u"k4", u"a", u"k4", u"b"});
    EXPECT_EQ(&two.TableOf(insert, names({})), &two.GetTables().front());
    cache.ExecuteRows(on, two);
    EXPECT_EQ(Rows(u"SELECT DOCKEY FROM ARCHIVE ORDER BY DOCKEY"), (Strings{"k1", "k2", "k3", "k4"}));
    EXPECT_EQ(Rows(u"SELECT DOC_ID, V FROM DETAILS ORDER BY V"), (Strings{"k4|a", "k4|b"}));
    EXPECT_EQ(cache.Count(), 2);
}

// ---- the master statement ----------------------------------------------------------

class MasterStatement : public CascadeTest
{
protected:
    static KelmarDef::DocKey Key() { return KelmarDef::DocKey(String(u"FONDS   00000001")); }
    Holdwell::CoPtrC<Tablora::IColumnDef> Column(const char16_t* name) const
    {
        return connection->GetTableDefs()->GetColumnDef(u"ARCHIVE", name);
    }
    static std::string Columns(const MasterTableSaveStatement& statement)
    {
        std::string text;
        for (int i = 0; i < statement.ColumnCount(); ++i) {
            String value;
            ZEPT::ConvertOrEmpty(value, statement.GetColumnValue(i));
            text += (i > 0 ? ", " : "") + Text(statement.GetColumnName(i)) + "=" + Text(value);
        }
        return text;
    }
    std::string Insert(const MasterTableSaveStatement& statement) const
    {
        const auto command = Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
        statement.GenerateInsertCommand(*command);
        return Generated(*command);
    }
    std::string Update(const MasterTableSaveStatement& statement) const
    {
        const auto command = Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
        statement.GenerateUpdateCommand(*command);
        return Generated(*command);
    }
};

TEST_F(MasterStatement, InitializePresetsTheColumnsThatAreNotStandard)
{
    const MasterTableSaveStatement statement(Environment(), u"ARCHIVE", Key());
    // Catalogue order; the standard columns and the date column REVIEWED get none.
    EXPECT_EQ(Columns(statement), "TITLE= , DATING= , Datum von= , SHELF=0, NOTE= , LOCKSESSIONID= ");
}

TEST_F(MasterStatement, ColumnsKeepTheOrderOfTheirFirstValueAndTheKeyStandsFirstOrLast)
{
    MasterTableSaveStatement statement(Environment(), u"ARCHIVE", Key());
    statement.EmptyColumns();
    statement.SetAt(Column(u"TITLE"), MasterTableSaveStatement::Value(String(u"Akte")));
    statement.SetAt(Column(u"DATING"), MasterTableSaveStatement::Value(String(u"1950")));
    EXPECT_EQ(Insert(statement), "INSERT INTO {ARCHIVE} (DOCKEY, \"TITLE\", \"DATING\") VALUES (?, ?, ?): "
                                 "FONDS   00000001, Akte, 1950");
    EXPECT_EQ(Update(statement),
              "UPDATE {ARCHIVE} SET \"TITLE\"=?, \"DATING\"=? WHERE DOCKEY=?: Akte, 1950, FONDS   00000001");

    // Set B, then A, then B again: B keeps its place and takes the last value.
    statement.EmptyColumns();
    statement.SetAt(Column(u"NOTE"), MasterTableSaveStatement::Value(String(u"first")));
    statement.SetAt(Column(u"Datum von"), MasterTableSaveStatement::Value(String(u"1950.01.01")));
    statement.SetAt(Column(u"note"), MasterTableSaveStatement::Value(String(u"last")));
    EXPECT_EQ(Insert(statement), "INSERT INTO {ARCHIVE} (DOCKEY, \"NOTE\", \"Datum von\") VALUES (?, ?, ?): "
                                 "FONDS   00000001, last, 1950.01.01");
}

// A statement follows the columns that the statement of the table before it set,
// in their order, only as far as it sets those very definitions in that order: what
// it holds is what it would hold without them.
TEST_F(MasterStatement, TheColumnsOfTheStatementBeforeAreFollowedOnlyWhereTheyAreSetAlike)
{
    using Value = MasterTableSaveStatement::Value;
    using ColumnPtr = Holdwell::CoPtrC<Tablora::IColumnDef>;
    KelmarDB::MasterCommandCache cache;
    const ColumnPtr title = Column(u"TITLE"), note = Column(u"NOTE"), dating = Column(u"DATING"),
                    shelf = Column(u"SHELF");
    const auto set = [](MasterTableSaveStatement& statement,
                        const std::vector<std::pair<const ColumnPtr*, const char16_t*>>& sets) {
        statement.EmptyColumns();
        for (const auto& [column, text] : sets)
            statement.SetAt(*column, Value(String(text)));
    };
    const auto statement = [&](const char16_t* key) {
        return std::make_unique<MasterTableSaveStatement>(Environment(), u"ARCHIVE",
                                                          KelmarDef::DocKey(String(key)));
    };
    // The layout TITLE, NOTE, DATING.
    const auto first = statement(u"FONDS   00000001");
    set(*first, {{&title, u"a"}, {&note, u"b"}, {&dating, u"c"}});
    first->ExecuteInsertCommand(cache);

    // Made before the catalogue is read again, the last two follow the layout too.
    const struct
    {
        const char* name;
        std::vector<std::pair<const ColumnPtr*, const char16_t*>> sets;
        const char* columns;
        bool namesake = false;
    } cases[] = {
        {"the same order", {{&title, u"1"}, {&note, u"2"}, {&dating, u"3"}}, "TITLE=1, NOTE=2, DATING=3"},
        {"fewer", {{&title, u"1"}}, "TITLE=1"},
        {"one set again on the way", {{&title, u"1"}, {&title, u"2"}, {&note, u"3"}}, "TITLE=2, NOTE=3"},
        {"another order", {{&note, u"1"}, {&title, u"2"}, {&dating, u"3"}}, "NOTE=1, TITLE=2, DATING=3"},
        {"another column between",
         {{&title, u"1"}, {&shelf, u"2"}, {&note, u"3"}, {&dating, u"4"}},
         "TITLE=1, SHELF=2, NOTE=3, DATING=4"},
        {"a namesake in the layout's place",
         {{&title, u"1"}, {nullptr, u"2"}, {&dating, u"3"}, {&note, u"4"}},
         "TITLE=1, NOTE=4, DATING=3",
         true},
        {"the layout's column in its place after its namesake",
         {{nullptr, u"1"}, {&note, u"2"}},
         "NOTE=2",
         true},
        {"the layout's column after its namesake",
         {{nullptr, u"1"}, {&title, u"2"}, {&note, u"3"}},
         "NOTE=3, TITLE=2",
         true},
    };
    std::vector<std::unique_ptr<MasterTableSaveStatement>> made;
    const auto keyOf = [](std::size_t i) {
        return u"FONDS   0000001" + std::u16string(1, char16_t(u'0' + i));
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        made.push_back(statement(keyOf(i).c_str()));
    // Followed to its end, the layout writes its row as any other, through the command
    // kept for those columns: found by their names, then by the layout.
    for (const char16_t* key : {u"FONDS   00000002", u"FONDS   00000003"}) {
        const auto next = statement(key);
        set(*next, {{&title, u"d"}, {&note, u"e"}, {&dating, String(key).Right(1).c_str()}});
        next->ExecuteInsertCommand(cache);
        EXPECT_EQ(cache.Count(), 1);
    }
    EXPECT_EQ(Rows(u"SELECT DOCKEY, TITLE, NOTE, DATING FROM ARCHIVE ORDER BY DOCKEY"),
              (Strings{"FONDS   00000001|a|b|c", "FONDS   00000002|d|e|2", "FONDS   00000003|d|e|3"}));

    // A definition of the same name from the catalogue read again.
    connection->GetTableDefs()->Invalidate();
    const ColumnPtr noteAgain = Column(u"NOTE");
    ASSERT_NE(noteAgain.Get(), note.Get());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::vector<std::pair<const ColumnPtr*, const char16_t*>> sets = cases[i].sets;
        for (auto& [column, text] : sets)
            column = column ? column : &noteAgain;
        set(*made[i], sets);
        EXPECT_EQ(Columns(*made[i]), cases[i].columns) << cases[i].name;
        // Its row, written through the command kept for its columns, holds those values.
        made[i]->ExecuteInsertCommand(cache);
        std::string row;
        for (const char* name : {"TITLE", "NOTE", "DATING", "SHELF"}) {
            const std::string columns = std::string(", ") + cases[i].columns + ", ";
            const std::size_t at = columns.find(std::string(", ") + name + "=");
            const std::size_t from = at + std::strlen(name) + 3;
            row += (row.empty() ? "" : "|") +
                   (at == std::string::npos ? "NULL" : columns.substr(from, columns.find(", ", from) - from));
        }
        const std::u16string select =
            u"SELECT TITLE, NOTE, DATING, SHELF FROM ARCHIVE WHERE DOCKEY='" + keyOf(i) + u"'";
        EXPECT_EQ(Rows(select.c_str()), Strings{row}) << cases[i].name;
    }
}

TEST_F(MasterStatement, InsertAndUpdateRunOnTheDatabase)
{
    MasterTableSaveStatement statement(Environment(), u"ARCHIVE", Key());
    statement.SetAt(Column(u"Datum von"), MasterTableSaveStatement::Value(String(u"1950.01.01")));
    statement.ExecuteInsertCommand();
    const char16_t* select = u"SELECT DOCKEY, TITLE, \"Datum von\", SHELF, REVIEWED FROM ARCHIVE";
    EXPECT_EQ(Rows(select), (Strings{"FONDS   00000001| |1950.01.01|0|NULL"}));
    statement.SetAt(Column(u"TITLE"), MasterTableSaveStatement::Value(String(u"Akte")));
    statement.SetAt(Column(u"SHELF"), MasterTableSaveStatement::Value(7));
    statement.ExecuteUpdateCommand();
    EXPECT_EQ(Rows(select), (Strings{"FONDS   00000001|Akte|1950.01.01|7|NULL"}));
}

TEST_F(MasterStatement, WithoutColumnsTheKeyIsInsertedAloneAndTheUpdateIsRefused)
{
    const MasterTableSaveStatement statement(Environment(), u"BARE", Key());
    EXPECT_EQ(statement.ColumnCount(), 0);
    EXPECT_EQ(Insert(statement), "INSERT INTO {BARE} (DOCKEY) VALUES (?): FONDS   00000001");
    statement.ExecuteInsertCommand();
    EXPECT_EQ(Rows(u"SELECT DOCKEY FROM BARE"), (Strings{"FONDS   00000001"}));
    EXPECT_EQ(Update(statement), "UPDATE {BARE} SET  WHERE DOCKEY=?: FONDS   00000001");
    EXPECT_NE(RaisedText([&] { statement.ExecuteUpdateCommand(); }).find("syntax error"), std::string::npos);
}

TEST_F(MasterStatement, AMissingMasterTableIsRefused)
{
    EXPECT_NE(RaisedText([&] {
                  MasterTableSaveStatement(Environment(), u"NOWHERE", KelmarDef::DocKey());
              }).find("!m_pTableDef.IsEmpty()"),
              std::string::npos);
}

// ---- the save composer -------------------------------------------------------------

class SaveComposer : public CascadeTest
{
protected:
    static KelmarDoc::FieldPtr Group(const KelmarDoc::BlockPtr& block, const char16_t* tag,
                                     std::vector<std::pair<String, String>> children)
    {
        const KelmarDoc::FieldPtr group = block->CreateChildField(tag, u"");
        for (const auto& [child, value] : children)
            group->CreateChildField(child, value);
        return group;
    }
};

TEST_F(SaveComposer, TheFieldsReachTheMasterRowAndTheDetailTables)
{
    const KelmarDB::DBDocumentPtr document = NewDocument();
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    Chronel::DateTime created;
    created.Combine(2024, 3, 5, 10, 0, 0, 0);
    root->SetCreationDate(created);
    root->SetCreatorID(KelmarUser::UserID(String(u"U-KIM")));
    root->SetOwnerID(KelmarUser::UserID(String(u"U-OWNER")), false);
    root->SetChildFieldValue(u"TITLE", u"Stadtarchiv Bern");
    root->CreateChildField(u"ALT", u"Alternative");
    root->CreateChildField(u"DATING", u"1950");
    root->CreateChildField(u"SHELF", u"12abc");
    root->CreateChildField(u"PLACE", u"Bern");
    root->CreateChildField(u"PLACE", u"Thun");
    root->CreateChildField(u"SUBJECT", u"x");
    root->CreateChildField(u"SUBJECT", u"y");
    // Its parent ignored, the term joins the block's own row.
    Group(root, u"INDEX", {{u"TERM", u"z"}});
    Group(root, u"PERSON", {{u"PNAME", u"Ann"}, {u"PROLE", u"author"}});
    Group(root, u"PERSON", {{u"PNAME", u"Ben"}});
    root->CreateChildField(u"HIDDEN", u"secret");
    const KelmarDoc::BlockPtr series = AddBlock(root, BlockDef(u"FONDS.SERIES"), u"2");
    series->CreateChildField(u"TITLE", u"Serie");
    series->CreateChildField(u"PLACE", u"Biel");
    // Only sub-fields: its row takes no values of the series before it.
    Group(AddBlock(series, BlockDef(u"FONDS.FILE"), u"3"), u"PERSON", {{u"PNAME", u"Cid"}});

    const std::map<std::string, Strings> inserts = Save(document);
    const std::string key = Text(document->GetKey().GetText());
    // TITLE before ALT: the first into one master column wins; the series' title is
    // for the root only.
    EXPECT_EQ(Rows(u"SELECT DOCKEY, TITLE, DATING, \"Datum von\", SHELF, NOTE, REVIEWED FROM ARCHIVE"),
              (Strings{key + "|Stadtarchiv Bern|1950|1950.01.01|12| |NULL"}));
    // One row per block with its first place (HIDDEN's condition does not hold);
    // the unmapped columns take the document's title fitted to 10, the creator of
    // the block, the owner and the block count.
    EXPECT_EQ(Rows(u"SELECT DOC_ID, BLOCK_ID, PARENT_ID, NAME, DOCTITLE, CREATORID, OWNERID, BLOCKCOUNT "
                   u"FROM PLACES ORDER BY BLOCK_ID"),
              (Strings{key + "|UNIT    00000001| |Bern|Stadtarchi|U-KIM|U-OWNER|3",
                       key + "|UNIT    00000002|UNIT    00000001|Biel|Stadtarchi|U-KIM|U-OWNER|2"}));
    for (const std::string& date : Rows(u"SELECT strftime('%Y-%m-%d', CRDATE) FROM PLACES"))
        EXPECT_EQ(date, "2024-03-05");
    EXPECT_EQ(Rows(u"SELECT DOC_ID, BLOCK_ID, TERMS FROM SUBJECTS"),
              (Strings{key + "|UNIT    00000001|x,y,z"}));
    // A row per person, each with its block's title; the root gets no row of its
    // own, the series (without persons) does, the file's person none of its title.
    EXPECT_EQ(
        Rows(u"SELECT BLOCK_ID, UNIT_TITLE, NAME, ROLE FROM PERSONS ORDER BY BLOCK_ID, NAME"),
        (Strings{"UNIT    00000001|Stadtarchiv Bern|Ann|author", "UNIT    00000001|Stadtarchiv Bern|Ben| ",
                 "UNIT    00000002|Serie| | ", "UNIT    00000003| |Cid| "}));
    // All rows of a table share one text.
    std::set<std::string> texts;
    for (const auto& [text, rows] : inserts)
        texts.insert(text);
    EXPECT_EQ(
        texts,
        (std::set<std::string>{
            "INSERT INTO {PERSONS} (\"DOC_ID\", \"BLOCK_ID\", \"UNIT_TITLE\", \"NAME\", \"ROLE\") "
            "VALUES (?, ?, ?, ?, ?)",
            "INSERT INTO {PLACES} (\"DOC_ID\", \"BLOCK_ID\", \"PARENT_ID\", \"NAME\", \"DOCTITLE\", "
            "\"CRDATE\", \"CREATORID\", \"OWNERID\", \"BLOCKCOUNT\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            "INSERT INTO {SUBJECTS} (\"DOC_ID\", \"BLOCK_ID\", \"TERMS\") VALUES (?, ?, ?)"}));
}

// Spellings of one column in one row: ALIAS's "Name" and "nAmE" and PLACE's "NAME"
// of a detail row, ALIAS's "Shelf" and SHELF's "SHELF" of the master row. Each
// column takes the value of the spelling taken last, as it always did.
TEST_F(SaveComposer, SpellingsOfOneColumnGiveTheRowTheValueTakenLast)
{
    const KelmarDB::DBDocumentPtr document = NewDocument();
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    root->CreateChildField(u"ALIAS", u"7");
    root->CreateChildField(u"PLACE", u"Bern");
    root->CreateChildField(u"SHELF", u"12");
    Save(document);
    EXPECT_EQ(Rows(u"SELECT NAME FROM PLACES"), (Strings{"7"}));
    EXPECT_EQ(Rows(u"SELECT SHELF FROM ARCHIVE"), (Strings{"7"}));
}

TEST_F(SaveComposer, ATableThatIsAnotherTypesMasterTableIsSkippedWithALogLine)
{
    const std::filesystem::path log = folder.Path("program.log");
    const std::string file = log.string();
    Ledgerly::OpenLogFile(String(std::u16string(file.begin(), file.end()).c_str()),
                          Ledgerly::GetDefaultBufferLimit(), Ledgerly::GetDefaultFlushTimerInterval());
    const KelmarDB::DBDocumentPtr document = NewDocument();
    document->GetRootBlock()->CreateChildField(u"FOREIGN", u"elsewhere");
    EXPECT_TRUE(Save(document).empty());
    Ledgerly::CloseLogFile();
    EXPECT_NE(
        KelmarTest::ReadFile(file).find("Detailed record for field '" +
                                        Text(document->GetRootBlock()->GetChildField(u"FOREIGN")->GetPath()) +
                                        "' skipped because table OTHERS is recognized as master table for "
                                        "document type: OTH"),
        std::string::npos);
    EXPECT_TRUE(Rows(u"SELECT * FROM OTHERS").empty());
}

// Block keys that do not follow the tree: B1 (9) holds B2 (3), and its sibling B3
// (5) comes after it. An order by ancestry, then by key, would be cyclic
// (B1 < B2 < B3 < B1).
TEST_F(SaveComposer, TheRecordOrderIsAStrictWeakOrderThatKeepsRowsTogether)
{
    const KelmarDB::DBDocumentPtr document = NewDocument();
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    const KelmarDoc::BlockPtr b1 = AddBlock(root, BlockDef(u"FONDS.SERIES"), u"9");
    const KelmarDoc::BlockPtr b2 = AddBlock(b1, BlockDef(u"FONDS.FILE"), u"3");
    const KelmarDoc::BlockPtr b3 = AddBlock(root, BlockDef(u"FONDS.SERIES"), u"5");
    for (const auto& [block, name] : {std::pair{root, u"R"}, {b1, u"B1"}, {b2, u"B2"}, {b3, u"B3"}}) {
        block->CreateChildField(u"TITLE", name);
        block->CreateChildField(u"PLACE", String(u"at ") + name);
        Group(block, u"PERSON", {{u"PNAME", String(u"first of ") + name}});
        Group(block, u"PERSON", {{u"PNAME", String(u"second of ") + name}, {u"PROLE", u"r"}});
    }
    SaveSqlDestStatementComposer composer(Environment(), KelmarDB::DBDocumentPtrC(document));
    composer.CollectRecords();
    const KelmarDB::FieldSqlDests& records = composer.GetRecords();
    ASSERT_GT(records.Count(), 20);
    const auto less = [](const KelmarDB::FieldSqlDestPtr& a, const KelmarDB::FieldSqlDestPtr& b) {
        return FieldSqlDest::Compare(*a, *b) < 0;
    };
    for (int a = 0; a < records.Count(); ++a) {
        EXPECT_FALSE(less(records[a], records[a]));
        for (int b = 0; b < records.Count(); ++b) {
            EXPECT_FALSE(less(records[a], records[b]) && less(records[b], records[a]));
            if (b > a) {
                EXPECT_FALSE(less(records[b], records[a])) << "sorted " << a << " before " << b;
            }
            for (int c = 0; c < records.Count(); ++c) {
                if (less(records[a], records[b]) && less(records[b], records[c])) {
                    EXPECT_TRUE(less(records[a], records[c])) << a << " " << b << " " << c;
                }
            }
        }
    }
    // Records of one table, block and parent field stand together.
    std::set<std::tuple<std::string, const void*, const void*>> done;
    std::tuple<std::string, const void*, const void*> current;
    for (int i = 0; i < records.Count(); ++i) {
        const std::tuple<std::string, const void*, const void*> place{Text(records[i]->GetTableName()),
                                                                      records[i]->GetField()->GetBlock_(),
                                                                      records[i]->GetParentField().Get()};
        if (i > 0 && place != current) {
            done.insert(current);
            EXPECT_FALSE(done.count(place)) << "the records of one row are split at " << i;
        }
        current = place;
    }

    Save(document);
    EXPECT_EQ(Rows(u"SELECT BLOCK_ID, NAME FROM PLACES ORDER BY BLOCK_ID"),
              (Strings{"UNIT    00000001|at R", "UNIT    00000003|at B2", "UNIT    00000005|at B3",
                       "UNIT    00000009|at B1"}));
    EXPECT_EQ(Rows(u"SELECT UNIT_TITLE, NAME, ROLE FROM PERSONS ORDER BY BLOCK_ID, NAME"),
              (Strings{"R|first of R| ", "R|second of R|r", "B2|first of B2| ", "B2|second of B2|r",
                       "B3|first of B3| ", "B3|second of B3|r", "B1|first of B1| ", "B1|second of B1|r"}));
}

// The records and detail-row entries a composition lets go of serve the thread's next
// compositions: a record the caller still holds stays as it was, and each document
// saved after another gets rows of its own values only.
TEST_F(SaveComposer, WhatACompositionLetsGoOfServesTheNextOneOnly)
{
    const auto document = [&](const char16_t* number, const char16_t* place) {
        const KelmarDB::DBDocumentPtr made = NewDocument(u"FONDS", number);
        made->GetRootBlock()->SetChildFieldValue(u"TITLE", String(u"Title ") + number);
        made->GetRootBlock()->CreateChildField(u"PLACE", place);
        return made;
    };
    const KelmarDB::DBDocumentPtr first = document(u"1", u"Bern");
    KelmarDB::FieldSqlDests held;
    {
        SaveSqlDestStatementComposer composer(Environment(), KelmarDB::DBDocumentPtrC(first));
        composer.CollectRecords();
        held = composer.GetRecords();
    }
    ASSERT_GT(held.Count(), 1);
    std::vector<std::pair<const KelmarDoc::Field*, std::string>> before;
    for (int i = 0; i < held.Count(); ++i)
        before.emplace_back(held[i]->GetField().Get(), Text(held[i]->GetColumnName()));

    for (const auto& [number, place] : {std::pair{u"2", u"Thun"}, {u"3", u"Biel"}}) {
        const KelmarDB::DBDocumentPtr other = document(number, place);
        {
            SaveSqlDestStatementComposer composer(Environment(), KelmarDB::DBDocumentPtrC(other));
            composer.CollectRecords();
            composer.CollectRecords(); // the records of the first walk go back and come again
            const KelmarDB::FieldSqlDests& records = composer.GetRecords();
            ASSERT_EQ(records.Count(), held.Count());
            for (int i = 0; i < records.Count(); ++i) {
                EXPECT_EQ(records[i]->GetField()->GetDocument().Get(), other.Get()) << i;
                EXPECT_EQ(Text(records[i]->GetColumnName()), before[static_cast<std::size_t>(i)].second) << i;
            }
        }
        Save(other);
    }
    for (int i = 0; i < held.Count(); ++i) {
        EXPECT_EQ(held[i]->GetField().Get(), before[static_cast<std::size_t>(i)].first) << i;
        EXPECT_EQ(Text(held[i]->GetColumnName()), before[static_cast<std::size_t>(i)].second) << i;
    }
    EXPECT_EQ(Rows(u"SELECT NAME FROM PLACES ORDER BY NAME"), (Strings{"Biel", "Thun"}));
}

// A document's few records are put in place one by one; a list longer than that
// (here some 120 records, the master column of the root after detail rows) is sorted.
TEST_F(SaveComposer, ALongRecordListIsInOrderToo)
{
    const KelmarDB::DBDocumentPtr document = NewDocument();
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    root->CreateChildField(u"PLACE", u"at R");
    for (int i = 1; i <= 40; ++i) {
        const String number(std::to_string(i).c_str());
        const KelmarDoc::BlockPtr block =
            AddBlock(root, BlockDef(u"FONDS.SERIES"), String(std::to_string(100 + i).c_str()).c_str());
        block->CreateChildField(u"TITLE", String(u"B") + number);
        block->CreateChildField(u"PLACE", String(u"at B") + number);
    }
    root->CreateChildField(u"TITLE", u"R");
    SaveSqlDestStatementComposer composer(Environment(), KelmarDB::DBDocumentPtrC(document));
    composer.CollectRecords();
    const KelmarDB::FieldSqlDests& records = composer.GetRecords();
    ASSERT_GT(records.Count(), 64);
    EXPECT_TRUE(records[0]->IsMasterTable());
    for (int i = 1; i < records.Count(); ++i)
        EXPECT_LT(FieldSqlDest::Compare(*records[i - 1], *records[i]), 0) << "at " << i;
}

// ---- save plans --------------------------------------------------------------------

// A store of its own for each case of a table.
struct PlanStore : CascadeTest
{
    void TestBody() override {}

    KelmarDef::FieldDefPtr FieldDef(const char16_t* segmentID, const char16_t* tag) const
    {
        KelmarDef::FieldDefPtr def;
        EXPECT_TRUE(Segment(segmentID)->FindRootFieldDef(tag, def));
        return def;
    }
    KelmarDef::SegmentPtr Segment(const char16_t* id) const
    {
        KelmarDef::SegmentPtr segment;
        EXPECT_TRUE(definitionSet->FindSegment(id, segment));
        return segment;
    }
    Holdwell::CoPtr<KelmarDef::IDocumentDef> DocumentDef_(const char16_t* id) const
    {
        Holdwell::CoPtr<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(definitionSet->FindDocumentDef(String(id), def));
        return def;
    }
    // The document's statements as the composers make them: the master row's columns
    // with their values, then each INSERT and DELETE text followed by its rows.
    Strings Composed(const KelmarDB::DBDocumentPtr& document) const
    {
        MasterTableSaveStatement master(Environment(), KelmarDB::DBDocumentPtrC(document));
        QuerySet inserts, deletes;
        SaveSqlDestStatementComposer(Environment(), KelmarDB::DBDocumentPtrC(document))
            .AppendStatements(master, inserts);
        KelmarDB::DeleteSqlDestStatementComposer(Environment(), document->GetDocumentDef())
            .AppendStatements(deletes, u"DOCKEY=?", KeyParam(document->GetKey().GetText()));
        Strings out;
        for (int i = 0; i < master.ColumnCount(); ++i) {
            String value;
            ZEPT::ConvertOrEmpty(value, master.GetColumnValue(i));
            out.push_back(Text(master.GetColumnName(i)) + "=" + Text(value));
        }
        for (const QuerySet* set : {&inserts, &deletes}) {
            for (const auto& [text, rows] : Entries(*set)) {
                out.push_back(text);
                out.insert(out.end(), rows.begin(), rows.end());
            }
        }
        return out;
    }

    // A document with a value for the master table, for detail tables and for none.
    KelmarDB::DBDocumentPtr FilledDocument() const
    {
        const KelmarDB::DBDocumentPtr document = NewDocument();
        const KelmarDoc::BlockPtr root = document->GetRootBlock();
        root->SetChildFieldValue(u"TITLE", u"Stadtarchiv Bern");
        root->CreateChildField(u"SHELF", u"12");
        root->CreateChildField(u"PLACE", u"Bern");
        root->CreateChildField(u"SUBJECT", u"x");
        root->CreateChildField(u"FOREIGN", u"elsewhere");
        return document;
    }

    using CascadeTest::connection;
    using CascadeTest::Environment;
    using CascadeTest::NewDocument;
};

// A save keeps what it read of its type's definitions for the next saves, which
// change no definition; each change of what it read makes the next save read them
// again, and the statements are those that a save without kept plans composes.
TEST(SavePlans, EachChangeOfWhatASaveReadMakesTheNextSaveReadItAgain)
{
    const struct
    {
        const char* name;
        std::function<void(PlanStore&)> change;
    } cases[] = {
        {"a destination added",
         [](PlanStore& s) {
             s.FieldDef(u"UNIT", u"SHELF")
                 ->AddSqlDests(String(u"SOURCES.TEXT"), String(u"DOC_ID"), String(), String(), String(), true,
                               true);
         }},
        {"the destinations removed", [](PlanStore& s) { s.FieldDef(u"UNIT", u"PLACE")->RemoveSqlDests(); }},
        {"a destination table's document key column",
         [](PlanStore& s) {
             Holdwell::AutoPtr<KelmarDef::SqlDestTable> table;
             ASSERT_TRUE(s.Segment(u"UNIT")->FindSqlDestTable(u"PLACES", table));
             table->SetDocKeyColumn_(u"PARENT_ID");
         }},
        {"the type's table", [](PlanStore& s) { s.DocumentDef_(u"FONDS")->SetSqlDest(u"MAIN"); }},
        {"a block definition's segment",
         [](PlanStore& s) {
             Holdwell::CoPtr<KelmarDef::IBlockDef> series;
             ASSERT_TRUE(s.DocumentDef_(u"FONDS")->FindBlockDef(u"FONDS.SERIES", series));
             series->SetSegment(s.Segment(u"OTHER"));
         }},
        // Then OTHERS is no other type's table any more.
        {"a set's document definition left it",
         [](PlanStore& s) { s.DocumentDef_(u"OTH")->SetDefinitionSet(nullptr); }},
        // Not a definition: the catalogue's table definitions are checked at each use.
        {"the catalogue read again",
         [](PlanStore& s) {
             s.connection->ExecuteCommand(String(u"DROP TABLE SUBJECTS"));
             s.connection->GetTableDefs()->Invalidate();
         }},
    };
    for (const auto& c : cases) {
        PlanStore s;
        const KelmarDB::DBDocumentPtr document = s.FilledDocument();
        const std::uint64_t stamp = KelmarDef::GetChangeStamp();
        const Strings before = s.Composed(document);
        EXPECT_EQ(s.Composed(document), before) << c.name;
        EXPECT_EQ(KelmarDef::GetChangeStamp(), stamp) << c.name;
        c.change(s);
        const Strings after = s.Composed(document);
        EXPECT_NE(after, before) << c.name;
        KelmarDB::SavePlan::ForgetAll();
        EXPECT_EQ(after, s.Composed(document)) << c.name;
    }
}

// A composer that composes again gives the same rows again, each composition in
// rows of its own.
TEST(SavePlans, AComposerComposingTwiceGivesTheSameRowsTwice)
{
    PlanStore s;
    const KelmarDB::DBDocumentPtr document = s.FilledDocument();
    SaveSqlDestStatementComposer composer(s.Environment(), KelmarDB::DBDocumentPtrC(document));
    const auto compose = [&] {
        MasterTableSaveStatement master(s.Environment(), KelmarDB::DBDocumentPtrC(document));
        QuerySet inserts;
        composer.AppendStatements(master, inserts);
        Strings out;
        for (const auto& [text, rows] : Entries(inserts)) {
            out.push_back(text);
            out.insert(out.end(), rows.begin(), rows.end());
        }
        return out;
    };
    const Strings first = compose();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(compose(), first);
}

} // namespace
