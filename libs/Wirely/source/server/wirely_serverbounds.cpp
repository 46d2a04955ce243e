/*
 * Counts the connections of each peer address and the bytes held by request bodies, each under a
 * mutex of its own. Enter returns a slot whose destruction takes the connection off the counts
 * again, and Hold moves one reservation's share of the budget up or down. Bounds come with each
 * call and are not stored.
 */
#include "wirely_serverbounds.h"

#include <algorithm>
#include <chrono>

namespace Wirely {

// ---- the counts of each address --------------------------------------------------------

AddressSlot& AddressSlot::operator=(AddressSlot&& other) noexcept
{
    if (this != &other) {
        Leave_();
        m_pTable = std::move(other.m_pTable);
        m_nAddress = other.m_nAddress;
        m_bInHead = other.m_bInHead;
        other.m_pTable = nullptr;
    }
    return *this;
}

void AddressSlot::HeadDone()
{
    // The flag makes a second call do nothing and tells Leave_ not to take the same head off
    // again.
    if (m_pTable && m_bInHead) {
        m_bInHead = false;
        m_pTable->HeadDone_(m_nAddress);
    }
}

void AddressSlot::Leave_()
{
    // Moving the pointer out empties the slot, so a second call counts nothing down; the local one
    // keeps the table alive until its mutex is unlocked.
    if (const std::shared_ptr<AddressTable> table = std::move(m_pTable))
        table->Leave_(m_nAddress, m_bInHead);
}

AddressSlot AddressTable::Enter(std::uint32_t address, bool inHead, int maxHeads, int maxConnections,
                                RefusalEnum& refusal)
{
    AddressSlot slot;
    const std::lock_guard<std::mutex> lock(m_Mutex);
    Counts& counts = m_Counts[address];
    // With maxHeads 2, a third connection in its head gets arHeads until one of the two calls
    // HeadDone or leaves.
    if (inHead && maxHeads > 0 && counts.heads >= maxHeads)
        refusal = arHeads;
    else if (maxConnections > 0 && counts.all >= maxConnections)
        refusal = arConnections;
    else
        refusal = arNone;
    if (refusal != arNone) {
        if (counts.all == 0)
            m_Counts.erase(address);
        return slot;
    }
    if (inHead)
        ++counts.heads;
    ++counts.all;
    slot.m_pTable = shared_from_this();
    slot.m_nAddress = address;
    slot.m_bInHead = inHead;
    return slot;
}

void AddressTable::HeadDone_(std::uint32_t address)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    --m_Counts[address].heads;
}

void AddressTable::Leave_(std::uint32_t address, bool inHead)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_Counts.find(address);
    if (found == m_Counts.end())
        return;
    if (inHead)
        --found->second.heads;
    if (--found->second.all <= 0)
        m_Counts.erase(found);
}

// ---- the bodies' budget ----------------------------------------------------------------

bool BodyBudget::Take(std::int64_t bytes, std::int64_t cap, int wait)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    const auto fits = [&] { return cap <= 0 || m_nHeld + bytes <= cap; };
    // With cap 100 and 80 held, 30 more bytes wait until at least 10 come back, since a sum equal
    // to the cap fits.
    if (!fits() && !m_Freed.wait_for(lock, std::chrono::milliseconds(std::max(wait, 0)), fits))
        return false;
    m_nHeld += bytes;
    return true;
}

void BodyBudget::Give(std::int64_t bytes)
{
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_nHeld -= bytes;
    }
    // Waiters ask for different amounts, so a single one woken might still not fit while another
    // would.
    m_Freed.notify_all();
}

std::int64_t BodyBudget::Held()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nHeld;
}

bool BodyReservation::Hold(std::int64_t bytes, std::int64_t cap, int wait)
{
    if (!m_pBudget || bytes == m_nHeld)
        return true;
    // Only the difference reaches the budget: from 40 held, Hold(100) takes 60, and a later
    // Hold(0) gives back 100.
    if (bytes < m_nHeld) {
        m_pBudget->Give(m_nHeld - bytes);
    } else if (!m_pBudget->Take(bytes - m_nHeld, cap, wait)) {
        return false;
    }
    m_nHeld = bytes;
    return true;
}

} // namespace Wirely
