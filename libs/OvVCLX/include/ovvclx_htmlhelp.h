// Opening a topic of an HTML help file for a window or a control, and showing the
// help's own error description in the library's message box when a topic cannot be
// opened.
//
// Main thread only.
#pragma once

#include <Textura_String.h>

#include <platform/vcl/vcl_controls.h>

namespace orvBasePkg {

// HtmlHelpW with the command and its data; non-zero on success. On failure, a
// description the help gives for its last error is shown (for HH_HELP_CONTEXT
// followed by "\r\nID=" and the context number) with the caption "Error" and the
// error icon, and the answer is 0.
int ShowHtmlHelp(void* window, const Textura::StringT<char16_t>& file, unsigned int command,
                 unsigned long data);

// The topic of `control` or of its nearest parent with help information: a help
// context (htContext, non-zero) or a keyword (htKeyword, non-empty; the start page when
// no topic has it). 0 when no control of the chain has any.
int ShowContextHelp(void* window, const Textura::StringT<char16_t>& file, Vcl::TWinControl* control);

} // namespace orvBasePkg
