// The engine's index object, the free functions on a family of index files, and
// what the index object gives every index of the process.
#include "kelmaridxstream_indeximpl.h"

#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_IndexErrors.h>
#include <KelmarIdxStream_IndexFiles.h>
#include <KelmarIdxStream_IndexValue.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_Errors.h>
#include <Holdwell_MultiThreading.h>
#include <Ledgerly_LogFile.h>
#include <Pathwise_FileSearch.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <Streams_FileTypedStreams.h>
#include <ZEPT_Notifications.h>
#include <ZEPT_Value.h>

#include <platform/syserror.h>

#include <sys/statvfs.h>

#include <cstring>
#include <memory>

namespace KelmarIdxStream {

int MID_KELMARIDXSTREAM_INDEX_CLOSED = ZEPT::Notifications::GenerateMessageID();

namespace {

using String = Textura::StringT<char16_t>;

// In the order of GetIndexFileNames; the twelve index files follow "sel".
constexpr const char16_t* kSuffixes[] = {
    u"sel",         u"IndexInfo",       u"Sections",
    u"Descriptors", u"DescriptorsByID", u"DescriptorsByDocInfoID",
    u"DocPointers", u"BlockInfos",      u"BlockInfosByID",
    u"DocInfos",    u"DocInfosByID",    u"Zones",
    u"ZonesByID",
};

} // namespace

// ---- the file family ------------------------------------------------------------------

String GetIndexFileName(const String& baseName, const char16_t* suffix)
{
    return Pathwise::CombineFileNameExt(baseName, Textura::LightStringT<char16_t>(suffix));
}

void GetIndexFileNames(vosk::InserterT_<const String&> names, const String& baseName)
{
    for (const char16_t* suffix : kSuffixes)
        names.Add(GetIndexFileName(baseName, suffix));
}

bool AllIndexFilesExist(const String& baseName)
{
    for (std::size_t i = 1; i < std::size(kSuffixes); ++i)
        if (!Pathwise::FileExists(GetIndexFileName(baseName, kSuffixes[i])))
            return false;
    return true;
}

bool ValidIndex(const String& baseName)
{
    bool valid = false;
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(
        [&] {
            if (!AllIndexFilesExist(baseName))
                return;
            const auto file = Streams::FileBinaryReadStream::Create(
                GetIndexFileName(baseName, u"IndexInfo"), Streams::amRead, Streams::crOpenExisting,
                Streams::smShareRead | Streams::smShareWrite, true);
            bool consistent = false;
            *file >> consistent;
            if (!consistent)
                return;
            const std::size_t length = std::strlen(IndexImpl::kVersion);
            char version[32];
            valid = file->SoftRead(version, static_cast<int>(length)) == static_cast<int>(length) &&
                    std::memcmp(version, IndexImpl::kVersion, length) == 0;
        },
        error);
    if (error)
        ThrowIndexException(error, esPhysicalAccess);
    return valid;
}

void DeleteIndexIfFilesAreMissing(const String& baseName)
{
    if (!AllIndexFilesExist(baseName))
        DeleteIndexFiles(baseName);
}

void LogFreeSpace(const char* caller, const String& fileName)
{
    String folder = Pathwise::GetFileDir(fileName);
    if (folder.Length() > 1 && (folder[folder.Length() - 1] == u'/' || folder[folder.Length() - 1] == u'\\'))
        folder = String(folder.c_str(), folder.Length() - 1);
    if (folder.IsEmpty())
        folder = u".";
    struct statvfs info
    {};
    if (::statvfs(Pathwise::NativePath(folder).c_str(), &info) != 0)
        return;
    const double mb = static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize) / 1048576.0;
    const String drive = Pathwise::GetDriveLetter(fileName);
    if (!drive.IsEmpty())
        Ledgerly::WriteLogFmt("%s: The drive '%c:' has %10.2f Mb available", caller,
                              static_cast<char>(Textura::StringT<char>(drive).c_str()[0] & ~0x20), mb);
    else
        Ledgerly::WriteLogFmt("%s: The folder '%s' has %10.2f Mb available", caller,
                              Textura::StringT<char>(folder), mb);
}

void DeleteIndexFiles(const String& baseName)
{
    vosk::ArrayT<String> names;
    GetIndexFileNames(vosk::ArrayInserterT<String>(&names), baseName);
    LogFreeSpace("DeleteIndexFiles", names[0]);
    std::uint64_t total = 0;
    for (int i = 0; i < names.Count(); ++i) {
        // A missing file is no error (nor is one that goes meanwhile: codes 2 and 3).
        if (!Pathwise::FileExists(names[i]))
            continue;
        total += Pathwise::GetFileSize(names[i]);
        Faulter::ExceptionInfoPtr failure;
        Pathwise::DeleteFileA(names[i], failure);
        if (!failure)
            continue;
        const std::uint32_t code = platform::GetLastError();
        if (code == platform::err::FileNotFound || code == platform::err::PathNotFound)
            continue;
        Faulter::ExceptionInfoPtr error;
        Faulter::CheckSysError(code, error);
        ThrowIndexException(error ? error : failure, esPhysicalRead);
    }
    Ledgerly::WriteLogFmt("%s: TotalIndexSize=%10.2f Mb", "DeleteIndexFiles",
                          static_cast<double>(total) / 1048576.0);
    if (total != 0)
        LogFreeSpace("DeleteIndexFiles", names[0]);
}

void GetKeyRangeSets(const String& baseName, vosk::InserterT_<const KelmarDoc::KeyRangeSetPtrC&> sets)
{
    sets.Empty();
    if (baseName.IsEmpty())
        return;
    const String name = GetIndexFileName(baseName, u"sel");
    if (!Pathwise::FileExists(name))
        return;
    const auto file = Streams::FileTextReadStreamT<char>::Create(
        name, Streams::amRead, Streams::crOpenExisting, Streams::smShareRead | Streams::smShareWrite, true);
    while (!file->AtEnd()) {
        Textura::StringT<char> line;
        file->ReadLine(line, '\n', '\r');
        KelmarDoc::KeyRangeSetPtr set(new KelmarDoc::KeyRangeSet());
        set->LoadFromString(String(line), true);
        sets.Add(KelmarDoc::KeyRangeSetPtrC(set));
    }
}

// ---- the index object -----------------------------------------------------------------

namespace {

// The index that Create makes. Lookups, queries and the content belong to the
// operations built over the open lists; until then they answer like an empty index.
class IndexObject : public Holdwell::UnknownImplBase, public Index
{
public:
    explicit IndexObject(bool threadSafe) : m_Mutex(threadSafe), m_pImpl(new IndexImpl(this)) {}
    ~IndexObject() = default;

    void Close() override
    {
        m_pImpl->Close();
        BroadcastIndexClosed(m_Changed, this);
    }
    void ExportContent(KelmarIdx::ExportFormatType, const String&, vosk::IServiceEnvironment*,
                       const vosk::ArrayT<String>&, Holdwell::CoPtr<vosk::IProgress>, bool) const override
    {
        Unavailable("ExportContent");
    }
    bool FindDescriptorByID(int, Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor) const override
    {
        descriptor.Reset();
        return false;
    }
    bool FindSection(const KelmarIdx::SectionSpec&,
                     Holdwell::CoPtr<KelmarIdx::ISection>& section) const override
    {
        section.Reset();
        return false;
    }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override
    {
        return m_pImpl->GetDefinitionSet();
    }
    Holdwell::AutoPtrC<KelmarDef::IndexDef> GetIndexDef() const override { return m_pImpl->GetIndexDef(); }
    String GetIndexDefID() const override { return m_pImpl->GetIndexDefID(); }
    unsigned long GetLanguage() const override { return m_pImpl->GetLanguage(); }
    int GetPlacement() const override { return 0; }
    bool IsReadOnly() const override { return m_pImpl->IsReadOnly(); }
    std::int64_t GetSectionCount() const override { return 0; }
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> GetSectionsBegin() const override { return {}; }
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> GetSectionsEnd() const override { return {}; }
    bool Query(const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>&,
               Holdwell::CoPtr<KelmarIdx::IQueryCursor>&) const override
    {
        Unavailable("Query");
    }

    bool IsThreadSafe() const override { return true; }
    String GetIndexBaseFileName() const override { return m_pImpl->GetIndexBaseFileName(); }
    bool IsEmpty() const override
    {
        return !m_pImpl->GetDocInfos() || m_pImpl->GetDocInfos()->GetCount() == 0;
    }
    bool FindBlockInfoByID(int id, BlockInfoPtr& blockInfo) const override
    {
        return FindByID(m_pImpl->GetBlockInfosByID(), m_pImpl->GetBlockInfos(), id, blockInfo);
    }
    bool FindDocInfoByID(int id, BlockInfoPtr& docInfo) const override
    {
        return FindByID(m_pImpl->GetDocInfosByID(), m_pImpl->GetDocInfos(), id, docInfo);
    }
    bool FindZoneByID(int id, ZonePtr& zone) const override
    {
        String path;
        if (!m_pImpl->GetZonesByID().FindElement(id, path) || !m_pImpl->GetZones().FindElement(path, zone)) {
            zone.Reset();
            return false;
        }
        return true;
    }
    Holdwell::CoPtr<KelmarIdx::IDescriptor> FindDescriptorByID(int) const override { return {}; }
    Holdwell::CoPtr<KelmarIdx::ISection> FindSection(const KelmarIdx::SectionSpec&) const override
    {
        return {};
    }
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetDescriptorsBegin(const KelmarIdx::SectionSpec&,
                                                                      int) const override
    {
        return {};
    }
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetDescriptorsEnd(const KelmarIdx::SectionSpec&,
                                                                    int) const override
    {
        return {};
    }
    Holdwell::CoPtr<IDocPointerCursor> GetDocPointersBegin(const Holdwell::CoPtrC<Descriptor>&) const override
    {
        Unavailable("GetDocPointersBegin");
    }
    Holdwell::CoPtr<IDocPointerCursor> GetDocPointersEnd(const Holdwell::CoPtrC<Descriptor>&) const override
    {
        Unavailable("GetDocPointersEnd");
    }
    DocPointerStreamListStorage* GetDocPointerStorage() const override
    {
        return &m_pImpl->GetDocPointerStorage();
    }
    Holdwell::CoPtr<KelmarIdx::ITermHit> CreateTermHit(const DocPointer&) const override
    {
        Unavailable("CreateTermHit");
    }
    String GetBlockDisplayLabel(const Holdwell::AutoPtrC<KelmarDoc::Block>&) const override
    {
        Unavailable("GetBlockDisplayLabel");
    }
    bool DocInfoIsDeleted(int docInfoID) const override { return m_pImpl->DocInfoIsDeleted(docInfoID); }
    void RegisterReceiver_Changed(ZEPT::Notifications::Receiver* receiver, bool bRegister) override
    {
        m_Changed.RegisterReceiver(receiver, bRegister);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarIdx::IIndex>(iid, this, object) ||
            Holdwell::AnswerInterface<Index>(iid, this, object))
            return S_OK;
        return E_NOINTERFACE;
    }
    IndexImpl* GetImpl_() const override { return m_pImpl.get(); }

private:
    struct DeleteImpl
    {
        void operator()(const IndexImpl* impl) const { Delete_IndexImpl(impl); }
    };

    [[noreturn]] static void Unavailable(const char* operation)
    {
        Faulter::ThrowException("KelmarIdxStream::Index::%s is not available on this index", operation);
    }
    // The key under the ID, then the element under the key, which must carry the ID.
    static bool FindByID(IndexImpl::KeysByID& byID, IndexImpl::BlockInfoList* list, int id,
                         BlockInfoPtr& element)
    {
        vosk::BinaryKey key;
        if (!list || !byID.FindElement(id, key) || !list->FindElement(key, element) ||
            element->GetID() != id) {
            element.Reset();
            return false;
        }
        return true;
    }

    Holdwell::ThreadMutex m_Mutex;
    ZEPT::Notifications::Broadcaster m_Changed;
    std::unique_ptr<IndexImpl, DeleteImpl> m_pImpl;
};

} // namespace

Holdwell::CoPtr<Index> Index::Create(bool threadSafe)
{
    return Holdwell::CoPtr<Index>(new Holdwell::UnknownImplT<IndexObject>(threadSafe));
}

IndexImpl& Index::GetImpl() const
{
    IndexImpl* impl = GetImpl_();
    if (!impl)
        Holdwell::ThrowError_NullData_("KelmarIdxStream::IndexImpl");
    return *impl;
}

void Index::OpenFile(const String& name, KelmarDoc::LocalIndexOpenModeEnum mode,
                     const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& defSet, const String& indexID,
                     const String& indexDefID)
{
    GetImpl().OpenFile(name, mode, defSet, indexID, indexDefID);
}

void Index::OpenExistingFile(const String& name, const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& defSet)
{
    GetImpl().OpenExistingFile(name, defSet);
}

void Index::OpenInMemory(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& defSet, const String& indexID,
                         const String& indexDefID)
{
    GetImpl().OpenInMemory(defSet, indexID, indexDefID);
}

Holdwell::CoPtr<Index> Index::Reopen()
{
    const Holdwell::CoPtr<Index> index = Create(IsThreadSafe());
    IndexImpl& impl = GetImpl();
    const String name = impl.GetIndexBaseFileName();
    KelmarDoc::LocalIndexOpenModeEnum mode = impl.GetOpenMode();
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> defSet = impl.GetDefinitionSet();
    const String indexID = impl.GetIndexID();
    const String indexDefID = impl.GetIndexDefID();
    if (mode == KelmarDoc::liomCreate || mode == KelmarDoc::liomCreateNew || mode == KelmarDoc::liomRecreate)
        mode = KelmarDoc::liomOpenOrCreate;
    Close();
    index->OpenFile(name, mode, defSet, indexID, indexDefID);
    return index;
}

bool Index::SetSectionsReadCacheSize(int size)
{
    return GetImpl().SetReadCacheSize(rcSections, size);
}
bool Index::SetDescriptorsReadCacheSize(int size)
{
    return GetImpl().SetReadCacheSize(rcDescriptors, size);
}
bool Index::SetDescriptorsByIDReadCacheSize(int size)
{
    return GetImpl().SetReadCacheSize(rcDescriptorsByID, size);
}
bool Index::SetBlockinfosReadCacheSize(int size)
{
    return GetImpl().SetReadCacheSize(rcBlockInfos, size);
}
bool Index::SetBlockinfosByIDReadCacheSize(int size)
{
    return GetImpl().SetReadCacheSize(rcBlockInfosByID, size);
}
bool Index::SetZonesReadCacheSize(int size)
{
    return GetImpl().SetReadCacheSize(rcZones, size);
}
bool Index::SetZonesByIDReadCacheSize(int size)
{
    return GetImpl().SetReadCacheSize(rcZonesByID, size);
}

} // namespace KelmarIdxStream
