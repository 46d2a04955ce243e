#include "Paneler_WinClipboard.h"

#include <Faulter_Errors.h>

#include <platform/syserror.h>

namespace Paneler {
namespace {

template <class T>
constexpr UINT TextFormat()
{
    return sizeof(T) == 1 ? platform::CF_TEXT : platform::CF_UNICODETEXT;
}

// The clipboard's block of a format, lent while the clipboard stays open.
GlobalMemory Borrowed(UINT format)
{
    return GlobalMemory(platform::GetClipboardData(format), false);
}

} // namespace

WinClipboard::WinClipboard()
{
    if (!platform::OpenClipboard(nullptr))
        Faulter::CheckSysError(platform::GetLastError());
}

WinClipboard::~WinClipboard()
{
    platform::CloseClipboard();
}

void WinClipboard::Empty()
{
    if (!platform::EmptyClipboard())
        Faulter::CheckSysError(platform::GetLastError());
}

void WinClipboard::AddContent(const GlobalMemory& memory, UINT format)
{
    if (memory.IsEmpty())
        return;
    GlobalMemory copy;
    copy.Copy(memory);
    HandOver_(copy, format);
}

void WinClipboard::SetContent(const GlobalMemory& memory, UINT format)
{
    Empty();
    AddContent(memory, format);
}

bool WinClipboard::GetContent(GlobalMemory& memory, UINT& format) const
{
    if (platform::CountClipboardFormats() == 0) {
        memory.Empty();
        format = 0;
        return false;
    }
    format = GetFormat();
    memory.Copy(Borrowed(format));
    return true;
}

bool WinClipboard::GetContent(UINT format, GlobalMemory& memory) const
{
    if (!HasFormat(format)) {
        memory.Empty();
        return false;
    }
    memory.Copy(Borrowed(format));
    return true;
}

Textura::StringT<char> WinClipboard::GetTextA() const
{
    Textura::StringT<char> text;
    GetTextT(text);
    return text;
}

Textura::StringT<char16_t> WinClipboard::GetTextW() const
{
    Textura::StringT<char16_t> text;
    GetTextT(text);
    return text;
}

UINT WinClipboard::GetFormat() const
{
    const UINT format = platform::EnumClipboardFormats(0);
    if (format == 0)
        Faulter::CheckSysError(platform::GetLastError()); // code 0: the clipboard holds none
    return format;
}

template <class T>
void WinClipboard::AddContentT(const Textura::LightStringT<T>& text, UINT format)
{
    GlobalMemory block;
    block.Copy(kClipboardBlockFlags, text);
    HandOver_(block, format);
}

template <class T>
void WinClipboard::SetContentT(const Textura::LightStringT<T>& text, UINT format)
{
    Empty();
    AddContentT(text, format);
}

template <class T>
bool WinClipboard::GetContentT(UINT format, Textura::StringT<T>& text) const
{
    if (!HasFormat(format)) {
        text.Empty();
        return false;
    }
    Borrowed(format).CopyTo(text);
    return true;
}

template <class T>
void WinClipboard::SetTextT(const Textura::LightStringT<T>& text)
{
    SetContentT(text, TextFormat<T>());
}

template <class T>
bool WinClipboard::GetTextT(Textura::StringT<T>& text) const
{
    return GetContentT(TextFormat<T>(), text);
}

template void WinClipboard::AddContentT<char>(const Textura::LightStringT<char>&, UINT);
template void WinClipboard::AddContentT<char16_t>(const Textura::LightStringT<char16_t>&, UINT);
template void WinClipboard::SetContentT<char>(const Textura::LightStringT<char>&, UINT);
template void WinClipboard::SetContentT<char16_t>(const Textura::LightStringT<char16_t>&, UINT);
template bool WinClipboard::GetContentT<char>(UINT, Textura::StringT<char>&) const;
template bool WinClipboard::GetContentT<char16_t>(UINT, Textura::StringT<char16_t>&) const;
template void WinClipboard::SetTextT<char>(const Textura::LightStringT<char>&);
template void WinClipboard::SetTextT<char16_t>(const Textura::LightStringT<char16_t>&);
template bool WinClipboard::GetTextT<char>(Textura::StringT<char>&) const;
template bool WinClipboard::GetTextT<char16_t>(Textura::StringT<char16_t>&) const;

void WinClipboard::HandOver_(GlobalMemory& block, UINT format)
{
    if (block.IsEmpty())
        return;
    if (!platform::SetClipboardData(format, block.Handle())) {
        const std::uint32_t code = platform::GetLastError();
        block.Empty();
        Faulter::CheckSysError(code);
        return;
    }
    block.Release_(); // the clipboard's now: never freed here
}

} // namespace Paneler
