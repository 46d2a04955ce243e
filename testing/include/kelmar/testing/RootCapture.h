// The screen of the fixture's X server as the server holds it, read through Qt's own
// connection (the program needs a Qt application on the xcb platform).
#pragma once

#include <kelmar/testing/Xwd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KelmarTest {

// A Qt image's pixels as 0x00RRGGBB, top row first, like the captures' (a widget's
// own painting read with QWidget::grab, say).
inline std::vector<std::uint32_t> ImagePixels(const QImage& from)
{
    const QImage image = from.convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint32_t> out;
    out.reserve(std::size_t(image.width()) * std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out.push_back(std::uint32_t(row[x]) & 0xFFFFFFu);
    }
    return out;
}

// The screen as the X server holds it: one GetImage of the root window, through Qt's
// connection. "xwd -root" is no use where windows overlap: Qt gives its windows a
// colormap of its own, not the screen's default, so xwd takes the screen for two
// visuals and reads all of Qt's windows through one of them (the lowest), and the
// server answers the part of that window that another covers as black: a window
// wholly inside another comes out black.
inline XwdCapture CaptureRoot()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return XwdCapture{0, 0, {}, "no screen"};
    const QImage image = screen->grabWindow(0).toImage();
    if (image.isNull())
        return XwdCapture{0, 0, {}, "the root window could not be read"};
    return XwdCapture{image.width(), image.height(), ImagePixels(image), {}};
}

// CaptureUntil with CaptureRoot.
inline std::string CaptureRootUntil(int x, int y, int width, const std::vector<std::uint32_t>& want,
                                    const std::function<void()>& pump)
{
    return CaptureUntil(CaptureRoot, x, y, width, want, pump);
}

} // namespace KelmarTest
