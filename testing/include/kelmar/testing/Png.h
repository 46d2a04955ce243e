// Expected pictures of the screenshot tests, kept as PNG files in the test data and
// read through Qt's image reader (the test links Qt6::Gui).
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace KelmarTest {

// 0x00RRGGBB, top row first; empty when the file cannot be read.
inline std::vector<std::uint32_t> ReadPng(const std::string& path, int* width, int* height)
{
    QImage image;
    if (!image.load(QString::fromStdString(path), "PNG"))
        return {};
    image = image.convertToFormat(QImage::Format_RGB32);
    *width = image.width();
    *height = image.height();
    std::vector<std::uint32_t> out;
    out.reserve(std::size_t(image.width()) * std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(image.pixel(x, y) & 0xFFFFFFu);
    return out;
}

// Writes the pixels (0x00RRGGBB, top row first) as a PNG; false when it cannot.
inline bool WritePng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xFF000000u | pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
    return image.save(QString::fromStdString(path), "PNG");
}

} // namespace KelmarTest
