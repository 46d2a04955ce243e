// Texts from the clipboard, classified by their root element: any text gives a kind
// from 0 to 4 without raising, a kind other than 0 only for a text that begins with
// "<?xml", and the same kind again from a second detector.
//
// Input: the first byte chooses the text's form (bit 0: UTF-16 units, else one
// character per byte, so that markup is easy to reach); the rest is the text.
#include <kelmardoc_xmlcontentdetector.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    std::u16string chars;
    if (data[0] & 1) {
        chars.resize((size - 1) / 2);
        std::memcpy(chars.data(), data + 1, chars.size() * 2);
    } else {
        for (std::size_t i = 1; i < size; ++i)
            chars.push_back(static_cast<char16_t>(data[i]));
    }
    const Textura::StringT<char16_t> text(chars.c_str(), static_cast<int>(chars.size()));

    KelmarDoc::XMLContentDetector detector(false);
    const KelmarDoc::ClipboardContentType kind = detector.GetType(text);
    if (kind < KelmarDoc::cctNone || kind > KelmarDoc::cctField)
        std::abort();
    if (kind != KelmarDoc::cctNone && chars.compare(0, 5, u"<?xml") != 0)
        std::abort();
    KelmarDoc::XMLContentDetector again(false);
    if (again.GetType(text) != kind || detector.GetType(text) != kind)
        std::abort();
    return 0;
}
