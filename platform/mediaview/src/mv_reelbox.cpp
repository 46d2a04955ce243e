// TReelbox: the states, the notices from the player and the painting.
#include "platform/mediaview/reelbox.h"

#include "mv_frames.h"
#include "mv_modules.h"

#include <platform/codepage.h>
#include <platform/gdi.h>
#include <platform/resources.h>
#include <platform/vcl/vcl_exceptions.h>
#include <platform/vcl/vcl_utilwindow.h>
#include <platform/winuser.h>

#include <Textura_Resources.h>

#include <algorithm>

namespace MediaView {

using namespace Vcl;

namespace {

// The bar: kBarHeight at the bottom; the play/pause and stop buttons kButton wide
// from its left, the position from kTrackLeft to kTrackRight before its right end.
constexpr int kBarHeight = 26;
constexpr int kButton = 26;
// Comes to 58. In a control 320 wide the track runs from 58 to 314, which is 256 pixels; Paint and
// MouseDown both reckon with these constants and must agree.
constexpr int kTrackLeft = 2 * kButton + 6;
constexpr int kTrackRight = 6;

constexpr unsigned kIdsMediaUnavailable = 111;
constexpr platform::ResourceString kStrings[] = {
    {kIdsMediaUnavailable, u"Die Medienkomponente ist nicht verf\u00FCgbar",
     u"The media component is not available"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

// A message of its own name: a handle of a window gone and made anew for another
// use never mistakes it for one of its own.
::UINT NoticeMessage()
{
    // The system gives the same number for the same name, so asking once is enough.
    static const ::UINT message = platform::RegisterWindowMessageW(u"KelmarMediaViewNotice");
    return message;
}

// The right and bottom edges are not painted, so a box from 9 to 12 is 3 pixels wide. ColorToRGB
// turns system colours such as clBtnFace into real ones, and the brush lives for this one call.
void Fill(platform::HDC dc, const TRect& r, TColor colour)
{
    const platform::RECT box{r.left, r.top, r.right, r.bottom};
    const platform::HBRUSH brush = platform::CreateSolidBrush(platform::COLORREF(ColorToRGB(colour)));
    platform::FillRect(dc, &box, brush);
    platform::DeleteObject(brush);
}

} // namespace

TReelbox::TReelbox(TComponent* owner) : TCustomControl(owner)
{
    // The same value as Color's Default in ClassInfo(). VCL streaming leaves out a property that
    // equals its default, so the two must change together.
    SetColor(clBlack);
    SetBounds(Left(), Top(), 320, 240);
}

TReelbox::~TReelbox() = default;

TClass TReelbox::ClassInfo()
{
    using C = TReelbox;
    static constexpr TPropInfo kProperties[] = {
        ControlProps::Align,
        ControlProps::Anchors,
        {"AutoStart", &kBooleanTypeInfo, Read<&C::AutoStart>, Write<&C::SetAutoStart>, Default(true)},
        {"Color", &kTColorTypeInfo, Read<&TControl::Color>, Write<&TControl::SetColor>, Default(clBlack)},
        ControlProps::Constraints,
        {"FileName", &kWideStringTypeInfo, Read<&C::FileName>, Write<&C::SetFileName>},
        {"ShowControls", &kBooleanTypeInfo, Read<&C::ShowControls>, Write<&C::SetShowControls>,
         Default(true)},
        ControlProps::Visible,
        {"Volume", &kIntegerTypeInfo, Read<&C::Volume>, Write<&C::SetVolume>, Default(100)},
        {"OnError", &kTNotifyEventTypeInfo, Read<&C::OnError>, Write<&C::OnError>},
        {"OnStateChange", &kTNotifyEventTypeInfo, Read<&C::OnStateChange>, Write<&C::OnStateChange>},
    };
    static constexpr TClassInfo kClass = {
        "TReelbox", &TCustomControl::ClassInfo, &ComponentFactory<TReelbox>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TReelbox::ClassType() const
{
    return ClassInfo();
}

// The player goes before the windows: it stops, and no notice is posted after it;
// one already posted finds its window gone or its serial stale.
void TReelbox::Destroy()
{
    m_player.reset();
    m_frame.reset();
    DeallocateHWnd(m_notify);
    m_notify = nullptr;
    TCustomControl::Destroy();
}

// Makes the player at first use. When that fails the window stays and m_player stays null, so the
// next call tries again.
Private::Player& TReelbox::Player_()
{
    if (!m_player) {
        if (!m_notify)
            m_notify = AllocateHWnd(TWndMethod(this, &TReelbox::Notified_));
        // QtMultimedia is loaded here, at the first file, not at the program's start:
        // without it (or without its backend) only this control fails.
        const platform::HWND window = m_notify;
        // The callback captures the window and the message number, not this, because it runs in
        // the player's threads too. It only queues the serial as WParam and the notice as LParam,
        // which Notified_ unpacks in the window's own thread.
        const ::UINT message = NoticeMessage();
        m_player =
            Private::CreatePlayer([window, message](std::uintptr_t serial, Private::PlayerNotice notice) {
                platform::PostMessageW(window, message, serial, static_cast<platform::LPARAM>(notice));
            });
        if (!m_player)
            throw EOSError(Textura::_LoadResStrFromModuleA(PLATFORM_THIS_MODULE(), kIdsMediaUnavailable));
        // Hands over a volume that was set while there was no player.
        m_player->SetVolume(m_volume);
    }
    return *m_player;
}

// Assigning the name already set is not skipped: it opens the file afresh, which is also the way
// out of rbsError.
void TReelbox::SetFileName(const WideString& value)
{
    // The player first: without a backend nothing here changes.
    if (!value.IsEmpty())
        Player_();
    // Stopping comes before the new serial, so notices caused by it still carry the old one and
    // Notified_ drops them.
    if (m_player && (m_state == rbsPlaying || m_state == rbsPaused))
        m_player->Stop();
    m_fileName = value;
    m_lastError = AnsiString();
    m_frame.reset();
    // Makes every notice still in the queue stale: with one waiting under serial 4 and the file
    // now 5, Notified_ ignores it.
    ++m_serial;
    if (value.IsEmpty()) {
        if (m_player)
            m_player->Open(std::string(), m_serial);
        SetState_(rbsClosed);
    } else {
        // Follow_ does nothing in rbsClosed or rbsError, so the state has to leave them before a
        // notice can count. OnStateChange runs here, before the player has the new file.
        SetState_(rbsOpening);
        Private::Player& player = *m_player;
        player.Open(platform::ToUtf8(std::u16string_view(value.c_str(), std::size_t(value.Length()))),
                    m_serial);
        // A failure found at once is still raised from the loop, as a later one is.
        platform::PostMessageW(m_notify, NoticeMessage(), m_serial,
                               static_cast<platform::LPARAM>(Private::PlayerNotice::Changed));
        // There is no wait for loading: the request is made at once, and the state turns to
        // rbsPlaying only when a notice leads Follow_ to see it.
        if (m_autoStart)
            player.Play();
    }
    if (HandleAllocated())
        Invalidate();
}

void TReelbox::SetShowControls(bool value)
{
    if (m_showControls == value)
        return;
    m_showControls = value;
    if (HandleAllocated())
        Invalidate();
}

void TReelbox::SetVolume(int value)
{
    // 150 becomes 100 and -5 becomes 0. Without a player the value is kept for Player_ to pass on.
    m_volume = std::clamp(value, 0, 100);
    if (m_player)
        m_player->SetVolume(m_volume);
}

// Only asks the player. m_state changes later, in Follow_, so it still has its old value when this
// returns. The same holds for Pause and Stop.
void TReelbox::Play()
{
    if (m_player && m_state != rbsClosed && m_state != rbsError)
        m_player->Play();
}

void TReelbox::Pause()
{
    // Needs rbsPlaying, so a call while the file is still opening has no effect.
    if (m_player && m_state == rbsPlaying)
        m_player->Pause();
}

void TReelbox::Stop()
{
    if (m_player && m_state != rbsClosed)
        m_player->Stop();
}

std::int64_t TReelbox::Duration() const
{
    // In milliseconds, and 0 while no file is open, so callers must check before dividing by it.
    return m_player && m_state != rbsClosed ? m_player->Duration() : 0;
}

std::int64_t TReelbox::Position() const
{
    return m_player && m_state != rbsClosed ? m_player->Position() : 0;
}

void TReelbox::SetPosition(std::int64_t value)
{
    // A negative position becomes 0; the upper end is left to the player.
    if (m_player && m_state != rbsClosed && m_state != rbsError)
        m_player->SetPosition(std::max<std::int64_t>(value, 0));
}

bool TReelbox::HasVideo() const
{
    return m_player && m_state != rbsClosed && m_player->HasVideo();
}

bool TReelbox::HasAudio() const
{
    return m_player && m_state != rbsClosed && m_player->HasAudio();
}

void TReelbox::SetState_(TReelboxState state)
{
    // Follow_ runs for every Changed notice, many of which alter nothing here; this keeps
    // OnStateChange to real changes. The state is stored before the event, so a handler reads the
    // new one.
    if (state == m_state)
        return;
    m_state = state;
    if (OnStateChange)
        OnStateChange(this);
}

// Reads the player's present condition rather than anything in the notice, so several notices in a
// row, or a late one, lead to the same state. An error stays until SetFileName sets another state.
void TReelbox::Follow_()
{
    if (!m_player || m_state == rbsError || m_state == rbsClosed)
        return;
    switch (m_player->Status()) {
    case Private::PlayerStatus::Failed: {
        const std::u16string text = m_player->ErrorText();
        // Set before either event, as both handlers may read it; OnStateChange comes first, then
        // OnError. The fixed text serves a failure for which the player has no words.
        m_lastError =
            text.empty() ? AnsiString("The file could not be played") : AnsiString(WideString(text.c_str()));
        SetState_(rbsError);
        if (OnError)
            OnError(this);
        return;
    }
    case Private::PlayerStatus::NoMedia:
    case Private::PlayerStatus::Loading:
        return; // still opening
    case Private::PlayerStatus::Ready:
        break;
    }
    switch (m_player->Playback()) {
    case Private::PlayerPlayback::Playing:
        SetState_(rbsPlaying);
        break;
    case Private::PlayerPlayback::Paused:
        SetState_(rbsPaused);
        break;
    case Private::PlayerPlayback::Stopped:
        // Reached by a file that is loaded but not started, as well as by one stopped or played to
        // its end.
        SetState_(rbsStopped);
        break;
    }
}

void TReelbox::Notified_(TMessage& message)
{
    // The notification window receives ordinary messages too, and these need the default handling.
    if (message.Msg != NoticeMessage()) {
        message.Result = platform::DefWindowProcW(m_notify, message.Msg, message.WParam, message.LParam);
        return;
    }
    message.Result = 0;
    if (std::uintptr_t(message.WParam) != m_serial || ComponentState().Contains(csDestroying))
        return; // about a file no longer here
    switch (static_cast<Private::PlayerNotice>(message.LParam)) {
    case Private::PlayerNotice::Changed:
        Follow_();
        break;
    case Private::PlayerNotice::VideoFrame:
        if (m_player) {
            std::unique_ptr<Private::Frame> frame;
            // TakeFrame calls this once it knows the picture's size. A frame that could not be
            // made gives null, TakeFrame then answers false, and the picture shown before stays.
            const bool taken = m_player->TakeFrame([&frame](int width, int height) -> std::uint32_t* {
                frame = std::make_unique<Private::Frame>(width, height);
                return frame->Valid() ? frame->Bits() : nullptr;
            });
            if (taken)
                m_frame = std::move(frame);
        }
        break;
    // Nothing to fetch: the repaint below asks Position() itself when it draws the track.
    case Private::PlayerNotice::Position:
        break;
    }
    if (HandleAllocated())
        Invalidate();
}

TRect TReelbox::VideoRect_()
{
    TRect area = ClientRect();
    // In a control lower than the bar the area becomes empty instead of negative.
    if (m_showControls)
        area.bottom = std::max(area.top, area.bottom - kBarHeight);
    if (!m_frame)
        return TRect{area.left, area.top, area.left, area.top};
    const int aw = area.right - area.left, ah = area.bottom - area.top;
    const int fw = m_frame->Width(), fh = m_frame->Height();
    // Scaled to fit, keeping the frame's proportions, centred.
    int w = aw, h = int(std::int64_t(fh) * aw / std::max(fw, 1));
    if (h > ah) {
        h = ah;
        w = int(std::int64_t(fw) * ah / std::max(fh, 1));
    }
    const int x = area.left + (aw - w) / 2, y = area.top + (ah - h) / 2;
    return TRect{x, y, x + w, y + h};
}

// Paint: Color everywhere above the bar, the frame scaled into VideoRect_; the bar
// in clBtnFace with a play triangle (or two pause bars) and a stop square in
// clBtnText, the position's track a clBtnShadow line with a clHighlight part up to
// the position.
void TReelbox::Paint()
{
    const platform::HDC dc = Canvas()->Handle();
    const TRect client = ClientRect();
    // The order matters: the background covers the whole client area, and the picture and then the
    // bar are painted over it.
    Fill(dc, client, Color());
    if (m_frame) {
        const TRect r = VideoRect_();
        m_frame->DrawScaled(dc, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    if (!m_showControls)
        return;
    const TRect bar{client.left, client.bottom - kBarHeight, client.right, client.bottom};
    Fill(dc, bar, clBtnFace);
    const int cy = bar.top + kBarHeight / 2;
    if (m_state == rbsPlaying) {
        Fill(dc, TRect{9, cy - 6, 12, cy + 6}, clBtnText);
        Fill(dc, TRect{15, cy - 6, 18, cy + 6}, clBtnText);
    } else {
        // The triangle is built from upright strips one pixel wide. i / 2 runs from 0 to 5: the
        // strip at x = 9 is 12 high, and the last, at x = 14, is 2 high.
        for (int i = 0; i < 12; ++i)
            Fill(dc, TRect{9 + i / 2, cy - 6 + i / 2, 10 + i / 2, cy + 6 - i / 2}, clBtnText);
    }
    Fill(dc, TRect{kButton + 8, cy - 5, kButton + 18, cy + 5}, clBtnText);
    // In a control too narrow for a track, right equals left and nothing is drawn.
    const int left = kTrackLeft, right = std::max(left, client.right - kTrackRight);
    Fill(dc, TRect{left, cy - 1, right, cy + 1}, clBtnShadow);
    const std::int64_t duration = Duration();
    // Also guards the division while the length is unknown. With a track from 58 to 314, a
    // position of 15,000 in 60,000 gives 64 pixels, so the highlight ends at 122. The clamp keeps
    // it on the track when the position runs past the duration.
    if (duration > 0) {
        const int at =
            left + int(std::clamp<std::int64_t>(Position(), 0, duration) * (right - left) / duration);
        Fill(dc, TRect{left, cy - 1, at, cy + 1}, clHighlight);
    }
}

void TReelbox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    // The inherited call above has run by now, so clicks on the picture or with other buttons
    // still get the ordinary handling.
    if (button != mbLeft || !m_showControls || y < ClientHeight() - kBarHeight)
        return;
    if (x < kButton) {
        if (m_state == rbsPlaying)
            Pause();
        else
            Play();
    } else if (x < 2 * kButton) {
        Stop();
    } else if (x >= kTrackLeft) {
        // The reverse of Paint's reckoning: with a track 256 wide, a click at x = 186 is 128 along
        // and seeks to half the duration. min() makes a click in the right margin count as the
        // end.
        const int width = ClientWidth() - kTrackRight - kTrackLeft;
        if (width > 0)
            SetPosition(Duration() * std::min(x - kTrackLeft, width) / width);
    }
}

} // namespace MediaView
