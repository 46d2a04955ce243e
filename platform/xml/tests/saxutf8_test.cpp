// The byte events give what the UTF-16 events give, document by document.
#include "recorder.h"

#include "platform/xmlsaxutf8.h"

#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>
#include <thread>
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

// Runs `check` on every document with every text delivery.
template <std::size_t N, class Check>
void ForEachDelivery(const char* const (&documents)[N], Check check)
{
    const TextDelivery deliveries[] = {TextDelivery::All, TextDelivery::NoBlanks, TextDelivery::None,
                                       TextDelivery::AllJoined, TextDelivery::AllJoinedWithEnd};
    for (const char* document : documents) {
        for (TextDelivery delivery : deliveries) {
            SCOPED_TRACE(std::string(document) + " / " + std::to_string(static_cast<int>(delivery)));
            check(document, delivery);
        }
    }
}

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
    ForEachDelivery(documents, [](const char* document, TextDelivery delivery) {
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
    });
}

// The UTF-16 recorder fed from the byte events, each start tag's list widened as a
// handler of bytes hands it to code that takes UTF-16 events.
class WideningRecorder : public Recorder, public Utf8Events
{
public:
    using Recorder::Characters;
    using Recorder::EndElement;
    using Recorder::EndElementWithText;
    using Recorder::StartElement;
    void StartElement(const Utf8Name& name, const Utf8Attributes& attributes) override
    {
        const WidenedAttributes widened(attributes);
        const Attributes& list = widened.List();
        ASSERT_EQ(list.Count(), attributes.Count());
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list.Utf8Value(i), attributes.Value(i));
            EXPECT_EQ(list.LocalName(i), attributes.Name(i).localName16);
            EXPECT_EQ(list.Uri(i), attributes.Name(i).uri16);
        }
        Recorder::StartElement(name.uri16, name.localName16, name.qName16, list);
    }
    void EndElement(const Utf8Name& name) override
    {
        Recorder::EndElement(name.uri16, name.localName16, name.qName16);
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
};

TEST(SaxReaderBytes, AWidenedListIsTheListOfTheUtf16Events)
{
    const char* const documents[] = {
        R"(<k:Doc xmlns:k="urn:k" xmlns="urn:d" k:a="1" b="x&amp;y" e=""><Child k:c="&lt;&#x263A;"/></k:Doc>)",
        "<r v=\"\xC3\xA4\xC3\xB6 \xE2\x82\xAC\xF0\x9F\x98\x80 &#228;\" w='' \xC3\xA4='&#x1F600;'><a/></r>",
        "<r><a x='1' y='2' z='3' w='4' u='5' s='6' t='7' q='8' p='9' o='10'/></r>",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        Recorder wide;
        WideningRecorder widened;
        SaxReader wideReader(wide);
        SaxReader widenedReader(widened);
        EXPECT_EQ(wideReader.ParseMemory(document).status, widenedReader.ParseMemory(document).status);
        EXPECT_EQ(wide.events, widened.events);
    }
}

// Every byte event with where the parser stood (each piece of text apart), an element
// taken whole as one line; the handler holds start tags back when asked to (in <row>
// elements alone: `inRows`, as a reader of rows of values does), takes the elements of
// text alone when asked to, and throws at the start tag of an element "x".
class PlacedRecorder : public ISaxHandler, public Utf8Events
{
public:
    using ISaxHandler::Characters;
    using ISaxHandler::EndElement;
    using ISaxHandler::EndElementWithText;
    using ISaxHandler::StartElement;

    PlacedRecorder(bool hold, bool take, bool inRows = false) : m_take(take), m_inRows(inRows)
    {
        if (hold)
            AllowHoldingStartTags();
        HoldStartTags(hold && !inRows);
    }
    std::vector<std::string> events;
    SaxReader* reader = nullptr;

    void StartElement(const Utf8Name& name, const Utf8Attributes& attributes) override
    {
        CheckTagPlace();
        Add("<" + Tag(name, attributes));
        if (m_inRows && name.qName == "row")
            HoldStartTags(true);
        if (name.qName == "x")
            throw std::runtime_error("x");
    }
    void EndElement(const Utf8Name& name) override
    {
        CheckTagPlace();
        Add("</" + std::string(name.qName));
        if (m_inRows && name.qName == "row")
            HoldStartTags(false);
    }
    void Characters(std::string_view text) override { Add("text:" + std::string(text)); }
    void EndElementWithText(std::string_view text, const Utf8Name& name) override
    {
        Add("text:" + std::string(text) + "</" + std::string(name.qName));
    }
    bool ElementWithText(const Utf8Name& name, const Utf8Attributes& attributes,
                         std::string_view text) override
    {
        if (m_take)
            Add("<" + Tag(name, attributes) + ">" + std::string(text) + "</");
        return m_take;
    }
    void Error(const ErrorInfo& error) override { Add("error:" + U8(error.message)); }

private:
    static std::string Tag(const Utf8Name& name, const Utf8Attributes& attributes)
    {
        std::string tag(name.qName);
        for (int i = 0; i < attributes.Count(); ++i)
            tag += " " + std::string(attributes.Name(i).qName) + "=" + std::string(attributes.Value(i));
        return tag;
    }
    // The place handed with a tag is where the reader says the parser stands, however
    // the tag came (held back and let go among them).
    void CheckTagPlace() const
    {
        const SaxReader::Place place = reader->CurrentPlace();
        EXPECT_EQ(TagPlace().line, place.line);
        EXPECT_EQ(TagPlace().column, place.column);
        EXPECT_EQ(place.line, reader->Line());
        EXPECT_EQ(place.column, reader->Column());
    }
    void Add(std::string line)
    {
        events.push_back(line + " @" + std::to_string(reader->Line()) + ":" +
                         std::to_string(reader->Column()));
    }
    bool m_take;
    bool m_inRows;
};

// Runs one parse of the recorder; its events, then the parse's end with its position.
std::vector<std::string> PlacedEvents(PlacedRecorder& recorder, const char* document)
{
    SaxReader reader(recorder);
    recorder.reader = &reader;
    try {
        const ParseResult result = reader.ParseMemory(document);
        recorder.events.push_back("status " + std::to_string(static_cast<int>(result.status)));
        for (const ErrorInfo& error : result.errors)
            recorder.events.push_back(std::to_string(error.line) + ":" + std::to_string(error.column));
    } catch (const HandlerException& e) {
        recorder.events.push_back("thrown @" + std::to_string(e.Line()) + ":" + std::to_string(e.Column()));
    }
    return recorder.events;
}

TEST(SaxReaderBytes, HeldStartTagsThatTheHandlerDeclinesComeAsTheyCameWithTheirPlaces)
{
    // A held text of a long piece, after which short pieces still find room.
    const std::string longText =
        "<r><a>" + std::string(2040, 'x') + "&amp;" + std::string(60, 'y') + "</a></r>";
    const char* const documents[] = {
        "<r>\n  <a k='v' m='&lt;w'>x &amp; y \xC3\xA4 z</a>\n  <b/><c>  </c><d>t<e/>u</d>\n</r>",
        "<r><a>text</b></r>",
        "<r><a>before<x/></a></r>",
        "<r>\n <x k='1'>text</x></r>",
        "<!DOCTYPE r [<!ENTITY e \"<i n='1'>in</i>\"><!ENTITY t \"words\">]><r><a>&e;</a><b>1&t;2</b></r>",
        "<p:r xmlns:p='urn:p'><p:a xmlns='urn:d'>t</p:a><p:b>u</p:b></p:r>",
        "<r><a>unclosed &bad; text</a></r>",
        longText.c_str(),
        "<r>\n <row><a>1</a><b k='v'>2</b></row>\n <row><a>3</a></row><row/><row><x/></row></r>",
    };
    ForEachDelivery(documents, [](const char* document, TextDelivery delivery) {
        PlacedRecorder plain(false, false);
        PlacedRecorder holding(true, false);
        PlacedRecorder inRows(true, false, true);
        plain.SetTextDelivery(delivery);
        holding.SetTextDelivery(delivery);
        inRows.SetTextDelivery(delivery);
        const std::vector<std::string> events = PlacedEvents(plain, document);
        EXPECT_EQ(events, PlacedEvents(holding, document));
        EXPECT_EQ(events, PlacedEvents(inRows, document));
    });
}

TEST(SaxReaderBytes, ElementsOfTextAloneComeWholeToAHandlerThatTakesThem)
{
    PlacedRecorder recorder(true, true);
    recorder.SetTextDelivery(TextDelivery::NoBlanks);
    const std::vector<std::string> expected = {
        "<r @1:3",      "<a k=v m=<w>x & y</ @2:34",
        "<b></ @2:38",  "<c @2:40",
        "<d>t</ @2:49", "</c @2:53",
        "</r @3:5",     "status 0",
    };
    EXPECT_EQ(PlacedEvents(recorder, "<r>\n <a k='v' m='&lt;w'>x &amp; y</a><b/><c><d>t</d></c>\n</r>"),
              expected);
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

// Attribute values expanded from entities count towards the expansion bound for a
// handler of bytes as for one of UTF-16 text: both stop at the same start tag.
TEST(SaxReaderBytes, AttributeValuesAreBoundedAsForUtf16)
{
    std::string xml = "<!DOCTYPE r [<!ENTITY big \"" + std::string(100000, 'x') + "\">]><r>";
    for (int i = 0; i < 3000; ++i)
        xml += "<e a='&big;' b='&big;'/>";
    xml += "</r>";
    struct Wide : ISaxHandler
    {
        int starts = 0;
        void StartElement(std::u16string_view, std::u16string_view, std::u16string_view,
                          const Attributes&) override
        {
            ++starts;
        }
    } wide;
    struct Bytes : ISaxHandler, Utf8Events
    {
        using ISaxHandler::Characters;
        using ISaxHandler::EndElement;
        using ISaxHandler::EndElementWithText;
        using ISaxHandler::StartElement;
        int starts = 0;
        void StartElement(const Utf8Name&, const Utf8Attributes&) override { ++starts; }
        void EndElement(const Utf8Name&) override {}
        void Characters(std::string_view) override {}
        void EndElementWithText(std::string_view, const Utf8Name&) override {}
    } bytes;
    const ParseResult a = SaxReader(wide).ParseMemory(xml);
    const ParseResult b = SaxReader(bytes).ParseMemory(xml);
    EXPECT_EQ(a.status, ParseStatus::Failed);
    EXPECT_EQ(b.status, ParseStatus::Failed);
    ASSERT_FALSE(b.errors.empty());
    EXPECT_EQ(b.errors[0].code, kErrorExpansionLimit);
    EXPECT_GT(bytes.starts, 1);
    EXPECT_LT(bytes.starts, 3001);
    EXPECT_EQ(wide.starts, bytes.starts);
}

// Text from entities in elements whose start tags a handler holds back counts towards
// the expansion bound as any other text.
TEST(SaxReaderBytes, HeldTextIsBoundedAsAnyText)
{
    std::string xml = "<!DOCTYPE r [<!ENTITY big \"" + std::string(100000, 'x') + "\">]><r>";
    for (int i = 0; i < 3000; ++i)
        xml += "<a>&big;</a>";
    xml += "</r>";
    PlacedRecorder recorder(true, true);
    SaxReader reader(recorder);
    recorder.reader = &reader;
    const ParseResult result = reader.ParseMemory(xml);
    EXPECT_EQ(result.status, ParseStatus::Failed);
    ASSERT_FALSE(result.errors.empty());
    EXPECT_EQ(result.errors[0].code, kErrorExpansionLimit);
}

// Readers made one after another on a thread share what libxml2 needs for a parse: a
// reader reads as one on a thread of its own, whatever kind of handler the reader before
// had and however its last parse ended (a namespace left open, a DTD, a handler
// exception, more names than the shared dictionary keeps).
TEST(SaxReaderBytes, AReaderAfterAnotherOnItsThreadReadsAsTheFirst)
{
    std::string many = "<m>";
    for (int i = 0; i < 5000; ++i)
        many += "<n" + std::to_string(i) + "/>";
    many += "</m>";
    const std::string befores[] = {
        "<a xmlns:p='urn:p'><p:b>",
        "<!DOCTYPE r [<!ENTITY e 'one'><!ATTLIST r xmlns:p CDATA #FIXED 'urn:p'>]><r>&e;</r>",
        "<r><x/></r>", // the holding handler throws at "x"
        many,
    };
    const std::string read = "<p:r xmlns:p='urn:p' a='1'><p:e>t &amp; u</p:e><n7/>&e;</p:r>";
    enum Kind
    {
        kWide,
        kBytes,
        kHolding
    };
    const auto events = [](Kind kind, const std::string& document) {
        Recorder wide;
        ByteRecorder bytes;
        PlacedRecorder holding(true, true);
        ISaxHandler& handler = kind == kWide    ? static_cast<ISaxHandler&>(wide)
                               : kind == kBytes ? static_cast<ISaxHandler&>(bytes)
                                                : static_cast<ISaxHandler&>(holding);
        SaxReader reader(handler);
        holding.reader = &reader;
        std::vector<std::string> seen;
        try {
            const ParseResult result = reader.ParseMemory(document);
            seen.push_back(std::to_string(static_cast<int>(result.status)));
            for (const ErrorInfo& e : result.errors)
                seen.push_back(std::to_string(e.code) + " " + std::to_string(e.line) + ":" +
                               std::to_string(e.column));
        } catch (const HandlerException&) {
            seen.push_back("handler exception");
        }
        for (const auto* list : {&wide.events, &bytes.events, &holding.events})
            seen.insert(seen.end(), list->begin(), list->end());
        return seen;
    };
    for (const Kind second : {kWide, kBytes, kHolding}) {
        std::vector<std::string> alone;
        std::thread([&] { alone = events(second, read); }).join();
        for (const Kind first : {kWide, kBytes, kHolding})
            for (const std::string& before : befores) {
                SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second) + " after " +
                             before.substr(0, 30));
                std::vector<std::string> after;
                std::thread([&] {
                    events(first, before);
                    after = events(second, read);
                }).join();
                EXPECT_EQ(after, alone);
            }
    }
}

// A handler that keeps tags in a run, as a reader of runs does: every tag but those of
// "open" elements and what lies inside them, which it takes as they come, asking for
// their text; outside them it asks for the text `outside`. Its tag calls keep nothing:
// each hands the run over first, and each tag of the run is written down as if it had
// come by the call, with the place kept for it. Text is written down as it comes: no tag
// may wait in the run while the handler takes text. With `runs` false it has no run and
// every tag comes by the call.
class RunRecorder : public ISaxHandler, public Utf8Events
{
public:
    using ISaxHandler::Characters;
    using ISaxHandler::EndElement;
    using ISaxHandler::EndElementWithText;
    using ISaxHandler::StartElement;

    RunRecorder(bool runs, TextDelivery outside) : m_outside(outside)
    {
        SetTextDelivery(outside);
        m_run.open = true;
        if (runs) {
            m_run.Make();
            SetTagRun(&m_run);
        }
    }
    std::vector<std::string> events;
    std::size_t kept = 0; // of the tags, those that came in the run
    SaxReader* reader = nullptr;

    bool KeepsTag(const Utf8Name& name) override { return name.qName != "open"; }
    bool PlayTagRun() override
    {
        Play();
        return true;
    }
    void StartElement(const Utf8Name& name, const Utf8Attributes& attributes) override
    {
        Play();
        ++m_run.depth;
        if (name.qName == "open" && m_run.liveDepth == 0)
            m_run.liveDepth = m_run.depth;
        Start(name, attributes, reader->CurrentPlace());
    }
    void EndElement(const Utf8Name& name) override
    {
        Play();
        if (m_run.depth-- == m_run.liveDepth)
            m_run.liveDepth = 0;
        End(name, reader->CurrentPlace());
    }
    void Characters(std::string_view text) override
    {
        Add("text:" + std::string(text), reader->CurrentPlace());
    }
    void EndElementWithText(std::string_view text, const Utf8Name& name) override
    {
        Characters(text);
        EndElement(name);
    }
    void EndDocument() override
    {
        Play();
        Add("end, depth " + std::to_string(m_run.depth), reader->CurrentPlace());
    }
    void Error(const ErrorInfo& error) override
    {
        Play();
        Add("error:" + U8(error.message), {error.line, error.column});
    }

private:
    void Play()
    {
        for (const Utf8TagRun::Tag& tag : std::span(m_run.tags.get(), m_run.tagCount)) {
            if (tag.count < 0)
                End(*tag.name, tag.place);
            else
                Start(*tag.name, Utf8Attributes(m_run.items.get() + tag.firstItem, tag.count), tag.place);
        }
        kept += m_run.tagCount;
        m_run.Clear();
    }
    void Start(const Utf8Name& name, const Utf8Attributes& attributes, SaxReader::Place place)
    {
        std::string tag = "<" + std::string(name.qName) + " {" + std::string(name.uri) + "}";
        for (int i = 0; i < attributes.Count(); ++i)
            tag += " " + std::string(attributes.Name(i).qName) + "=" + std::string(attributes.Value(i));
        Add(tag, place);
        if (name.qName == "open")
            SetTextDelivery(TextDelivery::All);
    }
    void End(const Utf8Name& name, SaxReader::Place place)
    {
        Add("</" + std::string(name.qName), place);
        if (name.qName == "open")
            SetTextDelivery(m_outside);
    }
    void Add(const std::string& line, SaxReader::Place place)
    {
        events.push_back(line + " @" + std::to_string(place.line) + ":" + std::to_string(place.column));
    }
    TextDelivery m_outside;
    Utf8TagRun m_run;
};

std::vector<std::string> RunEvents(RunRecorder& recorder, const std::string& document)
{
    SaxReader reader(recorder);
    recorder.reader = &reader;
    for (int parse = 0; parse < 2; ++parse) { // the second with the names of the first
        recorder.events.clear();
        const ParseResult result = reader.ParseMemory(document, InputEncoding::Utf8);
        recorder.events.push_back("status " + std::to_string(static_cast<int>(result.status)));
    }
    return recorder.events;
}

// The tags that the reader adds to a handler's run itself are those the calls would have
// brought, each with its place, its attributes and their values: beside tags of every
// kind that the reader leaves to the calls (a namespace declared, more attributes than it
// remembers, values larger than the run's room, an element taken live with its text),
// with runs that fill up and are handed over, in a document that ends well and in one
// that ends in an error; none where the handler takes text. The depth that the reader
// counts with the tags it adds is the depth the calls count.
TEST(SaxReaderBytes, TagsKeptInARunAreTheTagsOfTheCalls)
{
    std::string body;
    for (int i = 0; i < 1600; ++i) {
        body += "<e a='" + std::to_string(i) + "' b='x&amp;y&#233;&#x10000;' c='" +
                std::string(static_cast<std::size_t>(i % 80), 'v') + "'";
        if (i % 9 == 0)
            body += " d1='1' d2='2' d3='3' d4='4' d5='5' d6='6' d7='7' d8='8'";
        if (i % 97 == 5)
            body += " big='" + std::string(Utf8TagRun::kBytes + 616, 'w') + "'";
        body += i % 2 ? "/>" : "><f g=''/></e>";
        if (i % 53 == 7)
            body += "<k:n xmlns:k='urn:k' k:a='1'><e a='in'/></k:n>";
        if (i % 61 == 3)
            body += "<open a='1'>text <e a='inside'/> more</open>";
        body += i % 7 ? "" : "\n  ";
    }
    for (const std::string& document : {"<r>\n" + body + "\n</r>", "<r>" + body + "<e a='1'></r>"}) {
        for (const TextDelivery outside : {TextDelivery::None, TextDelivery::NoBlanks, TextDelivery::All}) {
            RunRecorder inRuns(true, outside);
            RunRecorder byCalls(false, outside);
            EXPECT_EQ(RunEvents(inRuns, document), RunEvents(byCalls, document));
            if (outside == TextDelivery::None) {
                EXPECT_GT(inRuns.kept, 1000u); // two parses of over a thousand tags, most kept
            }
        }
    }
}

} // namespace
