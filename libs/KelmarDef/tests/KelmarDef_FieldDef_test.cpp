/*
 * Covers field definitions and the segments that hold them, from tag fall-back, editing rules and
 * master links to look-ups, paths, conditions and the written XML. A field takes its ID from its
 * tag and sits in a tree below a segment, so adding, moving, renaming or removing one at any depth
 * has to show in the segment's look-ups. The helpers build loose tags, fields and segments; most
 * tests then change the tree and compare objects by pointer and order by tag ID. Tests with
 * threads let them count failures and check the total after the join.
 */
#include "KelmarDef_TestSupport.h"
#include "model/KelmarDef_SegmentImpl.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_ConditionExpressionsParser.h>
#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_GenerationRules.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_SegmentLookups.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

TagPtr Tag(const std::u16string& id)
{
    const TagPtr tag = CreateTag(false);
    tag->SetID(S(id));
    return tag;
}

// Each call makes a tag of its own, so two fields with the same ID do not share one, and renaming
// through one tag leaves the other field alone. Tests about shared tags set the tag themselves.
FieldDefPtr Field(const std::u16string& tagID, bool threadSafe = false)
{
    const FieldDefPtr field = FieldDef::Create(threadSafe);
    field->SetTag(Tag(tagID));
    return field;
}

SegmentPtr Segment(const std::u16string& id, bool threadSafe = false)
{
    const SegmentPtr segment = CreateSegment(threadSafe);
    segment->SetID(S(id));
    return segment;
}

// The vector is moved into the snapshot, so the iterator does not depend on the local texts and
// can be returned.
vosk::IteratorT_<Textura::StringT<char16_t>> Names(std::vector<std::u16string> names)
{
    std::vector<Textura::StringT<char16_t>> texts;
    for (const auto& n : names)
        texts.push_back(S(n));
    return Private::Snapshot(std::move(texts));
}

// A user with a fixed list of group names, handed out through a new iterator at each call.
// QueryInterface_ leaves the matching to AnswerInterface and reports E_NOINTERFACE where that
// finds nothing.
class User : public Holdwell::UnknownImplBase, public IUserInfoProvider
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    explicit User(std::vector<std::u16string> groups) : m_Groups(std::move(groups)) {}
    vosk::IteratorT_<Textura::StringT<char16_t>> GetUserGroups() const override { return Names(m_Groups); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<IUserInfoProvider>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }

private:
    std::vector<std::u16string> m_Groups;
};

Holdwell::CoPtrC<IUserInfoProvider> MakeUser(std::vector<std::u16string> groups)
{
    // user gives up its count when the function returns, so the interface pointer handed back has
    // to hold one of its own.
    const Holdwell::CoPtr<User> user(new Holdwell::UnknownImplT<User>(std::move(groups)));
    return Holdwell::CoPtrC<IUserInfoProvider>(static_cast<IUserInfoProvider*>(user.Get()), true);
}

// Reads from the iterator's present position to the end, not from the start. The iterator comes by
// value, so the caller's own stays where it was. A field without a tag would raise in GetTagID.
std::vector<std::u16string> TagIDs(vosk::IteratorT_<FieldDefPtr> it)
{
    std::vector<std::u16string> ids;
    for (; !it.AtEnd(); it.Next())
        ids.push_back(Wide(it.c_At()->GetTagID()));
    return ids;
}

// True when the look-up succeeds and yields this very object, compared by pointer and not by ID. A
// false result therefore also covers the case that another field with a matching ID was found.
bool Finds(const SegmentPtr& segment, const std::u16string& id, bool ignoreCase, const FieldDefPtr& expected)
{
    FieldDefPtr found;
    const bool result =
        ignoreCase ? segment->FindFieldDefIC(S(id), found) : segment->FindFieldDef(S(id), found);
    return result && found.Get() == expected.Get();
}

// The same test for the top level, ignoring case: a child of a group does not count as found.
bool FindsRoot(const SegmentPtr& segment, const std::u16string& id, const FieldDefPtr& expected)
{
    FieldDefPtr found;
    return segment->FindRootFieldDefIC(S(id), found) && found.Get() == expected.Get();
}

} // namespace

TEST(FieldDef, NewFieldDefinitionDefaults)
{
    const FieldDefPtr field = FieldDef::Create(false);
    EXPECT_EQ(dtUndefined, field->GetDisplayType());
    EXPECT_EQ(stDropDownList, field->GetComboBoxStyle());
    EXPECT_EQ(-1, field->GetMaxOccurs());
    EXPECT_EQ(etUndefined, field->GetAllowEditing());
    EXPECT_TRUE(field->GetRootSqlDest());
    EXPECT_FALSE(field->GetSqlDestIgnoreParent() || field->GetConcatenateValues() || field->IsRepeated() ||
                 field->GetNotifyOnChange() || field->IsSensitive() || field->IsPrimaryRefField());
    EXPECT_EQ(0, field->GetChildFieldDefsCount());
    EXPECT_EQ(0, field->GetGenerationRuleCount());
    EXPECT_EQ(0, field->GetIndexEntryCount());
    EXPECT_EQ(0, field->GetListSourceCount());
    EXPECT_EQ(0, field->GetDisplayLabelCount());
    EXPECT_FALSE(field->IsConcatenatedDisplayDefined());
    EXPECT_TRUE(field->GetMasterFieldDef().IsNull());
    EXPECT_TRUE(field->GetSegment().IsNull());
    EXPECT_TRUE(field->GetDefinitionSet().IsNull());
    EXPECT_TRUE(field->GetScriptStorage().IsNull());
    EXPECT_TRUE(field->GetImageData().IsEmpty());
    // A field without a tag has no ID to give: asking for it raises an assertion instead of
    // returning an empty text.
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { field->GetTagID(); }).find("!m_pTag.IsEmpty()"));

    // A negative limit is stored as -1, the value of a new field, so -5 reads back as -1. Zero is
    // a limit of its own and is kept.
    field->SetMaxOccurs(-5);
    EXPECT_EQ(-1, field->GetMaxOccurs());
    field->SetMaxOccurs(0);
    EXPECT_EQ(0, field->GetMaxOccurs());
}

// The cheap test follows the condition itself, also where the field's side record
// exists for another member or once held a condition that was cleared.
TEST(FieldDef, HasRequiredConditionFollowsTheCondition)
{
    const FieldDefPtr field = FieldDef::Create(false);
    const auto agrees = [&] {
        return field->HasRequiredCondition() == !field->GetRequiredCondition().IsNull();
    };
    EXPECT_FALSE(field->HasRequiredCondition());
    field->SetImageData(u"img");
    EXPECT_FALSE(field->HasRequiredCondition());
    EXPECT_TRUE(agrees());
    ConditionExpressions::ExpressionPtr condition;
    ConditionExpressions::Parser().Run(S(u"M eq 'a'"), condition);
    ASSERT_FALSE(condition.IsNull());
    field->SetRequiredCondition(condition);
    EXPECT_TRUE(field->HasRequiredCondition());
    EXPECT_TRUE(agrees());
    // Setting a null expression takes the condition away again.
    field->SetRequiredCondition(ConditionExpressions::ExpressionPtr());
    EXPECT_FALSE(field->HasRequiredCondition());
    EXPECT_TRUE(agrees());
}

// For texts and list sources the field's own entry for a language comes first, then the tag's
// entry for the same language, then nothing. The display type works alike without a language,
// while the combo box style is taken from the tag as soon as there is one.
TEST(FieldDef, FallsBackToItsTagPerLanguage)
{
    const TagPtr tag = Tag(u"Title");
    tag->SetDisplayType(dtMemo);
    tag->SetComboBoxStyle(stSimple);
    tag->SetDisplayLabel(0x409, u"Title");
    tag->SetDisplayLabel(0x407, u"Titel");
    tag->SetDisplayHint(0x409, u"The title");
    const ListSourcePtr tagSource(CreateNoneListSource(0x409, false));
    tag->SetListSource(0x409, tagSource);
    const FieldDefPtr field = FieldDef::Create(false);
    field->SetTag(tag);

    EXPECT_EQ(dtMemo, field->GetDisplayType());
    field->SetDisplayType(dtEdit);
    EXPECT_EQ(dtEdit, field->GetDisplayType());
    field->SetComboBoxStyle(stDropDown);
    EXPECT_EQ(stSimple, field->GetComboBoxStyle()); // always the tag's when there is one
    // The field has no label yet, so the count is that of the tag: 0x409 and 0x407.
    EXPECT_EQ(2, field->GetDisplayLabelCount());

    // Own texts for 0x407 alone: below, 0x407 gives the field's entries, 0x409 still the tag's,
    // and 0x40C neither.
    field->SetDisplayLabel(0x407, u"Eigener Titel");
    field->SetDisplayHint(0x407, u"Hinweis");
    const ListSourcePtr ownSource(CreateNoneListSource(0x407, false));
    field->SetListSource(0x407, ownSource);
    struct Case
    {
        unsigned long lcid;
        std::u16string label, hint;
        const IListSource* source;
    };
    const Case cases[] = {
        {0x409, u"Title", u"The title", tagSource.Get()},
        {0x407, u"Eigener Titel", u"Hinweis", ownSource.Get()},
        {0x40C, u"", u"", nullptr}, // no fall-back to another language
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lcid);
        EXPECT_EQ(c.label, Wide(field->GetDisplayLabel(c.lcid)));
        EXPECT_EQ(c.hint, Wide(field->GetDisplayHint(c.lcid)));
        EXPECT_EQ(c.source, field->GetListSource(c.lcid).Get());
    }
    EXPECT_EQ(1, field->GetDisplayLabelCount()); // own labels only, once there is one
    // An empty label removes the own one. With none left, text and count come from the tag again:
    // "Titel" and 2.
    field->SetDisplayLabel(0x407, u"");
    EXPECT_EQ(u"Titel", Wide(field->GetDisplayLabel(0x407)));
    EXPECT_EQ(2, field->GetDisplayLabelCount());

    const FieldDefPtr untagged = FieldDef::Create(false);
    untagged->SetComboBoxStyle(stDropDown);
    EXPECT_EQ(stDropDown, untagged->GetComboBoxStyle());
    EXPECT_EQ(0, untagged->GetDisplayLabelCount());
}

namespace {

// A tag of a class of its own answers through its interface, not as the library's tags.
class FixedTag : public TagImpl
{
public:
    DisplayTypeEnum GetDisplayType() const override { return dtImageRef; }
    ComboBoxStyleEnum GetComboBoxStyle() const override { return stDropDown; }
};

} // namespace

// The field must not keep a copy of what its tag said when it was set or first asked: each change
// on the tag, and each change of tag, has to show at the next call.
TEST(FieldDef, DisplaySettingsFollowTheTagAsItIsNow)
{
    const TagPtr memo = Tag(u"Memo");
    const FieldDefPtr field = FieldDef::Create(false);
    field->SetTag(memo);
    EXPECT_EQ(dtUndefined, field->GetDisplayType());
    memo->SetDisplayType(dtMemo); // changed after it was asked
    memo->SetComboBoxStyle(stSimple);
    EXPECT_EQ(dtMemo, field->GetDisplayType());
    EXPECT_EQ(stSimple, field->GetComboBoxStyle());

    const Holdwell::CoPtr<TagImpl> fixed(new Holdwell::UnknownImplT<FixedTag>());
    // The stored settings differ from what the overrides return, so reading the stored values of
    // this tag instead of calling its getters would give dtMemo and stSimple.
    fixed->SetDisplayType(dtMemo);
    fixed->SetComboBoxStyle(stSimple);
    field->SetTag(TagPtr(static_cast<ITag*>(fixed.Get()), true));
    EXPECT_EQ(dtImageRef, field->GetDisplayType());
    EXPECT_TRUE(field->IsImageRef());
    EXPECT_EQ(stDropDown, field->GetComboBoxStyle());

    field->SetTag(memo); // back to one of the library's own
    EXPECT_EQ(dtMemo, field->GetDisplayType());
    EXPECT_EQ(stSimple, field->GetComboBoxStyle());
    field->SetDisplayType(dtReference); // the field's own type wins over any tag's
    EXPECT_TRUE(field->IsReference());
    // Without a tag the field's own values remain: dtReference, set just above, and
    // stDropDownList, the style of a new field, since no style was set on this one.
    field->SetTag(TagPtr());
    EXPECT_EQ(dtReference, field->GetDisplayType());
    EXPECT_EQ(stDropDownList, field->GetComboBoxStyle()); // its own again, without a tag
    field->SetDisplayType(dtUndefined);
    EXPECT_EQ(dtUndefined, field->GetDisplayType());
}

// The field's own setting decides first, and etUndefined passes the question on to the tag, which
// forbids editing here. That is why userB is refused at the start and again, for the field's own
// reason, under etForbid.
TEST(FieldDef, EditingRule)
{
    const TagPtr tag = Tag(u"A");
    tag->SetAllowEditing(etForbid);
    const FieldDefPtr field = FieldDef::Create(false);
    field->SetTag(tag);
    const auto userB = MakeUser({u"X", u"B"});
    const auto userLowerA = MakeUser({u"a"});
    EXPECT_FALSE(field->IsEditingAllowed(userB)); // etUndefined: the tag's test
    field->SetAllowEditing(etAllow);
    // etAllow does not depend on the user, so even a null provider is accepted.
    EXPECT_TRUE(field->IsEditingAllowed(Holdwell::CoPtrC<IUserInfoProvider>()));
    field->SetAllowEditing(etForbid);
    EXPECT_FALSE(field->IsEditingAllowed(userB));
    // Setting groups switches the field to etGroupsAllowedToEdit by itself. One common group is
    // enough: userB has X and B, the field allows A and B. A null user is refused, and so is group
    // "a", since case counts.
    field->SetGroupsAllowedToEdit(Names({u"A", u"B"}));
    EXPECT_EQ(etGroupsAllowedToEdit, field->GetAllowEditing());
    EXPECT_TRUE(field->IsEditingAllowed(userB));
    EXPECT_FALSE(field->IsEditingAllowed(Holdwell::CoPtrC<IUserInfoProvider>()));
    EXPECT_FALSE(field->IsEditingAllowed(userLowerA));

    // Setting the mode that is already in force keeps the two groups; changing to another mode
    // drops them.
    field->SetAllowEditing(etGroupsAllowedToEdit);
    EXPECT_EQ(2u, field->GetGroupsAllowedToEdit().size());
    field->SetAllowEditing(etAllow);
    EXPECT_TRUE(field->GetGroupsAllowedToEdit().empty());

    const FieldDefPtr untagged = FieldDef::Create(false);
    // With etUndefined and no tag there is nobody left to ask, so the test raises.
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { untagged->IsEditingAllowed(userB); }).find("!m_pTag.IsEmpty()"));
}

// Master and dependents are two ends of one link, which SetMasterFieldDef and AddDependentFieldDef
// both set. A field has one master at a time, so a new link takes it off the old master's list,
// and a link that would close a ring raises and changes nothing.
TEST(FieldDef, MastersNeverFormACycle)
{
    const FieldDefPtr a = Field(u"A"), b = Field(u"B"), c = Field(u"C");
    b->SetMasterFieldDef(a.Get());
    a->AddDependentFieldDef(b); // the current master again: nothing changes
    c->SetMasterFieldDef(b.Get());
    EXPECT_EQ((std::vector<std::u16string>{u"B"}), TagIDs(a->GetDependentFieldDefsIterator()));
    // Dependence reaches through the chain: c depends on b and b on a, so c depends on a, but not
    // the other way round.
    EXPECT_TRUE(c->DependsOn(a));
    EXPECT_FALSE(a->DependsOn(c));

    // c leaves b for a, and b's list is empty without a separate call to remove it.
    a->AddDependentFieldDef(c);
    EXPECT_EQ(a.Get(), c->GetMasterFieldDef().Get());
    EXPECT_EQ((std::vector<std::u16string>{u"B", u"C"}), TagIDs(a->GetDependentFieldDefsIterator()));
    EXPECT_TRUE(TagIDs(b->GetDependentFieldDefsIterator()).empty());

    // Restores the chain from c over b to a. Making c the master of a would now close it to a
    // ring, so the call has to raise; the checks after it show that a still has no master and that
    // b keeps c.
    c->SetMasterFieldDef(b.Get());
    EXPECT_EQ("Master field definition may not depend on it's dependant field definition",
              KelmarTest::RaisedText([&] { a->SetMasterFieldDef(c.Get()); }));
    EXPECT_EQ("Master field definition may not depend on itself",
              KelmarTest::RaisedText([&] { a->SetMasterFieldDef(a.Get()); }));
    EXPECT_TRUE(a->GetMasterFieldDef().IsNull());
    EXPECT_EQ((std::vector<std::u16string>{u"C"}), TagIDs(b->GetDependentFieldDefsIterator()));

    // A null master undoes the link at both ends.
    b->SetMasterFieldDef(nullptr);
    EXPECT_TRUE(TagIDs(a->GetDependentFieldDefsIterator()).empty());
    a->AddDependentFieldDef(b);
    a->RemoveDependentFieldDef(c); // not its dependent: nothing
    EXPECT_EQ(b.Get(), c->GetMasterFieldDef().Get());
    a->RemoveDependentFieldDef(b);
    EXPECT_TRUE(b->GetMasterFieldDef().IsNull());
}

TEST(FieldDef, ADependentOutlivesItsMaster)
{
    const FieldDefPtr dependent = Field(u"B");
    {
        // The block holds the last reference to the master. The dependent's link does not keep it
        // alive, so it has to be cleared when the master goes, or the next GetMasterFieldDef would
        // reach a destroyed object.
        const FieldDefPtr master = Field(u"A");
        dependent->SetMasterFieldDef(master.Get());
    }
    EXPECT_TRUE(dependent->GetMasterFieldDef().IsNull());
    EXPECT_FALSE(dependent->DependsOn(FieldDefPtrC()));
}

// Follows one small tree through joining, moving and leaving, and checks that node count, exact
// and case-ignoring look-ups, root look-ups and back pointers agree after each step.
TEST(FieldDef, TheTreeKeepsTheSegmentsTables)
{
    const SegmentPtr segment = Segment(u"S");
    const FieldDefPtr group = Field(u"G"), x = Field(u"X"), y = Field(u"Y");
    // The group gets its children before it joins the segment, so AddFieldDef has to enter the
    // whole subtree, three nodes, and not just the field it is given.
    group->AddChild(x);
    group->AddChild(y);
    segment->AddFieldDef(group);
    EXPECT_EQ(3, static_cast<SegmentImpl*>(segment.Get())->GetFieldDefTree_()->GetNodeCount());
    for (const auto& field : {group, x, y}) {
        const std::u16string id = Wide(field->GetTagID());
        EXPECT_TRUE(Finds(segment, id, false, field));
        // The IDs are single capital letters, so adding 32 gives the small one, 'G' to 'g', and
        // the look-up that ignores case still has to find the field.
        EXPECT_TRUE(Finds(segment, u"" + std::u16string(1, static_cast<char16_t>(id[0] + 32)), true, field));
    }
    EXPECT_TRUE(FindsRoot(segment, u"g", group));
    // X is in the segment, but as a child, so the root look-up must not give it.
    EXPECT_FALSE(FindsRoot(segment, u"X", x));
    EXPECT_EQ(segment.Get(), x->GetSegment().Get());
    EXPECT_EQ(segment.Get(), x->GetSegment_());
    EXPECT_EQ(u"S/G.X", Wide(x->GetPath()));

    const FieldDefPtr top = Field(u"T");
    segment->AddFieldDef(top);
    EXPECT_TRUE(segment->ContainsRootFieldDef(S(u"T")));
    // Adding a field that is already at the top level moves it: it leaves the root tables and the
    // root order but can still be found in the segment as a whole.
    group->AddChild(top);
    EXPECT_FALSE(segment->ContainsRootFieldDef(S(u"T")));
    EXPECT_FALSE(FindsRoot(segment, u"T", top));
    EXPECT_TRUE(Finds(segment, u"T", false, top));
    EXPECT_EQ((std::vector<std::u16string>{u"G"}), TagIDs(segment->GetRootFieldDefsIterator()));
    EXPECT_EQ((std::vector<std::u16string>{u"G"}), TagIDs(segment->GetRootFieldDefsTableIterator()));
    EXPECT_EQ(1, segment->GetRootFieldDefCount());

    segment->RemoveFieldDef(x); // not top-level: stays
    EXPECT_TRUE(Finds(segment, u"X", false, x));
    // The group takes X, Y and T with it: the tree is empty, the look-ups find nothing and the
    // fields no longer point to the segment. The path of x loses its front part, from "S/G.X" to
    // "G.X".
    segment->RemoveFieldDef(group);
    EXPECT_EQ(0, static_cast<SegmentImpl*>(segment.Get())->GetFieldDefTree_()->GetNodeCount());
    EXPECT_FALSE(Finds(segment, u"X", false, x));
    EXPECT_TRUE(x->GetSegment().IsNull());
    EXPECT_EQ(nullptr, x->GetSegment_());
    EXPECT_EQ(u"G.X", Wide(x->GetPath()));
}

// The exact tables are filled at their first use: a segment whose tables are used
// after every change and one whose tables are first used at the end hold the same
// entries in the same order, through additions at every depth, moves, renames and
// removals.
TEST(FieldDef, TheExactTablesHoldTheSameWhenFirstUsedLate)
{
    // Gives distinct IDs from a letter and a digit: 0 is "FA0", 26 is "FA1", 59 is "FH2".
    const auto id = [](int i) {
        return u"F" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
               std::u16string(1, static_cast<char16_t>(u'0' + i / 26));
    };
    const auto build = [&](bool useEveryTime) {
        const SegmentPtr segment = Segment(u"S");
        std::vector<FieldDefPtr> fields;
        std::vector<TagPtr> tags;
        // A look-up that finds nothing is enough to put the tables to use and changes nothing in
        // the tree. Without it they stay unused until the comparison at the end.
        const auto use = [&] {
            if (useEveryTime)
                segment->ContainsRootFieldDef(S(u"none"));
        };
        for (int i = 0; i < 60; ++i) {
            tags.push_back(Tag(id(i)));
            fields.push_back(FieldDef::Create(false));
            fields.back()->SetTag(tags.back());
            // Every fifth field becomes a child of the one before it: 4 goes under 3, 9 under 8,
            // and so on. That makes 12 children and 48 top-level fields.
            if (i % 5 == 4)
                fields[i - 1]->AddChild(fields.back()); // a child of a top-level field
            else
                segment->AddFieldDef(fields.back());
            use();
        }
        fields[2]->AddChild(fields[10]); // a top-level field moves down
        use();
        tags[7]->SetID(u"Renamed");
        use();
        segment->RemoveFieldDef(fields[20]);
        use();
        fields[9]->Detach(); // a child leaves
        use();
        segment->AddFieldDef(fields[20]); // back at the end
        return segment;
    };
    const SegmentPtr early = build(true), late = build(false);
    EXPECT_EQ(TagIDs(early->GetFieldDefsIterator()), TagIDs(late->GetFieldDefsIterator()));
    EXPECT_EQ(TagIDs(early->GetRootFieldDefsTableIterator()), TagIDs(late->GetRootFieldDefsTableIterator()));
    // 60 fields less field 9, which left for good; field 20 was removed but added again.
    EXPECT_EQ(59u, TagIDs(late->GetFieldDefsIterator()).size());
    FieldDefPtr found;
    EXPECT_TRUE(build(false)->FindFieldDef(S(u"Renamed"), found));
    // Each line builds a new segment, so each of these look-ups is the first one its tables see.
    // Field 10 is found in the segment but not at the top level, since it moved below field 2.
    EXPECT_FALSE(build(false)->FindFieldDef(S(id(7)), found));
    EXPECT_FALSE(build(false)->FindRootFieldDef(S(id(10)), found));
    EXPECT_TRUE(build(false)->FindFieldDef(S(id(10)), found));
    EXPECT_FALSE(build(false)->FindFieldDef(S(id(9)), found));
    EXPECT_TRUE(build(false)->ContainsRootFieldDef(S(id(20))));
}

// The look-up without a count answers what FindRootFieldDef answers, through the
// first use of the exact tables, a rename, a move down and a removal, and takes no
// count on what it finds.
TEST(FieldDef, TheInPlaceRootLookUpAnswersAsTheCountedOne)
{
    const SegmentPtr segment = Segment(u"S");
    const FieldDefPtr a = Field(u"A"), b = Field(u"B"), g = Field(u"G"), x = Field(u"X"), moved = Field(u"M");
    for (const FieldDefPtr& field : {a, b, g, moved})
        segment->AddFieldDef(field);
    g->AddChild(x);
    // Run after each change, for present, old, nested and missing IDs. Both look-ups have to name
    // the same object or both none.
    const auto same = [&](const char* step) {
        for (const char16_t* id : {u"A", u"B", u"B2", u"G", u"X", u"M", u"none", u""}) {
            FieldDefPtr counted, holder;
            const FieldDef* expected = segment->FindRootFieldDef(S(id), counted) ? counted.Get() : nullptr;
            // Lets go of the count taken by the first look-up before the reference count is read,
            // so the numbers before and after the in-place look-up differ only if that one takes a
            // count. The object lives on through the segment.
            counted = nullptr;
            const int before = expected ? expected->GetRefCount_() : 0;
            const std::u16string shown(id);
            EXPECT_EQ(expected, FindRootFieldDefInPlace(*segment, S(id), holder))
                << step << " " << std::string(shown.begin(), shown.end());
            // The holder stays empty, so what keeps the answer alive is the segment and not the
            // caller.
            EXPECT_TRUE(holder.IsNull()) << step;
            if (expected) {
                EXPECT_EQ(before, expected->GetRefCount_()) << step;
            }
        }
    };
    same("first use");
    b->GetTag()->SetID(u"B2");
    same("renamed");
    // M moves below G, so both look-ups must stop finding it at the top level.
    g->AddChild(moved);
    same("moved down");
    segment->RemoveFieldDef(a);
    same("removed");
    FieldDefPtr holder;
    EXPECT_EQ(nullptr, FindRootFieldDefInPlace(*segment, S(u"A"), holder));
    EXPECT_EQ(b.Get(), FindRootFieldDefInPlace(*segment, S(u"B2"), holder));
}

// The first look-ups of a shared segment may come at once: each finds every field.
TEST(FieldDef, ConcurrencyFirstLookUpsOfASharedSegment)
{
    // Only the first look-ups of a segment can meet while its tables are being filled, so each
    // round starts with a new segment.
    for (int round = 0; round < 20; ++round) {
        const SegmentPtr segment = Segment(u"S", true);
        for (int i = 0; i < 40; ++i)
            segment->AddFieldDef(Field(u"F" + std::u16string(1, static_cast<char16_t>(u'0' + i)), true));
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 40; ++i) {
                    FieldDefPtr found;
                    // Each thread starts ten fields further on, the last one at 30, and wraps
                    // around at 40, so the threads ask for different fields at the same time and
                    // each still asks for them all.
                    const std::u16string wanted(1, static_cast<char16_t>(u'0' + (i + 10 * t) % 40));
                    if (!segment->FindFieldDef(S(u"F" + wanted), found))
                        ++failures;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(0, failures.load());
    }
}

// A subtree that moves between parents keeps its entries; one that leaves takes all
// of its own, at every depth.
TEST(FieldDef, TheTablesFollowTheTreeAtEveryDepth)
{
    const SegmentPtr segment = Segment(u"S");
    const FieldDefPtr g1 = Field(u"G1"), g2 = Field(u"G2"), h = Field(u"H"), z = Field(u"Z");
    // Built from the bottom up, so the subtree is three levels deep when it joins the segment with
    // g1.
    h->AddChild(z);
    g1->AddChild(h);
    segment->AddFieldDef(g1);
    segment->AddFieldDef(g2);
    // Looks from the top level only and gives null for a path that leads nowhere. The plain
    // pointer outlives found because the test holds the fields itself.
    const auto path = [&](const char16_t* text) {
        FieldDefPtr found;
        segment->FindFieldDefByPath(S(text), found, true);
        return found.Get();
    };
    EXPECT_TRUE(Finds(segment, u"z", true, z));
    EXPECT_EQ(z.Get(), path(u"G1.H.Z"));

    // h moves with z below it: both stay in the tables, but the path through G1 ends and the one
    // through G2 begins.
    g2->AddChild(h);
    EXPECT_TRUE(Finds(segment, u"Z", false, z));
    EXPECT_TRUE(Finds(segment, u"h", true, h));
    EXPECT_EQ(nullptr, path(u"G1.H.Z"));
    // The numbers in brackets do not take part in the search, and the dot after a bracket may be
    // missing: the text is read as G2, H, Z.
    EXPECT_EQ(z.Get(), path(u"G2[1].H[3]Z"));
    EXPECT_EQ(u"S/G2.H.Z", Wide(z->GetPath()));

    segment->RemoveFieldDef(g2);
    // h and z were never removed by name; they have to go from both kinds of look-up because g2
    // went.
    for (const char16_t* id : {u"G2", u"H", u"Z"}) {
        FieldDefPtr found;
        EXPECT_FALSE(segment->FindFieldDefIC(S(id), found));
        EXPECT_FALSE(segment->FindFieldDef(S(id), found));
    }
    EXPECT_TRUE(Finds(segment, u"G1", false, g1));
    EXPECT_TRUE(z->GetSegment().IsNull());
}

TEST(FieldDef, TagIDsThatDifferInCase)
{
    const SegmentPtr segment = Segment(u"S");
    const FieldDefPtr date = Field(u"Date"), upper = Field(u"DATE");
    segment->AddFieldDef(date);
    // Both fields have an exact entry, but ignoring case they share one, which the first to come
    // keeps. Asking for "DATE" that way gives date, although an exact match exists.
    segment->AddFieldDef(upper);
    EXPECT_EQ(2, segment->GetRootFieldDefCount());
    EXPECT_TRUE(Finds(segment, u"Date", false, date));
    EXPECT_TRUE(Finds(segment, u"DATE", false, upper));
    EXPECT_TRUE(Finds(segment, u"date", true, date));
    EXPECT_TRUE(FindsRoot(segment, u"DATE", date));

    // The one that never got the case-ignoring entries leaves: the first keeps them.
    segment->RemoveFieldDef(upper);
    EXPECT_TRUE(Finds(segment, u"DATE", true, date));
    EXPECT_TRUE(FindsRoot(segment, u"date", date));
    EXPECT_FALSE(Finds(segment, u"DATE", false, upper));

    // One tag ID in two groups: the second holder leaving keeps the first's entry.
    const FieldDefPtr g1 = Field(u"G1"), g2 = Field(u"G2"), x1 = Field(u"X"), x2 = Field(u"X");
    g1->AddChild(x1);
    g2->AddChild(x2);
    segment->AddFieldDef(g1);
    segment->AddFieldDef(g2);
    // x1 and x2 have tags of their own with the same ID. Taking out the entry by ID alone, without
    // looking at whose it is, would lose x1 here.
    x2->Detach();
    EXPECT_TRUE(Finds(segment, u"X", false, x1));
    EXPECT_TRUE(Finds(segment, u"x", true, x1));
}

// A tag held by many field definitions follows every one still holding it when its ID
// changes, whatever order the others let it go in (the oldest first, as a clear frees
// them, the newest first, every other one, by taking another tag).
TEST(FieldDef, ATagRenamesTheFieldsStillHoldingIt)
{
    struct Case
    {
        const char* name;
        std::vector<int> leave; // by index of creation; -1 - i: field i takes another tag
    };
    const std::vector<Case> cases = {
        {"oldest first", {0, 1, 2, 3, 4}},
        {"newest first", {7, 6, 5, 4}},
        {"every other one", {0, 2, 4, 6}},
        {"in between and the last", {3, 7, 1, 5}},
        {"by another tag", {-1 - 0, -1 - 5, 2, -1 - 7}},
        {"all of them", {4, 0, 7, 1, 6, 2, 5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SegmentPtr segment = Segment(u"S");
        const TagPtr tag = Tag(u"OLD");
        std::vector<FieldDefPtr> fields, groups;
        // The eight fields share one tag, and a parent takes a tag ID only once, so each field
        // gets a group of its own.
        for (int i = 0; i < 8; ++i) {
            groups.push_back(Field(u"G" + std::u16string(1, static_cast<char16_t>(u'0' + i))));
            fields.push_back(FieldDef::Create(false));
            fields.back()->SetTag(tag);
            groups.back()->AddChild(fields.back());
            segment->AddFieldDef(groups.back());
        }
        std::vector<bool> holds(8, true);
        for (const int leave : c.leave) {
            // The code -1 - i lets field 0 be marked too, which a plain minus sign could not: 0
            // becomes -1, and 5 becomes -6, which reads back as -1 - (-6) = 5.
            if (leave < 0) {
                fields[-1 - leave]->SetTag(Tag(u"OTHER"));
                holds[-1 - leave] = false;
            } else {
                // Detach gives up the reference of the group and Reset the last one, so the field
                // is destroyed while the tag lives on. Without the Detach the group would keep it
                // alive and the case would not be tested.
                fields[leave]->Detach();
                fields[leave].Reset(); // gone: the tag must not reach it
                holds[leave] = false;
            }
        }
        // The rename has to reach the tables of each group whose field still holds the tag. In the
        // other groups neither the new nor the old ID may be found.
        tag->SetID(u"NEW");
        for (int i = 0; i < 8; ++i) {
            FieldDefPtr found, old;
            EXPECT_EQ(holds[i], groups[i]->FindChildFieldDef(S(u"NEW"), found)) << i;
            EXPECT_FALSE(groups[i]->FindChildFieldDef(S(u"OLD"), old)) << i;
            if (holds[i]) {
                EXPECT_EQ(fields[i].Get(), found.Get()) << i;
            }
        }
    }
}

// The same for a tag held by many: most of them let it go, some take it again and
// more go, and the rename still reaches each field definition that holds it.
TEST(FieldDef, ATagHeldByManyRenamesTheFieldsStillHoldingItAfterMostLeave)
{
    constexpr int kFields = 40;
    const SegmentPtr segment = Segment(u"S");
    const TagPtr tag = Tag(u"OLD"), other = Tag(u"OTHER");
    std::vector<FieldDefPtr> fields, groups;
    for (int i = 0; i < kFields; ++i) {
        // Two digits keep the IDs apart: "G00" to "G39".
        groups.push_back(Field(u"G" + std::u16string(1, static_cast<char16_t>(u'0' + i / 10)) +
                               std::u16string(1, static_cast<char16_t>(u'0' + i % 10))));
        fields.push_back(FieldDef::Create(false));
        fields.back()->SetTag(tag);
        groups.back()->AddChild(fields.back());
        segment->AddFieldDef(groups.back());
    }
    std::vector<bool> holds(kFields, true);
    const auto leave = [&](int i) {
        // Fields with a number divisible by three stay alive under the other tag, so they can take
        // the first one again later; the others are destroyed.
        if (i % 3 == 0) {
            fields[i]->SetTag(other);
        } else {
            fields[i]->Detach();
            fields[i].Reset();
        }
        holds[i] = false;
    };
    // 30 of 40 holders leave, so what the tag keeps about its holders shrinks to a quarter before
    // it grows again.
    for (int i = 0; i < 30; ++i)
        leave(i);
    // These three are divisible by three and so still exist.
    for (const int i : {0, 27, 9}) {
        fields[i]->SetTag(tag);
        holds[i] = true;
    }
    // 9 leaves for the second time, 35 and 31 for the first. Ten holders remain: 0, 27 and eight
    // of the last ten.
    for (const int i : {35, 9, 31})
        leave(i);
    tag->SetID(u"NEW");
    for (int i = 0; i < kFields; ++i) {
        FieldDefPtr found, old;
        EXPECT_EQ(holds[i], groups[i]->FindChildFieldDef(S(u"NEW"), found)) << i;
        // A living field without the tag must be found under "OTHER". A destroyed one has a null
        // pointer here and must not be found at all.
        EXPECT_EQ(!fields[i].IsNull() && !holds[i], groups[i]->FindChildFieldDef(S(u"OTHER"), old)) << i;
        EXPECT_FALSE(groups[i]->FindChildFieldDef(S(u"OLD"), old)) << i;
        if (holds[i]) {
            EXPECT_EQ(fields[i].Get(), found.Get()) << i;
        }
    }
}

// The top level is walked in place: the iterator keeps what it walks, a clone walks on
// its own, and both give the tree's order.
TEST(FieldDef, TheTopLevelIteratorWalksTheTreeInPlace)
{
    SegmentPtr segment = Segment(u"S");
    const FieldDefPtr g = Field(u"G"), t = Field(u"T"), a = Field(u"A"), x = Field(u"X");
    g->AddChild(x);
    for (const auto& field : {g, t, a})
        segment->AddFieldDef(field);
    vosk::IteratorT_<FieldDefPtr> it = segment->GetRootFieldDefsIterator();
    // Drops the test's own reference to the segment in the middle of the walk; from here on the
    // iterator has to keep alive what it needs.
    segment = SegmentPtr();
    EXPECT_FALSE(it.AtLast());
    EXPECT_EQ(g.Get(), it.c_At().Get());
    it.Next();
    // Taken while the iterator stands at T. TagIDs then runs a further copy to the end, and the
    // clone must still stand at T.
    vosk::IteratorT_<FieldDefPtr> clone = it;
    EXPECT_EQ((std::vector<std::u16string>{u"T", u"A"}), TagIDs(it));
    EXPECT_EQ(t.Get(), clone.c_At().Get());
    clone.Next();
    EXPECT_TRUE(clone.AtLast());
    clone.Next();
    EXPECT_TRUE(clone.AtEnd());
    // Goes back to the first field of the walk, G, not to T where the clone was made.
    clone.Reset();
    EXPECT_EQ((std::vector<std::u16string>{u"G", u"T", u"A"}), TagIDs(clone));
    // The path still begins with "S/", so the segment itself is alive through the iterators and
    // not just its fields.
    EXPECT_EQ(u"S/G.X", Wide(x->GetPath()));
}

// The segment lists the fields that have generation rules. The list has to follow rules that come
// and go as well as the field itself joining and leaving.
TEST(FieldDef, GenerationRulesRegisterWithTheSegment)
{
    const SegmentPtr segment = Segment(u"S");
    const FieldDefPtr field = Field(u"A");
    const Holdwell::CoPtr<IGenerationRule> rule1(EmptyRule::Create()), rule2(EmptyRule::Create());
    // The rules are there before the field joins, so it is AddFieldDef that has to register the
    // field, and once only, although it has two rules.
    field->AddGenerationRule(rule1);
    field->AddGenerationRule(rule2);
    segment->AddFieldDef(field);
    EXPECT_EQ((std::vector<std::u16string>{u"A"}), TagIDs(segment->GetGenerationRuleFieldDefsIterator()));
    field->RemoveGenerationRule(rule1);
    EXPECT_EQ(1, static_cast<int>(TagIDs(segment->GetGenerationRuleFieldDefsIterator()).size()));
    // The field leaves the list with its last rule, not with the first one removed.
    field->RemoveGenerationRule(rule2);
    EXPECT_TRUE(TagIDs(segment->GetGenerationRuleFieldDefsIterator()).empty());
    // Now the field is already in the segment, so AddGenerationRule has to register it, and the
    // second rule must not list it twice.
    field->AddGenerationRule(rule1);
    field->AddGenerationRule(rule2);
    EXPECT_EQ((std::vector<std::u16string>{u"A"}), TagIDs(segment->GetGenerationRuleFieldDefsIterator()));
    segment->RemoveFieldDef(field);
    EXPECT_TRUE(TagIDs(segment->GetGenerationRuleFieldDefsIterator()).empty());
    // Leaving the segment ends the registration but leaves the field its rules.
    EXPECT_EQ(2, field->GetGenerationRuleCount());
}

// Fixes the names derived from a field's place in the tree: dots between fields, a slash after the
// segment, and script paths that depend on the user group. Some can be built without a segment,
// others raise.
TEST(FieldDef, NamesAndScripts)
{
    const SegmentPtr segment = Segment(u"S");
    const FieldDefPtr a = Field(u"A"), b = Field(u"B");
    a->AddChild(b);
    // Without a segment the path is just the tags. A function name starts with the segment's ID,
    // as "S_A_OnExit" below, so asking for one raises here.
    EXPECT_EQ(u"A.B", Wide(b->GetPath())); // no segment yet
    EXPECT_EQ("!pSegment.IsEmpty()",
              KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { b->GetFunctionName(u"OnExit"); })));
    segment->AddFieldDef(a);
    EXPECT_EQ(u"A.B", Wide(b->GetTagPath()));
    EXPECT_EQ(u"A.B", Wide(b->GetPathNoSegment()));
    EXPECT_EQ(u"S/A.B", Wide(b->GetPath()));
    EXPECT_EQ(u"kelmar://A.B/", Wide(b->GetURL()));
    // The sign follows the order of the texts: "S/A.B" comes before "S/A.C", which gives a
    // negative result, and after "S/A", its own beginning, which gives a positive one.
    EXPECT_EQ(0, b->ComparePath(S(u"S/A.B")));
    EXPECT_LT(b->ComparePath(S(u"S/A.C")), 0);
    EXPECT_GT(b->ComparePath(a), 0);
    EXPECT_EQ(0, b->ComparePath(FieldDefPtrC(b)));

    // An empty group name and "Everyone" share the common folder; another group gets a folder of
    // its own below Groups.
    EXPECT_EQ(u"/Scripts/Fields/", Wide(b->GetScriptRootPath(S(u""))));
    EXPECT_EQ(u"/Scripts/Fields/", Wide(b->GetScriptRootPath(S(u"Everyone"))));
    EXPECT_EQ(u"/Scripts/Groups/Staff/Fields/", Wide(b->GetScriptRootPath(S(u"Staff"))));
    EXPECT_EQ(u"S_A_OnExit", Wide(a->GetFunctionName(S(u"OnExit"))));
    EXPECT_EQ(u"/Scripts/Groups/Staff/Fields/S/A", Wide(a->GetScriptPath(S(u"Staff"))));
    // The scriptable object is the field itself, seen through another interface.
    EXPECT_EQ(a.Get(), dynamic_cast<const FieldDef*>(a->GetScriptableObject().Get()));
}

TEST(FieldDef, ConcatenatedDisplayAndEquality)
{
    const FieldDefPtr a = Field(u"A");
    a->AddChild(Field(u"B"));
    a->AddChild(Field(u"C"));
    EXPECT_TRUE(a->IsChildInConcatenatedDisplay(S(u"B"))); // no set: every child
    // The text is cut at the semicolons, blanks around each part are dropped and empty parts left
    // out, so it reads back as "A;B;C".
    a->SetConcatenatedDisplayString(S(u" A ; B ;; C "));
    EXPECT_EQ(u"A;B;C", Wide(a->GetConcatenatedDisplayString()));
    // An empty text does not clear the set: the earlier entries stay and the display still counts
    // as defined.
    a->SetConcatenatedDisplayString(S(u""));
    EXPECT_EQ(u"A;B;C", Wide(a->GetConcatenatedDisplayString()));
    EXPECT_TRUE(a->IsConcatenatedDisplayDefined());
    EXPECT_TRUE(a->IsChildInConcatenatedDisplay(S(u"B")));
    EXPECT_FALSE(a->IsChildInConcatenatedDisplay(S(u"A"))); // in the set, but no child

    // Equal in content although the children stand in the other order and no concatenated display
    // is set. One child with another ID, D in place of C, is enough to make the difference.
    const FieldDefPtr other = Field(u"A");
    other->AddChild(Field(u"C"));
    other->AddChild(Field(u"B"));
    EXPECT_TRUE(a->ContentIsEqualWith(other));
    const FieldDefPtr different = Field(u"A");
    different->AddChild(Field(u"B"));
    different->AddChild(Field(u"D"));
    EXPECT_FALSE(a->ContentIsEqualWith(different));
    EXPECT_FALSE(a->ContentIsEqualWith(FieldDefPtrC()));
    EXPECT_TRUE(a->ContentIsEqualWith(a));
}

TEST(FieldDef, ChildrenByTagID)
{
    const FieldDefPtr group = Field(u"G");
    const FieldDefPtr date = Field(u"Date"), upper = Field(u"DATE"), image = Field(u"Img");
    group->AddChild(date);
    group->AddChild(upper);
    EXPECT_FALSE(group->AddChild(Field(u"Date"))); // one tag ID per parent
    FieldDefPtr found;
    EXPECT_TRUE(group->FindChildFieldDef(S(u"DATE"), found));
    EXPECT_EQ(upper.Get(), found.Get());
    // The look-up fails and also empties found, which still held upper from the look-up before, so
    // a caller is not left with an old answer.
    EXPECT_FALSE(group->FindChildFieldDef(S(u"date"), found));
    EXPECT_TRUE(found.IsNull());
    // When two children match without regard to case, the one added first is given. After it
    // leaves, the other has to take its place, though it was second before.
    EXPECT_TRUE(group->FindChildFieldDefIC(S(u"date"), found));
    EXPECT_EQ(date.Get(), found.Get());
    date->Detach();
    EXPECT_TRUE(group->FindChildFieldDefIC(S(u"date"), found));
    EXPECT_EQ(upper.Get(), found.Get());

    FieldDefPtrC firstImage;
    EXPECT_FALSE(group->FindFirstChildImageRef(firstImage));
    // The search goes by display type, not by ID. The type is set before the child joins, and the
    // group answers false until then.
    image->SetDisplayType(dtImageRef);
    group->AddChild(image);
    EXPECT_TRUE(group->FindFirstChildImageRef(firstImage));
    EXPECT_EQ(image.Get(), firstImage.Get());
    EXPECT_EQ((std::vector<std::u16string>{u"DATE", u"Img"}), TagIDs(group->GetChildFieldDefsIterator()));
    EXPECT_TRUE(group->IsGroup());
}

// A few children are walked, more are found through the folded table: both give the
// one child whose tag ID is the one asked for, exactly, whatever else the list holds
// (none, IDs differing in case, an empty ID, IDs beyond ASCII, a renamed or removed
// child).
TEST(FieldDef, ChildrenByExactTagIDAtEverySize)
{
    // What the answer must be: the list read through.
    const auto expected = [](const FieldDefPtr& group, const std::u16string& id) -> const FieldDef* {
        for (auto it = group->GetChildFieldDefsIterator(); !it.AtEnd(); it.Next())
            if (Wide(it.c_At()->GetTagID()) == id)
                return it.c_At().Get();
        return nullptr;
    };
    // From an empty list to a long one, with 15, 16 and 17 taken one by one so that a change of
    // method between short and long lists would not slip through.
    for (const int count : {0, 1, 15, 16, 17, 40}) {
        SCOPED_TRACE(count);
        const FieldDefPtr group = Field(u"G");
        std::vector<FieldDefPtr> children;
        std::vector<TagPtr> tags;
        // Asked at each size, whether or not such a child exists: "date" never does, while "Date"
        // and "DATE" do once one or two children are there.
        std::vector<std::u16string> asked = {u"", u"missing", u"C", u"C1\u00e9", u"date", u"DATE", u"Date"};
        for (int i = 0; i < count; ++i) {
            // The first few are the awkward ones; the rest plain numbered IDs.
            const std::vector<std::u16string> awkward = {u"Date", u"DATE", u"", u"\u00c9t\u00e9",
                                                         u"C1\u00e9"};
            const std::u16string id = i < static_cast<int>(awkward.size())
                                          ? awkward[static_cast<std::size_t>(i)]
                                          : u"C" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                                std::u16string(1, static_cast<char16_t>(u'0' + i / 26));
            tags.push_back(Tag(id));
            children.push_back(FieldDef::Create(false));
            children.back()->SetTag(tags.back());
            ASSERT_TRUE(group->AddChild(children.back())) << i;
            asked.push_back(id);
            // Also asks for each ID in lower case. Such a text may meet the same folded entry, and
            // the exact look-up must still reject it unless it is the ID itself.
            asked.push_back(Wide(children.back()->GetTagID().LowerCase()));
        }
        const auto check = [&](const char* step) {
            SCOPED_TRACE(step);
            for (std::size_t n = 0; n < asked.size(); ++n) {
                FieldDefPtr found;
                // The wanted answer is worked out anew at each call, so the same check serves
                // after the rename and the removal.
                const FieldDef* want = expected(group, asked[n]);
                EXPECT_EQ(want != nullptr, group->FindChildFieldDef(S(asked[n]), found)) << "asked #" << n;
                EXPECT_EQ(want, found.Get()) << "asked #" << n;
            }
        };
        check("as added");
        if (count == 0)
            continue;
        // A child renamed in place, and one that leaves: the old IDs find nothing.
        tags.back()->SetID(S(u"RENAMED"));
        // asked still contains the ID from before the rename, so the next check also shows that
        // the old ID finds nothing.
        asked.push_back(u"RENAMED");
        check("renamed");
        // With a count of 1 the first child is also the renamed one, so the group ends up empty.
        children.front()->Detach();
        check("one removed");
    }
}

// The names come in a fixed order that is not alphabetical: OnExit stands before OnClick, and
// Public comes last.
TEST(FieldDef, ScriptEventsInOrder)
{
    const SegmentPtr segment = Segment(u"S");
    const FieldDefPtr field = Field(u"A");
    segment->AddFieldDef(field);
    field->SetScriptEvents();
    const auto collection = field->GetScriptCollection(S(u""), Actwell::sstCommonAndUser);
    ASSERT_FALSE(collection.IsNull());
    vosk::ArrayT<Textura::StringT<char16_t>> names;
    collection->GetEventNames(names);
    std::vector<std::u16string> listed;
    for (int i = 0; i < names.Count(); ++i)
        listed.push_back(Wide(names[i]));
    EXPECT_EQ((std::vector<std::u16string>{u"OnEnter", u"OnExit", u"OnClick", u"OnDblClick", u"OnInitialize",
                                           u"OnValueChange", u"Public"}),
              listed);
}

// Eight threads read the same group at once, and nothing is changed meanwhile. Each read has a
// known answer: the display type, the path "S/G" and three children.
TEST(FieldDef, ConcurrencyLockedReaders)
{
    const SegmentPtr segment = Segment(u"S", true);
    const FieldDefPtr group = Field(u"G", true);
    for (const char16_t* id : {u"A", u"B", u"C"})
        group->AddChild(Field(id, true));
    segment->AddFieldDef(group);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (group->GetDisplayType() != dtUndefined || group->ComparePath(S(u"S/G")) != 0 ||
                    TagIDs(group->GetChildFieldDefsIterator()).size() != 3)
                    ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}

// The mutex is made when first asked for: threads asking at once all get the one that
// stays, enabled as the field definition is thread-safe, and a lock taken on it holds.
TEST(FieldDef, ConcurrencyTheMutexIsOneAndFollowsTheThreadSafety)
{
    for (const bool threadSafe : {false, true}) {
        const FieldDefPtr field = Field(u"A", threadSafe);
        // Sized before the threads start, and each thread writes to its own element, so the
        // results need no lock. All must be the same mutex, or two threads could each hold a
        // different one.
        std::vector<Holdwell::ThreadMutex*> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&, t] { seen[t] = field->GetThreadMutex(); });
        for (auto& thread : threads)
            thread.join();
        Holdwell::ThreadMutex* const mutex = field->GetThreadMutex();
        for (Holdwell::ThreadMutex* each : seen)
            EXPECT_EQ(mutex, each) << threadSafe;
        EXPECT_EQ(threadSafe, mutex->IsEnabled());
        mutex->Acquire();
        // A field that is not thread-safe still gives out a mutex, but a disabled one, whose
        // Acquire does not count: 0 instead of 1.
        EXPECT_EQ(threadSafe ? 1 : 0, field->GetThreadMutex()->GetLockCount());
        mutex->Release();
    }
}

// Covers how a path text is read: steps divided by dots, numbers in brackets that are passed over,
// and a first step searched either at the top level alone or at every depth.
TEST(FieldDef, FieldPaths)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    const SegmentPtr segment = Segment(u"S");
    // One tag ID contains a dot itself, so "G.A.B" must lead to the child "A.B" of G although
    // there is no child "A".
    const FieldDefPtr g = Field(u"G"), f = Field(u"F"), dotted = Field(u"A.B"), t = Field(u"T");
    g->AddChild(f);
    g->AddChild(dotted);
    segment->AddFieldDef(g);
    segment->AddFieldDef(t);
    segment->SetDefinitionSet(set.Get());

    struct Case
    {
        std::u16string path;
        const FieldDef* anywhere; // rootOnly false
        const FieldDef* rootOnly;
    };
    // "F" alone is found when the whole segment is searched, but not from the top level, where G
    // stands. "G[1].F" starts at the top and is found both ways. A blank in front and a dot at the
    // end are accepted, a bracket without a name before it is not, and one step that fails makes
    // the whole path fail.
    const Case cases[] = {
        {u"", nullptr, nullptr},       {u".", nullptr, nullptr},     {u"[1]G", nullptr, nullptr},
        {u"T.", t.Get(), t.Get()},     {u"F", f.Get(), nullptr},     {u"G[1].F", f.Get(), f.Get()},
        {u"G[1]F", f.Get(), f.Get()},  {u" G.F", f.Get(), f.Get()},  {u"G.A.B", dotted.Get(), dotted.Get()},
        {u"G.Nope", nullptr, nullptr}, {u"G.F.X", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        FieldDefPtr found;
        EXPECT_EQ(c.anywhere != nullptr, segment->FindFieldDefByPath(S(c.path), found, false));
        EXPECT_EQ(c.anywhere, found.Get());
        // The second look-up goes through the const segment pointer and takes the overload that
        // yields a const field, so both overloads are tested.
        FieldDefPtrC constFound;
        EXPECT_EQ(c.rootOnly != nullptr,
                  SegmentPtrC(segment)->FindFieldDefByPath(S(c.path), constFound, true));
        EXPECT_EQ(c.rootOnly, constFound.Get());
    }
    FieldDefPtr found;
    EXPECT_EQ("Unclosed brackets in FieldPath: 'G[1.F'",
              KelmarTest::RaisedText([&] { segment->FindFieldDefByPath(S(u"G[1.F"), found, false); }));

    // Here the first step names the segment. One slash or a blank in front is accepted, two
    // slashes are not. F is found although it stands below G, as with the bare ID above.
    for (const char16_t* path : {u"/S/F", u" S/F", u"S/F"}) {
        EXPECT_TRUE(set->FindFieldDef(S(path), found));
        EXPECT_EQ(f.Get(), found.Get());
    }
    EXPECT_FALSE(set->FindFieldDef(S(u"//S/F"), found));

    EXPECT_FALSE(segment->IsPrimaryRefField(S(u"G.F")));
    // The path is resolved to the field, which is then marked, so the mark can be asked for on the
    // field itself or by another path to it such as "F".
    segment->SetPrimaryRefField(S(u"G[2].F"));
    segment->SetPrimaryRefField(S(u"G.Nope")); // ignored
    EXPECT_TRUE(f->IsPrimaryRefField());
    EXPECT_TRUE(segment->IsPrimaryRefField(S(u"F")));
    EXPECT_FALSE(segment->IsPrimaryRefField(S(u"Nope")));
    segment->SetDefinitionSet(nullptr);
}

// A caption is the tag ID, a blank and the label. The list takes in children as well as top-level
// fields and is sorted without regard to case.
TEST(FieldDef, CaptionsOfASegment)
{
    const SegmentPtr segment = Segment(u"S");
    const FieldDefPtr b = Field(u"b"), a = Field(u"A"), c = Field(u"C");
    // This label equals the tag ID, so the caption is plain "A" and not "A A".
    a->GetTag()->SetDisplayLabel(0x409, u"A");
    c->GetTag()->SetDisplayLabel(0x409, u"Century");
    segment->AddFieldDef(b);
    segment->AddFieldDef(a);
    a->AddChild(c);
    segment->AddFieldDef(FieldDef::Create(false)); // no tag: no caption
    vosk::ArrayT<Textura::StringT<char16_t>> captions;
    // Must be gone from the result: the captions replace what the array held and are not added to
    // it.
    captions.Add(S(u"old"));
    vosk::ArrayInserterT<Textura::StringT<char16_t>> inserter(&captions);
    segment->GetFieldDefCaptions(inserter, 0x409);
    std::vector<std::u16string> listed;
    for (int i = 0; i < captions.Count(); ++i)
        listed.push_back(Wide(captions[i]));
    // Added as b, A, C and listed as A, b, C, with the child C among the others. The field b has
    // no label, which leaves the blank after its ID in place.
    EXPECT_EQ((std::vector<std::u16string>{u"A", u"b ", u"C Century"}), listed);
}

// The segment keeps the parsed expressions by their text, so a second field asking for the same
// text gets the same object.
TEST(FieldDef, ConditionsParseOncePerSegment)
{
    const SegmentPtr segment = Segment(u"S");
    const FieldDefPtr a = Field(u"A"), b = Field(u"B");
    segment->AddFieldDef(a);
    segment->AddFieldDef(b);
    const auto first = a->GetConditionExpression(S(u"A eq 'x'"));
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(first.Get(), b->GetConditionExpression(S(u"A eq 'x'")).Get());
    // An empty text is no condition and gives null. A text naming a field that the segment lacks
    // raises, and so does asking on a field that has no segment.
    EXPECT_TRUE(a->GetConditionExpression(S(u"")).IsNull());
    EXPECT_EQ("Field definition 'Nope' not found",
              KelmarTest::RaisedText([&] { a->GetConditionExpression(S(u"Nope eq 'x'")); }));
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] {
                                     Field(u"X")->GetConditionExpression(S(u"A eq 'x'"));
                                 }).find("ISegment"));
}

namespace {

// The written text without the line breaks and indentation between elements.
std::string Flat(const std::string& text)
{
    std::string flat;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            i += 2;
            while (i < text.size() && text[i] == ' ')
                ++i;
            // Steps back to the last character skipped, because the loop's own increment follows.
            // For "\r\n  <" at 0, i goes to 2, then 4, back to 3, and the loop goes on with "<" at
            // 4.
            --i;
            continue;
        }
        flat += text[i];
    }
    return flat;
}

} // namespace

// Creating a paragraph for a field sets the link on the field too and turns its undefined display
// type into dtRichEdit1.
TEST(FieldDef, ParagraphLinks)
{
    const FieldDefPtr field = Field(u"A");
    const IParagraphDefPtr paragraph = CreateParagraph(false, field);
    EXPECT_EQ(paragraph.Get(), field->GetParagraphDef().Get());
    EXPECT_EQ(dtRichEdit1, field->GetDisplayType());
    EXPECT_TRUE(field->IsParagraph());
    // A field with another display type of its own refuses the link and stays as it was. The
    // message names the type by its text in the definition format, "Memo".
    const FieldDefPtr memo = Field(u"M");
    memo->SetDisplayType(dtMemo);
    EXPECT_EQ("Can't set paragraph link to FieldDef M because it has wrong DisplayType Memo",
              KelmarTest::RaisedText([&] { CreateParagraph(false, memo); }));
    EXPECT_FALSE(memo->IsParagraph());
}

// Values that equal the defaults are left out of the element, so a plain field writes just its
// tag. A field without a tag cannot be written and raises.
TEST(FieldDef, WritesItsElement)
{
    EXPECT_EQ("<kx:FieldDef Tag=\"A\"/>", Written(*Field(u"A")));
    EXPECT_EQ("!m_pTag.IsEmpty()", KelmarTest::AssertedCondition(
                                       KelmarTest::RaisedText([&] { Written(*FieldDef::Create(false)); })));

    const SegmentPtr segment = Segment(u"S");
    const FieldDefPtr master = Field(u"M"), full = Field(u"F&\"x\" y");
    // The tag's label must not appear in the field's element: only labels set on the field are
    // written. The ID holds characters that have to be escaped in an attribute.
    full->GetTag()->SetDisplayLabel(0x409, u"Inherited");
    segment->AddFieldDef(master);
    segment->AddFieldDef(full);
    // Given as Staff, Admin but written sorted, as GROUPS(Admin,Staff).
    full->SetGroupsAllowedToEdit(Names({u"Staff", u"Admin"}));
    full->SetConcatenateValues(true);
    full->SetConcatenatedDisplayString(S(u"B;C"));
    full->SetRootSqlDest(false);
    full->SetMasterFieldDef(master.Get());
    full->SetDisplayType(dtRichEdit1);
    full->SetMaxOccurs(0);
    full->SetSensitive(true);
    ConditionExpressions::ExpressionPtr condition;
    ConditionExpressions::Parser().Run(S(u"M eq 'a<b'"), condition);
    full->SetRequiredCondition(condition);
    full->SetIsRepeated(true);
    full->SetNotifyOnChange(true);
    full->SetComboBoxStyle(stSimple);
    full->SetSqlDestIgnoreParent(true);
    full->SetImageData(u"img");
    full->SetDisplayLabel(0x407, u"Eigen");
    full->SetDisplayHint(0x409, u"Hint");
    full->SetEmptyDisplayValue(0x409, u"-");
    // Added with T.Z first, and written with T.A first.
    full->AddSqlDest(S(u"T.Z"), S(u""), S(u""), S(u""), S(u""), S(u""), S(u""), S(u""), true, true, false);
    full->AddSqlDest(S(u"T.A"), S(u""), S(u""), S(u""), S(u""), S(u""), S(u""), S(u""), true, true, false);
    full->AddGenerationRule(Holdwell::CoPtr<IGenerationRule>(EmptyRule::Create()));
    // The semicolon in the concatenated display is written as a character reference. The rule's
    // part is taken from what the rule writes on its own, so this test fixes where it stands and
    // not what it looks like.
    EXPECT_EQ(
        "<kx:FieldDef Tag=\"F&amp;&quot;x&quot; y\" AllowEditing=\"GROUPS(Admin,Staff)\" "
        "ConcatenateValues=\"true\" ConcatenatedDisplay=\"B&#x3b;C\" RootSqlDest=\"false\" DependsOn=\"M\" "
        "DisplayType=\"RichEdit1\" MaxOccurs=\"0\" Sensitive=\"true\" Required=\"M eq 'a&lt;b'\" "
        "Repeated=\"true\" NotifyOnChange=\"true\" ComboBoxStyle=\"Simple\" SqlDestIgnoreParent=\"true\" "
        "ImageData=\"img\">"
        "<kx:DisplayLabel Language=\"0x407\" Value=\"Eigen\"/>"
        "<kx:DisplayHint Language=\"0x409\" Value=\"Hint\"/>"
        "<kx:EmptyDisplay Language=\"0x409\" Value=\"-\"/>"
        "<kx:SqlDest Column=\"T.A\" SortValues=\"true\"/>"
        "<kx:SqlDest Column=\"T.Z\" SortValues=\"true\"/>"
        "<kx:GenerationRules>" +
            Flat(Written(*EmptyRule::Create())) +
            "</kx:GenerationRules>"
            "</kx:FieldDef>",
        Flat(Written(*full)));

    // Cases where a setting is left out although it is not the default: dtReference, dtRichEdit1
    // when a paragraph is linked, and the repeated flag of a field with children. The third case
    // shows dtRichEdit1 being written when no paragraph accounts for it.
    const struct
    {
        DisplayTypeEnum type;
        bool paragraph, repeatedGroup;
        std::string expected;
    } cases[] = {
        {dtReference, false, false, "<kx:FieldDef Tag=\"A\"/>"},
        {dtRichEdit1, true, false, "<kx:FieldDef Tag=\"A\"/>"},
        {dtRichEdit1, false, false, "<kx:FieldDef Tag=\"A\" DisplayType=\"RichEdit1\"/>"},
        {dtUndefined, false, true, "<kx:FieldDef Tag=\"A\"><kx:FieldDef Tag=\"C\"/></kx:FieldDef>"},
    };
    for (const auto& c : cases) {
        const FieldDefPtr field = Field(u"A");
        field->SetDisplayType(c.type);
        if (c.paragraph)
            CreateParagraph(false, field);
        if (c.repeatedGroup) {
            field->SetIsRepeated(true);
            field->AddChild(Field(u"C"));
        }
        EXPECT_EQ(c.expected, Flat(Written(*field)));
    }
    // The group mode without groups is still written, as an empty list, since leaving it out would
    // read as no setting at all.
    const FieldDefPtr none = Field(u"A");
    none->SetAllowEditing(etGroupsAllowedToEdit);
    EXPECT_EQ("<kx:FieldDef Tag=\"A\" AllowEditing=\"GROUPS()\"/>", Written(*none));

    const SegmentPtr nested = Segment(u"N");
    // A segment without fields writes no kx:FieldDefs element. With fields, that element holds the
    // top level, while children stand directly inside their parent's element.
    EXPECT_EQ("<kx:Segment ID=\"N\"/>", Written(*nested));
    const FieldDefPtr g = Field(u"G");
    g->AddChild(Field(u"X"));
    g->AddChild(Field(u"Y"));
    nested->AddFieldDef(g);
    nested->AddFieldDef(Field(u"T"));
    EXPECT_EQ("<kx:Segment ID=\"N\"><kx:FieldDefs><kx:FieldDef Tag=\"G\"><kx:FieldDef Tag=\"X\"/>"
              "<kx:FieldDef Tag=\"Y\"/></kx:FieldDef><kx:FieldDef Tag=\"T\"/></kx:FieldDefs></kx:Segment>",
              Flat(Written(*nested)));
}

namespace {

// A view with a fixed name and a fixed list of tag IDs, compared exactly. It stands in for a view
// read from a definition, so the test decides which fields belong to it.
class TestView : public View
{
public:
    TestView(std::u16string id, std::vector<std::u16string> fields)
        : View(true), m_ID(std::move(id)), m_Fields(std::move(fields))
    {}
    Textura::StringT<char16_t> GetID() const override { return S(m_ID); }
    bool ContainsFieldDef(const Textura::LightStringT<char16_t>& tagID) const override
    {
        // Built from pointer and length, so the text is not read up to a terminator.
        const std::u16string id(tagID.c_str(), static_cast<std::size_t>(tagID.Length()));
        return std::find(m_Fields.begin(), m_Fields.end(), id) != m_Fields.end();
    }

private:
    std::u16string m_ID;
    std::vector<std::u16string> m_Fields;
};

} // namespace

// An empty name and "All Fields" admit each field. Another name is looked up among the segment's
// views, and one that does not exist there gives false, not an error.
TEST(FieldDef, BelongsToFormatConcurrency)
{
    const SegmentPtr segment = Segment(u"S", true);
    const FieldDefPtr field = Field(u"A", true);
    segment->AddFieldDef(field);
    segment->AddView(Holdwell::AutoPtr<View>(
        new Holdwell::AutoObjectBase<TestView>(u"Short", std::vector<std::u16string>{u"A"})));
    segment->AddView(Holdwell::AutoPtr<View>(
        new Holdwell::AutoObjectBase<TestView>(u"Long", std::vector<std::u16string>{u"B"})));
    const struct
    {
        std::u16string view;
        bool belongs;
    } cases[] = {{u"", true}, {u"All Fields", true}, {u"Short", true}, {u"Long", false}, {u"Unknown", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.belongs, field->BelongsToFormat(S(c.view))) << std::string(c.view.begin(), c.view.end());
    // "All Fields" is answered without a segment; a view's name needs one, so the same field then
    // raises.
    EXPECT_TRUE(Field(u"X")->BelongsToFormat(S(u"All Fields")));
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { Field(u"X")->BelongsToFormat(S(u"Short")); }).find("ISegment"));

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            // Asks for one view that holds the field and one that does not, so a wrong answer in
            // either direction is counted.
            for (int i = 0; i < 200; ++i) {
                if (!field->BelongsToFormat(S(u"Short")) || field->BelongsToFormat(S(u"Long")))
                    ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}

namespace {

std::string Prop(xmlNodePtr node, const char* name)
{
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    const std::string text = value ? reinterpret_cast<const char*>(value) : "<none>";
    xmlFree(value);
    return text;
}

// Compares the name without its prefix, since libxml2 keeps the namespace apart from the node's
// name: "SqlDest" matches kx:SqlDest. The first match is given, or null.
xmlNodePtr Child(xmlNodePtr node, const char* name)
{
    for (xmlNodePtr child = xmlFirstElementChild(node); child; child = xmlNextElementSibling(child)) {
        if (std::string(reinterpret_cast<const char*>(child->name)) == name)
            return child;
    }
    return nullptr;
}

} // namespace

// Lets an independent parser read the written text, so the escaping is judged by what comes back
// and not by how it is spelled.
TEST(FieldDef, LibXml2ReadsBackWhatTheElementsHold)
{
    // Holds both kinds of quote, "<" and "&", and no semicolon, so it stays a single entry where
    // lists are cut at semicolons. narrow is the same text in the form in which libxml2 returns
    // it.
    const std::u16string hostile = u"a\"b'c<d&e f";
    const std::string narrow = "a\"b'c<d&e f";
    const SegmentPtr segment = Segment(u"S");
    const FieldDefPtr field = Field(hostile);
    segment->AddFieldDef(field);
    field->SetDisplayLabel(0x409, S(hostile));
    field->SetConcatenatedDisplayString(S(hostile));
    ConditionExpressions::ExpressionPtr condition;
    ConditionExpressions::Parser().Run(S(u"X eq 'a\"b<c&d'"), condition);
    field->SetRequiredCondition(condition);
    field->AddSqlDest(S(u"T"), S(u"C"), S(u""), S(hostile), S(u""), S(u""), S(u""), S(u""), S(u""),
                      Names({hostile, u"second"}), true, true, false);
    const IParagraphDefPtr paragraph = CreateParagraph(false, field);

    // The two elements need one root around them to make a document, and that root has to declare
    // the kx prefix they use.
    const std::string xml = "<r xmlns:kx=\"urn:kx\">" + Written(*field) + Written(*paragraph) + "</r>";
    // The options keep the parser off the network and its messages quiet. Text that is not well
    // formed then shows as a null document, and the check below prints it.
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "field.xml", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ASSERT_NE(nullptr, doc) << xml;
    xmlNodePtr element = xmlFirstElementChild(xmlDocGetRootElement(doc));
    EXPECT_EQ(narrow, Prop(element, "Tag"));
    EXPECT_EQ(narrow, Prop(element, "ConcatenatedDisplay"));
    // Compared with the expression's own text and not with the source given to the parser, since
    // the attribute is written from the parsed form.
    EXPECT_EQ(KelmarTest::Narrow(Textura::StringT<char>(condition->GetDbgString())),
              Prop(element, "Required"));
    EXPECT_EQ(narrow, Prop(Child(element, "DisplayLabel"), "Value"));
    xmlNodePtr dest = Child(element, "SqlDest");
    ASSERT_NE(nullptr, dest);
    EXPECT_EQ(narrow, Prop(dest, "Condition"));
    // The source fields come back as one attribute, joined by a semicolon.
    EXPECT_EQ(narrow + ";second", Prop(dest, "SourceFields"));
    // The next sibling is the paragraph's element, which refers to its field by tag ID.
    EXPECT_EQ(narrow, Prop(xmlNextElementSibling(element), "FieldDef"));
    xmlFreeDoc(doc);
}
