// Finding a text or paragraph style equal to a given one.
#pragma once

#include "platform/richview/rverror.h"

namespace RichView {

// The number of the style of `infos` IsEqual to `style` under `mask`: `baseStyle`
// first, then the others from 0 up; -1 when none is.
template <class Infos, class Info, class Mask>
int FindEqualStyle(const Infos& infos, int baseStyle, const Info* style, Mask mask)
{
    if (baseStyle < 0 || baseStyle >= infos.Count())
        throw ERichViewError("Style index out of bounds (%d)", baseStyle);
    if (infos.Items(baseStyle)->IsEqual(style, mask))
        return baseStyle;
    for (int i = 0; i < infos.Count(); ++i)
        if (i != baseStyle && infos.Items(i)->IsEqual(style, mask))
            return i;
    return -1;
}

} // namespace RichView
