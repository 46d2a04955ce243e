// Paths from outside (stored documents, settings, user input): every function must
// stay inside the text, and the confined combination must never leave its folder.
//
// Input: a folder and a file name separated by the first 0 byte, each read as
// narrow bytes and as UTF-16 units.
#include "Pathwise_FileSearch.h"
#include "Pathwise_Paths.h"

#include <Faulter_Errors.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace Pathwise;

template <class T>
void Check(const LightStringT<T>& dir, const LightStringT<T>& name)
{
    LightStringT<T> drive, folder, base, ext, view;
    SplitPath(drive, folder, base, ext, name);
    GetFileNameNoExt_(view, name);
    GetFileDirNoDrive(view, name);
    const StringT<T> canonical = CanonicalizePath(name);
    if (canonical.Length() > name.Length() + 1)
        std::abort();
    CombineFileNameExt(name, dir);
    CombineDirFileName(dir, name);
    const StringT<T> root = DirAppendBackslash(CanonicalizePath(dir));
    try {
        const StringT<T> inside = CombineDirFileNameConfined(dir, name);
        if (inside.Length() < root.Length() ||
            (root.Length() > 0 && std::memcmp(inside.c_str(), root.c_str(), root.Length() * sizeof(T)) != 0))
            std::abort();
    } catch (const Faulter::InformativeException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const std::size_t split = std::find(text, text + size, '\0') - text;
    const std::string dir(text, split),
        name(split < size ? std::string(text + split + 1, size - split - 1) : "");
    Check(LightStringT<char>(dir.data(), static_cast<int>(dir.size())),
          LightStringT<char>(name.data(), static_cast<int>(name.size())));

    std::u16string wideDir(dir.size() / 2, u'\0'), wideName(name.size() / 2, u'\0');
    std::memcpy(wideDir.data(), dir.data(), wideDir.size() * 2);
    std::memcpy(wideName.data(), name.data(), wideName.size() * 2);
    Check(LightStringT<char16_t>(wideDir.data(), static_cast<int>(wideDir.size())),
          LightStringT<char16_t>(wideName.data(), static_cast<int>(wideName.size())));
    MatchesWildcard(LightStringT<char16_t>(wideDir.data(), static_cast<int>(wideDir.size())),
                    LightStringT<char16_t>(wideName.data(), static_cast<int>(wideName.size())));
    return 0;
}
