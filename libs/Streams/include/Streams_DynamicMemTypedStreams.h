// The binary and text classes over a growing buffer.
#pragma once

#include "Streams_BinaryStreams.h"
#include "Streams_DynamicMemStreams.h"
#include "Streams_TextStreams.h"

namespace Streams {

// Joins a growing memory core to sets of stream interfaces, once for binary data and once for
// text, each in a write-only and a read-write form. StreamClassT ties the core to the interfaces,
// and the Impl base reaches that same core through GetCore() to offer the buffer members. Whatever
// interface is used, the bytes land in one buffer with one position.
class DynamicMemBinaryWriteStream : public StreamClassT<DynamicMemBinaryWriteStream, DynamicMemStreamCore,
                                                        IWriteStream, IBinaryWriteStream>,
                                    public DynamicMemWriteStreamImpl<DynamicMemBinaryWriteStream>
{
public:
    DynamicMemBinaryWriteStream() = default;
    // The count only reserves storage, in bytes: after a count of 100 the size and the position
    // are still 0.
    explicit DynamicMemBinaryWriteStream(int count) { PreAlloc(count); }

    static Holdwell::CoPtr<DynamicMemBinaryWriteStream> Create() { return New_(); }
    static Holdwell::CoPtr<DynamicMemBinaryWriteStream> Create(int count) { return New_(count); }
};

// Reads and writes move the same position. After writing 8 bytes it stands at 8 with nothing left
// to read, so seek back to 0 before reading them.
class DynamicMemBinaryReadWriteStream
    : public StreamClassT<DynamicMemBinaryReadWriteStream, DynamicMemStreamCore, IReadStream, IWriteStream,
                          IReadWriteStream, IBinaryReadStream, IBinaryWriteStream, IBinaryReadWriteStream>,
      public DynamicMemWriteStreamImpl<DynamicMemBinaryReadWriteStream>
{
public:
    DynamicMemBinaryReadWriteStream() = default;
    explicit DynamicMemBinaryReadWriteStream(int count) { PreAlloc(count); }

    static Holdwell::CoPtr<DynamicMemBinaryReadWriteStream> Create() { return New_(); }
    static Holdwell::CoPtr<DynamicMemBinaryReadWriteStream> Create(int count) { return New_(count); }
};

using DynamicMemBinaryWriteStreamPtr = Holdwell::CoPtr<DynamicMemBinaryWriteStream>;
using DynamicMemBinaryReadWriteStreamPtr = Holdwell::CoPtr<DynamicMemBinaryReadWriteStream>;

// A count given to a text class reserves room for that many characters.
template <class c>
class DynamicMemTextWriteStreamT
    : public StreamClassT<DynamicMemTextWriteStreamT<c>, DynamicMemTextWriteStreamCore<c>, IWriteStream,
                          TextWriteStreamT<c>>,
      public DynamicMemTextWriteStreamImpl<DynamicMemTextWriteStreamT<c>, c>
{
public:
    using DynamicMemTextWriteStreamImpl<DynamicMemTextWriteStreamT, c>::PreAlloc;

    DynamicMemTextWriteStreamT() = default;
    // Counts characters, through the PreAlloc named above: 100 reserves 200 bytes when c takes
    // two.
    explicit DynamicMemTextWriteStreamT(int count) { PreAlloc(count); }

    // New_ comes from a base that depends on c, so it must be qualified to be found.
    static Holdwell::CoPtr<DynamicMemTextWriteStreamT> Create() { return DynamicMemTextWriteStreamT::New_(); }
    static Holdwell::CoPtr<DynamicMemTextWriteStreamT> Create(int count)
    {
        return DynamicMemTextWriteStreamT::New_(count);
    }
};

// GetString takes the whole buffer whatever the position, so reading part of the text does not
// shorten its result.
template <class c>
class DynamicMemTextReadWriteStreamT
    : public StreamClassT<DynamicMemTextReadWriteStreamT<c>, DynamicMemTextWriteStreamCore<c>, IReadStream,
                          IWriteStream, IReadWriteStream, TextReadStreamT<c>, TextWriteStreamT<c>,
                          TextReadWriteStreamT<c>>,
      public DynamicMemTextWriteStreamImpl<DynamicMemTextReadWriteStreamT<c>, c>
{
public:
    using DynamicMemTextWriteStreamImpl<DynamicMemTextReadWriteStreamT, c>::PreAlloc;

    DynamicMemTextReadWriteStreamT() = default;
    explicit DynamicMemTextReadWriteStreamT(int count) { PreAlloc(count); }

    static Holdwell::CoPtr<DynamicMemTextReadWriteStreamT> Create()
    {
        return DynamicMemTextReadWriteStreamT::New_();
    }
    static Holdwell::CoPtr<DynamicMemTextReadWriteStreamT> Create(int count)
    {
        return DynamicMemTextReadWriteStreamT::New_(count);
    }
};

} // namespace Streams
