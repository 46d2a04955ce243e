// ICompare: the comparer that the sorted-sequence operations take, saying when two
// elements belong to the same unit.
#pragma once

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

namespace vosk {

struct ICompare : public IUnknown
{
    // Negative when a comes first, 0 when both fall into the same unit, positive
    // otherwise.
    virtual int Compare(const Holdwell::CoPtrC<IUnknown>& a, const Holdwell::CoPtrC<IUnknown>& b) const = 0;

protected:
    ~ICompare() = default;
};

} // namespace vosk

// clang-format off
PLATFORM_DEFINE_UUID(vosk::ICompare, 0x5B0E9C72, 0x1A6D, 0x4F38, 0xB2, 0x95, 0x7C, 0x40, 0xE1, 0x8A, 0x36, 0xF4);
// clang-format on
