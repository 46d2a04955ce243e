#include "KelmarDef_TestSupport.h"
#include "model/KelmarDef_SegmentImpl.h"

#include <KelmarDef_ColumnDefs.h>
#include <KelmarDef_CompoundTitle.h>
#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_FrameDef.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_PathPanelMaskParser.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_View.h>
#include <KelmarDef_VirtualIndexTerm.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

SegmentPtr Segment(const std::u16string& id)
{
    const SegmentPtr segment = CreateSegment(false);
    segment->SetID(S(id));
    return segment;
}

// A reference with the foreign key `id` (the first field) and the further fields.
ReferencePtr Ref(const std::u16string& id, std::vector<std::u16string> fields = {})
{
    const ReferencePtr reference = Reference::Create(false);
    if (!id.empty()) {
        reference->SetFieldSource(S(id), S(u"KEY"));
        reference->SetForeignKey(S(id));
    }
    for (const auto& field : fields)
        reference->SetFieldSource(S(field), S(u"SRC"));
    return reference;
}

// The reference the field names, "" for none.
const Reference* ByField(const SegmentPtr& segment, const std::u16string& tag)
{
    ReferencePtrC found;
    const bool result = std::as_const(*segment).FindReferenceByFieldTagID(S(tag), found);
    EXPECT_EQ(result, !found.IsNull());
    return found.Get();
}

const Reference* ByID(const SegmentPtr& segment, const std::u16string& id)
{
    ReferencePtr found;
    segment->FindReference(S(id), found);
    return found.Get();
}

TEST(SegmentReferences, FoundByIDIgnoringCaseAndByFieldExactly)
{
    const SegmentPtr segment = Segment(u"S");
    const ReferencePtr first = Ref(u"K", {u"A", u"B"});
    const ReferencePtr second = Ref(u"k", {u"B"});
    segment->AddReference(first);
    segment->AddReference(second);
    EXPECT_EQ(segment.Get(), std::as_const(*first).GetSegment().Get());

    std::vector<const Reference*> listed;
    for (auto it = segment->GetReferencesIterator(); !it.AtEnd(); it.Next())
        listed.push_back(it.c_At().Get());
    EXPECT_EQ((std::vector<const Reference*>{first.Get(), second.Get()}), listed);
    EXPECT_EQ(first.Get(), ByID(segment, u"k")); // the table keeps the first
    EXPECT_EQ(first.Get(), ByField(segment, u"A"));
    EXPECT_EQ(first.Get(), ByField(segment, u"B")); // names the ID "k", found ignoring case
    EXPECT_EQ(nullptr, ByField(segment, u"a"));
    EXPECT_EQ(nullptr, ByID(segment, u"X"));
}

TEST(SegmentReferences, RemovalsActOnTheVeryReference)
{
    const SegmentPtr segment = Segment(u"S");
    const ReferencePtr a = Ref(u"A", {u"F", u"G"});
    const ReferencePtr b = Ref(u"B", {u"F"});
    const ReferencePtr twin = Ref(u"a", {u"H"});
    segment->AddReference(a);
    segment->AddReference(b);
    segment->AddReference(twin);
    EXPECT_EQ(b.Get(), ByField(segment, u"F")); // the later reference wins

    // A reference the segment does not hold changes nothing.
    const ReferencePtr stranger = Ref(u"B", {u"F"});
    segment->RemoveReference(stranger);
    EXPECT_EQ(b.Get(), ByID(segment, u"B"));
    EXPECT_EQ(b.Get(), ByField(segment, u"F"));

    // B's entries go; A, which also names F, takes the field again.
    segment->RemoveReference(b);
    EXPECT_EQ(nullptr, ByID(segment, u"B"));
    EXPECT_EQ(a.Get(), ByField(segment, u"F"));
    EXPECT_TRUE(std::as_const(*b).GetSegment().IsNull());

    // A's table entry passes to the twin with its ID in other case.
    segment->RemoveReference(a);
    EXPECT_EQ(twin.Get(), ByID(segment, u"A"));
    EXPECT_EQ(nullptr, ByField(segment, u"F"));
    EXPECT_EQ(nullptr, ByField(segment, u"G"));
    EXPECT_EQ(twin.Get(), ByField(segment, u"H"));
    EXPECT_EQ(segment.Get(), std::as_const(*twin).GetSegment().Get());
}

TEST(SegmentReferences, Preconditions)
{
    const SegmentPtr segment = Segment(u"S");
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] {
                                     segment->AddReference(ReferencePtr());
                                 }).find("!pReference.IsEmpty()"));
    const ReferencePtr keyless = Ref(u"", {u"F"});
    segment->AddReference(keyless);
    EXPECT_EQ("!strReferenceID.IsEmpty()",
              KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { ByField(segment, u"F"); })));
}

TEST(SegmentReferences, ASegmentGoingAwayLeavesNoBackPointer)
{
    const ReferencePtr reference = Ref(u"K");
    Segment(u"S")->AddReference(reference);
    EXPECT_TRUE(std::as_const(*reference).GetSegment().IsNull());
}

TEST(SegmentReferences, FieldDefinitionsFindTheirReference)
{
    const SegmentPtr segment = Segment(u"S");
    const auto field = [&](const std::u16string& tagID, const FieldDefPtr& parent) {
        const FieldDefPtr f = FieldDef::Create(false);
        const TagPtr tag = CreateTag(false);
        tag->SetID(S(tagID));
        f->SetTag(tag);
        f->SetDisplayType(dtReference);
        if (parent.IsNull())
            segment->AddFieldDef(f);
        else
            parent->AddChild(f);
        return f;
    };
    const FieldDefPtr group = field(u"G", FieldDefPtr());
    const FieldDefPtr key = field(u"K", group);
    const FieldDefPtr data = field(u"D", group);
    const FieldDefPtr loose = field(u"L", FieldDefPtr());
    const FieldDefPtr plain = field(u"P", FieldDefPtr());
    plain->SetDisplayType(dtEdit);
    const ReferencePtr reference = Ref(u"G.K", {u"G.D", u"P"});
    segment->AddReference(reference);

    const struct
    {
        const FieldDefPtr& field;
        bool isKey, isData;
        const Reference* reference;
    } cases[] = {
        {key, true, false, reference.Get()},
        {data, false, true, reference.Get()},
        {plain, false, false, nullptr}, // not a reference field, though the reference names it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.isKey, c.field->IsReferenceKey());
        EXPECT_EQ(c.isData, c.field->IsReferenceData());
        EXPECT_EQ(c.reference, c.field->GetReference().Get());
        EXPECT_EQ(c.reference, std::as_const(*c.field).GetReference().Get());
    }
    EXPECT_EQ("!pRef.IsEmpty()",
              KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { loose->GetReference(); })));
    const FieldDefPtr detached = FieldDef::Create(false);
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { detached->IsReferenceKey(); }).find("ISegment"));
}

TEST(SegmentReferences, WrittenAfterTheVirtualIndexTerms)
{
    const SegmentPtr segment = Segment(u"S");
    segment->AddReference(Ref(u"K"));
    const IndexSectionPtr section = IndexSection::Create(false);
    section->SetID(S(u"X"));
    const VirtualIndexTermPtr term = VirtualIndexTerm::Create(false);
    term->SetIndexSection(section.Get());
    segment->AttachVirtualIndexTerm(term);
    EXPECT_EQ("<kx:Segment ID=\"S\">\r\n"
              "  <kx:VirtualIndexTerms>\r\n"
              "    <kx:VirtualIndexTerm Section=\"X\"/>\r\n"
              "  </kx:VirtualIndexTerms>\r\n"
              "  <kx:References>\r\n"
              "    <kx:Reference SourceType=\"Document\" SourceDocumentDef=\"\" Relevance=\"Data\">\r\n"
              "      <kx:FieldDefRef Tag=\"K\" Source=\"KEY\" ForeignKey=\"true\"/>\r\n"
              "    </kx:Reference>\r\n"
              "  </kx:References>\r\n"
              "</kx:Segment>",
              Written(*segment));
}

FieldDefPtr Field(const std::u16string& tagID)
{
    const FieldDefPtr field = FieldDef::Create(false);
    const TagPtr tag = CreateTag(false);
    tag->SetID(S(tagID));
    field->SetTag(tag);
    return field;
}

TEST(SegmentMembers, ParagraphDefinitionsOnePerIDIgnoringCase)
{
    const SegmentPtr segment = Segment(u"S");
    const IParagraphDefPtr first = CreateParagraph(false, Field(u"Para"));
    const IParagraphDefPtr second = CreateParagraph(false, Field(u"PARA"));
    const IParagraphDefPtr other = CreateParagraph(false, Field(u"Other"));
    segment->AddParagraphDef(first);
    segment->AddParagraphDef(second); // its ID is present: not added
    segment->AddParagraphDef(other);
    EXPECT_EQ(2, segment->GetParagraphDefCount());
    std::vector<const IParagraphDef*> listed;
    for (auto it = segment->GetParagraphDefsIterator(); !it.AtEnd(); it.Next())
        listed.push_back(it.c_At().Get());
    EXPECT_EQ((std::vector<const IParagraphDef*>{first.Get(), other.Get()}), listed);
    IParagraphDefPtrC found;
    ASSERT_TRUE(std::as_const(*segment).FindParagraphDef(S(u"para"), found));
    EXPECT_EQ(first.Get(), found.Get());
    IParagraphDefPtr missing;
    EXPECT_FALSE(segment->FindParagraphDef(S(u"None"), missing));
    EXPECT_TRUE(missing.IsNull());
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] {
                                     segment->AddParagraphDef(IParagraphDefPtr());
                                 }).find("!pParagraphDef.IsEmpty()"));
}

TEST(SegmentMembers, PathPanelMasksOnePerLanguage)
{
    const SegmentPtr segment = Segment(u"S");
    SegmentImpl* impl = static_cast<SegmentImpl*>(segment.Get());
    const auto mask = [](const char16_t* text) {
        PathPanelMask::ExpressionPtr tree;
        PathPanelMask::Parser().Run(S(text), tree);
        return tree;
    };
    const PathPanelMask::ExpressionPtr german = mask(u"'de'");
    impl->SetPathPanelMask(0x409, mask(u"'en'"));
    impl->SetPathPanelMask(0x407, mask(u"'old'"));
    impl->SetPathPanelMask(0x407, german);
    EXPECT_EQ(2, segment->GetPathPanelMaskCount());
    EXPECT_EQ(german.Get(), segment->GetPathPanelMask(0x407).Get());
    EXPECT_TRUE(segment->GetPathPanelMask(0x40C).IsNull());
    std::vector<unsigned long> languages;
    for (auto it = segment->GetPathPanelMasksIterator(); !it.AtEnd(); it.Next())
        languages.push_back(it.c_At().first);
    EXPECT_EQ((std::vector<unsigned long>{0x407, 0x409}), languages);
    impl->SetPathPanelMask(0x409, PathPanelMask::ExpressionPtr());
    EXPECT_EQ(1, segment->GetPathPanelMaskCount());
}

TEST(SegmentMembers, ColumnGroupsFallBackToDefault)
{
    const SegmentPtr segment = Segment(u"S");
    Holdwell::AutoPtrC<ColumnDefGroup> found;
    EXPECT_FALSE(segment->FindColumnDefGroup(S(u"Grid"), found));
    const ColumnDefGroupPtr fallback = ColumnDefGroup::Create(S(u"Default"), false, S(u""));
    const ColumnDefGroupPtr grid = ColumnDefGroup::Create(S(u"Grid"), false, S(u""));
    segment->SetColumnDefGroup(S(u"Default"), fallback);
    segment->SetColumnDefGroup(S(u"Grid"), grid);
    const struct
    {
        const char16_t* name;
        const ColumnDefGroup* group;
    } cases[] = {{u"Grid", grid.Get()}, {u"grid", fallback.Get()}, {u"Other", fallback.Get()}};
    for (const auto& c : cases) {
        EXPECT_TRUE(segment->FindColumnDefGroup(S(c.name), found));
        EXPECT_EQ(c.group, found.Get());
    }
    EXPECT_TRUE(segment->GetColumnDefGroup(S(u"Other")).IsNull()); // no fall-back here

    // A block definition asks its segment with the same fall-back.
    const Holdwell::CoPtr<IBlockDef> block = CreateBlockDef(false);
    block->SetSegment(segment);
    EXPECT_TRUE(block->FindColumnDefGroup(u"Other", found));
    EXPECT_EQ(fallback.Get(), found.Get());
    EXPECT_TRUE(block->FindColumnDefGroup(u"Grid", found));
    EXPECT_EQ(grid.Get(), found.Get());
    block->SetSegment(Segment(u"Bare"));
    EXPECT_FALSE(block->FindColumnDefGroup(u"Grid", found));
    EXPECT_TRUE(found.IsNull());
}

// The view FindView gives, "" for none.
std::u16string Found(const SegmentPtr& segment, const std::u16string& id, bool exact)
{
    ViewPtrC view;
    const bool result = std::as_const(*segment).FindView(S(id), view, exact);
    EXPECT_EQ(result, !view.IsNull());
    return view.IsNull() ? u"" : Wide(view->GetID());
}

TEST(SegmentMembers, ViewsFallBackFromExtendedToStandardToShort)
{
    const SegmentPtr shortOnly = Segment(u"A");
    shortOnly->AddView(View::Create(S(u"Short"), false));
    const SegmentPtr standardOnly = Segment(u"B");
    standardOnly->AddView(View::Create(S(u"Standard"), false));
    const struct
    {
        const SegmentPtr& segment;
        std::u16string id;
        bool exact;
        std::u16string found;
    } cases[] = {
        {shortOnly, u"Extended", false, u"Short"},
        {shortOnly, u"Extended", true, u""},
        {shortOnly, u"Standard", false, u"Short"},
        {shortOnly, u"SHORT", true, u"Short"},   // the table ignores case
        {standardOnly, u"extended", false, u""}, // the fall-back does not
        {standardOnly, u"Extended", false, u"Standard"},
        {standardOnly, u"Short", false, u""}, // no fall-back below the short view
        {standardOnly, u"Compressed", false, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.found, Found(c.segment, c.id, c.exact))
            << std::string(c.id.begin(), c.id.end()) << " exact " << c.exact;
}

TEST(SegmentMembers, RemovingAViewUncoversTheNextOfItsID)
{
    const SegmentPtr segment = Segment(u"S");
    const ViewPtr first = View::Create(S(u"Short"), false);
    const ViewPtr second = View::Create(S(u"SHORT"), false);
    segment->AddView(first);
    segment->AddView(second);
    EXPECT_EQ(2, segment->GetViewCount());
    ViewPtr found;
    ASSERT_TRUE(segment->FindView(S(u"short"), found, true));
    EXPECT_EQ(first.Get(), found.Get());
    segment->RemoveView(second);
    ASSERT_TRUE(segment->FindView(S(u"short"), found, true));
    EXPECT_EQ(first.Get(), found.Get());
    segment->AddView(second);
    segment->RemoveView(first);
    ASSERT_TRUE(segment->FindView(S(u"short"), found, true));
    EXPECT_EQ(second.Get(), found.Get());
}

TEST(SegmentMembers, FieldsBelongToTheViewTheFallBackFinds)
{
    const SegmentPtr segment = Segment(u"S");
    const FieldDefPtr shown = Field(u"A");
    const FieldDefPtr hidden = Field(u"B");
    segment->AddFieldDef(shown);
    segment->AddFieldDef(hidden);
    const ViewPtr view = View::Create(S(u"Short"), false);
    view->AddFieldDef(shown);
    segment->AddView(view);
    const struct
    {
        const FieldDefPtr& field;
        std::u16string view;
        bool belongs;
    } cases[] = {
        {hidden, u"", true},          {hidden, u"All Fields", true}, {shown, u"Extended", true},
        {hidden, u"Extended", false}, {shown, u"extended", false},   {shown, u"Missing", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.belongs, c.field->BelongsToFormat(S(c.view)))
            << std::string(c.view.begin(), c.view.end());
}

// One segment with a child of every kind writes them in the format's order, and an
// outside XML reader reads the whole text.
TEST(SegmentMembers, WritesEveryKindOfChildInOrder)
{
    const SegmentPtr segment = Segment(u"Series");
    segment->SetDisplayLabel(0x409, S(u"Series"));
    segment->SetDisplayLabel(0x407, S(u"Serie \"<&>\""));
    segment->SetColumnDefGroup(S(u"Default"), ColumnDefGroup::Create(S(u"Default"), false, S(u"")));
    const FieldDefPtr field = Field(u"Title");
    segment->AddFieldDef(field);
    PathPanelMask::ExpressionPtr mask;
    PathPanelMask::Parser().Run(S(u"'Series: ' & Field(Title)"), mask);
    static_cast<SegmentImpl*>(segment.Get())->SetPathPanelMask(0x409, mask);
    segment->CreateCompoundTitle(0x409)->SetMask(mask);
    const IndexSectionPtr section = IndexSection::Create(false);
    section->SetID(S(u"Titles"));
    const VirtualIndexTermPtr term = VirtualIndexTerm::Create(false);
    term->SetIndexSection(section.Get());
    term->SetPrimaryFieldTagID(S(u"Title"));
    term->SetTrimSymbol(u' ');
    term->SetPathPanelExpression(mask);
    segment->AttachVirtualIndexTerm(term);
    segment->AddReference(Ref(u"Title"));
    const ReferencePtr broken = Ref(u"Other");
    broken->SetBreakageMessage(S(u"Duplicate -- reference"));
    segment->AddReference(broken);
    const Holdwell::AutoPtr<FrameDef> frame = FrameDef::Create(false);
    frame->SetID(S(u"Main"));
    frame->SetFileName(S(u"main.frm"));
    segment->AddFrameDef(frame);
    const FrameDefConditionalGroup::Ptr group = FrameDefConditionalGroup::Create(false);
    group->SetCondition(S(u"Title eq 'x'"));
    group->SetExpectedResult(true);
    const Holdwell::AutoPtr<FrameDef> special = FrameDef::Create(false);
    special->SetID(S(u"Special"));
    group->AddFrameDef(special);
    segment->AddFrameDefConditionalGroup(group);
    const ViewPtr view = View::Create(S(u"Short"), false);
    view->AddFieldDef(field);
    segment->AddView(view);
    const FieldDefPtr paragraphField = Field(u"Para");
    segment->AddFieldDef(paragraphField);
    const IParagraphDefPtr paragraph = CreateParagraph(false, paragraphField);
    paragraph->AddView(view);
    segment->AddParagraphDef(paragraph);

    const std::string xml = "<r xmlns:kx=\"urn:kx\">" + Written(*segment) + "</r>";
    const KelmarTest::TemporaryFolder folder("kelmardef-segment");
    const std::string file = folder.Path("segment.xml").string();
    KelmarTest::WriteFile(file, xml);
    const std::string command =
        "python3 -c \"import sys, xml.etree.ElementTree as E; s = E.parse(sys.argv[1]).getroot()[0]; "
        "n = lambda e: e.tag.split('}')[1]; "
        "sys.stdout.write(' '.join(n(c) for c in s) + '|' + str(len(list(s.iter()))) + '|' + "
        "s[0].get('Value') + '|' + repr(s.find('{urn:kx}VirtualIndexTerms')[0].get('TrimSymbol')))\" " +
        file;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    char buffer[1024] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    EXPECT_EQ(
        "DisplayLabel DisplayLabel GridColumnDefs FieldDefs CompoundTitles PathPanelMask VirtualIndexTerms "
        "FrameDefs References Views Paragraphs|37|Serie \"<&>\"|' '",
        std::string(buffer, n))
        << xml;
}

} // namespace
