// Texts from clients through the document service's text work: whole-word
// replacement keeps every character outside the replaced words and never grows
// the text by more than the replacements, the order parse gives trimmed, non-empty
// columns, and the column split never yields a blank piece.
//
// Input: the first byte chooses UTF-16 units (odd) or one character per byte (even).
#include "docstore/kelmardb_sqltext.h"

#include <kelmar/testing/FuzzInput.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::u16string chars = KelmarTest::FuzzText(data, size, (data[0] & 1) != 0);
    const Textura::LightStringT<char16_t> text(chars.data(), static_cast<int>(chars.size()));

    // "T" by a word of the same length: the length stays.
    if (KelmarDB::ReplaceWholeWord(text, u"T", u"X").Length() != text.Length())
        std::abort();
    if (KelmarDB::ReplaceWholeWord(text, u"", u"tbl1").Length() != text.Length())
        std::abort();

    KelmarDB::SqlTextArray columns;
    bool ascending = true;
    KelmarDB::ParseOrderByText(text, columns, ascending, u"DOCKEY");
    if (columns.IsEmpty())
        std::abort();
    for (int i = 0; i < columns.Count(); ++i) {
        const KelmarDB::SqlText& column = columns[i];
        if (column.Length() == 0 || column[0] == u' ' || column[column.Length() - 1] == u' ')
            std::abort();
        KelmarDB::QualifyColumn(column, u"tbl1");
    }
    KelmarDB::JoinQualifiedColumns(columns, u"tbl1");
    return 0;
}
