// Clipboard formats registered by name.
#include "formats.h"

#include "platform/chartype.h"
#include "platform/codepage.h"
#include "platform/syserror.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t kMaxNameLength = 255;
// 0x10000 - 0xC000 leaves 0x4000, or 16384, numbers.
constexpr std::size_t kMaxFormats = 0x10000 - kFirstRegisteredClipboardFormat;

// Numbers are handed out in order of first registration and never taken back.
struct Names
{
    std::mutex mutex;
    std::unordered_map<std::u16string, UINT> byFolded; // simple case folding
    std::vector<std::u16string> names;                 // by number - 0xC000
};

Names& GetNames()
{
    static Names* names = new Names;
    return *names;
}

} // namespace

UINT RegisterClipboardFormatW(const char16_t* name)
{
    const std::size_t length = Utf16Length(name);
    if (length == 0 || length > kMaxNameLength) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    const std::u16string_view text(name, length);
    std::u16string folded = FoldCase(text);
    Names& names = GetNames();
    std::lock_guard lock(names.mutex);
    // Search and insertion share one lock, so two threads registering the same new name get the
    // same number.
    const auto it = names.byFolded.find(folded);
    if (it != names.byFolded.end())
        return it->second;
    // Tested only after the search, so known names still resolve when the numbers have run out.
    if (names.names.size() == kMaxFormats) {
        SetLastError(err::NotEnoughMemory);
        return 0;
    }
    const UINT format = kFirstRegisteredClipboardFormat + static_cast<UINT>(names.names.size());
    names.names.emplace_back(text);
    names.byFolded.emplace(std::move(folded), format);
    return format;
}

UINT RegisterClipboardFormatA(const char* name)
{
    if (!name) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    // The decoded temporary lives until the call returns, which keeps the c_str() pointer valid.
    return RegisterClipboardFormatW(Decode(kCp1252, name).c_str());
}

int GetClipboardFormatNameW(UINT format, char16_t* buffer, int size)
{
    const std::u16string name = clipboard::RegisteredName(format);
    if (name.empty() || !buffer || size <= 0) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    // One unit is kept for the terminator: "HTML Format" with size 5 gives "HTML" and returns 4.
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(size - 1));
    std::copy_n(name.data(), n, buffer);
    buffer[n] = u'\0';
    return static_cast<int>(n);
}

namespace clipboard {

// Returns a copy, because a registration after the lock is released may move the stored strings.
std::u16string RegisteredName(UINT format)
{
    Names& names = GetNames();
    std::lock_guard lock(names.mutex);
    if (format < kFirstRegisteredClipboardFormat ||
        format - kFirstRegisteredClipboardFormat >= names.names.size())
        return {};
    return names.names[format - kFirstRegisteredClipboardFormat];
}

} // namespace clipboard

} // namespace platform
