// The edit base over the library's edit and memo on a shown form, worked as a user
// would: the popup and its actions with the clipboard, read-only answers, the five
// interfaces and the edge-key listeners, dialog keys, change notices and the colours
// the native edit paints with.
#include "ovedits_fixture.h"

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/WindowPixels.h>
#include <vosk_Updatable.h>

#include <platform/vcl/vcl_buttons_std.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TOvEdit;
using orvBasePkg::TOvEditBase;
using orvBasePkg::TOvMemo;
using Captions = std::vector<std::string>;
using Flags = std::vector<bool>;

// The popup's items from top to bottom. The order counts, since the whole list is compared, and
// the image indexes expected in the popup test line up with it, -1 standing at the two separators.
const Captions kMenu = {"Undo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select all"};

// An edit whose effective read-only state the test sets, the native flag left off.
class TEffectiveReadOnlyEdit : public TOvEdit
{
public:
    using TOvEdit::TOvEdit;
    // A class record of its own, with its own factory, lets Place and Create make this class like
    // a library one.
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TEffectiveReadOnlyEdit", &TOvEdit::ClassInfo,
                                              &ComponentFactory<TEffectiveReadOnlyEdit>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
    // Answers true whatever _SetReadOnly was given, which separates the handlers that ask for the
    // effective state from those that ask for the native flag.
    bool GetEffectiveReadOnly() const override { return true; }
};

// An edit whose CreateControl makes no native edit.
class TNoNativeEdit : public TOvEdit
{
public:
    using TOvEdit::TOvEdit;
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TNoNativeEdit", &TOvEdit::ClassInfo,
                                              &ComponentFactory<TNoNativeEdit>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

protected:
    // Leaves out the inherited call on purpose: GetEditBase_() then stays empty, and the test can
    // see which methods cope with that and which assert.
    void CreateControl() override {}
};

// An edit whose Select the test sees.
class TSelectLoggingEdit : public TOvEdit
{
public:
    using TOvEdit::TOvEdit;
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TSelectLoggingEdit", &TOvEdit::ClassInfo,
                                              &ComponentFactory<TSelectLoggingEdit>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
    // Logs the arguments and then passes them on, so the text really is selected and GetSelText
    // can be checked as well.
    void Select(int start, int length) override
    {
        selects.push_back({start, length});
        TOvEdit::Select(start, length);
    }
    // Start and length of each call, in the order of the calls.
    std::vector<std::pair<int, int>> selects;
};

// A listener of the edge keys: the codes it heard.
struct Sink : Holdwell::UnknownImplBase, Knobwork::IEditControlEvents
{
    void LeaveControl(int code) override { codes.push_back(code); }
    // Adds no interfaces. The out pointer is set to null before the failure is returned, as COM
    // requires.
    HRESULT QueryInterface_(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::vector<int> codes;
};
// One counted sink, released at the end of the scope.
struct HeldSink
{
    // Holds the one reference that the destructor gives back; a control that binds the sink has to
    // count for itself. Keep it as a local and do not copy it, as each copy would release the same
    // reference.
    Sink* p = new Holdwell::UnknownImplT<Sink>;
    ~HeldSink() { static_cast<Holdwell::UnknownImplBase*>(p)->Release(); }
    Sink* operator->() const { return p; }
    Sink* Get() const { return p; }
};

// The flags come in the order of `which`, not of the menu. A caption that is absent adds nothing,
// so the result is too short and the comparison fails; one that occurs twice, such as "-", would
// add two flags.
Flags EnabledOf(const SeenMenu& seen, const Captions& which)
{
    Flags flags;
    for (const std::string& caption : which)
        for (std::size_t i = 0; i < seen.captions.size(); ++i)
            if (seen.captions[i] == caption)
                flags.push_back(seen.enabled[i]);
    return flags;
}

struct Target
{
    const char* path;
    // A function and not a pointer to the control, because the table is built from static members
    // and the control is taken from the running fixture.
    TOvEditBase* (*of)(EditFormTest&);
};

class EditBaseTest : public EditFormTest
{
public:
    // The controls are protected members of EditFormTest and can be reached only through the
    // derived type. The cast holds because the argument passed is the EditBaseTest that is
    // running.
    static TOvEditBase* EditOf(EditFormTest& t) { return static_cast<EditBaseTest&>(t).edit; }
    static TOvEditBase* MemoOf(EditFormTest& t) { return static_cast<EditBaseTest&>(t).memo; }
};

TEST_F(EditBaseTest, ThePopupListsTheEditActionsAndWorksOnTheSelectionAndTheClipboard)
{
    for (const Target& t :
         {Target{"frmEdits.E", &EditBaseTest::EditOf}, Target{"frmEdits.M", &EditBaseTest::MemoOf}}) {
        SCOPED_TRACE(t.path);
        TOvEditBase* c = t.of(*this);
        // Emptied in each round: the Cut of the edit's round leaves "ell" on the clipboard, and
        // Paste would then be enabled in the memo's first popup.
        ASSERT_TRUE(platform::OpenClipboard(nullptr));
        platform::EmptyClipboard();
        platform::CloseClipboard();
        // Selects "ell" in "Hello": three characters from index 1.
        FocusWith(t.path, c, u"Hello", 1, 3);
        SeenMenu seen = Popup(t.path, c);
        EXPECT_EQ(seen.captions, kMenu);
        EXPECT_EQ(seen.images, (std::vector<int>{0, -1, 1, 2, 3, 4, -1, 5}));
        // There is a selection, so Cut, Copy and Delete are on; Paste is off because the clipboard
        // is empty. Undo is not compared here.
        EXPECT_EQ(EnabledOf(seen, {"Cut", "Copy", "Paste", "Delete", "Select all"}),
                  (Flags{true, true, false, true, true}));
        ASSERT_TRUE(platform::PutClipboardText(nullptr, u"x"));
        EXPECT_EQ(EnabledOf(Popup(t.path, c), {"Paste"}), Flags{true});

        // From here each choice works on the result of the one before: Cut leaves "Ho", Select all
        // selects its 2 characters, and Delete leaves the empty text.
        Popup(t.path, c, "Cut");
        EXPECT_EQ(c->GetText(), WideString(u"Ho"));
        EXPECT_EQ(ClipboardText(), u"ell");
        Popup(t.path, c, "Select all");
        EXPECT_EQ(c->GetSelLength(), 2);
        Popup(t.path, c, "Delete");
        EXPECT_EQ(c->GetText(), WideString());

        // With no text there is nothing to select, so Select all is off; one typed letter brings
        // it back and gives Undo something to take back.
        EXPECT_EQ(EnabledOf(Popup(t.path, c), {"Select all"}), Flags{false});
        d.TypeText("a");
        EXPECT_EQ(EnabledOf(Popup(t.path, c), {"Undo", "Select all"}), (Flags{true, true}));
    }
}

TEST_F(EditBaseTest, TheMemosUndoBringsTheEarlierTextBackAndRedoDoesNothing)
{
    // Start 5 with length 0 puts the caret behind "Hello", so the typed "!" is appended. Undo must
    // go back to the text that was set and not to an empty memo.
    FocusWith("frmEdits.M", memo, u"Hello", 5, 0);
    d.TypeText("!");
    ASSERT_EQ(memo->GetText(), WideString(u"Hello!"));
    Popup("frmEdits.M", memo, "Undo");
    EXPECT_EQ(memo->GetText(), WideString(u"Hello"));
    // The smart pointer asks the control for the interface, so redo is checked the way a client of
    // IUndoControl sees it. CanRedo is false even after an undo, and Redo must leave the text
    // alone.
    Holdwell::CoPtr<Knobwork::IUndoControl> undo(memo->GetUnknown());
    EXPECT_FALSE(undo->CanRedo());
    undo->Redo();
    EXPECT_EQ(memo->GetText(), WideString(u"Hello"));
    EXPECT_EQ(undo->GetUndoName(), Knobwork::StringW());
    EXPECT_EQ(undo->GetRedoName(), Knobwork::StringW());
}

TEST_F(EditBaseTest, ReadOnlyAnswersOfTheUpdateHandlers)
{
    TEffectiveReadOnlyEdit* effective = Place<TEffectiveReadOnlyEdit>("R", 220, 21);
    d.RunUntilIdle();
    ASSERT_TRUE(platform::PutClipboardText(nullptr, u"x"));
    struct Case
    {
        const char* what;
        const char* path;
        TOvEditBase* control;
        bool nativeReadOnly;
        Flags cutCopyPasteDelete;
    };
    // The two rows show which state each handler asks for. With only the effective state
    // read-only, Cut stays enabled while Paste and Delete are off, so Cut follows the native flag.
    // Copy changes nothing and is enabled in both.
    const Case cases[] = {
        {"the native flag set", "frmEdits.E", edit, true, {false, true, false, false}},
        {"effectively read-only, the native flag off",
         "frmEdits.R",
         effective,
         false,
         {true, true, false, false}},
    };
    for (const Case& k : cases) {
        // The flag is set before the text: read-only stops the user's typing, not SetText, so the
        // selection is there in both cases.
        k.control->_SetReadOnly(k.nativeReadOnly);
        FocusWith(k.path, k.control, u"Hello", 1, 3);
        EXPECT_EQ(EnabledOf(Popup(k.path, k.control), {"Cut", "Copy", "Paste", "Delete"}),
                  k.cutCopyPasteDelete)
            << k.what;
    }
}

TEST_F(EditBaseTest, WithoutANativeWindowUndoIsDisabledAndWithoutANativeEditReadOnlyStops)
{
    // It has an owner but no parent, so no window is made for it.
    TOvEdit* loose = Create<TOvEdit>(root.get());
    loose->CreateActions();
    // The action is found by its component name, so renaming it in the control makes this lookup
    // return null.
    TCustomAction* undo = dynamic_cast<TCustomAction*>(loose->Actions()->FindComponent("m_pActUndo"));
    ASSERT_NE(undo, nullptr);
    // Enabled by hand first, so that the false below can only come from Update.
    undo->SetEnabled(true);
    undo->Update();
    EXPECT_FALSE(undo->Enabled());
    // Neither creating the actions nor updating them may create the window as a side effect.
    EXPECT_FALSE(loose->IsControlHandleAllocated());
    // Executing without a window must pass without an exception.
    undo->Execute();
    EXPECT_FALSE(loose->CanUndo());

    TNoNativeEdit* bare = Create<TNoNativeEdit>(root.get());
    // The setter needs the native edit and asserts its condition, while the getters and queries
    // below answer false, 0 or null without one.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { bare->_SetReadOnly(true); })),
              "!EditBase.IsEmpty()");
    EXPECT_FALSE(bare->_GetReadOnly());
    EXPECT_EQ(bare->GetSelLength(), 0);
    EXPECT_FALSE(bare->CanDeleteSelection_());
    EXPECT_EQ(bare->GetEditBase_().Get(), nullptr);
}

// COM demands that asking any interface of an object for IUnknown gives one and the same pointer,
// since clients compare these pointers to recognise the object.
TEST_F(EditBaseTest, TheFiveInterfacesKeepTheControlsIdentity)
{
    TSelectLoggingEdit* logging = Place<TSelectLoggingEdit>("S", 220, 21);
    IUnknown* identity = logging->GetUnknown_();
    const GUID ids[] = {uuidT<Knobwork::IClipboardServer>::uuid(), uuidT<Knobwork::IClipboardClient>::uuid(),
                        uuidT<Knobwork::IEditControl>::uuid(), uuidT<Knobwork::ITextSelection>::uuid(),
                        uuidT<Knobwork::IUndoControl>::uuid()};
    // Collects the interface pointers as plain addresses. Five different ones show that each
    // interface has its own subobject, although all lead to one identity.
    std::set<void*> objects;
    for (const GUID& id : ids) {
        void* object = nullptr;
        ASSERT_EQ(logging->QueryInterface(id, &object), S_OK);
        IUnknown* unknown = static_cast<IUnknown*>(object);
        void* own = nullptr;
        ASSERT_EQ(unknown->QueryInterface(IID_IUnknown, &own), S_OK);
        EXPECT_EQ(own, identity);
        // Each successful QueryInterface has added a reference, so both pointers are released in
        // every round.
        static_cast<IUnknown*>(own)->Release();
        objects.insert(object);
        unknown->Release();
    }
    EXPECT_EQ(objects.size(), 5u);

    logging->SetText(u"Hello");
    Holdwell::CoPtr<Knobwork::ITextSelection> selection(logging->GetUnknown());
    // The call through the interface must arrive at the virtual Select of the control, where an
    // override can see it: 1, 2 in "Hello" selects "el".
    selection->Select(1, 2);
    EXPECT_EQ(logging->selects, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(selection->GetSelText(), Knobwork::StringW(u"el"));
    EXPECT_TRUE(selection->CanSelect());
}

TEST_F(EditBaseTest, ASinkBoundThroughTheControlHearsTheEdgeKeysUntilItUnbinds)
{
    struct Case
    {
        const char* path;
        TOvEditBase* control;
        std::u16string text;
        const char* key;
        int code;
    };
    // Each control starts with the caret at the end of its text, 3 for the edit and 8 for the
    // memo, where the line break counts as two. Up has no line to go to in a single-line edit, nor
    // has Down from the memo's last line, so the key leaves the control.
    const Case cases[] = {
        {"frmEdits.E", edit, u"abc", "Up", Knobwork::kLeaveLineUp},
        {"frmEdits.M", memo, u"one\r\ntwo", "Down", Knobwork::kLeaveLineDown},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        // Declared before the interface pointer, so that pointer is released first and the sink
        // last.
        HeldSink sink;
        Holdwell::CoPtr<Knobwork::IEditControl> control(k.control->GetUnknown());
        EXPECT_TRUE(control->BindEvents(sink.Get(), true));
        FocusWith(k.path, k.control, k.text, int(k.text.size()), 0);
        d.PressKeys(k.key);
        EXPECT_EQ(sink->codes, std::vector<int>{k.code});
        EXPECT_TRUE(control->BindEvents(sink.Get(), false));
        // The same key once more after unbinding: the count must stay at 1.
        d.PressKeys(k.key);
        EXPECT_EQ(sink->codes.size(), 1u);
    }
    // Destroyed with a sink still bound: nothing reaches it afterwards.
    HeldSink sink;
    TOvMemo* doomed = Place<TOvMemo>("D", 220, 40);
    // The temporary pointer gives its reference back at the end of this statement, so no interface
    // pointer is left when the control is freed below.
    Holdwell::CoPtr<Knobwork::IEditControl>(doomed->GetUnknown())->BindEvents(sink.Get(), true);
    d.RunUntilIdle();
    doomed->Free();
    d.RunUntilIdle();
    EXPECT_TRUE(sink->codes.empty());
}

TEST_F(EditBaseTest, ArrowsStayInTheEditAndEnterStillPressesTheDefaultButton)
{
    // Through WM_GETDLGCODE a control tells the dialog handling which keys it wants. Without
    // DLGC_WANTARROWS the arrows would move the focus to another control.
    EXPECT_EQ(edit->Perform(platform::WM_GETDLGCODE, 0, 0) &
                  (platform::DLGC_WANTARROWS | platform::DLGC_WANTCHARS),
              platform::DLGC_WANTARROWS | platform::DLGC_WANTCHARS);
    TButton* ok = Create<TButton>(form);
    ok->SetName("OK");
    ok->SetParent(form);
    ok->SetBounds(300, 10, 80, 25);
    ok->SetDefault(true);
    // Derives from TObject because the event binds an object together with one of its member
    // functions.
    struct Clicks : TObject
    {
        int count = 0;
        void Click(TObject*) { ++count; }
    } clicks;
    ok->OnClick = TNotifyEvent(&clicks, &Clicks::Click);
    d.RunUntilIdle();
    FocusWith("frmEdits.E", edit, u"abc", 3, 0);
    // Two steps left from caret position 3 give 1, and the focus is still in the native edit.
    d.PressKeys("Left");
    d.PressKeys("Left");
    EXPECT_EQ(edit->_GetSelStart(), 1);
    EXPECT_EQ(platform::GetFocus(), edit->GetControlWindowHandle());
    // Pressed while the focus is in the edit, so the click shows that the edit lets Enter through
    // to the default button.
    d.Enter();
    EXPECT_EQ(clicks.count, 1);
}

TEST_F(EditBaseTest, ChangesReachOnChangeAndTheNativeUpdateAdjustsTheSize)
{
    struct Counts : TObject
    {
        int changes = 0, adjusts = 0;
        std::string pressed;
        void Change(TObject*) { ++changes; }
        void Press(TObject*, char& key)
        {
            // Logged before the key is changed, so `pressed` holds what was typed: "abxy", while
            // the text becomes "abY".
            pressed += key;
            // The key is passed by reference: 0 swallows the character, and another value is
            // inserted in its place.
            if (key == 'x')
                key = 0; // taken
            else if (key == 'y')
                key = 'Y';
        }
        void Adjust(TObject*) { ++adjusts; }
    } counts;
    edit->OnChange = TNotifyEvent(&counts, &Counts::Change);
    edit->OnKeyPress = TKeyPressEvent(&counts, &Counts::Press);
    d.Focus("frmEdits.E");
    d.TypeText("ab");
    EXPECT_EQ(counts.changes, 2);
    EXPECT_EQ(counts.pressed, "ab");
    d.TypeText("xy");
    EXPECT_EQ(counts.pressed, "abxy");
    EXPECT_EQ(edit->GetText(), WideString(u"abY"));

    edit->SetParentFont(false);
    edit->Font()->SetHeight(-20);
    // Connected after the font change, so the size adjustment which that causes does not reach the
    // handler.
    edit->OnAdjustSize = TNotifyEvent(&counts, &Counts::Adjust);
    // In a WM_COMMAND from a control, lParam carries the control's window handle and the high word
    // of wParam the notification code.
    const auto fromNative = reinterpret_cast<platform::LPARAM>(edit->GetControlWindowHandle());
    struct Case
    {
        const char* what;
        platform::LPARAM from;
        int adjusts;
    };
    // The same notification counts only when it comes from the control's own native edit; with 0
    // as the sender nothing is adjusted.
    for (const Case& k : {Case{"from another window", 0, 0}, Case{"from the native edit", fromNative, 1}}) {
        counts.adjusts = 0;
        edit->Perform(platform::WM_COMMAND, platform::MAKEWPARAM(0, platform::EN_UPDATE), k.from);
        EXPECT_EQ(counts.adjusts, k.adjusts) << k.what;
    }

    Holdwell::CoPtr<vosk::IUpdatable> updatable(edit->GetUnknown());
    counts.changes = 0;
    // A change made between BeginUpdate and EndUpdate gives no notice, and EndUpdate does not
    // deliver one later either.
    updatable->BeginUpdate();
    edit->SetText(u"quiet");
    updatable->EndUpdate();
    EXPECT_EQ(counts.changes, 0);
}

// The colours of the native edit's client area: the share of its pixels of each.
std::vector<std::uint32_t> ColoursOf(TOvEditBase* c)
{
    // Invalidates and paints at once, so the pixels show the current state without running the
    // loop. The set returns each colour once in ascending order, which is why the expected lists
    // must be sorted; one stray colour makes the comparison fail.
    const platform::HWND wnd = c->GetControlWindowHandle();
    platform::InvalidateRect(wnd, nullptr, true);
    platform::UpdateWindow(wnd);
    const std::vector<std::uint32_t> pixels = KelmarTest::WindowPixels(wnd);
    const std::set<std::uint32_t> distinct(pixels.begin(), pixels.end());
    return std::vector<std::uint32_t>(distinct.begin(), distinct.end());
}

TEST_F(EditBaseTest, TheFieldIsPaintedInTheControlColourAndTheTextInTheFontsColour)
{
    d.Focus("frmEdits.M"); // no caret in the edit
    edit->SetText(u"Hello");
    edit->SetParentFont(false);
    edit->Font()->SetColor(clRed);
    edit->SetColor(clYellow);
    // Pixels are 0xRRGGBB while a TColor has red in its lowest byte, so these constants are
    // written out and not taken from clYellow and the like.
    constexpr std::uint32_t kYellow = 0xFFFF00, kSilver = 0xC0C0C0, kAqua = 0x00FFFF, kRed = 0xFF0000;
    struct Step
    {
        const char* what;
        void (*apply)(TOvEditBase*);
        std::vector<std::uint32_t> colours; // sorted
    };
    // The steps add up on one edit: the third changes the read-only colour and shows only because
    // the second has made the edit read-only.
    const Step steps[] = {
        {"editable", [](TOvEditBase*) {}, {kRed, kYellow}},
        {"read-only", [](TOvEditBase* c) { c->_SetReadOnly(true); }, {kSilver, kRed}},
        {"a new read-only colour",
         [](TOvEditBase* c) { c->_SetReadOnlyControlColor(clAqua); },
         {kAqua, kRed}},
    };
    for (const Step& s : steps) {
        s.apply(edit);
        edit->Invalidate();
        EXPECT_EQ(ColoursOf(edit), s.colours) << s.what;
    }
    // Disabled: the button face behind the text and in the empty part (the text is
    // the grey the native edit draws disabled text in).
    edit->SetEnabled(false);
    const platform::HWND wnd = edit->GetControlWindowHandle();
    platform::InvalidateRect(wnd, nullptr, true);
    platform::UpdateWindow(wnd);
    const std::vector<std::uint32_t> pixels = KelmarTest::WindowPixels(wnd);
    platform::RECT r;
    platform::GetClientRect(wnd, &r);
    // An index below the width lies in the top row, so no row offset is needed; with a client
    // width of 196 this is column 194, far to the right of the short text.
    EXPECT_EQ(pixels[std::size_t(r.right) - 2], 0xF0F0F0u) << "the empty part";
    EXPECT_EQ(pixels[0], 0xF0F0F0u) << "the text's background";
}

} // namespace
} // namespace OvVclxTest
