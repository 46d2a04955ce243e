/*
 * Builds small documents from the fields definitions and checks two things a block works out over
 * its contents: which picture fields with a value it finds, in tree order, and which frames it
 * shows for its current field values. Helpers turn each answer into a short string or a list of
 * names, so that tables of cases can compare them, with "-" for nothing found. The frame and
 * condition tests change the definition set first and create the document from it afterwards, so
 * each of their loads is a set of its own.
 */
#include "kelmardoc_FieldsFixture.h"

#include <kelmardoc_blockhelpers.h>

#include <KelmarDef_ConditionExpressionsParser.h>
#include <KelmarDef_FrameDef.h>

#include <functional>
#include <utility>

namespace KelmarDocTest {

using namespace KelmarDoc;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

namespace {

// Root R (key 1): PIC[0] "a", an empty PIC[1], the group IG with the picture IP "g",
// and NOTE; its child block S (key 2) holds PIC[0] "c". So the pictures are a, g and c.
struct Pictures
{
    // The member initialisers below have already run here, so R and S exist. The empty PIC[1] is
    // there to be passed over: it has the right kind but no value.
    Pictures()
    {
        R->CreateChildField(u"PIC", u"a");
        R->CreateChildField(u"PIC", String());
        R->GetChildField(u"IG")->SetChildFieldValue(u"IP", u"g");
        R->SetChildFieldValue(u"NOTE", u"n");
        S->CreateChildField(u"PIC", u"c");
    }

    // The order of these three members matters: R is read from the document and S is added under
    // R, and members are initialised in the order of their declaration.
    DocumentPtr document = NewFieldsDocument();
    BlockPtr R = document->GetRootBlock();
    BlockPtr S = AddUnitBlock(R, u"U.SUB", u"2");
};

std::string Value(const FieldPtrC& field)
{
    // A null field gives "-", so a missing picture can be told from one whose value is empty.
    return field.IsNull() ? "-" : Text(field->GetValue());
}

std::string Next(const Block& block, const char16_t* path)
{
    FieldPtrC field;
    const bool found = block.FindNextImageRef(path, field);
    // The result and the out field must agree: true comes with a field, false leaves it null.
    // Checking it here covers every path in the tables.
    EXPECT_EQ(found, !field.IsNull());
    return Value(field);
}

std::string Prev(const Block& block, const char16_t* path)
{
    FieldPtrC field;
    const bool found = block.FindPrevImageRef(path, field);
    EXPECT_EQ(found, !field.IsNull());
    return Value(field);
}

std::string Info(const Block& block, const FieldPtrC& field)
{
    // No expectation contains -9, so "false 0 0" also shows that the call wrote zeros to both
    // numbers instead of leaving them alone.
    int position = -9, count = -9;
    const bool result = block.GetImageRefNavigationInfo(field, position, count);
    return (result ? "true " : "false ") + std::to_string(position) + " " + std::to_string(count);
}

} // namespace

TEST(ImageReferences, FirstNextAndPreviousPassOverEmptyPicturesAndOtherFields)
{
    Pictures p;
    FieldPtrC first;
    EXPECT_TRUE(p.R->FindFirstImageRef(first));
    EXPECT_EQ(Value(first), "a");

    // Each path names the field to start from, which need not be a picture itself. From NOTE,
    // which stands between g and c, the next is c and the previous g.
    const struct
    {
        const char16_t* path;
        const char* next;
        const char* prev;
    } cases[] = {
        {u"PIC", "g", "-"},
        {u"PIC[1]", "g", "a"}, // the empty picture itself is no image reference
        {u"IG.IP", "c", "a"},
        {u"NOTE", "c", "g"}, // nor is a field of another kind
        {u"UNIT    00000002/PIC", "-", "g"},
        {u"T", "-", "-"}, // no such field
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Next(*p.R, c.path), c.next) << Text(String(c.path));
        EXPECT_EQ(Prev(*p.R, c.path), c.prev) << Text(String(c.path));
    }
    // The walk stays inside the block's subtree.
    EXPECT_EQ(Prev(*p.S, u"PIC"), "-");
    // The path carries the key of R, which is above S and not below it, so there is no place to
    // start from.
    EXPECT_EQ(Next(*p.S, u"UNIT    00000001/PIC"), "-");

    // A clone of the walk keeps its pattern.
    const ImageRefIterator walk(p.R, FieldImageRefPattern(), true, true, true);
    Names values;
    // The iterator is built from a copy of the walk. If the copy lost its pattern, NOTE and the
    // empty picture would turn up among the values, or a node that is no field would reach
    // AsField_.
    for (vosk::IteratorT_<DocNodePtr> it(walk); !it.AtEnd(); it.Next())
        values.push_back(Text(it.c_At()->AsField_()->GetValue()));
    EXPECT_EQ(values, (Names{"a", "g", "c"}));
}

TEST(ImageReferences, NavigationInfoCountsTheSubtreesPictures)
{
    // The position counts from zero within the subtree of the block that is asked. The picture c
    // is therefore 2 of 3 seen from R, after a and g, but 0 of 1 seen from S.
    Pictures p;
    EXPECT_EQ(Info(*p.R, p.R->GetDescendantField(u"PIC[0]")), "true 0 3");
    EXPECT_EQ(Info(*p.R, p.R->GetDescendantField(u"IG.IP")), "true 1 3");
    EXPECT_EQ(Info(*p.R, p.S->GetDescendantField(u"PIC")), "true 2 3");
    EXPECT_EQ(Info(*p.S, p.S->GetDescendantField(u"PIC")), "true 0 1");
    EXPECT_EQ(Info(*p.S, p.R->GetDescendantField(u"PIC[0]")), "false 0 0"); // not below S
    EXPECT_EQ(Info(*p.R, p.R->GetDescendantField(u"PIC[1]")), "false 0 0"); // empty
    EXPECT_EQ(Info(*p.R, p.R->GetDescendantField(u"NOTE")), "false 0 0");
    EXPECT_EQ(Info(*p.R, FieldPtrC()), "false 0 0");

    // This field has a picture definition and a value, so its lack of a block is the one reason
    // left for the false answer.
    const FieldPtr loose(new Field(false));
    loose->SetFieldDef(UnitFieldDef(FieldsDefinitions(), u"PIC"));
    loose->SetValue(u"x");
    EXPECT_EQ(Info(*p.R, loose), "false 0 0") << "a picture in no block";
}

TEST(ImageReferences, ChildBlocksAreSearchedOnlyWhenAsked)
{
    const DocumentPtr document = NewFieldsDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"NOTE", u"n");
    EXPECT_FALSE(root->ContainsImageRefs(true));
    FieldPtrC found;
    EXPECT_FALSE(root->FindFirstImageRef(found));
    const BlockPtr child = AddUnitBlock(root, u"U.SUB", u"2");
    child->CreateChildField(u"PIC", u"deep");
    // The flag decides whether child blocks count. FindFirstImageRef has no such flag and goes
    // down into them, which is why it finds "deep" below.
    EXPECT_FALSE(root->ContainsImageRefs(false));
    EXPECT_TRUE(root->ContainsImageRefs(true));
    EXPECT_TRUE(root->FindFirstImageRef(found));
    EXPECT_EQ(Value(found), "deep");
    // A picture inside a group belongs to the block itself, so it counts even when child blocks
    // are left out.
    root->GetChildField(u"IG")->SetChildFieldValue(u"IP", u"member");
    EXPECT_TRUE(root->ContainsImageRefs(false));
}

// ---- visible frames ------------------------------------------------------------------------

namespace {

using GroupPtr = KelmarDef::FrameDefConditionalGroup::Ptr;

Holdwell::AutoPtr<KelmarDef::FrameDef> Frame(const char16_t* id)
{
    const Holdwell::AutoPtr<KelmarDef::FrameDef> frame = KelmarDef::FrameDef::Create(false);
    frame->SetID(String(id));
    frame->SetFileName(String(id) + u".frm");
    return frame;
}

GroupPtr Group(const char16_t* condition, std::initializer_list<const char16_t*> frames)
{
    const GroupPtr group = KelmarDef::FrameDefConditionalGroup::Create(false);
    group->SetCondition(String(condition));
    for (const char16_t* id : frames)
        group->AddFrameDef(Frame(id));
    return group;
}

// If Status is open: O1, O2; else if it is closed: C1; else E1, E2. The alternatives
// also stand among the top-level nodes, as the definition reader puts them.
void Chain(KelmarDef::ISegment& segment)
{
    // The groups are linked as well as listed, so a group can be reached twice. With "closed", C1
    // must still come once, and with "open" the last group must stay hidden although it has no
    // condition that could fail.
    const GroupPtr head = Group(u"Status eq 'open'", {u"O1", u"O2"});
    const GroupPtr closed = Group(u"Status eq 'closed'", {u"C1"});
    const GroupPtr otherwise = Group(u"", {u"E1", u"E2"});
    segment.AddFrameDefConditionalGroup(head);
    head->SetAlternativeGroup(closed);
    segment.AddFrameDefConditionalGroup(closed);
    closed->SetAlternativeGroup(otherwise);
    segment.AddFrameDefConditionalGroup(otherwise);
}

Names Visible(Block& block, bool expected)
{
    Block::FrameDefArray frames;
    // The array starts with a frame that belongs to no segment. If GetVisibleFrames added to the
    // array without emptying it, "stale" would show up among the names.
    frames.Add(Frame(u"stale"));
    EXPECT_EQ(block.GetVisibleFrames(frames), expected);
    EXPECT_EQ(block.HasVisibleFrames(), expected);
    Names ids;
    for (int i = 0; i < frames.Count(); ++i)
        ids.push_back(Text(frames[i]->GetID()));
    return ids;
}

} // namespace

TEST(VisibleFrames, GroupsShowTheirFramesByTheirConditions)
{
    const struct
    {
        const char* name;
        std::function<void(KelmarDef::ISegment&)> build;
        const char16_t* status;
        Names frames;
    } cases[] = {
        {"no frames", [](KelmarDef::ISegment&) {}, u"open", {}},
        {"frames without groups",
         [](KelmarDef::ISegment& s) {
             s.AddFrameDef(Frame(u"F1"));
             s.AddFrameDef(Frame(u"F2"));
         },
         u"", Names{"F1", "F2"}},
        {"true condition", Chain, u"open", Names{"O1", "O2"}},
        {"false condition, true alternative", Chain, u"closed", Names{"C1"}},
        {"no condition holds: the closing group's first frame", Chain, u"draft", Names{"E1"}},
        {"empty condition: the first child only",
         [](KelmarDef::ISegment& s) {
             s.AddFrameDefConditionalGroup(Group(u"", {u"G1", u"G2", u"G3"}));
         },
         u"", Names{"G1"}},
        {"empty condition without children",
         [](KelmarDef::ISegment& s) { s.AddFrameDefConditionalGroup(Group(u"", {})); },
         u"",
         {}},
        {"false condition without alternative",
         [](KelmarDef::ISegment& s) {
             s.AddFrameDef(Frame(u"F1"));
             s.AddFrameDefConditionalGroup(Group(u"Status eq 'open'", {u"O1"}));
         },
         u"closed", Names{"F1"}},
        {"nested groups in tree order",
         [](KelmarDef::ISegment& s) {
             // The nested group sits between O1 and O2, so the expected O1, N1, O2 shows that its
             // frame comes at its place in the tree and not after the frames of the outer group.
             const GroupPtr outer = Group(u"Status ne ''", {u"O1"});
             outer->AddChild(Holdwell::AutoPtr<KelmarDef::FrameDefNode>(Group(u"Status eq 'open'", {u"N1"})));
             outer->AddFrameDef(Frame(u"O2"));
             s.AddFrameDefConditionalGroup(outer);
             s.AddFrameDef(Frame(u"F1"));
         },
         u"open", Names{"O1", "N1", "O2", "F1"}},
    };
    for (const auto& c : cases) {
        // Each case loads its own definitions, because build changes the segment and the frames of
        // one case would otherwise remain for the next.
        const KelmarDef::DefinitionSetPtr set = LoadFieldsDefinitions();
        Holdwell::CoPtr<KelmarDef::ISegment> segment;
        ASSERT_TRUE(set->FindSegment(u"UNIT", segment));
        c.build(*segment);
        const DocumentPtr document = NewFieldsDocument(set);
        const BlockPtr root = document->GetRootBlock();
        root->SetChildFieldValue(u"Status", c.status);
        EXPECT_EQ(Visible(*root, !c.frames.empty()), c.frames) << c.name;
    }
    // A block made on its own, outside a document, shows no frames and raises nothing.
    const BlockPtr bare(new Block(false));
    EXPECT_EQ(Visible(*bare, false), Names{});
}

TEST(VisibleFrames, AConditionThatDoesNotParseRaisesAndKeepsTheFramesBefore)
{
    const KelmarDef::DefinitionSetPtr set = LoadFieldsDefinitions();
    Holdwell::CoPtr<KelmarDef::ISegment> segment;
    ASSERT_TRUE(set->FindSegment(u"UNIT", segment));
    segment->AddFrameDef(Frame(u"F1"));
    // The condition lacks its right-hand side. Building the group does not raise; the error comes
    // when the visible frames are asked for, after F1 has been added.
    segment->AddFrameDefConditionalGroup(Group(u"Status eq", {u"O1"}));
    const DocumentPtr document = NewFieldsDocument(set);
    Block::FrameDefArray frames;
    EXPECT_NE(RaisedText([&] { document->GetRootBlock()->GetVisibleFrames(frames); }), "");
    // The count is asserted first, since the next line reads element 0.
    ASSERT_EQ(frames.Count(), 1);
    EXPECT_EQ(Text(frames[0]->GetID()), "F1");
}

// Required conditions are evaluated over the block in the same context as frame
// conditions, so they read the block's field values.
TEST(BlockConditions, RequiredConditionsSeeTheBlocksFieldValuesAsFrameConditionsDo)
{
    const KelmarDef::DefinitionSetPtr set = LoadFieldsDefinitions();
    Holdwell::CoPtr<KelmarDef::ISegment> segment;
    ASSERT_TRUE(set->FindSegment(u"UNIT", segment));
    KelmarDef::ConditionExpressions::ExpressionPtr condition;
    KelmarDef::ConditionExpressions::Parser(Holdwell::CoPtrC<KelmarDef::ISegment>(segment))
        .Run(String(u"Status eq 'open'"), condition);
    // The condition goes on the definition in the same set the document is created from, so the
    // note field below is governed by it.
    UnitFieldDef(set, u"NOTE")->SetRequiredCondition(condition);
    const DocumentPtr document = NewFieldsDocument(set);
    const BlockPtr root = document->GetRootBlock();
    const FieldPtr note = root->CreateChildField(u"NOTE", u"n");
    for (const auto& [status, required] : {std::pair{u"open", true}, {u"closed", false}, {u"", false}}) {
        // The same field is asked after each change of status, so its answer must follow the
        // current value: required for "open", then not for "closed" or an empty status.
        root->SetChildFieldValue(u"Status", status);
        EXPECT_EQ(note->IsRequired(), required) << Text(String(status));
    }
}

} // namespace KelmarDocTest
