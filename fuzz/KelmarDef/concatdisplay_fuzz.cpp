// The concatenated-display list of a group field from definition files: any text is
// read without failure, and every ID it keeps is trimmed of blanks and not empty.
//
// Input: the text in UTF-16 units.
#include <KelmarDef_FieldDef.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int units = static_cast<int>(size / 2);
    std::vector<char16_t> chars(static_cast<std::size_t>(units) + 1, 0);
    std::memcpy(chars.data(), data, static_cast<std::size_t>(units) * 2);
    const Textura::StringT<char16_t> text(chars.data(), units);

    const KelmarDef::FieldDefPtr field = KelmarDef::FieldDef::Create(false);
    field->SetConcatenatedDisplayString(text);
    const Textura::StringT<char16_t> joined = field->GetConcatenatedDisplayString();
    const char16_t* p = joined.c_str();
    const int n = joined.Length();
    // Each ";"-separated ID: not empty, no blank at either end.
    for (int start = 0; start < n;) {
        int stop = start;
        while (stop < n && p[stop] != u';')
            ++stop;
        if (stop == start || p[start] == u' ' || p[stop - 1] == u' ')
            std::abort();
        start = stop + 1;
        if (stop < n && start >= n)
            std::abort(); // a trailing ";" would mean an empty last ID
    }
    return 0;
}
