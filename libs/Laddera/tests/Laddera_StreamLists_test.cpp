#include "Laddera_StreamListSupport.h"
#include "Laddera_TestSupport.h"

#include <Laddera_StreamLists.h>

#include <gtest/gtest.h>

#include <vosk_Arrays.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace LadderaTest;

using Storage = ZEPT::StreamListStorageT<DocPointer, SignTraits>;
using List = ZEPT::StreamListT<DocPointer, SignTraits>;
using Update = ZEPT::StreamListUpdateT<DocPointer, SignTraits>;
using Iterator = ZEPT::StreamListIteratorT<DocPointer, SignTraits>;

// Header 17 bytes; a full page 20 + 8000.
constexpr long long kPage1 = 17;
constexpr long long kPage2 = kPage1 + 8020;
constexpr long long kPage3 = kPage2 + 8020;

struct Rig
{
    Backing backing;
    SignTraits traits;
    Storage storage{&traits};
    List list{&storage};
    Rig() { storage.Attach(backing.Interface()); }
    void Append(int from, int n)
    {
        Update update(&list, "test", __LINE__);
        for (int i = from; i < from + n; ++i)
            update.Add({i, -i});
    }
    std::string PageHeader(long long at) const
    {
        return backing.Bytes().substr(static_cast<std::size_t>(at), 20);
    }
    std::vector<int> Docs()
    {
        std::vector<int> docs;
        if (list.GetFirstPage() == -1)
            return docs;
        for (Iterator it(&list, false); !it.AtEnd(); it.Next())
            docs.push_back(it.cref_At().doc);
        return docs;
    }
};

// The stream's bytes without the header's time stamp (bytes 1 to 8).
std::string Unstamped(const std::string& bytes)
{
    return bytes.substr(0, 1) + bytes.substr(9);
}

// Three full pages of ten, documents 0 to 29.
void FillThreePages(Rig& r)
{
    for (int from : {0, 10, 20})
        r.Append(from, 10);
}

TEST(StreamLists, AnEmptyStreamGetsAHeader)
{
    Rig r;
    EXPECT_EQ(17u, r.backing.Bytes().size());
    EXPECT_EQ(Hex("01"), r.backing.Bytes().substr(0, 1));
    EXPECT_EQ(Hex("00 00 00 00") + "SIGN", r.backing.Bytes().substr(9));
    EXPECT_EQ(17, r.storage.GetEndPos());
}

TEST(StreamLists, AppendsFillPagesOfAThousand)
{
    Rig r;
    r.Append(0, 2500);
    EXPECT_EQ(PageHeader(-1, kPage2, 1000), r.PageHeader(kPage1));
    EXPECT_EQ(PageHeader(kPage1, kPage3, 1000), r.PageHeader(kPage2));
    EXPECT_EQ(PageHeader(kPage2, -1, 500), r.PageHeader(kPage3));
    EXPECT_EQ(static_cast<std::size_t>(kPage3 + 20 + 4000), r.backing.Bytes().size());
    EXPECT_EQ(Hex("01"), r.backing.Bytes().substr(0, 1));
    EXPECT_EQ(Hex("C4 09 00 00") + "SIGN", r.backing.Bytes().substr(9, 8)); // 2500
    EXPECT_EQ(2500, r.list.GetCount());
    EXPECT_EQ(kPage1, r.list.GetFirstPage());
    EXPECT_EQ(kPage3, r.list.GetLastPage());
    const std::vector<int> docs = r.Docs();
    ASSERT_EQ(2500u, docs.size());
    EXPECT_EQ(0, docs.front());
    EXPECT_EQ(2499, docs.back());
    // A second update links its page behind the last one.
    r.Append(2500, 1);
    EXPECT_EQ(PageHeader(kPage2, kPage3 + 4020, 500), r.PageHeader(kPage3));
    EXPECT_EQ(2501, r.storage.GetElementCount());
}

TEST(StreamLists, TransactionsWriteAtTheOutermostCommitOrNotAtAll)
{
    Rig r;
    r.Append(0, 10);
    const std::string before = r.backing.Bytes();
    r.storage.BeginTransaction();
    r.storage.BeginTransaction();
    r.Append(10, 5);
    // An iterator inside the transaction sees the pending page.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}), r.Docs());
    r.storage.CommitTransaction();
    EXPECT_EQ(before, r.backing.Bytes());
    r.storage.RollbackTransaction();
    EXPECT_EQ(before, r.backing.Bytes());
    EXPECT_EQ(10, r.storage.GetElementCount());
    EXPECT_EQ(static_cast<long long>(before.size()), r.storage.GetEndPos());

    r.list.Restore(10, kPage1, kPage1);
    r.storage.BeginTransaction();
    r.Append(10, 5);
    EXPECT_EQ(before, r.backing.Bytes());
    r.storage.CommitTransaction();
    EXPECT_EQ(PageHeader(-1, kPage1 + 100, 10), r.PageHeader(kPage1));
    EXPECT_EQ(PageHeader(kPage1, -1, 5), r.PageHeader(kPage1 + 100));
    EXPECT_EQ(Hex("0F 00 00 00"), r.backing.Bytes().substr(9, 4));
    EXPECT_EQ(15u, r.Docs().size());
}

// Inside a transaction a page whose links alone change waits as those links: loads
// and walks see them, an image of the page queued later (a rewrite) holds them, a
// rollback drops them, and the commit leaves the bytes that the same changes write
// outside a transaction (the header's time stamp aside). Three pages of ten first.
TEST(StreamLists, LinksChangedInATransactionReadAndCommitAsTheSameChangesOutsideOne)
{
    const auto odd = [](int from, int to) {
        return [from, to](const DocPointer& d) { return d.doc >= from && d.doc < to && d.doc % 2 == 1; };
    };
    const std::pair<const char*, std::function<void(Rig&)>> cases[] = {
        {"an append links the last page", [](Rig& r) { r.Append(30, 5); }},
        {"a removed middle page links its neighbours",
         [](Rig& r) { r.list.RemoveAll([](const DocPointer& d) { return d.doc >= 10 && d.doc < 20; }); }},
        {"both links of one page change",
         [](Rig& r) { r.list.RemoveAll([](const DocPointer& d) { return d.doc < 10 || d.doc >= 20; }); }},
        {"a linked page is rewritten after",
         [odd](Rig& r) {
             r.Append(30, 5);
             r.list.RemoveAll(odd(20, 30));
         }},
        {"a linked page is rewritten, then linked again",
         [odd](Rig& r) {
             r.list.RemoveAll([](const DocPointer& d) { return d.doc >= 10 && d.doc < 20; });
             r.list.RemoveAll(odd(0, 10));
             r.list.RemoveAll([](const DocPointer& d) { return d.doc >= 20; });
             r.Append(40, 3);
         }},
        // Pages appended in the transaction itself: linked, rewritten whole, emptied.
        {"an appended page is linked to the next one",
         [](Rig& r) {
             r.Append(30, 5);
             r.Append(35, 3);
             r.Append(38, 1);
         }},
        {"an appended page is rewritten whole",
         [](Rig& r) {
             r.Append(30, 5);
             r.Append(35, 3);
             Storage::PageRef page;
             r.storage.LoadPage(page, r.list.GetLastPage());
             page->m_Elements[1].pos = 77;
             r.storage.StorePage(*page);
         }},
        {"an appended page is emptied between two others",
         [](Rig& r) {
             r.Append(30, 5);
             r.Append(35, 3);
             r.Append(38, 2);
             r.list.RemoveAll([](const DocPointer& d) { return d.doc >= 35 && d.doc < 38; });
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        Rig plain;
        FillThreePages(plain);
        change(plain);
        Rig r;
        FillThreePages(r);
        const std::string before = r.backing.Bytes();
        for (const bool commit : {false, true}) {
            r.list.Restore(30, kPage1, kPage1 + 200);
            r.storage.BeginTransaction();
            change(r);
            EXPECT_GT(r.storage.GetQueuedPageCount(), 0);
            EXPECT_EQ(plain.Docs(), r.Docs());
            EXPECT_EQ(before, r.backing.Bytes());
            commit ? r.storage.CommitTransaction() : r.storage.RollbackTransaction();
            EXPECT_EQ(0, r.storage.GetQueuedPageCount());
            EXPECT_EQ(Unstamped(commit ? plain.backing.Bytes() : before), Unstamped(r.backing.Bytes()));
        }
        EXPECT_EQ(plain.Docs(), r.Docs());
    }
}

// A page appended in a transaction and rewritten shorter in it goes out as its
// shorter image: what its longer one held past it stays unwritten (zeros before a
// page appended after it), and the pages appended later still lie where the longer
// one ended.
TEST(StreamLists, AnAppendedPageRewrittenShorterInItsTransactionCommitsShorter)
{
    Rig r;
    r.Append(0, 10);
    const std::string before = r.backing.Bytes();
    const long long a = static_cast<long long>(before.size());
    const long long b = a + 20 + 5 * 8;
    r.storage.BeginTransaction();
    r.Append(10, 5);
    r.list.RemoveAll([](const DocPointer& d) { return d.doc >= 10 && d.doc % 2 == 1; });
    r.Append(15, 2);
    EXPECT_EQ(3, r.storage.GetQueuedPageCount());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16}), r.Docs());
    EXPECT_EQ(before, r.backing.Bytes());
    r.storage.CommitTransaction();
    EXPECT_EQ(0, r.storage.GetQueuedPageCount());
    const std::string& after = r.backing.Bytes();
    ASSERT_EQ(static_cast<std::size_t>(b + 20 + 2 * 8), after.size());
    EXPECT_EQ(PageHeader(-1, a, 10), r.PageHeader(kPage1));
    EXPECT_EQ(PageHeader(kPage1, b, 3), r.PageHeader(a));
    EXPECT_EQ(std::string(16, '\0'), after.substr(static_cast<std::size_t>(a + 20 + 3 * 8), 16));
    EXPECT_EQ(PageHeader(a, -1, 2), r.PageHeader(b));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16}), r.Docs());
    EXPECT_EQ(b + 20 + 2 * 8, r.storage.GetEndPos());
}

// Pages appended in a transaction may go to the stream ahead of its commit, each
// where TakeAppendedAhead says, whole pages only, one at least, the last one kept
// back: those changed since in place go again, and once one changes its size what
// went ahead is cleared first, so that the commit leaves the bytes of the same
// changes with nothing gone ahead. A rollback, the bytes gone ahead cut back first
// as the caller does, leaves the stream as it was. Three pages of ten first.
TEST(StreamLists, PagesWrittenAheadOfTheCommitLeaveTheBytesOfACommitWithout)
{
    struct Case
    {
        const char* name;
        std::function<void(Rig&)> before;
        std::function<void(Rig&)> after;
        std::size_t most;
    };
    const auto appends = [](std::vector<std::pair<int, int>> runs) {
        return [runs](Rig& r) {
            for (const auto& [from, n] : runs)
                r.Append(from, n);
        };
    };
    const Case cases[] = {
        {"nothing changes after", appends({{30, 5}, {35, 3}}), [](Rig&) {}, 1 << 20},
        {"one page at a time", appends({{30, 5}, {35, 3}, {38, 1}, {39, 1}}), [](Rig&) {}, 1},
        {"the page kept back is linked to the next", appends({{30, 5}, {35, 3}}), appends({{38, 1}}),
         1 << 20},
        {"a page gone ahead is rewritten whole", appends({{30, 5}, {35, 3}, {38, 1}}),
         [](Rig& r) {
             Storage::PageRef page;
             r.storage.LoadPage(page, r.list.GetLastPage());
             r.storage.LoadPage(page, page->m_nPrevPage);
             page->m_Elements[1].pos = 77;
             r.storage.StorePage(*page);
         },
         1},
        {"a page gone ahead is emptied between two", appends({{30, 5}, {35, 3}, {38, 2}, {40, 1}}),
         [](Rig& r) { r.list.RemoveAll([](const DocPointer& d) { return d.doc >= 35 && d.doc < 38; }); }, 1},
        {"a page gone ahead is rewritten shorter", appends({{30, 5}, {35, 2}}),
         [](Rig& r) {
             r.list.RemoveAll(
                 [](const DocPointer& d) { return d.doc >= 30 && d.doc < 35 && d.doc % 2 == 1; });
             r.Append(37, 2);
         },
         1 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig plain;
        FillThreePages(plain);
        plain.list.Restore(30, kPage1, kPage1 + 200);
        plain.storage.BeginTransaction();
        c.before(plain);
        c.after(plain);
        plain.storage.CommitTransaction();
        Rig r;
        FillThreePages(r);
        const std::string before = r.backing.Bytes();
        for (const bool commit : {false, true}) {
            SCOPED_TRACE(commit ? "commit" : "rollback");
            r.list.Restore(30, kPage1, kPage1 + 200);
            r.storage.BeginTransaction();
            c.before(r);
            EXPECT_GT(r.storage.GetAppendedAheadLeft(), 0u);
            // Written where they go, as the file's own thread would.
            std::string& bytes = r.backing.Bytes();
            std::string taken;
            long long next = static_cast<long long>(before.size());
            for (long long at; (at = r.storage.TakeAppendedAhead(taken, c.most)) >= 0;) {
                EXPECT_EQ(next, at);
                ASSERT_FALSE(taken.empty());
                bytes.resize(std::max(bytes.size(), static_cast<std::size_t>(at) + taken.size()));
                bytes.replace(static_cast<std::size_t>(at), taken.size(), taken);
                next = at + static_cast<long long>(taken.size());
            }
            EXPECT_EQ(0u, r.storage.GetAppendedAheadLeft());
            c.after(r);
            EXPECT_EQ(plain.Docs(), r.Docs());
            if (commit) {
                r.storage.CommitTransaction();
                EXPECT_EQ(Unstamped(plain.backing.Bytes()), Unstamped(r.backing.Bytes()));
            } else {
                bytes.resize(before.size());
                r.storage.RollbackTransaction();
                EXPECT_EQ(before, r.backing.Bytes());
            }
            EXPECT_EQ(0, r.storage.GetQueuedPageCount());
        }
        EXPECT_EQ(plain.Docs(), r.Docs());
    }
}

// A bulk load lets go of the memory of the pages it has written ahead: its commit
// writes the bytes of a commit that kept them, and so does one that appends to the
// list after them (its last page is kept back). A read of a page let go before the
// commit is refused, naming it; once committed, every page reads from the stream.
TEST(StreamLists, PagesLetGoOnceWrittenAheadLeaveTheBytesOfACommitThatKeptThem)
{
    const auto begin = [](Rig& r) {
        r.Append(0, 10);
        r.storage.BeginTransaction();
        // A room large enough to be mapped, whose memory can go back in parts.
        r.storage.ReserveAppended(400000, 1);
        r.Append(10, 20000);
    };
    Rig plain;
    begin(plain);
    plain.Append(20010, 5);
    plain.storage.CommitTransaction();

    Rig r;
    begin(r);
    const long long firstAppended = static_cast<long long>(r.backing.Bytes().size());
    std::string taken;
    for (long long at; (at = r.storage.TakeAppendedAhead(taken, 64 << 10)) >= 0;) {
        std::string& bytes = r.backing.Bytes();
        bytes.resize(std::max(bytes.size(), static_cast<std::size_t>(at) + taken.size()));
        bytes.replace(static_cast<std::size_t>(at), taken.size(), taken);
        EXPECT_GT(r.storage.ReleaseAppendedAhead(), 0u);
    }
    EXPECT_EQ(0u, r.storage.ReleaseAppendedAhead());
    Storage::PageRef page;
    EXPECT_EQ("Stream list: the page at position " + std::to_string(firstAppended) +
                  " was appended and let go before the commit; it is read once committed.",
              RaisedText([&] { r.storage.LoadPage(page, firstAppended); }));
    r.Append(20010, 5);
    r.storage.CommitTransaction();
    EXPECT_EQ(Unstamped(plain.backing.Bytes()), Unstamped(r.backing.Bytes()));
    EXPECT_EQ(plain.Docs(), r.Docs());
    EXPECT_EQ(20015u, r.Docs().size());
}

// The last page of a list goes too once it went ahead: the next append to that list
// links it on at the commit, over the image that went ahead, and the commit writes the
// bytes of one that kept it, for that list and the one appended after it alike.
TEST(StreamLists, ALastPageLetGoIsLinkedOnByTheCommit)
{
    struct Two : Rig
    {
        List other{&storage};
        void AppendOther(int from, int n)
        {
            Update update(&other, "test", __LINE__);
            for (int i = from; i < from + n; ++i)
                update.Add({i, -i});
        }
    };
    const auto begin = [](Two& r) {
        r.Append(0, 10);
        r.storage.BeginTransaction();
        r.storage.ReserveAppended(400000, 2);
        r.Append(10, 1890);
        r.AppendOther(100000, 20000);
    };
    Two plain;
    begin(plain);
    plain.Append(1900, 5);
    plain.storage.CommitTransaction();

    Two r;
    begin(r);
    const long long lastPage = r.list.GetLastPage();
    std::string taken;
    for (long long at; (at = r.storage.TakeAppendedAhead(taken, 64 << 10)) >= 0;) {
        std::string& bytes = r.backing.Bytes();
        bytes.resize(std::max(bytes.size(), static_cast<std::size_t>(at) + taken.size()));
        bytes.replace(static_cast<std::size_t>(at), taken.size(), taken);
        r.storage.ReleaseAppendedAhead();
    }
    Storage::PageRef page;
    EXPECT_NE(RaisedText([&] { r.storage.LoadPage(page, lastPage); }).find("was appended and let go"),
              std::string::npos);
    r.Append(1900, 5);
    r.storage.CommitTransaction();
    EXPECT_EQ(Unstamped(plain.backing.Bytes()), Unstamped(r.backing.Bytes()));
    EXPECT_EQ(plain.Docs(), r.Docs());
    EXPECT_EQ(1905u, r.Docs().size());
}

// Room reserved for the pages a transaction appends, after one page and before more,
// too little or plenty, changes none of the bytes its commit writes.
TEST(StreamLists, RoomReservedForAppendedPagesChangesNoBytes)
{
    const auto build = [](std::size_t elements, std::size_t lists) {
        Rig r;
        r.Append(0, 10);
        r.list.Restore(10, kPage1, kPage1);
        r.storage.BeginTransaction();
        r.Append(10, 5);
        r.storage.ReserveAppended(elements, lists);
        r.Append(15, 2500);
        r.storage.CommitTransaction();
        return Unstamped(r.backing.Bytes());
    };
    const std::string plain = build(0, 0);
    for (const auto& [elements, lists] :
         {std::pair<std::size_t, std::size_t>{3, 1}, {2505, 2}, {100000, 50}}) {
        SCOPED_TRACE(elements);
        EXPECT_EQ(plain, build(elements, lists));
    }
}

TEST(StreamLists, EmptiedPagesAreUnlinkedAndLeftInTheStream)
{
    Rig r;
    r.Append(0, 2500);
    const std::string middle = r.backing.Bytes().substr(kPage2, 8020);
    EXPECT_EQ(1000, r.list.RemoveAll([](const DocPointer& d) { return d.doc >= 1000 && d.doc < 2000; }));
    EXPECT_EQ(PageHeader(-1, kPage3, 1000), r.PageHeader(kPage1));
    EXPECT_EQ(PageHeader(kPage1, -1, 500), r.PageHeader(kPage3));
    EXPECT_EQ(middle, r.backing.Bytes().substr(kPage2, 8020));
    EXPECT_EQ(1500, r.list.GetCount());
    EXPECT_EQ(2500, r.storage.GetElementCount());
    EXPECT_EQ(Hex("01"), r.backing.Bytes().substr(0, 1));
    // Pages that keep elements are rewritten in place, in order.
    EXPECT_EQ(750, r.list.RemoveAll([](const DocPointer& d) { return d.doc % 2 == 1; }));
    EXPECT_EQ(PageHeader(-1, kPage3, 500), r.PageHeader(kPage1));
    const std::vector<int> docs = r.Docs();
    ASSERT_EQ(750u, docs.size());
    EXPECT_EQ(998, docs[499]);
    EXPECT_EQ(2000, docs[500]);
    // The last pages go: the list is empty.
    EXPECT_EQ(750, r.list.RemoveAll([](const DocPointer&) { return true; }));
    EXPECT_EQ(-1, r.list.GetFirstPage());
    EXPECT_EQ(-1, r.list.GetLastPage());
    EXPECT_EQ(0, r.list.GetCount());
}

TEST(StreamLists, IteratorsWalkBothWaysAndStopAtTheEnds)
{
    Rig r;
    r.Append(0, 3);
    Iterator it(&r.list, false);
    EXPECT_TRUE(it.AtFirst());
    Iterator copy(it);
    it.Next();
    it.Next();
    EXPECT_TRUE(it.AtLast());
    it.Next();
    EXPECT_TRUE(it.AtEnd());
    EXPECT_EQ("error in StreamListIteratorT<Elem,Traits>::Next: could not move beyond end of data",
              RaisedText([&] { it.Next(); }));
    EXPECT_EQ("error in StreamListIteratorT<Elem,Traits>::cref_At: could not move beyond end of data",
              RaisedText([&] { it.cref_At(); }));
    EXPECT_EQ(0, copy.c_At().doc);
    Iterator last(&r.list, true);
    EXPECT_EQ(2, last.cref_At().doc);
    last.Prev();
    last.Prev();
    last.Prev();
    EXPECT_TRUE(last.AtBegin());
    EXPECT_EQ("error in StreamListIteratorT<Elem,Traits>::Prev: could not move beyond beginning of data",
              RaisedText([&] { last.Prev(); }));
}

TEST(StreamLists, CopiesOnOnePageKeepTheirElementsWhenOneMovesOn)
{
    Rig r;
    r.Append(0, 1001);
    Iterator a(&r.list, false);
    for (int i = 0; i < 999; ++i)
        a.Next();
    Iterator b(a);
    a.Next(); // onto the second page
    EXPECT_EQ(1000, a.cref_At().doc);
    EXPECT_EQ(999, b.cref_At().doc);
    a.Prev();
    EXPECT_EQ(999, a.cref_At().doc);
}

TEST(StreamLists, ACorruptPageIsRefused)
{
    struct Case
    {
        const char* name;
        std::int32_t count;
        std::string message;
    };
    const Case cases[] = {
        {"negative", -5,
         "Stream list file is corrupt: the page at position 17 gives a count of -5, below zero."},
        {"past the end", 3,
         "Stream list file is corrupt: the page at position 17 gives a count of 3, more than "
         "the file holds."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.Append(0, 2);
        std::memcpy(r.backing.Bytes().data() + kPage1 + 16, &c.count, 4);
        Storage storage(&r.traits);
        storage.Attach(r.backing.Interface());
        List list(&storage);
        list.Restore(2, kPage1, kPage1);
        EXPECT_EQ(c.message, RaisedText([&] { Iterator it(&list, false); }));
    }
}

TEST(StreamLists, PagesLinkedInACircleEndRemovalWithAnError)
{
    Rig r;
    r.Append(0, 1);
    r.Append(1, 1);
    const long long second = kPage1 + 28;
    r.backing.Bytes().replace(second + 8, 8, Le64(kPage1)); // the second page's next is the first
    r.list.Restore(2, kPage1, second);
    EXPECT_EQ("Stream list file is corrupt: the page at position 17 leads back into its own list.",
              RaisedText([&] { r.list.RemoveAll([](const DocPointer&) { return false; }); }));
}

TEST(StreamLists, IteratorsOverPagesLinkedInACircleEndWithAnErrorEitherWay)
{
    Rig r;
    r.Append(0, 1);
    r.Append(1, 1);
    const long long second = kPage1 + 28;
    // Both links closed: no page is first or last any more.
    r.backing.Bytes().replace(second + 8, 8, Le64(kPage1));
    r.backing.Bytes().replace(kPage1, 8, Le64(second));
    r.list.Restore(2, kPage1, second);
    const auto walk = [&](bool forward) {
        Iterator it(&r.list, !forward);
        for (;;)
            forward ? it.Next() : it.Prev();
    };
    EXPECT_EQ("Stream list file is corrupt: the page at position 17 leads back into its own list.",
              RaisedText([&] { walk(true); }));
    EXPECT_EQ("Stream list file is corrupt: the page at position 45 leads back into its own list.",
              RaisedText([&] { walk(false); }));
    // Turning round starts the count again: a walk to and fro is no circle.
    Rig fine;
    fine.Append(0, 1);
    fine.Append(1, 1);
    Iterator it(&fine.list, false);
    for (int i = 0; i < 50; ++i) {
        it.Next();
        it.Prev();
    }
    EXPECT_EQ(0, it.cref_At().doc);
}

TEST(StreamLists, AnIteratorOverAListWithoutPagesIsAtBothEnds)
{
    Rig r;
    for (bool atLast : {false, true}) {
        Iterator it(&r.list, atLast);
        EXPECT_TRUE(it.AtBegin());
        EXPECT_TRUE(it.AtEnd());
        EXPECT_FALSE(it.AtFirst());
        EXPECT_FALSE(it.AtLast());
        EXPECT_EQ("error in StreamListIteratorT<Elem,Traits>::Next: could not move beyond end of data",
                  RaisedText([&] { it.Next(); }));
        EXPECT_EQ("error in StreamListIteratorT<Elem,Traits>::c_At: could not move beyond beginning of data",
                  RaisedText([&] { it.c_At(); }));
    }
}

TEST(StreamLists, AddAllTakesAnIteratorToItsEndAndReserveChangesNoBytes)
{
    vosk::ArrayT<DocPointer> docs;
    for (int i = 0; i < 1500; ++i)
        docs.Add({i, -i});
    // The same elements, in a transaction or not, with room reserved or not.
    std::vector<std::string> files;
    for (bool transaction : {false, true}) {
        for (int reserve : {0, 8 * 1500, -3}) {
            Rig r;
            if (transaction)
                r.storage.BeginTransaction();
            {
                Update update(&r.list, "test", __LINE__);
                update.Reserve(reserve);
                update.Add({-1, 1});
                update.Reserve(reserve);
                vosk::ArrayIteratorT<DocPointer> it(&docs, 500);
                update.AddAll(it);
                EXPECT_TRUE(it.AtEnd());
            }
            if (transaction)
                r.storage.CommitTransaction();
            EXPECT_EQ(1001, r.list.GetCount());
            std::vector<int> expected = {-1};
            for (int i = 500; i < 1500; ++i)
                expected.push_back(i);
            EXPECT_EQ(expected, r.Docs());
            std::string bytes = r.backing.Bytes();
            bytes.replace(1, 8, 8, '\0'); // the time stamp
            files.push_back(bytes);
        }
    }
    for (const std::string& file : files)
        EXPECT_EQ(files.front(), file);
}

TEST(StreamLists, AddRangeWritesTheBytesOfAddingOneByOne)
{
    // Ranges after a page filled so far, ending short of a page, on its end, past it
    // and pages later.
    struct Case
    {
        int before;
        std::vector<int> ranges;
    };
    const Case cases[] = {
        {0, {0}},   {0, {1}},        {0, {1000}},   {0, {1001}},         {999, {1}},
        {999, {2}}, {400, {600, 1}}, {400, {2700}}, {1000, {999, 0, 1}}, {3, {5, 1990, 2}},
    };
    const auto file = [](Rig& r) {
        std::string bytes = r.backing.Bytes();
        bytes.replace(1, 8, 8, '\0'); // the time stamp
        return bytes;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        std::vector<DocPointer> elements;
        for (int n : c.ranges)
            for (int i = 0; i < n; ++i)
                elements.push_back({static_cast<int>(elements.size()), 7});
        Rig one;
        one.Append(-c.before, c.before);
        {
            Update update(&one.list, "test", __LINE__);
            for (const DocPointer& d : elements)
                update.Add(d);
        }
        Rig ranged;
        ranged.Append(-c.before, c.before);
        {
            Update update(&ranged.list, "test", __LINE__);
            std::size_t at = 0;
            for (int n : c.ranges) {
                update.AddRange(elements.data() + at, n);
                at += static_cast<std::size_t>(n);
            }
        }
        EXPECT_EQ(one.list.GetCount(), ranged.list.GetCount());
        EXPECT_EQ(one.Docs(), ranged.Docs());
        EXPECT_TRUE(file(one) == file(ranged));
    }
}

TEST(StreamLists, RemovalLoadsEveryPageIntoTheStoragesOneBuffer)
{
    Rig r;
    EXPECT_TRUE(r.storage.GetPageBuffer_().IsNull());
    r.Append(0, 2500);
    r.list.RemoveAll([](const DocPointer& d) { return d.doc % 2 == 0; });
    const auto* buffer = r.storage.GetPageBuffer_().Get();
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(kPage3, buffer->m_nPosition); // the last page loaded
    r.list.RemoveAll([](const DocPointer& d) { return d.doc % 3 == 0; });
    EXPECT_EQ(buffer, r.storage.GetPageBuffer_().Get());
    // An iterator standing on the buffer's page keeps it: removal takes a new one.
    ZEPT::StreamListPageT<DocPointer, SignTraits>* held = nullptr;
    {
        ZEPT::StreamListStorageT<DocPointer, SignTraits>::PageRef keep = r.storage.GetPageBuffer_();
        held = keep.Get();
        r.list.RemoveAll([](const DocPointer&) { return false; });
        EXPECT_NE(held, r.storage.GetPageBuffer_().Get());
        EXPECT_EQ(kPage3, keep->m_nPosition);
    }
}

std::vector<std::string>* g_pTrace = nullptr;

TEST(StreamLists, EveryStepIsReportedToTheTraceHook)
{
    std::vector<std::string> trace;
    g_pTrace = &trace;
    ZEPT::StreamListTraceHook() = [](const char* text) { g_pTrace->push_back(text); };
    Rig r;
    r.Append(0, 1);
    r.Append(1, 1); // pages at 17 and 45, 28 bytes each
    r.list.RemoveAll([](const DocPointer& d) { return d.doc == 1; });
    r.storage.BeginTransaction();
    r.Append(2, 1); // at 73
    std::string self;
    {
        Iterator it(&r.list, false);
        it.Next();
        char text[64];
        std::snprintf(text, sizeof text, "%p", static_cast<const void*>(&it));
        self = text;
    }
    r.storage.CommitTransaction();
    ZEPT::StreamListTraceHook() = nullptr;
    r.Append(3, 1);
    const std::string remove = "StreamListT<Elem,Traits>::RemoveAll<Func>: ";
    const std::vector<std::string> expected = {
        "StreamListUpdateT<Elem,Traits>::Flush: LinkPageToNext(17, 45)",
        remove + "Stream, StreamListPage::Load(17) -> { PrevPage=-1, NextPage=45, Count=1, BinarySize=28 }",
        remove + "page(17), nothing removed",
        remove + "Stream, StreamListPage::Load(45) -> { PrevPage=17, NextPage=-1, Count=1, BinarySize=28 }",
        remove + "page(45), 1 elements removed",
        remove + "page(45) is empty, unlinking it from the page list",
        remove + "LinkPageToNext(17, -1)",
        remove + "page(45) was last, StreamList::m_nLastPage <- 17",
        "StreamListUpdateT<Elem,Traits>::Flush: LinkPageToNext(17, 73)",
        "StreamListStorageT<Elem,Traits>::LinkPageToNext: Stream, StreamListPage::Load(17) -> { PrevPage=-1, "
        "NextPage=-1, Count=1, BinarySize=28 }",
        "StreamListStorageT<Elem,Traits>::LinkPageToNext: page(17) added to WriteCache",
        "StreamListIteratorT<Elem,Traits>::ResetToFirst: WriteCache, StreamListPage::Load(17) -> { "
        "PrevPage=-1, "
        "NextPage=73, Count=1, BinarySize=28 }",
        "StreamListIteratorT<Elem,Traits>::ResetToFirst(this=" + self + "): page(17), m_nPos <- 0",
        "StreamListIteratorT<Elem,Traits>::Next: WriteCache, StreamListPage::Load(73) -> { PrevPage=17, "
        "NextPage=-1, Count=1, BinarySize=28 }",
        "StreamListIteratorT<Elem,Traits>::Next(this=" + self + "): page(73), m_nPos <- 0",
    };
    EXPECT_EQ(expected, trace);
}

// Links and counts that come from a damaged file or a wrong owner's record are
// refused before anything is written at them or sized by them: the stream keeps
// its size, and an append writes nothing at all.
// A transaction links the last page of a list without reading it again where this
// storage appended and committed that page itself; a page written outside a
// transaction, or committed before the storage was attached anew or before a
// rollback, has its header read and checked as any other.
TEST(StreamLists, ALinkToAPageTheStorageCommittedReadsNothingOfIt)
{
    const auto commitOne = [](Rig& r, int doc) {
        r.storage.BeginTransaction();
        r.Append(doc, 1);
        r.storage.CommitTransaction();
    };
    const std::pair<const char*, std::function<void(Rig&)>> cases[] = {
        {"committed in a transaction", [&](Rig& r) { commitOne(r, 0); }},
        {"written outside one", [](Rig& r) { r.Append(0, 1); }},
        {"committed, then the storage attached anew",
         [&](Rig& r) {
             commitOne(r, 0);
             r.storage.Attach(r.backing.Interface());
         }},
        {"committed, then another list's transaction rolled back",
         [&](Rig& r) {
             commitOne(r, 0);
             List other(&r.storage);
             r.storage.BeginTransaction();
             Update(&other, "test", __LINE__).Add({5, 5});
             r.storage.RollbackTransaction();
         }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        Rig r;
        cases[i].second(r);
        const long long last = r.list.GetLastPage();
        r.backing.Core().m_Log.entries.clear();
        r.storage.BeginTransaction();
        r.Append(1, 1);
        const auto& log = r.backing.Core().m_Log.entries;
        const bool read = std::find(log.begin(), log.end(), "r" + std::to_string(last) + "+20") != log.end();
        EXPECT_EQ(i != 0, read);
        r.storage.CommitTransaction();
        EXPECT_EQ((std::vector<int>{0, 1}), r.Docs());
    }
}

TEST(StreamLists, DamagedLinksAndCountsAreRefusedBeforeUse)
{
    const long long second = kPage1 + 28; // a page of one element follows the first
    const std::string outside = "Stream list file is corrupt: a page position ";
    struct Case
    {
        const char* name;
        std::function<void(Rig&)> damage;
        std::function<void(Rig&)> use;
        std::string message;
        bool untouched; // the bytes stay exactly as they were
    };
    const auto removeAll = [](Rig& r) { r.list.RemoveAll([](const DocPointer&) { return true; }); };
    const auto removeAllInTransaction = [](Rig& r) {
        r.storage.BeginTransaction();
        r.list.RemoveAll([](const DocPointer&) { return true; });
        r.storage.CommitTransaction();
    };
    const auto append = [](Rig& r) { r.Append(9, 1); };
    const auto patch = [](long long at, std::string bytes) {
        return [at, bytes](Rig& r) {
            r.backing.Bytes().replace(static_cast<std::size_t>(at), bytes.size(), bytes);
        };
    };
    const Case cases[] = {
        {"next page far past the end", patch(kPage1 + 8, Le64(1LL << 40)), removeAll,
         outside + "1099511627776 lies outside the file's pages.", false},
        {"next page inside the header", patch(second + 8, Le64(3)), removeAll,
         outside + "3 lies outside the file's pages.", false},
        {"next page below -1", patch(kPage1 + 8, Le64(-7)), removeAllInTransaction,
         outside + "-7 lies outside the file's pages.", true},
        {"next page in the last bytes", patch(kPage1 + 8, Le64(second + 10)), removeAllInTransaction,
         outside + std::to_string(second + 10) + " lies outside the file's pages.", true},
        {"owner's last page past the end", [](Rig& r) { r.list.Restore(2, kPage1, 1LL << 40); }, append,
         outside + "1099511627776 lies outside the file's pages.", true},
        {"element counter at its top", patch(9, Hex("FF FF FF 7F")),
         [](Rig& r) {
             r.storage.Attach(r.backing.Interface());
             r.Append(9, 1);
         },
         "Stream list file is corrupt: a count of 2147483647 elements cannot grow by 1.", true},
        {"owner's count at its top", [](Rig& r) { r.list.Restore(INT32_MAX, kPage1, second); }, append,
         "Stream list file is corrupt: a count of 2147483647 elements cannot grow by 1.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.Append(0, 1);
        r.Append(1, 1);
        c.damage(r);
        const std::string before = r.backing.Bytes();
        EXPECT_EQ(c.message, RaisedText([&] { c.use(r); }));
        EXPECT_EQ(before.size(), r.backing.Bytes().size());
        if (c.untouched) {
            EXPECT_EQ(before, r.backing.Bytes());
        }
    }
}

// A count the owner kept too low stops at zero when removal finds more.
TEST(StreamLists, RemovalNeverTakesACountBelowZero)
{
    Rig r;
    r.Append(0, 3);
    r.list.Restore(1, kPage1, kPage1);
    EXPECT_EQ(3, r.list.RemoveAll([](const DocPointer&) { return true; }));
    EXPECT_EQ(0, r.list.GetCount());
}

// The pages reach the disk before the header calls them consistent: the byte 0 and
// a sync, the pages, a sync, the rest of the header, the byte 1 alone, a sync.
TEST(StreamLists, ChangesWriteTheirPagesAndSyncBeforeTheHeaderSaysConsistent)
{
    const std::vector<std::string> header = {"sync", "w1+8", "w9+4", "w13+4", "w0+1", "sync"};
    const auto expect = [&](std::vector<std::string> middle) {
        std::vector<std::string> all = {"w0+1", "sync"};
        all.insert(all.end(), middle.begin(), middle.end());
        all.insert(all.end(), header.begin(), header.end());
        return all;
    };
    Rig r;
    r.Append(0, 1); // a page of 28 bytes at 17
    r.backing.Core().m_Log.entries.clear();
    r.Append(1, 1); // at 45, linked from 17
    EXPECT_EQ(r.backing.Core().m_Log.entries, expect({"w45+28", "w25+8"}));

    r.storage.BeginTransaction();
    r.Append(2, 1); // at 73
    r.backing.Core().m_Log.entries.clear();
    r.storage.CommitTransaction();
    // The new page's image, then the link of the page before it alone.
    EXPECT_EQ(r.backing.Core().m_Log.entries, expect({"w73+28", "w53+8"}));

    r.backing.Core().m_Log.entries.clear();
    r.list.RemoveAll([](const DocPointer& d) { return d.doc == 1; });
    std::vector<std::string> writes;
    for (const std::string& entry : r.backing.Core().m_Log.entries)
        if (entry[0] != 'r')
            writes.push_back(entry);
    EXPECT_EQ(writes, expect({"w25+8", "w73+8"}));
}

TEST(StreamLists, AWrongSignatureIsRefused)
{
    Rig r;
    r.backing.Bytes()[13] = 'X';
    Storage storage(&r.traits);
    EXPECT_EQ("bad signature", RaisedText([&] { storage.Attach(r.backing.Interface()); }));
}

} // namespace
