#include "platform/messagebox.h"

#include "platform/codepage.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

// Text for the terminal: UTF-8 with Windows line ends made Unix ones.
std::string ForTerminal(const char16_t* text)
{
    std::string out = ToUtf8(text ? std::u16string_view(text) : std::u16string_view());
    std::string::size_type at = 0;
    while ((at = out.find("\r\n", at)) != std::string::npos)
        out.erase(at, 1);
    return out;
}

int DefaultMessageBox(void*, const char16_t* text, const char16_t* caption, std::uint32_t style)
{
    std::string line = ForTerminal(caption);
    if (!line.empty())
        line += ": ";
    line += ForTerminal(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return DefaultMessageBoxAnswer(style);
}

void DefaultDebugOutput(const char16_t* text)
{
    const char* on = std::getenv("KELMAR_DEBUG_OUTPUT");
    if (!on || !*on)
        return;
    const std::string line = ForTerminal(text);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::atomic<MessageBoxHook> g_messageBox{&DefaultMessageBox};
std::atomic<DebugOutputHook> g_debugOutput{&DefaultDebugOutput};

template <class Hook>
Hook Exchange(std::atomic<Hook>& slot, Hook hook, Hook fallback)
{
    Hook previous = slot.exchange(hook ? hook : fallback);
    return previous == fallback ? nullptr : previous;
}

} // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    return Exchange(g_messageBox, hook, &DefaultMessageBox);
}

DebugOutputHook SetDebugOutputHook(DebugOutputHook hook)
{
    return Exchange(g_debugOutput, hook, &DefaultDebugOutput);
}

int DefaultMessageBoxAnswer(std::uint32_t style)
{
    static constexpr int kButtons[][3] = {
        {IDOK, 0, 0},                       // MB_OK
        {IDOK, IDCANCEL, 0},                // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                   // MB_YESNO
        {IDRETRY, IDCANCEL, 0},             // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, // MB_CANCELTRYCONTINUE
    };
    const std::uint32_t type = style & MB_TYPEMASK;
    if (type >= sizeof kButtons / sizeof kButtons[0])
        return IDOK;
    const std::uint32_t index = (style & MB_DEFMASK) >> 8;
    const int* buttons = kButtons[type];
    return index < 3 && buttons[index] != 0 ? buttons[index] : buttons[0];
}

int MessageBox(void* owner, const char16_t* text, const char16_t* caption, std::uint32_t style)
{
    return g_messageBox.load()(owner, text ? text : u"", caption ? caption : u"", style);
}

int MessageBoxA(void* owner, const char* text, const char* caption, std::uint32_t style)
{
    const std::u16string wideText = Decode(kCpAcp, text ? text : "");
    const std::u16string wideCaption = Decode(kCpAcp, caption ? caption : "");
    return MessageBox(owner, wideText.c_str(), wideCaption.c_str(), style);
}

void OutputDebugString(const char16_t* text)
{
    g_debugOutput.load()(text ? text : u"");
}

bool IsDebugOutputOn()
{
    if (g_debugOutput.load() != &DefaultDebugOutput)
        return true;
    const char* on = std::getenv("KELMAR_DEBUG_OUTPUT");
    return on && *on;
}

void OutputDebugStringA(const char* text)
{
    const std::u16string wide = Decode(kCpAcp, text ? text : "");
    OutputDebugString(wide.c_str());
}

} // namespace platform
