/*
 * Keeps an ordered list of keys of documents waiting to be indexed, stores it as a text file with
 * one key per line, and works it off on request. Construction loads the stored keys; Process takes
 * them from the front, looks their documents up and indexes them inside one update scope and
 * transaction; Save then writes what is left. ReadIndexingQueueKeys parses what Save writes, so
 * the two must change together. A static initialiser registers CreateIndexingQueue with IndexImpl,
 * which makes its queues through it.
 */
#include "kelmaridxstream_updatescope.h"

#include "core/kelmaridxstream_indeximpl.h"
#include "core/kelmaridxstream_resources.h"

#include <KelmarIdxStream_IndexFiles.h>
#include <KelmarIdxStream_Indexer.h>
#include <KelmarIdxStream_IndexingQueue.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefPtr.h>
#include <Pathwise_FileSearch.h>
#include <Pathwise_Files.h>
#include <Streams_FileTypedStreams.h>
#include <vosk_HashLists.h>

#include <platform/codepage.h>
#include <platform/syserror.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace KelmarIdxStream {

namespace {

using String = Textura::StringT<char16_t>;
using DocKey = KelmarDef::DocKey;

// Counts documents really indexed, not keys taken: keys whose document is not found do not bring
// the next pulse nearer.
constexpr std::int32_t kPulseEvery = 500;
constexpr int kTitleLength = 60;

// The folder of a native path; "." for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/a/b" gives "/a"; for "/b" the slash is at 0 and the cut would be empty, so the root is
    // named outright.
    return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void RaiseErrno(const String& target, int error)
{
    Faulter::ThrowSysError(platform::WinErrorFromErrno(error), u"Could not replace file '%s'", target);
}

// Writes `content` into a new file beside `target` and renames it over the target,
// syncing the data before and the folder after the rename; the target is as it was
// when any step fails.
void ReplaceFile(const String& target, const std::string& content)
{
    // The temporary file goes into the target's own folder because rename cannot move a file
    // across file systems.
    const std::string targetPath = Pathwise::NativePath(target);
    const std::u16string folder = platform::FromUtf8(FolderOf(targetPath));
    const Holdwell::CoPtr<Streams::FileTextWriteStreamT<char>> file =
        Streams::FileTextWriteStreamT<char>::Create();
    file->SetThrowExceptions(true);
    file->CreateTempFile(String(folder.c_str(), static_cast<int>(folder.size())), Streams::amWrite,
                         Streams::crCreateNew, Streams::smShareRead);
    Streams::FileStreamCore* core = file->GetCore();
    const std::string tempPath = Pathwise::NativePath(core->FileName());
    try {
        if (!content.empty())
            file->Write(content.data(), static_cast<int>(content.size()));
        core->Flush(); // fdatasync
        core->Close();
    } catch (...) {
        // A second error from this close would replace the one being handled and skip the unlink,
        // leaving the temporary file behind.
        core->SetIgnoreErrorsOnClose(true);
        core->Close();
        ::unlink(tempPath.c_str());
        throw;
    }
    if (::rename(tempPath.c_str(), targetPath.c_str()) != 0) {
        // Kept at once, since the unlink below may overwrite errno.
        const int error = errno;
        ::unlink(tempPath.c_str());
        RaiseErrno(target, error);
    }
    // The rename is a change to the folder, so the folder needs its own sync to make the new entry
    // durable. From here on the target already has the new content.
    const int dir = ::open(FolderOf(targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        RaiseErrno(target, errno);
    const int error = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    if (error != 0)
        RaiseErrno(target, error);
}

class IndexingQueue : public Holdwell::UnknownImplBase, public IIndexingQueue, public IStorableQueue
{
public:
    explicit IndexingQueue(IndexImpl* impl) : m_pImpl(impl), m_FileName(FileNameOf(*impl))
    {
        // The caught error is not looked at: a queue file that cannot be read does not stop the
        // queue from being made.
        Faulter::ExceptionInfoPtr error;
        Faulter::SafeExecuteCall([&] { Load(); }, error);
    }
    ~IndexingQueue() override
    {
        // An exception must not leave a destructor, so a failing save is caught here and dropped.
        // Callers who need to know of a failure call Save themselves.
        if (m_bModified) {
            Faulter::ExceptionInfoPtr error;
            Faulter::SafeExecuteCall([&] { Save(); }, error);
        }
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // The qualified name matters: an unqualified call would come back to this override and
        // recurse without end.
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    void Clear() override { m_Keys.RemoveAll(); }
    bool Add(const DocKey& key) override
    {
        // Set whatever AddTail answers; at worst an unchanged list is saved once more.
        m_bModified = true;
        return m_Keys.AddTail(key);
    }
    std::int32_t GetCount() override { return m_Keys.GetCount(); }
    void Process(Holdwell::CoPtr<KelmarDoc::IDocumentLookupService> lookup,
                 Holdwell::CoPtr<vosk::IProgress> progress) override;

    bool IsStored() override
    {
        const String name = FileName();
        return !name.IsEmpty() && Pathwise::FileExists(name);
    }
    void Load() override;
    void Save() override;

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IIndexingQueue>(iid, this, object) ||
            Holdwell::AnswerInterface<IStorableQueue>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // The file of the family the index had open when the queue was made, so that a
    // queue never writes into another family's file; empty for an index without
    // files (closed, or in memory), whose queue has no file and refuses a save.
    static String FileNameOf(const IndexImpl& impl)
    {
        const String& base = impl.GetIndexBaseFileName();
        return base.IsEmpty() ? String() : GetIndexFileName(base, u"IndexingQueue");
    }
    const String& FileName() const { return m_FileName; }
    // Puts keys taken out back in front, in their order.
    void Restore(const std::vector<DocKey>& taken)
    {
        // Runs backwards because each key goes to the head: with A, B taken and C waiting, B then
        // A are put in front, giving A, B, C.
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
            vosk::HashListT<DocKey>::Iterator at;
            m_Keys.AddHead(*it, at);
        }
        if (!taken.empty())
            m_bModified = true;
    }

    // A plain pointer that keeps nothing alive, so the index must still exist when Process is
    // called. Load and Save use only the file name kept below.
    IndexImpl* m_pImpl;
    const String m_FileName;
    vosk::HashListT<DocKey> m_Keys;
    bool m_bModified = false;
};

void IndexingQueue::Load()
{
    // What the file holds replaces the keys in memory; without a file the queue ends up empty.
    m_Keys.RemoveAll();
    const String name = FileName();
    if (name.IsEmpty() || !Pathwise::FileExists(name))
        return;
    const Holdwell::CoPtr<Streams::FileTextReadStreamT<char>> file =
        Streams::FileTextReadStreamT<char>::Create(name, Streams::amRead, Streams::crOpenExisting,
                                                   Streams::smShareRead, true);
    Textura::StringT<char> content;
    file->ReadToEnd(content);
    file->Close();
    for (const DocKey& key :
         ReadIndexingQueueKeys(content.c_str(), static_cast<std::size_t>(content.Length()))) {
        m_Keys.AddTail(key);
        m_bModified = true;
    }
}

void IndexingQueue::Save()
{
    const String name = FileName();
    if (name.IsEmpty())
        Faulter::ThrowException("The indexing queue of an index without files cannot be saved");
    // An empty queue is stored as no file at all, so IsStored answers false after it is saved.
    if (m_Keys.IsEmpty()) {
        if (Pathwise::FileExists(name))
            Pathwise::DeleteFileA(name);
    } else {
        std::string content;
        for (auto it = m_Keys.GetFirst(); !it.AtEnd(); it.Next()) {
            const Textura::StringT<char> line(it.c_At().GetText());
            content.append(line.c_str(), static_cast<std::size_t>(line.Length()));
            content.append("\r\n");
        }
        ReplaceFile(name, content);
    }
    // Reached only when the write or delete went through; after a failure the flag keeps its
    // value.
    m_bModified = false;
}

void IndexingQueue::Process(Holdwell::CoPtr<KelmarDoc::IDocumentLookupService> lookup,
                            Holdwell::CoPtr<vosk::IProgress> progress)
{
    if (m_Keys.IsEmpty())
        return;
    // One step more than there are keys: 3 keys give the range 0 to 4, and the loop moves the
    // position to 1, 2 and 3.
    if (!progress.IsNull())
        progress->SetRange(0, m_Keys.GetCount() + 1, 0);

    const IndexPtr index = m_pImpl->GetOwner()->Self();
    const Holdwell::AutoPtr<Indexer> indexer(
        new Holdwell::AutoObject<Indexer>(IndexTermInserter::Create(index)));
    indexer->SetIndex(index);
    {
        // Declared before the transaction, so the transaction is destroyed first and its whole
        // life lies inside the update.
        const UpdateScope update(index);
        const Holdwell::RefPtr<Transaction> transaction(new Transaction(index));
        // The keys whose documents no pulse or commit has made durable yet.
        std::vector<DocKey> taken;
        try {
            std::int32_t indexed = 0;
            while (!m_Keys.IsEmpty()) {
                // Asked before a key is taken, so an interruption leaves that key in the queue.
                // The break still leads to the commit and the save: documents indexed so far are
                // kept and the remaining keys are stored.
                if (!progress.IsNull() && progress->IsInterrupted()) {
                    progress->SetMessage(Private::LoadStringW(Private::IDS_INDEXING_QUEUE_INTERRUPTED,
                                                              "IDS_INDEXING_QUEUE_INTERRUPTED"));
                    int position = m_Keys.GetCount() + 1;
                    progress->SetPosition(position);
                    break;
                }
                // A copy, since the list's own entry goes away with the Remove on the next line.
                const DocKey key = m_Keys.GetFirst().c_At();
                m_Keys.Remove(key);
                // Noted before the lookup, so that a lookup or indexing that throws finds this key
                // among those to put back.
                taken.push_back(key);
                if (!progress.IsNull()) {
                    int position = progress->GetPosition() + 1;
                    progress->SetPosition(position);
                }
                Holdwell::AutoPtr<KelmarDoc::Document> document;
                // A key without a document is dropped from the queue for good once the next pulse
                // or the commit succeeds; only a failure before that brings it back.
                if (!lookup->FindDocument(key, document, true))
                    continue;
                if (!progress.IsNull()) {
                    const String format =
                        Private::LoadStringW(Private::IDS_INDEXING_PROGRESS, "IDS_INDEXING_PROGRESS");
                    progress->SetMessage(
                        String::_Format(format.c_str(), document->GetTitle(kTitleLength).SQuote()));
                }
                indexer->IndexDocument(Holdwell::AutoPtrC<KelmarDoc::Document>(document));
                if (++indexed % kPulseEvery == 0) {
                    // The keys are forgotten only after the pulse returns, so a pulse that throws
                    // still restores them. If every document is found and the 503rd fails, keys
                    // 501 to 503 return to the front, while the first 500 stay done.
                    transaction->Pulse();
                    taken.clear();
                }
            }
            transaction->Commit();
        } catch (...) {
            // The failed key comes back too, at the front if it was the first since the last
            // pulse, so the next run meets it again. Save is skipped on this way out; Restore sets
            // the modified flag so that the destructor writes the list.
            Restore(taken);
            throw;
        }
    }
    // Runs after the update scope has closed and the commit has succeeded, so the file loses a key
    // only once its document's work is committed.
    Save();
}

} // namespace

Holdwell::CoPtr<IIndexingQueue> CreateIndexingQueue(IndexImpl* impl)
{
    return Holdwell::CoPtr<IIndexingQueue>(new Holdwell::UnknownImplT<IndexingQueue>(impl));
}

namespace {

// An index makes its queue through this maker (see IndexImpl::SetIndexingQueueMaker).
[[maybe_unused]] const bool g_indexingQueueMakerSet =
    (IndexImpl::SetIndexingQueueMaker(&CreateIndexingQueue), true);

} // namespace

// Reads by size and needs no terminating zero. "A\r\n\r\nB" gives A and B: the blank line is
// skipped and the last line needs no line end.
std::vector<DocKey> ReadIndexingQueueKeys(const char* data, std::size_t size)
{
    vosk::HashListT<DocKey> keys;
    std::size_t start = 0;
    while (start < size) {
        std::size_t end = start;
        while (end < size && data[end] != '\n')
            ++end;
        std::size_t last = end;
        // Strips each carriage return at the line's end, so files with "\n" alone and with "\r\n"
        // read alike.
        while (last > start && data[last - 1] == '\r')
            --last;
        if (last > start) {
            const Textura::StringT<char> line(data + start, static_cast<int>(last - start));
            // A line of blanks is the empty key, which names no document.
            const DocKey key{String(line)};
            if (!key.IsEmpty())
                keys.AddTail(key);
        }
        // Steps over the newline; after a last line without one, start becomes size + 1 and the
        // loop ends.
        start = end + 1;
    }
    std::vector<DocKey> ordered;
    ordered.reserve(static_cast<std::size_t>(keys.GetCount()));
    for (auto it = keys.GetFirst(); !it.AtEnd(); it.Next())
        ordered.push_back(it.c_At());
    return ordered;
}

} // namespace KelmarIdxStream
