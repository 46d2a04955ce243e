/*
 * Converts colours between RGB and a hue, saturation and brightness form, and defines the shared
 * colour constants. Hue is in degrees, with -1 for greys, while saturation and brightness run from
 * 0 to 255. Methods that read a Color resolve it through ToRGB first, so a system colour has its
 * value at the time of the call. The HSB methods then pass through the free functions, and what
 * they store is a plain RGB value.
 */
#include "Paneler_Color.h"

#include <Faulter_Errors.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace Paneler {

const char16_t* const kWrongHueMessage = u"Wrong hue value for achromatic case with zero saturation.";

namespace ColorConstants {
const Color Black(platform::RGB(0, 0, 0));
const Color VeryDarkGray(platform::RGB(64, 64, 64));
const Color DarkGray(platform::RGB(128, 128, 128));
const Color LightGray(platform::RGB(192, 192, 192));
const Color VeryLightGray(platform::RGB(240, 240, 240));
const Color White(platform::RGB(255, 255, 255));
const Color Red(platform::RGB(255, 0, 0));
const Color Yellow(platform::RGB(255, 255, 0));
const Color Green(platform::RGB(0, 255, 0));
const Color Blue(platform::RGB(0, 0, 255));
const Color Magenta(platform::RGB(255, 0, 255));
const Color COLOR_BEVEL_LIGHT(platform::RGB(255, 255, 255));
const Color COLOR_BEVEL_SHADOW(platform::RGB(0, 0, 0));
const Color COLOR_BEVEL_LIGHT1(platform::RGB(240, 240, 240));
const Color COLOR_BEVEL_SHADOW1(platform::RGB(64, 64, 64));
const Color COLOR_BEVEL_LIGHT2(platform::RGB(203, 203, 203));
const Color COLOR_BEVEL_SHADOW2(platform::RGB(128, 128, 128));
const Color BtnFace(0x80000000u | platform::COLOR_BTNFACE);
} // namespace ColorConstants

namespace {

// V(x) of the hexcone inverse: x in degrees, m1 and m2 on the squared scale.
double HueValue(double m1, double m2, double x)
{
    // Brings x into one turn, since callers add or subtract 120 degrees: 420 becomes 60 and -30
    // becomes 330.
    if (x > 360) {
        x -= 360.0 * (static_cast<long long>(x) / 360);
    } else if (x < 0) {
        double y = -x;
        if (y > 360)
            y -= 360.0 * (static_cast<long long>(y) / 360);
        x = 360 - y;
    }
    // The channel climbs from m1 to m2 over 60 degrees, stays there up to 180, falls back by 240
    // and rests at m1.
    if (x < 60)
        return m1 + (m2 - m1) * x / 60;
    if (x < 180)
        return m2;
    if (x < 240)
        return m1 + (m2 - m1) * (240 - x) / 60;
    return m1;
}

int Truncated(double value)
{
    return static_cast<int>(std::trunc(value));
}

int Clamped(double value)
{
    return std::clamp(Truncated(value), 0, 255);
}

} // namespace

// Takes channels from 0 to 255. For (200, 100, 50) the sum is 250 and the difference 150, which
// gives brightness 125, saturation 153 and hue 20.
void RGBtoHSB(double red, double green, double blue, double& hue, double& saturation, double& brightness)
{
    const double max = std::max({red, green, blue});
    const double min = std::min({red, green, blue});
    const double sum = max + min;
    const double diff = max - min;
    brightness = sum * 255 / 510;
    // Greys leave here, which also keeps the divisions below from meeting zero, black and white
    // included.
    if (diff == 0) {
        saturation = 0;
        hue = -1;
        return;
    }
    saturation = brightness > 128 ? diff * 255 / (510 - sum) : diff * 255 / sum;
    if (red == max)
        hue = (green - blue) / diff;
    else if (green == max)
        hue = 2 + (blue - red) / diff;
    else
        hue = 4 + (red - green) / diff;
    hue *= 60;
    // Only the red branch can go negative, when blue exceeds green.
    if (hue < 0)
        hue += 360;
}

void RGBtoHSB(int red, int green, int blue, int& hue, int& saturation, int& brightness)
{
    double h, s, b;
    RGBtoHSB(double(red), double(green), double(blue), h, s, b);
    hue = Truncated(h);
    saturation = Truncated(s);
    brightness = Truncated(b);
}

// Inverse of RGBtoHSB, working on channels multiplied by 255. For (20, 153, 125), m2 is 51000 and
// m1 is 12750, and the three hue look-ups give 200, 100 and 50.
void HSBtoRGB(double hue, double saturation, double brightness, double& red, double& green, double& blue)
{
    const double m2 = brightness <= 128 ? brightness * (255 + saturation)
                                        : 255 * (brightness + saturation) - brightness * saturation;
    const double m1 = static_cast<double>(static_cast<long long>(510 * brightness - m2));
    if (saturation == 0) {
        // Zero saturation is accepted only with the hue of -1 that RGBtoHSB gives for greys;
        // another hue throws before the outputs are set.
        if (hue != -1)
            Faulter::ThrowException_(kWrongHueMessage,
                                     static_cast<int>(std::char_traits<char16_t>::length(kWrongHueMessage)));
        red = green = blue = brightness;
        return;
    }
    red = HueValue(m1, m2, hue + 120) / 255;
    green = HueValue(m1, m2, hue) / 255;
    blue = HueValue(m1, m2, hue - 120) / 255;
}

void HSBtoRGB(int hue, int saturation, int brightness, int& red, int& green, int& blue)
{
    double r, g, b;
    HSBtoRGB(double(hue), double(saturation), double(brightness), r, g, b);
    red = Truncated(r);
    green = Truncated(g);
    blue = Truncated(b);
}

platform::COLORREF Color::ToRGB() const
{
    // The top bit marks a system colour and the remaining bits are its index, as in BtnFace.
    if (IsSystemColor())
        return platform::GetSysColor(static_cast<int>(m_Value & 0x7FFFFFFFu));
    return m_Value;
}

void Color::ToRGB(int& red, int& green, int& blue) const
{
    const platform::COLORREF c = ToRGB();
    red = platform::GetRValue(c);
    green = platform::GetGValue(c);
    blue = platform::GetBValue(c);
}

Color& Color::FromRGB(int red, int green, int blue)
{
    // Keeps the low eight bits of each channel, so 256 turns into 0 rather than 255.
    m_Value = platform::RGB(static_cast<std::uint8_t>(red & 0xFF), static_cast<std::uint8_t>(green & 0xFF),
                            static_cast<std::uint8_t>(blue & 0xFF));
    return *this;
}

Color& Color::FromHSB_(int hue, int saturation, int brightness)
{
    return FromHSB_(double(hue), double(saturation), double(brightness));
}

Color& Color::FromHSB_(double hue, double saturation, double brightness)
{
    double r, g, b;
    // May throw for a zero saturation with a hue, in which case the stored colour is unchanged.
    HSBtoRGB(hue, saturation, brightness, r, g, b);
    return FromRGB(Truncated(r), Truncated(g), Truncated(b));
}

void Color::ToHSB_(int& hue, int& saturation, int& brightness) const
{
    int r, g, b;
    ToRGB(r, g, b);
    RGBtoHSB(r, g, b, hue, saturation, brightness);
}

void Color::ToHSB_(double& hue, double& saturation, double& brightness) const
{
    int r, g, b;
    ToRGB(r, g, b);
    RGBtoHSB(double(r), double(g), double(b), hue, saturation, brightness);
}

int Color::Intensity() const
{
    int r, g, b;
    ToRGB(r, g, b);
    const long double third = 1.0L / 3.0L;
    // Root mean square of the channels, truncated: pure red gives 147, so Draw3DBevel treats it as
    // a light base.
    return static_cast<int>(std::sqrt(static_cast<long double>(r * r + g * g + b * b) * third));
}

void Color::SetBrightnessLevel(int percent)
{
    double h, s, l;
    ToHSB_(h, s, l);
    // Scales the present brightness, so 50 halves it and 100 keeps it. Grey 100 at 300 percent
    // computes to 300 and is clamped to 255. A system colour becomes a fixed RGB value here.
    l = percent * l * 0.01;
    double r, g, b;
    HSBtoRGB(h, s, l, r, g, b);
    m_Value = platform::RGB(static_cast<std::uint8_t>(Clamped(r)), static_cast<std::uint8_t>(Clamped(g)),
                            static_cast<std::uint8_t>(Clamped(b)));
}

} // namespace Paneler
