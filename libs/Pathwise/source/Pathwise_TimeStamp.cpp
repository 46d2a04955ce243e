#include "Pathwise_TimeStamp.h"

#include "Pathwise_Paths.h"

namespace Pathwise {
namespace {

template <class T>
StringT<T> AddStamp(const LightStringT<T>& path, const Chronel::DateTime& time)
{
    StringT<T> name = GetFileNameNoExt(path);
    if constexpr (sizeof(T) == 1)
        name += time.TimeStampA();
    else
        name += time.TimeStampW();
    // The extension goes back on directly: replacing the extension of the stamped
    // stem would take a dot inside the stem ("b.tar") for the extension's and lose
    // the stamp.
    const StringT<T> ext = GetFileExt(path);
    if (!ext.IsEmpty()) {
        name += T('.');
        name += ext;
    }
    return CombineDirFileName(GetFileDir(path), name);
}

template <class T>
Chronel::DateTime ReadStamp(const LightStringT<T>& path)
{
    LightStringT<T> stem;
    GetFileNameNoExt_(stem, path);
    int start = stem.Length();
    while (start > 0 && stem[start - 1] >= T('0') && stem[start - 1] <= T('9'))
        --start;
    Chronel::DateTime time;
    if (start < stem.Length())
        time.FromTimeStamp(LightStringT<T>(stem.c_str() + start, stem.Length() - start));
    return time;
}

} // namespace

StringT<char> AddTimeStampToFileName(const LightStringT<char>& path, const Chronel::DateTime& time)
{
    return AddStamp(path, time);
}

StringT<char16_t> AddTimeStampToFileName(const LightStringT<char16_t>& path, const Chronel::DateTime& time)
{
    return AddStamp(path, time);
}

Chronel::DateTime GetFileNameTimeStamp(const LightStringT<char>& path)
{
    return ReadStamp(path);
}

Chronel::DateTime GetFileNameTimeStamp(const LightStringT<char16_t>& path)
{
    return ReadStamp(path);
}

} // namespace Pathwise
