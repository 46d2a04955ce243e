/*
 * Runs whole reads through the front readers, from strings, files, a byte array and a BSTR, and
 * checks what comes out: raised information, error, progress and end events, the abort flag and
 * what the handlers saw. CatalogReader passes parse events to a CatalogImpl it owns, and
 * SplitReader adds a second handler and switches between the two in the middle of a parse. The
 * later tests use readers without such an implementation, which take events in hooks of a derived
 * class or through bound events. Logs and counters add up over repeated reads of one reader.
 */
#include "markwell_TestSupport.h"

#include <markwell_xmlhelpers.h>
#include <markwell_xmlreader.h>
#include <markwell_xmlreaderwrapper.h>

#include <gtest/gtest.h>

#include <kelmar/testing/Files.h>

#include <string>
#include <vector>

namespace {

using Markwell::XMLView;
using InfoPtr = Lexmoor::ReaderBase::InfoPtr;

std::string Narrow(const XMLView& text)
{
    return std::string(text.c_str(), text.c_str() + text.Length());
}

class CatalogReader;

// <Catalog><Item/>...</Catalog>: "Item" and "Stop" have handlers, "Abort" aborts,
// anything else is an unrecognized element.
class CatalogImpl : public Markwell::XMLReaderImplBase
{
public:
    explicit CatalogImpl(Markwell::XMLReaderWrapper* reader) : XMLReaderImplBase(reader)
    {
        // Catalog needs a start handler even though it does nothing: without one the element would
        // reach DoStartElement and be raised as unrecognized.
        RegisterStartElementHandler(u"Catalog", [](XMLReaderImplBase*, const auto&) {});
        RegisterEndElementHandler(u"Catalog", [](XMLReaderImplBase*) {});
        RegisterStartElementHandler(
            u"Item", [](XMLReaderImplBase* self, const Markwell::XMLAttributesPtr& a) {
                if (a->Find(u"id") < 0)
                    Markwell::ErrAttributeMissing(u"Item", u"id");
                static_cast<CatalogImpl*>(self)->seen.push_back(Narrow(a->GetValue(a->Find(u"id"))));
            });
        RegisterEndElementHandler(u"Item", [](XMLReaderImplBase*) {});
        RegisterStartElementHandler(u"Stop", [](XMLReaderImplBase*, const auto&) {});
        RegisterEndElementHandler(u"Stop", [](XMLReaderImplBase* self) {
            static_cast<CatalogImpl*>(self)->m_nCompletionStatus = 2;
        });
    }

    void DoCharacters(const XMLView&) override {}
    void DoStartDocument() override {}
    void DoEndDocument() override {}
    void DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                        Markwell::XMLAttributesPtr) override;
    // Has to stay silent: the end of an element whose start was refused comes here too, and with
    // errors not thrown a report here would add another error for kx:Item.
    void DoEndElement(const XMLView&, const XMLView&, const XMLView&) override {}

    std::vector<std::string> seen;
};

class CatalogReader : public Markwell::XMLReaderWrapper
{
public:
    CatalogReader()
    {
        m_pImpl.reset(new CatalogImpl(this));
        // The end count is bound for every CatalogReader, while the error and progress events are
        // bound only by tests that ask, so the others run with those events unassigned.
        OnEnd.Bind<CatalogReader, &CatalogReader::Ended>(this);
    }
    CatalogImpl& Impl() { return static_cast<CatalogImpl&>(*m_pImpl); }
    void ListenForErrors() { OnError.Bind<CatalogReader, &CatalogReader::Errored>(this); }
    void ListenForProgress() { OnProgress.Bind<CatalogReader, &CatalogReader::Progressed>(this); }

    int ends = 0;
    std::vector<std::string> errors;
    std::vector<long long> progress;

private:
    void Ended(Lexmoor::ReaderBase*) { ++ends; }
    void Errored(Lexmoor::ReaderBase*, int line, int column, const InfoPtr& info)
    {
        errors.push_back(std::to_string(line) + ":" + std::to_string(column) + " " + info->GetMessage());
    }
    void Progressed(Lexmoor::ReaderBase*, long long position, long long, long long maximum)
    {
        // Each event adds two numbers to one flat list, position then maximum; the middle argument
        // is left out.
        progress.insert(progress.end(), {position, maximum});
    }
};

void CatalogImpl::DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                                 Markwell::XMLAttributesPtr)
{
    // Abort does not come back to this function: the abort test counts no error, which it would if
    // control went on to ErrUnrecognizedElement.
    if (Narrow(qName) == "Abort") {
        Faulter::Abort();
    }
    Markwell::ErrUnrecognizedElement(qName);
}

using Reader = Holdwell::AutoObjectBase<CatalogReader>;

// The information of the error a read raises.
InfoPtr RaisedInfo(const std::function<void()>& read)
{
    return KelmarTest::Raised(read);
}

class XMLReaderFrame : public ::testing::Test
{
protected:
    Textura::StringT<char16_t> File(const char* name, const std::string& content) const
    {
        KelmarTest::WriteFile(m_Folder.Path(name), content);
        const std::string path = m_Folder.Path(name).string();
        // Each char of the path becomes one UTF-16 unit, with no UTF-8 decoding, so the path has
        // to be plain ASCII.
        return Textura::StringT<char16_t>(std::u16string(path.begin(), path.end()).c_str());
    }

    KelmarTest::TemporaryFolder m_Folder{"markwell"};
};

TEST_F(XMLReaderFrame, AHookErrorIsRaisedAfterTheParseWithLineColumnAndTheURL)
{
    std::string xml = "<Catalog>\n";
    for (int line = 2; line < 12; ++line)
        xml += "<Item id='" + std::to_string(line) + "'/>\n";
    xml += "  <Item/>\n</Catalog>\n";
    const auto url = File("c.xml", xml);
    Reader reader;
    const InfoPtr info = RaisedInfo([&] { reader.ReadFromURL(url); });
    const auto* error = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(info.Get());
    ASSERT_NE(nullptr, error);
    EXPECT_STREQ("Missing attribute 'id' for element 'Item'.", error->GetMessage());
    EXPECT_EQ(12, error->GetLine());
    EXPECT_EQ(8, error->GetPos());
    // A hook error carries no parser code, so this is 0. The context is the URL for a file read
    // and the text itself for a string read, as the next test shows.
    EXPECT_EQ(0, error->GetErrorCode());
    EXPECT_EQ(Narrow(XMLView(url)), std::string(error->GetContext().c_str()));
    EXPECT_EQ(1, reader.ends);
    EXPECT_EQ(1, reader.GetErrorCount());
}

TEST_F(XMLReaderFrame, AParserErrorCarriesTheParsersCodeAndPosition)
{
    Reader reader;
    const InfoPtr info = RaisedInfo([&] { reader.ReadFromString(u"<Catalog>\n<Item id='1'></Catalog>"); });
    const auto* error = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(info.Get());
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(2, error->GetLine());
    EXPECT_NE(0, error->GetErrorCode());
    EXPECT_EQ("<Catalog>\n<Item id='1'></Catalog>", std::string(error->GetContext().c_str()));
    EXPECT_EQ((std::vector<std::string>{"1"}), reader.Impl().seen);
}

TEST_F(XMLReaderFrame, WithThrowErrorsOffEveryErrorReachesTheEvent)
{
    Reader reader;
    // With this off, an error in a hook costs only that element: the parse goes on to Item 3, and
    // the read returns true in spite of two errors.
    reader.m_bThrowErrors = false;
    reader.ListenForErrors();
    EXPECT_TRUE(
        reader.ReadFromString(u"<Catalog><Item/><kx:Item xmlns:kx='urn:k'/><Item id='3'/></Catalog>"));
    // Both columns are those of the '/' of an empty element, counted from 1: the first Item covers
    // columns 10 to 16, kx:Item columns 17 to 43.
    EXPECT_EQ((std::vector<std::string>{"1:15 Missing attribute 'id' for element 'Item'.",
                                        "1:42 Unrecognized element 'kx:Item'."}),
              reader.errors);
    EXPECT_EQ((std::vector<std::string>{"3"}), reader.Impl().seen);
    vosk::ArrayT<Textura::StringT<char16_t>> messages;
    reader.GetErrorMessages(messages);
    ASSERT_EQ(2, messages.Count());
    EXPECT_EQ(Textura::StringT<char16_t>(u"Unrecognized element 'kx:Item'."), messages[1]);
}

TEST_F(XMLReaderFrame, AWarningRaisesOnlyWithThrowWarnings)
{
    class Warner : public Markwell::XMLReader
    {
    public:
        void DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                            Markwell::XMLAttributesPtr) override
        {
            // The copy ends in a terminator, which %s needs, whereas a view is a pointer with a
            // length; the copy lives until the call is over.
            Warning(u"odd element %s", Textura::StringT<char16_t>(qName).c_str());
        }
    };
    Holdwell::AutoObjectBase<Warner> reader;
    EXPECT_TRUE(reader.ReadFromString(u"<a/>"));
    reader.m_bThrowWarnings = true;
    const InfoPtr info = RaisedInfo([&] { reader.ReadFromString(u"<a/>"); });
    ASSERT_TRUE(info);
    EXPECT_STREQ("odd element a", info->GetMessage());
}

TEST_F(XMLReaderFrame, AnAbortReturnsTrueAndStillEnds)
{
    Reader reader;
    // An abort is not treated as a failure: the result stays true, no error is counted, and Item 2
    // never reaches its handler.
    EXPECT_TRUE(reader.ReadFromString(u"<Catalog><Item id='1'/><Abort/><Item id='2'/></Catalog>"));
    EXPECT_TRUE(reader.IsAborted());
    EXPECT_EQ(1, reader.ends);
    EXPECT_EQ(0, reader.GetErrorCount());
    EXPECT_EQ((std::vector<std::string>{"1"}), reader.Impl().seen);
}

TEST_F(XMLReaderFrame, ABSTRIsReadInPlace)
{
    Reader reader;
    const BSTR text = SysAllocString(u"<Catalog><Item id='b'/></Catalog>");
    EXPECT_TRUE(reader.ReadFromBSTR(text));
    EXPECT_EQ(0, reader.CalcEndLineCountInBSTR(text));
    SysFreeString(text);
    EXPECT_EQ((std::vector<std::string>{"b"}), reader.Impl().seen);
}

// A file's line feeds are counted as bytes, or as UTF-16 units after the byte order
// mark, also where they fall on either side of the pieces the file is read in.
TEST_F(XMLReaderFrame, CountsTheLineFeedsOfAFileAsBytesOrAsUTF16Units)
{
    const std::string bom = "\xFF\xFE";
    // The first line feed is byte 65535 and the second byte 65536, counted from 0, so a piece of
    // 65536 bytes ends between them. In the wide text, 2 bytes of mark and 65532 of filler put one
    // whole unit at 65534 and the next at 65536.
    std::string atPieceEnd(65535, 'a');
    atPieceEnd += "\n\n";
    std::string wideAcross = bom + std::string(65532, 'b');
    wideAcross += std::string("\n\0\n\0", 4);
    // Without the two-byte mark each 0x0A byte counts, even after a lone 0xFF. With it only a
    // whole unit 0x000A counts: the bytes 0A 01 form U+010A and add nothing, nor does a single
    // 0x0A left at the end. The 600 in a row would come out as 88 if a tally wrapped at 256.
    const struct
    {
        const char* what;
        std::string content;
        int expected;
    } cases[] = {
        {"empty", "", 0},
        {"no line feed", "<Catalog/>", 0},
        {"line feeds and CR LF", "<a>\n<b/>\r\n</a>\n", 3},
        {"line feeds on both sides of a piece's end", atPieceEnd, 2},
        {"more line feeds in a row than a byte counts", std::string(600, '\n') + "<a/>", 600},
        {"UTF-16 line feeds", bom + std::string("<\0a\0>\0\n\0\n\0", 10), 2},
        {"UTF-16: a 0x0A byte of another unit", bom + std::string("\x0A\x01\n\0", 4), 1},
        {"UTF-16: a last odd byte", bom + std::string("\n\0\n", 3), 1},
        {"UTF-16 units on both sides of a piece's end", wideAcross, 2},
        {"one byte of a byte order mark", "\xFF\n", 1},
    };
    Reader reader;
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, reader.CalcEndLineCountInFile(File("lines.xml", c.content))) << c.what;
    // A file that cannot be opened gives 0 and raises nothing, unlike ReadFromURL.
    EXPECT_EQ(0, reader.CalcEndLineCountInFile(u"/nonexistent/markwell/lines.xml"));
}

TEST_F(XMLReaderFrame, CompletionStatusTwoStopsTheParseAndIsResetAfterIt)
{
    Reader reader;
    EXPECT_TRUE(reader.ReadFromString("<Catalog><Item id='1'/><Stop/><Item id='2'/></Catalog>"));
    EXPECT_TRUE(reader.IsAborted());
    // The status is already back at 0 when the read returns, so a caller recognizes the stop by
    // IsAborted.
    EXPECT_EQ(0, reader.Impl().GetCompletionStatus());
    EXPECT_EQ((std::vector<std::string>{"1"}), reader.Impl().seen);
}

TEST_F(XMLReaderFrame, ProgressEveryHundredElementsAndAtTheEnd)
{
    std::string xml = "<Catalog>\n";
    for (int i = 0; i < 250; ++i)
        xml += "<Item id='x'/>\n";
    xml += "</Catalog>\n";
    Reader reader;
    reader.ListenForProgress();
    EXPECT_TRUE(reader.ReadFromByteArray(xml.data(), static_cast<int>(xml.size())));
    EXPECT_EQ((std::vector<long long>{101, 252, 201, 252, 252, 252}), reader.progress);
}

TEST_F(XMLReaderFrame, SchemaValidationReportsEveryViolationAndGoesOn)
{
    const auto schema = File("c.xsd", R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="Catalog"><xs:complexType><xs:sequence>
    <xs:element name="Item" maxOccurs="unbounded"><xs:complexType>
      <xs:attribute name="id" type="xs:int" use="required"/>
    </xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>)");
    const auto url = File("v.xml", "<Catalog><Item id='1'/><Item id='x'/><Item id='y'/></Catalog>");
    Reader reader;
    reader.ListenForErrors();
    // Nothing is raised here: the result false and the two error events tell of the violations, x
    // and y not being of type xs:int. The handler runs for those items all the same, so seen has
    // all three ids.
    EXPECT_FALSE(reader.ValidateFromURL(url, schema, u""));
    EXPECT_EQ(2u, reader.errors.size());
    EXPECT_EQ(2, reader.GetErrorCount());
    EXPECT_EQ((std::vector<std::string>{"1", "x", "y"}), reader.Impl().seen);
}

TEST_F(XMLReaderFrame, HostileInputFailsCleanly)
{
    const auto secret = File("secret.txt", "TOP-SECRET");
    const std::string path = Narrow(XMLView(secret));
    // This entity names a local file; the file's content must not show up in the message, nor may
    // the handler for Item run.
    const std::u16string xxe = u"<!DOCTYPE Catalog [<!ENTITY x SYSTEM 'file://" +
                               std::u16string(path.begin(), path.end()) +
                               u"'>]><Catalog><Item id='&x;'/></Catalog>";
    // Each later entity holds ten references to the one before it, so eleven levels over 'ha'
    // would make 10^11 copies. The digit alone repeats at 1 and 11; the added letter keeps a1B and
    // a1L apart, and a1L is the last one, used in the document.
    std::u16string laughs = u"<!DOCTYPE Catalog [<!ENTITY a0 'ha'>";
    for (int i = 1; i < 12; ++i) {
        const std::u16string n = u"a" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                                 std::u16string(1, static_cast<char16_t>(u'A' + i));
        laughs += u"<!ENTITY " + n + u" '";
        const std::u16string prev =
            i == 1 ? u"a0"
                   : u"a" + std::u16string(1, static_cast<char16_t>(u'0' + (i - 1) % 10)) +
                         std::u16string(1, static_cast<char16_t>(u'A' + i - 1));
        for (int k = 0; k < 10; ++k)
            laughs += u"&" + prev + u";";
        laughs += u"'>";
    }
    laughs += u"]><Catalog><Item id='&a1L;'/></Catalog>";
    for (const std::u16string& hostile : {xxe, laughs}) {
        Reader reader;
        const InfoPtr info =
            RaisedInfo([&] { reader.ReadFromString(XMLView(hostile.data(), int(hostile.size()))); });
        ASSERT_TRUE(info);
        EXPECT_EQ(std::string::npos, std::string(info->GetMessage()).find("TOP-SECRET"));
        EXPECT_TRUE(reader.Impl().seen.empty());
        EXPECT_EQ(1, reader.ends);
    }
}

TEST_F(XMLReaderFrame, AMissingFileIsRaisedBeforeAnyEvent)
{
    Reader reader;
    // The file written is x; the name read has a suffix added and does not exist. The failure
    // comes before the parse starts, so there is no end event, while a failed parse gives one.
    EXPECT_NE("<nothing raised>",
              MarkwellTest::Raised([&] { reader.ReadFromURL(File("x", "") + u"-missing"); }));
    EXPECT_EQ(0, reader.ends);
}

// <Catalog> whose <Nested> stretches go to a second handler of the front reader: it
// records what it sees, fails on <Bad/>, stops the parse on <Halt/>, and reports
// status 1 when its <Nested> ends.
class NestedImpl : public Markwell::XMLReaderImplBase
{
public:
    explicit NestedImpl(Markwell::XMLReaderWrapper* reader) : XMLReaderImplBase(reader) {}
    void DoCharacters(const XMLView& text) override { seen.push_back("text " + Narrow(text)); }
    void DoStartDocument() override {}
    void DoEndDocument() override {}
    void DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                        Markwell::XMLAttributesPtr) override
    {
        if (Narrow(qName) == "Bad")
            Markwell::ErrUnrecognizedElement(qName);
        seen.push_back("<" + Narrow(qName));
        ++m_nDepth;
    }
    // For an Item inside Nested the depth goes 1, 2, 1, 0, and only the last end sets status 1.
    // Halt leaves the depth as it is, since status 2 ends the parse anyway.
    void DoEndElement(const XMLView&, const XMLView&, const XMLView& qName) override
    {
        if (Narrow(qName) == "Halt")
            m_nCompletionStatus = 2;
        else if (--m_nDepth == 0)
            m_nCompletionStatus = 1;
    }
    void Reset() override
    {
        XMLReaderImplBase::Reset();
        // A read cut short by Bad or Halt leaves the depth above 0; without this line the next
        // Nested would start too high and its end would never bring the depth to 0.
        m_nDepth = 0;
        ++resets;
    }

    std::vector<std::string> seen;
    int resets = 0;

private:
    int m_nDepth = 0;
};

class SplitReader : public CatalogReader
{
public:
    SplitReader() : m_Nested(this) {}

    void DoStartElement(const XMLView& uri, const XMLView& local, const XMLView& qName,
                        Markwell::XMLAttributesPtr attributes) override
    {
        // The switch comes first so that the start of Nested itself goes to the second handler,
        // which has to count it for the depth.
        if (Narrow(qName) == "Nested")
            SetCurrentHandler(&m_Nested);
        CatalogReader::DoStartElement(uri, local, qName, attributes);
    }
    void DoEndElement(const XMLView& uri, const XMLView& local, const XMLView& qName) override
    {
        // The end is passed on first, because m_Nested has status 1 only once it has handled the
        // end of Nested. Reset then clears status and depth for the next stretch, and a null
        // handler makes the reader's own implementation current again.
        CatalogReader::DoEndElement(uri, local, qName);
        if (GetCurrentHandler() == &m_Nested && m_Nested.GetCompletionStatus() == 1) {
            m_Nested.Reset();
            SetCurrentHandler(nullptr);
        }
    }

    NestedImpl m_Nested;
};

TEST_F(XMLReaderFrame, ASecondHandlerTakesAStretchAndHandsBack)
{
    Holdwell::AutoObjectBase<SplitReader> reader;
    EXPECT_TRUE(reader.ReadFromString(
        u"<Catalog><Item id='1'/><Nested><Item id='n'>t</Item></Nested><Item id='2'/></Catalog>"));
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), reader.Impl().seen);
    EXPECT_EQ((std::vector<std::string>{"<Nested", "<Item", "text t"}), reader.m_Nested.seen);
    EXPECT_EQ(1, reader.m_Nested.resets); // handing back; the read ended with it no longer current
}

TEST_F(XMLReaderFrame, EveryReadEndsWithTheOwnHandlerCurrent)
{
    Holdwell::AutoObjectBase<SplitReader> reader;
    EXPECT_NE("<nothing raised>", MarkwellTest::Raised([&] {
                  reader.ReadFromString(u"<Catalog><Nested><Bad/></Nested></Catalog>");
              }));
    // The read raised while m_Nested was current, and this reset came from the end of the read, as
    // DoEndElement never saw status 1.
    EXPECT_EQ(1, reader.m_Nested.resets);
    EXPECT_TRUE(reader.ReadFromString(u"<Catalog><Item id='3'/></Catalog>"));
    EXPECT_EQ((std::vector<std::string>{"3"}), reader.Impl().seen);
    EXPECT_EQ((std::vector<std::string>{"<Nested"}), reader.m_Nested.seen);

    // Status 2 of the second handler stops the parse as the own handler's does.
    EXPECT_TRUE(reader.ReadFromString(u"<Catalog><Nested><Halt/></Nested><Item id='4'/></Catalog>"));
    EXPECT_TRUE(reader.IsAborted());
    EXPECT_EQ((std::vector<std::string>{"3"}), reader.Impl().seen);
    EXPECT_TRUE(reader.ReadFromString(u"<Catalog><Item id='5'/></Catalog>"));
    EXPECT_EQ((std::vector<std::string>{"3", "5"}), reader.Impl().seen);
}

// A reader that takes the parser's events directly gets the events, and what it
// raises or asks for reaches the reading frame as through the hooks.
class DirectReader : public Markwell::DirectXMLReader<DirectReader>
{
public:
    // Text right before an end tag comes with that end in HandleEndElementWithText; text before a
    // start tag goes to HandleCharacters, and an end without text to HandleEndElement.
    DirectReader() { SetTextDelivery(kAllTextJoinedWithEnd); }

    template <class List>
    void HandleStartElement(std::u16string_view, std::u16string_view, std::u16string_view qName,
                            const List& attributes)
    {
        if (qName == u"Bad")
            Markwell::ErrUnrecognizedElement(View(qName));
        log.push_back("<" + Narrow(View(qName)) + " " + std::to_string(attributes.Count()));
        // Halt is recorded before the abort, so its start is in the log but its end is not; Bad
        // raises before its line is written and leaves no entry.
        if (qName == u"Halt")
            HandleAbort();
    }
    void HandleEndElement(std::u16string_view, std::u16string_view, std::u16string_view qName)
    {
        log.push_back("</" + Narrow(View(qName)));
    }
    void HandleEndElementWithText(std::u16string_view text, std::u16string_view, std::u16string_view,
                                  std::u16string_view qName)
    {
        log.push_back(Narrow(View(text)) + "</" + Narrow(View(qName)));
    }
    void HandleCharacters(std::u16string_view text) { log.push_back("[" + Narrow(View(text)) + "]"); }

    std::vector<std::string> log;

private:
    static XMLView View(std::u16string_view text)
    {
        return XMLView(text.data(), static_cast<int>(text.size()));
    }
};

TEST(XMLReader, FinalHooksTakeTheEventsDirectly)
{
    const struct
    {
        const char16_t* xml;
        std::vector<std::string> log;
        std::string raised; // a part of the message, or nothing raised
        bool aborted;
    } cases[] = {
        {u"<r a='1'>x<c>y &amp; z</c></r>", {"<r 1", "[x]", "<c 0", "y & z</c", "</r"}, "", false},
        {u"<r><Bad/></r>", {"<r 0"}, "Unrecognized element 'Bad'", false},
        {u"<r><Halt/><c/></r>", {"<r 0", "<Halt 0"}, "", true},
    };
    for (const auto& c : cases) {
        Holdwell::AutoObjectBase<DirectReader> reader;
        // The empty string stands for no raise. When the read does raise, control leaves the
        // lambda before EXPECT_TRUE can judge a result.
        const std::string raised =
            KelmarTest::RaisedTextOr([&] { EXPECT_TRUE(reader.ReadFromString(c.xml)); }, "");
        EXPECT_EQ(c.log, reader.log);
        if (c.raised.empty())
            EXPECT_EQ("", raised);
        else
            EXPECT_NE(std::string::npos, raised.find(c.raised)) << raised;
        EXPECT_EQ(c.aborted, reader.IsAborted());
    }
}

// Records the events of the event reader.
class EventLog
{
public:
    void Start(Markwell::XMLReader*, const XMLView& uri, const XMLView& local, const XMLView& qName,
               Markwell::XMLAttributesPtr attributes)
    {
        log.push_back("<" + Narrow(qName) + " " + Narrow(local) + " {" + Narrow(uri) + "} " +
                      std::to_string(attributes->Count()));
    }
    void End(Markwell::XMLReader* reader, const XMLView&, const XMLView&, const XMLView& qName)
    {
        log.push_back("</" + Narrow(qName));
        reader->Error(u"%s at the end", u"reported");
    }
    void Text(Markwell::XMLReader*, const XMLView& text) { log.push_back("text " + Narrow(text)); }
    void Failed(Lexmoor::ReaderBase*, int line, int column, const InfoPtr& info)
    {
        log.push_back(std::to_string(line) + ":" + std::to_string(column) + " " + info->GetMessage());
    }

    std::vector<std::string> log;
};

TEST(XMLReader, FiresTheEventsAssignedAndReportsWithThePosition)
{
    EventLog events;
    Holdwell::AutoObjectBase<Markwell::XMLReader> reader;
    reader.OnStartElement.Bind<EventLog, &EventLog::Start>(&events);
    reader.OnEndElement.Bind<EventLog, &EventLog::End>(&events);
    reader.OnCharacters.Bind<EventLog, &EventLog::Text>(&events);
    reader.OnError.Bind<EventLog, &EventLog::Failed>(&events);
    EXPECT_TRUE(reader.ReadFromString(u"<kx:a xmlns:kx='urn:k' b='1'>t</kx:a>"));
    // The namespace declaration counts as an attribute, which makes 2 with b. The document is 37
    // characters long, and column 38 is the one just past the end tag, where the parser stands
    // when the hook reports.
    EXPECT_EQ((std::vector<std::string>{"<kx:a a {urn:k} 2", "text t", "</kx:a", "1:38 reported at the end"}),
              events.log);
}

// The text delivery asked for reaches the parser, holds for later reads and may be
// changed by a hook for the text that follows.
TEST(XMLReader, PassesOverTheTextItIsToldToIgnore)
{
    // Blank text stands before a, before b, inside b and after b; only a holds more than blanks.
    const char16_t* xml = u"<r>\n  <a> x </a>\n  <b> </b>\n</r>";
    struct Texts
    {
        void Start(Markwell::XMLReader* reader, const XMLView&, const XMLView&, const XMLView& qName,
                   Markwell::XMLAttributesPtr)
        {
            if (Narrow(qName) == "b")
                reader->SetTextDelivery(Markwell::XMLReader::kAllText);
        }
        void Text(Markwell::XMLReader*, const XMLView& text) { log.push_back("[" + Narrow(text) + "]"); }
        std::vector<std::string> log;
    } texts;
    Holdwell::AutoObjectBase<Markwell::XMLReader> reader;
    reader.OnCharacters.Bind<Texts, &Texts::Text>(&texts);
    reader.SetTextDelivery(Markwell::XMLReader::kNoText);
    EXPECT_TRUE(reader.ReadFromString(xml));
    EXPECT_TRUE(reader.ReadFromString(xml));
    EXPECT_EQ(std::vector<std::string>{}, texts.log);
    reader.SetTextDelivery(Markwell::XMLReader::kNoBlankText);
    EXPECT_TRUE(reader.ReadFromString(xml));
    EXPECT_EQ(std::vector<std::string>{"[ x ]"}, texts.log);
    reader.OnStartElement.Bind<Texts, &Texts::Start>(&texts);
    EXPECT_TRUE(reader.ReadFromString(xml));
    // The first entry is left from the read before. In this read the blanks before b are still
    // dropped; from the start of b on, its single blank and the line feed after it come through.
    EXPECT_EQ((std::vector<std::string>{"[ x ]", "[ x ]", "[ ]", "[\n]"}), texts.log);
}

// Text joined with the end reaches a reader that takes it in no hook of its own as the
// joined text and then the end; an abort asked for in the text leaves the end out.
TEST(XMLReader, JoinedTextWithTheEndComesAsTextThenTheEnd)
{
    struct Events
    {
        void End(Markwell::XMLReader*, const XMLView&, const XMLView&, const XMLView& qName)
        {
            log.push_back("</" + Narrow(qName));
        }
        void Text(Markwell::XMLReader* reader, const XMLView& text)
        {
            log.push_back("[" + Narrow(text) + "]");
            // The abort is asked for while the end of c is still to be delivered after this text,
            // so that end and all that follows stay out of the log.
            if (Narrow(text) == "stop")
                reader->HandleAbort();
        }
        std::vector<std::string> log;
    };
    const struct
    {
        const char16_t* xml;
        std::vector<std::string> log;
    } cases[] = {
        {u"<r>a &amp; b<c/>d \u00e9</r>", {"[a & b]", "</c", "[d \xE9]", "</r"}},
        {u"<r><c>stop</c><d>x</d></r>", {"[stop]"}},
    };
    for (const auto& c : cases) {
        Events events;
        Holdwell::AutoObjectBase<Markwell::XMLReader> reader;
        reader.OnEndElement.Bind<Events, &Events::End>(&events);
        reader.OnCharacters.Bind<Events, &Events::Text>(&events);
        reader.SetTextDelivery(Markwell::XMLReader::kAllTextJoinedWithEnd);
        EXPECT_TRUE(reader.ReadFromString(c.xml));
        EXPECT_EQ(c.log, events.log);
    }
}

} // namespace
