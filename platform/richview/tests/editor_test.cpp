// The editor: typing through SendInput, the events it counts, undo and redo with
// groups, the editing calls, deletion, keys and the clipboard.
#include "editor_fixture.h"
#include "richview_fixture.h"

#include "platform/vcl/sysutils.h"

#include <kelmar/testing/ResourceLanguage.h>
#include <platform/registry_testing.h>

namespace {

using namespace RichViewTest;
using RichViewTest::Str;

TEST_F(EditorTest, TypedCharactersMergeIntoOneStepAndEveryKeyCountsItsEvents)
{
    // A paragraph break now counts as two characters in linear positions, so the caret after "ab",
    // the break and "c" is at 2 + 2 + 1 = 5.
    RVSetCharsPerLineBreak(2);
    Show();
    Reset();
    TypeText("ab");
    Type(platform::VK_RETURN);
    TypeText("c");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "|c"}));
    EXPECT_EQ(RVGetLinearCaretPos(ed_), 5);
    // One event for each of the four keys: a, b, Return and c.
    EXPECT_EQ(rec_->changes, 4);
    EXPECT_EQ(rec_->caretMoves, 4);
    // Four keys leave three steps: "ab" merges into one, Return is the second, and "c" starts a
    // third because the break lies between.
    EXPECT_EQ(ed_->UndoList().size(), 3u);
    EXPECT_EQ(ed_->UndoAction(), rvutTyping);
    EXPECT_EQ(Str(ed_->UndoName()), "Typing");

    struct Step
    {
        TRVUndoType type;
        const char* caption;
    };
    // Newest first. Type and caption are read before each Undo, since Undo takes that step off the
    // list.
    for (const Step s :
         {Step{rvutTyping, "Typing"}, Step{rvutInsert, "Insert"}, Step{rvutTyping, "Typing"}}) {
        EXPECT_EQ(ed_->UndoAction(), s.type);
        EXPECT_EQ(Str(ed_->UndoName()), s.caption);
        ed_->Undo();
    }
    // An emptied document still has one empty text item. Text offsets start at 1, so the caret in
    // it is at offset 1.
    EXPECT_EQ(Texts(), (std::vector<std::string>{""}));
    EXPECT_EQ(ed_->GetCurItemNo(), 0);
    EXPECT_EQ(ed_->GetOffsetInCurItem(), 1);
    EXPECT_EQ(ed_->UndoAction(), rvutNone);
    for (int i = 0; i < 3; ++i)
        ed_->Redo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "|c"}));
    EXPECT_EQ(RVGetLinearCaretPos(ed_), 5);
    EXPECT_EQ(ed_->RedoAction(), rvutNone);

    // An update bracket: one OnChange and one OnCaretMove, at its end.
    Reset();
    // The events are held back until EndUpdate, so both counters must still be zero after two
    // insertions.
    ed_->BeginUpdate();
    ed_->InsertText("x");
    ed_->InsertText("x");
    EXPECT_EQ(rec_->changes, 0);
    EXPECT_EQ(rec_->caretMoves, 0);
    ed_->EndUpdate();
    EXPECT_EQ(rec_->changes, 1);
    EXPECT_EQ(rec_->caretMoves, 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "|cxx"}));
}

TEST_F(EditorTest, ACustomGroupIsOneStepUnderItsOutermostCaption)
{
    // Tags are now pointers to character strings, which is why they are made with StrNew and
    // compared as text further down.
    ed_->SetOptions(ed_->Options() + TRVOptions{rvoTagsArePChars});
    ed_->AddNL("ab", 0, 0);
    ed_->Format();
    // A range whose two ends are equal just places the caret, here behind "ab": offset 3 is after
    // the second character.
    ed_->SetSelectionBounds(0, 3, 0, 3);
    ed_->BeginUndoCustomGroup("Insert hyperlink");
    ed_->SetUndoGroupMode(true);
    // "ab" has style 0, so the other style makes the inserted text an item of its own instead of
    // extending "ab".
    ed_->SetCurTextStyleNo(1);
    ed_->InsertStringTag("!host!", reinterpret_cast<TRVTag>(Vcl::StrNew("a")));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "!host!"}));
    // A second group inside the first one. Its caption never shows, because the outer group
    // supplies the name of the whole step.
    ed_->BeginUndoCustomGroup("Replace hyperlink text");
    ed_->SetUndoGroupMode(true);
    // Offsets 1 to 7 span the six characters of "!host!", so the insertion replaces the item's
    // whole text.
    ed_->SetSelectionBounds(1, 1, 1, 7);
    ed_->InsertTextW(u"Site");
    ed_->SetItemTagEd(1, reinterpret_cast<TRVTag>(Vcl::StrNew("b")));
    // Inside the group undo does nothing.
    ed_->Undo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "Site"}));
    // One call for each open group. The first closes the inner one and records nothing by itself;
    // the second completes the step.
    ed_->SetUndoGroupMode(false);
    ed_->SetUndoGroupMode(false);
    EXPECT_EQ(ed_->UndoList().size(), 1u);
    EXPECT_EQ(ed_->UndoAction(), rvutCustom);
    EXPECT_EQ(Str(ed_->UndoName()), "Insert hyperlink");
    ed_->Undo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab"}));
    // Undo also has to leave the untouched item without a tag, not just remove the text.
    EXPECT_EQ(ed_->GetItemTag(0), 0);
    EXPECT_EQ(Str(ed_->RedoName()), "Insert hyperlink");
    ed_->Redo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "Site"}));
    // Redo brings back the last tag set in the group, "b", not the "a" the item was inserted with.
    EXPECT_STREQ(reinterpret_cast<const char*>(ed_->GetItemTag(1)), "b");

    // A group in which nothing changed leaves no step.
    ed_->ClearUndo();
    ed_->BeginUndoCustomGroup("Nothing");
    ed_->SetUndoGroupMode(true);
    ed_->SetUndoGroupMode(false);
    EXPECT_EQ(ed_->UndoAction(), rvutNone);
}

TEST_F(EditorTest, StyleConversionSplitsAtTheSelectionAndAsksOncePerItem)
{
    ed_->AddNL("ab", 0, 0);
    ed_->AddNL("cd", 1, -1);
    ed_->Format();
    // From inside "ab" to inside "cd", so both items are split at offset 2 and just "b" and "c"
    // change style.
    ed_->SetSelectionBounds(0, 2, 1, 2);
    ed_->ApplyStyleConversion(7);
    EXPECT_EQ(rec_->conversions, (std::vector<std::string>{"0 text", "1 text"}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "b", "c", "d"}));
    const int styles = sheet_->TextStyles()->Count();
    // Styles 0 and 1 come from the fixture; 2 and 3 are the bold copies of them that the handler
    // added.
    EXPECT_EQ(styles, 4);
    EXPECT_EQ(ed_->GetItemStyle(1), 2);
    EXPECT_EQ(ed_->GetItemStyle(2), 3);
    // The same selection again: the bold copies are found, none added.
    ed_->SetSelectionBounds(1, 1, 2, 2);
    ed_->ApplyStyleConversion(7);
    EXPECT_EQ(sheet_->TextStyles()->Count(), styles);
    // The second conversion finds its styles in place but still leaves a step of its own.
    EXPECT_EQ(ed_->UndoList().size(), 2u);

    // Without a selection: once for the current style, which alone changes.
    rec_->conversions.clear();
    ed_->SetSelectionBounds(0, 1, 0, 1);
    // Set after the caret is placed, because moving the caret can change the current style.
    ed_->SetCurTextStyleNo(0);
    ed_->ApplyStyleConversion(7);
    EXPECT_EQ(rec_->conversions, (std::vector<std::string>{"0 caret"}));
    // The bold copy of style 0 is already in the sheet as number 2, so it is found again.
    EXPECT_EQ(ed_->CurTextStyleNo(), 2);
    EXPECT_EQ(ed_->GetItemStyle(0), 0);
    EXPECT_EQ(ed_->UndoList().size(), 2u);

    // Paragraphs: once each.
    ed_->AddNL("e", 0, 0);
    ed_->Format();
    rec_->conversions.clear();
    ed_->SetSelectionBounds(0, 1, 4, 2);
    ed_->ApplyParaStyleConversion(3);
    // Two calls for five items: the handler is asked per paragraph, not per item. Both had style 0
    // before.
    EXPECT_EQ(rec_->conversions, (std::vector<std::string>{"0 text", "0 text"}));
    EXPECT_EQ(ed_->GetItemPara(4), 1);
    EXPECT_EQ(ed_->GetItemPara(0), 1);
}

TEST_F(EditorTest, ListsGiveEachParagraphAMarkerAndGoInOneStep)
{
    ed_->AddNL("ab", 0, 0);
    ed_->AddNL("cd", 0, 0);
    ed_->Format();
    // Reaches into both paragraphs without covering the second, which is enough for each to get a
    // marker.
    ed_->SetSelectionBounds(0, 1, 1, 2);
    ed_->ApplyListStyle(0, 0, 0, false, false);
    // Marker, "ab", marker, "cd": the text items move from 0 and 1 to 1 and 3.
    ASSERT_EQ(ed_->ItemCount(), 4);
    EXPECT_EQ(ed_->GetItemStyle(0), rvsListMarker);
    EXPECT_EQ(ed_->GetItemStyle(2), rvsListMarker);
    EXPECT_EQ(Str(ed_->GetItemText(3)), "cd");
    int listNo = -1, level = -1, startFrom = -1;
    bool useStartFrom = true;
    // Asked about text item 3, it returns the index of that paragraph's marker, 2, and fills in
    // list and level.
    EXPECT_EQ(ed_->GetListMarkerInfo(3, listNo, level, startFrom, useStartFrom), 2);
    EXPECT_EQ(listNo, 0);
    EXPECT_EQ(level, 0);
    int first = -1, last = -1;
    // The marker belongs to its paragraph, so a range of item 3 alone widens to 2 to 3.
    ed_->ExpandToPara(3, 3, first, last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3);
    // The selection kept its text.
    EXPECT_EQ(Str(ed_->GetSelTextW()), u"ab\r\n2.\tc");
    // Counted beforehand, since applying the list has already left steps; the removal must add
    // exactly one.
    const std::size_t steps = ed_->UndoList().size();
    ed_->RemoveLists(false);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "|cd"}));
    EXPECT_EQ(ed_->UndoList().size(), steps + 1);
    EXPECT_EQ(ed_->UndoAction(), rvutList);
    ed_->Undo();
    EXPECT_EQ(ed_->ItemCount(), 4);
}

TEST_F(EditorTest, DeletionJoinsParagraphsAndKeepsWhatIsProtected)
{
    // Gets index 2, after the two styles of the fixture. Text in it may not be modified.
    TFontInfo* locked = sheet_->TextStyles()->Add(); // 2
    locked->SetProtection({rvprModifyProtect});

    // Across three paragraphs: one paragraph of the first one's style.
    ed_->AddNL("ab", 0, 1);
    ed_->AddNL("cd", 0, 0);
    ed_->AddNL("ef", 0, 0);
    ed_->Format();
    // Removes "b", the whole of "cd" and "e". The remains "a" and "f" end up in one paragraph but
    // stay separate items.
    ed_->SetSelectionBounds(0, 2, 2, 2);
    ed_->DeleteSelection();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "f"}));
    // "f" had paragraph style 0 and now takes 1, the style of the paragraph it was joined to.
    EXPECT_EQ(ed_->GetItemPara(1), 1);
    EXPECT_FALSE(ed_->IsParaStart(1));
    EXPECT_EQ(ed_->GetCurItemNo(), 0);
    EXPECT_EQ(ed_->GetOffsetInCurItem(), 2);

    // A delete-protected break stays.
    ed_->Clear();
    ed_->AddNL("ab", 0, 0);
    ed_->AddBreakEx(1, rvbsLine, 0xC0C0C0);
    ed_->AddNL("cd", 0, 0);
    // Protects the break from deletion, even when the whole document is selected.
    ed_->SetItemExtraIntProperty(1, rvepDeleteProtect, 1);
    ed_->Format();
    ed_->SelectAll();
    ed_->DeleteSelection();
    // The break survives as the second item, so one other item stays in front of it.
    ASSERT_EQ(ed_->ItemCount(), 2);
    EXPECT_EQ(ed_->GetItemStyle(1), rvsBreak);

    // A range cutting into a protected item leaves it whole.
    ed_->Clear();
    ed_->AddNL("ab", 0, 0);
    ed_->AddNLTag("lock", 2, -1, 5);
    ed_->AddNL("cd", 0, -1);
    ed_->Format();
    // Covers "b" and the first two characters of "lock". The unprotected part goes, the protected
    // item keeps all its text.
    ed_->SetSelectionBounds(0, 2, 1, 3);
    ed_->DeleteSelection();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "lock", "cd"}));
    // Typing into it is refused; at its right edge a new untagged item.
    ed_->SetSelectionBounds(1, 3, 1, 3);
    ed_->SetCurTextStyleNo(2);
    ed_->InsertText("x");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "lock", "cd"}));
    // Offset 5 is behind the fourth character, the item's right edge, where text can be added
    // without changing the item itself.
    ed_->SetSelectionBounds(1, 5, 1, 5);
    ed_->SetCurTextStyleNo(2);
    ed_->InsertText("x");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "lock", "x", "cd"}));
    // The new item does not inherit the tag 5 of the protected item next to it.
    EXPECT_EQ(ed_->GetItemTag(2), 0);
    EXPECT_EQ(ed_->GetItemTag(1), 5);

    // Refusals: ReadOnly, then an OnChanging handler.
    const auto before = Texts();
    // Deleting, inserting and restyling each have to be refused while read-only, so all three are
    // tried before the texts are compared.
    ed_->SetReadOnly(true);
    EXPECT_FALSE(ed_->BeforeChange(false));
    ed_->SelectAll();
    ed_->DeleteSelection();
    ed_->InsertText("y");
    ed_->ApplyTextStyle(1);
    EXPECT_EQ(Texts(), before);
    ed_->SetReadOnly(false);
    rec_->canEdit = false;
    // From here on the edit comes from the keyboard, which needs a shown, focused window; the
    // refusals above used direct calls.
    Show();
    ed_->SetSelectionBounds(3, 3, 3, 3);
    TypeText("z");
    EXPECT_EQ(Texts(), before);
}

TEST_F(EditorTest, KeysRespectTheOptionsAndTheCaretLeavesAtTheEdges)
{
    ed_->AddNL("ab", 0, 0);
    ed_->AddNL("cd", 0, 0);
    // Both Return and Shift+Return are switched off, so neither may split the paragraph or leave
    // an undo step.
    ed_->SetEditorOptions({rvoDoNotWantReturns, rvoDoNotWantShiftReturns});
    Show();
    ed_->SetSelectionBounds(0, 2, 0, 2);
    Type(platform::VK_RETURN);
    Type(platform::VK_RETURN, platform::VK_SHIFT);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "|cd"}));
    EXPECT_EQ(ed_->UndoAction(), rvutNone);

    // Left at the start, Down on the last line: reported, the caret stays.
    ed_->SetSelectionBounds(0, 1, 0, 1);
    Type(platform::VK_LEFT);
    ed_->SetSelectionBounds(1, 2, 1, 2);
    Type(platform::VK_DOWN);
    EXPECT_EQ(rec_->getOuts, (std::vector<int>{int(rvdLeft), int(rvdDown)}));
    EXPECT_EQ(ed_->GetCurItemNo(), 1);
    EXPECT_EQ(ed_->GetOffsetInCurItem(), 2);
    // Up moves to the line above, Right crosses the paragraph end.
    Type(platform::VK_UP);
    EXPECT_EQ(ed_->GetCurItemNo(), 0);
    ed_->SetSelectionBounds(0, 3, 0, 3);
    Type(platform::VK_RIGHT);
    EXPECT_EQ(ed_->GetCurItemNo(), 1);
    EXPECT_EQ(ed_->GetOffsetInCurItem(), 1);

    // The ignore flag drops one character only.
    ed_->State().Include(rvstIgnoreNextChar);
    TypeText("xy");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "|ycd"}));
    EXPECT_FALSE(ed_->State().Contains(rvstIgnoreNextChar));

    // Backspace at a paragraph's start joins it with the one before.
    ed_->SetSelectionBounds(1, 1, 1, 1);
    Type(platform::VK_BACK);
    // The missing "|" shows the join. The two texts stay separate items although they now share a
    // paragraph.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "ycd"}));

    // WM_CUT: the selection onto the clipboard as Unicode text, and gone.
    ed_->SetSelectionBounds(0, 2, 1, 3);
    platform::SendMessageW(ed_->Handle(), platform::WM_CUT, 0, 0);
    std::u16string text;
    ASSERT_TRUE(platform::GetClipboardText(nullptr, text));
    EXPECT_EQ(text, u"byc");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "d"}));
    // Ctrl+V puts it back.
    Type('V', platform::VK_CONTROL);
    // The caret was left behind "a", so the pasted "byc" extends that item.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"abyc", "d"}));
    // Ctrl+Z takes the paste back.
    Type('Z', platform::VK_CONTROL);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "d"}));
}

TEST_F(EditorTest, ACtrlClickOnAJumpRaisesOnJumpWithoutMovingTheCaret)
{
    // Style 1 is the fixture's jump style, which makes this item the document's one jump, numbered
    // 0.
    ed_->AddNL("go", 1, 0);
    ed_->SetEditorOptions({rvoCtrlJumps});
    Show();
    EXPECT_EQ(ed_->GetJumpPointItemNo(0), 0);
    EXPECT_EQ(ed_->GetJumpPointItemNo(1), -1);
    int left = 0, top = 0;
    ASSERT_TRUE(ed_->GetItemCoords(0, left, top));
    // Item coordinates are relative to the window, so its screen position is added, and a few
    // pixels more to land inside the text.
    const platform::POINT at{kX + left + 2, kY + top + 3};
    // Starts with the caret at the far end. A caret moved by the click would then show up as
    // offset 1.
    ed_->SetSelectionBounds(0, 3, 0, 3);
    WinTest::Click(at, 10000);
    RunQueue();
    EXPECT_TRUE(rec_->jumps.empty());
    EXPECT_EQ(ed_->GetOffsetInCurItem(), 1); // a plain click places the caret
    ed_->SetSelectionBounds(0, 3, 0, 3);
    // Ctrl is down for the whole click and released before the queue runs. The jump must arrive
    // and the caret must stay at 3.
    WinTest::Key(platform::VK_CONTROL, true);
    WinTest::Click(at, 20000);
    WinTest::Key(platform::VK_CONTROL, false);
    RunQueue();
    EXPECT_EQ(rec_->jumps, std::vector<int>{0});
    EXPECT_EQ(ed_->GetOffsetInCurItem(), 3);
    TRVDocumentData* data = nullptr;
    int item = -1;
    EXPECT_TRUE(ed_->GetJumpPointLocation(0, data, item));
    EXPECT_EQ(item, 0);
    // A jump in the main text is reported with the editor's own document data and an index into
    // it.
    EXPECT_EQ(data, ed_->RVData());
    EXPECT_FALSE(data->IsPlainDeleteRequired()); // the kit leaves every deletion to its caller
}

} // namespace

namespace {

// The lines as laid out: each line's rectangle.
std::vector<std::string> Lines(TCustomRichView* rv)
{
    std::vector<std::string> lines;
    for (int l = 0; l < rv->_LineCount(); ++l) {
        const Vcl::TRect r = rv->_LineRect(l);
        lines.push_back(std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                        "," + std::to_string(r.bottom));
    }
    return lines;
}

// Compares the layout an edit leaves behind with the one a complete Format gives. A paragraph not
// laid out again, or following lines not shifted, shows up as a difference.
TEST_F(EditorTest, ChangesFormatOnlyTheirParagraphsAsAWholeFormatWould)
{
    // Every second paragraph below uses this style, so its space before and after counts in the
    // height of what an edit moves.
    sheet_->ParaStyles()->Items(1)->SetSpaceBefore(4);
    sheet_->ParaStyles()->Items(1)->SetSpaceAfter(3);
    for (int i = 0; i < 8; ++i)
        ed_->AddNL("words that wrap over the line's end here", 0, i % 2);
    ed_->AddBreakEx(2, rvbsLine, Vcl::clNone);
    ed_->AddNL("tail", 1, 0);
    ed_->Format();
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    // The cases run one after another on the same document, so their order matters: "undo" takes
    // back the join before it and "redo" performs it again.
    const Case cases[] = {
        {"typing", [&] { ed_->SetSelectionBounds(3, 5, 3, 5), ed_->InsertText("longer words "); }},
        {"a new paragraph", [&] { ed_->SetSelectionBounds(2, 3, 2, 3), ed_->InsertText("x\r\ny"); }},
        {"a join", [&] { ed_->SetSelectionBounds(4, 10, 6, 3), ed_->DeleteSelection(); }},
        {"undo", [&] { ed_->Undo(); }},
        {"redo", [&] { ed_->Redo(); }},
        {"a break", [&] { ed_->SetSelectionBounds(0, 2, 0, 2), ed_->InsertBreak(3, rvbsLine, 0xFF); }},
    };
    for (const Case& c : cases) {
        c.change();
        // Lines and height must be read before Format, which replaces the very layout under test.
        const auto incremental = Lines(ed_);
        const int height = ed_->DocumentHeight();
        ed_->Format();
        EXPECT_EQ(incremental, Lines(ed_)) << c.what;
        EXPECT_EQ(height, ed_->DocumentHeight()) << c.what;
    }
}

TEST_F(EditorTest, AGroupOverFarParagraphsUndoesThemAll)
{
    for (const char* text : {"a", "b", "c", "d", "e", "f"})
        ed_->AddNL(text, 0, 0);
    ed_->Format();
    const auto before = Texts();
    // A group opened without a caption; everything up to the closing call becomes one step.
    ed_->SetUndoGroupMode(true);
    // The last paragraph is edited before the first, so one step has to hold changes from both
    // ends of the document.
    ed_->SetSelectionBounds(5, 2, 5, 2);
    ed_->InsertText("5");
    ed_->SetSelectionBounds(0, 1, 0, 1);
    // Adds a paragraph at the top and so moves every following item up by one: "a" goes from 0 to
    // 1.
    ed_->InsertText("0\r\n");
    // Item 3 is "c" in the new numbering.
    ed_->SetItemTagEd(3, 9);
    ed_->SetUndoGroupMode(false);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"0", "|a", "|b", "|c", "|d", "|e", "|f5"}));
    EXPECT_EQ(ed_->UndoList().size(), 1u);
    ed_->Undo();
    EXPECT_EQ(Texts(), before);
    // With the numbering of before, item 3 is "d", which never had a tag. After the redo it is "c"
    // again, with its 9.
    EXPECT_EQ(ed_->GetItemTag(3), 0);
    ed_->Redo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"0", "|a", "|b", "|c", "|d", "|e", "|f5"}));
    EXPECT_EQ(ed_->GetItemTag(3), 9);
}

} // namespace

namespace {

TEST_F(EditorTest, InsertedTextJoinsOrStartsItemsAsItsBreaksAndStyleSay)
{
    TFontInfo* wide = sheet_->TextStyles()->Add(); // 2: Unicode
    wide->SetUnicode(true);
    struct Case
    {
        const char* what;
        int style;
        std::u16string text;
        // Whether the caret stays in front of the inserted text instead of going behind it.
        bool caretBefore;
        std::vector<std::string> items;
        int caretItem, caretOffset;
    };
    // The caret is behind "ab", at offset 3, in each case. "xy" leaves it at 5, or at 3 with
    // caretBefore. After a vertical tab the "2" has no "|", since it starts a line but no
    // paragraph. In code page 1252 U+00E9 is byte E9 and U+20AC is 80, while U+4E00 has no byte
    // and becomes a question mark.
    const Case cases[] = {
        {"joins the item at the caret", 0, u"xy", false, {"abxy", "|cd"}, 0, 5},
        {"before it with caretBefore", 0, u"xy", true, {"abxy", "|cd"}, 0, 3},
        {"CR LF, CR and LF start paragraphs",
         0,
         u"1\r\n2\r3\n4",
         false,
         {"ab1", "|2", "|3", "|4", "|cd"},
         3,
         2},
        {"a vertical tab breaks the line", 0, u"1\v2", false, {"ab1", "2", "|cd"}, 1, 2},
        {"another style makes a new item", 1, u"xy", false, {"ab", "xy", "|cd"}, 1, 3},
        {"a narrow style takes 1252, ? for the rest",
         0,
         u"\u00e9\u20ac\u4e00",
         false,
         {"ab\xe9\x80?", "|cd"},
         0,
         6},
    };
    for (const Case& c : cases) {
        ed_->Clear();
        // Drops the steps of the previous case, so the count of one below belongs to this
        // insertion.
        ed_->ClearUndo();
        ed_->AddNL("ab", 0, 0);
        ed_->AddNL("cd", 0, 0);
        ed_->Format();
        ed_->SetSelectionBounds(0, 3, 0, 3);
        ed_->SetCurTextStyleNo(c.style);
        ed_->InsertTextW(WideString(c.text.c_str(), static_cast<int>(c.text.size())), c.caretBefore);
        EXPECT_EQ(Texts(), c.items) << c.what;
        EXPECT_EQ(ed_->GetCurItemNo(), c.caretItem) << c.what;
        EXPECT_EQ(ed_->GetOffsetInCurItem(), c.caretOffset) << c.what;
        // A single step even when the text brought three paragraph breaks, so one Undo restores
        // the start.
        EXPECT_EQ(ed_->UndoList().size(), 1u) << c.what;
        ed_->Undo();
        EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "|cd"})) << c.what;
    }

    // Tagged strings: one item per paragraph, each with its own copy of the tag.
    ed_->SetOptions(ed_->Options() + TRVOptions{rvoTagsArePChars});
    ed_->SetSelectionBounds(0, 3, 0, 3);
    ed_->SetCurTextStyleNo(0);
    ed_->InsertStringTag("x\r\ny", reinterpret_cast<TRVTag>(Vcl::StrNew("t")));
    // "x" continues the first paragraph, yet does not merge with the untagged "ab".
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "x", "|y", "|cd"}));
    ASSERT_NE(ed_->GetItemTag(1), 0);
    ASSERT_NE(ed_->GetItemTag(2), 0);
    // Different addresses show that the items do not share one string, which matters once either
    // of them is deleted or given another tag.
    EXPECT_NE(ed_->GetItemTag(1), ed_->GetItemTag(2));
    EXPECT_STREQ(reinterpret_cast<const char*>(ed_->GetItemTag(2)), "t");
}

TEST_F(EditorTest, AFailedOrRefusedChangeLeavesNoStepAndTheDocumentAsItWas)
{
    ed_->AddNL("ab", 0, 0);
    ed_->AddNL("cd", 0, 0);
    ed_->Format();
    const auto before = Texts();

    // A conversion answering a style the sheet lacks: the splits made so far go back.
    class TBadConversion : public Vcl::TObject
    {
    public:
        // 99 is far beyond the sheet's styles, so the conversion fails after it has asked the
        // handler.
        void Convert(Vcl::TObject*, int, int, bool, int& n) { n = 99; }
    };
    auto bad = Vcl::CreateOwned<TBadConversion>();
    ed_->OnStyleConversion = {bad.get(), &TBadConversion::Convert};
    // Cuts into both items, so the conversion has to split text before it can restyle it; the
    // comparison below would show any split left behind.
    ed_->SetSelectionBounds(0, 2, 1, 2);
    EXPECT_EQ(Raised([&] { ed_->ApplyStyleConversion(0); }), "Style index out of bounds (99)");
    EXPECT_EQ(Texts(), before);
    EXPECT_EQ(ed_->UndoAction(), rvutNone);

    // Refused inside an open group: the group keeps what it had.
    ed_->SetSelectionBounds(0, 3, 0, 3);
    ed_->BeginUndoCustomGroup("Group");
    ed_->SetUndoGroupMode(true);
    ed_->InsertText("x");
    // Only the insertion of "y" is refused. The group stays open and closes normally with "x" as
    // its content.
    rec_->canEdit = false;
    ed_->InsertText("y");
    rec_->canEdit = true;
    ed_->SetUndoGroupMode(false);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"abx", "|cd"}));
    ed_->Undo();
    EXPECT_EQ(Texts(), before);

    // The limit drops the oldest steps.
    ed_->ClearUndo();
    ed_->SetUndoLimit(2);
    // Three steps against a limit of two, so the step for "1" is the one dropped.
    for (const char* s : {"1", "2", "3"}) {
        ed_->SetSelectionBounds(0, 1, 0, 1);
        ed_->InsertText(s);
    }
    EXPECT_EQ(ed_->UndoList().size(), 2u);
}

} // namespace

namespace {

// Needs no editor, so it is a plain test without the fixture.
TEST(UndoCaptionTest, TheBuiltInCaptionsFollowTheLanguageSetting)
{
    platform::TemporaryRegistry registry;
    struct Case
    {
        TRVUndoType type;
        const char* english;
        const char* german;
    };
    // The German captions are bytes of code page 1252. "Checkpoint" is written in two pieces
    // because a hex escape takes in every hex digit after it: the "f" of "fpunkt" would become
    // part of \xFC.
    const Case cases[] = {
        {rvutTyping, "Typing", "Eingabe"},
        {rvutInsert, "Insert", "Einf\xFCgen"},
        {rvutDelete, "Delete", "L\xF6schen"},
        {rvutPara, "Paragraph", "Absatz"},
        {rvutStyleNo, "Style", "Formatvorlage"},
        {rvutTag, "Tag", "Kennung"},
        {rvutList, "List", "Liste"},
        {rvutModifyCheckpoint, "Checkpoint",
         "Pr\xFC"
         "fpunkt"},
        {rvutCustom, "", ""},
        {rvutNone, "", ""},
    };
    // Both languages run in one process, so a caption remembered from the first round would fail
    // the second.
    for (const char* language : {"ENU", "DEU"}) {
        KelmarTest::SetResourceLanguage(language[0] == 'E' ? u"ENU" : u"DEU");
        for (const Case& c : cases)
            EXPECT_EQ(Str(RVUndoCaption(c.type)), language[0] == 'E' ? c.english : c.german)
                << int(c.type) << " " << language;
    }
}

} // namespace

namespace {

TEST_F(EditorTest, TheCaretTakesTheStyleBeforeItAndTheMouseSelects)
{
    // Hooked up here because the fixture's SetUp does not connect this event.
    ed_->OnCurTextStyleChanged = {rec_.get(), &TRecorder::TextStyleChanged};
    ed_->SetOptions(ed_->Options() + TRVOptions{rvoDblClickSelectsWord});
    // "ab" in style 0 and "cd" in style 1 share a line; "ef gh" is the next paragraph and serves
    // the mouse part.
    ed_->AddNL("ab", 0, 0);
    ed_->AddNL("cd", 1, -1);
    ed_->AddNL("ef gh", 0, 0);
    Show();
    // At the boundary of two items of a line the left one's style, inside an item its
    // own.
    Reset();
    ed_->SetSelectionBounds(0, 1, 0, 1);
    Type(platform::VK_END); // to (1, 3): style 1
    EXPECT_EQ(ed_->CurTextStyleNo(), 1);
    EXPECT_EQ(rec_->textStyleChanges, 1);
    Type(platform::VK_LEFT); // (1, 2): still 1
    EXPECT_EQ(rec_->textStyleChanges, 1);
    Type(platform::VK_LEFT); // (1, 1) is the boundary: "ab"'s style
    EXPECT_EQ(ed_->CurTextStyleNo(), 0);
    EXPECT_EQ(rec_->textStyleChanges, 2);

    // A drag selects; a double click selects the word.
    int left = 0, top = 0;
    ASSERT_TRUE(ed_->GetItemCoords(2, left, top));
    int x1 = 0, x2 = 0, t = 0, h = 0;
    // Gives the x positions in front of "e" and behind "f", so the drag spans exactly the first
    // word whatever the font's widths are.
    ASSERT_TRUE(ed_->_CaretRect(2, 1, x1, t, h));
    ASSERT_TRUE(ed_->_CaretRect(2, 3, x2, t, h));
    // Press, move and release are all sent before the queue runs; the editor then handles them in
    // that order.
    WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, {kX + x1, kY + top + 2}, 50000);
    WinTest::MoveTo({kX + x2, kY + top + 2}, 50010);
    WinTest::Button(platform::MOUSEEVENTF_LEFTUP, {kX + x2, kY + top + 2}, 50020);
    RunQueue();
    EXPECT_EQ(Str(ed_->GetSelTextW()), u"ef");
    int x3 = 0;
    // Offset 5 lies between "g" and "h", in the middle of the second word, so the double click has
    // to find the word's bounds on both sides.
    ASSERT_TRUE(ed_->_CaretRect(2, 5, x3, t, h));
    WinTest::Click({kX + x3, kY + top + 2}, 60000);
    WinTest::Click({kX + x3, kY + top + 2}, 60050);
    RunQueue();
    EXPECT_EQ(Str(ed_->GetSelTextW()), u"gh");
}

} // namespace

namespace {

TEST_F(EditorTest, CaretKeysMoveByCharacterWordAndLineAndShiftExtends)
{
    ed_->AddNL("one two", 0, 0);
    ed_->AddNL("three", 0, 0);
    Show();
    struct Case
    {
        int vk, modifier;
        int fromItem, fromOffset;
        int item, offset; // the caret after
        bool selects;
        std::vector<std::string> texts;
    };
    // The expected texts of the keys that move or select but change nothing.
    const std::vector<std::string> same{"one two", "|three"};
    // Offsets in "one two" run from 1 to 8, with 5 in front of "two". Ctrl+Right from 1 therefore
    // lands on 5, and Ctrl+Left from 7 goes back to 5. Ctrl+Backspace from 8 deletes "two" and
    // keeps the space, while Ctrl+Delete from 1 takes "one" and its space.
    const Case cases[] = {
        {platform::VK_RIGHT, 0, 0, 8, 1, 1, false, same},                    // over the paragraph end
        {platform::VK_LEFT, 0, 1, 1, 0, 8, false, same},                     // and back
        {platform::VK_RIGHT, platform::VK_CONTROL, 0, 1, 0, 5, false, same}, // a word on
        {platform::VK_LEFT, platform::VK_CONTROL, 0, 7, 0, 5, false, same},  // to the word's start
        {platform::VK_END, 0, 0, 2, 0, 8, false, same},
        {platform::VK_HOME, 0, 0, 5, 0, 1, false, same},
        {platform::VK_END, platform::VK_CONTROL, 0, 1, 1, 6, false, same},
        {platform::VK_HOME, platform::VK_CONTROL, 1, 3, 0, 1, false, same},
        {platform::VK_RIGHT, platform::VK_SHIFT, 0, 1, 0, 2, true, same},
        {platform::VK_DOWN, platform::VK_SHIFT, 0, 1, 1, 1, true, same},
        {platform::VK_DELETE, 0, 0, 8, 0, 8, false, {"one two", "three"}}, // joins the next
        {platform::VK_BACK, platform::VK_CONTROL, 0, 8, 0, 5, false, {"one ", "|three"}},
        {platform::VK_DELETE, platform::VK_CONTROL, 0, 1, 0, 1, false, {"two", "|three"}},
    };
    for (const Case& c : cases) {
        // Each case gets a new document, since the deleting keys change the text.
        ed_->Clear();
        ed_->AddNL("one two", 0, 0);
        ed_->AddNL("three", 0, 0);
        ed_->Format();
        ed_->SetSelectionBounds(c.fromItem, c.fromOffset, c.fromItem, c.fromOffset);
        Type(c.vk, c.modifier);
        // Key and modifier codes in decimal, to tell which case failed.
        const std::string what = std::to_string(c.vk) + "/" + std::to_string(c.modifier);
        EXPECT_EQ(ed_->GetCurItemNo(), c.item) << what;
        EXPECT_EQ(ed_->GetOffsetInCurItem(), c.offset) << what;
        EXPECT_EQ(ed_->SelectionExists(), c.selects) << what;
        EXPECT_EQ(Texts(), c.texts) << what;
    }
    // Ctrl+A selects everything; a read-only editor still moves and copies.
    ed_->Clear();
    ed_->AddNL("one two", 0, 0);
    ed_->AddNL("three", 0, 0);
    ed_->Format();
    Type('A', platform::VK_CONTROL);
    // A paragraph break is copied as CR LF.
    EXPECT_EQ(Str(ed_->GetSelTextW()), u"one two\r\nthree");
    // The selection made by Ctrl+A is still there, so Ctrl+C has text to copy, and the Delete that
    // follows would remove everything if it were not refused.
    ed_->SetReadOnly(true);
    Type('C', platform::VK_CONTROL);
    std::u16string text;
    ASSERT_TRUE(platform::GetClipboardText(nullptr, text));
    EXPECT_EQ(text, u"one two\r\nthree");
    Type(platform::VK_DELETE);
    EXPECT_EQ(Texts(), same);
    Type(platform::VK_HOME, platform::VK_CONTROL);
    EXPECT_EQ(ed_->GetCurItemNo(), 0);
}

} // namespace
