// Formats as MIME types at the backend (the table in platform/clipboard.h).
#include "formats.h"

#include "platform/codepage.h"

#include <cstring>

namespace platform::clipboard {
namespace {

// These constants are compared with the output of Normalised, so they must stay lower case and
// without blanks.
constexpr std::string_view kUtf8Text = "text/plain;charset=utf-8";
constexpr std::string_view kPlainText = "text/plain";
constexpr std::string_view kAnsiText = "text/plain;charset=windows-1252";
// Ends with the opening quote of the name; ToItem adds the closing one.
constexpr std::string_view kWindowsName = "application/x-qt-windows-mime;value=\"";

// Lower case and without blanks, as MIME types compare.
std::string Normalised(std::string_view mimeType)
{
    std::string out;
    for (const char c : mimeType) {
        if (c == ' ' || c == '\t')
            continue;
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

// The UTF-16 units of a wide text block up to its first zero.
std::u16string WideText(std::string_view block)
{
    // An odd last byte is dropped: 5 bytes give 2 units.
    std::u16string text(block.size() / 2, u'\0');
    std::memcpy(text.data(), block.data(), text.size() * 2);
    // Without a zero, find gives npos and the whole text is kept.
    return text.substr(0, text.find(u'\0'));
}

std::string WideBlock(std::u16string_view text)
{
    // The extra unit stays zero and ends the text: 5 characters make 12 bytes.
    std::string block((text.size() + 1) * 2, '\0');
    std::memcpy(block.data(), text.data(), text.size() * 2);
    return block;
}

// Gives the format with an empty block, which FromItem fills.
std::optional<FormatData> Registered(std::string_view utf8Name)
{
    const UINT format = RegisterClipboardFormatW(FromUtf8(utf8Name).c_str());
    if (format == 0)
        return std::nullopt;
    return FormatData{format, {}};
}

} // namespace

std::optional<ClipboardItem> ToItem(UINT format, std::string_view block)
{
    if (format == CF_UNICODETEXT)
        return ClipboardItem{std::string(kUtf8Text), ToUtf8(WideText(block))};
    // The bytes are passed on unconverted, cut at the first zero or whole if there is none.
    if (format == CF_TEXT)
        return ClipboardItem{std::string(kAnsiText), std::string(block.substr(0, block.find('\0')))};
    const std::u16string name = RegisteredName(format);
    if (name.empty())
        return std::nullopt;
    const std::string utf8Name = ToUtf8(name);
    std::string mimeType = utf8Name;
    // A name with a slash already is a MIME type, such as text/html; others are wrapped as a
    // quoted value.
    if (utf8Name.find('/') == std::string::npos)
        mimeType = std::string(kWindowsName) + utf8Name + "\"";
    return ClipboardItem{std::move(mimeType), std::string(block)};
}

std::optional<FormatData> FromItem(const ClipboardItem& item)
{
    const std::string type = Normalised(item.mimeType);
    if (type == kUtf8Text || type == kPlainText)
        return FormatData{CF_UNICODETEXT, WideBlock(FromUtf8(item.data))};
    // Puts back the terminator that ToItem cuts off.
    if (type == kAnsiText)
        return FormatData{CF_TEXT, item.data + '\0'};
    std::optional<FormatData> data;
    // The size check rules out a type that is just the prefix, whose last quote is the opening
    // one.
    if (type.starts_with(kWindowsName) && type.size() > kWindowsName.size() && type.back() == '"') {
        // The name keeps its case: take it from the type as given.
        const std::size_t open = item.mimeType.find('"');
        const std::size_t close = item.mimeType.rfind('"');
        data = Registered(std::string_view(item.mimeType).substr(open + 1, close - open - 1));
    } else {
        // Other types are registered under their full text as given, so ToItem can return the same
        // type.
        data = Registered(item.mimeType);
    }
    if (data)
        data->block = item.data;
    return data;
}

} // namespace platform::clipboard
