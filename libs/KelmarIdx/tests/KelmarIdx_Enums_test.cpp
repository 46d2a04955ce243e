/*
 * Checks the conversions between the enums and their names, in narrow and wide text, and the
 * search for LIKE patterns that begin with an asterisk. RoundTrip takes one value through both
 * text forms and back, while All collects the names an enum offers. The conversions are then
 * repeated on several threads, which count their good rounds and leave the assertion to the main
 * thread. The LIKE search is driven by a table of conditions with the expected answers.
 */
#include <KelmarIdx_Enums.h>

#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace KelmarIdx;
using KelmarTest::Narrow;
using KelmarTest::Wide;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

namespace {

// The value -7 is put into back before each parse, so a conversion that returns true without
// writing its result fails. Without the second reset, the wide parse could pass on the narrow
// one's result.
template <class E>
void RoundTrip(E value, const char* text)
{
    EXPECT_EQ(Narrow(EnumToStringA(value)), text);
    EXPECT_EQ(Narrow(StringA(EnumToStringW(value))), text);
    E back = static_cast<E>(-7);
    EXPECT_TRUE(StringAToEnum(Textura::LightStringT<char>(text), back));
    EXPECT_EQ(back, value);
    back = static_cast<E>(-7);
    const StringW wide{StringA(text)};
    EXPECT_TRUE(StringWToEnum(Textura::LightStringT<char16_t>(wide), back));
    EXPECT_EQ(back, value);
}

// Sorting makes the result independent of the order in which the iterator delivers the names. Wide
// names go through StringA first.
template <class T>
std::vector<std::string> All(vosk::IteratorT_<Textura::StringT<T>> it)
{
    std::vector<std::string> out;
    for (; !it.AtEnd(); it.Next()) {
        if constexpr (sizeof(T) == 1)
            out.push_back(Narrow(it.c_At()));
        else
            out.push_back(Narrow(StringA(it.c_At())));
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(KelmarIdxEnums, TextForms)
{
    RoundTrip(ccCaseSensitive, "ccCaseSensitive");
    RoundTrip(ccCaseInsensitive, "ccCaseInsensitive");
    RoundTrip(tsTruncated, "tsTruncated");
    RoundTrip(tsAllRequestedRange, "tsAllRequestedRange");
    RoundTrip(etKelmar3Plain, "etKelmar3Plain");
    RoundTrip(etKelmar3IndexList, "etKelmar3IndexList");
    RoundTrip(etKelmar4Plain, "etKelmar4Plain");
    RoundTrip(etXML, "etXML");
    // 2 and -1 are values without a name, and they must give empty text, not an error.
    EXPECT_EQ(EnumToStringA(static_cast<ComparisonCaseEnum>(2)), "");
    EXPECT_TRUE(EnumToStringW(static_cast<ComparisonCaseEnum>(-1)).IsEmpty());
    // Names match only exactly: other case, a space before or after, and empty text all fail. A
    // failed parse must leave the output variable as it was, hence the check on etKelmar4Plain.
    for (const char* text : {"ETXML", "etxml", " etXML", "etXML ", ""}) {
        ExportFormatType value = etKelmar4Plain;
        EXPECT_FALSE(StringAToEnum(Textura::LightStringT<char>(text), value)) << text;
        EXPECT_EQ(value, etKelmar4Plain);
    }
    // A valid name of another enum is refused too.
    ComparisonCaseEnum comparison = ccCaseInsensitive;
    EXPECT_FALSE(StringAToEnum(Textura::LightStringT<char>("tsTruncated"), comparison));
    EXPECT_EQ(comparison, ccCaseInsensitive);
    EXPECT_EQ(All(ComparisonCaseEnum_GetEnumStringsA()),
              (std::vector<std::string>{"ccCaseInsensitive", "ccCaseSensitive"}));
    EXPECT_EQ(All(TruncateStatusEnum_GetEnumStringsW()).size(), 2u);
    EXPECT_EQ(All(ExportFormatType_GetEnumStringsA()).size(), 4u);
    EXPECT_EQ(All(ExportFormatType_GetEnumStringsW()).size(), 4u);
}

// The tables are only read after load: every conversion may run on many threads at
// once (the tsan preset runs this test).
TEST(KelmarIdxEnums, ConcurrencyOfConversions)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so no lock is needed. vector<bool> would not do,
    // since its elements can share a byte.
    std::vector<int> ok(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // Shifts the formats between threads: in round 3, thread 0 uses 3 and thread 2
                // uses 5 % 4 = 1.
                const auto format = static_cast<ExportFormatType>((t + i) % 4);
                ExportFormatType wide = etKelmar3Plain;
                ExportFormatType narrow = etKelmar3Plain;
                TruncateStatusEnum truncate = tsTruncated;
                ComparisonCaseEnum comparison = ccCaseSensitive;
                // The failing "etxml" parse comes after narrow was filled, so the comparison below
                // also proves that a failure leaves narrow alone.
                const bool all =
                    StringWToEnum(Textura::LightStringT<char16_t>(EnumToStringW(format)), wide) &&
                    StringAToEnum(Textura::LightStringT<char>(EnumToStringA(format)), narrow) &&
                    StringWToEnum(Textura::LightStringT<char16_t>(u"tsAllRequestedRange"), truncate) &&
                    StringAToEnum(Textura::LightStringT<char>("ccCaseInsensitive"), comparison) &&
                    !StringAToEnum(Textura::LightStringT<char>("etxml"), narrow) &&
                    EnumToStringA(static_cast<ComparisonCaseEnum>(2)).IsEmpty() &&
                    All(ExportFormatType_GetEnumStringsW()).size() == 4 &&
                    All(TruncateStatusEnum_GetEnumStringsA()).size() == 2;
                ok[t] += all && wide == format && narrow == format && truncate == tsAllRequestedRange &&
                         comparison == ccCaseInsensitive;
            }
        });
    // The joins must come before ok is read, and a thread still joinable when destroyed would end
    // the program.
    for (auto& thread : threads)
        thread.join();
    // The parentheses give six elements of 500; braces would give the two elements 6 and 500.
    EXPECT_EQ(ok, std::vector<int>(kThreads, kRounds));
}

TEST(KelmarIdxEnums, LeftHandAsterisk)
{
    // LIKE is found in any case, with or without spaces before the quote, and even as the end of
    // UNLIKE. The asterisk must come first in a closed, single-quoted pattern. A LIKE inside a
    // literal does not count, and a doubled quote does not end that literal.
    const std::pair<std::u16string, bool> cases[] = {
        {u"Titel LIKE '*brief'", true},
        {u"x like'*'", true},
        {u"Titel LiKe  '*x' AND y", true},
        {u"LIKE 'Brief*'", false},
        {u"LIKE ''", false},
        {u"LIKE 'a*b'", false},
        {u"Titel = 'x LIKE ''*y'' z'", false},
        {u"UNLIKE '*x'", true},
        {u"LIKE \"*x\"", false},
        {u"LIKE '*x", false},
        {u"", false},
        {u"  \t ", false},
        {u"a = 'unterminated LIKE '*x", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ContainsLeftHandAsterisk(StringW(text.c_str())), expected)
            << Narrow(StringA(StringW(text.c_str())));
}
