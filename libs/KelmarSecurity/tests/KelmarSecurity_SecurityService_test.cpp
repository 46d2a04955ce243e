/*
 * Drives the security facade against an in-memory store and an in-memory listener and checks what
 * reaches them. FakeStore answers from maps and logs calls as text; OwnerListener supplies owners
 * and logs notifications. The fixture connects both to one service and also holds that service
 * through its transaction interface. List, copy and owner changes are staged, and the outermost
 * commit hands them to the store in one UpdateSecurity call, which the fake turns into six sorted
 * text sequences. Owner lookups ask the listeners first, then the staged owners, then a
 * StoredOwnerScope of the calling thread and finally the store.
 */
#include "KelmarSecurity_TestSupport.h"

#include <KelmarSecurity_SecurityService.h>
#include <kelmar/testing/Raised.h>
#include <vosk_Transactions.h>

#include <algorithm>
#include <thread>

namespace KelmarSecurityTest {
namespace {

using namespace KelmarSecurity;

// Narrows a text so that it can be compared and logged as a plain string. Each UTF-16 unit from
// 0x80 up becomes one '?', so "Aä" gives "A?". Two different non-ASCII texts can therefore look
// the same, and test keys and names should stay ASCII.
std::string U8(const StringW& text)
{
    std::string out;
    for (char16_t c : KelmarTest::Wide(text))
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

DocKey Key(const char16_t* text)
{
    return DocKey(StringW(text));
}

// Records what the facade asks of the store; lists and owners come from maps.
class FakeStore : public Holdwell::UnknownImplBase, public ISecurityServiceImpl
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    std::vector<std::string> calls;
    std::map<std::string, DACLPtrC> documents, tables;
    std::map<std::string, std::string> owners;
    std::vector<std::string> outdated;
    std::vector<std::string> checkedTables;
    // Per UpdateSecurity call, its six sequences as text.
    std::vector<std::vector<std::vector<std::string>>> updates;

    // The answer does not depend on the names passed in: they are only noted in checkedTables, and
    // whatever the test put into outdated is reported as invalid.
    void CheckDACLTablesFormat(vosk::IteratorT_<StringW> names,
                               vosk::InserterT_<const StringW&> invalid) override
    {
        calls.push_back("CheckDACLTablesFormat");
        for (; !names.AtEnd(); names.Next())
            checkedTables.push_back(U8(names.c_At()));
        for (const std::string& name : outdated)
            invalid.Add(StringW(std::u16string(name.begin(), name.end()).c_str()));
    }
    // Finds nothing and leaves no trace in calls, so a lookup that came this way would not show up
    // in the counts.
    bool FindDocumentDACL(const DocKey&, DACLPtrC&) override { return false; }
    // An unknown key gets a newly created empty list on every call. Two fetches thus return
    // different pointers, which lets a test tell a cached list from a fetched one by comparing
    // pointers.
    DACLPtrC GetDocumentDACL(const DocKey& key) override
    {
        calls.push_back("GetDocumentDACL " + U8(key.GetText()));
        auto found = documents.find(U8(key.GetText()));
        return found == documents.end() ? DACLPtrC(CreateDACL()) : found->second;
    }
    // Logged without the key, so Count("GetDocumentOwner") covers the lookups of all documents. A
    // key missing from owners yields an empty user id.
    KelmarUser::UserID GetDocumentOwner(const DocKey& key) override
    {
        calls.push_back("GetDocumentOwner");
        const std::string owner = owners[U8(key.GetText())];
        return KelmarUser::UserID(StringW(std::u16string(owner.begin(), owner.end()).c_str()));
    }
    DACLPtrC GetTableDACL(const StringW& name) override
    {
        calls.push_back("GetTableDACL " + U8(name));
        auto found = tables.find(U8(name));
        return found == tables.end() ? DACLPtrC(CreateDACL()) : found->second;
    }
    void RebuildDocumentPermissionsForUser(const KelmarUser::UserID&) override {}
    void RebuildDocumentPermissionsForUser(const KelmarUser::UserID&, vosk::IteratorT_<StringW>) override {}
    void UpdateEffectiveUserDocumentPermissions(const KelmarUser::UserID& user, const DocKey& key) override
    {
        calls.push_back("UpdateEffective " + U8(user.Get()) + " [" + U8(key.GetText()) + "]");
    }
    // Flattens the six sequences into text in parameter order, so update[0] holds owners and
    // update[5] copies. A list is reduced to its number of entries: two entries for key K become
    // "K=2". A copy reads "destination<source". The iterators are used up in the process.
    void UpdateSecurity(vosk::IteratorT_<vosk::PairT<DocKey, KelmarUser::UserID>> owners_,
                        vosk::IteratorT_<StringW> deletedDocuments, vosk::IteratorT_<StringW> deletedTables,
                        vosk::IteratorT_<vosk::PairT<DocKey, DACLPtrC>> dirtyDocuments,
                        vosk::IteratorT_<vosk::PairT<StringW, DACLPtrC>> dirtyTables,
                        vosk::IteratorT_<vosk::PairT<StringW, StringW>> copies) override
    {
        calls.push_back("UpdateSecurity");
        std::vector<std::vector<std::string>> update(6);
        for (; !owners_.AtEnd(); owners_.Next())
            update[0].push_back(U8(owners_.c_At().first.GetText()) + "=" + U8(owners_.c_At().second.Get()));
        for (; !deletedDocuments.AtEnd(); deletedDocuments.Next())
            update[1].push_back(U8(deletedDocuments.c_At()));
        for (; !deletedTables.AtEnd(); deletedTables.Next())
            update[2].push_back(U8(deletedTables.c_At()));
        for (; !dirtyDocuments.AtEnd(); dirtyDocuments.Next())
            update[3].push_back(U8(dirtyDocuments.c_At().first.GetText()) + "=" +
                                std::to_string(dirtyDocuments.c_At().second->GetCount()));
        for (; !dirtyTables.AtEnd(); dirtyTables.Next())
            update[4].push_back(U8(dirtyTables.c_At().first) + "=" +
                                std::to_string(dirtyTables.c_At().second->GetCount()));
        for (; !copies.AtEnd(); copies.Next())
            update[5].push_back(U8(copies.c_At().first) + "<" + U8(copies.c_At().second));
        // Sorting makes the comparison independent of the order in which the facade hands over its
        // staged changes.
        for (auto& sequence : update)
            std::sort(sequence.begin(), sequence.end());
        updates.push_back(update);
    }

protected:
    // Follows the COM rule that a failed query sets the out pointer to null and returns
    // E_NOINTERFACE.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<ISecurityServiceImpl>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Plays a component that holds documents in memory: known maps keys to the owners it can name, and
// told keeps the notifications in the order they came.
class OwnerListener : public Holdwell::UnknownImplBase, public ISecurityServiceEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    std::map<std::string, std::string> known;
    std::vector<std::string> told;
    // For an unknown key both out parameters stay as they were, so the result is only meaningful
    // if the caller set found to false beforehand.
    void GetDocumentOwner(const DocKey& key, KelmarUser::UserID& owner, bool& found) override
    {
        auto it = known.find(U8(key.GetText()));
        if (it == known.end())
            return;
        owner = KelmarUser::UserID(StringW(std::u16string(it->second.begin(), it->second.end()).c_str()));
        found = true;
    }
    void OnRollback() override { told.push_back("OnRollback"); }
    void OnSetDocumentOwner(const DocKey& key, const KelmarUser::UserID& owner) override
    {
        told.push_back("OnSetDocumentOwner " + U8(key.GetText()) + "=" + U8(owner.Get()));
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<ISecurityServiceEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Gives each test a fresh environment, store, listener and service, so that no cache, staged
// change or log carries over from one test to the next.
class SecurityServiceTest : public ::testing::Test
{
protected:
    SecurityServiceTest()
        : env_(new Holdwell::UnknownImplT<Environment>), store_(new Holdwell::UnknownImplT<FakeStore>),
          listener_(new Holdwell::UnknownImplT<OwnerListener>),
          service_(
              Create_SecurityService(env_.Get(), Holdwell::CoPtr<ISecurityServiceImpl>(store_.Get(), true))),
          tx_(service_)
    {
        // Registered after the service exists and unregistered in the destructor, while env_ and
        // listener_ are still alive, because members are destroyed only after the destructor body.
        env_->Events()->RegisterListener(listener_->GetUnknown_());
    }
    ~SecurityServiceTest() override { env_->Events()->UnregisterListener(listener_->GetUnknown_()); }

    // Counts exact matches only: a logged "GetTableDACL Docs" is not counted for "GetTableDACL" or
    // for "GetTableDACL DOCS".
    int Count(const std::string& call) const
    {
        return static_cast<int>(std::count(store_->calls.begin(), store_->calls.end(), call));
    }
    // Builds a list with the given number of entries, each granting Read to a different one-letter
    // user: ListOf(3) names a, b and c. Tests pick different sizes because the size is what
    // FakeStore records, so it shows which list was written.
    static DACLPtrC ListOf(int entries)
    {
        const Holdwell::CoPtr<IDACL> dacl = CreateDACL();
        for (int i = 0; i < entries; ++i)
            dacl->AddACE(UserSID(std::u16string(1, static_cast<char16_t>(u'a' + i)).c_str()),
                         KelmarDef::Read);
        return DACLPtrC(dacl);
    }

    // The order of these members matters. They are initialised as declared, service_ needs env_
    // and store_, and tx_ is obtained from service_.
    Holdwell::CoPtr<Environment> env_;
    Holdwell::CoPtr<FakeStore> store_;
    Holdwell::CoPtr<OwnerListener> listener_;
    Holdwell::CoPtr<ISecurityService> service_;
    Holdwell::CoPtr<vosk::ISupportTransactions> tx_;
};

TEST_F(SecurityServiceTest, StagedListsWaitForTheOutermostCommit)
{
    const DocKey a = Key(u"AKTE    00000001");
    // Fetches the list once before anything is staged. This is the first of the two store calls
    // counted at the end.
    const auto before = service_->GetDocumentDACL(a);
    tx_->BeginTransaction();
    service_->SetDocumentDACL(a, ListOf(1));
    service_->SetDocumentDACL(a, ListOf(2)); // only the second is written
    EXPECT_EQ(service_->GetDocumentDACL(a).Get(), before.Get()) << "a lookup never sees staged lists";
    service_->CopyDocumentDACL(Key(u"AKTE    00000002"), Key(u"AKTE    00000003"));
    // Same destination as the copy before it, so this one replaces it and only the source ending
    // in 4 is written.
    service_->CopyDocumentDACL(Key(u"AKTE    00000004"), Key(u"AKTE    00000003"));
    service_->SetTableDACL(u"Docs", ListOf(1));
    service_->SetTableDACL(u"DOCS", ListOf(3)); // one staged entry for both spellings
    // Raises the level to 2. The rollback below returns it to 1 and keeps the deletion of "old",
    // which therefore appears in the expected update.
    tx_->BeginTransaction();
    service_->DeleteTableDACL(u"old");
    tx_->RollbackTransaction(); // an inner rollback only lowers the level
    EXPECT_EQ(Count("UpdateSecurity"), 0);
    tx_->CommitTransaction();
    ASSERT_EQ(store_->updates.size(), 1u);
    // In order: owners, deleted documents, deleted tables, document lists, table lists, copies.
    // For "DOCS" both the later spelling and the later list of three entries are kept.
    const std::vector<std::vector<std::string>> expected = {
        {}, {}, {"old"}, {"AKTE    00000001=2"}, {"DOCS=3"}, {"AKTE    00000003<AKTE    00000004"}};
    EXPECT_EQ(store_->updates[0], expected);
    EXPECT_FALSE(service_->IsModified());
    service_->GetDocumentDACL(a);
    EXPECT_EQ(Count("GetDocumentDACL AKTE    00000001"), 2) << "the commit emptied the cache";
}

TEST_F(SecurityServiceTest, CachesAndDeletions)
{
    service_->GetTableDACL(u"Docs");
    service_->GetTableDACL(u"DOCS");
    EXPECT_EQ(Count("GetTableDACL Docs"), 1);
    tx_->BeginTransaction();
    service_->DeleteDocumentDACL(Key(u"AKTE    00000001"));
    // A staged deletion does not answer the lookup itself: the first call goes to the store and
    // the second is served from the cache.
    service_->GetDocumentDACL(Key(u"AKTE    00000001"));
    service_->GetDocumentDACL(Key(u"AKTE    00000001"));
    EXPECT_EQ(Count("GetDocumentDACL AKTE    00000001"), 1) << "fetched again once and cached";
    tx_->CommitTransaction();
    EXPECT_EQ(store_->updates.back()[1], (std::vector<std::string>{"AKTE    00000001"}));

    // Nothing staged: no store call and the caches stay.
    store_->calls.clear();
    // The commit above emptied the caches, so this lookup reaches the store. The one after the
    // empty transaction must not, which leaves a single logged call and no UpdateSecurity.
    service_->GetTableDACL(u"Docs");
    tx_->BeginTransaction();
    tx_->CommitTransaction();
    service_->GetTableDACL(u"Docs");
    EXPECT_EQ(store_->calls, (std::vector<std::string>{"GetTableDACL Docs"}));

    // A staging call outside a transaction is written at once.
    service_->SetTableDACL(u"Other", ListOf(1));
    // The log was cleared above, so the earlier commit is not part of this count.
    EXPECT_EQ(Count("UpdateSecurity"), 1);
    EXPECT_FALSE(service_->IsModified());
    EXPECT_FALSE(tx_->InTransaction());
    // Committing or rolling back without an open transaction raises an assertion instead of being
    // ignored. The checks compare the text of the failed condition, so renaming the variable in
    // the facade breaks them.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { tx_->CommitTransaction(); })),
              "m_nTransactionLevel > 0");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { tx_->RollbackTransaction(); })),
              "m_nTransactionLevel > 0");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [&] { service_->CopyDocumentDACL(Key(u"AKTE    00000001"), DocKey()); })),
              "!dstDocKey.IsEmpty()");
}

TEST_F(SecurityServiceTest, OwnersFromListenersStagingAndStore)
{
    const DocKey a = Key(u"AKTE    00000001");
    store_->owners["AKTE    00000001"] = "stored";
    EXPECT_EQ(U8(service_->GetDocumentOwner(a).Get()), "stored");
    tx_->BeginTransaction();
    service_->SetDocumentOwner(a, KelmarUser::UserID(StringW(u"staged")));
    // The listener hears of the new owner when it is staged, before any commit.
    EXPECT_EQ(listener_->told, (std::vector<std::string>{"OnSetDocumentOwner AKTE    00000001=staged"}));
    EXPECT_EQ(U8(service_->GetDocumentOwner(a).Get()), "staged");
    // A listener's answer outranks the staged owner, although that is still pending.
    listener_->known["AKTE    00000001"] = "in memory";
    EXPECT_EQ(U8(service_->GetDocumentOwner(a).Get()), "in memory");
    tx_->RollbackTransaction();
    // OnRollback comes because a staged owner was dropped; the next block shows the opposite case.
    EXPECT_EQ(listener_->told.back(), "OnRollback");

    // A rollback that dropped no owner tells nobody.
    listener_->told.clear();
    tx_->BeginTransaction();
    service_->SetTableDACL(u"T", ListOf(1));
    tx_->RollbackTransaction();
    EXPECT_TRUE(listener_->told.empty());
    // Only the first lookup got as far as the store; the later ones were answered by the staged
    // owner and by the listener.
    EXPECT_EQ(Count("GetDocumentOwner"), 1) << "owners are never cached, and the store is asked last";
}

// The owner a caller read with the document's row stands in for the store's query
// while its scope lasts, for its own key and thread only, and after the listeners and
// the staged owners as the store does.
TEST_F(SecurityServiceTest, OwnerReadWithTheRowStandsInForTheStore)
{
    const DocKey a = Key(u"AKTE    00000001");
    const DocKey b = Key(u"AKTE    00000002");
    store_->owners["AKTE    00000001"] = "stored";
    store_->owners["AKTE    00000002"] = "stored b";
    const KelmarUser::UserID read(StringW(u"read"));
    {
        const StoredOwnerScope scope(a, read);
        EXPECT_EQ(U8(service_->GetDocumentOwner(a).Get()), "read");
        EXPECT_EQ(Count("GetDocumentOwner"), 0);
        EXPECT_EQ(U8(service_->GetDocumentOwner(b).Get()), "stored b") << "another key asks the store";
        {
            const KelmarUser::UserID inner(StringW(u"inner"));
            // A nested scope for the same key hides the outer one, and its end brings the outer
            // owner back.
            const StoredOwnerScope nested(a, inner);
            EXPECT_EQ(U8(service_->GetDocumentOwner(a).Get()), "inner");
        }
        EXPECT_EQ(U8(service_->GetDocumentOwner(a).Get()), "read");
        std::string elsewhere;
        std::thread([&] { elsewhere = U8(service_->GetDocumentOwner(a).Get()); }).join();
        EXPECT_EQ(elsewhere, "stored") << "another thread sees no scope of this one";
        tx_->BeginTransaction();
        service_->SetDocumentOwner(a, KelmarUser::UserID(StringW(u"staged")));
        EXPECT_EQ(U8(service_->GetDocumentOwner(a).Get()), "staged");
        listener_->known["AKTE    00000001"] = "in memory";
        EXPECT_EQ(U8(service_->GetDocumentOwner(a).Get()), "in memory");
        tx_->RollbackTransaction();
        // Rollback has dropped the staged owner. Clearing the listener as well leaves the store as
        // the only source once the scope ends.
        listener_->known.clear();
    }
    EXPECT_EQ(U8(service_->GetDocumentOwner(a).Get()), "stored");
    // The three calls are the lookup of b, the one from the other thread and the one after the
    // scope ended.
    EXPECT_EQ(Count("GetDocumentOwner"), 3);
}

TEST_F(SecurityServiceTest, OutdatedPermissionTables)
{
    // With outdated still empty the check passes quietly; it asks for the document table first and
    // the table list second.
    service_->CheckDACLTablesFormat();
    EXPECT_EQ(store_->checkedTables,
              (std::vector<std::string>{"DOCUMENT_PERMISSIONS2", "TABLE_PERMISSIONS2"}));
    store_->outdated = {"TABLE_PERMISSIONS2"};
    EXPECT_EQ(
        KelmarTest::RaisedText([&] { service_->CheckDACLTablesFormat(); }),
        "The following DACL table has outdated format: 'TABLE_PERMISSIONS2'.\r\n\r\nPlease contact your "
        "system administrator.");
    // Two names switch the message to the plural and are quoted one by one and joined with a
    // comma, in the order the store reported them.
    store_->outdated = {"DOCUMENT_PERMISSIONS2", "TABLE_PERMISSIONS2"};
    EXPECT_EQ(KelmarTest::RaisedText([&] { service_->CheckDACLTablesFormat(); }),
              "The following DACL tables have outdated format: 'DOCUMENT_PERMISSIONS2', "
              "'TABLE_PERMISSIONS2'.\r\n\r\n"
              "Please contact your system administrator.");
    // Leaving out the key passes an empty one to the store, hence the empty brackets. The store
    // takes that as all documents of the user.
    service_->UpdateEffectiveUserDocumentPermissions(KelmarUser::UserID(StringW(u"u1")));
    EXPECT_EQ(store_->calls.back(), "UpdateEffective u1 []");
}

} // namespace
} // namespace KelmarSecurityTest
