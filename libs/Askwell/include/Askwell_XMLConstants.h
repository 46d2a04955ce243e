// The names of the query XML ("Query", "SQL", "Select", "Filter", "Param" and their
// attributes), narrow (A) and wide (W), for the writers here and the readers of the
// query XML elsewhere. Names are case-sensitive.
#pragma once

#include <Textura_LightString.h>

namespace Askwell {
namespace XMLConstants {

// Elements come first, attributes after. The wide list below declares the same fifteen names in
// the same order, so a name added or removed here needs the same change there. As extern
// declarations they create no storage; each name takes its text from its one definition.
extern const Textura::LightStringT<char> XML_ELEM_A_QUERY;
extern const Textura::LightStringT<char> XML_ELEM_A_SQL;
extern const Textura::LightStringT<char> XML_ELEM_A_PARAM;
extern const Textura::LightStringT<char> XML_ELEM_A_SELECT;
extern const Textura::LightStringT<char> XML_ELEM_A_FILTER;
extern const Textura::LightStringT<char> XML_ATTR_A_STATEMENT;
extern const Textura::LightStringT<char> XML_ATTR_A_DISTINCT;
extern const Textura::LightStringT<char> XML_ATTR_A_COLUMNS;
extern const Textura::LightStringT<char> XML_ATTR_A_ORDER_BY;
extern const Textura::LightStringT<char> XML_ATTR_A_PARAM_NAME;
extern const Textura::LightStringT<char> XML_ATTR_A_PARAM_TYPE;
extern const Textura::LightStringT<char> XML_ATTR_A_PARAM_VALUE;
extern const Textura::LightStringT<char> XML_ATTR_A_QUERY_TYPE;
// Differs from XML_ELEM_A_SQL only in being the attribute. Both have the same type, so the
// compiler does not notice one passed for the other.
extern const Textura::LightStringT<char> XML_ATTR_A_SQL;
extern const Textura::LightStringT<char> XML_ATTR_A_TABLE;

extern const Textura::LightStringT<char16_t> XML_ELEM_W_QUERY;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_SQL;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_PARAM;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_SELECT;
// WriteFilterElement opens this element, puts the condition into XML_ATTR_W_SQL and lets the
// parameters follow inside it.
extern const Textura::LightStringT<char16_t> XML_ELEM_W_FILTER;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_STATEMENT;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_DISTINCT;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_COLUMNS;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_ORDER_BY;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_PARAM_NAME;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_PARAM_TYPE;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_PARAM_VALUE;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_QUERY_TYPE;
// Written for every filter, also one whose condition is empty, so a filter element from that
// writer has this attribute.
extern const Textura::LightStringT<char16_t> XML_ATTR_W_SQL;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_TABLE;

} // namespace XMLConstants
} // namespace Askwell
