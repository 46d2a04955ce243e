// The SQL store of the user service: users, groups, their links and the logged-on
// sessions in the tables USERS, GROUPS, USERS_GROUPS, TRUSTED_USERS,
// REPRESENTED_USERS and USERSESSIONS, reached through the environment's
// Tablora::IConnectionProvider; the client of each call is the environment's
// KelmarUser::IClientAgent. Both are asked afresh by every operation.
//
// It is the serving side of every change of users and groups (the two-tier session's
// and the document server's): SaveChanges accepts changes only from members of the
// group "ADMINISTRATOR", a user's change of his own password with his old one, and,
// while USERS is empty, the one save that creates the first administrator. A saved
// change writes one line per changed row into PERMISSION_LOG where that table exists.
#pragma once

#include <KelmarUser_Interfaces.h>

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

namespace vosk {
struct IServiceEnvironment;
}

namespace KelmarUserBackend {

// A new store over `environment`, which must outlive it; the edit lock is free.
Holdwell::CoPtr<KelmarUser::IUserServiceImpl> Create_UserServiceImpl(vosk::IServiceEnvironment* environment);

// The same store as the inner part of an aggregate whose IUnknown is `outer`: the
// inner, non-delegating IUnknown, which answers KelmarUser::IUserServiceImpl and
// nothing else; the interface counts and queries through `outer`.
Holdwell::CoPtr<IUnknown> Create_UserServiceImpl(IUnknown* outer, vosk::IServiceEnvironment* environment);

} // namespace KelmarUserBackend
