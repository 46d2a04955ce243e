/*
 * Checks the object that carries an index, a query and a stack through the evaluation of a query
 * text. Each test builds a context of its own, changes the query or the stack and reads the effect
 * back through the context. The stack tests cover order, bounds and the scoped push; the others
 * show which answers are kept once given and what a copy shares with its source. The last test
 * works on an index opened through FamilyFixture, because the section look-up needs a definition
 * and an inserted section.
 */
#include "kelmaridxstream_QuerySupport.h"

#include <KelmarIdxStream_DocPointerComparers.h>
#include <KelmarIdxStream_QueryLanguageContext.h>

namespace KelmarIdxStreamTest {
namespace {

using namespace KelmarIdxStream_QueryLanguage;
using KelmarTest::AssertedCondition;

// Members are initialised in the order of their declaration, so index and query must stay above
// context, which is built from both. The query is held by its concrete type so that a test can
// change its fields after the context was made.
struct ContextFixture
{
    TestIndexPtr index = NewTestIndex(Definitions(), 1031);
    Holdwell::CoPtr<Query> query{new Query};
    Context context{Holdwell::CoPtrC<KelmarIdxStream::Index>(index),
                    Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(query)};
};

// An object to put on the stack or to use as a service. The tests look at its address and once at
// its reference count, never at how it compares.
Holdwell::CoPtr<IUnknown> Element()
{
    return Holdwell::CoPtr<IUnknown>(KelmarIdxStream::CoDocPointer_CompareByBlock::Create());
}

TEST(QueryContext, NeedsAnIndexAndAQuery)
{
    ContextFixture f;
    const Holdwell::CoPtrC<KelmarIdxStream::Index> index(f.index);
    const Holdwell::CoPtrC<KelmarIdx::IIndexQuery> query(f.query);
    // The other argument is valid in each of the two calls, so the condition in the message shows
    // which check fired.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Context c(nullptr, query); })), "!m_pIndex.IsEmpty()");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Context c(index, nullptr); })), "!m_pIndexQuery.IsEmpty()");
}

TEST(QueryContext, AsksTheIndexAndTheQuery)
{
    ContextFixture f;
    EXPECT_EQ(f.context.GetIndex().Get(), f.index.Get());
    EXPECT_EQ(f.context.GetIndexDef().Get(), f.index->GetIndexDef().Get());
    EXPECT_EQ(f.context.GetLanguage(), 1031u);
    const auto service = Element();
    // Set after the context was made, so the next check passes only if the getter asks the query
    // when it is called.
    f.query->thesService = service;
    EXPECT_EQ(f.context.GetThesService().Get(), service.Get());
    EXPECT_TRUE(f.context.GetQueryTerminateStatus().IsNull());
    f.query->comparisonCase = KelmarIdx::ccCaseInsensitive;
    EXPECT_EQ(f.context.GetComparisonCase(), KelmarIdx::ccCaseInsensitive);
}

TEST(QueryContext, TheStackIsLastInFirstOut)
{
    ContextFixture f;
    EXPECT_TRUE(f.context.IsEmptyStack());
    const auto bottom = Element();
    const auto top = Element();
    f.context.Push(bottom);
    f.context.Push(top);
    // Peek counts from the top: 0 is the element pushed last.
    EXPECT_EQ(f.context.Peek(0).Get(), top.Get());
    EXPECT_EQ(f.context.Peek(1).Get(), bottom.Get());
    // The conditions look swapped because Peek counts from the top and the checked index from the
    // bottom. With two elements, Peek(2) means index 2 - 1 - 2 = -1 and fails the lower bound,
    // while Peek(-1) means index 2 and fails the upper one.
    for (const auto& c : {std::pair(2, "0 <= index"), std::pair(-1, "index < m_nCount")})
        EXPECT_EQ(AssertedCondition(RaisedText([&] { f.context.Peek(c.first); })), c.second) << c.first;
    f.context.Pop();
    EXPECT_EQ(f.context.Peek(0).Get(), bottom.Get());
    f.context.EmptyStack();
    EXPECT_TRUE(f.context.IsEmptyStack());
    EXPECT_EQ(AssertedCondition(RaisedText([&] { f.context.Pop(); })), "m_nCount > 0");
    // On the empty stack even the top has index -1, so it is again the lower bound that fails.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { f.context.Peek(0); })), "0 <= index");
}

TEST(QueryContext, ATemporaryPushIsPoppedOnEveryPath)
{
    ContextFixture f;
    const auto comparer = Element();
    f.context.Push(comparer);
    const auto own = Element();
    {
        // The destructor pops at the closing brace, so own is on top only inside this block.
        TempContextPush push(f.context, own);
        EXPECT_EQ(f.context.Peek(0).Get(), own.Get());
    }
    EXPECT_EQ(f.context.Peek(0).Get(), comparer.Get());
    // The exception leaves the scope before RaisedText catches it, so the pop has to come from
    // unwinding.
    RaisedText([&] {
        TempContextPush push(f.context, own);
        Faulter::ThrowException("stopped");
    });
    EXPECT_EQ(f.context.Peek(0).Get(), comparer.Get());
    f.context.Pop();
    EXPECT_TRUE(f.context.IsEmptyStack());
    // The variable own holds one reference and this call adds the second. A reference left behind
    // by either temporary push would make it 3.
    EXPECT_EQ(own->AddRef(), 2u);
    own->Release();
}

TEST(QueryContext, TheComparersAreMadeOnceEach)
{
    ContextFixture f;
    const auto documents = f.context.GetCompareDocuments_();
    const auto data = f.context.GetCompareData_();
    ASSERT_FALSE(documents.IsNull());
    ASSERT_FALSE(data.IsNull());
    EXPECT_NE(documents.Get(), data.Get());
    EXPECT_EQ(f.context.GetCompareDocuments_().Get(), documents.Get());
    EXPECT_EQ(f.context.GetCompareData_().Get(), data.Get());
    // Two different addresses do not tell which getter makes which comparer, so the concrete types
    // are checked too.
    EXPECT_NE(dynamic_cast<const KelmarIdxStream::CoDocPointer_CompareByDocument*>(documents.Get()), nullptr);
    EXPECT_NE(dynamic_cast<const KelmarIdxStream::CoDocPointer_CompareByData*>(data.Get()), nullptr);
}

// The matchers keep a copy: it shares what the query made so far, and its own stack
// changes leave the original's alone.
TEST(QueryContext, ACopySharesTheComparersMadeAndHasAStackOfItsOwn)
{
    ContextFixture f;
    const auto comparer = Element();
    f.context.Push(comparer);
    // Made before the copy on purpose: the copy takes over this comparer, while the one for data
    // is first asked for after copying and so differs between the two contexts.
    const auto documents = f.context.GetCompareDocuments_();
    Context copy(f.context);
    EXPECT_EQ(copy.GetIndex().Get(), f.index.Get());
    EXPECT_EQ(copy.GetCompareDocuments_().Get(), documents.Get());
    EXPECT_EQ(copy.Peek(0).Get(), comparer.Get());
    // One push and two pops: the second pop removes the element the copy took over, which must
    // still be on the original's stack.
    copy.Push(Element());
    copy.Pop();
    copy.Pop();
    EXPECT_TRUE(copy.IsEmptyStack());
    EXPECT_EQ(f.context.Peek(0).Get(), comparer.Get());
    // Made after the copy: each its own.
    EXPECT_NE(copy.GetCompareData_().Get(), f.context.GetCompareData_().Get());
}

TEST(QueryContext, TheCaseFlagKeepsItsFirstAnswer)
{
    const struct
    {
        KelmarIdx::ComparisonCaseEnum first, later;
        int flag;
    } cases[] = {
        {KelmarIdx::ccCaseInsensitive, KelmarIdx::ccCaseSensitive, 1},
        {KelmarIdx::ccCaseSensitive, KelmarIdx::ccCaseInsensitive, 0},
    };
    for (const auto& c : cases) {
        // A new context for each case, since a flag once answered stays for the life of its
        // context.
        ContextFixture f;
        f.query->comparisonCase = c.first;
        EXPECT_EQ(f.context.GetSystemComparisonCaseFlag(), c.flag);
        f.query->comparisonCase = c.later;
        // A flag that followed the query would have changed here, from 1 to 0 in the first case.
        EXPECT_EQ(f.context.GetSystemComparisonCaseFlag(), c.flag);
    }
}

// ---- the section look-up of the engine's index --------------------------------------------

TEST(QueryContext, ASectionReferenceFindsTheIndexSectionByLabelAndID)
{
    FamilyFixture f;
    f.Open(KelmarDoc::liomCreate);
    Holdwell::AutoPtrC<KelmarDef::IndexSection> definition;
    f.Impl().GetIndexDef()->Find(String(u"TI"), definition);
    const auto section = KelmarIdxStream::Section::Create(f.index.Get(), definition);
    f.Impl().GetSections().Insert(Holdwell::CoPtr<KelmarIdx::ISection>(section));
    const KelmarIdx::SectionSpec spec = section->GetSectionSpec();

    Holdwell::CoPtr<Query> query(new Query);
    Context context{Holdwell::CoPtrC<KelmarIdxStream::Index>(f.index),
                    Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(query)};
    // The index's language is English, in which the section has no label.
    const struct
    {
        KelmarIdx::SectionSpec spec;
        bool found;
    } cases[] = {
        {spec, true},
        {KelmarIdx::SectionSpec(spec.GetDisplayLabel(), String(u"ITR")), false},
        {KelmarIdx::SectionSpec(String(u"Orte"), String(u"TI")), false},
    };
    // The second case pairs the right label with another ID and the third the right ID with
    // another label, so both parts have to match.
    for (const auto& c : cases) {
        const std::string name = Text(c.spec.GetDisplayLabel()) + "[" + Text(c.spec.GetID()) + "]";
        const Holdwell::CoPtr<SectionRef> ref(new SectionRef(c.spec));
        const auto found = ref->GetSection(context);
        EXPECT_EQ(found.Get(), c.found ? static_cast<const KelmarIdx::ISection*>(section.Get()) : nullptr)
            << name;
        // Starts out holding a section, so a miss has to clear it; an untouched pointer would fail
        // the check below.
        Holdwell::CoPtr<KelmarIdx::ISection> out(section);
        EXPECT_EQ(f.index->FindSection(c.spec, out), c.found) << name;
        EXPECT_EQ(out.IsNull(), !c.found) << name;
    }
    // A closed index finds nothing.
    f.index->Close();
    Holdwell::CoPtr<KelmarIdx::ISection> out(section);
    EXPECT_FALSE(f.index->FindSection(spec, out));
    EXPECT_TRUE(out.IsNull());
}

} // namespace
} // namespace KelmarIdxStreamTest
