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

#include <Actwell_EventScripts.h>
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

protected:
    // The session's label of the block (the root block for an empty one); the
    // document's own without a session.
    String GetDisplayLabel_(const BlockPtrC& block, unsigned long language, int maxLength,
                            DocumentProxyCache* cache) const override;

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
