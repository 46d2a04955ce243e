#include "Paneler_WindowHelpers.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/winuser.h>

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Paneler::WindowArrayPtr;

// Names carry the test process's id: other test programs publish windows too.
std::string Own(const std::string& name)
{
    return name + "-" + std::to_string(getpid());
}

platform::LRESULT Plain(platform::HWND hwnd, UINT msg, platform::WPARAM wParam, platform::LPARAM lParam)
{
    return platform::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A hidden top-level window of a class registered once for the program.
platform::HWND MakeWindow(const char* className, const std::string& title, DWORD style = 0)
{
    platform::WNDCLASSA wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = className;
    platform::RegisterClassA(&wc); // a second registration fails harmlessly
    return platform::CreateWindowExA(0, className, title.c_str(), style | platform::WS_OVERLAPPED, 0, 0, 50, 50,
                                     nullptr, nullptr, nullptr, nullptr);
}

bool Holds(const WindowArrayPtr& array, platform::HWND window)
{
    for (int i = 0; i < array->Count(); ++i) {
        if ((*array)[i] == window)
            return true;
    }
    return false;
}

TEST(WindowHelpers, TheCollectorByNameComparesWholeTitlesWithCase)
{
    const std::string title = Own("Kelmar-Case");
    std::string lower = title;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(c)); });
    const platform::HWND exact = MakeWindow("PanelerHelperClass", title);
    const platform::HWND other = MakeWindow("PanelerHelperClass", lower);
    const platform::HWND longer = MakeWindow("PanelerHelperClass", title + "x");
    const platform::HWND empty = MakeWindow("PanelerHelperClass", "");
    ASSERT_TRUE(exact && other && longer && empty);

    WindowArrayPtr array(new vosk::ArrayT<void*>);
    array->Add(reinterpret_cast<void*>(std::uintptr_t(0x1234))); // emptied by the search
    Paneler::WindowsCollectorByName collector;
    ASSERT_TRUE(collector.FindWindowsWithText(title.c_str(), array));
    ASSERT_EQ(array->Count(), 1);
    EXPECT_EQ((*array)[0], exact);

    // An empty title matches the empty text; the same array holds only the new result.
    ASSERT_TRUE(collector.FindWindowsWithText("", array));
    EXPECT_TRUE(Holds(array, empty));
    EXPECT_FALSE(Holds(array, exact));

    EXPECT_FALSE(collector.FindWindowsWithText(Own("Kelmar-Nothing").c_str(), array));
    EXPECT_TRUE(array->IsEmpty());

    for (platform::HWND w : {exact, other, longer, empty})
        platform::DestroyWindow(w);
    EXPECT_FALSE(collector.FindWindowsWithText(title.c_str(), array));
}

TEST(WindowHelpers, TheCollectorByProcessAndClassSkipsOtherClassesAndProcesses)
{
    const platform::HWND mine = MakeWindow("InstanceClass", Own("Kelmar-Class"));
    const platform::HWND otherClass = MakeWindow("PanelerHelperClass", Own("Kelmar-Class"));
    ASSERT_TRUE(mine && otherClass);
    WindowArrayPtr array(new vosk::ArrayT<void*>);
    Paneler::WindowsCollectorByPidWindowClass collector;
    ASSERT_TRUE(collector.FindWindows(std::uint32_t(getpid()), "InstanceClass", array));
    EXPECT_TRUE(Holds(array, mine));
    EXPECT_FALSE(Holds(array, otherClass));
    EXPECT_FALSE(collector.FindWindows(std::uint32_t(getpid()) + 1000000, "InstanceClass", array));
    EXPECT_TRUE(array->IsEmpty());
    EXPECT_FALSE(collector.FindWindows(std::uint32_t(getpid()), "instanceclas", array));
    platform::DestroyWindow(mine);
    platform::DestroyWindow(otherClass);
}

TEST(WindowHelpers, AnEmptyArrayPointerFailsTheAssertion)
{
    WindowArrayPtr none;
    Paneler::WindowsCollectorByName byName;
    Paneler::WindowsCollectorByPidWindowClass byClass;
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { byName.FindWindowsWithText("x", none); })),
              "!pArray.IsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { byClass.FindWindows(1, "x", none); })),
              "!pArray.IsEmpty()");
}

// The icon's colour pixels (0xRRGGBB, top row first) and its width.
std::vector<std::uint32_t> IconPixels(platform::HICON icon, int* width)
{
    platform::ICONINFO info{};
    if (!platform::GetIconInfo(icon, &info))
        return {};
    platform::BITMAP bm{};
    platform::GetObjectW(info.hbmColor, sizeof(bm), &bm);
    *width = bm.bmWidth;
    platform::BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(platform::BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> pixels(std::size_t(bm.bmWidth * bm.bmHeight));
    platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    platform::GetDIBits(dc, info.hbmColor, 0, UINT(bm.bmHeight), pixels.data(), &bi,
                        platform::DIB_RGB_COLORS);
    platform::DeleteDC(dc);
    platform::DeleteObject(info.hbmColor);
    platform::DeleteObject(info.hbmMask);
    for (auto& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

std::vector<std::uint32_t> ShippedPixels(const std::string& name)
{
    const QImage image =
        QImage(QString::fromStdString(KelmarTest::TreePath(KELMAR_SHELL_ICONS) + "/" + name + ".bmp"))
            .convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixel(x, y) & 0xFFFFFF);
    return pixels;
}

TEST(WindowHelpers, TheAssociatedIconOfAFileOrOfItsExtension)
{
    KelmarTest::TemporaryFolder folder("paneler-icons");
    std::ofstream(folder.Path("a.txt")) << "words\n";
    const auto path = [&](const char* name) {
        return Textura::StringT<char16_t>(folder.Path(name).string().c_str());
    };
    struct Case
    {
        const char* name;
        bool small;
        const char* icon; // the shipped bitmap, null for none
    } cases[] = {
        {"a.txt", false, "text32"},     {"a.txt", true, "text16"},      {"report.pdf", false, "pdf32"},
        {"report.pdf", true, "pdf16"},  {"noext", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.small ? " small" : ""));
        const platform::HICON icon = Paneler::GetAssociatedIcon(path(c.name), c.small);
        if (!c.icon) {
            EXPECT_EQ(icon, nullptr);
            continue;
        }
        ASSERT_NE(icon, nullptr);
        int width = 0;
        EXPECT_EQ(IconPixels(icon, &width), ShippedPixels(c.icon));
        EXPECT_EQ(width, c.small ? 16 : 32);
        EXPECT_TRUE(platform::DestroyIcon(icon));
        EXPECT_FALSE(platform::DestroyIcon(icon)); // it was the caller's, and is gone
    }
    EXPECT_TRUE(Paneler::Win95Compat());
}

TEST(WindowHelpers, BringWindowToForegroundActivatesTheWindow)
{
    const platform::HWND first = MakeWindow("PanelerHelperClass", Own("Kelmar-Front1"), platform::WS_VISIBLE);
    const platform::HWND second = MakeWindow("PanelerHelperClass", Own("Kelmar-Front2"), platform::WS_VISIBLE);
    ASSERT_TRUE(first && second);
    Paneler::BringWindowToForeground(first);
    EXPECT_EQ(platform::GetForegroundWindow(), first);
    Paneler::BringWindowToForeground(second);
    EXPECT_EQ(platform::GetForegroundWindow(), second);
    platform::DestroyWindow(first);
    platform::DestroyWindow(second);
}

} // namespace
