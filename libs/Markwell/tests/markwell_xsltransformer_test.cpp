/*
 * Tests two XSLT processors that share the IXSLTransformer interface. XSLTransformer1 takes its
 * stylesheet from a string or a file. XSLTransformer2 starts a java program on files, and most of
 * its tests replace java with a shell script that prints, fails, hangs or copies as the case
 * needs. Failures are observed through Raised, which yields the message text, and the java tests
 * also count what is left in the temporary folder. Stylesheet and parameters are set on the
 * transformer first; each transform call then names its own input.
 */
#include "markwell_domtest_support.h"

#include "markwell_xsltransformer.h"

#include <gtest/gtest.h>

#include <platform/codepage.h>

#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace Markwell;
using namespace MarkwellDomTest;

// Goes through FromUtf8 because the sheets are UTF-8 literals and one of them holds a non-ASCII
// letter.
Holdwell::CoPtr<IXSLTransformer> InProcess(const std::string& stylesheet)
{
    return XSLTransformer1::Create(XMLSpec::String(W(platform::FromUtf8(stylesheet))), false);
}

// Sorting, keys, number formatting and a string parameter; the expected bytes
// are what xsltproc writes for the same stylesheet, input and parameter.
const char kReferenceSheet[] =
    R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="xml" encoding="UTF-8" indent="yes"/>
<xsl:param name="title" select="'none'"/>
<xsl:key name="by-kind" match="unit" use="@kind"/>
<xsl:template match="/fonds">
<list title="{$title}" count="{count(unit)}">
<xsl:for-each select="unit">
<xsl:sort select="@date" data-type="number" order="descending"/>
<item n="{position()}" kind="{@kind}" same="{count(key('by-kind', @kind))}"><xsl:value-of select="translate(normalize-space(.), 'abc', 'ABC')"/> <xsl:value-of select="format-number(@date div 7, '#,##0.00')"/></item>
</xsl:for-each>
</list>
</xsl:template>
</xsl:stylesheet>)X";
// The dates are neither ascending nor descending, so the numeric sort has to reorder the units:
// 1912, 1850, 2001 becomes 2001, 1912, 1850. The runs of spaces are there for normalize-space.
const char kReferenceInput[] =
    "<fonds><unit kind=\"file\" date=\"1912\">  Letters  of   the abbey </unit><unit "
    "kind=\"series\" date=\"1850\">Charters &amp; deeds</unit><unit kind=\"file\" "
    "date=\"2001\">Z\xC3\xBCrich caf\xC3\xA9</unit></fonds>\n";
// First item: translate raises only a, b and c, so the name ends in "CAf\xC3\xA9", and 2001 / 7 =
// 285.857 is written as 285.86. No space precedes the number because the blank between the two
// xsl:value-of elements is a whitespace-only text node, which the stylesheet drops. The literal is
// split before 285 because a hex escape takes in all hex digits that follow it.
const char kReferenceOutput[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<list title=\"Rolls &lt;1&gt;\" count=\"3\">\n"
    "  <item n=\"1\" kind=\"file\" same=\"2\">Z\xC3\xBCriCh CAf\xC3\xA9"
    "285.86</item>\n"
    "  <item n=\"2\" kind=\"file\" same=\"2\">Letters of the ABBey273.14</item>\n"
    "  <item n=\"3\" kind=\"series\" same=\"1\">ChArters &amp; deeds264.29</item>\n"
    "</list>\n";

TEST(XSLTransformer1, MatchesXsltprocOnFileInput)
{
    TempFolder temp;
    const std::string sheet = temp.File("ref.xsl", kReferenceSheet);
    const std::string input = temp.File("ref.xml", kReferenceInput);
    auto t = XSLTransformer1::Create(XMLSpec::FileName(W(sheet)), false);
    // The angle brackets must arrive as plain text and be escaped only on output, as &lt;1&gt; in
    // the title attribute.
    t->AddStringParameter(W("title"), W("Rolls <1>"));
    EXPECT_EQ(kReferenceOutput, A(t->TransformToStringA(XMLSpec::FileName(W(input)), false)));
    // The file form must write the same bytes as the string form, with the parameter still set
    // from before.
    t->TransformToFile(XMLSpec::FileName(W(input)), W(temp / "out.xml"), false);
    EXPECT_EQ(kReferenceOutput, TempFolder::Read(temp / "out.xml"));
}

TEST(XSLTransformer1, ParametersStayUntilReset)
{
    auto t = InProcess(R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text"/><xsl:param name="s" select="'S'"/><xsl:param name="n" select="0"/>
<xsl:template match="/"><xsl:value-of select="concat($s, '|', $n + 1)"/></xsl:template></xsl:stylesheet>)X");
    const XMLSpec input = XMLSpec::String(W("<a/>"));
    // A value with both kinds of quote cannot be written as one XPath 1.0 string literal, so this
    // fails if the value is merely wrapped in quotes and evaluated as an expression.
    t->AddStringParameter(W("s"), W(u"it's \"ü\""));
    t->AddIntegerParameter(W("n"), -5);
    EXPECT_EQ(u"it's \"ü\"|-4", U(t->TransformToStringW(input, false)));
    // The repeated call shows that a run does not use up the parameters; -5 + 1 gives -4 both
    // times.
    EXPECT_EQ(u"it's \"ü\"|-4", U(t->TransformToStringW(input, false)));
    // Adding a name again replaces its value, 41 + 1 = 42, and leaves the other parameter alone.
    t->AddIntegerParameter(W("n"), 41);
    EXPECT_EQ("it's \"\xC3\xBC\"|42", A(t->TransformToStringA(input, false)));
    // Both parameters fall back to the defaults in the sheet: 'S', and 0 + 1 = 1.
    t->Reset();
    EXPECT_EQ(u"S|1", U(t->TransformToStringW(input, false)));
}

TEST(XSLTransformer1, BytesInTheOutputEncodingAndNodeSet)
{
    auto t = InProcess(R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
 xmlns:msxsl="urn:schemas-microsoft-com:xslt" exclude-result-prefixes="msxsl">
<xsl:output method="xml" encoding="ISO-8859-1" omit-xml-declaration="yes"/>
<xsl:variable name="v"><x>é</x><x>b</x></xsl:variable>
<xsl:template match="/"><r n="{count(msxsl:node-set($v)/x)}"><xsl:value-of select="msxsl:node-set($v)/x[1]"/></r></xsl:template>
</xsl:stylesheet>)X");
    // UTF-16 with a mark of its own: the stream puts a second one in front.
    const vosk::ArrayT<unsigned char> bytes = Bytes(std::string("\xFF\xFE<\0a\0/\0>\0", 10));
    const XMLSeqStreamSpec input(bytes, true);
    // The A form returns bytes in the encoding named by xsl:output, here the single byte E9, while
    // the W form below returns the same result decoded to UTF-16.
    EXPECT_EQ("<r n=\"2\">\xE9</r>\n", A(t->TransformToStringA(input, false)));
    EXPECT_EQ(u"<r n=\"2\">é</r>\n", U(t->TransformToStringW(input, false)));
}

TEST(XSLTransformer1, OutputFileOnlyAfterSuccess)
{
    TempFolder temp;
    auto t = InProcess(R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><xsl:if test="/stop"><xsl:message terminate="yes">stopped here</xsl:message></xsl:if><ok/></xsl:template>
</xsl:stylesheet>)X");
    const std::string existing = temp.File("old.xml", "old");
    // The text of a terminating xsl:message has to reach the caller inside the raised message.
    EXPECT_NE(std::string::npos, Raised([&] {
                                     t->TransformToFile(XMLSpec::String(W("<stop/>")), W(existing), false);
                                 }).find("stopped here"));
    // A failed run must leave an earlier result intact, so the target cannot be truncated before
    // the transformation has succeeded.
    EXPECT_EQ("old", TempFolder::Read(existing));
    Raised([&] { t->TransformToFile(XMLSpec::String(W("<stop/>")), W(temp / "new.xml"), false); });
    EXPECT_FALSE(std::filesystem::exists(temp / "new.xml"));
    // The same transformer is used after two failed runs, so a failure must not spoil it for later
    // input.
    t->TransformToFile(XMLSpec::String(W("<go/>")), W(temp / "new.xml"), false);
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<ok/>\n", TempFolder::Read(temp / "new.xml"));
}

TEST(XSLTransformer1, Errors)
{
    TempFolder temp;
    const std::string missing = temp / "none.xsl";
    const vosk::ArrayT<unsigned char> bytes = Bytes("<a/>");
    const struct
    {
        // Brace initialisation of an aggregate extends the life of a temporary bound to a
        // reference member, so the specs built in the table still exist when the loop reads them.
        const XMLSpec& spec;
        std::string message;
    } cases[] = {
        {XMLSpec::FileName(W(missing)), "Couldn't open xsl file " + missing},
        {XMLSeqStreamSpec(bytes, false), "Unsupported XMLSpec type: 2 for XSL input."},
        {XMLSpec::String(W("<xsl:")), "Couldn't load XSLT script"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, Raised([&] { XSLTransformer1::Create(c.spec, false); }));
    // Well-formed XML that is no stylesheet is refused at creation, not at the first transform.
    // Only the presence of a message is checked, not its wording.
    EXPECT_FALSE(Raised([&] { InProcess("<notxslt/>"); }).empty());

    auto t =
        InProcess(R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"/>)X");
    // The / binds tighter than the +, so the path is built first and then appended to the message.
    EXPECT_EQ("Couldn't open xml file " + temp / "in.xml",
              Raised([&] { t->TransformToStringW(XMLSpec::FileName(W(temp / "in.xml")), false); }));
    EXPECT_EQ("Couldn't load XML file",
              Raised([&] { t->TransformToStringW(XMLSpec::String(W("<a>")), false); }));
}

// ---------------------------------------------------------------------------

// A stand-in for java: a shell script with the given body.
std::string FakeJava(const TempFolder& temp, const std::string& body)
{
    // The script has the same name each time, so a second call with the same folder replaces the
    // first program.
    const std::string path = temp.File("java", "#!/bin/sh\n" + body + "\n");
    // Without the execute permission the script could not be started as a program.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// A transformer through its interface, with its own operations beside.
struct Java
{
    // The owner holds the only reference to the new object, so clearing it destroys the
    // transformer; the test of warnings relies on this.
    explicit Java(const std::string& sheet)
        : object(new Holdwell::UnknownImplT<XSLTransformer2>(XMLSpec::FileName(W(sheet)), false)),
          owner(static_cast<IXSLTransformer*>(object), false)
    {}
    XSLTransformer2* operator->() const { return object; }
    // Not owning, and dangling once owner is cleared. It must stay declared before owner, since
    // members are initialised in order of declaration and owner is built from it.
    XSLTransformer2* object;
    Holdwell::CoPtr<IXSLTransformer> owner;
};

class XSLTransformer2Test : public ::testing::Test
{
protected:
    // The transformer's folder and the caller's are kept apart so that m_tmp.Count() counts only
    // files the transformer made. The sheet is no real stylesheet; that is enough for the scripts,
    // which never read it.
    void SetUp() override
    {
        setenv("TMPDIR", m_tmp.Path().c_str(), 1);
        m_sheet = m_files.File("s.xsl", "<x/>");
        m_input = m_files.File("in.xml", "<a>\xC3\xBC</a>");
    }
    void TearDown() override { unsetenv("TMPDIR"); }

    Java Make() { return Java(m_sheet); }

    TempFolder m_tmp;   // the temporary folder the transformer uses
    TempFolder m_files; // the caller's files
    std::string m_sheet, m_input;
};

TEST_F(XSLTransformer2Test, CommandIsAnArgumentVector)
{
    auto t = Make();
    t->AddIntegerParameter(W("n"), -5);
    t->AddStringParameter(W("p:q"), W("a \"b\" \\ c"));
    // Setting n again must replace -5, not add a second n argument.
    t->AddIntegerParameter(W("n"), 7);
    const auto args = t->PrepareCommand(W("/t/in put.xml"), W("/o/out.html"));
    std::vector<std::u16string> got;
    for (const auto& a : args)
        got.push_back(U(a));
    const std::u16string sheet = U(W(m_sheet));
    // Spaces, quotes and backslashes appear unescaped because each element is passed as one whole
    // argument and no shell splits it.
    EXPECT_EQ((std::vector<std::u16string>{u"java", u"-Xms64m", u"-Xmx384m", u"-jar",
                                           u"/usr/share/java/Saxon-HE.jar", u"-s:/t/in put.xml",
                                           u"-xsl:" + sheet, u"-o:/o/out.html", u"n=7", u"p:q=a \"b\" \\ c"}),
              got);
}

TEST_F(XSLTransformer2Test, ParameterNamesMustBeXmlNames)
{
    auto t = Make();
    // A name starts its own argument, so "-o" would read as an option, and "a=b" with the value v
    // would give a=b=v, which splits at the wrong place.
    for (const char* bad : {"", "-o", "?x", "!y", "a b", "+z", "1n", "a=b"})
        EXPECT_EQ(std::string("Invalid XSLT parameter name '") + bad + "'",
                  Raised([&] { t->AddStringParameter(W(bad), W("v")); }));
    // Eight is the number of fixed arguments, from java to -o:, so no refused name has left a
    // parameter behind.
    EXPECT_EQ(8u, t->PrepareCommand(W("i"), W("o")).size());
}

TEST_F(XSLTransformer2Test, FailureRaisesAllOutputAndRemovesTemporaryFiles)
{
    const struct
    {
        const char* body;
        // The first three cases expect the process's own output as the message; the last two print
        // nothing, so the exit code or signal is reported instead. The escape \xFC stands in a
        // literal of its own because the b and e of "ber" are hex digits and would be taken into
        // it.
        const char* message;
    } cases[] = {
        {"echo 'Error at line 3'; echo 'stylesheet failed' >&2; exit 2",
         "Error at line 3\nstylesheet failed\n"},
        {"printf '\\303\\274ber'; exit 1", "\xFC"
                                           "ber"}, // UTF-8, raised in the ANSI code page
        {"printf '\\374ber'; exit 1", "\xFC"
                                      "ber"}, // not UTF-8: read as Windows-1252
        {"exit 3", "Saxon transformation process failed with exit code 3"},
        {"kill -9 $$", "Saxon transformation process ended by signal 9"},
    };
    for (const auto& c : cases) {
        auto t = Make();
        t->SetJavaProgram(W(FakeJava(m_files, c.body)));
        EXPECT_EQ(c.message, Raised([&] {
                      t->TransformToFile(XMLSpec::FileName(W(m_input)), W(m_files / "o"), false);
                  }));
        // Checked while the transformer still exists, so the failed run itself has to clean up,
        // not the destructor.
        EXPECT_EQ(0, m_tmp.Count()) << c.body;
    }
    auto t = Make();
    t->SetJavaProgram(W(m_files / "no-such-java"));
    // A program that cannot be started has no output or exit code, so it gets a message of its
    // own, and the temporary files must go here too.
    EXPECT_EQ("Create saxon transformation process failed (2)",
              Raised([&] { t->TransformToFile(XMLSpec::FileName(W(m_input)), W(m_files / "o"), false); }));
    EXPECT_EQ(0, m_tmp.Count());
}

TEST_F(XSLTransformer2Test, WarningsWithExitZeroAreNoFailure)
{
    auto t = Make();
    // The fake copies its checked input (the argument after -s:) to the output (-o:).
    t->SetJavaProgram(W(FakeJava(m_files, R"X(echo warning >&2
for a; do case $a in -s:*) in=${a#-s:};; -o:*) out=${a#-o:};; esac; done
cp "$in" "$out")X")));
    // The caller's file has no XML declaration but the result does, which shows that the processor
    // is given a newly written copy of the parsed document. The exit code alone decides success,
    // so the warning is not raised.
    EXPECT_EQ(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>ü</a>\n",
              U(t->TransformToStringW(XMLSpec::FileName(W(m_input)), false)));
    EXPECT_EQ(1, m_tmp.Count()); // the result file, kept until the transformer goes
    // From here on t.object points to a destroyed transformer and must not be used.
    t.owner = nullptr;
    EXPECT_EQ(0, m_tmp.Count());
}

TEST_F(XSLTransformer2Test, StopsAProcessPastTheTimeLimit)
{
    auto t = Make();
    // Both sleeps inherit the script's output streams, so killing the shell alone would leave
    // processes running that still hold them open.
    t->SetJavaProgram(W(FakeJava(m_files, "sleep 30 & sleep 30")));
    t->SetTimeLimit(200);
    EXPECT_EQ("Saxon transformation process stopped after 200 ms",
              Raised([&] { t->TransformToFile(XMLSpec::FileName(W(m_input)), W(m_files / "o"), false); }));
    EXPECT_EQ(0, m_tmp.Count());
}

TEST_F(XSLTransformer2Test, OutputPastTheLimitStopsTheProcess)
{
    auto t = Make();
    // The loop never ends by itself. Each line is 11 bytes, so the limit of 100000 is passed after
    // about 9091 lines.
    t->SetJavaProgram(W(FakeJava(m_files, "while :; do echo 0123456789; done")));
    t->SetOutputLimit(100000);
    EXPECT_EQ("Saxon transformation process stopped after 100000 bytes of output",
              Raised([&] { t->TransformToFile(XMLSpec::FileName(W(m_input)), W(m_files / "o"), false); }));
    EXPECT_EQ(0, m_tmp.Count());
}

// The copy of the document and the result of the string forms are private: 0600
// files in a 0700 folder of their own.
TEST_F(XSLTransformer2Test, FilesHandedToTheProcessorArePrivate)
{
    auto t = Make();
    // The script reports the permissions on its output and then exits with 1, because output
    // reaches the test only as the message of a failed run.
    t->SetJavaProgram(W(FakeJava(m_files, R"X(
for a; do case $a in -s:*) in=${a#-s:};; -o:*) out=${a#-o:};; esac; done
stat -c %a "$in" "$(dirname "$in")" | tr '\n' ' '
[ -e "$out" ] && stat -c %a "$out" "$(dirname "$out")" | tr '\n' ' '; exit 1)X")));
    // Four modes are expected, so the result file must already exist, with its narrow permissions,
    // before the processor starts.
    EXPECT_EQ("600 700 600 700 ",
              Raised([&] { t->TransformToStringA(XMLSpec::FileName(W(m_input)), false); }));
    EXPECT_EQ(0, m_tmp.Count());
    const std::string out = m_files / "o";
    // Only the input copy and its folder are compared, the first eight characters; the output path
    // here belongs to the caller, so its permissions are left open.
    EXPECT_EQ("600 700 ",
              Raised([&] { t->TransformToFile(XMLSpec::FileName(W(m_input)), W(out), false); }).substr(0, 8));
    EXPECT_EQ(0, m_tmp.Count());
}

// A host that ignores SIGCHLD has its children reaped by the kernel; the status of
// the processor is still read, and the host's setting is left as it was.
TEST_F(XSLTransformer2Test, ExitStatusIsReadWhenTheHostIgnoresSIGCHLD)
{
    struct sigaction ignore
    {
    }, previous{}, after{};
    // With SIGCHLD ignored, a plain wait for the child would end without a status, and exit code 3
    // would be lost.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(0, sigaction(SIGCHLD, &ignore, &previous));
    auto t = Make();
    t->SetJavaProgram(W(FakeJava(m_files, "exit 3")));
    EXPECT_EQ("Saxon transformation process failed with exit code 3",
              Raised([&] { t->TransformToFile(XMLSpec::FileName(W(m_input)), W(m_files / "o"), false); }));
    // The second run checks the other outcome: exit code 0 must also be recognised, or the result
    // would not be returned.
    t->SetJavaProgram(
        W(FakeJava(m_files, R"X(for a; do case $a in -o:*) echo done > "${a#-o:}";; esac; done)X")));
    EXPECT_EQ(u"done\n", U(t->TransformToStringW(XMLSpec::FileName(W(m_input)), false)));
    // One call puts back the earlier setting and reads the one in force until now, which must
    // still be SIG_IGN after both runs.
    sigaction(SIGCHLD, &previous, &after);
    EXPECT_EQ(SIG_IGN, after.sa_handler);
}

TEST_F(XSLTransformer2Test, InputMustBeAParsableFile)
{
    auto t = Make();
    // The script would leave a file in the current directory, so the absence of that file at the
    // end proves that no process was started.
    t->SetJavaProgram(W(FakeJava(m_files, "touch started")));
    // The string is well-formed XML; it is refused because this transformer accepts its input only
    // as a file.
    EXPECT_EQ("Input file is not specified",
              Raised([&] { t->TransformToStringW(XMLSpec::String(W("<a/>")), false); }));
    const std::string bad = m_files.File("bad.xml", "<a>");
    EXPECT_EQ("Couldn't load XML file",
              Raised([&] { t->TransformToStringW(XMLSpec::FileName(W(bad)), false); }));
    EXPECT_FALSE(std::filesystem::exists("started"));
}

TEST(ProcessOutput, DecodedByMarkElseUtf8Else1252)
{
    const struct
    {
        // The UTF-16 cases contain null bytes, so they are built with an explicit length of 4.
        // After the mark FF FE the bytes FC 00 are read low byte first as U+00FC; after FE FF the
        // bytes 00 FC give the same letter.
        std::string bytes;
        // Without a mark, one invalid sequence makes the whole text Windows-1252, byte by byte: ED
        // A0 80 becomes three characters, the last of them the euro sign, and no replacement
        // character appears.
        std::u16string text;
    } cases[] = {
        {"plain", u"plain"},
        {"\xEF\xBB\xBF\xC3\xBC", u"ü"},
        {std::string("\xFF\xFE\xFC\0", 4), u"ü"},
        {std::string("\xFE\xFF\0\xFC", 4), u"ü"},
        {"\xC3\xBC\xE2\x82\xAC", u"ü€"},
        {"\xFC\x80", u"ü€"},           // not UTF-8
        {"\xC0\xAF", u"À¯"},           // overlong form: not UTF-8
        {"\xED\xA0\x80", u"í\u00A0€"}, // a surrogate: not UTF-8
        {"\xC3", u"Ã"},                // cut short
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, DecodeProcessOutput(c.bytes)) << c.bytes;
}

// The real processor: one successful run and one failing run.
TEST_F(XSLTransformer2Test, RealSaxon)
{
    if (access("/usr/bin/java", X_OK) != 0 || !std::filesystem::exists(U(XSLTransformer2::DefaultJarPath())))
        GTEST_SKIP() << "java or the Saxon jar is not installed";
    // upper-case and the separator attribute need XSLT 2.0, so this sheet shows that a 2.0
    // processor is really at work.
    const std::string sheet = m_files.File(
        "t.xsl", R"X(<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text" encoding="UTF-8"/><xsl:param name="who"/><xsl:param name="n"/>
<xsl:template match="/"><xsl:if test="$n = 0"><xsl:message terminate="yes">n must not be 0</xsl:message></xsl:if>
<xsl:value-of select="upper-case(/a), $who, $n * 2" separator="|"/></xsl:template></xsl:stylesheet>)X");
    Java t(sheet);
    t->AddStringParameter(W("who"), W(u"Ærø \"x\""));
    t->AddIntegerParameter(W("n"), -21);
    // The quotes and the space in who survive the command line, and n is usable as a number: -21 *
    // 2 = -42.
    EXPECT_EQ(u"Ü|Ærø \"x\"|-42", U(t->TransformToStringW(XMLSpec::FileName(W(m_input)), false)));
    // Replaces -21, so that $n = 0 holds and the sheet stops with its message.
    t->AddIntegerParameter(W("n"), 0);
    EXPECT_NE(std::string::npos, Raised([&] {
                                     t->TransformToFile(XMLSpec::FileName(W(m_input)), W(m_files / "o.txt"),
                                                        false);
                                 }).find("n must not be 0"));
    EXPECT_EQ(1, m_tmp.Count()); // only the result file of the string transformation
}

} // namespace
