// The class library's menus: short-cut texts, the item tree and its errors, the
// handles kept in step, form files, short-cuts through a form's key path, popup
// menus on the one pump, context menus, command ids, merging.
#include "focus_test_classes.h"
#include "graphics_test_util.h"
#include "menus_capture.h"
#include "menus_scene.h"
#include "winuser_test_util.h"

#include <platform/registry_testing.h>
#include <platform/vcl/imglist.h>
#include <platform/vcl/menus.h>

#include <kelmar/testing/Png.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/Xwd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Vcl;
using VclFocusTest::NameOf;
using VclFocusTest::TFocusEdit;
using VclMenusTest::Capture;
using VclMenusTest::Shot;

// The log lives in a function-local static, so it outlasts a test and is shared by TMenuForm and
// TMenuRoot. A test that reads it must start from a cleared log, which the fixtures do in SetUp();
// otherwise clicks of an earlier test would count.
std::vector<std::string>& Clicks()
{
    static std::vector<std::string> log;
    return log;
}

// A form for the key path: it logs the clicks of the items bound to ItemClick; its
// Menu gets its window's menu messages and its short-cuts.
class TMenuForm : public TForm
{
public:
    explicit TMenuForm(TComponent* owner) : TForm(owner) {}

    // The class record lists ItemClick under its published name, which is how a form file can
    // refer to the handler as text. ClassType() must return this same record, or the object would
    // pass for a plain TForm without the method.
    static TClass ClassInfo()
    {
        static constexpr TMethodInfo kMethods[] = {Method<&TMenuForm::ItemClick>("ItemClick")};
        static constexpr TClassInfo kClass = {
            "TMenuForm", &TForm::ClassInfo, &ComponentFactory<TMenuForm>, nullptr, {}, {}, {}, kMethods};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

    // The name goes into the log before the hook runs, so the order in the log is the order of the
    // clicks even when the hook changes the menu while the click is still being handled.
    void ItemClick(TObject* sender)
    {
        Clicks().push_back(NameOf(static_cast<TComponent*>(sender)));
        if (onClick)
            onClick(static_cast<TMenuItem*>(sender));
    }
    // Empty by default, in which case a click is just logged. A test sets it to change the tree in
    // the middle of a click.
    std::function<void(TMenuItem*)> onClick;

    // The form's own Menu: its bar, its messages and its short-cuts.
    void Attach(TMainMenu* menu) { SetMenu(menu); }
};

// A plain root for the form-file round trip (a form would write its own window's
// properties too).
class TMenuRoot : public TComponent
{
public:
    explicit TMenuRoot(TComponent* owner) : TComponent(owner) {}
    static TClass ClassInfo()
    {
        // The streaming test's text says OnClick = ItemClick; this entry ties that name to the
        // method when reading and gives the name back when writing.
        static constexpr TMethodInfo kMethods[] = {Method<&TMenuRoot::ItemClick>("ItemClick")};
        static constexpr TClassInfo kClass = {
            "TMenuRoot", &TComponent::ClassInfo, &ComponentFactory<TMenuRoot>, nullptr, {}, {}, {}, kMethods};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
    void ItemClick(TObject* sender) { Clicks().push_back(NameOf(static_cast<TComponent*>(sender))); }
    // Hands out the components that have no parent component, here the main menu. The items are
    // owned by the root too after reading, but they belong under their menu or parent item;
    // passing them here as well would write them a second time at the top level.
    void GetChildren(TGetChildProc proc, TComponent* root) override
    {
        for (int i = 0; i < ComponentCount(); ++i)
            if (!Components(i)->HasParent())
                proc(Components(i));
    }
};

// Turns an expected menu error into its message so that a test can compare it in one line.
// "nothing" marks a call that did not throw; an exception of another type passes through and fails
// the test.
std::string Raised(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EMenuError& e) {
        return e.what();
    }
    return "nothing";
}

// The item's text in the handle.
std::string TextAt(platform::HMENU menu, int position)
{
    // The size given in cch counts the terminating zero, so up to 127 characters of an item's text
    // are read and a longer one would be cut.
    char16_t buffer[128] = {};
    platform::MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = platform::MIIM_STRING;
    info.dwTypeData = buffer;
    info.cch = 128;
    // A failed query gives "?", which keeps it apart from a separator, whose text is legitimately
    // empty. The third argument 1 makes the number a position instead of a command id.
    if (!platform::GetMenuItemInfoW(menu, UINT(position), 1, &info))
        return "?";
    // The empty text is answered separately, so that no std::string is built from the character
    // pointer of an empty string, which must not be null there.
    return WideString(buffer).Length() ? std::string(AnsiString(WideString(buffer)).c_str()) : std::string();
}

// Reads the native menu by position and not the item tree, so the result shows what was really put
// into the handle: hidden items are absent and generated hotkeys and short-cut texts are present.
std::vector<std::string> Texts(platform::HMENU menu)
{
    std::vector<std::string> out;
    for (int i = 0; i < platform::GetMenuItemCount(menu); ++i)
        out.push_back(TextAt(menu, i));
    return out;
}

// Without an owner the item is its parent's to free.
TMenuItem* Item(TComponent* owner, const char* caption, const char* name = "")
{
    // With a null owner, release() gives up the owning pointer and the raw pointer is the sole
    // hold on the item. The caller has to add it to a menu or an item, or it leaks.
    TMenuItem* item = owner ? Create<TMenuItem>(owner) : CreateOwned<TMenuItem>(nullptr).release();
    item->SetCaption(caption);
    if (*name)
        item->SetName(name);
    return item;
}

TEST(ShortCutTest, NumbersAndTextsInBothLanguages)
{
    // The number is the key code plus modifier bits: 'S' is 83 and Ctrl adds 16384, which makes
    // 16467. ShortCutToKey takes the same number apart again.
    EXPECT_EQ(ShortCut('S', {ssCtrl}), 16467);
    std::uint16_t key = 0;
    TShiftState shift;
    ShortCutToKey(16467, key, shift);
    EXPECT_EQ(key, 'S');
    EXPECT_EQ(shift, TShiftState{ssCtrl});

    struct Case
    {
        TShortCut shortCut;
        const char* english;
        const char* german;
    };
    const TShortCut del = platform::VK_DELETE;
    // Modifiers are written in a fixed order, Shift before Ctrl, whatever the order of the bits in
    // the expression. The F23 entry is VK_F1 + 22. The literal for the backspace key is split
    // because a hex escape takes in every hex digit that follows, and the "c" after it is one.
    const Case cases[] = {
        {16467, "Ctrl+S", "Strg+S"},
        {TShortCut(scShift | scCtrl | del), "Shift+Ctrl+Del", "Umsch+Strg+Entf"},
        {platform::VK_F2, "F2", "F2"},
        {TShortCut(scAlt | (platform::VK_F1 + 22)), "Alt+F23", "Alt+F23"},
        {TShortCut(scCtrl | platform::VK_RETURN), "Ctrl+Enter", "Strg+Eingabe"},
        {platform::VK_PRIOR, "PgUp", "Bild auf"},
        {platform::VK_BACK, "BkSp",
         "R\xFC"
         "ck"},
        {TShortCut(platform::VK_NUMPAD0 + 7), "7", "7"},
        {platform::VK_MULTIPLY, "Num *", "Num *"},
        {TShortCut(scShift | platform::VK_HOME), "Shift+Home", "Umsch+Pos1"},
        {0x00E7, "", ""}, // a key without a name
    };
    platform::TemporaryRegistry registry;
    for (const char* language : {"ENU", "DEU"}) {
        KelmarTest::SetResourceLanguage(language[0] == 'E' ? u"ENU" : u"DEU");
        for (const Case& c : cases) {
            const char* text = language[0] == 'E' ? c.english : c.german;
            // A short-cut without a name may come back with a null c_str(), from which a
            // std::string must not be built, hence the replacement by "".
            EXPECT_EQ(
                std::string(ShortCutToText(c.shortCut).c_str() ? ShortCutToText(c.shortCut).c_str() : ""),
                text)
                << language << " " << c.shortCut;
            // Either language reads back under either setting (the pad's digits read as
            // the digits).
            if (*c.english && c.shortCut != platform::VK_NUMPAD0 + 7) {
                // Both columns are parsed under both settings: "Strg+S" gives 16467 with the
                // English resources too, so a text stored under one language keeps its meaning
                // under the other.
                EXPECT_EQ(TextToShortCut(c.english), c.shortCut) << language << " " << c.english;
                EXPECT_EQ(TextToShortCut(c.german), c.shortCut) << language << " " << c.german;
            }
        }
        // Neither the case nor the order of the modifiers matters: 16384 for Ctrl, 8192 for Shift
        // and 65 for 'A' add up to 24641 both times.
        EXPECT_EQ(TextToShortCut("strg+umsch+a"), 24641);
        EXPECT_EQ(TextToShortCut("Ctrl+Shift+A"), 24641);
        // A text that names no key gives 0, the value for no short-cut. That holds for an unknown
        // key name, for an empty text and for a modifier with nothing after the plus sign; the
        // Ctrl bit alone is not returned.
        EXPECT_EQ(TextToShortCut("Ctrl+Blah"), 0);
        EXPECT_EQ(TextToShortCut(""), 0);
        EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
    }
}

TEST(MenuItemTest, TheTreeAndItsErrors)
{
    // The owner is declared before the menu, so the menu's pointer is destroyed first and takes
    // the menu out of the owner while the owner still exists.
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    TOwnedPtr<TPopupMenu> menu = CreateOwned<TPopupMenu>(owner.get());
    TMenuItem* datei = Item(owner.get(), "&Datei");
    // The literal is cut after \xD6 because the next letter, "f", is a hex digit and would be read
    // as part of the escape.
    TMenuItem* oeffnen = Item(owner.get(), "&\xD6"
                                           "ffnen\x85");
    menu->Items()->Add(datei);
    datei->Add(oeffnen);
    // Find() compares captions without regard to case and to the hotkey mark: the search text has
    // a small letter and no ampersand, the caption a capital one with it.
    EXPECT_EQ(datei->Find("\xF6"
                          "ffnen\x85"),
              oeffnen);
    // This text lacks the closing ellipsis and has a doubled ampersand, which stands for a literal
    // one, so it must not match.
    EXPECT_EQ(datei->Find("&&\xF6"
                          "ffnen"),
              nullptr);
    EXPECT_EQ(oeffnen->Parent(), datei);
    EXPECT_EQ(oeffnen->GetParentMenu(), menu.get());
    // For a top-level item the parent component is the menu itself, although in the tree it hangs
    // under the menu's Items(). Deeper items answer with their parent item. Streaming relies on
    // this to nest the objects in a form file.
    EXPECT_EQ(datei->GetParentComponent(), menu.get());
    EXPECT_EQ(oeffnen->GetParentComponent(), datei);
    // An item can sit in one place at a time; adding it elsewhere raises an error instead of
    // moving it. Here it is still a child of datei.
    EXPECT_EQ(Raised([&] { menu->Items()->Add(oeffnen); }), "Menu inserted twice");
    EXPECT_EQ(Raised([&] { datei->Delete(9); }), "Menu index out of range");
    // datei has one child, so 0 and 1 are the valid insert positions and 2 is one too far. The
    // failed call leaves the new item "x" uninserted but still owned by the owner, which the count
    // at the end includes.
    EXPECT_EQ(Raised([&] { datei->Insert(2, Item(owner.get(), "x")); }), "Menu index out of range");
    // Remove() looks at direct children. oeffnen is in this menu, but one level deeper, so the
    // root item refuses it.
    EXPECT_EQ(Raised([&] { menu->Items()->Remove(oeffnen); }), "Sub-menu is not in menu");
    TMenuItem* line = NewLine(owner.get());
    datei->Insert(0, line);
    EXPECT_TRUE(line->IsLine());
    // The separator inserted at 0 pushed the item from 0 to 1. Setting its index back to 0 then
    // moves the separator to 1, since positions stay without gaps.
    EXPECT_EQ(oeffnen->MenuIndex(), 1);
    oeffnen->SetMenuIndex(0);
    EXPECT_EQ(datei->IndexOf(line), 1);
    // Freeing an item takes it out of its parent; freeing a parent frees its children.
    line->Free();
    EXPECT_EQ(datei->Count(), 1);
    datei->Free();
    EXPECT_EQ(menu->Items()->Count(), 0);
    // The owner had five components: the menu, datei, oeffnen, the separator and "x". Freeing the
    // separator takes one away and freeing datei takes two, itself and its child oeffnen, which
    // leaves two.
    EXPECT_EQ(owner->ComponentCount(), 2); // the menu and the item "x" never inserted
}

TEST(MenuItemTest, RadioItemsOfAGroupAndAutoCheck)
{
    TOwnedPtr<TPopupMenu> menu = CreateOwned<TPopupMenu>(nullptr);
    std::vector<TMenuItem*> items;
    // Three items share group 1 and the fourth is alone in group 2, which shows that the exclusion
    // works within a group and not across the whole menu.
    for (int group : {1, 1, 1, 2}) {
        TMenuItem* item = Item(nullptr, "r");
        item->SetRadioItem(true);
        item->SetGroupIndex(std::uint8_t(group));
        item->SetAutoCheck(true);
        // The items have no owner, so from here on the menu frees them; the vector just keeps
        // pointers for the checks and must not outlive the menu's use.
        menu->Items()->Add(item);
        items.push_back(item);
    }
    items[0]->SetChecked(true);
    // Both checks stand side by side, since item 0 is in group 1 and item 3 in group 2. The click
    // on item 1 then clears item 0 and leaves item 3 alone.
    items[3]->SetChecked(true);
    items[1]->Click();
    items[1]->Click(); // a radio item's click only sets it
    EXPECT_EQ((std::vector<bool>{items[0]->Checked(), items[1]->Checked(), items[2]->Checked(),
                                 items[3]->Checked()}),
              (std::vector<bool>{false, true, false, true}));
    // Without RadioItem, AutoCheck flips the mark at a click: on after the first, off after the
    // second. The click after SetEnabled(false) changes nothing, because a disabled item ignores
    // Click().
    TMenuItem* toggle = Item(nullptr, "t");
    toggle->SetAutoCheck(true);
    menu->Items()->Add(toggle);
    toggle->Click();
    EXPECT_TRUE(toggle->Checked());
    toggle->Click();
    EXPECT_FALSE(toggle->Checked());
    toggle->SetEnabled(false);
    toggle->Click();
    EXPECT_FALSE(toggle->Checked());
    // The handle shows the radio mark and the state.
    const platform::HMENU h = menu->Handle();
    // Positions in the handle match the order of adding, as nothing is hidden: 0 to 3 are the
    // radio items, of which 1 is checked, and 4 is the disabled toggle.
    EXPECT_EQ(platform::GetMenuState(h, 1, platform::MF_BYPOSITION) & platform::MF_CHECKED,
              platform::MF_CHECKED);
    EXPECT_EQ(platform::GetMenuState(h, 0, platform::MF_BYPOSITION) & platform::MF_CHECKED, 0u);
    EXPECT_EQ(platform::GetMenuState(h, 4, platform::MF_BYPOSITION) & platform::MF_GRAYED,
              platform::MF_GRAYED);
}

TEST(MenuItemTest, AutomaticHotkeysAndLineReductionShowInTheHandleOnly)
{
    struct Case
    {
        TMenuAutoFlag hotkeys, lines;
        std::vector<std::string> shown;
    };
    // Line reduction drops the leading and trailing separators and one of the doubled pair, so
    // eight items become five. Automatic hotkeys take the first free letter: "Datei" gets D,
    // "Drucken" must go on to r, and "Dateiinfo", with D taken, gets a. A separator shows as an
    // empty text.
    const Case cases[] = {
        {maAutomatic, maAutomatic, {"&Datei", "", "D&rucken", "", "D&ateiinfo\tCtrl+I"}},
        {maManual, maAutomatic, {"Datei", "", "Drucken", "", "Dateiinfo\tCtrl+I"}},
        {maManual, maManual, {"", "Datei", "", "", "Drucken", "", "Dateiinfo\tCtrl+I", ""}},
    };
    for (const Case& c : cases) {
        TOwnedPtr<TPopupMenu> menu = CreateOwned<TPopupMenu>(nullptr);
        menu->SetAutoHotkeys(c.hotkeys);
        menu->SetAutoLineReduction(c.lines);
        for (const char* caption : {"-", "Datei", "-", "-", "Drucken", "-", "Dateiinfo", "-"})
            menu->Items()->Add(Item(nullptr, caption));
        // Index 6 counts the items as added, separators included, so it is "Dateiinfo" in all
        // three cases. Its short-cut text is appended to the caption in the handle after a tab.
        menu->Items()->Items(6)->SetShortCut(TShortCut(scCtrl | 'I'));
        EXPECT_EQ(Texts(menu->Handle()), c.shown);
        // The hotkey mark and the reduction must not flow back into the tree, or a generated "&"
        // would be taken for the caption and be written to a form file.
        EXPECT_EQ(std::string(menu->Items()->Items(1)->Caption().c_str()), "Datei");
    }
}

TEST(MenuItemTest, AChangeRebuildsOnlyItsItemInPlace)
{
    TOwnedPtr<TPopupMenu> menu = CreateOwned<TPopupMenu>(nullptr);
    // Manual hotkeys keep generated ampersands out of the texts compared below.
    menu->SetAutoHotkeys(maManual);
    TMenuItem* sub = Item(nullptr, "Sub");
    sub->Add(Item(nullptr, "Inner"));
    menu->Items()->Add({Item(nullptr, "A"), sub, Item(nullptr, "B")});
    // This handle is fetched once and used to the end of the test. Were a change to build a new
    // menu, the later checks would read a stale handle and fail.
    const platform::HMENU h = menu->Handle();
    const platform::HMENU inner = platform::GetSubMenu(h, 1);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner, sub->Handle());
    menu->Items()->Items(2)->SetCaption("C");
    menu->Items()->Items(0)->SetChecked(true);
    EXPECT_EQ(Texts(h), (std::vector<std::string>{"A", "Sub", "C"}));
    // The submenu's handle is compared after its neighbours changed: updating one item must not
    // destroy and remake another's submenu, as code outside may be holding that handle.
    EXPECT_EQ(platform::GetSubMenu(h, 1), inner);
    // Hiding an item lays the list again and keeps the submenu.
    menu->Items()->Items(0)->SetVisible(false);
    // With "A" hidden the positions close up, so "Sub" moves from 1 to 0 and the next query asks
    // for position 0.
    EXPECT_EQ(Texts(h), (std::vector<std::string>{"Sub", "C"}));
    EXPECT_EQ(platform::GetSubMenu(h, 0), inner);
    EXPECT_TRUE(platform::IsMenu(inner));
    // The last child gone, the item has no submenu; freeing the item frees its handle.
    sub->Clear();
    EXPECT_EQ(platform::GetSubMenu(h, 0), nullptr);
    sub->Free();
    EXPECT_FALSE(platform::IsMenu(inner));
    EXPECT_EQ(Texts(h), (std::vector<std::string>{"C"}));
}

TEST(MenuStreamingTest, AMainMenuReadsAndWritesBackByteForByte)
{
    // The reader creates objects from the class names in the text, so the three classes have to be
    // registered before ReadForm().
    RegisterClasses({TMenuRoot::ClassInfo(), TMainMenu::ClassInfo(), TMenuItem::ClassInfo()});
    // The comparison at the end is exact, so this text must have the writer's own form: its
    // property order, its indentation, no property left at its default, and characters outside
    // ASCII as # codes. #214 is the capital O umlaut, #8230 the ellipsis, and 16463 is Ctrl
    // (16384) plus 'O' (79).
    const std::string text = "object Root: TMenuRoot\r\n"
                             "  object mnuMain: TMainMenu\r\n"
                             "    AutoHotkeys = maManual\r\n"
                             "    OwnerDraw = True\r\n"
                             "    object mnuDatei: TMenuItem\r\n"
                             "      Caption = '&Datei'\r\n"
                             "      GroupIndex = 40\r\n"
                             "      OnClick = ItemClick\r\n"
                             "      object mnuOeffnen: TMenuItem\r\n"
                             "        Caption = '&'#214'ffnen'#8230\r\n"
                             "        ShortCut = 16463\r\n"
                             "        OnClick = ItemClick\r\n"
                             "      end\r\n"
                             "      object N1: TMenuItem\r\n"
                             "        Caption = '-'\r\n"
                             "      end\r\n"
                             "      object mnuLetzte: TMenuItem\r\n"
                             "        Caption = 'Le&tzte'\r\n"
                             "        Hint = 'Zuletzt ge'#246'ffnet'\r\n"
                             "        object mnuEins: TMenuItem\r\n"
                             "          Tag = 1\r\n"
                             "          Break = mbBarBreak\r\n"
                             "          Caption = '1'\r\n"
                             "          Checked = True\r\n"
                             "          RadioItem = True\r\n"
                             "        end\r\n"
                             "      end\r\n"
                             "    end\r\n"
                             "  end\r\n"
                             "end\r\n";
    TStringStream input{AnsiString(text.c_str())};
    TMemoryStream binary;
    ObjectTextToBinary(&input, &binary);
    TOwnedPtr<TMenuRoot> root = CreateOwned<TMenuRoot>(nullptr);
    VclGraphicsTest::ReadForm(VclGraphicsTest::Bytes(binary), root.get());
    auto* menu = dynamic_cast<TMainMenu*>(root->FindComponent("mnuMain"));
    // The assertions stop the test before a null menu or a missing child is used in the lines
    // after them.
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->Items()->Count(), 1);
    TMenuItem* datei = menu->Items()->Items(0);
    EXPECT_EQ(datei->GroupIndex(), 40);
    ASSERT_EQ(datei->Count(), 3);
    EXPECT_EQ(datei->Items(0)->ShortCut(), 16463);
    EXPECT_EQ(datei->Items(2)->Items(0)->Break(), mbBarBreak);
    std::string written;
    VclGraphicsTest::ThroughText(VclGraphicsTest::WrittenForm(root.get()), &written);
    // Comparing with the whole input also covers what the single checks leave out, such as the
    // handler names, the nesting and the flags of the innermost item.
    EXPECT_EQ(written, text);
}

// A form with an edit holding the focus and a main menu:
// "&Datei" { "&Öffnen…" Ctrl+O, "-", "&Neu" Ctrl+N (disabled), "Versteckt" Ctrl+H
// (invisible) }.
class MenuFormTest : public testing::Test
{
protected:
    // Builds the form with the menu filled but not yet attached, so a test can compare the state
    // before and after attaching. The window is shown before the edit takes the focus, as a hidden
    // window cannot hold it. Pump() then handles the messages this causes, and both logs are
    // cleared last so that tests see their own events alone.
    void SetUp() override
    {
        Clicks().clear();
        form_ = CreateOwned<TMenuForm>(nullptr);
        form_->SetBounds(100, 100, 300, 200);
        edit_ = Create<TFocusEdit>(form_.get());
        edit_->SetName("Edit");
        edit_->SetBounds(10, 10, 80, 20);
        edit_->SetParent(form_.get());
        menu_ = Create<TMainMenu>(form_.get());
        datei_ = Bound("&Datei", "Datei");
        menu_->Items()->Add(datei_);
        datei_->Add({Bound("&\xD6"
                           "ffnen\x85",
                           "Oeffnen", TShortCut(scCtrl | 'O')),
                     Bound("-", "N1"), Bound("&Neu", "Neu", TShortCut(scCtrl | 'N')),
                     Bound("Versteckt", "Versteckt", TShortCut(scCtrl | 'H'))});
        datei_->Items(2)->SetEnabled(false);
        datei_->Items(3)->SetVisible(false);
        platform::ShowWindow(form_->Handle(), platform::SW_SHOW);
        edit_->SetFocus();
        WinTest::Pump();
        VclFocusTest::Log().clear();
        Clicks().clear();
    }
    // Frees the form first and then empties the queue, so that messages still waiting are not left
    // for the next test. The raw pointers of the fixture dangle once the form is gone.
    void TearDown() override
    {
        form_.reset();
        WinTest::Pump();
    }
    // The form both owns the item and receives its click, so the handler's target lives as long as
    // the item does. A short-cut of 0 means none.
    TMenuItem* Bound(const char* caption, const char* name, TShortCut shortCut = 0)
    {
        TMenuItem* item = Item(form_.get(), caption, name);
        item->SetShortCut(shortCut);
        item->OnClick = TNotifyEvent(form_.get(), &TMenuForm::ItemClick);
        return item;
    }
    // The modifier goes down before the key and up after it, so the key arrives as a combination.
    // Run() then has the messages handled, and the caller can look at the logs right away.
    static void Type(int vk, int modifier)
    {
        WinTest::Key(modifier, true);
        WinTest::Tap(vk);
        WinTest::Key(modifier, false);
        VclFocusTest::Run();
    }
    // Counts the log lines that begin with the edit's name, the event and the key code. The blank
    // after the number is part of the prefix: without it a search for key 7 would also count a
    // line for key 78.
    int EditKeyDowns(int vk) const
    {
        int n = 0;
        for (const std::string& line : VclFocusTest::Log())
            n += line.rfind("Edit KeyDown " + std::to_string(vk) + " ", 0) == 0;
        return n;
    }
    // The form owns the edit, the menu and the items. The pointers below it are for access and are
    // not to be freed by the fixture.
    TOwnedPtr<TMenuForm> form_;
    TFocusEdit* edit_ = nullptr;
    TMainMenu* menu_ = nullptr;
    TMenuItem* datei_ = nullptr;
};

TEST_F(MenuFormTest, ShortCutsClickTheirItemAfterItsParentsAndKeepTheKey)
{
    form_->Attach(menu_);
    struct Case
    {
        int vk;
        std::vector<std::string> clicks;
        int editKeyDowns; // the key reached the edit
    };
    const Case cases[] = {
        {'O', {"Datei", "Oeffnen"}, 0},
        {'N', {"Datei"}, 0},              // disabled: found, not clicked, the key kept
        {'H', {"Datei", "Versteckt"}, 0}, // invisible: clicked
        {'Q', {}, 1},                     // no item: the key goes on
    };
    // Both logs are cleared for each row, as a count left from the row before would hide whether
    // the key was kept from the edit this time.
    for (const Case& c : cases) {
        Clicks().clear();
        VclFocusTest::Log().clear();
        Type(c.vk, platform::VK_CONTROL);
        EXPECT_EQ(Clicks(), c.clicks) << char(c.vk);
        EXPECT_EQ(EditKeyDowns(c.vk), c.editKeyDowns) << char(c.vk);
    }
    // A disabled parent clicks nothing, and the key is still the menu's.
    datei_->SetEnabled(false);
    Clicks().clear();
    Type('O', platform::VK_CONTROL);
    EXPECT_TRUE(Clicks().empty());
}

TEST_F(MenuFormTest, AParentsClickThatMovesTheShortCutSendsTheSearchAgain)
{
    form_->Attach(menu_);
    TMenuItem* other = Bound("Andere", "Andere");
    // The position matters: at 0 this item is searched before Datei, so a search begun again after
    // the move finds the short-cut here first.
    menu_->Items()->Insert(0, other);
    other->Add(Bound("Dummy", "Dummy"));
    // "Andere" comes first in pre-order once Datei's click gives Ctrl+O to it.
    form_->onClick = [&](TMenuItem* item) {
        // Reacts to Datei alone; the clicks on "Andere" and "Dummy" run through the same hook and
        // must not move the short-cut again.
        if (item == datei_) {
            datei_->Items(0)->SetShortCut(0);
            other->Items(0)->SetShortCut(TShortCut(scCtrl | 'O'));
        }
    };
    Type('O', platform::VK_CONTROL);
    // The first search finds the item under Datei and clicks Datei, whose handler moves Ctrl+O.
    // The search starts over, finds "Dummy" and clicks its parent "Andere" and then "Dummy".
    // "Oeffnen" is missing, as it no longer has the short-cut when its turn would come.
    EXPECT_EQ(Clicks(), (std::vector<std::string>{"Datei", "Andere", "Dummy"}));
}

TEST_F(MenuFormTest, TheFormsMenuIsItsBarAcrossANewWindowIsWrittenWithItAndGoesWithTheMenu)
{
    // The form file refers to the menu by its name, so without one the Menu property could not be
    // written as asserted below.
    menu_->SetName("mnuMain");
    form_->SetMenu(menu_);
    EXPECT_EQ(platform::GetMenu(form_->Handle()), menu_->Handle());
    // A form file holds the menu as the form's child and its Menu by name.
    std::string written;
    VclGraphicsTest::ThroughText(VclGraphicsTest::WrittenForm(form_.get()), &written);
    EXPECT_NE(written.find("\r\n  Menu = mnuMain\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\r\n  object mnuMain: TMainMenu\r\n"), std::string::npos) << written;
    // The window made anew takes the bar again.
    const platform::HWND before = form_->Handle();
    form_->RecreateWnd();
    // Makes sure that a new window was really created; with the old one still in place the check
    // of its bar would prove nothing.
    ASSERT_NE(form_->Handle(), before);
    EXPECT_EQ(platform::GetMenu(form_->Handle()), menu_->Handle());
    form_->SetMenu(nullptr);
    EXPECT_EQ(platform::GetMenu(form_->Handle()), nullptr);
    // A menu that goes leaves no bar and no Menu behind.
    form_->SetMenu(menu_);
    // The menu is freed while the form still refers to it. The fixture's pointer is set to null
    // next, since nothing may reach the freed object through it.
    menu_->Free();
    menu_ = nullptr;
    EXPECT_EQ(form_->Menu(), nullptr);
    EXPECT_EQ(platform::GetMenu(form_->Handle()), nullptr);
}

TEST_F(MenuFormTest, TheBarFramesTheWindowAndItsMessagesReachTheItems)
{
    platform::RECT before{};
    platform::GetClientRect(form_->Handle(), &before);
    form_->Attach(menu_);
    platform::RECT after{};
    platform::GetClientRect(form_->Handle(), &after);
    // The outer size of the window stays the same, so the bar's height comes off the client area:
    // its bottom edge moves up by 20 pixels.
    EXPECT_EQ(before.bottom - after.bottom, 20);
    EXPECT_EQ(platform::GetMenu(form_->Handle()), menu_->Handle());
    // The submenu opening clicks its parent item; a command its item.
    platform::SendMessageW(form_->Handle(), platform::WM_INITMENUPOPUP, WPARAM(datei_->Handle()), 0);
    // The command id leads to the item itself and clicks it alone. Datei's entry in the log comes
    // from the message before, not from a walk up through the parents as with a short-cut.
    platform::SendMessageW(form_->Handle(), platform::WM_COMMAND, datei_->Items(0)->Command(), 0);
    EXPECT_EQ(Clicks(), (std::vector<std::string>{"Datei", "Oeffnen"}));
    // The hint follows the selection and is emptied at the loop's end.
    static std::vector<std::string> hints;
    // The hook is a lambda without captures and so can reach a static vector but not a local one.
    // Being static, the vector keeps its content and is emptied before use.
    hints.clear();
    const TMenuHintHook before_hook =
        SetMenuHintHook([](const AnsiString& hint) { hints.push_back(hint.IsEmpty() ? "" : hint.c_str()); });
    datei_->Items(0)->SetHint("Eine Datei");
    // The low word carries the command id and the high word the flags, with the menu's handle
    // beside them. The second message, with flags 0xFFFF and a null menu, is how Windows reports
    // that the menu has closed, and it yields the empty hint.
    platform::SendMessageW(form_->Handle(), platform::WM_MENUSELECT,
                           platform::MAKEWPARAM(datei_->Items(0)->Command(), 0), LPARAM(datei_->Handle()));
    platform::SendMessageW(form_->Handle(), platform::WM_MENUSELECT, platform::MAKEWPARAM(0, 0xFFFF), 0);
    // The hook is global to the library, so the earlier one is put back; otherwise later tests
    // would go on writing into this vector.
    SetMenuHintHook(before_hook);
    EXPECT_EQ(hints, (std::vector<std::string>{"Eine Datei", ""}));
    // A caption change redraws the bar in place.
    datei_->SetCaption("&Akte");
    EXPECT_EQ(TextAt(menu_->Handle(), 0), "&Akte");
    // Detached, the window loses its bar and its client area grows back.
    menu_->SetWindowHandle(nullptr);
    platform::RECT detached{};
    platform::GetClientRect(form_->Handle(), &detached);
    EXPECT_EQ(platform::GetMenu(form_->Handle()), nullptr);
    // Equality with the height measured before attaching shows that the 20 pixels of the bar were
    // given back in full.
    EXPECT_EQ(detached.bottom, before.bottom);
}

TEST(MainMenuTest, MergingPlacesTheOtherMenusItemsByGroup)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    TMainMenu* main = Create<TMainMenu>(owner.get());
    TMainMenu* child = Create<TMainMenu>(owner.get());
    const auto add = [&](TMainMenu* menu, const char* caption, int group) {
        TMenuItem* item = Item(owner.get(), caption);
        item->SetGroupIndex(std::uint8_t(group));
        menu->Items()->Add(item);
    };
    add(main, "M10", 10);
    add(main, "M40", 40);
    add(main, "M90", 90);
    add(child, "C40", 40);
    add(child, "C50", 50);
    add(child, "C60", 60);
    main->SetAutoHotkeys(maManual);
    // The handle is taken before merging and reused for all the later checks, so it must be
    // changed in place when items come and go.
    const platform::HMENU bar = main->Handle();
    main->Merge(child);
    // C40 has the group number of M40 and takes its place. C50 and C60 have no counterpart and are
    // sorted in by number, before M90. M10 and M90 stay because the other menu has no such groups.
    EXPECT_EQ(Texts(bar), (std::vector<std::string>{"M10", "C40", "C50", "C60", "M90"}));
    // The merged items' commands reach them through the main menu.
    EXPECT_EQ(main->FindItem(child->Items()->Items(1)->Command(), fkCommand), child->Items()->Items(1));
    // Unmerging brings back M40, which was covered and not deleted.
    main->Unmerge(child);
    EXPECT_EQ(Texts(bar), (std::vector<std::string>{"M10", "M40", "M90"}));
    main->Merge(child);
    child->Free(); // a merged menu that goes is unmerged
    EXPECT_EQ(Texts(bar), (std::vector<std::string>{"M10", "M40", "M90"}));
}

// Popup menus: the loop is driven by keys posted to the popup list's window before
// Popup is called, or from OnPopup.
class PopupMenuTest : public testing::Test
{
protected:
    void SetUp() override { Clicks().clear(); }
    void TearDown() override { WinTest::Pump(); }
    // Popup() does not return until the menu closes, so the keys have to be in the queue
    // beforehand. The list should end in a key that closes the menu, such as Return or Escape, or
    // the loop would wait for input.
    static void PostKeys(std::vector<WPARAM> keys)
    {
        for (WPARAM k : keys)
            platform::PostMessageW(PopupListWindow(), platform::WM_KEYDOWN, k, 0);
    }
};

TEST_F(PopupMenuTest, OnPopupChecksTheCurrentSizeAndTheChoiceRunsAfterThePopup)
{
    TOwnedPtr<TMenuForm> owner = CreateOwned<TMenuForm>(nullptr);
    TPopupMenu* sizes = Create<TPopupMenu>(owner.get());
    sizes->SetName("pmFontSize");
    // Sixteen items for the sizes 5 to 20, so an item's index is its size minus 5: 12 sits at 7
    // and 14 at 9. The tag holds the size for the comparison in OnPopup.
    for (int size = 5; size <= 20; ++size) {
        TMenuItem* item =
            Item(owner.get(), std::to_string(size).c_str(), ("mi" + std::to_string(size)).c_str());
        item->SetTag(size);
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
        item->SetAutoCheck(true);
        item->OnClick = TNotifyEvent(owner.get(), &TMenuForm::ItemClick);
        sizes->Items()->Add(item);
    }
    int current = 12;
    // The event needs a method of an object, so this small class holds the menu and a pointer to
    // the test's variable. The pointer means that the size is looked up when the menu opens and
    // not when the handler is set.
    struct Popped : TObject
    {
        TPopupMenu* menu = nullptr;
        int* current = nullptr;
        void OnPopup(TObject*)
        {
            for (int i = 0; i < menu->Items()->Count(); ++i) {
                TMenuItem* item = menu->Items()->Items(i);
                // Checking the matching item at opening time clears the one checked before, as all
                // sizes are radio items of one group.
                if (item->Tag() == *current) {
                    item->SetChecked(true);
                    item->SetDefault(true);
                }
            }
        }
    };
    TOwnedPtr<Popped> popped = CreateOwned<Popped>();
    popped->menu = sizes;
    popped->current = &current;
    sizes->OnPopup = TNotifyEvent(popped.get(), &Popped::OnPopup);
    // "14" is the tenth item.
    std::vector<WPARAM> keys(10, platform::VK_DOWN);
    // The first Down selects the first item, so ten of them reach the tenth, and Return chooses
    // it.
    keys.push_back(platform::VK_RETURN);
    PostKeys(keys);
    sizes->Popup(200, 200);
    const platform::HMENU h = sizes->Handle();
    // Position 7 is size 12, set in OnPopup. It still carries the check although 14 was chosen,
    // because the click that moves the mark has not run yet.
    EXPECT_EQ(platform::GetMenuState(h, 7, platform::MF_BYPOSITION) &
                  (platform::MF_CHECKED | platform::MF_DEFAULT),
              platform::MF_CHECKED | platform::MF_DEFAULT);
    EXPECT_TRUE(Clicks().empty()); // the click waits in the queue
    VclFocusTest::Run();
    EXPECT_EQ(Clicks(), (std::vector<std::string>{"mi14"}));
    std::vector<int> checked;
    for (int i = 0; i < sizes->Items()->Count(); ++i)
        if (sizes->Items()->Items(i)->Checked())
            checked.push_back(sizes->Items()->Items(i)->Tag());
    // The queued click has now run and AutoCheck moved the mark from 12 to 14, leaving one checked
    // item in the group.
    EXPECT_EQ(checked, std::vector<int>{14});
    // Escape chooses nothing.
    PostKeys({platform::VK_DOWN, platform::VK_ESCAPE});
    sizes->Popup(200, 200);
    VclFocusTest::Run();
    // The list still holds the one entry of the first round, so closing with Escape queued no
    // command.
    EXPECT_EQ(Clicks(), (std::vector<std::string>{"mi14"}));
}

TEST_F(PopupMenuTest, AStaleCommandFindsNoItem)
{
    TOwnedPtr<TMenuForm> owner = CreateOwned<TMenuForm>(nullptr);
    TPopupMenu* menu = Create<TPopupMenu>(owner.get());
    TMenuItem* old = Item(owner.get(), "Alt", "Alt");
    old->OnClick = TNotifyEvent(owner.get(), &TMenuForm::ItemClick);
    menu->Items()->Add(old);
    // The id is saved and its command posted while the item exists; the item is freed before the
    // message is handled. This is the case of a choice still waiting in the queue when its item
    // goes.
    const std::uint16_t id = old->Command();
    platform::PostMessageW(PopupListWindow(), platform::WM_COMMAND, id, 0);
    old->Free();
    TMenuItem* fresh = Item(owner.get(), "Neu", "Neu");
    fresh->OnClick = TNotifyEvent(owner.get(), &TMenuForm::ItemClick);
    menu->Items()->Add(fresh);
    // Were the freed id given out again at once, the waiting command would click the new item,
    // which the user did not choose.
    EXPECT_NE(fresh->Command(), id);
    VclFocusTest::Run();
    EXPECT_TRUE(Clicks().empty());
}

// The context menu of an edit: from the keyboard it opens at the edit's top-left
// corner on the screen, from a right click where it was pressed; a handler that
// handles the popup shows nothing.
class ContextMenuTest : public MenuFormTest
{
protected:
    // Notes the point of each opening, so the length of the list is also the number of times the
    // popup opened. The posted Escape ends the popup's loop; without it Popup() would block the
    // test.
    struct Watch : TObject
    {
        TPopupMenu* menu = nullptr;
        std::vector<TPoint> points;
        bool handle = false;
        void OnPopup(TObject*)
        {
            points.push_back(menu->PopupPoint());
            platform::PostMessageW(PopupListWindow(), platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
        }
        // Sets the handled flag from a switch, so that one object can serve both the case where
        // the popup opens and the one where it is suppressed.
        void OnContextPopup(TObject*, TPoint, bool& handled) { handled = handle; }
    };
};

TEST_F(ContextMenuTest, TheKeyboardOpensThePopupAtTheControlsCorner)
{
    TPopupMenu* popup = Create<TPopupMenu>(form_.get());
    popup->Items()->Add(Item(form_.get(), "Kopieren"));
    edit_->SetPopupMenu(popup);
    TOwnedPtr<Watch> watch = CreateOwned<Watch>();
    watch->menu = popup;
    popup->OnPopup = TNotifyEvent(watch.get(), &Watch::OnPopup);
    // The popup's point is in screen coordinates, so the edit's own origin has to be converted
    // before it can be compared.
    const TPoint corner = edit_->ClientToScreen(Point(0, 0));
    Type(platform::VK_F10, platform::VK_SHIFT);
    WinTest::Tap(platform::VK_APPS);
    VclFocusTest::Run();
    // Shift+F10 and the application key should have opened the popup once each. The assertion also
    // guards the indexed access further down.
    ASSERT_EQ(watch->points.size(), 2u);
    for (const TPoint& p : watch->points) {
        EXPECT_EQ(p.x, corner.x);
        EXPECT_EQ(p.y, corner.y);
    }
    EXPECT_EQ(popup->PopupComponent(), edit_);
    // A right click opens it where it was pressed.
    const TPoint inside = edit_->ClientToScreen(Point(5, 6));
    WinTest::Button(platform::MOUSEEVENTF_RIGHTDOWN, platform::POINT{inside.x, inside.y});
    WinTest::Button(platform::MOUSEEVENTF_RIGHTUP, platform::POINT{inside.x, inside.y});
    VclFocusTest::Run();
    ASSERT_EQ(watch->points.size(), 3u);
    EXPECT_EQ(watch->points[2].x, inside.x);
    EXPECT_EQ(watch->points[2].y, inside.y);
    // Handled by the control's handler: no popup.
    watch->handle = true;
    edit_->OnContextPopup = TContextPopupEvent(watch.get(), &Watch::OnContextPopup);
    Type(platform::VK_F10, platform::VK_SHIFT);
    // The count stays at three: with handled set to true the popup's OnPopup was not reached at
    // all.
    EXPECT_EQ(watch->points.size(), 3u);
    // The control going clears the popup's reference.
    edit_->Free();
    // PopupComponent still named the edit from the last opening. The reference has to be dropped
    // when the control is freed, or it would point to a deleted object.
    EXPECT_EQ(popup->PopupComponent(), nullptr);
}

// "&Eins" checked, "&Zwei und mehr" with its short-cut and the default (bold), a
// separator, "Drei" grey, "&Vier" a radio item checked.
void FillPopup(TPopupMenu* menu)
{
    menu->SetAutoHotkeys(maManual);
    // The items have no owner, so the menu frees them, and two menus can be filled in the same way
    // without clashes of names or ownership.
    menu->Items()->Add({Item(nullptr, "&Eins"), Item(nullptr, "&Zwei und mehr"), Item(nullptr, "-"),
                        Item(nullptr, "Drei"), Item(nullptr, "&Vier")});
    menu->Items()->Items(0)->SetChecked(true);
    menu->Items()->Items(1)->SetShortCut(TShortCut(scCtrl | 'Z'));
    menu->Items()->Items(1)->SetDefault(true);
    menu->Items()->Items(3)->SetEnabled(false);
    menu->Items()->Items(4)->SetRadioItem(true);
    menu->Items()->Items(4)->SetChecked(true);
}

TEST(OwnerDrawTest, TheClassLibrarysDrawingGivesTheNativePopupsPixels)
{
    TOwnedPtr<TPopupMenu> native = CreateOwned<TPopupMenu>(nullptr);
    FillPopup(native.get());
    TOwnedPtr<TPopupMenu> drawn = CreateOwned<TPopupMenu>(nullptr);
    FillPopup(drawn.get());
    drawn->SetOwnerDraw(true);
    // Both captures press Down once by default, so the comparison includes the first item in its
    // selected look, with its check mark.
    const Shot a = Capture(native.get());
    const Shot b = Capture(drawn.get());
    // If no popup was found, the shot stays 0 by 0 with no pixels, and two such shots would count
    // as equal. This assertion rules that out.
    ASSERT_GT(a.width, 0);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        differ += a.pixels[i] != b.pixels[i];
    EXPECT_EQ(differ, 0u);
}

TEST(OwnerDrawTest, HandlersMeasureAndDrawEachItem)
{
    TOwnedPtr<TPopupMenu> menu = CreateOwned<TPopupMenu>(nullptr);
    menu->SetOwnerDraw(true);
    menu->Items()->Add({Item(nullptr, "A"), Item(nullptr, "B")});
    struct Handlers : TObject
    {
        std::vector<std::string> log;
        // The reference parameters carry the answer back to the menu. 120 by 30 is the size that
        // the drawing and the popup's window are checked against.
        void Measure(TObject* sender, TCanvas*, int& width, int& height)
        {
            log.push_back("measure " + std::string(static_cast<TMenuItem*>(sender)->Caption().c_str()));
            width = 120;
            height = 30;
        }
        // The size of the rectangle goes into the log, which shows that the menu passes on to the
        // drawing what Measure() answered.
        void Draw(TObject* sender, TCanvas* canvas, TRect rect, TOwnerDrawState state)
        {
            log.push_back("draw " + std::string(static_cast<TMenuItem*>(sender)->Caption().c_str()) + " " +
                          std::to_string(rect.right - rect.left) + "x" +
                          std::to_string(rect.bottom - rect.top) +
                          (state.Contains(odSelected) ? " selected" : ""));
            canvas->Brush()->SetColor(clRed);
            canvas->FillRect(rect);
        }
    };
    TOwnedPtr<Handlers> h = CreateOwned<Handlers>();
    for (int i = 0; i < 2; ++i) {
        menu->Items()->Items(i)->OnMeasureItem = TMenuMeasureItemEvent(h.get(), &Handlers::Measure);
        menu->Items()->Items(i)->OnAdvancedDrawItem = TAdvancedMenuDrawItemEvent(h.get(), &Handlers::Draw);
    }
    const Shot shot = Capture(menu.get());
    // The popup's frame takes 3 pixels on each side: 3 + 120 + 3 is 126 wide, and two items of 30
    // make 3 + 60 + 3, or 66, high.
    EXPECT_EQ(shot.width, 3 + 120 + 3);
    EXPECT_EQ(shot.height, 3 + 30 + 30 + 3);
    // Two measurements and at least one drawing of each item are expected. The check also keeps
    // begin() + 2 inside the vector.
    ASSERT_GE(h->log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(h->log.begin(), h->log.begin() + 2),
              (std::vector<std::string>{"measure A", "measure B"}));
    // Capture() pressed Down once, which selects the first item, so A is drawn as selected and B
    // is not.
    EXPECT_NE(std::find(h->log.begin(), h->log.end(), "draw A 120x30 selected"), h->log.end());
    EXPECT_NE(std::find(h->log.begin(), h->log.end(), "draw B 120x30"), h->log.end());
    // Drawing may happen several times, but the measuring must be asked for once per item.
    EXPECT_EQ(std::count_if(h->log.begin(), h->log.end(),
                            [](const std::string& s) { return s.rfind("measure", 0) == 0; }),
              2);
    // The index stands for x 10, y 10. Item A covers x 3 to 122 and y 3 to 32, so this point lies
    // in its red rectangle.
    EXPECT_EQ(shot.pixels[std::size_t(shot.width) * 10 + 10], 0xFF0000u);
}

// Images in the check column: the item's image from the nearest SubMenuImages up the
// tree, else the menu's Images; checked, a sunken frame around it; disabled, the
// image's disabled look; the list's going clears both references.
TEST(MenuImagesTest, ItemsDrawTheirImageFramedWhenCheckedAndGreyWhenDisabled)
{
    using VclGraphicsTest::Filled;
    using VclGraphicsTest::PixelsOf;
    using VclGraphicsTest::PxOf;
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    // The fuchsia ground is the mask colour and turns transparent, which leaves the square from 4
    // to 12, that is 8 by 8 or 64 visible pixels. The table of cases counts on this number.
    const auto squares = [&](TColor colour) {
        TCustomImageList* list = Create<TImageList>(owner.get());
        TOwnedPtr<TBitmap> bitmap = Filled(16, 16, clFuchsia);
        bitmap->Canvas()->Brush()->SetColor(colour);
        bitmap->Canvas()->FillRect(Rect(4, 4, 12, 12));
        list->AddMasked(bitmap.get(), clFuchsia);
        return list;
    };
    TCustomImageList* red = squares(clRed);
    TCustomImageList* blue = squares(clBlue);
    TPopupMenu* menu = Create<TPopupMenu>(owner.get());
    TMenuItem* item = Item(owner.get(), "Bild", "Bild");
    TMenuItem* parent = Item(owner.get(), "Mehr", "Mehr");
    TMenuItem* child = Item(owner.get(), "Kind", "Kind");
    menu->Items()->Add({item, parent});
    parent->Add(child);
    item->SetImageIndex(0);
    child->SetImageIndex(0);
    menu->SetImages(red);
    // With no SubMenuImages set, the item and the child one level down both fall back to the
    // menu's own list.
    EXPECT_EQ(item->GetImageList(), red);
    EXPECT_EQ(child->GetImageList(), red);
    // Set on the parent, the blue list applies to the items below it. The child is nearer to it
    // than to the menu's list, so its answer changes from red to blue.
    parent->SetSubMenuImages(blue);
    EXPECT_EQ(child->GetImageList(), blue);
    // With images the items are the class library's to draw.
    platform::MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = platform::MIIM_FTYPE;
    platform::GetMenuItemInfoW(menu->Handle(), 0, 1, &info);
    // OwnerDraw was not set on this menu; the flag in the handle comes from the image list alone.
    EXPECT_NE(info.fType & platform::MFT_OWNERDRAW, 0u);

    struct Case
    {
        bool checked;
        bool enabled;
        int redPixels;
        bool framed;
    };
    // The 64 red pixels are the visible square, and the frame must not cover or add to them.
    // Disabled, the image loses its colour, so no pure red remains.
    const Case cases[] = {{false, true, 64, false}, {true, true, 64, true}, {false, false, 0, false}};
    for (const Case& c : cases) {
        item->SetChecked(c.checked);
        item->SetEnabled(c.enabled);
        // A fresh surface for each case keeps pixels of the one before out of the count. The item
        // is drawn onto it directly, without a popup being open.
        TOwnedPtr<TBitmap> surface = Filled(120, 22, clMenu);
        item->DrawItem_(surface->Canvas(), Rect(0, 0, 120, 22),
                        c.enabled ? TOwnerDrawState{} : TOwnerDrawState{odGrayed});
        const std::vector<std::uint32_t> pixels = PixelsOf(*surface);
        // left starts one past the last column, so the first red pixel found replaces it and min()
        // ends at the square's left edge.
        int count = 0, left = 120;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 120; ++x)
                if (pixels[std::size_t(y * 120 + x)] == PxOf(clRed)) {
                    ++count;
                    left = std::min(left, x);
                }
        EXPECT_EQ(count, c.redPixels) << c.checked << c.enabled;
        if (!c.framed)
            continue;
        // The image's top-left corner is 4 pixels before the square's; it is centred
        // vertically at y 3.
        const int x = left - 4, y = 3;
        // The frame lies one pixel outside the 16 by 16 image, from x - 1 to x + 16 and from y - 1
        // to y + 16. A sunken look has the shadow colour at the top and left and the highlight at
        // the bottom and right. System colours are resolved to plain RGB before comparing.
        EXPECT_EQ(pixels[std::size_t((y - 1) * 120 + x - 1)], PxOf(TColor(ColorToRGB(clBtnShadow))));
        EXPECT_EQ(pixels[std::size_t((y + 16) * 120 + x + 16)], PxOf(TColor(ColorToRGB(clBtnHighlight))));
        EXPECT_EQ(pixels[std::size_t((y + 16) * 120 + x + 2)], PxOf(TColor(ColorToRGB(clBtnHighlight))));
        EXPECT_EQ(pixels[std::size_t((y + 2) * 120 + x - 1)], PxOf(TColor(ColorToRGB(clBtnShadow))));
    }
    // The lists go first: the references are cleared.
    red->Free();
    blue->Free();
    EXPECT_EQ(menu->Images(), nullptr);
    EXPECT_EQ(parent->SubMenuImages(), nullptr);
    // With both lists gone the search up the tree finds nothing and answers null, not a pointer to
    // a freed list.
    EXPECT_EQ(child->GetImageList(), nullptr);
}

// The menus' screenshot scene: the window with its bar and the open popup over it,
// each read through GetWindowDC and laid where the screen shows them.
TEST(MenusSceneTest, TheSceneReadThroughGetDcEqualsTheExpectedPicture)
{
    using namespace VclMenusScene;
    int width = 0, height = 0;
    // The stored picture is first compared with the computed one, so a stale image file shows up
    // as such before the drawing of the menus is judged by it.
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/menus.png"), &width, &height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    EXPECT_EQ(KelmarTest::PixelDifferences(Expected(), want, width), "");
    platform::HWND window = nullptr;
    TOwnedPtr<TComponent> scene = Make(&window);
    WinTest::Pump();
    std::vector<std::uint32_t> got;
    WhileOpen(scene.get(), [&](platform::HWND popup) {
        // The two windows are read separately and put together here, as the pixels of the main
        // window do not include the popup lying over it.
        got = WinTest::Pixels(window, true);
        platform::RECT r{};
        platform::GetWindowRect(popup, &r);
        const std::vector<std::uint32_t> over = WinTest::Pixels(popup, true);
        const int w = r.right - r.left;
        for (int y = 0; y < r.bottom - r.top; ++y)
            for (int x = 0; x < w; ++x) {
                // Screen coordinates become window coordinates by taking off the window's origin.
                // With the popup at (60, 70) and the window at (40, 30), its first pixel falls on
                // column 20 of row 40, which is index 40 * 200 + 20 = 8020.
                const int at = (r.top - kY + y) * kWidth + (r.left - kX + x);
                // Rows outside the picture are skipped by the range of the index. The column needs
                // its own test, since a pixel past the right edge would otherwise land at the
                // start of the next row.
                if (at >= 0 && std::size_t(at) < got.size() && r.left - kX + x < kWidth)
                    got[std::size_t(at)] = over[std::size_t(y * w + x)];
            }
        // One look is enough, and true ends the popup, which lets WhileOpen() return.
        return true;
    });
    EXPECT_EQ(KelmarTest::PixelDifferences(got, want, width), "");
}

} // namespace
