// The library's internal checks: a condition that does not hold raises the
// assertion error with the condition's text as written, the including file's
// `kFile` and the line.
#pragma once

#include <Faulter_Errors.h>

#define KELMARDEF_ASSERT(cond, text)                                                                         \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::Faulter::ThrowAssertException(text, kFile, __LINE__);                                          \
    } while (0)
