#include "markwell_domtest_support.h"

#include "markwell_conversionjob.h"

#include <gtest/gtest.h>

namespace {

using namespace Markwell;
using MarkwellDomTest::W;

TEST(ConversionJob, DefaultsSendOutputOnly)
{
    const ConversionJob job;
    EXPECT_TRUE(job.m_bSendOutputToSystem);
    EXPECT_FALSE(job.m_bExitAfterConvertion);
    EXPECT_FALSE(job.m_bDeleteSourceDataAfterConversion);
    EXPECT_TRUE(job.m_Parameters.empty());
}

TEST(ConversionJob, FlagsReadAsWordsLettersOrNumbers)
{
    const struct
    {
        const char* text;
        bool fallbackFalse; // the result with false as fallback
        bool fallbackTrue;  // the result with true as fallback
    } cases[] = {
        {"true", true, true}, {"TRUE", true, true},   {"  yes", true, true}, {"t", true, true},
        {"Y", true, true},    {"1", true, true},      {"-7", true, true},    {"false", false, false},
        {"No", false, false}, {"f", false, false},    {"n", false, false},   {"0", false, false},
        {"", false, true},    {"maybe", false, true}, {"x", false, true},    {" 12", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fallbackFalse, ReadJobFlag(W(c.text), false)) << c.text;
        EXPECT_EQ(c.fallbackTrue, ReadJobFlag(W(c.text), true)) << c.text;
    }
    EXPECT_TRUE(ReadJobFlag(W(std::u16string_view(WriteJobFlag(true))), false));
    EXPECT_FALSE(ReadJobFlag(W(std::u16string_view(WriteJobFlag(false))), true));
}

} // namespace
