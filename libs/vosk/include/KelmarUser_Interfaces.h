// The user service and what it is made of: users, groups, the back end that stores
// them, the rows in which they travel, the listeners told of saved changes, and the
// client agent through which the service learns who the client of the current call
// is.
//
// Ids compare exactly; user and group names compare ignoring letter case. Users and
// groups are held by their service; every change made through them is recorded in
// the service's pending changes and handed to the back end at the outermost commit.
#pragma once

#include "KelmarUser_IDs.h"

#include <Holdwell_CoPtr.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>

#include <platform/com.h>

namespace ZEPT {
struct IProperties;
}
namespace Askwell {
struct IDataset;
struct IStringset;
} // namespace Askwell

namespace KelmarUser {

using StringW = Textura::StringT<char16_t>;

struct IGroup;

struct IUser : public IUnknown
{
    virtual bool BelongsToGroup(const GroupID& id) const = 0;
    // Digests of the old and the new password under the current name.
    virtual void ChangePassword(const StringW& oldPassword, const StringW& newPassword) = 0;
    virtual StringW GetDescr() const = 0;
    virtual int GetGroupCount() const = 0;
    // Keeps the service locked until the last copy is released.
    virtual vosk::IteratorT_<Holdwell::CoPtr<IGroup>> GetGroups() const = 0;
    virtual StringW GetName() const = 0;
    // The user this one represents, or the user itself.
    virtual Holdwell::CoPtr<IUser> GetRepresentedUser() const = 0;
    // The user who represents this one, or the user itself.
    virtual Holdwell::CoPtr<IUser> GetRepresentingUser() const = 0;
    virtual vosk::IteratorT_<UserID> GetTrustedUserIDs() const = 0;
    virtual vosk::IteratorT_<UserID> GetTrustingUserIDs() const = 0;
    virtual UserID GetUserID() const = 0;
    virtual bool HasTrustedUsers() const = 0;
    virtual bool HasTrustingUsers() const = 0;
    virtual bool IsAdmin() const = 0;
    virtual bool IsModified() const = 0;
    virtual bool IsNew() const = 0;
    virtual bool IsRepresenting() const = 0;
    virtual void SetDescr(const StringW& descr) = 0;
    // Unknown group ids are skipped.
    virtual void SetGroups(vosk::IteratorT_<GroupID> ids) = 0;
    virtual void SetName(const StringW& name) = 0;
    // Without the old password: the old-password value becomes the digest of the
    // client's session id and the new digest.
    virtual void SetPassword(const StringW& newPassword) = 0;
    // This user comes to represent `user` (empty: nobody).
    virtual void SetRepresentedUser(Holdwell::CoPtr<IUser> user) = 0;
    virtual void SetRepresentedUserID(const UserID& id) = 0;
    // Unknown user ids are skipped.
    virtual void SetTrustedUserIDs(vosk::IteratorT_<UserID> ids) = 0;

protected:
    ~IUser() = default;
};

struct IGroup : public IUnknown
{
    virtual void AddUser(Holdwell::CoPtr<IUser> user) = 0;
    virtual StringW GetDescr() const = 0;
    virtual StringW GetName() const = 0;
    virtual GroupID GetGroupID() const = 0;
    // Keeps the service locked until the last copy is released.
    virtual vosk::IteratorT_<Holdwell::CoPtr<IUser>> GetUsers() const = 0;
    virtual bool IsModified() const = 0;
    virtual bool IsNew() const = 0;
    virtual void RemoveUser(Holdwell::CoPtr<IUser> user) = 0;
    virtual void SetDescr(const StringW& descr) = 0;
    virtual void SetName(const StringW& name) = 0;

protected:
    ~IGroup() = default;
};

using RowIterator = vosk::IteratorT_<Holdwell::CoPtrC<ZEPT::IProperties>>;

// The receiver of a back end's load. Rows (a property a row lacks reads as ""):
//   | operation                      | properties                                  |
//   | InsertUsers, InsertGroups      | "ID", "NAME", "DESCR"                       |
//   | InsertUsersGroups              | "USERID", "GROUPID"                         |
//   | InsertTrustedUserMappings      | "USERID", "TRUSTED_USERID"                  |
//   | InsertRepresentedUserMappings  | "REPRESENTING_USERID", "REPRESENTED_USERID" |
// Users and groups come before the rows that look them up by id.
struct IUserServiceDataInserter : public IUnknown
{
    virtual void InsertGroups(RowIterator rows) = 0;
    virtual void InsertRepresentedUserMappings(RowIterator rows) = 0;
    virtual void InsertTrustedUserMappings(RowIterator rows) = 0;
    virtual void InsertUsers(RowIterator rows) = 0;
    virtual void InsertUsersGroups(RowIterator rows) = 0;
    virtual void SetCurrentUserID(const UserID& id) = 0;

protected:
    ~IUserServiceDataInserter() = default;
};

// The pending changes, read by a back end's save. Rows, properties in this order:
//   | user row           | "UserID", "Name", "Descr", ["OldPassword", "NewPassword"], "IsNew" |
//   | group row          | "GroupID", "Name", "Descr", "IsNew"                                |
//   | membership row     | "UserID", "GroupID"                                                |
//   | trust row          | "TrustingUserID", "TrustedUserID"                                  |
//   | representation row | "RepresentingUserID", "RepresentedUserID"                          |
// Deleted users and groups are bare id strings. An empty set gives a null pointer.
struct IUserServiceDataIterator : public IUnknown
{
    virtual Holdwell::CoPtr<Askwell::IDataset> GetDeletedRepresentedUserLinks() = 0;
    virtual Holdwell::CoPtr<Askwell::IDataset> GetDeletedTrustedUserLinks() = 0;
    virtual Holdwell::CoPtr<Askwell::IDataset> GetDeletedUserGroupLinks() = 0;
    virtual Holdwell::CoPtr<Askwell::IStringset> GetDeletedUsers() = 0;
    virtual Holdwell::CoPtr<Askwell::IStringset> GetDeletedGroups() = 0;
    virtual Holdwell::CoPtr<Askwell::IDataset> GetDirtyGroups() = 0;
    virtual Holdwell::CoPtr<Askwell::IDataset> GetDirtyUsers() = 0;
    virtual Holdwell::CoPtr<Askwell::IDataset> GetInsertedRepresentedUserLinks() = 0;
    virtual Holdwell::CoPtr<Askwell::IDataset> GetInsertedTrustedUserLinks() = 0;
    virtual Holdwell::CoPtr<Askwell::IDataset> GetInsertedUserGroupLinks() = 0;

protected:
    ~IUserServiceDataIterator() = default;
};

// A store's side of the user service. LoadData, LockEdit, SaveChanges,
// SessionIDToUserName and UnLockEdit are called with the service locked.
struct IUserServiceImpl : public IUnknown
{
    virtual bool CheckCredentials(const StringW& userName, const StringW& password) = 0;
    virtual void LoadData(IUserServiceDataInserter* inserter) = 0;
    // Raises when another client holds the edit lock.
    virtual void LockEdit() = 0;
    // Writes every pending change as one unit; raises when that fails.
    virtual void SaveChanges(IUserServiceDataIterator* changes) = 0;
    virtual bool SessionIDToUserName(const StringW& sessionID, StringW& userName) = 0;
    virtual void UnLockEdit() = 0;

protected:
    ~IUserServiceImpl() = default;
};

struct IUserService : public IUnknown
{
    virtual bool CheckCredentials(const StringW& userName, const StringW& password) const = 0;
    virtual Holdwell::CoPtr<IGroup> CreateGroup(const StringW& name, const StringW& descr) = 0;
    virtual Holdwell::CoPtr<IUser> CreateUser(const StringW& name, const StringW& descr,
                                              const StringW& password) = 0;
    virtual void DeleteGroup(const GroupID& id) = 0;
    virtual void DeleteUser(const UserID& id) = 0;
    virtual void DiscardCache() = 0;
    virtual bool FindGroupByID(const GroupID& id, Holdwell::CoPtr<IGroup>& group) const = 0;
    virtual bool FindGroupByName(const StringW& name, Holdwell::CoPtr<IGroup>& group) const = 0;
    virtual bool FindUserByID(const UserID& id, Holdwell::CoPtr<IUser>& user) const = 0;
    // FindUserByID and the found user's IsAdmin in one look-up; *isAdmin false when
    // no user has the id.
    virtual bool FindUserByIDWithAdmin(const UserID& id, Holdwell::CoPtr<IUser>& user,
                                       bool* isAdmin) const = 0;
    virtual bool FindUserByName(const StringW& name, Holdwell::CoPtr<IUser>& user) const = 0;
    virtual Holdwell::CoPtr<IUser> GetCurrentUser() const = 0;
    // The enumerations keep the service locked until their last copy is released.
    virtual vosk::IteratorT_<Holdwell::CoPtr<IGroup>> GetGroups() const = 0;
    virtual vosk::IteratorT_<UserID> GetTrustedUserIDs(const UserID& id) const = 0;
    virtual vosk::IteratorT_<UserID> GetTrustingUserIDs(const UserID& id) const = 0;
    virtual vosk::IteratorT_<Holdwell::CoPtr<IUser>> GetUsers() const = 0;
    virtual bool HasChanges() const = 0;
    virtual bool SessionIDToUserName(const StringW& sessionID, StringW& userName) const = 0;
    virtual bool HasTrustedUsers(const UserID& id) const = 0;
    virtual bool HasTrustingUsers(const UserID& id) const = 0;

protected:
    ~IUserService() = default;
};

// Implemented by listeners; told after a commit that saved changes.
struct IUserServiceEvents : public IUnknown
{
    virtual void UserServiceChanged() = 0;

protected:
    ~IUserServiceEvents() = default;
};

// Offered by a session's service environment beside its services.
struct IClientAgent : public IUnknown
{
    virtual bool IsClientAdmin() const = 0;
    virtual StringW GetClientSessionID() const = 0;
    virtual UserID GetClientUserID() const = 0;

protected:
    ~IClientAgent() = default;
};

// The network address of the client the calling thread serves, as text ("" on a thread
// that serves no client from the network). Offered by the environment of a server that
// clients reach over the network; the logon throttle counts failures per address.
struct IClientAddress : public IUnknown
{
    virtual StringW GetClientAddress() const = 0;

protected:
    ~IClientAddress() = default;
};

} // namespace KelmarUser

PLATFORM_DEFINE_UUID(KelmarUser::IUser, 0x09A21469, 0xBF9E, 0x493D, 0x87, 0x9E, 0xDB, 0x8E, 0xF8, 0x27, 0xB1,
                     0xAE);
PLATFORM_DEFINE_UUID(KelmarUser::IGroup, 0x507859E3, 0xC465, 0x4DE6, 0x83, 0x09, 0x10, 0x1E, 0xE1, 0x76, 0xD7,
                     0xA2);
PLATFORM_DEFINE_UUID(KelmarUser::IUserService, 0x6C633769, 0x2A7E, 0x4AC7, 0x98, 0x23, 0xCB, 0xDA, 0x54, 0x2B,
                     0xED, 0x77);
PLATFORM_DEFINE_UUID(KelmarUser::IUserServiceDataIterator, 0xBA1290DB, 0xDA33, 0x4CDE, 0x9B, 0xF6, 0x12, 0x03,
                     0x4A, 0x82, 0xF1, 0xF7);
PLATFORM_DEFINE_UUID(KelmarUser::IUserServiceDataInserter, 0xF28A6E7A, 0x4151, 0x4912, 0xA6, 0xE6, 0x1B, 0xB7,
                     0x41, 0x6A, 0x87, 0x95);
PLATFORM_DEFINE_UUID(KelmarUser::IUserServiceImpl, 0xA6534CB9, 0xBF38, 0x4082, 0xAB, 0x3E, 0x09, 0x7B, 0x31,
                     0x09, 0xC3, 0x1F);
PLATFORM_DEFINE_UUID(KelmarUser::IUserServiceEvents, 0xA4CE384B, 0x1654, 0x44DB, 0x9D, 0x66, 0x51, 0xD9, 0x11,
                     0xF1, 0x26, 0xFD);
PLATFORM_DEFINE_UUID(KelmarUser::IClientAgent, 0x3FCBCD1E, 0xB8A2, 0x4BF4, 0xA3, 0xE1, 0x5D, 0x06, 0x5F, 0x15,
                     0x9A, 0xEB);
PLATFORM_DEFINE_UUID(KelmarUser::IClientAddress, 0x6E0B8C41, 0x2D57, 0x4F3A, 0x9C, 0x1E, 0x83, 0x4A, 0xB2,
                     0x70, 0x5D, 0x16);
