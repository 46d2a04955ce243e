/*
 * Makes the inputs the graphics tests feed in and turns results into plain vectors and strings
 * they can compare. A static constructor picks the Qt platform and a global test environment
 * starts the application, both ahead of the first test. Both pixel readers end in one GetDIBits
 * call. The stream helpers can be chained: a component is written to binary, passed through text
 * and back, then read into a second component.
 */
#include "graphics_test_util.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/vcl/vcl_objecttext.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <cstdlib>

// Qt and fontconfig keep caches for the life of the process; LeakSanitizer reports
// them at exit. Only these outside libraries are named.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\nleak:libfontconfig.so\n"
           "leak:libfreetype\nleak:libglib-2.0.so\nleak:libqoffscreen.so\nleak:libdbus-1.so\n";
}

namespace VclGraphicsTest {

namespace {

// Qt's offscreen platform, and the widget application the window stand-in needs,
// made before any test measures text (which would make a plain one).
struct Offscreen
{
    // The last argument 0 leaves a platform already set in the environment in force, so a run can
    // still choose another one.
    Offscreen() { setenv("QT_QPA_PLATFORM", "offscreen", 0); }
} const kOffscreen;

class Application : public ::testing::Environment
{
public:
    // Runs once main has begun, later than the static constructor above, so the platform is
    // already chosen when the application starts.
    void SetUp() override { platform::winuser::ProcessEvents(0); }
};
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new Application);

} // namespace

std::vector<std::uint32_t> PixelsOf(platform::HBITMAP bitmap, int width, int height)
{
    std::vector<std::uint32_t> out(std::size_t(width) * std::size_t(height));
    platform::BITMAPINFO info{};
    // The negative height asks for the top row first. Rows of 32-bit pixels need no padding, so
    // width times height elements hold the whole picture; 5 x 3 pixels take 15.
    info.bmiHeader = {
        sizeof(platform::BITMAPINFOHEADER), width, -height, 1, 32, platform::BI_RGB, 0, 0, 0, 0, 0};
    platform::HDC screen = platform::GetDC(nullptr);
    platform::GetDIBits(screen, bitmap, 0, std::uint32_t(height), out.data(), &info,
                        platform::DIB_RGB_COLORS);
    platform::ReleaseDC(nullptr, screen);
    return out;
}

std::vector<std::uint32_t> PixelsOf(TBitmap& bitmap)
{
    return PixelsOf(bitmap.Handle(), bitmap.Width(), bitmap.Height());
}

TOwnedPtr<TBitmap> Filled(int width, int height, TColor color)
{
    TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
    bitmap->SetSize(width, height);
    bitmap->Canvas()->Brush()->SetColor(color);
    bitmap->Canvas()->FillRect(Rect(0, 0, width, height));
    return bitmap;
}

std::string DataPath(const std::string& name)
{
    return KelmarTest::TreePath(std::string(KELMAR_TEST_DATA) + "/" + name);
}

std::string DataBytes(const std::string& name)
{
    return KelmarTest::ReadFile(DataPath(name));
}

std::string Bytes(TCustomMemoryStream& stream)
{
    return VclTest::Content(stream);
}

void Fill(TMemoryStream& stream, const std::string& bytes)
{
    stream.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // Writing leaves the position at the end, so it is set back for the reader that follows.
    stream.SetPosition(0);
}

std::vector<std::uint32_t> FixturePicture()
{
    constexpr std::uint32_t F = 0xFF00FF, Y = 0xFFFF00;
    return {F, Y, Y, F, F, //
            Y, F, Y, F, Y, //
            Y, Y, F, Y, F};
}

TClass TTestPainted::ClassInfo()
{
    // Color is read and written in place and is the one entry with a default; the other three go
    // through setters that Assign, so the component keeps its own objects.
    static constexpr TPropInfo kProperties[] = {
        {"Color", &kTColorTypeInfo, Read<&TTestPainted::color>, Write<&TTestPainted::color>,
         Default(clWindow)},
        {"Font", &ClassTypeInfo<TFont>, Read<&TTestPainted::GetFont>, Write<&TTestPainted::SetFont>},
        {"Picture", &ClassTypeInfo<TPicture>, Read<&TTestPainted::GetPicture>,
         Write<&TTestPainted::SetPicture>},
        {"Glyph", &ClassTypeInfo<TBitmap>, Read<&TTestPainted::GetGlyph>, Write<&TTestPainted::SetGlyph>},
    };
    static constexpr TClassInfo kClass = {
        "TTestPainted", &TComponent::ClassInfo, &ComponentFactory<TTestPainted>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TTestPainted::ClassType() const
{
    return ClassInfo();
}

std::string WrittenForm(TComponent* root)
{
    TMemoryStream stream;
    stream.WriteComponent(root);
    return Bytes(stream);
}

void ReadForm(const std::string& bytes, TComponent* root)
{
    TMemoryStream stream;
    Fill(stream, bytes);
    stream.ReadComponent(root);
}

std::string ThroughText(const std::string& binary, std::string* text)
{
    TMemoryStream in, converted, back;
    Fill(in, binary);
    ObjectBinaryToText(&in, &converted);
    *text = Bytes(converted);
    // The first conversion leaves the position behind the text it wrote; without this the way back
    // would start at the end.
    converted.SetPosition(0);
    ObjectTextToBinary(&converted, &back);
    return Bytes(back);
}

} // namespace VclGraphicsTest
