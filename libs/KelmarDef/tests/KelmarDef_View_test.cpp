/*
 * Tests a view by itself and inside a segment: its ID and visibility, its list of field
 * definitions, the XML it writes and its pointer back to the segment that holds it. The helpers
 * build a field definition around a new tag and turn a view's iterator into plain pointers, so
 * that expectations compare order and object identity. Error cases run the call in a lambda, take
 * the raised text and compare the asserted condition found in it. Objects made here are held by
 * counted pointers, while the way back from a view to its segment does not keep the segment alive.
 */
#include "KelmarDef_TestSupport.h"

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_View.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

// Two calls with one ID give two separate fields over two separate tags, which is what the
// duplicate test needs.
FieldDefPtr Field(const std::u16string& tagID)
{
    const FieldDefPtr field = FieldDef::Create(false);
    const TagPtr tag = CreateTag(false);
    tag->SetID(S(tagID));
    field->SetTag(tag);
    return field;
}

// The pointers in the result hold no count, so the caller must keep the field definitions alive
// while it compares.
std::vector<const FieldDef*> Listed(const View& view)
{
    std::vector<const FieldDef*> fields;
    for (auto it = view.GetFieldDefsIterator(); !it.AtEnd(); it.Next())
        fields.push_back(it.c_At().Get());
    return fields;
}

TEST(View, StandardIdentifiers)
{
    EXPECT_EQ(u"Compressed", Wide(View::GetCompressedViewID()));
    EXPECT_EQ(u"Short", Wide(View::GetShortViewID()));
    EXPECT_EQ(u"Standard", Wide(View::GetStandardViewID()));
    EXPECT_EQ(u"Extended", Wide(View::GetExtendedViewID()));
    EXPECT_EQ(u"All Fields", Wide(View::GetAllFieldsViewID()));
    EXPECT_EQ(u"Hierarchisch", Wide(View::GetHierarchicalViewTitle()));
    // Without an ID argument the ID is empty; a new view is visible and has no segment.
    const ViewPtr view = View::Create(false);
    EXPECT_EQ(u"", Wide(view->GetID()));
    EXPECT_TRUE(view->IsVisible());
    EXPECT_TRUE(view->GetSegment().IsNull());
}

TEST(View, OneFieldDefinitionPerTagID)
{
    const ViewPtr view = View::Create(S(u"Short"), true);
    const FieldDefPtr a = Field(u"Title"), sameTag = Field(u"Title"), b = Field(u"Date");
    view->AddFieldDef(a);
    // Neither the same object nor another field with the same tag ID is an error: four calls leave
    // two entries, in the order in which they first came in.
    view->AddFieldDef(a);
    view->AddFieldDef(sameTag);
    view->AddFieldDef(b);
    EXPECT_EQ((std::vector<const FieldDef*>{a.Get(), b.Get()}), Listed(*view));
    EXPECT_TRUE(view->ContainsFieldDef(S(u"Title")));
    // Tag IDs are matched with regard to case, unlike the view IDs that a segment looks up below.
    EXPECT_FALSE(view->ContainsFieldDef(S(u"TITLE")));

    // The one that never came in goes without taking the first's place along.
    view->RemoveFieldDef(sameTag);
    EXPECT_TRUE(view->ContainsFieldDef(S(u"Title")));
    EXPECT_EQ(2, view->GetFieldDefCount());
    view->RemoveFieldDef(a);
    EXPECT_FALSE(view->ContainsFieldDef(S(u"Title")));
    EXPECT_EQ((std::vector<const FieldDef*>{b.Get()}), Listed(*view));
    // Its tag ID is free again.
    view->AddFieldDef(sameTag);
    // The field that comes back goes to the end of the list; the place that a had is not kept for
    // its tag ID.
    EXPECT_EQ((std::vector<const FieldDef*>{b.Get(), sameTag.Get()}), Listed(*view));

    // A null pointer is refused by an assertion in both directions, not ignored as a duplicate is.
    EXPECT_EQ("!pFieldDef.IsEmpty()", KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                                          [&] { view->RemoveFieldDef(FieldDefPtr()); })));
    EXPECT_EQ("!pFieldDef.IsEmpty()", KelmarTest::AssertedCondition(
                                          KelmarTest::RaisedText([&] { view->AddFieldDef(FieldDefPtr()); })));
}

TEST(View, WritesItsElement)
{
    const ViewPtr view = View::Create(S(u"Short"), false);
    // Without labels and fields the element closes itself, and being visible is the default that
    // is not written.
    EXPECT_EQ("<kx:View ID=\"Short\"/>", Written(*view));
    view->SetDisplayLabel(0x409, u"");
    EXPECT_EQ("<kx:View ID=\"Short\"/>", Written(*view)); // no label came or went
    view->SetDisplayLabel(0x409, u"Short & sweet");
    view->SetDisplayLabel(0x407, u"Kurz");
    view->AddFieldDef(Field(u"T<1>"));
    view->AddFieldDef(Field(u"Date"));
    view->SetVisible(false);
    // The label 0x407 comes before 0x409 although it was set later, whereas the fields keep the
    // order in which they were added. Markup characters are escaped in labels and in tag IDs.
    EXPECT_EQ("<kx:View ID=\"Short\" Visible=\"false\">\r\n"
              "  <kx:DisplayLabel Language=\"0x407\" Value=\"Kurz\"/>\r\n"
              "  <kx:DisplayLabel Language=\"0x409\" Value=\"Short &amp; sweet\"/>\r\n"
              "  <kx:FieldDef Tag=\"T&lt;1&gt;\"/>\r\n"
              "  <kx:FieldDef Tag=\"Date\"/>\r\n"
              "</kx:View>",
              Written(*view));
    view->SetVisible(true);
    // An empty text takes the label of that language away, and a view made visible again loses its
    // attribute instead of writing "true".
    view->SetDisplayLabel(0x407, u"");
    EXPECT_EQ("<kx:View ID=\"Short\">\r\n"
              "  <kx:DisplayLabel Language=\"0x409\" Value=\"Short &amp; sweet\"/>\r\n"
              "  <kx:FieldDef Tag=\"T&lt;1&gt;\"/>\r\n"
              "  <kx:FieldDef Tag=\"Date\"/>\r\n"
              "</kx:View>",
              Written(*view));
}

TEST(View, SegmentsHoldTheirViews)
{
    const SegmentPtr segment = CreateSegment(true);
    segment->SetID(u"S");
    // The first two IDs differ in case alone. The segment lists both views, and the lookup for
    // "short" gives the one that was added first.
    const ViewPtr first = View::Create(S(u"Short"), true), second = View::Create(S(u"SHORT"), true),
                  other = View::Create(S(u"Long"), true);
    segment->AddView(first);
    segment->AddView(second);
    segment->AddView(other);
    EXPECT_EQ(3, segment->GetViewCount());
    EXPECT_EQ(segment.Get(), first->GetSegment().Get());
    ViewPtr found;
    ASSERT_TRUE(segment->FindView(S(u"short"), found, true));
    EXPECT_EQ(first.Get(), found.Get());

    // The second of one ID goes: the first is still found.
    segment->RemoveView(second);
    EXPECT_TRUE(second->GetSegment().IsNull());
    ASSERT_TRUE(segment->FindView(S(u"Short"), found, true));
    EXPECT_EQ(first.Get(), found.Get());
    segment->RemoveView(first);
    EXPECT_FALSE(segment->FindView(S(u"Short"), found, true));
    EXPECT_EQ(1, segment->GetViewCount());
    // The remaining view has moved from index 2 to index 0.
    EXPECT_EQ(other.Get(), segment->GetView(0).Get());

    // A view another segment took over keeps that segment.
    const SegmentPtr taker = CreateSegment(false);
    // The view goes to the taker without leaving the first segment, so that segment's later
    // removal must clear the back pointer only if it still points to itself.
    taker->AddView(other);
    segment->RemoveView(other);
    EXPECT_EQ(taker.Get(), other->GetSegment().Get());

    EXPECT_EQ("!pView.IsEmpty()",
              KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { segment->AddView(ViewPtr()); })));
    EXPECT_EQ("!pView.IsEmpty()",
              KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { segment->RemoveView(ViewPtr()); })));
}

TEST(View, ASegmentGoingAwayLeavesNoBackPointer)
{
    // Held outside the block, the view outlives its segment. If the segment did not reset the back
    // pointer on its way out, GetSegment would use a destroyed object.
    const ViewPtr view = View::Create(S(u"Short"), false);
    {
        const SegmentPtr segment = CreateSegment(false);
        segment->AddView(view);
    }
    EXPECT_TRUE(view->GetSegment().IsNull());
}

TEST(View, SegmentWritesItsViewsInOrder)
{
    const SegmentPtr segment = CreateSegment(false);
    segment->SetID(u"S");
    segment->AddView(View::Create(S(u"Short"), false));
    segment->AddView(View::Create(S(u"Extended"), false));
    // "Short" stays before "Extended" because the order is that of adding, not of the alphabet.
    EXPECT_EQ("<kx:Segment ID=\"S\">\r\n"
              "  <kx:Views>\r\n"
              "    <kx:View ID=\"Short\"/>\r\n"
              "    <kx:View ID=\"Extended\"/>\r\n"
              "  </kx:Views>\r\n"
              "</kx:Segment>",
              Written(*segment));
}

} // namespace
