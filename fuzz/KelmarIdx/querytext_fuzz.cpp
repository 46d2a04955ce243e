// Query texts from users: the left-hand asterisk test reads any UTF-16 text once
// without failing, a section name is taken whole or not at all, and the
// enumeration readers take any text.
#include <KelmarIdx_Enums.h>
#include <KelmarIdx_SectionSpec.h>

#include <Faulter_Exceptions.h>

#include <cstdlib>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Textura::StringT<char16_t> text;
    const int units = static_cast<int>(size / 2);
    if (units > 0) {
        text.Alloc(units);
        std::memcpy(text.str(), data, static_cast<std::size_t>(units) * 2);
    }
    KelmarIdx::ContainsLeftHandAsterisk(text);

    // A section from "label" or "label[id]": set whole, or left as it was.
    KelmarIdx::SectionSpec spec(u"L", u"I");
    try {
        spec.SetSectionFromString(text);
        if (spec.GetDisplayLabel().IsEmpty())
            std::abort();
    } catch (const Faulter::InformativeException&) {
        if (!(spec.GetDisplayLabel() == u"L") || !(spec.GetID() == u"I"))
            std::abort();
    }
    KelmarIdx::ExportFormatType format = KelmarIdx::etXML;
    KelmarIdx::StringWToEnum(text, format);
    KelmarIdx::ComparisonCaseEnum comparison = KelmarIdx::ccCaseSensitive;
    KelmarIdx::StringAToEnum(
        Textura::LightStringT<char>(reinterpret_cast<const char*>(data), static_cast<int>(size)), comparison);
    return 0;
}
