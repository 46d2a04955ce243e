/*
 * Turns the value pairs of document references into property sets. A source description lists the
 * tables and columns that hold the paired source fields; GetReferenceValues then picks a value for
 * a pair from rows read out of those tables. DocRefecenceCollector does this for the stored links
 * of a target document: it walks the block definitions to fill m_sources, runs a SELECT per source
 * document type, and matches each link row to the reference it belongs to. The walk must come
 * before the SELECT, because the entries of m_sources decide which statements are run.
 */
#include "kelmardb_referencedata.h"

#include <kelmardoc_taghelpers.h>

#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_SqlDest.h>
#include <Ledgerly_LogFile.h>
#include <Lexmoor_SqlName.h>
#include <Tablora_Command.h>

namespace KelmarDB {

namespace {

constexpr const char* kFile = "source\\kelmardb_referencedata";

using String = Textura::StringT<char16_t>;
using FieldDefPtrC = Holdwell::AutoPtrC<KelmarDef::FieldDef>;

// A value of the row trimmed of blanks; a missing or null value is the empty text.
String Trimmed(const ZEPT::IEditPropertiesPtr& row, const String& name)
{
    String text = ZEPT::GetStringProperty(ZEPT::IPropertiesPtrC(row), name, String());
    // The match is on the space character alone, so a tab or line break at either end of the text
    // stays.
    text.Trim(zunt::MatchValueT<char16_t>(u' '));
    return text;
}

// A destination that names no table counts as the master table, so field definitions may leave the
// table name out.
bool IsMasterTable(const String& table, const String& master)
{
    return table.IsEmpty() || SameSqlNameIC(table, master);
}

// Gives a null pointer when the segment has no field of this tag; both callers test for that and
// leave the pair out. The const_cast is there because FindFieldDef is called on a segment held
// through a const pointer.
FieldDefPtrC SourceField(const Holdwell::CoPtrC<KelmarDef::ISegment>& segment, const String& tag)
{
    Holdwell::AutoPtr<KelmarDef::FieldDef> field;
    if (!const_cast<KelmarDef::ISegment&>(*segment).FindFieldDef(tag, field))
        return FieldDefPtrC();
    return FieldDefPtrC(field);
}

// Throws when the condition fails, so the code after a call can rely on it. The line is passed in
// because __LINE__ used here would report this function and not the caller.
void Assert(bool holds, const char* text, int line)
{
    if (!holds)
        Faulter::ThrowAssertException(text, kFile, line);
}

// Adds to the description it is given and clears nothing, which lets AddSegment merge several
// references into one description. In a value pair the second part is the source field's tag; the
// first part, the name of the result, plays no role here.
void AddValueFields(const Holdwell::AutoPtrC<KelmarDef::Reference>& reference,
                    const Tablora::ITableDefs& tables, SqlSourceInfo& info)
{
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = reference->GetSourceSegment();
    Assert(!segment.IsNull(), "!sourceSegment.IsEmpty()", __LINE__);
    for (auto it = reference->GetValuesIterator(); !it.AtEnd(); it.Next()) {
        const FieldDefPtrC field = SourceField(segment, it.c_At().second);
        if (!field.IsNull())
            CollectSqlSourceField(*field, tables, info, false);
    }
}

} // namespace

// Describes one reference by itself, whereas AddSegment gathers all references to the same source
// type in a shared description.
SqlSourceInfo ReferenceSourceInfo(const Holdwell::AutoPtrC<KelmarDef::Reference>& reference,
                                  const Tablora::ITableDefs& tables)
{
    SqlSourceInfo info(reference->GetSourceDocumentDef()->GetSqlDest());
    AddValueFields(reference, tables, info);
    return info;
}

// Looks for each value in the rows of the field's detail table first and in the master row second.
// A column that the chosen row lacks still sets the property, to empty text; a pair for which no
// destination matches leaves no property at all.
ZEPT::IEditPropertiesPtr GetReferenceValues(const Holdwell::AutoPtrC<KelmarDef::Reference>& reference,
                                            const SqlSourceInfo& info, const SqlSourceData& data)
{
    const ZEPT::IEditPropertiesPtr values = ZEPT::CreateEditProperties();
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = reference->GetSourceSegment();
    const String& master = info.masterTable;
    const bool haveMaster = !data.masterRow.IsNull();
    for (auto it = reference->GetValuesIterator(); !it.AtEnd(); it.Next()) {
        const String name = it.c_At().first;
        const FieldDefPtrC field = SourceField(segment, it.c_At().second);
        if (field.IsNull())
            continue;
        const String tag = field->GetTagID();
        bool set = false;
        const DetailTableInfo* detail = info.Detail(tag);
        const std::vector<ZEPT::IEditPropertiesPtr>* rows = detail ? data.Rows(tag) : nullptr;
        // There is no exit from this loop after a hit: the breaks below leave only the walk over
        // destinations. With matching rows holding "10" and then "20", the property ends as "20".
        for (size_t r = 0; rows && r < rows->size(); ++r) {
            const ZEPT::IEditPropertiesPtr& row = (*rows)[r];
            // Without this test a row that has no properties would overwrite the value of an
            // earlier row with empty text.
            if (row.IsNull() || row->PropertyCount() == 0)
                continue;
            // The order of the field's destinations decides. If a master destination comes before
            // the detail one and a master row is present, the master value is taken for this row.
            for (auto dests = field->GetSqlDestsIterator(); !dests.AtEnd(); dests.Next()) {
                const KelmarDef::SqlDest& dest = *dests.c_At();
                if (SameSqlNameIC(dest.GetTableName(), detail->m_strTableName)) {
                    values->SetProperty(name, ZEPT::VariantValue(Trimmed(row, dest.GetColumnName())));
                    set = true;
                    break;
                }
                if (IsMasterTable(dest.GetTableName(), master) && haveMaster) {
                    values->SetProperty(name,
                                        ZEPT::VariantValue(Trimmed(data.masterRow, dest.GetColumnName())));
                    set = true;
                    break;
                }
            }
        }
        // Reached when the tag has no detail rows or none of them gave a value. The first master
        // destination ends the search, and nothing reads the flag after this, so it is not
        // updated.
        if (!set && haveMaster) {
            for (auto dests = field->GetSqlDestsIterator(); !dests.AtEnd(); dests.Next()) {
                const KelmarDef::SqlDest& dest = *dests.c_At();
                if (IsMasterTable(dest.GetTableName(), master)) {
                    values->SetProperty(name,
                                        ZEPT::VariantValue(Trimmed(data.masterRow, dest.GetColumnName())));
                    break;
                }
            }
        }
    }
    // The keys are written after the pairs, so they replace a pair of the same name. Unlike the
    // values above they are copied untrimmed, and an empty key is left out.
    if (haveMaster) {
        const ZEPT::IPropertiesPtrC row(data.masterRow);
        const String sourceDocKey = ZEPT::GetStringProperty(row, u"SOURCE_DOCKEY", String());
        // An empty SOURCE_DOCKEY marks a plain master row, whose own DOCKEY is then the source
        // key: a row with DOCKEY "A1" yields SOURCE_DOCKEY "A1". Its block key is looked at only
        // when DOCKEY is filled, and keeps the name BLOCKKEY.
        if (sourceDocKey.IsEmpty()) {
            const String docKey = ZEPT::GetStringProperty(row, u"DOCKEY", String());
            if (!docKey.IsEmpty()) {
                values->SetProperty(u"SOURCE_DOCKEY", ZEPT::VariantValue(docKey));
                const String blockKey = ZEPT::GetStringProperty(row, u"BLOCKKEY", String());
                if (!blockKey.IsEmpty())
                    values->SetProperty(u"BLOCKKEY", ZEPT::VariantValue(blockKey));
            }
        } else {
            values->SetProperty(u"SOURCE_DOCKEY", ZEPT::VariantValue(sourceDocKey));
            const String blockKey = ZEPT::GetStringProperty(row, u"SOURCE_BLOCKKEY", String());
            if (!blockKey.IsEmpty())
                values->SetProperty(u"SOURCE_BLOCKKEY", ZEPT::VariantValue(blockKey));
        }
    }
    return values;
}

DocRefecenceCollector::DocRefecenceCollector(const Holdwell::CoPtr<Tablora::IConnection>& conn,
                                             const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& docDef)
    : m_conn(conn), m_docDef(docDef)
{
    Assert(!m_conn.IsNull(), "!conn.IsEmpty()", __LINE__);
    Assert(!m_docDef.IsNull(), "!docDef.IsEmpty()", __LINE__);
}

// Link rows that do not fit the definitions (missing columns, unknown block type, unknown field)
// are skipped. A row that leads to a field which is not a reference key, or whose source type
// differs from the definition, raises instead and ends the whole collection.
void DocRefecenceCollector::Collect(const KelmarDef::DocKey& docKey, ZEPT::IEditPropertiesPtr& properties)
{
    AddBlockDef(m_docDef->GetRootBlockDef(), true);
    // Replaces what the caller passed before any link is read, so it is already a new set if a
    // later step raises.
    properties = ZEPT::CreateEditProperties();
    const Holdwell::CoPtr<Askwell::IDataset> links = SelectLinks(docKey);
    for (auto rows = Askwell::WrapDatasetAsIterator(links); !rows.AtEnd(); rows.Next()) {
        const ZEPT::IPropertiesPtrC row = rows.c_At();
        if (!ZEPT::ContainsProperty(row, u"TARGET_BLOCKKEY") || !ZEPT::ContainsProperty(row, u"TARGET_FIELD"))
            continue;
        // The type part of the target block key tells which block definition, and so which
        // segment, the linked field belongs to.
        const KelmarDef::BlockKey blockKey(ZEPT::GetStringProperty(row, u"TARGET_BLOCKKEY", String()));
        Holdwell::CoPtrC<KelmarDef::IBlockDef> blockDef;
        if (!m_docDef->FindBlockDef(blockKey.GetType(), blockDef))
            continue;
        const String tagPath = KelmarDoc::TagHelpers::FieldPathToTagPath(
            ZEPT::GetStringProperty(row, u"TARGET_FIELD", String()), false);
        const Holdwell::CoPtrC<KelmarDef::ISegment> segment = blockDef->GetSegment();
        FieldDefPtrC fieldDef;
        if (!segment->FindFieldDefByPath(tagPath, fieldDef, false))
            continue;
        Assert(!fieldDef.IsNull(), "!fieldDef.IsEmpty()", __LINE__);
        Assert(fieldDef->IsReferenceKey(), "fieldDef->IsReferenceKey()", __LINE__);
        const Holdwell::AutoPtrC<KelmarDef::Reference> reference(
            const_cast<KelmarDef::FieldDef&>(*fieldDef).GetReference());
        const Holdwell::CoPtrC<KelmarDef::IDocumentDef> sourceDocDef = reference->GetSourceDocumentDef();
        // The description in m_sources is found through the definition's id, so a row of another
        // source type would be read with the wrong columns.
        Assert(sourceDocDef->GetID() == ZEPT::GetStringProperty(row, u"SOURCE_DOCTYPE", String()),
               "sourceDocDef->GetID() == GetStringProperty(p, L\"SOURCE_DOCTYPE\")", __LINE__);
        // For segment "HDR", reference "R1" and TARGET_KEY "5" the name is "HDR/R1/5".
        const String name = segment->GetID() + u"/" + reference->GetID() + u"/" +
                            ZEPT::GetStringProperty(row, u"TARGET_KEY", String());
        if (ZEPT::ContainsProperty(ZEPT::IPropertiesPtrC(properties), name))
            continue;
        const auto source = m_sources.find(Textura::ToStdString(sourceDocDef->GetID()));
        if (source == m_sources.end())
            continue;
        SqlSourceData data;
        // The link row, joined with the master columns, stands in for the master row. It brings
        // its own SOURCE_DOCKEY, so GetReferenceValues takes its link branch for the keys. No
        // detail rows are supplied, which leaves the master destinations as the source of values.
        data.masterRow = ZEPT::CopyProperties(row);
        const ZEPT::IEditPropertiesPtr values = GetReferenceValues(reference, *source->second.second, data);
        properties->SetProperty(name, ZEPT::VariantValue(Holdwell::CoPtr<ZEPT::IProperties>(values)));
    }
    m_sources.clear();
}

// Goes depth first: the block's own segment, then each child block with everything below it.
void DocRefecenceCollector::AddBlockDef(const Holdwell::CoPtrC<KelmarDef::IBlockDef>& blockDef,
                                        bool recursive)
{
    Assert(!blockDef.IsNull(), "!blockDef.IsEmpty()", __LINE__);
    AddSegment(blockDef->GetSegment());
    if (!recursive)
        return;
    for (auto it = blockDef->GetChildBlockDefs(); !it.AtEnd(); it.Next())
        AddBlockDef(Holdwell::CoPtrC<KelmarDef::IBlockDef>(it.c_At()), true);
}

void DocRefecenceCollector::AddSegment(const Holdwell::CoPtrC<KelmarDef::ISegment>& segment)
{
    Assert(!segment.IsNull(), "!segment.IsEmpty()", __LINE__);
    // Blocks can share a segment; its references are gathered once. The return leaves only this
    // method, so AddBlockDef still goes on to the child blocks.
    if (!m_segments.insert(Textura::ToStdString(segment->GetID())).second)
        return;
    const Holdwell::CoPtrC<Tablora::ITableDefs> tables = m_conn->GetTableDefs();
    for (auto it = segment->GetReferencesIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::AutoPtrC<KelmarDef::Reference> reference(it.c_At());
        Assert(!reference.IsNull(), "!reference.IsEmpty()", __LINE__);
        Assert(reference->GetSourceType() == KelmarDef::Reference::stDocument,
               "reference->GetSourceType() == KelmarDef::Reference::stDocument", __LINE__);
        const Holdwell::CoPtrC<KelmarDef::IDocumentDef> sourceDocDef = reference->GetSourceDocumentDef();
        // The lookup creates an empty entry on first use, and the null description marks it as
        // new. Two references to the same source type, one needing field A and the other field B,
        // end in one entry that covers both and so in one SELECT.
        auto& entry = m_sources[Textura::ToStdString(sourceDocDef->GetID())];
        if (!entry.second) {
            entry.first = sourceDocDef;
            entry.second = std::make_shared<SqlSourceInfo>(sourceDocDef->GetSqlDest());
        }
        AddValueFields(reference, *tables, *entry.second);
    }
}

// Runs a statement per source type, since each has its own master table and columns, and appends
// all rows to one memory dataset. For a master table ORDERS with columns DOCKEY and TITLE, the
// text selects links.* and master's TITLE from both tables, joined on the source key.
Holdwell::CoPtr<Askwell::IDataset> DocRefecenceCollector::SelectLinks(const KelmarDef::DocKey& docKey)
{
    Assert(docKey.GetType() == m_docDef->GetID(), "docKey.GetType() == m_docDef->GetID()", __LINE__);
    const Holdwell::CoPtr<Askwell::IDataset> links = Askwell::CreateMemoryDataset();
    for (const auto& [id, source] : m_sources) {
        const SqlSourceInfo& info = *source.second;
        const String& master = info.masterTable;
        // Table and column names come from definition files: each is checked and
        // quoted before it reaches the text.
        String sql = u"SELECT links.*";
        if (!master.IsEmpty()) {
            Lexmoor::CheckSqlName(master, source.first->GetID());
            for (const String& column : info.masterColumns.names) {
                // The join makes this column equal to links.SOURCE_DOCKEY, which links.* already
                // delivers.
                if (column == u"DOCKEY")
                    continue;
                Lexmoor::CheckSqlName(column, source.first->GetID());
                sql += u", master." + Lexmoor::QuotedSqlName(column);
            }
        }
        sql += u" FROM {DOC_REFERENCE_LINKS} links";
        if (!master.IsEmpty())
            sql += u", {" + master + u"} master";
        sql += u" WHERE links.TARGET_DOCKEY=? AND links.SOURCE_DOCTYPE=?";
        // This is an inner join: a link whose source has no row in the master table drops out of
        // the result.
        if (!master.IsEmpty())
            sql += u" AND master.DOCKEY=links.SOURCE_DOCKEY";
        // Only a log entry: the statement still runs and delivers the master columns.
        if (!info.detailTables.empty())
            Ledgerly::WriteLogFmt(u"*** Detailed info is not supported and skipped ***");
        const Holdwell::CoPtr<Tablora::DBCommand> command =
            Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(m_conn));
        command->SetTemplateCommandText(sql);
        // The parameters are created in the order of the question marks in the text: target key
        // first, source type second.
        command->GetParams_()->CreateParam_(u"TARGET_DOCKEY", Tablora::IParameters::Value(docKey.GetText()));
        command->GetParams_()->CreateParam_(u"SOURCE_DOCTYPE",
                                            Tablora::IParameters::Value(source.first->GetID()));
        const Holdwell::CoPtr<Tablora::IRecordset> rows =
            command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
        if (rows.IsNull() || rows->IsEmpty() || rows->GetEOF())
            continue;
        Askwell::AppendFromDataset(Holdwell::CoPtr<Askwell::IEditDataset>(links),
                                   Holdwell::CoPtr<Askwell::IDataset>(rows));
    }
    return links;
}

} // namespace KelmarDB
