// The indexing queue of an index: document keys waiting to be indexed, first in,
// first out, each at most once, kept in the file "<base name>.IndexingQueue" beside
// the index files (not one of them: deleting the index files leaves it). The index
// makes its queue on the first Index::GetIndexingQueue and keeps it until it closes,
// when it saves a non-empty queue and lets go of it; a queue writes only to the file
// of the family open when it was made.
//
// The queue file, narrow text (Windows-1252):
//
//   | line            | what                                             |
//   |-----------------|--------------------------------------------------|
//   | <key text> CR LF | one document key per line, in queue order       |
//
// no header, count or trailer. A reader takes a line up to LF, drops trailing CRs
// and skips empty lines; a key met twice stays once, at its last place. An empty
// queue has no file. Save replaces the file whole (a temporary file in the same
// folder, synced, then renamed over it), so a crash leaves the old or the new file.
//
// Process indexes the queued documents under one update bracket and one
// transaction, pulsed every 500 documents. A key leaves the queue for good only once
// the pulse or commit that made its document durable succeeded: when indexing
// fails, the keys taken since the last durable point go back to the front in their
// order before the error passes on.
//
// The queue takes no lock: one thread at a time uses it. It keeps a plain pointer to
// its index's implementation and must not outlive the index.
#pragma once

#include <kelmardoc_documentlookupservice.h>

#include <KelmarDef_Keys.h>

#include <Holdwell_CoPtr.h>
#include <Textura_String.h>
#include <vosk_Progress.h>

#include <platform/com.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KelmarIdxStream {

class IndexImpl;

struct IIndexingQueue : public IUnknown
{
    // Empties the queue in memory only; the file and the modified flag stay.
    virtual void Clear() = 0;
    // False when the key was queued already: it moves to the end.
    virtual bool Add(const KelmarDef::DocKey& key) = 0;
    virtual std::int32_t GetCount() = 0;
    // The progress object may be empty. An empty queue touches nothing.
    virtual void Process(Holdwell::CoPtr<KelmarDoc::IDocumentLookupService> lookup,
                         Holdwell::CoPtr<vosk::IProgress> progress) = 0;
    virtual HRESULT QueryInterface_(REFIID iid, void** object) = 0;

protected:
    ~IIndexingQueue() = default;
};

struct IStorableQueue : public IUnknown
{
    // Whether the queue file exists.
    virtual bool IsStored() = 0;
    // Replaces the keys in memory by those of the file (none without a file).
    virtual void Load() = 0;
    // Writes the file, or deletes it for an empty queue.
    virtual void Save() = 0;

protected:
    ~IStorableQueue() = default;
};

// A queue of the index behind `impl`, loaded from its file (errors dropped).
Holdwell::CoPtr<IIndexingQueue> CreateIndexingQueue(IndexImpl* impl);

// The keys of a queue file's bytes, in queue order, each once at its last place.
std::vector<KelmarDef::DocKey> ReadIndexingQueueKeys(const char* data, std::size_t size);

} // namespace KelmarIdxStream

// clang-format off
PLATFORM_DEFINE_UUID(KelmarIdxStream::IIndexingQueue, 0xA5487437, 0xC941, 0x4BF4, 0x8A, 0xDF, 0x09, 0x3C, 0x0F, 0xFA, 0x8C, 0xA9);
PLATFORM_DEFINE_UUID(KelmarIdxStream::IStorableQueue, 0x48A91ACD, 0x0374, 0x4EF0, 0xB6, 0x5B, 0x04, 0x2E, 0x26, 0x76, 0x59, 0x10);
// clang-format on
