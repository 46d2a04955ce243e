// What the stream-list tests share: an element of two numbers and traits whose
// service data are the four bytes "SIGN", so that a new stream is 17 bytes.
#pragma once

#include <Faulter_Errors.h>
#include <Holdwell_MultiThreading.h>
#include <Laddera_StreamLists.h>
#include <Loomtrace_ThreadDebugger.h>

#include <cstdint>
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

} // namespace LadderaTest
