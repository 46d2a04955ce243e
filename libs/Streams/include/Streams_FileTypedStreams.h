// The binary and text classes over a file. Text characters go to the file as they
// are, a char16_t as two bytes low byte first; no byte-order mark is written, and
// one found in a file is read as an ordinary character.
#pragma once

#include "Streams_BinaryStreams.h"
#include "Streams_FileStreams.h"
#include "Streams_TextStreams.h"

namespace Streams {

// ---- binary ----------------------------------------------------------------------------

class FileBinaryReadStream
    : public StreamClassT<FileBinaryReadStream, FileStreamCore, IReadStream, IBinaryReadStream>,
      public FileStreamClassImplT<FileBinaryReadStream>,
      public FileReadStreamImpl<FileBinaryReadStream>
{
    // The macro begins with `public:`, so the constructors and both Create forms can be called
    // from outside. Only the form that takes a name goes through OpenWith_; a default-constructed
    // object opens nothing until Open or CreateTempFile is called on it.
    STREAMS_FILE_CLASS_MEMBERS(FileBinaryReadStream)
};

// FileWriteStreamImpl is FileWriteOpenImplT, so besides opening, this class gains SetEndOfFile,
// DenyWriteSharing and Handle, which the reading class does not have.
class FileBinaryWriteStream
    : public StreamClassT<FileBinaryWriteStream, FileStreamCore, IWriteStream, IBinaryWriteStream>,
      public FileStreamClassImplT<FileBinaryWriteStream>,
      public FileWriteStreamImpl<FileBinaryWriteStream>
{
    STREAMS_FILE_CLASS_MEMBERS(FileBinaryWriteStream)
};

class FileBinaryReadWriteStream
    : public StreamClassT<FileBinaryReadWriteStream, FileStreamCore, IReadStream, IWriteStream,
                          IReadWriteStream, IBinaryReadStream, IBinaryWriteStream, IBinaryReadWriteStream>,
      public FileStreamClassImplT<FileBinaryReadWriteStream>,
      public FileReadWriteStreamImpl<FileBinaryReadWriteStream>
{
    STREAMS_FILE_CLASS_MEMBERS(FileBinaryReadWriteStream)
};

using FileBinaryReadStreamPtr = Holdwell::CoPtr<FileBinaryReadStream>;
using FileBinaryWriteStreamPtr = Holdwell::CoPtr<FileBinaryWriteStream>;
using FileBinaryReadWriteStreamPtr = Holdwell::CoPtr<FileBinaryReadWriteStream>;

// ---- text ------------------------------------------------------------------------------

template <class c>
class FileTextReadStreamT
    : public StreamClassT<FileTextReadStreamT<c>, FileStreamCore, IReadStream, TextReadStreamT<c>>,
      public FileStreamClassImplT<FileTextReadStreamT<c>>,
      public FileTextReadStreamImpl<FileTextReadStreamT<c>>
{
    // Inside the template the bare name means FileTextReadStreamT<c>, so one macro serves classes
    // and class templates: CoPtr<C> here is a pointer to the same width c.
    STREAMS_FILE_CLASS_MEMBERS(FileTextReadStreamT)
};

// The core is FileTextWriteStreamCore<c>, not the plain file core, because indentation, width and
// radix are state that must live beside the file.
template <class c>
class FileTextWriteStreamT : public StreamClassT<FileTextWriteStreamT<c>, FileTextWriteStreamCore<c>,
                                                 IWriteStream, TextWriteStreamT<c>>,
                             public FileStreamClassImplT<FileTextWriteStreamT<c>>,
                             public FileWriteStreamImpl<FileTextWriteStreamT<c>>
{
    STREAMS_FILE_CLASS_MEMBERS(FileTextWriteStreamT)
};

// TextReadStreamT<c> is listed beside the read-write interface because only its table has the
// ReadPastIC slots; a caller that needs them through an interface must hold that one.
template <class c>
class FileTextReadWriteStreamT
    : public StreamClassT<FileTextReadWriteStreamT<c>, FileTextWriteStreamCore<c>, IReadStream, IWriteStream,
                          IReadWriteStream, TextReadStreamT<c>, TextWriteStreamT<c>, TextReadWriteStreamT<c>>,
      public FileStreamClassImplT<FileTextReadWriteStreamT<c>>,
      public FileTextReadWriteStreamImpl<FileTextReadWriteStreamT<c>>
{
    STREAMS_FILE_CLASS_MEMBERS(FileTextReadWriteStreamT)
};

} // namespace Streams
