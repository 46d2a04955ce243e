// The checks of the container templates. Each raises the assertion error of the
// error library with the condition text as the check states it, the template's
// source name and the line, before the container changes anything.
#pragma once

#include <Faulter_Errors.h>

// `text` is the condition as reported; it need not be the expression tested (a check
// may be written against a local name while reporting the member it stands for).
#define VOSK_ASSERT(cond, text, file, line)                                                                  \
    do {                                                                                                     \
        if (!(cond)) [[unlikely]]                                                                            \
            ::Faulter::ThrowAssertException(text, file, line);                                               \
    } while (0)
