/*
 * Exercises compound titles: masks of literals and fields that a segment keeps per language and
 * that are evaluated to text against a context. A segment creates the title, SetMask gives it its
 * expression, and GetTitle or the segment's GetCompoundTitle reads field values from a
 * TestContext. Segment and title refer to each other, so much of the code checks that both sides
 * agree after moves, replacements, language changes and the segment's end. The XML form and
 * evaluation from several threads are covered too.
 */
#include "KelmarDef_TestContext.h"
#include "KelmarDef_TestSupport.h"
#include "model/KelmarDef_CompoundTitleImpl.h"
#include "model/KelmarDef_SegmentImpl.h"

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_PathPanelMaskExpressions.h>
#include <KelmarDef_PathPanelMaskParser.h>
#include <KelmarDef_Segment.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;
namespace Mask = KelmarDef::PathPanelMask;

namespace {

SegmentPtr Segment(const std::u16string& id, bool threadSafe = false)
{
    const SegmentPtr segment = CreateSegment(threadSafe);
    segment->SetID(S(id));
    return segment;
}

CompoundTitleImpl* Impl(const CompoundTitlePtr& title)
{
    return CompoundTitleImpl::From(title.Get());
}

// The parser lives for one statement; the mask comes back through the out parameter and outlives
// it.
Mask::ExpressionPtr Parsed(const std::u16string& text)
{
    Mask::ExpressionPtr mask;
    Holdwell::AutoPtr<Mask::Parser>(new Mask::Parser())->Run(S(text), mask);
    return mask;
}

TEST(CompoundTitle, LanguageIdentity)
{
    const CompoundTitlePtr title = Segment(u"S")->CreateCompoundTitle(0x407);
    void* answer = nullptr;
    ASSERT_EQ(S_OK, title->QueryInterface(uuidT<vosk::IObjectWithLCID>::uuid(), &answer));
    const Holdwell::CoPtr<vosk::IObjectWithLCID> language(static_cast<vosk::IObjectWithLCID*>(answer));
    EXPECT_EQ(0x407u, language->GetLCID());
    // The result is a difference, not just a sign: 0x407 - 0x409 = -2, and against language 0
    // below it is 0x407.
    EXPECT_EQ(-2, language->CompareLCID(0x409ul));
    EXPECT_EQ(0, language->CompareLCID(0x407ul));
    const Holdwell::CoPtr<CompoundTitleImpl> other = CompoundTitleImpl::Create(false); // language 0
    EXPECT_EQ(0x407, language->CompareLCID(Holdwell::CoPtrC<vosk::IObjectWithLCID>(other.Get(), true)));
    EXPECT_EQ(Impl(Segment(u"T")->CreateCompoundTitle(0x407))->GetLCIDHashValue(),
              language->GetLCIDHashValue());
    // answer still holds the pointer from the first call, so the null below proves that a refused
    // interface clears it.
    EXPECT_EQ(E_NOINTERFACE, title->QueryInterface(uuidT<ISegment>::uuid(), &answer));
    EXPECT_EQ(nullptr, answer);
}

TEST(CompoundTitle, TitleFromTheFieldsFirstTerms)
{
    const SegmentPtr segment = Segment(u"S");
    const CompoundTitlePtr title = segment->CreateCompoundTitle(0x407);
    EXPECT_EQ("!m_pExpression.IsEmpty()",
              KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { title->GetTitle(nullptr); })));

    // The mask built from these is A, separator, B, or else C. A keeps its undefined mode while B
    // and C get explicit ones, to show which of them the evaluation changes.
    const auto a = Mask::New<Mask::Field>(S(u"A")), b = Mask::New<Mask::Field>(S(u"B")),
               c = Mask::New<Mask::Field>(S(u"C"));
    b->SetEvaluateResultMode(Mask::Field::ermAllTerms);
    c->SetEvaluateResultMode(Mask::Field::ermFirstTermOnly);
    const Mask::ExpressionPtr mask(
        Mask::New<Mask::Alter>(Mask::ExpressionPtr(Mask::New<Mask::Separator>(
                                   Mask::ExpressionPtr(a), S(u", "), Mask::ExpressionPtr(b))),
                               Mask::ExpressionPtr(c)));
    title->SetMask(mask);
    // A mask but a null context gives an empty text, not the assertion raised above for a missing
    // mask.
    EXPECT_EQ(u"", Wide(title->GetTitle(nullptr)));
    EXPECT_EQ(Mask::Field::ermUndefined, a->GetEvaluateResultMode()); // no context: no pass

    const DelimiterRulePtr rule = DelimiterRule::Create(false, DelimiterSetW());
    Impl(title)->SetTitleDelimiterRule(rule);
    TestContext context(TestContext::Table{{u"A", u"Akte"}, {u"B", u"1900"}});
    // A and B both have a value, so the separator is used and C is not needed. The same call hands
    // the delimiter rule to the context.
    EXPECT_EQ(u"Akte, 1900", Wide(title->GetTitle(&context)));
    EXPECT_EQ(rule.Get(), context.GetDelimiterRule().Get());
    // The undefined mode has become first term only; B, set to all terms, is left as it was.
    EXPECT_EQ(Mask::Field::ermFirstTermOnly, a->GetEvaluateResultMode());
    EXPECT_EQ(Mask::Field::ermAllTerms, b->GetEvaluateResultMode());
    EXPECT_EQ(Mask::Field::ermFirstTermOnly, c->GetEvaluateResultMode());
    EXPECT_EQ(mask.Get(), Impl(title)->GetMask().Get()); // shared, not copied

    // Neither A nor B has a value here, so the alternative C supplies the text. A title for 0x409
    // does not exist and reads as empty.
    TestContext onlyC(TestContext::Table{{u"C", u"Ersatz"}});
    EXPECT_EQ(u"Ersatz", Wide(segment->GetCompoundTitle(0x407, &onlyC)));
    EXPECT_EQ(u"", Wide(segment->GetCompoundTitle(0x409, &onlyC)));
}

TEST(CompoundTitle, FieldsByExactPath)
{
    const SegmentPtr segment = Segment(u"S");
    const CompoundTitlePtr title = segment->CreateCompoundTitle(0x409);
    EXPECT_FALSE(title->ContainsField(S(u"TITLE"))); // no mask yet
    // Fields are looked for inside parentheses, alternatives and the body of the if. A stands only
    // in its condition and does not count, nor does Group, which is just the front part of a path.
    title->SetMask(Parsed(u"'x' (Field(Group.Date) | Field(TITLE)) if[A eq 'b']{Field(Inner)}"));
    const struct
    {
        std::u16string path;
        bool found;
    } cases[] = {{u"TITLE", true}, {u"title", false}, {u"Group.Date", true}, {u"Inner", true},
                 {u"A", false},    {u"Group", false}, {u"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.found, title->ContainsField(S(c.path))) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(c.found, segment->CompoundTitleContainsField(0x409, S(c.path)));
    }
    EXPECT_FALSE(segment->CompoundTitleContainsField(0x407, S(u"TITLE")));
}

TEST(CompoundTitle, WritesItsElement)
{
    const CompoundTitlePtr title = Segment(u"S")->CreateCompoundTitle(0x407);
    EXPECT_EQ("<kx:CompoundTitle Language=\"0x407\"/>", Written(*title));
    const DelimiterRulePtr rule = DelimiterRule::Create(false, DelimiterSetW());
    rule->SetID(u"Comma");
    Impl(title)->SetTitleDelimiterRule(rule);
    title->SetMask(Parsed(u"'A & \"B\"'"));
    // A mask that is a single literal shrinks to the Value attribute, with ampersand and quotes
    // escaped for XML; the rule is named by its ID.
    EXPECT_EQ(
        "<kx:CompoundTitle Language=\"0x407\" TitleDelimiterRule=\"Comma\" Value=\"A &amp; &quot;B&quot;\"/>",
        Written(*title));
    // Once a field is involved the mask is written as child elements, and the operator between its
    // parts becomes an element too.
    title->SetMask(Parsed(u"Field(T) & 'x'"));
    EXPECT_EQ("<kx:CompoundTitle Language=\"0x407\" TitleDelimiterRule=\"Comma\">\r\n"
              "  <kx:Mask>\r\n"
              "    <kx:Field TagIDPath=\"T\"/>\r\n"
              "    <kx:And/>\r\n"
              "    <kx:Literal Value=\"x\"/>\r\n"
              "  </kx:Mask>\r\n"
              "</kx:CompoundTitle>",
              Written(*title));
}

TEST(CompoundTitle, OneTitlePerLanguageInItsSegment)
{
    const SegmentPtr a = Segment(u"A"), b = Segment(u"B");
    const CompoundTitlePtr german = a->CreateCompoundTitle(0x407);
    EXPECT_EQ(1, a->GetCompoundTitleCount());
    EXPECT_EQ(a.Get(), german->GetSegment().Get());

    // Moving takes the entry along.
    Impl(german)->SetSegment(static_cast<SegmentImpl*>(b.Get()));
    EXPECT_EQ(0, a->GetCompoundTitleCount());
    EXPECT_EQ(1, b->GetCompoundTitleCount());
    EXPECT_EQ(b.Get(), german->GetSegment().Get());

    // A second title for the language replaces the first, which then names no segment;
    // the first leaving again takes nothing of its replacement.
    const CompoundTitlePtr replacement = b->CreateCompoundTitle(0x407);
    EXPECT_EQ(1, b->GetCompoundTitleCount());
    EXPECT_TRUE(german->GetSegment().IsNull());
    // german has no segment at this point, so this call must leave b alone.
    Impl(german)->SetSegment(nullptr);
    Impl(german)->SetSegment(static_cast<SegmentImpl*>(a.Get()));
    Impl(german)->SetSegment(nullptr);
    // The literal marks this title, so the text read back tells which one is filed.
    replacement->SetMask(Parsed(u"'B'"));
    TestContext context;
    EXPECT_EQ(u"B", Wide(b->GetCompoundTitle(0x407, &context)));

    // A language change files the title anew, replacing the new language's title.
    const CompoundTitlePtr english = b->CreateCompoundTitle(0x409);
    Impl(replacement)->SetLCID(0x409);
    EXPECT_EQ(1, b->GetCompoundTitleCount());
    EXPECT_TRUE(english->GetSegment().IsNull());
    EXPECT_EQ(u"B", Wide(b->GetCompoundTitle(0x409, &context)));
    Impl(replacement)->SetSegment(nullptr);
    EXPECT_EQ(0, b->GetCompoundTitleCount());

    // Titles of other classes, or added without moving, keep their own pointer.
    b->AddCompoundTitle(0x40C, german);
    // The entry is filed under 0x40C although the title's own language is 0x407, and the back
    // pointer stays null.
    EXPECT_EQ(1, b->GetCompoundTitleCount());
    EXPECT_TRUE(german->GetSegment().IsNull());
    EXPECT_EQ("!pCompoundTitle.IsEmpty()", KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                                               [&] { b->AddCompoundTitle(0x407, CompoundTitlePtr()); })));
}

TEST(CompoundTitle, ASegmentGoingAwayLeavesNoBackPointer)
{
    // Declared outside the block to outlive the segment. The title does not keep its segment
    // alive, so its pointer has to be cleared when the segment goes.
    CompoundTitlePtr title;
    {
        const SegmentPtr segment = Segment(u"S");
        title = segment->CreateCompoundTitle(0x407);
    }
    EXPECT_TRUE(title->GetSegment().IsNull());
}

TEST(CompoundTitle, SegmentWritesItsTitlesAfterItsFields)
{
    const SegmentPtr segment = Segment(u"S");
    const FieldDefPtr field = FieldDef::Create(false);
    const TagPtr tag = CreateTag(false);
    tag->SetID(u"T");
    field->SetTag(tag);
    segment->AddFieldDef(field);
    // Created with 0x409 first, but written by ascending language number.
    segment->CreateCompoundTitle(0x409)->SetMask(Parsed(u"'en'"));
    segment->CreateCompoundTitle(0x407)->SetMask(Parsed(u"'de'"));
    EXPECT_EQ("<kx:Segment ID=\"S\">\r\n"
              "  <kx:FieldDefs>\r\n"
              "    <kx:FieldDef Tag=\"T\"/>\r\n"
              "  </kx:FieldDefs>\r\n"
              "  <kx:CompoundTitles>\r\n"
              "    <kx:CompoundTitle Language=\"0x407\" Value=\"de\"/>\r\n"
              "    <kx:CompoundTitle Language=\"0x409\" Value=\"en\"/>\r\n"
              "  </kx:CompoundTitles>\r\n"
              "</kx:Segment>",
              Written(*segment));
}

// Titles are shared read-only between threads; each evaluates with its own context.
TEST(CompoundTitle, TitleConcurrency)
{
    const SegmentPtr segment = Segment(u"S", true);
    segment->CreateCompoundTitle(0x407)->SetMask(Parsed(u"Field(A) & ' / ' & Field(B) | 'none'"));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value, since the loop goes on changing it; the rest is shared by
        // reference.
        threads.emplace_back([&, t] {
            const std::u16string a(1, static_cast<char16_t>(u'a' + t));
            for (int i = 0; i < 200; ++i) {
                // An evaluation stores the delimiter rule in its context, so the threads must not
                // share one. Thread 2, for example, has c for A and expects "c / b".
                TestContext context(TestContext::Table{{u"A", a}, {u"B", u"b"}});
                if (Wide(segment->GetCompoundTitle(0x407, &context)) != a + u" / b")
                    ++failures;
            }
        });
    }
    // The threads use locals by reference, so they must end before the count is read and the
    // locals go.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}

} // namespace
