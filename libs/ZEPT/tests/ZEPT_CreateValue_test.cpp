#include "ZEPT_TestSupport.h"

#include <ZEPT_CreateValue.h>

using namespace ZEPT;
using namespace ZeptTest;

TEST(CreateValue, ParsesTheTextAsTheNamedType)
{
    const IValuePtr answer = CreateValue("int", u"42");
    EXPECT_EQ(vcInteger, answer->GetCategory());
    EXPECT_EQ(42, static_cast<const Value<int>&>(*answer).GetValue());
    EXPECT_EQ(1, dynamic_cast<const Holdwell::RefCounted&>(*answer).GetRefCount());
    EXPECT_EQ(0, As<int>(CreateValue("int", u"x")));
    EXPECT_EQ(255, As<int>(CreateValue("unsigned char", u"-1")));
    EXPECT_EQ(u"  as is ", Wide(As<StringW>(CreateValue("Textura::StringT<wchar_t>", u"  as is "))));
    EXPECT_FALSE(As<bool>(CreateValue("bool", u"maybe")));
    EXPECT_EQ(Chronel::DateTime(), As<Chronel::DateTime>(CreateValue("Chronel::DateTime", u"no date")));
}

TEST(CreateValue, RemakesEveryScalarFromItsTypeNameAndText)
{
    Chronel::DateTime moment;
    moment.Combine(2004, 3, 5, 14, 7, 9, 0);
    for (const IValuePtr& original :
         {TextA("Gr\xFC\xDF"
                "e"),
          Text(u"x y"), Make<signed char>(-56), Make<unsigned char>(200), Make<short>(-300),
          Make<unsigned short>(65535), Make(-70000), Make(4294967295u), Make(-9223372036854775807ll),
          Make(18446744073709551615ull), Make(2.5f), Make(-0.125), Make(true), Make(false)}) {
        const StringA name = original->GetTypeName();
        SCOPED_TRACE(name.c_str());
        const IValuePtr remade = CreateValue(name, As<StringW>(original));
        EXPECT_EQ(name, remade->GetTypeName());
        EXPECT_EQ(0, original->Compare(remade));
    }
}

TEST(CreateValue, RefusesEveryOtherNameCaseSensitively)
{
    for (const char* name : {"Int", "int ", " int", "INT", "vosk::ArrayT<unsigned char>", "NULL",
                             "Holdwell::RefPtr<ZEPT::IValue>", ""}) {
        EXPECT_EQ(std::string("Function CreateValue could not interpret datatype ") + name,
                  RaisedText([&] { CreateValue(name, u"42"); }));
    }
}

TEST(CreateByteArrayValue, CopiesTheBytesOrGivesNoValue)
{
    const unsigned char data[] = {0, 0x7F, 0xFF};
    EXPECT_TRUE(CreateByteArrayValue(data, 0).IsNull());
    EXPECT_TRUE(CreateByteArrayValue(data, -1).IsNull());
    EXPECT_TRUE(CreateByteArrayValue(nullptr, 5).IsNull());
    const IValuePtr value = CreateByteArrayValue(data, 3);
    ASSERT_FALSE(value.IsNull());
    EXPECT_TRUE(value->IsBinary());
    EXPECT_EQ(vcByteArray, value->GetCategory());
    const ByteArray& bytes = static_cast<const ByteArrayValue&>(*value).GetValue();
    ASSERT_EQ(3, bytes.Count());
    EXPECT_EQ(0, bytes[0]);
    EXPECT_EQ(0x7F, bytes[1]);
    EXPECT_EQ(0xFF, bytes[2]);
    EXPECT_NE(data, bytes.GetData());
}
