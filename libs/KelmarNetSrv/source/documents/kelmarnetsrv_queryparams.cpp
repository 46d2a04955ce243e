#include "documents/kelmarnetsrv_queryparams.h"
#include "requests/kelmarnetsrv_names.h"

#include <Askwell_XMLConstants.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetSrv {

Askwell::QueryParam ReadQueryParamElement(const Markwell::XMLAttributesPtr& attributes)
{
    namespace XC = Askwell::XMLConstants;
    using String = Textura::StringT<char16_t>;
    Markwell::XMLView name;
    Markwell::XMLView type;
    Markwell::XMLView value;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView attribute;
        Markwell::XMLView text;
        attributes->Get(i, attribute, text);
        if (Private::IsName(attribute, XC::XML_ATTR_W_PARAM_NAME))
            name = text;
        else if (Private::IsName(attribute, XC::XML_ATTR_W_PARAM_TYPE))
            type = text;
        else if (Private::IsName(attribute, XC::XML_ATTR_W_PARAM_VALUE))
            value = text;
    }
    if (type.IsEmpty())
        Markwell::ErrAttributeMissing(XC::XML_ELEM_W_PARAM, XC::XML_ATTR_W_PARAM_TYPE);
    Textura::StringT<char> narrowType;
    narrowType.CopyCP(65001, type.c_str(), type.Length());
    return Askwell::QueryParam(String(name.c_str(), name.Length()), narrowType,
                               String(value.c_str(), value.Length()));
}

} // namespace KelmarNetSrv
