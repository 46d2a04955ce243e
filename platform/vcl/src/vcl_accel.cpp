// Mnemonics of captions.
#include "platform/vcl/vcl_accel.h"

#include <platform/chartype.h>
#include <platform/codepage.h>

namespace Vcl {

bool IsAccel(std::uint16_t key, const AnsiString& caption)
{
    const char* text = caption.c_str();
    const int length = caption.Length();
    for (int i = 0; text && i + 1 < length; ++i) {
        if (text[i] != '&')
            continue;
        // A doubled ampersand stands for a literal one, so both are skipped: "A && &B" answers to
        // B alone.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        // The first single ampersand decides, whether its letter matches or not; the loop looks at
        // none after it.
        const std::u16string letter = platform::Decode(platform::kCp1252, std::string_view(text + i + 1, 1));
        return !letter.empty() && platform::ToUpperChar(letter[0]) == platform::ToUpperChar(char32_t(key));
    }
    return false;
}

} // namespace Vcl
