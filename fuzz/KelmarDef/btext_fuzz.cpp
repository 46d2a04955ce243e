// B-text from field texts: any bytes convert through the Unicode and plain-text
// converters without failing, and never give more UTF-16 units than the text has
// bytes. The first byte picks 0 to 3 allowed codes, two bytes each, taken from
// the input; the rest is the text.
#include <KelmarDef_BText.h>

#include <cstdint>
#include <cstdlib>

namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

void Check(KelmarDef_BText::BText2UnicodeConverter& converter, const StringA& text)
{
    StringW out;
    converter.Convert(text, out);
    if (out.Length() > text.Length())
        std::abort();
    // A second conversion on the same object gives the same text.
    StringW again;
    converter.Convert(text, again);
    if (again.Length() != out.Length() ||
        Textura::StrCompareBinary(again.c_str(), again.Length(), out.c_str(), out.Length()) != 0)
        std::abort();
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

    // Kept across inputs, as callers keep them: the valid codes are set afresh.
    static KelmarDef_BText::BText2UnicodeConverter unicode;
    static KelmarDef_BText::BText2PlainTextConverter plain;
    unicode.SetValidCodes({});
    plain.SetValidCodes({});
    Check(unicode, text);
    Check(plain, text);
    const vosk::IteratorT_<StringW> it{vosk::ArrayIteratorT<StringW>(&codes, 0)};
    unicode.SetValidCodes(it);
    plain.SetValidCodes(it);
    Check(unicode, text);
    Check(plain, text);
    return 0;
}
