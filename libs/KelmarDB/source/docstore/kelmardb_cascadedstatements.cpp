#include <kelmardb_cascadedstatements.h>
#include <kelmardb_dbdocument.h>
#include <kelmardb_dbdocumentservicebase.h>

#include <kelmardoc_block.h>
#include <kelmardoc_dociterationutils.h>

#include <Askwell_QueryParam.h>
#include <Faulter_Errors.h>
#include <KelmarDef_ChangeStamp.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_SqlDest.h>
#include <KelmarLtm_Parser.h>
#include <Ledgerly_LogFile.h>
#include <Lexmoor_SqlName.h>
#include <Tablora_Command.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <Textura_NumberText.h>

#include <platform/codepage.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace KelmarDB {

namespace {

constexpr const char* kFile = "source\\kelmardb_cascadedstatements";
constexpr int kSourceTextLimit = 255;

using String = Textura::StringT<char16_t>;
using Lexmoor::QuotedSqlName;
using QueryParamPtr = Holdwell::CoPtr<Askwell::IQueryParam>;
using ColumnDefPtrC = Holdwell::CoPtrC<Tablora::IColumnDef>;
using TableDefPtrC = Holdwell::CoPtrC<Tablora::ITableDef>;

void Assert(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, kFile, line);
}

Holdwell::CoPtr<Tablora::IConnection>
ConnectionOf(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment)
{
    return environment->GetService<Tablora::IConnectionProvider>()->GetConnection();
}

// Code units, not the linguistic order: a table is the master table only under
// its very name. Most names compared are copies of one text, which share its units.
bool SameName(const String& a, const String& b)
{
    const int length = a.Length();
    if (length != b.Length())
        return false;
    return a.c_str() == b.c_str() || Textura::StrCompareBinary(a.c_str(), length, b.c_str(), length) == 0;
}

vosk::ArrayT<ColumnDefPtrC> ColumnsOf(const TableDefPtrC& table)
{
    vosk::ArrayT<ColumnDefPtrC> columns;
    vosk::ArrayInserterT<ColumnDefPtrC> into(&columns);
    table->GetColumnDefs(into);
    return columns;
}

QueryParamPtr Param(const String& name, const Askwell::QueryValue& value)
{
    return QueryParamPtr(Askwell::QueryParam::Create(name, value));
}

} // namespace

// ---- save plans --------------------------------------------------------------------
//
// What the saves of one document type read from its definitions, the same for every
// document of the type: its table, each field definition's destinations with the
// facts a save asks of them, and the texts of the DELETEs of its detail rows. A
// thread keeps the plans of the latest eight types it saved and uses one while the
// definitions' change stamp stands where it stood when the plan was made; any change
// of a definition makes the next save read them again. What a plan took from the
// catalogue is checked against the table definitions the catalogue hands out at each
// use, so that a catalogue read again gets texts of its own.

SavePlan::SavePlan(Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef_, std::uint64_t stamp_)
    : documentDef(std::move(documentDef_)), stamp(stamp_), master(documentDef->GetSqlDest())
{}

SavePlan::~SavePlan() = default;

const SavePlan::Field& SavePlan::FieldOf(const KelmarDef::FieldDef& def)
{
    const auto found = m_Fields.find(&def);
    if (found != m_Fields.end())
        return found->second.second;
    Field field;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = def.GetDefinitionSet();
    for (auto dests = def.GetSqlDestsIterator(); !dests.AtEnd(); dests.Next()) {
        Dest dest;
        dest.dest = dests.c_At();
        const String table = dest.dest->GetTableName();
        dest.table = table.IsEmpty() ? master : table;
        dest.column = dest.dest->GetColumnName();
        dest.master = SameName(dest.table, master);
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> other;
        if (!dest.master && set && set->FindDocumentDefBySqlDest(dest.table, other)) {
            dest.otherMaster = true;
            dest.otherType = other->GetID();
        }
        field.dests.push_back(std::move(dest));
    }
    // The definition is held, so that its address is never another's while the
    // plan is kept.
    auto& entry = m_Fields[&def];
    entry.first = def.Self();
    entry.second = std::move(field);
    return entry.second;
}

namespace {

std::vector<std::shared_ptr<SavePlan>>& KeptPlans()
{
    thread_local std::vector<std::shared_ptr<SavePlan>> kept; // the latest last
    return kept;
}

} // namespace

std::shared_ptr<SavePlan> SavePlan::For(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef)
{
    constexpr std::size_t kKept = 8;
    std::vector<std::shared_ptr<SavePlan>>& kept = KeptPlans();
    const std::uint64_t stamp = KelmarDef::GetChangeStamp();
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if ((*it)->documentDef.Get() != documentDef.Get())
            continue;
        // A plan in use elsewhere stays as it is; the kept one is replaced.
        if ((*it)->stamp != stamp)
            *it = std::make_shared<SavePlan>(documentDef, stamp);
        return *it;
    }
    if (kept.size() == kKept)
        kept.erase(kept.begin());
    kept.push_back(std::make_shared<SavePlan>(documentDef, stamp));
    return kept.back();
}

void SavePlan::ForgetAll()
{
    KeptPlans().clear();
}

// ---- query sets --------------------------------------------------------------------

void AppendQuerySetRow(QuerySet& set, const String& text, int columnCount, const QueryParamRow& row)
{
    Tablora::QueryParamRows rows;
    if (set.Lookup(text, rows) && !rows.IsNull()) {
        rows->AddRow(row);
        return;
    }
    // A new entry joins the set only with its first row: a refused row leaves no
    // entry behind that would run without parameters.
    rows = Tablora::QueryParamRows(new vosk::Array2T<QueryParamPtr>(columnCount, 0));
    rows->AddRow(row);
    set.Set(text, rows);
    Assert(set.Lookup(text, rows) && !rows.IsNull(), "!pQueryParams2.IsEmpty()", __LINE__);
}

// ---- detail rows -------------------------------------------------------------------

namespace {

// The entries of a thread's finished detail rows, emptied but with the room of their
// values: a save makes the same few entries every time, and takes them from here
// instead of allocating each entry and its values anew.
struct SpareTables
{
    std::list<DetailRows::Table> tables;
    ~SpareTables() { gone = true; }
    static inline thread_local bool gone = false;
};

SpareTables* ThreadSpareTables()
{
    thread_local SpareTables spare;
    return SpareTables::gone ? nullptr : &spare;
}

} // namespace

DetailRows::~DetailRows()
{
    constexpr std::size_t kSpare = 8;
    SpareTables* spare = m_Tables.empty() ? nullptr : ThreadSpareTables();
    if (!spare)
        return;
    while (!m_Tables.empty() && spare->tables.size() < kSpare) {
        Table& table = m_Tables.front();
        table.values.clear();
        table.text = String();
        table.names.reset();
        spare->tables.splice(spare->tables.end(), m_Tables, m_Tables.begin());
    }
}

DetailRows::Table& DetailRows::TableOf(const String& text,
                                       const std::shared_ptr<const std::vector<String>>& names)
{
    for (Table& table : m_Tables)
        if (SameName(table.text, text))
            return table;
    if (SpareTables* spare = ThreadSpareTables(); spare && !spare->tables.empty()) {
        m_Tables.splice(m_Tables.end(), spare->tables, spare->tables.begin());
        Table& table = m_Tables.back();
        table.text = text;
        table.names = names;
        return table;
    }
    m_Tables.push_back(Table{text, names, {}});
    return m_Tables.back();
}

void DetailRows::AppendTo(QuerySet& set) const
{
    for (const Table& table : m_Tables) {
        const std::vector<String>& names = *table.names;
        const std::size_t count = names.size();
        for (std::size_t first = 0; first < table.values.size(); first += count) {
            const QueryParamRow params(new Askwell::QueryParamArray);
            params->Reserve(static_cast<int>(count));
            for (std::size_t i = 0; i < count; ++i)
                params->Add(Param(names[i], table.values[first + i]));
            AppendQuerySetRow(set, table.text, static_cast<int>(count), params);
        }
    }
}

// ---- the delete composer -----------------------------------------------------------

DeleteSqlDestStatementComposer::DeleteSqlDestStatementComposer(
    Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef)
    : m_pEnvironment(std::move(environment)), m_pDocumentDef(std::move(documentDef))
{
    m_pConnection = ConnectionOf(m_pEnvironment);
    m_pTableDefs = m_pConnection->GetTableDefs();
}

void DeleteSqlDestStatementComposer::AppendStatements(QuerySet& set, const String& criteria,
                                                      const QueryParamRow& params) const
{
    EachText_(criteria, [&](const String& text) { AppendQuerySetRow(set, text, 1, params); });
}

void DeleteSqlDestStatementComposer::AppendStatements(DetailRows& rows, const String& criteria,
                                                      const String& name,
                                                      const DetailRows::Value& value) const
{
    // The one name of every row, held as the rows' tables hold their names: the list
    // of the name last given is kept by the thread, as every save of a stored document
    // deletes by the same name.
    thread_local std::shared_ptr<const std::vector<String>> kept;
    EachText_(criteria, [&](const String& text) {
        if (!kept || !SameName(kept->front(), name))
            kept = std::make_shared<const std::vector<String>>(1, name);
        rows.TableOf(text, kept).values.push_back(value);
    });
}

template <class Each>
void DeleteSqlDestStatementComposer::EachText_(const String& criteria, const Each& each) const
{
    Assert(!criteria.IsEmpty(), "!strSQLCriteria.IsEmpty()", __LINE__);
    const std::shared_ptr<SavePlan> plan = SavePlan::For(m_pDocumentDef);
    const auto current = [&](const SavePlan::Deletes& kept) {
        if (!SameName(kept.criteria, criteria))
            return false;
        for (const auto& [name, def] : kept.tables) {
            TableDefPtrC now;
            m_pTableDefs->FindTableDef(name, now);
            if (now.Get() != def.Get())
                return false;
        }
        return true;
    };
    auto kept = std::find_if(plan->deletes.begin(), plan->deletes.end(), current);
    if (kept == plan->deletes.end()) {
        plan->deletes.erase(
            std::remove_if(plan->deletes.begin(), plan->deletes.end(),
                           [&](const SavePlan::Deletes& d) { return SameName(d.criteria, criteria); }),
            plan->deletes.end());
        plan->deletes.push_back(Compose_(criteria));
        kept = std::prev(plan->deletes.end());
    }
    for (const String& text : kept->texts)
        each(text);
}

SavePlan::Deletes DeleteSqlDestStatementComposer::Compose_(const String& criteria) const
{
    SavePlan::Deletes out;
    out.criteria = criteria;
    const String master = m_pDocumentDef->GetSqlDest();
    String select = u"SELECT DOCKEY FROM {";
    select += master;
    select += u"} WHERE ";
    select += criteria;
    vosk::ArrayT<Holdwell::CoPtr<KelmarDef::ISegment>> segments;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarDef::ISegment>> into(&segments);
    m_pDocumentDef->GetSegments(into);
    for (int i = 0; i < segments.Count(); ++i) {
        for (auto tables = segments[i]->GetSqlDestTablesIterator(); !tables.AtEnd(); tables.Next()) {
            const Holdwell::AutoPtr<KelmarDef::SqlDestTable> table = tables.c_At();
            const String& name = table->GetTableName();
            // The master row is updated, never deleted here.
            if (name.IsEmpty() || SameName(name, master))
                continue;
            String keyColumn = table->GetDocKeyColumn();
            if (keyColumn.IsEmpty())
                continue;
            TableDefPtrC def;
            m_pTableDefs->FindTableDef(name, def);
            out.tables.emplace_back(name, def);
            if (!def || !def->TableExists())
                continue;
            ColumnDefPtrC known;
            if (def->FindColumnDef(keyColumn, known))
                keyColumn = known->GetName();
            const String quoted = QuotedSqlName(keyColumn);
            String text;
            text.PreAlloc(name.Length() + quoted.Length() + select.Length() + 27);
            text += u"DELETE FROM {";
            text += name;
            text += u"} WHERE ";
            text += quoted;
            text += u" IN (";
            text += select;
            text += u')';
            out.texts.push_back(std::move(text));
        }
    }
    return out;
}

// ---- field destinations ------------------------------------------------------------

namespace {

// Whether `table` is the master table of the field's document type.
bool IsMasterTableOf(const KelmarDoc::Field& field, const String& table)
{
    const Holdwell::AutoPtrC<KelmarDoc::Document> document = field.GetDocument();
    return document && document->GetDocumentDef() &&
           SameName(table, document->GetDocumentDef()->GetSqlDest());
}

} // namespace

FieldSqlDest::FieldSqlDest(FieldPtrC field, const String& tableName, const String& columnName,
                           const String& qualifier, vosk::IteratorT_<String> sourceFields, bool sortValues,
                           bool removeDuplicateValues, int sequenceNumber, int blockPosition,
                           int parentFieldPosition)
    : FieldSqlDest(field, tableName, columnName, qualifier, std::move(sourceFields), sortValues,
                   removeDuplicateValues, sequenceNumber, blockPosition, parentFieldPosition,
                   IsMasterTableOf(*field, tableName))
{}

FieldSqlDest::FieldSqlDest(FieldPtrC field, const String& tableName, const String& columnName,
                           const String& qualifier, vosk::IteratorT_<String> sourceFields, bool sortValues,
                           bool removeDuplicateValues, int sequenceNumber, int blockPosition,
                           int parentFieldPosition, bool masterTable)
{
    Reset_(std::move(field), tableName, columnName, qualifier, std::move(sourceFields), sortValues,
           removeDuplicateValues, sequenceNumber, blockPosition, parentFieldPosition, masterTable);
}

void FieldSqlDest::Reset_(FieldPtrC field, const String& tableName, const String& columnName,
                          const String& qualifier, vosk::IteratorT_<String> sourceFields, bool sortValues,
                          bool removeDuplicateValues, int sequenceNumber, int blockPosition,
                          int parentFieldPosition, bool masterTable)
{
    m_pField = std::move(field);
    m_strTableName = tableName;
    m_strColumnName = columnName;
    m_strQualifier = qualifier;
    m_bSortValues = sortValues;
    m_bRemoveDuplicateValues = removeDuplicateValues;
    m_nSequenceNumber = sequenceNumber;
    m_bMasterTable = masterTable;
    m_nBlockPosition = blockPosition;
    m_nParentFieldPosition = -1;
    if (m_SourceFields.Count() > 0)
        m_SourceFields.Empty();
    for (; !sourceFields.AtEnd(); sourceFields.Next())
        m_SourceFields.Add(sourceFields.c_At());
    // The field holds its definition: no count is taken for a look at it.
    const KelmarDef::FieldDef* def = m_pField->GetFieldDef_();
    if (!(def && def->GetSqlDestIgnoreParent())) {
        m_pParentField = m_pField->GetParentField();
        if (m_pParentField)
            m_nParentFieldPosition = parentFieldPosition;
    } else if (m_pParentField) {
        m_pParentField = nullptr;
    }
}

void FieldSqlDest::ReleaseFields_()
{
    m_pField = nullptr;
    m_pParentField = nullptr;
}

namespace {

// The records of one destination hold copies of one text, which share its units:
// those are equal without the linguistic comparison.
int CompareNames(const String& a, const String& b)
{
    return a.c_str() == b.c_str() && a.Length() == b.Length() ? 0 : a.Compare(b);
}

} // namespace

int FieldSqlDest::Compare(const FieldSqlDest& a, const FieldSqlDest& b)
{
    if (a.m_bMasterTable != b.m_bMasterTable)
        return a.m_bMasterTable ? -1 : 1;
    if (const int c = CompareNames(a.m_strTableName, b.m_strTableName))
        return c;
    if (a.m_nBlockPosition != b.m_nBlockPosition)
        return a.m_nBlockPosition < b.m_nBlockPosition ? -1 : 1;
    if (a.m_nParentFieldPosition != b.m_nParentFieldPosition)
        return a.m_nParentFieldPosition < b.m_nParentFieldPosition ? -1 : 1;
    if (const int c = CompareNames(a.m_strColumnName, b.m_strColumnName))
        return c;
    if (const int c = CompareNames(a.m_strQualifier, b.m_strQualifier))
        return c;
    // Equal places keep document order: of two values for one master column the
    // first one is the one a reader would expect.
    return a.m_nSequenceNumber < b.m_nSequenceNumber ? -1 : a.m_nSequenceNumber > b.m_nSequenceNumber ? 1 : 0;
}

// ---- column values -----------------------------------------------------------------

FieldValuesGroup::FieldValuesGroup(bool sortValues, bool removeDuplicateValues)
    : m_bSortValues(sortValues), m_bRemoveDuplicateValues(removeDuplicateValues)
{}

void FieldValuesGroup::Add(int sequenceNumber, const String& text)
{
    if (m_bHasFirst) {
        if (sequenceNumber == m_nFirst) {
            m_FirstText = text;
            return;
        }
        Spill_();
    } else if (m_Values.IsEmpty()) {
        m_bHasFirst = true;
        m_nFirst = sequenceNumber;
        m_FirstText = text;
        return;
    }
    m_Values.Set(sequenceNumber, text);
}

void FieldValuesGroup::Spill_() const
{
    if (!m_bHasFirst)
        return;
    m_bHasFirst = false;
    m_Values.Set(m_nFirst, m_FirstText);
    m_FirstText.Empty();
}

void FieldValuesGroup::Rebuild_(std::vector<vosk::PairT<int, String>>& entries)
{
    m_Values.RemoveAll();
    for (const auto& entry : entries)
        m_Values.Set(entry.first, entry.second);
}

namespace {

std::vector<vosk::PairT<int, String>> EntriesOf(const vosk::OrderedMapT<int, String>& values)
{
    std::vector<vosk::PairT<int, String>> entries;
    for (vosk::OrderedMapIteratorT<int, String> it(&values); !it.AtEnd(); it.Next())
        entries.push_back(it.cref_At());
    return entries;
}

} // namespace

void FieldValuesGroup::SortByValue()
{
    auto entries = EntriesOf(GetValues());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.second.Compare(b.second) < 0; });
    Rebuild_(entries);
}

void FieldValuesGroup::RemoveDuplicates()
{
    auto entries = EntriesOf(GetValues());
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const auto& a, const auto& b) { return a.second.Compare(b.second) == 0; }),
                  entries.end());
    Rebuild_(entries);
}

void FieldValuesGroup::SortBySequence()
{
    auto entries = EntriesOf(GetValues());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Rebuild_(entries);
}

void FieldValuesGroup::Reorder()
{
    // No order to make of one value, and most columns get one.
    if (GetCount() < 2)
        return;
    if (m_bSortValues) {
        SortByValue();
        if (m_bRemoveDuplicateValues)
            RemoveDuplicates();
    } else {
        SortBySequence();
    }
}

namespace {

// Which part of a time range a qualifier names: 0 none, 1 start, 2 end, 3 both.
int RangePart(const String& qualifier)
{
    if (qualifier.CompareIC(String(u"StartDate")) == 0)
        return 1;
    if (qualifier.CompareIC(String(u"EndDate")) == 0)
        return 2;
    if (qualifier.CompareIC(String(u"Union")) == 0)
        return 3;
    return 0;
}

String RangeText(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment, const String& text, int part)
{
    KelmarLtm::CompilationContext context;
    context.SetLanguage(environment->GetService<KelmarDef::IDefinitionSet>()->GetLanguage());
    KelmarLtm::Parser parser;
    KelmarLtm::TimeRange range;
    Faulter::ExceptionInfoPtr error;
    if (!parser.Run(range, text, context, error))
        return String();
    const String start = range.GetStartDate().NormalizedString();
    const String end = range.GetEndDate().NormalizedString();
    return part == 1 ? start : part == 2 ? end : start + u"-" + end;
}

// Appends `value` (when not empty) after `separator`; true once the text is long
// enough to stop.
bool AppendPart(String& text, const String& value, const char16_t* separator)
{
    if (text.IsEmpty()) {
        text = value; // the first part is taken over, not appended
    } else if (!value.IsEmpty()) {
        text += separator;
        text += value;
    }
    return text.Length() >= kSourceTextLimit;
}

} // namespace

String GetSqlValue(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment, const FieldSqlDest& record)
{
    const FieldSqlDest::FieldPtrC& field = record.GetField();
    if (field->IsKeyField())
        return field->GetBlock()->GetKey().GetText();
    String value = field->GetPlainValue();
    // Most values have no space at either end, and trimming would change nothing.
    const int length = value.Length();
    if (length == 0 || Textura::IsSpace(value[0]) || Textura::IsSpace(value[length - 1]))
        value.Trim(zunt::MatchFuncT<char16_t>(&Textura::IsSpace));
    if (field->GetType() == KelmarDef::ttTimeRange) {
        if (const int part = RangePart(record.GetQualifier()))
            return RangeText(environment, value, part);
    }
    if (!value.IsEmpty() || !field->IsGroup())
        return value;
    if (record.HasSourceFields()) {
        const vosk::ArrayT<String>& sources = record.GetSourceFields();
        for (int i = 0; i < sources.Count(); ++i) {
            KelmarDoc::FieldPtrC child;
            if (field->FindChildField(sources[i], child, false) &&
                AppendPart(value, child->GetPlainValue(), u" - "))
                break;
        }
    } else if (field->GetFieldDef()->GetConcatenateValues()) {
        for (int i = 0; i < field->GetChildFieldCount(); ++i)
            if (AppendPart(value, field->GetChildField(i)->GetPlainValue(), u","))
                break;
    }
    return value;
}

String GetColumnText(FieldValuesGroup& group, const ColumnDefPtrC& column,
                     const Holdwell::CoPtrC<Tablora::IConnection>& connection)
{
    group.Reorder();
    // One value is the text whether the column joins its texts or not.
    if (const String* single = group.GetSingle())
        return DBDocumentServiceBase::FitStringToColumn(*single, column, connection);
    // A string column joins the texts in their order, any other takes the first.
    const bool joined = column->IsString();
    String text;
    for (vosk::OrderedMapIteratorT<int, String> it(&group.GetValues()); !it.AtEnd(); it.Next()) {
        if (!joined) {
            text = it.cref_At().second;
            break;
        }
        AppendPart(text, it.cref_At().second, u",");
    }
    return DBDocumentServiceBase::FitStringToColumn(text, column, connection);
}

String LeadingIntegerText(const String& text)
{
    const char16_t* p = text.c_str();
    const char16_t* const end = p + text.Length();
    while (p < end && Textura::IsSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == u'-' || *p == u'+'))
        negative = *p++ == u'-';
    // The magnitude stays at the limit of its sign once it reaches it.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : std::uint64_t(INT64_MAX);
    std::uint64_t magnitude = 0;
    for (; p < end && *p >= u'0' && *p <= u'9'; ++p) {
        const std::uint64_t digit = static_cast<std::uint64_t>(*p - u'0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (magnitude == 0)
        return String(u"0");
    // Into a buffer that holds any 64-bit magnitude and its sign.
    char16_t digits[24];
    Textura::StringInserterT<char16_t> out(digits, 24);
    if (negative)
        out.Put(u'-');
    out.PutUInt(magnitude, 10, false);
    // A text that is its number already, as most are, is handed back itself.
    const int length = out.GetLength();
    if (length == text.Length() && std::equal(digits, digits + length, text.c_str()))
        return text;
    return String(digits, length);
}

// ---- the master statement ----------------------------------------------------------

MasterTableSaveStatement::MasterTableSaveStatement(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                                                   const Holdwell::AutoPtrC<DBDocument>& document)
    : m_pEnvironment(std::move(environment)), m_strTableName(document->GetDocumentDef()->GetSqlDest()),
      m_DocKey(document->GetKey())
{
    Initialize();
}

MasterTableSaveStatement::MasterTableSaveStatement(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                                                   const String& tableName, const KelmarDef::DocKey& key)
    : m_pEnvironment(std::move(environment)), m_strTableName(tableName), m_DocKey(key)
{
    Initialize();
}

// ---- master-table columns ----------------------------------------------------------

namespace {

// What a save reads from a table definition, kept per thread for the latest eight
// definitions (the latest last). The definition is held, so that a catalogue read
// again, which hands out new ones, gets facts of its own.
template <class Facts, class Read>
std::shared_ptr<const Facts> KeptForTable(std::vector<std::shared_ptr<const Facts>>& kept,
                                          const TableDefPtrC& table, Read read)
{
    constexpr std::size_t kKept = 8;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        if ((*it)->def.Get() == table.Get())
            return *it;
    if (kept.size() == kKept)
        kept.erase(kept.begin());
    kept.push_back(std::make_shared<const Facts>(read()));
    return kept.back();
}

MasterTableColumns ReadMasterTableColumns(const TableDefPtrC& table)
{
    MasterTableColumns out;
    out.def = table;
    const vosk::ArrayT<ColumnDefPtrC> columns = ColumnsOf(table);
    for (int i = 0; i < columns.Count(); ++i) {
        const ColumnDefPtrC& column = columns[i];
        if (!DBDocumentServiceBase::IsStandardColumn(column->GetName()) &&
            (column->IsInteger() || column->IsString()))
            out.presets.push_back(column);
    }
    const auto find = [&](const char16_t* name) {
        ColumnDefPtrC column;
        table->FindColumnDef(name, column);
        return column;
    };
    out.hasDocKey = table->ColumnExists(u"DOCKEY");
    out.lockState = find(u"LOCKSTATE");
    out.lockSessionID = find(u"LOCKSESSIONID");
    out.lockDate = find(u"LOCKDATE");
    out.blobLen = find(u"BLOBLEN");
    out.blobEncoding = find(u"BLOBENCODING");
    out.blob = find(u"BLOB");
    out.docTitle = find(u"DOCTITLE");
    out.blockCount = find(u"BLOCKCOUNT");
    out.minBlockKey = find(u"MINBLOCKKEY");
    out.maxBlockKey = find(u"MAXBLOCKKEY");
    out.crDate = find(u"CRDATE");
    out.creatorID = find(u"CREATORID");
    out.chDate = find(u"CHDATE");
    out.changerID = find(u"CHANGERID");
    out.ownerID = find(u"OWNERID");
    out.status = find(u"STATUS");
    out.sync = find(u"SYNC");
    return out;
}

} // namespace

std::shared_ptr<const MasterTableColumns> GetMasterTableColumns(const TableDefPtrC& table)
{
    Assert(!table.IsNull(), "!tableDef.IsEmpty()", __LINE__);
    thread_local std::vector<std::shared_ptr<const MasterTableColumns>> kept;
    return KeptForTable(kept, table, [&] { return ReadMasterTableColumns(table); });
}

// ---- the master statement, continued -----------------------------------------------

// The containers of the columns, names and values a thread's statements set, kept
// with their room from one statement to the next, so that a save allocates none of
// them; a statement made while another holds them has containers of its own.
struct MasterTableSaveStatement::KeptStorage
{
    vosk::ArrayT<ColumnDefPtrC> columns;
    std::vector<String> names;
    std::vector<Value> values;
    bool held = false;
};

MasterTableSaveStatement::~MasterTableSaveStatement()
{
    if (!m_pKeptStorage)
        return;
    // Handed back empty: the definitions and values go now, the room stays.
    KeptStorage& kept = *m_pKeptStorage;
    m_Columns.Empty();
    m_Names.clear();
    m_Values.clear();
    m_Columns.Swap(kept.columns);
    m_Names.swap(kept.names);
    m_Values.swap(kept.values);
    kept.held = false;
}

void MasterTableSaveStatement::Initialize()
{
    m_pConnection = ConnectionOf(m_pEnvironment);
    const bool found = m_pConnection->GetTableDefs()->FindTableDef(m_strTableName, m_pTableDef);
    Assert(found && !m_pTableDef.IsNull(), "!m_pTableDef.IsEmpty()", __LINE__);
    const std::shared_ptr<const MasterTableColumns> columns = GetMasterTableColumns(m_pTableDef);
    m_pTableColumns = columns;
    m_pLayout = columns->lastRun;
    m_nFollowed = 0;
    // The kept containers are taken once the table is known: a constructor that
    // raises before would leave them held, and the thread without them from then on.
    if (!m_pKeptStorage && m_Columns.Count() == 0 && m_Names.empty() && m_Values.empty()) {
        thread_local KeptStorage kept;
        if (!kept.held) {
            kept.held = true;
            m_Columns.Swap(kept.columns);
            m_Names.swap(kept.names);
            m_Values.swap(kept.values);
            m_pKeptStorage = &kept;
        }
    }
    // A save sets some twenty columns; most tables have no more.
    const std::size_t reserved = columns->presets.size() + 20;
    m_Columns.Reserve(static_cast<int>(reserved));
    m_Names.reserve(reserved);
    m_Values.reserve(reserved);
    // A mapped column that the document no longer fills is overwritten, not left
    // with its old content. Every save sets them: a thread makes the two values once.
    thread_local const Value kZero(0);
    thread_local const Value kBlank(String(u" "));
    for (const ColumnDefPtrC& column : columns->presets)
        SetAt(column, column->IsInteger() ? kZero : kBlank);
}

namespace {

// One of 64 bits for a column name (its length and its first and last units) and one
// for a column definition's address: a set without a name's or an address's bit
// holds no such column, which spares a save the looks along the columns set so far
// for the twenty new columns it sets.
std::uint64_t NameBit(const char16_t* units, int length)
{
    const unsigned key =
        length == 0 ? 0u : static_cast<unsigned>(length) * 7u + units[0] * 3u + units[length - 1];
    return std::uint64_t(1) << (key & 63u);
}

std::uint64_t ColumnBit(const void* column)
{
    const auto address = reinterpret_cast<std::uintptr_t>(column);
    return std::uint64_t(1) << (((address >> 4) ^ (address >> 10)) & 63u);
}

} // namespace

int MasterTableSaveStatement::IndexOf_(const String& name) const
{
    const int length = name.Length();
    const char16_t* const units = name.c_str();
    if ((m_NameBits & NameBit(units, length)) == 0)
        return -1;
    const int count = ColumnCount();
    for (int i = 0; i < count; ++i) {
        const String& held = NameAt_(i);
        // Most names differ in length or in their first unit.
        if (held.Length() == length && (length == 0 || held[0] == units[0]) && SameName(held, name))
            return i;
    }
    return -1;
}

void MasterTableSaveStatement::SetAt(const ColumnDefPtrC& column, const Value& value)
{
    // The statements of a table mostly set the columns of the one before in its order.
    // While this one has set the first columns of that layout, the layout's next
    // column is new here, under the name it had there: it is taken without a look
    // along the columns set so far, and its definition and name stay the layout's.
    const int count = ColumnCount();
    const std::size_t next = static_cast<std::size_t>(count);
    if (m_pLayout && m_nFollowed == count && next < m_pLayout->columns.size() &&
        m_pLayout->columns[next].Get() == column.Get()) {
        m_ColumnBits |= m_pLayout->bits[next].first;
        m_NameBits |= m_pLayout->bits[next].second;
        m_Values.push_back(value);
        ++m_nFollowed;
        return;
    }
    // A column set again is mostly the one set before: its definition is at hand.
    const std::uint64_t columnBit = ColumnBit(column.Get());
    if (m_ColumnBits & columnBit) {
        for (int i = 0; i < count; ++i) {
            if (ColumnAt_(i).Get() == column.Get()) {
                m_Values[static_cast<std::size_t>(i)] = value;
                return;
            }
        }
    }
    String name = column->GetName();
    if (const int at = IndexOf_(name); at >= 0) {
        m_Values[static_cast<std::size_t>(at)] = value;
        return;
    }
    Append_(column, std::move(name), value);
}

void MasterTableSaveStatement::Append_(const ColumnDefPtrC& column, String name, const Value& value)
{
    m_ColumnBits |= ColumnBit(column.Get());
    m_NameBits |= NameBit(name.c_str(), name.Length());
    m_Columns.Add(column);
    m_Names.push_back(std::move(name));
    m_Values.push_back(value);
}

void MasterTableSaveStatement::KeepLayout_() const
{
    // A statement that set the very layout still kept leaves it as it is.
    const int count = ColumnCount();
    if (!m_pTableColumns || (m_pLayout && m_pTableColumns->lastRun == m_pLayout && m_nFollowed == count &&
                             m_pLayout->columns.size() == static_cast<std::size_t>(count)))
        return;
    auto layout = std::make_shared<MasterTableColumns::Layout>();
    layout->columns.reserve(static_cast<std::size_t>(count));
    layout->names.reserve(static_cast<std::size_t>(count));
    layout->bits.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const String& name = NameAt_(i);
        layout->columns.push_back(ColumnAt_(i));
        layout->names.push_back(name);
        layout->bits.emplace_back(ColumnBit(ColumnAt_(i).Get()), NameBit(name.c_str(), name.Length()));
    }
    m_pTableColumns->lastRun = std::move(layout);
}

bool MasterTableSaveStatement::HoldsColumn(const ColumnDefPtrC& column) const
{
    if (m_ColumnBits & ColumnBit(column.Get()))
        for (int i = 0; i < ColumnCount(); ++i)
            if (ColumnAt_(i).Get() == column.Get())
                return true;
    return IndexOf_(column->GetName()) >= 0;
}

void MasterTableSaveStatement::EmptyColumns()
{
    m_Columns.Empty();
    m_Names.clear();
    m_Values.clear();
    m_ColumnBits = 0;
    m_NameBits = 0;
    m_nFollowed = 0;
}

MasterTableSaveStatement::ColumnDefPtrC MasterTableSaveStatement::GetColumnDef(int index) const
{
    return ColumnAt_(index);
}

MasterTableSaveStatement::String MasterTableSaveStatement::GetColumnName(int index) const
{
    return NameAt_(index);
}

MasterTableSaveStatement::Value MasterTableSaveStatement::GetColumnValue(int index) const
{
    return m_Values[static_cast<std::size_t>(index)];
}

MasterTableSaveStatement::String MasterTableSaveStatement::InsertText_() const
{
    String names = u"DOCKEY";
    String markers = u"?";
    for (int i = 0; i < ColumnCount(); ++i) {
        names += u", " + QuotedSqlName(NameAt_(i));
        markers += u", ?";
    }
    return u"INSERT INTO {" + m_strTableName + u"} (" + names + u") VALUES (" + markers + u")";
}

MasterTableSaveStatement::String MasterTableSaveStatement::UpdateText_() const
{
    String text = u"UPDATE {" + m_strTableName + u"} SET ";
    for (int i = 0; i < ColumnCount(); ++i) {
        if (i > 0)
            text += u", ";
        text += QuotedSqlName(NameAt_(i)) + u"=?";
    }
    return text + u" WHERE DOCKEY=?";
}

void MasterTableSaveStatement::GenerateInsertCommand(Tablora::ICommand& command) const
{
    command.SetTemplateCommandText(InsertText_());
    BindValues_(command, true);
}

void MasterTableSaveStatement::GenerateUpdateCommand(Tablora::ICommand& command) const
{
    command.SetTemplateCommandText(UpdateText_());
    BindValues_(command, false);
}

// The values in the order of the text's markers, each with its column's name: the
// key first for an INSERT, last for an UPDATE.
template <class Each>
void MasterTableSaveStatement::ForEachValue_(bool insert, const Each& each) const
{
    thread_local const String kDocKey(u"DOCKEY");
    const Value key(m_DocKey.GetText());
    if (insert)
        each(kDocKey, key);
    for (int i = 0; i < ColumnCount(); ++i)
        each(NameAt_(i), m_Values[static_cast<std::size_t>(i)]);
    if (!insert)
        each(kDocKey, key);
}

void MasterTableSaveStatement::BindValues_(Tablora::ICommand& command, bool insert) const
{
    Tablora::IParameters* params = command.GetParams_();
    ForEachValue_(insert, [&](const String& name, const Value& value) { params->CreateParam_(name, value); });
}

void MasterTableSaveStatement::ExecuteInsertCommand() const
{
    const Holdwell::CoPtr<Tablora::DBCommand> command =
        Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(m_pConnection));
    GenerateInsertCommand(*command);
    command->Execute();
}

void MasterTableSaveStatement::ExecuteUpdateCommand() const
{
    const Holdwell::CoPtr<Tablora::DBCommand> command =
        Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(m_pConnection));
    GenerateUpdateCommand(*command);
    command->Execute();
}

void MasterTableSaveStatement::ExecuteInsertCommand(MasterCommandCache& cache) const
{
    Execute_(cache, true);
}

void MasterTableSaveStatement::ExecuteUpdateCommand(MasterCommandCache& cache) const
{
    Execute_(cache, false);
}

void MasterTableSaveStatement::Execute_(MasterCommandCache& cache, bool insert) const
{
    const int count = ColumnCount();
    const bool followed =
        m_pLayout && m_nFollowed == count && m_pLayout->columns.size() == static_cast<std::size_t>(count);
    // The names in order: those of the layout where they are all its own, listed only
    // for a statement that followed the layout part of the way.
    std::optional<std::vector<String>> listed;
    if (!followed && m_nFollowed > 0) {
        listed.emplace();
        listed->reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            listed->push_back(NameAt_(i));
    }
    const std::vector<String>& names = followed ? m_pLayout->names : listed ? *listed : m_Names;
    MasterCommandCache::Lease command =
        cache.TakeColumns(MasterCommandCache::ConnectionPtrC(m_pConnection), m_pConnection->GetTableDefs(),
                          m_strTableName, insert, names, followed ? m_pLayout : nullptr);
    if (command.Command().IsNull()) {
        command.SetCommand(Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(m_pConnection)));
        command->SetTemplateCommandText(insert ? InsertText_() : UpdateText_());
    }
    // The values go straight to the markers: the kept command's places take them
    // by position, over the texts of the last save.
    Tablora::BoundValues& bound = command->GetBoundValues_();
    if (bound.Count() != count + 1)
        bound.Resize(count + 1);
    int at = 0;
    ForEachValue_(insert, [&](const String& name, const Value& value) { command->Bind(at++, name, value); });
    command->ExecuteBound();
    KeepLayout_();
    command.Keep();
}

// ---- kept master commands ----------------------------------------------------------

MasterCommandCache::MasterCommandCache() = default;

MasterCommandCache::~MasterCommandCache() = default;

namespace {

bool SameColumns(const std::vector<MasterCommandCache::String>& a,
                 const std::vector<MasterCommandCache::String>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameName(a[i], b[i]))
            return false;
    return true;
}

} // namespace

MasterCommandCache::Lease::Lease(Lease&& other) noexcept
    : m_Cache(other.m_Cache), m_Entry(std::exchange(other.m_Entry, std::nullopt)),
      m_Key(std::move(other.m_Key)), m_pCommand(std::move(other.m_pCommand)), m_bDone(other.m_bDone)
{
    other.m_bDone = true;
}

MasterCommandCache::Lease::~Lease()
{
    if (m_bDone || !m_Entry)
        return;
    const std::lock_guard<std::mutex> lock(m_Cache.m_Mutex);
    m_Cache.m_Entries.erase(*m_Entry);
}

void MasterCommandCache::Lease::Keep()
{
    if (m_bDone)
        return;
    m_bDone = true;
    std::list<Entry>& entries = m_Cache.m_Entries;
    const std::lock_guard<std::mutex> lock(m_Cache.m_Mutex);
    if (m_Entry) {
        // Back where the most recent stands.
        (*m_Entry)->inUse = false;
        entries.splice(entries.end(), entries, *m_Entry);
        return;
    }
    if (m_pCommand.IsNull())
        return;
    if (entries.size() >= kEntries) {
        const auto oldest =
            std::find_if(entries.begin(), entries.end(), [](const Entry& entry) { return !entry.inUse; });
        if (oldest == entries.end())
            return; // every entry in use: this one is not kept
        entries.erase(oldest);
    }
    entries.push_back(Entry{false, std::move(m_Key), std::move(m_pCommand)});
}

template <class Matches>
MasterCommandCache::Lease MasterCommandCache::Take_(const Matches& matches)
{
    Lease lease(*this);
    const std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto it = m_Entries.rbegin(); it != m_Entries.rend(); ++it) {
        if (it->inUse || !matches(it->key))
            continue;
        it->inUse = true;
        lease.m_Entry = std::prev(it.base());
        lease.m_pCommand = it->command;
        break;
    }
    return lease;
}

MasterCommandCache::Lease
MasterCommandCache::TakeColumns(const ConnectionPtrC& connection,
                                const Holdwell::CoPtr<Tablora::ITableDefs>& catalogue, const String& table,
                                bool insert, const std::vector<String>& columns,
                                const std::shared_ptr<const MasterTableColumns::Layout>& layout)
{
    Lease lease = Take_([&](Key& kept) {
        if (kept.statement || kept.connection.Get() != connection.Get() ||
            kept.catalogue.Get() != catalogue.Get() || kept.insert != insert ||
            !SameName(kept.table, table) ||
            (!(layout && kept.layout == layout) && !SameColumns(kept.columns, columns)))
            return false;
        if (layout)
            kept.layout = layout;
        return true;
    });
    if (!lease.m_Entry) {
        lease.m_Key = Key{connection, catalogue, table, insert, false, columns};
        lease.m_Key.layout = layout;
    }
    return lease;
}

MasterCommandCache::Lease MasterCommandCache::TakeStatement(const ConnectionPtrC& connection,
                                                            const String& text)
{
    const Holdwell::CoPtr<Tablora::ITableDefs> catalogue = connection->GetTableDefs();
    // A template is kept under its exact text: the linguistic comparison would be
    // slower and could call two different texts equal.
    Lease lease = Take_([&](const Key& kept) {
        return kept.statement && kept.connection.Get() == connection.Get() &&
               kept.catalogue.Get() == catalogue.Get() && SameName(kept.table, text);
    });
    if (lease.m_Entry) {
        if (!lease->GetParams_()->IsEmpty())
            lease->GetParams_()->Empty();
        return lease;
    }
    lease.m_Key = Key{connection, catalogue, text, false, true, {}};
    lease.SetCommand(Tablora::DBCommand::Create(connection));
    lease->SetTemplateCommandText(text);
    return lease;
}

void MasterCommandCache::ExecuteQuerySets(const ConnectionPtrC& connection, const QuerySet& sets)
{
    for (vosk::HashMapIteratorT<String, Tablora::QueryParamRows> it(&sets); !it.AtEnd(); it.Next()) {
        Lease command = TakeStatement(connection, it.cref_At().first);
        command->ExecuteRows(it.cref_At().second);
        command.Keep();
    }
}

void MasterCommandCache::ExecuteRows(const ConnectionPtrC& connection, const DetailRows& rows)
{
    // A query set runs its entries in the order of its hash map: rows of more than
    // one text go that way, so that they run in the same order.
    if (rows.GetTables().size() > 1) {
        QuerySet sets;
        rows.AppendTo(sets);
        ExecuteQuerySets(connection, sets);
        return;
    }
    for (const DetailRows::Table& table : rows.GetTables()) {
        Lease command = TakeStatement(connection, table.text);
        const std::vector<String>& names = *table.names;
        const std::size_t count = names.size();
        const int rowCount = table.RowCount();
        // As ICommand::ExecuteRows runs the rows of a query set, each bound anew, here
        // all of them by position into the command's kept values, run in one go.
        Tablora::BoundValues& bound = command->GetBoundValues_();
        if (bound.Count() != rowCount * static_cast<int>(count))
            bound.Resize(rowCount * static_cast<int>(count));
        std::size_t at = 0;
        for (int row = 0; row < rowCount; ++row)
            for (std::size_t i = 0; i < count; ++i, ++at)
                command->Bind(static_cast<int>(at), names[i], table.values[at]);
        command->ExecuteBoundRows(rowCount);
        command.Keep();
    }
}

int MasterCommandCache::Count() const
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<int>(m_Entries.size());
}

// ---- detail rows -------------------------------------------------------------------

InsertGroup::InsertGroup(const String& tableName, const KelmarDef::BlockKey& blockKey,
                         Holdwell::AutoPtrC<KelmarDoc::Field> parentField, const KelmarDoc::Block* block)
    : m_strTableName(tableName), m_BlockKey(blockKey), m_pBlock(block), m_pParentField(std::move(parentField))
{}

void InsertGroup::AddValue(const FieldSqlDest& record, const String& text, bool concatenate,
                           SegmentTable* memo)
{
    const KelmarDef::FieldDef* def = record.GetField()->GetFieldDef_();
    Holdwell::CoPtrC<KelmarDef::ISegment> segment = def->GetSegment();
    SegmentTable local;
    SegmentTable& known = memo ? *memo : local;
    // The fields of a table's rows mostly share their segment: its table is looked up
    // once.
    if (!segment) {
        known = SegmentTable();
    } else if (segment.Get() != known.segment.Get() || !SameName(known.table, m_strTableName)) {
        known.table = m_strTableName;
        known.found = segment->FindSqlDestTable(m_strTableName, known.def);
        known.segment = std::move(segment);
    }
    if (known.segment && known.found) {
        const KelmarDef::SqlDestTable& table = *known.def;
        if (!table.GetDocKeyColumn().IsEmpty())
            m_strDocKeyColumn = table.GetDocKeyColumn();
        if (!table.GetBlockKeyColumn().IsEmpty())
            m_strBlockKeyColumn = table.GetBlockKeyColumn();
        if (!table.GetParentBlockKeyColumn().IsEmpty())
            m_strParentBlockKeyColumn = table.GetParentBlockKeyColumn();
    }
    if (m_Columns.empty())
        m_Columns.reserve(4);
    bool added = false;
    Column& column = ColumnOf(m_Columns, record, added);
    if (added || concatenate)
        column.values.Add(record.GetSequenceNumber(), text);
}

InsertGroup::Column& InsertGroup::ColumnOf(std::vector<Column>& columns, const FieldSqlDest& record,
                                           bool& added)
{
    const String& name = record.GetColumnName();
    const auto given = std::find_if(columns.begin(), columns.end(), [&](const Column& column) {
        return vosk::HashTableTraits_Default<String>::Equal(column.name, name);
    });
    added = given == columns.end();
    if (!added)
        return *given;
    columns.emplace_back(name, record.GetSortValues(), record.GetRemoveDuplicateValues());
    return columns.back();
}

void InsertGroup::MapColumns(const std::vector<Column>& columns, ValueMap& map)
{
    for (const Column& column : columns)
        map.Set(column.name, &column.values);
}

void InsertGroup::GetValues(ValueMap& map) const
{
    MapColumns(m_Columns, map);
}

// ---- the save composer -------------------------------------------------------------

namespace {

// A vector that a step of the composition fills and empties again, in storage the
// thread keeps from save to save, so that a save allocates none for it; a step run
// while another one holds the storage (a save within a save) has storage of its own.
// The elements are gone when the step ends, the room stays.
template <class T>
class ScratchVector
{
public:
    ScratchVector() : m_Kept(Thread()), m_Items(m_Kept.busy ? m_Own : m_Kept.items), m_Mine(!m_Kept.busy)
    {
        m_Kept.busy = true;
    }
    ~ScratchVector()
    {
        m_Items.clear();
        if (m_Mine)
            m_Kept.busy = false;
    }
    ScratchVector(const ScratchVector&) = delete;
    ScratchVector& operator=(const ScratchVector&) = delete;

    std::vector<T>& operator*() { return m_Items; }
    std::vector<T>* operator->() { return &m_Items; }

private:
    struct Kept
    {
        std::vector<T> items;
        bool busy = false;
    };
    static Kept& Thread()
    {
        thread_local Kept kept;
        return kept;
    }

    Kept& m_Kept;
    std::vector<T> m_Own;
    std::vector<T>& m_Items;
    bool m_Mine;
};

struct RecordOrder
{
    int Compare(const FieldSqlDestPtr& a, const FieldSqlDestPtr& b) const
    {
        return FieldSqlDest::Compare(*a, *b);
    }
};

bool Concatenates(const FieldSqlDest& record)
{
    return record.GetField()->GetFieldDef_()->GetConcatenateValues();
}

// INSERT INTO {T} ("A", "B") VALUES (?, ?). A text is made of its table and column
// names alone, so the texts a thread made last are kept for the rows of the next
// saves and never go stale.
const String& DetailInsertText(const String& table, const std::vector<String>& columns)
{
    struct Kept
    {
        String table;
        std::vector<String> columns;
        String text;
    };
    constexpr std::size_t kKept = 8;
    thread_local std::vector<Kept> kept; // the latest last
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (!SameName(it->table, table) || it->columns.size() != columns.size() ||
            !std::equal(columns.begin(), columns.end(), it->columns.begin(), SameName))
            continue;
        if (it != kept.rbegin())
            std::rotate(std::next(it).base(), it.base(), kept.end());
        return kept.back().text;
    }
    String names;
    String markers;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            names += u", ";
            markers += u", ";
        }
        names += QuotedSqlName(columns[i]);
        markers += u"?";
    }
    if (kept.size() == kKept)
        kept.erase(kept.begin());
    kept.push_back(
        {table, columns, u"INSERT INTO {" + table + u"} (" + names + u") VALUES (" + markers + u")"});
    return kept.back().text;
}

// The records a thread's compositions let go of, kept for its next ones: a save makes
// a few for every document, and setting a kept one costs less than making one (its
// allocation, its counts, its destruction). Only a record nobody else holds is kept,
// and without its fields, so that no document stays alive for it.
class KeptRecords
{
public:
    // The thread's pool, or null while the thread ends: found once for a composition's
    // records.
    struct Pool;
    static Pool* Thread()
    {
        thread_local Pool kept;
        return Pool::gone ? nullptr : &kept;
    }
    static FieldSqlDestPtr Take(Pool* kept)
    {
        if (!kept || kept->records.empty())
            return FieldSqlDestPtr();
        // Swapped, not moved: a swap of the pointers counts nothing.
        FieldSqlDestPtr record;
        record.Swap(kept->records.back());
        kept->records.pop_back();
        return record;
    }
    static void GiveBack(FieldSqlDests& records)
    {
        constexpr std::size_t kKept = 64;
        if (Pool* kept = Thread()) {
            FieldSqlDestPtr* const data = records.GetData();
            for (int i = 0; i < records.Count() && kept->records.size() < kKept; ++i) {
                if (data[i].IsNull() || data[i]->GetRefCount_() != 1)
                    continue;
                data[i]->ReleaseFields_();
                kept->records.emplace_back().Swap(data[i]);
            }
        }
        records.Empty();
    }

    // A composer destroyed while the thread ends, after the pool, lets its records go
    // as they are.
    struct Pool
    {
        std::vector<FieldSqlDestPtr> records;
        ~Pool() { gone = true; }
        static inline thread_local bool gone = false;
    };
};

} // namespace

SaveSqlDestStatementComposer::~SaveSqlDestStatementComposer()
{
    KeptRecords::GiveBack(m_Records);
}

SaveSqlDestStatementComposer::SaveSqlDestStatementComposer(
    Holdwell::CoPtr<vosk::IServiceEnvironment> environment, Holdwell::AutoPtrC<DBDocument> document)
    : m_pEnvironment(std::move(environment)), m_pDocument(std::move(document))
{
    m_pConnection = ConnectionOf(m_pEnvironment);
    m_pTableDefs = m_pConnection->GetTableDefs();
    m_pDocumentDef = m_pDocument->GetDocumentDef();
    m_pPlan = SavePlan::For(m_pDocumentDef);
}

void SaveSqlDestStatementComposer::CollectRecords()
{
    KeptRecords::GiveBack(m_Records);
    // Room for the records of most documents at once.
    m_Records.Reserve(16);
    m_nCursor = 0;
    SavePlan& plan = *m_pPlan;
    KeptRecords::Pool* const pool = KeptRecords::Thread();
    // Blocks come before their fields and parent fields before their children in
    // the walk, so each position is known when a field needs it. The walk's nodes are
    // listed in its order: a field's block or parent field mostly lies a few steps
    // back; one further back is found through an index of the list, made when needed.
    constexpr std::size_t kNear = 32;
    ScratchVector<const KelmarDoc::DocNode*> walkedScratch;
    std::vector<const KelmarDoc::DocNode*>& walked = *walkedScratch;
    walked.reserve(64);
    std::unordered_map<const KelmarDoc::DocNode*, int> far;
    std::size_t indexed = 0;
    const auto positionOf = [&](const KelmarDoc::DocNode* node) {
        for (std::size_t i = walked.size(); i-- > 0 && walked.size() - i <= kNear;)
            if (walked[i] == node)
                return static_cast<int>(i);
        for (; indexed < walked.size(); ++indexed)
            far.emplace(walked[indexed], static_cast<int>(indexed));
        const auto found = far.find(node);
        return found == far.end() ? 0 : found->second;
    };
    int position = 0;
    int sequence = 0;
    // Most fields go to no table at all.
    const auto mapped = [](const KelmarDoc::Field& raw) {
        const KelmarDef::FieldDef* def = raw.GetFieldDef_();
        return def && def->HasSqlDests() && !(raw.ValueIsEmpty() && raw.GetNonEmptyChildFieldCount() == 0);
    };
    const auto collect = [&](const KelmarDoc::Field& raw, int blockPosition, int parentPosition) {
        const KelmarDef::FieldDef* def = raw.GetFieldDef_();
        // Counted straight, without the round through the field's own pointer.
        KelmarDoc::FieldPtrC field;
        field.Attach(&raw, true);
        for (const SavePlan::Dest& planned : plan.FieldOf(*def).dests) {
            const KelmarDef::SqlDest& dest = *planned.dest;
            if (!dest.GetCondition().IsEmpty() && !field->EvaluateCondition(dest.GetCondition()))
                continue;
            // Most destinations name no source fields: no list is copied for them.
            vosk::IteratorT_<String> sources =
                dest.HasSourceFields() ? dest.GetSourceFields() : vosk::IteratorT_<String>();
            // The walk stays in the composer's document, whose master table this is.
            if (FieldSqlDestPtr record = KeptRecords::Take(pool)) {
                record->Reset_(field, planned.table, planned.column, dest.GetValuePart(), std::move(sources),
                               dest.GetSortValues(), dest.GetRemoveDuplicateValues(), ++sequence,
                               blockPosition, parentPosition, planned.master);
                m_Records.Add(std::move(record));
                continue;
            }
            m_Records.Add(FieldSqlDestPtr(
                new FieldSqlDest(field, planned.table, planned.column, dest.GetValuePart(),
                                 std::move(sources), dest.GetSortValues(), dest.GetRemoveDuplicateValues(),
                                 ++sequence, blockPosition, parentPosition, planned.master)));
        }
    };
    // The walk in document order (a node, then its children in sibling order) down the
    // node tree itself, which hands each node the block and the field it lies in with
    // their positions; a field whose block or parent field is another node is placed
    // through the list of the nodes walked.
    struct Around
    {
        const KelmarDoc::DocNode* block = nullptr;
        int blockPosition = -1;
        const KelmarDoc::DocNode* field = nullptr;
        int fieldPosition = -1;
    };
    const auto visit = [&](const auto& self, const KelmarDoc::DocNode& node, Around around) -> void {
        const int at = position++;
        walked.push_back(&node);
        // A field is told apart without a call through the table; a node that says it
        // is a field yet gives none is the assertion's.
        const KelmarDoc::Field* raw = node.AsField_();
        if (raw || node.IsField()) {
            Assert(raw != nullptr, "!pField.IsEmpty()", __LINE__);
            if (mapped(*raw)) {
                const KelmarDoc::Block* block = raw->GetBlock_();
                const KelmarDoc::Field* parent = raw->GetParentField_();
                const auto placed = [&](const KelmarDoc::DocNode* found, const KelmarDoc::DocNode* near,
                                        int nearPosition) {
                    return !found ? -1 : found == near ? nearPosition : positionOf(found);
                };
                collect(*raw, placed(block, around.block, around.blockPosition),
                        placed(parent, around.field, around.fieldPosition));
            }
            around.field = &node;
            around.fieldPosition = at;
        } else if (node.AsBlock_()) {
            around = Around{&node, at, nullptr, -1};
        }
        // Walking an empty child list would make one for the leaf. A field's children
        // are its members, which its count of them tells without reading the list.
        if (raw && raw->GetChildFieldCount() == 0)
            return;
        const auto& children = node.GetChildren();
        if (children.IsEmpty())
            return;
        for (auto it = children.GetFirst(); it.IsValid(); it.Next())
            self(self, *it.cref_At(), around);
    };
    const Holdwell::AutoPtrC<KelmarDoc::DocNodeTree> tree = m_pDocument->GetDocNodes();
    for (auto it = tree->GetRoots().GetFirst(); it.IsValid(); it.Next())
        visit(visit, *it.cref_At(), Around{});
    // The walk mostly finds the records in their order already, or nearly (a master
    // column's field after a detail row's in its block), and the order is total: a
    // document's few records are put in place one by one, swapping the pointers, which
    // counts nothing; a longer list that is out of order is sorted.
    constexpr int kPlacedOneByOne = 64;
    const int count = m_Records.Count();
    if (count <= kPlacedOneByOne) {
        FieldSqlDestPtr* const records = m_Records.GetData();
        for (int i = 1; i < count; ++i)
            for (int j = i; j > 0 && FieldSqlDest::Compare(*records[j - 1], *records[j]) > 0; --j)
                records[j - 1].Swap(records[j]);
        return;
    }
    bool ordered = true;
    for (int i = 1; i < count && ordered; ++i)
        ordered = FieldSqlDest::Compare(*m_Records[i - 1], *m_Records[i]) < 0;
    if (!ordered)
        m_Records.Sort(RecordOrder());
}

void SaveSqlDestStatementComposer::AppendStatements(MasterTableSaveStatement& master, QuerySet& inserts)
{
    DetailRows rows;
    AppendStatements(master, rows);
    rows.AppendTo(inserts);
}

void SaveSqlDestStatementComposer::AppendStatements(MasterTableSaveStatement& master, DetailRows& inserts)
{
    // The entries the tables found in the rows of an earlier composition are gone with
    // those rows, though new rows may lie where they lay.
    for (DetailTable& table : m_DetailTables) {
        table.set = nullptr;
        table.rows = nullptr;
    }
    CollectRecords();
    const String& masterTable = m_pPlan->master;
    while (m_nCursor < m_Records.Count()) {
        if (SameName(m_Records[m_nCursor]->GetTableName(), masterTable))
            ProcessMasterRun_(master);
        else
            ProcessDetailRun_(inserts);
    }
}

void SaveSqlDestStatementComposer::ProcessMasterRun_(MasterTableSaveStatement& master)
{
    const String& masterTable = m_pPlan->master;
    // The columns in the order they were first met, a few for most documents.
    ScratchVector<InsertGroup::Column> columnsScratch;
    std::vector<InsertGroup::Column>& columns = *columnsScratch;
    columns.reserve(4);
    for (; m_nCursor < m_Records.Count() && SameName(m_Records[m_nCursor]->GetTableName(), masterTable);
         ++m_nCursor) {
        const FieldSqlDest& record = *m_Records[m_nCursor];
        const FieldSqlDest::FieldPtrC& field = record.GetField();
        const KelmarDoc::Block* block = field->GetBlock_();
        const bool root = block && !block->GetParentBlock_();
        // Key fields of sub-blocks never reach the master row; a field marked for the
        // root writes from the root block only.
        if ((field->IsKeyField() && !root) || (!root && field->GetFieldDef_()->GetRootSqlDest()))
            continue;
        bool added = false;
        InsertGroup::Column& column = InsertGroup::ColumnOf(columns, record, added);
        if (added || Concatenates(record))
            column.values.Add(record.GetSequenceNumber(), GetSqlValue(m_pEnvironment, record));
    }
    // A statement made for the type's table holds its definition already.
    TableDefPtrC tableDef = master.GetTableDef();
    if (tableDef.IsNull() || !SameName(master.GetTableName(), masterTable)) {
        const bool found = m_pTableDefs->FindTableDef(masterTable, tableDef);
        Assert(found && !tableDef.IsNull(), "!tableDef.IsEmpty()", __LINE__);
        Assert(master.GetTableDef().Get() == tableDef.Get(), "masterTableSave.GetTableDef() == tableDef",
               __LINE__);
    }
    const auto set = [&](const ColumnDefPtrC& column, FieldValuesGroup& values) {
        String text = GetColumnText(values, column, m_pConnection);
        if (column->IsInteger())
            text = LeadingIntegerText(text);
        master.SetAt(column, MasterTableSaveStatement::Value(text));
    };
    // The columns are set in the order of a map of them, which decides which of two
    // spellings of one column wins and where a column the statement lacks goes; when
    // each names a column of its own that the statement holds, the order changes
    // nothing and the columns are set as they came.
    ScratchVector<std::pair<ColumnDefPtrC, FieldValuesGroup*>> foundScratch;
    std::vector<std::pair<ColumnDefPtrC, FieldValuesGroup*>>& found = *foundScratch;
    found.reserve(columns.size());
    bool ordered = true;
    for (const InsertGroup::Column& column : columns) {
        ColumnDefPtrC def;
        if (!tableDef->FindColumnDef(column.name, def))
            continue;
        ordered = ordered && master.HoldsColumn(def) &&
                  std::none_of(found.begin(), found.end(),
                               [&](const auto& known) { return known.first.Get() == def.Get(); });
        found.emplace_back(std::move(def), &column.values);
    }
    if (ordered) {
        for (const auto& [column, values] : found)
            set(column, *values);
        return;
    }
    InsertGroup::ValueMap map;
    InsertGroup::MapColumns(columns, map);
    for (vosk::HashMapIteratorT<String, FieldValuesGroup*> it(&map); !it.AtEnd(); it.Next()) {
        ColumnDefPtrC column;
        if (tableDef->FindColumnDef(it.cref_At().first, column))
            set(column, *it.cref_At().second);
    }
}

void SaveSqlDestStatementComposer::ProcessDetailRun_(DetailRows& inserts)
{
    const String table = m_Records[m_nCursor]->GetTableName();
    auto inTable = [&](int index) {
        return index < m_Records.Count() && SameName(m_Records[index]->GetTableName(), table);
    };
    // At most one group for each record of the table: the groups, held by value, stay
    // where they were made.
    ScratchVector<InsertGroup> groupsScratch;
    std::vector<InsertGroup>& groups = *groupsScratch;
    groups.reserve(static_cast<std::size_t>(m_Records.Count() - m_nCursor));
    InsertGroup::SegmentTable& segmentTable = m_pPlan->segmentTable;
    while (inTable(m_nCursor)) {
        const FieldSqlDest& first = *m_Records[m_nCursor];
        const KelmarDef::FieldDef* def = first.GetField()->GetFieldDef_();
        const std::vector<SavePlan::Dest>& dests = m_pPlan->FieldOf(*def).dests;
        const auto planned = std::find_if(dests.begin(), dests.end(), [&](const SavePlan::Dest& dest) {
            return SameName(dest.table, table);
        });
        if (planned != dests.end() && planned->otherMaster) {
            Ledgerly::WriteLogFmt(u"Detailed record for field %s skipped because table %s is recognized as "
                                  u"master table for document "
                                  u"type: %s",
                                  first.GetField()->GetPath().SQuote(), table, planned->otherType);
            ++m_nCursor;
            continue;
        }
        const KelmarDoc::Block* block = first.GetField()->GetBlock_();
        InsertGroup& group = groups.emplace_back(table, block->GetKey(), first.GetParentField(), block);
        // One group holds the records of one block and one parent field; the order
        // keeps them together.
        do {
            const FieldSqlDest& record = *m_Records[m_nCursor];
            group.AddValue(record, GetSqlValue(m_pEnvironment, record), Concatenates(record), &segmentTable);
            ++m_nCursor;
        } while (inTable(m_nCursor) && m_Records[m_nCursor]->GetField()->GetBlock_() == block &&
                 m_Records[m_nCursor]->GetParentField().Get() == group.GetParentField().Get());
    }
    WriteGroups_(groups, inserts);
}

// The value a row gives a column that none of its fields fills.
enum class DetailFallback
{
    none,
    docTitle,
    crDate,
    creatorID,
    changerID,
    ownerID,
    chDate
};

// What the rows of one detail table ask of the catalogue: the table, its columns and
// their names in the catalogue's order, the value each column falls back to, whether
// it has the two columns every row may fill, and the rows' INSERT text. Read once for
// each table definition the catalogue hands out, which is held, so that a catalogue
// read again gets its own.
struct SaveSqlDestStatementComposer::DetailColumns
{
    TableDefPtrC def;
    vosk::ArrayT<ColumnDefPtrC> columns;
    std::vector<String> names;
    std::vector<DetailFallback> fallbacks;
    bool hasCreatorID = false;
    bool hasBlockCount = false;
    String insertText;
    // A column as a row names it (exact text): the catalogue's definition (null when
    // it has none) and its place among the columns (the count when it has none),
    // noted as names are met. The facts are the thread's own, as their keeper is.
    struct Named
    {
        String name;
        ColumnDefPtrC column;
        std::size_t place = 0;
    };
    mutable std::vector<Named> named;
    const Named& Find(const String& name) const;
};

const SaveSqlDestStatementComposer::DetailColumns::Named&
SaveSqlDestStatementComposer::DetailColumns::Find(const String& name) const
{
    for (const Named& known : named)
        if (SameName(known.name, name))
            return known;
    Named known{name, ColumnDefPtrC(), names.size()};
    // A column is placed by the definition the catalogue gave, else by its name.
    if (def->FindColumnDef(name, known.column)) {
        known.place = names.size();
        for (int i = 0; i < columns.Count() && known.place == names.size(); ++i)
            if (columns[i].Get() == known.column.Get())
                known.place = static_cast<std::size_t>(i);
        if (known.place == names.size()) {
            const String found = known.column->GetName();
            for (std::size_t i = 0; i < names.size() && known.place == names.size(); ++i)
                if (SameName(names[i], found))
                    known.place = i;
        }
    }
    named.push_back(std::move(known));
    return named.back();
}

namespace {

DetailFallback FallbackOf(const String& name)
{
    static const struct
    {
        const char16_t* name;
        DetailFallback fallback;
    } kNamed[] = {
        {u"DOCTITLE", DetailFallback::docTitle},   {u"CRDATE", DetailFallback::crDate},
        {u"CREATORID", DetailFallback::creatorID}, {u"CHANGERID", DetailFallback::changerID},
        {u"OWNERID", DetailFallback::ownerID},     {u"CHDATE", DetailFallback::chDate},
    };
    for (const auto& named : kNamed)
        if (name.CompareIC(String(named.name)) == 0)
            return named.fallback;
    return DetailFallback::none;
}

} // namespace

SaveSqlDestStatementComposer::DetailTable& SaveSqlDestStatementComposer::DetailTable_(const String& name)
{
    // The catalogue finds a table under any spelling of its name; the few tables of
    // one document are told apart by the name as the records give it.
    for (DetailTable& table : m_DetailTables)
        if (SameName(table.name, name))
            return table;
    DetailTable table;
    table.name = name;
    TableDefPtrC def;
    if (m_pTableDefs->FindTableDef(name, def) && !def.IsNull()) {
        thread_local std::vector<std::shared_ptr<const DetailColumns>> kept;
        table.columns = KeptForTable(kept, def, [&] {
            DetailColumns columns;
            columns.def = def;
            columns.columns = ColumnsOf(def);
            columns.names.reserve(static_cast<std::size_t>(columns.columns.Count()));
            for (int i = 0; i < columns.columns.Count(); ++i) {
                columns.names.push_back(columns.columns[i]->GetName());
                columns.fallbacks.push_back(FallbackOf(columns.names.back()));
            }
            columns.hasCreatorID = def->ColumnExists(u"CREATORID");
            columns.hasBlockCount = def->ColumnExists(u"BLOCKCOUNT");
            columns.insertText = DetailInsertText(def->GetName(), columns.names);
            return columns;
        });
    }
    m_DetailTables.push_back(std::move(table));
    return m_DetailTables.back();
}

void SaveSqlDestStatementComposer::WriteGroups_(const std::vector<InsertGroup>& groups, DetailRows& inserts)
{
    // A block's own values ride along in the rows of its sub-field groups that
    // follow; they get a row of their own only without such groups.
    const InsertGroup* previous = nullptr;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const InsertGroup& group = groups[i];
        const DetailTable& table = DetailTable_(group.GetTableName());
        if (!table.columns || !table.columns->def->TableExists())
            continue;
        if (group.HasParentField()) {
            const bool sameBlock =
                previous && previous->GetBlockKey().GetText() == group.GetBlockKey().GetText();
            WriteRow_(group, sameBlock ? previous : nullptr, inserts);
            continue;
        }
        const bool last = i + 1 == groups.size();
        if (!last && groups[i + 1].HasParentField() &&
            groups[i + 1].GetBlockKey().GetText() == group.GetBlockKey().GetText()) {
            previous = &group;
            continue;
        }
        previous = nullptr;
        WriteRow_(group, nullptr, inserts);
    }
}

void SaveSqlDestStatementComposer::WriteRow_(const InsertGroup& group, const InsertGroup* previous,
                                             DetailRows& inserts)
{
    if (group.GetDocKeyColumn().IsEmpty())
        return;
    DetailTable& table = DetailTable_(group.GetTableName());
    Assert(table.columns != nullptr, "!tableDef.IsEmpty()", __LINE__);
    const DetailColumns& detail = *table.columns;
    const vosk::ArrayT<ColumnDefPtrC>& columns = detail.columns;
    const std::vector<String>& names = detail.names;
    // The row's texts at the places of their columns in the catalogue's order, put
    // together in storage the thread keeps from row to row; a row written while
    // another one is has storage of its own.
    struct RowTexts
    {
        std::vector<String> texts;
        std::vector<bool> filled;
        bool busy = false;
    };
    thread_local RowTexts kept;
    RowTexts own;
    RowTexts& row = kept.busy ? own : kept;
    struct Release
    {
        RowTexts& row;
        ~Release()
        {
            row.texts.clear();
            row.busy = false;
        }
    } release{row};
    row.busy = true;
    row.texts.resize(names.size());
    row.filled.assign(names.size(), false);
    std::vector<String>& texts = row.texts;
    std::vector<bool>& filled = row.filled;
    const auto put = [&](std::size_t at, const String& text) {
        if (at < names.size()) {
            texts[at] = text;
            filled[at] = true;
        }
    };
    const auto takeOne = [&](const DetailColumns::Named& named, FieldValuesGroup& values, bool overwrite) {
        const String text = GetColumnText(values, named.column, m_pConnection);
        const std::size_t at = named.place;
        if (!text.IsEmpty() && (overwrite || at >= names.size() || !filled[at]))
            put(at, text);
    };
    auto take = [&](const InsertGroup& from, bool overwrite) {
        // Which of two columns of one place wins depends on the order they are taken
        // in, which is that of a map of the columns; a row whose columns all have
        // places of their own is taken in the order the columns came.
        const std::vector<InsertGroup::Column>& given = from.GetColumns();
        bool shared = false;
        std::uint64_t places = 0;
        for (const InsertGroup::Column& column : given) {
            const DetailColumns::Named& named = detail.Find(column.name);
            if (!named.column || named.place >= names.size())
                continue;
            const std::uint64_t bit = std::uint64_t(1) << (named.place & 63u);
            shared = shared || (places & bit) != 0;
            places |= bit;
        }
        if (!shared) {
            for (const InsertGroup::Column& column : given) {
                const DetailColumns::Named& named = detail.Find(column.name);
                if (named.column)
                    takeOne(named, column.values, overwrite);
            }
            return;
        }
        InsertGroup::ValueMap map;
        from.GetValues(map);
        for (vosk::HashMapIteratorT<String, FieldValuesGroup*> it(&map); !it.AtEnd(); it.Next()) {
            const DetailColumns::Named& named = detail.Find(it.cref_At().first);
            if (named.column)
                takeOne(named, *it.cref_At().second, overwrite);
        }
    };
    take(group, true);
    if (previous)
        take(*previous, false);
    auto set = [&](const String& name, const String& text) {
        const DetailColumns::Named& named = detail.Find(name);
        if (named.column)
            put(named.place, text);
    };
    const KelmarDef::DocKey key = m_pDocument->GetKey();
    set(group.GetDocKeyColumn(), key.GetText());
    if (!group.GetBlockKeyColumn().IsEmpty())
        set(group.GetBlockKeyColumn(), group.GetBlockKey().GetText());
    // The group's own block, else the one of its key.
    KelmarDoc::BlockPtrC found;
    const KelmarDoc::Block* block = group.GetBlock();
    if (!block && m_pDocument->FindBlock(group.GetBlockKey(), found))
        block = found.Get();
    if (block) {
        if (detail.hasCreatorID)
            set(u"CREATORID", block->GetCreatorID().Get());
        const KelmarDoc::BlockPtrC parent = block->GetParentBlock();
        if (!group.GetParentBlockKeyColumn().IsEmpty() && parent)
            set(group.GetParentBlockKeyColumn(), parent->GetKey().GetText());
        if (detail.hasBlockCount)
            set(u"BLOCKCOUNT", String::_Format(u"%d", block->GetBlockCount()));
    }

    // The rows of a table share their entry: it is looked up once.
    if (table.set != &inserts || !table.rows) {
        table.set = &inserts;
        table.rows = &inserts.TableOf(
            detail.insertText, std::shared_ptr<const std::vector<String>>(table.columns, &detail.names));
    }
    // Room for a few rows at once: most tables get a row for each of a few blocks.
    std::vector<DetailRows::Value>& values = table.rows->values;
    const std::size_t rowSize = static_cast<std::size_t>(columns.Count());
    if (values.capacity() - values.size() < rowSize)
        values.reserve(std::max(values.size() + rowSize, 2 * values.capacity() + 3 * rowSize));
    for (int i = 0; i < columns.Count(); ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        const ColumnDefPtrC& column = columns[i];
        const auto fitted = [&](const String& text) {
            return Askwell::QueryValue(DBDocumentServiceBase::FitStringToColumn(text, column, m_pConnection));
        };
        Askwell::QueryValue value;
        if (filled[at]) {
            const String& text = texts[at];
            if (column->IsInteger()) {
                value = Askwell::QueryValue(LeadingIntegerText(text));
            } else if (text.c_str() == key.GetText().c_str() && text.Length() == key.GetText().Length()) {
                // The key's own text: the value of the document's first row serves.
                if (!m_KeyValue || m_KeyText.c_str() != text.c_str() || m_KeyText.Length() != text.Length()) {
                    m_KeyText = text;
                    m_KeyValue.emplace(text);
                }
                value = *m_KeyValue;
            } else {
                value = Askwell::QueryValue(text);
            }
        } else {
            switch (detail.fallbacks[at]) {
            case DetailFallback::docTitle:
                value = fitted(m_pDocument->GetTitle(60));
                break;
            case DetailFallback::crDate:
                value = Askwell::QueryValue(m_pDocument->GetCreationDate());
                break;
            case DetailFallback::creatorID:
                value = fitted(m_pDocument->GetCreatorID().Get());
                break;
            case DetailFallback::changerID:
                value = fitted(m_pDocument->GetChangerID().Get());
                break;
            case DetailFallback::ownerID:
                value = fitted(m_pDocument->GetOwnerID().Get());
                break;
            case DetailFallback::chDate:
                value = Askwell::QueryValue(m_pDocument->GetChangeDate());
                break;
            case DetailFallback::none: {
                // As the master row's presets: a thread makes the two values once.
                thread_local const Askwell::QueryValue kZero(0);
                thread_local const Askwell::QueryValue kBlank(String(u" "));
                value = column->IsInteger() ? kZero : kBlank;
                break;
            }
            }
        }
        values.push_back(std::move(value));
    }
}

// ---- reference links ---------------------------------------------------------------

} // namespace KelmarDB

#include <kelmardoc_documentreferenceservice.h>

#include <KelmarDef_Reference.h>

namespace KelmarDB {

ReferencesStatementComposer::ReferencesStatementComposer(
    Holdwell::CoPtr<vosk::IServiceEnvironment> environment, Holdwell::AutoPtrC<KelmarDoc::Document> document)
    : m_pEnv(std::move(environment)), m_pDoc(std::move(document))
{
    Assert(!m_pEnv.IsNull(), "!m_pEnv.IsEmpty()", __LINE__);
    Assert(!m_pDoc.IsNull(), "!m_pDoc.IsEmpty()", __LINE__);
}

void ReferencesStatementComposer::AppendStatements(QuerySet& set)
{
    m_pTableDefs = ConnectionOf(m_pEnv)->GetTableDefs();
    if (!m_pTableDefs->TableExists(kTableName))
        return;
    const Holdwell::CoPtr<KelmarDoc::IDocumentReferenceService> references =
        m_pEnv->GetService<KelmarDoc::IDocumentReferenceService>();
    m_pReferences = references.Get();
    struct Reset
    {
        KelmarDoc::IDocumentReferenceService*& held;
        ~Reset() { held = nullptr; }
    } reset{m_pReferences};
    AppendBlock_(m_pDoc->GetRootBlock(), set);
}

void ReferencesStatementComposer::AppendBlock_(const Holdwell::AutoPtrC<KelmarDoc::Block>& block,
                                               QuerySet& set)
{
    Assert(!block.IsNull(), "!pBlock.IsEmpty()", __LINE__);
    for (int i = 0; i < block->GetChildFieldCount(); ++i)
        AppendField_(block, block->GetChildField(i), set);
    for (int i = 0; i < block->GetChildBlockCount(); ++i)
        AppendBlock_(block->GetChildBlock(i), set);
}

void ReferencesStatementComposer::AppendField_(const Holdwell::AutoPtrC<KelmarDoc::Block>& block,
                                               const Holdwell::AutoPtrC<KelmarDoc::Field>& field,
                                               QuerySet& set)
{
    Assert(!field.IsNull(), "!pField.IsEmpty()", __LINE__);
    const String value = field->IsReferenceKey() ? field->GetPlainValue() : String();
    KelmarDef::DocKey sourceDoc;
    KelmarDef::BlockKey sourceBlock;
    if (!value.IsEmpty() && m_pReferences->FindReferenceSource(field->GetFieldDef()->GetReference(), value,
                                                               sourceDoc, sourceBlock)) {
        // The order of the table above; a column the table lacks is left out of the
        // text and the row alike.
        const std::pair<const char16_t*, String> entries[] = {
            {u"TARGET_DOCTYPE", m_pDoc->GetDocumentDef()->GetID()},
            {u"TARGET_DOCKEY", m_pDoc->GetKey().GetText()},
            {u"TARGET_BLOCKKEY", block->GetKey().GetText()},
            {u"TARGET_FIELD", field->GetPathInBlock()},
            {u"TARGET_KEY", value},
            {u"SOURCE_DOCTYPE", sourceDoc.GetType()},
            {u"SOURCE_DOCKEY", sourceDoc.GetText()},
            {u"SOURCE_BLOCKKEY", sourceBlock.GetText()},
            {u"SOURCE_KEY", String()},
        };
        String names, markers;
        const QueryParamRow row(new Askwell::QueryParamArray);
        for (const auto& [name, text] : entries) {
            ColumnDefPtrC column;
            if (!m_pTableDefs->FindColumnDef(kTableName, name, column) || column.IsNull())
                continue;
            names += (names.IsEmpty() ? u"" : u", ") + QuotedSqlName(column->GetName());
            markers += markers.IsEmpty() ? u"?" : u", ?";
            row->Add(Param(column->GetName(), Askwell::QueryValue(text)));
        }
        if (row->Count() > 0)
            AppendQuerySetRow(
                set, u"INSERT INTO {" + String(kTableName) + u"} (" + names + u") VALUES (" + markers + u")",
                row->Count(), row);
    }
    for (int i = 0; i < field->GetChildFieldCount(); ++i)
        AppendField_(block, field->GetChildField(i), set);
}

// ---- column texts --------------------------------------------------------------------------
// How a text fits a column and which columns every master table has. Declared on
// DBDocumentServiceBase, where its callers name them; defined here because the
// statements apply them and the service builds on the statements, not the other way.

namespace {

std::string CutUtf8(std::string bytes, std::size_t size)
{
    if (bytes.size() <= size)
        return bytes;
    bytes.resize(size);
    std::size_t start = bytes.size();
    while (start > 0 && (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80 &&
           bytes.size() - start < 3)
        --start;
    if (start == 0)
        return bytes;
    const unsigned char lead = static_cast<unsigned char>(bytes[start - 1]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (start - 1 + length > bytes.size())
        bytes.resize(start - 1);
    return bytes;
}

// A text cut to at most `size` bytes of UTF-8 (none when `size` is not positive),
// never within a character.
[[gnu::noinline]] String FitUtf8BytesToSize(const String& text, int size)
{
    const std::string bytes = platform::ToUtf8(Textura::ToStdString(text));
    if (size > 0 && bytes.size() > static_cast<std::size_t>(size))
        return String(platform::FromUtf8(CutUtf8(bytes, static_cast<std::size_t>(size))).c_str());
    return text;
}

} // namespace

String DBDocumentServiceBase::FitStringToColumn(const String& text,
                                                const Holdwell::CoPtrC<Tablora::IColumnDef>& column,
                                                Tablora::DriverType driver)
{
    if (!column->IsString())
        return text;
    const int size = column->GetSize();
    // Most texts fit as they are.
    if (driver != Tablora::dtORACLE && !text.IsEmpty() && (size <= 0 || text.Length() <= size))
        return text;
    String fitted = text;
    if (driver == Tablora::dtORACLE) {
        fitted = FitUtf8BytesToSize(text, size);
    } else if (size > 0 && text.Length() > size) {
        // Never half a surrogate pair at the end.
        int length = size;
        if ((text[length - 1] & 0xFC00) == 0xD800)
            --length;
        fitted = text.Left(length);
    }
    if (fitted.IsEmpty())
        fitted = u" ";
    return fitted;
}

String DBDocumentServiceBase::FitStringToColumn(const String& text,
                                                const Holdwell::CoPtrC<Tablora::IColumnDef>& column,
                                                const Holdwell::CoPtrC<Tablora::IConnection>& connection)
{
    return FitStringToColumn(text, column, connection->GetDriverType());
}

bool DBDocumentServiceBase::IsStandardColumn(const LightString& column)
{
    static constexpr std::u16string_view kNames[] = {
        u"DOCKEY",    u"STATUS",     u"LOCKSTATE",   u"BLOBLEN",       u"BLOBENCODING", u"BLOB",
        u"DOCTITLE",  u"BLOCKCOUNT", u"MINBLOCKKEY", u"MAXBLOCKKEY",   u"CRDATE",       u"CHDATE",
        u"CREATORID", u"OWNERID",    u"SYNC",        u"SIGN_CONFLICT", u"CHILDDOCCOUNT"};
    const auto isStandard = [](std::u16string_view upper) {
        return std::find(std::begin(kNames), std::end(kNames), upper) != std::end(kNames);
    };
    const std::u16string_view given(column.c_str(), static_cast<std::size_t>(column.Length()));
    // Every save asks this for each column. A name in capitals, digits and "_", as the
    // catalogues spell them, is its own raised form; any other is raised as
    // String::UpperCase raises it.
    if (std::all_of(given.begin(), given.end(), [](char16_t c) {
            return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        }))
        return isStandard(given);
    std::u16string upper(given);
    Textura::MakeUpper(upper.data(), static_cast<int>(upper.size()));
    return isStandard(upper);
}

} // namespace KelmarDB
