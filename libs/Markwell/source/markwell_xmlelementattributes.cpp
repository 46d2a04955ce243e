/*
 * Gives read access to an element's attributes by index or by qualified name, passing each request
 * on to the platform attribute list that Bound() supplies.
 */
#include "markwell_xmlcontenthandler.h"

#include <Faulter_Errors.h>

#include <platform/xmlsax.h>

namespace Markwell {

const platform::xml::Attributes& XMLElementAttributes::Unbound()
{
    // Raises and so never returns, which is why a function with a reference result has no return
    // statement.
    Faulter::ThrowAssertException("m_pAttributes.IsBound()", "source\\markwell_xmlelementattributes",
                                  __LINE__);
}

XMLView XMLElementAttributes::GetQName(int index) const
{
    return View(Bound().QName(index));
}

XMLView XMLElementAttributes::GetValue(int index) const
{
    return View(Bound().Value(index));
}

int XMLElementAttributes::Find(const XMLView& qName) const
{
    return Bound().Find(std::u16string_view(qName.c_str(), static_cast<std::size_t>(qName.Length())));
}

Holdwell::RefPtr<XMLElementAttributes> XMLElementAttributes::Self() const
{
    return Holdwell::RefPtr<XMLElementAttributes>(const_cast<XMLElementAttributes*>(this), true);
}

} // namespace Markwell
