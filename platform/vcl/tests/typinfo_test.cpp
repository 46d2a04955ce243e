// Published properties by name, the stored rule, property lists, class records read
// back against their tables, and events bound by published method name.
#include "vcl_test_classes.h"

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

namespace VclTest {
namespace {

using namespace Vcl;
using Lines = std::vector<std::string>;

class TypInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { Log().clear(); }

    TOwnedPtr<TTestComponent> root_ = CreateOwned<TTestComponent>(nullptr);
    TTestControl* control_ = Create<TTestControl>(root_.get());
};

std::string Text(std::int64_t n)
{
    return std::to_string(n);
}

TEST_F(TypInfoTest, PropertiesByName)
{
    TTestControl* c = control_;
    struct Case
    {
        const char* what;
        std::function<std::string()> run;
        std::string expected;
    };
    const Case cases[] = {
        {"enumeration by identifier",
         [&] {
             SetEnumProp(c, "Align", "alClient");
             return Text(GetOrdProp(c, "Align"));
         },
         "5"},
        {"enumeration as identifier", [&] { return Str(GetEnumProp(c, "align")); }, "alClient"},
        {"set with brackets",
         [&] {
             SetSetProp(c, "Anchors", "[akLeft,akBottom]");
             return Text(GetOrdProp(c, "Anchors"));
         },
         "9"},
        {"set as text", [&] { return Str(GetSetProp(c, "Anchors")); }, "akLeft,akBottom"},
        {"set as text in brackets", [&] { return Str(GetSetProp(c, "Anchors", true)); }, "[akLeft,akBottom]"},
        {"set without brackets, blanks",
         [&] {
             SetSetProp(c, "Anchors", "akTop, akRight");
             return Text(GetOrdProp(c, "Anchors"));
         },
         "6"},
        {"empty set",
         [&] {
             SetSetProp(c, "Anchors", "[]");
             return Str(GetSetProp(c, "Anchors", true));
         },
         "[]"},
        {"identifier ignoring case", [&] { return Text(GetEnumValue(&kTAlignTypeInfo, "ALCLIENT")); }, "5"},
        {"unknown identifier", [&] { return Text(GetEnumValue(&kTAlignTypeInfo, "alNowhere")); }, "-1"},
        {"name of a value", [&] { return Str(GetEnumName(&kTAlignTypeInfo, 6)); }, "alCustom"},
        {"name beyond the range", [&] { return Str(GetEnumName(&kTAlignTypeInfo, 7)); }, ""},
        {"Boolean",
         [&] {
             SetOrdProp(c, "Enabled", 0);
             return Str(GetEnumProp(c, "Enabled"));
         },
         "False"},
        {"wide string keeps its units",
         [&] {
             SetWideStrProp(c, "Caption", u"Z\u00FCrich");
             const WideString back = GetWideStrProp(c, "Caption");
             return Text(back.Length()) + (KelmarTest::Wide(back) == u"Z\u00FCrich" ? " same" : " changed");
         },
         "6 same"},
        {"narrow string keeps its bytes",
         [&] {
             SetStrProp(c, "Hint", "\xFC");
             const AnsiString back = GetStrProp(c, "Hint");
             return Text(back.Length()) + " " + Text(static_cast<unsigned char>(back[0]));
         },
         "1 252"},
        {"narrow string read wide", [&] { return Text(GetWideStrProp(c, "Hint")[0]); }, "252"},
        {"wide string read narrow", [&] { return Str(GetStrProp(c, "Caption")); }, "Z\xFCrich"},
        {"float",
         [&] {
             SetFloatProp(c, "Ratio", 0.25);
             return std::to_string(GetFloatProp(c, "Ratio"));
         },
         "0.250000"},
        {"64-bit integer",
         [&] {
             SetInt64Prop(c, "Big", std::int64_t(1) << 40);
             return Text(GetInt64Prop(c, "Big"));
         },
         "1099511627776"},
        {"character",
         [&] {
             SetOrdProp(c, "Accelerator", 0xE4);
             return Text(GetOrdProp(c, "Accelerator"));
         },
         "228"},
        {"ranged integer at its ends",
         [&] {
             SetOrdProp(c, "TabOrder", -1);
             SetOrdProp(c, "TabOrder", 32767);
             return Text(GetOrdProp(c, "TabOrder"));
         },
         "32767"},
        // Errors.
        {"enumeration value out of range", [&] { return Raised([&] { SetOrdProp(c, "Align", 9); }); },
         "EPropertyError: Invalid property value"},
        {"ranged integer beyond its end", [&] { return Raised([&] { SetOrdProp(c, "TabOrder", 32768); }); },
         "EPropertyError: Invalid property value"},
        {"set beyond its enumeration", [&] { return Raised([&] { SetOrdProp(c, "Anchors", 16); }); },
         "EPropertyError: Invalid property value"},
        {"unknown identifier set", [&] { return Raised([&] { SetEnumProp(c, "Align", "alNowhere"); }); },
         "EPropertyConvertError: Invalid property element: alNowhere"},
        {"unknown set element", [&] { return Raised([&] { SetSetProp(c, "Anchors", "[akSideways]"); }); },
         "EPropertyConvertError: Invalid property element: akSideways"},
        {"read-only", [&] { return Raised([&] { SetOrdProp(c, "ClientWidth", 5); }); },
         "EPropertyError: Property is read-only"},
        {"unknown property", [&] { return Raised([&] { GetOrdProp(c, "Nope"); }); },
         "EPropertyError: Property Nope does not exist"},
        {"accessor of another kind", [&] { return Raised([&] { GetStrProp(c, "Align"); }); },
         "EPropertyError: Invalid property type: TAlign"},
        {"object of another class",
         [&] {
             auto lines = CreateOwned<TStringList>();
             return Raised([&] { SetObjectProp(c, "PopupMenu", lines.get()); });
         },
         "EPropertyError: Invalid property value"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.run(), k.expected) << k.what;
    // Failed settings changed nothing.
    EXPECT_EQ(c->Align(), TAlign::alClient);
    EXPECT_EQ(c->Anchors(), TAnchors());
}

TEST_F(TypInfoTest, SubObjectsAreAssignedAndReferencesSet)
{
    auto lines = CreateOwned<TStringList>();
    lines->Add("a");
    lines->Add("b");
    SetObjectProp(control_, "Lines", lines.get());
    EXPECT_EQ(GetObjectProp(control_, "Lines"), control_->Lines());
    EXPECT_EQ(Str(control_->Lines()->Text()), "a\r\nb\r\n");
    TTestComponent* menu = Create<TTestComponent>(root_.get());
    SetObjectProp(control_, "PopupMenu", menu);
    EXPECT_EQ(GetObjectProp(control_, "PopupMenu"), menu);
    SetObjectProp(control_, "PopupMenu", nullptr);
    EXPECT_EQ(control_->PopupMenu(), nullptr);
}

TEST_F(TypInfoTest, GetPropInfoIgnoresCase)
{
    const TPropInfo* align = GetPropInfo(control_, "align");
    ASSERT_NE(align, nullptr);
    EXPECT_STREQ(align->Name, "Align");
    EXPECT_EQ(GetPropInfo(control_, "Nope"), nullptr);
    EXPECT_EQ(GetPropInfo(TTestControl::ClassInfo(), "TAG"), GetPropInfo(TComponent::ClassInfo(), "Tag"));
    EXPECT_TRUE(IsPublishedProp(control_, "onclick"));
    EXPECT_FALSE(IsPublishedProp(control_, "OnDblClick"));
}

TEST_F(TypInfoTest, StoredRule)
{
    TTestControl* c = control_;
    struct Case
    {
        const char* property;
        std::function<void()> change; // null: as constructed
        bool stored;
    };
    const Case cases[] = {
        {"Width", nullptr, false},
        {"Width", [&] { c->SetWidth(50); }, true},
        {"Hint", nullptr, false},
        {"Hint", [&] { SetStrProp(c, "Hint", "x"); }, true},
        {"Caption", nullptr, false},
        {"HelpContext", nullptr, true}, // nodefault
        {"Color", nullptr, false},      // the predicate says so
        {"Color", [&] { SetOrdProp(c, "Color", 0xFF); }, true},
        {"Anchors", nullptr, false},
        {"Anchors", [&] { SetSetProp(c, "Anchors", "[akLeft]"); }, true},
        {"Align", nullptr, false},
        {"Enabled", nullptr, false},
        {"Enabled", [&] { SetOrdProp(c, "Enabled", 0); }, true},
        {"TabOrder", nullptr, false},
        {"Ratio", nullptr, false},
        {"Ratio", [&] { SetFloatProp(c, "Ratio", 0.5); }, true},
        {"Big", nullptr, false},
        {"PopupMenu", nullptr, false},
        {"PopupMenu", [&] { SetObjectProp(c, "PopupMenu", root_.get()); }, true},
        {"Lines", nullptr, true}, // a sub-object: the writer decides by its own properties
        {"OnClick", nullptr, false},
        {"Name", [&] { c->SetName("Control1"); }, false}, // written as the object's own
        {"Tag", nullptr, false},
        {"Tag", [&] { c->SetTag(7); }, true},
    };
    for (const Case& k : cases) {
        if (k.change)
            k.change();
        EXPECT_EQ(IsStoredProp(c, k.property), k.stored) << k.property;
    }
}

std::vector<std::string> Names(const TPropList& list)
{
    std::vector<std::string> names;
    for (const TPropInfo* prop : list)
        names.push_back(prop->Name);
    return names;
}

TEST_F(TypInfoTest, PropListHasTheParentsFirstAndAnOverrideInItsAncestorsPlace)
{
    const Lines control = {"Name",        "Tag",      "Align",       "Anchors",   "Caption",     "Hint",
                           "Width",       "TabOrder", "HelpContext", "Color",     "ClientWidth", "Enabled",
                           "Accelerator", "Ratio",    "Big",         "PopupMenu", "Lines",       "OnClick"};
    EXPECT_EQ(Names(GetPropList(TTestControl::ClassInfo())), control);
    Lines wide = control;
    wide[6] = "WIDTH";
    wide.push_back("Extra");
    EXPECT_EQ(Names(GetPropList(TTestWideControl::ClassInfo())), wide);

    TTestWideControl* w = Create<TTestWideControl>(root_.get());
    EXPECT_STREQ(GetPropInfo(w, "width")->Name, "WIDTH");
    EXPECT_EQ(GetOrdProp(w, "Width"), 200);
    EXPECT_FALSE(IsStoredProp(w, "Width")); // 2 x 100 is the derived default
    SetOrdProp(w, "Width", 300);
    EXPECT_EQ(w->Width(), 150);
}

// The record of TComponent read back against its table of published properties.
TEST_F(TypInfoTest, ComponentRecordReadsBackAsItsTable)
{
    struct Row
    {
        const char* name;
        TTypeKind kind;
        const char* type;
        bool hasDefault;
        std::int64_t defaultValue;
        bool stored; // for a component as constructed, unnamed and with Tag 0
    };
    const Row table[] = {
        {"Name", tkLString, "TComponentName", false, 0, false},
        {"Tag", tkInteger, "Integer", true, 0, false},
    };
    const TPropList list = GetPropList(TComponent::ClassInfo());
    ASSERT_EQ(list.size(), std::size(table));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_STREQ(list[i]->Name, table[i].name);
        EXPECT_EQ(list[i]->PropType->Kind, table[i].kind) << table[i].name;
        EXPECT_EQ(Str(list[i]->PropType->TypeName()), table[i].type);
        EXPECT_EQ(list[i]->Default.Has, table[i].hasDefault) << table[i].name;
        EXPECT_EQ(list[i]->Default.Value, table[i].defaultValue) << table[i].name;
        EXPECT_EQ(IsStoredProp(root_.get(), list[i]), table[i].stored) << table[i].name;
    }
    EXPECT_EQ(Str(GetPropInfo(control_, "Lines")->PropType->TypeName()), "TStrings");
    SetStrProp(root_.get(), "Name", "Root1");
    EXPECT_EQ(Str(root_->Name()), "Root1");
    EXPECT_EQ(Raised([&] { SetStrProp(control_, "Name", "1x"); }),
              "EComponentError: '1x' is not a valid component name");
}

// ---- events ---------------------------------------------------------------------------

TEST_F(TypInfoTest, EventsBindToPublishedMethodsByName)
{
    TTestForm* form = Create<TTestForm>(root_.get());
    TTestButton* button = Create<TTestButton>(form);
    button->SetName("btnOk");
    EXPECT_FALSE(button->OnClick);
    EXPECT_FALSE(IsStoredProp(button, "OnClick"));

    SetMethodProp(button, "OnClick", MethodAddress(form, "BTNOKCLICK"));
    Log().clear();
    button->Click();
    EXPECT_EQ(Log(), (Lines{"btnOkClick from btnOk"}));
    EXPECT_TRUE(IsStoredProp(button, "OnClick"));
    EXPECT_EQ(Str(MethodName(button->OnClick)), "btnOkClick");
    const TMethod method = GetMethodProp(button, "OnClick");
    EXPECT_EQ(method.Data, form);
    EXPECT_EQ(Str(MethodName(method)), "btnOkClick");

    // Not published, or of another signature.
    EXPECT_FALSE(MethodAddress(form, "HiddenClick").Assigned());
    EXPECT_EQ(Str(MethodName(TNotifyEvent(form, &TTestForm::HiddenClick))), "");
    EXPECT_EQ(Raised([&] { SetMethodProp(button, "OnClick", MethodAddress(form, "ChildGiven")); }),
              "EPropertyError: Invalid property value");
    EXPECT_EQ(Str(MethodName(button->OnClick)), "btnOkClick");

    SetMethodProp(button, "OnClick", TMethod{});
    EXPECT_FALSE(button->OnClick);
}

TEST_F(TypInfoTest, EventsCompareByObjectAndMember)
{
    TTestForm* form = Create<TTestForm>(root_.get());
    TTestForm* other = Create<TTestForm>(root_.get());
    const TNotifyEvent click(form, &TTestForm::btnOkClick);
    EXPECT_TRUE(click);
    EXPECT_FALSE(TNotifyEvent());
    EXPECT_EQ(click, TNotifyEvent(form, &TTestForm::btnOkClick));
    EXPECT_NE(click, TNotifyEvent(other, &TTestForm::btnOkClick));
    EXPECT_NE(click, TNotifyEvent(form, &TTestForm::FormResize));
    EXPECT_EQ(TNotifyEvent::FromMethod(click.ToMethod()), click);
    EXPECT_EQ(TNotifyEvent::FromMethod(TMethod{}), TNotifyEvent());
    // A method is never turned into an event of another signature.
    const std::string condition = KelmarTest::AssertedCondition(
        KelmarTest::RaisedText([&] { TNotifyEvent::FromMethod(MethodAddress(form, "ChildGiven")); }));
    EXPECT_EQ(condition.rfind("method of signature", 0), 0u) << condition;
}

} // namespace
} // namespace VclTest
