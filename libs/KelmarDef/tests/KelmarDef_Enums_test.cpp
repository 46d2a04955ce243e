/*
 * Checks the conversions between enum members and their texts, narrow and wide, for the plain
 * names and for those of the definition format. The lists given to the templates are indexed by
 * numeric value, so they fix the numbering as well as the spelling. A round trip goes from value
 * to text and back into a variable that starts with another value, and where a stream operator
 * exists the streamed text must agree too. A text that is not found must leave the output variable
 * alone.
 */
#include <KelmarDef_Enums.h>
#include <KelmarDef_XMLDefNames.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace KelmarDef;
using KelmarTest::Narrow;
using KelmarTest::Wide;

namespace {

// Turns each char into one UTF-16 unit, which holds for ASCII texts such as these names.
std::u16string Widened(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Writes through a pointer to the base stream type, because the enum operators are asked for on
// TextWriteStreamT, and then reads the text back from the memory stream behind it.
template <class E>
std::string Streamed(E value)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    *Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory) << value;
    return Narrow(memory->GetString());
}

template <class E>
std::u16string StreamedW(E value)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    *Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory) << value;
    return Wide(memory->GetString());
}

// The position in texts is the enum's number: with {"NoBlank", "Blank"}, value 1 must give "Blank"
// and "Blank" must give 1. The streams flag says whether E is expected to have a stream operator.
template <class E>
void CheckTexts(const std::vector<std::string>& texts, bool streams)
{
    for (int value = 0; value < static_cast<int>(texts.size()); ++value) {
        const std::string& text = texts[value];
        const E e = static_cast<E>(value);
        EXPECT_EQ(text, Narrow(EnumToStringA(e)));
        EXPECT_EQ(Widened(text), Wide(EnumToStringW(e)));
        // 99 is no member of the enums tested here, so a parse that returns true without writing
        // its output fails the comparison below.
        E back = static_cast<E>(99);
        EXPECT_TRUE(
            StringAToEnum(Textura::LightStringT<char>(text.c_str(), static_cast<int>(text.size())), back));
        EXPECT_EQ(e, back) << text;
        const std::u16string wide = Widened(text);
        back = static_cast<E>(99);
        EXPECT_TRUE(StringWToEnum(
            Textura::LightStringT<char16_t>(wide.c_str(), static_cast<int>(wide.size())), back));
        EXPECT_EQ(e, back) << text;
        // Decided at compile time: without an operator for E the first branch is discarded and
        // Streamed is not instantiated, which would not compile. Both branches check the flag, so
        // gaining or losing an operator fails the test.
        if constexpr (requires(Streams::TextWriteStreamT<char> & s, E v) { s << v; }) {
            EXPECT_TRUE(streams);
            EXPECT_EQ(text, Streamed(e));
            EXPECT_EQ(wide, StreamedW(e));
        } else {
            EXPECT_FALSE(streams);
        }
    }
    // No member beyond the table; the empty text is no text form.
    EXPECT_EQ("", Narrow(EnumToStringA(static_cast<E>(texts.size()))));
    // Starts at 1, not 0, so that a failed parse that resets its output to zero is noticed.
    E untouched = static_cast<E>(1);
    EXPECT_FALSE(StringAToEnum(Textura::LightStringT<char>("", 0), untouched));
    EXPECT_FALSE(StringWToEnum(Textura::LightStringT<char16_t>(u"", 0), untouched));
    EXPECT_EQ(static_cast<E>(1), untouched);
}

// A multiset keeps duplicates, so a text listed twice makes the comparison fail, while the order
// of the listing does not matter. E is not among the parameters, so the caller has to name it.
template <class E>
std::multiset<std::string> Listed(vosk::IteratorT_<Textura::StringT<char>> it)
{
    std::multiset<std::string> texts;
    for (; !it.AtEnd(); it.Next())
        texts.insert(Narrow(it.c_At()));
    return texts;
}

TEST(DefinitionEnums, EveryTextBothWaysNarrowAndWide)
{
    CheckTexts<FieldTypeEnum>({"ttText", "ttAlphaNum", "ttInteger", "ttFloat", "ttTimeRange"}, false);
    CheckTexts<DisplayTypeEnum>({"dtUndefined", "dtComboBox", "dtEdit", "dtMemo", "dtRichEdit", "dtRichEdit1",
                                 "dtCheckBox", "dtImageRef", "dtReference", "dtHyperLink", "dtIconClass",
                                 "dtBText"},
                                true);
    CheckTexts<ComboBoxStyleEnum>({"stSimple", "stDropDown", "stDropDownList"}, true);
    CheckTexts<IndexDefTypeEnum>({"itKelmar", "itArchive", "itCrossArchive"}, true);
    CheckTexts<AllowEditingTypeEnum>({"etUndefined", "etAllow", "etForbid", "etGroupsAllowedToEdit"}, true);
    CheckTexts<ParagraphLocationEnum>(
        {"CurrentLevel", "RootBlock", "NewBlock", "NewBlockOnly", "RootSubBlock"}, true);
    CheckTexts<DelimiterModeEnum>({"NoBlank", "Blank"}, true);
    CheckTexts<AccessType>({"None", "Read", "Write", "Full"}, false);
    // Ties list positions to named members: the fifth text belongs to RootSubBlock, the fourth to
    // Full.
    EXPECT_EQ(RootSubBlock, 4);
    EXPECT_EQ(Full, 3);
}

TEST(DefinitionEnums, TextsAreExactCodeUnits)
{
    struct Case
    {
        const char16_t* text;
        bool found;
    } const cases[] = {
        {u"ttText", true}, {u"TTTEXT", false}, {u" ttText", false}, {u"ttText ", false}, {u"", false}};
    for (const Case& c : cases) {
        // Begins with a member other than ttText, so a hit has to write and a miss has to leave
        // ttFloat.
        FieldTypeEnum out = ttFloat;
        EXPECT_EQ(c.found, StringWToEnum(Textura::LightStringT<char16_t>(c.text), out));
        EXPECT_EQ(c.found ? ttText : ttFloat, out);
    }
    DelimiterModeEnum mode = dmNoBlank;
    EXPECT_TRUE(StringAToEnum(Textura::LightStringT<char>("Blank"), mode));
    EXPECT_EQ(dmBlank, mode);
    // The texts of this enum lack the dm of the C++ names, so "dmNoBlank" is not found and mode
    // keeps the value of the parse before.
    EXPECT_FALSE(StringAToEnum(Textura::LightStringT<char>("dmNoBlank"), mode));
    EXPECT_EQ(dmBlank, mode);
}

TEST(DefinitionEnums, NoMemberGivesNothing)
{
    // Five texts make 5 the first number past the end; for the display types with their twelve
    // texts it is 12. Together with -1 both ends of the range are covered.
    EXPECT_EQ(u"", Wide(EnumToStringW(static_cast<FieldTypeEnum>(5))));
    EXPECT_EQ(u"", Wide(EnumToStringW(static_cast<FieldTypeEnum>(-1))));
    EXPECT_EQ("", Streamed(static_cast<DisplayTypeEnum>(-1)));
    EXPECT_EQ(u"", StreamedW(static_cast<DisplayTypeEnum>(12)));
    EXPECT_EQ("itKelmar", Narrow(EnumToStringA(itKelmar)));
}

TEST(DefinitionEnums, ListingYieldsEachTextOnce)
{
    std::multiset<std::u16string> display;
    for (auto it = DisplayTypeEnum_GetEnumStringsW(); !it.AtEnd(); it.Next())
        display.insert(Wide(it.c_At()));
    EXPECT_EQ((std::multiset<std::u16string>{u"dtUndefined", u"dtComboBox", u"dtEdit", u"dtMemo",
                                             u"dtRichEdit", u"dtRichEdit1", u"dtCheckBox", u"dtImageRef",
                                             u"dtReference", u"dtHyperLink", u"dtIconClass", u"dtBText"}),
              display);
    EXPECT_EQ((std::multiset<std::string>{"None", "Read", "Write", "Full"}),
              Listed<AccessType>(AccessType_GetEnumStringsA()));
}

// The bare names of the definition format, both ways, narrow and wide.
template <class E>
void CheckXMLNames(const std::vector<std::string>& names)
{
    for (int value = 0; value < static_cast<int>(names.size()); ++value) {
        const E e = static_cast<E>(value);
        const std::u16string wide = Widened(names[value]);
        EXPECT_EQ(names[value], Narrow(EnumToXMLStringA(e)));
        EXPECT_EQ(wide, Wide(EnumToXMLStringW(e)));
        E back = static_cast<E>(99);
        EXPECT_TRUE(XMLStringAToEnum(Textura::LightStringT<char>(names[value].c_str()), back));
        EXPECT_EQ(e, back) << names[value];
        back = static_cast<E>(99);
        EXPECT_TRUE(XMLStringWToEnum(Textura::LightStringT<char16_t>(wide.c_str()), back));
        EXPECT_EQ(e, back) << names[value];
    }
    EXPECT_EQ(u"", Wide(EnumToXMLStringW(static_cast<E>(names.size()))));
    EXPECT_EQ("", Narrow(EnumToXMLStringA(static_cast<E>(-1))));
}

TEST(DefinitionEnums, TheDefinitionFormatsBareNames)
{
    CheckXMLNames<DelimiterModeEnum>({"NoBlank", "Blank"});
    CheckXMLNames<FieldTypeEnum>({"Text", "AlphaNumeric", "Integer", "Float", "TimeRange"});
    CheckXMLNames<DisplayTypeEnum>({"Undefined", "ComboBox", "Edit", "Memo", "RichEdit", "RichEdit1",
                                    "CheckBox", "ImageRef", "Reference", "HyperLink", "IconClass", "BText"});
    CheckXMLNames<ComboBoxStyleEnum>({"Simple", "DropDown", "DropDownList"});
    CheckXMLNames<IndexDefTypeEnum>({"Kelmar", "Archive", "CrossArchive"});
    // PadAlignment and ColTextAlignment share the texts Left and Right, so the parse has to be
    // picked by the type of the output argument.
    CheckXMLNames<PadAlignment>({"Left", "Right"});
    CheckXMLNames<ColSizingMode>({"Default", "Absolute", "Relative"});
    CheckXMLNames<ColTextAlignment>({"Left", "Right"});
    CheckXMLNames<ColumnDataType>({"String", "TimeRange", "Integer"});

    // Exactly the member names: another case, a blank, the prefixed form are none.
    for (const char16_t* text : {u"text", u" Text", u"Text ", u"ttText", u""}) {
        FieldTypeEnum out = ttFloat;
        EXPECT_FALSE(XMLStringWToEnum(Textura::LightStringT<char16_t>(text), out));
        EXPECT_EQ(ttFloat, out);
    }
}

} // namespace
