// The edit and the memo: their defaults and sizes, what a form file keeps of them,
// the memo's scroll bars, word wrap and in-place flag, their registration and the
// pictures of the palette and the actions.
#include "ovedits_fixture.h"
#include "ovedits_scene.h"
#include "ovvclx_testcomponents.h"

#include <kelmar/testing/TreePaths.h>

#include <platform/resources.h>
#include <platform/vcl/vcl_bitmap.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TOvEdit;
using orvBasePkg::TOvEditBase;
using orvBasePkg::TOvMemo;

// GetWindowLongW returns a signed value; the cast lets the style be tested bit by bit against the
// unsigned WS_ constants.
std::uint32_t StyleOf(platform::HWND wnd)
{
    return std::uint32_t(platform::GetWindowLongW(wnd, platform::GWL_STYLE));
}

// The space before the name keeps a property from being found at the end of a longer one: "Color"
// matches neither "ParentColor = " nor "Font.Color = ".
bool Writes(TComponent* c, const std::string& property)
{
    return WrittenText(c).find("\n  " + property + " = ") != std::string::npos ||
           WrittenText(c).find(" " + property + " = ") != std::string::npos;
}

// A memo that counts the paint messages of its own window.
class TPaintCountingMemo : public TOvMemo
{
public:
    using TOvMemo::TOvMemo;
    // Links the class name, the parent's ClassInfo and the factory; ClassType returns the same
    // record, so an instance reports this class and not TOvMemo.
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TPaintCountingMemo", &TOvMemo::ClassInfo,
                                              &ComponentFactory<TPaintCountingMemo>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == platform::WM_PAINT)
            ++paints;
        // The message must still reach the memo: a window that leaves WM_PAINT unhandled keeps its
        // update region and is sent the message again and again.
        TOvMemo::Dispatch(message);
    }
    // Public so that a test can set it back to 0 before each step and read the paints of that step
    // alone.
    int paints = 0;
};

using EditTest = EditFormTest;

TEST_F(EditTest, ANewEditIs100By21AndSizesItselfToItsFont)
{
    EXPECT_TRUE(edit->_GetAutoSize());
    // A second edit is made because the fixture's own one has already been given bounds; this one
    // still has the size from its constructor.
    TOvEdit* fresh = Create<TOvEdit>(form);
    EXPECT_EQ(fresh->Width(), 100);
    EXPECT_EQ(fresh->Height(), 21);
    EXPECT_TRUE(fresh->_GetAutoSize());

    // Sized to the font: a taller font makes a taller edit, and a height asked for
    // is the font's again.
    edit->SetParentFont(false);
    // A negative font height is the character height without the internal leading, so -20 is
    // clearly taller than the default font and must push the edit above 21.
    edit->Font()->SetHeight(-20);
    d.RunUntilIdle();
    const int grown = edit->Height();
    EXPECT_GT(grown, 21);
    // While the edit sizes itself, the 60 asked for is dropped and the height stays at the one the
    // font gave.
    edit->SetHeight(60);
    EXPECT_EQ(edit->Height(), grown);

    // Not sized automatically, the height keeps the native edit's lower bound: the
    // text height and the two edges.
    edit->_SetAutoSize(false);
    // With -11 the text is 13 high and the top and bottom edges add 2 * 2, so the 5 asked for
    // below is raised to 13 + 4 = 17.
    edit->Font()->SetHeight(-11);
    const int edges = 2 * platform::GetSystemMetrics(platform::SM_CYEDGE);
    const int textHeight = edit->NativeControl()->GetFontHeight();
    EXPECT_EQ(textHeight, 13);
    edit->SetHeight(5);
    EXPECT_EQ(edit->Height(), textHeight + edges);
    EXPECT_EQ(edit->Height(), 17);
}

// Both scroll bars are automatic, so their presence is read from the style bits of the native
// window after the loop has settled, not from the properties.
TEST_F(EditTest, ANewMemoIs150By150WrapsWordsAndShowsScrollBarsWhenTheTextOverflows)
{
    TOvMemo* fresh = Create<TOvMemo>(form);
    EXPECT_EQ(fresh->Width(), 150);
    EXPECT_EQ(fresh->Height(), 150);
    EXPECT_FALSE(fresh->_GetAutoSize());
    EXPECT_TRUE(fresh->_GetWordWrap());
    EXPECT_EQ(fresh->_GetShowHorzScrollBar(), Knobwork::ssbAuto);
    EXPECT_EQ(fresh->_GetShowVertScrollBar(), Knobwork::ssbAuto);

    struct Case
    {
        int lines;
        bool vertical;
    };
    // Two lines fit in the memo's 150 pixels; thirty would need 180 even at 6 pixels a line, so
    // the vertical bar must appear. Going from few to many lines on the same memo also shows that
    // the bar is added later, when the text grows.
    for (const Case& k : {Case{2, false}, Case{30, true}}) {
        std::u16string text;
        // The line break goes before each line but the first, so there is no empty last line: 2
        // gives "line\r\nline".
        for (int i = 0; i < k.lines; ++i)
            text += (i ? u"\r\n" : u"") + std::u16string(u"line");
        memo->SetText(WideString(text.c_str()));
        d.RunUntilIdle();
        EXPECT_EQ((StyleOf(memo->GetControlWindowHandle()) & platform::WS_VSCROLL) != 0, k.vertical)
            << k.lines;
    }

    // One word of 80 letters without a space is wider than the memo. Unwrapped it needs the
    // horizontal bar; wrapped it is broken inside the word and the bar must go again, which is why
    // false comes before true.
    memo->SetText(WideString(std::u16string(80, u'w').c_str()));
    for (bool wrap : {false, true}) {
        memo->_SetWordWrap(wrap);
        d.RunUntilIdle();
        EXPECT_EQ((StyleOf(memo->GetControlWindowHandle()) & platform::WS_HSCROLL) != 0, !wrap) << wrap;
    }
}

TEST_F(EditTest, AFormFileKeepsOnlyWhatDiffersFromTheDefaults)
{
    // Both classes are registered before anything is read back, since a form text names its
    // classes and the reader has to find them by that name.
    orvBasePkg::Ovedit::Register();
    orvBasePkg::Ovmemo::Register();
    struct Case
    {
        TOvEditBase* control;
        // Properties still at their defaults, which the written text must therefore leave out.
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {edit, {"Color", "ParentColor", "ReadOnly", "ShowBorder", "Text", "AutoSize"}},
        {memo, {"WordWrap", "ShowVertScrollBar", "ShowHorzScrollBar", "AutoSize", "ReadOnlyControlColor"}},
    };
    for (const Case& k : cases) {
        const std::string text = WrittenText(k.control);
        SCOPED_TRACE(text);
        for (const std::string& property : k.absent)
            EXPECT_FALSE(Writes(k.control, property)) << property;
        // What the text leaves out comes back from the constructor of the new component. Equal
        // values below therefore show that nothing was omitted that differs from a default.
        TOwnedPtr<TComponent> back(ReadForm(nullptr, text));
        auto* read = dynamic_cast<orvBasePkg::TOvEditBase*>(back.get());
        // An ASSERT, since the lines after it dereference the pointer.
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Color(), k.control->Color());
        EXPECT_EQ(read->ParentColor(), k.control->ParentColor());
        EXPECT_EQ(read->_GetReadOnly(), k.control->_GetReadOnly());
        EXPECT_EQ(read->_GetShowBorder(), k.control->_GetShowBorder());
        EXPECT_EQ(read->_GetAutoSize(), k.control->_GetAutoSize());
        EXPECT_EQ(read->GetText(), k.control->GetText());
        EXPECT_EQ(read->_GetShowVertScrollBar(), k.control->_GetShowVertScrollBar());
    }
    // The other direction: word wrap is on by default, so switching it off must be written and
    // must survive the reading.
    memo->_SetWordWrap(false);
    memo->SetText(u"kept");
    EXPECT_TRUE(Writes(memo, "WordWrap"));
    TOwnedPtr<TComponent> back(ReadForm(nullptr, WrittenText(memo)));
    auto* read = dynamic_cast<TOvMemo*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->_GetWordWrap());
    EXPECT_EQ(read->GetText(), WideString(u"kept"));
}

TEST_F(EditTest, TheInplaceFlagRepaintsOnAChangeOnly)
{
    TPaintCountingMemo* counting = Place<TPaintCountingMemo>("P", 220, 60);
    // Lets the first paint of the newly placed memo pass, so that it is not counted in the first
    // step.
    d.RunUntilIdle();
    struct Step
    {
        bool value;
        int paints;
    };
    // The steps build on each other from the initial false: false to false gives 0 paints, to true
    // 1, true again 0, back to false 1.
    for (const Step& s : {Step{false, 0}, Step{true, 1}, Step{true, 0}, Step{false, 1}}) {
        counting->paints = 0;
        counting->_SetInplaceEdit(s.value);
        d.RunUntilIdle();
        EXPECT_EQ(counting->InplaceEdit(), s.value);
        EXPECT_EQ(counting->paints, s.paints) << s.value;
    }
}

TEST(OvEditRegistration, BothClassesAreOnThePageOrvStdWithTheirPictures)
{
    orvBasePkg::Ovedit::Register();
    orvBasePkg::Ovmemo::Register();
    std::vector<std::string> onPage;
    // Looks for presence and not for a count, because Register is also called by another test and
    // may run more than once in one process.
    for (const TPaletteEntry& entry : GetPaletteEntries())
        if (entry.Page == AnsiString("orv Std"))
            onPage.emplace_back(entry.Class->Name);
    EXPECT_NE(std::find(onPage.begin(), onPage.end(), "TOvEdit"), onPage.end());
    EXPECT_NE(std::find(onPage.begin(), onPage.end(), "TOvMemo"), onPage.end());

    // The pictures are looked up in the module that holds the Register function, found from its
    // address, so the test does not depend on whether the library is linked into the test program
    // or loaded beside it.
    const platform::HMODULE module =
        platform::ModuleFromAddress(reinterpret_cast<const void*>(&orvBasePkg::Ovedit::Register));
    struct Case
    {
        const char* name;
        int size;
    };
    for (const Case& k : {Case{"TOVEDIT", 24}, Case{"TOVMEMO", 24}}) {
        TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
        bitmap->LoadFromResourceName(module, k.name);
        EXPECT_EQ(bitmap->Width(), k.size) << k.name;
        EXPECT_EQ(bitmap->Height(), k.size) << k.name;
    }
    for (std::uint32_t id : {1005u, 1006u, 1007u, 1008u, 1009u, 1010u}) {
        TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
        bitmap->LoadFromResourceID(module, id);
        EXPECT_EQ(bitmap->Width(), 16) << id;
        EXPECT_EQ(bitmap->Height(), 16) << id;
        // The top-left corner is the transparent magenta of every picture.
        EXPECT_EQ(bitmap->Canvas()->Pixels(0, 0), TColor(0xFF00FF)) << id;
    }
}

} // namespace
} // namespace OvVclxTest

namespace OvVclxTest {
namespace {

TEST(EditsSceneOffscreen, TheComposedSceneShowsTheFramesBackgroundsAndScrollBar)
{
    // Declared before the scene and so destroyed after it: the driver is still there while the
    // scene's components are freed.
    Vcl::Testing::FormDriver driver;
    TCustomForm* sceneForm = nullptr;
    // The scene owns the form, which comes back through the pointer argument; sceneForm is valid
    // only as long as this owner lives.
    TOwnedPtr<TComponent> scene = OvEditsScene::Make(&sceneForm);
    driver.RunUntilIdle();
    Vcl::Testing::Picture picture = Vcl::Testing::OffscreenPicture(sceneForm->Handle());
    // The size is asserted first, since the following checks work on the pixels on the assumption
    // that the picture has the scene's dimensions.
    ASSERT_EQ(picture.width, OvEditsScene::kWidth);
    ASSERT_EQ(picture.height, OvEditsScene::kHeight);
    // Runs before the comparison and works on the same pixels, so the order matters: the text is
    // judged here and the stored picture covers the rest. An empty string means that nothing was
    // found wrong.
    EXPECT_EQ(OvEditsScene::CheckAndClearText(picture.pixels), "");
    EXPECT_TRUE(
        Vcl::Testing::ComparePicture(picture, KelmarTest::TreePath(KELMAR_TEST_DATA "/edits_scene.png")));
}

} // namespace
} // namespace OvVclxTest
