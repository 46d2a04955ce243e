#include "kelmaridxstream_QuerySupport.h"

#include "query/kelmaridxstream_docpointermatchers.h"

#include <KelmarIdxStream_DocPointerComparers.h>
#include <KelmarIdxStream_DocPointerSequences.h>

#include <vosk_SortedSequences.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using namespace KelmarIdxStream_QueryLanguage;
using ZEPT::cmpEQ;
using ZEPT::cmpGE;
using ZEPT::cmpGT;
using ZEPT::cmpLE;
using ZEPT::cmpLT;
using ZEPT::cmpNE;

// An operand with a given sequence (null: no hits); it counts its evaluations and may
// ask for termination while it is evaluated.
class Fixed : public Term
{
public:
    Fixed(SequencePtr sequence, Stop* stopWhenEvaluated)
        : m_pSequence(std::move(sequence)), m_pStop(stopWhenEvaluated)
    {}
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override
    {
        stream->WriteString(u"Fixed");
    }
    int GetPriority() const override { return 1000; }
    void GetSequence(Context&, SequencePtr& out) override
    {
        ++evaluations;
        if (m_pStop)
            m_pStop->stop = true;
        out = m_pSequence;
    }

    int evaluations = 0;

private:
    SequencePtr m_pSequence;
    Stop* m_pStop;
};

// A comparison that counts the term texts it tests.
class CountingComparison : public Comparison
{
public:
    using Comparison::Comparison;
    bool MatchText(Context& context, const String& text) const override
    {
        ++tested;
        return Comparison::MatchText(context, text);
    }
    mutable int tested = 0;
};

// An index in memory (language 1033) with one document per term:
//   W1  a 1, b 2, B 3, c 4, d 5
//   T1  x 6, 7, 8, 9
//   O1  Berlin 6, Hamburg 7 and 9, Berlin 9; document 8 has no place
//   J1  999 10, 1900 11, 10000 12 (numbers)
TEST(Comparisons, TheDescriptorWalkSelectsByKindAndCase)
{
    OperatorFixture f;
    const struct
    {
        const char16_t* section;
        ZEPT::ComparisonKindEnum kind;
        ExpressionPtr value;
        const char* caseSensitive;
        const char* caseIgnored;
    } cases[] = {
        {u"Wort[W1]", cmpEQ, Str(u"b"), "2", "2,3"},
        {u"Wort[W1]", cmpGE, Str(u"b"), "2,3,4,5", "2,3,4,5"},
        {u"Wort[W1]", cmpGT, Str(u"b"), "3,4,5", "4,5"},
        {u"Wort[W1]", cmpLE, Str(u"b"), "1,2", "1,2,3"},
        {u"Wort[W1]", cmpLT, Str(u"b"), "1", "1"},
        {u"Wort[W1]", cmpNE, Str(u"b"), "1,3,4,5", "1,4,5"},
        {u"Wort[W1]", cmpEQ, Str(u"q"), "null", "null"},
        {u"Wort[W1]", cmpGT, Str(u"zzz"), "null", "null"},
        {u"Wort[W1]", cmpLT, Str(u"a"), "null", "null"},
        {u"Wort[X9]", cmpGE, Str(u"a"), "null", "null"}, // no such section in the index
        // Numbers order by value; the literal takes the section's type.
        {u"Jahr[J1]", cmpGT, Int(999), "11,12", "11,12"},
        {u"Jahr[J1]", cmpGE, Str(u"1900"), "11,12", "11,12"},
        {u"Jahr[J1]", cmpLT, Int(10000), "10,11", "10,11"},
    };
    for (const auto& k : cases) {
        for (const auto comparisonCase : {KelmarIdx::ccCaseSensitive, KelmarIdx::ccCaseInsensitive}) {
            const auto context = f.NewContext(comparisonCase);
            const ExpressionPtr comparison = Cmp(k.section, k.kind, k.value);
            EXPECT_EQ(comparisonCase == KelmarIdx::ccCaseSensitive ? k.caseSensitive : k.caseIgnored,
                      Evaluated(*context, comparison))
                << Text(String(k.section)) << " kind " << k.kind << " case " << comparisonCase;
        }
    }
    // A single equal descriptor's own sequence, not a union over it.
    const auto context = f.NewContext();
    const ExpressionPtr single = Cmp(u"Wort[W1]", cmpEQ, Str(u"c"))->Reduce(*context, 0);
    SequencePtr sequence;
    single->GetSequence(*context, sequence);
    EXPECT_NE(nullptr, dynamic_cast<KelmarIdxStream::DocPointerSequence*>(sequence.Get()));
    // Termination asked before the walk: nothing.
    f.stop->stop = true;
    single->GetSequence(*context, sequence);
    EXPECT_TRUE(sequence.IsNull());
}

TEST(Comparisons, MatchTextComparesTextsInTheLanguagesOrder)
{
    OperatorFixture f;
    const auto b = [](ZEPT::ComparisonKindEnum kind) { return Cmp(u"Wort[W1]", kind, Str(u"b")); };
    ExpectMatchText(f, {
                           {b(cmpGE), u"b", KelmarIdx::ccCaseSensitive, true},
                           {b(cmpGE), u"c", KelmarIdx::ccCaseSensitive, true},
                           {b(cmpGE), u"a", KelmarIdx::ccCaseSensitive, false},
                           {b(cmpGE), u"B", KelmarIdx::ccCaseInsensitive, true},
                           {b(cmpEQ), u"B", KelmarIdx::ccCaseInsensitive, true},
                           {b(cmpEQ), u"B", KelmarIdx::ccCaseSensitive, false},
                           {b(cmpNE), u"b", KelmarIdx::ccCaseSensitive, false},
                           {b(cmpGT), u"b", KelmarIdx::ccCaseSensitive, false},
                           {b(cmpLT), u"", KelmarIdx::ccCaseSensitive, true},
                           {b(cmpLE), u"a", KelmarIdx::ccCaseSensitive, true},
                       });
}

TEST(Comparisons, ReductionErrorsAndNegation)
{
    OperatorFixture f;
    const auto context = f.NewContext();
    const auto reduced = [&](const ExpressionPtr& e) { return e->Reduce(*context, 0); };
    const auto kind = [](const ExpressionPtr& e) { return Holdwell::CoPtr<Comparison>(e)->GetKind(); };
    // NOT is pushed into the comparison.
    EXPECT_EQ(cmpNE, kind(reduced(ExpressionPtr(new LogicalNot(Cmp(u"Titel[T1]", cmpEQ, Str(u"x")))))));
    EXPECT_EQ(cmpLT, kind(reduced(ExpressionPtr(new LogicalNot(Cmp(u"Jahr[J1]", cmpGE, Int(5)))))));
    // De Morgan, without the OR's own comparer.
    const ExpressionPtr either(
        new OperatorOr(Cmp(u"Titel[T1]", cmpEQ, Str(u"x")), Cmp(u"Ort[O1]", cmpLT, Str(u"y"))));
    Holdwell::CoPtr<BinaryExpression>(either)->SetCompare(context->GetCompareData_());
    const ExpressionPtr neither = either->ApplyLogicalNot();
    ASSERT_TRUE(neither->IsOperatorAnd());
    const Holdwell::CoPtr<BinaryExpression> both(neither);
    EXPECT_TRUE(both->GetCompare().IsNull());
    EXPECT_EQ(cmpNE, kind(both->GetLeft()));
    EXPECT_EQ(cmpGE, kind(both->GetRight()));
    EXPECT_TRUE(neither->ApplyLogicalNot()->IsOperatorOr());

    const struct
    {
        ExpressionPtr expression;
        const char* message;
    } errors[] = {
        {ExpressionPtr(new OperatorOr(Cmp(u"a", cmpEQ, Str(u"x")), ExpressionPtr())),
         "DocOR expression is not complete: right part is missing"},
        {Binary<OperatorAnd>(ExpressionPtr(), Cmp(u"a[A1]", cmpEQ, Str(u"x"))),
         "DocAND expression is not complete: left part is missing"},
        {Binary<OperatorAndNot>(Cmp(u"a[A1]", cmpEQ, Str(u"x")), ExpressionPtr()),
         "AndNot expression is not complete: right part is missing"},
        {ExpressionPtr(new Comparison(ExpressionPtr(), cmpEQ, Str(u"x"))),
         "Comparison expression is not complete: left part is missing"},
        {Cmp(u"Titel[T1]", cmpEQ, ExpressionPtr(new Identifier(String(u"abc")))),
         "Error: impossible to convert string to term value."},
        {Cmp(u"Titel[T1]", cmpEQ, ExpressionPtr()),
         "Error: impossible to convert empty string to term value."},
    };
    for (const auto& k : errors)
        EXPECT_EQ(k.message, RaisedText([&] { reduced(k.expression); }));
}

TEST(Connectives, OrAndCombineUnderTheComparerAndStopOnTermination)
{
    OperatorFixture f;
    const auto context = f.NewContext();
    SequencePtr hits;
    Cmp(u"Titel[T1]", cmpEQ, Str(u"x"))->Reduce(*context, 0)->GetSequence(*context, hits);
    const auto fixed = [](SequencePtr sequence, Stop* stop = nullptr) {
        return Holdwell::CoPtr<Fixed>(new Fixed(std::move(sequence), stop));
    };
    const auto result = [&](const ExpressionPtr& e, Context& c) {
        SequencePtr out;
        e->GetSequence(c, out);
        return out;
    };
    // One side without hits: the other side's sequence itself.
    EXPECT_EQ(
        hits.Get(),
        result(Binary<OperatorOr>(ExpressionPtr(fixed({})), ExpressionPtr(fixed(hits))), *context).Get());
    EXPECT_EQ(
        hits.Get(),
        result(Binary<OperatorOr>(ExpressionPtr(fixed(hits)), ExpressionPtr(fixed({}))), *context).Get());
    // AND with a side without hits: none, and no comparer needed.
    Context bare(Holdwell::CoPtrC<KelmarIdxStream::Index>(f.family.index),
                 Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(f.query));
    EXPECT_TRUE(
        result(Binary<OperatorAnd>(ExpressionPtr(fixed(hits)), ExpressionPtr(fixed({}))), bare).IsNull());
    // Found by both sides at document granularity: each document once, though the left
    // side holds document 9 twice (Berlin and Hamburg).
    EXPECT_EQ("6,7,9", Evaluated(*context, Binary<OperatorAnd>(Cmp(u"Ort[O1]", cmpNE, Str(u"Zug")),
                                                               Cmp(u"Titel[T1]", cmpEQ, Str(u"x")))));
    // OR is a union: both of document 9's doc pointers pass.
    EXPECT_EQ("6,7,9,9", Evaluated(*context, Binary<OperatorOr>(Cmp(u"Ort[O1]", cmpEQ, Str(u"Berlin")),
                                                                Cmp(u"Ort[O1]", cmpEQ, Str(u"Hamburg")))));

    // Termination during OR's left side: the right side is not evaluated. AND
    // evaluates both and gives nothing.
    const auto orRight = fixed(hits);
    EXPECT_TRUE(
        result(Binary<OperatorOr>(ExpressionPtr(fixed(hits, f.stop.Get())), ExpressionPtr(orRight)), *context)
            .IsNull());
    EXPECT_EQ(0, orRight->evaluations);
    f.stop->stop = false;
    const auto andRight = fixed(hits);
    EXPECT_TRUE(result(Binary<OperatorAnd>(ExpressionPtr(fixed(hits, f.stop.Get())), ExpressionPtr(andRight)),
                       *context)
                    .IsNull());
    EXPECT_EQ(1, andRight->evaluations);
}

TEST(AndNot, KeepsTheHitsWhoseDocumentHasNoMatchingTermInTheSection)
{
    OperatorFixture f;
    const auto context = f.NewContext();
    const auto titleX = [] { return Cmp(u"Titel[T1]", cmpEQ, Str(u"x")); };
    // x in 6 to 9: Berlin in 6 and 9 drops them; 7 has only Hamburg; 8 has no place at
    // all and stays, though its block type carries no place.
    EXPECT_EQ("7,8",
              Evaluated(*context, Binary<OperatorAndNot>(titleX(), Cmp(u"Ort[O1]", cmpEQ, Str(u"Berlin")))));
    EXPECT_EQ("8",
              Evaluated(*context, Binary<OperatorAndNot>(titleX(), Cmp(u"Ort[O1]", cmpNE, Str(u"Zug")))));
    // A group around one comparison dissolves.
    EXPECT_EQ("7,8", Evaluated(*context,
                               Binary<OperatorAndNot>(titleX(), ExpressionPtr(new Parentheses(Cmp(
                                                                    u"Ort[O1]", cmpEQ, Str(u"Berlin")))))));

    const auto failure = [&](const ExpressionPtr& right) {
        const ExpressionPtr node = Binary<OperatorAndNot>(titleX(), right)->Reduce(*context, 0);
        SequencePtr out;
        return RaisedText([&] { node->GetSequence(*context, out); });
    };
    // A group around an OR stays a group, which cannot test a term.
    EXPECT_EQ("Expression of type AndNot doesn't support expression () (parentheses) as it's rigth part. Use "
              "brackets to eliminate this error.",
              failure(ExpressionPtr(new Parentheses(Binary<OperatorOr>(Cmp(u"Ort[O1]", cmpEQ, Str(u"x")),
                                                                       Cmp(u"Ort[O1]", cmpEQ, Str(u"y")))))));
    // A comparison whose left side is no section reference (it was never reduced).
    const ExpressionPtr unreduced(new Comparison(Str(u"Ort[O1]"), cmpEQ, Str(u"x")));
    EXPECT_EQ("Cannot detect IndexSection ID for expression of type Comparison.", RaisedText([&] {
                  const ExpressionPtr node = Binary<OperatorAndNot>(titleX()->Reduce(*context, 0), unreduced);
                  SequencePtr out;
                  node->GetSequence(*context, out);
              }));

    // No hits on the left: nothing, and no document tested.
    const Holdwell::CoPtr<CountingComparison> right(
        new CountingComparison(ExpressionPtr(new Identifier(String(u"Ort[O1]"))), cmpEQ, Str(u"Berlin")));
    EXPECT_EQ("null", Evaluated(*context, Binary<OperatorAndNot>(Cmp(u"Titel[T1]", cmpEQ, Str(u"nothing")),
                                                                 ExpressionPtr(right))));
    EXPECT_EQ(0, right->tested);
}

// An equality on the right leaves out the documents its descriptors hold, read once:
// the same documents as the test of every left document's terms, in either case.
TEST(AndNot, AnEqualityLeavesOutWhatTheTestOfEachDocumentsTermsLeavesOut)
{
    OperatorFixture f;
    const struct
    {
        const char16_t *left, *section, *sectionID, *value;
        ZEPT::ComparisonKindEnum leftKind;
        const char16_t* leftValue;
    } cases[] = {
        {u"Titel[T1]", u"Ort[O1]", u"O1", u"Berlin", cmpEQ, u"x"},
        {u"Titel[T1]", u"Ort[O1]", u"O1", u"hamburg", cmpEQ, u"x"},
        {u"Titel[T1]", u"Ort[O1]", u"O1", u"Zug", cmpEQ, u"x"},
        {u"Wort[W1]", u"Wort[W1]", u"W1", u"b", cmpGE, u"a"},
        {u"Wort[W1]", u"Titel[T1]", u"T1", u"x", cmpGE, u"a"},
    };
    for (const auto comparisonCase : {KelmarIdx::ccCaseSensitive, KelmarIdx::ccCaseInsensitive}) {
        const auto context = f.NewContext(comparisonCase);
        for (const auto& k : cases) {
            const ExpressionPtr left = Cmp(k.left, k.leftKind, Str(k.leftValue))->Reduce(*context, 0);
            const ExpressionPtr right = Cmp(k.section, cmpEQ, Str(k.value))->Reduce(*context, 0);
            SequencePtr candidates;
            left->GetSequence(*context, candidates);
            const auto tested = vosk::Create_FilteredSequence(
                Holdwell::CoPtrC<vosk::_IMatch>(KelmarIdxStream::CoDocPointer_MatchByExpression::Create(
                    *context, String(k.sectionID), Holdwell::CoPtrC<IContextMatch>(right))),
                candidates);
            EXPECT_EQ(Joined(Documents(tested), false),
                      Evaluated(*context, Binary<OperatorAndNot>(Cmp(k.left, k.leftKind, Str(k.leftValue)),
                                                                 Cmp(k.section, cmpEQ, Str(k.value)))))
                << Text(String(k.section)) << " = " << Text(String(k.value)) << " case " << comparisonCase;
        }
    }
}

// 3,000 documents of two to four words out of six, in one section: AND, OR and AND NOT
// of two words find what FTS5 finds for "a AND b", "a OR b" and "a NOT b".
TEST(Connectives, AgreeWithFts5OnAGeneratedCorpus)
{
    OperatorFixture f;
    const char16_t* const words[] = {u"alpha", u"beta", u"gamma", u"delta", u"omega", u"sigma"};
    const char* const narrow[] = {"alpha", "beta", "gamma", "delta", "omega", "sigma"};
    constexpr int kDocuments = 3000;
    constexpr int kFirst = 100; // past the fixture's documents
    std::vector<std::vector<int>> documentsOf(6);
    Fts5Texts fts5;
    std::mt19937 random(141);
    {
        const Holdwell::RefPtr<KelmarIdxStream::Transaction> t(
            new KelmarIdxStream::Transaction(f.family.index));
        for (int document = kFirst; document < kFirst + kDocuments; ++document) {
            f.content.AddDocument(document);
            std::set<int> chosen;
            const int count = 2 + static_cast<int>(random() % 3);
            while (static_cast<int>(chosen.size()) < count)
                chosen.insert(static_cast<int>(random() % 6));
            std::string body;
            for (int w : chosen) {
                documentsOf[w].push_back(document);
                body += std::string(body.empty() ? "" : " ") + narrow[w];
            }
            fts5.Add(document, body);
        }
        for (int w = 0; w < 6; ++w)
            f.content.AddTerm(words[w], documentsOf[w], u"W1");
        t->Commit();
    }

    const auto context = f.NewContext();
    const auto ours = [&](ExpressionPtr expression) {
        expression = expression->Reduce(*context, 0);
        SequencePtr sequence;
        expression->GetSequence(*context, sequence);
        std::set<int> ids;
        for (int id : Documents(sequence))
            if (id >= kFirst)
                ids.insert(id);
        return ids;
    };
    const auto word = [&](int w) { return Cmp(u"Wort[W1]", cmpEQ, Str(words[w])); };
    const struct
    {
        int a, b;
    } pairs[] = {{0, 1}, {2, 5}, {3, 4}};
    for (const auto& p : pairs) {
        const std::string a = narrow[p.a], b = narrow[p.b];
        EXPECT_EQ(fts5.Documents(a + " AND " + b), ours(Binary<OperatorAnd>(word(p.a), word(p.b))))
            << a << " AND " << b;
        EXPECT_EQ(fts5.Documents(a + " OR " + b), ours(Binary<OperatorOr>(word(p.a), word(p.b))))
            << a << " OR " << b;
        EXPECT_EQ(fts5.Documents(a + " NOT " + b), ours(Binary<OperatorAndNot>(word(p.a), word(p.b))))
            << a << " NOT " << b;
    }
}

} // namespace
} // namespace KelmarIdxStreamTest
