/*
 * Drives an XML writer over memory streams and compares what arrives there with literal expected
 * text. Most tests open elements, add attributes or text, close them again and then read the
 * stream; the writer keeps its own state of open elements, so the order of calls decides the
 * layout. Document bundles a narrow stream with its writer, while the wide cases build the same
 * pair by hand. Misuse is checked through RaisedText, by searching the raised text for the
 * condition that failed. One test passes its output to xmllint, so that an independent parser
 * confirms that the escaping can be undone.
 */
#include <vosk_XMLWriteStream.h>

#include "vosk_TestSupport.h"

#include <Faulter_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using voskTest::RaisedText;

// A writer into memory; Text() is what it wrote.
struct Document
{
    // The writer is built on the stream that memory already holds, so memory must stay declared
    // before xml: members are initialised in order of declaration. The default 65001 gives a
    // declaration that says UTF-8.
    explicit Document(std::uint32_t codePage = 65001)
        : memory(Streams::DynamicMemTextWriteStreamT<char>::Create()),
          xml(vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), codePage))
    {}
    std::string Text() const
    {
        // The length is passed explicitly, so a zero character in the output would not cut the
        // result short; a null c_str() is replaced by an empty literal.
        const Textura::StringT<char> text = memory->GetString();
        return std::string(text.c_str() ? text.c_str() : "", text.Length());
    }

    Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char>> memory;
    vosk::IXMLWriteStreamPtr xml;
};

// Each depth indents by two spaces, an element without content ends in "/>", and the line break
// comes before a tag rather than after it, so nothing follows the last end tag.
TEST(XMLWriteStream, WritesNestedElementsOneStartTagALine)
{
    Document doc;
    doc.xml->OpenElement(u"ThreadLocks");
    doc.xml->OpenElement(u"Thread");
    doc.xml->WriteAttribute(u"ID", u"0x1A");
    doc.xml->OpenElement(u"Lock");
    doc.xml->WriteAttribute(u"Line", u"12");
    doc.xml->CloseElement();
    doc.xml->CloseElement();
    doc.xml->OpenElement(u"Thread");
    doc.xml->CloseElement();
    doc.xml->CloseElement();
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<ThreadLocks>\r\n"
              "  <Thread ID=\"0x1A\">\r\n"
              "    <Lock Line=\"12\"/>\r\n"
              "  </Thread>\r\n"
              "  <Thread/>\r\n"
              "</ThreadLocks>",
              doc.Text());
}

// Once r holds text, a line break next to c would become part of that text, so c and the end of r
// get none. Inside c there is no text, so d is indented by its depth of two (four spaces) and the
// end tag of c gets its own line. The second r is at the top level again and starts a new line.
TEST(XMLWriteStream, ElementsInsideTextAddNothingToIt)
{
    Document doc;
    doc.xml->OpenElement(u"r");
    doc.xml->WriteText(u"x");
    doc.xml->OpenElement(u"c");
    doc.xml->OpenElement(u"d");
    doc.xml->CloseElement();
    doc.xml->CloseElement();
    doc.xml->WriteText(u"y");
    doc.xml->CloseElement();
    doc.xml->OpenElement(u"r");
    doc.xml->CloseElement();
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<r>x<c>\r\n"
              "    <d/>\r\n"
              "  </c>y</r>\r\n"
              "<r/>",
              doc.Text());
}

// Text() is read between calls here, to pin down when output reaches the stream. The tag of r
// stays pending while attributes may still come; opening c completes it with ">". Releasing the
// writer passes on the unfinished "<d" but does not close any element.
TEST(XMLWriteStream, AStartTagReachesTheStreamWhenItIsClosed)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    Document doc;
    doc.xml->OpenElement(u"r");
    doc.xml->WriteAttribute(u"a", u"1");
    EXPECT_EQ(declaration, doc.Text());
    doc.xml->OpenElement(u"c");
    EXPECT_EQ(declaration + "\r\n<r a=\"1\">", doc.Text());
    doc.xml->CloseElement();
    EXPECT_EQ(declaration + "\r\n<r a=\"1\">\r\n  <c/>", doc.Text());
    doc.xml->OpenElement(u"d");
    doc.xml = nullptr; // released with the tag open
    EXPECT_EQ(declaration + "\r\n<r a=\"1\">\r\n  <c/>\r\n  <d", doc.Text());
}

// The apostrophe stays as it is because values are delimited by double quotes. Tab, CR and LF
// become references, since a parser would otherwise normalise them to spaces. U+0001, U+FFFE and
// the lone surrogate each become U+FFFD (EF BF BD), while the valid pair for U+1F600 becomes one
// four-byte sequence.
TEST(XMLWriteStream, EscapesValuesAndReplacesForbiddenCharacters)
{
    Document doc;
    doc.xml->OpenElement(u"e");
    doc.xml->WriteAttribute(u"a", u"<&>\"'\t\r\n\x01\xFFFE\xD800x\U0001F600\u00E4");
    doc.xml->CloseElement();
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<e a=\"&lt;&amp;&gt;&quot;'&#9;&#13;&#10;"
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx\xF0\x9F\x98\x80\xC3\xA4\"/>",
              doc.Text());
}

// Long values are laid out eight units at a time while all eight stand for themselves:
// a unit that does not, at any place of a block and of the value, is written as alone.
TEST(XMLWriteStream, EveryPlaceInALongValueEscapesAlike)
{
    const struct Unit
    {
        char16_t unit;
        const char* narrow; // as the UTF-8 stream writes it
    } units[] = {{u'&', "&amp;"},       {u'<', "&lt;"},
                 {u'>', "&gt;"},        {u'"', "&quot;"},
                 {u'\t', "&#9;"},       {u'\r', "&#13;"},
                 {u'\n', "&#10;"},      {u'\x1F', "\xEF\xBF\xBD"},
                 {u'\x7F', "\x7F"},     {u' ', " "},
                 {u'\xE4', "\xC3\xA4"}, {u'\x2020', "\xE2\x80\xA0"},
                 {u'\xFF', "\xC3\xBF"}, {u'\xE000', "\xEE\x80\x80"}};
    // 36 is also four blocks of eight with four units left over, so the special unit visits each
    // place in a block as well as the remainder.
    constexpr std::size_t kLength = 36; // two blocks of sixteen and four units
    for (const Unit& u : units)
        for (std::size_t at = 0; at < kLength; ++at) {
            SCOPED_TRACE(std::to_string(static_cast<int>(u.unit)) + " at " + std::to_string(at));
            std::u16string value(kLength, u'7');
            value[at] = u.unit;
            Document doc;
            doc.xml->OpenElement(u"e");
            doc.xml->WriteAttribute(u"a", Textura::LightStringT<char16_t>(value.c_str(), kLength));
            doc.xml->CloseElement();
            // With at = 35 the value is 35 sevens and then the unit, with nothing after it; with
            // at = 0 the unit comes first and 35 sevens follow.
            EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<e a=\"" + std::string(at, '7') +
                          u.narrow + std::string(kLength - 1 - at, '7') + "\"/>",
                      doc.Text());
            // The wide stream writes the units themselves, and the same references.
            auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
            vosk::IXMLWriteStreamPtr xml =
                vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory));
            xml->OpenElement(u"e");
            xml->WriteAttribute(u"a", Textura::LightStringT<char16_t>(value.c_str(), kLength));
            xml->CloseElement();
            const std::string narrow = u.narrow;
            // A leading '&' in the narrow form marks a reference, which is plain ASCII and can be
            // widened character by character. Otherwise the unit stands for itself, except U+001F,
            // which is replaced by U+FFFD.
            std::u16string laid = narrow[0] == '&'
                                      ? std::u16string(narrow.begin(), narrow.end())
                                      : std::u16string(1, u.unit == u'\x1F' ? u'\xFFFD' : u.unit);
            EXPECT_EQ(u"<?xml version=\"1.0\"?>\r\n<e a=\"" + std::u16string(at, u'7') + laid +
                          std::u16string(kLength - 1 - at, u'7') + u"\"/>",
                      Textura::ToStdString(memory->GetString()));
        }
}

// A value laid out by its owner: the escaped text of a value read back as WriteAttribute
// writes that value, among other attributes and before a child, in the narrow code pages
// and the wide stream alike; the owner is asked for its length once and lays it once. A
// long value, which goes straight into a memory stream's storage, is written alike, also
// where that storage is shared when the value comes, and on an indented line.
TEST(XMLWriteStream, ALaidOutValueIsWrittenAsTheValueItStandsFor)
{
    std::string longEscaped;
    std::u16string longValue;
    // Each round adds 26 escaped bytes for 18 units of value, since CR and LF take five bytes each
    // as references. The loop ends after 11816 rounds, with 307216 bytes standing for 212688
    // units.
    while (longEscaped.size() < 300 * 1024) {
        longEscaped += "0123456789ABCDEF&#13;&#10;";
        longValue += u"0123456789ABCDEF\r\n";
    }
    // Supplies text that is already escaped and counts the calls made on it. The counters are
    // mutable because both overrides are const.
    struct Layout : vosk::IXMLAttributeLayout
    {
        explicit Layout(std::string t) : text(std::move(t)) {}
        std::size_t GetLength() const override
        {
            ++asked;
            return text.size();
        }
        // Copies exactly as many characters as GetLength() reported and adds no terminator, so the
        // destination must have room for that many.
        void Lay(char* to) const override
        {
            ++laid;
            std::copy(text.begin(), text.end(), to);
        }
        std::string text;
        mutable int asked = 0, laid = 0;
    };
    // Each pair holds the same value twice, escaped and plain. The escaped forms are pure ASCII,
    // so one text serves both code pages and the wide stream. Two of the lengths lie on either
    // side of 16 KiB: 16383 and 16384.
    const struct
    {
        std::string escaped;
        std::u16string value;
    } cases[] = {
        {"", u""},
        {"0A1B", u"0A1B"},
        {"00FF&#13;&#10;7F", u"00FF\r\n7F"},
        {"&amp;&lt;&gt;&quot;&#9; ~" + std::string(100, 'x'), u"&<>\"\t ~" + std::u16string(100, u'x')},
        {std::string(16 * 1024 - 1, 'A'), std::u16string(16 * 1024 - 1, u'A')},
        {std::string(16 * 1024, 'B'), std::u16string(16 * 1024, u'B')},
        {longEscaped, longValue},
    };
    // Puts the value between attributes a and c and gives e a child, so a value that left the
    // writer in a wrong state would show in what follows it. The callback must write exactly the
    // attribute b while the tag of e is open.
    const auto write = [](vosk::IXMLWriteStream& xml, const std::function<void()>& value) {
        xml.OpenElement(u"d");
        xml.OpenElement(u"e");
        xml.WriteAttribute(u"a", u"1");
        value();
        xml.WriteAttribute(u"c", u"2");
        xml.OpenElement(u"f");
        xml.CloseElement();
        xml.CloseElement();
        xml.CloseElement();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped.substr(0, 40) + "... (" + std::to_string(c.escaped.size()) + " bytes)");
        const Textura::LightStringT<char16_t> value(c.value.c_str(), static_cast<int>(c.value.size()));
        for (const std::uint32_t codePage : {65001u, 1252u}) {
            // The output of WriteAttribute is the reference here, not a literal; the other tests
            // check that output itself.
            Document expected(codePage);
            write(*expected.xml, [&] { expected.xml->WriteAttribute(u"b", value); });
            {
                Document laid(codePage);
                Layout layout(c.escaped);
                write(*laid.xml, [&] { laid.xml->WriteLaidOutAttribute(u"b", layout); });
                EXPECT_EQ(expected.Text(), laid.Text());
                EXPECT_EQ(1, layout.asked);
                EXPECT_EQ(1, layout.laid);
            }
            // A stream of fixed storage takes the value through the writer's buffer.
            std::vector<char> storage(expected.Text().size() + 1, '\0');
            {
                // The writer lives in a block of its own, so it is released before the storage is
                // read.
                const vosk::IXMLWriteStreamPtr xml =
                    vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(
                                                   Streams::MemTextWriteStreamT<char>::Create(
                                                       storage.data(), storage.data() + storage.size())),
                                               codePage);
                Layout layout(c.escaped);
                write(*xml, [&] { xml->WriteLaidOutAttribute(u"b", layout); });
                EXPECT_EQ(1, layout.laid);
            }
            // The storage was zero-filled and is one byte longer than the expected text, so
            // reading it as a C string ends right after a text of that length.
            EXPECT_EQ(expected.Text(), std::string(storage.data()));
        }
        std::u16string wide[2];
        // Way 0 writes the plain value and way 1 the laid-out one; the layout hands over char text
        // even though this stream takes char16_t.
        for (int way = 0; way < 2; ++way) {
            auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
            vosk::IXMLWriteStreamPtr xml =
                vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory));
            Layout layout(c.escaped);
            write(*xml, [&] {
                if (way == 0)
                    xml->WriteAttribute(u"b", value);
                else
                    xml->WriteLaidOutAttribute(u"b", layout);
            });
            wide[way] = Textura::ToStdString(memory->GetString());
        }
        EXPECT_EQ(wide[0], wide[1]);
    }
    // A laid-out attribute needs an open start tag just as a plain one does; here no element has
    // been opened.
    Document doc;
    const Layout layout("x");
    EXPECT_NE(std::string::npos,
              RaisedText([&] { doc.xml->WriteLaidOutAttribute(u"a", layout); }).find("m_bStartTagOpen"));
}

// Windows-1252 has bytes for U+00E4 (E4) and U+20AC (80). U+0416 has none and becomes its decimal
// number, 1046; the surrogate pair of U+1F600 is joined into the single reference 128512.
TEST(XMLWriteStream, CharactersOutsideTheCodePageBecomeReferences)
{
    Document doc(1252);
    doc.xml->OpenElement(u"e");
    doc.xml->WriteAttribute(u"a", u"\u00E4\u20AC\u0416\U0001F600");
    doc.xml->CloseElement();
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<e a=\"\xE4\x80&#1046;&#128512;\"/>",
              doc.Text());
}

TEST(XMLWriteStream, MisuseIsABrokenInvariant)
{
    Document doc;
    EXPECT_NE(std::string::npos, RaisedText([&] { doc.xml->CloseElement(); }).find("m_Open.Count() > 0"));
    EXPECT_NE(std::string::npos,
              RaisedText([&] { doc.xml->WriteAttribute(u"a", u"b"); }).find("m_bStartTagOpen"));
    // After f is closed, e is still open but its start tag was completed when f began, so an
    // attribute is refused. The same writer is used after two refusals, which therefore must leave
    // it usable.
    doc.xml->OpenElement(u"e");
    doc.xml->OpenElement(u"f");
    doc.xml->CloseElement();
    EXPECT_NE(std::string::npos,
              RaisedText([&] { doc.xml->WriteAttribute(u"a", u"b"); }).find("m_bStartTagOpen"));
    // An unsupported code page is refused while the Document is being constructed, before any
    // element is written.
    EXPECT_EQ("The code page 37 has no XML encoding name.", RaisedText([] { Document ebcdic(37); }));
}

// What libxml2's xmllint reads at `xpath` of the document `xml` (a string value).
std::string ReadBack(const std::string& xml, const std::string& xpath)
{
    char path[] = "/tmp/vosk-xml-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "<no file>";
    // mkstemp is needed only to create a unique file; the content is written by name through a
    // stream.
    close(fd);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(path, std::ios::binary) << xml;
    const std::string command = "xmllint --xpath 'string(" + xpath + ")' " + path + " 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    std::remove(path);
    if (!out.empty() && out.back() == '\n') // xmllint ends its output with a line end
        out.pop_back();
    return out;
}

// Holds markup characters, "]]>", both quotes, CR LF, a surrogate pair and a lone surrogate. Only
// the lone surrogate is not recovered: the second array expects U+FFFD in its place.
const char16_t kHostile[] = u"a<b&c]]>d\"e'f\r\ng\U0001F600h\xD800i";
const char kHostileUtf8[] = "a<b&c]]>d\"e'f\r\ng\xF0\x9F\x98\x80h\xEF\xBF\xBDi";

// A parser turns a raw CR LF into a single LF in text and into a space in an attribute, so getting
// both characters back shows that CR was written as a reference. StartDocument may be called once
// before the first element; a second call is refused.
TEST(XMLWriteStream, TextAndAttributesReadBackThroughLibxml2)
{
    Document doc;
    doc.xml->StartDocument();
    doc.xml->OpenElement(u"root");
    doc.xml->OpenElement(u"e");
    doc.xml->WriteAttribute(u"a", kHostile);
    doc.xml->WriteText(kHostile);
    doc.xml->CloseElement();
    doc.xml->OpenElement(u"f");
    doc.xml->WriteText(u"x");
    doc.xml->CloseElement();
    doc.xml->CloseElement();
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n  <e a=\"";
    EXPECT_EQ(head, doc.Text().substr(0, head.size()));
    EXPECT_NE(std::string::npos, doc.Text().find("<f>x</f>\r\n</root>"));
    EXPECT_EQ(kHostileUtf8, ReadBack(doc.Text(), "/root/e/@a"));
    EXPECT_EQ(kHostileUtf8, ReadBack(doc.Text(), "/root/e"));
    EXPECT_NE(std::string::npos, RaisedText([&] { doc.xml->StartDocument(); }).find("!m_bDeclared"));
}

// The wide stream's declaration names no encoding, and U+00E4 and U+20AC are written as plain
// units. Opening the first element already wrote the declaration, so a later StartDocument is
// refused even though it was never called before.
TEST(XMLWriteStream, WideStreamWritesTheSameDocument)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    vosk::IXMLWriteStreamPtr xml =
        vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory));
    xml->OpenElement(u"e");
    xml->WriteAttribute(u"a", u"<\u00E4>");
    xml->WriteText(u"&\u20AC");
    xml->CloseElement();
    const Textura::StringT<char16_t> text = memory->GetString();
    EXPECT_EQ(u"<?xml version=\"1.0\"?>\r\n<e a=\"&lt;\u00E4&gt;\">&amp;\u20AC</e>",
              Textura::ToStdString(text));
    EXPECT_NE(std::string::npos, RaisedText([&] { xml->StartDocument(); }).find("!m_bDeclared"));
}

} // namespace
