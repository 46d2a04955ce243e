// What both halves of the transport agree on: the names of requests, parameters and
// results, and how a value that carries a set is read.
#pragma once

#include <Askwell_QueryParam.h>
#include <Askwell_RequestInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <ZEPT_Errors.h>
#include <ZEPT_TypeNames.h>
#include <ZEPT_Value.h>

namespace KelmarUserTransport {
namespace Private {

inline constexpr char16_t kCheckCredentials[] = u"CheckCredentials";
inline constexpr char16_t kLoadData[] = u"LoadData";
inline constexpr char16_t kLockEdit[] = u"LockEdit";
inline constexpr char16_t kSaveChanges[] = u"SaveChanges";
inline constexpr char16_t kSessionIDToUserName[] = u"SessionIDToUserName";
inline constexpr char16_t kUnLockEdit[] = u"UnLockEdit";

inline constexpr char16_t kUserName[] = u"UserName";
inline constexpr char16_t kPassword[] = u"Password";
inline constexpr char16_t kSessionID[] = u"SessionID";
inline constexpr char16_t kResult[] = u"Result";

inline constexpr char16_t kUsers[] = u"Users";
inline constexpr char16_t kGroups[] = u"Groups";
inline constexpr char16_t kUsersGroups[] = u"UsersGroups";
inline constexpr char16_t kCurrentUserID[] = u"CurrentUserID";
inline constexpr char16_t kTrustedUserMappings[] = u"TrustedUserMappings";
inline constexpr char16_t kRepresentedUserMappings[] = u"RepresentedUserMappings";

inline constexpr char16_t kDeletedRepresentedUserLinks[] = u"DeletedRepresentedUserLinks";
inline constexpr char16_t kDeletedTrustedUserLinks[] = u"DeletedTrustedUserLinks";
inline constexpr char16_t kDeletedUserGroupLinks[] = u"DeletedUserGroupLinks";
inline constexpr char16_t kDeletedUsers[] = u"DeletedUsers";
inline constexpr char16_t kDeletedGroups[] = u"DeletedGroups";
inline constexpr char16_t kDirtyUsers[] = u"DirtyUsers";
inline constexpr char16_t kDirtyGroups[] = u"DirtyGroups";
inline constexpr char16_t kInsertedUserGroupLinks[] = u"InsertedUserGroupLinks";
inline constexpr char16_t kInsertedTrustedUserLinks[] = u"InsertedTrustedUserLinks";
inline constexpr char16_t kInsertedRepresentedUserLinks[] = u"InsertedRepresentedUserLinks";

// A parameter or result as T; an absent value raises the null-value conversion error
// for every T (the values' own conversion would read it as the empty text).
template <class T>
T ValueOf(const Askwell::QueryValue& value)
{
    if (value.IsNull())
        ZEPT::ErrConvertNullVariant(ZEPT::TypeNameT<T>::Get().c_str());
    T converted{};
    ZEPT::Convert(converted, value);
    return converted;
}

// The set I a parameter or result carries: null for a value that holds no set (the
// form of an empty slot); the null-value conversion error for an absent value; the
// conversion error for a value that holds anything else.
template <class I>
Holdwell::CoPtr<I> SetOf(const Askwell::QueryValue& value)
{
    const char* typeName = ZEPT::TypeNameT<Holdwell::CoPtr<I>>::Get().c_str();
    if (value.IsNull())
        ZEPT::ErrConvertNullVariant(typeName);
    if (!ZEPT::CanConvert<Holdwell::CoPtr<IUnknown>>(value))
        ZEPT::ErrConvert(typeName, value.GetTypeName().c_str());
    Holdwell::CoPtr<IUnknown> object;
    ZEPT::ConvertOrEmpty(object, value);
    if (!object)
        return Holdwell::CoPtr<I>();
    const Holdwell::CoPtr<I> set = Askwell::ValueInterface<I>(value);
    if (!set)
        ZEPT::ErrConvert(typeName, value.GetTypeName().c_str());
    return set;
}

} // namespace Private
} // namespace KelmarUserTransport
