// What the imaging tests share: the fixtures, the raised error as text, pixels.
#pragma once

#include <platform/imaging/graphics.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ImagingTest {

// The 4 x 2 fixture's colours (0x00RRGGBB), row by row, as tests/data/make_fixtures.py writes them.
inline constexpr std::uint32_t kColours[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                              0x00FFFF, 0xFF00FF, 0x000000, 0xFFFFFF};
inline constexpr std::uint32_t kBtnFace = 0xF0F0F0;

inline std::string DataPath(const std::string& name)
{
    return KelmarTest::TreePath(KELMAR_TEST_DATA) + "/" + name;
}
inline Vcl::AnsiString DataName(const std::string& name)
{
    return Vcl::AnsiString(DataPath(name).c_str());
}

// "EInvalidGraphic: text" for the class library's errors; "" when nothing is raised.
inline std::string Raised(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Vcl::EInvalidGraphicOperation& e) {
        return std::string("EInvalidGraphicOperation: ") + e.what();
    } catch (const Vcl::EInvalidGraphic& e) {
        return std::string("EInvalidGraphic: ") + e.what();
    } catch (const Vcl::EFOpenError& e) {
        return std::string("EFOpenError: ") + e.what();
    } catch (const Vcl::Exception& e) {
        return std::string("Exception: ") + e.what();
    }
    return "";
}

// The graphic drawn at its size (or into w x h) on a bitmap filled with `background`,
// as 0x00RRGGBB pixels row by row.
inline std::vector<std::uint32_t> Drawn(Vcl::TGraphic* graphic, std::uint32_t background, int w = 0,
                                        int h = 0)
{
    w = w ? w : graphic->Width();
    h = h ? h : graphic->Height();
    Vcl::TBitmap target;
    target.SetSize(w, h);
    const auto colour = Vcl::TColor((background & 0xFF) << 16 | (background & 0xFF00) | (background >> 16));
    target.Canvas()->Brush()->SetColor(colour);
    target.Canvas()->FillRect(Vcl::TRect{0, 0, w, h});
    target.Canvas()->StretchDraw(Vcl::TRect{0, 0, w, h}, graphic);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const std::uint32_t*>(target.ScanLine(y));
        pixels.insert(pixels.end(), row, row + w);
    }
    return pixels;
}

} // namespace ImagingTest
