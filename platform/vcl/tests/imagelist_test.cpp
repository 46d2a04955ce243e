// Image lists of the class library: masks from a colour, the drawing styles and the
// disabled look, editing and its errors, change links, shared handles, resources,
// and the form files' "Bitmap" data.
#include "graphics_test_util.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Memory.h>

#include <gtest/gtest.h>

#include <platform/vcl/classes.h>
#include <platform/vcl/imglist.h>

#include <memory>

namespace VclGraphicsTest {
namespace {

using VclTest::TTestRoot;

// A bitmap of `count` 16 x 16 cells, each a square of `color` at (4, 4) ... (11, 11)
// on fuchsia.
TOwnedPtr<TBitmap> Squares(int count, TColor color = clRed)
{
    TOwnedPtr<TBitmap> bitmap = Filled(16 * count, 16, clFuchsia);
    bitmap->Canvas()->Brush()->SetColor(color);
    // The rectangle excludes its right and bottom edge. For the second cell it runs from 20 to 28,
    // so columns 20 to 27 are coloured and four pixels of fuchsia remain on each side.
    for (int i = 0; i < count; ++i)
        bitmap->Canvas()->FillRect(Rect(16 * i + 4, 4, 16 * i + 12, 12));
    return bitmap;
}

// Tells whether a pixel belongs to the square of a cell whose top left corner is at left and top.
// With 10 and 10 these are the pixels 14 to 21 in both directions.
bool InSquare(int x, int y, int left, int top)
{
    return x >= left + 4 && x < left + 12 && y >= top + 4 && y < top + 12;
}

// Image `index` drawn at (10, 10) of a 40 x 40 surface of clBtnFace.
std::vector<std::uint32_t> DrawnAt10(TCustomImageList& list, int index, bool enabled = true)
{
    // The surface is larger than the image on all sides, so the tests can also see drawing that
    // goes beyond the image.
    TOwnedPtr<TBitmap> surface = Filled(40, 40, clBtnFace);
    list.Draw(surface->Canvas(), 10, 10, index, enabled);
    return PixelsOf(*surface);
}

constexpr std::uint32_t kFace = Px(240, 240, 240);

TEST(VclImageList, FuchsiaMasksInEveryDrawingStyle)
{
    for (TColor maskColor : {clFuchsia, TColor(0xFF00FF)}) {
        TOwnedPtr<TImageList> list = CreateOwned<TImageList>(nullptr);
        TOwnedPtr<TBitmap> bitmap = Squares(2);
        EXPECT_EQ(list->AddMasked(bitmap, maskColor), 0);
        EXPECT_EQ(list->Count(), 2);
        struct Case
        {
            const char* name;
            TDrawingStyle style;
            TImageType type;
            TColor bk, blend;
            // The blended colours follow from the square's red. Selected takes half of each: with
            // a highlight of (0, 120, 215), red becomes (127, 60, 107), rounded down. Without a
            // blend colour the surface's 240 is mixed in instead: (255 + 240) / 2 is 247, and 240
            // / 2 is 120. Focus takes only a quarter of the blend colour, so red keeps 191 and
            // blue adds 63.
            std::uint32_t square, around;
        } const cases[] = {
            {"transparent", dsTransparent, itImage, clNone, clNone, Px(255, 0, 0), kFace},
            {"normal on white", dsNormal, itImage, clWhite, clNone, Px(255, 0, 0), Px(255, 255, 255)},
            {"mask", dsNormal, itMask, clNone, clNone, Px(0, 0, 0), Px(255, 255, 255)},
            {"selected, the highlight colour", dsSelected, itImage, clNone, clDefault, Px(127, 60, 107),
             kFace},
            {"selected on the face", dsSelected, itImage, clNone, clNone, Px(247, 120, 120), kFace},
            {"focus in blue", dsFocus, itImage, clNone, clBlue, Px(191, 0, 63), kFace},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // All four settings are written for each case, because the list is shared and would
            // otherwise carry over the values of the case before.
            list->SetDrawingStyle(c.style);
            list->SetImageType(c.type);
            list->SetBkColor(c.bk);
            list->SetBlendColor(c.blend);
            // Image 1 and not 0, so a wrong offset into the strip would show as well.
            const auto px = DrawnAt10(*list, 1);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) {
                    // Three zones: outside the 16 x 16 cell the surface must be untouched, inside
                    // it the square has its own colour, and the rest shows either the surface or
                    // the background colour.
                    const bool inImage = x >= 10 && x < 26 && y >= 10 && y < 26;
                    const std::uint32_t want = !inImage                 ? kFace
                                               : InSquare(x, y, 10, 10) ? c.square
                                                                        : c.around;
                    ASSERT_EQ(px[std::size_t(y * 40 + x)], want) << x << ", " << y;
                }
        }
    }
}

// The disabled look: the square in the shadow colour, its highlight one pixel down
// and right showing at its right and bottom edges, nothing of the image's own colour.
TEST(VclImageList, DisabledDrawingPaintsTheShapeInHighlightThenShadow)
{
    TOwnedPtr<TImageList> list = CreateOwned<TImageList>(nullptr);
    TOwnedPtr<TBitmap> bitmap = Squares(2);
    list->AddMasked(bitmap, clFuchsia);
    for (TDrawingStyle style : {dsTransparent, dsNormal}) {
        list->SetDrawingStyle(style);
        const auto px = DrawnAt10(*list, 1, false);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                std::uint32_t want = kFace;
                // The shadow is painted last and wins where the two overlap. It covers 14 to 21
                // and the highlight 15 to 22, so white remains only in column 22 and row 22.
                if (InSquare(x, y, 10, 10))
                    want = Px(160, 160, 160);
                else if (InSquare(x, y, 11, 11))
                    want = Px(255, 255, 255);
                ASSERT_EQ(px[std::size_t(y * 40 + x)], want) << x << ", " << y;
            }
    }
}

TEST(VclImageList, WholeImagesIndexesAndTheirErrors)
{
    TOwnedPtr<TImageList> list = CreateOwned<TImageList>(nullptr);
    TOwnedPtr<TBitmap> wide = Filled(24, 16, clRed);
    // Only whole images are taken: 24 pixels hold one of 16, and the remaining 8 are dropped. The
    // result is the index of the first image added, hence 0 here and 1 for the second call.
    EXPECT_EQ(list->Add(wide, nullptr), 0);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Add(wide, nullptr), 1);
    EXPECT_EQ(Raised([&] { list->Delete(5); }), "EInvalidOperation: Invalid ImageList Index");
    // With two images the valid indexes are 0 and 1, so the count itself is already out of range.
    EXPECT_EQ(Raised([&] { list->Delete(2); }), "EInvalidOperation: Invalid ImageList Index");
    EXPECT_EQ(Raised([&] { list->Move(0, 2); }), "EInvalidOperation: Invalid ImageList Index");
    // Inserting at the count would append; 3 with two images leaves a gap and is refused.
    EXPECT_EQ(Raised([&] { list->Insert(3, wide, nullptr); }), "EInvalidOperation: Invalid ImageList Index");
    EXPECT_EQ(Raised([&] { list->Replace(2, wide, nullptr); }), "EInvalidOperation: Unable to Replace Image");
    EXPECT_EQ(Raised([&] { list->ReplaceMasked(-1, wide, clFuchsia); }),
              "EInvalidOperation: Unable to Replace Image");
    TOwnedPtr<TBitmap> narrow = Filled(8, 16, clRed);
    // A bitmap of 8 pixels holds no whole image. Insert raises for it, while Add reports the same
    // failure by returning -1.
    EXPECT_EQ(Raised([&] { list->Insert(0, narrow, nullptr); }), "EInvalidOperation: Unable to insert image");
    EXPECT_EQ(list->Add(narrow, nullptr), -1);
    EXPECT_EQ(Raised([&] { list->SetWidth(0); }), "EInvalidOperation: Invalid ImageList");
    // The failed calls above, the width of 0 among them, have left both the images and the size as
    // they were.
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Width(), 16);
    // The index -1 stands for all images, unlike in ReplaceMasked above, where it is an error.
    list->Delete(-1);
    EXPECT_EQ(list->Count(), 0);
}

// The colour of each image's square, in order.
std::vector<std::uint32_t> Order(TCustomImageList& list)
{
    std::vector<std::uint32_t> out;
    // The pixel at (15, 15) of the surface is (5, 5) of the image and thus inside the square,
    // which starts at 4. It needs a style and a background that leave the square's colour as it
    // is.
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(DrawnAt10(list, i)[15 * 40 + 15]);
    return out;
}
using Colours = std::vector<std::uint32_t>;
constexpr std::uint32_t kR = Px(255, 0, 0), kG = Px(0, 128, 0), kB = Px(0, 0, 255), kY = Px(255, 255, 0);

TEST(VclImageList, InsertMoveReplaceAndAddImagesKeepTheOrder)
{
    TOwnedPtr<TImageList> list = CreateOwned<TImageList>(nullptr);
    list->SetDrawingStyle(dsTransparent);
    TOwnedPtr<TBitmap> red = Squares(1, clRed), green = Squares(1, clGreen), blue = Squares(1, clBlue);
    TOwnedPtr<TBitmap> yellow = Squares(1, clYellow);
    list->AddMasked(red, clFuchsia);
    list->AddMasked(green, clFuchsia);
    list->InsertMasked(0, blue, clFuchsia);
    EXPECT_EQ(Order(*list), (Colours{kB, kR, kG}));
    // The target is the index the image has after the move: blue leaves place 0, the others move
    // up, and blue ends at place 2. Move(2, 0) undoes exactly this.
    list->Move(0, 2);
    EXPECT_EQ(Order(*list), (Colours{kR, kG, kB}));
    list->Move(2, 0);
    EXPECT_EQ(Order(*list), (Colours{kB, kR, kG}));
    list->ReplaceMasked(1, yellow, clFuchsia);
    EXPECT_EQ(Order(*list), (Colours{kB, kY, kG}));
    // The pixel at (10, 10) is the image's top left corner, which lies outside the square and so
    // tells masked from unmasked images.
    EXPECT_EQ(DrawnAt10(*list, 1)[10 * 40 + 10], kFace); // masked as before
    list->Insert(3, red, nullptr);                       // unmasked: the fuchsia shows
    EXPECT_EQ(DrawnAt10(*list, 3)[10 * 40 + 10], Px(255, 0, 255));

    TOwnedPtr<TImageList> copy = CreateOwned<TImageList>(nullptr);
    copy->SetDrawingStyle(dsTransparent);
    // The masks come along with the images: the corner of image 1 stays transparent in the copy,
    // and image 3 keeps its visible fuchsia.
    copy->AddImages(list);
    EXPECT_EQ(Order(*copy), (Colours{kB, kY, kG, kR}));
    EXPECT_EQ(DrawnAt10(*copy, 1)[10 * 40 + 10], kFace);
    EXPECT_EQ(DrawnAt10(*copy, 3)[10 * 40 + 10], Px(255, 0, 255));
}

TEST(VclImageList, PicturesOfTheImages)
{
    TOwnedPtr<TImageList> list = CreateOwned<TImageList>(nullptr);
    TOwnedPtr<TBitmap> bitmap = Squares(2);
    list->AddMasked(bitmap, clFuchsia);
    TOwnedPtr<TBitmap> picture = CreateOwned<TBitmap>();
    list->GetBitmap(1, picture);
    ASSERT_EQ(picture->Width(), 16);
    EXPECT_EQ(PixelAt(*picture, 5, 5), kR);
    EXPECT_EQ(PixelAt(*picture, 0, 0), Px(255, 255, 255)); // a new bitmap's white
    TOwnedPtr<TIcon> icon = CreateOwned<TIcon>();
    list->GetIcon(1, icon);
    ASSERT_TRUE(icon->HandleAllocated());
    TOwnedPtr<TImageList> fromIcon = CreateOwned<TImageList>(nullptr);
    EXPECT_EQ(fromIcon->AddIcon(icon), 0);
    // The way through an icon loses neither the colours nor the mask, so both images draw alike.
    EXPECT_EQ(DrawnAt10(*fromIcon, 0), DrawnAt10(*list, 1));
    // The strips (room for AllocBy images): the images side by side, black where they
    // were fuchsia.
    platform::BITMAP bm{};
    // GetObjectW returns the number of bytes it has written, so this also makes sure that the
    // handle is a bitmap.
    ASSERT_EQ(platform::GetObjectW(list->GetImageBitmap(), sizeof bm, &bm), int(sizeof bm));
    ASSERT_EQ(bm.bmWidth, 64);
    const auto strip = PixelsOf(list->GetImageBitmap(), 64, 16);
    // Column 21 is 16 + 5, so this is the pixel (5, 5) of image 1; column 16 in the next check is
    // that image's corner.
    EXPECT_EQ(strip[5 * 64 + 21], kR);
    EXPECT_EQ(strip[0 * 64 + 16], 0u);
    const auto mask = PixelsOf(list->GetMaskBitmap(), 64, 16);
    // In the mask, black marks the pixels that are shown and white the transparent ones.
    EXPECT_EQ(mask[5 * 64 + 21], 0u);
    EXPECT_EQ(mask[0 * 64 + 16], Px(255, 255, 255));
}

TEST(VclImageList, OverlaysDrawOverTheImage)
{
    TOwnedPtr<TImageList> list = CreateOwned<TImageList>(nullptr);
    list->SetDrawingStyle(dsTransparent);
    TOwnedPtr<TBitmap> strip = Filled(48, 16, clFuchsia);
    strip->Canvas()->Brush()->SetColor(clGreen);
    strip->Canvas()->FillRect(Rect(0, 0, 16, 16)); // image 0: green all over
    strip->Canvas()->Brush()->SetColor(clBlue);
    strip->Canvas()->FillRect(Rect(32, 0, 36, 4)); // image 2: a blue corner
    list->AddMasked(strip, clFuchsia);
    // Makes image 2 the first overlay. There are four of them, 0 to 3, so the next call fails
    // because of the overlay number 4, and the one after it because image 3 does not exist in a
    // list of three.
    EXPECT_TRUE(list->Overlay(2, 0));
    EXPECT_FALSE(list->Overlay(2, 4));
    EXPECT_FALSE(list->Overlay(3, 1));
    TOwnedPtr<TBitmap> surface = Filled(16, 16, clBtnFace);
    list->DrawOverlay(surface->Canvas(), 0, 0, 0, 0);
    const auto px = PixelsOf(*surface);
    // The overlay covers only the pixels that its own mask shows, the corner of 4 x 4; everywhere
    // else the green image remains.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(px[std::size_t(y * 16 + x)], x < 4 && y < 4 ? kB : kG) << x << ", " << y;
}

TEST(VclImageList, ChangesReachOnChangeAndEveryRegisteredLink)
{
    std::vector<std::string> heard;
    struct Ear : TObject
    {
        std::vector<std::string>* heard = nullptr;
        std::string name;
        void Changed(TObject* sender)
        {
            // The text also records whether a sender was passed at all.
            heard->push_back(name + (sender ? " from the list" : " from nothing"));
        }
    };
    TOwnedPtr<TImageList> list = CreateOwned<TImageList>(nullptr);
    Ear own, first, second;
    own.heard = first.heard = second.heard = &heard;
    own.name = "OnChange";
    first.name = "first";
    second.name = "second";
    list->OnChange = TNotifyEvent(&own, &Ear::Changed);
    TOwnedPtr<TChangeLink> a = CreateOwned<TChangeLink>(), b = CreateOwned<TChangeLink>();
    a->OnChange = TNotifyEvent(&first, &Ear::Changed);
    b->OnChange = TNotifyEvent(&second, &Ear::Changed);
    list->RegisterChanges(a);
    list->RegisterChanges(b);
    EXPECT_EQ(a->Sender(), list.get());
    TOwnedPtr<TBitmap> bitmap = Squares(2);
    list->AddMasked(bitmap, clFuchsia);
    // The links are told in the order of their registration and OnChange after them. Two images
    // added by one call make one change, not two.
    EXPECT_EQ(heard, (std::vector<std::string>{"first from the list", "second from the list",
                                               "OnChange from the list"}));

    // Width := 24 empties the list and tells once; the same width tells nothing.
    heard.clear();
    list->UnRegisterChanges(a);
    EXPECT_EQ(a->Sender(), nullptr);
    list->SetWidth(24);
    list->SetWidth(24);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"second from the list", "OnChange from the list"}));

    // A link destroyed first leaves the list; a list destroyed first clears the links.
    heard.clear();
    // The destroyed link has taken itself out of the list, so the change below does not call into
    // freed memory.
    b.reset();
    list->SetHeight(8);
    EXPECT_EQ(heard, (std::vector<std::string>{"OnChange from the list"}));
    list->RegisterChanges(a);
    // The opposite order of destruction: the link that remains must no longer point to the list
    // that is gone.
    list.reset();
    EXPECT_EQ(a->Sender(), nullptr);
}

TEST(VclImageList, OneHandleTwoListsIsSafeWithoutShareImages)
{
    TOwnedPtr<TBitmap> bitmap = Squares(1);
    {
        TOwnedPtr<TImageList> first = CreateOwned<TImageList>(nullptr);
        TOwnedPtr<TImageList> second = CreateOwned<TImageList>(nullptr);
        first->AddMasked(bitmap, clFuchsia);
        // Both lists now refer to the same handle, but it is the first one's to destroy.
        second->SetHandle(first->Handle());
        EXPECT_EQ(second->Count(), 1);
        // Destroys the handle while the second list still holds it. From here on the second must
        // behave like an empty list: count 0, and drawing that leaves the surface alone.
        first.reset();
        EXPECT_EQ(second->Count(), 0);
        EXPECT_EQ(DrawnAt10(*second, 0), DrawnAt10(*second, 0, false));
        // Raised gives "returned" when the call ends without an exception, so drawing a missing
        // image is silently ignored.
        EXPECT_EQ(Raised([&] { DrawnAt10(*second, 0); }), "returned");
        for (std::uint32_t p : DrawnAt10(*second, 0))
            ASSERT_EQ(p, kFace);
    } // the second goes without destroying the handle again
    {
        TOwnedPtr<TImageList> owner = CreateOwned<TImageList>(nullptr);
        owner->AddMasked(bitmap, clFuchsia);
        TOwnedPtr<TImageList> sharer = CreateOwned<TImageList>(nullptr);
        // With ShareImages the list does not destroy the handle when it goes, so the owner still
        // has its image and can draw it.
        sharer->SetShareImages(true);
        sharer->SetHandle(owner->Handle());
        sharer.reset();
        EXPECT_EQ(owner->Count(), 1);
        EXPECT_EQ(DrawnAt10(*owner, 0)[15 * 40 + 15], kR);
    }
}

// A 32 x 16 bitmap resource of the test program, two squares on fuchsia, as a packed DIB.
const std::vector<std::uint8_t>& StripDib()
{
    // Static because the resource table keeps a pointer to these bytes instead of a copy. One row
    // of 32 pixels at 3 bytes takes 96 bytes, already a multiple of four, so no padding is needed.
    static const std::vector<std::uint8_t> dib = [] {
        std::vector<std::uint8_t> b(40 + 96 * 16, 0);
        // The fields are little-endian: header size 40, width 32, height 16, one plane, 24 bits
        // per pixel. The rest of the 40 bytes stays zero, which means uncompressed.
        const std::uint8_t header[] = {40, 0, 0, 0, 32, 0, 0, 0, 16, 0, 0, 0, 1, 0, 24, 0};
        std::copy(std::begin(header), std::end(header), b.begin());
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool square = InSquare(x % 16, y, 0, 0);
                // A DIB with a positive height stores its bottom row first: y = 0 is written at 40
                // + 15 * 96 = 1480, the last row of the data.
                std::uint8_t* p = &b[40 + std::size_t(15 - y) * 96 + std::size_t(x) * 3];
                p[0] = square ? 0 : 255; // blue
                p[1] = 0;
                p[2] = 255; // red
            }
        return b;
    }();
    return dib;
}

TEST(VclImageList, ResourcesAndFilesAreCutIntoImages)
{
    static const platform::ResourceData kData[] = {
        {0, platform::RT_BITMAP, StripDib().data(), StripDib().size(), u"STRIP"}};
    static const platform::ResourceRegistration kResources(nullptr, 0, kData, 1, platform::kLangIdNeutral);

    TOwnedPtr<TImageList> list = CreateOwned<TImageList>(nullptr);
    list->SetDrawingStyle(dsTransparent);
    // The width of 16 cuts the 32 pixels into two images.
    EXPECT_TRUE(list->GetResource(rtBitmap, "STRIP", 16, {}, clFuchsia));
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(Order(*list), (Colours{kR, kR}));
    EXPECT_EQ(DrawnAt10(*list, 1)[10 * 40 + 10], kFace);
    EXPECT_FALSE(list->GetResource(rtBitmap, "MISSING", 16, {}, clFuchsia));
    // The name exists, but only as a bitmap; the type is part of the search.
    EXPECT_FALSE(list->GetResource(rtIcon, "STRIP", 16, {}, clFuchsia));
    EXPECT_EQ(list->Count(), 2);
    EXPECT_TRUE(list->GetResource(rtBitmap, "STRIP", 0, {}, clNone)); // as wide as high, unmasked
    // Still two and not four: a successful load replaces the images, whereas the failed ones above
    // left them alone.
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(DrawnAt10(*list, 1)[10 * 40 + 10], Px(255, 0, 255));

    KelmarTest::TemporaryFolder folder("vcl-imagelist");
    TOwnedPtr<TBitmap> three = Squares(3, clBlue);
    const std::string path = folder.Path("three.bmp").string();
    three->SaveToFile(AnsiString(path.c_str()));
    EXPECT_TRUE(list->FileLoad(rtBitmap, AnsiString(path.c_str()), clFuchsia));
    EXPECT_EQ(Order(*list), (Colours{kB, kB, kB}));
    EXPECT_FALSE(list->FileLoad(rtBitmap, AnsiString(folder.Path("none.bmp").string().c_str()), clFuchsia));
}

// ---- form files ----

struct FormFixture
{
    // The reader creates components by the class name in the stream, so the classes must be
    // registered before a form is read. Each form test makes its own fixture, so the registration
    // may run more than once.
    FormFixture()
    {
        VclTest::RegisterFilerTestClasses();
        RegisterClass(TImageList::ClassInfo());
    }
};

// A root owning the image list "Images" of three squares, red, green and blue.
TOwnedPtr<TTestRoot> RootWithImages()
{
    TOwnedPtr<TTestRoot> root = CreateOwned<TTestRoot>(nullptr);
    root->SetName("Root");
    // Owned by the root, which frees it; the pointer is only borrowed here.
    TImageList* list = Create<TImageList>(root.get());
    list->SetName("Images");
    for (TColor color : {clRed, clGreen, clBlue}) {
        TOwnedPtr<TBitmap> bitmap = Squares(1, color);
        list->AddMasked(bitmap, clFuchsia);
    }
    return root;
}

// Null when the component is missing or of another class, so callers that read a form check it
// first.
TImageList* ImagesOf(TComponent* root)
{
    return dynamic_cast<TImageList*>(root->FindComponent("Images"));
}

TEST(VclImageListForm, BitmapDataReadsBackAndWritesByteForByte)
{
    FormFixture fixture;
    TOwnedPtr<TTestRoot> root = RootWithImages();
    const std::string binary = WrittenForm(root);
    std::string text;
    const std::string back = ThroughText(binary, &text);
    EXPECT_EQ(back, binary);
    EXPECT_NE(text.find("object Images: TImageList"), std::string::npos) << text;
    // The data starts with the letters IL and 01 01, followed by two little-endian numbers of 16
    // bits: 3 for the images held and 4 for the room there is.
    EXPECT_NE(text.find("Bitmap = {\r\n      494C010103000400"), std::string::npos) << text;

    TOwnedPtr<TTestRoot> read = CreateOwned<TTestRoot>(nullptr);
    ReadForm(back, read);
    TImageList* images = ImagesOf(read);
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(images->Count(), 3);
    TImageList* original = ImagesOf(root);
    for (int i = 0; i < 3; ++i)
        for (TImageType type : {itImage, itMask}) {
            // Both lists are switched together, so the pictures and the masks are each compared
            // like with like.
            images->SetImageType(type);
            original->SetImageType(type);
            EXPECT_EQ(DrawnAt10(*images, i), DrawnAt10(*original, i)) << i;
        }
    // Back to the type with which the first form was written, since the second writing is compared
    // with it byte for byte.
    images->SetImageType(itImage);
    original->SetImageType(itImage);
    EXPECT_EQ(WrittenForm(read), binary);
}

TEST(VclImageListForm, DamagedBitmapDataFailsAndLeavesNoHalfForm)
{
    FormFixture fixture;
    TOwnedPtr<TTestRoot> root = RootWithImages();
    const std::string binary = WrittenForm(root);
    // The place of the image list's header within the whole form; the damaged fields below are
    // counted from here.
    const std::size_t data = binary.find("IL\x01\x01");
    ASSERT_NE(data, std::string::npos);
    // Writes the low byte first, as the stream has it: 0x7FFF becomes FF 7F.
    auto put16 = [](std::string& b, std::size_t at, unsigned v) {
        b[at] = char(v);
        b[at + 1] = char(v >> 8);
    };
    struct Case
    {
        const char* name;
        // Each case damages one field. Five images exceed the room for 4. Offset 28 is where the
        // bitmap's file header begins, and 4 bytes into it lies the upper half of its 32-bit size,
        // which thereby rises to just below 2 GiB.
        std::function<void(std::string&)> damage;
    } const cases[] = {
        {"cx 0", [&](std::string& b) { put16(b, data + 10, 0); }},
        {"cCurImage above cMaxImage", [&](std::string& b) { put16(b, data + 4, 5); }},
        {"bitmap size beyond the bytes left", [&](std::string& b) { put16(b, data + 28 + 4, 0x7FFF); }},
    };
    {
        // The first read of a form loads what every read needs once.
        TOwnedPtr<TTestRoot> warm = CreateOwned<TTestRoot>(nullptr);
        ReadForm(binary, warm);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = binary;
        c.damage(bytes);
        TOwnedPtr<TTestRoot> read = CreateOwned<TTestRoot>(nullptr);
        // Measured after the empty root exists, so the difference covers the reading alone. The
        // limit is 8 MiB: the reader must not reserve memory for the declared size before it knows
        // that the bytes are there.
        const std::int64_t before = KelmarTest::ResidentBytes();
        const std::string raised = Raised([&] { ReadForm(bytes, read); });
        EXPECT_LT(KelmarTest::ResidentBytes() - before, 1 << 23); // the sizes declared are about 2 GiB
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the text begins with the exception's class name.
        EXPECT_EQ(raised.rfind("EReadError: ", 0), 0u) << raised;
        EXPECT_NE(raised.find("Failed to read ImageList data from stream"), std::string::npos) << raised;
        // The failed read has also removed the component it had begun to build.
        EXPECT_EQ(read->ComponentCount(), 0);
    }
}

} // namespace
} // namespace VclGraphicsTest
