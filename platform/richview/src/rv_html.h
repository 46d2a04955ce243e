// What the HTML and CSS writers share.
#pragma once

#include "platform/richview/rvstyle.h"

#include <string>
#include <string_view>

namespace RichView {

// "#rrggbb" of a colour (system colours resolved).
std::string RVHtmlColour(TColor colour);
// Text for markup: &, <, > and " escaped; a space at the start or after a space as
// &#160;; characters above 127 as UTF-8 with `utf8`, else as numeric references.
std::string RVHtmlText(std::u16string_view text, bool utf8, bool atStart);
// An attribute's or CSS value's 1252 text, 7-bit.
std::string RVHtml7Bit(const AnsiString& text);

} // namespace RichView
