// Small pieces of XML built in memory and written with one call: attributes,
// element trees with text and children, and processing instructions.
//
// An element writes itself as
//
//   <name a="v"/>                   no text, no children
//   <name a="v">text</name>         text without a line feed, no children
//   <name a="v">                    children, or text with a line feed: the text on
//   text                            its own line, each child on its own line one
//     <child/>                      level deeper, the end tag on its own line
//   </name>
//
// (an element with children and no text has an empty line after its start tag).
// It writes no line end before its own start tag; the caller does that.
#pragma once

#include "markwell_xmlencoding.h"

#include <Holdwell_RefPtr.h>
#include <vosk_Arrays.h>

#include <atomic>

namespace Markwell {

class XMLOutput;

// A reference-counted object: count 1 when made, which its first owning pointer
// takes over.
class XMLCounted
{
public:
    void AddRef() const { m_nRefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const
    {
        if (m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

protected:
    XMLCounted() = default;
    XMLCounted(const XMLCounted&) {}
    XMLCounted& operator=(const XMLCounted&) { return *this; }
    virtual ~XMLCounted() = default;

private:
    mutable std::atomic<int> m_nRefCount{1};
};

class XMLAttribute : public XMLCounted
{
public:
    XMLAttribute(const Textura::LightStringT<char16_t>& name, const Textura::LightStringT<char16_t>& value);
    XMLAttribute(const XMLAttribute& other);
    XMLAttribute& operator=(const XMLAttribute& other);

    void Swap(XMLAttribute& other);
    Holdwell::RefPtr<XMLAttribute> CreateClone() const;
    const Textura::StringT<char16_t>& GetName() const { return m_Name; }
    const Textura::StringT<char16_t>& GetValue() const { return m_Value; }

private:
    Textura::StringT<char16_t> m_Name;
    Textura::StringT<char16_t> m_Value;
};

class NamedAttributeCollection
{
public:
    NamedAttributeCollection() = default;
    explicit NamedAttributeCollection(const Textura::LightStringT<char16_t>& name);
    // The copy owns clones of the attributes.
    NamedAttributeCollection(const NamedAttributeCollection& other);
    NamedAttributeCollection& operator=(const NamedAttributeCollection& other);
    virtual ~NamedAttributeCollection() = default;

    void AddAttribute(const XMLAttribute& attribute);
    void AddAttribute(const Textura::LightStringT<char16_t>& name,
                      const Textura::LightStringT<char16_t>& value);
    Holdwell::RefPtrC<XMLAttribute> GetAttribute(int index) const;
    int GetAttributeCount() const { return m_Attributes.Count(); }
    const Textura::StringT<char16_t>& GetName() const { return m_Name; }
    void SetName(const Textura::StringT<char16_t>& name) { m_Name = name; }
    void Swap(NamedAttributeCollection& other);

protected:
    // " name="value"" for each attribute; `bareEmpty` writes an empty value as the
    // name alone.
    void WriteAttributes(XMLOutput& out, bool encodeWhitespaces, bool bareEmpty) const;

private:
    Textura::StringT<char16_t> m_Name;
    vosk::ArrayT<Holdwell::RefPtr<XMLAttribute>> m_Attributes;
};

class XMLElement : public XMLCounted, public NamedAttributeCollection
{
public:
    explicit XMLElement(const Textura::LightStringT<char16_t>& name);
    // A deep copy: clones of the attributes and of every child.
    XMLElement(const XMLElement& other);
    XMLElement& operator=(const XMLElement& other);

    void SetText(const Textura::LightStringT<char16_t>& text);
    void AddText(const Textura::LightStringT<char16_t>& text);
    const Textura::StringT<char16_t>& GetText() const { return m_Text; }

    // Appends the child, shared. Adding the element itself raises; adding an
    // ancestor (a cycle) is a broken invariant.
    void AddElement(const Holdwell::RefPtr<XMLElement>& element);
    int GetElementCount() const { return m_Elements.Count(); }
    Holdwell::RefPtr<XMLElement> GetElement(int index) const { return m_Elements[index]; }
    // True when `element` lies anywhere below this element.
    bool IsAncestorOf(const Holdwell::RefPtr<XMLElement>& element) const;

    Holdwell::RefPtr<XMLElement> Self() const;
    Holdwell::RefPtr<XMLElement> CreateClone() const;
    void Swap(XMLElement& other);

    // UTF-8 output, escaping through `scratch`; element text never encodes spaces.
    void WriteToStream(Streams::TextWriteStreamT<char>& stream, XMLScratch& scratch,
                       bool encodeWhitespaces) const;
    void WriteToStream(Streams::TextWriteStreamT<char>& stream, bool encodeWhitespaces) const;
    void WriteToStream(Streams::TextWriteStreamT<char16_t>& stream, bool encodeWhitespaces) const;
    void WriteTo(XMLOutput& out, bool encodeWhitespaces) const;

private:
    Textura::StringT<char16_t> m_Text;
    vosk::ArrayT<Holdwell::RefPtr<XMLElement>> m_Elements;
};

// <?target a="v" b?>: the name is the target, the attributes its pseudo-attributes.
class ProcessingInstruction : public NamedAttributeCollection
{
public:
    explicit ProcessingInstruction(const Textura::LightStringT<char16_t>& target);

    void WriteToStream(Streams::TextWriteStreamT<char>& stream, XMLScratch& scratch,
                       bool encodeWhitespaces) const;
    void WriteToStream(Streams::TextWriteStreamT<char>& stream, bool encodeWhitespaces) const;
    void WriteToStream(Streams::TextWriteStreamT<char16_t>& stream, bool encodeWhitespaces) const;
    void WriteTo(XMLOutput& out, bool encodeWhitespaces) const;
};

// The declaration <?xml version="1.0" encoding="UTF-8"?> (or "UTF-16").
ProcessingInstruction MakeXMLDeclaration(XMLEncoding encoding);

} // namespace Markwell
