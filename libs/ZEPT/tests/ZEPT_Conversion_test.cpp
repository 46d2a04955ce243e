#include "ZEPT_TestSupport.h"

#include <set>
#include <vector>

using namespace ZEPT;
using namespace ZeptTest;

namespace {

template <class... T>
std::vector<const GUID*> IdsOf()
{
    return {&uuidT<IConversion<T>>::uuid()...};
}

} // namespace

TEST(ConversionErrors, RaiseTheirMessagesWithSourceBeforeTarget)
{
    EXPECT_EQ("Could not convert value of type ZEPT::Value<Chronel::DateTime> to type int",
              RaisedText([] { ErrConvert("int", "ZEPT::Value<Chronel::DateTime>"); }));
    EXPECT_EQ("Could not convert null variant to type double",
              RaisedText([] { ErrConvertNullVariant("double"); }));
}

TEST(ConversionErrors, TheEmptyVariantIsNamedNull)
{
    const Textura::LightStringT<char> first = ValueTypeInfo_GetValueTypeName_Null();
    const Textura::LightStringT<char> second = ValueTypeInfo_GetValueTypeName_Null();
    ASSERT_EQ(4, first.Length());
    EXPECT_EQ("NULL", std::string(first.c_str(), 4));
    EXPECT_EQ(first.c_str(), second.c_str());
}

TEST(ConversionIds, AreFixedDistinctAndTheSameObjectOnEveryCall)
{
    using vosk::IteratorT_;
    const std::vector<const GUID*> ids =
        IdsOf<StringA, StringW, signed char, unsigned char, short, unsigned short, int, unsigned int,
              long long, unsigned long long, float, double, bool, Chronel::DateTime,
              Holdwell::CoPtr<IUnknown>, Holdwell::CoPtrC<IUnknown>,
              Holdwell::AutoPtr<Holdwell::RefObjectBase>, Holdwell::AutoPtrC<Holdwell::RefObjectBase>,
              Holdwell::RefPtr<Holdwell::RefCounted>, Holdwell::RefPtrC<Holdwell::RefCounted>,
              IteratorT_<StringA>, IteratorT_<StringW>, IteratorT_<signed char>, IteratorT_<unsigned char>,
              IteratorT_<short>, IteratorT_<unsigned short>, IteratorT_<int>, IteratorT_<unsigned int>,
              IteratorT_<long long>, IteratorT_<unsigned long long>, IteratorT_<float>, IteratorT_<double>,
              IteratorT_<bool>, IteratorT_<Chronel::DateTime>, IteratorT_<VariantValue>,
              IteratorT_<Holdwell::CoPtrC<IProperties>>>();
    std::set<std::vector<std::uint8_t>> distinct;
    for (const GUID* id : ids) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(id);
        distinct.insert(std::vector<std::uint8_t>(bytes, bytes + sizeof(GUID)));
    }
    EXPECT_EQ(36u, ids.size());
    EXPECT_EQ(ids.size(), distinct.size());
    EXPECT_EQ(ids[6], &uuidT<IConversion<int>>::uuid());

    // {95C36AD1-AB64-4ED0-9E7D-22C15DF3F314}, in the Windows layout.
    const GUID expected = {0x95C36AD1, 0xAB64, 0x4ED0, {0x9E, 0x7D, 0x22, 0xC1, 0x5D, 0xF3, 0xF3, 0x14}};
    EXPECT_TRUE(IsEqualGUID(expected, *ids[6]));
    const GUID last = {0x475E2ACB, 0x9E69, 0x4166, {0x9B, 0x0A, 0x15, 0x12, 0xC8, 0x28, 0xCE, 0x45}};
    EXPECT_TRUE(IsEqualGUID(last, *ids.back()));
}
