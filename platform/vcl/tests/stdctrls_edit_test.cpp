// Labels, edits and memos on a shown form: sizes, painting, typing, the selection,
// the clipboard, Lines over the window and the colours asked of the parent.
#include "graphics_test_util.h"
#include "stdctrls_fixture.h"
#include "vcl_test_classes.h"

#include <platform/codepage.h>

#include <set>

namespace {

using namespace Vcl;
using VclGraphicsTest::Px;
using VclStdTest::StdControlsTest;
using VclTest::Raised;
using VclTest::Str;

// DT_CALCRECT of the text in the font, on the screen's device context.
TRect Measure(TFont* font, const char16_t* text, UINT flags)
{
    // A null window gives the screen's device context. The font has to be selected into it before
    // the measuring, and the old object goes back before the release, so that the control's font
    // is not left selected in a context that others may get.
    platform::HDC dc = platform::GetDC(nullptr);
    const auto old = platform::SelectObject(dc, font->Handle());
    TRect r{0, 0, 0, 0};
    // With DT_CALCRECT nothing is drawn and r is filled instead. As r starts at 0, 0 and no word
    // break is asked for, right and bottom come back as the text's width and height. The length -1
    // means that the text ends at its null character.
    platform::DrawTextExW(dc, text, -1, &r, flags | platform::DT_CALCRECT | platform::DT_EXPANDTABS, nullptr);
    platform::SelectObject(dc, old);
    platform::ReleaseDC(nullptr, dc);
    return r;
}

// The height of a text line in the font, ascent plus descent, without the leading between lines.
// The edit's expected heights below are this value plus a fixed allowance.
int TextHeightOf(TFont* font)
{
    platform::HDC dc = platform::GetDC(nullptr);
    const auto old = platform::SelectObject(dc, font->Handle());
    platform::TEXTMETRICW tm{};
    platform::GetTextMetricsW(dc, &tm);
    platform::SelectObject(dc, old);
    platform::ReleaseDC(nullptr, dc);
    return tm.tmHeight;
}

using LabelTest = StdControlsTest;

TEST_F(LabelTest, AutoSizeMeasuresTheCaptionAsDrawnAndKeepsTheRightEdgeWhenRightJustified)
{
    TLabel* label = Make<TLabel>("Label1", form_, 10, 10);
    label->SetCaption("Ben&utzername:");
    // Without DT_NOPREFIX the ampersand is taken as the mnemonic's mark and has no width of its
    // own, so this is the size of "Benutzername:" in the label's font.
    const TRect prefixed = Measure(label->Font(), u"Ben&utzername:", 0);
    EXPECT_EQ(label->Width(), prefixed.right);
    EXPECT_EQ(label->Height(), prefixed.bottom);
    label->SetShowAccelChar(false);
    // Now the ampersand is a character like the others, so the label must have measured itself
    // again, and wider. The comparison after this one shows that the two measures really differ.
    EXPECT_EQ(label->Width(), Measure(label->Font(), u"Ben&utzername:", platform::DT_NOPREFIX).right);
    EXPECT_GT(label->Width(), prefixed.right);

    // An empty caption measures as a blank.
    label->SetCaption("");
    EXPECT_EQ(label->Width(), Measure(label->Font(), u" ", 0).right);

    label->SetAlignment(taRightJustify);
    label->SetCaption("ab");
    // Taken while the caption is "ab". The longer caption then has to move Left down by as much as
    // Width grows, so that the sum stays the same.
    const int right = label->Left() + label->Width();
    label->SetCaption("abcdef");
    EXPECT_EQ(label->Left() + label->Width(), right);
    // Without this a label that had kept its old size would pass the check of the right edge as
    // well.
    EXPECT_GT(label->Width(), Measure(label->Font(), u"ab", 0).right);
}

TEST_F(LabelTest, ADisabledLabelDrawsItsHighlightOnePixelBelowAndRightOfItsShadow)
{
    // The background has to be a known flat colour, because the loop below compares exact pixel
    // values and takes this one as (240, 240, 240).
    form_->SetColor(clBtnFace);
    TLabel* label = Make<TLabel>("Label1", form_, 10, 10);
    label->SetCaption("Ben&utzername:");
    label->SetEnabled(false);
    WinTest::Pump();
    // A label has no window of its own, so its pixels are looked up in the form's client area.
    // They lie row after row, and the pixel (x, y) is at y * stride + x with the client width as
    // the stride.
    const auto pixels = WinTest::Pixels(form_->Handle());
    const int stride = form_->ClientWidth();
    const std::uint32_t face = Px(240, 240, 240), light = Px(255, 255, 255), shadow = Px(160, 160, 160);
    int lights = 0, shadows = 0;
    for (int y = label->Top(); y < label->Top() + label->Height(); ++y)
        for (int x = label->Left(); x < label->Left() + label->Width(); ++x) {
            const std::uint32_t p = pixels[std::size_t(y * stride + x)];
            // Three colours and no others: a smoothed glyph edge would bring in a blend. The
            // assertion ends the test at the first wrong pixel instead of reporting hundreds of
            // them.
            ASSERT_TRUE(p == face || p == light || p == shadow) << x << ", " << y << ": " << std::hex << p;
            if (p == light) {
                ++lights;
                // A light pixel at (12, 15) needs a shadow pixel at (11, 14). This fixes the order
                // of drawing too: with the highlight drawn last, the neighbour in a diagonal
                // stroke could be light itself.
                EXPECT_EQ(pixels[std::size_t((y - 1) * stride + x - 1)], shadow) << x << ", " << y;
            }
            shadows += p == shadow;
        }
    // The loop finds nothing wrong with a label that draws no text, so the counts make sure that
    // both layers are there.
    EXPECT_GT(lights, 10);
    EXPECT_GT(shadows, 10);
}

TEST_F(LabelTest, ItsMnemonicFocusesTheFocusControl)
{
    TEdit* edit = Make<TEdit>("edtUsername", form_, 120, 10);
    TLabel* label = Make<TLabel>("Label1", form_, 10, 10);
    label->SetCaption("Ben&utzername:");
    label->SetFocusControl(edit);
    // A result of 0 says that the character is not this label's mnemonic, and the focus stays
    // where it was. The 'U' after it matches the "&u" of the caption without regard to case and is
    // answered with 1.
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'x', 0), 0);
    EXPECT_FALSE(edit->Focused());
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'U', 0), 1);
    EXPECT_TRUE(edit->Focused());

    // The reference goes with the control.
    edit->Free();
    // The label must have dropped its pointer when the edit was destroyed, or it would be left
    // pointing at a freed control.
    EXPECT_EQ(label->FocusControl(), nullptr);
}

using EditTest = StdControlsTest;

TEST_F(EditTest, EachChangeIsReportedOnce)
{
    TEdit* edit = Make<TEdit>("Edit1", form_, 10, 10);
    edit->OnChange = log_.OnChange();
    edit->SetFocus();
    Type("abc");
    // One event for each typed character, in order. A change reported both by the window's
    // notification and by the object would show up here as a doubled line.
    EXPECT_EQ(log_.Take(), (std::vector<std::string>{"Edit1 OnChange", "Edit1 OnChange", "Edit1 OnChange"}));
    EXPECT_EQ(Str(edit->Text()), "abc");
    EXPECT_TRUE(edit->Modified());

    // A text set by code raises the event like typing does, but it clears Modified, which the
    // typing had set. Setting the same text again raises nothing.
    edit->SetText("x");
    EXPECT_EQ(log_.Take(), (std::vector<std::string>{"Edit1 OnChange"}));
    EXPECT_FALSE(edit->Modified());
    edit->SetText("x");
    EXPECT_TRUE(log_.Take().empty());

    // Without a window the object reports its own change.
    TEdit* loose = Create<TEdit>(owner_.get());
    loose->SetName("Loose");
    // Connected after SetName, since naming a control can give it the name as its text, and that
    // change would be recorded too. The name itself is needed for the recorded line.
    loose->OnChange = log_.OnChange();
    loose->SetText("y");
    EXPECT_EQ(log_.Take(), (std::vector<std::string>{"Loose OnChange"}));
}

TEST_F(EditTest, TypingFollowsMaxLengthCharCaseAndThePasswordCharacter)
{
    struct Case
    {
        int maxLength;
        TEditCharCase charCase;
        char passwordChar;
        const char* typed;
        const char* text;
    };
    // In the first row the limit of 3 cuts "abcd" to "abc". The other rows have a limit of 0,
    // which lets the whole text through. The last row shows that Text gives the characters typed
    // and not the mask.
    const Case cases[] = {
        {3, ecNormal, '\0', "abcd", "abc"},
        {0, ecUpperCase, '\0', "ab", "AB"},
        {0, ecLowerCase, '\0', "AB", "ab"},
        {0, ecNormal, '*', "pw", "pw"},
    };
    int i = 0;
    for (const Case& c : cases) {
        ++i;
        // The four edits live side by side under one owner, so i gives them different names and
        // places, from Edit1 at y = 40 to Edit4 at y = 130.
        TEdit* edit = Make<TEdit>(("Edit" + std::to_string(i)).c_str(), form_, 10, 10 + 30 * i);
        edit->SetMaxLength(c.maxLength);
        edit->SetCharCase(c.charCase);
        edit->SetPasswordChar(c.passwordChar);
        edit->SetFocus();
        Type(c.typed);
        EXPECT_EQ(Str(edit->Text()), c.text) << c.typed;
        // The style bit is asked of the window itself. It has to be set in the row with '*' and
        // clear in the three others.
        EXPECT_EQ((Style(edit->Handle()) & platform::ES_PASSWORD) != 0, c.passwordChar != '\0') << c.typed;
    }
}

TEST_F(EditTest, CutAndUndoWorkOnTheSelection)
{
    TEdit* edit = Make<TEdit>("Edit1", form_, 10, 10);
    TEdit* other = Make<TEdit>("Edit2", form_, 10, 40);
    edit->SetText("abc");
    // Start 1 and length 1 in "abc" select the "b", counted from 0.
    edit->SetSelStart(1);
    edit->SetSelLength(1);
    EXPECT_EQ(Str(edit->SelText()), "b");
    edit->CutToClipboard();
    EXPECT_EQ(Str(edit->Text()), "ac");
    // Pasting into a second edit shows that the cut text went to the clipboard, and not just out
    // of the first edit.
    other->PasteFromClipboard();
    EXPECT_EQ(Str(other->Text()), "b");
    EXPECT_TRUE(edit->CanUndo());
    edit->Undo();
    EXPECT_EQ(Str(edit->Text()), "abc");
}

TEST_F(EditTest, AutoSizeTakesTheFontsHeightPlusTheBorder)
{
    TEdit* edit = Make<TEdit>("Edit1", form_, 10, 10);
    edit->HandleNeeded();
    // The allowance for the border and the space inside it is 8 pixels with the 3D border, and 6
    // with the flat one further down.
    EXPECT_EQ(edit->Height(), TextHeightOf(edit->Font()) + 8);
    // A negative height asks for characters 20 pixels high, without the internal leading. The edit
    // has to follow a change made to the font object it already holds.
    edit->Font()->SetHeight(-20);
    EXPECT_EQ(edit->Height(), TextHeightOf(edit->Font()) + 8);
    // 20 + 8 is 28, so a greater height shows that the full text height with its leading was used,
    // and not the number given to the font.
    EXPECT_GT(edit->Height(), 28);
    edit->SetCtl3D(false);
    EXPECT_EQ(edit->Height(), TextHeightOf(edit->Font()) + 6);
}

TEST_F(EditTest, TextAndSelectionSetWithoutAWindowReachItAndSurviveRecreation)
{
    // Created without a parent, the edit has no window yet, so the text and the selection have to
    // be kept by the object until HandleNeeded.
    TEdit* edit = Create<TEdit>(owner_.get());
    edit->SetText("hello");
    edit->SetSelStart(1);
    edit->SetSelLength(3);
    edit->SetParent(form_);
    edit->HandleNeeded();
    ::DWORD start = 0, end = 0;
    // The window is asked directly, since SelStart and SelLength could answer from values kept by
    // the object. The end is exclusive: start 1 and length 3 give 4.
    platform::SendMessageW(edit->Handle(), platform::EM_GETSEL, WPARAM(&start), LPARAM(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 4u);
    // Set by hand so that the flag has something to lose when the window is made again.
    edit->SetModified(true);
    edit->SetBorderStyle(bsNone); // makes the window again
    EXPECT_EQ(Str(edit->Text()), "hello");
    EXPECT_EQ(edit->SelStart(), 1);
    EXPECT_EQ(edit->SelLength(), 3);
    EXPECT_TRUE(edit->Modified());
    // The sunken edge is gone from the extended style, so the new border did reach the window and
    // the values above were read after that.
    EXPECT_EQ(::DWORD(platform::GetWindowLongPtrW(edit->Handle(), platform::GWL_EXSTYLE)) &
                  platform::WS_EX_CLIENTEDGE,
              0u);
}

TEST_F(EditTest, ColorReachesTheClientBackgroundAlsoWhenReadOnly)
{
    for (bool readOnly : {false, true}) {
        TEdit* edit = Make<TEdit>(readOnly ? "EditR" : "EditW", form_, 10, readOnly ? 60 : 10);
        edit->SetColor(clYellow);
        // A read-only edit asks its parent for colours with WM_CTLCOLORSTATIC, a writable one with
        // WM_CTLCOLOREDIT. Both ways have to lead to the control's own colour.
        edit->SetReadOnly(readOnly);
        platform::InvalidateRect(edit->Handle(), nullptr, 1);
        WinTest::Pump();
        const auto pixels = WinTest::Pixels(edit->Handle());
        const int w = edit->ClientWidth();
        // The pixel lies in the middle row, 3 pixels from the right edge, where an empty edit
        // shows neither text nor caret.
        EXPECT_EQ(pixels[std::size_t((edit->ClientHeight() / 2) * w + w - 3)], Px(255, 255, 0)) << readOnly;
    }
}

using MemoTest = StdControlsTest;

TEST_F(MemoTest, LinesReadAndWriteTheWindow)
{
    TMemo* memo = Make<TMemo>("Memo1", form_, 10, 10);
    memo->HandleNeeded();
    memo->Lines()->Add("a");
    memo->Lines()->Add("b");
    memo->Lines()->Add("c");
    // Add ends its line with a break, so the text has one after "c" too. The empty line behind
    // that break is not counted, and Count is 3.
    EXPECT_EQ(Str(memo->Text()), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(memo->Lines()->Count(), 3);
    // Reading a line that does not exist gives an empty string, while deleting one raises an
    // error.
    EXPECT_EQ(Str(memo->Lines()->Strings(7)), "");
    EXPECT_EQ(Raised([&] { memo->Lines()->Delete(7); }), "EStringListError: List index out of bounds (7)");
    // From a, b, c the three steps give a, B, c, then B, c, then z, B, c.
    memo->Lines()->SetStrings(1, "B");
    memo->Lines()->Delete(0);
    memo->Lines()->Insert(0, "z");
    EXPECT_EQ(Str(memo->Text()), "z\r\nB\r\nc\r\n");

    memo->OnChange = log_.OnChange();
    // A lone line feed and a lone carriage return both become a full break, so this text is the
    // same as the next one, and the second call reports no change.
    memo->Lines()->SetText("x\ny\rz");
    memo->Lines()->SetText("x\r\ny\r\nz"); // the same text: no change
    EXPECT_EQ(log_.Take(), (std::vector<std::string>{"Memo1 OnChange"}));
    EXPECT_EQ(memo->Lines()->Count(), 3);
    EXPECT_EQ(Str(memo->Text()), "x\r\ny\r\nz");
    EXPECT_EQ(Str(memo->Lines()->Strings(2)), "z");

    // Unwrapped, so that the line is one line of the window too.
    memo->SetWordWrap(false);
    // Long enough to show that a line is not cut at some small buffer's size when it is read back
    // from the window.
    const std::string longLine(5000, 'w');
    memo->Lines()->SetText(longLine.c_str());
    EXPECT_EQ(memo->Lines()->Strings(0).Length(), 5000);
}

TEST_F(MemoTest, LinesWithoutAWindowAreTakenByTheWindow)
{
    TMemo* memo = Create<TMemo>(owner_.get());
    memo->Lines()->Add("one");
    memo->Lines()->Add("two");
    EXPECT_EQ(memo->Lines()->Count(), 2);
    memo->SetParent(form_);
    memo->HandleNeeded();
    // The lines kept by the object go over to the window once, so there are still two of them,
    // neither lost nor doubled.
    EXPECT_EQ(memo->Lines()->Count(), 2);
    EXPECT_EQ(Str(memo->Lines()->Strings(1)), "two");
}

TEST_F(MemoTest, StylesAndDialogCodeFollowTheProperties)
{
    TMemo* memo = Make<TMemo>("Memo1", form_, 10, 10);
    EXPECT_EQ(Style(memo->Handle()) & platform::ES_AUTOHSCROLL, 0u);
    memo->SetWordWrap(false);
    memo->SetScrollBars(ssBoth);
    // The handle is asked for again after the setters, because a style such as ES_AUTOHSCROLL is
    // fixed when an edit window is created, and a handle kept from before could be a destroyed
    // one.
    const ::DWORD style = Style(memo->Handle());
    EXPECT_NE(style & platform::ES_AUTOHSCROLL, 0u);
    // Compared with both bits together, since a test for a value other than 0 would pass with one
    // scroll bar.
    EXPECT_EQ(style & (platform::WS_HSCROLL | platform::WS_VSCROLL),
              platform::WS_HSCROLL | platform::WS_VSCROLL);
    // This answer tells the dialog keyboard handling to leave keys such as Enter to the memo. It
    // has to go away with WantReturns, while WantTabs is answered by a bit of its own.
    EXPECT_NE(platform::SendMessageW(memo->Handle(), platform::WM_GETDLGCODE, 0, 0) &
                  platform::DLGC_WANTALLKEYS,
              0);
    memo->SetWantReturns(false);
    EXPECT_EQ(platform::SendMessageW(memo->Handle(), platform::WM_GETDLGCODE, 0, 0) &
                  platform::DLGC_WANTALLKEYS,
              0);
    memo->SetWantTabs(true);
    EXPECT_NE(platform::SendMessageW(memo->Handle(), platform::WM_GETDLGCODE, 0, 0) & platform::DLGC_WANTTAB,
              0);
}

} // namespace
