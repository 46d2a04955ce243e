// The rich edit: footnote links typed, found and clicked, links handed to the
// navigator, the footnotes UI or the shell, the formatting keys, redo, what a form file
// keeps, the requested size and the interfaces with their references.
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
#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TOvRichEdit;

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
    bool canAlpha = true, canNumeric = true, navigates = false;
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
    bool NavigateLink(const Knobwork::StringW& link) override
    {
        calls.push_back("NavigateLink(" + Narrow(link) + ")");
        return navigates;
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return UnknownImplBase::Release(); }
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
        form->Show();
        d.RunUntilIdle();
        d.Focus("frmRich.R");
        d.RunUntilIdle();
    }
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
    bool LinkAt(int position)
    {
        rich->Select(position, 1);
        platform::CHARFORMAT2W cf{};
        cf.cbSize = sizeof cf;
        platform::SendMessageW(Native(), platform::EM_GETCHARFORMAT, platform::SCF_SELECTION,
                               reinterpret_cast<platform::LPARAM>(&cf));
        return (cf.dwEffects & platform::CFE_LINK) != 0;
    }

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
    EXPECT_TRUE(LinkAt(13));
    EXPECT_EQ(u" file://fn@01 ", ClipboardText());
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
    recorder.lastNumber = 41;
    d.PressKeys("Ctrl+Alt+F");
    d.RunUntilIdle();
    EXPECT_EQ(u" file://fn@42 ", Plain());
    EXPECT_EQ(std::vector<std::string>{"EditNumericFootnote(42)"}, recorder.calls);

    recorder.lastNumber = INT_MAX;
    platform::PutClipboardText(nullptr, u"kept");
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
    d.PressKeys("Ctrl+Alt+F");
    d.RunUntilIdle();
    EXPECT_EQ(u" file://fn@42  file://fn@43 ", Plain());
}

TEST_F(RichEditTest, TheCaretOnALinkOpensItAndReadOnlyInsertsNothing)
{
    RecordingUI& recorder = MakeUI(true, false);
    SetPlain(u"see file://an@c now", 0);
    rich->Select(12, 0);
    d.PressKeys("Ctrl+Alt+A");
    d.RunUntilIdle();
    EXPECT_EQ(std::vector<std::string>{"EditAlphaFootnote(c)"}, recorder.calls);
    EXPECT_EQ(u"see file://an@c now", Plain());

    recorder.calls.clear();
    rich->_SetReadOnly(true);
    platform::PutClipboardText(nullptr, u"kept");
    rich->Select(1, 0);
    for (const char* keys : {"Ctrl+Alt+A", "Ctrl+Alt+F"}) {
        d.PressKeys(keys);
        d.RunUntilIdle();
    }
    EXPECT_EQ(u"see file://an@c now", Plain());
    EXPECT_EQ(u"kept", ClipboardText());
    EXPECT_TRUE(recorder.calls.empty());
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
    };
    const Case cases[] = {
        {u"FILE://AN@c", true, false, false, true, {"EditAlphaFootnote(c)"}, false},
        {u"file://fn@7x", true, false, false, true, {}, false},
        {u"file://fn@12  ", true, false, false, true, {"EditNumericFootnote(12)"}, false},
        {u"file://an@c", true, false, false, false, {}, false},
        {u"https://example.org/a", false, false, false, true, {}, true},
        {u"https://example.org/a", false, true, true, true, {"NavigateLink(https://example.org/a)"}, false},
        {u"file://an@c", false, false, false, true, {}, true},
    };
    for (const Case& c : cases) {
        const std::u16string text = c.text;
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        KelmarTest::FakeOpener opener;
        RecordingUI& recorder = MakeUI(c.withUI, c.withNavigator);
        recorder.navigates = c.navigates;
        recorder.canAlpha = c.canAlpha;
        SetPlain(text, 0);
        d.Click("frmRich.R", TPoint{4, 8});
        d.RunUntilIdle();
        EXPECT_EQ(c.calls, recorder.calls);
        EXPECT_EQ(c.opened, opener.Started());
        if (c.opened) {
            const std::vector<std::string> lines = opener.Lines();
            ASSERT_EQ(2u, lines.size());
            EXPECT_EQ(std::string(text.begin(), text.end()), lines[1]);
        }
        // A move over the link records nothing.
        recorder.calls.clear();
        d.MoveTo("frmRich.R", TPoint{6, 8});
        d.RunUntilIdle();
        EXPECT_TRUE(recorder.calls.empty());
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
    EXPECT_FALSE(rich->NavigateLink(u" \t "));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(opener.Started());
}

TEST_F(RichEditTest, ALinkTheShellCannotOpenShowsTheShellsError)
{
    KelmarTest::FakeOpener opener(2);
    SetPlain(u"file:///nicht/da.txt", 0);
    d.AnswerMessageBox("The specified file was not found.");
    d.Click("frmRich.R", TPoint{4, 8});
    d.RunUntilIdle();
    EXPECT_EQ(1u, d.MessageBoxes().size());
    EXPECT_EQ(crDefault, Screen->Cursor());
    EXPECT_EQ(u"file:///nicht/da.txt", Plain());
}

TEST_F(RichEditTest, FormattingKeysOnASelection)
{
    SetPlain(u"fett", 0);
    rich->Select(0, 4);
    const Holdwell::CoPtr<Knobwork::IRichTextControl> rtc = rich->GetInterfaceProperty_RichTextControl();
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
    for (const auto& a : aligns) {
        d.PressKeys(a.keys);
        d.RunUntilIdle();
        EXPECT_EQ(a.alignment, rtc->GetParagraphProperties()->GetAlignment()) << a.keys;
    }
    EXPECT_EQ(u"fett", Plain());
}

TEST_F(RichEditTest, RedoGivesBackWhatTheUndoActionTook)
{
    d.TypeText(u"abc");
    d.RunUntilIdle();
    rich->Undo_Execute(nullptr);
    EXPECT_TRUE(rich->CanRedo());
    rich->Redo();
    EXPECT_EQ(u"abc", Plain());
    rich->Undo_Execute(nullptr);
    platform::SendMessageW(Native(), platform::WM_SETTEXT, 0, reinterpret_cast<platform::LPARAM>(u"x"));
    EXPECT_FALSE(rich->CanRedo());

    TOvRichEdit* unshown = Create<TOvRichEdit>(root.get());
    EXPECT_FALSE(unshown->CanRedo());
    unshown->Redo();
}

TEST_F(RichEditTest, AFormFileKeepsTheFontSizeAndANonEmptyText)
{
    orvBasePkg::Ovrichedit::Register();
    const auto writes = [](TComponent* c, const std::string& property) {
        return WrittenText(c).find(" " + property + " = ") != std::string::npos;
    };
    EXPECT_FALSE(writes(rich, "DefaultFontSize"));
    EXPECT_FALSE(writes(rich, "Text"));
    EXPECT_FALSE(writes(rich, "PlainText"));
    EXPECT_EQ(10, rich->GetRichEdit_()->GetDefaultFontSize());
    rich->_SetDefaultFontSize(12);
    EXPECT_EQ(12, rich->GetRichEdit_()->GetDefaultFontSize());
    rich->SetText(u"Hallo");
    EXPECT_TRUE(writes(rich, "DefaultFontSize"));
    EXPECT_TRUE(writes(rich, "Text"));
    EXPECT_FALSE(writes(rich, "PlainText"));
    TOwnedPtr<TComponent> back(ReadForm(nullptr, WrittenText(rich)));
    auto* read = dynamic_cast<TOvRichEdit*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(12, read->_GetDefaultFontSize());
    EXPECT_EQ(WideString(u"Hallo"), read->GetPlainText());
}

TEST_F(RichEditTest, TheControlAnswersItsInterfacesAndReleasesWhatIsAttached)
{
    const Holdwell::CoPtr<IUnknown> unknown = rich->GetUnknown();
    const Holdwell::CoPtr<Knobwork::IRichTextControl> rtc(unknown);
    const Holdwell::CoPtr<Knobwork::IFootnotes> footnotes(unknown);
    const Holdwell::CoPtr<Knobwork::IAcceptFootnotesUI> acceptUI(unknown);
    const Holdwell::CoPtr<Knobwork::IAcceptLinkNavigator> acceptNavigator(unknown);
    ASSERT_TRUE(rtc && footnotes && acceptUI && acceptNavigator);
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
        EXPECT_EQ(own + 2, recorder->GetRefCount());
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
    request.rc = platform::RECT{3, 5, 103, 6};
    platform::SendMessageW(rich->Handle(), platform::WM_NOTIFY, 0,
                           reinterpret_cast<platform::LPARAM>(&request));
    EXPECT_EQ(100, rich->_GetTextWidth());
    EXPECT_EQ(rich->GetRichEdit_()->GetTextHeight(u"W"), rich->_GetTextHeight());
}

TEST(OvRichEditRegistration, TheClassIsOnThePageOrvRtfWithItsPicture)
{
    orvBasePkg::Ovrichedit::Register();
    std::vector<std::string> onPage;
    for (const TPaletteEntry& entry : GetPaletteEntries())
        if (entry.Page == AnsiString("orv RTF"))
            onPage.emplace_back(entry.Class->Name);
    EXPECT_NE(std::find(onPage.begin(), onPage.end(), "TOvRichEdit"), onPage.end());
    const platform::HMODULE module =
        platform::ModuleFromAddress(reinterpret_cast<const void*>(&orvBasePkg::Ovrichedit::Register));
    TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
    bitmap->LoadFromResourceName(module, "TOVRICHEDIT");
    EXPECT_EQ(24, bitmap->Width());
    EXPECT_EQ(24, bitmap->Height());
}

} // namespace
} // namespace OvVclxTest
