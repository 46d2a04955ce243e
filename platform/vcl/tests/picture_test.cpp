// Icons and pictures: the icon file and its first image, shared icons, and what a
// picture and a glyph write into a form file and read back.
#include "graphics_test_util.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Hex.h>

#include <gtest/gtest.h>

#include <cstring>

namespace VclGraphicsTest {
namespace {

using KelmarTest::BytesFromHex;

// Takes the integer's four bytes as they lie in memory, which is low byte first on the
// little-endian machines Windows runs on. The explicit length keeps the zero bytes: 70 gives 46 00
// 00 00.
std::string LE32(std::uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// icon8.ico's first image: 8 x 8, red, green and blue along the diagonals, its four
// corners transparent.
std::uint32_t IconPixel(int x, int y, std::uint32_t background)
{
    // The corners are transparent, so the caller passes in the colour that should show through.
    // Elsewhere the sum of the coordinates picks the colour: (1, 0) gives 1, green, and (3, 4)
    // gives 7 % 3 = 1, green again.
    if ((x == 0 || x == 7) && (y == 0 || y == 7))
        return background;
    static constexpr std::uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    return kColours[(x + y) % 3];
}

TEST(IconTest, TheFirstImageIsDrawnAndTheFileKept)
{
    const std::string file = DataBytes("icon8.ico");
    TOwnedPtr<TIcon> icon = CreateOwned<TIcon>();
    TMemoryStream in;
    Fill(in, file);
    icon->LoadFromStream(&in);
    EXPECT_EQ(icon->Width(), 8);
    EXPECT_EQ(icon->Height(), 8);
    EXPECT_TRUE(icon->Transparent());
    // Larger than the icon on all sides once it is drawn at (2, 1), so pixels written outside its
    // 8 x 8 area are noticed.
    TOwnedPtr<TBitmap> dest = Filled(12, 10, clYellow);
    // The canvas's colours do not reach the icon's mask.
    dest->Canvas()->Font()->SetColor(clLime);
    dest->Canvas()->Brush()->SetColor(clBlue);
    dest->Canvas()->Draw(2, 1, icon.get());
    const std::vector<std::uint32_t> pixels = PixelsOf(*dest);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            // The icon covers x from 2 to 9 and y from 1 to 8. Pixel (2, 1) is the icon's corner
            // (0, 0) and must still be yellow, written 0xFFFF00 here as red, green, blue.
            const bool inside = x >= 2 && x < 10 && y >= 1 && y < 9;
            ASSERT_EQ(pixels[std::size_t(y * 12 + x)], inside ? IconPixel(x - 2, y - 1, 0xFFFF00) : 0xFFFF00)
                << x << "," << y;
        }
    // Saving after the icon has been drawn must give back the loaded bytes, including the images
    // that were not drawn, and not a file made anew from the handle.
    TMemoryStream out;
    icon->SaveToStream(&out);
    EXPECT_EQ(Bytes(out), file);
    EXPECT_EQ(Raised([&] { icon->SetWidth(16); }),
              "EInvalidGraphicOperation: Cannot change the size of an icon");

    // A released handle is the caller's; the icon makes another from its file.
    platform::HICON released = icon->ReleaseHandle();
    ASSERT_NE(released, nullptr);
    EXPECT_NE(icon->Handle(), nullptr);
    EXPECT_NE(icon->Handle(), released);
    // Succeeds if the handle is still alive, which shows that the icon gave it up and did not
    // destroy it when it made the second one.
    EXPECT_TRUE(platform::DestroyIcon(released));
}

TEST(IconTest, BadFilesRaiseAndLeaveTheIconAsItWas)
{
    const std::string good = DataBytes("icon8.ico");
    // Takes the bytes by value, so each case damages its own copy of the good file. It overwrites
    // the lowest bytes of the value's memory, low byte first, and checks no bounds: the offset and
    // size have to lie within the file.
    const auto with = [](std::string bytes, std::size_t at, std::uint32_t value, int size) {
        std::memcpy(bytes.data() + at, &value, std::size_t(size));
        return bytes;
    };
    // 6 bytes of directory header and two entries of 16 bytes, 38 in all. This holds as long as
    // icon8.ico has two images and the first one directly follows the directory.
    const std::size_t image = 6 + 2 * 16; // the first image's header
    // Each case damages one field: the count at 4, the type at 2, the first entry's size and
    // offset at 6 + 8 and 6 + 12, the others in the image's own header. That header's height
    // counts the picture and its mask together, 16 for 8 rows, so 15 cannot be halved. All are
    // refused with the same message.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a directory alone", good.substr(0, 6)},
        {"no images", with(good, 4, 0, 2)},
        {"a cursor's type", with(good, 2, 2, 2)},
        {"an image beyond the file", with(good, 6 + 12, 5000, 4)},
        {"an image larger than the file", with(good, 6 + 8, 5000, 4)},
        {"7 bits", with(good, image + 14, 7, 2)},
        {"an odd height", with(good, image + 8, 15, 4)},
        {"a compressed image", with(good, image + 16, 1, 4)},
        {"a PNG image", with(good, image, 0x474E5089, 4)},
        {"a mask the image cannot hold", with(good, image + 4, 64, 4)},
    };
    // One icon goes through all the failed loads. Its width after each and its bytes at the end
    // show that a load replaces the old image only once the new one has been accepted.
    TOwnedPtr<TIcon> icon = CreateOwned<TIcon>();
    TMemoryStream in;
    Fill(in, good);
    icon->LoadFromStream(&in);
    for (const auto& c : cases) {
        TMemoryStream bad;
        Fill(bad, c.bytes);
        EXPECT_EQ(Raised([&] { icon->LoadFromStream(&bad); }), "EInvalidGraphic: Icon image is not valid")
            << c.what;
        EXPECT_EQ(icon->Width(), 8) << c.what;
    }
    TMemoryStream out;
    icon->SaveToStream(&out);
    EXPECT_EQ(Bytes(out), good);
}

TEST(IconTest, SharedIconsAreDrawnButNeverDestroyed)
{
    // With a null module the system returns its own shared cursor, which a program must not
    // destroy.
    platform::HCURSOR arrow =
        platform::LoadCursorW(nullptr, platform::MakeIntResource<const char16_t>(platform::IDC_ARROW));
    ASSERT_NE(arrow, nullptr);
    {
        TOwnedPtr<TIcon> icon = CreateOwned<TIcon>();
        icon->SetHandle(arrow);
        EXPECT_EQ(icon->Width(), 32);
        EXPECT_EQ(icon->Height(), 32);
        // Written as a file of one 32-bit image, which reads back.
        TMemoryStream file;
        icon->SaveToStream(&file);
        TOwnedPtr<TIcon> read = CreateOwned<TIcon>();
        file.SetPosition(0);
        read->LoadFromStream(&file);
        EXPECT_EQ(read->Width(), 32);
    }
    platform::ICONINFO info{};
    // The TIcon that held the cursor is gone by now, so this call fails if it took the shared
    // handle with it.
    ASSERT_TRUE(platform::GetIconInfo(arrow, &info));
    platform::DeleteObject(info.hbmMask);

    // An icon of its own is destroyed with the TIcon.
    TOwnedPtr<TBitmap> colour = Filled(4, 4, clRed);
    TOwnedPtr<TBitmap> mask = Filled(4, 4, clBlack);
    // A black monochrome mask makes all of the icon opaque. CreateIconIndirect copies both
    // bitmaps, so they remain the property of their TBitmap objects.
    mask->SetMonochrome(true);
    const platform::ICONINFO made{1, 0, 0, mask->Handle(), colour->Handle()};
    platform::HICON own = platform::CreateIconIndirect(&made);
    {
        TOwnedPtr<TIcon> icon = CreateOwned<TIcon>();
        icon->SetHandle(own);
        EXPECT_EQ(icon->Width(), 4);
        TOwnedPtr<TIcon> copy = CreateOwned<TIcon>();
        copy->Assign(icon.get());
        // The copy must have a handle of its own. Two icons holding the same one would both try to
        // destroy it at the end of the block.
        EXPECT_NE(copy->Handle(), own);
        EXPECT_EQ(copy->Width(), 4);
    }
    // The counterpart of the shared cursor: the handle passed to SetHandle belonged to the icon
    // and must be invalid now.
    EXPECT_FALSE(platform::GetIconInfo(own, &info));
}

TEST(PictureTest, BitmapDataIsItsClassNameThenItsSizeAndFile)
{
    TOwnedPtr<TTestPainted> painted = CreateOwned<TTestPainted>(nullptr);
    // An empty picture and an empty glyph write no property at all, not even one with empty data.
    EXPECT_EQ(WrittenForm(painted.get()).find("Picture.Data"), std::string::npos);
    EXPECT_EQ(WrittenForm(painted.get()).find("Glyph.Data"), std::string::npos);
    TBitmap* bitmap = painted->picture.Bitmap();
    bitmap->SetSize(2, 2);
    bitmap->Canvas()->SetPixels(1, 0, clRed);
    painted->glyph.Assign(bitmap);
    const std::string form = WrittenForm(painted.get());
    // The property's value: vaBinary, its 32-bit length, then the data.
    const std::string picture = BytesFromHex("0C") + "Picture.Data" + BytesFromHex("0A") +
                                LE32(1 + 7 + 4 + 70) + BytesFromHex("07") + "TBitmap" + LE32(70) + "BM" +
                                LE32(70);
    EXPECT_NE(form.find(picture), std::string::npos);
    // The glyph's data has no class name, since its type is fixed: 4 + 70 = 74 bytes.
    const std::string glyph =
        BytesFromHex("0A") + "Glyph.Data" + BytesFromHex("0A") + LE32(4 + 70) + LE32(70) + "BM" + LE32(70);
    EXPECT_NE(form.find(glyph), std::string::npos);

    // Through the text form byte for byte, and read back from there.
    std::string text;
    const std::string again = ThroughText(form, &text);
    EXPECT_EQ(again, form);
    EXPECT_NE(text.find("  Picture.Data = {\r\n    07544269746D6170"), std::string::npos); // 07 "TBitmap"
    TOwnedPtr<TTestPainted> read = CreateOwned<TTestPainted>(nullptr);
    ReadForm(again, read.get());
    auto* readBitmap = dynamic_cast<TBitmap*>(read->picture.Graphic());
    ASSERT_NE(readBitmap, nullptr);
    EXPECT_EQ(PixelsOf(*readBitmap), PixelsOf(*bitmap));
    EXPECT_EQ(PixelsOf(read->glyph), PixelsOf(*bitmap));
    // Writing what was read must repeat the form's bytes, which covers what the pixel comparisons
    // do not see.
    EXPECT_EQ(WrittenForm(read.get()), form);
}

TEST(PictureTest, IconDataIsTheIconFileUnchanged)
{
    const std::string file = DataBytes("icon8.ico");
    TOwnedPtr<TTestPainted> painted = CreateOwned<TTestPainted>(nullptr);
    // The error at the end of the test is reported under this name.
    painted->SetName("Painted");
    painted->picture.LoadFromFile(AnsiString(DataPath("icon8.ico").c_str()));
    ASSERT_NE(dynamic_cast<TIcon*>(painted->picture.Graphic()), nullptr);
    const std::string form = WrittenForm(painted.get());
    // Unlike a bitmap, the icon has no size between its class name and its file: 1 + 5 + the
    // file's length is all there is.
    EXPECT_NE(form.find(BytesFromHex("0A") + LE32(std::uint32_t(1 + 5 + file.size())) + BytesFromHex("05") +
                        "TIcon" + file),
              std::string::npos);
    std::string text;
    EXPECT_EQ(ThroughText(form, &text), form);
    TOwnedPtr<TTestPainted> read = CreateOwned<TTestPainted>(nullptr);
    ReadForm(form, read.get());
    EXPECT_EQ(read->picture.Width(), 8);
    EXPECT_EQ(WrittenForm(read.get()), form);

    // A class the program has no format for is an error of the property.
    std::string unknown = form;
    const std::size_t at = unknown.find(BytesFromHex("05") + "TIcon");
    // Swaps in a name of the same length, six bytes with the length byte, so that the data's
    // length still fits and the class lookup is what fails.
    unknown.replace(at, 6, BytesFromHex("05") + "TJpeg");
    EXPECT_EQ(Raised([&] { ReadForm(unknown, read.get()); }),
              "EReadError: Error reading Painted.Picture.Data: Class TJpeg not found");
}

// A graphic of a format registered by the tests: a bitmap under another name.
class TTestGraphic : public TBitmap
{
public:
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TTestGraphic", &TBitmap::ClassInfo};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
    // Both this and ClassType have to be overridden. With either left to TBitmap the object would
    // in part answer as a bitmap, and the test below expects its own class name from a loaded
    // picture and from its copy.
    const TGraphicClass& GraphicClassType() const override { return GraphicClass<TTestGraphic>; }
};

TEST(PictureTest, FilesByExtensionAmongTheRegisteredFormats)
{
    KelmarTest::TemporaryFolder folder("vcl-picture");
    TPicture picture;
    struct Count : TObject
    {
        int changes = 0;
        void Changed(TObject*) { ++changes; }
    } count;
    picture.OnChange = TNotifyEvent(&count, &Count::Changed);
    picture.LoadFromFile(AnsiString(DataPath("picture8.bmp").c_str()));
    EXPECT_EQ(count.changes, 1);
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 5);
    picture.Bitmap()->Canvas()->SetPixels(0, 0, clBlack);
    // Drawing on the bitmap inside the picture is passed on as a change of the picture.
    EXPECT_EQ(count.changes, 2);

    // The extension in capitals must find the same format as ".ico".
    const AnsiString upper(folder.Path("COPY.ICO").string().c_str());
    KelmarTest::WriteFile(upper.c_str(), DataBytes("icon8.ico"));
    picture.LoadFromFile(upper);
    EXPECT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr);

    const AnsiString png(folder.Path("image.png").string().c_str());
    KelmarTest::WriteFile(png.c_str(), "PNG");
    EXPECT_EQ(Raised([&] { picture.LoadFromFile(png); }),
              "EInvalidGraphic: Unknown picture file extension (.png)");
    const AnsiString bad(folder.Path("bad.bmp").string().c_str());
    // The extension is known here, so the failure comes from the content. The picture must still
    // hold the icon loaded before.
    KelmarTest::WriteFile(bad.c_str(), "BM");
    EXPECT_EQ(Raised([&] { picture.LoadFromFile(bad); }), "EInvalidGraphic: Bitmap image is not valid");
    EXPECT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr); // as it was

    // The registration holds for the whole program, so it is taken back below; otherwise later
    // tests would find the format too.
    TPicture::RegisterFileFormat("tst", "Test pictures", GraphicClass<TTestGraphic>);
    const AnsiString test(folder.Path("picture.tst").string().c_str());
    KelmarTest::WriteFile(test.c_str(), DataBytes("picture24.bmp"));
    picture.LoadFromFile(test);
    EXPECT_EQ(picture.Graphic()->ClassName(), "TTestGraphic");
    // Its class is found by name in a form file, and a copy keeps it.
    TPicture copy;
    copy.Assign(&picture);
    EXPECT_EQ(copy.Graphic()->ClassName(), "TTestGraphic");
    EXPECT_NE(copy.Graphic(), picture.Graphic());
    // The format is gone for new files, but the picture keeps the graphic it has already loaded
    // and can still save it.
    TPicture::UnregisterGraphicClass(GraphicClass<TTestGraphic>);
    EXPECT_EQ(Raised([&] { picture.LoadFromFile(test); }),
              "EInvalidGraphic: Unknown picture file extension (.tst)");

    // Saved by its graphic; emptied by null.
    const AnsiString saved(folder.Path("saved.bmp").string().c_str());
    picture.SaveToFile(saved);
    EXPECT_EQ(KelmarTest::ReadFile(saved.c_str()).substr(0, 2), "BM");
    picture.Assign(nullptr);
    EXPECT_EQ(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Width(), 0);
}

} // namespace
} // namespace VclGraphicsTest
