#include "Hivemark_RootKeys.h"

#include <cstdint>

namespace Hivemark {

namespace {

struct RootName
{
    HKEY root;
    const char16_t* name;
};

const RootName kRootNames[] = {
    {platform::HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT"},
    {platform::HKEY_CURRENT_USER, u"HKEY_CURRENT_USER"},
    {platform::HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE"},
    {platform::HKEY_USERS, u"HKEY_USERS"},
    {platform::HKEY_PERFORMANCE_DATA, u"HKEY_PERFORMANCE_DATA"},
    {platform::HKEY_CURRENT_CONFIG, u"HKEY_CURRENT_CONFIG"},
    {platform::HKEY_DYN_DATA, u"HKEY_DYN_DATA"},
};

} // namespace

Textura::StringT<char16_t> GetHKeyName(HKEY root)
{
    for (const RootName& entry : kRootNames) {
        if (entry.root == root)
            return entry.name;
    }
    Textura::StringT<char16_t> name;
    name.Format(u"0x%08lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(root)));
    return name;
}

bool SymbolicNameToHKey(const Textura::StringT<char16_t>& name, HKEY& root)
{
    for (const RootName& entry : kRootNames) {
        if (Textura::StrCompareBinary(name.c_str(), name.Length(), entry.name, Textura::StrLen(entry.name)) ==
            0) {
            root = entry.root;
            return true;
        }
    }
    return false;
}

} // namespace Hivemark
