// Running code on a thread with a small stack, so that a walk that recurses once per
// level of its input overflows at a depth a test reaches quickly, while one that keeps
// its own stack on the heap runs as on any thread.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>

namespace KelmarTest {

// Sanitizers need some room of their own; far below this no test body runs at all.
inline constexpr std::size_t kSmallStackBytes = 512 * 1024;

// Runs `body` on a new thread with a stack of `bytes` and waits for it; an exception
// leaving `body` is raised again here.
inline void RunOnSmallStack(const std::function<void()>& body, std::size_t bytes = kSmallStackBytes)
{
    struct Call
    {
        const std::function<void()>* body;
        std::exception_ptr failure;
    } call{&body, nullptr};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        throw std::runtime_error("pthread_attr_init failed");
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            Call* call = static_cast<Call*>(argument);
            try {
                (*call->body)();
            } catch (...) {
                call->failure = std::current_exception();
            }
            return nullptr;
        },
        &call);
    pthread_attr_destroy(&attributes);
    if (created != 0)
        throw std::runtime_error("pthread_create failed");
    pthread_join(thread, nullptr);
    if (call.failure)
        std::rethrow_exception(call.failure);
}

} // namespace KelmarTest
