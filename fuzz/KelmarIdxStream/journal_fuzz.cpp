// An index family beside a commit journal of arbitrary bytes is opened with liomOpen:
// the open finishes a sound journal or forgets any other, and succeeds or fails with
// an index error, never with another error or a crash; no journal is left behind.
#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_IndexErrors.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using String = Textura::StringT<char16_t>;

String Wide(const std::string& text)
{
    return String(Textura::StringT<char>(text.c_str()));
}

std::string Read(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Write(const std::filesystem::path& path, const char* bytes, std::size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes, static_cast<std::streamsize>(size));
}

// A new family; its files are put back before every input.
struct Family
{
    Family()
    {
        char pattern[] = "/tmp/kelmaridxstream-journal-fuzz-XXXXXX";
        folder = ::mkdtemp(pattern);
        base = folder + "/Archive";
        KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        reader.ReadFromURL(Wide(std::string(KELMAR_TEST_DATA) + "/index.xml"), set);
        definitions = set;
        const auto index = KelmarIdxStream::Index::Create(true);
        index->OpenFile(Wide(base), KelmarDoc::liomCreate, definitions, String(u"Archive@Fuzz"),
                        String(u"Main"));
        index->Close();
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files[entry.path()] = Read(entry.path());
    }
    ~Family() { std::filesystem::remove_all(folder); }
    void Restore() const
    {
        for (const auto& [path, bytes] : files)
            Write(path, bytes.data(), bytes.size());
    }

    std::string folder;
    std::string base;
    std::map<std::filesystem::path, std::string> files;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Family family;
    family.Restore();
    const std::string journal = family.base + ".IndexJournal";
    Write(journal, reinterpret_cast<const char*>(data), size);
    const auto index = KelmarIdxStream::Index::Create(true);
    try {
        index->OpenFile(Wide(family.base), KelmarDoc::liomOpen, family.definitions, String(u"Archive@Fuzz"),
                        String(u"Main"));
    } catch (const Faulter::InformativeException& e) {
        if (!dynamic_cast<const KelmarIdxStream::IndexExceptionInfo*>(e.GetExceptionInfo().Get()))
            std::abort();
    }
    index->Close();
    if (std::filesystem::exists(journal))
        std::abort();
    return 0;
}
