// A reader of the parser's bytes: the events of the parse, the same through the hook
// table, and the same where its elements come in runs.
#include "markwell_TestSupport.h"

#include <markwell_xmlhelpers.h>
#include <markwell_xmlreader.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Markwell::XMLView;
// The room of a run for attribute values.
constexpr std::size_t kRunBytes = platform::xml::Utf8TagRun::kBytes;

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

// A reader that takes its elements in runs but for those it names, whose text it reads
// (it asks for text at their start, as a reader of their text does). Each event is
// written down with the place the reader base answers for it.
class RunReader : public Markwell::DirectXMLBytesReader<RunReader>
{
public:
    RunReader() { SetTextDelivery(kNoText); }

    bool TakesElementLive(const platform::xml::Utf8Name& name) const
    {
        return live.count(std::string(name.qName)) != 0;
    }
    void HandleStartElement(const platform::xml::Utf8Name& name,
                            const platform::xml::Utf8Attributes& attributes)
    {
        std::string line = Place() + "<" + std::string(name.qName) + " {" + std::string(name.uri) + "}";
        for (int i = 0; i < attributes.Count(); ++i)
            line += " " + std::string(attributes.Name(i).qName) + "=" + std::string(attributes.Value(i));
        log.push_back(line);
        if (++starts == abortAt)
            HandleAbort();
        if (name.qName == "Bad")
            Markwell::ErrUnrecognizedElement(u"Bad");
        if (TakesElementLive(name))
            SetTextDelivery(kAllText);
    }
    void HandleEndElement(const platform::xml::Utf8Name& name)
    {
        log.push_back(Place() + "</" + std::string(name.qName));
        if (TakesElementLive(name))
            SetTextDelivery(kNoText);
    }
    void HandleEndElementWithText(std::string_view text, const platform::xml::Utf8Name& name)
    {
        HandleCharacters(text);
        HandleEndElement(name);
    }
    void HandleCharacters(std::string_view text) { log.push_back(Place() + "[" + std::string(text) + "]"); }

    std::set<std::string> live;
    int abortAt = 0; // the start tag whose hook asks for an abort; 0: none
    int starts = 0;
    std::vector<std::string> log;

private:
    std::string Place() const { return std::to_string(GetLine()) + ":" + std::to_string(GetColumn()) + " "; }
};

// What a read of `xml` hands the reader's hooks, how it ends and what it reports.
std::string ReadInRuns(RunReader& reader, const std::string& xml, bool runs)
{
    reader.SetElementRuns(runs);
    reader.log.clear();
    reader.starts = 0;
    std::string result;
    const std::string raised = KelmarTest::RaisedTextOr(
        [&] {
            result =
                reader.ReadFromString(Textura::LightStringT<char>(xml.c_str(), static_cast<int>(xml.size())))
                    ? "read"
                    : "not read";
        },
        "");
    std::string text = result + (reader.IsAborted() ? " (aborted)" : "") + raised + "\n";
    for (const std::string& line : reader.log)
        text += line + "\n";
    return text;
}

// A document of more tags, attributes and value bytes than one run holds, beside the
// tags that a run never takes: more attributes than the parser remembers by position,
// a namespace declared, values too large for a run, values the parser rewrote
// (references), values longer than a short copy, and elements read live with kept
// kinds inside them.
std::string ManyRuns()
{
    // What the i-th element brings where i % every == at: attributes into its start tag,
    // or elements after it.
    struct Piece
    {
        int every, at;
        bool inTag;
        std::string text;
    };
    const Piece pieces[] = {{3, 0, true, " b='x&amp;y&#233;'"},
                            {5, 0, true, " d1='1' d2='2' d3='3' d4='4' d5='5' d6='6'"},
                            {101, 7, true, " e1='1' e2='2' e3='3' e4='4' e5='5' e6='6' e7='7' e8='8' e9='9'"},
                            {211, 13, true,
                             " big='" + std::string(kRunBytes / 2 + 808, 'w') + "' more='" +
                                 std::string(kRunBytes / 2 + 808, 'z') + "'"},
                            {97, 11, false, "<k:n xmlns:k='urn:k' k:a='1'><e a='in'/></k:n>"},
                            {89, 17, false, "<t a='1'>text <e a='inside'/> more</t><u>not read</u>"},
                            {7, 0, false, "\n  "}};
    std::string body;
    for (int i = 0; i < 2800; ++i) {
        std::string tag =
            "<e a='" + std::to_string(i) + "' c='" + std::string(static_cast<std::size_t>(i % 90), 'v') + "'";
        std::string after;
        for (const Piece& piece : pieces)
            if (i % piece.every == piece.at)
                (piece.inTag ? tag : after) += piece.text;
        body += tag + (i % 2 ? "/>" : "><f g='h'/></e>") + after;
    }
    return "<r>\n" + body + "\n</r>";
}

// Elements in runs reach the hooks as those taken one by one: the same events with the
// same places, the same ending, errors and aborts, whether a tag goes into the run by the
// parser itself or by the reader's call, and with the reader's answers asked again for
// each read (the second read takes other elements live, whose text it reads).
TEST(XMLReaderBytes, ElementsInRunsReadAsElementsOneByOne)
{
    const std::string many = ManyRuns();
    const std::vector<std::pair<std::string, std::string>> texts{
        {"many runs", many},
        {"cut off", many.substr(0, many.size() * 2 / 3)},
        {"a hook that raises", many.substr(0, many.size() / 2) + "<Bad/>" + many.substr(many.size() / 2)}};
    for (const auto& [name, xml] : texts) {
        for (const int abortAt : {0, 300, 301}) {
            Holdwell::AutoObjectBase<RunReader> inRuns;
            Holdwell::AutoObjectBase<RunReader> oneByOne;
            inRuns.abortAt = oneByOne.abortAt = abortAt;
            for (const char* live : {"t", "u"}) {
                inRuns.live = oneByOne.live = {live};
                const std::string expected = ReadInRuns(oneByOne, xml, false);
                EXPECT_EQ(ReadInRuns(inRuns, xml, true), expected)
                    << name << ", abort at " << abortAt << ", " << live;
                if (name == "many runs" && abortAt == 0) {
                    EXPECT_NE(expected.find(std::string(live) == "t" ? "[text ]" : "[not read]"),
                              std::string::npos);
                }
            }
        }
    }
}

} // namespace
