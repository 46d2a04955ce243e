#include <KelmarDef_SqlDest.h>

#include "model/KelmarDef_SegmentImpl.h"
#include "support/KelmarDef_Ordinal.h"
#include "support/KelmarDef_Resources.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_ChangeStamp.h>
#include <KelmarDef_FieldDef.h>

#include <Lexmoor_SqlName.h>
#include <Textura_Functions.h>
#include <markwell_xmlwritestream.h>

#include <algorithm>

namespace KelmarDef {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

String TrimRightBlanks(const String& text)
{
    int n = text.Length();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return n == text.Length() ? text : String(text.c_str(), n);
}

String TrimSpace(const char16_t* p, const char16_t* end)
{
    while (p < end && Textura::IsSpace(*p))
        ++p;
    while (end > p && Textura::IsSpace(end[-1]))
        --end;
    return String(p, static_cast<int>(end - p));
}

std::vector<String> SplitTrimmedAt(const LightString& text, char16_t separator)
{
    std::vector<String> parts;
    const char16_t* p = text.c_str();
    if (!p)
        return parts;
    const char16_t* const end = p + text.Length();
    // The last part ends at the text's end; no pointer ever passes it.
    for (;;) {
        const char16_t* stop = std::find(p, end, separator);
        const String part = TrimSpace(p, stop);
        if (!part.IsEmpty())
            parts.push_back(part);
        if (stop == end)
            break;
        p = stop + 1;
    }
    return parts;
}

bool Contains(const String& text, char16_t c)
{
    const char16_t* p = text.c_str();
    return std::find(p, p + text.Length(), c) != p + text.Length();
}

// The reading steps both destination texts share.
class Cursor
{
public:
    explicit Cursor(const LightString& text) : m_p(text.c_str()), m_End(m_p + text.Length()) {}

    bool AtEnd() const { return m_p >= m_End; }
    void SkipBlanks()
    {
        while (m_p < m_End && Textura::IsSpace(*m_p))
            ++m_p;
    }
    bool Take(char16_t c)
    {
        if (m_p < m_End && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    // Up to c or the end; c is consumed.
    String ReadUntil(char16_t c)
    {
        const char16_t* start = m_p;
        while (m_p < m_End && *m_p != c)
            ++m_p;
        const String result(start, static_cast<int>(m_p - start));
        if (m_p < m_End)
            ++m_p;
        return result;
    }
    // Up to a character of `stops` (left unread) or the end.
    String ReadName(const char16_t* stops)
    {
        const char16_t* start = m_p;
        while (m_p < m_End &&
               !std::char_traits<char16_t>::find(stops, std::char_traits<char16_t>::length(stops), *m_p))
            ++m_p;
        return String(start, static_cast<int>(m_p - start));
    }

private:
    const char16_t* m_p;
    const char16_t* m_End;
};

struct Entry
{
    String table, column, valuePart, condition;
};

// One "table.column=valuePart" entry. An entry whose name is empty (it starts with
// ".", ";" or "=") is skipped up to the next ";", so that reading always moves on.
bool ReadEntry(Cursor& cursor, Entry& entry)
{
    const String name = TrimRightBlanks(cursor.ReadName(u".;="));
    if (name.IsEmpty()) {
        cursor.ReadUntil(u';');
        return false;
    }
    if (cursor.Take(u'.')) {
        entry.table = name;
        entry.column = cursor.ReadName(u";=");
    } else {
        entry.table = String();
        entry.column = name;
    }
    entry.column = TrimRightBlanks(entry.column);
    entry.valuePart = String();
    if (!entry.column.IsEmpty()) {
        if (cursor.Take(u'='))
            entry.valuePart = cursor.ReadUntil(u';');
        else
            cursor.Take(u';');
    }
    return true;
}

const struct
{
    unsigned id;
    const char* idText;
} kKeyColumnErrors[] = {
    {Private::IDS_DIFFERNT_SQLDEST_DOCKEYCOLUMN, "IDS_DIFFERNT_SQLDEST_DOCKEYCOLUMN"},
    {Private::IDS_DIFFERNT_SQLDEST_BLOCKEYCOLUMN, "IDS_DIFFERNT_SQLDEST_BLOCKEYCOLUMN"},
    {Private::IDS_DIFFERNT_SQLDEST_DETAILTAGCOLUMN, "IDS_DIFFERNT_SQLDEST_DETAILTAGCOLUMN"},
    {Private::IDS_DIFFERNT_SQLDEST_DETAILNUMBERCOLUMN, "IDS_DIFFERNT_SQLDEST_DETAILNUMBERCOLUMN"},
    {Private::IDS_DIFFERNT_SQLDEST_PARENTBLOCKKEYCOLUMN, "IDS_DIFFERNT_SQLDEST_PARENTBLOCKKEYCOLUMN"},
};

} // namespace

std::vector<String> SplitTrimmed(const LightString& text)
{
    return SplitTrimmedAt(text, u';');
}

// ---- tables --------------------------------------------------------------------------------

SqlDestTable::SqlDestTable(const String& table, const String& docKeyColumn, const String& blockKeyColumn,
                           const String& detailTagColumn, const String& detailNumberColumn,
                           const String& parentBlockKeyColumn, bool threadSafe)
    : Loomer::MTRefObject(threadSafe), m_TableName(table), m_DocKeyColumn(docKeyColumn),
      m_BlockKeyColumn(blockKeyColumn), m_DetailTagColumn(detailTagColumn),
      m_DetailNumberColumn(detailNumberColumn), m_ParentBlockKeyColumn(parentBlockKeyColumn)
{}

Holdwell::AutoPtr<SqlDestTable> SqlDestTable::Create(const String& table, const String& docKeyColumn,
                                                     const String& blockKeyColumn,
                                                     const String& detailTagColumn,
                                                     const String& detailNumberColumn,
                                                     const String& parentBlockKeyColumn, bool threadSafe)
{
    return Holdwell::AutoPtr<SqlDestTable>(
        new Holdwell::AutoObjectBase<SqlDestTable>(table, docKeyColumn, blockKeyColumn, detailTagColumn,
                                                   detailNumberColumn, parentBlockKeyColumn, threadSafe));
}

int SqlDestTable::CompareTableName(const LightString& name) const
{
    return Private::OrdinalCompare(m_TableName, name);
}

void SqlDestTable::MergeKeyColumns_(const String& docKeyColumn, const String& blockKeyColumn,
                                    const String& detailTagColumn, const String& detailNumberColumn,
                                    const String& parentBlockKeyColumn)
{
    const auto merge = [](String& own, const String& value) {
        if (!value.IsEmpty())
            own = value;
    };
    merge(m_DocKeyColumn, docKeyColumn);
    merge(m_BlockKeyColumn, blockKeyColumn);
    merge(m_DetailTagColumn, detailTagColumn);
    merge(m_DetailNumberColumn, detailNumberColumn);
    merge(m_ParentBlockKeyColumn, parentBlockKeyColumn);
    NoteChange();
}

// ---- destinations --------------------------------------------------------------------------

SqlDest::SqlDest(const String& table, const String& column, const String& valuePart, const String& condition,
                 const vosk::IteratorT_<String>& sourceFields, bool threadSafe)
    : Loomer::MTRefObject(threadSafe), m_TableName(table), m_ColumnName(column), m_ValuePart(valuePart),
      m_Condition(condition)
{
    SetSourceFields(sourceFields);
}

Holdwell::AutoPtr<SqlDest> SqlDest::Create(const String& table, const String& column, const String& valuePart,
                                           const String& condition,
                                           const vosk::IteratorT_<String>& sourceFields, bool threadSafe)
{
    return Holdwell::AutoPtr<SqlDest>(
        new Holdwell::AutoObjectBase<SqlDest>(table, column, valuePart, condition, sourceFields, threadSafe));
}

vosk::IteratorT_<String> SqlDest::GetSourceFields() const
{
    return Private::Snapshot(m_SourceFields);
}

void SqlDest::SetSourceFields(const vosk::IteratorT_<String>& fields)
{
    std::vector<String> list;
    for (auto it = fields; !it.AtEnd(); it.Next())
        list.push_back(it.c_At());
    m_SourceFields.swap(list);
    NoteChange();
}

int SqlDest::CompareContent(const SqlDest& other) const
{
    for (const auto& [a, b] : {std::pair<const String*, const String*>{&m_TableName, &other.m_TableName},
                               {&m_ColumnName, &other.m_ColumnName},
                               {&m_ValuePart, &other.m_ValuePart},
                               {&m_Condition, &other.m_Condition}}) {
        if (const int result = Private::OrdinalCompare(*a, *b))
            return result;
    }
    const std::size_t n = std::min(m_SourceFields.size(), other.m_SourceFields.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (const int result = Private::OrdinalCompare(m_SourceFields[i], other.m_SourceFields[i]))
            return result;
    }
    if (m_SourceFields.size() == other.m_SourceFields.size())
        return 0;
    return m_SourceFields.size() < other.m_SourceFields.size() ? -1 : 1;
}

int SqlDest::GetContentHashValue() const
{
    unsigned sum = static_cast<unsigned>(m_TableName.GetHashValue()) +
                   static_cast<unsigned>(m_ColumnName.GetHashValue()) +
                   static_cast<unsigned>(m_ValuePart.GetHashValue()) +
                   static_cast<unsigned>(m_Condition.GetHashValue());
    for (const String& field : m_SourceFields)
        sum += static_cast<unsigned>(field.GetHashValue());
    return static_cast<int>(sum & 0x7FFFFFFFu);
}

void SqlDest::WriteXML(Markwell::XMLWriteStream& stream, const Holdwell::AutoPtrC<SqlDestTable>& table) const
{
    const auto qualified = [this](const String& column) {
        return m_TableName.IsEmpty() ? column : m_TableName + u"." + column;
    };
    stream.BeginWriteElement(u"kx:SqlDest", false);
    stream.WriteAttributeIfNotEmpty(u"Condition", m_Condition);
    String column = qualified(m_ColumnName);
    if (!m_ValuePart.IsEmpty())
        column += String(u"=") + m_ValuePart;
    stream.WriteAttribute(u"Column", column);
    const std::pair<const char16_t*, String> keys[] = {
        {u"DocKeyColumn", table->GetDocKeyColumn()},
        {u"BlockKeyColumn", table->GetBlockKeyColumn()},
        {u"DetailTagColumn", table->GetDetailTagColumn()},
        {u"DetailNumberColumn", table->GetDetailNumberColumn()},
        {u"ParentBlockKeyColumn", table->GetParentBlockKeyColumn()},
    };
    for (const auto& [name, key] : keys) {
        if (!key.IsEmpty())
            stream.WriteAttribute(name, qualified(key));
    }
    if (!m_SourceFields.empty()) {
        String joined;
        for (std::size_t i = 0; i < m_SourceFields.size(); ++i) {
            if (i > 0)
                joined += u";";
            joined += m_SourceFields[i];
        }
        // Escaped like every other attribute: a "&" or a quote in a tag ID stays data.
        stream.WriteAttribute(u"SourceFields", joined);
    }
    if (m_bSortValues)
        stream.WriteAttribute(u"SortValues", true);
    if (!m_bRemoveDuplicateValues)
        stream.WriteAttribute(u"RemoveDuplicateValues", false);
    if (m_bSqlSource)
        stream.WriteAttribute(u"SqlSource", true);
    stream.EndWriteElement(u"kx:SqlDest");
}

// ---- key-column texts ----------------------------------------------------------------------

KeyColumnMap::KeyColumnMap(const LightString& text)
{
    for (const String& part : SplitTrimmed(text)) {
        const char16_t* p = part.c_str();
        const char16_t* end = p + part.Length();
        const char16_t* dot = std::find(p, end, u'.');
        if (dot != end) {
            m_Columns[std::u16string(p, dot)] = String(dot + 1, static_cast<int>(end - dot - 1));
        } else if (!m_Default.IsEmpty()) {
            Private::ThrowResourceError(Private::IDS_DEFAULT_KEYCOL_ALREADY_DEFINED,
                                        "IDS_DEFAULT_KEYCOL_ALREADY_DEFINED", m_Default, part);
        } else {
            m_Default = part;
        }
    }
}

String KeyColumnMap::Lookup(const String& table) const
{
    if (!table.IsEmpty()) {
        const auto it = m_Columns.find(Textura::ToStdString(table));
        if (it != m_Columns.end() && !it->second.IsEmpty())
            return it->second;
    }
    return m_Default;
}

// ---- the field definition's adders ---------------------------------------------------------

void FieldDef::AddSqlDest(const LightString& columnText, const LightString& condition,
                          const LightString& docKeyColumn, const LightString& blockKeyColumn,
                          const LightString& detailTagColumn, const LightString& detailNumberColumn,
                          const LightString& parentBlockKeyColumn, const LightString& sourceFields,
                          bool sortValues, bool removeDuplicateValues, bool sqlSource)
{
    const std::vector<String> sources = SplitTrimmed(sourceFields);
    Cursor cursor(columnText);
    Entry last;
    cursor.SkipBlanks();
    while (!cursor.AtEnd()) {
        Entry entry;
        if (ReadEntry(cursor, entry))
            last = entry;
        cursor.SkipBlanks();
    }
    if (last.column.IsEmpty())
        return;
    String keys[] = {String(docKeyColumn), String(blockKeyColumn), String(detailTagColumn),
                     String(detailNumberColumn), String(parentBlockKeyColumn)};
    for (int i = 0; i < 5; ++i) {
        if (!Contains(keys[i], u'.'))
            continue;
        const std::vector<String> parts = SplitTrimmedAt(keys[i], u'.');
        const String tablePart = parts.empty() ? String() : parts[0];
        if (Private::OrdinalCompare(tablePart, last.table) != 0)
            Private::ThrowResourceError(kKeyColumnErrors[i].id, kKeyColumnErrors[i].idText, last.table,
                                        tablePart);
        keys[i] = parts.size() > 1 ? parts[1] : String();
    }
    AddSqlDest(last.table, last.column, last.valuePart, String(condition), keys[0], keys[1], keys[2], keys[3],
               keys[4], Private::Snapshot(sources), sortValues, removeDuplicateValues, sqlSource);
}

void FieldDef::AddSqlDest(const LightString& table, const LightString& column, const LightString& valuePart,
                          const LightString& condition, const LightString& docKeyColumn,
                          const LightString& blockKeyColumn, const LightString& detailTagColumn,
                          const LightString& detailNumberColumn, const LightString& parentBlockKeyColumn,
                          const vosk::IteratorT_<String>& sourceFields, bool sortValues,
                          bool removeDuplicateValues, bool sqlSource)
{
    const String owner = m_pTag.IsNull() ? String() : m_pTag->GetID();
    for (const LightString* name : {&table, &column, &docKeyColumn, &blockKeyColumn, &detailTagColumn,
                                    &detailNumberColumn, &parentBlockKeyColumn})
        Lexmoor::CheckSqlName(*name, owner);
    const Holdwell::CoPtr<ISegment> pSegment = GetSegment();
    pSegment->GetID(); // without a segment: the null-pointer error, nothing changed
    SegmentImpl* segment = SegmentImpl_();
    segment->MergeSqlDestTable_(String(table), String(docKeyColumn), String(blockKeyColumn),
                                String(detailTagColumn), String(detailNumberColumn),
                                String(parentBlockKeyColumn));
    // The segment's request threads share the destination as they share the field.
    const Holdwell::AutoPtr<SqlDest> dest =
        SqlDest::Create(String(table), String(column), String(valuePart), String(condition), sourceFields,
                        segment->IsThreadSafe());
    dest->SetSortValues(sortValues);
    dest->SetRemoveDuplicateValues(removeDuplicateValues);
    dest->SetSqlSource(sqlSource);
    std::vector<Holdwell::AutoPtr<SqlDest>>& dests = Side_().m_SqlDests;
    if (std::any_of(dests.begin(), dests.end(),
                    [&](const Holdwell::AutoPtr<SqlDest>& d) { return d->CompareContent(*dest) == 0; }))
        return;
    dests.push_back(dest);
    NoteChange();
    segment->SetHasSqlDest();
    if (sqlSource)
        segment->SetHasSqlSource();
}

void FieldDef::AddSqlDests(const LightString& text, const LightString& docKeyColumns,
                           const LightString& blockKeyColumns, const LightString& parentBlockKeyColumns,
                           const LightString& sourceFields, bool sortValues, bool removeDuplicateValues)
{
    const KeyColumnMap docKeys(docKeyColumns), blockKeys(blockKeyColumns), parentKeys(parentBlockKeyColumns);
    const std::vector<String> sources = SplitTrimmed(sourceFields);
    std::vector<Entry> entries;
    Cursor cursor(text);
    cursor.SkipBlanks();
    while (!cursor.AtEnd()) {
        Entry entry;
        if (cursor.Take(u'[')) {
            cursor.SkipBlanks();
            entry.condition = TrimRightBlanks(cursor.ReadUntil(u']'));
            cursor.SkipBlanks();
        }
        if (ReadEntry(cursor, entry) && !entry.column.IsEmpty())
            entries.push_back(entry);
        cursor.SkipBlanks();
    }
    // Every name is checked before the first destination is added.
    const String owner = m_pTag.IsNull() ? String() : m_pTag->GetID();
    for (const Entry& entry : entries) {
        for (const String& name : {entry.table, entry.column, docKeys.Lookup(entry.table),
                                   blockKeys.Lookup(entry.table), parentKeys.Lookup(entry.table)})
            Lexmoor::CheckSqlName(name, owner);
    }
    for (const Entry& entry : entries)
        AddSqlDest(entry.table, entry.column, entry.valuePart, entry.condition, docKeys.Lookup(entry.table),
                   blockKeys.Lookup(entry.table), String(), String(), parentKeys.Lookup(entry.table),
                   Private::Snapshot(sources), sortValues, removeDuplicateValues, false);
}

void FieldDef::GetSqlDests(vosk::InserterT<const Holdwell::AutoPtrC<SqlDest>&>& out) const
{
    for (const auto& dest : SideOrEmpty_().m_SqlDests)
        out.Add(Holdwell::AutoPtrC<SqlDest>(dest));
}

vosk::IteratorT_<Holdwell::AutoPtr<SqlDest>> FieldDef::GetSqlDestsIterator() const
{
    return Private::Snapshot(SideOrEmpty_().m_SqlDests);
}

bool FieldDef::ContainsSqlDest(const SqlDest& dest) const
{
    const auto& dests = SideOrEmpty_().m_SqlDests;
    return std::any_of(dests.begin(), dests.end(),
                       [&](const Holdwell::AutoPtr<SqlDest>& d) { return d.Get() == &dest; });
}

void FieldDef::RemoveSqlDests()
{
    if (m_pSide)
        m_pSide->m_SqlDests.clear();
    NoteChange();
}

} // namespace KelmarDef
