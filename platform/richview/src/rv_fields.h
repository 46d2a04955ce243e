// Setting a published field of a style.
#pragma once

#include "platform/vcl/vcl_sysutils.h"

namespace RichView {

// Sets `field`; true when its value changed (the caller then sends its change notice).
template <class T>
bool ChangeField(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

inline bool ChangeField(Vcl::AnsiString& field, const Vcl::AnsiString& value)
{
    if (Vcl::SameBytes(field, value))
        return false;
    field = value;
    return true;
}

} // namespace RichView
