#include "Paneler_Color.h"

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace Paneler;
using KelmarTest::RaisedText;

const std::string kWrongHue = "Wrong hue value for achromatic case with zero saturation.";

std::array<double, 3> Hsb(double r, double g, double b)
{
    std::array<double, 3> out{};
    RGBtoHSB(r, g, b, out[0], out[1], out[2]);
    return out;
}

std::array<double, 3> Rgb(double h, double s, double l)
{
    std::array<double, 3> out{};
    HSBtoRGB(h, s, l, out[0], out[1], out[2]);
    return out;
}

TEST(Color, FromRGBCutsEachComponentToEightBits)
{
    Color c;
    EXPECT_EQ(0u, c.Stored());
    c.FromRGB(256, -1, 511);
    EXPECT_EQ(0x00FFFF00u, c.Stored());
    int r, g, b;
    Color(0x01020304u).ToRGB(r, g, b);
    EXPECT_EQ(4, r);
    EXPECT_EQ(3, g);
    EXPECT_EQ(2, b);
}

TEST(Color, SystemColoursResolveAtEveryUse)
{
    const Color face = ColorConstants::BtnFace;
    EXPECT_EQ(0x8000000Fu, face.Stored());
    const platform::COLORREF before = platform::GetSysColor(platform::COLOR_BTNFACE);
    EXPECT_EQ(before, face.ToRGB());
    EXPECT_EQ(before, static_cast<unsigned long>(face));
    EXPECT_TRUE(face.Equal(Color(before)));
    const int index = platform::COLOR_BTNFACE;
    const platform::COLORREF changed = platform::RGB(1, 2, 3);
    ASSERT_TRUE(platform::SetSysColors(1, &index, &changed));
    EXPECT_EQ(changed, face.ToRGB());
    EXPECT_TRUE(face.Equal(Color(changed)));
    EXPECT_FALSE(face.Equal(Color(before)));
    platform::SetSysColors(1, &index, &before);
}

TEST(Color, RGBtoHSBFollowsTheHexconeModel)
{
    const struct
    {
        double r, g, b;
        std::array<double, 3> hsb;
    } cases[] = {
        {255, 0, 0, {0, 255, 127.5}},
        {0, 0, 255, {240, 255, 127.5}},
        {0, 255, 0, {120, 255, 127.5}},
        {128, 128, 128, {-1, 0, 128}},
        {255, 255, 255, {-1, 0, 255}},
        {255, 0, 255, {300, 255, 127.5}},              // a negative hue wraps to 300
        {200, 200, 100, {60, 255.0 * 100 / 210, 150}}, // brightness > 128: diff * 255 / (510 - sum)
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hsb, Hsb(c.r, c.g, c.b)) << c.r << "," << c.g << "," << c.b;
    int h, s, l;
    RGBtoHSB(255, 0, 0, h, s, l);
    EXPECT_EQ(0, h);
    EXPECT_EQ(255, s);
    EXPECT_EQ(127, l);
}

TEST(Color, HSBtoRGBAndItsHueRange)
{
    EXPECT_EQ((std::array<double, 3>{145, 255, 145}), Rgb(120, 255, 200));
    EXPECT_EQ((std::array<double, 3>{100, 100, 100}), Rgb(-1, 0, 100));
    EXPECT_EQ(Rgb(120, 200, 90), Rgb(480, 200, 90));
    EXPECT_EQ(Rgb(330, 200, 90), Rgb(-30, 200, 90));
    EXPECT_EQ(Rgb(10, 200, 90), Rgb(730, 200, 90));
    const auto red = Rgb(0, 255, 127.5);
    EXPECT_NEAR(255, red[0], 1e-9);
    EXPECT_NEAR(0, red[1], 1e-9);
    EXPECT_NEAR(0, red[2], 1e-9);
    EXPECT_EQ(kWrongHue, RaisedText([] { Rgb(10, 0, 100); }));
    int r, g, b;
    EXPECT_EQ(kWrongHue, RaisedText([&] { HSBtoRGB(10, 0, 100, r, g, b); }));
    EXPECT_EQ(kWrongHue, RaisedText([] { Color().FromHSB_(1, 0, 100); }));
    HSBtoRGB(120, 255, 200, r, g, b);
    EXPECT_EQ(145, r);
    EXPECT_EQ(255, g);
    EXPECT_EQ(145, b);
    EXPECT_EQ(platform::RGB(145, 255, 145), Color().FromHSB_(120, 255, 200).Stored());
}

TEST(Color, IntensityAndBrightnessLevel)
{
    EXPECT_EQ(255, ColorConstants::White.Intensity());
    EXPECT_EQ(0, ColorConstants::Black.Intensity());
    EXPECT_EQ(147, ColorConstants::Red.Intensity());
    const struct
    {
        platform::COLORREF colour;
        int percent;
        platform::COLORREF expected;
    } cases[] = {
        {platform::RGB(255, 255, 255), 150, platform::RGB(255, 255, 255)}, // limited, not wrapped
        {platform::RGB(100, 100, 100), 50, platform::RGB(50, 50, 50)},     // a grey stays grey
        {platform::RGB(255, 0, 0), 0, platform::RGB(0, 0, 0)},
        {platform::RGB(255, 0, 0), 200, platform::RGB(255, 255, 255)},
        {platform::RGB(0, 255, 0), 100, platform::RGB(0, 255, 0)},
    };
    for (const auto& c : cases) {
        Color colour(c.colour);
        colour.SetBrightnessLevel(c.percent);
        EXPECT_EQ(c.expected, colour.Stored()) << std::hex << c.colour << " at " << std::dec << c.percent;
    }
    Color face = ColorConstants::BtnFace;
    face.SetBrightnessLevel(100);
    EXPECT_FALSE(face.IsSystemColor());
}

TEST(Color, NamedColours)
{
    const struct
    {
        const Color& colour;
        platform::COLORREF value;
    } cases[] = {
        {ColorConstants::Black, 0x000000},
        {ColorConstants::VeryDarkGray, 0x404040},
        {ColorConstants::DarkGray, 0x808080},
        {ColorConstants::LightGray, 0xC0C0C0},
        {ColorConstants::VeryLightGray, 0xF0F0F0},
        {ColorConstants::White, 0xFFFFFF},
        {ColorConstants::Red, 0x0000FF},
        {ColorConstants::Yellow, 0x00FFFF},
        {ColorConstants::Green, 0x00FF00},
        {ColorConstants::Blue, 0xFF0000},
        {ColorConstants::Magenta, 0xFF00FF},
        {ColorConstants::COLOR_BEVEL_LIGHT, 0xFFFFFF},
        {ColorConstants::COLOR_BEVEL_SHADOW, 0},
        {ColorConstants::COLOR_BEVEL_LIGHT1, 0xF0F0F0},
        {ColorConstants::COLOR_BEVEL_SHADOW1, 0x404040},
        {ColorConstants::COLOR_BEVEL_LIGHT2, 0xCBCBCB},
        {ColorConstants::COLOR_BEVEL_SHADOW2, 0x808080},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.colour.Stored());
}

} // namespace
