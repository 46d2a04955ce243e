// The write side of the template tables: one template's values on their way into a
// row (DBTemplateBlob), the INSERT or UPDATE of one row (TemplateTableSaveStatement)
// and what fills it from a record (TemplateSaveStatementComposer).
//
// The nine standard template columns, which the composer sets itself, are ID,
// CRDATE, CHDATE, CREATORID, DOCDEF, DOCTITLE, BLOBENCODING, BLOB and USERID (names
// compared case-sensitively). Every other column of a table starts with a default
// when a statement is made: 0 in an integer column, a single blank in a text column;
// a column of any other type is not written unless a value is set for it.
//
// A statement's columns keep the position where they first got a value, so a later
// value replaces the earlier one in place:
//
//   INSERT INTO {T} (ID, <columns>) VALUES (?, <one ? per column>)
//   UPDATE {T} SET <column>=?, ... WHERE ID=?
//
// Column names come from the catalogue, never from a client.
#pragma once

#include <kelmardb_templates.h>

#include <Askwell_RequestInterfaces.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DocumentDef.h>
#include <Loomer_MTRefObject.h>
#include <Tablora_Interfaces.h>
#include <Tablora_TableDefs.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <ZEPT_Convert2.h>
#include <ZEPT_Properties.h>
#include <markwell_xmlencoding.h>
#include <vosk_ServiceEnvironment.h>

#include <memory>
#include <vector>

namespace KelmarDB_Templates_Impl {

using String = Textura::StringT<char16_t>;
using Value = Tablora::IParameters::Value;
using ConnectionPtrC = Holdwell::CoPtrC<Tablora::IConnection>;
using ColumnDefPtrC = Holdwell::CoPtrC<Tablora::IColumnDef>;

// Raises the assertion error with the expression text, the file and the line when
// the condition fails.
void Assert(bool condition, const char* expression, const char* file, int line);

// "TEMPLATES".
const String& TemplatesTableName();
// Whether the name is one of the nine standard template columns.
bool IsStandardTemplateColumn(const Textura::LightStringT<char16_t>& name);
// The nine standard template columns in the order the composer sets them (DOCDEF
// first, then DOCTITLE, BLOBENCODING, BLOB, CRDATE, CHDATE, CREATORID, USERID, ID).
const std::vector<String>& StandardTemplateColumns();

// A request parameter as text; empty when absent.
String TextParam(const Holdwell::CoPtrC<Askwell::IDynamicRequest>& request, const char16_t* name);

// Whether the table can stand for a template table: a safe SQL name of a table of
// the catalogue with every standard template column.
bool IsTemplateTable(const Tablora::ITableDefs& tables, const String& name,
                     Holdwell::CoPtrC<Tablora::ITableDef>& table);

// The template query of a request's parameters "SelectColumns", "Table", "OrderBy",
// "Filter" with "FilterParams" (taken only with a filter), "DocumentDefID" and
// "CATALOGKEY": the filter, then "(F) AND (DOCDEF=?)", then "... AND (CATALOGKEY=?)",
// the parameters in that order. A "Table" that IsTemplateTable refuses reads
// TEMPLATES. The client's filter (before the conditions are added), the select
// columns and the order text pass the client-text check against the table read, as the
// connection's database gets them; the check raises before anything is made.
Holdwell::AutoPtr<KelmarDoc::TemplateQuery>
CreateTemplateQuery(const Holdwell::CoPtrC<Askwell::IDynamicRequest>& request,
                    const Tablora::IConnection& connection);

// The values of one template; the count is interlocked, the fields belong to the
// request that made the record.
class DBTemplateBlob : public Loomer::MTRefObject
{
public:
    // Both dates are the current time, the change date read a second time.
    explicit DBTemplateBlob(vosk::IServiceEnvironment* environment);
    ~DBTemplateBlob() override;

    vosk::IServiceEnvironment* GetServices() const { return m_pEnvironment; }
    const Vexbind::COMID& GetID() const { return m_ID; }
    void SetID(const Vexbind::COMID& id) { m_ID = id; }
    const Chronel::DateTime& GetCreationDate() const { return m_CreationDate; }
    const Chronel::DateTime& GetChangeDate() const { return m_ChangeDate; }
    Markwell::XMLEncoding GetEncoding() const { return m_Encoding; }
    // Empty until set: the composer then writes a single blank.
    const String& GetCreatorID() const { return m_CreatorID; }
    void SetCreatorID(const String& id) { m_CreatorID = id; }
    // A copy of the bytes becomes the content, with its encoding.
    void SetContent(const ZEPT::ByteArray& bytes, Markwell::XMLEncoding encoding);
    // Null until content is set.
    std::shared_ptr<const ZEPT::ByteArray> GetContent() const { return m_pContent; }

private:
    vosk::IServiceEnvironment* m_pEnvironment;
    Vexbind::COMID m_ID;
    Chronel::DateTime m_CreationDate;
    Chronel::DateTime m_ChangeDate;
    Markwell::XMLEncoding m_Encoding;
    String m_CreatorID;
    std::shared_ptr<const ZEPT::ByteArray> m_pContent;
};

// One INSERT or UPDATE of a row of a template table, made for one request. The
// catalogue is read from `connection`, which the statement also executes on.
class TemplateTableSaveStatement
{
public:
    // An empty ID gets a new GUID. A table the catalogue lacks is the assertion
    // "!m_pTableDef.IsEmpty()".
    TemplateTableSaveStatement(vosk::IServiceEnvironment* environment, ConnectionPtrC connection,
                               const String& tableName, const Vexbind::COMID& id);

    const Vexbind::COMID& GetID() const { return m_ID; }
    const String& GetTableName() const { return m_strTableName; }
    // The value the statement writes into the column.
    void SetAt(const ColumnDefPtrC& column, const Value& value);
    // The value set for the column, and whether there is one.
    bool FindValue(const Textura::LightStringT<char16_t>& column, Value& value) const;

    void GenerateInsertCommand(Tablora::ICommand& command) const;
    void GenerateUpdateCommand(Tablora::ICommand& command) const;
    void ExecuteInsertCommand(const ConnectionPtrC& connection) const;
    void ExecuteUpdateCommand(const ConnectionPtrC& connection) const;

private:
    void Initialize_();
    int IndexOf_(const Textura::LightStringT<char16_t>& column) const;

    vosk::IServiceEnvironment* m_pEnvironment;
    ConnectionPtrC m_pConnection;
    String m_strTableName;
    Holdwell::CoPtrC<Tablora::ITableDef> m_pTableDef;
    std::vector<ColumnDefPtrC> m_Columns;
    std::vector<String> m_Names;
    std::vector<Value> m_Values;
    Vexbind::COMID m_ID;
};

// Fills a save statement of TEMPLATES from a template record, for one request.
class TemplateSaveStatementComposer
{
public:
    // Asserts "!pBlob.IsEmpty()", "!pDocDef.IsEmpty()", "!::IsEmpty(m_UserID)" and
    // "!::IsEmpty(strTitle)", in this order.
    TemplateSaveStatementComposer(vosk::IServiceEnvironment* environment, ConnectionPtrC connection,
                                  Holdwell::AutoPtr<DBTemplateBlob> blob, const String& userID,
                                  bool privateTemplate, Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef,
                                  const String& title);

    // DOCDEF, DOCTITLE, BLOBLEN, BLOBENCODING, BLOB, CRDATE, CHDATE, CREATORID and
    // USERID (the user for a private template, a single blank for a common one),
    // texts fitted to their columns; then each extra value whose name is a column,
    // a text fitted, anything else as it is. A TEMPLATES without one of the
    // standard columns raises "Table 'TEMPLATES' does not support column '<name>'"
    // before any value is set; a record without content raises
    // "Template record has no content" once BLOBLEN holds 0.
    void Compose(TemplateTableSaveStatement& statement,
                 const Holdwell::CoPtrC<ZEPT::IProperties>& extra) const;

private:
    vosk::IServiceEnvironment* m_pEnvironment;
    ConnectionPtrC m_pConnection;
    Holdwell::AutoPtr<DBTemplateBlob> m_pBlob;
    String m_UserID;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> m_pDocDef;
    String m_strTitle;
    bool m_bPrivate;
};

} // namespace KelmarDB_Templates_Impl
