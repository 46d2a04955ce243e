/*
 * Creates the message IDs for a session's document saves and deletions, builds the user name and
 * IP forms of AuthIDSpec, and decides whether a user counts as the owner of a document lock.
 */
#include <kelmardoc_lockownership.h>
#include <kelmardoc_session.h>

#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>
#include <ZEPT_Notifications.h>

namespace KelmarDoc {

// Dynamically initialised in this order when the library loads; being in one unit
// fixes the order.
int MID_KELMARDOC_SESSION_AFTER_DELETE_DOCUMENT = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_SESSION_AFTER_SAVE_DOCUMENT = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_SESSION_BEFORE_DELETE_DOCUMENT = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_SESSION_BEFORE_SAVE_DOCUMENT = ZEPT::Notifications::GenerateMessageID();

AuthIDSpec AuthIDSpec::Username(const String& user, const String& password)
{
    AuthIDSpec spec(tUsername);
    spec.m_Username = user;
    spec.m_Password = password;
    return spec;
}

AuthIDSpec AuthIDSpec::IP(const String& address)
{
    AuthIDSpec spec(tIP);
    spec.m_IP = address;
    return spec;
}

bool OwnsLock(vosk::IServiceEnvironment* services, const DocumentLockInfo& lock, KelmarUser::UserID userID)
{
    const KelmarUser::UserServicePtrC users(services->GetService<KelmarUser::IUserService>());
    // The lock's user is compared with what GetRepresentedUser gives for userID, not with userID
    // itself.
    if (lock.GetUserID().Get() == KelmarUser::GetRepresentedUser(users, userID).Get())
        return true;
    // The admin test takes userID unmapped, and an admin counts as owner of a lock held by anyone.
    return KelmarUser::UserIsAdmin(users, userID);
}

} // namespace KelmarDoc
