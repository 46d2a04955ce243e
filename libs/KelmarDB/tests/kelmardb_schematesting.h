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

#include <string>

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

} // namespace KelmarDBTest
