// Desktop tray icons through QSystemTrayIcon, one per notification icon, living on
// the user-interface thread.
#include "shell_tray.h"
#include "shell_qt.h"

#include "platform/codepage.h"
#include "platform/syserror.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QSystemTrayIcon>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace platform::shell {
namespace {

// The icon's colour bitmap with its mask as transparency.
QIcon ToQIcon(HICON icon)
{
    ICONINFO info{};
    // On success GetIconInfo hands over copies of the bitmaps, which the caller must delete; that
    // happens below, once their pixels are read.
    if (!icon || !GetIconInfo(icon, &info))
        return {};
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof(bm), &bm);
    // Reads either bitmap as 32-bit pixels in the colour bitmap's size, so that one index serves
    // colour and mask alike.
    const auto read = [&](HBITMAP bitmap) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = bm.bmWidth;
        // A negative height asks for the top row first, which lets y count downwards here as it
        // does in QImage.
        bi.bmiHeader.biHeight = -bm.bmHeight;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        std::vector<std::uint32_t> pixels(std::size_t(bm.bmWidth) * std::size_t(bm.bmHeight));
        HDC dc = CreateCompatibleDC(nullptr);
        GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), pixels.data(), &bi, DIB_RGB_COLORS);
        DeleteDC(dc);
        return pixels;
    };
    const std::vector<std::uint32_t> colour = read(info.hbmColor);
    const std::vector<std::uint32_t> mask = info.hbmMask ? read(info.hbmMask) : std::vector<std::uint32_t>();
    DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    QImage image(bm.bmWidth, bm.bmHeight, QImage::Format_ARGB32);
    for (int y = 0; y < bm.bmHeight; ++y) {
        for (int x = 0; x < bm.bmWidth; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(bm.bmWidth) + std::size_t(x);
            // A white mask pixel (0xFFFFFF) is transparent, a black one opaque. Without a mask the
            // vector is empty, the index test fails and the whole picture is opaque.
            const bool transparent = at < mask.size() && (mask[at] & 0xFFFFFF) != 0;
            // Opaque pixels get full alpha: 0x00123456 becomes 0xFF123456.
            image.setPixel(x, y, transparent ? 0u : (colour[at] | 0xFF000000u));
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

QSystemTrayIcon::MessageIcon KindOf(DWORD infoFlags)
{
    // The low four bits hold the kind; higher bits are options and are ignored, so 0x11 still
    // counts as NIIF_INFO.
    switch (infoFlags & 0x0F) {
    case NIIF_INFO:
        return QSystemTrayIcon::Information;
    case NIIF_WARNING:
        return QSystemTrayIcon::Warning;
    case NIIF_ERROR:
        return QSystemTrayIcon::Critical;
    default:
        return QSystemTrayIcon::NoIcon;
    }
}

// Keeps a Qt icon and the last NotifyIcon under the same window and id: the first is what the
// desktop shows, the second tells a click where to go.
class Tray final : public INotifyIconProvider
{
public:
    bool Notify(DWORD message, const NotifyIcon& icon) override
    {
        // The cast also fails for a plain QCoreApplication, which cannot show tray icons.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
            !QSystemTrayIcon::isSystemTrayAvailable()) {
            SetLastError(err::NotSupported);
            return false;
        }
        const auto key = std::make_pair(icon.window, icon.id);
        if (message == NIM_DELETE) {
            // Destroying the Qt object takes the icon off the desktop and ends its connection. An
            // unknown key is no error here.
            m_icons.erase(key);
            return true;
        }
        // Connects once per application object rather than once per call.
        if (m_watched != QCoreApplication::instance()) {
            // No icon outlives the application: the tray forgets them as it ends.
            m_watched = QCoreApplication::instance();
            QObject::connect(m_watched, &QCoreApplication::aboutToQuit, m_watched, [this] {
                m_icons.clear();
                m_state.clear();
            });
        }
        // A new key gets an empty pointer, filled below, so adding and changing share one path.
        std::unique_ptr<QSystemTrayIcon>& tray = m_icons[key];
        if (!tray) {
            tray = std::make_unique<QSystemTrayIcon>();
            // The activation goes to the window as Windows sends it: the mouse message
            // of the click in lParam, the icon's id in wParam.
            QObject::connect(
                tray.get(), &QSystemTrayIcon::activated, tray.get(),
                [this, key](QSystemTrayIcon::ActivationReason reason) { Activated(key, reason); });
        }
        m_state[key] = icon;
        if (icon.flags & NIF_ICON)
            tray->setIcon(ToQIcon(icon.icon));
        if (icon.flags & NIF_TIP)
            tray->setToolTip(ToQString(icon.tip));
        tray->show();
        // An empty text shows no message, even when NIF_INFO is set.
        if ((icon.flags & NIF_INFO) && !icon.info.empty())
            tray->showMessage(ToQString(icon.infoTitle), ToQString(icon.info), KindOf(icon.infoFlags),
                              int(icon.timeout));
        return true;
    }

private:
    using Key = std::pair<HWND, UINT>;

    void Activated(const Key& key, QSystemTrayIcon::ActivationReason reason)
    {
        const auto state = m_state.find(key);
        // A callback message of 0 means that the window has not asked to hear of clicks.
        if (state == m_state.end() || !state->second.callbackMessage)
            return;
        // Posted, not sent: Qt's signal returns without waiting for the window's handler.
        const auto post = [&](UINT mouse) {
            PostMessageW(key.first, state->second.callbackMessage, WPARAM(key.second), LPARAM(mouse));
        };
        switch (reason) {
        // Qt reports a finished click once, so the press and the release are both made up here, in
        // that order.
        case QSystemTrayIcon::Trigger:
            post(WM_LBUTTONDOWN);
            post(WM_LBUTTONUP);
            break;
        case QSystemTrayIcon::DoubleClick:
            post(WM_LBUTTONDBLCLK);
            break;
        case QSystemTrayIcon::Context:
            post(WM_RBUTTONUP);
            break;
        case QSystemTrayIcon::MiddleClick:
            post(WM_MBUTTONUP);
            break;
        default:
            break;
        }
    }

    std::map<Key, std::unique_ptr<QSystemTrayIcon>> m_icons;
    std::map<Key, NotifyIcon> m_state;
    QCoreApplication* m_watched = nullptr;
};

} // namespace

// Answers the same object at every call, so a change or deletion finds the icon an earlier call
// added.
INotifyIconProvider& TrayProvider()
{
    static Tray* tray = new Tray; // its Qt objects must not outlive the application's end in a destructor
    return *tray;
}

} // namespace platform::shell
