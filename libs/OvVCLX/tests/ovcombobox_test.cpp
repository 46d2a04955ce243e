// The combo box on a shown form, worked with the mouse and keys through the forms'
// test driver and SendInput: its defaults and the style, the events of a choice in
// the open list, the drop-down lock, the history list in the registry, the field's
// colours, the clipboard and selection adapters and the assertions; and the three
// standard controls read from a text form file.
#include "ovcheckbox.h"
#include "ovcombobox.h"
#include "ovstatictext.h"

#include "ovvclx_controlform.h"
#include "ovvclx_testcomponents.h"
#include "ovvclx_testhelpers.h"
#include "winuser_test_util.h"

#include <Holdwell_CoPtr.h>
#include <kelmar/testing/Raised.h>
#include <knobwork_editbase.h>

#include <platform/clipboard.h>
#include <platform/registry_testing.h>

#include <functional>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TOvComboBox;
using Lines = std::vector<std::string>;
using StringW = Textura::StringT<char16_t>;

// Opens, fills and reads a combo box on the shown form, and checks the events, the list window,
// the colours and the adapters that result. SetUp leaves three items with the first one chosen,
// and the row counts and indexes in the tests build on that. A test that wants events calls Listen
// after its own preparations, then Open, then ClickItem or Escape, and compares events_.log in
// order. The driver works the field, while the open list is a window of its own and is clicked at
// a screen point. Native and List expect the native control to exist.
class OvComboBoxTest : public ControlFormTest
{
protected:
    void SetUp() override
    {
        ControlFormTest::SetUp();
        box_ = Place<TOvComboBox>("cbo", 10, 10, 150, 21);
        for (const char16_t* item : {u"Alpha", u"Beta", u"Gamma"})
            box_->AddItem(item, static_cast<Knobwork::ComboBoxItemData*>(nullptr));
        box_->_SetItemIndex(0);
        driver_->RunUntilIdle();
    }
    void Listen()
    {
        box_->OnDropDown = {&events_, &Recorder::DropDown};
        box_->OnCloseUp = {&events_, &Recorder::CloseUp};
        box_->OnSelChange = {&events_, &Recorder::SelChange};
        box_->OnSelEndOK = {&events_, &Recorder::SelEndOK};
        box_->OnSelEndCancel = {&events_, &Recorder::SelEndCancel};
        box_->OnChange = {&events_, &Recorder::Change};
        // Cleared last, so that events from the preparations or from an earlier case do not count.
        events_.log.clear();
    }
    // The cast is not checked at run time; it holds as long as the box's native control is a
    // Knobwork::ComboBox.
    Knobwork::ComboBox& Native() const { return *static_cast<Knobwork::ComboBox*>(box_->NativeControl()); }
    platform::HWND List() const { return Native().GetListWindowHandle(); }
    void Open()
    {
        driver_->Click("frm.cbo");
        driver_->RunUntilIdle();
    }
    // A click on the item's row of the open list.
    void ClickItem(int index)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on to its own
        // comparisons.
        ASSERT_TRUE(platform::IsWindowVisible(List()));
        const int height = Native().GetItemHeight(0);
        // The middle of the row, on the assumption that the list is not scrolled and that its rows
        // are as high as the first. With rows 13 high, item 1 is clicked at y = 13 + 6 = 19.
        platform::POINT at{10, index * height + height / 2};
        platform::ClientToScreen(List(), &at);
        WinTest::Click(at);
        driver_->RunUntilIdle();
    }
    int ListRows() const
    {
        platform::RECT r;
        platform::GetClientRect(List(), &r);
        // A client rectangle starts at 0, so bottom is the height; the division drops a row that
        // is only partly visible.
        return r.bottom / Native().GetItemHeight(0);
    }
    TOvComboBox* box_ = nullptr;
};

TEST_F(OvComboBoxTest, ANewComboBoxIsADropDownListAndStoresNoStyle)
{
    // A new box is needed because SetUp has already filled box_ and chosen an item in it.
    auto* fresh = Create<TOvComboBox>(form_.get());
    fresh->SetName("cboFresh");
    fresh->SetParent(form_.get());
    EXPECT_EQ(fresh->_GetStyle(), orvBasePkg::cbsDropDownList);
    EXPECT_EQ(static_cast<Knobwork::ComboBox*>(fresh->NativeControl())->GetStyle(), Knobwork::stDropDownList);
    EXPECT_EQ(fresh->Width(), 100);
    EXPECT_EQ(fresh->Height(), 21);
    EXPECT_EQ(fresh->_GetShowVertScrollBar(), Knobwork::ssbAlways);
    EXPECT_EQ(fresh->_GetShowHorzScrollBar(), Knobwork::ssbNever);
    EXPECT_EQ(PalettePage(TOvComboBox::ClassInfo()), "orv Std");
    const auto code = fresh->Perform(platform::WM_GETDLGCODE, 0, 0);
    // Only these two bits are compared; the box may ask for other keys as well.
    EXPECT_EQ(code & (platform::DLGC_WANTARROWS | platform::DLGC_WANTCHARS),
              platform::DLGC_WANTARROWS | platform::DLGC_WANTCHARS);
    const std::string written = WrittenText(fresh);
    for (const char* name : {"Style", "ItemIndex", "ItemCount", "ReadOnly"})
        EXPECT_EQ(written.find(std::string("  ") + name + " ="), std::string::npos) << name << " in\n"
                                                                                    << written;
    fresh->_SetStyle(orvBasePkg::cbsDropDown);
    EXPECT_NE(WrittenText(fresh).find("  Style = cbsDropDown\r\n"), std::string::npos);
}

TEST_F(OvComboBoxTest, AChoiceInTheOpenListLogsItsEvents)
{
    struct Case
    {
        const char* what;
        bool readOnly;
        int item; // -1: Escape
        Lines log;
        int index;
    };
    // Choosing the item the box already had gives neither SelChange nor Change. Escape differs
    // from it only by SelEndCancel. The read-only box never reaches SelEndOK or Change, and its
    // second SelChange is the return from item 1 to item 0.
    const Case cases[] = {
        {"another item", false, 1, {"DropDown", "SelChange", "CloseUp", "SelEndOK", "Change"}, 1},
        {"the item it had", false, 0, {"DropDown", "CloseUp"}, 0},
        {"Escape", false, -1, {"DropDown", "CloseUp", "SelEndCancel"}, 0},
        // The read-only box puts its old choice back after the closing.
        {"read-only", true, 1, {"DropDown", "SelChange", "CloseUp", "SelChange"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the case before, which may have left item 1 chosen. The handlers are still
        // connected from that pass, so Listen has to follow these steps.
        box_->_SetItemIndex(0);
        box_->_SetReadOnly(c.readOnly);
        driver_->RunUntilIdle();
        Listen();
        Open();
        if (c.item < 0) {
            driver_->Escape();
            driver_->RunUntilIdle();
        } else {
            ClickItem(c.item);
        }
        EXPECT_EQ(events_.log, c.log);
        EXPECT_EQ(box_->_GetItemIndex(), c.index);
    }
}

// A drop-down handler that adds ten items at each opening, so the call count and the list's size
// both show whether it ran.
struct Filler : TObject
{
    orvBasePkg::TOvCustomComboBox* box = nullptr;
    int calls = 0;
    void AddTen(TObject*)
    {
        ++calls;
        for (int i = 0; i < 10; ++i)
            box->AddItem(StringW(u"Item"), static_cast<Knobwork::ComboBoxItemData*>(nullptr));
    }
};

TEST_F(OvComboBoxTest, TheDropDownLockHoldsBackTheHookAndTheListSize)
{
    Filler filler;
    filler.box = box_;
    // Listen also sets OnDropDown, so it has to come before the line that puts the filler there.
    Listen();
    box_->OnDropDown = {&filler, &Filler::AddTen};
    // The lock counts: two locks and one unlock leave it held, and only the second unlock further
    // down frees it.
    box_->LockDropDown();
    box_->LockDropDown();
    box_->UnlockDropDown();
    EXPECT_TRUE(box_->DropDownLocked());
    Open();
    EXPECT_EQ(filler.calls, 0);
    // The handler was held back, so the list has just the three items from SetUp.
    EXPECT_EQ(ListRows(), 3);
    driver_->Escape();
    driver_->RunUntilIdle();

    box_->UnlockDropDown();
    EXPECT_FALSE(box_->DropDownLocked());
    Open();
    EXPECT_EQ(filler.calls, 1);
    // The handler has run before the list was sized: there are 3 + 10 = 13 items now, of which the
    // list shows 8 rows.
    EXPECT_EQ(ListRows(), 8);
    driver_->Escape();
    driver_->RunUntilIdle();
    // The filler is a local object and the box outlives it, so the handler must not stay
    // connected.
    box_->OnDropDown = {};
}

// Adds a registry key to the combo box fixture for saving and loading lists. Items copies the
// entries out as plain strings, so that whole lists can be compared.
class OvComboBoxHistoryTest : public OvComboBoxTest
{
protected:
    void SetUp() override
    {
        OvComboBoxTest::SetUp();
        key_.Create(platform::HKEY_CURRENT_USER, u"Software\\Kelmar\\ComboHistory", platform::KEY_ALL_ACCESS);
    }
    std::vector<std::u16string> Items(orvBasePkg::TOvCustomComboBox* box) const
    {
        std::vector<std::u16string> items;
        for (int i = 0; i < box->_GetItemCount(); ++i)
            items.emplace_back(box->GetItemText(i).c_str());
        return items;
    }
    // Declared before key_, and members are destroyed in reverse order, so the key goes before the
    // registry it was made in.
    platform::TemporaryRegistry registry_;
    Hivemark::RegKey key_{true};
};

struct Counter : TObject
{
    int changes = 0;
    void Change(TObject*) { ++changes; }
};

TEST_F(OvComboBoxHistoryTest, SavingAndLoadingKeepTheHistory)
{
    // The items and the field's text go in; stored is the registry value expected after saving,
    // and loaded is the list expected after reading it back.
    struct Case
    {
        std::vector<std::u16string> items;
        std::u16string text;
        std::u16string stored;
        std::vector<std::u16string> loaded;
    };
    // Each entry ends with \r. "Neu" is not in the list and goes to the front, and "  Beta " loses
    // its blanks. "Beta" in the second case is already an item, so it is not added and keeps its
    // place. Empty and blank items are dropped.
    const Case cases[] = {
        {{u"Alpha", u"  Beta "}, u"Neu", u"Neu\rAlpha\rBeta\r", {u"Neu", u"Alpha", u"Beta"}},
        {{u"Alpha", u"Beta"}, u"Beta", u"Alpha\rBeta\r", {u"Alpha", u"Beta"}},
        {{u"Alpha", u"", u"   "}, u"Alpha", u"Alpha\r", {u"Alpha"}},
    };
    auto* saver = Place<TOvComboBox>("cboSave", 10, 40, 150, 21);
    saver->_SetStyle(orvBasePkg::cbsDropDown);
    auto* loader = Place<TOvComboBox>("cboLoad", 10, 70, 150, 21);
    loader->_SetStyle(orvBasePkg::cbsDropDown);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        saver->Clear();
        for (const std::u16string& item : c.items)
            saver->AddItem(item.c_str(), static_cast<Knobwork::ComboBoxItemData*>(nullptr));
        saver->SetText(StringW(c.text.c_str()));
        saver->SaveItemsTo(key_, u"History");
        StringW stored;
        // The default text tells a value that was never written from one stored empty.
        key_.GetValue(u"History", stored, StringW(u"<none>"));
        EXPECT_EQ(std::u16string(stored.c_str()), c.stored);

        loader->Clear();
        // The text is set before loading, because loading has to fill the list without disturbing
        // what stands in the field.
        loader->SetText(StringW(c.text.c_str()));
        Counter counter;
        loader->OnChange = {&counter, &Counter::Change};
        loader->LoadItemsFrom(key_, u"History");
        // The counter ends with this pass while the loader is used again, so it is disconnected
        // first.
        loader->OnChange = {};
        EXPECT_EQ(Items(loader), c.loaded);
        EXPECT_EQ(std::u16string(loader->GetText().c_str()), c.text);
        // However many items are loaded, the change event comes once at most.
        EXPECT_LE(counter.changes, 1);
    }
}

TEST_F(OvComboBoxHistoryTest, MissingAndSparseValues)
{
    auto* loader = Place<TOvComboBox>("cboLoad", 10, 40, 150, 21);
    loader->_SetStyle(orvBasePkg::cbsDropDown);
    loader->SetText(u"Kept");
    // A missing value is no error: the list stays empty and the text is kept.
    loader->LoadItemsFrom(key_, u"Nothing");
    EXPECT_TRUE(Items(loader).empty());
    EXPECT_EQ(std::u16string(loader->GetText().c_str()), u"Kept");

    // Splitting at \r gives two empty pieces before "A"; they are skipped and do not become blank
    // items.
    key_.SetValue(u"Sparse", StringW(u"\r\rA\r"));
    loader->LoadItemsFrom(key_, u"Sparse");
    EXPECT_EQ(Items(loader), (std::vector<std::u16string>{u"A"}));
}

TEST_F(OvComboBoxTest, TheFieldsColoursFollowTheState)
{
    // This style has an edit field, whose window is measured below.
    box_->_SetStyle(orvBasePkg::cbsDropDown);
    box_->SetText(u"");
    box_->SetColor(clYellow);
    // Inside the edit field, clear of its text.
    platform::RECT field;
    platform::GetWindowRect(Native().GetEditWindowHandle(), &field);
    platform::POINT origin{field.left, field.top};
    platform::ScreenToClient(box_->Handle(), &origin);
    // The field's corner is now in the box's own coordinates. The point lies 4 pixels inside the
    // right edge and 2 below the top, where a short text does not reach.
    const int x = origin.x + (field.right - field.left) - 4, y = origin.y + 2;
    // The pixel reads as 0x00RRGGBB, so yellow is full red and green; a COLORREF would have it as
    // 0x0000FFFF.
    EXPECT_EQ(NativePixel(box_, x, y), 0x00FFFF00u);

    box_->_SetReadOnly(true);
    EXPECT_EQ(NativePixel(box_, x, y), 0x00EDECE9u);
    box_->SetText(u"WWWW");
    // Where the strokes fall depends on the font, so the area is searched until one pixel has
    // exactly the grey of the read-only text.
    bool grey = false;
    for (int dx = 0; dx < 40 && !grey; ++dx)
        for (int dy = 0; dy < 12 && !grey; ++dy)
            grey = NativePixel(box_, origin.x + dx, origin.y + dy) == 0x00808080u;
    EXPECT_TRUE(grey);

    // A disabled edit field asks for the read-only colours too (WM_CTLCOLORSTATIC).
    box_->_SetReadOnly(false);
    box_->SetEnabled(false);
    EXPECT_EQ(NativePixel(box_, x, y), 0x00EDECE9u);
    box_->SetEnabled(true);
    EXPECT_EQ(NativePixel(box_, x, y), 0x00FFFF00u);
}

TEST_F(OvComboBoxTest, TheAdaptersAnswerForTheControl)
{
    box_->_SetReadOnly(true);
    Holdwell::CoPtr<Knobwork::IClipboardClient> client(box_->GetUnknown());
    ASSERT_TRUE(client);
    EXPECT_FALSE(client->CanPasteFromClipboard());

    void* unknown = nullptr;
    // COM demands that IUnknown asked from any interface of an object is the same pointer, so the
    // adapter has to pass the question on to the control.
    ASSERT_EQ(client->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, static_cast<void*>(box_->GetUnknown_()));
    // QueryInterface added a reference for the raw pointer, which is given back here.
    static_cast<IUnknown*>(unknown)->Release();

    box_->_SetReadOnly(false);
    // Pasting needs an edit field, which this style provides, and the focus is set there before
    // the paste.
    box_->_SetStyle(orvBasePkg::cbsDropDown);
    box_->SetText(u"");
    driver_->Focus("frm.cbo");
    ASSERT_TRUE(platform::PutClipboardText(nullptr, u"abc"));
    // The adapter obtained while the box was read-only is still in use, so it answers from the
    // control's present state.
    EXPECT_TRUE(client->CanPasteFromClipboard());
    client->PasteFromClipboard();
    driver_->RunUntilIdle();
    EXPECT_EQ(std::u16string(box_->GetText().c_str()), u"abc");

    Holdwell::CoPtr<Knobwork::ITextSelection> selection(box_->GetUnknown());
    ASSERT_TRUE(selection);
    // The field holds the pasted "abc" here; once it is emptied there is nothing to select.
    EXPECT_TRUE(selection->CanSelect());
    box_->SetText(u"");
    EXPECT_FALSE(selection->CanSelect());
    Holdwell::CoPtr<Knobwork::IClipboardServer> server(box_->GetUnknown());
    EXPECT_TRUE(server);
}

TEST_F(OvComboBoxTest, AssertionsLeaveTheBoxAsItWas)
{
    std::string raised = KelmarTest::RaisedText([&] { box_->_SetStyle(orvBasePkg::OvComboBoxStyleEnum(7)); });
    EXPECT_EQ(KelmarTest::AssertedCondition(raised), "newValue == cbsDropDownList");
    EXPECT_NE(raised.find("ovcombobox"), std::string::npos) << raised;
    EXPECT_EQ(box_->_GetStyle(), orvBasePkg::cbsDropDownList);

    platform::DRAWITEMSTRUCT draw{};
    // Any type other than ODT_COMBOBOX will do, since the checks compare with that one value.
    draw.CtlType = 4;
    platform::MEASUREITEMSTRUCT measure{};
    measure.CtlType = 4;
    struct Case
    {
        UINT msg;
        void* item;
        const char* condition;
    };
    for (const Case& c :
         {Case{platform::WM_DRAWITEM, &draw, "pDrawItem->CtlType == ODT_COMBOBOX"},
          Case{platform::WM_MEASUREITEM, &measure, "pMeasureItem->CtlType == ODT_COMBOBOX"}}) {
        raised = KelmarTest::RaisedText(
            [&] { box_->Perform(c.msg, 0, reinterpret_cast<platform::LPARAM>(c.item)); });
        EXPECT_EQ(KelmarTest::AssertedCondition(raised), c.condition);
    }

    // A box whose native control never came (nor its initial values).
    struct TNoNative : TOvComboBox
    {
        using TOvComboBox::TOvComboBox;
        void CreateControl() override {}
        void InitControlProperties() override {}
    };
    TOvComboBox* empty = Create<TNoNative>(form_.get());
    // Reading this property works without a native control, while asking for an item's text
    // raises.
    EXPECT_FALSE(empty->_GetReadOnly());
    raised = KelmarTest::RaisedText([&] { empty->GetItemText(0); });
    EXPECT_NE(raised.find("null pointer"), std::string::npos) << raised;
}

// The three controls read from a text form file take what it stores, and write it back.
TEST(OvStdControlsForm, AFormFileRestoresWhatItStores)
{
    // Pairs the object to be written as form text with a test of the component read from it.
    struct Case
    {
        TestObject object;
        std::function<bool(TComponent*)> holds;
    };
    using orvBasePkg::TOvCheckBox;
    using orvBasePkg::TOvStaticText;
    // The class name in the text decides what is created, and the casts in the tests rely on it.
    // The check box stores no caption, so its caption has to come from its name, "chk".
    const Case cases[] = {
        {{"cbo", {"ReadOnly = True", "Style = cbsSimple"}, "TOvComboBox"},
         [](TComponent* c) {
             auto* box = static_cast<TOvComboBox*>(c);
             return box->_GetReadOnly() && box->_GetStyle() == orvBasePkg::cbsSimple;
         }},
        {{"lbl",
          {"Alignment = taCenter", "Caption = 'Titel'", "Layout = tlBottom", "WordWrap = True"},
          "TOvStaticText"},
         [](TComponent* c) {
             auto* text = static_cast<TOvStaticText*>(c);
             return text->_GetAlignment() == taCenter && text->_GetCaption() == Vcl::WideString(u"Titel") &&
                    text->_GetLayout() == tlBottom && text->_GetWordWrap();
         }},
        {{"chk",
          {"Alignment = taLeftText", "AllowGrayed = True", "ReadOnly = True", "State = stGrayed"},
          "TOvCheckBox"},
         [](TComponent* c) {
             auto* box = static_cast<TOvCheckBox*>(c);
             return box->_GetAlignment() == TOvCheckBox::taLeftText && box->_GetAllowGrayed() &&
                    box->_GetReadOnly() && box->_GetState() == TOvCheckBox::stGrayed &&
                    box->_GetCaption() == Vcl::WideString(u"chk");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object.className);
        // A new root for each case, so FindComponent can only find the object just read.
        TOwnedPtr<TComponent> root = CreateOwned<TComponent>(nullptr);
        ReadForm(root.get(), FormText({c.object}));
        TComponent* read = root->FindComponent(AnsiString(c.object.name.c_str()));
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(c.holds(read));
        const std::string written = WrittenText(read);
        // Goes the other way: each property line given to the reader has to come back unchanged,
        // indented by two spaces and ended by \r\n.
        for (const std::string& line : c.object.properties)
            EXPECT_NE(written.find("  " + line + "\r\n"), std::string::npos) << line << " in\n" << written;
    }
}

} // namespace
} // namespace OvVclxTest
