// Key ranges and key-range sets read from stored data: any bytes either read or
// raise a clear error (never an assertion) without allocating more than the input
// holds, leave a failed target as it was, and what reads writes back to the same
// bytes.
//
// Input: one byte choosing a range (bit 0 clear) or a set, then the stored form.
#include <kelmardoc_keyrangecollector.h>

#include <Faulter_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool Same(const Textura::StringT<char>& a, const Textura::StringT<char>& b)
{
    return a.Length() == b.Length() &&
           (a.Length() == 0 || std::memcmp(a.c_str(), b.c_str(), a.Length()) == 0);
}

bool IsAssertion(const char* message)
{
    return std::strncmp(message, "ASSERTION FAILED", 16) == 0;
}

template <class T>
Textura::StringT<char> Written(const T& value)
{
    const auto memory = Streams::DynamicMemBinaryWriteStream::Create();
    value.WriteTo(*Streams::IBinaryWriteStreamPtr(memory));
    return memory->GetBuffer();
}

template <class T>
bool Read(T& value, const char* bytes, int size)
{
    try {
        value.ReadFrom(
            *Streams::IBinaryReadStreamPtr(Streams::MemBinaryReadStream::Create(bytes, bytes + size)));
    } catch (const Faulter::InformativeException& e) {
        if (IsAssertion(e.what()))
            std::abort();
        return false;
    }
    return true;
}

template <class T>
void Check(T& value, const char* bytes, int size)
{
    const Textura::StringT<char> before = Written(value);
    if (!Read(value, bytes, size)) {
        if (!Same(Written(value), before))
            std::abort();
        return;
    }
    const Textura::StringT<char> out = Written(value);
    T back;
    if (!Read(back, out.c_str(), out.Length()))
        std::abort();
    if (!Same(Written(back), out))
        std::abort();
    if (out.Length() > size) // a range or set reads exactly its own bytes
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int n = static_cast<int>(size - 1);
    if ((data[0] & 1) == 0) {
        KelmarDoc::KeyRange range(KelmarDoc::BlockKey(u"KEPT", u"1"), KelmarDoc::BlockKey(u"KEPT", u"2"));
        Check(range, bytes, n);
    } else {
        KelmarDoc::KeyRangeSet set;
        set.AddKey(KelmarDoc::BlockKey(u"KEPT", u"5"));
        Check(set, bytes, n);
    }
    return 0;
}
