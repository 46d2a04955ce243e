#include <vosk_XMLWriteStream.h>

#include "vosk_TestSupport.h"

#include <Faulter_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using voskTest::RaisedText;

// A writer into memory; Text() is what it wrote.
struct Document
{
    explicit Document(std::uint32_t codePage = 65001)
        : memory(Streams::DynamicMemTextWriteStreamT<char>::Create()),
          xml(vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), codePage))
    {}
    std::string Text() const
    {
        const Textura::StringT<char> text = memory->GetString();
        return std::string(text.c_str() ? text.c_str() : "", text.Length());
    }

    Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char>> memory;
    vosk::IXMLWriteStreamPtr xml;
};

TEST(XMLWriteStream, WritesNestedElementsOneStartTagALine)
{
    Document doc;
    doc.xml->OpenElement(u"ThreadLocks");
    doc.xml->OpenElement(u"Thread");
    doc.xml->WriteAttribute(u"ID", u"0x1A");
    doc.xml->OpenElement(u"Lock");
    doc.xml->WriteAttribute(u"Line", u"12");
    doc.xml->CloseElement();
    doc.xml->CloseElement();
    doc.xml->OpenElement(u"Thread");
    doc.xml->CloseElement();
    doc.xml->CloseElement();
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<ThreadLocks>\r\n"
              "  <Thread ID=\"0x1A\">\r\n"
              "    <Lock Line=\"12\"/>\r\n"
              "  </Thread>\r\n"
              "  <Thread/>\r\n"
              "</ThreadLocks>",
              doc.Text());
}

TEST(XMLWriteStream, EscapesValuesAndReplacesForbiddenCharacters)
{
    Document doc;
    doc.xml->OpenElement(u"e");
    doc.xml->WriteAttribute(u"a", u"<&>\"'\t\r\n\x01\xFFFE\xD800x\U0001F600\u00E4");
    doc.xml->CloseElement();
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<e a=\"&lt;&amp;&gt;&quot;'&#9;&#13;&#10;"
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx\xF0\x9F\x98\x80\xC3\xA4\"/>",
              doc.Text());
}

TEST(XMLWriteStream, CharactersOutsideTheCodePageBecomeReferences)
{
    Document doc(1252);
    doc.xml->OpenElement(u"e");
    doc.xml->WriteAttribute(u"a", u"\u00E4\u20AC\u0416\U0001F600");
    doc.xml->CloseElement();
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<e a=\"\xE4\x80&#1046;&#128512;\"/>",
              doc.Text());
}

TEST(XMLWriteStream, MisuseIsABrokenInvariant)
{
    Document doc;
    EXPECT_NE(std::string::npos, RaisedText([&] { doc.xml->CloseElement(); }).find("m_Open.Count() > 0"));
    EXPECT_NE(std::string::npos,
              RaisedText([&] { doc.xml->WriteAttribute(u"a", u"b"); }).find("m_bStartTagOpen"));
    doc.xml->OpenElement(u"e");
    doc.xml->OpenElement(u"f");
    doc.xml->CloseElement();
    EXPECT_NE(std::string::npos,
              RaisedText([&] { doc.xml->WriteAttribute(u"a", u"b"); }).find("m_bStartTagOpen"));
    EXPECT_EQ("The code page 37 has no XML encoding name.", RaisedText([] { Document ebcdic(37); }));
}

} // namespace
