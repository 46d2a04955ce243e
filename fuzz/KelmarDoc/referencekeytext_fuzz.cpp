// Key texts in the answers of the reference service's store: any text reads as a key
// text in the stored layout (at least 16 characters), which reads back unchanged, and
// the key made of it holds that text (cut only where a key's code ends, after 40
// characters, without the blanks the cut leaves at its end).
//
// Input: the text as UTF-16 units, low byte first (an odd last byte is dropped).
#include <kelmardoc_documentreferenceservice.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using String = Textura::StringT<char16_t>;

bool SameText(const String& a, const String& b, int n)
{
    return n == 0 || std::memcmp(a.c_str(), b.c_str(), sizeof(char16_t) * n) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 512)
        return 0;
    std::vector<char16_t> units(size / 2);
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const String text(units.data(), static_cast<int>(units.size()));

    const String parsed = KelmarDoc::ParseKeyText(text);
    if (parsed.Length() < 16)
        std::abort();
    const String again = KelmarDoc::ParseKeyText(parsed);
    if (again.Length() != parsed.Length() || !SameText(again, parsed, parsed.Length()))
        std::abort();
    const String key = KelmarDoc::ParseDocKeyText(text).GetText();
    // A key keeps 48 characters at most, and a suffix cut there loses its end blanks.
    int expected = parsed.Length() < 48 ? parsed.Length() : 48;
    while (expected > 16 && parsed.c_str()[expected - 1] == u' ')
        --expected;
    if (key.Length() != expected || !SameText(key, parsed, expected))
        std::abort();
    return 0;
}
