#include "KelmarDef_ChangeBatch.h"

#include <KelmarDef_ChangeStamp.h>

#include <atomic>

namespace KelmarDef {

namespace {

std::atomic<std::uint64_t> g_ChangeStamp{0};

// The thread's open batches, and whether a change was noted inside them (one object:
// one look-up of the thread's storage). Initial-exec: one load from the thread
// pointer instead of a call into the dynamic linker for every change a read notes;
// the library is linked into the programs that use it, never loaded with dlopen.
struct Batches
{
    int open = 0;
    bool changed = false;
};
[[gnu::tls_model("initial-exec")]] constinit thread_local Batches t_Batches;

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
    Batches& batches = t_Batches;
    if (batches.open > 0) {
        batches.changed = true;
        return;
    }
    Count();
}

namespace Private {

ChangeBatch::ChangeBatch()
{
    ++t_Batches.open;
}

ChangeBatch::~ChangeBatch()
{
    Batches& batches = t_Batches;
    if (--batches.open > 0 || !batches.changed)
        return;
    batches.changed = false;
    Count();
}

} // namespace Private

} // namespace KelmarDef
