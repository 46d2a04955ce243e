// The byte events give what the UTF-16 events give, document by document.
#include "recorder.h"

#include "platform/xmlsaxutf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform::xml;
using namespace xmltest;

// The UTF-16 recorder's lines, made of the byte events (and their names' UTF-16 forms,
// which must agree with the bytes).
class ByteRecorder : public Recorder, public Utf8Events
{
public:
    using Recorder::Characters;
    using Recorder::EndElement;
    using Recorder::EndElementWithText;
    using Recorder::StartElement;
    void StartElement(const Utf8Name& name, const Utf8Attributes& attributes) override
    {
        Check(name);
        std::string line =
            "<" + std::string(name.qName) + " {" + std::string(name.uri) + "}" + std::string(name.localName);
        for (int i = 0; i < attributes.Count(); ++i) {
            Check(attributes.Name(i));
            line += " " + std::string(attributes.Name(i).qName) + "=" + std::string(attributes.Value(i));
        }
        EXPECT_EQ(attributes.Find("nowhere"), -1);
        if (attributes.Count() > 0) {
            EXPECT_EQ(attributes.Find(attributes.Name(0).qName), 0);
        }
        events.push_back(line);
    }
    void EndElement(const Utf8Name& name) override
    {
        Check(name);
        events.push_back("</" + std::string(name.qName));
    }
    void Characters(std::string_view text) override
    {
        std::u16string wide(text.size(), u'\0');
        wide.resize(WidenUtf8(text, wide.data()));
        Recorder::Characters(wide);
    }
    void EndElementWithText(std::string_view text, const Utf8Name& name) override
    {
        Characters(text);
        EndElement(name);
    }

private:
    static void Check(const Utf8Name& name)
    {
        EXPECT_EQ(U16(name.qName), name.qName16);
        EXPECT_EQ(U16(name.localName), name.localName16);
        EXPECT_EQ(U16(name.uri), name.uri16);
    }
};

TEST(SaxReaderBytes, GivesTheEventsOfTheUtf16Handler)
{
    const char* const documents[] = {
        R"(<k:Doc xmlns:k="urn:k" xmlns="urn:d" k:a="1" b="x&amp;y"><Child k:c="&lt;"/><k:Child/></k:Doc>)",
        ("<r>\n  <a v=\"\xC3\xA4\xC3\xB6 \xE2\x82\xAC\xF0\x9F\x98\x80 long enough to take the general way\">"
         "t\xC3\xA9xt &amp; more</a>\n  <b/>  x  </r>"),
        "<!DOCTYPE r [<!ENTITY e \"<i n='1'>in</i>\">]><r>&e;&e;<![CDATA[c<d]]></r>",
        "<r><a>text</a><a x='1' y='2' z='3' w='4' u='5' s='6' t='7' q='8' p='9' o='10'/></r>",
        "<r><a>unclosed</r>",
    };
    const TextDelivery deliveries[] = {TextDelivery::All, TextDelivery::NoBlanks, TextDelivery::None,
                                       TextDelivery::AllJoined, TextDelivery::AllJoinedWithEnd};
    for (const char* document : documents) {
        for (TextDelivery delivery : deliveries) {
            SCOPED_TRACE(std::string(document) + " / " + std::to_string(static_cast<int>(delivery)));
            Recorder wide;
            ByteRecorder bytes;
            wide.SetTextDelivery(delivery);
            bytes.SetTextDelivery(delivery);
            SaxReader wideReader(wide);
            SaxReader byteReader(bytes);
            // Twice: the second parse meets the names the first left in the reader.
            for (int round = 0; round < 2; ++round) {
                const ParseResult a = wideReader.ParseMemory(document);
                const ParseResult b = byteReader.ParseMemory(document);
                EXPECT_EQ(a.status, b.status);
                ASSERT_EQ(a.errors.size(), b.errors.size());
                for (std::size_t i = 0; i < a.errors.size(); ++i) {
                    EXPECT_EQ(a.errors[i].message, b.errors[i].message);
                    EXPECT_EQ(a.errors[i].line, b.errors[i].line);
                    EXPECT_EQ(a.errors[i].column, b.errors[i].column);
                }
                EXPECT_EQ(wide.events, bytes.events);
                wide.events.clear();
                bytes.events.clear();
            }
        }
    }
}

TEST(SaxReaderBytes, AttributeIndexOutsideTheListRaises)
{
    struct Handler : ISaxHandler, Utf8Events
    {
        using ISaxHandler::Characters;
        using ISaxHandler::EndElement;
        using ISaxHandler::EndElementWithText;
        using ISaxHandler::StartElement;
        int seen = 0;
        void StartElement(const Utf8Name&, const Utf8Attributes& a) override
        {
            ++seen;
            EXPECT_THROW(a.Value(-1), std::out_of_range);
            EXPECT_THROW(a.Name(a.Count()), std::out_of_range);
        }
        void EndElement(const Utf8Name&) override {}
        void Characters(std::string_view) override {}
        void EndElementWithText(std::string_view, const Utf8Name&) override {}
    } h;
    SaxReader reader(h);
    EXPECT_EQ(reader.ParseMemory("<r a='1'><s/></r>").status, ParseStatus::Ok);
    EXPECT_EQ(h.seen, 2);
}

} // namespace
