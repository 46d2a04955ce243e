// ITerminateRequested: asked by long-running work whether it should stop.
#pragma once

#include <platform/com.h>

namespace vosk {

struct ITerminateRequested : public IUnknown
{
    virtual bool TerminateRequested() const = 0;

protected:
    ~ITerminateRequested() = default;
};

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::ITerminateRequested, 0x545471C6, 0x1BBA, 0x4A47, 0xBD, 0xD0, 0xF6, 0x04, 0x85,
                     0x23, 0xBF, 0xA6);
