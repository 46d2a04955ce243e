// The key machinery of a file store beyond the key service: its segment generators
// over a store without key ranges, the key-range processor stopped at its first
// storage step, and the two batch processors that process nothing.
#include "kelmarfile_TestSession.h"

#include <kelmarfile_documentstatusprocessor.h>
#include <kelmarfile_filekeygenerators.h>
#include <kelmarfile_keyrangeprocessor.h>

#include <functional>

namespace KelmarFileTest {
namespace {

using KelmarTest::AssertedCondition;
using BlockKey = KelmarDef::BlockKey;
using UserID = KelmarUser::UserID;
using KelmarDoc::KeyRange;

// GenerateKey and GenerateKeyRange both end in this text, on the multi-user generator and on the
// common one, so the load of returned ranges comes before anything that sets these requests apart.
constexpr const char* kLoad = "UserKeyGenerator::LoadReturnedKeyRanges is not implemented";

// The number goes in without padding, and the key pads it: Akte(1) reads back through GetCode as
// "00000001", which is why the expected texts in Held's checks have eight digits.
BlockKey Akte(int number)
{
    return BlockKey(String(u"AKTE"), String(std::to_string(number).c_str()));
}

// Both ends belong to the range: Range(3, 3) is the single key 3, and Range(1, 5) touches Range(6,
// 9) without a gap.
KeyRange Range(int from, int to)
{
    return KeyRange(Akte(from), Akte(to));
}

// Turns the ranges a generator holds into "min-max" texts in the order of its array. The array is
// the generator's own, taken by reference, so copying it into strings gives a snapshot that later
// calls on the generator cannot change. The segment is left out of the text: only the codes are
// compared.
std::vector<std::string> Held(const KelmarFile::UserKeyGenerator& generator)
{
    std::vector<std::string> ranges;
    const KelmarDoc::KeyRangePtrArray& held = generator.GetReturnedKeyRanges();
    for (int i = 0; i < held.Count(); ++i)
        ranges.push_back(KelmarTest::U8(held[i]->GetMinKey().GetCode()) + "-" +
                         KelmarTest::U8(held[i]->GetMaxKey().GetCode()));
    return ranges;
}

using Ranges = std::vector<std::string>;

// Both generators get the same three arguments, the last one false, and yet IsCommon answers
// differently for them. It is therefore the class that decides whether users share a generator,
// not that flag. The null first argument is enough for the work in memory that these tests do.
class Generators : public ::testing::Test
{
protected:
    Holdwell::CoPtr<KelmarFile::FileMultiUserKeyGenerator> multi{
        new Holdwell::UnknownImplT<KelmarFile::FileMultiUserKeyGenerator>(nullptr, u"AKTE", false), false};
    Holdwell::CoPtr<KelmarFile::FileCommonKeyGenerator> common{
        new Holdwell::UnknownImplT<KelmarFile::FileCommonKeyGenerator>(nullptr, u"AKTE", false), false};
};

TEST_F(Generators, EveryKeyRequestFailsAtTheLoadOfReturnedRanges)
{
    const UserID alice(u"alice");
    EXPECT_EQ(RaisedText([&] { multi->GenerateKey(alice); }), kLoad);
    EXPECT_EQ(RaisedText([&] { multi->GenerateKey(alice); }), kLoad) << "a second call the same";
    // Zero, one and a thousand fail alike, so the count is not looked at before the load; a count
    // of 0 gets no error of its own at this level.
    for (int count : {0, 1, 1000})
        EXPECT_EQ(RaisedText([&] { multi->GenerateKeyRange(alice, u"session-1", count); }), kLoad) << count;
    // Five failed requests for the same user, three of them under a context name, have left one
    // generator: the table goes by user, and the context adds no entry.
    EXPECT_EQ(multi->GetUserKeyGeneratorCount(), 1);
    EXPECT_EQ(RaisedText([&] { multi->GenerateKey(UserID(u"bob")); }), kLoad);
    EXPECT_EQ(multi->GetUserKeyGeneratorCount(), 2) << "made on first mention although the call failed";
    // The failed loads left nothing behind in the generator, so a caller that catches the error
    // finds it as empty as a new one.
    EXPECT_TRUE(Held(*multi->GetUserKeyGenerator(alice)).empty());

    EXPECT_EQ(RaisedText([&] { common->GenerateKey(alice); }), kLoad);
    // Identity is compared, not content: two users of the common generator get the very same
    // object, so a range returned for one of them is held for the other as well.
    EXPECT_EQ(common->GetUserKeyGenerator(alice).Get(), common->GetUserKeyGenerator(UserID(u"bob")).Get());
    EXPECT_TRUE(common->IsCommon());
    EXPECT_FALSE(multi->IsCommon());
    EXPECT_EQ(KelmarTest::U8(multi->GetBlockType()), "AKTE");
}

// Follows one user's held ranges through merging, splitting, shrinking and emptying, with a failed
// flush in between to show that it costs nothing.
TEST_F(Generators, ReturnedRangesMergeAndExcludedKeysAreCutOutInMemory)
{
    const UserID alice(u"alice");
    // Taken before any range is returned and read to the end of the test. This works because the
    // multi-user generator keeps handing its calls for this user to the same object.
    const KelmarFile::UserKeyGeneratorPtr user = multi->GetUserKeyGenerator(alice);
    multi->ReturnKeyRange(alice, Range(1, 5));
    multi->ReturnKeyRange(alice, Range(6, 9));
    // 5 and 6 are neighbours, so 1-5 and 6-9 become the one range 1-9 and not two entries.
    EXPECT_EQ(Held(*user), (Ranges{"00000001-00000009"}));
    // A key cut from the middle splits the range: 1-9 without 3 leaves 1-2 and 4-9.
    multi->ExcludeUsedKeyRange(alice, Range(3, 3));
    EXPECT_EQ(Held(*user), (Ranges{"00000001-00000002", "00000004-00000009"}));
    // A key cut from an end shrinks the range instead: 1-2 without 1 leaves 2-2, which stays as a
    // range of one key.
    multi->ExcludeUsedKeyRange(alice, Range(1, 1));
    EXPECT_EQ(Held(*user), (Ranges{"00000002-00000002", "00000004-00000009"}));

    // Held ranges go back to the store, which has none to take them.
    EXPECT_EQ(RaisedText([&] { multi->Flush(); }), "UserKeyGenerator::GetFreeKeyRange is not implemented");
    // A flush that fails must not lose keys. Both ranges are still held after the error, so
    // nothing is dropped before the store has taken it.
    EXPECT_EQ(Held(*user), (Ranges{"00000002-00000002", "00000004-00000009"}));
    // The two cuts match the held ranges exactly, 2-2 and 4-9, and remove them whole; no empty
    // range stays in the array.
    multi->ExcludeUsedKeyRange(alice, Range(2, 2));
    multi->ExcludeUsedKeyRange(alice, Range(4, 9));
    EXPECT_EQ(Held(*user), Ranges{});
    // With nothing held, the flush does not reach the storage step that raised above. The call
    // stands without RaisedText, so an error here would fail the test.
    multi->Flush();

    // A context name that never received a range changes nothing.
    multi->ReturnKeyRange(alice, u"session-1", Range(20, 21));
    EXPECT_EQ(Held(*user), Ranges{});
    common->Flush();
}

// Two users hold one key each, so that a flush which gave up one user's range before failing at
// the other would show in the count.
TEST_F(Generators, AMultiUserFlushStopsAtTheFirstUserThatRaises)
{
    multi->ReturnKeyRange(UserID(u"alice"), Range(1, 1));
    multi->ReturnKeyRange(UserID(u"bob"), Range(2, 2));
    EXPECT_EQ(RaisedText([&] { multi->Flush(); }), "UserKeyGenerator::GetFreeKeyRange is not implemented");
    // Counting over both users keeps the test independent of the order in which the flush visits
    // them: whichever comes first, 2 means that neither lost its range.
    int holding = 0;
    for (const char16_t* user : {u"alice", u"bob"})
        holding += Held(*multi->GetUserKeyGenerator(UserID(user))).empty() ? 0 : 1;
    EXPECT_EQ(holding, 2) << "nothing was given back";
}

// ---- the processor -------------------------------------------------------------------------

class Processor : public ::testing::Test
{
protected:
    // EXPECT_TRUE and not ASSERT_TRUE, because a fatal assertion returns without a value and so
    // cannot stand in a function that returns one. When the segment is missing, the caller goes on
    // with the pointer as FindSegment left it.
    Holdwell::CoPtrC<KelmarDef::ISegment> Segment()
    {
        Holdwell::CoPtrC<KelmarDef::ISegment> segment;
        EXPECT_TRUE(definitions->FindSegment(u"DOC", segment));
        return segment;
    }

    KelmarDef::DefinitionSetPtr definitions = LoadDefinitions();
    KelmarFile::KeyRangeProcessor processor{nullptr};
};

// Runs the processor and its allocator through a table of calls and compares the text of each. The
// prefix of a text tells which class stopped: AllocateKeyRange and SetCurrentKeyForKeyRange are
// called on the processor but raise texts of KeyRangeAllocator, so the processor passes these on,
// while the other processor calls end in the processor itself.
TEST_F(Processor, EveryStorageStepRaisesItsText)
{
    const KelmarDoc::UserKeyRange range(UserID(u"u1"), Akte(1), Akte(9));
    KelmarDoc::UserKeyRangePtr proposed;
    // The allocator works on the fixture's processor through a plain pointer; the processor is a
    // member and so outlives this local.
    KelmarFile::KeyRangeAllocator allocator(&processor);
    EXPECT_FALSE(allocator.GetIgnoreKeySuffixes());
    // The lambdas capture the locals above and the fixture by reference, so the table must be used
    // up within this test. Segment() is evaluated when the row is called, not when the table is
    // built.
    const struct
    {
        const char* expected;
        std::function<void()> call;
    } cases[] = {
        {"KeyRangeAllocator::GetMaxReservedKey is not implemented",
         [&] { processor.AllocateKeyRange(UserID(u"u1"), Segment(), 1, String(), proposed); }},
        {"KeyRangeProcessor::UsedKeysCollectedFromDatabase is not implemented",
         [&] { processor.CanAllocateKeyRange(Segment(), String()); }},
        {"KeyRangeAllocator::SetCurrentKeyForKeyRange_ is not implemented",
         [&] { processor.SetCurrentKeyForKeyRange(range, KelmarDef::DocKey(u"AKTE    00000002")); }},
        {"KeyRangeProcessor::MakeKeyRangeActive is not implemented",
         [&] { processor.MakeKeyRangeActive(range); }},
        {"KeyRangeProcessor::DeleteReservedKeyRange is not implemented",
         [&] { processor.DeleteReservedKeyRange(range); }},
        {"KeyRangeProcessor::DeleteAllReservedKeyRanges is not implemented",
         [&] { processor.DeleteAllReservedKeyRanges(UserID()); }},
        {"KeyRangeAllocator::GetMaxUsedKey is not implemented", [&] { allocator.GetMaxUsedKey(u"AKTE"); }},
        {"KeyRangeAllocator::GetMaxBlockKey is not implemented",
         [&] { allocator.GetMaxBlockKey(range, true); }},
        {"KeyRangeAllocator::SaveNewKeyRange is not implemented",
         [&] { allocator.SaveNewKeyRange(range, true); }},
        {"KeyRangeAllocator::UpdateCurrentKeys is not implemented",
         [&] { allocator.UpdateCurrentKeys(u"AKTE"); }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RaisedText(c.call), c.expected);
    // The out parameter was handed to a call that failed, and is still null: a caller never gets
    // half a proposal along with the error.
    EXPECT_TRUE(proposed.IsNull());
    // The same call with a count of 1 got as far as GetMaxReservedKey in the table above. With 0
    // it ends in the precondition, so the count is checked before storage is asked.
    EXPECT_EQ(AssertedCondition(RaisedText(
                  [&] { processor.AllocateKeyRange(UserID(u"u1"), Segment(), 0, String(), proposed); })),
              "nCount > 0");
    // The constructor itself refuses a null processor, so an allocator without one cannot come
    // into being.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { KelmarFile::KeyRangeAllocator none(nullptr); })),
              "pRangeProcessor != NULL");
}

// This entry point reports differently from those in the table: it does not raise but returns a
// null range and puts the exception in the slot. A caller has to test the result or the slot, as
// no exception will reach it.
TEST_F(Processor, UserRangeAllocationLeavesItsFailureInTheErrorSlot)
{
    Faulter::ExceptionInfoPtr error;
    EXPECT_TRUE(
        processor.AllocateUserKeyRange(KelmarDoc::UserKeyRange(UserID(u"u1"), Akte(1), Akte(9)), true, error)
            .IsNull());
    ASSERT_FALSE(error.IsNull());
    EXPECT_EQ(std::string(error->GetMessage()),
              "KeyRangeProcessor::GetKeysAllocatedState is not implemented");
    // The slot is emptied first; otherwise the error of the call before would satisfy the check
    // that follows.
    error = nullptr;
    EXPECT_TRUE(processor.AllocateUserKeyRange(KelmarDoc::UserKeyRange(), true, error).IsNull());
    ASSERT_FALSE(error.IsNull());
    // An assertion that fails inside the call lands in the slot as well. Its message holds more
    // than the condition, so the condition is searched for and not compared whole.
    EXPECT_NE(std::string(error->GetMessage()).find("!range.IsEmpty()"), std::string::npos);
}

TEST_F(Processor, CollectingUsedKeysFailsAndLeavesTheSegmentWithoutACollectedFlag)
{
    EXPECT_EQ(RaisedText([&] { processor.CollectUsedKeys(Segment(), {}); }),
              "UsedKeyRangeCollector::CollectUsedKeyRanges is not implemented");
    // A scan that fails part way must not count as done. Were the flag set before the collecting,
    // later callers would take the used keys of DOC as known.
    EXPECT_FALSE(processor.HasCollectedFlag(u"DOC"));
    EXPECT_EQ(AssertedCondition(RaisedText([&] { processor.CollectUsedKeys({}, {}); })),
              "!pSegment.IsEmpty()");
}

// ---- the batch processors --------------------------------------------------------------

struct LogRecorder
{
    // The parameters are those LogHandler passes, so the method can be bound to it directly. The
    // handler is bound to the recorder's address, which means the recorder must live for as long
    // as anything may write through that handler. A later message replaces the earlier one.
    void Write(const KelmarDoc::IKeyRangeProcessor* processor, const String& message)
    {
        from = processor;
        text = KelmarTest::U8(message);
    }
    const KelmarDoc::IKeyRangeProcessor* from = nullptr;
    std::string text;
};

class BatchProcessors : public ::testing::Test
{
protected:
    // The member environment is declared further down but is initialised before this body runs, so
    // it can be filled here. The processors get their definitions through it.
    BatchProcessors() { environment->definitions = LoadDefinitions(); }

    // Passes the test environment on as the interface the factories take, while the tests keep the
    // concrete type to exchange its definitions.
    Holdwell::CoPtr<vosk::IServiceEnvironment> Env()
    {
        return Holdwell::CoPtr<vosk::IServiceEnvironment>(environment);
    }

    Holdwell::CoPtr<TestEnvironment> environment{new Holdwell::UnknownImplT<TestEnvironment>};
};

// Holds both processors to the same contract in a loop, then looks at what the status processor
// does on its own: its log, its list of processed documents and its selection of documents.
TEST_F(BatchProcessors, TheyProcessNothingAndKeepWhatTheyAreGiven)
{
    const Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> processors[] = {
        KelmarFile::CreateDocumentLockStateProcessor(Env(), KelmarDoc::lsReadOnly, true),
        KelmarFile::CreateDocumentStatusProcessor(Env(), KelmarDoc::dsReviewed, false, true)};
    const char* texts[] = {"DocumentLockStateProcessor::ProcessKeyRange is not implemented",
                           "DocumentStatusProcessor::ProcessKeyRange is not implemented"};
    // processors, texts and ids are parallel arrays: index 0 is the lock-state processor and index
    // 1 the status processor in all three. A change of order in one must be made in the others.
    const GUID ids[] = {uuidT<KelmarFile::DocumentLockStateProcessor>::uuid(),
                        uuidT<KelmarFile::DocumentStatusProcessor>::uuid()};
    for (int i = 0; i < 2; ++i) {
        KelmarDoc::IKeyRangeProcessor& processor = *processors[i];
        EXPECT_EQ(processor.GetProcessedCount(), 0);
        EXPECT_EQ(processor.GetProblematicCount(), 0);
        EXPECT_EQ(RaisedText([&] { processor.ProcessKeyRange(Range(1, 9), {}); }), texts[i]);
        // The empty range raises the same text as 1-9, so the range is not examined before the
        // call stops.
        EXPECT_EQ(RaisedText([&] { processor.ProcessKeyRange(KeyRange(), {}); }), texts[i]);
        // Read again after two failed calls: a failure counts neither as processed nor as
        // problematic.
        EXPECT_EQ(processor.GetProcessedCount(), 0);
        EXPECT_EQ(processor.GetProblematicCount(), 0);

        void* answer = nullptr;
        EXPECT_EQ(processor.QueryInterface(ids[i], &answer), S_OK);
        // QueryInterface hands out a reference of its own, and this gives it back. The object
        // stays alive through the pointer in the array.
        static_cast<IUnknown*>(answer)->Release();
        EXPECT_EQ(processor.QueryInterface(uuidT<KelmarDoc::IKeyRangeProcessor>::uuid(), &answer), S_OK);
        static_cast<IUnknown*>(answer)->Release();
        // 1 - i picks the other processor's class: at i = 0 the lock-state processor is asked for
        // the id at index 1. The two share the interface but must not pass for one another.
        EXPECT_EQ(processor.QueryInterface(ids[1 - i], &answer), E_NOINTERFACE);
        // answer still held the address from the call before, so the null shows that a refused
        // query writes the out pointer, as COM requires.
        EXPECT_EQ(answer, nullptr);

        LogRecorder recorder;
        KelmarDoc::IKeyRangeProcessor::LogHandler handler;
        handler.Bind<LogRecorder, &LogRecorder::Write>(&recorder);
        processor.SetWriteToLog(handler);
        EXPECT_FALSE(processor.GetWriteToLog().IsEmpty());
        processor.GetWriteToLog()(&processor, u"hello");
        EXPECT_EQ(recorder.text, "hello");
    }

    // The temporary pointer is gone at the end of this statement. The reference stays valid
    // because processors[1] still holds the object.
    KelmarFile::DocumentStatusProcessor& status =
        *Holdwell::CoPtr<KelmarFile::DocumentStatusProcessor>(processors[1]);
    EXPECT_TRUE(status.GetProcessedDocuments().AtEnd());
    LogRecorder recorder;
    // The handler set in the loop is bound to a recorder that went out of scope with its
    // iteration. It has to be replaced before anything is written, and the empty handler does
    // that.
    status.SetWriteToLog({});
    // Without a handler the message is dropped and no error is raised, so the processor need not
    // ask whether anyone listens.
    status.DoWriteToLog(u"nobody listens");
    KelmarDoc::IKeyRangeProcessor::LogHandler handler;
    handler.Bind<LogRecorder, &LogRecorder::Write>(&recorder);
    status.SetWriteToLog(handler);
    status.DoWriteToLog(u"'AKTE    00000001'\t\tdone");
    // The processor names itself as the sender, through the same interface pointer its owner
    // holds, so one handler can tell several processors apart.
    EXPECT_EQ(recorder.from, processors[1].Get());
    EXPECT_EQ(recorder.text, "'AKTE    00000001'\t\tdone");
    // Not wrapped, because it returns normally here, unlike ProcessKeyRange and
    // SelectDocumentsRange.
    status.UpdateDocumentStatus(Range(1, 9), {});
    // Counts the documents it is handed. A count of 0 after the call shows that the selection
    // stopped before it delivered a first document.
    struct Collect : KelmarFile::DocumentStatusProcessor::ProcessDocumentFunctor
    {
        void operator()(const KelmarDef::DocKey&) override { ++count; }
        int count = 0;
    } collect;
    EXPECT_EQ(RaisedText([&] { status.SelectDocumentsRange(Range(1, 9), {}, 0, false, collect); }),
              "DocumentStatusProcessor::SelectDocumentsRange is not implemented");
    EXPECT_EQ(collect.count, 0);

    // Creation already fails without an environment, so a processor that exists has been given
    // one.
    EXPECT_EQ(AssertedCondition(RaisedText(
                  [&] { KelmarFile::CreateDocumentLockStateProcessor({}, KelmarDoc::lsFree, false); })),
              "!m_pEnv.IsEmpty()");
}

TEST_F(BatchProcessors, TheStatusNameIsTheLabelInTheDefinitionSetsLanguage)
{
    const Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> made =
        KelmarFile::CreateDocumentStatusProcessor(Env(), KelmarDoc::dsNew, false, false);
    const KelmarFile::DocumentStatusProcessor& status =
        *Holdwell::CoPtr<KelmarFile::DocumentStatusProcessor>(made);
    // The processor was made while the environment still held another definition set. That the
    // names follow the new set shows that the set is fetched from the environment when a name is
    // asked for, not kept from creation.
    KelmarDef::DefinitionSetPtr definitions = LoadDefinitions();
    environment->definitions = definitions;
    definitions->SetLanguage(0x409);
    EXPECT_EQ(KelmarTest::U8(status.GetDocumentStatusName(KelmarDoc::dsReviewed)), "Reviewed");
    // Only the language of the set changes between the two checks, and the same status goes from
    // "Reviewed" to "Durchgesehen": the label is not cached either.
    definitions->SetLanguage(0x407);
    EXPECT_EQ(KelmarTest::U8(status.GetDocumentStatusName(KelmarDoc::dsReviewed)), "Durchgesehen");

    // A set that exists but is empty gets past the check for a set and fails at the search for the
    // status type; with no set at all, the earlier check stops the call. The two conditions tell
    // the cases apart.
    environment->definitions = KelmarDef::CreateDefinitionSet(false);
    EXPECT_EQ(AssertedCondition(RaisedText([&] { status.GetDocumentStatusName(KelmarDoc::dsNew); })),
              "bFindEnumTypeDocumentStatus");
    environment->definitions = nullptr;
    EXPECT_EQ(AssertedCondition(RaisedText([&] { status.GetDocumentStatusName(KelmarDoc::dsNew); })),
              "!pDef.IsEmpty()");
}

} // namespace
} // namespace KelmarFileTest
