// A reader of the parser's bytes: the events of the parse, and the same through the
// hook table.
#include "markwell_TestSupport.h"

#include <markwell_xmlhelpers.h>
#include <markwell_xmlreader.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Markwell::XMLView;

class BytesReader : public Markwell::DirectXMLBytesReader<BytesReader>
{
public:
    explicit BytesReader(TextEnum delivery) { SetTextDelivery(delivery); }

    void HandleStartElement(const platform::xml::Utf8Name& name,
                            const platform::xml::Utf8Attributes& attributes)
    {
        if (name.qName == "Bad")
            Markwell::ErrUnrecognizedElement(
                XMLView(name.qName16.data(), static_cast<int>(name.qName16.size())));
        std::string line = "<" + std::string(name.qName) + " " + std::string(name.localName) + " {" +
                           std::string(name.uri) + "}";
        Note(name);
        for (int i = 0; i < attributes.Count(); ++i) {
            line += " " + std::string(attributes.Name(i).qName) + "=" + std::string(attributes.Value(i));
            Note(attributes.Name(i));
        }
        log.push_back(line);
        if (name.qName == "Halt")
            HandleAbort();
    }
    void HandleEndElement(const platform::xml::Utf8Name& name)
    {
        log.push_back("</" + std::string(name.qName));
    }
    void HandleEndElementWithText(std::string_view text, const platform::xml::Utf8Name& name)
    {
        log.push_back(std::string(text) + "</" + std::string(name.qName));
    }
    void HandleCharacters(std::string_view text) { log.push_back("[" + std::string(text) + "]"); }

    std::vector<std::string> log;
    // The object of each name met, by its name as written and namespace; false once a
    // name came as two objects, or two names as one.
    std::map<std::string, const platform::xml::Utf8Name*> objects;
    bool oneObjectPerName = true;

private:
    void Note(const platform::xml::Utf8Name& name)
    {
        const auto [at, added] =
            objects.try_emplace(std::string(name.qName) + " {" + std::string(name.uri) + "}", &name);
        if (at->second != &name)
            oneObjectPerName = false;
        if (added)
            for (const auto& [other, object] : objects)
                if (object == &name && other != at->first)
                    oneObjectPerName = false;
    }
};

TEST(XMLReaderBytes, TakesTheParsersBytes)
{
    Holdwell::AutoObjectBase<BytesReader> reader(Markwell::XMLReaderBase::kAllTextJoinedWithEnd);
    EXPECT_TRUE(reader.ReadFromString(u"<k:r xmlns:k='urn:k' a='1'>x<c>y &amp; \u00e4\u20ac</c></k:r>"));
    EXPECT_EQ((std::vector<std::string>{"<k:r r {urn:k} xmlns:k=urn:k a=1", "[x]", "<c c {}",
                                        "y & \xC3\xA4\xE2\x82\xAC</c", "</k:r"}),
              reader.log);

    // What a hook raises, and an abort it asks for, reach the reading frame.
    reader.log.clear();
    const std::string raised = KelmarTest::RaisedTextOr([&] { reader.ReadFromString(u"<r><Bad/></r>"); }, "");
    EXPECT_NE(std::string::npos, raised.find("Unrecognized element 'Bad'")) << raised;
    reader.log.clear();
    EXPECT_TRUE(reader.ReadFromString(u"<r><Halt/><c/></r>"));
    EXPECT_TRUE(reader.IsAborted());
    EXPECT_EQ((std::vector<std::string>{"<r r {}", "<Halt Halt {}"}), reader.log);
}

// The hooks of another reader's parse, handed on.
struct Forward
{
    BytesReader* to;
    void Start(Markwell::XMLReader*, const XMLView& uri, const XMLView& local, const XMLView& qName,
               Markwell::XMLAttributesPtr attributes)
    {
        to->DoStartElement(uri, local, qName, attributes);
    }
    void End(Markwell::XMLReader*, const XMLView& uri, const XMLView& local, const XMLView& qName)
    {
        to->DoEndElement(uri, local, qName);
    }
    void Text(Markwell::XMLReader*, const XMLView& text) { to->DoCharacters(text); }
};

TEST(XMLReaderBytes, TheHookTableGivesTheSame)
{
    const char16_t* xml = u"<k:r xmlns:k='urn:k' a='\u00e4'>x &lt; y<k:c b='2'>\u20ac</k:c><d/></k:r>";
    Holdwell::AutoObjectBase<BytesReader> direct(Markwell::XMLReaderBase::kAllText);
    EXPECT_TRUE(direct.ReadFromString(xml));

    Holdwell::AutoObjectBase<BytesReader> hooked(Markwell::XMLReaderBase::kAllText);
    Forward forward{&hooked};
    Holdwell::AutoObjectBase<Markwell::XMLReader> events;
    events.OnStartElement.Bind<Forward, &Forward::Start>(&forward);
    events.OnEndElement.Bind<Forward, &Forward::End>(&forward);
    events.OnCharacters.Bind<Forward, &Forward::Text>(&forward);
    EXPECT_TRUE(events.ReadFromString(xml));
    hooked.DoEndElementWithText(u"t", u"", u"e", u"e");

    direct.log.push_back("t</e");
    EXPECT_EQ(direct.log, hooked.log);
    EXPECT_EQ("<k:r r {urn:k} xmlns:k=urn:k a=\xC3\xA4", direct.log.front());
}

// A name comes as one object for the whole parse, through the hooks too, whatever came
// between (readers tell the elements of a kind by it).
TEST(XMLReaderBytes, ANameIsOneObjectForTheParse)
{
    const char16_t* xml =
        u"<r a='1'><c a='2'/><k:c xmlns:k='urn:k' a='3'/><c b='4' a='5'/><d/><c a='6'/></r>";
    Holdwell::AutoObjectBase<BytesReader> direct(Markwell::XMLReaderBase::kNoText);
    EXPECT_TRUE(direct.ReadFromString(xml));

    Holdwell::AutoObjectBase<BytesReader> hooked(Markwell::XMLReaderBase::kNoText);
    Forward forward{&hooked};
    Holdwell::AutoObjectBase<Markwell::XMLReader> events;
    events.OnStartElement.Bind<Forward, &Forward::Start>(&forward);
    events.OnEndElement.Bind<Forward, &Forward::End>(&forward);
    EXPECT_TRUE(events.ReadFromString(xml));

    for (const BytesReader* reader :
         {static_cast<const BytesReader*>(&direct), static_cast<const BytesReader*>(&hooked)}) {
        EXPECT_TRUE(reader->oneObjectPerName);
        EXPECT_EQ(7u, reader->objects.size()); // r, c, k:c, d, a, b and xmlns:k
    }
}

} // namespace
