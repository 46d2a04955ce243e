// The user service's back end over a file store, which keeps no users, groups or
// passwords: it delivers an empty model, confirms no credentials, knows no sessions
// and refuses to save changes, so nothing looks saved that is not. It keeps the edit
// lock of the user service in memory (the one every store shares), for the caller
// that the environment's client agent names at each lock operation; in a file
// session every caller has the empty id.
#pragma once

#include <KelmarUser_Interfaces.h>

#include <Holdwell_CoPtr.h>

namespace vosk {
struct IServiceEnvironment;
}

namespace KelmarFile {

// A new back end over `environment`, which must outlive it; the edit lock is free.
// It answers KelmarUser::IUserServiceImpl. SaveChanges raises "UserServiceImpl::SaveChanges
// is not implemented" for changes holding any set, and passes a save without any.
Holdwell::CoPtr<KelmarUser::IUserServiceImpl> Create_UserServiceImpl(vosk::IServiceEnvironment* environment);

} // namespace KelmarFile
