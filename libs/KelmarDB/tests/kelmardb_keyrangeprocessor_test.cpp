// The key-range processor on an SQLite file: proposals, allocation, activation,
// deletion and the current key.
#include "kelmardb_keyranges_testing.h"

#include <kelmar/testing/ResourceLanguage.h>

namespace KelmarDBTest {
namespace {

using KelmarTest::RaisedText;

// The tests drive one processor directly against the SQLite file of the base fixture. Expected
// states are read back with plain SQL, so a wrong result can't be hidden by the processor's own
// reading.
class KeyRangeProcessorTest : public KeyRangeStore
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the next line already uses its session.
        KeyRangeStore::SetUp();
        processor = std::make_unique<KelmarDB::KeyRangeProcessor>(session->GetServices().Get());
    }
    void TearDown() override
    {
        // The processor was made from the session's services, so it is dropped before the base
        // fixture takes its part down.
        processor = nullptr;
        KeyRangeStore::TearDown();
    }
    // A failed lookup is recorded but doesn't end the test, as EXPECT_TRUE goes on; the caller
    // then gets whatever segment the lookup left.
    KelmarDB::KeyRangeProcessor::SegmentPtrC Segment(const char16_t* id = u"DOC") const
    {
        KelmarDB::KeyRangeProcessor::SegmentPtrC segment;
        EXPECT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)->FindSegment(id, segment));
        return segment;
    }
    // Writes a DOC row by SQL and not through the processor, so a test can start from states that
    // no allocation has checked. `current` and `active` take effect only for KEY_RANGES. The
    // default CURRENTKEY is one space, not NULL. The values are pasted into the statement, so they
    // must hold no apostrophe.
    void Stored(const char16_t* table, const char16_t* user, const std::string& minKey,
                const std::string& maxKey, const char* current = " ", int active = 0)
    {
        // The table name picks the end of the column list together with its values, so the two
        // can't drift apart. For RETURNED_KEY_RANGES the statement stops at MAXKEY and has four
        // values; for KEY_RANGES it has seven.
        connection->ExecuteCommand(String(u"INSERT INTO ") + table + u" (USERID, BLOCKTYPE, MINKEY, MAXKEY" +
                                   (String(table) == String(u"KEY_RANGES")
                                        ? u", CURRENTKEY, ACTIVE, SUFFIX) VALUES ('" + String(user) +
                                              u"', 'DOC', '" + Wide(minKey) + u"', '" + Wide(maxKey) +
                                              u"', '" + Wide(current) + u"', " +
                                              Wide(std::to_string(active)) + u", ' ')"
                                        : u") VALUES ('" + String(user) + u"', 'DOC', '" + Wide(minKey) +
                                              u"', '" + Wide(maxKey) + u"')"));
    }

    std::unique_ptr<KelmarDB::KeyRangeProcessor> processor;
};

TEST_F(KeyRangeProcessorTest, ProposesTheNextFreeRangeWithoutStoringIt)
{
    struct Case
    {
        const char* allocatedMax; // KEY_RANGES, or none
        const char* usedMax;      // KEY_RANGES_USED, or none
        int count;
        bool proposed;
        // Both ends belong to the range; they are not looked at when `proposed` is false.
        int first, last;
    };
    // With both tables empty the numbering starts at 0, so ten keys are 0 to 9. After 99999950 a
    // request for 100 keys is cut to the 49 that eight digits still allow, 99999951 to 99999999,
    // and counts as a proposal; after 99999999 nothing is left and the call returns false.
    const Case cases[] = {
        {nullptr, nullptr, 10, true, 0, 9},
        {"DOC     99999950", nullptr, 100, true, 99999951, 99999999},
        {"DOC     99999999", nullptr, 1, false, 0, 0},
        {nullptr, "DOC     00000500", 5, true, 501, 505},
        // Used keys count only when nothing is allocated.
        {"DOC     00000040", "DOC     00000500", 5, true, 41, 45},
    };
    for (const Case& c : cases) {
        // Both tables are emptied for each case, since rows of the case before would shift the
        // next free number.
        connection->ExecuteCommand(String(u"DELETE FROM KEY_RANGES"));
        connection->ExecuteCommand(String(u"DELETE FROM KEY_RANGES_USED"));
        if (c.allocatedMax)
            Stored(u"KEY_RANGES", u"Anna", DocKeyText(1), c.allocatedMax);
        if (c.usedMax)
            connection->ExecuteCommand(u"INSERT INTO KEY_RANGES_USED (BLOCKTYPE, MINKEY, MAXKEY, KEYCOUNT, "
                                       u"SUFFIX) VALUES ('DOC', '" +
                                       Wide(DocKeyText(1)) + u"', '" + Wide(c.usedMax) + u"', 1, ' ')");
        const Strings before = KeyRangeRows(*connection);
        // The range goes in already filled (user X, 1 to 2). A refusal must therefore clear it to
        // pass, and a proposal that left it untouched would show the wrong user and keys.
        KelmarDoc::UserKeyRangePtr range(new UserKeyRange(URange(u"X", 1, 2)));
        EXPECT_EQ(processor->GetNextKeyRange(Uid(u"Anna"), Segment(), c.count, String(), range), c.proposed)
            << c.count;
        if (c.proposed) {
            // ASSERT ends the test here, because the next lines dereference the range.
            ASSERT_TRUE(range);
            EXPECT_EQ(Text(range->GetMinKey().GetText()), DocKeyText(c.first));
            EXPECT_EQ(Text(range->GetMaxKey().GetText()), DocKeyText(c.last));
            EXPECT_EQ(Text(range->GetUserID().Get()), "Anna");
        } else {
            EXPECT_FALSE(range);
        }
        EXPECT_EQ(KeyRangeRows(*connection), before);
    }
}

TEST_F(KeyRangeProcessorTest, AllocatesAfterTheOverlapCheck)
{
    // The expectations live in the shared check, which the PostgreSQL test runs too, so both
    // databases are held to the same behaviour.
    CheckAllocation(*connection, *processor);
}

TEST_F(KeyRangeProcessorTest, ConcurrencyOverlappingAllocationsAtOnceLetTheFirstThrough)
{
    // The check gets a way to open connections, not the fixture's own one. Each call opens a
    // further connection on the same file, so the sessions meet only in the database.
    CheckOverlappingAllocationsAtOnce([&] {
        const Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(false);
        opened->Open(SQLiteConnString(path));
        // The return type of the lambda is deduced from this line, so the conversion to the
        // interface pointer is spelled out.
        return Holdwell::CoPtr<Tablora::IConnection>(opened);
    });
}

TEST_F(KeyRangeProcessorTest, AllocationReportsMissingTablesAndColumns)
{
    // Allocation reports these failures by returning false and filling `error`, where activation
    // raises. The variable is used for both calls, so it is the message, not the pointer alone,
    // that shows the second failure was reported.
    Faulter::ExceptionInfoPtr error;
    // NOTE's table has no MAXBLOCKKEY.
    EXPECT_FALSE(
        processor->AllocateKeyRange(UserKeyRange(Uid(u"Anna"), KelmarDoc::BlockKey(u"NOTE    00000001"),
                                                 KelmarDoc::BlockKey(u"NOTE    00000009")),
                                    false, error));
    ASSERT_TRUE(error);
    EXPECT_EQ(
        std::string(error->GetMessage()),
        "Obsolete \"KDBDOC_NOTES\" database table format detected:\r\n table column 'MAXBLOCKKEY' doesn't "
        "exist.");
    connection->ExecuteCommand(String(u"DROP TABLE KDBDOC_DEEDS"));
    // The schema is read again after the DROP, so that the connection's view of the tables matches
    // the database when the allocation looks for the deed table.
    connection->QueryDBSchema();
    EXPECT_FALSE(processor->AllocateKeyRange(URange(u"Anna", 1, 9), false, error));
    ASSERT_TRUE(error);
    EXPECT_EQ(std::string(error->GetMessage()),
              "Database doesn't containt document table 'KDBDOC_DEEDS' for document with type 'DOC'.");
    // Neither refused allocation left a row behind.
    EXPECT_TRUE(KeyRangeRows(*connection).empty());
}

TEST_F(KeyRangeProcessorTest, ActivationLeavesOneActiveRangePerUserAndType)
{
    // Anna has an active and an inactive range and Bob an active one. Activating Anna's 11 to 20
    // must switch off her 1 to 10 but leave Bob's row alone.
    Stored(u"KEY_RANGES", u"Anna", DocKeyText(1), DocKeyText(10), " ", 1);
    Stored(u"KEY_RANGES", u"Anna", DocKeyText(11), DocKeyText(20));
    Stored(u"KEY_RANGES", u"Bob", DocKeyText(21), DocKeyText(30), " ", 1);
    processor->MakeKeyRangeActive(URange(u"Anna", 11, 20));
    EXPECT_EQ(Rows(*connection, u"SELECT USERID, MINKEY, ACTIVE FROM KEY_RANGES ORDER BY MINKEY"),
              (Strings{"Anna|" + DocKeyText(1) + "|0", "Anna|" + DocKeyText(11) + "|1",
                       "Bob|" + DocKeyText(21) + "|1"}));
    // The range 1 to 10 exists, but for Anna. With an empty user ID it isn't found, so the user is
    // part of the match; the message shows the empty ID as "Common".
    EXPECT_EQ(RaisedText([&] { processor->MakeKeyRangeActive(URange(u"", 1, 10)); }),
              "Key range \"MinKey='DOC     00000001' MaxKey='DOC     00000010'\" for user Common is not "
              "allocated.");
}

TEST_F(KeyRangeProcessorTest, DeletionRemovesTheRangeAndItsReturnedRangesTogether)
{
    // The returned range 3 to 4 lies inside 1 to 10 and goes with it; 30 to 40 lies outside and
    // must stay, though it has the same user and block type.
    Stored(u"KEY_RANGES", u"Anna", DocKeyText(1), DocKeyText(10));
    Stored(u"RETURNED_KEY_RANGES", u"Anna", DocKeyText(3), DocKeyText(4));
    Stored(u"RETURNED_KEY_RANGES", u"Anna", DocKeyText(30), DocKeyText(40));
    processor->DeleteReservedKeyRange(URange(u"Anna", 1, 10));
    EXPECT_TRUE(KeyRangeRows(*connection).empty());
    EXPECT_EQ(ReturnedRows(*connection), (Strings{"Anna|" + DocKeyText(30) + "|" + DocKeyText(40)}));
    // A failing second statement leaves both tables as they were.
    Stored(u"KEY_RANGES", u"Anna", DocKeyText(1), DocKeyText(10));
    const Strings before = KeyRangeRows(*connection);
    // With the table renamed, the statement on the returned ranges can't succeed. The KEY_RANGES
    // row is still there afterwards, so the two deletions take effect together or not at all.
    connection->ExecuteCommand(String(u"ALTER TABLE RETURNED_KEY_RANGES RENAME TO RKR_AWAY"));
    EXPECT_FALSE(RaisedText([&] { processor->DeleteReservedKeyRange(URange(u"Anna", 1, 10)); }).empty());
    // The name is put back before the comparison, because ReturnedRows reads the table under it.
    connection->ExecuteCommand(String(u"ALTER TABLE RKR_AWAY RENAME TO RETURNED_KEY_RANGES"));
    EXPECT_EQ(KeyRangeRows(*connection), before);
    EXPECT_EQ(ReturnedRows(*connection), (Strings{"Anna|" + DocKeyText(30) + "|" + DocKeyText(40)}));
}

TEST_F(KeyRangeProcessorTest, TheCurrentKeyMovesOnlyForward)
{
    Stored(u"KEY_RANGES", u"Anna", DocKeyText(1), DocKeyText(100), " ");
    const auto current = [&] { return Rows(*connection, u"SELECT CURRENTKEY FROM KEY_RANGES"); };
    processor->SetCurrentKeyForKeyRange(URange(u"Anna", 1, 100), KelmarDef::DocKey(Wide(DocKeyText(50))));
    EXPECT_EQ(current(), Strings{DocKeyText(50)});
    // Going back from 50 to 20 is ignored without an error.
    processor->SetCurrentKeyForKeyRange(URange(u"Anna", 1, 100), KelmarDef::DocKey(Wide(DocKeyText(20))));
    EXPECT_EQ(current(), Strings{DocKeyText(50)});
    const std::string empty = RaisedText(
        [&] { processor->SetCurrentKeyForKeyRange(UserKeyRange(), KelmarDef::DocKey(Wide(DocKeyText(5)))); });
    // Only the violated condition is searched for, so the rest of the message may change.
    EXPECT_NE(empty.find("!keyRange.IsEmpty() && keyRange.IsValidRange()"), std::string::npos) << empty;
}

// The progress callback's calls as "done/total text".
struct Progress
{
    void Report(int zero, int total, int done, const String& text)
    {
        EXPECT_EQ(zero, 0);
        // Report(0, 120, 50, text) is kept as "50/120 " followed by the text.
        calls.push_back(Wide(std::to_string(done) + "/" + std::to_string(total) + " ") + text);
    }
    KelmarDoc::ScanProgressEvent Event()
    {
        KelmarDoc::ScanProgressEvent event;
        // The event calls back into this object, which must therefore live until the scan has
        // returned.
        event.Bind<Progress, &Progress::Report>(this);
        return event;
    }
    std::vector<String> calls;
};

class UsedKeyScan : public KeyRangeProcessorTest
{
protected:
    // A stored deed with content.
    void Deed(int number)
    {
        // The number is padded to eight digits, so 5 becomes seven zeros and a 5. It must have no
        // more than eight digits, or the unsigned subtraction wraps round.
        const std::u16string key = (u"DOC     " + std::u16string(8 - std::to_string(number).size(), u'0') +
                                    std::u16string(Wide(std::to_string(number)).c_str()));
        StoreRow(*connection, *Unpooled(u"DOC", key.c_str(), u"Akte"));
        connection->ExecuteCommand(u"UPDATE KDBDOC_DEEDS SET BLOBLEN=100 WHERE DOCKEY='" +
                                   String(key.c_str()) + u"'");
    }
    // One string per recorded range, such as "DOC|DOC     00000005|DOC     00000007|3| "; the
    // blank at the end is the suffix.
    Strings Used() const
    {
        return Rows(
            *connection,
            u"SELECT BLOCKTYPE, MINKEY, MAXKEY, KEYCOUNT, SUFFIX FROM KEY_RANGES_USED ORDER BY MINKEY");
    }
};

TEST_F(UsedKeyScan, ReportsProgressEveryFiftyRows)
{
    // 120 rows give two full steps of fifty and a rest of twenty, so the end is reported apart
    // from the regular steps.
    for (int i = 1; i <= 120; ++i)
        Deed(i);
    Progress progress;
    processor->ScanUsedKeys(Segment(), progress.Event());
    const String text = u"Sammeln verwendeter Schl\u00FCssel aus Tabelle 'KDBDOC_DEEDS'";
    EXPECT_EQ(progress.calls, (std::vector<String>{u"0/120 " + text + u", Dokument 0 von 120",
                                                   u"0/120 " + text + u", Dokument 0 von 120",
                                                   u"50/120 " + text + u", Dokument 50 von 120",
                                                   u"100/120 " + text + u", Dokument 100 von 120",
                                                   u"120/120 " + text + u", Fertig"}));
    // The 120 keys follow each other without a gap and end up as a single range.
    EXPECT_EQ(Used(), (Strings{"DOC|" + DocKeyText(1) + "|" + DocKeyText(120) + "|120| "}));
    EXPECT_TRUE(processor->UsedKeysCollectedFromDatabase(Segment()));
}

TEST_F(UsedKeyScan, MergesNeighbouringKeysAndMovesCurrentKeysForward)
{
    // 5, 6 and 7 merge into one range of three keys, and 10 stands alone. If the unreadable row 8
    // counted, the first range would run to 8 with four keys.
    for (int i : {5, 6, 7, 10})
        Deed(i);
    // An unreadable row contributes nothing and the scan goes on.
    connection->ExecuteCommand(u"INSERT INTO KDBDOC_DEEDS (DOCKEY, BLOB, BLOBLEN) VALUES ('" +
                               Wide(DocKeyText(8)) + u"', X'00FF00', 3)");
    // The highest used key is 10. Anna's range ends at 6, so her current key stops there; Bob's is
    // already at 15 and stays.
    Stored(u"KEY_RANGES", u"Anna", DocKeyText(1), DocKeyText(6), " ");
    Stored(u"KEY_RANGES", u"Bob", DocKeyText(8), DocKeyText(20), DocKeyText(15).c_str());
    EXPECT_FALSE(processor->UsedKeysCollectedFromDatabase(Segment()));
    processor->ScanUsedKeys(Segment(), {});
    EXPECT_EQ(Used(), (Strings{"DOC|" + DocKeyText(5) + "|" + DocKeyText(7) + "|3| ",
                               "DOC|" + DocKeyText(10) + "|" + DocKeyText(10) + "|1| "}));
    EXPECT_EQ(Rows(*connection, u"SELECT BLOCKTYPE, TABLENAME FROM KEY_RANGES_SCANNED_TABLES"),
              Strings{"DOC|KDBDOC_DEEDS"});
    // Capped at the range's MaxKey; never lower than before.
    EXPECT_EQ(Rows(*connection, u"SELECT USERID, CURRENTKEY FROM KEY_RANGES ORDER BY USERID"),
              (Strings{"Anna|" + DocKeyText(6), "Bob|" + DocKeyText(15)}));
    // Keys of another segment: none recorded under NOTE.
    processor->ScanUsedKeys(Segment(u"NOTE"), {});
    EXPECT_TRUE(Rows(*connection, u"SELECT * FROM KEY_RANGES_USED WHERE BLOCKTYPE='NOTE'").empty());
}

TEST_F(UsedKeyScan, ADirtyPooledDocumentContributesItsUnsavedBlocks)
{
    Deed(5);
    PersistentDocumentPtr pooled;
    ASSERT_TRUE(Service().FindDocumentByKey(Def(u"DOC"), DocKey(Wide(DocKeyText(5))), pooled, {}, false));
    // A block only the pooled copy holds: its key can come from nowhere but memory.
    const KelmarDoc::BlockPtr root = pooled->GetRootBlock();
    Holdwell::CoPtrC<KelmarDef::IBlockDef> part;
    ASSERT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)->FindBlockDef(u"DOC.DOCPART", part));
    // The new block gets key 9 and is never saved, while the table holds only deed 5.
    root->CreateChildBlock(part)->SetKey(BKey(9));
    // Without unsaved changes the scan would have nothing to take from memory, so the test stops
    // here if the document isn't dirty.
    ASSERT_TRUE(pooled->IsDirty());
    processor->ScanUsedKeys(Segment(), {});
    EXPECT_EQ(Used(), (Strings{"DOC|" + DocKeyText(5) + "|" + DocKeyText(5) + "|1| ",
                               "DOC|" + DocKeyText(9) + "|" + DocKeyText(9) + "|1| "}));
}

TEST_F(UsedKeyScan, RefusesAnUnsafeTableNameBeforeAnyStatement)
{
    Deed(5);
    // A normal scan first records a range, so that the comparison at the end would notice if a
    // refused scan had cleared it.
    processor->ScanUsedKeys(Segment(), {});
    const Strings before = Used();
    const Holdwell::CoPtrC<KelmarDef::ISegment> evil(new Holdwell::UnknownImplT<EvilSegment>);
    // The log starts only now, after the scan and the read above, so it holds nothing but
    // statements of the two refused calls.
    StatementLog log(*connection);
    EXPECT_EQ(RaisedText([&] { processor->ScanUsedKeys(evil, {}); }), kEvilTableRefused);
    EXPECT_EQ(RaisedText([&] { processor->UsedKeysCollectedFromDatabase(evil); }), kEvilTableRefused);
    // This is checked before Used(), which runs a SELECT on the logged connection itself.
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(Used(), before);
}

} // namespace
} // namespace KelmarDBTest
