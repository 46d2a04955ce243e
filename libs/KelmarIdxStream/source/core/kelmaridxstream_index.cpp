// The engine's index object, the free functions on a family of index files, and
// what the index object gives every index of the process.
#include "kelmaridxstream_indexhelpers.h"
#include "kelmaridxstream_indeximpl.h"

#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_IndexErrors.h>
#include <KelmarIdxStream_IndexFiles.h>
#include <KelmarIdxStream_IndexValue.h>

#include <KelmarIdxStream_DescriptorCursors.h>
#include <KelmarIdxStream_DocPointerCursors.h>

#include <KelmarIdx_TermUnit.h>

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
#include <vosk_ObjectWithID.h>
#include <vosk_Transactions.h>
#include <vosk_Updatable.h>

#include <platform/syserror.h>

#include <sys/statvfs.h>

#include <cstring>
#include <memory>

namespace KelmarIdxStream {

// Gives the process its index object and the functions that name, check, delete and read the files
// of an index. The functions on files work from a base name alone and need no open index.
// Index::Create makes an IndexObject, which owns one IndexImpl and adds the COM interfaces, the
// change notification and the lock around closing. The Index methods further down reach the same
// IndexImpl through GetImpl(), and Transaction wraps its own implementation in the same way.
// FilterCandidateIndex uses cursors to remove from one index the descriptors that a second index
// also holds.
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

// Adds to whatever the inserter already holds; nothing is emptied here, unlike in GetKeyRangeSets.
// The "sel" name comes first, and DeleteIndexFiles relies on getting at least that one when it
// takes names[0].
void GetIndexFileNames(vosk::InserterT_<const String&> names, const String& baseName)
{
    for (const char16_t* suffix : kSuffixes)
        names.Add(GetIndexFileName(baseName, suffix));
}

bool AllIndexFilesExist(const String& baseName)
{
    // Starts at 1 to leave out "sel": an index without that file is still complete, and
    // GetKeyRangeSets reads its absence as no sets. The first missing file ends the search.
    for (std::size_t i = 1; i < std::size(kSuffixes); ++i)
        if (!Pathwise::FileExists(GetIndexFileName(baseName, kSuffixes[i])))
            return false;
    return true;
}

// Three outcomes: true for a complete, consistent index of this version, false when one of these
// tests fails, and an index exception when the files could not be examined. The early returns
// inside the lambda leave `valid` at false.
bool ValidIndex(const String& baseName)
{
    bool valid = false;
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(
        [&] {
            // Has to come before the tests below: finishing a journal can complete a commit over
            // the index files, so their presence and the header are judged only afterwards.
            FinishIndexJournal(baseName);
            if (!AllIndexFilesExist(baseName))
                return;
            // Sharing both reading and writing lets the header be read while another handle has
            // the file open for writing.
            const auto file = Streams::FileBinaryReadStream::Create(
                GetIndexFileName(baseName, u"IndexInfo"), Streams::amRead, Streams::crOpenExisting,
                Streams::smShareRead | Streams::smShareWrite, true);
            bool consistent = false;
            *file >> consistent;
            // The flag is the first value in the file and the version text follows it directly, so
            // this read also puts the stream in place for the version. An inconsistent index is
            // invalid whatever its version.
            if (!consistent)
                return;
            const std::size_t length = std::strlen(IndexImpl::kVersion);
            char version[32];
            // A file that ends early gives a smaller count and so false, not an error. The count
            // is tested before memcmp because `version` is not initialised and a short read would
            // leave part of it unset. The text is compared without a terminating zero, and
            // kVersion must fit the 32 bytes of the buffer.
            valid = file->SoftRead(version, static_cast<int>(length)) == static_cast<int>(length) &&
                    std::memcmp(version, IndexImpl::kVersion, length) == 0;
        },
        error);
    // Whatever was thrown inside the lambda leaves here as an index exception, so a caller never
    // has to take false for a failed read.
    if (error)
        ThrowIndexException(error, esPhysicalAccess);
    return valid;
}

// Clears away the rest of an incomplete family, so that no later open meets a mixture of old and
// missing files. A complete family stays untouched, and a missing "sel" alone does not count as
// incomplete.
void DeleteIndexIfFilesAreMissing(const String& baseName)
{
    if (!AllIndexFilesExist(baseName))
        DeleteIndexFiles(baseName);
}

// Serves the log only: a failed query writes no line and raises no error, so callers can use it
// around a deletion without handling anything.
void LogFreeSpace(const char* caller, const String& fileName)
{
    String folder = Pathwise::GetFileDir(fileName);
    // Cuts one trailing separator, so "/idx/" is asked about and logged as "/idx". The length test
    // keeps a lone "/" as it is, since cutting it would turn the root into an empty name and then
    // into the current folder.
    if (folder.Length() > 1 && (folder[folder.Length() - 1] == u'/' || folder[folder.Length() - 1] == u'\\'))
        folder = String(folder.c_str(), folder.Length() - 1);
    // A bare file name has no folder part; its files are in the current folder.
    if (folder.IsEmpty())
        folder = u".";
    struct statvfs info
    {};
    if (::statvfs(Pathwise::NativePath(folder).c_str(), &info) != 0)
        return;
    // f_bavail counts the blocks open to unprivileged processes, in units of f_frsize bytes. Both
    // are turned into double before multiplying, so a large volume cannot overflow an integer.
    // 262144 blocks of 4096 bytes are 1073741824 bytes, logged as 1024.00.
    const double mb = static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize) / 1048576.0;
    const String drive = Pathwise::GetDriveLetter(fileName);
    // Clearing bit 0x20 makes an ASCII letter upper case: 'c' (0x63) becomes 'C' (0x43), and 'C'
    // stays as it is. Paths without a drive letter are logged by folder instead.
    if (!drive.IsEmpty())
        Ledgerly::WriteLogFmt("%s: The drive '%c:' has %10.2f Mb available", caller,
                              static_cast<char>(Textura::StringT<char>(drive).c_str()[0] & ~0x20), mb);
    else
        Ledgerly::WriteLogFmt("%s: The folder '%s' has %10.2f Mb available", caller,
                              Textura::StringT<char>(folder), mb);
}

// Removes the journal, then each file of the family that exists, and logs the free space and the
// total size. It stops at the first file that cannot be deleted, so after an exception some files
// may be gone and others still there.
void DeleteIndexFiles(const String& baseName)
{
    // The journal first: it must never finish a commit over files of another index.
    const String journal = GetIndexJournalName(baseName);
    // A failure here throws before a single index file has been touched, so the index and its
    // journal stay together.
    if (Pathwise::FileExists(journal)) {
        Faulter::ExceptionInfoPtr failure;
        Pathwise::DeleteFileA(journal, failure);
        if (failure)
            ThrowIndexException(failure, esPhysicalRead);
    }
    vosk::ArrayT<String> names;
    GetIndexFileNames(vosk::ArrayInserterT<String>(&names), baseName);
    // Only the folder or drive of names[0] matters here; the "sel" file itself need not exist.
    LogFreeSpace("DeleteIndexFiles", names[0]);
    std::uint64_t total = 0;
    for (int i = 0; i < names.Count(); ++i) {
        // A missing file is no error (nor is one that goes meanwhile: codes 2 and 3).
        if (!Pathwise::FileExists(names[i]))
            continue;
        // The size has to be asked before the deletion, as there is no file to measure afterwards.
        // The total therefore also counts a file that another process removes in between.
        total += Pathwise::GetFileSize(names[i]);
        Faulter::ExceptionInfoPtr failure;
        Pathwise::DeleteFileA(names[i], failure);
        if (!failure)
            continue;
        // Read straight after the failed deletion, before another system call can replace the
        // code.
        const std::uint32_t code = platform::GetLastError();
        if (code == platform::err::FileNotFound || code == platform::err::PathNotFound)
            continue;
        Faulter::ExceptionInfoPtr error;
        Faulter::CheckSysError(code, error);
        // The exception made from the system code is preferred; if the code yields none, the one
        // caught from the deletion is thrown, so the failure is never lost.
        ThrowIndexException(error ? error : failure, esPhysicalRead);
    }
    Ledgerly::WriteLogFmt("%s: TotalIndexSize=%10.2f Mb", "DeleteIndexFiles",
                          static_cast<double>(total) / 1048576.0);
    // The second space entry lets the log show the space before and after. With a total of zero,
    // no bytes were there to free and it is left out.
    if (total != 0)
        LogFreeSpace("DeleteIndexFiles", names[0]);
}

void GetKeyRangeSets(const String& baseName, vosk::InserterT_<const KelmarDoc::KeyRangeSetPtrC&> sets)
{
    // Emptied before the early returns, so that a caller's earlier sets do not survive when the
    // base name is empty or there is no "sel" file. Both cases end with no sets and no error.
    sets.Empty();
    if (baseName.IsEmpty())
        return;
    const String name = GetIndexFileName(baseName, u"sel");
    if (!Pathwise::FileExists(name))
        return;
    const auto file = Streams::FileTextReadStreamT<char>::Create(
        name, Streams::amRead, Streams::crOpenExisting, Streams::smShareRead | Streams::smShareWrite, true);
    // Each line gives one set, in file order. An empty line is not skipped: it goes through
    // LoadFromString like the others and adds a set too.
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

// The index that Create makes. Lookups beyond the ones of its cursors, queries and
// the content belong to the operations built over the open lists; until then they
// answer like an empty index.
class IndexObject : public Holdwell::UnknownImplBase,
                    public Index,
                    public vosk::IObjectWithID,
                    public KelmarIdx::IVirtualIndexTermsCollector,
                    public Holdwell::IGetThreadMutex
{
public:
    // IndexImpl receives `this` while the object is still being built. Its constructor may keep
    // the pointer but must not call back into methods that use m_pImpl, which is not set until
    // that constructor returns.
    explicit IndexObject(bool threadSafe)
        : m_Mutex(threadSafe), m_pImpl(new IndexImpl(this)),
          m_pUpdatable(vosk::CreateUpdatable(GetUnknown_()))
    {}
    ~IndexObject() = default;

    void Close() override
    {
        // One close at a time: a shared index closed from two threads at once would
        // release its journal and its files twice.
        const Holdwell::ThreadMutexLock lock(&m_Mutex, __FILE__, __LINE__);
        // The implementation closes first, so receivers are told about an index that is already
        // closed. If closing throws, no notification goes out. The broadcast is still made under
        // the lock, so a second thread's Close waits until it is over.
        m_pImpl->Close();
        BroadcastIndexClosed(m_Changed, this);
    }
    void ExportContent(KelmarIdx::ExportFormatType format, const String& destination,
                       vosk::IServiceEnvironment* environment, const vosk::ArrayT<String>& sectionIDs,
                       Holdwell::CoPtr<vosk::IProgress> progress, bool termsOnly) const override
    {
        ExportIndexContent(*this, format, destination, environment, sectionIDs, std::move(progress),
                           termsOnly);
    }
    bool FindDescriptorByID(int id, Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor) const override
    {
        return m_pImpl->FindDescriptorByID(id, descriptor);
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
    std::int64_t GetSectionCount() const override { return m_pImpl->GetSections().GetCount(); }
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> GetSectionsBegin() const override
    {
        // The last argument picks the position: false gives the cursor for the beginning, true the
        // one for the end. The descriptor and doc pointer cursors below follow the same
        // convention.
        return SectionCursor::Create(this, m_pImpl->GetSections(), false);
    }
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> GetSectionsEnd() const override
    {
        return SectionCursor::Create(this, m_pImpl->GetSections(), true);
    }
    bool Query(const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>& query,
               Holdwell::CoPtr<KelmarIdx::IQueryCursor>& cursor) const override
    {
        return m_pImpl->Query(query, cursor);
    }

    // The COM base counts with interlocked operations whatever the lock is.
    bool IsThreadSafe() const override { return Holdwell::UnknownImplBase::IsThreadSafe(); }
    String GetIndexBaseFileName() const override { return m_pImpl->GetIndexBaseFileName(); }
    bool IsEmpty() const override { return m_pImpl->IsEmpty(); }
    bool FindBlockInfoByID(int id, BlockInfoPtr& blockInfo) const override
    {
        return m_pImpl->FindBlockInfoByID(id, blockInfo);
    }
    bool FindDocInfoByID(int id, BlockInfoPtr& docInfo) const override
    {
        return m_pImpl->FindDocInfoByID(id, docInfo);
    }
    bool FindZoneByID(int id, ZonePtr& zone) const override { return m_pImpl->FindZoneByID(id, zone); }
    bool FindDocumentHitTexts(int docInfoID, BlockInfoPtr& docInfo, String& docKey,
                              String& blockKey) const override
    {
        // The three results are assigned whether or not the doc info was found, so values the
        // caller left in its variables from an earlier look-up are replaced either way.
        IndexImpl::DocumentHitTexts texts;
        const bool found = m_pImpl->FindDocumentHitTexts(docInfoID, texts);
        docInfo = texts.docInfo;
        docKey = texts.docKey;
        blockKey = texts.blockKey;
        return found;
    }
    void FindManyDocumentHitTexts(const int* docInfoIDs, std::size_t count,
                                  DocumentHitTexts* texts) const override
    {
        // Hands over the whole array in one call, in place of the base class's loop that looks up
        // one ID at a time.
        m_pImpl->FindDocumentHitTexts(docInfoIDs, count, texts);
    }
    Holdwell::CoPtr<KelmarIdx::IDescriptor> FindDescriptorByID(int id) const override
    {
        Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor;
        m_pImpl->FindDescriptorByID(id, descriptor);
        return descriptor;
    }
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetDescriptorsBegin(const KelmarIdx::SectionSpec& spec,
                                                                      int parentIDOrMode) const override
    {
        // The spec and parentIDOrMode together form the location. GetDescriptorsEnd builds it the
        // same way, so a begin and an end belong to the same range only when both were asked with
        // equal arguments.
        return DescriptorCursor::Create(this, m_pImpl->GetDescriptors(),
                                        KelmarIdx::DescriptorLocation(spec, parentIDOrMode), false);
    }
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetDescriptorsEnd(const KelmarIdx::SectionSpec& spec,
                                                                    int parentIDOrMode) const override
    {
        return DescriptorCursor::Create(this, m_pImpl->GetDescriptors(),
                                        KelmarIdx::DescriptorLocation(spec, parentIDOrMode), true);
    }
    Holdwell::CoPtr<IDocPointerCursor>
    GetDocPointersBegin(const Holdwell::CoPtrC<Descriptor>& descriptor) const override
    {
        return CreateDocPointerCursor(this, descriptor, false);
    }
    Holdwell::CoPtr<IDocPointerCursor>
    GetDocPointersEnd(const Holdwell::CoPtrC<Descriptor>& descriptor) const override
    {
        return CreateDocPointerCursor(this, descriptor, true);
    }
    // A plain pointer without a reference count: the caller has to keep the index alive for as
    // long as it uses the storage.
    DocPointerStreamListStorage* GetDocPointerStorage() const override
    {
        return &m_pImpl->GetDocPointerStorage();
    }
    Holdwell::CoPtr<KelmarIdx::ITermHit> CreateTermHit(const DocPointer& docPointer) const override
    {
        return m_pImpl->CreateTermHit(docPointer);
    }
    String GetBlockDisplayLabel(const Holdwell::AutoPtrC<KelmarDoc::Block>& block) const override
    {
        return m_pImpl->GetBlockDisplayLabel(block);
    }
    bool DocInfoIsDeleted(int docInfoID) const override { return m_pImpl->DocInfoIsDeleted(docInfoID); }
    void RegisterReceiver_Changed(ZEPT::Notifications::Receiver* receiver, bool bRegister) override
    {
        m_Changed.RegisterReceiver(receiver, bRegister);
    }

    // ---- vosk::IObjectWithID: the IndexID ----

    // Code unit by code unit as unsigned numbers, case counting; a prefix first.
    int CompareID(const Textura::LightStringT<char16_t>& id) const override
    {
        // The first differing unit decides: "B" (0x42) comes before "a" (0x61), so the result is
        // -1. The order depends on no locale, which keeps it the same on every machine.
        const String& own = m_pImpl->GetIndexID();
        const int n = std::min(own.Length(), id.Length());
        for (int i = 0; i < n; ++i) {
            const auto a = static_cast<std::uint16_t>(own.c_str()[i]);
            const auto b = static_cast<std::uint16_t>(id.c_str()[i]);
            if (a != b)
                return a < b ? -1 : 1;
        }
        // Reached when the shorter ID is a prefix of the longer one or both are equal. Own "ab"
        // against "abc" gives 0 - 1 = -1, the reverse gives 1, and equal lengths give 0.
        return (own.Length() > id.Length()) - (own.Length() < id.Length());
    }
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override
    {
        // The string is held in a local because the light string is built from its character
        // pointer, which must stay valid during the comparison. `other` is used without a test and
        // must not be null.
        const String id = other->GetID();
        return CompareID(Textura::LightStringT<char16_t>(id.c_str(), id.Length()));
    }
    String GetID() const override { return m_pImpl->GetIndexID(); }
    int GetIDHashValue() const override { return m_pImpl->GetIndexID().GetHashValue(); }

    void AddVirtualIndexTerm(Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm> term) override
    {
        m_pImpl->AddVirtualIndexTerm(term);
    }
    // The same lock that Close takes, so code that holds it keeps another thread from closing the
    // index meanwhile. The mutex is mutable because this method is const.
    Holdwell::ThreadMutex* GetThreadMutex() const override { return &m_Mutex; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // The object's own interfaces are tried first. An interface added to the base class list
        // has to be added here as well, or clients cannot obtain it by query.
        if (Holdwell::AnswerInterface<KelmarIdx::IIndex>(iid, this, object) ||
            Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object) ||
            Holdwell::AnswerInterface<KelmarIdx::IVirtualIndexTermsCollector>(iid, this, object) ||
            Holdwell::AnswerInterface<Holdwell::IGetThreadMutex>(iid, this, object) ||
            Holdwell::AnswerInterface<Index>(iid, this, object))
            return S_OK;
        // What the object does not answer itself is offered to the updatable part, so clients see
        // both as one object. If that fails too, the result pointer is cleared, as COM requires
        // along with E_NOINTERFACE.
        if (m_pUpdatable && m_pUpdatable->QueryInterface_(iid, object) >= 0)
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    IndexImpl* GetImpl_() const override { return m_pImpl.get(); }

private:
    // Sends the deletion through Delete_IndexImpl instead of a plain delete. The unique_ptr stays
    // the sole owner; GetImpl_ lends the pointer out without giving up ownership.
    struct DeleteImpl
    {
        void operator()(const IndexImpl* impl) const { Delete_IndexImpl(impl); }
    };

    // Destroyed in the reverse order: the updatable, the implementation, the
    // broadcaster, the lock.
    mutable Holdwell::ThreadMutex m_Mutex;
    ZEPT::Notifications::Broadcaster m_Changed;
    std::unique_ptr<IndexImpl, DeleteImpl> m_pImpl;
    std::unique_ptr<vosk::UpdatablePart> m_pUpdatable;

    // ---- the section look-up ----
public:
    bool FindSection(const KelmarIdx::SectionSpec& spec,
                     Holdwell::CoPtr<KelmarIdx::ISection>& section) const override
    {
        return m_pImpl->FindSection(spec, section);
    }
    Holdwell::CoPtr<KelmarIdx::ISection> FindSection(const KelmarIdx::SectionSpec& spec) const override
    {
        Holdwell::CoPtr<KelmarIdx::ISection> section;
        m_pImpl->FindSection(spec, section);
        return section;
    }
};

} // namespace

void Index::FindManyDocumentHitTexts(const int* docInfoIDs, std::size_t count, DocumentHitTexts* texts) const
{
    // The fallback for an index class without a batch look-up of its own. The returned bools are
    // dropped: an ID that was not found shows as a null docInfo in its entry. `texts` must have
    // room for `count` entries.
    for (std::size_t n = 0; n < count; ++n)
        FindDocumentHitTexts(docInfoIDs[n], texts[n].docInfo, texts[n].docKey, texts[n].blockKey);
}

bool Index::FindDocumentHitTexts(int docInfoID, BlockInfoPtr& docInfo, String& docKey, String& blockKey) const
{
    IndexImpl::DocumentHitTexts texts;
    // When nothing is found, `texts` keeps its empty state and the assignments below clear all
    // three results, including whatever the caller passed in.
    if (FindDocInfoByID(docInfoID, docInfo))
        texts = IndexImpl::DocumentHitTextsOf(docInfo);
    docInfo = texts.docInfo;
    docKey = texts.docKey;
    blockKey = texts.blockKey;
    // Judged by the pointer and not by the look-up's answer, so true guarantees the caller a
    // docInfo it can use.
    return !docInfo.IsNull();
}

Holdwell::CoPtr<Index> Index::Create(bool threadSafe)
{
    return Holdwell::CoPtr<Index>(new Holdwell::UnknownImplT<IndexObject>(threadSafe));
}

// The one way from the Index methods to the implementation. An index class that has none gets a
// named null-data error here instead of a crash in the forwarding method. The reference is not
// const although the method is, so const methods can also reach calls that change the
// implementation.
IndexImpl& Index::GetImpl() const
{
    IndexImpl* impl = GetImpl_();
    if (!impl)
        Holdwell::ThrowError_NullData_("KelmarIdxStream::IndexImpl");
    return *impl;
}

Holdwell::CoPtr<IIndexingQueue> Index::GetIndexingQueue() const
{
    return GetImpl().GetIndexingQueue();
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

String Index::GetID() const
{
    // Goes through vosk::IObjectWithID, so this gives the same ID that IndexObject returns to
    // clients of that interface.
    return Holdwell::CoPtrC<vosk::IObjectWithID>(Holdwell::CoPtrC<Index>(this, true))->GetID();
}

// Closes this index and opens the same files in a new object, which is returned; the old object
// stays closed. The thread safety, mode, definition set and both IDs carry over.
Holdwell::CoPtr<Index> Index::Reopen()
{
    const Holdwell::CoPtr<Index> index = Create(IsThreadSafe());
    IndexImpl& impl = GetImpl();
    // Everything OpenFile needs is copied out before Close, so the new index does not depend on
    // what the closed implementation still knows.
    const String name = impl.GetIndexBaseFileName();
    KelmarDoc::LocalIndexOpenModeEnum mode = impl.GetOpenMode();
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> defSet = impl.GetDefinitionSet();
    const String indexID = impl.GetIndexID();
    const String indexDefID = impl.GetIndexDefID();
    // The index already exists by now, so a mode that asked for its creation must not be repeated
    // over the existing files. Other modes are kept.
    if (mode == KelmarDoc::liomCreate || mode == KelmarDoc::liomCreateNew || mode == KelmarDoc::liomRecreate)
        mode = KelmarDoc::liomOpenOrCreate;
    // Closing comes before opening so that the two objects never hold the files at the same time.
    // If OpenFile then throws, the old index is already closed and the caller receives no new one.
    Close();
    index->OpenFile(name, mode, defSet, indexID, indexDefID);
    return index;
}

// This setter and the six after it differ only in the constant that names the list whose read
// cache is meant; the answer is the implementation's own.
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

// ---- header and settings --------------------------------------------------------------

const Textura::StringT<char>& Index::GetVersion() const
{
    return GetImpl().GetVersion();
}
String Index::GetCopyright() const
{
    return GetImpl().GetCopyright();
}
bool Index::GetCheckVersion() const
{
    return GetImpl().GetCheckVersion();
}
void Index::SetCheckVersion(bool check)
{
    GetImpl().SetCheckVersion(check);
}
bool Index::IsConsistent() const
{
    return GetImpl().IsConsistent();
}
// Builds the name only; the file may be absent, which GetKeyRangeSets reads as no sets.
String Index::GetKeyRangeSetsFileName() const
{
    return GetIndexFileName(GetImpl().GetIndexBaseFileName(), u"sel");
}
void Index::GetIndexFileNames(vosk::InserterT_<const String&> names) const
{
    // The namespace has to be written out: inside this method the plain name finds the member of
    // the same name, which hides the free function.
    KelmarIdxStream::GetIndexFileNames(names, GetImpl().GetIndexBaseFileName());
}
bool Index::IndexSectionReversed(const String& sectionID) const
{
    return GetImpl().IndexSectionReversed(sectionID);
}
void Index::SetKeyRangeSets(vosk::IteratorT_<KelmarDoc::KeyRangeSetPtrC> sets)
{
    // The iterator is handed on by move, since it came by value and is not needed here again.
    GetImpl().SetKeyRangeSets(std::move(sets));
}
bool Index::ContainsInKeyRangeSets(const KelmarDef::BlockKey& key) const
{
    return GetImpl().ContainsInKeyRangeSets(key);
}
Chronel::DateTime Index::GetTimeStamp(const String& documentDefID) const
{
    return GetImpl().GetTimeStamp(documentDefID);
}
void Index::SetTimeStampsUpdateState(TimeStampsUpdateStateEnum state)
{
    GetImpl().SetTimeStampsUpdateState(state);
}

// ---- lookups and removals ---------------------------------------------------------------

bool Index::FindBlockInfo(const KelmarDef::DocKey& docKey, const KelmarDef::BlockKey& blockKey,
                          BlockInfoPtr& blockInfo) const
{
    return GetImpl().FindBlockInfo(docKey, blockKey, blockInfo);
}
bool Index::FindDocInfoByDocKey(const KelmarDef::DocKey& docKey, BlockInfoPtr& docInfo) const
{
    return GetImpl().FindDocInfoByDocKey(docKey, docInfo);
}
bool Index::FindZoneByTermPath(const String& termPath, ZonePtr& zone) const
{
    return GetImpl().FindZoneByTermPath(termPath, zone);
}
std::int64_t Index::GetDescriptorCount() const
{
    return GetImpl().GetDescriptorCount();
}
std::int64_t Index::GetDocPointerCount() const
{
    return GetImpl().GetDocPointerCount();
}
void Index::RemoveDocument(const KelmarDef::DocKey& docKey)
{
    GetImpl().RemoveDocument(docKey);
}
void Index::RemoveDecriptor(Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor)
{
    GetImpl().RemoveDecriptor(std::move(descriptor));
}

// ---- fields in the index ----------------------------------------------------------------

bool Index::ContainsField(const Holdwell::AutoPtrC<KelmarDoc::Field>& field) const
{
    return GetImpl().ContainsField(field);
}

// ---- consistency check and diagnostic dumps -----------------------------------------------

void Index::CheckInvariants() const
{
    GetImpl().CheckInvariants();
}
Textura::StringT<char> Index::dbg_DumpBlockInfos() const
{
    return GetImpl().dbg_DumpBlockInfos();
}
Textura::StringT<char> Index::dbg_DumpDocInfos() const
{
    return GetImpl().dbg_DumpDocInfos();
}
Textura::StringT<char> Index::dbg_DumpDescriptors() const
{
    return GetImpl().dbg_DumpDescriptors();
}
Textura::StringT<char> Index::dbg_DumpSections() const
{
    return GetImpl().dbg_DumpSections();
}
Textura::StringT<char> Index::dbg_DumpDocPointers(int descriptorID) const
{
    return GetImpl().dbg_DumpDocPointers(descriptorID);
}
Textura::StringT<char> Index::dbg_DumpTermHits(int descriptorID) const
{
    return GetImpl().dbg_DumpTermHits(descriptorID);
}

// ---- transactions ---------------------------------------------------------------------

Transaction::Transaction(const IndexPtr& index) : m_pImpl(new TransactionImpl(index)) {}

// Calls neither Commit nor Rollback itself. It releases the implementation through Deleter, so
// what becomes of a transaction left open is decided when TransactionImpl is destroyed.
Transaction::~Transaction() = default;

void Transaction::Deleter::operator()(const TransactionImpl* impl) const
{
    Delete_TransactionImpl(impl);
}

// Commit, Pulse and Rollback all pass through this test, so a transaction without an
// implementation throws a named error instead of dereferencing null.
TransactionImpl& Transaction::Impl() const
{
    if (!m_pImpl)
        Holdwell::ThrowError_NullData_("KelmarIdxStream::TransactionImpl");
    return *m_pImpl;
}

void Transaction::Commit()
{
    Impl().Commit();
}
void Transaction::Pulse()
{
    Impl().Pulse();
}
void Transaction::Rollback()
{
    Impl().Rollback();
}

// ---- free functions -------------------------------------------------------------------

String ComposeIndexID(const String& fileName, const String& suffix)
{
    String id = Pathwise::GetFileNameNoExt(fileName);
    // Only the part taken from the file name is changed; the suffix is appended as it comes. "My
    // Docs" with the suffix "a b" gives "My_Docs", the delimiter, then "a b".
    id.ReplaceAllOccurrences(u' ', u'_');
    return id + String(KelmarIdx::g_strIndexIDDelimiter) + suffix;
}

namespace {

// Throws an assert exception that callers can catch, in every build. The text is passed separately
// and is not made from the condition. The do/while(0) makes a use with its semicolon one
// statement, so it also fits under an if without braces.
#define KELMARIDXSTREAM_FILTER_ASSERT(cond, text)                                                            \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            Faulter::ThrowAssertException(text, "kelmaridxstream_index", __LINE__);                          \
    } while (0)

// Removes from the section each descriptor whose term unit the checkup section also has. The
// checkup side is only searched, never changed.
void FilterSection(const Holdwell::CoPtr<KelmarIdx::ISection>& section,
                   const Holdwell::CoPtr<KelmarIdx::ISection>& checkupSection, bool onlyReliable)
{
    KELMARIDXSTREAM_FILTER_ASSERT(!section.IsNull(), "!section.IsEmpty()");
    IndexPtr owner;
    // Removal is a method of Index, so a section whose index does not answer that interface is
    // left as it is, without an error.
    if (Holdwell::TryQueryInterface(owner, section->GetIndex()) < 0 || owner.IsNull())
        return;
    // One cursor serves all searches below. Without a checkup section it stays null, no descriptor
    // finds a counterpart, and the whole section is kept.
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> checkup =
        checkupSection.IsNull() ? Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>()
                                : checkupSection->GetDescriptorsBegin();
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> descriptors = section->GetDescriptorsBegin();
    while (!descriptors.IsNull() && !descriptors->AtEnd()) {
        // The smart pointer keeps the descriptor alive after the cursor has moved on, since it is
        // still needed for the search and the removal.
        const Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor = descriptors->PeekDescriptor();
        KELMARIDXSTREAM_FILTER_ASSERT(!descriptor.IsNull(), "!descr.IsEmpty()");
        // Past it before it may go.
        descriptors->MoveNext(1);
        // The match is case-sensitive: "Abc" in the checkup section does not remove "abc" here. A
        // descriptor with no match is kept.
        if (checkup.IsNull() ||
            !checkup->FindFirst(descriptor->GetTermUnit(), KelmarIdx::ccCaseSensitive, false))
            continue;
        const Holdwell::CoPtr<KelmarIdx::IDescriptor> counterpart = checkup->PeekDescriptor();
        if (counterpart.IsNull())
            continue;
        // Without onlyReliable a counterpart is reason enough to remove. With it, the counterpart
        // must also offer IReliableIndexItem and answer that it is reliable; one that lacks the
        // interface counts as not reliable, and the descriptor stays.
        bool remove = !onlyReliable;
        if (onlyReliable) {
            Holdwell::CoPtr<KelmarIdx::IReliableIndexItem> reliable;
            remove = Holdwell::TryQueryInterface(reliable, counterpart) >= 0 && reliable->IsReliable();
        }
        if (remove)
            owner->RemoveDecriptor(descriptor);
    }
}

} // namespace

// Changes `index` and only reads `checkupIndex`. Both must be given; a null one throws before
// anything is removed. The pointers come by value, so both indexes stay alive for the whole run.
void FilterCandidateIndex(Holdwell::CoPtr<KelmarIdx::IIndex> index,
                          Holdwell::CoPtrC<KelmarIdx::IIndex> checkupIndex, bool onlyReliable)
{
    KELMARIDXSTREAM_FILTER_ASSERT(!index.IsNull(), "!index.IsEmpty()");
    KELMARIDXSTREAM_FILTER_ASSERT(!checkupIndex.IsNull(), "!checkupIndex.IsEmpty()");
    const Holdwell::CoPtr<KelmarIdx::ISectionCursor> sections = index->GetSectionsBegin();
    while (!sections.IsNull() && !sections->AtEnd()) {
        const Holdwell::CoPtr<KelmarIdx::ISection> section = sections->PeekSection();
        KELMARIDXSTREAM_FILTER_ASSERT(!section.IsNull(), "!section.IsEmpty()");
        // Moved on before the section is filtered, so the cursor no longer stands on the section
        // whose descriptors are being removed.
        sections->MoveNext(1);
        Holdwell::CoPtr<KelmarIdx::ISection> checkupSection;
        // The result can be ignored: a section that the checkup index lacks leaves the pointer
        // null, and FilterSection then removes nothing. The pointer is declared inside the loop so
        // that no section found earlier is used for a later one.
        checkupIndex->FindSection(section->GetSectionSpec(), checkupSection);
        FilterSection(section, checkupSection, onlyReliable);
    }
}

} // namespace KelmarIdxStream
