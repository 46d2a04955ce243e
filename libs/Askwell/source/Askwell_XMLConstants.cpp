#include "Askwell_XMLConstants.h"

namespace Askwell {
namespace XMLConstants {

const Textura::LightStringT<char> XML_ELEM_A_QUERY("Query");
const Textura::LightStringT<char> XML_ELEM_A_SQL("SQL");
const Textura::LightStringT<char> XML_ELEM_A_PARAM("Param");
const Textura::LightStringT<char> XML_ELEM_A_SELECT("Select");
const Textura::LightStringT<char> XML_ELEM_A_FILTER("Filter");
const Textura::LightStringT<char> XML_ATTR_A_STATEMENT("Statement");
const Textura::LightStringT<char> XML_ATTR_A_DISTINCT("Distinct");
const Textura::LightStringT<char> XML_ATTR_A_COLUMNS("Columns");
const Textura::LightStringT<char> XML_ATTR_A_ORDER_BY("OrderBy");
const Textura::LightStringT<char> XML_ATTR_A_PARAM_NAME("Name");
const Textura::LightStringT<char> XML_ATTR_A_PARAM_TYPE("Type");
const Textura::LightStringT<char> XML_ATTR_A_PARAM_VALUE("Value");
const Textura::LightStringT<char> XML_ATTR_A_QUERY_TYPE("Type");
const Textura::LightStringT<char> XML_ATTR_A_SQL("SQL");
const Textura::LightStringT<char> XML_ATTR_A_TABLE("Table");

const Textura::LightStringT<char16_t> XML_ELEM_W_QUERY(u"Query");
const Textura::LightStringT<char16_t> XML_ELEM_W_SQL(u"SQL");
const Textura::LightStringT<char16_t> XML_ELEM_W_PARAM(u"Param");
const Textura::LightStringT<char16_t> XML_ELEM_W_SELECT(u"Select");
const Textura::LightStringT<char16_t> XML_ELEM_W_FILTER(u"Filter");
const Textura::LightStringT<char16_t> XML_ATTR_W_STATEMENT(u"Statement");
const Textura::LightStringT<char16_t> XML_ATTR_W_DISTINCT(u"Distinct");
const Textura::LightStringT<char16_t> XML_ATTR_W_COLUMNS(u"Columns");
const Textura::LightStringT<char16_t> XML_ATTR_W_ORDER_BY(u"OrderBy");
const Textura::LightStringT<char16_t> XML_ATTR_W_PARAM_NAME(u"Name");
const Textura::LightStringT<char16_t> XML_ATTR_W_PARAM_TYPE(u"Type");
const Textura::LightStringT<char16_t> XML_ATTR_W_PARAM_VALUE(u"Value");
const Textura::LightStringT<char16_t> XML_ATTR_W_QUERY_TYPE(u"Type");
const Textura::LightStringT<char16_t> XML_ATTR_W_SQL(u"SQL");
const Textura::LightStringT<char16_t> XML_ATTR_W_TABLE(u"Table");

} // namespace XMLConstants
} // namespace Askwell
