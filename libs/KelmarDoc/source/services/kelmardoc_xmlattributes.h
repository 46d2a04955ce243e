// What the library's XML readers share about the attributes of an element.
#pragma once

#include <markwell_xmlcontenthandler.h>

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

} // namespace KelmarDoc::Private
