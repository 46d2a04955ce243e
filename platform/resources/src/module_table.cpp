// The table of libraries loaded by name: the stand-ins that play Windows libraries
// register themselves here, and LoadLibraryExW and FreeLibrary count their loads.
#include "platform/resources.h"
#include "platform/syserror.h"

#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace {

// Keeps a load count for each library name, so that loading by name yields the module handle its
// registration supplied. Registrations add and remove entries; LoadLibraryExW raises an entry's
// count and FreeLibrary lowers it, and the callbacks belong to the steps from 0 to 1 and from 1 to
// 0. One table behind one mutex serves them all, and Key brings names to a common form before they
// are compared.
struct Entry
{
    std::u16string name; // lower case, with extension
    HMODULE module;
    void (*load)();
    void (*free)();
    int count = 0;
};

struct Table
{
    std::mutex lock;
    std::vector<Entry> entries;
};

Table& TheTable()
{
    static Table* table = new Table; // outlives the registrations of every library
    return *table;
}

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// The file name without folders, in lower case, ".dll" added when it has no extension.
std::u16string Key(const char16_t* name)
{
    std::u16string s(name);
    const std::size_t slash = s.find_last_of(u"\\/");
    if (slash != std::u16string::npos)
        s.erase(0, slash + 1);
    for (char16_t& c : s)
        c = Lower(c);
    // Tested after the folder is cut off, so a dot in a folder name does not count: C:\v1.2\Foo
    // becomes foo.dll.
    if (s.find(u'.') == std::u16string::npos)
        s += u".dll";
    return s;
}

// Needs the lock, and the pointer is good only while it is held: a registration on another thread
// can move the vector's elements.
Entry* Find(Table& t, const std::u16string& key)
{
    for (Entry& e : t.entries) {
        if (e.name == key)
            return &e;
    }
    return nullptr;
}

} // namespace

ModuleRegistration::ModuleRegistration(const char16_t* name, HMODULE module, void (*load)(), void (*free)())
    : m_name(name)
{
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    const std::u16string key = Key(name);
    // A name already present keeps its first module and callbacks.
    if (!Find(t, key))
        t.entries.push_back(Entry{key, module, load, free});
}

ModuleRegistration::~ModuleRegistration()
{
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    const std::u16string key = Key(m_name);
    std::erase_if(t.entries, [&](const Entry& e) { return e.name == key; });
}

HMODULE LoadLibraryExW(const char16_t* name, void* /*file*/, std::uint32_t /*flags*/)
{
    if (!name || !*name) {
        SetLastError(err::InvalidParameter);
        return nullptr;
    }
    Table& t = TheTable();
    HMODULE module = nullptr;
    void (*load)() = nullptr;
    {
        std::lock_guard guard(t.lock);
        Entry* e = Find(t, Key(name));
        if (!e) {
            SetLastError(err::ModNotFound);
            return nullptr;
        }
        // Only the load that finds the count at 0 picks up the callback; a second load just makes
        // the count 2.
        if (e->count++ == 0)
            load = e->load;
        module = e->module;
    }
    // The mutex is not recursive: a callback that itself loads a library would block here if the
    // guard were still held.
    if (load)
        load();
    return module;
}

HMODULE LoadLibraryW(const char16_t* name)
{
    return LoadLibraryExW(name, nullptr, 0);
}

int FreeLibrary(HMODULE module)
{
    Table& t = TheTable();
    void (*free)() = nullptr;
    {
        std::lock_guard guard(t.lock);
        Entry* found = nullptr;
        // Several names may share one module, so the search takes the first entry that still has
        // loads outstanding.
        for (Entry& e : t.entries) {
            if (e.module == module && e.count > 0) {
                found = &e;
                break;
            }
        }
        if (!found) {
            SetLastError(err::InvalidHandle);
            return 0;
        }
        if (--found->count == 0)
            free = found->free;
    }
    if (free)
        free();
    return 1;
}

HMODULE GetModuleHandleW(const char16_t* name)
{
    if (!name)
        return ExecutableModule();
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    const Entry* e = Find(t, Key(name));
    if (!e || e->count == 0) {
        SetLastError(err::ModNotFound);
        return nullptr;
    }
    return e->module;
}

} // namespace platform
