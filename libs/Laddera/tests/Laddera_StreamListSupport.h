// What the stream-list tests share: an element of two numbers, traits whose service
// data are the four bytes "SIGN" (so that a new stream is 17 bytes), and the bytes
// of a page header.
#pragma once

#include <Faulter_Errors.h>
#include <Holdwell_MultiThreading.h>
#include <Laddera_StreamLists.h>
#include <Loomtrace_ThreadDebugger.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace LadderaTest {

struct DocPointer
{
    std::int32_t doc;
    std::int32_t pos;
};

// Service data: the four bytes "SIGN".
struct SignTraits
{
    Holdwell::ThreadMutex m_Mutex{true};
    struct StreamLock
    {
        StreamLock(SignTraits* t, const char* file, int line) : m_Lock(&t->m_Mutex, file, line) {}
        Loomtrace::DbgThreadMutexLock m_Lock;
    };
    void ReadServiceData(Holdwell::CoPtr<Streams::IBinaryReadStream> s)
    {
        char sign[4];
        s->Read(sign, 4);
        if (std::string(sign, 4) != "SIGN")
            Faulter::ThrowException("bad signature");
    }
    void WriteServiceData(Holdwell::CoPtr<Streams::IBinaryWriteStream> s) { s->Write("SIGN", 4); }
};

// A page header's bytes, as struct.pack('<qqi', prev, next, count) gives them.
inline std::string PageHeader(long long prev, long long next, std::int32_t count)
{
    std::string bytes(20, '\0');
    std::memcpy(bytes.data(), &prev, 8);
    std::memcpy(bytes.data() + 8, &next, 8);
    std::memcpy(bytes.data() + 16, &count, 4);
    return bytes;
}

} // namespace LadderaTest
