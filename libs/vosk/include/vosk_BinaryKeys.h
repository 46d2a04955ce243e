// Binary keys: byte strings built so that comparing two keys byte by byte, as
// unsigned bytes with a proper prefix first, gives the order of the composite values
// they encode. The components a key writer appends:
//
//   component                    bytes
//   raw narrow string            the bytes, then one 0 byte (an empty string is 00)
//   int32, big-endian            most significant byte first (orders non-negatives)
//   int32, not big-endian        memory order, least significant byte first
//   bool                         01 true, 00 false
//   byte                         the byte as it is
//   double, big-endian           order-preserving: the IEEE bits with the sign bit
//                                flipped (all bits flipped for negatives), most
//                                significant byte first
//   double, not big-endian       the IEEE bits in memory order
#pragma once

#include "vosk_Assert.h"

#include <Textura_String.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace vosk {

class BinaryKey;

class ICompareBinaryKey
{
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // The sign of this key minus `key`.
    virtual int CompareBinaryKey(const BinaryKey& key) const = 0;

protected:
    ~ICompareBinaryKey() = default;
};

// Three-way comparison of two byte runs as unsigned bytes, a proper prefix first.
inline int CompareKeyBytes(const char* a, int lengthA, const char* b, int lengthB)
{
    const int common = lengthA < lengthB ? lengthA : lengthB;
    if (common > 0) {
        const int r = std::memcmp(a, b, static_cast<std::size_t>(common)); // memcmp is unsigned
        if (r != 0)
            return r < 0 ? -1 : 1;
    }
    return (lengthA > lengthB) - (lengthA < lengthB);
}

// A value as often as an object: the count matters only when the key is handed out
// through ICompareBinaryKey.
class BinaryKey : public ICompareBinaryKey
{
public:
    BinaryKey() = default;
    BinaryKey(const BinaryKey& other) : m_KeyBytes(other.m_KeyBytes) {}
    explicit BinaryKey(const Textura::StringT<char>& bytes) : m_KeyBytes(bytes) {}
    BinaryKey(const char* bytes, int length) : m_KeyBytes(bytes, length) {}
    // A moved key hands its bytes over and is left empty; its count stays its own.
    BinaryKey(BinaryKey&& other) noexcept
        : m_KeyBytes(static_cast<Textura::StringT<char>&&>(other.m_KeyBytes))
    {}
    BinaryKey& operator=(const BinaryKey& other)
    {
        m_KeyBytes = other.m_KeyBytes;
        return *this;
    }
    BinaryKey& operator=(BinaryKey&& other) noexcept
    {
        m_KeyBytes = static_cast<Textura::StringT<char>&&>(other.m_KeyBytes);
        return *this;
    }
    virtual ~BinaryKey() = default;

    int AddRef() override { return m_nRefCount.fetch_add(1) + 1; }
    int Release() override
    {
        const int count = m_nRefCount.fetch_sub(1) - 1;
        if (count == 0) {
            m_nRefCount.store(0xFFFF);
            delete this;
        }
        return count;
    }
    int CompareBinaryKey(const BinaryKey& key) const override
    {
        return CompareKeyBytes(m_KeyBytes.c_str(), m_KeyBytes.Length(), key.m_KeyBytes.c_str(),
                               key.m_KeyBytes.Length());
    }

    bool IsEmpty() const { return m_KeyBytes.Length() == 0; }
    int Length() const { return m_KeyBytes.Length(); }
    const char* GetBytes() const { return m_KeyBytes.c_str(); }
    Textura::StringT<char> GetKeyBytes() const { return m_KeyBytes; }
    void Empty() { m_KeyBytes.Empty(); }
    // The key becomes these bytes, written into its own block where that is not
    // shared and large enough: a key read again and again allocates once.
    void Assign(const char* bytes, int length) { m_KeyBytes.Copy(bytes, length); }

    friend bool operator==(const BinaryKey& a, const BinaryKey& b) { return a.CompareBinaryKey(b) == 0; }

private:
    std::atomic<std::int32_t> m_nRefCount{1};
    Textura::StringT<char> m_KeyBytes;
};

// The base of key writers. Derived writers turn texts into locale sort keys
// (PutString) and append them with PutRawString; the base only keeps the locale.
class BinaryKeyWriteStream
{
public:
    explicit BinaryKeyWriteStream(int lcid) : m_LCID(lcid) {}
    BinaryKeyWriteStream(const BinaryKeyWriteStream&) = delete;
    BinaryKeyWriteStream& operator=(const BinaryKeyWriteStream&) = delete;
    virtual ~BinaryKeyWriteStream() = default;

    virtual void PutString(const Textura::StringT<char>& s, bool descending) = 0;
    virtual void PutString(const Textura::StringT<char16_t>& s, bool descending) = 0;

    void PutRawString(const Textura::StringT<char>& s)
    {
        Append(s.c_str(), s.Length());
        Append("", 1);
    }
    void Put(std::int32_t value, bool bigEndian)
    {
        unsigned char bytes[4];
        std::memcpy(bytes, &value, 4);
        if (bigEndian)
            Reverse(bytes, 4);
        Append(reinterpret_cast<const char*>(bytes), 4);
    }
    void Put(bool value) { Append(value ? "\x01" : "\x00", 1); }
    // One byte as it is (a code or a flag of a composite value).
    void PutByte(unsigned char value) { Append(reinterpret_cast<const char*>(&value), 1); }
    void Put(double value, bool bigEndian)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, 8);
        unsigned char bytes[8];
        if (bigEndian) {
            bits = (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
            std::memcpy(bytes, &bits, 8);
            Reverse(bytes, 8);
        } else {
            std::memcpy(bytes, &bits, 8);
        }
        Append(reinterpret_cast<const char*>(bytes), 8);
    }

    BinaryKey GetBinaryKey() const { return BinaryKey(m_Bytes); }
    int GetLCID() const { return m_LCID; }

protected:
    void Append(const char* bytes, int count) { m_Bytes.Insert(m_Bytes.Length(), bytes, count); }

private:
    static void Reverse(unsigned char* bytes, int n)
    {
        for (int i = 0; i < n / 2; ++i) {
            const unsigned char t = bytes[i];
            bytes[i] = bytes[n - 1 - i];
            bytes[n - 1 - i] = t;
        }
    }

    int m_LCID;
    Textura::StringT<char> m_Bytes;
};

// Reads two keys component by component, for comparisons that look at some
// components only. The checks fire before a read would pass a key's end.
class BinaryKeyComponentComparer
{
public:
    BinaryKeyComponentComparer(const BinaryKey& key1, const BinaryKey& key2)
        : m_ptr1(key1.GetBytes()), m_endPtr1(key1.GetBytes() + key1.Length()), m_ptr2(key2.GetBytes()),
          m_endPtr2(key2.GetBytes() + key2.Length())
    {}

    // The next n zero-terminated strings of both keys, in order: the first
    // difference, or 0 with both positions behind the n strings. A key that ends
    // without a terminator ends its string there.
    int CompareStrings(int n)
    {
        for (int i = 0; i < n; ++i) {
            const char* end1 = Terminator(m_ptr1, m_endPtr1);
            const char* end2 = Terminator(m_ptr2, m_endPtr2);
            const int r = CompareKeyBytes(m_ptr1, static_cast<int>(end1 - m_ptr1), m_ptr2,
                                          static_cast<int>(end2 - m_ptr2));
            if (r != 0)
                return r;
            m_ptr1 = end1 < m_endPtr1 ? end1 + 1 : end1;
            m_ptr2 = end2 < m_endPtr2 ? end2 + 1 : end2;
        }
        return 0;
    }

    void Skip(int nRepeatTimes)
    {
        VOSK_ASSERT(nRepeatTimes >= 0, "nRepeatTimes >= 0", "vosk_BinaryKeys", 239);
        if (nRepeatTimes == 0)
            return;
        VOSK_ASSERT(m_ptr1 != nullptr, "m_ptr1 != NULL", "vosk_BinaryKeys", 242);
        VOSK_ASSERT(m_ptr2 != nullptr, "m_ptr2 != NULL", "vosk_BinaryKeys", 243);
        const long long step = 4LL * nRepeatTimes;
        VOSK_ASSERT(step <= m_endPtr1 - m_ptr1, "m_ptr1 <= m_endPtr1", "vosk_BinaryKeys", 247);
        VOSK_ASSERT(step <= m_endPtr2 - m_ptr2, "m_ptr2 <= m_endPtr2", "vosk_BinaryKeys", 248);
        m_ptr1 += step;
        m_ptr2 += step;
    }

    // The next one-byte component of both keys, as unsigned values.
    int CompareInt()
    {
        VOSK_ASSERT(m_ptr1 != nullptr, "m_ptr1 != NULL", "vosk_BinaryKeys", 195);
        VOSK_ASSERT(m_ptr2 != nullptr, "m_ptr2 != NULL", "vosk_BinaryKeys", 196);
        VOSK_ASSERT(m_endPtr1 - m_ptr1 >= 1, "m_ptr1 + sizeof(IntType) <= m_endPtr1", "vosk_BinaryKeys", 197);
        VOSK_ASSERT(m_endPtr2 - m_ptr2 >= 1, "m_ptr2 + sizeof(IntType) <= m_endPtr2", "vosk_BinaryKeys", 198);
        const unsigned char a = static_cast<unsigned char>(*m_ptr1);
        const unsigned char b = static_cast<unsigned char>(*m_ptr2);
        if (a != b)
            return a > b ? 1 : -1;
        ++m_ptr1;
        ++m_ptr2;
        return 0;
    }

private:
    static const char* Terminator(const char* p, const char* end)
    {
        while (p < end && *p != '\0')
            ++p;
        return p;
    }

    const char* m_ptr1;
    const char* m_endPtr1;
    const char* m_ptr2;
    const char* m_endPtr2;
};

} // namespace vosk
