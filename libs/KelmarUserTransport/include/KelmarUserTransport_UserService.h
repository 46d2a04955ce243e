// The user service between a network client and the document server, as named
// dynamic requests of the URI "Kelmar/UserService":
//
//   | request               | parameters                     | results                            |
//   |-----------------------|--------------------------------|------------------------------------|
//   | "CheckCredentials"    | "UserName", "Password" strings | "Result" bool                      |
//   | "LoadData"            | none                           | "Users", "Groups", "UsersGroups"   |
//   |                       |                                | data sets, "CurrentUserID" string, |
//   |                       |                                | "TrustedUserMappings",             |
//   |                       |                                | "RepresentedUserMappings" data sets|
//   | "LockEdit"            | none                           | none                               |
//   | "SaveChanges"         | the pending change sets, each  | none                               |
//   |                       | only when there is one         |                                    |
//   | "SessionIDToUserName" | "SessionID" string             | "Result" bool, "UserName" string   |
//   |                       |                                | only when Result is true           |
//   | "UnLockEdit"          | none                           | none                               |
//
// The change sets of "SaveChanges", in the order they are added: "DeletedRepresentedUserLinks",
// "DeletedTrustedUserLinks", "DeletedUserGroupLinks" data sets; "DeletedUsers",
// "DeletedGroups" string sets of ids; "DirtyUsers", "DirtyGroups",
// "InsertedUserGroupLinks", "InsertedTrustedUserLinks", "InsertedRepresentedUserLinks"
// data sets. A "LoadData" slot the store filled with nothing travels as a value that
// holds no data set.
//
// The serving half answers "CheckCredentials" to anybody and every other request only
// for a logged-on client (the environment's KelmarUser::IClientAgent gives a user id):
// otherwise it raises code 17 and changes nothing. "LockEdit", which holds off every
// other session's user administration, is an administrator's (code 18 otherwise);
// who may change what is the store's decision, not the transport's.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <KelmarUser_Interfaces.h>

#include <Holdwell_CoPtr.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace vosk {
struct IServiceEnvironment;
}

namespace KelmarUserTransport {

inline constexpr char16_t g_UserServiceURI[] = u"Kelmar/UserService";

// The requests' XML namespace: the system's service namespace base followed by
// "/Kelmar/UserService/XMLSchema"; the same on both halves.
Textura::StringT<char16_t> GetUserServiceNamespace();

// The code of a request refused because its client is not logged on.
inline constexpr int ERROR_CODE_UNAUTHORIZED_REQUEST = 17;
// The code of a request refused to a logged-on client that lacks the right; it stays
// logged on.
inline constexpr int ERROR_CODE_ACCESS_DENIED = 18;

// The client half: each operation is one request made by the environment's
// Askwell::IDynamicRequestService (asked afresh per call; without one the call raises
// the unsupported-service error). It keeps no state of its own. The environment is
// not counted and must outlive the implementation.
Holdwell::CoPtr<KelmarUser::IUserServiceImpl> Create_UserServiceImpl(vosk::IServiceEnvironment* environment);

// The serving half over `implementation`, which it holds. The environment (not
// counted, outliving the handler) gives the client agent and, after a save, the
// server's own KelmarUser::IUserService, told to discard its cache. Requests of
// several clients may run at once: the handler's table is only read after
// construction.
Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_UserService(vosk::IServiceEnvironment* environment,
                                        Holdwell::CoPtr<KelmarUser::IUserServiceImpl> implementation);

} // namespace KelmarUserTransport
