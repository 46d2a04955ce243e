// The designer's string table: the class library's English texts with their German
// translations, compiled into the designer's own module.
#pragma once

#include <platform/vcl/sysutils.h>

namespace Designer::Private {

enum ResourceId : unsigned
{
    IDS_INVALID_PROPERTY_VALUE = 4001,
    IDS_INVALID_INTEGER,
    IDS_OUT_OF_RANGE,
    IDS_PACKAGE_NOT_REGISTERED,
};

// The text in the current language.
Vcl::AnsiString ResText(ResourceId id);

template <class E, class... A>
[[noreturn]] void ErrRes(ResourceId id, const A&... args)
{
    Vcl::RaiseText<E>(ResText(id), args...);
}

} // namespace Designer::Private
