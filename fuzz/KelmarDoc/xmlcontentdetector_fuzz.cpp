// Texts from the clipboard, classified by their root element: any text gives a kind
// from 0 to 4 without raising, a kind other than 0 only for a text that begins with
// "<?xml", and the same kind again from a second detector.
//
// Input: the first byte chooses the text's form (bit 0: UTF-16 units, else one
// character per byte, so that markup is easy to reach); the rest is the text.
#include <kelmar/testing/FuzzInput.h>

#include <kelmardoc_xmlcontentdetector.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    const std::u16string chars = KelmarTest::FuzzText(data, size, data[0] & 1);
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
