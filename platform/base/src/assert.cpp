/*
 * Keeps one process-wide assertion handler in an atomic and passes a failed assertion to it; the
 * default, also the fallback when a handler returns, throws std::logic_error with the condition,
 * file and line.
 */
#include "platform/assert.h"

#include <atomic>
#include <stdexcept>
#include <string>

namespace platform {
namespace {

[[noreturn]] void DefaultHandler(const char* condition, const char* file, int line)
{
    std::string text = "ASSERTION FAILED:\r\n\r\n";
    text += condition ? condition : "";
    text += "\r\n\r\nFILE=";
    text += file ? file : "";
    text += "\r\nLINE=" + std::to_string(line);
    throw std::logic_error(text);
}

std::atomic<AssertHandler> g_handler{&DefaultHandler};

} // namespace

AssertHandler SetAssertHandler(AssertHandler handler)
{
    AssertHandler previous = g_handler.exchange(handler ? handler : &DefaultHandler);
    // The default is reported as null, and null passed back in installs it again.
    return previous == &DefaultHandler ? nullptr : previous;
}

void AssertFailed(const char* condition, const char* file, int line)
{
    g_handler.load()(condition, file, line);
    DefaultHandler(condition, file, line); // a handler that returned broke its contract
}

} // namespace platform
