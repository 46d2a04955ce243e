// The tokens of the text form of form files (its grammar is documented beside the
// conversion, vcl_objecttext.cpp).
//
// The parser reads the stream from its position: as UTF-8 when the bytes there begin
// with the UTF-8 byte-order mark, else as Windows-1252. The constructor reads the
// first token; the current token is Token() and its value TokenString() and kin;
// NextToken() moves on. Failures raise EParserError "<message> on line <n>" with the
// line of the token at fault (lines count from 1; CR LF, LF and CR each end one; at
// the end of the stream the line of its last byte). When the parser goes, the stream
// is positioned just after the current token.
#pragma once

#include "platform/vcl/vcl_streams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vcl {

// The kinds of token; any other token is the punctuation character itself ('=', '[',
// ...), and a character that can begin no token of the form is kBadCharToken.
inline constexpr char toEOF = 0;
inline constexpr char toSymbol = 1; // an identifier, with dots for a qualified one
inline constexpr char toString = 2; // a string whose characters all exist in code page 1252
inline constexpr char toInteger = 3;
inline constexpr char toFloat = 4;
inline constexpr char toWString = 5; // a string with a character beyond code page 1252
inline constexpr char kBadCharToken = 0x7F;

class TParser : public TObject
{
public:
    explicit TParser(TStream* stream);
    ~TParser() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    char Token() const noexcept { return m_token; }
    char NextToken();
    // The line of the current token.
    int SourceLine() const noexcept { return m_tokenLine; }

    // EParserError unless the current token is of the kind ("Identifier expected",
    // "String expected", "Number expected") or the character ("'=' expected").
    void CheckToken(char token);
    // EParserError "<symbol> expected" unless the token is the symbol (ASCII case
    // ignored).
    void CheckTokenSymbol(const AnsiString& symbol);
    bool TokenSymbolIs(const AnsiString& symbol) const;

    // A symbol's or number's text as written; a string's characters in code page 1252
    // ("?" for what it cannot hold).
    AnsiString TokenString() const;
    // A string's characters; any other token's text.
    WideString TokenWideString() const;
    const std::u16string& TokenUnits() const noexcept { return m_units; }
    std::int64_t TokenInt() const noexcept { return m_int; }
    // A float token's value; a single's is the float it names, a currency's its units
    // divided by 10000.
    double TokenFloat() const noexcept { return m_float; }
    // A currency token's value in ten-thousandths, exactly.
    std::int64_t TokenCurrency() const noexcept { return m_int; }
    // The float token's suffix in lower case: 's' single, 'c' currency, 'd' date, or 0.
    char FloatType() const noexcept { return m_floatType; }

    // Binary data after the current token '{': pairs of hexadecimal digits, blanks and
    // line breaks between them, up to '}' (then the current token), written to the
    // stream. EParserError "Invalid binary value" for another character, an odd number
    // of digits or the end of the stream.
    void HexToBinary(TStream* stream);

    [[noreturn]] void ErrorStr(const AnsiString& message) const;

private:
    int Peek_(std::size_t ahead);
    int Get_();
    void SkipBlanks_();
    void ReadSymbol_();
    void ReadNumber_();
    void ReadString_();
    [[noreturn]] void ErrorAt_(const AnsiString& message, int line) const;

    TStream* m_stream;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_bufPos = 0;
    std::size_t m_bufEnd = 0;
    bool m_atEnd = false; // the stream has nothing more
    bool m_utf8 = false;
    int m_line = 1;     // the line of the next byte
    int m_lastLine = 1; // the line of the last byte read
    bool m_afterCR = false;

    char m_token = toEOF;
    int m_tokenLine = 1;
    std::string m_text;     // a symbol's or number's text
    std::u16string m_units; // a string's characters
    std::int64_t m_int = 0;
    double m_float = 0;
    char m_floatType = 0;
};

} // namespace Vcl
