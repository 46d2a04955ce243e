// The deletes through "DeleteDocument" that run on every store (SQLite and PostgreSQL):
// a started DocumentServer on the definitions with two detail tables
// (kelmarnetsrv_sqldest_defs.xml), and the cases each store must show.
#pragma once

#include "kelmarnetsrv_documenttesting.h"

#include <kelmarnetsrv_serverdocumentservice.h>

#include <Tablora_ConnectionPool.h>

namespace KelmarNetSrvTest {

const std::string kDeleted = "<Response Result=\"Success\">\r\n</Response>";

inline std::string NotStoredText(const std::string& key)
{
    return "Das Dokument mit dem Schl\xFCssel=" + key +
           " kann nicht gel\xF6scht werden, weil es in der Datenbank nicht existiert";
}

inline std::string LockedText(const std::string& key, const std::string& user)
{
    return "Das Dokument mit dem Schl\xFCssel=" + key +
           " kann nicht gel\xF6scht werden, weil es vom Benutzer " + user + " gesperrt ist";
}

class DeleteCases
{
public:
    explicit DeleteCases(DocumentServer& store) : m_Store(store) {}

    // A deed with a place and a witness in the two detail tables.
    std::string StoreWithDetails(int number) const
    {
        const Tablora::ReserveConnectionForThread reservation(m_Store.Provider());
        const KelmarDef::DocKey key(u"DOC", W(std::to_string(number)));
        const KelmarDoc::PersistentDocumentPtr document =
            m_Store.server->GetSession()->CreateDocument(m_Store.Def(), key);
        const KelmarDoc::BlockPtr root = document->GetRootBlock();
        root->CreateChildField(u"TITLE", String());
        root->SetChildFieldValue(u"TITLE", String(u"Deed ") + W(std::to_string(number)));
        root->CreateChildField(u"PLACE", String(u"Mill"));
        root->CreateChildField(u"WITNESS", String(u"Anna"));
        document->Save(Markwell::XMLUTF8);
        return U8(key.GetText());
    }
    Lines Rows(const char16_t* table, const std::string& key) const
    {
        return Column(*m_Store.database, (String(u"SELECT NAME FROM ") + table + u" WHERE DOC_ID='" + W(key) +
                                          u"' ORDER BY NAME")
                                             .c_str());
    }
    Lines History(const std::string& key) const
    {
        return Column(*m_Store.database,
                      (u"SELECT DOCTITLE FROM KNS_DEEDS_HIST WHERE DOCKEY='" + W(key) + u"'").c_str());
    }
    void LockInRow(const std::string& key, const char* user) const
    {
        m_Store.database->ExecuteCommand(String(u"UPDATE KNS_DEEDS SET LOCKSTATE=1, LOCKSESSIONID='") +
                                         W(user) + u"' WHERE DOCKEY='" + W(key) + u"'");
    }
    Answer Delete(const LoggedOnClient& client, const std::string& key) const
    {
        return m_Store.Send(client, "DeleteDocument", "<Document Key=\"" + key + "\"/>");
    }
    bool FindLock(const std::string& key, KelmarDoc::DocumentLockInfo& lock) const
    {
        const Tablora::ReserveConnectionForThread reservation(m_Store.Provider());
        return m_Store.Service()->FindDocumentLockInfo(m_Store.Def(), KelmarDef::DocKey(W(key)), lock);
    }

    // The refusals change nothing; the locks the client owns (its own, or any for an
    // administrator) let the delete through; a held pooled document is not found
    // afterwards; both detail tables lose their rows and the history keeps the last
    // state.
    void RefusalsLocksAndDetailRows() const
    {
        const std::string free = StoreWithDetails(1);
        const std::string clerks = StoreWithDetails(2);
        const std::string kims = StoreWithDetails(3);
        LockInRow(clerks, "U-CLERK");
        LockInRow(kims, "U-KIM");
        const Lines all{free, clerks, kims};

        const struct
        {
            std::string key;
            std::string body;
        } refusals[] = {
            {"DOC     00000009", NotStoredText("DOC     00000009")},
            {clerks, LockedText(clerks, "U-CLERK")},
        };
        for (const auto& r : refusals) {
            const Answer answer = Delete(m_Store.kim, r.key);
            EXPECT_EQ(answer.status, 500) << r.key;
            EXPECT_EQ(answer.Header("X-Exception-Code"), "4") << r.key;
            EXPECT_EQ(answer.body, r.body);
        }
        EXPECT_EQ(m_Store.Keys(), all);
        EXPECT_EQ(Rows(u"KNS_PLACES", clerks), (Lines{"Mill"}));
        EXPECT_EQ(History(clerks), Lines{});

        // A pooled document that something still holds.
        const KelmarDoc::PersistentDocumentPtr held = m_Store.Find(free);
        KelmarDoc::PersistentDocumentPtr pooled;
        ASSERT_TRUE(m_Store.Service()->FindDocumentInPool(KelmarDef::DocKey(W(free)), pooled));
        pooled = nullptr;
        for (const auto& [client, key] : {std::pair{&m_Store.kim, kims}, std::pair{&m_Store.kim, free},
                                          std::pair{&m_Store.admin, clerks}}) {
            EXPECT_EQ(Delete(*client, key).body, kDeleted) << key;
            EXPECT_EQ(Rows(u"KNS_PLACES", key), Lines{}) << key;
            EXPECT_EQ(Rows(u"KNS_WITNESSES", key), Lines{}) << key;
            EXPECT_EQ(History(key), (Lines{"Deed " + key.substr(15)})) << key;
        }
        EXPECT_EQ(m_Store.Keys(), Lines{});
        EXPECT_FALSE(m_Store.Service()->FindDocumentInPool(KelmarDef::DocKey(W(free)), pooled));
    }

    // A failing delete of the second detail table (the statements `trigger` make it
    // fail) leaves the row, the first table's rows and the history as they were.
    void AFailedDetailDeleteChangesNothing(std::initializer_list<const char16_t*> trigger) const
    {
        const std::string key = StoreWithDetails(1);
        for (const char16_t* statement : trigger)
            m_Store.database->ExecuteCommand(String(statement));
        const Answer answer = Delete(m_Store.admin, key);
        EXPECT_EQ(answer.status, 500) << answer.body;
        EXPECT_EQ(m_Store.Keys(), (Lines{key}));
        EXPECT_EQ(Rows(u"KNS_PLACES", key), (Lines{"Mill"}));
        EXPECT_EQ(Rows(u"KNS_WITNESSES", key), (Lines{"Anna"}));
        EXPECT_EQ(History(key), Lines{});
    }

    // The lock is weighed as the row holds it now, whatever record is cached; after a
    // delete no record of the key is answered.
    void TheLockIsTheRowsAndNoRecordOutlivesTheDelete() const
    {
        const std::string key = StoreWithDetails(1);
        KelmarDoc::DocumentLockInfo lock;
        ASSERT_TRUE(FindLock(key, lock));
        ASSERT_EQ(lock.GetLockState(), KelmarDoc::lsFree);
        // Through a connection of its own, as another server or the batch processor.
        LockInRow(key, "U-CLERK");
        EXPECT_EQ(Delete(m_Store.kim, key).body, LockedText(key, "U-CLERK"));
        EXPECT_EQ(m_Store.Keys(), (Lines{key}));

        m_Store.database->ExecuteCommand(
            String(u"UPDATE KNS_DEEDS SET LOCKSTATE=0, LOCKSESSIONID=NULL WHERE DOCKEY='") + W(key) + u"'");
        ASSERT_TRUE(FindLock(key, lock));
        EXPECT_EQ(Delete(m_Store.kim, key).body, kDeleted);
        EXPECT_FALSE(FindLock(key, lock));
    }

private:
    DocumentServer& m_Store;
};

} // namespace KelmarNetSrvTest
