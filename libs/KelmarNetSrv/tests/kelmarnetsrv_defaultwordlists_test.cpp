// The default word-list requests over real HTTP on loopback, against a started server
// whose current folder is a folder of the test's own: the lists are the files the
// server's names (or the default names in that folder) point at.
#include "kelmarnetsrv_documenttesting.h"
#include "kelmarnetsrv_indexservicetesting.h"

#include <KelmarIdx_SynonymsXML.h>
#include <KelmarIdx_WordListsXML.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace KelmarNetSrvTest;

// Word-list files are written into a folder that the fixture makes the process's current one, then
// requested from the running server by a logged-on client. Each answer is reduced to one line,
// either the bare list element or an error code with its text, and compared with a list built
// here, with the result of reading it back, or with the text the list reader raises itself. The
// current folder belongs to the whole process, so the fixture switches it before the server starts
// and puts it back at the end.
const std::string kNamespace = " xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\"";

// Builds both the file content and the expected answer. Answers are compared as text, so an empty
// list has to be the self-closing element the server sends, not an opening and closing pair.
std::string StopWords(const std::string& words)
{
    const std::string list = words.empty() ? "<kx:StopWords/>" : "<kx:StopWords>" + words + "</kx:StopWords>";
    return "<kx:StopWordSet" + kNamespace + ">" + list + "</kx:StopWordSet>";
}

std::string PositiveWords(const std::string& words)
{
    const std::string list =
        words.empty() ? "<kx:PositiveWords/>" : "<kx:PositiveWords>" + words + "</kx:PositiveWords>";
    return "<kx:PositiveWordSet" + kNamespace + ">" + list + "</kx:PositiveWordSet>";
}

// "R1: Lutetia Paris | R2: ...", rings and words sorted: a set keeps them hashed.
std::string Rings(const KelmarIdx::SynonymSetPtrC& set)
{
    vosk::ArrayT<KelmarIdx::SynonymRingPtr> rings;
    set->GetRings(rings);
    std::vector<std::string> texts;
    for (int i = 0; i < rings.Count(); ++i) {
        vosk::ArrayT<String> words;
        rings[i]->GetSynonyms(words);
        std::vector<std::string> sorted;
        for (int j = 0; j < words.Count(); ++j)
            sorted.push_back(U8(words[j]));
        // Sorted as UTF-8 bytes, so a ring read as Paris, Lutetia gives "R1: Lutetia Paris" in
        // whatever order the set returns it.
        std::sort(sorted.begin(), sorted.end());
        std::string text = U8(rings[i]->GetID()) + ":";
        for (const std::string& word : sorted)
            text += " " + word;
        texts.push_back(text);
    }
    // Each text starts with its ring's ID, so this orders the rings by ID as text: R10 would come
    // before R2.
    std::sort(texts.begin(), texts.end());
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : " | ") + text;
    return joined;
}

// The fixture gives each test a started server, a logged-on client and a current folder of its
// own. The base classes are built first, so the folder member is ready when the paths here are
// initialised, and the destructor leaves the test's folder before the bases are torn down.
class DefaultWordLists : public ::testing::Test, public IndexServiceStore
{
protected:
    DefaultWordLists()
    {
        std::filesystem::create_directory(current);
        std::filesystem::current_path(current);
    }
    ~DefaultWordLists() override { std::filesystem::current_path(previous); }

    void SetUp() override
    {
        // The port is known only once the server has started, and the logon needs the running
        // server, so this order matters.
        Start();
        port = server->_GetPortNumber();
        kim = LogOn(*server, u"U-KIM");
    }

    // A client without a session ID sends no session header at all; a default-built client
    // therefore stands for someone who is not logged on.
    Answer Send(const LoggedOnClient& client, const std::string& type, const std::string& body) const
    {
        Headers headers = Framework();
        if (!client.sessionID.empty())
            headers.emplace_back("X-Kelmar-Session-ID", client.sessionID);
        return Post(port, "", headers, Envelope(type, body, std::string()));
    }
    // The answer's body without line breaks and indentation, or "code: text".
    static std::string Outcome(const Answer& answer)
    {
        if (answer.status != 200)
            return answer.Header("X-Exception-Code") + ": " + answer.body;
        std::string flat;
        for (char c : answer.body)
            if (c != '\r' && c != '\n')
                flat += c;
        // Each pass takes one space out of the first pair found and searches again, so four spaces
        // shrink to one in three passes. The next loop looks for exactly one space between two
        // elements and relies on this having run first.
        for (std::size_t at = flat.find("  "); at != std::string::npos; at = flat.find("  "))
            flat.erase(at, 1);
        for (std::size_t at = flat.find("> <"); at != std::string::npos; at = flat.find("> <"))
            flat.erase(at + 1, 1);
        // Cuts the list out of the response envelope, from its first prefixed element up to the
        // closing response element. If either is missing the whole flat text is returned, so that
        // a failed comparison shows what came instead.
        const std::size_t begin = flat.find("<kx:");
        const std::size_t end = flat.rfind("</Response>");
        return begin == std::string::npos || end == std::string::npos ? flat
                                                                      : flat.substr(begin, end - begin);
    }
    std::string Ask(const std::string& type) const { return Outcome(Send(kim, type, "<" + type + "/>")); }

    // Set before the constructor body changes the current folder, so it holds the folder to return
    // to.
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path current = folder.Path("current");
    int port = -1;
    LoggedOnClient kim;
};

const std::string kThreeStopWords = "<kx:StopWordSet><kx:StopWords><kx:StopWord Value=\"der\"/>"
                                    "<kx:StopWord Value=\"die\"/><kx:StopWord Value=\"das\"/>"
                                    "</kx:StopWords></kx:StopWordSet>";

// The host's name wins over the default name, also when its file is missing; a missing
// file is an empty list; the file is read again for every request.
TEST_F(DefaultWordLists, TheListsComeFromTheConfiguredFileElseTheDefaultFileOfTheCurrentFolder)
{
    // One row per list type, so both run through the same steps: the request type, the default
    // file, the server setter for the name, the builder of the expected list and the element of a
    // single word.
    struct Kind
    {
        std::string type;
        std::string defaultFile;
        std::function<void(const String&)> configure;
        std::function<std::string(const std::string&)> list;
        std::string word;
    };
    const Kind kinds[] = {
        {"GetDefaultStopWords", "StopWords.xml",
         [&](const String& name) { server->SetStopWordsFileName(name); }, StopWords, "kx:StopWord"},
        {"GetDefaultPositiveWords", "PositiveWords.xml",
         [&](const String& name) { server->SetPositiveWordsFileName(name); }, PositiveWords,
         "kx:PositiveWord"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.type);
        // Picks the words by searching the given text and writes them in the fixed order der, die,
        // das. The text "die" gives one element, the same list as the lambda below builds from a
        // vector with that word.
        const auto file = [&](const std::string& values) {
            std::string words;
            for (const char* value : {"der", "die", "das"})
                if (values.find(value) != std::string::npos)
                    words += "<" + kind.word + " Value=\"" + value + "\"/>";
            return kind.list(words);
        };
        const auto words = [&](const std::vector<std::string>& values) {
            std::string elements;
            for (const std::string& value : values)
                elements += "<" + kind.word + " Value=\"" + value + "\"/>";
            return kind.list(elements);
        };
        // Without a configured name the default file counts. It does not exist yet, so the first
        // answer is the empty list; once written, it is found with no further call to the server
        // object.
        kind.configure(String());
        EXPECT_EQ(Ask(kind.type), kind.list(""));
        KelmarTest::WriteFile(current / kind.defaultFile, file("der die das"));
        const std::string three = Ask(kind.type);
        // Three elements in total and each word present means exactly these three, without
        // requiring an order.
        EXPECT_EQ(KelmarNetSrvTest::Count(three, "<" + kind.word + " Value=\""), 3) << three;
        for (const char* value : {"der", "die", "das"})
            EXPECT_NE(three.find("<" + kind.word + " Value=\"" + value + "\"/>"), std::string::npos) << three;
        // The text up to the first closing bracket is the opening root element with its namespace;
        // finding it at position 0 means the answer starts with it.
        const std::string root = kind.list("").substr(0, kind.list("").find('>') + 1);
        EXPECT_EQ(three.find(root), 0u) << three;
        // Attributes on the body element are not looked at.
        EXPECT_EQ(Outcome(Send(kim, kind.type, "<" + kind.type + " Any=\"x\" IndexID=\"Main\"/>")), three);

        // The default file with its three words is still in the folder, so an empty answer proves
        // that the server does not fall back to it.
        kind.configure(W((current / "missing.xml").string()));
        EXPECT_EQ(Ask(kind.type), kind.list(""));
        KelmarTest::WriteFile(current / "mine.xml", file("die"));
        kind.configure(W((current / "mine.xml").string()));
        EXPECT_EQ(Ask(kind.type), words({"die"}));
        KelmarTest::WriteFile(current / "mine.xml", file("das"));
        EXPECT_EQ(Ask(kind.type), words({"das"}));
    }
}

TEST_F(DefaultWordLists, TheSynonymSetIsSentAsItsReaderReadsIt)
{
    EXPECT_EQ(Ask("GetDefaultSynonymSet"), "<kx:SynonymSet" + kNamespace + " Name=\"\"/>");
    const std::string rings = "<kx:SynonymSet" + kNamespace +
                              " Name=\"Orte\">"
                              "<kx:SynonymRing ID=\"R1\"><kx:SynonymWord Value=\"Paris\"/>"
                              "<kx:SynonymWord Value=\"Lutetia\"/></kx:SynonymRing>"
                              "<kx:SynonymRing ID=\"R2\"><kx:SynonymWord Value=\"Wien\"/>"
                              "<kx:SynonymWord Value=\"Vindobona\"/></kx:SynonymRing>"
                              "</kx:SynonymSet>";
    KelmarTest::WriteFile(current / "SynonymSetWords.xml", rings);
    const std::string answer = Ask("GetDefaultSynonymSet");
    EXPECT_EQ(answer.find("<kx:SynonymSet" + kNamespace), 0u) << answer;
    // The answer is read back into a set instead of being compared as text, because the order of
    // rings and words in it is not fixed.
    const KelmarIdx::SynonymSetPtr sent(new KelmarIdx::SynonymSet(true));
    KelmarIdx::XMLSynonymSetReader(false).ReadFromString(W(answer), sent);
    EXPECT_EQ(Rings(KelmarIdx::SynonymSetPtrC(sent)), "R1: Lutetia Paris | R2: Vindobona Wien");
    EXPECT_EQ(U8(sent->GetName()), "Orte");
}

// A list the reader refuses fails with the reader's own text, and no list goes out.
TEST_F(DefaultWordLists, AListTheReaderRefusesFailsWithItsTextAndSendsNoList)
{
    // The last member calls the reader directly on the same file, which yields the expected error
    // text without spelling it out here.
    struct Case
    {
        std::string type;
        std::string file;
        std::string content;
        std::function<void(const String&)> read;
    };
    // The first content stops after two opening elements and the second breaks off inside a
    // closing one. The third is well-formed XML, but has Paris in one ring and paris in another.
    const Case cases[] = {
        {"GetDefaultStopWords", "StopWords.xml", "<kx:StopWordSet" + kNamespace + "><kx:StopWords>",
         [](const String& name) {
             vosk::ArrayT<String> words;
             KelmarIdx::XMLStopWordsReader(false).ReadFromURL(
                 name, KelmarIdx::WordInserter(vosk::ArrayInserterT<String>(&words)));
         }},
        {"GetDefaultPositiveWords", "PositiveWords.xml",
         "<kx:PositiveWordSet" + kNamespace + "><kx:PositiveWords></kx:Positive",
         [](const String& name) {
             vosk::ArrayT<String> words;
             KelmarIdx::XMLPositiveWordsReader(false).ReadFromURL(
                 name, KelmarIdx::WordInserter(vosk::ArrayInserterT<String>(&words)));
         }},
        {"GetDefaultSynonymSet", "SynonymSetWords.xml",
         "<kx:SynonymSet" + kNamespace +
             "><kx:SynonymRing ID=\"R1\"><kx:SynonymWord Value=\"Paris\"/></kx:SynonymRing>"
             "<kx:SynonymRing ID=\"R2\"><kx:SynonymWord Value=\"paris\"/></kx:SynonymRing></kx:SynonymSet>",
         [](const String& name) {
             KelmarIdx::XMLSynonymSetReader(false).ReadFromURL(
                 name, KelmarIdx::SynonymSetPtr(new KelmarIdx::SynonymSet(true)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        KelmarTest::WriteFile(current / c.file, c.content);
        const std::string text = KelmarTest::RaisedText([&] { c.read(W((current / c.file).string())); });
        // Makes sure the reader does refuse the file; otherwise the comparison below would have no
        // real error text to expect.
        ASSERT_NE(text, "<nothing raised>");
        const Answer answer = Send(kim, c.type, "<" + c.type + "/>");
        EXPECT_EQ(Outcome(answer), "4: " + text);
        // The error body must not carry the start of a list that was read before the failure.
        EXPECT_EQ(answer.body.find("<kx:"), std::string::npos) << answer.body;
        std::filesystem::remove(current / c.file);
    }
}

TEST_F(DefaultWordLists, EachTypeTakesItsOwnRootElementAndALoggedOnClient)
{
    const LoggedOnClient nobody;
    for (const char* type : {"GetDefaultStopWords", "GetDefaultPositiveWords", "GetDefaultSynonymSet"}) {
        SCOPED_TRACE(type);
        const std::string element = std::string("<") + type + "/>";
        // The element is the right one for its type, so only the missing session can be the reason
        // for code 17.
        EXPECT_EQ(Outcome(Send(nobody, type, element)),
                  std::string("17: Request is not authorized: '") + type + "'.");
        EXPECT_EQ(Outcome(Send(kim, type, "<Other/>")), "4: Unrecognized element 'Other'.");
        // The type's element nested in itself: the outer one is accepted, the inner one is refused
        // for not being the root.
        EXPECT_EQ(Outcome(Send(kim, type, std::string("<") + type + ">" + element + "</" + type + ">")),
                  std::string("4: Element '") + type + "' must be a root element.");
    }
}

} // namespace
