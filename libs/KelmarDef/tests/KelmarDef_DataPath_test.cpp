#include <KelmarDef_ConditionExpressionsParser.h>
#include <KelmarDef_DataPathParser.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace KelmarDef::DataPath;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using KelmarTest::Wide;

namespace {

Textura::StringT<char16_t> S(const std::u16string& text)
{
    return Textura::StringT<char16_t>(text.c_str(), static_cast<int>(text.size()));
}

std::string N(const Textura::StringT<char16_t>& text)
{
    return KelmarTest::Narrow(Textura::StringT<char>(text));
}

// A store of documents, blocks and fields in memory. The context stands in block
// "B0" of document "home"; what GetDocument, GetBlock and GetField find is pushed
// as the number of an entry of `Reached`.
class StoreContext : public KelmarDef::DataPathEvalContextBase
{
public:
    // document -> block -> tag path -> values by position
    using Fields = std::map<std::u16string, std::vector<std::u16string>>;
    using Blocks = std::map<std::u16string, Fields>;
    std::map<std::u16string, Blocks> store;

    struct Object
    {
        char kind; // 'D', 'B', 'F'
        std::u16string document, block, tag;
        int index;
    };
    std::vector<Object> reached;

    bool GetDocument(Textura::StringT<char16_t> key, ZEPT::VariantValue& object) override
    {
        const std::u16string k = Wide(key);
        if (k.empty() || !store.count(k))
            return false;
        return Reach({'D', k, u"", u"", 0}, object);
    }
    bool GetBlock(Textura::StringT<char16_t> key, ZEPT::VariantValue& object) override
    {
        const std::u16string document = IsEmptyStack() ? u"home" : Top().document;
        const std::u16string k = Wide(key);
        if (!store.count(document) || !store[document].count(k))
            return false;
        return Reach({'B', document, k, u"", 0}, object);
    }
    bool GetField(const Textura::LightStringT<char16_t>& tagPath, int index, ZEPT::VariantValue& object) override
    {
        Object at = IsEmptyStack() ? Object{'B', u"home", u"B0", u"", 0} : Top();
        const std::u16string tag(tagPath.c_str(), static_cast<std::size_t>(tagPath.Length()));
        if (Value(at.document, at.block, tag, index) == nullptr)
            return false;
        return Reach({'F', at.document, at.block, tag, index}, object);
    }
    bool GetFieldValue(Textura::StringT<char16_t>& value) const override
    {
        if (IsEmptyStack())
            return false;
        const Object top = Top();
        if (top.kind != 'F')
            return false;
        const std::u16string* text = Value(top.document, top.block, top.tag, top.index);
        value = S(*text);
        return !text->empty();
    }
    bool GetFieldValue(const Textura::LightStringT<char16_t>& tagPath, int index,
                       Textura::StringT<char16_t>& value) const override
    {
        const std::u16string tag(tagPath.c_str(), static_cast<std::size_t>(tagPath.Length()));
        const std::u16string* text = Value(u"home", u"B0", tag, index);
        value = S(text ? *text : u"");
        return text && !text->empty();
    }

private:
    bool Reach(const Object& found, ZEPT::VariantValue& object)
    {
        reached.push_back(found);
        object = ZEPT::VariantValue(static_cast<int>(reached.size() - 1));
        Push(object);
        return true;
    }
    Object Top() const
    {
        int index = 0;
        ZEPT::Convert(index, Peek(0));
        return reached[static_cast<std::size_t>(index)];
    }
    const std::u16string* Value(const std::u16string& document, const std::u16string& block,
                                const std::u16string& tag, int index) const
    {
        const auto d = store.find(document);
        if (d == store.end())
            return nullptr;
        const auto b = d->second.find(block);
        if (b == d->second.end())
            return nullptr;
        const auto f = b->second.find(tag);
        if (f == b->second.end() || index < 0 || index >= static_cast<int>(f->second.size()))
            return nullptr;
        return &f->second[static_cast<std::size_t>(index)];
    }
};

ExpressionPtr Lit(const std::u16string& text)
{
    return ExpressionPtr(New<Literal>(S(text)));
}

ExpressionPtr Parse(const std::u16string& text)
{
    Parser parser;
    ExpressionPtr tree;
    parser.Run(S(text), tree);
    return tree;
}

// What the parse reports, as "message @ position", or the simple form of the tree
// ("<none>" for no tree).
std::string Outcome(const std::u16string& text)
{
    try {
        const ExpressionPtr tree = Parse(text);
        return tree.IsNull() ? "<none>" : N(tree->GetSimpleString());
    } catch (const Faulter::InformativeException& e) {
        const auto* info = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(e.GetExceptionInfo().Get());
        return std::string(e.what()) + " @ " + (info ? std::to_string(info->GetPos()) : "?");
    }
}

TEST(DataPathTree, BuildingAndTextForms)
{
    auto build = [](std::vector<ExpressionPtr> nodes) {
        ExpressionPtr root = nodes[0];
        for (std::size_t i = 1; i < nodes.size(); ++i)
            root = root->AppendRight(nodes[i]);
        return root;
    };
    const ExpressionPtr abc =
        build({Lit(u"a"), ExpressionPtr(New<Concat>()), Lit(u"b"), ExpressionPtr(New<Concat>()), Lit(u"c")});
    EXPECT_EQ("'a' & 'b' & 'c'", N(abc->GetSimpleString()));
    EXPECT_EQ("('a' & ('b' & 'c'))", N(abc->GetDbgString()));
    EXPECT_EQ("('a' | ('b' & 'c'))",
              N(build({Lit(u"a"), ExpressionPtr(New<Alter>()), Lit(u"b"), ExpressionPtr(New<Concat>()), Lit(u"c")})
                    ->GetDbgString()));
    EXPECT_EQ("(('a' & 'b') | 'c')",
              N(build({Lit(u"a"), ExpressionPtr(New<Concat>()), Lit(u"b"), ExpressionPtr(New<Alter>()), Lit(u"c")})
                    ->GetDbgString()));
    EXPECT_EQ("Binary expression is not complete.", RaisedText([&] {
                  build({Lit(u"a"), ExpressionPtr(New<Concat>()), ExpressionPtr(New<Alter>())});
              }));
    EXPECT_EQ("Operator wird erwartet", RaisedText([&] { build({Lit(u"a"), Lit(u"b")}); }));
    EXPECT_EQ("'It''s'", N(Lit(u"It's")->GetSimpleString()));

    const ExpressionPtr third(New<field>(Lit(u"x"), 3));
    EXPECT_EQ("Field('x')[3]", N(third->GetSimpleString()));
    EXPECT_EQ("field('x')[3]", N(third->GetDbgString()));
    EXPECT_EQ("Field('x')", N(ExpressionPtr(New<field>(Lit(u"x"), 0))->GetSimpleString()));
    EXPECT_EQ("'('Block('b')')'",
              N(ExpressionPtr(New<Parentheses>(ExpressionPtr(New<block>(Lit(u"b")))))->GetDbgString()));
    EXPECT_EQ("Expression expected", RaisedText([] { New<document>(ExpressionPtr()); }));
    EXPECT_EQ("!pExpression.IsEmpty()", AssertedCondition(RaisedText([] { New<Parentheses>(ExpressionPtr()); })));
    // 'a' & & 'b': incomplete by hand, and writing it fails the operand check.
    const ExpressionPtr open = build({Lit(u"a"), ExpressionPtr(New<Concat>()), ExpressionPtr(New<Concat>()), Lit(u"b")});
    EXPECT_FALSE(open->IsComplete());
    EXPECT_FALSE(open->IsCompleteForStringResult());
    EXPECT_EQ("!m_pLeftExpr.IsEmpty()", AssertedCondition(RaisedText([&] { open->GetSimpleString(); })));
}

TEST(DataPathTree, MemberChainRules)
{
    const struct
    {
        const char16_t* text;
        const char* outcome;
    } cases[] = {
        {u"Document('k').Block('b')", "Document('k') . Block('b')"},
        {u"Document('k').Block('b').Block('c')", "Document('k') . Block('b') . Block('c')"},
        {u"Document('k').Block('b').Field('f')", "Document('k') . Block('b') . Field('f')"},
        {u"Block('b').Field('f')", "Block('b') . Field('f')"},
        {u"Block('b').Block('c').Field('f')", "Block('b') . Block('c') . Field('f')"},
        {u"Field('a').Field('b')", "Field('a') . Field('b')"},
        {u"Document('k').'x'", "Document('k') . 'x'"},
        {u"Block('b').Document('k')", "!pExpr->IsDocument()"},
        {u"Document('k').Field('f')", "pExpr->IsBlock()"},
        {u"Field('a').Block('b')", "pExpr->IsField()"},
    };
    for (const auto& c : cases) {
        const std::string outcome = Outcome(c.text);
        const std::string condition = KelmarTest::AssertedCondition(outcome.substr(0, outcome.find(" @ ")));
        EXPECT_EQ(c.outcome, condition.rfind("<not an assertion", 0) == 0 ? outcome : condition)
            << N(S(c.text));
    }
    EXPECT_EQ("(Document('k') . (Block('b') . Block('c')))",
              N(Parse(u"Document('k').Block('b').Block('c')")->GetDbgString()));
}

TEST(DataPathTree, Evaluation)
{
    StoreContext context;
    context.store[u"home"][u"B0"][u"Ref"] = {u"k1"};
    context.store[u"home"][u"B0"][u"x"] = {u"first", u"second"};
    context.store[u"k1"][u"B1"][u"Title"] = {u"The title"};

    Textura::StringT<char16_t> result(u"untouched");
    EXPECT_TRUE(Parse(u"Document(Field('Ref')).Block('B1').Field('Title')")->Evaluate(context, result));
    EXPECT_EQ(u"The title", Wide(result));
    EXPECT_TRUE(context.IsEmptyStack());
    ASSERT_EQ(3u, context.reached.size());
    EXPECT_EQ('D', context.reached[0].kind);
    EXPECT_EQ(u"k1", context.reached[0].document);
    EXPECT_EQ(u"B1", context.reached[1].block);
    EXPECT_EQ(u"Title", context.reached[2].tag);

    result = S(u"untouched");
    EXPECT_FALSE(Parse(u"Document(Field('Ref')).Block('B9').Field('Title')")->Evaluate(context, result));
    EXPECT_EQ(u"untouched", Wide(result));

    result = S(u"untouched");
    EXPECT_TRUE(Parse(u"'' | Field('x')")->Evaluate(context, result));
    EXPECT_EQ(u"", Wide(result));
    EXPECT_TRUE(Parse(u"Field('none') | Field('x')[1]")->Evaluate(context, result));
    EXPECT_EQ(u"second", Wide(result));
    EXPECT_TRUE(Parse(u"Field('x') & '-' & Field('x')[1]")->Evaluate(context, result));
    EXPECT_EQ(u"first-second", Wide(result));

    result = S(u"untouched");
    EXPECT_FALSE(Parse(u"'a' & Field('none')")->Evaluate(context, result));
    EXPECT_EQ(u"", Wide(result));
    result = S(u"untouched");
    EXPECT_FALSE(ExpressionPtr(New<document>(Lit(u"k1")))->Evaluate(context, result));
    EXPECT_FALSE(ExpressionPtr(New<block>(Lit(u"B1")))->Evaluate(context, result));
    EXPECT_EQ(u"untouched", Wide(result));

    ZEPT::VariantValue object(7);
    EXPECT_FALSE(Lit(u"k1")->EvaluateObject(context, object));
    EXPECT_TRUE(object.IsNull());

    context.EmptyStack();
    result = S(u"untouched");
    EXPECT_FALSE(Parse(u"Document('k1').'x'")->Evaluate(context, result));
    EXPECT_EQ(u"untouched", Wide(result));
}

TEST(DataPathParser, CasesWithMessageAndPosition)
{
    const struct
    {
        const char16_t* text;
        const char* outcome;
    } cases[] = {
        {u"", "<none>"},
        {u"  ", "Expression expected @ 0"},
        {u"Field('Title')", "Field('Title')"},
        {u"Field ( 'Title' ) [ 2 ]", "Field('Title')[2]"},
        {u"Field('Title')[x]", "Invalid field position @ 16"},
        {u"Field('Title')[2", "Closing 1braces expected @ 16"},
        {u"Document(Block('B1'))", "Expression must have string result @ 20"},
        {u"'it''s'", "'it''s'"},
        {u"'abc", "Literal expected @ 0"},
        {u"'a' 'b'", "Operator wird erwartet @ 7"},
        {u"'a' & |", "Binary expression is not complete. @ 7"},
        {u"Document('k').Field('f')", "pExpr->IsBlock()"},
        {u"('a'))", "Unexpected closing parenthesis @ 5"},
        {u"Document(('a'))", "Document(('a'))"},
        {u"Blocks('x')", "Opening parenthesis expected @ 5"},
        {u"document('x')", "Field Expression expected. @ 0"},
        {u"Field('a'", "Closing braces expected @ 9"},
        {u"Field)", "Opening braces expected @ 5"},
        {u"Document('k'", "Closing parenthesis expected @ 12"},
        {u"Field()", "Field Expression expected. @ 6"},
        // Trees that would stay open are refused at the end.
        {u"'a' &", "Expression is not complete. @ 5"},
        {u"'a' & & 'b'", "Expression is not complete. @ 11"},
        {u"('a' &)", "Expression is not complete. @ 7"},
        {u"Field('a' & . Field('b'))", "Expression is not complete. @ 24"},
    };
    for (const auto& c : cases) {
        std::string outcome = Outcome(c.text);
        const std::string condition = KelmarTest::AssertedCondition(outcome.substr(0, outcome.find(" @ ")));
        if (condition.rfind("<not an assertion", 0) != 0)
            outcome = condition;
        EXPECT_EQ(c.outcome, outcome) << N(S(c.text));
    }
}

TEST(DataPathParser, SimpleFormsReadBack)
{
    const char16_t* texts[] = {
        u"Document(Field('Ref')).Block('B1').Field('Title')",
        u"'a' | 'b' & 'c'",
        u"'a' & 'b' | 'c'",
        u"Field ( 'x' ) [ 2 ] & ('it''s' | Field('y'))",
        u"Block('b').Block(Field('k') & '1').Field('f')[3] | 'none'",
        u"Document(('a'))",
    };
    for (const char16_t* text : texts) {
        const ExpressionPtr tree = Parse(text);
        const ExpressionPtr again = Parse(Wide(tree->GetSimpleString()));
        EXPECT_EQ(N(tree->GetDbgString()), N(again->GetDbgString())) << N(S(text));
    }
    EXPECT_EQ("Document(Field('Ref')) . Block('B1') . Field('Title')",
              N(Parse(u"Document(Field('Ref')).Block('B1').Field('Title')")->GetSimpleString()));
}

struct Sink
{
    std::vector<std::string> reports;
    void Error(Lexmoor::ReaderBase*, int, int pos, const Lexmoor::ReaderBase::InfoPtr& info)
    {
        reports.push_back(std::string(info->GetMessage()) + " @ " + std::to_string(pos));
    }
};

TEST(DataPathParser, WithAnErrorHookEveryTextEndsTheParse)
{
    const char16_t* failing[] = {
        u"  ",          u"Field('Title')[x]", u"'abc",      u"'a' 'b'",       u"'a' & |",
        u"('a'))",      u"Blocks('x')",       u"document('x')", u"Field('a'", u"Document('k').Field('f')",
        u"'a' &",       u"Field()",           u"((((",      u"Document(Block('B1'))",
    };
    for (const char16_t* text : failing) {
        Sink sink;
        Parser parser;
        parser.OnError.Bind<Sink, &Sink::Error>(&sink);
        ExpressionPtr tree;
        parser.Run(S(text), tree);
        EXPECT_FALSE(sink.reports.empty()) << N(S(text));
        if (!tree.IsNull()) {
            EXPECT_TRUE(tree->IsComplete()) << N(S(text));
            tree->GetSimpleString();
        }
    }
    Sink sink;
    Parser parser;
    parser.OnError.Bind<Sink, &Sink::Error>(&sink);
    ExpressionPtr tree;
    parser.Run(S(u"Field('Title')[x]"), tree);
    ASSERT_FALSE(sink.reports.empty());
    EXPECT_EQ("Invalid field position @ 16", sink.reports[0]);
}

TEST(DataPathParser, NestingIsBounded)
{
    const int n = KelmarDef::ConditionExpressions::kMaxExpressionDepth + 1;
    std::u16string parens = std::u16string(n, u'(') + u"'a'" + std::u16string(n, u')');
    std::u16string fields;
    for (int i = 0; i < n; ++i)
        fields += u"Field(";
    fields += u"'a'" + std::u16string(n, u')');
    std::u16string chain = u"'a'";
    for (int i = 0; i < n; ++i)
        chain += u" & 'a'";
    for (const std::u16string& text : {parens, fields, chain}) {
        const std::string outcome = Outcome(text);
        EXPECT_EQ(0u, outcome.find("The expression is nested too deeply at position ")) << outcome;
        Sink sink;
        Parser parser;
        parser.OnError.Bind<Sink, &Sink::Error>(&sink);
        ExpressionPtr tree;
        parser.Run(S(text), tree);
        EXPECT_TRUE(tree.IsNull());
        ASSERT_EQ(1u, sink.reports.size());
        EXPECT_EQ(0u, sink.reports[0].find("The expression is nested too deeply at position "));
    }
}

} // namespace
