// The file path edit on a shown form inside two panels that may answer IPathBrowse:
// the browse chain and its order, a chooser that starts the form's destruction, the
// keys and clicks (Enter, Ctrl+Enter, Ctrl+click, the "..." button, read-only), the
// button's layout and what a stored control writes.
#include "ovfilepathedit.h"

#include "ovvclx_controlform.h"
#include "ovvclx_testcomponents.h"
#include "ovvclx_testhelpers.h"

#include <platform/keyboard.h>
#include <platform/vcl/vcl_extctrls.h>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::IPathBrowse;
using orvBasePkg::TOvFilePathEdit;
using StringW = Textura::StringT<char16_t>;
using Lines = std::vector<std::string>;

// Narrows each UTF-16 unit to one char, which is right for ASCII only; keep the paths and links in
// these tests to ASCII.
std::string Utf8(const StringW& text)
{
    std::string out;
    for (int i = 0; i < text.Length(); ++i)
        out.push_back(char(text.c_str()[i]));
    return out;
}

// A panel that answers IPathBrowse when `answers` is set: Browse gives `path` and
// answers `handles`; the other calls answer false. Each call is logged.
class TBrowsePanel : public TPanel
{
public:
    using TPanel::TPanel;
    // Hands out the embedded answer object without counting a reference: AddRef and Release are
    // constant there, and the object lives exactly as long as its panel.
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (answers && iid == uuidT<IPathBrowse>::uuid()) {
            *out = static_cast<IPathBrowse*>(&answer);
            return S_OK;
        }
        return TPanel::QueryInterface(iid, out);
    }
    struct Answer : IPathBrowse
    {
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        bool BeforeBrowse(StringW&) override { return Log("BeforeBrowse"); }
        // `path` and `result` are touched only when this panel handles the call. Returning false
        // leaves both as they came, so the next panel up the chain still sees the original path.
        bool Browse(StringW& path, bool& result) override
        {
            Log("Browse");
            if (handles) {
                path = StringW(reply);
                result = true;
            }
            return handles;
        }
        bool GotBrowseResult(StringW&) override { return Log("GotBrowseResult"); }
        bool AfterBrowse(const StringW) override { return Log("AfterBrowse"); }
        // The constant false lets the other calls log and decline in one expression. Browse
        // ignores it and returns `handles` instead.
        bool Log(const char* what)
        {
            log->push_back(name + " " + what);
            return false;
        }
        std::string name;
        Lines* log = nullptr;
        bool handles = false;
        const char16_t* reply = u"";
    } answer;
    // Off until a test sets it, so the key and click tests run with panels that do not take part
    // in browsing.
    bool answers = false;
};

class OvFilePathEditTest : public ControlFormTest
{
protected:
    // The base class must run first, since the panels and the edit are owned by form_ and the last
    // step needs driver_. The nesting is form, pnlOuter, pnlInner, edit, which is the chain a
    // browse climbs.
    void SetUp() override
    {
        ControlFormTest::SetUp();
        outer_ = MakePanel("pnlOuter", form_.get(), 0, 0, 290, 190);
        inner_ = MakePanel("pnlInner", outer_, 5, 5, 280, 150);
        edit_ = Create<TOvFilePathEdit>(form_.get());
        edit_->SetName("fpe");
        edit_->SetParent(inner_);
        edit_->SetBounds(5, 5, 200, 21);
        edit_->SetText(u"/old");
        driver_->RunUntilIdle();
    }
    // Each panel writes into the fixture's one log_ under its own name, so a single comparison
    // checks which panel was called and in what order.
    TBrowsePanel* MakePanel(const char* name, TWinControl* parent, int x, int y, int w, int h)
    {
        auto* panel = Create<TBrowsePanel>(form_.get());
        panel->SetName(name);
        panel->SetParent(parent);
        panel->SetBounds(x, y, w, h);
        panel->answer.name = name;
        panel->answer.log = &log_;
        return panel;
    }
    // Handlers that log and may change the path.
    struct Handlers : TObject
    {
        // Must be set before an event is assigned, because the handlers write through it
        // unchecked. Pointing it at log_ puts events and panel calls into one sequence.
        Lines* log = nullptr;
        const char16_t* browseReply = nullptr; // null: OnBrowse answers false
        const char16_t* before = nullptr;
        const char16_t* result = nullptr;
        TForm* destroy = nullptr; // OnBrowse starts its destruction
        StringW seen;
        void Before(TObject*, StringW& path)
        {
            log->push_back("BeforeBrowse");
            if (before)
                path = StringW(before);
        }
        void Browse(TObject*, StringW& path, bool& ok)
        {
            log->push_back("OnBrowse");
            // Taken before the reply overwrites `path`, so it shows what the edit passed in,
            // including a change made by BeforeBrowse.
            seen = path;
            // The handler goes on after this and still gives its reply, so the edit has a
            // successful answer in hand while its form is being destroyed.
            if (destroy)
                destroy->Destroying();
            if (browseReply) {
                path = StringW(browseReply);
                ok = true;
            }
        }
        void Result(TObject*, StringW& path)
        {
            log->push_back("OnBrowseResult");
            if (result)
                path = StringW(result);
        }
        void After(TObject*) { log->push_back("AfterBrowse"); }
        void Navigate(TObject*, const StringW link, bool& handled)
        {
            log->push_back("OnNavigate " + Utf8(link));
            handled = true;
        }
        void Click(TObject*) { log->push_back("OnClick"); }
        void Key(TObject*, std::uint16_t& key, TShiftState)
        {
            // Other keys stay out of the log; otherwise the Ctrl of "Ctrl+Enter" could add an
            // entry of its own.
            if (key == platform::VK_RETURN)
                log->push_back("OnKeyDown Enter");
        }
    };
    std::string Text() { return Utf8(edit_->GetText()); }

    TBrowsePanel* outer_ = nullptr;
    TBrowsePanel* inner_ = nullptr;
    TOvFilePathEdit* edit_ = nullptr;
    Lines log_;
    Handlers handlers_;
};

TEST_F(OvFilePathEditTest, ABrowseGoesToTheEventsOrUpTheParentChain)
{
    struct Case
    {
        const char* what;
        bool events;            // BeforeBrowse, OnBrowse, OnBrowseResult and AfterBrowse assigned
        const char16_t* reply;  // OnBrowse's path (null: it answers false)
        const char16_t* before; // BeforeBrowse's path
        const char16_t* result; // OnBrowseResult's path
        bool innerHandles, outerHandles;
        Lines log;
        std::string text;
        bool browsed;
        std::string seen; // what OnBrowse received
    };
    // In the fourth case "/old" becomes "/start" in BeforeBrowse, OnBrowse sees "/start" and
    // replies "/chosen", and that is stored. When nobody answers, the result step is left out but
    // AfterBrowse still runs. In the panel case each step visits inner and then outer before the
    // next step begins.
    const Case cases[] = {
        {"OnBrowse answers",
         true,
         u"/data/a.xml",
         nullptr,
         nullptr,
         false,
         true,
         {"BeforeBrowse", "OnBrowse", "OnBrowseResult", "AfterBrowse"},
         "/data/a.xml",
         true,
         "/old"},
        {"the outer panel answers",
         false,
         nullptr,
         nullptr,
         nullptr,
         false,
         true,
         {"pnlInner BeforeBrowse", "pnlOuter BeforeBrowse", "pnlInner Browse", "pnlOuter Browse",
          "pnlInner GotBrowseResult", "pnlOuter GotBrowseResult", "pnlInner AfterBrowse",
          "pnlOuter AfterBrowse"},
         "/x",
         true,
         ""},
        {"nobody answers",
         true,
         nullptr,
         nullptr,
         nullptr,
         false,
         false,
         {"BeforeBrowse", "OnBrowse", "AfterBrowse"},
         "/old",
         false,
         "/old"},
        {"BeforeBrowse changes the path",
         true,
         u"/chosen",
         u"/start",
         nullptr,
         false,
         false,
         {"BeforeBrowse", "OnBrowse", "OnBrowseResult", "AfterBrowse"},
         "/chosen",
         true,
         "/start"},
        {"OnBrowseResult changes the path",
         true,
         u"/a",
         nullptr,
         u"/b",
         false,
         false,
         {"BeforeBrowse", "OnBrowse", "OnBrowseResult", "AfterBrowse"},
         "/b",
         true,
         "/old"},
    };
    // All cases share one edit, so text, log, handler replies and events are set anew each time; a
    // leftover reply would change the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit_->SetText(u"/old");
        log_.clear();
        handlers_.log = &log_;
        handlers_.seen = StringW();
        handlers_.browseReply = c.reply;
        handlers_.before = c.before;
        handlers_.result = c.result;
        // Both panels answer even in the cases with events. Their absence from those logs shows
        // that assigned events keep the browse from the parents, also when OnBrowse declines.
        for (TBrowsePanel* panel : {inner_, outer_})
            panel->answers = true;
        inner_->answer.handles = c.innerHandles;
        outer_->answer.handles = c.outerHandles;
        outer_->answer.reply = u"/x";
        edit_->BeforeBrowse = c.events ? orvBasePkg::TBrowseResultEvent{&handlers_, &Handlers::Before}
                                       : orvBasePkg::TBrowseResultEvent{};
        edit_->OnBrowse =
            c.events ? orvBasePkg::TBrowseEvent{&handlers_, &Handlers::Browse} : orvBasePkg::TBrowseEvent{};
        edit_->OnBrowseResult = c.events ? orvBasePkg::TBrowseResultEvent{&handlers_, &Handlers::Result}
                                         : orvBasePkg::TBrowseResultEvent{};
        edit_->AfterBrowse = c.events ? TNotifyEvent{&handlers_, &Handlers::After} : TNotifyEvent{};
        EXPECT_EQ(edit_->Browse(), c.browsed);
        EXPECT_EQ(log_, c.log);
        EXPECT_EQ(Text(), c.text);
        if (c.events) {
            EXPECT_EQ(Utf8(handlers_.seen), c.seen);
        }
    }
}

TEST_F(OvFilePathEditTest, AChooserThatStartsTheFormsDestructionStoresNothing)
{
    // A form of its own, freed by the test after the browse.
    TOwnedPtr<TForm> doomed = CreateOwned<TForm>(nullptr);
    doomed->SetBounds(40, 40, 250, 60);
    // Owned by the doomed form, so it goes with it; all reads of the edit must come before the
    // reset at the end.
    auto* edit = Create<TOvFilePathEdit>(doomed.get());
    edit->SetName("fpeDoomed");
    edit->SetParent(doomed.get());
    edit->SetText(u"/old");
    doomed->Show();
    driver_->RunUntilIdle();
    handlers_.log = &log_;
    handlers_.browseReply = u"/late";
    handlers_.destroy = doomed.get();
    edit->OnBrowse = {&handlers_, &Handlers::Browse};
    edit->AfterBrowse = {&handlers_, &Handlers::After};
    // OnBrowse replied "/late" with success, yet the browse reports false, AfterBrowse stays
    // silent and the text is unchanged.
    EXPECT_FALSE(edit->Browse());
    EXPECT_EQ(log_, Lines{"OnBrowse"});
    EXPECT_EQ(Utf8(edit->GetText()), "/old");
    doomed.reset();
}

TEST_F(OvFilePathEditTest, KeysAndClicksBrowseOrNavigate)
{
    handlers_.log = &log_;
    handlers_.browseReply = u"/b";
    edit_->OnBrowse = {&handlers_, &Handlers::Browse};
    edit_->OnNavigate = {&handlers_, &Handlers::Navigate};
    edit_->OnClick = {&handlers_, &Handlers::Click};
    edit_->OnKeyDown = {&handlers_, &Handlers::Key};
    struct Case
    {
        const char* what;
        bool readOnly;
        bool browseOnReturn;
        std::string keys; // empty: a click, with Ctrl when `ctrl`
        bool ctrl;
        Lines log;
    };
    // Enter browses only when BrowseOnVKReturn is set and the edit is writable, and OnKeyDown then
    // does not see it. In the other two plain Enter cases the key reaches OnKeyDown. Ctrl+Enter
    // navigates even when read-only.
    const Case cases[] = {
        {"Enter", false, true, "Enter", false, {"OnBrowse"}},
        {"Enter without BrowseOnVKReturn", false, false, "Enter", false, {"OnKeyDown Enter"}},
        {"Enter read-only", true, true, "Enter", false, {"OnKeyDown Enter"}},
        {"Ctrl+Enter read-only", true, true, "Ctrl+Enter", false, {"OnNavigate /old"}},
        {"a click", false, true, "", false, {"OnClick"}},
        {"Ctrl+click", false, true, "", true, {"OnNavigate /old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case browses and leaves "/b" behind, while the navigation cases expect the
        // link "/old".
        edit_->SetText(u"/old");
        edit_->_SetReadOnly(c.readOnly);
        edit_->BrowseOnVKReturn = c.browseOnReturn;
        log_.clear();
        if (c.keys.empty()) {
            // The native edit reports a single click once the double-click time has
            // passed: Ctrl is held down until then.
            if (c.ctrl)
                WinTest::Key(platform::VK_CONTROL, true);
            driver_->Click("frm.fpe", TPoint{10, 10});
            driver_->RunUntil([&] { return !log_.empty(); }, 5000, "the click");
            if (c.ctrl)
                WinTest::Key(platform::VK_CONTROL, false);
            // Runs what is still pending before the log is compared, so an extra OnClick after
            // OnNavigate would be noticed.
            driver_->RunUntilIdle();
        } else {
            driver_->Focus("frm.fpe");
            driver_->PressKeys(c.keys);
        }
        EXPECT_EQ(log_, c.log);
    }

    // The button follows the read-only state at the idle update, and browses.
    edit_->_SetReadOnly(true);
    // Without this run the action would still have its earlier state, as it is updated only when
    // idle.
    driver_->RunUntilIdle();
    EXPECT_FALSE(edit_->GetBrowseAction()->Enabled());
    edit_->_SetReadOnly(false);
    driver_->RunUntilIdle();
    EXPECT_TRUE(edit_->GetBrowseAction()->Enabled());
    EXPECT_EQ(edit_->GetBrowseAction()->Caption(), "...");
    log_.clear();
    const TRect button = edit_->GetBrowseButton()->BoundsRect();
    // The button's centre is given relative to the edit. The log must then hold OnBrowse alone, so
    // a click on the button does not also count as a click on the edit.
    driver_->Click("frm.fpe", TPoint{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    EXPECT_EQ(log_, Lines{"OnBrowse"});
    EXPECT_EQ(Text(), "/b");
}

TEST_F(OvFilePathEditTest, TheButtonStandsAtTheRightEdgeAndIsStoredAsShown)
{
    EXPECT_EQ(PalettePage(TOvFilePathEdit::ClassInfo()), "orv Sys");
    EXPECT_TRUE(edit_->_GetAutoSize());
    EXPECT_NE(WrittenText(edit_).find("  ShowBrowseButton = True"), std::string::npos) << WrittenText(edit_);
    // Automatic sizing is on by default and would compete with the heights set below.
    edit_->_SetAutoSize(false);
    struct Case
    {
        bool shown;
        int height;
        int buttonWidth; // 0: hidden
    };
    for (const Case c : {Case{true, 21, 21}, Case{true, 40, 25}, Case{false, 40, 0}}) {
        edit_->SetShowBrowseButton_(c.shown);
        // Adds what the edit's frame takes, so that the client height is the case's height: with 4
        // pixels of frame, 21 is set as 25.
        edit_->SetBounds(5, 5, 200, c.height + (edit_->Height() - edit_->ClientHeight()));
        driver_->RunUntilIdle();
        ASSERT_EQ(edit_->ClientHeight(), c.height);
        const int client = edit_->ClientWidth();
        if (c.shown) {
            const TRect b = edit_->GetBrowseButton()->BoundsRect();
            // At height 21 the button is square; at height 40 it is 25 wide but still fills the
            // full height. Comparing vectors prints all four edges on a failure.
            EXPECT_EQ((std::vector<int>{b.left, b.top, b.right, b.bottom}),
                      (std::vector<int>{client - c.buttonWidth, 0, client, c.height}))
                << c.height;
        }
        // The native edit takes the width the button leaves: of a client width of 196 it gets 171
        // beside a 25 wide button, and all 196 when the button is hidden.
        EXPECT_EQ(edit_->NativeControl()->GetWidth(), client - c.buttonWidth) << c.height;
        EXPECT_EQ(edit_->NativeControl()->GetHeight(), c.height) << c.height;
    }
}

} // namespace
} // namespace OvVclxTest
