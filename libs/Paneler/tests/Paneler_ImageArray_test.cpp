/*
 * Checks an array of equally sized images kept side by side in one bitmap, the strip. Small
 * builders paint bitmaps from plain colour blocks or grey rows, the array takes them in, and
 * readers turn the strip back into pixels or into one colour per image, so most tests compare
 * short lists of colours. The count follows from the strip's width and the image width, and many
 * cases therefore check all three together. The stream tests put the byte form together by hand
 * and damage it in one place at a time to see what is raised and what state remains.
 */
#include "Paneler_ImageArray.h"
#include "Paneler_TestSupport.h"

#include <kelmar/testing/Raised.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Paneler;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using PanelerTest::Pixels;
using PanelerTest::Px;

const std::string kInvalidData = "Could not read ImageArray from stream - invalid stream data";

// The images' colours (0x00RRGGBB).
constexpr std::uint32_t A = 0xFF0000, B = 0x00FF00, C = 0x0000FF, D = 0xFFFF00;
// An image that is not of one colour.
constexpr std::uint32_t kMixed = 0xFF000000;

// A COLORREF has red in its lowest byte, the reverse of the 0x00RRGGBB used for pixels: 0xFF0000
// becomes 0x0000FF.
platform::COLORREF Ref(std::uint32_t rgb)
{
    return platform::RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A 32-bit bitmap of `height` rows made of column blocks (width, colour).
void Blocks(Bitmap& bitmap, int height, const std::vector<std::pair<int, std::uint32_t>>& blocks)
{
    // The bitmap needs its full width before anything can be painted, so the widths are summed in
    // a first pass.
    int width = 0;
    for (const auto& b : blocks)
        width += b.first;
    bitmap.CreateMemBitmap(width, height);
    Canvas canvas;
    canvas.CreateMemDC();
    // Painting into a bitmap requires it to be selected into a memory canvas. Being declared last,
    // the selection ends first on return, so the bitmap is free again before the canvas goes and
    // the caller can use it.
    const SelectGraphicalObject select(canvas, bitmap);
    int x = 0;
    for (const auto& [w, rgb] : blocks) {
        canvas.FillRect(Rect(x, 0, x + w, height), Color(Ref(rgb)));
        x += w;
    }
}

// A bitmap whose row y has the grey y x 10.
void Rows(Bitmap& bitmap, int width, int height)
{
    // Distinct greys reveal which row ended up where. The values fit into a byte up to row 25,
    // which gives 250, so heights above 26 would not work.
    bitmap.CreateMemBitmap(width, height);
    Canvas canvas;
    canvas.CreateMemDC();
    const SelectGraphicalObject select(canvas, bitmap);
    for (int y = 0; y < height; ++y)
        canvas.FillRect(Rect(0, y, width, y + 1), Color(Ref(PanelerTest::Grey(y * 10))));
}

// An array of 16 x 16 images of the colours.
void Fill(ImageArray& array, const std::vector<std::uint32_t>& colours)
{
    // Blocks as wide as the bitmap is high make an empty array settle on an image width of 16.
    std::vector<std::pair<int, std::uint32_t>> blocks;
    for (auto c : colours)
        blocks.emplace_back(16, c);
    Bitmap bitmap;
    Blocks(bitmap, 16, blocks);
    array.AddImages(bitmap);
}

// The whole strip row by row: the pixel (x, y) is at y * strip width + x, which the tests use to
// address single pixels.
std::vector<std::uint32_t> StripPixels(const ImageArray& array)
{
    const Bitmap& strip = array.GetBitmap();
    return Pixels(strip.GetHandle(), strip.GetWidth(), strip.GetHeight());
}

// The colour of every image, kMixed for one that is not of one colour.
std::vector<std::uint32_t> Images(const ImageArray& array)
{
    const auto pixels = StripPixels(array);
    const int stripWidth = array.GetBitmap().GetWidth(), w = array.GetWidth();
    std::vector<std::uint32_t> out;
    for (int i = 0; i < array.GetCount(); ++i) {
        // The top left pixel of image i serves as its reference. kMixed has a bit set above the 24
        // colour bits, so once it is assigned no pixel equals it and the result stays mixed.
        std::uint32_t colour = pixels[std::size_t(i * w)];
        for (int y = 0; y < array.GetHeight(); ++y)
            for (int x = i * w; x < (i + 1) * w; ++x)
                if (pixels[std::size_t(y * stripWidth + x)] != colour)
                    colour = kMixed;
        out.push_back(colour);
    }
    return out;
}

std::string Written(const ImageArray& array)
{
    Streams::DynamicMemBinaryWriteStream stream;
    array.WriteTo(stream);
    // The data is binary and contains zero bytes, so the length has to be passed along with the
    // pointer.
    return std::string(stream.GetData(), std::size_t(stream.GetByteSize()));
}

void Read(ImageArray& array, const std::string& bytes)
{
    // The stream reads from the caller's bytes, which outlive it here. Bytes left over after the
    // array are not checked by this helper.
    Streams::MemBinaryReadStream stream(bytes.data(), int(bytes.size()));
    array.ReadFrom(stream);
}

std::string U32(std::uint32_t v)
{
    // Takes the bytes in memory order, lowest first on this platform: 16 becomes 10 00 00 00 in
    // hexadecimal.
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

TEST(ImageArray, AddingTakesTheImageWidthAndCountFromTheBitmap)
{
    // An empty array takes the bitmap's height as image width, or the bitmap's own width if that
    // is smaller: 50 x 16 gives 50 / 16 = 3 images and a strip of 48. An array that has a width
    // keeps it: 40 columns after one image add 40 / 16 = 2 more.
    const struct
    {
        const char* what;
        std::vector<std::uint32_t> before;                // 16 x 16 images already held
        std::vector<std::pair<int, std::uint32_t>> added; // 16 rows
        int width, count, stripWidth;
        std::vector<std::uint32_t> images;
    } cases[] = {
        {"64 x 16 on an empty array", {}, {{16, A}, {16, B}, {16, C}, {16, D}}, 16, 4, 64, {A, B, C, D}},
        {"50 x 16: the last 2 columns cut", {}, {{16, A}, {16, B}, {16, C}, {2, D}}, 16, 3, 48, {A, B, C}},
        {"16 x 16 is one image", {}, {{16, C}}, 16, 1, 16, {C}},
        {"8 x 16 is one narrow image", {}, {{8, B}}, 8, 1, 8, {B}},
        {"32 x 16 after two images", {A, B}, {{16, C}, {16, D}}, 16, 4, 64, {A, B, C, D}},
        {"40 x 16 after one image: the last 8 columns cut",
         {A},
         {{16, B}, {16, C}, {8, D}},
         16,
         3,
         48,
         {A, B, C}},
    };
    for (const auto& c : cases) {
        ImageArray array;
        // Without earlier images the array has to stay untouched, because its missing width is
        // what these rows test.
        if (!c.before.empty())
            Fill(array, c.before);
        Bitmap bitmap;
        Blocks(bitmap, 16, c.added);
        array.AddImages(bitmap);
        EXPECT_EQ(c.width, array.GetWidth()) << c.what;
        EXPECT_EQ(c.count, array.GetCount()) << c.what;
        EXPECT_EQ(c.stripWidth, array.GetBitmap().GetWidth()) << c.what;
        EXPECT_EQ(16, array.GetHeight()) << c.what;
        EXPECT_EQ(c.images, Images(array)) << c.what;
    }

    // A bitmap narrower than one image adds one image whose first columns are its own.
    ImageArray array;
    Fill(array, {A});
    Bitmap narrow;
    Blocks(narrow, 16, {{10, B}});
    array.AddImages(narrow);
    EXPECT_EQ(2, array.GetCount());
    EXPECT_EQ(32, array.GetBitmap().GetWidth());
    // The new image covers the columns 16 to 31, but only 16 to 25 come from the bitmap. The loop
    // stops at 26 and says nothing about the rest.
    const auto pixels = StripPixels(array);
    for (int y : {0, 15})
        for (int x = 0; x < 26; ++x)
            EXPECT_EQ(x < 16 ? A : B, pixels[std::size_t(y * 32 + x)]) << x << "," << y;

    // An empty bitmap adds nothing.
    const Bitmap none;
    array.AddImages(none);
    EXPECT_EQ(2, array.GetCount());
}

TEST(ImageArray, AddedBitmapsAreCentredVertically)
{
    // A lower bitmap stands in the middle rows, a taller one shows its middle rows.
    ImageArray lower;
    Fill(lower, {A});
    Bitmap low;
    Blocks(low, 8, {{16, B}});
    lower.AddImages(low);
    ASSERT_EQ(2, lower.GetCount());
    const auto lowPixels = StripPixels(lower);
    // (16 - 8) / 2 = 4 puts the low bitmap on the rows 4 to 11. Its first and last columns, 16 and
    // 31, are checked, and the old image in column 0 must not change.
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(A, lowPixels[std::size_t(y * 32)]) << y;
        EXPECT_EQ(y >= 4 && y <= 11, lowPixels[std::size_t(y * 32 + 16)] == B) << y;
        EXPECT_EQ(y >= 4 && y <= 11, lowPixels[std::size_t(y * 32 + 31)] == B) << y;
    }

    ImageArray taller;
    Fill(taller, {A});
    Bitmap tall;
    Rows(tall, 16, 20);
    taller.AddImages(tall);
    ASSERT_EQ(2, taller.GetCount());
    EXPECT_EQ(16, taller.GetHeight());
    // (16 - 20) / 2 = -2, so strip row y shows bitmap row y + 2, and two rows are lost at the top
    // and two at the bottom. Column 20 lies within the new image.
    const auto tallPixels = StripPixels(taller);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(PanelerTest::Grey((y + 2) * 10), tallPixels[std::size_t(y * 32 + 20)]) << y;

    // An odd difference is truncated toward zero: 16 - 13 = 3 puts the bitmap's first
    // row at 1, 16 - 21 = -5 puts its row 2 at the strip's row 0.
    const struct
    {
        int height, stripRow, bitmapRow;
    } odd[] = {{13, 1, 0}, {13, 13, 12}, {21, 0, 2}, {21, 15, 17}};
    // Each height is checked near the top and near the bottom. For 21 rows, rounding -2.5 down to
    // -3 would show bitmap row 3 at the top instead of row 2.
    for (const auto& o : odd) {
        ImageArray array;
        Fill(array, {A});
        Bitmap bitmap;
        Rows(bitmap, 16, o.height);
        array.AddImages(bitmap);
        EXPECT_EQ(PanelerTest::Grey(o.bitmapRow * 10), StripPixels(array)[std::size_t(o.stripRow * 32 + 16)])
            << o.height << " rows, strip row " << o.stripRow;
    }
}

TEST(ImageArray, WidthZeroCountsNoImageAndAddsSquareImagesAfterTheStrip)
{
    ImageArray array;
    Fill(array, {A, B, C});
    // Width 0 is allowed and keeps the strip. It makes the count 0, so every index is invalid and
    // Remove leaves the 48 columns alone.
    array.SetWidth(0);
    EXPECT_EQ(0, array.GetWidth());
    EXPECT_EQ(0, array.GetCount());
    EXPECT_FALSE(array.ValidIndex(0));
    array.Remove(0);
    EXPECT_EQ(48, array.GetBitmap().GetWidth());

    Bitmap bitmap;
    Blocks(bitmap, 16, {{16, D}, {16, A}});
    // With width 0 the image width is again taken from the height, here 16. The strip grows from
    // 48 to 80 columns, and 80 / 16 = 5 also counts the three old images again.
    array.AddImages(bitmap);
    EXPECT_EQ(16, array.GetWidth());
    EXPECT_EQ(5, array.GetCount());
    EXPECT_EQ((std::vector<std::uint32_t>{A, B, C, D, A}), Images(array));

    // SetWidth and BitmapChanged keep the width within the strip.
    array.SetWidth(100);
    EXPECT_EQ(80, array.GetWidth());
    EXPECT_EQ(1, array.GetCount());
    array.SetWidth(16);
    // BitmapChanged leaves a width that fits as it is. A width of 0 becomes the whole strip, 80,
    // which makes a single image of it.
    array.BitmapChanged();
    EXPECT_EQ(16, array.GetWidth());
    array.SetWidth(0);
    array.BitmapChanged();
    EXPECT_EQ(80, array.GetWidth());
}

TEST(ImageArray, SetWidthIsLimitedToTheStrip)
{
    ImageArray array;
    Fill(array, {A, B, C});
    array.SetWidth(100);
    EXPECT_EQ(48, array.GetWidth());
    EXPECT_EQ(1, array.GetCount());
    // One image now spans all three colours, so it counts as mixed.
    EXPECT_EQ((std::vector<std::uint32_t>{kMixed}), Images(array));
    array.SetWidth(24);
    // 48 / 24 = 2. The width need not match the one the images were added with.
    EXPECT_EQ(2, array.GetCount());
    ImageArray empty;
    // An empty strip limits every width to 0.
    empty.SetWidth(16);
    EXPECT_EQ(0, empty.GetWidth());
    EXPECT_EQ(0, empty.GetCount());
}

TEST(ImageArray, MovesAndExchangesReorderTheImages)
{
    // Move takes the image out and puts it in so that it ends up at the target index, and those in
    // between shift by one. Exchange swaps two images and leaves the others where they are.
    const struct
    {
        const char* what;
        std::function<void(ImageArray&)> change;
        std::vector<std::uint32_t> images;
    } cases[] = {
        {"Move(0, 2)", [](ImageArray& a) { a.Move(0, 2); }, {B, C, A, D}},
        {"Move(3, 1)", [](ImageArray& a) { a.Move(3, 1); }, {A, D, B, C}},
        {"Move(0, 3)", [](ImageArray& a) { a.Move(0, 3); }, {B, C, D, A}},
        {"Move(3, 0)", [](ImageArray& a) { a.Move(3, 0); }, {D, A, B, C}},
        {"Move(1, 2)", [](ImageArray& a) { a.Move(1, 2); }, {A, C, B, D}},
        {"Exchange(0, 3)", [](ImageArray& a) { a.Exchange(0, 3); }, {D, B, C, A}},
        {"Exchange(2, 1)", [](ImageArray& a) { a.Exchange(2, 1); }, {A, C, B, D}},
    };
    for (const auto& c : cases) {
        ImageArray array;
        Fill(array, {A, B, C, D});
        c.change(array);
        EXPECT_EQ(c.images, Images(array)) << c.what;
        // Reordering must neither widen nor shorten the strip.
        EXPECT_EQ(64, array.GetBitmap().GetWidth()) << c.what;
    }

    // The same index changes no pixel.
    ImageArray array;
    Bitmap bitmap;
    // Each row has its own grey, so a copy that slipped by a row would show up in the comparison.
    Rows(bitmap, 64, 16);
    array.AddImages(bitmap);
    ASSERT_EQ(4, array.GetCount());
    const auto before = StripPixels(array);
    array.Exchange(1, 1);
    EXPECT_EQ(before, StripPixels(array));
    array.Move(2, 2);
    EXPECT_EQ(before, StripPixels(array));
}

TEST(ImageArray, RemoveTakesOutOneImage)
{
    ImageArray array;
    Fill(array, {A, B, C});
    array.Remove(1);
    EXPECT_EQ(2, array.GetCount());
    EXPECT_EQ(16, array.GetWidth());
    // The strip itself shrinks by one image width, from 48 to 32, so the count follows without
    // being stored separately.
    EXPECT_EQ(32, array.GetBitmap().GetWidth());
    EXPECT_EQ((std::vector<std::uint32_t>{A, C}), Images(array));
    array.Remove(1);
    EXPECT_EQ((std::vector<std::uint32_t>{A}), Images(array));

    // Removing the last image also resets the width to 0, which brings the array back to the state
    // of a new one.
    array.Remove(0);
    EXPECT_EQ(0, array.GetCount());
    EXPECT_EQ(0, array.GetWidth());
    EXPECT_TRUE(array.GetBitmap().IsEmpty());

    ImageArray first;
    Fill(first, {A, B, C});
    first.Remove(0);
    EXPECT_EQ((std::vector<std::uint32_t>{B, C}), Images(first));
}

TEST(ImageArray, RemoveOfAnIndexOutsideTheArrayChangesNothing)
{
    // 3 is the first index past the end, since the array holds the images 0 to 2. Unlike Move and
    // Exchange, Remove accepts a wrong index and raises nothing.
    for (int index : {3, 4, -1, 1000}) {
        ImageArray array;
        Fill(array, {A, B, C});
        const auto before = StripPixels(array);
        array.Remove(index);
        EXPECT_EQ(3, array.GetCount()) << index;
        EXPECT_EQ(48, array.GetBitmap().GetWidth()) << index;
        EXPECT_EQ(before, StripPixels(array)) << index;
    }
    ImageArray empty;
    empty.Remove(0);
    EXPECT_TRUE(empty.GetBitmap().IsEmpty());
}

TEST(ImageArray, InvalidIndexesAndWidthsFailTheirAssertions)
{
    ImageArray array;
    Fill(array, {A, B, C, D});
    PanelerTest::MemCanvas target(20, 20);
    Bitmap image;
    // Each call has just one bad argument, so the condition in the raised text tells which check
    // caught it.
    const struct
    {
        std::function<void()> call;
        std::string condition;
    } asserts[] = {
        {[&] { array.Move(0, 4); }, "ValidIndex(dstIndex)"},
        {[&] { array.Move(-1, 0); }, "ValidIndex(srcIndex)"},
        {[&] { array.Exchange(4, 0); }, "ValidIndex(index1)"},
        {[&] { array.Exchange(0, -1); }, "ValidIndex(index2)"},
        {[&] { array.Draw(4, target.canvas, 0, 0); }, "ValidIndex(imageIndex)"},
        {[&] { array.DrawTransparent(-1, target.canvas, 0, 0, true); }, "ValidIndex(imageIndex)"},
        {[&] { array.GetImage(7, image); }, "ValidIndex(imageIndex)"},
        {[&] { array.SetWidth(-1); }, "newValue >= 0"},
    };
    const auto before = StripPixels(array);
    for (const auto& a : asserts) {
        const std::string text = RaisedText(a.call);
        EXPECT_EQ(a.condition, AssertedCondition(text));
        EXPECT_NE(std::string::npos, text.find("FILE=paneler_imagearray\r\n")) << text;
    }
    // The checks run before any change: width, strip and the 20 x 20 = 400 white target pixels are
    // as before all the failed calls.
    EXPECT_EQ(16, array.GetWidth());
    EXPECT_EQ(before, StripPixels(array));
    EXPECT_EQ(std::vector<std::uint32_t>(400, 0xFFFFFF), target.Pixels());
}

TEST(ImageArray, DrawsAndHandsOutOneImage)
{
    ImageArray array;
    Fill(array, {A, B, C});
    PanelerTest::MemCanvas target(40, 30);
    array.Draw(1, target.canvas, Point(5, 3));
    const auto pixels = target.Pixels();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // The image of 16 x 16 drawn at (5, 3) covers x from 5 to 20 and y from 3 to 18.
            // Everything around it has to stay white.
            const bool inside = x >= 5 && x < 21 && y >= 3 && y < 19;
            ASSERT_EQ(inside ? B : 0xFFFFFF, pixels[std::size_t(y * 40 + x)]) << x << "," << y;
        }

    Bitmap image;
    array.GetImage(2, image);
    EXPECT_EQ(16, image.GetWidth());
    EXPECT_EQ(16, image.GetHeight());
    EXPECT_EQ(std::vector<std::uint32_t>(256, C), Pixels(image.GetHandle(), 16, 16));
    // The image handed out is of the same kind as the strip, a DIB section or not.
    EXPECT_EQ(array.GetBitmap().IsDIB(), image.IsDIB());
}

TEST(ImageArray, DrawTransparentLeavesTheDestinationUnderTheKey)
{
    // Image 1: 6 magenta columns, then green; image 0 is all magenta.
    ImageArray array;
    Bitmap bitmap;
    constexpr std::uint32_t M = 0xFF00FF;
    // 16 + 6 + 10 = 32 columns make two images, and the second one starts with the six columns in
    // the key colour.
    Blocks(bitmap, 16, {{16, M}, {6, M}, {10, B}});
    array.AddImages(bitmap);
    ASSERT_EQ(2, array.GetCount());
    ASSERT_TRUE(array.GetTransparentColor().Equal(ColorConstants::Magenta));
    for (bool buffered : {true, false}) {
        PanelerTest::MemCanvas target(20, 20, platform::RGB(0, 0, 255));
        array.DrawTransparent(1, target.canvas, 2, 2, buffered);
        array.DrawTransparent(0, target.canvas, Point(0, 0), buffered);
        const auto pixels = target.Pixels();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                // Drawn at x = 2, the green begins after the six magenta columns at 8 and ends
                // before 18. Image 0 consists of the key colour alone and must leave no trace, so
                // blue remains everywhere else, with and without the buffer.
                const bool image = x >= 8 && x < 18 && y >= 2 && y < 18;
                ASSERT_EQ(image ? B : C, pixels[std::size_t(y * 20 + x)])
                    << x << "," << y << (buffered ? " buffered" : " unbuffered");
            }
    }

    // Another key: the magenta columns are drawn, the green ones are not.
    array.SetTransparentColor(Color(Ref(B)));
    PanelerTest::MemCanvas target(16, 16);
    array.DrawTransparent(1, target.canvas, 0, 0, false);
    // Columns 5 and 6 are the two sides of the border between magenta and green.
    EXPECT_EQ(M, target.At(5, 8));
    EXPECT_EQ(0xFFFFFFu, target.At(6, 8));
}

TEST(ImageArray, CopiesTakeTheStripWidthAndColour)
{
    ImageArray source;
    Fill(source, {A, B, C});
    source.SetWidth(24);
    source.SetTransparentColor(Color(Ref(D)));
    ImageArray copy;
    copy.Copy(source);
    EXPECT_EQ(24, copy.GetWidth());
    EXPECT_TRUE(copy.GetTransparentColor().Equal(Color(Ref(D))));
    // A copy has a bitmap of its own, so changing one array cannot alter the other.
    EXPECT_NE(source.GetBitmap().GetHandle(), copy.GetBitmap().GetHandle());
    EXPECT_EQ(StripPixels(source), StripPixels(copy));
    EXPECT_TRUE(copy.BinaryEqual(source));
    copy.SetWidth(16);
    // The strips are still the same here; the different width alone makes the arrays unequal.
    EXPECT_FALSE(copy.BinaryEqual(source));

    Bitmap bitmap;
    Blocks(bitmap, 10, {{30, C}});
    ImageArray fromBitmap;
    // Copying from a bitmap takes the whole width as one image: 30 x 10 stays one image of 30
    // columns and is not divided into squares.
    fromBitmap.Copy(bitmap);
    EXPECT_EQ(30, fromBitmap.GetWidth());
    EXPECT_EQ(1, fromBitmap.GetCount());
    EXPECT_EQ((std::vector<std::uint32_t>{C}), Images(fromBitmap));
    ImageArray fromHandle;
    Fill(fromHandle, {A, B});
    // What the array held before is replaced, not extended, and the handle given is copied and not
    // taken over.
    fromHandle.CopyFromBitmapHandle(bitmap.GetHandle());
    EXPECT_EQ(30, fromHandle.GetWidth());
    EXPECT_EQ(10, fromHandle.GetHeight());
    EXPECT_NE(bitmap.GetHandle(), fromHandle.GetBitmap().GetHandle());
    EXPECT_TRUE(fromHandle.BinaryEqual(fromBitmap));

    ImageArray empty;
    // Copying an empty array clears the target, its width included.
    fromHandle.Copy(empty);
    EXPECT_TRUE(fromHandle.GetBitmap().IsEmpty());
    EXPECT_EQ(0, fromHandle.GetWidth());
}

TEST(ImageArray, WritesTheStreamFormAndReadsItBack)
{
    ImageArray array;
    Fill(array, {A, B, C});
    array.SetTransparentColor(Color(platform::RGB(1, 2, 3)));
    const std::string bytes = Written(array);
    Streams::DynamicMemBinaryWriteStream dibOnly;
    DIB(array.GetBitmap()).WriteTo(dibOnly);
    const std::string dib(dibOnly.GetData(), std::size_t(dibOnly.GetByteSize()));
    // A header of 40 bytes and 48 x 16 pixels of 4 bytes make 40 + 3072 = 3112 bytes.
    ASSERT_EQ(40u + 48 * 16 * 4, dib.size());
    // The form is image width, key colour and DIB size, 4 bytes each, and then the DIB. The colour
    // is stored as a COLORREF, so RGB(1, 2, 3) is 0x030201. Changing this order would make streams
    // already written unreadable.
    EXPECT_EQ(U32(16) + U32(0x030201) + U32(std::uint32_t(dib.size())) + dib, bytes);

    ImageArray back;
    // The image already held shows that reading replaces the content.
    Fill(back, {D});
    Read(back, bytes);
    EXPECT_TRUE(back.BinaryEqual(array));
    EXPECT_TRUE(back.GetBitmap().IsDIB());
    EXPECT_EQ((std::vector<std::uint32_t>{A, B, C}), Images(back));
    EXPECT_EQ(bytes, Written(back));

    // An empty array: the width 0, the colour and no DIB.
    const ImageArray empty;
    const std::string none = Written(empty);
    EXPECT_EQ(U32(0) + U32(0xFF00FF) + U32(0), none);
    Read(back, none);
    EXPECT_TRUE(back.GetBitmap().IsEmpty());
    EXPECT_EQ(0, back.GetWidth());
    EXPECT_TRUE(back.BinaryEqual(empty));

    // Two arrays one after the other in one stream.
    Streams::DynamicMemBinaryWriteStream both;
    array.WriteTo(both);
    empty.WriteTo(both);
    Streams::MemBinaryReadStream in(both.GetData(), both.GetByteSize());
    ImageArray first, second;
    // Each read has to stop exactly behind its own array, or the second one would begin at the
    // wrong byte. AtEnd confirms that nothing is left over.
    first.ReadFrom(in);
    second.ReadFrom(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(first.BinaryEqual(array));
    EXPECT_TRUE(second.BinaryEqual(empty));
}

TEST(ImageArray, AStripReadBackIsADIBSectionThatEveryChangeKeeps)
{
    ImageArray written;
    Fill(written, {A, B, C});
    ImageArray array;
    Read(array, Written(written));
    ASSERT_TRUE(array.GetBitmap().IsDIB());
    Bitmap more;
    Blocks(more, 16, {{16, D}});
    // The steps give A B C D, then D A B C, then D B A C, and the removal of index 3 leaves D B A.
    // Each of them has to keep the strip a DIB section.
    array.AddImages(more);
    array.Move(3, 0);
    array.Exchange(1, 2);
    array.Remove(3);
    EXPECT_TRUE(array.GetBitmap().IsDIB());
    EXPECT_EQ((std::vector<std::uint32_t>{D, B, A}), Images(array));
    Bitmap image;
    array.GetImage(1, image);
    EXPECT_TRUE(image.IsDIB());
    EXPECT_EQ(std::vector<std::uint32_t>(256, B), Pixels(image.GetHandle(), 16, 16));
    PanelerTest::MemCanvas target(16, 16);
    // Red is not the key colour, so the image covers the target completely.
    array.DrawTransparent(2, target.canvas, 0, 0, true);
    EXPECT_EQ(std::vector<std::uint32_t>(256, A), target.Pixels());
}

TEST(ImageArray, SystemColoursAreWrittenAsTheirValueOfTheMoment)
{
    const int index = platform::COLOR_BTNFACE;
    // System colours belong to the whole desktop and not to this process, so the old value is kept
    // and put back at the end.
    const platform::COLORREF saved = platform::GetSysColor(index);
    const platform::COLORREF first = platform::RGB(10, 20, 30), later = platform::RGB(200, 100, 50);
    ASSERT_TRUE(platform::SetSysColors(1, &index, &first));

    ImageArray array;
    Fill(array, {A});
    array.SetTransparentColor(ColorConstants::BtnFace);
    const std::string bytes = Written(array);
    // The colour field follows the 4 bytes of the width. RGB(10, 20, 30) is stored as 0x1E140A.
    EXPECT_EQ(U32(0x1E140A), bytes.substr(4, 4));

    ASSERT_TRUE(platform::SetSysColors(1, &index, &later));
    ImageArray back;
    Read(back, bytes);
    // The stream holds plain numbers, so the link to the system colour is lost and the array read
    // back keeps the first value after the change.
    EXPECT_FALSE(back.GetTransparentColor().IsSystemColor());
    EXPECT_EQ(first, back.GetTransparentColor().ToRGB());
    EXPECT_FALSE(back.BinaryEqual(array)); // the array's own colour has moved on
    platform::SetSysColors(1, &index, &saved);
}

TEST(ImageArray, BadStreamsRaiseAndKeepWhatWasRead)
{
    ImageArray array;
    Fill(array, {A, B, C});
    const std::string good = Written(array);
    // The first 12 bytes are the three numbers in front of the DIB. The helpers below exchange one
    // of them and leave the rest intact.
    const std::string head = good.substr(0, 12), dib = good.substr(12);
    const auto withWidth = [&](std::uint32_t width) { return U32(width) + good.substr(4); };
    const auto withSize = [&](std::uint32_t size) { return good.substr(0, 8) + U32(size) + dib; };
    std::string badHeader = dib;
    badHeader[14] = 7; // bits per pixel

    // The width left behind shows how far reading came. The old content goes first, so a cut
    // inside the width leaves 0, although the array had 16. If the width was read and the DIB
    // fails, it stays 16. A width that does not suit the strip of 48 columns, such as 49, is reset
    // to 0.
    const struct
    {
        const char* what;
        std::string bytes;
        std::string text;
        int width; // the width left in the array
    } cases[] = {
        {"DIB size one byte more", withSize(std::uint32_t(dib.size() + 1)), kInvalidData, 16},
        {"DIB size one byte less", withSize(std::uint32_t(dib.size() - 1)), kInvalidData, 16},
        {"DIB size 0 before a DIB", withSize(0), kInvalidData, 16},
        {"DIB size -1", withSize(0xFFFFFFFF), kInvalidData, 16},
        {"DIB size with no DIB", head, kInvalidData, 16},
        {"width 0", withWidth(0), kInvalidData, 0},
        {"width 1,000", withWidth(1000), kInvalidData, 0},
        {"width 49", withWidth(49), kInvalidData, 0},
        {"width -16", withWidth(0xFFFFFFF0), kInvalidData, 0},
        {"bits per pixel 7", head + badHeader, "Could not read bitmap from stream: invalid bitmap header.",
         16},
        {"header size 12", head + U32(12) + dib.substr(4),
         "Could not read bitmap from stream: invalid bitmap header.", 16},
        {"cut inside the width", good.substr(0, 2),
         "Streams::operator >> <Base> failed to read [sint32] from stream - data format is not valid", 0},
        {"cut inside the DIB size", good.substr(0, 10),
         "Streams::operator >> <Base> failed to read [sint32] from stream - data format is not valid", 16},
    };
    for (const auto& c : cases) {
        ImageArray target;
        // The target starts out filled, so the checks for an empty bitmap prove that a failed read
        // does not leave the old images.
        Fill(target, {D, D});
        EXPECT_EQ(c.text, RaisedText([&] { Read(target, c.bytes); })) << c.what;
        EXPECT_TRUE(target.GetBitmap().IsEmpty()) << c.what;
        EXPECT_EQ(0, target.GetCount()) << c.what;
        EXPECT_EQ(c.width, target.GetWidth()) << c.what;
    }

    // The colour is set before the DIB is read.
    ImageArray target;
    std::string blue = withSize(std::uint32_t(dib.size() + 1));
    // The colour field begins at byte 4. As a COLORREF, 0xFF0000 is blue, and it has to be in the
    // array although the DIB behind it is rejected.
    blue.replace(4, 4, U32(0xFF0000));
    EXPECT_EQ(kInvalidData, RaisedText([&] { Read(target, blue); }));
    EXPECT_EQ(platform::RGB(0, 0, 255), target.GetTransparentColor().ToRGB());

    // A width within the strip is kept as read.
    ImageArray narrow;
    // 48 is exactly the strip's width and thus the largest one accepted; it makes the three images
    // one.
    Read(narrow, withWidth(48));
    EXPECT_EQ(48, narrow.GetWidth());
    EXPECT_EQ(1, narrow.GetCount());
}

} // namespace
