// The registered string tables and data resources, by module, and the lookups.
#include "platform/resources.h"
#include "platform/bytes.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "platform/syserror.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// Gives each module its own set of texts and data and answers lookups by id, name or string block.
// A registration's constructor files its arrays under the module it lives in and rebuilds that
// module's indexes; its destructor takes them out again. String lookups first settle the language,
// from the process's choice or else the registry, and then search under the table's mutex. The
// indexes point into the registered arrays instead of copying them, so those must stay in place. A
// resource handle is the address of a ResourceData, which the size and load functions read back.
struct Registration
{
    const ResourceRegistration* owner;
    const ResourceString* strings;
    std::size_t stringCount;
    const ResourceData* data;
    std::size_t dataCount;
    std::uint16_t defaultLanguage;
};

// Carries the default language of the registration the text came from, since one module may hold
// several registrations with different defaults.
struct StringEntry
{
    const ResourceString* text;
    std::uint16_t defaultLanguage;
};

// Changes ASCII letters only, so the result does not depend on a locale: "Schema" becomes
// "SCHEMA", while a letter such as ä stays as it is. Names are stored and searched in this form.
std::u16string UpperName(const char16_t* name)
{
    std::u16string upper(name);
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    return upper;
}

struct Module
{
    std::vector<Registration> registrations; // in registration order
    // Indexes over the registrations; the first registration of an id wins.
    std::unordered_map<std::uint32_t, StringEntry> strings;
    std::map<std::pair<std::uint32_t, std::uint32_t>, const ResourceData*> data;   // (type, id)
    std::map<std::pair<std::uint32_t, std::u16string>, const ResourceData*> named; // (type, upper-case name)
    // String blocks handed out by FindResource, by (language setting, block); they
    // live as long as the module is registered, as a loaded resource does.
    std::map<std::pair<std::uint16_t, std::uint32_t>, std::pair<std::vector<std::uint8_t>, ResourceData>>
        blocks;

    // Rebuilds the three indexes from the registrations still listed. emplace leaves an existing
    // key alone, which is what lets the first registration of an id win; once that registration is
    // gone, a later one's entry for the same id takes its place. Call it with the table's mutex
    // held after each change to the list.
    void Reindex()
    {
        strings.clear();
        data.clear();
        named.clear();
        for (const Registration& r : registrations) {
            for (std::size_t i = 0; i < r.stringCount; ++i)
                strings.emplace(r.strings[i].id, StringEntry{&r.strings[i], r.defaultLanguage});
            for (std::size_t i = 0; i < r.dataCount; ++i) {
                // A named entry goes into the named index only, so its id cannot be found and
                // cannot hide an unnamed entry with the same number.
                if (r.data[i].name)
                    named.emplace(std::make_pair(r.data[i].type, UpperName(r.data[i].name)), &r.data[i]);
                else
                    data.emplace(std::make_pair(r.data[i].type, r.data[i].id), &r.data[i]);
            }
        }
    }
};

class ModuleTable
{
public:
    // The first registration calls this from its constructor, so the table is complete before that
    // registration is and, by the language's rules, is destroyed after it. The registration's
    // destructor can therefore still use the table.
    static ModuleTable& Instance()
    {
        static ModuleTable table;
        return table;
    }

    // Guards the map and everything inside its modules, the string blocks included.
    std::mutex mutex;
    std::map<HMODULE, Module> modules;

    // Needs the mutex. Null module: the executable.
    Module* Find(HMODULE module)
    {
        auto it = modules.find(module ? module : ExecutableModule());
        return it == modules.end() ? nullptr : &it->second;
    }
};

const char16_t* const kLocalesKey = u"Software\\Borland\\Locales";

// The language the system's setting asks for: German, English, or neutral when
// there is no setting or it names another language. The setting is a user-writable
// registry value, so nothing but the two known extensions is taken from it.
std::uint16_t SettingLanguage()
{
    std::u16string executable = ModuleFileName(nullptr);
    if (executable.empty())
        return kLangIdNeutral;
    HKEY key = nullptr;
    // The machine-wide key is tried only when the user's key cannot be opened. A user key that
    // exists but has no value for this executable ends in neutral, without a look at the other
    // one.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kLocalesKey, 0, KEY_READ, &key) != 0 &&
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, kLocalesKey, 0, KEY_READ, &key) != 0)
        return kLangIdNeutral;
    std::uint32_t type = 0;
    // Room for eight UTF-16 units; a three-letter extension with its terminator takes four of
    // them.
    std::uint8_t data[16];
    std::uint32_t size = sizeof data;
    LSTATUS rc = RegQueryValueEx(key, executable.c_str(), nullptr, &type, data, &size);
    RegCloseKey(key);
    if (rc != 0 || type != REG_SZ)
        return kLangIdNeutral;
    std::u16string extension = Utf16FromLE(data, size / 2);
    // The stored size may count a terminator or several, and the comparisons below need the bare
    // letters.
    while (!extension.empty() && extension.back() == u'\0')
        extension.pop_back();
    for (char16_t& c : extension)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    if (extension == u"DEU")
        return kLangIdGerman;
    if (extension == u"ENU")
        return kLangIdEnglish;
    return kLangIdNeutral;
}

// The process's own choice (neutral: none), read by every thread at each lookup.
std::atomic<std::uint16_t> g_processLanguage{kLangIdNeutral};

// The language lookups follow before a table's default.
std::uint16_t ChosenLanguage()
{
    // Neutral is 0 and so fails this test, which leaves the decision to the setting. The registry
    // is then read anew at each call, so a changed setting takes effect without a restart of the
    // lookups.
    if (std::uint16_t chosen = g_processLanguage.load(std::memory_order_relaxed))
        return chosen;
    return SettingLanguage();
}

// The entry's text in `language` (neutral: the table's default); a column left
// empty falls back to the other language.
const char16_t* TextOf(const StringEntry& entry, std::uint16_t language)
{
    if (language == kLangIdNeutral)
        language = entry.defaultLanguage;
    // Anything but English selects the German column, a neutral table default included.
    const char16_t* wanted = language == kLangIdEnglish ? entry.text->english : entry.text->german;
    const char16_t* other = language == kLangIdEnglish ? entry.text->german : entry.text->english;
    // Falls back on a null column only. A column holding an empty string is returned as it is, and
    // FindText then reports the id as missing.
    return wanted ? wanted : (other ? other : u"");
}

bool KnownLanguage(std::uint16_t language)
{
    return language == kLangIdNeutral || language == kLangIdGerman || language == kLangIdEnglish;
}

// Finds the text of `id`; sets the last error and returns null when there is none.
const char16_t* FindText(HMODULE module, std::uint32_t id, std::uint16_t language)
{
    if (!KnownLanguage(language)) {
        SetLastError(err::ResourceLangNotFound);
        return nullptr;
    }
    // Settled before the mutex is taken, so other lookups do not wait for the registry. If the
    // result is still neutral, TextOf applies the default of the entry's own table.
    if (language == kLangIdNeutral)
        language = ChosenLanguage();
    ModuleTable& table = ModuleTable::Instance();
    std::lock_guard guard(table.mutex);
    Module* m = table.Find(module);
    if (!m || m->strings.empty()) {
        SetLastError(err::ResourceTypeNotFound);
        return nullptr;
    }
    auto it = m->strings.find(id);
    const char16_t* text = it == m->strings.end() ? nullptr : TextOf(it->second, language);
    if (!text || !*text) { // an empty text counts as missing, as in a Windows string table
        SetLastError(err::ResourceNameNotFound);
        return nullptr;
    }
    // The pointer leads into the registered array and is used after the mutex is released, so the
    // module must stay loaded until the caller is done with the text.
    return text;
}

int CopyText(std::u16string_view text, char16_t* buffer, int bufferMax)
{
    if (!buffer || bufferMax < 0) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    // Here the buffer is really the place for a pointer, so nothing is copied and the length is
    // that of the whole text.
    if (bufferMax == 0) {
        *reinterpret_cast<const char16_t**>(buffer) = text.data();
        return static_cast<int>(text.size());
    }
    // One unit is kept for the terminator: with a bufferMax of 4, a text of 10 units gives 3 units
    // and the result 3. With 1, only the terminator is written and the result is 0.
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(bufferMax - 1));
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = u'\0';
    return static_cast<int>(n);
}

// The RT_STRING block `block` in the Windows layout; empty when it holds no text.
std::vector<std::uint8_t> BuildBlock(const Module& m, std::uint32_t block, std::uint16_t language)
{
    std::vector<std::uint8_t> bytes;
    bool any = false;
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Blocks count from 1. Id 1001 lies in block 1001 / 16 + 1 = 63, which starts at (63 - 1)
        // * 16 = 992, so it is the text at index 9. Block 0 has no ids and must be refused by the
        // caller.
        auto it = m.strings.find((block - 1) * 16 + i);
        std::u16string_view text = it == m.strings.end() ? u"" : TextOf(it->second, language);
        any = any || !text.empty();
        // The length goes in low byte first, and an id without text still gets its two zero bytes.
        // A reader reaches a given text by stepping over the lengths before it, so no position may
        // be left out.
        bytes.push_back(static_cast<std::uint8_t>(text.size()));
        bytes.push_back(static_cast<std::uint8_t>(text.size() >> 8));
        AppendUtf16LE(bytes, text);
    }
    return any ? bytes : std::vector<std::uint8_t>();
}

// Gives LoadResource a non-null address for a resource without bytes, so that a null handle is
// left to mean failure.
const std::uint8_t kNoBytes[1] = {0};

} // namespace

ResourceRegistration::ResourceRegistration(const ResourceString* strings, std::size_t stringCount,
                                           const ResourceData* data, std::size_t dataCount,
                                           std::uint16_t defaultLanguage)
{
    // The object's own address tells which module it belongs to. This works for an object with
    // static storage in the library; one on the heap or the stack lies in no module's image.
    HMODULE module = ModuleFromAddress(this);
    ModuleTable& table = ModuleTable::Instance();
    std::lock_guard guard(table.mutex);
    // Creates the module's entry at its first registration; later ones from the same module join
    // it.
    Module& m = table.modules[module];
    m.registrations.push_back({this, strings, stringCount, data, dataCount, defaultLanguage});
    m.Reindex();
}

ResourceRegistration::~ResourceRegistration()
{
    ModuleTable& table = ModuleTable::Instance();
    std::lock_guard guard(table.mutex);
    for (auto it = table.modules.begin(); it != table.modules.end(); ++it) {
        auto& regs = it->second.registrations;
        auto found =
            std::find_if(regs.begin(), regs.end(), [&](const Registration& r) { return r.owner == this; });
        if (found == regs.end())
            continue;
        // After this the loop must not go on: erasing the module invalidates the iterator.
        // Returning is enough, because an object registers itself once, in its constructor.
        regs.erase(found);
        // The module is being unloaded: nothing of it may be found any more.
        if (regs.empty())
            table.modules.erase(it);
        else
            it->second.Reindex();
        return;
    }
}

bool SetProcessResourceLanguage(std::uint16_t language)
{
    if (!KnownLanguage(language)) {
        SetLastError(err::ResourceLangNotFound);
        return false;
    }
    // Relaxed order suffices because the value stands alone: no other data is published along with
    // it.
    g_processLanguage.store(language, std::memory_order_relaxed);
    return true;
}

std::uint16_t ProcessResourceLanguage()
{
    return g_processLanguage.load(std::memory_order_relaxed);
}

std::uint16_t ActiveResourceLanguage()
{
    return ChosenLanguage();
}

bool SaveResourceLanguageSetting(std::uint16_t language)
{
    // Neutral is refused here, unlike in SetProcessResourceLanguage, because the setting has no
    // text for it.
    if (language != kLangIdGerman && language != kLangIdEnglish) {
        SetLastError(err::ResourceLangNotFound);
        return false;
    }
    const std::u16string executable = ModuleFileName(nullptr);
    if (executable.empty())
        return false;
    HKEY key = nullptr;
    LSTATUS rc =
        RegCreateKeyEx(HKEY_CURRENT_USER, kLocalesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc == 0) {
        std::vector<std::uint8_t> bytes;
        AppendUtf16LE(bytes, language == kLangIdEnglish ? u"ENU" : u"DEU");
        // The terminator belongs to a REG_SZ value's data: three letters and a zero unit make 8
        // bytes.
        bytes.insert(bytes.end(), {0, 0});
        rc = RegSetValueEx(key, executable.c_str(), 0, REG_SZ, bytes.data(), std::uint32_t(bytes.size()));
        RegCloseKey(key);
    }
    // The registry functions return their error code, so it is passed on as the last error here.
    if (rc != 0) {
        SetLastError(std::uint32_t(rc));
        return false;
    }
    return true;
}

std::uint16_t ResourceLanguage(HMODULE module)
{
    // A chosen language is given for any handle, even one without texts. Only without it does the
    // module count, through its first registration that has strings.
    if (std::uint16_t setting = ChosenLanguage())
        return setting;
    ModuleTable& table = ModuleTable::Instance();
    std::lock_guard guard(table.mutex);
    if (Module* m = table.Find(module)) {
        for (const Registration& r : m->registrations)
            if (r.stringCount)
                return r.defaultLanguage;
    }
    return kLangIdNeutral;
}

int LoadString(HMODULE module, std::uint32_t id, char16_t* buffer, int bufferMax)
{
    return LoadStringLang(module, id, kLangIdNeutral, buffer, bufferMax);
}

int LoadStringLang(HMODULE module, std::uint32_t id, std::uint16_t language, char16_t* buffer, int bufferMax)
{
    const char16_t* text = FindText(module, id, language);
    return text ? CopyText(text, buffer, bufferMax) : 0;
}

int LoadStringA(HMODULE module, std::uint32_t id, char* buffer, int bufferMax)
{
    if (!buffer || bufferMax <= 0) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    const char16_t* text = FindText(module, id, kLangIdNeutral);
    if (!text)
        return 0;
    // The whole text is converted first and cut afterwards, so the limit applies to the bytes of
    // the result: with a bufferMax of 5, a text of 8 bytes gives 4 and a terminator.
    std::string narrow = Encode(kCpAcp, text);
    std::size_t n = std::min(narrow.size(), static_cast<std::size_t>(bufferMax - 1));
    std::copy_n(narrow.begin(), n, buffer);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

HRSRC FindResource(HMODULE module, std::uint32_t name, std::uint32_t type)
{
    // The two functions take type and name in opposite order, and both are plain integers, so the
    // compiler would not notice a swap.
    return FindResourceEx(module, type, name, kLangIdNeutral);
}

HRSRC FindResourceEx(HMODULE module, std::uint32_t type, std::uint32_t name, std::uint16_t language)
{
    // The language is checked and resolved for string blocks only; for other types it is ignored.
    if (type == RT_STRING && !KnownLanguage(language)) {
        SetLastError(err::ResourceLangNotFound);
        return nullptr;
    }
    if (type == RT_STRING && language == kLangIdNeutral)
        language = ChosenLanguage();
    ModuleTable& table = ModuleTable::Instance();
    std::lock_guard guard(table.mutex);
    Module* m = table.Find(module);
    if (type == RT_STRING) {
        if (!m || m->strings.empty()) {
            SetLastError(err::ResourceTypeNotFound);
            return nullptr;
        }
        // The language is part of the key, so a block handed out earlier stays valid and unchanged
        // when the process switches languages. A neutral key stands for a block built from the
        // tables' own defaults.
        auto key = std::make_pair(language, name);
        auto it = m->blocks.find(key);
        if (it == m->blocks.end()) {
            std::vector<std::uint8_t> bytes =
                name == 0 ? std::vector<std::uint8_t>() : BuildBlock(*m, name, language);
            if (bytes.empty()) {
                SetLastError(err::ResourceNameNotFound);
                return nullptr;
            }
            it = m->blocks.emplace(key, std::make_pair(std::move(bytes), ResourceData{})).first;
            // Filled in only after the bytes have reached their final place in the map, since it
            // points at them. Map nodes do not move when others are added, so the handle stays
            // good while further blocks are built.
            it->second.second = {name, RT_STRING, it->second.first.data(), it->second.first.size()};
        }
        return reinterpret_cast<HRSRC>(const_cast<ResourceData*>(&it->second.second));
    }
    // Looks for the type under any id first, to tell a missing type from a missing id in the last
    // error.
    if (!m ||
        std::none_of(m->data.begin(), m->data.end(), [&](const auto& d) { return d.first.first == type; })) {
        SetLastError(err::ResourceTypeNotFound);
        return nullptr;
    }
    auto it = m->data.find({type, name});
    if (it == m->data.end()) {
        SetLastError(err::ResourceNameNotFound);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<ResourceData*>(it->second));
}

HRSRC FindResourceByName(HMODULE module, const char16_t* name, std::uint32_t type)
{
    if (!name) {
        SetLastError(err::InvalidParameter);
        return nullptr;
    }
    ModuleTable& table = ModuleTable::Instance();
    std::lock_guard guard(table.mutex);
    Module* m = table.Find(module);
    if (!m) {
        SetLastError(err::ResourceTypeNotFound);
        return nullptr;
    }
    auto it = m->named.find({type, UpperName(name)});
    if (it == m->named.end()) {
        SetLastError(err::ResourceNameNotFound);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<ResourceData*>(it->second));
}

std::uint32_t SizeofResource(HMODULE, HRSRC resource)
{
    if (!resource) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    // The module argument plays no part: the handle alone leads to the entry, which must still be
    // registered.
    return static_cast<std::uint32_t>(reinterpret_cast<const ResourceData*>(resource)->size);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (!resource) {
        SetLastError(err::InvalidParameter);
        return nullptr;
    }
    const void* bytes = reinterpret_cast<const ResourceData*>(resource)->bytes;
    // The handle only carries the address; LockResource gives it back as read-only.
    return reinterpret_cast<HGLOBAL>(const_cast<void*>(bytes ? bytes : kNoBytes));
}

const void* LockResource(HGLOBAL resource)
{
    return reinterpret_cast<const void*>(resource);
}

} // namespace platform
