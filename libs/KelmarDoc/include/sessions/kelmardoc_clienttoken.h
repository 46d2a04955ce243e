// The identity of the client that works through a session: a desktop user in the
// two-tier case, a connected client on the server. The back ends derive their
// tokens from it. The user id is set once at construction and never changes; tokens
// are compared and looked up by it, exactly (case counts).
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarUser_IDs.h>
#include <Loomer_MTRefObject.h>

namespace KelmarUser {
struct IUserService;
}

namespace KelmarDoc {

class Session;

class ClientToken : public Loomer::MTRefObject
{
public:
    using UserID = KelmarUser::UserID;

    // The flag makes both the counts interlocked and the mutex real.
    explicit ClientToken(bool threadSafe);
    ClientToken(const UserID& userID, bool threadSafe);
    ~ClientToken() override;

    // Either may be empty.
    virtual Holdwell::AutoPtr<Session> GetSession() = 0;
    virtual Holdwell::AutoPtrC<Session> GetSession() const = 0;

    UserID GetUserID() const { return m_UserID; }
    // Negative, zero or positive, code unit by code unit.
    int CompareUserID(const ClientToken& other) const;
    int CompareUserID(const UserID& userID) const;
    // The session's user service; empty (no error) without a session.
    Holdwell::CoPtr<KelmarUser::IUserService> GetUserService();
    Holdwell::CoPtrC<KelmarUser::IUserService> GetUserService() const;
    bool IsAdmin() const;

    // The token's lock, for the scoped locks of Loomtrace (DbgMTLock<ClientToken>).
    Holdwell::ThreadMutex* GetThreadMutex() const { return &m_Mutex; }

protected:
    // For the derived tokens' own state.
    mutable Holdwell::ThreadMutex m_Mutex;

private:
    const UserID m_UserID;
};

using ClientTokenPtr = Holdwell::AutoPtr<ClientToken>;
using ClientTokenPtrC = Holdwell::AutoPtrC<ClientToken>;

} // namespace KelmarDoc
