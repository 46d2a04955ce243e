// The edit lock of a user store: one session of one user at a time may change users
// and groups. The holder may lock again; each LockEdit needs its UnLockEdit, and the
// lock is free again when the count falls back to 0, or once the holder's session has
// ended: a store that keeps sessions gives the lock a test of whether a session still
// lives, which is asked when another session wants the lock, so that a holder that
// logged off (or whose session timed out) without unlocking blocks nobody.
//
// The test of the holder and the change of the count are one step under one mutex, so
// callers on several threads (the clients of a document server) never both hold it.
// The liveness test runs outside the mutex (it may ask the store), and the lock is
// taken from an ended session only when nobody took it meanwhile.
#pragma once

#include "KelmarUser_IDs.h"

#include <functional>
#include <mutex>

namespace KelmarUser {

class UserServiceEditLock
{
public:
    // Whether the session of that id still lives.
    using SessionAlive = std::function<bool(const Textura::StringT<char16_t>& sessionID)>;

    // Without a liveness test a held lock stays held until its holder unlocks it.
    explicit UserServiceEditLock(SessionAlive alive = SessionAlive());

    // Raises "User service could not be locked, because it is already locked by user
    // 'holder'" when another user or another session of the user holds the lock and
    // that session lives; nothing changes then.
    void LockEdit(const UserID& caller, const Textura::StringT<char16_t>& sessionID = {});
    // Raises "User service could not be unlocked, because it is not locked by user
    // 'caller'" when the caller's session does not hold it (a free lock included);
    // nothing changes then.
    void UnLockEdit(const UserID& caller, const Textura::StringT<char16_t>& sessionID = {});

    // The holder (empty when free) and the nesting depth.
    UserID GetHolder() const;
    int GetCount() const;

private:
    bool IsHolder_(const UserID& caller, const Textura::StringT<char16_t>& sessionID) const;

    const SessionAlive m_Alive;
    mutable std::mutex m_Mutex;
    UserID m_Holder;
    Textura::StringT<char16_t> m_HolderSession;
    int m_nCount = 0;
    // Counts the takings of a free lock, so that a lock freed from an ended session is
    // told from one taken again in between.
    unsigned m_nTakings = 0;
};

} // namespace KelmarUser
