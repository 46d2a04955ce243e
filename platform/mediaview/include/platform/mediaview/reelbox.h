// TReelbox: a windowed control that plays an audio or video file.
//
// Setting FileName opens the local file (the empty name closes it) and, with
// AutoStart, plays it; a file that plays is stopped first. The video is drawn scaled
// to fit, centred, on Color (clBlack) above the bar of ShowControls: 26 pixels at the
// bottom with play/pause and stop buttons and the position. Sound needs a sound
// device; without one a file still opens and Play enters rbsPlaying.
//
// States and errors come from the player as messages posted to the control's own
// hidden window and are raised on the user-interface thread: OnStateChange once per
// change, OnError with LastError. An error is final for its file: the state stays
// rbsError until the next FileName. Nothing here raises for a file that does not
// play. QtMultimedia is loaded at the first file (a module beside the library): where
// it cannot be, or has no backend here, that file raises EOSError "The media component
// is not available", the control stays closed and the next file tries again.
//
// Threads: the user-interface thread only.
#pragma once

#include <platform/vcl/controls.h>

#include <cstdint>
#include <memory>

namespace MediaView {

namespace Private {
class Frame;
class Player;
} // namespace Private

enum class TReelboxState
{
    rbsClosed,
    rbsOpening,
    rbsStopped,
    rbsPlaying,
    rbsPaused,
    rbsError
};
using enum TReelboxState;

class TReelbox : public Vcl::TCustomControl
{
public:
    explicit TReelbox(Vcl::TComponent* owner);
    ~TReelbox() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // ---- published ----
    const Vcl::WideString& FileName() const noexcept { return m_fileName; }
    void SetFileName(const Vcl::WideString& value);
    bool AutoStart() const noexcept { return m_autoStart; }
    void SetAutoStart(bool value) { m_autoStart = value; }
    bool ShowControls() const noexcept { return m_showControls; }
    void SetShowControls(bool value);
    // 0 ... 100.
    int Volume() const noexcept { return m_volume; }
    void SetVolume(int value);
    Vcl::TNotifyEvent OnStateChange;
    Vcl::TNotifyEvent OnError;

    void Play();
    void Pause();
    // Stops and rewinds to 0; nothing while closed.
    void Stop();
    TReelboxState State() const noexcept { return m_state; }
    // Milliseconds.
    std::int64_t Duration() const;
    std::int64_t Position() const;
    void SetPosition(std::int64_t value);
    bool HasVideo() const;
    bool HasAudio() const;
    // The last error's text; empty when none.
    const Vcl::AnsiString& LastError() const noexcept { return m_lastError; }

protected:
    void Paint() override;
    void MouseDown(Vcl::TMouseButton button, Vcl::TShiftState shift, int x, int y) override;
    void Destroy() override;

private:
    Private::Player& Player_();
    void Notified_(Vcl::TMessage& message);
    // The state the player's status gives (an error stays).
    void Follow_();
    void SetState_(TReelboxState state);
    Vcl::TRect VideoRect_();

    std::unique_ptr<Private::Player> m_player; // made at the first file
    std::unique_ptr<Private::Frame> m_frame;
    platform::HWND m_notify = nullptr;
    Vcl::WideString m_fileName;
    Vcl::AnsiString m_lastError;
    std::uintptr_t m_serial = 0;
    TReelboxState m_state = rbsClosed;
    int m_volume = 100;
    bool m_autoStart = true;
    bool m_showControls = true;
};

} // namespace MediaView
