// The media player behind TReelbox: QtMultimedia kept behind this seam. Everything
// Qt reports reaches the control only as a message posted to its notification
// window, so that QtMultimedia's threads never call into the control.
#pragma once

#include <platform/winuser.h>

#include <cstdint>
#include <memory>
#include <string>

namespace MediaView::Private {

class Frame;

// The lParam of a posted notice; the wParam is the serial of the file it is about.
enum class PlayerNotice : std::intptr_t
{
    Changed = 1, // status, playback state, error, duration or tracks
    Position = 2,
    VideoFrame = 3
};

enum class PlayerStatus
{
    NoMedia,
    Loading,
    Ready, // loaded: see PlaybackState
    Failed
};

enum class PlayerPlayback
{
    Stopped,
    Playing,
    Paused
};

class Player
{
public:
    // Notices go to `window` as `message`. Sets QT_MEDIA_BACKEND to "ffmpeg" unless the
    // environment names a backend, before the first player is made.
    Player(platform::HWND window, ::UINT message);
    // Stops and closes; no notice is posted after it.
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // False when the backend QT_MEDIA_BACKEND names (else FFmpeg's) has no plugin
    // here: Qt 6.4 ends the process at the first player when it is missing, so this
    // is asked first.
    static bool BackendPresent();
    // False when QtMultimedia answers that it cannot play here.
    bool Available() const;
    // The local file (UTF-8 path) for `serial`; an empty path closes.
    void Open(const std::string& path, std::uintptr_t serial);
    void Play();
    void Pause();
    void Stop();

    PlayerStatus Status() const;
    PlayerPlayback Playback() const;
    std::u16string ErrorText() const;
    std::int64_t Duration() const;
    std::int64_t Position() const;
    void SetPosition(std::int64_t milliseconds);
    bool HasAudio() const;
    bool HasVideo() const;
    // 0 ... 100; kept for an audio output made later.
    void SetVolume(int volume);
    // The newest video frame since the last call, as a picture; null when none came.
    std::unique_ptr<Frame> TakeFrame();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace MediaView::Private
