/*
 * Checks the raising functions from the outside: each test raises an error, catches it and
 * compares the message, its length and, where there is one, the error code. Most tests run a table
 * of cases through one loop, with a trace that names the failing case. Together they fix the cut
 * lengths, the conversion to the ANSI code page, the shape of assertion texts and the filling of
 * inserts in system texts.
 */
#include "Faulter_TestSupport.h"

#include <platform/assert.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace Faulter;
using FaulterTest::Raised;
using FaulterTest::ScopedLogger;

std::string MessageOf(const std::function<void()>& raise)
{
    const ExceptionInfoPtr info = Raised(raise);
    return info ? std::string(info->GetMessage(), static_cast<std::size_t>(info->GetMessageLength()))
                : "<none>";
}

TEST(Raising, FormatsNarrowAndWideTextIntoTheAnsiCodePage)
{
    // Longer than the message buffer, so both cut cases must end at 10239 characters, one less
    // than the buffer holds.
    const std::string long20000(20000, 'n');
    const std::u16string wide20000(20000, u'w');
    // The wide case covers a character the code page has at 0x80, the euro sign, and one it lacks,
    // which becomes a question mark. Its expected text is split in two literals because the "e"
    // would otherwise be read as a further hex digit of \xDF. In "100%d %s" with length 7 the cut
    // falls right after the second percent sign.
    struct Case
    {
        const char* name;
        std::function<void()> raise;
        std::string message;
    } cases[] = {
        {"narrow format", [] { ThrowException("Value %d of %s", 3, "x"); }, "Value 3 of x"},
        {"null format", [] { ThrowException(nullptr); }, ""},
        {"wide format", [] { ThrowException(u"Gr\u00FC\u00DFe %d %S \u20AC \u4E00", 3, "x"); },
         "Gr\xFC\xDF"
         "e 3 x \x80 ?"},
        {"narrow text is not a format", [] { ThrowException_("100%d %s", 7); }, "100%d %"},
        {"wide text with length", [] { ThrowException_(u"\u00C4nderung%s", 10); }, "\xC4nderung%s"},
        {"wide text without length", [] { ThrowException_(u"x", 0); }, ""},
        {"narrow cut", [&] { ThrowException("%s", long20000); }, std::string(10239, 'n')},
        {"wide cut", [&] { ThrowException(u"%s", wide20000); }, std::string(10239, 'w')},
        {"with code, wide", [] { ThrowExceptionWithCode(4, u"%s!", u"\u00E9"); }, "\xE9!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, MessageOf(c.raise));
    }
}

TEST(Raising, AppExceptionsAndCodesKeepWhatTheyAreGiven)
{
    try {
        ThrowAppException(u"%d Dokumente", 2);
    } catch (const AppException& e) {
        EXPECT_STREQ("2 Dokumente", e.what());
    }
    // Length 2 of "abc" must win over the literal's own end, and the stored text must be
    // terminated after "ab".
    const ExceptionInfoPtr info = Raised([] { ThrowExceptionWithCode_(-7, "abc", 2); });
    // The conversion asks the object for the interface with a code and gives null if it has none.
    zunt::Pointers::RefPtr<IExceptionWithCodeInfo> code(info);
    ASSERT_FALSE(code.IsNull());
    EXPECT_EQ(-7, code->GetErrorCode());
    EXPECT_STREQ("ab", code->GetMessage());
}

TEST(Assertions, TextHasTheFixedShape)
{
    const std::string unknown = "Unknown assertion (keine weitergehende Information verf\xFCgbar)";
    // The cases cover percent signs in the condition, which must stay as written, a negative line,
    // a null and an empty condition, which both take the replacement text, and a null file, which
    // prints as "(null)".
    struct Case
    {
        const char* condition;
        const char* file;
        int line;
        std::string message;
    } cases[] = {
        {"m_pImpl != 0", "holdwell_multithreading", 59,
         "ASSERTION FAILED:\r\n\r\nm_pImpl != 0\r\n\r\nFILE=holdwell_multithreading\r\nLINE=59"},
        {"n % 2 == 0 && \"%s%n\"", "x.cpp", -1,
         "ASSERTION FAILED:\r\n\r\nn % 2 == 0 && \"%s%n\"\r\n\r\nFILE=x.cpp\r\nLINE=-1"},
        {nullptr, "x", 7, "ASSERTION FAILED:\r\n\r\n" + unknown + "\r\n\r\nFILE=x\r\nLINE=7"},
        {"", "y", 8, "ASSERTION FAILED:\r\n\r\n" + unknown + "\r\n\r\nFILE=y\r\nLINE=8"},
        {"c", nullptr, 0, "ASSERTION FAILED:\r\n\r\nc\r\n\r\nFILE=(null)\r\nLINE=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.message, MessageOf([&] { ThrowAssertException(c.condition, c.file, c.line); }));
        // Created after the throwing check and anew in each round, so it sees just the one message
        // of SilentAssert.
        ScopedLogger logger;
        SilentAssert(c.condition, c.file, c.line);
        ASSERT_EQ(1u, logger->messages.size());
        EXPECT_EQ(c.message, logger->messages[0]);
        EXPECT_TRUE(logger->exceptions.empty());
    }
}

TEST(Assertions, ALongConditionIsCutAtTheAssertionBuffer)
{
    const std::string condition(5000, 'c');
    const std::string message = MessageOf([&] { ThrowAssertException(condition.c_str(), "f", 1); });
    // 4094 is the assertion buffer of 4096 less 2. The fixed start takes 21 characters, which
    // leaves 4073 for the condition; file and line are cut off entirely.
    ASSERT_EQ(4094u, message.size());
    EXPECT_EQ("ASSERTION FAILED:\r\n\r\nccc", message.substr(0, 24));
    EXPECT_EQ('c', message.back());
}

TEST(Assertions, PlatformAssertionsBecomeAssertionExceptions)
{
    // The assertion must stay on the line directly below this one, or the expected number no
    // longer matches.
    const int line = __LINE__ + 1;
    const std::string message = MessageOf([] { PLATFORM_ASSERT(1 == 2, "unit"); });
    EXPECT_EQ("ASSERTION FAILED:\r\n\r\n1 == 2\r\n\r\nFILE=unit\r\nLINE=" + std::to_string(line), message);
    // A format whose argument does not fit is caught by the formatter the same way.
    EXPECT_EQ(0u, MessageOf([] { ThrowException("%d", "text"); }).find("ASSERTION FAILED:\r\n\r\n"));
}

TEST(SystemErrors, CarryTheWindowsCodeAndText)
{
    struct Case
    {
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {2, "The system cannot find the file specified."},
        {32, "The process cannot access the file because it is being used by another process."},
        {87, "The parameter is incorrect."},
        {1814, "The specified resource name cannot be found in the image file."},
        {0xDEAD, ""}, // no text: still raised with the code
    };
    // The last case shows that a code without a text is raised with its code and an empty message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const ExceptionInfoPtr info = Raised([&] { ThrowSysError(c.code); });
        zunt::Pointers::RefPtr<IExceptionWithCodeInfo> code(info);
        ASSERT_FALSE(code.IsNull());
        EXPECT_EQ(static_cast<int>(c.code), code->GetErrorCode());
        EXPECT_STREQ(c.text, info->GetMessage());
    }
}

TEST(SystemErrors, WithAFormatTheTextStandsAloneWithoutCode)
{
    const ExceptionInfoPtr info = Raised([] { ThrowSysError(5, "Cannot open %s (%d)", "a.txt", 5); });
    EXPECT_STREQ("Cannot open a.txt (5)", info->GetMessage());
    // Error 5 was passed in, yet the information offers no code, since the caller's text replaces
    // the message as a whole.
    EXPECT_TRUE(zunt::Pointers::RefPtr<IExceptionWithCodeInfo>(info).IsNull());

    // The system text for code 5 has no insert, so the extra argument is ignored.
    EXPECT_STREQ("Access is denied.", Raised([] { ThrowSysErrorWithParams(5, "unused"); })->GetMessage());
}

TEST(SystemErrors, GetSysMessageFitsTheBuffer)
{
    char buffer[16] = "untouched";
    // Both calls must return 0 without writing, which the check for "untouched" proves before the
    // buffer is used for real.
    EXPECT_EQ(0, GetSysMessage(nullptr, 16, 2));
    EXPECT_EQ(0, GetSysMessage(buffer, 0, 2));
    EXPECT_STREQ("untouched", buffer);
    // "Access is denied." cut to 10 characters, then its trailing space dropped
    EXPECT_EQ(9, GetSysMessage(buffer, 11, 5));
    EXPECT_STREQ("Access is", buffer);
    EXPECT_EQ(0, GetSysMessage(buffer, 16, 0xDEAD));
    EXPECT_STREQ("", buffer);
}

TEST(SystemErrors, InsertsAreFilledAndNothingElseIsFormatted)
{
    // With two arguments, %3 and %10 stay as written; %10 is read as number ten, not as %1
    // followed by a zero. Size 8 leaves 7 characters of "File a.txt is locked", which gives "File
    // a.".
    struct Case
    {
        const char* text;
        int size;
        std::string filled;
    } cases[] = {
        {"File %1 is locked by %2.", 64, "File a.txt is locked by 42."},
        {"%2%1", 64, "42a.txt"},
        {"100%% sure, %s %d %n", 64, "100% sure, %s %d %n"}, // printf conversions stay text
        {"%3 and %10 lack arguments", 64, "%3 and %10 lack arguments"},
        {"File %1 is locked", 8, "File a."}, // cut at size - 1
        {"trailing %", 64, "trailing %"},
    };
    const platform::PackedFormatArgs<const char*, int> args("a.txt", 42);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[64];
        // The returned length is that of the text after the cut, not of the full result.
        EXPECT_EQ(static_cast<int>(c.filled.size()), FillMessageInserts(buffer, c.size, c.text, args.args()));
        EXPECT_EQ(c.filled, std::string(buffer));
    }
    char buffer[4] = "abc";
    EXPECT_EQ(0, FillMessageInserts(buffer, 0, "x", args.args()));
    EXPECT_EQ(0, FormatSysMessage(nullptr, 10, 5, args.args()));
    // Size 4 leaves room for 3 characters of "Access is denied." and the terminator.
    EXPECT_EQ(3, FormatSysMessage(buffer, 4, 5, args.args()));
    EXPECT_STREQ("Acc", buffer);
}

} // namespace
