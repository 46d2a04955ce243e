// Definition files of the older line format: any bytes read to their end with every
// fault reported, never crash, hang or grow without bound. With an error event the
// read never raises: every faulty line is reported and dropped.
//
// Input: the first byte chooses the error event (bit 0 set: bound) and the notes on
// references (bit 1 set: DiagnosticLevel 2); the rest is the file, code page 850.
#include <KelmarDef_DefReader.h>
#include <KelmarDef_DefinitionSet.h>

#include <Faulter_Errors.h>
#include <Streams_MemTypedStreams.h>

#include <cstdint>
#include <cstdlib>

namespace {

struct Sink
{
    int reports = 0;
    void Error(Lexmoor::ReaderBase*, int, int, const Lexmoor::ReaderBase::InfoPtr&) { ++reports; }
    void Warning(Lexmoor::ReaderBase*, int, int, const Textura::StringT<char16_t>&) { ++reports; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    const bool hooked = data[0] & 1;
    const char* text = reinterpret_cast<const char*>(data + 1);

    Sink sink;
    const KelmarDef::DefReaderPtr reader = KelmarDef::DefReader::Create(false);
    reader->DiagnosticLevel = data[0] & 2 ? 2 : 0;
    reader->OnWarning.Bind<Sink, &Sink::Warning>(&sink);
    if (hooked)
        reader->OnError.Bind<Sink, &Sink::Error>(&sink);
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    try {
        reader->ReadFrom(
            Streams::ITextReadStreamAPtr(Streams::MemTextReadStreamT<char>::Create(text, text + size - 1)),
            set);
    } catch (const Faulter::InformativeException&) {
        if (hooked)
            std::abort();
    }
    return 0;
}
