// The typed reads of node records and file headers. A stream's typed read answers
// false when the bytes are not there; here that becomes the stream read error that
// names the form, so a short record never yields half-filled fields.
#pragma once

#include <Streams_Errors.h>
#include <Textura_String.h>

#include <cstdint>
#include <cstring>

namespace Laddera {
namespace Records {

inline constexpr const char kReadOperation[] = "Streams::operator >> <Base>";

template <class S>
void Read(S& stream, bool& value)
{
    if (!stream.ReadValue(value))
        Streams::ErrFailedToReadFromStream(kReadOperation, "bool");
}
template <class S>
void Read(S& stream, std::uint8_t& value)
{
    if (!stream.ReadValue(value))
        Streams::ErrFailedToReadFromStream(kReadOperation, "uint8");
}
template <class S>
void Read(S& stream, std::int32_t& value)
{
    if (!stream.ReadValue(value))
        Streams::ErrFailedToReadFromStream(kReadOperation, "sint32");
}
template <class S>
void Read(S& stream, long long& value)
{
    if (!stream.ReadValue(value))
        Streams::ErrFailedToReadFromStream(kReadOperation, "sint64");
}
template <class S>
void Read(S& stream, Textura::StringT<char>& value)
{
    if (!stream.ReadString(value))
        Streams::ErrFailedToReadFromStream(kReadOperation, "StringA");
}
template <class S>
void Read(S& stream, Textura::StringT<char16_t>& value)
{
    if (!stream.ReadString(value))
        Streams::ErrFailedToReadFromStream(kReadOperation, "StringW");
}
template <class S>
void ReadArray(S& stream, long long* values, int count)
{
    if (!stream.ReadArray(values, count))
        Streams::ErrFailedToReadFromStream(kReadOperation, "sint64");
}

// The bytes of one record read in place, for the typed reads above: what a memory
// stream over the same bytes reads, and false where it would fail, without making a
// stream object per record.
class RecordReader
{
public:
    RecordReader(const char* bytes, int count) : m_pBytes(bytes), m_nCount(count) {}

    bool ReadValue(std::int32_t& value) { return Take(&value, 4); }
    bool ReadValue(long long& value) { return Take(&value, 8); }
    bool ReadArray(long long* values, int count)
    {
        return count >= 0 && count <= (m_nCount - m_nPos) / 8 && Take(values, 8 * count);
    }
    // A length, then that many characters; on false the string is empty.
    template <class Ch>
    bool ReadString(Textura::StringT<Ch>& s)
    {
        const char* chars = nullptr;
        int length = 0;
        if (!StringInPlace<Ch>(chars, length)) {
            s.Empty();
            return false;
        }
        s.Copy(reinterpret_cast<const Ch*>(chars), length);
        return true;
    }
    // Past a string as ReadString reads it, reading none of its characters.
    template <class Ch>
    bool SkipString()
    {
        const char* chars = nullptr;
        int length = 0;
        return StringInPlace<Ch>(chars, length);
    }
    // The bytes of a string of chars as ReadString reads it, left in place.
    bool ReadBytesInPlace(const char*& bytes, int& length) { return StringInPlace<char>(bytes, length); }

    bool Skip(int count)
    {
        if (count < 0 || count > m_nCount - m_nPos)
            return false;
        m_nPos += count;
        return true;
    }

    int Pos() const { return m_nPos; }
    void SetPos(int position) { m_nPos = position; }

private:
    // A string's length, checked, and where its `length` characters lie; the
    // reader moves past them.
    template <class Ch>
    bool StringInPlace(const char*& chars, int& length)
    {
        std::int32_t n = 0;
        if (!Take(&n, 4) || n < 0 || n > Textura::StringT<Ch>::kMaxLength ||
            n > (m_nCount - m_nPos) / static_cast<int>(sizeof(Ch)))
            return false;
        chars = m_pBytes + m_nPos;
        length = n;
        m_nPos += n * static_cast<int>(sizeof(Ch));
        return true;
    }
    bool Take(void* value, int count)
    {
        if (count > m_nCount - m_nPos)
            return false;
        std::memcpy(value, m_pBytes + m_nPos, static_cast<std::size_t>(count));
        m_nPos += count;
        return true;
    }

    const char* m_pBytes;
    int m_nCount;
    int m_nPos = 0;
};

// Past a value as Read reads it, with Read's error where it would fail.
inline void Skip(RecordReader& stream, std::int32_t)
{
    if (!stream.Skip(4))
        Streams::ErrFailedToReadFromStream(kReadOperation, "sint32");
}
template <class Ch>
void Skip(RecordReader& stream, const Textura::StringT<Ch>&)
{
    if (!stream.template SkipString<Ch>())
        Streams::ErrFailedToReadFromStream(kReadOperation, sizeof(Ch) == 1 ? "StringA" : "StringW");
}
// Writes one record straight into bytes the caller sized for it (its length, at
// least kMinRecordSize): the forms a memory stream writes, without making a stream
// object per record.
class RecordWriter
{
public:
    explicit RecordWriter(char* bytes) : m_pBytes(bytes) {}

    void WriteValue(std::int32_t value) { Put(&value, 4); }
    void WriteValue(long long value) { Put(&value, 8); }
    void WriteArray(const long long* values, int count) { Put(values, 8 * count); }
    void Write(const void* bytes, int count) { Put(bytes, count); }
    // A length, then that many characters.
    template <class Ch>
    void WriteString(const Textura::LightStringT<Ch>& s)
    {
        WriteChars(s.c_str(), s.Length());
    }
    template <class Ch>
    void WriteString(const Textura::StringT<Ch>& s)
    {
        WriteChars(s.c_str(), s.Length());
    }

    int Pos() const { return m_nPos; }
    // The next `count` bytes, for a caller that lays them out itself.
    char* Take(int count)
    {
        char* const at = m_pBytes + m_nPos;
        m_nPos += count;
        return at;
    }

private:
    // Inlined by force, as Put: a record appended in bulk writes its key and content
    // this way, and a call for each costs as much as the copy.
    template <class Ch>
    [[gnu::always_inline]] void WriteChars(const Ch* s, int length)
    {
        WriteValue(static_cast<std::int32_t>(length));
        Put(s, length * static_cast<int>(sizeof(Ch)));
    }
    [[gnu::always_inline]] void Put(const void* bytes, int count)
    {
        if (count > 0)
            std::memcpy(m_pBytes + m_nPos, bytes, static_cast<std::size_t>(count));
        m_nPos += count;
    }

    char* m_pBytes;
    int m_nPos = 0;
};

// Stream sizes of the record forms.
inline int StreamSize(std::int32_t)
{
    return 4;
}
inline int StreamSize(const Textura::StringT<char>& s)
{
    return 4 + s.Length();
}
inline int StreamSize(const Textura::StringT<char16_t>& s)
{
    return 4 + 2 * s.Length();
}

} // namespace Records
} // namespace Laddera
