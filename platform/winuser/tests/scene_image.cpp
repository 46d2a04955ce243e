#include "scene_image.h"

#include <QImage>

#include <cstdio>

namespace Scene {

std::vector<std::uint32_t> ReadPng(const std::string& path, int* width, int* height)
{
    QImage image;
    if (!image.load(QString::fromStdString(path), "PNG"))
        return {};
    image = image.convertToFormat(QImage::Format_RGB32);
    *width = image.width();
    *height = image.height();
    std::vector<std::uint32_t> out;
    out.reserve(std::size_t(image.width() * image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(image.pixel(x, y) & 0xFFFFFFu);
    return out;
}

std::string Differences(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want, int width)
{
    if (got.size() != want.size())
        return "sizes differ: " + std::to_string(got.size()) + " pixels, expected " + std::to_string(want.size());
    std::string out;
    int shown = 0, total = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] == want[i])
            continue;
        ++total;
        if (shown++ < 20) {
            char line[80];
            std::snprintf(line, sizeof line, "%d,%d: %06X want %06X\n", int(i) % width, int(i) / width,
                          unsigned(got[i]), unsigned(want[i]));
            out += line;
        }
    }
    if (total)
        out += std::to_string(total) + " pixels differ\n";
    return out;
}

} // namespace Scene
