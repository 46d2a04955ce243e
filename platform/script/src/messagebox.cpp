/*
 * Routes message and input boxes through two replaceable hooks, which start as defaults that need
 * no user interface. The setters swap a hook atomically and return the previous one, so a caller
 * can restore it. The Show functions load the current hook at each call.
 */
#include "platform/script_messagebox.h"

#include "script_objects.h"
#include "text.h"

#include <atomic>
#include <cstdio>

namespace platform::script {

namespace {

// Without a user interface: the message goes to standard error and the default
// button is "pressed" at once.
std::int32_t DefaultMessageBox(std::u16string_view text, std::u16string_view caption, std::uint32_t style)
{
    std::string line = Narrow(caption);
    if (!line.empty())
        line += ": ";
    line += Narrow(text);
    std::fprintf(stderr, "%s\n", line.c_str());
    // The buttons of each MB_ type, in order; MB_DEFBUTTONn picks the default.
    static constexpr std::int32_t kButtons[][3] = {{1, 0, 0}, {1, 2, 0}, {3, 4, 5},
                                                   {6, 7, 2}, {6, 7, 0}, {4, 2, 0}};
    // Bits 0-3 choose the button row, bits 8-11 the default's index. Style 0x104 gives row 4,
    // index 1, so 7; 0x204 lands on a 0 filler and falls back to the first button, 6.
    std::uint32_t type = style & 0xF;
    std::uint32_t which = (style >> 8) & 0xF;
    if (type > 5)
        type = 0;
    if (which > 2 || kButtons[type][which] == 0)
        which = 0;
    return kButtons[type][which];
}

bool DefaultInputBox(std::u16string_view prompt, std::u16string_view title, std::u16string&)
{
    DefaultMessageBox(prompt, title, 0);
    return false;
}

std::atomic<MessageBoxHook> g_messageBox{DefaultMessageBox};
std::atomic<InputBoxHook> g_inputBox{DefaultInputBox};

} // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    // Null puts the default back, so the stored pointer is never null and can be called unchecked.
    return g_messageBox.exchange(hook ? hook : DefaultMessageBox);
}

InputBoxHook SetInputBoxHook(InputBoxHook hook)
{
    return g_inputBox.exchange(hook ? hook : DefaultInputBox);
}

std::int32_t ShowMessageBox(std::u16string_view text, std::u16string_view caption, std::uint32_t style)
{
    return g_messageBox.load()(text, caption, style);
}

std::int32_t ShowScriptMessageBox(std::u16string_view text, std::u16string_view title, std::int32_t buttons,
                                  bool isInput, std::u16string_view defaultText, std::u16string* input)
{
    if (isInput) {
        std::u16string answer(defaultText);
        bool ok = g_inputBox.load()(text, title, answer);
        // A cancelled box clears the caller's string, even when defaultText was not empty.
        if (input)
            *input = ok ? answer : std::u16string();
        return ok ? 1 : 2;
    }
    return ShowMessageBox(text, title, static_cast<std::uint32_t>(buttons));
}

} // namespace platform::script
