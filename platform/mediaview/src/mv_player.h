// The media player behind TReelbox: QtMultimedia kept behind this seam, in a module of
// its own (libplatform_mediaview_media.so, mv_player.cpp) that the control loads at its
// first file (mv_modules.h), so that a program without QtMultimedia still starts and
// only the media control fails, with an error, when it is used.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace MediaView::Private {

// What a notice is about; it comes with the serial of the file it is about.
enum class PlayerNotice : std::intptr_t
{
    Changed = 1, // status, playback state, error, duration or tracks
    Position = 2,
    VideoFrame = 3
};

// Called from QtMultimedia's threads as well: it may only post the notice to the
// control's notification window, so that those threads never call into the control.
using PlayerNotify = std::function<void(std::uintptr_t serial, PlayerNotice notice)>;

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
    // Stops and closes; no notice is given after it.
    virtual ~Player() = default;

    // The local file (UTF-8 path) for `serial`; an empty path closes.
    virtual void Open(const std::string& path, std::uintptr_t serial) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;

    virtual PlayerStatus Status() const = 0;
    virtual PlayerPlayback Playback() const = 0;
    virtual std::u16string ErrorText() const = 0;
    virtual std::int64_t Duration() const = 0;
    virtual std::int64_t Position() const = 0;
    virtual void SetPosition(std::int64_t milliseconds) = 0;
    virtual bool HasAudio() const = 0;
    virtual bool HasVideo() const = 0;
    // 0 ... 100; kept for an audio output made later.
    virtual void SetVolume(int volume) = 0;
    // The newest video frame since the last call, copied into the pixels `picture`
    // gives for its size (width * height 0x00RRGGBB, top row first, packed); false
    // when no frame came or `picture` gave none.
    virtual bool TakeFrame(const std::function<std::uint32_t*(int width, int height)>& picture) = 0;
};

} // namespace MediaView::Private

// The module's one entry point, looked up by this name: a new player over QtMultimedia,
// which the caller owns, giving its notices to `notify`; null when QtMultimedia cannot
// play here (the backend QT_MEDIA_BACKEND names, else FFmpeg's, has no plugin, or Qt
// answers that it is not available). Sets QT_MEDIA_BACKEND to "ffmpeg" unless the
// environment names a backend.
extern "C" MediaView::Private::Player* KelmarMediaViewPlayer(const MediaView::Private::PlayerNotify& notify);
