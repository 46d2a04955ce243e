// Binary streams: typed values, arrays and strings in one fixed byte encoding, the
// storage format of index files, skip lists, binary keys and time ranges.
//
// Little-endian, unaligned, no type tag, no version, no checksum: the reader knows
// what comes next.
//
//   value                          bytes  encoding
//   char, signed/unsigned char     1      the byte
//   bool                           1      0 false, 1 true (any non-zero byte reads true)
//   char16_t                       2      one UTF-16 code unit
//   short, unsigned short          2      two's complement
//   int, unsigned int              4      two's complement
//   unsigned long                  4      a 32-bit quantity (the low 32 bits are written)
//   long long, unsigned long long  8      two's complement
//   float, double                  4, 8   the IEEE 754 bit pattern
//   GUID                           16     Data1 (4), Data2 (2), Data3 (2), Data4 (8 bytes)
//   array of n                     n x    the elements back to back, no count
//   narrow string                  4 + n  n as int (bytes), the bytes; no terminator
//   wide string                    4 + 2n n as int (UTF-16 units), the units
//   narrow text in a code page     4 + n  a narrow string of the converted bytes (UTF-8
//                                         for the Utf8 forms, no byte-order mark)
//
// Readers are all or nothing: false leaves the position where it was and the target
// unchanged (ReadString empties it). A stored string length that is negative or
// larger than the bytes that follow is corrupt data: false, without allocating it.
#pragma once

#include "Streams_CoreAccess.h"
#include "Streams_Errors.h"
#include "Streams_Interfaces.h"
#include "Streams_TextReading.h"

#include <Textura_Functions.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/com.h>

#include <climits>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Streams {

namespace Private {

inline constexpr unsigned kCodePageUtf8 = 65001;

// How a value is stored: the type whose bytes stand in the stream.
template <class T>
struct StoredAs
{
    using type = T;
};
template <>
struct StoredAs<bool>
{
    using type = unsigned char;
};
template <>
struct StoredAs<unsigned long>
{
    using type = std::uint32_t;
};

} // namespace Private

template <class Base>
class BinaryReadStreamImpl : public Base
{
public:
    bool ReadValue(char& value) { return Read_(value); }
    bool ReadValue(char16_t& value) { return Read_(value); }
    bool ReadValue(bool& value) { return Read_(value); }
    bool ReadValue(signed char& value) { return Read_(value); }
    bool ReadValue(unsigned char& value) { return Read_(value); }
    bool ReadValue(short& value) { return Read_(value); }
    bool ReadValue(unsigned short& value) { return Read_(value); }
    bool ReadValue(int& value) { return Read_(value); }
    bool ReadValue(unsigned int& value) { return Read_(value); }
    bool ReadValue(long long& value) { return Read_(value); }
    bool ReadValue(unsigned long long& value) { return Read_(value); }
    bool ReadValue(unsigned long& value) { return Read_(value); }
    bool ReadValue(float& value) { return Read_(value); }
    bool ReadValue(double& value) { return Read_(value); }
    bool ReadValue(GUID& value) { return Read_(value); }

    // count elements, or false consuming nothing; count 0 is true also at the end.
    bool ReadArray(signed char* values, int count) { return ReadArray_(values, count); }
    bool ReadArray(unsigned char* values, int count) { return ReadArray_(values, count); }
    bool ReadArray(short* values, int count) { return ReadArray_(values, count); }
    bool ReadArray(unsigned short* values, int count) { return ReadArray_(values, count); }
    bool ReadArray(int* values, int count) { return ReadArray_(values, count); }
    bool ReadArray(unsigned int* values, int count) { return ReadArray_(values, count); }
    bool ReadArray(long long* values, int count) { return ReadArray_(values, count); }
    bool ReadArray(unsigned long long* values, int count) { return ReadArray_(values, count); }

    bool ReadString(Textura::StringT<char>& s) { return ReadString_(s); }
    bool ReadString(Textura::StringT<char16_t>& s) { return ReadString_(s); }

    bool ReadCharA(char& ch) { return Read_(ch); }
    bool ReadCharA(char16_t& ch) { return this->ReadCharA(0u, ch); }
    bool ReadStringA(Textura::StringT<char>& s) { return ReadString_(s); }
    bool ReadStringA(Textura::StringT<char16_t>& s) { return this->ReadStringA(0u, s); }
    // The next byte, or all bits set at the end (like a stored 0xFF byte).
    char GetCharA()
    {
        char ch;
        return Read_(ch) ? ch : TextLiterals<char>::EofChar();
    }
    // One byte of the code page as one UTF-16 unit.
    bool ReadCharA(unsigned int codePage, char16_t& ch)
    {
        char byte;
        if (!Read_(byte))
            return false;
        ch = Textura::ConvertChar(codePage, byte);
        return true;
    }
    // A narrow string converted from the code page; on false s is unchanged.
    bool ReadStringA(unsigned int codePage, Textura::StringT<char16_t>& s)
    {
        Textura::StringT<char> bytes;
        if (!ReadString_(bytes))
            return false;
        s.CopyCP(codePage, bytes.c_str(), bytes.Length());
        return true;
    }
    bool ReadStringUtf8(Textura::StringT<char16_t>& s)
    {
        return this->ReadStringA(Private::kCodePageUtf8, s);
    }

    // Consumes the next byte when it equals value.
    bool Match(signed char value) { return MatchByte_(static_cast<unsigned char>(value)); }
    bool Match(unsigned char value) { return MatchByte_(value); }

protected:
    BinaryReadStreamImpl() = default;
    ~BinaryReadStreamImpl() = default;

private:
    template <class T>
    bool Read_(T& value)
    {
        typename Private::StoredAs<T>::type stored;
        if (!Private::ReadExact(this->GetCore(), &stored, sizeof stored))
            return false;
        if constexpr (std::is_same_v<T, bool>)
            value = stored != 0;
        else
            value = static_cast<T>(stored);
        return true;
    }

    template <class T>
    bool ReadArray_(T* values, int count)
    {
        auto* core = this->GetCore();
        if constexpr (InPlaceCore<std::remove_pointer_t<decltype(core)>>) {
            return core->ReadArray(values, count);
        } else {
            STREAMS_CHECK(count >= 0, "Streams_BinaryStreams");
            STREAMS_CHECK(values != NULL || count == 0, "Streams_BinaryStreams");
            const long long bytes = static_cast<long long>(count) * static_cast<long long>(sizeof(T));
            return bytes <= INT_MAX && Private::ReadExact(core, values, static_cast<int>(bytes));
        }
    }

    // The length is checked against the data before the string is sized: over the
    // memory cores against the bytes left, over other cores by growing the string
    // only as its characters arrive.
    template <class ch>
    bool ReadString_(Textura::StringT<ch>& s)
    {
        auto* core = this->GetCore();
        constexpr long long kSize = sizeof(ch);
        int length = 0;
        if (!Read_(length)) {
            s.Empty();
            return false;
        }
        const auto fail = [&](long long consumed) {
            core->SeekByte64(-(static_cast<long long>(sizeof length) + consumed), dirCur);
            s.Empty();
            return false;
        };
        if (length < 0 || length > Textura::StringT<ch>::kMaxLength)
            return fail(0);
        if constexpr (InPlaceCore<std::remove_pointer_t<decltype(core)>>) {
            if (core->BytesLeft_() < length * kSize)
                return fail(0);
            s.Copy(reinterpret_cast<const ch*>(core->ReadPtr_()), length);
            core->Advance_(length * kSize);
            return true;
        } else {
            s.Empty();
            int have = 0;
            while (have < length) {
                const int room = have < 4096 ? 4096 : have;
                const int chunk = length - have < room ? length - have : room;
                s.ReAlloc(have + chunk);
                const int bytes = static_cast<int>(chunk * kSize);
                const int got = Private::SoftReadAll(core, reinterpret_cast<char*>(s.str() + have), bytes);
                if (got < bytes)
                    return fail(have * kSize + got);
                have += chunk;
            }
            return true;
        }
    }

    bool MatchByte_(unsigned char value)
    {
        unsigned char next;
        if (this->GetCore()->AtEnd() || !Private::PeekExact(this->GetCore(), &next, 1) || next != value)
            return false;
        return Private::ReadExact(this->GetCore(), &next, 1);
    }
};

template <class Base>
class BinaryWriteStreamImpl : public Base
{
public:
    void WriteValue(char value) { Write_(value); }
    void WriteValue(char16_t value) { Write_(value); }
    void WriteValue(bool value) { Write_(value); }
    void WriteValue(signed char value) { Write_(value); }
    void WriteValue(unsigned char value) { Write_(value); }
    void WriteValue(short value) { Write_(value); }
    void WriteValue(unsigned short value) { Write_(value); }
    void WriteValue(int value) { Write_(value); }
    void WriteValue(unsigned int value) { Write_(value); }
    void WriteValue(long long value) { Write_(value); }
    void WriteValue(unsigned long long value) { Write_(value); }
    void WriteValue(unsigned long value) { Write_(value); }
    void WriteValue(float value) { Write_(value); }
    void WriteValue(double value) { Write_(value); }
    void WriteValue(const GUID& value) { Write_(value); }

    // A null text is the empty string (four zero bytes).
    void WriteString(const char* s) { WriteString_(s, Textura::StrLen(s)); }
    void WriteString(const char16_t* s) { WriteString_(s, Textura::StrLen(s)); }
    void WriteString(const Textura::LightStringT<char>& s) { WriteString_(s.c_str(), s.Length()); }
    void WriteString(const Textura::LightStringT<char16_t>& s) { WriteString_(s.c_str(), s.Length()); }
    void WriteString(const Textura::StringT<char>& s) { WriteString_(s.c_str(), s.Length()); }
    void WriteString(const Textura::StringT<char16_t>& s) { WriteString_(s.c_str(), s.Length()); }

    void WriteArray(const signed char* values, int count) { WriteArray_(values, count); }
    void WriteArray(const unsigned char* values, int count) { WriteArray_(values, count); }
    void WriteArray(const short* values, int count) { WriteArray_(values, count); }
    void WriteArray(const unsigned short* values, int count) { WriteArray_(values, count); }
    void WriteArray(const int* values, int count) { WriteArray_(values, count); }
    void WriteArray(const unsigned int* values, int count) { WriteArray_(values, count); }
    void WriteArray(const long long* values, int count) { WriteArray_(values, count); }
    void WriteArray(const unsigned long long* values, int count) { WriteArray_(values, count); }

    void WriteCharA(char ch) { Write_(ch); }
    void WriteCharA(char16_t ch) { this->WriteCharA(0u, ch); }
    void WriteStringA(const char* s) { WriteString_(s, Textura::StrLen(s)); }
    void WriteStringA(const char16_t* s) { this->WriteStringA(0u, s, Textura::StrLen(s)); }
    void WriteStringA(const char* s, int length) { WriteString_(s, length); }
    void WriteStringA(const char16_t* s, int length) { this->WriteStringA(0u, s, length); }
    void WriteStringA(const Textura::LightStringT<char>& s) { WriteString_(s.c_str(), s.Length()); }
    void WriteStringA(const Textura::LightStringT<char16_t>& s)
    {
        this->WriteStringA(0u, s.c_str(), s.Length());
    }
    void WriteStringA(const Textura::StringT<char>& s) { WriteString_(s.c_str(), s.Length()); }
    void WriteStringA(const Textura::StringT<char16_t>& s) { this->WriteStringA(0u, s.c_str(), s.Length()); }
    // One UTF-16 unit as one byte of the code page.
    void WriteCharA(unsigned int codePage, char16_t ch) { Write_(Textura::ConvertChar(codePage, ch)); }
    // The text converted to the code page, as a narrow string.
    void WriteStringA(unsigned int codePage, const char16_t* s, int length)
    {
        const int n = Textura::StrLenCP(codePage, s, length);
        // Results below 256 bytes are converted on the stack.
        char local[256];
        if (n < static_cast<int>(sizeof local)) {
            if (n > 0)
                Textura::StrMemCopyCP(codePage, local, s, length);
            WriteString_(local, n);
        } else {
            Textura::StringT<char> converted;
            converted.CopyCP(codePage, s, length);
            WriteString_(converted.c_str(), converted.Length());
        }
    }
    void WriteStringUtf8(const char16_t* s)
    {
        this->WriteStringA(Private::kCodePageUtf8, s, Textura::StrLen(s));
    }
    void WriteStringUtf8(const char16_t* s, int length)
    {
        this->WriteStringA(Private::kCodePageUtf8, s, length);
    }
    void WriteStringUtf8(const Textura::LightStringT<char16_t>& s)
    {
        this->WriteStringA(Private::kCodePageUtf8, s.c_str(), s.Length());
    }
    void WriteStringUtf8(const Textura::StringT<char16_t>& s)
    {
        this->WriteStringA(Private::kCodePageUtf8, s.c_str(), s.Length());
    }
    // count copies of ch, no count in front.
    void WriteCharA(char ch, int count)
    {
        STREAMS_CHECK(count >= 0, "Streams_BinaryStreams");
        Private::WriteRepeatedElements(this->GetCore(), ch, count);
    }

protected:
    BinaryWriteStreamImpl() = default;
    ~BinaryWriteStreamImpl() = default;

private:
    template <class T>
    void Write_(const T& value)
    {
        const auto stored = static_cast<typename Private::StoredAs<T>::type>(value);
        auto* core = this->GetCore();
        if constexpr (InPlaceCore<std::remove_pointer_t<decltype(core)>>)
            core->WriteValue(stored);
        else
            core->WriteBytes(reinterpret_cast<const char*>(&stored), static_cast<int>(sizeof stored));
    }

    template <class T>
    void WriteArray_(const T* values, int count)
    {
        auto* core = this->GetCore();
        if constexpr (InPlaceCore<std::remove_pointer_t<decltype(core)>>) {
            core->WriteArray(values, count);
        } else {
            STREAMS_CHECK(count >= 0, "Streams_BinaryStreams");
            STREAMS_CHECK(values != NULL || count == 0, "Streams_BinaryStreams");
            STREAMS_CHECK(count <= INT_MAX / static_cast<int>(sizeof(T)), "Streams_BinaryStreams");
            core->WriteBytes(reinterpret_cast<const char*>(values), count * static_cast<int>(sizeof(T)));
        }
    }

    template <class ch>
    void WriteString_(const ch* s, int length)
    {
        Write_(length);
        WriteArray_(reinterpret_cast<const std::conditional_t<sizeof(ch) == 1, signed char, short>*>(s),
                    length);
    }
};

// ---- stream operators -----------------------------------------------------------------
//
// For any binary stream type (an interface or a class): << writes a value, >> reads
// one and raises ErrFailedToReadFromStream when it is not there.

namespace Private {

template <class T>
constexpr const char* StoredTypeName()
{
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, char>)
        return "char";
    else if constexpr (std::is_same_v<T, char16_t>)
        return "wchar";
    else if constexpr (std::is_same_v<T, signed char>)
        return "sint8";
    else if constexpr (std::is_same_v<T, unsigned char>)
        return "uint8";
    else if constexpr (std::is_same_v<T, short>)
        return "sint16";
    else if constexpr (std::is_same_v<T, unsigned short>)
        return "uint16";
    else if constexpr (std::is_same_v<T, int>)
        return "sint32";
    else if constexpr (std::is_same_v<T, unsigned int> || std::is_same_v<T, unsigned long>)
        return "uint32";
    else if constexpr (std::is_same_v<T, long long>)
        return "sint64";
    else if constexpr (std::is_same_v<T, unsigned long long>)
        return "uint64";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else if constexpr (std::is_same_v<T, double>)
        return "double";
    else
        return "GUID";
}

} // namespace Private

template <class S, class T>
requires requires(S& stream, const T& value)
{
    stream.WriteValue(value);
}
S& operator<<(S& stream, const T& value)
{
    stream.WriteValue(value);
    return stream;
}

template <class S, class T>
requires requires(S& stream, T& value)
{
    {
        stream.ReadValue(value)
        } -> std::same_as<bool>;
}
S& operator>>(S& stream, T& value)
{
    if (!stream.ReadValue(value))
        ErrFailedToReadFromStream("Streams::operator >> <Base>", Private::StoredTypeName<T>());
    return stream;
}

} // namespace Streams
