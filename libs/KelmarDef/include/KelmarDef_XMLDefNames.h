// The bare member names by which the XML definition format writes and reads the
// enumerations in its attribute values ("Text", "DropDownList", "Blank"), as opposed
// to the prefixed forms of KelmarDef_Enums.h ("ttText"). The member values count from
// 0 in the order below.
//
//   | enumeration       | member names                                              |
//   |-------------------|-----------------------------------------------------------|
//   | DelimiterModeEnum | NoBlank Blank                                             |
//   | FieldTypeEnum     | Text AlphaNumeric Integer Float TimeRange                 |
//   | DisplayTypeEnum   | Undefined ComboBox Edit Memo RichEdit RichEdit1 CheckBox  |
//   |                   | ImageRef Reference HyperLink IconClass BText              |
//   | ComboBoxStyleEnum | Simple DropDown DropDownList                              |
//   | IndexDefTypeEnum  | Kelmar Archive CrossArchive                               |
//   | PadAlignment      | Left Right                                                |
//   | ColSizingMode     | Default Absolute Relative                                 |
//   | ColTextAlignment  | Left Right                                                |
//   | ColumnDataType    | String TimeRange Integer                                  |
//
// A value that is no member gives the empty text; a text that is no member name
// (another case, a blank around it, the prefixed form) gives false and leaves the
// out-parameter alone.
#pragma once

#include <KelmarDef_ColumnDefs.h>
#include <KelmarDef_Enums.h>
#include <KelmarDef_GenerationRules.h>

#include <Textura_LightString.h>
#include <Textura_String.h>

namespace KelmarDef {

#define KELMARDEF_DECLARE_XML_NAMES(E)                                                                       \
    Textura::StringT<char> EnumToXMLStringA(E value);                                                        \
    Textura::StringT<char16_t> EnumToXMLStringW(E value);                                                    \
    bool XMLStringAToEnum(const Textura::LightStringT<char>& text, E& out);                                  \
    bool XMLStringWToEnum(const Textura::LightStringT<char16_t>& text, E& out);

KELMARDEF_DECLARE_XML_NAMES(DelimiterModeEnum)
KELMARDEF_DECLARE_XML_NAMES(FieldTypeEnum)
KELMARDEF_DECLARE_XML_NAMES(DisplayTypeEnum)
KELMARDEF_DECLARE_XML_NAMES(ComboBoxStyleEnum)
KELMARDEF_DECLARE_XML_NAMES(IndexDefTypeEnum)
KELMARDEF_DECLARE_XML_NAMES(PadAlignment)
KELMARDEF_DECLARE_XML_NAMES(ColSizingMode)
KELMARDEF_DECLARE_XML_NAMES(ColTextAlignment)
KELMARDEF_DECLARE_XML_NAMES(ColumnDataType)

#undef KELMARDEF_DECLARE_XML_NAMES

} // namespace KelmarDef
