// The forms' test driver: a test works a form as a user would. It finds controls by
// name paths, sends input through SendInput (so that every message a person's input
// causes comes in order), runs the application's loop until it is idle, answers the
// modal forms, message boxes, file dialogs and folder browsers met on the way from
// one queue of prepared answers, and reads back texts, properties and pixels.
//
// One driver per test, made on the user-interface thread once the Qt application,
// Application and Screen exist. Every misuse and every surprise fails the test
// through GoogleTest (a non-fatal failure whose text names the form and control and
// ends with the dump of the active form); the driver raises nothing into the code
// under test and goes on with a stand-in value, so a failing script ends instead of
// crashing or hanging.
//
// The one-pump rule holds: the driver's waits are steps of the application's own
// loop (ProcessMessage, then its idle work without WaitMessage); it never runs a Qt
// event loop of its own and never sleeps.
//
// Threads: the user-interface thread only.
#pragma once

#include <platform/messagebox.h>
#include <platform/registry_testing.h>
#include <platform/shell.h>
#include <platform/vcl/controls.h>
#include <platform/vcl/forms.h>
#include <platform/winuser.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vcl::Testing {

// A message box as the driver's hook saw it.
struct RecordedBox
{
    std::u16string text;
    std::u16string caption;
    std::uint32_t style = 0;
    int answer = 0;
};

class FormDriver;
namespace Private {
class DialogAnswers;
}
using Actions = std::function<void(FormDriver& driver)>;

class FormDriver
{
public:
    // Pins English texts, the cursor at the screen's bottom-right corner and the
    // driver's input clock, and installs its message-box and modal hooks.
    FormDriver();
    // Takes the hooks away again; fails the test for every answer left unused.
    ~FormDriver();
    FormDriver(const FormDriver&) = delete;
    FormDriver& operator=(const FormDriver&) = delete;

    // ---- finding ----

    // A root component that is no form of the screen, found by its name first.
    void AddRoot(TComponent* root);
    // The first name is a form of Screen->Forms (or a root), each further name a
    // component owned by the previous one; ASCII case is ignored.
    TComponent& Find(const std::string& path);
    template <class T>
    T& Find(const std::string& path)
    {
        TComponent& found = Find(path);
        if (T* cast = dynamic_cast<T*>(&found))
            return *cast;
        if (&found != placeholder_.get())
            WrongClass_(path, found, T::ClassInfo());
        return *Placeholder_<T>();
    }
    bool Exists(const std::string& path);
    // The path of the control with the focus ("" without one).
    std::string FocusedPath();
    std::string ActiveFormName();

    // ---- input (each call runs the loop until idle afterwards) ----

    // Points in the control's client coordinates (a graphic control's own); without
    // a point, the control's centre.
    void Click(const std::string& path, std::optional<TPoint> point = {}, TMouseButton button = mbLeft,
               TShiftState shift = {});
    void DoubleClick(const std::string& path, std::optional<TPoint> point = {});
    void RightClick(const std::string& path, std::optional<TPoint> point = {});
    void MoveTo(const std::string& path, std::optional<TPoint> point = {});
    // A button held down at the point, and let go.
    void Press(const std::string& path, std::optional<TPoint> point = {}, TMouseButton button = mbLeft);
    void Release(const std::string& path, std::optional<TPoint> point = {}, TMouseButton button = mbLeft);
    // Press, `steps` moves in equal steps with a loop run after each, release.
    void Drag(const std::string& fromPath, std::optional<TPoint> fromPoint, const std::string& toPath,
              std::optional<TPoint> toPoint, int steps = 8);
    void Wheel(const std::string& path, int delta);
    // Types into the focus window: a character of the keyboard layout as its key with
    // the shift it needs, others as KEYEVENTF_UNICODE input.
    void TypeText(const std::u16string& text);
    void TypeText(const std::string& utf8);
    // "Ctrl+Shift+Home": the modifiers pressed first and let go last. Keys are named
    // Tab, Enter, Esc, Space, Back, Del, Ins, Home, End, PgUp, PgDn, Left, Right, Up,
    // Down, Ctrl, Shift, Alt, F1 to F12, a letter or digit, or OEM_1 to OEM_7 and
    // OEM_102 (the punctuation keys by their virtual keys, as the layout types them),
    // or Multiply (the numeric keypad's *).
    void PressKeys(const std::string& keys);
    void Tab() { PressKeys("Tab"); }
    void ShiftTab() { PressKeys("Shift+Tab"); }
    void Enter() { PressKeys("Enter"); }
    void Escape() { PressKeys("Esc"); }
    // SetFocus of the control and a loop run, for a test that is not about the mouse.
    void Focus(const std::string& path);

    // ---- the loop ----

    // The loop's steps until nothing is due now and the idle work says done; a timer
    // whose tick lies ahead does not count.
    void RunUntilIdle(int timeoutMs = 5000);
    // Pumps until the time is up (for timers).
    void RunFor(int milliseconds);
    // Pumps until `predicate` holds.
    void RunUntil(const std::function<bool()>& predicate, int timeoutMs, const std::string& what);

    // ---- answers (first in, first out) ----

    // When a form's ShowModal has begun its loop: `name` (the form's name or class
    // name) must match, and the actions run inside that loop.
    void AnswerNextModal(const std::string& name, Actions actions);
    // Sets ModalResult, for a form that is not under test.
    void AnswerModalResult(const std::string& name, TModalResult result);
    // The next message box must say `expectedText` (a part of its text); `answer`
    // must be a button of its style.
    void AnswerMessageBox(const std::string& expectedText, int answer = platform::IDOK);
    // The next file dialog (TOpenDialog, TSaveDialog) chooses `paths` (UTF-8; relative
    // ones lie in the dialog's folder) with the `filterIndex`-th filter (1-based). A
    // choice the dialog refuses, after its message box (the next answer), shows it
    // again, for the answer after that.
    void AnswerFileDialog(const std::vector<std::string>& paths, int filterIndex = 1);
    void CancelFileDialog();
    // The next file dialog's list makes `path` (UTF-8) its current file, then
    // `actions` run while the dialog stays open for the answer after this one.
    void FocusInFileDialog(const std::string& path, Actions actions = {});
    // The next folder browser (SHBrowseForFolderW) goes to `path` (UTF-8) and chooses
    // it; a folder it refuses shows it again, for the next answer.
    void AnswerFolderBrowser(const std::string& path);
    // A kind of answer of its own: a form of `formClass` answered by `actions`.
    void AddAnswerKind(const std::string& formClass, Actions actions);
    const std::vector<RecordedBox>& MessageBoxes() const { return boxes_; }

    // ---- reading back ----

    // Text where the class publishes it, else Caption, else the window text.
    std::string TextOf(const std::string& path);
    std::u16string TextOfW(const std::string& path);
    // A published property as the form files write it.
    std::string PropertyOf(const std::string& path, const std::string& name);
    bool Enabled(const std::string& path);
    bool Visible(const std::string& path);
    bool Showing(const std::string& path);
    // In the parent's client coordinates, and on the screen.
    TRect BoundsOf(const std::string& path);
    TRect ScreenRectOf(const std::string& path);
    // The client area (a graphic control's own rectangle), 0x00RRGGBB, top row first.
    std::vector<std::uint32_t> PixelsOf(const std::string& path);
    std::uint32_t PixelOf(const std::string& path, int x, int y);
    // GetCursor() once the pointer moved there.
    platform::HCURSOR CursorAt(const std::string& path, std::optional<TPoint> point = {});
    // A line per component: path, class, bounds, Visible, Enabled, TabOrder, text.
    std::string DumpForm(TCustomForm* form);

    // The driver's clock: the time of the next input.
    std::uint32_t Now() const { return clock_; }

    // For the driver's sources.
    void Fail_(const std::string& text);
    void TakeModal_(TCustomForm* form);
    int TakeBox_(const char16_t* text, const char16_t* caption, std::uint32_t style);
    // False when the dialog was refused a choice and waits for the next answer.
    bool TakeFileDialog_(platform::FileDialog& dialog);
    bool TakeFolderBrowser_(platform::FolderBrowser& browser);

private:
    struct Answer
    {
        enum Kind
        {
            Modal,
            Box,
            FileDialog,
            FolderBrowser
        } kind;
        std::string name; // the form's name or class, the box's expected text, or the paths
        Actions actions;
        TModalResult result = mrNone;
        int box = 0;
        std::vector<std::u16string> paths; // a file dialog's (none: cancel) or the folder
        int filterIndex = 1;
        bool focusOnly = false; // a file dialog's current file, not yet its answer
    };
    std::string Unused_(const Answer& answer) const;

    template <class T>
    T* Placeholder_()
    {
        return Create<T>(placeholders_.get());
    }
    void WrongClass_(const std::string& path, TComponent& found, TClass expected);
    TComponent* Lookup_(const std::string& path, std::string* failure);
    std::string PathOf_(TComponent* component);
    // The control of the path and its point on the screen, checked as a user would see
    // it ("cannot click …"); false after failing the test.
    bool Aim_(const std::string& path, std::optional<TPoint> point, const char* verb,
              platform::POINT& screen);
    void Mouse_(::DWORD flags, platform::POINT screen, ::DWORD data = 0, std::uint32_t step = 50);
    void Key_(int vk, bool down, char16_t unicode = 0);
    std::uint32_t Tick_(std::uint32_t step = 50);
    void ClickGap_();

    platform::TemporaryRegistry registry_;
    std::uint32_t clock_ = 1000000;
    // The time of the last button press: a new press comes no sooner than 600 ms
    // after it, so that no two clicks count as a double click by accident.
    std::optional<std::uint32_t> lastDown_;
    std::vector<TComponent*> roots_;
    std::deque<Answer> answers_;
    std::vector<RecordedBox> boxes_;
    platform::MessageBoxHook oldBox_ = nullptr;
    TModalLoopHook oldModal_;
    std::unique_ptr<Private::DialogAnswers> dialogs_;
    FormDriver* outer_ = nullptr;
    platform::MSG last_{};
    TOwnedPtr<TComponent> placeholders_;
    TOwnedPtr<TComponent> placeholder_;
};

// ---- scenes ----

// A picture of a scene: 0x00RRGGBB, top row first.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The window (or form) as the X server of the window stand-in's fixture shows it:
// the loop run until idle, then the server's root read (one GetImage) and cut to the
// window's rectangle until two captures in a row are equal (at most 2 s, then the
// last one). Only in a program of kelmar_xvfb_test; without the fixture it fails the
// test ("the xvfb fixture is not running: …").
Picture CaptureScene(FormDriver& driver, platform::HWND window);
Picture CaptureScene(FormDriver& driver, TCustomForm& form);
// The same scene composed without X: the window and its visible descendants, each
// through GetWindowDC and GetDIBits.
Picture OffscreenPicture(platform::HWND window);
// Pixel for pixel; on a difference fails the test with the first differing pixel and
// the count, and writes <name>.actual.png and <name>.diff.png (differing pixels red)
// into the working folder. True when equal.
bool ComparePicture(const Picture& actual, const std::string& expectedPng);

namespace Private {
// Set by the scene programs' main: the fixture's folder and whether its display was
// found.
void SetSceneFixture(const std::string& folder, bool running);
} // namespace Private

} // namespace Vcl::Testing
