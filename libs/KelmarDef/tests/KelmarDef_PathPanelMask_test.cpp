/*
 * Builds mask trees from their node classes and checks the shape that appending gives them, their
 * evaluation to one text or to a list, the rewriting of tag paths inside iterations, and their
 * debug, simple and XML forms. Evaluation runs against MaskContext, which answers from maps the
 * test fills. Iterating nodes push scopes on the context's stack, where EvalContextStackProcessor
 * finds the current repetition. Evaluate returns presence apart from the text, and many
 * expectations rest on that difference between absent and empty. The context also logs the paths
 * it is asked for, so a test clears that log before checking it again.
 */
#include <KelmarDef_ConditionExpressionsParser.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_PathPanelMaskExpressions.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>
#include <KelmarDef_XMLPPLWriter.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <markwell_xmlwritestream.h>
#include <platform/messagebox.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace KelmarDef::PathPanelMask;
using KelmarDef::EvalContextStackProcessor;
using KelmarTest::RaisedText;
using KelmarTest::Wide;

namespace {

Textura::StringT<char16_t> S(const std::u16string& text)
{
    return Textura::StringT<char16_t>(text.c_str(), static_cast<int>(text.size()));
}

using Texts = std::vector<std::u16string>;

Texts ToTexts(const StringList& list)
{
    Texts texts;
    for (int i = 0; i < list.Count(); ++i)
        texts.push_back(Wide(list[i]));
    return texts;
}

// A block context that records the tag paths it is asked for: field values, index
// terms and repetition counts by path.
class MaskContext : public KelmarDef::EvalContextBase
{
public:
    std::map<std::u16string, std::u16string> values;
    std::map<std::u16string, Texts> terms;
    std::map<std::u16string, int> repetitions;
    // Mutable because the const GetFieldValue appends to it. It grows over all evaluations against
    // this context until a test clears it.
    mutable Texts asked;

    Holdwell::CoPtrC<KelmarDef::ISegment> GetSegment() const override { return {}; }
    bool GetFieldValue(const Textura::LightStringT<char16_t>& tagPath, Textura::StringT<char16_t>& value,
                       bool) const override
    {
        const std::u16string path(tagPath.c_str(), static_cast<std::size_t>(tagPath.Length()));
        // Logged before the lookup, so that paths without a value show up as well.
        asked.push_back(path);
        const auto it = values.find(path);
        value = S(it == values.end() ? u"" : it->second);
        // A path mapped to an empty text counts as absent, just like a path that is not in the
        // map.
        return !value.IsEmpty();
    }
    bool GetFieldValue(const Textura::LightStringT<char16_t>& tagPath, StringList& list) const override
    {
        Textura::StringT<char16_t> value;
        // Going through the other overload logs the path once here too. A missing value leaves the
        // list as it was.
        if (!GetFieldValue(tagPath, value, false))
            return false;
        list.Add(value);
        return true;
    }
    bool GetDataLinkValue(Holdwell::AutoPtr<KelmarDef::DataPath::Expression>,
                          Textura::StringT<char16_t>&) const override
    {
        return false;
    }
    void GetIndexTerms(const Textura::LightStringT<char16_t>& tagPath, StringList& out) const override
    {
        // The list is replaced, not extended: an unknown path leaves it empty.
        out.Empty();
        const auto it = terms.find(Textura::ToStdString(tagPath));
        if (it != terms.end())
            for (const auto& t : it->second)
                out.Add(S(t));
    }
    int GetRepeatedGroupFieldsCount(const Textura::LightStringT<char16_t>& path) const override
    {
        const auto it = repetitions.find(Textura::ToStdString(path));
        return it == repetitions.end() ? 0 : it->second;
    }
    void GetRepeatedGroupDefinedFields(const Textura::LightStringT<char16_t>&, StringList& out) const override
    {
        // The same single child for every group; CollectFieldTagIDs below expects this name for a
        // group without an inner expression.
        out.Add(S(u"Child"));
    }
    void GetRepeatedGroupValue(const Textura::LightStringT<char16_t>&, int index, char16_t,
                               Textura::StringT<char16_t>& value) const override
    {
        // The digit is made by adding the index to '0', which holds for 0 to 9: index 2 gives
        // "rep2".
        value = S(u"rep" + std::u16string(1, char16_t(u'0' + index)));
    }
    bool GetVariableValue(const Textura::LightStringT<char16_t>&, Textura::StringT<char16_t>&) const override
    {
        return false;
    }
    KelmarDef::DelimiterRulePtrC GetDelimiterRule() const override { return {}; }
    void SetDelimiterRule(KelmarDef::DelimiterRulePtrC) override {}
};

ExpressionPtr Lit(const std::u16string& text)
{
    return ExpressionPtr(New<Literal>(S(text)));
}
ExpressionPtr Fld(const std::u16string& path)
{
    return ExpressionPtr(New<Field>(S(path)));
}
ExpressionPtr Sep(const std::u16string& text, ExpressionPtr left, ExpressionPtr right, SeparatorMode mode)
{
    Holdwell::AutoPtr<Separator> separator = New<Separator>(left, S(text), right);
    separator->SetMode(mode);
    return ExpressionPtr(separator);
}
// Without an inner expression the node yields the terms themselves; with one, the inner tree is
// evaluated once per term. The delimiter counts only where the terms are joined to one text.
ExpressionPtr Terms(const std::u16string& path, ExpressionPtr inner = ExpressionPtr(),
                    const std::u16string& delimiter = u"")
{
    Holdwell::AutoPtr<IndexTerms> node = New<IndexTerms>(inner, S(path));
    node->SetDelimiter(S(delimiter));
    return ExpressionPtr(node);
}
// A conditional with neither branch. Its value is present and empty whatever the condition gives,
// which the test of alternatives uses.
ExpressionPtr Condition(const std::u16string& text)
{
    KelmarDef::ConditionExpressions::ExpressionPtr tree;
    KelmarDef::ConditionExpressions::Parser().Run(S(text), tree);
    return ExpressionPtr(KelmarDef::PathPanelMask::New<IfOperator>(tree, ExpressionPtr(), ExpressionPtr()));
}
ExpressionPtr If(const std::u16string& text, ExpressionPtr yes, ExpressionPtr no)
{
    KelmarDef::ConditionExpressions::ExpressionPtr tree;
    KelmarDef::ConditionExpressions::Parser().Run(S(text), tree);
    return ExpressionPtr(KelmarDef::PathPanelMask::New<IfOperator>(tree, yes, no));
}

// The tree's shape as operator names around their operands.
std::string Shape(const ExpressionPtr& node)
{
    const Expression* e = node.Get();
    if (auto* l = dynamic_cast<const Literal*>(e))
        return KelmarTest::Narrow(Textura::StringT<char>(l->GetValue()));
    if (auto* f = dynamic_cast<const Field*>(e))
        return "F:" + KelmarTest::Narrow(Textura::StringT<char>(f->GetTagIDPath()));
    // Separator, Glue and Concat are recognised by their own types; any other binary node is taken
    // for an Alter.
    if (auto* b = dynamic_cast<const BinaryExpression*>(e)) {
        const char* name = dynamic_cast<const Separator*>(e) ? "Sep"
                           : dynamic_cast<const Glue*>(e)    ? "Glue"
                           : dynamic_cast<const Concat*>(e)  ? "Concat"
                                                             : "Alter";
        return std::string(name) + "(" + Shape(b->GetLeft()) + "," + Shape(b->GetRight()) + ")";
    }
    return "?";
}

// Appends the nodes from left to right, as a reader of the mask text would meet them. AppendRight
// returns the root to go on with, which may be the new node, so its result must replace the old
// root. The list must hold at least one node.
ExpressionPtr Build(std::vector<ExpressionPtr> nodes)
{
    ExpressionPtr root = nodes[0];
    for (std::size_t i = 1; i < nodes.size(); ++i)
        root = root->AppendRight(nodes[i]);
    return root;
}

// Evaluates to one text and returns presence beside it. The start text fills the result
// beforehand, so that a caller can see whether evaluation replaced it, emptied it or left it
// alone.
std::pair<bool, std::u16string> Text(const ExpressionPtr& tree, MaskContext& context,
                                     const std::u16string& start = u"")
{
    Textura::StringT<char16_t> result = S(start);
    const bool present = tree->Evaluate(context, result);
    return {present, Wide(result)};
}

std::pair<bool, Texts> List(const ExpressionPtr& tree, MaskContext& context)
{
    StringList result;
    const bool present = tree->Evaluate(context, result);
    return {present, ToTexts(result)};
}

TEST(PathPanelMask, BuildingByPriority)
{
    // Concat binds tighter than Alter, whichever comes first. Two operands side by side get a Glue
    // between them, and a row of such operands nests to the right.
    EXPECT_EQ("Alter(Concat(a,b),c)", Shape(Build({Lit(u"a"), ExpressionPtr(New<Concat>()), Lit(u"b"),
                                                   ExpressionPtr(New<Alter>()), Lit(u"c")})));
    EXPECT_EQ("Alter(a,Concat(b,c))", Shape(Build({Lit(u"a"), ExpressionPtr(New<Alter>()), Lit(u"b"),
                                                   ExpressionPtr(New<Concat>()), Lit(u"c")})));
    EXPECT_EQ("Glue(a,Glue(b,c))", Shape(Build({Lit(u"a"), Lit(u"b"), Lit(u"c")})));
    // The second Alter arrives while the first still lacks its right operand, which is an error at
    // building time, not at evaluation.
    EXPECT_EQ("Binary expression is not complete.", RaisedText([] {
                  Build({Lit(u"a"), ExpressionPtr(New<Alter>()), ExpressionPtr(New<Alter>())});
              }));
    // A field, a separator, a literal and a field: the glue goes above the separator.
    const ExpressionPtr glued =
        Build({Fld(u"A"), ExpressionPtr(New<Separator>(S(u", "))), Lit(u"x"), Fld(u"B")});
    EXPECT_EQ("Glue(Sep(F:A,x),F:B)", Shape(glued));
    MaskContext context;
    context.values = {{u"A", u"1"}, {u"B", u"2"}};
    // The separator joins only A and the literal, "1" + ", " + "x", and the glue then adds "2"
    // directly.
    EXPECT_EQ(u"1, x2", Text(glued, context).second);
    // Behind an alternative the same four nodes group in the same way, and the whole group becomes
    // the right side of the Alter.
    EXPECT_EQ("Alter(a,Glue(Sep(F:A,x),F:B))",
              Shape(Build({Lit(u"a"), ExpressionPtr(New<Alter>()), Fld(u"A"),
                           ExpressionPtr(New<Separator>(S(u", "))), Lit(u"x"), Fld(u"B")})));
}

TEST(PathPanelMask, WalkInPreOrder)
{
    Holdwell::AutoPtr<Wrap> wrap = New<Wrap>(S(u"<"), S(u">"));
    wrap->SetExpression(Lit(u"w"));
    Holdwell::AutoPtr<Truncate> truncate = New<Truncate>(Fld(u"T"), 3, true);
    // One tree with a node of each kind that the recorder names. The branches are chosen so that a
    // container's place in the order differs from that of its contents.
    const ExpressionPtr tree(
        New<Alter>(ExpressionPtr(New<Concat>(ExpressionPtr(New<Parentheses>(ExpressionPtr(wrap))),
                                             ExpressionPtr(truncate))),
                   ExpressionPtr(New<Glue>(If(u"a eq 'x'", Terms(u"I", Lit(u"hidden")),
                                              ExpressionPtr(New<RepeatedGroup>(Fld(u"G"), S(u"G")))),
                                           ExpressionPtr(New<DataLink>(S(u"Field('k')")))))));
    struct Recorder : Expression::ProcessExpressionFunctor
    {
        std::string order;
        void operator()(const ExpressionPtr& node) override
        {
            const Expression* e = node.Get();
            // A chain of type tests with Literal as the last resort, so a node of a type not
            // listed here would be recorded as "Literal".
            order += dynamic_cast<const Alter*>(e)           ? "Alter "
                     : dynamic_cast<const Concat*>(e)        ? "Concat "
                     : dynamic_cast<const Glue*>(e)          ? "Glue "
                     : dynamic_cast<const Parentheses*>(e)   ? "Parentheses "
                     : dynamic_cast<const Wrap*>(e)          ? "Wrap "
                     : dynamic_cast<const Truncate*>(e)      ? "Truncate "
                     : dynamic_cast<const IfOperator*>(e)    ? "If "
                     : dynamic_cast<const IndexTerms*>(e)    ? "IndexTerms "
                     : dynamic_cast<const RepeatedGroup*>(e) ? "RepeatedGroup "
                     : dynamic_cast<const DataLink*>(e)      ? "DataLink "
                     : dynamic_cast<const Field*>(e)         ? "Field "
                                                             : "Literal ";
        }
    } recorder;
    // Each node comes before its children, left before right. The literal "hidden" inside the
    // index terms does not appear in the order, whereas the field inside the repeated group does.
    tree->ProcessExpressions(recorder);
    EXPECT_EQ("Alter Concat Parentheses Wrap Literal Truncate Field Glue If IndexTerms RepeatedGroup Field "
              "DataLink ",
              recorder.order);
}

TEST(PathPanelMask, EvaluationToOneText)
{
    KelmarTest::PinnedLocale locale(1033);
    MaskContext context;
    // "Pair" is four letters and one character that takes two UTF-16 units, six units in all. A
    // limit of 5 falls inside that pair, so truncation steps back and gives "abcd" instead of half
    // a character.
    context.values = {{u"A", u"A"},
                      {u"B", u"B"},
                      {u"Long", u"abcdefgh"},
                      {u"Five", u"abcde"},
                      {u"Pair", u"abcd\U0001F600"}};
    auto wrap = [](ExpressionPtr inner) {
        Holdwell::AutoPtr<Wrap> node = New<Wrap>(S(u"["), S(u"]"));
        node->SetExpression(inner);
        return ExpressionPtr(node);
    };
    // Each result starts as "kept". An absent value empties it, a present one replaces it, and a
    // wrap around an empty literal is present but leaves it untouched. An ellipsis comes on top of
    // the limit: 5 of 8 letters give "abcde...", while exactly 5 letters get none. The separator
    // text is written with smBoth if both sides are present, with smLeft if the left one is and
    // with smRight if the right one is: A and a missing field give "A", "A, " and "A". Concat
    // needs both sides; Glue makes do with one.
    const struct
    {
        ExpressionPtr tree;
        bool present;
        const char16_t* text;
    } cases[] = {
        {wrap(Fld(u"Missing")), false, u""},
        {wrap(Lit(u"")), true, u"kept"},
        {wrap(Fld(u"A")), true, u"[A]"},
        {ExpressionPtr(New<Truncate>(Fld(u"Long"), 5, true)), true, u"abcde..."},
        {ExpressionPtr(New<Truncate>(Fld(u"Long"), 5, false)), true, u"abcde"},
        {ExpressionPtr(New<Truncate>(Fld(u"Five"), 5, true)), true, u"abcde"},
        {ExpressionPtr(New<Truncate>(Fld(u"Pair"), 5, false)), true, u"abcd"},
        {ExpressionPtr(New<Truncate>(Fld(u"Missing"), 5, false)), false, u""},
        {Sep(u", ", Fld(u"A"), Fld(u"Missing"), smBoth), true, u"A"},
        {Sep(u", ", Fld(u"Missing"), Fld(u"B"), smBoth), true, u"B"},
        {Sep(u", ", Fld(u"A"), Fld(u"B"), smBoth), true, u"A, B"},
        {Sep(u", ", Fld(u"A"), Fld(u"Missing"), smLeft), true, u"A, "},
        {Sep(u", ", Fld(u"Missing"), Fld(u"B"), smLeft), true, u"B"},
        {Sep(u", ", Fld(u"A"), Fld(u"B"), smLeft), true, u"A, B"},
        {Sep(u", ", Fld(u"A"), Fld(u"Missing"), smRight), true, u"A"},
        {Sep(u", ", Fld(u"Missing"), Fld(u"B"), smRight), true, u", B"},
        {Sep(u", ", Fld(u"Missing"), Fld(u"Gone"), smBoth), false, u""},
        {ExpressionPtr(New<Concat>(Fld(u"A"), Fld(u"Missing"))), false, u""},
        {ExpressionPtr(New<Glue>(Fld(u"A"), Fld(u"Missing"))), true, u"A"},
        {ExpressionPtr(New<Alter>(Fld(u"Missing"), Fld(u"B"))), true, u"B"},
        {ExpressionPtr(New<Alter>(Fld(u"Missing"), Fld(u"Gone"))), false, u""},
    };
    for (const auto& c : cases) {
        const auto [present, text] = Text(c.tree, context, u"kept");
        EXPECT_EQ(c.present, present) << KelmarTest::Narrow(Textura::StringT<char>(S(c.text)));
        EXPECT_EQ(c.text, text);
    }
    // An alternative whose left side is a false condition without a false branch is
    // present and empty, and its right side is never asked.
    context.asked.clear();
    const auto [present, text] = Text(ExpressionPtr(New<Alter>(Condition(u"A eq 'no'"), Fld(u"B"))), context);
    EXPECT_TRUE(present);
    EXPECT_EQ(u"", text);
    EXPECT_EQ(Texts{u"A"}, context.asked);
}

TEST(PathPanelMask, EvaluationToAList)
{
    MaskContext context;
    context.terms = {{u"L", {u"a", u"b"}}, {u"R", {u"x", u"y"}}, {u"W", {u"x", u"", u"y"}}};
    // Two lists combine into every pair, the left one varying slowest: 2 x 2 terms make 4 texts.
    // Unlike evaluation to one text, smLeft and smRight then return only that side's list, without
    // the separator.
    EXPECT_EQ((Texts{u"a-x", u"a-y", u"b-x", u"b-y"}),
              List(Sep(u"-", Terms(u"L"), Terms(u"R"), smBoth), context).second);
    EXPECT_EQ((Texts{u"a", u"b"}), List(Sep(u"-", Terms(u"L"), Terms(u"R"), smLeft), context).second);
    EXPECT_EQ((Texts{u"x", u"y"}), List(Sep(u"-", Terms(u"L"), Terms(u"R"), smRight), context).second);
    Holdwell::AutoPtr<Wrap> wrap = New<Wrap>(S(u"("), S(u")"));
    wrap->SetExpression(Terms(u"W"));
    // The empty middle term is dropped, not wrapped to "()", so three terms give two texts.
    EXPECT_EQ((Texts{u"(x)", u"(y)"}), List(ExpressionPtr(wrap), context).second);
    EXPECT_EQ((Texts{u"ax", u"ay", u"bx", u"by"}),
              List(ExpressionPtr(New<Concat>(Terms(u"L"), Terms(u"R"))), context).second);
    EXPECT_EQ((Texts{u"ax", u"ay", u"bx", u"by"}),
              List(ExpressionPtr(New<Glue>(Terms(u"L"), Terms(u"R"))), context).second);
    // A missing right side does not cancel the left list, while the pairs above need both.
    EXPECT_EQ((Texts{u"a", u"b"}),
              List(ExpressionPtr(New<Glue>(Terms(u"L"), Fld(u"Missing"))), context).second);
    StringList list;
    // An entry from before shows that evaluation replaces the list instead of adding to it.
    list.Add(S(u"stale"));
    EXPECT_TRUE(ExpressionPtr(New<Alter>(Fld(u"Missing"), Terms(u"R")))->Evaluate(context, list));
    EXPECT_EQ((Texts{u"x", u"y"}), ToTexts(list));
}

TEST(PathPanelMask, IterationsThroughTheStack)
{
    MaskContext context;
    // Three repetitions, indexed from 0. The first one is asked for by the plain path, so the
    // context sees "G", "G[1]" and "G[2]" and never "G[0]".
    context.repetitions = {{u"G", 3}};
    context.values = {
        {u"G", u"g0"}, {u"G[1]", u"g1"}, {u"G[2]", u"g2"}, {u"G.Name", u"n0"}, {u"G[2].Name", u"n2"}};
    const ExpressionPtr group(New<RepeatedGroup>(Fld(u"G"), S(u"G")));
    EXPECT_EQ((Texts{u"g0", u"g1", u"g2"}), List(group, context).second);
    EXPECT_EQ((Texts{u"G", u"G[1]", u"G[2]"}), context.asked);
    // The scope pushed for the iteration has to be gone afterwards, or later lookups would still
    // be rewritten to a repetition.
    EXPECT_TRUE(context.IsEmptyStack());

    context.asked.clear();
    // The second repetition has no name, but its empty entry stays in the list so that positions
    // still match repetition numbers.
    EXPECT_EQ((Texts{u"n0", u"", u"n2"}),
              List(ExpressionPtr(New<RepeatedGroup>(Fld(u"G.Name"), S(u"G"))), context).second);
    EXPECT_EQ((Texts{u"G.Name", u"G[1].Name", u"G[2].Name"}), context.asked);

    context.asked.clear();
    Holdwell::AutoPtr<Field> own = New<Field>(S(u"G.Name"));
    // With this switched off the path is no longer rewritten to the current repetition: the same
    // plain path is asked for three times.
    own->SetImplicitRepeatedGroupChild(false);
    List(ExpressionPtr(New<RepeatedGroup>(ExpressionPtr(own), S(u"G"))), context);
    EXPECT_EQ((Texts{u"G.Name", u"G.Name", u"G.Name"}), context.asked);

    // Without an inner expression the group takes its values from GetRepeatedGroupValue, one per
    // repetition, and joins them with the delimiter.
    Holdwell::AutoPtr<RepeatedGroup> plain = New<RepeatedGroup>(S(u"G"));
    plain->SetDelimiter(S(u" / "));
    EXPECT_EQ(u"rep0 / rep1 / rep2", Text(ExpressionPtr(plain), context).second);

    context.terms = {{u"K", {u"a", u"", u"b"}}};
    context.values[u"Deco"] = u"";
    // The values map has no "K", so the inner field gets its text from the term being iterated.
    // Joined to one text, the empty middle term is skipped together with its delimiter, giving "a;
    // b"; as a list it keeps its place.
    const ExpressionPtr terms = Terms(u"K", ExpressionPtr(New<Concat>(Fld(u"K"), Lit(u""))), u"; ");
    EXPECT_EQ(u"a; b", Text(terms, context).second);
    EXPECT_EQ((Texts{u"a", u"", u"b"}), List(terms, context).second);
    // No terms at all still give a list of one empty text, not an empty list.
    EXPECT_EQ((Texts{u""}), List(Terms(u"None"), context).second);
    EXPECT_EQ(u"", Text(Terms(u"None"), context).second);

    // The scope is gone also when the inner evaluation throws.
    const ExpressionPtr failing(New<RepeatedGroup>(If(u"$$ eq 'x'", Lit(u"y"), ExpressionPtr()), S(u"G")));
    EXPECT_EQ("Variable::Evaluate: Variable name is empty.", RaisedText([&] { List(failing, context); }));
    EXPECT_TRUE(context.IsEmptyStack());
}

TEST(PathPanelMask, StackProcessorRewritesPathsToTheRepetition)
{
    MaskContext context;
    const Holdwell::AutoPtr<RepeatedGroup> persons = New<RepeatedGroup>(S(u"Persons"));
    const Holdwell::AutoPtr<RepeatedGroup> inner = New<RepeatedGroup>(S(u"Names"));
    const Holdwell::AutoPtr<IndexTerms> terms = New<IndexTerms>(S(u"Persons"));
    // Puts one iteration on the context's stack, as a repeated group or index terms node would. A
    // scope is for one of the two, and the other pointer is null.
    auto push = [&](const IndexTerms* t, const RepeatedGroup* g, int index) {
        Holdwell::AutoPtr<IterationScope> scope = New<IterationScope>(t, g);
        scope->SetCurrentGroupIndex(index);
        context.Push(ZEPT::VariantValue(Holdwell::AutoPtr<Holdwell::RefObjectBase>(scope)));
    };
    // Gives the verdict and the path in one string. The output starts as "stale", so "false " with
    // nothing after it also proves that a failed call empties the output.
    auto normalize = [&](const std::u16string& path) {
        EvalContextStackProcessor processor(context, Holdwell::CoPtrC<KelmarDef::ISegment>());
        Textura::StringT<char16_t> out(u"stale");
        const bool found = processor.NormalizeTagPath(S(path), out);
        return (found ? "true " : "false ") + KelmarTest::Narrow(Textura::StringT<char>(out));
    };
    // With nothing on the stack even a path with an explicit index is reported as not found.
    EXPECT_EQ("false ", normalize(u"Persons[1].Name"));
    // In repetition 2 of Persons, the group's own path and paths below it get "[2]". An index
    // already in the path wins: "Persons[1].Name" stays as it is. A path outside the group is not
    // found.
    push(nullptr, persons.Get(), 2);
    EXPECT_EQ("true Persons[2].Name", normalize(u"Persons.Name"));
    EXPECT_EQ("true Persons[2]", normalize(u"Persons"));
    EXPECT_EQ("true Persons[1].Name", normalize(u"Persons[1].Name"));
    EXPECT_EQ("false ", normalize(u"Title"));
    EXPECT_EQ("false ", normalize(u"Name")) << "without a segment a bare child is not found";
    context.EmptyStack();
    // Repetition 0 is written without an index, but the path still counts as found.
    push(nullptr, persons.Get(), 0);
    EXPECT_EQ("true Persons.Name", normalize(u"Persons.Name"));
    EXPECT_EQ("true Persons", normalize(u"Persons"));
    push(terms.Get(), nullptr, 0);
    EXPECT_EQ("true Persons.Name", normalize(u"Persons.Name")) << "the index terms on top are skipped";
    context.EmptyStack();
    push(nullptr, persons.Get(), 1);
    // With two groups on the stack each path is matched to its own group by the first part of the
    // path, so the outer Persons keeps index 1 although Names lies on top with 3.
    push(nullptr, inner.Get(), 3);
    EXPECT_EQ("true Names[3].First", normalize(u"Names.First"));
    EXPECT_EQ("true Persons[1].Name", normalize(u"Persons.Name"));

    // A segment that lacks the field: a clear error, unless the path has ":".
    const KelmarDef::SegmentPtr segment = KelmarDef::CreateSegment(false);
    segment->SetID(S(u"Series"));
    EvalContextStackProcessor processor(context, Holdwell::CoPtrC<KelmarDef::ISegment>(segment));
    Textura::StringT<char16_t> out;
    EXPECT_EQ("FieldDef 'X' is not found in segment 'Series'.",
              RaisedText([&] { processor.NormalizeTagPath(S(u"X"), out); }));
    EXPECT_FALSE(processor.NormalizeTagPath(S(u":ROOTBLOCK:X"), out));
}

// A bare child tag ID is placed in its group through its field definition's parent.
TEST(PathPanelMask, StackProcessorPlacesABareChildThroughItsParent)
{
    const KelmarDef::SegmentPtr segment = KelmarDef::CreateSegment(false);
    segment->SetID(S(u"Series"));
    auto field = [](const std::u16string& id) {
        const KelmarDef::TagPtr tag = KelmarDef::CreateTag(false);
        tag->SetID(S(id));
        const Holdwell::AutoPtr<KelmarDef::FieldDef> def = KelmarDef::FieldDef::Create(false);
        def->SetTag(tag);
        return def;
    };
    const Holdwell::AutoPtr<KelmarDef::FieldDef> persons = field(u"Persons");
    // AddChild makes Persons the parent of Name, the link by which the bare "Name" is later placed
    // in its group. The segment below is given only the top-level definitions.
    persons->AddChild(field(u"Name"));
    const Holdwell::AutoPtr<KelmarDef::FieldDef> places = field(u"Places");
    places->AddChild(field(u"Street"));
    segment->AddFieldDef(persons);
    segment->AddFieldDef(places);
    segment->AddFieldDef(field(u"Title"));

    MaskContext context;
    const Holdwell::AutoPtr<RepeatedGroup> group = New<RepeatedGroup>(S(u"Persons"));
    // The test keeps this scope while the stack holds it too. Changing its index in the loop is
    // therefore seen by each new processor without pushing again.
    const Holdwell::AutoPtr<IterationScope> scope = New<IterationScope>(nullptr, group.Get());
    context.Push(ZEPT::VariantValue(Holdwell::AutoPtr<Holdwell::RefObjectBase>(scope)));
    struct Case
    {
        int index;
        std::u16string path;
        std::string expected;
    };
    // "Street" exists, but its parent is Places, which is not being repeated here, so it is not
    // found and the output is emptied. "Title" has no parent and is found with its path unchanged.
    // Index 0 gives the same places as index 2, only without the brackets.
    const Case cases[] = {
        {2, u"Name", "true Persons[2].Name"},
        {2, u"Persons.Name", "true Persons[2].Name"},
        {2, u"Persons", "true Persons[2]"},
        {0, u"Name", "true Persons.Name"},
        {0, u"Persons.Name", "true Persons.Name"},
        {0, u"Persons", "true Persons"},
        {2, u"Street", "false "},
        {2, u"Title", "true Title"},
    };
    for (const Case& c : cases) {
        scope->SetCurrentGroupIndex(c.index);
        EvalContextStackProcessor processor(context, Holdwell::CoPtrC<KelmarDef::ISegment>(segment));
        Textura::StringT<char16_t> out(u"stale");
        const bool found = processor.NormalizeTagPath(S(c.path), out);
        EXPECT_EQ(c.expected, (found ? "true " : "false ") + KelmarTest::Narrow(Textura::StringT<char>(out)))
            << KelmarTest::Narrow(Textura::StringT<char>(S(c.path))) << " at " << c.index;
    }
}

TEST(PathPanelMask, CollectFieldTagIDs)
{
    KelmarTest::PinnedLocale locale(1033);
    MaskContext context;
    context.values = {{u"A", u"yes"}, {u"B", u"b"}};
    auto collect = [&](const ExpressionPtr& tree) {
        StringList ids;
        tree->CollectFieldTagIDs(context, ids);
        return ToTexts(ids);
    };
    // Inside a group a bare field is collected with the group's path in front, "G.F", even though
    // the context reports no repetitions of G.
    EXPECT_EQ((Texts{u"G.F"}), collect(ExpressionPtr(New<RepeatedGroup>(Fld(u"F"), S(u"G")))));
    EXPECT_EQ((Texts{u"Child"}), collect(ExpressionPtr(New<RepeatedGroup>(S(u"G")))));
    // Only the branch that the condition selects is collected, and field A of the condition itself
    // is not. That is why collecting needs a context with values.
    EXPECT_EQ((Texts{u"T"}), collect(If(u"A eq 'yes'", Fld(u"T"), Fld(u"E"))));
    EXPECT_EQ((Texts{u"E"}), collect(If(u"A eq 'no'", Fld(u"T"), Fld(u"E"))));
    // An alternative gives the field of the side that has a value, here the left one; the next
    // line falls through to B because the left field is missing. A separator collects both sides.
    EXPECT_EQ((Texts{u"A"}), collect(ExpressionPtr(New<Alter>(Fld(u"A"), Fld(u"B")))));
    EXPECT_EQ((Texts{u"B"}), collect(ExpressionPtr(New<Alter>(Fld(u"Missing"), Fld(u"B")))));
    EXPECT_EQ((Texts{u"A", u"B"}), collect(Sep(u",", Fld(u"A"), Fld(u"B"), smBoth)));
}

TEST(PathPanelMask, DataLinksRefuseWhatGivesNoText)
{
    // The data path is parsed in the constructor, so a path that is empty or ends in a block
    // instead of a field never becomes a node.
    EXPECT_EQ("Expression expected", RaisedText([] { New<DataLink>(S(u"")); }));
    EXPECT_EQ("Expression must have string result", RaisedText([] { New<DataLink>(S(u"Block('b')")); }));
    EXPECT_TRUE(New<DataLink>(S(u"Block('b').Field('f')"))->IsDataLink());
}

// Writes the tree straight to a narrow text stream. The test compares this with GetDbgString and
// GetSimpleString, so the written and the returned forms cannot drift apart.
std::string NarrowForm(const ExpressionPtr& tree, bool simple)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    const Holdwell::CoPtr<TextA> writer(memory);
    if (simple)
        tree->WriteToSimple(*writer);
    else
        tree->DbgWrite(*writer);
    return KelmarTest::Narrow(memory->GetString());
}

TEST(PathPanelMask, TextForms)
{
    Holdwell::AutoPtr<Wrap> wrap = New<Wrap>(S(u"<"), S(u">"));
    wrap->SetExpression(Fld(u"W"));
    // A conditional in the false branch is written as "else if", not as an "else" with a nested
    // block.
    const ExpressionPtr chain = If(u"C eq 'c'", Lit(u"T"), If(u"D eq 'd'", Lit(u"U"), Lit(u"V")));
    Holdwell::AutoPtr<RepeatedGroup> group = New<RepeatedGroup>(Fld(u"G.A"), S(u"G"));
    group->SetDelimiter(S(u"; "));
    // The separator's mode shows in neither text form: all three modes give the same text, and
    // only the XML form tells them apart. A repeated group's delimiter is missing from the debug
    // form but present in the simple one, whereas index terms write theirs in both.
    const struct
    {
        ExpressionPtr tree;
        const char* debug;
        const char* simple;
    } cases[] = {
        {Lit(u"it's"), "'it''s'", "'it''s'"},
        {Fld(u"Persons.Name"), "Field('Persons.Name')", "Field(Persons.Name)"},
        {ExpressionPtr(New<DataLink>(S(u"Block('b').Field('f')"))), "DataLink(Block('b') . Field('f'))",
         "DataLink(Block('b') . Field('f'))"},
        {ExpressionPtr(New<Parentheses>(Lit(u"x"))), "'(''x'')'", "('x')"},
        {ExpressionPtr(wrap), "'('<,>,Field('W')')'", "(<,>,Field(W))"},
        {Terms(u"K"), "' IndexTerms( TagID='K'')'", "IndexTerms( TagID='K')"},
        {Terms(u"K", Fld(u"K"), u"; "), "' IndexTerms( TagID='K' Delimiter='; 'Field('K')')'",
         "IndexTerms( TagID='K' Delimiter='; 'Field(K))"},
        {ExpressionPtr(New<RepeatedGroup>(S(u"G"))), "' RepeatedGroup( TagID='G'')'",
         "RepeatedGroup( TagID='G')"},
        {ExpressionPtr(group), "' RepeatedGroup( TagID='G'Field('G.A')')'",
         "RepeatedGroup( TagID='G' Delimiter='; 'Field(G.A))"},
        {ExpressionPtr(New<Truncate>(Lit(u"x"), 5, false)), " Truncate( MaxLength='5', Ellipsis='false''x')",
         " Truncate( MaxLength='5', Ellipsis='false''x')"},
        {chain, "if[C eq 'c']{'T'}else if[D eq 'd']{'U'}else{'V'}",
         "if[C eq 'c']{'T'}else if[D eq 'd']{'U'}else{'V'}"},
        {If(u"C eq 'c'", ExpressionPtr(), ExpressionPtr()), "if[C eq 'c']{}", "if[C eq 'c']{}"},
        {Sep(u", ", Lit(u"a"), Lit(u"b"), smBoth), "'a' ', ' 'b'", "'a' [, ] 'b'"},
        {Sep(u", ", Lit(u"a"), Lit(u"b"), smLeft), "'a' ', ' 'b'", "'a' [, ] 'b'"},
        {Sep(u", ", Lit(u"a"), Lit(u"b"), smRight), "'a' ', ' 'b'", "'a' [, ] 'b'"},
        {Build({Lit(u"a"), Lit(u"b")}), "'a', 'b'", "'a' 'b'"},
        {ExpressionPtr(New<Concat>(Lit(u"a"), Lit(u"b"))), "('a' & 'b')", "'a' & 'b'"},
        {ExpressionPtr(New<Alter>(Lit(u"a"), Lit(u"b"))), "('a' | 'b')", "'a' | 'b'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.debug, KelmarTest::Narrow(Textura::StringT<char>(c.tree->GetDbgString())));
        EXPECT_EQ(c.simple, KelmarTest::Narrow(Textura::StringT<char>(c.tree->GetSimpleString())));
        EXPECT_EQ(c.debug, NarrowForm(c.tree, false));
        EXPECT_EQ(c.simple, NarrowForm(c.tree, true));
    }
    // A glue with only its left side can be constructed, as appending needs it, but writing it
    // fails the check for the right operand.
    EXPECT_EQ("!m_pRightExpr.IsEmpty()", KelmarTest::AssertedCondition(RaisedText(
                                             [] { ExpressionPtr(New<Glue>(Lit(u"a")))->GetDbgString(); })));
}

// A global, because the hook is a plain function without an object to carry the text.
std::u16string g_DebugLines;
void RecordDebugLine(const char16_t* text)
{
    g_DebugLines += text;
    g_DebugLines += u"\n";
}

TEST(PathPanelMask, ConditionalsWriteOneDiagnosticLineWhenOutputIsOn)
{
    KelmarTest::PinnedLocale locale(1033);
    MaskContext context;
    context.values = {{u"A", u"yes"}};
    const ExpressionPtr tree = If(u"A eq 'yes'", Lit(u"T"), ExpressionPtr());
    g_DebugLines.clear();
    // The previous hook is kept and put back directly after the evaluation, so that output from
    // other tests does not reach this recorder.
    const auto previous = platform::SetDebugOutputHook(&RecordDebugLine);
    EXPECT_EQ(u"T", Text(tree, context).second);
    platform::SetDebugOutputHook(previous);
    // The one line holds the text form of the whole conditional followed by the result of its
    // condition.
    EXPECT_EQ(u"if[A eq 'yes']{'T'}), result: true\n", g_DebugLines);
}

// Concurrency: one shared mask, two threads, each against its own context.
TEST(PathPanelMask, ConcurrencySharedMaskTree)
{
    KelmarTest::PinnedLocale locale(1033);
    // The tree covers a repeated group, index terms, separators and a conditional, so one
    // evaluation goes through pushed scopes as well as a parsed condition. The threads share the
    // tree, while the stack and the log of asked paths belong to each context.
    const ExpressionPtr tree =
        Build({ExpressionPtr(New<RepeatedGroup>(
                   Sep(u"/", Fld(u"G.Name"), Terms(u"G.Key", Fld(u"G.Key"), u","), smBoth), S(u"G"))),
               ExpressionPtr(New<Separator>(S(u" | "))), If(u"Mode eq 'a'", Lit(u"A"), Lit(u"B"))});
    MaskContext contexts[2];
    std::u16string alone[2];
    for (int t = 0; t < 2; ++t) {
        // The contexts differ in the number of repetitions (2 and 3), in names, in terms and in
        // the chosen branch, so that a value strayed from one thread to the other would change the
        // text. The text from a run without threads is the reference.
        contexts[t].repetitions = {{u"G", 2 + t}};
        contexts[t].values = {{u"G.Name", u"n" + std::u16string(1, char16_t(u'0' + t))},
                              {u"G[1].Name", u"m"},
                              {u"Mode", t == 0 ? u"a" : u"b"}};
        contexts[t].terms = {{u"G.Key", {u"k", t == 0 ? u"x" : u"y"}}};
        alone[t] = Text(tree, contexts[t]).second;
    }
    // Guards the test itself: with equal texts a mix-up between the threads could not be noticed.
    EXPECT_NE(alone[0], alone[1]);
    int wrong[2] = {0, 0};
    std::vector<std::thread> threads;
    // The index is captured by value, since the loop changes it while the threads run. Each thread
    // writes only its own counter and its own context, so neither needs a lock.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                if (Text(tree, contexts[t]).second != alone[t])
                    ++wrong[t];
                // Keeps the log from growing over the 300 rounds.
                contexts[t].asked.clear();
            }
        });
    // The counters may be read only after both threads have ended.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong[0]);
    EXPECT_EQ(0, wrong[1]);
}

// The UTF-8 text of a node's XML form, without the line breaks between elements.
std::string XMLOf(const ExpressionPtr& tree)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    {
        // The inner block destroys the XML stream before the buffer is read, so that whatever it
        // writes on closing is included.
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false);
        xml.SetIgnoreIndents(true);
        tree->WriteXML(xml);
    }
    std::string text = KelmarTest::Narrow(memory->GetString());
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 2);
    return text;
}

TEST(PathPanelMask, XMLForms)
{
    // The empty suffix is left out of the XML, where only Prefix appears.
    Holdwell::AutoPtr<Wrap> wrap = New<Wrap>(S(u"<"), S(u""));
    wrap->SetExpression(Fld(u"W"));
    Holdwell::AutoPtr<Field> first = New<Field>(S(u"F"));
    // FirstTermOnly has three states in the XML: "true" for this mode, "false" for ermAllTerms,
    // and no attribute for a field whose mode was not set.
    first->SetEvaluateResultMode(Field::ermFirstTermOnly);
    Holdwell::AutoPtr<Field> all = New<Field>(S(u"F"));
    all->SetEvaluateResultMode(Field::ermAllTerms);
    all->SetImplicitRepeatedGroupChild(false);
    Holdwell::AutoPtr<RepeatedGroup> group = New<RepeatedGroup>(Fld(u"G.A"), S(u"G"));
    group->SetDelimiter(S(u"; "));
    // The inner conditional has no true branch, which shows that ElseIf is still written, directly
    // followed by Else.
    const ExpressionPtr chain = If(u"C eq 'c'", Lit(u"T"), If(u"D eq 'd'", ExpressionPtr(), Lit(u"V")));
    // The XML is flat where the tree is nested. Operands stand side by side with And, Or or
    // Separator between them, and glue has no element of its own. ElseIf and Else are empty
    // markers among the children of If, and the elements after a marker form its branch. Values
    // that match a default are left out, such as a shown ellipsis or the mode smBoth, but an empty
    // Separator value is written. A semicolon in a delimiter becomes a character reference.
    const struct
    {
        ExpressionPtr tree;
        const char* xml;
    } cases[] = {
        {Lit(u"a\"b<c&d'"), R"(<kx:Literal Value="a&quot;b&lt;c&amp;d'"/>)"},
        {Lit(u""), R"(<kx:Literal Value=""/>)"},
        {Fld(u"P.N"), R"(<kx:Field TagIDPath="P.N"/>)"},
        {ExpressionPtr(first), R"(<kx:Field TagIDPath="F" FirstTermOnly="true"/>)"},
        {ExpressionPtr(all),
         R"(<kx:Field TagIDPath="F" FirstTermOnly="false" ImplicitRepeatedGroupChild="false"/>)"},
        {ExpressionPtr(New<DataLink>(S(u"Block('b').Field('f')"))),
         R"x(<kx:DataLink DataPath="Block('b') . Field('f')"/>)x"},
        {ExpressionPtr(New<Parentheses>(Lit(u"x"))), R"(<kx:Group><kx:Literal Value="x"/></kx:Group>)"},
        {ExpressionPtr(wrap), R"(<kx:Wrap Prefix="&lt;"><kx:Field TagIDPath="W"/></kx:Wrap>)"},
        {Terms(u"K"), R"(<kx:IndexTerms TagIDPath="K"/>)"},
        {Terms(u"K", Fld(u"K"), u", "),
         R"(<kx:IndexTerms TagIDPath="K" Delimiter=", "><kx:Field TagIDPath="K"/></kx:IndexTerms>)"},
        {ExpressionPtr(New<RepeatedGroup>(S(u"G"))), R"(<kx:RepeatedGroup TagIDPath="G"/>)"},
        {ExpressionPtr(group),
         R"(<kx:RepeatedGroup TagIDPath="G" Delimiter="&#x3b; "><kx:Field TagIDPath="G.A"/></kx:RepeatedGroup>)"},
        {ExpressionPtr(New<Truncate>(7)), R"(<kx:Truncate MaxLength="7"/>)"},
        {ExpressionPtr(New<Truncate>(Lit(u"x"), 5, false)),
         R"(<kx:Truncate MaxLength="5" Ellipsis="false"><kx:Literal Value="x"/></kx:Truncate>)"},
        {If(u"C eq 'c'", ExpressionPtr(), ExpressionPtr()), R"(<kx:If Cond="C eq 'c'"/>)"},
        {chain, R"(<kx:If Cond="C eq 'c'"><kx:Literal Value="T"/><kx:ElseIf Cond="D eq 'd'"/>)"
                R"(<kx:Else/><kx:Literal Value="V"/></kx:If>)"},
        {Sep(u", ", Lit(u"a"), Lit(u"b"), smBoth),
         R"(<kx:Literal Value="a"/><kx:Separator Value=", "/><kx:Literal Value="b"/>)"},
        {Sep(u"", Lit(u"a"), Lit(u"b"), smLeft),
         R"(<kx:Literal Value="a"/><kx:Separator Value="" Mode="Left"/><kx:Literal Value="b"/>)"},
        {Sep(u"-", Lit(u"a"), Lit(u"b"), smRight),
         R"(<kx:Literal Value="a"/><kx:Separator Value="-" Mode="Right"/><kx:Literal Value="b"/>)"},
        {Build({Lit(u"a"), Fld(u"B")}), R"(<kx:Literal Value="a"/><kx:Field TagIDPath="B"/>)"},
        {ExpressionPtr(New<Concat>(Lit(u"a"), Lit(u"b"))),
         R"(<kx:Literal Value="a"/><kx:And/><kx:Literal Value="b"/>)"},
        {ExpressionPtr(New<Alter>(Lit(u"a"), ExpressionPtr(New<Concat>(Lit(u"b"), Lit(u"c"))))),
         R"(<kx:Literal Value="a"/><kx:Or/><kx:Literal Value="b"/><kx:And/><kx:Literal Value="c"/>)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.xml, XMLOf(c.tree));
}

// "null" for the assertion of a dereferenced empty node pointer, else the text.
std::string NullData(const std::string& text)
{
    // The full message holds more than this phrase, so the test looks only for the part that names
    // the empty pointer. Any other text is returned unchanged and so appears in the failure
    // output.
    return text.find("Attempt to dereference NULL AutoPointer of class Holdwell::AutoPtr") !=
                   std::string::npos
               ? "null"
               : text;
}

TEST(PathPanelMask, XMLFormsNeedCompleteTrees)
{
    // A binary node has its own check for the right operand, while parentheses and a wrap fail on
    // dereferencing the empty inner expression.
    EXPECT_EQ("!m_pRightExpr.IsEmpty()", KelmarTest::AssertedCondition(RaisedText(
                                             [] { XMLOf(ExpressionPtr(New<Concat>(Lit(u"a")))); })));
    EXPECT_EQ("null", NullData(RaisedText([] { XMLOf(ExpressionPtr(New<Parentheses>())); })));
    EXPECT_EQ("null", NullData(RaisedText([] { XMLOf(ExpressionPtr(New<Wrap>(S(u"<"), S(u">")))); })));
}

// The writer's document is well-formed XML that libxml2 reads with the texts written.
TEST(PathPanelMask, XMLPPLWriterWritesADocument)
{
    // The texts contain ampersands, angle brackets and quotes, so reading them back unchanged
    // proves that each was escaped where it had to be.
    const ExpressionPtr mask = If(u"A eq 'x&y'", Sep(u" <&> ", Lit(u"\"q\""), Fld(u"A"), smBoth), Lit(u"z"));
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    Holdwell::AutoPtr<XMLPPLWriter> writer(new XMLPPLWriter(false));
    // The document is complete only after EndWrite, so the buffer is read after all three calls.
    writer->BeginWriteUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), true);
    writer->Write(mask);
    writer->EndWrite();
    const std::string xml = KelmarTest::Narrow(memory->GetString());

    // The parser returns null for text that is not well-formed, which makes this the check of the
    // document as a whole. The options forbid network access and keep libxml2 from printing
    // messages of its own.
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "mask.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ASSERT_NE(nullptr, doc) << xml;
    const auto prop = [](xmlNodePtr node, const char* name) {
        xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
        std::string text = value ? reinterpret_cast<const char*>(value) : "<none>";
        xmlFree(value);
        return text;
    };
    const auto qualified = [](xmlNodePtr node) {
        return std::string(node->ns && node->ns->prefix ? reinterpret_cast<const char*>(node->ns->prefix)
                                                        : "") +
               ":" + reinterpret_cast<const char*>(node->name);
    };
    xmlNodePtr root = xmlDocGetRootElement(doc);
    EXPECT_EQ("kx:PathPanelMask", qualified(root));
    ASSERT_NE(nullptr, root->nsDef);
    EXPECT_STREQ("x-schema:PathPanelMask-schema.xml", reinterpret_cast<const char*>(root->nsDef->href));
    // libxml2 keeps namespace declarations in nsDef and not among the properties, so the root may
    // declare one and still have none here.
    EXPECT_EQ(nullptr, root->properties);
    std::vector<std::string> seen;
    xmlNodePtr conditional = xmlFirstElementChild(root);
    ASSERT_NE(nullptr, conditional);
    EXPECT_EQ(nullptr, xmlNextElementSibling(conditional));
    EXPECT_EQ("kx:If", qualified(conditional));
    EXPECT_EQ("A eq 'x&y'", prop(conditional, "Cond"));
    for (xmlNodePtr node = xmlFirstElementChild(conditional); node; node = xmlNextElementSibling(node))
        seen.push_back(qualified(node) + "=" + prop(node, "Value"));
    EXPECT_EQ((std::vector<std::string>{"kx:Literal=\"q\"", "kx:Separator= <&> ", "kx:Field=<none>",
                                        "kx:Else=<none>", "kx:Literal=z"}),
              seen);
    // Frees the nodes together with the document; root and conditional must not be used after
    // this.
    xmlFreeDoc(doc);

    // A null mask is refused with the same assertion as an empty inner node, here on the writer
    // that has already finished its document.
    EXPECT_EQ("null", NullData(RaisedText([&] { writer->Write(Holdwell::AutoPtrC<Expression>()); })));
}

} // namespace
