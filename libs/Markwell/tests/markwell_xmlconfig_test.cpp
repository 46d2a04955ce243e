/*
 * Checks XMLConfigWriter and XMLConfigReader against each other and against fixed text. One job
 * goes through a file in a TempFolder: its raw bytes are compared first, then the reader must
 * return the values the writer was given. Short malformed texts are fed to the reader for the
 * messages they raise. Last, a default-built writer writes into a stream over memory, where
 * neither byte order mark nor declaration appears.
 */
#include "markwell_TestSupport.h"
#include "markwell_domtest_support.h"

#include <markwell_xmlconfig.h>

#include <Holdwell_AutoPtr.h>

#include <gtest/gtest.h>

namespace {

using namespace Markwell;
using MarkwellDomTest::TempFolder;
using MarkwellDomTest::U;
using MarkwellDomTest::W;

TEST(XMLConfig, WritesAFileAndReadsItBack)
{
    TempFolder temp;
    Holdwell::AutoPtr<XMLConfigWriter> writer(
        new Holdwell::AutoObjectBase<XMLConfigWriter>(W("/in/a.xml"), W("/s.xsl"), W("/o & p.html"), false));
    // Both parameters are named n: they form a list of pairs, so a repeated name is kept and the
    // order counts. The quotes in this value are written as &quot; and the letter as the UTF-8
    // bytes C3 BC.
    writer->AddParameter({W("n"), W(u"\"ü\"")});
    writer->AddParameter({W("n"), W("2")});
    writer->SetExitAfterConvertion(true);
    const std::string path = temp / "job.xml";
    writer->WriteFile(W(path), XMLUTF8);
    writer->WriteFile(W(path), XMLUTF8); // starts the file again
    // Drops the writer before the file is read, so the comparison sees what stays on disk without
    // it.
    writer = nullptr;
    // The bytes must match exactly: the mark EF BB BF, CRLF between lines and no line break after
    // the last tag. Had the second write appended, the document would stand here twice.
    EXPECT_EQ("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<XSLTConvertionData SendOutputToSystem=\"true\" ExitAfterConvertion=\"true\" "
              "DeleteSourceAfterConversion=\"false\">\r\n"
              "  <XMLFile Path=\"/in/a.xml\"/>\r\n"
              "  <XSLTFile Path=\"/s.xsl\"/>\r\n"
              "  <OutputFile Path=\"/o&#x20;&amp;&#x20;p.html\"/>\r\n" // blanks encoded in files
              "  <Parameters>\r\n"
              "    <Parameter Name=\"n\" Value=\"&quot;\xC3\xBC&quot;\"/>\r\n"
              "    <Parameter Name=\"n\" Value=\"2\"/>\r\n"
              "  </Parameters>\r\n"
              "</XSLTConvertionData>",
              TempFolder::Read(path));

    Holdwell::AutoObjectBase<XMLConfigReader> reader;
    ASSERT_TRUE(reader.ReadFromURL(W(path)));
    EXPECT_EQ(u"/in/a.xml", U(reader.GetXMLFileName()));
    EXPECT_EQ(u"/s.xsl", U(reader.GetXSLTFileName()));
    EXPECT_EQ(u"/o & p.html", U(reader.GetOutputFileName()));
    // Stops the test on a wrong count, since the next lines index entries 0 and 1.
    ASSERT_EQ(2u, reader.GetParameters().size());
    EXPECT_EQ(u"\"ü\"", U(reader.GetParameters()[0].second));
    EXPECT_EQ(u"2", U(reader.GetParameters()[1].second));
    EXPECT_TRUE(reader.GetSendOutputToSystem());
    EXPECT_TRUE(reader.GetExitAfterConvertion());
    EXPECT_FALSE(reader.GetDeleteSourceDataAfterConversion());
}

TEST(XMLConfig, FormatErrorsAreRaisedWithTheirTexts)
{
    // Each message is a part to be found in the raised text, not the whole of it. The row with
    // Path='' shows that an empty value counts as a missing attribute.
    const struct
    {
        const char16_t* xml;
        const char* message;
    } cases[] = {
        {u"<XMLFile Path='a'/>", "Element 'XMLFile' is not valid as root element."},
        {u"<XSLTConvertionData><Parameters><XMLFile Path='a'/></Parameters></XSLTConvertionData>",
         "'XMLFile' element must have parent element of type 'XSLTConvertionData'."},
        {u"<XSLTConvertionData><XSLTConvertionData/></XSLTConvertionData>",
         "Element 'XSLTConvertionData' must be a root element."},
        {u"<XSLTConvertionData><XMLFile Path=''/></XSLTConvertionData>",
         "Missing attribute 'Path' for element 'XMLFile'."},
        {u"<XSLTConvertionData><Parameters><Parameter Name='n'/></Parameters></XSLTConvertionData>",
         "Missing attribute 'Value' for element 'Parameter'."},
    };
    for (const auto& c : cases) {
        Holdwell::AutoObjectBase<XMLConfigReader> reader;
        const std::string message = MarkwellTest::Raised([&] { reader.ReadFromString(c.xml); });
        EXPECT_NE(std::string::npos, message.find(c.message)) << message;
    }
}

TEST(XMLConfig, WritesIntoAGivenStreamWithoutDeclaration)
{
    auto memory = MarkwellTest::NarrowMemory();
    Holdwell::RefPtr<XMLWriteStream> stream(
        new XMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false));
    // Nothing is set on this writer, so the output shows the defaults: the three path elements
    // stay with empty paths, while the Parameters element is left out.
    Holdwell::AutoObjectBase<XMLConfigWriter> writer;
    writer.WriteStream(*stream);
    // The stream is still open here, so the text must have reached the memory by the time
    // WriteStream returns.
    EXPECT_EQ("<XSLTConvertionData SendOutputToSystem=\"true\" ExitAfterConvertion=\"false\" "
              "DeleteSourceAfterConversion=\"false\">\r\n"
              "  <XMLFile Path=\"\"/>\r\n"
              "  <XSLTFile Path=\"\"/>\r\n"
              "  <OutputFile Path=\"\"/>\r\n"
              "</XSLTConvertionData>",
              MarkwellTest::Text(memory));
}

} // namespace
