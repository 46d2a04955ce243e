// Helpers of the skip-list tests: streams over cores that count, record or fail
// their reads and writes, a traits class with a header and a converting element,
// and hex tables.
#pragma once

#include <Faulter_Errors.h>
#include <Laddera_ElementTraits.h>
#include <Laddera_SkipListT.h>
#include <Streams_BinaryStreams.h>
#include <Streams_Errors.h>
#include <Streams_Objects.h>

#include <kelmar/testing/Hex.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace LadderaTest {

using KelmarTest::RaisedText;

// The assertion text without its line.
inline std::string AssertionHead(const std::string& condition, const std::string& file)
{
    return KelmarTest::AssertionHead(condition) + file + "\r\nLINE=";
}

// "2A 00 01" -> the bytes.
inline std::string Hex(const std::string& text)
{
    return KelmarTest::BytesFromHex(text);
}
inline std::string Repeat(const std::string& bytes, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += bytes;
    return out;
}
inline std::string Le64(long long v)
{
    std::string out(8, '\0');
    std::memcpy(out.data(), &v, 8);
    return out;
}

// What a core saw: one entry per call, "r<pos>+<n>", "w<pos>+<n>" or "sync".
struct CoreLog
{
    std::vector<std::string> entries;
    std::vector<int> readSizes;
};

// A core over a string with the behaviour of a file. `failAtWrite` > 0 makes that
// write (counting from 1) raise after writing half of its bytes, or none of them
// when `m_bTearFailedWrite` is false.
class MemoryCore
{
public:
    std::string m_Data;
    long long m_nPos = 0;
    CoreLog m_Log;
    int m_nWrites = 0;
    int m_nFailAtWrite = 0;
    bool m_bTearFailedWrite = true;

    bool AtEnd() const { return m_nPos >= static_cast<long long>(m_Data.size()); }
    int PosByte32() const { return static_cast<int>(m_nPos); }
    long long PosByte64() const { return m_nPos; }
    int SeekByte32(int offset, Streams::SeekDir origin)
    {
        return static_cast<int>(SeekByte64(offset, origin));
    }
    long long SeekByte64(long long offset, Streams::SeekDir origin)
    {
        const long long base = origin == Streams::dirBegin ? 0
                               : origin == Streams::dirCur ? m_nPos
                                                           : static_cast<long long>(m_Data.size());
        m_nPos = base + offset;
        return m_nPos;
    }
    int SoftReadBytes(char* bytes, int count)
    {
        m_Log.entries.push_back("r" + std::to_string(m_nPos) + "+" + std::to_string(count));
        m_Log.readSizes.push_back(count);
        const long long left = std::max(0LL, static_cast<long long>(m_Data.size()) - m_nPos);
        const int n = static_cast<int>(std::min<long long>(left, count));
        if (n > 0)
            std::memcpy(bytes, m_Data.data() + m_nPos, static_cast<std::size_t>(n));
        m_nPos += n;
        return n;
    }
    int ReadBytes(char* bytes, int count)
    {
        const int n = SoftReadBytes(bytes, count);
        if (n < count)
            Streams::ErrReadBeyondEndOfStream("FileStreamCore::ReadBytes", count - n);
        return n;
    }
    void Flush() { m_Log.entries.push_back("sync"); }
    int SoftWriteBytes(const char* bytes, int count) { return WriteBytes(bytes, count); }
    int WriteBytes(const char* bytes, int count)
    {
        m_Log.entries.push_back("w" + std::to_string(m_nPos) + "+" + std::to_string(count));
        if (++m_nWrites == m_nFailAtWrite) {
            Put(bytes, m_bTearFailedWrite ? count / 2 : 0);
            Faulter::ThrowException("disk full");
        }
        Put(bytes, count);
        return count;
    }

private:
    void Put(const char* bytes, int count)
    {
        if (m_nPos > static_cast<long long>(m_Data.size()))
            m_Data.resize(static_cast<std::size_t>(m_nPos), '\0');
        m_Data.replace(static_cast<std::size_t>(m_nPos), static_cast<std::size_t>(count), bytes,
                       static_cast<std::size_t>(count));
        m_nPos += count;
    }
};

class MemoryStream
    : public Streams::StreamClassT<MemoryStream, MemoryCore, Streams::IReadStream, Streams::IWriteStream,
                                   Streams::IReadWriteStream, Streams::IBinaryReadStream,
                                   Streams::IBinaryWriteStream, Streams::IBinaryReadWriteStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) { GetCore()->m_Data = std::move(bytes); }
    static Holdwell::CoPtr<MemoryStream> Create(std::string bytes = {}) { return New_(std::move(bytes)); }
};

// A list's stream and the core behind it.
struct Backing
{
    Holdwell::CoPtr<MemoryStream> stream;
    explicit Backing(std::string bytes = {}) : stream(MemoryStream::Create(std::move(bytes))) {}
    MemoryCore& Core() const { return *stream->GetCore(); }
    std::string& Bytes() const { return Core().m_Data; }
    Holdwell::CoPtr<Streams::IBinaryReadWriteStream> Interface() const
    {
        return Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(stream);
    }
};

// Keys are IDs; the element is wide text stored as UTF-16LE bytes, so that writing
// and reading the element really convert; the header holds an ID counter.
class TestTraits
{
public:
    using ElementKey = std::int32_t;
    using ElementContent = Textura::StringT<char>;
    using Element = Textura::StringT<char16_t>;

    int GetHeaderStreamSize() const { return 4; }
    void WriteHeader(Streams::IBinaryWriteStream* s) const { s->WriteValue(m_nLastID); }
    void ReadHeader(Streams::IBinaryReadStream* s) { Laddera::Records::Read(*s, m_nLastID); }
    std::int32_t GenerateID() { return ++m_nLastID; }

    bool ElementIsEmpty(const Element& e) const { return e.Length() == 0; }
    bool ElementContentIsEmpty(const ElementContent& c) const { return c.Length() == 0; }
    void EmptyElement(Element& e) const { e.Empty(); }
    void EmptyElementContent(ElementContent& c) const { c.Empty(); }
    void WriteElement(ElementContent& c, const Element& e) const
    {
        c = ElementContent(reinterpret_cast<const char*>(e.c_str()), 2 * e.Length());
    }
    void ReadElement(const ElementContent& c, Element& e) const
    {
        e = Element(reinterpret_cast<const char16_t*>(c.c_str()), c.Length() / 2);
    }
    int KeyStreamSize(std::int32_t) const { return 4; }
    int ContentStreamSize(const ElementContent& c) const { return 4 + c.Length(); }
    template <class S>
    void WriteKey(S& s, std::int32_t key) const
    {
        s.WriteValue(key);
    }
    template <class S>
    void ReadKey(S& s, std::int32_t& key) const
    {
        Laddera::Records::Read(s, key);
    }
    template <class S>
    void WriteContent(S& s, const ElementContent& c) const
    {
        s.WriteString(c);
    }
    template <class S>
    void ReadContent(S& s, ElementContent& c) const
    {
        Laddera::Records::Read(s, c);
    }
    // Nodes read from a mapped file may leave their content there.
    void SkipContent(Laddera::Records::RecordReader& s) const { Laddera::Records::Skip(s, ElementContent()); }

    std::int32_t m_nLastID = 0;
};

using Text = Textura::StringT<char16_t>;

// ASCII text as the wide elements of TestTraits, and back.
inline Text Wide(const std::string& ascii)
{
    Text text;
    for (char c : ascii)
        text += static_cast<char16_t>(c);
    return text;
}
inline std::string Narrow(const Text& text)
{
    return Laddera::DebugText(text);
}

// Appends a node of `level` between the last node and the tail on every level it
// has, as an insertion does, and writes the changed records.
template <class T>
Laddera::NodeT<T>* Append(Laddera::SkipListT<T>& list, int level, const typename T::ElementKey& key,
                          const typename T::Element& element)
{
    auto node = list.CreateNode(level);
    node->SetElement(key, element);
    list.PlaceNode_(node.Get());
    auto* tail = list.GetTail_();
    std::vector<Laddera::NodeT<T>*> before;
    for (int i = 0; i < level; ++i)
        before.push_back(tail->GetPrev(i));
    for (int i = 0; i < level; ++i) {
        Laddera::NodeT<T>::Link(i, before[i], node.Get());
        Laddera::NodeT<T>::Link(i, node.Get(), tail);
    }
    list.WriteNode(node.Get());
    for (auto* p : before)
        list.WriteNodeLinks(p);
    list.WriteNodeLinks(tail);
    list.AddToCount_(1);
    return node.Get();
}

} // namespace LadderaTest

// clang-format off
PLATFORM_DEFINE_UUID(LadderaTest::MemoryStream, 0x7A0C1E52, 0x3B9D, 0x4F61, 0x8E, 0x27, 0x51, 0xC4, 0x0D, 0x93, 0x6A, 0x01);
// clang-format on
