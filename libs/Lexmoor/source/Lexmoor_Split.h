// Splitting a text at one separator character, each piece trimmed of white space and
// empty pieces dropped: the path segments of URIs and the parameters of URLs.
#pragma once

#include <Textura_Functions.h>
#include <Textura_String.h>

#include <vector>

namespace Lexmoor::Private {

template <class T>
std::vector<Textura::StringT<T>> SplitTrimmed(const Textura::StringT<T>& text, T separator)
{
    std::vector<Textura::StringT<T>> pieces;
    const T* p = text.c_str();
    const int n = text.Length();
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i < n && p[i] != separator)
            continue;
        int first = start, last = i;
        while (first < last && Textura::IsSpace(p[first]))
            ++first;
        while (last > first && Textura::IsSpace(p[last - 1]))
            --last;
        if (last > first)
            pieces.emplace_back(p + first, last - first);
        start = i + 1;
    }
    return pieces;
}

} // namespace Lexmoor::Private
