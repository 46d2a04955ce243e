/*
 * Checks that stop-word and positive-word lists survive the trip to XML and back, and that
 * malformed input raises the expected messages. Template helpers run a given reader or writer and
 * reduce its result to narrow strings that the assertions can compare and print. The writing test
 * compares exact markup, feeds one result back through the matching reader, and lets Python parse
 * a file where it is installed. The reading test covers accepted layouts first, then a table of
 * rejected ones, then the duplicate-word messages.
 */
#include <KelmarIdx_WordListsXML.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Arrays.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace KelmarIdx;
using KelmarTest::Narrow;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

namespace {

// Begins with a space so that it can follow an element name directly: u"<kx:StopWords" + kNs +
// u"/>" gives <kx:StopWords xmlns:kx='urn:k'/>. Being a std::u16string, it also makes + work
// between the literals around it.
const std::u16string kNs = u" xmlns:kx='urn:k'";

std::vector<std::string> Words(const vosk::ArrayT<StringW>& words)
{
    std::vector<std::string> out;
    for (int i = 0; i < words.Count(); ++i)
        out.push_back(Narrow(StringA(words[i])));
    return out;
}

// The reader type can't be deduced and must be named by the caller. The target comes from outside
// so that a test can fill it beforehand and see what reading does to old content.
template <class Reader>
std::vector<std::string> Read(const std::u16string& xml, vosk::ArrayT<StringW>& target)
{
    Reader reader;
    reader.ReadFromString(StringW(xml.c_str()), WordInserter(vosk::ArrayInserterT<StringW>(&target)));
    return Words(target);
}

// Words stored before the failure are dropped with the local target; only the message is returned.
template <class Reader>
std::string Error(const std::u16string& xml)
{
    vosk::ArrayT<StringW> target;
    return KelmarTest::RaisedText([&] { Read<Reader>(xml, target); });
}

// The writer makes its own XML stream over the text stream, so that it may outlive
// this call; the line structure is the stream's and is taken out here.
template <class Writer>
std::string Written(Writer& writer, const std::vector<std::u16string>& words)
{
    // The iterator below is built on this list's address, so the list has to stay alive while the
    // words are written.
    vosk::ArrayT<StringW> list;
    for (const auto& w : words)
        list.Add(StringW(w.c_str()));
    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    writer.WriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(text),
                       vosk::IteratorT_<StringW>(vosk::ArrayIteratorT<StringW>(&list, 0)));
    std::string xml;
    // True from a line break until the first character that is not a space, so indentation goes
    // but spaces inside a tag stay: "<a>\r\n  <b c='1'/>" becomes "<a><b c='1'/>".
    bool lineStart = false;
    for (char c : Narrow(text->GetString())) {
        if (c == '\r' || c == '\n') {
            lineStart = true;
            continue;
        }
        if (lineStart && c == ' ')
            continue;
        lineStart = false;
        xml += c;
    }
    return xml;
}

} // namespace

TEST(KelmarIdxWordLists, Writing)
{
    XMLStopWordsWriter writer;
    EXPECT_EQ(Written(writer, {u"der"}),
              "<kx:StopWordSet><kx:StopWords><kx:StopWord Value=\"der\"/></kx:StopWords></kx:StopWordSet>");
    XMLStopWordsWriter fragment;
    fragment.m_bWriteSetElement = false;
    fragment.m_bWriteNamespace = true;
    // With the set element off, the list element is the root and carries no namespace declaration,
    // although m_bWriteNamespace is on.
    EXPECT_EQ(Written(fragment, {}), "<kx:StopWords/>");
    XMLPositiveWordsWriter positive;
    positive.m_bWriteNamespace = true;
    const std::string xml = Written(positive, {u"Amt", u"Akte"});
    // Position 0 means the text starts this way; the namespace's value is left open.
    EXPECT_EQ(xml.find("<kx:PositiveWordSet xmlns:kx=\""), 0u) << xml;

    // Read back in the written order.
    vosk::ArrayT<StringW> target;
    EXPECT_EQ(Read<XMLPositiveWordsReader>(StringW(StringA(xml.c_str())).c_str(), target),
              (std::vector<std::string>{"Amt", "Akte"}));
    // A list element alone is no document of its own.
    EXPECT_NE(Error<XMLStopWordsReader>(u"<kx:StopWords" + kNs + u"/>").find("is not valid as root element"),
              std::string::npos);

    // Python's ElementTree reads the file.
    KelmarTest::TemporaryFolder dir("kelmaridx-words");
    const std::string path = dir.Path("StopWords.xml").string();
    {
        XMLStopWordsWriter fileWriter;
        fileWriter.m_bWriteNamespace = true;
        vosk::ArrayT<StringW> list;
        list.Add(u"der");
        list.Add(u"die");
        fileWriter.WriteFile(StringW(path.c_str()),
                             vosk::IteratorT_<StringW>(vosk::ArrayIteratorT<StringW>(&list, 0)),
                             Markwell::XMLUTF8);
    }
    // Without python3 on the path this part is passed over and the test can still succeed.
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        const std::string command =
            "python3 -c \"import sys,xml.etree.ElementTree as E; r=E.parse(sys.argv[1]).getroot(); "
            "print([w.get('Value') for l in r for w in l])\" " +
            path;
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[512];
        // Reads until fread returns 0; the buffer has no terminating zero, so each piece is
        // appended by its length.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
        EXPECT_EQ(out, "['der', 'die']\n");
    }
}

TEST(KelmarIdxWordLists, Reading)
{
    vosk::ArrayT<StringW> target;
    // An old entry that must be gone after reading an empty list: the reader clears its target.
    target.Add(u"stale");
    EXPECT_EQ(
        Read<XMLStopWordsReader>(u"<kx:StopWordSet" + kNs + u"><kx:StopWords/></kx:StopWordSet>", target),
        std::vector<std::string>{});
    // Words count directly under the set element as well as in either list, ContentInfo adds none,
    // and the repeated 'a' is kept without an error, giving a, b, a in document order.
    EXPECT_EQ(Read<XMLStopWordsReader>(
                  u"<kx:StopWordSet" + kNs +
                      u"><kx:StopWord Value='a'/><kx:StopWords><kx:StopWord Value='b'/>"
                      u"</kx:StopWords><kx:ContentInfo><kx:Title>x</kx:Title></kx:ContentInfo>"
                      u"<kx:StopWords><kx:StopWord Value='a'/></kx:StopWords></kx:StopWordSet>",
                  target),
              (std::vector<std::string>{"a", "b", "a"}));

    struct Case
    {
        std::u16string xml;
        // An empty message means that reader is not run on the row, not that it should accept the
        // XML.
        std::string stopMessage;
        std::string positiveMessage;
    };
    const Case cases[] = {
        {u"<kx:Other" + kNs + u"><kx:StopWords/></kx:Other>",
         "Element 'kx:Other' is not valid as root element.", ""},
        {u"<kx:Other" + kNs + u"><kx:PositiveWords/></kx:Other>", "",
         "Element 'kx:PositiveWords' is not valid as root element."},
        {u"<kx:Other" + kNs + u"/>", "", "Missing opening tag for element 'kx:Other'."},
        {u"<kx:StopWordSet" + kNs + u"><kx:ContentInfo><kx:Copy/></kx:ContentInfo></kx:StopWordSet>",
         "Missing closing tag for element 'kx:ContentInfo'.", ""},
        {u"<kx:StopWordSet" + kNs + u"><kx:StopWords><kx:StopWord/></kx:StopWords></kx:StopWordSet>",
         "Missing attribute 'Value' for element 'kx:StopWord'.", ""},
        {u"<kx:StopWordSet" + kNs +
             u"><kx:StopWords><kx:StopWord Value='a' X='1'/></kx:StopWords></kx:StopWordSet>",
         "Unrecognized attribute 'X' of 'kx:StopWord' element.", ""},
        {u"<kx:StopWordSet" + kNs +
             u"><kx:ContentInfo><kx:StopWord Value='a'/></kx:ContentInfo></kx:StopWordSet>",
         "'kx:StopWordSet' or 'kx:StopWords'", ""},
    };
    for (const Case& c : cases) {
        if (!c.stopMessage.empty()) {
            const std::string error = Error<XMLStopWordsReader>(c.xml);
            // Looks for a part of the message, so rows may give only the telling fragment, as the
            // last one does.
            EXPECT_NE(error.find(c.stopMessage), std::string::npos) << error;
        }
        if (!c.positiveMessage.empty()) {
            const std::string error = Error<XMLPositiveWordsReader>(c.xml);
            EXPECT_NE(error.find(c.positiveMessage), std::string::npos) << error;
        }
    }

    // Reading into a plain array accepts duplicates, as shown above, so these messages are raised
    // by calling the implementation classes directly.
    XMLStopWordsReader stop;
    XMLPositiveWordsReader positive;
    EXPECT_EQ(KelmarTest::RaisedText([&] { XMLStopWordsReaderImpl(&stop).ErrDuplicateWord(u"der"); }),
              "Duplicate stop word 'der' found");
    EXPECT_EQ(KelmarTest::RaisedText([&] { XMLPositiveWordsReaderImpl(&positive).ErrDuplicateWord(u"der"); }),
              "Duplicate positive word 'der' found");
}
