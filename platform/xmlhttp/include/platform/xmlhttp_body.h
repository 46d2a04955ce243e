// What the ServerXMLHTTP object reads from an answer: the header block, the media
// type and charset of "Content-Type", and the body's text. Apart from the object so
// that the parsing of what a server sends can be tried on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xmlhttp {

struct MediaType
{
    std::string type;    // "type/subtype" in lower case; empty when none was given
    std::string charset; // the charset parameter, unquoted, in lower case; empty when none
};

// Parses a "Content-Type" value: the media type, then parameters separated by ';',
// values plain or quoted (with backslash escapes).
MediaType ParseContentType(std::string_view value);
// text/xml, application/xml and any type ending in "+xml".
bool IsXmlMediaType(std::string_view type);
// The code page a charset name stands for: UTF-8, UTF-16 (little endian unless
// "utf-16be"), ISO-8859-1, Windows-1252, US-ASCII, "windows-N", "cpN", "iso-8859-N"
// and the names iconv knows; nullopt for a name nobody knows.
std::optional<std::uint32_t> CodePageOfCharset(std::string_view charset);
// The body as text: by the charset of contentType, else by its byte-order mark, else
// as UTF-8. A byte-order mark of the charset's own encoding is dropped; bytes that do
// not decode give U+FFFD.
std::u16string DecodeBody(std::string_view body, std::string_view contentType);

// The header block of an answer, fed line by line as it arrives. A status line
// starts a new answer (an interim 100, a challenge before the final answer).
class ResponseHeaders
{
public:
    // One line with or without its CR LF. A line beginning with white space continues
    // the previous header. Lines before any status line are ignored.
    void AddLine(std::string_view line);
    void Clear();

    // 0 until a status line came.
    int Status() const { return m_status; }
    const std::string& Reason() const { return m_reason; }
    // The values of every header of that name (ignoring case), joined with ", ";
    // nullopt when there is none.
    std::optional<std::string> Find(std::string_view name) const;
    // "Name: value" CR LF for every header, in the order received.
    std::string All() const;

private:
    int m_status = 0;
    std::string m_reason;
    std::vector<std::pair<std::string, std::string>> m_fields;
};

// Whether text (a header name, a method) is an HTTP token: one or more of the
// letters, digits and !#$%&'*+-.^_`|~.
bool IsHttpToken(std::string_view text);

} // namespace platform::xmlhttp
