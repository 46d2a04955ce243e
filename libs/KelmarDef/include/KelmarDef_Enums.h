// The definition enumerations and their fixed text forms.
//
// Every member has one text form, the same in narrow and wide text, case-sensitive
// and without blanks. Text-to-value look-ups compare code units: no trimming, no
// case folding. A value that is no member gives the empty text; a text that is no
// text form gives false and leaves the out-parameter alone.
#pragma once

#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>

namespace KelmarDef {

// The value type of a tag.
enum FieldTypeEnum
{
    ttText = 0,
    ttAlphaNum = 1,
    ttInteger = 2,
    ttFloat = 3,
    ttTimeRange = 4,
};

// How a field is shown and edited.
enum DisplayTypeEnum
{
    dtUndefined = 0,
    dtComboBox = 1,
    dtEdit = 2,
    dtMemo = 3,
    dtRichEdit = 4,
    dtRichEdit1 = 5,
    dtCheckBox = 6,
    dtImageRef = 7,
    dtReference = 8,
    dtHyperLink = 9,
    dtIconClass = 10,
    dtBText = 11,
};

// The style of a combo-box field.
enum ComboBoxStyleEnum
{
    stSimple = 0,
    stDropDown = 1,
    stDropDownList = 2,
};

// The kind of an index definition.
enum IndexDefTypeEnum
{
    itKelmar = 0,
    itArchive = 1,
    itCrossArchive = 2,
};

// Whether a field may be edited.
enum AllowEditingTypeEnum
{
    etUndefined = 0,
    etAllow = 1,
    etForbid = 2,
    etGroupsAllowedToEdit = 3,
};

// Where the block of a paragraph goes.
enum ParagraphLocationEnum
{
    CurrentLevel = 0,
    RootBlock = 1,
    NewBlock = 2,
    NewBlockOnly = 3,
    RootSubBlock = 4,
};

// Whether a delimiter separates terms everywhere (dmNoBlank) or only between blanks.
enum DelimiterModeEnum
{
    dmNoBlank = 0,
    dmBlank = 1,
};

// An access level.
// Where a mask separator's text goes: after a non-empty left operand, before a
// non-empty right one, or only between two non-empty operands.
enum SeparatorMode
{
    smLeft = 0,
    smRight = 1,
    smBoth = 2,
};

enum AccessType
{
    None = 0,
    Read = 1,
    Write = 2,
    Full = 3,
};

#define KELMARDEF_DECLARE_ENUM_TEXTS(E)                                                                      \
    Textura::StringT<char> EnumToStringA(E value);                                                           \
    Textura::StringT<char16_t> EnumToStringW(E value);                                                       \
    bool StringAToEnum(const Textura::LightStringT<char>& text, E& out);                                     \
    bool StringWToEnum(const Textura::LightStringT<char16_t>& text, E& out);                                 \
    vosk::IteratorT_<Textura::StringT<char>> E##_GetEnumStringsA();                                          \
    vosk::IteratorT_<Textura::StringT<char16_t>> E##_GetEnumStringsW();

KELMARDEF_DECLARE_ENUM_TEXTS(FieldTypeEnum)
KELMARDEF_DECLARE_ENUM_TEXTS(DisplayTypeEnum)
KELMARDEF_DECLARE_ENUM_TEXTS(ComboBoxStyleEnum)
KELMARDEF_DECLARE_ENUM_TEXTS(IndexDefTypeEnum)
KELMARDEF_DECLARE_ENUM_TEXTS(AllowEditingTypeEnum)
KELMARDEF_DECLARE_ENUM_TEXTS(ParagraphLocationEnum)
KELMARDEF_DECLARE_ENUM_TEXTS(DelimiterModeEnum)
KELMARDEF_DECLARE_ENUM_TEXTS(AccessType)
KELMARDEF_DECLARE_ENUM_TEXTS(SeparatorMode)

#undef KELMARDEF_DECLARE_ENUM_TEXTS

// Write the text form (nothing for a value that is no member).
#define KELMARDEF_DECLARE_ENUM_STREAMING(E)                                                                  \
    Streams::TextWriteStreamT<char>& operator<<(Streams::TextWriteStreamT<char>& stream, E value);           \
    Streams::TextWriteStreamT<char16_t>& operator<<(Streams::TextWriteStreamT<char16_t>& stream, E value);

KELMARDEF_DECLARE_ENUM_STREAMING(DisplayTypeEnum)
KELMARDEF_DECLARE_ENUM_STREAMING(ComboBoxStyleEnum)
KELMARDEF_DECLARE_ENUM_STREAMING(IndexDefTypeEnum)
KELMARDEF_DECLARE_ENUM_STREAMING(AllowEditingTypeEnum)
KELMARDEF_DECLARE_ENUM_STREAMING(ParagraphLocationEnum)
KELMARDEF_DECLARE_ENUM_STREAMING(DelimiterModeEnum)

#undef KELMARDEF_DECLARE_ENUM_STREAMING

} // namespace KelmarDef
