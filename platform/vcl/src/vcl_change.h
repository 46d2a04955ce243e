// The setters' common step: a property takes a new value only when it differs, and
// the caller reacts (repaints, realigns) only then.
#pragma once

namespace Vcl::Private {

template <class T>
bool Change(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace Vcl::Private
