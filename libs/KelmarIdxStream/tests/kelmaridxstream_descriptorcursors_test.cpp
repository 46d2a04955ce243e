/*
 * Drives cursors over the descriptors of an index, each confined to one location, that is a
 * section and a parent ID. The fixture fills three locations that lie next to each other in one
 * list, so a cursor that leaves its own would pick up a neighbour's terms. The tests then move,
 * fetch, filter and search, and finally close the index under a live cursor. Fetches deliver
 * through one inserter into a shared array, which Terms turns into texts.
 */
#include "kelmaridxstream_TestSupport.h"

#include <KelmarIdxStream_DescriptorCursors.h>
#include <KelmarIdxStream_Sections.h>

#include <gmock/gmock.h>

#include <string>
#include <thread>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdx::ComparisonCaseEnum;
using KelmarIdx::IDescriptorCursor;
using KelmarIdx::SectionSpec;

using Found = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>>;
using FoundInserter = vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>>;

const SectionSpec kTitel(String(u"Titel"), String(u"TI"));
const SectionSpec kOrte(String(u"Orte"), String(u"PL"));
const String kNoFilter;

// "Titel" at the top: Abbey and Castle reliable, Baker, Dorf; under Abbey: Nested;
// "Orte" at the top: Abbey, Zeche.
struct DescriptorsFixture : IndexFixture
{
    // Declared before the inserter that is given its address, so it is built first and destroyed
    // last.
    Found found;
    FoundInserter inserter{&found};
    Holdwell::CoPtrC<vosk::_IMatch> reliable{KelmarIdx::CreateMatchReliableIndexItem()};

    DescriptorsFixture()
    {
        Add(1, u"Abbey", true);
        Add(2, u"Baker");
        Add(3, u"Castle", true);
        Add(4, u"Dorf");
        // The parent is ID 1, Abbey of "Titel", so this descriptor forms a location of its own
        // directly after that section's top level.
        Add(5, u"Nested", false, u"Titel", u"TI", 1);
        Add(6, u"Abbey", true, u"Orte", u"PL");
        Add(7, u"Zeche", false, u"Orte", u"PL");
    }
    void Add(int id, const char16_t* term, bool isReliable = false, const char16_t* label = u"Titel",
             const char16_t* section = u"TI", int parent = 0)
    {
        // Every descriptor gets exactly one doc pointer, so isReliable alone decides whether it
        // counts as reliable. The doc pointer is stored before the descriptor goes into the list,
        // so that it is not still pending there.
        const auto d = MakeDescriptor(index, id, term, label, section, parent);
        d->InsertDocPointer(id, id, 1, 0, isReliable);
        d->StoreDocPointers();
        index->Descriptors().Insert(d);
    }
    Holdwell::CoPtr<IDescriptorCursor> Begin(const SectionSpec& spec = kTitel, int parent = 0)
    {
        return index->GetDescriptorsBegin(spec, parent);
    }
    // Shows what the last fetch left, since each fetch replaces the content of the array.
    std::vector<std::string> Terms() const
    {
        std::vector<std::string> terms;
        for (int i = 0; i < found.Count(); ++i)
            terms.push_back(Text(found[i]->GetTermUnitText()));
        return terms;
    }
};

// Names the place of a cursor in one word. It suits locations that hold something: over an empty
// one both ends are reported at once, neither marker applies and the code goes on to peek.
std::string Here(const Holdwell::CoPtr<IDescriptorCursor>& c)
{
    if (c->AtEnd() && !c->AtStart())
        return "<end>";
    if (c->AtStart() && !c->AtEnd())
        return "<start>";
    return Text(c->PeekDescriptor()->GetTermUnitText());
}

TEST(DescriptorCursors, OverAnEmptyLocationStandAtBothEnds)
{
    DescriptorsFixture f;
    // Parent 9 does not exist, asked for from both ends, and the third cursor names a section
    // without descriptors.
    for (const auto& c : {f.Begin(kTitel, 9), f.index->GetDescriptorsEnd(kTitel, 9),
                          f.Begin(SectionSpec(String(u"Leer"), String(u"XX")))}) {
        EXPECT_TRUE(c->AtStart());
        EXPECT_TRUE(c->AtEnd());
        EXPECT_FALSE(c->AtFirst());
        EXPECT_FALSE(c->AtLast());
        // An entry left over from before shows that a fetch empties the array even when it finds
        // nothing.
        f.found.Add(Holdwell::CoPtr<KelmarIdx::IDescriptor>());
        c->GetNextElements(f.inserter, -1);
        EXPECT_EQ(f.found.Count(), 0);
        EXPECT_EQ(c->MoveNext(3), 0);
        EXPECT_FALSE(c->FindFirst(KelmarIdx::TermUnit(String(u"Abbey"), KelmarDef::ttText),
                                  KelmarIdx::ccCaseInsensitive, false));
    }
}

TEST(DescriptorCursors, MoveAndFetchInsideTheirLocationThroughMatcherAndFilter)
{
    DescriptorsFixture f;
    const auto c = f.Begin();
    EXPECT_TRUE(c->AtFirst());
    EXPECT_EQ(c->GetLocation().GetParentDescriptorID(), 0);
    // A fetch moves the cursor past what it delivers: after Abbey and Baker it stands on Castle.
    c->GetNextElements(f.inserter, 2);
    EXPECT_EQ(f.Terms(), (std::vector<std::string>{"Abbey", "Baker"}));
    // A count of zero clears the array and leaves the cursor where it is.
    c->GetNextElements(f.inserter, 0);
    EXPECT_EQ(f.found.Count(), 0);
    EXPECT_EQ(Here(c), "Castle");
    // A count of -1 means up to the end of the location. A peek does not move, which is why the
    // fetch after it returns the same two terms.
    c->PeekNextElements(f.inserter, -1);
    EXPECT_EQ(f.Terms(), (std::vector<std::string>{"Castle", "Dorf"}));
    c->GetNextElements(f.inserter, -1); // not into the nested ones that follow in the list
    EXPECT_EQ(f.Terms(), (std::vector<std::string>{"Castle", "Dorf"}));
    EXPECT_TRUE(c->AtEnd());
    EXPECT_EQ(c->MoveNext(1), 0);

    // A negative count walks back and is returned with its sign: from the end over Dorf to Castle
    // is -2.
    EXPECT_EQ(c->MoveNext(Holdwell::CoPtrC<vosk::_IMatch>(), -2, kNoFilter), -2);
    EXPECT_EQ(Here(c), "Castle");
    // Baker and Abbey are counted. The step from Abbey to before the range is taken as well, but
    // it does not count.
    EXPECT_EQ(c->MovePrev(5), 2);
    EXPECT_TRUE(c->AtStart());
    // From Abbey a step lands on each passing one ahead: Castle only.
    EXPECT_EQ(f.Begin()->MoveNext(f.reliable, 5, kNoFilter), 1);
    // From before the range the fetch begins with Abbey itself, whereas the step above, starting
    // on Abbey, looked only ahead of it.
    c->GetNextElements(f.inserter, f.reliable, -1);
    EXPECT_EQ(f.Terms(), (std::vector<std::string>{"Abbey", "Castle"}));
    // Walks back from the end with the filter "ab", which matches "Abbey" without regard to case,
    // and passes the others by.
    c->GetPrevElements(f.inserter, Holdwell::CoPtrC<vosk::_IMatch>(), -1, String(u"ab"));
    EXPECT_EQ(f.Terms(), (std::vector<std::string>{"Abbey"})); // not Baker
    EXPECT_TRUE(c->AtStart());
    c->MoveLast();
    EXPECT_TRUE(c->AtLast());
    // Going back, the current descriptor comes first and the rest follow in reverse order.
    c->PeekPrevElements(f.inserter, 3);
    EXPECT_EQ(f.Terms(), (std::vector<std::string>{"Dorf", "Castle", "Baker"}));
    // The peek left the cursor on Dorf, which is not reliable, so the one descriptor asked for is
    // Castle.
    c->GetPrevElements(f.inserter, f.reliable, 1);
    EXPECT_EQ(f.Terms(), (std::vector<std::string>{"Castle"}));

    // Before the range the peek raises the list's error.
    c->MoveFirst();
    c->MovePrev(1);
    EXPECT_EQ(
        RaisedText([&] { c->PeekDescriptor(); }),
        "Laddera::RangeCursorT: failed to peek current element - cursor positioned beyond start of data.");
    // The nested level is a location of its own.
    const auto nested = f.Begin(kTitel, 1);
    nested->GetNextElements(f.inserter, -1);
    EXPECT_EQ(f.Terms(), (std::vector<std::string>{"Nested"}));
}

TEST(DescriptorCursors, SearchTheirLocationOnly)
{
    // A search that fails still moves the cursor. FindFirst lands on the next term behind the one
    // sought ("Bb" gives Castle), FindLast on the last one before it ("Bz" gives Baker). Without
    // such a term they land at the end or the start. A partial search accepts a term that begins
    // with the text, as "Ba" does for Baker.
    const struct
    {
        const char* term;
        bool last;
        bool partial;
        const char* lands;
        bool found;
    } cases[] = {
        {"Baker", false, false, "Baker", true},  {"Bb", false, false, "Castle", false},
        {"Ba", false, true, "Baker", true},      {"Bz", true, false, "Baker", false},
        {"Aa", true, false, "<start>", false},   {"Ab", true, true, "Abbey", true},
        {"Zeche", false, false, "<end>", false}, // only the neighbouring location has it
        {"baker", false, false, "Baker", true},  // case ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        // A new fixture for each row, so that no search starts from where the one before it
        // landed.
        DescriptorsFixture f;
        const auto cursor = f.Begin();
        const KelmarIdx::TermUnit term(String(Textura::StringT<char>(c.term)), KelmarDef::ttText);
        const bool found = c.last ? cursor->FindLast(term, KelmarIdx::ccCaseInsensitive, c.partial)
                                  : cursor->FindFirst(term, KelmarIdx::ccCaseInsensitive, c.partial);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(Here(cursor), c.lands);
    }
    DescriptorsFixture f;
    const auto orte = f.Begin(kOrte);
    EXPECT_TRUE(orte->FindFirst(KelmarIdx::TermUnit(String(u"Zeche"), KelmarDef::ttText),
                                KelmarIdx::ccCaseInsensitive, false));
    orte->SetFindBySortKey(true);
    EXPECT_TRUE(orte->GetFindBySortKey());
    // A clone takes over the position but neither the sort key setting nor the identity.
    const auto clone = orte->CreateClone();
    EXPECT_FALSE(clone->GetFindBySortKey());
    EXPECT_EQ(Here(clone), "Zeche");
    const Holdwell::CoPtr<vosk::IObjectWithID> a(orte);
    const Holdwell::CoPtr<vosk::IObjectWithID> b(clone);
    EXPECT_NE(Text(a->GetID()), Text(b->GetID()));
}

TEST(DescriptorCursors, ConcurrencyACursorsIdentityIsMadeOnceWhoeverAsksFirst)
{
    // The identity is made at the first question, from whichever thread and by
    // whichever question: every later one answers the same, and it compares equal to
    // its own text, with the hash of that text.
    DescriptorsFixture f;
    const auto identity = [](const auto& cursor) { return Holdwell::CoPtr<vosk::IObjectWithID>(cursor); };
    const auto first = identity(f.Begin(kOrte));
    // Each thread writes only to its own entry of a vector sized beforehand, so the entries need
    // no lock; what the threads compete for is the making of the identity. The joins come before
    // the first read.
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = Text(first->GetID()); });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& id : seen)
        EXPECT_EQ(seen[0], id);
    const String id = first->GetID();
    EXPECT_EQ(0, first->CompareID(Textura::LightStringT<char16_t>(id)));
    EXPECT_EQ(id.GetHashValue(), first->GetIDHashValue());
    // Asked first by its hash or by a comparison, the next cursors' are their own.
    const auto second = identity(f.Begin(kOrte));
    // The hash is asked for before any text exists, so the text made afterwards has to agree with
    // it.
    const int hash = second->GetIDHashValue();
    EXPECT_EQ(second->GetID().GetHashValue(), hash);
    const auto third = identity(f.Begin(kOrte));
    EXPECT_NE(0, third->CompareID(Holdwell::CoPtrC<vosk::IObjectWithID>(first)));
    EXPECT_NE(Text(third->GetID()), Text(second->GetID()));
    EXPECT_NE(Text(third->GetID()), seen[0]);
}

TEST(DescriptorCursors, SectionsFindTheirDescriptorsAndAreReliableThroughThem)
{
    DescriptorsFixture f;
    const auto section = [&](const char16_t* id) {
        return KelmarIdxStream::Section::Create(f.index.Get(), Section(f.index, id));
    };
    Holdwell::CoPtr<KelmarIdx::IDescriptor> found;
    EXPECT_TRUE(section(u"TI")->FindDescriptor(KelmarIdx::TermUnit(String(u"cas"), KelmarDef::ttText),
                                               KelmarIdx::ccCaseInsensitive, true, found, false));
    EXPECT_EQ(found->GetID(), 3);
    // Zeche exists only in the other section. The pointer held Castle from the search before and
    // must come back null.
    EXPECT_FALSE(section(u"TI")->FindDescriptor(KelmarIdx::TermUnit(String(u"Zeche"), KelmarDef::ttText),
                                                KelmarIdx::ccCaseInsensitive, false, found, true));
    EXPECT_TRUE(found.IsNull());
    EXPECT_TRUE(section(u"TI")->IsReliable());
    EXPECT_FALSE(section(u"ITR")->IsReliable()); // no descriptors at all
    f.Add(8, u"Ort", false, u"", u"ITR");
    EXPECT_FALSE(section(u"ITR")->IsReliable()); // only an unreliable one
    // The end of a section is the end of its top level, so one step back gives Dorf and not
    // Nested, which follows in the list.
    section(u"TI")->GetDescriptorsEnd()->GetPrevElements(f.inserter, 1);
    EXPECT_EQ(f.Terms(), (std::vector<std::string>{"Dorf"}));
}

TEST(DescriptorCursors, AClosedIndexDetachesThem)
{
    DescriptorsFixture f;
    const auto c = f.Begin();
    // Puts the cursor on Baker, so that the ends reported after closing cannot be its old
    // position.
    c->MoveNext(1);
    f.index->Close();
    EXPECT_TRUE(c->AtEnd());
    EXPECT_TRUE(c->AtStart());
    EXPECT_FALSE(c->AtFirst());
    EXPECT_EQ(c->MoveNext(1), 0);
    EXPECT_EQ(c->MoveNext(f.reliable, 1, kNoFilter), 0);
    EXPECT_FALSE(c->FindFirst(KelmarIdx::TermUnit(String(u"Abbey"), KelmarDef::ttText),
                              KelmarIdx::ccCaseInsensitive, false));
    c->GetNextElements(f.inserter, -1);
    EXPECT_EQ(f.found.Count(), 0);
    // Moves, searches and fetches on a detached cursor quietly do nothing, as over an empty
    // location; only the peek raises.
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { c->PeekDescriptor(); })), "m_pIndex != NULL");
}

} // namespace
} // namespace KelmarIdxStreamTest
