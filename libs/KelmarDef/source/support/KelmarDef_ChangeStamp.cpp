#include "KelmarDef_ChangeBatch.h"

#include <KelmarDef_ChangeStamp.h>

#include <atomic>

namespace KelmarDef {

namespace {

std::atomic<std::uint64_t> g_ChangeStamp{0};

// The thread's open batches, and whether a change was noted inside them.
thread_local int t_nBatches = 0;
thread_local bool t_bBatchChanged = false;

void Count()
{
    g_ChangeStamp.fetch_add(1, std::memory_order_release);
}

} // namespace

// Release and acquire: a reader that sees a count sees the changes counted before it.
std::uint64_t GetChangeStamp()
{
    return g_ChangeStamp.load(std::memory_order_acquire);
}

void NoteChange()
{
    if (t_nBatches > 0) {
        t_bBatchChanged = true;
        return;
    }
    Count();
}

namespace Private {

ChangeBatch::ChangeBatch()
{
    ++t_nBatches;
}

ChangeBatch::~ChangeBatch()
{
    if (--t_nBatches > 0 || !t_bBatchChanged)
        return;
    t_bBatchChanged = false;
    Count();
}

} // namespace Private

} // namespace KelmarDef
