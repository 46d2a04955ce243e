// The names of the document-information questions that the shared vocabulary does
// not hold: the table a question is about, and the order of a selection (the query
// vocabulary's "OrderBy").
#pragma once

#include <Askwell_XMLConstants.h>
#include <Textura_LightString.h>

namespace KelmarNetCli::Requests::DocumentInfoNames {

inline constexpr char16_t XML_ATTR_W_TABLE[] = u"Table";
inline const Textura::LightStringT<char16_t>& XML_ATTR_W_ORDER_BY = Askwell::XMLConstants::XML_ATTR_W_ORDER_BY;

} // namespace KelmarNetCli::Requests::DocumentInfoNames
