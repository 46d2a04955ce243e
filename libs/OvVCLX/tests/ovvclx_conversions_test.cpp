// The shift-state and font-style conversions, the nested component names and the
// control a splitter resizes.
#include "ovvclx_controlhelpers.h"

#include <platform/vcl/vcl_component.h>
#include <platform/vcl/vcl_controls.h>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

using namespace Vcl;
using namespace orvBasePkg;

// The two number formats use different bits for the same keys, so the tests check each against
// fixed values first and then against one another over their whole range.
TEST(ShiftStateConversions, SpecialKeysAndMouseFlags)
{
    struct Row
    {
        // The rows fix the bits between them: Alt 0x01, Shift 0x02, Ctrl 0x04, Left 0x08, Middle
        // 0x10, Right 0x20, Double 0x40. 0x112 loses its ninth bit and reads as 0x12, Shift and
        // Middle; 0x80 stands for no state.
        std::uint16_t keys;
        TShiftState state;
    };
    // Special keys to a shift state: only the low eight bits are read.
    const Row toState[] = {
        {0x12, {ssShift, ssMiddle}},
        {0x112, {ssShift, ssMiddle}},
        {0x7F, {ssAlt, ssShift, ssCtrl, ssLeft, ssMiddle, ssRight, ssDouble}},
        {0x80, {}},
        {0x41, {ssAlt, ssDouble}},
    };
    for (const Row& r : toState)
        EXPECT_EQ(SpecialKeyToShiftState(r.keys).Bits(), r.state.Bits()) << std::hex << r.keys;
    EXPECT_EQ(ShiftStateToSpecialKey({ssMiddle, ssRight}), 0x30);
    EXPECT_EQ(ShiftStateToSpecialKey({ssAlt, ssCtrl}), 0x05);

    // Mouse-message flags: Alt and Double have none and are dropped both ways.
    EXPECT_EQ(KeyStateMasksForMouseMessagesToShiftState(platform::MK_LBUTTON | platform::MK_SHIFT).Bits(),
              TShiftState({ssLeft, ssShift}).Bits());
    EXPECT_EQ(KeyStateMasksForMouseMessagesToShiftState(0x1F).Bits(),
              TShiftState({ssLeft, ssRight, ssShift, ssCtrl, ssMiddle}).Bits());
    // Ctrl alone is left, as 0x08.
    EXPECT_EQ(ShiftStateToKeyStateMasksForMouseMessages({ssAlt, ssDouble, ssCtrl}), 0x08u);
    // Right 0x02 and Middle 0x10. As special keys the same 0x12 would mean Shift and Middle, so
    // the two formats must not be mixed up.
    EXPECT_EQ(ShiftStateToKeyStateMasksForMouseMessages({ssRight, ssMiddle}), 0x12u);

    // Every special-key value survives the way through a shift state, and agrees with
    // the native controls' conversion of the same mouse flags.
    for (std::uint16_t keys = 0; keys <= 0x7F; ++keys)
        EXPECT_EQ(ShiftStateToSpecialKey(SpecialKeyToShiftState(keys)), keys) << keys;
    // 0 to 0x1F covers all 32 combinations of the five mouse-message flags.
    for (unsigned flags = 0; flags <= 0x1F; ++flags)
        EXPECT_EQ(ShiftStateToSpecialKey(KeyStateMasksForMouseMessagesToShiftState(flags)),
                  Knobwork::WParamToSpecialKey(flags))
            << flags;
}

TEST(FontStyleConversions, AttributesOfTheSameOrdinal)
{
    const TFontStyle styles[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    for (int a = 0; a < 4; ++a) {
        // Starts with a style other than the expected one, so a conversion that reports success
        // without writing its result is caught.
        TFontStyle style = a == 0 ? fsStrikeOut : fsBold;
        EXPECT_TRUE(FontAttributeToFontStyle(Knobwork::FontAttributeEnum(a), style));
        EXPECT_EQ(style, styles[a]);
        EXPECT_EQ(FontStyleToFontAttribute(styles[a]), Knobwork::FontAttributeEnum(a));
    }
    // Just above, below and far above the range 0 to 3. The conversion answers false and leaves
    // the caller's style as it was.
    for (int a : {4, -1, 99}) {
        TFontStyle style = fsItalic;
        EXPECT_FALSE(FontAttributeToFontStyle(Knobwork::FontAttributeEnum(a), style)) << a;
        EXPECT_EQ(style, fsItalic) << a;
    }

    const Knobwork::FontAttributeSet set = FontStylesToFontAttributes({fsUnderline, fsBold});
    EXPECT_EQ(set.GetCount(), 2);
    EXPECT_TRUE(set.Contains(Knobwork::fntBold));
    EXPECT_TRUE(set.Contains(Knobwork::fntUnderline));
    EXPECT_EQ(FontStylesToFontAttributes({}).GetCount(), 0);
}

TEST(NestedComponentNames, OwnersBelowTheRoot)
{
    TOwnedPtr<TComponent> form = CreateOwned<TComponent>(nullptr);
    form->SetName("Form1");
    // Names follow ownership: Form1 owns Frame1, which owns edtName. Stray has no part in this
    // chain.
    TComponent* frame = Create<TComponent>(form.get());
    frame->SetName("Frame1");
    TComponent* edit = Create<TComponent>(frame);
    edit->SetName("edtName");
    TOwnedPtr<TComponent> stray = CreateOwned<TComponent>(nullptr);
    stray->SetName("Stray");

    struct Row
    {
        TComponent* root;
        TComponent* component;
        const char16_t* name;
    };
    // The name is gathered from the component up through its owners and stops below the root,
    // which is not named itself. From Form1 the edit is Frame1->edtName, from Frame1 just edtName.
    // The root itself and null both give an empty name.
    const Row rows[] = {
        {form.get(), edit, u"Frame1->edtName"},
        {frame, edit, u"edtName"},
        {form.get(), frame, u"Frame1"},
        {form.get(), form.get(), u""},
        {form.get(), nullptr, u""},
        // A root that is not an owner: the whole chain.
        {stray.get(), edit, u"Form1->Frame1->edtName"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Textura::ToStdString(GetNestedComponentName(r.root, r.component)), std::u16string(r.name));
}

// One bare control class serves as form, panel and splitter, as the search goes by alignment and
// position and not by a special splitter class.
class TBox : public TCustomControl
{
public:
    explicit TBox(TComponent* owner) : TCustomControl(owner) {}
};

TEST(SplitterDependentControls, TheSiblingBeyondTheSplittersSide)
{
    // Placed by hand (the parent aligns nothing), each panel created before the
    // splitters, so that a splitter's own edge never comes first.
    TOwnedPtr<TBox> form = CreateOwned<TBox>(nullptr);
    form->SetBounds(0, 0, 400, 200);
    // Otherwise setting an alignment would let the parent move the controls away from the
    // coordinates given here.
    form->DisableAlign();
    const auto make = [&](TAlign align, int x, int y, int w, int h) {
        TBox* c = Create<TBox>(form.get());
        c->SetParent(form.get());
        c->SetAlign(align);
        c->SetBounds(x, y, w, h);
        return c;
    };
    // Covers x from 0 to 99. The left splitter starts at 100, so the pixel just beyond its side,
    // 99, lies in this panel.
    TBox* left = make(alLeft, 0, 0, 100, 200);
    TBox* top = make(alTop, 103, 0, 297, 50);
    // Starts at 303, where the right splitter (300, 3 wide) ends. The bottom panel at 153 meets
    // its splitter at 150 in the same way.
    TBox* right = make(alRight, 303, 60, 97, 100);
    TBox* bottom = make(alBottom, 103, 153, 100, 47);
    TBox* leftSplitter = make(alLeft, 100, 0, 3, 200);
    TBox* topSplitter = make(alTop, 103, 50, 297, 3);
    TBox* rightSplitter = make(alRight, 300, 60, 3, 100);
    TBox* bottomSplitter = make(alBottom, 103, 150, 100, 3);

    struct Row
    {
        const char* name;
        std::function<void()> arrange;
        TBox* splitter;
        // Null means that the search must answer false and also clear the control passed in.
        TControl* found;
    };
    const Row rows[] = {
        {"left", [] {}, leftSplitter, left},
        {"top", [] {}, topSplitter, top},
        {"right", [] {}, rightSplitter, right},
        {"bottom", [] {}, bottomSplitter, bottom},
        {"hidden", [&] { left->SetVisible(false); }, leftSplitter, nullptr},
        {"disabled", [&] { left->SetEnabled(false); }, leftSplitter, nullptr},
        {"zero width at 99", [&] { left->SetBounds(99, 0, 0, 200); }, leftSplitter, left},
        // Widened towards the left it reaches 99; aligned right it is widened away.
        {"zero width at 100", [&] { left->SetBounds(100, 0, 0, 200); }, leftSplitter, left},
        {"zero width at 100, aligned right",
         [&] {
             // The panel lies at 100 with no width. Widened by its right alignment it grows away
             // from 99, so nothing is found there.
             left->SetBounds(100, 0, 0, 200);
             left->SetAlign(alRight);
         },
         leftSplitter, nullptr},
        {"zero height above the top splitter", [&] { top->SetBounds(103, 50, 297, 0); }, topSplitter, top},
        {"client", [&] { leftSplitter->SetAlign(alClient); }, leftSplitter, nullptr},
    };
    for (const Row& r : rows) {
        r.arrange();
        // Starts with a control that no row expects, so that a search without a result has to
        // write null itself.
        TControl* found = form.get();
        EXPECT_EQ(FindSplitterDependentControl(r.splitter, found), r.found != nullptr) << r.name;
        EXPECT_EQ(found, r.found) << r.name;
        // Back to the layout above.
        for (auto [c, align, x, y, w, h] : {std::tuple{left, alLeft, 0, 0, 100, 200},
                                            {top, alTop, 103, 0, 297, 50},
                                            {leftSplitter, alLeft, 100, 0, 3, 200}}) {
            // Left, top and the left splitter are the ones the rows rearrange. They are reset in
            // every respect, whatever the row changed, so the rows do not depend on their order.
            c->SetAlign(align);
            c->SetBounds(x, y, w, h);
            c->SetVisible(true);
            c->SetEnabled(true);
        }
    }
}

} // namespace
