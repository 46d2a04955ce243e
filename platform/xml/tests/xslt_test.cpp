/*
 * Runs the stylesheets of the test data folder through XslTransformer and holds the results
 * against the output of the xsltproc program, or against literal text and error messages. Xslt()
 * turns a bare file name into a full path and Input() parses such a file, so xsltproc and the
 * transformer work from the same files. Tests that write output do it in a Folder, whose listing
 * shows what an operation left behind. The comparison test needs xsltproc on the PATH.
 */
#include "recorder.h"

#include "platform/xslt.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <kelmar/testing/TreePaths.h>

// POSIX leaves it to the program to declare this; RunXsltproc passes it on so that the child gets
// the environment of the test.
extern char** environ;

namespace {

using namespace platform::xml;
using namespace xmltest;

std::string Xslt(const char* name)
{
    return KelmarTest::TreePath(KELMAR_TEST_DATA) + "/xslt/" + name;
}

// Reads in binary, so the bytes compare exactly. A file that can't be opened gives an empty
// string, not an error.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A failed load is only recorded and the test goes on: an ASSERT can't be used in a function that
// returns a value.
Document Input(const char* name)
{
    Document doc;
    // White space kept, as xsltproc keeps it.
    EXPECT_TRUE(doc.LoadFile(U16(Xslt(name)), LoadOptions{true, false}));
    return doc;
}

// A scratch folder of the test's own, to see every file an operation leaves.
struct Folder
{
    std::string path;
    Folder()
    {
        // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the
        // six X in place.
        char name[] = "/tmp/kelmar-xslt-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~Folder()
    {
        // Files() has closed the directory and returned a complete list before the first removal.
        // The folder must be emptied first, since rmdir removes only empty ones.
        for (const std::string& f : Files())
            std::remove((path + "/" + f).c_str());
        ::rmdir(path.c_str());
    }
    // The order is whatever readdir gives, so a test that expects several names would have to sort
    // them. A folder that can't be opened gives an empty list.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(path.c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            ::closedir(d);
        }
        return names;
    }
};

// xsltproc's output for the same stylesheet and input.
std::string RunXsltproc(const std::string& stylesheet, const std::string& input, const Folder& folder)
{
    std::string out = folder.path + "/xsltproc.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 of the child is its standard output, so the result lands in the file byte for
    // byte, with no pipe to drain.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args = {"xsltproc", "--nonet", stylesheet, input};
    // These pointers lead into the strings of `args`, which must stay unchanged until the spawn
    // call has returned.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    // The error comes back as the return value, not through errno.
    int rc = posix_spawnp(&pid, "xsltproc", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0) << "xsltproc could not be started";
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string result = Slurp(out);
    std::remove(out.c_str());
    return result;
}

TEST(Xslt, ResultsEqualXsltprocs)
{
    Folder folder;
    Document input = Input("catalogue.xml");
    for (const char* stylesheet : {"to-xml.xsl", "to-text.xsl", "to-html.xsl"}) {
        std::string expected = RunXsltproc(Xslt(stylesheet), Xslt("catalogue.xml"), folder);
        // Without this stop, an empty reference would count as equal to an empty result.
        ASSERT_FALSE(expected.empty()) << stylesheet;
        XslTransformer t = XslTransformer::FromFile(U16(Xslt(stylesheet)));
        EXPECT_EQ(t.TransformToBytes(input), expected) << stylesheet;
    }
}

TEST(Xslt, ResultsAsTextBytesAndFile)
{
    XslTransformer t = XslTransformer::FromFile(U16(Xslt("to-xml.xsl")));
    EXPECT_EQ(t.OutputEncoding(), u"ISO-8859-1");
    Document input = Input("catalogue.xml");
    std::string bytes = t.TransformToBytes(input);
    // The literals are split because a hex escape takes every hex digit that follows: the "e" of
    // "enbau" and the "d" would otherwise become part of the character code.
    EXPECT_NE(bytes.find("Stra\xDF"
                         "enbau S\xFC"
                         "d"),
              std::string::npos);                                      // ISO-8859-1 bytes
    EXPECT_NE(bytes.find("Korrespondenz &#8364;"), std::string::npos); // not in ISO-8859-1
    std::u16string text = t.TransformToText(input);
    EXPECT_NE(text.find(u"Stra\u00DFenbau S\u00FCd"), std::u16string::npos);
    // The declaration is 43 characters long and still names the output encoding, although the text
    // here is UTF-16.
    EXPECT_EQ(text.substr(0, 43), u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");

    Folder folder;
    std::string path = folder.path + "/out.xml";
    t.TransformToFile(input, U16(path));
    EXPECT_EQ(Slurp(path), bytes);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"out.xml"});
}

TEST(Xslt, StringAndNumberParameters)
{
    XslTransformer t = XslTransformer::FromFile(U16(Xslt("params.xsl")));
    Document input;
    ASSERT_TRUE(input.LoadXml(u"<r/>"));
    // With no parameter set the defaults show. The numbers are twice the count and the count plus
    // 0.5, so -5 below gives -10 and -4.5.
    EXPECT_EQ(t.TransformToText(input), u"[none] 0 0.5");
    // Quotes of both kinds and markup reach the stylesheet as plain text.
    t.SetStringParameter(u"title", u"It's \"quoted\" & <odd> $count");
    t.SetNumberParameter(u"count", -5);
    EXPECT_EQ(t.TransformToText(input), u"[It's \"quoted\" & <odd> $count] -10 -4.5");
    t.SetStringParameter(u"title", u"again");
    t.SetNumberParameter(u"count", 1.25);
    EXPECT_EQ(t.TransformToText(input), u"[again] 2.5 1.75");
    // The title set before stays in force. The number needs all its digits: cut to six, it would
    // double to 246914000.
    t.SetNumberParameter(u"count", 123456789);
    EXPECT_EQ(t.TransformToText(input), u"[again] 246913578 123456789.5");
    t.ClearParameters();
    EXPECT_EQ(t.TransformToText(input), u"[none] 0 0.5");
    EXPECT_THROW(t.SetStringParameter(u"not a name", u"x"), XmlError);
}

TEST(Xslt, MsxslNodeSetIsAvailable)
{
    XslTransformer t = XslTransformer::FromFile(U16(Xslt("nodeset.xsl")));
    Document input;
    ASSERT_TRUE(input.LoadXml(u"<r/>"));
    EXPECT_EQ(t.TransformToText(input), u"a,b,c,3;plain;true");
}

TEST(Xslt, FailedTransformationWritesNoFile)
{
    XslTransformer t = XslTransformer::FromFile(U16(Xslt("terminate.xsl")));
    Document input = Input("catalogue.xml");
    Folder folder;
    std::string existing = folder.path + "/existing.xml";
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the transformation starts.
    std::ofstream(existing) << "old content";
    try {
        t.TransformToFile(input, U16(existing));
        FAIL() << "no exception";
    } catch (const XmlError& e) {
        EXPECT_EQ(U8(e.Info().message), "Signatur fehlt");
    }
    // The same failure with a target that doesn't exist yet; the listing below proves that neither
    // it nor a helper file stays behind.
    EXPECT_THROW(t.TransformToFile(input, U16(folder.path + "/new.xml")), XmlError);
    EXPECT_EQ(Slurp(existing), "old content");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"existing.xml"});
}

TEST(Xslt, StylesheetErrorsAreReported)
{
    try {
        XslTransformer::FromFile(U16(Xslt("broken.xsl")));
        FAIL() << "no exception";
    } catch (const XmlError& e) {
        // Stops the test on any other count, as the lines below index both entries.
        ASSERT_EQ(e.Errors().size(), 2u);
        EXPECT_EQ(U8(e.Errors()[0].message), "xsltCompileStepPattern : ']' expected");
        EXPECT_EQ(U8(e.Errors()[1].message), "xsltCompilePattern : failed to compile 'Akte['");
        EXPECT_EQ(e.Errors()[1].line, 4);
        EXPECT_EQ(U8(e.Errors()[1].file), Xslt("broken.xsl"));
    }
    // Three ways to fail: no such file, well-formed XML that is no stylesheet, and text that is
    // not well-formed.
    EXPECT_THROW(XslTransformer::FromFile(U16(Xslt("missing.xsl"))), XmlError);
    EXPECT_THROW(XslTransformer::FromText(u"<not-a-stylesheet/>"), XmlError);
    EXPECT_THROW(XslTransformer::FromText(u"<unclosed"), XmlError);

    // A stylesheet from text and from a document works like one from a file.
    XslTransformer fromText = XslTransformer::FromText(
        u"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        u"<xsl:output method='text'/><xsl:template match='/'>x<xsl:text> </xsl:text>y</xsl:template>"
        u"</xsl:stylesheet>");
    Document input;
    ASSERT_TRUE(input.LoadXml(u"<r/>"));
    // The blank survives because it stands in xsl:text; a text node of white space alone is
    // stripped from a stylesheet elsewhere.
    EXPECT_EQ(fromText.TransformToText(input), u"x y");
}

} // namespace
