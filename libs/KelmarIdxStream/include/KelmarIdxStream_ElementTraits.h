// What the traits of the index's element lists ("BlockInfos", "DocInfos", "Zones")
// share. An element is a counted pointer to an element object of its index; a node
// of the skip list keeps the element's bytes as its content (a byte string) and the
// key the traits derive from the element. The traits header is the last ID given out:
//
//   offset  width  field
//   0       4      sint32 last ID (0 for a new list); the next element gets one more
//
// It is read when the list opens and written when the list commits, so IDs start at
// 1 and are never used twice, not even after deletions. The traits object is
// counted (one reference for its creator) and is made for one index, never none.
#pragma once

#include "KelmarIdxStream_Index.h"

#include <Faulter_Errors.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefCounted.h>
#include <Laddera_ElementTraits.h>
#include <Laddera_Records.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_Interfaces.h>
#include <Streams_TextDebug.h>
#include <Textura_String.h>

#include <cstdint>

namespace KelmarIdxStream {

// What every element object keeps of its index. The index is not held: it owns its
// lists and outlives their elements. References count with interlocked operations,
// which serves a thread-safe index and any other alike. Holdwell::UnknownImplT
// completes an element.
class IndexElementBase : public Holdwell::UnknownImplBase
{
public:
    Index* GetIndex() const { return m_pIndex; }
    bool IsThreadSafe() const { return m_bThreadSafe; }

protected:
    IndexElementBase(Index* index, bool threadSafe) : m_pIndex(index), m_bThreadSafe(threadSafe) {}

private:
    Index* m_pIndex;
    bool m_bThreadSafe;
};

template <class Key, class I>
class IndexElementTraitsT : public Holdwell::RefCounted
{
public:
    using ElementKey = Key;
    using ElementContent = Textura::StringT<char>;
    using Element = Holdwell::CoPtr<I>;

    Index* GetIndex() const { return m_pIndex; }

    // ---- IDs ----

    std::int32_t GenerateID() { return ++m_nLastID; }
    std::int32_t GetLastID() const { return m_nLastID; }

    int GetHeaderStreamSize() const { return 4; }
    void WriteHeader(Streams::IBinaryWriteStream* stream) const { stream->WriteValue(m_nLastID); }
    void ReadHeader(Streams::IBinaryReadStream* stream) { Laddera::Records::Read(*stream, m_nLastID); }

    // ---- what the skip list tests and clears ----

    bool ElementIsEmpty(const Element& element) const { return element.IsNull(); }
    bool ElementContentIsEmpty(const ElementContent& content) const { return content.Length() == 0; }
    void EmptyElement(Element& element) const { element.Reset(); }
    void EmptyElementContent(ElementContent& content) const { content.Empty(); }

    // "NULL" for an empty element, else its own debug text.
    void DebugWriteElementContent(Streams::ITextWriteStreamAPtr stream, const Element& element) const
    {
        if (element.IsNull())
            stream->WriteString("NULL");
        else
            Streams::dbg_WriteTo(stream, Holdwell::CoPtrC<IUnknown>(element));
    }

    // ---- the stream forms of a node's key and content ----

    int KeyStreamSize(const ElementKey& key) const { return Private::StreamSizeOf(key); }
    int ContentStreamSize(const ElementContent& content) const
    {
        return Laddera::Records::StreamSize(content);
    }
    template <class S>
    void WriteKey(S& stream, const ElementKey& key) const
    {
        Private::WriteValue(stream, key);
    }
    template <class S>
    void ReadKey(S& stream, ElementKey& key) const
    {
        Private::ReadValue(stream, key);
    }
    template <class S>
    void WriteContent(S& stream, const ElementContent& content) const
    {
        stream.WriteString(content);
    }
    template <class S>
    void ReadContent(S& stream, ElementContent& content) const
    {
        Laddera::Records::Read(stream, content);
    }
    void SkipContent(Laddera::Records::RecordReader& stream) const
    {
        Laddera::Records::Skip(stream, ElementContent());
    }

protected:
    // `sourceFile` names the unit in the assertion raised for a missing index.
    IndexElementTraitsT(Index* pIndex, const char* sourceFile, int line) : m_pIndex(pIndex)
    {
        if (!pIndex)
            Faulter::ThrowAssertException("pIndex != NULL", sourceFile, line);
    }
    ~IndexElementTraitsT() override = default;

    // The bytes a write leaves in a growing stream, as the content.
    static void TakeContent(Streams::DynamicMemBinaryWriteStream& stream, ElementContent& content)
    {
        content.Empty();
        stream.SwapBuffer(content);
    }

private:
    Index* m_pIndex;
    std::int32_t m_nLastID = 0;
};

// The difference of two IDs, kept in range: its sign is the order of the IDs.
inline int CompareElementIDs(std::int32_t a, std::int32_t b)
{
    const long long d = static_cast<long long>(a) - b;
    return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : static_cast<int>(d);
}

} // namespace KelmarIdxStream
