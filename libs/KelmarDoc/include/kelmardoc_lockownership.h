// Whether a user may treat a document's lock as his own: the back ends ask it before
// they let a user read, change or delete a document that is locked.
#pragma once

#include <kelmardoc_documentservice.h>

#include <KelmarUser_IDs.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDoc {

// True when the lock's user is, exactly (case-sensitive), the user that `userID`
// represents (itself when it represents nobody, or is unknown), or else when
// `userID` is an administrator. An environment without a user service raises the
// unsupported-service error.
bool OwnsLock(vosk::IServiceEnvironment* services, const DocumentLockInfo& lock, KelmarUser::UserID userID);

} // namespace KelmarDoc
