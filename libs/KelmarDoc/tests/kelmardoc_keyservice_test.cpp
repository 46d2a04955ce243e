// The key service over a scripted back end: how it reads a found range, which
// assertions stop a call before anything is sent, and how a document's keys move
// the current keys of their ranges.
#include "kelmardoc_RequestServiceSupport.h"

#include <kelmardoc_keyservice.h>

#include <Faulter_Errors.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace KelmarDocTest {
namespace {

using KelmarDef::BlockKey;
using KelmarDef::DocKey;
using KelmarDoc::IKeyService;
using KelmarDoc::UserKeyRange;
using KelmarUser::UserID;

// The key-range tables of a back end, as the handler of the SQL store answers from
// them: a key lies in a range when its type and number lie within the range's and,
// unless the suffix is ignored, it has the suffix of the range's min key.
struct RangeTable
{
    // Keys are kept as plain text, so a case can list them as literals and compare them
    // afterwards; Holds and Serve turn them into keys and strings where they need them.
    struct Range
    {
        std::u16string minKey, maxKey, currentKey;
    };

    // Both ends of the range count as inside. Type and suffix are compared with the min key alone.
    // With BESTAND 00000001A to BESTAND 00000099A, the key BESTAND 00000005 is held only when the
    // suffix is ignored, while BESTAND 00000100 is not held either way.
    bool Holds(const Range& range, const DocKey& key, bool ignoreSuffix) const
    {
        const DocKey min(String(range.minKey.c_str())), max(String(range.maxKey.c_str()));
        return key.GetType() == min.GetType() && key.GetNumber().Compare(min.GetNumber()) >= 0 &&
               key.GetNumber().Compare(max.GetNumber()) <= 0 &&
               (ignoreSuffix || key.GetSuffix() == min.GetSuffix());
    }
    // Both answers reach the table through its address, so the table must live as long as requests
    // can still come in. In return, a move made by the second answer is seen by the next look-up.
    void Serve(KelmarTest::FakeRequestService& requests)
    {
        requests.SetAnswer(
            u"Kelmar/KeyService", u"FindKeyRangeByDocKey",
            [this](const Askwell::IDynamicRequest& request, Holdwell::CoPtr<ZEPT::IEditProperties>& results) {
                String text;
                ZEPT::Convert(text, request.GetParam(u"Key"));
                bool ignoreSuffix = false;
                ZEPT::Convert(ignoreSuffix, request.GetParam(u"IgnoreSuffix"));
                const DocKey key(text);
                // The check comes before the search, so the failing key raises even where a range
                // would hold it, as the range 1 to 9 would hold number 4 in the last case below.
                if (key.GetText() == failingKey)
                    Faulter::ThrowException(u"the range table is locked");
                // The first range that holds the key answers, so the order in the table would
                // decide between overlapping ranges. If none does, results stays unset, which is
                // how this back end says that nothing was found.
                for (const Range& range : ranges) {
                    if (!Holds(range, key, ignoreSuffix))
                        continue;
                    results = ZEPT::CreateEditProperties();
                    results->SetProperty(u"Result", Askwell::QueryValue(true));
                    // One fixed user owns each range, which is why the expected
                    // SetCurrentKeyForKeyRange lines all carry UserID=u1.
                    results->SetProperty(u"UserID", Askwell::QueryValue(String(u"u1")));
                    results->SetProperty(u"MinKey", Askwell::QueryValue(String(range.minKey.c_str())));
                    results->SetProperty(u"MaxKey", Askwell::QueryValue(String(range.maxKey.c_str())));
                    results->SetProperty(u"CurrentKey",
                                         Askwell::QueryValue(String(range.currentKey.c_str())));
                    results->SetProperty(u"IsActive", Askwell::QueryValue(true));
                    return;
                }
            });
        requests.SetAnswer(
            u"Kelmar/KeyService", u"SetCurrentKeyForKeyRange",
            [this](const Askwell::IDynamicRequest& request, Holdwell::CoPtr<ZEPT::IEditProperties>&) {
                String min, key;
                ZEPT::Convert(min, request.GetParam(u"MinKey"));
                ZEPT::Convert(key, request.GetParam(u"Key"));
                // The min key alone picks the range, and the new key is taken without comparing it
                // to the old one. A service that sent a lower key after a higher one would
                // therefore show up in the current keys at the end.
                for (Range& range : ranges) {
                    if (String(range.minKey.c_str()) == min)
                        range.currentKey = KelmarTest::Wide(key);
                }
            });
    }

    std::vector<Range> ranges;
    String failingKey; // looking it up raises
};

class KeyServiceTest : public RequestServiceFixture
{
protected:
    // Asks the session on each call. The suffix flag test sets the flag through one call and reads
    // it through another, so both have to reach the same state.
    Holdwell::CoPtr<IKeyService> Service() const { return session->GetService<IKeyService>(); }

    // A fonds whose root block has key `root` and whose files have the other keys.
    PersistentDocumentPtr Fonds(const char16_t* root, const std::vector<const char16_t*>& files) const
    {
        const PersistentDocumentPtr document = session->CreateDocument(Def(u"BESTAND"), DocKey(String(root)));
        // The file keys are set outright instead of being generated, so a case decides exactly
        // which numbers the service meets.
        for (const char16_t* key : files)
            document->GetRootBlock()->CreateChildBlock(FileDef())->SetKey(BlockKey(String(key)));
        return document;
    }
};

TEST_F(KeyServiceTest, AFoundRangeIsReadFromTheReplyAndNoResultLeavesTheAnswerAsItWas)
{
    const Holdwell::CoPtr<ZEPT::IEditProperties> found = ZEPT::CreateEditProperties();
    found->SetProperty(u"Result", Askwell::QueryValue(true));
    found->SetProperty(u"UserID", Askwell::QueryValue(String(u"u7")));
    found->SetProperty(u"MinKey", Askwell::QueryValue(String(u"BESTAND 00000010")));
    found->SetProperty(u"MaxKey", Askwell::QueryValue(String(u"BESTAND 00000090")));
    found->SetProperty(u"CurrentKey", Askwell::QueryValue(String(u"BESTAND 00000042")));
    // The flag is false and the three keys differ from each other, so a property that was skipped
    // or read into the wrong member would be noticed.
    found->SetProperty(u"IsActive", Askwell::QueryValue(false));
    requests->SetResults(u"Kelmar/KeyService", u"FindKeyRangeByDocKey", found);

    UserKeyRange range;
    ASSERT_TRUE(Service()->FindKeyRangeByDocKey(Key(u"BESTAND", 42), range, false));
    EXPECT_EQ(Text(range.GetUserID().Get()), "u7");
    EXPECT_EQ(Text(range.GetMinKey().GetText()), "BESTAND 00000010");
    EXPECT_EQ(Text(range.GetMaxKey().GetText()), "BESTAND 00000090");
    EXPECT_EQ(Text(range.GetCurrentKey().GetText()), "BESTAND 00000042");
    EXPECT_FALSE(range.IsActive());

    // A handler that finds nothing sets no results at all; a "Result" of false is
    // no range either.
    const UserKeyRange before = range;
    // The range still holds the answer of the first call. First comes a property set without a
    // "Result", then a "Result" of false, and neither may overwrite any part of it.
    requests->SetResults(u"Kelmar/KeyService", u"FindKeyRangeByDocKey", ZEPT::CreateEditProperties());
    EXPECT_FALSE(Service()->FindKeyRangeByDocKey(Key(u"BESTAND", 200), range, true));
    requests->SetResult(u"Kelmar/KeyService", u"FindKeyRangeByDocKey", Askwell::QueryValue(false));
    EXPECT_FALSE(Service()->FindKeyRangeByDocKey(Key(u"BESTAND", 200), range, true));
    EXPECT_TRUE(range == before);
    // Checked beside the equality above, so the test does not depend on which members that
    // comparison takes in.
    EXPECT_EQ(Text(range.GetUserID().Get()), "u7");
    EXPECT_EQ(Text(range.GetCurrentKey().GetText()), "BESTAND 00000042");
}

TEST_F(KeyServiceTest, TheIgnoreSuffixFlagIsKeptHereWhateverTheBackEndDoesWithIt)
{
    EXPECT_FALSE(Service()->GetIgnoreKeySuffixes());
    Service()->SetIgnoreKeySuffixes(true); // the scripted back end ignores it
    EXPECT_TRUE(Service()->GetIgnoreKeySuffixes());
    // Drops whatever setting the flag has sent, so the list shows the read alone: the getter has
    // to answer without a request.
    requests->ClearExecuted();
    Service()->GetIgnoreKeySuffixes();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(KeyServiceTest, EmptyArgumentsFailTheirAssertionsBeforeAnythingIsSent)
{
    // Valid as it stands, so the case that pairs it with an empty key gets past the range check
    // and fails on the key.
    const UserKeyRange range(UserID(String(u"u1")), BlockKey(String(u"BESTAND 00000001")),
                             BlockKey(String(u"BESTAND 00000009")));
    UserKeyRange invalid = range;
    invalid.SetCurrentKey(BlockKey(String(u"BESTAND 00000050"))); // beyond its max key
    UserKeyRange answer;
    const UserID nobody;
    const struct
    {
        std::function<void(IKeyService&)> call;
        // The asserted expression as it is spelled in the service. Rewriting a condition there,
        // even into an equivalent one, needs the same change here.
        const char* condition;
    } cases[] = {
        {[&](IKeyService& s) { s.FindKeyRangeByDocKey(DocKey(), answer, false); }, "!key.IsEmpty()"},
        {[&](IKeyService& s) { s.SetCurrentKeyForKeyRange(invalid, Key(u"BESTAND", 5)); },
         "range.IsValidRange()"},
        {[&](IKeyService& s) { s.SetCurrentKeyForKeyRange(range, DocKey()); }, "!key.IsEmpty()"},
        {[&](IKeyService& s) { s.UpdateAllDocumentsOwnerFromKeyRange(nobody); }, "!::IsEmpty(userID)"},
        {[&](IKeyService& s) { s.UpdateDocumentsOwnerFromKeyRange(nobody, String(u"BESTAND")); },
         "!::IsEmpty(userID)"},
        {[&](IKeyService& s) { s.UpdateDocumentsOwnerFromKeyRange(UserID(String(u"u1")), String()); },
         "!::IsEmpty(docDefID)"},
        {[&](IKeyService& s) { s.UpdateCurrentKeysFromDocument(Holdwell::AutoPtrC<KelmarDoc::Document>()); },
         "!pDoc.IsEmpty()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(AssertedCondition(RaisedText([&] { c.call(*Service()); })), c.condition);
    }
    // Looked at once, after all the cases, so a request from any one of them fails the test.
    EXPECT_TRUE(Sent().empty());
}

// The blocks are taken from the highest number down, and a block's number is looked up under the
// document's type: UNIT 00000030 is asked for as BESTAND 00000030. A look-up respects the suffix
// first and is repeated with the suffix ignored when that finds nothing. Because the highest key
// in a range comes first, one move is enough, and lower keys found later send no second one.
TEST_F(KeyServiceTest, ADocumentMovesEachOfItsRangesOnceToItsHighestKeyThere)
{
    // In the first case 30 lies outside 1 to 20 and is asked for twice, while 3 and 1 are found at
    // once but lie below the current key 10. In the second, 7 beats 3A and is sent as 7A; 5 and 1
    // then stay below it. In the third, 20 moves the second range, 4 raises, and the root's number
    // 1 is never asked for.
    const struct
    {
        const char* name;
        std::vector<RangeTable::Range> ranges;
        std::vector<const char16_t*> files; // the root block is number 1
        const char16_t* failingKey;
        // Compared as a whole and in order, so an extra, missing or early request fails the case.
        std::vector<std::string> sent;
        std::vector<std::u16string> currentKeys; // afterwards
        const char* error;
    } cases[] = {
        {"keys below their current keys send only look-ups",
         {{u"BESTAND 00000001", u"BESTAND 00000020", u"BESTAND 00000010"}},
         {u"UNIT    00000003", u"UNIT    00000030"},
         u"",
         {"FindKeyRangeByDocKey(Key=BESTAND 00000030, IgnoreSuffix=false)",
          "FindKeyRangeByDocKey(Key=BESTAND 00000030, IgnoreSuffix=true)",
          "FindKeyRangeByDocKey(Key=BESTAND 00000003, IgnoreSuffix=false)",
          "FindKeyRangeByDocKey(Key=BESTAND 00000001, IgnoreSuffix=false)"},
         {u"BESTAND 00000010"},
         ""},
        {"several keys move their range once, to the highest, with the min key's suffix; each is found only "
         "with the suffix ignored",
         {{u"BESTAND 00000001A", u"BESTAND 00000099A", u"BESTAND 00000003A"}},
         {u"UNIT    00000005", u"UNIT    00000007"},
         u"",
         {"FindKeyRangeByDocKey(Key=BESTAND 00000007, IgnoreSuffix=false)",
          "FindKeyRangeByDocKey(Key=BESTAND 00000007, IgnoreSuffix=true)",
          "SetCurrentKeyForKeyRange(UserID=u1, MinKey=BESTAND 00000001A, MaxKey=BESTAND 00000099A, "
          "Key=BESTAND 00000007A)",
          "FindKeyRangeByDocKey(Key=BESTAND 00000005, IgnoreSuffix=false)",
          "FindKeyRangeByDocKey(Key=BESTAND 00000005, IgnoreSuffix=true)",
          "FindKeyRangeByDocKey(Key=BESTAND 00000001, IgnoreSuffix=false)",
          "FindKeyRangeByDocKey(Key=BESTAND 00000001, IgnoreSuffix=true)"},
         {u"BESTAND 00000007A"},
         ""},
        {"an error ends the walk and keeps the moves made before it",
         {{u"BESTAND 00000001", u"BESTAND 00000009", u""}, {u"BESTAND 00000010", u"BESTAND 00000099", u""}},
         {u"UNIT    00000020", u"UNIT    00000004"},
         u"BESTAND 00000004",
         {"FindKeyRangeByDocKey(Key=BESTAND 00000020, IgnoreSuffix=false)",
          "SetCurrentKeyForKeyRange(UserID=u1, MinKey=BESTAND 00000010, MaxKey=BESTAND 00000099, "
          "Key=BESTAND 00000020)",
          "FindKeyRangeByDocKey(Key=BESTAND 00000004, IgnoreSuffix=false)"},
         {u"", u"BESTAND 00000020"},
         "the range table is locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own copy of the ranges, so the moves of one case do not reach the
        // next.
        RangeTable table;
        table.ranges = c.ranges;
        table.failingKey = String(c.failingKey);
        table.Serve(*requests);
        // Drops what earlier cases sent, so each list is matched from its first request.
        requests->ClearExecuted();
        const PersistentDocumentPtr document = Fonds(u"BESTAND 00000001", c.files);
        EXPECT_EQ(KelmarTest::RaisedTextOr([&] { Service()->UpdateCurrentKeysFromDocument(document); }, ""),
                  c.error);
        EXPECT_EQ(Sent(), c.sent);
        std::vector<std::u16string> currentKeys;
        // Read from the table and not from the requests, so the error case also shows that the
        // move made before the error was kept.
        for (const RangeTable::Range& range : table.ranges)
            currentKeys.push_back(range.currentKey);
        EXPECT_EQ(currentKeys, c.currentKeys);
    }
}

} // namespace
} // namespace KelmarDocTest
