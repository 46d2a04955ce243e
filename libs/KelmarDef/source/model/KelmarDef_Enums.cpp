/*
 * Turns the model's enums into text and back. Each table lists the names of one enum: the first
 * group holds the plain names, the second the names of the XML definition format. The macros
 * further down wrap the tables in free functions, overloaded by enum type, so callers outside need
 * not know the tables. The stream operators go through EnumToStringA and EnumToStringW, so a
 * streamed value shows its plain name and not its XML name. A new enumerator needs a name in each
 * table of its enum.
 */
#include <KelmarDef_Enums.h>
#include <KelmarDef_XMLDefNames.h>

#include <vosk_EnumNames.h>

namespace KelmarDef {

namespace {

// A table is given names only, no enumerator values, so the order of the names is what ties them
// to the enum. Swapping two names, or putting one in the middle without the same change in the
// enum, would give values the wrong texts.
template <class E>
using NameTable = vosk::EnumNameTableT<E>;

// Namespace-scope constants of this one unit: built in this order when the library
// loads, before any export can run, and destroyed in reverse order.
const NameTable<FieldTypeEnum> kFieldTypes{"ttText", "ttAlphaNum", "ttInteger", "ttFloat", "ttTimeRange"};
// Same twelve entries in the same order as kXMLDisplayTypes; only the dt prefix differs, so dtEdit
// here is Edit there.
const NameTable<DisplayTypeEnum> kDisplayTypes{"dtUndefined", "dtComboBox",  "dtEdit",      "dtMemo",
                                               "dtRichEdit",  "dtRichEdit1", "dtCheckBox",  "dtImageRef",
                                               "dtReference", "dtHyperLink", "dtIconClass", "dtBText"};
const NameTable<ComboBoxStyleEnum> kComboBoxStyles{"stSimple", "stDropDown", "stDropDownList"};
const NameTable<IndexDefTypeEnum> kIndexDefTypes{"itKelmar", "itArchive", "itCrossArchive"};
// This enum has no XML table here: its names serve the plain conversions and the stream operators.
const NameTable<AllowEditingTypeEnum> kAllowEditingTypes{"etUndefined", "etAllow", "etForbid",
                                                         "etGroupsAllowedToEdit"};
const NameTable<ParagraphLocationEnum> kParagraphLocations{"CurrentLevel", "RootBlock", "NewBlock",
                                                           "NewBlockOnly", "RootSubBlock"};
// These names carry no prefix and equal those of kXMLDelimiterModes. With two tables, one text can
// change without the other.
const NameTable<DelimiterModeEnum> kDelimiterModes{"NoBlank", "Blank"};
// Access types and separator modes get plain texts only: neither XML names nor stream operators
// are defined for them below.
const NameTable<AccessType> kAccessTypes{"None", "Read", "Write", "Full"};
const NameTable<SeparatorMode> kSeparatorModes{"Left", "Right", "Both"};

// The bare names of the definition format.
const NameTable<DelimiterModeEnum> kXMLDelimiterModes{"NoBlank", "Blank"};
// Dropping the tt prefix is not enough to get from the plain name to this one: ttAlphaNum is
// AlphaNumeric here. IndexSection::WriteXML writes the same words from an array of its own, so a
// changed name has to change in both places.
const NameTable<FieldTypeEnum> kXMLFieldTypes{"Text", "AlphaNumeric", "Integer", "Float", "TimeRange"};
const NameTable<DisplayTypeEnum> kXMLDisplayTypes{"Undefined", "ComboBox",  "Edit",      "Memo",
                                                  "RichEdit",  "RichEdit1", "CheckBox",  "ImageRef",
                                                  "Reference", "HyperLink", "IconClass", "BText"};
const NameTable<ComboBoxStyleEnum> kXMLComboBoxStyles{"Simple", "DropDown", "DropDownList"};
// IndexDef::WriteXML_ writes Archive and CrossArchive as literals, not through this table; the two
// must agree, or a written type would not be found again by these names.
const NameTable<IndexDefTypeEnum> kXMLIndexDefTypes{"Kelmar", "Archive", "CrossArchive"};
const NameTable<PadAlignment> kXMLPadAlignments{"Left", "Right"};
const NameTable<ColSizingMode> kXMLColSizingModes{"Default", "Absolute", "Relative"};
const NameTable<ColTextAlignment> kXMLColTextAlignments{"Left", "Right"};
// The order is not that of the field types: TimeRange comes second here and last there. The two
// enums can't share a table or be cast into each other.
const NameTable<ColumnDataType> kXMLColumnDataTypes{"String", "TimeRange", "Integer"};

} // namespace

// These definitions stand outside the unnamed namespace so that other units can link to them,
// while the tables they use stay private to this unit. The stream operators at the end need the
// plain texts of their enum, so an enum streamed there must also be listed here; field types,
// access types and separator modes are listed here but not streamed.
VOSK_DEFINE_ENUM_TEXTS(FieldTypeEnum, kFieldTypes)
VOSK_DEFINE_ENUM_TEXTS(DisplayTypeEnum, kDisplayTypes)
VOSK_DEFINE_ENUM_TEXTS(ComboBoxStyleEnum, kComboBoxStyles)
VOSK_DEFINE_ENUM_TEXTS(IndexDefTypeEnum, kIndexDefTypes)
VOSK_DEFINE_ENUM_TEXTS(AllowEditingTypeEnum, kAllowEditingTypes)
VOSK_DEFINE_ENUM_TEXTS(ParagraphLocationEnum, kParagraphLocations)
VOSK_DEFINE_ENUM_TEXTS(DelimiterModeEnum, kDelimiterModes)
VOSK_DEFINE_ENUM_TEXTS(AccessType, kAccessTypes)
VOSK_DEFINE_ENUM_TEXTS(SeparatorMode, kSeparatorModes)

#undef KELMARDEF_DEFINE_ENUM_TEXTS

#define KELMARDEF_DEFINE_XML_NAMES(E, table)                                                                 \
    Textura::StringT<char> EnumToXMLStringA(E value)                                                         \
    {                                                                                                        \
        return table.ToStringA(value);                                                                       \
    }                                                                                                        \
    Textura::StringT<char16_t> EnumToXMLStringW(E value)                                                     \
    {                                                                                                        \
        return table.ToStringW(value);                                                                       \
    }                                                                                                        \
    bool XMLStringAToEnum(const Textura::LightStringT<char>& text, E& out)                                   \
    {                                                                                                        \
        return table.ToEnum(text, out);                                                                      \
    }                                                                                                        \
    bool XMLStringWToEnum(const Textura::LightStringT<char16_t>& text, E& out)                               \
    {                                                                                                        \
        return table.ToEnum(text, out);                                                                      \
    }

KELMARDEF_DEFINE_XML_NAMES(DelimiterModeEnum, kXMLDelimiterModes)
KELMARDEF_DEFINE_XML_NAMES(FieldTypeEnum, kXMLFieldTypes)
KELMARDEF_DEFINE_XML_NAMES(DisplayTypeEnum, kXMLDisplayTypes)
KELMARDEF_DEFINE_XML_NAMES(ComboBoxStyleEnum, kXMLComboBoxStyles)
KELMARDEF_DEFINE_XML_NAMES(IndexDefTypeEnum, kXMLIndexDefTypes)
KELMARDEF_DEFINE_XML_NAMES(PadAlignment, kXMLPadAlignments)
KELMARDEF_DEFINE_XML_NAMES(ColSizingMode, kXMLColSizingModes)
KELMARDEF_DEFINE_XML_NAMES(ColTextAlignment, kXMLColTextAlignments)
KELMARDEF_DEFINE_XML_NAMES(ColumnDataType, kXMLColumnDataTypes)

#undef KELMARDEF_DEFINE_XML_NAMES

#define KELMARDEF_DEFINE_ENUM_STREAMING(E)                                                                   \
    Streams::TextWriteStreamT<char>& operator<<(Streams::TextWriteStreamT<char>& stream, E value)            \
    {                                                                                                        \
        stream.WriteString(EnumToStringA(value));                                                            \
        return stream;                                                                                       \
    }                                                                                                        \
    Streams::TextWriteStreamT<char16_t>& operator<<(Streams::TextWriteStreamT<char16_t>& stream, E value)    \
    {                                                                                                        \
        stream.WriteString(EnumToStringW(value));                                                            \
        return stream;                                                                                       \
    }

KELMARDEF_DEFINE_ENUM_STREAMING(DisplayTypeEnum)
KELMARDEF_DEFINE_ENUM_STREAMING(ComboBoxStyleEnum)
KELMARDEF_DEFINE_ENUM_STREAMING(IndexDefTypeEnum)
KELMARDEF_DEFINE_ENUM_STREAMING(AllowEditingTypeEnum)
KELMARDEF_DEFINE_ENUM_STREAMING(ParagraphLocationEnum)
KELMARDEF_DEFINE_ENUM_STREAMING(DelimiterModeEnum)

#undef KELMARDEF_DEFINE_ENUM_STREAMING

} // namespace KelmarDef
