#include "platform/vcl/vcl_registry.h"

#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_persistent.h"
#include "vcl_resources.h"

#include <algorithm>
#include <mutex>

namespace Vcl {

namespace {

struct Registry
{
    std::mutex lock;
    std::vector<TClass> classes;
    std::vector<TPaletteEntry> palette;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

TClass Find(const Registry& registry, Textura::LightStringT<char> name)
{
    for (TClass cls : registry.classes)
        if (SameText(cls->Name, name))
            return cls;
    return nullptr;
}

// Under the lock. The class and its ancestors up to the first registered one (or
// TPersistent) are checked first and then registered together, so that a name taken
// leaves the registry as it was.
void Register(Registry& registry, TClass cls)
{
    FAULTER_ASSERT(Vcl::InheritsFrom(cls, TPersistent::ClassInfo()), "vcl_registry", __LINE__);
    std::vector<TClass> chain;
    for (; cls; cls = cls->ParentClass()) {
        if (std::find(registry.classes.begin(), registry.classes.end(), cls) != registry.classes.end())
            break;
        if (Find(registry, cls->Name))
            Private::ErrRes<EFilerError>(Private::IDS_DUPLICATE_CLASS, AnsiString(cls->Name));
        chain.push_back(cls);
        if (cls == TPersistent::ClassInfo())
            break;
    }
    registry.classes.insert(registry.classes.end(), chain.begin(), chain.end());
}

} // namespace

void RegisterClass(TClass cls)
{
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> hold(registry.lock);
    Register(registry, cls);
}

void RegisterClasses(std::initializer_list<TClass> classes)
{
    for (TClass cls : classes)
        RegisterClass(cls);
}

void UnRegisterClass(TClass cls)
{
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> hold(registry.lock);
    std::erase(registry.classes, cls);
}

TClass GetClass(Textura::LightStringT<char> name)
{
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> hold(registry.lock);
    return Find(registry, name);
}

TClass FindClass(Textura::LightStringT<char> name)
{
    if (TClass cls = GetClass(name))
        return cls;
    Private::ErrRes<EClassNotFound>(Private::IDS_CLASS_NOT_FOUND, AnsiString(name));
}

void RegisterComponents(const AnsiString& page, std::initializer_list<TClass> classes)
{
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> hold(registry.lock);
    for (TClass cls : classes) {
        Register(registry, cls);
        registry.palette.push_back({page, cls});
    }
}

std::vector<TPaletteEntry> GetPaletteEntries()
{
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> hold(registry.lock);
    return registry.palette;
}

void UnRegisterPaletteEntries(const std::vector<TPaletteEntry>& entries)
{
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> hold(registry.lock);
    for (const TPaletteEntry& entry : entries) {
        // The latest such entry goes, so that a page registered twice unloads in reverse.
        for (auto it = registry.palette.rbegin(); it != registry.palette.rend(); ++it)
            if (it->Class == entry.Class && SameBytes(it->Page, entry.Page)) {
                registry.palette.erase(std::next(it).base());
                break;
            }
    }
}

} // namespace Vcl
