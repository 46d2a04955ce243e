/*
 * Serves permission lists and document owners out of a store, with caches in front of the lists
 * and a staging area for changes. A changing method puts its entry into a staging map inside a
 * transaction; the outermost commit hands the six maps to the store in one UpdateSecurity call,
 * then empties them and both caches. Lists are read through the caches, while an owner is sought
 * from the listeners, the staged owners, the thread's open StoredOwnerScope objects and last the
 * store. One mutex guards maps, caches and transaction level, and listeners are called without it.
 */
#include "KelmarSecurity_SecurityService.h"

#include "KelmarSecurity_Resources.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarDef_LogonEvents.h>
#include <Loomtrace_ThreadDebugger.h>
#include <vosk_EventSource.h>
#include <vosk_ServiceEnvironment.h>
#include <vosk_SnapshotIterator.h>
#include <vosk_Transactions.h>

#include <platform/chartype.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace KelmarSecurity {

namespace {

constexpr const char* kFile = "source\\kelmarsecurity_securityservice";

// A macro and not a function, so that __LINE__ gives the place that takes the lock. It declares a
// variable named lock that lives to the end of the enclosing block, so it can stand only once in a
// block.
#define SERVICE_LOCK Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__)

// Documents are told apart by their key text; tables by their name ignoring case.
std::u16string KeyOf(const DocKey& key)
{
    return Textura::ToStdString(key.GetText());
}
std::u16string TableOf(const StringW& name)
{
    // A table named "Orders" in one call and "ORDERS" in the next therefore shares one cache entry
    // and one staging entry.
    return platform::FoldCase(std::u16string_view(name.c_str(), static_cast<std::size_t>(name.Length())));
}

// Appends what the store reports.
class NameCollector : public vosk::Private::CountedT<vosk::InserterT<const StringW&>>
{
public:
    // Only a reference is kept, so the vector must outlive the collector and its clones.
    explicit NameCollector(std::vector<StringW>& names) : m_Names(names) {}
    Holdwell::RefPtr<vosk::InserterT<const StringW&>> CreateInserterClone() const override
    {
        // A clone appends to the same vector, so names added through it reach the caller's list
        // too.
        return Holdwell::RefPtr<vosk::InserterT<const StringW&>>(new NameCollector(m_Names));
    }
    void Add(const StringW& name) override { m_Names.push_back(name); }
    int Count() const override { return static_cast<int>(m_Names.size()); }
    void Empty() override { m_Names.clear(); }

private:
    std::vector<StringW>& m_Names;
};

// Head of this thread's chain of open scopes, innermost first, or null when none is open. Being
// thread_local, it needs no lock, and a scope is seen only by the thread that opened it.
thread_local const StoredOwnerScope* t_pStoredOwners = nullptr;

// Change methods, CommitTransaction and RollbackTransaction work on the same staging maps. Keys in
// the maps come from KeyOf or TableOf, so each lookup has to use the same function as the insert
// did.
class SecurityService : public Holdwell::UnknownImplBase,
                        public ISecurityService,
                        public vosk::ISupportTransactions,
                        public KelmarDef::ILogonEvents,
                        public Holdwell::IGetThreadMutex
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    SecurityService(vosk::IServiceEnvironment* environment, Holdwell::CoPtr<ISecurityServiceImpl> store)
        : m_pStore(std::move(store)), m_pEnvironment(environment)
    {}

    // ---- ISecurityService ----

    void CheckDACLTablesFormat() override
    {
        SERVICE_LOCK;
        std::vector<StringW> invalid;
        m_pStore->CheckDACLTablesFormat(
            vosk::MakeSnapshotIterator(
                std::vector<StringW>{StringW(u"DOCUMENT_PERMISSIONS2"), StringW(u"TABLE_PERMISSIONS2")}),
            vosk::InserterT_<const StringW&>(NameCollector(invalid)));
        // No reported name means that the tables are in order, and the method returns without
        // raising.
        if (invalid.empty())
            return;
        std::u16string names;
        // Quotes and joins the names: A and B become 'A', 'B'. The first name gets only the
        // opening quote, later ones a comma before it.
        for (const StringW& name : invalid)
            names += (names.empty() ? u"'" : u", '") + Textura::ToStdString(name) + u"'";
        Private::ThrowOutdatedTables(names, invalid.size());
    }

    void CopyDocumentDACL(const DocKey& source, const DocKey& destination) override
    {
        SERVICE_LOCK;
        if (destination.IsEmpty())
            Faulter::ThrowAssertException("!dstDocKey.IsEmpty()", kFile, __LINE__);
        // With no transaction open, this one raises the level from 0 to 1 and its Commit sends the
        // change to the store at once. Inside an open one the level goes from 1 to 2 and back, and
        // the entry stays staged until the outer commit.
        Transaction transaction(this);
        // The destination comes first, both as the map's key and in the pair. A second copy to the
        // same destination replaces the first, while one source may be copied to several
        // destinations.
        m_Copied[KeyOf(destination)] = {destination.GetText(), source.GetText()};
        transaction.Commit();
    }

    void DeleteDocumentDACL(const DocKey& key) override
    {
        SERVICE_LOCK;
        Transaction transaction(this);
        m_DocumentCache.erase(KeyOf(key));
        m_DeletedDocuments[KeyOf(key)] = key.GetText();
        transaction.Commit();
    }

    void DeleteTableDACL(const StringW& tableName) override
    {
        SERVICE_LOCK;
        Transaction transaction(this);
        m_TableCache.erase(TableOf(tableName));
        m_DeletedTables[TableOf(tableName)] = tableName;
        transaction.Commit();
    }

    void DiscardCache() override
    {
        SERVICE_LOCK;
        // Only the caches go; staged changes stay and are still sent by the next outermost commit.
        m_DocumentCache.clear();
        m_TableCache.clear();
    }

    void DiscardCachedDocumentDACL(const DocKey& key) override
    {
        SERVICE_LOCK;
        m_DocumentCache.erase(KeyOf(key));
    }

    DACLPtrC GetDocumentDACL(const DocKey& key) override
    {
        SERVICE_LOCK;
        const std::u16string id = KeyOf(key);
        if (auto found = m_DocumentCache.find(id); found != m_DocumentCache.end())
            return found->second;
        // The lock stays held during the store's call, so two threads asking for the same document
        // do not both load it. The result is cached as it comes, and a change made in the store by
        // others is not seen until the entry is dropped.
        const DACLPtrC dacl = m_pStore->GetDocumentDACL(key);
        m_DocumentCache[id] = dacl;
        return dacl;
    }

    KelmarUser::UserID GetDocumentOwner(const DocKey& key) override
    {
        // The call reaches what it asks through one reference, which the std::function
        // that carries it holds in place: a save asks this of every stored document.
        struct Asked
        {
            const DocKey& key;
            KelmarUser::UserID owner;
            bool found = false;
        } asked{key};
        ForEachListener([&asked](ISecurityServiceEvents& listener) {
            // The first listener that sets found decides; those after it are passed over.
            if (!asked.found)
                listener.GetDocumentOwner(asked.key, asked.owner, asked.found);
        });
        if (asked.found)
            return asked.owner;
        {
            // The lock covers only the look into m_Owners and is released before the scopes and
            // the store are asked.
            SERVICE_LOCK;
            // Mostly no owner is staged, and no key text is made to look for one.
            if (!m_Owners.empty())
                if (auto staged = m_Owners.find(KeyOf(key)); staged != m_Owners.end())
                    return staged->second.second;
        }
        // Asked after the staged owners, so an owner set in the open transaction wins over the one
        // a scope recorded from the store.
        if (KelmarUser::UserID read; StoredOwnerScope::Find(key, read))
            return read;
        return m_pStore->GetDocumentOwner(key);
    }

    DACLPtrC GetTableDACL(const StringW& tableName) override
    {
        SERVICE_LOCK;
        const std::u16string id = TableOf(tableName);
        if (auto found = m_TableCache.find(id); found != m_TableCache.end())
            return found->second;
        const DACLPtrC dacl = m_pStore->GetTableDACL(tableName);
        m_TableCache[id] = dacl;
        return dacl;
    }

    bool IsModified() override
    {
        SERVICE_LOCK;
        // Must name the same six maps as DropStaging. A map left out here would let
        // CommitTransaction skip the store when only that map has entries.
        return !m_Owners.empty() || !m_DeletedDocuments.empty() || !m_DeletedTables.empty() ||
               !m_DirtyDocuments.empty() || !m_DirtyTables.empty() || !m_Copied.empty();
    }

    void RebuildDocumentPermissionsForUser(const KelmarUser::UserID& user) override
    {
        // Goes straight to the store, without lock or staging; changes still staged are not sent
        // ahead of it.
        m_pStore->RebuildDocumentPermissionsForUser(user);
    }

    void RebuildDocumentPermissionsForUser(const KelmarUser::UserID& user,
                                           vosk::IteratorT_<StringW> groups) override
    {
        m_pStore->RebuildDocumentPermissionsForUser(user, std::move(groups));
    }

    void SetDocumentDACL(const DocKey& key, const DACLPtrC& dacl) override
    {
        SERVICE_LOCK;
        Transaction transaction(this);
        // The last list set for a document in a transaction wins. A staged deletion of the same
        // document is not removed by this, and the store then receives both.
        m_DirtyDocuments[KeyOf(key)] = {key, dacl};
        transaction.Commit();
    }

    void SetTableDACL(const StringW& tableName, const DACLPtrC& dacl) override
    {
        SERVICE_LOCK;
        Transaction transaction(this);
        m_DirtyTables[TableOf(tableName)] = {tableName, dacl};
        transaction.Commit();
    }

    void SetDocumentOwner(const DocKey& key, const KelmarUser::UserID& user) override
    {
        // Listeners hear of the owner before it is staged and before the lock is taken. If one of
        // them throws, nothing has been staged.
        ForEachListener([&](ISecurityServiceEvents& listener) { listener.OnSetDocumentOwner(key, user); });
        SERVICE_LOCK;
        Transaction transaction(this);
        m_Owners[KeyOf(key)] = {key, user};
        transaction.Commit();
    }

    void UpdateEffectiveUserDocumentPermissions(const KelmarUser::UserID& user) override
    {
        m_pStore->UpdateEffectiveUserDocumentPermissions(user, DocKey());
    }

    void UpdateEffectiveUserDocumentPermissions(const KelmarUser::UserID& user, const DocKey& key) override
    {
        m_pStore->UpdateEffectiveUserDocumentPermissions(user, key);
    }

    // ---- ISupportTransactions ----

    void BeginTransaction() override
    {
        SERVICE_LOCK;
        // Transactions nest by counting only; no state is saved for each level.
        ++m_nTransactionLevel;
    }

    void CommitTransaction() override
    {
        SERVICE_LOCK;
        if (m_nTransactionLevel < 1)
            Faulter::ThrowAssertException("m_nTransactionLevel > 0", kFile, __LINE__);
        // Inner commits only lower the level: at level 2 nothing is sent. IsModified takes the
        // mutex again on this thread, which the mutex has to allow.
        if (m_nTransactionLevel == 1 && IsModified()) {
            std::vector<vosk::PairT<DocKey, KelmarUser::UserID>> owners;
            // The maps are unordered, so the store gets the entries in no particular order. The
            // key or name is passed as the caller gave it, not in its folded form.
            for (const auto& entry : m_Owners)
                owners.emplace_back(entry.second.first, entry.second.second);
            std::vector<vosk::PairT<DocKey, DACLPtrC>> documents;
            for (const auto& entry : m_DirtyDocuments)
                documents.emplace_back(entry.second.first, entry.second.second);
            std::vector<vosk::PairT<StringW, DACLPtrC>> tables;
            for (const auto& entry : m_DirtyTables)
                tables.emplace_back(entry.second.first, entry.second.second);
            std::vector<vosk::PairT<StringW, StringW>> copies;
            for (const auto& entry : m_Copied)
                copies.emplace_back(entry.second.first, entry.second.second);
            // If the store throws here, staging and level are still unchanged, so a
            // RollbackTransaction that follows finds level 1 and drops the staged entries.
            m_pStore->UpdateSecurity(vosk::MakeSnapshotIterator(std::move(owners)),
                                     vosk::MakeSnapshotIterator(Values(m_DeletedDocuments)),
                                     vosk::MakeSnapshotIterator(Values(m_DeletedTables)),
                                     vosk::MakeSnapshotIterator(std::move(documents)),
                                     vosk::MakeSnapshotIterator(std::move(tables)),
                                     vosk::MakeSnapshotIterator(std::move(copies)));
            DropStaging();
            // Reads during the transaction may have cached lists from before the update, and a
            // copy changes documents whose entries were never erased, so both caches are emptied
            // whole.
            m_DocumentCache.clear();
            m_TableCache.clear();
        }
        --m_nTransactionLevel;
    }

    bool InTransaction() override
    {
        SERVICE_LOCK;
        return m_nTransactionLevel != 0;
    }

    void RollbackTransaction() override
    {
        bool tellListeners = false;
        {
            SERVICE_LOCK;
            if (m_nTransactionLevel < 1)
                Faulter::ThrowAssertException("m_nTransactionLevel > 0", kFile, __LINE__);
            // An inner rollback only lowers the level, say from 2 to 1, and leaves the staged
            // entries in place. They are dropped when the level reaches 0.
            if (--m_nTransactionLevel == 0) {
                // Only staged owners were ever told to the listeners.
                tellListeners = !m_Owners.empty();
                DropStaging();
                m_DocumentCache.clear();
                m_TableCache.clear();
            }
        }
        // Done after the block above has released the lock, so a listener may call back into the
        // service or wait for another thread that uses it.
        if (tellListeners)
            ForEachListener([](ISecurityServiceEvents& listener) { listener.OnRollback(); });
    }

    // ---- ILogonEvents ----

    void AfterLogon() override {}
    void AfterLogoff() override {}
    void BeforeLogon() override {}
    // Lists read during one logon are not carried over to the next.
    void BeforeLogoff() override { DiscardCache(); }

    // ---- IGetThreadMutex ----

    Holdwell::ThreadMutex* GetThreadMutex() const override { return &m_Mutex; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<ISecurityService>(iid, this, object) ||
            Holdwell::AnswerInterface<vosk::ISupportTransactions>(iid, this, object) ||
            Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object) ||
            Holdwell::AnswerInterface<Holdwell::IGetThreadMutex>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    using Transaction = vosk::TransactionT<vosk::ISupportTransactions*>;
    template <class V>
    using Map = std::unordered_map<std::u16string, V>;

    // The values are copied out, since the map's keys are lookup forms and not the texts the
    // caller gave.
    static std::vector<StringW> Values(const Map<StringW>& map)
    {
        std::vector<StringW> values;
        for (const auto& entry : map)
            values.push_back(entry.second);
        return values;
    }

    void DropStaging()
    {
        m_Owners.clear();
        m_DeletedDocuments.clear();
        m_DeletedTables.clear();
        m_DirtyDocuments.clear();
        m_DirtyTables.clear();
        m_Copied.clear();
    }

    // Listeners are called without the service's lock.
    void ForEachListener(const std::function<void(ISecurityServiceEvents&)>& call)
    {
        // The event source is looked up at each call; an environment without one simply has no
        // listeners.
        const Holdwell::CoPtr<vosk::IEventSource> source = m_pEnvironment->FindService<vosk::IEventSource>();
        if (source)
            vosk::ForEachListener<ISecurityServiceEvents>(source.Get(), call);
    }

    Holdwell::CoPtr<ISecurityServiceImpl> m_pStore;
    // Number of open transactions, never below 0: commit and rollback raise an assertion before
    // they would lower it from 0.
    int m_nTransactionLevel = 0;
    // Has to be re-entrant: SetTableDACL holds it while its Transaction calls BeginTransaction,
    // which locks it again. Mutable because GetThreadMutex is const and hands it out.
    mutable Holdwell::ThreadMutex m_Mutex{true};
    Map<DACLPtrC> m_DocumentCache;
    Map<DACLPtrC> m_TableCache;
    // The staging area: each entry keeps the key or name as given beside its value.
    Map<std::pair<DocKey, DACLPtrC>> m_DirtyDocuments;
    Map<std::pair<StringW, DACLPtrC>> m_DirtyTables;
    Map<StringW> m_DeletedDocuments;
    Map<StringW> m_DeletedTables;
    Map<std::pair<DocKey, KelmarUser::UserID>> m_Owners;
    // Destination text first, source text second, keyed by the destination.
    Map<std::pair<StringW, StringW>> m_Copied;
    // A plain pointer without a reference, so the environment must outlive the service.
    vosk::IServiceEnvironment* m_pEnvironment;
};

} // namespace

StoredOwnerScope::StoredOwnerScope(const DocKey& key, const KelmarUser::UserID& owner)
    : m_Key(key), m_Owner(owner), m_pOuter(t_pStoredOwners)
{
    // The scope puts itself at the head of the chain and remembers the former head. Its address is
    // kept there, so it must stay where it was built.
    t_pStoredOwners = this;
}

StoredOwnerScope::~StoredOwnerScope()
{
    // Restores the former head. Scopes must therefore end in reverse order of their opening and on
    // the thread that opened them, or the chain would point to a scope that is gone.
    t_pStoredOwners = m_pOuter;
}

bool StoredOwnerScope::Find(const DocKey& key, KelmarUser::UserID& owner)
{
    // Walks from the innermost scope outwards, so with two open scopes for one key the inner owner
    // is returned. Without a match the owner argument is left untouched.
    for (const StoredOwnerScope* scope = t_pStoredOwners; scope != nullptr; scope = scope->m_pOuter)
        if (scope->m_Key == key) {
            owner = scope->m_Owner;
            return true;
        }
    return false;
}

Holdwell::CoPtr<ISecurityService> Create_SecurityService(vosk::IServiceEnvironment* environment,
                                                         Holdwell::CoPtr<ISecurityServiceImpl> store)
{
    const Holdwell::CoPtr<SecurityService> service(
        new Holdwell::UnknownImplT<SecurityService>(environment, std::move(store)));
    // The local pointer gives up its reference on return, so the returned one has to hold its own.
    return Holdwell::CoPtr<ISecurityService>(service.Get(), true);
}

} // namespace KelmarSecurity
