// Objects that can copy themselves: Clone gives a new object of the same class with
// copies of the contents.
#pragma once

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

namespace vosk {

struct ICloneable : public IUnknown
{
    virtual Holdwell::CoPtr<IUnknown> Clone() const = 0;

protected:
    ~ICloneable() = default;
};

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::ICloneable, 0x2E345CAF, 0x0767, 0x4A5E, 0xAB, 0x5F, 0x0D, 0x6C, 0xA6, 0xFE, 0xC3,
                     0x6C);
