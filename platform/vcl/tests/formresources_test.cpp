// Reading the form files compiled into the test program (tests/forms), class by class.
#include "vcl_test_classes.h"

#include <platform/resources.h>
#include <platform/vcl/classes.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vcl;
using VclTest::Raised;
using VclTest::Str;
using VclTest::TTestButton;
using VclTest::TTestForm;

// The chain TResForm (a file) -> TResFormMid (none) -> TResForm2 (a file), and
// classes with no file, with a broken one and with a binary one.
#define KELMAR_RES_CLASS(NAME, PARENT)                                                                       \
    class NAME : public PARENT                                                                               \
    {                                                                                                        \
    public:                                                                                                  \
        explicit NAME(TComponent* owner) : PARENT(owner) {}                                                  \
        static TClass ClassInfo()                                                                            \
        {                                                                                                    \
            static constexpr TClassInfo kClass = {#NAME, &PARENT::ClassInfo, &ComponentFactory<NAME>};       \
            return &kClass;                                                                                  \
        }                                                                                                    \
        TClass ClassType() const override { return ClassInfo(); }                                            \
    };
// Each class names its parent's ClassInfo in its own record, and that link forms the chain the
// tests walk. A parent must therefore be declared before its descendants.
KELMAR_RES_CLASS(TResForm, TTestForm)
KELMAR_RES_CLASS(TResFormMid, TResForm)
KELMAR_RES_CLASS(TResForm2, TResFormMid)
KELMAR_RES_CLASS(TResNoFile, TTestForm)
KELMAR_RES_CLASS(TResBroken, TTestForm)
KELMAR_RES_CLASS(TResBinary, TTestForm)
#undef KELMAR_RES_CLASS

std::vector<std::string> Children(TComponent* root)
{
    // Gives one string per owned component, in the owner's order, as name, quoted caption and
    // width: "btnOk 'OK' 75". The cast is unchecked, so the root may own nothing but TTestButton
    // objects.
    std::vector<std::string> names;
    for (int i = 0; i < root->ComponentCount(); ++i) {
        auto* button = static_cast<TTestButton*>(root->Components(i));
        names.push_back(Str(button->Name()) + " '" + Str(AnsiString(button->Caption())) + "' " +
                        std::to_string(button->Width()));
    }
    return names;
}

class FormResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The form files name their buttons' class as text, so the class has to be registered
        // before a file is read.
        RegisterClasses({TTestButton::ClassInfo()});
        // The log is shared by the tests, so lines from an earlier one must not remain.
        VclTest::Log().clear();
    }
};

TEST_F(FormResourcesTest, EachClassOfTheChainReadsItsOwnFileMostBasicFirst)
{
    struct Case
    {
        TClass cls;
        bool read;
        std::vector<std::string> children;
    };
    // For TResForm2 two files are read, yet btnOk is listed once: the second file changes the
    // button that the first one made, and only btnMore is added.
    const Case cases[] = {
        {TResForm::ClassInfo(), true, {"btnOk 'OK' 75"}},
        // TResFormMid has no file of its own and is skipped; the derived file's values win.
        {TResFormMid::ClassInfo(), true, {"btnOk 'OK' 75"}},
        {TResForm2::ClassInfo(), true, {"btnOk 'Fine' 75", "btnMore '' 60"}},
        {TResNoFile::ClassInfo(), false, {}},
        // The root ancestor's own file is never looked for.
        {TTestForm::ClassInfo(), false, {}},
    };
    for (const Case& c : cases) {
        // A fresh owner for each row frees that row's form at the end of the pass.
        TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
        auto* form = static_cast<TTestForm*>(c.cls->CreateComponent(owner));
        // The second argument is the ancestor where the search stops, and the result tells whether
        // a file was read. Passing TTestForm as both form class and ancestor thus gives false.
        EXPECT_EQ(InitInheritedComponent(form, TTestForm::ClassInfo()), c.read) << c.cls->Name;
        EXPECT_EQ(Children(form), c.children) << c.cls->Name;
        if (c.read) {
            // The form's btnOk field must point to the very button that was read. This is an
            // ASSERT because the click below dereferences the field; a failure ends the test, with
            // the later rows not run.
            ASSERT_EQ(form->btnOk, form->FindComponent("btnOk")) << c.cls->Name;
            // Cleared so that the comparison sees this click alone; its line shows that the event
            // named in the file was bound to the form's method.
            VclTest::Log().clear();
            form->btnOk->Click();
            EXPECT_EQ(VclTest::Log(), std::vector<std::string>{"btnOkClick from btnOk"}) << c.cls->Name;
        }
    }
}

TEST_F(FormResourcesTest, AReaderErrorKeepsItsLineAndLeavesNoComponentBehind)
{
    TOwnedPtr<TResBroken> form = CreateOwned<TResBroken>(nullptr);
    // The message names btnOk, so the error arises within that button's properties. The checks
    // below then require that the half-read button is gone from the form and that the field no
    // longer points to it.
    EXPECT_EQ(Raised([&] { InitInheritedComponent(form, TTestForm::ClassInfo()); }),
              "EReadError: Error reading btnOk.Bogus: Property Bogus does not exist on line 7");
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(form->btnOk, nullptr);
}

TEST_F(FormResourcesTest, AFileInTheBinaryFormIsReadAsItIs)
{
    // Made from text at run time, once. It is static because kData keeps a bare pointer into its
    // bytes, and the static registration refers to kData; a local string would leave both
    // dangling.
    static const std::string binary = [] {
        TStringStream text("object ResBinary: TResBinary\r\n"
                           "  object btnOk: TTestButton\r\n"
                           "    Width = 33\r\n"
                           "  end\r\n"
                           "end\r\n");
        TMemoryStream out;
        ObjectTextToBinary(&text, &out);
        return std::string(static_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size()));
    }();
    // Checks the binary format's signature first, so that text can't be registered by mistake and
    // make the test pass without covering the binary path.
    ASSERT_EQ(binary.substr(0, 4), "TPF0");
    // The resource is named after the class in lower case: "tresbinary" for TResBinary.
    static const platform::ResourceData kData[] = {
        {0, platform::RT_RCDATA, binary.data(), binary.size(), u"tresbinary"}};
    // A static registration lies in the test program, the module of TResBinary's record.
    static const platform::ResourceRegistration kRegistration(nullptr, 0, kData, 1, platform::kLangIdNeutral);
    TOwnedPtr<TResBinary> form = CreateOwned<TResBinary>(nullptr);
    EXPECT_TRUE(InitInheritedComponent(form, TTestForm::ClassInfo()));
    // The text sets no Caption, hence the empty quotes; 33 is the Width it gives.
    EXPECT_EQ(Children(form), std::vector<std::string>{"btnOk '' 33"});
}

} // namespace
