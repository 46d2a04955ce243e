/*
 * Pins down how block infos are stored, ordered, numbered, created, compared and shown as text.
 * Nearly all elements come from the traits of an index, and the expected bytes and keys stand here
 * as literal hex, so a change of the stored form fails here even if writing and reading still
 * agree with each other. The key tests build on one another: the bytes of a key give the order of
 * the list, and that order is what the lookups by tip key and by document rely on.
 */
#include "kelmaridxstream_TestSupport.h"

#include <KelmarDef_Segment.h>

#include <gmock/gmock.h>

#include <tuple>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::BlockInfo;
using KelmarIdxStream::BlockInfoPtr;
using KelmarIdxStream::BlockInfoPtrC;
using KelmarIdxStream::BlockInfoSkipListTraits;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const char16_t kFond42[] = u"FOND    00000042";

// Sets each field that Fields prints, so nothing a fresh element starts with can show in a
// comparison. The ID is set by hand too, which lets a test choose IDs out of order, negative or at
// the end of the range.
BlockInfoPtr Element(BlockInfoSkipListTraits& traits, int id, const char16_t* docKey,
                     const char16_t* blockKey, bool deleted = false, const char16_t* label = u"",
                     int relativePos = 0)
{
    BlockInfoPtr element = traits.CreateElement();
    element->SetID(id);
    element->SetDocKey(String(docKey));
    element->SetBlockKey(String(blockKey));
    element->SetDisplayLabel(String(label));
    element->SetDeleted(deleted);
    element->SetRelativePos(relativePos);
    return element;
}

// Puts an element on one line for comparing and for failure messages. The quotes make empty keys
// and inner blanks visible, as in "5 0 'B' 'K' '' deleted".
std::string Fields(const BlockInfoPtr& e)
{
    return std::to_string(e->GetID()) + " " + std::to_string(e->GetRelativePos()) + " '" +
           Text(e->GetDocKey()) + "' '" + Text(e->GetBlockKey()) + "' '" + Text(e->GetDisplayLabel()) + "' " +
           (e->GetDeleted() ? "deleted" : "live");
}

// The element bytes, written with struct.pack('<ii', id, relativePos), each string's
// count the same way followed by str.encode('utf-16-le'), and the flag byte.
TEST(BlockInfoElementBytes, MatchTheStructPackTableAndReadBack)
{
    IndexFixture f;
    BlockInfoSkipListTraits& traits = f.index->BlockTraits();
    // The rows run ID, relative position, document key, block key, label, flag. The flag byte is 1
    // for a deleted element, the opposite of the last byte of an element key, where 1 means live.
    // The third row covers a negative ID (-2 is FE FF FF FF), a character outside ASCII and the
    // deleted flag at once.
    const struct
    {
        BlockInfoPtr element;
        std::string bytes;
    } cases[] = {
        {Element(traits, 0, u"", u""), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {Element(traits, 5, kFond42, kFond42, false, u"Bestand A"),
         "05 00 00 00 00 00 00 00 "
         "10 00 00 00 46 00 4F 00 4E 00 44 00 20 00 20 00 20 00 20 00 30 00 30 00 30 00 30 00 30 00 30 00 34 "
         "00 32 00 "
         "10 00 00 00 46 00 4F 00 4E 00 44 00 20 00 20 00 20 00 20 00 30 00 30 00 30 00 30 00 30 00 30 00 34 "
         "00 32 00 "
         "09 00 00 00 42 00 65 00 73 00 74 00 61 00 6E 00 64 00 20 00 41 00 00"},
        {Element(traits, -2, u"D", u"\u00E4", true, u"", 7),
         "FE FF FF FF 07 00 00 00 01 00 00 00 44 00 01 00 00 00 E4 00 00 00 00 00 01"},
        // A block key that a linguistic compare takes for the document key (it passes
        // over control characters) is still a text of its own.
        {Element(traits, 3, u"D", u"D\u0001"),
         "03 00 00 00 00 00 00 00 01 00 00 00 44 00 02 00 00 00 44 00 01 00 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        ExpectElementBytes(traits, c.element, c.bytes, Fields);
        BlockInfoPtr read;
        // The index is not among the bytes, so an element read into an empty pointer has to get it
        // from the traits that read it.
        traits.ReadElement(Content(Bytes(c.bytes)), read);
        EXPECT_EQ(static_cast<BlockInfo*>(read.Get())->GetIndex(), f.index.Get());
    }
    // Two integers, three counts and the flag: 2 * 4 + 3 * 4 + 1 = 21, the least an element can
    // take.
    EXPECT_EQ(Bytes(cases[0].bytes).size(), 21u);
    // The 21 bytes of the empty form, plus two keys of 16 code units (64 bytes) and a label of 9
    // (18 bytes).
    EXPECT_EQ(Bytes(cases[1].bytes).size(), 103u);
}

TEST(BlockInfoElementBytes, ShortOrOverlongBytesFailNamingTheForm)
{
    IndexFixture f;
    // ID 5, position 0, document key "A", an empty block key, an empty label and the flag: 23
    // bytes in all.
    const std::string valid = "05 00 00 00 00 00 00 00 01 00 00 00 41 00 00 00 00 00 00 00 00 00 01";
    // Each row stops inside another field, and the error must name the form being read there. The
    // first has three of an integer's four bytes, the second half a code unit of the document key.
    // The counts after that are 0x7FFFFFF0 and -1, so both a huge and a negative count are
    // refused. The last row drops the final three characters, " 01", and so lacks only the flag.
    const struct
    {
        std::string bytes;
        const char* form;
    } cases[] = {
        {"05 00 00", "sint32"},
        {"05 00 00 00 00 00 00 00 01 00 00 00 41", "StringW"},
        // A count far beyond the bytes is refused before anything is sized for it.
        {"05 00 00 00 00 00 00 00 F0 FF FF 7F 41 00", "StringW"},
        {"05 00 00 00 00 00 00 00 FF FF FF FF", "StringW"},
        {valid.substr(0, valid.size() - 3), "bool"},
    };
    for (const auto& c : cases)
        ExpectReadError(f.index->BlockTraits(), c.bytes, c.form);
}

TEST(BlockInfoElementKeys, RunByDocumentBlockIDThenTheLiveFlag)
{
    // A key is the document key, a zero byte, the block key, a zero byte, the ID with its most
    // significant byte first, and 1 for live or 0 for deleted. ID 256 thus ends as 00 00 01 00 01.
    // The zero byte after each string sorts a key before any longer one that begins with it, and
    // the byte order of the ID makes a plain byte comparison follow the number for IDs from zero
    // up.
    IndexFixture f;
    BlockInfoSkipListTraits& traits = f.index->BlockTraits();
    EXPECT_EQ(Hex(traits.GetElementKey(Element(traits, 256, u"D\u00E4", u"B"))),
              "44 E4 00 42 00 00 00 01 00 01");
    EXPECT_EQ(Hex(traits.GetElementKey(Element(traits, 5, u"", u"", true))), "00 00 00 00 00 05 00");
    EXPECT_EQ(Hex(traits.GetElementKey(Element(traits, 0x01020304, u"AB", u"C"))),
              "41 42 00 43 00 01 02 03 04 01");
    // The live key a tip key gives for an ID, the one made of the two keys and the
    // ID, and the one made of another live key of the two with the ID, are the
    // element key of such an element, ASCII or not.
    for (const auto& [id, docKey, blockKey] : std::vector<std::tuple<int, const char16_t*, const char16_t*>>{
             {1, u"D\u00E4", u"B"},
             {2, u"D", u"\u00E4"},
             {0x7FFFFFFF, u"", u""},
             {0x01020304, kFond42, u"FOND    00000042 1"}}) {
        SCOPED_TRACE(id);
        const vosk::BinaryKey key = traits.GetElementKey(Element(traits, id, docKey, blockKey));
        EXPECT_TRUE(KelmarIdxStream::BlockInfo_Tip_Key(String(docKey), String(blockKey)).LiveKey(id) == key);
        EXPECT_TRUE(KelmarIdxStream::LiveBlockInfoKey(String(docKey), String(blockKey), id) == key);
        // The inner key carries ID -1, whose four bytes are all FF, so any byte of it left in
        // place by the outer call would make the keys differ.
        EXPECT_TRUE(KelmarIdxStream::LiveBlockInfoKey(
                        KelmarIdxStream::LiveBlockInfoKey(String(docKey), String(blockKey), -1), id) == key);
    }

    // Id 5 deleted and id 9 live of one document and block, with neighbours.
    f.index->AddBlockInfo(Element(traits, 9, u"B", u"K"));
    // The elements go in out of key order, so the order read back can only come from the keys.
    f.index->AddBlockInfo(Element(traits, 5, u"B", u"K", true));
    f.index->AddBlockInfo(Element(traits, 3, u"B", u"KA"));
    f.index->AddBlockInfo(Element(traits, 7, u"A", u"K"));
    f.index->AddBlockInfo(Element(traits, 2, u"BA", u"A"));
    std::vector<int> order;
    for (auto cursor = f.index->BlockInfos().GetFirst(); !cursor.AtTail(); cursor.MoveNext())
        order.push_back(cursor.GetElement()->GetID());
    // Document A comes first, then B with block K before KA, then BA. Within B and K the ID
    // decides before the flag does: 5 stands before 9 because it is smaller, not because it is
    // deleted.
    EXPECT_EQ(order, (std::vector<int>{7, 5, 9, 3, 2}));

    BlockInfoPtr found;
    EXPECT_TRUE(f.index->BlockInfos().FindElement(
        KelmarIdxStream::BlockInfo_Tip_Key(String(u"B"), String(u"K")), found));
    // Element 5 has the same two keys and stands first in the list, but it is deleted, so the tip
    // key must pass over it to the live one.
    EXPECT_EQ(found->GetID(), 9);
    EXPECT_FALSE(f.index->BlockInfos().FindElement(
        KelmarIdxStream::BlockInfo_Tip_Key(String(u"B"), String(u"C")), found));

    std::vector<int> document;
    for (auto range =
             f.index->BlockInfos().GetRangeFirst(KelmarIdxStream::BlockInfo_DocKey_Key(String(u"B")));
         range.IsInRange(); range.MoveNext())
        document.push_back(range.GetElement()->GetID());
    // The range takes in deleted elements as well, and it ends before BA, whose first byte is also
    // that of B.
    EXPECT_EQ(document, (std::vector<int>{5, 9, 3}));

    // The companion leads from an id to the element.
    EXPECT_TRUE(f.index->FindBlockInfoByID(5, found));
    EXPECT_EQ(Fields(found), "5 0 'B' 'K' '' deleted");
    EXPECT_FALSE(f.index->FindBlockInfoByID(4, found));
    // The pointer still held element 5 from the lookup before, so a failed lookup must clear it.
    EXPECT_TRUE(found.IsNull());
}

// A document's range is the keys whose first string, up to its zero byte or the key's
// end, is the document key's bytes: ordered by unsigned bytes, a prefix first.
TEST(BlockInfoElementKeys, ADocumentsRangeComparesTheFirstStringAlone)
{
    // The sign is that of the document key against the key: -1 when the document key sorts first.
    // "B" against 42 41 00 is -1, since the first string there is "BA"; "A" against E4 is -1 only
    // if bytes compare unsigned. An empty document key matches a key that starts with its zero
    // byte, or an empty one.
    const struct
    {
        const char16_t* docKey;
        const char* key;
        int sign;
    } cases[] = {
        {u"B", "42 00 4B 00 00 00 00 09 01", 0},
        {u"B", "42 41 00 41 00 00 00 00 02 01", -1},
        {u"BA", "42 00 4B 00 00 00 00 09 01", 1},
        {u"BA", "42 42 00 41 00", -1},
        {u"BC", "42 42", 1},
        {u"B", "41 00 4B 00", 1},
        {u"A", "E4 00 42 00", -1},
        {u"D\u00E4", "44 E4 00 42 00 00 00 01 00 01", 0},
        {u"B", "42", 0},
        {u"B", "42 4B", -1},
        {u"", "00 42 00", 0},
        {u"", "", 0},
        {u"B", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string bytes = Bytes(c.key);
        // The length is passed along because these keys contain zero bytes, at which a plain C
        // string would end.
        const vosk::BinaryKey key(bytes.data(), static_cast<int>(bytes.size()));
        const String docKey(c.docKey);
        const int r = KelmarIdxStream::BlockInfo_DocKey_Key(docKey).CompareBinaryKey(key);
        // Reduces the result to -1, 0 or 1, as only its sign counts here.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        // The text's own comparison, for a key it takes, gives the same.
        if (KelmarIdxStream::BlockInfo_AsciiDocKey_Key::Takes(docKey)) {
            const int own = KelmarIdxStream::BlockInfo_AsciiDocKey_Key(docKey).CompareBinaryKey(key);
            EXPECT_EQ((own > 0) - (own < 0), c.sign);
        }
    }
}

TEST(BlockInfoIDs, StartAtOneCountPerListAndSurviveReopening)
{
    IndexFixture f;
    EXPECT_EQ(f.index->BlockTraits().GetHeaderStreamSize(), 4);
    // Both lists hand out 1 first, which shows that they do not share a count.
    EXPECT_EQ(f.index->BlockTraits().GenerateID(), 1);
    EXPECT_EQ(f.index->DocTraits().GenerateID(), 1);
    // Brings the last ID to 40, so that the element made next gets 41, the 29 hex looked for in
    // the file below.
    while (f.index->BlockTraits().GetLastID() < 40)
        f.index->BlockTraits().GenerateID();
    const KelmarDoc::DocumentPtr document = NewDocument(u"42");
    const BlockInfoPtr element = f.index->BlockTraits().CreateElement(document->GetRootBlock());
    EXPECT_EQ(element->GetID(), 41);
    f.index->AddBlockInfo(element);
    f.index->CloseLists();
    // The header follows the list's consistent flag and time stamp.
    EXPECT_EQ(Hex(KelmarTest::ReadFile(f.folder.Path("BlockInfos")).substr(9, 4).c_str(), 4), "29 00 00 00");

    f.index->Open(f.folder.Root());
    EXPECT_EQ(f.index->BlockTraits().GetLastID(), 41);
    EXPECT_EQ(f.index->BlockTraits().CreateElement(document->GetRootBlock())->GetID(), 42);
    // The document list had given out 1 as well, but no element was ever added to it, and after
    // reopening it starts at 1 again.
    EXPECT_EQ(f.index->DocTraits().GenerateID(), 1);
}

TEST(BlockInfoCreation, TakesTheKeysOfTheBlockAndTheLabelOfTheIndex)
{
    IndexFixture f;
    f.index->SetBlockLabel(String(u"Bestand A"));
    const KelmarDoc::DocumentPtr document = NewDocument(u"42");
    // This element is made through the traits of the document list, so its ID comes from that
    // list's count.
    const BlockInfoPtr element = f.index->DocTraits().CreateElement(document->GetRootBlock());
    EXPECT_EQ(Fields(element), "1 0 'FOND    00000042' 'FOND    00000042' 'Bestand A' live");

    element->SetDeleted(true);
    element->SetRelativePos(3);
    // A copy keeps the ID, both keys, the label and the relative position, but it starts live even
    // when its source is deleted.
    const BlockInfoPtr copy(new Holdwell::UnknownImplT<BlockInfo>(f.index.Get(), BlockInfoPtrC(element)));
    EXPECT_EQ(Fields(copy), "1 3 'FOND    00000042' 'FOND    00000042' 'Bestand A' live");

    // Keys handed in are taken as they are, beside the label of the index.
    const BlockInfoPtr keyed = f.index->DocTraits().CreateElement(document->GetRootBlock(),
                                                                  String(u"FOND    7"), String(u"SERIE   7"));
    EXPECT_EQ(Fields(keyed), "2 0 'FOND    7' 'SERIE   7' 'Bestand A' live");

    EXPECT_THAT(
        RaisedText([] { BlockInfoSkipListTraits::Create(nullptr); }),
        StartsWith(KelmarTest::AssertionHead("pIndex != NULL") + "source\\kelmaridxstream_blockinfos\r\n"));
    // A null block ends in the pointer's own error, while a null index above is caught by an
    // assertion.
    EXPECT_THAT(RaisedText([&] { f.index->BlockTraits().CreateElement(KelmarDoc::BlockPtr()); }),
                HasSubstr("Attempt to dereference NULL AutoPointer"));
}

TEST(BlockInfoComparisons, AreOrdinalAndIDsDoNotOverflow)
{
    IndexFixture f;
    BlockInfoSkipListTraits& traits = f.index->BlockTraits();
    const BlockInfoPtr a = Element(traits, 5, u"D", u"b");
    const BlockInfoPtr b = Element(traits, 9, u"D", u"B");
    EXPECT_GT(a->CompareBlockKey(BlockInfoPtrC(b)), 0); // 'b' after 'B' by code unit
    EXPECT_EQ(a->CompareDocKey(BlockInfoPtrC(b)), 0);
    EXPECT_GT(a->CompareKeys(BlockInfoPtrC(b)), 0);
    // The document keys are equal, so the block key decides, and "b" is a prefix of "bb".
    EXPECT_LT(a->CompareKeys(String(u"D"), String(u"bb")), 0); // the shorter first
    // By code unit 0x44 comes before 0xC4; a linguistic order would place the umlaut near A,
    // before D.
    EXPECT_LT(a->CompareDocKey(String(u"\u00C4")), 0);
    EXPECT_EQ(a->CompareID(BlockInfoPtrC(b)), -4);
    EXPECT_LT(a->CompareID(INT32_MAX), 0);
    // Subtracting -1 from INT32_MAX would leave the range of an int, and a wrapped result would be
    // negative; the comparison must still say greater.
    EXPECT_GT(Element(traits, INT32_MAX, u"", u"")->CompareID(-1), 0);
}

TEST(BlockInfoDocTypeDescr, IsTheLabelOfTheKeysSegmentInTheIndexLanguage)
{
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    // Each segment gets a label in one language only. EN has none in 1031, the language of the
    // index below, and its text must then be empty rather than borrowed from 1033.
    for (const auto& [id, lcid, label] :
         {std::tuple{u"ABC", 1031ul, u"Akten"}, std::tuple{u"AB", 1031ul, u"Ab"},
          std::tuple{u"EN", 1033ul, u"English only"}}) {
        const KelmarDef::SegmentPtr segment = KelmarDef::CreateSegment(false);
        segment->SetID(String(id));
        segment->SetDisplayLabel(lcid, String(label));
        set->AttachSegment(segment);
    }
    const TestIndexPtr index = NewTestIndex(set, 1031);
    // The keys carry the segment's ID in front, filled up with blanks to eight characters, as in
    // "ABC     00000001"; the bare ID is accepted too. The whole ID must match: "ABCD" does not
    // count as ABC, nor "A" as AB.
    const struct
    {
        const char16_t* blockKey;
        const char* label;
    } cases[] = {
        {u"ABC     00000001", "Akten"},
        {u"AB", "Ab"},
        {u"ABCD", ""},
        {u"EN      00000001", ""},
        {u"XYZ", ""},
        {u"", ""},
        {u"ABC", "Akten"},
        {u"AB      00000002", "Ab"},
        {u"ABC     00000002", "Akten"},
        {u"ABCx", ""},
        {u"ABC     ", "Akten"},
        {u"A", ""},
    };
    const auto traits = BlockInfoSkipListTraits::Create(index.Get());
    for (const auto& c : cases)
        EXPECT_EQ(Text(Element(*traits, 1, u"", c.blockKey)->GetDocTypeDescr()), c.label)
            << Text(String(c.blockKey));
    // A reader of many keys answers each as the element does, in any order, whatever key
    // came before (keys of one head in a row, heads that begin alike, a key asked again).
    const std::size_t n = std::size(cases);
    // The numbers are positions in cases. The first order starts with four keys of ABC in a row
    // (0, 8, 10, 6), the second mixes hits and misses, and the third asks each key twice running,
    // so an answer carried over from an earlier key would show.
    for (const std::vector<std::size_t>& order :
         {std::vector<std::size_t>{0, 8, 10, 6, 1, 7, 2, 3, 4, 5, 9, 11},
          {6, 2, 9, 0, 1, 11, 1, 7, 7, 0, 8},
          {5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0}}) {
        KelmarIdxStream::DocTypeDescrReader reader(*index);
        for (const std::size_t i : order) {
            // Stops the test on a wrong number in the orders above instead of reading past the
            // table.
            ASSERT_LT(i, n);
            EXPECT_EQ(Text(reader.Read(String(cases[i].blockKey))), cases[i].label)
                << Text(String(cases[i].blockKey));
        }
    }
    // An index made without a definition set answers with an empty text, not an error, by both
    // ways of asking.
    const TestIndexPtr bare = NewTestIndex();
    EXPECT_EQ(Text(Element(*BlockInfoSkipListTraits::Create(bare.Get()), 1, u"", u"ABC")->GetDocTypeDescr()),
              "");
    EXPECT_EQ(Text(KelmarIdxStream::DocTypeDescrReader(*bare).Read(String(u"ABC"))), "");
}

TEST(BlockInfoDebugText, NamesTheIDKeysAndFlag)
{
    IndexFixture f;
    BlockInfoSkipListTraits& traits = f.index->BlockTraits();
    const BlockInfoPtr element = Element(traits, 5, kFond42, u"FOND    00000043", false, u"Bestand A");
    // The label is set on the element but has no place in this text.
    const std::string text =
        "BlockInfo(ID=5, DocKey=\"FOND    00000042\", BlockKey=\"FOND    00000043\", Deleted=false)";
    EXPECT_EQ(Written([&](auto s) { traits.DebugWriteElementContent(s, element); }), text);
    EXPECT_EQ(KelmarIdxStream::DebugText(element), text);
    element->SetDeleted(true);
    // Here the element is passed as a bare IUnknown, so the writer has to find its way back to the
    // element's own text.
    EXPECT_EQ(Written([&](auto s) { Streams::dbg_WriteTo(s, Holdwell::CoPtrC<IUnknown>(element)); }),
              "BlockInfo(ID=5, DocKey=\"FOND    00000042\", BlockKey=\"FOND    00000043\", Deleted=true)");
    EXPECT_EQ(Written([&](auto s) { traits.DebugWriteElementContent(s, BlockInfoPtr()); }), "NULL");
    EXPECT_EQ(KelmarIdxStream::DebugText(BlockInfoPtr()), "NULL");
}

} // namespace
} // namespace KelmarIdxStreamTest
