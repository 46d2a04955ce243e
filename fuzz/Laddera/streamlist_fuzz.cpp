// Opens a stream-list file, walks the list whose first and last page the input's
// first 16 bytes name, removes elements and appends pages, in place and through a
// transaction: a corrupt file must end in an error, never in a crash, a hang or a
// huge allocation.
#include <Faulter_Errors.h>
#include <Laddera_StreamLists.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Streams_DynamicMemTypedStreams.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

struct DocPointer
{
    std::int32_t doc;
    std::int32_t pos;
};

struct Traits
{
    Holdwell::ThreadMutex m_Mutex{true};
    struct StreamLock
    {
        StreamLock(Traits* t, const char* file, int line) : m_Lock(&t->m_Mutex, file, line) {}
        Loomtrace::DbgThreadMutexLock m_Lock;
    };
    void ReadServiceData(Holdwell::CoPtr<Streams::IBinaryReadStream>) {}
    void WriteServiceData(Holdwell::CoPtr<Streams::IBinaryWriteStream>) {}
};

using Storage = ZEPT::StreamListStorageT<DocPointer, Traits>;
using List = ZEPT::StreamListT<DocPointer, Traits>;

template <class F>
void Try(F f)
{
    try {
        f();
    } catch (const Faulter::InformativeException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 16 || size > (1 << 20))
        return 0;
    long long first = 0;
    long long last = 0;
    std::memcpy(&first, data, 8);
    std::memcpy(&last, data + 8, 8);
    auto stream = Streams::DynamicMemBinaryReadWriteStream::Create();
    Textura::StringT<char> bytes(reinterpret_cast<const char*>(data + 16), static_cast<int>(size - 16));
    stream->SwapBuffer(bytes);
    Traits traits;
    Storage storage(&traits);
    List list(&storage);
    try {
        storage.Attach(Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(stream));
    } catch (const Faulter::InformativeException&) {
        return 0;
    }
    list.Restore(0, first < -1 ? -1 : first, last < -1 ? -1 : last);
    // Pages may link in a circle: no walk goes further than the file has pages.
    const long long limit = static_cast<long long>(size) / 20 + 1;
    Try([&] {
        if (list.GetFirstPage() == -1)
            return;
        ZEPT::StreamListIteratorT<DocPointer, Traits> it(&list, false);
        for (long long steps = 0; !it.AtEnd() && steps < limit; ++steps)
            it.Next();
    });
    // Writing in place (removal rewrites and unlinks pages), appending in place,
    // then the same through the write cache.
    Try([&] { list.RemoveAll([](const DocPointer& d) { return d.doc % 2 == 0; }); });
    Try([&] {
        ZEPT::StreamListUpdateT<DocPointer, Traits> update(&list, "fuzz", __LINE__);
        update.Add({1, 2});
        update.Add({4, 5});
    });
    Try([&] {
        storage.BeginTransaction();
        try {
            list.RemoveAll([](const DocPointer& d) { return d.doc % 3 == 0; });
            {
                ZEPT::StreamListUpdateT<DocPointer, Traits> update(&list, "fuzz", __LINE__);
                update.Add({6, 7});
            }
            storage.CommitTransaction();
        } catch (...) {
            storage.RollbackTransaction();
            throw;
        }
    });
    return 0;
}
