// The picture formats: the same pixels from every lossless fixture, the class each
// extension gives, the bytes kept and written back, and the files refused.
#include "imaging_test_util.h"

#include <platform/vcl/classes.h>
#include <platform/vcl/extctrls.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ImagingTest {
namespace {

using namespace Vcl;
using Imaging::TFileImage;

// Loads each fixture by way of TPicture or a graphic class of its own and compares what is drawn,
// kept and written with known pixels and bytes. Drawing forces the decoding, while FileData shows
// the file's bytes as they were kept, so the tests can tell a refused header from pixels that fail
// later. TIFF depends on a reader that may not be installed, which is why the tests that use it
// ask here first and then skip the case or expect the error instead.
bool HasTiff()
{
    return Imaging::HasImageReader("tiff");
}

// With the default index of -1 the eight colours come back unchanged. Expected(0x808080, 7)
// replaces the last one, white, with grey, because a transparent pixel shows what it is drawn on.
std::vector<std::uint32_t> Expected(std::uint32_t transparentShows = 0, int transparentIndex = -1)
{
    std::vector<std::uint32_t> pixels(std::begin(kColours), std::end(kColours));
    if (transparentIndex >= 0)
        pixels[std::size_t(transparentIndex)] = transparentShows;
    return pixels;
}

TEST(FormatsTest, EveryFixtureGivesItsPixelsAndClass)
{
    struct Case
    {
        const char* file;
        const char* className;
        std::vector<std::uint32_t> pixels; // drawn on grey; empty: the JPEG's one colour
        bool transparent;
    };
    // Not one of the fixture's colours, so a background showing through cannot pass for a
    // picture's pixel.
    const std::uint32_t grey = 0x808080;
    const Case cases[] = {
        {"colours.bmp", "TBitmap", Expected(), false},
        {"colours.png", "TPNGImage", Expected(), false},
        {"colours.tif", "TTIFFImage", Expected(), false},
        // The first of two frames, its last pixel transparent.
        {"frames.gif", "TGIFImage", Expected(grey, 7), true},
        {"blue.jpg", "TJPEGImage", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (std::string(c.className) == "TTIFFImage" && !HasTiff()) {
            // Printed by hand, since GTEST_SKIP would leave the whole test and drop the cases that
            // follow.
            std::cout << "[ SKIPPED  ] " << c.file
                      << ": Qt's TIFF plugin (qt6-image-formats-plugins) is not installed\n";
            continue;
        }
        TPicture picture;
        picture.LoadFromFile(DataName(c.file));
        // Has to be an ASSERT: the lines below use the graphic.
        ASSERT_NE(picture.Graphic(), nullptr);
        EXPECT_EQ(picture.Graphic()->ClassName(), c.className);
        EXPECT_EQ(picture.Graphic()->Transparent(), c.transparent);
        const std::vector<std::uint32_t> drawn = Drawn(picture.Graphic(), grey);
        // An empty list marks the JPEG. Its compression is lossy, so it is compared with a
        // tolerance instead of exactly.
        if (!c.pixels.empty()) {
            EXPECT_EQ(picture.Width(), 4);
            EXPECT_EQ(picture.Height(), 2);
            EXPECT_EQ(drawn, c.pixels);
            continue;
        }
        EXPECT_EQ(picture.Width(), 16);
        EXPECT_EQ(picture.Height(), 16);
        for (std::uint32_t pixel : drawn) {
            const int r = int(pixel >> 16), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
            // The nominal colour is 0x3366CC, that is 51, 102, 204. Each channel may be off by 8,
            // so red passes from 43 to 59.
            ASSERT_TRUE(std::abs(r - 51) <= 8 && std::abs(g - 102) <= 8 && std::abs(b - 204) <= 8)
                << std::hex << pixel;
        }
    }
}

// Each fixture is copied under a new name, so that the extension decides the class. a.JPG covers
// capitals, and .jpeg and .tiff the longer spellings.
TEST(FormatsTest, ExtensionsGiveTheirClassesAndTheSizeComesFromTheHeader)
{
    KelmarTest::TemporaryFolder folder("imaging-formats");
    const struct
    {
        const char* fixture;
        const char* name;
        const char* className;
    } cases[] = {
        {"blue.jpg", "a.JPG", "TJPEGImage"},    {"blue.jpg", "a.jpeg", "TJPEGImage"},
        {"colours.png", "a.png", "TPNGImage"},  {"frames.gif", "a.gif", "TGIFImage"},
        {"colours.tif", "a.tif", "TTIFFImage"}, {"colours.tif", "a.tiff", "TTIFFImage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path(c.name).string();
        KelmarTest::WriteFile(path, KelmarTest::ReadFile(DataPath(c.fixture)));
        TPicture picture;
        if (std::string(c.className) == "TTIFFImage" && !HasTiff()) {
            // Without a reader the load itself has to fail with a clear message, not leave a
            // picture that cannot be drawn.
            EXPECT_EQ(Raised([&] { picture.LoadFromFile(AnsiString(path.c_str())); }),
                      "EInvalidGraphic: No reader for TIFF images is installed");
            continue;
        }
        picture.LoadFromFile(AnsiString(path.c_str()));
        auto* image = dynamic_cast<TFileImage*>(picture.Graphic());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->ClassName(), c.className);
        EXPECT_GT(image->Width(), 0);
        // Nothing decoded yet: the kept bytes are the file's.
        EXPECT_EQ(std::string(image->FileData().begin(), image->FileData().end()),
                  KelmarTest::ReadFile(DataPath(c.fixture)));
        // Saving has to write the kept bytes. Encoding the pixels afresh would hardly give the
        // same file, least of all for the JPEG.
        const std::string saved = folder.Path(std::string("saved-") + c.name).string();
        picture.SaveToFile(AnsiString(saved.c_str()));
        EXPECT_EQ(KelmarTest::ReadFile(saved), KelmarTest::ReadFile(DataPath(c.fixture)));
    }
    TPicture picture;
    picture.LoadFromFile(DataName("colours.png"));
    // The size belongs to the kept file, so setting another one is an error and not a rescale.
    EXPECT_EQ(Raised([&] { picture.Graphic()->SetWidth(8); }),
              "EInvalidGraphicOperation: Cannot change the size of a PNG image");
    const std::string pcx = folder.Path("scan.pcx").string();
    KelmarTest::WriteFile(pcx, "PCX");
    EXPECT_EQ(Raised([&] { picture.LoadFromFile(AnsiString(pcx.c_str())); }),
              "EInvalidGraphic: Unknown picture file extension (.pcx)");
    // The unknown extension was refused without touching the picture, which still holds the PNG
    // loaded before.
    EXPECT_EQ(picture.Graphic()->ClassName(), "TPNGImage");
}

TEST(FormatsTest, BadFilesAreRefusedAndLeaveTheGraphicAsItWas)
{
    // Truncated past the header: refused when the pixels are read. A header beyond
    // the limits: refused at once, before anything is allocated.
    const struct
    {
        const char* file;
        TGraphic* (*make)();
        // True when LoadFromFile itself refuses and the graphic stays empty; false when the load
        // succeeds and only Decode fails.
        bool headerRefused;
    } cases[] = {
        {"cut.png", []() -> TGraphic* { return new Imaging::TPNGImage; }, false},
        {"cut.gif", []() -> TGraphic* { return new Imaging::TGIFImage; }, false},
        {"cut.jpg", []() -> TGraphic* { return new Imaging::TJPEGImage; }, true},
        {"cut.tif", []() -> TGraphic* { return new Imaging::TTIFFImage; }, false},
        {"huge.png", []() -> TGraphic* { return new Imaging::TPNGImage; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<TGraphic> graphic(c.make());
        auto* image = static_cast<TFileImage*>(graphic.get());
        if (image->ReaderName() == std::string("tiff") && !HasTiff())
            continue;
        const std::string expected = "EInvalidGraphic: Image file \"" + DataPath(c.file) + "\" is not valid";
        // Load and decode share one call because the error may come from either, with the same
        // text. Which of them raised it is settled below.
        const std::string raised = Raised([&] {
            image->LoadFromFile(DataName(c.file));
            image->Decode();
        });
        EXPECT_EQ(raised, expected);
        if (c.headerRefused)
            EXPECT_TRUE(image->Empty());
        else // decoding failed for good: asked again, it says so again
            EXPECT_EQ(Raised([&] { image->Decode(); }), expected);
    }
    // The view's own guard against the previous picture being lost lies in the view;
    // here a refused header leaves the graphic's previous file.
    Imaging::TPNGImage png;
    png.LoadFromFile(DataName("colours.png"));
    // Any error will do here; its text was checked in the loop.
    EXPECT_NE(Raised([&] { png.LoadFromFile(DataName("huge.png")); }), "");
    EXPECT_EQ(png.Width(), 4);
    // Drawing needs the pixels, so this shows that the earlier file's bytes survived the failed
    // load, and not merely its width.
    EXPECT_EQ(Drawn(&png, 0), Expected());
}

// Writes a TImage as a form would, looks for the file inside the stream, reads it into a second
// TImage and writes that one too. Both streams have to be equal.
TEST(FormatsTest, APictureInAFormWritesTheFileBackByteForByte)
{
    for (const char* file : {"blue.jpg", "colours.png", "frames.gif"}) {
        SCOPED_TRACE(file);
        TOwnedPtr<TImage> image = CreateOwned<TImage>(nullptr);
        image->SetName("Logo");
        image->Picture()->LoadFromFile(DataName(file));
        TMemoryStream form;
        form.WriteComponent(image.get());
        const std::string written(static_cast<const char*>(form.Memory()), std::size_t(form.Size()));
        const std::string bytes = KelmarTest::ReadFile(DataPath(file));
        // "Data": the class name as a short string, a 32-bit size, the file.
        const std::string className = image->Picture()->Graphic()->ClassName().c_str();
        // Four raw bytes in the machine's own order, so the comparison holds where that is the
        // order the stream uses.
        const auto size = std::uint32_t(bytes.size());
        // For blue.jpg this is one byte of value 10, the ten letters of TJPEGImage, four bytes of
        // size and then the whole file, searched for as one unbroken run.
        const std::string data =
            char(className.size()) + className + std::string(reinterpret_cast<const char*>(&size), 4) + bytes;
        EXPECT_NE(written.find(data), std::string::npos);

        TOwnedPtr<TImage> read = CreateOwned<TImage>(nullptr);
        // Writing left the position at the end, so the stream has to be rewound before it is read.
        form.SetPosition(0);
        form.ReadComponent(read.get());
        auto* graphic = dynamic_cast<TFileImage*>(read->Picture()->Graphic());
        ASSERT_NE(graphic, nullptr);
        EXPECT_EQ(std::string(graphic->FileData().begin(), graphic->FileData().end()), bytes);
        TMemoryStream again;
        again.WriteComponent(read.get());
        // Covers the component's other properties as well, such as the name Logo, which the second
        // image has only from the stream.
        EXPECT_EQ(std::string(static_cast<const char*>(again.Memory()), std::size_t(again.Size())), written);
        EXPECT_EQ(Drawn(graphic, 0), Drawn(image->Picture()->Graphic(), 0));
    }
}

} // namespace
} // namespace ImagingTest
