/*
 * Pins how the index's hash maps and sets treat their keys: which keys count as equal, whether a
 * second insert replaces the value or is refused, and what hash a key gives. Some tests call the
 * traits directly, others fill the containers and read the result back. Equal hashes for unequal
 * keys are provoked on purpose, since a table must then rely on the equality test alone. The
 * virtual index terms come from a definition file read twice, so that one key occurs in two
 * separate objects. The last test covers tables that have never held an element.
 */
#include "kelmaridxstream_TestSupport.h"

#include <KelmarIdxStream_HashContainers.h>

#include <KelmarDef_Segment.h>

#include <gtest/gtest.h>

#include <type_traits>

#include <kelmar/testing/TreePaths.h>

namespace KelmarIdxStreamTest {
namespace {

using KelmarDef::VirtualIndexTerm;
using KelmarIdxStream::DocPointer;

static_assert(std::is_same_v<KelmarIdxStream::DocumentProxyCache,
                             vosk::CacheT<Holdwell::CoPtr<KelmarDoc::IDocumentProxy>,
                                          KelmarDoc::DocumentProxy_HashTraits>>,
              "the index's proxy cache is the document library's");

// The one virtual index term of a fresh read of tests/data/virtualterms.xml.
Holdwell::AutoPtrC<VirtualIndexTerm> ReadVirtualTerm(KelmarDef::DefinitionSetPtr& keep)
{
    // The set is stored in the caller's variable, so it outlives this call together with the
    // returned term.
    keep = KelmarDef::CreateDefinitionSet(true);
    KelmarDef::XMLDefReader reader(true);
    reader.ReadFromURL(Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/virtualterms.xml"), keep);
    Holdwell::CoPtrC<KelmarDef::ISegment> segment;
    EXPECT_TRUE(keep->FindSegment(String(u"FOND"), segment));
    vosk::ArrayT<Holdwell::AutoPtrC<VirtualIndexTerm>> terms;
    segment->GetVirtualIndexTerms(terms);
    // The fatal ASSERT_ macros return without a value and cannot be used in a function that
    // returns a term, so a wrong count is only recorded here.
    EXPECT_EQ(terms.Count(), 1);
    return terms[0];
}

TEST(HashContainers, MapsReplaceTheValueOfAKeyPresentAndTellLetterCaseApart)
{
    KelmarIdxStream::BlockDisplayLabelMap labels;
    labels.Set(String(u"Abbey"), String(u"first"));
    labels.Set(String(u"Abbey"), String(u"second"));
    EXPECT_EQ(labels.GetCount(), 1);
    EXPECT_EQ(Text(labels.Get(String(u"Abbey"))), "second");
    labels.Set(String(u"ABBEY"), String(u"third"));
    EXPECT_EQ(labels.GetCount(), 2);

    KelmarIdxStream::SectionMap sections;
    sections.Set(String(u"ti"), {});
    sections.Set(String(u"TI"), {});
    EXPECT_EQ(sections.GetCount(), 2);
    KelmarIdxStream::TimeStampMap stamps;
    stamps.Set(String(u"Update"), Chronel::DateTime());
    stamps.Set(String(u"update"), Chronel::DateTime());
    EXPECT_EQ(stamps.GetCount(), 2);

    KelmarIdxStream::WordSet words;
    // Unlike the maps above, this set ignores letter case: "ABBEY" is refused as a duplicate and
    // "abbey" finds the entry.
    EXPECT_TRUE(words.Add(String(u"Abbey")));
    EXPECT_FALSE(words.Add(String(u"ABBEY")));
    EXPECT_EQ(words.GetCount(), 1);
    EXPECT_TRUE(words.Contains(String(u"abbey")));

    KelmarIdxStream::RunFileMap runs;
    runs.Set(26, {});
    runs.Set(-26, {}); // taken as unsigned, still a key of its own
    runs.Set(26, {});
    EXPECT_EQ(runs.GetCount(), 2);
    KelmarIdxStream::VirtualIndexTermCheckSumMap checksums;
    // The addresses of two ints serve as keys. Both ints hold 0, so only the address can tell the
    // entries apart, and the map must not look into the object.
    const int a = 0, b = 0;
    checksums.Set(reinterpret_cast<const VirtualIndexTerm*>(&a), 1);
    checksums.Set(reinterpret_cast<const VirtualIndexTerm*>(&b), 2);
    EXPECT_EQ(checksums.Get(reinterpret_cast<const VirtualIndexTerm*>(&a)), 1);
}

TEST(HashContainers, VirtualIndexTermsAreOneEntryPerKeyAndTheFirstStays)
{
    using Key = VirtualIndexTerm::Key;
    using Traits = KelmarIdxStream::HashTableTraits_VirtualIndexTermKey;
    // Both join to "x\ny\n\nz", yet are different keys.
    const Key a(String(u"x\ny"), String(), String(u"z"));
    // The three parts are joined with a line feed between them: a gives "x\ny" + "\n" + "" + "\n"
    // + "z", b gives "x" + "\n" + "y\n" + "\n" + "z", which is the same text.
    const Key b(String(u"x"), String(u"y\n"), String(u"z"));
    EXPECT_EQ(Traits::HashValue(a), Traits::HashValue(b));
    EXPECT_EQ(Traits::HashValue(a), String(u"x\ny\n\nz").GetHashValue());
    EXPECT_FALSE(Traits::Equal(a, b));
    EXPECT_TRUE(Traits::Equal(a, Key(String(u"x\ny"), String(), String(u"z"))));

    KelmarDef::DefinitionSetPtr keepFirst, keepSecond;
    const auto first = ReadVirtualTerm(keepFirst);
    const auto second = ReadVirtualTerm(keepSecond);
    // If both reads gave the same object, the check below that the first one stays would prove
    // nothing.
    ASSERT_NE(first.Get(), second.Get());
    KelmarIdxStream::VirtualIndexTermSet set;
    KelmarIdxStream::VirtualIndexTermSet::Item* item = nullptr;
    EXPECT_TRUE(set.Insert(first, item));
    // A refused insert still sets item, to the entry already present.
    EXPECT_FALSE(set.Insert(second, item));
    EXPECT_EQ(item->m_Value.Get(), first.Get());
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_TRUE(set.Contains(second->GetKey()));
}

TEST(HashContainers, DocPointersAreOneEntryPerDocumentAndNodePositionsHashByTheirLowBits)
{
    KelmarIdxStream::HashTable_DocPointers_ByDocInfoID set;
    // The second argument alone decides. The next pointer differs in all the others but repeats 4
    // and is refused; the third repeats the first one except for 5 and is accepted.
    EXPECT_TRUE(set.Add(DocPointer(1, 4, 40, 1, 1, true)));
    EXPECT_FALSE(set.Add(DocPointer(2, 4, 41, 2, 9, false)));
    EXPECT_TRUE(set.Add(DocPointer(1, 5, 40, 1, 1, true)));
    EXPECT_EQ(set.GetCount(), 2);
    DocPointer kept;
    // The probe shares only the 4 with the stored entry. Block 40 comes back, not 41, so the
    // refused pointer left no trace.
    EXPECT_TRUE(set.Lookup(DocPointer(0, 4, 0, 0, 0, true), kept));
    EXPECT_EQ(int{kept.BlockInfoID}, 40);

    using Position = KelmarIdxStream::HashTableTraits_NodePosition;
    // Each pair agrees in its low 31 bits, which form the hash, and differs above them. For
    // example, 0x100000005 keeps only 5, and -1 keeps 0x7FFFFFFF, so a hash is never negative.
    const struct
    {
        long long a, b;
        int hash;
    } positions[] = {
        {0x5LL, 0x100000005LL, 5},
        {0x80000005LL, 0x7FFFFFFF00000005LL, 5}, // the top bit of the low half is cleared too
        {0xFFFFFFFFLL, -1LL, 0x7FFFFFFF},
    };
    for (const auto& p : positions) {
        EXPECT_EQ(Position::HashValue(p.a), p.hash);
        EXPECT_EQ(Position::HashValue(p.b), p.hash);
        EXPECT_FALSE(Position::Equal(p.a, p.b));
        EXPECT_TRUE(Position::Equal(p.b, p.b));
    }
    struct Node
    {
        long long position;
        long long GetPosition() const { return position; }
    };
    // The traits also take a pointer to an element and ask its GetPosition(), so an element can be
    // compared with a bare 64-bit position.
    const Node node{0x100000005LL};
    EXPECT_EQ(Position::HashValue(&node), 5);
    EXPECT_TRUE(Position::Equal(&node, 0x100000005LL));
    EXPECT_FALSE(Position::Equal(&node, 0x5LL));
}

// Traits that count their hashes.
struct CountingTraits
{
    // Static because the traits are used without an object. The count therefore lasts as long as
    // the process, and a test has to reset it first.
    static inline int hashes = 0;
    static int HashValue(int key)
    {
        ++hashes;
        return vosk::HashTableTraits_Default<int>::HashValue(key);
    }
    static bool Equal(int a, int b) { return a == b; }
};

TEST(HashContainers, AnEmptyTableAnswersWithoutHashingAndIteratesNothing)
{
    CountingTraits::hashes = 0;
    vosk::HashTableT<int, CountingTraits> table;
    int value = 7;
    EXPECT_FALSE(table.Lookup(3, value));
    EXPECT_FALSE(table.RemoveByKey(3));
    EXPECT_EQ(CountingTraits::hashes, 0);
    // Going forward starts at the end and going backward starts at the beginning, so a loop in
    // either direction stops before its first element.
    EXPECT_TRUE(table.GetFirst().AtEnd());
    EXPECT_TRUE(table.GetLast().AtBegin());
    table.RemoveAll();
    EXPECT_EQ(table.GetNumberOfBuckets(), 0);

    KelmarIdxStream::BlockDisplayLabelMap labels;
    String label(u"stale");
    // A failed lookup empties the output value, so the old "stale" must not survive.
    EXPECT_FALSE(labels.Lookup(String(u"Abbey"), label));
    EXPECT_TRUE(label.IsEmpty());
    EXPECT_FALSE(labels.Remove(String(u"Abbey")));
    EXPECT_TRUE(KelmarIdxStream::HashTable_DocPointers_ByDocInfoID().GetFirst().AtEnd());
}

} // namespace
} // namespace KelmarIdxStreamTest
