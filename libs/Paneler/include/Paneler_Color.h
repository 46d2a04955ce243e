// A colour as one 32-bit value in one of two forms:
//
//   bit 31 clear  RGB: bits 0-7 red, 8-15 green, 16-23 blue (a COLORREF, 0x00BBGGRR);
//                 bits 24-30 are kept as stored
//   bit 31 set    a system colour: bits 0-30 are its index (COLOR_BTNFACE is 15)
//
// The system form is looked up (GetSysColor) at every use: whatever hands the colour
// to the system or compares it resolves it first, and the object keeps the system
// form, so that such a colour follows changes of the desktop's scheme.
//
// The HSB functions are the double-hexcone hue, lightness and saturation model with
// lightness called brightness, saturation and brightness on the scale 0 to 255 and
// the hue in degrees; a grey has hue -1.
#pragma once

#include <platform/gdi.h>

#include <cstdint>

namespace Paneler {

// The text of the error that HSBtoRGB raises for saturation 0 with a hue other than -1.
extern const char16_t* const kWrongHueMessage;

class Color
{
public:
    Color() = default;
    Color(std::uint32_t value) : m_Value(value) {}

    Color& operator=(std::uint32_t value)
    {
        m_Value = value;
        return *this;
    }
    // The resolved value.
    operator unsigned long() const { return ToRGB(); }
    platform::COLORREF ToRGB() const;
    void ToRGB(int& red, int& green, int& blue) const;
    // The value as stored (either form).
    std::uint32_t Stored() const { return m_Value; }
    bool IsSystemColor() const { return (m_Value & 0x80000000u) != 0; }

    // Each component cut to its low 8 bits first.
    Color& FromRGB(int red, int green, int blue);
    Color& FromHSB_(int hue, int saturation, int brightness);
    Color& FromHSB_(double hue, double saturation, double brightness);
    void ToHSB_(int& hue, int& saturation, int& brightness) const;
    void ToHSB_(double& hue, double& saturation, double& brightness) const;

    // The root mean square of the three components, 0 to 255.
    int Intensity() const;
    // Scales the brightness by percent; each component is limited to 0-255, so white
    // brightened stays white. The result is always an RGB value.
    void SetBrightnessLevel(int percent);
    // The resolved values are compared.
    bool Equal(const Color& other) const { return ToRGB() == other.ToRGB(); }

private:
    std::uint32_t m_Value = 0;
};

// Process-wide named colours.
namespace ColorConstants {
extern const Color Black;
extern const Color VeryDarkGray;
extern const Color DarkGray;
extern const Color LightGray;
extern const Color VeryLightGray;
extern const Color White;
extern const Color Red;
extern const Color Yellow;
extern const Color Green;
extern const Color Blue;
extern const Color Magenta;
// The ring colours of the 3-D bevels.
extern const Color COLOR_BEVEL_LIGHT;
extern const Color COLOR_BEVEL_SHADOW;
extern const Color COLOR_BEVEL_LIGHT1;
extern const Color COLOR_BEVEL_SHADOW1;
extern const Color COLOR_BEVEL_LIGHT2;
extern const Color COLOR_BEVEL_SHADOW2;
extern const Color BtnFace; // the system colour COLOR_BTNFACE (0x8000000F)
} // namespace ColorConstants

void RGBtoHSB(double red, double green, double blue, double& hue, double& saturation, double& brightness);
// The results truncated toward zero.
void RGBtoHSB(int red, int green, int blue, int& hue, int& saturation, int& brightness);
// Results on the scale 0 to 255.
void HSBtoRGB(double hue, double saturation, double brightness, double& red, double& green, double& blue);
void HSBtoRGB(int hue, int saturation, int brightness, int& red, int& green, int& blue);

} // namespace Paneler
