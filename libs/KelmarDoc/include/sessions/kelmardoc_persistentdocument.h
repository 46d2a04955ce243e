// A document that belongs to a session: the base of every back end's stored
// document. It lives in its session's document pool while anybody uses it, and saves,
// reloads and validates itself through the session's services.
//
// Pool membership: the pool holds one reference of its own (ZEPT::PoolObject). When
// the last reference from outside the pool goes, the document takes its write lock,
// tests the counts again under it, and only then leaves the pool under the document
// service's pool lock: write lock first, pool lock second.
#pragma once

#include <kelmardoc_document.h>
#include <kelmardoc_dynamicview.h>

#include <Actwell_EventScripts.h>
#include <Faulter_ExceptionInfo.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefDataPtr.h>
#include <ZEPT_Locks.h>
#include <ZEPT_Pools.h>
#include <markwell_xmlencoding.h>
#include <vosk_Arrays.h>

namespace KelmarDoc {

class Session;

class PersistentDocument : public Document,
                           public ZEPT::PoolObject<PersistentDocument>,
                           public Actwell::ScriptAssocSource
{
public:
    using PersistentDocumentPtr = Holdwell::AutoPtr<PersistentDocument>;
    using PersistentDocumentPtrC = Holdwell::AutoPtrC<PersistentDocument>;

    // The save event: a lock event that carries the encoding of the save.
    class SaveLockEvent : public ZEPT::LockEvent
    {
    public:
        Markwell::XMLEncoding m_Encoding = Markwell::XMLUTF8;
    };

    explicit PersistentDocument(bool threadSafe);
    ~PersistentDocument() override;

    PersistentDocumentPtr Self();
    PersistentDocumentPtrC Self() const;

    // ---- pool membership
    void DoBeforeRelease_() override;
    // Leaves the pool under the session's pool lock.
    void DoRemoveFromPool() override;

    // ---- scripts
    // The session's script processor; empty without a session.
    Holdwell::AutoPtr<Actwell::ScriptProcessor> GetScriptProcessor() override;

    // ---- what each back end supplies
    // Empty while the document is bound to no session.
    virtual Holdwell::AutoPtr<Session> GetSession() = 0;
    virtual Holdwell::AutoPtrC<Session> GetSession() const = 0;
    // True while the document has never been stored.
    virtual bool IsNew() const = 0;
    // True when the store held the document and its content replaced this one's; a
    // given list receives the messages of the reader of the stored content.
    virtual bool LoadByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                           const Holdwell::RefDataPtr<StringArray>& messages) = 0;
    virtual void SetIsNew(bool isNew) = 0;

    // ---- saving, validation, reloading
    // Runs the save event, whose handler hands the document to the session's
    // document service; every error reaches the caller.
    void Save(Markwell::XMLEncoding encoding);
    void Save_Execute(const ZEPT::LockEvent* lock);
    // Asks the session's document service to validate the document.
    void Validate();
    // The validation itself; nothing while check-before-save is off.
    void Validate_();
    // Loads the stored state into the document again, announced as one change; a new
    // document is not reloaded (false). Nothing enters the pool meanwhile.
    bool Reload();

    // ---- flags
    bool GetCheckBeforeSave() const { return m_bCheckBeforeSave; }
    void SetCheckBeforeSave(bool check) { m_bCheckBeforeSave = check; }
    bool GetMayAddToDocumentPool() const { return m_bMayAddToDocumentPool; }
    void SetMayAddToDocumentPool(bool mayAdd) { m_bMayAddToDocumentPool = mayAdd; }
    // Held by the document readers while they build the document.
    void LockAutoSetBlockCreator();
    void UnLockAutoSetBlockCreator();
    bool IsAutoSetBlockCreatorLocked() const { return m_AutoSetBlockCreatorLock.IsLocked(); }

    // ---- validation, clones, copies, keys, look-ups, key changes, normalisation
    // Validates with check-before-save on, whatever the flag; the error goes to
    // `error` (empty on success) and the flag is restored.
    void SafeValidate(Faulter::ExceptionInfoPtr& error);
    // Raises an EmptyRequiredFieldsErrorInfo naming the fields whose values the
    // index does not confirm.
    void CheckFieldsAgainstIndex(const Holdwell::CoPtrC<KelmarIdx::IIndex>& index) const;
    void CollectIndexUncheckedFields(const Holdwell::CoPtrC<KelmarIdx::IIndex>& index,
                                     vosk::InserterT_<const String&> paths) const;
    // True without a session, when logged off, or when the client user may not save.
    bool GetEffectiveReadOnlyFromDatabase() const;

    // A twin that never enters the pool and whose making announces nothing.
    DocumentPtr CreateClone() const override;
    // New keys throughout; the keys of a copy that fails half way go back to the key
    // generator before the error passes.
    DocumentPtr CreateCopy() const override;
    DocumentPtr CreateGenerationCopy(const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>& rules,
                                     bool ruleSetOnly, bool keepEmpty) const override;
    // Through the filter; the clone keeps the status of a new document.
    DocumentPtr CreateFilteredClone(const IDocumentContentFilterPtrC& filter) const;
    PersistentDocumentPtr CreateClone_() const;
    PersistentDocumentPtr CreateCopy_() const;
    PersistentDocumentPtr CreateGenerationCopy_(const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>& rules,
                                                bool ruleSetOnly, bool keepEmpty) const;
    void CreateCopy__(DocumentPtr& out) const;

    // Stamped with the time, the client user and the owner the client user
    // represents, unless the auto-set-block-creator lock is held.
    BlockPtr CreateBlock(const BlockDefPtrC& blockDef, const DocNodeInsertSpec& place) override;
    // The session's handler when assigned, else the session's key generator.
    BlockKey GenerateKey(const BlockDefPtrC& blockDef) const override;
    // Every key created since the load, one by one, back to the key generator.
    void ReturnCreatedDocumentKeys() const;
    // A new document only: the key of every block back to the key generator.
    void ReturnNewDocumentKey() const;

    // Through the session's query service.
    bool GetLookupArray(const FieldPtrC& field, unsigned long language, StringArray& displayTexts,
                        StringArray& keys) const override;
    bool GetLookupArray(const String& fieldName, const Holdwell::AutoPtrC<KelmarDef::FieldDef>& fieldDef,
                        unsigned long language, StringArray& displayTexts, StringArray& keys,
                        const Holdwell::CoPtrC<Askwell::IQuery>& query) const override;
    bool GetLookupValue(const FieldPtrC& field, unsigned long language, String& value) const override;
    bool GetLookupValue(const String& fieldName, const Holdwell::AutoPtrC<KelmarDef::FieldDef>& fieldDef,
                        unsigned long language, String& value) const override;
    void SelectColumnValues(const BlockPtrC& block, const String& sql, StringArray& values) const override;
    void SelectSQL(const BlockPtrC& block, const String& sql, vosk::Array2T<String>& rows,
                   StringArray& columns) const override;

    // Moves the document in its session's pool from the old key to the new one while
    // it may enter the pool. A new key that another pooled document holds raises
    // "A document with key %s is already open."; the document has then left the pool
    // under its old key and is not entered under the new one (a key field undoing
    // the refused value brings it back under the old key).
    void UpdateKey() override;
    void UnRegisterScriptAssoc() override;

    // Block key text to view.
    using DynamicViewMap = vosk::HashMapT<String, DynamicViewPtr, vosk::HashTableTraits_Default<char16_t>>;
    // Document definition id to view id.
    using ViewIDMap = vosk::HashMapT<String, String, vosk::HashTableTraits_Default<char16_t>>;
    // The source itself (allFields false) when the map names no view for its
    // definition; otherwise the source's filtered clone through the view, allFields
    // telling whether that view is "All Fields".
    static DocumentPtr NormalizeDocument(const DocumentPtr& source, const ViewIDMap& viewIDs,
                                         bool& allFields);
    static DocumentPtr NormalizeDocument(const DocumentPtr& source, const DynamicViewMap& views);

protected:
    // Raises "Attempt to copy document of inappropriate type." unless the source is a
    // persistent document.
    void DoUnsafeCopy(Document* source) override;

    // The session's label of the block (the root block for an empty one); the
    // document's own without a session.
    String GetDisplayLabel_(const BlockPtrC& block, unsigned long language, int maxLength,
                            DocumentProxyCache* cache) const override;
    PersistentDocument* AsPersistent_() override { return this; }

public:
    // Its session; IsNew.
    DocumentSessionPtr GetDocumentSession_() const override;
    bool IsNewPersistent_() const override { return IsNew(); }

private:
    SaveLockEvent m_SaveEvent;
    ZEPT::LockCount m_AutoSetBlockCreatorLock;
    bool m_bMayAddToDocumentPool = true;
    bool m_bCheckBeforeSave = true;
};

using PersistentDocumentPtr = Holdwell::AutoPtr<PersistentDocument>;
using PersistentDocumentPtrC = Holdwell::AutoPtrC<PersistentDocument>;

} // namespace KelmarDoc

// Documents travel in session messages.
ZEPT_DEFINE_TYPE_NAME(KelmarDoc::PersistentDocument, "KelmarDoc::PersistentDocument");
