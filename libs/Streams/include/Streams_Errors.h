// How stream failures are raised.
//
// Failures that ordinary data can provoke (reading past the end, writing past the
// end of a fixed block, bytes that are no valid value) go through the three error
// functions; each raises a Faulter::InformativeException whose message is its
// format filled with the two arguments:
//
//   ErrReadBeyondEndOfStream   "%s failed - attempt to read %d bytes beyond end of stream"
//   ErrWriteBeyondEndOfStream  "%s failed - attempt to write %d bytes beyond end of stream"
//   ErrFailedToReadFromStream  "%s failed to read [%s] from stream - data format is not valid"
//
// Broken preconditions raise Faulter's assertion error with the expression text as
// written (STREAMS_CHECK); callers match those texts, so keep them exactly.
#pragma once

#include <Faulter_Errors.h>

namespace Streams {

[[noreturn]] void ErrReadBeyondEndOfStream(const char* operation, int count);
[[noreturn]] void ErrWriteBeyondEndOfStream(const char* operation, int count);
[[noreturn]] void ErrFailedToReadFromStream(const char* operation, const char* valueKind);

} // namespace Streams

// Checks a precondition; `file` names the unit that holds the check. The condition
// is quoted here, before any macro in it (NULL) is expanded.
#define STREAMS_CHECK(cond, file)                                                                            \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::Faulter::ThrowAssertException(#cond, file, __LINE__);                                          \
    } while (0)
