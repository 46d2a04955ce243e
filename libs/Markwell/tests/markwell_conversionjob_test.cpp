#include "markwell_domtest_support.h"

#include "markwell_conversionjob.h"

#include <platform/codepage.h>
#include <platform/xmldom.h>
#include <platform/xmlsax.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Markwell;
using MarkwellDomTest::W;

TEST(ConversionJob, DefaultsSendOutputOnly)
{
    const ConversionJob job;
    EXPECT_TRUE(job.m_bSendOutputToSystem);
    EXPECT_FALSE(job.m_bExitAfterConvertion);
    EXPECT_FALSE(job.m_bDeleteSourceDataAfterConversion);
    EXPECT_TRUE(job.m_Parameters.empty());
}

TEST(ConversionJob, FlagsReadAsWordsLettersOrNumbers)
{
    const struct
    {
        const char* text;
        bool fallbackFalse; // the result with false as fallback
        bool fallbackTrue;  // the result with true as fallback
    } cases[] = {
        {"true", true, true}, {"TRUE", true, true},   {"  yes", true, true}, {"t", true, true},
        {"Y", true, true},    {"1", true, true},      {"-7", true, true},    {"false", false, false},
        {"No", false, false}, {"f", false, false},    {"n", false, false},   {"0", false, false},
        {"", false, true},    {"maybe", false, true}, {"x", false, true},    {" 12", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fallbackFalse, ReadJobFlag(W(c.text), false)) << c.text;
        EXPECT_EQ(c.fallbackTrue, ReadJobFlag(W(c.text), true)) << c.text;
    }
    EXPECT_TRUE(ReadJobFlag(W(std::u16string_view(WriteJobFlag(true))), false));
    EXPECT_FALSE(ReadJobFlag(W(std::u16string_view(WriteJobFlag(false))), true));
}


// Drives a collector from a parse.
class Driver : public platform::xml::ISaxHandler
{
public:
    ConversionJobCollector collector;
    JobFault fault;

    void StartElement(std::u16string_view, std::u16string_view, std::u16string_view qName,
                      const platform::xml::Attributes& attributes) override
    {
        if (!fault)
            fault = collector.StartElement(qName, [&](std::u16string_view name) {
                const int i = attributes.Find(name);
                return i < 0 ? std::u16string_view() : attributes.Value(i);
            });
    }
    void EndElement(std::u16string_view, std::u16string_view, std::u16string_view qName) override
    {
        if (!fault)
            fault = collector.EndElement(qName);
    }
};

std::unique_ptr<Driver> Read(const std::string& xml)
{
    auto driver = std::make_unique<Driver>();
    platform::xml::SaxReader reader(*driver);
    EXPECT_EQ(platform::xml::ParseStatus::Ok, reader.ParseMemory(xml).status) << xml;
    return driver;
}

// Builds the document that the write calls describe.
class DomStream
{
public:
    platform::xml::Document document;

    // The document without its declaration.
    std::u16string Body() const
    {
        const std::u16string xml = document.Xml();
        return xml.substr(xml.find(u"<X"));
    }

    void BeginWriteElement(const char16_t* name)
    {
        platform::xml::Node element = document.CreateElement(name);
        if (m_open.empty())
            document.SetDocumentElement(element);
        else
            m_open.back().AppendChild(element);
        m_open.push_back(element);
    }
    void WriteAttribute(const char16_t* name, const char16_t* value)
    {
        m_open.back().SetAttribute(name, value);
    }
    void WriteAttribute(const char16_t* name, const Textura::StringT<char16_t>& value)
    {
        m_open.back().SetAttribute(name, MarkwellDomTest::U(value));
    }
    void EndWriteElement(const char16_t* name)
    {
        EXPECT_EQ(name, m_open.back().Name());
        m_open.pop_back();
    }

private:
    std::vector<platform::xml::Node> m_open;
};

TEST(ConversionJob, WritesAndReadsBack)
{
    ConversionJob job;
    job.m_strXMLFileName = W(u"/in/a & b.xml");
    job.m_strXSLTFileName = W("/s.xsl");
    job.m_strOutputFileName = W("/o.html");
    job.m_Parameters = {{W("p"), W(u"\"1\" <x>")}, {W("p"), W("2")}, {W("q"), W("3")}};
    job.m_bSendOutputToSystem = false;
    job.m_bDeleteSourceDataAfterConversion = true;
    DomStream stream;
    WriteConversionJob(stream, job);
    EXPECT_EQ(
        u"<XSLTConvertionData SendOutputToSystem=\"false\" ExitAfterConvertion=\"false\" "
        u"DeleteSourceAfterConversion=\"true\"><XMLFile Path=\"/in/a &amp; b.xml\"/><XSLTFile "
        u"Path=\"/s.xsl\"/>"
        u"<OutputFile Path=\"/o.html\"/><Parameters><Parameter Name=\"p\" Value=\"&quot;1&quot; &lt;x&gt;\"/>"
        u"<Parameter Name=\"p\" Value=\"2\"/><Parameter Name=\"q\" Value=\"3\"/></Parameters>"
        u"</XSLTConvertionData>\r\n",
        stream.Body());

    const auto read = Read(platform::ToUtf8(stream.document.Xml()));
    EXPECT_FALSE(read->fault);
    const ConversionJob& back = read->collector.Job();
    EXPECT_EQ(u"/in/a & b.xml", MarkwellDomTest::U(back.m_strXMLFileName));
    EXPECT_EQ(u"/s.xsl", MarkwellDomTest::U(back.m_strXSLTFileName));
    EXPECT_EQ(u"/o.html", MarkwellDomTest::U(back.m_strOutputFileName));
    ASSERT_EQ(3u, back.m_Parameters.size());
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(MarkwellDomTest::U(job.m_Parameters[i].first),
                  MarkwellDomTest::U(back.m_Parameters[i].first));
        EXPECT_EQ(MarkwellDomTest::U(job.m_Parameters[i].second),
                  MarkwellDomTest::U(back.m_Parameters[i].second));
    }
    EXPECT_FALSE(back.m_bSendOutputToSystem);
    EXPECT_FALSE(back.m_bExitAfterConvertion);
    EXPECT_TRUE(back.m_bDeleteSourceDataAfterConversion);
}

TEST(ConversionJob, WithoutParametersWritesNoParametersElement)
{
    DomStream stream;
    WriteConversionJob(stream, ConversionJob());
    EXPECT_EQ(u"<XSLTConvertionData SendOutputToSystem=\"true\" ExitAfterConvertion=\"false\" "
              u"DeleteSourceAfterConversion=\"false\"><XMLFile Path=\"\"/><XSLTFile Path=\"\"/><OutputFile "
              u"Path=\"\"/>"
              u"</XSLTConvertionData>\r\n",
              stream.Body());
}

TEST(ConversionJob, ReadingKeepsTheLastPathAndReadsFlagsWithDefaults)
{
    const auto read =
        Read("<XSLTConvertionData ExitAfterConvertion='yes' DeleteSourceAfterConversion='maybe' "
             "Other='x'><XMLFile Path='a'/><XMLFile Path='b' Other='c'>text</XMLFile>"
             "<Parameters/><Parameters><Parameter Name='n' Value='v'/></Parameters>"
             "</XSLTConvertionData>");
    EXPECT_FALSE(read->fault);
    const ConversionJob& job = read->collector.Job();
    EXPECT_EQ(u"b", MarkwellDomTest::U(job.m_strXMLFileName));
    EXPECT_TRUE(job.m_strXSLTFileName.IsEmpty());
    EXPECT_EQ(1u, job.m_Parameters.size());
    EXPECT_TRUE(job.m_bSendOutputToSystem);
    EXPECT_TRUE(job.m_bExitAfterConvertion);
    EXPECT_FALSE(job.m_bDeleteSourceDataAfterConversion);
}

TEST(ConversionJob, ReadingFaults)
{
    const struct
    {
        const char* xml;
        JobFault::Kind kind;
        std::u16string element, other;
    } cases[] = {
        {"<XMLFile Path='a'/>", JobFault::InvalidRootElement, u"XMLFile", u""},
        {"<Parameter Name='a' Value='b'/>", JobFault::InvalidRootElement, u"Parameter", u""},
        {"<XSLTConvertionData><Parameters><XMLFile Path='a'/></Parameters></XSLTConvertionData>",
         JobFault::ParentElementExpected, u"XMLFile", u"XSLTConvertionData"},
        {"<XSLTConvertionData><Parameter Name='a' Value='b'/></XSLTConvertionData>",
         JobFault::ParentElementExpected, u"Parameter", u"Parameters"},
        {"<XSLTConvertionData><XSLTConvertionData/></XSLTConvertionData>", JobFault::MustBeRootElement,
         u"XSLTConvertionData", u""},
        {"<XSLTConvertionData><OutputFile/></XSLTConvertionData>", JobFault::AttributeMissing, u"OutputFile",
         u"Path"},
        {"<XSLTConvertionData><XSLTFile Path=''/></XSLTConvertionData>", JobFault::AttributeMissing,
         u"XSLTFile", u"Path"},
        {"<XSLTConvertionData><Parameters><Parameter Value=''/></Parameters></XSLTConvertionData>",
         JobFault::AttributeMissing, u"Parameter", u"Name"},
        {"<XSLTConvertionData><Parameters><Parameter Name='n' Value=''/></Parameters></XSLTConvertionData>",
         JobFault::AttributeMissing, u"Parameter", u"Value"},
        {"<XSLTConvertionData><xmlfile Path='a'/></XSLTConvertionData>", JobFault::UnrecognizedElement,
         u"xmlfile", u""},
    };
    for (const auto& c : cases) {
        const auto read = Read(c.xml);
        EXPECT_EQ(c.kind, read->fault.kind) << c.xml;
        EXPECT_EQ(c.element, read->fault.element) << c.xml;
        EXPECT_EQ(c.other, read->fault.other) << c.xml;
    }
}

TEST(ConversionJob, EndElementsMustMatchTheOpenOnes)
{
    ConversionJobCollector collector;
    const auto none = [](std::u16string_view) { return std::u16string_view(); };
    EXPECT_EQ(JobFault::ElementNotOpen, collector.EndElement(u"XMLFile").kind);
    EXPECT_FALSE(collector.StartElement(u"XSLTConvertionData", none));
    EXPECT_FALSE(collector.StartElement(u"Parameters", none));
    const JobFault fault = collector.EndElement(u"XSLTConvertionData");
    EXPECT_EQ(JobFault::ElementNotClosed, fault.kind);
    EXPECT_EQ(u"Parameters", fault.element);
    EXPECT_FALSE(collector.EndElement(u"Parameters"));
    EXPECT_FALSE(collector.EndElement(u"XSLTConvertionData"));
}

} // namespace
