// What the tests of the refresh of SQL destinations share on SQLite and on the
// PostgreSQL test server: the save tables, a session whose definitions mapped only
// TITLE when the documents were stored, and one whose definitions map TITLE, SHELF
// and the places (tests/data/save_defs.xml); what a refresh must change and what it
// must leave, as texts.
#pragma once

#include "kelmardb_savetesting.h"

#include <KelmarDef_XMLDefReader.h>

#include <kelmar/testing/Progress.h>
#include <kelmar/testing/TreePaths.h>

#include <algorithm>

namespace KelmarDBTest {

class RefreshStore
{
public:
    // `folder` takes the definitions of the old mapping.
    RefreshStore(const Holdwell::CoPtr<Tablora::IConnection>& held, const std::filesystem::path& folder)
        : connection(held)
    {
        RunScript(*connection, "savetables.sql");
        before = std::make_unique<SaveSession>(connection, TitleOnly(folder), u"U-KIM");
        store = std::make_unique<SaveSession>(connection, SaveDefinitions(), u"U-KIM");
    }
    ~RefreshStore()
    {
        store = nullptr;
        before = nullptr;
    }

    // The save definitions as they were before SHELF and PLACE were mapped.
    static KelmarDef::DefinitionSetPtr TitleOnly(const std::filesystem::path& folder)
    {
        std::string xml = KelmarTest::ReadFile(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/save_defs.xml");
        for (const std::string mapping :
             {" SqlDest=\"SHELF\"", " SqlDest=\"KDBSAVE_PLACES.NAME\" DocKeyColumn=\"DOC_ID\""}) {
            const std::size_t at = xml.find(mapping);
            EXPECT_NE(at, std::string::npos) << mapping;
            xml.erase(at, mapping.size());
        }
        const std::filesystem::path file = folder / "titleonly_defs.xml";
        KelmarTest::WriteFile(file, xml);
        const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader(false).ReadFromURL(String(file.string().c_str()), set);
        return set;
    }
    // Stored through the old definitions: SAVE <number> on shelf <number>0 with the
    // places.
    void Store(int number, std::initializer_list<const char16_t*> places) const
    {
        const PersistentDocumentPtr document = before->Make(u"SAVE", number, u"Deed", places);
        document->GetRootBlock()->CreateChildField(u"SHELF", String(std::to_string(number * 10).c_str()));
        document->Save(Markwell::XMLUTF8);
    }
    // What a refresh must not touch: the master rows but for the mapped columns,
    // their blobs and the history.
    Strings Kept() const
    {
        Strings kept = Rows(*connection, u"SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID, LOCKDATE, BLOBLEN, "
                                         u"BLOBENCODING, DOCTITLE, CRDATE, CHDATE, CREATORID, CHANGERID, "
                                         u"OWNERID, STATUS, SYNC FROM KDBSAVE_DOCS ORDER BY DOCKEY");
        const Holdwell::CoPtr<Tablora::IRecordset> rows =
            connection->OpenRecordset(String(u"SELECT BLOB FROM KDBSAVE_DOCS ORDER BY DOCKEY"), adOpenStatic,
                                      adLockReadOnly, adUseClient);
        for (; !rows->GetEOF(); rows->MoveNext())
            kept.push_back(HexBlob(Tablora::FieldsC(rows->GetFields()), u"BLOB"));
        for (const std::string& row : Rows(*connection, u"SELECT DOCKEY, BLOBLEN FROM KDBSAVE_DOCS_HIST"))
            kept.push_back("history " + row);
        return kept;
    }
    // The mapped columns and the place rows.
    Strings Mapped() const
    {
        Strings mapped = Rows(*connection, u"SELECT DOCKEY, TITLE, SHELF FROM KDBSAVE_DOCS ORDER BY DOCKEY");
        for (const std::string& row : Places(*connection))
            mapped.push_back("place " + row);
        return mapped;
    }
    // The requests the refreshing session's reference service received, sorted (the
    // selection has no order).
    Strings Requests() const
    {
        Strings requests = store->references->requests;
        std::sort(requests.begin(), requests.end());
        return requests;
    }

    Holdwell::CoPtr<Tablora::IConnection> connection;
    std::unique_ptr<SaveSession> before;
    std::unique_ptr<SaveSession> store;
};

// After SHELF and PLACE were mapped, a refresh fills their column and rows for every
// stored document from its stored content, while the blobs, dates, users, the lock
// holder of a locked document, its changer and the history stay; a document the
// session holds with an unsaved change stays as it is and pooled, and the documents
// read for the refresh are not pooled. A second refresh, without progress receiver,
// leaves the same rows.
inline void CheckRefreshFillsAddedDestinations(RefreshStore& s)
{
    s.Store(1, {u"Alpha"});
    s.Store(2, {u"Beta"});
    s.Store(3, {});
    PersistentDocumentPtr first;
    ASSERT_TRUE(s.before->Service().FindDocumentByKey(s.before->Def(u"SAVE"), DocKey(u"SAVE    00000001"),
                                                      first, {}, false));
    first->GetRootBlock()->SetChildFieldValue(u"TITLE", u"Again");
    first->Save(Markwell::XMLUTF8); // one snapshot in the history
    s.before->Service().SetDocumentLock(s.before->Def(u"SAVE"), DocKey(u"SAVE    00000002"),
                                        KelmarDoc::lsReadOnly);
    const Strings kept = s.Kept();
    EXPECT_EQ(s.Mapped(),
              (Strings{"SAVE    00000001|Again|0", "SAVE    00000002|Deed|0", "SAVE    00000003|Deed|0"}));
    ASSERT_EQ(Rows(*s.connection, u"SELECT LOCKSESSIONID, CHANGERID FROM KDBSAVE_DOCS WHERE LOCKSTATE = 1"),
              Strings{"U-KIM|U-KIM"});

    // The session holds SAVE 1 with an unsaved change.
    PersistentDocumentPtr held;
    ASSERT_TRUE(s.store->Service().FindDocumentByKey(s.store->Def(u"SAVE"), DocKey(u"SAVE    00000001"), held,
                                                     {}, false));
    held->GetRootBlock()->SetChildFieldValue(u"SHELF", u"99");
    ASSERT_TRUE(held->IsDirty());
    const int pooled = s.store->Service().GetPooledObjectCount();

    const Holdwell::CoPtr<KelmarTest::RecordingProgress> progress(
        new Holdwell::UnknownImplT<KelmarTest::RecordingProgress>);
    s.store->Service().UpdateSqlDests(s.store->Def(u"SAVE"), Holdwell::CoPtr<vosk::IProgress>(progress));
    const Strings refreshed{"SAVE    00000001|Again|10", "SAVE    00000002|Deed|20",
                            "SAVE    00000003|Deed|30", "place SAVE    00000001|Alpha",
                            "place SAVE    00000002|Beta"};
    EXPECT_EQ(s.Mapped(), refreshed) << "from the stored content, not the held document's change";
    EXPECT_EQ(s.Kept(), kept);
    EXPECT_EQ(progress->log, (Strings{"range 0..3@0", "position 1", "position 2", "position 3"}));
    EXPECT_EQ(s.Requests(), (Strings{"StoreReferenceLinks DocKey=SAVE    00000001",
                                     "StoreReferenceLinks DocKey=SAVE    00000002",
                                     "StoreReferenceLinks DocKey=SAVE    00000003"}));

    // The held document is as it was, and still the pooled one; the documents read
    // for the refresh are not pooled.
    EXPECT_TRUE(held->IsDirty());
    EXPECT_FALSE(held->IsNew());
    EXPECT_EQ(Text(held->GetRootBlock()->GetChildFieldValue(u"SHELF")), "99");
    PersistentDocumentPtr found;
    ASSERT_TRUE(s.store->Service().FindDocumentInPool(DocKey(u"SAVE    00000001"), found));
    EXPECT_EQ(found.Get(), held.Get());
    EXPECT_FALSE(s.store->Service().FindDocumentInPool(DocKey(u"SAVE    00000002"), found));
    EXPECT_EQ(s.store->Service().GetPooledObjectCount(), pooled);

    // Again, without a progress receiver: the old rows go before the new ones come.
    s.store->Service().UpdateSqlDests(s.store->Def(u"SAVE"), {});
    EXPECT_EQ(s.Mapped(), refreshed);
    EXPECT_EQ(s.Kept(), kept);
}

// The document whose rows the table refuses rolls back alone and ends the run: the
// documents before it stay refreshed, those after it are not reached.
inline void CheckFailingDocumentRollsBackAlone(RefreshStore& s)
{
    s.Store(1, {u"Alpha"});
    s.Store(2, {u"Beta"});
    s.Store(3, {u"refused"}); // the detail table refuses this place
    s.Store(4, {u"Delta"});
    const Strings kept = s.Kept();
    EXPECT_FALSE(RaisedText([&] { s.store->Service().UpdateSqlDests(s.store->Def(u"SAVE"), {}); }).empty());
    EXPECT_EQ(s.Mapped(), (Strings{"SAVE    00000001|Deed|10", "SAVE    00000002|Deed|20",
                                   "SAVE    00000003|Deed|0", "SAVE    00000004|Deed|0",
                                   "place SAVE    00000001|Alpha", "place SAVE    00000002|Beta"}));
    EXPECT_EQ(s.Kept(), kept);
    EXPECT_FALSE(s.connection->InTransaction());
}

} // namespace KelmarDBTest
