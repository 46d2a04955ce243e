// The class library's exceptions, their texts in both languages, and how the error
// library's guard sees them.
#include "vcl_test_classes.h"

#include <kelmar/testing/ResourceLanguage.h>

#include <Faulter_Errors.h>

#include <platform/registry_testing.h>
#include <platform/syserror.h>

#include <gtest/gtest.h>

namespace VclTest {
namespace {

using namespace Vcl;

TEST(ExceptionsTest, AbortIsRaisedAsEAbortAndGuardedWithItsText)
{
    // Raised turns what the lambda throws into "class: text", so one comparison checks both the
    // class and its message.
    EXPECT_EQ(Raised([] { Vcl::Abort(); }), "EAbort: Operation aborted");
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecuteCall([] { Vcl::Abort(); }, info);
    // The assertion ends the test when the guard filled in nothing, so the next line does not go
    // through an empty pointer.
    ASSERT_TRUE(info);
    EXPECT_STREQ(info->GetMessage(), "Operation aborted");
}

TEST(ExceptionsTest, OSErrorsCarryTheirCodeAndTheSystemsText)
{
    try {
        RaiseLastOSError(5);
        // FAIL records the failure and returns from the test, so a missing exception cannot pass
        // silently by skipping the handler.
        FAIL() << "nothing raised";
    } catch (const EWin32Error& e) {
        EXPECT_EQ(e.ErrorCode(), 5u);
        EXPECT_STREQ(e.what(), "System Error.  Code: 5.\r\nAccess is denied.");
    }
    // The call without an argument takes its code from the last error, so the 2 is set directly
    // before it; a system call in between could replace it.
    platform::SetLastError(2);
    EXPECT_EQ(Raised([] { RaiseLastOSError(); }),
              "EOSError: System Error.  Code: 2.\r\nThe system cannot find the file specified.");
    // A code of 0 has no system text to quote, so a fixed sentence without a code is expected.
    EXPECT_EQ(Raised([] { RaiseLastOSError(0); }), "EOSError: A call to an OS function failed");
}

TEST(ExceptionsTest, TextsFollowTheLanguageSetting)
{
    platform::TemporaryRegistry registry;
    KelmarTest::SetResourceLanguage(u"DEU");
    // The frame is the stand-in's; the system's text stays English.
    EXPECT_EQ(Raised([] { RaiseLastOSError(5); }), "EOSError: Systemfehler.  Code: 5.\r\nAccess is denied.");
    EXPECT_EQ(Raised([] { FindClass("TNope"); }), "EClassNotFound: Klasse TNope nicht gefunden");
    // The same FindClass call is repeated after the switch, which shows that the text is looked up
    // at each raise and not kept from the first one.
    KelmarTest::SetResourceLanguage(u"ENU");
    EXPECT_EQ(Raised([] { FindClass("TNope"); }), "EClassNotFound: Class TNope not found");
}

TEST(ExceptionsTest, MessagesAndFormats)
{
    // With one argument the text is taken literally: the percent sign in "50% done" is not read as
    // a format. The constructor with further arguments below does format.
    const Exception plain("50% done");
    EXPECT_STREQ(plain.what(), "50% done");
    const EConvertError formatted("%s is %d", "x", 5);
    EXPECT_STREQ(formatted.what(), "x is 5");
    EXPECT_EQ(formatted.HelpContext(), 0);
    // The braces matter: with parentheses around AnsiString() this would declare a function, not
    // an object.
    Exception empty{AnsiString()};
    EXPECT_STREQ(empty.what(), "");
    empty.SetMessage("now");
    EXPECT_STREQ(empty.what(), "now");
    // Caught as its bases.
    EXPECT_THROW(throw EClassNotFound("x"), EFilerError);
    // EXPECT_THROW passes only if a handler for the named type catches the throw, so each line
    // here proves one derivation.
    EXPECT_THROW(throw EFOpenError("x"), EStreamError);
    EXPECT_THROW(throw EStringListError("x"), Exception);
    EXPECT_THROW(throw EAccessViolation("x"), std::exception);
}

} // namespace
} // namespace VclTest
