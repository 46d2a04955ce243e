// An index family whose IndexInfo header or "sel" file holds arbitrary bytes is opened
// with liomOpen: the open succeeds or fails with an index error, never with another
// error, a crash or an allocation beyond the file's size. The first byte picks the
// file (even: IndexInfo, odd: sel); the rest are its bytes.
#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_IndexErrors.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using String = Textura::StringT<char16_t>;

String Wide(const std::string& text)
{
    return String(Textura::StringT<char>(text.c_str()));
}

struct Family
{
    Family()
    {
        char pattern[] = "/tmp/kelmaridxstream-fuzz-XXXXXX";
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
        std::ifstream file(base + ".IndexInfo", std::ios::binary);
        header.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    ~Family() { std::filesystem::remove_all(folder); }

    std::string folder;
    std::string base;
    std::string header; // of the new family
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
};

void Write(const std::string& name, const char* bytes, std::size_t size)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc).write(bytes, static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const Family family;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const bool sel = data[0] & 1;
    Write(family.base + ".IndexInfo", sel ? family.header.data() : bytes,
          sel ? family.header.size() : size - 1);
    Write(family.base + ".sel", bytes, sel ? size - 1 : 0);
    const auto index = KelmarIdxStream::Index::Create(true);
    try {
        index->OpenFile(Wide(family.base), KelmarDoc::liomOpen, family.definitions, String(u"Archive@Fuzz"),
                        String(u"Main"));
    } catch (const Faulter::InformativeException& e) {
        if (!dynamic_cast<const KelmarIdxStream::IndexExceptionInfo*>(e.GetExceptionInfo().Get()))
            std::abort();
    }
    index->Close();
    return 0;
}
