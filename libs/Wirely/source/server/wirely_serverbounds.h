// What the HTTP server bounds across its connections: the connections of each peer
// address, and the memory the request bodies of all connections hold together.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Wirely {

class AddressTable;

// One connection's place in the counts of its peer address, from its accept to its
// close; given back when it goes. Empty: counted nowhere.
class AddressSlot
{
public:
    AddressSlot() = default;
    AddressSlot(AddressSlot&& other) noexcept { *this = std::move(other); }
    AddressSlot& operator=(AddressSlot&& other) noexcept;
    ~AddressSlot() { Leave_(); }
    AddressSlot(const AddressSlot&) = delete;
    AddressSlot& operator=(const AddressSlot&) = delete;

    // The connection's head has come whole: it no longer counts as sending one.
    void HeadDone();

private:
    friend class AddressTable;
    void Leave_();

    std::shared_ptr<AddressTable> m_pTable;
    std::uint32_t m_nAddress = 0;
    bool m_bInHead = false;
};

// Per IPv4 address: the connections still sending their head, and all the server
// holds. Shared by the slots, so that a slot may outlive the server that made it.
class AddressTable : public std::enable_shared_from_this<AddressTable>
{
public:
    enum RefusalEnum
    {
        arNone,
        arHeads,       // the address has `maxHeads` connections sending their heads
        arConnections, // the address has `maxConnections` connections
    };

    // A new connection from `address` (host byte order), still sending its head
    // (`inHead`, which `maxHeads` bounds) or not: its slot, or an empty one and why it
    // is refused. A bound of 0 or less bounds nothing.
    AddressSlot Enter(std::uint32_t address, bool inHead, int maxHeads, int maxConnections,
                      RefusalEnum& refusal);

private:
    friend class AddressSlot;
    struct Counts
    {
        int heads = 0;
        int all = 0;
    };
    void HeadDone_(std::uint32_t address);
    void Leave_(std::uint32_t address, bool inHead);

    std::mutex m_Mutex;
    std::unordered_map<std::uint32_t, Counts> m_Counts; // addresses with a connection only
};

// The bytes the request bodies of all connections hold together, read or inflated;
// waiters are woken whenever bytes are given back.
class BodyBudget
{
public:
    // Takes `bytes` when they fit below `cap` with what is held (a cap of 0 or less
    // bounds nothing), waiting up to `wait` ms for them to fit; false when they did not.
    bool Take(std::int64_t bytes, std::int64_t cap, int wait);
    void Give(std::int64_t bytes);
    std::int64_t Held();

private:
    std::mutex m_Mutex;
    std::condition_variable m_Freed;
    std::int64_t m_nHeld = 0;
};

// The bytes of a budget that one request's body holds; given back when it goes.
class BodyReservation
{
public:
    BodyReservation() = default;
    explicit BodyReservation(std::shared_ptr<BodyBudget> budget) : m_pBudget(std::move(budget)) {}
    ~BodyReservation() { Release(); }
    BodyReservation(const BodyReservation&) = delete;
    BodyReservation& operator=(const BodyReservation&) = delete;

    // Holds `bytes` in all from now on, more or fewer than before; false, holding what
    // it held, when the more did not fit within `wait` ms (see BodyBudget::Take).
    bool Hold(std::int64_t bytes, std::int64_t cap, int wait);
    void Release() { Hold(0, 0, 0); }
    std::int64_t Held() const { return m_nHeld; }

private:
    std::shared_ptr<BodyBudget> m_pBudget;
    std::int64_t m_nHeld = 0;
};

} // namespace Wirely
