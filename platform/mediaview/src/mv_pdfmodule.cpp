// Loading QtPdf's module. A module is loaded once and stays (its code is in every
// renderer it made); a module that would not load is tried again at the next call,
// so that one installed meanwhile is found.
#include "mv_pdfmodule.h"

#include <dlfcn.h>

#include <map>

namespace MediaView::Private {

namespace {

constexpr const char* kModule = "libplatform_mediaview_pdf.so";
constexpr const char* kEntry = "KelmarMediaViewPdfRenderer";

std::string& ModuleFile()
{
    static std::string file;
    return file;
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

} // namespace

void SetPdfModuleFile_(const std::string& file)
{
    ModuleFile() = file;
}

std::unique_ptr<PdfRenderer> CreatePdfRenderer()
{
    // Only the user-interface thread makes controls: no lock.
    static std::map<std::string, PdfRenderer* (*)()> loaded;
    const std::string file = ModuleFile().empty() ? OwnFolder() + kModule : ModuleFile();
    auto found = loaded.find(file);
    if (found == loaded.end()) {
        void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return nullptr;
        auto* entry = reinterpret_cast<PdfRenderer* (*)()>(::dlsym(module, kEntry));
        if (!entry) {
            ::dlclose(module);
            return nullptr;
        }
        found = loaded.emplace(file, entry).first;
    }
    return std::unique_ptr<PdfRenderer>(found->second());
}

} // namespace MediaView::Private
