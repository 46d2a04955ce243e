#include "recorder.h"

#include "platform/xmlsax.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include <kelmar/testing/TreePaths.h>

namespace {

using namespace platform::xml;
using namespace xmltest;

std::string ReadFile(const std::u16string& path)
{
    std::ifstream in(U8(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SaxReader, NamesAsWrittenAndNamespaceDeclarationsAsAttributes)
{
    Recorder r;
    SaxReader reader(r);
    ParseResult result = reader.ParseMemory(
        R"(<k:Doc xmlns:k="urn:k" xmlns="urn:d" k:a="1" b="x&amp;y"><Child k:c="&lt;"/><k:Child/></k:Doc>)");
    ASSERT_EQ(result.status, ParseStatus::Ok);
    EXPECT_EQ(r.events, (std::vector<std::string>{
                            "doc{",
                            "<k:Doc {urn:k}Doc xmlns:k=urn:k xmlns=urn:d k:a=1 b=x&y",
                            "<Child {urn:d}Child k:c=<",
                            "</Child",
                            "<k:Child {urn:k}Child",
                            "</k:Child",
                            "</k:Doc",
                            "}doc",
                        }));
    EXPECT_TRUE(result.errors.empty());
}

TEST(SaxReader, AttributeViewsGiveLocalNameAndNamespace)
{
    struct Handler : ISaxHandler
    {
        std::vector<std::string> seen;
        void StartElement(std::u16string_view, std::u16string_view, std::u16string_view,
                          const Attributes& a) override
        {
            for (int i = 0; i < a.Count(); ++i)
                seen.push_back(U8(a.QName(i)) + "|" + U8(a.LocalName(i)) + "|" + U8(a.Uri(i)));
            seen.push_back("find b=" + std::to_string(a.Find(u"b")) + " z=" + std::to_string(a.Find(u"z")));
            EXPECT_THROW(a.Value(-1), std::out_of_range);
            EXPECT_THROW(a.QName(a.Count()), std::out_of_range);
        }
    } h;
    SaxReader reader(h);
    reader.ParseMemory(R"(<r xmlns:p="urn:p" p:a="1" b="2"/>)");
    EXPECT_EQ(h.seen, (std::vector<std::string>{"xmlns:p|p|http://www.w3.org/2000/xmlns/", "p:a|a|urn:p",
                                                "b|b|", "find b=2 z=-1"}));
}

// Names repeat and are converted once per parse: a prefix bound again to another
// namespace must still give each element, end tag and attribute its own.
TEST(SaxReader, PrefixBoundAgainGivesTheInnerNamespace)
{
    struct Handler : ISaxHandler
    {
        std::vector<std::string> seen;
        void StartElement(std::u16string_view uri, std::u16string_view local, std::u16string_view qName,
                          const Attributes& a) override
        {
            std::string line = "<" + U8(qName) + "|" + U8(local) + "|" + U8(uri);
            for (int i = 0; i < a.Count(); ++i)
                line += " " + U8(a.QName(i)) + "|" + U8(a.LocalName(i)) + "|" + U8(a.Uri(i)) + "=" +
                        U8(a.Value(i));
            seen.push_back(line);
        }
        void EndElement(std::u16string_view uri, std::u16string_view local,
                        std::u16string_view qName) override
        {
            seen.push_back("</" + U8(qName) + "|" + U8(local) + "|" + U8(uri));
        }
    } h;
    SaxReader reader(h);
    ParseResult result = reader.ParseMemory(R"(<p:a xmlns:p="urn:1" p:x="1"><p:a xmlns:p="urn:2" p:x="2"/>)"
                                            R"(<p:a p:x="3"/><a xmlns="urn:3"/><a/></p:a>)");
    ASSERT_EQ(result.status, ParseStatus::Ok);
    EXPECT_EQ(h.seen, (std::vector<std::string>{
                          "<p:a|a|urn:1 xmlns:p|p|http://www.w3.org/2000/xmlns/=urn:1 p:x|x|urn:1=1",
                          "<p:a|a|urn:2 xmlns:p|p|http://www.w3.org/2000/xmlns/=urn:2 p:x|x|urn:2=2",
                          "</p:a|a|urn:2",
                          "<p:a|a|urn:1 p:x|x|urn:1=3",
                          "</p:a|a|urn:1",
                          "<a|a|urn:3 xmlns|xmlns|http://www.w3.org/2000/xmlns/=urn:3",
                          "</a|a|urn:3",
                          "<a|a|",
                          "</a|a|",
                          "</p:a|a|urn:1",
                      }));
}

// The start tag and each attribute position remember their last name (an attribute
// position the one before too, a start tag's name the one that followed it), and an
// end tag tries the name of the element last started: a name that differs there from
// the one before only in its local name, prefix or namespace, names that take turns at
// a position or follow one another in another order, attributes beyond the positions
// remembered, end tags of elements with children, and a second parse (with names of
// its own) all give their own names.
TEST(SaxReader, NamesAtThePositionsOfTheElementBeforeGiveTheirOwnNames)
{
    struct Handler : ISaxHandler
    {
        std::string seen;
        void StartElement(std::u16string_view uri, std::u16string_view, std::u16string_view qName,
                          const Attributes& a) override
        {
            seen += "<" + U8(qName) + "|" + U8(uri);
            for (int i = 0; i < a.Count(); ++i)
                if (a.Uri(i) != u"http://www.w3.org/2000/xmlns/")
                    seen += " " + U8(a.QName(i)) + "|" + U8(a.LocalName(i)) + "|" + U8(a.Uri(i));
            seen += ";";
        }
        void EndElement(std::u16string_view uri, std::u16string_view local,
                        std::u16string_view qName) override
        {
            seen += "/" + U8(qName) + "|" + U8(local) + "|" + U8(uri) + ";";
        }
    } h;
    std::string many, manyNames;
    for (char c = 'a'; c <= 'k'; ++c) {
        many += std::string(" ") + c + "='1'";
        manyNames += std::string(" ") + c + "|" + c + "|";
    }
    const std::string xml = "<r xmlns:p='urn:1' xmlns:q='urn:1'><e x='1' y='2'/><e x='1' z='2'/>"
                            "<e p:x='1'/><e q:x='1'/><e xmlns:q='urn:2' q:x='1'/><e q:x='1'/><e" +
                            many + "/><e" + many +
                            "/><e y='1' x='2'/><e x='1' y='2'/><e y='1' x='2'/><e q:x='1'/><e p:x='1'/>"
                            "<e q:x='1'/><g/><h/><g/><h/><p:g/><h/><q:g/><h/><g/><p:f><q:f/><f/></p:f><q:f "
                            "xmlns:q='urn:2'><q:f/></q:f></r>";
    const std::string expected =
        "<r|;<e| x|x| y|y|;/e|e|;<e| x|x| z|z|;/e|e|;<e| p:x|x|urn:1;/e|e|;<e| q:x|x|urn:1;/e|e|;"
        "<e| q:x|x|urn:2;/e|e|;<e| q:x|x|urn:1;/e|e|;<e|" +
        manyNames + ";/e|e|;<e|" + manyNames +
        ";/e|e|;<e| y|y| x|x|;/e|e|;<e| x|x| y|y|;/e|e|;<e| y|y| x|x|;/e|e|;<e| q:x|x|urn:1;/e|e|;"
        "<e| p:x|x|urn:1;/e|e|;<e| q:x|x|urn:1;/e|e|;<g|;/g|g|;<h|;/h|h|;<g|;/g|g|;<h|;/h|h|;"
        "<p:g|urn:1;/p:g|g|urn:1;<h|;/h|h|;<q:g|urn:1;/q:g|g|urn:1;<h|;/h|h|;<g|;/"
        "g|g|;<p:f|urn:1;<q:f|urn:1;/q:f|f|urn:1;<f|;/f|f|;/p:f|f|urn:1;"
        "<q:f|urn:2;<q:f|urn:2;/q:f|f|urn:2;/q:f|f|urn:2;/r|r|;";
    SaxReader reader(h);
    ASSERT_EQ(reader.ParseMemory(xml).status, ParseStatus::Ok);
    EXPECT_EQ(h.seen, expected);
    h.seen.clear();
    ASSERT_EQ(reader.ParseMemory(xml).status, ParseStatus::Ok);
    EXPECT_EQ(h.seen, expected);
}

// The end tags of elements with children, which close an element other than the one
// last started: rows after their values, rows of two kinds, names that differ only in
// their prefix or namespace, in turn, each give their own name, in a second parse too.
TEST(SaxReader, EndTagsOfElementsWithChildrenGiveTheirOwnNames)
{
    struct Handler : ISaxHandler
    {
        std::string seen;
        void EndElement(std::u16string_view uri, std::u16string_view, std::u16string_view qName) override
        {
            seen += U8(qName) + "|" + U8(uri) + ";";
        }
    } h;
    const struct
    {
        const char* xml;
        const char* ends;
    } cases[] = {
        {"<r><i><a/><b/></i><i><a/><b/></i></r>", "a|;b|;i|;a|;b|;i|;r|;"},
        {"<r><i><a/></i><j><a/></j><i><a/></i><j><b/></j></r>", "a|;i|;a|;j|;a|;i|;b|;j|;r|;"},
        {"<r xmlns:p='urn:1' xmlns:q='urn:2'><p:i><a/></p:i><q:i><a/></q:i><i><a/></i><p:i><a/></p:i></r>",
         "a|;p:i|urn:1;a|;q:i|urn:2;a|;i|;a|;p:i|urn:1;r|;"},
        {"<r xmlns:p='urn:1'><p:i><a/></p:i><p:i xmlns:p='urn:2'><a/></p:i><p:i><a/></p:i></r>",
         "a|;p:i|urn:1;a|;p:i|urn:2;a|;p:i|urn:1;r|;"},
        {"<r><i><s><a/></s></i><i><s><a/></s></i></r>", "a|;s|;i|;a|;s|;i|;r|;"},
    };
    SaxReader reader(h);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        for (int round = 0; round < 2; ++round) {
            h.seen.clear();
            ASSERT_EQ(reader.ParseMemory(c.xml).status, ParseStatus::Ok);
            EXPECT_EQ(h.seen, c.ends);
        }
    }
}

// One reader keeps the names it converted from one document to the next: documents
// read in turn, with names of other namespaces, a broken one between them, and so many
// names that the kept ones are dropped, give the events a new reader gives each.
TEST(SaxReader, DocumentsReadInTurnGiveTheEventsOfAFreshReader)
{
    std::string many = "<m>";
    for (int i = 0; i < 5000; ++i)
        many += "<n" + std::to_string(i) + " a" + std::to_string(i % 7) + "='v'/>";
    many += "</m>";
    const std::string documents[] = {
        "<a:r xmlns:a='urn:a' x='1'><a:e y='2'/><f a:z='3'/></a:r>",
        "<a:r xmlns:a='urn:b' x='1'><a:e y='2'/><g/></a:r>",
        "<r><e></r>",
        "<a:r xmlns:a='urn:a' x='1'><a:e y='2'/><f a:z='3'/></a:r>",
        many,
        "<r xmlns='urn:a'><e y='2'/><n7 a0='v'/></r>",
        "<a:r xmlns:a='urn:a' x='1'><a:e y='2'/><f a:z='3'/></a:r>",
    };
    Recorder kept;
    SaxReader reader(kept);
    for (const std::string& document : documents) {
        SCOPED_TRACE(document.substr(0, 40));
        Recorder fresh;
        const ParseStatus expected = SaxReader(fresh).ParseMemory(document).status;
        kept.events.clear();
        EXPECT_EQ(reader.ParseMemory(document).status, expected);
        EXPECT_EQ(kept.events, fresh.events);
    }
}

// A reader's parses take nothing from the one before, however it ended: namespaces it
// left open, the declarations of its DTD, the encoding it was forced to or declared,
// its stop, its errors and its positions. Each second document, read twice, reads as
// with a fresh reader.
TEST(SaxReader, AParseTakesNothingFromTheOneBefore)
{
    struct Handler : Recorder
    {
        SaxReader* reader = nullptr;
        void StartElement(std::u16string_view uri, std::u16string_view local, std::u16string_view q,
                          const Attributes& a) override
        {
            Recorder::StartElement(uri, local, q, a);
            if (q == u"p:stop")
                reader->Abort();
            if (q == u"bad")
                throw std::runtime_error("bad element");
        }
    };
    const auto outcome = [](const Handler& h, const ParseResult& result) {
        std::string text = std::to_string(static_cast<int>(result.status));
        for (const ErrorInfo& e : result.errors)
            text += " [" + std::to_string(e.code) + " " + std::to_string(e.line) + ":" +
                    std::to_string(e.column) + " " + U8(e.message) + "]";
        for (const std::string& event : h.events)
            text += " " + event;
        return text;
    };
    const std::string lines = "<r>\n\n\n\n\n\n<e/>\n\n\n</r>";
    struct Case
    {
        const char* name;
        std::function<void(SaxReader&)> first;
        std::string second;
        InputEncoding encoding = InputEncoding::Auto;
    } cases[] = {
        {"an unfinished element with a namespace",
         [](SaxReader& s) { s.ParseMemory("<a xmlns:p='urn:p'><p:b>"); }, "<p:b/>"},
        {"an error inside a namespace",
         [](SaxReader& s) { s.ParseMemory("<a xmlns:p='urn:p'><p:b x='1' x='2'/></a>"); }, "<p:b/>"},
        {"an abort inside a namespace",
         [](SaxReader& s) { s.ParseMemory("<a xmlns:p='urn:p'><p:stop/><p:c/></a>"); }, "<p:b/>"},
        {"an abort in a short text, the second longer",
         [](SaxReader& s) { s.ParseMemory("<a xmlns:p='urn:p'><p:stop/></a>"); }, lines},
        {"a handler exception inside a namespace",
         [](SaxReader& s) { EXPECT_THROW(s.ParseMemory("<a xmlns:p='urn:p'><bad/></a>"), HandlerException); },
         "<p:b/>"},
        {"an entity declared", [](SaxReader& s) { s.ParseMemory("<!DOCTYPE r [<!ENTITY e 'one'>]><r>&e;</r>"); },
         "<r>&e;</r>"},
        {"an entity declared, the second declaring it again",
         [](SaxReader& s) { s.ParseMemory("<!DOCTYPE r [<!ENTITY e 'one'>]><r>&e;</r>"); },
         "<!DOCTYPE r [<!ENTITY e 'two'>]><r>&e;</r>"},
        {"a namespace declared by default in the DTD",
         [](SaxReader& s) {
             s.ParseMemory("<!DOCTYPE r [<!ATTLIST r xmlns:p CDATA #FIXED 'urn:p'>]><r><p:b/></r>");
         },
         "<r><p:b/></r>"},
        {"an external entity refused",
         [](SaxReader& s) { s.ParseMemory("<!DOCTYPE r [<!ENTITY x SYSTEM 'file:///nowhere'>]><r>&x;</r>"); },
         "<r>&x;</r>"},
        {"a forced encoding", [](SaxReader& s) { s.ParseText(u"<r>\u00e9</r>"); },
         "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xE9</r>"},
        {"a forced encoding, the second forced to another",
         [](SaxReader& s) { s.ParseMemory(std::string("<\0r\0/\0>\0", 8), InputEncoding::Utf16LE); },
         "<?xml version='1.0' encoding='UTF-16'?><r>\xC3\xA9</r>", InputEncoding::Utf8},
        {"many lines, the second failing on its third",
         [&](SaxReader& s) { s.ParseMemory(lines); }, "<a>\n<b>\n</a>"},
        {"a failure, the second fine", [](SaxReader& s) { s.ParseMemory("<a><b></a>"); },
         "<a xmlns='urn:a' x='1'>t<b/></a>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handler kept;
        SaxReader reader(kept);
        kept.reader = &reader;
        reader.ParseMemory("<w/>"); // what the reader keeps for its parses is made
        c.first(reader);
        for (int time = 1; time <= 2; ++time) {
            kept.events.clear();
            const ParseResult second = reader.ParseMemory(c.second, c.encoding);
            Handler fresh;
            SaxReader alone(fresh);
            fresh.reader = &alone;
            EXPECT_EQ(outcome(kept, second), outcome(fresh, alone.ParseMemory(c.second, c.encoding))) << time;
        }
    }
}

// Text is converted in blocks of ASCII with the rest one character at a time:
// characters of every length at every position of a run, and ASCII runs of every
// length, in names, values and text; values of every length up to 64 and beyond that
// begin or end with such a character (short ASCII values are widened whole).
TEST(SaxReader, NonAsciiCharactersAtEveryPositionOfAnAsciiRun)
{
    const std::string wide[] = {"\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}; // ü € 😀
    for (const std::string& c : wide) {
        for (std::size_t at = 0; at <= 64; ++at) {
            std::string text =
                std::string(at, 'a') + c + std::string(at < 40 ? 40 - at : 0, 'b') + c + std::string(at, 'z');
            std::string name = "n" + text;
            std::string ascii(at, 'v');
            std::string ending = std::string(at, 'e') + c, starting = c + std::string(at, 's');
            std::string xml = "<" + name + " " + name + "=\"" + text + "\" v=\"" + ascii + "\" e=\"" +
                              ending + "\" s=\"" + starting + "\">" + text + "</" + name + ">";
            Recorder r;
            SaxReader reader(r);
            ParseResult result = reader.ParseMemory(xml);
            ASSERT_EQ(result.status, ParseStatus::Ok) << xml;
            EXPECT_EQ(r.events,
                      (std::vector<std::string>{"doc{",
                                                "<" + name + " {}" + name + " " + name + "=" + text +
                                                    " v=" + ascii + " e=" + ending + " s=" + starting,
                                                "text:" + text, "</" + name, "}doc"}))
                << xml;
        }
    }
    // One long run, also through the text form (UTF-16 in, converted by libxml2 to UTF-8).
    std::string text;
    for (int i = 0; text.size() < 300000; ++i)
        text += i % 97 == 0 ? "\xE2\x82\xAC" : i % 13 == 0 ? "\xC3\xBC" : "x";
    for (bool asText : {false, true}) {
        Recorder r;
        SaxReader reader(r);
        std::string xml = "<r>" + text + "</r>";
        ParseResult result = asText ? reader.ParseText(U16(xml)) : reader.ParseMemory(xml);
        ASSERT_EQ(result.status, ParseStatus::Ok);
        EXPECT_EQ(r.events, (std::vector<std::string>{"doc{", "<r {}r", "text:" + text, "</r", "}doc"}));
    }
}

TEST(SaxReader, TextWhiteSpaceAndCDataArriveAsCharactersWhileCommentsAndPIsAreDropped)
{
    Recorder r;
    SaxReader reader(r);
    reader.ParseMemory("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"in <b>e</b>\">]>\n"
                       "<r>\n  <a> x </a><![CDATA[<y>&]]><!--c--><?pi d?>&amp;&#65;&e;\t</r>");
    EXPECT_EQ(r.events, (std::vector<std::string>{"doc{", "<r {}r", "text:\n  ", "<a {}a", "text: x ", "</a",
                                                  "text:<y>&&Ain ", "<b {}b", "text:e", "</b", "text:\t",
                                                  "</r", "}doc"}));
}

namespace {

// A recorder that asks for no blank text (or none: `outside`) while it is outside <v>
// elements, as a reader that keeps the text of values and ignores the layout does.
class ValueRecorder : public Recorder
{
public:
    explicit ValueRecorder(TextDelivery outside = TextDelivery::NoBlanks) : m_outside(outside)
    {
        SetTextDelivery(outside);
    }
    void StartElement(std::u16string_view uri, std::u16string_view local, std::u16string_view qName,
                      const Attributes& attributes) override
    {
        Recorder::StartElement(uri, local, qName, attributes);
        if (qName == u"v")
            SetTextDelivery(TextDelivery::All);
    }
    void EndElement(std::u16string_view uri, std::u16string_view local, std::u16string_view qName) override
    {
        Recorder::EndElement(uri, local, qName);
        SetTextDelivery(m_outside);
    }

private:
    TextDelivery m_outside;
};

} // namespace

// Pieces of white space alone are passed over as asked, wherever they stand (between
// elements, inside an element, after a reference, in CDATA); text with other
// characters arrives whole with its white space, and a change made in a callback holds
// for the text that follows.
TEST(SaxReader, TextDeliveryPassesOverBlankPiecesOrAllText)
{
    const std::string xml = "<r>\n  <a>\t\r\n </a> <a> x </a>&#32;<![CDATA[ \t ]]><a>y&amp; </a>"
                            "<a>" +
                            std::string(40, ' ') + "</a><a>" + std::string(17, ' ') +
                            "\u00e9 </a>"
                            "<a>" +
                            std::string(12, ' ') + "z</a><a>\n" + std::string(9, ' ') +
                            "\t</a>"
                            "<v> </v><v>a &amp; &amp; b</v>\n</r>";
    const std::vector<std::string> all = {
        "<r {}r",     "text:\n  ", "<a {}a",
        "text:\t\n ", "</a",       "text: ",
        "<a {}a",     "text: x ",  "</a",
        "text:  \t ", "<a {}a",    "text:y& ",
        "</a",        "<a {}a",    "text:" + std::string(40, ' '),
        "</a",        "<a {}a",    "text:" + std::string(17, ' ') + "\u00e9 ",
        "</a",        "<a {}a",    "text:" + std::string(12, ' ') + "z",
        "</a",        "<a {}a",    "text:\n" + std::string(9, ' ') + "\t",
        "</a",        "<v {}v",    "text: ",
        "</v",        "<v {}v",    "text:a & & b",
        "</v",        "text:\n",   "</r"};
    const auto without = [&](std::vector<std::string> kept) {
        kept.insert(kept.begin(), "doc{");
        kept.push_back("}doc");
        return kept;
    };
    {
        Recorder r;
        SaxReader reader(r);
        reader.ParseMemory(xml);
        EXPECT_EQ(r.events, without(all));
    }
    {
        Recorder r;
        r.SetTextDelivery(TextDelivery::NoBlanks);
        SaxReader reader(r);
        reader.ParseMemory(xml);
        // "y&amp; " arrives as "y", "&" and " ", and the spaces before a letter beyond
        // ASCII as a piece of their own: such spaces are passed over too.
        EXPECT_EQ(r.events,
                  without({"<r {}r",       "<a {}a", "</a",         "<a {}a",
                           "text: x ",     "</a",    "<a {}a",      "text:y&",
                           "</a",          "<a {}a", "</a",         "<a {}a",
                           "text:\u00e9 ", "</a",    "<a {}a",      "text:" + std::string(12, ' ') + "z",
                           "</a",          "<a {}a", "</a",         "<v {}v",
                           "</v",          "<v {}v", "text:a && b", "</v",
                           "</r"}));
    }
    {
        Recorder r;
        r.SetTextDelivery(TextDelivery::None);
        SaxReader reader(r);
        reader.ParseMemory(xml);
        EXPECT_EQ(r.events, without({"<r {}r", "<a {}a", "</a",    "<a {}a", "</a",    "<a {}a", "</a",
                                     "<a {}a", "</a",    "<a {}a", "</a",    "<a {}a", "</a",    "<a {}a",
                                     "</a",    "<v {}v", "</v",    "<v {}v", "</v",    "</r"}));
    }
    {
        ValueRecorder r;
        SaxReader reader(r);
        reader.ParseMemory(xml);
        EXPECT_EQ(r.events, without({"<r {}r",       "<a {}a", "</a",    "<a {}a",
                                     "text: x ",     "</a",    "<a {}a", "text:y&",
                                     "</a",          "<a {}a", "</a",    "<a {}a",
                                     "text:\u00e9 ", "</a",    "<a {}a", "text:" + std::string(12, ' ') + "z",
                                     "</a",          "<a {}a", "</a",    "<v {}v",
                                     "text: ",       "</v",    "<v {}v", "text:a & & b",
                                     "</v",          "</r"}));
    }
    // Asked for no text at all before the document, and for all of it in <v> elements
    // (the parser passes over the text without a call until it is asked for); the same
    // where the document's DTD declares an entity, whose text arrives as any other.
    for (const std::string& document : {xml, "<!DOCTYPE r [<!ENTITY s \"a &#38;amp; &#38;amp; b\">]>" +
                                                 xml.substr(0, xml.rfind("<v>")) + "<v>&s;</v>\n</r>"}) {
        ValueRecorder r(TextDelivery::None);
        SaxReader reader(r);
        reader.ParseMemory(document);
        EXPECT_EQ(r.events,
                  without({"<r {}r", "<a {}a", "</a",    "<a {}a",       "</a", "<a {}a", "</a", "<a {}a",
                           "</a",    "<a {}a", "</a",    "<a {}a",       "</a", "<a {}a", "</a", "<v {}v",
                           "text: ", "</v",    "<v {}v", "text:a & & b", "</v", "</r"}));
    }
}

// Where no blanks are wanted, a piece of text is passed over only when it is white space
// throughout: a letter at its start, in its middle or among its last bytes, after runs
// of spaces of every length around eight, keeps it.
TEST(SaxReader, NoBlanksKeepsAPieceWithALetterAnywhere)
{
    const std::string s7(7, ' '), s8(8, ' '), s9(9, ' '), s15(15, ' ');
    const struct
    {
        std::string text;
        bool kept;
    } cases[] = {
        {s8, false},           {"\n" + s9, false},         {"\n" + s15, false},  {s9 + "\t" + s7, false},
        {"x" + s15, true},     {"\nx" + s15, true},        {s8 + "x" + s7, true}, {s15 + "x", true},
        {"\n" + s9 + "x", true}, {s7 + "x" + s8 + s8, true}, {"x", true},           {s7 + "x", true},
    };
    for (const auto& c : cases) {
        Recorder r;
        r.SetTextDelivery(TextDelivery::NoBlanks);
        SaxReader reader(r);
        reader.ParseMemory("<a>" + c.text + "</a>");
        const std::vector<std::string> expected =
            c.kept ? std::vector<std::string>{"doc{", "<a {}a", "text:" + c.text, "</a", "}doc"}
                   : std::vector<std::string>{"doc{", "<a {}a", "</a", "}doc"};
        EXPECT_EQ(r.events, expected) << "text '" << c.text << "'";
    }
}

namespace {

// Records every piece of text as it comes, with the column the parser stands at, and
// asks for the text of <v> elements joined (as `joined` says) and for no blanks
// elsewhere; a piece "boom" raises. Text that comes with an end tag is recorded with
// it, as one event.
class JoinedRecorder : public ISaxHandler
{
public:
    explicit JoinedRecorder(TextDelivery joined) : m_joined(joined) {}

    std::vector<std::string> events;
    const SaxReader* reader = nullptr;

    void StartElement(std::u16string_view, std::u16string_view, std::u16string_view qName,
                      const Attributes&) override
    {
        events.push_back("<" + U8(qName));
        SetTextDelivery(qName == u"v" ? m_joined : TextDelivery::NoBlanks);
    }
    void EndElementWithText(std::u16string_view text, std::u16string_view uri, std::u16string_view localName,
                            std::u16string_view qName) override
    {
        Characters(text);
        const std::string piece = events.back();
        events.pop_back();
        EndElement(uri, localName, qName);
        events.back() = piece + events.back();
    }
    void EndElement(std::u16string_view, std::u16string_view, std::u16string_view qName) override
    {
        events.push_back("</" + U8(qName));
        SetTextDelivery(TextDelivery::NoBlanks);
    }
    void Characters(std::u16string_view text) override
    {
        events.push_back("text:" + U8(text) + "@" + std::to_string(reader->Column()));
        if (text == u"boom")
            throw std::runtime_error("boom");
    }

private:
    TextDelivery m_joined;
};

} // namespace

// Joined text comes in one call made before the event that follows it, where the
// parser stands after that tag, whatever splits it (references, letters beyond ASCII,
// CDATA, comments, entities, blanks); text that a well-formedness error cuts off
// never arrives, and a handler that raises on it gets no further event. Joined with
// the end, text that an end tag follows comes in that end tag's call, the rest alike.
TEST(SaxReader, JoinedTextArrivesInOneCallBeforeTheNextEvent)
{
    struct Case
    {
        const char* xml;
        std::vector<std::string> events, withEnd; // joined alone, and joined with the end
        ParseStatus status;
    };
    const Case cases[] = {
        {"<!DOCTYPE r [<!ENTITY e \"&#233;n\">]><r> <v> a &amp; b\u00e9c<!--x-->&e;<![CDATA[ <d> ]]>\t</v>"
         "<v/><v>\n </v>x<v>y<w/>z </v></r>",
         {"<r", "<v", "text: a & b\u00e9c\u00e9n <d> \t@89", "</v", "<v", "</v", "<v", "text:\n @6", "</v",
          "text:x@7", "<v", "text:y@13", "<w", "</w", "text:z @17", "</v", "</r"},
         {"<r", "<v", "text: a & b\u00e9c\u00e9n <d> \t@89</v", "<v", "</v", "<v", "text:\n @6</v", "text:x@7",
          "<v", "text:y@13", "<w", "</w", "text:z @17", "</v", "</r"},
         ParseStatus::Ok},
        {"<r><v>cut off</r>", {"<r", "<v"}, {"<r", "<v"}, ParseStatus::Failed},
        {"<r><v>boom</v><v>after</v></r>", {"<r", "<v", "text:boom@15"}, {"<r", "<v", "text:boom@15"},
         ParseStatus::Failed},
    };
    for (const TextDelivery joined : {TextDelivery::AllJoined, TextDelivery::AllJoinedWithEnd}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.xml);
            JoinedRecorder r(joined);
            SaxReader reader(r);
            r.reader = &reader;
            ParseResult result;
            try {
                result = reader.ParseMemory(c.xml);
            } catch (const HandlerException&) {
                result.status = ParseStatus::Failed;
            }
            EXPECT_EQ(r.events, joined == TextDelivery::AllJoined ? c.events : c.withEnd);
            EXPECT_EQ(result.status, c.status);
        }
    }
}

namespace {

// One way of handing a document to the reader, by name.
struct InputForm
{
    const char* name;
    std::function<ParseResult(SaxReader&)> parse;
};

} // namespace

// The same document through every kind of input gives the same events.
TEST(SaxReader, EveryInputFormGivesTheSameEvents)
{
    const std::u16string path = DataPath("mixed.xml");
    const std::string bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty());
    Recorder expected;
    SaxReader(expected).ParseFile(path);
    ASSERT_GT(expected.events.size(), 5u);
    ASSERT_TRUE(expected.errors.empty());

    std::u16string wide = U16(bytes); // the file declares UTF-8; the text form must ignore that
    std::string utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    std::string utf16Marked = "\xFF\xFE" + utf16;

    const InputForm cases[] = {
        {"memory", [&](SaxReader& s) { return s.ParseMemory(bytes); }},
        {"memory forced UTF-8", [&](SaxReader& s) { return s.ParseMemory(bytes, InputEncoding::Utf8); }},
        {"UTF-16 bytes forced", [&](SaxReader& s) { return s.ParseMemory(utf16, InputEncoding::Utf16LE); }},
        {"UTF-16 with mark, detected", [&](SaxReader& s) { return s.ParseMemory(utf16Marked); }},
        {"UTF-16 with mark, forced",
         [&](SaxReader& s) { return s.ParseMemory(utf16Marked, InputEncoding::Utf16LE); }},
        {"text", [&](SaxReader& s) { return s.ParseText(wide); }},
        {"stream by 7 bytes",
         [&](SaxReader& s) {
             std::size_t at = 0;
             return s.ParseStream([&](char* buffer, std::size_t room) {
                 std::size_t n = std::min<std::size_t>({room, 7, bytes.size() - at});
                 std::memcpy(buffer, bytes.data() + at, n);
                 at += n;
                 return n;
             });
         }},
    };
    for (const InputForm& c : cases) {
        Recorder r;
        SaxReader reader(r);
        ParseResult result = c.parse(reader);
        EXPECT_EQ(result.status, ParseStatus::Ok) << c.name;
        EXPECT_EQ(r.events, expected.events) << c.name;
    }
}

TEST(SaxReader, LargeInputsInMemoryGiveTheSameEventsAndErrorPositions)
{
    // Above some size memory is read in pieces rather than copied whole: both ways
    // must agree, in every encoding, up to an error at the very end.
    std::string bytes = "<r>\n";
    for (int i = 0; i < 4000; ++i)
        bytes += "<a n=\"" + std::to_string(i) + "\">J\xC3\xBCrg &amp; M\xC3\xBCller</a>\n";
    const int lines = 4002;
    ASSERT_GT(bytes.size(), 128u * 1024);
    Recorder expected;
    std::size_t at = 0;
    SaxReader(expected).ParseStream([&](char* buffer, std::size_t room) {
        std::size_t n = std::min<std::size_t>({room, 1000, bytes.size() - at});
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return n;
    });
    ASSERT_GT(expected.events.size(), 8000u);
    const std::u16string wide = U16(bytes);
    const std::string utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    const InputForm cases[] = {
        {"memory", [&](SaxReader& s) { return s.ParseMemory(bytes); }},
        {"UTF-16 bytes forced", [&](SaxReader& s) { return s.ParseMemory(utf16, InputEncoding::Utf16LE); }},
        {"UTF-16 with mark, detected", [&](SaxReader& s) { return s.ParseMemory("\xFF\xFE" + utf16); }},
        {"text", [&](SaxReader& s) { return s.ParseText(wide); }},
    };
    for (const InputForm& c : cases) {
        Recorder r;
        SaxReader reader(r);
        ParseResult result = c.parse(reader);
        EXPECT_EQ(result.status, ParseStatus::Failed) << c.name; // "<r>" is never closed
        ASSERT_FALSE(result.errors.empty()) << c.name;
        EXPECT_EQ(result.errors.front().line, lines) << c.name;
        EXPECT_EQ(r.events, expected.events) << c.name;
    }
}

TEST(SaxReader, AttributeValuesOfMegabytesInMemoryGiveTheValuesOfAStream)
{
    // A value far longer than the pieces in which a stream is read (a Base64 chunk of
    // a download): plain, with references and letters beyond ASCII, with line ends
    // (normalized to blanks); each followed by an unclosed root, so that the error's
    // place is compared too.
    const std::string block(3 * 1024 * 1024, 'Q');
    const std::string values[] = {
        block,
        "J\xC3\xBCrg &amp; " + block + " &#x263A;",
        block + "\n" + block.substr(0, 100000) + "\r\nx",
    };
    for (const std::string& value : values) {
        const std::string bytes = "<r>\n<Content Value=\"" + value + "\"/>\n<a b=\"c\"/>\n";
        Recorder expected;
        std::size_t at = 0;
        const ParseResult streamed = SaxReader(expected).ParseStream([&](char* buffer, std::size_t room) {
            std::size_t n = std::min<std::size_t>({room, 1000, bytes.size() - at});
            std::memcpy(buffer, bytes.data() + at, n);
            at += n;
            return n;
        });
        ASSERT_EQ(expected.events.size(), 9u); // the text pieces between the tags included
        ASSERT_GT(expected.events[3].size(), block.size());
        ASSERT_FALSE(streamed.errors.empty());
        const std::u16string wide = U16(bytes);
        const std::string utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
        // A file of megabytes, read ahead in blocks of its own.
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("kelmar-sax-" + std::to_string(::getpid()) + ".xml");
        std::ofstream(file, std::ios::binary) << bytes;
        const InputForm cases[] = {
            {"memory", [&](SaxReader& s) { return s.ParseMemory(bytes); }},
            {"UTF-16 bytes forced",
             [&](SaxReader& s) { return s.ParseMemory(utf16, InputEncoding::Utf16LE); }},
            {"text", [&](SaxReader& s) { return s.ParseText(wide); }},
            {"file", [&](SaxReader& s) { return s.ParseFile(U16(file.string())); }},
        };
        for (const InputForm& c : cases) {
            Recorder r;
            SaxReader reader(r);
            const ParseResult result = c.parse(reader);
            EXPECT_EQ(result.status, ParseStatus::Failed) << c.name;
            ASSERT_FALSE(result.errors.empty()) << c.name;
            EXPECT_EQ(result.errors.front().line, streamed.errors.front().line) << c.name;
            EXPECT_EQ(result.errors.front().column, streamed.errors.front().column) << c.name;
            EXPECT_TRUE(r.events == expected.events) << c.name; // megabytes: no printout
        }
        std::filesystem::remove(file);
    }
}

TEST(SaxReader, LongValuesGiveTheirTextWhenAskedForInAnyOrderAndTheirBytesAlways)
{
    // Values around the length from which the text is made only when asked for, as the
    // parser gives them (after references and with letters beyond ASCII at either end),
    // in one start tag beside a namespace declaration and a short value; asked for last
    // to first and twice each.
    const std::size_t bound = Attributes::kDeferredValueBytes;
    const std::string plain(bound - 1, 'Q');
    const std::string values[] = {
        plain,                       // one below the bound: made at once
        plain + "R",                 // the bound
        "\xC3\xBC" + plain,          // beyond it, a letter of two bytes first
        plain + "&amp;\xE2\x98\xBA", // a reference and three bytes at the end
        std::string(4 * bound, 'z') + "&#x263A;",
    };
    std::string tag = "<r xmlns:p=\"urn:p\" s=\"short\"";
    std::vector<std::string> expected = {"urn:p", "short"};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        tag += " v" + std::to_string(i) + "=\"" + values[i] + "\"";
        std::string parsed = values[i];
        for (std::size_t at; (at = parsed.find("&amp;")) != std::string::npos;)
            parsed.replace(at, 5, "&");
        for (std::size_t at; (at = parsed.find("&#x263A;")) != std::string::npos;)
            parsed.replace(at, 8, "\xE2\x98\xBA");
        expected.push_back(parsed);
    }
    const std::string document = tag + "/>";

    struct Handler : ISaxHandler
    {
        std::vector<std::string> bytes, texts, again;
        void StartElement(std::u16string_view, std::u16string_view, std::u16string_view,
                          const Attributes& a) override
        {
            bytes.resize(static_cast<std::size_t>(a.Count()));
            texts.resize(bytes.size());
            again.resize(bytes.size());
            for (int i = a.Count() - 1; i >= 0; --i) {
                bytes[static_cast<std::size_t>(i)] = std::string(a.Utf8Value(i));
                texts[static_cast<std::size_t>(i)] = U8(a.Value(i));
            }
            for (int i = 0; i < a.Count(); ++i)
                again[static_cast<std::size_t>(i)] = U8(a.Value(i));
        }
    };
    for (const bool asText : {false, true}) {
        Handler h;
        SaxReader reader(h);
        const ParseResult result = asText ? reader.ParseText(U16(document)) : reader.ParseMemory(document);
        ASSERT_EQ(result.status, ParseStatus::Ok) << asText;
        ASSERT_EQ(h.bytes.size(), expected.size()) << asText;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_TRUE(h.bytes[i] == expected[i]) << asText << " attribute " << i;
            EXPECT_TRUE(h.texts[i] == expected[i]) << asText << " attribute " << i;
            EXPECT_TRUE(h.again[i] == expected[i]) << asText << " attribute " << i;
        }
    }
}

TEST(SaxReader, ParseErrorsCarryTheParsersTextLineAndColumn)
{
    struct Case
    {
        const char* xml;
        int code;
        int line;
        int column;
        const char* message;
    } cases[] = {
        {"<a>\n<b>\n</a>", 76, 3, 5, "Opening and ending tag mismatch: b line 2 and a"},
        {"<a x='1' x='2'/>", 42, 1, 15, "Attribute x redefined"},
        {"<a>\n  text \x01 more</a>", 9, 2, 8, "PCDATA invalid Char value 1"},
        {"<a>&#1;</a>", 9, 1, 8, "xmlParseCharRef: invalid xmlChar value 1"},
        {"<a><p:b/></a>", 201, 1, 8, "Namespace prefix p on b is not defined"},
        {"", 4, 1, 1, "Document is empty"},
        {"<a/><b/>", 5, 1, 5, "Extra content at the end of the document"},
    };
    for (const Case& c : cases) {
        Recorder r;
        SaxReader reader(r);
        ParseResult result = reader.ParseMemory(c.xml);
        EXPECT_EQ(result.status, ParseStatus::Failed) << c.xml;
        ASSERT_FALSE(result.errors.empty()) << c.xml;
        const ErrorInfo& e = result.errors.front();
        EXPECT_EQ(e.code, c.code) << c.xml;
        EXPECT_EQ(U8(e.message), c.message) << c.xml;
        EXPECT_EQ(e.line, c.line) << c.xml;
        EXPECT_EQ(e.column, c.column) << c.xml;
        EXPECT_FALSE(e.warning);
        // The handler heard of it as it happened, and nothing after it.
        ASSERT_FALSE(r.errors.empty()) << c.xml;
        EXPECT_EQ(r.errors.front().message, e.message);
        EXPECT_TRUE(r.events.empty() || r.events.back() != "}doc") << c.xml;
    }
}

TEST(SaxReader, HandlersSeeTheLocator)
{
    struct Handler : ISaxHandler
    {
        SaxReader* reader = nullptr;
        std::vector<std::string> seen;
        void StartElement(std::u16string_view, std::u16string_view, std::u16string_view q,
                          const Attributes&) override
        {
            seen.push_back(U8(q) + "@" + std::to_string(reader->Line()) + ":" +
                           std::to_string(reader->Column()));
        }
    } h;
    SaxReader reader(h);
    h.reader = &reader;
    reader.ParseMemory("<r>\n  <a/>\n    <bb x='1'>\n</bb></r>");
    EXPECT_EQ(h.seen, (std::vector<std::string>{"r@1:3", "a@2:5", "bb@3:14"}));
    EXPECT_EQ(reader.Line(), 0);
}

// A handler failure on line 12 comes back after the parse with line 12 and the
// original exception; no event follows it.
TEST(SaxReader, HandlerExceptionComesBackAfterTheParseWithItsPosition)
{
    struct Failure
    {
        int value;
    };
    struct Handler : Recorder
    {
        bool typed = false;
        void StartElement(std::u16string_view uri, std::u16string_view local, std::u16string_view q,
                          const Attributes& a) override
        {
            Recorder::StartElement(uri, local, q, a);
            if (q == u"bad") {
                if (typed)
                    throw Failure{42};
                throw std::runtime_error("Unrecognized element 'bad'.");
            }
        }
    };
    std::string xml = "<r>\n";
    for (int line = 2; line < 12; ++line)
        xml += "  <ok/>\n";
    xml += "  <ok/><bad/>\n  <after/>\n</r>\n";

    Handler h;
    SaxReader reader(h);
    try {
        reader.ParseMemory(xml);
        FAIL() << "no exception";
    } catch (const HandlerException& e) {
        EXPECT_EQ(e.Line(), 12);
        EXPECT_EQ(e.Column(), 12);
        EXPECT_STREQ(e.what(), "Unrecognized element 'bad'.");
        EXPECT_THROW(e.RethrowOriginal(), std::runtime_error);
    }
    EXPECT_EQ(h.events.back(), "<bad {}bad");

    Handler typed;
    typed.typed = true;
    SaxReader second(typed);
    try {
        second.ParseMemory(xml);
        FAIL() << "no exception";
    } catch (const HandlerException& e) {
        EXPECT_STREQ(e.what(), "unknown exception");
        try {
            e.RethrowOriginal();
        } catch (const Failure& f) {
            EXPECT_EQ(f.value, 42);
        }
    }
}

TEST(SaxReader, AbortStopsTheParseWithoutAnError)
{
    struct Handler : Recorder
    {
        SaxReader* reader = nullptr;
        void EndElement(std::u16string_view u, std::u16string_view l, std::u16string_view q) override
        {
            Recorder::EndElement(u, l, q);
            if (q == u"stop")
                reader->Abort();
        }
    } h;
    SaxReader reader(h);
    h.reader = &reader;
    // The text after the abort is malformed: nothing of it may be reported.
    ParseResult result = reader.ParseMemory("<r><a/><stop/><b/>&undefined;<</r>");
    EXPECT_EQ(result.status, ParseStatus::Aborted);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(h.events,
              (std::vector<std::string>{"doc{", "<r {}r", "<a {}a", "</a", "<stop {}stop", "</stop"}));

    // The reader is ready for the next parse.
    h.events.clear();
    EXPECT_EQ(reader.ParseMemory("<x/>").status, ParseStatus::Ok);
    EXPECT_EQ(h.events.back(), "}doc");
}

TEST(SaxReader, InputFailuresLeaveTheParseCall)
{
    Recorder r;
    SaxReader reader(r);
    try {
        reader.ParseFile(DataPath("no-such-file.xml"));
        FAIL() << "no exception";
    } catch (const XmlError& e) {
        EXPECT_EQ(e.Info().code, 2);
        EXPECT_NE(U8(e.Info().message).find("no-such-file.xml"), std::string::npos);
    }
    EXPECT_THROW(reader.ParseFile(U16(KelmarTest::TreePath(KELMAR_TEST_DATA))), XmlError); // a folder
    EXPECT_TRUE(r.events.empty());

    struct ReadFailure
    {};
    int calls = 0;
    EXPECT_THROW(reader.ParseStream([&](char* buffer, std::size_t) -> std::size_t {
        if (++calls > 1)
            throw ReadFailure{};
        std::memcpy(buffer, "<r>", 3);
        return 3;
    }),
                 ReadFailure);
}

// Violations are reported one by one with their position, and the parse goes on
// to the end of the document.
TEST(SaxSchema, EveryViolationIsReportedAndParsingGoesOn)
{
    SchemaCache cache;
    cache.Add(u"urn:kelmar:test", DataPath("order.xsd"));
    Recorder r;
    SaxReader reader(r);
    reader.SetSchemas(cache);
    for (int round = 0; round < 2; ++round) { // the reader validates every parse
        r.events.clear();
        r.errors.clear();
        ParseResult result = reader.ParseFile(DataPath("order-invalid.xml"));
        EXPECT_EQ(result.status, ParseStatus::Ok);
        EXPECT_TRUE(result.HasErrors());
        ASSERT_EQ(result.errors.size(), 3u);
        std::vector<int> lines;
        for (const ErrorInfo& e : result.errors)
            lines.push_back(e.line);
        EXPECT_EQ(lines, (std::vector<int>{3, 5, 7}));
        EXPECT_NE(
            U8(result.errors[0].message).find("'abc' is not a valid value of the atomic type 'xs:integer'"),
            std::string::npos)
            << U8(result.errors[0].message);
        EXPECT_NE(U8(result.errors[1].message).find("attribute 'code' is required"), std::string::npos)
            << U8(result.errors[1].message);
        EXPECT_NE(U8(result.errors[2].message).find("'x' is not a valid value"), std::string::npos);
        for (const ErrorInfo& e : result.errors)
            EXPECT_GT(e.column, 0);
        EXPECT_EQ(r.errors.size(), 3u);
        EXPECT_EQ(r.events.back(), "}doc");
    }

    ParseResult valid = reader.ParseFile(DataPath("order-valid.xml"));
    EXPECT_EQ(valid.status, ParseStatus::Ok);
    EXPECT_TRUE(valid.errors.empty());

    reader.ClearSchemas();
    EXPECT_TRUE(reader.ParseFile(DataPath("order-invalid.xml")).errors.empty());
}

// The error callback may stop the parse like any other callback.
TEST(SaxSchema, ErrorHandlerMayAbortOrThrow)
{
    SchemaCache cache;
    cache.Add(u"urn:kelmar:test", DataPath("order.xsd"));
    struct Handler : Recorder
    {
        SaxReader* reader = nullptr;
        bool throwInstead = false;
        void Error(const ErrorInfo& e) override
        {
            Recorder::Error(e);
            if (throwInstead)
                throw std::runtime_error("stop at " + std::to_string(e.line));
            reader->Abort();
        }
    };
    Handler aborting;
    SaxReader reader(aborting);
    aborting.reader = &reader;
    reader.SetSchemas(cache);
    ParseResult result = reader.ParseFile(DataPath("order-invalid.xml"));
    EXPECT_EQ(result.status, ParseStatus::Aborted);
    EXPECT_EQ(aborting.errors.size(), 1u);
    EXPECT_NE(aborting.events.back(), "}doc");

    Handler throwing;
    throwing.throwInstead = true;
    SaxReader second(throwing);
    throwing.reader = &second;
    second.SetSchemas(cache);
    try {
        second.ParseFile(DataPath("order-invalid.xml"));
        FAIL() << "no exception";
    } catch (const HandlerException& e) {
        EXPECT_STREQ(e.what(), "stop at 3");
        EXPECT_EQ(e.Line(), 3);
    }
    EXPECT_EQ(throwing.errors.size(), 1u);
}

TEST(SaxSchema, CacheHoldsSeveralNamespacesAndRefusesBrokenSchemas)
{
    SchemaCache cache;
    cache.Add(u"urn:kelmar:test", DataPath("order.xsd"));
    cache.Add(u"urn:kelmar:note", DataPath("note.xsd"));
    EXPECT_EQ(cache.Count(), 2u);
    Recorder r;
    SaxReader reader(r);
    reader.SetSchemas(cache);
    ParseResult result = reader.ParseMemory(
        R"(<n:note xmlns:n="urn:kelmar:note"><o:order xmlns:o="urn:kelmar:test"><o:item code="a">1</o:item></o:order></n:note>)");
    EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : U8(result.errors[0].message));
    result = reader.ParseMemory(R"(<n:note xmlns:n="urn:kelmar:note"><n:other/></n:note>)");
    EXPECT_EQ(result.errors.size(), 1u);

    try {
        cache.Add(u"urn:x", DataPath("missing.xsd"));
        FAIL() << "no exception";
    } catch (const XmlError& e) {
        EXPECT_EQ(e.Info().code, 2);
    }
    EXPECT_THROW(cache.Add(u"urn:x", DataPath("broken.xsd")), XmlError);
    EXPECT_THROW(cache.Add(u"urn:wrong", DataPath("note.xsd")), XmlError); // its target namespace differs
    EXPECT_EQ(cache.Count(), 2u);
}

} // namespace
