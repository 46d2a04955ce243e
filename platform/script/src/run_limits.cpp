#include "run_limits.h"

#include "errors.h"

namespace platform::script {

namespace {

thread_local RunContext* tCurrent = nullptr;

} // namespace

void MemoryAccount::Charge(std::size_t bytes)
{
    if (bytes > m_limit || m_used > m_limit - bytes)
        Raise(kErrOutOfMemory);
    m_used += bytes;
}

RunContextScope::RunContextScope(RunContext* context) noexcept : m_saved(tCurrent)
{
    tCurrent = context;
}

RunContextScope::~RunContextScope()
{
    tCurrent = m_saved;
}

MemoryAccount* CurrentMemoryAccount() noexcept
{
    return tCurrent ? tCurrent->memory : nullptr;
}

void CheckRunTime()
{
    if (tCurrent && tCurrent->checkTime)
        tCurrent->checkTime(tCurrent->engine);
}

} // namespace platform::script
