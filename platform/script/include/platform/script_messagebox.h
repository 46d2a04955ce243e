// The process-wide message-box hooks that scripts' MsgBox and InputBox (and the
// hosts' debug messages) go through. A program with a user interface installs its
// own; without one a message box writes to standard error and never blocks, and an
// input box answers "cancelled".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::script {

// Returns the button pressed: IDOK 1, IDCANCEL 2, IDABORT 3, IDRETRY 4, IDIGNORE 5,
// IDYES 6, IDNO 7. `style` holds the MB_* flags (buttons, icon, default button).
using MessageBoxHook = std::int32_t (*)(std::u16string_view text, std::u16string_view caption,
                                        std::uint32_t style);
// Returns false when the user cancelled; `answer` starts as the default text.
using InputBoxHook = bool (*)(std::u16string_view prompt, std::u16string_view title, std::u16string& answer);

// Install a hook (null restores the default); the previous one is returned.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
InputBoxHook SetInputBoxHook(InputBoxHook hook);

std::int32_t ShowMessageBox(std::u16string_view text, std::u16string_view caption, std::uint32_t style);

} // namespace platform::script
