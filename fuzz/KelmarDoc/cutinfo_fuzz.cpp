// Texts read as the cut info of the document clipboard: any text reads without
// crashing; an empty one changes nothing, any other gives a record whose effective
// length is that of its text form, and whose field path reads back unchanged from
// that text form unless it begins with blanks (which the reading skips).
//
// Input: the first byte chooses the form (bit 0: UTF-16 units, else one character
// per byte); the rest is the text.
#include <kelmardoc_docclipboard.h>

#include <Textura_Functions.h>

#include <kelmar/testing/FuzzInput.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const std::u16string chars = KelmarTest::FuzzText(data, size, data[0] & 1);
    const Textura::StringT<char16_t> text(
        Textura::LightStringT<char16_t>(chars.c_str(), static_cast<int>(chars.size())));
    const KelmarDoc::DocClipboard::CutInfo before(
        KelmarDef::DocKey(Textura::StringT<char16_t>(u"FOND    00000001")), KelmarDef::BlockKey(),
        Textura::StringT<char16_t>(u"P"));
    KelmarDoc::DocClipboard::CutInfo cut = before;
    const bool read = cut.CopyFromString(text);
    if (read != !text.IsEmpty())
        std::abort();
    if (!read && cut.ToString() != before.ToString())
        std::abort();
    if (cut.GetEffectiveLength() != cut.ToString().Length())
        std::abort();
    const Textura::StringT<char16_t> path = cut.GetFieldPath();
    KelmarDoc::DocClipboard::CutInfo again;
    if (!again.CopyFromString(cut.ToString()))
        std::abort();
    if ((path.IsEmpty() || !Textura::IsSpace(path.c_str()[0])) && again.GetFieldPath() != path)
        std::abort();
    return 0;
}
