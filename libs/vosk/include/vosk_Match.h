// _IMatch: a test of one element, for filters over sequences of COM-style items.
#pragma once

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

namespace vosk {

struct _IMatch : public IUnknown
{
    // Whether the element passes the filter.
    virtual bool Match(Holdwell::CoPtrC<IUnknown> item) const = 0;

protected:
    ~_IMatch() = default;
};

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::_IMatch, 0x0E6B9A27, 0x84C3, 0x4D15, 0xA9, 0xF2, 0x6C, 0x71, 0xD3, 0xE5, 0xB8,
                     0x08);
