// Bitmaps: the fixture files of every depth, resources, the file they write, bad
// files, transparent and stretched drawing, resizing, monochrome bitmaps and masks,
// copies and handles.
#include "graphics_test_util.h"

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace VclGraphicsTest {
namespace {

// Takes bitmaps through streams, files, resources, canvases and raw handles and compares their
// pixels as lists, top row first. Load feeds bytes into a bitmap that may already hold a picture,
// which lets the tests see what a failed load leaves behind; Word picks a 32-bit field out of a
// written file. Two colour orders meet here: a TColor has red in its lowest byte, the compared
// pixels have it in the third, so clRed is expected as 0xFF0000 and clBlue as 0xFF.
std::uint32_t Word(const std::string& bytes, std::size_t at)
{
    std::uint32_t v;
    // Copied rather than read through a pointer, because fields at offsets such as 2 and 10 are
    // not aligned for a 32-bit read. The caller must keep at + 4 within the bytes.
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The stream lives only for this call. An exception from the load passes through to the caller,
// whose bitmap can then be examined.
void Load(TBitmap& bitmap, const std::string& bytes)
{
    TMemoryStream stream;
    Fill(stream, bytes);
    bitmap.LoadFromStream(&stream);
}

TEST(BitmapTest, FixturesOfEveryDepthLoadToTheSamePixels)
{
    // 1 bit, 4 bits (16 colours), 8 bits top-down (20 colours), 16 bits 5-5-5, 24
    // bits, and 32 bits whose fourth bytes are 0x80 and more.
    for (const char* name : {"picture1.bmp", "picture4.bmp", "picture8.bmp", "picture16.bmp", "picture24.bmp",
                             "picture32.bmp"}) {
        TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
        bitmap->LoadFromFile(AnsiString(DataPath(name).c_str()));
        ASSERT_EQ(bitmap->Width(), 5) << name;
        ASSERT_EQ(bitmap->Height(), 3) << name;
        // Holds for the 1-bit file as well: loading makes a colour bitmap of it.
        EXPECT_FALSE(bitmap->Monochrome()) << name;
        EXPECT_EQ(PixelsOf(*bitmap), FixturePicture()) << name;
        // The scan line has four bytes a pixel whatever the file's depth, and the fourth must be 0
        // even where the 32-bit file has 0x80 or more there.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(static_cast<const std::uint8_t*>(bitmap->ScanLine(y))[4 * x + 3], 0) << name;
    }
}

TEST(BitmapTest, ResourcesByNumberAndByName)
{
    RegisterGlyphResource();
    TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
    bitmap->LoadFromResourceID(PLATFORM_THIS_MODULE(), kGlyphResource);
    ASSERT_EQ(bitmap->Width(), 16);
    ASSERT_EQ(bitmap->Height(), 16);
    const std::vector<std::uint32_t> pixels = PixelsOf(*bitmap);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(pixels[std::size_t(y * 16 + x)], GlyphPixel(x, y)) << x << "," << y;
    TOwnedPtr<TBitmap> named = CreateOwned<TBitmap>();
    named->LoadFromResourceName(PLATFORM_THIS_MODULE(), "glyph");
    EXPECT_EQ(PixelsOf(*named), pixels);
    EXPECT_EQ(Raised([&] { bitmap->LoadFromResourceID(PLATFORM_THIS_MODULE(), 4711); }),
              "EResNotFound: Resource 4711 not found");
    EXPECT_EQ(Raised([&] { bitmap->LoadFromResourceName(PLATFORM_THIS_MODULE(), "NOPE"); }),
              "EResNotFound: Resource NOPE not found");
    // Neither of the two failed loads may have touched the picture loaded before.
    EXPECT_EQ(PixelsOf(*bitmap), pixels);
}

TEST(BitmapTest, SavesThirtyTwoBitsBottomUpAndReadsThemBack)
{
    TOwnedPtr<TBitmap> bitmap = Filled(3, 2, clWhite);
    // As TColor values these are red 1, 2, 3 for the top row and blue 1, 2, 3 for the bottom one.
    // All six differ, so swapped rows, columns or channels would show.
    const TColor colours[6] = {0x000001, 0x000002, 0x000003, 0x010000, 0x020000, 0x030000};
    for (int i = 0; i < 6; ++i)
        bitmap->Canvas()->SetPixels(i % 3, i / 3, colours[i]);
    TMemoryStream stream;
    bitmap->SaveToStream(&stream);
    const std::string bytes = Bytes(stream);
    // 14 bytes of file header, 40 of bitmap header and 3 * 2 * 4 = 24 of pixels.
    ASSERT_EQ(bytes.size(), 78u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(Word(bytes, 2), 78u);
    EXPECT_EQ(Word(bytes, 10), 54u); // the pixels' offset
    EXPECT_EQ(Word(bytes, 14), 40u); // the header's size
    EXPECT_EQ(Word(bytes, 18), 3u);
    EXPECT_EQ(Word(bytes, 22), 2u); // bottom-up
    EXPECT_EQ(bytes[28], 32);       // biBitCount
    // The bottom row first, each pixel blue, green, red and 0: (0, 1) is blue 1, (0, 0) red 1.
    EXPECT_EQ(Word(bytes, 54), 0x000001u);
    // One row is 3 * 4 = 12 bytes, so this is the first pixel of the second stored row, which is
    // the picture's top row.
    EXPECT_EQ(Word(bytes, 54 + 12), 0x010000u);
    TOwnedPtr<TBitmap> read = CreateOwned<TBitmap>();
    Load(*read, bytes);
    EXPECT_EQ(PixelsOf(*read), PixelsOf(*bitmap));

    // An empty bitmap writes nothing, and nothing reads as an empty bitmap.
    TOwnedPtr<TBitmap> empty = CreateOwned<TBitmap>();
    TMemoryStream none;
    empty->SaveToStream(&none);
    EXPECT_EQ(none.Size(), 0);
    // The bitmap still holds the 3 x 2 picture here, so reading nothing has to clear it, not
    // merely leave it alone.
    Load(*read, "");
    EXPECT_TRUE(read->Empty());
    EXPECT_EQ(read->Width(), 0);
}

TEST(BitmapTest, BadFilesRaiseAndLeaveTheBitmapAsItWas)
{
    const std::string good = DataBytes("picture24.bmp"), palette = DataBytes("picture4.bmp");
    // Takes the bytes by value, so the good file stays unchanged for the next case. The low size
    // bytes of value are written, lowest first, and must fit inside the string.
    const auto with = [](std::string bytes, std::size_t at, std::uint32_t value, int size) {
        std::memcpy(bytes.data() + at, &value, std::size_t(size));
        return bytes;
    };
    // Most cases spoil one header field: 10 is the pixels' offset, 14 the header's size, 18 and 22
    // width and height, 26 the planes, 28 the bits a pixel, 30 the compression, 46 the number of
    // colours. In the last case 0 colours stands for all 16 of 4 bits, a table of 64 bytes after
    // the 54 of the headers, but the file ends at 70.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a truncated header", good.substr(0, 20)},
        {"a file header alone", good.substr(0, 14)},
        {"truncated pixels", good.substr(0, good.size() - 1)},
        {"no signature", with(good, 0, 'X', 1)},
        {"a header of 20 bytes", with(good, 14, 20, 4)},
        {"a header larger than the file", with(good, 14, 108, 4)},
        {"width 0", with(good, 18, 0, 4)},
        {"a negative width", with(good, 18, 0xFFFFFFFF, 4)},
        {"height 0", with(good, 22, 0, 4)},
        {"2 planes", with(good, 26, 2, 2)},
        {"7 bits", with(good, 28, 7, 2)},
        {"run-length compression", with(good, 30, 1, 4)},
        {"bit fields of 24 bits", with(good, 30, 3, 4)},
        {"pixels beyond the file", with(good, 10, 4096, 4)},
        {"pixels inside the header", with(good, 10, 20, 4)},
        {"a height the pixels do not fill", with(good, 22, 4000000, 4)},
        {"more colours than 4 bits hold", with(palette, 46, 17, 4)},
        {"a colour table beyond the file", with(palette, 46, 0, 4).substr(0, 70)},
    };
    TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
    // Gives the bitmap a good picture first, so that each failing load has something it could
    // damage.
    Load(*bitmap, good);
    for (const auto& c : cases) {
        EXPECT_EQ(Raised([&] { Load(*bitmap, c.bytes); }), "EInvalidGraphic: Bitmap image is not valid")
            << c.what;
        EXPECT_EQ(PixelsOf(*bitmap), FixturePicture()) << c.what;
    }
    // Bit fields of 32 bits in another order than the stand-in keeps.
    std::string fields = with(with(good, 28, 32, 2), 30, 3, 4);
    // Keeps only the two headers, 54 bytes. The three masks add 12 and the pixels 5 * 3 * 4 = 60,
    // so the file is not too short for its picture and the order of the masks is what sets it
    // apart.
    fields.resize(14 + 40);
    for (std::uint32_t mask : {0xFF000000u, 0xFF0000u, 0xFF00u})
        fields.append(reinterpret_cast<const char*>(&mask), 4);
    fields.append(5 * 3 * 4, '\0');
    EXPECT_EQ(Raised([&] { Load(*bitmap, fields); }), "EInvalidGraphic: Bitmap image is not valid");
    // At four bytes a pixel this would take 40,000,000,000 bytes. The refusal must leave the old
    // picture in place, as the bad files do.
    EXPECT_EQ(Raised([&] { bitmap->SetSize(100000, 100000); }), "EOutOfResources: Out of system resources");
    EXPECT_EQ(PixelsOf(*bitmap), FixturePicture());
}

TEST(BitmapTest, TransparentBitmapsLeaveTheirKeyColourUnpainted)
{
    RegisterGlyphResource();
    TOwnedPtr<TBitmap> glyph = CreateOwned<TBitmap>();
    glyph->LoadFromResourceID(PLATFORM_THIS_MODULE(), kGlyphResource);
    EXPECT_EQ(glyph->TransparentMode(), tmAuto);
    EXPECT_EQ(glyph->TransparentColor(), clFuchsia); // the bottom-left pixel
    // Setting a colour fixes the key, even when it is the one the automatic mode had already
    // found.
    glyph->SetTransparentColor(clFuchsia);
    EXPECT_EQ(glyph->TransparentMode(), tmFixed);
    glyph->SetTransparent(true);

    TOwnedPtr<TBitmap> dest = Filled(40, 20, clLime);
    dest->Canvas()->Draw(2, 3, glyph.get());
    // The 16 x 16 glyph goes into 16 x 8, so the width is kept and every second row is dropped.
    dest->Canvas()->StretchDraw(Rect(20, 0, 36, 8), glyph.get()); // half the height
    const std::vector<std::uint32_t> pixels = PixelsOf(*dest);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // Starts from the lime background, which must still show wherever the glyph has its
            // key colour. The two drawn areas, columns 2 to 17 and 20 to 35, do not overlap, so at
            // most one of the conditions applies.
            std::uint32_t want = 0x00FF00;
            if (x >= 2 && x < 18 && y >= 3 && y < 19 && GlyphPixel(x - 2, y - 3) != 0xFF00FF)
                want = GlyphPixel(x - 2, y - 3);
            // Row y of the halved picture comes from the glyph's row 2 * y: row 3, for example,
            // from row 6.
            if (x >= 20 && x < 36 && y < 8 && GlyphPixel(x - 20, y * 2) != 0xFF00FF)
                want = GlyphPixel(x - 20, y * 2);
            ASSERT_EQ(pixels[std::size_t(y * 40 + x)], want) << x << "," << y;
        }
    // Opaque, a bitmap stretches to the nearest pixel.
    TOwnedPtr<TBitmap> two = Filled(2, 1, clRed);
    two->Canvas()->SetPixels(1, 0, clBlue);
    TOwnedPtr<TBitmap> four = Filled(4, 2, clWhite);
    // Each source pixel covers two columns and both rows, without any mixing of red and blue at
    // the border.
    four->Canvas()->StretchDraw(Rect(0, 0, 4, 2), two.get());
    EXPECT_EQ(PixelsOf(*four),
              (std::vector<std::uint32_t>{0xFF0000, 0xFF0000, 0xFF, 0xFF, 0xFF0000, 0xFF0000, 0xFF, 0xFF}));
}

TEST(BitmapTest, ResizingKeepsWhatFitsAndFillsWithTheBrush)
{
    TOwnedPtr<TBitmap> bitmap = Filled(4, 4, clRed);
    bitmap->Canvas()->Brush()->SetColor(clBlue);
    // Wider and lower at once: the two new columns take the brush's blue, and the lower two rows
    // are lost.
    bitmap->SetSize(6, 2);
    EXPECT_EQ(PixelsOf(*bitmap),
              (std::vector<std::uint32_t>{0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF, 0xFF, //
                                          0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF, 0xFF}));
    // The canvas draws on the new pixels.
    bitmap->Canvas()->SetPixels(5, 1, clLime);
    EXPECT_EQ(PixelAt(*bitmap, 5, 1), 0x00FF00u);
    // Without a canvas the new pixels are white.
    TOwnedPtr<TBitmap> fresh = CreateOwned<TBitmap>();
    fresh->SetWidth(2);
    // A width alone makes no pixels; the bitmap counts as empty until the height is set too.
    EXPECT_TRUE(fresh->Empty());
    fresh->SetHeight(1);
    EXPECT_EQ(PixelsOf(*fresh), (std::vector<std::uint32_t>{0xFFFFFF, 0xFFFFFF}));
    fresh->SetSize(0, 1);
    EXPECT_TRUE(fresh->Empty());
    // With the width back at 0 there is no GDI bitmap left, so the handle is null.
    EXPECT_EQ(fresh->Handle(), nullptr);
}

TEST(BitmapTest, MonochromeBitmapsAndMasks)
{
    // Gives a new white, red and black row at each call, so that one conversion does not affect
    // the next.
    const auto three = [] {
        TOwnedPtr<TBitmap> b = Filled(3, 1, clWhite);
        b->Canvas()->SetPixels(1, 0, clRed);
        b->Canvas()->SetPixels(2, 0, clBlack);
        return b;
    };
    TOwnedPtr<TBitmap> mono = three();
    mono->SetMonochrome(true);
    EXPECT_TRUE(mono->Monochrome());
    // Only white stays white; red becomes black.
    EXPECT_EQ(PixelsOf(*mono), (std::vector<std::uint32_t>{0xFFFFFF, 0, 0}));
    EXPECT_EQ(mono->TransparentColor(), clWhite);
    // Row 0 exists, yet a monochrome bitmap refuses scan lines altogether, with the same message
    // as an index out of range.
    EXPECT_EQ(Raised([&] { mono->ScanLine(0); }), "EInvalidGraphic: Scan line index out of range");
    TMemoryStream file;
    mono->SaveToStream(&file);
    EXPECT_EQ(Bytes(file)[28], 32);
    TOwnedPtr<TBitmap> read = CreateOwned<TBitmap>();
    Load(*read, Bytes(file));
    EXPECT_EQ(PixelsOf(*read), (std::vector<std::uint32_t>{0xFFFFFF, 0, 0}));
    // A monochrome bitmap draws in the canvas's font and brush colours.
    TOwnedPtr<TBitmap> dest = Filled(3, 1, clWhite);
    dest->Canvas()->Font()->SetColor(clBlue);
    dest->Canvas()->Brush()->SetColor(clYellow);
    dest->Canvas()->Draw(0, 0, mono.get());
    // White pixels take the brush's yellow and black ones the font's blue.
    EXPECT_EQ(PixelsOf(*dest), (std::vector<std::uint32_t>{0xFFFF00, 0xFF, 0xFF}));
    mono->SetMonochrome(false);
    // Going back to colour does not restore the red pixel, which became black in the first
    // conversion.
    EXPECT_EQ(PixelsOf(*mono), (std::vector<std::uint32_t>{0xFFFFFF, 0, 0}));

    TOwnedPtr<TBitmap> masked = three();
    masked->Mask(clRed);
    EXPECT_TRUE(masked->Monochrome());
    // The masked colour turns white and everything else black, including the pixel that was white
    // before.
    EXPECT_EQ(PixelsOf(*masked), (std::vector<std::uint32_t>{0, 0xFFFFFF, 0}));
    EXPECT_EQ(Raised([&] { three()->ScanLine(1); }), "EInvalidGraphic: Scan line index out of range");
}

TEST(BitmapTest, CopiesAndHandles)
{
    TOwnedPtr<TBitmap> a = Filled(2, 2, clRed);
    a->SetTransparentColor(clBlue);
    TOwnedPtr<TBitmap> b = CreateOwned<TBitmap>();
    b->Assign(a.get());
    // Changes the source after the copy; b must stay red throughout.
    a->Canvas()->SetPixels(0, 0, clLime);
    EXPECT_EQ(PixelsOf(*b), std::vector<std::uint32_t>(4, 0xFF0000));
    EXPECT_EQ(b->TransparentColor(), clBlue);
    EXPECT_NE(b->Handle(), a->Handle());
    b->Assign(nullptr);
    EXPECT_TRUE(b->Empty());
    TFont font;
    EXPECT_EQ(Raised([&] { b->Assign(&font); }), "EConvertError: Cannot assign a TFont to a TBitmap");

    // A device-dependent bitmap given by handle is copied into a section and deleted.
    const std::uint32_t bits[2] = {0x123456, 0x654321};
    platform::HBITMAP ddb = platform::CreateBitmap(2, 1, 1, 32, bits);
    b->SetHandle(ddb);
    // GetObjectType gives 0 for a handle that is no longer valid. SetHandle thus takes the bitmap
    // over, and the caller must not delete or use it afterwards.
    EXPECT_EQ(platform::GetObjectType(ddb), 0u);
    EXPECT_EQ(PixelsOf(*b), (std::vector<std::uint32_t>{0x123456, 0x654321}));
    b->Canvas()->SetPixels(0, 0, clBlack);
    // Released, the handle is the caller's; the bitmap keeps a copy of its pixels.
    platform::HBITMAP released = b->ReleaseHandle();
    EXPECT_NE(b->Handle(), released);
    EXPECT_EQ(PixelsOf(released, 2, 1), (std::vector<std::uint32_t>{0, 0x654321}));
    // Draws on the bitmap's own copy: the released one keeps 0x654321 in its second pixel while b
    // shows white.
    b->Canvas()->SetPixels(1, 0, clWhite);
    EXPECT_EQ(PixelsOf(released, 2, 1), (std::vector<std::uint32_t>{0, 0x654321}));
    EXPECT_EQ(PixelsOf(*b), (std::vector<std::uint32_t>{0, 0xFFFFFF}));
    // Deleting succeeds only while the handle is still valid, so the bitmap has not deleted it
    // itself.
    EXPECT_TRUE(platform::DeleteObject(released));
    // A monochrome bitmap given by handle stays one.
    b->SetHandle(platform::CreateBitmap(8, 1, 1, 1, nullptr));
    EXPECT_TRUE(b->Monochrome());
    EXPECT_EQ(b->Width(), 8);
}

TEST(BitmapTest, FilesOnDiskAndChanges)
{
    KelmarTest::TemporaryFolder folder("vcl-bitmap");
    const AnsiString path(folder.Path("saved.bmp").string().c_str());
    TOwnedPtr<TBitmap> bitmap = Filled(3, 1, clBlue);
    int changes = 0;
    struct Count : TObject
    {
        int* n;
        void Changed(TObject*) { ++*n; }
    } count;
    count.n = &changes;
    // Connected after Filled has done its drawing, so the count starts with the pixel set below:
    // one write, one notification.
    bitmap->OnChange = TNotifyEvent(&count, &Count::Changed);
    bitmap->Canvas()->SetPixels(0, 0, clRed);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(bitmap->Modified());
    bitmap->SaveToFile(path);
    TOwnedPtr<TBitmap> read = CreateOwned<TBitmap>();
    read->LoadFromFile(path);
    EXPECT_EQ(PixelsOf(*read), PixelsOf(*bitmap));
    // A search backwards that may start only at 0 finds the text only at the beginning. The rest
    // of the message is left unchecked.
    EXPECT_EQ(Raised([&] { read->LoadFromFile(path + ".none"); }).rfind("EFOpenError: Cannot open file", 0),
              0u);
}

} // namespace
} // namespace VclGraphicsTest
