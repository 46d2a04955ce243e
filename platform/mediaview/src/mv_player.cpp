// QtMultimedia under TReelbox.
#include "mv_player.h"

#include "mv_frames.h"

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
    std::call_once(once, [] { ::setenv("QT_MEDIA_BACKEND", "ffmpeg", 0); });
}

} // namespace

// What Qt's threads share with the user-interface thread: where notices go, whether
// they may still go, and the newest frame.
struct Shared
{
    std::mutex mutex;
    platform::HWND window = nullptr;
    ::UINT message = 0;
    std::atomic<std::uintptr_t> serial{0};
    bool alive = true;
    QVideoFrame frame;
    bool frameNew = false;
    // Qt keeps a player's error past the next source: an error counts for the file
    // (serial) it came with only.
    std::uintptr_t failedSerial = 0;
    QString errorText;

    void Post(PlayerNotice notice)
    {
        std::lock_guard guard(mutex);
        if (alive)
            platform::PostMessageW(window, message, serial.load(), static_cast<platform::LPARAM>(notice));
    }
};

struct Player::Impl
{
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    QMediaPlayer player;
    QVideoSink sink;
    std::unique_ptr<QAudioOutput> audio;
    int volume = 100;
};

Player::Player(platform::HWND window, ::UINT message)
{
    ChooseBackend();
    m_impl = std::make_unique<Impl>();
    Shared& shared = *m_impl->shared;
    shared.window = window;
    shared.message = message;
    // With Qt 6.4's FFmpeg backend playing into an audio output with no device ends
    // the process: an output is attached only when the system has a device.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_impl->audio = std::make_unique<QAudioOutput>();
        m_impl->player.setAudioOutput(m_impl->audio.get());
    }
    m_impl->player.setVideoSink(&m_impl->sink);
    const std::weak_ptr<Shared> weak = m_impl->shared;
    const auto changed = [weak] {
        if (auto s = weak.lock())
            s->Post(PlayerNotice::Changed);
    };
    QMediaPlayer* p = &m_impl->player;
    QObject::connect(p, &QMediaPlayer::mediaStatusChanged, changed);
    QObject::connect(p, &QMediaPlayer::playbackStateChanged, changed);
    QObject::connect(p, &QMediaPlayer::errorOccurred, [weak](QMediaPlayer::Error, const QString& text) {
        auto s = weak.lock();
        if (!s)
            return;
        {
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
    QObject::connect(&m_impl->sink, &QVideoSink::videoFrameChanged, [weak](const QVideoFrame& frame) {
        auto s = weak.lock();
        if (!s)
            return;
        {
            std::lock_guard guard(s->mutex);
            s->frame = frame;
            if (s->frameNew)
                return; // a notice is on its way already
            s->frameNew = true;
        }
        s->Post(PlayerNotice::VideoFrame);
    });
}

Player::~Player()
{
    {
        std::lock_guard guard(m_impl->shared->mutex);
        m_impl->shared->alive = false;
    }
    QObject::disconnect(&m_impl->player, nullptr, nullptr, nullptr);
    QObject::disconnect(&m_impl->sink, nullptr, nullptr, nullptr);
    m_impl->player.stop();
    m_impl->player.setSource(QUrl());
}

bool Player::BackendPresent()
{
    const char* named = std::getenv("QT_MEDIA_BACKEND");
    const QString file =
        QStringLiteral("lib%1mediaplugin.so").arg(QString::fromUtf8(named && *named ? named : "ffmpeg"));
    for (const QString& folder : QCoreApplication::libraryPaths())
        if (QFileInfo::exists(folder + QStringLiteral("/multimedia/") + file))
            return true;
    return false;
}

bool Player::Available() const
{
    return m_impl->player.isAvailable();
}

void Player::Open(const std::string& path, std::uintptr_t serial)
{
    m_impl->shared->serial.store(serial);
    m_impl->player.stop();
    {
        std::lock_guard guard(m_impl->shared->mutex);
        m_impl->shared->frame = QVideoFrame();
        m_impl->shared->frameNew = false;
    }
    m_impl->player.setSource(path.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdString(path)));
}

void Player::Play()
{
    m_impl->player.play();
}

void Player::Pause()
{
    m_impl->player.pause();
}

void Player::Stop()
{
    m_impl->player.stop();
    m_impl->player.setPosition(0);
}

PlayerStatus Player::Status() const
{
    {
        std::lock_guard guard(m_impl->shared->mutex);
        if (m_impl->shared->failedSerial != 0 &&
            m_impl->shared->failedSerial == m_impl->shared->serial.load())
            return PlayerStatus::Failed;
    }
    switch (m_impl->player.mediaStatus()) {
    case QMediaPlayer::NoMedia:
        return PlayerStatus::NoMedia;
    case QMediaPlayer::LoadingMedia:
        return PlayerStatus::Loading;
    case QMediaPlayer::InvalidMedia:
        return PlayerStatus::Failed;
    default:
        return PlayerStatus::Ready;
    }
}

PlayerPlayback Player::Playback() const
{
    switch (m_impl->player.playbackState()) {
    case QMediaPlayer::PlayingState:
        return PlayerPlayback::Playing;
    case QMediaPlayer::PausedState:
        return PlayerPlayback::Paused;
    default:
        return PlayerPlayback::Stopped;
    }
}

std::u16string Player::ErrorText() const
{
    QString text;
    {
        std::lock_guard guard(m_impl->shared->mutex);
        text = m_impl->shared->errorText;
    }
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

std::int64_t Player::Duration() const
{
    return m_impl->player.duration();
}

std::int64_t Player::Position() const
{
    return m_impl->player.position();
}

void Player::SetPosition(std::int64_t milliseconds)
{
    m_impl->player.setPosition(milliseconds);
}

bool Player::HasAudio() const
{
    return m_impl->player.hasAudio();
}

bool Player::HasVideo() const
{
    return m_impl->player.hasVideo();
}

void Player::SetVolume(int volume)
{
    m_impl->volume = volume;
    if (m_impl->audio)
        m_impl->audio->setVolume(float(volume) / 100.0f);
}

std::unique_ptr<Frame> Player::TakeFrame()
{
    QVideoFrame frame;
    {
        std::lock_guard guard(m_impl->shared->mutex);
        if (!m_impl->shared->frameNew)
            return nullptr;
        m_impl->shared->frameNew = false;
        frame = m_impl->shared->frame;
    }
    QImage image = frame.toImage();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return nullptr;
    image = std::move(image).convertToFormat(QImage::Format_RGB32);
    auto picture = std::make_unique<Frame>(image.width(), image.height());
    if (!picture->Valid())
        return nullptr;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint32_t* target = picture->Bits() + std::size_t(y) * std::size_t(image.width());
        for (int x = 0; x < image.width(); ++x)
            target[x] = row[x] & 0xFFFFFF;
    }
    return picture;
}

} // namespace MediaView::Private
