/*
 * Checks the parsing of Content-Type values, the choice of code page for a body, the collecting of
 * header lines and the token test. Most checks run over tables or lists of inputs, and the failing
 * input is streamed into the message where a loop would otherwise hide which row broke. The header
 * test feeds whole sequences of lines, because the result depends on their order.
 */
#include "platform/xmlhttp_body.h"

#include <gtest/gtest.h>

namespace platform::xmlhttp {
namespace {

TEST(XmlHttpBody, ContentTypeGivesMediaTypeAndCharset)
{
    struct Case
    {
        std::string_view value;
        std::string_view type;
        std::string_view charset;
    };
    // The rows go from plain values to awkward ones: a ';' and a false charset inside a quoted
    // name, a quoted charset with an escape and no closing quote, and values with no type at all.
    const Case cases[] = {
        {"text/xml", "text/xml", ""},
        {"Text/XML; Charset=UTF-8", "text/xml", "utf-8"},
        {"application/xml;charset=\"ISO-8859-1\"", "application/xml", "iso-8859-1"},
        {"text/plain; format=flowed; charset=windows-1252", "text/plain", "windows-1252"},
        {"text/plain; name=\"a;charset=x\"; charset=utf-16", "text/plain", "utf-16"},
        {"text/plain; charset=\"utf\\-8", "text/plain", "utf-8"},
        {"; charset=", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        MediaType media = ParseContentType(c.value);
        EXPECT_EQ(media.type, c.type) << c.value;
        EXPECT_EQ(media.charset, c.charset) << c.value;
    }
    EXPECT_TRUE(IsXmlMediaType("text/xml"));
    EXPECT_TRUE(IsXmlMediaType("application/xml"));
    EXPECT_TRUE(IsXmlMediaType("application/atom+xml"));
    EXPECT_FALSE(IsXmlMediaType("text/plain"));
    // Exactly four characters long, so it fails the test for more than four.
    EXPECT_FALSE(IsXmlMediaType("+xml"));
}

TEST(XmlHttpBody, BodyDecodesByCharsetThenMarkThenUtf8)
{
    struct Case
    {
        std::string_view body;
        std::string_view contentType;
        std::u16string_view text;
    };
    // Rows with a NUL byte give their length explicitly, as a view made from a bare literal would
    // stop at the NUL. Some literals are split because a hex escape takes in every hex digit after
    // it: "\xFFb" would be one escape, not a byte and a letter. Byte 80 tells windows-1252, where
    // it is the euro sign, from ISO-8859-1, where it is U+0080.
    const Case cases[] = {
        {"\xC3\xA4", "text/plain; charset=utf-8", u"ä"},
        {"\xC3\xA4", "text/plain", u"ä"}, // no charset: UTF-8
        {"\xE4\x80", "text/plain; charset=windows-1252", u"ä€"},
        {"\xE4\x80", "text/plain; charset=ISO-8859-1", u"ä\u0080"},
        {"\xE4", "text/plain; charset=iso-8859-15", u"ä"}, // through the code-page layer
        {std::string_view("\xFF\xFE"
                          "a\0",
                          4),
         "text/plain; charset=utf-16", u"a"},                                     // mark dropped
        {std::string_view("\xFE\xFF\0a", 4), "text/plain; charset=utf-16", u"a"}, // mark gives the order
        {std::string_view("a\0", 2), "text/plain; charset=utf-16", u"a"},         // no mark: little endian
        {std::string_view("\0a", 2), "text/plain; charset=UTF-16BE", u"a"},
        {std::string_view("\xFF\xFE"
                          "b\0",
                          4),
         "text/plain", u"b"}, // the mark alone
        {"\xEF\xBB\xBFz", "text/xml", u"z"},
        {"\xEF\xBB\xBFz", "text/xml; charset=no-such-charset", u"z"},
        {"a\xFF"
         "b",
         "text/plain", u"a\uFFFDb"}, // malformed UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeBody(c.body, c.contentType), c.text) << c.contentType;
    // These two names are not in the table, so they exercise the numbered prefixes; the capital W
    // also shows that case is ignored.
    EXPECT_EQ(CodePageOfCharset("Windows-1250"), 1250u);
    EXPECT_EQ(CodePageOfCharset("cp850"), 850u);
    EXPECT_EQ(CodePageOfCharset("no-such-charset"), std::nullopt);
}

TEST(XmlHttpBody, HeadersOfTheLastAnswerFoundIgnoringCaseAndJoined)
{
    ResponseHeaders headers;
    // Two answers in a row, as after an authentication challenge: the second status line must
    // clear the first answer's fields. The lines also cover a repeated name in different case, a
    // folded value and a colon with no blank after it.
    for (std::string_view line :
         {"HTTP/1.1 401 Unauthorized\r\n", "WWW-Authenticate: Basic\r\n", "\r\n",
          "HTTP/1.1 207 Multi-Status\r\n", "DAV: 1\r\n", "dav: 2\r\n", "X-Long: first\r\n", "  second\r\n",
          "Lock-Token:<opaquelocktoken:x>\r\n", "\r\n"})
        headers.AddLine(line);
    EXPECT_EQ(headers.Status(), 207);
    EXPECT_EQ(headers.Reason(), "Multi-Status");
    EXPECT_EQ(headers.Find("Dav"), "1, 2");
    EXPECT_EQ(headers.Find("x-long"), "first second");
    EXPECT_EQ(headers.Find("LOCK-TOKEN"), "<opaquelocktoken:x>");
    EXPECT_EQ(headers.Find("WWW-Authenticate"), std::nullopt); // the challenge's answer is gone
    // Find joins the two DAV fields, but here they remain separate and keep their own spelling;
    // the missing blank after the Lock-Token colon is supplied.
    EXPECT_EQ(headers.All(),
              "DAV: 1\r\ndav: 2\r\nX-Long: first second\r\nLock-Token: <opaquelocktoken:x>\r\n");

    ResponseHeaders odd;
    // The first line comes before any status and the last follows a status that is not a number,
    // so neither field is stored.
    for (std::string_view line : {"Stray: before\r\n", "HTTP/1.1 abc\r\n", "X: 1\r\n"})
        odd.AddLine(line);
    EXPECT_EQ(odd.Status(), 0);
    EXPECT_EQ(odd.Find("X"), std::nullopt);
    // The same object recovers as soon as a valid status line arrives, even one without a reason.
    odd.AddLine("HTTP/1.0 204\r\n");
    EXPECT_EQ(odd.Status(), 204);
    EXPECT_EQ(odd.Reason(), "");
}

TEST(XmlHttpBody, HttpTokens)
{
    // Together these cover each symbol the switch accepts: VERSION-CONTROL brings the hyphen and
    // the last token the other fourteen.
    for (std::string_view token : {"GET", "PROPFIND", "VERSION-CONTROL", "X_A!#$%&'*+.^`|~9"})
        EXPECT_TRUE(IsHttpToken(token)) << token;
    // One input for each kind of refusal: empty, a blank, a control character, separators, and
    // bytes outside ASCII.
    for (std::string_view text : {"", "GET POST", "GE\rT", "a:b", "(x)", "\xC3\xA4"})
        EXPECT_FALSE(IsHttpToken(text)) << text;
}

} // namespace
} // namespace platform::xmlhttp
