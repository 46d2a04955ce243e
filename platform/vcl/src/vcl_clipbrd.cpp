// The clipboard object: nested opens over platform/clipboard, text in both forms,
// blocks, and bitmaps as packed DIBs.
#include "platform/vcl/vcl_clipbrd.h"
#include "platform/vcl/vcl_application.h"

#include "platform/vcl/vcl_bitmap.h"
#include "platform/vcl/vcl_utilwindow.h"
#include "vcl_resources.h"

#include <platform/codepage.h>
#include <platform/globalmem.h>
#include <platform/resources.h>

#include <cstring>
#include <string>

namespace Vcl {

namespace Private {
namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_CANNOT_OPEN_CLIPBOARD, u"Zwischenablage kann nicht ge\u00F6ffnet werden", u"Cannot open clipboard"},
    {IDS_UNSUPPORTED_CLIPBOARD, u"Nicht unterst\u00FCtztes Zwischenablageformat",
     u"Unsupported clipboard format"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Private

namespace {

// Opens the clipboard for the length of a scope.
class OpenScope
{
public:
    explicit OpenScope(TClipboard& clipboard) : m_clipboard(clipboard) { m_clipboard.Open(); }
    ~OpenScope() { m_clipboard.Close(); }
    OpenScope(const OpenScope&) = delete;
    OpenScope& operator=(const OpenScope&) = delete;

private:
    TClipboard& m_clipboard;
};

// The bytes of a block, empty for none.
std::string BlockBytes(platform::HGLOBAL block)
{
    std::string bytes;
    if (!block)
        return bytes;
    const std::size_t size = platform::GlobalSize(block);
    if (const void* data = platform::GlobalLock(block)) {
        bytes.assign(static_cast<const char*>(data), size);
        platform::GlobalUnlock(block);
    }
    return bytes;
}

// Text up to its first zero unit.
template <class Char>
std::basic_string<Char> TextOf(const std::string& bytes)
{
    std::basic_string<Char> text(bytes.size() / sizeof(Char), Char(0));
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(Char));
    if (const auto zero = text.find(Char(0)); zero != text.npos)
        text.resize(zero);
    return text;
}

// The bitmap file's header before a packed DIB: "BM", the file's size, two reserved
// words and the offset of the pixels, which follow the info header, the colour masks
// of a BI_BITFIELDS info header of 40 bytes, and the colour table.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kBiBitfields = 3;

template <class T>
T ReadLe(const std::string& bytes, std::size_t at)
{
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

std::string FileOfDib(const std::string& dib)
{
    std::string file(kFileHeaderSize, '\0');
    std::uint32_t offset = kFileHeaderSize;
    if (dib.size() >= 40) {
        const auto headerSize = ReadLe<std::uint32_t>(dib, 0);
        const auto bitCount = ReadLe<std::uint16_t>(dib, 14);
        const auto compression = ReadLe<std::uint32_t>(dib, 16);
        std::uint32_t colours = ReadLe<std::uint32_t>(dib, 32);
        if (colours == 0 && bitCount <= 8)
            colours = 1u << bitCount;
        const std::uint64_t pixels = std::uint64_t(kFileHeaderSize) + headerSize +
                                     (compression == kBiBitfields && headerSize == 40 ? 12 : 0) +
                                     std::uint64_t(colours) * 4;
        // A header that points past the block stays so: the bitmap's reader refuses it.
        offset = std::uint32_t(std::min<std::uint64_t>(pixels, 0xFFFFFFFF));
    }
    const auto size = std::uint32_t(kFileHeaderSize + dib.size());
    file[0] = 'B';
    file[1] = 'M';
    std::memcpy(file.data() + 2, &size, 4);
    std::memcpy(file.data() + 10, &offset, 4);
    return file + dib;
}

} // namespace

TClipboard::TClipboard() = default;

TClipboard::~TClipboard()
{
    while (m_openCount > 0)
        Close();
    DeallocateHWnd(m_window);
}

TClass TClipboard::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TClipboard", &TPersistent::ClassInfo};
    return &kClass;
}

TClass TClipboard::ClassType() const
{
    return ClassInfo();
}

void TClipboard::WndProc_(TMessage& message)
{
    message.Result = platform::DefWindowProcW(m_window, message.Msg, message.WParam, message.LParam);
}

void TClipboard::Open()
{
    if (m_openCount == 0) {
        // The application's hidden window once there is an application, else one of
        // the object's own.
        platform::HWND window = Private::ApplicationWindow_();
        if (!window) {
            if (!m_window)
                m_window = AllocateHWnd(TWndMethod(this, &TClipboard::WndProc_));
            window = m_window;
        }
        if (!platform::OpenClipboard(window))
            Private::ErrRes<Exception>(Private::IDS_CANNOT_OPEN_CLIPBOARD);
        m_emptied = false;
    }
    ++m_openCount;
}

void TClipboard::Close()
{
    if (m_openCount == 0)
        return;
    if (--m_openCount == 0)
        platform::CloseClipboard();
}

void TClipboard::Clear()
{
    OpenScope open(*this);
    platform::EmptyClipboard();
}

void TClipboard::Adding_()
{
    if (m_openCount > 0 && !m_emptied) {
        Clear();
        m_emptied = true;
    }
}

void TClipboard::PutBlock_(UINT format, const void* data, std::size_t size)
{
    const platform::HGLOBAL block = platform::GlobalAlloc(platform::GMEM_MOVEABLE, size);
    if (!block)
        Private::ErrRes<EOutOfResources>(Private::IDS_OUT_OF_RESOURCES);
    std::memcpy(platform::GlobalLock(block), data, size);
    platform::GlobalUnlock(block);
    try {
        SetAsHandle(format, block);
    } catch (...) {
        platform::GlobalFree(block);
        throw;
    }
}

AnsiString TClipboard::AsText()
{
    OpenScope open(*this);
    if (platform::IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        const std::u16string text = TextOf<char16_t>(BlockBytes(platform::GetClipboardData(CF_UNICODETEXT)));
        return AnsiString(platform::Encode(1252, text).c_str());
    }
    return AnsiString(TextOf<char>(BlockBytes(platform::GetClipboardData(CF_TEXT))).c_str());
}

void TClipboard::SetAsText(const AnsiString& text)
{
    SetTextBuf(text.c_str());
}

void TClipboard::SetTextBuf(const char* text)
{
    const std::string narrow = text ? text : "";
    const std::u16string wide = platform::Decode(1252, narrow);
    OpenScope open(*this);
    Adding_();
    PutBlock_(CF_TEXT, narrow.c_str(), narrow.size() + 1);
    PutBlock_(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
}

int TClipboard::GetTextBuf(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    const AnsiString text = AsText();
    const int length = std::min(int(text.Length()), size - 1);
    if (length > 0)
        std::memcpy(buffer, text.c_str(), std::size_t(length));
    buffer[length] = '\0';
    return length;
}

bool TClipboard::HasFormat(UINT format)
{
    return platform::IsClipboardFormatAvailable(format);
}

platform::HGLOBAL TClipboard::GetAsHandle(UINT format)
{
    OpenScope open(*this);
    return platform::GetClipboardData(format);
}

void TClipboard::SetAsHandle(UINT format, platform::HGLOBAL block)
{
    OpenScope open(*this);
    Adding_();
    if (!platform::SetClipboardData(format, block))
        Private::ErrRes<EOutOfResources>(Private::IDS_OUT_OF_RESOURCES);
}

void TClipboard::Assign(TPersistent* source)
{
    TBitmap* bitmap = dynamic_cast<TBitmap*>(source);
    if (auto* picture = dynamic_cast<TPicture*>(source))
        bitmap = dynamic_cast<TBitmap*>(picture->Graphic());
    if (!source) {
        Clear();
    } else if (bitmap) {
        TMemoryStream stream;
        bitmap->SaveToStream(&stream);
        OpenScope open(*this);
        Adding_();
        if (stream.Size() > std::int64_t(kFileHeaderSize))
            PutBlock_(CF_DIB, static_cast<const char*>(stream.Memory()) + kFileHeaderSize,
                      std::size_t(stream.Size()) - kFileHeaderSize);
    } else {
        TPersistent::Assign(source);
    }
}

void TClipboard::AssignTo(TPersistent* dest)
{
    auto* picture = dynamic_cast<TPicture*>(dest);
    TBitmap* bitmap = picture ? picture->Bitmap() : dynamic_cast<TBitmap*>(dest);
    if (!bitmap) {
        TPersistent::AssignTo(dest);
        return;
    }
    std::string dib;
    {
        OpenScope open(*this);
        dib = BlockBytes(platform::GetClipboardData(CF_DIB));
    }
    if (dib.empty())
        Private::ErrRes<EInvalidGraphic>(Private::IDS_UNSUPPORTED_CLIPBOARD);
    const std::string file = FileOfDib(dib);
    TMemoryStream stream;
    stream.Write(file.data(), std::int32_t(file.size()));
    stream.SetPosition(0);
    bitmap->LoadFromStream(&stream);
}

int TClipboard::FormatCount()
{
    return platform::CountClipboardFormats();
}

UINT TClipboard::Formats(int index)
{
    OpenScope open(*this);
    UINT format = 0;
    for (int i = 0; i <= index; ++i) {
        format = platform::EnumClipboardFormats(format);
        if (format == 0)
            break;
    }
    if (format == 0 || index < 0)
        Private::ErrRes<EListError>(Private::IDS_LIST_INDEX_ERROR, index);
    return format;
}

TClipboard* Clipboard()
{
    static TClipboard* clipboard = CreateOwned<TClipboard>().release(); // lives as long as the process
    return clipboard;
}

UINT RegisterClipboardFormat(const AnsiString& name)
{
    return platform::RegisterClipboardFormatA(name.c_str());
}

} // namespace Vcl
