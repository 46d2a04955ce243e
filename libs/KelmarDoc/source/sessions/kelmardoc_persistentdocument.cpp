#include <kelmardoc_persistentdocument.h>

#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>

namespace KelmarDoc {

namespace {

constexpr const char* kFile = "source\\kelmardoc_persistentdocument";

} // namespace

PersistentDocument::PersistentDocument(bool threadSafe) : Document(threadSafe)
{
    m_SaveEvent.OnExecute.Bind<PersistentDocument, &PersistentDocument::Save_Execute>(this);
}

PersistentDocument::~PersistentDocument() = default;

PersistentDocumentPtr PersistentDocument::Self()
{
    PersistentDocumentPtr self;
    self.Attach(this, true);
    return self;
}

PersistentDocumentPtrC PersistentDocument::Self() const
{
    PersistentDocumentPtrC self;
    self.Attach(this, true);
    return self;
}

// ---- pool membership --------------------------------------------------------------------

// The counts are tested again under the write lock: another thread may have taken a
// reference between the first test and the lock.
void PersistentDocument::DoBeforeRelease_()
{
    if (GetRefCount_() - GetPoolCount() != 1)
        return;
    const WriteLock lock(this, kFile, __LINE__);
    CheckRemoveFromPool();
}

void PersistentDocument::DoRemoveFromPool()
{
    const Holdwell::AutoPtr<Session> session = GetSession();
    const DocumentServicePtr service =
        session.IsNull() ? DocumentServicePtr() : session->GetDocumentService();
    if (service.IsNull()) {
        RemoveFromPool();
        return;
    }
    const DocumentService::LockDocumentPool lock(service.Get(), kFile, __LINE__);
    RemoveFromPool();
}

Holdwell::AutoPtr<Actwell::ScriptProcessor> PersistentDocument::GetScriptProcessor()
{
    const Holdwell::AutoPtr<Session> session = GetSession();
    return session.IsNull() ? Holdwell::AutoPtr<Actwell::ScriptProcessor>() : session->GetScriptProcessor();
}

// ---- saving, validation, reloading ------------------------------------------------------

void PersistentDocument::Save(Markwell::XMLEncoding encoding)
{
    m_SaveEvent.m_Encoding = encoding;
    m_SaveEvent.Execute(true);
}

void PersistentDocument::Save_Execute(const ZEPT::LockEvent* lock)
{
    const auto* pSaveLock = dynamic_cast<const SaveLockEvent*>(lock);
    if (pSaveLock != &m_SaveEvent)
        Faulter::ThrowAssertException("pSaveLock != NULL", kFile, __LINE__);
    GetSession()->GetDocumentService()->SaveDocument(Self(), pSaveLock->m_Encoding);
}

void PersistentDocument::Validate()
{
    GetSession()->GetDocumentService()->ValidateDocument(Self());
}

void PersistentDocument::Validate_()
{
    if (!m_bCheckBeforeSave)
        return;
    if (!HasRootBlock())
        Faulter::ThrowException("Invalid document. Document does not have root block.");
    GetRootBlock()->Validate();
}

bool PersistentDocument::Reload()
{
    if (IsNew())
        return false;
    const DocKey key = GetKey();
    // Nothing may enter the pool while the content is exchanged; the update bracket
    // announces the reload as one change. Both end whatever happens.
    struct Scope
    {
        explicit Scope(PersistentDocument& document)
            : m_Document(document), m_bMayAdd(document.m_bMayAddToDocumentPool)
        {
            m_Document.m_bMayAddToDocumentPool = false;
            m_Document.BeginUpdate();
        }
        ~Scope()
        {
            m_Document.EndUpdate();
            m_Document.m_bMayAddToDocumentPool = m_bMayAdd;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        PersistentDocument& m_Document;
        const bool m_bMayAdd;
    } scope(*this);
    const Holdwell::RefDataPtr<StringArray> messages(new StringArray);
    SetClearState();
    if (LoadByKey(GetDocumentDef(), key, messages))
        Changed(true);
    return true;
}

void PersistentDocument::LockAutoSetBlockCreator()
{
    m_AutoSetBlockCreatorLock.Lock();
}

void PersistentDocument::UnLockAutoSetBlockCreator()
{
    m_AutoSetBlockCreatorLock.UnLock();
}

Document::String PersistentDocument::GetDisplayLabel_(const BlockPtrC& block, unsigned long language,
                                                      int maxLength, DocumentProxyCache* cache) const
{
    const Holdwell::AutoPtrC<Session> session = GetSession();
    if (session.IsNull())
        return Document::GetDisplayLabel_(block, language, maxLength, cache);
    return session->GetDisplayLabel(block.IsNull() ? GetRootBlock() : block, language, maxLength, cache);
}

} // namespace KelmarDoc
