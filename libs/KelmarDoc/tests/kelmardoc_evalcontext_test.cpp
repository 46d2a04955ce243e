#include "kelmardoc_EvalSupport.h"

#include <kelmardoc_evalcontextforexpr.h>

#include <KelmarDef_DataPathParser.h>

namespace KelmarDocTest {

namespace {

using namespace KelmarDoc;
using KelmarTest::RaisedText;
using LightString = Textura::LightStringT<char16_t>;

std::vector<std::string> Texts(const vosk::ArrayT<String>& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i)
        texts.push_back(Text(list[i]));
    return texts;
}

// The value a tag path answers, or "-" for false.
std::string ValueOf(const BlockPtr& block, const char16_t* path)
{
    const EvalContextPtr context(new EvalContext(block));
    String value;
    return context->GetFieldValue(LightString(path), value, false) ? Text(value) : "-";
}

} // namespace

TEST_F(EvalFixture, TagPathsReachTheBlocksTheirReferencesName)
{
    struct Row
    {
        const char* context;
        const char16_t* path;
        const char* expected;
    } const rows[] = {
        {"leaf", u"", "-"},
        {"leaf", u":ROOTBLOCK:", "-"},
        {"leaf", u":ROOTBLOCK:.", "-"},
        {"leaf", u"A", "leaf A"},
        {"leaf", u":ROOTBLOCK:A", "root A"},
        {"leaf", u"  :rootblock:.A", "root A"},
        {"leaf", u": ParentBlock :A", "mid A"},
        {"leaf", u":PARENTBLOCK::PARENTBLOCK:A", "root A"},
        {"leaf", u":PARENTBLOCK:.:PARENTBLOCK:.A", "root A"},
        {"root", u":PARENTBLOCK:A", "-"},
        {"leaf", u":UNKNOWN:A", "leaf A"},
        {"root", u"GRP[1].NAME", "Bob"},
        {"root", u"GRP[FindFirst 'x'].NAME", "Bob"},
        {"root", u"GRP[FindFirst ' y '].NAME", "Cy"},
        {"root", u"GRP[FindFirst].NAME", "Ann"},
        {"root", u"GRP[FindFirst 'z'].NAME", "-"},
        {"root", u"GRP[FindFirst 'x'].ROLE", "-"},
        {"leaf", u":ROOTBLOCK:GRP[FindFirst 'y'].NAME", "Cy"},
    };
    for (const Row& row : rows) {
        const BlockPtr block = std::string(row.context) == "root" ? root : leaf;
        EXPECT_EQ(ValueOf(block, row.path), row.expected) << Text(String(row.path));
    }
}

TEST_F(EvalFixture, StatementsCompareBlockNamesExactlyAndDropALeadingDot)
{
    struct Row
    {
        const char* context;
        const char16_t* statement;
        int count;
    } const rows[] = {
        {"root", u"GRP", 3},
        {"leaf", u" .GRP", 1},
        {"leaf", u":ROOTBLOCK:GRP", 3},
        {"leaf", u":rootblock:GRP", 1},
        {"leaf", u":PARENTBLOCK::PARENTBLOCK:.GRP", 3},
        {"root", u":PARENTBLOCK:GRP", 0},
        {"leaf", u":OTHER:GRP", 1},
    };
    for (const Row& row : rows) {
        const EvalContextPtr context(new EvalContext(std::string(row.context) == "root" ? root : leaf));
        EXPECT_EQ(context->GetRepeatedGroupFieldsCount(LightString(row.statement)), row.count)
            << Text(String(row.statement));
    }
    const EvalContextPtr context(new EvalContext(leaf));
    BlockPtrC reached;
    String rest;
    EXPECT_TRUE(context->GetRepeatedGroupParentBlock(LightString(u":ROOTBLOCK:"), reached, rest));
    EXPECT_TRUE(reached == BlockPtrC(root) && rest.IsEmpty());
}

TEST_F(EvalFixture, TheFirstGroupMarkStandsOnlyOnTheFirstStep)
{
    struct Row
    {
        const char16_t* path;
        bool marked;
        const char *tag, *prefix, *child, *value;
    } const rows[] = {
        {u"", false, "", "", "", ""},
        {u"GRP[FindFirst 'x'].NAME", true, "GRP", "GRP[", "NAME", "x"},
        {u"L1/GRP[FindFirst 'x'].NAME", true, "GRP", "L1/GRP[", "NAME", "x"},
        {u"L1/ GRP [ FindFirst ' x ' ].NAME", true, "GRP", "L1/ GRP [ ", "NAME", "x"},
        {u"GRP[FindFirst].NAME", true, "GRP", "GRP[", "NAME", ""},
        {u"A.GRP[FindFirst 'x'].NAME", false, "", "", "", ""},
        {u"GRP[1].NAME[FindFirst 'x']", false, "", "", "", ""},
        {u"GRP[findfirst 'x'].NAME", false, "", "", "", ""},
        {u"[FindFirst 'x'].NAME", false, "", "", "", ""},
    };
    const EvalContextPtr context(new EvalContext(root));
    for (const Row& row : rows) {
        String tag, prefix, child, value;
        const bool marked = context->HasFirstGroupMark(String(row.path), tag, prefix, child, value);
        EXPECT_EQ(marked, row.marked) << Text(String(row.path));
        if (marked) {
            EXPECT_EQ(Text(tag) + "|" + Text(prefix) + "|" + Text(child) + "|" + Text(value),
                      std::string(row.tag) + "|" + row.prefix + "|" + row.child + "|" + row.value);
        }
    }
}

TEST_F(EvalFixture, BrokenPathsRaiseTheirErrorsAndChangeNothing)
{
    const std::string before = Dump(root);
    const bool dirty = document->IsDirty();
    const EvalContextPtr context(new EvalContext(leaf, Semi()));
    String value;
    vosk::ArrayT<String> list;
    struct Row
    {
        std::function<void()> ask;
        const char* raised;
    } const rows[] = {
        {[&] { context->GetFieldValue(LightString(u":ROOTBLOCK.A"), value, false); },
         "Unclosed block reference in TagIDPath: :ROOTBLOCK.A"},
        {[&] { context->GetIndexTerms(LightString(u":PARENTBLOCK"), list); },
         "Unclosed block reference in TagIDPath: :PARENTBLOCK"},
        {[&] { context->GetRepeatedGroupFieldsCount(LightString(u":ROOTBLOCK")); },
         "Unclosed field value in statement: :ROOTBLOCK"},
        {[&] { context->GetRepeatedGroupValue(LightString(u"GRP:ROOTBLOCK:"), 0, u';', value); },
         "Unexpected statement in statement: GRP:ROOTBLOCK:"},
        {[&] { context->GetFieldValue(LightString(u"NOPE"), value, true); },
         "FieldDef 'NOPE' is not found in segment 'EVAL'."},
        {[&] { context->GetFieldValue(LightString(u":ROOTBLOCK:GRP[FindFirst 'x'].NOPE"), list); },
         "FieldDef 'GRP[FindFirst ''x''].NOPE' is not found in segment 'EVAL'."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RaisedText(row.ask), row.raised);
    EXPECT_EQ(Dump(root), before);
    EXPECT_EQ(document->IsDirty(), dirty);
    EXPECT_EQ(context->StackCount(), 0);
}

TEST_F(EvalFixture, ValuesListsAndIndexTerms)
{
    mid->CreateChildField(u"W", String(u"one; two;three"));
    const EvalContextPtr plain(new EvalContext(mid));
    const EvalContextPtr split(new EvalContext(mid, Semi()));

    String value(u"stale");
    vosk::ArrayT<String> list;
    list.Add(String(u"kept"));
    EXPECT_FALSE(split->GetFieldValue(LightString(u"B"), value, false));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_FALSE(split->GetFieldValue(LightString(u"B"), list));
    EXPECT_TRUE(plain->GetFieldValue(LightString(u"W"), list));
    EXPECT_TRUE(split->GetFieldValue(LightString(u"W"), list));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"kept", "one; two;three", "one", "two", "three"}));
    EXPECT_TRUE(split->GetFieldValue(LightString(u"W"), value, true));
    EXPECT_EQ(Text(value), "one");

    // W is indexed under Plain (no rule) and then Words (";"): the first rule found
    // splits. A has no rule: its plain value is the one term, even when empty.
    vosk::ArrayT<String> terms;
    terms.Add(String(u"stale"));
    plain->GetIndexTerms(LightString(u"W"), terms);
    EXPECT_EQ(Texts(terms), (std::vector<std::string>{"one", "two", "three"}));
    plain->GetIndexTerms(LightString(u"A"), terms);
    EXPECT_EQ(Texts(terms), (std::vector<std::string>{"mid A"}));
    mid->SetChildFieldValue(u"A", String());
    plain->GetIndexTerms(LightString(u"A"), terms);
    EXPECT_EQ(Texts(terms), (std::vector<std::string>{""}));
    plain->GetIndexTerms(LightString(u"GRP.NAME"), terms);
    EXPECT_TRUE(Texts(terms).empty());
}

TEST_F(EvalFixture, RepeatedGroupValuesJoinTheNonBlankPartsTrimmed)
{
    root->GetChildField(FieldLocus(String(u"GRP"), 2))->SetValue(String(u"  y "));
    root->GetChildField(FieldLocus(String(u"GRP"), 2))->CreateChildField(u"ROLE", String(u"   "));
    const EvalContextPtr context(new EvalContext(leaf));
    struct Row
    {
        const char16_t* statement;
        int index;
        const char* expected;
    } const rows[] = {
        {u":ROOTBLOCK:GRP", 0, "Ann; author"},
        {u":ROOTBLOCK:GRP", 1, "x; Bob"},
        {u":ROOTBLOCK:GRP", 2, "y; Cy"},
        {u":ROOTBLOCK:GRP", 3, ""},
        {u"GRP", 0, "n"},
    };
    for (const Row& row : rows) {
        String value(u"stale");
        context->GetRepeatedGroupValue(LightString(row.statement), row.index, u';', value);
        EXPECT_EQ(Text(value), row.expected) << row.index;
    }

    vosk::ArrayT<String> tagIDs;
    context->GetRepeatedGroupDefinedFields(LightString(u":ROOTBLOCK:GRP"), tagIDs);
    EXPECT_EQ(Texts(tagIDs), (std::vector<std::string>{"NAME", "ROLE"}));
    tagIDs.RemoveAll();
    const EvalContextPtr atMid(new EvalContext(mid));
    atMid->GetRepeatedGroupDefinedFields(LightString(u"GRP"), tagIDs);
    EXPECT_EQ(Texts(tagIDs), (std::vector<std::string>{"NAME", "ROLE"})) << "from the definition";
}

TEST_F(EvalFixture, VariablesCountAroundTheCurrentFieldOrBelowTheParent)
{
    // mid holds KEY, A, R (non-empty) and B (empty); leafGroup holds NAME "n" and
    // ROLE "".
    const FieldPtr a = mid->GetChildField(String(u"A"));
    const FieldPtr b = mid->GetChildField(String(u"B"));
    const FieldPtr name = leafGroup->GetChildField(String(u"NAME"));
    struct Row
    {
        const char* setup;
        BlockPtr block;
        FieldPtr field;
        DocNodePtr parent;
        const char *blocks, *fields, *neighbours;
    } const rows[] = {
        {"block alone", mid, {}, {}, "1", "3", "3"},
        {"block as parent", mid, {}, DocNodePtr(mid), "1", "3", "3"},
        {"non-empty field", mid, a, {}, "1", "0", "2"},
        {"empty field", mid, b, {}, "1", "0", "3"},
        {"group parent", leaf, {}, DocNodePtr(leafGroup), "0", "2", "1"},
        {"field in group", leaf, name, {}, "0", "0", "0"},
    };
    for (const Row& row : rows) {
        const EvalContextPtr context(new EvalContext(row.block));
        context->SetField(row.field);
        context->SetParentDocNode(row.parent);
        String blocks, fields, neighbours;
        EXPECT_TRUE(context->GetVariableValue(LightString(u"childblockcount"), blocks));
        EXPECT_TRUE(context->GetVariableValue(LightString(u"ChildFieldCount"), fields));
        EXPECT_TRUE(context->GetVariableValue(LightString(u"NONEMPTYNEIGHBOURFIELDCOUNT"), neighbours));
        EXPECT_EQ(Text(blocks) + " " + Text(fields) + " " + Text(neighbours),
                  std::string(row.blocks) + " " + row.fields + " " + row.neighbours)
            << row.setup;
        String other(u"kept");
        EXPECT_FALSE(context->GetVariableValue(LightString(u"Other"), other));
        EXPECT_EQ(Text(other), "kept");
    }
}

TEST_F(EvalFixture, TheEmptyFieldContextAnswersAsIfNothingExisted)
{
    const Holdwell::AutoPtr<EvalContext_EmptyField> context(new EvalContext_EmptyField(mid));
    String value(u"stale");
    vosk::ArrayT<String> list;
    list.Add(String(u"stale"));
    EXPECT_FALSE(context->GetFieldValue(LightString(u"A"), value, false));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_FALSE(context->GetFieldValue(LightString(u"A"), list));
    EXPECT_EQ(list.Count(), 0);
    list.Add(String(u"stale"));
    context->GetIndexTerms(LightString(u"A"), list);
    EXPECT_EQ(list.Count(), 0);
    list.Add(String(u"stale"));
    context->GetRepeatedGroupDefinedFields(LightString(u"GRP"), list);
    EXPECT_EQ(list.Count(), 0);
    value = u"stale";
    EXPECT_FALSE(context->GetDataLinkValue({}, value));
    EXPECT_TRUE(value.IsEmpty());
    value = u"stale";
    context->GetRepeatedGroupValue(LightString(u"GRP"), 0, u';', value);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(context->GetRepeatedGroupFieldsCount(LightString(u"GRP")), 0);
    EXPECT_TRUE(context->GetSegment().IsNull());

    const std::pair<const char16_t*, const char*> variables[] = {
        {u"ChildBlockCount", "0"}, {u"childfieldcount", "0"}, {u"NonEmptyNeighbourFieldCount", "3"}};
    for (const auto& [variable, expected] : variables) {
        EXPECT_TRUE(context->GetVariableValue(LightString(variable), value));
        EXPECT_EQ(Text(value), expected);
    }
    EXPECT_FALSE(context->GetVariableValue(LightString(u"Other"), value));
    context->SetDelimiterRule(Semi());
    EXPECT_TRUE(context->GetDelimiterRule() == Semi());
}

TEST_F(EvalFixture, DataLinksFollowBlockAndDocumentSteps)
{
    const KelmarDoc::PersistentDocumentPtr other = NewEval(2);
    other->GetRootBlock()->SetChildFieldValue(u"A", u"other A");
    other->Save(Markwell::XMLUTF8);
    const std::string otherKey = Text(other->GetKey().GetText());
    const std::string otherRoot = Text(other->GetRootBlock()->GetKey().GetText());
    const std::string midKey = Text(mid->GetKey().GetText());

    struct Row
    {
        const char* context;
        std::string path;
        const char* expected;
    } const rows[] = {
        {"leaf", "Block('..').Field('A')", "mid A"},
        {"root", "Block('..').Field('A')", "root A"},
        {"leaf", "Block('\\').Field('A')", "root A"},
        {"root", "Block('" + midKey + "').Field('A')", "mid A"},
        {"root", "Block('NOPE').Field('A')", "-"},
        {"leaf", "Field('A')", "leaf A"},
        {"leaf", "Field('B')", "-"},
        {"leaf", "Document('" + otherKey + "').Block('" + otherRoot + "').Field('A')", "other A"},
        {"leaf", "Document('EVAL    00000009').Block('" + otherRoot + "').Field('A')", "-"},
        {"leaf", "Document('NODEF 00000002').Block('" + otherRoot + "').Field('A')", "-"},
    };
    for (const Row& row : rows) {
        KelmarDef::DataPath::ExpressionPtr tree;
        KelmarDef::DataPath::Parser parser;
        parser.Run(String(Textura::StringT<char>(row.path.c_str())), tree);
        ASSERT_FALSE(tree.IsNull()) << row.path;
        const EvalContextPtr context(new EvalContext(std::string(row.context) == "root" ? root : leaf));
        String value;
        EXPECT_EQ(context->GetDataLinkValue(tree, value) ? Text(value) : "-", row.expected) << row.path;
    }
}

TEST_F(EvalFixture, EachDataPathStepPushesWhatItReaches)
{
    const Holdwell::AutoPtr<DataPathEvalContext> context(new DataPathEvalContext(leaf));
    ZEPT::VariantValue object;
    EXPECT_TRUE(context->GetBlock(String(u".."), object));
    EXPECT_EQ(Held<Block>(context->Peek(0)), mid.Get());
    EXPECT_EQ(Held<Block>(object), mid.Get());
    EXPECT_TRUE(context->GetField(LightString(u"R"), 0, object));
    EXPECT_EQ(Held<Field>(context->Peek(0)), mid->GetChildField(String(u"R")).Get());
    String value;
    EXPECT_TRUE(context->GetFieldValue(value));
    EXPECT_EQ(Text(value), "r");
    EXPECT_FALSE(context->GetField(LightString(u"NAME"), 0, object)) << "a field without children";
    EXPECT_TRUE(object.GetValue().IsNull());

    context->EmptyStack();
    EXPECT_TRUE(context->GetField(LightString(u"GRP"), 0, object));
    EXPECT_TRUE(context->GetField(LightString(u"NAME"), 0, object));
    EXPECT_TRUE(context->GetFieldValue(value));
    EXPECT_EQ(Text(value), "n");
    EXPECT_FALSE(context->GetFieldValue(LightString(u"GRP"), 0, value)) << "the group's own value is empty";
    EXPECT_TRUE(context->GetFieldValue(LightString(u"A"), 0, value));
    EXPECT_EQ(Text(value), "leaf A");

    context->EmptyStack();
    EXPECT_FALSE(context->GetDocument(String(), object));
    EXPECT_TRUE(context->IsEmptyStack());
    EXPECT_TRUE(context->GetBlock(String(u"\\"), object));
    EXPECT_TRUE(context->GetBlock(leaf->GetKey().GetText(), object))
        << "searched in the top block's document";
    EXPECT_EQ(Held<Block>(context->Peek(0)), leaf.Get());
    EXPECT_EQ(Held<Block>(context->Peek(1)), root.Get());
}

TEST(EvalContextPreconditions, EmptyBlocksAreRefused)
{
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([] { EvalContextPtr(new EvalContext(BlockPtrC())); })),
              "!pBlock.IsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText(
                  [] { Holdwell::AutoPtr<DataPathEvalContext>(new DataPathEvalContext(BlockPtrC())); })),
              "!m_block.IsEmpty()");
}

} // namespace KelmarDocTest
