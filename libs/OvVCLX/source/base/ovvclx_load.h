// The library's start-up: one process-wide COM scope, apartment-threaded, opened on
// the thread that loads the library and closed when it is unloaded. Linux has no
// package entry point; the load step is a static object of the library.
#pragma once

namespace orvBasePkg {

// Opens the scope on the calling thread unless it is open (a flag keeps it to one per
// process). A refusal, such as a thread already in the other model, is written once
// to the debug output with its text and leaves the scope closed: no component of the
// library needs an apartment to work in this process.
void OpenComScope();
// Closes the scope (COM is uninitialised if it had been initialised) and clears the
// flag. On the thread that opened it.
void CloseComScope();
bool IsComScopeOpen();

} // namespace orvBasePkg
