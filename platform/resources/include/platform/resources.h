// Module handles, compiled-in string tables and data resources, and the lookups of
// the Windows resource functions over them.
//
// A library keeps its texts and data in one of its source files and registers them
// for its own module when it is loaded:
//
//     namespace {
//     constexpr platform::ResourceString kStrings[] = {
//         {1001, u"Schlüssel %s nicht gefunden.", u"Key %s not found."},
//     };
//     constexpr unsigned char kSchema[] = {...};
//     constexpr platform::ResourceData kData[] = {{101, platform::RT_RCDATA, kSchema, sizeof kSchema}};
//     const platform::ResourceRegistration kResources(kStrings, kData, platform::kLangIdGerman);
//     } // namespace
//
// and finds them again through its module handle, PLATFORM_THIS_MODULE().
//
// Language: every string-table entry has a German and an English text. Which one
// a lookup gives is the system's setting for the running program: the REG_SZ value
// named by the executable's full path under "Software\Borland\Locales" in
// HKEY_CURRENT_USER (or, when that key does not exist, HKEY_LOCAL_MACHINE): "DEU"
// German, "ENU" English (ignoring case); anything else, or nothing, gives the
// table's own default language. A language the process chose for itself
// (SetProcessResourceLanguage) goes before the setting. Data resources have no
// language.
//
// Failures return 0 or null and set the thread's last error: 1813 when the module
// has no resources of the type asked for (or is no module with resources), 1814
// when the id is missing, 1815 for a language other than German, English or
// neutral.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct HMODULE__;
using HMODULE = HMODULE__*; // a loaded module's base address; null: the executable
struct HRSRC__;
using HRSRC = HRSRC__*;
// The one global-memory handle of the platform (platform/globalmem.h declares it the
// same way): a loaded resource is handed out as one, as on Windows.
struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;

inline constexpr std::uint32_t RT_STRING = 6;
inline constexpr std::uint32_t RT_RCDATA = 10;
inline constexpr std::uint32_t RT_VERSION = 16;

inline constexpr std::uint16_t kLangIdNeutral = 0x0000;
inline constexpr std::uint16_t kLangIdGerman = 0x0407;
inline constexpr std::uint16_t kLangIdEnglish = 0x0409;

struct ResourceString
{
    std::uint32_t id;
    const char16_t* german;
    const char16_t* english;
};

struct ResourceData
{
    std::uint32_t id;
    std::uint32_t type; // RT_RCDATA or a type of the library's own
    const void* bytes;
    std::size_t size;
    // A named resource (found by FindResourceByName, ignoring case); its id is then
    // not looked up.
    const char16_t* name = nullptr;
};

// Registers a string table and data resources for the module this object lives
// in, for as long as it lives (construct it as a namespace-scope constant of the
// library). The arrays must outlive it. An id registered twice for one module
// keeps its first entry.
class ResourceRegistration
{
public:
    template <std::size_t N, std::size_t M>
    ResourceRegistration(const ResourceString (&strings)[N], const ResourceData (&data)[M],
                         std::uint16_t defaultLanguage)
        : ResourceRegistration(strings, N, data, M, defaultLanguage)
    {}
    template <std::size_t N>
    ResourceRegistration(const ResourceString (&strings)[N], std::uint16_t defaultLanguage)
        : ResourceRegistration(strings, N, nullptr, 0, defaultLanguage)
    {}
    ResourceRegistration(const ResourceString* strings, std::size_t stringCount, const ResourceData* data,
                         std::size_t dataCount, std::uint16_t defaultLanguage);
    ~ResourceRegistration();
    ResourceRegistration(const ResourceRegistration&) = delete;
    ResourceRegistration& operator=(const ResourceRegistration&) = delete;
};

// The module (executable or shared library) that holds `address`; null when none does.
HMODULE ModuleFromAddress(const void* address);

// The executable's module (what a null HMODULE stands for).
HMODULE ExecutableModule();

// Libraries loaded by name. A stand-in that plays a Windows library registers its
// name (say "Riched20.dll") with the module it lives in, as a namespace-scope
// constant of its own:
//
//     const platform::ModuleRegistration kModule(u"Riched20.dll", PLATFORM_THIS_MODULE(), OnLoad, OnFree);
//
// LoadLibraryExW finds a registered name ignoring case and any folder before it (a
// name without extension gets ".dll") and counts the load; `load` runs at the first
// load, `free` when the last FreeLibrary takes the count to 0; a later load runs
// `load` again. Both run without the table's lock held, on the calling thread. An
// unknown name gives null and error 126; FreeLibrary of a handle that is not
// loaded gives false and error 6. GetModuleHandleW answers a loaded module without
// counting (null: the executable).
class ModuleRegistration
{
public:
    ModuleRegistration(const char16_t* name, HMODULE module, void (*load)(), void (*free)());
    ~ModuleRegistration();
    ModuleRegistration(const ModuleRegistration&) = delete;
    ModuleRegistration& operator=(const ModuleRegistration&) = delete;

private:
    const char16_t* m_name;
};

HMODULE LoadLibraryExW(const char16_t* name, void* file, std::uint32_t flags);
HMODULE LoadLibraryW(const char16_t* name);
int FreeLibrary(HMODULE module); // Windows BOOL
HMODULE GetModuleHandleW(const char16_t* name);

// The module's full file name, Windows-style: at most size - 1 units and a
// terminator; the length without it is returned. When the name does not fit, it is
// cut, the size returned and the last error set to 122. 0 on failure (126 for an
// address that is no module).
std::uint32_t GetModuleFileName(HMODULE module, char16_t* buffer, std::uint32_t size);
std::u16string ModuleFileName(HMODULE module); // empty on failure

// The language that string lookups of the module use now (see above): German or
// English; neutral for a module without string table and without a setting.
std::uint16_t ResourceLanguage(HMODULE module);

// The language this process chose for its lookups, consulted before the system's
// setting: German or English, or neutral to leave it to the setting again. Every
// later lookup of every module on every thread follows it. False (last error 1815)
// for another language.
bool SetProcessResourceLanguage(std::uint16_t language);
std::uint16_t ProcessResourceLanguage();
// The process's language, else the setting's; neutral when neither names one.
std::uint16_t ActiveResourceLanguage();
// Writes the system's setting for the running program in HKEY_CURRENT_USER ("DEU"
// or "ENU"), read by the next start. False with the last error when the language is
// neither (1815) or the registry refused.
bool SaveResourceLanguageSetting(std::uint16_t language);

// The text of `id` in the current language. bufferMax > 0: copies at most
// bufferMax - 1 units and a terminator and returns the count copied; bufferMax 0:
// stores a pointer to the read-only text in *(const char16_t**)buffer and returns
// its length. 0 when the id is missing or its text is empty.
int LoadString(HMODULE module, std::uint32_t id, char16_t* buffer, int bufferMax);
// The same in the ANSI code page (Windows-1252); bufferMax must be > 0.
int LoadStringA(HMODULE module, std::uint32_t id, char* buffer, int bufferMax);
// LoadString in a given language (German, English, or neutral for the current one).
int LoadStringLang(HMODULE module, std::uint32_t id, std::uint16_t language, char16_t* buffer, int bufferMax);

// Finds a resource: for RT_STRING, `name` is a block number (id / 16 + 1) and the
// resource is the block of those 16 texts in the Windows layout (per text a 16-bit
// length and its UTF-16LE units, no terminators), in the current language.
HRSRC FindResource(HMODULE module, std::uint32_t name, std::uint32_t type);
HRSRC FindResourceEx(HMODULE module, std::uint32_t type, std::uint32_t name, std::uint16_t language);
// A data resource registered by name (ASCII letters compared ignoring case).
HRSRC FindResourceByName(HMODULE module, const char16_t* name, std::uint32_t type);
std::uint32_t SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL resource);

namespace detail {
// One per translation unit: its address lies in the module that unit is linked into.
[[maybe_unused]] static const char kModuleAnchor = 0;
} // namespace detail

} // namespace platform

// The module of the code that expands this: the shared library or executable.
#define PLATFORM_THIS_MODULE() (::platform::ModuleFromAddress(&::platform::detail::kModuleAnchor))
