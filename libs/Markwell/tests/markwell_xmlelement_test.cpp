/*
 * Builds small XMLElement trees and compares what they write, as UTF-8 bytes or UTF-16 units, with
 * exact text. Element makes a node, and Utf8 and Utf16 write a tree into a fresh memory stream and
 * return its content. On these rest the tests of layout, of blank encoding and of copies. Further
 * tests cover processing instructions and the refusals: elements that would form a cycle, empty
 * attribute names and indexes out of range.
 */
#include "markwell_TestSupport.h"

#include <markwell_xmlelement.h>

#include <gtest/gtest.h>

namespace {

using namespace MarkwellTest;
using Markwell::XMLElement;
using ElementPtr = Holdwell::RefPtr<XMLElement>;

ElementPtr Element(const char16_t* name, const char16_t* text = u"")
{
    ElementPtr element(new XMLElement(name));
    element->SetText(text);
    return element;
}

// The flag is passed on to WriteToStream unchanged. It is off by default, so blanks stay as they
// are unless a test asks otherwise.
std::string Utf8(const XMLElement& element, bool encodeWhitespaces = false)
{
    auto memory = NarrowMemory();
    element.WriteToStream(*Narrow(memory), encodeWhitespaces);
    return Text(memory);
}

std::u16string Utf16(const XMLElement& element, bool encodeWhitespaces = false)
{
    auto memory = WideMemory();
    element.WriteToStream(*Wide(memory), encodeWhitespaces);
    return Text(memory);
}

TEST(XMLElement, LayoutByContent)
{
    // Content picks the layout: no text gives a self-closed tag, text without a line break stays
    // between the tags, and text with one moves to an indented line of its own. The break itself
    // is still escaped, as &#x0a;.
    EXPECT_EQ("<e/>", Utf8(*Element(u"e")));
    EXPECT_EQ("<e>a&lt;b</e>", Utf8(*Element(u"e", u"a<b")));
    EXPECT_EQ("<e>\r\n  a&#x0a;b\r\n</e>", Utf8(*Element(u"e", u"a\nb")));

    ElementPtr parent = Element(u"p");
    parent->AddAttribute(u"k", u"v");
    ElementPtr child = Element(u"c", u"t");
    child->AddElement(Element(u"g"));
    parent->AddElement(child);
    parent->AddElement(Element(u"d"));
    // An element with children has a line for its text even when that text is empty, hence the
    // line of two blanks under p. Each level indents by two more, so the t inside c stands at
    // four.
    EXPECT_EQ("<p k=\"v\">\r\n"
              "  \r\n"
              "  <c>\r\n"
              "    t\r\n"
              "    <g/>\r\n"
              "  </c>\r\n"
              "  <d/>\r\n"
              "</p>",
              Utf8(*parent));
}

TEST(XMLElement, SpacesInTextAreEncodedOnlyInUtf16)
{
    ElementPtr element = Element(u"e", u"a b");
    element->AddAttribute(u"k", u"c d");
    // With the flag on, the blank in the attribute becomes &#x20; in both widths, but the one in
    // the text does so only in the UTF-16 output.
    EXPECT_EQ("<e k=\"c&#x20;d\">a b</e>", Utf8(*element, true));
    EXPECT_EQ(u"<e k=\"c&#x20;d\">a&#x20;b</e>", Utf16(*element, true));
}

TEST(XMLElement, ProcessingInstructionWritesEmptyValuesAsBareNames)
{
    Markwell::ProcessingInstruction pi(u"target");
    pi.AddAttribute(u"a", u"1 2");
    pi.AddAttribute(u"flag", u"");
    auto memory = NarrowMemory();
    pi.WriteToStream(*Narrow(memory), true);
    EXPECT_EQ("<?target a=\"1&#x20;2\" flag?>", Text(memory));

    // The declaration is written as a processing instruction too, and the text starts right at <?
    // with no byte order mark before it.
    auto wide = WideMemory();
    Markwell::MakeXMLDeclaration(Markwell::XMLUTF16).WriteToStream(*Wide(wide), false);
    EXPECT_EQ(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", Text(wide));
}

TEST(XMLElement, CopiesShareNothingWithTheSource)
{
    ElementPtr source = Element(u"s");
    source->AddAttribute(u"a", u"1");
    source->AddElement(Element(u"c", u"old"));
    ElementPtr copy = source->CreateClone();
    // Changes a child of the copy. If the clone shared its children, the source would print new as
    // well.
    copy->GetElement(0)->SetText(u"new");
    *copy = *copy; // assignment builds a copy first
    // Equal values in distinct objects: the attributes were duplicated, not referenced twice.
    EXPECT_EQ(copy->GetAttribute(0)->GetValue(), source->GetAttribute(0)->GetValue());
    EXPECT_NE(copy->GetAttribute(0).Get(), source->GetAttribute(0).Get());
    EXPECT_EQ("<s a=\"1\">\r\n  \r\n  <c>old</c>\r\n</s>", Utf8(*source));
    EXPECT_EQ("<s a=\"1\">\r\n  \r\n  <c>new</c>\r\n</s>", Utf8(*copy));
}

TEST(XMLElement, CyclesAreRefused)
{
    // The chain is p, then c, then g, so p is an ancestor of g across two levels.
    ElementPtr parent = Element(u"p");
    ElementPtr child = Element(u"c");
    ElementPtr grandchild = Element(u"g");
    parent->AddElement(child);
    child->AddElement(grandchild);
    EXPECT_TRUE(parent->IsAncestorOf(grandchild));
    // An element is not its own ancestor, so adding it to itself needs a check apart from the
    // ancestor test, and it has its own message below.
    EXPECT_FALSE(parent->IsAncestorOf(parent));
    EXPECT_FALSE(child->IsAncestorOf(parent));
    EXPECT_FALSE(parent->IsAncestorOf(ElementPtr()));

    EXPECT_EQ("Attempt to add element to itself.", Raised([&] { child->AddElement(child); }));
    // p already stands above g, so adding it below would close a loop. The raised text quotes the
    // condition that failed.
    EXPECT_NE(std::string::npos,
              Raised([&] { grandchild->AddElement(parent); }).find("!pElement->IsAncestorOf(Self())"));
    // Still just g: the refused attempt to add c to itself left no entry behind.
    EXPECT_EQ(1, child->GetElementCount());
}

TEST(XMLElement, BrokenInvariantsOfAttributes)
{
    XMLElement element(u"e");
    // An empty value is accepted, an empty name is not.
    element.AddAttribute(u"a", u"");
    EXPECT_NE(std::string::npos, Raised([&] { element.AddAttribute(u"", u"v"); }).find("!name.IsEmpty()"));
    EXPECT_NE(std::string::npos, Raised([&] { element.GetAttribute(-1); }).find("0 <= index"));
    // With one attribute, 0 is the sole valid index and 1 is the first one past the end.
    EXPECT_NE(std::string::npos, Raised([&] { element.GetAttribute(1); }).find("index < m_nCount"));
    EXPECT_EQ(1, element.GetAttributeCount());
}

} // namespace
