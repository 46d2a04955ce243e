// Query texts from users: the left-hand asterisk test reads any UTF-16 text once
// without failing, a section name is taken whole or not at all, and the
// enumeration readers take any text.
#include <KelmarIdx_Enums.h>
#include <KelmarIdx_SectionSpec.h>

#include <Faulter_Exceptions.h>
#include <Textura_Compare.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool HasBracket(const Textura::StringT<char16_t>& text)
{
    for (int i = 0; i < text.Length(); ++i)
        if (text[i] == u'[' || text[i] == u']')
            return true;
    return false;
}

// Code unit for code unit (a locale comparison ignores some characters).
bool Same(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    return a.Length() == b.Length() &&
           Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Textura::StringT<char16_t> text;
    const int units = static_cast<int>(size / 2);
    if (units > 0) {
        text.Alloc(units);
        std::memcpy(text.str(), data, static_cast<std::size_t>(units) * 2);
    }
    KelmarIdx::ContainsLeftHandAsterisk(text);

    // A section from "label" or "label[id]": set whole (the text is exactly the
    // label, or the label and the ID in brackets), or left as it was.
    KelmarIdx::SectionSpec spec(u"L", u"I");
    try {
        spec.SetSectionFromString(text);
        const Textura::StringT<char16_t> label = spec.GetDisplayLabel();
        const Textura::StringT<char16_t> id = spec.GetID();
        Textura::StringT<char16_t> whole = label;
        if (!id.IsEmpty())
            whole += Textura::StringT<char16_t>(u"[") + id + u"]";
        if (label.IsEmpty() || HasBracket(label) || HasBracket(id) || !Same(whole, text))
            std::abort();
    } catch (const Faulter::InformativeException&) {
        if (!Same(spec.GetDisplayLabel(), u"L") || !Same(spec.GetID(), u"I"))
            std::abort();
    }
    KelmarIdx::ExportFormatType format = KelmarIdx::etXML;
    KelmarIdx::StringWToEnum(text, format);
    KelmarIdx::ComparisonCaseEnum comparison = KelmarIdx::ccCaseSensitive;
    KelmarIdx::StringAToEnum(
        Textura::LightStringT<char>(reinterpret_cast<const char*>(data), static_cast<int>(size)), comparison);
    return 0;
}
