// Native stack bounds for the recursive parts of the engines (parser, evaluator,
// procedure calls): deep script nesting or recursion ends in "Out of stack space"
// well before the thread's stack does.
#pragma once

namespace platform::script {

// The lowest address the current thread's stack may reach before the engines stop:
// its stack's low end plus a reserve (a quarter of the stack, at least 256 KiB).
const char* StackLimitOfThisThread();

inline bool BeyondStackLimit(const char* limit)
{
    return limit && static_cast<const char*>(__builtin_frame_address(0)) < limit;
}

} // namespace platform::script
