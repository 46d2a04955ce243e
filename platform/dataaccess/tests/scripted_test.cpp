/*
 * Runs ordinary ADO calls against a provider that answers from a script instead of a server. A
 * test declares a ScriptedDatabase first, gives it answers or failures, and opens connections with
 * the string that ScriptedDatabase makes. Statements are matched by a fragment of their text, and
 * what reached the provider is read back from the same object as a list of calls. The last test
 * shows the other side: with no script declared, the provider is not found.
 */
#include "helpers.h"

#include <kelmar/testing/ScriptedDatabase.h>

using namespace dataaccess_test;
using KelmarTest::ScriptedDatabase;

TEST(ScriptedProviderTest, RecordsStatementsWithTheirValuesAndAnswersScriptedRows)
{
    ScriptedDatabase script;
    ScriptedAnswer users;
    users.AddColumn(u"NAME", adVarWChar, 50);
    users.AddColumn(u"ID", adInteger, 4);
    users.AddRow({Var::Text(u"kim").v, Var::I4(7).v});
    users.AddRow({Var::Text(u"lee").v, Var::I4(8).v});
    script.Answer(u"FROM USERS", users);
    // The fragment matches both inserts below, yet only the first meets this failure; the second
    // succeeds although no answer was scripted for it.
    script.Fail(u"INSERT", E_FAIL, u"Could not update; currently locked. The record is in use.", u"HY000", 1);

    Ptr<ADOConnection> db;
    ASSERT_EQ(OpenConnection(ScriptedDatabase::ConnectionString(u"Oracle"), db), S_OK);
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT NAME, ID FROM USERS", rows), S_OK);
    LONG count = 0;
    rows->get_RecordCount(&count);
    EXPECT_EQ(count, 2);
    Var name;
    Value(rows.Get(), u"name", name);
    EXPECT_EQ(Text(name.v), u"kim");

    Var text = Var::Text(u"it's");
    Var nothing;
    nothing.v.vt = VT_NULL;
    EXPECT_EQ(Exec(db.Get(), u"INSERT INTO T VALUES (?, ?)", {{adVarWChar, &text}, {adInteger, &nothing}}),
              E_FAIL);
    EXPECT_EQ(Descriptions(db.Get()),
              std::vector<std::u16string>{u"Could not update; currently locked. The record is in use."});
    // The failure was scripted once: the retry succeeds.
    EXPECT_EQ(Exec(db.Get(), u"INSERT INTO T VALUES (?, ?)", {{adVarWChar, &text}, {adInteger, &nothing}}),
              S_OK);
    ASSERT_EQ(db->BeginTrans(nullptr), S_OK);
    ASSERT_EQ(db->CommitTrans(), S_OK);

    const auto calls = script.Calls();
    // The six calls are the open, the query, the failed insert, its retry, BEGIN and COMMIT. Index
    // 3 is therefore the retry, whose values and types are recorded in marker order.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].kind, ScriptedRequest::Open);
    EXPECT_EQ(calls[0].text, u"Provider=Scripted;Data Source=Oracle");
    EXPECT_EQ(calls[1].text, u"SELECT NAME, ID FROM USERS");
    EXPECT_EQ(calls[3].text, u"INSERT INTO T VALUES (?, ?)");
    EXPECT_EQ(calls[3].ValueText(0), u"it's");
    EXPECT_EQ(calls[3].ValueText(1), u"NULL");
    EXPECT_EQ(calls[3].types, (std::vector<DataTypeEnum>{adVarWChar, adInteger}));
    EXPECT_EQ(calls[4].text, u"BEGIN");
    EXPECT_EQ(calls[5].text, u"COMMIT");
}

TEST(ScriptedProviderTest, AnswersSchemaRowsetsAndScriptedLoginFailures)
{
    ScriptedDatabase script;
    ScriptedAnswer schema;
    schema.AddSchemaColumn(u"USERS", u"NAME", adVarWChar, 50, false);
    schema.AddSchemaTable(u"USERS");
    script.AnswerSchema(schema);
    Ptr<ADOConnection> db;
    ASSERT_EQ(OpenConnection(ScriptedDatabase::ConnectionString(u"SQLOLEDB"), db), S_OK);
    Ptr<ADORecordset> columns;
    ASSERT_EQ(db->OpenSchema(adSchemaColumns, columns.Out()), S_OK);
    Var table, length, nullable;
    Value(columns.Get(), u"TABLE_NAME", table);
    Value(columns.Get(), u"CHARACTER_MAXIMUM_LENGTH", length);
    Value(columns.Get(), u"IS_NULLABLE", nullable);
    EXPECT_EQ(Text(table.v), u"USERS");
    // The length 50 and the false below are the last two arguments given to AddSchemaColumn, read
    // back through the schema rowset's own column names.
    EXPECT_EQ(length.v.lVal, 50);
    EXPECT_EQ(nullable.v.boolVal, VARIANT_FALSE);

    ScriptedAnswer refused;
    refused.AddError(DB_SEC_E_AUTH_FAILED, u"Login failed for user 'kim'.", u"28000", 18456);
    // The refusal is set only after db has opened, so it meets the second connection alone.
    script.AnswerOpen(refused);
    Ptr<ADOConnection> other;
    EXPECT_EQ(OpenConnection(ScriptedDatabase::ConnectionString(u"SQLOLEDB"), other), DB_SEC_E_AUTH_FAILED);
}

TEST(ScriptedProviderTest, WithoutAScriptNoConnectionOpens)
{
    Ptr<ADOConnection> db;
    EXPECT_EQ(OpenConnection(u"Provider=Scripted;Data Source=Oracle", db), ADO_E_PROVIDERNOTFOUND);
}
