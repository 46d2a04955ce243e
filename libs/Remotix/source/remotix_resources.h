// The library's string table and its own checks.
#pragma once

#include <Faulter_Errors.h>
#include <Textura_String.h>

#include <optional>

namespace Remotix::Private {

inline constexpr unsigned IDS_HTTP_NOT_FOUND = 1000;
inline constexpr unsigned IDS_HTTP_LOCKED = 1001;

// The message the library keeps for an HTTP status (404, 423); none for the others.
std::optional<Textura::StringT<char16_t>> StatusMessage(int status);

// The 8-bit message of an error information (code page 1252).
Faulter::ExceptionInfoPtr CreateExceptionInfo(const Textura::StringT<char16_t>& message);

} // namespace Remotix::Private

// Raises the assertion error with the expression text given when cond is false.
#define REMOTIX_ASSERT(cond, text, file)                                                                     \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::Faulter::ThrowAssertException(text, file, __LINE__);                                           \
    } while (0)
