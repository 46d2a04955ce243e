// The desktop's clipboard as platform/clipboard's backend, and the bell.
//
// QClipboard belongs to the user-interface thread. There the backend reads the
// desktop's content live and sets it directly; another thread gets the content last
// seen there and has what it publishes set by the user-interface thread's queue.
// Publishing advances the change count itself and ignores the dataChanged signal
// that its own setMimeData raises, so that the clipboard does not take back its own
// content as if another program had put it.
#include "platform/clipboard.h"
#include "platform/winuser.h"

#include <QApplication>
#include <QClipboard>
#include <QMetaObject>
#include <QMimeData>
#include <QThread>

#include <atomic>
#include <mutex>

namespace platform {
namespace {

constexpr char kUtf8Text[] = "text/plain;charset=utf-8";
constexpr char kPlainText[] = "text/plain";

bool OnUiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

class DesktopClipboard final : public IClipboardBackend, public std::enable_shared_from_this<DesktopClipboard>
{
public:
    void Connect()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        std::weak_ptr<DesktopClipboard> self = weak_from_this();
        m_connection = QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [self] {
            if (const auto backend = self.lock(); backend && !backend->m_publishing)
                ++backend->m_changeCount;
        });
    }
    ~DesktopClipboard() override { QObject::disconnect(m_connection); }

    std::vector<ClipboardItem> Read() override
    {
        if (!OnUiThread()) {
            std::lock_guard lock(m_mutex);
            return m_lastSeen;
        }
        std::vector<ClipboardItem> items;
        if (const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard)) {
            const QStringList formats = data->formats();
            const bool hasUtf8 = formats.contains(QLatin1String(kUtf8Text), Qt::CaseInsensitive);
            for (const QString& format : formats) {
                // The copy of the UTF-8 text made for other programs is not a format
                // of its own.
                if (hasUtf8 && format.compare(QLatin1String(kPlainText), Qt::CaseInsensitive) == 0)
                    continue;
                const QByteArray bytes = data->data(format);
                items.push_back(
                    {format.toStdString(), std::string(bytes.constData(), std::size_t(bytes.size()))});
            }
        }
        std::lock_guard lock(m_mutex);
        m_lastSeen = items;
        return items;
    }

    std::uint64_t Publish(std::vector<ClipboardItem> items) override
    {
        const std::uint64_t count = ++m_changeCount;
        {
            std::lock_guard lock(m_mutex);
            m_lastSeen = items;
        }
        if (OnUiThread()) {
            Set(items);
        } else if (QCoreApplication* app = QCoreApplication::instance()) {
            std::weak_ptr<DesktopClipboard> self = weak_from_this();
            QMetaObject::invokeMethod(
                app,
                [self, items = std::move(items)] {
                    if (const auto backend = self.lock())
                        backend->Set(items);
                },
                Qt::QueuedConnection);
        }
        return count;
    }

    std::uint64_t ChangeCount() override { return m_changeCount; }

private:
    void Set(const std::vector<ClipboardItem>& items)
    {
        auto* data = new QMimeData;
        for (const ClipboardItem& item : items) {
            const QByteArray bytes(item.data.data(), qsizetype(item.data.size()));
            data->setData(QString::fromStdString(item.mimeType), bytes);
            if (item.mimeType == kUtf8Text)
                data->setData(QLatin1String(kPlainText), bytes);
        }
        m_publishing = true;
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard); // takes `data`
        m_publishing = false;
    }

    std::mutex m_mutex;
    std::vector<ClipboardItem> m_lastSeen;
    std::atomic<std::uint64_t> m_changeCount{0};
    std::atomic<bool> m_publishing{false};
    QMetaObject::Connection m_connection;
};

std::atomic<winuser::BellHook> gBellHook{nullptr};

} // namespace

BOOL MessageBeep(UINT type)
{
    if (const winuser::BellHook hook = gBellHook.load())
        hook(type);
    else if (OnUiThread() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
    return 1;
}

namespace winuser {

BellHook SetBellHook(BellHook hook)
{
    return gBellHook.exchange(hook);
}

std::shared_ptr<IClipboardBackend> CreateDesktopClipboardBackend()
{
    if (!QGuiApplication::instance() || !OnUiThread())
        return nullptr;
    auto backend = std::make_shared<DesktopClipboard>();
    backend->Connect();
    return backend;
}

} // namespace winuser
} // namespace platform
