/*
 * Keeps the owners held in pooled documents in step with the security service. A change of owner
 * is written into the pooled document and its key remembered; a rollback reloads the remembered
 * documents, so they show the stored owner again. The remembered keys are the only shared state,
 * and the mutex guards them alone: pool look-ups, owner changes and reloads run without it.
 */
#include <kelmardoc_securityserviceevents.h>

#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>

#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <vosk_ServiceEnvironment.h>
#include <vosk_Transactions.h>

#include <exception>

namespace KelmarDoc {

namespace {

constexpr const char* kFile = "source\\kelmardoc_securityserviceevents";

using KeySet = vosk::HashTableT<Textura::StringT<char16_t>, vosk::HashTableTraits_Default<char16_t>>;

} // namespace

class SecurityServiceEvents : public Holdwell::UnknownImplBase, public KelmarSecurity::ISecurityServiceEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The environment is kept as a plain pointer, so it must outlive this object.
    explicit SecurityServiceEvents(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment) {}

    // When the document is not in the pool, both outputs stay untouched; the caller has to set
    // found to false beforehand.
    void GetDocumentOwner(const KelmarDef::DocKey& key, KelmarUser::UserID& owner, bool& found) override
    {
        const DocumentServicePtrC service(DocumentService_());
        PersistentDocumentPtrC document;
        if (service->FindDocumentInPool(key, document)) {
            owner = document->GetOwnerID();
            found = true;
        }
    }

    void OnRollback() override
    {
        KeySet keys;
        {
            Holdwell::ThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
            // The swap takes the whole set and leaves the member empty in one step, so the reloads
            // run without the mutex and a second rollback does not repeat them.
            keys.Swap(m_ChangedOwners);
        }
        if (keys.IsEmpty())
            return;
        const DocumentServicePtr service = DocumentService_();
        // Every remembered document is reloaded even when one fails; the first error
        // is raised at the end.
        std::exception_ptr error;
        for (auto it = keys.GetFirst(); !it.AtEnd(); it.Next()) {
            try {
                PersistentDocumentPtr document;
                // A document that has left the pool since its owner was set is skipped, as there
                // is no pooled copy to bring up to date.
                if (service->FindDocumentInPool(KelmarDef::DocKey(it.cref_At()), document))
                    document->Reload();
            } catch (...) {
                if (!error)
                    error = std::current_exception();
            }
        }
        if (error)
            std::rethrow_exception(error);
    }

    void OnSetDocumentOwner(const KelmarDef::DocKey& key, const KelmarUser::UserID& owner) override
    {
        // Without an open transaction the keys remembered so far can no longer be rolled back, so
        // they are forgotten before this change is recorded.
        if (!InTransaction_()) {
            Holdwell::ThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
            m_ChangedOwners.RemoveAll();
        }
        const DocumentServicePtr service = DocumentService_();
        PersistentDocumentPtr document;
        // Only pooled documents are updated and remembered; for others no key is added.
        if (!service->FindDocumentInPool(key, document))
            return;
        {
            // The inner braces end this guard right after the owner is set, before the mutex is
            // taken.
            const Document::LockDirtyState clean(document);
            document->SetOwnerID(owner, true);
        }
        Holdwell::ThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        // Stored as text, from which OnRollback builds the document key again.
        m_ChangedOwners.Add(key.GetText()); // a key remembered already stays once
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarSecurity::ISecurityServiceEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        // The output is null by then, as COM requires of a refused interface.
        return E_NOINTERFACE;
    }

private:
    // Through the environment's session, anew for each event.
    DocumentServicePtr DocumentService_() const
    {
        const SessionPtr session = m_pEnvironment->GetService<ISession>()->GetSession();
        return session->GetDocumentService();
    }

    // Whether the environment's security service has a transaction open; false
    // without a security service or one that keeps no transactions.
    bool InTransaction_() const
    {
        const Holdwell::CoPtr<KelmarSecurity::ISecurityService> security =
            m_pEnvironment->FindService<KelmarSecurity::ISecurityService>();
        if (security.IsNull())
            return false;
        void* answer = nullptr;
        if (FAILED(security->QueryInterface(uuidT<vosk::ISupportTransactions>::uuid(), &answer)) || !answer)
            return false;
        const Holdwell::CoPtr<vosk::ISupportTransactions> transactions(
            static_cast<vosk::ISupportTransactions*>(answer));
        return transactions->InTransaction();
    }

    vosk::IServiceEnvironment* m_pEnvironment;
    // The keys of the pooled documents whose owner this sink set since the last write.
    mutable Holdwell::ThreadMutex m_Mutex{true};
    KeySet m_ChangedOwners;
};

Holdwell::CoPtr<KelmarSecurity::ISecurityServiceEvents>
Create_SecurityServiceEvents(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<KelmarSecurity::ISecurityServiceEvents>(
        new Holdwell::UnknownImplT<SecurityServiceEvents>(environment));
}

} // namespace KelmarDoc
