/*
 * Follows a descriptor's doc pointers from pending, through inline storage in the record, to a
 * chain of pages, and checks the stored bytes, keys and comparisons of descriptors around that. An
 * inserted doc pointer stays pending until StoreDocPointers applies it together with the removals
 * asked for before. StoredDocs reads back whichever form is in use, and Head, StringW and Int32
 * assemble the expected bytes apart from the code under test. Further tests make single writes
 * fail or damage the bytes, and require that nothing already stored is lost.
 */
#include "kelmaridxstream_TestSupport.h"

#include "Laddera_TestSupport.h"

#include <KelmarDef_IndexSection.h>
#include <KelmarIdx_TermUnit.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdx::DescriptorLocation;
using KelmarIdx::SectionSpec;
using KelmarIdx::TermUnit;
using KelmarIdxStream::Descriptor;
using KelmarIdxStream::DescriptorPtr;
using KelmarIdxStream::DocPointer;
using KelmarIdxStream::DocPointerStreamListIterator;

// The stored doc pointers' documents, from the record or the page chain.
std::vector<int> StoredDocs(const DescriptorPtr& d)
{
    std::vector<int> docs;
    if (d->IsInline()) {
        for (int i = 0; i < d->GetInlineDocPointers().Count(); ++i)
            docs.push_back(static_cast<int>(d->GetInlineDocPointers()[i].DocInfoID));
        return docs;
    }
    auto list = d->GetDocPointerStreamList();
    // A first page of -1 means that there is no chain yet, so no iterator is made for it.
    if (list.GetFirstPage() != -1)
        for (DocPointerStreamListIterator it(&list, false); !it.AtEnd(); it.Next())
            docs.push_back(static_cast<int>(it.cref_At().DocInfoID));
    return docs;
}

// The upper end is left out: Range(1, 9) is 1 to 8, exactly the number that fits inline.
std::vector<int> Range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

std::vector<int> Joined(std::vector<int> first, const std::vector<int>& second)
{
    // The first vector came in by value, so the caller's own is not extended.
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Doc pointers of documents `docs`, every one reliable unless listed in `unreliable`.
void Insert(const DescriptorPtr& d, const std::vector<int>& docs, const std::vector<int>& unreliable = {})
{
    // The second number is derived from the document (document 20 gives 200), so a test can later
    // ask ContainsDocPointer for it without naming the document. The doc pointers stay pending
    // until the descriptor is told to store them.
    for (int doc : docs)
        d->InsertDocPointer(doc, doc * 10, 3, 0,
                            std::find(unreliable.begin(), unreliable.end(), doc) == unreliable.end());
}

TEST(DescriptorStorage, InlineUpToEightThenPagedForGoodInStoredThenPendingOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int> stored;
        std::vector<int> pending;
        std::vector<int> removed;
        bool inlineAfter;
        std::vector<int> docs;
    };
    // Eight is the most that stays inline, counted after removals. In the third row document 2 has
    // two doc pointers, so 5 - 2 + 5 = 8 and the descriptor stays inline; in the second, 8 + 1 = 9
    // moves it to pages. The fourth is paged from its first store with 11, and 11 - 2 + 1 leaves
    // 10.
    const Case cases[] = {
        {"8 stored, none pending", Range(1, 9), {}, {}, true, Range(1, 9)},
        {"8 stored, 1 pending", Range(1, 9), {20}, {}, false, {1, 2, 3, 4, 5, 6, 7, 8, 20}},
        {"5 inline, 2 removed, 5 pending",
         {1, 2, 2, 3, 4},
         {5, 6, 7, 8, 9},
         {2},
         true,
         {1, 3, 4, 5, 6, 7, 8, 9}},
        {"paged, a document removed", Range(1, 12), {30}, {4, 11}, false, {1, 2, 3, 5, 6, 7, 8, 9, 10, 30}},
        // The room of the first store's pending doc pointers is kept for the second's,
        // unless it was larger than a descriptor keeps.
        {"paged, fewer pending in the kept room",
         Range(1, 101),
         Range(200, 260),
         {},
         false,
         Joined(Range(1, 101), Range(200, 260))},
        {"paged, more pending than the kept room",
         Range(1, 101),
         Range(200, 500),
         {},
         false,
         Joined(Range(1, 101), Range(200, 500))},
        {"paged, pending after a room too large to keep",
         Range(1, 301),
         Range(400, 405),
         {},
         false,
         Joined(Range(1, 301), Range(400, 405))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexFixture f;
        const DescriptorPtr d = MakeDescriptor(f.index, 7, u"Abbey");
        EXPECT_FALSE(d->StoreDocPointers()); // nothing to do
        // The first document is the only unreliable one, which gives the reliable count below
        // something to tell apart.
        Insert(d, c.stored, {c.stored.front()});
        EXPECT_TRUE(d->StoreDocPointers());
        for (int doc : c.removed)
            EXPECT_TRUE(d->RemoveDocument(doc));
        if (!c.removed.empty()) {
            // The removals have not been stored yet at this point, but a document already removed
            // is no longer reported as present.
            EXPECT_FALSE(d->RemoveDocument(c.removed.front()));
        }
        Insert(d, c.pending);
        // The result says whether there was anything to do: a pending doc pointer or a removal is
        // enough, and the first row has neither.
        EXPECT_EQ(d->StoreDocPointers(), !c.pending.empty() || !c.removed.empty());
        EXPECT_EQ(d->IsInline(), c.inlineAfter);
        EXPECT_EQ(StoredDocs(d), c.docs);
        EXPECT_EQ(d->GetDocPointerCount(), static_cast<int>(c.docs.size()));
        EXPECT_EQ(d->GetTermHitCount(), static_cast<int>(c.docs.size()));
        // Only the first stored doc pointer was unreliable.
        const bool firstKept = std::find(c.docs.begin(), c.docs.end(), c.stored.front()) != c.docs.end();
        // In the third row eight doc pointers remain and document 1 is among them, so seven are
        // reliable.
        EXPECT_EQ(d->GetReliableDocPointersCount(), static_cast<int>(c.docs.size()) - (firstKept ? 1 : 0));
        EXPECT_EQ(d->GetPendingDocPointerCount(), 0);
        EXPECT_FALSE(d->StoreDocPointers());
        // The two questions differ only in their last number, so a match on the first two alone is
        // not enough.
        EXPECT_TRUE(d->ContainsDocPointer(c.docs.back() * 10, 3, 0));
        EXPECT_FALSE(d->ContainsDocPointer(c.docs.back() * 10, 3, 1));
    }
}

TEST(DescriptorStorage, ReliableOnceForGoodAndNothingContainedWithoutDocPointers)
{
    IndexFixture f;
    const DescriptorPtr d = MakeDescriptor(f.index, 7, u"Abbey");
    // With nothing stored, a question made of zeros must not match the unused, zero-filled room of
    // the record.
    EXPECT_FALSE(d->ContainsDocPointer(0, 0, 0));
    EXPECT_FALSE(d->IsReliable());
    Insert(d, {1, 2}, {2});
    d->StoreDocPointers();
    EXPECT_TRUE(d->IsReliable());
    d->RemoveDocument(1);
    d->StoreDocPointers();
    // Removing document 1 takes away the only reliable doc pointer and the count drops to zero,
    // yet the descriptor stays reliable. The flag is therefore kept beside the count and cannot be
    // worked out from it.
    EXPECT_EQ(d->GetReliableDocPointersCount(), 0);
    EXPECT_EQ(d->GetDocPointerCount(), 1);
    EXPECT_TRUE(d->IsReliable());
}

// A write refused (a full disk) at any point of a store loses nothing: what the
// descriptor counts is what it can read, no doc pointer is lost, and the same store
// done again ends as if nothing had failed. (A write torn in half is a crash, which
// the file's consistent byte reports.)
TEST(DescriptorStorage, AStoreFailingAtAnyWriteLosesNothingAndCanBeDoneAgain)
{
    struct Case
    {
        const char* name;
        std::function<void(const DescriptorPtr&)> before; // succeeds
        std::function<void(const DescriptorPtr&)> change; // stored with a failure
        std::vector<int> docs;
    };
    // The rows cover the change from inline to pages, a plain append over several pages, and a
    // removal combined with an append.
    const Case cases[] = {
        {"inline to paged", [](const DescriptorPtr& d) { Insert(d, Range(0, 8)); },
         [](const DescriptorPtr& d) { Insert(d, Range(8, 1200)); }, Range(0, 1200)},
        {"paged, two pages appended", [](const DescriptorPtr& d) { Insert(d, Range(0, 10)); },
         [](const DescriptorPtr& d) { Insert(d, Range(10, 1510)); }, Range(0, 1510)},
        {"paged, removal over pages and an append",
         [](const DescriptorPtr& d) {
             // Document 7 gets a second doc pointer behind the other 1500, so its removal has to
             // reach from the front of the chain to its end.
             Insert(d, Range(0, 1500));
             d->StoreDocPointers();
             Insert(d, {7});
         },
         [](const DescriptorPtr& d) {
             d->RemoveDocument(7);
             Insert(d, {2000});
         },
         [] {
             std::vector<int> docs = Range(0, 1500);
             // Range starts at 0, so position 7 holds document 7. With 2000 added, 1500 documents
             // are expected.
             docs.erase(docs.begin() + 7);
             docs.push_back(2000);
             return docs;
         }()},
    };
    for (const Case& c : cases) {
        int failures = 0;
        // Round k lets the k-th write of the store fail, on a fixture of its own. The rounds end
        // once the store needs fewer than k writes and goes through, so every write it makes has
        // failed once.
        for (int k = 1;; ++k) {
            SCOPED_TRACE(std::string(c.name) + ", write " + std::to_string(k));
            IndexFixture f;
            LadderaTest::Backing backing;
            // Opens the index on a backing that counts its writes and can refuse one of them.
            f.index->Open(f.folder.Root(), backing.Interface());
            const DescriptorPtr d = MakeDescriptor(f.index, 7, u"Abbey");
            c.before(d);
            d->StoreDocPointers();
            c.change(d);
            // The count starts over only after the setup has been stored, so that k numbers just
            // the writes of the store under test.
            backing.Core().m_nWrites = 0;
            backing.Core().m_bTearFailedWrite = false;
            backing.Core().m_nFailAtWrite = k;
            const std::string raised = KelmarTest::RaisedTextOr([&] { d->StoreDocPointers(); }, "");
            // The failure is switched off before anything more is read or stored, or it could
            // strike the second store as well.
            backing.Core().m_nFailAtWrite = 0;
            const int counted = d->GetDocPointerCount();
            // After a failure the descriptor may be in either form, so its count is held against
            // the form it is in now.
            if (d->IsInline())
                EXPECT_EQ(d->GetInlineDocPointers().Count(), counted);
            else
                EXPECT_EQ(d->GetDocPointerStreamList().GetCount(), counted);
            EXPECT_GE(counted + d->GetPendingDocPointerCount(), static_cast<int>(c.docs.size()) - 1);
            if (raised.empty()) {
                EXPECT_EQ(StoredDocs(d), c.docs);
                // At least four rounds must have failed, or the loop would have passed without
                // testing much.
                EXPECT_GT(failures, 3);
                break;
            }
            ++failures;
            EXPECT_EQ(raised, "disk full");
            // Nothing is inserted or removed again: what the failed store left pending must be
            // enough to reach the full result.
            d->StoreDocPointers();
            EXPECT_EQ(StoredDocs(d), c.docs);
            EXPECT_EQ(d->GetDocPointerCount(), static_cast<int>(c.docs.size()));
            EXPECT_EQ(d->GetReliableDocPointersCount(), static_cast<int>(c.docs.size()));
            EXPECT_EQ(d->GetPendingDocPointerCount(), 0);
        }
    }
}

// struct.pack('<i', n) and the string's count the same way followed by
// str.encode('utf-16-le'), as the zone and block-info tables.
std::string Int32(std::int32_t v)
{
    // Copies the integer in the machine's own byte order, which equals the little-endian form only
    // on a little-endian machine.
    std::string out(4, '\0');
    std::memcpy(out.data(), &v, 4);
    return out;
}
std::string StringW(const std::u16string& s)
{
    // The count is in code units, not bytes, and each unit follows with its low byte first: "TI"
    // becomes 02 00 00 00 54 00 49 00.
    std::string out = Int32(static_cast<std::int32_t>(s.size()));
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}
std::string Head(std::int32_t id, const std::u16string& label, const std::u16string& section,
                 std::int32_t parent, const std::u16string& term, bool inlineFlag, std::int32_t count,
                 std::int32_t reliable, bool flag)
{
    // The part of an element in front of its doc pointer area. The single zero byte is the term
    // type, and the integer after the term is the count of nested descriptors. With empty texts
    // this takes 35 bytes. Tests below change fields by their distance from the end: the nested
    // count is 14 bytes before it, the doc pointer count 9.
    return Int32(id) + StringW(label) + StringW(section) + Int32(parent) + std::string(1, '\0') +
           StringW(term) + Int32(0) + std::string(1, inlineFlag ? '\1' : '\0') + Int32(count) +
           Int32(reliable) + std::string(1, flag ? '\1' : '\0');
}

std::string Fields(const DescriptorPtr& d)
{
    // Adds what the debug text leaves out, so that a difference in the storage form, the documents
    // or the flags shows after reading back.
    return KelmarIdxStream::DebugText(d) + " inline=" + std::to_string(d->IsInline()) +
           " docs=" + testing::PrintToString(StoredDocs(d)) + " reliable=" + std::to_string(d->IsReliable()) +
           " reversed=" + std::to_string(d->IsReversed()) + " label=" + Text(d->GetSectionDisplayLabel());
}

TEST(DescriptorElementBytes, MatchTheStructPackTableAndReadBack)
{
    IndexFixture f;
    KelmarIdxStream::DescriptorSkipListTraits& traits = f.index->DescriptorTraits();

    auto* empty = new Holdwell::UnknownImplT<Descriptor>(f.index.Get());
    const DescriptorPtr none(empty);
    Textura::StringT<char> content;
    traits.WriteElement(content, none);
    // 35 bytes of head and an area of 176, which is room for eight doc pointers of 22 bytes.
    EXPECT_EQ(content.Length(), 211);
    EXPECT_EQ(Hex(content),
              Hex(Content(Head(0, u"", u"", 0, u"", true, 0, 0, false) + std::string(176, '\0'))));

    const DescriptorPtr abbey = MakeDescriptor(f.index, 7, u"Abbey");
    // Document 2 has two doc pointers and only document 1 is unreliable, hence a count of 3 with 2
    // reliable.
    Insert(abbey, {1, 2, 2}, {1});
    abbey->StoreDocPointers();
    std::string records;
    // Takes 22 bytes from each record as it lies in memory: five integers and two single bytes.
    // The first is checked against literal bytes below, so the expected element does not rest on
    // the memory image alone.
    for (int i = 0; i < 3; ++i)
        records += std::string(reinterpret_cast<const char*>(&abbey->GetInlineDocPointers()[i]), 22);
    // struct.pack('<iiiiiBB', 7, 1, 10, 3, 0, 0, 0) for the first.
    EXPECT_EQ(Hex(Content(records.substr(0, 22))),
              "07 00 00 00 01 00 00 00 0A 00 00 00 03 00 00 00 00 00 00 00 00 00");
    // Three records fill 66 bytes of the area and the rest must be zero. The texts add 24 bytes to
    // the head, so the element has 35 + 24 + 176 = 235.
    const std::string inlineBytes =
        Head(7, u"Titel", u"TI", 0, u"Abbey", true, 3, 2, true) + records + std::string(176 - 66, '\0');
    EXPECT_EQ(inlineBytes.size(), 235u);
    ExpectElementBytes(traits, abbey, Hex(Content(inlineBytes)), Fields);
    EXPECT_EQ(Written([&](auto s) { traits.DebugWriteElementContent(s, abbey); }),
              "Descriptor(ID=7, SectionID=TI, ParentID=0, \"Abbey\", 3, 2, 0)");
    EXPECT_EQ(Written([&](auto s) { traits.DebugWriteElementContent(s, DescriptorPtr()); }), "NULL");

    // Paged: the two page positions and 160 pad bytes.
    Insert(abbey, Range(3, 9));
    abbey->StoreDocPointers();
    abbey->SetNestedDescriptorCount(2);
    std::string paged = Head(7, u"Titel", u"TI", 0, u"Abbey", false, 9, 8, true);
    paged.replace(paged.size() - 14, 4, Int32(2)); // the nested descriptor count
    std::string positions(16, '\0');
    // Both positions are the same because nine doc pointers fit on a single page. With the 160 pad
    // bytes the area keeps its 176 bytes, so an element is equally long in either form.
    const long long first = 30;
    std::memcpy(positions.data(), &first, 8);
    std::memcpy(positions.data() + 8, &first, 8);
    ExpectElementBytes(traits, abbey, Hex(Content(paged + positions + std::string(160, '\0'))), Fields);
    EXPECT_EQ(KelmarIdxStream::DebugText(abbey),
              "Descriptor(ID=7, SectionID=TI, ParentID=0, \"Abbey\", 9, 8, 2)");

    // The reversed section's descriptor is reversed once read.
    const DescriptorPtr reversed = MakeDescriptor(f.index, 8, u"yebba", u"", u"ITR", 7);
    EXPECT_TRUE(reversed->IsReversed());
    traits.WriteElement(content, reversed);
    DescriptorPtr read;
    traits.ReadElement(content, read);
    EXPECT_TRUE(read->IsReversed());
    EXPECT_EQ(read->GetParentDescriptorID(), 7);
    // The unit it holds is the one GetTermUnit copies, in the same place on every call.
    const KelmarIdx::IDescriptor& asRead = *read;
    const KelmarIdx::TermUnit* held = asRead.GetHeldTermUnit();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(asRead.GetHeldTermUnit(), held);
    EXPECT_EQ(Text(held->GetTerm()), "yebba");
    EXPECT_EQ(held->GetTermType(), read->GetTermUnit().GetTermType());
}

// The size the list learns of a descriptor without its content is that of the
// content written, and the form laid out in place is the content's stream form:
// empty, inline and paged, with texts of any length.
TEST(DescriptorElementBytes, TheSizeWithoutTheContentIsTheWrittenContentsSize)
{
    IndexFixture f;
    KelmarIdxStream::DescriptorSkipListTraits& traits = f.index->DescriptorTraits();
    const DescriptorPtr empty(new Holdwell::UnknownImplT<Descriptor>(f.index.Get()));
    const DescriptorPtr inlined = MakeDescriptor(f.index, 7, u"Abbey");
    Insert(inlined, {1, 2, 3});
    const DescriptorPtr paged = MakeDescriptor(f.index, 8, u"a much longer term of a title");
    Insert(paged, Range(1, 12));
    paged->StoreDocPointers();
    const DescriptorPtr nested = MakeDescriptor(f.index, 9, u"yebba", u"", u"ITR", 7);
    for (const DescriptorPtr& d : {empty, inlined, paged, nested}) {
        Textura::StringT<char> content;
        traits.WriteElement(content, d);
        EXPECT_EQ(traits.ElementContentStreamSize(d), traits.ContentStreamSize(content))
            << KelmarIdxStream::DebugText(d);
        // Filled with 0x55 so that a byte PutElementContent leaves unwritten shows up as a
        // difference.
        std::string placed(static_cast<std::size_t>(traits.ElementContentStreamSize(d)), '\x55');
        traits.PutElementContent(placed.data(), d);
        // The stream form is the length as an integer followed by the content, so the size
        // compared above includes those four bytes.
        EXPECT_EQ(Int32(content.Length()) +
                      std::string(content.c_str(), static_cast<std::size_t>(content.Length())),
                  placed)
            << KelmarIdxStream::DebugText(d);
    }
}

TEST(DescriptorElementBytes, DamagedElementsAreRefusedBeforeTheirCountsSizeOrReachAnything)
{
    IndexFixture f;
    KelmarIdxStream::DescriptorSkipListTraits& traits = f.index->DescriptorTraits();
    const std::string head = Head(7, u"Titel", u"TI", 0, u"Abbey", true, 0, 0, false);
    // Nine doc pointers would need 198 of the 176 bytes, which leaves a negative slack. With 1 <<
    // 28 the product no longer fits in 32 bits and must fail on the same condition. A negative
    // count is caught by a condition of its own.
    for (const auto& [count, condition] :
         {std::pair{9, "byteSlack >= 0"}, std::pair{1 << 28, "byteSlack >= 0"},
          std::pair{-1, "m_nDocPointersCount >= 0"}}) {
        std::string bytes = head + std::string(176, '\0');
        bytes.replace(head.size() - 9, 4, Int32(count));
        DescriptorPtr read;
        EXPECT_THAT(RaisedText([&] { traits.ReadElement(Content(bytes), read); }),
                    ::testing::StartsWith(KelmarTest::AssertionHead(condition) +
                                          "source\\kelmaridxstream_descriptors\r\n"));
    }
    // Each cut falls in a different field: 3 bytes are a partial ID, 40 end inside the term,
    // dropping the last 10 stops right before the inline flag, and 30 stop right before the term
    // type.
    for (const auto& [bytes, form] :
         {std::pair{std::string("\7\0\0", 3), "sint32"}, std::pair{head.substr(0, 40), "StringW"},
          std::pair{head.substr(0, head.size() - 10), "bool"}, std::pair{head.substr(0, 30), "uint8"}})
        ExpectReadError(traits, Hex(Content(bytes)), form);
    std::string badType = head + std::string(176, '\0');
    // Byte 30 is the term type: 4 for the ID, 4 + 10 for the label, 4 + 4 for the section and 4
    // for the parent come before it. The letter m is 109, the number in the message.
    badType[30] = 'm';
    DescriptorPtr typed;
    EXPECT_EQ(RaisedText([&] { traits.ReadElement(Content(badType), typed); }),
              "Descriptor element is corrupt: its term type 109 is not a field type.");
    // A truncated area is a short read.
    DescriptorPtr read;
    EXPECT_FALSE(
        RaisedText([&] { traits.ReadElement(Content(head + std::string(100, '\0')), read); }).empty());

    // A page position from a damaged element is refused before the file is touched.
    std::string paged = Head(7, u"Titel", u"TI", 0, u"Abbey", false, 9, 0, false);
    std::string positions(16, '\0');
    const long long far = 1LL << 40;
    std::memcpy(positions.data(), &far, 8);
    std::memcpy(positions.data() + 8, &far, 8);
    // Reading accepts the position as it is; it is only checked once a store wants to use the
    // page.
    traits.ReadElement(Content(paged + positions + std::string(160, '\0')), read);
    const std::string file = KelmarTest::ReadFile(f.folder.Root() / "DocPointers");
    read->RemoveDocument(1);
    EXPECT_EQ(RaisedText([&] { read->StoreDocPointers(); }),
              "Stream list file is corrupt: a page position 1099511627776 lies outside the file's pages.");
    // The removal failed on its way through the chain. An append meets the same position and must
    // be refused just the same, with the file and the count of 9 unchanged after both attempts.
    read->InsertDocPointer(1, 1, 1, 1, true);
    EXPECT_EQ(RaisedText([&] { read->StoreDocPointers(); }),
              "Stream list file is corrupt: a page position 1099511627776 lies outside the file's pages.");
    EXPECT_EQ(KelmarTest::ReadFile(f.folder.Root() / "DocPointers"), file);
    EXPECT_EQ(read->GetDocPointerCount(), 9);
}

TEST(DescriptorKeys, SectionParentThenTermInTheIndexLanguageWithTheTermsExcludeSymbols)
{
    IndexFixture f;
    KelmarIdxStream::DescriptorSkipListTraits& traits = f.index->DescriptorTraits();
    const DescriptorPtr abbey = MakeDescriptor(f.index, 7, u"Abbey", u"Titel", u"TI", 258);

    // Writes the expected key piece by piece, in the language of the index: label, section ID,
    // parent, then term. The parent 258 is 01 02 in its low bytes, so a wrong byte order would be
    // visible.
    KelmarIdx::BinarySortKeyWriteStream expected(1031);
    expected.PutString(String(u"Titel"), false);
    expected.PutString(String(u"TI"), false);
    expected.Put(static_cast<std::int32_t>(258), true);
    TermUnit(String(u"Abbey"), KelmarDef::ttText).WriteKey(&expected, false);
    const vosk::BinaryKey key = traits.GetElementKey(abbey);
    EXPECT_EQ(Hex(key), Hex(expected.GetBinaryKey()));
    EXPECT_THAT(Hex(key), ::testing::HasSubstr(" 00 00 00 01 02 ")); // 258, most significant first

    // TI's exclude symbols "-" and "." shape its terms' keys, also once the element is
    // read back (they are not stored: they come from the section again).
    const DescriptorPtr marked = MakeDescriptor(f.index, 9, u"Ab-b.ey", u"Titel", u"TI", 258);
    KelmarIdx::BinarySortKeyWriteStream plain(1031);
    plain.PutString(String(u"Titel"), false);
    plain.PutString(String(u"TI"), false);
    plain.Put(static_cast<std::int32_t>(258), true);
    TermUnit(String(u"Ab-b.ey"), KelmarDef::ttText).WriteKey(&plain, false);
    const vosk::BinaryKey markedKey = traits.GetElementKey(marked);
    // The plain key was written without the section's symbols, so equal keys would mean that the
    // symbols had no effect.
    EXPECT_NE(Hex(markedKey), Hex(plain.GetBinaryKey()));
    Textura::StringT<char> content;
    traits.WriteElement(content, marked);
    DescriptorPtr read;
    traits.ReadElement(content, read);
    EXPECT_EQ(Hex(traits.GetElementKey(read)), Hex(markedKey));

    // In the list: by section label, then parent, then term.
    const DescriptorPtr order[] = {MakeDescriptor(f.index, 1, u"Zürich", u"Orte", u"PL"),
                                   MakeDescriptor(f.index, 2, u"abbey"), MakeDescriptor(f.index, 3, u"Basel"),
                                   MakeDescriptor(f.index, 4, u"Aachen", u"Titel", u"TI", 1)};
    // Inserted back to front, so the order read below can only come from the keys.
    for (int i = 3; i >= 0; --i)
        f.index->Descriptors().Insert(order[i]);
    std::vector<int> ids;
    for (auto cursor = f.index->Descriptors().GetFirst(); !cursor.AtTail(); cursor.MoveNext())
        ids.push_back(cursor.GetElement()->GetID());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
}

TEST(DescriptorKeys, ByDocInfoIDOrdersByTheIDAsANumberThenTheKeyAndShowsBoth)
{
    using KelmarIdxStream::DescriptorsByDocInfoID::ElementKey;
    IndexFixture f;
    // The IDs must compare as signed numbers: -1 comes first, and 3 before 256, which
    // little-endian bytes would turn round. For the same ID the descriptor key decides, so 01 FF
    // stands before 02 although it is longer.
    for (const ElementKey& key :
         {ElementKey{256, vosk::BinaryKey("\x02", 1)}, ElementKey{-1, vosk::BinaryKey("\x09", 1)},
          ElementKey{256, vosk::BinaryKey("\x01\xFF", 2)}, ElementKey{3, vosk::BinaryKey("\x00", 1)}})
        f.index->DescriptorsByDocInfoID().Insert(key, key.m_Key);
    std::vector<std::string> texts;
    DescriptorsByDocInfo& list = f.index->DescriptorsByDocInfoID();
    // Follows the links of level 0, on which every element of a skip list lies. The head and tail
    // nodes only mark the ends and hold no key to show.
    for (auto* node = list.GetHead_()->GetNext(0); node != list.GetTail_(); node = node->GetNext(0))
        texts.push_back(KelmarIdxStream::DescriptorsByDocInfoID::DebugText(node->GetElementKey()));
    EXPECT_EQ(texts, (std::vector<std::string>{"DocInfoID=-1, DescriptorBinaryKey=09",
                                               "DocInfoID=3, DescriptorBinaryKey=00",
                                               "DocInfoID=256, DescriptorBinaryKey=01 FF",
                                               "DocInfoID=256, DescriptorBinaryKey=02"}));
}

TEST(DescriptorComparisons, TheCaseSelectsTheFlagsAndTheDescriptorIsOnTheLeft)
{
    IndexFixture f;
    const DescriptorPtr abbey = MakeDescriptor(f.index, 7, u"Abbey");
    const TermUnit lower(String(u"abbey"), KelmarDef::ttText);
    const TermUnit basel(String(u"Basel"), KelmarDef::ttText);
    EXPECT_EQ(abbey->SortCompareTermUnit(1031, KelmarIdx::ccCaseInsensitive, lower), 0); // 0x1001
    EXPECT_NE(abbey->SortCompareTermUnit(1031, KelmarIdx::ccCaseSensitive, lower), 0);   // 0x1000
    // The result is that of the descriptor against the argument: Abbey comes before Basel, so it
    // is negative.
    EXPECT_LT(abbey->SortCompareTermUnit(1031, KelmarIdx::ccCaseSensitive, basel), 0);
    EXPECT_LT(abbey->SearchCompareTermUnit(1031, KelmarIdx::ccCaseSensitive, basel), 0);
    EXPECT_EQ(abbey->SortCompareTermUnitPartial(1031, KelmarIdx::ccCaseInsensitive,
                                                TermUnit(String(u"ab"), KelmarDef::ttText)),
              0);
    // Here the text is held against the end of the term: "bey" closes "Abbey", as "ab" opens it
    // above.
    EXPECT_EQ(abbey->CompareTermUnitPartialRightSide(1031, KelmarIdx::ccCaseInsensitive,
                                                     TermUnit(String(u"bey"), KelmarDef::ttText)),
              0);
    EXPECT_THAT(RaisedText([&] {
                    // The value 2 is neither of the two cases used above, so the comparison must
                    // assert instead of picking flags for it.
                    abbey->SortCompareTermUnit(1031, static_cast<KelmarIdx::ComparisonCaseEnum>(2), lower);
                }),
                ::testing::StartsWith(KelmarTest::AssertionHead("comparisonCase == ccCaseSensitive") +
                                      "source\\kelmaridxstream_descriptors\r\n"));

    const DescriptorPtr other = MakeDescriptor(f.index, 9, u"Basel", u"Orte", u"PL");
    // The location is compared before the term: by term alone Abbey would come before Basel.
    EXPECT_GT(abbey->CompareContent(1031, KelmarIdx::ccCaseSensitive,
                                    Holdwell::CoPtrC<KelmarIdx::IDescriptor>(other.Get(), true)),
              0); // "Titel" after "Orte"
    // With the location equal on both sides, the term decides.
    EXPECT_LT(abbey->CompareContent(1031, KelmarIdx::ccCaseSensitive, abbey->GetLocation(), basel), 0);
    EXPECT_EQ(abbey->CompareID(9), -2);
    EXPECT_EQ(abbey->CompareSectionDisplayLabel(1031, String(u"Titel")), 0);
    // A parent ID of 0 means the top level, for which a null pointer is returned and not an error.
    EXPECT_TRUE(abbey->GetParentDescriptor().IsNull());
    EXPECT_EQ(Text(abbey->GetIndexSection()->GetID()), "TI");
    // A section ID that the index does not define is refused while the descriptor is being made,
    // so none can exist without its section.
    EXPECT_THAT(RaisedText([&] { MakeDescriptor(f.index, 1, u"x", u"", u"NONE"); }),
                ::testing::StartsWith(KelmarTest::AssertionHead("!pIndexSection.IsEmpty()")));
}

} // namespace
} // namespace KelmarIdxStreamTest
