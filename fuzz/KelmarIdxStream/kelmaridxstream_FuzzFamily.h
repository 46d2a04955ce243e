// What the fuzz targets over a family of index files share: a new family of the
// tests' definition set "Archive@Fuzz" in a temporary folder (with what a target
// commits into it), with the bytes each of its files had when it was closed.
#pragma once

#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_IndexErrors.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>

#include <Faulter_Exceptions.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <kelmar/testing/TreePaths.h>

namespace KelmarIdxStreamFuzz {

using String = Textura::StringT<char16_t>;

inline String Wide(const std::string& text)
{
    return String(Textura::StringT<char>(text.c_str()));
}

inline void Write(const std::filesystem::path& path, const char* bytes, std::size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes, static_cast<std::streamsize>(size));
}

struct Family
{
    // `fill` commits content into the new family before it is closed.
    explicit Family(const char* name, const std::function<void(const KelmarIdxStream::IndexPtr&)>& fill = {})
    {
        std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
        folder = ::mkdtemp(pattern.data());
        base = folder + "/Archive";
        KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        reader.ReadFromURL(Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/index.xml"), set);
        definitions = set;
        const auto index = KelmarIdxStream::Index::Create(true);
        index->OpenFile(Wide(base), KelmarDoc::liomCreate, definitions, String(u"Archive@Fuzz"),
                        String(u"Main"));
        if (fill)
            fill(index);
        index->Close();
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream file(entry.path(), std::ios::binary);
            files[entry.path()].assign(std::istreambuf_iterator<char>(file),
                                       std::istreambuf_iterator<char>());
        }
    }
    ~Family() { std::filesystem::remove_all(folder); }

    const std::string& Bytes(const char* suffix) const { return files.at(base + "." + suffix); }
    // Every file as it was made.
    void Restore() const
    {
        for (const auto& [path, bytes] : files)
            Write(path, bytes.data(), bytes.size());
    }
    // The family opened with liomOpen and closed: a failure must be an index error.
    void Open() const
    {
        const auto index = KelmarIdxStream::Index::Create(true);
        try {
            index->OpenFile(Wide(base), KelmarDoc::liomOpen, definitions, String(u"Archive@Fuzz"),
                            String(u"Main"));
        } catch (const Faulter::InformativeException& e) {
            if (!dynamic_cast<const KelmarIdxStream::IndexExceptionInfo*>(e.GetExceptionInfo().Get()))
                std::abort();
        }
        index->Close();
    }

    std::string folder;
    std::string base;
    std::map<std::filesystem::path, std::string> files;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
};

} // namespace KelmarIdxStreamFuzz
