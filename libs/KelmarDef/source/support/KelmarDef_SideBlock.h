// The side block of a definition object: the members few objects of its class set,
// kept apart so that the many that never set them stay small. The block is made at
// the first change; until then an empty one, shared, stands for it.
#pragma once

#include <memory>

namespace KelmarDef {
namespace Private {

template <class Side>
Side& MadeSide(std::unique_ptr<Side>& side)
{
    if (!side)
        side = std::make_unique<Side>();
    return *side;
}

template <class Side>
const Side& SideOrEmpty(const std::unique_ptr<Side>& side)
{
    static const Side empty;
    return side ? *side : empty;
}

} // namespace Private
} // namespace KelmarDef
