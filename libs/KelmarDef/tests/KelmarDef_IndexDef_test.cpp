/*
 * Exercises IndexDef through its public interface: the XML it writes, the checksum taken from that
 * XML, the tree of sections and groups with its lookup tables, and its tie to a DefinitionSet.
 * Small factories build named nodes, which the tests hang into a definition with Add and then look
 * up by ID, reversed ID or label. Written and Unindented turn a definition into text, the second
 * giving exactly the text the checksum hashes. Order matters in several places: a definition needs
 * a set before a label can be asked for without a language, and a node leaves the tree when its
 * root is removed or the definition goes.
 */
#include "KelmarDef_TestSupport.h"
#include "model/KelmarDef_DefinitionSetImpl.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>

#include <Holdwell_RefObject.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace KelmarDef;
using KelmarDefTest::S;
using KelmarTest::Wide;
using String = Textura::StringT<char16_t>;

// The ID is set before the section enters a tree. Add decides by ID whether a root is already
// present, so a section added first and named later would be judged by its empty ID.
IndexSectionPtr Section(const char16_t* id)
{
    const IndexSectionPtr section = IndexSection::Create(false);
    section->SetID(id);
    return section;
}

IndexSectionGroupPtr Group(const char16_t* id)
{
    const IndexSectionGroupPtr group = IndexSectionGroup::Create(false);
    group->SetID(id);
    return group;
}

IndexDefPtr Def(const char16_t* id)
{
    const IndexDefPtr def = IndexDef::Create(false);
    def->SetID(id);
    return def;
}

// Indented text as it goes into files. By default it keeps the order in which nodes were added;
// passing true for sorted gives the order the checksum uses, still indented.
std::string Written(const IndexDef& def, bool sorted = false)
{
    return KelmarDefTest::WrittenXML([&](Markwell::XMLWriteStream& xml) { def.WriteXML(xml, sorted); });
}

// What WriteXML(stream, true) writes with indentation off: the text of the checksum.
std::u16string Unindented(const IndexDef& def)
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    {
        // The writer lives in a block of its own, so it is destroyed before the memory stream's
        // text is read below. The memory stream is held by a second pointer outside the block and
        // survives it.
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), false);
        xml.SetIgnoreIndents(true);
        def.WriteXML(xml, true);
    }
    return Wide(memory->GetString());
}

// Works for section and group iterators alike, since both hand out objects with GetID. The
// iterator is taken by value, and the IDs come back in iteration order, so comparing the result
// checks order as well as content.
template <class P>
std::vector<std::u16string> IDs(vosk::IteratorT_<P> it)
{
    std::vector<std::u16string> ids;
    for (; !it.AtEnd(); it.Next())
        ids.push_back(Wide(it.c_At()->GetID()));
    return ids;
}

// Counts the changes the set's updatable part is told of.
struct SetChanges
{
    int count = 0;
    void Changed() { ++count; }
};

// Counts the definition's own change announcements.
class CountingIndexDef : public IndexDef
{
public:
    // Derives from IndexDef to override the protected DoChanged, which is where the definition
    // announces a change. The override only counts, so a test can tell one announcement from two.
    CountingIndexDef() : IndexDef(false) {}
    int changes = 0;

protected:
    void DoChanged() override { ++changes; }
};

TEST(IndexDef, WritesItsElement)
{
    // The expected text puts source index b before C, which ordinal order would not do (C is 0x43,
    // b is 0x62). The locale is pinned so that the order of such texts does not hang on the
    // machine's settings.
    const KelmarTest::PinnedLocale locale(0x409);
    EXPECT_EQ("<kx:IndexDef ID=\"\"/>", Written(*IndexDef::Create(false)));

    const IndexDefPtr def = Def(u"Main");
    def->SetType(itCrossArchive);
    // A minimum of 0 is left out of the expected element below, while a maximum of 1 is written.
    // Sections differ here: they write MinTermLength="0", because unset is -1 for them.
    def->SetMinTermLength(0);
    def->SetMaxTermLength(1);
    def->SetHierarchicalDescriptorDelimiter(u"--");
    // b is added twice but appears once in the output: source indexes form a set. The easy-search
    // IDs further down behave differently, as Z, A, Z is written back with its repetition and in
    // the order given, even in sorted output.
    def->AddSourceIndex(u"b");
    def->AddSourceIndex(u"C");
    def->AddSourceIndex(u"b");
    // Added with 0x409 first, yet written with 0x407 first: labels come out by language number,
    // not by the time they were set.
    def->SetDisplayLabel(0x409, u"Main index");
    def->SetDisplayLabel(0x407, u"Hauptindex");
    def->AddEasySearchSectionID(u"Z");
    def->AddEasySearchSectionID(u"A");
    def->AddEasySearchSectionID(u"Z");
    def->AddPositiveWord(u"von");
    def->AddPositiveWord(u"Der");
    const IndexSectionGroupPtr group = Group(u"G");
    def->Add(group);
    def->Add(Section(u"P"));
    // Y goes in before X. The sorted text has X before Y, and the unsorted text at the end of this
    // check has Y before X, so the pair shows that sorting reaches into groups and not just the
    // roots.
    def->Add(group, Section(u"Y"));
    def->Add(group, Section(u"X"));
    // Sorted and unindented, the text of the checksum; each element on a line of its own.
    EXPECT_EQ(
        u"<kx:IndexDef ID=\"Main\" Type=\"CrossArchive\" MaxTermLength=\"1\" "
        u"HierarchicalDescriptorDelimiter=\"--\">\r\n"
        u"<kx:SourceIndexes>\r\n<kx:SourceIndex ID=\"b\"/>\r\n<kx:SourceIndex ID=\"C\"/>\r\n"
        u"</kx:SourceIndexes>\r\n"
        u"<kx:DisplayLabel Language=\"0x407\" Value=\"Hauptindex\"/>\r\n"
        u"<kx:DisplayLabel Language=\"0x409\" Value=\"Main index\"/>\r\n"
        u"<kx:EasySearchSections>\r\n<kx:IndexSection ID=\"Z\"/>\r\n<kx:IndexSection ID=\"A\"/>\r\n"
        u"<kx:IndexSection ID=\"Z\"/>\r\n</kx:EasySearchSections>\r\n"
        u"<kx:IndexSections>\r\n<kx:IndexSectionGroup ID=\"G\">\r\n<kx:IndexSection ID=\"X\"/>\r\n"
        u"<kx:IndexSection ID=\"Y\"/>\r\n</kx:IndexSectionGroup>\r\n<kx:IndexSection ID=\"P\"/>\r\n"
        u"</kx:IndexSections>\r\n"
        u"<kx:PositiveWords>\r\n<kx:PositiveWord Value=\"Der\"/>\r\n<kx:PositiveWord Value=\"von\"/>\r\n"
        u"</kx:PositiveWords>\r\n</kx:IndexDef>",
        Unindented(*def));
    // Unsorted: roots and group children in the order added.
    EXPECT_NE(std::string::npos,
              Written(*def).find("<kx:IndexSection ID=\"Y\"/>\r\n      <kx:IndexSection ID=\"X\"/>"));

    // Each type with the element it gives. itKelmar is the default and writes no Type attribute,
    // so a definition of that type looks the same as one whose type was never set.
    struct Case
    {
        IndexDefTypeEnum type;
        const char* expected;
    };
    for (const Case& c : {Case{itKelmar, "<kx:IndexDef ID=\"\"/>"},
                          Case{itArchive, "<kx:IndexDef ID=\"\" Type=\"Archive\"/>"},
                          Case{itCrossArchive, "<kx:IndexDef ID=\"\" Type=\"CrossArchive\"/>"}}) {
        const IndexDefPtr typed = IndexDef::Create(false);
        typed->SetType(c.type);
        EXPECT_EQ(c.expected, Written(*typed));
    }
}

// Rotating hash of the text's UTF-16 units, top bit cleared, as Python computes it:
//   h = 0
//   for u in text.encode('utf-16-le') taken two bytes at a time:
//       h = ((h ^ u) << 5 | (h ^ u) >> 27) & 0xFFFFFFFF
//   h & 0x7FFFFFFF
// over this text:
constexpr const char16_t* kGoldenText =
    u"<kx:IndexDef ID=\"Persons\" MaxTermLength=\"40\">\r\n"
    u"<kx:DisplayLabel Language=\"0x407\" Value=\"Personen\"/>\r\n"
    u"<kx:IndexSections>\r\n<kx:IndexSection ID=\"C\"/>\r\n<kx:IndexSectionGroup ID=\"People\">\r\n"
    u"<kx:IndexSection ID=\"A\"/>\r\n<kx:IndexSection ID=\"B\" MinTermLength=\"0\"/>\r\n"
    u"</kx:IndexSectionGroup>\r\n</kx:IndexSections>\r\n</kx:IndexDef>";
// Belongs to kGoldenText character by character, line ends included. The first two steps of the
// hash: '<' is 0x3C, giving 0x3C << 5 = 0x780; then 'k' is 0x6B, giving (0x780 ^ 0x6B) << 5 =
// 0xFD60. A change to the written form that alters the text needs both constants renewed together,
// and means that checksums computed earlier no longer match.
constexpr int kGoldenChecksum = 214494748;

// Compares checksums of definitions built from the same parts. Order of insertion must not count,
// the exclude-symbols rule must not count, and each change in the list near the end must.
TEST(IndexDef, ChecksumFollowsContentNotOrder)
{
    const KelmarTest::PinnedLocale locale(0x409);
    // Builds the same definition in one of two orders, then applies one change. The change runs
    // last, when the tree is complete, and gets B as well as the definition because B sits inside
    // a group: a change there shows that the checksum covers nested sections.
    const auto build = [](bool reversed, const std::function<void(IndexDef&, IndexSection&)>& change) {
        const IndexDefPtr def = Def(u"Persons");
        def->SetMaxTermLength(40);
        def->SetDisplayLabel(0x407, u"Personen");
        const IndexSectionGroupPtr group = Group(u"People");
        const IndexSectionPtr a = Section(u"A"), b = Section(u"B"), c = Section(u"C");
        b->SetMinTermLength(0);
        // Both the roots and the group's children are swapped: C, People(B, A) here against
        // People(A, B), C below. Either way the sorted text starts with C, since sections and
        // groups are sorted together by ID and C comes before People.
        if (reversed) {
            def->Add(c);
            def->Add(group);
            def->Add(group, b);
            def->Add(group, a);
        } else {
            def->Add(group);
            def->Add(group, a);
            def->Add(group, b);
            def->Add(c);
        }
        change(*def, *b);
        return def;
    };
    const auto same = [](IndexDef&, IndexSection&) {};
    const IndexDefPtr plain = build(false, same);
    EXPECT_EQ(plain->GetCheckSum(), build(true, same)->GetCheckSum());
    EXPECT_EQ(kGoldenText, Unindented(*plain));
    EXPECT_EQ(kGoldenChecksum, plain->GetCheckSum());
    // Ties the three together: the checksum is the hash value of the unindented, sorted text. The
    // constant alone would still hold if both the text and the hash were read off a wrong
    // assumption in this test, whereas this line recomputes it.
    EXPECT_EQ(String(Unindented(*plain).c_str()).GetHashValue(), plain->GetCheckSum());

    // A section's exclude-symbols rule goes into files but leaves the checksum alone,
    // also inside a group.
    const IndexDefPtr excluding = build(false, [](IndexDef&, IndexSection& b) {
        DelimiterSetW symbols;
        symbols.AddTail(u'-');
        const DelimiterRulePtr rule = DelimiterRule::Create(false, symbols);
        rule->SetID(u"Dash");
        b.SetExcludeSymbols(rule);
    });
    // The file text is checked first, so that equal checksums cannot come from a rule that was
    // simply not set.
    EXPECT_NE(std::string::npos, Written(*excluding).find("ExcludeSymbols=\"Dash\""));
    EXPECT_EQ(plain->GetCheckSum(), excluding->GetCheckSum());

    // Each entry alters a single property from its value in build. Some are as small as they can
    // be: the ID differs by case alone (Persons, persons), the maximum goes from 40 to 41, B's
    // minimum from 0 to 1. The last four act on B inside the group.
    const std::function<void(IndexDef&, IndexSection&)> changes[] = {
        [](IndexDef& d, IndexSection&) { d.SetID(u"persons"); },
        [](IndexDef& d, IndexSection&) { d.SetType(itArchive); },
        [](IndexDef& d, IndexSection&) { d.SetMinTermLength(2); },
        [](IndexDef& d, IndexSection&) { d.SetMaxTermLength(41); },
        [](IndexDef& d, IndexSection&) { d.SetHierarchicalDescriptorDelimiter(u"/"); },
        [](IndexDef& d, IndexSection&) { d.SetDisplayLabel(0x409, u"Persons"); },
        [](IndexDef& d, IndexSection&) { d.AddSourceIndex(u"Other"); },
        [](IndexDef& d, IndexSection&) { d.AddPositiveWord(u"van"); },
        [](IndexDef& d, IndexSection&) { d.AddEasySearchSectionID(u"A"); },
        [](IndexDef& d, IndexSection&) { d.Add(Section(u"D")); },
        [](IndexDef&, IndexSection& b) { b.SetMinTermLength(1); },
        [](IndexDef&, IndexSection& b) { b.SetFavorite(true); },
        [](IndexDef&, IndexSection& b) { b.SetThesName(u"T"); },
        [](IndexDef&, IndexSection& b) { b.SetDisplayLabel(0x407, u"B"); },
    };
    // The index is streamed into the failure message, because the lambdas have no names and a bare
    // mismatch would not say which property the checksum missed.
    for (std::size_t i = 0; i < std::size(changes); ++i)
        EXPECT_NE(plain->GetCheckSum(), build(false, changes[i])->GetCheckSum()) << i;
}

// Follows the lookup tables while the tree changes. There is one table of all sections at any
// depth, and separate ones for root sections and root groups; adding and removing through the
// definition has to keep them in step with the tree.
TEST(IndexDef, TheTreeKeepsTheTables)
{
    const IndexDefPtr def = Def(u"I");
    const IndexSectionPtr a = Section(u"A");
    def->Add(a);
    // A root whose ID is present changes nothing.
    const IndexSectionPtr twin = Section(u"A");
    def->Add(twin);
    EXPECT_EQ(std::vector<std::u16string>{u"A"}, IDs(def->GetRootIndexSectionsIterator()));
    EXPECT_EQ(std::vector<std::u16string>{u"A"}, IDs(def->GetIndexSectionsIterator()));
    // The refused twin is not linked to the tree, so it stays free to be used elsewhere. The
    // definition still holds the first A.
    EXPECT_EQ(nullptr, twin->GetTree());

    // A group with sections in it, added as a root: every section enters the table of
    // all sections, the group alone the root tables.
    const IndexSectionGroupPtr outer = Group(u"Outer"), inner = Group(u"Inner");
    // The subtree Outer(Inner(B), C) is put together with AddChild before the definition knows any
    // of it. Adding Outer must then walk the whole subtree, or B and C would be in the tree but
    // not in the table.
    outer->AddChild(IndexSectionNodePtr(inner));
    inner->AddChild(IndexSectionNodePtr(Section(u"B")));
    outer->AddChild(IndexSectionNodePtr(Section(u"C")));
    def->Add(outer);
    EXPECT_EQ((std::vector<std::u16string>{u"A", u"B", u"C"}), IDs(def->GetIndexSectionsIterator()));
    EXPECT_EQ(std::vector<std::u16string>{u"A"}, IDs(def->GetRootIndexSectionsIterator()));
    EXPECT_EQ(std::vector<std::u16string>{u"Outer"}, IDs(def->GetRootIndexSectionGroupsIterator()));
    EXPECT_TRUE(def->Contains(Holdwell::AutoPtrC<IndexSectionGroup>(inner)));
    EXPECT_FALSE(def->Contains(Holdwell::AutoPtrC<IndexSectionGroup>(Group(u"Elsewhere"))));
    EXPECT_TRUE(def->Contains(String(u"B")));
    // Section IDs are told apart by case in a definition: B is found, b is not.
    EXPECT_FALSE(def->Contains(String(u"b")));
    // A newly made C, not the one in the tree, is reported as contained. For sections the test
    // goes by ID and not by object.
    EXPECT_TRUE(def->Contains(IndexSectionPtrC(Section(u"C"))));
    // Child counts and child iterators cover direct children alone. Outer has Inner and C, so it
    // counts one section and one group; B belongs to Inner and is not counted here.
    EXPECT_EQ(1, outer->GetChildSectionCount());
    EXPECT_EQ(1, outer->GetChildSectionGroupCount());
    EXPECT_EQ(std::vector<std::u16string>{u"C"}, IDs(outer->GetSectionsIterator()));
    EXPECT_EQ(std::vector<std::u16string>{u"Inner"}, IDs(outer->GetSectionGroupsIterator()));
    def->Add(inner, Section(u"D"));
    EXPECT_EQ(2, inner->GetChildSectionCount());
    IndexSectionPtr found;
    ASSERT_TRUE(def->Find(u"D", found));
    EXPECT_EQ(def.Get(), found->GetIndexDef().Get());
    // found still points to D from the successful search above. A failed Find resets it, so a
    // caller cannot go on using the result of an earlier search by mistake.
    EXPECT_FALSE(def->Find(u"d", found));
    EXPECT_TRUE(found.IsNull());

    // Removing: only a root, by its ID, with its subtree.
    def->RemoveRootIndexSection(Section(u"B")); // inside a group
    EXPECT_TRUE(def->Contains(String(u"B")));
    // The argument is a fresh section that shares only the ID with the root. The node taken out is
    // a, the one really in the tree, and it loses both its tree and its index definition while
    // this test still holds it.
    def->RemoveRootIndexSection(Section(u"A"));
    EXPECT_FALSE(def->Contains(String(u"A")));
    EXPECT_TRUE(IDs(def->GetRootIndexSectionsIterator()).empty());
    EXPECT_EQ(nullptr, a->GetTree());
    EXPECT_TRUE(a->GetIndexDef().IsNull());

    // Pairs the text of the expected assertion with the call that should raise it. In the entries
    // where both arguments are empty, the parent group is the one reported, which fixes the order
    // of the checks.
    const std::pair<const char*, std::function<void()>> empties[] = {
        {"!pGroup.IsEmpty()", [&] { def->Add(IndexSectionGroupPtr()); }},
        {"!pParentGroup.IsEmpty()", [&] { def->Add(IndexSectionGroupPtr(), IndexSectionGroupPtr()); }},
        {"!pGroup.IsEmpty()", [&] { def->Add(outer, IndexSectionGroupPtr()); }},
        {"!pIndexSection.IsEmpty()", [&] { def->Add(IndexSectionPtr()); }},
        {"!pParentGroup.IsEmpty()", [&] { def->Add(IndexSectionGroupPtr(), IndexSectionPtr()); }},
        {"!pIndexSection.IsEmpty()", [&] { def->Add(outer, IndexSectionPtr()); }},
    };
    for (const auto& [text, call] : empties)
        EXPECT_EQ(text, KelmarTest::AssertedCondition(KelmarTest::RaisedText(call)));
}

// A node whose ID changes in the tree is found under the new ID at its place, leaves
// when its root is removed and goes with the index definition; the ID of a sibling
// raises and changes nothing.
TEST(IndexDef, ANodeWhoseIDChangesInTheTreeIsFoundUnderTheNewID)
{
    // One rename per case, tried on a fresh tree with roots A and Outer(B, Inner(D)). An empty
    // raises means the rename succeeds; otherwise it holds the full message, and the tree must be
    // as before.
    struct Case
    {
        const char* name;
        const char16_t* node; // A (a root), B (in Outer) or Inner (in Outer)
        const char16_t* id;
        std::string raises;
        std::vector<std::u16string> outer; // Outer's children afterwards, in order
    } const cases[] = {
        {"a root", u"A", u"Z", "", {u"B", u"Inner"}},
        {"a section in a group", u"B", u"Y", "", {u"Y", u"Inner"}},
        {"a group in a group", u"Inner", u"X", "", {u"B", u"X"}},
        {"the ID of a sibling", u"B", u"Inner", "Can't give index section 'B' the ID 'Inner': a sibling has it already",
         {u"B", u"Inner"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexDefPtr def = Def(u"I");
        const IndexSectionPtr a = Section(u"A"), b = Section(u"B"), d = Section(u"D");
        const IndexSectionGroupPtr outer = Group(u"Outer"), inner = Group(u"Inner");
        def->Add(a);
        def->Add(outer);
        def->Add(outer, b);
        def->Add(outer, inner);
        def->Add(inner, d);
        // The node is picked by comparing text, hence the std::u16string on one side: two plain
        // pointers would compare addresses. The casts bring sections and groups to their common
        // base, through which SetID is called.
        IndexSectionNode* node = c.node == std::u16string(u"A")   ? static_cast<IndexSectionNode*>(a.Get())
                                 : c.node == std::u16string(u"B") ? static_cast<IndexSectionNode*>(b.Get())
                                                                  : static_cast<IndexSectionNode*>(inner.Get());
        EXPECT_EQ(c.raises, KelmarTest::RaisedTextOr([&] { node->SetID(c.id); }, ""));
        // The ID the node should carry from here on: the new one after a successful rename, the
        // old one if the rename raised. For B renamed to Inner this stays B.
        const std::u16string now = c.raises.empty() ? c.id : c.node;
        std::vector<std::u16string> children;
        for (auto it = outer->GetChildren().GetFirst(); it.IsValid(); it.Next())
            children.push_back(Wide(it.cref_At()->GetID()));
        EXPECT_EQ(c.outer, children);
        // Find looks for sections, so Inner is left out. For the others the same object must come
        // back under its present ID, and the old ID must be gone exactly when the rename
        // succeeded.
        if (node != inner.Get()) {
            IndexSectionPtr found;
            EXPECT_TRUE(def->Find(String(now.c_str()), found));
            EXPECT_EQ(node, found.Get());
            EXPECT_EQ(c.raises.empty(), !def->Contains(String(c.node)));
        }
        // D lies below Inner, so this also shows that renaming a group does not lose the sections
        // under it.
        EXPECT_TRUE(def->Contains(String(u"D")));

        // The root is removed by its current ID, which is Z in the first case and A in the rest. A
        // table still keyed by the old ID would fail to find it.
        def->RemoveRootIndexSection(Section(now == u"Z" ? u"Z" : u"A"));
        EXPECT_EQ(nullptr, a->GetTree());
        // Drops the definition while b, inner and d are still held here. Nodes that outlive their
        // tree must answer null for it and not keep a pointer to something destroyed.
        def.Reset();
        for (const IndexSectionNode* gone : {static_cast<const IndexSectionNode*>(b.Get()),
                                             static_cast<const IndexSectionNode*>(inner.Get()),
                                             static_cast<const IndexSectionNode*>(d.Get())})
            EXPECT_EQ(nullptr, gone->GetTree());
    }
}

TEST(IndexDef, LookUpsByReverseAndLabel)
{
    const IndexDefPtr def = Def(u"I");
    const IndexSectionGroupPtr group = Group(u"G");
    def->Add(group);
    const IndexSectionPtr persons = Section(u"Persons"), reversed = Section(u"PersonsRev"),
                          places = Section(u"P");
    // The link is stored on the reversed section and names the normal one. FindReversedTo(Persons)
    // therefore searches for a section whose reversed ID is Persons and returns PersonsRev, not
    // Persons itself.
    reversed->SetReversedSectionID(u"Persons");
    persons->SetDisplayLabel(0x407, u"Namen");
    places->SetDisplayLabel(0x407, u"Namen");
    places->SetDisplayLabel(0x409, u"Places");
    def->Add(persons);
    def->Add(group, reversed);
    def->Add(group, places);

    IndexSectionPtr found;
    ASSERT_TRUE(def->FindReversedTo(u"Persons", found));
    EXPECT_EQ(reversed.Get(), found.Get());
    IndexSectionPtrC constFound;
    // The cast selects the const overload, which fills a pointer to const. The search counts case,
    // so persons finds nothing, and the result is left null.
    EXPECT_FALSE(static_cast<const IndexDef&>(*def).FindReversedTo(u"persons", constFound));
    EXPECT_TRUE(constFound.IsNull());

    vosk::ArrayT<String> ids;
    // A leftover entry shows that the search clears the array before filling it: two results are
    // expected, not three.
    ids.Add(u"stale");
    ASSERT_TRUE(def->FindIndexSectionsByLabel(u"Namen", 0x407, ids));
    ASSERT_EQ(2, ids.Count());
    // Persons comes first although its root stands after group G in the tree, and although P would
    // sort before Persons. Callers get neither tree order nor ID order here.
    EXPECT_EQ(u"Persons", Wide(ids[0]));
    EXPECT_EQ(u"P", Wide(ids[1]));
    // Another language's label does not count.
    EXPECT_FALSE(def->FindIndexSectionsByLabel(u"Namen", 0x409, ids));
    EXPECT_EQ(0, ids.Count());
    EXPECT_TRUE(def->FindIndexSectionsByLabel(u"Places", 0x409, ids));
}

TEST(IndexDef, LabelsAndTexts)
{
    const IndexDefPtr def = Def(u"I");
    // An empty label stores nothing, so the iterator is at its end at once and the definition
    // would write no DisplayLabel element for it.
    def->SetDisplayLabel(0x409, u"");
    EXPECT_TRUE(def->GetDisplayLabelsIterator().AtEnd());
    def->SetDisplayLabel(0x409, u"Index");
    EXPECT_EQ(u"Index", Wide(def->GetDisplayLabel(0x409)));
    EXPECT_TRUE(def->GetDisplayLabel(0x407).IsEmpty()); // no other language stands in
    // Without an argument the language comes from the definition set, so the call raises as long
    // as there is none. A new set answers with the 0x409 label below; after SetLanguage(0x407) the
    // answer is empty, again with no fallback.
    EXPECT_EQ("!pDefinitionSet.IsEmpty()",
              KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { def->GetDisplayLabel(); })));
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    set->AttachIndexDef(def);
    EXPECT_EQ(u"Index", Wide(def->GetDisplayLabel()));
    set->SetLanguage(0x407);
    EXPECT_TRUE(def->GetDisplayLabel().IsEmpty());

    // A and a are two source indexes, and the second A is ignored, which makes two. Removing the
    // unknown x does nothing and raises nothing.
    def->AddSourceIndex(u"A");
    def->AddSourceIndex(u"a");
    def->AddSourceIndex(u"A");
    def->RemoveSourceIndex(u"x");
    vosk::ArrayT<String> texts;
    // GetSourceIndexes replaces the array's content, so the leftover does not count towards the
    // two.
    texts.Add(u"stale");
    def->GetSourceIndexes(texts);
    ASSERT_EQ(2, texts.Count());
    def->RemoveSourceIndex(u"A");
    def->GetSourceIndexes(texts);
    ASSERT_EQ(1, texts.Count());
    EXPECT_EQ(u"a", Wide(texts[0]));

    def->AddPositiveWord(u"von");
    def->AddPositiveWord(u"zu");
    def->RemovePositiveWord(u"von");
    vosk::ArrayT<String> words;
    vosk::ArrayInserterT<String> inserter(&words);
    def->GetPositiveWords(inserter);
    ASSERT_EQ(1, words.Count());
    EXPECT_EQ(u"zu", Wide(words[0]));
}

TEST(IndexDef, AttachmentToSets)
{
    const DefinitionSetPtr set = CreateDefinitionSet(true);
    // Create would give a plain IndexDef, so the counting class is made by hand inside
    // AutoObjectBase, and the set gets it through an ordinary IndexDefPtr.
    const Holdwell::AutoPtr<CountingIndexDef> def(new Holdwell::AutoObjectBase<CountingIndexDef>());
    def->SetID(u"Main");
    set->AttachIndexDef(IndexDefPtr(def));
    EXPECT_EQ(1, def->changes);
    EXPECT_EQ(set.Get(), def->GetDefinitionSet().Get());
    set->AttachIndexDef(IndexDefPtr(def)); // the set already attached: nothing announced
    EXPECT_EQ(1, def->changes);

    IndexDefPtr found;
    ASSERT_TRUE(set->FindIndexDef(u"MAIN", found)); // ignoring case
    EXPECT_EQ(def.Get(), found.Get());
    const IndexSectionGroupPtr group = Group(u"G");
    def->Add(group);
    // Added after the definition was attached, and nested in a group. The set finds it all the
    // same, and the section reaches the set through its definition. Unlike definition IDs, section
    // IDs count case here.
    def->Add(group, Section(u"Persons"));
    IndexSectionPtr section;
    ASSERT_TRUE(set->FindIndexSection(u"Persons", section));
    EXPECT_EQ(set.Get(), section->GetDefinitionSet().Get());
    EXPECT_FALSE(set->FindIndexSection(u"persons", section));
    vosk::ArrayT<IndexDefPtrC> defs;
    // The inserter's target starts with a foreign definition. One entry is left afterwards, the
    // attached one, so GetIndexDefs replaces what was there.
    defs.Add(IndexDefPtrC(Def(u"stale")));
    vosk::ArrayInserterT<IndexDefPtrC> inserter(&defs);
    set->GetIndexDefs(inserter);
    ASSERT_EQ(1, defs.Count());
    EXPECT_EQ(def.Get(), defs[0].Get());

    // Another set takes it from the first.
    const DefinitionSetPtr other = CreateDefinitionSet(false);
    other->AttachIndexDef(IndexDefPtr(def));
    // Moving from one set to another is announced once, not once for leaving and once for
    // arriving: the count goes from 1 to 2.
    EXPECT_EQ(2, def->changes);
    EXPECT_EQ(0, set->GetIndexDefCount());
    EXPECT_EQ(1, other->GetIndexDefCount());
    other->Clear();
    EXPECT_TRUE(def->GetDefinitionSet().IsNull());
    EXPECT_EQ(0, other->GetIndexDefCount());

    // A set that goes leaves no back pointer behind.
    {
        const DefinitionSetPtr passing = CreateDefinitionSet(false);
        passing->AttachIndexDef(IndexDefPtr(def));
    }
    EXPECT_TRUE(def->GetDefinitionSet().IsNull());
}

TEST(IndexDef, SectionsAnnounceThemselvesToTheSetOnly)
{
    // Without a set the tables change and nothing is raised.
    const IndexDefPtr def = Def(u"I");
    def->Add(Section(u"A"));
    def->RemoveRootIndexSection(Section(u"A"));
    EXPECT_FALSE(def->Contains(String(u"A")));

    const DefinitionSetPtr set = CreateDefinitionSet(false);
    set->AttachIndexDef(def);
    SetChanges changes;
    // Bound after the definition is attached, so the attachment itself is not in the count, which
    // starts at 0 for the steps below.
    DefinitionSetImpl::From(set.Get())->GetUpdatablePart_().OnChanged.Bind<SetChanges, &SetChanges::Changed>(
        &changes);
    const IndexSectionGroupPtr group = Group(u"G");
    def->Add(group);
    EXPECT_EQ(0, changes.count); // groups are not announced
    def->Add(group, Section(u"B"));
    def->Add(Section(u"A"));
    // One change each for B inside the group and A at the root. The removal of A adds a third, and
    // asking to remove B, which is no root, adds none.
    EXPECT_EQ(2, changes.count);
    def->RemoveRootIndexSection(Section(u"A"));
    EXPECT_EQ(3, changes.count);
    def->RemoveRootIndexSection(Section(u"B")); // not a root
    EXPECT_EQ(3, changes.count);
}

} // namespace
