// The template table's SELECT texts and the save statements of TEMPLATES, on the
// store's own TEMPLATES in an SQLite file.
#include "kelmardb_templatetesting.h"

#include "requests/kelmardb_templates.h"

#include <Askwell_Sets.h>
#include <Tablora_Command.h>

namespace KelmarDBTest {
namespace {

using namespace KelmarDB_Templates_Impl;

// The texts of a command's parameters, joined by ",".
std::string ParamTexts(Tablora::ICommand& command)
{
    std::string texts;
    Tablora::IParameters* params = command.GetParams_();
    for (int i = 0; i < params->GetCount(); ++i) {
        Tablora::IParameters::Value value;
        params->GetValue_(i, value);
        String text;
        ZEPT::Convert(text, value);
        texts += (i ? "," : "") + Text(text);
    }
    return texts;
}

ZEPT::VariantValue PropertiesValue(const std::vector<Param>& values)
{
    const Holdwell::CoPtr<ZEPT::IEditProperties> set = ZEPT::CreateEditProperties();
    for (const Param& value : values)
        set->SetProperty(value.first, value.second);
    return ZEPT::VariantValue(Askwell::QueryValue(Holdwell::CoPtr<ZEPT::IProperties>(set)));
}

class TemplateTable : public TemplateStore
{
protected:
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> Deeds() const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)->FindDocumentDef(u"DOC", def));
        return def;
    }
    TemplateTableSaveStatement Statement(const char16_t* id = u"") const
    {
        return TemplateTableSaveStatement(session->environment.Get(), ConnectionPtrC(connection),
                                          TemplatesTableName(), Vexbind::COMID(String(id)));
    }
    Holdwell::AutoPtr<DBTemplateBlob> Record(const std::string& content) const
    {
        const Holdwell::AutoPtr<DBTemplateBlob> blob(new DBTemplateBlob(session->environment.Get()));
        ZEPT::ByteArray bytes;
        for (char c : content)
            bytes.Add(static_cast<unsigned char>(c));
        blob->SetContent(bytes, Markwell::XMLUTF8);
        return blob;
    }
    void Compose(TemplateTableSaveStatement& statement, const Holdwell::AutoPtr<DBTemplateBlob>& blob,
                 const char16_t* user, bool privateTemplate, const std::vector<Param>& extra = {}) const
    {
        const Holdwell::CoPtr<ZEPT::IEditProperties> values = ZEPT::CreateEditProperties();
        for (const Param& value : extra)
            values->SetProperty(value.first, value.second);
        TemplateSaveStatementComposer(session->environment.Get(), ConnectionPtrC(connection), blob, user,
                                      privateTemplate, Deeds(), u"Akte")
            .Compose(statement, Holdwell::CoPtrC<ZEPT::IProperties>(values));
    }
    static std::string Text_(const TemplateTableSaveStatement& statement, const char16_t* column)
    {
        Value value;
        if (!statement.FindValue(column, value))
            return "<none>";
        String text;
        ZEPT::Convert(text, value);
        return Text(text);
    }
};

TEST_F(TemplateTable, QueryTextsAndTheirParameters)
{
    struct Case
    {
        const char* name;
        std::vector<Param> params;
        const char* text;
        const char* values;
    };
    const Case cases[] = {
        {"no parameters", {}, "SELECT * FROM {TEMPLATES}", ""},
        {"filter parameters without a filter",
         {{u"FilterParams", PropertiesValue({{u"P", ZEPT::VariantValue(String(u"x"))}})}},
         "SELECT * FROM {TEMPLATES}",
         ""},
        {"one definition",
         {{u"DocumentDefID", ZEPT::VariantValue(String(u"DOC"))}},
         "SELECT * FROM {TEMPLATES} WHERE DOCDEF=?",
         "DOC"},
        {"filter, definition and catalogue",
         {{u"Filter", ZEPT::VariantValue(String(u"STATUS=?"))},
          {u"FilterParams", PropertiesValue({{u"S", ZEPT::VariantValue(String(u"2"))}})},
          {u"DocumentDefID", ZEPT::VariantValue(String(u"DOC"))},
          {u"CATALOGKEY", ZEPT::VariantValue(String(u"K1"))}},
         "SELECT * FROM {TEMPLATES} WHERE ((STATUS=?) AND (DOCDEF=?)) AND (CATALOGKEY=?)",
         "2,DOC,K1"},
        {"a filter without parameters",
         {{u"Filter", ZEPT::VariantValue(String(u"DOCTITLE='Akte'"))}},
         "SELECT * FROM {TEMPLATES} WHERE DOCTITLE='Akte'",
         ""},
        {"columns and order",
         {{u"SelectColumns", ZEPT::VariantValue(String(u"ID, DOCTITLE"))},
          {u"OrderBy", ZEPT::VariantValue(String(u"DOCTITLE DESC"))}},
         "SELECT ID, DOCTITLE FROM {TEMPLATES} ORDER BY DOCTITLE DESC",
         ""},
        {"a table without the template columns",
         {{u"Table", ZEPT::VariantValue(String(u"KDBDOC_DEEDS"))}},
         "SELECT * FROM {TEMPLATES}",
         ""},
        {"another template table",
         {{u"Table", ZEPT::VariantValue(String(u"MY_TEMPLATES"))}},
         "SELECT * FROM {MY_TEMPLATES}",
         ""},
        {"a name that could change the statement",
         {{u"Table", ZEPT::VariantValue(String(u"MY_TEMPLATES} WHERE 1=1 --"))}},
         "SELECT * FROM {TEMPLATES}",
         ""},
        {"an unknown table",
         {{u"Table", ZEPT::VariantValue(String(u"NO_SUCH"))}},
         "SELECT * FROM {TEMPLATES}",
         ""},
    };
    connection->ExecuteCommand(
        String(u"CREATE TABLE MY_TEMPLATES (ID VARCHAR(50), DOCDEF VARCHAR(50), DOCTITLE "
               u"VARCHAR(255), CRDATE TIMESTAMP, CHDATE TIMESTAMP, CREATORID VARCHAR(36), "
               u"BLOBENCODING INTEGER, BLOB BLOB, USERID VARCHAR(36))"));
    connection->QueryDBSchema();
    const TemplateBlobTable table(session->environment.Get(), TemplatesTableName());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Holdwell::AutoPtr<KelmarDoc::TemplateQuery> query = CreateTemplateQuery(
            Holdwell::CoPtrC<Askwell::IDynamicRequest>(Request(u"SelectTemplates", c.params)), *connection);
        const Holdwell::CoPtr<Tablora::ICommand> command =
            Tablora::CreateCommand(Holdwell::CoPtrC<Tablora::IConnection>(connection));
        table.GenerateCommand(*query, command);
        EXPECT_EQ(Text(command->GetTemplateCommandText()), c.text);
        EXPECT_EQ(ParamTexts(*command), c.values);
    }

    // The count's own select list.
    const Holdwell::AutoPtr<KelmarDoc::TemplateQuery> count = CreateTemplateQuery(
        Holdwell::CoPtrC<Askwell::IDynamicRequest>(
            Request(u"GetDocTemplatesCount", {{u"DocumentDefID", ZEPT::VariantValue(String(u"DOC"))}})),
        *connection);
    count->SetSelectColumns(u"COUNT(*) as cnt");
    const Holdwell::CoPtr<Tablora::ICommand> command =
        Tablora::CreateCommand(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    table.GenerateCommand(*count, command);
    EXPECT_EQ(Text(command->GetTemplateCommandText()),
              "SELECT COUNT(*) as cnt FROM {TEMPLATES} WHERE DOCDEF=?");
    EXPECT_NE(KelmarTest::RaisedText([&] { table.GenerateCommand(*count, {}); }).find("!pCommand.IsEmpty()"),
              std::string::npos);
}

TEST_F(TemplateTable, AStatementStartsWithTheDefaultsOfTheOtherColumns)
{
    const TemplateTableSaveStatement fresh = Statement();
    EXPECT_EQ(fresh.GetID().GetString().Length(), 36);
    EXPECT_NE(Statement().GetID().GetString(), fresh.GetID().GetString());
    EXPECT_EQ(Text_(fresh, u"OWNERID"), " ");
    EXPECT_EQ(Text_(fresh, u"CATALOGKEY"), " ");
    EXPECT_EQ(Text_(fresh, u"BLOBLEN"), "0");
    EXPECT_EQ(Text_(fresh, u"DOCTITLE"), "<none>");

    // A date or binary column outside the standard set gets no value.
    connection->ExecuteCommand(String(u"ALTER TABLE TEMPLATES ADD COLUMN REVIEWED TIMESTAMP"));
    connection->ExecuteCommand(String(u"ALTER TABLE TEMPLATES ADD COLUMN PREVIEW BLOB"));
    connection->QueryDBSchema();
    const TemplateTableSaveStatement widened = Statement();
    EXPECT_EQ(Text_(widened, u"REVIEWED"), "<none>");
    EXPECT_EQ(Text_(widened, u"PREVIEW"), "<none>");
}

TEST_F(TemplateTable, AComposedInsertAndUpdate)
{
    TemplateTableSaveStatement insert = Statement();
    const Holdwell::AutoPtr<DBTemplateBlob> blob = Record("<doc>\x01\xff</doc>");
    Compose(insert, blob, u"U-KIM", true,
            {{u"CATALOGKEY", ZEPT::VariantValue(String())}, {u"NOCOLUMN", ZEPT::VariantValue(1)}});
    const Holdwell::CoPtr<Tablora::ICommand> command =
        Tablora::CreateCommand(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    insert.GenerateInsertCommand(*command);
    EXPECT_EQ(
        Text(command->GetTemplateCommandText()),
        "INSERT INTO {TEMPLATES} (ID, OWNERID, BLOBLEN, CATALOGKEY, DOCDEF, DOCTITLE, BLOBENCODING, BLOB, "
        "CRDATE, CHDATE, CREATORID, USERID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.ExecuteInsertCommand(ConnectionPtrC(connection));
    const std::string id = Text(insert.GetID().GetString());
    EXPECT_EQ(
        Rows("SELECT ID, OWNERID, BLOBLEN, CATALOGKEY, DOCDEF, DOCTITLE, BLOBENCODING, CREATORID, USERID "
             "FROM TEMPLATES"),
        (std::vector<std::string>{id + "| |13| |DOC|Akte|1| |U-KIM"}));
    EXPECT_EQ(StoredBlob("SELECT BLOB FROM TEMPLATES"), "<doc>\x01\xff</doc>");

    // The update of the same ID as a common template with another catalogue.
    TemplateTableSaveStatement update = Statement(String(id.c_str()).c_str());
    Compose(update, Record("<new/>"), u"U-KIM", false, {{u"CATALOGKEY", ZEPT::VariantValue(String(u"K2"))}});
    update.GenerateUpdateCommand(*command);
    const std::string text = Text(command->GetTemplateCommandText());
    EXPECT_EQ(text.substr(0, 47), "UPDATE {TEMPLATES} SET OWNERID=?, BLOBLEN=?, CA");
    EXPECT_EQ(text.substr(text.size() - 32), "CREATORID=?, USERID=? WHERE ID=?");
    Tablora::IParameters::Value last;
    command->GetParams_()->GetValue_(command->GetParams_()->GetCount() - 1, last);
    String lastText;
    ZEPT::Convert(lastText, last);
    EXPECT_EQ(Text(lastText), id);
    update.ExecuteUpdateCommand(ConnectionPtrC(connection));
    EXPECT_EQ(Rows("SELECT ID, BLOBLEN, CATALOGKEY, USERID FROM TEMPLATES"),
              (std::vector<std::string>{id + "|6|K2| "}));
}

TEST_F(TemplateTable, AColumnSetTwiceKeepsItsPlaceAndTheLaterValue)
{
    TemplateTableSaveStatement statement = Statement(u"{00000000-0000-0000-0000-000000000001}");
    Holdwell::CoPtrC<Tablora::IColumnDef> title;
    ASSERT_TRUE(connection->GetTableDefs()->FindColumnDef(u"TEMPLATES", u"DOCTITLE", title));
    Holdwell::CoPtrC<Tablora::IColumnDef> owner;
    ASSERT_TRUE(connection->GetTableDefs()->FindColumnDef(u"TEMPLATES", u"OWNERID", owner));
    statement.SetAt(title, Value(String(u"first")));
    statement.SetAt(owner, Value(String(u"U-BOB")));
    statement.SetAt(title, Value(String(u"second")));
    const Holdwell::CoPtr<Tablora::ICommand> command =
        Tablora::CreateCommand(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    statement.GenerateInsertCommand(*command);
    EXPECT_EQ(Text(command->GetTemplateCommandText()),
              "INSERT INTO {TEMPLATES} (ID, OWNERID, BLOBLEN, CATALOGKEY, DOCTITLE) VALUES (?, ?, ?, ?, ?)");
    EXPECT_EQ(ParamTexts(*command), "{00000000-0000-0000-0000-000000000001},U-BOB,0, ,second");
}

TEST_F(TemplateTable, TextsAreFittedToTheirColumns)
{
    TemplateTableSaveStatement statement = Statement();
    const std::u16string longUser(40, u'u');
    Compose(statement, Record("x"), longUser.c_str(), true);
    EXPECT_EQ(Text_(statement, u"USERID"), std::string(36, 'u'));
    EXPECT_EQ(Text_(statement, u"CREATORID"), " ");
}

TEST_F(TemplateTable, ATemplatesTableWithoutAStandardColumnSetsNothing)
{
    connection->ExecuteCommand(String(u"ALTER TABLE TEMPLATES DROP COLUMN DOCTITLE"));
    connection->QueryDBSchema();
    TemplateTableSaveStatement statement = Statement();
    EXPECT_EQ(KelmarTest::RaisedText([&] { Compose(statement, Record("x"), u"U-KIM", true); }),
              "Table 'TEMPLATES' does not support column 'DOCTITLE'");
    EXPECT_EQ(Text_(statement, u"DOCDEF"), "<none>");
    EXPECT_EQ(Text_(statement, u"BLOBLEN"), "0");
}

} // namespace
} // namespace KelmarDBTest
