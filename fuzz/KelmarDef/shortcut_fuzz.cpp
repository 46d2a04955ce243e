// Shortcut texts from definition files: any text is read without failure; a refused
// text leaves the value alone, and an accepted one's display form reads back to the
// same key combination.
//
// Input: the text in UTF-16 units.
#include <KelmarDef_ShortCut.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int units = static_cast<int>(size / 2);
    std::vector<char16_t> chars(static_cast<std::size_t>(units) + 1, 0);
    std::memcpy(chars.data(), data, static_cast<std::size_t>(units) * 2);
    const Textura::StringT<char16_t> text(chars.data(), units);

    const KelmarDef::ShortCutPtr shortCut = KelmarDef::ShortCut::Create(false);
    shortCut->SetValue(u"value");
    const bool accepted = shortCut->InterpretString(text);
    if (shortCut->GetValue() != Textura::StringT<char16_t>(u"value"))
        std::abort();
    if (!accepted)
        return 0;
    const KelmarDef::ShortCutPtr back = KelmarDef::ShortCut::Create(false);
    if (!back->InterpretString(shortCut->GetShortCutAsString()) || back->Compare(*shortCut) != 0)
        std::abort();
    return 0;
}
