// The document's items: kinds, paragraph flags, offsets, tags and their ownership,
// checkpoints, breaks, the two text widths, deleting and the selection's text.
#include "richview_fixture.h"

#include <Faulter_Errors.h>

#include <cstring>
#include <vector>

namespace RichViewTest {
namespace {

using DocumentTest = RichViewFixture;

// One row holds all that these tests compare about an item. The defaulted comparison lets a whole
// document be checked against a list in one EXPECT_EQ.
struct ItemRow
{
    int style;
    int para;
    bool paraStart;
    bool fromNewLine;
    int before;
    int after;
    std::string text;
    bool operator==(const ItemRow&) const = default;
};

// GoogleTest finds this operator through the namespace of ItemRow and prints readable rows when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const ItemRow& r)
{
    return out << "{" << r.style << ", " << r.para << ", " << r.paraStart << ", " << r.fromNewLine << ", "
               << r.before << ", " << r.after << ", \"" << r.text << "\"}";
}

std::vector<ItemRow> Rows(const TCustomRichView* rv)
{
    std::vector<ItemRow> rows;
    for (int i = 0; i < rv->ItemCount(); ++i)
        rows.push_back({rv->GetItemStyle(i), rv->GetItemPara(i), rv->IsParaStart(i), rv->IsFromNewLine(i),
                        rv->GetOffsBeforeItem(i), rv->GetOffsAfterItem(i), Str(rv->GetItemText(i))});
    return rows;
}

TEST_F(DocumentTest, ItemsOfTheThreeParagraphs)
{
    BuildThreeParagraphs();
    EXPECT_EQ(rv_->ItemCount(), 5);
    EXPECT_EQ(rv_->LineCount(), 5);
    // A text item of two characters has offsets 1 to 3, the gaps before, between and after them.
    // The list marker is an item too, with offsets 0 and 1 and no text. The item "g" behind it
    // continues the marker's paragraph.
    EXPECT_EQ(Rows(rv_), (std::vector<ItemRow>{{0, 0, true, true, 1, 3, "ab"},
                                               {0, 0, true, true, 1, 3, "cd"},
                                               {1, 0, false, false, 1, 3, "ef"},
                                               {rvsListMarker, 0, true, true, 0, 1, ""},
                                               {0, 0, false, false, 1, 2, "g"}}));
    // The starting values differ from the expected ones, which shows that each output is really
    // written.
    int listNo = -1, level = -1, startFrom = -1;
    bool useStartFrom = true;
    // Asked about item 4, the call returns 3, the index of the marker in its paragraph. For item
    // 2, whose paragraph has no marker, it returns -1.
    EXPECT_EQ(rv_->GetListMarkerInfo(4, listNo, level, startFrom, useStartFrom), 3);
    EXPECT_EQ(std::vector<int>({listNo, level, startFrom, useStartFrom}), std::vector<int>({0, 0, 1, 0}));
    EXPECT_EQ(rv_->GetListMarkerInfo(2, listNo, level, startFrom, useStartFrom), -1);

    for (const auto& call : std::vector<std::function<void()>>{
             [&] { rv_->GetItemTag(7); }, [&] { rv_->GetItemStyle(7); }, [&] { rv_->SetItemText(7, "x"); }})
        EXPECT_EQ(Raised(call), "Item index out of bounds (7)");
    EXPECT_EQ(Raised([&] { rv_->AddNL("x", 5, 0); }), "Style index out of bounds (5)");
    // A bad paragraph number is reported with the same wording as a bad text style.
    EXPECT_EQ(Raised([&] { rv_->AddNL("x", 0, 3); }), "Style index out of bounds (3)");
    EXPECT_EQ(rv_->ItemCount(), 5);

    // Item 0 always begins a paragraph, even when it continues one; an empty text
    // item has the one offset 1.
    rv_->Clear();
    rv_->AddNL("", 0, -1);
    EXPECT_EQ(Rows(rv_), (std::vector<ItemRow>{{0, 0, true, true, 1, 1, ""}}));
}

// Without a sheet there is nothing to check style numbers against, so adding throws and must leave
// the document empty.
TEST(DocumentWithoutSheet, BuildingIsAProgrammingError)
{
    Vcl::TOwnedPtr<TCustomRichView> rv = Vcl::CreateOwned<TCustomRichView>(nullptr);
    EXPECT_THROW(rv->AddNL("x", 0, 0), Faulter::InformativeException);
    EXPECT_EQ(rv->ItemCount(), 0);
}

// With string tags the document owns each tag: it frees the string when the tag is replaced or its
// item deleted, and gives copied items strings of their own.
TEST_F(DocumentTest, OwnedTagsAreTakenOverFreedAndCopied)
{
    BuildThreeParagraphs();
    const TRVTag tag = rv_->GetItemTag(2);
    EXPECT_EQ(tag, reinterpret_cast<TRVTag>(linkTag_));
    EXPECT_STREQ(reinterpret_cast<const char*>(tag), "http://a.example/");

    // A copy has a string of its own; the address sanitizer catches a shared one
    // (double free) and a lost one (leak) when both documents go.
    TCustomRichView* copy = Vcl::Create<TCustomRichView>(form_.get());
    // The sheet and the tag mode have to be in place before AppendFrom, since the copied items
    // refer to style numbers and carry string tags.
    copy->SetStyle(sheet_);
    copy->SetOptions(rv_->Options());
    copy->AppendFrom(rv_);
    ASSERT_EQ(copy->ItemCount(), 5);
    EXPECT_NE(copy->GetItemTag(2), tag);
    EXPECT_STREQ(reinterpret_cast<const char*>(copy->GetItemTag(2)), "http://a.example/");

    rv_->SetItemTag(2, 0); // frees linkTag_
    EXPECT_EQ(rv_->GetItemTag(2), 0);
    rv_->SetItemTag(1, reinterpret_cast<TRVTag>(Vcl::StrNew("one")));
    rv_->SetItemTag(1, reinterpret_cast<TRVTag>(Vcl::StrNew("two"))); // frees "one"
    EXPECT_STREQ(reinterpret_cast<const char*>(rv_->GetItemTag(1)), "two");
    // Setting the same pointer again must not free it first, or the item would keep a dangling
    // string.
    rv_->SetItemTag(1, rv_->GetItemTag(1)); // the same string stays
    EXPECT_STREQ(reinterpret_cast<const char*>(rv_->GetItemTag(1)), "two");
    rv_->DeleteItems(1, 1); // frees "two"

    // Numbers are never freed.
    Vcl::TOwnedPtr<TCustomRichView> numbers = Vcl::CreateOwned<TCustomRichView>(nullptr);
    numbers->SetStyle(sheet_);
    // This document does not have the string option set, so the tag is a bare number. Treating
    // 12345 as a pointer would crash on the copy or the free.
    numbers->AddNLTag("n", 0, 0, 12345);
    EXPECT_EQ(numbers->GetItemTag(0), 12345);
}

// Switching the mode would turn owned strings into plain numbers, or numbers into pointers to be
// freed. It is therefore refused while an item has a tag, and the options stay unchanged. Once the
// last tag is cleared, the change goes through although the items are still there.
TEST_F(DocumentTest, TagModeChangesOnlyWithoutTags)
{
    BuildThreeParagraphs();
    const TRVOptions pchars = rv_->Options();
    EXPECT_EQ(Raised([&] { rv_->SetOptions(pchars - TRVOptions{rvoTagsArePChars}); }),
              "Cannot change tag mode of a non-empty document");
    EXPECT_EQ(rv_->Options(), pchars);
    EXPECT_STREQ(reinterpret_cast<const char*>(rv_->GetItemTag(2)), "http://a.example/");

    rv_->SetItemTag(2, 0);
    EXPECT_EQ(Raised([&] { rv_->SetOptions(pchars - TRVOptions{rvoTagsArePChars}); }), "returned");
    EXPECT_FALSE(rv_->Options().Contains(rvoTagsArePChars));
}

// Follows one handle through three stages: pending with no item, attached to the next item added,
// and detached after that item is deleted.
TEST_F(DocumentTest, CheckpointsFollowTheirItems)
{
    rv_->AddNL("a", 0, 0);
    rv_->AddNamedCheckpoint("$temp1A");
    TCheckpointData pending = rv_->FindCheckpointByName("$temp1A");
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(rv_->GetCheckpointItemNo(pending), -1);
    // The pending checkpoint goes to the new item and keeps its handle, so pointers taken earlier
    // still work.
    rv_->AddNL("x", 0, 0);
    EXPECT_EQ(rv_->FindCheckpointByName("$temp1A"), pending);
    EXPECT_EQ(rv_->GetCheckpointItemNo(pending), 1);
    EXPECT_EQ(rv_->GetItemCheckpoint(1), pending);
    EXPECT_EQ(rv_->GetItemCheckpoint(0), nullptr);
    // Names are compared with regard to case.
    EXPECT_EQ(rv_->FindCheckpointByName("$TEMP1A"), nullptr);

    rv_->SetCheckpointInfo(0, reinterpret_cast<TRVTag>(Vcl::StrNew("t")), "first", true);
    TRVTag tag = 0;
    AnsiString name;
    bool raiseEvent = false;
    rv_->GetCheckpointInfo(rv_->FindCheckpointByName("first"), tag, name, raiseEvent);
    EXPECT_STREQ(reinterpret_cast<const char*>(tag), "t");
    EXPECT_EQ(Str(name), "first");
    EXPECT_TRUE(raiseEvent);

    rv_->DeleteItems(1, 1);
    // The handle may still be asked after its item is gone and answers -1, but a search by name no
    // longer finds it.
    EXPECT_EQ(rv_->GetCheckpointItemNo(pending), -1);
    EXPECT_EQ(rv_->FindCheckpointByName("$temp1A"), nullptr);
    rv_->RemoveCheckpoint(0);
    EXPECT_EQ(rv_->FindCheckpointByName("first"), nullptr);
}

TEST_F(DocumentTest, BreaksAndDeleteProtection)
{
    rv_->AddNL("a", 0, 0);
    rv_->AddBreakEx(1, rvbsLine, 0xC0C0C0);
    // Asks to continue the paragraph, yet the item starts a new one because a break precedes it.
    rv_->AddNL("b", 0, -1);
    int width = 0;
    TRVBreakStyle style = rvbs3d;
    TColor color = 0;
    ASSERT_TRUE(rv_->GetBreakInfo(1, width, style, color));
    EXPECT_EQ(rv_->GetItemStyle(1), rvsBreak);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(style, rvbsLine);
    EXPECT_EQ(color, 0xC0C0C0);
    EXPECT_FALSE(rv_->GetBreakInfo(0, width, style, color));
    // A break stands in a paragraph of its own.
    EXPECT_TRUE(rv_->IsParaStart(1));
    EXPECT_TRUE(rv_->IsParaStart(2));

    int value = 0;
    ASSERT_TRUE(rv_->SetItemExtraIntProperty(1, rvepDeleteProtect, 1));
    ASSERT_TRUE(rv_->GetItemExtraIntProperty(1, rvepDeleteProtect, value));
    EXPECT_EQ(value, 1);
    // An unknown property makes the call return false instead of giving a value.
    EXPECT_FALSE(rv_->GetItemExtraIntProperty(1, rvepUnknown, value));

    // The range covers all three items, but the protected break is skipped while those on both
    // sides of it go.
    rv_->DeleteItems(0, 3);
    ASSERT_EQ(rv_->ItemCount(), 1);
    EXPECT_EQ(rv_->GetItemStyle(0), rvsBreak);
    EXPECT_TRUE(rv_->IsParaStart(0));
}

// Whatever is left of a paragraph must still begin with a paragraph start, even when the deleted
// range ends inside it.
TEST_F(DocumentTest, DeletingKeepsParagraphsWhole)
{
    // A second paragraph style makes it visible which paragraph a remaining item ends up in.
    sheet_->ParaStyles()->Add(); // 1
    rv_->AddNL("a", 0, 0);
    rv_->AddNL("b", 0, 1);
    rv_->AddNL("c", 0, -1);
    rv_->AddNL("d", 0, 0);
    rv_->AddNL("e", 0, -1);

    // "c" belonged to the paragraph of "b", which has style 1. After the deletion it shows style
    // 0, so it took the start and style of "a" and not those of its own paragraph.
    rv_->DeleteItems(0, 2); // "c" takes over the start of "a"
    EXPECT_EQ(Rows(rv_), (std::vector<ItemRow>{{0, 0, true, true, 1, 2, "c"},
                                               {0, 0, true, true, 1, 2, "d"},
                                               {0, 0, false, false, 1, 2, "e"}}));
    // Item 2 is "e", in the middle of its paragraph, yet "d" goes as well because whole paragraphs
    // are deleted.
    rv_->DeleteParas(2, 2);
    EXPECT_EQ(Rows(rv_), (std::vector<ItemRow>{{0, 0, true, true, 1, 2, "c"}}));
    // A count that reaches past the end stops at the last item.
    rv_->DeleteItems(0, 10);
    EXPECT_EQ(rv_->ItemCount(), 0);
}

// The text style decides how characters are stored. Style 0 is ANSI and turns the Cyrillic letter
// into a question mark for good, while Unicode style 2 keeps it and loses it only when read as
// ANSI.
TEST_F(DocumentTest, TextKeepsTheWidthOfItsStyle)
{
    TFontInfo* unicode = sheet_->TextStyles()->Add(); // 2
    unicode->SetUnicode(true);
    rv_->AddNL("Z\xFCrich", 0, 0);
    rv_->AddNLW(u"\u0416", 2, 0);
    rv_->AddNLW(u"\u0416x", 0, 0);
    EXPECT_EQ(Str(rv_->GetItemTextW(0)), u"Z\u00FCrich");
    EXPECT_EQ(Str(rv_->GetItemText(1)), "?");
    EXPECT_EQ(Str(rv_->GetItemTextW(1)), u"\u0416");
    EXPECT_EQ(Str(rv_->GetItemTextW(2)), u"?x");
    rv_->SetItemTextW(1, u"\u0416\u0417");
    // Offsets count characters, not bytes: two letters put the last offset at 3.
    EXPECT_EQ(rv_->GetOffsAfterItem(1), 3);

    rv_->Clear();
    // CRLF, LF and CR each end one line, so the pair does not produce an empty item.
    rv_->AddTextNL("a\r\nb\nc\rd", 0, 0, 0);
    EXPECT_EQ(Rows(rv_), (std::vector<ItemRow>{{0, 0, true, true, 1, 2, "a"},
                                               {0, 0, true, true, 1, 2, "b"},
                                               {0, 0, true, true, 1, 2, "c"},
                                               {0, 0, true, true, 1, 2, "d"}}));
}

TEST_F(DocumentTest, SelectionAndItsText)
{
    // An empty document has no position to report, so all four bounds are -1.
    EXPECT_EQ(std::vector<int>(4, -1), ([&] {
                  std::vector<int> b(4);
                  rv_->GetSelectionBounds(b[0], b[1], b[2], b[3], true);
                  return b;
              }()));
    BuildThreeParagraphs();
    int selects = 0;
    struct Counter : Vcl::TObject
    {
        int* count;
        void Selected(Vcl::TObject*) { ++*count; }
    } counter;
    counter.count = &selects;
    rv_->OnSelect = Vcl::TNotifyEvent(&counter, &Counter::Selected);

    rv_->SelectAll();
    EXPECT_EQ(selects, 1);
    EXPECT_TRUE(rv_->SelectionExists());
    // Paragraphs are joined with CRLF, while "cd" and "ef" run together as items of one paragraph.
    // The list marker adds its number and a tab.
    EXPECT_EQ(Str(rv_->GetSelTextW()), u"ab\r\ncdef\r\n1.\tg");
    rv_->SelectAll();
    // Selecting everything again changes nothing, so the event must not fire a second time.
    EXPECT_EQ(selects, 1);

    const auto bounds = [&](bool normalize) {
        std::vector<int> b(4);
        rv_->GetSelectionBounds(b[0], b[1], b[2], b[3], normalize);
        return b;
    };
    rv_->SetSelectionBounds(2, 2, 0, 2); // backwards, from "e|f" to "a|b"
    EXPECT_EQ(selects, 2);
    EXPECT_EQ(bounds(false), (std::vector<int>{2, 2, 0, 2}));
    EXPECT_EQ(bounds(true), (std::vector<int>{0, 2, 2, 2}));
    // The text runs from the gap between "a" and "b" to the gap between "e" and "f", in document
    // order even though the selection was made backwards.
    EXPECT_EQ(Str(rv_->GetSelText()), "b\r\ncde");

    rv_->SetSelectionBounds(9, 0, -3, 99); // clamped: after "g", before "ab"... after "ab"
    // Item 9 becomes 4, the last, and its offset 0 rises to 1, the lowest in a text item. Item -3
    // becomes 0, and offset 99 drops to 3, the end of "ab".
    EXPECT_EQ(bounds(false), (std::vector<int>{4, 1, 0, 3}));
    rv_->Deselect();
    // Deselecting collapses the selection to its second bound, not to the one that comes first in
    // the document.
    EXPECT_EQ(bounds(false), (std::vector<int>{0, 3, 0, 3}));
    EXPECT_FALSE(rv_->SelectionExists());
    // The clamped selection and the Deselect add one event each to the two before.
    EXPECT_EQ(selects, 4);
}

} // namespace
} // namespace RichViewTest
