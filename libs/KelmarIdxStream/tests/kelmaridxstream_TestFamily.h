// What the tests of index files share: a folder with the family "Archive" of the
// fixture's definition set, opened through the engine's own index, and the bytes of
// its header.
#pragma once

#include "kelmaridxstream_TestSupport.h"

#include "core/kelmaridxstream_indeximpl.h"

#include <KelmarIdxStream_IndexErrors.h>
#include <KelmarIdxStream_IndexFiles.h>

#include <kelmar/testing/ResourceLanguage.h>

#include <platform/registry_testing.h>

#include <filesystem>
#include <string>

namespace KelmarIdxStreamTest {

using KelmarIdxStream::IndexPtr;

inline const char16_t* const kIndexID = u"Archive@Test";

// The severity of an index error, or -1 for any other error.
inline int SeverityOf(const Faulter::ExceptionInfoPtr& info)
{
    const auto* index = dynamic_cast<const KelmarIdxStream::IndexExceptionInfo*>(info.Get());
    return index ? index->GetErrorSeverity() : -1;
}

inline std::string MessageOf(const Faulter::ExceptionInfoPtr& info)
{
    return info ? std::string(info->GetMessage(), info->GetMessageLength()) : std::string("<nothing raised>");
}

struct FamilyFixture
{
    platform::TemporaryRegistry registry;
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-files"};
    std::filesystem::path base = folder.Path("Archive");
    IndexPtr index = KelmarIdxStream::Index::Create(true);
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = Definitions();

    FamilyFixture() { KelmarTest::SetResourceLanguage(u"ENU"); }

    String Base() const { return Wide(base.string()); }
    std::filesystem::path File(const char* suffix) const
    {
        return folder.Path(std::string("Archive.") + suffix);
    }
    std::string Header() const { return KelmarTest::ReadFile(File("IndexInfo")); }
    KelmarIdxStream::IndexImpl& Impl() const { return index->GetImpl(); }

    void Open(KelmarDoc::LocalIndexOpenModeEnum mode, const char16_t* indexID = kIndexID,
              const char16_t* indexDefID = u"Main")
    {
        index->OpenFile(Base(), mode, definitions, String(indexID), String(indexDefID));
    }
    // The error of the open, as the caller meets it.
    Faulter::ExceptionInfoPtr OpenFails(KelmarDoc::LocalIndexOpenModeEnum mode,
                                        const char16_t* indexID = kIndexID,
                                        const char16_t* indexDefID = u"Main")
    {
        return KelmarTest::Raised([&] { Open(mode, indexID, indexDefID); });
    }
    // A new family, closed again.
    void Create()
    {
        Open(KelmarDoc::liomCreate);
        index->Close();
    }
    // Every file of the folder with its bytes.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
            files[entry.path().filename().string()] = KelmarTest::ReadFile(entry.path());
        return files;
    }
};

} // namespace KelmarIdxStreamTest
