// Rich text from outside (field values): the conversion never fails, and its plain
// text is never longer than two characters per input character.
#include <vosk_RTF.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Bytes as Windows-1252-like units behind a fixed RTF header, so that most inputs
    // reach the control-word reader.
    std::u16string text = u"{\\rtf1 ";
    for (std::size_t i = 0; i < size; ++i)
        text.push_back(static_cast<char16_t>(data[i]));
    for (int form = 0; form < 3; ++form) {
        const Textura::StringT<char16_t> plain = vosk::RTFToPlain(
            Textura::LightStringT<char16_t>(text.c_str(), static_cast<int>(text.size())), form);
        if (plain.Length() > 2 * static_cast<int>(text.size()))
            std::abort();
    }
    return 0;
}
