#include "KelmarUser_EditLock.h"

#include <Faulter_Errors.h>

namespace KelmarUser {

namespace {

Textura::StringT<char> Quoted(const UserID& id)
{
    return Textura::StringT<char>(id.Get()).SQuote();
}

} // namespace

void UserServiceEditLock::LockEdit(const UserID& caller)
{
    const std::lock_guard<std::mutex> guard(m_Mutex);
    if (m_nCount > 0 && m_Holder.Get() != caller.Get())
        Faulter::ThrowException("User service could not be locked, because it is already locked by user %s",
                                Quoted(m_Holder));
    m_Holder = caller;
    ++m_nCount;
}

void UserServiceEditLock::UnLockEdit(const UserID& caller)
{
    const std::lock_guard<std::mutex> guard(m_Mutex);
    if (m_nCount == 0 || m_Holder.Get() != caller.Get())
        Faulter::ThrowException("User service could not be unlocked, because it is not locked by user %s",
                                Quoted(caller));
    if (--m_nCount == 0)
        m_Holder = UserID();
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
