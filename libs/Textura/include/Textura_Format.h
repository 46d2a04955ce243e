// Bounded printf-style formatting into a caller's buffer (platform/format.h: the
// arguments carry their types; in a wide format "%s" takes wide text and "%S"
// narrow text, the reverse in a narrow one). Outside text is never a format.
#pragma once

#include <platform/format.h>

namespace Textura {

// Nothing happens for a null buffer or a size of 0 or less. A null or empty format
// gives an empty buffer; otherwise at most size - 1 characters are written. The
// last character of the buffer (index size - 1) is always set to 0.
void FormatV(char* buffer, int size, const char* format, platform::FormatArgs args);
void FormatV(char16_t* buffer, int size, const char16_t* format, platform::FormatArgs args);

template <class T, class... A>
void Format(T* buffer, int size, const T* format, const A&... args)
{
    FormatV(buffer, size, format, platform::PackedFormatArgs<A...>(args...).args());
}

// The number of characters the formatted text needs, without the terminator; 0 for
// a null or empty format. A length beyond what int holds raises std::bad_alloc.
int FormatLenV(const char* format, platform::FormatArgs args);
int FormatLenV(const char16_t* format, platform::FormatArgs args);

template <class T, class... A>
int FormatLen(const T* format, const A&... args)
{
    return FormatLenV(format, platform::PackedFormatArgs<A...>(args...).args());
}

} // namespace Textura
