/*
 * Holds an XML tree in memory and writes it as text. An XMLElement has a name and attributes from
 * NamedAttributeCollection plus text and child elements; a ProcessingInstruction has just the name
 * and attributes. Copying goes deep: attributes and children are cloned, and assignment copies
 * first and then swaps. The WriteToStream overloads lead to an XMLOutput around the stream and to
 * WriteTo, which for elements walks the tree recursively.
 */
#include "markwell_xmlelement.h"

#include "markwell_xmloutput.h"

#include <Faulter_Errors.h>

namespace Markwell {

namespace {

const char kSource[] = "markwell_xmlelement";

bool HasLineFeed(const Textura::StringT<char16_t>& text)
{
    const char16_t* p = text.c_str();
    for (int i = 0; i < text.Length(); ++i) {
        if (p[i] == u'\n')
            return true;
    }
    return false;
}

} // namespace

// ---- XMLAttribute ------------------------------------------------------------------------

XMLAttribute::XMLAttribute(const Textura::LightStringT<char16_t>& name,
                           const Textura::LightStringT<char16_t>& value)
    : m_Name(name), m_Value(value)
{
    if (name.Length() == 0)
        Faulter::ThrowAssertException("!name.IsEmpty()", kSource, __LINE__);
}

// XMLCounted is default-constructed, not copied, so the new object does not take over the counting
// state of the other.
XMLAttribute::XMLAttribute(const XMLAttribute& other)
    : XMLCounted(), m_Name(other.m_Name), m_Value(other.m_Value)
{}

XMLAttribute& XMLAttribute::operator=(const XMLAttribute& other)
{
    // A copy that fails leaves this object unchanged, and assigning an object to itself works.
    // Swap exchanges only name and value, so the XMLCounted base stays with its object.
    XMLAttribute copy(other);
    Swap(copy);
    return *this;
}

void XMLAttribute::Swap(XMLAttribute& other)
{
    m_Name.Swap(other.m_Name);
    m_Value.Swap(other.m_Value);
}

Holdwell::RefPtr<XMLAttribute> XMLAttribute::CreateClone() const
{
    return Holdwell::RefPtr<XMLAttribute>(new XMLAttribute(*this));
}

// ---- NamedAttributeCollection ------------------------------------------------------------

NamedAttributeCollection::NamedAttributeCollection(const Textura::LightStringT<char16_t>& name) : m_Name(name)
{}

NamedAttributeCollection::NamedAttributeCollection(const NamedAttributeCollection& other)
    : m_Name(other.m_Name)
{
    for (int i = 0; i < other.m_Attributes.Count(); ++i)
        m_Attributes.Add(other.m_Attributes[i]->CreateClone());
}

NamedAttributeCollection& NamedAttributeCollection::operator=(const NamedAttributeCollection& other)
{
    NamedAttributeCollection copy(other);
    Swap(copy);
    return *this;
}

void NamedAttributeCollection::AddAttribute(const XMLAttribute& attribute)
{
    // Stores a clone, so the caller's attribute may change or go away afterwards. The name is not
    // compared with those already present, so duplicates are kept and written.
    m_Attributes.Add(attribute.CreateClone());
}

void NamedAttributeCollection::AddAttribute(const Textura::LightStringT<char16_t>& name,
                                            const Textura::LightStringT<char16_t>& value)
{
    m_Attributes.Add(Holdwell::RefPtr<XMLAttribute>(new XMLAttribute(name, value)));
}

Holdwell::RefPtrC<XMLAttribute> NamedAttributeCollection::GetAttribute(int index) const
{
    if (index < 0)
        Faulter::ThrowAssertException("0 <= index", kSource, __LINE__);
    if (index >= m_Attributes.Count())
        Faulter::ThrowAssertException("index < m_nCount", kSource, __LINE__);
    return Holdwell::RefPtrC<XMLAttribute>(m_Attributes[index]);
}

void NamedAttributeCollection::Swap(NamedAttributeCollection& other)
{
    m_Name.Swap(other.m_Name);
    m_Attributes.Swap(other.m_Attributes);
}

void NamedAttributeCollection::WriteAttributes(XMLOutput& out, bool encodeWhitespaces, bool bareEmpty) const
{
    for (int i = 0; i < m_Attributes.Count(); ++i) {
        const XMLAttribute& attribute = *m_Attributes[i];
        out.Markup(' ');
        out.Plain(attribute.GetName());
        // With bareEmpty, an attribute a with an empty value comes out as the name a alone, as
        // processing instructions ask for; an element writes a="" instead.
        if (bareEmpty && attribute.GetValue().Length() == 0)
            continue;
        out.Markup("=\"");
        out.Escaped(attribute.GetValue(), encodeWhitespaces);
        out.Markup('"');
    }
}

// ---- XMLElement ----------------------------------------------------------------------------

XMLElement::XMLElement(const Textura::LightStringT<char16_t>& name) : NamedAttributeCollection(name) {}

XMLElement::XMLElement(const XMLElement& other)
    : XMLCounted(), NamedAttributeCollection(other), m_Text(other.m_Text)
{
    for (int i = 0; i < other.m_Elements.Count(); ++i)
        m_Elements.Add(other.m_Elements[i]->CreateClone());
}

XMLElement& XMLElement::operator=(const XMLElement& other)
{
    XMLElement copy(other);
    Swap(copy);
    return *this;
}

void XMLElement::SetText(const Textura::LightStringT<char16_t>& text)
{
    m_Text = Textura::StringT<char16_t>(text);
}

void XMLElement::AddText(const Textura::LightStringT<char16_t>& text)
{
    m_Text += text;
}

void XMLElement::AddElement(const Holdwell::RefPtr<XMLElement>& element)
{
    // Adding an element that already contains this one would close a cycle, and WriteTo,
    // CreateClone and IsAncestorOf could then recurse without end.
    if (element && element->IsAncestorOf(Self()))
        Faulter::ThrowAssertException("!pElement->IsAncestorOf(Self())", kSource, __LINE__);
    if (element.Get() == this)
        Faulter::ThrowException("Attempt to add element to itself.");
    // Stores the pointer itself, unlike AddAttribute: later changes to the element show in this
    // tree, and the same element may stand under several parents.
    m_Elements.Add(element);
}

// Searches the subtree depth first and compares by object identity, not by name. An element does
// not count as its own ancestor, which is why AddElement tests that case separately.
bool XMLElement::IsAncestorOf(const Holdwell::RefPtr<XMLElement>& element) const
{
    if (!element)
        return false;
    for (int i = 0; i < m_Elements.Count(); ++i) {
        if (m_Elements[i].Get() == element.Get() || m_Elements[i]->IsAncestorOf(element))
            return true;
    }
    return false;
}

Holdwell::RefPtr<XMLElement> XMLElement::Self() const
{
    // Wraps an object that already exists and passes true, unlike the places that wrap an object
    // fresh from new. The const_cast lets a const method hand out a pointer through which the
    // element can be changed.
    return Holdwell::RefPtr<XMLElement>(const_cast<XMLElement*>(this), true);
}

Holdwell::RefPtr<XMLElement> XMLElement::CreateClone() const
{
    return Holdwell::RefPtr<XMLElement>(new XMLElement(*this));
}

void XMLElement::Swap(XMLElement& other)
{
    NamedAttributeCollection::Swap(other);
    m_Text.Swap(other.m_Text);
    m_Elements.Swap(other.m_Elements);
}

void XMLElement::WriteTo(XMLOutput& out, bool encodeWhitespaces) const
{
    out.Markup('<');
    out.Plain(GetName());
    WriteAttributes(out, encodeWhitespaces, false);
    if (m_Text.Length() == 0 && m_Elements.Count() == 0) {
        out.Markup("/>");
        return;
    }
    out.Markup('>');
    out.Indent();
    // Decides whether the tags stand on lines apart from the content. The text x alone stays on
    // one line with both tags; a child or a line feed in the text adds line ends, and thus white
    // space, inside the element.
    const bool multiLine = m_Elements.Count() > 0 || HasLineFeed(m_Text);
    if (multiLine)
        out.EndOfLine();
    // UTF-8 element text keeps its spaces whatever the flag says.
    out.Escaped(m_Text, encodeWhitespaces && out.Encoding() == XMLUTF16);
    for (int i = 0; i < m_Elements.Count(); ++i) {
        out.EndOfLine();
        m_Elements[i]->WriteTo(out, encodeWhitespaces);
    }
    // Comes before the line end, so that the end tag is written at the indent level of its start
    // tag.
    out.Unindent();
    if (multiLine)
        out.EndOfLine();
    out.Markup("</");
    out.Plain(GetName());
    out.Markup('>');
}

void XMLElement::WriteToStream(Streams::TextWriteStreamT<char>& stream, XMLScratch& scratch,
                               bool encodeWhitespaces) const
{
    // Borrows the caller's scratch, which can be reused for many elements; the overload below
    // makes its own for each call.
    XMLOutput out(stream, scratch);
    WriteTo(out, encodeWhitespaces);
}

void XMLElement::WriteToStream(Streams::TextWriteStreamT<char>& stream, bool encodeWhitespaces) const
{
    XMLScratch scratch;
    WriteToStream(stream, scratch, encodeWhitespaces);
}

void XMLElement::WriteToStream(Streams::TextWriteStreamT<char16_t>& stream, bool encodeWhitespaces) const
{
    XMLScratch scratch;
    XMLOutput out(stream, scratch);
    WriteTo(out, encodeWhitespaces);
}

// ---- ProcessingInstruction -----------------------------------------------------------------

ProcessingInstruction::ProcessingInstruction(const Textura::LightStringT<char16_t>& target)
    : NamedAttributeCollection(target)
{}

void ProcessingInstruction::WriteTo(XMLOutput& out, bool encodeWhitespaces) const
{
    out.Markup("<?");
    out.Plain(GetName());
    WriteAttributes(out, encodeWhitespaces, true);
    out.Markup("?>");
}

void ProcessingInstruction::WriteToStream(Streams::TextWriteStreamT<char>& stream, XMLScratch& scratch,
                                          bool encodeWhitespaces) const
{
    XMLOutput out(stream, scratch);
    WriteTo(out, encodeWhitespaces);
}

void ProcessingInstruction::WriteToStream(Streams::TextWriteStreamT<char>& stream,
                                          bool encodeWhitespaces) const
{
    XMLScratch scratch;
    WriteToStream(stream, scratch, encodeWhitespaces);
}

void ProcessingInstruction::WriteToStream(Streams::TextWriteStreamT<char16_t>& stream,
                                          bool encodeWhitespaces) const
{
    XMLScratch scratch;
    XMLOutput out(stream, scratch);
    WriteTo(out, encodeWhitespaces);
}

ProcessingInstruction MakeXMLDeclaration(XMLEncoding encoding)
{
    ProcessingInstruction declaration(u"xml");
    // Attributes are written in the order added, and XML requires version before encoding. A value
    // other than XMLUTF16 declares UTF-8.
    declaration.AddAttribute(u"version", u"1.0");
    declaration.AddAttribute(u"encoding", encoding == XMLUTF16 ? u"UTF-16" : u"UTF-8");
    return declaration;
}

} // namespace Markwell
