// A data-log reader over arbitrary bytes, with events that count what they get and a
// session of the tests' memory store: Read returns normally, every problem arriving
// through Error, and the documents it delivers are released with their session.
//
// Input: the bytes of the journal file.
#include "kelmardoc_DataLogEvents.h"
#include "xmldocreader_fuzz.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

const std::filesystem::path& Journal()
{
    static const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                              ("fuzz_datalogreader_" + std::to_string(::getpid()) + ".xml");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    {
        std::ofstream out(Journal(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const Holdwell::AutoPtr<KelmarDocTest::MemorySession> session(new KelmarDocTest::MemorySession(
        Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(KelmarDocFuzz::FuzzDefinitions())));
    {
        const Holdwell::CoPtr<KelmarDocTest::CountingDataLogEvents> events(
            new Holdwell::UnknownImplT<KelmarDocTest::CountingDataLogEvents>);
        events->session = KelmarDoc::SessionPtr(session);
        const Holdwell::CoPtr<KelmarDoc::IDataLogReader> reader = KelmarDoc::CreateDataLogReader();
        reader->SetEvents(Holdwell::CoPtr<KelmarDoc::IDataLogReaderEvents>(events), true);
        try {
            reader->Read(Textura::StringT<char16_t>(Textura::StringT<char>(Journal().string().c_str())));
        } catch (...) {
            std::abort();
        }
        if (events->missingDocuments != 0)
            std::abort();
        events->session = KelmarDoc::SessionPtr();
    }
    return 0;
}
