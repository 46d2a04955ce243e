// Connection strings from outside: any text parses, and what the pairs write reads
// back into the same pairs in the same order, and writes the same text again.
#include "Lexmoor_ConnectionString.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Two bytes per unit, little-endian: the whole of UTF-16 reaches the parser.
    Lexmoor::ConnectionString::String text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    const Lexmoor::ConnectionString parsed(text);
    const Lexmoor::ConnectionString::String written = parsed.ToString();
    const Lexmoor::ConnectionString reread(written);
    const auto& a = parsed.GetPairs();
    const auto& b = reread.GetPairs();
    if (a.size() != b.size())
        std::abort();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i].first == b[i].first) || !(a[i].second == b[i].second) || a[i].first.IsEmpty())
            std::abort();
    if (!(reread.ToString() == written) || !parsed.IsEqual(reread))
        std::abort();

    // A pair set through the interface reads back too, whatever its value.
    Lexmoor::ConnectionString set(parsed);
    set.SetValue(u"Password", text);
    Lexmoor::ConnectionString::String value;
    if (!Lexmoor::ConnectionString(set.ToString()).FindValueByKey(u"Password", value) || !(value == text))
        std::abort();
    return 0;
}
