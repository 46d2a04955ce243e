#include "markwell_TestSupport.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <vector>

namespace {

using namespace MarkwellTest;

bool IsWellFormed(const char* bytes, std::size_t size, const char* encoding)
{
    xmlDocPtr doc = xmlReadMemory(bytes, static_cast<int>(size), "test.xml", encoding,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFreeDoc(doc);
    return doc != nullptr;
}

TEST(XMLWriteStream, LaysOutOneItemALineWithCrLfAndTwoSpaces)
{
    Utf8Doc doc;
    doc.xml.WritePI(Markwell::MakeXMLDeclaration(Markwell::XMLUTF8));
    doc.xml.BeginWriteElement(u"Root", false);
    doc.xml.WriteAttribute(u"a", 1);
    doc.xml.BeginWriteElement(u"Child");
    doc.xml.WriteText(u"x");
    doc.xml.EndWriteElement(u"Child");
    doc.xml.BeginWriteElement(u"Empty");
    doc.xml.EndWriteElement(u"");
    doc.xml.EndWriteElement(u"Root");
    doc.xml.CheckNoOpenElementsLeft();
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<Root a=\"1\">\r\n"
              "  <Child>x\r\n"
              "  </Child>\r\n"
              "  <Empty/>\r\n"
              "</Root>",
              doc.Text());
}

TEST(XMLWriteStream, Utf16WritesTheSameLayoutInCodeUnits)
{
    Utf16Doc doc;
    doc.xml.WritePI(Markwell::MakeXMLDeclaration(Markwell::XMLUTF16));
    doc.xml.BeginWriteElement(u"R\xE9", false);
    doc.xml.WriteAttribute(u"a", u"\xD83D\xDE00");
    doc.xml.EndWriteElement();
    EXPECT_EQ(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<R\xE9 a=\"\xD83D\xDE00\"/>", doc.Text());
    EXPECT_EQ(Markwell::XMLUTF16, doc.xml.GetEncoding());
}

TEST(XMLWriteStream, AttributeValuesByType)
{
    Utf8Doc doc;
    doc.xml.BeginWriteElement(u"e", false);
    doc.xml.WriteAttribute(u"b", true);
    doc.xml.WriteAttribute(u"i", -5);
    doc.xml.WriteAttribute(u"s", static_cast<short>(-32768));
    doc.xml.WriteAttribute(u"u", 18446744073709551615ull);
    doc.xml.WriteAttribute(u"l", std::int64_t{-9223372036854775807 - 1});
    doc.xml.WriteAttribute(u"c", u'<');
    doc.xml.WriteAttributeHex(u"h1", 255);
    doc.xml.WriteAttributeHex(u"h2", 0);
    doc.xml.WriteAttributeHex(u"h3", -1);
    doc.xml.WriteAttributeIfNotEmpty(u"skipped", u"");
    doc.xml.WriteRawAttribute(u"raw", u"&amp;");
    doc.xml.WriteAttribute(Holdwell::RefPtr<Markwell::XMLAttribute>(new Markwell::XMLAttribute(u"o", u"v")));
    doc.xml.EndWriteElement(u"e");
    EXPECT_EQ("<e b=\"true\" i=\"-5\" s=\"-32768\" u=\"18446744073709551615\" l=\"-9223372036854775808\" "
              "c=\"&lt;\" h1=\"0xFF\" h2=\"0x0\" "
              "h3=\"0x-1\" raw=\"&amp;\" o=\"v\"/>",
              doc.Text());
}

TEST(XMLWriteStream, EncodeWhitespacesIsTheWritersUnlessTheCallSaysOtherwise)
{
    Utf8Doc doc(true);
    doc.xml.BeginWriteElement(u"e", false);
    doc.xml.WriteAttribute(u"a", u"a b");
    doc.xml.WriteAttribute(u"b", u"a b", false);
    doc.xml.WriteText(u"c d");
    doc.xml.EndWriteElement();
    EXPECT_EQ("<e a=\"a&#x20;b\" b=\"a b\">c&#x20;d\r\n</e>", doc.Text());
}

// The bytes of a start tag with one attribute, in both encodings, pinned: markup
// characters, line ends and tabs, spaces with and without encoding, characters
// beyond ASCII and beyond the BMP, forbidden characters, private-use characters and
// names that are not of the usual ASCII form.
TEST(XMLWriteStream, AttributeEscapingTable)
{
    struct Case
    {
        const char16_t* name;
        const char16_t* value;
        bool encodeWhitespaces;
        const char* narrow;
        const char16_t* wide;
    };
    const Case kCases[] = {
        {u"a", u"", false, "<a a=\"\"/>", u"<a a=\"\"/>"},
        {u"a", u"plain text", false, "<a a=\"plain text\"/>", u"<a a=\"plain text\"/>"},
        {u"a", u"plain text", true, "<a a=\"plain&#x20;text\"/>", u"<a a=\"plain&#x20;text\"/>"},
        {u"a", u"&<>\"';", false, "<a a=\"&amp;&lt;&gt;&quot;'&#x3b;\"/>",
         u"<a a=\"&amp;&lt;&gt;&quot;'&#x3b;\"/>"},
        {u"a", u"x\r\ny\tz", false, "<a a=\"x&#x0d;&#x0a;y&#x09;z\"/>", u"<a a=\"x&#x0d;&#x0a;y&#x09;z\"/>"},
        {u"a", u"\r\n\t ", true, "<a a=\"&#x0d;&#x0a;&#x09;&#x20;\"/>",
         u"<a a=\"&#x0d;&#x0a;&#x09;&#x20;\"/>"},
        {u"a", u"\x7F\x01\x1F\x85\x9F", false, "<a a=\"&#x7F;\xEF\xBF\xBD\xEF\xBF\xBD&#x85;&#x9F;\"/>",
         u"<a a=\"&#x7F;\xFFFD\xFFFD&#x85;&#x9F;\"/>"},
        {u"a",
         u"J\xFC"
         u"rg \x20AC \xE000\xF8FF\xF900",
         false, "<a a=\"J\xC3\xBCrg \xE2\x82\xAC &#xE000;&#xF8FF;\xEF\xA4\x80\"/>",
         u"<a a=\"J\xFC"
         u"rg \x20AC &#xE000;&#xF8FF;\xF900\"/>"},
        {u"a", u"\xD83D\xDE00|\xD800|\xDFFF|\xFFFE|\xFFFF", false,
         "<a a=\"\xF0\x9F\x98\x80|\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD\"/>",
         u"<a a=\"\xD83D\xDE00|\xFFFD|\xFFFD|\xFFFD|\xFFFD\"/>"},
        {u"a", u"\xDBFF\xDFFF", false, "<a a=\"\xF4\x8F\xBF\xBF\"/>", u"<a a=\"\xDBFF\xDFFF\"/>"},
        {u"kx:n.b-c_1", u"v", false, "<kx:n.b-c_1 kx:n.b-c_1=\"v\"/>", u"<kx:n.b-c_1 kx:n.b-c_1=\"v\"/>"},
        {u"n\xE9", u"v", false, "<n\xC3\xA9 n\xC3\xA9=\"v\"/>", u"<n\xE9 n\xE9=\"v\"/>"},
        {u"x&y", u"v", false, "<x&amp;y x&amp;y=\"v\"/>", u"<x&amp;y x&amp;y=\"v\"/>"},
    };
    for (const Case& c : kCases) {
        // Written at once and held until the end.
        for (const bool hold : {false, true}) {
            const auto write = [&](Markwell::XMLWriteStream& xml) {
                xml.SetHoldOutput(hold);
                xml.BeginWriteElement(c.name, false);
                xml.WriteAttribute(c.name, c.value, c.encodeWhitespaces);
                xml.EndWriteElement();
                xml.SetHoldOutput(false);
            };
            Utf8Doc narrow;
            write(narrow.xml);
            EXPECT_EQ(c.narrow, narrow.Text()) << "held " << hold;
            Utf16Doc wide;
            write(wide.xml);
            EXPECT_EQ(c.wide, wide.Text()) << "held " << hold;
        }
    }
    // A name longer than the usual ones, and element text, which keeps its spaces
    // and escapes as attribute values do.
    const std::u16string longName(72, u'a');
    Utf8Doc narrow;
    narrow.xml.BeginWriteElement(longName.c_str(), true);
    narrow.xml.WriteText(u"&<>\"';x\r\ny\tz J\xFC"
                         u"rg \xD83D\xDE00");
    narrow.xml.EndWriteElement();
    const std::string name(72, 'a');
    EXPECT_EQ("<" + name +
                  ">&amp;&lt;&gt;&quot;'&#x3b;x&#x0d;&#x0a;y&#x09;z J\xC3\xBCrg \xF0\x9F\x98\x80\r\n</" +
                  name + ">",
              narrow.Text());
}

// An attribute value and element text are escaped, and raw text cleared, as the
// encoding's own functions do it, for every ASCII unit at the start of the text, after
// plain units and before units beyond ASCII, under either whitespace flag, in both
// encodings, held or not.
TEST(XMLWriteStream, WrittenTextIsTheEncodingsForEveryAsciiUnit)
{
    // What the document holds between `prefix` and `suffix`.
    const auto between = [](const auto& all, std::size_t prefix, std::size_t suffix) {
        return all.substr(prefix, all.size() - prefix - suffix);
    };
    const auto write = [&](auto& doc, const std::u16string& value, bool hold, int kind) {
        doc.xml.SetHoldOutput(hold);
        if (kind == 0) {
            doc.xml.BeginWriteElement(u"e", false);
            doc.xml.WriteAttribute(u"a", value.c_str());
            doc.xml.EndWriteElement();
            doc.xml.SetHoldOutput(false);
            return between(doc.Text(), 6, 3); // <e a="..."/>
        }
        doc.xml.BeginWriteElement(u"e", true);
        if (kind == 1)
            doc.xml.WriteText(value.c_str());
        else
            doc.xml.WriteRawText(value.c_str(), false);
        doc.xml.EndWriteElement(u"e");
        doc.xml.SetHoldOutput(false);
        return between(doc.Text(), 3, 6); // <e>...\r\n</e>
    };
    for (const bool encode : {false, true}) {
        for (char16_t unit = 1; unit < 0x80; ++unit) {
            if (unit == u'\r' || unit == u'\n')
                continue; // raw text turns them into the stream's line ends
            const std::u16string unitText(1, unit);
            // Also as the last of a run of eight plain units, inside the second run and
            // among the last units behind a run.
            for (const std::u16string& value :
                 {unitText, u"ab" + unitText + u"c\xE9", u"x y" + unitText + u"\xD83D\xDE00;",
                  u"abc def" + unitText + u"ghijklmnop", u"abcdefghi" + unitText + u"jk",
                  u"0123456789" + unitText +
                      u"abcd\xE9"
                      u"fghij"}) {
                std::string escaped, sanitized;
                Markwell::AppendEncodedUTF8(escaped, value.data(), value.size(), encode);
                Markwell::AppendSanitizedUTF8(sanitized, value.data(), value.size());
                std::u16string wideEscaped, wideSanitized;
                Markwell::AppendEncoded(wideEscaped, value.data(), value.size(), encode);
                Markwell::AppendSanitized(wideSanitized, value.data(), value.size());
                for (const bool hold : {false, true}) {
                    for (int kind = 0; kind < 3; ++kind) {
                        Utf8Doc narrow(encode);
                        EXPECT_EQ(kind == 2 ? sanitized : escaped, write(narrow, value, hold, kind))
                            << int(unit) << " encode " << encode << " hold " << hold << " kind " << kind;
                        Utf16Doc wide(encode);
                        EXPECT_EQ(kind == 2 ? wideSanitized : wideEscaped, write(wide, value, hold, kind))
                            << int(unit) << " encode " << encode << " hold " << hold << " kind " << kind;
                    }
                }
            }
        }
    }
}

// Short texts (one to nine units, the lengths below, at and above eight that are
// copied in blocks of four and eight) with one unit that is not plain at every place,
// or none: an attribute value and a name are escaped as the encoding's functions
// escape them (a name under neither whitespace flag), in both encodings, held or not.
TEST(XMLWriteStream, ShortTextsWithAnUnusualUnitAnywhere)
{
    const std::u16string letters = u"abcdefghi";
    for (std::size_t length = 1; length <= letters.size(); ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (const char16_t unit : {u'<', u'"', u'&', u' ', u'\t', u'\x7F', u'-', u'\xE9', u'\x20AC'}) {
                std::u16string text = letters.substr(0, length);
                if (at < length)
                    text[at] = unit;
                const std::string trace = std::string(text.begin(), text.end()) + " at " + std::to_string(at);
                for (const bool encode : {false, true}) {
                    std::string value;
                    Markwell::AppendEncodedUTF8(value, text.data(), text.size(), encode);
                    std::u16string wideValue;
                    Markwell::AppendEncoded(wideValue, text.data(), text.size(), encode);
                    // A name of the usual form has nothing to escape.
                    std::string name;
                    Markwell::AppendEncodedUTF8(name, text.data(), text.size(), false);
                    std::u16string wideName;
                    Markwell::AppendEncoded(wideName, text.data(), text.size(), false);
                    for (const bool hold : {false, true}) {
                        const auto write = [&](Markwell::XMLWriteStream& xml) {
                            xml.SetHoldOutput(hold);
                            xml.BeginWriteElement(text.c_str(), false);
                            xml.WriteAttribute(u"a", text.c_str());
                            xml.EndWriteElement();
                            xml.SetHoldOutput(false);
                        };
                        Utf8Doc narrow(encode);
                        write(narrow.xml);
                        EXPECT_EQ("<" + name + " a=\"" + value + "\"/>", narrow.Text())
                            << trace << " encode " << encode << " hold " << hold;
                        Utf16Doc wide(encode);
                        write(wide.xml);
                        EXPECT_EQ(u"<" + wideName + u" a=\"" + wideValue + u"\"/>", wide.Text())
                            << trace << " encode " << encode << " hold " << hold;
                    }
                }
            }
        }
    }
}

// An element or attribute name goes out as it is when every unit is of the usual
// form (ASCII letters, digits and ":_-.") and escaped as text otherwise, for every
// ASCII unit and one beyond ASCII at the start, as the last of a run of eight and
// inside the second run, in both encodings, held or not.
TEST(XMLWriteStream, ANameIsWrittenAsItIsOrEscapedForEveryUnit)
{
    const std::u16string usual = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:_-.";
    for (char16_t unit = 1; unit <= 0x80; ++unit) {
        const std::u16string unitText(1, unit);
        for (const std::u16string& name :
             {unitText + u"abcdefgh", u"kx:Fiel" + unitText + u"d-1", u"Z0_.-:abcX" + unitText + u"yz"}) {
            const bool plain = usual.find(unit) != std::u16string::npos;
            std::string narrowName;
            std::u16string wideName;
            if (plain) {
                narrowName.assign(name.begin(), name.end());
                wideName = name;
            } else {
                Markwell::AppendEncodedUTF8(narrowName, name.data(), name.size(), false);
                Markwell::AppendEncoded(wideName, name.data(), name.size(), false);
            }
            for (const bool hold : {false, true}) {
                const auto write = [&](Markwell::XMLWriteStream& xml) {
                    xml.SetHoldOutput(hold);
                    xml.BeginWriteElement(name.c_str(), false);
                    xml.WriteAttribute(name.c_str(), u"v");
                    xml.EndWriteElement(name.c_str());
                    xml.SetHoldOutput(false);
                };
                Utf8Doc narrow;
                write(narrow.xml);
                EXPECT_EQ("<" + narrowName + " " + narrowName + "=\"v\"/>", narrow.Text())
                    << int(unit) << " hold " << hold;
                Utf16Doc wide;
                write(wide.xml);
                EXPECT_EQ(u"<" + wideName + u" " + wideName + u"=\"v\"/>", wide.Text())
                    << int(unit) << " hold " << hold;
            }
        }
    }
}

// An attribute value goes out as the encoding's functions escape it, for every ASCII
// unit and a few beyond (the first and last of the signed halves among them) at the
// start, as the last of a run of eight and inside the second run, under either
// whitespace flag, in both encodings, held or not: the tests of eight units at once
// must pass exactly the units that need no escaping.
TEST(XMLWriteStream, AnAttributeValueIsWrittenAsItIsOrEscapedForEveryUnit)
{
    std::vector<char16_t> units;
    for (char16_t unit = 1; unit <= 0x80; ++unit)
        units.push_back(unit);
    for (const char16_t unit : {u'\x7FFF', u'\x8000', u'\x8020', u'\xFFFF', u'\xFF20'})
        units.push_back(unit);
    for (const char16_t unit : units) {
        const std::u16string unitText(1, unit);
        for (const std::u16string& value :
             {unitText + u"abcdefgh", u"Value o" + unitText + u"f 1", u"Z0 .-:abcX" + unitText + u"yz"}) {
            for (const bool encode : {false, true}) {
                std::string narrowValue;
                Markwell::AppendEncodedUTF8(narrowValue, value.data(), value.size(), encode);
                std::u16string wideValue;
                Markwell::AppendEncoded(wideValue, value.data(), value.size(), encode);
                for (const bool hold : {false, true}) {
                    const auto write = [&](Markwell::XMLWriteStream& xml) {
                        xml.SetHoldOutput(hold);
                        xml.BeginWriteElement(u"e", false);
                        xml.WriteAttribute(u"a", value.c_str());
                        xml.EndWriteElement();
                        xml.SetHoldOutput(false);
                    };
                    Utf8Doc narrow(encode);
                    write(narrow.xml);
                    EXPECT_EQ("<e a=\"" + narrowValue + "\"/>", narrow.Text())
                        << int(unit) << " encode " << encode << " hold " << hold;
                    Utf16Doc wide(encode);
                    write(wide.xml);
                    EXPECT_EQ(u"<e a=\"" + wideValue + u"\"/>", wide.Text())
                        << int(unit) << " encode " << encode << " hold " << hold;
                }
            }
        }
    }
}

// A value given as bytes is written as its widened text is, whichever byte it holds
// where: in the first block of sixteen, in a later one, in the last bytes; as a Base64
// text with its header; empty; held or not, with blanks encoded or not, in both
// encodings.
TEST(XMLWriteStream, AValueOfBytesIsWrittenAsItsWidenedText)
{
    const std::string base64 = "Content-transfer-encoding: base64" + std::string(5000, 'Q') + "+/09az==";
    // Long enough to go to the stream from the caller's bytes, plain and not.
    const std::string longBase64 = base64 + std::string(100 * 1024, 'w');
    std::vector<std::string> values = {"",         base64,           std::string(40, 'x'),
                                       longBase64, longBase64 + "&", "<" + longBase64};
    for (int byte = 1; byte <= 0xFF; ++byte) {
        const std::string b(1, static_cast<char>(byte));
        values.push_back(b);
        values.push_back(b + std::string(20, 'y'));
        values.push_back(std::string(37, 'y') + b + std::string(9, 'y'));
        values.push_back(base64 + b);
    }
    for (const std::string& value : values) {
        const Textura::StringT<char16_t> widened(value.data(), static_cast<int>(value.size()));
        const int last = value.empty() ? 0 : static_cast<unsigned char>(value.back());
        for (const bool encode : {false, true}) {
            for (const bool hold : {false, true}) {
                // Alone, and laid out below a parent after a sibling, followed by text.
                for (const bool nested : {false, true}) {
                    const auto write = [&](Markwell::XMLWriteStream& xml, bool asBytes) {
                        xml.SetHoldOutput(hold);
                        if (nested) {
                            xml.BeginWriteElement(u"r");
                            xml.BeginWriteElement(u"s", true);
                            xml.EndWriteElement(u"s");
                        }
                        xml.BeginWriteElement(u"e", false);
                        xml.WriteAttribute(u"n", u"1");
                        if (asBytes)
                            xml.WriteAttributeBytes(u"a", value);
                        else
                            xml.WriteAttribute(u"a", widened);
                        xml.EndWriteElement();
                        if (nested) {
                            xml.WriteText(u"t");
                            xml.EndWriteElement(u"r");
                        }
                        xml.SetHoldOutput(false);
                    };
                    Utf8Doc narrow(encode), narrowExpected(encode);
                    write(narrow.xml, true);
                    write(narrowExpected.xml, false);
                    EXPECT_TRUE(narrow.Text() == narrowExpected.Text())
                        << value.size() << " bytes, last " << last << " encode " << encode << " hold " << hold
                        << " nested " << nested;
                    Utf16Doc wide(encode), wideExpected(encode);
                    write(wide.xml, true);
                    write(wideExpected.xml, false);
                    EXPECT_TRUE(wide.Text() == wideExpected.Text())
                        << value.size() << " bytes, last " << last << " encode " << encode << " hold " << hold
                        << " nested " << nested;
                }
            }
        }
    }
}

// An end tag names its element as the start tag did, a usual name as it is and any
// other escaped, however the start tag was written (alone or with its attributes in one
// step), below a parent whose text is laid out already, in both encodings, held or not.
TEST(XMLWriteStream, AnEndTagNamesItsElementAsItsStartTagDid)
{
    // Usual names of one unit, just below, at and past a block of eight and of sixteen,
    // and names that are escaped.
    for (const std::u16string name :
         {u"b", u"kx:Blck", u"kx:Block", u"kx:Blocks", u"kx:ContentInfo1", u"kx:ContentInfo12",
          u"kx:ContentInfo123", u"x&y\xE9", u"a<b", u"\xE9t\xE9-1.2_Z"}) {
        std::string narrowName;
        Markwell::AppendEncodedUTF8(narrowName, name.data(), name.size(), false);
        std::u16string wideName;
        Markwell::AppendEncoded(wideName, name.data(), name.size(), false);
        for (const bool inOneStep : {false, true}) {
            for (const bool hold : {false, true}) {
                const auto write = [&](Markwell::XMLWriteStream& xml) {
                    xml.SetHoldOutput(hold);
                    xml.BeginWriteElement(u"r");
                    const Markwell::XMLOutput::AttributeText attributes[] = {{u"a", u"1"}};
                    if (inOneStep)
                        xml.WriteStartTag(name.c_str(), attributes);
                    else
                        xml.BeginWriteElement(name.c_str());
                    xml.BeginWriteElement(u"c");
                    xml.EndWriteElement(u"c");
                    xml.EndWriteElement(name.c_str());
                    xml.EndWriteElement(u"r");
                    xml.SetHoldOutput(false);
                };
                const std::string attribute = inOneStep ? " a=\"1\"" : "";
                Utf8Doc narrow;
                write(narrow.xml);
                EXPECT_EQ("<r>\r\n  <" + narrowName + attribute + ">\r\n    <c/>\r\n  </" + narrowName +
                              ">\r\n</r>",
                          narrow.Text())
                    << narrowName << " one step " << inOneStep << " hold " << hold;
                const std::u16string wideAttribute = inOneStep ? u" a=\"1\"" : u"";
                Utf16Doc wide;
                write(wide.xml);
                EXPECT_EQ(u"<r>\r\n  <" + wideName + wideAttribute + u">\r\n    <c/>\r\n  </" + wideName +
                              u">\r\n</r>",
                          wide.Text())
                    << narrowName << " one step " << inOneStep << " hold " << hold;
            }
        }
    }
}

// A text element written by name and text is written as its tree writes it: empty,
// escaped, with spaces under either flag, with a name the usual form does not cover,
// over more than one line, in both encodings, held or not, inside an indented parent.
TEST(XMLWriteStream, ATextElementIsWrittenAsItsTree)
{
    const struct
    {
        const char16_t* name;
        const char16_t* text;
    } kCases[] = {
        {u"e", u""},
        {u"kx:Format", u"KELMAR-DOC1-XML"},
        {u"e", u"a b&<>\"';\r\t\xFC\xD83D\xDE00"},
        {u"x&y\xE9", u"v"},
        {u"e", u"two\nlines"},
        {u"e", u"\r\n"},
    };
    for (const auto& c : kCases)
        for (const bool encodeWhitespaces : {false, true})
            for (const bool hold : {false, true}) {
                const auto script = [&](Markwell::XMLWriteStream& xml, bool byName) {
                    xml.SetHoldOutput(hold);
                    xml.BeginWriteElement(u"r", false);
                    xml.BeginWriteElement(u"p", true);
                    if (byName) {
                        xml.WriteElement(c.name, c.text);
                    } else {
                        Markwell::XMLElement tree(c.name);
                        tree.SetText(c.text);
                        xml.WriteElement(tree);
                    }
                    xml.EndWriteElement();
                    xml.EndWriteElement();
                    xml.SetHoldOutput(false);
                };
                Utf8Doc narrow(encodeWhitespaces), narrowTree(encodeWhitespaces);
                script(narrow.xml, true);
                script(narrowTree.xml, false);
                EXPECT_EQ(narrowTree.Text(), narrow.Text());
                Utf16Doc wide(encodeWhitespaces), wideTree(encodeWhitespaces);
                script(wide.xml, true);
                script(wideTree.xml, false);
                EXPECT_EQ(wideTree.Text(), wide.Text());
            }
}

TEST(XMLWriteStream, HexArrayBreaksTheLineAfterEvery70Bytes)
{
    Utf8Doc doc;
    vosk::ArrayT<unsigned char> bytes;
    for (int i = 0; i < 71; ++i)
        bytes.Add(static_cast<unsigned char>(i == 70 ? 0xAB : 0x0F));
    doc.xml.BeginWriteElement(u"r", true);
    doc.xml.BeginWriteElement(u"e", false);
    doc.xml.WriteAttributeHexArray(u"h", bytes);
    bytes.RemoveLast();
    doc.xml.WriteAttributeHexArray(u"k", bytes);
    doc.xml.EndWriteElement();
    doc.xml.EndWriteElement();
    std::string row;
    for (int i = 0; i < 70; ++i)
        row += "0F";
    EXPECT_EQ("<r>\r\n  <e h=\"" + row + "\r\n  AB\" k=\"" + row + "\r\n  \"/>\r\n</r>", doc.Text());
}

TEST(XMLWriteStream, MisuseRaisesTheDocumentedTexts)
{
    Utf8Doc doc;
    EXPECT_EQ("Attempt to write misplaced text.", Raised([&] { doc.xml.WriteText(u"x"); }));
    EXPECT_EQ("Attempt to write misplaced text.", Raised([&] { doc.xml.WriteRawText(u"x", false); }));
    EXPECT_EQ("Attempt to close not opened element.", Raised([&] { doc.xml.EndWriteElement(); }));
    EXPECT_EQ("Cannot write element with empty name.", Raised([&] { doc.xml.BeginWriteElement(u""); }));
    doc.xml.BeginWriteElement(u"A", false);
    EXPECT_EQ("Cannot write attribute with empty name.", Raised([&] { doc.xml.WriteAttribute(u"", u"v"); }));
    doc.xml.BeginWriteElement(u"B", true); // closed start tag: no attributes
    EXPECT_EQ("Attempt to write misplaced attribute.", Raised([&] { doc.xml.WriteAttribute(u"a", u"v"); }));
    EXPECT_EQ("Some elements still open.", Raised([&] { doc.xml.CheckNoOpenElementsLeft(); }));
    EXPECT_EQ("Attempt to close element C when B is pending.",
              Raised([&] { doc.xml.EndWriteElement(u"C"); }));
    doc.xml.WriteText(u"t");
    EXPECT_EQ("Attempt to write misplaced attribute.", Raised([&] { doc.xml.WriteAttribute(u"a", u"v"); }));
}

// An end tag names its element in every unit: long names are compared eight units at
// a time, a difference in the first eight, in a middle group or in the last units
// alone is found.
TEST(XMLWriteStream, AnEndTagMustNameItsElementInEveryUnit)
{
    struct Case
    {
        const char16_t* open;
        const char16_t* close;
        const char* error; // null: the element closes
    };
    const Case cases[] = {
        {u"kx:Block", u"kx:Block", nullptr},
        {u"kx:Block", u"kx:Blocx", "Attempt to close element kx:Blocx when kx:Block is pending."},
        {u"kx:DocumentSet", u"kx:DocumentSet", nullptr},
        {u"kx:DocumentSet", u"kx:DocumentSex",
         "Attempt to close element kx:DocumentSex when kx:DocumentSet is pending."},
        {u"kx:DocumentSet", u"kz:DocumentSet",
         "Attempt to close element kz:DocumentSet when kx:DocumentSet is pending."},
        {u"kx:Document.Set.Of.Many", u"kx:Document.Sxt.Of.Many",
         "Attempt to close element kx:Document.Sxt.Of.Many when kx:Document.Set.Of.Many is pending."},
        {u"kx:Document.Set.Of.Many", u"kx:Document.Set.Of.Many", nullptr},
    };
    for (const Case& c : cases) {
        Utf8Doc doc;
        doc.xml.BeginWriteElement(c.open);
        if (c.error) {
            EXPECT_EQ(c.error, Raised([&] { doc.xml.EndWriteElement(c.close); }));
        } else {
            doc.xml.EndWriteElement(c.close);
            doc.xml.CheckNoOpenElementsLeft();
        }
    }
}

TEST(XMLWriteStream, ACommentFirstLeavesTheRootOnTheSameLine)
{
    Utf8Doc doc;
    doc.xml.WriteComment(u"c");
    doc.xml.BeginWriteElement(u"r");
    doc.xml.WriteComment(u"l1\nl2");
    doc.xml.EndWriteElement();
    EXPECT_EQ("<!-- c --><r>\r\n"
              "  <!-- \r\n"
              "  l1\r\n"
              "  l2\r\n"
              "   -->\r\n"
              "</r>",
              doc.Text());
}

TEST(XMLWriteStream, CDataKeepsItsTextAndCannotBeClosedEarly)
{
    Utf8Doc doc;
    doc.xml.BeginWriteElement(u"r");
    doc.xml.WriteCData(u"a<&]]>b");
    doc.xml.WriteCData(u"x\ny");
    doc.xml.EndWriteElement();
    EXPECT_EQ("<r>\r\n"
              "  <![CDATA[a<&]]]]><![CDATA[>b]]>\r\n"
              "  <![CDATA[\r\n"
              "    x\r\n"
              "    y]]>\r\n"
              "\r\n"
              "</r>",
              doc.Text());
}

TEST(XMLWriteStream, CommentsCannotHoldADoubleHyphen)
{
    Utf16Doc doc;
    doc.xml.WriteComment(u"a--b-");
    EXPECT_EQ(u"<!-- a- -b- -->", doc.Text());
}

// Whatever is written inside an open comment, a commented-out element included, gets
// a space between two hyphens, also where they meet across two writes.
TEST(XMLWriteStream, NothingWrittenInsideACommentHoldsADoubleHyphen)
{
    Utf8Doc narrow;
    narrow.xml.BeginWriteElement(u"r");
    narrow.xml.BeginWriteComment(u"old-", false);
    narrow.xml.BeginWriteElement(u"e", false);
    narrow.xml.WriteAttribute(u"v", u"a--b");
    narrow.xml.WriteText(u"-x--");
    narrow.xml.EndWriteElement();
    narrow.xml.EndWriteComment(false);
    narrow.xml.EndWriteElement();
    EXPECT_EQ("<r>\r\n"
              "  <!-- old-\r\n"
              "  <e v=\"a- -b\">-x- -\r\n"
              "  </e> -->\r\n"
              "</r>",
              narrow.Text());
    EXPECT_TRUE(IsWellFormed(narrow.Text().data(), narrow.Text().size(), "UTF-8"));

    Utf16Doc wide;
    wide.xml.BeginWriteElement(u"r");
    wide.xml.BeginWriteComment(u"a-", false);
    wide.xml.WriteText(u"-b-");
    wide.xml.EndWriteComment(false);
    wide.xml.WriteText(u"--"); // outside the comment hyphens stay as they are
    wide.xml.EndWriteElement();
    EXPECT_EQ(u"<r>\r\n  <!-- a- -b- -->--\r\n</r>", wide.Text());
}

TEST(XMLWriteStream, ElementTreesAndTextElements)
{
    Utf8Doc doc;
    doc.xml.BeginWriteElement(u"r", false);
    doc.xml.WriteElement(u"t", u"a<b");
    doc.xml.WriteElement(u"e", u"");
    doc.xml.EndWriteElement();
    EXPECT_EQ("<r>\r\n  <t>a&lt;b</t>\r\n  <e/>\r\n</r>", doc.Text());
}

TEST(XMLWriteStream, IgnoreIndentsKeepsTheLineEnds)
{
    Utf8Doc doc;
    doc.xml.SetIgnoreIndents(true);
    EXPECT_TRUE(doc.xml.GetIgnoreIndents());
    doc.xml.BeginWriteElement(u"r");
    doc.xml.BeginWriteElement(u"c");
    doc.xml.EndWriteElement();
    doc.xml.EndWriteElement();
    EXPECT_EQ("<r>\r\n<c/>\r\n</r>", doc.Text());
}

TEST(XMLWriteStream, SetStreamStartsOverAndHeapWritersCountReferences)
{
    auto first = NarrowMemory();
    auto second = NarrowMemory();
    Holdwell::RefPtr<Markwell::XMLWriteStream> xml(
        new Markwell::XMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(first), false));
    xml->BeginWriteElement(u"a");
    xml->SetStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(second), false);
    xml->CheckNoOpenElementsLeft();
    Holdwell::RefPtr<Markwell::XMLWriteStream> other = xml->Self();
    xml = Holdwell::RefPtr<Markwell::XMLWriteStream>();
    other->BeginWriteElement(u"b", false);
    other->EndWriteElement();
    EXPECT_EQ("<a", Text(first));
    EXPECT_EQ("<b/>", Text(second));
}

TEST(XMLWriteStream, RawBytesReachTheOutputUnchanged)
{
    Utf8Doc doc;
    doc.xml.GetRawStream()->Write("\xEF\xBB\xBF", 3);
    doc.xml.BeginWriteElement(u"r", false);
    doc.xml.EndWriteElement();
    EXPECT_EQ("\xEF\xBB\xBF<r/>", doc.Text());
}

TEST(XMLWriteStream, DestroyingWithOpenElementsWritesNothingMore)
{
    auto memory = NarrowMemory();
    {
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false);
        xml.BeginWriteElement(u"a", false);
    }
    EXPECT_EQ("<a", Text(memory));
}

// Hostile text in every place the writer takes text still gives a document that
// libxml2 reads, in both encodings.
TEST(XMLWriteStream, HostileTextStaysWellFormed)
{
    const char16_t* const kHostile[] = {
        u"]]>--<!--&amp;&#0;\x01\x0B\x1F\xFFFE\xD800\xDFFF\"'<>;\r\n\t-",
        u"-",
        u"--->",
        u"]]]]>>",
    };
    for (const char16_t* hostile : kHostile) {
        auto write = [&](Markwell::XMLWriteStream& xml) {
            xml.WritePI(Markwell::MakeXMLDeclaration(xml.GetEncoding()));
            xml.WriteComment(hostile);
            xml.BeginWriteElement(u"r", false);
            xml.WriteAttribute(u"a", hostile);
            xml.WriteAttribute(u"b", hostile, true);
            xml.WriteText(hostile);
            xml.WriteCData(hostile);
            xml.WriteComment(hostile);
            xml.BeginWriteComment(hostile, false);
            xml.EndWriteComment(false);
            Markwell::XMLElement tree(u"t");
            tree.AddAttribute(u"v", hostile);
            tree.SetText(hostile);
            xml.WriteElement(tree);
            Markwell::ProcessingInstruction pi(u"pi");
            pi.AddAttribute(u"v", hostile);
            xml.WritePI(pi);
            xml.EndWriteElement();
        };
        Utf8Doc narrow;
        write(narrow.xml);
        const std::string bytes = narrow.Text();
        EXPECT_TRUE(IsWellFormed(bytes.data(), bytes.size(), "UTF-8")) << bytes;
        Utf16Doc wide;
        write(wide.xml);
        const std::u16string units = wide.Text();
        EXPECT_TRUE(IsWellFormed(reinterpret_cast<const char*>(units.data()), units.size() * 2, "UTF-16LE"));
    }
}

} // namespace

// Held output collects across calls and still gives the stream the same text as
// written call by call, in both encodings: line ends inside text, a CR at the end of
// one write and an LF at the start of the next, comments, CDATA, a change of the
// indentation setting and raw bytes included.
TEST(XMLWriteStream, HeldOutputWritesTheSameText)
{
    const auto script = [](Markwell::XMLWriteStream& xml) {
        xml.WritePI(Markwell::MakeXMLDeclaration(xml.GetEncoding()));
        xml.BeginWriteElement(u"r", false);
        xml.WriteAttribute(u"a", u"x\r\ny");
        xml.BeginWriteElement(u"t", true);
        xml.WriteRawText(u"a\r", false);
        xml.WriteRawText(u"\nb\n", false);
        xml.WriteText(u"c-");
        xml.EndWriteElement(u"t");
        xml.BeginWriteComment(u"old-", true);
        xml.WriteRawText(u"-x\r", false);
        xml.EndWriteComment(true);
        xml.WriteCData(u"p\nq\r");
        xml.SetIgnoreIndents(true);
        xml.WriteElement(u"e", u"v");
        xml.SetIgnoreIndents(false);
        const unsigned char bytes[80] = {1, 2, 3};
        xml.BeginWriteElement(u"h", false);
        xml.WriteAttributeHexArray(u"b", bytes, 80);
        xml.EndWriteElement();
        xml.GetRawStream()->Write("!", 1);
        xml.EndWriteElement(u"r");
    };
    Utf8Doc narrow, heldNarrow;
    script(narrow.xml);
    heldNarrow.xml.SetHoldOutput(true);
    script(heldNarrow.xml);
    heldNarrow.xml.FlushHeldOutput();
    EXPECT_EQ(narrow.Text(), heldNarrow.Text());

    Utf16Doc wide, heldWide;
    script(wide.xml);
    heldWide.xml.SetHoldOutput(true);
    script(heldWide.xml);
    heldWide.xml.SetHoldOutput(false);
    EXPECT_EQ(wide.Text(), heldWide.Text());
}

// An empty element written in one step, by its names or by a template of them (which
// names one attribute more than it is given values for), has the bytes of its
// piecewise writes wherever it stands: first in the document, in an open start tag,
// after a sibling, after text that ends in a CR, inside a comment, with values to
// escape and a line feed, and a name that is escaped; narrow and wide, held and not,
// spaces encoded or not.
TEST(XMLWriteStream, AnEmptyElementAtOnceWritesItsPiecewiseBytes)
{
    using Attributes = std::vector<Markwell::XMLOutput::AttributeText>;
    enum class Way
    {
        piecewise,
        once,
        templated
    };
    const auto script = [](Markwell::XMLWriteStream& xml, Way way) {
        const auto empty = [&](const char16_t* name, const Attributes& attributes) {
            if (way == Way::once) {
                xml.WriteEmptyElement(name, attributes);
                return;
            }
            if (way == Way::templated) {
                std::vector<Textura::LightStringT<char16_t>> names, values;
                for (const auto& attribute : attributes) {
                    names.push_back(attribute.name);
                    values.push_back(attribute.value);
                }
                names.push_back(u"more");
                xml.WriteEmptyElement(Markwell::XMLEmptyElementTemplate(name, names), values);
                return;
            }
            xml.BeginWriteElement(name, false);
            for (const auto& attribute : attributes)
                xml.WriteAttribute(attribute.name, attribute.value);
            xml.EndWriteElement(name);
        };
        empty(u"first", {{u"a", u"1"}});
        xml.BeginWriteElement(u"r", false);
        xml.WriteAttribute(u"open", u"x");
        empty(u"Field", {{u"Type", u"T1"}, {u"Value", u"a b & <c> \"d\""}});
        empty(u"Field", {{u"Type", u"T2"}});
        empty(u"F\xE9ld", {{u"v\xE9", u"line\nfeed \xE9"}});
        empty(u"none", {});
        xml.BeginWriteElement(u"t", true);
        xml.WriteRawText(u"ends in\r", false);
        empty(u"afterCR", {{u"a", u"x"}});
        xml.EndWriteElement(u"t");
        xml.BeginWriteComment(u"c", false);
        empty(u"in-comment", {{u"a", u"--"}});
        xml.EndWriteComment(false);
        empty(u"last", {{u"a", u"z"}});
        xml.EndWriteElement(u"r");
    };
    for (const bool encodeWhitespaces : {false, true}) {
        for (const bool hold : {false, true}) {
            SCOPED_TRACE(testing::Message() << "encodeWhitespaces " << encodeWhitespaces << ", hold " << hold);
            Utf8Doc narrow(encodeWhitespaces);
            Utf16Doc wide(encodeWhitespaces);
            for (Markwell::XMLWriteStream* xml : {&narrow.xml, &wide.xml})
                xml->SetHoldOutput(hold);
            script(narrow.xml, Way::piecewise);
            script(wide.xml, Way::piecewise);
            for (Markwell::XMLWriteStream* xml : {&narrow.xml, &wide.xml})
                xml->FlushHeldOutput();
            for (const Way way : {Way::once, Way::templated}) {
                SCOPED_TRACE(way == Way::once ? "by names" : "by a template");
                Utf8Doc narrowOnce(encodeWhitespaces);
                Utf16Doc wideOnce(encodeWhitespaces);
                for (Markwell::XMLWriteStream* xml : {&narrowOnce.xml, &wideOnce.xml})
                    xml->SetHoldOutput(hold);
                script(narrowOnce.xml, way);
                script(wideOnce.xml, way);
                for (Markwell::XMLWriteStream* xml : {&narrowOnce.xml, &wideOnce.xml})
                    xml->FlushHeldOutput();
                EXPECT_EQ(narrow.Text(), narrowOnce.Text());
                EXPECT_EQ(wide.Text(), wideOnce.Text());
            }
        }
    }
    // The first tag of a held document, to see the layout itself.
    Utf8Doc held;
    held.xml.SetHoldOutput(true);
    held.xml.BeginWriteElement(u"r", false);
    held.xml.WriteEmptyElement(u"f", Attributes{{u"T", u"a&b"}, {u"V", u"1"}});
    held.xml.EndWriteElement(u"r");
    held.xml.FlushHeldOutput();
    EXPECT_EQ("<r>\r\n  <f T=\"a&amp;b\" V=\"1\"/>\r\n</r>", held.Text());
}

// A run of elements of a template has the bytes of its elements written one by one,
// wherever it stands (first in the document, in an open start tag, after text that
// ends in a CR, inside a comment) and whichever of its values needs escaping: the
// first, one in the middle, the last or none; narrow and wide, held and not.
TEST(XMLWriteStream, ARunOfEmptyElementsWritesItsElementsBytes)
{
    using View = Textura::LightStringT<char16_t>;
    const Markwell::XMLEmptyElementTemplate field(u"kx:Field", {u"Type", u"Value"});
    struct Run
    {
        std::vector<View> values;
        std::vector<std::uint8_t> counts;
    };
    const std::vector<Run> runs = {
        {{u"A", u"1", u"B", u"C", u"2"}, {2, 1, 0, 2}},
        {{u"a&b", u"1", u"B", u"x y"}, {2, 2}},
        {{u"T", u"1", u"T", u"<2>", u"T", u"3", u"T"}, {2, 2, 2, 1}},
        {{u"T", u"line\nfeed \xE9"}, {2}},
        {{}, {0, 0}},
    };
    const auto script = [&](Markwell::XMLWriteStream& xml, bool asRuns) {
        const auto write = [&](const Run& run) {
            if (asRuns) {
                xml.WriteEmptyElements(field, run.values, run.counts);
                return;
            }
            std::size_t at = 0;
            for (const std::uint8_t count : run.counts) {
                xml.WriteEmptyElement(field, std::span(run.values).subspan(at, count));
                at += count;
            }
        };
        write(runs[0]);
        xml.BeginWriteElement(u"r", false);
        xml.WriteAttribute(u"open", u"x");
        for (const Run& run : runs)
            write(run);
        xml.BeginWriteElement(u"t", true);
        xml.WriteRawText(u"ends in\r", false);
        write(runs[0]);
        xml.EndWriteElement(u"t");
        xml.BeginWriteComment(u"c", false);
        write(runs[1]);
        xml.EndWriteComment(false);
        write(runs[2]);
        xml.EndWriteElement(u"r");
    };
    for (const bool encodeWhitespaces : {false, true}) {
        for (const bool hold : {false, true}) {
            SCOPED_TRACE(testing::Message() << "encodeWhitespaces " << encodeWhitespaces << ", hold " << hold);
            Utf8Doc narrow(encodeWhitespaces), narrowRuns(encodeWhitespaces);
            Utf16Doc wide(encodeWhitespaces), wideRuns(encodeWhitespaces);
            for (Markwell::XMLWriteStream* xml : {&narrow.xml, &narrowRuns.xml, &wide.xml, &wideRuns.xml}) {
                xml->SetHoldOutput(hold);
                script(*xml, xml == &narrowRuns.xml || xml == &wideRuns.xml);
                xml->FlushHeldOutput();
            }
            EXPECT_EQ(narrow.Text(), narrowRuns.Text());
            EXPECT_EQ(wide.Text(), wideRuns.Text());
        }
    }
    Utf8Doc doc;
    const View values[] = {u"1", u"2", u"3"};
    const std::uint8_t tooMany[] = {3};
    EXPECT_NE(std::string::npos, Raised([&] { doc.xml.WriteEmptyElements(field, values, tooMany); })
                                     .find("count <= element.AttributeCount()"));
}

TEST(XMLWriteStream, AnEmptyElementAtOnceRaisesThePiecewiseErrors)
{
    for (const bool hold : {false, true}) {
        Utf8Doc doc;
        doc.xml.SetHoldOutput(hold);
        EXPECT_EQ("Cannot write element with empty name.",
                  Raised([&] { doc.xml.WriteEmptyElement(u"", {}); }));
        const Markwell::XMLOutput::AttributeText unnamed[] = {{u"a", u"1"}, {u"", u"2"}};
        EXPECT_EQ("Cannot write attribute with empty name.",
                  Raised([&] { doc.xml.WriteEmptyElement(u"e", unnamed); }));
        const Textura::LightStringT<char16_t> values[] = {u"1", u"2"};
        EXPECT_EQ("Cannot write element with empty name.",
                  Raised([&] { doc.xml.WriteEmptyElement(Markwell::XMLEmptyElementTemplate(u"", {}), {}); }));
        EXPECT_EQ("Cannot write attribute with empty name.", Raised([&] {
                      doc.xml.WriteEmptyElement(Markwell::XMLEmptyElementTemplate(u"e", {u"a", u""}), values);
                  }));
    }
}

// What the output hands a narrow stream at once reaches it as the stream's own line-end
// rule writes it, whatever the stream's indentation and whether an indentation waits
// from before: line ends of CR LF at the start, between lines, doubled and at the end;
// and texts with other line ends (a bare LF, a lone CR, CRs before an LF).
TEST(XMLWriteStream, TheOutputWritesATextAsTheStreamWritesIt)
{
    const char* const texts[] = {
        "a",
        "\r\n",
        "\r\nX",
        "a\r\nb",
        "a\r\n",
        "\r\n\r\n",
        "<r>\r\n<c/>\r\n\r\n</r>\r\n",
        "\r\n<a>\r\n\xC3\xA9",
        "a\nb",
        "a\rb\r\n",
        "a\r\r\nb",
        "\nb\r\n",
    };
    using Setup = std::function<void(Streams::TextWriteStreamT<char>&)>;
    const Setup setups[] = {
        [](auto&) {},
        [](auto& s) { s.Indent(), s.Indent(), s.WriteString("x"); },
        [](auto& s) { s.Indent(), s.WriteString("x\r\n"); }, // an indentation waits
        [](auto& s) { s.Indent(), s.SetNoIndent(true), s.WriteString("x\r\n"); },
    };
    for (const char* text : texts) {
        for (std::size_t setup = 0; setup < std::size(setups); ++setup) {
            SCOPED_TRACE(testing::Message() << '"' << text << "\" after setup " << setup);
            const auto expected = NarrowMemory(), written = NarrowMemory();
            using Stream = Holdwell::CoPtr<Streams::TextWriteStreamT<char>>;
            const Stream plain(expected), output(written);
            setups[setup](*plain);
            plain->WriteString(text);
            plain->WriteString("z");
            setups[setup](*output);
            {
                Markwell::XMLScratch scratch;
                Markwell::XMLOutput out(*output, scratch);
                out.Markup(text);
            }
            output->WriteString("z");
            EXPECT_EQ(Text(expected), Text(written));
        }
    }
}

TEST(XMLWriteStream, HeldOutputWaitsForAChangeOfIndentationOrAFlush)
{
    Utf8Doc doc;
    doc.xml.SetHoldOutput(true);
    doc.xml.BeginWriteElement(u"r", false);
    doc.xml.WriteAttribute(u"a", 1);
    EXPECT_EQ("", doc.Text());
    doc.xml.BeginWriteElement(u"c", false); // the start tag of r closes and indents
    EXPECT_EQ("<r a=\"1\">", doc.Text());
    doc.xml.EndWriteElement();
    EXPECT_EQ("<r a=\"1\">", doc.Text());
    doc.xml.FlushHeldOutput();
    EXPECT_EQ("<r a=\"1\">\r\n  <c/>", doc.Text());
    // A failing call leaves the held pieces before it.
    doc.xml.WriteText(u"t");
    EXPECT_ANY_THROW(doc.xml.WriteAttribute(u"late", 1));
    doc.xml.EndWriteElement(u"r");
    doc.xml.SetHoldOutput(false);
    EXPECT_EQ("<r a=\"1\">\r\n  <c/>t\r\n</r>", doc.Text());
}

// Held output that lays out its own line ends and indentation once the stream is inside
// a line gives the stream the text written call by call: for changes of indentation
// while laid out, and for what ends the layout in the middle of a run (text with line
// ends of its own, a line end with nothing after it, a comment, CDATA over lines, a
// text element over lines, a change of the indentation setting, raw bytes, a flush),
// whatever the stream's indentation before and in both encodings.
TEST(XMLWriteStream, LaidOutHeldOutputWritesTheSameText)
{
    using Script = std::function<void(Markwell::XMLWriteStream&)>;
    const auto nest = [](Markwell::XMLWriteStream& xml, int depth) {
        for (int i = 0; i < depth; ++i) {
            xml.BeginWriteElement(u"b", false);
            xml.WriteAttribute(u"n", i);
            xml.WriteEmptyElement(u"f", std::vector<Markwell::XMLOutput::AttributeText>{{u"T", u"a"}});
        }
        xml.WriteElement(u"e", u"v");
        for (int i = 0; i < depth; ++i)
            xml.EndWriteElement(u"b");
    };
    const Script middles[] = {
        [](auto&) {},
        [](auto& xml) { xml.WriteRawText(u"x\ny\r\nz\r", false); },
        [](auto& xml) { xml.WriteRawText(u"\r\r\n", false); },
        [](auto& xml) { xml.WriteCData(u"p\nq"); },
        [](auto& xml) { xml.WriteComment(u"c\nd"); },
        [](auto& xml) { xml.WriteComment(u"c-"); },
        [](auto& xml) { xml.WriteElement(u"t", u"l1\nl2"); },
        [](auto& xml) {
            const unsigned char bytes[75] = {0xAB};
            xml.BeginWriteElement(u"h", false);
            xml.WriteAttributeHexArray(u"b", bytes, 75);
            xml.EndWriteElement();
        },
        [](auto& xml) { xml.SetIgnoreIndents(!xml.GetIgnoreIndents()); },
        [](auto& xml) { xml.GetRawStream()->Write("!", 1); },
        [](auto& xml) { xml.FlushHeldOutput(); },
    };
    const auto script = [&](Markwell::XMLWriteStream& xml, const Script& middle) {
        xml.WritePI(Markwell::MakeXMLDeclaration(xml.GetEncoding()));
        xml.BeginWriteElement(u"r", false);
        nest(xml, 3);
        xml.BeginWriteElement(u"m", true);
        middle(xml);
        nest(xml, 2);
        xml.EndWriteElement(u"m");
        middle(xml);
        nest(xml, 1);
        xml.EndWriteElement(u"r");
    };
    using Setup = std::function<void(Streams::TextWriteStreamT<char>&, Streams::TextWriteStreamT<char16_t>&)>;
    const Setup setups[] = {
        [](auto&, auto&) {},
        [](auto& n, auto& w) { n.Indent(), w.Indent(), n.WriteString("x\r\n"), w.WriteString(u"x\r\n"); },
        [](auto& n, auto& w) { n.SetIndentStep(3), w.SetIndentStep(3); },
        [](auto& n, auto& w) { n.SetNoIndent(true), w.SetNoIndent(true); },
        [](auto& n, auto& w) { n.Unindent(), w.Unindent(); },
    };
    for (std::size_t m = 0; m < std::size(middles); ++m) {
        for (std::size_t s = 0; s < std::size(setups); ++s) {
            SCOPED_TRACE(testing::Message() << "middle " << m << ", setup " << s);
            Utf8Doc narrow, heldNarrow;
            Utf16Doc wide, heldWide;
            setups[s](*Narrow(narrow.memory), *Wide(wide.memory));
            setups[s](*Narrow(heldNarrow.memory), *Wide(heldWide.memory));
            script(narrow.xml, middles[m]);
            script(wide.xml, middles[m]);
            for (Markwell::XMLWriteStream* xml : {&heldNarrow.xml, &heldWide.xml}) {
                xml->SetHoldOutput(true);
                script(*xml, middles[m]);
                xml->FlushHeldOutput();
            }
            EXPECT_EQ(narrow.Text(), heldNarrow.Text());
            EXPECT_EQ(wide.Text(), heldWide.Text());

            // Laid out from the start on a stream inside a line: the same text, and
            // when none of it left the buffer, the held text is the rest of it.
            Utf8Doc inLine, laidNarrow;
            Utf16Doc inLineWide, laidWide;
            setups[s](*Narrow(inLine.memory), *Wide(inLineWide.memory));
            setups[s](*Narrow(laidNarrow.memory), *Wide(laidWide.memory));
            for (Utf8Doc* doc : {&inLine, &laidNarrow})
                Narrow(doc->memory)->WriteString("y");
            for (Utf16Doc* doc : {&inLineWide, &laidWide})
                Wide(doc->memory)->WriteString(u"y");
            script(inLine.xml, middles[m]);
            script(inLineWide.xml, middles[m]);
            for (Markwell::XMLWriteStream* xml : {&laidNarrow.xml, &laidWide.xml}) {
                xml->SetHoldOutput(true);
                xml->BeginLayout();
                EXPECT_TRUE(xml->HoldsLaidOut());
                script(*xml, middles[m]);
            }
            const std::string before = laidNarrow.Text();
            const std::u16string beforeWide = laidWide.Text();
            if (laidNarrow.xml.HoldsLaidOut()) {
                EXPECT_EQ(inLine.Text(), before + std::string(laidNarrow.xml.HeldBytes()));
            }
            if (laidWide.xml.HoldsLaidOut()) {
                EXPECT_EQ(inLineWide.Text(), beforeWide + std::u16string(laidWide.xml.HeldUnits()));
            }
            laidNarrow.xml.FlushHeldOutput();
            laidWide.xml.FlushHeldOutput();
            EXPECT_EQ(inLine.Text(), laidNarrow.Text());
            EXPECT_EQ(inLineWide.Text(), laidWide.Text());
        }
    }
}

// Dropped held text never reaches the stream; a layout begins only on held output.
TEST(XMLWriteStream, DroppedHeldOutputNeverReachesTheStream)
{
    Utf8Doc doc;
    EXPECT_ANY_THROW(doc.xml.BeginLayout());
    doc.xml.SetHoldOutput(true);
    doc.xml.BeginLayout();
    doc.xml.BeginWriteElement(u"r", false);
    doc.xml.BeginWriteElement(u"c", false);
    doc.xml.EndWriteElement();
    EXPECT_EQ("<r>\r\n  <c/>", std::string(doc.xml.HeldBytes()));
    doc.xml.DropHeldOutput();
    EXPECT_EQ("", std::string(doc.xml.HeldBytes()));
    doc.xml.EndWriteElement(u"r");
    doc.xml.FlushHeldOutput();
    EXPECT_EQ("\r\n</r>", doc.Text());
}

// A start tag with its attributes written in one step has the bytes of its piecewise
// writes wherever it stands (first, in an open start tag, after text that ends in a
// CR, inside a comment), with values and names to escape among plain ones and no
// attributes, and stays open for more; narrow and wide, held and not, spaces encoded
// or not. Its misuse raises the piecewise errors.
TEST(XMLWriteStream, AStartTagAtOnceWritesItsPiecewiseBytes)
{
    using Attributes = std::vector<Markwell::XMLOutput::AttributeText>;
    // Piece by piece (0), at once (1) and through a template (2) that names the
    // attributes in the opposite order and one more that the tag leaves out.
    const auto script = [](Markwell::XMLWriteStream& xml, int way) {
        const auto begin = [&](const char16_t* name, const Attributes& attributes) {
            if (way == 1) {
                xml.WriteStartTag(name, attributes);
                return;
            }
            if (way == 2) {
                std::vector<Textura::LightStringT<char16_t>> names{u"unused"};
                std::vector<Markwell::XMLStartTagTemplate::Value> values;
                for (std::size_t i = attributes.size(); i-- > 0;)
                    names.push_back(attributes[i].name);
                for (std::size_t i = 0; i < attributes.size(); ++i)
                    values.push_back({attributes.size() - i, attributes[i].value});
                xml.WriteStartTag(Markwell::XMLStartTagTemplate(name, names), values);
                return;
            }
            xml.BeginWriteElement(name, false);
            for (const auto& attribute : attributes)
                xml.WriteAttribute(attribute.name, attribute.value);
        };
        begin(u"r", {{u"a", u"1"}});
        begin(u"Block", {{u"Type", u"T"}, {u"Date", u"2026-01-02 03:04:05"}, {u"V", u"a b & <c> \"d\";"}});
        xml.WriteAttribute(u"more", 2);
        begin(u"B\xE9", {{u"v\xE9", u"line\nfeed \xE9"}});
        begin(u"c", {{u"p", u"x"}, {u"q", u"<e>"}, {u"r", u"y"}, {u"s\xE9", u"z"}, {u"t", u"w"}});
        xml.EndWriteElement();
        // An attribute name to escape after plain attributes: the first unit of the tag that needs it.
        begin(u"d", {{u"p", u"x"}, {u"q", u"y"}, {u"s\xE9", u"z"}, {u"t", u"w"}});
        xml.EndWriteElement();
        xml.WriteRawText(u"ends in\r", false);
        begin(u"none", {});
        xml.EndWriteElement();
        xml.EndWriteElement();
        xml.BeginWriteComment(u"c", false);
        begin(u"in-comment", {{u"a", u"--"}});
        xml.EndWriteElement();
        xml.EndWriteComment(false);
        xml.EndWriteElement();
        xml.EndWriteElement();
    };
    for (const bool encodeWhitespaces : {false, true}) {
        for (const bool hold : {false, true}) {
            SCOPED_TRACE(testing::Message() << "encodeWhitespaces " << encodeWhitespaces << ", hold " << hold);
            Utf8Doc narrow(encodeWhitespaces), narrowOnce(encodeWhitespaces),
                narrowTemplate(encodeWhitespaces);
            Utf16Doc wide(encodeWhitespaces), wideOnce(encodeWhitespaces), wideTemplate(encodeWhitespaces);
            const auto run = [&](Markwell::XMLWriteStream& xml, int way) {
                xml.SetHoldOutput(hold);
                script(xml, way);
                xml.FlushHeldOutput();
            };
            run(narrow.xml, 0), run(narrowOnce.xml, 1), run(narrowTemplate.xml, 2);
            run(wide.xml, 0), run(wideOnce.xml, 1), run(wideTemplate.xml, 2);
            EXPECT_EQ(narrow.Text(), narrowOnce.Text());
            EXPECT_EQ(wide.Text(), wideOnce.Text());
            EXPECT_EQ(narrow.Text(), narrowTemplate.Text());
            EXPECT_EQ(wide.Text(), wideTemplate.Text());
        }
    }
    for (const bool hold : {false, true}) {
        Utf8Doc doc;
        doc.xml.SetHoldOutput(hold);
        EXPECT_EQ("Cannot write element with empty name.", Raised([&] { doc.xml.WriteStartTag(u"", {}); }));
        const Markwell::XMLOutput::AttributeText unnamed[] = {{u"a", u"1"}, {u"", u"2"}};
        EXPECT_EQ("Cannot write attribute with empty name.",
                  Raised([&] { doc.xml.WriteStartTag(u"e", unnamed); }));
        const Markwell::XMLStartTagTemplate::Value values[] = {{0, u"1"}, {1, u"2"}};
        EXPECT_EQ("Cannot write element with empty name.",
                  Raised([&] { doc.xml.WriteStartTag(Markwell::XMLStartTagTemplate(u"", {}), {}); }));
        EXPECT_EQ("Cannot write attribute with empty name.", Raised([&] {
                      doc.xml.WriteStartTag(Markwell::XMLStartTagTemplate(u"e", {u"a", u""}), values);
                  }));
    }
}

// Texts of 16 to 33 units, copied in blocks of sixteen bytes and eight units, with one
// unit that is not plain at every place (ASCII markup and controls, units of one and
// two bytes beyond ASCII, from 0x8000 on, a lone surrogate half) or none: a name, an
// attribute value and raw text go out as the encoding's functions write them.
TEST(XMLWriteStream, LongTextsWithAnUnusualUnitAnywhere)
{
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyzABCDEFG";
    for (const std::size_t length : {16, 17, 23, 31, 32, 33}) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (const char16_t unit : {u'<', u';', u' ', u'\t', u'\x7F', u'\xE9', u'\x141', u'\x20AC',
                                        u'\xD83D', u'\x8000', u'\xFFFF'}) {
                std::u16string text = letters.substr(0, length);
                if (at < length)
                    text[at] = unit;
                SCOPED_TRACE(testing::Message()
                             << "length " << length << ", unit " << int(unit) << " at " << at);
                std::string name, value, raw;
                Markwell::AppendEncodedUTF8(name, text.data(), text.size(), false);
                Markwell::AppendEncodedUTF8(value, text.data(), text.size(), false);
                Markwell::AppendSanitizedUTF8(raw, text.data(), text.size());
                Utf8Doc doc;
                doc.xml.BeginWriteElement(text.c_str(), false);
                doc.xml.WriteAttribute(u"a", text.c_str());
                doc.xml.BeginWriteElement(u"e", true);
                doc.xml.WriteRawText(text.c_str(), false);
                doc.xml.EndWriteElement(u"e");
                doc.xml.EndWriteElement();
                EXPECT_EQ("<" + name + " a=\"" + value + "\">\r\n  <e>" + raw + "\r\n  </e>\r\n</" + name +
                              ">",
                          doc.Text());
            }
        }
    }
}

// An item given as its markup stands where WritePI puts the instruction it spells:
// first, after an element, inside an open start tag and after text ending in a CR;
// narrow and wide, held and not.
TEST(XMLWriteStream, AnItemGivenAsMarkupStandsWhereAnInstructionStands)
{
    const Markwell::ProcessingInstruction instruction = Markwell::MakeXMLDeclaration(Markwell::XMLUTF8);
    const std::string markup = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const auto script = [&](Markwell::XMLWriteStream& xml, bool asMarkup) {
        const auto item = [&] { asMarkup ? xml.WriteItemMarkup(markup) : xml.WritePI(instruction); };
        item();
        xml.BeginWriteElement(u"r", false);
        item();
        xml.WriteRawText(u"t\r", false);
        item();
        xml.EndWriteElement();
        item();
    };
    for (const bool hold : {false, true}) {
        Utf8Doc narrow, narrowMarkup;
        Utf16Doc wide, wideMarkup;
        for (Markwell::XMLWriteStream* xml : {&narrow.xml, &narrowMarkup.xml, &wide.xml, &wideMarkup.xml}) {
            xml->SetHoldOutput(hold);
            script(*xml, xml == &narrowMarkup.xml || xml == &wideMarkup.xml);
            xml->FlushHeldOutput();
        }
        EXPECT_EQ(narrow.Text(), narrowMarkup.Text()) << "hold " << hold;
        EXPECT_EQ(wide.Text(), wideMarkup.Text()) << "hold " << hold;
    }
}
