/*
 * Drives the DOM through its public calls and compares what comes back, often the exact serialized
 * text, so that a single changed blank or line end shows up. Each test builds its own Document and
 * shares no state with the others. Slurp and TempPath serve the round trip through a file. In the
 * expected strings SaveToBytes ends its lines with LF and Xml() with CR LF.
 */
#include "recorder.h"

#include "platform/xmldom.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace {

using namespace platform::xml;
using namespace xmltest;

// Reads in binary, so line ends are compared as written. A file that cannot be opened gives an
// empty string, which shows as a mismatch in the caller.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The process id keeps test runs side by side from sharing a file. Within one process each caller
// needs a name of its own and removes the file itself.
std::string TempPath(const char* name)
{
    return "/tmp/kelmar-xml-test-" + std::to_string(::getpid()) + "-" + name;
}

TEST(Dom, LoadSelectChildReadAndChangeThenSave)
{
    Document doc;
    // The declaration names UTF-16, yet the input is text already decoded. The indentation between
    // the elements is dropped on loading, which is why the expected output has none.
    ASSERT_TRUE(
        doc.LoadXml(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
                    u"<Bestand id=\"7\">\n  <Titel>Akten</Titel>\n  <Datum>1923</Datum>\n</Bestand>"));
    std::optional<Node> root = doc.DocumentElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Name(), u"Bestand");
    EXPECT_EQ(root->GetAttribute(u"id"), std::optional<std::u16string>(u"7"));
    EXPECT_EQ(root->GetAttribute(u"missing"), std::nullopt);

    std::optional<Node> title = root->SelectSingleNode(u"Titel");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->Text(), u"Akten");
    // Markup characters go in unescaped; the tree holds them as they are and saving writes the
    // references.
    title->SetText(u"Akten & Briefe <1923>");
    root->SetAttribute(u"id", u"8\"9");
    root->SetAttribute(u"neu", u"ja");
    EXPECT_TRUE(root->RemoveAttribute(u"neu"));
    EXPECT_FALSE(root->RemoveAttribute(u"neu"));
    root->AppendChild(doc.CreateElement(u"Leer"));

    // Without an argument SaveToBytes writes UTF-8, whatever the loaded declaration said. The
    // declaration in Xml() names no encoding.
    const char* expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<Bestand id=\"8&quot;9\"><Titel>Akten &amp; Briefe &lt;1923&gt;</Titel>"
                           "<Datum>1923</Datum><Leer/></Bestand>\n";
    EXPECT_EQ(doc.SaveToBytes(), expected);
    EXPECT_EQ(U8(doc.Xml()), "<?xml version=\"1.0\"?>\r\n<Bestand id=\"8&quot;9\"><Titel>Akten &amp; Briefe "
                             "&lt;1923&gt;</Titel><Datum>1923</Datum><Leer/></Bestand>\r\n");
    EXPECT_EQ(doc.DeclaredEncoding(), u""); // text has no byte encoding

    std::string path = TempPath("save.xml");
    doc.Save(U16(path));
    EXPECT_EQ(Slurp(path), expected);
    Document again;
    ASSERT_TRUE(again.LoadFile(U16(path)));
    EXPECT_EQ(again.SelectSingleNode(u"/Bestand/Titel")->Text(), u"Akten & Briefe <1923>");
    std::remove(path.c_str());
}

TEST(Dom, SavesInTheEncodingGiven)
{
    Document doc;
    // Byte E9 is an e with acute in ISO-8859-1, while the euro sign has to come in as a reference
    // because that encoding lacks it. The tree then holds both characters, so each case shows what
    // its encoding can write directly.
    ASSERT_TRUE(doc.LoadBytes("<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9&#8364;</a>"));
    EXPECT_EQ(doc.DeclaredEncoding(), u"ISO-8859-1");
    struct Case
    {
        const char16_t* encoding;
        std::string bytes;
    } cases[] = {
        {u"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\xC3\xA9\xE2\x82\xAC</a>\n"},
        {u"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xE9&#8364;</a>\n"},
        {u"UTF-16", std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12)},
    };
    for (const Case& c : cases) {
        std::string bytes = doc.SaveToBytes(c.encoding);
        // Only the start is compared. The UTF-16 case gives its length because the literal holds
        // zero bytes: 12 bytes are the byte order mark and the five units of "<?xml".
        EXPECT_EQ(bytes.substr(0, c.bytes.size()), c.bytes) << U8(c.encoding);
    }
    std::string utf16 = doc.SaveToBytes(u"UTF-16");
    // Leaves out the two bytes of the mark and takes the rest as two bytes a unit, in the
    // little-endian order that FF FE announces.
    std::u16string text(reinterpret_cast<const char16_t*>(utf16.data() + 2), (utf16.size() - 2) / 2);
    EXPECT_EQ(text, u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a>\u00E9\u20AC</a>\n");
    try {
        doc.SaveToBytes(u"NO-SUCH-ENCODING");
        FAIL() << "no exception";
    } catch (const XmlError& e) {
        EXPECT_EQ(U8(e.Info().message), "Unknown encoding \"NO-SUCH-ENCODING\"");
    }
}

// Attribute values read as written: blanks and every character the output holds as
// themselves, references only where the encoding lacks the character or XML needs one
// (markup, and tab and line ends, which reading would turn into spaces). A line end
// follows the root's end tag. Whatever the form, the value reads back unchanged.
TEST(Dom, AttributeValuesKeepTheCharactersTheOutputHolds)
{
    // Covers each kind in one value: a double blank, characters inside and outside ISO-8859-1, one
    // that takes a surrogate pair, tab and line end, markup and both quotes.
    const std::u16string value = u"a  b\u00A0\u00E9\u20AC\U0001F600\t\n<&>\"'";
    Document built;
    Node root = built.CreateElement(u"r");
    built.AppendChild(root);
    root.SetAttribute(u"v", value);
    // The apostrophe stays as it is because the values are written between double quotes.
    const std::u16string escapes = u"&#9;&#10;&lt;&amp;&gt;&quot;'";
    EXPECT_EQ(U8(root.Xml()), U8(u"<r v=\"a  b\u00A0\u00E9\u20AC\U0001F600" + escapes + u"\"/>"));
    EXPECT_EQ(U8(built.Xml()), U8(u"<r v=\"a  b\u00A0\u00E9\u20AC\U0001F600" + escapes + u"\"/>\r\n"));

    // In ISO-8859-1 the surrogate pair D83D DE00 has to come out as one reference, number 128512,
    // not as one for each half.
    const struct
    {
        const char16_t* encoding;
        std::string element;
    } cases[] = {
        {u"UTF-8", "<r v=\"a  b\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" + U8(escapes) + "\"/>\n"},
        {u"ISO-8859-1", "<r v=\"a  b\xA0\xE9&#8364;&#128512;" + U8(escapes) + "\"/>\n"},
    };
    for (const auto& c : cases) {
        const std::string bytes = built.SaveToBytes(c.encoding);
        // Only the tail is compared, as the declaration differs by encoding. The size check comes
        // first because a shorter output would make the subtraction wrap and substr throw.
        ASSERT_GE(bytes.size(), c.element.size()) << U8(c.encoding);
        EXPECT_EQ(bytes.substr(bytes.size() - c.element.size()), c.element) << U8(c.encoding);
        Document again;
        ASSERT_TRUE(again.LoadBytes(bytes)) << U8(c.encoding);
        EXPECT_EQ(again.DocumentElement()->GetAttribute(u"v"), std::optional<std::u16string>(value));
    }
    Document fromText;
    ASSERT_TRUE(fromText.LoadXml(built.Xml()));
    EXPECT_EQ(fromText.DocumentElement()->GetAttribute(u"v"), std::optional<std::u16string>(value));
}

// The request body the WebDAV client builds: a declaration, then elements in the
// namespace "DAV:" under the prefix D.
TEST(Dom, BuildsADocumentWithDeclarationAndNamespacedElements)
{
    Document doc;
    EXPECT_FALSE(doc.DocumentElement());
    // A processing instruction named xml serves as the declaration and keeps its data as given,
    // single quotes included.
    doc.AppendChild(doc.CreateProcessingInstruction(u"xml", u"version='1.0'"));
    Node lockinfo = doc.CreateNode(NodeType::Element, u"D:lockinfo", u"DAV:");
    doc.SetDocumentElement(lockinfo);
    Node scope = lockinfo.AppendChild(doc.CreateNode(NodeType::Element, u"D:lockscope", u"DAV:"));
    scope.AppendChild(doc.CreateNode(NodeType::Element, u"D:exclusive", u"DAV:"));
    Node owner = lockinfo.AppendChild(doc.CreateElement(u"owner"));
    owner.AppendChild(doc.CreateTextNode(u"a"));
    owner.AppendChild(doc.CreateTextNode(u"b")); // two text nodes stay two nodes

    // Each element made with a namespace carries its own xmlns:D, even where its parent already
    // declares the prefix. The plain element owner has none.
    EXPECT_EQ(U8(doc.Xml()),
              "<?xml version='1.0'?>\r\n<D:lockinfo xmlns:D=\"DAV:\"><D:lockscope xmlns:D=\"DAV:\">"
              "<D:exclusive xmlns:D=\"DAV:\"/></D:lockscope><owner>ab</owner></D:lockinfo>\r\n");
    EXPECT_EQ(lockinfo.NamespaceUri(), u"DAV:");
    EXPECT_EQ(lockinfo.BaseName(), u"lockinfo");
    EXPECT_EQ(owner.ChildNodes().size(), 2u);
    EXPECT_EQ(doc.SelectNodes(u"//text()").size(), 2u);
    EXPECT_EQ(doc.AsNode().ChildNodes().size(), 2u);
    EXPECT_EQ(doc.AsNode().ChildNodes()[0].Type(), NodeType::ProcessingInstruction);
}

TEST(Dom, XPathPrefixesComeFromSelectionNamespaces)
{
    Document doc;
    ASSERT_TRUE(doc.LoadXml(u"<multistatus xmlns='DAV:'><response><href>/a</href></response>"
                            u"<response><href>/b</href></response></multistatus>"));
    EXPECT_TRUE(doc.SelectNodes(u"//response").empty()); // no prefix: no namespace
    try {
        doc.SelectNodes(u"//D:response");
        FAIL() << "no exception";
    } catch (const XmlError& e) {
        EXPECT_EQ(U8(e.Info().message), "Undefined namespace prefix in XPath expression \"//D:response\"");
    }

    doc.SetProperty(u"SelectionNamespaces", u"xmlns:D='DAV:' xmlns:x=\"urn:x\"");
    EXPECT_EQ(doc.GetProperty(u"SelectionNamespaces"), u"xmlns:D='DAV:' xmlns:x=\"urn:x\"");
    std::vector<Node> hrefs = doc.SelectNodes(u"/D:multistatus/D:response/D:href");
    ASSERT_EQ(hrefs.size(), 2u);
    EXPECT_EQ(hrefs[0].Text(), u"/a");
    EXPECT_EQ(hrefs[1].Text(), u"/b");
    // The context node is the root, so the path is relative and [2] counts among its D:response
    // children.
    std::optional<Node> second = doc.DocumentElement()->SelectSingleNode(u"D:response[2]/D:href");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Text(), u"/b");
    EXPECT_FALSE(doc.SelectSingleNode(u"//D:nothing"));

    // In turn: no quotes, no xmlns: before the prefix, an empty prefix, a quote left open.
    for (const char16_t* bad : {u"xmlns:D=DAV:", u"D='DAV:'", u"xmlns:='x'", u"xmlns:D='unclosed"})
        EXPECT_THROW(doc.SetProperty(u"SelectionNamespaces", bad), XmlError) << U8(bad);
    EXPECT_THROW(doc.SelectNodes(u"count(//D:href)"), XmlError); // not a node-set
    EXPECT_THROW(doc.SelectNodes(u"//D:href["), XmlError);
    EXPECT_THROW(doc.SetProperty(u"SelectionLanguage", u"XSLPattern"), XmlError);
}

// Selections share one XPath context per document; each must still see only the
// namespaces set at its time and the tree of its own node.
TEST(Dom, EachSelectionSeesTheNamespacesAndTreeOfItsTime)
{
    Document doc;
    ASSERT_TRUE(doc.LoadXml(u"<r xmlns='urn:a'><i>1</i><i>2</i></r>"));
    doc.SetProperty(u"SelectionNamespaces", u"xmlns:a='urn:a'");
    std::optional<Node> oldRoot = doc.DocumentElement();
    ASSERT_TRUE(oldRoot);
    EXPECT_EQ(doc.SelectNodes(u"/a:r/a:i").size(), 2u);
    // Fails in the middle of an expression on the shared context; the next selection must not
    // notice.
    EXPECT_THROW(doc.SelectNodes(u"//a:i["), XmlError);
    EXPECT_EQ(doc.SelectSingleNode(u"/a:r/a:i[last()]")->Text(), u"2"); // no position left over

    doc.SetProperty(u"SelectionNamespaces", u"xmlns:b='urn:a'");
    EXPECT_THROW(doc.SelectNodes(u"//a:i"), XmlError); // the old prefix is gone
    EXPECT_EQ(doc.SelectNodes(u"//b:i").size(), 2u);

    // oldRoot keeps the first tree alive. From here the prefix b is used on two trees: the
    // document's has one i, the old one two.
    ASSERT_TRUE(doc.LoadXml(u"<r xmlns='urn:a'><i>3</i></r>"));
    EXPECT_EQ(doc.SelectNodes(u"//b:i").size(), 1u);
    std::vector<Node> old = oldRoot->SelectNodes(u"b:i"); // the replaced tree, from its node
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[1].Text(), u"2");
    EXPECT_EQ(doc.SelectSingleNode(u"//b:i")->Text(), u"3");
}

TEST(Dom, WhiteSpaceOnlyTextIsDroppedUnlessPreserved)
{
    // The blank in a goes, b keeps its blanks because of the x between them, and
    // xml:space='preserve' on c also holds for the tab inside d.
    const char16_t* xml = u"<r>\n  <a> </a>\n  <b> x </b>\n  <c xml:space='preserve'> <d>\t</d></c>\n</r>";
    Document doc;
    ASSERT_TRUE(doc.LoadXml(xml));
    EXPECT_EQ(U8(doc.DocumentElement()->Xml()),
              "<r><a/><b> x </b><c xml:space=\"preserve\"> <d>\t</d></c></r>");
    ASSERT_TRUE(doc.LoadXml(xml, LoadOptions{true, false}));
    // Three elements and four runs of white space: before a, between the elements twice and after
    // c.
    EXPECT_EQ(doc.DocumentElement()->ChildNodes().size(), 7u);
}

TEST(Dom, NodesOutliveTheirDocumentAndItsChanges)
{
    std::optional<Node> kept;
    std::optional<Node> removed;
    {
        // The document's life ends with this block while kept and removed go on, so the checks
        // after it work on nodes whose document is gone.
        Document doc;
        ASSERT_TRUE(doc.LoadXml(u"<r><a>1</a><b>2</b></r>"));
        kept = doc.SelectSingleNode(u"/r/a/text()");
        removed = doc.SelectSingleNode(u"/r/b");
        doc.DocumentElement()->RemoveChild(*removed);
        doc.DocumentElement()->SetText(u"neu"); // detaches <a> and its text
        Node loose = doc.CreateElement(u"nie"); // never placed
        loose.AppendChild(doc.CreateTextNode(u"x"));
        ASSERT_TRUE(doc.LoadXml(u"<other/>")); // a new tree while nodes of the old one live
        EXPECT_EQ(U8(doc.Xml()), "<other/>\r\n");
    }
    EXPECT_EQ(kept->Value(), u"1");
    kept->SetValue(u"2");
    EXPECT_EQ(U8(removed->Xml()), "<b>2</b>");
    EXPECT_FALSE(removed->Parent());
}

TEST(Dom, TreeRulesAndNamesAreChecked)
{
    Document doc;
    Node root = doc.CreateElement(u"r");
    doc.AppendChild(root);
    Node child = root.AppendChild(doc.CreateElement(u"c"));
    Document other;
    // The calls are stored and run later, so that each can be checked under the label of its case.
    // They work on the same doc, and a refused call that still changed root would show in the
    // comparison at the end.
    struct Case
    {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"second root", [&] { doc.AppendChild(doc.CreateElement(u"s")); }},
        {"text at top level", [&] { doc.AppendChild(doc.CreateTextNode(u"t")); }},
        {"into its own child", [&] { child.AppendChild(root); }},
        {"into itself", [&] { root.AppendChild(root); }},
        {"from another document", [&] { root.AppendChild(other.CreateElement(u"x")); }},
        {"child of a text node", [&] { doc.CreateTextNode(u"t").AppendChild(doc.CreateElement(u"x")); }},
        {"invalid element name", [&] { doc.CreateElement(u"1a"); }},
        {"empty element name", [&] { doc.CreateElement(u""); }},
        {"invalid attribute name", [&] { root.SetAttribute(u"a b", u"v"); }},
        {"prefix without namespace", [&] { doc.CreateNode(NodeType::Element, u"D:x", u""); }},
        {"comment with --", [&] { doc.CreateComment(u"a--b"); }},
        {"PI data with ?>", [&] { doc.CreateProcessingInstruction(u"p", u"a?>b"); }},
        {"remove a non-child", [&] { root.RemoveChild(doc.CreateElement(u"x")); }},
        {"attribute on a text node", [&] { doc.CreateTextNode(u"t").SetAttribute(u"a", u"b"); }},
    };
    for (const Case& c : cases)
        EXPECT_THROW(c.call(), XmlError) << c.what;
    // Moving a node takes it from its old place.
    Node moved = doc.CreateElement(u"m");
    child.AppendChild(moved);
    root.AppendChild(moved);
    EXPECT_EQ(U8(root.Xml()), "<r><c/><m/></r>");
}

TEST(Dom, FailedLoadsReportWhereAndWhy)
{
    Document doc;
    ASSERT_TRUE(doc.LoadXml(u"<kept/>"));
    EXPECT_FALSE(doc.LoadXml(u"<a>\n<b></a>"));
    // This reference is read before the next load; the checks after later loads call
    // LastParseError again.
    const DomParseError& e = doc.LastParseError();
    EXPECT_EQ(e.code, 76);
    EXPECT_EQ(e.line, 2);
    EXPECT_EQ(e.column, 8);
    EXPECT_EQ(U8(e.reason), "Opening and ending tag mismatch: b line 2 and a");
    EXPECT_EQ(U8(doc.Xml()), "<kept/>\r\n"); // a failed load leaves the document as it was

    EXPECT_FALSE(doc.LoadFile(DataPath("no-such-file.xml")));
    EXPECT_EQ(doc.LastParseError().code, 2);
    EXPECT_EQ(doc.LastParseError().url, DataPath("no-such-file.xml"));
    // Byte FF occurs in no UTF-8 text. Only part of the message is compared, so the rest of its
    // wording may vary.
    EXPECT_FALSE(doc.LoadBytes("<a>\xFF</a>"));
    EXPECT_EQ(doc.LastParseError().line, 1);
    EXPECT_NE(U8(doc.LastParseError().reason).find("not proper UTF-8"), std::string::npos)
        << U8(doc.LastParseError().reason);
}

} // namespace
