#include "markwell_xmloutput.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Markwell {

namespace {

// The ASCII units of the usual name, which escaping copies unchanged.
constexpr auto kPlainNameUnits = [] {
    std::array<bool, 128> plain{};
    for (char c = 'a'; c <= 'z'; ++c)
        plain[static_cast<unsigned char>(c)] = plain[static_cast<unsigned char>(c - 'a' + 'A')] = true;
    for (char c = '0'; c <= '9'; ++c)
        plain[static_cast<unsigned char>(c)] = true;
    for (const char c : {':', '_', '-', '.'})
        plain[static_cast<unsigned char>(c)] = true;
    return plain;
}();

// The ASCII units of an attribute value that escaping copies unchanged, without and
// with the space encoded: the printable ones but the five with a reference of their
// own (" & ; < >).
constexpr auto kPlainValueUnits = [] {
    std::array<std::array<bool, 128>, 2> plain{};
    for (int encoded = 0; encoded < 2; ++encoded) {
        for (int c = 0x21; c < 0x7F; ++c)
            plain[encoded][c] = true;
        for (const char c : {'"', '&', ';', '<', '>'})
            plain[encoded][static_cast<unsigned char>(c)] = false;
        plain[encoded][' '] = encoded == 0;
    }
    return plain;
}();

// The printable ASCII units, which text written plain keeps as they are.
constexpr auto kPrintableUnits = [] {
    std::array<bool, 128> plain{};
    for (int c = 0x20; c < 0x7F; ++c)
        plain[c] = true;
    return plain;
}();

// Markup of a few characters (around a name), unit by unit: a call to copy them
// would cost more than the copy.
template <class Unit>
Unit* PutShortMarkup(Unit* to, std::string_view markup)
{
    for (const char c : markup)
        *to++ = static_cast<Unit>(c);
    return to;
}

// Markup of any length before a name: an item's whole markup (the declaration, an
// element that never changes) goes into narrow output in one copy.
template <class Unit>
Unit* PutMarkup(Unit* to, std::string_view markup)
{
    if constexpr (sizeof(Unit) == 1) {
        if (markup.size() > 16) {
            std::memcpy(to, markup.data(), markup.size());
            return to + markup.size();
        }
    }
    return PutShortMarkup(to, markup);
}

// A line end and the spaces of the line's indentation, when the piece starts with one.
std::size_t LineBreakRoom(XMLLineBreak lineBreak)
{
    return lineBreak.before ? 2 + lineBreak.indent : 0;
}

// Room for `count` more units at the end of `out`, where they start: filled with
// spaces, which are the indentation of a line break in it.
template <class String>
typename String::value_type* Grow(String& out, std::size_t count)
{
    const std::size_t at = out.size();
    out.append(count, typename String::value_type(' '));
    return out.data() + at;
}

// The line break into room that Grow made: its spaces are in place already.
template <class Unit>
Unit* PutLineBreak(Unit* to, XMLLineBreak lineBreak)
{
    if (!lineBreak.before)
        return to;
    to[0] = '\r';
    to[1] = '\n';
    return to + 2 + lineBreak.indent;
}

template <class String>
void AppendLineBreak(String& out, XMLLineBreak lineBreak)
{
    PutLineBreak(Grow(out, LineBreakRoom(lineBreak)), lineBreak);
}

// The sets of units that go out unchanged, and with SSE2 the same sets tested on
// eight units at once (ranges in signed comparisons, InRange): each block test must
// name exactly the units its table names.
enum class PlainSet
{
    name,            // kPlainNameUnits
    value,           // kPlainValueUnits[0]
    valueOfNoSpaces, // kPlainValueUnits[1]
    printable,       // kPrintableUnits
};

template <PlainSet set>
constexpr const std::array<bool, 128>& PlainTable()
{
    if constexpr (set == PlainSet::name)
        return kPlainNameUnits;
    else if constexpr (set == PlainSet::value)
        return kPlainValueUnits[0];
    else if constexpr (set == PlainSet::valueOfNoSpaces)
        return kPlainValueUnits[1];
    else
        return kPrintableUnits;
}

#if defined(__SSE2__)
// The units of `units` from `low` to `high` (at most 0x7FFF), in one signed comparison:
// shifted so that `low` becomes the smallest short, every unit outside the range comes
// out above the range's last.
inline __m128i InRange(__m128i units, int low, int high)
{
    const __m128i shifted = _mm_add_epi16(units, _mm_set1_epi16(static_cast<short>(0x8000 - low)));
    return _mm_cmplt_epi16(shifted, _mm_set1_epi16(static_cast<short>(0x8000 + (high - low + 1))));
}

// The units of `units` that are in the set, each as all ones.
template <PlainSet set>
__m128i PlainUnits(__m128i units)
{
    const auto is = [&](char c) { return _mm_cmpeq_epi16(units, _mm_set1_epi16(c)); };
    if constexpr (set == PlainSet::name) {
        const __m128i folded = _mm_or_si128(units, _mm_set1_epi16(0x20)); // A-Z onto a-z
        // "-./0123456789:" without the "/".
        const __m128i digits = _mm_andnot_si128(is('/'), InRange(units, '-', ':'));
        return _mm_or_si128(_mm_or_si128(InRange(folded, 'a', 'z'), digits), is('_'));
    } else if constexpr (set == PlainSet::printable) {
        return InRange(units, 0x20, 0x7E);
    } else {
        // The five with a reference, in three tests: '"' and '&' differ in bit 2 alone,
        // '<' and '>' in bit 1 alone.
        const auto isEither = [&](char c, short bit) {
            return _mm_cmpeq_epi16(_mm_or_si128(units, _mm_set1_epi16(bit)), _mm_set1_epi16(c));
        };
        const __m128i markup = _mm_or_si128(_mm_or_si128(isEither('&', 4), isEither('>', 2)), is(';'));
        return _mm_andnot_si128(markup, InRange(units, set == PlainSet::value ? 0x20 : 0x21, 0x7E));
    }
}

// Whether all eight units of `units` are in the set.
template <PlainSet set>
bool AllPlain(__m128i units)
{
    return _mm_movemask_epi8(PlainUnits<set>(units)) == 0xFFFF;
}
#endif

// Copies the units of `text` up to the first that the set does not name; their count.
template <PlainSet set, class Unit>
std::size_t CopyPlain(Unit* to, const char16_t* text, std::size_t length)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const auto copyBlock = [&](std::size_t at) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        if (!AllPlain<set>(units))
            return false;
        if constexpr (sizeof(Unit) == 1)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + at), _mm_packus_epi16(units, units));
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), units);
        return true;
    };
    // A text of four to seven units, as most names and many values are, as two blocks
    // of four tested at once: its first four units and its last four, which overlap
    // below eight. All plain, both go out where they belong (an overlap written twice
    // with the same units); otherwise the units are walked from the first.
    if (length >= 4 && length < 8) {
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
        const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + length - 4));
        const __m128i units = _mm_unpacklo_epi64(first, last);
        if (AllPlain<set>(units)) {
            if constexpr (sizeof(Unit) == 1) {
                const __m128i bytes = _mm_packus_epi16(units, units);
                const auto head = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
                const auto tail = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)));
                std::memcpy(to, &head, 4);
                std::memcpy(to + length - 4, &tail, 4);
            } else {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to), units);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to + length - 4), _mm_srli_si128(units, 8));
            }
            return length;
        }
    }
    for (; i + 8 <= length; i += 8)
        if (!copyBlock(i))
            break;
    // The last units of a text of eight and more as the block that ends with them,
    // which overlaps the units copied already: all plain, the text is copied whole;
    // otherwise the units are walked from where the blocks stopped.
    if (i < length && i + 8 > length && length >= 8 && copyBlock(length - 8))
        return length;
#endif
    const std::array<bool, 128>& plain = PlainTable<set>();
    for (; i < length; ++i) {
        const char16_t unit = text[i];
        if (unit >= plain.size() || !plain[unit])
            break;
        to[i] = static_cast<Unit>(unit);
    }
    return i;
}

// Appends the line break, the markup `before`, `name` and the markup `after` when
// `name` is a usual name, in one step; false, with nothing appended, otherwise.
template <class String>
bool AppendPlainName(String& out, XMLLineBreak lineBreak, std::string_view before, const char16_t* name,
                     std::size_t length, std::string_view after)
{
    const std::size_t at = out.size();
    auto* to = PutMarkup(
        PutLineBreak(Grow(out, LineBreakRoom(lineBreak) + before.size() + length + after.size()), lineBreak),
        before);
    if (CopyPlain<PlainSet::name>(to, name, length) != length) {
        out.resize(at);
        return false;
    }
    PutShortMarkup(to + length, after);
    return true;
}

template <class String>
void AppendEscaped(String& out, const char16_t* text, std::size_t length, bool encodeWhitespaces)
{
    if constexpr (std::is_same_v<String, std::string>)
        AppendEncodedUTF8(out, text, length, encodeWhitespaces);
    else
        AppendEncoded(out, text, length, encodeWhitespaces);
}

// True for a usual name, which goes out as it is.
template <class String>
bool AppendName(String& out, std::string_view before, const Textura::LightStringT<char16_t>& name,
                std::string_view after, XMLLineBreak lineBreak = {})
{
    const auto length = static_cast<std::size_t>(name.Length());
    if (AppendPlainName(out, lineBreak, before, name.c_str(), length, after))
        return true;
    AppendLineBreak(out, lineBreak);
    out.append(before.begin(), before.end());
    AppendEscaped(out, name.c_str(), length, false);
    out.append(after.begin(), after.end());
    return false;
}

// AppendPlainName of a name known to be usual: its units are copied as they are.
template <class String>
void AppendUsualName(String& out, XMLLineBreak lineBreak, std::string_view before,
                     const Textura::LightStringT<char16_t>& name, std::string_view after)
{
    const auto length = static_cast<std::size_t>(name.Length());
    auto* to = PutShortMarkup(
        PutLineBreak(Grow(out, LineBreakRoom(lineBreak) + before.size() + length + after.size()), lineBreak),
        before);
    const char16_t* units = name.c_str();
    std::size_t i = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(*to) == 1) {
        for (; i + 8 <= length; i += 8) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(block, block));
        }
    }
#endif
    for (; i < length; ++i)
        to[i] = static_cast<typename String::value_type>(units[i]);
    PutShortMarkup(to + length, after);
}

// Escaped text into room `to` made for all of it at the end of `out`, where it fits
// when every unit is plain, as most text is (true); from its first unit that is not,
// the escaping takes the text over, which would have copied it up to there, and the
// text ends `out` (false). `after` (a unit or none) follows the text.
template <class String>
bool PutValue(String& out, typename String::value_type* to, const char16_t* text, std::size_t length,
              bool encodeWhitespaces, char after)
{
    const std::size_t plain = encodeWhitespaces ? CopyPlain<PlainSet::valueOfNoSpaces>(to, text, length)
                                                : CopyPlain<PlainSet::value>(to, text, length);
    if (plain == length) {
        if (after)
            to[plain] = static_cast<typename String::value_type>(after);
        return true;
    }
    out.resize(static_cast<std::size_t>(to - out.data()) + plain);
    AppendEscaped(out, text + plain, length - plain, encodeWhitespaces);
    if (after)
        out += after;
    return false;
}

template <class String>
void AppendValue(String& out, const char16_t* text, std::size_t length, bool encodeWhitespaces)
{
    const std::size_t at = out.size();
    out.resize(at + length);
    PutValue(out, out.data() + at, text, length, encodeWhitespaces, '\0');
}

// ` name="value"`, a usual name and the value in room made once for all of it.
template <class String>
void AppendAttribute(String& out, const Textura::LightStringT<char16_t>& name,
                     const Textura::LightStringT<char16_t>& value, bool encodeWhitespaces)
{
    const auto nameLength = static_cast<std::size_t>(name.Length());
    const auto valueLength = static_cast<std::size_t>(value.Length());
    const std::size_t at = out.size();
    out.resize(at + nameLength + valueLength + 4);
    auto* to = out.data() + at;
    *to++ = ' ';
    if (CopyPlain<PlainSet::name>(to, name.c_str(), nameLength) != nameLength) {
        out.resize(at);
        AppendName(out, " ", name, "=\"");
        AppendValue(out, value.c_str(), valueLength, encodeWhitespaces);
        out += '"';
        return;
    }
    PutValue(out, PutShortMarkup(to + nameLength, "=\""), value.c_str(), valueLength, encodeWhitespaces, '"');
}

} // namespace

// Sixteen bytes a step, where a byte beyond ASCII compares below every byte of the set.
bool IsPlainValue(std::string_view bytes, bool encodeWhitespaces)
{
    const char* at = bytes.data();
    std::size_t left = bytes.size();
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi8(encodeWhitespaces ? ' ' : ' ' - 1);
    const __m128i high = _mm_set1_epi8(0x7F);
    const auto is = [](__m128i block, char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); };
    for (; left >= 16; at += 16, left -= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi8(block, low), _mm_cmplt_epi8(block, high));
        const __m128i markup =
            _mm_or_si128(_mm_or_si128(is(block, '"'), is(block, '&')),
                         _mm_or_si128(_mm_or_si128(is(block, ';'), is(block, '<')), is(block, '>')));
        if (_mm_movemask_epi8(_mm_andnot_si128(markup, inRange)) != 0xFFFF)
            return false;
    }
#endif
    const std::array<bool, 128>& plain = kPlainValueUnits[encodeWhitespaces ? 1 : 0];
    for (; left > 0; ++at, --left) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte >= plain.size() || !plain[byte])
            return false;
    }
    return true;
}

namespace {

// A value of plain bytes from this length on goes to an output that is not held
// straight from the caller's bytes: its copy into the buffer, of megabytes in fresh
// memory, would cost more than the write.
constexpr std::size_t kThroughBytes = 64 * 1024;

// ` name="value"` of a value of plain bytes (IsPlainValue), which go out as they are.
template <class String>
void AppendPlainBytesAttribute(String& out, const Textura::LightStringT<char16_t>& name,
                               std::string_view value)
{
    AppendName(out, " ", name, "=\"");
    out.append(value.begin(), value.end());
    out += '"';
}

// A tag, its name and attributes as AppendName and AppendAttribute put them, in room
// made once, where it fits when no name and no value needs escaping; from the first
// that does, the rest is appended the usual way.
template <class String>
bool AppendTag(String& out, XMLLineBreak lineBreak, std::string_view before,
               const Textura::LightStringT<char16_t>& name,
               std::span<const XMLOutput::AttributeText> attributes, bool encodeWhitespaces,
               std::string_view end)
{
    const auto length = [](const Textura::LightStringT<char16_t>& text) {
        return static_cast<std::size_t>(text.Length());
    };
    std::size_t room = LineBreakRoom(lineBreak) + before.size() + length(name) + end.size();
    for (const XMLOutput::AttributeText& attribute : attributes)
        room += length(attribute.name) + length(attribute.value) + 4;
    const std::size_t at = out.size();
    auto* to = PutShortMarkup(PutLineBreak(Grow(out, room), lineBreak), before);
    const auto appendFrom = [&](std::size_t first) {
        for (std::size_t i = first; i < attributes.size(); ++i)
            AppendAttribute(out, attributes[i].name, attributes[i].value, encodeWhitespaces);
        out.append(end.begin(), end.end());
    };
    if (CopyPlain<PlainSet::name>(to, name.c_str(), length(name)) != length(name)) {
        out.resize(at);
        AppendName(out, before, name, {}, lineBreak);
        appendFrom(0);
        return false;
    }
    to += length(name);
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        // Read before the stores: a store through `to` may change them as far as the
        // compiler knows.
        const char16_t* const attributeName = attributes[i].name.c_str();
        const std::size_t nameLength = length(attributes[i].name);
        const char16_t* const value = attributes[i].value.c_str();
        const std::size_t valueLength = length(attributes[i].value);
        auto* const attributeAt = to;
        *to++ = ' ';
        if (CopyPlain<PlainSet::name>(to, attributeName, nameLength) != nameLength) {
            out.resize(static_cast<std::size_t>(attributeAt - out.data()));
            appendFrom(i);
            return true;
        }
        to = PutShortMarkup(to + nameLength, "=\"");
        if (!PutValue(out, to, value, valueLength, encodeWhitespaces, '"')) {
            appendFrom(i + 1);
            return true;
        }
        to += valueLength + 1;
    }
    PutShortMarkup(to, end);
    return true;
}

// What `append` adds to the held buffer of `encoding`, taken back when it fails half way.
template <class Append>
void HoldPiece(XMLScratch& scratch, XMLEncoding encoding, const Append& append)
{
    const auto hold = [&](auto& buffer) {
        const std::size_t start = buffer.size();
        try {
            append(buffer);
        } catch (...) {
            buffer.resize(start);
            throw;
        }
    };
    if (encoding == XMLUTF8)
        hold(scratch.bytes);
    else
        hold(scratch.units);
}

// Copies a piece of a template's markup to `to`; where it ends. Most pieces are 4 to
// 16 bytes, which two overlapping copies of a fixed size move without a call.
template <class Unit, class String>
[[gnu::always_inline]] inline Unit* PutPiece(Unit* to, const String& piece)
{
    const std::size_t bytes = piece.size() * sizeof(Unit);
    const auto* from = reinterpret_cast<const unsigned char*>(piece.data());
    auto* at = reinterpret_cast<unsigned char*>(to);
    const auto copyTwo = [&](auto word) {
        constexpr std::size_t size = sizeof(word);
        decltype(word) tail;
        std::memcpy(&word, from, size);
        std::memcpy(&tail, from + bytes - size, size);
        std::memcpy(at, &word, size);
        std::memcpy(at + bytes - size, &tail, size);
    };
    if (bytes >= 8 && bytes <= 16)
        copyTwo(std::uint64_t());
    else if (bytes >= 4 && bytes < 8)
        copyTwo(std::uint32_t());
    else if (bytes < 4)
        for (std::size_t i = 0; i < bytes; ++i)
            at[i] = from[i];
    else
        std::memcpy(at, from, bytes);
    return to + piece.size();
}

// Elements of a template one after another, element i with the next `counts[i]`
// values, escaped: room for all of them is made once, where they fit when every unit
// of the values is plain; from the first unit that is not, the rest of its element is
// appended the usual way, and the elements after it as a run of their own.
template <class String, class Pieces>
void AppendEmptyElements(String& out, const Pieces& pieces, XMLLineBreak lineBreak, XMLLineBreak next,
                         std::span<const Textura::LightStringT<char16_t>> values,
                         std::span<const std::uint8_t> counts, bool encodeWhitespaces)
{
    // Room for the most the run can take, its values and every element at its largest,
    // rather than the exact room element by element; the buffer ends where the run does.
    std::size_t markup = pieces.close.size();
    for (const auto& piece : pieces.before)
        markup += piece.size();
    markup = std::max(markup, pieces.alone.size()) + std::max(LineBreakRoom(lineBreak), LineBreakRoom(next));
    std::size_t room = counts.size() * markup;
    for (const Textura::LightStringT<char16_t>& value : values)
        room += static_cast<std::size_t>(value.Length());
    const std::size_t at = out.size();
    auto* to = Grow(out, room);
    for (std::size_t e = 0, v = 0; e < counts.size(); v += counts[e++]) {
        to = PutLineBreak(to, e == 0 ? lineBreak : next);
        if (counts[e] == 0) {
            to = PutPiece(to, pieces.alone);
            continue;
        }
        for (std::size_t i = 0; i < counts[e]; ++i) {
            to = PutPiece(to, pieces.before[i]);
            const char16_t* text = values[v + i].c_str();
            const auto length = static_cast<std::size_t>(values[v + i].Length());
            const std::size_t plain = encodeWhitespaces
                                          ? CopyPlain<PlainSet::valueOfNoSpaces>(to, text, length)
                                          : CopyPlain<PlainSet::value>(to, text, length);
            if (plain != length) {
                out.resize(static_cast<std::size_t>(to - out.data()) + plain);
                AppendEscaped(out, text + plain, length - plain, encodeWhitespaces);
                for (std::size_t j = i + 1; j < counts[e]; ++j) {
                    out.append(pieces.before[j]);
                    AppendValue(out, values[v + j].c_str(), static_cast<std::size_t>(values[v + j].Length()),
                                encodeWhitespaces);
                }
                out.append(pieces.close);
                if (e + 1 < counts.size())
                    AppendEmptyElements(out, pieces, next, next, values.subspan(v + counts[e]),
                                        counts.subspan(e + 1), encodeWhitespaces);
                return;
            }
            to += length;
        }
        to = PutPiece(to, pieces.close);
    }
    out.resize(at + static_cast<std::size_t>(to - (out.data() + at)));
}

// A start tag of a template: room for it is made once, where it fits when every unit
// of its values is plain; from the first unit that is not, the rest is appended the
// usual way.
template <class String, class Pieces>
void AppendStartTag(String& out, const Pieces& pieces, XMLLineBreak lineBreak,
                    std::span<const XMLStartTagTemplate::Value> values, bool encodeWhitespaces)
{
    std::size_t room = LineBreakRoom(lineBreak) + pieces.open.size();
    for (const XMLStartTagTemplate::Value& value : values)
        room += pieces.before[value.attribute].size() + static_cast<std::size_t>(value.text.Length()) + 1;
    auto* to = PutPiece(PutLineBreak(Grow(out, room), lineBreak), pieces.open);
    for (std::size_t i = 0; i < values.size(); ++i) {
        to = PutPiece(to, pieces.before[values[i].attribute]);
        const auto length = static_cast<std::size_t>(values[i].text.Length());
        if (!PutValue(out, to, values[i].text.c_str(), length, encodeWhitespaces, '"')) {
            for (std::size_t j = i + 1; j < values.size(); ++j) {
                out.append(pieces.before[values[j].attribute]);
                AppendValue(out, values[j].text.c_str(), static_cast<std::size_t>(values[j].text.Length()),
                            encodeWhitespaces);
                out += '"';
            }
            return;
        }
        to += length + 1;
    }
}

template <class Number>
std::size_t PutDecimal(Number value, char (&digits)[24], char16_t (&units)[24])
{
    const std::size_t length =
        static_cast<std::size_t>(std::to_chars(digits, digits + 24, value).ptr - digits);
    std::copy(digits, digits + length, units);
    return length;
}

} // namespace

void XMLDecimal::Put_(long long value)
{
    m_nLength = PutDecimal(value, m_Digits, m_Units);
}

void XMLDecimal::Put_(unsigned long long value)
{
    m_nLength = PutDecimal(value, m_Digits, m_Units);
}

XMLTemplateNames::XMLTemplateNames(const Textura::LightStringT<char16_t>& name,
                                   std::span<const Textura::LightStringT<char16_t>> attributes)
    : m_Name(name.c_str(), static_cast<std::size_t>(name.Length()))
{
    m_bNamed = name.Length() != 0;
    for (const Textura::LightStringT<char16_t>& attribute : attributes) {
        m_Attributes.emplace_back(attribute.c_str(), static_cast<std::size_t>(attribute.Length()));
        m_bNamed = m_bNamed && attribute.Length() != 0;
    }
}

XMLEmptyElementTemplate::XMLEmptyElementTemplate(const Textura::LightStringT<char16_t>& name,
                                                 std::span<const Textura::LightStringT<char16_t>> attributes)
    : XMLTemplateNames(name, attributes)
{
    // The names go out as the piecewise writes put them: a usual name as it is, any
    // other escaped.
    const auto layOut = [&](auto& pieces) {
        pieces.before.resize(AttributeCount());
        for (std::size_t i = 0; i < AttributeCount(); ++i) {
            auto& piece = pieces.before[i];
            if (i == 0)
                AppendName(piece, "<", name, {});
            AppendName(piece, i == 0 ? std::string_view(" ") : std::string_view("\" "), AttributeName(i),
                       "=\"");
        }
        const std::string_view close = "\"/>";
        pieces.close.assign(close.begin(), close.end());
        AppendName(pieces.alone, "<", name, "/>");
    };
    layOut(m_Narrow);
    layOut(m_Wide);
}

XMLStartTagTemplate::XMLStartTagTemplate(const Textura::LightStringT<char16_t>& name,
                                         std::span<const Textura::LightStringT<char16_t>> attributes)
    : XMLTemplateNames(name, attributes)
{
    // The names go out as the piecewise writes put them: a usual name as it is, any
    // other escaped.
    const auto layOut = [&](auto& pieces) {
        const bool usual = AppendName(pieces.open, "<", name, {});
        pieces.before.resize(AttributeCount());
        for (std::size_t i = 0; i < AttributeCount(); ++i)
            AppendName(pieces.before[i], " ", AttributeName(i), "=\"");
        return usual;
    };
    m_bUsual = layOut(m_Narrow);
    layOut(m_Wide);
}

bool XMLOutput::Name(std::string_view before, const Textura::LightStringT<char16_t>& name,
                     std::string_view after)
{
    return m_pNarrow ? AppendName(m_Scratch.bytes, before, name, after)
                     : AppendName(m_Scratch.units, before, name, after);
}

void XMLOutput::Attribute(const Textura::LightStringT<char16_t>& name,
                          const Textura::LightStringT<char16_t>& value, bool encodeWhitespaces)
{
    if (m_pNarrow)
        AppendAttribute(m_Scratch.bytes, name, value, encodeWhitespaces);
    else
        AppendAttribute(m_Scratch.units, name, value, encodeWhitespaces);
}

bool XMLOutput::PlainBytesAttribute(const Textura::LightStringT<char16_t>& name, std::string_view value,
                                    bool encodeWhitespaces)
{
    if (!IsPlainValue(value, encodeWhitespaces))
        return false;
    if (m_pNarrow && !m_bHold && value.size() >= kThroughBytes) {
        // Written after what the buffer holds, as a flush of both would write them.
        AppendName(m_Scratch.bytes, " ", name, "=\"");
        Flush();
        WriteOut_(*m_pNarrow, value);
        Markup('"');
    } else if (m_pNarrow) {
        AppendPlainBytesAttribute(m_Scratch.bytes, name, value);
    } else {
        AppendPlainBytesAttribute(m_Scratch.units, name, value);
    }
    return true;
}

bool XMLOutput::HoldPlainBytesAttribute(XMLScratch& scratch, XMLEncoding encoding,
                                        const Textura::LightStringT<char16_t>& name, std::string_view value,
                                        bool encodeWhitespaces)
{
    if (!IsPlainValue(value, encodeWhitespaces))
        return false;
    HoldPiece(scratch, encoding, [&](auto& buffer) { AppendPlainBytesAttribute(buffer, name, value); });
    return true;
}

void XMLOutput::HoldAttribute(XMLScratch& scratch, XMLEncoding encoding,
                              const Textura::LightStringT<char16_t>& name,
                              const Textura::LightStringT<char16_t>& value, bool encodeWhitespaces)
{
    HoldPiece(scratch, encoding,
              [&](auto& buffer) { AppendAttribute(buffer, name, value, encodeWhitespaces); });
}

bool XMLOutput::HoldName(XMLScratch& scratch, XMLEncoding encoding, XMLLineBreak lineBreak,
                         std::string_view before, const Textura::LightStringT<char16_t>& name,
                         std::string_view after)
{
    bool usual = false;
    HoldPiece(scratch, encoding,
              [&](auto& buffer) { usual = AppendName(buffer, before, name, after, lineBreak); });
    return usual;
}

void XMLOutput::HoldUsualName(XMLScratch& scratch, XMLEncoding encoding, XMLLineBreak lineBreak,
                              std::string_view before, const Textura::LightStringT<char16_t>& name,
                              std::string_view after)
{
    HoldPiece(scratch, encoding,
              [&](auto& buffer) { AppendUsualName(buffer, lineBreak, before, name, after); });
}

namespace {

template <class String>
void AppendEndTag(String& out, std::size_t indent, const char16_t* name, std::size_t length)
{
    // Growth is the only step that may fail, before anything is written.
    auto* to = Grow(out, 5 + indent + length);
    to[0] = '\r';
    to[1] = '\n';
    to += 2 + indent;
    to[0] = '<';
    to[1] = '/';
    to += 2;
    std::size_t i = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(*to) == 1) {
        for (; i + 8 <= length; i += 8) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + i));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(block, block));
        }
    } else {
        for (; i + 8 <= length; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + i)));
    }
#endif
    for (; i < length; ++i)
        to[i] = static_cast<typename String::value_type>(name[i]);
    to[length] = '>';
}

} // namespace

void XMLOutput::HoldEndTag(XMLScratch& scratch, XMLEncoding encoding, std::size_t indent,
                           const char16_t* name, std::size_t length)
{
    if (encoding == XMLUTF8)
        AppendEndTag(scratch.bytes, indent, name, length);
    else
        AppendEndTag(scratch.units, indent, name, length);
}

void XMLOutput::NameOnNewLine(std::string_view before, const Textura::LightStringT<char16_t>& name,
                              std::string_view after)
{
    if (!m_pLayout || !m_pLayout->laidOut) {
        EndOfLine();
        Name(before, name, after);
        return;
    }
    const XMLLineBreak lineBreak{true, m_pLayout->lineIndent};
    if (m_pNarrow)
        AppendName(m_Scratch.bytes, before, name, after, lineBreak);
    else
        AppendName(m_Scratch.units, before, name, after, lineBreak);
}

void XMLOutput::AppendLineBreak_()
{
    const XMLLineBreak lineBreak{true, m_pLayout->lineIndent};
    if (m_pNarrow)
        AppendLineBreak(m_Scratch.bytes, lineBreak);
    else
        AppendLineBreak(m_Scratch.units, lineBreak);
}

void XMLOutput::HoldMarkup(XMLScratch& scratch, XMLEncoding encoding, std::string_view ascii)
{
    HoldPiece(scratch, encoding, [&](auto& buffer) {
        if constexpr (std::is_same_v<std::decay_t<decltype(buffer)>, std::string>) {
            buffer.append(ascii.data(), ascii.size());
        } else {
            for (const char c : ascii)
                buffer += static_cast<char16_t>(c);
        }
    });
}

bool XMLOutput::HoldTag(XMLScratch& scratch, XMLEncoding encoding, XMLLineBreak lineBreak,
                        std::string_view before, const Textura::LightStringT<char16_t>& name,
                        std::span<const AttributeText> attributes, bool encodeWhitespaces,
                        std::string_view end)
{
    bool usual = false;
    HoldPiece(scratch, encoding, [&](auto& buffer) {
        usual = AppendTag(buffer, lineBreak, before, name, attributes, encodeWhitespaces, end);
    });
    return usual;
}

void XMLOutput::HoldEmptyElement(XMLScratch& scratch, XMLEncoding encoding, XMLLineBreak lineBreak,
                                 const XMLEmptyElementTemplate& element,
                                 std::span<const Textura::LightStringT<char16_t>> values,
                                 bool encodeWhitespaces)
{
    const std::uint8_t count[] = {static_cast<std::uint8_t>(values.size())};
    HoldEmptyElements(scratch, encoding, lineBreak, lineBreak, element, values, count, encodeWhitespaces);
}

void XMLOutput::HoldEmptyElements(XMLScratch& scratch, XMLEncoding encoding, XMLLineBreak lineBreak,
                                  XMLLineBreak next, const XMLEmptyElementTemplate& element,
                                  std::span<const Textura::LightStringT<char16_t>> values,
                                  std::span<const std::uint8_t> counts, bool encodeWhitespaces)
{
    HoldPiece(scratch, encoding, [&](auto& buffer) {
        if constexpr (std::is_same_v<std::decay_t<decltype(buffer)>, std::string>)
            AppendEmptyElements(buffer, element.Narrow(), lineBreak, next, values, counts, encodeWhitespaces);
        else
            AppendEmptyElements(buffer, element.Wide(), lineBreak, next, values, counts, encodeWhitespaces);
    });
}

void XMLOutput::HoldStartTag(XMLScratch& scratch, XMLEncoding encoding, XMLLineBreak lineBreak,
                             const XMLStartTagTemplate& tag,
                             std::span<const XMLStartTagTemplate::Value> values, bool encodeWhitespaces)
{
    HoldPiece(scratch, encoding, [&](auto& buffer) {
        if constexpr (std::is_same_v<std::decay_t<decltype(buffer)>, std::string>)
            AppendStartTag(buffer, tag.Narrow(), lineBreak, values, encodeWhitespaces);
        else
            AppendStartTag(buffer, tag.Wide(), lineBreak, values, encodeWhitespaces);
    });
}

bool XMLOutput::HoldTextElement(XMLScratch& scratch, XMLEncoding encoding, XMLLineBreak lineBreak,
                                const Textura::LightStringT<char16_t>& name,
                                const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces)
{
    bool held = false;
    HoldPiece(scratch, encoding, [&](auto& out) {
        const auto nameLength = static_cast<std::size_t>(name.Length());
        const auto textLength = static_cast<std::size_t>(text.Length());
        const std::size_t at = out.size();
        // The closing tag, or "/>", goes where `to` points.
        const std::size_t closeRoom = textLength == 0 ? 2 : nameLength + 3;
        auto* to = PutLineBreak(Grow(out, LineBreakRoom(lineBreak) + 1 + nameLength +
                                              (textLength == 0 ? 0 : 1 + textLength) + closeRoom),
                                lineBreak);
        *to++ = '<';
        if (CopyPlain<PlainSet::printable>(to, name.c_str(), nameLength) != nameLength) {
            out.resize(at);
            return;
        }
        held = true;
        to += nameLength;
        if (textLength == 0) {
            PutShortMarkup(to, "/>");
            return;
        }
        *to++ = '>';
        if (PutValue(out, to, text.c_str(), textLength, encodeWhitespaces, '\0'))
            to += textLength;
        else
            to = Grow(out, closeRoom);
        to = PutShortMarkup(to, "</");
        CopyPlain<PlainSet::printable>(to, name.c_str(), nameLength);
        to[nameLength] = '>';
    });
    return held;
}

void XMLOutput::Escaped(const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces)
{
    const auto length = static_cast<std::size_t>(text.Length());
    if (m_pNarrow)
        AppendValue(m_Scratch.bytes, text.c_str(), length, encodeWhitespaces);
    else
        AppendValue(m_Scratch.units, text.c_str(), length, encodeWhitespaces);
}

void XMLOutput::Plain(const Textura::LightStringT<char16_t>& text)
{
    const auto length = static_cast<std::size_t>(text.Length());
    const auto append = [&](auto& out) {
        // Printable ASCII passes unchanged, in one copy; the rest from the first other
        // unit on is cleared on its way.
        const std::size_t at = out.size();
        out.resize(at + length);
        const std::size_t plain = CopyPlain<PlainSet::printable>(out.data() + at, text.c_str(), length);
        if (plain == length)
            return true;
        out.resize(at + plain);
        // Line ends of the text's own are laid out by the stream.
        if (m_pLayout && m_pLayout->laidOut &&
            std::any_of(text.c_str() + plain, text.c_str() + length,
                        [](char16_t unit) { return unit == u'\r' || unit == u'\n'; })) {
            out.resize(at);
            return false;
        }
        if constexpr (std::is_same_v<std::decay_t<decltype(out)>, std::string>)
            AppendSanitizedUTF8(out, text.c_str() + plain, length - plain);
        else
            AppendSanitized(out, text.c_str() + plain, length - plain);
        return true;
    };
    if (m_pNarrow ? append(m_Scratch.bytes) : append(m_Scratch.units))
        return;
    EndLayout();
    Plain(text);
}

namespace {

// A space between every two hyphens of `text`, the last character written before it
// counting as its predecessor. A hyphen is one unit in UTF-16 and one byte in UTF-8.
template <class String>
void SeparateHyphens(String& text, bool& lastHyphen)
{
    String separated;
    bool changed = false;
    bool previous = lastHyphen;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen = text[i] == '-';
        if (hyphen && previous) {
            if (!changed) {
                separated.assign(text, 0, i);
                changed = true;
            }
            separated += ' ';
        }
        if (changed)
            separated += text[i];
        previous = hyphen;
    }
    lastHyphen = previous;
    if (changed)
        text.swap(separated);
}

} // namespace

void XMLOutput::DropOwn_()
{
    if (m_pNarrow)
        m_Scratch.bytes.resize(std::min(m_nStart, m_Scratch.bytes.size()));
    else
        m_Scratch.units.resize(std::min(m_nStart, m_Scratch.units.size()));
}

template <class Stream, class String>
void XMLOutput::Flush_(Stream& stream, String& buffer)
{
    if (!(m_pLayout && m_pLayout->laidOut) && m_Scratch.inComment)
        SeparateHyphens(buffer, m_Scratch.lastHyphen);
    WriteOut_(stream, std::basic_string_view<typename String::value_type>(buffer.data(), buffer.size()));
    buffer.clear();
}

template <class Stream, class Unit>
void XMLOutput::WriteOut_(Stream& stream, std::basic_string_view<Unit> text)
{
    m_nStart = 0;
    if (m_pLayout && m_pLayout->laidOut) {
        // Laid out already: the units go to the stream's storage as they are.
        if (!text.empty())
            stream.Write(text.data(), static_cast<int>(text.size() * sizeof(Unit)));
        return;
    }
    if (text.empty())
        return;
    stream.WriteString(text.data(), static_cast<int>(text.size()));
    // The stream waits for no indentation now: what follows can be laid out here.
    if (m_pLayout && text.back() != '\n' && !m_Scratch.inComment) {
        m_pLayout->laidOut = true;
        m_pLayout->lineIndent = StreamIndent_();
    }
}

void XMLOutput::Flush()
{
    if (m_pNarrow)
        Flush_(*m_pNarrow, m_Scratch.bytes);
    else
        Flush_(*m_pWide, m_Scratch.units);
}

void XMLOutput::EndLayout()
{
    Flush();
    if (m_pLayout)
        *m_pLayout = XMLLayout();
}

namespace {

// The spaces the stream puts at a line start.
template <class Stream>
std::size_t LineIndent(Stream& stream)
{
    const bool off = stream.GetNoIndent();
    const int indent = stream.GetIndent();
    return off || indent <= 0 ? 0 : static_cast<std::size_t>(indent);
}

template <class Stream>
void ChangeIndent(Stream& stream, XMLLayout& layout, bool indent)
{
    if (indent)
        stream.Indent();
    else
        stream.Unindent();
    layout.lineIndent = LineIndent(stream);
}

} // namespace

std::size_t XMLOutput::StreamIndent_() const
{
    return m_pNarrow ? LineIndent(*m_pNarrow) : LineIndent(*m_pWide);
}

void XMLOutput::HoldIndent(Streams::TextWriteStreamT<char>& stream, XMLLayout& layout, bool indent)
{
    ChangeIndent(stream, layout, indent);
}

void XMLOutput::HoldIndent(Streams::TextWriteStreamT<char16_t>& stream, XMLLayout& layout, bool indent)
{
    ChangeIndent(stream, layout, indent);
}

void XMLOutput::EndOfLineThroughStream_()
{
    // The line end leaves the stream at a line start.
    EndLayout();
    if (m_pNarrow)
        m_pNarrow->WriteEndOfLine();
    else
        m_pWide->WriteEndOfLine();
    m_Scratch.lastHyphen = false;
}

// Laid out, a change of indentation changes only the stream's level, which the next
// line end takes; otherwise what is held goes out with the indentation it was
// written under.
void XMLOutput::ChangeIndent_(bool indent)
{
    if (!m_pLayout || !m_pLayout->laidOut)
        Flush();
    // The flush may have begun the layout.
    const bool laidOut = m_pLayout && m_pLayout->laidOut;
    const auto change = [&](auto& stream) {
        if (laidOut)
            ChangeIndent(stream, *m_pLayout, indent);
        else if (indent)
            stream.Indent();
        else
            stream.Unindent();
    };
    if (m_pNarrow)
        change(*m_pNarrow);
    else
        change(*m_pWide);
}

void XMLOutput::Indent()
{
    ChangeIndent_(true);
}

void XMLOutput::Unindent()
{
    ChangeIndent_(false);
}

} // namespace Markwell
