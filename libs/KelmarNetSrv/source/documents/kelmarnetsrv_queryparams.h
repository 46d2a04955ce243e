// The "Param" element of the query model's XML form as the key, field-value and
// lookup requests read it: "Name", "Type" and "Value" (the last of a repeated one
// counts), other attributes skipped, a missing or empty "Type" refused with the
// missing-attribute error naming 'Param'.
#pragma once

#include <Askwell_QueryParam.h>
#include <markwell_xmlcontenthandler.h>

namespace KelmarNetSrv {

Askwell::QueryParam ReadQueryParamElement(const Markwell::XMLAttributesPtr& attributes);

} // namespace KelmarNetSrv
