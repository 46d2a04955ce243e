/*
 * Formats text into a caller's buffer or measures it beforehand, for char and char16_t alike. The
 * public overloads hand over to two templates: one writes within size units, terminator included,
 * and the other asks the formatter for the length alone by giving it no buffer.
 */
#include "Textura_Format.h"

#include <climits>
#include <new>

namespace Textura {
namespace {

template <class T>
void FormatInto(T* buffer, int size, const T* format, platform::FormatArgs args)
{
    if (!buffer || size <= 0)
        return;
    // With size 1 there is room for the terminator alone, so the formatter is not called.
    if (format && *format && size > 1)
        platform::FormatTo(buffer, static_cast<std::size_t>(size), format, args);
    else
        buffer[0] = 0;
    buffer[size - 1] = 0;
}

template <class T>
int LengthOf(const T* format, platform::FormatArgs args)
{
    if (!format || !*format)
        return 0;
    const std::size_t length = platform::FormatTo(static_cast<T*>(nullptr), 0, format, args);
    if (length > static_cast<std::size_t>(INT_MAX))
        throw std::bad_alloc();
    return static_cast<int>(length);
}

} // namespace

void FormatV(char* buffer, int size, const char* format, platform::FormatArgs args)
{
    FormatInto(buffer, size, format, args);
}
void FormatV(char16_t* buffer, int size, const char16_t* format, platform::FormatArgs args)
{
    FormatInto(buffer, size, format, args);
}

int FormatLenV(const char* format, platform::FormatArgs args)
{
    return LengthOf(format, args);
}
int FormatLenV(const char16_t* format, platform::FormatArgs args)
{
    return LengthOf(format, args);
}

} // namespace Textura
