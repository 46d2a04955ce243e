// The local key service on an SQLite file: keys for the represented user, the
// refusal of a key whose document exists, keys locked and given back, the user rows
// of KEY_RANGES, the look-ups by document key and of used ranges, the scan cache,
// logon and logoff, the interfaces, and two threads drawing keys at once.
#include "kelmardb_dbkeyservice_testing.h"

#include <kelmardoc_block.h>
#include <kelmardoc_dynamicservices.h>

#include <set>
#include <thread>

namespace KelmarDBTest {
namespace {

using KelmarDoc::KeyRange;
using KelmarTest::RaisedText;

// Helpers work on the fixture's own session and connection, so every key drawn and every row
// written lands in the SQLite store that SetUp opened for the running test.
class DBKeyServiceTest : public KeyServiceStore
{
protected:
    // Failures in GenerateKey pass through as exceptions, which is why tests that expect a refusal
    // wrap this call in RaisedText.
    std::string Generate(const char16_t* blockType = u"DOC")
    {
        return Text(service->GenerateKey(blockType).GetText());
    }
    KelmarDB::DBKeyService::SegmentPtrC Segment(const char16_t* id = u"DOC") const
    {
        // EXPECT_TRUE instead of ASSERT_TRUE, because gtest's ASSERT macros return without a value
        // and so do not compile in a function that returns one.
        KelmarDB::DBKeyService::SegmentPtrC segment;
        EXPECT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)->FindSegment(id, segment));
        return segment;
    }
    // Both ends belong to the range, so KEYCOUNT is last - first + 1: AddUsed(14, 15) stores a
    // count of 2. The suffix is a single blank, as in the KEY_RANGES rows without one.
    void AddUsed(int first, int last)
    {
        connection->ExecuteCommand(
            u"INSERT INTO KEY_RANGES_USED (BLOCKTYPE, MINKEY, MAXKEY, KEYCOUNT, SUFFIX) "
            u"VALUES ('DOC', '" +
            Wide(DocKeyText(first)) + u"', '" + Wide(DocKeyText(last)) + u"', " +
            Wide(std::to_string(last - first + 1)) + u", ' ')");
    }
    // These are the given-back ranges stored in the database. service->returned, in contrast,
    // records calls to ReturnKeyRange, which may still be held in a generator's memory.
    Strings Returned() const { return ReturnedRows(*connection); }
};

// ---- generating ----------------------------------------------------------------------------

TEST_F(DBKeyServiceTest, GeneratesForTheRepresentedUserAndRefusesAKeyWhoseDocumentExists)
{
    // The two ranges do not overlap, so the number drawn tells whose range was used: 1 to 100 is
    // U-KIM's, 500 to 600 the deputy's own.
    AddRange(*connection, u"U-KIM", DocKeyText(1), DocKeyText(100), nullptr);
    AddRange(*connection, u"U-DEPUTY", DocKeyText(500), DocKeyText(600), nullptr);
    session->SetUser(u"U-DEPUTY");
    EXPECT_EQ(Generate(), DocKeyText(1));
    // Key 1 has just been drawn, so 2 comes next; the stored deed makes exactly that draw fail.
    AddDeed(*connection, 2, DocKeyText(2));
    EXPECT_EQ(RaisedText([&] { Generate(); }),
              "Document with key='" + DocKeyText(2) +
                  "' already exists in database.\r\nPlease check your selected KeyRange");
    // The refused key is not handed out again, nor given back.
    EXPECT_EQ(Generate(), DocKeyText(3));
    EXPECT_TRUE(service->returned.empty());
    // The current key is the last one drawn, 3, and includes the refused key 2. The deputy's row
    // still has no current key, so nothing was drawn from it.
    EXPECT_EQ(CurrentKey(*connection, u"U-KIM"), DocKeyText(3));
    EXPECT_EQ(CurrentKey(*connection, u"U-DEPUTY"), "NULL");
    // A client's range comes from the represented user's range too: at most the keys
    // asked for, one as the service's generators reserve single keys.
    const KelmarDoc::KeyRangePtr range = service->GetKeyRange(u"DOC", Uid(u"U-DEPUTY"), u"S-1", 5);
    ASSERT_TRUE(range);
    EXPECT_EQ(Text(range->ToString(true)), "DOC 00000004");
}

TEST_F(DBKeyServiceTest, TheGeneratorsMessagesReachTheCaller)
{
    // Two active ranges for one user and block type are an error even though they do not overlap;
    // the generator does not choose between them. Messages are compared whole and name the user
    // without the "U-" prefix.
    AddRange(*connection, u"U-KIM", DocKeyText(1), DocKeyText(100), nullptr);
    AddRange(*connection, u"U-KIM", DocKeyText(200), DocKeyText(300), nullptr);
    EXPECT_EQ(RaisedText([&] { Generate(); }),
              "For User 'KIM' there are more than one active key range of segmentID 'DOC' defined.\r\nPlease "
              "contact your Administartor.");
    session->SetUser(u"U-ANNA");
    EXPECT_EQ(RaisedText([&] { Generate(); }),
              "For user 'ANNA' and segmentID 'DOC' no active key range is defined.\r\nPlease contact your "
              "Administrator.");
}

// "RootProp" and "PropSet" draw from the ranges of "Common", other types from the
// user's; a generator keeps what it is given back until the generators are released.
TEST_F(DBKeyServiceTest, OneGeneratorPerBlockTypeCommonForTheSettingsTypes)
{
    // BlockKey pads the type with blanks to eight characters and the number with zeros to eight
    // digits: "PropSet" and "1" give "PropSet 00000001", while "RootProp" fills its eight
    // characters and gets no blank.
    const auto key = [](const char16_t* type, const char16_t* number) {
        return Text(KelmarDoc::BlockKey(type, number).GetText());
    };
    for (const char16_t* type : {u"RootProp", u"PropSet"})
        AddKeyRangeRow(*connection, u"Common", type, key(type, u"1"), key(type, u"9"), " ", 1, u" ");
    // A range that must not be used: U-KIM has no NOTE range, so the failing draw below shows that
    // "Common" is no fallback for ordinary block types.
    AddKeyRangeRow(*connection, u"Common", u"NOTE", "NOTE    00000001", "NOTE    00000009", " ", 1, u" ");
    EXPECT_EQ(Generate(u"RootProp"), "RootProp00000001");
    EXPECT_EQ(Generate(u"PropSet"), "PropSet 00000001");
    EXPECT_NE(RaisedText([&] { Generate(u"NOTE"); }).find("no active key range"), std::string::npos);

    AddRange(*connection, u"U-KIM", DocKeyText(1), DocKeyText(100), nullptr);
    EXPECT_EQ(Generate(), DocKeyText(1));
    EXPECT_EQ(Generate(), DocKeyText(2));
    // Key 2 was drawn last, so key 1 coming next can come only from the keys the generator took
    // back.
    service->ReturnKey(KelmarDoc::BlockKey(Wide(DocKeyText(1))));
    EXPECT_EQ(Generate(), DocKeyText(1)) << "the same generator took the key back";
    service->ReturnKey(KelmarDoc::BlockKey(Wide(DocKeyText(1))));
    EXPECT_TRUE(Returned().empty());
    // Releasing writes the kept keys to the database. Key 1 does not adjoin the current key 2, so
    // it is stored as a one-key range, 1 to 1, and the current key stays at 2. The next generator
    // therefore hands out 1 and then 3.
    service->ReleaseKeyGenerators();
    EXPECT_EQ(Returned(), (Strings{"U-KIM|" + DocKeyText(1) + "|" + DocKeyText(1)}));
    // A new generator loads the stored returned key.
    EXPECT_EQ(Generate(), DocKeyText(1));
    EXPECT_EQ(Generate(), DocKeyText(3));
}

// ---- keys given back -----------------------------------------------------------------------

TEST_F(DBKeyServiceTest, LockedKeysAreNotGivenBack)
{
    const KelmarDoc::BlockKey key(Wide(DocKeyText(7)));
    // ReturnKey drops a locked key before it reaches ReturnKeyRange, where the recording happens.
    // The lock does not remember the attempt: after unlocking, the key has to be returned again.
    service->LockReturnKey(key);
    service->ReturnKey(key);
    // An empty key is ignored here, whereas MarkKeyUsed raises an assertion for one.
    service->ReturnKey(KelmarDoc::BlockKey());
    EXPECT_TRUE(service->returned.empty());
    service->UnlockReturnKey(key);
    service->ReturnKey(key);
    EXPECT_EQ(service->returned, Strings{"00000007-00000007@U-KIM"});
}

// The keys of a block and its parts: kept while the lock guard lives, then the
// block's own key first and its parts' after it.
TEST_F(DBKeyServiceTest, ReturnsABlocksKeysAfterItsLockGuard)
{
    const KelmarDef::DefinitionSetPtr saveDefinitions = LoadDefinitions("save_defs.xml");
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set(saveDefinitions);
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    Holdwell::CoPtrC<KelmarDef::IBlockDef> partDef;
    ASSERT_TRUE(set->FindDocumentDef(u"SAVE", documentDef));
    ASSERT_TRUE(set->FindBlockDef(u"SAVE.PART", partDef));
    const PersistentDocumentPtr document = Service().CreateDocument();
    document->SetMayAddToDocumentPool(false);
    const KelmarDoc::BlockPtr root = document->CreateRootBlock(documentDef->GetRootBlockDef());
    root->SetKey(KelmarDoc::BlockKey(u"SAVE", u"5"));
    // The numbers are set out of order, 9 before 6. The expected order is read from
    // CollectDescendantBlockKeys, so the test ties ReturnBlockKeys to that order and not to a
    // sorted one.
    for (const char16_t* number : {u"9", u"6"})
        root->CreateChildBlock(partDef)->SetKey(KelmarDoc::BlockKey(u"SAVE", number));
    KelmarDoc::BlockKeyArray descendants;
    root->CollectDescendantBlockKeys(descendants);
    ASSERT_EQ(descendants.Count(), 2);

    const Holdwell::AutoPtrC<KelmarDoc::Block> block(root);
    {
        // The guard locks the keys of the root and of its parts until the closing brace, so the
        // call inside the scope returns nothing and the same call after it returns all three.
        const KelmarDoc::KeyGenerator_LockReturnKey guard(Holdwell::CoPtr<KelmarDoc::IKeyGenerator>(service),
                                                          block, true, true);
        service->ReturnBlockKeys(block, true);
        EXPECT_TRUE(service->returned.empty());
    }
    service->ReturnBlockKeys(block, true);
    Strings expected = {"00000005-00000005@U-KIM"};
    for (int i = 0; i < descendants.Count(); ++i) {
        const std::string number = Text(descendants[i].GetNumber());
        expected.push_back(number + "-" + number + "@U-KIM");
    }
    EXPECT_EQ(service->returned, expected);
    service->returned.clear();
    // With false the parts are left out and just the block's own key goes back; the record is
    // cleared first so that the earlier three entries do not hide this.
    service->ReturnBlockKeys(block, false);
    EXPECT_EQ(service->returned, Strings{"00000005-00000005@U-KIM"});
}

TEST_F(DBKeyServiceTest, AKeyMarkedUsedIsNotHandedOutAgain)
{
    AddRange(*connection, u"U-KIM", DocKeyText(1), DocKeyText(100), nullptr);
    EXPECT_EQ(Generate(), DocKeyText(1));
    // Returning key 1 first makes it the next candidate, as the generator would hand it out again.
    // MarkKeyUsed takes it out of the kept keys, and the draw moves on to 2.
    service->ReturnKey(KelmarDoc::BlockKey(Wide(DocKeyText(1))));
    service->MarkKeyUsed(KelmarDoc::BlockKey(Wide(DocKeyText(1))));
    EXPECT_EQ(Generate(), DocKeyText(2));
}

TEST_F(DBKeyServiceTest, EmptyArgumentsFailTheirAssertions)
{
    const KelmarDoc::UserKeyRange none;
    // Each call is paired with the source text of the condition it must fail. Renaming a checked
    // parameter in the service changes that text and breaks the comparison here.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { service->MarkKeyUsed(KelmarDoc::BlockKey()); }, "!key.IsEmpty()"},
        {[&] { service->ReturnBlockKeys(Holdwell::AutoPtrC<KelmarDoc::Block>(), true); },
         "!pBlock.IsEmpty()"},
        {[&] { service->CanAllocateKeyRange({}, u""); }, "!pSegment.IsEmpty()"},
        {[&] { service->ScanUsedKeys({}, {}); }, "!pSegment.IsEmpty()"},
        {[&] { service->IsScannedForUsedKeys({}); }, "!pSegment.IsEmpty()"},
        {[&] { service->DeleteKeyRange(none); }, "!keyRange.IsEmpty()"},
        {[&] { service->ActivateKeyRange(none); }, "!keyRange.IsEmpty()"},
    };
    for (const auto& [call, condition] : cases)
        EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText(call)), condition);
}

// ---- rows of KEY_RANGES --------------------------------------------------------------------

TEST_F(DBKeyServiceTest, SetUserKeyRangesReplacesTheUsersRowsAllOrNothing)
{
    // An ASSERT that fails inside the shared check leaves just the check, so statements added
    // after this call would still run.
    CheckUserKeyRangeRows(*connection, *service);
}

TEST_F(DBKeyServiceTest, FindUserKeyRangesLeavesOutUsedUpRangesAndAnEmptyBlockType)
{
    // Of the three DOC ranges the first is used up, its current key 10 being its max key. The
    // second has 26 to 30 left, and the third has no current key, so it is untouched. The filter
    // looks at remaining keys and not at ACTIVE: the third row is inactive and still found.
    AddKeyRangeRow(*connection, u"U-KIM", u"DOC", DocKeyText(1), DocKeyText(10), DocKeyText(10), 0, u" ");
    AddKeyRangeRow(*connection, u"U-KIM", u"DOC", DocKeyText(20), DocKeyText(30), DocKeyText(25), 1, u" ");
    AddKeyRangeRow(*connection, u"U-KIM", u"DOC", DocKeyText(40), DocKeyText(50), " ", 0, u" ");
    AddKeyRangeRow(*connection, u"U-KIM", u"NOTE", "NOTE    00000001", "NOTE    00000009", " ", 1, u" ");
    KelmarDoc::UserKeyRangePtrArray ranges;
    ASSERT_TRUE(service->FindUserKeyRanges(Uid(u"U-KIM"), u"DOC", ranges, true));
    EXPECT_EQ(Describe(ranges),
              (Strings{"U-KIM|" + DocKeyText(20) + "|" + DocKeyText(30) + "|" + DocKeyText(25) + "|1",
                       "U-KIM|" + DocKeyText(40) + "|" + DocKeyText(50) + "||0"}));
    // This overload takes no block type and, with the filter off, returns all four rows, NOTE
    // included.
    ASSERT_TRUE(service->FindUserKeyRanges(Uid(u"U-KIM"), ranges, false));
    EXPECT_EQ(ranges.Count(), 4);

    const StatementLog log(*connection);
    // An empty block type is answered without any SQL statement, and the array, which still holds
    // four ranges from the call before, is emptied.
    EXPECT_FALSE(service->FindUserKeyRanges(Uid(u"U-KIM"), u"", ranges, false));
    EXPECT_TRUE(ranges.IsEmpty());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(service->FindUserKeyRanges(Uid(u"U-ANNA"), u"DOC", ranges, false));
}

TEST_F(DBKeyServiceTest, KeysCompareByCodePoint)
{
    CheckKeysCompareByCodePoint(*connection, *service);
}

// ---- look-ups ------------------------------------------------------------------------------

TEST_F(DBKeyServiceTest, FindsTheRangeOfADocumentKey)
{
    // Without ignoring suffixes, a plain key matches just Anna's range, which ends at 5: key 3 is
    // found and key 7 is not. With suffixes ignored, 7 lies in both Bob's and Kim's ranges, and
    // suffix A wins over B although Bob's row was inserted first.
    AddKeyRangeRow(*connection, u"U-ANNA", u"DOC", DocKeyText(1), DocKeyText(5), " ", 1, u" ");
    AddKeyRangeRow(*connection, u"U-BOB", u"DOC", DocKeyText(1) + "B", DocKeyText(10) + "B", " ", 1, u"B");
    AddKeyRangeRow(*connection, u"U-KIM", u"DOC", DocKeyText(1) + "A", DocKeyText(10) + "A",
                   DocKeyText(4) + "A", 1, u"A");
    const KelmarDef::DocKey seven(Wide(DocKeyText(7))), three(Wide(DocKeyText(3)));
    KelmarDoc::UserKeyRange range;
    EXPECT_FALSE(service->FindKeyRangeByDocKey(seven, range, false));
    ASSERT_TRUE(service->FindKeyRangeByDocKey(three, range, false));
    EXPECT_EQ(Describe(range), "U-ANNA|" + DocKeyText(1) + "|" + DocKeyText(5) + "||1");
    // Ignored suffixes: the smallest SUFFIX of the ranges that hold the key.
    ASSERT_TRUE(service->FindKeyRangeByDocKey(seven, range, true));
    EXPECT_EQ(Describe(range),
              "U-KIM|" + DocKeyText(1) + "A|" + DocKeyText(10) + "A|" + DocKeyText(4) + "A|1");
    EXPECT_FALSE(service->FindKeyRangeByDocKey(KelmarDef::DocKey(), range, true));

    // Limiting the look-up to one user does not loosen the suffix rule: Bob's range holds 7 but
    // has suffix B, so it is found when suffixes are ignored.
    EXPECT_FALSE(service->FindUserKeyRangeByDocKey(Uid(u"U-BOB"), seven, range, false));
    ASSERT_TRUE(service->FindUserKeyRangeByDocKey(Uid(u"U-BOB"), seven, range, true));
    EXPECT_EQ(Text(range.GetUserID().Get()), "U-BOB");
    ASSERT_TRUE(service->FindUserKeyRangeByDocKey(Uid(u"U-ANNA"), three, range, false));
    EXPECT_EQ(Text(range.GetUserID().Get()), "U-ANNA");
}

TEST_F(DBKeyServiceTest, FindsAUsedRangeThatMeetsTheRange)
{
    const KeyRange range(BKey(10), BKey(20));
    struct Case
    {
        int first, last;
        bool found;
    };
    // Against 10 to 20 the cases overlap the lower end, overlap the upper end, lie inside and
    // enclose it. The last two, starting at 21 and ending at 9, are direct neighbours and must not
    // match, since both ends are inclusive.
    for (const Case& c : {Case{5, 12, true}, Case{18, 25, true}, Case{14, 15, true}, Case{5, 30, true},
                          Case{21, 30, false}, Case{1, 9, false}}) {
        connection->ExecuteCommand(String(u"DELETE FROM KEY_RANGES_USED"));
        AddUsed(c.first, c.last);
        // The range starts out non-empty so that the IsEmpty check below proves that a failed
        // look-up clears it.
        KeyRange used(BKey(1), BKey(2));
        EXPECT_EQ(service->FindUsedKeyRange(range, used), c.found) << c.first << "-" << c.last;
        EXPECT_EQ(used.IsEmpty(), !c.found);
        EXPECT_EQ(service->IsKeyRangeUsed(range), c.found);
    }
    // Of several, the lowest MAXKEY.
    AddUsed(14, 15);
    AddUsed(18, 25);
    KeyRange used;
    // The row 1 to 9 from the last case is still in the table and has the lowest MAXKEY of all,
    // but it does not meet 10 to 20. The choice is between 15 and 25.
    ASSERT_TRUE(service->FindUsedKeyRange(range, used));
    EXPECT_EQ(used, KeyRange(BKey(14), BKey(15)));

    KeyRange reversed;
    reversed.SetRange(BKey(20), BKey(10));
    EXPECT_NE(RaisedText([&] { service->FindUsedKeyRange(reversed, used); }).find("range.IsValidRange()"),
              std::string::npos);
    // An empty range is a plain "not found", unlike the reversed one, which fails the assertion.
    EXPECT_FALSE(service->FindUsedKeyRange(KeyRange(), used));
}

// The processor is asked once per block type; a scan of the type asks again.
TEST_F(DBKeyServiceTest, TheScannedStateIsAskedOncePerBlockTypeUntilAScan)
{
    const StatementLog log(*connection);
    // Counts over the whole log on each call, so the expected numbers add up: one for DOC, two
    // once NOTE has been asked. The answer false is cached as well, or the second DOC call would
    // raise the count.
    const auto asked = [&] {
        return std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) {
            return line.find("SELECT TABLENAME") != std::string::npos;
        });
    };
    EXPECT_FALSE(service->IsScannedForUsedKeys(Segment()));
    EXPECT_FALSE(service->IsScannedForUsedKeys(Segment()));
    EXPECT_EQ(asked(), 1);
    EXPECT_FALSE(service->IsScannedForUsedKeys(Segment(u"NOTE")));
    EXPECT_EQ(asked(), 2);
    service->ScanUsedKeys(Segment(), {});
    EXPECT_TRUE(service->IsScannedForUsedKeys(Segment()));
    EXPECT_TRUE(service->CanAllocateKeyRange(Segment(), u""));
}

// ---- logon, logoff and interfaces ------------------------------------------------------------

TEST_F(DBKeyServiceTest, LogonPassesTheIgnoreSuffixOptionOnAndLogoffGivesKeysBack)
{
    const Holdwell::CoPtr<RecordingKeyService> keys(new Holdwell::UnknownImplT<RecordingKeyService>, false);
    session->environment->Offer(uuidT<KelmarDoc::IKeyService>::uuid(),
                                static_cast<KelmarDoc::IKeyService*>(keys.Get()));
    session->environment->connDef.m_bIgnoreKeySuffixes = true;
    // Setting the option on the connection definition changes nothing yet; the service takes it
    // over during the logon events.
    EXPECT_FALSE(service->GetIgnoreKeySuffixes());
    Holdwell::CoPtr<KelmarDef::ILogonEvents> events(service);
    events->BeforeLogon();
    events->AfterLogon();
    // One entry for both events together: the option is passed on once, not by each of them.
    EXPECT_EQ(keys->sent, Strings{"SetIgnoreKeySuffixes(Value=true)"});
    EXPECT_TRUE(service->GetIgnoreKeySuffixes());

    // With suffixes ignored, a stored document of the key with a suffix counts.
    AddRange(*connection, u"U-KIM", DocKeyText(1), DocKeyText(100), nullptr);
    AddDeed(*connection, 1, DocKeyText(1) + "X");
    EXPECT_NE(RaisedText([&] { Generate(); }).find("already exists"), std::string::npos);
    EXPECT_EQ(Generate(), DocKeyText(2));
    service->ReturnKey(KelmarDoc::BlockKey(Wide(DocKeyText(2))));
    // The returned key adjoins the range's current key: it goes back into the range.
    events->BeforeLogoff();
    // Checked between the two events, so it is BeforeLogoff that gives the keys back. Key 2 was
    // the current key, and returning it lowers the current key to 1; the refused key 1 stays used.
    EXPECT_EQ(CurrentKey(*connection, u"U-KIM"), DocKeyText(1));
    events->AfterLogoff();
}

TEST_F(DBKeyServiceTest, AnswersItsThreeInterfaces)
{
    // The service has several interface bases, each with its own IUnknown, so the cast has to name
    // one of them.
    IUnknown* unknown = static_cast<KelmarDoc::ILocalKeyService*>(service.Get());
    for (const GUID& iid :
         {uuidT<KelmarDoc::IKeyGenerator>::uuid(), uuidT<KelmarDoc::ILocalKeyService>::uuid(),
          uuidT<KelmarDef::ILogonEvents>::uuid()}) {
        void* object = nullptr;
        EXPECT_EQ(unknown->QueryInterface(iid, &object), S_OK);
        ASSERT_NE(object, nullptr);
        // A successful QueryInterface adds a reference, which has to be released by hand because
        // the pointer is raw.
        static_cast<IUnknown*>(object)->Release();
    }
    // Starts as a non-null value so that the check below shows the failed query setting it to
    // null, as COM requires.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(unknown->QueryInterface(uuidT<KelmarDoc::IKeyService>::uuid(), &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    const Holdwell::CoPtr<KelmarDoc::ILocalKeyService> made =
        KelmarDB::CreateKeyService(session->environment.Get());
    EXPECT_TRUE(Holdwell::CoPtr<KelmarDoc::IKeyGenerator>(made));
}

// ---- threads ---------------------------------------------------------------------------------

// Two request threads of a server draw keys for one user and block type at once.
TEST_F(DBKeyServiceTest, ConcurrencyTwoThreadsNeverGetOneKeyTwice)
{
    // 5000 keys for 2000 draws, so neither thread can fail because the range runs out.
    AddRange(*connection, u"U-KIM", DocKeyText(1), DocKeyText(5000), nullptr);
    std::vector<std::string> drawn[2];
    std::string failures[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            // An exception that leaves a thread function ends the process, so its text is caught
            // and compared after the join. Each thread writes to its own array element and needs
            // no lock for it.
            failures[t] = KelmarTest::RaisedTextOr(
                [&] {
                    for (int i = 0; i < 1000; ++i)
                        drawn[t].push_back(Text(service->GenerateKey(u"DOC").GetText()));
                },
                "");
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");
    std::set<std::string> keys(drawn[0].begin(), drawn[0].end());
    keys.insert(drawn[1].begin(), drawn[1].end());
    // 2000 distinct keys from two times 1000 draws means that no key was handed out twice. The
    // bounds below may compare text, since the numbers are zero-padded to one width.
    EXPECT_EQ(keys.size(), 2000u);
    EXPECT_GE(*keys.begin(), DocKeyText(1));
    EXPECT_LE(*keys.rbegin(), DocKeyText(5000));
}

} // namespace
} // namespace KelmarDBTest
