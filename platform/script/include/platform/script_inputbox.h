// InputBox of scripts, through a process-wide hook that the user interface
// installs. Without one the prompt is shown as an OK/Cancel message box through
// the message-box hook of platform/messagebox.h (which, without a user interface,
// writes it to standard error and answers at once): OK answers the default text,
// Cancel an empty one. MsgBox goes to the message-box hook directly.
#pragma once

#include <string>
#include <string_view>

namespace platform::script {

// Returns false when the user cancelled; `answer` starts as the default text.
// `owner` is the control's site window (null when none).
using InputBoxHook = bool (*)(void* owner, std::u16string_view prompt, std::u16string_view title,
                              std::u16string& answer);

// Installs a hook (null restores the default); the previous one is returned (null
// when it was the default).
InputBoxHook SetInputBoxHook(InputBoxHook hook);

} // namespace platform::script
