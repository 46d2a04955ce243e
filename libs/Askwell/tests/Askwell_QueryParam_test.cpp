/*
 * Checks how query parameters are made from a type name and a text, written as XML and converted
 * to and from property sets. Values come from QueryParam::CreateValue and are read back with
 * ZEPT::Convert, ValueText or the type name that TypeOf asks for. A type name that cannot be used
 * raises an error, while an unreadable text of a known type gives zero, false or an empty date.
 * The property set test also pins down what each conversion does with a null set and with entries
 * already in the target.
 */
#include <Askwell_QueryParam.h>

#include "Askwell_TestSupport.h"

#include <Chronel_DateTime.h>
#include <vosk_Arrays.h>

#include <kelmar/testing/PinnedLocale.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace AskwellTest;
using Askwell::QueryParam;
using Askwell::QueryValue;

// The type name is asked of a parameter and not of the value, so the value is wrapped in a
// throwaway one.
std::string TypeOf(const QueryValue& value)
{
    const Textura::StringT<char> name = QueryParam(u"p", value).GetValueTypeName();
    return std::string(name.c_str(), name.Length());
}

TEST(QueryParam, CreateValueByTypeName)
{
    // Pinned before whenText is made, so that the date is formatted and parsed under one and the
    // same locale.
    KelmarTest::PinnedLocale locale(1033);
    Chronel::DateTime when;
    when.Combine(2024, 3, 5, 13, 45, 10, 0);
    const Textura::StringT<char16_t> whenText = when.ToStringW(1024);

    const struct
    {
        const char* type;
        Textura::StringT<char16_t> text;
        const char* kind;   // the written type name
        const char* number; // the value read as text where it is a number or truth value
    } cases[] = {
        {"Null", u"whatever", "Null", ""},
        {"String", u" -7 x", "String", ""},
        {"Integer", u"12abc", "Integer", "12"},
        {"Integer", u"abc", "Integer", "0"},
        {"Integer", u" -7", "Integer", "-7"},
        {"Integer", u"0x1A", "Integer", "26"},
        {"Float", u"2.5", "Float", "2.5"},
        {"Bool", u"yes", "Bool", "1"},
        {"Bool", u"t", "Bool", "1"},
        {"Bool", u"1", "Bool", "1"},
        {"Bool", u"0", "Bool", "0"},
        {"Bool", u"maybe", "Bool", "0"},
        {"DateTime", whenText, "DateTime", ""},
        {"DateTime", u"garbage", "DateTime", ""},
        {"ByteArray", u"AB", "ByteArray", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + KelmarTest::Narrow(Textura::StringT<char>(c.text)));
        const QueryValue value(QueryParam::CreateValue(c.type, c.text));
        EXPECT_EQ(c.kind, TypeOf(value));
        const std::string kind = c.kind;
        if (kind == "Integer") {
            // Starts at -1, which no Integer case expects, so a conversion that left n alone would
            // fail.
            int n = -1;
            ZEPT::Convert(n, value);
            EXPECT_EQ(c.number, std::to_string(n));
        } else if (kind == "Float") {
            double d = 0;
            ZEPT::Convert(d, value);
            // The Float and String branches compare with fixed values, as the table has one row of
            // each; a second row would need its expected value taken from the table.
            EXPECT_EQ(2.5, d);
        } else if (kind == "Bool") {
            bool b = false;
            ZEPT::Convert(b, value);
            EXPECT_EQ(c.number, std::string(b ? "1" : "0"));
        } else if (kind == "Null") {
            EXPECT_TRUE(value.IsNull());
        } else if (kind == "String") {
            EXPECT_EQ(u" -7 x", Wide(Askwell::ValueText(value)));
        }
    }
    Chronel::DateTime read;
    ZEPT::Convert(read, QueryValue(QueryParam::CreateValue("DateTime", whenText)));
    EXPECT_EQ(when.GetValue(), read.GetValue());
    // The variable still holds the date from above, so finding it empty proves that the unreadable
    // text replaced it.
    ZEPT::Convert(read, QueryValue(QueryParam::CreateValue("DateTime", u"garbage")));
    EXPECT_TRUE(read.IsEmpty());
    ZEPT::ByteArray bytes;
    // The UTF-16 units of the text become bytes, low byte first: A gives 41 00 and B gives 42 00,
    // four bytes in all. Read as hex digits, the text would give a single byte.
    ZEPT::Convert(bytes, QueryValue(QueryParam::CreateValue("ByteArray", u"AB")));
    ASSERT_EQ(4, bytes.Count());
    EXPECT_EQ((std::vector<int>{0x41, 0, 0x42, 0}),
              (std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}));
}

TEST(QueryParam, UnknownTypeNamesAndKindsOutOfRange)
{
    // Type names are matched by case, so integer is refused although Integer is known. RefObject
    // and Undefined are names that GetValueKindName hands out below, yet no value can be made from
    // them by text.
    for (const char* type : {"integer", "Undefined", "ArrayT", "Interface", "RefObject", ""}) {
        EXPECT_EQ(std::string("Function QueryParam::CreateValue could not interpret datatype ") + type,
                  RaisedText([&] { QueryParam(u"p", Textura::StringT<char>(type), u"1"); }));
    }
    // Each end of the range has an assertion of its own, hence two different conditions. Kind 9 is
    // the last one with a name, as 10 is refused.
    EXPECT_EQ("0 <= index", AssertedCondition(RaisedText([] { QueryParam::GetValueKindName(-2); })));
    EXPECT_EQ("index < sizeof(g_ValueTypeNames) / sizeof(g_ValueTypeNames[0])",
              AssertedCondition(RaisedText([] { QueryParam::GetValueKindName(10); })));
    EXPECT_EQ("Undefined", std::string(QueryParam::GetValueKindName(9).c_str()));
    EXPECT_EQ("RefObject", std::string(QueryParam::GetValueKindName(8).c_str()));
}

TEST(QueryParam, ParamElementAndNames)
{
    XmlDocument doc;
    Askwell::QueryParamArray params;
    params.Add(Param(u"N", "Null", u"x"));
    params.Add(Param(u"B", "ByteArray", u"AB"));
    params.Add(Param(u"S", "String", u"a<\"&\r\n"));
    // The root element allows several Param elements in one document and gives the path below its
    // first step.
    doc.xml.BeginWriteElement(u"r");
    Askwell::WriteQueryParamsToXML(params, doc.xml);
    doc.xml.EndWriteElement();
    // A null parameter keeps nothing of the text x it was made from, so its value is written
    // empty.
    EXPECT_NE(std::string::npos, doc.Text().find("<Param Name=\"N\" Type=\"Null\" Value=\"\"/>"))
        << doc.Text();
    EXPECT_NE(std::string::npos, doc.Text().find("<Param Name=\"B\" Type=\"ByteArray\" Value=\"AB\"/>"));
    // Param[3] is S, since XPath counts from 1. The value is compared after parsing, so the line
    // end has to be written as character references; raw, it would come back as spaces.
    EXPECT_EQ("a<\"&\r\n", ReadBack(doc.Text(), "/r/Param[3]/@Value"));
    // A byte array reads back equal through its written type and value.
    const QueryValue again(QueryParam::CreateValue("ByteArray", u"AB"));
    // Compare gives 0 for equal values, and params[1] is B.
    EXPECT_EQ(0, params[1]->GetValue().GetValue()->Compare(again.GetValue()));

    const QueryParam key(u"Key", QueryValue());
    EXPECT_NE(0, key.CompareName(Textura::StringT<char16_t>(u"key")));
    EXPECT_EQ(0, key.CompareName(Textura::StringT<char16_t>(u"Key")));
    // Names are ordered by their characters, and y comes before z, so the result is negative.
    EXPECT_LT(key.CompareName(*Param(u"Kez", "Null", u"")), 0);
}

TEST(QueryParam, PropertySets)
{
    Askwell::QueryParamArray params;
    params.Add(Param(u"A", "Integer", u"1"));
    params.Add(Param(u"B", "String", u"two"));
    // For an iterator over nothing the conversion gives a null set, whereas the wrapper gives a
    // real set with no properties, which needs no null check.
    const Askwell::QueryParamIterator empty;
    EXPECT_FALSE(Askwell::QueryParams2Properties(empty));
    EXPECT_EQ(0, Askwell::WrapAsProperties(empty)->PropertyCount());

    const auto set = Askwell::QueryParams2Properties(
        Askwell::QueryParamIterator(Askwell::QueryParamArrayIterator(&params)));
    ASSERT_EQ(2, set->PropertyCount());
    Askwell::QueryParamArray back;
    // This entry has to vanish: a count of 2 after the call shows that the target is replaced and
    // not appended to.
    back.Add(Param(u"old", "Null", u""));
    Askwell::Properties2QueryParams(
        Askwell::QueryParamInserter(vosk::ArrayInserterT<Holdwell::CoPtr<Askwell::IQueryParam>>(&back)),
        Holdwell::CoPtrC<ZEPT::IProperties>(set));
    ASSERT_EQ(2, back.Count());
    EXPECT_EQ(u"A", Wide(back[0]->GetName()));
    EXPECT_EQ(u"two", Wide(Askwell::ValueText(back[1]->GetValue())));

    // A null set counts as an empty one here: nothing is raised and the two entries are cleared.
    Askwell::Properties2QueryParams(
        Askwell::QueryParamInserter(vosk::ArrayInserterT<Holdwell::CoPtr<Askwell::IQueryParam>>(&back)),
        nullptr);
    EXPECT_EQ(0, back.Count());
    // With CopyFromProperties a null set raises instead, and the entry already in the target
    // survives the failed call.
    back.Add(Param(u"kept", "Null", u""));
    EXPECT_NE(std::string::npos,
              RaisedText([&] {
                  Askwell::CopyFromProperties(
                      Askwell::QueryParamInserter(
                          vosk::ArrayInserterT<Holdwell::CoPtr<Askwell::IQueryParam>>(&back)),
                      nullptr);
              }).find("Attempt to dereference null pointer"));
    EXPECT_EQ(1, back.Count());
}

} // namespace
