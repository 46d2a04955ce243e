/*
 * Checks how an index finds its records: by key, by ID and by term path, singly and in batches,
 * and how hits, display labels, doc pointer sequences and field look-ups draw on them. Records are
 * filed in a list under their key, while a by-ID list leads from the ID to that key, so a look-up
 * by ID takes two steps. Found records are kept in a memo; the tests compare its answers with the
 * unkept look-ups after a change, a rollback, a commit and a reopening. The removal tests at the
 * end mark documents as deleted and see their doc pointers, empty descriptors and empty sections
 * go.
 */
#include "kelmaridxstream_TestContent.h"

#include <KelmarIdxStream_DocPointerComparers.h>
#include <KelmarIdxStream_DocPointerObjects.h>

#include <Holdwell_RefPtr.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>
#include <vosk_SortedSequences.h>
#include <vosk_Updatable.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::BlockInfoPtr;
using KelmarIdxStream::Transaction;
using TransactionPtr = Holdwell::RefPtr<Transaction>;

// Already in the normal form of a key, the name padded with blanks and the number with zeros, so a
// search by DocKey finds records that were given this text directly.
const char16_t kAkte[] = u"Akte    00000012";

// The content helper is given the plain pointer of the index. A test that needs other definitions
// or a reopened family therefore closes and opens this same index object and does not create
// another.
struct LookupFixture : FamilyFixture
{
    IndexContent content{index.Get()};
    LookupFixture() { Open(KelmarDoc::liomCreate); }

    // A record of the document kAkte for its root block, in a list and its by-ID list.
    void Record(IndexImpl::BlockInfoList& list, IndexImpl::KeysByID& byID, int id, bool deleted,
                const char16_t* blockKey = kAkte)
    {
        const BlockInfoPtr record = list.GetTraits()->CreateElement();
        record->SetID(id);
        record->SetDocKey(kAkte);
        record->SetBlockKey(blockKey);
        record->SetDisplayLabel(u"Akte 12");
        // Marked deleted as a removal does: the by-ID entry keeps the live key.
        byID.Insert(id, list.GetTraits()->GetElementKey(record));
        // The mark is set between the two inserts because it is part of what the list files the
        // record by. Set earlier, the by-ID entry would take the deleted record's key, and a
        // look-up by ID would find a record it has to miss.
        record->SetDeleted(deleted);
        list.Insert(record);
    }
    TransactionPtr Begin() { return TransactionPtr(new Transaction(index)); }
};

KelmarDef::DocKey Doc(const char16_t* key)
{
    return KelmarDef::DocKey(String(key));
}
KelmarDef::BlockKey Block(const char16_t* key)
{
    return KelmarDef::BlockKey(String(key));
}

TEST(IndexLookups, FindTheLiveRecordOfABlockOrDocumentAndNothingDeletedByID)
{
    LookupFixture f;
    IndexImpl& x = f.Impl();
    {
        const TransactionPtr t = f.Begin();
        // Records 3 and 7 share one block key, the first deleted and the second live, so a search
        // by key has to pass over the deleted one. Record 8 is the only one of its block and is
        // deleted, so its key must give nothing.
        f.Record(*x.GetBlockInfos(), x.GetBlockInfosByID(), 3, true);
        f.Record(*x.GetBlockInfos(), x.GetBlockInfosByID(), 7, false);
        f.Record(*x.GetBlockInfos(), x.GetBlockInfosByID(), 8, true, u"Akte    00000013");
        f.Record(*x.GetDocInfos(), x.GetDocInfosByID(), 1, true);
        f.Record(*x.GetDocInfos(), x.GetDocInfosByID(), 2, true);
        f.Record(*x.GetDocInfos(), x.GetDocInfosByID(), 5, false);
        t->Commit();
    }
    BlockInfoPtr found;
    ASSERT_TRUE(f.index->FindBlockInfo(Doc(kAkte), Block(kAkte), found));
    EXPECT_EQ(7, found->GetID());
    ASSERT_TRUE(f.index->FindDocInfoByDocKey(Doc(kAkte), found));
    EXPECT_EQ(5, found->GetID());
    EXPECT_TRUE(f.index->FindBlockInfoByID(7, found));

    // Every miss empties the out pointer.
    const auto misses = [&](bool result) {
        EXPECT_FALSE(result);
        EXPECT_TRUE(found.IsNull());
        // Fills the pointer again after each check, so that the next miss has a record to clear
        // and does not pass on a pointer that was empty before.
        found = BlockInfoPtr(x.GetBlockInfos()->GetTraits()->CreateElement());
    };
    misses(f.index->FindBlockInfo(Doc(kAkte), Block(u"Akte    00000013"), found)); // only deleted
    misses(f.index->FindBlockInfo(Doc(u"Akte    00000099"), Block(kAkte), found));
    misses(f.index->FindDocInfoByDocKey(Doc(u"Akte    00000099"), found));
    misses(f.index->FindBlockInfoByID(3, found)); // its by-ID entry holds the live key
    misses(f.index->FindDocInfoByID(2, found));
    misses(f.index->FindBlockInfoByID(99, found));
    KelmarIdxStream::ZonePtr zone;
    EXPECT_FALSE(f.index->FindZoneByTermPath(u"/NONE", zone));
    EXPECT_TRUE(f.index->FindDescriptorByID(1).IsNull());
}

// The texts a look-up by ID answers: found or not, and the record's fields.
std::string Found(bool found, const BlockInfoPtr& record)
{
    // A miss that leaves a record in the pointer gets a text of its own. Compared with "none" it
    // fails, so the false result and the emptied pointer are checked in one comparison.
    if (!found)
        return record.IsNull() ? "none" : "none, yet a record";
    return std::to_string(record->GetID()) + " " + Text(record->GetDocKey()) + " " +
           Text(record->GetBlockKey()) + " " + Text(record->GetDisplayLabel()) +
           (record->GetDeleted() ? " deleted" : "");
}

// What a document hit takes from its doc info.
std::string Texts(const IndexImpl::DocumentHitTexts& texts)
{
    return Found(true, texts.docInfo) + " / " + Text(texts.docKey) + " / " + Text(texts.blockKey);
}

TEST(IndexLookups, KeptLookUpsByIDAnswerAsTheUnkeptOnesUntilTheirListsChange)
{
    LookupFixture f;
    IndexImpl& x = f.Impl();
    // The live record 7 of kAkte's root block under another label, as a change of the
    // block files it again under its key.
    const auto relabel = [&](const char16_t* label) {
        BlockInfoPtr record;
        ASSERT_TRUE(x.FindBlockInfoByIDUnkept(7, record));
        // The found record stays as it is. The copy has the same ID and keys, so inserting it
        // replaces the old record under its key, and the by-ID entry needs no change.
        const BlockInfoPtr copy = x.GetBlockInfos()->GetTraits()->CreateElement();
        copy->SetID(7);
        copy->SetDocKey(record->GetDocKey());
        copy->SetBlockKey(record->GetBlockKey());
        copy->SetDisplayLabel(label);
        x.GetBlockInfos()->Insert(copy);
    };
    {
        const TransactionPtr t = f.Begin();
        f.Record(*x.GetBlockInfos(), x.GetBlockInfosByID(), 3, true);
        f.Record(*x.GetBlockInfos(), x.GetBlockInfosByID(), 7, false);
        f.Record(*x.GetBlockInfos(), x.GetBlockInfosByID(), 8, true, u"Akte    00000013");
        f.Record(*x.GetDocInfos(), x.GetDocInfosByID(), 2, true);
        f.Record(*x.GetDocInfos(), x.GetDocInfosByID(), 5, false);
        f.content.AddDocument(1); // doc info, block info and zone 1
        t->Commit();
    }
    // Asked twice, the second time from the memo where the first found a record.
    const auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        // Covers each kind of ID: 0 and 99 are in no list, 2, 3 and 8 belong to deleted records, 7
        // is a block info only, 5 a doc info only, and 1 is a block info, a doc info and a zone.
        for (const int id : {0, 1, 2, 3, 5, 7, 8, 99}) {
            SCOPED_TRACE(id);
            BlockInfoPtr unkept;
            // Found takes the record by reference and the result by value. The look-up has thus
            // finished when Found reads the record, in whatever order the two arguments are
            // evaluated.
            const std::string blockInfo = Found(x.FindBlockInfoByIDUnkept(id, unkept), unkept);
            const std::string docInfo = Found(x.FindDocInfoByIDUnkept(id, unkept), unkept);
            // The comma expression looks the record up and then passes on the pointer just filled.
            const std::string hitTexts =
                docInfo == "none"
                    ? "none"
                    : Texts(IndexImpl::DocumentHitTextsOf((x.FindDocInfoByIDUnkept(id, unkept), unkept)));
            KelmarIdxStream::ZonePtr zone;
            const bool hasZone = x.FindZoneByIDUnkept(id, zone);
            const std::string path = hasZone ? Text(zone->GetTermPath()) : "none";
            for (int round = 0; round < 2; ++round) {
                // Starts with a record in it, so a miss has to empty the pointer to come out as
                // "none".
                BlockInfoPtr kept(x.GetBlockInfos()->GetTraits()->CreateElement());
                EXPECT_EQ(blockInfo, Found(f.index->FindBlockInfoByID(id, kept), kept));
                kept = BlockInfoPtr(x.GetBlockInfos()->GetTraits()->CreateElement());
                EXPECT_EQ(docInfo, Found(f.index->FindDocInfoByID(id, kept), kept));
                // Starts with texts that belong to no record. If a miss leaves the record or the
                // document key in place, the comparison sees "stale" instead of "none".
                IndexImpl::DocumentHitTexts texts{kept, u"stale", u"stale"};
                const bool hasTexts = x.FindDocumentHitTexts(id, texts);
                EXPECT_EQ(hitTexts, hasTexts                                 ? Texts(texts)
                                    : texts.docInfo || texts.docKey.Length() ? "stale"
                                                                             : "none");
                KelmarIdxStream::ZonePtr keptZone;
                EXPECT_EQ(hasZone, f.index->FindZoneByID(id, keptZone));
                EXPECT_EQ(path, hasZone ? Text(keptZone->GetTermPath()) : "none");
            }
        }
    };
    // Misses are not kept, so the eight IDs asked here add only the records that were found to the
    // count below.
    same("committed");
    // Block infos 1 and 7, doc infos 1 and 5 with their hits' texts, zone 1.
    EXPECT_EQ(7U, x.GetKeptByIDCount());

    // A change inside a transaction shows at once, a rollback brings the old record back,
    // a commit keeps the new one, and so does the index opened again.
    BlockInfoPtr found;
    {
        const TransactionPtr t = f.Begin();
        relabel(u"Akte zwoelf");
        // Record 7 was in the memo since the first round. The new label shows that changing the
        // list makes the memo give up its old answer even before the commit.
        EXPECT_EQ("7 Akte    00000012 Akte    00000012 Akte zwoelf",
                  Found(f.index->FindBlockInfoByID(7, found), found));
        same("changed in a transaction");
        // By now the memo has been filled with the changed record, so the rollback has to empty it
        // as well as restore the list.
        t->Rollback();
    }
    EXPECT_EQ("7 Akte    00000012 Akte    00000012 Akte 12",
              Found(f.index->FindBlockInfoByID(7, found), found));
    same("rolled back");
    {
        const TransactionPtr t = f.Begin();
        relabel(u"Akte zwoelf");
        t->Commit();
    }
    EXPECT_EQ("7 Akte    00000012 Akte    00000012 Akte zwoelf",
              Found(f.index->FindBlockInfoByID(7, found), found));
    same("committed again");
    // The key is given short; Doc brings it to the form "FOND    00000001" under which the
    // document is filed. No transaction is open here, so the removal runs one of its own.
    f.index->RemoveDocument(Doc(u"FOND    1"));
    EXPECT_EQ("none", Found(f.index->FindDocInfoByID(1, found), found));
    EXPECT_EQ("none", Found(f.index->FindBlockInfoByID(1, found), found));
    same("a document removed");
    f.index->Close();
    // Closing empties the memo, so the answers after the next open come from the files.
    EXPECT_EQ(0U, x.GetKeptByIDCount());
    f.Open(KelmarDoc::liomOpen);
    same("opened again");
}

// A hit's keys are its doc info's keys normalised as keys, whether the doc info holds
// them normalised already (the texts are then shared) or not.
TEST(IndexLookups, AHitsKeysAreTheDocInfosKeysNormalised)
{
    LookupFixture f;
    IndexImpl& x = f.Impl();
    // Count how many keys were changed by normalising and how many were not. Both have to be above
    // zero at the end, or one of the two ways would have gone untested.
    int changed = 0;
    int kept = 0;
    for (const char16_t* key : {kAkte, u"AKTE 12", u"  Akte    00000012  ", u"FOND    00000001x", u""}) {
        SCOPED_TRACE(Text(key));
        // Pairs each document key with its own text and with kAkte as block key, so a normalised
        // key also meets one that is not; the two have to be treated independently.
        for (const char16_t* blockKey : {key, kAkte}) {
            const BlockInfoPtr record = x.GetDocInfos()->GetTraits()->CreateElement();
            record->SetDocKey(key);
            record->SetBlockKey(blockKey);
            const IndexImpl::DocumentHitTexts texts = IndexImpl::DocumentHitTextsOf(record);
            const String docKey = KelmarDef::DocKey(String(key)).GetText();
            EXPECT_EQ(Text(docKey), Text(texts.docKey));
            EXPECT_EQ(Text(KelmarDef::BlockKey(String(blockKey)).GetText()), Text(texts.blockKey));
            // The conditional yields the variable itself, so the increment goes to one of the two
            // counters.
            ++(docKey == String(key) ? kept : changed);
        }
    }
    EXPECT_GT(changed, 0);
    EXPECT_GT(kept, 0);
}

// What a document hit answers, texts read from the index included.
std::string HitTexts(const Holdwell::CoPtr<KelmarIdx::IDocumentHit>& hit)
{
    // Asks for every text of the hit, so a hit that reads its texts only on demand has to read all
    // of them here.
    return std::to_string(hit->GetDocInfoID()) + "|" + Text(hit->GetDocKey()) + "|" +
           Text(hit->GetBlockKey()) + "|" + Text(hit->GetDocTypeDescr()) + "|" +
           Text(hit->GetDisplayLabel()) + "|" + Text(hit->GetTermPath());
}

// The look-ups by ID of a batch (a query's hits read together) answer each ID as the
// single look-up does: IDs present and absent, below the first and above the last,
// repeated and out of order (the documents' keys do not ascend with their IDs),
// inside a transaction that added and removed documents, after its rollback and
// after a commit. The hits handed out together and read in turn answer so as well.
TEST(IndexLookups, BatchedLookUpsByIDAnswerAsTheSingleOnes)
{
    LookupFixture f;
    IndexImpl& x = f.Impl();
    {
        const TransactionPtr t = f.Begin();
        for (int n = 1; n <= 400; ++n)
            f.content.AddDocument(n);
        t->Commit();
    }
    std::vector<int> all;
    // Reaches below the first ID and beyond the 450 documents that exist at most in this test, so
    // both ends miss at every stage.
    for (int id = -1; id <= 460; ++id)
        all.push_back(id);
    const std::vector<std::vector<int>> batches = {
        all, {0, 1, 2, 399, 400, 401}, {7, 7, 7, 8, 8, 400, 400}, {300, 12, 12, 250, 1, 399, 2, 430}, {5},
        {}};
    // Separates a clean miss from one that emptied the record but left a key text behind.
    const auto textsOf = [](const IndexImpl::DocumentHitTexts& texts) {
        return texts.docInfo                                      ? Texts(texts)
               : texts.docKey.Length() || texts.blockKey.Length() ? "stale"
                                                                  : "none";
    };
    const auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const std::vector<int>& ids : batches) {
            // Only a short batch is printed in the trace; the long one appears as an empty list.
            SCOPED_TRACE(::testing::PrintToString(ids.size() < 10 ? ids : std::vector<int>{}));
            // The last batch is empty. Its data() may then be null, so with n = 0 the look-ups
            // must not read or write through the pointers.
            const std::size_t n = ids.size();
            std::vector<BlockInfoPtr> unkept(n);
            std::vector<BlockInfoPtr> kept(n);
            std::vector<IndexImpl::DocumentHitTexts> texts(n);
            std::vector<IndexImpl::DocumentHitTexts> viaIndex(n);
            x.FindDocInfosByIDUnkept(ids.data(), n, unkept.data());
            // Twice: the second time from the memo.
            for (int round = 0; round < 2; ++round) {
                x.FindDocInfosByID(ids.data(), n, kept.data());
                x.FindDocumentHitTexts(ids.data(), n, texts.data());
            }
            // Asks the same through the index's interface, as a third way beside the unkept and
            // the kept batches.
            f.index->FindManyDocumentHitTexts(ids.data(), n, viaIndex.data());
            for (std::size_t i = 0; i < n; ++i) {
                BlockInfoPtr single;
                // The expectation is a single, unkept look-up for each element, so neither the
                // memo nor the resumed searches of a batch can have a part in it.
                const bool has = x.FindDocInfoByIDUnkept(ids[i], single);
                const std::string expected = Found(has, single);
                EXPECT_EQ(expected, Found(!unkept[i].IsNull(), unkept[i])) << ids[i];
                EXPECT_EQ(expected, Found(!kept[i].IsNull(), kept[i])) << ids[i];
                const std::string expectedTexts = has ? Texts(IndexImpl::DocumentHitTextsOf(single)) : "none";
                EXPECT_EQ(expectedTexts, textsOf(texts[i])) << ids[i];
                EXPECT_EQ(expectedTexts, textsOf(viaIndex[i])) << ids[i];
            }
        }
        // Hits read in turn fill the ones after them together; read from the end,
        // one by one. The records' zones differ from one record to the next, or come in
        // runs of three, broken by a zone the index does not hold.
        for (const int run : {1, 3}) {
            for (const bool forward : {true, false}) {
                SCOPED_TRACE(forward ? "read forward" : "read backward");
                SCOPED_TRACE(run);
                std::vector<KelmarIdxStream::DocPointer> records;
                // With run 3, the IDs 3, 4 and 5 get zone 1, and 6 and 8 get zone 2, but 7 between
                // them gets 9999 and breaks the run. With run 1, each ID that is not a multiple of
                // 7 has its own number as zone.
                for (const int id : all)
                    records.emplace_back(1, id, id, id % 7 == 0 ? 9999 : id / run, 0, true);
                vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> hits;
                {
                    // The inserter has a block of its own, so it is gone before the array is read.
                    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&hits);
                    KelmarIdxStream::AddLazyDocumentHits(f.index.Get(), records.data(),
                                                         static_cast<int>(records.size()), inserter);
                }
                ASSERT_EQ(static_cast<std::size_t>(hits.Count()), records.size());
                for (std::size_t k = 0; k < records.size(); ++k) {
                    // Read backward, the first hit asked is the last record, so no later hit is
                    // left to be filled along with it.
                    const std::size_t i = forward ? k : records.size() - 1 - k;
                    // The expected texts come from a hit read on its own from the same record, not
                    // from the lazy ones.
                    EXPECT_EQ(HitTexts(KelmarIdxStream::ReadDocumentHit(*f.index, records[i])),
                              HitTexts(hits[static_cast<int>(i)]))
                        << i;
                }
            }
        }
    };
    same("committed");
    // The searches of the batches went on from the ones before them.
    EXPECT_GT(x.GetDocInfosByID().GetResumedSearchCount_(), 400);
    EXPECT_GT(x.GetDocInfos()->GetResumedSearchCount_(), 0);
    // The rollback has to come first: it takes the added documents away and brings the removed
    // ones back, so the second round can make the same changes again and commit them.
    for (const bool commit : {false, true}) {
        const TransactionPtr t = f.Begin();
        for (int n = 401; n <= 450; ++n)
            f.content.AddDocument(n);
        // Removes the first document, one within the range, the last committed one and one that
        // was added in this same transaction.
        for (const char16_t* key : {u"FOND    1", u"FOND    5", u"FOND    400", u"FOND    401"})
            f.index->RemoveDocument(Doc(key));
        same("in a transaction");
        if (commit) {
            t->Commit();
            same("committed again");
        } else {
            t->Rollback();
            same("rolled back");
        }
    }
}

TEST(IndexLookups, FindDescriptorsAndZonesAndWalkEmptyCursors)
{
    LookupFixture f;
    // Taken before anything is added: on an empty index the cursor is at its end from the start.
    const Holdwell::CoPtr<KelmarIdx::ISectionCursor> sections = f.index->GetSectionsBegin();
    EXPECT_TRUE(sections->AtEnd());
    {
        const TransactionPtr t = f.Begin();
        f.content.AddDocument(1);
        f.content.AddTerm(u"Abtei", {1});
        t->Commit();
    }
    const DescriptorPtr abtei = f.content.Find(u"Abtei");
    Holdwell::CoPtr<KelmarIdx::IDescriptor> found;
    ASSERT_TRUE(f.index->FindDescriptorByID(abtei->GetID(), found));
    EXPECT_EQ("Abtei", Text(found->GetTermUnitText()));
    KelmarIdxStream::ZonePtr zone;
    ASSERT_TRUE(f.index->FindZoneByTermPath(u"/FOND/TI/FOND    00000001", zone));
    EXPECT_EQ(1, zone->GetID());
    EXPECT_EQ(1, f.index->GetDescriptorCount());
    EXPECT_EQ(1, f.index->GetSectionCount());
    EXPECT_FALSE(f.index->GetSectionsBegin()->AtEnd());
    EXPECT_TRUE(f.index->GetDescriptorsBegin(f.content.Section(u"PL")->GetSectionSpec(), 0)->AtEnd());
    // The walk begins behind the descriptor whose ID is given. Abtei is the only one in its
    // section, so nothing follows it, while beginning with 0 on the next line still finds it.
    EXPECT_TRUE(f.index->GetDescriptorsBegin(abtei->GetSectionSpec(), abtei->GetID())->AtEnd());
    EXPECT_FALSE(f.index->GetDescriptorsBegin(abtei->GetSectionSpec(), 0)->AtEnd());
}

TEST(IndexLookups, ATermHitCarriesTheDocPointerAndTheTextsOfItsRecords)
{
    LookupFixture f;
    IndexImpl& x = f.Impl();
    {
        const TransactionPtr t = f.Begin();
        f.Record(*x.GetBlockInfos(), x.GetBlockInfosByID(), 7, false);
        f.content.AddDocument(1); // zone 1
        t->Commit();
    }
    // Block info 7 and zone 1 exist, but no doc info 5 was ever recorded. Both keys of the hit
    // therefore come from the block info and the path from the zone.
    const Holdwell::CoPtr<KelmarIdx::ITermHit> hit =
        f.index->CreateTermHit(KelmarIdxStream::DocPointer(4, 5, 7, 1, 3, false));
    EXPECT_EQ("TermHit(DocKey='Akte    00000012', BlockKey='Akte    00000012', "
              "TermPath='/FOND/TI/FOND    00000001', TermAdjacency=3)",
              Written([&](Streams::ITextWriteStreamAPtr s) {
                  Holdwell::CoPtr<Streams::ITextDebugStreamable>(hit)->dbg_WriteTo(s);
              }));
    EXPECT_EQ(3, hit->GetTermAdjacency());
    EXPECT_EQ(7, hit->GetBlockInfoID());
    // Zone 9 does not exist. The call raises an error and does not answer with a hit that has an
    // empty path.
    EXPECT_NE(std::string::npos,
              RaisedText([&] {
                  f.index->CreateTermHit(KelmarIdxStream::DocPointer(4, 5, 7, 9, 3, false));
              }).find("Attempt to dereference"));
}

TEST(IndexLookups, ABlocksDisplayLabelIsKeptUntilTheCachedCollectionsAreEmptied)
{
    // The collection has to be emptied by each of the three, a pulse included.
    const char* ends[] = {"commit", "pulse", "rollback"};
    for (const char* end : ends) {
        SCOPED_TRACE(end);
        LookupFixture f;
        const KelmarDoc::DocumentPtr document = NewDocument(u"00000042");
        const Holdwell::AutoPtrC<KelmarDoc::Block> block(document->GetRootBlock());
        const TransactionPtr t = f.Begin();
        const String label = f.index->GetBlockDisplayLabel(block);
        EXPECT_EQ(Text(block->GetDisplayLabel(f.index->GetLanguage(), 90, nullptr)), Text(label));
        ASSERT_EQ(1, f.Impl().GetDisplayLabels().GetCount());
        // This text differs from the block's own label, so getting it back shows that the answer
        // came from the collection and was not worked out again.
        f.Impl().GetDisplayLabels().Set(block->GetKey().GetText(), u"kept"); // what a second call answers
        EXPECT_EQ("kept", Text(f.index->GetBlockDisplayLabel(block)));
        if (std::string(end) == "commit")
            t->Commit();
        else if (std::string(end) == "pulse")
            t->Pulse();
        else
            t->Rollback();
        EXPECT_TRUE(f.Impl().GetDisplayLabels().IsEmpty());
        // With the collection empty the label is worked out anew, and "kept" has not survived.
        EXPECT_EQ(Text(label), Text(f.index->GetBlockDisplayLabel(block)));
    }
}

TEST(IndexLookups, TheDocPointersOfTwoDescriptorsMergeAndIntersectAsSequences)
{
    LookupFixture f;
    {
        const TransactionPtr t = f.Begin();
        for (int n = 1; n <= 12; ++n)
            f.content.AddDocument(n);
        f.content.AddTerm(u"Abtei", {1, 2, 3, 5, 7, 8, 9, 10, 11}); // beyond its record: a page chain
        f.content.AddTerm(u"Burg", {2, 3, 4, 6, 11, 12});
        t->Commit();
    }
    // Reads the sequence to its end and so uses it up. A null sequence gives an empty list.
    const auto documents = [](const vosk::SequencePtr& sequence) {
        std::vector<int> ids;
        Holdwell::CoPtr<IUnknown> element;
        while (sequence && sequence->GetNext(element))
            ids.push_back(Holdwell::CoPtr<KelmarIdxStream::IDocPointer>(element)->GetDocInfoID());
        return ids;
    };
    const Holdwell::CoPtrC<vosk::ICompare> byDocument(
        KelmarIdxStream::CoDocPointer_CompareByDocument::Create());
    // Functions and not values, because a sequence can be read only once; each expectation below
    // fetches new ones.
    const auto abtei = [&] { return f.content.Find(u"Abtei")->GetDocPointerSequence(); };
    const auto burg = [&] { return f.content.Find(u"Burg")->GetDocPointerSequence(); };
    // The sequences run from the highest document ID down. Merging keeps both of two equal
    // elements: 2, 3 and 11 are in both terms and appear twice, which makes 9 + 6 = 15.
    EXPECT_EQ((std::vector<int>{12, 11, 11, 10, 9, 8, 7, 6, 5, 4, 3, 3, 2, 2, 1}),
              documents(vosk::Make_MergeOrSequence(byDocument, abtei(), burg())));
    // The intersection gives each common document once.
    EXPECT_EQ((std::vector<int>{11, 3, 2}),
              documents(vosk::Create_MergeAnd2Sequence(byDocument, abtei(), burg())));
    // Equal elements stand side by side in the merged order, so dropping repeats leaves 12 of the
    // 15.
    EXPECT_EQ((std::vector<int>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}),
              documents(vosk::Make_UniqueSequence(byDocument,
                                                  vosk::Make_MergeOrSequence(byDocument, abtei(), burg()))));
}

// The title field filed in TI (words split at blanks) and in PL (the whole value).
Holdwell::CoPtrC<KelmarDef::IDefinitionSet> DefinitionsWithIndexedTitle()
{
    // Only section TI gets the blank as a delimiter. The same value is thus split into two terms
    // there and stays one term in PL, which the cases of the next test depend on.
    static const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = EditedDefinitions(
        {{"<kx:IndexSection ID=\"TI\" ExcludeSymbols",
          "<kx:IndexSection ID=\"TI\" Delimiters=\" \" ExcludeSymbols"},
         {"<kx:FieldDef Tag=\"TI\"/>", "<kx:FieldDef Tag=\"TI\"><kx:IndexEntry "
                                       "Section=\"TI\"/><kx:IndexEntry Section=\"PL\"/></kx:FieldDef>"}});
    return set;
}

// Each case files one term with a single doc pointer and then asks for the field. The field counts
// as contained only if term, section, block info, zone and position all fit; each failing case has
// one of these wrong.
TEST(IndexLookups, AFieldIsContainedOnlyWithItsValuesTermAtItsBlockZoneAndPosition)
{
    // The index holds document 1 with block info 7 and zone 4 (the title's path);
    // the title "alte Stadt" gives the terms "alte" (0) and "Stadt" (1) in TI and
    // "alte Stadt" (0) in PL.
    struct Case
    {
        const char* name;
        const char16_t* term;
        const char16_t* section;
        int blockInfoID, zoneID, position;
        bool expected;
    } cases[] = {
        {"second word", u"Stadt", u"TI", 7, 4, 1, true},
        {"whole value in the second entry's section", u"alte Stadt", u"PL", 7, 4, 0, true},
        {"other position", u"Stadt", u"TI", 7, 4, 0, false},
        {"other block info", u"Stadt", u"TI", 8, 4, 1, false},
        {"other zone", u"Stadt", u"TI", 7, 5, 1, false},
        {"term of another value", u"Dorf", u"TI", 7, 4, 1, false},
        {"whole value where words are filed", u"alte Stadt", u"TI", 7, 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookupFixture f;
        // The fixture's constructor has already opened the index with the usual definitions, so it
        // is closed and created anew with the edited ones.
        f.index->Close();
        f.definitions = DefinitionsWithIndexedTitle();
        f.Open(KelmarDoc::liomCreate);
        IndexImpl& x = f.Impl();

        Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
        ASSERT_TRUE(f.definitions->FindDocumentDef(String(u"FOND"), documentDef));
        const KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
        const Holdwell::AutoPtr<KelmarDoc::Block> root(
            document->CreateRootBlock(documentDef->GetRootBlockDef()));
        root->SetChildFieldValue(u"KEY", u"00000001");
        root->SetChildFieldValue(u"TI", u"alte Stadt");
        KelmarDoc::FieldPtrC title;
        ASSERT_TRUE(root->FindChildField(Textura::LightStringT<char16_t>(u"TI"), title, false));
        {
            const TransactionPtr t = f.Begin();
            // Both block infos exist, 8 under the key of another block. The case with block info 8
            // thus points to a real record and fails because it is the wrong one, not because
            // there is none. Zone 5 below does the same for the path.
            for (int id : {7, 8}) {
                const BlockInfoPtr record = x.GetBlockInfos()->GetTraits()->CreateElement();
                record->SetID(id);
                record->SetDocKey(document->GetKey().GetText());
                record->SetBlockKey(id == 7 ? root->GetKey().GetText() : String(u"FOND    00000002"));
                x.GetBlockInfos()->Insert(record);
                x.GetBlockInfosByID().Insert(id, x.GetBlockInfos()->GetTraits()->GetElementKey(record));
            }
            for (int id : {4, 5}) {
                // The smart pointer holds the new zone from the next line on; the plain pointer
                // only serves to set its fields while the other is alive.
                auto* zone = new Holdwell::UnknownImplT<KelmarIdxStream::Zone>(f.index.Get());
                const KelmarIdxStream::ZonePtr element(zone);
                zone->SetID(id);
                zone->SetTermPath(id == 4 ? title->GetPathInBlock() : String(u"/FOND/KEY"));
                x.GetZones().Insert(element);
                x.GetZonesByID().Insert(id, element->GetTermPath());
            }
            // The empty list adds the term without any document, so the pointer inserted next is
            // the only one it has.
            const DescriptorPtr descriptor = f.content.AddTerm(c.term, {}, c.section);
            descriptor->InsertDocPointer(1, c.blockInfoID, c.zoneID, c.position, true);
            // Inserted again after the change, so that the list holds the descriptor together with
            // its new pointer.
            x.GetDescriptors().Insert(descriptor);
            t->Commit();
        }
        EXPECT_EQ(c.expected, f.index->ContainsField(title));

        // What follows expects false after a change, which says something only where the answer
        // was true before.
        if (!c.expected)
            continue;
        // Not without the definition's index entries, nor for a value without terms.
        KelmarDoc::FieldPtrC plain;
        const KelmarDoc::DocumentPtr unindexed = NewDocument(u"00000001");
        unindexed->GetRootBlock()->SetChildFieldValue(u"TI", u"alte Stadt");
        ASSERT_TRUE(
            unindexed->GetRootBlock()->FindChildField(Textura::LightStringT<char16_t>(u"TI"), plain, false));
        EXPECT_FALSE(f.index->ContainsField(plain));
        // The field fetched at the start follows its block: with the value emptied it has no terms
        // to look for, and with the value set again it is found again.
        root->SetChildFieldValue(u"TI", u"");
        EXPECT_FALSE(f.index->ContainsField(title));
        // Nor once the document's records are removed.
        root->SetChildFieldValue(u"TI", u"alte Stadt");
        // Has to be true once more, so that the false answer after the removal is due to the
        // removal.
        EXPECT_TRUE(f.index->ContainsField(title));
        f.index->RemoveDocument(document->GetKey());
        EXPECT_FALSE(f.index->ContainsField(title));
    }
}

TEST(IndexRemoval, RemovingADocumentMarksItsRecordsAndDropsItsDocPointersAtTheCommit)
{
    LookupFixture f;
    {
        const TransactionPtr t = f.Begin();
        f.content.AddDocument(1);
        f.content.AddDocument(2);
        f.content.AddTerm(u"Abtei", {1});
        // The terms cover the three outcomes of removing document 1: Abtei loses its only pointer
        // and goes, Burg keeps the one for document 2, and Dom was the only term in PL, so that
        // section goes with it.
        f.content.AddTerm(u"Burg", {1, 2});
        f.content.AddTerm(u"Dom", {1}, u"PL");
        t->Commit();
    }
    const Holdwell::CoPtr<vosk::IUpdatable> updatable(f.index);
    f.index->RemoveDocument(Doc(u"FOND    1"));
    // The removal was called with no transaction open; it must have ended its own.
    EXPECT_FALSE(updatable->IsUpdating());
    BlockInfoPtr found;
    EXPECT_FALSE(f.index->FindDocInfoByDocKey(Doc(u"FOND    1"), found));
    // The doc info is marked and not taken out: it can no longer be found by its key, but its ID
    // still tells that it was deleted, and the digest goes on counting two doc infos.
    EXPECT_TRUE(f.index->DocInfoIsDeleted(1));
    EXPECT_FALSE(f.index->DocInfoIsDeleted(2));
    const std::string after = f.content.Digest();
    EXPECT_NE(std::string::npos,
              after.find(
                  "DocInfos 2\n  BlockInfo(ID=1, DocKey=\"FOND    00000001\", BlockKey=\"FOND    00000001\", "
                  "Deleted=true)"))
        << after;
    EXPECT_TRUE(f.content.Find(u"Abtei").IsNull());
    EXPECT_TRUE(f.content.Find(u"Dom", u"PL").IsNull());
    ASSERT_FALSE(f.content.Find(u"Burg").IsNull());
    EXPECT_EQ(1, f.content.Find(u"Burg")->GetDocPointerCount());
    EXPECT_EQ(1, f.content.Section(u"TI")->GetDescriptorCount());
    EXPECT_EQ(1, f.index->GetSectionCount());

    // Again, and for a document the index never held: nothing more changes; the
    // unknown one opens no transaction, so that no list commits.
    f.index->RemoveDocument(Doc(u"FOND    1"));
    // Read after the repeated removal and not before it, as only the document the index never held
    // is required to cause no commit.
    const unsigned long long commits = f.Impl().GetDocInfos()->GetCommitCount_();
    f.index->RemoveDocument(Doc(u"FOND    9"));
    EXPECT_EQ(commits, f.Impl().GetDocInfos()->GetCommitCount_());
    EXPECT_FALSE(updatable->IsUpdating());
    EXPECT_EQ(after, f.content.Digest());
    f.index->Close();
    f.Open(KelmarDoc::liomOpen);
    // The marks and the dropped descriptors have to be in the files as well, not just in memory.
    EXPECT_EQ(after, f.content.Digest());
    EXPECT_TRUE(f.index->DocInfoIsDeleted(1));
}

TEST(IndexRemoval, ARolledBackRemovalLeavesTheDocumentVisible)
{
    LookupFixture f;
    {
        const TransactionPtr t = f.Begin();
        f.content.AddDocument(1);
        f.content.AddTerm(u"Abtei", {1});
        t->Commit();
    }
    const std::string before = f.content.Digest();
    const TransactionPtr t = f.Begin();
    // Called inside an open transaction, the removal must leave the end to that one; if it
    // committed by itself, the rollback could not undo it.
    f.index->RemoveDocument(Doc(u"FOND    1"));
    // The mark shows within the transaction, before any commit.
    EXPECT_TRUE(f.index->DocInfoIsDeleted(1));
    t->Rollback();
    EXPECT_FALSE(f.index->DocInfoIsDeleted(1));
    BlockInfoPtr found;
    EXPECT_TRUE(f.index->FindDocInfoByDocKey(Doc(u"FOND    1"), found));
    // The digest covers more than the document's mark, so the term's doc pointer has to be back
    // too.
    EXPECT_EQ(before, f.content.Digest());
}

TEST(IndexRemoval, RemovingADescriptorTellsItsSectionOnlyWhenItWasThere)
{
    LookupFixture f;
    {
        const TransactionPtr t = f.Begin();
        f.content.AddDocument(1);
        f.content.AddTerm(u"Abtei", {1});
        f.content.AddTerm(u"Burg", {1});
        t->Commit();
    }
    // An empty pointer is refused with an error that quotes the broken condition.
    EXPECT_NE(std::string::npos, RaisedText([&] { f.index->RemoveDecriptor({}); }).find("!descr.IsEmpty()"));
    const TransactionPtr t = f.Begin();
    // Holds the descriptor beyond its removal, so that the same one can be passed a second time.
    const DescriptorPtr abtei = f.content.Find(u"Abtei");
    f.index->RemoveDecriptor(Holdwell::CoPtr<KelmarIdx::IDescriptor>(abtei));
    // The second removal finds nothing and must not lower the section's count again: it goes from
    // 2 to 1 and stays there.
    f.index->RemoveDecriptor(Holdwell::CoPtr<KelmarIdx::IDescriptor>(abtei));
    EXPECT_EQ(1, f.content.Section(u"TI")->GetDescriptorCount());
    EXPECT_EQ(1, f.index->GetDescriptorCount());
    t->Commit();
    // Burg is left in the section, so the commit keeps it.
    EXPECT_EQ(1, f.index->GetSectionCount());
}

} // namespace
} // namespace KelmarIdxStreamTest
