#include <kelmardoc_lockownership.h>

#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>

namespace KelmarDoc {

bool OwnsLock(vosk::IServiceEnvironment* services, const DocumentLockInfo& lock, KelmarUser::UserID userID)
{
    const KelmarUser::UserServicePtrC users(services->GetService<KelmarUser::IUserService>());
    if (lock.GetUserID().Get() == KelmarUser::GetRepresentedUser(users, userID).Get())
        return true;
    return KelmarUser::UserIsAdmin(users, userID);
}

} // namespace KelmarDoc
