#include "KelmarDef_TestSupport.h"

#include <KelmarDef_FrameDef.h>
#include <KelmarDef_Segment.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <string>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

Holdwell::AutoPtr<FrameDef> Frame(const std::u16string& id, const std::u16string& file = u"")
{
    const Holdwell::AutoPtr<FrameDef> frame = FrameDef::Create(false);
    frame->SetID(S(id));
    frame->SetFileName(S(file));
    return frame;
}

FrameDefConditionalGroup::Ptr Group(const std::u16string& condition, bool expected = true)
{
    const FrameDefConditionalGroup::Ptr group = FrameDefConditionalGroup::Create(false);
    group->SetCondition(S(condition));
    group->SetExpectedResult(expected);
    return group;
}

SegmentPtr Segment(const std::u16string& id)
{
    const SegmentPtr segment = CreateSegment(false);
    segment->SetID(S(id));
    return segment;
}

TEST(FrameDef, FramesAndTheirLabels)
{
    const Holdwell::AutoPtr<FrameDef> frame = Frame(u"Main", u"main.frm");
    EXPECT_EQ("<kx:FrameDef ID=\"Main\" FileName=\"main.frm\"/>", Written(*frame));
    EXPECT_EQ("<kx:FrameDef ID=\"\" FileName=\"\"/>", Written(*FrameDef::Create(true)));

    frame->SetDisplayLabel(0x409, S(u"Main"));
    frame->SetDisplayLabel(0x407, S(u"Haupt"));
    frame->SetDisplayLabel(0x40C, S(u"Principal"));
    frame->SetDisplayLabel(0x40C, S(u""));
    EXPECT_EQ(2, frame->GetDisplayLabelCount());
    EXPECT_EQ(u"Haupt", Wide(frame->GetDisplayLabel(0x407)));
    EXPECT_EQ(u"", Wide(frame->GetDisplayLabel(0x40C))) << "no fall-back to another language";
    std::u16string seen;
    for (auto it = frame->GetDisplayLabelsIterator(); !it.AtEnd(); it.Next())
        seen += Wide(it.c_At().second) + u";";
    EXPECT_EQ(u"Haupt;Main;", seen);
    EXPECT_EQ("<kx:FrameDef ID=\"Main\" FileName=\"main.frm\">\r\n"
              "  <kx:DisplayLabel Language=\"0x407\" Value=\"Haupt\"/>\r\n"
              "  <kx:DisplayLabel Language=\"0x409\" Value=\"Main\"/>\r\n"
              "</kx:FrameDef>",
              Written(*frame));

    EXPECT_EQ(0, frame->CompareID(S(u"Main")));
    EXPECT_GT(0, frame->CompareID(S(u"Main2"))) << "a prefix is smaller";
    EXPECT_LT(0, frame->CompareID(S(u"MAIN"))) << "case counts";
    EXPECT_EQ(S(u"Main").GetHashValue(), frame->GetIDHashValue());
}

TEST(FrameDef, ChainsOfGroups)
{
    const FrameDefConditionalGroup::Ptr head = Group(u"Status eq 'a'");
    const FrameDefConditionalGroup::Ptr second = Group(u"Status eq 'b'");
    const FrameDefConditionalGroup::Ptr last = Group(u"", false);
    EXPECT_EQ(head.Get(), head->GetLastAlternativeGroup().Get());
    EXPECT_FALSE(head->HasAlternativeGroup());
    EXPECT_NE(Wide(head->GetID()), Wide(Group(u"Status eq 'a'")->GetID())) << "equal conditions, other IDs";

    ASSERT_TRUE(head->AddFrameDef(Frame(u"A", u"a.frm")));
    EXPECT_FALSE(head->AddFrameDef(Frame(u"a"))) << "siblings are keyed by ID ignoring case";
    second->AddFrameDef(Frame(u"B", u"b.frm"));
    last->AddFrameDef(Frame(u"C", u"c.frm"));
    head->SetAlternativeGroup(second);
    second->SetAlternativeGroup(last);
    EXPECT_TRUE(second->IsAlternativeGroup());
    EXPECT_FALSE(head->IsAlternativeGroup());
    EXPECT_EQ(last.Get(), head->GetLastAlternativeGroup().Get());
    EXPECT_EQ("<kx:If Cond=\"Status eq 'a'\">\r\n"
              "  <kx:FrameDef ID=\"A\" FileName=\"a.frm\"/>\r\n"
              "  <kx:ElseIf Cond=\"Status eq 'b'\"/>\r\n"
              "  <kx:FrameDef ID=\"B\" FileName=\"b.frm\"/>\r\n"
              "  <kx:Else/>\r\n"
              "  <kx:FrameDef ID=\"C\" FileName=\"c.frm\"/>\r\n"
              "</kx:If>",
              Written(*head));
    EXPECT_EQ("", Written(*second)) << "an alternative is written by its head";

    // Groups without frames are written all the same, so that reading keeps them.
    const FrameDefConditionalGroup::Ptr bare = Group(u"X eq 'x'");
    bare->SetAlternativeGroup(Group(u"Y eq 'y'"));
    bare->GetLastAlternativeGroup()->SetAlternativeGroup(Group(u"", false));
    EXPECT_EQ("<kx:If Cond=\"X eq 'x'\">\r\n"
              "  <kx:ElseIf Cond=\"Y eq 'y'\"/>\r\n"
              "  <kx:Else/>\r\n"
              "</kx:If>",
              Written(*bare));

    // A chain never loops; a group moved to another chain leaves the first.
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { last->SetAlternativeGroup(head); }).find("ASSERTION FAILED"));
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { head->SetAlternativeGroup(head); }).find("ASSERTION FAILED"));
    bare->SetAlternativeGroup(second);
    EXPECT_FALSE(head->HasAlternativeGroup());
    EXPECT_EQ(last.Get(), bare->GetLastAlternativeGroup().Get());
}

// A head that goes leaves its alternatives without a dangling back pointer, and a
// long chain goes without one nested release per group.
TEST(FrameDef, ChainsLetGo)
{
    FrameDefConditionalGroup::Ptr alternative = Group(u"B eq 'b'");
    {
        const FrameDefConditionalGroup::Ptr head = Group(u"A eq 'a'");
        head->SetAlternativeGroup(alternative);
        EXPECT_TRUE(alternative->IsAlternativeGroup());
    }
    EXPECT_FALSE(alternative->IsAlternativeGroup());
    EXPECT_EQ("<kx:If Cond=\"B eq 'b'\"/>", Written(*alternative));

    FrameDefConditionalGroup::Ptr head = Group(u"A eq 'a'");
    FrameDefConditionalGroup::Ptr tail = head;
    for (int i = 0; i < 100000; ++i) {
        const FrameDefConditionalGroup::Ptr next = Group(u"A eq 'b'");
        tail->SetAlternativeGroup(next);
        tail = next;
    }
    tail = FrameDefConditionalGroup::Ptr();
    head = FrameDefConditionalGroup::Ptr();
}

TEST(FrameDef, TheSegmentsTree)
{
    const SegmentPtr segment = Segment(u"S");
    EXPECT_EQ("<kx:Segment ID=\"S\"/>", Written(*segment));
    const Holdwell::AutoPtr<FrameDefTree> tree = segment->GetFrameDefTree();
    ASSERT_FALSE(tree.IsNull());
    EXPECT_EQ(segment.Get(), tree->GetSegment().Get());

    const FrameDefConditionalGroup::Ptr head = Group(u"A eq 'a'");
    const FrameDefConditionalGroup::Ptr other = Group(u"", false);
    head->SetAlternativeGroup(other);
    const Holdwell::AutoPtr<FrameDef> main = Frame(u"Main", u"main.frm");
    segment->AddFrameDef(main);
    segment->AddFrameDef(Frame(u"MAIN", u"other.frm")); // a top-level frame has the ID
    segment->AddFrameDefConditionalGroup(head);
    segment->AddFrameDefConditionalGroup(other); // beside its head, as a reader puts it
    EXPECT_EQ(segment.Get(), other->GetSegment().Get());
    EXPECT_TRUE(Group(u"")->GetSegment().IsNull());
    other->AddFrameDef(Frame(u"Else", u"else.frm"));
    EXPECT_EQ("<kx:Segment ID=\"S\">\r\n"
              "  <kx:FrameDefs>\r\n"
              "    <kx:FrameDef ID=\"Main\" FileName=\"main.frm\"/>\r\n"
              "    <kx:If Cond=\"A eq 'a'\">\r\n"
              "      <kx:Else/>\r\n"
              "      <kx:FrameDef ID=\"Else\" FileName=\"else.frm\"/>\r\n"
              "    </kx:If>\r\n"
              "  </kx:FrameDefs>\r\n"
              "</kx:Segment>",
              Written(*segment));

    // A frame keyed anew under another ID keeps its place; a sibling's ID is refused.
    const Holdwell::AutoPtr<FrameDef> second = Frame(u"Second");
    segment->AddFrameDef(second);
    EXPECT_FALSE(second->SetID(S(u"MAIN")));
    EXPECT_TRUE(main->SetID(S(u"First")));
    EXPECT_EQ(main.Get(), tree->GetRootNode(0).Get());
    EXPECT_TRUE(second->SetID(S(u"main")));
    EXPECT_EQ(second.Get(), tree->GetRootNode(3).Get());

    segment->RemoveFrameDefNode(Holdwell::AutoPtr<FrameDefNode>(head));
    segment->RemoveFrameDefNode(Holdwell::AutoPtr<FrameDefNode>(Frame(u"First"))); // not the object
    EXPECT_EQ(3, tree->GetRoots().GetCount());
    EXPECT_TRUE(head->GetSegment().IsNull());
}

TEST(FrameDef, ATreeWithoutSegment)
{
    const Holdwell::AutoPtr<FrameDefTree> tree(new Holdwell::AutoObjectBase<FrameDefTree>(nullptr, false));
    EXPECT_EQ("m_pSegment != NULL",
              KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { tree->GetSegment(); })));
    EXPECT_EQ("", Written(*tree));

    // The segment goes first: its tree, held elsewhere, names no segment.
    Holdwell::AutoPtr<FrameDefTree> kept;
    {
        const SegmentPtr segment = Segment(u"S");
        kept = segment->GetFrameDefTree();
    }
    EXPECT_EQ("m_pSegment != NULL",
              KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { kept->GetSegment(); })));
}

} // namespace
