// The rich edit: footnote links typed, found and clicked, links handed to the
// navigator, the footnotes UI or the shell, the formatting keys, redo, what a form file
// keeps, the requested size and the interfaces with their references.
#include "ovedits_fixture.h"
#include "ovvclx_testcomponents.h"

#include <kelmar/testing/FakeOpener.h>

#include <ovrichedit.h>

#include <Holdwell_ComObj.h>

#include <platform/clipboard_testing.h>
#include <platform/keyboard.h>
#include <platform/resources.h>
#include <platform/richedit.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_bitmap.h>
#include <platform/vcl/vcl_forms.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TOvRichEdit;

// Each UTF-16 unit is cut down to one char, so ASCII comes through unchanged and other characters
// do not. The names and links recorded in these tests keep to ASCII.
std::string Narrow(const Knobwork::StringW& s)
{
    return std::string(s.c_str(), s.c_str() + s.Length());
}

// Records every call; answers as set.
class RecordingUI : public Holdwell::UnknownImplBase,
                    public Knobwork::IFootnotesUI,
                    public Knobwork::ILinkNavigator
{
public:
    // These are the answers the recorder gives. With navigates true the navigator claims the link,
    // and the click test then expects no shell start. With canAlpha false a click on an alpha
    // footnote link must record nothing.
    bool canAlpha = true, canNumeric = true, navigates = false;
    // The greatest number the UI claims to hold; the next footnote gets one more, so 41 leads to
    // 42.
    int lastNumber = 0;
    Knobwork::StringW lastName;
    std::vector<std::string> calls;

    bool CanEditAlphaFootnote() override { return canAlpha; }
    bool CanEditNumericFootnote() override { return canNumeric; }
    Knobwork::StringW GetLastAlphaFootnote() override { return lastName; }
    int GetLastNumericFootnote() override { return lastNumber; }
    void EditAlphaFootnote(const Knobwork::StringW& name) override
    {
        calls.push_back("EditAlphaFootnote(" + Narrow(name) + ")");
    }
    void EditNumericFootnote(int number) override
    {
        calls.push_back("EditNumericFootnote(" + std::to_string(number) + ")");
    }
    bool IsEditingFootnote() override { return false; }
    bool HasAlphaFootnotes() override { return true; }
    bool HasNumericFootnotes() override { return true; }
    // The call is recorded before the answer is given, so a link the navigator refuses would still
    // show up in calls.
    bool NavigateLink(const Knobwork::StringW& link) override
    {
        calls.push_back("NavigateLink(" + Narrow(link) + ")");
        return navigates;
    }
    // Both interfaces bring IUnknown methods of their own. These overrides send them all to the
    // one count in UnknownImplBase, so a reference taken through either interface keeps the same
    // object alive.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return UnknownImplBase::Release(); }
    // Deletes the object itself, so a RecordingUI has to come from new; on the stack or as a plain
    // member it would break.
    void Destroy_() override { delete this; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Knobwork::IFootnotesUI>(iid, this, object) ||
            Holdwell::AnswerInterface<Knobwork::ILinkNavigator>(iid, this, object))
            return S_OK;
        return E_NOINTERFACE;
    }
};

// The messages a window gets while the tap lives (a subclass of its procedure); one
// tap at a time.
class MessageTap
{
public:
    // s_tap is set before the procedure is swapped, because Proc finds the tap through that
    // pointer alone and may run as soon as the swap is done.
    explicit MessageTap(platform::HWND hwnd) : m_hwnd(hwnd)
    {
        s_tap = this;
        m_previous = reinterpret_cast<platform::WNDPROC>(platform::SetWindowLongPtrW(
            hwnd, platform::GWLP_WNDPROC, reinterpret_cast<platform::LONG_PTR>(&Proc)));
    }
    // The old procedure goes back first; after that no message can reach Proc while s_tap is null.
    // The window has to outlive the tap.
    ~MessageTap()
    {
        platform::SetWindowLongPtrW(m_hwnd, platform::GWLP_WNDPROC,
                                    reinterpret_cast<platform::LONG_PTR>(m_previous));
        s_tap = nullptr;
    }
    MessageTap(const MessageTap&) = delete;
    MessageTap& operator=(const MessageTap&) = delete;

    // The messages got of that number, and of those parameters where given.
    std::size_t Count(std::uint32_t message, std::optional<platform::WPARAM> wParam = {},
                      std::optional<platform::LPARAM> lParam = {}) const
    {
        // A parameter left out matches any value. Count(WM_KEYDOWN, 0x51) ignores lParam, while
        // Count(WM_LBUTTONUP, 0, 0) wants both parameters to be zero.
        return std::size_t(std::count_if(m_got.begin(), m_got.end(), [&](const platform::MSG& m) {
            return m.message == message && (!wParam || m.wParam == *wParam) &&
                   (!lParam || m.lParam == *lParam);
        }));
    }

private:
    static platform::LRESULT Proc(platform::HWND hwnd, std::uint32_t message, platform::WPARAM wParam,
                                  platform::LPARAM lParam)
    {
        platform::MSG m{};
        m.hwnd = hwnd;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        // Recorded before it is passed on, so messages sent while this one is handled come after
        // it in the list.
        s_tap->m_got.push_back(m);
        // The value SetWindowLongPtrW gave back may be a handle and not a callable address, so it
        // has to go through CallWindowProcW.
        return platform::CallWindowProcW(s_tap->m_previous, hwnd, message, wParam, lParam);
    }

    // Static because a window procedure is given no pointer to the tap. A second tap would take
    // this pointer over and set it to null at its end, with the first still in place.
    static inline MessageTap* s_tap = nullptr;
    platform::HWND m_hwnd;
    platform::WNDPROC m_previous = nullptr;
    std::vector<platform::MSG> m_got;
};

// Each test starts with an empty rich edit R that has the focus on a shown form, so it can type at
// once. A recorder is attached only where a test calls MakeUI.
class RichEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form->SetName("frmRich");
        form->SetBounds(50, 50, 420, 320);
        rich = Create<TOvRichEdit>(form);
        rich->SetName("R");
        rich->SetParent(form);
        rich->SetBounds(10, 10, 300, 200);
        rich->SetTabStop(true);
        // The form is shown and the queue emptied before the focus is set, since a control on a
        // hidden form cannot take the focus and the typed keys would go elsewhere.
        form->Show();
        d.RunUntilIdle();
        d.Focus("frmRich.R");
        d.RunUntilIdle();
    }
    // The control gives up its references before the test gives up its own, so the recorder is not
    // used after it is gone. ui is null where no recorder was made or the test has already
    // released it.
    void TearDown() override
    {
        if (ui) {
            Attach(nullptr, false);
            ui->Release();
        }
    }

    // A recording UI (and navigator) made and attached as asked.
    RecordingUI& MakeUI(bool asFootnotesUI, bool asNavigator)
    {
        ui = new RecordingUI; // its count starts at 1: the test's own
        Attach(ui, asFootnotesUI, asNavigator);
        return *ui;
    }
    // Both places are set on every call. A null recorder or a false flag puts in an empty pointer,
    // so Attach(nullptr, true) detaches the footnotes UI and the navigator alike.
    void Attach(RecordingUI* to, bool asFootnotesUI, bool asNavigator = false)
    {
        const Holdwell::CoPtr<Knobwork::IAcceptFootnotesUI> acceptUI(rich->GetUnknown());
        const Holdwell::CoPtr<Knobwork::IAcceptLinkNavigator> acceptNavigator(rich->GetUnknown());
        acceptUI->SetFootnotesUI(asFootnotesUI && to ? Holdwell::CoPtr<Knobwork::IFootnotesUI>(to, true)
                                                     : Holdwell::CoPtr<Knobwork::IFootnotesUI>());
        acceptNavigator->SetLinkNavigator(asNavigator && to
                                              ? Holdwell::CoPtr<Knobwork::ILinkNavigator>(to, true)
                                              : Holdwell::CoPtr<Knobwork::ILinkNavigator>());
    }

    platform::HWND Native() const { return rich->GetRichEdit_()->GetHandle(); }
    std::u16string Plain() const
    {
        const WideString text = rich->GetPlainText();
        return std::u16string(text.c_str(), std::size_t(text.Length()));
    }
    // The caret counts characters from 0, with a paragraph end "\r" as one. The queue is emptied
    // so that a test's next key meets a settled control.
    void SetPlain(const std::u16string& text, int caret)
    {
        rich->SetText(WideString(text.c_str()));
        rich->Select(caret, 0);
        d.RunUntilIdle();
    }
    static std::u16string ClipboardText()
    {
        std::u16string text;
        platform::GetClipboardText(nullptr, text);
        return text;
    }
    // Reads the link flag of the one character at the position. It does so by selecting that
    // character, so the caret is moved afterwards and a caller that goes on typing must set it
    // again.
    bool LinkAt(int position)
    {
        rich->Select(position, 1);
        platform::CHARFORMAT2W cf{};
        // The size tells the rich edit which version of the structure it is filling, so it has to
        // be set before the message is sent.
        cf.cbSize = sizeof cf;
        platform::SendMessageW(Native(), platform::EM_GETCHARFORMAT, platform::SCF_SELECTION,
                               reinterpret_cast<platform::LPARAM>(&cf));
        return (cf.dwEffects & platform::CFE_LINK) != 0;
    }

    // Members go in reverse order: root is destroyed, and the form and the control it owns with
    // it, while the driver and the temporary clipboard still exist.
    platform::TemporaryClipboard clipboard;
    Testing::FormDriver d;
    TOwnedPtr<TComponent> root = CreateOwned<TComponent>(nullptr);
    TForm* form = CreateNew<TForm>(root.get());
    TOvRichEdit* rich = nullptr;
    RecordingUI* ui = nullptr;
};

TEST_F(RichEditTest, NumericFootnotesAsAUserTypesThem)
{
    d.TypeText(u"Erster Satz.");
    d.PressKeys("Ctrl+Alt+F");
    d.RunUntilIdle();
    EXPECT_EQ(u"Erster Satz. file://fn@01 ", Plain());
    // "Erster Satz." fills positions 0 to 11 and the blank before the link stands at 12, so 13 is
    // the link's first character.
    EXPECT_TRUE(LinkAt(13));
    // A successful insertion leaves the inserted text, blanks included, on the clipboard. The
    // tests for refused insertions rely on this when they look for "kept".
    EXPECT_EQ(u" file://fn@01 ", ClipboardText());
    // At the very start of the text the new footnote still becomes 02: the number follows the
    // greatest one present, not the place of the caret.
    rich->Select(0, 0);
    d.PressKeys("Ctrl+Alt+F");
    d.RunUntilIdle();
    EXPECT_EQ(u" file://fn@02 Erster Satz. file://fn@01 ", Plain());
}

TEST_F(RichEditTest, TheNextFootnoteFollowsTheGreatestInTheTextOrTheUI)
{
    struct Case
    {
        const char16_t* text;
        bool alpha;
        const char16_t* inserted; // after the text, between blanks
    };
    // Numbers are compared by value, so 10 beats 9, and "FN" counts like "fn". The expected 09
    // fits 010 being read as octal 8, which beats 7. Names go up by their last letter, and a final
    // z gets an "a" added: z gives za, zz gives zza. A longer name beats a shorter one, so aa and
    // b give ab, but b2 with its digit is passed over and c gives d.
    const Case cases[] = {
        {u"a file://fn@9 b file://FN@10", false, u"file://fn@11"},
        {u"file://fn@010 file://fn@07", false, u"file://fn@09"},
        {u"", true, u"file://an@a"},
        {u"x file://an@z y", true, u"file://an@za"},
        {u"file://an@b2 file://an@c", true, u"file://an@d"},
        {u"file://an@zz", true, u"file://an@zza"},
        {u"FILE://AN@Y", true, u"file://an@z"},
        {u"file://an@aa file://an@b", true, u"file://an@ab"},
    };
    for (const Case& c : cases) {
        const std::u16string text = c.text;
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        SetPlain(text + u"\r", int(text.size()) + 1);
        d.PressKeys(c.alpha ? "Ctrl+Alt+A" : "Ctrl+Alt+F");
        d.RunUntilIdle();
        EXPECT_EQ(text + u"\r " + c.inserted + u" ", Plain());
    }
}

TEST_F(RichEditTest, TheUIsLastNumberAndItsOverflow)
{
    RecordingUI& recorder = MakeUI(true, false);
    // The text is empty here, so 42 can only come from the UI's 41. The UI is then asked to edit
    // the footnote just inserted.
    recorder.lastNumber = 41;
    d.PressKeys("Ctrl+Alt+F");
    d.RunUntilIdle();
    EXPECT_EQ(u" file://fn@42 ", Plain());
    EXPECT_EQ(std::vector<std::string>{"EditNumericFootnote(42)"}, recorder.calls);

    // The greatest int has no successor, so the insertion has to fail instead of wrapping round to
    // a negative number.
    recorder.lastNumber = INT_MAX;
    // A known clipboard text shows whether the failing insertion stopped before it touched the
    // clipboard.
    platform::PutClipboardText(nullptr, u"kept");
    // Called through the interface and not by key, so that the exception arrives here and its text
    // can be compared.
    const Holdwell::CoPtr<Knobwork::IFootnotes> footnotes = rich->GetInterfaceProperty_Footnotes();
    try {
        footnotes->InsertNumericFootnote();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ("No footnote number after 2147483647 is free", e.what());
    }
    EXPECT_EQ(u" file://fn@42 ", Plain());
    EXPECT_EQ(u"kept", ClipboardText());

    // Detached, the text decides again.
    Attach(nullptr, true);
    // The recorder still holds INT_MAX, but it is no longer asked: the 42 in the text leads to 43.
    // The two blanks in the middle are the end of one insertion and the start of the next.
    d.PressKeys("Ctrl+Alt+F");
    d.RunUntilIdle();
    EXPECT_EQ(u" file://fn@42  file://fn@43 ", Plain());
}

TEST_F(RichEditTest, TheCaretOnALinkOpensItAndReadOnlyInsertsNothing)
{
    RecordingUI& recorder = MakeUI(true, false);
    SetPlain(u"see file://an@c now", 0);
    // The link covers positions 4 to 14, so a caret at 12 is inside it. The key then opens
    // footnote c, and the text stays as it was.
    rich->Select(12, 0);
    d.PressKeys("Ctrl+Alt+A");
    d.RunUntilIdle();
    EXPECT_EQ(std::vector<std::string>{"EditAlphaFootnote(c)"}, recorder.calls);
    EXPECT_EQ(u"see file://an@c now", Plain());

    recorder.calls.clear();
    rich->_SetReadOnly(true);
    platform::PutClipboardText(nullptr, u"kept");
    // Position 1 is inside "see", outside the link. Here the keys would insert, which a read-only
    // control must refuse without changing the clipboard or calling the UI.
    rich->Select(1, 0);
    for (const char* keys : {"Ctrl+Alt+A", "Ctrl+Alt+F"}) {
        d.PressKeys(keys);
        d.RunUntilIdle();
    }
    EXPECT_EQ(u"see file://an@c now", Plain());
    EXPECT_EQ(u"kept", ClipboardText());
    EXPECT_TRUE(recorder.calls.empty());
    // Read-only stops inserting but not opening: on the link the same key still reaches the UI.
    rich->Select(12, 0);
    d.PressKeys("Ctrl+Alt+A");
    d.RunUntilIdle();
    EXPECT_EQ(std::vector<std::string>{"EditAlphaFootnote(c)"}, recorder.calls);
}

TEST_F(RichEditTest, AClickOnALinkGoesToTheNavigatorTheUIOrTheShell)
{
    struct Case
    {
        const char16_t* text;
        bool withUI, withNavigator, navigates, canAlpha;
        std::vector<std::string> calls;
        bool opened;
        // True in the cases where the UI, the navigator or the shell took the link, false in the
        // two where the UI's side turned it down.
        bool navigated; // the native window gets a posted WM_LBUTTONUP
    };
    // clang-format off
    const Case cases[] = {
        {u"FILE://AN@c", true, false, false, true, {"EditAlphaFootnote(c)"}, false, true},
        {u"file://fn@7x", true, false, false, true, {}, false, false},
        {u"file://fn@12  ", true, false, false, true, {"EditNumericFootnote(12)"}, false, true},
        {u"file://an@c", true, false, false, false, {}, false, false},
        {u"https://example.org/a", false, false, false, true, {}, true, true},
        {u"https://example.org/a", false, true, true, true, {"NavigateLink(https://example.org/a)"}, false, true},
        {u"file://an@c", false, false, false, true, {}, true, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::u16string text = c.text;
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        KelmarTest::FakeOpener opener;
        // Every case gets its own recorder. With both flags false it is made but not attached, and
        // its calls must then stay empty.
        RecordingUI& recorder = MakeUI(c.withUI, c.withNavigator);
        recorder.navigates = c.navigates;
        recorder.canAlpha = c.canAlpha;
        SetPlain(text, 0);
        {
            // The tap ends with this block, so the mouse move and the popup menu below are not
            // counted.
            const MessageTap tap(Native());
            d.Click("frmRich.R", TPoint{4, 8});
            d.RunUntilIdle();
            // The driver's own button-up comes with the point; the posted one without.
            EXPECT_EQ(c.navigated ? 1u : 0u, tap.Count(platform::WM_LBUTTONUP, 0, 0));
        }
        EXPECT_EQ(c.calls, recorder.calls);
        EXPECT_EQ(c.opened, opener.Started());
        if (c.opened) {
            const std::vector<std::string> lines = opener.Lines();
            // The opener's second line has to be the link exactly as it stands in the text.
            ASSERT_EQ(2u, lines.size());
            EXPECT_EQ(std::string(text.begin(), text.end()), lines[1]);
        }
        // A move over the link and a click with the right button record nothing.
        recorder.calls.clear();
        opener.Forget();
        d.MoveTo("frmRich.R", TPoint{6, 8});
        d.RunUntilIdle();
        // A menu with captions proves that the right click did arrive, so the empty call list
        // below is no accident.
        EXPECT_FALSE(PopupOf(d, "frmRich.R", rich, "", TPoint{4, 8}).captions.empty());
        EXPECT_TRUE(recorder.calls.empty());
        EXPECT_FALSE(opener.Started());
        // Detached and released for each case, with ui set to null so that TearDown does not
        // release it a second time. If the ASSERT above leaves the test early, ui is still set and
        // TearDown does this work.
        Attach(nullptr, false);
        ui->Release();
        ui = nullptr;
    }
}

TEST_F(RichEditTest, AnEmptyLinkGoesToNobody)
{
    KelmarTest::FakeOpener opener;
    RecordingUI& recorder = MakeUI(true, true);
    recorder.navigates = true;
    // The recorder is attached in both roles and would claim any link, so the false answer and the
    // empty list show that a link of blanks and a tab is dropped before anyone is asked.
    EXPECT_FALSE(rich->NavigateLink(u" \t "));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(opener.Started());
}

TEST_F(RichEditTest, ALinkTheShellCannotOpenShowsTheShellsError)
{
    KelmarTest::FakeOpener opener(2);
    SetPlain(u"file:///nicht/da.txt", 0);
    // Set before the click because the message box is modal: without an answer waiting, the lines
    // after it would not be reached.
    d.AnswerMessageBox("The specified file was not found.");
    d.Click("frmRich.R", TPoint{4, 8});
    d.RunUntilIdle();
    EXPECT_EQ(1u, d.MessageBoxes().size());
    // The default cursor has to be back after a failed open too, not just after a successful one.
    EXPECT_EQ(crDefault, Screen->Cursor());
    EXPECT_EQ(u"file:///nicht/da.txt", Plain());
}

TEST_F(RichEditTest, FormattingKeysOnASelection)
{
    SetPlain(u"fett", 0);
    rich->Select(0, 4);
    const Holdwell::CoPtr<Knobwork::IRichTextControl> rtc = rich->GetInterfaceProperty_RichTextControl();
    // Asks the control afresh on each call, so it reports the format after the latest key and not
    // a copy taken earlier.
    const auto has = [&](Knobwork::FontAttributeEnum a) {
        return rtc->GetSelectionFontProperties()->GetAttributes().Contains(a);
    };
    d.PressKeys("Ctrl+B");
    d.RunUntilIdle();
    EXPECT_TRUE(has(Knobwork::fntBold));
    EXPECT_NE(std::string::npos,
              std::string(rich->GetRichEdit_()->GetRichTextFromControl().c_str()).find("\\b"));
    d.PressKeys("Ctrl+B");
    d.RunUntilIdle();
    EXPECT_FALSE(has(Knobwork::fntBold));
    d.PressKeys("Ctrl+Shift+I");
    d.PressKeys("Ctrl+U");
    d.RunUntilIdle();
    EXPECT_TRUE(has(Knobwork::fntItalic));
    EXPECT_TRUE(has(Knobwork::fntUnderline));
    const struct
    {
        const char* keys;
        Knobwork::TextAlignmentEnum alignment;
    } aligns[] = {{"Ctrl+E", Knobwork::talCenter},
                  {"Ctrl+R", Knobwork::talRightJustify},
                  {"Ctrl+J", Knobwork::talJustify},
                  {"Ctrl+L", Knobwork::talLeftJustify}};
    // The list ends with Ctrl+L, so the paragraph is left-aligned when the next part begins.
    for (const auto& a : aligns) {
        d.PressKeys(a.keys);
        d.RunUntilIdle();
        EXPECT_EQ(a.alignment, rtc->GetParagraphProperties()->GetAlignment()) << a.keys;
    }
    EXPECT_EQ(u"fett", Plain());

    // A formatting key stays with the control; Ctrl+Q, none, is passed on unchanged:
    // the native window gets its key and its character (which types nothing).
    const struct
    {
        const char* keys;
        // The key code is the letter's own, 0x45 for E. The character is the letter's place in the
        // alphabet, which is what Ctrl makes of it: E is the 5th and gives 0x05, Q the 17th and
        // gives 0x11.
        platform::WPARAM key, character;
        bool passedOn;
    } passes[] = {{"Ctrl+E", 0x45, 0x05, false}, {"Ctrl+Q", 0x51, 0x11, true}};
    for (const auto& p : passes) {
        SCOPED_TRACE(p.keys);
        const MessageTap tap(Native());
        d.PressKeys(p.keys);
        d.RunUntilIdle();
        EXPECT_EQ(p.passedOn ? 1u : 0u, tap.Count(platform::WM_KEYDOWN, p.key));
        EXPECT_EQ(p.passedOn ? 1u : 0u, tap.Count(platform::WM_CHAR, p.character));
    }
    // The alignment was left before, so centred text shows that Ctrl+E did its work although the
    // native window never saw the key.
    EXPECT_EQ(Knobwork::talCenter, rtc->GetParagraphProperties()->GetAlignment());
    rich->Select(0, 4);
    EXPECT_TRUE(has(Knobwork::fntItalic));
    EXPECT_FALSE(has(Knobwork::fntBold));
    EXPECT_EQ(u"fett", Plain());
}

TEST_F(RichEditTest, RedoGivesBackWhatTheUndoActionTook)
{
    // Typed in bold: the redo gives the text back with its format.
    d.PressKeys("Ctrl+B");
    d.TypeText(u"abc");
    d.RunUntilIdle();
    // One undo takes back all three typed letters, not just the last.
    rich->Undo_Execute(nullptr);
    EXPECT_EQ(u"", Plain());
    EXPECT_TRUE(rich->CanRedo());
    rich->Redo();
    EXPECT_EQ(u"abc", Plain());
    rich->Select(0, 3);
    EXPECT_TRUE(
        rich->GetInterfaceProperty_RichTextControl()->GetSelectionFontProperties()->GetAttributes().Contains(
            Knobwork::fntBold));
    // In RTF the blank after \b ends the control word and is not text, so this finds "abc"
    // directly after bold is switched on.
    EXPECT_NE(std::string::npos,
              std::string(rich->GetRichEdit_()->GetRichTextFromControl().c_str()).find("\\b abc"));
    // Undoing again makes a redo available once more. Text set straight in the native window must
    // then throw it away, since it no longer fits what is there.
    rich->Undo_Execute(nullptr);
    platform::SendMessageW(Native(), platform::WM_SETTEXT, 0, reinterpret_cast<platform::LPARAM>(u"x"));
    EXPECT_FALSE(rich->CanRedo());

    // This control has no parent and was never shown. Asking for a redo and calling it must do
    // nothing there, and must not throw.
    TOvRichEdit* unshown = Create<TOvRichEdit>(root.get());
    EXPECT_FALSE(unshown->CanRedo());
    unshown->Redo();
}

TEST_F(RichEditTest, AFormFileKeepsTheFontSizeAndANonEmptyText)
{
    orvBasePkg::Ovrichedit::Register();
    // The blank before the name matters: without it a search for "Text = " would also match the
    // end of "PlainText = ".
    const auto writes = [](TComponent* c, const std::string& property) {
        return WrittenText(c).find(" " + property + " = ") != std::string::npos;
    };
    // Size 10 is the default and the text is empty, so neither needs a line in the form file.
    EXPECT_FALSE(writes(rich, "DefaultFontSize"));
    EXPECT_FALSE(writes(rich, "Text"));
    EXPECT_FALSE(writes(rich, "PlainText"));
    EXPECT_EQ(10, rich->GetRichEdit_()->GetDefaultFontSize());
    rich->_SetDefaultFontSize(12);
    EXPECT_EQ(12, rich->GetRichEdit_()->GetDefaultFontSize());
    rich->SetText(u"Hallo");
    EXPECT_TRUE(writes(rich, "DefaultFontSize"));
    EXPECT_TRUE(writes(rich, "Text"));
    // The plain text is left out even when there is some; what is read back gets it from Text.
    EXPECT_FALSE(writes(rich, "PlainText"));
    TOwnedPtr<TComponent> back(ReadForm(nullptr, WrittenText(rich)));
    auto* read = dynamic_cast<TOvRichEdit*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(12, read->_GetDefaultFontSize());
    EXPECT_EQ(WideString(u"Hallo"), read->GetPlainText());
}

TEST_F(RichEditTest, TheDefaultFontSizeReachesTheNativeEditOnceForEachChange)
{
    // The window made after construction has it in its default format.
    const auto defaultTwips = [](TOvRichEdit* control) {
        platform::CHARFORMAT2W cf{};
        cf.cbSize = sizeof cf;
        platform::SendMessageW(control->GetRichEdit_()->GetHandle(), platform::EM_GETCHARFORMAT,
                               platform::SCF_DEFAULT, reinterpret_cast<platform::LPARAM>(&cf));
        return cf.yHeight;
    };
    // Character heights are in twips, 20 to a point: 10 points give 200, 12 give 240 and 14 give
    // 280.
    EXPECT_EQ(200, defaultTwips(rich));
    {
        const MessageTap tap(Native());
        rich->_SetDefaultFontSize(12);
        EXPECT_EQ(1u, tap.Count(platform::EM_SETCHARFORMAT, platform::SCF_DEFAULT));
        // Setting the value it already has must send nothing, so the count stays at 1.
        rich->_SetDefaultFontSize(12);
        EXPECT_EQ(1u, tap.Count(platform::EM_SETCHARFORMAT, platform::SCF_DEFAULT));
    }
    EXPECT_EQ(240, defaultTwips(rich));

    // A derived class's default is the one construction hands over, and not stored.
    struct FourteenPoints : TOvRichEdit
    {
        using TOvRichEdit::TOvRichEdit;
        // A virtual call made in the base's constructor would still give the base's value. That a
        // new object reads 14 shows that the default is fetched once the derived part exists.
        int GetDefaultValueForDefaultFontSize() const override { return 14; }
    };
    auto* derived = Create<FourteenPoints>(root.get());
    EXPECT_EQ(14, derived->_GetDefaultFontSize());
    EXPECT_EQ(14, derived->GetRichEdit_()->GetDefaultFontSize());
    EXPECT_FALSE(derived->_IsDefaultFontSizeStored());
    derived->SetParent(form);
    derived->SetBounds(10, 220, 300, 40);
    d.RunUntilIdle();
    EXPECT_EQ(280, defaultTwips(derived));
}

TEST_F(RichEditTest, TheControlAnswersItsInterfacesAndReleasesWhatIsAttached)
{
    const Holdwell::CoPtr<IUnknown> unknown = rich->GetUnknown();
    const Holdwell::CoPtr<Knobwork::IRichTextControl> rtc(unknown);
    const Holdwell::CoPtr<Knobwork::IFootnotes> footnotes(unknown);
    const Holdwell::CoPtr<Knobwork::IAcceptFootnotesUI> acceptUI(unknown);
    const Holdwell::CoPtr<Knobwork::IAcceptLinkNavigator> acceptNavigator(unknown);
    ASSERT_TRUE(rtc && footnotes && acceptUI && acceptNavigator);
    // COM's identity rule: whichever interface is asked for IUnknown, the pointer must be the
    // same, since callers compare it to tell objects apart.
    for (IUnknown* part :
         {static_cast<IUnknown*>(rtc.Get()), static_cast<IUnknown*>(footnotes.Get()),
          static_cast<IUnknown*>(acceptUI.Get()), static_cast<IUnknown*>(acceptNavigator.Get())}) {
        void* back = nullptr;
        ASSERT_EQ(S_OK, part->QueryInterface(IID_IUnknown, &back));
        EXPECT_EQ(unknown.Get(), back);
        static_cast<IUnknown*>(back)->Release();
    }
    // The text query answers the control's own text.
    rich->SetText(u"Hallo");
    EXPECT_EQ(rich->GetText(), rtc->GetRichText());

    auto* recorder = new RecordingUI; // its count starts at 1: the test's own
    const int own = recorder->GetRefCount();
    {
        TOvRichEdit* other = Create<TOvRichEdit>(root.get());
        Holdwell::CoPtr<Knobwork::IAcceptFootnotesUI>(other->GetUnknown())
            ->SetFootnotesUI(Holdwell::CoPtr<Knobwork::IFootnotesUI>(recorder, true));
        Holdwell::CoPtr<Knobwork::IAcceptLinkNavigator>(other->GetUnknown())
            ->SetLinkNavigator(Holdwell::CoPtr<Knobwork::ILinkNavigator>(recorder, true));
        // One reference for each of the two attached interfaces. The temporary pointers above are
        // gone at the end of their statements and do not count.
        EXPECT_EQ(own + 2, recorder->GetRefCount());
        // Deleting the control has to give back both references, which brings the count down to
        // the test's own. The owner is still alive, so this is not left to root.
        delete other;
    }
    EXPECT_EQ(own, recorder->GetRefCount());
    recorder->Release();
}

TEST_F(RichEditTest, TheSizeFollowsTheNativeRequest)
{
    rich->_SetAutoSize(true);
    d.RunUntilIdle();
    const int empty = rich->_GetTextHeight();
    // Even without text the height has to hold one line, measured here by "W".
    EXPECT_GE(empty, rich->GetRichEdit_()->GetTextHeight(u"W"));
    d.TypeText(u"one");
    d.PressKeys("Enter");
    d.TypeText(u"two");
    d.PressKeys("Enter");
    d.TypeText(u"three");
    d.RunUntilIdle();
    EXPECT_GT(rich->_GetTextHeight(), empty);
    EXPECT_GT(rich->_GetTextWidth(), 0);

    // The request's rectangle as the native edit sends it.
    platform::REQRESIZE request{};
    request.nmhdr.hwndFrom = Native();
    request.nmhdr.code = platform::EN_REQUESTRESIZE;
    // The width is 103 - 3 = 100 and is taken as it is. The height is 6 - 5 = 1, less than a line,
    // so the height of one line is used instead.
    request.rc = platform::RECT{3, 5, 103, 6};
    // Sent to the outer control's window, since a native control sends WM_NOTIFY to its parent and
    // not to itself.
    platform::SendMessageW(rich->Handle(), platform::WM_NOTIFY, 0,
                           reinterpret_cast<platform::LPARAM>(&request));
    EXPECT_EQ(100, rich->_GetTextWidth());
    EXPECT_EQ(rich->GetRichEdit_()->GetTextHeight(u"W"), rich->_GetTextHeight());
}

TEST(OvRichEditRegistration, TheClassIsOnThePageOrvRtfWithItsPicture)
{
    orvBasePkg::Ovrichedit::Register();
    // The registry is shared by the whole process and another test registers as well, so the check
    // is that the class is on the page, not how often.
    std::vector<std::string> onPage;
    for (const TPaletteEntry& entry : GetPaletteEntries())
        if (entry.Page == AnsiString("orv RTF"))
            onPage.emplace_back(entry.Class->Name);
    EXPECT_NE(std::find(onPage.begin(), onPage.end(), "TOvRichEdit"), onPage.end());
    // The picture is looked up in the module that holds Register, which need not be the test
    // program itself.
    const platform::HMODULE module =
        platform::ModuleFromAddress(reinterpret_cast<const void*>(&orvBasePkg::Ovrichedit::Register));
    TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
    bitmap->LoadFromResourceName(module, "TOVRICHEDIT");
    EXPECT_EQ(24, bitmap->Width());
    EXPECT_EQ(24, bitmap->Height());
}

} // namespace
} // namespace OvVclxTest
