// The control combo box and the font boxes on a shown form, driven by the forms'
// test driver and the idle action update: following the focused editor, keeping it
// while the focus moves between the boxes, applying a choice and handing the focus
// back, the size lists of an outline and of a bitmap face, typed sizes and names,
// the arrow-key lock, a plain target and a freed one, and design time.
#include "ovfontcomboboxes.h"
#include "ovvclx_controlhelpers.h"

#include "ovvclx_controlform.h"
#include "ovvclx_hostedcontrols.h"
#include "ovvclx_testhelpers.h"

#include <Holdwell_CoPtr.h>
#include <kelmar/testing/TreePaths.h>
#include <knobwork_richedit.h>

#include <platform/vcl/vcl_classinfo.h>

#include <QFontDatabase>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TOvFontNameComboBox;
using orvBasePkg::TOvFontSizeComboBox;
using StringW = Textura::StringT<char16_t>;
using Items = std::vector<std::u16string>;

// A rich-text editor of the tests: the native rich edit, answering its rich-text
// interface for the control.
class TTestRichEdit : public orvBasePkg::TOvStandardControlBase
{
public:
    explicit TTestRichEdit(TComponent* owner) : TOvStandardControlBase(owner) {}
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TTestRichEdit", &TOvStandardControlBase::ClassInfo};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
    HRESULT QueryInterface_(REFIID iid, void** out) override
    {
        if (iid == uuidT<Knobwork::IRichTextControl>::uuid() && NativeControl())
            return NativeControl()->QueryInterface(iid, out);
        return TOvStandardControlBase::QueryInterface_(iid, out);
    }
    Holdwell::CoPtr<Knobwork::IFontProperties> SelectionFont()
    {
        Holdwell::CoPtr<Knobwork::IRichTextControl> rich;
        Holdwell::TryQueryInterface(rich, Holdwell::CoPtr<Knobwork::Control>(NativeControl(), true));
        return rich->GetSelectionFontProperties();
    }
    // The whole text selected, in the face and size.
    void SelectAllIn(const char16_t* face, int points)
    {
        auto* native = static_cast<Knobwork::RichEdit*>(NativeControl());
        native->SelectAll();
        SelectionFont()->SetName(face);
        SelectionFont()->SetSize(points);
    }

protected:
    void CreateControl() override
    {
        m_pControl = Holdwell::CoPtr<Knobwork::Control>(new Knobwork::RichEdit());
    }
};

// A size box that logs each filling of its list.
class TLoggingSizeBox : public TOvFontSizeComboBox
{
public:
    using TOvFontSizeComboBox::TOvFontSizeComboBox;
    void AppendItems() override
    {
        ++appended;
        TOvFontSizeComboBox::AppendItems();
    }
    int appended = 0;
};

Items ItemsOf(const orvBasePkg::TOvCustomComboBox* box)
{
    Items out;
    for (int i = 0; i < box->_GetItemCount(); ++i) {
        const StringW text = box->GetItemText(i);
        out.emplace_back(text.c_str() ? text.c_str() : u"", std::size_t(text.Length()));
    }
    return out;
}

std::u16string TextOf(const orvBasePkg::TOvControlBase* box)
{
    const StringW text = box->GetText();
    return {text.c_str() ? text.c_str() : u"", std::size_t(text.Length())};
}

class OvFontComboBoxesTest : public ControlFormTest
{
protected:
    void SetUp() override
    {
        ControlFormTest::SetUp();
        name_ = Place<TOvFontNameComboBox>("cboName", 5, 5, 150, 21);
        size_ = Place<TLoggingSizeBox>("cboSize", 160, 5, 60, 21);
        rich_ = Place<TTestRichEdit>("red", 5, 40, 200, 80);
        edit_ = Place<THostedEdit>("edt", 5, 130, 100, 21);
        rich_->SetText(u"Hallo Welt");
        rich_->SelectAllIn(u"Arial", 12);
        driver_->Focus("frm.red");
        driver_->RunUntilIdle();
    }
    std::u16string EditorFace() { return std::u16string(rich_->SelectionFont()->GetName().c_str()); }
    int EditorSize() { return rich_->SelectionFont()->GetSize(); }
    // The control of the focus window: the native window of a hosted control is a
    // child of the control's own.
    static TWinControl* FocusedControl()
    {
        TWinControl* control = nullptr;
        orvBasePkg::FindControlOfFocusWindow(platform::GetFocus(), control);
        return control;
    }

    TOvFontNameComboBox* name_ = nullptr;
    TLoggingSizeBox* size_ = nullptr;
    TTestRichEdit* rich_ = nullptr;
    THostedEdit* edit_ = nullptr;
};

TEST_F(OvFontComboBoxesTest, TheBoxesFollowTheFocusedEditorAndKeepItWhileTheFocusMovesBetweenThem)
{
    EXPECT_EQ(PalettePage(TOvFontNameComboBox::ClassInfo()), "orv RTF");
    EXPECT_EQ(PalettePage(TOvFontSizeComboBox::ClassInfo()), "orv RTF");
    EXPECT_EQ(name_->_GetStyle(), orvBasePkg::cbsDropDown);
    EXPECT_EQ(TextOf(name_), u"Arial");
    EXPECT_EQ(TextOf(size_), u"12");
    EXPECT_TRUE(name_->Enabled());
    EXPECT_TRUE(size_->Enabled());
    EXPECT_EQ(name_->GetTargetControl(), rich_);

    for (const char* box : {"frm.cboName", "frm.cboSize"}) {
        driver_->Click(box);
        driver_->RunUntilIdle();
        EXPECT_EQ(name_->GetTargetControl(), rich_) << box;
        EXPECT_EQ(size_->GetTargetControl(), rich_) << box;
    }

    // A plain edit is no rich-text target.
    driver_->Focus("frm.edt");
    driver_->RunUntilIdle();
    for (orvBasePkg::TOvControlComboBox* box : {static_cast<orvBasePkg::TOvControlComboBox*>(name_),
                                                static_cast<orvBasePkg::TOvControlComboBox*>(size_)}) {
        EXPECT_FALSE(box->Enabled());
        EXPECT_EQ(TextOf(box), u"");
        EXPECT_EQ(box->GetTargetControl(), edit_);
    }

    // The target lives on another owner than the boxes: freed, it is forgotten.
    TOwnedPtr<TForm> other = CreateOwned<TForm>(nullptr);
    TTestRichEdit* foreign = Create<TTestRichEdit>(other.get());
    foreign->SetName("redForeign");
    foreign->SetParent(form_.get());
    foreign->SetBounds(120, 130, 100, 40);
    driver_->RunUntilIdle();
    foreign->SetFocus();
    driver_->RunUntilIdle();
    ASSERT_EQ(size_->GetTargetControl(), foreign);
    foreign->Free();
    EXPECT_EQ(size_->GetTargetControl(), nullptr);
    EXPECT_EQ(name_->GetTargetControl(), nullptr);
}

TEST_F(OvFontComboBoxesTest, AChosenNameIsAppliedAndTheFocusGoesBackToTheEditor)
{
    name_->SetFocus();
    driver_->RunUntilIdle();
    name_->DropDown();
    driver_->RunUntilIdle();
    ASSERT_GT(name_->_GetItemCount(), 2);
    const StringW second = name_->GetItemText(1);
    // The open list's second row.
    auto& native = *static_cast<Knobwork::ComboBox*>(name_->NativeControl());
    const int height = native.GetItemHeight(0);
    platform::POINT at{10, height + height / 2};
    platform::ClientToScreen(native.GetListWindowHandle(), &at);
    WinTest::Click(at);
    driver_->RunUntilIdle();
    EXPECT_EQ(EditorFace(), std::u16string(second.c_str()));
    EXPECT_EQ(FocusedControl(), rich_);
}

TEST_F(OvFontComboBoxesTest, TheSizeListFollowsTheFace)
{
    // The bitmap face: two sizes of a face of the tests' own.
    for (const char* file : {"/kelmartestbitmap13.bdf", "/kelmartestbitmap16.bdf"})
        ASSERT_GE(QFontDatabase::addApplicationFont(
                      QString::fromStdString(KelmarTest::TreePath(std::string(KELMAR_TEST_DATA) + file))),
                  0)
            << file;
    struct Case
    {
        const char16_t* face; // null: an outline face of the machine, the first listed
        Items sizes;
    };
    const StringW outline = name_->GetItemText(0);
    const Case cases[] = {
        {nullptr,
         {u"8", u"9", u"10", u"11", u"12", u"14", u"16", u"18", u"20", u"22", u"24", u"26", u"28", u"36",
          u"48", u"72"}},
        // 13 and 16 pixels at 96 dpi, in points.
        {u"KelmarTestBitmap", {u"10", u"12"}},
        {u"NoSuchFaceAnywhere", {}},
    };
    for (const Case& c : cases) {
        const char16_t* face = c.face ? c.face : outline.c_str();
        rich_->SelectAllIn(face, 12);
        size_->RefreshItems();
        EXPECT_EQ(ItemsOf(size_), c.sizes)
            << std::string(face, face + std::char_traits<char16_t>::length(face));
    }
}

TEST_F(OvFontComboBoxesTest, TypedSizesAndNamesAreAppliedOnlyWhenValid)
{
    struct Case
    {
        const char* box;
        const char16_t* typed;
        int size;             // the editor's size afterwards
        const char16_t* face; // the editor's face afterwards; null: the first listed name of `typed`
    };
    const Case cases[] = {
        {"frm.cboSize", u"13", 13, u"Arial"},  {"frm.cboSize", u"0", 12, u"Arial"},
        {"frm.cboSize", u"-4", 12, u"Arial"},  {"frm.cboSize", u"zwölf", 12, u"Arial"},
        {"frm.cboName", u"Qqq", 12, u"Arial"}, {"frm.cboName", nullptr, 12, nullptr},
    };
    for (const Case& c : cases) {
        rich_->SelectAllIn(u"Arial", 12);
        driver_->Focus("frm.red");
        driver_->RunUntilIdle();
        StringW typed = c.typed ? StringW(c.typed) : name_->GetItemText(1).Left(3);
        std::u16string face = c.face ? c.face : u"";
        if (!c.face) {
            int first = -1;
            ASSERT_TRUE(name_->FindItemPartial(typed, first));
            face = name_->GetItemText(first).c_str();
        }
        auto& box = driver_->Find<orvBasePkg::TOvCustomComboBox>(c.box);
        box.SetFocus();
        driver_->RunUntilIdle();
        box._SetItemIndex(-1);
        box.SetText(u"");
        driver_->TypeText(std::u16string(typed.c_str()));
        driver_->Enter();
        driver_->RunUntilIdle();
        const std::string what = std::string(c.box) + " " + std::to_string(typed.Length());
        EXPECT_EQ(EditorSize(), c.size) << what;
        EXPECT_EQ(EditorFace(), face) << what;
        EXPECT_EQ(FocusedControl(), rich_) << what;
    }
}

TEST_F(OvFontComboBoxesTest, ArrowKeysHoldTheUpdatesBackUntilEscape)
{
    driver_->Focus("frm.cboSize");
    size_->appended = 0;
    driver_->PressKeys("Down");
    driver_->PressKeys("Down");
    EXPECT_EQ(size_->appended, 1);
    EXPECT_EQ(size_->InternalChangeLock.GetLockCount(), 1);
    driver_->Escape();
    driver_->RunUntilIdle();
    EXPECT_FALSE(size_->InternalChangeLock.IsLocked());
    EXPECT_EQ(FocusedControl(), rich_);
    EXPECT_EQ(TextOf(size_), u"12");
    EXPECT_EQ(EditorSize(), 12);
}

TEST_F(OvFontComboBoxesTest, AtDesignTimeEachBoxListsItsOwnName)
{
    struct TDesignedName : TOvFontNameComboBox
    {
        explicit TDesignedName(TComponent* owner) : TOvFontNameComboBox(owner) { SetDesigning(true); }
    };
    struct TDesignedSize : TOvFontSizeComboBox
    {
        explicit TDesignedSize(TComponent* owner) : TOvFontSizeComboBox(owner) { SetDesigning(true); }
    };
    orvBasePkg::TOvControlComboBox* boxes[] = {Create<TDesignedName>(form_.get()),
                                               Create<TDesignedSize>(form_.get())};
    const char* names[] = {"cboDesignedName", "cboDesignedSize"};
    for (int i = 0; i < 2; ++i) {
        boxes[i]->SetName(names[i]);
        boxes[i]->SetParent(form_.get());
        boxes[i]->RefreshItems();
        const std::string name = names[i];
        EXPECT_EQ(ItemsOf(boxes[i]), Items{std::u16string(name.begin(), name.end())});
        EXPECT_EQ(boxes[i]->_GetItemIndex(), 0);
    }
}

} // namespace
} // namespace OvVclxTest
