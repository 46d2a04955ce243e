// The control base and the standard control base over the two hosted controls of the
// tests: the inner control's colours (as pixels), text colour, sizes, design state,
// the message answers and what a control without an inner control answers.
#include "ovvclx_hosted_scene.h"
#include "ovvclx_hostedcontrols.h"
#include "ovvclx_testcomponents.h"

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/WindowPixels.h>

#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_forms.h>
#include <platform/vcl/vcl_typinfo.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using Lines = std::vector<std::string>;

// Hosts the controls under test on a visible 400 by 300 form and reads back what their inner
// native windows show. Tests normally get a parented control from Make and force its window with
// HandleNeeded. Those that need a state from before the parent or the window is there call Create
// and SetParent themselves. The form owns the controls, so the tests never free them.
class ControlBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form->SetBounds(0, 0, 400, 300);
        form->Show();
    }
    template <class T = THostedEdit>
    T* Make()
    {
        T* c = Create<T>(form.get());
        c->SetParent(form.get());
        return c;
    }
    static std::string Written(TComponent* c) { return WrittenText(c); }
    // The centre pixel of the native window's client area, once painted.
    static std::uint32_t CentrePixel(orvBasePkg::TOvStandardControlBase* c)
    {
        // UpdateWindow has the pending paint done at once, so the pixels read below are current. A
        // client rectangle starts at 0, 0, so right and bottom are its width and height; for 80 by
        // 30 the index is 15 * 80 + 40 = 1240.
        const platform::HWND wnd = c->GetControlWindowHandle();
        platform::UpdateWindow(wnd);
        platform::RECT r;
        platform::GetClientRect(wnd, &r);
        const std::vector<std::uint32_t> pixels = KelmarTest::WindowPixels(wnd);
        return pixels[std::size_t(r.bottom / 2) * std::size_t(r.right) + std::size_t(r.right / 2)];
    }
    static std::uint32_t TextColorOf(orvBasePkg::TOvStandardControlBase* c)
    {
        // This value keeps the COLORREF byte order, so it is compared with the constants directly,
        // without Rgb.
        return std::uint32_t(c->NativeControl()->GetTextColor().ToRGB());
    }

    TOwnedPtr<TCustomForm> form = CreateOwned<TCustomForm>(nullptr);
};

// These are COLORREFs with red in the low byte. White, silver, the button face and black have
// three equal channels and read the same in both orders; yellow has to go through Rgb before it is
// compared with a pixel.
constexpr std::uint32_t kWhite = 0xFFFFFF, kSilver = 0xC0C0C0, kBtnFace = 0xF0F0F0, kYellow = 0x00FFFF,
                        kRed = 0x0000FF, kBlack = 0;

// 0x00RRGGBB as WindowPixels reads them, from a COLORREF (0x00BBGGRR).
std::uint32_t Rgb(std::uint32_t colorRef)
{
    // Red and blue trade places and green stays: yellow 0x00FFFF becomes 0xFFFF00.
    return ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF);
}

TEST_F(ControlBaseTest, TheInnerBackgroundFollowsEnabledReadOnlyAndColourAsPixels)
{
    THostedLabel* c = Make<THostedLabel>();
    c->SetBounds(10, 10, 80, 30);
    c->HandleNeeded();
    struct Step
    {
        const char* what;
        void (*apply)(THostedLabel*);
        std::uint32_t expected;
    };
    // The steps build on each other and their order matters. Disabled wins over read-only, and
    // read-only wins over the control's own colour. Yellow set during read-only therefore stays
    // hidden until read-only ends, and the aqua read-only colour does not show on an editable
    // control.
    const Step steps[] = {
        {"enabled, editable", [](THostedLabel*) {}, kWhite},
        {"read-only", [](THostedLabel* l) { l->_SetReadOnly(true); }, kSilver},
        {"disabled", [](THostedLabel* l) { l->SetEnabled(false); }, kBtnFace},
        {"enabled again, still read-only", [](THostedLabel* l) { l->SetEnabled(true); }, kSilver},
        {"yellow while read-only", [](THostedLabel* l) { l->SetColor(clYellow); }, kSilver},
        {"read-only ends", [](THostedLabel* l) { l->_SetReadOnly(false); }, Rgb(kYellow)},
        {"read-only colour aqua, not read-only", [](THostedLabel* l) { l->_SetReadOnlyControlColor(clAqua); },
         Rgb(kYellow)},
    };
    for (const Step& s : steps) {
        s.apply(c);
        // The inner control has a window of its own, so both are invalidated; otherwise
        // UpdateWindow could find nothing to paint and leave the old pixels standing.
        c->Invalidate();
        platform::InvalidateRect(c->GetControlWindowHandle(), nullptr, true);
        EXPECT_EQ(CentrePixel(c), s.expected) << s.what;
    }
    // The changed read-only colour is stored, the default one is not.
    EXPECT_NE(Written(c).find("ReadOnlyControlColor = clAqua"), std::string::npos);
    // A second, untouched control is needed here, since the first no longer has its default
    // read-only colour.
    THostedLabel* plain = Make<THostedLabel>();
    EXPECT_EQ(Written(plain).find("ReadOnlyControlColor"), std::string::npos);
}

TEST_F(ControlBaseTest, TheTextColourIsBlackWhenMadeReadOnlyOrDisabledAndTheFontsOtherwise)
{
    struct Case
    {
        const char* what;
        bool readOnly;
        bool enabled;
        std::uint32_t expected;
    };
    for (const Case& k : {Case{"enabled, editable", false, true, kRed}, Case{"read-only", true, true, kBlack},
                          Case{"disabled", false, false, kBlack}}) {
        // Make would set the parent at once; here the read-only and enabled states are set before
        // there is one.
        THostedEdit* c = Create<THostedEdit>(form.get());
        c->Font()->SetColor(clRed);
        // With ParentFont off, SetParent does not replace the red font with the form's.
        c->SetParentFont(false);
        c->_SetReadOnly(k.readOnly);
        c->SetEnabled(k.enabled);
        c->SetParent(form.get());
        c->Font()->SetColor(clRed); // a font change sets the text colour by the state now
        EXPECT_EQ(TextColorOf(c), k.expected) << k.what;
        c->HandleNeeded();
        // RecreateWnd drops the window and HandleNeeded makes sure there is a new one. The text
        // colour must survive that, not only a font change.
        c->RecreateWnd();
        c->HandleNeeded();
        EXPECT_EQ(TextColorOf(c), k.expected) << k.what << ", after a new window";
    }
}

TEST_F(ControlBaseTest, TheNativeWindowTakesTheClientRectangleOnceTheControlHasAWindow)
{
    for (const TFormBorderStyle border : {bsNone, bsSingle}) {
        THostedEdit* c = Create<THostedEdit>(form.get());
        c->_SetBorderStyle(border);
        // Taken before SetBounds, so that the checks below show the native control did not follow
        // the new bounds while there was no window.
        const int width = c->NativeControl()->GetWidth(), height = c->NativeControl()->GetHeight();
        c->SetBounds(5, 5, 120, 40);
        EXPECT_FALSE(c->HandleAllocated());
        EXPECT_EQ(c->NativeControl()->GetWidth(), width) << "nothing before the window";
        EXPECT_EQ(c->NativeControl()->GetHeight(), height) << "nothing before the window";
        c->SetParent(form.get());
        c->HandleNeeded();
        c->SetBounds(5, 5, 200, 30);
        platform::RECT r;
        platform::GetWindowRect(c->GetControlWindowHandle(), &r);
        // A single border takes 2 pixels on each side, so 200 by 30 leaves 196 by 26 for the
        // native window.
        const int inset = border == bsSingle ? 4 : 0;
        EXPECT_EQ(r.right - r.left, 200 - inset);
        EXPECT_EQ(r.bottom - r.top, 30 - inset);
        // The position is converted to the outer control's client coordinates. There 0, 0 is right
        // for both border styles, since the border lies outside the client area.
        platform::POINT origin{r.left, r.top};
        platform::ScreenToClient(c->Handle(), &origin);
        EXPECT_EQ(origin.x, 0);
        EXPECT_EQ(origin.y, 0);
    }
}

TEST_F(ControlBaseTest, WithoutANativeControlTheOperationsAnswerEmptyOrStop)
{
    TEmptyHostedEdit* c = Make<TEmptyHostedEdit>();
    EXPECT_TRUE(c->ControlIsEmpty());
    EXPECT_EQ(c->GetControlWindowHandle(), nullptr);
    EXPECT_FALSE(c->IsControlHandleAllocated());
    c->HandleNeeded();
    // Without an inner control the focus answer is the inherited one, checked before and after
    // SetFocus.
    EXPECT_EQ(c->Focused(), c->TWinControl::Focused());
    c->SetFocus();
    EXPECT_TRUE(c->Focused());
    EXPECT_EQ(c->Focused(), c->TWinControl::Focused());
    // Comparing the text of the failed condition shows which check stopped the call; any other
    // exception would give a different text. The two calls after the loop stop at conditions of
    // their own.
    for (const auto& raise : std::vector<std::function<void()>>{
             [&] { c->GetText(); }, [&] { c->SetText(u"x"); }, [&] { c->GetControlColor(); }})
        EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(raise)), "!m_pControl.IsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { c->ApplyColorToControl(); })),
              "!ControlIsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { c->PostMessage(0, 0, 0); })),
              "IsControlHandleAllocated()");
    // The message handlers skip the missing control.
    c->SetColor(clYellow);
    c->SetEnabled(false);
    c->Font()->SetSize(12);
}

TEST_F(ControlBaseTest, InDesignModeTheNativeControlIsDesigningBeforeTheFirstColour)
{
    struct TDesignedEdit : THostedEdit
    {
        // The flag is set after the THostedEdit constructor has run, and the first colour must
        // still come later than that, which the marked log line below proves.
        explicit TDesignedEdit(TComponent* owner) : THostedEdit(owner) { SetDesigning(true); }
        // The class record names the parent class and the factory, and ClassType returns it, so
        // the local class has a record of its own.
        static TClass ClassInfo()
        {
            static constexpr TClassInfo kClass = {"TDesignedEdit", &THostedEdit::ClassInfo,
                                                  &ComponentFactory<TDesignedEdit>};
            return &kClass;
        }
        TClass ClassType() const override { return ClassInfo(); }
    };
    TDesignedEdit* designed = Create<TDesignedEdit>(form.get());
    // The size is asserted first because the next lines index the log.
    ASSERT_GE(designed->Log.size(), 2u);
    EXPECT_EQ(designed->Log[0], "CreateControl");
    EXPECT_EQ(designed->Log[1], "ApplyColor designing");
    EXPECT_TRUE(designed->NativeControl()->GetDesigning());
    // The same control outside design mode logs the colour without the mark, so the mark does come
    // from the design state.
    THostedEdit* plain = Create<THostedEdit>(form.get());
    EXPECT_EQ(plain->Log[1], "ApplyColor");
}

// The answer is whether a word was found, also for a word at the very start (where
// the native control's answer, the word's position, is 0).
TEST_F(ControlBaseTest, GetCurrentWordAnswersWhetherTheNativeControlFoundAWord)
{
    THostedEdit* c = Make();
    c->HandleNeeded();
    struct Case
    {
        const char16_t* text;
        int caret;
        bool found;
        const char16_t* word;
    };
    // In "alpha beta" the second word starts at 6, so caret 8 lies inside it. Caret 0 finds
    // "alpha" at position 0, which must not be taken for "not found". Two blanks hold no word.
    for (const Case& k : {Case{u"alpha beta", 8, true, u"beta"}, Case{u"alpha beta", 0, true, u"alpha"},
                          Case{u"  ", 1, false, u""}}) {
        c->SetText(k.text);
        c->NativeEdit()->SetSelStart(k.caret);
        // The old content makes sure that a failed search empties the word and does not leave it
        // as it was.
        Vcl::WideString word(u"stale");
        EXPECT_EQ(c->GetCurrentWord(word), k.found) << k.caret;
        EXPECT_EQ(word, Vcl::WideString(k.word)) << k.caret;
    }
}

TEST_F(ControlBaseTest, ShowBorderAdjustsTheSizeOnlyOnAChange)
{
    THostedEdit* c = Make();
    // Derives from TObject because the event binds an object together with one of its methods.
    struct Counter : TObject
    {
        int adjusts = 0;
        void Adjust(TObject*) { ++adjusts; }
    } counter;
    c->OnAdjustSize = TNotifyEvent(&counter, &Counter::Adjust);
    // The border is on by default, so setting it to true again is no change and must not adjust
    // the size.
    ASSERT_TRUE(c->_GetShowBorder());
    c->_SetShowBorder(true);
    EXPECT_EQ(counter.adjusts, 0);
    c->_SetShowBorder(false); // the native control's own adjustment may come on top
    EXPECT_GE(counter.adjusts, 1);
    EXPECT_FALSE(c->NativeControl()->GetShowBorder());
}

// Form files and scripts bind the control base's own OnEnter and OnExit.
TEST_F(ControlBaseTest, TheClassRecordsPublishTheBasesOwnFocusEvents)
{
    namespace P = orvBasePkg::ControlBaseProps;
    for (const TPropInfo* own : {&P::OnEnter, &P::OnExit}) {
        // The lookup is by name, and comparing the getters shows that the record found is the
        // base's own and not one of the same name from another class.
        const TPropInfo* found = GetPropInfo(THostedEdit::ClassInfo(), own->Name);
        ASSERT_NE(found, nullptr) << own->Name;
        EXPECT_EQ(found->Get, own->Get) << own->Name;
    }
    EXPECT_NE(GetPropInfo(THostedEdit::ClassInfo(), "ReadOnlyControlColor"), nullptr);
}

TEST_F(ControlBaseTest, TheMessagesOfTheBaseAnswerForTheInnerControl)
{
    THostedEdit* c = Make();
    // The arrow keys are wanted in both rounds; Tab is wanted only while WantTabs is set.
    for (const bool wantTabs : {false, true}) {
        c->WantTabs = wantTabs;
        const LRESULT code = c->Perform(platform::WM_GETDLGCODE, 0, 0);
        EXPECT_NE(code & platform::DLGC_WANTARROWS, 0);
        EXPECT_EQ((code & platform::DLGC_WANTTAB) != 0, wantTabs);
    }
    // Answering 1 to WM_ERASEBKGND tells Windows that the background needs no further erasing.
    EXPECT_EQ(c->Perform(platform::WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(c->Perform(platform::WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(c->Font()->Handle()));
}

// The screenshot scene composed without X (its capture under X runs with label xvfb).
TEST(HostedSceneOffscreen, TheComposedSceneShowsTheColoursFramesAndTexts)
{
    Vcl::Testing::FormDriver driver;
    TCustomForm* sceneForm = nullptr;
    // scene has to stay alive as long as sceneForm is used, since the form pointer handed out here
    // carries no ownership.
    TOwnedPtr<TComponent> scene = OvVclxScene::Make(&sceneForm);
    // Messages still waiting are handled first, so that the picture shows the finished scene.
    driver.RunUntilIdle();
    Vcl::Testing::Picture picture = Vcl::Testing::OffscreenPicture(sceneForm->Handle());
    // The sizes are asserted before the pixels are examined, as the later checks rely on the
    // scene's dimensions.
    ASSERT_EQ(picture.width, OvVclxScene::kWidth);
    ASSERT_EQ(picture.height, OvVclxScene::kHeight);
    // Runs before the comparison below, which then sees the pixels as this call leaves them. An
    // empty answer means that no complaint was found.
    EXPECT_EQ(OvVclxScene::CheckAndClearText(picture.pixels), "");
    EXPECT_TRUE(
        Vcl::Testing::ComparePicture(picture, KelmarTest::TreePath(KELMAR_TEST_DATA "/hosted_scene.png")));
}

} // namespace
} // namespace OvVclxTest
