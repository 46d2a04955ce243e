// Screenshots of a real X server for the tests under Xvfb (scripts/xvfb-fixture):
// captures taken with the xwd program, read from the X Window Dump format, and
// pixel tables compared as the coordinates that differ.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <stdio.h>

namespace KelmarTest {

// A capture: 0x00RRGGBB, top row first; `error` says why there is none.
struct XwdCapture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::string error;
};

namespace Private {
inline std::uint32_t XwdWord(const std::string& data, std::size_t at)
{
    return (std::uint32_t(std::uint8_t(data[at])) << 24) | (std::uint32_t(std::uint8_t(data[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(data[at + 2])) << 8) | std::uint32_t(std::uint8_t(data[at + 3]));
}
} // namespace Private

// A dump in the X Window Dump format: the header's 25 big-endian words, the
// window's name, the colour entries, then the pixels; 24 bits deep only.
inline XwdCapture ReadXwd(const std::string& data)
{
    using Private::XwdWord;
    XwdCapture c;
    if (data.size() < 100) {
        c.error = "short XWD header";
        return c;
    }
    const std::uint32_t headerSize = XwdWord(data, 0), version = XwdWord(data, 4), format = XwdWord(data, 8),
                        depth = XwdWord(data, 12), byteOrder = XwdWord(data, 28),
                        bitsPerPixel = XwdWord(data, 44), bytesPerLine = XwdWord(data, 48),
                        visualClass = XwdWord(data, 52), redMask = XwdWord(data, 56),
                        greenMask = XwdWord(data, 60), blueMask = XwdWord(data, 64),
                        colours = XwdWord(data, 76);
    c.width = int(XwdWord(data, 16));
    c.height = int(XwdWord(data, 20));
    // TrueColor (4); a DirectColor (5) dump maps each channel through its colour table.
    if (version != 7 || format != 2 || depth != 24 || (visualClass != 4 && visualClass != 5) ||
        (bitsPerPixel != 32 && bitsPerPixel != 24)) {
        c.error = "not a 24-bit TrueColor ZPixmap dump (version " + std::to_string(version) + ", format " +
                  std::to_string(format) + ", depth " + std::to_string(depth) + ", class " +
                  std::to_string(visualClass) + ", " + std::to_string(bitsPerPixel) + " bits)";
        return c;
    }
    const std::size_t start = headerSize + std::size_t(colours) * 12;
    if (data.size() < start + std::size_t(bytesPerLine) * std::size_t(c.height)) {
        c.error = "XWD pixels cut short";
        return c;
    }
    const auto shift = [](std::uint32_t mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    const int rs = shift(redMask), gs = shift(greenMask), bs = shift(blueMask);
    std::vector<std::uint32_t> red(256), green(256), blue(256);
    for (std::uint32_t i = 0; i < 256; ++i)
        red[i] = green[i] = blue[i] = i;
    if (visualClass == 5) {
        for (std::uint32_t i = 0; i < colours; ++i) {
            const std::size_t at = headerSize + std::size_t(i) * 12;
            const std::uint32_t pixel = XwdWord(data, at);
            const auto channel = [&](std::size_t offset) {
                return std::uint32_t(std::uint8_t(data[at + offset])); // the high byte of the 16-bit value
            };
            red[((pixel & redMask) >> rs) & 0xFF] = channel(4);
            green[((pixel & greenMask) >> gs) & 0xFF] = channel(6);
            blue[((pixel & blueMask) >> bs) & 0xFF] = channel(8);
        }
    }
    const unsigned bytes = bitsPerPixel / 8;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const std::size_t at = start + std::size_t(y) * bytesPerLine + std::size_t(x) * bytes;
            std::uint32_t v = 0;
            for (unsigned i = 0; i < bytes; ++i) {
                const std::uint32_t b = std::uint8_t(data[at + i]);
                v |= byteOrder == 0 ? b << (8 * i) : b << (8 * (bytes - 1 - i));
            }
            const std::uint32_t r = red[((v & redMask) >> rs) & 0xFF],
                                g = green[((v & greenMask) >> gs) & 0xFF],
                                b = blue[((v & blueMask) >> bs) & 0xFF];
            c.pixels.push_back((r << 16) | (g << 8) | b);
        }
    }
    return c;
}

// Runs "xwd -silent <target>" ("-id <window>") on the DISPLAY and reads the dump. Not
// for the screen as a whole ("-root") where Qt's windows overlap: see CaptureRoot.
inline XwdCapture CaptureXwd(const std::string& target)
{
    const std::string command = "xwd -silent " + target;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return XwdCapture{0, 0, {}, "cannot run xwd"};
    std::string data;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        data.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status != 0)
        return XwdCapture{0, 0, {}, "xwd failed: " + command};
    return ReadXwd(data);
}

// "" when equal; else the first differing pixels, one "x,y: got want" a line, and
// how many differ.
inline std::string PixelDifferences(const std::vector<std::uint32_t>& got,
                                    const std::vector<std::uint32_t>& want, int width)
{
    if (got.size() != want.size())
        return "sizes differ: " + std::to_string(got.size()) + " pixels, expected " +
               std::to_string(want.size());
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

// The area of a capture at (x, y), width x height pixels (empty when it does not fit).
inline std::vector<std::uint32_t> CutXwd(const XwdCapture& capture, int x, int y, int width, int height)
{
    std::vector<std::uint32_t> out;
    if (x < 0 || y < 0 || x + width > capture.width || y + height > capture.height)
        return out;
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            out.push_back(
                capture.pixels[std::size_t(row) * std::size_t(capture.width) + std::size_t(column)]);
    return out;
}

// Captures with `capture` until the area at (x, y) is the wanted picture (width pixels
// wide) or 50 attempts have passed, calling `pump` before each (the X server shows
// what a program flushed a moment after it drew it). "" when it was; else the last
// differences.
inline std::string CaptureUntil(const std::function<XwdCapture()>& capture, int x, int y, int width,
                                const std::vector<std::uint32_t>& want, const std::function<void()>& pump)
{
    std::string differences = "nothing captured";
    const int height = width > 0 ? int(want.size()) / width : 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        pump();
        const XwdCapture c = capture();
        if (!c.error.empty()) {
            differences = c.error;
            continue;
        }
        differences = PixelDifferences(CutXwd(c, x, y, width, height), want, width);
        if (differences.empty())
            return "";
    }
    return differences;
}

// The same with xwd's capture of the target.
inline std::string CaptureXwdUntil(const std::string& target, int x, int y, int width,
                                   const std::vector<std::uint32_t>& want, const std::function<void()>& pump)
{
    return CaptureUntil([&target] { return CaptureXwd(target); }, x, y, width, want, pump);
}

} // namespace KelmarTest
