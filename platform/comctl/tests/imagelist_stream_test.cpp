// ImageList_Write and ImageList_Read: the bytes written, the lists read back, the
// bitmap formats of other writers, and damaged data refused before anything is made.
#include "imagelist_test_util.h"

#include <gtest/gtest.h>

#include <kelmar/testing/Memory.h>
#include <platform/syserror.h>

#include <cstring>
#include <string>

using namespace ComctlTest;

namespace {

// Checks the stream form of an image list in both directions, using memory streams. Written turns
// a list into a byte string and Read turns bytes back into a list, while the Get and Set helpers
// inspect or change little-endian fields in between. One group of tests starts from real lists and
// expects identical bytes after a round trip; another builds its input by hand with Head and
// BitmapFile. The last test damages a good stream one way at a time and expects each result to be
// refused. Lists returned by the helpers belong to the test, which destroys them.
std::string Contents(IStream* stream)
{
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string bytes(std::size_t(stat.cbSize.QuadPart), '\0');
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG done = 0;
    stream->Read(bytes.data(), ULONG(bytes.size()), &done);
    return bytes;
}

// Contents rewinds the stream itself, so it can be called right after the writing has left the
// position at the end.
std::string Written(HIMAGELIST list)
{
    IStream* stream = SHCreateMemStream(nullptr, 0);
    EXPECT_TRUE(ImageList_Write(list, stream));
    std::string bytes = Contents(stream);
    stream->Release();
    return bytes;
}

// The list read from the bytes, and where the stream stood afterwards.
HIMAGELIST Read(const std::string& bytes, std::uint64_t* position = nullptr)
{
    // The stream works on its own copy of the bytes and starts at position 0.
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), UINT(bytes.size()));
    HIMAGELIST list = ImageList_Read(stream);
    ULARGE_INTEGER at{};
    // Moving by zero from the current place changes nothing and reports where the reader stopped,
    // also when it returned no list.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &at);
    if (position)
        *position = at.QuadPart;
    stream->Release();
    return list;
}

std::uint32_t Get16(const std::string& b, std::size_t at)
{
    // The casts to an unsigned byte matter: a char of 0xFF could otherwise widen to -1 and fill
    // the upper bits.
    return std::uint8_t(b[at]) | std::uint32_t(std::uint8_t(b[at + 1])) << 8;
}
std::uint32_t Get32(const std::string& b, std::size_t at)
{
    // The low half comes first, so the bytes 78 56 34 12 give 0x12345678.
    return Get16(b, at) | Get16(b, at + 2) << 16;
}
void Set16(std::string& b, std::size_t at, std::uint32_t v)
{
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}
void Set32(std::string& b, std::size_t at, std::uint32_t v)
{
    Set16(b, at, v & 0xFFFF);
    Set16(b, at + 2, v >> 16);
}

// Three masked 16 x 16 images (red, green, blue squares on magenta), a background
// colour and image 2 as overlay 1.
HIMAGELIST ThreeImages()
{
    // The list starts without room and grows by 4, which is why the tests find space for 4 images
    // although 3 are added.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR24, 0, 4);
    for (std::uint32_t colour : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
        HBITMAP bitmap = Squares(1, colour);
        ImageList_AddMasked(list, bitmap, kMagenta);
        DeleteObject(bitmap);
    }
    ImageList_SetBkColor(list, RGB(1, 2, 3));
    // Image 2 as overlay 1 is what appears as 2 in the first overlay slot of the written head.
    ImageList_SetOverlayImage(list, 2, 1);
    return list;
}

TEST(ImageListStream, WritesTheLayoutAndReadsBackByteForByte)
{
    HIMAGELIST list = ThreeImages();
    const std::string bytes = Written(list);
    ASSERT_GE(bytes.size(), 28u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x49\x4C\x01\x01", 4));
    EXPECT_EQ(Get16(bytes, 4), 3u); // cCurImage
    EXPECT_EQ(Get16(bytes, 6), 4u); // cMaxImage: one whole row
    EXPECT_EQ(Get16(bytes, 8), 4u); // cGrow
    EXPECT_EQ(Get16(bytes, 10), 16u);
    EXPECT_EQ(Get16(bytes, 12), 16u);
    EXPECT_EQ(Get32(bytes, 14), RGB(1, 2, 3));
    EXPECT_EQ(Get16(bytes, 18), ILC_MASK | ILC_COLOR24);
    // Four overlay slots of 16 bits: the first names image 2, and the unused ones hold 0xFFFF.
    EXPECT_EQ(bytes.substr(20, 8), std::string("\x02\x00\xFF\xFF\xFF\xFF\xFF\xFF", 8));
    // The image strip: 64 x 16 at 24 bits (rows of 192 bytes), then the 1-bit mask
    // (rows of 8 bytes) with its black and white table.
    EXPECT_EQ(bytes.substr(28, 2), "BM");
    // 54 is the 14-byte file header plus the 40-byte info header. A row takes 64 * 3 = 192 bytes,
    // so the size is 54 + 3072 = 3126.
    EXPECT_EQ(Get32(bytes, 28 + 2), 54u + 192 * 16);
    EXPECT_EQ(Get32(bytes, 28 + 18), 64u);
    EXPECT_EQ(Get32(bytes, 28 + 22), 16u);
    EXPECT_EQ(Get16(bytes, 28 + 28), 24u);
    // The mask's file follows the image's directly, at 28 + 3126 = 3154.
    const std::size_t mask = 28 + 54 + 192 * 16;
    EXPECT_EQ(bytes.substr(mask, 2), "BM");
    // 62 is the two headers plus two table entries of 4 bytes; a row of 64 pixels at one bit takes
    // 8 bytes.
    EXPECT_EQ(Get32(bytes, mask + 2), 62u + 8 * 16);
    EXPECT_EQ(Get16(bytes, mask + 28), 1u);
    EXPECT_EQ(bytes.size(), mask + 62 + 8 * 16);

    std::uint64_t position = 0;
    HIMAGELIST back = Read(bytes, &position);
    ASSERT_NE(back, nullptr);
    // The reader must stop exactly behind the mask, so that other data could follow the list in
    // the same stream.
    EXPECT_EQ(position, bytes.size());
    EXPECT_EQ(ImageList_GetImageCount(back), 3);
    EXPECT_EQ(ImageList_GetBkColor(back), RGB(1, 2, 3));
    for (int i = 0; i < 3; ++i)
        for (UINT style : {ILD_TRANSPARENT, ILD_MASK, ILD_IMAGE, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1)})
            EXPECT_EQ(Drawn(back, i, style), Drawn(list, i, style)) << i << " " << style;
    // Writing the list read back must give the same bytes, which also covers fields the drawings
    // do not show, such as the growth.
    EXPECT_EQ(Written(back), bytes);
    ImageList_Destroy(back);
    ImageList_Destroy(list);
}

TEST(ImageListStream, EmptyAndUnmaskedLists)
{
    HIMAGELIST empty = ImageList_Create(8, 4, ILC_COLOR32, 0, 1);
    const std::string bytes = Written(empty);
    EXPECT_EQ(Get16(bytes, 4), 0u);
    // Even with no images a whole row of 4 is written.
    EXPECT_EQ(Get16(bytes, 6), 4u);
    // The strip is 32 pixels wide and 4 high. Its rows take 96 bytes, so 24 bits a pixel although
    // the list was made with ILC_COLOR32; the total is 28 + 54 + 384 = 466.
    EXPECT_EQ(bytes.size(), 28u + 54 + 96 * 4); // no mask follows
    HIMAGELIST back = Read(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(back), 0);
    EXPECT_EQ(Written(back), bytes);
    ImageList_Destroy(back);
    ImageList_Destroy(empty);
}

// A bitmap file of another writer: `bpp` bits, a colour table for 8 bits and fewer,
// bottom-up unless `topDown`; pixel(x, y) is an index or a colour (0x00RRGGBB).
std::string BitmapFile(int width, int height, int bpp, bool topDown, const std::vector<std::uint32_t>& table,
                       const std::function<std::uint32_t(int, int)>& pixel)
{
    // Rows are padded to multiples of 4 bytes: 8 pixels take 24 bytes at 24 bits, and 4 bytes at 1
    // bit although a single byte would hold them.
    const std::size_t stride = (std::size_t(width) * std::size_t(bpp) + 31) / 32 * 4;
    const std::uint32_t offset = 14 + 40 + std::uint32_t(table.size() * 4);
    // Starting from zeros leaves the fields not set below at 0, among them the compression, and
    // lets the packed formats add their pixels with OR.
    std::string b(offset + stride * std::size_t(height), '\0');
    b[0] = 'B';
    b[1] = 'M';
    Set32(b, 2, std::uint32_t(b.size()));
    Set32(b, 10, offset);
    Set32(b, 14, 40);
    Set32(b, 18, std::uint32_t(width));
    // A negative height marks rows stored from the top down.
    Set32(b, 22, std::uint32_t(topDown ? -height : height));
    Set16(b, 26, 1);
    Set16(b, 28, std::uint32_t(bpp));
    Set32(b, 46, std::uint32_t(table.size()));
    for (std::size_t k = 0; k < table.size(); ++k)
        Set32(b, 54 + 4 * k, table[k]);
    for (int y = 0; y < height; ++y) {
        // In a bottom-up file the top row is stored last: with a height of 2, row 0 goes to place
        // 1.
        const std::size_t row = offset + stride * std::size_t(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixel(x, y);
            // Pixels narrower than a byte fill it from the high end. At 1 bit, x = 3 is shifted by
            // 4; at 4 bits, even x takes the upper half. Wider pixels are stored blue first, and a
            // fourth byte stays 0.
            if (bpp == 1)
                b[row + std::size_t(x) / 8] =
                    char(std::uint8_t(b[row + std::size_t(x) / 8]) | (p << (7 - x % 8)));
            else if (bpp == 4)
                b[row + std::size_t(x) / 2] =
                    char(std::uint8_t(b[row + std::size_t(x) / 2]) | (x % 2 ? p : p << 4));
            else if (bpp == 8)
                b[row + std::size_t(x)] = char(p);
            else
                for (int k = 0; k < bpp / 8; ++k)
                    b[row + std::size_t(x) * std::size_t(bpp / 8) + std::size_t(k)] =
                        char(k < 3 ? p >> (8 * k) : 0);
        }
    }
    return b;
}

// Builds the 28-byte head with a growth of 4, no background colour and all four overlay slots
// unused.
std::string Head(std::uint32_t count, std::uint32_t room, int cx, int cy, UINT flags)
{
    std::string h(28, '\0');
    // Stored low byte first, this gives the same 0x49 0x4C that the written stream begins with.
    Set16(h, 0, 0x4C49);
    Set16(h, 2, 0x0101);
    Set16(h, 4, count);
    Set16(h, 6, room);
    Set16(h, 8, 4);
    Set16(h, 10, std::uint32_t(cx));
    Set16(h, 12, std::uint32_t(cy));
    Set32(h, 14, CLR_NONE);
    Set16(h, 18, flags);
    for (int k = 0; k < 4; ++k)
        Set16(h, std::size_t(20 + 2 * k), 0xFFFF);
    return h;
}

TEST(ImageListStream, ReadsTheBitmapFormatsOfOtherWriters)
{
    // Two 2 x 2 images: image 0 red over green, image 1 blue over white; cells past
    // them black. Colours by index: 0 black, 1 red, 2 green, 3 blue, 4 white.
    const std::vector<std::uint32_t> table = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    auto index = [](int x, int y) -> std::uint32_t {
        // The strip has room for 4 images and thus 8 columns, of which the two images use the
        // first 4.
        if (x >= 4)
            return 0;
        return x < 2 ? (y == 0 ? 1 : 2) : (y == 0 ? 3 : 4);
    };
    struct Case
    {
        int bpp;
        bool topDown;
    } const cases[] = {{4, false}, {8, false}, {8, true}, {24, false}, {32, false}, {32, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << (c.topDown ? " top-down" : " bottom-up"));
        const bool indexed = c.bpp <= 8;
        // The same picture is encoded in each format, so the expected pixels below hold for every
        // case. The mask is always a bottom-up 1-bit file and sets the single pixel (1, 1).
        const std::string bytes =
            Head(2, 4, 2, 2, ILC_MASK) +
            BitmapFile(8, 2, c.bpp, c.topDown, indexed ? table : std::vector<std::uint32_t>{},
                       [&](int x, int y) { return indexed ? index(x, y) : table[index(x, y)]; }) +
            BitmapFile(8, 2, 1, false, {0x000000, 0xFFFFFF},
                       [](int x, int y) { return x == 1 && y == 1 ? 1u : 0u; });
        HIMAGELIST list = Read(bytes);
        ASSERT_NE(list, nullptr);
        // The pixels run row by row. The last one of image 0 is the pixel set in the mask, so the
        // background shows through in place of green.
        EXPECT_EQ(Drawn(list, 0, ILD_TRANSPARENT),
                  (std::vector<std::uint32_t>{0xFF0000, 0xFF0000, 0x00FF00, Px(kFace)}));
        EXPECT_EQ(Drawn(list, 1, ILD_TRANSPARENT),
                  (std::vector<std::uint32_t>{0x0000FF, 0x0000FF, 0xFFFFFF, 0xFFFFFF}));
        ImageList_Destroy(list);
    }
}

TEST(ImageListStream, DamagedDataIsRefusedBeforeAnythingIsMade)
{
    HIMAGELIST list = ThreeImages();
    const std::string good = Written(list);
    ImageList_Destroy(list);
    // The offsets of the two bitmap files in the good stream, as worked out in the layout test; a
    // change to ThreeImages would move the second.
    const std::size_t image = 28, mask = 28 + 54 + 192 * 16;
    struct Case
    {
        const char* name;
        std::function<void(std::string&)> damage;
        // 28 is the end of the head and 28 + 14 the end of the image's file header. A case left at
        // 0 does not check the position.
        std::uint64_t position = 0; // where reading stopped, when it is pinned
    } const cases[] = {
        {"nothing", [](std::string& b) { b.clear(); }},
        {"short head", [](std::string& b) { b.resize(20); }},
        {"magic", [](std::string& b) { b[0] = 'X'; }, 28},
        {"version", [](std::string& b) { Set16(b, 2, 0x0102); }, 28},
        {"cx 0", [](std::string& b) { Set16(b, 10, 0); }, 28},
        {"cx 257", [](std::string& b) { Set16(b, 10, 257); }, 28},
        {"cy 0", [](std::string& b) { Set16(b, 12, 0); }, 28},
        {"cCurImage above cMaxImage", [](std::string& b) { Set16(b, 4, 5); }, 28},
        {"rows too few for cCurImage", [](std::string& b) { Set16(b, 4, 5), Set16(b, 6, 8); }},
        {"bitmap size beyond the bytes left", [=](std::string& b) { Set32(b, image + 2, 0x7FFFFFF0); },
         28 + 14},
        {"mask size beyond the bytes left", [=](std::string& b) { Set32(b, mask + 2, 0x7FFFFFF0); }},
        {"rows beyond the file", [=](std::string& b) { Set32(b, image + 22, 0x00FFFFFF); }},
        {"pixels beyond the file", [=](std::string& b) { Set32(b, image + 10, Get32(b, image + 2) - 4); }},
        {"width of another cx", [=](std::string& b) { Set32(b, image + 18, 60); }},
        {"16 bits", [=](std::string& b) { Set16(b, image + 28, 16); }},
        {"colour mask", [=](std::string& b) { Set16(b, mask + 28, 24); }},
        {"compressed", [=](std::string& b) { Set32(b, image + 30, 1); }},
        {"no bitmap file", [=](std::string& b) { b[image] = 'X'; }, 28 + 14},
        {"mask cut short", [](std::string& b) { b.pop_back(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so the faults do not add up.
        std::string bytes = good;
        c.damage(bytes);
        // The memory in use may grow by less than 1 MiB, so a reader that set aside and filled the
        // room a damaged size asks for, such as 0x7FFFFFF0, would fail here.
        const std::int64_t before = KelmarTest::ResidentBytes();
        // Cleared for each case, so that an error left by the previous one cannot satisfy the
        // check.
        SetLastError(0);
        std::uint64_t position = 0;
        EXPECT_EQ(Read(bytes, &position), nullptr);
        EXPECT_EQ(GetLastError(), 13u);
        EXPECT_LT(KelmarTest::ResidentBytes() - before, 1 << 20);
        if (c.position) {
            EXPECT_EQ(position, c.position);
        }
    }
}

} // namespace
