// The settings front end: the settings of one storage path for one user, kept in two
// singular storages of that path, the common one (empty user ID) and the user's.
//
// Reads take the user's value and fall back to the common one; writes go to the
// user's storage unless the caller names the common one, and a user value equal to
// the common value (in the stored text form, case included) removes the user's entry
// instead of being written. Each singular storage is looked up once, on the first
// operation that needs it, and created only by a write, a store of a placement or
// GetUserStorage(true). Nothing is saved until Save. The front end takes no lock of
// its own; each singular storage serialises its own operations.
//
// It is also the script storage of definition sets. Script storage types are read by
// value: 1 is the common storage, 2 both (ContainsProperty), any other the user's.
#pragma once

#include <kelmarstorage_singularstorage.h>

#include <Actwell_ScriptableObject.h>
#include <Holdwell_RefObject.h>

namespace KelmarStorage {

class StorageBase : public SingularStorageBase
{
public:
    enum StorageType
    {
        stUser = 0,
        stCommon = 1,
        // Both; only ContainsProperty reads it, no operation that selects one storage.
        stBoth = 2,
    };

    using SingularStorageBase::DeleteProperty;
    using SingularStorageBase::SetProperty;
    using SingularStorageBase::SetRootProperty;

    virtual void DeleteRootProperty(const String& name, StorageType type) = 0;
    virtual void DeleteProperty(const String& path, const String& name, StorageType type) = 0;
    virtual void SetProperty(const String& path, const String& name, float value, StorageType type) = 0;
    virtual void SetProperty(const String& path, const String& name, double value, StorageType type) = 0;
    virtual void SetProperty(const String& path, const String& name, bool value, StorageType type) = 0;
    virtual void SetProperty(const String& path, const String& name, int value, StorageType type) = 0;
    virtual void SetProperty(const String& path, const String& name, short value, StorageType type) = 0;
    virtual void SetProperty(const String& path, const String& name, long value, StorageType type) = 0;
    virtual void SetProperty(const String& path, const String& name, const Chronel::DateTime& value,
                             StorageType type) = 0;
    virtual void SetProperty(const String& path, const String& name, const String& value,
                             StorageType type) = 0;
    virtual void SetRootProperty(const String& name, const String& value, StorageType type) = 0;
};

class Storage;
using StoragePtr = Holdwell::AutoPtr<Storage>;
using StoragePtrC = Holdwell::AutoPtrC<Storage>;

class Storage : public StorageBase, public Actwell::ScriptStorage
{
public:
    using String = Textura::StringT<char16_t>;
    using UserID = KelmarUser::UserID;
    using EnvironmentPtrC = SingularStorage::EnvironmentPtrC;
    using PropertyMap = SingularStorage::PropertyMap;
    using ScriptStorageType = Actwell::ScriptStorageType;

    // The environment must not be empty.
    Storage(const EnvironmentPtrC& environment, const String& path, const UserID& userID);
    ~Storage() override;

    // A new counted storage.
    static StoragePtr Create(const EnvironmentPtrC& environment, const String& path, const UserID& userID);

    // ---- reads: the user's value, else the common one, else the default
    void GetProperty(const String& path, const String& name, float& value, float defaultValue) const override;
    void GetProperty(const String& path, const String& name, double& value,
                     double defaultValue) const override;
    void GetProperty(const String& path, const String& name, bool& value, bool defaultValue) const override;
    void GetProperty(const String& path, const String& name, int& value, int defaultValue) const override;
    void GetProperty(const String& path, const String& name, short& value, short defaultValue) const override;
    void GetProperty(const String& path, const String& name, long& value, long defaultValue) const override;
    void GetProperty(const String& path, const String& name, Chronel::DateTime& value,
                     const Chronel::DateTime& defaultValue) const override;
    void GetProperty(const String& path, const String& name, String& value,
                     const String& defaultValue) const override;
    // From the one storage of the type, without fallback.
    void GetProperty(const String& path, const String& name, String& value, const String& defaultValue,
                     ScriptStorageType type) const override;
    String GetRootProperty(const String& name, const String& defaultValue) const override;
    // The storage's settings at the path; without the storage the map stays as it was.
    void GetProperties(const String& path, PropertyMap& properties, ScriptStorageType type) const override;
    void GetProperties(const String& path, PropertyMap& properties, StorageType type) const;
    bool ContainsProperty(const String& path, const String& name, ScriptStorageType type) const override;

    // ---- writes (to the user's storage unless a type is named)
    void SetProperty(const String& path, const String& name, float value) override;
    void SetProperty(const String& path, const String& name, double value) override;
    void SetProperty(const String& path, const String& name, bool value) override;
    void SetProperty(const String& path, const String& name, int value) override;
    void SetProperty(const String& path, const String& name, short value) override;
    void SetProperty(const String& path, const String& name, long value) override;
    void SetProperty(const String& path, const String& name, const Chronel::DateTime& value) override;
    void SetProperty(const String& path, const String& name, const String& value) override;
    void SetProperty(const String& path, const String& name, float value, StorageType type) override;
    void SetProperty(const String& path, const String& name, double value, StorageType type) override;
    void SetProperty(const String& path, const String& name, bool value, StorageType type) override;
    void SetProperty(const String& path, const String& name, int value, StorageType type) override;
    void SetProperty(const String& path, const String& name, short value, StorageType type) override;
    void SetProperty(const String& path, const String& name, long value, StorageType type) override;
    void SetProperty(const String& path, const String& name, const Chronel::DateTime& value,
                     StorageType type) override;
    void SetProperty(const String& path, const String& name, const String& value, StorageType type) override;
    void SetProperty(const String& path, const String& name, const String& value,
                     ScriptStorageType type) override;
    // A text literal is a text, not a truth value.
    void SetProperty(const String& path, const String& name, const char16_t* value)
    {
        SetProperty(path, name, String(value));
    }
    void SetRootProperty(const String& name, const String& value) override;
    void SetRootProperty(const String& name, const String& value, StorageType type) override;

    // ---- deletes: on the storage of the type when it exists; nothing is created
    void DeleteProperty(const String& path, const String& name) override;
    void DeleteProperty(const String& path, const String& name, StorageType type) override;
    void DeleteProperty(const String& path, const String& name, ScriptStorageType type) override;
    void DeleteRootProperty(const String& name, StorageType type) override;

    // ---- placement: the user's, else the common one
    bool LoadFormPlacement_(const String& path, const FormPtr& form, FormPlacementEnum what) override;
    // Into the preferred storage, created when needed.
    void StoreFormPlacement_(const String& path, const FormPtr& form, FormPlacementEnum what,
                             bool save) override;
    // From the preferred storage only, not created.
    void LoadControlPlacement_(const String& path, const ControlPtr& control, bool withVisibility) override;
    void StoreControlPlacement_(const String& path, const ControlPtr& control) override;

    // ---- saving and reloading; only storages already held
    // The user's storage, then the common one.
    void Save(Markwell::XMLEncoding encoding) override;
    // In UTF-8.
    void Save() override;
    void Reload(StorageType type);
    void Revert(StorageType type);

    // ---- the singular storages
    SingularStoragePtr GetUserStorage(bool create);
    SingularStoragePtrC GetUserStorage(bool create) const;
    // As held, without a look-up.
    SingularStoragePtr GetCommonStorage();
    SingularStoragePtrC GetCommonStorage() const;
    UserID GetUserID() const { return m_UserID; }
    // The storage of stUser or stCommon, looked up once and created when asked;
    // any other type fails the assertion "stType == stCommon".
    SingularStoragePtr GetStorageItem(StorageType type, bool create);
    SingularStoragePtrC GetStorageItem(StorageType type, bool create) const;
    // The user's storage, else the common one.
    SingularStoragePtr GetPreferredStorage(bool create);
    SingularStoragePtrC GetPreferredStorage(bool create) const;
    StorageType TranslateStorageType(ScriptStorageType type) const;
    // 0 when the stored text equals the value's stored text form, exactly.
    static int CompareValues(const String& text, float value);
    static int CompareValues(const String& text, double value);
    static int CompareValues(const String& text, bool value);
    static int CompareValues(const String& text, int value);
    static int CompareValues(const String& text, short value);
    static int CompareValues(const String& text, long value);
    static int CompareValues(const String& text, const Chronel::DateTime& value);
    static int CompareValues(const String& text, const String& value);

private:
    template <class V>
    void GetWithFallback_(const String& path, const String& name, V& value, const V& defaultValue) const;
    template <class V>
    void Set_(const String& path, const String& name, const V& value, StorageType type);

    EnvironmentPtrC m_pEnvironment;
    String m_Path;
    // The look-ups are remembered by the const forms as well.
    mutable bool m_bUserStorageNotLookedUp = true;
    mutable bool m_bCommonStorageNotLookedUp = true;
    UserID m_UserID;
    mutable SingularStoragePtr m_pUserStorage;
    mutable SingularStoragePtr m_pCommonStorage;
};

} // namespace KelmarStorage
