/*
 * Checks how Application parses a command line, looks up its items, writes help and raises errors,
 * and how JoinCommandLine builds a line that parses back. Program is a small concrete Application
 * that writes to a memory stream, and Fixture makes a fresh one per command line. Tests call Run
 * where the checks and the call of DoRun matter, and ParseCommandLine where only the stored items
 * do. Errors are compared as text through RaisedText.
 */
#include <Argvane_Application.h>

#include <Faulter_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Argvane;
using StringA = Textura::StringT<char>;

namespace {

// Passes the length explicitly, so characters after an embedded zero would not be lost in a
// comparison.
std::string Std(const StringA& s)
{
    return std::string(s.c_str(), s.Length());
}

using KelmarTest::RaisedText;

// A program "prog.exe" that counts its runs and may know one option and one parameter.
class Program : public Application
{
public:
    // The base class and m_pOut share one stream: the base writes to it, and Output() reads back
    // what has been written so far.
    Program(const char* commandLine, Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char>> output)
        : Application(commandLine, TextReadStreamPtr(), TextWriteStreamPtr(output), TextWriteStreamPtr()),
          m_pOut(output)
    {
        // Fixes the name that the error hint prints; kHint contains the same "prog.exe", so the
        // two must change together.
        SetProgramFileName("prog.exe");
    }
    std::string Output() const { return Std(m_pOut->GetString()); }

    // Lower-cases the name first, so "FILE" and "FiLe" count as "file". With the flag off no
    // parameter is known, and Run refuses any.
    bool IsKnownCommandLineParam(const Textura::LightStringT<char>& name) const override
    {
        return m_bKnowsFile && StringA(name).LowerCase() == "file";
    }
    int m_nRuns = 0;
    bool m_bKnowsFile = false;

protected:
    // Only counts, so a count of 0 after Run shows that it ended before the program's own work.
    void DoRun() override { ++m_nRuns; }

private:
    Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char>> m_pOut;
};

struct Fixture
{
    explicit Fixture(const char* commandLine, bool knowsFile = false)
        : program(commandLine, Streams::DynamicMemTextWriteStreamT<char>::Create())
    {
        program.m_bKnowsFile = knowsFile;
    }
    Program program;
};

// Begins with the full stop that ends the message, so it is appended to a message without one.
const char kHint[] = ".\r\nEnter prog.exe /? for help on command-line syntax.";

TEST(Application, HelpWritesBannerAndSyntaxWithoutRunning)
{
    // Either prefix and either name, in any case, must give the same text and leave DoRun
    // uncalled.
    for (const char* line : {"prog /?", "prog /HELP", "prog -help", "prog -?"}) {
        Fixture run(line);
        run.program.Run();
        EXPECT_EQ("prog\r\n\r\nCommand line syntax:\r\nprog /? - shows this help\r\n", run.program.Output())
            << line;
        EXPECT_EQ(0, run.program.m_nRuns) << line;
    }
    // Without items the banner is still written, but not the syntax, and DoRun is called once.
    Fixture bare("prog");
    bare.program.Run();
    EXPECT_EQ("prog\r\n\r\n", bare.program.Output());
    EXPECT_EQ(1, bare.program.m_nRuns);
}

TEST(Application, UnknownItemsRaiseTheirMessageAndTheHint)
{
    // The unknown option must raise even though a help request follows it. The message names it
    // without its slash.
    Fixture option("prog /x /?");
    EXPECT_EQ(std::string("Unrecognized command-line option 'x'") + kHint,
              RaisedText([&] { option.program.Run(); }));
    EXPECT_EQ(0, option.program.m_nRuns);
    Fixture known("prog FILE=data.xml", true);
    known.program.Run();
    EXPECT_EQ(1, known.program.m_nRuns);
    // Without "=" the whole chunk is a name, so "data.xml" is looked up as a parameter and not
    // taken as a value.
    Fixture param("prog data.xml");
    EXPECT_EQ(std::string("Unrecognized command-line parameter 'data.xml'") + kHint,
              RaisedText([&] { param.program.Run(); }));
    Fixture program("prog");
    EXPECT_EQ(std::string("Missing command-line parameter 'file'") + kHint,
              RaisedText([&] { program.program.ErrMissingCommandLineParam("file"); }));
    // A quote inside a quoted value is doubled in the message: O'Neil becomes 'O''Neil'.
    EXPECT_EQ(std::string("Command-line parameter 'file' has invalid value 'O''Neil'") + kHint,
              RaisedText([&] { program.program.ErrInvalidCommandLineParamValue("file", "O'Neil"); }));
    // This message comes without the syntax hint and without a full stop.
    EXPECT_EQ("File 'a.txt' does not exist",
              RaisedText([&] { program.program.ErrFileDoesNotExist("a.txt"); }));
    // Nothing stands before "=", so the name is empty; only the failed condition within the raised
    // text is compared.
    Fixture empty("prog =x");
    EXPECT_NE(std::string::npos, RaisedText([&] { empty.program.Run(); }).find("!strParamName.IsEmpty()"));
}

TEST(Application, ValuesAreReadByTheChunkRules)
{
    struct Case
    {
        const char* line;
        const char* value; // of "file"
    };
    // In single quotes a backslash is plain text and a doubled quote gives one; in double quotes a
    // backslash escapes the next character. A quote that is never closed is an ordinary character,
    // so the chunk ends at the next white space: 'unclosed value gives 'unclosed. When a name is
    // repeated, the last value wins.
    const Case cases[] = {
        {"prog file=a.txt", "a.txt"},
        {"prog file = a.txt", "a.txt"},
        {"prog file\t=\ta.txt  ", "a.txt"},
        {"prog file='C:\\Dir\\a b.txt'", "C:\\Dir\\a b.txt"},
        {"prog file='O''Neil'", "O'Neil"},
        {"prog file=\"C:\\\\Dir\\\\a b.txt\"", "C:\\Dir\\a b.txt"},
        {"prog file=\"say \\\"hi\\\"\"", "say \"hi\""},
        {"prog file='unclosed value", "'unclosed"},
        {"prog file=\"unclosed value", "\"unclosed"},
        {"prog file", ""},
        {"prog file=", ""},
        {"prog file=one FILE=two", "two"},
        {"'my prog' file=x", "x"},
    };
    for (const Case& c : cases) {
        Fixture run(c.line, true);
        // Run would refuse the stray item "value" that the unclosed cases leave behind; parsing
        // alone accepts it.
        run.program.ParseCommandLine();
        // The old text proves that an item without a value overwrites the result with an empty
        // string.
        StringA value("stale");
        EXPECT_TRUE(run.program.FindCommandLineParam("FiLe", value)) << c.line;
        EXPECT_EQ(c.value, Std(value)) << c.line;
    }
}

TEST(Application, NamesKeepTheirFirstSpellingAndSlashOptionsComeFirst)
{
    // The prefix is part of the stored key and case is ignored, so three options make two items:
    // "-Name", later overwritten by "-NAME", and "/name".
    Fixture run("prog -Name=minus /name=slash -NAME=last");
    run.program.ParseCommandLine();
    EXPECT_EQ(2, run.program.GetItems().GetCount());
    StringA value;
    EXPECT_TRUE(run.program.FindCommandLineOption("NAME", value));
    EXPECT_EQ("slash", Std(value));
    EXPECT_TRUE(run.program.ContainsCommandLineOption("name"));
    EXPECT_FALSE(run.program.FindCommandLineOption("other", value));
    // A failed lookup clears the result, which still held "slash".
    EXPECT_EQ("", Std(value));
    EXPECT_FALSE(run.program.ContainsCommandLineParam("name"));
    vosk::HashMapIteratorT<StringA, StringA, vosk::HashTableTraits_String<StringA, true>> it(
        &run.program.GetItems());
    // A sorted map makes the comparison independent of the hash table's order.
    std::map<std::string, std::string> items;
    for (; !it.AtEnd(); it.Next())
        items[Std(it.cref_At().first)] = Std(it.cref_At().second);
    EXPECT_EQ((std::map<std::string, std::string>{{"-Name", "last"}, {"/name", "slash"}}), items);
}

TEST(GetChunk, StopsWhereTheChunkEnds)
{
    // A closing quote ends a chunk even without white space after it, so 'a''b'rest gives "a'b"
    // and then "rest".
    const StringA text = "  'a''b'rest \"x\\ y\"z plain\tnext";
    TextReadStreamPtr stream(
        Streams::MemTextReadStreamT<char>::Create(text.c_str(), text.c_str() + text.Length()));
    std::vector<std::string> chunks;
    for (StringA chunk; !(chunk = Application::GetChunk(stream)).IsEmpty();)
        chunks.push_back(Std(chunk));
    EXPECT_EQ((std::vector<std::string>{"a'b", "rest", "x y", "z", "plain", "next"}), chunks);
}

TEST(JoinCommandLine, ReadsBackToTheSameArguments)
{
    // The last literal of the first vector is split because "e" is a hexadecimal digit and would
    // otherwise be read as part of the escape \x9F.
    const std::vector<std::vector<const char*>> vectors = {
        {"/usr/bin/my prog", "file=a b.txt", "/opt", "-x='q'", "v=\"dq\"", "e=", "n==x",
         "u=Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"prog", "", "tab=a\tb", "q='", "s=it's", "plain"},
    };
    for (const auto& argv : vectors) {
        const StringA line = JoinCommandLine(static_cast<int>(argv.size()), argv.data());
        Fixture run(line.c_str());
        run.program.ParseCommandLine();
        for (std::size_t i = 1; i < argv.size(); ++i) {
            const std::string argument = argv[i];
            // An empty argument has no name under which it could be looked up.
            if (argument.empty())
                continue;
            // Only the first "=" separates: "n==x" is the name "n" with the value "=x".
            const std::size_t equals = argument.find('=');
            const std::string name = argument.substr(0, equals);
            const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
            // Differs from every expected value, so an item that is not found shows up even where
            // the value is empty, as for "e=".
            StringA read("missing");
            run.program.GetItems().Lookup(StringA(name.c_str()), read);
            // The argument's bytes are UTF-8 (code page 65001); going through UTF-16 gives the
            // expected text in the encoding of StringT<char>.
            const StringA expected = StringA(Textura::StringT<char16_t>([&] {
                Textura::StringT<char16_t> wide;
                wide.CopyCP(65001, value.c_str(), static_cast<int>(value.size()));
                return wide;
            }()));
            EXPECT_EQ(Std(expected), Std(read)) << Std(line) << " / " << argument;
        }
        const TextReadStreamPtr stream(
            Streams::MemTextReadStreamT<char>::Create(line.c_str(), line.c_str() + line.Length()));
        // The program name is not among the parsed items, so it is read back as the first chunk;
        // unlike an item's name it may hold a space.
        EXPECT_EQ(argv[0], Std(Application::GetChunk(stream)));
    }
    // There is no "=", so the space falls into the name; in "file=a b.txt" it belongs to the value
    // and is accepted.
    const char* spaced[] = {"prog", "my file.txt"};
    EXPECT_EQ("The command-line item 'my file.txt' cannot be passed: its name is empty or holds white space",
              RaisedText([&] { JoinCommandLine(2, spaced); }));
    const char* unnamed[] = {"prog", "a", "=b"};
    EXPECT_EQ("The command-line item '=b' cannot be passed: its name is empty or holds white space",
              RaisedText([&] { JoinCommandLine(3, unnamed); }));
}

} // namespace
