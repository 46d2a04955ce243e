// The registration tables as data, packages loading and unloading, and the lookup
// rule of property and component editors.
#include "designer_test_package.h"

#include <platform/designer/designintf.h>
#include <platform/designer/vcleditors.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Designer;
using DesignerTest::TTestWidget;
using DesignerTest::TTestWidgetChild;

// Works for the tables whose entries carry a Package member. Counting only the test package's
// entries keeps the result independent of what other packages have registered; the name is
// compared without regard to case.
template <class T>
int CountOf(const std::vector<T>& entries)
{
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const T& entry) {
        return Vcl::SameText(entry.Package, DesignerTest::kPackage);
    }));
}

// Palette entries are told apart by page and class here, not by package. The list is held in a
// local so that both iterators belong to the same one.
int TestPageEntries()
{
    const auto palette = PaletteEntries();
    return static_cast<int>(
        std::count_if(palette.begin(), palette.end(), [](const Vcl::TPaletteEntry& entry) {
            return entry.Page == "Test" && entry.Class == TTestWidget::ClassInfo();
        }));
}

// Each table is checked after loading and again after unloading, since a table missed on unloading
// would keep entries of a package that is gone.
TEST(DesignerRegistryTest, LoadingThePackageRecordsItsEntriesAndUnloadingRemovesThem)
{
    // Announcing makes the package known by name but does not load it, as the next check confirms.
    DesignerTest::AnnounceTestPackage();
    ASSERT_FALSE(PackageLoaded(DesignerTest::kPackage));
    LoadPackage(DesignerTest::kPackage);
    // A second run of the register procedures would double the entries, and the counts of 1 and 2
    // below would become 2 and 4.
    LoadPackage(DesignerTest::kPackage); // once only
    EXPECT_TRUE(PackageLoaded(DesignerTest::kPackage));
    EXPECT_EQ(1, TestPageEntries());
    // Held in a local because the iterator found below points into it.
    const auto editors = PropertyEditorEntries();
    ASSERT_EQ(2, CountOf(editors));
    const auto tagID = std::find_if(editors.begin(), editors.end(),
                                    [](const TPropertyEditorEntry& e) { return e.PropertyName == "TagID"; });
    ASSERT_NE(editors.end(), tagID);
    // Type infos and editor classes are identified by address, so the checks compare pointers and
    // not contents.
    EXPECT_EQ(&Vcl::kAnsiStringTypeInfo, tagID->PropertyType);
    EXPECT_EQ(TTestWidget::ClassInfo(), tagID->ComponentClass);
    EXPECT_EQ(&PropertyEditorClass<DesignerTest::TTagIDProperty>, tagID->EditorClass);
    EXPECT_EQ(1, CountOf(ComponentEditorEntries()));

    UnloadPackage(DesignerTest::kPackage);
    EXPECT_FALSE(PackageLoaded(DesignerTest::kPackage));
    EXPECT_EQ(0, TestPageEntries());
    EXPECT_EQ(0, CountOf(PropertyEditorEntries()));
    EXPECT_EQ(0, CountOf(ComponentEditorEntries()));
}

// Registers an entry before it throws, so that there is something to take back when the load
// fails.
void FailingRegister()
{
    RegisterNoIcon({DesignerTest::TTestWidgetChild::ClassInfo()});
    throw Vcl::EInvalidOperation("broken package");
}

// LoadPackage passes on the exception of a failing register procedure, but only after the entries
// already made are removed; the package then counts as not loaded.
TEST(DesignerRegistryTest, APackageWhoseRegisterFailsLeavesNothingAndAnUnknownOneIsRefused)
{
    RegisterPackage("broken", "", {&FailingRegister});
    EXPECT_THROW(LoadPackage("broken"), Vcl::EInvalidOperation);
    EXPECT_FALSE(PackageLoaded("broken"));
    EXPECT_TRUE(std::none_of(NoIconEntries().begin(), NoIconEntries().end(),
                             [](const TNoIconEntry& e) { return e.Package == "broken"; }));
    // Caught by hand because the message is checked as well as the type; FAIL() ends the test if
    // nothing is thrown.
    try {
        LoadPackage("nowhere");
        FAIL() << "no error";
    } catch (const Vcl::EInvalidOperation& error) {
        EXPECT_STREQ("Package nowhere is not registered", error.Message().c_str());
    }
}

// Two classes in one call make one entry, which lets the test remove them one at a time.
void ActionsRegister()
{
    RegisterActions("Test", {Vcl::TAction::ClassInfo(), Vcl::TCustomAction::ClassInfo()}, nullptr);
}

// UnRegisterActions takes classes out of an entry. The entry stays while a class is left in it,
// and goes with the last one.
TEST(DesignerRegistryTest, ActionsAreRecordedByCategoryAndUnRegisteredByClass)
{
    RegisterPackage("actions", "", {&ActionsRegister});
    LoadPackage("actions");
    // Reads the table anew on each call, so every check sees the state after the step before it.
    // Entries of other packages are left out.
    auto mine = [] {
        std::vector<TActionEntry> entries;
        for (const TActionEntry& e : ActionEntries())
            if (e.Package == "actions")
                entries.push_back(e);
        return entries;
    };
    ASSERT_EQ(1u, mine().size());
    EXPECT_EQ("Test", mine()[0].Category);
    EXPECT_EQ(2u, mine()[0].ActionClasses.size());
    UnRegisterActions({Vcl::TAction::ClassInfo()});
    ASSERT_EQ(1u, mine().size());
    EXPECT_EQ(std::vector<TClass>{Vcl::TCustomAction::ClassInfo()}, mine()[0].ActionClasses);
    UnRegisterActions({Vcl::TCustomAction::ClassInfo()});
    EXPECT_TRUE(mine().empty());
    // The package still counts as loaded although its only entry is gone, so unloading must cope
    // with nothing left to remove.
    UnloadPackage("actions");
}

// Editor classes that only the lookup tells apart.
class TAnyString : public TStringProperty
{
    using TStringProperty::TStringProperty;
};
// Registered for any string property of the widget class.
class TWidgetString : public TStringProperty
{
    using TStringProperty::TStringProperty;
};
// Registered for the widget's TagID alone, the narrowest of the three entries.
class TWidgetTagID : public TStringProperty
{
    using TStringProperty::TStringProperty;
};
// Registered under the same type, class and property as TWidgetTagID, but by another package.
class TLaterTagID : public TStringProperty
{
    using TStringProperty::TStringProperty;
};

// A null class stands for every component class and an empty name for every property. The three
// entries therefore overlap: a string property of the widget matches the first two, and its TagID
// matches all three.
void LookupRegister()
{
    RegisterPropertyEditor(&Vcl::kAnsiStringTypeInfo, nullptr, "", &PropertyEditorClass<TAnyString>);
    RegisterPropertyEditor(&Vcl::kAnsiStringTypeInfo, TTestWidget::ClassInfo(), "",
                           &PropertyEditorClass<TWidgetString>);
    // Written in lower case on purpose: the property is called TagID, so the entry is found only
    // if names are compared without regard to case.
    RegisterPropertyEditor(&Vcl::kAnsiStringTypeInfo, TTestWidget::ClassInfo(), "tagid",
                           &PropertyEditorClass<TWidgetTagID>);
}

// Ties with the "tagid" entry in type, class and name, so only the order of loading can decide
// between them.
void LaterRegister()
{
    RegisterPropertyEditor(&Vcl::kAnsiStringTypeInfo, TTestWidget::ClassInfo(), "TagID",
                           &PropertyEditorClass<TLaterTagID>);
}

// Works through the rule one criterion at a time, then unloads the packages again to show that
// each step uncovers the editor that applied before.
TEST(DesignerRegistryTest, TheLookupPrefersTheNameThenTheNearerClassThenTheLaterEntry)
{
    RegisterPackage("lookup", "", {&LookupRegister});
    // Registering a package does not run its procedure, so this entry plays no part until the
    // package is loaded further down.
    RegisterPackage("later", "", {&LaterRegister});
    LoadPackage("lookup");
    const Vcl::TPropInfo* tagID = Vcl::GetPropInfo(TTestWidget::ClassInfo(), "TagID");
    const Vcl::TPropInfo* caption = Vcl::GetPropInfo(TTestWidget::ClassInfo(), "Caption");
    // TMenuItem is not a TTestWidget, so of the three entries only the one without a class can
    // match this string.
    const Vcl::TPropInfo* menuCaption = Vcl::GetPropInfo(Vcl::TMenuItem::ClassInfo(), "Caption");
    // This property and the three after it match no entry of the package, so they show the editors
    // found for an integer, a colour, a font and a component reference.
    const Vcl::TPropInfo* tag = Vcl::GetPropInfo(TTestWidget::ClassInfo(), "Tag");
    const Vcl::TPropInfo* color = Vcl::GetPropInfo(TTestWidget::ClassInfo(), "Color");
    const Vcl::TPropInfo* font = Vcl::GetPropInfo(TTestWidget::ClassInfo(), "Font");
    const Vcl::TPropInfo* popup = Vcl::GetPropInfo(TTestWidget::ClassInfo(), "PopupMenu");
    struct Case
    {
        const char* what;
        const Vcl::TPropInfo* prop;
        TClass componentClass;
        TPropertyEditorClass expected;
    };
    // TagID matches all three entries and the name decides; Caption matches two and the class
    // decides. The TTestWidgetChild case passes the parent's property with the descendant as
    // component class, so an entry for a class must serve its descendants too.
    const Case cases[] = {
        {"TagID of the widget", tagID, TTestWidget::ClassInfo(), &PropertyEditorClass<TWidgetTagID>},
        {"Caption of the widget", caption, TTestWidget::ClassInfo(), &PropertyEditorClass<TWidgetString>},
        {"a string of another class", menuCaption, Vcl::TMenuItem::ClassInfo(),
         &PropertyEditorClass<TAnyString>},
        {"TagID of a descendant", tagID, TTestWidgetChild::ClassInfo(), &PropertyEditorClass<TWidgetTagID>},
        {"an Integer without entries", tag, TTestWidget::ClassInfo(), &PropertyEditorClass<TIntegerProperty>},
        {"a colour", color, TTestWidget::ClassInfo(), &PropertyEditorClass<TColorProperty>},
        {"a font", font, TTestWidget::ClassInfo(), &PropertyEditorClass<TFontProperty>},
        {"a component", popup, TTestWidget::ClassInfo(), &PropertyEditorClass<TComponentProperty>},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetEditorClass(c.prop, c.componentClass)) << c.what;

    // Both TagID entries now match equally well, and the one loaded later wins. Unloading its
    // package brings the earlier one back.
    LoadPackage("later");
    EXPECT_EQ(&PropertyEditorClass<TLaterTagID>, GetEditorClass(tagID, TTestWidget::ClassInfo()));
    UnloadPackage("later");
    EXPECT_EQ(&PropertyEditorClass<TWidgetTagID>, GetEditorClass(tagID, TTestWidget::ClassInfo()));
    UnloadPackage("lookup");
    // With both packages gone, Caption has an editor of its own while TagID gets the plain string
    // editor. The latter holds only while the test package, which registers a TagID editor, is not
    // loaded.
    EXPECT_EQ(&PropertyEditorClass<TCaptionProperty>, GetEditorClass(caption, TTestWidget::ClassInfo()));
    EXPECT_EQ(&PropertyEditorClass<TStringProperty>, GetEditorClass(tagID, TTestWidget::ClassInfo()));
}

// A class of its own, so that the result cannot be mistaken for TFontProperty, the editor a font
// gets without this entry.
class TFontEditor : public TClassProperty
{
    using TClassProperty::TClassProperty;
};

void ClassTypeRegister()
{
    // Registered for the graphics objects' base: a font is one.
    RegisterPropertyEditor(&Vcl::ClassTypeInfo<Vcl::TGraphicsObject>, nullptr, "",
                           &PropertyEditorClass<TFontEditor>);
}

// No entry here names the font's own class. The lookup has to climb from it to TGraphicsObject,
// and what it finds there must win over the editor a font gets otherwise.
TEST(DesignerRegistryTest, AClassTypeFindsTheEntryOfItsNearestRegisteredAncestor)
{
    RegisterPackage("classtype", "", {&ClassTypeRegister});
    LoadPackage("classtype");
    const Vcl::TPropInfo* font = Vcl::GetPropInfo(TTestWidget::ClassInfo(), "Font");
    EXPECT_EQ(&PropertyEditorClass<TFontEditor>, GetEditorClass(font, TTestWidget::ClassInfo()));
    UnloadPackage("classtype");
}

// The caller gives only class and property name, and the type is read from the published property.
// RootKey is an Int64, so the entry must carry that type info.
TEST(DesignerRegistryTest, RegisteringForAPublishedPropertyTakesItsTypeAndRefusesAnUnknownOne)
{
    // A lambda without captures converts to a plain function pointer, so no named register
    // procedure is needed.
    RegisterPackage("published", "", {[] {
                        RegisterPublishedPropertyEditor(TTestWidget::ClassInfo(), "RootKey",
                                                        &PropertyEditorClass<TInt64Property>);
                    }});
    LoadPackage("published");
    // New entries go to the end of the table, so back() is the one just made; the check for an
    // empty list must come first, as back() on an empty vector is undefined.
    const auto entries = PropertyEditorEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(&Vcl::kInt64TypeInfo, entries.back().PropertyType);
    EXPECT_EQ("RootKey", entries.back().PropertyName);
    UnloadPackage("published");
    // With an unknown name there is no type to take, so the call fails, and the message names both
    // the class and the property.
    try {
        RegisterPublishedPropertyEditor(TTestWidget::ClassInfo(), "Nothing",
                                        &PropertyEditorClass<TStringProperty>);
        ADD_FAILURE() << "no error";
    } catch (const Faulter::InformativeException& error) {
        EXPECT_STREQ("Class 'TTestWidget' does not support property 'Nothing'", error.what());
    }
}

// A null argument is a programming error, reported by an assertion and not by one of the
// exceptions the other tests expect.
TEST(DesignerRegistryTest, ANullTypeOrEditorClassIsAnAssertion)
{
    // Runs the call, takes the text of what it raised and cuts out the asserted condition.
    const auto asserted = [](const std::function<void()>& call) {
        return KelmarTest::AssertedCondition(KelmarTest::RaisedText(call));
    };
    // This is the condition as the assertion spells it, so rewording the assertion means changing
    // this text too. A null type and a null editor class share one condition and hence one
    // expectation.
    const std::string condition = "propertyType != nullptr && editorClass != nullptr";
    EXPECT_EQ(condition, asserted([] {
                  RegisterPropertyEditor(nullptr, nullptr, "", &PropertyEditorClass<TStringProperty>);
              }));
    EXPECT_EQ(condition,
              asserted([] { RegisterPropertyEditor(&Vcl::kAnsiStringTypeInfo, nullptr, "", nullptr); }));
    EXPECT_EQ("componentClass != nullptr && editorClass != nullptr",
              asserted([] { RegisterComponentEditor(TTestWidget::ClassInfo(), nullptr); }));
}

// The same calls run under German and then English, so a text fixed when an editor was created, or
// kept from the first use, would fail in the second half.
TEST(DesignerRegistryTest, TextsFollowTheLanguageSetting)
{
    platform::TemporaryRegistry registry;
    Vcl::TOwnedPtr<TTestWidget> widget = Vcl::CreateOwned<TTestWidget>(nullptr);
    // The editor is made without a designer and for one component. Its single entry has to be
    // filled in before SetValue can be called, as that is where it learns the object and property.
    TIntegerProperty tabOrder(nullptr, 1);
    tabOrder.SetPropEntry(0, widget.get(), Vcl::GetPropInfo(widget.get(), "TabOrder"));
    TEnumProperty align(nullptr, 1);
    align.SetPropEntry(0, widget.get(), Vcl::GetPropInfo(widget.get(), "Align"));
    struct Case
    {
        const char16_t* language;
        std::function<void()> call;
        const char* raised;
    };
    // "abc" fails as a number, while 40000 is a number but lies above TabOrder's upper limit of
    // 32767, so the two reach different messages. The German texts are single-byte strings in
    // which \xFC is the u umlaut; the escape ends there because the next letter, l, is not a hex
    // digit.
    const Case cases[] = {
        {u"DEU", [&] { tabOrder.SetValue("abc"); }, "'abc' ist kein g\xFCltiger Integerwert"},
        {u"DEU", [&] { tabOrder.SetValue("40000"); }, "Der Wert muss zwischen -1 und 32767 liegen"},
        {u"DEU", [&] { align.SetValue("alNowhere"); }, "Ung\xFCltiger Eigenschaftswert"},
        {u"DEU", [] { LoadPackage("nowhere"); }, "Das Package nowhere ist nicht registriert"},
        {u"ENU", [&] { tabOrder.SetValue("abc"); }, "'abc' is not a valid integer value"},
        {u"ENU", [&] { tabOrder.SetValue("40000"); }, "Value must be between -1 and 32767"},
        {u"ENU", [&] { align.SetValue("alNowhere"); }, "Invalid property value"},
        {u"ENU", [] { LoadPackage("nowhere"); }, "Package nowhere is not registered"},
    };
    for (const Case& c : cases) {
        // Set before the call, because the text is chosen when the error is raised.
        KelmarTest::SetResourceLanguage(c.language);
        try {
            c.call();
            // ADD_FAILURE, unlike FAIL, lets the remaining cases run.
            ADD_FAILURE() << "nothing raised: " << c.raised;
        } catch (const Vcl::Exception& error) {
            EXPECT_STREQ(c.raised, error.Message().c_str());
        }
    }
}

} // namespace
