// The designer host: opening and saving a designed form, component editors, the
// form's designer hook, creating components and the collection editor.
#include "designer_fixture.h"

#include <platform/vcl/stdctrls.h>

#include <gtest/gtest.h>

namespace {

using namespace Designer;
using namespace DesignerTest;
using Vcl::Testing::FormDriver;

using DesignerHostTest = DesignerFixture;

// Three accessors must answer the same form object, and both the form and a widget on it must
// carry csDesigning, since the state has to reach the components and not stop at the root.
TEST_F(DesignerHostTest, TheDesignedFormIsInDesignModeWithAWindowThatIsNotShown)
{
    Open(kOneWidget);
    Vcl::TCustomForm* root = designer_.Root();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(root, designer_.GetRoot());
    EXPECT_EQ(root, designer_.GetCustomForm());
    // Compared as the hook interface, the type under which a form knows its designer.
    EXPECT_EQ(static_cast<Vcl::IDesignerHook*>(&designer_), root->Designer());
    EXPECT_TRUE(root->ComponentState().Contains(Vcl::csDesigning));
    EXPECT_TRUE(Widget("TestWidget1")->ComponentState().Contains(Vcl::csDesigning));
    // The two checks belong together: the window handle exists although the form was never made
    // visible.
    EXPECT_TRUE(root->HandleAllocated());
    EXPECT_FALSE(root->Visible());
}

// The same call to Changed() is made on a designed widget and on one in a plain form. The first
// adds one to the count and runs the callback once; the second must leave the count alone.
TEST_F(DesignerHostTest, AControlTellsTheDesignerOfItsFormOnlyWhileDesigned)
{
    Open(kOneWidget);
    // Later counts are taken relative to this one, so the test does not depend on what Open() may
    // have counted.
    const int before = designer_.ModifiedCount();
    int observed = 0;
    designer_.SetOnModified([&] { ++observed; });
    Widget("TestWidget1")->Changed();
    EXPECT_EQ(before + 1, designer_.ModifiedCount());
    EXPECT_EQ(1, observed);

    // The owner frees the runtime form at the end of the test, and the form frees its widget.
    Vcl::TOwnedPtr<Vcl::TComponent> owner = Vcl::CreateOwned<Vcl::TComponent>(nullptr);
    Vcl::TForm* runtime = Vcl::CreateNew<Vcl::TForm>(owner.get());
    TTestWidget* widget = Vcl::Create<TTestWidget>(runtime);
    // Owning the widget does not place it on the form. Without a parent, Changed() would have no
    // form to look for a designer on, and the check below would prove nothing.
    widget->SetParent(runtime);
    EXPECT_EQ(nullptr, runtime->Designer());
    widget->Changed();
    EXPECT_EQ(before + 1, designer_.ModifiedCount());
}

// The double click must end in the same dialog the single verb stands for, and the value typed
// there must arrive in the widget as one modification.
TEST_F(DesignerHostTest, TheComponentEditorGivesItsVerbAndRunsItsDialogOnADoubleClick)
{
    Open(kOneWidget);
    TTestWidget* widget = Widget("TestWidget1");
    const std::vector<TVerbItem> verbs = designer_.Verbs(widget);
    ASSERT_EQ(1u, verbs.size());
    EXPECT_EQ("Edit Mask", S(verbs[0].Caption));
    EXPECT_TRUE(verbs[0].Enabled && verbs[0].Visible && !verbs[0].Checked);
    std::unique_ptr<TComponentEditor> editor = GetComponentEditor(widget, &designer_);
    // Index 1 is one past the only verb. Asking for its text gives an empty string, and executing
    // it below changes nothing, so neither raises.
    EXPECT_EQ("", S(editor->GetVerb(1)));
    const int before = designer_.ModifiedCount();
    designer_.ExecuteVerb(widget, 1);
    EXPECT_EQ(before, designer_.ModifiedCount());

    // The answer has to be queued before the double click, because a modal dialog does not return
    // until something closes it.
    driver_.AnswerNextModal("TagDialog", [](FormDriver& in) {
        in.Find<Vcl::TEdit>("TagDialog.edtValue").SetText("Maske");
        in.Find<Vcl::TForm>("TagDialog").SetModalResult(Vcl::mrOk);
    });
    designer_.DoubleClick(widget);
    EXPECT_EQ("Maske", S(widget->TagID()));
    EXPECT_EQ(before + 1, designer_.ModifiedCount());
}

// With no component editor registered the lookup falls back to TDefaultEditor, which has no verbs
// and turns a double click into requests for an event handler.
TEST_F(DesignerHostTest, WithoutAnEditorTheDoubleClickShowsTheClickHandlerItCreates)
{
    UnloadPackage(kPackage);
    // Reading the form text needs the class by name, so it is registered directly, without the
    // editors the package would bring.
    Vcl::RegisterClass(TTestWidget::ClassInfo());
    Open(kOneWidget);
    std::unique_ptr<TComponentEditor> editor = GetComponentEditor(Widget("TestWidget1"), &designer_);
    EXPECT_NE(nullptr, dynamic_cast<TDefaultEditor*>(editor.get()));
    EXPECT_TRUE(designer_.Verbs(Widget("TestWidget1")).empty());
    designer_.DoubleClick(Widget("TestWidget1"));
    // The order matters: a method must exist before it can be shown. Its name is the component's
    // name followed by the event's name without "On": TestWidget1 and Click.
    EXPECT_EQ((std::vector<std::string>{"CreateMethod TestWidget1Click", "ShowMethod TestWidget1Click"}),
              designer_.MethodRequests());
    // Packages are registered outside the fixture's object, so the loaded state is put back for
    // whatever runs next.
    LoadPackage(kPackage);
}

// OnClick already names OkClick in the form text, so the only request is to show that method; a
// CreateMethod entry in the list would fail the comparison.
TEST_F(DesignerHostTest, ABoundHandlerIsShownWithoutCreatingOne)
{
    UnloadPackage(kPackage);
    Vcl::RegisterClass(TTestWidget::ClassInfo());
    Open("object Form1: TTestForm\r\n"
         "  object TestWidget1: TTestWidget\r\n"
         "    OnClick = OkClick\r\n"
         "  end\r\n"
         "end\r\n");
    designer_.DoubleClick(Widget("TestWidget1"));
    EXPECT_EQ((std::vector<std::string>{"ShowMethod OkClick"}), designer_.MethodRequests());
    LoadPackage(kPackage);
}

// The expected text is the opened text with three pieces replaced, so a property written
// needlessly or lost anywhere else shows up as a difference.
TEST_F(DesignerHostTest, ChangesCreatedComponentsAndNothingElseReachTheSavedFile)
{
    Open(kOneWidget);
    // An untouched form must save to the very text it was read from; otherwise the replacements
    // below would start from a wrong base.
    ASSERT_EQ(kOneWidget, S(designer_.Save()));
    std::vector<TPropertyRow> rows = RowsOf({"TestWidget1"});
    EXPECT_TRUE(designer_.SetValue(Row(rows, "Caption"), "Neu"));
    EXPECT_TRUE(designer_.SetValue(Row(rows, "Align"), "alBottom"));
    // TestWidget1 is taken, so the new component becomes TestWidget2, and the given root becomes
    // its parent.
    TComponent* created = designer_.CreateComponent(TTestWidget::ClassInfo(), designer_.Root());
    EXPECT_EQ("TestWidget2", S(created->Name()));
    EXPECT_EQ(designer_.Root(), static_cast<Vcl::TControl*>(static_cast<TTestWidget*>(created))->Parent());
    const std::string saved = S(designer_.Save());
    std::string expected = kOneWidget;
    // ASSERT_NE leaves only the lambda: a piece that is not found is reported with its text, and
    // the test still goes on to the comparison.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        expected.replace(at, from.size(), to);
    };
    // Align places it at the bottom of the client area, full width.
    replace("    Left = 8\r\n    Top = 8\r\n    Width = 80\r\n",
            "    Left = 0\r\n    Top = 176\r\n    Width = 300\r\n");
    replace("    Caption = 'Alt'\r\n", "    Align = alBottom\r\n    Caption = 'Neu'\r\n");
    // The matched text closes the widget and then the form, so the new object lands between the
    // two as the form's last child.
    replace("  end\r\nend\r\n", "  end\r\n"
                                "  object TestWidget2: TTestWidget\r\n"
                                "    Left = 0\r\n"
                                "    Top = 0\r\n"
                                "    Width = 80\r\n"
                                "    Height = 24\r\n"
                                "    Caption = 'TestWidget2'\r\n"
                                "    TabOrder = 1\r\n"
                                "  end\r\n"
                                "end\r\n");
    EXPECT_EQ(expected, saved);

    // A second designer reads the saved text, so the values checked come from the file and not
    // from the live objects. Saving once more must give the same text, which also shows that
    // reading an aligned widget does not move it.
    TFormDesigner again;
    again.Open(AnsiString(saved.c_str()), TTestForm::ClassInfo());
    auto* first = dynamic_cast<TTestWidget*>(again.GetComponent("TestWidget1"));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("Neu", S(first->Caption()));
    EXPECT_EQ(Vcl::alBottom, first->Align());
    EXPECT_NE(nullptr, again.GetComponent("TestWidget2"));
    EXPECT_EQ(saved, S(again.Save()));
}

// A leading T is dropped and the first free number appended. TEdit gives Edit1 because no such
// name exists, while "Form" gives Form2 because the root's own name counts as taken.
TEST_F(DesignerHostTest, UniqueNamesCountPastTheNamesTheRootHas)
{
    Open();
    struct Case
    {
        const char* base;
        const char* name;
    };
    const Case cases[] = {
        {"TTestWidget", "TestWidget3"}, {"TPopupMenu", "PopupMenu3"}, {"TEdit", "Edit1"}, {"Form", "Form2"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.name, S(designer_.UniqueName(c.base))) << c.base;
}

// The grid is a snapshot of the collection, so it is fetched again after the changes before its
// rows are compared.
TEST_F(DesignerHostTest, TheCollectionEditorShowsTheCollectionsColumnsAndChangesItsItems)
{
    Open(kOneWidget);
    Vcl::TOwnedPtr<TTestCollection> collection = Vcl::CreateOwned<TTestCollection>();
    static_cast<TTestItem*>(collection->Add())->Caption = "eins";
    static_cast<TTestItem*>(collection->Add())->Caption = "zwei";
    TCollectionGrid grid = designer_.CollectionItems(collection.get());
    EXPECT_EQ((std::vector<std::string>{"Index", "Caption"}),
              (std::vector<std::string>{S(grid.Columns.at(0)), S(grid.Columns.at(1))}));
    ASSERT_EQ(2u, grid.Rows.size());
    // The Index column counts from zero, so the second row shows 1.
    EXPECT_EQ("1", S(grid.Rows[1][0]));
    EXPECT_EQ("zwei", S(grid.Rows[1][1]));

    const int before = designer_.ModifiedCount();
    // The caption is set on the returned item directly, not through the designer, so only the
    // adding counts as a modification.
    static_cast<TTestItem*>(designer_.AddItem(collection.get()))->Caption = "drei";
    EXPECT_EQ(before + 1, designer_.ModifiedCount());
    // From eins, zwei, drei the move of item 2 to place 0 gives drei, eins, zwei; deleting item 1
    // then removes eins and leaves drei, zwei. With the adding, that makes three modifications.
    designer_.MoveItem(collection.get(), 2, 0);
    designer_.DeleteItem(collection.get(), 1);
    EXPECT_EQ(before + 3, designer_.ModifiedCount());
    grid = designer_.CollectionItems(collection.get());
    ASSERT_EQ(2u, grid.Rows.size());
    EXPECT_EQ("drei", S(grid.Rows[0][1]));
    EXPECT_EQ("zwei", S(grid.Rows[1][1]));
}

// The text breaks off after "Left =", when the form's header has already been read. The error must
// reach the caller, and no half-read form may stay behind as the root.
TEST_F(DesignerHostTest, AFileThatIsNoFormLeavesNothingOpen)
{
    EXPECT_THROW(
        designer_.Open(AnsiString("object Form1: TTestForm\r\n  Left = \r\n"), TTestForm::ClassInfo()),
        Vcl::Exception);
    EXPECT_EQ(nullptr, designer_.Root());
}

} // namespace
