/*
 * Finds the characters XML does not permit in UTF-16 text, or puts U+FFFD in their place. Both
 * callers hand a visitor to one loop, and the visitor's return value decides whether the walk goes
 * on.
 */
#include "platform/xmlchars.h"

#include "platform/codepage.h"

namespace platform::xml {

namespace {

// Calls visit(position, length, allowed) for each character: a surrogate pair is
// one character of length 2.
template <class Visit>
void ForEachChar(std::u16string_view text, Visit visit)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            if (!visit(i, 2, true))
                return;
            // Passes over the low half, so that a pair moves i by two.
            ++i;
        } else if (!visit(i, 1, !IsHighSurrogate(c) && !IsLowSurrogate(c) && IsXmlChar(c))) {
            return;
        }
    }
}

} // namespace

bool HasForbiddenChars(std::u16string_view text)
{
    bool found = false;
    ForEachChar(text, [&](std::size_t, std::size_t, bool allowed) {
        found = !allowed;
        // Stopping here keeps a later allowed character from setting found back.
        return allowed;
    });
    return found;
}

std::u16string ReplaceForbiddenChars(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    ForEachChar(text, [&](std::size_t at, std::size_t length, bool allowed) {
        if (allowed)
            out.append(text.substr(at, length));
        else
            out.push_back(u'\xFFFD');
        return true;
    });
    return out;
}

} // namespace platform::xml
