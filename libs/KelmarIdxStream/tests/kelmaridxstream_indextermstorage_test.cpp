#include "kelmaridxstream_TermSupport.h"

#include "core/kelmaridxstream_indexjournal.h"
#include "indexing/kelmaridxstream_descriptorkeys.h"
#include "indexing/kelmaridxstream_flattable.h"
#include "indexing/kelmaridxstream_indextermstorage.h"

#include <KelmarIdxStream_DescriptorCursors.h>

#include <Holdwell_RefPtr.h>

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::Transaction;

struct StorageFixture : TermFixture
{
    KelmarIdxStream::IndexTermStoragePtr storage = KelmarIdxStream::CreateIndexTermStorage();
    KelmarDoc::DocumentPtr document = NewDocument(u"1");

    explicit StorageFixture(unsigned long language = 1033) : TermFixture(language)
    {
        storage->SetIndex(index);
    }

    void Add(const Holdwell::AutoPtrC<KelmarDoc::Block>& block, const char16_t* section,
             const char16_t* value, int adjacency = 0, const char16_t* path = u"/AKTE/TI",
             bool reliable = true)
    {
        AddTo(*storage, block, section, value, adjacency, path, reliable);
    }
    void Add(const char16_t* section, const char16_t* value, int adjacency = 0)
    {
        Add(document->GetRootBlock(), section, value, adjacency);
    }
    // Runs the additions in a committed transaction, so that the descriptors have
    // stored their doc pointers.
    template <class F>
    void Committed(F add)
    {
        const Holdwell::RefPtr<Transaction> t(new Transaction(index));
        add();
        t->Commit();
    }
    // The index closed and opened on the folder's files.
    void OpenOnFiles(const KelmarTest::TemporaryFolder& folder, KelmarDoc::LocalIndexOpenModeEnum mode)
    {
        index->Close();
        index->OpenFile(Wide(folder.Path("Terms").string()), mode,
                        Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), String(u"Terms@Test"),
                        String(u"Main"));
    }
    int RelativePos(const KelmarDoc::DocumentPtr& doc, const Holdwell::AutoPtrC<KelmarDoc::Block>& block)
    {
        KelmarIdxStream::BlockInfoPtr info;
        EXPECT_TRUE(index->FindBlockInfo(doc->GetKey(), block->GetKey(), info));
        return info.IsNull() ? -1 : info->GetRelativePos();
    }
};

TEST(IndexTermStorage, AValueBecomesAChainOfNestedDescriptorsWithTheDocPointerOnTheLeaf)
{
    struct Case
    {
        const char16_t* section;
        const char16_t* value;
        const char* tree;
        int byID; // DescriptorsByID entries: one per new descriptor, parents and leaves
    };
    const Case cases[] = {
        {u"HI", u"A / B / 3", "count 1\nA t0 n1\n  B t0 n1\n    3 t2 n0 1:1@0\n", 3},
        {u"HI", u"A//2", "count 1\nA t0 n1\n  2 t2 n0 1:1@0\n", 2},
        {u"HI", u" / // ", "no section", 0},
        {u"HI", u"7", "count 1\n7 t2 n0 1:1@0\n", 1},
        {u"TI", u"A / B", "count 1\nA / B t0 n0 1:1@0\n", 1},
        {u"TI", u"", "no section", 0},
        {u"TI", u"  \t ", "no section", 0},
        // A time range keeps its delimiters and blanks.
        {u"DT", u"1900/1950 x", "count 1\n1900/1950 x t4 n0 1:1@0\n", 1},
    };
    for (const Case& c : cases) {
        StorageFixture f;
        f.Committed([&] { f.Add(c.section, c.value); });
        EXPECT_EQ(f.Tree(c.section), c.tree) << Text(String(c.value));
        EXPECT_EQ(f.Impl().GetDescriptorsByID().GetCount(), c.byID) << Text(String(c.value));
        const bool stored = std::string(c.tree) != "no section";
        EXPECT_EQ(f.Impl().GetDocInfos()->GetCount(), stored ? 1 : 0) << Text(String(c.value));
        EXPECT_EQ(f.Impl().GetZones().GetCount(), stored ? 1 : 0) << Text(String(c.value));
    }
}

TEST(IndexTermStorage, ASecondChainSharesItsParentsAndRaisesTheirNestedCounts)
{
    StorageFixture f;
    f.Committed([&] {
        f.Add(u"HI", u"A / B / 3");
        f.Add(u"HI", u"A / B / 4", 1);
        f.Add(u"HI", u"A / 5", 2);
        f.Add(u"HI", u"C / 6", 3);
    });
    EXPECT_EQ(f.Tree(u"HI"), "count 2\n"
                             "A t0 n2\n"
                             "  B t0 n2\n"
                             "    3 t2 n0 1:1@0\n"
                             "    4 t2 n0 1:1@1\n"
                             "  5 t2 n0 1:1@2\n"
                             "C t0 n1\n"
                             "  6 t2 n0 1:1@3\n");
    // Every descriptor is found by its ID; IDs run on from the list's last.
    EXPECT_EQ(f.Impl().GetDescriptorsByID().GetCount(), 7);
    EXPECT_EQ(f.Impl().GetDescriptors().GetTraits()->GetLastID(), 7);
}

TEST(IndexTermStorage, OccurrencesReuseTheirElementsAndBlocksArePlacedInTheOrderTheyArrive)
{
    StorageFixture f;
    const KelmarDoc::BlockPtr first = f.NewChild(f.document, u"2");
    const KelmarDoc::BlockPtr second = f.NewChild(f.document, u"3");
    const KelmarDoc::DocumentPtr other = f.NewDocument(u"9");
    f.Committed([&] {
        f.Add(u"TI", u"Abbey");
        f.Add(f.document->GetRootBlock(), u"TI", u"Abbey", 4);
        f.Add(second, u"TI", u"Abbey", 1, u"/AKTE/FILE/TI");
        f.Add(first, u"TI", u"Bridge", 2, u"/AKTE/FILE/TI");
        f.Add(first, u"TI", u"Abbey", 3, u"/AKTE/FILE/TI");
    });
    f.Committed([&] { f.Add(other->GetRootBlock(), u"TI", u"Crown", 5); });

    EXPECT_EQ(f.Tree(u"TI"), "count 3\n"
                             "Abbey t0 n0 1:1@0 1:1@4 1:2@1 1:3@3\n"
                             "Bridge t0 n0 1:3@2\n"
                             "Crown t0 n0 2:4@5\n");
    EXPECT_EQ(f.RelativePos(f.document, f.document->GetRootBlock()), 0);
    EXPECT_EQ(f.RelativePos(f.document, second), 1);
    EXPECT_EQ(f.RelativePos(f.document, first), 2);
    EXPECT_EQ(f.RelativePos(other, other->GetRootBlock()), 0);

    IndexImpl& x = f.Impl();
    EXPECT_EQ(x.GetDocInfos()->GetCount(), 2);
    EXPECT_EQ(x.GetDocInfosByID().GetCount(), 2);
    EXPECT_EQ(x.GetBlockInfos()->GetCount(), 4);
    EXPECT_EQ(x.GetBlockInfosByID().GetCount(), 4);
    EXPECT_EQ(x.GetZones().GetCount(), 2);
    EXPECT_EQ(x.GetZonesByID().GetCount(), 2);
    // One pair per document and descriptor.
    EXPECT_EQ(x.GetDescriptorsByDocInfoID().GetCount(), 3);
    KelmarIdxStream::ZonePtr zone;
    ASSERT_TRUE(f.index->FindZoneByTermPath(String(u"/AKTE/FILE/TI"), zone));
    EXPECT_EQ(zone->GetID(), 2);
    EXPECT_EQ(Text(zone->GetTagDisplayLabel()), "Label");
}

// While the definitions are held (a document being indexed), terms of blocks taken
// in turn, of the root and of two children, and then, held anew, of another
// document, are filed under their own blocks, as without holding.
TEST(IndexTermStorage, TermsOfBlocksInTurnWhileTheDefinitionsAreHeldGoToTheirOwnBlocks)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        StorageFixture f;
        const KelmarDoc::BlockPtr first = f.NewChild(f.document, u"2");
        const KelmarDoc::BlockPtr second = f.NewChild(f.document, u"3");
        const KelmarDoc::DocumentPtr other = f.NewDocument(u"9");
        const KelmarDoc::BlockPtr otherChild = f.NewChild(other, u"4");
        auto& storage = dynamic_cast<KelmarIdxStream::IndexTermStorage&>(*f.storage);
        f.Committed([&] {
            storage.HoldDefinitions(held);
            f.Add(u"TI", u"Abbey");
            f.Add(first, u"TI", u"Bridge", 1, u"/AKTE/FILE/TI");
            f.Add(f.document->GetRootBlock(), u"TI", u"Crown", 2);
            f.Add(second, u"TI", u"Abbey", 3, u"/AKTE/FILE/TI");
            f.Add(first, u"TI", u"Crown", 4, u"/AKTE/FILE/TI");
            storage.HoldDefinitions(false);
            storage.HoldDefinitions(held);
            f.Add(otherChild, u"TI", u"Bridge", 5, u"/AKTE/FILE/TI");
            f.Add(other->GetRootBlock(), u"TI", u"Abbey", 6);
            storage.HoldDefinitions(false);
        });
        EXPECT_EQ(f.Tree(u"TI"), "count 3\n"
                                 "Abbey t0 n0 1:1@0 1:3@3 2:5@6\n"
                                 "Bridge t0 n0 1:2@1 2:4@5\n"
                                 "Crown t0 n0 1:1@2 1:2@4\n");
        EXPECT_EQ(f.RelativePos(f.document, first), 1);
        EXPECT_EQ(f.RelativePos(f.document, second), 2);
        EXPECT_EQ(f.RelativePos(other, otherChild), 0);
        EXPECT_EQ(f.RelativePos(other, other->GetRootBlock()), 1);
    }
}

// The doc pointers of the descriptors at the top of a section, one line each:
// "<term> <docinfo>:<block>:<zone>@<adjacency> ...".
std::string Pointers(const StorageFixture& f, const char16_t* sectionID)
{
    const auto section = f.index->FindSection(KelmarIdx::SectionSpec(f.IndexSection(sectionID), 1033));
    if (section.IsNull())
        return "no section";
    std::string text;
    for (const auto cursor = section->GetDescriptorsBegin(); !cursor->AtEnd(); cursor->MoveNext(1)) {
        const auto d = cursor->PeekDescriptor();
        DescriptorPtr descriptor;
        Holdwell::TryQueryInterface(descriptor, d);
        text += Text(d->GetTermUnitText());
        KelmarIdxStream::DocPointer buffer[50];
        const int n = KelmarIdxStream::CreateDocPointerCursor(f.index.Get(), descriptor, false)
                          ->GetNextElements(buffer, 50);
        for (int i = 0; i < n; ++i) {
            // A packed record: its fields are copied out before use.
            const int docInfo = buffer[i].DocInfoID;
            const int block = buffer[i].BlockInfoID;
            const int zone = buffer[i].ZoneID;
            const int adjacency = buffer[i].TermAdjacency;
            text += " " + std::to_string(docInfo) + ":" + std::to_string(block) + ":" + std::to_string(zone) +
                    "@" + std::to_string(adjacency);
        }
        text += "\n";
    }
    return text;
}

// While the definitions are held, a term of the section, block and term path of the
// last one takes the IDs found for that one while its lists stand. Whatever came
// between (a term of another block, term path, section or document, a new term, the
// document taken out), the terms are filed as where nothing is held.
TEST(IndexTermStorage, ATermLikeTheLastIsFiledAsAnyWhateverCameBetween)
{
    struct Case
    {
        const char* what;
        std::function<void(StorageFixture&, const KelmarDoc::BlockPtr&, const KelmarDoc::DocumentPtr&)>
            between;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing", [](auto&, auto&, auto&) {}, "Abbey 1:1:1@0 1:1:1@1 1:1:1@2 1:1:1@3\n"},
        {"another block", [](auto& f, auto& child, auto&) { f.Add(child, u"TI", u"Abbey", 9); },
         "Abbey 1:1:1@0 1:1:1@1 1:2:1@9 1:1:1@2 1:1:1@3\n"},
        {"another term path",
         [](auto& f, auto&, auto&) {
             f.Add(f.document->GetRootBlock(), u"TI", u"Abbey", 9, u"/AKTE/FILE/TI");
         },
         "Abbey 1:1:1@0 1:1:1@1 1:1:2@9 1:1:1@2 1:1:1@3\n"},
        {"another section", [](auto& f, auto&, auto&) { f.Add(u"SIG", u"Abbey", 9); },
         "Abbey 1:1:1@0 1:1:1@1 1:1:1@2 1:1:1@3\n"},
        {"another document",
         [](auto& f, auto&, auto& other) { f.Add(other->GetRootBlock(), u"TI", u"Abbey", 9); },
         "Abbey 1:1:1@0 1:1:1@1 2:2:1@9 1:1:1@2 1:1:1@3\n"},
        // The second term of each takes the IDs the first one found or made.
        {"another block, twice",
         [](auto& f, auto& child, auto&) {
             f.Add(child, u"TI", u"Abbey", 9);
             f.Add(child, u"TI", u"Abbey", 10);
         },
         "Abbey 1:1:1@0 1:1:1@1 1:2:1@9 1:2:1@10 1:1:1@2 1:1:1@3\n"},
        {"another term path, twice",
         [](auto& f, auto&, auto&) {
             f.Add(f.document->GetRootBlock(), u"TI", u"Abbey", 9, u"/AKTE/FILE/TI");
             f.Add(f.document->GetRootBlock(), u"TI", u"Abbey", 10, u"/AKTE/FILE/TI");
         },
         "Abbey 1:1:1@0 1:1:1@1 1:1:2@9 1:1:2@10 1:1:1@2 1:1:1@3\n"},
        {"another document, twice",
         [](auto& f, auto&, auto& other) {
             f.Add(other->GetRootBlock(), u"TI", u"Abbey", 9);
             f.Add(other->GetRootBlock(), u"TI", u"Abbey", 10);
         },
         "Abbey 1:1:1@0 1:1:1@1 2:2:1@9 2:2:1@10 1:1:1@2 1:1:1@3\n"},
        {"a new term, then a known one",
         [](auto& f, auto&, auto& other) {
             f.Add(other->GetRootBlock(), u"TI", u"Crown", 9);
             f.Add(other->GetRootBlock(), u"TI", u"Abbey", 10);
         },
         "Abbey 1:1:1@0 1:1:1@1 2:2:1@10 1:1:1@2 1:1:1@3\nCrown 2:2:1@9\n"},
        {"a new term", [](auto& f, auto&, auto&) { f.Add(u"TI", u"Crown", 9); },
         "Abbey 1:1:1@0 1:1:1@1 1:1:1@2 1:1:1@3\nCrown 1:1:1@9\n"},
        {"the document taken out",
         [](auto& f, auto&, auto&) { f.index->RemoveDocument(f.document->GetKey()); },
         "Abbey 2:2:1@2 2:2:1@3\n"},
    };
    for (const Case& c : cases) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (held ? ", held" : ", not held"));
            StorageFixture f;
            const KelmarDoc::BlockPtr child = f.NewChild(f.document, u"2");
            const KelmarDoc::DocumentPtr other = f.NewDocument(u"5");
            auto& storage = dynamic_cast<KelmarIdxStream::IndexTermStorage&>(*f.storage);
            f.Committed([&] {
                storage.HoldDefinitions(held);
                f.Add(u"TI", u"Abbey", 0);
                f.Add(u"TI", u"Abbey", 1);
                c.between(f, child, other);
                f.Add(u"TI", u"Abbey", 2);
                f.Add(u"TI", u"Abbey", 3);
                storage.HoldDefinitions(false);
            });
            EXPECT_EQ(Pointers(f, u"TI"), c.expected);
        }
    }
}

// A term met again takes its doc pointer however the list changed in between: a
// commit, a rollback, the document taken out, or no transaction at all.
TEST(IndexTermStorage, ATermMetAgainTakesItsDocPointerAfterCommitsRollbacksAndRemovals)
{
    StorageFixture f;
    f.Committed([&] {
        f.Add(u"TI", u"Abbey");
        f.Add(u"TI", u"Abbey", 1);
    });
    {
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        f.Add(u"TI", u"Abbey", 2);
        t->Rollback();
    }
    f.Committed([&] {
        f.Add(u"TI", u"Abbey", 3);
        f.Add(u"TI", u"Abbey", 4);
    });
    EXPECT_EQ(f.Tree(u"TI"), "count 1\nAbbey t0 n0 1:1@0 1:1@1 1:1@3 1:1@4\n");
    f.Add(u"TI", u"Crown", 5);
    f.Add(u"TI", u"Crown", 6);
    EXPECT_EQ(f.Tree(u"TI"), "count 2\nAbbey t0 n0 1:1@0 1:1@1 1:1@3 1:1@4\nCrown t0 n0 1:1@5 1:1@6\n");
    f.Committed([&] {
        f.Add(u"TI", u"Abbey", 7);
        f.index->RemoveDocument(f.document->GetKey());
        f.Add(u"TI", u"Abbey", 8);
        f.Add(u"TI", u"Crown", 9);
    });
    EXPECT_EQ(f.Tree(u"TI"), "count 2\nAbbey t0 n0 2:2@8\nCrown t0 n0 2:2@9\n");
}

// On files, a leaf met again in a later transaction is rewritten where its node lies;
// whatever moved the list's nodes in between (a rollback, a commit that failed and was
// undone, the index opened again) sends it back to a search. The index reads the
// rewritten leaf at once and from its files after the journaled commit.
TEST(IndexTermStorage, ALeafMetInALaterTransactionTakesItsDocPointerWhateverMovedTheList)
{
    StorageFixture f;
    KelmarTest::TemporaryFolder folder("kelmaridxstream-leaves");
    const auto open = [&](KelmarDoc::LocalIndexOpenModeEnum mode) { f.OpenOnFiles(folder, mode); };
    open(KelmarDoc::liomCreate);
    f.storage->SetIndex(f.index);
    f.Committed([&] {
        f.Add(u"TI", u"Abbey");
        f.Add(u"TI", u"Crown", 1);
    });
    f.Committed([&] { f.Add(u"TI", u"Abbey", 2); });
    const std::string two = "count 2\nAbbey t0 n0 1:1@0 1:1@2\nCrown t0 n0 1:1@1\n";
    EXPECT_EQ(two, f.Tree(u"TI"));
    // A new leaf rolled back lay past the file's end: met again, it is searched for.
    {
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        f.Add(u"TI", u"Abbey", 3);
        f.Add(u"TI", u"Burg", 3);
        t->Rollback();
    }
    EXPECT_EQ(two, f.Tree(u"TI"));
    f.Committed([&] {
        f.Add(u"TI", u"Burg", 4);
        f.Add(u"TI", u"Abbey", 4);
    });
    const std::string three = "count 3\nAbbey t0 n0 1:1@0 1:1@2 1:1@4\nBurg t0 n0 1:1@4\nCrown t0 n0 1:1@1\n";
    EXPECT_EQ(three, f.Tree(u"TI"));
    {
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        f.Add(u"TI", u"Dom", 5);
        f.Add(u"TI", u"Abbey", 5);
        KelmarIdxStream::Private::SetCommitFailForTests(KelmarIdxStream::Private::GetCommitWriteCount() + 1);
        EXPECT_ANY_THROW(t->Commit());
        KelmarIdxStream::Private::SetCommitFailForTests(0);
    }
    EXPECT_EQ(three, f.Tree(u"TI"));
    f.Committed([&] {
        f.Add(u"TI", u"Dom", 6);
        f.Add(u"TI", u"Crown", 6);
        f.Add(u"TI", u"Abbey", 7);
    });
    const std::string four = "count 4\nAbbey t0 n0 1:1@0 1:1@2 1:1@4 1:1@7\nBurg t0 n0 1:1@4\nCrown t0 n0 "
                             "1:1@1 1:1@6\nDom t0 n0 1:1@6\n";
    EXPECT_EQ(four, f.Tree(u"TI"));
    open(KelmarDoc::liomOpen);
    EXPECT_EQ(four, f.Tree(u"TI"));
    f.Committed([&] { f.Add(u"TI", u"Abbey", 8); });
    f.Committed([&] { f.Add(u"TI", u"Abbey", 9); });
    open(KelmarDoc::liomOpen);
    EXPECT_EQ("count 4\nAbbey t0 n0 1:1@0 1:1@2 1:1@4 1:1@7 1:1@8 1:1@9\nBurg t0 n0 1:1@4\nCrown t0 n0 1:1@1 "
              "1:1@6\nDom t0 n0 1:1@6\n",
              f.Tree(u"TI"));
    EXPECT_NO_THROW(f.Impl().GetDescriptors().CheckInvariants("Descriptors"));
}

// A leaf the storage wrote is kept past the commit that followed and rewritten in the
// next transaction as that commit left it; whatever else changed the list in between
// (another writer's commit, its rollback, a document taken out, another element put
// where the leaf's record lies) has it read from the list again. Abbey holds doc
// pointers of two documents, so that it stays when one of them is taken out.
TEST(IndexTermStorage, ALeafKeptPastItsCommitIsTakenOnlyWhenNothingElseChangedTheList)
{
    struct Case
    {
        const char* name;
        void (*between)(StorageFixture& f, KelmarIdxStream::IIndexTermStorage& other);
        const char* tree;
    };
    const Case cases[] = {
        {"nothing", [](StorageFixture&, KelmarIdxStream::IIndexTermStorage&) {},
         "count 2\nAbbey t0 n0 1:1@0 2:2@0 1:1@3\nCrown t0 n0 1:1@1 1:1@4\n"},
        {"another writer's commit",
         [](StorageFixture& f, KelmarIdxStream::IIndexTermStorage& other) {
             f.Committed(
                 [&] { f.AddTo(other, f.document->GetRootBlock(), u"TI", u"Abbey", 2, u"/AKTE/TI", true); });
         },
         "count 2\nAbbey t0 n0 1:1@0 2:2@0 1:1@2 1:1@3\nCrown t0 n0 1:1@1 1:1@4\n"},
        {"another writer's rollback",
         [](StorageFixture& f, KelmarIdxStream::IIndexTermStorage& other) {
             const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
             f.AddTo(other, f.document->GetRootBlock(), u"TI", u"Abbey", 2, u"/AKTE/TI", true);
             t->Rollback();
         },
         "count 2\nAbbey t0 n0 1:1@0 2:2@0 1:1@3\nCrown t0 n0 1:1@1 1:1@4\n"},
        {"the document taken out",
         [](StorageFixture& f, KelmarIdxStream::IIndexTermStorage&) {
             f.Committed([&] { f.index->RemoveDocument(f.document->GetKey()); });
         },
         "count 2\nAbbey t0 n0 2:2@0 3:3@3\nCrown t0 n0 3:3@4\n"},
        {"another element in the leaf's place",
         [](StorageFixture& f, KelmarIdxStream::IIndexTermStorage&) {
             // A copy of Abbey's descriptor that lets go of the second document, put
             // under its key where its record lies (the record does not grow).
             auto& list = f.Impl().GetDescriptors();
             const auto* traits = list.GetTraits();
             Textura::StringT<char> content;
             traits->WriteElement(content, list.GetFirst().GetElement());
             KelmarIdxStream::DescriptorPtr copy;
             traits->ReadElement(content, copy);
             f.Committed([&] {
                 copy->RemoveDocument(2);
                 list.Insert(traits->GetElementKey(copy), copy);
             });
         },
         "count 2\nAbbey t0 n0 1:1@0 1:1@3\nCrown t0 n0 1:1@1 1:1@4\n"},
    };
    for (const Case& c : cases) {
        StorageFixture f;
        KelmarTest::TemporaryFolder folder("kelmaridxstream-kept-leaves");
        f.OpenOnFiles(folder, KelmarDoc::liomCreate);
        f.storage->SetIndex(f.index);
        const KelmarIdxStream::IndexTermStoragePtr other = KelmarIdxStream::CreateIndexTermStorage();
        other->SetIndex(f.index);
        const KelmarDoc::DocumentPtr second = f.NewDocument(u"2");
        f.Committed([&] {
            f.Add(u"TI", u"Abbey");
            f.Add(u"TI", u"Crown", 1);
            f.Add(second->GetRootBlock(), u"TI", u"Abbey");
        });
        c.between(f, *other);
        f.Committed([&] {
            f.Add(u"TI", u"Abbey", 3);
            f.Add(u"TI", u"Crown", 4);
        });
        EXPECT_EQ(f.Tree(u"TI"), c.tree) << c.name;
        f.OpenOnFiles(folder, KelmarDoc::liomOpen);
        EXPECT_EQ(f.Tree(u"TI"), c.tree) << c.name;
    }
}

// The files of a family's folder by name, the time of the last commit in each list
// file's head (8 bytes from offset 1) masked.
std::map<std::string, std::string> MaskedFiles(const KelmarTest::TemporaryFolder& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root())) {
        std::string bytes = KelmarTest::ReadFile(entry.path());
        if (entry.path().extension() != ".IndexInfo" && bytes.size() > 9)
            bytes.replace(1, 8, 8, '\0');
        files[entry.path().filename().string()] = bytes;
    }
    return files;
}

void ExpectSameFiles(const std::map<std::string, std::string>& expected,
                     const std::map<std::string, std::string>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (const auto& [name, bytes] : expected) {
        ASSERT_EQ(1u, actual.count(name)) << name;
        EXPECT_TRUE(bytes == actual.at(name)) << name;
    }
}

// Inside a transaction the index holds the doc pointers the storage gives its
// descriptors, and the storage the rewrites of the nodes of kept leaves met again,
// until the commit (or rollback, or another writer) needs them: the same
// stream of terms leaves the same files, byte for byte but their time stamps, and the
// same trees, as when each doc pointer and each rewrite is made at once. The stream
// mixes what could tell the two apart: words met again in one transaction and in the
// next (queued and kept leaves), texts of one key ("Abbey", "abbey"), nested and
// alphanumeric sections, child blocks, an unreliable term, another writer in the
// transaction, a nested transaction, a rollback, a document taken out and terms
// outside any transaction.
TEST(IndexTermStorage, HeldDocPointersAndRewritesLeaveTheFilesAndTreesOfChangesMadeAtOnce)
{
    struct Built
    {
        std::string trees;
        std::map<std::string, std::string> files;
    };
    const auto build = [](bool held) {
        StorageFixture f;
        KelmarTest::TemporaryFolder folder("kelmaridxstream-held");
        f.OpenOnFiles(folder, KelmarDoc::liomCreate);
        f.storage->SetIndex(f.index);
        f.Impl().SetHoldsDocPointers(held);
        const KelmarIdxStream::IndexTermStoragePtr other = KelmarIdxStream::CreateIndexTermStorage();
        other->SetIndex(f.index);
        const char16_t* words[] = {u"Abbey", u"abbey", u"Crown", u"Dom",   u"Erker", u"Burg",
                                   u"Chor",  u"Apse",  u"Nave",  u"Tower", u"Crypt"};
        const char16_t* numbers[] = {u"1", u"1/2", u"1/2/3", u"4/2", u"5"};
        int next = 1;
        const auto document = [&](int t, int d) {
            const std::u16string key =
                std::u16string(u"D") + char16_t(u'A' + next++ % 26) + char16_t(u'a' + (t * 8 + d) % 26);
            const KelmarDoc::DocumentPtr doc = f.NewDocument(key.c_str());
            const Holdwell::AutoPtrC<KelmarDoc::Block> root = doc->GetRootBlock();
            for (int w = 0; w < 9; ++w)
                f.Add(root, u"TI", words[(t * 7 + d * 3 + w * w) % 11], w, u"/AKTE/TI", (t + w) % 5 != 3);
            f.Add(root, u"HI", numbers[(t + d) % 5], 0, u"/AKTE/HI", true);
            f.Add(root, u"SIG", words[(t + 2 * d) % 11]);
            if (d % 3 == 1) {
                const Holdwell::AutoPtrC<KelmarDoc::Block> child = f.NewChild(doc, key.c_str());
                for (int w = 0; w < 4; ++w)
                    f.Add(child, u"TI", words[(d + w * 5) % 11], w, u"/AKTE/FILE/TI", true);
            }
            return doc;
        };
        for (int t = 0; t < 6; ++t) {
            const Holdwell::RefPtr<Transaction> transaction(new Transaction(f.index));
            KelmarDoc::DocumentPtr first;
            for (int d = 0; d < 6; ++d) {
                if (t == 3 && d == 2) {
                    const Holdwell::RefPtr<Transaction> nested(new Transaction(f.index));
                    document(t, d);
                    nested->Commit();
                    continue;
                }
                const KelmarDoc::DocumentPtr doc = document(t, d);
                if (d == 0)
                    first = doc;
                // Another writer meets the transaction's words in the same document.
                if (t == 1 && d % 2 == 1)
                    for (int w = 0; w < 3; ++w)
                        f.AddTo(*other, doc->GetRootBlock(), u"TI", words[(d + w) % 11], 20 + w, u"/AKTE/TI",
                                true);
            }
            if (t == 4)
                f.index->RemoveDocument(first->GetKey());
            if (t == 2)
                transaction->Rollback();
            else
                transaction->Commit();
        }
        document(9, 0);
        Built built;
        for (const char16_t* section : {u"TI", u"HI", u"SIG"})
            built.trees += f.Tree(section);
        f.index->Close();
        built.files = MaskedFiles(folder);
        return built;
    };
    const Built atOnce = build(false);
    const Built held = build(true);
    EXPECT_EQ(atOnce.trees, held.trees);
    EXPECT_NE(atOnce.trees.find("Crown t0 n0 "), std::string::npos) << atOnce.trees;
    ExpectSameFiles(atOnce.files, held.files);
}

// A transaction that holds more doc pointers than the index keeps at once has them
// filed as they reach the bound, each descriptor's in the order they came: the files
// are those of doc pointers given at once.
TEST(IndexTermStorage, DocPointersPastTheBoundOfThoseHeldAreFiledInTheirOrder)
{
    const auto build = [](bool held) {
        StorageFixture f;
        KelmarTest::TemporaryFolder folder("kelmaridxstream-held-bound");
        f.OpenOnFiles(folder, KelmarDoc::liomCreate);
        f.storage->SetIndex(f.index);
        f.Impl().SetHoldsDocPointers(held);
        const char16_t* words[] = {u"Abbey", u"Crown", u"Dom", u"Erker", u"Burg", u"Chor", u"Apse"};
        const int count = static_cast<int>(KelmarIdxStream::IndexImpl::kMostHeldDocPointers) + 1000;
        f.Committed([&] {
            for (int i = 0; i < count; ++i)
                f.Add(u"TI", words[(i * 5 + i / 7) % 7], i);
        });
        f.index->Close();
        return MaskedFiles(folder);
    };
    ExpectSameFiles(build(false), build(true));
}

// What a family holds after two committed transactions, with the doc pointers held
// or given at once: "Abbey", "Crown", "Dom" and "Burg" in the first, then `second`
// (the fixture and the words), the tree of "TI" taken before the family closes.
struct HeldTwice
{
    std::string tree;
    std::map<std::string, std::string> files;
};
template <class Second>
HeldTwice BuildTwoTransactions(const char* folderName, bool held, Second&& second)
{
    StorageFixture f;
    KelmarTest::TemporaryFolder folder(folderName);
    f.OpenOnFiles(folder, KelmarDoc::liomCreate);
    f.storage->SetIndex(f.index);
    f.Impl().SetHoldsDocPointers(held);
    const char16_t* words[] = {u"Abbey", u"Crown", u"Dom", u"Burg"};
    f.Committed([&] {
        for (int i = 0; i < 4; ++i)
            f.Add(u"TI", words[i], i);
    });
    f.Committed([&] { second(f, words); });
    HeldTwice built{f.Tree(u"TI"), {}};
    f.index->Close();
    built.files = MaskedFiles(folder);
    return built;
}

// A writer other than a term storage that changes the Descriptors list inside the
// transaction (a descriptor removed, as a candidate index's filter does) finds the
// held rewrites made and the held doc pointers filed before its change: the
// transaction commits what changes made at once commit, the removed word and the
// words met again after the removal among them.
TEST(IndexTermStorage, AnotherWriterOfTheDescriptorsListFindsWhatIsHeldMadeBeforeItsChange)
{
    const auto build = [](bool held) {
        return BuildTwoTransactions("kelmaridxstream-held-other", held, [](StorageFixture& f, auto& words) {
            // Kept leaves met again: their rewrites and doc pointers held.
            for (int i = 0; i < 4; ++i)
                f.Add(u"TI", words[i], 10 + i);
            const auto section = f.index->FindSection(KelmarIdx::SectionSpec(f.IndexSection(u"TI"), 1033));
            Holdwell::CoPtr<KelmarIdx::IDescriptor> crown;
            ASSERT_TRUE(section->FindDescriptor(KelmarIdx::TermUnit(String(u"Crown"), KelmarDef::ttText),
                                                KelmarIdx::ccCaseSensitive, false, crown, false));
            f.index->RemoveDecriptor(crown);
            for (int i = 0; i < 4; ++i)
                f.Add(u"TI", words[i], 20 + i);
        });
    };
    const HeldTwice atOnce = build(false);
    EXPECT_EQ(atOnce.tree, "count 4\nAbbey t0 n0 1:1@0 1:1@10 1:1@20\nBurg t0 n0 1:1@3 1:1@13 1:1@23\n"
                           "Crown t0 n0 1:1@21\nDom t0 n0 1:1@2 1:1@12 1:1@22\n");
    const HeldTwice held = build(true);
    EXPECT_EQ(atOnce.tree, held.tree);
    ExpectSameFiles(atOnce.files, held.files);
}

// A node whose rewrite is held may move before it is made, by a change of the
// holder's own (a node taken out moves the list's layout): the rewrite then finds
// it by a search and gives it the kept leaf, and the files are those of changes made
// at once.
TEST(IndexTermStorage, AHeldRewriteOfANodeThatMovedMeanwhileFindsItBySearch)
{
    const auto build = [](bool held) {
        return BuildTwoTransactions("kelmaridxstream-held-moved", held, [](StorageFixture& f, auto& words) {
            for (int i = 0; i < 3; ++i)
                f.Add(u"TI", words[i], 10 + i);
            const auto section = f.index->FindSection(KelmarIdx::SectionSpec(f.IndexSection(u"TI"), 1033));
            Holdwell::CoPtr<KelmarIdx::IDescriptor> found;
            ASSERT_TRUE(section->FindDescriptor(KelmarIdx::TermUnit(String(u"Burg"), KelmarDef::ttText),
                                                KelmarIdx::ccCaseSensitive, false, found, false));
            DescriptorPtr burg;
            Holdwell::TryQueryInterface(burg, found);
            auto& descriptors = f.Impl().GetDescriptors();
            const IndexImpl::HeldWriter own(f.Impl());
            EXPECT_TRUE(descriptors.Remove(descriptors.GetTraits()->GetElementKey(burg)));
        });
    };
    const HeldTwice atOnce = build(false);
    EXPECT_EQ(atOnce.tree,
              "count 4\nAbbey t0 n0 1:1@0 1:1@10\nCrown t0 n0 1:1@1 1:1@11\nDom t0 n0 1:1@2 1:1@12\n");
    const HeldTwice held = build(true);
    EXPECT_EQ(atOnce.tree, held.tree);
    ExpectSameFiles(atOnce.files, held.files);
}

// A failure while the held doc pointers are filed (out of memory for a descriptor's
// pending ones) fails the commit and loses nothing: done again, the commit ends as
// with doc pointers given at once. Where the term storage goes while the failure
// lasts, the transaction has lost them: its commit and pulse fail naming the
// failure, its rollback leaves the files as they were before it, and the next
// transaction commits as if nothing had happened.
TEST(IndexTermStorage, AFailureToFileHeldDocPointersFailsTheCommitAndLosesNothingStored)
{
    const char16_t* words[] = {u"Abbey", u"Crown", u"Dom", u"Burg", u"Chor"};
    const auto terms = [&](StorageFixture& f, int from) {
        for (int i = 0; i < 12; ++i)
            f.Add(u"TI", words[(from + i) % 5], from + i);
    };
    // Two transactions; where `failing`, the second's filing fails at an entry.
    const auto build = [&](KelmarTest::TemporaryFolder& folder, bool held, std::size_t failAt,
                           bool storageGoes) {
        StorageFixture f;
        f.OpenOnFiles(folder, KelmarDoc::liomCreate);
        f.storage->SetIndex(f.index);
        f.Impl().SetHoldsDocPointers(held);
        f.Committed([&] { terms(f, 0); });
        const std::map<std::string, std::string> before = MaskedFiles(folder);
        const std::string treeBefore = f.Tree(u"TI");
        {
            const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
            terms(f, 100);
            KelmarIdxStream::Private::SetHeldFilingFailForTests(failAt);
            if (failAt > 0) {
                EXPECT_THROW(t->Commit(), std::bad_alloc);
            }
            if (storageGoes) {
                f.storage = KelmarIdxStream::CreateIndexTermStorage();
                KelmarIdxStream::Private::SetHeldFilingFailForTests(0);
                const std::function<void()> steps[] = {[&] { t->Pulse(); }, [&] { t->Commit(); }};
                for (const auto& step : steps) {
                    const std::string raised = KelmarTest::RaisedText(step);
                    EXPECT_NE(std::string::npos, raised.find("lost doc pointers")) << raised;
                    EXPECT_NE(std::string::npos, raised.find("bad_alloc")) << raised;
                }
                t->Rollback();
                EXPECT_EQ(treeBefore, f.Tree(u"TI"));
                ExpectSameFiles(before, MaskedFiles(folder));
                f.storage->SetIndex(f.index);
                f.Committed([&] { terms(f, 100); });
            } else {
                KelmarIdxStream::Private::SetHeldFilingFailForTests(0);
                t->Commit();
            }
        }
        f.Committed([&] { terms(f, 200); });
        const std::string tree = f.Tree(u"TI");
        f.index->Close();
        return std::pair(tree, MaskedFiles(folder));
    };
    KelmarTest::TemporaryFolder expectedFolder("kelmaridxstream-held-fail-expected");
    const auto expected = build(expectedFolder, false, 0, false);
    struct Case
    {
        const char* name;
        std::size_t failAt;
        bool storageGoes;
    };
    const Case cases[] = {
        {"first entry, done again", 1, false},
        {"a later entry, done again", 7, false},
        {"first entry, the storage goes", 1, true},
        {"a later entry, the storage goes", 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KelmarTest::TemporaryFolder folder("kelmaridxstream-held-fail");
        const auto built = build(folder, true, c.failAt, c.storageGoes);
        EXPECT_EQ(expected.first, built.first);
        ExpectSameFiles(expected.second, built.second);
    }
}

// A transaction's new descriptors count in their section as they come, sections taken
// in turn; the count reads so inside the transaction, stays after a rollback as it
// was, and is what the journaled commit writes to the file.
TEST(IndexTermStorage, ASectionCountsEveryNewDescriptorOfATransactionAndTheCommitWritesThatCount)
{
    StorageFixture f;
    KelmarTest::TemporaryFolder folder("kelmaridxstream-sectioncounts");
    const auto open = [&](KelmarDoc::LocalIndexOpenModeEnum mode) {
        f.OpenOnFiles(folder, mode);
        f.storage->SetIndex(f.index);
    };
    const auto counts = [&] {
        const auto first = [&](const char16_t* section) {
            const std::string tree = f.Tree(section);
            return tree.substr(0, tree.find('\n'));
        };
        return first(u"TI") + ", " + first(u"HI");
    };
    open(KelmarDoc::liomCreate);
    {
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        f.Add(u"TI", u"Abbey");
        f.Add(u"TI", u"Burg", 1);
        f.Add(u"HI", u"A / 1", 2);
        f.Add(u"TI", u"Crown", 3);
        f.Add(u"TI", u"Abbey", 4);
        f.Add(u"HI", u"A / 2", 5);
        f.Add(u"HI", u"B / 3", 6);
        EXPECT_EQ("count 3, count 2", counts());
        f.Add(u"TI", u"Dom", 7);
        EXPECT_EQ("count 4, count 2", counts());
        t->Commit();
    }
    EXPECT_EQ("count 4, count 2", counts());
    open(KelmarDoc::liomOpen);
    EXPECT_EQ("count 4, count 2", counts());
    {
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        f.Add(u"TI", u"Elm", 8);
        f.Add(u"TI", u"Fort", 9);
        EXPECT_EQ("count 6, count 2", counts());
        t->Rollback();
    }
    EXPECT_EQ("count 4, count 2", counts());
    f.Committed([&] {
        f.Add(u"TI", u"Fort", 10);
        f.Add(u"HI", u"9", 11);
        f.Add(u"TI", u"Gate", 12);
    });
    EXPECT_EQ("count 6, count 3", counts());
    open(KelmarDoc::liomOpen);
    EXPECT_EQ("count 6, count 3", counts());
}

// Inside a transaction the entries of a doc info wait while its terms arrive; whoever
// reads the list finds them filed, once per key and in key order. A rollback takes
// them back like any change, and those of a doc info below the list's last one are
// filed in their place.
TEST(IndexTermStorage, EntriesByDocInfoAreFiledInKeyOrderOncePerKeyBeforeTheListIsRead)
{
    StorageFixture f;
    IndexImpl& x = f.Impl();
    const KelmarDoc::DocumentPtr other = f.NewDocument(u"9");
    const auto entries = [&](int docInfoID) {
        std::vector<vosk::BinaryKey> keys;
        for (auto r = x.GetDescriptorsByDocInfoID().GetRangeFirst(
                 KelmarIdxStream::DescriptorsByDocInfoID::DocInfoIDKey{docInfoID});
             r.IsInRange(); r.MoveNext())
            keys.push_back(r.GetElement());
        return keys;
    };
    {
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        f.Add(u"TI", u"Crown");
        f.Add(u"TI", u"Abbey", 1);
        f.Add(u"TI", u"Crown", 2);
        f.Add(u"TI", u"Bridge", 3);
        const std::vector<vosk::BinaryKey> keys = entries(1);
        ASSERT_EQ(keys.size(), 3u);
        for (std::size_t i = 1; i < keys.size(); ++i)
            EXPECT_LT(keys[i - 1].CompareBinaryKey(keys[i]), 0) << i;
        f.Add(other->GetRootBlock(), u"TI", u"Abbey", 4);
        t->Commit();
    }
    EXPECT_EQ(entries(2).size(), 1u);
    {
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        f.Add(other->GetRootBlock(), u"TI", u"Deed", 5);
        t->Rollback();
    }
    EXPECT_EQ(entries(2).size(), 1u);
    f.Committed([&] {
        f.Add(u"TI", u"Deed", 6);
        f.Add(u"TI", u"Elm", 7);
    });
    EXPECT_EQ(entries(1).size(), 5u);
    EXPECT_EQ(entries(2).size(), 1u);
    EXPECT_EQ(x.GetDescriptorsByDocInfoID().GetCount(), 6);
    EXPECT_NO_THROW(x.CheckInvariants());
    EXPECT_EQ(f.Tree(u"TI"), "count 5\n"
                             "Abbey t0 n0 1:1@1 2:2@4\n"
                             "Bridge t0 n0 1:1@3\n"
                             "Crown t0 n0 1:1@0 1:1@2\n"
                             "Deed t0 n0 1:1@6\n"
                             "Elm t0 n0 1:1@7\n");
}

// The held entries of a doc info are filed in their keys' order, once per key, however
// alike the keys begin: sharing many bytes and differing in the eight after those or
// only beyond them, one key the start of another, zero and high bytes at the end,
// sharing no bytes at all, a key alone.
TEST(IndexTermStorage, EntriesByDocInfoAreFiledInKeyOrderHoweverAlikeTheKeysBegin)
{
    StorageFixture f;
    IndexImpl& x = f.Impl();
    const std::string shared(30, 'P');
    const std::vector<std::vector<std::string>> cases = {
        {shared + "ABCDEFGH1", shared + "ABCDEFGH0", shared + "B", shared + "ABCDEFGH1", shared + "A",
         shared + "ABCDEFGI"},
        {shared + "A", shared + std::string("A\0", 2), shared + std::string("A\0\1", 3), shared + "\xFF",
         shared + "\x80\x01", shared, shared + std::string("A\0", 2)},
        {"b", "a", "ab", std::string("\0", 1), "\xFE\xFF", "a"},
        {"alone"},
    };
    const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        const auto docInfoID = static_cast<std::int32_t>(100 + c);
        for (const std::string& bytes : cases[c])
            x.AddDescriptorByDocInfo(docInfoID,
                                     vosk::BinaryKey(bytes.data(), static_cast<int>(bytes.size())));
        std::vector<std::string> filed;
        for (auto r = x.GetDescriptorsByDocInfoID().GetRangeFirst(
                 KelmarIdxStream::DescriptorsByDocInfoID::DocInfoIDKey{docInfoID});
             r.IsInRange(); r.MoveNext())
            filed.emplace_back(r.GetElement().GetBytes(), static_cast<std::size_t>(r.GetElement().Length()));
        std::vector<std::string> expected = cases[c];
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(expected, filed);
    }
    EXPECT_NO_THROW(x.CheckInvariants());
    t->Rollback();
}

// The entries of doc infos held together (each one above the one before joins those
// held, up to a bound) are filed as each doc info's filed alone, before the next one's
// first entry, leave them: the same entries, and the same list file byte for byte but
// for the time of its last commit. Doc infos that rise, a lower one between them, one
// again, more entries than the bound holds, and doc infos below the list's last one
// before new ones.
TEST(IndexTermStorage, EntriesByDocInfoHeldTogetherAreFiledAsEachDocInfoFiledAlone)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> before; // committed first, alike in both
        std::vector<std::int32_t> docInfos;
        std::size_t most; // keys held at most (0: the default)
    };
    const Case cases[] = {
        {"rising", {}, {10, 11, 12, 13}, 0},
        {"a lower one between", {}, {10, 12, 11, 13}, 0},
        {"one again", {}, {10, 11, 10, 12}, 0},
        {"past the bound", {}, {10, 11, 12, 13, 14}, 6},
        {"below the last first", {20, 21}, {5, 6, 22, 23}, 0},
    };
    const std::vector<std::string> terms = {"Crown", "Abbey", "Bridge", "Abbey"};
    const auto add = [&](IndexImpl& x, std::int32_t docInfoID) {
        for (const std::string& term : terms) {
            const std::string bytes = term + std::to_string(docInfoID % 3);
            x.AddDescriptorByDocInfo(docInfoID,
                                     vosk::BinaryKey(bytes.data(), static_cast<int>(bytes.size())));
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string files[2];
        std::vector<std::pair<std::int32_t, std::string>> filed[2];
        for (const bool alone : {true, false}) {
            StorageFixture f;
            KelmarTest::TemporaryFolder folder("kelmaridxstream-byinfo-together");
            f.OpenOnFiles(folder, KelmarDoc::liomCreate);
            IndexImpl& x = f.Impl();
            if (!c.before.empty())
                f.Committed([&] {
                    for (const std::int32_t id : c.before)
                        add(x, id);
                });
            KelmarIdxStream::Private::SetMostHeldByDocInfoForTests(c.most);
            f.Committed([&] {
                for (const std::int32_t id : c.docInfos) {
                    add(x, id);
                    // A read files what is held: each doc info alone.
                    if (alone)
                        x.GetDescriptorsByDocInfoID();
                }
            });
            KelmarIdxStream::Private::SetMostHeldByDocInfoForTests(0);
            EXPECT_NO_THROW(x.CheckInvariants());
            std::vector<std::int32_t> ids = c.before;
            ids.insert(ids.end(), c.docInfos.begin(), c.docInfos.end());
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            for (const std::int32_t id : ids)
                for (auto r = x.GetDescriptorsByDocInfoID().GetRangeFirst(
                         KelmarIdxStream::DescriptorsByDocInfoID::DocInfoIDKey{id});
                     r.IsInRange(); r.MoveNext())
                    filed[alone].emplace_back(id,
                                              std::string(r.GetElement().GetBytes(),
                                                          static_cast<std::size_t>(r.GetElement().Length())));
            EXPECT_EQ(x.GetDescriptorsByDocInfoID().GetCount(), static_cast<long long>(filed[alone].size()));
            f.index->Close();
            files[alone] = KelmarTest::ReadFile(folder.Path("Terms.DescriptorsByDocInfoID"));
        }
        std::vector<std::pair<std::int32_t, std::string>> expected;
        for (const std::vector<std::int32_t>* ids : {&c.before, &c.docInfos})
            for (const std::int32_t id : *ids)
                for (const std::string& term : terms)
                    expected.emplace_back(id, term + std::to_string(id % 3));
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(filed[true], expected);
        EXPECT_EQ(filed[false], expected);
        // The flag byte, then the eight of the last commit's time.
        ASSERT_EQ(files[true].size(), files[false].size());
        ASSERT_GT(files[true].size(), 9u);
        EXPECT_EQ(files[true][0], files[false][0]);
        EXPECT_TRUE(files[true].compare(9, std::string::npos, files[false], 9) == 0);
    }
}

// Records above the list's last go at its end without a search; documents in any
// order, again after their removal, still give lists in key order whose every record
// is found, and the records of a document above every other are none.
TEST(IndexTermStorage, DocumentsInRisingFallingAndMixedKeyOrderAreFiledAndFound)
{
    const std::vector<std::vector<const char16_t*>> orders = {
        {u"1", u"2", u"3", u"4"}, {u"4", u"3", u"2", u"1"}, {u"2", u"4", u"1", u"3"}};
    for (const auto& order : orders) {
        StorageFixture f;
        std::vector<KelmarDoc::DocumentPtr> documents;
        for (const char16_t* number : order)
            documents.push_back(f.NewDocument(number));
        const KelmarDoc::DocumentPtr above = f.NewDocument(u"9");
        const auto addAll = [&] {
            for (const KelmarDoc::DocumentPtr& document : documents) {
                f.Add(document->GetRootBlock(), u"TI", u"Abbey");
                f.Add(f.NewChild(document, u"5"), u"TI", u"Bridge", 1, u"/AKTE/FILE/TI");
            }
        };
        f.Committed(addAll);
        f.Committed([&] {
            for (const KelmarDoc::DocumentPtr& document : documents)
                f.index->RemoveDocument(document->GetKey());
            f.index->RemoveDocument(above->GetKey());
            addAll();
        });
        IndexImpl& x = f.Impl();
        EXPECT_NO_THROW(x.CheckInvariants()) << Text(String(order[0]));
        EXPECT_EQ(x.GetDocInfos()->GetCount(), 8);
        EXPECT_EQ(x.GetBlockInfos()->GetCount(), 16);
        EXPECT_EQ(x.GetDocInfosByID().GetCount(), 8);
        EXPECT_EQ(x.GetBlockInfosByID().GetCount(), 16);
        for (const KelmarDoc::DocumentPtr& document : documents) {
            KelmarIdxStream::BlockInfoPtr info;
            ASSERT_TRUE(f.index->FindDocInfoByDocKey(document->GetKey(), info));
            EXPECT_FALSE(info->GetDeleted());
            EXPECT_GT(info->GetID(), 4);
            EXPECT_TRUE(f.index->FindBlockInfo(document->GetKey(), document->GetRootBlock()->GetKey(), info));
        }
        KelmarIdxStream::BlockInfoPtr none;
        EXPECT_FALSE(f.index->FindDocInfoByDocKey(above->GetKey(), none));
        EXPECT_EQ(f.Tree(u"TI"), "count 2\n"
                                 "Abbey t0 n0 5:9@0 6:11@0 7:13@0 8:15@0\n"
                                 "Bridge t0 n0 5:10@1 6:12@1 7:14@1 8:16@1\n")
            << Text(String(order[0]));
    }
}

// The records of a new document, its doc info, block info, their IDs and its entries
// by doc info, go at their lists' ends from where the last new ones ended them;
// whatever changed or committed a list in between, they are filed in key order and
// found, and every other record stays where it was.
TEST(IndexTermStorage, RecordsOfANewDocumentAppendedAfterAnyChangeOfTheListsAreFiledAndFound)
{
    enum Between
    {
        bNothing,
        bInnerCommit,
        bCommit,
        bRollback,
        bEntryBelowTheLast,
        bEntryOutsideATransaction,
        bRemoval,
        bReopen,
    };
    struct Case
    {
        const char* name;
        Between between;
        long long entries;
        long long documents;
        // Not deleted.
        long long live;
    };
    const std::vector<Case> cases = {
        {"nothing", bNothing, 6, 3, 3},
        {"an inner transaction committed", bInnerCommit, 8, 4, 4},
        {"a commit", bCommit, 6, 3, 3},
        {"a rollback", bRollback, 2, 1, 1},
        {"an entry below the last", bEntryBelowTheLast, 7, 3, 3},
        {"an entry outside a transaction", bEntryOutsideATransaction, 7, 3, 3},
        {"a document removed", bRemoval, 6, 3, 2},
        {"the index closed and opened again", bReopen, 6, 3, 3},
    };
    for (const Case& c : cases) {
        StorageFixture f;
        KelmarTest::TemporaryFolder folder("kelmaridxstream-appends");
        f.OpenOnFiles(folder, KelmarDoc::liomCreate);
        IndexImpl& x = f.Impl();
        const KelmarDoc::DocumentPtr first = f.NewDocument(u"1");
        const KelmarDoc::DocumentPtr second = f.NewDocument(u"2");
        const KelmarDoc::DocumentPtr last = f.NewDocument(u"3");
        const auto terms = [&](const KelmarDoc::DocumentPtr& document, int adjacency) {
            f.Add(document->GetRootBlock(), u"TI", u"Crown", adjacency);
            f.Add(document->GetRootBlock(), u"TI", u"Abbey", adjacency + 1);
        };
        Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        terms(first, 0);
        terms(second, 2);
        // Filed now: the second document's entries end the list.
        EXPECT_EQ(x.GetDescriptorsByDocInfoID().GetCount(), 4) << c.name;
        switch (c.between) {
        case bNothing:
            break;
        case bInnerCommit:
            f.Committed([&] { terms(f.NewDocument(u"8"), 4); });
            break;
        case bCommit:
            t->Commit();
            t = Holdwell::RefPtr<Transaction>(new Transaction(f.index));
            break;
        case bRollback:
            t->Rollback();
            t = Holdwell::RefPtr<Transaction>(new Transaction(f.index));
            break;
        case bEntryBelowTheLast:
            f.Add(first->GetRootBlock(), u"TI", u"Deed", 4);
            break;
        case bEntryOutsideATransaction:
            t->Commit();
            f.Add(first->GetRootBlock(), u"TI", u"Deed", 4);
            t = Holdwell::RefPtr<Transaction>(new Transaction(f.index));
            break;
        case bRemoval:
            f.index->RemoveDocument(second->GetKey());
            break;
        case bReopen:
            t->Commit();
            t = Holdwell::RefPtr<Transaction>();
            f.OpenOnFiles(folder, KelmarDoc::liomOpen);
            t = Holdwell::RefPtr<Transaction>(new Transaction(f.index));
            break;
        }
        terms(last, 6);
        t->Commit();
        EXPECT_NO_THROW(x.CheckInvariants()) << c.name;
        auto& list = x.GetDescriptorsByDocInfoID();
        EXPECT_EQ(list.GetCount(), c.entries) << c.name;
        EXPECT_EQ(x.GetDocInfos()->GetCount(), c.documents) << c.name;
        EXPECT_EQ(x.GetDocInfosByID().GetCount(), c.documents) << c.name;
        EXPECT_EQ(x.GetBlockInfos()->GetCount(), c.documents) << c.name;
        EXPECT_EQ(x.GetBlockInfosByID().GetCount(), c.documents) << c.name;
        // The IDs' ranges hold every entry, each naming a descriptor, and every live
        // document's ID finds its records.
        long long entries = 0;
        long long live = 0;
        for (int id = 1; id <= 8; ++id) {
            for (auto r = list.GetRangeFirst(KelmarIdxStream::DescriptorsByDocInfoID::DocInfoIDKey{id});
                 r.IsInRange(); r.MoveNext()) {
                KelmarIdxStream::DescriptorPtr descriptor;
                EXPECT_TRUE(x.GetDescriptors().FindElement(r.GetElement(), descriptor)) << c.name;
                ++entries;
            }
            KelmarIdxStream::BlockInfoPtr docInfo;
            KelmarIdxStream::BlockInfoPtr blockInfo;
            const bool docInfoFound = x.FindDocInfoByID(id, docInfo);
            EXPECT_EQ(docInfoFound, x.FindBlockInfoByID(id, blockInfo)) << c.name << " " << id;
            live += docInfoFound ? 1 : 0;
        }
        EXPECT_EQ(entries, c.entries) << c.name;
        EXPECT_EQ(live, c.live) << c.name;
        KelmarIdxStream::BlockInfoPtr info;
        EXPECT_TRUE(f.index->FindBlockInfo(last->GetKey(), last->GetRootBlock()->GetKey(), info)) << c.name;
    }
}

// Three new documents on a new index on the folder's files, each given the terms in
// one committed transaction.
std::vector<KelmarDoc::DocumentPtr> IndexNewDocumentsOnFiles(StorageFixture& f,
                                                             const KelmarTest::TemporaryFolder& folder,
                                                             std::initializer_list<const char16_t*> terms)
{
    f.OpenOnFiles(folder, KelmarDoc::liomCreate);
    const std::vector<KelmarDoc::DocumentPtr> documents = {f.NewDocument(u"5"), f.NewDocument(u"6"),
                                                           f.NewDocument(u"7")};
    f.Committed([&] {
        int adjacency = 0;
        for (const KelmarDoc::DocumentPtr& document : documents)
            for (const char16_t* term : terms)
                f.Add(document->GetRootBlock(), u"TI", term, adjacency++);
    });
    return documents;
}

// The entries by doc info of new documents, one after the other, wait for the commit
// as records alone, without a node each; written, they are found by their doc infos
// in key order, before and after the index is opened again.
TEST(IndexTermStorage, EntriesByDocInfoOfNewDocumentsWaitAsRecordsUntilTheCommit)
{
    StorageFixture f;
    KelmarTest::TemporaryFolder folder("kelmaridxstream-byinfo-records");
    const std::vector<KelmarDoc::DocumentPtr> documents =
        IndexNewDocumentsOnFiles(f, folder, {u"Crown", u"Abbey", u"Deed"});
    EXPECT_EQ(f.Impl().GetDescriptorsByDocInfoID().GetRecordAppendCount_(), 9);
    for (const bool reopened : {false, true}) {
        if (reopened)
            f.OpenOnFiles(folder, KelmarDoc::liomOpen);
        IndexImpl& x = f.Impl();
        EXPECT_NO_THROW(x.CheckInvariants()) << reopened;
        EXPECT_EQ(x.GetDescriptorsByDocInfoID().GetCount(), 9) << reopened;
        for (const KelmarDoc::DocumentPtr& document : documents) {
            KelmarIdxStream::BlockInfoPtr info;
            ASSERT_TRUE(f.index->FindDocInfoByDocKey(document->GetKey(), info));
            std::vector<vosk::BinaryKey> keys;
            for (auto r = x.GetDescriptorsByDocInfoID().GetRangeFirst(
                     KelmarIdxStream::DescriptorsByDocInfoID::DocInfoIDKey{info->GetID()});
                 r.IsInRange(); r.MoveNext()) {
                KelmarIdxStream::DescriptorPtr descriptor;
                EXPECT_TRUE(x.GetDescriptors().FindElement(r.GetElement(), descriptor)) << reopened;
                keys.push_back(r.GetElement());
            }
            ASSERT_EQ(keys.size(), 3u) << reopened;
            for (std::size_t i = 1; i < keys.size(); ++i)
                EXPECT_LT(keys[i - 1].CompareBinaryKey(keys[i]), 0) << reopened << " " << i;
        }
    }
}

// New documents' doc infos and block infos and their IDs wait for the commit as
// records alone as well; written, each finds its record, before and after the index
// is opened again.
TEST(IndexTermStorage, IDsOfNewDocumentsWaitAsRecordsUntilTheCommit)
{
    StorageFixture f;
    KelmarTest::TemporaryFolder folder("kelmaridxstream-byid-records");
    const std::vector<KelmarDoc::DocumentPtr> documents = IndexNewDocumentsOnFiles(f, folder, {u"Crown"});
    EXPECT_EQ(f.Impl().GetBlockInfosByID().GetRecordAppendCount_(), 3);
    EXPECT_EQ(f.Impl().GetDocInfosByID().GetRecordAppendCount_(), 3);
    EXPECT_EQ(f.Impl().GetBlockInfos()->GetRecordAppendCount_(), 3);
    EXPECT_EQ(f.Impl().GetDocInfos()->GetRecordAppendCount_(), 3);
    for (const bool reopened : {false, true}) {
        if (reopened)
            f.OpenOnFiles(folder, KelmarDoc::liomOpen);
        IndexImpl& x = f.Impl();
        EXPECT_NO_THROW(x.CheckInvariants()) << reopened;
        for (const KelmarDoc::DocumentPtr& document : documents) {
            KelmarIdxStream::BlockInfoPtr docInfo;
            ASSERT_TRUE(f.index->FindDocInfoByDocKey(document->GetKey(), docInfo));
            KelmarIdxStream::BlockInfoPtr byID;
            ASSERT_TRUE(x.FindDocInfoByID(docInfo->GetID(), byID)) << reopened;
            EXPECT_EQ(byID->GetID(), docInfo->GetID()) << reopened;
            KelmarIdxStream::BlockInfoPtr blockInfo;
            ASSERT_TRUE(
                f.index->FindBlockInfo(document->GetKey(), document->GetRootBlock()->GetKey(), blockInfo));
            ASSERT_TRUE(x.FindBlockInfoByID(blockInfo->GetID(), byID)) << reopened;
            EXPECT_EQ(byID->GetID(), blockInfo->GetID()) << reopened;
        }
    }
}

// A reader of the list on another thread files what the writer holds back, in the
// middle of a document's terms too; the writer's later entries of that doc info are
// then inserted in their place.
TEST(IndexTermStorageConcurrency, AReaderFilesHeldEntriesByDocInfoWhileTheWriterAddsMore)
{
    StorageFixture f;
    IndexImpl& x = f.Impl();
    std::vector<std::u16string> numbers;
    for (int i = 1; i <= 40; ++i) {
        const std::string digits = std::to_string(i);
        numbers.emplace_back(digits.begin(), digits.end());
    }
    std::vector<KelmarDoc::DocumentPtr> documents;
    for (const std::u16string& number : numbers)
        documents.push_back(f.NewDocument(number.c_str()));
    std::atomic<bool> done{false};
    std::thread reader([&] {
        long long last = 0;
        while (!done.load()) {
            const long long count = x.GetDescriptorsByDocInfoID().GetCount();
            EXPECT_GE(count, last);
            last = count;
        }
    });
    f.Committed([&] {
        for (const KelmarDoc::DocumentPtr& document : documents) {
            f.Add(document->GetRootBlock(), u"TI", u"Crown");
            f.Add(document->GetRootBlock(), u"TI", u"Abbey", 1);
            f.Add(document->GetRootBlock(), u"TI", u"Bridge", 2);
        }
    });
    done.store(true);
    reader.join();
    EXPECT_EQ(x.GetDescriptorsByDocInfoID().GetCount(), 120);
    EXPECT_NO_THROW(x.CheckInvariants());
}

TEST(IndexTermStorage, AnAlphanumericSectionAlsoStoresEveryTermInItsFirstChild)
{
    StorageFixture f;
    f.Committed([&] { f.Add(u"SIG", u"X-12"); });
    EXPECT_EQ(f.Tree(u"SIG"), "count 1\nX-12 t1 n0 1:1@0\n");
    EXPECT_EQ(f.Tree(u"SIG_Hidden"), "count 1\nX-12 t0 n0 1:1@0\n");
    EXPECT_EQ(f.Impl().GetBlockInfos()->GetCount(), 1);
}

TEST(IndexTermStorage, TheCheckupIndexLeavesOutWhatItHoldsByTheTwoFlags)
{
    // The checkup index holds "Held" reliably and "Shaky" unreliably, in both
    // sections; "Fresh" it does not hold.
    StorageFixture checkup;
    checkup.Committed([&] {
        for (const char16_t* section : {u"TI", u"CK"}) {
            checkup.Add(checkup.document->GetRootBlock(), section, u"Held", 0, u"/AKTE/TI", true);
            checkup.Add(checkup.document->GetRootBlock(), section, u"Shaky", 0, u"/AKTE/TI", false);
        }
    });
    struct Case
    {
        bool allowedOnly;
        bool reliableOnly;
        const char16_t* section;
        const char16_t* term;
        bool stored;
    };
    const Case cases[] = {
        {false, true, u"TI", u"Held", false},   {false, true, u"TI", u"Shaky", true},
        {false, true, u"TI", u"Fresh", true},   {false, false, u"TI", u"Held", false},
        {false, false, u"TI", u"Shaky", false}, {false, false, u"TI", u"Fresh", true},
        {true, true, u"TI", u"Fresh", false},   {true, true, u"CK", u"Fresh", true},
        {true, true, u"CK", u"Held", false},    {true, true, u"CK", u"Shaky", true},
    };
    for (const Case& c : cases) {
        StorageFixture f;
        f.storage->SetCheckupIndex(Holdwell::CoPtrC<KelmarIdx::IIndex>(checkup.index));
        f.storage->SetCheckupAllowedIndexSectionsOnly(c.allowedOnly);
        if (!c.reliableOnly)
            f.storage->SetCheckupReliableDescriptorsOnly(false);
        f.Committed([&] { f.Add(c.section, c.term); });
        EXPECT_EQ(f.Impl().GetDescriptors().GetCount(), c.stored ? 1 : 0)
            << c.allowedOnly << c.reliableOnly << " " << Text(String(c.section)) << " "
            << Text(String(c.term));
    }
    // Switched off again, everything is stored.
    StorageFixture f;
    f.storage->SetCheckupIndex(Holdwell::CoPtrC<KelmarIdx::IIndex>(checkup.index));
    f.storage->SetCheckupIndex({});
    f.Committed([&] { f.Add(u"TI", u"Held"); });
    EXPECT_EQ(f.Impl().GetDescriptors().GetCount(), 1);
}

TEST(IndexTermStorage, KeysAreInTheIndexLanguageWhenTheSectionsLanguageDiffers)
{
    // Danish weighs case apart from English: the same term has other key bytes.
    const KelmarIdx::TermUnit aerger(String(u"\u00c4rger"), KelmarDef::ttText);
    const KelmarIdx::SectionSpec spec(String(u"Title"), String(u"TI"));
    const KelmarIdx::DescriptorLocation top(spec, 0);
    ASSERT_FALSE(KelmarIdxStream::GetDescriptorKey(1030, top, aerger, false) ==
                 KelmarIdxStream::GetDescriptorKey(1033, top, aerger, false));

    StorageFixture f(1033);
    f.definitions->SetLanguage(1030);
    ASSERT_EQ(f.IndexSection(u"TI")->GetLanguage(), 1030u);
    f.Committed([&] {
        f.Add(u"TI", u"Zebra");
        f.Add(u"TI", u"\u00c4rger", 1);
        f.Add(u"TI", u"Apfel", 2);
        f.Add(u"TI", u"\u00c4rger", 3);
    });
    // The second occurrence found the first one's descriptor; terms keys read an
    // umlaut as its two letters ("AErger" before "Apfel").
    EXPECT_EQ(f.Tree(u"TI"), "count 3\n\xC4rger t0 n0 1:1@1 1:1@3\nApfel t0 n0 1:1@2\nZebra t0 n0 1:1@0\n");
    const auto cursor = f.index->GetDescriptorsBegin(spec, 0);
    EXPECT_TRUE(cursor->FindFirst(aerger, KelmarIdx::ccCaseSensitive, false));
    EXPECT_EQ(Text(cursor->PeekDescriptor()->GetTermUnitText()), "\xC4rger");
    const auto section = f.index->FindSection(spec);
    ASSERT_FALSE(section.IsNull());
    Holdwell::CoPtr<KelmarIdx::IDescriptor> found;
    EXPECT_TRUE(section->FindDescriptor(aerger, KelmarIdx::ccCaseSensitive, false, found, false));
}

TEST(IndexTermStorage, AKeptDescriptorKeyIsTheKeyMadeAfreshWhateverCameBetween)
{
    // One section object met in another language or direction, and another section
    // between, must not answer the key kept for the first. The long text's sort key
    // runs to more bytes than a word's.
    TermFixture f;
    KelmarIdxStream::DescriptorKeyCache cache;
    String longText;
    for (int i = 0; i < 100; ++i)
        longText += String(u"\u00c4rger\u00e9 ");
    int checked = 0;
    for (const unsigned long language : {1033ul, 1030ul, 1033ul}) {
        for (const char16_t* id : {u"TI", u"SIG", u"HI"}) {
            const Holdwell::AutoPtrC<KelmarDef::IndexSection> section = f.IndexSection(id);
            const KelmarIdx::SectionSpec spec(section, language);
            for (const bool reversed : {false, true, false}) {
                for (const char16_t* text : {u"\u00c4rger", u"12", longText.c_str(), u"\u00c4rger"}) {
                    SCOPED_TRACE(Text(String(id)) + " " + std::to_string(language) +
                                 (reversed ? " reversed " : " ") + Text(String(text)));
                    const KelmarIdx::TermUnit term(section, String(text), section->GetType());
                    EXPECT_TRUE(cache.TopLevelKey(section, spec, language, term, reversed) ==
                                KelmarIdxStream::GetDescriptorKey(
                                    language, KelmarIdx::DescriptorLocation(spec, 0), term, reversed));
                    ++checked;
                }
            }
        }
    }
    EXPECT_EQ(checked, 108);
    const KelmarIdx::TermUnit longTerm(f.IndexSection(u"TI"), longText, KelmarDef::ttText);
    Textura::StringT<char> longKey;
    ASSERT_TRUE(longTerm.GetTextSortKey(1033, longKey));
    EXPECT_GT(longKey.Length(), 1024);
}

TEST(IndexTermStorage, AKeptKeysMarkStaysWithItUntilTheKeyIsMadeAgain)
{
    // The term storage finds its queued leaves through these marks: one left on a
    // key made afresh would hand a term another term's leaf.
    TermFixture f;
    KelmarIdxStream::DescriptorKeyCache cache;
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> title = f.IndexSection(u"TI");
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> signature = f.IndexSection(u"SIG");
    const KelmarIdx::SectionSpec spec(title, 1033);
    const KelmarIdx::SectionSpec danish(title, 1030);
    const KelmarIdx::SectionSpec other(signature, 1033);
    const KelmarIdx::TermUnit term(title, String(u"\u00c4rger"), title->GetType());
    const KelmarIdx::TermUnit second(title, String(u"Zorn"), title->GetType());
    const KelmarIdx::TermUnit elsewhere(signature, String(u"12"), signature->GetType());
    const auto entry = [&](const KelmarIdx::TermUnit& unit, unsigned long language = 1033,
                           bool reversed = false) -> KelmarIdxStream::DescriptorKeyCache::TopLevel& {
        return cache.TopLevelEntry(title, language == 1033 ? spec : danish, language, unit, reversed);
    };
    const auto mark = [&] {
        auto& marked = entry(term);
        marked.mark = 7;
        marked.place = 3;
    };
    const auto kept = [&] {
        const auto& asked = entry(term);
        return asked.mark == 7 && asked.place == 3;
    };

    // Other terms of the section, many of them to grow its table, and another
    // section between leave the mark.
    mark();
    entry(second);
    for (int i = 0; i < 3000; ++i) {
        std::u16string word = u"w";
        for (const char digit : std::to_string(i))
            word += static_cast<char16_t>(digit);
        entry(KelmarIdx::TermUnit(title, String(word.c_str()), title->GetType()));
    }
    cache.TopLevelEntry(signature, other, 1033, elsewhere, false);
    EXPECT_TRUE(kept());
    EXPECT_EQ(entry(second).mark, 0u);

    // Another language or direction makes the section's keys again; so does Clear.
    const std::vector<std::function<void()>> resets{
        [&] { entry(term, 1030); },
        [&] { entry(term, 1033, true); },
        [&] { cache.Clear(); },
    };
    for (std::size_t i = 0; i < resets.size(); ++i) {
        SCOPED_TRACE(i);
        mark();
        resets[i]();
        EXPECT_FALSE(kept());
        EXPECT_TRUE(entry(term).key == KelmarIdxStream::GetDescriptorKey(
                                           1033, KelmarIdx::DescriptorLocation(spec, 0), term, false));
    }
}

TEST(IndexTermStorage, AKeptKeyIsFoundByItsTextAloneOnlyWhereTheSameShareMadeIt)
{
    // The term storage looks a term met before up by its text, without a term unit:
    // the entry found must be the one TopLevelEntry keeps for it, and a term of any
    // other share must find none (TopLevelEntry then makes its key).
    TermFixture f;
    using KelmarIdxStream::DescriptorKeyCache;
    DescriptorKeyCache cache;
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> title = f.IndexSection(u"TI");
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> signature = f.IndexSection(u"SIG");
    const KelmarIdx::SectionSpec spec(title, 1033);
    const String label = spec.GetDisplayLabel();
    const String id = spec.GetID();
    const String word(u"\u00c4rger");
    DescriptorKeyCache::TopLevel& made = cache.TopLevelEntry(
        title, spec, label, id, 1033, KelmarIdx::TermUnit(word, KelmarDef::ttText), false);
    made.mark = 5;
    const auto find = [&](const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section, const String& asLabel,
                          unsigned long language, KelmarDef::FieldTypeEnum type, bool reversed,
                          const String& text) {
        return cache.FindTopLevelEntry(section, asLabel, id, language, type, reversed, text);
    };
    EXPECT_EQ(&made, find(title, label, 1033, KelmarDef::ttText, false, word));

    const struct
    {
        const char* what;
        std::function<DescriptorKeyCache::TopLevel*()> find;
    } misses[] = {
        {"another text", [&] { return find(title, label, 1033, KelmarDef::ttText, false, String(u"Zorn")); }},
        {"another section", [&] { return find(signature, label, 1033, KelmarDef::ttText, false, word); }},
        {"another label",
         [&] { return find(title, String(u"Titel"), 1033, KelmarDef::ttText, false, word); }},
        {"another language", [&] { return find(title, label, 1030, KelmarDef::ttText, false, word); }},
        {"another type", [&] { return find(title, label, 1033, KelmarDef::ttAlphaNum, false, word); }},
        {"another direction", [&] { return find(title, label, 1033, KelmarDef::ttText, true, word); }},
    };
    for (const auto& miss : misses)
        EXPECT_EQ(nullptr, miss.find()) << miss.what;
    // The misses made nothing and left the kept entry as it was.
    EXPECT_EQ(&made, find(title, label, 1033, KelmarDef::ttText, false, word));
    EXPECT_EQ(5u, made.mark);
    cache.Clear();
    EXPECT_EQ(nullptr, find(title, label, 1033, KelmarDef::ttText, false, word));
}

TEST(IndexTermStorage, TheFlatTableFindsEveryTextFiledAcrossItsGrowthAndNothingElse)
{
    // Enough texts to grow the table several times; texts that are starts of one
    // another, and the empty text, are different texts.
    KelmarIdxStream::FlatTableT<char, int> table;
    std::vector<std::string> texts{"", "a", "ab"};
    for (int i = 0; i < 5000; ++i)
        texts.push_back("t" + std::to_string(i));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(*table.Add(texts[i], static_cast<int>(i)), static_cast<int>(i));
        // A second filing under a text keeps the first value, which it answers.
        EXPECT_EQ(*table.Add("a", -1), 1);
        EXPECT_EQ(table.Count(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const int* found = table.Find(texts[i]);
            ASSERT_NE(found, nullptr) << texts[i];
            EXPECT_EQ(*found, static_cast<int>(i));
        }
        EXPECT_EQ(table.Find("abc"), nullptr);
        EXPECT_EQ(table.Find("t5000"), nullptr);
        table.Clear();
        EXPECT_EQ(table.Count(), 0u);
        EXPECT_EQ(table.Find("a"), nullptr);
        EXPECT_EQ(table.Find(""), nullptr);
    }
    // Texts of wide characters one to twenty long, each also with its last
    // character changed: all of every text decides, past and inside its last eight
    // bytes alike.
    KelmarIdxStream::FlatTableT<char16_t, int> wide;
    std::vector<std::u16string> words;
    for (std::size_t length = 1; length <= 20; ++length) {
        std::u16string word(length, u'\u00e4');
        words.push_back(word);
        word.back() = u'\u01e4';
        words.push_back(word);
    }
    for (std::size_t i = 0; i < words.size(); ++i)
        wide.Add(words[i], static_cast<int>(i));
    EXPECT_EQ(wide.Count(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const int* found = wide.Find(words[i]);
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(*found, static_cast<int>(i));
    }
    EXPECT_EQ(wide.Find(std::u16string(21, u'\u00e4')), nullptr);
}

// Texts one to forty bytes long that differ from one another in a single byte, at
// every place: the table tells them all apart, whichever part of a text that byte
// lies in, and finds each one.
TEST(IndexTermStorage, TheFlatTableTellsTextsApartByEveryByte)
{
    KelmarIdxStream::FlatTableT<char, int> table;
    std::vector<std::string> texts;
    for (std::size_t length = 1; length <= 40; ++length) {
        const std::string base(length, 'a');
        texts.push_back(base);
        for (std::size_t at = 0; at < length; ++at) {
            std::string text = base;
            text[at] = 'b';
            texts.push_back(text);
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(*table.Add(texts[i], static_cast<int>(i)), static_cast<int>(i)) << texts[i];
    EXPECT_EQ(table.Count(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int* found = table.Find(texts[i]);
        ASSERT_NE(found, nullptr) << texts[i];
        EXPECT_EQ(*found, static_cast<int>(i)) << texts[i];
    }
    EXPECT_EQ(table.Find(std::string(41, 'a')), nullptr);
    EXPECT_EQ(table.Find(std::string("a\0", 2)), nullptr);
}

TEST(IndexTermStorage, WithoutAnIndexAValueRaisesTheNullPointerError)
{
    TermFixture f;
    const auto storage = KelmarIdxStream::CreateIndexTermStorage();
    const KelmarDoc::DocumentPtr document = f.NewDocument(u"1");
    const auto source = [&](const char16_t* value) {
        return Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>(
            f.Source(document->GetRootBlock(), u"TI", value));
    };
    storage->AddTerm(source(u"  "));
    EXPECT_NE(
        RaisedText([&] { storage->AddTerm(source(u"Abbey")); }).find("Attempt to dereference null pointer"),
        std::string::npos);
    Holdwell::CoPtr<KelmarIdxStream::IIndexTermStorage> asked;
    EXPECT_GE(Holdwell::TryQueryInterface(asked, storage), 0);
}

} // namespace
} // namespace KelmarIdxStreamTest
