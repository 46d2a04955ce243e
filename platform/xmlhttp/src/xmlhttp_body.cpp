/*
 * Turns the raw lines and bytes of an HTTP answer into usable values: a media type with its
 * charset, the body as UTF-16 text, and the header fields of the latest answer. In DecodeBody the
 * Content-Type value is parsed, its charset name becomes a code page, a byte order mark fills in
 * or refines that choice, and Decode converts the rest. ResponseHeaders stands apart and takes
 * lines in order of arrival, since a status line resets it and fields count only after a valid
 * status. Malformed input raises no error here; it is skipped or leads to a default.
 */
#include "platform/xmlhttp_body.h"

#include "platform/codepage.h"

#include <charconv>

namespace platform::xmlhttp {

namespace {

// Folds ASCII letters only, whatever the locale; bytes above 0x7F pass through unchanged.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCopy(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = Lower(c);
    return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The number behind `prefix` when name is prefix and digits only.
std::optional<std::uint32_t> NumberAfter(std::string_view name, std::string_view prefix)
{
    // A bare prefix is refused too: "cp" alone carries no number.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string_view digits = name.substr(prefix.size());
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Overflow is reported through error, while trailing text shows only in end: "cp850x" parses
    // as 850 but stops at the x, so it gives nothing.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

struct Bom
{
    std::string_view bytes;
    std::uint32_t codePage;
};

constexpr Bom kBoms[] = {
    {"\xEF\xBB\xBF", kCpUtf8},
    {"\xFF\xFE", kCpUtf16LE},
    {"\xFE\xFF", kCpUtf16BE},
};

// The result points into the static table, or is null when no mark matches. substr clamps to the
// length of the body, so an empty or one-byte body compares unequal instead of being read past its
// end.
const Bom* FindBom(std::string_view body)
{
    for (const Bom& bom : kBoms)
        if (body.substr(0, bom.bytes.size()) == bom.bytes)
            return &bom;
    return nullptr;
}

} // namespace

// Accepts ASCII letters, digits and the symbols listed in the switch. Blanks, control characters
// such as CR and bytes above 0x7F fail, so an accepted text cannot contain a line break; an empty
// text fails as well.
bool IsHttpToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok) {
            switch (c) {
            case '!':
            case '#':
            case '$':
            case '%':
            case '&':
            case '\'':
            case '*':
            case '+':
            case '-':
            case '.':
            case '^':
            case '_':
            case '`':
            case '|':
            case '~':
                ok = true;
                break;
            default:
                break;
            }
        }
        if (!ok)
            return false;
    }
    return true;
}

// Makes one pass over the parameters with `at` as the cursor; each turn of the outer loop ends on
// a ';' or at the end of value. The type and the charset come back in lower case, which code
// comparing them exactly depends on.
MediaType ParseContentType(std::string_view value)
{
    MediaType result;
    std::size_t semicolon = value.find(';');
    result.type = LowerCopy(Trim(value.substr(0, semicolon)));
    std::size_t at = semicolon == std::string_view::npos ? value.size() : semicolon + 1;
    while (at < value.size()) {
        while (at < value.size() && (IsBlank(value[at]) || value[at] == ';'))
            ++at;
        std::size_t nameStart = at;
        while (at < value.size() && value[at] != '=' && value[at] != ';')
            ++at;
        std::string_view name = Trim(value.substr(nameStart, at - nameStart));
        std::string parameter;
        if (at < value.size() && value[at] == '=') {
            ++at;
            while (at < value.size() && IsBlank(value[at]))
                ++at;
            // Inside quotes a ';' is data and a backslash makes the next character literal, so
            // name="a;charset=x" is one parameter and sets no charset. Without a closing quote the
            // parameter runs to the end of value.
            if (at < value.size() && value[at] == '"') {
                ++at;
                while (at < value.size() && value[at] != '"') {
                    if (value[at] == '\\' && at + 1 < value.size())
                        ++at;
                    parameter += value[at++];
                }
                if (at < value.size())
                    ++at; // the closing quote
                while (at < value.size() && value[at] != ';')
                    ++at;
            } else {
                std::size_t valueStart = at;
                while (at < value.size() && value[at] != ';')
                    ++at;
                parameter = Trim(value.substr(valueStart, at - valueStart));
            }
        }
        // The first charset that is not empty wins; an empty one leaves room for a later one.
        if (EqualsIgnoringCase(name, "charset") && result.charset.empty())
            result.charset = LowerCopy(Trim(parameter));
    }
    return result;
}

// Compares case-sensitively, so the type must already be in lower case, as ParseContentType
// returns it. The suffix needs something before it: "+xml" alone is refused.
bool IsXmlMediaType(std::string_view type)
{
    return type == "text/xml" || type == "application/xml" ||
           (type.size() > 4 && type.substr(type.size() - 4) == "+xml");
}

// Tries the table first and then the numbered families. Table entries are returned as they stand,
// while a number taken from the name must also pass IsValidCodePage. Blanks are not trimmed here.
std::optional<std::uint32_t> CodePageOfCharset(std::string_view charsetText)
{
    std::string charset = LowerCopy(charsetText);
    struct Name
    {
        std::string_view name;
        std::uint32_t codePage;
    };
    static constexpr Name kNames[] = {
        {"utf-8", kCpUtf8},
        {"utf8", kCpUtf8},
        {"utf-16", kCpUtf16LE},
        {"utf-16le", kCpUtf16LE},
        {"unicode", kCpUtf16LE},
        {"utf-16be", kCpUtf16BE},
        {"unicodefffe", kCpUtf16BE},
        {"iso-8859-1", kCpLatin1},
        {"iso8859-1", kCpLatin1},
        {"latin1", kCpLatin1},
        {"l1", kCpLatin1},
        {"us-ascii", kCpAscii},
        {"ascii", kCpAscii},
        {"koi8-r", 20866},
        {"koi8-u", 21866},
        {"shift_jis", 932},
        {"sjis", 932},
        {"euc-jp", 20932},
        {"gb2312", 936},
        {"gbk", 936},
        {"big5", 950},
        {"euc-kr", 949},
        {"iso-2022-jp", 50220},
        {"gb18030", 54936},
    };
    for (const Name& entry : kNames)
        if (charset == entry.name)
            return entry.codePage;
    std::optional<std::uint32_t> number = NumberAfter(charset, "windows-");
    if (!number)
        number = NumberAfter(charset, "cp");
    if (!number)
        number = NumberAfter(charset, "ibm");
    if (!number) {
        // The part number is an offset: "iso-8859-15" gives 28590 + 15 = 28605. Parts outside 1 to
        // 16 leave number empty.
        if (std::optional<std::uint32_t> part = NumberAfter(charset, "iso-8859-");
            part && *part >= 1 && *part <= 16)
            number = 28590 + *part;
    }
    if (number && *number != 0 && IsValidCodePage(*number))
        return *number;
    return std::nullopt;
}

std::u16string DecodeBody(std::string_view body, std::string_view contentType)
{
    MediaType media = ParseContentType(contentType);
    std::optional<std::uint32_t> codePage;
    if (!media.charset.empty())
        codePage = CodePageOfCharset(media.charset);
    const Bom* bom = FindBom(body);
    // A charset name that is not recognized counts as no charset, so the mark decides, and without
    // a mark UTF-8 does.
    if (!codePage)
        codePage = bom ? bom->codePage : kCpUtf8;
    else if (*codePage == kCpUtf16LE && bom && bom->codePage == kCpUtf16BE && media.charset == "utf-16")
        codePage = kCpUtf16BE; // "utf-16" names no byte order: the mark gives it
    // The mark is dropped only if it belongs to the chosen code page. With charset=windows-1252
    // the bytes EF BB BF stay in the body and are decoded as three characters.
    if (bom && bom->codePage == *codePage)
        body.remove_prefix(bom->bytes.size());
    return Decode(*codePage, body);
}

void ResponseHeaders::Clear()
{
    m_status = 0;
    m_reason.clear();
    m_fields.clear();
}

void ResponseHeaders::AddLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    // A status line starts a new answer, so the fields of an earlier one, such as a 401 before the
    // final 207, are discarded before the new line is even checked.
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        Clear();
        // "HTTP/1.1 207 Multi-Status": the version, the code, the reason (may be empty).
        std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            return;
        std::string_view rest = line.substr(space + 1);
        int status = 0;
        auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), status);
        // After a failed parse the status stays 0, which makes the field lines that follow be
        // ignored until the next valid status line.
        if (error != std::errc() || status < 100 || status > 999)
            return;
        m_status = status;
        // end is where the digits stopped, so the reason is whatever follows them; for "HTTP/1.0
        // 204" that is empty.
        m_reason = Trim(std::string_view(end, rest.data() + rest.size() - end));
        return;
    }
    if (m_status == 0 || line.empty())
        return;
    // A leading blank marks a folded line that continues the latest field: "X-Long: first"
    // followed by "  second" becomes "first second". With no field stored yet it is ignored.
    if (IsBlank(line.front())) {
        if (!m_fields.empty()) {
            std::string_view more = Trim(line);
            if (!more.empty()) {
                if (!m_fields.back().second.empty())
                    m_fields.back().second += ' ';
                m_fields.back().second += more;
            }
        }
        return;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return;
    m_fields.emplace_back(std::string(Trim(line.substr(0, colon))),
                          std::string(Trim(line.substr(colon + 1))));
}

// Repeated fields are joined in order of arrival, so "DAV: 1" and "dav: 2" give "1, 2". No value
// means the field is absent, whereas a field sent without content gives an empty string.
std::optional<std::string> ResponseHeaders::Find(std::string_view name) const
{
    std::optional<std::string> value;
    for (const auto& [fieldName, fieldValue] : m_fields) {
        if (!EqualsIgnoringCase(fieldName, name))
            continue;
        if (value)
            *value += ", ";
        else
            value.emplace();
        *value += fieldValue;
    }
    return value;
}

// Keeps the spelling and order of the names as received and leaves repeated fields on separate
// lines. There is no closing blank line, and without fields the result is empty.
std::string ResponseHeaders::All() const
{
    std::string all;
    for (const auto& [name, value] : m_fields) {
        all += name;
        all += ": ";
        all += value;
        all += "\r\n";
    }
    return all;
}

} // namespace platform::xmlhttp
