/*
 * Checks message boxes and debug output without a window: text goes to standard error, or to a
 * hook when one is installed. The hooks and the environment variable outlast a single test, so
 * tests that set them clear them again before they end. Setting a hook returns the one before it,
 * which lets a test see that none was left behind.
 */
#include "platform/messagebox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace platform;

TEST(MessageBox, WithoutUserInterfaceItWritesToStandardErrorAndAnswersAtOnce)
{
    testing::internal::CaptureStderr();
    // The narrow text is 1252 and comes out as UTF-8, so FC DF becomes C3 BC C3 9F. The CR is
    // dropped and a newline is added at the end. The style names no button set, which means a
    // single OK button.
    const int answer = MessageBoxA(nullptr,
                                   "Gr\xFC\xDF"
                                   "e\r\nZeile 2",
                                   "Fehler", MB_TASKMODAL | MB_ICONWARNING);
    EXPECT_EQ(IDOK, answer);
    EXPECT_EQ("Fehler: Gr\xC3\xBC\xC3\x9F"
              "e\nZeile 2\n",
              testing::internal::GetCapturedStderr());
}

TEST(MessageBox, TheAnswerIsTheDefaultButtonOfTheStyle)
{
    struct Case
    {
        std::uint32_t style;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNO | MB_DEFBUTTON3, IDYES}, // beyond the buttons: the first
        {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONQUESTION, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {0xE, IDOK}, // no such button set
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, DefaultMessageBoxAnswer(c.style)) << std::hex << c.style;
}

struct Shown
{
    // Static because the hook is a plain function pointer and has no object to store its arguments
    // in.
    static inline std::u16string text, caption;
    static inline std::uint32_t style = 0;
    static inline void* owner = nullptr;

    static int Hook(void* owner, const char16_t* text, const char16_t* caption, std::uint32_t style)
    {
        Shown::owner = owner;
        // Copies the text so it can be compared after the call. The pointers must not be null
        // here, so a null caption has to arrive as an empty string, which the test checks.
        Shown::text = text;
        Shown::caption = caption;
        Shown::style = style;
        // Not the default answer of MB_YESNO, which is IDYES, so the test can tell that the reply
        // came from the hook.
        return IDNO;
    }
};

TEST(MessageBox, AnInstalledHookShowsTheBoxAndCanBeRemoved)
{
    EXPECT_EQ(nullptr, SetMessageBoxHook(&Shown::Hook));
    int window = 0;
    EXPECT_EQ(IDNO, MessageBox(&window, u"Speichern?", nullptr, MB_YESNO));
    EXPECT_EQ(&window, Shown::owner);
    EXPECT_EQ(u"Speichern?", Shown::text);
    EXPECT_EQ(u"", Shown::caption);
    EXPECT_EQ(MB_YESNO, Shown::style);
    EXPECT_EQ(&Shown::Hook, SetMessageBoxHook(nullptr));

    testing::internal::CaptureStderr();
    EXPECT_EQ(IDYES, MessageBox(nullptr, u"x", u"c", MB_YESNO));
    EXPECT_EQ("c: x\n", testing::internal::GetCapturedStderr());
}

TEST(DebugOutput, IsDroppedUnlessTheEnvironmentAsksForIt)
{
    ::unsetenv("KELMAR_DEBUG_OUTPUT");
    testing::internal::CaptureStderr();
    OutputDebugStringA("hidden\n");
    EXPECT_EQ("", testing::internal::GetCapturedStderr());

    ::setenv("KELMAR_DEBUG_OUTPUT", "1", 1);
    testing::internal::CaptureStderr();
    // The line ending becomes a single newline, and unlike a message box no further one is added.
    OutputDebugString(u"\u00C4rger\r\n");
    EXPECT_EQ("\xC3\x84rger\n", testing::internal::GetCapturedStderr());
    ::unsetenv("KELMAR_DEBUG_OUTPUT");
}

TEST(DebugOutput, AnInstalledHookReceivesTheText)
{
    // Static so that the lambda needs no capture; with one it would not convert to a function
    // pointer.
    static std::u16string seen;
    const DebugOutputHook hook = [](const char16_t* text) { seen = text; };
    EXPECT_EQ(nullptr, SetDebugOutputHook(hook));
    OutputDebugStringA("Stra\xDF"
                       "e");
    EXPECT_EQ(u"Stra\u00DFe", seen);
    EXPECT_EQ(hook, SetDebugOutputHook(nullptr));
}

TEST(DebugOutput, IsOnWithAHookOrTheEnvironmentVariable)
{
    ::unsetenv("KELMAR_DEBUG_OUTPUT");
    EXPECT_FALSE(IsDebugOutputOn());
    ::setenv("KELMAR_DEBUG_OUTPUT", "", 1);
    // A variable that is set but empty counts as off.
    EXPECT_FALSE(IsDebugOutputOn());
    ::setenv("KELMAR_DEBUG_OUTPUT", "1", 1);
    EXPECT_TRUE(IsDebugOutputOn());
    ::unsetenv("KELMAR_DEBUG_OUTPUT");
    // The variable is unset by now, so the hook alone must switch the output on.
    SetDebugOutputHook([](const char16_t*) {});
    EXPECT_TRUE(IsDebugOutputOn());
    SetDebugOutputHook(nullptr);
    EXPECT_FALSE(IsDebugOutputOn());
}

} // namespace
