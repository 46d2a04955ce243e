// A data-log writer opened, without overwrite, on a file of arbitrary bytes appends
// one entry: it raises and leaves the file as it was, or the file ends with the
// closing tag afterwards. A file that holds no journal is kept aside under its name
// with ".1" appended, unchanged.
//
// Input: the bytes of the file.
#include <kelmardoc_datalogs.h>

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("fuzz_datalogwriter_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const std::filesystem::path journal = Folder() / "journal.xml";
    const std::filesystem::path aside = Folder() / "journal.xml.1";
    std::filesystem::remove(aside);
    const std::string before(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(journal, std::ios::binary | std::ios::trunc);
        out.write(before.data(), static_cast<std::streamsize>(before.size()));
    }
    const Textura::StringT<char16_t> name(Textura::StringT<char>(journal.string().c_str()));
    bool raised = false;
    try {
        const Holdwell::CoPtr<KelmarDoc::IDataLogWriter> writer =
            KelmarDoc::CreateDataLogWriter(name, Textura::StringT<char16_t>(u"A&B;C"), false);
        writer->DeleteDocument(KelmarDef::DocKey(Textura::StringT<char16_t>(u"BESTAND 00000001")));
    } catch (const Faulter::InformativeException&) {
        raised = true;
    }
    const std::string after = Read(journal);
    if (raised && after != before)
        std::abort();
    if (!raised && (after.size() < 10 || after.compare(after.size() - 10, 10, "</DataLog>") != 0))
        std::abort();
    if (std::filesystem::exists(aside) && Read(aside) != before)
        std::abort();
    return 0;
}
