// Texts from outside the code: string-table entries and data resources of a module
// (platform/resources.h), texts of a file's version record, the localized name of a
// language, and the message of an error information.
//
// A library keeps its string table in one of its sources (platform::ResourceString
// rows with German and English texts, registered for its own module) and loads its
// texts through its module handle, PLATFORM_THIS_MODULE(); the TEXTURA_RES_STR
// macros do that with the identifier's name and the caller's position for the
// error text. The language is the system's setting for the running program (the
// registry's locale extension "DEU" or "ENU"; anything else gives the table's own
// default language). No file is ever loaded for a translation: both languages are
// compiled in.
//
// Errors: a missing string raises its system error (1814 when the platform names
// none); the _Dbg forms raise
//   "Could not load resource with identifier <name> (0x<id>).\r\n<system text>\r\nFile=<file>\r\nLine=<line>"
// without a code.
#pragma once

#include "Textura_String.h"

#include <Faulter_ExceptionInfo.h>

#include <platform/resources.h>

#include <cstdint>

namespace Textura {

using platform::HMODULE;

// The room for one string-table entry: a text has at most 4,095 characters; a
// longer one is cut there.
inline constexpr int kResourceStringRoom = 4096;

// GetMessageLength() characters of the information's message; empty for an empty
// reference.
StringT<char> GetMessage(Faulter::ExceptionInfoPtr info);

// The text of `id` in the module's string table (a null module: the executable).
// The narrow forms are in the ANSI code page.
StringT<char> _LoadResStrA(unsigned id);
StringT<char16_t> _LoadResStrW(unsigned id);
StringT<char> _LoadResStrFromModuleA(HMODULE module, unsigned id);
StringT<char16_t> _LoadResStrFromModuleW(HMODULE module, unsigned id);
StringT<char> _DbgLoadResStrA(unsigned id, const char* idName, const char* file, int line);
StringT<char16_t> _DbgLoadResStrW(unsigned id, const char* idName, const char* file, int line);
StringT<char> _DbgLoadResStrFromModuleA(HMODULE module, unsigned id, const char* idName, const char* file,
                                        int line);
StringT<char16_t> _DbgLoadResStrFromModuleW(HMODULE module, unsigned id, const char* idName, const char* file,
                                            int line);

// The raw bytes of a resource; data resources have no language and come back
// whole. A resource the module lacks raises its system error, unless the platform
// reports no code: then the result is empty (as it is for a resource of size 0).
// For RT_STRING blocks (name: id / 16 + 1) trailing NUL bytes are dropped, one byte
// always staying.
StringT<char> _LoadResData(unsigned id);
StringT<char> _LoadResDataFromModule(HMODULE module, unsigned id);
StringT<char> _LoadResEx(HMODULE module, std::uint32_t type, std::uint32_t name);
StringT<char> _DbgLoadResData(unsigned id, const char* idName, const char* file, int line);
StringT<char> _DbgLoadResDataFromModule(HMODULE module, unsigned id, const char* idName, const char* file,
                                        int line);
StringT<char> _DbgLoadResEx(HMODULE module, std::uint32_t type, std::uint32_t name, const char* idName,
                            const char* file, int line);

// The text `key` ("ProductVersion", "FileVersion" ...) of the file's version record
// through its first translation. fileName is in the ANSI code page, value comes
// back in it. True exactly when value is not empty; value is emptied first.
bool LoadVersionStringFromFile(const StringT<char>& fileName, const StringT<char>& key, StringT<char>& value);

// The name of the locale's language in the user's language ("Deutsch
// (Deutschland)" or "German (Germany)" for 0x0407); empty for an unknown locale.
StringT<char16_t> GetLocalizedLanguageName(LCID localeId);

// Always false.
bool Win95Compat();

} // namespace Textura

// A string of the calling library's own table, raising the descriptive error when
// it is missing.
#define TEXTURA_RES_STR_A(id)                                                                                \
    ::Textura::_DbgLoadResStrFromModuleA(PLATFORM_THIS_MODULE(), (id), #id, __FILE__, __LINE__)
#define TEXTURA_RES_STR_W(id)                                                                                \
    ::Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), (id), #id, __FILE__, __LINE__)
