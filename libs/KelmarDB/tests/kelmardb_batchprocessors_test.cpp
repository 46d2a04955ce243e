// The batch processors of lock state and status on an SQLite file: what they change in
// the master rows, what they report to the log hook, how they treat open, pooled and
// foreign-locked documents, the data log, an extra filter with a parameter of its own
// and a failing update.
#include "kelmardb_batchtesting.h"

#include <kelmardoc_importers.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>

namespace KelmarDBTest {
namespace {

using Batch = BatchTesting<DocStore>;

// ---- lock state ------------------------------------------------------------------------------

TEST_F(Batch, FreeingFreeDocumentsReportsEachOnceAndChangesNoRow)
{
    // The key with the apostrophe begins like Key(1) and is longer, so it sorts between Key(1) and
    // Key(2) and falls into the range. It shows that a quote in a key survives the selection and
    // is doubled in the log line.
    for (const std::u16string& key : {Key(1), std::u16string(kOneill), Key(2), Key(3), Key(4)})
        Put(key);
    const Processor processor = Lock(lsFree, true);
    processor->ProcessKeyRange(Range(Key(1), Key(4)), {});

    const std::string message = "\t\t[WARNING]: skip unnecessary state change from Free to Free";
    EXPECT_EQ(m_Log.lines, (Strings{"'DOC     00000001'" + message, "'DOC     00000001O''Neil'" + message,
                                    "'DOC     00000002'" + message, "'DOC     00000003'" + message,
                                    "'DOC     00000004'" + message}));
    // A skipped document counts twice over: the five warnings make five problematic and also five
    // processed documents.
    EXPECT_EQ(processor->GetProblematicCount(), 5);
    EXPECT_EQ(processor->GetProcessedCount(), 5);
    for (const std::u16string& key : {Key(1), std::u16string(kOneill), Key(4)}) {
        const Row row = Read(key);
        // Put writes no CHDATE, so a date here could only come from an update by the processor.
        EXPECT_TRUE(row.changeDate.IsEmpty()) << "no row is written";
        EXPECT_EQ(row.holder, " ");
    }
}

TEST_F(Batch, LockingLocksTheFreeDocumentsAndLeavesOpenReadOnlyAndForeignLocksAlone)
{
    Put(Key(1));                        // open
    Put(Key(2), lsReadOnly, u"Bob");    // never selected
    Put(Key(3), lsNoReadWrite, u"Bob"); // another user's lock
    // Held by the session's own user, so locking it again is merely unnecessary and gives a
    // warning, while Bob's lock on document 3 gives an error.
    Put(Key(4), lsNoReadWrite, u"U-KIM");
    Put(Key(5));
    m_Open.open = {Key(1)};
    // The processor is created at 10:30 and runs at 11:00. The row must carry 10:30, so the stamp
    // is taken at creation and not when a range is processed.
    const Chronel::DateTime made = g_Now;
    const Processor processor = Lock(lsNoReadWrite, true);
    g_Now = Date(2026, 3, 4, 11, 0);
    processor->ProcessKeyRange(Range(Key(1), Key(6)), {});

    // The lines follow the processor's passes and not the keys: first the documents whose state
    // rules out a change (4, then 3), then the open one (1), and last the one that is really
    // locked (5).
    EXPECT_EQ(
        m_Log.lines,
        (Strings{
            "'DOC     00000004'\t\t[WARNING]: skip unnecessary state change from Locked to Locked",
            "'DOC     00000003'\t\t[ERROR]: fail to change state Locked to Locked (document is currently "
            "being edited by another user)",
            "'DOC     00000001'\t\t[ERROR]: fail to change state Free to Locked (document is currently "
            "being edited by another user)",
            "'DOC     00000005'\t\tFree->Locked"}));
    // Documents 4, 3 and 1 are problematic, and document 5 makes the fourth processed one. The
    // read-only document 2 appears in neither count, and Key(6) is just an upper bound without a
    // row.
    EXPECT_EQ(processor->GetProblematicCount(), 3);
    EXPECT_EQ(processor->GetProcessedCount(), 4);

    const Row locked = Read(Key(5));
    EXPECT_EQ(locked.lock, lsNoReadWrite);
    EXPECT_EQ(locked.holder, "U-KIM");
    EXPECT_EQ(locked.changer, "U-KIM");
    EXPECT_TRUE(locked.lockDate == made) << "the processor's own time stamp";
    EXPECT_TRUE(locked.changeDate == made);
    EXPECT_EQ(Read(Key(1)).lock, lsFree);
    EXPECT_TRUE(Read(Key(1)).changeDate.IsEmpty());
    EXPECT_EQ(Read(Key(2)).lock, lsReadOnly);
    EXPECT_EQ(Read(Key(2)).holder, "Bob");
    EXPECT_EQ(Read(Key(3)).holder, "Bob") << "another user's lock is not taken over";
    EXPECT_TRUE(Read(Key(3)).changeDate.IsEmpty());
    EXPECT_TRUE(Read(Key(4)).changeDate.IsEmpty());
}

TEST_F(Batch, FreeingBlanksAStaleHolderAndWithoutOpenDocumentsRunsNoOpenOnlySelection)
{
    // Freeing is not held back by a foreign lock: the session belongs to U-KIM, yet Bob's lock is
    // removed. Only the read-only row keeps its holder.
    Put(Key(1), lsNoReadWrite, u"Bob");
    Put(Key(2), lsFree, u"U-KIM"); // free, but with a stale holder
    Put(Key(3), lsReadOnly, u"Bob");
    Statements statements;
    // Attached after the rows are inserted, so the recorded statements begin with the processor's
    // own.
    statements.Attach(*connection);
    Lock(lsFree)->ProcessKeyRange(Range(Key(1), Key(3)), {});

    const Strings run = statements.Take();
    Strings selections;
    for (const std::string& text : run)
        if (text.rfind("SELECT DOCKEY", 0) == 0)
            selections.push_back(text);
    // The hook names no open documents here, so the pass for them is left out. For the same reason
    // the first selection has no key to name and the last one none to exclude.
    ASSERT_EQ(selections.size(), 2u) << "passes 1 and 3 only";
    EXPECT_EQ(selections[0].find("DOCKEY=?"), std::string::npos) << selections[0];
    EXPECT_EQ(selections[1].find("NOT"), std::string::npos) << selections[1];
    EXPECT_EQ(Read(Key(1)).lock, lsFree);
    EXPECT_EQ(Read(Key(1)).holder, " ");
    EXPECT_TRUE(Read(Key(1)).changeDate == g_Now);
    // Being free is not enough for a row to be left alone: its holder must be blank too, as it is
    // in the first test, where nothing is written.
    EXPECT_EQ(Read(Key(2)).holder, " ");
    EXPECT_EQ(Read(Key(3)).lock, lsReadOnly);
    EXPECT_EQ(Read(Key(3)).holder, "Bob");
}

TEST_F(Batch, ATableWithoutChangerOrLockDateIsLockedWithoutThem)
{
    // The processor is told no document type, so it has to find the table KDBDOC_NOTES from the
    // key itself.
    const std::u16string note = u"NOTE    00000001";
    InsertRow(*connection, u"KDBDOC_NOTES",
              {{u"DOCKEY", ZEPT::VariantValue(String(note.c_str()))},
               {u"LOCKSTATE", ZEPT::VariantValue(0)},
               {u"LOCKSESSIONID", ZEPT::VariantValue(String(u" "))}});
    Lock(lsNoReadWrite)->ProcessKeyRange(Range(note, note), {});
    // For a table other than the deeds, Read selects neither status nor lock date nor changer, and
    // those fields of the row keep their defaults.
    const Row row = Read(note, u"KDBDOC_NOTES");
    EXPECT_EQ(row.lock, lsNoReadWrite);
    EXPECT_EQ(row.holder, "U-KIM");
    EXPECT_TRUE(row.changeDate == g_Now);
}

// ---- status ----------------------------------------------------------------------------------

struct StatusCase
{
    const char* name;
    KelmarDoc::DocumentStatusEnum target;
    // Lifts the transition rules only; another user's lock still stops the change.
    bool forcibly;
    // Per document 1, 2, 3: the status before, the holder (" " free) and the status after.
    int before[3];
    const char16_t* holders[3];
    int after[3];
    Strings lines;
    // Counts the error and warning lines, not the changes.
    int problematic;
};

TEST_F(Batch, StatusFollowsTheTransitionRules)
{
    const std::string rules = "\t\t[ERROR]: fail to change status New to Published (rules restrictions)";
    const std::string locked = "\t\t[ERROR]: fail to change status New to Published (document is locked)";
    // In the first case document 3 both breaks the rules and is locked by Bob, and the lock is
    // what gets reported. Forcing takes documents 1 and 2 from 0 to 3 but leaves document 3 at 0.
    // U-KIM's own lock on document 2 hinders nothing: unforced it meets the same rules error as
    // the free document, and forced it changes.
    const StatusCase cases[] = {
        {"forbidden, not forced",
         KelmarDoc::dsPublished,
         false,
         {0, 0, 0},
         {u" ", u"U-KIM", u"Bob"},
         {0, 0, 0},
         {"'DOC     00000001'" + rules, "'DOC     00000002'" + rules, "'DOC     00000003'" + locked},
         3},
        {"forbidden, forced",
         KelmarDoc::dsPublished,
         true,
         {0, 0, 0},
         {u" ", u"U-KIM", u"Bob"},
         {3, 3, 0},
         {"'DOC     00000003'" + locked, "'DOC     00000001'\t\tNew->Published (forcibly)",
          "'DOC     00000002'\t\tNew->Published (forcibly)"},
         1},
        {"allowed, and one already there",
         KelmarDoc::dsReviewed,
         false,
         {0, 1, 2},
         {u" ", u" ", u" "},
         {2, 2, 2},
         {"'DOC     00000003'\t\t[WARNING]: skip unnecessary status change from Reviewed to Reviewed",
          "'DOC     00000001'\t\tNew->Reviewed", "'DOC     00000002'\t\tUpdated->Reviewed"},
         1},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case inserts the same three keys, so the script has to set the tables up afresh
        // first.
        RunScript(*connection, "docstore.sql");
        // The lock state is derived from the holder: a blank gives 0, and U-KIM or Bob gives 2.
        for (int i = 0; i < 3; ++i)
            Put(Key(i + 1), c.holders[i][0] == u' ' ? 0 : 2, c.holders[i], c.before[i]);
        m_Log.lines.clear();
        const Processor processor = Status(c.target, c.forcibly, true);
        processor->ProcessKeyRange(Range(Key(1), Key(3)), {});
        EXPECT_EQ(m_Log.lines, c.lines);
        EXPECT_EQ(processor->GetProblematicCount(), c.problematic);
        // Errors, warnings and changes all count as processed, so the number is 3 in every case.
        EXPECT_EQ(processor->GetProcessedCount(), 3);
        for (int i = 0; i < 3; ++i) {
            const Row row = Read(Key(i + 1));
            EXPECT_EQ(row.status, c.after[i]) << i + 1;
            // Put leaves the changer unset, so an empty one shows that a refused or skipped row
            // was not written at all.
            EXPECT_EQ(row.changer, c.after[i] != c.before[i] ? "U-KIM" : "") << i + 1;
        }
    }
}

TEST_F(Batch, PooledDocumentsFollowTheStatusWithoutTurningDirty)
{
    Put(Key(1));
    Put(Key(2));
    Put(Key(3), lsNoReadWrite, u"Bob");
    const PersistentDocumentPtr open = Pooled(Key(1));
    const PersistentDocumentPtr other = Pooled(Key(2));
    {
        // Gives the pooled document the status Reviewed while its row still says New, so that the
        // two can be told apart below. The guard is released at the end of the block, before the
        // processor runs.
        const KelmarDoc::Document::LockDirtyState clean{KelmarDoc::DocumentPtr(open)};
        open->SetDocumentStatus(KelmarDoc::dsReviewed);
    }
    // Documents 1 and 2 are both pooled, but only the first is named as open, and that alone makes
    // the processor treat them differently.
    m_Open.open = {Key(1)};
    const Processor processor = Status(KelmarDoc::dsReviewed, false, true);
    processor->ProcessKeyRange(Range(Key(1), Key(3)), {});

    // For the open document the pooled status counts and not the row: the line says Reviewed to
    // Reviewed although the store still holds New.
    EXPECT_EQ(
        m_Log.lines,
        (Strings{"'DOC     00000003'\t\t[ERROR]: fail to change status New to Reviewed (document is locked)",
                 "'DOC     00000001'\t\t[WARNING]: skip unnecessary status change from Reviewed to Reviewed",
                 "'DOC     00000002'\t\tNew->Reviewed"}));
    EXPECT_EQ(processor->GetProblematicCount(), 2);
    EXPECT_EQ(Read(Key(1)).status, KelmarDoc::dsNew) << "an open document is not updated";
    EXPECT_EQ(Read(Key(2)).status, KelmarDoc::dsReviewed);
    // The pooled copy of a document that is not open is brought up to the new status with its row.
    // It stays clean, since there is nothing left to save.
    EXPECT_EQ(other->GetDocumentStatus(), KelmarDoc::dsReviewed);
    EXPECT_FALSE(other->IsDirty());

    const Holdwell::CoPtr<KelmarDB::DocumentStatusProcessor> status(processor);
    Strings processed;
    for (vosk::IteratorT_<DocKey> it = status->GetProcessedDocuments(); !it.AtEnd(); it.Next())
        processed.push_back(Text(it.c_At().GetText()));
    // The list holds refused and skipped documents as well as changed ones, in the order of the
    // log lines.
    EXPECT_EQ(processed, (Strings{"DOC     00000003", "DOC     00000001", "DOC     00000002"}));
}

TEST_F(Batch, EachRangeLeavesOneStatusEntryInTheDataLogAndSucceedsWithoutOne)
{
    Put(Key(1));
    Status(KelmarDoc::dsReviewed, false)->ProcessKeyRange(Range(Key(1), Key(1)), {});
    EXPECT_EQ(Read(Key(1)).status, KelmarDoc::dsReviewed) << "no data log configured";

    Put(Key(2));
    // Started only after the first range, so the change of document 1 to Reviewed leaves no entry.
    const std::string file = StartJournal();
    const Processor forced = Status(KelmarDoc::dsPublished, true);
    forced->ProcessKeyRange(Range(Key(2), Key(2)), {});
    const Holdwell::CoPtrC<Askwell::IFilter> filter(Askwell::ParametrizedFilter::Create(
        u"TITLE=?", Askwell::QueryParam(u"TITLE", Askwell::QueryValue(String(u"Akte")))));
    Status(KelmarDoc::dsUpdated, false)->ProcessKeyRange(Range(Key(1), Key(2)), filter);
    // StatusEntries closes the journal before it reads the file, so it must come after the last
    // range.
    const Strings entries = StatusEntries(file);
    // One entry for each of the two ranges run since the journal was started, even though the
    // second range spans two documents.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].find("Status=\"dsPublished\""), std::string::npos) << entries[0];
    EXPECT_NE(entries[0].find("ForcedChange"), std::string::npos) << entries[0];
    EXPECT_NE(entries[0].find("DOC     00000002"), std::string::npos) << entries[0];
    EXPECT_EQ(entries[0].find("Filter"), std::string::npos) << entries[0];
    EXPECT_NE(entries[1].find("Status=\"dsUpdated\""), std::string::npos) << entries[1];
    EXPECT_EQ(entries[1].find("ForcedChange"), std::string::npos) << entries[1];
    // The entry keeps the filter's text with its placeholder.
    EXPECT_NE(entries[1].find("TITLE=?"), std::string::npos) << entries[1];
}

TEST_F(Batch, TheImporterReplaysAStatusEntryIntoTheStore)
{
    Put(Key(1));
    Put(Key(2));
    Put(Key(3));
    const std::string file = StartJournal();
    Status(KelmarDoc::dsReviewed, false)->ProcessKeyRange(Range(Key(1), Key(2)), {});
    // This call also closes the journal, which has to happen before the importer reads the file.
    ASSERT_EQ(StatusEntries(file).size(), 1u);
    // Puts every row back to New, so a Reviewed found below can only come from the import.
    RunStatements(*connection, "UPDATE KDBDOC_DEEDS SET STATUS=0");

    const Holdwell::CoPtr<KelmarDoc::IDocumentImporter> importer = KelmarDoc::CreateDocumentImporter();
    importer->SetSession(KelmarDoc::SessionPtr(session));
    importer->SetSourceFormat(KelmarDoc::isfXML);
    importer->Import(String(std::u16string(file.begin(), file.end()).c_str()));
    EXPECT_EQ(Read(Key(1)).status, KelmarDoc::dsReviewed);
    EXPECT_EQ(Read(Key(2)).status, KelmarDoc::dsReviewed);
    // Document 3 lies outside the recorded range of 1 to 2, so the replay must not reach it.
    EXPECT_EQ(Read(Key(3)).status, KelmarDoc::dsNew);
}

// ---- both ------------------------------------------------------------------------------------

TEST_F(Batch, AnExtraFilterWithAParameterRestrictsEverySelectionAndTheUpdate)
{
    // Title and lock are crossed. If a selection lost the filter, document 2 would turn up as a
    // change or document 3 as a lock error; with it, only 1 and 4 may appear.
    Put(Key(1), 0, u" ", 0, u"Akte");
    Put(Key(2), 0, u" ", 0, u"Brief");
    Put(Key(3), lsNoReadWrite, u"Bob", 0, u"Brief");
    Put(Key(4), lsNoReadWrite, u"Bob", 0, u"Akte");
    const Holdwell::CoPtrC<Askwell::IFilter> filter(Askwell::ParametrizedFilter::Create(
        u"TITLE=?", Askwell::QueryParam(u"TITLE", Askwell::QueryValue(String(u"Akte")))));

    const Processor status = Status(KelmarDoc::dsReviewed, false, true);
    status->ProcessKeyRange(Range(Key(1), Key(4)), filter);
    EXPECT_EQ(
        m_Log.lines,
        (Strings{"'DOC     00000004'\t\t[ERROR]: fail to change status New to Reviewed (document is locked)",
                 "'DOC     00000001'\t\tNew->Reviewed"}));
    EXPECT_EQ(status->GetProcessedCount(), 2);
    EXPECT_EQ(Read(Key(1)).status, KelmarDoc::dsReviewed);
    EXPECT_EQ(Read(Key(2)).status, KelmarDoc::dsNew);

    m_Log.lines.clear();
    const Processor lock = Lock(lsNoReadWrite, true);
    // The same filter object goes into a second run, so the first must leave its parameter usable.
    lock->ProcessKeyRange(Range(Key(1), Key(4)), filter);
    EXPECT_EQ(m_Log.lines,
              (Strings{"'DOC     00000004'\t\t[ERROR]: fail to change state Locked to Locked (document "
                       "is currently being edited by another user)",
                       "'DOC     00000001'\t\tFree->Locked"}));
    EXPECT_EQ(Read(Key(1)).lock, lsNoReadWrite);
    EXPECT_EQ(Read(Key(2)).lock, lsFree);
}

TEST_F(Batch, AFailingUpdateLeavesRowsPoolTransactionAndDataLogAsTheyWere)
{
    Put(Key(1));
    Put(Key(2));
    // Its status differs from that of the other two, so it is written by a later update. Documents
    // 1 and 2 are then already changed when the trigger refuses this one, and only a rollback can
    // return them to New.
    Put(Key(3), 0, u" ", KelmarDoc::dsUpdated);
    const Holdwell::CoPtr<Tablora::DBCommand> trigger = Tablora::DBCommand::Create(connection);
    // In SQLite, RAISE(ABORT) undoes the failing statement but leaves the transaction open, so the
    // processor has to roll back itself. The InTransaction checks below look for exactly that.
    trigger->SetCommandText(u"CREATE TRIGGER refuse_third BEFORE UPDATE ON KDBDOC_DEEDS WHEN "
                            u"OLD.DOCKEY='DOC     00000003' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    trigger->Execute();
    const PersistentDocumentPtr pooled = Pooled(Key(1));
    const std::string file = StartJournal();

    // The status update of the New documents runs before the one of the Updated.
    EXPECT_NE(RaisedText([&] {
                  Status(KelmarDoc::dsReviewed, false)->ProcessKeyRange(Range(Key(1), Key(3)), {});
              }).find("refused"),
              std::string::npos);
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(Read(Key(1)).status, KelmarDoc::dsNew);
    EXPECT_EQ(Read(Key(2)).status, KelmarDoc::dsNew);
    // The pooled document must not run ahead of its row: had it been changed before the updates
    // succeeded, it would now say Reviewed.
    EXPECT_EQ(pooled->GetDocumentStatus(), KelmarDoc::dsNew);

    EXPECT_NE(
        RaisedText([&] { Lock(lsNoReadWrite)->ProcessKeyRange(Range(Key(1), Key(3)), {}); }).find("refused"),
        std::string::npos);
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(Read(Key(1)).lock, lsFree);
    // An entry for the failed status change would let the importer replay something the store
    // never kept.
    EXPECT_TRUE(StatusEntries(file).empty());
}

// ---- the document service ----------------------------------------------------------------------

TEST_F(Batch, TheDocumentServiceHandsOutBothProcessors)
{
    Put(Key(1));
    Put(Key(2));
    // Hook is not called for the processors made here, so both runs also show that they work with
    // neither a log nor a before-range handler.
    const Processor lock = Service().CreateDocumentLockStateProcessor(lsNoReadWrite, false);
    lock->ProcessKeyRange(Range(Key(1), Key(2)), {});
    EXPECT_EQ(Read(Key(1)).lock, lsNoReadWrite);
    EXPECT_EQ(Read(Key(2)).holder, "U-KIM");

    // Both rows are locked by now, but by U-KIM, so the lock does not stop the change. It has to
    // be forced, because the rules forbid going from New to Published.
    const Processor status = Service().CreateDocumentStatusProcessor(KelmarDoc::dsPublished, true, false);
    status->ProcessKeyRange(Range(Key(1), Key(2)), {});
    EXPECT_EQ(Read(Key(1)).status, KelmarDoc::dsPublished);
    EXPECT_EQ(Read(Key(2)).status, KelmarDoc::dsPublished);
    // The target status is read through the concrete class, so this also shows which class the
    // service hands out.
    EXPECT_EQ(Holdwell::CoPtr<KelmarDB::DocumentStatusProcessor>(status)->GetTargetStatus(),
              KelmarDoc::dsPublished);
}

} // namespace
} // namespace KelmarDBTest
