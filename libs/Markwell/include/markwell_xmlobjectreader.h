// The object-tree reader: it builds a tree of objects from a document through two
// interfaces and checks the nesting itself. The root object makes one object per
// start tag and receives each at its end tag; each object takes its text and its
// attributes and says where it may stand.
//
// The reader raises the format errors of the library: an element the root object
// does not know, a root or parent an object refuses, an attribute an object does not
// take, and end tags that do not match.
#pragma once

#include "markwell_xmlreaderbase.h"
#include "markwell_xmltoken.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <ZEPT_TypeNames.h>
#include <vosk_Arrays.h>
#include <vosk_HashMaps.h>
#include <vosk_Strings.h>

#include <platform/com.h>

namespace Markwell {

// The attributes of one start element, name to value; the views are valid during the
// call that receives them only.
using XMLAttributeMap =
    vosk::HashMapT<XMLView, XMLView, vosk::HashTableTraits_String<Textura::StringT<char16_t>>>;

struct IXMLObject : public IUnknown
{
    virtual void AddCharacters(const XMLView& text) = 0;
    virtual void SetAttributes(const XMLAttributeMap& attributes) = 0;
    virtual bool IsValidAttribute(const XMLView& name) = 0;
    virtual bool CanBeRoot() = 0;
    // False when the object may not stand inside `parent`; `expectedParents` (empty on
    // the call) then names where it may stand, or stays empty when only at the root.
    virtual bool IsValidParent(const XMLView& parent,
                               vosk::ArrayT<Textura::StringT<char16_t>>& expectedParents) = 0;

protected:
    ~IXMLObject() = default;
};

struct IXMLRootObject : public IUnknown
{
    // The element's end tag was read.
    virtual void EndObject(const XMLView& name, Holdwell::CoPtr<IXMLObject> object) = 0;
    // The object for a start tag; empty for an element the tree does not know.
    virtual Holdwell::CoPtr<IXMLObject> CreateObject(const XMLView& name) = 0;

protected:
    ~IXMLRootObject() = default;
};

class XMLObjectReader : public XMLReaderBase, public Holdwell::RefObject
{
public:
    explicit XMLObjectReader(const Holdwell::CoPtr<IXMLRootObject>& root, bool = false) : m_pRoot(root) {}

    void DoStartDocument() override {}
    void DoEndDocument() override {}
    void DoCharacters(const XMLView& text) override;
    void DoStartElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName,
                        XMLAttributesPtr attributes) override;
    void DoEndElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName) override;

private:
    Holdwell::CoPtr<IXMLObject> ObjectOf(const XMLToken& token) const;

    Holdwell::CoPtr<IXMLRootObject> m_pRoot;
    vosk::ArrayT<XMLToken> m_Tokens; // innermost open element last
};

} // namespace Markwell

PLATFORM_DEFINE_UUID(Markwell::IXMLObject, 0x6B1F3C52, 0x8E0D, 0x4A77, 0x9C, 0x21, 0x3D, 0x5E, 0x70, 0x1A,
                     0xB4, 0x06);
PLATFORM_DEFINE_UUID(Markwell::IXMLRootObject, 0x2F8A6D19, 0x47C3, 0x4E5B, 0xA0, 0x8E, 0x61, 0x92, 0xC7, 0x3B,
                     0x5D, 0xE4);
ZEPT_DEFINE_TYPE_NAME(Markwell::IXMLObject, "Markwell::IXMLObject");
