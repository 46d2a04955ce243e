/*
 * Asks pthreads for the calling thread's stack and returns an address above its low end as the
 * limit, or null, which turns the check off, when none can be given.
 */
#include "stack_guard.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>

namespace platform::script {

const char* StackLimitOfThisThread()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return nullptr;
    void* addr = nullptr;
    std::size_t size = 0;
    int rc = pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
    if (rc != 0 || !addr || size == 0)
        return nullptr;
    std::size_t reserve = std::max<std::size_t>(size / 4, 256 * 1024);
    // A stack of 256 KiB or less would be all reserve.
    if (reserve >= size)
        return nullptr;
    return static_cast<const char*>(addr) + reserve;
}

} // namespace platform::script
