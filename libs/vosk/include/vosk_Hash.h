// IHash: equality and a hash value of COM-style objects, so that containers and
// callers tell two objects standing for the same thing apart from two different ones
// whatever interface pointers they hold. Objects that are equal have equal hash values.
#pragma once

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

namespace vosk {

struct IHash : public IUnknown
{
    // False for an empty pointer and for an object of another kind.
    virtual bool IsEqual(const Holdwell::CoPtr<IUnknown>& other) const = 0;
    // Non-negative.
    virtual int GetHashValue() const = 0;

protected:
    ~IHash() = default;
};

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::IHash, 0x75FB3634, 0xBE1F, 0x4A1A, 0xBD, 0xFF, 0x44, 0xE7, 0xD6, 0x8D, 0x47, 0x43);
