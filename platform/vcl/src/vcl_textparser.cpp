// The tokens of the text form; what they spell is documented with the grammar beside
// the conversion (vcl_objecttext.cpp).
#include "platform/vcl/vcl_textparser.h"

#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_exceptions.h"
#include "vcl_resources.h"

#include <platform/codepage.h>

#include <charconv>
#include <limits>

namespace Vcl {

namespace {

// Splits a stream of text into tokens, holding one current token at a time. Bytes come through a
// buffer: Peek_ fills it and looks ahead, Get_ consumes and counts lines, and NextToken chooses a
// reader by the first character. The readers leave the token's kind in m_token and its content in
// m_text, m_units, m_int and m_float, which the next NextToken clears. The constructor already
// reads the first token, while HexToBinary bypasses NextToken and takes its characters directly.
// Errors carry the line where the token began, or a more exact one in HexToBinary.
constexpr std::size_t kBufferSize = 4096;

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(int c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexValue(int c)
{
    // Valid only for a character IsHexDigit accepts. Setting bit 0x20 folds upper case to lower:
    // 'B' (0x42) becomes 'b' (0x62), giving 1 + 10 = 11.
    return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool IsIdentStart(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentChar(int c)
{
    return IsIdentStart(c) || IsDigit(c);
}

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsAnsi(char16_t c)
{
    // A '?' result means the character has no narrow form, unless the character was a question
    // mark itself.
    return platform::WideToAnsi(c) != '?' || c == u'?';
}

// A currency's text (sign, digits, fraction, exponent; no suffix) in ten-thousandths,
// rounded half away from zero as a currency written from a number is; false beyond
// 64 bits.
bool CurrencyUnits(std::string_view text, std::int64_t& units)
{
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    std::string digits;
    // Each fraction digit lowers this by one, so the value is digits times ten to the exponent:
    // "1.5" gives "15" and 3, hence 15000 units.
    long long exponent = 4; // ten-thousandths
    for (; i < text.size() && IsDigit(text[i]); ++i)
        digits += text[i];
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i) {
            digits += text[i];
            --exponent;
        }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        long long e = 0;
        // The cap keeps an absurdly long exponent from overflowing; a million already exceeds what
        // the range check below lets through.
        for (; i < text.size() && IsDigit(text[i]); ++i)
            e = std::min<long long>(e * 10 + (text[i] - '0'), 1000000);
        exponent += negativeExponent ? -e : e;
    }
    // Without leading zeros the digit count measures the magnitude. If there are only zeros the
    // search finds nothing and the minimum erases them all, so "-0.00" ends as plain 0.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) {
        units = 0;
        return true;
    }
    // The digits kept, and whether the first one dropped rounds them up.
    bool roundUp = false;
    if (exponent < 0) {
        // Digits finer than a ten-thousandth are cut off: "1.23456" is "123456" with exponent -1,
        // so the 6 is dropped, rounds up, and 12346 remains.
        const auto dropped = static_cast<std::size_t>(std::min<long long>(-exponent, 1000000));
        // Equality matters: for "0.00005" the single digit 5 is itself the first one dropped and
        // rounds 0 up to 1 unit. When more digits are dropped than exist, the value is below a
        // tenth of a unit and becomes 0.
        if (dropped <= digits.size())
            roundUp = digits[digits.size() - dropped] >= '5';
        digits.resize(dropped < digits.size() ? digits.size() - dropped : 0);
        exponent = 0;
    }
    // The largest 64-bit value has 19 digits. Refusing longer ones here also keeps the
    // multiplications below within 128 bits and the loop short.
    if (static_cast<long long>(digits.size()) + exponent > 19)
        return false;
    unsigned __int128 value = 0;
    for (char d : digits)
        value = value * 10 + static_cast<unsigned>(d - '0');
    for (long long e = 0; e < exponent; ++e)
        value *= 10;
    // Rounding works on the magnitude, before the sign is applied, which is what makes it go away
    // from zero: -0.00005 becomes -1 unit.
    if (roundUp)
        ++value;
    // The negative range reaches one unit further, to -2^63; that is also why the negation below
    // is done in 128 bits.
    const unsigned __int128 limit =
        static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    if (value > limit)
        return false;
    units = negative ? static_cast<std::int64_t>(-static_cast<__int128>(value))
                     : static_cast<std::int64_t>(value);
    return true;
}

} // namespace

TClass TParser::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TParser", &TObject::ClassInfo};
    return &kClass;
}

TClass TParser::ClassType() const
{
    return ClassInfo();
}

TParser::TParser(TStream* stream) : m_stream(stream), m_buffer(kBufferSize)
{
    // A UTF-8 byte order mark decides how ReadString_ decodes quoted runs. A stream shorter than
    // three bytes yields -1 from Peek_ and simply does not match.
    if (Peek_(0) == 0xEF && Peek_(1) == 0xBB && Peek_(2) == 0xBF) {
        m_utf8 = true;
        // The mark can be skipped in the buffer directly because Peek_(2) has loaded all three
        // bytes; it affects no line count.
        m_bufPos += 3;
    }
    NextToken();
}

TParser::~TParser()
{
    try {
        // Bytes buffered but not consumed are given back, so the stream stands right behind the
        // current token rather than at the end of the last block read.
        if (m_bufEnd > m_bufPos)
            m_stream->Seek(-static_cast<std::int64_t>(m_bufEnd - m_bufPos), soCurrent);
    } catch (const std::exception&) {
        // A stream that cannot seek back keeps the position the parser left.
    }
}

// ---- characters ----------------------------------------------------------------------

// The byte `ahead` bytes after the next one, or -1 past the end of the stream.
int TParser::Peek_(std::size_t ahead)
{
    // Loops because a read may deliver fewer bytes than asked for. `ahead` must stay below the
    // buffer size; the callers here look at most two bytes ahead. Once m_atEnd is set the stream
    // is not read again.
    while (m_bufEnd - m_bufPos <= ahead && !m_atEnd) {
        // Unread bytes move to the front to make room for the read, so an index into the buffer
        // does not stay valid across a call.
        if (m_bufPos > 0) {
            std::copy(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_bufPos),
                      m_buffer.begin() + static_cast<std::ptrdiff_t>(m_bufEnd), m_buffer.begin());
            m_bufEnd -= m_bufPos;
            m_bufPos = 0;
        }
        const std::int32_t n =
            m_stream->Read(m_buffer.data() + m_bufEnd, static_cast<std::int32_t>(m_buffer.size() - m_bufEnd));
        if (n <= 0)
            m_atEnd = true;
        else
            m_bufEnd += static_cast<std::size_t>(n);
    }
    return m_bufEnd - m_bufPos > ahead ? m_buffer[m_bufPos + ahead] : -1;
}

// The next byte, counting the lines: CR, LF and CR LF each end one.
int TParser::Get_()
{
    const int c = Peek_(0);
    if (c < 0)
        return c;
    ++m_bufPos;
    // The LF of a CR LF pair is consumed without counting, as its CR already ended the line.
    if (c == '\n' && m_afterCR) {
        m_afterCR = false;
        return c;
    }
    // Keeps the line of the byte just consumed, before a line end advances m_line. NextToken uses
    // it at the end of the text, so a final line break does not put the error on an empty line
    // after it.
    m_lastLine = m_line;
    m_afterCR = c == '\r';
    if (c == '\r' || c == '\n')
        ++m_line;
    return c;
}

void TParser::SkipBlanks_()
{
    while (IsBlank(Peek_(0)))
        Get_();
}

// ---- tokens --------------------------------------------------------------------------

char TParser::NextToken()
{
    SkipBlanks_();
    m_text.clear();
    m_units.clear();
    m_int = 0;
    m_float = 0;
    m_floatType = 0;
    // Must follow SkipBlanks_, so that it is the line of the token's first character.
    m_tokenLine = m_line;
    const int c = Peek_(0);
    if (c < 0) {
        m_tokenLine = m_lastLine;
        m_token = toEOF;
    } else if (IsIdentStart(c)) {
        ReadSymbol_();
    } else if (IsDigit(c) || ((c == '-' || c == '+') && IsDigit(Peek_(1))) ||
               (c == '$' && IsHexDigit(Peek_(1)))) {
        ReadNumber_();
    } else if (c == '\'' || c == '#') {
        ReadString_();
    } else {
        Get_();
        // Control characters and bytes from 0x7F up share one token kind; m_text still holds the
        // byte itself.
        m_token = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : kBadCharToken;
        m_text = static_cast<char>(c);
    }
    return m_token;
}

// An identifier, and further identifiers after dots written without blanks.
void TParser::ReadSymbol_()
{
    for (;;) {
        while (IsIdentChar(Peek_(0)))
            m_text += static_cast<char>(Get_());
        // A dot joins only when an identifier follows directly: "Font.Name" is one symbol, while
        // "Font." leaves the dot for the next token.
        if (Peek_(0) != '.' || !IsIdentStart(Peek_(1)))
            break;
        m_text += static_cast<char>(Get_());
    }
    m_token = toSymbol;
}

void TParser::ReadNumber_()
{
    // The text is looked up only for an error: the lookup reads the language setting.
    const auto invalid = [] { return Private::ResText(Private::IDS_INVALID_PROPERTY_VALUE); };
    if (Peek_(0) == '$') {
        m_text += static_cast<char>(Get_());
        std::uint64_t value = 0;
        int digits = 0;
        for (; IsHexDigit(Peek_(0)); ++digits) {
            const int d = Get_();
            m_text += static_cast<char>(d);
            value = value << 4 | static_cast<unsigned>(HexValue(d));
        }
        // Digits are counted, leading zeros included, because the shifts above silently lose the
        // high bits past 16. Sixteen digits fill all 64 bits, so $FFFFFFFFFFFFFFFF is -1.
        if (digits > 16)
            ErrorStr(invalid());
        m_int = static_cast<std::int64_t>(value);
        m_token = toInteger;
        return;
    }
    bool isFloat = false;
    if (Peek_(0) == '-' || Peek_(0) == '+')
        m_text += static_cast<char>(Get_());
    while (IsDigit(Peek_(0)))
        m_text += static_cast<char>(Get_());
    if (Peek_(0) == '.' && IsDigit(Peek_(1))) {
        isFloat = true;
        m_text += static_cast<char>(Get_());
        while (IsDigit(Peek_(0)))
            m_text += static_cast<char>(Get_());
    }
    // Without digits behind it the "e" is not consumed and stays for the next token.
    if ((Peek_(0) == 'e' || Peek_(0) == 'E') &&
        (IsDigit(Peek_(1)) || ((Peek_(1) == '-' || Peek_(1) == '+') && IsDigit(Peek_(2))))) {
        isFloat = true;
        m_text += static_cast<char>(Get_());
        // Takes the sign or the first exponent digit, whichever is there; the loop takes the rest.
        m_text += static_cast<char>(Get_());
        while (IsDigit(Peek_(0)))
            m_text += static_cast<char>(Get_());
    }
    // A suffix makes even a whole number a float. At the end of the stream -1 stays -1 under the
    // OR and matches none.
    const int suffix = Peek_(0) | 0x20;
    if (suffix == 's' || suffix == 'c' || suffix == 'd') {
        isFloat = true;
        m_floatType = static_cast<char>(suffix);
        // The suffix is consumed but not added to m_text, which the conversions below must read to
        // its very end.
        Get_();
    }
    // from_chars takes no plus sign.
    const std::string_view number =
        m_text[0] == '+' ? std::string_view(m_text).substr(1) : std::string_view(m_text);
    const char* end = number.data() + number.size();
    if (!isFloat) {
        const auto [at, error] = std::from_chars(number.data(), end, m_int);
        if (error != std::errc() || at != end)
            ErrorStr(invalid());
        m_token = toInteger;
        return;
    }
    m_token = toFloat;
    if (m_floatType == 'c') {
        // The exact ten-thousandths stay in m_int, with m_float as their nearest double: "12.5c"
        // gives 125000 and 12.5.
        if (!CurrencyUnits(number, m_int))
            ErrorStr(invalid());
        m_float = static_cast<double>(m_int) / 10000.0;
        return;
    }
    if (m_floatType == 's') {
        // Straight to the nearest float: through a double first could round twice.
        float single = 0;
        const auto [at, error] = std::from_chars(number.data(), end, single);
        if (error != std::errc() || at != end)
            ErrorStr(invalid());
        m_float = single;
        return;
    }
    const auto [at, error] = std::from_chars(number.data(), end, m_float);
    if (error != std::errc() || at != end)
        ErrorStr(invalid());
}

// Quoted runs and character codes written without blanks between them.
void TParser::ReadString_()
{
    const auto invalid = [] { return Private::ResText(Private::IDS_INVALID_STRING); };
    std::string run;
    for (;;) {
        const int c = Peek_(0);
        if (c == '\'') {
            Get_();
            // The run is collected whole before decoding, since a UTF-8 character may span several
            // bytes.
            run.clear();
            for (;;) {
                const int q = Peek_(0);
                // A quoted run cannot cross a line end.
                if (q < 0 || q == '\r' || q == '\n')
                    ErrorStr(invalid());
                Get_();
                if (q == '\'') {
                    // A doubled quote stands for one: the second is consumed and the first is
                    // appended below, so 'it''s' reads as it's.
                    if (Peek_(0) != '\'')
                        break;
                    Get_();
                }
                run += static_cast<char>(q);
            }
            if (m_utf8)
                m_units += platform::FromUtf8(run);
            else
                for (unsigned char b : run)
                    m_units += platform::AnsiToWide(b);
        } else if (c == '#') {
            Get_();
            // "#65" and "#$41" both give the letter A.
            const bool hex = Peek_(0) == '$';
            if (hex)
                Get_();
            std::uint32_t code = 0;
            int digits = 0;
            for (; hex ? IsHexDigit(Peek_(0)) : IsDigit(Peek_(0)); ++digits) {
                const int d = Get_();
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(hex ? HexValue(d) : d - '0');
                // A code beyond one UTF-16 unit is no character: never cut to 16 bits.
                if (code > 0xFFFF)
                    ErrorStr(invalid());
            }
            if (digits == 0)
                ErrorStr(invalid());
            m_units += static_cast<char16_t>(code);
        } else {
            break;
        }
    }
    // One unit without a narrow form makes the whole token a toWString; an empty string remains
    // toString.
    m_token = toString;
    for (char16_t unit : m_units)
        if (!IsAnsi(unit)) {
            m_token = toWString;
            break;
        }
}

// Expects "{" as the current token, since it continues with the first byte not yet consumed. A
// call to NextToken in between would swallow the first digits.
void TParser::HexToBinary(TStream* stream)
{
    const auto invalid = [] { return Private::ResText(Private::IDS_INVALID_BINARY); };
    const int line = m_tokenLine;
    std::vector<std::uint8_t> bytes;
    int high = -1; // the first digit of a pair
    for (;;) {
        // Blanks may stand anywhere, even between the two digits of a pair.
        SkipBlanks_();
        const int c = Peek_(0);
        if (c == '}')
            break;
        if (c < 0)
            ErrorAt_(invalid(), m_lastLine);
        if (!IsHexDigit(c))
            ErrorAt_(invalid(), m_line);
        Get_();
        if (high < 0) {
            high = HexValue(c);
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | HexValue(c)));
        high = -1;
        // Full blocks are written as they fill, so after an error further on the target stream
        // already holds part of the data.
        if (bytes.size() == kBufferSize) {
            stream->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
            bytes.clear();
        }
    }
    // An odd number of digits is reported at the opening brace's line, remembered before
    // m_tokenLine changes.
    if (high >= 0)
        ErrorAt_(invalid(), line);
    stream->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // The closing brace becomes the current token, so the caller goes on with NextToken as after
    // any other token.
    m_tokenLine = m_line;
    Get_();
    m_token = '}';
    m_text = "}";
}

// ---- the current token ---------------------------------------------------------------

void TParser::CheckToken(char token)
{
    // The match is exact: a toWString token fails a check for toString, and a toInteger one a
    // check for toFloat. The cases need no break because ErrorStr throws.
    if (m_token == token)
        return;
    switch (token) {
    case toSymbol:
        ErrorStr(Private::ResText(Private::IDS_IDENTIFIER_EXPECTED));
    case toString:
    case toWString:
        ErrorStr(Private::ResText(Private::IDS_STRING_EXPECTED));
    case toInteger:
    case toFloat:
        ErrorStr(Private::ResText(Private::IDS_NUMBER_EXPECTED));
    default:
        ErrorStr(
            AnsiString::_Format(Private::ResText(Private::IDS_CHAR_EXPECTED).c_str(), AnsiString(&token, 1)));
    }
}

void TParser::CheckTokenSymbol(const AnsiString& symbol)
{
    if (!TokenSymbolIs(symbol))
        ErrorStr(AnsiString::_Format(Private::ResText(Private::IDS_SYMBOL_EXPECTED).c_str(), symbol));
}

bool TParser::TokenSymbolIs(const AnsiString& symbol) const
{
    // Symbols compare without regard to case, so "OBJECT" matches "object"; a quoted string of the
    // same spelling does not.
    return m_token == toSymbol &&
           SameText(AnsiString(m_text.data(), static_cast<int>(m_text.size())), symbol);
}

AnsiString TParser::TokenString() const
{
    // String tokens are encoded to code page 1252 here; for a toWString token use TokenWideString,
    // which returns the units unchanged. Number tokens give their text without the suffix, "12.5"
    // for "12.5s".
    if (m_token == toString || m_token == toWString) {
        const std::string narrow = platform::Encode(platform::kCp1252, m_units);
        return AnsiString(narrow.data(), static_cast<int>(narrow.size()));
    }
    return AnsiString(m_text.data(), static_cast<int>(m_text.size()));
}

WideString TParser::TokenWideString() const
{
    if (m_token == toString || m_token == toWString)
        return WideString(m_units.data(), static_cast<int>(m_units.size()));
    return WideString(TokenString());
}

void TParser::ErrorStr(const AnsiString& message) const
{
    ErrorAt_(message, m_tokenLine);
}

void TParser::ErrorAt_(const AnsiString& message, int line) const
{
    Private::ErrRes<EParserError>(Private::IDS_PARSE_ERROR, message, line);
}

} // namespace Vcl
