// Reading the values of one source block from the SQL destination tables of its
// document type: which columns of the master table and of which detail tables its
// fields are written to (SqlSourceInfo, filled by CollectSqlSourceField), and the
// master row and detail rows read for one block (ReadSqlSourceData). The refresh of
// fields from their SQL sources and the reference data of the request handlers read
// through these, so both see the stored values alike.
//
// Every table and column name reaches a statement only as the catalogue spells it
// (a name the connection's table definitions lack is left out) and quoted.
#pragma once

#include <Holdwell_CoPtr.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Segment.h>
#include <Lexmoor_SqlName.h>
#include <Tablora_Interfaces.h>
#include <Tablora_TableDefs.h>
#include <Textura_Compare.h>
#include <Textura_String.h>
#include <ZEPT_Properties.h>

#include <utility>
#include <vector>

namespace KelmarDB {

inline bool SameSqlNameIC(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    return Textura::StrCompareIC(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

// Column names as the catalogue spells them, each once (ignoring case).
struct SqlSourceColumns
{
    using String = Textura::StringT<char16_t>;

    std::vector<String> names;

    bool Empty() const { return names.empty(); }
    void Add(const String& name)
    {
        for (const String& held : names) {
            if (SameSqlNameIC(held, name))
                return;
        }
        names.push_back(name);
    }
    String Select() const
    {
        String text;
        for (const String& name : names)
            text += (text.IsEmpty() ? u"" : u", ") + Lexmoor::QuotedSqlName(name);
        return text;
    }
};

// One field whose repetitions are the rows of a detail table.
struct DetailTableInfo
{
    Textura::StringT<char16_t> m_strSourceTagID;
    Textura::StringT<char16_t> m_strTableName;
    SqlSourceColumns columns;
};

// What one block reads: the master columns and the detail tables of its fields.
struct SqlSourceInfo
{
    Textura::StringT<char16_t> masterTable;
    SqlSourceColumns masterColumns;
    std::vector<DetailTableInfo> detailTables;

    SqlSourceInfo() = default;
    explicit SqlSourceInfo(const Textura::StringT<char16_t>& master) : masterTable(master) {}

    const DetailTableInfo* Detail(const Textura::StringT<char16_t>& tag) const
    {
        for (const DetailTableInfo& detail : detailTables) {
            if (detail.m_strSourceTagID == tag)
                return &detail;
        }
        return nullptr;
    }
    DetailTableInfo* Detail(const Textura::StringT<char16_t>& tag)
    {
        return const_cast<DetailTableInfo*>(static_cast<const SqlSourceInfo&>(*this).Detail(tag));
    }
};

// The values read for one block: the master row (null when none was read) and the
// detail rows per source tag, in the detail number's order.
struct SqlSourceData
{
    ZEPT::IEditPropertiesPtr masterRow;
    std::vector<std::pair<Textura::StringT<char16_t>, std::vector<ZEPT::IEditPropertiesPtr>>>
        m_DetailTableData;

    const std::vector<ZEPT::IEditPropertiesPtr>* Rows(const Textura::StringT<char16_t>& tag) const
    {
        for (const auto& entry : m_DetailTableData) {
            if (entry.first == tag)
                return &entry.second;
        }
        return nullptr;
    }
};

// The table's own spelling of a column it has, or empty.
Textura::StringT<char16_t> CatalogueColumn(const Tablora::ITableDefs& tables,
                                           const Textura::StringT<char16_t>& table,
                                           const Textura::StringT<char16_t>& column);

// Files the SQL destinations of the field and of its child fields whose table and
// column exist: under the master table, or under the detail table of the field's tag
// (of its parent's tag for a child field). With `sourcesOnly` only the destinations
// marked as SQL sources count. A field of two detail tables fails
// "pDetailTableInfo->m_strTableName.CompareIC(strTableName) == 0".
void CollectSqlSourceField(const KelmarDef::FieldDef& fieldDef, const Tablora::ITableDefs& tables,
                           SqlSourceInfo& info, bool sourcesOnly);

// The master row of the document by the key column of the segment's destination
// table, and the rows of each detail table of the block (by document key, block key
// and tag where the table has those columns). A segment without a destination
// table of a collected table fails "!pSqlDestTable.IsEmpty()"; a table without its
// document-key column raises "Table <t> does not support column <c>".
SqlSourceData ReadSqlSourceData(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                                const KelmarDef::ISegment& segment, const SqlSourceInfo& info,
                                const KelmarDef::DocKey& docKey, const KelmarDef::BlockKey& blockKey);

} // namespace KelmarDB
