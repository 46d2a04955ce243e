// Duktape, compiled here from the amalgamated source that Debian's duktape-dev
// installs (its path comes from the build: DUKTAPE_SOURCE), with three settings
// added to the packaged configuration:
//   - C++ exceptions for Duktape's errors, so that they unwind the C++ frames of the
//     bridge functions they pass through (instead of longjmp skipping destructors);
//   - the interrupt counter and the execution time-out hook, through which a running
//     script ends when its time is up, and the native recursion check, through which
//     the time-out also holds inside regular expression matching;
//   - a lower compiler recursion limit, so that deeply nested source text ends in a
//     SyntaxError long before the native stack does.
#include <exception>
#include <stdexcept>

// As the amalgamated source declares before its own first include of the configuration.
#define DUK_COMPILING_DUKTAPE
#include DUKTAPE_CONFIG

#define DUK_USE_CPP_EXCEPTIONS
#define DUK_USE_INTERRUPT_COUNTER
bool PlatformScriptDuktapeTimedOut(void* heapUserData);
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) PlatformScriptDuktapeTimedOut(udata)
// Expanded inside Duktape's native recursion check, where `thr` is the running thread.
int PlatformScriptDuktapeNativeCheck(void* heapUserData);
#define DUK_USE_NATIVE_STACK_CHECK() PlatformScriptDuktapeNativeCheck(thr->heap->heap_udata)
#undef DUK_USE_COMPILER_RECLIMIT
#define DUK_USE_COMPILER_RECLIMIT 500

#include DUKTAPE_SOURCE
