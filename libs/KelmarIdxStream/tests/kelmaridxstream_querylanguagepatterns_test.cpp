/*
 * Checks LIKE, PHRASE, the thesaurus comparison, INTERSECTS and WHERE_KEY_RANGE_SET against a
 * small index in memory. A test builds its tree by hand, without the parser, reduces it with a
 * context and compares the documents found, the rewritten tree or the error text. The fixture
 * fills the index in a committed transaction and holds the thesaurus service and the stop switch
 * that evaluation consults, so the tests that set the switch do so last. Many expected lists rest
 * on document 6, which holds two terms and may therefore appear twice.
 */
#include "kelmaridxstream_QuerySupport.h"

#include <KelmarIdxStream_DocPointerComparers.h>

#include <KelmarThes_ServiceInterfaces.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using ZEPT::cmpEQ;
using ZEPT::cmpGE;
using ZEPT::cmpGT;
using ZEPT::cmpLE;
using ZEPT::cmpLT;
using ZEPT::cmpNE;
using Place = IndexContent::Place;

// True only when the query succeeds and also hands back a pointer; a success code with a null
// result counts as not offered.
template <class T>
bool Offers(const ExpressionPtr& node)
{
    Holdwell::CoPtr<T> part;
    return Holdwell::TryQueryInterface(part, node) >= 0 && !part.IsNull();
}

ExpressionPtr Id(const char16_t* name)
{
    return ExpressionPtr(new Identifier(String(name)));
}
// Puts the section on the left as a bare Identifier, as a user would type it. Resolving the name
// to a section is left to the reduction, so a wrong name does not fail here.
template <class Op>
ExpressionPtr On(const char16_t* section, const ExpressionPtr& right)
{
    return Binary<Op>(Id(section), right);
}
ExpressionPtr Not(const ExpressionPtr& operand)
{
    return ExpressionPtr(new LogicalNot(operand));
}

// A thesaurus service that knows the thesauri named in `names`; each of them relates
// the terms of `related`. It counts the questions it is asked.
class ThesService : public Holdwell::UnknownImplBase, public KelmarThes::IThesService
{
public:
    // This and the next two methods pass on to UnknownImplBase, so calls made through the service
    // interface reach the same reference count.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    void DiscardCache() override {}
    bool DiscardThesaurus(const String&) override { return false; }
    // operator[] adds an empty list for an unknown descriptor, so Turm or Zug gets an iterator
    // without elements and no error. The iterator is given the address of a list inside the map,
    // which stays valid while further entries are added. The thesaurus name is merely checked for
    // being known; it does not select the list.
    vosk::IteratorT_<String> ExpandDescriptor(const String& thesName, const String& descriptor) override
    {
        ++questions;
        EXPECT_TRUE(names.count(Text(thesName)));
        return vosk::ArrayIteratorT<String>(&related[Text(descriptor)], 0);
    }
    void GetThesauriNames(const vosk::InserterT<const String&>&) override {}
    // The query language never asks for a thesaurus object (nor can this test make one).
    Holdwell::CoPtr<KelmarThes::IThesaurus> GetThesaurus(const String&) override
    {
        throw std::logic_error("GetThesaurus");
    }
    void RemoveThesaurusByName(const String&) override {}
    bool ThesaurusWithNameExists(const String& name) override
    {
        ++questions;
        return names.count(Text(name)) > 0;
    }

    std::set<std::string> names{"Orte"};
    std::map<std::string, vosk::ArrayT<String>> related;
    // Raised by the name check as well as by the expansion, so a test that wants to count from a
    // certain point must set it to 0 there.
    int questions = 0;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<KelmarThes::IThesService>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }
};

// An index in memory (language 1033) over patterns.xml; document n has key FOND n.
//   T1  Brief 1 and 6, Briefe 2 and 6, Abbrief 3, Kirche 4, *Brief 5
//   S1  Abc 7, its twin S1_Hidden Abc 8
//   K6  Kirche 30, Kirchen 31, Dom 32
//   K7  Kirche 33, Kapelle 34, Dom 35, Turm 36 (Orte relates Kapelle and Dom to Kirche)
struct PatternFixture : QueryIndexFixture
{
    // Kept under its concrete type so that tests can change the names and read the count; the
    // query side receives the same object as an IUnknown.
    Holdwell::CoPtr<Holdwell::UnknownImplT<ThesService>> thesaurus{new Holdwell::UnknownImplT<ThesService>};

    PatternFixture() : QueryIndexFixture("patterns.xml")
    {
        query->thesService = Holdwell::CoPtr<IUnknown>(thesaurus);
        thesaurus->related["Kirche"].Add(String(u"Kapelle"));
        thesaurus->related["Kirche"].Add(String(u"Dom"));
        // Reached twice, counted once.
        thesaurus->related["Kirche"].Add(String(u"Kirche"));
        // Documents are added first, then terms, then all is committed at once. Documents 9 to 29
        // get no term here, so they show whether a search wrongly returns documents without one;
        // PhraseFixture later gives terms to 20 to 25.
        const Holdwell::RefPtr<KelmarIdxStream::Transaction> t(
            new KelmarIdxStream::Transaction(family.index));
        for (int document = 1; document <= 40; ++document)
            content.AddDocument(document);
        content.AddTerm(u"Brief", {1, 6}, u"T1");
        content.AddTerm(u"Briefe", {2, 6}, u"T1");
        content.AddTerm(u"Abbrief", {3}, u"T1");
        content.AddTerm(u"Kirche", {4}, u"T1");
        content.AddTerm(u"*Brief", {5}, u"T1");
        // The same word leads to different documents in the two sections, so a hit on 7 or 8 tells
        // which section was searched.
        content.AddTerm(u"Abc", {7}, u"S1", KelmarDef::ttAlphaNum);
        content.AddTerm(u"Abc", {8}, u"S1_Hidden");
        content.AddTerm(u"Kirche", {30}, u"K6");
        content.AddTerm(u"Kirchen", {31}, u"K6");
        content.AddTerm(u"Dom", {32}, u"K6");
        content.AddTerm(u"Kirche", {33}, u"K7");
        content.AddTerm(u"Kapelle", {34}, u"K7");
        content.AddTerm(u"Dom", {35}, u"K7");
        content.AddTerm(u"Turm", {36}, u"K7");
        t->Commit();
    }
};

// The documents of the reduced expression's sequence, in its order.
std::string InOrder(Context& context, const ExpressionPtr& expression)
{
    // Repeated documents are kept and an empty result reads "null", so the string shows order,
    // repeats and emptiness alike.
    SequencePtr sequence;
    expression->Reduce(context, 0)->GetSequence(context, sequence);
    std::string text;
    for (int id : Documents(sequence))
        text += (text.empty() ? "" : ",") + std::to_string(id);
    return text.empty() ? "null" : text;
}

// The documents of a sequence form only (PHRASE and the thesaurus comparison offer
// no hash-set form).
std::string SequenceOnly(Context& context, const ExpressionPtr& expression)
{
    SequencePtr sequence;
    expression->Reduce(context, 0)->GetSequence(context, sequence);
    return Joined(Documents(sequence), false);
}

TEST(QueryPatternKinds, NamesPrioritiesTypeTestsAndInterfaces)
{
    // The nodes have no operands: name, priority, type tests and interfaces must be answered
    // without them.
    const struct
    {
        ExpressionPtr node;
        const char* name;
        int priority;
        // A pointer to member lets a row name the type test that must hold for it. The thesaurus
        // row uses the general IsBinaryExpression.
        bool (Expression::*test)() const;
        // Whether the node must offer IContextMatch, which tests a single text, and
        // IAppendDocPointers, the hash-set form. The phrase offers neither, in line with AND NOT
        // refusing it on its right side further down.
        bool match, append;
    } cases[] = {
        {ExpressionPtr(new Like), "LIKE", 800, &Expression::IsLike, true, true},
        {ExpressionPtr(new PhraseComparison), "PhraseComparison", 800, &Expression::IsPhraseComparison, false,
         false},
        {ExpressionPtr(new ThesComparison), "ThesComparison", 800, &Expression::IsBinaryExpression, true,
         false},
        {ExpressionPtr(new Intersects), "INTERSECTS", 800, &Expression::IsIntersects, false, false},
        {ExpressionPtr(new WhereKeyRangeSet), "WHERE_KEY_RANGE_SET", 300, &Expression::IsWhereKeyRangeSet,
         false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.node->GetHumanReadableTypeName()), c.name);
        EXPECT_EQ(c.node->GetPriority(), c.priority) << c.name;
        EXPECT_TRUE(((*c.node).*c.test)()) << c.name;
        EXPECT_TRUE(c.node->IsBinaryExpression()) << c.name;
        EXPECT_FALSE(c.node->IsComparison() || c.node->IsTerm()) << c.name;
        // Compared for equality, so an interface that turns up where the row says false fails the
        // test as well.
        EXPECT_EQ(Offers<IContextMatch>(c.node), c.match) << c.name;
        EXPECT_EQ(Offers<IAppendDocPointers>(c.node), c.append) << c.name;
        EXPECT_TRUE(Offers<BinaryExpression>(c.node)) << c.name;
    }
    // Picks rows by number: Like must stay the first row and ThesComparison the third.
    EXPECT_TRUE(Offers<Like>(cases[0].node));
    EXPECT_TRUE(Offers<ThesComparison>(cases[2].node));
}

// ---- LIKE ------------------------------------------------------------------------------

TEST(Like, PatternsFindTheirTermsInBothForms)
{
    PatternFixture f;
    // With its one wildcard at the end, Brief* gives document 6 once although both Brief and
    // Briefe lie there. A pattern that opens with a wildcard gives 6 for each matching term, hence
    // "1,2,3,5,6,6" for *rie*. NOT selects the other terms of the section, not all other
    // documents: NOT Brief* gives 3, 4 and 5 but not 9, which has no term in T1.
    const struct
    {
        ExpressionPtr expression;
        KelmarIdx::ComparisonCaseEnum comparisonCase;
        // Ignoring case, *brief finds Brief (1 and 6), Abbrief (3) and *Brief (5), but not Briefe,
        // which ends otherwise. Minding case, only Abbrief ends in a small brief.
        const char* documents;
    } cases[] = {
        // The range of terms beginning with Brief: each document once.
        {On<Like>(u"Titel[T1]", Str(u"Brief*")), KelmarIdx::ccCaseSensitive, "1,2,6"},
        {On<Like>(u"Titel[T1]", Str(u"*brief")), KelmarIdx::ccCaseInsensitive, "1,3,5,6"},
        {On<Like>(u"Titel[T1]", Str(u"*brief")), KelmarIdx::ccCaseSensitive, "3"},
        {On<Like>(u"Titel[T1]", Str(u"*rie*")), KelmarIdx::ccCaseSensitive, "1,2,3,5,6,6"},
        {On<Like>(u"Titel[T1]", Str(u"\\*Brief*")), KelmarIdx::ccCaseSensitive, "5"},
        {Not(On<Like>(u"Titel[T1]", Str(u"Brief*"))), KelmarIdx::ccCaseSensitive, "3,4,5"},
        // The escaped asterisk stays literal in the reduction after NOT.
        {Not(On<Like>(u"Titel[T1]", Str(u"\\*Brief*"))), KelmarIdx::ccCaseSensitive, "1,2,3,4,6,6"},
        // A lone asterisk, or two, match every term.
        {On<Like>(u"Titel[T1]", Str(u"*")), KelmarIdx::ccCaseSensitive, "1,2,3,4,5,6,6"},
        {On<Like>(u"Titel[T1]", Str(u"**")), KelmarIdx::ccCaseSensitive, "1,2,3,4,5,6,6"},
        {On<Like>(u"Titel[T1]", Str(u"Zug*")), KelmarIdx::ccCaseSensitive, "null"},
        // A section the index does not hold.
        {On<Like>(u"Titel[T9]", Str(u"*rie*")), KelmarIdx::ccCaseSensitive, "null"},
        {On<Like>(u"Titel[T9]", Str(u"Brief*")), KelmarIdx::ccCaseSensitive, "null"},
    };
    for (const auto& c : cases) {
        // The case mode belongs to the context, so a row cannot share the context of a row with
        // another mode.
        const auto context = f.NewContext(c.comparisonCase);
        EXPECT_EQ(c.documents, Evaluated(*context, c.expression)) << Text(c.expression->GetDbgString());
    }
    // The range form yields by doc-pointer order, as a descriptor's own sequence does.
    const auto context = f.NewContext();
    // Brief was entered for 1 before 6, yet 6 comes first: a caller must not expect ascending
    // document numbers from a sequence.
    EXPECT_EQ("6,2,1", InOrder(*context, On<Like>(u"Titel[T1]", Str(u"Brief*"))));
    EXPECT_EQ("6,1", InOrder(*context, Cmp(u"Titel[T1]", cmpEQ, Str(u"Brief"))));
    // Termination before the walk: nothing.
    f.stop->stop = true;
    // The context was made before the switch was set and obeys it all the same, in the range form
    // and in the form with a leading wildcard.
    EXPECT_EQ("null", InOrder(*context, On<Like>(u"Titel[T1]", Str(u"Brief*"))));
    EXPECT_EQ("null", InOrder(*context, On<Like>(u"Titel[T1]", Str(u"*rie*"))));
}

TEST(Like, APatternWithoutWildcardIsAnEquality)
{
    PatternFixture f;
    const auto context = f.NewContext();
    // Only an asterisk at either end is a wildcard, so a*b is a literal text. A backslash is
    // dropped where it escapes an asterisk (\* gives *) and kept where nothing follows it. The
    // empty pattern becomes an equality with the empty text.
    const struct
    {
        const char16_t* pattern;
        const char16_t* value;
    } cases[] = {
        {u"Brief", u"Brief"},
        {u"a*b", u"a*b"},
        // A backslash at the end stays itself.
        {u"Brief\\", u"Brief\\"},
        {u"\\*", u"*"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        const ExpressionPtr reduced = On<Like>(u"Titel[T1]", Str(c.pattern))->Reduce(*context, 0);
        // Ends the test on another kind of node, as the lines below need a Comparison.
        ASSERT_TRUE(reduced->IsComparison()) << Text(String(c.pattern));
        const Holdwell::CoPtr<Comparison> comparison(reduced);
        EXPECT_EQ(cmpEQ, comparison->GetKind());
        EXPECT_EQ(Text(String(c.value)), Text(comparison->GetValueText()));
        // The comparer in force, frozen into it.
        EXPECT_EQ(Holdwell::CoPtrC<vosk::ICompare>(context->Peek(0)).Get(), comparison->GetCompare().Get());
    }
    EXPECT_EQ("1,6", Evaluated(*context, On<Like>(u"Titel[T1]", Str(u"Brief"))));
    // A LIKE's own comparer (a SAME clause) goes to the comparison.
    const ExpressionPtr like = On<Like>(u"Titel[T1]", Str(u"Brief"));
    // Reduce must hand over this comparer and not the one from Peek(0), which the rows above
    // received because their LIKE had none.
    Holdwell::CoPtr<BinaryExpression>(like)->SetCompare(context->GetCompareData_());
    EXPECT_EQ(context->GetCompareData_().Get(),
              Holdwell::CoPtr<BinaryExpression>(like->Reduce(*context, 0))->GetCompare().Get());
}

TEST(Like, ReductionErrors)
{
    PatternFixture f;
    const auto context = f.NewContext();
    // Operands are checked at reduction, not when the node is made, so trees with a null side can
    // be built here. A missing right part is reported as an empty string, a missing left one under
    // the operator's name.
    const struct
    {
        ExpressionPtr expression;
        const char* message;
    } cases[] = {
        {On<Like>(u"Titel[T1]", ExpressionPtr()), "Error: impossible to convert empty string to term value."},
        {Binary<Like>(ExpressionPtr(), Str(u"a*")), "LIKE expression is not complete: left part is missing"},
        {On<Like>(u"Titel[T1]", Id(u"abc")), "Error: impossible to convert string to term value."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, RaisedText([&] { c.expression->Reduce(*context, 0); }));
}

TEST(Like, TheSequenceFormSearchesTheHiddenTwinOfAnAlphanumericSection)
{
    PatternFixture f;
    const auto context = f.NewContext();
    // The three patterns have the wildcard at the end, at the start and at both ends, since each
    // shape must reach the twin.
    for (const char16_t* pattern : {u"Ab*", u"*bc", u"*b*"}) {
        const ExpressionPtr like = On<Like>(u"Signatur[S1]", Str(pattern))->Reduce(*context, 0);
        SequencePtr sequence;
        like->GetSequence(*context, sequence);
        EXPECT_EQ("8", Joined(Documents(sequence), false)) << Text(String(pattern));
        KelmarIdxStream::HashTable_DocPointers_ByDocInfoID table;
        // The hash-set form stays in the section that was named and finds document 7, where the
        // sequence found 8 in S1_Hidden. On such a section the two forms cannot stand in for each
        // other.
        Holdwell::CoPtr<IAppendDocPointers>(like)->AppendDocPointers(*context, table);
        ASSERT_EQ(1, table.GetCount());
        const int document = table.GetFirst().c_At().DocInfoID;
        EXPECT_EQ(7, document) << Text(String(pattern));
    }
}

TEST(Like, MatchTextTestsOneTextByTheFlags)
{
    PatternFixture f;
    const auto like = [](const char16_t* pattern) { return On<Like>(u"Titel[T1]", Str(pattern)); };
    // A row holds an expression, a text, the case mode and the answer expected. rie* needs all of
    // rie at the start, so ri fails; *rie needs it at the end, so Briefe fails although it
    // contains rie.
    ExpectMatchText(f, {
                           {like(u"*rie*"), u"Briefe", KelmarIdx::ccCaseSensitive, true},
                           {like(u"*rie*"), u"Brote", KelmarIdx::ccCaseSensitive, false},
                           {like(u"rie*"), u"riesig", KelmarIdx::ccCaseSensitive, true},
                           {like(u"rie*"), u"Briefe", KelmarIdx::ccCaseSensitive, false},
                           {like(u"rie*"), u"ri", KelmarIdx::ccCaseSensitive, false},
                           {like(u"rie*"), u"RIESIG", KelmarIdx::ccCaseSensitive, false},
                           {like(u"rie*"), u"RIESIG", KelmarIdx::ccCaseInsensitive, true},
                           {like(u"*rie"), u"Pr\u00E4rie", KelmarIdx::ccCaseSensitive, true},
                           {like(u"*rie"), u"Briefe", KelmarIdx::ccCaseSensitive, false},
                           {like(u"*"), u"Zug", KelmarIdx::ccCaseSensitive, true},
                       });
    // The NOT mode plays no part.
    const auto context = f.NewContext();
    // The answer is true under NOT as well: it says whether the text fits the pattern, and a
    // caller that wants the negation has to apply it.
    const ExpressionPtr negated = Not(On<Like>(u"Titel[T1]", Str(u"rie*")))->Reduce(*context, 0);
    EXPECT_TRUE(Holdwell::CoPtr<IContextMatch>(negated)->MatchText(*context, String(u"riesig")));
    // AND NOT tests the terms of each document with it: 1 and 6 hold Brief.
    EXPECT_EQ("4", Evaluated(*context, Binary<OperatorAndNot>(On<Like>(u"Titel[T1]", Str(u"*")),
                                                              On<Like>(u"Titel[T1]", Str(u"*rie*")))));
}

// ---- PHRASE ----------------------------------------------------------------------------

struct PhraseFixture : PatternFixture
{
    // Runs after the base constructor and adds terms in a transaction of its own; the documents
    // exist already. T1 then holds more terms than the LIKE tables count on, so those expectations
    // do not carry over to this fixture.
    PhraseFixture()
    {
        const Holdwell::RefPtr<KelmarIdxStream::Transaction> t(
            new KelmarIdxStream::Transaction(family.index));
        // 20 "alte Stadt"; 21 "alte schöne Stadt"; 22 "Stadt alte"; 23 the two words in
        // two fields, 24 in two blocks; 25 "alte STADT".
        content.AddTermAt(u"alte",
                          {{20, 20, 20, 0},
                           {21, 21, 21, 0},
                           {22, 22, 22, 1},
                           {23, 23, 23, 0},
                           {24, 24, 24, 0},
                           {25, 25, 25, 0}},
                          u"T1");
        // A place gives document, block, field and word position. In 23 and 24 the two words have
        // positions 0 and 1 just as in 20; they differ from it only in the field (123) or the
        // block (124) of Stadt, so they show that the search compares both.
        content.AddTermAt(u"sch\u00F6ne", {{21, 21, 21, 1}}, u"T1");
        content.AddTermAt(
            u"Stadt", {{20, 20, 20, 1}, {21, 21, 21, 2}, {22, 22, 22, 0}, {23, 23, 123, 1}, {24, 124, 24, 1}},
            u"T1");
        content.AddTermAt(u"STADT", {{25, 25, 25, 1}}, u"T1");
        t->Commit();
    }
};

TEST(Phrase, FindsTheWordsSideBySideInOneField)
{
    PhraseFixture f;
    const auto phrase = [] { return On<PhraseComparison>(u"Titel[T1]", Str(u"alte Stadt")); };
    // In 20 the words stand at 0 and 1. In 21 they stand at 0 and 2 with another word between
    // them, and in 22 in the reverse order, so neither is a hit.
    EXPECT_EQ("20", SequenceOnly(*f.NewContext(), phrase()));
    // Ignoring case, STADT counts too though the descriptor Stadt comes first.
    EXPECT_EQ("20,25", SequenceOnly(*f.NewContext(KelmarIdx::ccCaseInsensitive), phrase()));
    // The comma separates words without counting as one, so the three words match positions 0, 1
    // and 2 of document 21.
    EXPECT_EQ("21", SequenceOnly(*f.NewContext(),
                                 On<PhraseComparison>(u"Titel[T1]", Str(u"alte, sch\u00F6ne Stadt"))));
    EXPECT_EQ("null", SequenceOnly(*f.NewContext(), On<PhraseComparison>(u"Titel[T1]", Str(u"Stadt Zug"))));
    EXPECT_EQ("null", SequenceOnly(*f.NewContext(), On<PhraseComparison>(u"Titel[T1]", Str(u"Zug Stadt"))));
    // A section the index does not hold, or one the definition lacks.
    EXPECT_EQ("null",
              SequenceOnly(*f.NewContext(), On<PhraseComparison>(u"Begriff[K8]", Str(u"alte Stadt"))));
    EXPECT_EQ("null", SequenceOnly(*f.NewContext(), On<PhraseComparison>(u"Titel[ZZ]", Str(u"alte Stadt"))));

    const auto context = f.NewContext();
    const ExpressionPtr reduced = phrase()->Reduce(*context, 0);
    // Reduction has resolved the section and split the text into words; the debug form prints
    // both.
    EXPECT_EQ("PhraseComparison(\r\n  \"T1[Titel]\";\r\n  { 'alte', 'Stadt'}\r\n)",
              Text(reduced->GetDbgString()));
    // A second reduction rebuilds the same words.
    const ExpressionPtr again = reduced->Reduce(*context, 0);
    ASSERT_NE(nullptr, dynamic_cast<PhraseComparison*>(again.Get()));
    EXPECT_EQ(2, dynamic_cast<PhraseComparison*>(again.Get())->GetTerms().Count());
    f.stop->stop = true;
    EXPECT_EQ("null", SequenceOnly(*context, phrase()));
}

TEST(Phrase, OneWordIsAnEqualityAndNotAndAndNotAreRefused)
{
    PhraseFixture f;
    const auto context = f.NewContext();
    // Commas and blanks at the edges make no second word, so these texts become equalities. The
    // value keeps the text as typed, blanks and comma included, and is not cut down to the word.
    for (const char16_t* text : {u"Stadt", u"Stadt,", u" Stadt ", u""}) {
        const ExpressionPtr reduced = On<PhraseComparison>(u"Titel[T1]", Str(text))->Reduce(*context, 0);
        ASSERT_TRUE(reduced->IsComparison()) << Text(String(text));
        const Holdwell::CoPtr<Comparison> comparison(reduced);
        EXPECT_EQ(cmpEQ, comparison->GetKind());
        EXPECT_EQ(Text(String(text)), Text(comparison->GetValueText()));
        EXPECT_EQ(Holdwell::CoPtrC<vosk::ICompare>(context->Peek(0)).Get(), comparison->GetCompare().Get());
    }
    // A single word needs no neighbour, so 23 and 24 are found too. 25 is missing because it holds
    // STADT and this context minds case.
    EXPECT_EQ("20,21,22,23,24", Evaluated(*context, On<PhraseComparison>(u"Titel[T1]", Str(u"Stadt"))));
    EXPECT_EQ(cmpNE, Holdwell::CoPtr<Comparison>(
                         Not(On<PhraseComparison>(u"Titel[T1]", Str(u"Stadt")))->Reduce(*context, 0))
                         ->GetKind());

    // Each row brings its own lambda because the AND NOT row goes on to GetSequence after
    // reducing, while the other rows stop at Reduce.
    const struct
    {
        std::function<void()> run;
        const char* message;
    } cases[] = {
        {[&] { Not(On<PhraseComparison>(u"Titel[T1]", Str(u"alte Stadt")))->Reduce(*context, 0); },
         "Logical NOT is not applicable to expression of type PhraseComparison"},
        {[&] { On<PhraseComparison>(u"Titel[T1]", Id(u"abc"))->Reduce(*context, 0); },
         "Error: impossible to convert string to term value."},
        {[&] { Binary<PhraseComparison>(ExpressionPtr(), Str(u"a b"))->Reduce(*context, 0); },
         "PhraseComparison expression is not complete: left part is missing"},
        {[&] {
             const ExpressionPtr node =
                 Binary<OperatorAndNot>(Cmp(u"Titel[T1]", cmpEQ, Str(u"alte")),
                                        On<PhraseComparison>(u"Titel[T1]", Str(u"a b")))
                     ->Reduce(*context, 0);
             SequencePtr out;
             node->GetSequence(*context, out);
         },
         "Expression of type AndNot doesn't support expression PhraseComparison as it's rigth part. Use "
         "brackets to eliminate this error."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, RaisedText(c.run));
}

// 3,000 documents of three to six words out of five, in one field each: two-word
// phrases find what FTS5 finds for the same phrase.
TEST(Phrase, AgreesWithFts5OnAGeneratedCorpus)
{
    PatternFixture f;
    const char* const words[] = {"alpha", "beta", "gamma", "delta", "omega"};
    constexpr int kDocuments = 3000;
    // Starts beyond the fixture's documents 1 to 40, so no number is added twice.
    constexpr int kFirst = 100;
    std::vector<std::vector<Place>> placesOf(5);
    Fts5Texts fts5;
    // With a fixed seed and plain remainders instead of a library distribution, each run and
    // platform gets the same corpus.
    std::mt19937 random(143);
    {
        const Holdwell::RefPtr<KelmarIdxStream::Transaction> t(
            new KelmarIdxStream::Transaction(f.family.index));
        for (int document = kFirst; document < kFirst + kDocuments; ++document) {
            f.content.AddDocument(document);
            const int count = 3 + static_cast<int>(random() % 4);
            std::string body;
            for (int position = 0; position < count; ++position) {
                const int w = static_cast<int>(random() % 5);
                // The same draw feeds both sides: the position stored here is the word's index in
                // the body given to FTS5, so both searches see the same neighbours. Block and
                // field take the document's number, which keeps a text within one field.
                placesOf[w].push_back({document, document, document, position});
                body += std::string(body.empty() ? "" : " ") + words[w];
            }
            fts5.Add(document, body);
        }
        // A word is entered once with all its places, which the loop above has gathered by
        // ascending document and position.
        for (int w = 0; w < 5; ++w)
            f.content.AddTermAt(Wide(words[w]).c_str(), placesOf[w], u"T1");
        t->Commit();
    }
    // Made after the block above has committed and ended its transaction, so that the new terms
    // are there to be found.
    const auto context = f.NewContext();
    const auto ours = [&](const std::string& phrase) {
        SequencePtr sequence;
        On<PhraseComparison>(u"Titel[T1]", Str(Wide(phrase).c_str()))
            ->Reduce(*context, 0)
            ->GetSequence(*context, sequence);
        // Turned into a set because a text may hold the phrase more than once, and the FTS5 side
        // gives a set too.
        const std::vector<int> documents = Documents(sequence);
        return std::set<int>(documents.begin(), documents.end());
    };
    // "gamma gamma" asks for one word at two neighbouring positions, which a test for mere
    // presence of both words would get wrong.
    for (const char* phrase : {"alpha beta", "gamma gamma", "omega alpha", "delta beta"}) {
        // The inner quotes make FTS5 search for a phrase; without them it would accept both words
        // anywhere in the text.
        const std::set<int> expected = fts5.Documents(std::string("\"") + phrase + "\"");
        // Two empty sets would agree as well, so a phrase the corpus lacks counts as a failure.
        EXPECT_FALSE(expected.empty()) << phrase;
        EXPECT_EQ(expected, ours(phrase)) << phrase;
    }
}

// ---- the thesaurus comparison ----------------------------------------------------------

TEST(ThesaurusComparison, FindsTheTermAndItsThesaurusTerms)
{
    PatternFixture f;
    const auto context = f.NewContext();
    // Without a thesaurus the service is never asked.
    EXPECT_EQ("30", SequenceOnly(*context, On<ThesComparison>(u"Stichwort[K6]", Str(u"Kirche"))));
    // NOT leaves the section's other terms, Kirchen (31) and Dom (32). Dom stays in because K6 has
    // no thesaurus that relates it to Kirche.
    EXPECT_EQ("31,32", SequenceOnly(*context, Not(On<ThesComparison>(u"Stichwort[K6]", Str(u"Kirche")))));
    EXPECT_EQ(0, f.thesaurus->questions);
    // Kapelle (34) and Dom (35) come in through Orte. Kirche is also in its own list of related
    // terms, and 33 still comes once.
    EXPECT_EQ("33,34,35", SequenceOnly(*context, On<ThesComparison>(u"Schlagwort[K7]", Str(u"Kirche"))));
    // NOT: the descriptors equal to none of the three.
    EXPECT_EQ("36", SequenceOnly(*context, Not(On<ThesComparison>(u"Schlagwort[K7]", Str(u"Kirche")))));
    // A term the thesaurus does not hold is searched alone.
    EXPECT_EQ("36", SequenceOnly(*context, On<ThesComparison>(u"Schlagwort[K7]", Str(u"Turm"))));
    EXPECT_EQ("null", SequenceOnly(*context, On<ThesComparison>(u"Schlagwort[K7]", Str(u"Zug"))));
    // A section the index does not hold gives no hits, NOT included.
    EXPECT_EQ("null", SequenceOnly(*context, On<ThesComparison>(u"Begriff[K8]", Str(u"Kirche"))));
    EXPECT_EQ("null", SequenceOnly(*context, Not(On<ThesComparison>(u"Begriff[K8]", Str(u"Kirche")))));
    // AND NOT tests the terms of each document with it.
    EXPECT_EQ("36", SequenceOnly(*context, Binary<OperatorAndNot>(
                                               Cmp(u"Schlagwort[K7]", cmpGE, Str(u"A")),
                                               On<ThesComparison>(u"Schlagwort[K7]", Str(u"Kirche")))));
    f.stop->stop = true;
    EXPECT_EQ("null", SequenceOnly(*context, On<ThesComparison>(u"Schlagwort[K7]", Str(u"Kirche"))));
}

TEST(ThesaurusComparison, MatchTextComparesWholeTextsAndAsksTheServiceOnce)
{
    PatternFixture f;
    const auto kirche = [](const char16_t* section) { return On<ThesComparison>(section, Str(u"Kirche")); };
    // Kirchen fails although it begins with the term, as whole texts are compared. Dom passes on
    // K7 through the thesaurus and fails on K6, which has none.
    ExpectMatchText(f, {
                           {kirche(u"Schlagwort[K7]"), u"Kirche", KelmarIdx::ccCaseSensitive, true},
                           {kirche(u"Schlagwort[K7]"), u"Kirchen", KelmarIdx::ccCaseSensitive, false},
                           {kirche(u"Schlagwort[K7]"), u"Dom", KelmarIdx::ccCaseSensitive, true},
                           {kirche(u"Schlagwort[K7]"), u"dom", KelmarIdx::ccCaseSensitive, false},
                           {kirche(u"Schlagwort[K7]"), u"dom", KelmarIdx::ccCaseInsensitive, true},
                           {kirche(u"Stichwort[K6]"), u"Dom", KelmarIdx::ccCaseSensitive, false},
                       });
    const auto context = f.NewContext();
    const ExpressionPtr node = On<ThesComparison>(u"Schlagwort[K7]", Str(u"Kirche"))->Reduce(*context, 0);
    // The reduction may already have asked the service, so the count restarts here and covers just
    // the calls of MatchText below.
    f.thesaurus->questions = 0;
    for (const char16_t* text : {u"Kapelle", u"Turm", u"Kirche"})
        Holdwell::CoPtr<IContextMatch>(node)->MatchText(*context, String(text));
    // Three texts cost one question, so the node keeps the terms it was given. A test that changes
    // the lists must do so before the node is used.
    EXPECT_EQ(1, f.thesaurus->questions);
    EXPECT_EQ("ThesComparison(\r\n  \"K7[Schlagwort]\",\r\n  'Kirche',\r\n  false\r\n)",
              Text(node->GetDbgString()));
}

TEST(ThesaurusComparison, ReductionErrors)
{
    PatternFixture f;
    // With no name known to the service, the K7 row fails because its section still refers to
    // Orte. K6 refers to no thesaurus, so its rows get as far as the checks of their operands.
    f.thesaurus->names.clear();
    const auto context = f.NewContext();
    const struct
    {
        ExpressionPtr expression;
        const char* message;
    } cases[] = {
        {On<ThesComparison>(u"Schlagwort[K7]", Str(u"Kirche")),
         "Cannot find thesaurus witn name \"Orte\" for IndexSection \"K7\".\r\nPlease synchronize the "
         "definition "
         "file with the database."},
        {On<ThesComparison>(u"Stichwort[K6]", Id(u"Kirche")),
         "'::' operator error: Right literal string expected."},
        {On<ThesComparison>(u"Stichwort[K6]", ExpressionPtr()),
         "ThesComparison expression is not complete: right part is missing"},
        {Binary<ThesComparison>(ExpressionPtr(), Str(u"x")),
         "ThesComparison expression is not complete: left part is missing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, RaisedText([&] { c.expression->Reduce(*context, 0); }));
    // A literal on the left names the section.
    EXPECT_EQ("30", SequenceOnly(*context, Binary<ThesComparison>(Str(u"Stichwort[K6]"), Str(u"Kirche"))));
}

// ---- INTERSECTS ------------------------------------------------------------------------

TEST(Intersects, RewritesIntoComparisonsOnTheSectionAndItsReversedSection)
{
    PatternFixture f;
    const auto context = f.NewContext();
    const ExpressionPtr reduced = On<Intersects>(u"Datierung[D1]", Str(u"1850-1900"))->Reduce(*context, 0);
    ASSERT_TRUE(reduced->IsOperatorAnd());
    const Holdwell::CoPtrC<vosk::ICompare> data = context->GetCompareData_();
    // Each node's comparer, kind, section and bound, depth first.
    std::string shape;
    // A std::function, because the lambda has to call itself. It asks each node for its comparer
    // and adds to the shape on the way down, so the string lists the nodes in the order left
    // before right.
    const std::function<void(const ExpressionPtr&)> walk = [&](const ExpressionPtr& e) {
        const Holdwell::CoPtr<BinaryExpression> node(e);
        EXPECT_EQ(data.Get(), node->GetCompare().Get());
        if (e->IsComparison()) {
            const Holdwell::CoPtr<Comparison> c(e);
            // A kind other than the two expected prints as "?", so the comparison of shapes fails
            // and shows where it stood.
            shape += " " + Text(Holdwell::CoPtr<SectionRef>(c->GetLeft())->GetID()) +
                     (c->GetKind() == cmpGE   ? ">="
                      : c->GetKind() == cmpLE ? "<="
                                              : "?") +
                     Text(c->GetValueText());
            return;
        }
        shape += e->IsOperatorAnd() ? " AND(" : " OR(";
        walk(node->GetLeft());
        walk(node->GetRight());
        shape += ")";
    };
    walk(reduced);
    // The interval is widened to whole years: 1850 gives its first day, 1900 its last. D1 is the
    // section asked for and D2 the reversed section linked to it; each bound may be met in either
    // of them, and both bounds must be met.
    EXPECT_EQ(" AND( OR( D1>=01/01/1850 D2>=01/01/1850) OR( D1<=31/12/1900 D2<=31/12/1900))", shape);
    // Both sections carry the label the user wrote.
    const Holdwell::CoPtr<BinaryExpression> firstOr(Holdwell::CoPtr<BinaryExpression>(reduced)->GetLeft());
    // The label is taken from the D2 side of the first OR, the section the user did not type.
    EXPECT_EQ("Datierung",
              Text(Holdwell::CoPtr<SectionRef>(Holdwell::CoPtr<Comparison>(firstOr->GetRight())->GetLeft())
                       ->GetDisplayLabel()));

    // NOT negates the rewritten tree; the nodes it makes carry no comparer.
    const ExpressionPtr negated =
        Not(On<Intersects>(u"Datierung[D1]", Str(u"1850-1900")))->Reduce(*context, 0);
    // AND over two ORs turns into OR over two ANDs, with >= becoming < and <= becoming >. The left
    // half thus asks for both sections below the first day, the right half for both above the
    // last.
    ASSERT_TRUE(negated->IsOperatorOr());
    const Holdwell::CoPtr<BinaryExpression> either(negated);
    EXPECT_TRUE(either->GetCompare().IsNull());
    for (const auto& [side, kind] :
         {std::pair{either->GetLeft(), cmpLT}, std::pair{either->GetRight(), cmpGT}}) {
        ASSERT_TRUE(side->IsOperatorAnd());
        const Holdwell::CoPtr<BinaryExpression> both(side);
        EXPECT_TRUE(both->GetCompare().IsNull());
        EXPECT_EQ(kind, Holdwell::CoPtr<Comparison>(both->GetLeft())->GetKind());
        EXPECT_EQ(kind, Holdwell::CoPtr<Comparison>(both->GetRight())->GetKind());
    }
}

TEST(Intersects, ReductionErrors)
{
    PatternFixture f;
    const auto context = f.NewContext();
    // D3 has no reversed section linked to it, so there is nothing to rewrite to. T1 refuses the
    // very text that D1 accepts, so whether a text passes as an interval depends on the section
    // too.
    const struct
    {
        ExpressionPtr expression;
        const char* message;
    } cases[] = {
        {On<Intersects>(u"Zeit[D3]", Str(u"1850-1900")), "Intersects expression error: Unable to find linked "
                                                         "reversed section.\nPlease check settings for the "
                                                         "section in your definition file."},
        {On<Intersects>(u"Titel[T1]", Str(u"1850-1900")),
         "Intersects expression error: Right expression should represent a valid time interval."},
        {On<Intersects>(u"Datierung[D1]", ExpressionPtr()),
         "INTERSECTS expression is not complete: right part is missing"},
        {Binary<Intersects>(ExpressionPtr(), Str(u"1850")),
         "INTERSECTS expression is not complete: left part is missing"},
        {On<Intersects>(u"Datierung[D1]", Id(u"x")), "Error: impossible to convert string to term value."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, RaisedText([&] { c.expression->Reduce(*context, 0); }));
}

// ---- WHERE_KEY_RANGE_SET ---------------------------------------------------------------

TEST(WhereKeyRangeSet, KeepsTheHitsWhoseDocumentKeyLiesInASet)
{
    PatternFixture f;
    const auto context = f.NewContext();
    // Unfiltered this gives 1,2,3,4,5,6,6, so each row shows what the key sets leave of that list.
    const auto everything = [] { return On<Like>(u"Titel[T1]", Str(u"*")); };
    // Both bounds are included, so 1-1 keeps document 1, and a closing semicolon changes nothing.
    // Hits are filtered but not merged, so 6 stays double. The name in parentheses must fit the
    // documents' key: they have FOND, and (AKTE) 1-9 leaves none of them.
    const struct
    {
        const char16_t* sets;
        const char* documents;
    } cases[] = {
        {u"", "null"},
        {u"(FOND) 1-2", "1,2"},
        {u"(FOND) 1-2;", "1,2"},
        // The second of two sets holds 5 and 6.
        {u"(FOND) 1-1;(FOND) 5-6", "1,5,6,6"},
        {u"(FOND) 1-1; (FOND) 5-6;", "1,5,6,6"},
        {u"(AKTE) 1-9", "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.documents, Evaluated(*context, Binary<WhereKeyRangeSet>(everything(), Str(c.sets))))
            << Text(String(c.sets));

    // Inserted as the parser does, it takes the whole OR on its left.
    ExpressionPtr root = Cmp(u"Titel[T1]", cmpEQ, Str(u"Kirche"));
    // AppendRight returns the root, which may be a new node, so the result has to be taken over at
    // each step or an operator placed on top would be lost.
    for (const ExpressionPtr& item : {ExpressionPtr(new OperatorOr), Cmp(u"Titel[T1]", cmpEQ, Str(u"Brief")),
                                      ExpressionPtr(new WhereKeyRangeSet), Str(u"(FOND) 4-5")})
        root = root->AppendRight(item);
    // The documents alone would not show what the set applies to. Kirche gives 4, and Brief gives
    // 1 and 6, which lie outside 4-5; had the set been tied to Brief alone, 4 would still be the
    // one hit.
    ASSERT_TRUE(root->IsWhereKeyRangeSet());
    EXPECT_EQ("4", Evaluated(*context, root));

    // The sets' own errors surface at evaluation.
    const ExpressionPtr bad = Binary<WhereKeyRangeSet>(everything(), Str(u"1-5"))->Reduce(*context, 0);
    SequencePtr out;
    // The text lacks the key name in parentheses. Reduce, called above outside RaisedText, lets it
    // pass, and the error comes when the sequence is asked for. Any message will do here.
    EXPECT_NE("", RaisedText([&] { bad->GetSequence(*context, out); }));
    f.stop->stop = true;
    EXPECT_EQ("null", InOrder(*context, Binary<WhereKeyRangeSet>(everything(), Str(u"(FOND) 1-9"))));
}

TEST(WhereKeyRangeSet, ReductionErrors)
{
    PatternFixture f;
    const auto context = f.NewContext();
    // In the first row the right side is an identifier where a literal is required. In the second
    // it is an empty literal, which counts as present, so the missing left part is what gets
    // reported.
    const struct
    {
        ExpressionPtr expression;
        const char* message;
    } cases[] = {
        {Binary<WhereKeyRangeSet>(Id(u"x"), Id(u"Titel")),
         "WHERE_KEY_RANGE_SET error: right expression should represent a valid KeyRangeSet.\r\nExample: "
         "\"key01-key02; key03-key04; key05-key06\""},
        {Binary<WhereKeyRangeSet>(ExpressionPtr(), Str(u"")),
         "WHERE_KEY_RANGE_SET expression is not complete: left part is missing"},
        {Binary<WhereKeyRangeSet>(Id(u"x"), ExpressionPtr()),
         "WHERE_KEY_RANGE_SET expression is not complete: right part is missing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, RaisedText([&] { c.expression->Reduce(*context, 0); }));
}

} // namespace
} // namespace KelmarIdxStreamTest
