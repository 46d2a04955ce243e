/*
 * Checks the text that XMLDocWriter produces, largely by comparing it with strings spelled out
 * here down to line ends and indentation. The tests build small documents, pass them to the writer
 * through a file, a narrow or wide stream, the begin, content and end calls, or a document's
 * WriteToXMLBlob, and examine what comes out. The expected texts build on one another:
 * kDocumentElement and kContentInfo go into CompleteText, while kEveryKindBlob is the reference
 * for the three blob tests. Because the content information holds the current time, the tests that
 * compare it keep a FixedClock alive while they write. Further tests cover index terms, collected
 * definitions, recovery after an error and reference counting.
 */
#include "kelmardoc_XMLWriterSupport.h"

#include <kelmardoc_clock.h>
#include <kelmardoc_indexterms.h>
#include <kelmardoc_persistentindexterm.h>
#include <kelmardoc_xmldocwriter.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace KelmarDocTest;
using KelmarDoc::XMLDocWriter;

// The library's clock stands at 15 March 2024, 9:30, for the life of a scope.
class FixedClock
{
public:
    // The setter hands back the function it replaces, and the destructor puts that one back.
    // Nested scopes therefore have to end in reverse order, as locals do.
    FixedClock() : m_Previous(KelmarDoc::SetCurrentDateTimeFunction(&Now)) {}
    ~FixedClock() { KelmarDoc::SetCurrentDateTimeFunction(m_Previous); }
    // A copy would restore the previous function a second time, at the end of its own life, so
    // copying is ruled out.
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

private:
    // Static, so that its address can be passed as a plain function. The content information shows
    // this moment as 15.03.2024 09:30:00.
    static Chronel::DateTime Now() { return At(2024, 3, 15, 9, 30); }

    KelmarDoc::CurrentDateTimeFunction m_Previous;
};

// A persistent index term whose properties the test sets directly.
class TestIndexTerm : public Holdwell::UnknownImplBase, public KelmarDoc::IIndexTerm
{
public:
    using IndexTermActiveEnum = KelmarDoc::IndexTermActiveEnum;
    using IndexTermKindEnum = KelmarDoc::IndexTermKindEnum;

    static Holdwell::CoPtr<KelmarDoc::IIndexTerm> Create(const String& value, const String& label)
    {
        // The fields are set while the pointer still has the concrete type, since the returned
        // pointer exposes the interface alone.
        auto* term = new Holdwell::UnknownImplT<TestIndexTerm>();
        term->m_Value = value;
        term->m_Label = label;
        return Holdwell::CoPtr<KelmarDoc::IIndexTerm>(term);
    }

    // The comparisons answer a fixed 1, so no term counts as equal to anything through them. What
    // the tests expect of a term's XML depends on the values that the getters return.
    int CompareContent(const Holdwell::CoPtrC<IIndexTerm>&) const override { return 1; }
    int CompareContent(const Holdwell::CoPtrC<KelmarDoc::IIndexTermProperties>&) const override { return 1; }
    int CompareDisplayLabel(const LightString&) const override { return 1; }
    int CompareIndexDefID(const String&) const override { return 1; }
    int CompareTermLocation(const LightString&) const override { return 1; }
    int CompareTermValue(const LightString&) const override { return 1; }
    Holdwell::CoPtr<IIndexTerm> CreateClone() const override { return {}; }
    IndexTermActiveEnum GetActive() const override { return m_Active; }
    int GetContentHashValue() const override { return 0; }
    String GetDisplayLabel() const override { return m_Label; }
    bool GetDisplayLabelIsEmpty() const override { return m_Label.IsEmpty(); }
    KelmarDef::DocKey GetDocKey() const override { return m_DocKey; }
    String GetIndexDefID() const override { return m_IndexDefID; }
    IndexTermKindEnum GetKind() const override { return m_Kind; }
    Holdwell::AutoPtr<KelmarDoc::Document> GetOwnerDocument() const override { return {}; }
    int GetTermAdjacency() const override { return m_Adjacency; }
    String GetTermLocation() const override { return m_Location; }
    String GetTermValue() const override { return m_Value; }
    bool GetTermValueIsEmpty() const override { return m_Value.IsEmpty(); }
    void SetActive(IndexTermActiveEnum active) override { m_Active = active; }
    void SetDisplayLabel(const String& label) override { m_Label = label; }
    void SetDocKey(const KelmarDef::DocKey& key) override { m_DocKey = key; }
    void SetIndexDefID(const String& id) override { m_IndexDefID = id; }
    void SetKind(IndexTermKindEnum kind) override { m_Kind = kind; }
    void SetOwnerDocument(KelmarDoc::Document*) override {}
    void SetTermAdjacency(int adjacency) override { m_Adjacency = adjacency; }
    void SetTermLocation(const String& location) override { m_Location = location; }
    void SetTermValue(const String& value) override { m_Value = value; }
    void ToggleActive() override {}
    void ToggleKind() override {}
    bool ValidTargetIndex(const Holdwell::AutoPtrC<KelmarDef::IndexDef>&) const override { return true; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // An interface that AnswerInterface declines is reported as E_NOINTERFACE.
        return Holdwell::AnswerInterface<KelmarDoc::IIndexTerm>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }

private:
    String m_Value;
    String m_Label;
    String m_Location;
    String m_IndexDefID;
    KelmarDef::DocKey m_DocKey;
    // With these defaults, adjacency 0, active and automatic, a term is written without Adjacency,
    // Permission and Manual. A test that wants one of those attributes has to set the property
    // first.
    int m_Adjacency = 0;
    IndexTermActiveEnum m_Active = KelmarDoc::itaActive;
    IndexTermKindEnum m_Kind = KelmarDoc::itkAutomatic;
};

using WriterPtr = Holdwell::AutoPtr<XMLDocWriter>;
using NarrowStream = Holdwell::CoPtr<Streams::TextWriteStreamT<char>>;

// The declaration stands on the DocumentSet element when there is one, and can stand on a Document
// element otherwise, so both expectations share this text.
const std::string kNamespace = "xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\"";

WriterPtr NewWriter()
{
    // The returned pointer owns the writer. In a call such as NewWriter()->WriteToFile(...) the
    // temporary keeps it alive until the whole expression has ended.
    return WriterPtr(new XMLDocWriter(false));
}

// The smallest document: a root block with its key field.
const std::string kDocumentElement = "<kx:Document DocKey=\"FOND    00000001\">\r\n"
                                     "    <kx:Block Type=\"FOND\">\r\n"
                                     "      <kx:Field Type=\"KEY\" Value=\"1\"/>\r\n"
                                     "    </kx:Block>\r\n"
                                     "  </kx:Document>";

// Title, Abstract, Generator and SourceDocument are absent here because a new writer has no text
// for them; Format and CreationDate appear without being set.
const std::string kContentInfo = "  <kx:ContentInfo>\r\n"
                                 "    <kx:Format>KELMAR-DOC1-XML</kx:Format>\r\n"
                                 "    <kx:CreationDate>15.03.2024 09:30:00</kx:CreationDate>\r\n"
                                 "  </kx:ContentInfo>\r\n";

std::string CompleteText(const std::string& encoding)
{
    // The two spaces before kDocumentElement indent its first line only. Its later lines already
    // carry the indentation they have inside a set, which is why the constant does not fit a
    // document written alone.
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\r\n<kx:DocumentSet " + kNamespace +
           ">\r\n" + kContentInfo + "  " + kDocumentElement + "\r\n</kx:DocumentSet>";
}

// The text after a byte order mark FF FE, as UTF-16 little-endian units narrowed to
// their low bytes (the fixtures are ASCII).
std::string FromUtf16(const std::string& bytes)
{
    std::string text;
    // Starting at 2 skips the byte order mark, and testing i + 1 keeps the read within the string
    // when it is empty or has an odd length. For example, FF FE 3C 00 gives "<". A unit with a
    // high byte other than 0 becomes '?', so it shows up as a difference in the comparison.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i + 1] == 0 ? bytes[i] : '?';
    return text;
}

TEST(XMLDocWriter, WritesAFileWithTheDefaultFrameInBothEncodings)
{
    const KelmarTest::PinnedLocale locale(1031);
    // Has to be in place before the first write, because the expected CreationDate is this clock's
    // time.
    const FixedClock clock;
    const DocumentPtr document = NewWriterDocument();
    KelmarTest::TemporaryFolder folder("kelmardoc-xmldoc");

    const std::string utf8 = folder.Path("doc8.xml").string();
    NewWriter()->WriteToFile(String(Textura::StringT<char>(utf8.c_str())), document, Markwell::XMLUTF8);
    // The file begins with the three-byte UTF-8 mark, which the stream tests do not expect in
    // their output.
    EXPECT_EQ(KelmarTest::ReadFile(utf8), "\xEF\xBB\xBF" + CompleteText("UTF-8"));

    const std::string utf16 = folder.Path("doc16.xml").string();
    NewWriter()->WriteToFile(String(Textura::StringT<char>(utf16.c_str())), document, Markwell::XMLUTF16);
    const std::string bytes = KelmarTest::ReadFile(utf16);
    // Stops the test here if the file is shorter than its mark, since the following lines take the
    // first two bytes for granted.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(FromUtf16(bytes), CompleteText("UTF-16"));

    // The value 7 names neither encoding used above, and the writer must refuse it with an
    // assertion. The call reuses the first path, which does no harm because that file has already
    // been compared.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  NewWriter()->WriteToFile(String(Textura::StringT<char>(utf8.c_str())), document,
                                           static_cast<Markwell::XMLEncoding>(7));
              })),
              "encoding == XMLUTF8");
}

TEST(XMLDocWriter, WritesALoneDocumentToAWideStreamAndACompleteTextToANarrowOne)
{
    const KelmarTest::PinnedLocale locale(1031);
    const FixedClock clock;
    const DocumentPtr document = NewWriterDocument();
    const WriterPtr writer = NewWriter();

    const Streams::DynamicMemTextWriteStreamWPtr wide = Streams::DynamicMemTextWriteStreamW::Create();
    // A wide stream receives the document element alone, without declaration, set or content
    // information, so its indentation starts at the left margin.
    writer->Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(wide), document);
    EXPECT_EQ(Text(wide->GetString()), "<kx:Document DocKey=\"FOND    00000001\">\r\n"
                                       "  <kx:Block Type=\"FOND\">\r\n"
                                       "    <kx:Field Type=\"KEY\" Value=\"1\"/>\r\n"
                                       "  </kx:Block>\r\n"
                                       "</kx:Document>");

    // The same call on a narrow stream adds the complete frame. The type of the stream decides
    // this, as no option of the writer has changed in between.
    EXPECT_EQ(Utf8Text([&](const NarrowStream& s) { writer->Write(s, document); }), CompleteText("UTF-8"));

    // Through the sink interface, the same.
    const Holdwell::CoPtr<KelmarDoc::IDocumentWriter> sink(writer.Get(), true);
    EXPECT_EQ(Utf8Text([&](const NarrowStream& s) { sink->Write(s, document); }), CompleteText("UTF-8"));

    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { writer->Write(NarrowStream(), document); })),
              "!pStream.IsEmpty()");
    // Utf8Text supplies a valid stream here, so the assertion that is raised concerns the empty
    // document and not the stream.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [&] { Utf8Text([&](const NarrowStream& s) { writer->Write(s, DocumentPtr()); }); })),
              "!pDoc.IsEmpty()");
    // WriteContent needs a stream opened by an earlier begin call. This writer has by now finished
    // several writes and failed in others, so the assertion also shows that none of them left a
    // current stream behind.
    EXPECT_EQ(
        KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { writer->WriteContent(document, false); })),
        "!m_pXMLWriteStream.IsEmpty()");
}

TEST(XMLDocWriter, FramesASetOfDocumentsAsItsOptionsSay)
{
    const KelmarTest::PinnedLocale locale(1031);
    const FixedClock clock;
    const DocumentPtr first = NewWriterDocument(u"1");
    const DocumentPtr second = NewWriterDocument(u"2");
    // Each call uses a new writer, so options set for one variant do not leak into the next. The
    // setup runs before BeginWriteUTF8, so the options are in place before any output.
    const auto set = [&](const std::function<void(XMLDocWriter&)>& setup) {
        return Utf8Text([&](const NarrowStream& s) {
            const WriterPtr writer = NewWriter();
            setup(*writer);
            // With true the output starts with the XML declaration; TermXML passes false and
            // expects none.
            writer->BeginWriteUTF8(s, true);
            writer->WriteContent(first, false);
            // The flag is true for the second document only. Without a set element, it is this
            // document that carries the namespace declaration, while the first, written with
            // false, has none.
            writer->WriteContent(second, true);
            writer->EndWrite();
        });
    };

    const std::string noSet = set([](XMLDocWriter& w) { w.m_bWriteDocumentSet = false; });
    // The search text ends in a space, so it finds a Document element but would not stop at
    // "<kx:DocumentSet". Without the set, the content information moves one level out and loses
    // two spaces of indentation.
    EXPECT_EQ(noSet.substr(0, noSet.find("<kx:Document ")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<kx:ContentInfo>\r\n"
              "  <kx:Format>KELMAR-DOC1-XML</kx:Format>\r\n"
              "  <kx:CreationDate>15.03.2024 09:30:00</kx:CreationDate>\r\n"
              "</kx:ContentInfo>\r\n")
        << noSet;
    EXPECT_TRUE(Has(noSet, "<kx:Document " + kNamespace + " DocKey=\"FOND    00000002\">")) << noSet;

    const std::string bare = set([](XMLDocWriter& w) {
        w.m_bWriteDocumentSet = false;
        w.m_bWriteContentInfo = false;
    });
    // With both frame parts off, the first document follows the declaration directly. The
    // declaration has 38 characters and its line end two, so both sides come to 40.
    EXPECT_EQ(bare.find("<kx:Document DocKey=\"FOND    00000001\">"), bare.find("\r\n") + 2) << bare;

    const std::string described = set([](XMLDocWriter& w) {
        w.m_strTitle = String(u"Bestand & Co");
        w.m_strAbstract = String(u"Auszug");
        w.m_strGenerator = String(u"Kelmar");
        w.m_strSourceDocument = String(u"quelle.xml");
    });
    // The elements keep this order whatever the order of assignment: Generator was set after
    // Abstract, yet Format stands between them. The ampersand in the title has to come out
    // escaped.
    EXPECT_TRUE(Has(described, "  <kx:ContentInfo>\r\n"
                               "    <kx:Title>Bestand &amp; Co</kx:Title>\r\n"
                               "    <kx:Abstract>Auszug</kx:Abstract>\r\n"
                               "    <kx:Format>KELMAR-DOC1-XML</kx:Format>\r\n"
                               "    <kx:Generator>Kelmar</kx:Generator>\r\n"
                               "    <kx:CreationDate>15.03.2024 09:30:00</kx:CreationDate>\r\n"
                               "    <kx:SourceDocument>quelle.xml</kx:SourceDocument>\r\n"
                               "  </kx:ContentInfo>\r\n"))
        << described;
    // The extended information is off unless a test sets m_bWriteExtendedInfo.
    EXPECT_FALSE(Has(described, "ExtendedInfo"));
}

TEST(XMLDocWriter, CountsMoreThanTenFieldsOfADocumentAndLetsAnEventAddAttributes)
{
    const DocumentPtr document = NewWriterDocument();                                    // KEY
    const BlockPtr series = AddWriterBlock(document->GetRootBlock(), u"FOND.SER", u"2"); // KEY
    for (int i = 0; i < 8; ++i)
        series->CreateChildField(u"T", String(u"t"));
    // Two key fields and eight T fields make exactly 10, the largest count that is not written. If
    // the helpers began to add other fields, this would stop the test before the boundary checks
    // became meaningless.
    ASSERT_EQ(document->GetFieldCount(), 10);
    const WriterPtr writer = NewWriter();
    // Returns the start tag of the document alone, from "<kx:Document " up to and including the
    // next '>'. Each call writes the document again with the same writer, so a change made to the
    // document in between is visible.
    const auto start = [&] {
        const std::string xml = Utf8Text([&](const NarrowStream& s) { writer->Write(s, document); });
        const std::size_t at = xml.find("<kx:Document ");
        return xml.substr(at, xml.find('>', at) - at + 1);
    };
    EXPECT_EQ(start(), "<kx:Document DocKey=\"FOND    00000001\">");
    series->CreateChildField(u"T", String(u"t"));
    // The eleventh field crosses the limit, and the attribute gives the full count of the
    // document, including the fields of nested blocks.
    EXPECT_EQ(start(), "<kx:Document DocKey=\"FOND    00000001\" FieldsCount=\"11\">");

    // Persistent index terms are counted the same way: ten are not, eleven are.
    const auto addTerm = [&](int i) {
        KelmarDoc::IIndexTermPtr term;
        KelmarDoc::PersistentIndexTerm::Create(term, false);
        // The number makes the values differ, from "term0" to "term10", so no two of the added
        // terms are alike.
        term->SetTermValue(String(u"term") + Textura::StringT<char16_t>(std::to_string(i).c_str()));
        document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(term));
    };
    for (int i = 0; i < 10; ++i)
        addTerm(i);
    ASSERT_EQ(document->GetPersistentIndexTermsCount(), 10);
    EXPECT_EQ(start(), "<kx:Document DocKey=\"FOND    00000001\" FieldsCount=\"11\">");
    addTerm(10);
    // IndexTermsCount comes before FieldsCount, although the fields crossed their limit first.
    EXPECT_EQ(start(), "<kx:Document DocKey=\"FOND    00000001\" IndexTermsCount=\"11\" FieldsCount=\"11\">");

    struct Handler
    {
        void Add(XMLDocWriter* sender, const KelmarDoc::DocumentPtrC& document)
        {
            // The event comes while the start tag is still open, so the handler can add an
            // attribute through the writer's current stream. It lands after the attributes that
            // the writer adds itself.
            sender->GetStream()->WriteAttribute(u"Origin", document->GetKey().GetText());
        }
    } handler;
    // The handler is bound by its address, so it has to outlive every write that can raise the
    // event.
    writer->OnDocumentAttributesWriting.Bind<Handler, &Handler::Add>(&handler);
    EXPECT_EQ(start(), "<kx:Document DocKey=\"FOND    00000001\" IndexTermsCount=\"11\" FieldsCount=\"11\" "
                       "Origin=\"FOND    00000001\">");
}

std::string TermXML(const Holdwell::CoPtr<KelmarDoc::IIndexTerm>& term)
{
    // With the declaration, the set and the content information all switched off, the result is
    // the term's element and nothing else. A term that writes nothing gives an empty string, which
    // the case "neither" relies on.
    return Utf8Text([&](const NarrowStream& s) {
        const WriterPtr writer = NewWriter();
        writer->m_bWriteDocumentSet = false;
        writer->m_bWriteContentInfo = false;
        writer->BeginWriteUTF8(s, false);
        writer->Write(Holdwell::CoPtrC<KelmarDoc::IIndexTerm>(term));
        writer->EndWrite();
    });
}

TEST(XMLDocWriter, WritesEachAttributeOfAnIndexTermOnlyUnderItsCondition)
{
    const auto term = [](const char16_t* value, const char16_t* label) {
        return TestIndexTerm::Create(String(value), String(label));
    };
    // Sets every property that can lead to an attribute. An inactive term is written as
    // Permission="0" and a manual one as Manual="true"; the other cases leave both at their
    // defaults and expect neither attribute.
    const auto full = term(u"Rom", u"Roma");
    full->SetTermLocation(String(u"A[0]"));
    full->SetDocKey(KelmarDef::DocKey(String(u"FOND    00000001")));
    full->SetIndexDefID(String(u"IDX"));
    full->SetTermAdjacency(3);
    full->SetActive(KelmarDoc::itaInactive);
    full->SetKind(KelmarDoc::itkManual);
    // Label and value are equal here, so a Display attribute cannot hide what the adjacency does.
    // The value -1 is left out just as the default 0 is in the other cases.
    const auto negative = term(u"v", u"v");
    negative->SetTermAdjacency(-1);
    // The table pins two rules. Value is written when it is not empty, and Display when the label
    // differs from the value in its exact characters. So "Rom" with an empty label gives
    // Display="", an empty value with "Roma" gives Display alone, and two empty texts give no
    // element at all.
    const struct
    {
        const char* name;
        Holdwell::CoPtr<KelmarDoc::IIndexTerm> term;
        std::string expected;
    } cases[] = {
        {"label equals value", term(u"Rom", u"Rom"), "<kx:IndexTerm Value=\"Rom\"/>"},
        {"label differs in case", term(u"Rom", u"ROM"), "<kx:IndexTerm Value=\"Rom\" Display=\"ROM\"/>"},
        // Canonically equivalent texts, which a linguistic comparison calls equal.
        {"label composed otherwise", term(u"Caf\u00e9", u"Cafe\u0301"),
         "<kx:IndexTerm Value=\"Caf\xC3\xA9\" Display=\"Cafe\xCC\x81\"/>"},
        {"label without value", term(u"", u"Roma"), "<kx:IndexTerm Display=\"Roma\"/>"},
        {"value without label", term(u"Rom", u""), "<kx:IndexTerm Value=\"Rom\" Display=\"\"/>"},
        {"neither", term(u"", u""), ""},
        {"adjacency below 1", negative, "<kx:IndexTerm Value=\"v\"/>"},
        {"everything", full,
         "<kx:IndexTerm Value=\"Rom\" Display=\"Roma\" Location=\"A[0]\" DocKey=\"FOND    00000001\" "
         "IndexDefID=\"IDX\" Adjacency=\"3\" Permission=\"0\" Manual=\"true\"/>"},
    };
    // The name of the case goes into the message, since the expected texts alone would not tell
    // which entry failed.
    for (const auto& c : cases)
        EXPECT_EQ(TermXML(c.term), c.expected) << c.name;
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([] { TermXML(Holdwell::CoPtr<KelmarDoc::IIndexTerm>()); })),
              "!pIndexTerm.IsEmpty()");
}

// The ids of the definitions of one group of the extended information, sorted.
std::vector<std::string> DefinitionIDs(const std::string& xml, const std::string& group,
                                       const std::string& element)
{
    // The search includes the closing '>' of the tag. A group that is missing gives an empty list,
    // which then differs from the ids the test expects.
    const std::size_t begin = xml.find("<kx:" + group + ">");
    const std::size_t end = xml.find("</kx:" + group + ">");
    std::vector<std::string> ids;
    if (begin == std::string::npos || end == std::string::npos)
        return ids;
    // The trailing space separates an element from its group: "<kx:Tag " does not match
    // "<kx:Tags>".
    const std::string marker = "<kx:" + element + " ";
    // The loop also ends when there is no further match, because npos is the largest value and so
    // never below end.
    for (std::size_t at = xml.find(marker, begin); at < end; at = xml.find(marker, at + 1)) {
        // Skips the four characters of ID=" to reach the id itself, which runs to the next quote.
        // From <kx:Tag ID="KEY" this takes KEY. The element has to carry such an attribute.
        const std::size_t id = xml.find("ID=\"", at) + 4;
        ids.push_back(xml.substr(id, xml.find('"', id) - id));
    }
    // Sorting makes the comparison independent of the order of writing. Duplicates stay in the
    // list, so a definition written twice still makes a test fail.
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(XMLDocWriter, CollectsEachDefinitionUsedOnceAndOnlyThoseOfFieldsThatTheBlocksLetThrough)
{
    const DocumentPtr first = NewWriterDocument(u"1");
    const BlockPtr root = first->GetRootBlock();
    root->SetChildFieldValue(u"A", String(u"a"));
    root->CreateChildField(u"T", String());     // examined, then left out as empty
    root->CreateChildField(u"C", String(u"c")); // foreign
    root->CreateChildField(u"B", String(u"b")); // sensitive
    const BlockPtr series = AddWriterBlock(root, u"FOND.SER", u"2");
    series->SetChildFieldValue(u"A", String(u"a"));
    // DATE occurs nowhere else in these documents, and this one field is hierarchical. Its absence
    // from the expected tags shows that such a field does not bring in its definition.
    series->CreateChildField(u"DATE", String(u"1950"))->SetHierarchical(true);
    const DocumentPtr second(new KelmarDoc::Document(false));
    // This document has another root definition and no key field. Written alone it uses tag A
    // only, which the last two checks build on.
    second->CreateRootBlock(BlockDef(u"OTH", WriterDefinitions()))->SetChildFieldValue(u"A", String(u"o"));
    const DocumentPtr third = NewWriterDocument(u"3");

    const WriterPtr writer = NewWriter();
    writer->m_bWriteExtendedInfo = true;
    // Turns off sensitive fields, so B must be missing from the tags as well as C, which is
    // foreign.
    writer->m_bWriteSensitiveData = false;
    const auto write = [&](const std::vector<DocumentPtr>& documents) {
        return Utf8Text([&](const NarrowStream& s) {
            writer->BeginWriteUTF8(s, true);
            for (const DocumentPtr& document : documents)
                writer->WriteContent(document, false);
            writer->EndWrite();
        });
    };
    const std::string xml = write({first, second, third});
    // T is listed although its field is empty and left out of the document, because the writer had
    // already looked at it. A and KEY occur in several blocks and are listed once.
    EXPECT_EQ(DefinitionIDs(xml, "Tags", "Tag"), (std::vector<std::string>{"A", "KEY", "T"})) << xml;
    EXPECT_EQ(DefinitionIDs(xml, "Segments", "Segment"), (std::vector<std::string>{"ARCH", "OTHER"}));
    const auto count = [&](const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = xml.find(part); at != std::string::npos; at = xml.find(part, at + 1))
            ++n;
        return n;
    };
    // Three documents lead to two definitions, since the first and the third share theirs.
    EXPECT_EQ(count("<kx:DocumentDef "), 2u);
    EXPECT_EQ(count("<kx:BlockDef ID=\"FOND\""), 1u);
    EXPECT_EQ(count("<kx:BlockDef ID=\"OTH\""), 1u);
    // The extended information follows the last document directly and stays inside the set. If the
    // sequence were missing, find would return npos, which is not less than any position, so the
    // check would fail.
    EXPECT_LT(xml.find("</kx:Document>\r\n  <kx:ExtendedInfo>"), xml.find("</kx:DocumentSet>"));

    // Each write starts its collection afresh.
    const std::string again = write({second});
    // The writer is the same as before, yet KEY and T are gone, as the second document does not
    // use them.
    EXPECT_EQ(DefinitionIDs(again, "Tags", "Tag"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(DefinitionIDs(again, "Segments", "Segment"), (std::vector<std::string>{"OTHER"}));
}

TEST(XMLDocWriter, AFailedWriteRestoresTheStreamAndLeavesWithItsOwnError)
{
    const DocumentPtr document = NewWriterDocument();
    const WriterPtr writer = NewWriter();
    struct Failing
    {
        // The key field of the document is enough to raise the event, so each write below fails
        // partway, after the document has been started.
        void Fail(XMLDocWriter*, const KelmarDoc::FieldPtrC&) { Faulter::ThrowException("handler failed"); }
    } failing;
    writer->OnFieldAttributesWriting.Bind<Failing, &Failing::Fail>(&failing);

    const Streams::DynamicMemTextWriteStreamAPtr before = Streams::DynamicMemTextWriteStreamA::Create();
    // Opens an outer write that stays open. The writes below go to other streams and must give
    // this one back when they fail.
    writer->BeginWriteUTF8(NarrowStream(before), false);
    // Holding a reference keeps the stream alive, so the address compared later cannot belong to a
    // new object that took its place in memory.
    const Holdwell::RefPtr<Markwell::XMLWriteStream> current = writer->GetStream();
    // The text must be the handler's own, not that of some later error raised while the write is
    // being unwound.
    EXPECT_EQ(
        KelmarTest::RaisedText([&] { Utf8Text([&](const NarrowStream& s) { writer->Write(s, document); }); }),
        "handler failed");
    EXPECT_EQ(writer->GetStream().Get(), current.Get());
    // The wide path is checked separately, as it writes a different frame.
    EXPECT_EQ(KelmarTest::RaisedText([&] {
                  writer->Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(
                                    Streams::DynamicMemTextWriteStreamW::Create()),
                                document);
              }),
              "handler failed");
    EXPECT_EQ(writer->GetStream().Get(), current.Get());

    KelmarTest::TemporaryFolder folder("kelmardoc-xmldoc");
    const std::string path = folder.Path("failed.xml").string();
    // For a file, too, the handler's error must come through. What the file holds afterwards is
    // not checked.
    EXPECT_EQ(KelmarTest::RaisedText([&] {
                  writer->WriteToFile(String(Textura::StringT<char>(path.c_str())), document,
                                      Markwell::XMLUTF8);
              }),
              "handler failed");
}

TEST(XMLDocWriter, AnswersItsOneInterfaceOverItsOwnCount)
{
    const WriterPtr writer = NewWriter();
    // Passing true lets the sink hold a reference of its own, which the count of 2 below includes.
    const Holdwell::CoPtr<KelmarDoc::IDocumentWriter> sink(writer.Get(), true);
    void* object = nullptr;
    EXPECT_EQ(sink->QueryInterface(uuidT<IUnknown>::uuid(), &object), S_OK);
    EXPECT_EQ(object, static_cast<IUnknown*>(sink.Get()));
    // A successful query hands out a counted reference. Without this release and the one after the
    // second query, the count at the end would be too high.
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(sink->QueryInterface(uuidT<KelmarDoc::IDocumentWriter>::uuid(), &object), S_OK);
    EXPECT_EQ(object, static_cast<void*>(sink.Get()));
    static_cast<IUnknown*>(object)->Release();
    // Fills the variable with something other than null, so the check after the failed query
    // proves that the call itself cleared it.
    object = &object;
    EXPECT_EQ(sink->QueryInterface(uuidT<KelmarDoc::IIndexTerm>::uuid(), &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(writer->GetRefCount_(), 2); // the writer's pointer and the sink share one count
    EXPECT_TRUE(writer->IsThreadSafe());
}

// An independent parser reads what the writer wrote: Python's DOM gives back the
// attribute values exactly, characters beyond U+FFFF included, and sees U+FFFD where
// the value held a character that XML forbids.
TEST(XMLDocWriter, WritesFilesThatAnIndependentParserReadsBack)
{
    // Tries the interpreter together with the module it needs. If the command fails, the test is
    // skipped and not reported as a failure.
    if (std::system("python3 -c 'import xml.dom.minidom' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    const DocumentPtr document = NewWriterDocument();
    const BlockPtr root = document->GetRootBlock();
    // An XML parser turns raw line ends and tabs in an attribute into spaces. They come back
    // unchanged only if the writer puts them out as character references. The last character lies
    // beyond U+FFFF and takes two UTF-16 units.
    root->SetChildFieldValue(u"A",
                             String(u"line 1\r\nline 2\ttab & <tag> \"quoted\" 'single' \U0001D11E end"));
    root->SetChildFieldValue(u"B", String(u"bell\x07here"));
    AddWriterBlock(root, u"FOND.SER", u"2")->SetChildFieldValue(u"A", String(u"\u00c4rger"));
    const std::string expected =
        "[[\"FOND\", \"KEY\", \"1\"], "
        "[\"FOND\", \"A\", \"line 1\\r\\nline 2\\ttab & <tag> \\\"quoted\\\" 'single' "
        "\\ud834\\udd1e end\"], "
        "[\"FOND\", \"B\", \"bell\\ufffdhere\"], "
        "[\"SER\", \"KEY\", \"2\"], [\"SER\", \"A\", \"\\u00c4rger\"]]";
    KelmarTest::TemporaryFolder folder("kelmardoc-xmldoc");
    for (const Markwell::XMLEncoding encoding : {Markwell::XMLUTF8, Markwell::XMLUTF16}) {
        const std::string path = folder.Path(encoding == Markwell::XMLUTF8 ? "u8.xml" : "u16.xml").string();
        NewWriter()->WriteToFile(String(Textura::StringT<char>(path.c_str())), document, encoding);
        // The Python code stands in double quotes for the shell and so uses single quotes inside.
        // For every field it prints the type of the enclosing element, its own type and its value,
        // in document order.
        const std::string command =
            "python3 -c \"import sys,json,xml.dom.minidom as m; d=m.parse(sys.argv[1]); "
            "print(json.dumps([[f.parentNode.getAttribute('Type'), f.getAttribute('Type'), "
            "f.getAttribute('Value')] "
            "for f in d.getElementsByTagName('kx:Field')]))\" " +
            path + " > " + path + ".out";
        // On failure the message shows the XML file, which is what the parser could not read.
        ASSERT_EQ(std::system(command.c_str()), 0) << KelmarTest::ReadFile(path);
        std::string read = KelmarTest::ReadFile(path + ".out");
        // Removes the line end that print adds, which is not part of the expected text.
        while (!read.empty() && (read.back() == '\n' || read.back() == '\r'))
            read.pop_back();
        EXPECT_EQ(read, expected) << (encoding == Markwell::XMLUTF8 ? "UTF-8" : "UTF-16");
    }
}

// A document with a field of every kind the writers tell apart, stamps on its blocks,
// and markup characters, line ends, forbidden and non-ASCII characters in its values.
DocumentPtr EveryKindDocument()
{
    const DocumentPtr document = NewWriterDocument();
    const BlockPtr root = document->GetRootBlock();
    StampRoot(root);
    root->CreateChildField(u"A", String(u"<tag a=\"1\"> & ; 'q' ]]> --"));
    root->CreateChildField(u"A", String(u"Gr\u00f6\u00dfe \u2013 \u6771\u4eac \U0001F600"));
    root->CreateChildField(u"A", String(u"line one\r\nline two\ttab\nlast"));
    // These are three characters that XML does not allow: a control character, a noncharacter and
    // a lone surrogate. Each is written as one U+FFFD, while the text around them stays.
    root->CreateChildField(u"A", String(u"bell\x07 \xFFFE and \xD800 alone"));
    root->CreateChildField(u"A", String(u"  two  spaces  "));
    // The empty A and the empty member M of the group are left out of the XML, whereas the empty P
    // is written as a bare element.
    root->CreateChildField(u"A", String());
    root->CreateChildField(u"P", String());
    root->CreateChildField(u"B", String(u"sensitive"));
    root->CreateChildField(u"C", String(u"foreign"));
    // The hierarchical field is not written, but it still counts in FieldsCount, like the empty A
    // and the foreign C.
    root->CreateChildField(u"A", String(u"up"))->SetHierarchical(true);
    root->CreateChildField(u"DATE", String(u"1950-1960"));
    // Beside the markup, the writer adds value_plain with the bare text, in which the escape \'e9
    // has become é and \par a line end.
    root->CreateChildField(u"RT", String(u"{\\rtf1 Caf\\'e9 {\\b bold}\\par}"));
    const FieldPtr group = root->CreateChildField(u"G", String());
    group->CreateChildField(u"M", String());
    group->CreateChildField(u"N", String(u"n & m"));
    const BlockPtr series = AddWriterBlock(root, u"FOND.SER", u"2");
    // The root block carries the same creation date in the expected text, and the series element
    // shows none.
    series->SetCreationDate(At(2024, 3, 1, 8, 0));
    // A time of midnight is left out: the date appears as 09.04.2024, while the root's dates
    // include their time.
    series->SetChangeDate(At(2024, 4, 9, 0, 0));
    series->SetChangerID(User(u"d\u00f6rte"));
    series->CreateChildField(u"A", String(u"\u00c4rger"));
    AddWriterBlock(series, u"FOND.SER.FILE", u"3");
    return document;
}

// The root has 14 fields: the key, seven A, and one each of P, B, C, DATE, RT and G. The document
// adds the two members of G, two fields of the series and one of the file, which makes 19.
// Literals such as "\x9F" "e" are split because the e would otherwise be read as a further hex
// digit of the escape.
const std::string kEveryKindBlob =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kx:DocumentSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\">\r\n"
    "  <kx:ContentInfo>\r\n"
    "    <kx:Format>KELMAR-DOC1-XML</kx:Format>\r\n"
    "    <kx:CreationDate>15.03.2024 09:30:00</kx:CreationDate>\r\n"
    "  </kx:ContentInfo>\r\n"
    "  <kx:Document DocKey=\"FOND    00000001\" FieldsCount=\"19\">\r\n"
    "    <kx:Block Type=\"FOND\" CreationDate=\"01.03.2024 08:00:00\" CreatorID=\"anna\" "
    "ChangeDate=\"02.03.2024 17:45:00\" ChangerID=\"ben\" OwnerID=\"carl\" FieldsCount=\"14\">\r\n"
    "      <kx:Field Type=\"KEY\" Value=\"1\"/>\r\n"
    "      <kx:Field Type=\"A\" Value=\"&lt;tag a=&quot;1&quot;&gt; &amp; &#x3b; 'q' ]]&gt; --\"/>\r\n"
    "      <kx:Field Type=\"A\" Value=\"Gr\xC3\xB6\xC3\x9F"
    "e \xE2\x80\x93 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80\"/>\r\n"
    "      <kx:Field Type=\"A\" Value=\"line one&#x0d;&#x0a;line two&#x09;tab&#x0a;last\"/>\r\n"
    "      <kx:Field Type=\"A\" Value=\"bell\xEF\xBF\xBD \xEF\xBF\xBD and \xEF\xBF\xBD alone\"/>\r\n"
    "      <kx:Field Type=\"A\" Value=\"  two  spaces  \"/>\r\n"
    "      <kx:Field Type=\"B\" Value=\"sensitive\"/>\r\n"
    "      <kx:Field Type=\"G\">\r\n"
    "        <kx:Field Type=\"N\" Value=\"n &amp; m\"/>\r\n"
    "      </kx:Field>\r\n"
    "      <kx:Field Type=\"RT\" Value=\"{\\rtf1 Caf\\'e9 {\\b bold}\\par}\" "
    "value_plain=\"Caf\xC3\xA9 bold&#x0d;&#x0a;\"/>\r\n"
    "      <kx:Field Type=\"DATE\" Value=\"1950-1960\" ValueMin=\"01/01/1950\" ValueMax=\"31/12/1960\"/>\r\n"
    "      <kx:Field Type=\"P\"/>\r\n"
    "      <kx:Block Type=\"SER\" ChangeDate=\"09.04.2024\" ChangerID=\"d\xC3\xB6rte\">\r\n"
    "        <kx:Field Type=\"KEY\" Value=\"2\"/>\r\n"
    "        <kx:Field Type=\"A\" Value=\"\xC3\x84rger\"/>\r\n"
    "        <kx:Block Type=\"FILE\">\r\n"
    "          <kx:Field Type=\"KEY\" Value=\"3\"/>\r\n"
    "        </kx:Block>\r\n"
    "      </kx:Block>\r\n"
    "    </kx:Block>\r\n"
    "  </kx:Document>\r\n"
    "</kx:DocumentSet>";

// The UTF-16 units of well-formed UTF-8.
std::u16string Widened(const std::string& utf8)
{
    std::u16string units;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many bytes follow: none below 0x80, one below 0xE0, two below
        // 0xF0, otherwise three. The input has to be well formed, as the loop reads those bytes
        // without checking them.
        const int more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        // Keeps the payload bits of the lead byte, five, four or three of them. For C3 B6, 0xC3 &
        // 0x1F is 3, and adding the six bits 0x36 of the second byte gives U+00F6.
        char32_t c = more == 0 ? lead : lead & (0x3F >> more);
        for (int k = 1; k <= more; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<std::size_t>(more) + 1;
        if (c >= 0x10000) {
            // Characters beyond U+FFFF become a surrogate pair. For U+1F600 the remainder is
            // 0xF600, whose upper bits give 0xD83D and whose lower ten bits give 0xDE00.
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    return units;
}

TEST(XMLDocWriter, TheBlobTextOfADocumentOfEveryKindOfFieldIsTheSameByteForByte)
{
    const KelmarTest::PinnedLocale locale(1031);
    const FixedClock clock;
    const DocumentPtr document = EveryKindDocument();
    Textura::StringT<char> narrow;
    document->WriteToXMLBlob(narrow);
    // The string is built with its length and not up to the first null, so a stray null character
    // or extra text at the end would be noticed.
    EXPECT_EQ(std::string(narrow.c_str(), static_cast<std::size_t>(narrow.Length())), kEveryKindBlob);
    // The wide text is the same text but for the encoding its declaration names.
    Textura::StringT<char16_t> wide;
    document->WriteToXMLBlob(wide);
    std::string expected = kEveryKindBlob;
    // The first occurrence of "UTF-8" is the one in the declaration. Five characters are replaced
    // by six, and the rest of the text stays as it is.
    expected.replace(expected.find("UTF-8"), 5, "UTF-16");
    EXPECT_EQ(std::u16string(wide.c_str(), static_cast<std::size_t>(wide.Length())), Widened(expected));
    // A second document written after the first comes out the same.
    Textura::StringT<char> again;
    EveryKindDocument()->WriteToXMLBlob(again);
    EXPECT_EQ(std::string(again.c_str(), static_cast<std::size_t>(again.Length())), kEveryKindBlob);
}

// A clone holds what its original holds, member fields, empty fields and stamps
// included, so it writes the same bytes, but for the changers: a clone's blocks have
// the new document's changer (none here).
TEST(XMLDocWriter, ACloneWritesTheBlobOfItsOriginal)
{
    const KelmarTest::PinnedLocale locale(1031);
    const FixedClock clock;
    const DocumentPtr original = EveryKindDocument();
    const DocumentPtr clone(new KelmarDoc::Document(false));
    // The target document has no root block yet and receives the copied one. The filter is an
    // empty pointer, and the comparison below expects all the content to arrive.
    original->GetRootBlock()->CreateClone(clone, KelmarDoc::IDocumentContentFilterPtrC());
    Textura::StringT<char> narrow;
    clone->WriteToXMLBlob(narrow);
    std::string expected = kEveryKindBlob;
    for (const std::string changer : {" ChangerID=\"ben\"", " ChangerID=\"d\xC3\xB6rte\""}) {
        // Makes sure that the text to be removed is there, because erase throws when it is given
        // npos. The dates of change stay in the expected text, as the clone keeps them.
        ASSERT_NE(expected.find(changer), std::string::npos) << changer;
        expected.erase(expected.find(changer), changer.size());
    }
    EXPECT_EQ(std::string(narrow.c_str(), static_cast<std::size_t>(narrow.Length())), expected);
}

// A thread writes its blobs through streams it keeps: a blob that grew them past what
// is kept, and the writes of the other width, leave the next blob as written alone.
TEST(XMLDocWriter, BlobsWrittenOneAfterAnotherComeOutAsEachAlone)
{
    const KelmarTest::PinnedLocale locale(1031);
    const FixedClock clock;
    const DocumentPtr large = NewWriterDocument();
    // The values alone come to 3000 times 38, or 114000 characters, well above the 65536 that the
    // assertion below asks for.
    for (int i = 0; i < 3000; ++i)
        large->GetRootBlock()->CreateChildField(u"A", String(u"a value of some forty characters, more"));
    Textura::StringT<char> first;
    // Taken before the rounds, this text is the reference for every later blob of the large
    // document, narrow and wide. The fixed clock keeps the creation date equal between them.
    large->WriteToXMLBlob(first);
    ASSERT_GT(first.Length(), 1 << 16);
    const auto text = [](const Textura::StringT<char>& s) {
        return std::string(s.c_str(), static_cast<std::size_t>(s.Length()));
    };
    // The first round writes the small blob right after a large one. The second writes it after a
    // wide blob and another large narrow one, so anything left in a stream by either would show.
    for (int round = 0; round < 2; ++round) {
        Textura::StringT<char> narrow;
        EveryKindDocument()->WriteToXMLBlob(narrow);
        EXPECT_EQ(text(narrow), kEveryKindBlob);
        Textura::StringT<char16_t> wide;
        large->WriteToXMLBlob(wide);
        Textura::StringT<char> largeAgain;
        large->WriteToXMLBlob(largeAgain);
        // This narrow blob follows a wide one of the same document, and must equal the one written
        // before any wide text.
        EXPECT_EQ(text(largeAgain), text(first));
        std::string expected = text(first);
        expected.replace(expected.find("UTF-8"), 5, "UTF-16");
        EXPECT_EQ(std::u16string(wide.c_str(), static_cast<std::size_t>(wide.Length())), Widened(expected));
    }
}

} // namespace
