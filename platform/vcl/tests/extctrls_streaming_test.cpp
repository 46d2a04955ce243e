// The extended controls through a text form file: written, read back into a new form
// and written again byte for byte.
#include "graphics_test_util.h"
#include "vcl_test_classes.h"
#include <platform/vcl/extctrls.h>
#include <platform/vcl/vcl_forms.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using VclGraphicsTest::Filled;
using VclGraphicsTest::ReadForm;
using VclGraphicsTest::ThroughText;
using VclGraphicsTest::WrittenForm;
using VclTest::Str;

// The root's text form file, and the binary form read back from that text.
std::string WrittenText(TComponent* root, std::string* binary = nullptr)
{
    std::string text;
    // The form is written as binary, turned into text and parsed back into binary. What the caller
    // receives in *binary is therefore the parsed form, so reading it also tests the text.
    const std::string back = ThroughText(WrittenForm(root), &text);
    if (binary)
        *binary = back;
    return text;
}

// Registers the classes a form reader has to find by name, and takes them out again after each
// test so that the registry is left without them. Both lists must name the same classes.
class ExtStreamingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClasses({TImage::ClassInfo(), TRadioGroup::ClassInfo(), TSplitter::ClassInfo()});
    }
    void TearDown() override
    {
        for (TClass c : {TImage::ClassInfo(), TRadioGroup::ClassInfo(), TSplitter::ClassInfo()})
            UnRegisterClass(c);
    }
};

TEST_F(ExtStreamingTest, PictureDataRadioItemsAndSplitterReadBackAndWriteBackByteForByte)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    TForm* form = CreateNew<TForm>(owner.get());
    // The names are more than decoration: the controls are looked up by name after reading.
    form->SetName("Form1");
    form->SetColor(clBtnFace);

    auto* image = Create<TImage>(form);
    image->SetName("Image1");
    image->SetParent(form);
    // The image is given no bounds; with AutoSize on, its size comes from the 32 x 32 picture, and
    // that is what the checks on the read copy expect.
    image->SetAutoSize(true);
    image->SetTransparent(true);
    TOwnedPtr<TBitmap> bitmap = Filled(32, 32, clFuchsia);
    bitmap->Canvas()->Brush()->SetColor(clBlue);
    // Leaves a fuchsia border two pixels wide. (2, 2) is the first blue pixel, so the later check
    // there notices a picture shifted right or down by even one pixel.
    bitmap->Canvas()->FillRect(TRect{2, 2, 30, 30});
    image->Picture()->SetGraphic(bitmap.get());

    auto* group = Create<TRadioGroup>(form);
    group->SetName("RadioGroup1");
    group->SetParent(form);
    group->SetBounds(40, 0, 185, 105);
    for (const char* item : {"a", "b", "c"})
        group->Items()->Add(item);
    // Set after the items, because index 1 means the second button and there is none until the
    // items are added.
    group->SetItemIndex(1);

    auto* splitter = Create<TSplitter>(form);
    splitter->SetName("Splitter1");
    splitter->SetParent(form);
    // This and the next two values differ from the VCL's defaults. A property at its default is
    // left out of the form, and its round trip would then prove nothing.
    splitter->SetMinSize(45);
    splitter->SetAutoSnap(false);
    splitter->SetResizeStyle(rsUpdate);

    std::string binary;
    const std::string text = WrittenText(form, &binary);
    EXPECT_NE(text.find("Picture.Data = {"), std::string::npos) << text;
    EXPECT_NE(text.find("Items.Strings = ("), std::string::npos) << text;
    EXPECT_NE(text.find("ItemIndex = 1"), std::string::npos) << text;
    EXPECT_NE(text.find("ResizeStyle = rsUpdate"), std::string::npos) << text;
    // The defaults go without saying.
    EXPECT_EQ(text.find("Beveled"), std::string::npos) << text;

    // A separate owner, since in the VCL names must be unique within one owner and both forms come
    // to be called Form1.
    TOwnedPtr<TComponent> owner2 = CreateOwned<TComponent>(nullptr);
    TForm* read = CreateNew<TForm>(owner2.get());
    ReadForm(binary, read);
    // The cast gives null both for a missing component and for one of the wrong class, so the
    // assertions below cover the two cases before anything is used.
    auto* image2 = dynamic_cast<TImage*>(read->FindComponent("Image1"));
    auto* group2 = dynamic_cast<TRadioGroup*>(read->FindComponent("RadioGroup1"));
    auto* splitter2 = dynamic_cast<TSplitter*>(read->FindComponent("Splitter1"));
    ASSERT_NE(image2, nullptr);
    ASSERT_NE(group2, nullptr);
    ASSERT_NE(splitter2, nullptr);

    EXPECT_EQ(image2->Width(), 32);
    EXPECT_EQ(image2->Height(), 32);
    EXPECT_TRUE(image2->Transparent());
    TGraphic* g = image2->Picture()->Graphic();
    auto* bitmap2 = dynamic_cast<TBitmap*>(g);
    ASSERT_NE(bitmap2, nullptr);
    EXPECT_EQ(bitmap2->Canvas()->Pixels(0, 0), clFuchsia);
    EXPECT_EQ(bitmap2->Canvas()->Pixels(31, 31), clFuchsia);
    EXPECT_EQ(bitmap2->Canvas()->Pixels(2, 2), clBlue);

    ASSERT_EQ(group2->ButtonCount(), 3);
    EXPECT_EQ(group2->ItemIndex(), 1);
    // The buttons are not set one by one in this test; their checked state has to follow from the
    // ItemIndex read back.
    EXPECT_FALSE(group2->Buttons(0)->Checked());
    EXPECT_TRUE(group2->Buttons(1)->Checked());
    EXPECT_EQ(Str(group2->Buttons(1)->Caption()), "b");

    EXPECT_EQ(splitter2->MinSize(), 45);
    EXPECT_FALSE(splitter2->AutoSnap());
    EXPECT_EQ(splitter2->ResizeStyle(), rsUpdate);

    // Compares the complete text, so properties without a check of their own, and the order in
    // which they are written, are covered as well.
    EXPECT_EQ(WrittenText(read), text);
}

} // namespace
