/*
 * Raises the streams' shared error messages through Faulter, each naming the failed operation; for
 * the two end-of-stream errors, count is the number of bytes still missing, not the number
 * requested.
 */
#include "Streams_Errors.h"

namespace Streams {

void ErrReadBeyondEndOfStream(const char* operation, int count)
{
    Faulter::ThrowException("%s failed - attempt to read %d bytes beyond end of stream", operation, count);
}

void ErrWriteBeyondEndOfStream(const char* operation, int count)
{
    Faulter::ThrowException("%s failed - attempt to write %d bytes beyond end of stream", operation, count);
}

void ErrFailedToReadFromStream(const char* operation, const char* valueKind)
{
    Faulter::ThrowException("%s failed to read [%s] from stream - data format is not valid", operation,
                            valueKind);
}

} // namespace Streams
