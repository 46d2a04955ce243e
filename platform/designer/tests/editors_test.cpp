// The property editors as the designer drives them: the protocol over a multiple
// selection, the kinds' default editors, a value-list and a dialog editor.
#include "designer_fixture.h"

#include <platform/designer/vcleditors.h>
#include <platform/vcl/stdctrls.h>

#include <gtest/gtest.h>

namespace {

using namespace Designer;
using namespace DesignerTest;
using Vcl::Testing::FormDriver;

// Turns a value list into plain strings, so that a whole list can be compared at once, order
// included.
std::vector<std::string> Texts(const std::vector<AnsiString>& values)
{
    std::vector<std::string> texts;
    for (const AnsiString& value : values)
        texts.push_back(S(value));
    return texts;
}

// What the editor had when the designer initialized it.
struct InitializeRecord
{
    int propCount = 0;
    std::vector<Vcl::TPersistent*> components;
};
// Global because the designer creates the editor itself and the test has no other way to hand it a
// place to write.
InitializeRecord g_initialized;

class TRecordingEnumProperty : public TEnumProperty
{
public:
    using TEnumProperty::TEnumProperty;
    // Runs once the editor has its components, so PropCount and GetComponent already describe the
    // whole selection. The entries are appended, which is why the test clears the record first.
    void Initialize() override
    {
        g_initialized.propCount = PropCount();
        for (int i = 0; i < PropCount(); ++i)
            g_initialized.components.push_back(GetComponent(i));
    }
};

void RecordingRegister()
{
    // The null class and the empty name put no limit on component or property: the editor serves
    // TAlign properties in general.
    RegisterPropertyEditor(&Vcl::kTAlignTypeInfo, nullptr, "", &PropertyEditorClass<TRecordingEnumProperty>);
}

using DesignerEditorsTest = DesignerFixture;

// Covers one edit over a selection of two: both widgets change, a refused text changes neither,
// and Revert gives each its own former value.
TEST_F(DesignerEditorsTest, AnEnumerationOverTwoWidgetsSetsBothOrNeitherAndReverts)
{
    RegisterPackage("recording", "", {&RecordingRegister});
    LoadPackage("recording");
    Open();
    // Cleared right before the selection, so that only the editors made for these rows are
    // recorded.
    g_initialized = {};
    std::vector<TPropertyRow> rows = RowsOf({"TestWidget1", "TestWidget2"});
    TPropertyRow& align = Row(rows, "Align");
    EXPECT_EQ(2, g_initialized.propCount);
    EXPECT_EQ((std::vector<Vcl::TPersistent*>{Widget("TestWidget1"), Widget("TestWidget2")}),
              g_initialized.components);
    // The widgets hold alClient and alTop; with no common value the row shows an empty text.
    EXPECT_EQ("", S(align.Value));
    EXPECT_EQ((std::vector<std::string>{"alBottom", "alClient", "alCustom", "alLeft", "alNone", "alRight",
                                        "alTop"}),
              Texts(align.Values));

    const int before = designer_.ModifiedCount();
    EXPECT_TRUE(designer_.SetValue(align, "alLeft"));
    EXPECT_EQ(Vcl::alLeft, Widget("TestWidget1")->Align());
    EXPECT_EQ(Vcl::alLeft, Widget("TestWidget2")->Align());
    EXPECT_EQ("alLeft", S(align.Value));
    // Two widgets changed, but the edit counts as one modification.
    EXPECT_EQ(before + 1, designer_.ModifiedCount());

    // The old values are kept per widget: after alLeft on both, they go back to alClient and alTop
    // rather than to one shared value.
    designer_.Revert(align);
    EXPECT_EQ(Vcl::alClient, Widget("TestWidget1")->Align());
    EXPECT_EQ(Vcl::alTop, Widget("TestWidget2")->Align());

    // Caught by hand because the message is checked as well as the class.
    try {
        designer_.SetValue(align, "alNowhere");
        ADD_FAILURE() << "no error";
    } catch (const Vcl::EPropertyError& error) {
        EXPECT_EQ("Invalid property value", S(error.Message()));
    }
    EXPECT_EQ(Vcl::alClient, Widget("TestWidget1")->Align());
    EXPECT_EQ(Vcl::alTop, Widget("TestWidget2")->Align());
    EXPECT_EQ(before + 2, designer_.ModifiedCount()); // the set and the revert, not the refusal
    // Takes the recording editor out again, so that later tests get the usual editor for Align.
    UnloadPackage("recording");
}

TEST_F(DesignerEditorsTest, ASetterThatFailsForTheSecondWidgetLeavesTheFirstAsItWas)
{
    // The package's TagID editor edits one widget at a time; the string editor edits many.
    UnloadPackage(kPackage);
    // Unloading the package takes the widget's class with it, and Open needs the class to read the
    // form text.
    Vcl::RegisterClass(TTestWidget::ClassInfo());
    Open();
    // Only the second setter fails, so the first widget has already taken the new text and has to
    // be put back.
    Widget("TestWidget2")->RefuseTagID = true;
    std::vector<TPropertyRow> rows = RowsOf({"TestWidget1", "TestWidget2"});
    TPropertyRow& tagID = Row(rows, "TagID");
    const int before = designer_.ModifiedCount();
    EXPECT_THROW(designer_.SetValue(tagID, "Kleiner Block"), Vcl::EPropertyError);
    EXPECT_EQ("Abstract", S(Widget("TestWidget1")->TagID()));
    EXPECT_EQ("Signatur", S(Widget("TestWidget2")->TagID()));
    EXPECT_EQ(before, designer_.ModifiedCount());
    // The fixture's destructor unloads this package, so it must be loaded again by then.
    LoadPackage(kPackage);
}

TEST_F(DesignerEditorsTest, TheKindsParseTheirTextsAndRefuseWhatIsNone)
{
    Open();
    struct Case
    {
        const char* property;
        const char* text;
        const char* value; // shown afterwards; null: refused with `error`
        const char* error;
    };
    // The cases run in order on one form. 9223372036854775808 is one above the largest 64-bit
    // signed integer, so it fails as a number and not as a range. "alnone" shows that case is
    // ignored and the declared spelling comes back, and "frei" that TagID accepts a text outside
    // its list.
    const Case cases[] = {
        {"Tag", "abc", nullptr, "'abc' is not a valid integer value"},
        {"Tag", "-17", "-17", nullptr},
        {"TabOrder", "40000", nullptr, "Value must be between -1 and 32767"},
        {"TabOrder", "-2", nullptr, "Value must be between -1 and 32767"},
        {"RootKey", "-9223372036854775808", "-9223372036854775808", nullptr},
        {"RootKey", "9223372036854775808", nullptr, "'9223372036854775808' is not a valid integer value"},
        {"Color", "clBtnFace", "clBtnFace", nullptr},
        {"Color", "$00123456", "$00123456", nullptr},
        {"Align", "alnone", "alNone", nullptr},
        {"TagID", "frei", "frei", nullptr},
    };
    for (const Case& c : cases) {
        // Selected anew for each case, so that no row carries over from the one before.
        std::vector<TPropertyRow> rows = RowsOf({"TestWidget1"});
        TPropertyRow& row = Row(rows, c.property);
        try {
            designer_.SetValue(row, c.text);
            EXPECT_TRUE(c.value) << c.property << " took " << c.text;
            // EXPECT_TRUE does not end the test, and a null pointer must not be compared with a
            // string.
            if (c.value) {
                EXPECT_EQ(c.value, S(row.Value)) << c.property;
            }
        } catch (const Vcl::Exception& error) {
            EXPECT_FALSE(c.value) << c.property << ": " << S(error.Message());
            if (c.error) {
                EXPECT_EQ(c.error, S(error.Message())) << c.property;
            }
        }
    }
    // The error classes the class library raises.
    std::vector<TPropertyRow> rows = RowsOf({"TestWidget1"});
    // A text that is no number and a number out of range raise different classes, which the loop
    // above does not tell apart.
    EXPECT_THROW(designer_.SetValue(Row(rows, "Tag"), "abc"), Vcl::EConvertError);
    EXPECT_THROW(designer_.SetValue(Row(rows, "TabOrder"), "40000"), Vcl::EPropertyError);
}

TEST(DesignerKindsTest, CharactersFloatsWideStringsAndBooleansReadAndWriteTheirTexts)
{
    // One object serves all the cases, so each "before" is what the previous case left: Letter
    // goes from A to z to #9 and stays there through two refusals.
    Vcl::TOwnedPtr<TKindsObject> object = Vcl::CreateOwned<TKindsObject>();
    struct Case
    {
        const char* property;
        const char* before; // shown before the text is set
        const char* text;
        const char* after; // null: refused with `error`
        const char* error;
    };
    // The literal with the umlaut is split before the "e", because a hex escape would otherwise
    // take that letter as another digit.
    const Case cases[] = {
        {"Letter", "A", "z", "z", nullptr},
        {"Letter", "z", "#9", "#9", nullptr},
        {"Letter", "#9", "#300", nullptr, "Value must be between 0 and 255"},
        {"Letter", "#9", "ab", nullptr, "Invalid property value"},
        {"Ratio", "0.5", "2.25", "2.25", nullptr},
        {"Ratio", "2.25", "zwei", nullptr, "Invalid property value"},
        {"Title", "",
         "Gr\xFC\xDF"
         "e",
         "Gr\xFC\xDF"
         "e",
         nullptr},
        {"Flag", "False", "True", "True", nullptr},
        {"Flag", "True", "Vielleicht", nullptr, "Invalid property value"},
    };
    for (const Case& c : cases) {
        const Vcl::TPropInfo* prop = Vcl::GetPropInfo(object.get(), c.property);
        // Works without a designer: null is passed for it, and room is made for one object.
        std::unique_ptr<TPropertyEditor> editor = DefaultEditorClass(prop)(nullptr, 1);
        // The entry has to be filled before Initialize and before the value is read.
        editor->SetPropEntry(0, object.get(), prop);
        editor->Initialize();
        EXPECT_EQ(c.before, S(editor->GetValue())) << c.property;
        try {
            editor->SetValue(c.text);
            EXPECT_TRUE(c.after) << c.property << " took " << c.text;
            if (c.after) {
                EXPECT_EQ(c.after, S(editor->GetValue())) << c.property;
            }
        } catch (const Vcl::Exception& error) {
            EXPECT_FALSE(c.after) << c.property << ": " << S(error.Message());
            if (c.error) {
                EXPECT_EQ(c.error, S(error.Message())) << c.property;
            }
        }
    }
    // The bytes FC and DF must have become the characters U+00FC and U+00DF, which the comparison
    // of narrow texts alone would not show.
    EXPECT_EQ(u"Gr\u00FC\u00DFe", std::u16string(object->Title.c_str()));
}

TEST_F(DesignerEditorsTest, ASetShowsItsElementsAsSubRowsThatSwitchThem)
{
    Open(kOneWidget);
    std::vector<TPropertyRow> rows = RowsOf({"TestWidget1"});
    TPropertyRow& anchors = Row(rows, "Anchors");
    EXPECT_EQ("[akLeft,akTop]", S(anchors.Value));
    EXPECT_TRUE(anchors.Attributes.Contains(paSubProperties));
    EXPECT_FALSE(designer_.SetValue(anchors, "[akRight]")); // read-only: through its elements only
    std::vector<TPropertyRow> elements = designer_.SubProperties(anchors);
    // Asserted, since the next lines index into the vector.
    ASSERT_EQ(4u, elements.size());
    EXPECT_EQ("akLeft", S(elements[0].Name));
    EXPECT_EQ("True", S(elements[0].Value));
    EXPECT_EQ("False", S(Row(elements, "akRight").Value));
    EXPECT_TRUE(designer_.SetValue(Row(elements, "akRight"), "True"));
    // Read through a new selection, so that the text comes from the widget as it now is. The added
    // element appears after akTop, in the set's own order.
    std::vector<TPropertyRow> again = RowsOf({"TestWidget1"});
    EXPECT_EQ("[akLeft,akTop,akRight]", S(Row(again, "Anchors").Value));
    EXPECT_EQ((Vcl::TAnchors{Vcl::akLeft, Vcl::akTop, Vcl::akRight}), Widget("TestWidget1")->Anchors());
}

TEST_F(DesignerEditorsTest, AFontShowsItsClassAndItsPublishedPropertiesAsSubRows)
{
    Open();
    std::vector<TPropertyRow> rows = RowsOf({"TestWidget1"});
    TPropertyRow& font = Row(rows, "Font");
    // An object has no text of its own, so its class name stands in parentheses.
    EXPECT_EQ("(TFont)", S(font.Value));
    EXPECT_TRUE(font.Attributes.Contains(paDialog));
    std::vector<TPropertyRow> sub = designer_.SubProperties(font);
    std::vector<std::string> names;
    for (const TPropertyRow& row : sub)
        names.push_back(S(row.Name));
    EXPECT_EQ((std::vector<std::string>{"Charset", "Color", "Height", "Name", "Pitch", "Size", "Style"}),
              names);
    // Written through the sub-row, the size lands in the widget's own font.
    EXPECT_TRUE(designer_.SetValue(Row(sub, "Size"), "14"));
    EXPECT_EQ(14, Widget("TestWidget1")->Font()->Size());
}

TEST_F(DesignerEditorsTest, AComponentReferenceListsTheRootsComponentsOfItsClass)
{
    Open();
    std::vector<TPropertyRow> rows = RowsOf({"TestWidget1"});
    TPropertyRow& popup = Row(rows, "PopupMenu");
    EXPECT_EQ("", S(popup.Value));
    // The two widgets on the form are left out, as they are not pop-up menus.
    EXPECT_EQ((std::vector<std::string>{"PopupMenu1", "PopupMenu2"}), Texts(popup.Values));
    EXPECT_TRUE(designer_.SetValue(popup, "PopupMenu2"));
    EXPECT_EQ(designer_.GetComponent("PopupMenu2"), Widget("TestWidget1")->PopupMenu());
    // TestWidget2 exists on the form but has the wrong class, so its name is refused like an
    // unknown one.
    EXPECT_THROW(designer_.SetValue(popup, "TestWidget2"), Vcl::EPropertyError);
    EXPECT_TRUE(designer_.SetValue(popup, ""));
    EXPECT_EQ(nullptr, Widget("TestWidget1")->PopupMenu());
}

TEST_F(DesignerEditorsTest, AnEventListsTheRootsMethodsOfItsSignatureAndAsksForNewOnes)
{
    Open();
    std::vector<TPropertyRow> rows = RowsOf({"TestWidget1"});
    TPropertyRow& onClick = Row(rows, "OnClick");
    EXPECT_EQ((std::vector<std::string>{"FormClick", "OkClick"}), Texts(onClick.Values));
    EXPECT_TRUE(designer_.SetValue(onClick, "OkClick"));
    EXPECT_EQ("OkClick", S(onClick.Value));
    EXPECT_EQ("OkClick", S(Vcl::MethodName(Widget("TestWidget1")->OnClick)));
    // An empty text unbinds the event and adds no request to the list checked at the end.
    EXPECT_TRUE(designer_.SetValue(onClick, ""));
    EXPECT_FALSE(Widget("TestWidget1")->OnClick);
    // TTestForm has no method of this name, so the designer must ask for one.
    EXPECT_TRUE(designer_.SetValue(onClick, "TestWidget1Pressed"));
    // An existing method is bound, not shown; a new one is asked for and shown.
    EXPECT_EQ((std::vector<std::string>{"CreateMethod OkClick", "CreateMethod TestWidget1Pressed",
                                        "ShowMethod TestWidget1Pressed"}),
              designer_.MethodRequests());
}

TEST_F(DesignerEditorsTest, AValueListEditorSortsCompletesAndCutsWhatIsTyped)
{
    Open();
    std::vector<TPropertyRow> rows = RowsOf({"TestWidget1"});
    TPropertyRow& tagID = Row(rows, "TagID");
    EXPECT_EQ((TPropertyAttributes{paValueList, paSortList, paRevertable}), tagID.Attributes);
    EXPECT_EQ((std::vector<std::string>{"Abstract", "Grosser Block", "Kleiner Block", "Signatur"}),
              Texts(tagID.Values));
    // Completion ignores case: "kl" matches only "Kleiner Block", and that full value is stored.
    EXPECT_TRUE(designer_.SetValue(tagID, "kl"));
    EXPECT_EQ("Kleiner Block", S(Widget("TestWidget1")->TagID()));
    // No listed value begins with x, so nothing is completed and the 60 characters are cut to the
    // editor's limit of 48.
    const std::string longText(60, 'x');
    EXPECT_TRUE(designer_.SetValue(tagID, longText.c_str()));
    EXPECT_EQ(std::string(48, 'x'), S(Widget("TestWidget1")->TagID()));
    // Goes back past both edits to the value the row started with, not to "Kleiner Block".
    designer_.Revert(tagID);
    EXPECT_EQ("Abstract", S(Widget("TestWidget1")->TagID()));
    // Edit without a dialog steps to the next value.
    designer_.Edit(tagID);
    EXPECT_EQ("Grosser Block", S(Widget("TestWidget1")->TagID()));
}

TEST_F(DesignerEditorsTest, ADialogEditorChangesOnlyThroughItsDialog)
{
    Open();
    std::vector<TPropertyRow> rows = RowsOf({"TestWidget1"});
    TPropertyRow& hint = Row(rows, "Hint");
    EXPECT_EQ((TPropertyAttributes{paDialog, paReadOnly}), hint.Attributes);
    int count = designer_.ModifiedCount();
    // The editor is read-only for typed text, so the call reports false and raises nothing.
    EXPECT_FALSE(designer_.SetValue(hint, "typed"));
    EXPECT_EQ(count, designer_.ModifiedCount());
    EXPECT_EQ("", S(Widget("TestWidget1")->Hint()));

    // The answer must be queued before Edit, which does not return until the modal dialog is
    // closed.
    driver_.AnswerNextModal("TagDialog", [](FormDriver& in) {
        in.Find<Vcl::TEdit>("TagDialog.edtValue").SetText("Aus dem Dialog");
        in.Find<Vcl::TForm>("TagDialog").SetModalResult(Vcl::mrOk);
    });
    designer_.Edit(hint);
    EXPECT_EQ("Aus dem Dialog", S(Widget("TestWidget1")->Hint()));
    EXPECT_EQ("Aus dem Dialog", S(hint.Value));
    EXPECT_EQ(count + 1, designer_.ModifiedCount());

    count = designer_.ModifiedCount();
    // The edit is filled here too, so that only the Cancel result can keep the text out of the
    // widget.
    driver_.AnswerNextModal("TagDialog", [](FormDriver& in) {
        in.Find<Vcl::TEdit>("TagDialog.edtValue").SetText("verworfen");
        in.Find<Vcl::TForm>("TagDialog").SetModalResult(Vcl::mrCancel);
    });
    designer_.Edit(hint);
    EXPECT_EQ("Aus dem Dialog", S(Widget("TestWidget1")->Hint()));
    EXPECT_EQ(count, designer_.ModifiedCount());
}

TEST_F(DesignerEditorsTest, TheColourDialogIsTheChoosersAnswer)
{
    Open();
    std::vector<TPropertyRow> rows = RowsOf({"TestWidget1"});
    TPropertyRow& color = Row(rows, "Color");
    EXPECT_FALSE(color.Values.empty());
    EXPECT_EQ("clBlack", S(color.Values[0]));
    // The chooser outlives the designer's rows, so the previous one is kept and put back at the
    // end.
    const TColorChooser before = SetColorChooser([](Vcl::TColor& c) {
        c = 0x00123456;
        return true;
    });
    designer_.Edit(color);
    EXPECT_EQ("$00123456", S(color.Value));
    // A chooser that returns false means no choice was made, and the colour must stay as it is.
    SetColorChooser([](Vcl::TColor&) { return false; });
    designer_.Edit(color);
    EXPECT_EQ("$00123456", S(color.Value));
    SetColorChooser(before);
}

// The row's editor still covers two widgets when one is destroyed; it must not touch the freed
// one.
TEST_F(DesignerEditorsTest, RevertAfterAWidgetWentLeavesItAlone)
{
    Open();
    std::vector<TPropertyRow> rows = RowsOf({"TestWidget1", "TestWidget2"});
    TPropertyRow& align = Row(rows, "Align");
    designer_.SetValue(align, "alRight");
    Widget("TestWidget2")->Free();
    EXPECT_TRUE(designer_.GetSelections() == std::vector<Vcl::TPersistent*>{Widget("TestWidget1")});
    EXPECT_FALSE(align.Editor->ValueAvailable());
    // The remaining widget still gets its old value back, although the row as a whole no longer
    // has one to show.
    designer_.Revert(align);
    EXPECT_EQ(Vcl::alClient, Widget("TestWidget1")->Align());
    // Setting needs every widget of the row, so it is refused where Revert was not.
    EXPECT_FALSE(designer_.SetValue(align, "alTop"));
}

// The font's rows edit an object inside the widget, so they must notice when the widget that holds
// it goes.
TEST_F(DesignerEditorsTest, ASubObjectsRowsForgetItWhenItsComponentGoes)
{
    Open(kOneWidget);
    std::vector<TPropertyRow> rows = RowsOf({"TestWidget1"});
    std::vector<TPropertyRow> font = designer_.SubProperties(Row(rows, "Font"));
    TPropertyRow& size = Row(font, "Size");
    EXPECT_TRUE(designer_.SetValue(size, "20"));
    Widget("TestWidget1")->Free();
    EXPECT_FALSE(size.Editor->ValueAvailable());
    // Counted after the widget is freed, so that only the Revert below could change it.
    const int before = designer_.ModifiedCount();
    designer_.Revert(size); // nothing left to write into
    EXPECT_EQ(before, designer_.ModifiedCount());
    EXPECT_FALSE(designer_.SetValue(size, "9"));
}

} // namespace
