#include "Textura_SortKeys.h"

#include <Faulter_Errors.h>

#include <platform/syserror.h>

namespace Textura {
namespace {

constexpr char kSeparator = 0x01;

int MapSortKey(LCID locale, std::uint32_t flags, const char* text, int n, char* key, int room)
{
    return platform::LCMapSortKeyA(locale, flags, text, n, key, room);
}
int MapSortKey(LCID locale, std::uint32_t flags, const char16_t* text, int n, char* key, int room)
{
    return platform::LCMapSortKeyW(locale, flags, text, n, key, room);
}

template <class T>
StringT<char> SortKey(LCID locale, std::uint32_t flags, const LightStringT<T>& text)
{
    StringT<char> key;
    if (text.IsEmpty())
        return key;
    flags |= platform::LCMAP_SORTKEY;
    const int size = MapSortKey(locale, flags, text.c_str(), text.Length(), nullptr, 0);
    if (size <= 0)
        return key;
    key.Alloc(size - 1);
    // The key's terminating 0x00 lands on the string's terminator slot.
    if (MapSortKey(locale, flags, text.c_str(), text.Length(), key.str(), size) != size)
        Faulter::CheckSysError(platform::GetLastError() ? platform::GetLastError()
                                                        : platform::err::InternalError);
    return key;
}

// The separator before position `before` (exclusive), or -1. The separators are
// found byte by byte: a linguistic search would take control bytes as ignorable.
int LastSeparatorBefore(const StringT<char>& key, int before)
{
    const char* bytes = key.c_str();
    for (int i = before - 1; i >= 0; --i)
        if (bytes[i] == kSeparator)
            return i;
    return -1;
}

// Removes the bytes strictly between positions `from` and `to` (from may be -1: from
// the start); nothing when `to` is -1 or does not follow `from`.
void RemoveBetween(StringT<char>& key, int from, int to)
{
    if (to >= 0 && to > from + 1)
        key.Remove(from + 1, to - from - 1);
}

StringT<char> CutToSearchKey(StringT<char> key, std::uint32_t flags)
{
    const int z = LastSeparatorBefore(key, key.Length());
    if (z < 0)
        return key;
    key.Remove(z + 1, key.Length() - z - 1);
    const int y = LastSeparatorBefore(key, z);
    if ((flags & NORM_IGNORECASE) && y >= 0)
        RemoveBetween(key, y, z);
    if (y < 0)
        return key;
    const int x = LastSeparatorBefore(key, y);
    RemoveBetween(key, x, y);
    if (x < 0)
        return key;
    const int w = LastSeparatorBefore(key, x);
    RemoveBetween(key, w, x);
    return key;
}

} // namespace

StringT<char> GetSortKey(LCID locale, std::uint32_t flags, const LightStringT<char>& text)
{
    return SortKey(locale, flags, text);
}
StringT<char> GetSortKey(LCID locale, std::uint32_t flags, const LightStringT<char16_t>& text)
{
    return SortKey(locale, flags, text);
}

StringT<char> GetSearchKey(LCID locale, std::uint32_t flags, const LightStringT<char>& text)
{
    return CutToSearchKey(SortKey(locale, flags, text), flags);
}
StringT<char> GetSearchKey(LCID locale, std::uint32_t flags, const LightStringT<char16_t>& text)
{
    return CutToSearchKey(SortKey(locale, flags, text), flags);
}

} // namespace Textura
