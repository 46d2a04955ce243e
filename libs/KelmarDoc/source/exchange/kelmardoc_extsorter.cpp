// The external document sorter: the ordered buffer, its run files and the merge.
#include <kelmardoc_extsorter.h>

#include <kelmardoc_document.h>

#include "exchange/kelmardoc_sortedchunks.h"

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <Pathwise_Files.h>
#include <Pathwise_Folders.h>
#include <Pathwise_Paths.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_FileTypedStreams.h>

#include <vector>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;

constexpr const char* kModule = "kelmardoc_extsorter";

// Records are gathered in memory and written in blocks of about this size: a file
// stream makes one system call per write.
constexpr int kWriteBlockBytes = 1 << 20;

// The buffer's order: an element against the new key.
struct BufferOrder
{
    const Holdwell::CoPtrC<ISortObject>& m_Key;

    int Compare(const ISortObject* element, const ISortObject* /*key*/) const
    {
        return element->Compare(m_Key);
    }
};

// The merge's loci are held in descending key order, the smallest key last.
struct LocusOrder
{
    int Compare(const CollectorLocus& element, const CollectorLocus& locus) const
    {
        return locus.m_pObject->Compare(Holdwell::CoPtrC<ISortObject>(element.m_pObject));
    }
};

// A new run file in the folder, written in blocks. The block's storage is the
// sorter's and serves every run file in turn: a block grown anew for each megabyte
// copied itself at every step and touched fresh pages each time.
class RunFileWriter
{
public:
    RunFileWriter(const String& folder, unsigned long language,
                  Streams::DynamicMemBinaryWriteStreamPtr& block)
        : m_pFile(Streams::FileBinaryWriteStream::Create()), m_nLanguage(language)
    {
        m_pFile->SetThrowExceptions(true);
        m_pFile->CreateTempFile(folder, Streams::amWrite, Streams::crCreateAlways, Streams::smShareRead);
        m_FileName = m_pFile->FileName();
        if (block.IsNull())
            block = Streams::DynamicMemBinaryWriteStream::Create(kWriteBlockBytes + kWriteBlockBytes / 4);
        block->Clear(); // what a failed writer left
        m_pBlock = block;
        m_pBlockStream = Streams::IBinaryWriteStreamPtr(m_pBlock);
    }
    // Also after Close.
    const String& FileName() const { return m_FileName; }

    void Write(const ISortObject& key)
    {
        key.Write(m_pBlockStream, m_nLanguage);
        if (m_pBlock->GetByteSize() >= kWriteBlockBytes)
            WriteBlock_();
    }
    void Close()
    {
        WriteBlock_();
        m_pFile->Close();
    }

private:
    // The storage stays with the stream (Clear keeps what is not shared), unless a
    // huge record grew it far beyond a block.
    void WriteBlock_()
    {
        const int size = m_pBlock->GetByteSize();
        if (size > 0)
            m_pFile->Write(m_pBlock->GetData(), size);
        if (size > 4 * kWriteBlockBytes) {
            Textura::StringT<char> large;
            m_pBlock->SwapBuffer(large);
        }
        m_pBlock->Clear();
    }

    Streams::FileBinaryWriteStreamPtr m_pFile;
    String m_FileName;
    Streams::DynamicMemBinaryWriteStreamPtr m_pBlock;
    Streams::IBinaryWriteStreamPtr m_pBlockStream;
    unsigned long m_nLanguage;
};

Holdwell::CoPtr<ISortObject> ReadKey(const Holdwell::CoPtr<ISortObjectReader>& reader,
                                     const Streams::IBinaryReadStreamPtr& stream, unsigned long language)
{
    Holdwell::CoPtr<ISortObject> key = reader->ReadSortObject(stream, language);
    if (key.IsNull())
        Faulter::ThrowAssertException("!pObject.IsEmpty()", kModule, __LINE__);
    return key;
}

} // namespace

// The sorted chunks point at the keys; the references are held in arrival order
// beside them. A flush releases the keys in the order they were made, which is the
// order of their memory, where the sorted order jumped from key to key across the
// whole buffer; and an insert moves plain pointers.
struct ExternalDocumentSorter::Buffer_ : Private::SortedChunksT<const ISortObject*>
{
    // A comparison that raises leaves the buffer as it was; a key that made it into
    // the chunks before an allocation failed stays held.
    void Add(const Holdwell::CoPtrC<ISortObject>& key)
    {
        if (m_Keys.size() == m_Keys.capacity())
            m_Keys.reserve(m_Keys.empty() ? 1024 : 2 * m_Keys.size());
        m_Keys.push_back(key);
        const int count = Count();
        try {
            InsertSorted(BufferOrder{key}, key.Get());
        } catch (...) {
            if (Count() == count)
                m_Keys.pop_back();
            throw;
        }
    }
    void Clear()
    {
        RemoveAll();
        m_Keys.clear();
    }

    std::vector<Holdwell::CoPtrC<ISortObject>> m_Keys; // in arrival order
    // The block in which every run file's records are gathered.
    Streams::DynamicMemBinaryWriteStreamPtr m_pRunBlock;
};

// ---- construction -----------------------------------------------------------------------------

ExternalDocumentSorter::ExternalDocumentSorter(SortFieldTagsIterator tags, int maxDocuments, int maxBytes)
    : m_nMaxBufferedDocuments(maxDocuments), m_nMaxBufferedBytes(maxBytes), m_pBuffer(new Buffer_)
{
    for (; !tags.AtEnd(); tags.Next())
        m_SortFieldTags.Set(tags.cref_At().first, tags.cref_At().second);
}

Holdwell::CoPtr<ExternalDocumentSorter> ExternalDocumentSorter::Create(SortFieldTagsIterator tags,
                                                                       int maxDocuments, int maxBytes)
{
    return Holdwell::CoPtr<ExternalDocumentSorter>(
        new Holdwell::UnknownImplT<ExternalDocumentSorter>(tags, maxDocuments, maxBytes));
}

// A sorter released without a successful collection leaves no file behind.
ExternalDocumentSorter::~ExternalDocumentSorter()
{
    for (const vosk::ArrayT<String>* names : {&m_RunFiles, &m_StrayFiles})
        for (int i = 0; i < names->Count(); ++i) {
            Faulter::ExceptionInfoPtr ignored;
            Pathwise::DeleteFileA((*names)[i], ignored);
        }
}

HRESULT ExternalDocumentSorter::QueryInterface_(REFIID iid, void** object)
{
    if (IsEqualGUID(iid, uuidT<ExternalDocumentSorter>::uuid())) {
        AddRef();
        *object = this;
        return S_OK;
    }
    if (Holdwell::AnswerInterface<IExternalDocumentSorter>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void ExternalDocumentSorter::SetTmpFolderByFileName(const String& fileName)
{
    m_TmpFolder = Pathwise::GetFileDir(fileName);
}

void ExternalDocumentSorter::SetDocumentWriter(const Holdwell::CoPtr<IDocumentWriter>& writer)
{
    if (writer.IsNull())
        Faulter::ThrowAssertException("!pWriter.IsEmpty()", kModule, __LINE__);
    m_pDocumentWriter = writer;
}

// ---- collecting ---------------------------------------------------------------------------------

void ExternalDocumentSorter::AddDocument(const Holdwell::AutoPtrC<Document>& document)
{
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDoc.IsEmpty()", kModule, __LINE__);
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = document->GetDocumentDef();
    if (m_nLanguage == 0) {
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = documentDef->GetDefinitionSet();
        if (!set.IsNull())
            m_nLanguage = set->GetLanguage();
    }

    vosk::ArrayT<String> keyTag;
    TagList tags;
    vosk::IteratorT_<String> tagNames;
    if (m_SortFieldTags.Lookup(document->GetDocumentDefID(), tags) && !tags.IsNull()) {
        tagNames = vosk::IteratorT_<String>(vosk::ArrayIteratorT<String>(tags.Get(), 0));
    } else {
        keyTag.Add(documentDef->GetKeyTagID());
        tagNames = vosk::IteratorT_<String>(vosk::ArrayIteratorT<String>(&keyTag, 0));
    }
    const Holdwell::CoPtrC<ISortObject> key(DocSortKey::Create(document, tagNames, m_pDocumentWriter));

    m_pBuffer->Add(key);
    ++m_nBufferedDocuments;
    m_nBufferedBytes += key->GetByteSize();
    if ((m_nMaxBufferedDocuments != 0 && m_nBufferedDocuments >= m_nMaxBufferedDocuments) ||
        (m_nMaxBufferedBytes != 0 && m_nBufferedBytes >= m_nMaxBufferedBytes))
        FlushBufferToFile();
}

// The file is known as a run only once it holds the whole buffer; a run that cannot
// be written is removed again and the buffer kept. An empty buffer makes no run: a
// run file without a record would fail the merge.
void ExternalDocumentSorter::FlushBufferToFile()
{
    if (m_pBuffer->Count() == 0)
        return;
    if (m_TmpFolder.IsEmpty())
        m_TmpFolder = Pathwise::GetTempFolder();
    RunFileWriter writer(m_TmpFolder, m_nLanguage, m_pBuffer->m_pRunBlock);
    try {
        for (int i = 0; i < m_pBuffer->Count(); ++i)
            writer.Write(*(*m_pBuffer)[i]);
        writer.Close();
    } catch (...) {
        Faulter::ExceptionInfoPtr ignored;
        Pathwise::DeleteFileA(writer.FileName(), ignored);
        throw;
    }
    m_RunFiles.Add(writer.FileName());
    m_pBuffer->Clear();
    m_nBufferedDocuments = 0;
    m_nBufferedBytes = 0;
}

// ---- merging ------------------------------------------------------------------------------------

// A run keeps delivering while its next key is not above the smallest key waiting in
// the others, so that presorted input streams through without touching the loci and
// equal keys of one run stay together.
template <class Deliver>
void ExternalDocumentSorter::MergeRuns_(int first, int count, Deliver&& deliver)
{
    const Holdwell::CoPtr<ISortObjectReader> reader = DocSortKeyReader::Create();
    vosk::ArrayT<Streams::IBinaryReadStreamPtr> streams;
    vosk::ArrayT<CollectorLocus> loci;
    for (int i = 0; i < count; ++i) {
        streams.Add(Streams::IBinaryReadStreamPtr(Streams::FileBinaryReadStream::Create(
            m_RunFiles[first + i], Streams::amRead, Streams::crOpenExisting,
            Streams::smShareRead | Streams::smShareWrite, true)));
        loci.InsertSorted(LocusOrder(), CollectorLocus{ReadKey(reader, streams[i], m_nLanguage), i});
    }
    while (loci.Count() > 0) {
        CollectorLocus current = loci[loci.Count() - 1];
        loci.RemoveLast();
        const Streams::IBinaryReadStreamPtr stream = streams[current.m_nRunIndex];
        for (;;) {
            deliver(Holdwell::CoPtrC<ISortObject>(current.m_pObject));
            if (stream->AtEnd()) {
                streams[current.m_nRunIndex] = Streams::IBinaryReadStreamPtr(); // closes the run
                break;
            }
            current.m_pObject = ReadKey(reader, stream, m_nLanguage);
            if (loci.Count() > 0 && loci[loci.Count() - 1].m_pObject->Compare(
                                        Holdwell::CoPtrC<ISortObject>(current.m_pObject)) < 0) {
                loci.InsertSorted(LocusOrder(), current);
                break;
            }
        }
    }
}

// The new runs are listed after the old ones as they are made, so that the
// destructor finds them should the pass fail.
void ExternalDocumentSorter::MergePass_(Faulter::ExceptionInfoPtr& firstError)
{
    const int runs = m_RunFiles.Count();
    vosk::ArrayT<String> merged;
    for (int first = 0; first < runs; first += kMaxOpenRuns) {
        const int count = runs - first < kMaxOpenRuns ? runs - first : kMaxOpenRuns;
        if (count == 1) {
            const String single = m_RunFiles[first];
            m_RunFiles.Add(single);
            continue;
        }
        RunFileWriter writer(m_TmpFolder, m_nLanguage, m_pBuffer->m_pRunBlock);
        m_RunFiles.Add(writer.FileName());
        MergeRuns_(first, count, [&writer](const Holdwell::CoPtrC<ISortObject>& key) { writer.Write(*key); });
        writer.Close();
        for (int i = 0; i < count; ++i)
            merged.Add(m_RunFiles[first + i]);
    }
    m_RunFiles.RemoveAt(0, runs);
    DeleteFiles_(merged, firstError);
}

void ExternalDocumentSorter::DeleteFiles_(const vosk::ArrayT<String>& names,
                                          Faulter::ExceptionInfoPtr& firstError)
{
    for (int i = 0; i < names.Count(); ++i) {
        Faulter::ExceptionInfoPtr error;
        Pathwise::DeleteFileA(names[i], error);
        if (!error)
            continue;
        m_StrayFiles.Add(names[i]);
        if (!firstError)
            firstError = error;
    }
}

void ExternalDocumentSorter::GetCollectedDocuments(SortObjectInserter_& inserter)
{
    if (m_pBuffer->Count() > 0)
        FlushBufferToFile();
    inserter.Empty();
    // A file that cannot be deleted keeps neither the merge nor the deletion of the
    // others from going on; the first such failure is raised at the end.
    Faulter::ExceptionInfoPtr firstError;
    while (m_RunFiles.Count() > kMaxOpenRuns)
        MergePass_(firstError);
    MergeRuns_(0, m_RunFiles.Count(),
               [&inserter](const Holdwell::CoPtrC<ISortObject>& key) { inserter.Add(key); });

    const vosk::ArrayT<String> runs(m_RunFiles);
    m_RunFiles.RemoveAll();
    DeleteFiles_(runs, firstError);
    if (firstError)
        Faulter::ThrowInformativeException(firstError);
}

} // namespace KelmarDoc
