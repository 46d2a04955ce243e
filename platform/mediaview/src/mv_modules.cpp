// Loading the modules. A module is loaded once and stays (its code is in every object
// it made); a module that would not load is tried again at the next call, so that one
// installed meanwhile is found.
#include "mv_modules.h"

#include <dlfcn.h>

#include <iterator>
#include <map>
#include <utility>

namespace MediaView::Private {

namespace {

struct ModuleName
{
    const char* file;
    const char* entry;
};

constexpr ModuleName kModules[] = {
    {"libplatform_mediaview_pdf.so", "KelmarMediaViewPdfRenderer"},
    {"libplatform_mediaview_media.so", "KelmarMediaViewPlayer"},
};

std::string& ModuleFile(Module module)
{
    static std::string files[std::size(kModules)];
    return files[std::size_t(module)];
}

// The folder of the library that holds this code, with its slash.
std::string OwnFolder()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<const void*>(&OwnFolder), &info) || !info.dli_fname)
        return std::string();
    const std::string self = info.dli_fname;
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
}

// The module's entry point as `Entry`; null when it cannot be loaded.
template <class Entry>
Entry* EntryOf(Module module)
{
    // Only the user-interface thread makes controls: no lock.
    // By module and file: a file is asked for its module's entry point only.
    static std::map<std::pair<Module, std::string>, void*> loaded;
    const ModuleName& name = kModules[std::size_t(module)];
    const std::string file = ModuleFile(module).empty() ? OwnFolder() + name.file : ModuleFile(module);
    auto found = loaded.find({module, file});
    if (found == loaded.end()) {
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        void* entry = ::dlsym(handle, name.entry);
        if (!entry) {
            ::dlclose(handle);
            return nullptr;
        }
        found = loaded.emplace(std::pair(module, file), entry).first;
    }
    return reinterpret_cast<Entry*>(found->second);
}

} // namespace

void SetModuleFile_(Module module, const std::string& file)
{
    ModuleFile(module) = file;
}

std::unique_ptr<PdfRenderer> CreatePdfRenderer()
{
    auto* entry = EntryOf<decltype(KelmarMediaViewPdfRenderer)>(Module::Pdf);
    return std::unique_ptr<PdfRenderer>(entry ? entry() : nullptr);
}

std::unique_ptr<Player> CreatePlayer(const PlayerNotify& notify)
{
    auto* entry = EntryOf<decltype(KelmarMediaViewPlayer)>(Module::Media);
    return std::unique_ptr<Player>(entry ? entry(notify) : nullptr);
}

} // namespace MediaView::Private
