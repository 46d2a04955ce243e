#include "KelmarUser_EditLock.h"

#include <Faulter_Errors.h>

#include <utility>

namespace KelmarUser {

namespace {

Textura::StringT<char> Quoted(const UserID& id)
{
    return Textura::StringT<char>(id.Get()).SQuote();
}

[[noreturn]] void RaiseLocked(const UserID& holder)
{
    Faulter::ThrowException("User service could not be locked, because it is already locked by user %s",
                            Quoted(holder));
}

} // namespace

UserServiceEditLock::UserServiceEditLock(SessionAlive alive) : m_Alive(std::move(alive)) {}

bool UserServiceEditLock::IsHolder_(const UserID& caller, const Textura::StringT<char16_t>& sessionID) const
{
    return m_Holder.Get() == caller.Get() && m_HolderSession == sessionID;
}

void UserServiceEditLock::LockEdit(const UserID& caller, const Textura::StringT<char16_t>& sessionID)
{
    std::unique_lock<std::mutex> guard(m_Mutex);
    for (;;) {
        if (m_nCount == 0 || IsHolder_(caller, sessionID)) {
            if (m_nCount == 0) {
                m_Holder = caller;
                m_HolderSession = sessionID;
                ++m_nTakings;
            }
            ++m_nCount;
            return;
        }
        const UserID holder = m_Holder;
        if (!m_Alive || m_HolderSession.IsEmpty())
            RaiseLocked(holder);
        const Textura::StringT<char16_t> held = m_HolderSession;
        const unsigned taking = m_nTakings;
        guard.unlock();
        const bool alive = m_Alive(held);
        guard.lock();
        // Taken again, or let go, meanwhile: look again.
        if (m_nTakings != taking || m_nCount == 0)
            continue;
        if (alive)
            RaiseLocked(holder);
        m_nCount = 0;
        m_Holder = UserID();
        m_HolderSession = Textura::StringT<char16_t>();
    }
}

void UserServiceEditLock::UnLockEdit(const UserID& caller, const Textura::StringT<char16_t>& sessionID)
{
    const std::lock_guard<std::mutex> guard(m_Mutex);
    if (m_nCount == 0 || !IsHolder_(caller, sessionID))
        Faulter::ThrowException("User service could not be unlocked, because it is not locked by user %s",
                                Quoted(caller));
    if (--m_nCount == 0) {
        m_Holder = UserID();
        m_HolderSession = Textura::StringT<char16_t>();
    }
}

UserID UserServiceEditLock::GetHolder() const
{
    const std::lock_guard<std::mutex> guard(m_Mutex);
    return m_Holder;
}

int UserServiceEditLock::GetCount() const
{
    const std::lock_guard<std::mutex> guard(m_Mutex);
    return m_nCount;
}

} // namespace KelmarUser
