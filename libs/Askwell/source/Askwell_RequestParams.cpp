/*
 * Fetches request parameters that must be present: a null value, and for texts also an empty one,
 * raises an error naming the request, its URI and the parameter.
 */
#include "Askwell_RequestParams.h"

#include <Faulter_Errors.h>
#include <ZEPT_Value.h>

namespace Askwell {

using String = Textura::StringT<char16_t>;

void ThrowMissingParam(const IDynamicRequest& request, const char16_t* parameter)
{
    Faulter::ThrowException(u"Request %s of %s needs the parameter %s.", request.GetName().SQuote(),
                            request.GetURI().SQuote(), String(parameter).SQuote());
}

QueryValue RequiredParam(const IDynamicRequest& request, const char16_t* parameter)
{
    const QueryValue value = request.GetParam(parameter);
    if (value.IsNull())
        ThrowMissingParam(request, parameter);
    return value;
}

String RequiredTextParam(const IDynamicRequest& request, const char16_t* parameter)
{
    String text;
    ZEPT::Convert(text, RequiredParam(request, parameter));
    // An empty string is not null, so it passes RequiredParam and is caught only here.
    if (text.IsEmpty())
        ThrowMissingParam(request, parameter);
    return text;
}

} // namespace Askwell
