// The binary and text classes over a caller's block of memory.
#pragma once

#include "Streams_BinaryStreams.h"
#include "Streams_MemStreams.h"
#include "Streams_TextStreams.h"

namespace Streams {

// ---- binary --------------------------------------------------------------------------

class MemBinaryReadStream
    : public StreamClassT<MemBinaryReadStream, MemStreamCore, IReadStream, IBinaryReadStream>,
      public MemReadStreamImpl<MemBinaryReadStream>
{
public:
    // The base has already built the core and the interface parts when this body runs. The parts
    // hold the core's address, not its range, so a range set now is seen through every interface.
    MemBinaryReadStream(const char* start, const char* end) { SetRange(start, end); }
    // A literal 0 as second argument selects this overload, since int is its exact type; nullptr
    // selects the end-pointer one.
    MemBinaryReadStream(const char* start, int count) { SetRange(start, count); }
    explicit MemBinaryReadStream(const Textura::LightStringT<char>& s) { SetRange(s); }
    explicit MemBinaryReadStream(const Textura::StringT<char>& s) { SetRange(s); }

    // New_ gives the pointer the new object's first reference without adding another; a second one
    // would keep the object alive after the last pointer to it is gone.
    static Holdwell::CoPtr<MemBinaryReadStream> Create(const char* start, const char* end)
    {
        return New_(start, end);
    }
};

// Asking this object for IReadStream ends in E_NOINTERFACE although the core type is the one the
// read class uses: the interface list decides what is answered, not the core.
class MemBinaryWriteStream
    : public StreamClassT<MemBinaryWriteStream, MemStreamCore, IWriteStream, IBinaryWriteStream>,
      public MemWriteStreamImpl<MemBinaryWriteStream>
{
public:
    MemBinaryWriteStream(char* start, char* end) { SetRange(start, end); }
    MemBinaryWriteStream(char* start, int count) { SetRange(start, count); }
    // The non-const reference keeps const strings and temporaries out at compile time.
    explicit MemBinaryWriteStream(Textura::StringT<char>& s) { SetRange(s); }

    static Holdwell::CoPtr<MemBinaryWriteStream> Create(char* start, char* end) { return New_(start, end); }
};

// Order matters in this list: LastOf picks IBinaryReadWriteStream, whose chain becomes the plain
// operations called on the class itself. All six interface parts point at the same core, so they
// work on one shared state.
class MemBinaryReadWriteStream
    : public StreamClassT<MemBinaryReadWriteStream, MemStreamCore, IReadStream, IWriteStream,
                          IReadWriteStream, IBinaryReadStream, IBinaryWriteStream, IBinaryReadWriteStream>,
      public MemWriteStreamImpl<MemBinaryReadWriteStream>
{
public:
    MemBinaryReadWriteStream(char* start, char* end) { SetRange(start, end); }
    MemBinaryReadWriteStream(char* start, int count) { SetRange(start, count); }
    explicit MemBinaryReadWriteStream(Textura::StringT<char>& s) { SetRange(s); }

    static Holdwell::CoPtr<MemBinaryReadWriteStream> Create(char* start, char* end)
    {
        return New_(start, end);
    }
};

using MemBinaryReadStreamPtr = Holdwell::CoPtr<MemBinaryReadStream>;
using MemBinaryWriteStreamPtr = Holdwell::CoPtr<MemBinaryWriteStream>;
using MemBinaryReadWriteStreamPtr = Holdwell::CoPtr<MemBinaryReadWriteStream>;

// ---- text ------------------------------------------------------------------------------

template <class c>
class MemTextReadStreamT
    : public StreamClassT<MemTextReadStreamT<c>, MemStreamCore, IReadStream, TextReadStreamT<c>>,
      public MemTextReadStreamImpl<MemTextReadStreamT<c>, c>
{
public:
    using MemTextReadStreamImpl<MemTextReadStreamT, c>::SetRange;

    // The using declaration above is needed because the base depends on c: an unqualified SetRange
    // would not be looked up there. Pointers step in characters, so for char16_t an end of start +
    // 5 spans ten bytes.
    MemTextReadStreamT(const c* start, const c* end) { SetRange(start, end); }
    MemTextReadStreamT(const c* start, int count) { SetRange(start, count); }
    explicit MemTextReadStreamT(const Textura::LightStringT<c>& s) { SetRange(s); }
    explicit MemTextReadStreamT(const Textura::StringT<c>& s) { SetRange(s); }

    static Holdwell::CoPtr<MemTextReadStreamT> Create(const c* start, const c* end)
    {
        // Qualified because New_ sits in a base that depends on c, where a bare name is not
        // searched.
        return MemTextReadStreamT::New_(start, end);
    }
};

// The core is itself a template on c here, while the text read class uses the same MemStreamCore
// for both character types.
template <class c>
class MemTextWriteStreamT : public StreamClassT<MemTextWriteStreamT<c>, MemTextWriteStreamCore<c>,
                                                IWriteStream, TextWriteStreamT<c>>,
                            public MemTextWriteStreamImpl<MemTextWriteStreamT<c>, c>
{
public:
    using MemTextWriteStreamImpl<MemTextWriteStreamT, c>::SetRange;

    MemTextWriteStreamT(c* start, c* end) { SetRange(start, end); }
    MemTextWriteStreamT(c* start, int count) { SetRange(start, count); }
    explicit MemTextWriteStreamT(Textura::StringT<c>& s) { SetRange(s); }

    static Holdwell::CoPtr<MemTextWriteStreamT> Create(c* start, c* end)
    {
        return MemTextWriteStreamT::New_(start, end);
    }
};

// TextReadWriteStreamT has to stay last, or the object's plain operations would lose one
// direction; the interface parts would still answer.
template <class c>
class MemTextReadWriteStreamT
    : public StreamClassT<MemTextReadWriteStreamT<c>, MemTextWriteStreamCore<c>, IReadStream, IWriteStream,
                          IReadWriteStream, TextReadStreamT<c>, TextWriteStreamT<c>, TextReadWriteStreamT<c>>,
      public MemTextWriteStreamImpl<MemTextReadWriteStreamT<c>, c>
{
public:
    using MemTextWriteStreamImpl<MemTextReadWriteStreamT, c>::SetRange;

    MemTextReadWriteStreamT(c* start, c* end) { SetRange(start, end); }
    MemTextReadWriteStreamT(c* start, int count) { SetRange(start, count); }
    explicit MemTextReadWriteStreamT(Textura::StringT<c>& s) { SetRange(s); }

    // The result holds the object's only reference, so interfaces obtained from it must hold their
    // own to outlast it.
    static Holdwell::CoPtr<MemTextReadWriteStreamT> Create(c* start, c* end)
    {
        return MemTextReadWriteStreamT::New_(start, end);
    }
};

} // namespace Streams
