// The converters of ULD and document XML files into document XML files.
#include "kelmardoc_ULDReaderSupport.h"
#include "kelmardoc_XMLReaderSupport.h"

#include <kelmardoc_uld2xml.h>
#include <kelmardoc_xml2xml.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarDocTest;
using KelmarDoc::ULD2XML;
using KelmarDoc::XML2XML;
using Log = std::vector<std::string>;

const auto kUTF8 = Markwell::XMLUTF8;
const auto kUTF16 = Markwell::XMLUTF16;

KelmarDoc::ULDDocReader::DefinitionSetPtrC Definitions()
{
    // The shared definitions are wrapped in the pointer type that both converters and the XML
    // reader take.
    return KelmarDoc::ULDDocReader::DefinitionSetPtrC(ULDDefinitions());
}

String Name(const std::string& path)
{
    return String(Textura::StringT<char>(path.c_str()));
}

// UTF-16 bytes (little-endian) as UTF-8, for looking at the text.
std::string FromUTF16(const std::string& bytes)
{
    std::u16string units;
    // Joins two bytes, low one first. The casts to unsigned char matter: where char is signed, the
    // byte DF would be widened to a negative number and spoil the upper half of the unit. A single
    // byte left at the end is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       static_cast<unsigned char>(bytes[i + 1]) << 8);
    return Text(String(units.c_str(), static_cast<int>(units.size())));
}

bool WellFormed(const std::string& bytes)
{
    // No encoding is passed, so libxml2 goes by the byte order mark and the XML declaration, as a
    // reader of the file would. Network access and printed messages are switched off; the answer
    // is just whether a document came back.
    xmlDocPtr parsed = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "target.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!parsed)
        return false;
    xmlFreeDoc(parsed);
    return true;
}

// The trees of the documents of a document XML file, read with the XML reader.
Log ReadBack(const std::string& path)
{
    LoggedReader reader;
    // A file that does not read without errors fails the calling test here, before its trees are
    // compared.
    EXPECT_TRUE(reader.reader->ReadFromURL(Name(path), Definitions()));
    Log trees;
    for (const DocumentPtr& document : reader.documents)
        trees.push_back(Tree(KelmarDoc::DocumentPtrC(document)));
    return trees;
}

// The events of a converter, in order.
template <class Converter>
struct Events
{
    // Binds the three events to this object's address, so it must neither be moved nor be
    // destroyed while the converter can still fire them. The word template is needed because the
    // converter's type depends on the template parameter.
    explicit Events(Converter& converter)
    {
        converter.OnBegin.template Bind<Events, &Events::Begin>(this);
        converter.OnEnd.template Bind<Events, &Events::End>(this);
        converter.OnError.template Bind<Events, &Events::Error>(this);
    }
    void Begin(Converter*) { log.push_back("begin"); }
    void End(Converter*) { log.push_back("end"); }
    void Error(Lexmoor::ReaderBase*, int line, int column, const String& message)
    {
        // Position and text go into one string, such as "error 4:1 ...", so that a whole run can
        // be compared as a list.
        log.push_back("error " + std::to_string(line) + ":" + std::to_string(column) + " " + Text(message));
    }
    Log log;
};

// The first document has letters outside ASCII, XML's special characters and a part. In the
// second, the & at the end of a line continues the field R, which gives two occurrences, a and b.
const std::string kTwoDocuments = "blk= DOC\r\nKEY= 1\r\nTI= Gr\x81\xE1"
                                  "e & <more>\r\nblk= PART\r\nKEY= 2\r\n"
                                  "blk= DOC\r\nKEY= 3\r\nR= a &\r\n b\r\n";

TEST(FormatConverters, ConvertsAULDFileIntoUTF8AndUTF16DocumentXML)
{
    const KelmarTest::TemporaryFolder folder("uld2xml");
    const std::string source = folder.Path("in.uld").string();
    KelmarTest::WriteFile(source, kTwoDocuments);
    for (const auto encoding : {kUTF8, kUTF16}) {
        const std::string target = folder.Path(encoding == kUTF8 ? "out8.xml" : "out16.xml").string();
        const Holdwell::AutoPtr<ULD2XML> converter(new ULD2XML(false));
        converter->m_strGenerator = String(u"Kelmar tests");
        Events<ULD2XML> events(*converter);
        EXPECT_TRUE(converter->Convert(Name(source), Definitions(), Name(target), encoding));
        EXPECT_EQ(events.log, (Log{"begin", "end"}));

        const std::string bytes = KelmarTest::ReadFile(target);
        // The byte order mark is cut off before the text is looked at: three bytes in UTF-8, two
        // in UTF-16.
        const std::string text = encoding == kUTF8 ? bytes.substr(3) : FromUTF16(bytes.substr(2));
        EXPECT_EQ(bytes.substr(0, encoding == kUTF8 ? 3 : 2),
                  encoding == kUTF8 ? "\xEF\xBB\xBF" : "\xFF\xFE");
        EXPECT_EQ(text.substr(0, 5), "<?xml");
        EXPECT_NE(text.find(encoding == kUTF8 ? "encoding=\"UTF-8\"" : "encoding=\"UTF-16\""),
                  std::string::npos);
        // The title is the target's path, and the source is named separately. Both are searched
        // for as plain text, so the paths must not hold characters that XML would escape.
        EXPECT_NE(text.find("<kx:Title>" + target + "</kx:Title>"), std::string::npos) << text;
        EXPECT_NE(text.find("<kx:Generator>Kelmar tests</kx:Generator>"), std::string::npos);
        EXPECT_NE(text.find("<kx:SourceDocument>" + source + "</kx:SourceDocument>"), std::string::npos);
        EXPECT_TRUE(WellFormed(bytes));
        // The round trip shows more than the text search: the part stays within its document, R
        // stays repeated, and & and < come back unescaped. The bytes 81 and E1 of the source have
        // become FC and DF.
        EXPECT_EQ(ReadBack(target), (Log{"DOC(KEY=1 TI=Gr\xFC\xDF"
                                         "e & <more> DOC.PART(KEY=2))",
                                         "DOC(KEY=3 R=a R=b)"})); // the characters cut to 8 bits
    }
}

TEST(FormatConverters, StreamFormsWriteNoByteOrderMarkAndNoFileNames)
{
    const Holdwell::AutoPtr<ULD2XML> converter(new ULD2XML(false));
    // Set on purpose before a conversion from a stream, which has no file name. The old name must
    // not find its way into the result.
    converter->m_strSourceFileName = String(u"left over");
    const Streams::DynamicMemTextWriteStreamAPtr narrow = Streams::DynamicMemTextWriteStreamA::Create();
    EXPECT_TRUE(converter->ConvertToUTF8(TextStream(kTwoDocuments), Definitions(),
                                         Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(narrow)));
    const std::string utf8 = Text(narrow->GetString());
    EXPECT_EQ(utf8.substr(0, 5), "<?xml");
    EXPECT_EQ(utf8.find("<kx:Title>"), std::string::npos);
    EXPECT_EQ(utf8.find("<kx:SourceDocument>"), std::string::npos);
    // The element is left out when no generator was set, not written empty.
    EXPECT_EQ(utf8.find("<kx:Generator>"), std::string::npos);
    EXPECT_NE(utf8.find("<kx:Format>KELMAR-DOC1-XML</kx:Format>"), std::string::npos);
    EXPECT_TRUE(WellFormed(utf8));

    const Streams::DynamicMemTextWriteStreamWPtr wide = Streams::DynamicMemTextWriteStreamW::Create();
    // The same converter runs a second time, on a new stream over the same text, so nothing of the
    // first run may stay behind in it.
    EXPECT_TRUE(converter->ConvertToUnicode(TextStream(kTwoDocuments), Definitions(),
                                            Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(wide)));
    const std::u16string utf16 = KelmarTest::Wide(wide->GetString());
    EXPECT_EQ(utf16.substr(0, 5), u"<?xml");
    // The declaration names UTF-16 although the stream holds no byte order mark.
    EXPECT_NE(utf16.find(u"encoding=\"UTF-16\""), std::u16string::npos);

    // The XML converter keeps the source's name.
    const KelmarTest::TemporaryFolder folder("xml2xml");
    const std::string source = folder.Path("in.xml").string();
    // The output of the first converter is the input of the second, which also shows that the two
    // agree on the format.
    KelmarTest::WriteFile(source, utf8);
    const Holdwell::AutoPtr<XML2XML> again(new XML2XML(false));
    const Streams::DynamicMemTextWriteStreamAPtr copy = Streams::DynamicMemTextWriteStreamA::Create();
    // Here the source is given by name and the target as a stream. The result therefore names its
    // source but has no title.
    EXPECT_TRUE(again->ConvertToUTF8(Name(source), Definitions(),
                                     Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(copy)));
    const std::string copied = Text(copy->GetString());
    EXPECT_EQ(copied.find("<kx:Title>"), std::string::npos);
    EXPECT_NE(copied.find("<kx:SourceDocument>" + source + "</kx:SourceDocument>"), std::string::npos);
}

TEST(FormatConverters, WritesOnlyTheValidDocumentsOfAULDSourceAndAnswersFalseAfterAnError)
{
    const KelmarTest::TemporaryFolder folder("uld2xml");
    const std::string source = folder.Path("in.uld").string();
    const std::string target = folder.Path("out.xml").string();
    struct Case
    {
        const char* what;
        std::string uld;
        bool result;
        Log events;
        Log documents;
    };
    // A source without documents is no error: the answer is true and the set is written, but
    // empty. In the last case the unknown tag X and the missing key are reported separately. The
    // document is dropped, and reading goes on to document 3; a single error is enough to make the
    // answer false.
    const std::vector<Case> cases = {
        {"empty", "", true, {"begin", "end"}, {}},
        {"comments only", "*** nothing here\r\n", true, {"begin", "end"}, {}},
        {"an invalid document between two",
         "blk= DOC\r\nKEY= 1\r\nblk= DOC\r\nX= v\r\nblk= DOC\r\nKEY= 3\r\n",
         false,
         {"begin", "error 4:1 Segment 'UNIT' definition does not contain tag 'X'.",
          "error 4:19 Missed document-key field for document type: 'KEY'.", "end"},
         {"DOC(KEY=1)", "DOC(KEY=3)"}},
    };
    for (const Case& c : cases) {
        KelmarTest::WriteFile(source, c.uld);
        const Holdwell::AutoPtr<ULD2XML> converter(new ULD2XML(false));
        Events<ULD2XML> events(*converter);
        // All cases use the same target, so each conversion has to replace the content of the one
        // before.
        EXPECT_EQ(converter->Convert(Name(source), Definitions(), Name(target), kUTF8), c.result) << c.what;
        EXPECT_EQ(events.log, c.events) << c.what;
        EXPECT_EQ(ReadBack(target), c.documents) << c.what;
        EXPECT_TRUE(WellFormed(KelmarTest::ReadFile(target))) << c.what;
        // The head of the set must be there even when no document follows.
        EXPECT_NE(KelmarTest::ReadFile(target).find("<kx:ContentInfo>"), std::string::npos) << c.what;
    }
    // Without an error handler the errors are dropped, and the answer tells them.
    KelmarTest::WriteFile(source, "blk= DOC\r\nTI= no key\r\n");
    const Holdwell::AutoPtr<ULD2XML> converter(new ULD2XML(false));
    // The document has no key, so it is not written; what remains is an empty set.
    EXPECT_FALSE(converter->Convert(Name(source), Definitions(), Name(target), kUTF16));
    EXPECT_EQ(ReadBack(target), Log{});
}

TEST(FormatConverters, ConvertsADocumentXMLFileUpToItsInvalidDocument)
{
    const KelmarTest::TemporaryFolder folder("xml2xml");
    const std::string source = folder.Path("in.xml").string();
    const auto document = [](int key) {
        return "<kx:Document><kx:Block Type=\"DOC\"><kx:Field Type=\"KEY\" Value=\"" + std::to_string(key) +
               "\"/></kx:Block></kx:Document>";
    };
    // The middle document has no block and is invalid. Document 3 is valid and stands behind it to
    // show where reading ends.
    KelmarTest::WriteFile(source,
                          InSet(document(1) + "<kx:Document DocKey=\"DOC 2\"></kx:Document>" + document(3)));
    for (const auto encoding : {kUTF8, kUTF16}) {
        const std::string target = folder.Path(encoding == kUTF8 ? "out8.xml" : "out16.xml").string();
        const Holdwell::AutoPtr<XML2XML> converter(new XML2XML(false));
        Events<XML2XML> events(*converter);
        EXPECT_FALSE(converter->Convert(Name(source), Definitions(), Name(target), encoding));
        // Stops the test here if the log is too short, because front, back and the index below
        // need entries. The number of errors is left open: one or more between begin and end.
        ASSERT_GE(events.log.size(), 3u);
        EXPECT_EQ(events.log.front(), "begin");
        EXPECT_EQ(events.log.back(), "end");
        EXPECT_EQ(events.log[1].substr(0, 6), "error ");
        const std::string bytes = KelmarTest::ReadFile(target);
        EXPECT_EQ(bytes.substr(0, encoding == kUTF8 ? 3 : 2),
                  encoding == kUTF8 ? "\xEF\xBB\xBF" : "\xFF\xFE");
        EXPECT_TRUE(WellFormed(bytes));
        // Unlike the ULD conversion, this one does not pick up again after an invalid document:
        // document 3 is missing, and document 1 is kept.
        EXPECT_EQ(ReadBack(target), Log{"DOC(KEY=1)"});
    }
}

TEST(FormatConverters, EndsAConversionThatRaisesAndRefusesWhatItCannotDo)
{
    const KelmarTest::TemporaryFolder folder("uld2xml");
    const std::string source = folder.Path("in.uld").string();
    const std::string target = folder.Path("out.xml").string();
    // The unknown tag X comes before the key, so the error handler is called while the document is
    // still incomplete.
    KelmarTest::WriteFile(source, "blk= DOC\r\nX= v\r\nKEY= 1\r\n");

    // An error handler that raises ends the conversion in the middle of the file.
    struct Raising
    {
        Log log;
        void Begin(ULD2XML*) { log.push_back("begin"); }
        void End(ULD2XML*) { log.push_back("end"); }
        void Error(Lexmoor::ReaderBase*, int, int, const String&) { Faulter::ThrowException(u"stop"); }
    } raising;
    const Holdwell::AutoPtr<ULD2XML> converter(new ULD2XML(false));
    converter->OnBegin.Bind<Raising, &Raising::Begin>(&raising);
    converter->OnEnd.Bind<Raising, &Raising::End>(&raising);
    converter->OnError.Bind<Raising, &Raising::Error>(&raising);
    // The handler's exception passes through Convert with its text unchanged.
    EXPECT_EQ(
        KelmarTest::RaisedText([&] { converter->Convert(Name(source), Definitions(), Name(target), kUTF8); }),
        "stop");
    // The end event fires even though the conversion was broken off, so a caller can pair it with
    // begin.
    EXPECT_EQ(raising.log, (Log{"begin", "end"}));
    EXPECT_TRUE(WellFormed(KelmarTest::ReadFile(target))); // the set was closed

    // A missing source raises before anything begins; a third encoding is refused.
    raising.log.clear();
    // The log was emptied just before, so an empty log afterwards shows that neither begin nor end
    // was fired for this call.
    EXPECT_NE(KelmarTest::RaisedText(
                  [&] { converter->Convert(Name(source + ".none"), Definitions(), Name(target), kUTF8); }),
              "");
    EXPECT_EQ(raising.log, Log{});
    // The value 2 is neither of the two encodings the converter handles. The source exists this
    // time, so the encoding is what gets refused.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  converter->Convert(Name(source), Definitions(), Name(target),
                                     static_cast<Markwell::XMLEncoding>(2));
              })),
              "encoding == XMLUTF8");
    const Holdwell::AutoPtr<XML2XML> xml(new XML2XML(false));
    // The XML converter keeps the same rule. Its source is a ULD file here, which does not matter,
    // as the expected failure is the one about the encoding.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  xml->Convert(Name(source), Definitions(), Name(target),
                               static_cast<Markwell::XMLEncoding>(7));
              })),
              "encoding == XMLUTF8");
}

} // namespace
