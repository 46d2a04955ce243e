/*
 * Ties memory accounting and time checks to the run context current on this thread.
 * RunContextScope installs a context and restores the previous one, so scopes must nest. A
 * MemoryCharge keeps its first account and refunds its balance when destroyed.
 */
#include "run_limits.h"

#include "errors.h"

namespace platform::script {

namespace {

thread_local RunContext* tCurrent = nullptr;

} // namespace

void MemoryAccount::Charge(std::size_t bytes)
{
    // Subtracting from the limit avoids the wraparound that m_used + bytes could suffer; a refused
    // charge changes nothing.
    if (bytes > m_limit || m_used > m_limit - bytes)
        Raise(kErrOutOfMemory);
    m_used += bytes;
}

MemoryCharge::MemoryCharge() noexcept : m_account(CurrentMemoryAccount())
{
    if (m_account)
        m_account->AddRef();
}

void MemoryCharge::Charge(std::size_t bytes)
{
    if (!m_account)
        return;
    m_account->Charge(bytes);
    m_bytes += bytes;
}

void MemoryCharge::Refund(std::size_t bytes) noexcept
{
    if (!m_account)
        return;
    m_account->Refund(bytes);
    m_bytes -= bytes;
}

MemoryCharge::~MemoryCharge()
{
    if (m_account) {
        m_account->Refund(m_bytes);
        m_account->Release();
    }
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
