#include "markwell_xmlcontenthandler.h"

#include <Faulter_Errors.h>

#include <platform/xmlsax.h>

namespace Markwell {

namespace {

XMLView View(std::u16string_view text)
{
    return XMLView(text.data(), static_cast<int>(text.size()));
}

} // namespace

const platform::xml::Attributes& XMLElementAttributes::Bound() const
{
    if (!m_pAttributes)
        Faulter::ThrowAssertException("m_pAttributes.IsBound()", "source\\markwell_xmlelementattributes",
                                      __LINE__);
    return *m_pAttributes;
}

int XMLElementAttributes::Count() const
{
    return Bound().Count();
}

XMLView XMLElementAttributes::GetQName(int index) const
{
    return View(Bound().QName(index));
}

XMLView XMLElementAttributes::GetValue(int index) const
{
    return View(Bound().Value(index));
}

void XMLElementAttributes::Get(int index, XMLView& qName, XMLView& value) const
{
    // Readers call this for every attribute of every element: one check of the
    // binding for both views.
    const platform::xml::Attributes& attributes = Bound();
    qName = View(attributes.QName(index));
    value = View(attributes.Value(index));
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
