// The edit lock of a user store: one user id at a time may change users and groups.
// The holder may lock again; each LockEdit needs its UnLockEdit, and the lock is free
// again when the count falls back to 0. The test of the holder and the change of the
// count are one step under one mutex, so callers on several threads (the clients of
// a document server) never both hold it.
#pragma once

#include "KelmarUser_IDs.h"

#include <mutex>

namespace KelmarUser {

class UserServiceEditLock
{
public:
    // Raises "User service could not be locked, because it is already locked by user
    // 'holder'" when another id holds the lock; nothing changes then.
    void LockEdit(const UserID& caller);
    // Raises "User service could not be unlocked, because it is not locked by user
    // 'caller'" when the caller does not hold it (a free lock included); nothing
    // changes then.
    void UnLockEdit(const UserID& caller);

    // The holder (empty when free) and the nesting depth.
    UserID GetHolder() const;
    int GetCount() const;

private:
    mutable std::mutex m_Mutex;
    UserID m_Holder;
    int m_nCount = 0;
};

} // namespace KelmarUser
