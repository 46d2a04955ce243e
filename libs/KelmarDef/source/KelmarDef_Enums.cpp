/*
 * Translates the library's enumerations to and from their texts, in narrow and wide characters.
 * Each enumeration has one constant NameTable, filled from a list whose positions are the numeric
 * values. The first macro wraps a table in free functions for both directions and for listing the
 * texts; the second builds stream operators on top of those functions. Nothing changes the tables
 * after loading, so the functions share them without a lock.
 */
#include <KelmarDef_Enums.h>

#include <vosk_HashMaps.h>

#include <initializer_list>

namespace KelmarDef {

namespace {

// The four maps of one enumeration: value to text and text to value, narrow and
// wide. Built once when the library loads and only read afterwards.
template <class E>
class NameTable
{
public:
    // The position in the list is the value: the first text gets 0, the next 1, so in kFieldTypes
    // "ttFloat" stands for 3. The list must therefore follow the enumeration's declaration without
    // gaps; a text inserted in the middle shifts the ones after it. Texts within one table must
    // differ, since they are the keys of the two reverse maps.
    NameTable(std::initializer_list<const char*> texts)
    {
        int value = 0;
        for (const char* text : texts) {
            const Textura::StringT<char> narrow(text);
            // The wide text is made from the narrow one character by character count, so the lists
            // need plain ASCII texts, where both forms have the same length.
            const Textura::StringT<char16_t> wide(narrow.c_str(), narrow.Length());
            m_Narrow.Set(value, narrow);
            m_Wide.Set(value, wide);
            m_NarrowValues.Set(narrow, value);
            m_WideValues.Set(wide, value);
            ++value;
        }
    }

    Textura::StringT<char> ToStringA(E value) const
    {
        // A value beyond the list is not an error: the look-up finds nothing and the text stays
        // empty.
        Textura::StringT<char> text;
        m_Narrow.Lookup(static_cast<int>(value), text);
        return text;
    }
    Textura::StringT<char16_t> ToStringW(E value) const
    {
        Textura::StringT<char16_t> text;
        m_Wide.Lookup(static_cast<int>(value), text);
        return text;
    }
    template <class C, class Map>
    static bool ToEnum(const Map& map, const Textura::LightStringT<C>& text, E& out)
    {
        // Looks up in a local integer first, so that on an unknown text the caller's variable
        // keeps what it held. A caller can preset a default and ignore the result. One template
        // serves both character widths; the two overloads below pick the map.
        int value = 0;
        if (!map.Lookup(text, value))
            return false;
        out = static_cast<E>(value);
        return true;
    }
    bool ToEnum(const Textura::LightStringT<char>& text, E& out) const
    {
        return ToEnum(m_NarrowValues, text, out);
    }
    bool ToEnum(const Textura::LightStringT<char16_t>& text, E& out) const
    {
        return ToEnum(m_WideValues, text, out);
    }
    vosk::IteratorT_<Textura::StringT<char>> StringsA() const
    {
        // The iterator walks the table's own map through a pointer, not a copy, and stays usable
        // because the tables live as long as the library is loaded. The texts come in the order of
        // the hash map, which need not be the order of the enumeration.
        return vosk::IteratorT_<Textura::StringT<char>>(
            vosk::HashMapKeyIteratorT<Textura::StringT<char>, int>(&m_NarrowValues));
    }
    vosk::IteratorT_<Textura::StringT<char16_t>> StringsW() const
    {
        return vosk::IteratorT_<Textura::StringT<char16_t>>(
            vosk::HashMapKeyIteratorT<Textura::StringT<char16_t>, int>(&m_WideValues));
    }

private:
    // The integer in all four maps is the enumerator's numeric value. The constructor fills them
    // together, which keeps the two directions the inverse of each other.
    vosk::HashMapT<int, Textura::StringT<char>> m_Narrow;
    vosk::HashMapT<int, Textura::StringT<char16_t>> m_Wide;
    vosk::HashMapT<Textura::StringT<char>, int> m_NarrowValues;
    vosk::HashMapT<Textura::StringT<char16_t>, int> m_WideValues;
};

// Namespace-scope constants of this one unit: built in this order when the library
// loads, before any export can run, and destroyed in reverse order.
const NameTable<FieldTypeEnum> kFieldTypes{"ttText", "ttAlphaNum", "ttInteger", "ttFloat", "ttTimeRange"};
// Counted across the rows: "dtUndefined" is 0, "dtRichEdit" 4, "dtReference" 8 and "dtBText" 11.
const NameTable<DisplayTypeEnum> kDisplayTypes{"dtUndefined", "dtComboBox",  "dtEdit",      "dtMemo",
                                               "dtRichEdit",  "dtRichEdit1", "dtCheckBox",  "dtImageRef",
                                               "dtReference", "dtHyperLink", "dtIconClass", "dtBText"};
const NameTable<ComboBoxStyleEnum> kComboBoxStyles{"stSimple", "stDropDown", "stDropDownList"};
const NameTable<IndexDefTypeEnum> kIndexDefTypes{"itKelmar", "itArchive", "itCrossArchive"};
const NameTable<AllowEditingTypeEnum> kAllowEditingTypes{"etUndefined", "etAllow", "etForbid",
                                                         "etGroupsAllowedToEdit"};
// From here on the texts carry no type prefix. They are still matched within their own table only,
// so the same word may stand in several tables with different values.
const NameTable<ParagraphLocationEnum> kParagraphLocations{"CurrentLevel", "RootBlock", "NewBlock",
                                                           "NewBlockOnly", "RootSubBlock"};
// "Blank" is also the word IndexSection::WriteXML puts into its DelimiterMode attribute. That
// method spells it out itself, so a change here does not reach it. Field types differ: it writes
// "AlphaNumeric" where the table above says "ttAlphaNum".
const NameTable<DelimiterModeEnum> kDelimiterModes{"NoBlank", "Blank"};
// Plain positions from "None" as 0 to "Full" as 3; a value of 4 or more has no text.
const NameTable<AccessType> kAccessTypes{"None", "Read", "Write", "Full"};
const NameTable<SeparatorMode> kSeparatorModes{"Left", "Right", "Both"};

} // namespace

// The conversion functions are overloads told apart by the enumeration in their parameters. The
// two listing functions take no parameters and could not be overloaded, so the enumeration's name
// is pasted into theirs, as in AccessType_GetEnumStringsA. The table is passed by name because it
// cannot be derived from the type.
#define KELMARDEF_DEFINE_ENUM_TEXTS(E, table)                                                                \
    Textura::StringT<char> EnumToStringA(E value)                                                            \
    {                                                                                                        \
        return table.ToStringA(value);                                                                       \
    }                                                                                                        \
    Textura::StringT<char16_t> EnumToStringW(E value)                                                        \
    {                                                                                                        \
        return table.ToStringW(value);                                                                       \
    }                                                                                                        \
    bool StringAToEnum(const Textura::LightStringT<char>& text, E& out)                                      \
    {                                                                                                        \
        return table.ToEnum(text, out);                                                                      \
    }                                                                                                        \
    bool StringWToEnum(const Textura::LightStringT<char16_t>& text, E& out)                                  \
    {                                                                                                        \
        return table.ToEnum(text, out);                                                                      \
    }                                                                                                        \
    vosk::IteratorT_<Textura::StringT<char>> E##_GetEnumStringsA()                                           \
    {                                                                                                        \
        return table.StringsA();                                                                             \
    }                                                                                                        \
    vosk::IteratorT_<Textura::StringT<char16_t>> E##_GetEnumStringsW()                                       \
    {                                                                                                        \
        return table.StringsW();                                                                             \
    }

// A new enumeration needs a table above and a line here, and a line in the streaming list below if
// it is to be written with the stream operator; FieldTypeEnum, AccessType and SeparatorMode have
// none in that list. The macros expand to complete function definitions, so the lines take no
// semicolon.
KELMARDEF_DEFINE_ENUM_TEXTS(FieldTypeEnum, kFieldTypes)
KELMARDEF_DEFINE_ENUM_TEXTS(DisplayTypeEnum, kDisplayTypes)
KELMARDEF_DEFINE_ENUM_TEXTS(ComboBoxStyleEnum, kComboBoxStyles)
KELMARDEF_DEFINE_ENUM_TEXTS(IndexDefTypeEnum, kIndexDefTypes)
KELMARDEF_DEFINE_ENUM_TEXTS(AllowEditingTypeEnum, kAllowEditingTypes)
KELMARDEF_DEFINE_ENUM_TEXTS(ParagraphLocationEnum, kParagraphLocations)
KELMARDEF_DEFINE_ENUM_TEXTS(DelimiterModeEnum, kDelimiterModes)
KELMARDEF_DEFINE_ENUM_TEXTS(AccessType, kAccessTypes)
KELMARDEF_DEFINE_ENUM_TEXTS(SeparatorMode, kSeparatorModes)

#undef KELMARDEF_DEFINE_ENUM_TEXTS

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
