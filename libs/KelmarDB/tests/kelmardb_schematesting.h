// What the schema tests share: a table of a description in one line of text, and
// a description read from text.
//
//   columns   "NAME:Type[:size][='default'][!]" each, "!" for not null, blank-separated
//   key       the key columns, blank-separated; "-" when the table has no key entry
//   indexes   "[u ]COL[/Direction],COL..." each ("u" unique), separated by " | ";
//             "-" when the table has no index entry
#pragma once

#include <kelmardb_schemareader.h>

#include <kelmar/testing/Text.h>

#include <platform/codepage.h>

#include <sstream>
#include <string>
#include <vector>

namespace KelmarDBTest {

inline std::string Ascii(const Textura::StringT<char16_t>& text)
{
    std::string out;
    for (char16_t c : KelmarTest::Wide(text))
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

struct TableText
{
    std::string columns, key, indexes;
    bool operator==(const TableText&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TableText& t)
{
    return os << "{" << t.columns << " / " << t.key << " / " << t.indexes << "}";
}

inline std::string ColumnsText(const KelmarDB_SqlScriptGen::ColumnHashList& columns)
{
    using KelmarDB_SqlScriptGen::EnumToStringA;
    std::string out;
    for (auto it = columns.GetFirst(); !it.AtEnd(); it.Next()) {
        const auto& column = *it.cref_At();
        out += (out.empty() ? "" : " ") + Ascii(column.GetName()) + ":" +
               KelmarTest::Narrow(EnumToStringA(column.GetType()));
        if (column.GetSize() != 0)
            out += ":" + std::to_string(column.GetSize());
        if (!column.GetDefaultValue().IsEmpty())
            out += "='" + Ascii(column.GetDefaultValue()) + "'";
        if (!column.IsNullable())
            out += "!";
    }
    return out;
}

inline std::string IndexText(const KelmarDB_SqlScriptGen::Index& index)
{
    using KelmarDB_SqlScriptGen::IndexColumn;
    std::string out = index.IsUnique() ? "u " : "";
    bool first = true;
    for (auto it = index.GetColumns(); !it.AtEnd(); it.Next(), first = false) {
        const IndexColumn& column = it.cref_At();
        out += (first ? "" : ",") + Ascii(column.GetName());
        if (column.GetDirection() != IndexColumn::Direction::Normal)
            out += "/" + KelmarTest::Narrow(EnumToStringA(column.GetDirection()));
    }
    return out;
}

// The table as the reader left it; an empty columns text for a table it does not hold.
inline TableText Table(KelmarDB_SqlScriptGen::XMLReader_DBSchema& reader, const char16_t* name)
{
    TableText t;
    KelmarDB_SqlScriptGen::ColumnHashListPtr columns;
    if (reader.GetTableColumns().Lookup(name, columns))
        t.columns = ColumnsText(*columns);
    KelmarDB_SqlScriptGen::PrimaryKeyArrayPtr keys;
    if (reader.GetPrimaryKeys().Lookup(name, keys)) {
        for (int i = 0; i < keys->Count(); ++i)
            t.key += (i ? " " : "") + Ascii((*keys)[i]);
    } else {
        t.key = "-";
    }
    KelmarDB_SqlScriptGen::IndexArrayPtr indexes;
    if (reader.GetIndexes().Lookup(name, indexes)) {
        for (int i = 0; i < indexes->Count(); ++i)
            t.indexes += (i ? " | " : "") + IndexText(*(*indexes)[i]);
    } else {
        t.indexes = "-";
    }
    return t;
}

inline Textura::StringT<char16_t> Text(const std::string& ascii)
{
    Textura::StringT<char16_t> text;
    text.Copy(ascii.c_str(), static_cast<int>(ascii.size()));
    return text;
}

inline void Read(KelmarDB_SqlScriptGen::XMLReader_DBSchema& reader, const std::string& xml)
{
    const Textura::StringT<char16_t> text = Text(xml);
    reader.ReadFromString(Markwell::XMLView(text));
}

// A description of the tables named (UTF-8), each with one Text column ID and one
// index on it.
inline Textura::StringT<char16_t> OneIndexTables(const std::vector<std::string>& tables)
{
    std::string xml = "<DatabaseDefinition><Tables>";
    for (const std::string& table : tables)
        xml += "<Table Name=\"" + table +
               "\"><Column Name=\"ID\" Type=\"Text\" Size=\"36\"/>"
               "<Indexes><Index><Column Name=\"ID\"/></Index></Indexes></Table>";
    xml += "</Tables></DatabaseDefinition>";
    const std::u16string wide = platform::FromUtf8(xml);
    return Textura::StringT<char16_t>(wide.c_str(), static_cast<int>(wide.size()));
}

// The name of each CREATE [UNIQUE] INDEX statement of a script, in order, as UTF-8.
inline std::vector<std::string> CreatedIndexNames(const Textura::StringT<char16_t>& script)
{
    std::vector<std::string> names;
    std::istringstream lines(platform::ToUtf8(KelmarTest::Wide(script)));
    for (std::string line; std::getline(lines, line);)
        for (const std::string start : {"CREATE INDEX ", "CREATE UNIQUE INDEX "})
            if (line.compare(0, start.size(), start) == 0)
                names.push_back(line.substr(start.size(), line.find(' ', start.size()) - start.size()));
    return names;
}

// Tables whose index names are too long for PostgreSQL and Oracle and differ only
// near their ends: in two characters whose codes trade off against each other, in
// letters beyond ASCII, and in characters beyond U+017F (one hash for both names); and
// a table whose index name fits everywhere. Each a description of its own.
inline const std::string kLongStem = "ARCHIVALIEN_MIT_EINEM_RECHT_LANGEN_NAMEN_FUER_INDEXNAM_";
inline const std::vector<std::vector<std::string>> kCloseTableNames = {
    {kLongStem + "BZ_HIST", kLongStem + "C9_HIST", "ARCHIVALIEN_KURZ"},
    {kLongStem + "\u00c4_HIST", kLongStem + "\u00d6_HIST"},
    {kLongStem + "\u4e2d_HIST", kLongStem + "\u6587_HIST", kLongStem + "\u5b57_HIST"},
};

} // namespace KelmarDBTest
