// RegProfiler: where one application keeps its settings, as a root key and the
// path parts base, company, application and user. A key path is
//
//   base \ company \ application \Users\ user \ sub key
//
// each part only when it is not empty; with nothing before it the user name stands
// alone (without "Users"), and a sub key that begins with a backslash gets no
// second one. Two backslashes in a row anywhere are an assertion failure.
//
// The owner fills the names before it shares the profile; the count is interlocked.
#pragma once

#include "Hivemark_RegKey.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>

#include <platform/com.h>

#include <atomic>

namespace Hivemark {

class RegProfiler
{
public:
    RegProfiler(HKEY root, const Textura::StringT<char16_t>& baseName);
    RegProfiler(const RegProfiler&) = delete;
    RegProfiler& operator=(const RegProfiler&) = delete;

    int AddRef() const;
    // The new count; the profile is deleted at 0.
    int Release() const;

    HKEY GetRootKey() const { return m_hRootKey; }
    void SetRootKey(HKEY root) { m_hRootKey = root; }
    const Textura::StringT<char16_t>& GetBaseName() const { return m_strBaseName; }
    void SetBaseName(const Textura::StringT<char16_t>& name) { m_strBaseName = name; }
    const Textura::StringT<char16_t>& GetCompanyName() const { return m_strCompanyName; }
    void SetCompanyName(const Textura::StringT<char16_t>& name) { m_strCompanyName = name; }
    const Textura::StringT<char16_t>& GetApplicationName() const { return m_strApplicationName; }
    void SetApplicationName(const Textura::StringT<char16_t>& name) { m_strApplicationName = name; }
    const Textura::StringT<char16_t>& GetUserName() const { return m_strUserName; }
    void SetUserName(const Textura::StringT<char16_t>& name) { m_strUserName = name; }

    // The full path below the root for `subKey`.
    Textura::StringT<char16_t> ExtKeyName(const Textura::StringT<char16_t>& subKey) const;

    void CreateKey(RegKey& key, const Textura::StringT<char16_t>& subKey, REGSAM access) const;
    // Makes sure the key exists.
    void CreateKey(const Textura::StringT<char16_t>& subKey) const;
    void OpenKey(RegKey& key, const Textura::StringT<char16_t>& subKey, REGSAM access) const;
    void DeleteKey(const Textura::StringT<char16_t>& subKey) const;
    bool KeyExists(const Textura::StringT<char16_t>& subKey) const;

private:
    ~RegProfiler() = default;

    mutable std::atomic<std::int32_t> m_nRefCount{1};
    HKEY m_hRootKey;
    Textura::StringT<char16_t> m_strBaseName;
    Textura::StringT<char16_t> m_strCompanyName;
    Textura::StringT<char16_t> m_strApplicationName;
    Textura::StringT<char16_t> m_strUserName;
};

using RegProfilerPtrC = Holdwell::RefPtrC<RegProfiler>;

struct IRegProfilerProvider : public IUnknown
{
    virtual RegProfilerPtrC GetRegProfiler() = 0;

protected:
    ~IRegProfilerProvider() = default;
};

// A provider that holds `profiler` (which must not be empty). `unused` changes
// nothing.
Holdwell::CoPtr<IRegProfilerProvider> CreateRegProfilerProvider(RegProfilerPtrC profiler, bool unused);

} // namespace Hivemark

PLATFORM_DEFINE_UUID(Hivemark::IRegProfilerProvider, 0xF7A9E14C, 0x2C2E, 0x49F9, 0x82, 0x2A, 0xCD, 0x27, 0x3C,
                     0xB3, 0x91, 0xC8);
