// Format names: the registered names, and the MIME types that stand for formats at
// the backend (the table in platform/clipboard.h).
#pragma once

#include "platform/clipboard.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::clipboard {

// The name a format was registered under, in the case first given; empty when it
// was not registered.
std::u16string RegisteredName(UINT format);

// The backend's item for a format's block; none for a format that stays within the
// process.
std::optional<ClipboardItem> ToItem(UINT format, std::string_view block);

struct FormatData
{
    UINT format = 0;
    std::string block; // the bytes of the block to make
};

// The format and block an item of the backend stands for; none when it stands for
// none (a name that cannot be registered).
std::optional<FormatData> FromItem(const ClipboardItem& item);

} // namespace platform::clipboard
