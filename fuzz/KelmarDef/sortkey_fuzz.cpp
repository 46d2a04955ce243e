// Sort and search keys of any text (lone surrogates and B-text markup included)
// and the cutting and dumping of any key bytes. Every sort key of a non-empty text
// has exactly five separators and no 0x00 byte; the empty text gives the empty key.
// The first byte picks the flags and up to three excluded symbols from the text's
// first units; the rest is read as UTF-16 units, and as key bytes.
#include <KelmarDef_StrHelpers.h>

#include <vosk_Arrays.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

void CheckKey(const StringA& key, bool emptyText)
{
    if (emptyText) {
        if (!key.IsEmpty())
            std::abort();
        return;
    }
    int separators = 0;
    for (int i = 0; i < key.Length(); ++i) {
        if (key[i] == 0)
            std::abort();
        if (key[i] == 1)
            ++separators;
    }
    if (separators != 5 || key[key.Length() - 1] != 1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned choice = data[0];
    ++data;
    --size;
    const unsigned long flags = 0x1000 | (choice & 1);
    const int units = static_cast<int>(size / 2);
    StringW text;
    if (units > 0) {
        text.Alloc(units);
        std::memcpy(text.str(), data, static_cast<size_t>(units) * 2);
    }
    vosk::ArrayT<char16_t> symbols;
    for (int i = 0; i < static_cast<int>((choice >> 1) % 4) && i < units; ++i)
        symbols.Add(text[i]);
    const vosk::IteratorT_<char16_t> excluded{vosk::ArrayIteratorT<char16_t>(&symbols, 0)};

    const StringA key = KelmarDef_StrHelpers::GetSortKey(1031, flags, text, excluded);
    CheckKey(key, text.IsEmpty());
    KelmarDef_StrHelpers::GetSearchKey(1031, flags, text, excluded);
    KelmarDef_StrHelpers::GetKeyDebug(key, true);

    // The narrow forms on the same bytes.
    const StringA narrow(reinterpret_cast<const char*>(data), static_cast<int>(size));
    vosk::ArrayT<char> narrowSymbols;
    if (size > 0 && (choice & 2))
        narrowSymbols.Add(narrow[0]);
    const StringA narrowKey = KelmarDef_StrHelpers::GetSortKey(
        1031, flags, narrow, vosk::IteratorT_<char>{vosk::ArrayIteratorT<char>(&narrowSymbols, 0)});
    CheckKey(narrowKey, narrow.IsEmpty());

    // Any bytes as a key.
    for (bool cut : {false, true})
        KelmarDef_StrHelpers::CutWeightsFromSortKey(narrow, flags, cut);
    KelmarDef_StrHelpers::GetKeyDebug(narrow, choice & 4);
    KelmarDef_StrHelpers::GetKeyDebug(narrow, !(choice & 4));
    return 0;
}
