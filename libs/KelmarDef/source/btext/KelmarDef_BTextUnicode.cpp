// The Unicode and plain-text converters. Mapping values are one UTF-16 unit stored
// as two bytes, low byte first; the output is kept as UTF-16 units.
#include "btext/KelmarDef_BTextWalk.h"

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

// Code page 1252 byte by byte, as the code page conversion gives each byte alone.
const char16_t* AnsiUnits()
{
    static const auto* const table = [] {
        auto* units = new char16_t[256];
        for (int c = 0; c < 256; ++c) {
            const char byte = static_cast<char>(c);
            Textura::StrMemCopyCP(Textura::CP_ACP, units + c, &byte, 1);
        }
        return units;
    }();
    return table;
}

// Shorter runs of text are converted through the table, longer ones by the code page.
constexpr int kShortText = 16;

// Units of room beyond four times a conversion's need that a kept block may have.
constexpr int kKeptRoomSlack = 1 << 15;

} // namespace

void BText2UnicodeConverter::Convert(const StringA& text, StringW& result)
{
    InitMappings();
    Init(text);
    StartOutput_(text.Length());
    BTextWalkT<BText2UnicodeConverter>(*this).Run();
    m_Output.ReAlloc(m_nOutput);
    // The result takes the block; the block it gave up is the room of the next
    // conversion where no other string holds it, so that converting into the same
    // string again allocates nothing and what the heap did before does not count.
    result.Swap(m_Output);
    if (m_Output.IsShared())
        m_Output = StringW();
    else
        m_Output.Empty();
    m_pOutput = nullptr;
    m_nOutput = m_nOutputRoom = 0;
}

// The vocabulary gives at most one unit per byte of the text, so a room of that many
// units takes a conversion without growing. A kept block is used where it is that
// large and not far larger (its slack would stay with the result).
void BText2UnicodeConverter::StartOutput_(int bytes)
{
    // A text longer than a wide string can be may still convert into one: the room
    // grows to what the output needs.
    const int units = bytes < StringW::kMaxLength ? bytes : StringW::kMaxLength;
    const int kept = m_Output.CharsAllocated() - 1;
    if (kept < units || (kept > 4LL * units && kept > kKeptRoomSlack)) {
        m_Output = StringW();
        if (units > 0)
            m_Output.PreAlloc(units);
    }
    m_nOutputRoom = m_Output.CharsAllocated() > 0 ? m_Output.CharsAllocated() - 1 : 0;
    m_Output.ReAlloc(m_nOutputRoom);
    m_pOutput = m_nOutputRoom > 0 ? m_Output.str() : nullptr;
    m_nOutput = 0;
}

// The block grows geometrically; its length is the room, and the units written are
// the first m_nOutput of it.
void BText2UnicodeConverter::GrowOutput_(int units)
{
    if (units > StringW::kMaxLength - m_nOutput)
        throw std::bad_alloc();
    const int needed = m_nOutput + units;
    int room = m_nOutputRoom > StringW::kMaxLength / 2 ? StringW::kMaxLength : 2 * m_nOutputRoom;
    if (room < needed)
        room = needed;
    m_Output.ReAlloc(m_nOutput);
    m_Output.PreAlloc(room);
    m_Output.ReAlloc(room);
    m_pOutput = m_Output.str();
    m_nOutputRoom = room;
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
    WalkBytes_(bytes.c_str(), bytes.Length());
}

void BText2UnicodeConverter::FlushText2Stream(const Textura::LightStringT<char>& text, BTextStyle, bool)
{
    WalkText_(text.c_str(), text.Length());
}

inline void BText2UnicodeConverter::WalkBytes_(const char* bytes, int n)
{
    const int units = n / 2;
    if (units == 0)
        return;
    char16_t* out = AppendOutput_(units);
    for (int i = 0; i < units; ++i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        out[i] = static_cast<char16_t>(lo | (hi << 8));
    }
}

inline void BText2UnicodeConverter::WalkText_(const char* text, int n)
{
    if (n == 0)
        return;
    if (n <= kShortText) {
        // Code page 1252 gives one unit per byte.
        const char16_t* units = AnsiUnits();
        char16_t* out = AppendOutput_(n);
        for (int i = 0; i < n; ++i)
            out[i] = units[static_cast<unsigned char>(text[i])];
        return;
    }
    const int units = Textura::StrLenCP(Textura::CP_ACP, text, n);
    char16_t* out = AppendOutput_(units);
    Textura::StrMemCopyCP(Textura::CP_ACP, out, text, n);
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
