// The key service of a file store: keys through the segment generators for the user
// the client represents, the existence check of a new key, the return-locked keys,
// the key-range administration a file store cannot serve, and the file store's own
// generators, which hold no key ranges.
#include "kelmarfile_documenttesting.h"

#include <kelmarfile_filekeygenerators.h>
#include <kelmarfile_filekeyservice.h>

#include <kelmardoc_interfaces.h>
#include <kelmardoc_keyservice.h>

#include <KelmarDef_Segment.h>

namespace KelmarFileTest {
namespace {

using KelmarTest::AssertedCondition;
using BlockKey = KelmarDef::BlockKey;
using UserID = KelmarUser::UserID;

// Gives both ends in full, such as "DOC     00000007..DOC     00000007" for a single key: the
// segment filled up to eight characters, then eight digits. A one-key range therefore shows the
// same text twice in the expected calls.
std::string Range(const KelmarDoc::KeyRange& range)
{
    return KelmarTest::U8(range.GetMinKey().GetText()) + ".." + KelmarTest::U8(range.GetMaxKey().GetText());
}

// Hands out the keys of `keys` in turn and records every call with its user.
class RecordingGenerator : public Holdwell::UnknownImplBase, public KelmarDoc::ISegmentKeyGenerator
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    RecordingGenerator(const String& segment, bool common) : m_Segment(segment), m_bCommon(common) {}
    ~RecordingGenerator() override { ++destroyed; }

    void Flush() override { calls.push_back("Flush"); }
    void ExcludeUsedKeyRange(const UserID& user, const KelmarDoc::KeyRange& range) override
    {
        calls.push_back("Exclude " + KelmarTest::U8(user.Get()) + " " + Range(range));
    }
    // The number comes from a counter shared by all recording generators, not one for each
    // segment. After DOC has reached 3, the first key of XYZ is therefore XYZ 4. The counter moves
    // on with each call, whatever the key service then does with the key.
    BlockKey GenerateKey(const UserID& user) override
    {
        calls.push_back("GenerateKey " + KelmarTest::U8(user.Get()));
        return BlockKey(m_Segment, String(std::to_string(++next).c_str()));
    }
    // The null range is enough, as the tests look at which user, context and count arrive here and
    // not at the result.
    KelmarDoc::KeyRangePtr GenerateKeyRange(const UserID& user, const String& context, int count) override
    {
        calls.push_back("GenerateKeyRange " + KelmarTest::U8(user.Get()) + " " + KelmarTest::U8(context) +
                        " " + std::to_string(count));
        return {};
    }
    // Records a text without details. It stands in none of the expected lists, so a call that came
    // through this overload instead of the one without a context would fail the comparison.
    void ReturnKeyRange(const UserID&, const String&, const KelmarDoc::KeyRange&) override
    {
        calls.push_back("ReturnKeyRange with context");
    }
    void ReturnKeyRange(const UserID& user, const KelmarDoc::KeyRange& range) override
    {
        calls.push_back("Return " + KelmarTest::U8(user.Get()) + " " + Range(range));
    }
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::ISegmentKeyGenerator>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    bool ReservesKeyBlocks() const override { return false; }
    String GetBlockType() const override { return m_Segment; }
    vosk::IServiceEnvironment* GetServiceEnvironment() const override { return nullptr; }
    bool IsCommon() const override { return m_bCommon; }

    // Static, because the key service makes the generators through the factory and the tests hold
    // no pointer to them. This way the record also outlives a generator, which the count of
    // destroyed ones depends on. The price is that the fixture must reset these values before each
    // test.
    static inline std::vector<std::string> calls;
    static inline int next = 0;
    static inline int made = 0;
    static inline int destroyed = 0;

private:
    String m_Segment;
    bool m_bCommon;
};

// The factory is a plain function pointer and can carry no state, so the making of a generator
// goes into the shared record too. "made DOC" in an expected list therefore shows the moment at
// which the service first needed a generator for that segment.
Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator> MakeRecording(vosk::IServiceEnvironment*,
                                                               const String& segment, bool common)
{
    ++RecordingGenerator::made;
    RecordingGenerator::calls.push_back("made " + KelmarTest::U8(segment) + (common ? " common" : ""));
    const Holdwell::CoPtr<RecordingGenerator> made(
        new Holdwell::UnknownImplT<RecordingGenerator>(segment, common), false);
    return Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>(made);
}

class KeyService : public DocumentStore
{
protected:
    // keys is initialised before this body runs, so the service exists before the factory is set.
    // That is good enough because the service turns to the factory when it first needs a
    // generator. The offer lets the document service find the key generator; without it a saved
    // document could not report its keys to the service under test.
    KeyService()
    {
        RecordingGenerator::calls.clear();
        RecordingGenerator::next = 0;
        RecordingGenerator::made = 0;
        RecordingGenerator::destroyed = 0;
        KelmarFile::SetSegmentKeyGeneratorFactory(&MakeRecording);
        session->environment->Offer(uuidT<KelmarDoc::IKeyGenerator>::uuid(), Generator());
    }
    // The factory setting belongs to the library and not to one service, so it would reach into
    // later tests. Null brings back the file store's own generators.
    ~KeyService() override { KelmarFile::SetSegmentKeyGeneratorFactory(nullptr); }

    // The temporary pointer gives up its reference on return. The raw pointer is therefore good
    // for as long as keys or the environment's offer holds the service, and should not be kept
    // beyond that.
    KelmarDoc::IKeyGenerator* Generator() { return Holdwell::CoPtr<KelmarDoc::IKeyGenerator>(keys).Get(); }
    Holdwell::CoPtrC<KelmarDef::ISegment> Segment(const char16_t* id = u"DOC")
    {
        Holdwell::CoPtrC<KelmarDef::ISegment> segment;
        EXPECT_TRUE(session->environment->definitions->FindSegment(id, segment));
        return segment;
    }
    // Hands over the calls recorded so far and leaves the record empty, so each check sees just
    // what happened since the one before. Called without using the result, it drops the calls of a
    // test's preparation.
    static std::vector<std::string> Taken()
    {
        std::vector<std::string> calls;
        calls.swap(RecordingGenerator::calls);
        return calls;
    }

    Holdwell::CoPtr<KelmarDoc::ILocalKeyService> keys =
        KelmarFile::CreateKeyService(session->environment.Get());
};

using Calls = std::vector<std::string>;

// Uses the counter to steer the generator into a key whose file exists: document 2 is stored, key
// 1 is free, key 2 collides and key 3 is free again.
TEST_F(KeyService, AKeyIsGeneratedForTheRepresentedUserAndRefusedWhenItsFileExists)
{
    Store(2, u"Urkunde");
    // Saving marks the stored key as used for u4, while the keys below are generated for u1: the
    // client's own name counts for the one, the represented user for the other.
    EXPECT_EQ(Taken(), (Calls{"made DOC", "Exclude u4 DOC     00000002..DOC     00000002"}));
    EXPECT_EQ(KelmarTest::U8(Generator()->GenerateKey(u"DOC").GetText()), "DOC     00000001");
    // dora represents anna.
    EXPECT_EQ(Taken(), (Calls{"GenerateKey u1"}));
    EXPECT_EQ(
        RaisedText([&] { Generator()->GenerateKey(u"DOC"); }),
        "Document with key='DOC     00000002' already exists in database.\r\nPlease check your selected "
        "KeyRange");
    EXPECT_EQ(KelmarTest::U8(Generator()->GenerateKey(u"DOC").GetText()), "DOC     00000003")
        << "the refused key is not given back";
    // A segment that no definition has as its root is not checked.
    EXPECT_EQ(KelmarTest::U8(Generator()->GenerateKey(u"XYZ").GetText()), "XYZ     00000004");
    // The refused key and key 3 were two ordinary requests to the generator; the existence check
    // comes after it, in the service. No second "made DOC" appears, as the generator of a segment
    // is kept, while XYZ gets one of its own.
    EXPECT_EQ(Taken(), (Calls{"GenerateKey u1", "GenerateKey u1", "made XYZ", "GenerateKey u1"}));
    // The document service creates a new document with the generated key.
    const DocPtr created = Docs().CreateDocument(Def());
    // The fifth number of the shared counter: creating the document took exactly one key.
    EXPECT_EQ(KelmarTest::U8(created->GetKey().GetText()), "DOC     00000005");
}

TEST_F(KeyService, ReturnedKeysGoBackUnlessLockedAndUsedKeysAreExcluded)
{
    const BlockKey key(u"DOC     00000007");
    // Locked twice on purpose. The single unlock further down is enough to free the key, so the
    // locks are not counted.
    Generator()->LockReturnKey(key);
    Generator()->LockReturnKey(key);
    Generator()->ReturnKey(key);
    // An empty key is let pass in silence, where MarkKeyUsed asserts on one. Callers may return a
    // key without asking whether they have one.
    Generator()->ReturnKey(BlockKey());
    // Not even "made DOC" is recorded: the locked key and the empty key are both dropped before a
    // segment generator is looked for.
    EXPECT_EQ(Taken(), (Calls{}));
    Generator()->UnlockReturnKey(key);
    Generator()->ReturnKey(key);
    // Returned for the client himself, as the key service's own ReturnKeyRange.
    EXPECT_EQ(Taken(), (Calls{"made DOC", "Return u4 DOC     00000007..DOC     00000007"}));

    Generator()->MarkKeyUsed(key);
    // A single used key travels as a range whose two ends are equal, since the generator's
    // interface takes ranges.
    EXPECT_EQ(Taken(), (Calls{"Exclude u4 DOC     00000007..DOC     00000007"}));
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Generator()->MarkKeyUsed(BlockKey()); })), "!key.IsEmpty()");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Generator()->ReturnBlockKeys({}, true); })),
              "!pBlock.IsEmpty()");

    // The block's key first, then those below it.
    const DocPtr document = Make(9, u"Urkunde");
    Holdwell::CoPtrC<KelmarDef::IBlockDef> part;
    ASSERT_TRUE(Def()->GetRootBlockDef()->FindChildBlockDefBySegmentID(u"DOC", part));
    // The higher number is created first, so the order of the returns below shows whether the
    // service sorts. It does not: 11 comes before 10, as the blocks stand in the document.
    for (const char16_t* number : {u"00000011", u"00000010"})
        document->GetRootBlock()->CreateChildBlock(part)->CreateChildField(u"NUM", String(number));
    // The flag decides how deep the return goes: with false just the root block's key 9, with true
    // the keys of the child blocks as well.
    Generator()->ReturnBlockKeys(KelmarDoc::BlockPtrC(document->GetRootBlock()), false);
    EXPECT_EQ(Taken(), (Calls{"Return u4 DOC     00000009..DOC     00000009"}));
    Generator()->ReturnBlockKeys(KelmarDoc::BlockPtrC(document->GetRootBlock()), true);
    EXPECT_EQ(Taken(), (Calls{"Return u4 DOC     00000009..DOC     00000009",
                              "Return u4 DOC     00000011..DOC     00000011",
                              "Return u4 DOC     00000010..DOC     00000010"}));
}

TEST_F(KeyService, ASavedDocumentsBlockKeysAreMarkedUsedUnlessTheSessionMakesItsOwnKeys)
{
    Store(3, u"Urkunde");
    EXPECT_EQ(Taken(), (Calls{"made DOC", "Exclude u4 DOC     00000003..DOC     00000003"}));
    struct KeyMaker
    {
        // Does nothing. What matters is that a handler is bound, because its presence makes the
        // session one that generates its own keys, and the save then marks none as used.
        void Make(Holdwell::CoPtrC<KelmarDef::IBlockDef>, BlockKey&) {}
    } maker;
    session->m_OnGenerateKey.Bind<KeyMaker, &KeyMaker::Make>(&maker);
    Store(4, u"Urkunde");
    // maker is a local while the session belongs to the fixture and lives longer, so the binding
    // is taken off before maker goes.
    session->m_OnGenerateKey.Clear();
    // Document 4 was saved in the same way as document 3, whose save recorded an Exclude. With the
    // handler bound nothing reached the generator.
    EXPECT_EQ(Taken(), (Calls{}));
}

TEST_F(KeyService, KeyRangeRequestsGoToTheSegmentGeneratorForTheRepresentedUser)
{
    // Asked for u4 but recorded for u1: the service puts the represented user in place of the one
    // named in the call.
    keys->GetKeyRange(u"DOC", UserID(u"u4"), u"ctx", 5);
    // Here the user named, u2, is kept. The session name is not passed on, since the record shows
    // the overload that takes no context.
    keys->ReturnKeyRange(u"DOC", u"session-9", UserID(u"u2"),
                         KelmarDoc::KeyRange(BlockKey(u"DOC     00000001"), BlockKey(u"DOC     00000002")));
    EXPECT_EQ(Taken(), (Calls{"made DOC", "GenerateKeyRange u1 ctx 5",
                              "Return u2 DOC     00000001..DOC     00000002"}));
    KelmarDoc::UserKeyRangePtrArray ranges;
    // The array starts with an entry in it, so the count of 0 afterwards shows that the call
    // clears the array even when it finds nothing.
    ranges.Add(KelmarDoc::UserKeyRangePtr(new KelmarDoc::UserKeyRange));
    EXPECT_FALSE(keys->FindUserKeyRanges(UserID(u"u1"), String(), ranges, false));
    EXPECT_EQ(ranges.Count(), 0);
    // An empty segment name gave a plain false above; a real one gets as far as the lookup and
    // raises.
    EXPECT_EQ(RaisedText([&] { keys->FindUserKeyRanges(UserID(u"u1"), u"DOC", ranges, false); }),
              "FileKeyService::FindUserKeyRanges_ is not implemented");
    KelmarDoc::KeyRange used(BlockKey(u"DOC     00000005"), BlockKey(u"DOC     00000006"));
    // The same range serves as input and output. Since the answer is false it must come back
    // unchanged, which the next check confirms.
    EXPECT_FALSE(keys->FindUsedKeyRange(used, used));
    EXPECT_EQ(Range(used), "DOC     00000005..DOC     00000006");
    EXPECT_FALSE(keys->IsKeyRangeUsed(used));
    EXPECT_FALSE(keys->GetIgnoreKeySuffixes());
}

// The administration calls as a client sees them, through the key service. Texts that start with
// KeyRangeProcessor, KeyRangeAllocator or UsedKeyRangeCollector show that the service passed the
// call on; those that start with FileKeyService are its own.
TEST_F(KeyService, TheKeyRangeAdministrationRaisesTheTextsOfAFileStore)
{
    const KelmarDoc::UserKeyRange range(UserID(u"u1"), BlockKey(u"DOC     00000001"),
                                        BlockKey(u"DOC     00000009"));
    KelmarDoc::UserKeyRangePtr proposed;
    KelmarDoc::UserKeyRange found;
    KelmarDoc::UserKeyRangePtrArray ranges;
    const struct
    {
        const char* expected;
        std::function<void()> call;
    } cases[] = {
        {"KeyRangeProcessor::UsedKeysCollectedFromDatabase is not implemented",
         [&] { keys->CanAllocateKeyRange(Segment(), String()); }},
        {"UsedKeyRangeCollector::CollectUsedKeyRanges is not implemented",
         [&] { keys->ScanUsedKeys(Segment(), {}); }},
        {"KeyRangeProcessor::DeleteReservedKeyRange is not implemented",
         [&] { keys->DeleteKeyRange(range); }},
        {"KeyRangeProcessor::DeleteAllReservedKeyRanges is not implemented",
         [&] { keys->DeleteUserKeyRanges(UserID(u"u1")); }},
        {"KeyRangeAllocator::GetMaxReservedKey is not implemented",
         [&] { keys->ProposeNewKeyRange(UserID(u"u1"), Segment(), 1, String(), proposed); }},
        {"KeyRangeProcessor::MakeKeyRangeActive is not implemented", [&] { keys->ActivateKeyRange(range); }},
        {"KeyRangeAllocator::SetCurrentKeyForKeyRange_ is not implemented",
         [&] { keys->SetCurrentKeyForKeyRange(range, KelmarDef::DocKey(u"DOC     00000002")); }},
        {"FileKeyService::SetUserKeyRanges is not implemented",
         [&] { keys->SetUserKeyRanges(UserID(), ranges); }},
        {"FileKeyService::FindKeyRangeByDocKey is not implemented",
         [&] { keys->FindKeyRangeByDocKey(KelmarDef::DocKey(u"DOC     00000002"), found, false); }},
        {"FileKeyService::FindUserKeyRanges_ is not implemented",
         [&] { keys->FindUserKeyRanges(UserID(u"u1"), ranges, false); }},
        // Every time: nothing ever records a scan.
        {"KeyRangeProcessor::UsedKeysCollectedFromDatabase is not implemented",
         [&] { keys->IsScannedForUsedKeys(Segment()); }},
        {"KeyRangeProcessor::UsedKeysCollectedFromDatabase is not implemented",
         [&] { keys->IsScannedForUsedKeys(Segment()); }},
    };
    // The rows run in order on one service, so a row also shows that the failures before it left
    // the service usable.
    for (const auto& c : cases)
        EXPECT_EQ(RaisedText(c.call), c.expected);
    EXPECT_EQ(proposed.Get(), nullptr);

    Faulter::ExceptionInfoPtr error;
    // The one allocation call that does not raise: it returns a null range and leaves the
    // exception in the slot. The slot is emptied before the second call, so that the empty range
    // has to produce an error of its own.
    EXPECT_TRUE(keys->AllocateKeyRange(range, true, error).IsNull());
    ASSERT_FALSE(error.IsNull());
    EXPECT_EQ(std::string(error->GetMessage()),
              "KeyRangeProcessor::GetKeysAllocatedState is not implemented");
    error = nullptr;
    EXPECT_TRUE(keys->AllocateKeyRange(KelmarDoc::UserKeyRange(), true, error).IsNull());
    ASSERT_FALSE(error.IsNull());
    EXPECT_NE(std::string(error->GetMessage()).find("!range.IsEmpty()"), std::string::npos);

    // The same calls as above with a zero count, a null segment or an empty range. They end in an
    // assertion and not in a storage text, so the arguments are checked first and a wrong one does
    // not depend on what the store can do.
    const struct
    {
        const char* expected;
        std::function<void()> call;
    } assertions[] = {
        {"nCount > 0", [&] { keys->ProposeNewKeyRange(UserID(u"u1"), Segment(), 0, String(), proposed); }},
        {"!pSegment.IsEmpty()", [&] { keys->ScanUsedKeys({}, {}); }},
        {"!pSegment.IsEmpty()", [&] { keys->CanAllocateKeyRange({}, String()); }},
        {"!pSegment.IsEmpty()", [&] { keys->IsScannedForUsedKeys({}); }},
        {"!keyRange.IsEmpty()", [&] { keys->DeleteKeyRange(KelmarDoc::UserKeyRange()); }},
        {"!keyRange.IsEmpty()", [&] { keys->ActivateKeyRange(KelmarDoc::UserKeyRange()); }},
    };
    for (const auto& c : assertions)
        EXPECT_EQ(AssertedCondition(RaisedText(c.call)), c.expected);
}

// Two things decide about a flush: BeforeLogoff does it while the client is still known, and
// ReleaseKeyGenerators does it only when logged on. The test goes through release in both states.
TEST_F(KeyService, LogoffFlushesTheGeneratorsAndReleasingThemLoggedOffDropsThemUnflushed)
{
    // XYZ is the root of no definition, so the key is not checked against stored files and the
    // test needs no documents.
    Generator()->GenerateKey(u"XYZ");
    Taken();
    session->GetConnectionService_()->Logoff();
    EXPECT_EQ(Taken(), (Calls{})) << "the environment does not pass logoff to the key service here";
    // Called by hand through the events interface, as the service would be told of a logoff. One
    // generator exists, so one "Flush" is recorded.
    Holdwell::CoPtr<KelmarDef::ILogonEvents>(keys)->BeforeLogoff();
    EXPECT_EQ(Taken(), (Calls{"Flush"}));
    keys->ReleaseKeyGenerators();
    EXPECT_EQ(Taken(), (Calls{})) << "logged off: no flush";
    Generator()->GenerateKey(u"XYZ");
    EXPECT_EQ(Taken(), (Calls{"made XYZ", "GenerateKey u1"})) << "a new generator";
    session->GetConnectionService_()->Logon(StorageDefinition(root));
    // The same call as before the new logon, now with a flush: the ranges go back while there is a
    // store to take them, and the generators are dropped after that.
    keys->ReleaseKeyGenerators();
    EXPECT_EQ(Taken(), (Calls{"Flush"}));
}

TEST_F(KeyService, ReleasingTheServiceDestroysItsGeneratorsWithoutFlushingThem)
{
    Generator()->GenerateKey(u"XYZ");
    Generator()->GenerateKey(u"DOC");
    Taken();
    // Without this the environment would keep the service alive after keys is cleared, and no
    // generator would be destroyed.
    session->environment->ClearOffers(); // its reference to the key generator
    keys = nullptr;
    // One generator for XYZ and one for DOC. The service held the last reference to both, so they
    // go with it.
    EXPECT_EQ(RecordingGenerator::destroyed, 2);
    // A client that wants held ranges returned has to release the generators or log off first;
    // letting the service go does not do it.
    EXPECT_EQ(Taken(), (Calls{})) << "logged on, and still no flush";
}

TEST_F(KeyService, TheFileStoresOwnGeneratorsHoldNoKeyRanges)
{
    // Works on the service that already exists because no generator has been made in this test
    // yet, and the factory setting is read when the first one is.
    KelmarFile::SetSegmentKeyGeneratorFactory(nullptr);
    EXPECT_EQ(RaisedText([&] { Generator()->GenerateKey(u"DOC"); }),
              "UserKeyGenerator::LoadReturnedKeyRanges is not implemented");
    EXPECT_EQ(RaisedText([&] { keys->GetKeyRange(u"DOC", UserID(u"u4"), u"ctx", 3); }),
              "UserKeyGenerator::LoadReturnedKeyRanges is not implemented");
    // Returning and excluding work in memory.
    Generator()->MarkKeyUsed(BlockKey(u"DOC     00000001"));
    // This call and the one before are not wrapped, so an error in either would fail the test.
    // They touch the ranges in memory and need no load, unlike the two requests above.
    Generator()->ReturnKey(BlockKey(u"DOC     00000002"));
}

} // namespace
} // namespace KelmarFileTest
