// The Unicode and plain-text converters. Mapping values are one UTF-16 unit stored
// as two bytes, low byte first; the output is kept as UTF-16 units.
#include <KelmarDef_BText.h>

#include <Faulter_Errors.h>
#include <Textura_Functions.h>

namespace KelmarDef_BText {
namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

StringA UnitBytes(char16_t unit)
{
    const char bytes[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    return StringA(bytes, 2);
}

// Appends n units to the string in one step.
char16_t* AppendRoom(StringW& s, int n)
{
    const int old = s.Length();
    if (n > StringW::kMaxLength - old)
        throw std::bad_alloc();
    if (!s.HasCapacityFor(old + n) || s.IsShared())
        s.PreAlloc(old + n > 2 * old ? old + n : 2 * old);
    s.ReAlloc(old + n);
    return s.str() + old;
}

} // namespace

void BText2UnicodeConverter::Convert(const StringA& text, StringW& result)
{
    InitMappings();
    Init(text);
    m_Output.Empty();
    WriteBody();
    result = m_Output;
    // The result shares the block; drop ours so the next conversion does not copy it.
    m_Output = StringW();
}

StringA BText2UnicodeConverter::EncodeWideChar(const StringA& value)
{
    const int n = value.Length();
    if (n > 3 && value[0] == '\\' && value[1] == 'u' && value[n - 1] == ';') {
        int number = 0;
        for (int i = 2; i < n - 1; ++i) {
            const char c = value[i];
            if (c < '0' || c > '9')
                break;
            number = (number * 10 + (c - '0')) & 0xFFFFF;
        }
        return UnitBytes(static_cast<char16_t>(number & 0xFFFF));
    }
    if (n != 1)
        Faulter::ThrowAssertException("value.Length() == 1", "kelmardef_btext", __LINE__);
    return UnitBytes(Textura::ConvertChar(Textura::CP_ACP, value[0]));
}

void BText2UnicodeConverter::FlushBytes2Stream(const Textura::LightStringT<char>& bytes, BTextStyle, bool)
{
    const int units = bytes.Length() / 2;
    if (units == 0)
        return;
    char16_t* out = AppendRoom(m_Output, units);
    for (int i = 0; i < units; ++i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        out[i] = static_cast<char16_t>(lo | (hi << 8));
    }
}

void BText2UnicodeConverter::FlushText2Stream(const Textura::LightStringT<char>& text, BTextStyle, bool)
{
    if (text.IsEmpty())
        return;
    // Code page 1252 gives one unit per byte.
    const int units = Textura::StrLenCP(Textura::CP_ACP, text.c_str(), text.Length());
    char16_t* out = AppendRoom(m_Output, units);
    Textura::StrMemCopyCP(Textura::CP_ACP, out, text.c_str(), text.Length());
}

void BText2PlainTextConverter::InitMappings()
{
    if (m_bMappingsFilled)
        return; // filled and emptied once; emptying again would change nothing
    BTextConverterBase::InitMappings();
    CleanMap(m_DiacriticCharMapping);
    CleanMap(m_GreekCombinedCharMapping);
    CleanMap(m_LatinCombinedCharMapping);
    CleanMap(m_LatinDoubleCombinedCharMapping);
}

void BText2PlainTextConverter::CleanMap(StringMapping& map)
{
    for (auto it = map.GetFirst(); it.IsValid(); ++it)
        SetMappingValue_(map, it.cref_At().first, StringA());
}

} // namespace KelmarDef_BText
