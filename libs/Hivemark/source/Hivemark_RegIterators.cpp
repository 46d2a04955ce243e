/*
 * Steps through a registry key by index, one iterator for sub-keys and one for values. Reset()
 * asks the system for the entry count and the longest lengths, and the later reads size their
 * buffers from these figures. A successful read moves the position on by one, and a failed read
 * moves it to the count, so OK() turns false. The typed GetValue overloads all go through
 * ReadData(), so each call consumes one value. The handle is borrowed, so the key must stay open
 * while its iterator is in use.
 */
#include "Hivemark_RegIterators.h"
#include "Hivemark_Resources.h"
#include "Hivemark_ValueForms.h"

namespace Hivemark {

using StringW = Textura::StringT<char16_t>;

// ---- RegKeyIterator ----------------------------------------------------------------

RegKeyIterator::RegKeyIterator(HKEY key, bool throwExceptions)
    : m_hKey(key), m_bThrowExceptions(throwExceptions)
{
    Reset();
}

// The key's name is copied at construction and serves only GetKeyName() and the error messages;
// the walk itself uses the handle.
RegKeyIterator::RegKeyIterator(const RegKey& key)
    : m_strKeyName(key.GetFullKeyName()), m_hKey(key.HKey()), m_bThrowExceptions(key.GetThrowExceptions())
{
    Reset();
}

StringW RegKeyIterator::GetKeyName() const
{
    // An iterator built from a bare handle has no path to show, so the handle's own name stands in
    // for it.
    return m_strKeyName.IsEmpty() ? GetHKeyName(m_hKey) : m_strKeyName;
}

void RegKeyIterator::Reset()
{
    m_dwPos = 0;
    m_dwSubKeyCount = 0;
    m_dwMaxSubKeyLen = 0;
    m_dwLastError =
        platform::RegQueryInfoKey(m_hKey, nullptr, nullptr, nullptr, &m_dwSubKeyCount, &m_dwMaxSubKeyLen,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (m_dwLastError != 0) {
        // With a count of 0, OK() is false at once, so a loop over a key that could not be queried
        // has no passes.
        m_dwSubKeyCount = 0;
        if (m_bThrowExceptions)
            Private::ErrRegistry(Private::IDS_ERR_REGKEYITERATOR_QUERYINFOKEY, m_dwLastError,
                                 GetKeyName().SQuote());
    }
}

StringW RegKeyIterator::Get()
{
    StringW name;
    // The reported maximum leaves out the terminating NUL, while the call expects room for it: a
    // longest name of 8 characters needs a buffer of 9. On return `length` holds the characters
    // without the NUL.
    std::uint32_t length = m_dwMaxSubKeyLen + 1;
    name.Alloc(static_cast<int>(length));
    m_dwLastError =
        platform::RegEnumKeyEx(m_hKey, m_dwPos, name.str(), &length, nullptr, nullptr, nullptr, nullptr);
    if (m_dwLastError == 0) {
        ++m_dwPos;
        return name.Left(static_cast<int>(length));
    }
    // Moved before the error is raised, so that the iterator is at its end even when a caller
    // catches the exception and goes on looping.
    m_dwPos = m_dwSubKeyCount;
    if (m_bThrowExceptions)
        Private::ErrRegistry(Private::IDS_ERR_REGKEYITERATOR_ENUMKEY, m_dwLastError, GetKeyName().SQuote());
    return StringW();
}

// ---- RegValueIterator --------------------------------------------------------------

RegValueIterator::RegValueIterator(HKEY key, bool throwExceptions)
    : m_hKey(key), m_bThrowExceptions(throwExceptions)
{
    Reset();
}

RegValueIterator::RegValueIterator(const RegKey& key)
    : m_strKeyName(key.GetFullKeyName()), m_hKey(key.HKey()), m_bThrowExceptions(key.GetThrowExceptions())
{
    Reset();
}

RegValueIterator::RegValueIterator(const RegValueIterator& other)
    : m_strKeyName(other.m_strKeyName), m_hKey(other.m_hKey), m_dwValueCount(other.m_dwValueCount),
      m_dwMaxValueNameLen(other.m_dwMaxValueNameLen), m_dwMaxValueLen(other.m_dwMaxValueLen),
      m_dwPos(other.m_dwPos), m_bThrowExceptions(other.m_bThrowExceptions), m_dwLastError(other.m_dwLastError)
{
    // This queries the key again, so the copied counts, position and error code are replaced by
    // fresh ones, and copying can raise an error in throwing mode.
    Reset();
}

StringW RegValueIterator::GetKeyName() const
{
    return m_strKeyName.IsEmpty() ? GetHKeyName(m_hKey) : m_strKeyName;
}

void RegValueIterator::Reset()
{
    m_dwPos = 0;
    m_dwValueCount = m_dwMaxValueNameLen = m_dwMaxValueLen = 0;
    m_dwLastError =
        platform::RegQueryInfoKey(m_hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  &m_dwValueCount, &m_dwMaxValueNameLen, &m_dwMaxValueLen, nullptr, nullptr);
    if (m_dwLastError != 0) {
        m_dwValueCount = 0;
        if (m_bThrowExceptions)
            Private::ErrRegistry(Private::IDS_ERR_REGVALUEITERATOR_QUERYINFOKEY, m_dwLastError,
                                 GetKeyName().SQuote());
    }
}

std::uint32_t RegValueIterator::NameRoom_() const
{
    // The unnamed default value has a name of length 0 but data.
    return m_dwMaxValueNameLen + 1 + (m_dwMaxValueNameLen == 0 && m_dwMaxValueLen != 0 ? 2 : 0);
}

void RegValueIterator::ReadData(StringW& name, ByteArray& data, std::uint32_t& type)
{
    std::uint32_t nameLength = NameRoom_();
    // The two extra bytes keep the buffer from being empty when no value of the key has any data.
    std::uint32_t dataSize = m_dwMaxValueLen + 2;
    name.Alloc(static_cast<int>(nameLength));
    data.SetCount(static_cast<int>(dataSize));
    type = 0;
    m_dwLastError = platform::RegEnumValue(m_hKey, m_dwPos, name.str(), &nameLength, nullptr, &type,
                                           data.GetData(), &dataSize);
    if (m_dwLastError == 0) {
        // The call has replaced `dataSize` with the bytes really read, so a 4-byte value in a key
        // whose longest value is 100 bytes shrinks the array from 102 to 4.
        data.SetCount(static_cast<int>(dataSize));
        name = name.Left(static_cast<int>(nameLength));
        ++m_dwPos;
        return;
    }
    name.Empty();
    data.Empty();
    type = 0;
    m_dwPos = m_dwValueCount;
    if (m_bThrowExceptions)
        Private::ErrRegistry(Private::IDS_ERR_REGVALUEITERATOR_ENUMVALUE, m_dwLastError,
                             GetKeyName().SQuote());
}

void RegValueIterator::GetValueName(StringW& name)
{
    // The data is read along with the name and dropped; the position moves on, so the same value
    // cannot be read afterwards without a Reset().
    ByteArray data;
    std::uint32_t type = 0;
    ReadData(name, data, type);
}

void RegValueIterator::GetValue(StringW& name, StringW& text)
{
    ByteArray data;
    std::uint32_t type = 0;
    ReadData(name, data, type);
    text.Empty();
    if (m_dwLastError != 0) {
        name.Empty();
        return;
    }
    std::uint32_t bits = 0;
    if (type == platform::REG_SZ)
        text = Private::TextFromData(data);
    else if (type == platform::REG_DWORD && Private::DwordFromData(data, bits))
        text.FromInt(static_cast<int>(bits));
}

void RegValueIterator::GetValue(Textura::StringT<char>& name, Textura::StringT<char>& text)
{
    StringW wideName;
    StringW wideText;
    // One call of the wide overload does the reading, so the position moves once; both results are
    // converted afterwards.
    GetValue(wideName, wideText);
    name = Textura::StringT<char>(wideName);
    text = Textura::StringT<char>(wideText);
}

void RegValueIterator::GetValue(StringW& name, unsigned int& value, unsigned int defaultValue)
{
    ByteArray data;
    std::uint32_t type = 0;
    ReadData(name, data, type);
    // Set before the type is examined, so a failed read, another type or a text without a number
    // all leave the default in place.
    value = defaultValue;
    if (m_dwLastError != 0) {
        name.Empty();
        return;
    }
    std::uint32_t bits = 0;
    unsigned int parsed = 0;
    if (type == platform::REG_DWORD && Private::DwordFromData(data, bits))
        value = bits;
    else if (type == platform::REG_SZ && Private::ParseInteger(Private::TextFromData(data), parsed))
        value = parsed;
}

// No data buffer is passed, so only the name and the type are fetched. Unlike ReadData(), a
// failure here leaves the position alone, so a loop that only peeks does not end by itself.
// REG_NONE is 0 as well; GetLastError() tells such a value from a failure.
std::uint32_t RegValueIterator::PeekValueType() const
{
    StringW name;
    std::uint32_t nameLength = NameRoom_();
    name.Alloc(static_cast<int>(nameLength));
    std::uint32_t type = 0;
    m_dwLastError =
        platform::RegEnumValue(m_hKey, m_dwPos, name.str(), &nameLength, nullptr, &type, nullptr, nullptr);
    if (m_dwLastError == 0)
        return type;
    if (m_bThrowExceptions)
        Private::ErrRegistry(Private::IDS_ERR_REGVALUEITERATOR_PEEKVALUETYPE, m_dwLastError,
                             GetKeyName().SQuote());
    return 0;
}

} // namespace Hivemark
