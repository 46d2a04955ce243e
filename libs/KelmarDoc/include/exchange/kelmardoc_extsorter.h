// The external document sorter of one sorted export. Each document becomes a sort
// key holding the document as the export's writer renders it; the keys gather in a
// buffer kept in order, which is written to a run file whenever it reaches its
// document or size limit, and the collection merges all runs into ascending order
// for an inserter. Every key passes through a run file, also when there is one run.
//
// Run files: "<GUID>.tmp" (36 characters of GUID text) in the export file's folder,
// or in the system's temporary folder for a name without one; created exclusively,
// readable by their owner only; the records of one flush back to back in ascending
// order (kelmardoc_extsorter_keys.h), nothing else. Every run file holds at least one
// record.
//
// The merge keeps at most 256 run files open: with more runs it first merges groups
// of at most 256 consecutive runs into new run files, pass after pass, so that equal
// keys of one run still come out together and in their order in the file.
//
// No run file stays behind: a successful collection deletes them all (trying every
// file, and raising the first failure afterwards), and a sorter released without one
// (a cancelled or failed export) deletes those it wrote, ignoring errors.
#pragma once

#include <kelmardoc_documentwriter.h>
#include <kelmardoc_extsorter_keys.h>

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefDataPtr.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_HashMaps.h>
#include <vosk_Inserters.h>

#include <platform/com.h>

#include <memory>

namespace KelmarDoc {

class Document;

using SortObjectInserter_ = vosk::InserterT<const Holdwell::CoPtrC<ISortObject>&>;

struct IExternalDocumentSorter : public IUnknown
{
    virtual void AddDocument(const Holdwell::AutoPtrC<Document>& document) = 0;
    // Empties the inserter, then hands it every key added, in ascending order.
    virtual void GetCollectedDocuments(SortObjectInserter_& inserter) = 0;

protected:
    ~IExternalDocumentSorter() = default;
};

// One element of the merge: the key read last from a run and the run's index.
struct CollectorLocus
{
    Holdwell::CoPtr<ISortObject> m_pObject;
    int m_nRunIndex = 0;
};

class ExternalDocumentSorter : public Holdwell::UnknownImplBase, public IExternalDocumentSorter
{
public:
    using String = Textura::StringT<char16_t>;
    using TagList = Holdwell::RefDataPtr<vosk::ArrayT<String>>;
    using SortFieldTags = vosk::HashMapT<String, TagList, vosk::HashTableTraits_Default<char16_t>>;
    using SortFieldTagsIterator =
        vosk::HashMapIteratorT<String, TagList, vosk::HashTableTraits_Default<char16_t>>;
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The most run files a merge keeps open.
    static constexpr int kMaxOpenRuns = 256;

    // `tags`: per document definition ID, the tag names of its sort fields in order
    // (copied). Limits of 0 mean no limit.
    static Holdwell::CoPtr<ExternalDocumentSorter> Create(SortFieldTagsIterator tags, int maxDocuments,
                                                          int maxBytes);

    // The run files go into the folder of the file name (the export file's).
    void SetTmpFolderByFileName(const String& fileName);
    // Fails "!pWriter.IsEmpty()" for an empty writer. Without one, keys have no content.
    void SetDocumentWriter(const Holdwell::CoPtr<IDocumentWriter>& writer);

    // Buffers the document's key, sorted by the fields its definition's entry names,
    // or by its key field without one; may write a run. A key that cannot be made
    // raises and leaves buffer, counters and run files as they were.
    void AddDocument(const Holdwell::AutoPtrC<Document>& document) override;
    // Writes the buffer to a new run file and empties it; nothing for an empty buffer.
    void FlushBufferToFile();
    void GetCollectedDocuments(SortObjectInserter_& inserter) override;

    // ---- state, for the exporter and the tests
    int GetBufferedDocumentCount() const { return m_nBufferedDocuments; }
    int GetBufferedByteCount() const { return m_nBufferedBytes; }
    unsigned long GetLanguage() const { return m_nLanguage; }
    const String& GetTmpFolder() const { return m_TmpFolder; }
    // The run files written and not yet deleted, in the order of writing.
    const vosk::ArrayT<String>& GetRunFiles() const { return m_RunFiles; }

    // Set by the exporter right after construction.
    int m_nMaxBufferedDocuments;
    int m_nMaxBufferedBytes;

protected:
    ExternalDocumentSorter(SortFieldTagsIterator tags, int maxDocuments, int maxBytes);
    ~ExternalDocumentSorter() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // Merges the runs [first, first + count) of m_RunFiles, the smallest key first.
    template <class Deliver>
    void MergeRuns_(int first, int count, Deliver&& deliver);
    // One pass: groups of at most kMaxOpenRuns runs become one run each.
    void MergePass_(Faulter::ExceptionInfoPtr& firstError);
    // Deletes the files, every one even when one fails; those that stay are kept for
    // the destructor. The first failure is kept unless one is kept already.
    void DeleteFiles_(const vosk::ArrayT<String>& names, Faulter::ExceptionInfoPtr& firstError);

    // The keys not yet written to a run, ascending (defined with the sorter).
    struct Buffer_;

    SortFieldTags m_SortFieldTags;
    std::unique_ptr<Buffer_> m_pBuffer;
    vosk::ArrayT<String> m_RunFiles;
    vosk::ArrayT<String> m_StrayFiles; // run files whose deletion failed
    Holdwell::CoPtr<IDocumentWriter> m_pDocumentWriter;
    int m_nBufferedDocuments = 0;
    int m_nBufferedBytes = 0;
    unsigned long m_nLanguage = 0;
    String m_TmpFolder;
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IExternalDocumentSorter, 0x15242A70, 0x2515, 0x49EB, 0xBE, 0x5D, 0x10, 0x14,
                     0x29, 0xD8, 0xFF, 0x36);
PLATFORM_DEFINE_UUID(KelmarDoc::ExternalDocumentSorter, 0x93004D1B, 0xD367, 0x45BA, 0xB7, 0x46, 0x25, 0xAA,
                     0x3B, 0x97, 0x43, 0x86);
