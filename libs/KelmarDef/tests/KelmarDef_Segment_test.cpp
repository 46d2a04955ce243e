#include "KelmarDef_TestSupport.h"
#include "model/KelmarDef_DefinitionSetImpl.h"
#include "model/KelmarDef_SegmentImpl.h"

#include <KelmarDef_ColumnDefs.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Segment.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

SegmentPtr Segment(const std::u16string& id)
{
    const SegmentPtr segment = CreateSegment(true);
    segment->SetID(S(id));
    return segment;
}

TEST(Segment, IdentityAndLabels)
{
    const SegmentPtr segment = Segment(u"Series");
    EXPECT_NE(0, segment->CompareID(u"SERIES"));
    EXPECT_GT(segment->CompareID(u"Ser"), 0);
    EXPECT_EQ(0, segment->CompareID(SegmentPtrC(Segment(u"Series"))));
    void* answer = nullptr;
    ASSERT_EQ(S_OK, segment->QueryInterface(uuidT<vosk::IObjectWithID>::uuid(), &answer));
    const Holdwell::CoPtr<vosk::IObjectWithID> identity(static_cast<vosk::IObjectWithID*>(answer));
    EXPECT_EQ(u"Series", Wide(identity->GetID()));
    EXPECT_EQ(segment->GetIDHashValue(), identity->GetIDHashValue());

    segment->SetDisplayLabel(0x409, u"");
    EXPECT_EQ(0, segment->GetDisplayLabelCount());
    segment->SetDisplayLabel(0x407, u"Serie");
    EXPECT_EQ(u"", Wide(segment->GetDisplayLabel(0x409)));
    EXPECT_EQ(u"Serie", Wide(segment->GetDisplayLabel(0x407)));
    EXPECT_EQ(1, segment->GetDisplayLabelCount());
}

TEST(Segment, AttachmentToSets)
{
    const DefinitionSetPtr a = CreateDefinitionSet(true);
    const DefinitionSetPtr b = CreateDefinitionSet(false);
    const SegmentPtr segment = Segment(u"Series");
    a->AttachSegment(segment);
    a->AttachSegment(segment); // the set that holds it: nothing changes
    EXPECT_EQ(1, a->GetSegmentCount());
    SegmentPtr found;
    ASSERT_TRUE(a->FindSegment(u"SERIES", found));
    EXPECT_EQ(segment.Get(), found.Get());
    EXPECT_EQ(a.Get(), segment->GetDefinitionSet().Get());

    // Another segment of the same ID ignoring case does not displace it.
    const SegmentPtr other = Segment(u"SERIES");
    a->AttachSegment(other);
    ASSERT_TRUE(a->FindSegment(u"series", found));
    EXPECT_EQ(segment.Get(), found.Get());
    // Detaching that other one leaves the first in place.
    other->SetDefinitionSet(nullptr);
    ASSERT_TRUE(a->FindSegment(u"series", found));
    EXPECT_EQ(segment.Get(), found.Get());

    segment->SetDefinitionSet(b.Get());
    EXPECT_EQ(0, a->GetSegmentCount());
    EXPECT_TRUE(b->FindSegment(u"Series", found));
    segment->SetDefinitionSet(nullptr);
    EXPECT_EQ(0, b->GetSegmentCount());
    EXPECT_TRUE(segment->GetDefinitionSet().IsNull());

    b->AttachSegment(segment);
    const DefinitionSetPtrC constSet(b);
    EXPECT_EQ(segment.Get(), GetSegment(constSet, u"series").Get());
    b->Clear();
    EXPECT_TRUE(segment->GetDefinitionSet().IsNull());
}

TEST(Segment, AnswersItsSetAndTitleTagsInPlaceAsCounted)
{
    const SegmentPtr segment = Segment(u"Series");
    const auto same = [&segment](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(segment->GetDefinitionSet().Get(), segment->GetDefinitionSet_());
        EXPECT_EQ(segment->GetTitleTag1().Get(), segment->GetTitleTag_(1));
        EXPECT_EQ(segment->GetTitleTag2().Get(), segment->GetTitleTag_(2));
        EXPECT_EQ(segment->GetTitleTag3().Get(), segment->GetTitleTag_(3));
    };
    same("detached, no title tags");
    EXPECT_EQ(nullptr, segment->GetTitleTag_(2));
    const DefinitionSetPtr set = CreateDefinitionSet(true);
    set->AttachSegment(segment);
    segment->SetTitleTag2(CreateTag(false));
    same("attached, the second title tag");
    EXPECT_NE(nullptr, segment->GetTitleTag_(2));
    segment->SetDefinitionSet(nullptr);
    same("detached again");
    EXPECT_EQ(nullptr, segment->GetDefinitionSet_());
    for (const int number : {0, 4})
        EXPECT_EQ("nNumber >= 1 && nNumber <= 3", KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                                                      [&] { segment->GetTitleTag_(number); })))
            << number;
}

TEST(Segment, ASetGoingAwayLeavesNoBackPointer)
{
    const SegmentPtr segment = Segment(u"S");
    {
        const DefinitionSetPtr set = CreateDefinitionSet(true);
        set->AttachSegment(segment);
    }
    EXPECT_TRUE(segment->GetDefinitionSet().IsNull());
    EXPECT_TRUE(segment->GetScriptableObject()->GetScriptStorage().IsNull());
}

TEST(Segment, WritesItsElement)
{
    EXPECT_EQ("<kx:Segment ID=\"\"/>", Written(*CreateSegment(false)));
    const SegmentPtr segment = Segment(u"Series");
    EXPECT_EQ("<kx:Segment ID=\"Series\"/>", Written(*segment));

    segment->SetKeyTag(CreateTag(false)); // its ID is empty: no KeyTag
    for (int i = 1; i <= 3; ++i) {
        const TagPtr tag = CreateTag(false);
        tag->SetID(Textura::StringT<char16_t>(u"T").FromInt(i));
        (i == 1   ? segment->SetTitleTag1(tag)
         : i == 2 ? segment->SetTitleTag2(tag)
                  : segment->SetTitleTag3(tag));
    }
    const DelimiterRulePtr rule = DelimiterRule::Create(false, DelimiterSetW());
    rule->SetID(u"Comma");
    segment->SetTitleTagsDelimiterRule(rule);
    segment->SetDisplayLabel(0x409, u"Series");
    segment->SetDisplayLabel(0x407, u"Serie");
    segment->SetColumnDefGroup(u"b", ColumnDefGroup::Create(u"b", false, u"DOCS"));
    segment->SetColumnDefGroup(u"B", ColumnDefGroup::Create(u"B", false, u""));
    EXPECT_EQ("<kx:Segment ID=\"Series\" TitleTag1=\"1\" TitleTag2=\"2\" TitleTag3=\"3\" "
              "TitleTagsDelimiterRule=\"Comma\">\r\n"
              "  <kx:DisplayLabel Language=\"0x407\" Value=\"Serie\"/>\r\n"
              "  <kx:DisplayLabel Language=\"0x409\" Value=\"Series\"/>\r\n"
              "  <kx:GridColumnDefs>\r\n"
              "    <kx:ColumnDefGroup ID=\"B\"/>\r\n"
              "    <kx:ColumnDefGroup ID=\"b\" Table=\"DOCS\"/>\r\n"
              "  </kx:GridColumnDefs>\r\n"
              "</kx:Segment>",
              Written(*segment));
}

TEST(Segment, Scripts)
{
    const SegmentPtr segment = Segment(u"Series");
    const auto script = segment->GetScriptableObject();
    EXPECT_EQ(u"Series_OnInitializeTagID", Wide(script->GetFunctionName(u"OnInitializeTagID")));
    EXPECT_EQ(u"/Scripts/Segments/", Wide(script->GetScriptRootPath(u"")));
    EXPECT_EQ(u"/Scripts/Segments/", Wide(script->GetScriptRootPath(u"Everyone")));
    EXPECT_EQ(u"/Scripts/Groups/everyone/Segments/", Wide(script->GetScriptRootPath(u"everyone")));
    EXPECT_EQ(u"/Scripts/Segments/Series", Wide(script->GetScriptPath(u"")));
    EXPECT_TRUE(script->GetScriptStorage().IsNull());
    script->SetScriptEvents();
    script->SetScriptEvents(); // empties the names before it registers them again
    vosk::ArrayT<Textura::StringT<char16_t>> names;
    script->GetScriptCollection(u"", Actwell::ScriptStorageType{})->GetEventNames(names);
    ASSERT_EQ(2, names.Count());
    EXPECT_EQ(u"OnInitializeTagID", Wide(names[0]));
    EXPECT_EQ(u"Public", Wide(names[1]));
}

TEST(Segment, ConditionCacheKeepsOneTreePerText)
{
    const SegmentPtr segment = Segment(u"S");
    void* answer = nullptr;
    ASSERT_EQ(S_OK, segment->QueryInterface(uuidT<SegmentImpl>::uuid(), &answer));
    const Holdwell::CoPtr<SegmentImpl> impl(static_cast<SegmentImpl*>(answer));
    using namespace KelmarDef::ConditionExpressions;
    ExpressionPtr found;
    EXPECT_FALSE(impl->FindCachedCondition_(u"Title", found));
    const ExpressionPtr first(new Holdwell::AutoObjectBase<FieldRef>(S(u"Title")));
    const ExpressionPtr second(new Holdwell::AutoObjectBase<FieldRef>(S(u"Title")));
    EXPECT_EQ(first.Get(), impl->CacheCondition_(u"Title", first).Get());
    EXPECT_EQ(first.Get(), impl->CacheCondition_(u"Title", second).Get());
    ASSERT_TRUE(impl->FindCachedCondition_(u"Title", found));
    EXPECT_EQ(first.Get(), found.Get());
    EXPECT_FALSE(impl->FindCachedCondition_(u"title", found));
}

} // namespace
