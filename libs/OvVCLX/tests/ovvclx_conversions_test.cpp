// The shift-state and font-style conversions and the nested component names.
#include "ovvclx_controlhelpers.h"

#include <platform/vcl/vcl_component.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using namespace orvBasePkg;

TEST(ShiftStateConversions, SpecialKeysAndMouseFlags)
{
    struct Row
    {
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
    EXPECT_EQ(ShiftStateToKeyStateMasksForMouseMessages({ssAlt, ssDouble, ssCtrl}), 0x08u);
    EXPECT_EQ(ShiftStateToKeyStateMasksForMouseMessages({ssRight, ssMiddle}), 0x12u);

    // Every special-key value survives the way through a shift state, and agrees with
    // the native controls' conversion of the same mouse flags.
    for (std::uint16_t keys = 0; keys <= 0x7F; ++keys)
        EXPECT_EQ(ShiftStateToSpecialKey(SpecialKeyToShiftState(keys)), keys) << keys;
    for (unsigned flags = 0; flags <= 0x1F; ++flags)
        EXPECT_EQ(ShiftStateToSpecialKey(KeyStateMasksForMouseMessagesToShiftState(flags)),
                  Knobwork::WParamToSpecialKey(flags))
            << flags;
}

TEST(FontStyleConversions, AttributesOfTheSameOrdinal)
{
    const TFontStyle styles[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    for (int a = 0; a < 4; ++a) {
        TFontStyle style = a == 0 ? fsStrikeOut : fsBold;
        EXPECT_TRUE(FontAttributeToFontStyle(Knobwork::FontAttributeEnum(a), style));
        EXPECT_EQ(style, styles[a]);
        EXPECT_EQ(FontStyleToFontAttribute(styles[a]), Knobwork::FontAttributeEnum(a));
    }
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

} // namespace
