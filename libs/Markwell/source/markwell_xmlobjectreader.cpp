/*
 * Feeds parser events to a tree of IXMLObject instances. m_Tokens is a stack of the open elements,
 * each token holding the element's name and its object: a start tag pushes, an end tag pops, and
 * text goes to the top. m_pRoot creates the objects and is told when each one ends.
 */
#include "markwell_xmlobjectreader.h"

#include "markwell_xmlhelpers.h"

#include <ZEPT_Value.h>

namespace Markwell {

using ObjectValue = ZEPT::Value<Holdwell::CoPtr<IXMLObject>>;

Holdwell::CoPtr<IXMLObject> XMLObjectReader::ObjectOf(const XMLToken& token) const
{
    // A token whose value is of another type, or is missing, gives a null pointer, which callers
    // must test.
    const auto* value = dynamic_cast<const ObjectValue*>(token.GetValue().GetValue().Get());
    return value ? value->GetValue() : Holdwell::CoPtr<IXMLObject>();
}

void XMLObjectReader::DoCharacters(const XMLView& text)
{
    // Text outside any open element is dropped.
    if (m_Tokens.Count() == 0)
        return;
    const Holdwell::CoPtr<IXMLObject> object = ObjectOf(m_Tokens[m_Tokens.Count() - 1]);
    if (object)
        object->AddCharacters(text);
}

// The token is pushed last, after every check, so an element that raises an error never gets onto
// the stack.
void XMLObjectReader::DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                                     XMLAttributesPtr attributes)
{
    const Holdwell::CoPtr<IXMLObject> object = m_pRoot->CreateObject(qName);
    if (!object)
        ErrUnrecognizedElement(qName);
    if (m_Tokens.Count() == 0) {
        if (!object->CanBeRoot())
            ErrInvalidRootElement(qName);
    } else {
        vosk::ArrayT<Textura::StringT<char16_t>> expected;
        const Textura::StringT<char16_t> parent = m_Tokens[m_Tokens.Count() - 1].GetName();
        if (!object->IsValidParent(XMLView(parent), expected)) {
            // A refusal that names no possible parents means the element can only stand at the
            // root.
            if (expected.Count() == 0)
                ErrMustBeRootElement(qName);
            ErrParentElementExpected(qName, expected);
        }
    }
    XMLAttributeMap map;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        XMLView name, value;
        attributes->Get(i, name, value);
        if (!object->IsValidAttribute(name))
            ErrUnrecognizedAttribute(qName, name);
        map.Set(name, value);
    }
    // Called even without attributes, then with an empty map.
    object->SetAttributes(map);
    m_Tokens.Add(XMLToken(Textura::StringT<char16_t>(qName), ZEPT::IValuePtr(new ObjectValue(object))));
}

void XMLObjectReader::DoEndElement(const XMLView&, const XMLView&, const XMLView& qName)
{
    if (m_Tokens.Count() == 0)
        ErrElementNotOpen(qName);
    const XMLToken& innermost = m_Tokens[m_Tokens.Count() - 1];
    // The error names the element still open, not the tag just read: for <a><b></a> it reports b.
    if (!(innermost == qName))
        ErrElementNotClosed(innermost.GetName());
    // Fetched before RemoveAt, since innermost refers into the array.
    const Holdwell::CoPtr<IXMLObject> object = ObjectOf(innermost);
    m_Tokens.RemoveAt(m_Tokens.Count() - 1);
    m_pRoot->EndObject(qName, object);
}

} // namespace Markwell
