// The RTF converter and the character palette.
//
// Document written:
//   header   "{\rtf1\ansi\ansicpg0..." with the font table (one font, the font name)
//            and the colour table (automatic colour and 16 colours; colour 6 is red)
//   body     per style change one style string "\r\n\plain \f0<formatting>\fs<2n> ",
//            then the text with "\", "{", "}", tab and line feed escaped and carriage
//            returns dropped; mapped characters as their descriptions ("\u263;", the
//            ";" being the one fallback character "\uc1" announces)
//   footer   one more paragraph mark when the text ends in a line feed, then "}"
#include "support/KelmarDef_Resources.h"

#include "btext/KelmarDef_BTextWalk.h"

#include <KelmarDef_BText.h>

#include <cstdint>
#include <cstring>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace KelmarDef_BText {
namespace {

// Copies 1 to 16 bytes by moves of a fixed size, which stay inline: most pieces the
// converter writes (a letter, a control word, an escape) are that short, and a call
// into the C library's copy costs more than the bytes.
inline void CopyShort(char* to, const char* from, int n)
{
    if (n >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else {
        to[0] = from[0];
        if (n > 1)
            to[1] = from[1];
        if (n > 2)
            to[2] = from[2];
    }
}

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

constexpr const char* kDefaultFontName = "Arial Unicode MS";

constexpr const char* kHeader =
    "{\\rtf1\\ansi\\ansicpg0\\uc1\\deff0\\deflang0\\deflangfe0{\\fonttbl{\\f0\\fnil\\fcharset1 %s;}}"
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;"
    "\\red0\\green255\\blue0;\\red255\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;"
    "\\red255\\green255\\blue255;\\red0\\green0\\blue128;\\red0\\green128\\blue128;\\red0\\green128\\blue0;"
    "\\red128\\green0\\blue128;\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;"
    "\\red192\\green192\\blue192;}\\uc1 \\pard\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 ";

constexpr const char* kStyleFormats[9] = {
    "\r\n\\plain \\f0\\fs%d ",           "\r\n\\plain \\f0\\b\\fs%d ",
    "\r\n\\plain \\f0\\i\\fs%d ",        "\r\n\\plain \\f0\\b\\i\\fs%d ",
    "\r\n\\plain \\f0\\scaps\\fs%d ",    "\r\n\\plain \\f0\\scaps\\b\\fs%d ",
    "\r\n\\plain \\f0\\scaps\\i\\fs%d ", "\r\n\\plain \\f0\\scaps\\b\\i\\fs%d ",
    "\r\n\\plain \\f0\\fs%d\\cf6 ",
};

// Bytes of room for the header beside the text: the header with a font name of up
// to some 300 bytes.
constexpr int kHeaderRoom = 1024;
// Bytes of room beyond four times a conversion's need that a kept block may have.
constexpr int kKeptRoomSlack = 1 << 16;

constexpr const char* kParagraph = "\\par \\pard\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 ";

// What a byte of running text is written as: its escape, or, where `text` is null,
// the byte itself (a carriage return is dropped: its escape is empty).
struct Escape
{
    const char* text;
    int length;
};
struct EscapeTable
{
    Escape of[256];
};

constexpr EscapeTable MakeEscapes()
{
    EscapeTable table{};
    const auto set = [&table](char c, const char* text) {
        int n = 0;
        while (text[n])
            ++n;
        table.of[static_cast<unsigned char>(c)] = Escape{text, n};
    };
    set('\\', "\\\\");
    set('{', "\\{");
    set('}', "\\}");
    set('\t', "\\tab ");
    set('\n', kParagraph);
    set('\r', "");
    return table;
}

constexpr EscapeTable kEscapes = MakeEscapes();

bool NeedsEscape(char c)
{
    return kEscapes.of[static_cast<unsigned char>(c)].text != nullptr;
}

#ifdef __SSE2__
// The bytes of the sixteen at `p` that need an escape, one bit each.
inline int EscapeMask(const char* p)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')),
                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('{'))),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('}')),
                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')))),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
    return _mm_movemask_epi8(hits);
}
#endif

// The position of the first byte from `i` on that needs an escape, or n; sixteen
// bytes at a time where the processor compares so many at once, and a run without
// escapes (most text) 64 bytes a step, its four masks tested together.
inline int NextEscape(const char* p, int i, int n)
{
#ifdef __SSE2__
    for (; i + 64 <= n; i += 64) {
        const unsigned long long mask = static_cast<unsigned>(EscapeMask(p + i)) |
                                        static_cast<unsigned long long>(EscapeMask(p + i + 16)) << 16 |
                                        static_cast<unsigned long long>(EscapeMask(p + i + 32)) << 32 |
                                        static_cast<unsigned long long>(EscapeMask(p + i + 48)) << 48;
        if (mask != 0)
            return i + __builtin_ctzll(mask);
    }
    for (; i + 16 <= n; i += 16) {
        const int mask = EscapeMask(p + i);
        if (mask != 0)
            return i + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; i < n; ++i)
        if (NeedsEscape(p[i]))
            return i;
    return n;
}

} // namespace

BText2RtfConverter::BText2RtfConverter() : m_FontName(kDefaultFontName)
{
    SetFontSize(10);
    InitMappings();
}

BText2RtfConverter::~BText2RtfConverter() = default;

void BText2RtfConverter::SetFontSize(int size)
{
    if (size == m_nFontSize)
        return;
    m_nFontSize = size;
    for (int style = 0; style < 9; ++style)
        m_StyleStrings[style].Format(kStyleFormats[style], 2 * size);
}

void BText2RtfConverter::SetFontName(const StringA& name)
{
    m_FontName = name.IsEmpty() ? StringA(kDefaultFontName) : name;
}

void BText2RtfConverter::Convert(const StringA& text, StringA& rtf)
{
    InitMappings();
    m_nCurrentStyle = -1;
    Init(text);
    StartOutput_(text.Length());
    WriteHeader();
    BTextWalkT<BText2RtfConverter>(*this).Run();
    WriteFooter();
    m_OutputBuffer.ReAlloc(m_nOutput);
    // The result takes the block; the block it gave up is the room of the next
    // conversion where no other string holds it (the text converted, when the result
    // is the text, still does).
    rtf.Swap(m_OutputBuffer);
    if (m_OutputBuffer.IsShared())
        m_OutputBuffer = StringA();
    else
        m_OutputBuffer.Empty();
    m_pOutput = nullptr;
    m_nOutput = m_nOutputRoom = 0;
}

// Room for the header and the text with a half more for its escapes and styles; a
// kept block is used where it is that large and not far larger (its slack would stay
// with the result).
void BText2RtfConverter::StartOutput_(int textLength)
{
    const long long wanted = kHeaderRoom + textLength + textLength / 2LL;
    const int room = wanted > StringA::kMaxLength ? StringA::kMaxLength : static_cast<int>(wanted);
    const int kept = m_OutputBuffer.CharsAllocated() - 1;
    if (kept < room || (kept > 4LL * room && kept > kKeptRoomSlack)) {
        m_OutputBuffer = StringA();
        m_OutputBuffer.PreAlloc(room);
    }
}

void BText2RtfConverter::WriteHeader()
{
    // Writes into the block where it is exclusive and large enough; all of the
    // block is room.
    m_OutputBuffer.Format(kHeader, m_FontName);
    m_nOutput = m_OutputBuffer.Length();
    m_nOutputRoom = m_OutputBuffer.CharsAllocated() > 0 ? m_OutputBuffer.CharsAllocated() - 1 : 0;
    m_OutputBuffer.ReAlloc(m_nOutputRoom);
    m_pOutput = m_nOutputRoom > 0 ? m_OutputBuffer.str() : nullptr;
}

void BText2RtfConverter::WriteFooter()
{
    const int n = m_InputText.Length();
    if (n > 0 && m_InputText[n - 1] == '\n')
        Put_(Textura::LightStringT<char>(kParagraph));
    Put_(Textura::LightStringT<char>("}", 1));
}

void BText2RtfConverter::WriteStyle(BTextStyle style)
{
    if (style >= 0 && style < 9)
        Put_(m_StyleStrings[style]);
}

inline void BText2RtfConverter::Put_(const Textura::LightStringT<char>& bytes)
{
    const int n = bytes.Length();
    if (n == 0)
        return;
    if (n > m_nOutputRoom - m_nOutput)
        GrowOutput_(n);
    if (n <= 16)
        CopyShort(m_pOutput + m_nOutput, bytes.c_str(), n);
    else
        std::memcpy(m_pOutput + m_nOutput, bytes.c_str(), static_cast<std::size_t>(n));
    m_nOutput += n;
}

// The block grows geometrically; its length is the room, and the bytes written are
// the first m_nOutput of it.
void BText2RtfConverter::GrowOutput_(int n)
{
    if (n > StringA::kMaxLength - m_nOutput)
        throw std::bad_alloc();
    const int needed = m_nOutput + n;
    int room = m_nOutputRoom > StringA::kMaxLength / 2 ? StringA::kMaxLength : 2 * m_nOutputRoom;
    if (room < needed)
        room = needed;
    m_OutputBuffer.ReAlloc(m_nOutput);
    m_OutputBuffer.PreAlloc(room);
    m_OutputBuffer.ReAlloc(room);
    m_pOutput = m_OutputBuffer.str();
    m_nOutputRoom = room;
}

StringA BText2RtfConverter::EncodeWideChar(const StringA& value)
{
    return value;
}

void BText2RtfConverter::FlushBytes2Stream(const Textura::LightStringT<char>& bytes, BTextStyle style,
                                           bool encode)
{
    WalkText_(bytes.c_str(), bytes.Length(), style, encode);
}

void BText2RtfConverter::FlushText2Stream(const Textura::LightStringT<char>& text, BTextStyle style,
                                          bool encode)
{
    WalkText_(text.c_str(), text.Length(), style, encode);
}

inline void BText2RtfConverter::WalkText_(const char* text, int n, BTextStyle style, bool encode)
{
    if (style != m_nCurrentStyle) {
        m_nCurrentStyle = style;
        WriteStyle(style);
    }
    if (encode)
        AppendEncoded_(Textura::LightStringT<char>(text, n));
    else
        Put_(Textura::LightStringT<char>(text, n));
}

inline void BText2RtfConverter::WalkBytes_(const char* bytes, int n, BTextStyle style)
{
    WalkText_(bytes, n, style, false);
}

inline void BText2RtfConverter::AppendEncoded_(const Textura::LightStringT<char>& text)
{
    const char* p = text.c_str();
    const int n = text.Length();
    int start = 0;
    for (int i = NextEscape(p, 0, n); i < n; i = NextEscape(p, i + 1, n)) {
        if (i > start)
            Put_(Textura::LightStringT<char>(p + start, i - start));
        const Escape& escape = kEscapes.of[static_cast<unsigned char>(p[i])];
        Put_(Textura::LightStringT<char>(escape.text, escape.length));
        start = i + 1;
    }
    if (n > start)
        Put_(Textura::LightStringT<char>(p + start, n - start));
}

StringA BText2RtfConverter::EncodeContentChars(const Textura::LightStringT<char>& text) const
{
    StringA out;
    for (int i = 0; i < text.Length(); ++i) {
        const Escape& escape = kEscapes.of[static_cast<unsigned char>(text[i])];
        if (escape.text)
            out += Textura::LightStringT<char>(escape.text, escape.length);
        else
            out += text[i];
    }
    return out;
}

void BText2RtfConverter::GetChars(vosk::ArrayT<StringW>& codes, vosk::ArrayT<StringW>& groupNames,
                                  vosk::ArrayT<int>& groupStarts)
{
    codes.Empty();
    groupNames.Empty();
    groupStarts.Empty();
    vosk::HashTableT<StringA> listed; // descriptions already listed

    auto group = [&](const StringW& name, auto&& forEachPair) {
        const int start = codes.Count();
        forEachPair([&](const StringA& code, const StringA& description) {
            if (listed.Add(description))
                codes.Add(StringW(code));
        });
        if (codes.Count() > start) {
            groupNames.Add(name);
            groupStarts.Add(start);
        }
    };
    auto tableOf = [](const StringMapping& map) {
        return [&map](auto&& visit) {
            for (auto it = map.GetFirst(); it.IsValid(); ++it)
                visit(it.cref_At().first, it.cref_At().second);
        };
    };
    auto greekOf = [](const auto& map, auto&& keyText) {
        return [&map, keyText](auto&& visit) {
            for (auto it = map.GetFirst(); it.IsValid(); ++it)
                visit(StringA("^gr") + keyText(it.cref_At().first) + "^ma", it.cref_At().second);
        };
    };
    using namespace KelmarDef::Private;
    group(LoadStringW(IDS_BTEXT_DIACRITICAL_MARKS, "IDS_BTEXT_DIACRITICAL_MARKS"),
          tableOf(m_DiacriticCharMapping));
    group(LoadStringW(IDS_BTEXT_LATIN, "IDS_BTEXT_LATIN"), tableOf(m_LatinCombinedCharMapping));
    group(LoadStringW(IDS_BTEXT_GREEK, "IDS_BTEXT_GREEK"),
          greekOf(m_GreekCharMapping, [](char c) { return StringA(&c, 1); }));
    group(LoadStringW(IDS_BTEXT_GREEK_EXTENDED, "IDS_BTEXT_GREEK_EXTENDED"),
          greekOf(m_GreekCombinedCharMapping, [](const StringA& key) { return key; }));
}

void Delete_BText2RtfConverter(const BText2RtfConverter* converter)
{
    delete converter;
}

} // namespace KelmarDef_BText
