// RegKey: opening and closing, raw values, snapshots and key trees.
#include "Hivemark_RegKey.h"
#include "Hivemark_RegIterators.h"
#include "Hivemark_Resources.h"
#include "Hivemark_ValueForms.h"

namespace Hivemark {

namespace {

constexpr const char* kSource = "source\\hivemark_regkey";
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorMoreData = 234;

} // namespace

using Private::ErrRegistry;
using StringW = Textura::StringT<char16_t>;

RegKey::RegKey(bool throwExceptions) : m_bThrowExceptions(throwExceptions) {}

RegKey::~RegKey()
{
    try {
        Close();
    } catch (...) {
        // a failed close has given the handle back already
    }
}

StringW RegKey::GetFullKeyName() const
{
    if (m_strRootName.IsEmpty() || m_strKeyName.IsEmpty())
        return m_strRootName + m_strKeyName;
    return m_strRootName + u'\\' + m_strKeyName;
}

void RegKey::Open(HKEY root, const StringW& keyName, REGSAM access)
{
    OpenOrCreate_(root, keyName, access, false);
}

void RegKey::Create(HKEY root, const StringW& keyName, REGSAM access)
{
    OpenOrCreate_(root, keyName, access, true);
}

void RegKey::OpenOrCreate_(HKEY root, const StringW& keyName, REGSAM access, bool create)
{
    if (keyName.IsEmpty())
        Private::Assert("!strKeyName.IsEmpty()", kSource, __LINE__);
    if (m_bIsOpen) {
        Close();
        if (m_dwLastError != 0)
            return;
    }
    HKEY handle = nullptr;
    m_dwLastError =
        create ? CreateKey(root, keyName, access, handle) : OpenKey(root, keyName, access, handle);
    if (m_dwLastError == 0) {
        m_hKey = handle;
        m_strRootName = GetHKeyName(root);
        m_strKeyName = keyName;
        m_bIsOpen = true;
        return;
    }
    if (m_bThrowExceptions)
        ErrRegistry(create ? Private::IDS_ERR_REGKEY_CREATE : Private::IDS_ERR_REGKEY_OPEN, m_dwLastError,
                    keyName.SQuote());
}

void RegKey::Close()
{
    if (!m_bIsOpen)
        return;
    const StringW fullName = GetFullKeyName();
    m_dwLastError = platform::RegCloseKey(m_hKey);
    // The handle is gone even when the close reports a failure (its pending writes
    // stay queued for the next flush), so the key is closed in both cases.
    m_hKey = nullptr;
    m_bIsOpen = false;
    m_strRootName.Empty();
    m_strKeyName.Empty();
    if (m_dwLastError != 0 && m_bThrowExceptions)
        ErrRegistry(Private::IDS_ERR_REGKEY_CLOSE, m_dwLastError, fullName.SQuote());
}

void RegKey::CheckOpen_(int line) const
{
    if (!m_bIsOpen)
        Private::Assert("m_bIsOpen", kSource, line);
}

// ---- static ----------------------------------------------------------------------

platform::LSTATUS RegKey::OpenKey(HKEY root, const StringW& name, REGSAM access, HKEY& result)
{
    return platform::RegOpenKeyEx(root, name.c_str(), 0, access, &result);
}

platform::LSTATUS RegKey::CreateKey(HKEY root, const StringW& name, REGSAM access, HKEY& result)
{
    return platform::RegCreateKeyEx(root, name.c_str(), 0, nullptr, platform::REG_OPTION_NON_VOLATILE, access,
                                    nullptr, &result, nullptr);
}

bool RegKey::Exists(HKEY root, const StringW& name)
{
    if (name.IsEmpty())
        return false;
    HKEY handle = nullptr;
    if (OpenKey(root, name, platform::KEY_READ, handle) != 0)
        return false;
    platform::RegCloseKey(handle);
    return true;
}

void RegKey::Delete(HKEY root, const StringW& name)
{
    if (!Exists(root, name))
        return;
    TextArray subKeys;
    {
        RegKey key(true);
        key.Open(root, name, kKeyReadWrite);
        vosk::ArrayInserterT<StringW> inserter(&subKeys);
        key.GetSubKeys(inserter);
    }
    for (int i = 0; i < subKeys.Count(); ++i)
        Delete(root, Private::JoinKeyPath(name, subKeys[i]));
    platform::RegDeleteKey(root, name.c_str());
}

void RegKey::Copy(HKEY root, const StringW& source, const StringW& destination)
{
    Copy(root, source, root, destination);
}

void RegKey::Copy(HKEY sourceRoot, const StringW& source, HKEY destinationRoot, const StringW& destination)
{
    if (sourceRoot == destinationRoot && Private::SameNameIC(source, destination))
        return;
    // The whole source tree is listed before anything is written, so that a copy
    // into the source's own tree copies the tree as it was and ends.
    TextArray relativePaths;
    relativePaths.Add(StringW());
    for (int i = 0; i < relativePaths.Count(); ++i) {
        const StringW relative = relativePaths[i];
        RegKey from(true);
        from.Open(sourceRoot, Private::JoinKeyPath(source, relative), platform::KEY_READ);
        TextArray subKeys;
        vosk::ArrayInserterT<StringW> inserter(&subKeys);
        from.GetSubKeys(inserter);
        for (int j = 0; j < subKeys.Count(); ++j)
            relativePaths.Add(Private::JoinKeyPath(relative, subKeys[j]));
    }
    for (int i = 0; i < relativePaths.Count(); ++i) {
        RegKey from(true);
        from.Open(sourceRoot, Private::JoinKeyPath(source, relativePaths[i]), platform::KEY_READ);
        RegKey to(true);
        to.Create(destinationRoot, Private::JoinKeyPath(destination, relativePaths[i]), kKeyReadWrite);
        to.CopyValuesFrom(from);
    }
}

void RegKey::Rename(HKEY root, const StringW& oldPath, const StringW& newPath)
{
    if (Private::SameNameIC(oldPath, newPath))
        return;
    const StringW inside = oldPath + u'\\';
    if (newPath.Length() > inside.Length() && Private::SameNameIC(newPath.Left(inside.Length()), inside)) {
        const StringW quotedNew = newPath.SQuote();
        ErrRegistry(Private::IDS_ERR_REGKEY_RENAME_INTO_ITSELF, kErrorInvalidParameter, oldPath.SQuote(),
                    &quotedNew);
    }
    Copy(root, oldPath, newPath);
    Delete(root, oldPath);
}

// ---- raw values --------------------------------------------------------------------

bool RegKey::ReadData(const StringW& name, ByteArray& data, std::uint32_t& type) const
{
    CheckOpen_(__LINE__);
    // Most values are small: one query into a buffer of this size usually brings
    // type and data at once; a larger value is asked for again at its size.
    constexpr std::uint32_t kFirstTry = 256;
    std::uint32_t valueType = 0;
    std::uint32_t size = kFirstTry;
    data.SetCount(static_cast<int>(kFirstTry));
    const platform::LSTATUS first =
        platform::RegQueryValueEx(m_hKey, name.c_str(), nullptr, &valueType, data.GetData(), &size);
    if (first == 0) {
        data.SetCount(static_cast<int>(size));
        type = valueType;
        return true;
    }
    if (first != kErrorMoreData) {
        // Above all a missing value: not an error, and the last error stays.
        data.Empty();
        type = 0;
        return false;
    }
    data.SetCount(static_cast<int>(size));
    m_dwLastError =
        platform::RegQueryValueEx(m_hKey, name.c_str(), nullptr, &valueType, data.GetData(), &size);
    if (m_dwLastError == 0) {
        data.SetCount(static_cast<int>(size));
        type = valueType;
        return true;
    }
    if (m_bThrowExceptions) {
        const StringW quotedKey = GetFullKeyName().SQuote();
        ErrRegistry(Private::IDS_ERR_REGKEY_GETVALUE, m_dwLastError, name.SQuote(), &quotedKey);
    }
    data.Empty();
    type = 0;
    return false;
}

void RegKey::WriteData(const StringW& name, const unsigned char* bytes, int byteCount,
                       std::uint32_t type) const
{
    CheckOpen_(__LINE__);
    if (type == platform::REG_SZ) {
        if (bytes == nullptr)
            Private::Assert("bytes != NULL", kSource, __LINE__);
        if (byteCount == 0)
            Private::Assert("byteCount != 0", kSource, __LINE__);
    }
    WriteRaw_(name, bytes, byteCount, type);
}

void RegKey::WriteData(const StringW& name, const ByteArray& data, std::uint32_t type) const
{
    WriteData(name, data.GetData(), data.Count(), type);
}

void RegKey::WriteRaw_(const StringW& name, const unsigned char* bytes, int byteCount,
                       std::uint32_t type) const
{
    CheckOpen_(__LINE__);
    if (byteCount < 0)
        Private::Assert("byteCount >= 0", kSource, __LINE__);
    m_dwLastError =
        platform::RegSetValueEx(m_hKey, name.c_str(), 0, type, bytes, static_cast<std::uint32_t>(byteCount));
    if (m_dwLastError != 0 && m_bThrowExceptions) {
        const StringW quotedKey = GetFullKeyName().SQuote();
        ErrRegistry(Private::IDS_ERR_REGKEY_SETVALUE, m_dwLastError, name.SQuote(), &quotedKey);
    }
}

bool RegKey::ValueExists(const StringW& name) const
{
    CheckOpen_(__LINE__);
    std::uint32_t size = 0;
    return platform::RegQueryValueEx(m_hKey, name.c_str(), nullptr, nullptr, nullptr, &size) == 0;
}

bool RegKey::DeleteValue(const StringW& name) const
{
    CheckOpen_(__LINE__);
    m_dwLastError = platform::RegDeleteValue(m_hKey, name.c_str());
    return m_dwLastError == 0;
}

void RegKey::DeleteAllValues()
{
    // All names first: deleting while enumerating would skip values.
    TextArray names;
    GetValueNames(names);
    for (int i = 0; i < names.Count(); ++i)
        DeleteValue(names[i]);
}

void RegKey::CopyValuesFrom(const RegKey& source)
{
    CheckOpen_(__LINE__);
    StringW name;
    ByteArray data;
    std::uint32_t type = 0;
    for (RegValueIterator it(source); it.OK();) {
        it.ReadData(name, data, type);
        if (it.GetLastError() == 0)
            WriteRaw_(name, data.GetData(), data.Count(), type);
    }
}

void RegKey::CacheAllValues(CachedKey& cache)
{
    CheckOpen_(__LINE__);
    cache.Empty();
    CachedKeyValue value;
    for (RegValueIterator it(*this); it.OK();) {
        it.ReadData(value.m_strName, value.m_Data, value.m_dwType);
        if (it.GetLastError() == 0)
            cache.Add(value);
    }
}

void RegKey::RestoreCachedValues(const CachedKey& cache)
{
    for (int i = 0; i < cache.Count(); ++i)
        WriteRaw_(cache[i].m_strName, cache[i].m_Data.GetData(), cache[i].m_Data.Count(), cache[i].m_dwType);
}

} // namespace Hivemark
