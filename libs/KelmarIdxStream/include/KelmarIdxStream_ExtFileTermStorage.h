// The bulk term storage: builds a whole new index from the terms a term inserter
// hands it. While documents are indexed it only gives out IDs, writes the zones and
// the by-ID lists at once, and appends everything ordered by a key (doc infos, block
// infos, descriptors, descriptors by doc info) to temporary record files beside the
// index; BuildIndex sorts those files and fills every key-ordered list by appending
// at its end, so that no list is searched while it grows.
//
// What it builds equals what the ordinary storage (CreateIndexTermStorage) builds
// from the same documents, with three exceptions the caller must respect:
//
//   - every term is a top-level descriptor: a value is never split at its section's
//     hierarchical delimiter, so indexes with such sections go through the ordinary
//     storage;
//   - the terms of one document must arrive together: a document met again after
//     another one gets a second doc info;
//   - the index must be empty, since the lists are filled by appending.
//
// Descriptor IDs are given in key order during the fill, and every descriptor's ID
// and key are filed in "DescriptorsByID", so FindDescriptorByID works on a bulk-built
// index as on any other. The caller commits the index's transaction after BuildIndex.
#pragma once

#include "KelmarIdxStream_IndexTermStorage.h"

#include <Holdwell_CoPtr.h>
#include <Textura_String.h>
#include <vosk_Closures.h>

#include <platform/com.h>

#include <cstdint>

namespace KelmarIdxStream {

// Called with the text of the current step (from the library's string table), the
// progress count reached so far and the abort flag, which it may set to stop the
// build. An empty closure reports nothing.
using ExtFileProgressCallback = vosk::ClosureT<void(const Textura::StringT<char16_t>&, int, bool&)>;

struct IExtFileTermStorage : public IUnknown
{
    // Sorts the record files and fills the index from them; once, after the last
    // term. An abort skips the sorts and fills still to come; the files are deleted
    // and the sections stored all the same.
    virtual void BuildIndex() = 0;
    // The count the progress of BuildIndex will reach: over the four record kinds,
    // 2 x records - (records mod files); 0 before any document.
    virtual int GetProgressTotal() const = 0;
    // Whether the callback stopped the last BuildIndex.
    virtual bool IsAborted() const = 0;
    virtual ExtFileProgressCallback GetProgressCallback() const = 0;
    virtual void SetProgressCallback(const ExtFileProgressCallback& callback) = 0;
    // The term storage setting: the most bytes of buffers the storage keeps in memory
    // while terms come, kDefaultBufferBytes (256 MiB) unless set, at least
    // kLeastBufferBytes (a smaller size sets that). The descriptor notes (eight bytes
    // per term placed) take up to a quarter of it and their ordering as much again:
    // full, they go ordered by term to a temporary file beside the index, a sorted
    // run, and BuildIndex merges the runs as it fills the descriptors. The records
    // the record kinds hold before they write them to their files take the other
    // half at most. BuildIndex stores a term's doc pointers into their pages some
    // 1/64 of it at a time (whole pages, one at least). What is built is the same
    // whatever the size; a size set applies to the terms that come after it.
    virtual void SetBufferBytes(std::int64_t bytes) = 0;
    virtual std::int64_t GetBufferBytes() const = 0;

    static constexpr std::int64_t kDefaultBufferBytes = std::int64_t{256} << 20;
    static constexpr std::int64_t kLeastBufferBytes = 1024;

protected:
    ~IExtFileTermStorage() = default;
};

// A new bulk storage with no index, no callback and the default checkup flags. Its
// IExtFileTermStorage is reached through QueryInterface.
IndexTermStoragePtr CreateExtFileTermStorage();

} // namespace KelmarIdxStream
