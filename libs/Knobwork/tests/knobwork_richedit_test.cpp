// The rich edit on the stand-in's "RichEdit20W" class (offscreen), in a top-level
// window of a recording class that is its owner: text in and out as RTF and plain
// text, the state it re-applies to every window, the library's load count, and the
// rendering into a white bitmap.
#include "knobwork_richedit.h"

#include "knobwork_surface.h"
#include "winuser_test_util.h"

#include <platform/richedit.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;
using Knobwork::RichEdit;
using Knobwork::StringW;
using KnobworkTest::Surface;

namespace {

constexpr const char16_t* kParentClass = u"KnobworkRichEditParent";

// The popup is the owner and message target for the controls under test. A control held by a local
// in a test body is released before TearDown runs, and the popup member goes after that, so the
// parent outlives its child.
class RichEditTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WinTest::TestClass(kParentClass);
        // Clearing comes before the popup is created, so records and answers left by an earlier
        // test cannot affect this window's own creation.
        WinTest::Rec().Clear();
        popup.hwnd = WinTest::Popup(kParentClass, 100, 100, 400, 300);
        WinTest::Pump();
    }
    void TearDown() override
    {
        WinTest::Pump(0);
        WinTest::Rec().Clear();
    }
    // Hands the caller the reference that came with creation, so the result has to be released,
    // usually by putting it straight into a Held. The text is set before the window exists, which
    // makes CreateWnd carry it in; null leaves the text field untouched.
    RichEdit* Make(const char16_t* text = nullptr)
    {
        auto* edit = new RichEdit;
        edit->SetBounds(10, 10, 200, 80);
        if (text)
            edit->SetText(text);
        edit->CreateWnd(popup);
        return edit;
    }
    WinTest::Owned popup;
};

// Takes over an existing reference without adding one and gives it back at the end of the scope,
// also when an ASSERT leaves the test early. The pointer stays open so that a test can release the
// control itself and put another in its place.
struct Held
{
    RichEdit* p;
    ~Held() { p->Release(); }
    RichEdit* operator->() const { return p; }
};

// The library's load count, learnt by freeing it to the end and loading it again.
int LoadCount()
{
    // GetModuleHandleW adds no reference, so looking the module up does not distort the count. It
    // returns null when the library is not loaded, and the result is then 0.
    const HMODULE module = GetModuleHandleW(u"Riched20.dll");
    int count = 0;
    // FreeLibrary fails once the last reference is gone, which ends the loop. With two loads, two
    // calls succeed, the third fails and count is 2.
    while (module && FreeLibrary(module))
        ++count;
    // Puts back as many references as were taken, so that controls with a live window can still
    // free their own load later.
    for (int i = 0; i < count; ++i)
        LoadLibraryW(u"Riched20.dll");
    return count;
}

// Answers for the given range of plain-text positions and leaves that range selected, so a caller
// that depends on the selection must set it again afterwards.
bool SelectionBold(RichEdit& edit, int start, int length)
{
    edit.Select(start, length);
    Knobwork::IRichTextControl* rich = nullptr;
    edit.QueryInterface(uuidT<Knobwork::IRichTextControl>::uuid(), reinterpret_cast<void**>(&rich));
    const bool bold = rich->GetSelectionFontProperties()->GetAttribute(Knobwork::fntBold);
    // QueryInterface added a reference to the control itself; without this release the control
    // would outlive its Held.
    rich->Release();
    return bold;
}

TEST_F(RichEditTest, DefaultsAndInterfaces)
{
    Held edit{new RichEdit};
    const Paneler::Rect& b = edit->GetBounds();
    EXPECT_EQ(std::vector<LONG>({b.left, b.top, b.right, b.bottom}), std::vector<LONG>({0, 0, 145, 25}));
    EXPECT_EQ(edit->GetWindowStyle(), 0x40002044u);
    EXPECT_EQ(edit->GetLimitText(), 0x7ffffff0u);
    EXPECT_EQ(edit->GetWindowClassName(), u"RichEdit20W");
    EXPECT_TRUE(edit->GetWordWrap());
    EXPECT_FALSE(edit->GetInplaceEdit());
    EXPECT_TRUE(edit->GetAutoURL());
    EXPECT_EQ(edit->GetDefaultFontSize(), 8);

    // Each answer holds the control; the rich-text interface leads back to it.
    IUnknown* identity = nullptr;
    // COM promises one IUnknown address per object, which makes this pointer the yardstick for
    // whether the other interfaces belong to the same control.
    ASSERT_EQ(edit->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // Taken after the identity query, so the baseline already includes that reference and each
    // answer below must add exactly one.
    const int count = edit->GetRefCount();
    for (const IID& iid :
         {uuidT<RichEdit>::uuid(), uuidT<Knobwork::Memo>::uuid(), uuidT<Knobwork::IRichTextControl>::uuid(),
          uuidT<Knobwork::ITextSelection>::uuid()}) {
        IUnknown* answer = nullptr;
        ASSERT_EQ(edit->QueryInterface(iid, reinterpret_cast<void**>(&answer)), S_OK);
        EXPECT_EQ(edit->GetRefCount(), count + 1);
        IUnknown* back = nullptr;
        answer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back));
        EXPECT_EQ(back, identity);
        back->Release();
        answer->Release();
    }
    EXPECT_EQ(edit->GetRefCount(), count);
    identity->Release();

    // Without a window.
    StringW word = u"x";
    EXPECT_EQ(edit->GetPlainTextLength(), 0);
    EXPECT_EQ(edit->GetPlainText(), u"");
    EXPECT_EQ(edit->GetSelText(), u"");
    EXPECT_EQ(edit->GetCurrentWord(word), 0);
    EXPECT_EQ(word, u"");
    EXPECT_EQ(edit->GetRichTextFromControl().Length(), 0);
    EXPECT_EQ(edit->GetLineCount(), 0);
    // The text field alone carries a text set before the window: its plain text.
    edit->SetText(u"{\\rtf1\\ansi eins\\par zwei}");
    EXPECT_EQ(edit->GetPlainText(), u"eins\rzwei");
    // The length is asked of the window and is therefore 0 here, although the plain text just read
    // has nine characters. Without a window the two calls do not agree.
    EXPECT_EQ(edit->GetPlainTextLength(), 0);
}

TEST_F(RichEditTest, RichTextGoesInFormattedAndAnythingElseLiterally)
{
    Held edit{Make(u"{\\rtf1\\ansi a\\b b\\b0}")};
    EXPECT_EQ(edit->GetPlainText(), u"ab");
    EXPECT_FALSE(SelectionBold(*edit.p, 0, 1));
    // The space after \b ends the control word and is not text. The plain text is "ab", with the
    // bold letter at position 1.
    EXPECT_TRUE(SelectionBold(*edit.p, 1, 1));
    // The text field holds the window's RTF, which keeps the bold "b".
    EXPECT_TRUE(edit->GetText().IsRichText());
    EXPECT_NE(std::u16string(edit->GetText().c_str()).find(u"\\b"), std::u16string::npos);

    struct Case
    {
        const char16_t* text;
        const char16_t* plain;
    };
    // The first two look partly like RTF, one with an opening brace and one with a control word
    // and a closing brace, but neither starts with the {\rtf header, so braces and backslashes
    // must show up as typed.
    const Case cases[] = {
        {u"{not rtf", u"{not rtf"},
        {u"a\\b c}", u"a\\b c}"},
        // Characters above 127 in hand-written RTF survive the 7-bit way in.
        {u"{\\rtf1\\ansi Gr\u00fc\u00dfe \u20ac}", u"Gr\u00fc\u00dfe \u20ac"},
    };
    for (const Case& c : cases) {
        // The trace label narrows each UTF-16 unit to a char, so the letters outside ASCII come
        // out garbled in a failure message. The comparison below uses the full text.
        SCOPED_TRACE(testing::Message()
                     << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        // The cases share one control, so each text must also fully replace the one before it,
        // whichever of the two ways that one went in.
        edit->SetText(c.text);
        EXPECT_EQ(edit->GetPlainText(), c.plain);
    }
}

TEST_F(RichEditTest, TextComesOutTrimmed)
{
    Held edit{Make(u"Wort")};
    const Textura::StringT<char> rtf = edit->GetRichTextFromControl();
    ASSERT_GT(rtf.Length(), 0);
    EXPECT_EQ(std::string(rtf.c_str(), 5), "{\\rtf");
    // The closing brace of the outer group has to be the very last character, with no line break
    // or terminator counted behind it.
    EXPECT_EQ(rtf.c_str()[rtf.Length() - 1], '}');
    EXPECT_EQ(edit->GetTextFromControl().Length(), rtf.Length());

    edit->SetText(u"eins\r\nzwei");
    EXPECT_EQ(edit->GetPlainTextFromControl(), u"eins\r\nzwei");
    // The window reports its paragraph end as one character.
    EXPECT_EQ(edit->GetPlainTextLength(), 9);
    // Positions follow the window's count: "eins" takes 0 to 3, the paragraph end 4, and "zwei" 5
    // to 8. The end of the range, 9, is exclusive.
    EXPECT_EQ(edit->GetPlainTextRange(5, 9), u"zwei");
}

TEST_F(RichEditTest, SelectionAndTheWordAtTheCaret)
{
    Held edit{Make(u"abcdefg")};
    edit->Select(2, 3);
    EXPECT_EQ(edit->GetSelText(), u"cde");
    // A length of 0 places the caret without selecting anything, which is how the word cases below
    // set their position.
    edit->Select(4, 0);
    EXPECT_EQ(edit->GetSelText(), u"");

    edit->SetText(u"abc def ghi");
    struct Case
    {
        int caret;
        const char16_t* word;
        int start;
    };
    // The words start at 0, 4 and 8. Caret 6 is inside "def" and 11 is the end of the text; caret
    // 3 stands between "abc" and the space and belongs to the word before it.
    const Case cases[] = {{6, u"def", 4}, {0, u"abc", 0}, {11, u"ghi", 8}, {3, u"abc", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        edit->Select(c.caret, 0);
        StringW word;
        EXPECT_EQ(edit->GetCurrentWord(word), c.start);
        EXPECT_EQ(word, c.word);
    }
}

TEST_F(RichEditTest, TheDefaultSizeAppliesToEmptyControls)
{
    Knobwork::IRichTextControl* rich = nullptr;
    // Reads the size the window really uses, as opposed to GetDefaultFontSize, which returns the
    // stored setting. The shared pointer is valid only inside a call, because each call fetches
    // and releases it anew.
    const auto defaultSize = [&](RichEdit& edit) {
        edit.QueryInterface(uuidT<Knobwork::IRichTextControl>::uuid(), reinterpret_cast<void**>(&rich));
        const int size = rich->GetDefaultFontProperties()->GetSize();
        rich->Release();
        return size;
    };
    Held empty{Make()};
    EXPECT_EQ(defaultSize(*empty.p), 8);
    // An empty window takes the new size at once, without being created again.
    empty->_SetDefaultFontSize(12);
    EXPECT_EQ(defaultSize(*empty.p), 12);

    Held full{Make(u"Text")};
    full->_SetDefaultFontSize(12);
    // With text present the setting is remembered but not sent: the field says 12 while the window
    // keeps 8.
    EXPECT_EQ(full->GetDefaultFontSize(), 12);
    EXPECT_EQ(defaultSize(*full.p), 8);
    full->RecreateWnd();
    EXPECT_EQ(defaultSize(*full.p), 8); // still not empty
    full->SetText(u"");
    // Once the text is gone, the next window picks up the remembered 12.
    full->RecreateWnd();
    EXPECT_EQ(defaultSize(*full.p), 12);
}

TEST_F(RichEditTest, SwitchingUrlDetectionRecreatesTheWindow)
{
    Held edit{Make(u"see http://x.org now")};
    Knobwork::IRichTextControl* rich = nullptr;
    // This interface is fetched once and used across the window change below, so it must reach the
    // control's current window and not the one it was obtained with.
    edit->QueryInterface(uuidT<Knobwork::IRichTextControl>::uuid(), reinterpret_cast<void**>(&rich));
    const auto linked = [&] {
        // The address covers positions 4 to 15, so the three characters from 6 lie well inside it,
        // away from its edges.
        edit->Select(6, 3);
        return rich->GetSelectionFontProperties()->GetAttribute(Knobwork::fntLink);
    };
    EXPECT_TRUE(linked());

    const HWND before = edit->GetHandle();
    edit->_SetAutoURL(false);
    EXPECT_NE(edit->GetHandle(), before);
    EXPECT_FALSE(linked());
    EXPECT_EQ(edit->GetPlainText(), u"see http://x.org now");

    const HWND kept = edit->GetHandle();
    // Setting the value it already has must not cost a new window.
    edit->_SetAutoURL(false);
    EXPECT_EQ(edit->GetHandle(), kept);
    rich->Release();
}

TEST_F(RichEditTest, WindowsComeAndGoWithTheLibrary)
{
    // Measured before the control exists, so loads held by others cancel out and only the
    // control's own share is compared.
    const int before = LoadCount();
    Held edit{new RichEdit};
    edit->SetText(u"{\\rtf1\\ansi Kurz \\b fett\\b0}");
    // Each round must take one load and give it back. The repetition would expose a reference lost
    // per window, and the text check shows that the content survives every destruction.
    for (int i = 0; i < 50; ++i) {
        edit->CreateWnd(popup);
        ASSERT_EQ(LoadCount(), before + 1) << i;
        ASSERT_EQ(edit->GetPlainText(), u"Kurz fett") << i;
        edit->DestroyWnd();
        ASSERT_EQ(LoadCount(), before) << i;
    }
    EXPECT_FALSE(SelectionBold(*edit.p, 0, 0)); // no window: nothing to read
    // A control destroyed with its window frees the library too.
    edit->CreateWnd(popup);
    // In "Kurz fett" the bold word starts at 5 and has four letters.
    EXPECT_TRUE(SelectionBold(*edit.p, 5, 4));
    EXPECT_EQ(LoadCount(), before + 1);
    edit->Release();
    // The first control is already released, so Held needs another one to release at the end. The
    // replacement has no window and therefore adds no load, which keeps the count below at its
    // baseline.
    edit.p = new RichEdit;
    EXPECT_EQ(LoadCount(), before);
}

TEST_F(RichEditTest, TheOwnerLearnsTheTextSizeFromTheResizeRequest)
{
    Held edit{Make(u"eins")};
    std::vector<RECT> requests;
    // The handler plays the owner's part: it takes the size out of the control's request and
    // passes it back through SetTextExtent. Messages it does not answer yield nullopt.
    WinTest::Rec().answer = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_NOTIFY)
            return std::nullopt;
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom != edit->GetHandle() || header->code != EN_REQUESTRESIZE)
            return std::nullopt;
        const RECT rc = reinterpret_cast<const REQRESIZE*>(lParam)->rc;
        requests.push_back(rc);
        edit->SetTextExtent(rc.right - rc.left, rc.bottom - rc.top);
        return 0;
    };
    // "eins" has four characters, so the caret is at the end and the inserted text adds a second
    // line, which changes the height and triggers a request.
    edit->Select(4, 0);
    edit->_SetSelText(u"\r\nzwei");
    // The handler refers to locals of this test. It is removed before the ASSERT, which may leave
    // the function while those locals are going away.
    WinTest::Rec().answer = nullptr;
    ASSERT_FALSE(requests.empty());
    // Several requests may arrive during the insertion; the last one set the extent the control
    // now holds.
    const RECT rc = requests.back();
    EXPECT_GT(rc.bottom - rc.top, 0);

    Paneler::Rect content;
    // The result keeps the corner of the given rectangle and takes its size from the stored
    // extent, plus one pixel of height. A request of 40 by 30 would give 5, 7, 45, 38; the passed
    // right and bottom of 100 play no part.
    edit->GetContentRect(Paneler::Rect(5, 7, 100, 100), content);
    EXPECT_EQ(std::vector<LONG>({content.left, content.top, content.right, content.bottom}),
              std::vector<LONG>({5, 7, 5 + (rc.right - rc.left), 7 + (rc.bottom - rc.top) + 1}));
}

TEST_F(RichEditTest, AlignmentScrollBarsWrapAndFocusGoThroughTheWindow)
{
    Held edit{Make(u"eins zwei")};
    edit->_SetAlignment(Knobwork::talRightJustify);
    EXPECT_EQ(edit->GetAlignmentFromControl(), Knobwork::talRightJustify);
    edit->RecreateWnd();
    EXPECT_EQ(edit->GetAlignmentFromControl(), Knobwork::talRightJustify);

    // The window shows its bars itself: no re-creation, the style field stays.
    const HWND hwnd = edit->GetHandle();
    edit->ShowScrollBars(Knobwork::ssbAlways, Knobwork::ssbNever);
    EXPECT_EQ(edit->GetHandle(), hwnd);
    EXPECT_EQ(edit->GetWindowStyle() & (WS_HSCROLL | WS_VSCROLL), 0u);
    // Only the horizontal bar was asked for, so the real window style carries that bit alone. It
    // has to be read from the window, since the control's style field does not follow.
    EXPECT_EQ(DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & (WS_HSCROLL | WS_VSCROLL), DWORD(WS_HSCROLL));

    // Word wrap re-creates the window with the text.
    edit->_SetWordWrap(false);
    EXPECT_NE(edit->GetHandle(), hwnd);
    // Without word wrap the window scrolls sideways instead of breaking lines, which this style
    // bit requests at creation.
    EXPECT_EQ(DWORD(GetWindowLongW(edit->GetHandle(), GWL_STYLE)) & ES_AUTOHSCROLL, DWORD(ES_AUTOHSCROLL));
    EXPECT_EQ(edit->GetPlainText(), u"eins zwei");

    // Auto select takes the whole text in the rich edit's own way.
    edit->Select(2, 0);
    edit->AutoSelect = true;
    // The focus handler is called directly, so no real focus change is needed. The caret at 2 must
    // turn into a selection of all nine characters.
    edit->DoSetFocus(nullptr);
    EXPECT_EQ(edit->GetSelStart(), 0);
    EXPECT_EQ(edit->GetSelLength(), 9);
}

TEST_F(RichEditTest, DrawRendersIntoTheRectangleOnly)
{
    Held edit{Make()};
    struct Case
    {
        const char* name;
        std::u16string text;
    };
    std::u16string lines;
    // Thirty lines are far more than fit into the 50 pixels of height, so the second case fails if
    // the output is not cut off at the bottom edge.
    for (int i = 0; i < 30; ++i)
        lines += u"Zeile mit etwas Text " + std::u16string(1, char16_t(u'A' + i % 26)) + u"\r\n";
    const Case cases[] = {{"short", u"Hallo Welt"}, {"longer than the rectangle", lines}};
    const Paneler::Rect rect(10, 10, 110, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->SetText(c.text.c_str());
        // A new white surface per case keeps the ink of the first text from counting for the
        // second.
        Surface surface(200, 100);
        edit->Draw(surface.Canvas(), rect);
        const auto pixels = surface.Pixels();
        int inside = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                // Right and bottom are exclusive: pixels 10 to 109 across and 10 to 59 down may
                // carry ink.
                const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                const bool ink = pixels[std::size_t(y * 200 + x)] != KnobworkTest::kWhite;
                if (!in) {
                    ASSERT_FALSE(ink) << x << "," << y;
                }
                inside += ink ? 1 : 0;
            }
        }
        // Guards against a Draw that passes the outside check by painting nothing at all.
        EXPECT_GT(inside, 0);
    }
}

TEST_F(RichEditTest, ABorderlessWindowShowsWhatDrawPutsIntoItsClientArea)
{
    // Bold text and a detected link, whose colour is the window's own look.
    Held edit{Make(u"{\\rtf1{\\b Fett} file://fn@01 }")};
    edit->SetShowBorder(false);
    edit->_SetColor(Paneler::Color(RGB(255, 255, 255))); // the surface's white
    // The window has to paint with the new colour and without its border before its pixels are
    // read.
    WinTest::Pump();
    const HWND hwnd = edit->GetHandle();
    RECT client{};
    GetClientRect(hwnd, &client);
    const auto shown = WinTest::Pixels(hwnd);
    // The loop below indexes both images with one counter, so the sizes must match first.
    ASSERT_EQ(std::size_t(client.right) * std::size_t(client.bottom), shown.size());
    Surface surface(client.right, client.bottom);
    edit->Draw(surface.Canvas(), Paneler::Rect(0, 0, client.right, client.bottom));
    const auto drawn = surface.Pixels();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        differing += shown[i] != drawn[i];
    EXPECT_EQ(0u, differing);
    // Two blank images would also be equal, so the drawn one must contain some ink.
    EXPECT_FALSE(Surface::InkColumns(drawn, client.right).empty());
}

TEST_F(RichEditTest, TheBackgroundColourReachesEveryWindow)
{
    Held edit{Make()};
    edit->SetShowBorder(false);
    edit->_SetColor(Paneler::Color(RGB(0, 128, 255)));
    WinTest::Pump();
    const auto before = WinTest::Pixels(edit->GetHandle());
    ASSERT_FALSE(before.empty());
    // The last pixel lies in the far corner of an empty, borderless control, where nothing but the
    // background can show.
    EXPECT_EQ(before.back(), WinTest::Px(RGB(0, 128, 255)));
    edit->RecreateWnd();
    WinTest::Pump();
    EXPECT_EQ(WinTest::Pixels(edit->GetHandle()).back(), WinTest::Px(RGB(0, 128, 255)));
}

} // namespace
