// B-text from field texts through the RTF converter, the normaliser and the two
// checks: any bytes pass without failing; the normalised text holds the same
// running text as the input (the two are equal once every chain is cut out). The
// first byte picks 0 to 3 allowed codes, two bytes each, taken from the input; the
// rest is the text.
#include <KelmarDef_BText.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

// The text with every chain ("^" and up to two bytes after it) cut out.
std::string WithoutChains(const StringA& text)
{
    std::string out;
    for (int i = 0; i < text.Length(); ++i) {
        if (text[i] == '^')
            i += 2;
        else
            out += text[i];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    int n = static_cast<int>(size);
    vosk::ArrayT<StringW> codes;
    if (n > 0) {
        const int count = static_cast<unsigned char>(bytes[0]) % 4;
        ++bytes;
        --n;
        for (int i = 0; i < count && n >= 2; ++i) {
            codes.Add(StringW(bytes, 2));
            bytes += 2;
            n -= 2;
        }
    }
    const StringA text(bytes, n);

    static KelmarDef_BText::BText2RtfConverter rtf;
    static KelmarDef_BText::BText2UnicodeConverter unicode;
    rtf.SetValidCodes(vosk::IteratorT_<StringW>{vosk::ArrayIteratorT<StringW>(&codes, 0)});
    unicode.SetValidCodes(vosk::IteratorT_<StringW>{vosk::ArrayIteratorT<StringW>(&codes, 0)});

    StringA out;
    rtf.Convert(text, out);
    if (out.Length() == 0 || out[out.Length() - 1] != '}')
        std::abort();

    const StringA normalised = rtf.NormalizeText(text);
    if (WithoutChains(normalised) != WithoutChains(text))
        std::abort();

    StringA message;
    unicode.CheckSyntax(text, message);
    vosk::ArrayT<StringA> messages;
    unicode.ValidateBText(text, messages);
    vosk::HashMapT<int, StringA> faults;
    unicode.ValidateCharacters(text, faults, messages);
    return 0;
}
