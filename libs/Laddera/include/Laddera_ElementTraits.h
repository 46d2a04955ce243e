// Element traits of the by-ID and by-document-info lists of an index. A traits class
// tells the skip list the three slot types of its nodes (key, content, element), how
// to test, clear and convert them, their stream forms and the order of the keys:
//
//   traits                               key form                content form
//   IDSkipListTraits<vosk::BinaryKey>    sint32 ID               byte string (the key)
//   IDSkipListTraits<StringT<char16_t>>  sint32 ID               wide string
//   DescriptorsByDocInfoID::
//     SkipListTraits                     sint32, byte string     byte string (the key)
//
// For these the element and the content are the same value: writing the element
// copies it into the content and back. None has a traits header.
#pragma once

#include "Laddera_Compares.h"
#include "Laddera_DebugText.h"
#include "Laddera_Records.h"

#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_BinaryKeys.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace KelmarIdxStream {

namespace Private {

inline bool IsEmptyValue(const vosk::BinaryKey& v)
{
    return v.IsEmpty();
}
inline bool IsEmptyValue(const Textura::StringT<char16_t>& v)
{
    return v.Length() == 0;
}
inline int StreamSizeOf(const vosk::BinaryKey& v)
{
    return 4 + v.Length();
}
inline int StreamSizeOf(const Textura::StringT<char16_t>& v)
{
    return Laddera::Records::StreamSize(v);
}
inline int StreamSizeOf(std::int32_t)
{
    return 4;
}

template <class S>
void WriteValue(S& stream, std::int32_t v)
{
    stream.WriteValue(v);
}
// The key's bytes as they stand, without a counted copy of its string. Inlined by
// force: a record appended in bulk writes a key or two this way, and a call for each
// costs as much as the copy.
template <class S>
[[gnu::always_inline]] inline void WriteValue(S& stream, const vosk::BinaryKey& v)
{
    stream.WriteString(Textura::LightStringT<char>(v.GetBytes(), v.Length()));
}
template <class S>
void WriteValue(S& stream, const Textura::StringT<char16_t>& v)
{
    stream.WriteString(v);
}

template <class S>
void ReadValue(S& stream, std::int32_t& v)
{
    Laddera::Records::Read(stream, v);
}
template <class S>
void ReadValue(S& stream, vosk::BinaryKey& v)
{
    Textura::StringT<char> bytes;
    Laddera::Records::Read(stream, bytes);
    v = vosk::BinaryKey(bytes);
}
// From a record read in place: one copy of the bytes, into the key's own block (the
// one it has already where it can: searches read key after key into one variable).
inline void ReadValue(Laddera::Records::RecordReader& stream, vosk::BinaryKey& v)
{
    const char* bytes = nullptr;
    int length = 0;
    if (!stream.ReadBytesInPlace(bytes, length))
        Streams::ErrFailedToReadFromStream(Laddera::Records::kReadOperation, "StringA");
    v.Assign(bytes, length);
}
template <class S>
void ReadValue(S& stream, Textura::StringT<char16_t>& v)
{
    Laddera::Records::Read(stream, v);
}

// Past a value of a record read in place, with ReadValue's error where it fails.
inline void SkipValue(Laddera::Records::RecordReader& stream, std::int32_t v)
{
    Laddera::Records::Skip(stream, v);
}
inline void SkipValue(Laddera::Records::RecordReader& stream, const vosk::BinaryKey&)
{
    Laddera::Records::Skip(stream, Textura::StringT<char>());
}
inline void SkipValue(Laddera::Records::RecordReader& stream, const Textura::StringT<char16_t>& v)
{
    Laddera::Records::Skip(stream, v);
}

// What the traits of lists whose element is its own content share: no header, the
// copy conversions and the stream forms of key and content. Derived classes name
// their key with `ElementKey`.
template <class Derived, class Key, class Value>
class SameValueTraitsT
{
public:
    using ElementKey = Key;
    using ElementContent = Value;
    using Element = Value;
    // Reading the content is reading the element (see Laddera::ContentIsElement).
    static constexpr bool kContentIsElement = true;

    int AddRef() { return m_nRefCount.fetch_add(1) + 1; }
    int Release()
    {
        const int count = m_nRefCount.fetch_sub(1) - 1;
        if (count == 0) {
            m_nRefCount.store(0xFFFF);
            delete static_cast<Derived*>(this);
        }
        return count;
    }

    int GetHeaderStreamSize() const { return 0; }
    void WriteHeader(Streams::IBinaryWriteStream*) const {}
    void ReadHeader(Streams::IBinaryReadStream*) {}

    bool ElementIsEmpty(const Element& element) const { return IsEmptyValue(element); }
    bool ElementContentIsEmpty(const ElementContent& content) const { return IsEmptyValue(content); }
    void EmptyElement(Element& element) const { element = Element(); }
    void EmptyElementContent(ElementContent& content) const { content = ElementContent(); }
    void WriteElement(ElementContent& content, const Element& element) const { content = element; }
    void ReadElement(const ElementContent& content, Element& element) const { element = content; }

    // A key, or a form of it the derived class sizes and writes as well.
    template <class K>
    int KeyStreamSize(const K& key) const
    {
        return Derived::KeySize(key);
    }
    int ContentStreamSize(const ElementContent& content) const { return StreamSizeOf(content); }
    template <class S, class K>
    void WriteKey(S& stream, const K& key) const
    {
        Derived::WriteKey_(stream, key);
    }
    template <class S>
    void ReadKey(S& stream, ElementKey& key) const
    {
        Derived::ReadKey_(stream, key);
    }
    template <class S>
    void WriteContent(S& stream, const ElementContent& content) const
    {
        WriteValue(stream, content);
    }
    template <class S>
    void ReadContent(S& stream, ElementContent& content) const
    {
        ReadValue(stream, content);
    }
    // Past the content of a record read in place, checked as ReadContent checks it:
    // a node may leave its content in the file (Laddera::NodeT).
    void SkipContent(Laddera::Records::RecordReader& stream) const { SkipValue(stream, ElementContent()); }

protected:
    SameValueTraitsT() = default;

private:
    std::atomic<std::int32_t> m_nRefCount{1};
};

} // namespace Private

// Lookups by element ID: the key is the ID, the element a value found by it.
template <class Value>
class IDSkipListTraits : public Private::SameValueTraitsT<IDSkipListTraits<Value>, std::int32_t, Value>
{
public:
    static int KeySize(std::int32_t) { return 4; }
    template <class S>
    static void WriteKey_(S& stream, std::int32_t key)
    {
        Private::WriteValue(stream, key);
    }
    template <class S>
    static void ReadKey_(S& stream, std::int32_t& key)
    {
        Private::ReadValue(stream, key);
    }
};

namespace DescriptorsByDocInfoID {

// A descriptor's key under the document info it belongs to.
struct ElementKey
{
    std::int32_t m_nDocInfoID = 0;
    vosk::BinaryKey m_Key;
};

// An ElementKey whose binary key lives elsewhere, for a batch the list borrows
// (SkipListT::AppendBorrowedRecords): no counted copy of the key is made.
struct BorrowedKey
{
    std::int32_t m_nDocInfoID = 0;
    const vosk::BinaryKey* m_pKey = nullptr;
};

// All descriptors of one document info.
struct DocInfoIDKey
{
    std::int32_t m_nDocInfoID = 0;
};

// Document-info IDs first, equal IDs by the binary keys.
inline int CompareKeys(const ElementKey& a, const ElementKey& b)
{
    const int r = Laddera::CompareValues(a.m_nDocInfoID, b.m_nDocInfoID);
    return r != 0 ? r : a.m_Key.CompareBinaryKey(b.m_Key);
}
// "DocInfoID=5, DescriptorBinaryKey=" and the key's bytes.
inline std::string DebugText(const ElementKey& key)
{
    return "DocInfoID=" + std::to_string(key.m_nDocInfoID) +
           ", DescriptorBinaryKey=" + Laddera::DebugText(key.m_Key);
}
// As the keys they stand for.
inline int CompareKeys(const BorrowedKey& a, const BorrowedKey& b)
{
    const int r = Laddera::CompareValues(a.m_nDocInfoID, b.m_nDocInfoID);
    return r != 0 ? r : a.m_pKey->CompareBinaryKey(*b.m_pKey);
}
inline int CompareKeys(const BorrowedKey& a, const ElementKey& b)
{
    const int r = Laddera::CompareValues(a.m_nDocInfoID, b.m_nDocInfoID);
    return r != 0 ? r : a.m_pKey->CompareBinaryKey(b.m_Key);
}
inline int CompareKeys(const DocInfoIDKey& a, const ElementKey& b)
{
    return Laddera::CompareValues(a.m_nDocInfoID, b.m_nDocInfoID);
}

class SkipListTraits : public Private::SameValueTraitsT<SkipListTraits, ElementKey, vosk::BinaryKey>
{
public:
    static int KeySize(const ElementKey& key) { return 4 + Private::StreamSizeOf(key.m_Key); }
    static int KeySize(const BorrowedKey& key) { return 4 + Private::StreamSizeOf(*key.m_pKey); }
    template <class S>
    static void WriteKey_(S& stream, const ElementKey& key)
    {
        Private::WriteValue(stream, key.m_nDocInfoID);
        Private::WriteValue(stream, key.m_Key);
    }
    template <class S>
    static void WriteKey_(S& stream, const BorrowedKey& key)
    {
        Private::WriteValue(stream, key.m_nDocInfoID);
        Private::WriteValue(stream, *key.m_pKey);
    }
    static ElementKey OwnedKey(const BorrowedKey& key) { return ElementKey{key.m_nDocInfoID, *key.m_pKey}; }
    template <class S>
    static void ReadKey_(S& stream, ElementKey& key)
    {
        Private::ReadValue(stream, key.m_nDocInfoID);
        Private::ReadValue(stream, key.m_Key);
    }
};

} // namespace DescriptorsByDocInfoID
} // namespace KelmarIdxStream
