// The generator of a store's relational schema description from its definitions.
//
// It gathers every table in memory, keyed by upper-cased table name, from these
// sources in this order, then writes the whole description at once:
//
//   | source                         | what it adds                                     |
//   |--------------------------------|--------------------------------------------------|
//   | document definitions           | one document table ("Document") and, with the    |
//   |                                | history flag, its "_HIST" table ("History"),     |
//   |                                | each starting from its default table             |
//   | segments: SQL destination      | the document, block and parent block key         |
//   | tables                         | columns, Text 50                                 |
//   | segments: SQL destinations     | the destination column and its source fields     |
//   | segments: column groups        | each column definition's SQL column              |
//   | segments: references           | a one-column index on a source key column        |
//   | tags: SQL list sources         | the table.column, sort, display and filter       |
//   |                                | columns of each list source                      |
//   | the service tables             | every service table, exactly as built in         |
//   | the extra-columns file         | columns (replacing those of the same name, to    |
//   |                                | the end), whole primary keys, new indexes        |
//
// A column that a table already holds is never added twice (the column met first
// wins); two indexes are equal when their columns agree in order, name and direction.
// The two default tables are never written, nor a table without columns. Both the
// main and the storage definition set contribute tables; only the main set's document
// types are listed under "DocumentTypes".
//
// A generator serves one thread at a time; each generation starts from empty maps.
#pragma once

#include <kelmardb_schemacolumns.h>

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_ColumnDefs.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_SqlDest.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_HashMaps.h>
#include <vosk_XMLWriteStream.h>

namespace KelmarDB_SqlScriptGen {

class DbXmlSchemaGenerator
{
public:
    using String = Textura::StringT<char16_t>;
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;
    using TableType = KelmarDB_SqlScriptGen::TableType;
    using TableTypesMap = vosk::HashMapT<String, TableType, TableNameTraits>;

    DbXmlSchemaGenerator() = default;

    // Set by the caller before generating. Both sets are required.
    DefinitionSetPtrC m_pDefinitionSet;
    DefinitionSetPtrC m_pStorageDefSet;
    String m_strDefinitionSetName; // written as DefinitionSet when not empty
    String m_strExtraColumnsFile;  // empty: none
    bool m_bGenerateServiceTables = true;
    bool m_bGenerateHistoryTables = true;

    TableColumnsMap m_TableColumns;
    IndexesMap m_Indexes;
    TablePrimaryKeysMap m_PrimaryKeys;
    TableTypesMap m_TableTypes;
    // Replaced only when the extra-columns file exists.
    String m_strExtraData;

    // Gathers every table, then writes the description. Nothing reaches the stream
    // before all tables are gathered.
    void GenerateXMLSchema(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream);
    String GenerateXMLSchema();
    void WriteToXML(const vosk::IXMLWriteStreamPtr& stream) const;
    void WriteDocumentTypesToXML(const vosk::IXMLWriteStreamPtr& stream, const DefinitionSetPtrC& set) const;

    // Each on the main set, then on the storage set.
    void ProcessDocumentDefs();
    void ProcessSegments();
    void ProcessTagIDs();
    void ProcessDocumentDefs(const DefinitionSetPtrC& set);
    void ProcessSegments(const DefinitionSetPtrC& set);
    void ProcessTagIDs(const DefinitionSetPtrC& set);
    void GenerateServiceTables();

    // Find or make a table's entry; the name is upper-cased. A new Document or
    // History table starts with the default table's columns, key and indexes.
    ColumnHashListPtr GetColumnsForTable(String name, TableType type);
    IndexArrayPtr GetIndexesForTable(String name);
    PrimaryKeyArrayPtr GetPrimaryKeysForTable(String name);
    ColumnHashListPtr GetDefaultDocumentTable();
    ColumnHashListPtr GetDefaultHistoryTable();
    // Loaded from the library's resource on first use in a generation.
    ColumnHashListPtr GetDefaultTableEx(const String& name, long resourceId);
    void CopyDefaultDocumentColumns(ColumnHashList& target);
    void CopyDefaultHistoricalColumns(ColumnHashList& target);

    // With `replace` a present column of the same name goes and the incoming one is
    // appended; without it the present one moves to the end.
    void CopyColumnsFrom(const ColumnHashList& columns, const String& tableName, bool clear, bool replace);
    void CopyColumnsFrom(const TableColumnsMap& tables, bool clear, bool replace);
    // Appended without a check for duplicates.
    void CopyPrimaryKeysFrom(const PrimaryKeyArray& keys, const String& tableName, bool clear);
    void CopyPrimaryKeysFrom(const TablePrimaryKeysMap& tables, bool clear);
    // An index equal to one present is not added.
    void CopyIndexesFrom(const IndexArray& indexes, const String& tableName, bool clear);
    void CopyIndexesFrom(const IndexesMap& tables, bool clear);
    // The same column count and, position by position, name (with case) and direction.
    static bool AreIndexesEqual(const Index& a, const Index& b);

    // Text (255 for size 0), Date or Integer without a default; another type fails
    // the assertion "type == coldtString".
    static ColumnPtr CreateColumn(const String& name, KelmarDef::ColumnDataType type, int size);
    // Integer for an Integer tag, else Text of `size`, else the tag's size, else 255.
    static ColumnPtr CreateColumn(const String& name, const Holdwell::CoPtrC<KelmarDef::ITag>& tag, int size);
    // Text as wide as the destination's source fields need (at most 255; a source
    // field whose tag is unknown or unsized makes it 255), never narrower than the tag.
    ColumnPtr CreateColumn(const String& name, const Holdwell::CoPtrC<KelmarDef::ITag>& tag,
                           const Holdwell::AutoPtrC<KelmarDef::SqlDest>& dest);
    // Adds the column, renamed to upper case, unless the table has its name.
    void ProcessTableColumn(const String& tableName, const ColumnPtr& column);
    static void ProcessTableColumn(ColumnHashList& columns, const ColumnPtr& column);

    // The upper-cased, unqualified column names compared with "=" in a filter, in
    // order: "A = ? AND upper(B) = ?" gives A and B, a qualified T.C nothing.
    static void GetFiedlsFromFilter(vosk::ArrayT<String>& fields, const String& filter);

    // Read a table description into the outputs; a failure is caught into `error`
    // and answers false. The workers ending in "_" raise instead.
    bool CreateTableDefFromXMLFile(const String& fileName, TableColumnsMap& columns,
                                   TablePrimaryKeysMap& keys, IndexesMap& indexes, String& extraData,
                                   Faulter::ExceptionInfoPtr& error);
    bool CreateTableDefFromXMLString(const String& xml, TableColumnsMap& columns, TablePrimaryKeysMap& keys,
                                     IndexesMap& indexes, String& extraData,
                                     Faulter::ExceptionInfoPtr& error);
    void CreateTableDefFromXMLFile_(const String& fileName, TableColumnsMap& columns,
                                    TablePrimaryKeysMap& keys, IndexesMap& indexes, String& extraData);
    void CreateTableDefFromXMLString_(const String& xml, TableColumnsMap& columns, TablePrimaryKeysMap& keys,
                                      IndexesMap& indexes, String& extraData);

    // The reader's callback: a typed table starts as its default table.
    void XMLSchemaReader_InitTable(TableType type, const ColumnHashListPtr& columns,
                                   const PrimaryKeyArrayPtr& keys, const IndexArrayPtr& indexes);

private:
    void ProcessExtraColumnsFile();
    // The set whose tags the destination widths are looked up in: the one being read.
    DefinitionSetPtrC m_pCurrentSet;
};

} // namespace KelmarDB_SqlScriptGen
