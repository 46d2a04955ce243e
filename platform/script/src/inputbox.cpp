/*
 * Shows a script's message box or input prompt; a process-wide hook, when set, answers input
 * prompts in place of an OK/Cancel box.
 */
#include "platform/script_inputbox.h"

#include "platform/messagebox.h"
#include "script_objects.h"

#include <atomic>

namespace platform::script {

namespace {

std::atomic<InputBoxHook> g_inputBox{nullptr};

} // namespace

InputBoxHook SetInputBoxHook(InputBoxHook hook)
{
    return g_inputBox.exchange(hook);
}

std::int32_t ShowScriptMessageBox(void* owner, std::u16string_view text, std::u16string_view title,
                                  std::int32_t buttons, bool isInput, std::u16string_view defaultText,
                                  std::u16string* input)
{
    // A view need not end in a null, so c_str() needs these copies.
    std::u16string caption(title), body(text);
    if (!isInput)
        return platform::MessageBox(owner, body.c_str(), caption.c_str(),
                                    static_cast<std::uint32_t>(buttons));
    std::u16string answer(defaultText);
    bool ok;
    // Loaded once, so a concurrent SetInputBoxHook cannot null it between test and call. Without a
    // hook, OK yields defaultText unchanged.
    if (InputBoxHook hook = g_inputBox.load())
        ok = hook(owner, text, title, answer);
    else
        ok = platform::MessageBox(owner, body.c_str(), caption.c_str(), platform::MB_OKCANCEL) ==
             platform::IDOK;
    // Cancel and an empty answer both store an empty string; only the return value tells them
    // apart.
    if (input)
        *input = ok ? answer : std::u16string();
    return ok ? platform::IDOK : platform::IDCANCEL;
}

} // namespace platform::script
