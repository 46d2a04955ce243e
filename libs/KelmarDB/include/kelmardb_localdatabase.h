// A new local database for a store, in the steps a tool takes in turn: create the
// empty database, describe the schema of its definition set, turn the description
// into a script with a stylesheet, and run the script statement by statement in one
// transaction. On Linux the local database is an SQLite file.
//
// The upload reads the script with the SQL scanner: ";" and "--" inside literals and
// quoted names are text, a comment ends at a line feed or a carriage return, and a
// statement after the last ";" runs too. A statement's line ends count as blanks. The
// table a statement names is wrapped in braces, so that the connection writes it in
// its dialect's form:
//
//   | statement (words, keywords in any case)  | wrapped word |
//   |------------------------------------------|--------------|
//   | CREATE|DROP TABLE name ...               | the third    |
//   | CREATE|DROP INDEX name ON table ...      | the fifth    |
//   | CREATE UNIQUE INDEX name ON table ...    | the sixth    |
//
// A rewritten statement has its words joined by single blanks; any other statement
// runs as written.
#pragma once

#include <Holdwell_CoPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <Textura_String.h>
#include <kelmardoc_connectiondefs.h>

#include <vector>

namespace KelmarDB_MSAccessHelpers {

using String = Textura::StringT<char16_t>;

// Creates an empty SQLite database file (mode 0600). An existing file is replaced
// only once the new database exists beside it. The workgroup file must be named
// ("MsAccess MDW is not defined") and is otherwise not used.
void CreateEmptyDatabase(const String& fileName, const String& workgroupFile, const String& userID);
// "Provider=SQLite;User ID=<user>;Data Source=<file>", each value quoted as
// connection strings require.
String GenerateConnectionString(const String& userID, const String& fileName);
KelmarDoc::ConnectionDef CreateConnection(const String& connectionName, const String& connectionString,
                                          const String& definitionSetFileName);
// The schema description of the definitions, with service and history tables.
String GenerateXMLSchema(Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitionSet,
                         Holdwell::CoPtrC<KelmarDef::IDefinitionSet> storageDefinitionSet,
                         const String& definitionSetName, const String& extraColumnsFile);
// The same from an XML definition file; any other extension is refused.
String GenerateXMLSchema(const String& definitionFileName,
                         Holdwell::CoPtrC<KelmarDef::IDefinitionSet> storageDefinitionSet,
                         const String& extraColumnsFile);
// The script of tables, indexes and default data.
String GenerateSQLSchema(const String& xmlSchema, const String& xsltFileName);
// Runs every statement of the script in one transaction on a connection of its own;
// a failing statement rolls all back and raises the statement and the database's
// message.
void UploadSqlSchema(String connectionString, const String& script);

// The statements of a script as the upload runs them, braces added.
std::vector<String> SplitSqlScript(const String& script);

} // namespace KelmarDB_MSAccessHelpers
