// IQueryTerminateStatus: the cancellation flag of a running query. The owner of the
// query (a server task, a grid) implements it; the query engine and the sequences it
// builds only poll it, possibly from another thread than the one that sets it.
#pragma once

#include <platform/com.h>

namespace vosk {

struct IQueryTerminateStatus : public IUnknown
{
    // Whether the query shall stop; once true, evaluation yields nothing more.
    virtual bool IsTerminated() const = 0;

protected:
    ~IQueryTerminateStatus() = default;
};

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::IQueryTerminateStatus, 0x062BF14D, 0x5EF7, 0x4B28, 0x81, 0x2F, 0xFE, 0x6B, 0x6B,
                     0x4F, 0x59, 0x0A);
