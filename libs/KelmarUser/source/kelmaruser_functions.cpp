#include "KelmarUser_Functions.h"

#include "KelmarUser_Resources.h"
#include "kelmaruser_model.h"
#include <vosk_SnapshotIterator.h>

#include <vosk_ServiceEnvironment.h>

namespace KelmarUser {

namespace {

template <class Traits, class From, class To>
vosk::IteratorT_<To> Adapt(const vosk::IteratorT_<From>& it)
{
    if (it.IsEmpty())
        return vosk::IteratorT_<To>();
    return vosk::IteratorT_<To>(vosk::IteratorAdapterT<vosk::IteratorT_<From>, To, Traits>(it));
}

Holdwell::CoPtr<IUser> FindUser(const UserServicePtrC& service, const UserID& id)
{
    Holdwell::CoPtr<IUser> user;
    service->FindUserByID(id, user);
    return user;
}

Holdwell::CoPtr<IGroup> FindGroup(const UserServicePtrC& service, const GroupID& id)
{
    Holdwell::CoPtr<IGroup> group;
    service->FindGroupByID(id, group);
    return group;
}

StringW TrimBlanks(const StringW& text)
{
    int first = 0, last = text.Length();
    while (first < last && text.c_str()[first] == u' ')
        ++first;
    while (last > first && text.c_str()[last - 1] == u' ')
        --last;
    return StringW(text.c_str() + first, last - first);
}

} // namespace

Holdwell::CoPtr<IUserService> CreateUserService(vosk::IServiceEnvironment* environment,
                                                Holdwell::CoPtr<IUserServiceImpl> impl)
{
    const Holdwell::CoPtr<Private::UserService> service(
        new Holdwell::UnknownImplT<Private::UserService>(environment, std::move(impl)));
    return Holdwell::CoPtr<IUserService>(service.Get(), true);
}

Holdwell::CoPtr<IUser> GetClientUser(vosk::IServiceEnvironment* environment)
{
    const UserID id = environment->GetService<IClientAgent>()->GetClientUserID();
    const UserServicePtrC service(environment->GetService<IUserService>());
    return FindUser(service, id);
}

UserID GetCurrentUserID(const UserServicePtrC& service)
{
    const Holdwell::CoPtr<IUser> user = service->GetCurrentUser();
    return user ? user->GetUserID() : UserID();
}

StringW GetCurrentUserName(const UserServicePtrC& service)
{
    const Holdwell::CoPtr<IUser> user = service->GetCurrentUser();
    return user ? user->GetName() : StringW();
}

bool CurrentUserIsAdmin(const UserServicePtrC& service)
{
    return UserIsAdmin(service, GetCurrentUserID(service));
}

void RemoveUserFromGroup(const UserServicePtrC& service, const UserID& userID, const GroupID& groupID)
{
    const Holdwell::CoPtr<IUser> user = FindUser(service, userID);
    if (!user)
        return;
    if (const Holdwell::CoPtr<IGroup> group = FindGroup(service, groupID))
        group->RemoveUser(user);
}

vosk::IteratorT_<GroupID> GetGroupIDs(const UserServicePtrC& service)
{
    return Adapt<IteratorAdapterTraits_GroupToGroupID, Holdwell::CoPtr<IGroup>, GroupID>(
        service->GetGroups());
}

vosk::IteratorT_<GroupID> GetGroupIDsForUser(const UserServicePtrC& service, const UserID& id)
{
    const Holdwell::CoPtr<IUser> user = FindUser(service, id);
    if (!user)
        return vosk::IteratorT_<GroupID>();
    return Adapt<IteratorAdapterTraits_GroupToGroupID, Holdwell::CoPtr<IGroup>, GroupID>(user->GetGroups());
}

vosk::IteratorT_<StringW> GetGroupNames(const UserServicePtrC& service)
{
    return Adapt<IteratorAdapterTraits_GroupToName, Holdwell::CoPtr<IGroup>, StringW>(service->GetGroups());
}

vosk::IteratorT_<StringW> GetGroupNamesForUser(const UserServicePtrC& service, const UserID& id)
{
    const Holdwell::CoPtr<IUser> user = FindUser(service, id);
    if (!user)
        return vosk::IteratorT_<StringW>();
    return Adapt<IteratorAdapterTraits_GroupToName, Holdwell::CoPtr<IGroup>, StringW>(user->GetGroups());
}

vosk::IteratorT_<UserID> GetUserIDs(const UserServicePtrC& service)
{
    return Adapt<IteratorAdapterTraits_UserToUserID, Holdwell::CoPtr<IUser>, UserID>(service->GetUsers());
}

vosk::IteratorT_<UserID> GetUserIDsForGroup(const UserServicePtrC& service, const GroupID& id)
{
    const Holdwell::CoPtr<IGroup> group = FindGroup(service, id);
    if (!group)
        return vosk::IteratorT_<UserID>();
    return Adapt<IteratorAdapterTraits_UserToUserID, Holdwell::CoPtr<IUser>, UserID>(group->GetUsers());
}

vosk::IteratorT_<StringW> GetUserNames(const UserServicePtrC& service)
{
    return Adapt<IteratorAdapterTraits_UserToName, Holdwell::CoPtr<IUser>, StringW>(service->GetUsers());
}

vosk::IteratorT_<StringW> GetUserNamesForGroup(const UserServicePtrC& service, const GroupID& id)
{
    const Holdwell::CoPtr<IGroup> group = FindGroup(service, id);
    if (!group)
        return vosk::IteratorT_<StringW>();
    return Adapt<IteratorAdapterTraits_UserToName, Holdwell::CoPtr<IUser>, StringW>(group->GetUsers());
}

UserID GetRepresentedUser(const UserServicePtrC& service, const UserID& id)
{
    const Holdwell::CoPtr<IUser> user = FindUser(service, id);
    if (!user)
        return id;
    const Holdwell::CoPtr<IUser> represented = user->GetRepresentedUser();
    return represented ? represented->GetUserID() : id;
}

bool VisitActingUser(const UserServicePtrC& service, const UserID& id, IActingUserVisitor& visitor)
{
    void* own = nullptr;
    if (const_cast<IUserService*>(service.Get())->QueryInterface(uuidT<Private::UserService>::uuid(), &own) >=
            0 &&
        own) {
        const Holdwell::CoPtr<Private::UserService> held(static_cast<Private::UserService*>(own));
        return held->VisitActingUser_(id, visitor);
    }
    const UserID acting = GetRepresentedUser(service, id);
    if (!UserExists(service, acting))
        return false;
    if (!visitor.User(acting.Get(), UserIsAdmin(service, acting)))
        return true;
    for (auto it = GetGroupIDsForUser(service, acting); !it.AtEnd(); it.Next())
        if (!visitor.Group(it.c_At().Get()))
            break;
    return true;
}

StringW GetUserDescr(const UserServicePtrC& service, const UserID& id)
{
    if (id.Get().IsEmpty())
        return Private::LoadStringW(Private::IDS_CURRENT_USER, "IDS_CURRENT_USER");
    StringW name;
    if (!UserIDToName(service, id, name) || name.IsEmpty())
        return TrimBlanks(id.Get());
    return TrimBlanks(name);
}

bool GroupExists(const UserServicePtrC& service, const GroupID& id)
{
    return !FindGroup(service, id).IsNull();
}

bool GroupIDToName(const UserServicePtrC& service, const GroupID& id, StringW& name)
{
    const Holdwell::CoPtr<IGroup> group = FindGroup(service, id);
    name = group ? group->GetName() : StringW();
    return !group.IsNull();
}

bool GroupNameToID(const UserServicePtrC& service, const StringW& name, GroupID& id)
{
    Holdwell::CoPtr<IGroup> group;
    service->FindGroupByName(name, group);
    id = group ? group->GetGroupID() : GroupID();
    return !group.IsNull();
}

void SetGroupsForUser(const UserServicePtrC& service, const UserID& id, vosk::IteratorT_<GroupID> groups)
{
    if (const Holdwell::CoPtr<IUser> user = FindUser(service, id))
        user->SetGroups(std::move(groups));
}

void SetGroupsForUser(const UserServicePtrC& service, const UserID& id, vosk::IteratorT_<StringW> groupNames)
{
    const Holdwell::CoPtr<IUser> user = FindUser(service, id);
    if (!user)
        return;
    std::vector<GroupID> ids;
    for (; !groupNames.AtEnd(); groupNames.Next()) {
        GroupID groupID;
        if (GroupNameToID(service, groupNames.c_At(), groupID))
            ids.push_back(groupID);
    }
    user->SetGroups(vosk::MakeSnapshotIterator(std::move(ids)));
}

bool UserBelongsToGroup(const UserServicePtrC& service, const UserID& userID, const GroupID& groupID)
{
    const Holdwell::CoPtr<IUser> user = FindUser(service, userID);
    return user && user->BelongsToGroup(groupID);
}

bool UserExists(const UserServicePtrC& service, const UserID& id)
{
    return !FindUser(service, id).IsNull();
}

bool UserIDToName(const UserServicePtrC& service, const UserID& id, StringW& name)
{
    const Holdwell::CoPtr<IUser> user = FindUser(service, id);
    name = user ? user->GetName() : StringW();
    return !user.IsNull();
}

bool UserIsAdmin(const UserServicePtrC& service, const UserID& id)
{
    const Holdwell::CoPtr<IUser> user = FindUser(service, id);
    return user && user->IsAdmin();
}

bool UserNameToID(const UserServicePtrC& service, const StringW& name, UserID& id)
{
    Holdwell::CoPtr<IUser> user;
    service->FindUserByName(name, user);
    id = user ? user->GetUserID() : UserID();
    return !user.IsNull();
}

} // namespace KelmarUser
