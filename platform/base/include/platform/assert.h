// Assertions of the platform layer.
//
// The platform libraries sit below the error library, so they cannot raise its
// exceptions themselves. A failed check calls the process-wide assertion handler;
// the error library installs its own handler when it loads, so that platform
// assertions reach callers as ordinary assertion exceptions. Until then the default
// handler throws std::logic_error with the same text.
#pragma once

namespace platform {

using AssertHandler = void (*)(const char* condition, const char* file, int line);

// Installs a handler (nullptr restores the default) and returns the previous one.
// Handlers must not return.
AssertHandler SetAssertHandler(AssertHandler handler);

[[noreturn]] void AssertFailed(const char* condition, const char* file, int line);

} // namespace platform

#define PLATFORM_ASSERT(cond, file)                                                                          \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::platform::AssertFailed(#cond, file, __LINE__);                                                 \
    } while (0)
