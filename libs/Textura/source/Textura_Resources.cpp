/*
 * Loads strings and raw data from module resources, reads a text out of a file's version record
 * and names a locale's language. The exported loaders are thin: text ones go through
 * LoadResourceString, data ones through LoadResourceBytes, and both hand failures to
 * RaiseLoadError. The _Dbg forms differ only in passing a Caller, which selects the descriptive
 * error and makes a missing data resource raise in every case. The thread's last error is shared
 * state, so it is set to 0 right before the platform calls whose failure is read from it.
 */
#include "Textura_Resources.h"

#include <Faulter_Errors.h>

#include <platform/locale.h>
#include <platform/syserror.h>
#include <platform/version.h>

#include <algorithm>
#include <vector>

namespace Textura {
namespace {

// RaiseLoadError must pass its arguments in this order: name, number, system message, file, line.
// Identifier 301 prints as 0x0000012d.
constexpr const char* kResourceError =
    "Could not load resource with identifier %s (0x%08lx).\r\n%s\r\nFile=%s\r\nLine=%d";

// Where the descriptive error names the resource; null for the plain forms.
struct Caller
{
    // Borrowed pointers, either of which may be null; RaiseLoadError prints null as an empty text.
    const char* idName;
    const char* file;
    int line;
};

// The thread's last error, or 1814 when the platform named none.
std::uint32_t LastErrorOrNotFound()
{
    const std::uint32_t code = platform::GetLastError();
    return code ? code : platform::err::ResourceNameNotFound;
}

// Never returns, so the loaders need no return after it. They pass a nonzero code: either it was
// tested first or a zero was already replaced.
[[noreturn]] void RaiseLoadError(std::uint32_t code, std::uint32_t id, const Caller* caller)
{
    if (!caller) {
        Faulter::CheckSysError(code);
        Faulter::ThrowSysError(code); // CheckSysError raises every code but 0
    }
    char message[Faulter::kMessageBufferSize];
    Faulter::GetSysMessage(message, Faulter::kMessageBufferSize, code);
    Faulter::ThrowSysError(code, kResourceError, caller->idName ? caller->idName : "", id, message,
                           caller->file ? caller->file : "", caller->line);
}

template <class T>
int LoadText(HMODULE module, unsigned id, T* buffer)
{
    // Decided at compile time: the branch not taken is not instantiated, so each call sees only
    // the character type it accepts. The room is counted in characters and equals the size of the
    // caller's buffer.
    if constexpr (sizeof(T) == 1)
        return platform::LoadStringA(module, id, buffer, kResourceStringRoom);
    else
        return platform::LoadString(module, id, buffer, kResourceStringRoom);
}

template <class T>
StringT<T> LoadResourceString(HMODULE module, unsigned id, const Caller* caller)
{
    std::vector<T> buffer(kResourceStringRoom);
    // Without this reset, a code left by some earlier call could be reported as the reason for
    // this failure.
    platform::SetLastError(0);
    const int length = LoadText(module, id, buffer.data());
    // A length of 0 is a failure too, so an empty string resource raises instead of returning an
    // empty text.
    if (length <= 0)
        RaiseLoadError(LastErrorOrNotFound(), id, caller);
    return StringT<T>(buffer.data(), length);
}

// Returns the resource's bytes as a string that may hold zeros. A resource of size 0 gives an
// empty result without an error.
StringT<char> LoadResourceBytes(HMODULE module, std::uint32_t type, std::uint32_t name, const Caller* caller)
{
    platform::SetLastError(0);
    const platform::HRSRC found = platform::FindResource(module, name, type);
    if (!found) {
        const std::uint32_t code = platform::GetLastError();
        if (caller)
            RaiseLoadError(code ? code : platform::err::ResourceNameNotFound, name, caller);
        // The plain form raises only when the platform gave a reason; not found without a code is
        // an empty result, which the caller cannot tell from a resource of size 0.
        if (code)
            RaiseLoadError(code, name, nullptr);
        return {};
    }
    const std::uint32_t size = platform::SizeofResource(module, found);
    if (size == 0)
        return {};
    platform::SetLastError(0);
    const platform::HGLOBAL loaded = platform::LoadResource(module, found);
    if (!loaded)
        RaiseLoadError(LastErrorOrNotFound(), name, caller);
    const char* bytes = static_cast<const char*>(platform::LockResource(loaded));
    std::uint32_t kept = size;
    // String blocks lose their trailing zero bytes, but one byte is kept even if all are zero: 41
    // 00 00 00 shrinks from 4 to 1. Other types keep their full size.
    if (type == platform::RT_STRING)
        while (kept > 1 && bytes[kept - 1] == '\0')
            --kept;
    // Tested before the cast to int below, so the length passed on cannot exceed what the string
    // type allows.
    if (kept > static_cast<std::uint32_t>(StringT<char>::kMaxLength))
        throw std::bad_alloc();
    return StringT<char>(bytes, static_cast<int>(kept));
}

} // namespace

StringT<char> GetMessage(Faulter::ExceptionInfoPtr info)
{
    StringT<char> message;
    // A null info and a message without length both give an empty string.
    if (!info)
        return message;
    const int length = info->GetMessageLength();
    if (length <= 0)
        return message;
    message.Alloc(length);
    info->GetMessage(message.str(), length + 1); // the NUL lands on the terminator slot
    return message;
}

StringT<char> _LoadResStrA(unsigned id)
{
    return LoadResourceString<char>(nullptr, id, nullptr);
}
StringT<char16_t> _LoadResStrW(unsigned id)
{
    return LoadResourceString<char16_t>(nullptr, id, nullptr);
}
StringT<char> _LoadResStrFromModuleA(HMODULE module, unsigned id)
{
    return LoadResourceString<char>(module, id, nullptr);
}
StringT<char16_t> _LoadResStrFromModuleW(HMODULE module, unsigned id)
{
    return LoadResourceString<char16_t>(module, id, nullptr);
}
StringT<char> _DbgLoadResStrA(unsigned id, const char* idName, const char* file, int line)
{
    const Caller caller{idName, file, line};
    return LoadResourceString<char>(nullptr, id, &caller);
}
StringT<char16_t> _DbgLoadResStrW(unsigned id, const char* idName, const char* file, int line)
{
    const Caller caller{idName, file, line};
    return LoadResourceString<char16_t>(nullptr, id, &caller);
}
StringT<char> _DbgLoadResStrFromModuleA(HMODULE module, unsigned id, const char* idName, const char* file,
                                        int line)
{
    const Caller caller{idName, file, line};
    return LoadResourceString<char>(module, id, &caller);
}
StringT<char16_t> _DbgLoadResStrFromModuleW(HMODULE module, unsigned id, const char* idName, const char* file,
                                            int line)
{
    const Caller caller{idName, file, line};
    return LoadResourceString<char16_t>(module, id, &caller);
}

StringT<char> _LoadResData(unsigned id)
{
    return LoadResourceBytes(nullptr, platform::RT_RCDATA, id, nullptr);
}
StringT<char> _LoadResDataFromModule(HMODULE module, unsigned id)
{
    return LoadResourceBytes(module, platform::RT_RCDATA, id, nullptr);
}
StringT<char> _LoadResEx(HMODULE module, std::uint32_t type, std::uint32_t name)
{
    return LoadResourceBytes(module, type, name, nullptr);
}
StringT<char> _DbgLoadResData(unsigned id, const char* idName, const char* file, int line)
{
    const Caller caller{idName, file, line};
    return LoadResourceBytes(nullptr, platform::RT_RCDATA, id, &caller);
}
StringT<char> _DbgLoadResDataFromModule(HMODULE module, unsigned id, const char* idName, const char* file,
                                        int line)
{
    const Caller caller{idName, file, line};
    return LoadResourceBytes(module, platform::RT_RCDATA, id, &caller);
}
StringT<char> _DbgLoadResEx(HMODULE module, std::uint32_t type, std::uint32_t name, const char* idName,
                            const char* file, int line)
{
    const Caller caller{idName, file, line};
    return LoadResourceBytes(module, type, name, &caller);
}

// Returns true only with a non-empty value. The value is cleared first, so every failure path
// leaves it empty instead of holding an old text.
bool LoadVersionStringFromFile(const StringT<char>& fileName, const StringT<char>& key, StringT<char>& value)
{
    value.Empty();
    const StringT<char16_t> file(fileName);
    if (file.IsEmpty())
        return false;
    std::uint32_t handle = 0;
    const std::uint32_t size = platform::GetFileVersionInfoSize(file.c_str(), &handle);
    if (size == 0)
        return false;
    std::vector<unsigned char> record(size);
    if (!platform::GetFileVersionInfo(file.c_str(), handle, size, record.data()))
        return false;
    const void* translation = nullptr;
    std::uint32_t translationLength = 0;
    // The four bytes read below must be there; only the first translation entry is used, even if
    // the record lists more.
    if (!platform::VerQueryValue(record.data(), u"\\VarFileInfo\\Translation", &translation,
                                 &translationLength) ||
        translationLength < 4)
        return false;
    // The entry holds the language in its low and the code page in its high half;
    // the block is named by the language's four digits, then the code page's.
    const auto* entry = static_cast<const unsigned char*>(translation);
    // Put together byte by byte, low byte first. Bytes 09 04 B0 04 give language 0x0409 and code
    // page 0x04B0, hence the block "\StringFileInfo\040904B0\".
    const unsigned language = entry[0] | entry[1] << 8;
    const unsigned codePage = entry[2] | entry[3] << 8;
    const StringT<char16_t> path =
        StringT<char16_t>::_Format(u"\\StringFileInfo\\%04X%04X\\", language, codePage) +
        StringT<char16_t>(key);
    const void* text = nullptr;
    std::uint32_t textLength = 0;
    // The text points into the record, so it is copied out while the record lives. Its length
    // counts the terminator, which is left off: a length of 1 gives an empty value and the result
    // false.
    if (platform::VerQueryValue(record.data(), path.c_str(), &text, &textLength) && text && textLength > 0)
        value = StringT<char>(static_cast<const char16_t*>(text), static_cast<int>(textLength - 1));
    return !value.IsEmpty();
}

StringT<char16_t> GetLocalizedLanguageName(LCID localeId)
{
    // The first call only asks for the size, terminator included. A locale it cannot answer for
    // gives an empty name, while a failure of the second call raises.
    const int size = platform::GetLocaleInfoW(localeId, platform::LOCALE_SLANGUAGE, nullptr, 0);
    if (size <= 0)
        return {};
    std::vector<char16_t> buffer(static_cast<std::size_t>(size));
    platform::SetLastError(0);
    const int written = platform::GetLocaleInfoW(localeId, platform::LOCALE_SLANGUAGE, buffer.data(), size);
    if (written <= 0)
        Faulter::CheckSysError(LastErrorOrNotFound());
    return StringT<char16_t>(buffer.data(), written - 1); // without the terminator
}

// The answer is fixed, with no platform query, so a branch taken on true never runs.
bool Win95Compat()
{
    return false;
}

} // namespace Textura
