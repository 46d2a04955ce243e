/*
 * Checks the index's exception info from three sides: the quoted text it writes, what it takes
 * over from a cause or from none, and the conversion between severity values and their names. Each
 * test builds its own objects and shares no state with the others, so their order doesn't matter.
 */
#include "kelmaridxstream_TestFamily.h"

#include <Faulter_ExceptionInfo.h>

namespace KelmarIdxStreamTest {
namespace {

using namespace KelmarIdxStream;

TEST(IndexExceptionInfo, WritesMessageAndSeverityQuoted)
{
    // An apostrophe is doubled inside the quotes, so it's becomes it''s. The cast value 7 is
    // expected to give an empty name, not a failure.
    const struct
    {
        const char* message;
        ExceptionSeverityEnum severity;
        const char* written;
    } cases[] = {
        {"it's", esPhysicalRead, "Msg='it''s' Severity='esPhysicalRead'"},
        {"", esPhysicalAccess, "Msg='' Severity='esPhysicalAccess'"},
        {"x", esManipulation, "Msg='x' Severity='esManipulation'"},
        {"x", static_cast<ExceptionSeverityEnum>(7), "Msg='x' Severity=''"},
    };
    for (const auto& c : cases) {
        const Faulter::ExceptionInfoPtr info(
            new IndexExceptionInfo(Textura::StringT<char>(c.message), c.severity));
        EXPECT_EQ(KelmarTest::Written(*info), c.written);
        EXPECT_FALSE(info->IsAbortException());
    }
}

TEST(IndexExceptionInfo, CopiesItsCauseAndItsMessageIntoBuffers)
{
    const Faulter::ExceptionInfoPtr cause(new Faulter::GenericExceptionInfo("disk full"));
    const Holdwell::RefPtr<IndexExceptionInfo> info(new IndexExceptionInfo(cause, esPhysicalRead));
    EXPECT_EQ(MessageOf(Faulter::ExceptionInfoPtr(info.Get(), true)), "disk full");
    EXPECT_EQ(info->GetErrorSeverity(), esPhysicalRead);
    EXPECT_EQ(info->GetRefCount(), 1);
    char buffer[16] = "stale";
    // Size 1 has room for the terminator alone, so 0 characters are copied and "stale" is cut to
    // nothing. With all 16 bytes, the 9 characters of "disk full" fit.
    EXPECT_EQ(info->GetMessage(buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(info->GetMessage(buffer, sizeof buffer), 9);
    EXPECT_STREQ(buffer, "disk full");

    // A null cause is accepted: length and code are 0, and the given severity is kept.
    const Holdwell::RefPtr<IndexExceptionInfo> empty(
        new IndexExceptionInfo(Faulter::ExceptionInfoPtr(), esManipulation));
    EXPECT_EQ(empty->GetMessageLength(), 0);
    EXPECT_EQ(KelmarTest::CodeOf(Faulter::ExceptionInfoPtr(empty.Get(), true)), 0);
    EXPECT_EQ(empty->GetErrorSeverity(), esManipulation);
}

TEST(IndexExceptionInfo, SeverityNamesConvertBothWays)
{
    for (const auto severity : {esPhysicalAccess, esPhysicalRead, esPhysicalWrite, esManipulation}) {
        ExceptionSeverityEnum narrow = esManipulation;
        ExceptionSeverityEnum wide = esManipulation;
        EXPECT_TRUE(SeverityFromString(SeverityToStringA(severity), narrow));
        EXPECT_TRUE(SeverityFromString(SeverityToStringW(severity), wide));
        EXPECT_EQ(narrow, severity);
        EXPECT_EQ(wide, severity);
    }
    EXPECT_EQ(KelmarTest::Narrow(SeverityToStringA(esPhysicalWrite)), "esPhysicalWrite");
    ExceptionSeverityEnum unchanged = esPhysicalWrite;
    // Names match by exact case, and a failed conversion leaves the output argument untouched.
    EXPECT_FALSE(SeverityFromString(Textura::StringT<char>("esphysicalread"), unchanged));
    EXPECT_EQ(unchanged, esPhysicalWrite);
}

} // namespace
} // namespace KelmarIdxStreamTest
