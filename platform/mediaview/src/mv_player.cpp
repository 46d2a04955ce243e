// QtMultimedia under TReelbox: the media module's code.
#include "mv_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace MediaView::Private {

namespace {

// Qt 6.4's default backend on Linux, GStreamer, fails hard without its plugin set;
// FFmpeg's decoders come with the library.
void ChooseBackend()
{
    static std::once_flag once;
    // The final 0 keeps a value already in the environment, even an empty one. BackendPresent()
    // then reads the variable back, so this has to run before it and before the first
    // QMediaPlayer.
    std::call_once(once, [] { ::setenv("QT_MEDIA_BACKEND", "ffmpeg", 0); });
}

// False when the backend QT_MEDIA_BACKEND names has no plugin here: Qt 6.4 ends the
// process at the first player when it is missing, so this is asked first.
bool BackendPresent()
{
    const char* named = std::getenv("QT_MEDIA_BACKEND");
    // An unset or empty variable counts as "ffmpeg", which makes the file libffmpegmediaplugin.so,
    // sought in the multimedia folder under each of Qt's library paths.
    const QString file =
        QStringLiteral("lib%1mediaplugin.so").arg(QString::fromUtf8(named && *named ? named : "ffmpeg"));
    for (const QString& folder : QCoreApplication::libraryPaths())
        if (QFileInfo::exists(folder + QStringLiteral("/multimedia/") + file))
            return true;
    return false;
}

// What Qt's threads share with the user-interface thread: where notices go, whether
// they may still go, and the newest frame.
struct Shared
{
    // Guards every member below it; serial is atomic besides, so that Open() can store it without
    // the lock.
    std::mutex mutex;
    PlayerNotify notify;
    std::atomic<std::uintptr_t> serial{0};
    bool alive = true;
    QVideoFrame frame;
    bool frameNew = false;
    // Qt keeps a player's error past the next source: an error counts for the file
    // (serial) it came with only.
    std::uintptr_t failedSerial = 0;
    QString errorText;

    // Calls notify with the mutex held, so the destructor's change of alive waits for a call in
    // progress and none can follow it. The mutex is not recursive: callers must have released it,
    // and notify must not come back into the player.
    void Post(PlayerNotice notice)
    {
        std::lock_guard guard(mutex);
        if (alive)
            notify(serial.load(), notice);
    }
};

class QtPlayer final : public Player
{
public:
    explicit QtPlayer(const PlayerNotify& notify);
    ~QtPlayer() override;
    QtPlayer(const QtPlayer&) = delete;
    QtPlayer& operator=(const QtPlayer&) = delete;

    bool Available() const { return m_player.isAvailable(); }

    void Open(const std::string& path, std::uintptr_t serial) override;
    void Play() override { m_player.play(); }
    void Pause() override { m_player.pause(); }
    void Stop() override;
    PlayerStatus Status() const override;
    PlayerPlayback Playback() const override;
    std::u16string ErrorText() const override;
    std::int64_t Duration() const override { return m_player.duration(); }
    std::int64_t Position() const override { return m_player.position(); }
    void SetPosition(std::int64_t milliseconds) override { m_player.setPosition(milliseconds); }
    bool HasAudio() const override { return m_player.hasAudio(); }
    bool HasVideo() const override { return m_player.hasVideo(); }
    void SetVolume(int volume) override;
    bool TakeFrame(const std::function<std::uint32_t*(int width, int height)>& picture) override;

private:
    // The signal handlers hold this weakly. One that is running when the player goes keeps the
    // block alive until it returns, and a later one finds nothing.
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    QMediaPlayer m_player;
    QVideoSink m_sink;
    std::unique_ptr<QAudioOutput> m_audio;
    int m_volume = 100;
};

} // namespace

// The connections below name no context object, so each handler runs in whichever thread emits the
// signal. That is why the handlers touch only Shared, and never a member of the player.
QtPlayer::QtPlayer(const PlayerNotify& notify)
{
    m_shared->notify = notify;
    // With Qt 6.4's FFmpeg backend playing into an audio output with no device ends
    // the process: an output is attached only when the system has a device.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_audio = std::make_unique<QAudioOutput>();
        m_player.setAudioOutput(m_audio.get());
    }
    m_player.setVideoSink(&m_sink);
    const std::weak_ptr<Shared> weak = m_shared;
    const auto changed = [weak] {
        if (auto s = weak.lock())
            s->Post(PlayerNotice::Changed);
    };
    QMediaPlayer* p = &m_player;
    QObject::connect(p, &QMediaPlayer::mediaStatusChanged, changed);
    QObject::connect(p, &QMediaPlayer::playbackStateChanged, changed);
    QObject::connect(p, &QMediaPlayer::errorOccurred, [weak](QMediaPlayer::Error, const QString& text) {
        auto s = weak.lock();
        if (!s)
            return;
        {
            // The error is filed under the current serial before the notice goes out, so whoever
            // reacts to the notice finds it in Status(). The inner scope ends first because Post()
            // takes the same mutex.
            std::lock_guard guard(s->mutex);
            s->failedSerial = s->serial.load();
            s->errorText = text;
        }
        s->Post(PlayerNotice::Changed);
    });
    QObject::connect(p, &QMediaPlayer::durationChanged, changed);
    QObject::connect(p, &QMediaPlayer::hasAudioChanged, changed);
    QObject::connect(p, &QMediaPlayer::hasVideoChanged, changed);
    QObject::connect(p, &QMediaPlayer::positionChanged, [weak] {
        if (auto s = weak.lock())
            s->Post(PlayerNotice::Position);
    });
    QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, [weak](const QVideoFrame& frame) {
        auto s = weak.lock();
        if (!s)
            return;
        {
            // The newest frame replaces one not yet taken, but only the first since the last
            // TakeFrame() gives a notice. Three frames arriving before the window gets to its
            // message cost one notice, and the third is shown.
            std::lock_guard guard(s->mutex);
            s->frame = frame;
            if (s->frameNew)
                return; // a notice is on its way already
            s->frameNew = true;
        }
        s->Post(PlayerNotice::VideoFrame);
    });
}

QtPlayer::~QtPlayer()
{
    {
        // Clearing alive comes first: stopping and dropping the source below change the player's
        // state, and those changes must not reach the control any more.
        std::lock_guard guard(m_shared->mutex);
        m_shared->alive = false;
    }
    QObject::disconnect(&m_player, nullptr, nullptr, nullptr);
    QObject::disconnect(&m_sink, nullptr, nullptr, nullptr);
    m_player.stop();
    m_player.setSource(QUrl());
}

void QtPlayer::Open(const std::string& path, std::uintptr_t serial)
{
    // From here on an error filed under the previous serial no longer makes Status() answer
    // Failed.
    m_shared->serial.store(serial);
    m_player.stop();
    {
        // Drops a frame of the previous file that nobody took. Were frameNew left true, the new
        // file's first frame would be taken for one already announced and give no notice.
        std::lock_guard guard(m_shared->mutex);
        m_shared->frame = QVideoFrame();
        m_shared->frameNew = false;
    }
    // An empty QUrl unloads the media. fromLocalFile keeps characters such as # and ? as part of
    // the file's name.
    m_player.setSource(path.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdString(path)));
}

void QtPlayer::Stop()
{
    m_player.stop();
    m_player.setPosition(0);
}

PlayerStatus QtPlayer::Status() const
{
    {
        // A failedSerial of 0 means no error so far, so files need serials other than 0. The error
        // is asked before mediaStatus(), which can still name a loaded file after playback has
        // failed.
        std::lock_guard guard(m_shared->mutex);
        if (m_shared->failedSerial != 0 && m_shared->failedSerial == m_shared->serial.load())
            return PlayerStatus::Failed;
    }
    switch (m_player.mediaStatus()) {
    case QMediaPlayer::NoMedia:
        return PlayerStatus::NoMedia;
    case QMediaPlayer::LoadingMedia:
        return PlayerStatus::Loading;
    case QMediaPlayer::InvalidMedia:
        return PlayerStatus::Failed;
    // Loaded, buffering, stalled and ended media all count as Ready; Playback() tells them apart
    // as far as the control needs it.
    default:
        return PlayerStatus::Ready;
    }
}

PlayerPlayback QtPlayer::Playback() const
{
    switch (m_player.playbackState()) {
    case QMediaPlayer::PlayingState:
        return PlayerPlayback::Playing;
    case QMediaPlayer::PausedState:
        return PlayerPlayback::Paused;
    default:
        return PlayerPlayback::Stopped;
    }
}

std::u16string QtPlayer::ErrorText() const
{
    QString text;
    {
        // The text is the latest error's, whichever file it came with, so it means something only
        // once Status() has answered Failed.
        std::lock_guard guard(m_shared->mutex);
        text = m_shared->errorText;
    }
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

void QtPlayer::SetVolume(int volume)
{
    // Qt's scale runs from 0 to 1, so 50 becomes 0.5. The range is not checked here: TReelbox
    // clamps it first.
    m_volume = volume;
    if (m_audio)
        m_audio->setVolume(float(volume) / 100.0f);
}

bool QtPlayer::TakeFrame(const std::function<std::uint32_t*(int width, int height)>& picture)
{
    QVideoFrame frame;
    {
        // Only the flag and the frame's handle are taken under the lock; the slow conversion runs
        // outside it, so the thread delivering frames is not held up. A frame arriving meanwhile
        // sets the flag again and gives its own notice.
        std::lock_guard guard(m_shared->mutex);
        if (!m_shared->frameNew)
            return false;
        m_shared->frameNew = false;
        frame = m_shared->frame;
    }
    QImage image = frame.toImage();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return false;
    image = std::move(image).convertToFormat(QImage::Format_RGB32);
    std::uint32_t* bits = picture(image.width(), image.height());
    if (!bits)
        return false;
    // The image's rows may be padded while the target's are packed, so each row is addressed by
    // itself: at width 320, row 2 starts at pixel 640. The mask clears the top byte that RGB32
    // fills, 0xFF102030 becoming 0x00102030.
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint32_t* target = bits + std::size_t(y) * std::size_t(image.width());
        for (int x = 0; x < image.width(); ++x)
            target[x] = row[x] & 0xFFFFFF;
    }
    return true;
}

} // namespace MediaView::Private

MediaView::Private::Player* KelmarMediaViewPlayer(const MediaView::Private::PlayerNotify& notify)
{
    using namespace MediaView::Private;
    ChooseBackend();
    if (!BackendPresent())
        return nullptr;
    // Held by a unique_ptr so that a player Qt calls unavailable is destroyed again; release()
    // hands a usable one to the caller.
    auto player = std::make_unique<QtPlayer>(notify);
    if (!player->Available())
        return nullptr;
    return player.release();
}
