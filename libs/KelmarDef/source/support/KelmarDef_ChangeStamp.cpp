#include <KelmarDef_ChangeStamp.h>

#include <atomic>

namespace KelmarDef {

namespace {

std::atomic<std::uint64_t> g_ChangeStamp{0};

} // namespace

// Release and acquire: a reader that sees a count sees the changes counted before it.
std::uint64_t GetChangeStamp()
{
    return g_ChangeStamp.load(std::memory_order_acquire);
}

void NoteChange()
{
    g_ChangeStamp.fetch_add(1, std::memory_order_release);
}

} // namespace KelmarDef
