/*
 * Checks which icon SHGetFileInfo picks for a path and who owns it. The icon's pixels are read
 * back through GDI and compared with the shipped bitmap loaded through Qt, both brought to the
 * same form: top row first, with only the three colour bytes. Type, index and size are thus
 * checked on the real picture and not only on the returned numbers.
 */
#include "platform/shell.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace platform {
namespace {

// The icon's colour bitmap as 0xRRGGBB values, top row first.
std::vector<std::uint32_t> IconPixels(HICON icon, int* size)
{
    // If this query fails, the result is empty and *size is left as it was.
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return {};
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof(bm), &bm);
    *size = bm.bmWidth;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = bm.bmWidth;
    // A negative height asks for the rows from top to bottom, the order in which ShippedPixels
    // reads its image.
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, so width times height values hold the whole picture.
    bi.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> pixels(std::size_t(bm.bmWidth * bm.bmHeight));
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, info.hbmColor, 0, UINT(bm.bmHeight), pixels.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    // GetIconInfo creates both bitmaps for the caller, so they are deleted here while the icon
    // itself stays.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    for (auto& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

std::vector<std::uint32_t> ShippedPixels(const std::string& name)
{
    // A bitmap that cannot be loaded gives an image of height 0 and so an empty list.
    const QImage image =
        QImage(QString::fromStdString(KelmarTest::TreePath(KELMAR_SHELL_ICONS) + "/" + name + ".bmp"))
            .convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixel(x, y) & 0xFFFFFF);
    return pixels;
}

void WriteFile(const std::string& path, const std::string& content)
{
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // before the icon is asked for. Binary mode keeps the bytes unchanged.
    std::ofstream(path, std::ios::binary) << content;
}

TEST(Shell, TheIconComesFromTheTypeByContentAndNameOrByNameAlone)
{
    KelmarTest::TemporaryFolder folder("shell");
    const std::string dir = folder.Root().string();
    WriteFile(dir + "/a.txt", "plain words\n");
    // The name has no extension, so only the PDF header can tell the type. The table asks for it
    // twice: by content it gives index 8, by name alone 11.
    WriteFile(dir + "/noext", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n");

    struct Case
    {
        std::string path;
        UINT flags;
        const char* icon; // the shipped bitmap
        // The index names the type and not the size: text32 and text16 both have 1.
        int index;
    } cases[] = {
        {dir + "/a.txt", 0, "text32", 1},
        {dir + "/a.txt", SHGFI_SMALLICON, "text16", 1},
        {dir, 0, "folder32", 0},
        {dir + "/noext", 0, "pdf32", 8},                               // by content
        {dir + "/noext", SHGFI_USEFILEATTRIBUTES, "unknown32", 11},    // by name alone
        {".pdf", SHGFI_USEFILEATTRIBUTES, "pdf32", 8},
        {"missing.pdf", SHGFI_SMALLICON, "pdf16", 8},
        {"notes.xml", 0, "xml32", 9},
        {"letter.docx", 0, "document32", 2},
        {"table.csv", 0, "spreadsheet32", 3},
        {"photo.png", 0, "image32", 4},
        {"song.mp3", 0, "audio32", 5},
        {"film.mp4", 0, "video32", 6},
        {"bundle.zip", 0, "archive32", 7},
        {"setup.exe", 0, "executable32", 10},
        {".qqqzzz", 0, "unknown32", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.flags));
        SHFILEINFOA info{};
        ASSERT_NE(SHGetFileInfoA(c.path.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info), SHGFI_ICON | c.flags),
                  0u);
        ASSERT_NE(info.hIcon, nullptr);
        EXPECT_EQ(info.iIcon, c.index);
        // Starts at 0 so that a failed read, which leaves it alone, fails the size check even if
        // both pixel lists are empty.
        int size = 0;
        EXPECT_EQ(IconPixels(info.hIcon, &size), ShippedPixels(c.icon));
        EXPECT_EQ(size, (c.flags & SHGFI_SMALLICON) ? 16 : 32);
        EXPECT_TRUE(DestroyIcon(info.hIcon));
    }
}

TEST(Shell, TheCallerOwnsTheIconAndAnEmptyPathGivesNone)
{
    SHFILEINFOW info{};
    ASSERT_NE(SHGetFileInfoW(u"report.pdf", FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                             SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME),
              0u);
    // Only the presence of a type name is checked, not its wording.
    EXPECT_NE(info.szTypeName[0], 0);
    EXPECT_TRUE(DestroyIcon(info.hIcon));
    // The second call must fail, which shows that the first one really destroyed the handle.
    EXPECT_FALSE(DestroyIcon(info.hIcon));

    SHFILEINFOA narrow{};
    // A value other than null is planted, so the null found afterwards proves that the failing
    // call cleared the field.
    narrow.hIcon = reinterpret_cast<HICON>(std::uintptr_t(1));
    EXPECT_EQ(SHGetFileInfoA("", FILE_ATTRIBUTE_NORMAL, &narrow, sizeof(narrow), SHGFI_ICON), 0u);
    EXPECT_EQ(narrow.hIcon, nullptr);
    EXPECT_EQ(SHGetFileInfoA("a.txt", 0, &narrow, sizeof(narrow) - 8, SHGFI_ICON), 0u); // too short

    // A folder named by attributes alone.
    ASSERT_NE(SHGetFileInfoA("anything", FILE_ATTRIBUTE_DIRECTORY, &narrow, sizeof(narrow),
                             SHGFI_ICON | SHGFI_USEFILEATTRIBUTES),
              0u);
    // Index 0 is the one the real folder gets in the table above, here reached without any folder
    // of that name.
    EXPECT_EQ(narrow.iIcon, 0);
    DestroyIcon(narrow.hIcon);
}

} // namespace
} // namespace platform
