#include "kelmardoc_PersistSupport.h"

#include <kelmardoc_dynamicview.h>

namespace KelmarDocTest {
namespace {

using KelmarDoc::DynamicView;
using KelmarDoc::DynamicViewPtr;

struct ViewCase
{
    const char16_t* view;
    const char16_t* tag; // of the root block; "G" a group of M and N
    bool filled;
    bool showAllNonEmpty; // the document service's setting
    bool shown;
};

// The segment's views: Standard {TITEL}, Extended {TITEL, NOTE}, Mine {NOTE, P};
// P is a paragraph.
TEST_F(PersistFixture, AViewShowsAFieldByItsKindTheListAndTheServicesSetting)
{
    const ViewCase cases[] = {
        // every field but paragraphs, whatever their values
        {u"All Fields", u"NOTE", false, false, true},
        {u"All Fields", u"P", true, true, false},
        // the non-empty fields; a group of empty members is empty
        {u"Compressed", u"NOTE", false, false, false},
        {u"Compressed", u"NOTE", true, false, true},
        {u"Compressed", u"G", false, false, false},
        {u"Compressed", u"G", true, false, true},
        {u"Hierarchisch", u"NOTE", true, false, true},
        // listed fields, and the non-empty ones only with the setting
        {u"Standard", u"TITEL", false, false, true},
        {u"Standard", u"NOTE", true, false, false},
        {u"Standard", u"NOTE", true, true, true},
        {u"Standard", u"NOTE", false, true, false},
        {u"Extended", u"NOTE", false, false, true},
        {u"Extended", u"P", true, true, true},
        // a custom view shows its list alone, a listed paragraph too
        {u"Mine", u"P", false, false, true},
        {u"Mine", u"TITEL", true, true, false},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(Text(String(c.view)) + " " + Text(String(c.tag)) + (c.filled ? " filled" : " empty") +
                     (c.showAllNonEmpty ? " all-non-empty" : ""));
        Store().SetShowAllNonEmptyFieldsInViews(c.showAllNonEmpty);
        const PersistentDocumentPtr document = NewFonds(1, u"");
        const BlockPtr root = document->GetRootBlock();
        FieldPtr field;
        const String tag(c.tag);
        if (tag == u"G") {
            root->FindChildField(String(u"G"), field, true);
            FieldPtr member;
            field->FindChildField(String(u"M"), member, true);
            if (c.filled)
                member->SetValue(String(u"m"));
        } else {
            root->FindChildField(tag, field, true);
            if (c.filled)
                field->SetValue(String(u"value"));
        }
        const DynamicViewPtr view = DynamicView::CreateView(KelmarDoc::BlockPtrC(root), String(c.view));
        EXPECT_EQ(view->Contains(KelmarDoc::FieldPtrC(field)), c.shown);
        EXPECT_EQ(view->ContainsField_(*field), c.shown);
        EXPECT_EQ(view->Contains(KelmarDoc::BlockPtrC(root), field->GetFieldDef()), c.shown);
        EXPECT_EQ(view->ContainsDef_(KelmarDoc::BlockPtrC(root), *field->GetFieldDef()), c.shown);
    }
}

TEST_F(PersistFixture, MergingKeepsOneDefinitionPerTag)
{
    const PersistentDocumentPtr document = NewFonds(1);
    const DynamicViewPtr view =
        DynamicView::CreateView(KelmarDoc::BlockPtrC(document->GetRootBlock()), String(u"Mine"));
    view->Merge(String(u"Theirs"));
    view->Merge(String(u"Mine"));
    Log tags;
    for (auto it = view->GetFieldDefs(); !it.AtEnd(); it.Next())
        tags.push_back(Text(it.c_At()->GetTagID()));
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (Log{"NOTE", "P", "TITEL"}));
    EXPECT_EQ(view->GetType(), DynamicView::vtCustom);
}

// The segment looks views up regardless of case: on UNIT "standard" finds the
// Standard view, as a custom one; CHECKED has no views at all.
TEST_F(PersistFixture, AnIdDifferingFromAKindInCaseIsACustomViewThatMustExist)
{
    const PersistentDocumentPtr fonds = NewFonds(1);
    const DynamicViewPtr view =
        DynamicView::CreateView(KelmarDoc::BlockPtrC(fonds->GetRootBlock()), String(u"standard"));
    EXPECT_EQ(view->GetType(), DynamicView::vtCustom);

    const PersistentDocumentPtr checked = session->CreateDocument(Def(u"PRUEF"), Key(u"PRUEF", 1));
    const KelmarDoc::BlockPtrC root = checked->GetRootBlock();
    EXPECT_EQ(RaisedText([&] { DynamicView::CreateView(root, String(u"standard")); }),
              "Could not find any View with ID='standard' in Segment 'CHECKED'");
    EXPECT_EQ(AssertedCondition(RaisedText([] { DynamicView view(DynamicView::vtCustom); })),
              "m_Type != vtCustom");
}

} // namespace
} // namespace KelmarDocTest
