// The static text on a shown form: its defaults and what the form file keeps, the
// alignment and layout mappings with their assertions, the margins, the default
// caption, the auto-size orientation, a rename and its background.
#include "ovstatictext.h"

#include "ovvclx_controlform.h"
#include "ovvclx_testcomponents.h"
#include "ovvclx_testhelpers.h"

#include <kelmar/testing/Raised.h>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TOvStaticText;
using Native = Knobwork::StaticText;

// Works on real controls: Place gives a text its name and bounds, and NativeOf reaches the widget
// underneath, so a test can compare what a setter did on both sides.
class OvStaticTextTest : public ControlFormTest
{
protected:
    // The cast is unchecked, so it holds only for a text whose native control exists and is a
    // Knobwork static text.
    Native& NativeOf(TOvStaticText* text) { return *static_cast<Native*>(text->NativeControl()); }
};

TEST_F(OvStaticTextTest, ANewStaticTextHasItsDefaultsAndStoresNoneOfThem)
{
    auto* text = Place<TOvStaticText>("lbl", 10, 10, 80, 21);
    // The placed text got its height of 21 from the call, so the default height is read from a
    // second text that is given no bounds here.
    auto* fresh = Create<TOvStaticText>(form_.get());
    EXPECT_EQ(fresh->Height(), 21);
    EXPECT_EQ(text->_GetAlignment(), taLeftJustify);
    EXPECT_EQ(text->_GetLayout(), tlCenter);
    EXPECT_EQ((std::vector<int>{text->_GetLeftMargin(), text->_GetTopMargin(), text->_GetRightMargin(),
                                text->_GetBottomMargin()}),
              (std::vector<int>{0, 0, 0, 0}));
    EXPECT_FALSE(text->_GetWordWrap());
    EXPECT_TRUE(text->ParentColor());
    EXPECT_FALSE(text->_GetShowBorder());
    EXPECT_EQ(PalettePage(TOvStaticText::ClassInfo()), "orv Std");

    const std::string written = WrittenText(text);
    // The two spaces before the name and the " =" after it make a hit a whole property name at the
    // start of an indented line, not a part of a longer name or of a value.
    for (const char* name : {"Alignment", "Layout", "LeftMargin", "WordWrap", "ShowBorder", "ParentColor"})
        EXPECT_EQ(written.find(std::string("  ") + name + " ="), std::string::npos) << name << " in\n"
                                                                                    << written;
}

TEST_F(OvStaticTextTest, AlignmentAndLayoutMapOntoTheNativeValuesAndRefuseOthers)
{
    auto* text = Place<TOvStaticText>("lbl", 10, 10, 80, 21);
    struct Case
    {
        TAlignment alignment;
        Native::HorzAlignmentEnum horz;
        TTextLayout layout;
        Native::VertAlignmentEnum vert;
    };
    const Case cases[] = {
        {taLeftJustify, Native::haLeft, tlTop, Native::vaTop},
        {taCenter, Native::haCenter, tlCenter, Native::vaCenter},
        {taRightJustify, Native::haRight, tlBottom, Native::vaBottom},
    };
    // Three rows use each alignment and each layout once. The two are set together but read back
    // one by one, so a mix-up between them shows up as a wrong native value.
    for (const Case& c : cases) {
        text->_SetAlignment(c.alignment);
        text->_SetLayout(c.layout);
        EXPECT_EQ(NativeOf(text).GetHorzAlignment(), c.horz);
        EXPECT_EQ(NativeOf(text).GetVertAlignment(), c.vert);
        EXPECT_EQ(text->_GetAlignment(), c.alignment);
        EXPECT_EQ(text->_GetLayout(), c.layout);
    }

    // Neither value is the last of its enumeration, the one the assertions compare with. If a
    // refused 5 were stored, or taken as taRightJustify or tlBottom, the two checks at the end of
    // the test would see it.
    text->_SetAlignment(taCenter);
    text->_SetLayout(tlTop);
    // TAlignment(5) lies outside the three mapped values. The raised text must hold both the
    // failed condition and the name of the source file.
    std::string raised = KelmarTest::RaisedText([&] { text->_SetAlignment(TAlignment(5)); });
    EXPECT_EQ(KelmarTest::AssertedCondition(raised), "value == taRightJustify");
    EXPECT_NE(raised.find("ovstatictext"), std::string::npos) << raised;
    raised = KelmarTest::RaisedText([&] { text->_SetLayout(TTextLayout(5)); });
    EXPECT_EQ(KelmarTest::AssertedCondition(raised), "value == tlBottom");
    EXPECT_EQ(text->_GetAlignment(), taCenter);
    EXPECT_EQ(text->_GetLayout(), tlTop);
}

TEST_F(OvStaticTextTest, MarginsAreNeverNegative)
{
    auto* text = Place<TOvStaticText>("lbl", 10, 10, 80, 21);
    // The margins start at 3, so the zeros after -5 can come only from that call and not from the
    // defaults, which are 0 as well.
    text->SetAllMargins(3);
    EXPECT_EQ(text->_GetBottomMargin(), 3);
    text->SetAllMargins(-5);
    EXPECT_EQ((std::vector<int>{text->_GetLeftMargin(), text->_GetTopMargin(), text->_GetRightMargin(),
                                text->_GetBottomMargin()}),
              (std::vector<int>{0, 0, 0, 0}));
}

// Give answers through its reference parameter: what it assigns to caption is the default that the
// text compares with and shows.
struct DefaultCaption : TObject
{
    void Give(TObject*, Textura::StringT<char16_t>& caption) { caption = u"Untitled"; }
};

TEST_F(OvStaticTextTest, ACaptionEqualToTheDefaultCaptionIsNotStored)
{
    auto* text = Place<TOvStaticText>("lbl", 10, 10, 80, 21);
    DefaultCaption source;
    text->OnGetDefaultCaption = {&source, &DefaultCaption::Give};
    struct Case
    {
        const char16_t* caption;
        bool stored;
    };
    // "Untitled" equals what the handler gives and must leave no Caption line in the form text;
    // "Titel" differs and must be written.
    for (const Case& c : {Case{u"Untitled", false}, Case{u"Titel", true}}) {
        text->_SetCaption(c.caption);
        const std::string written = WrittenText(text);
        EXPECT_EQ(written.find("  Caption =") != std::string::npos, c.stored) << written;
    }
    // An empty caption shows the default one.
    text->_SetCaption(u"");
    EXPECT_EQ(text->_GetCaption(), Vcl::WideString(u"Untitled"));
    text->OnGetDefaultCaption = {}; // the form outlives the handler's object
}

TEST_F(OvStaticTextTest, OnlyASideAlignedTextSizesAcross)
{
    auto* text = Place<TOvStaticText>("lbl", 10, 10, 80, 21);
    struct Case
    {
        TAlign align;
        int orientation;
    };
    // The side alignments come first, so the rows with 0 also prove that the orientation is taken
    // back: alLeft leaves orHorizontal behind, and alTop has to clear it.
    const Case cases[] = {
        {alRight, Native::orHorizontal}, {alLeft, Native::orHorizontal}, {alTop, 0}, {alNone, 0}};
    for (const Case& c : cases) {
        text->SetAlign(c.align);
        EXPECT_EQ(int(NativeOf(text).GetAutoSizeOrientation()), c.orientation) << int(c.align);
    }
}

TEST_F(OvStaticTextTest, TheCaptionFollowsARenameWhileItShowsTheName)
{
    auto* text = Place<TOvStaticText>("StaticText1", 0, 0, 150, 21);
    // Only a side-aligned text sizes across, so without alLeft the width would not follow the
    // caption and the comparison of widths below would mean nothing.
    text->SetAlign(alLeft);
    text->_SetAutoSize(true);
    driver_->RunUntilIdle();
    ASSERT_EQ(text->_GetCaption(), Vcl::WideString(u"StaticText1"));
    // Read after the idle run, so it is the width fitted to "StaticText1" and not the 150 given to
    // Place.
    const int before = text->Width();

    // The caption still equals the old name, so it goes along with the new one. "lblName" has 7
    // characters against 11, hence the smaller width.
    text->SetName("lblName");
    driver_->RunUntilIdle();
    EXPECT_EQ(text->_GetCaption(), Vcl::WideString(u"lblName"));
    EXPECT_LT(text->Width(), before);

    // From here the caption differs from the name, which ends the link: the next rename must leave
    // "Other" alone.
    text->_SetCaption(u"Other");
    text->SetName("lblOther");
    EXPECT_EQ(text->_GetCaption(), Vcl::WideString(u"Other"));
}

TEST_F(OvStaticTextTest, TheBackgroundIsTheControlsColour)
{
    auto* text = Place<TOvStaticText>("lbl", 10, 10, 80, 21);
    // Without a caption no glyph can cover the two probed points, which lie near opposite corners
    // of the 80 x 21 control.
    text->_SetCaption(u"");
    text->SetColor(clRed);
    driver_->RunUntilIdle();
    // The picture's pixels are 0x00RRGGBB, whereas a TColor keeps red in its lowest byte, so clRed
    // reads as 0x00FF0000 here.
    EXPECT_EQ(NativePixel(text, 2, 2), 0x00FF0000u);
    EXPECT_EQ(NativePixel(text, 70, 15), 0x00FF0000u);
    text->_SetCaption(u"Wide caption");
    EXPECT_EQ(NativePixel(text, 78, 1), 0x00FF0000u); // behind the text, right of it
}

} // namespace
} // namespace OvVclxTest
