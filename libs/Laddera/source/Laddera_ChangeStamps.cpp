#include "Laddera_ChangeStamps.h"

#include <atomic>

namespace Laddera {

unsigned long long NextChangeStamp()
{
    static std::atomic<unsigned long long> s_Last{0};
    return s_Last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace Laddera
