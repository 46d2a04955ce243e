// What the tests of the cascaded statements share: an SQLite file with the tables of
// tests/data/cascadetables.sql, the document store's test session over it with a
// definition set (tests/data/cascade.xml unless a test names another), stored
// documents made by its document service, and the rows and query sets the
// statements leave, as texts.
#pragma once

#include "kelmardb_DocStoreTesting.h"

#include <kelmardb_cascadedstatements.h>

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>

#include <Tablora_FieldValues.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>

#include <map>

namespace KelmarDBTest {

using KelmarTest::RaisedText;

inline KelmarDef::DefinitionSetPtr ReadDefinitions(const char* file)
{
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    reader.ReadFromURL(String((KelmarTest::TreePath(KELMAR_TEST_DATA) + "/" + file).c_str()), set);
    return set;
}

// "A|B|..." per row of the statement, in its order; NULL for a null field.
inline Strings Rows(const Tablora::IConnection& connection, const char16_t* select)
{
    Strings rows;
    const Holdwell::CoPtr<Tablora::IRecordset> set =
        connection.OpenRecordset(String(select), adOpenStatic, adLockReadOnly, adUseClient);
    for (; !set->GetEOF(); set->MoveNext()) {
        const Tablora::FieldsC fields(set->GetFields());
        std::string row;
        for (int i = 0; i < fields->GetCount(); ++i)
            row += (i > 0 ? "|" : "") +
                   (fields->FieldIsNull(i) ? "NULL" : Text(Tablora::GetStringValue(fields, i)));
        rows.push_back(row);
    }
    return rows;
}

// Per text of the set, its rows as "value, value, ..." (the parameters' values).
inline std::map<std::string, Strings> Entries(const KelmarDB::QuerySet& set)
{
    std::map<std::string, Strings> entries;
    for (vosk::HashMapIteratorT<String, Tablora::QueryParamRows> it(&set); !it.AtEnd(); it.Next()) {
        Strings& rows = entries[Text(it.cref_At().first)];
        const auto& table = *it.cref_At().second;
        for (int r = 0; r < table.GetRowCount(); ++r) {
            Askwell::QueryParamArray row;
            table.GetRow(r, row);
            std::string text;
            for (int c = 0; c < row.Count(); ++c) {
                String value;
                ZEPT::ConvertOrEmpty(value, row[c]->GetValue());
                text += (c > 0 ? ", " : "") + Text(value);
            }
            rows.push_back(text);
        }
    }
    return entries;
}

// Composes the document's statements, runs the master INSERT and the detail INSERTs,
// and returns the INSERT query set's entries.
inline std::map<std::string, Strings> Save(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                                           const Tablora::IConnection& connection,
                                           const KelmarDB::DBDocumentPtr& document)
{
    KelmarDB::MasterTableSaveStatement master(environment, KelmarDB::DBDocumentPtrC(document));
    KelmarDB::QuerySet inserts;
    KelmarDB::SaveSqlDestStatementComposer(environment, KelmarDB::DBDocumentPtrC(document))
        .AppendStatements(master, inserts);
    master.ExecuteInsertCommand();
    connection.ExecuteQuerySets(inserts);
    return Entries(inserts);
}

class CascadeTest : public ::testing::Test
{
protected:
    explicit CascadeTest(const char* definitions = "cascade.xml")
        : definitionSet(ReadDefinitions(definitions))
    {
        KelmarTest::WriteFile(path, "");
        connection = Tablora::DBConnection::Create(false);
        connection->Open(SQLiteConnString(path));
        RunScript(*connection, "cascadetables.sql");
        session = Holdwell::AutoPtr<DocSession>(new DocSession(connection, definitionSet, u"U-KIM"));
    }
    ~CascadeTest() override
    {
        session = nullptr;
        connection->Close();
    }

    Holdwell::CoPtr<vosk::IServiceEnvironment> Environment() const { return session->GetServices(); }
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> DocumentDef(const char16_t* id) const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(
            Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitionSet)->FindDocumentDef(String(id), def));
        return def;
    }
    Holdwell::CoPtrC<KelmarDef::IBlockDef> BlockDef(const char16_t* id) const
    {
        Holdwell::CoPtrC<KelmarDef::IBlockDef> def;
        EXPECT_TRUE(
            Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitionSet)->FindBlockDef(String(id), def));
        return def;
    }
    // A new stored document of `type` whose root block is numbered `number`.
    KelmarDB::DBDocumentPtr NewDocument(const char16_t* type = u"FONDS", const char16_t* number = u"1") const
    {
        return KelmarDB::DBDocumentPtr(
            session->documents->CreateDocument(DocumentDef(type), DocKey(type, number)));
    }
    static KelmarDoc::BlockPtr AddBlock(const KelmarDoc::BlockPtr& parent,
                                        const Holdwell::CoPtrC<KelmarDef::IBlockDef>& def,
                                        const char16_t* key)
    {
        const KelmarDoc::BlockPtr block = parent->CreateChildBlock(def);
        block->SetChildFieldValue(u"KEY", key);
        return block;
    }
    Strings Rows(const char16_t* select) const { return KelmarDBTest::Rows(*connection, select); }
    std::map<std::string, Strings> Save(const KelmarDB::DBDocumentPtr& document)
    {
        return KelmarDBTest::Save(Environment(), *connection, document);
    }

    KelmarTest::TemporaryFolder folder{"kelmardb-cascade"};
    std::filesystem::path path = folder.Path("cascade.db");
    KelmarDef::DefinitionSetPtr definitionSet;
    Holdwell::CoPtr<Tablora::DBConnection> connection;
    Holdwell::AutoPtr<DocSession> session;
};

} // namespace KelmarDBTest
