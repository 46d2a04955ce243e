/*
 * Brings a document's fields up to date from the SQL tables they are mapped to and writes the
 * result back as the document's blob. SynchronizeBlobToSqlSource loads the document of a row whose
 * SYNC is not set, refreshes its block tree through RefreshFromSqlSources, then updates the table
 * and the caller's row. For each block the refresh runs in a fixed order: drop the repetitions fed
 * by detail tables, collect the tables and columns, read them, and apply the values. SqlSourceInfo
 * carries the collected names from the first half to the second and SqlSourceData the copied rows,
 * so no record set is open while fields are written.
 */
#include <kelmardb_dbdocument.h>
#include <kelmardb_dbdocumentservicebase.h>
#include <kelmardb_sqlsources.h>

#include "kelmardb_sqlsourcedata.h"

#include <kelmardoc_field.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_SqlDest.h>
#include <Lexmoor_SqlName.h>
#include <Tablora_Command.h>
#include <Tablora_FieldValues.h>
#include <Tablora_TableDefs.h>
#include <Textura_Compare.h>

#include <vector>

namespace KelmarDB {

namespace {

constexpr const char* kFile = "source\\kelmardb_sqlsources";

using String = Textura::StringT<char16_t>;
using FieldDefPtrC = Holdwell::AutoPtrC<KelmarDef::FieldDef>;
using SqlDestTablePtrC = Holdwell::AutoPtrC<KelmarDef::SqlDestTable>;

} // namespace

// The table's own spelling of a column it has, or empty.
String CatalogueColumn(const Tablora::ITableDefs& tables, const String& table, const String& column)
{
    Holdwell::CoPtrC<Tablora::ITableDef> def;
    Holdwell::CoPtrC<Tablora::IColumnDef> columnDef;
    // The order of the tests matters: `def` is filled by the table lookup and used by the column
    // lookup. A missing table, a missing column and an empty column name all come back as the
    // empty string, so callers test one thing for "leave it out".
    if (column.IsEmpty() || !tables.FindTableDef(table, def) || !def->FindColumnDef(column, columnDef))
        return String();
    return columnDef->GetName();
}

namespace {

// A destination that names no table means the master table.
String TableOf(const KelmarDef::SqlDest& dest, const String& master)
{
    const String table = dest.GetTableName();
    return table.IsEmpty() ? master : table;
}

// Tells whether rows of another table than the master decide how often the field repeats. A source
// on a child field counts for the parent too, since the child's values sit inside the parent's
// repetitions. The answer comes from the definitions alone; the catalogue is not asked.
bool IsDetailSource(const KelmarDef::FieldDef& fieldDef, const String& master)
{
    for (auto it = fieldDef.GetSqlDestsIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::AutoPtr<KelmarDef::SqlDest> dest = it.c_At();
        if (dest->GetSqlSource() && !dest->GetTableName().IsEmpty() &&
            !SameSqlNameIC(dest->GetTableName(), master))
            return true;
    }
    for (auto it = fieldDef.GetChildFieldDefsIterator(); !it.AtEnd(); it.Next()) {
        if (IsDetailSource(*it.c_At(), master))
            return true;
    }
    return false;
}

} // namespace

// Runs once for the field's own destinations, then calls itself for each child, adding to the same
// `info`. Example: field F with tag T has a child C written to column X of detail table D; the
// call for C finds parent F, so X is filed under T and D, next to the columns F itself has there.
void CollectSqlSourceField(const KelmarDef::FieldDef& fieldDef, const Tablora::ITableDefs& tables,
                           SqlSourceInfo& info, bool sourcesOnly)
{
    for (auto it = fieldDef.GetSqlDestsIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::AutoPtr<KelmarDef::SqlDest> dest = it.c_At();
        if (sourcesOnly && !dest->GetSqlSource())
            continue;
        const String table = TableOf(*dest, info.masterTable);
        const String column = CatalogueColumn(tables, table, dest->GetColumnName());
        SqlDestTablePtrC destTable;
        // Dropping a destination whose table the segment does not know keeps such a table out of
        // `info`, so DestTable does not fail on it later when the same segment is read.
        if (column.IsEmpty() || !fieldDef.GetSegment()->FindSqlDestTable(table, destTable))
            continue;
        if (SameSqlNameIC(table, info.masterTable)) {
            // The key column goes in once, ahead of the first field column. Add ignores repeats,
            // so a field mapped to the key column itself does not select it twice.
            if (info.masterColumns.Empty()) {
                const String key = CatalogueColumn(tables, table, destTable->GetDocKeyColumn());
                if (!key.IsEmpty())
                    info.masterColumns.Add(key);
            }
            info.masterColumns.Add(column);
            continue;
        }
        const auto parent = fieldDef.GetParent();
        const String tag = parent.IsNull() ? fieldDef.GetTagID() : parent->GetTagID();
        // Looked up afresh for each destination, because push_back below may move the entries and
        // leave an older pointer dangling.
        DetailTableInfo* detail = info.Detail(tag);
        if (!detail) {
            info.detailTables.push_back(DetailTableInfo{tag, table, {}});
            detail = &info.detailTables.back();
            // A new entry starts with the table's own key, block, tag and number columns; those
            // the table lacks come back empty and are not selected. The field's columns follow as
            // they are met.
            for (const String& key : {destTable->GetDocKeyColumn(), destTable->GetBlockKeyColumn(),
                                      destTable->GetDetailTagColumn(), destTable->GetDetailNumberColumn()}) {
                const String name = CatalogueColumn(tables, table, key);
                if (!name.IsEmpty())
                    detail->columns.Add(name);
            }
        } else if (!SameSqlNameIC(detail->m_strTableName, table)) {
            // The entry is found by tag alone, so a second table for the same tag would otherwise
            // add its columns to the first table's SELECT.
            Faulter::ThrowAssertException("pDetailTableInfo->m_strTableName.CompareIC(strTableName) == 0",
                                          kFile, __LINE__);
        }
        detail->columns.Add(column);
    }
    for (auto it = fieldDef.GetChildFieldDefsIterator(); !it.AtEnd(); it.Next())
        CollectSqlSourceField(*it.c_At(), tables, info, sourcesOnly);
}

namespace {

SqlDestTablePtrC DestTable(const KelmarDef::ISegment& segment, const String& table)
{
    SqlDestTablePtrC destTable;
    if (!segment.FindSqlDestTable(table, destTable))
        Faulter::ThrowAssertException("!pSqlDestTable.IsEmpty()", kFile, __LINE__);
    return destTable;
}

Holdwell::CoPtr<Tablora::IRecordset> Open(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                                          const String& text,
                                          const std::vector<std::pair<String, String>>& params)
{
    const Holdwell::CoPtr<Tablora::DBCommand> command =
        Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    // The marks in the text are plain `?`, so `params` must hold its values in the order of the
    // marks; the names do not put them right.
    command->SetTemplateCommandText(text);
    for (const auto& [name, value] : params)
        command->GetParams_()->CreateParam_(name, Tablora::IParameters::Value(value));
    // A static, read-only cursor on the client side: the rows are a snapshot that can be walked
    // without holding locks for an update.
    return command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
}

// The table's document-key column; the database layer names a table without it.
String KeyColumnOf(const Tablora::ITableDefs& tables, const String& table, const String& column)
{
    const String name = CatalogueColumn(tables, table, column);
    if (name.IsEmpty())
        Faulter::ThrowException(u"Table %s does not support column %s", table, column);
    return name;
}

} // namespace

SqlSourceData ReadSqlSourceData(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                                const KelmarDef::ISegment& segment, const SqlSourceInfo& info,
                                const KelmarDef::DocKey& docKey, const KelmarDef::BlockKey& blockKey)
{
    const Holdwell::CoPtrC<Tablora::ITableDefs> tables = connection->GetTableDefs();
    SqlSourceData data;
    // With no master column collected, no statement is run and masterRow stays null, which Apply
    // takes as "nothing to set from the master".
    if (!info.masterColumns.Empty()) {
        const String key =
            KeyColumnOf(*tables, info.masterTable, DestTable(segment, info.masterTable)->GetDocKeyColumn());
        const Holdwell::CoPtr<Tablora::IRecordset> rows =
            Open(connection,
                 u"SELECT " + info.masterColumns.Select() + u" FROM {" + info.masterTable + u"} WHERE " +
                     Lexmoor::QuotedSqlName(key) + u"=?",
                 {{key, docKey.GetText()}});
        // GetFields stands for the record set's current row, so its values are copied out before
        // the record set goes at the end of this block. No row for the key leaves masterRow null.
        if (!rows->IsEmpty() && !rows->GetEOF())
            data.masterRow = ZEPT::CopyProperties(ZEPT::IPropertiesPtrC(rows->GetFields()));
    }
    for (const DetailTableInfo& detail : info.detailTables) {
        const SqlDestTablePtrC destTable = DestTable(segment, detail.m_strTableName);
        const String key = KeyColumnOf(*tables, detail.m_strTableName, destTable->GetDocKeyColumn());
        const String block = CatalogueColumn(*tables, detail.m_strTableName, destTable->GetBlockKeyColumn());
        const String tag = CatalogueColumn(*tables, detail.m_strTableName, destTable->GetDetailTagColumn());
        const String number =
            CatalogueColumn(*tables, detail.m_strTableName, destTable->GetDetailNumberColumn());
        // The text and `params` grow side by side, one value for each `?`. With all columns
        // present the condition is key=? AND block=? AND tag=?, followed by ORDER BY number; a
        // table with a key column only gives key=? and no set order.
        String text = u"SELECT " + detail.columns.Select() + u" FROM {" + detail.m_strTableName +
                      u"} WHERE " + Lexmoor::QuotedSqlName(key) + u"=?";
        // The key, the block and the tag at most.
        std::vector<std::pair<String, String>> params;
        params.reserve(3);
        params.emplace_back(key, docKey.GetText());
        if (!block.IsEmpty()) {
            text += u" AND " + Lexmoor::QuotedSqlName(block) + u"=?";
            params.emplace_back(block, blockKey.GetText());
        }
        if (!tag.IsEmpty()) {
            text += u" AND " + Lexmoor::QuotedSqlName(tag) + u"=?";
            params.emplace_back(tag, detail.m_strSourceTagID);
        }
        if (!number.IsEmpty())
            text += u" ORDER BY " + Lexmoor::QuotedSqlName(number);
        const Holdwell::CoPtr<Tablora::IRecordset> rows = Open(connection, text, params);
        // A tag without rows gets no entry, so Rows gives null for it and Apply creates no field.
        if (rows->IsEmpty())
            continue;
        // Collected entries have distinct tags, as CollectSqlSourceField looks each one up first;
        // this holds an `info` filled in another way to the same rule.
        if (data.Rows(detail.m_strSourceTagID))
            Faulter::ThrowAssertException(
                "!data.m_DetailTableData.Contains(detailTableInfo.m_strSourceTagID)", kFile, __LINE__);
        std::vector<ZEPT::IEditPropertiesPtr> held;
        // Each row is copied before MoveNext, because the fields show only the row the cursor
        // stands on.
        for (; !rows->GetEOF(); rows->MoveNext())
            held.push_back(ZEPT::CopyProperties(ZEPT::IPropertiesPtrC(rows->GetFields())));
        data.m_DetailTableData.emplace_back(detail.m_strSourceTagID, std::move(held));
    }
    return data;
}

namespace {

// A column's text trimmed at both ends; a missing or null column is the empty text.
String ValueOf(const ZEPT::IEditPropertiesPtr& row, const String& column)
{
    String text = ZEPT::GetStringProperty(ZEPT::IPropertiesPtrC(row), column, String());
    // Blanks that pad a fixed-width column do not reach the field.
    text.Trim(zunt::MatchValueT<char16_t>(u' '));
    return text;
}

// The value a destination gives from the detail row or the master row; false when
// neither holds its table.
bool DestValue(const KelmarDef::SqlDest& dest, const String& master, const String& detailTable,
               const ZEPT::IEditPropertiesPtr& detailRow, const SqlSourceData& data, String& value)
{
    const String table = dest.GetTableName();
    // The detail table is tried first. Callers without a detail row pass an empty `detailTable`,
    // which keeps their null `detailRow` from being read. A master destination of a detail field
    // falls through to the test below and gives every repetition the same master value.
    if (!detailTable.IsEmpty() && SameSqlNameIC(table, detailTable)) {
        value = ValueOf(detailRow, dest.GetColumnName());
        return true;
    }
    if ((table.IsEmpty() || SameSqlNameIC(table, master)) && !data.masterRow.IsNull()) {
        value = ValueOf(data.masterRow, dest.GetColumnName());
        return true;
    }
    return false;
}

// Gives null for a field without an SQL source; its value then stays as it is.
const KelmarDef::SqlDest* FirstSource(const KelmarDef::FieldDef& fieldDef)
{
    for (auto it = fieldDef.GetSqlDestsIterator(); !it.AtEnd(); it.Next()) {
        if (it.c_At()->GetSqlSource())
            return it.c_At().Get();
    }
    return nullptr;
}

// Takes one of two ways: a tag with a detail table gets one new field per row, any other field has
// its values set from the master row. The old repetitions must be gone before this runs, as
// CreateChildField is called for every row whatever the block holds.
void Apply(KelmarDoc::Block& block, const KelmarDef::FieldDef& fieldDef, const SqlSourceInfo& info,
           const SqlSourceData& data)
{
    const String tag = fieldDef.GetTagID();
    if (const DetailTableInfo* detail = info.Detail(tag)) {
        const std::vector<ZEPT::IEditPropertiesPtr>* rows = data.Rows(tag);
        if (!rows)
            return;
        for (const ZEPT::IEditPropertiesPtr& row : *rows) {
            const KelmarDoc::FieldPtr field = block.CreateChildField(tag, String());
            String value;
            // Each source at hand sets the field in turn, so with several the last one stands. The
            // child fields below use only their first source, even when its table is not at hand.
            for (auto it = fieldDef.GetSqlDestsIterator(); !it.AtEnd(); it.Next()) {
                if (it.c_At()->GetSqlSource() &&
                    DestValue(*it.c_At(), info.masterTable, detail->m_strTableName, row, data, value))
                    field->SetValue(value);
            }
            for (auto it = fieldDef.GetChildFieldDefsIterator(); !it.AtEnd(); it.Next()) {
                const KelmarDef::SqlDest* dest = FirstSource(*it.c_At());
                if (dest && DestValue(*dest, info.masterTable, detail->m_strTableName, row, data, value))
                    field->SetChildFieldValue_(it.c_At()->GetTagID(), value);
            }
        }
        return;
    }
    if (data.masterRow.IsNull())
        return;
    String value;
    // As with detail rows, the last source at hand stands for the field's own value.
    for (auto it = fieldDef.GetSqlDestsIterator(); !it.AtEnd(); it.Next()) {
        if (it.c_At()->GetSqlSource() &&
            DestValue(*it.c_At(), info.masterTable, String(), nullptr, data, value))
            block.SetChildFieldValue_(tag, value);
    }
    // Asked for only when a child has a value to set, then shared by the remaining children, so a
    // field whose children have no source is left alone.
    KelmarDoc::FieldPtr parent;
    for (auto it = fieldDef.GetChildFieldDefsIterator(); !it.AtEnd(); it.Next()) {
        for (auto dests = it.c_At()->GetSqlDestsIterator(); !dests.AtEnd(); dests.Next()) {
            const KelmarDef::SqlDest& dest = *dests.c_At();
            if (!dest.GetSqlSource() || !DestValue(dest, info.masterTable, String(), nullptr, data, value))
                continue;
            if (parent.IsNull())
                block.FindChildField(tag, parent, true);
            parent->SetChildFieldValue_(it.c_At()->GetTagID(), value);
            // The first source that gives a value decides for this child; a source whose table is
            // not at hand is passed over for the next.
            break;
        }
    }
}

} // namespace

// Refreshes one block and then, by recursion, the blocks below it. Each block collects and reads
// for itself, since its segment and block key differ, while the document key and master table stay
// the same.
void RefreshFromSqlSources(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                           const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                           const KelmarDef::DocKey& docKey, const KelmarDoc::BlockPtr& block)
{
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = block->GetBlockDef()->GetSegment();
    SqlSourceInfo info;
    info.masterTable = documentDef->GetSqlDest();
    std::vector<FieldDefPtrC> fieldDefs;
    for (auto it = segment->GetRootFieldDefsTableIterator(); !it.AtEnd(); it.Next())
        fieldDefs.push_back(it.c_At());

    // The repetitions of a detail field are made anew from the table's rows, so the ones from the
    // blob go first; otherwise both would stand side by side.
    for (const FieldDefPtrC& fieldDef : fieldDefs) {
        if (!IsDetailSource(*fieldDef, info.masterTable))
            continue;
        const String tag = fieldDef->GetTagID();
        int count = 0;
        // Probes positions 0, 1, 2 and so on until one is not found. With three repetitions the
        // loop stops at position 3 with `count` 3.
        for (KelmarDoc::FieldPtr field; block->FindChildField(KelmarDoc::FieldLocus(tag, count), field);)
            ++count;
        // Removing from the end, here 2, 1, 0, keeps the positions of those still to be removed
        // from shifting.
        for (int i = count - 1; i >= 0; --i) {
            KelmarDoc::FieldPtr field;
            if (block->FindChildField(KelmarDoc::FieldLocus(tag, i), field))
                block->RemoveChildNode(KelmarDoc::DocNodePtr(field));
        }
    }
    const Holdwell::CoPtrC<Tablora::ITableDefs> tables = connection->GetTableDefs();
    for (const FieldDefPtrC& fieldDef : fieldDefs)
        CollectSqlSourceField(*fieldDef, *tables, info, true);
    const SqlSourceData data = ReadSqlSourceData(connection, *segment, info, docKey, block->GetKey());
    for (const FieldDefPtrC& fieldDef : fieldDefs)
        Apply(*block, *fieldDef, info, data);
    for (int i = 0; i < block->GetChildBlockCount(); ++i)
        RefreshFromSqlSources(connection, documentDef, docKey, block->GetChildBlock(i));
}

// Does nothing for a row already marked SYNC. `reader` goes in and out: a null one is created here
// and left with the caller, so a run over many rows can use the same reader. The row must hold
// SYNC, and BLOB and DOCTITLE are set in it to match what the table gets.
void SynchronizeBlobToSqlSource(vosk::IServiceEnvironment* environment,
                                const Holdwell::CoPtr<ZEPT::IEditProperties>& row,
                                const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                                Holdwell::AutoPtr<KelmarDoc::XMLDocReader>& reader)
{
    const ZEPT::IPropertiesPtrC fields(row);
    if (!ZEPT::ContainsProperty(fields, u"SYNC"))
        Faulter::ThrowAssertException("pDocContent->ContainsProperty(\"SYNC\")", kFile, __LINE__);
    if (ZEPT::GetBoolProperty(fields, u"SYNC", false))
        return;
    const KelmarDef::DocKey key(ZEPT::GetStringProperty(fields, u"DOCKEY", String()));
    const Holdwell::CoPtr<KelmarDoc::ISession> sessions = environment->GetService<KelmarDoc::ISession>();
    const KelmarDoc::SessionPtr session = sessions->GetSession();
    const KelmarDoc::PersistentDocumentPtr created = session->GetDocumentService()->CreateDocument();
    DBDocument* document = dynamic_cast<DBDocument*>(created.Get());
    if (!document)
        Faulter::ThrowAssertException("pDocument != NULL", kFile, __LINE__);
    // The document is a working copy that is about to be changed, so it is kept out of the pool
    // before anything is read into it.
    document->SetMayAddToDocumentPool(false);
    if (reader.IsNull()) {
        reader = Holdwell::AutoPtr<KelmarDoc::XMLDocReader>(new KelmarDoc::XMLDocReader(true));
        reader->SetSession(session);
    }
    // Set on every call and not only for a new reader, since the caller may hand in one of its
    // own.
    reader->SetWorkWithPoolAllowed(false);
    // When the fields give no document, the row and the table stay as they were.
    if (!document->ReadFromFields(fields, reader, documentDef->GetDefinitionSet()))
        return;

    const Holdwell::CoPtr<Tablora::IConnection> connection =
        environment->GetService<Tablora::IConnectionProvider>()->GetConnection();
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    if (root.IsNull())
        Faulter::ThrowAssertException("!rootBlock.IsEmpty()", kFile, __LINE__);
    RefreshFromSqlSources(connection, documentDef, key, root);

    vosk::ArrayT<unsigned char> bytes;
    // The blob is written in the encoding the row already names: 1 gives UTF-8, any other value or
    // a missing column gives UTF-16. BLOBENCODING therefore needs no change in the UPDATE below.
    const int encoding = ZEPT::GetIntProperty(fields, u"BLOBENCODING", 0);
    document->WriteToXMLBlob(bytes, encoding == 1 ? Markwell::XMLUTF8 : Markwell::XMLUTF16, true);
    row->SetProperty(u"BLOB", ZEPT::VariantValue(bytes));

    const String table = documentDef->GetSqlDest();
    Holdwell::CoPtrC<Tablora::ITableDef> tableDef;
    Holdwell::CoPtrC<Tablora::IColumnDef> titleColumn;
    // Not every master table has DOCTITLE. `titleColumn` is filled only when this is true, so the
    // title, its parameter and the row's property all hang on the same flag.
    const bool withTitle = connection->GetTableDefs()->FindTableDef(table, tableDef) &&
                           tableDef->FindColumnDef(u"DOCTITLE", titleColumn);
    String title;
    if (withTitle)
        title = DBDocumentServiceBase::FitStringToColumn(document->GetTitle(60), titleColumn,
                                                         connection->GetDriverType());
    const Holdwell::CoPtr<Tablora::DBCommand> command =
        Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    // Blob and flag change in one statement, so SYNC is not set without the refreshed blob. The
    // parameters below follow the marks: BLOB, then DOCTITLE where present, then DOCKEY.
    command->SetTemplateCommandText(u"UPDATE {" + table + u"} SET BLOB=?, SYNC=1" +
                                    (withTitle ? u", DOCTITLE=?" : u"") + u" WHERE DOCKEY=?");
    command->GetParams_()->CreateBlobParam(u"BLOB", bytes.GetData(), bytes.Count());
    if (withTitle)
        command->GetParams_()->CreateParam_(u"DOCTITLE", Tablora::IParameters::Value(title));
    command->GetParams_()->CreateParam_(u"DOCKEY", Tablora::IParameters::Value(String(key.GetText())));
    command->Execute();
    if (withTitle)
        row->SetProperty(u"DOCTITLE", ZEPT::VariantValue(title));

    // Comes after Execute, so indexing is asked for only once the update has gone through. The
    // service is optional; without it the method simply ends.
    if (const auto indexing = environment->FindService<IAsyncIndexingService>())
        indexing->AsyncIndexDocument(key);
}

// For a single row: the reader lives for this call only. Callers with many rows save making one
// each time by using the overload above.
void SynchronizeBlobToSqlSource(vosk::IServiceEnvironment* environment,
                                const Holdwell::CoPtr<ZEPT::IEditProperties>& row,
                                const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef)
{
    Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader;
    SynchronizeBlobToSqlSource(environment, row, documentDef, reader);
}

} // namespace KelmarDB
