// Message boxes and debug output, through process-wide hooks.
//
// The user interface installs a message-box hook when it starts. Without one, a
// message box writes "<caption>: <text>" as UTF-8 to standard error and answers at
// once with the box's default button: it never blocks a process that has no user
// interface. Debug output goes to the debug-output hook; without one it is written
// to standard error only while the environment variable KELMAR_DEBUG_OUTPUT is set
// to a non-empty value, and dropped otherwise.
//
// Styles and answers keep the Windows values.
#pragma once

#include <cstdint>

namespace platform {

// Buttons (the low four bits of the style).
inline constexpr std::uint32_t MB_OK = 0x00000000;
inline constexpr std::uint32_t MB_OKCANCEL = 0x00000001;
inline constexpr std::uint32_t MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr std::uint32_t MB_YESNOCANCEL = 0x00000003;
inline constexpr std::uint32_t MB_YESNO = 0x00000004;
inline constexpr std::uint32_t MB_RETRYCANCEL = 0x00000005;
inline constexpr std::uint32_t MB_CANCELTRYCONTINUE = 0x00000006;
inline constexpr std::uint32_t MB_TYPEMASK = 0x0000000F;
// Icons.
inline constexpr std::uint32_t MB_ICONHAND = 0x00000010;
inline constexpr std::uint32_t MB_ICONERROR = MB_ICONHAND;
inline constexpr std::uint32_t MB_ICONSTOP = MB_ICONHAND;
inline constexpr std::uint32_t MB_ICONQUESTION = 0x00000020;
inline constexpr std::uint32_t MB_ICONEXCLAMATION = 0x00000030;
inline constexpr std::uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr std::uint32_t MB_ICONASTERISK = 0x00000040;
inline constexpr std::uint32_t MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr std::uint32_t MB_ICONMASK = 0x000000F0;
// The default button.
inline constexpr std::uint32_t MB_DEFBUTTON1 = 0x00000000;
inline constexpr std::uint32_t MB_DEFBUTTON2 = 0x00000100;
inline constexpr std::uint32_t MB_DEFBUTTON3 = 0x00000200;
inline constexpr std::uint32_t MB_DEFBUTTON4 = 0x00000300;
inline constexpr std::uint32_t MB_DEFMASK = 0x00000F00;
// Modality and placement.
inline constexpr std::uint32_t MB_APPLMODAL = 0x00000000;
inline constexpr std::uint32_t MB_SYSTEMMODAL = 0x00001000;
inline constexpr std::uint32_t MB_TASKMODAL = 0x00002000;
inline constexpr std::uint32_t MB_SETFOREGROUND = 0x00010000;
inline constexpr std::uint32_t MB_TOPMOST = 0x00040000;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

// `owner` is the owning window of the user interface, or null.
using MessageBoxHook = int (*)(void* owner, const char16_t* text, const char16_t* caption,
                               std::uint32_t style);
using DebugOutputHook = void (*)(const char16_t* text);

// Install a hook (nullptr restores the default) and return the previous one
// (nullptr when it was the default).
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
DebugOutputHook SetDebugOutputHook(DebugOutputHook hook);

// Shows a message box and returns the button chosen. Null texts count as empty.
int MessageBox(void* owner, const char16_t* text, const char16_t* caption, std::uint32_t style);
// The same with narrow text in the ANSI code page (Windows-1252).
int MessageBoxA(void* owner, const char* text, const char* caption, std::uint32_t style);

// The button a box of this style answers with when nobody can choose: its default
// button (MB_DEFBUTTON1 to 4 among the buttons of the style; the first when the
// style has fewer).
int DefaultMessageBoxAnswer(std::uint32_t style);

void OutputDebugString(const char16_t* text);
void OutputDebugStringA(const char* text);
// Whether debug output goes anywhere (a hook is installed, or KELMAR_DEBUG_OUTPUT is
// set), so that callers build costly lines only when someone reads them.
bool IsDebugOutputOn();

} // namespace platform
