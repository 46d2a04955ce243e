// Conditions and column names from outside (list sources, rights filters, requests):
// the column test must stay inside the text, end, and agree with a test of the same
// name with its ASCII letters in upper case.
//
// Input: one byte giving the column's length in UTF-16 units, then UTF-16 units: the
// column, then the condition.
#include <Askwell_Filter.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int units = static_cast<int>((size - 1) / 2);
    std::u16string all(static_cast<std::size_t>(units), u'\0');
    if (units > 0)
        std::memcpy(all.data(), data + 1, static_cast<std::size_t>(units) * 2);
    const int columnLength = data[0] < units ? data[0] : units;
    const Textura::StringT<char16_t> column(all.data(), columnLength);
    const Textura::StringT<char16_t> sql(all.data() + columnLength, units - columnLength);

    const Askwell::Filter filter(sql);
    const bool contained = filter.ContainsColumn(column);
    std::u16string upper(all.data(), static_cast<std::size_t>(columnLength));
    for (char16_t& c : upper)
        c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
    if (filter.ContainsColumn(Textura::StringT<char16_t>(upper.data(), columnLength)) != contained)
        std::abort();
    if (column.Length() == 0 && contained)
        std::abort();
    return 0;
}
