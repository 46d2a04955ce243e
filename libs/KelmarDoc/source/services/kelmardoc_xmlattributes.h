// What the library's XML readers share about the attributes of an element.
#pragma once

#include <Textura_Compare.h>
#include <markwell_xmlcontenthandler.h>
#include <markwell_xmlhelpers.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace KelmarDoc::Private {

// "xmlns" or "xmlns:<prefix>": the parser reports namespace declarations among the
// attributes, and no format of the library counts them as attributes of its own.
inline bool IsNamespaceDeclaration(const Markwell::XMLView& name)
{
    static const Markwell::XMLView kXmlns(u"xmlns");
    if (name.Length() < kXmlns.Length() || Markwell::XMLView(name).ComparePartialBinary(kXmlns) != 0)
        return false;
    return name.Length() == kXmlns.Length() || name.c_str()[kXmlns.Length()] == u':';
}

// Element and attribute names compare exactly, code unit for code unit.
inline bool SameName(const Markwell::XMLView& a, const Markwell::XMLView& b)
{
    // Inline and by length first: readers compare every tag with their names in turn.
    const int length = a.Length() > 0 ? a.Length() : 0;
    if (length != (b.Length() > 0 ? b.Length() : 0))
        return false;
    return length == 0 || a.c_str() == b.c_str() ||
           std::memcmp(a.c_str(), b.c_str(), static_cast<std::size_t>(length) * sizeof(char16_t)) == 0;
}

// Refuses every attribute but the allowed ones and the namespace declarations with
// the unrecognised-attribute error.
inline void RefuseOtherAttributes(const Markwell::XMLAttributesPtr& attributes,
                                  const Markwell::XMLView& element,
                                  std::initializer_list<Markwell::XMLView> allowed)
{
    for (int i = 0; attributes && i < attributes->Count(); ++i) {
        const Markwell::XMLView name = attributes->GetQName(i);
        bool known = IsNamespaceDeclaration(name);
        for (const Markwell::XMLView& one : allowed)
            known = known || SameName(name, one);
        if (!known)
            Markwell::ErrUnrecognizedAttribute(element, name);
    }
}

} // namespace KelmarDoc::Private
