// The settings front end over the common and the user's singular storage.
#include <kelmarstorage_storage.h>

#include <Faulter_Errors.h>
#include <Textura_Compare.h>

namespace KelmarStorage {

namespace {

// Serves settings from two singular storages that share one path: the user's own, and a common one
// kept under an empty user ID. GetStorageItem finds or makes each of them on demand and keeps it
// in a member, so later calls work on the same object. Reads given no storage type ask the user's
// storage first and then the common one, while writes given no type go to the user's. Equality of
// a new value with the common one is judged on text, in the form in which SingularStorage stores
// it. Changes stay in the documents until Save, or a form placement stored with its save flag,
// writes them out.
constexpr const char* kFile = "source\\kelmarstorage_storage";

using String = Storage::String;

} // namespace

// Keeps the arguments only. Neither storage is looked up until GetStorageItem first needs it, so
// building this object runs no query.
Storage::Storage(const EnvironmentPtrC& environment, const String& path, const UserID& userID)
    : m_pEnvironment(environment), m_Path(path), m_UserID(userID)
{
    // Finding and creating both go through the environment, so a null one is refused here and not
    // at some later first use.
    if (m_pEnvironment.IsNull())
        Faulter::ThrowAssertException("!pEnv.IsEmpty()", kFile, __LINE__);
}

Storage::~Storage() = default;

StoragePtr Storage::Create(const EnvironmentPtrC& environment, const String& path, const UserID& userID)
{
    return StoragePtr(new Holdwell::AutoObject<Storage, Holdwell::RefObject>(environment, path, userID));
}

// ---- the singular storages --------------------------------------------------------------------

SingularStoragePtrC Storage::GetStorageItem(StorageType type, bool create) const
{
    // Only stUser and stCommon name a single storage. Other types, stBoth among them, end in the
    // assertion, so callers must pick one of the two first.
    const bool user = type == stUser;
    if (!user && type != stCommon)
        Faulter::ThrowAssertException("stType == stCommon", kFile, __LINE__);
    // References to the members, not copies: the assignments below fill the cache of this object
    // even though the method is const.
    SingularStoragePtr& storage = user ? m_pUserStorage : m_pCommonStorage;
    bool& notLookedUp = user ? m_bUserStorageNotLookedUp : m_bCommonStorageNotLookedUp;
    // The common storage is the one stored under an empty user ID at the same path.
    const UserID userID = user ? m_UserID : UserID();
    // The store is searched once per type. After a miss the flag stays cleared, so later reads
    // cost no query, and a storage that someone else saves meanwhile is not noticed by this
    // object.
    if (storage.IsNull() && notLookedUp) {
        // Cleared before the search, so a Find that throws is not repeated by the next call
        // either.
        notLookedUp = false;
        storage = SingularStorage::Find(m_pEnvironment, m_Path, userID, false);
    }
    // Creation comes after the lookup, so an existing storage is used before a second one is made
    // for the same user and path. An earlier miss does not prevent it.
    if (storage.IsNull() && create)
        storage = SingularStorage::Create(m_pEnvironment, m_Path, userID);
    return storage;
}

SingularStoragePtr Storage::GetStorageItem(StorageType type, bool create)
{
    // Called for its effect on the members. The const version does the checks, the lookup and the
    // creation; the line after it hands out the member as a pointer that allows changes.
    static_cast<const Storage*>(this)->GetStorageItem(type, create);
    return type == stUser ? m_pUserStorage : m_pCommonStorage;
}

// Chooses a whole storage, not a setting: once the user has a storage, the common one is not
// considered. With create set, the user's storage is made when missing, so the common one is
// returned only for create == false.
SingularStoragePtrC Storage::GetPreferredStorage(bool create) const
{
    const SingularStoragePtrC storage = GetStorageItem(stUser, create);
    return storage.IsNull() ? GetStorageItem(stCommon, create) : storage;
}

SingularStoragePtr Storage::GetPreferredStorage(bool create)
{
    const SingularStoragePtr storage = GetStorageItem(stUser, create);
    return storage.IsNull() ? GetStorageItem(stCommon, create) : storage;
}

SingularStoragePtr Storage::GetUserStorage(bool create)
{
    return GetStorageItem(stUser, create);
}

SingularStoragePtrC Storage::GetUserStorage(bool create) const
{
    return GetStorageItem(stUser, create);
}

// Returns the member as it stands, with no lookup and no creation. It is null until a call of
// GetStorageItem for stCommon has filled it.
SingularStoragePtr Storage::GetCommonStorage()
{
    return m_pCommonStorage;
}

SingularStoragePtrC Storage::GetCommonStorage() const
{
    return m_pCommonStorage;
}

// Maps the script's numbers: 1 is common, 2 is both, and 0 or another number is the user's. The
// result stBoth does not name one storage, so GetStorageItem refuses it.
Storage::StorageType Storage::TranslateStorageType(ScriptStorageType type) const
{
    switch (static_cast<int>(type)) {
    case 1:
        return stCommon;
    case 2:
        return stBoth;
    default:
        return stUser;
    }
}

// ---- reads --------------------------------------------------------------------------------

template <class V>
void Storage::GetWithFallback_(const String& path, const String& name, V& value, const V& defaultValue) const
{
    // The order sets the precedence: a value of the user hides the common one.
    for (const StorageType type : {stUser, stCommon}) {
        const SingularStoragePtrC storage = GetStorageItem(type, false);
        // Presence is asked separately because GetProperty returns the default for a missing
        // setting and so could not tell a miss from a hit.
        if (!storage.IsNull() && storage->ContainsProperty(path, name)) {
            // The first storage holding the setting decides, even if its text cannot be read as V.
            // With an unreadable user text, a common "5" and a default of 1, an int read gives 1,
            // not 5.
            storage->GetProperty(path, name, value, defaultValue);
            return;
        }
    }
    value = defaultValue;
}

void Storage::GetProperty(const String& path, const String& name, float& value, float defaultValue) const
{
    GetWithFallback_(path, name, value, defaultValue);
}

void Storage::GetProperty(const String& path, const String& name, double& value, double defaultValue) const
{
    GetWithFallback_(path, name, value, defaultValue);
}

void Storage::GetProperty(const String& path, const String& name, bool& value, bool defaultValue) const
{
    GetWithFallback_(path, name, value, defaultValue);
}

void Storage::GetProperty(const String& path, const String& name, int& value, int defaultValue) const
{
    GetWithFallback_(path, name, value, defaultValue);
}

void Storage::GetProperty(const String& path, const String& name, short& value, short defaultValue) const
{
    GetWithFallback_(path, name, value, defaultValue);
}

void Storage::GetProperty(const String& path, const String& name, long& value, long defaultValue) const
{
    GetWithFallback_(path, name, value, defaultValue);
}

void Storage::GetProperty(const String& path, const String& name, Chronel::DateTime& value,
                          const Chronel::DateTime& defaultValue) const
{
    GetWithFallback_(path, name, value, defaultValue);
}

void Storage::GetProperty(const String& path, const String& name, String& value,
                          const String& defaultValue) const
{
    GetWithFallback_(path, name, value, defaultValue);
}

// Reads just the storage the type selects. A setting missing there gives the default, without a
// second look in the other storage.
void Storage::GetProperty(const String& path, const String& name, String& value, const String& defaultValue,
                          ScriptStorageType type) const
{
    const SingularStoragePtrC storage = GetStorageItem(TranslateStorageType(type), false);
    if (storage.IsNull())
        value = defaultValue;
    else
        storage->GetProperty(path, name, value, defaultValue);
}

String Storage::GetRootProperty(const String& name, const String& defaultValue) const
{
    String value;
    // An empty path leads to the root block, which is where root properties live.
    GetProperty(String(), name, value, defaultValue);
    return value;
}

void Storage::GetProperties(const String& path, PropertyMap& properties, ScriptStorageType type) const
{
    GetProperties(path, properties, TranslateStorageType(type));
}

// Without a storage the map keeps what the caller put in it, while an existing storage clears the
// map before filling it.
void Storage::GetProperties(const String& path, PropertyMap& properties, StorageType type) const
{
    const SingularStoragePtrC storage = GetStorageItem(type, false);
    if (!storage.IsNull())
        storage->GetProperties(path, properties);
}

bool Storage::ContainsProperty(const String& path, const String& name, ScriptStorageType type) const
{
    // Works on the raw number because TranslateStorageType would give stBoth for 2, which
    // GetStorageItem refuses. Here 0 asks the user's storage, 1 the common one, 2 either of them,
    // and other numbers give false.
    const int raw = static_cast<int>(type);
    if (raw == 0 || raw == 2) {
        const SingularStoragePtrC user = GetStorageItem(stUser, false);
        if (!user.IsNull() && user->ContainsProperty(path, name))
            return true;
    }
    if (raw == 1 || raw == 2) {
        const SingularStoragePtrC common = GetStorageItem(stCommon, false);
        return !common.IsNull() && common->ContainsProperty(path, name);
    }
    return false;
}

// ---- writes -------------------------------------------------------------------------------

int Storage::CompareValues(const String& text, float value)
{
    // The number is turned into text by the same ToText that SetProperty stores with, so equality
    // means the stored text would be the same. A change to ToText changes this test too.
    return CompareValues(text, SingularStorage::ToText(value));
}

int Storage::CompareValues(const String& text, double value)
{
    return CompareValues(text, SingularStorage::ToText(value));
}

int Storage::CompareValues(const String& text, bool value)
{
    return CompareValues(text, SingularStorage::ToText(value));
}

int Storage::CompareValues(const String& text, int value)
{
    return CompareValues(text, SingularStorage::ToText(value));
}

int Storage::CompareValues(const String& text, short value)
{
    return CompareValues(text, SingularStorage::ToText(value));
}

int Storage::CompareValues(const String& text, long value)
{
    return CompareValues(text, SingularStorage::ToText(value));
}

int Storage::CompareValues(const String& text, const Chronel::DateTime& value)
{
    return CompareValues(text, SingularStorage::ToText(value));
}

int Storage::CompareValues(const String& text, const String& value)
{
    // An exact comparison of the characters, where 0 means equal. The other overloads end here.
    return Textura::StrCompareBinary(text.c_str(), text.Length(), value.c_str(), value.Length());
}

template <class V>
void Storage::Set_(const String& path, const String& name, const V& value, StorageType type)
{
    // Only writes for the user are compared with the common value. A write to the common storage
    // leaves a differing user value in place, and that value goes on hiding it in reads.
    if (type == stUser) {
        const SingularStoragePtr common = GetStorageItem(stCommon, false);
        if (!common.IsNull() && common->ContainsProperty(path, name)) {
            String text;
            common->GetProperty(path, name, text, String());
            // With a common "800" and a user's "900", setting 800 removes the user's "900", and
            // reads then find the common "800". Setting 801 fails this test and stores "801" for
            // the user.
            if (CompareValues(text, value) == 0) {
                // The common value serves the user: the user keeps no copy of it.
                const SingularStoragePtr user = GetStorageItem(stUser, false);
                // The shortcut applies to an existing user storage. When there is none, control
                // goes on below, which creates it and writes the value there.
                if (!user.IsNull() && common->ContainsProperty(path, name)) {
                    // From here on the user follows the common setting, including later changes to
                    // it.
                    user->DeleteProperty(path, name);
                    return;
                }
            }
        }
    }
    // Creates the storage on its first write, so a null pointer after this call is an error and
    // not a missing storage.
    const SingularStoragePtr pStorage = GetStorageItem(type, true);
    if (pStorage.IsNull())
        Faulter::ThrowAssertException("!pStorage.IsEmpty()", kFile, __LINE__);
    pStorage->SetProperty(path, name, value);
}

void Storage::SetProperty(const String& path, const String& name, float value)
{
    Set_(path, name, value, stUser);
}

void Storage::SetProperty(const String& path, const String& name, double value)
{
    Set_(path, name, value, stUser);
}

void Storage::SetProperty(const String& path, const String& name, bool value)
{
    Set_(path, name, value, stUser);
}

void Storage::SetProperty(const String& path, const String& name, int value)
{
    Set_(path, name, value, stUser);
}

void Storage::SetProperty(const String& path, const String& name, short value)
{
    Set_(path, name, value, stUser);
}

void Storage::SetProperty(const String& path, const String& name, long value)
{
    Set_(path, name, value, stUser);
}

void Storage::SetProperty(const String& path, const String& name, const Chronel::DateTime& value)
{
    Set_(path, name, value, stUser);
}

void Storage::SetProperty(const String& path, const String& name, const String& value)
{
    Set_(path, name, value, stUser);
}

void Storage::SetProperty(const String& path, const String& name, float value, StorageType type)
{
    Set_(path, name, value, type);
}

void Storage::SetProperty(const String& path, const String& name, double value, StorageType type)
{
    Set_(path, name, value, type);
}

void Storage::SetProperty(const String& path, const String& name, bool value, StorageType type)
{
    Set_(path, name, value, type);
}

void Storage::SetProperty(const String& path, const String& name, int value, StorageType type)
{
    Set_(path, name, value, type);
}

void Storage::SetProperty(const String& path, const String& name, short value, StorageType type)
{
    Set_(path, name, value, type);
}

void Storage::SetProperty(const String& path, const String& name, long value, StorageType type)
{
    Set_(path, name, value, type);
}

void Storage::SetProperty(const String& path, const String& name, const Chronel::DateTime& value,
                          StorageType type)
{
    Set_(path, name, value, type);
}

void Storage::SetProperty(const String& path, const String& name, const String& value, StorageType type)
{
    Set_(path, name, value, type);
}

void Storage::SetProperty(const String& path, const String& name, const String& value, ScriptStorageType type)
{
    Set_(path, name, value, TranslateStorageType(type));
}

void Storage::SetRootProperty(const String& name, const String& value)
{
    Set_(String(), name, value, stUser);
}

void Storage::SetRootProperty(const String& name, const String& value, StorageType type)
{
    Set_(String(), name, value, type);
}

// ---- deletes ------------------------------------------------------------------------------

void Storage::DeleteProperty(const String& path, const String& name)
{
    // Removes the user's value only. A common value of the same name then shows through in reads.
    DeleteProperty(path, name, stUser);
}

void Storage::DeleteProperty(const String& path, const String& name, StorageType type)
{
    const SingularStoragePtr storage = GetStorageItem(type, false);
    if (!storage.IsNull())
        storage->DeleteProperty(path, name);
}

void Storage::DeleteProperty(const String& path, const String& name, ScriptStorageType type)
{
    DeleteProperty(path, name, TranslateStorageType(type));
}

void Storage::DeleteRootProperty(const String& name, StorageType type)
{
    const SingularStoragePtr storage = GetStorageItem(type, false);
    // The null block stands for the root block. Its type also selects the overload taking a name
    // and a block, not the one taking a path and a name.
    if (!storage.IsNull())
        storage->DeleteProperty(name, SingularStorage::BlockPtr());
}

// ---- placement ----------------------------------------------------------------------------

bool Storage::LoadFormPlacement_(const String& path, const FormPtr& form, FormPlacementEnum what)
{
    // The user's storage answers false when it has no block at the path, and only then is the
    // common one asked. True means that one of them had the block.
    const SingularStoragePtr user = GetStorageItem(stUser, false);
    if (!user.IsNull() && user->LoadFormPlacement_(path, form, what))
        return true;
    const SingularStoragePtr common = GetStorageItem(stCommon, false);
    return !common.IsNull() && common->LoadFormPlacement_(path, form, what);
}

void Storage::StoreFormPlacement_(const String& path, const FormPtr& form, FormPlacementEnum what, bool save)
{
    // With create set the user's storage is made if needed, so the result is used without a null
    // test.
    GetPreferredStorage(true)->StoreFormPlacement_(path, form, what, save);
}

void Storage::LoadControlPlacement_(const String& path, const ControlPtr& control, bool withVisibility)
{
    // One storage is chosen for the whole control: if the user has a storage, settings missing in
    // it keep the control's current values and are not taken from the common one.
    const SingularStoragePtr storage = GetPreferredStorage(false);
    if (!storage.IsNull())
        storage->LoadControlPlacement_(path, control, withVisibility);
}

void Storage::StoreControlPlacement_(const String& path, const ControlPtr& control)
{
    GetPreferredStorage(true)->StoreControlPlacement_(path, control);
}

// ---- saving and reloading -----------------------------------------------------------------

void Storage::Save(Markwell::XMLEncoding encoding)
{
    // Goes through the members directly, so a storage that was not used so far is neither looked
    // up nor created just to be saved.
    for (const SingularStoragePtr& storage : {m_pUserStorage, m_pCommonStorage}) {
        if (!storage.IsNull())
            storage->Save(encoding);
    }
}

void Storage::Save()
{
    Save(Markwell::XMLUTF8);
}

void Storage::Reload(StorageType type)
{
    // May run the first lookup of this storage. If none exists there is nothing to reread, and
    // none is created.
    const SingularStoragePtr storage = GetStorageItem(type, false);
    if (!storage.IsNull())
        storage->Reload();
}

void Storage::Revert(StorageType type)
{
    const SingularStoragePtr storage = GetStorageItem(type, false);
    // Unlike Reload, SingularStorage::Revert rereads the document only when it has unsaved
    // changes.
    if (!storage.IsNull())
        storage->Revert();
}

} // namespace KelmarStorage
