// Opens a skip-list file of the by-ID binary-key kind, walks it both ways, checks its
// order, searches it, inserts and removes through it and walks cursors: a corrupt
// file must end in an error, never in a crash, a hang or a huge allocation. The input
// is opened in memory and as a real file, whose records the list reads mapped.
#include <Faulter_Errors.h>
#include <Laddera_Cursors.h>
#include <Laddera_ElementTraits.h>
#include <Laddera_SkipListT.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_FileTypedStreams.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Traits = KelmarIdxStream::IDSkipListTraits<vosk::BinaryKey>;
using List = Laddera::SkipListT<Traits>;

// A damaged file may link its nodes in a circle; the walks here stop after as many
// steps as any file of this size could hold nodes.
void Walk(List& list, long long limit, bool forward)
{
    auto* node = forward ? list.GetHead_()->GetNext(0) : list.GetTail_()->GetPrev(0);
    for (long long steps = 0; node && !node->IsTerminator() && steps < limit; ++steps) {
        List::NodeRef held(node, true);
        held->GetElement();
        node = forward ? held->GetNext(0) : held->GetPrev(0);
    }
}

template <class F>
void Try(F f)
{
    try {
        f();
    } catch (const Faulter::InformativeException&) {
    }
}

// Everything a list over `stream` can be asked, each error caught.
void Exercise(Holdwell::CoPtr<Streams::IBinaryReadWriteStream> stream, const std::uint8_t* data,
              std::size_t size)
{
    Traits traits;
    List list(&traits);
    list.SetLevelSource([] { return 0x7FFFFFFF; });
    try {
        list.SetStream(stream);
    } catch (const Faulter::InformativeException&) {
        return;
    }
    // Walks of a file read ahead whatever its size.
    list.SetReadAheadFileBytes_(0);
    const long long limit = static_cast<long long>(size) / 256 + 1;
    Try([&] { Walk(list, limit, true); });
    Try([&] { Walk(list, limit, false); });
    Try([&] { list.CheckInvariants("fuzz"); });
    const std::int32_t id = size >= 4 ? static_cast<std::int32_t>(data[size - 1] | data[size - 2] << 8) : 1;
    Try([&] {
        vosk::BinaryKey found;
        list.FindElement(id, found);
    });
    Try([&] {
        Laddera::CursorT<Traits> cursor = Laddera::CursorT<Traits>::First(&list);
        std::vector<vosk::BinaryKey> got;
        cursor.GetAll(got, static_cast<int>(limit));
        cursor.MovePrev(static_cast<int>(limit));
    });
    // Without a count: long enough to read ahead; a circle of links ends in an error.
    Try([&] {
        std::vector<vosk::BinaryKey> got;
        list.GetFirst().GetAll(got);
    });
    Try([&] {
        std::vector<vosk::BinaryKey> got;
        list.GetLast().GetAllBackward(got);
    });
    Try([&] {
        auto range = list.GetRangeLast(id + 2);
        std::vector<vosk::BinaryKey> got;
        range.GetAllBackward(got, static_cast<int>(limit));
    });
    Try([&] { list.Insert(id, vosk::BinaryKey("k", 1)); });
    Try([&] { list.Remove(id + 1); });
}

// The input as a file of its own: the list reads it through a mapping. The file goes
// when the process ends.
class InputFile
{
public:
    InputFile()
    {
        const char* base = std::getenv("TMPDIR");
        m_Path = std::string(base && *base ? base : "/tmp") + "/laddera_fuzz.XXXXXX";
        const int fd = ::mkstemp(m_Path.data());
        if (fd != -1)
            ::close(fd);
    }
    ~InputFile() { ::unlink(m_Path.c_str()); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1 << 20))
        return 0;
    auto stream = Streams::DynamicMemBinaryReadWriteStream::Create();
    Textura::StringT<char> bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    stream->SwapBuffer(bytes);
    Exercise(Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(stream), data, size);

    static const InputFile input;
    const std::string& path = input.Path();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            return 0;
    }
    Holdwell::CoPtr<Streams::IBinaryReadWriteStream> file;
    try {
        file = Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(Streams::FileBinaryReadWriteStream::Create(
            Textura::StringT<char16_t>(std::u16string(path.begin(), path.end()).c_str()),
            Streams::amRead | Streams::amWrite, Streams::crOpenExisting, 0, true));
    } catch (const Faulter::InformativeException&) {
        return 0;
    }
    Exercise(file, data, size);
    return 0;
}
