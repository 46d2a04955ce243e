// What the engine running on this thread allows the work it starts: the memory its
// strings and arrays may hold together, and the time it may take.
//
// An engine makes its context current for the length of each entry (RunContextScope;
// nested entries of other engines put theirs in front and restore the outer one).
// Strings and arrays allocated meanwhile are charged to the current account and
// keep it, so that they give their bytes back to it wherever they are freed. Built-in
// work that can take long without returning to the interpreter (a regular expression
// over a long text) calls CheckRunTime() between its steps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::script {

class MemoryAccount
{
public:
    // The memory a script may hold unless its host says otherwise.
    static constexpr std::size_t kDefaultLimit = std::size_t(512) << 20;

    // A new account with one reference.
    static MemoryAccount* Create() { return new MemoryAccount; }
    void AddRef() noexcept { ++m_refs; }
    void Release() noexcept
    {
        if (--m_refs == 0)
            delete this;
    }

    void SetLimit(std::size_t bytes) noexcept { m_limit = bytes; }
    std::size_t Limit() const noexcept { return m_limit; }
    std::size_t Used() const noexcept { return m_used; }

    // Takes `bytes` from the account; "Out of memory" (7) when they would pass the limit.
    void Charge(std::size_t bytes);
    void Refund(std::size_t bytes) noexcept { m_used -= bytes; }

private:
    MemoryAccount() = default;

    std::uint32_t m_refs = 1;
    std::size_t m_limit = kDefaultLimit;
    std::size_t m_used = 0;
};

// Bytes an object holds against the account that was current when it was made
// (none outside every engine), given back as the object lets them go or dies.
class MemoryCharge
{
public:
    MemoryCharge() noexcept;
    ~MemoryCharge();
    MemoryCharge(const MemoryCharge&) = delete;
    MemoryCharge& operator=(const MemoryCharge&) = delete;

    // "Out of memory" (7) when the account's limit would be passed.
    void Charge(std::size_t bytes);
    void Refund(std::size_t bytes) noexcept;

private:
    MemoryAccount* m_account;
    std::size_t m_bytes = 0;
};

struct RunContext
{
    MemoryAccount* memory = nullptr;
    // Raises the engine's time-out error when its time is up.
    void (*checkTime)(void* engine) = nullptr;
    void* engine = nullptr;
};

class RunContextScope
{
public:
    explicit RunContextScope(RunContext* context) noexcept;
    ~RunContextScope();
    RunContextScope(const RunContextScope&) = delete;
    RunContextScope& operator=(const RunContextScope&) = delete;

private:
    RunContext* m_saved;
};

// The account allocations are charged to now; null outside every engine.
MemoryAccount* CurrentMemoryAccount() noexcept;

// Raises the time-out of the engine running on this thread when its time is up.
void CheckRunTime();

// Built-in loops over texts look at the clock once every this many steps (a few
// microseconds of work), so that short texts never do.
inline constexpr std::size_t kRunCheckInterval = 4096;

// Counts the steps of one loop and calls CheckRunTime() on every kRunCheckInterval-th.
class RunTimeTicker
{
public:
    void Step()
    {
        if (++m_steps == kRunCheckInterval) {
            m_steps = 0;
            CheckRunTime();
        }
    }

private:
    std::size_t m_steps = 0;
};

} // namespace platform::script
