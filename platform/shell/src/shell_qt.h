// Text between the shell's UTF-16 strings and Qt's, for the Qt-backed providers.
#pragma once

#include <QString>

#include <string>

namespace platform::shell {

inline QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

inline std::u16string FromQString(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

} // namespace platform::shell
