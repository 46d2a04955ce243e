// Hexadecimal text from outside (byte values and blobs inside network requests) and
// lists split from settings and definitions. Decoding either raises or gives bytes
// that encode back to the same digits; splitting never raises, and every piece is a
// non-empty part of the text without the separator.
//
// Input: one byte choosing the separator and trimming, then the text as UTF-16 units.
#include <ZEPT_TextUtils.h>

#include <Faulter_Exceptions.h>
#include <Textura_Functions.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned choice = data[0];
    const int units = static_cast<int>((size - 1) / 2);
    std::u16string raw(static_cast<std::size_t>(units), u'\0');
    if (units > 0)
        std::memcpy(raw.data(), data + 1, static_cast<std::size_t>(units) * 2);
    const Textura::StringT<char16_t> text(raw.data(), units);

    vosk::ArrayT<unsigned char> bytes;
    bool decoded = true;
    try {
        ZEPT::DecodeHex(text, bytes);
    } catch (const Faulter::InformativeException&) {
        decoded = false;
    }
    if (decoded) {
        std::u16string digits; // the input without white space, upper case
        for (const char16_t c : raw)
            if (!Textura::IsSpace(c))
                digits += (c >= u'a' && c <= u'f') ? char16_t(c - u'a' + u'A') : c;
        Textura::StringT<char16_t> again;
        ZEPT::EncodeHex(bytes, again);
        std::u16string encoded;
        for (int i = 0; i < again.Length(); ++i)
            if (!Textura::IsSpace(again[i]))
                encoded += again[i];
        if (encoded != digits)
            std::abort();
    }

    const char16_t separators[][3] = {u",", u"; ", u"", u"=="};
    const Textura::LightStringT<char16_t> separator(separators[choice % 4]);
    const bool trim = (choice & 4) != 0;
    vosk::ArrayT<Textura::LightStringT<char16_t>> pieces;
    ZEPT::Split(text, pieces, separator, trim);
    for (int i = 0; i < pieces.Count(); ++i) {
        const Textura::LightStringT<char16_t>& piece = pieces[i];
        if (piece.IsEmpty() || piece.c_str() < text.c_str() ||
            piece.c_str() + piece.Length() > text.c_str() + text.Length())
            std::abort();
        if (!separator.IsEmpty() &&
            std::u16string(piece.c_str(), static_cast<std::size_t>(piece.Length()))
                    .find(std::u16string(separator.c_str(), static_cast<std::size_t>(separator.Length()))) !=
                std::u16string::npos)
            std::abort();
    }
    return 0;
}
