// The document rights of a client as a condition on rows: for every document of a
// small store, and every user and table permission list below, the rows the condition
// keeps are exactly the documents the document requests' own check lets the user read
// (or write), in the master table and in another table keyed by DOCKEY.
#include "kelmardb_DocStoreTesting.h"

#include <kelmardb_clientrowrights.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <KelmarSecurityBackend_SecurityServiceImpl.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarSecurity_SecurityService.h>

namespace KelmarDBTest {
namespace {

using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;
using KelmarSecurity::OperationEnum;

// Deeds of U-ANNA unless said, each with the entries of its own permission list
// (trustee kind 0 user, 1 group, 2 everyone; access 0 None to 3 Full).
//
//   | deed | owner  | entries                                         |
//   |------|--------|-------------------------------------------------|
//   | 1    | U-KIM  | U-KIM None                                      |
//   | 2    |        | none                                            |
//   | 3    |        | U-KIM None                                      |
//   | 4    |        | U-KIM Read                                      |
//   | 5    |        | G-CLERKS None, G-READERS Read                   |
//   | 6    |        | G-CLERKS None                                   |
//   | 7    |        | everyone None                                   |
//   | 8    |        | everyone None, U-KIM Write                      |
//   | 9    | blank  | none (a blank owner is an owner)                |
//   | 10   | NULL   | none                                            |
//   | 11   |        | everyone Read                                   |
//   | 12   |        | G-CLERKS Write, everyone None                   |
//
// U-KIM is in G-CLERKS and G-READERS; U-DEPUTY acts for U-KIM.
constexpr const char* kStore = R"(
CREATE TABLE DOCUMENT_PERMISSIONS2 (DOCKEY VARCHAR(255), SID_TYPE INTEGER, SID_VALUE VARCHAR(50), ACCESS_TYPE INTEGER);
CREATE TABLE TABLE_PERMISSIONS2 (TABLE_NAME VARCHAR(255), SID_TYPE INTEGER, SID_VALUE VARCHAR(50), ACCESS_TYPE INTEGER);
CREATE TABLE KDBDOC_PARTS (DOCKEY VARCHAR(40), N INTEGER);
INSERT INTO KDBDOC_DEEDS (DOCKEY, OWNERID) VALUES ('DOC     00000001', 'U-KIM'), ('DOC     00000002', 'U-ANNA'),
    ('DOC     00000003', 'U-ANNA'), ('DOC     00000004', 'U-ANNA'), ('DOC     00000005', 'U-ANNA'),
    ('DOC     00000006', 'U-ANNA'), ('DOC     00000007', 'U-ANNA'), ('DOC     00000008', 'U-ANNA'),
    ('DOC     00000009', ' '), ('DOC     00000010', NULL), ('DOC     00000011', 'U-ANNA'),
    ('DOC     00000012', 'U-ANNA');
INSERT INTO KDBDOC_PARTS SELECT DOCKEY, 1 FROM KDBDOC_DEEDS;
INSERT INTO KDBDOC_PARTS SELECT DOCKEY, 2 FROM KDBDOC_DEEDS;
INSERT INTO DOCUMENT_PERMISSIONS2 VALUES ('DOC     00000001', 0, 'U-KIM', 0), ('DOC     00000003', 0, 'U-KIM', 0),
    ('DOC     00000004', 0, 'U-KIM', 1), ('DOC     00000005', 1, 'G-CLERKS', 0),
    ('DOC     00000005', 1, 'G-READERS', 1), ('DOC     00000006', 1, 'G-CLERKS', 0),
    ('DOC     00000007', 2, ' ', 0), ('DOC     00000008', 2, ' ', 0), ('DOC     00000008', 0, 'U-KIM', 2),
    ('DOC     00000011', 2, ' ', 1), ('DOC     00000012', 1, 'G-CLERKS', 2), ('DOC     00000012', 2, ' ', 0);
)";

class ClientRowRights : public DocStore
{
protected:
    void SetUp() override
    {
        DocStore::SetUp();
        RunStatements(*connection, kStore);
        connection->QueryDBSchema();
        for (const char16_t* group : {u"G-CLERKS", u"G-READERS"}) {
            session->users->groups.push_back(KelmarTest::MakeRow({{u"ID", group}, {u"NAME", group + 2}}));
            session->users->memberships.push_back(
                KelmarTest::MakeRow({{u"USERID", u"U-KIM"}, {u"GROUPID", group}}));
        }
        security = KelmarSecurity::Create_SecurityService(
            Env(), KelmarSecurityBackend::Create_SecurityServiceImpl(Env()));
        session->environment->Offer(uuidT<KelmarSecurity::ISecurityService>::uuid(), security.Get());
    }
    void TearDown() override
    {
        DocStore::TearDown();
        security = nullptr;
    }
    vosk::IServiceEnvironment* Env() const { return session->environment.Get(); }

    Strings Kept(const char16_t* table, const FilterPtrC& filter) const
    {
        return KeysKept(connection, table, filter);
    }
    // The deeds the document requests' check lets the user read or write.
    Strings Allowed(const char16_t* user, OperationEnum op) const
    {
        Strings keys;
        for (int n = 1; n <= 12; ++n) {
            char key[17];
            std::snprintf(key, sizeof key, "DOC     %08d", n);
            if (KelmarSecurity::HasAccess(
                    Env(), op == KelmarSecurity::opRead ? KelmarSecurity::atRead : KelmarSecurity::atWrite,
                    DocKey(String(key)), false, KelmarUser::UserID(String(user)), nullptr))
                keys.push_back(key);
        }
        return keys;
    }

    Holdwell::CoPtr<KelmarSecurity::ISecurityService> security;
};

TEST_F(ClientRowRights, TheRowsKeptAreTheDocumentsTheDocumentRequestsAllow)
{
    const struct
    {
        const char* name;
        const char* tableEntries;
    } lists[] = {
        {"without table entries", ""},
        {"the table refuses everyone, lets G-READERS read",
         "('KDBDOC_DEEDS', 2, ' ', 0), ('KDBDOC_DEEDS', 1, 'G-READERS', 1)"},
        {"the table lets U-KIM write", "('KDBDOC_DEEDS', 0, 'U-KIM', 2)"},
        {"the table refuses G-CLERKS", "('KDBDOC_DEEDS', 1, 'G-CLERKS', 0)"},
        {"the table refuses U-KIM, lets G-CLERKS write",
         "('KDBDOC_DEEDS', 0, 'U-KIM', 0), ('KDBDOC_DEEDS', 1, 'G-CLERKS', 2)"},
    };
    for (const auto& list : lists) {
        connection->ExecuteCommand(String(u"DELETE FROM TABLE_PERMISSIONS2"));
        if (*list.tableEntries)
            connection->ExecuteCommand(
                String((std::string("INSERT INTO TABLE_PERMISSIONS2 VALUES ") + list.tableEntries).c_str()));
        security->DiscardCache();
        for (const char16_t* user : {u"U-KIM", u"U-DEPUTY", u"U-ANNA"})
            for (const OperationEnum op : {KelmarSecurity::opRead, KelmarSecurity::opWrite}) {
                SCOPED_TRACE(std::string(list.name) + ", " + Text(String(user)) +
                             (op == KelmarSecurity::opRead ? ", read" : ", write"));
                const Strings allowed = Allowed(user, op);
                const KelmarUser::UserID id{String(user)};
                for (const char16_t* table : {u"KDBDOC_DEEDS", u"KDBDOC_PARTS"}) {
                    const FilterPtrC filter = KelmarDB::DocumentRightsFilter(Env(), id, table, op);
                    ASSERT_FALSE(filter.IsNull()) << Text(String(table));
                    EXPECT_EQ(Kept(table, filter), allowed) << Text(String(table));
                }
            }
    }
}

TEST_F(ClientRowRights, NothingNarrowsAnAdministratorNorATableWithoutDocumentKeys)
{
    EXPECT_TRUE(KelmarDB::DocumentRightsFilter(Env(), KelmarUser::UserID(String(u"U-ADMIN")), u"KDBDOC_DEEDS",
                                               KelmarSecurity::opRead)
                    .IsNull());
    EXPECT_TRUE(KelmarDB::DocumentRightsFilter(Env(), KelmarUser::UserID(String(u"U-KIM")),
                                               u"TABLE_PERMISSIONS2", KelmarSecurity::opRead)
                    .IsNull());
    // The notes' table has no owner column: no note is a stored document for anybody.
    const FilterPtrC notes = KelmarDB::DocumentRightsFilter(Env(), KelmarUser::UserID(String(u"U-KIM")),
                                                            u"KDBDOC_NOTES", KelmarSecurity::opRead);
    ASSERT_FALSE(notes.IsNull());
    EXPECT_EQ(Text(notes->GetSQL()), "1=0");
}

// A two-tier session offers no binding: its selections keep the store's own rule. The
// document server binds the client of the thread, whose condition then comes first.
class Binding : public Holdwell::UnknownImplBase, public KelmarDB::IClientDocumentRights
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    bool FindBoundClient(KelmarUser::UserID& user) const override
    {
        user = KelmarUser::UserID(String(u"U-KIM"));
        return bound;
    }
    bool bound = true;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDB::IClientDocumentRights>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

TEST_F(ClientRowRights, TheSelectionsOfABoundClientKeepOnlyItsDocuments)
{
    const FilterPtrC others(Askwell::ParametrizedFilter::Create(
        u"DOCKEY<>?", Askwell::QueryParam(u"KEY", Askwell::QueryValue(String(u"DOC     00000001")))));
    const auto effective = [&](KelmarDoc::AccessRight right) {
        return session->documents->GetEffectiveUserRightsFilter(u"KDBDOC_DEEDS", others, right);
    };
    EXPECT_EQ(effective(KelmarDoc::arRead).Get(), others.Get());

    const Holdwell::CoPtr<Binding> binding(new Holdwell::UnknownImplT<Binding>);
    session->environment->Offer(uuidT<KelmarDB::IClientDocumentRights>::uuid(),
                                static_cast<KelmarDB::IClientDocumentRights*>(binding.Get()));
    EXPECT_EQ(effective(KelmarDoc::arAny).Get(), others.Get());
    // The caller's condition still holds beside the rights: deed 1, kim's own, is out.
    Strings readable = Allowed(u"U-KIM", KelmarSecurity::opRead);
    ASSERT_EQ(readable.front(), "DOC     00000001");
    readable.erase(readable.begin());
    EXPECT_EQ(Kept(u"KDBDOC_DEEDS", effective(KelmarDoc::arRead)), readable);
    binding->bound = false;
    EXPECT_EQ(effective(KelmarDoc::arRead).Get(), others.Get());
}

} // namespace
} // namespace KelmarDBTest
