// The standard controls read from a text form file and written back.
#include "graphics_test_util.h"
#include "stdctrls_fixture.h"
#include "vcl_test_classes.h"

namespace {

using namespace Vcl;
using VclGraphicsTest::Bytes;
using VclGraphicsTest::DataBytes;
using VclTest::Raised;
using VclTest::Str;

// The root of the form file: its published handlers record what they hear.
class TStdForm : public TCustomForm
{
public:
    explicit TStdForm(TComponent* owner) : TCustomForm(owner) {}
    static TClass ClassInfo()
    {
        // Ties the handler names written in a form file to the member functions. A handler that a
        // form file names needs an entry here for the reader to find it.
        static constexpr TMethodInfo kMethods[] = {
            Method<&TStdForm::EditChange>("EditChange"),
            Method<&TStdForm::CheckClick>("CheckClick"),
        };
        static constexpr TClassInfo kClass = {
            "TStdForm", &TCustomForm::ClassInfo, &ComponentFactory<TStdForm>, nullptr, {}, {}, {}, kMethods};
        return &kClass;
    }
    // Gives the class information of the actual object, through which the streaming code reaches
    // the method table above.
    TClass ClassType() const override { return ClassInfo(); }
    std::vector<std::string> heard;
    void EditChange(TObject*) { heard.push_back("EditChange"); }
    void CheckClick(TObject*) { heard.push_back("CheckClick"); }
};

// A form read from a text, with the owner that ends it.
struct TLoaded
{
    // Owns the form; the plain pointer beside it is valid only as long as this owner lives.
    TOwnedPtr<TComponent> owner;
    TStdForm* form;
    TStdForm* operator->() const { return form; }
    TStdForm* get() const { return form; }
};

// Reads the text into a new form made without a form file of its own; a failure
// frees the form with whatever was read into it (the sanitizer's leak check sees to
// it that nothing stays).
TLoaded Load(const std::string& text)
{
    // The length is passed along, so the text is taken by its size and not up to a first zero
    // byte.
    TStringStream input(AnsiString(text.c_str(), int(text.size())));
    TMemoryStream binary;
    ObjectTextToBinary(&input, &binary);
    // The conversion leaves the stream at its end, and reading has to start at the first byte.
    binary.SetPosition(0);
    // The owner exists before the form does, so an exception from the reading below unwinds
    // through it and frees the form.
    TLoaded loaded{CreateOwned<TComponent>(nullptr), nullptr};
    loaded.form = CreateNew<TStdForm>(loaded.owner.get());
    binary.ReadComponent(loaded.form);
    return loaded;
}

// The reverse of Load: the component is written in binary form, the stream is rewound, and the
// result is converted to text.
std::string WrittenText(TComponent* root)
{
    TMemoryStream binary;
    binary.WriteComponent(root);
    binary.SetPosition(0);
    TMemoryStream text;
    ObjectBinaryToText(&binary, &text);
    return Bytes(text);
}

class StdStreamingTest : public testing::Test
{
protected:
    // The reader creates components by class name, so the standard controls and the form class
    // must be registered before a test loads anything. TearDown undoes this in reverse order,
    // leaving the registry to the next test as it was.
    void SetUp() override
    {
        RegisterStdControls();
        RegisterClass(TStdForm::ClassInfo());
    }
    void TearDown() override
    {
        UnRegisterClass(TStdForm::ClassInfo());
        UnRegisterStdControls();
    }
};

// Returns null, with a recorded failure, both when the name is missing and when the component is
// of another class. The failure does not end the test by itself.
template <class T>
T* Find(TComponent* root, const char* name)
{
    auto* c = dynamic_cast<T*>(root->FindComponent(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

TEST_F(StdStreamingTest, EachClassIsMadeByNameAtItsOwnSizeAndTabStop)
{
    struct Case
    {
        const char* name;
        int width, height;
        bool tabStop;
    };
    const Case cases[] = {
        {"TLabel", 65, 17, false},
        {"TEdit", 121, 21, true},
        {"TMemo", 185, 89, true},
        {"TButton", 75, 25, true},
        {"TCheckBox", 97, 17, true},
        {"TRadioButton", 113, 17, false},
        {"TListBox", 121, 97, true},
        {"TComboBox", 145, 21, true},
        {"TScrollBar", 121, platform::GetSystemMetrics(platform::SM_CYHSCROLL), true},
        {"TGroupBox", 185, 105, false},
    };
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    for (const Case& c : cases) {
        // Goes through the registry by name, as a form reader does, instead of calling a
        // constructor; a class left out of the registration fails here.
        TClass cls = GetClass(c.name);
        ASSERT_NE(cls, nullptr) << c.name;
        auto* control = dynamic_cast<TControl*>(cls->CreateComponent(owner.get()));
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->Width(), c.width) << c.name;
        EXPECT_EQ(control->Height(), c.height) << c.name;
        // A label is a control without a window, so this cast gives null and the check below
        // counts it as having no tab stop.
        auto* windowed = dynamic_cast<TWinControl*>(control);
        EXPECT_EQ(windowed && windowed->TabStop(), c.tabStop) << c.name;
    }
}

TEST_F(StdStreamingTest, AFormFileReadsEveryValueAndWritesBackByteForByte)
{
    const std::string text = DataBytes("std_controls.dfm");
    TLoaded form = Load(text);
    // The file sets texts and states that have handlers attached, yet loading them must not look
    // like a user's change.
    EXPECT_TRUE(form->heard.empty()); // neither OnChange nor OnClick while loading

    auto* label = Find<TLabel>(form.get(), "lblUser");
    auto* edit = Find<TEdit>(form.get(), "edtPassword");
    EXPECT_EQ(Str(label->Caption()), "Ben&utzername:");
    // The label refers to the edit by name in the file; once loading is done it must hold the very
    // same object.
    EXPECT_EQ(label->FocusControl(), edit);
    EXPECT_EQ(edit->PasswordChar(), '*');
    EXPECT_EQ(Str(edit->Font()->Name()), "Courier New");
    EXPECT_EQ(edit->Font()->Height(), -12);
    EXPECT_TRUE(edit->OnChange);
    auto* memo = Find<TMemo>(form.get(), "memNotes");
    EXPECT_EQ(memo->Lines()->Count(), 3);
    EXPECT_EQ(Str(memo->Lines()->Strings(2)), "drei");
    auto* ok = Find<TButton>(form.get(), "btnOk");
    EXPECT_TRUE(ok->Default());
    EXPECT_EQ(ok->ModalResult(), 1);
    // The caption is narrow text with one byte for the capital A umlaut, and the ampersand of the
    // access key stays part of it.
    EXPECT_EQ(Str(Find<TButton>(form.get(), "btnChange")->Caption()), "\xC4&ndern");
    auto* check = Find<TCheckBox>(form.get(), "chkAll");
    EXPECT_EQ(check->State(), cbGrayed);
    EXPECT_TRUE(check->AllowGrayed());
    EXPECT_TRUE(Find<TRadioButton>(form.get(), "rbA")->Checked());
    EXPECT_FALSE(Find<TRadioButton>(form.get(), "rbB")->Checked());
    auto* group = Find<TGroupBox>(form.get(), "grpMore");
    // The third radio button sits inside the group box, which shows that nesting in the file
    // becomes the parent and not just the owner.
    EXPECT_EQ(Find<TRadioButton>(form.get(), "rbC")->Parent(), group);
    auto* list = Find<TListBox>(form.get(), "lstRows");
    EXPECT_EQ(list->Style(), lbOwnerDrawVariable);
    EXPECT_TRUE(list->MultiSelect());
    EXPECT_EQ(list->Items()->Count(), 2);
    auto* combo = Find<TComboBox>(form.get(), "cboChoice");
    EXPECT_EQ(combo->Style(), TComboBoxStyle::csDropDownList);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(Str(combo->Text()), "zwei");
    auto* bar = Find<TScrollBar>(form.get(), "sbVert");
    EXPECT_EQ(bar->Kind(), sbVertical);
    EXPECT_EQ(bar->Max(), 50);
    EXPECT_EQ(bar->Position(), 20);
    EXPECT_EQ(bar->Width(), 17);

    // Equality to the byte also covers property order, omitted defaults, indentation and line
    // ends, so the data file has to be laid out just as the writer does it.
    EXPECT_EQ(WrittenText(form.get()), text);

    // The German letter reaches the window as UTF-16 and comes back.
    auto* change = Find<TButton>(form.get(), "btnChange");
    // The caption was read before the form had a window; creating the handles now passes it on to
    // the button's window.
    form->HandleNeeded();
    // Seven characters and the terminating zero fit into the sixteen.
    char16_t caption[16] = {};
    platform::GetWindowTextW(change->Handle(), caption, 16);
    EXPECT_EQ(std::u16string(caption), u"\u00C4&ndern");
    EXPECT_EQ(Str(change->Caption()), "\xC4&ndern");
}

TEST_F(StdStreamingTest, AComboBoxsTextIsItsChosenItemWithoutATextLine)
{
    std::string text = DataBytes("std_controls.dfm");
    const std::string line = "    Text = 'zwei'\r\n";
    const auto at = text.find(line);
    // Should the data file change so that the line is no longer there, the test stops instead of
    // erasing at an invalid position.
    ASSERT_NE(at, std::string::npos);
    // The line goes with its indentation and its line end, so the rest is still a well-formed
    // file. The text then has to come from the item index, 1, which selects "zwei".
    text.erase(at, line.size());
    TLoaded form = Load(text);
    EXPECT_EQ(Str(Find<TComboBox>(form.get(), "cboChoice")->Text()), "zwei");
}

TEST_F(StdStreamingTest, AMisspelledPropertyFailsWithItsLine)
{
    std::string text = DataBytes("std_controls.dfm");
    const std::string line = "    Style = lbOwnerDrawVariable\r\n";
    const auto at = text.find(line);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, line.size(), "    Stlye = lbStandard\r\n");
    const int lineNo = int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n')) + 1;
    EXPECT_EQ(Raised([&] { Load(text); }),
              "EReadError: Error reading lstRows.Stlye: Property Stlye does not exist on line " +
                  std::to_string(lineNo));
}

} // namespace
