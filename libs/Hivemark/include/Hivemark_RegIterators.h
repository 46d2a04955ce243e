// Walks over the sub-keys and the values of a key. Both borrow the key's handle
// (they never close it) and take their counts at Reset(): entries added or
// removed afterwards are not seen, or make a step fail. A non-throwing iterator
// records a failed step, returns an empty result and moves to its end, so that a
// loop over OK() ends.
#pragma once

#include "Hivemark_RegKey.h"

namespace Hivemark {

class RegKeyIterator
{
public:
    RegKeyIterator(HKEY key, bool throwExceptions);
    explicit RegKeyIterator(const RegKey& key);
    RegKeyIterator(const RegKeyIterator&) = default; // the position too
    RegKeyIterator& operator=(const RegKeyIterator&) = default;

    void Reset();
    bool OK() const { return m_dwPos < m_dwSubKeyCount; }
    // The next sub-key's name.
    Textura::StringT<char16_t> Get();
    Textura::StringT<char16_t> GetKeyName() const;
    std::uint32_t GetLastError() const { return m_dwLastError; }

private:
    Textura::StringT<char16_t> m_strKeyName;
    HKEY m_hKey;
    std::uint32_t m_dwSubKeyCount = 0;
    std::uint32_t m_dwMaxSubKeyLen = 0;
    std::uint32_t m_dwPos = 0;
    bool m_bThrowExceptions;
    std::uint32_t m_dwLastError = 0;
};

class RegValueIterator
{
public:
    RegValueIterator(HKEY key, bool throwExceptions);
    explicit RegValueIterator(const RegKey& key);
    // A copy starts again at the first value; an assigned iterator keeps the
    // position of its source.
    RegValueIterator(const RegValueIterator& other);
    RegValueIterator& operator=(const RegValueIterator&) = default;

    void Reset();
    bool OK() const { return m_dwPos < m_dwValueCount; }
    explicit operator bool() const { return OK(); }

    // The value at the position; moves on.
    void ReadData(Textura::StringT<char16_t>& name, ByteArray& data, std::uint32_t& type);
    void GetValueName(Textura::StringT<char16_t>& name);
    // REG_SZ as its text, REG_DWORD as signed decimal text, other types empty.
    void GetValue(Textura::StringT<char16_t>& name, Textura::StringT<char16_t>& text);
    void GetValue(Textura::StringT<char>& name, Textura::StringT<char>& text);
    // REG_SZ parsed, REG_DWORD its bits, other types and failures the default.
    void GetValue(Textura::StringT<char16_t>& name, unsigned int& value, unsigned int defaultValue);
    // The type of the value at the position without moving; 0 on failure.
    std::uint32_t PeekValueType() const;
    Textura::StringT<char16_t> GetKeyName() const;
    std::uint32_t GetLastError() const { return m_dwLastError; }

private:
    std::uint32_t NameRoom_() const;

    Textura::StringT<char16_t> m_strKeyName;
    HKEY m_hKey;
    std::uint32_t m_dwValueCount = 0;
    std::uint32_t m_dwMaxValueNameLen = 0;
    std::uint32_t m_dwMaxValueLen = 0;
    std::uint32_t m_dwPos = 0;
    bool m_bThrowExceptions;
    mutable std::uint32_t m_dwLastError = 0;
};

} // namespace Hivemark
