#include "Pathwise_TestSupport.h"

#include "Pathwise_TimeStamp.h"

#include <gtest/gtest.h>

namespace {

using namespace Pathwise;
using namespace PathwiseTest;

Chronel::DateTime At(int year, int month, int day, int hour, int minute, int second, int ms)
{
    Chronel::DateTime time;
    time.Combine(year, month, day, hour, minute, second, ms);
    return time;
}

template <class T>
class TimeStamps : public ::testing::Test
{};

using CharTypes = ::testing::Types<char, char16_t>;
TYPED_TEST_SUITE(TimeStamps, CharTypes);

TYPED_TEST(TimeStamps, GoBeforeTheExtensionAndReadBack)
{
    using T = TypeParam;
    const Chronel::DateTime time = At(2004, 3, 5, 14, 7, 9, 45);
    for (const auto& [path, stamped] : std::vector<std::pair<std::string, std::string>>{
             {"C:\\data\\export.xml", "C:\\data\\export20040305140709045.xml"},
             {"/data/export.xml", "/data/export20040305140709045.xml"},
             {"log", "log20040305140709045"},
             {"a/b.tar.gz", "a/b.tar20040305140709045.gz"},
         }) {
        const Textura::StringT<T> result = AddTimeStampToFileName(S<T>(path), time);
        EXPECT_EQ(stamped, A<T>(result));
        EXPECT_EQ(time, GetFileNameTimeStamp(result));
    }
}

TYPED_TEST(TimeStamps, NamesWithoutAFullStamp)
{
    using T = TypeParam;
    EXPECT_TRUE(GetFileNameTimeStamp(S<T>("/data/report.xml")).IsEmpty());
    EXPECT_TRUE(GetFileNameTimeStamp(S<T>("/data/report123.xml")).IsEmpty());
    EXPECT_TRUE(GetFileNameTimeStamp(S<T>("/data/2004/report")).IsEmpty()); // digits of a folder do not count
    // Digits of the name's own in front of the stamp: the first 17 digits of the run count.
    EXPECT_EQ(At(2201, 11, 11, 11, 11, 11, 111),
              GetFileNameTimeStamp(S<T>("report2") + S<T>("20111111111111111") + S<T>(".xml")));
    Raised([] { GetFileNameTimeStamp(S<T>("report120040305140709045.xml")); }); // year 1200
}

} // namespace
