/*
 * Builds a database schema from document definition sets and writes it as XML. Document
 * definitions, segments, tags, a built-in service table description and an optional extra-columns
 * file are read in that order, and each pass adds to shared maps of columns, primary keys, indexes
 * and table types, keyed by upper-cased table name. A table entry comes into being at its first
 * request, and a document or history table takes its default columns, keys and indexes at that
 * moment, so the order of the passes decides the result. Most passes add a column when its name is
 * absent, which lets the earliest source fix its type and width. Writing comes last and reads the
 * finished maps without changing them.
 */
#include <kelmardb_schemagenerator.h>

#include "kelmardb_schemaresources.h"
#include "kelmardb_textview.h"

#include <kelmardb_schemareader.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_ListSources.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>
#include <Pathwise_Files.h>
#include <Streams_DynamicMemTypedStreams.h>

#include <platform/messagebox.h>

#include <string>
#include <string_view>

namespace KelmarDB_SqlScriptGen {

namespace {

constexpr const char* kFile = "source\\kelmardb_schemagenerator";

using String = DbXmlSchemaGenerator::String;
using StringArray = vosk::ArrayT<String>;

// These two names serve both as map keys for the template tables held beside the real ones and as
// the table names looked up in the built-in descriptions. WriteToXML leaves both out of the
// output.
const char16_t kDefaultDocumentTable[] = u"DefaultDocumentTable";
const char16_t kDefaultHistoryTable[] = u"DefaultHistoryTable";

using KelmarDB::Private::Make;
using KelmarDB::Private::View;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string_view Trimmed(std::u16string_view text)
{
    return KelmarDB::Private::Trimmed(text, u" \t\r\n");
}

// The upper-cased, trimmed, non-empty parts of a ";"-separated column list.
StringArray SplitColumns(const String& list)
{
    // The list " name; ;City" gives NAME and CITY: the blank middle part trims to nothing and is
    // dropped. When no ";" is left, the search yields npos, so the substring takes the whole
    // remainder and the loop ends after that last part. Duplicates are kept, and callers sort them
    // out with their own Contains checks.
    StringArray parts;
    std::u16string_view rest = View(list);
    while (true) {
        const std::size_t at = rest.find(u';');
        const std::u16string_view part = Trimmed(rest.substr(0, at));
        if (!part.empty())
            parts.Add(Make(part).UpperCase());
        if (at == std::u16string_view::npos)
            break;
        rest.remove_prefix(at + 1);
    }
    return parts;
}

// The set's look-ups change nothing; only their signatures are not constant.
KelmarDef::IDefinitionSet* Mutable(const DbXmlSchemaGenerator::DefinitionSetPtrC& set)
{
    return const_cast<KelmarDef::IDefinitionSet*>(set.Get());
}

// The text and line are passed in by hand rather than produced by a macro, so each call supplies
// __LINE__ itself. The code after a call relies on a failed check leaving through an exception.
void Assert(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, kFile, line);
}

// The table names of the set's document definitions holding the segment.
StringArray DocumentTablesOf(const DbXmlSchemaGenerator::DefinitionSetPtrC& set, const String& segmentID)
{
    // Definitions without a table name are passed over here, although ProcessDocumentDefs insists
    // on one. A table shared by two definitions is listed twice, which does no harm because the
    // callers add a column just when it is absent.
    StringArray tables;
    for (auto it = set->GetDocumentDefsIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::CoPtr<KelmarDef::IDocumentDef> def = it.c_At();
        if (def->ContainsSegment(segmentID) && !def->GetSqlDest().IsEmpty())
            tables.Add(def->GetSqlDest());
    }
    return tables;
}

void ShowWarning(const String& text)
{
    platform::MessageBox(nullptr, text.c_str(), u"Error!", platform::MB_OK | platform::MB_ICONWARNING);
}

String Widened(const Faulter::ExceptionInfoPtr& error)
{
    String text;
    if (error)
        text.Copy(error->GetMessage(), error->GetMessageLength());
    return text;
}

// The format must hold one string placeholder for the insert. Callers count on this not returning:
// GetDefaultTableEx dereferences its looked-up entry straight after the check that leads here.
void ThrowFormatted(const char16_t* format, const String& insert)
{
    Faulter::ThrowException(format, insert);
}

} // namespace

// ---- generating ---------------------------------------------------------------------

void DbXmlSchemaGenerator::GenerateXMLSchema(
    const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream)
{
    // Starting from empty maps makes the generator reusable. It also drops the cached default
    // tables, so they are loaded again from the resources on their next use.
    m_TableColumns.RemoveAll();
    m_PrimaryKeys.RemoveAll();
    m_Indexes.RemoveAll();
    m_TableTypes.RemoveAll();

    // Document definitions must come first. GetColumnsForTable gives out the defaults when it
    // creates an entry, so if a segment had already requested the same table as General, the
    // document table would be left without its default columns, keys and indexes.
    ProcessDocumentDefs();
    ProcessSegments();
    ProcessTagIDs();
    // Service tables replace the collected columns, keys and indexes of a table with the same
    // name. The extra-columns file has to follow them, because its columns would be wiped out by
    // that replacement if it were merged earlier.
    if (m_bGenerateServiceTables)
        GenerateServiceTables();
    if (!m_strExtraColumnsFile.IsEmpty())
        ProcessExtraColumnsFile();

    WriteToXML(vosk::CreateXMLWriteStream(stream));
}

String DbXmlSchemaGenerator::GenerateXMLSchema()
{
    // The pointer handed to the other overload refers to the same memory stream, so the text
    // written there can be fetched from it afterwards.
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    GenerateXMLSchema(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory));
    return memory->GetString();
}

void DbXmlSchemaGenerator::ProcessExtraColumnsFile()
{
    // A missing file is reported and the schema is still written, just without the extra columns.
    // The extra file is an optional addition, so neither this case nor a failed read stops the
    // generation.
    if (!Pathwise::FileExists(Textura::LightStringT<char16_t>(m_strExtraColumnsFile))) {
        String text = u"File with extra columns definition: ";
        text += m_strExtraColumnsFile;
        text += u" doesn't exists\r\nExtra column information will be skipped.";
        ShowWarning(text);
        return;
    }
    TableColumnsMap columns;
    TablePrimaryKeysMap keys;
    IndexesMap indexes;
    String extraData;
    Faulter::ExceptionInfoPtr error;
    if (!CreateTableDefFromXMLFile(m_strExtraColumnsFile, columns, keys, indexes, extraData, error)) {
        // After a failed read the containers are emptied, which turns the three merges below into
        // loops over nothing, and the extra data becomes an empty string. The collected schema
        // therefore stays as the earlier passes left it.
        columns.RemoveAll();
        keys.RemoveAll();
        indexes.RemoveAll();
        extraData = String();
        String text = u"Error during reading extra columns/indexes/primary keys information has occured:\r\n";
        text += Widened(error);
        text += u"\r\n\r\nExtra column information will be skipped.";
        ShowWarning(text);
    }
    // Extra columns are merged into the existing table, replacing columns of the same name. Keys
    // given for a table replace its whole key list, while indexes are added to those already
    // present unless an equal one exists.
    CopyColumnsFrom(columns, false, true);
    CopyPrimaryKeysFrom(keys, true);
    CopyIndexesFrom(indexes, false);
    m_strExtraData = extraData;
}

// ---- document definitions, segments and tags ---------------------------------------

void DbXmlSchemaGenerator::ProcessDocumentDefs()
{
    // Both definition sets have to be assigned before generating, and a null one ends the run with
    // an exception before either set is processed.
    Assert(!m_pDefinitionSet.IsNull(), "!m_pDefinitionSet.IsEmpty()", __LINE__);
    Assert(!m_pStorageDefSet.IsNull(), "!m_pStorageDefSet.IsEmpty()", __LINE__);
    ProcessDocumentDefs(m_pDefinitionSet);
    ProcessDocumentDefs(m_pStorageDefSet);
}

void DbXmlSchemaGenerator::ProcessSegments()
{
    Assert(!m_pDefinitionSet.IsNull(), "!m_pDefinitionSet.IsEmpty()", __LINE__);
    Assert(!m_pStorageDefSet.IsNull(), "!m_pStorageDefSet.IsEmpty()", __LINE__);
    // The main set goes before the storage set. Since a column already present is not added again,
    // one that occurs in both keeps the type and width derived from the main set.
    ProcessSegments(m_pDefinitionSet);
    ProcessSegments(m_pStorageDefSet);
}

void DbXmlSchemaGenerator::ProcessTagIDs()
{
    Assert(!m_pDefinitionSet.IsNull(), "!m_pDefinitionSet.IsEmpty()", __LINE__);
    Assert(!m_pStorageDefSet.IsNull(), "!m_pStorageDefSet.IsEmpty()", __LINE__);
    ProcessTagIDs(m_pDefinitionSet);
    ProcessTagIDs(m_pStorageDefSet);
}

void DbXmlSchemaGenerator::ProcessDocumentDefs(const DefinitionSetPtrC& set)
{
    Assert(!set.IsNull(), "!pDefSet.IsEmpty()", __LINE__);
    for (auto it = set->GetDocumentDefsIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::CoPtr<KelmarDef::IDocumentDef> def = it.c_At();
        Assert(!def.IsNull(), "!pDocDef.IsEmpty()", __LINE__);
        const String table = def->GetSqlDest();
        Assert(!table.IsEmpty(), "!strTableName.IsEmpty()", __LINE__);
        // The returned list is not needed here. The call is made for its side effect of creating
        // the entry with the document defaults; if the table already exists, nothing about its
        // columns changes.
        GetColumnsForTable(table, TableType::Document);
        // The type is stored under the upper-cased name because WriteToXML looks it up that way to
        // decide on the Type attribute.
        m_TableTypes.Set(table.UpperCase(), TableType::Document);
        if (m_bGenerateHistoryTables) {
            // A document table Orders gets a companion entered as ORDERS_HIST. It starts from the
            // history defaults, not from the columns of the document table, and the later passes
            // do not copy the document's field columns into it.
            const String history = table + u"_HIST";
            GetColumnsForTable(history, TableType::History);
            m_TableTypes.Set(history.UpperCase(), TableType::History);
        }
    }
}

void DbXmlSchemaGenerator::ProcessSegments(const DefinitionSetPtrC& set)
{
    Assert(!set.IsNull(), "!pDefSet.IsEmpty()", __LINE__);
    // CreateColumn reads this member to resolve the source fields of a destination against the set
    // being processed. It is reset after the loop, and CreateColumn then falls back to the main
    // definition set.
    m_pCurrentSet = set;
    for (auto segments = set->GetSegmentsIterator(); !segments.AtEnd(); segments.Next()) {
        const Holdwell::CoPtr<KelmarDef::ISegment> segment = segments.c_At();
        Assert(!segment.IsNull(), "!pSegment.IsEmpty()", __LINE__);
        // These tables stand in wherever a destination table or a column group of this segment
        // names no table of its own, so the column goes into each document table whose definition
        // contains the segment.
        const StringArray documentTables = DocumentTablesOf(set, segment->GetID());

        // The key columns of the destination tables.
        for (auto it = segment->GetSqlDestTablesIterator(); !it.AtEnd(); it.Next()) {
            const Holdwell::AutoPtr<KelmarDef::SqlDestTable> table = it.c_At();
            StringArray targets;
            if (!table->GetTableName().IsEmpty())
                targets.Add(table->GetTableName());
            else
                targets = documentTables;
            for (int i = 0; i < targets.Count(); ++i) {
                Assert(!targets[i].IsEmpty(), "!strTableName.IsEmpty()", __LINE__);
                const ColumnHashListPtr columns = GetColumnsForTable(targets[i], TableType::General);
                // Key columns are text of width 50. An empty name means that the table has no such
                // key and is skipped, and a column that is already present keeps its earlier
                // definition.
                for (const String& key : {table->GetDocKeyColumn(), table->GetBlockKeyColumn(),
                                          table->GetParentBlockKeyColumn()}) {
                    const String name = key.UpperCase();
                    if (!name.IsEmpty() && !columns->Contains(name))
                        columns->AddTail(Column::Text(name, 50));
                }
            }
        }

        // The destinations of the fields.
        for (auto fields = segment->GetFieldDefsIterator(); !fields.AtEnd(); fields.Next()) {
            const Holdwell::AutoPtr<KelmarDef::FieldDef> field = fields.c_At();
            Assert(!field.IsNull(), "!pFieldDef.IsEmpty()", __LINE__);
            const Holdwell::CoPtrC<KelmarDef::ITag> tag(field->GetTag());
            for (auto dests = field->GetSqlDestsIterator(); !dests.AtEnd(); dests.Next()) {
                const Holdwell::AutoPtrC<KelmarDef::SqlDest> dest(dests.c_At());
                Assert(!dest.IsNull(), "!pSqlDest.IsEmpty()", __LINE__);
                StringArray targets;
                if (!dest->GetTableName().IsEmpty()) {
                    targets.Add(dest->GetTableName());
                } else {
                    // Without a table name, the field goes to the table of each document
                    // definition that has a field for the same tag. The search covers all segments
                    // of a definition, not just the current one, so the result can differ from
                    // documentTables.
                    const String tagID = field->GetTagID();
                    for (auto defs = set->GetDocumentDefsIterator(); !defs.AtEnd(); defs.Next()) {
                        const Holdwell::CoPtr<KelmarDef::IDocumentDef> def = defs.c_At();
                        vosk::ArrayT<Holdwell::CoPtr<KelmarDef::ISegment>> ofDef;
                        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarDef::ISegment>> into(&ofDef);
                        def->GetSegments(into);
                        for (int i = 0; i < ofDef.Count(); ++i) {
                            Holdwell::AutoPtr<KelmarDef::FieldDef> found;
                            // One match is enough to select the definition, and leaving the loop
                            // keeps its table from being added once per matching segment.
                            if (ofDef[i]->FindFieldDef(tagID, found)) {
                                targets.Add(def->GetSqlDest());
                                break;
                            }
                        }
                    }
                }
                for (int i = 0; i < targets.Count(); ++i) {
                    Assert(!targets[i].IsEmpty(), "!strTableName.IsEmpty()", __LINE__);
                    const ColumnHashListPtr columns = GetColumnsForTable(targets[i], TableType::General);
                    // Names are upper-cased before the look-up and the insertion, so spellings
                    // that differ just in case end up as one column.
                    const String name = dest->GetColumnName().UpperCase();
                    if (!name.IsEmpty() && !columns->Contains(name))
                        columns->AddTail(CreateColumn(name, tag, dest));
                    // The fields a destination is composed from also get columns of their own in
                    // the same table. They take their type from the tag of the destination's
                    // field, not from their own tags, and text gets the full width of 255.
                    for (auto sources = dest->GetSourceFields(); !sources.AtEnd(); sources.Next()) {
                        const String source = sources.c_At().UpperCase();
                        if (!source.IsEmpty() && !columns->Contains(source))
                            columns->AddTail(CreateColumn(source, tag, 255));
                    }
                }
            }
        }

        // The columns of the grid column groups.
        for (auto groups = segment->GetColumnDefGroupsIterator(); !groups.AtEnd(); groups.Next()) {
            const auto pair = groups.c_At();
            Assert(!pair.first.IsEmpty(), "!strName.IsEmpty()", __LINE__);
            const Holdwell::AutoPtr<KelmarDef::ColumnDefGroup> group = pair.second;
            Assert(!group.IsNull(), "!pColumnDefGroup.IsEmpty()", __LINE__);
            StringArray targets;
            if (!group->GetTable().IsEmpty())
                targets.Add(group->GetTable());
            else
                targets = documentTables;
            for (auto defs = group->GetColumnDefsBegin(); !defs.AtEnd(); defs.Next()) {
                const KelmarDef::ColumnDefPtr def = defs.c_At();
                String name = def->GetSQLColumnName();
                Assert(!name.IsEmpty(), "!strColumnName.IsEmpty()", __LINE__);
                // A qualified name loses everything up to its first dot, so Orders.Total becomes
                // Total. A name that ends with that dot becomes empty and is skipped below; the
                // table is taken from the group or the document tables, not from the prefix.
                const std::size_t dot = View(name).find(u'.');
                if (dot != std::u16string_view::npos)
                    name = Make(View(name).substr(dot + 1));
                for (int i = 0; i < targets.Count(); ++i) {
                    Assert(!targets[i].IsEmpty(), "!strTableName.IsEmpty()", __LINE__);
                    // The column is created inside the loop so that each target table receives an
                    // object of its own, which matters because ProcessTableColumn renames the
                    // object it is given. Size 0 gives text columns the width 255.
                    if (!name.IsEmpty())
                        ProcessTableColumn(targets[i], CreateColumn(name, def->GetDataType(), 0));
                }
            }
        }

        // An index on each source key column that a reference reads.
        for (auto refs = segment->GetReferencesIterator(); !refs.AtEnd(); refs.Next()) {
            const Holdwell::AutoPtrC<KelmarDef::Reference> reference(refs.c_At());
            Assert(!reference->GetSourceSegment().IsNull(), "!pSourceSegment.IsEmpty()", __LINE__);
            const Holdwell::AutoPtrC<KelmarDef::FieldDef> primary = reference->GetPrimaryFieldDef();
            for (auto values = reference->GetValuesIterator(); !values.AtEnd(); values.Next()) {
                Holdwell::AutoPtrC<KelmarDef::SqlDest> dest;
                if (!reference->FindSourceSqlDest(values.c_At().second, dest) || dest.IsNull())
                    continue;
                const String table = dest->GetTableName();
                const String column = dest->GetColumnName();
                // The length check protects the substr(4) below, which throws when the start lies
                // beyond the end of the text. A column of exactly four characters passes and
                // leaves an empty remainder.
                if (table.IsEmpty() || column.IsEmpty() || primary.IsNull() || column.Length() < 4)
                    continue;
                // An index is made just for the column whose name, after its first four
                // characters, equals the tag ID of the reference's primary field. With the primary
                // tag Total, ABC_Total qualifies and ABC_Date does not.
                if (!(Make(View(column).substr(4)) == primary->GetTagID()))
                    continue;
                const IndexArrayPtr indexes = GetIndexesForTable(table);
                const IndexPtr index = Index::Create(table, false);
                index->AddColumn(column, IndexColumn::Direction::Normal);
                // Several references can read the same source column, and the comparison with the
                // existing indexes keeps the table from getting the same index repeatedly.
                bool present = false;
                for (int i = 0; i < indexes->Count() && !present; ++i)
                    present = AreIndexesEqual(*(*indexes)[i], *index);
                if (!present)
                    indexes->Add(index);
            }
        }
    }
    m_pCurrentSet = DefinitionSetPtrC();
}

void DbXmlSchemaGenerator::ProcessTagIDs(const DefinitionSetPtrC& set)
{
    Assert(!set.IsNull(), "!pDefSet.IsEmpty()", __LINE__);
    for (auto tags = set->GetTagsIterator(); !tags.AtEnd(); tags.Next()) {
        const Holdwell::CoPtrC<KelmarDef::ITag> tag(tags.c_At());
        Assert(!tag.IsNull(), "!pTag.IsEmpty()", __LINE__);
        for (auto sources = tag->GetListSourcesIterator(); !sources.AtEnd(); sources.Next()) {
            const Holdwell::CoPtr<KelmarDef::IListSource> source = sources.c_At().second;
            Assert(!source.IsNull(), "!pListSource.IsEmpty()", __LINE__);
            // Expects upper-cased names, which both SplitColumns and GetFiedlsFromFilter deliver.
            // Because present columns are left alone, a column added earlier with width 50 keeps
            // that width even if it also appears in a sort or filter list.
            auto addAbsent = [&](const ColumnHashListPtr& columns, const StringArray& names) {
                for (int i = 0; i < names.Count(); ++i)
                    if (!columns->Contains(names[i]))
                        columns->AddTail(CreateColumn(names[i], tag, 255));
            };
            StringArray filterColumns;
            Holdwell::CoPtr<KelmarDef::ISQLListSource> sql;
            Holdwell::CoPtr<KelmarDef::ISQLListSource2> sql2;
            // The second interface is requested just when the first is not available, so one
            // source is handled through a single branch. A source that offers neither contributes
            // no columns.
            Holdwell::TryQueryInterface(sql, source);
            if (sql.IsNull())
                Holdwell::TryQueryInterface(sql2, source);
            if (sql) {
                const String text = sql->GetSqlSource();
                // The source text is split at its first dot: Customers.Name yields table Customers
                // and column NAME. Without a dot, or with nothing before it, there is no table to
                // add to, so the sort and filter columns of this source are skipped as well.
                const std::size_t dot = View(text).find(u'.');
                if (dot == std::u16string_view::npos || dot == 0)
                    continue;
                const ColumnHashListPtr columns =
                    GetColumnsForTable(Make(View(text).substr(0, dot)), TableType::General);
                const String column = Make(View(text).substr(dot + 1)).UpperCase();
                if (!column.IsEmpty() && !columns->Contains(column))
                    columns->AddTail(CreateColumn(column, tag, 50));
                addAbsent(columns, SplitColumns(sql->GetSortColumns()));
                GetFiedlsFromFilter(filterColumns, sql->GetFilter());
                addAbsent(columns, filterColumns);
            } else if (sql2) {
                if (sql2->GetTable().IsEmpty())
                    continue;
                const ColumnHashListPtr columns = GetColumnsForTable(sql2->GetTable(), TableType::General);
                // The key is entered before the sort, display and filter columns so that it gets
                // width 50 even when one of those lists repeats it with 255.
                const String key = sql2->GetPrimaryKey().UpperCase();
                if (!key.IsEmpty() && !columns->Contains(key))
                    columns->AddTail(CreateColumn(key, tag, 50));
                addAbsent(columns, SplitColumns(sql2->GetSortColumns()));
                addAbsent(columns, SplitColumns(sql2->GetDisplayColumns()));
                GetFiedlsFromFilter(filterColumns, sql2->GetFilter());
                addAbsent(columns, filterColumns);
            }
        }
    }
}

void DbXmlSchemaGenerator::GenerateServiceTables()
{
    TableColumnsMap columns;
    TablePrimaryKeysMap keys;
    IndexesMap indexes;
    String extraData;
    // Uses the throwing variant: unlike the extra-columns file, an unreadable built-in description
    // ends the generation with an exception. The extra data it may carry is not used.
    CreateTableDefFromXMLString_(LoadTableDescription(IDR_SQLSCRIPTGEN_SERVICETABLES), columns, keys, indexes,
                                 extraData);
    CopyColumnsFrom(columns, true, true);
    CopyPrimaryKeysFrom(keys, true);
    CopyIndexesFrom(indexes, true);
}

// ---- table entries ------------------------------------------------------------------

ColumnHashListPtr DbXmlSchemaGenerator::GetColumnsForTable(String name, TableType type)
{
    Assert(!name.IsEmpty(), "!strTableName.IsEmpty()", __LINE__);
    name = name.UpperCase();
    ColumnHashListPtr columns;
    // An existing entry is returned whatever type is asked for, so the type matters for the first
    // request of a name alone. The caller gets the shared list itself, and what it adds shows up
    // in the generated schema.
    if (m_TableColumns.Lookup(name, columns))
        return columns;
    columns = ColumnHashListPtr(new ColumnHashList);
    m_TableColumns.Set(name, columns);
    if (type == TableType::Document || type == TableType::History) {
        const String source =
            type == TableType::Document ? String(kDefaultDocumentTable) : String(kDefaultHistoryTable);
        // Columns have to be copied before the keys and indexes, since copying them is what loads
        // the default table and fills its key and index entries. Done the other way round, the
        // first document table would take over empty lists.
        if (type == TableType::Document)
            CopyDefaultDocumentColumns(*columns);
        else
            CopyDefaultHistoricalColumns(*columns);
        *GetPrimaryKeysForTable(name) = *GetPrimaryKeysForTable(source);
        *GetIndexesForTable(name) = *GetIndexesForTable(source);
    }
    return columns;
}

namespace {

// The entry of the upper-cased name, entered empty first when there is none.
template <class T, class Map>
Holdwell::RefDataPtr<T> EntryOf(Map& map, String name)
{
    using Ptr = Holdwell::RefDataPtr<T>;
    // A mere request leaves an empty entry behind for an unknown name. That has no effect on the
    // output, because WriteToXML skips empty key and index lists.
    Assert(!name.IsEmpty(), "!strTableName.IsEmpty()", __LINE__);
    name = name.UpperCase();
    Ptr entry;
    if (!map.Lookup(name, entry)) {
        entry = Ptr(new T);
        map.Set(name, entry);
    }
    return entry;
}

} // namespace

IndexArrayPtr DbXmlSchemaGenerator::GetIndexesForTable(String name)
{
    return EntryOf<IndexArray>(m_Indexes, name);
}

PrimaryKeyArrayPtr DbXmlSchemaGenerator::GetPrimaryKeysForTable(String name)
{
    return EntryOf<PrimaryKeyArray>(m_PrimaryKeys, name);
}

ColumnHashListPtr DbXmlSchemaGenerator::GetDefaultDocumentTable()
{
    return GetDefaultTableEx(kDefaultDocumentTable, IDR_SQLSCRIPTGEN_DEFAULTDOCUMENTTABLE);
}

ColumnHashListPtr DbXmlSchemaGenerator::GetDefaultHistoryTable()
{
    return GetDefaultTableEx(kDefaultHistoryTable, IDR_SQLSCRIPTGEN_DEFAULTHISTORYTABLE);
}

ColumnHashListPtr DbXmlSchemaGenerator::GetDefaultTableEx(const String& name, long resourceId)
{
    // Must be requested as General. Asking for the Document or History type would make
    // GetColumnsForTable fetch the defaults for the default table itself.
    const ColumnHashListPtr list = GetColumnsForTable(name, TableType::General);
    // A filled list marks the default table as loaded, so the resource is parsed at its first use
    // and not again until the maps are cleared.
    if (!list->IsEmpty())
        return list;
    TableColumnsMap columns;
    TablePrimaryKeysMap keys;
    IndexesMap indexes;
    String extraData;
    CreateTableDefFromXMLString_(LoadTableDescription(resourceId), columns, keys, indexes, extraData);
    ColumnHashListPtr entry;
    if (!columns.Lookup(name, entry))
        ThrowFormatted(
            u"Loading of default document columns has failed. Couldn't find table %s in resource file.",
            name.SQuote());
    // This fills the very entry that list refers to, because CopyColumnsFrom finds it again under
    // the same name. The caller therefore receives the loaded columns although list was obtained
    // while still empty.
    CopyColumnsFrom(*entry, name, true, true);
    PrimaryKeyArrayPtr key;
    if (keys.Lookup(name, key))
        CopyPrimaryKeysFrom(*key, name, true);
    IndexArrayPtr index;
    if (indexes.Lookup(name, index))
        CopyIndexesFrom(*index, name, true);
    return list;
}

namespace {

void CopyAll(ColumnHashList& target, const ColumnHashListPtr& source)
{
    // Earlier content of the target is discarded, so defaults must be copied in before a table
    // gets columns of its own.
    target.RemoveAll();
    for (auto it = source->GetFirst(); !it.AtEnd(); it.Next())
        target.AddTail(it.cref_At());
}

} // namespace

void DbXmlSchemaGenerator::CopyDefaultDocumentColumns(ColumnHashList& target)
{
    CopyAll(target, GetDefaultDocumentTable());
}

void DbXmlSchemaGenerator::CopyDefaultHistoricalColumns(ColumnHashList& target)
{
    CopyAll(target, GetDefaultHistoryTable());
}

// ---- merging ------------------------------------------------------------------------

void DbXmlSchemaGenerator::CopyColumnsFrom(const ColumnHashList& columns, const String& tableName, bool clear,
                                           bool replace)
{
    Assert(!tableName.IsEmpty(), "!strTableName.IsEmpty()", __LINE__);
    const ColumnHashListPtr target = GetColumnsForTable(tableName, TableType::General);
    if (clear)
        target->RemoveAll();
    // With replace set, a column of the same name is removed first and the new one is appended,
    // which also moves it to the end: merging B into A, B, C leaves A, C, B.
    for (auto it = columns.GetFirst(); !it.AtEnd(); it.Next()) {
        const ColumnPtr column = it.cref_At();
        if (replace)
            target->Remove(column->GetName());
        target->AddTail(column);
    }
}

void DbXmlSchemaGenerator::CopyColumnsFrom(const TableColumnsMap& tables, bool clear, bool replace)
{
    for (vosk::HashMapIteratorT<String, ColumnHashListPtr, TableNameTraits> it(&tables); !it.AtEnd();
         it.Next())
        CopyColumnsFrom(*it.cref_At().second, it.cref_At().first, clear, replace);
}

void DbXmlSchemaGenerator::CopyPrimaryKeysFrom(const PrimaryKeyArray& keys, const String& tableName,
                                               bool clear)
{
    const PrimaryKeyArrayPtr target = GetPrimaryKeysForTable(tableName);
    // Without clear the keys are appended as they come, with no check for ones already present.
    // The callers here pass true, so the incoming list becomes the complete key.
    if (clear)
        target->RemoveAll();
    for (int i = 0; i < keys.Count(); ++i)
        target->Add(keys[i]);
}

void DbXmlSchemaGenerator::CopyPrimaryKeysFrom(const TablePrimaryKeysMap& tables, bool clear)
{
    for (vosk::HashMapIteratorT<String, PrimaryKeyArrayPtr, TableNameTraits> it(&tables); !it.AtEnd();
         it.Next())
        CopyPrimaryKeysFrom(*it.cref_At().second, it.cref_At().first, clear);
}

void DbXmlSchemaGenerator::CopyIndexesFrom(const IndexArray& indexes, const String& tableName, bool clear)
{
    const IndexArrayPtr target = GetIndexesForTable(tableName);
    if (clear)
        target->RemoveAll();
    // The target is searched anew for each index, including those added a moment ago, so repeats
    // within the incoming list are dropped too.
    for (int i = 0; i < indexes.Count(); ++i) {
        bool present = false;
        for (int j = 0; j < target->Count() && !present; ++j)
            present = AreIndexesEqual(*(*target)[j], *indexes[i]);
        if (!present)
            target->Add(indexes[i]);
    }
}

void DbXmlSchemaGenerator::CopyIndexesFrom(const IndexesMap& tables, bool clear)
{
    for (vosk::HashMapIteratorT<String, IndexArrayPtr, TableNameTraits> it(&tables); !it.AtEnd(); it.Next())
        CopyIndexesFrom(*it.cref_At().second, it.cref_At().first, clear);
}

// Compares the columns pairwise by position, so their order counts. Table and other properties of
// the index are not looked at, which is why callers compare indexes from the list of one table.
bool DbXmlSchemaGenerator::AreIndexesEqual(const Index& a, const Index& b)
{
    if (a.GetColumnCount() != b.GetColumnCount())
        return false;
    // The counts are equal at this point, so both iterators reach their end together and no
    // trailing column is overlooked.
    auto x = a.GetColumns();
    auto y = b.GetColumns();
    for (; !x.AtEnd() && !y.AtEnd(); x.Next(), y.Next())
        if (!x.cref_At().IsEqual(y.cref_At()))
            return false;
    return true;
}

// ---- columns ------------------------------------------------------------------------

ColumnPtr DbXmlSchemaGenerator::CreateColumn(const String& name, KelmarDef::ColumnDataType type, int size)
{
    Assert(!name.IsEmpty(), "!strColumnName.IsEmpty()", __LINE__);
    // The size matters for text alone, where 0 stands for the default of 255; date and integer
    // columns ignore it. A type outside these three cases ends in the exception below instead of a
    // column.
    switch (type) {
    case KelmarDef::cdtString:
        return Column::Text(name, size == 0 ? 255 : size);
    case KelmarDef::cdtTimeRange:
        return Column::Date(name);
    case KelmarDef::cdtInteger:
        return Column::Integer(name);
    }
    Faulter::ThrowAssertException("type == coldtString", kFile, __LINE__);
}

namespace {

// Tags map to just two column types: integer tags become integer columns and all others become
// text. Date columns come from the data type of a grid column definition, not from a tag.
KelmarDef::ColumnDataType TypeOf(const Holdwell::CoPtrC<KelmarDef::ITag>& tag)
{
    return tag->GetType() == KelmarDef::ttInteger ? KelmarDef::cdtInteger : KelmarDef::cdtString;
}

} // namespace

ColumnPtr DbXmlSchemaGenerator::CreateColumn(const String& name, const Holdwell::CoPtrC<KelmarDef::ITag>& tag,
                                             int size)
{
    Assert(!tag.IsNull(), "!pTag.IsEmpty()", __LINE__);
    // An explicit size wins, then the tag's own size, then 255. With size 0 and a tag size of 40
    // the width is 40; with both 0 it is 255.
    const int width = size != 0 ? size : tag->GetSize() != 0 ? tag->GetSize() : 255;
    return CreateColumn(name, TypeOf(tag), width);
}

ColumnPtr DbXmlSchemaGenerator::CreateColumn(const String& name, const Holdwell::CoPtrC<KelmarDef::ITag>& tag,
                                             const Holdwell::AutoPtrC<KelmarDef::SqlDest>& dest)
{
    Assert(!tag.IsNull(), "!pTag.IsEmpty()", __LINE__);
    Assert(!dest.IsNull(), "!pSqlDest.IsEmpty()", __LINE__);
    const DefinitionSetPtrC set = m_pCurrentSet.IsNull() ? m_pDefinitionSet : m_pCurrentSet;
    // Adds up the widths of the source fields so that their combined text fits. Sources of size 30
    // and an unsized integer, counted as 8, give 38; with a tag size of 20 the column gets 38, and
    // with a tag size of 300 it is capped at 255.
    int sum = 0;
    for (auto sources = dest->GetSourceFields(); !sources.AtEnd(); sources.Next()) {
        Holdwell::CoPtr<KelmarDef::ITag> source;
        // A source that cannot be resolved to a tag has an unknown width, so the maximum is
        // assumed and the remaining sources need no look. An unsized source that is not an integer
        // is treated the same way below.
        if (set.IsNull() || !Mutable(set)->FindTag(sources.c_At(), source) || source.IsNull()) {
            sum = 255;
            break;
        }
        if (source->GetSize() > 0) {
            sum += source->GetSize();
        } else if (source->GetType() == KelmarDef::ttInteger) {
            sum += 8;
        } else {
            sum = 255;
            break;
        }
    }
    // With no source fields the sum stays 0 and the tag's size decides. If that is 0 too, the size
    // passed on is 0, which CreateColumn turns into 255 for text.
    int size = tag->GetSize() > sum ? tag->GetSize() : sum;
    if (size > 255)
        size = 255;
    return CreateColumn(name, TypeOf(tag), size);
}

void DbXmlSchemaGenerator::ProcessTableColumn(const String& tableName, const ColumnPtr& column)
{
    Assert(!tableName.IsEmpty(), "!strTableName.IsEmpty()", __LINE__);
    ProcessTableColumn(*GetColumnsForTable(tableName, TableType::General), column);
}

// The first column of a name wins and later ones are ignored. When the column is added, the passed
// object itself is renamed to upper case, so callers should hand over one that no other table
// uses.
void DbXmlSchemaGenerator::ProcessTableColumn(ColumnHashList& columns, const ColumnPtr& column)
{
    const String name = column->GetName().UpperCase();
    if (name.IsEmpty() || columns.Contains(name))
        return;
    column->SetName(name);
    columns.AddTail(column);
}

// Collects the names left of each "=" in a filter condition. For STATUS=1 AND REGION=2 the first
// piece is STATUS; the next is "1 AND REGION", of which the part after the last space, REGION, is
// kept. The result is STATUS and REGION, and previous content of the output array is discarded.
void DbXmlSchemaGenerator::GetFiedlsFromFilter(vosk::ArrayT<String>& fields, const String& filter)
{
    fields.RemoveAll();
    std::u16string_view rest = View(filter);
    while (!rest.empty() && IsBlank(rest.front()))
        rest.remove_prefix(1);
    while (!rest.empty()) {
        const std::size_t equals = rest.find(u'=');
        if (equals == std::u16string_view::npos || equals == 0)
            break;
        std::u16string_view piece = rest.substr(0, equals);
        // The scan ends when nothing follows the "=", before the name on its left is recorded, so
        // a filter that stops there adds no field for it.
        rest.remove_prefix(equals + 1);
        if (rest.empty())
            break;
        piece = Trimmed(piece);
        if (const std::size_t at = piece.find_last_of(u' '); at != std::u16string_view::npos)
            piece = piece.substr(at + 1);
        // These steps peel a function call off the name: UPPER(NAME) becomes NAME) after the cut
        // at the last "(" and then NAME. The comma step drops a following argument, so
        // ISNULL(NAME,0) also gives NAME.
        if (const std::size_t at = piece.find_last_of(u'('); at != std::u16string_view::npos)
            piece = piece.substr(at + 1);
        if (const std::size_t at = piece.find_last_of(u')'); at != std::u16string_view::npos)
            piece = piece.substr(0, at);
        if (const std::size_t at = piece.find_last_of(u','); at != std::u16string_view::npos)
            piece = piece.substr(0, at);
        // Names qualified with a dot are left out, because the fields found here are added to the
        // list source's own table.
        if (!piece.empty() && piece.find(u'.') == std::u16string_view::npos)
            fields.Add(Make(piece).UpperCase());
    }
}

// ---- reading table descriptions -----------------------------------------------------

namespace {

// Holds references to the caller's containers, so it is meant to live no longer than the call that
// receives it.
struct ReadOutputs
{
    TableColumnsMap& columns;
    TablePrimaryKeysMap& keys;
    IndexesMap& indexes;
    String& extraData;
};

// Shared by the file and string readers, which differ just in the read step passed in. An
// exception from that step skips the swaps, so the caller's containers keep what they held before.
template <class Read>
void ReadDescription(DbXmlSchemaGenerator& generator, const ReadOutputs& out, const Read& read)
{
    XMLReader_DBSchema reader;
    // The callback must be bound before reading starts, as the reader uses it to have typed tables
    // prefilled. Through it, reading a description can also load the default tables into the
    // generator's own maps.
    reader.GetInitTableCallback()
        .Bind<DbXmlSchemaGenerator, &DbXmlSchemaGenerator::XMLSchemaReader_InitTable>(&generator);
    read(reader);
    out.columns.m_Table.Swap(reader.GetTableColumns().m_Table);
    out.keys.m_Table.Swap(reader.GetPrimaryKeys().m_Table);
    out.indexes.m_Table.Swap(reader.GetIndexes().m_Table);
    out.extraData = reader.GetExtraData();
}

} // namespace

// Lets exceptions through; the variant without the trailing underscore catches them and reports
// them through its error argument. The same pairing holds for the string versions.
void DbXmlSchemaGenerator::CreateTableDefFromXMLFile_(const String& fileName, TableColumnsMap& columns,
                                                      TablePrimaryKeysMap& keys, IndexesMap& indexes,
                                                      String& extraData)
{
    ReadDescription(*this, {columns, keys, indexes, extraData},
                    [&](XMLReader_DBSchema& reader) { reader.ReadFromURL(Markwell::XMLView(fileName)); });
}

void DbXmlSchemaGenerator::CreateTableDefFromXMLString_(const String& xml, TableColumnsMap& columns,
                                                        TablePrimaryKeysMap& keys, IndexesMap& indexes,
                                                        String& extraData)
{
    Assert(!xml.IsEmpty(), "!strXML.IsEmpty()", __LINE__);
    ReadDescription(*this, {columns, keys, indexes, extraData},
                    [&](XMLReader_DBSchema& reader) { reader.ReadFromString(Markwell::XMLView(xml)); });
}

bool DbXmlSchemaGenerator::CreateTableDefFromXMLFile(const String& fileName, TableColumnsMap& columns,
                                                     TablePrimaryKeysMap& keys, IndexesMap& indexes,
                                                     String& extraData, Faulter::ExceptionInfoPtr& error)
{
    Faulter::SafeExecuteCall([&] { CreateTableDefFromXMLFile_(fileName, columns, keys, indexes, extraData); },
                             error);
    // Success is judged by the error object alone: the result is true exactly when none was set,
    // and on false the caller can take the message from it.
    return !error;
}

bool DbXmlSchemaGenerator::CreateTableDefFromXMLString(const String& xml, TableColumnsMap& columns,
                                                       TablePrimaryKeysMap& keys, IndexesMap& indexes,
                                                       String& extraData, Faulter::ExceptionInfoPtr& error)
{
    Faulter::SafeExecuteCall([&] { CreateTableDefFromXMLString_(xml, columns, keys, indexes, extraData); },
                             error);
    return !error;
}

// Gives a document or history table from a description the same default columns, keys and indexes
// that GetColumnsForTable would give it. General tables are left untouched. The columns list is
// required, while keys and indexes may be null and are then skipped.
void DbXmlSchemaGenerator::XMLSchemaReader_InitTable(TableType type, const ColumnHashListPtr& columns,
                                                     const PrimaryKeyArrayPtr& keys,
                                                     const IndexArrayPtr& indexes)
{
    Assert(!columns.IsNull(), "!pColumns.IsEmpty()", __LINE__);
    if (type != TableType::Document && type != TableType::History)
        return;
    const String source =
        type == TableType::Document ? String(kDefaultDocumentTable) : String(kDefaultHistoryTable);
    // Copying the columns first makes sure the default table is loaded, so that its keys and
    // indexes are there to be copied next.
    if (type == TableType::Document)
        CopyDefaultDocumentColumns(*columns);
    else
        CopyDefaultHistoricalColumns(*columns);
    if (!keys.IsNull())
        *keys = *GetPrimaryKeysForTable(source);
    if (!indexes.IsNull())
        *indexes = *GetIndexesForTable(source);
}

// ---- writing ------------------------------------------------------------------------

void DbXmlSchemaGenerator::WriteToXML(const vosk::IXMLWriteStreamPtr& stream) const
{
    stream->OpenElement(u"DatabaseDefinition");
    if (!m_strDefinitionSetName.IsEmpty())
        stream->WriteAttribute(u"DefinitionSet", m_strDefinitionSetName);
    stream->OpenElement(u"Tables");
    for (vosk::HashMapIteratorT<String, ColumnHashListPtr, TableNameTraits> it(&m_TableColumns); !it.AtEnd();
         it.Next()) {
        const String& key = it.cref_At().first;
        Assert(!key.IsEmpty(), "!strTableName.IsEmpty()", __LINE__);
        // The default tables share the map with the real ones but are just templates, so they must
        // not appear in the schema.
        if (key.CompareIC(kDefaultDocumentTable) == 0 || key.CompareIC(kDefaultHistoryTable) == 0)
            continue;
        const String name = key.UpperCase();
        const ColumnHashListPtr columns = it.cref_At().second;
        Assert(!columns.IsNull(), "!pColumns.IsEmpty()", __LINE__);
        // A table without columns is left out together with its keys and indexes. Likewise,
        // indexes collected for a name that has no column entry are not written, because this loop
        // runs over the column map.
        if (columns->IsEmpty())
            continue;
        stream->OpenElement(u"Table");
        stream->WriteAttribute(u"Name", name);
        TableType type = TableType::General;
        // General tables get no Type attribute, and neither does a table without a recorded type.
        if (m_TableTypes.Lookup(name, type) && type != TableType::General)
            stream->WriteAttribute(u"Type", EnumToStringW(type));
        for (auto column = columns->GetFirst(); !column.AtEnd(); column.Next())
            column.cref_At()->WriteToXML(stream);
        PrimaryKeyArrayPtr keys;
        // Looks the name up directly instead of calling GetPrimaryKeysForTable, which would enter
        // an empty list for an unknown name and cannot be called from a constant method.
        if (m_PrimaryKeys.Lookup(name, keys) && !keys.IsNull() && keys->Count() > 0) {
            stream->OpenElement(u"PrimaryKeys");
            for (int i = 0; i < keys->Count(); ++i) {
                stream->OpenElement(u"PrimaryKey");
                stream->WriteAttribute(u"Name", (*keys)[i]);
                stream->CloseElement();
            }
            stream->CloseElement();
        }
        IndexArrayPtr indexes;
        if (m_Indexes.Lookup(name, indexes) && !indexes.IsNull() && indexes->Count() > 0) {
            stream->OpenElement(u"Indexes");
            for (int i = 0; i < indexes->Count(); ++i)
                (*indexes)[i]->WriteToXML(stream);
            stream->CloseElement();
        }
        stream->CloseElement();
    }
    stream->CloseElement();
    stream->OpenElement(u"DocumentTypes");
    // Document types are listed from the main definition set alone. The storage set contributes
    // tables to the schema but no entries here.
    WriteDocumentTypesToXML(stream, m_pDefinitionSet);
    stream->CloseElement();
    if (!m_strExtraData.IsEmpty()) {
        stream->OpenElement(u"ExtraData");
        stream->WriteText(m_strExtraData);
        stream->CloseElement();
    }
    stream->CloseElement();
}

void DbXmlSchemaGenerator::WriteDocumentTypesToXML(const vosk::IXMLWriteStreamPtr& stream,
                                                   const DefinitionSetPtrC& set) const
{
    // A null set leaves the surrounding DocumentTypes element empty rather than raising an error.
    if (set.IsNull())
        return;
    for (auto it = set->GetDocumentDefsIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::CoPtr<KelmarDef::IDocumentDef> def = it.c_At();
        stream->OpenElement(u"Document");
        stream->WriteAttribute(u"Type", def->GetID());
        // The table name is written as the definition spells it, whereas the Table elements carry
        // upper-cased names, so a reader matching the two has to ignore case.
        stream->WriteAttribute(u"Table", def->GetSqlDest());
        stream->CloseElement();
    }
}

} // namespace KelmarDB_SqlScriptGen
