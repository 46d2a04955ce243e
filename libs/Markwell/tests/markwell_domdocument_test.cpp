#include "markwell_domtest_support.h"

#include "markwell_domdocument.h"

#include <gtest/gtest.h>

namespace {

using namespace Markwell;
using namespace MarkwellDomTest;
using DOM::XMLDocument;

TEST(DOMDocument, BuildsSelectsSavesAndReadsBack)
{
    TempFolder temp;
    XMLDocument doc;
    EXPECT_FALSE(doc.GetRootElement());
    doc.AddProcessingInstruction(W("xml"), W("version='1.0'"));
    const DOM::Node root = doc.CreateNode(1, W("D:lockinfo"), W("DAV:"));
    doc.SetRootElement(root);
    const DOM::Node owner = doc.AddChildElement(root, W("owner"));
    doc.AddTextNode(owner, W(u"Zürich & <co>"));
    doc.AddChildElement(root, W("owner"));

    EXPECT_EQ(u"<?xml version='1.0'?>\r\n<D:lockinfo xmlns:D=\"DAV:\"><owner>Zürich &amp; "
              u"&lt;co&gt;</owner><owner/>"
              u"</D:lockinfo>\r\n",
              U(doc.GetXML_()));
    EXPECT_EQ(u"DAV:", doc.GetRootElement()->NamespaceUri());
    EXPECT_TRUE(doc.GetChildElement(root, W("owner")) == owner); // the first of two
    EXPECT_EQ(u"Zürich & <co>", U(doc.GetText_()));
    EXPECT_EQ(2u, doc.GetChildNodes(root).size());

    const std::string path = temp / "out.xml";
    doc.WriteToFile(W(path));
    XMLDocument again;
    ASSERT_TRUE(again.ReadFromFile(W(path), true));
    const std::u16string xml = U(doc.GetXML_()), read = U(again.GetXML_());
    EXPECT_EQ(xml.substr(xml.find(u"<D:")), read.substr(read.find(u"<D:")));
    const XMLDocument loaded(XMLSpec::FileName(W(path)), false);
    EXPECT_EQ(u"Zürich & <co>", U(loaded.GetText_()));
}

TEST(DOMDocument, MissingChildNamesParentAndChildQuoted)
{
    const XMLDocument doc(XMLSpec::String(W("<p:a xmlns:p='urn:p'><c/></p:a>")), false);
    EXPECT_EQ("Element 'a' does not contain child element 'b'",
              Raised([&] { doc.GetChildElement(*doc.GetRootElement(), W("b")); }));
}

TEST(DOMDocument, XPathSeesSelectionNamespaces)
{
    XMLDocument doc(XMLSpec::String(W("<a xmlns='urn:x'><b>1</b><b>2</b></a>")), false);
    doc.SetProperty_(W("SelectionNamespaces"), W("xmlns:x='urn:x'"));
    EXPECT_EQ(u"2", doc.GetChildElement(*doc.GetRootElement(), W("x:b[2]")).Text());
    EXPECT_EQ("Element 'a' does not contain child element 'b'",
              Raised([&] { doc.GetChildElement(*doc.GetRootElement(), W("b")); }));
}

TEST(DOMDocument, DropsWhiteSpaceOnlyTextWhenLoading)
{
    const XMLDocument doc(XMLSpec::String(W("<a>\n  <b> x </b>\n  <c xml:space='preserve'> </c>\n</a>")),
                          false);
    const auto children = doc.GetChildNodes(*doc.GetRootElement());
    ASSERT_EQ(2u, children.size());
    EXPECT_EQ(u" x ", children[0].Text());
    EXPECT_EQ(u" ", children[1].Text());
}

TEST(DOMDocument, LoadErrors)
{
    TempFolder temp;
    const std::string missing = temp / "none.xml";
    const vosk::ArrayT<unsigned char> bytes = Bytes("<a/>");
    const struct
    {
        XMLSpec spec;
        std::string message;
    } cases[] = {
        {XMLSpec::FileName(W(missing)), "Couldn't open xml file " + missing},
        {XMLSpec::String(W("<a><b></a>")), "Couldn't load XML file"},
        {XMLSpec::String(W("")), "Couldn't load XML file"},
        {XMLSeqStreamSpec(bytes, false), "Unsupported XMLSpec type: 2 for XML input."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, Raised([&] { XMLDocument(c.spec, false); }));
}

TEST(DOMDocument, ReadFromFileReportsOrRaisesParseError)
{
    TempFolder temp;
    const std::string path = temp.File("bad.xml", "<a>\n<b></a>");
    XMLDocument doc;
    EXPECT_FALSE(doc.ReadFromFile(W(path), false));
    EXPECT_EQ(2, doc.GetParseError().line);
    const std::string message = Raised([&] { doc.ReadFromFile(W(path), true); });
    EXPECT_EQ(0u, message.find("There was an error while parsing XML file:\r\n\r\nURL=" + path +
                               "\r\nErrorCode=0x"))
        << message;
    EXPECT_NE(std::string::npos, message.find("\r\nLine=2\r\nPos=")) << message;
    EXPECT_NE(std::string::npos, message.find("\r\nReason: ")) << message;
}

TEST(DOMDocument, ParentMustBeAnElement)
{
    XMLDocument doc;
    const DOM::Node root = doc.CreateElement(W("a"));
    doc.SetRootElement(root);
    const DOM::Node text = doc.AddTextNode(root, W("t"));
    for (const DOM::Node& parent : {text, doc.GetDocument().AsNode()}) {
        EXPECT_NE(std::string::npos,
                  Raised([&] { doc.AddChildElement(parent, W("b")); }).find("IXMLDOMElement"));
        EXPECT_NE(std::string::npos, Raised([&] { doc.AddTextNode(parent, W("b")); }).find("IXMLDOMElement"));
    }
    EXPECT_FALSE(Raised([&] { doc.CreateElement(W("1bad")); }).empty());
}

TEST(XMLCoToken, ComparesNamesByCodeUnit)
{
    const XMLCoToken token(W("ab"));
    const struct
    {
        const char* name;
        int sign;
    } cases[] = {{"b", -1}, {"ab", 0}, {"a", 1}, {"aB", 1}, {"abc", -1}, {"", 1}};
    for (const auto& c : cases) {
        const int r = token.CompareName(W(c.name));
        EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.name;
    }
    XMLCoToken copy;
    copy = XMLCoToken(W("x"), XMLDocument().CreateElement(W("x")));
    EXPECT_TRUE(copy.GetElement());
    copy.Empty();
    EXPECT_FALSE(copy.GetElement());
    EXPECT_TRUE(copy.GetName().IsEmpty());
}

} // namespace
