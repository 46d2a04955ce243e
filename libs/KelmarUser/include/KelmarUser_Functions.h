// The everyday questions about users and groups, one call each, and the factory of
// the user service. Each function works through the service's interfaces only and
// takes no lock of its own: a function that makes several calls is not atomic.
// Unknown ids and names are no errors: the answer is false, empty, or an empty
// iterator. The iterators of ids and names keep the service locked until their last
// copy is released (the empty ones hold no lock).
#pragma once

#include "KelmarUser_Digest.h"
#include "KelmarUser_Interfaces.h"

#include <vosk_Iterators.h>

namespace vosk {
struct IServiceEnvironment;
}

namespace KelmarUser {

// Presenting users and groups as their ids or names.
struct IteratorAdapterTraits_UserToUserID
{
    static UserID Convert(const Holdwell::CoPtr<IUser>& user) { return user->GetUserID(); }
};
struct IteratorAdapterTraits_UserToName
{
    static StringW Convert(const Holdwell::CoPtr<IUser>& user) { return user->GetName(); }
};
struct IteratorAdapterTraits_GroupToGroupID
{
    static GroupID Convert(const Holdwell::CoPtr<IGroup>& group) { return group->GetGroupID(); }
};
struct IteratorAdapterTraits_GroupToName
{
    static StringW Convert(const Holdwell::CoPtr<IGroup>& group) { return group->GetName(); }
};

using UserServicePtrC = Holdwell::CoPtrC<IUserService>;

// The user service over a back end. The environment is held without a reference and
// must outlive the service.
Holdwell::CoPtr<IUserService> CreateUserService(vosk::IServiceEnvironment* environment,
                                                Holdwell::CoPtr<IUserServiceImpl> impl);
// The user of the client the current call serves; empty when its id names no user.
Holdwell::CoPtr<IUser> GetClientUser(vosk::IServiceEnvironment* environment);

bool CurrentUserIsAdmin(const UserServicePtrC& service);
UserID GetCurrentUserID(const UserServicePtrC& service);
StringW GetCurrentUserName(const UserServicePtrC& service);

void RemoveUserFromGroup(const UserServicePtrC& service, const UserID& userID, const GroupID& groupID);

vosk::IteratorT_<GroupID> GetGroupIDs(const UserServicePtrC& service);
vosk::IteratorT_<GroupID> GetGroupIDsForUser(const UserServicePtrC& service, const UserID& id);
vosk::IteratorT_<StringW> GetGroupNames(const UserServicePtrC& service);
vosk::IteratorT_<StringW> GetGroupNamesForUser(const UserServicePtrC& service, const UserID& id);
vosk::IteratorT_<UserID> GetUserIDs(const UserServicePtrC& service);
vosk::IteratorT_<UserID> GetUserIDsForGroup(const UserServicePtrC& service, const GroupID& id);
vosk::IteratorT_<StringW> GetUserNames(const UserServicePtrC& service);
vosk::IteratorT_<StringW> GetUserNamesForGroup(const UserServicePtrC& service, const GroupID& id);

// The id under which the user acts: the represented user's, else the given id.
UserID GetRepresentedUser(const UserServicePtrC& service, const UserID& id);

// Told what an access check asks about the user under which another acts: first the
// user, then, unless User answered false, each of its groups until Group answers false.
struct IActingUserVisitor
{
    virtual bool User(const StringW& id, bool isAdmin) = 0;
    virtual bool Group(const StringW& groupID) = 0;

protected:
    ~IActingUserVisitor() = default;
};

// GetRepresentedUser, UserExists, UserIsAdmin and GetGroupIDsForUser in one call:
// false, and nothing visited, when the user under which `id` acts does not exist. The
// service of CreateUserService answers from one look-up under one lock held during
// the visit, without copying an id; another service answers through its interface.
bool VisitActingUser(const UserServicePtrC& service, const UserID& id, IActingUserVisitor& visitor);
// A text naming the user for display: "Current user" for the empty id, else the
// name, else the id, blanks trimmed from both ends.
StringW GetUserDescr(const UserServicePtrC& service, const UserID& id);

bool GroupExists(const UserServicePtrC& service, const GroupID& id);
bool GroupIDToName(const UserServicePtrC& service, const GroupID& id, StringW& name);
bool GroupNameToID(const UserServicePtrC& service, const StringW& name, GroupID& id);
void SetGroupsForUser(const UserServicePtrC& service, const UserID& id, vosk::IteratorT_<GroupID> groups);
// Names without a group are dropped.
void SetGroupsForUser(const UserServicePtrC& service, const UserID& id, vosk::IteratorT_<StringW> groupNames);
bool UserBelongsToGroup(const UserServicePtrC& service, const UserID& userID, const GroupID& groupID);
bool UserExists(const UserServicePtrC& service, const UserID& id);
bool UserIDToName(const UserServicePtrC& service, const UserID& id, StringW& name);
bool UserIsAdmin(const UserServicePtrC& service, const UserID& id);
bool UserNameToID(const UserServicePtrC& service, const StringW& name, UserID& id);

} // namespace KelmarUser
