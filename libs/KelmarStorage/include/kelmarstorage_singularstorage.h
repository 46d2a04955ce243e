// A singular storage: the settings of one user and one path (the storage's name),
// kept as one stored document of the session's built-in storage definition set.
//
// The document ("RootProp" of "OBJMODEL"):
//
//   RootProp   "User_ID", "Path" (how the storage is found), settings of the root
//     Prop_1   "Name", "Key", settings          one level of settings blocks
//       Prop_2 ...                               ... down to "Prop_15", the last
//
// A setting is a "Property" group of "PropName" and "PropValue" (text). Within one
// block the first group of a name is the setting; block and setting names compare
// exactly, case included. A settings block's "Key" holds its block key from the ninth
// character on. Paths name blocks by their names separated by "/"; the empty path is
// the root block. Creating reads a path leniently (blanks around names and empty
// components are ignored), finding reads it as written, and a component after an
// empty one is looked for below the root again.
//
// Every operation holds the storage's re-entrant mutex; the document is shared with
// the session's document pool, whose other users the mutex does not exclude. Reads
// and writes change the document in memory; Save stores it.
#pragma once

#include <kelmarstorage_formplacement.h>

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>
#include <kelmardoc_persistentdocument.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarUser_IDs.h>
#include <Loomer_MTRefObject.h>
#include <Textura_String.h>
#include <markwell_xmlencoding.h>
#include <vosk_Arrays.h>
#include <vosk_HashMaps.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarStorage {

// The settings interface that the singular storage and the front end share.
class SingularStorageBase : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;

    virtual ~SingularStorageBase() = default;

    virtual void DeleteProperty(const String& path, const String& name) = 0;
    virtual String GetRootProperty(const String& name, const String& defaultValue) const = 0;
    // The value at the path, or the default when the block, the setting or a
    // readable value is missing.
    virtual void GetProperty(const String& path, const String& name, float& value,
                             float defaultValue) const = 0;
    virtual void GetProperty(const String& path, const String& name, double& value,
                             double defaultValue) const = 0;
    virtual void GetProperty(const String& path, const String& name, bool& value,
                             bool defaultValue) const = 0;
    virtual void GetProperty(const String& path, const String& name, int& value, int defaultValue) const = 0;
    virtual void GetProperty(const String& path, const String& name, short& value,
                             short defaultValue) const = 0;
    virtual void GetProperty(const String& path, const String& name, long& value,
                             long defaultValue) const = 0;
    virtual void GetProperty(const String& path, const String& name, Chronel::DateTime& value,
                             const Chronel::DateTime& defaultValue) const = 0;
    virtual void GetProperty(const String& path, const String& name, String& value,
                             const String& defaultValue) const = 0;
    virtual void Save(Markwell::XMLEncoding encoding) = 0;
    // Creates the path's blocks when they are missing.
    virtual void SetProperty(const String& path, const String& name, float value) = 0;
    virtual void SetProperty(const String& path, const String& name, double value) = 0;
    virtual void SetProperty(const String& path, const String& name, bool value) = 0;
    virtual void SetProperty(const String& path, const String& name, int value) = 0;
    virtual void SetProperty(const String& path, const String& name, short value) = 0;
    virtual void SetProperty(const String& path, const String& name, long value) = 0;
    virtual void SetProperty(const String& path, const String& name, const Chronel::DateTime& value) = 0;
    virtual void SetProperty(const String& path, const String& name, const String& value) = 0;
    virtual void SetRootProperty(const String& name, const String& value) = 0;

    // Applies the stored position and size to the control (and its visibility when
    // asked); an empty pointer or control is left alone.
    virtual void LoadControlPlacement_(const String& path, const ControlPtr& control,
                                       bool withVisibility) = 0;
    // Applies the stored placement to the form; false, touching nothing, when the path
    // names no block.
    virtual bool LoadFormPlacement_(const String& path, const FormPtr& form, FormPlacementEnum what) = 0;
    virtual void StoreControlPlacement_(const String& path, const ControlPtr& control) = 0;
    // Also links the storage to the session's current user; saves (UTF-16) when asked.
    virtual void StoreFormPlacement_(const String& path, const FormPtr& form, FormPlacementEnum what,
                                     bool save) = 0;
};

class SingularStorage;
using SingularStoragePtr = Holdwell::AutoPtr<SingularStorage>;
using SingularStoragePtrC = Holdwell::AutoPtrC<SingularStorage>;

class SingularStorage : public virtual Loomer::MTRefObject, public SingularStorageBase
{
public:
    using String = Textura::StringT<char16_t>;
    using UserID = KelmarUser::UserID;
    using EnvironmentPtrC = Holdwell::CoPtrC<vosk::IServiceEnvironment>;
    using EnvironmentPtr = Holdwell::CoPtr<vosk::IServiceEnvironment>;
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;
    using DocumentDefPtrC = Holdwell::CoPtrC<KelmarDef::IDocumentDef>;
    using DocumentPtr = KelmarDoc::PersistentDocumentPtr;
    using DocumentPtrC = KelmarDoc::PersistentDocumentPtrC;
    using BlockPtr = KelmarDoc::BlockPtr;
    using BlockPtrC = KelmarDoc::BlockPtrC;
    using FieldPtr = KelmarDoc::FieldPtr;
    using FieldPtrC = KelmarDoc::FieldPtrC;
    using BlockArray = vosk::ArrayT<BlockPtr>;
    using PropertyMap = vosk::HashMapT<String, String, vosk::HashTableTraits_Default<char16_t>>;

    SingularStorage(const DefinitionSetPtrC& definitionSet, const DocumentPtr& document, bool threadSafe);
    ~SingularStorage() override;

    // ---- finding, making and removing storages; the environment must offer the
    // session (KelmarDoc::ISession)
    static bool Exists(const EnvironmentPtrC& environment, const String& path, const UserID& userID);
    // The newest stored document of the user and path (by "CHDATE"); every older one
    // is deleted. Empty when none is stored or the kept one cannot be read.
    static SingularStoragePtr Find(const EnvironmentPtrC& environment, const String& path,
                                   const UserID& userID, bool reload);
    // A new, unsaved document with "Path" and "User_ID" set.
    static SingularStoragePtr Create(const EnvironmentPtrC& environment, const String& path,
                                     const UserID& userID);
    static SingularStoragePtr Load(const EnvironmentPtrC& environment, const String& path,
                                   const UserID& userID, bool reload);
    // Create, then read the document XML file that the path names into the document.
    static SingularStoragePtr LoadFromXMLFile(const EnvironmentPtrC& environment, const String& path,
                                              const UserID& userID);
    // Deletes the stored document (when it is stored) and empties the storage.
    static void DeleteStorage(const SingularStoragePtr& storage);
    // The storage document definition "RootProp" of the set.
    static DocumentDefPtrC GetPropertyDocumentDef(const DefinitionSetPtrC& definitionSet);

    // ---- document state
    DocumentPtr GetDocument();
    DocumentPtrC GetDocument() const;
    String GetKey() const;
    // A zero date when the storage is empty.
    Chronel::DateTime GetCreationDate() const;
    DefinitionSetPtrC GetDefinitionSet() const;
    DocumentDefPtrC GetDocumentDef() const;
    // The services of the document's session; empty when the storage is empty.
    EnvironmentPtr GetServices();
    EnvironmentPtrC GetServices() const;
    void Save(Markwell::XMLEncoding encoding) override;
    void Reload();
    // Reloads only a changed document.
    void Revert();
    // Lets go of the document.
    void Empty();

    // ---- user and name (root fields)
    // Creates an empty "User_ID" when it is missing.
    String GetUserID();
    void SetUserID(const UserID& userID);
    void LinkToUser(const UserID& userID);
    // Links to the current user of the session's client agent.
    void LinkToCurrentUser();
    void SetName(const String& path);
    void SetBaseValue(const String& tag, const String& value);

    // ---- blocks; an empty block stands for the root block
    BlockPtr GetRootBlock();
    BlockPtrC GetRootBlock() const;
    BlockPtr CreateBlock(const String& name, const BlockPtr& parent);
    BlockPtr CreateBlock(const String& path);
    BlockPtr CreateBlock(const String& path, const String& name);
    void DeleteBlock(const String& path);
    void DeleteBlock(const String& name, const BlockPtr& parent);
    bool FindBlockByPath(const String& path, BlockPtr& block, const BlockPtr& start);
    bool FindBlockByPath(const String& path, BlockPtrC& block, const BlockPtrC& start) const;
    bool FindChildBlockByName(const String& name, BlockPtr& block, const BlockPtr& parent);
    bool FindChildBlockByName(const String& name, BlockPtrC& block, const BlockPtrC& parent) const;
    // The block's "Name"; empty when it has none.
    static String GetBlockName(const BlockPtrC& block);
    void GetChildBlocks(const String& path, BlockArray& blocks) const;
    void GetChildBlocks(const BlockPtrC& block, BlockArray& blocks) const;

    // ---- settings
    bool ContainsProperty(const String& path, const String& name) const;
    void DeleteProperty(const String& path, const String& name) override;
    void DeleteProperty(const String& name, const BlockPtr& block);
    FieldPtr GetPropertyGroupField(const String& name, const BlockPtr& block);
    FieldPtrC GetPropertyGroupField(const String& name, const BlockPtrC& block) const;
    void GetPropertyFieldData(const FieldPtrC& field, String& name, String& value) const;
    String GetProperty(const String& name, const BlockPtrC& block) const;
    void SetProperty(const String& name, const String& value, const BlockPtr& block);
    String GetRootProperty(const String& name, const String& defaultValue) const override;
    void SetRootProperty(const String& name, const String& value) override;
    // Later groups of a name replace earlier ones.
    void GetProperties(const BlockPtrC& block, PropertyMap& properties) const;
    void GetProperties(const String& path, PropertyMap& properties) const;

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
    void SetProperty(const String& path, const String& name, float value) override;
    void SetProperty(const String& path, const String& name, double value) override;
    void SetProperty(const String& path, const String& name, bool value) override;
    void SetProperty(const String& path, const String& name, int value) override;
    void SetProperty(const String& path, const String& name, short value) override;
    void SetProperty(const String& path, const String& name, long value) override;
    void SetProperty(const String& path, const String& name, const Chronel::DateTime& value) override;
    void SetProperty(const String& path, const String& name, const String& value) override;

    // ---- placement of forms and controls
    void LoadControlPlacement_(const String& path, const ControlPtr& control, bool withVisibility) override;
    bool LoadFormPlacement_(const String& path, const FormPtr& form, FormPlacementEnum what) override;
    void StoreControlPlacement_(const String& path, const ControlPtr& control) override;
    void StoreFormPlacement_(const String& path, const FormPtr& form, FormPlacementEnum what,
                             bool save) override;

    // The lock of every operation (re-entrant).
    Holdwell::ThreadMutex* GetThreadMutex() const { return &m_Mutex; }

    // The text form in which a typed value is stored.
    static String ToText(float value);
    static String ToText(double value);
    static String ToText(bool value);
    static String ToText(int value);
    static String ToText(short value);
    static String ToText(long value);
    static String ToText(const Chronel::DateTime& value);
    static String ToText(const String& value) { return value; }

    // A text literal is a text, not a truth value.
    void SetProperty(const String& path, const String& name, const char16_t* value)
    {
        SetProperty(path, name, String(value));
    }

private:
    // Creates the path's blocks when they are missing.
    void SetText_(const String& path, const String& name, const String& text);
    // Sets the root field with the tag, creating it when missing.
    void SetRootField_(const char16_t* tag, const String& value);

    mutable Holdwell::ThreadMutex m_Mutex;
    DefinitionSetPtrC m_pDefinitionSet;
    DocumentPtr m_pDocument;
};

} // namespace KelmarStorage
