// File streams: stream classes over a FileStreamCore.
//
// Each class opens its file when constructed with a name (after setting the error
// policy from its last argument) and closes it when destroyed; the file controls of
// FileStreamBaseImpl and the open mix-ins forward to the core, which GetCore() also
// hands out.
#pragma once

#include "Streams_FileStreamCore.h"
#include "Streams_Objects.h"
#include "Streams_TextWriteState.h"

#include <Textura_String.h>

#include <cstdint>

namespace Streams {

// The file core of the text-writing classes: the file core and the formatting state.
template <class c>
class FileTextWriteStreamCore : public FileStreamCore, public TextWriteStreamStateT<c>
{};

// File controls of every file class (found through C::GetCore()).
template <class C>
class FileStreamBaseImpl
{
public:
    void SetThrowExceptions(bool value) { Core_()->SetThrowExceptions(value); }
    void Close() { Core_()->Close(); }
    bool IsOpen() const { return Core_()->IsOpen(); }
    Textura::StringT<char16_t> FileName() const { return Core_()->FileName(); }

protected:
    FileStreamBaseImpl() = default;
    ~FileStreamBaseImpl() = default;

    FileStreamCore* Core_() { return static_cast<C*>(this)->GetCore(); }
    const FileStreamCore* Core_() const { return static_cast<const C*>(this)->GetCore(); }
};

// Opening; the modes are not compared with the class (a read stream opened for
// writing only fails its reads on the core's access check).
template <class C>
class FileOpenImplT
{
public:
    void Open(const Textura::StringT<char16_t>& name, std::uint32_t accessMode, CreateMode creation,
              std::uint32_t shareMode)
    {
        Core_()->Open(name, accessMode, creation, shareMode, 0);
    }
    void CreateTempFile(const Textura::StringT<char16_t>& folder, std::uint32_t accessMode,
                        CreateMode creation, std::uint32_t shareMode)
    {
        Core_()->CreateTempFile(folder, accessMode, creation, shareMode);
    }

protected:
    FileOpenImplT() = default;
    ~FileOpenImplT() = default;

    FileStreamCore* Core_() { return static_cast<C*>(this)->GetCore(); }
};

// The writing classes also end the file and hand out its handle.
template <class C>
class FileWriteOpenImplT : public FileOpenImplT<C>
{
public:
    void SetEndOfFile() { this->Core_()->SetEndOfFile(); }
    void DenyWriteSharing() { this->Core_()->DenyWriteSharing(); }
    FileStreamCore::HANDLE Handle() { return this->Core_()->Handle(); }

protected:
    FileWriteOpenImplT() = default;
    ~FileWriteOpenImplT() = default;
};

template <class C>
using FileReadStreamImpl = FileOpenImplT<C>;
template <class C>
using FileTextReadStreamImpl = FileOpenImplT<C>;
template <class C>
using FileWriteStreamImpl = FileWriteOpenImplT<C>;
template <class C>
using FileReadWriteStreamImpl = FileWriteOpenImplT<C>;
template <class C>
using FileTextReadWriteStreamImpl = FileWriteOpenImplT<C>;

// What every file class does on construction, given its bases: set the policy, then
// open. Used by the constructors that take a name.
template <class C>
class FileStreamClassImplT : public FileStreamBaseImpl<C>
{
protected:
    FileStreamClassImplT() = default;
    ~FileStreamClassImplT() = default;

    void OpenWith_(const Textura::StringT<char16_t>& name, std::uint32_t accessMode, CreateMode creation,
                   std::uint32_t shareMode, bool throwExceptions)
    {
        this->SetThrowExceptions(throwExceptions);
        this->Core_()->Open(name, accessMode, creation, shareMode, 0);
    }
};

// The constructors and Create of a file class C (for a class template, its own name).
#define STREAMS_FILE_CLASS_MEMBERS(C)                                                                        \
public:                                                                                                      \
    C() = default;                                                                                           \
    C(const Textura::StringT<char16_t>& name, std::uint32_t accessMode, CreateMode creation,                 \
      std::uint32_t shareMode, bool throwExceptions)                                                         \
    {                                                                                                        \
        this->OpenWith_(name, accessMode, creation, shareMode, throwExceptions);                             \
    }                                                                                                        \
    static Holdwell::CoPtr<C> Create()                                                                       \
    {                                                                                                        \
        return C::New_();                                                                                    \
    }                                                                                                        \
    static Holdwell::CoPtr<C> Create(const Textura::StringT<char16_t>& name, std::uint32_t accessMode,       \
                                     CreateMode creation, std::uint32_t shareMode, bool throwExceptions)     \
    {                                                                                                        \
        return C::New_(name, accessMode, creation, shareMode, throwExceptions);                              \
    }

class FileReadStream : public StreamClassT<FileReadStream, FileStreamCore, IReadStream>,
                       public FileStreamClassImplT<FileReadStream>,
                       public FileReadStreamImpl<FileReadStream>
{
    STREAMS_FILE_CLASS_MEMBERS(FileReadStream)
};

class FileWriteStream : public StreamClassT<FileWriteStream, FileStreamCore, IWriteStream>,
                        public FileStreamClassImplT<FileWriteStream>,
                        public FileWriteStreamImpl<FileWriteStream>
{
    STREAMS_FILE_CLASS_MEMBERS(FileWriteStream)
};

class FileReadWriteStream
    : public StreamClassT<FileReadWriteStream, FileStreamCore, IReadStream, IWriteStream, IReadWriteStream>,
      public FileStreamClassImplT<FileReadWriteStream>,
      public FileReadWriteStreamImpl<FileReadWriteStream>
{
    STREAMS_FILE_CLASS_MEMBERS(FileReadWriteStream)
};

using FileReadStreamPtr = Holdwell::CoPtr<FileReadStream>;
using FileWriteStreamPtr = Holdwell::CoPtr<FileWriteStream>;
using FileReadWriteStreamPtr = Holdwell::CoPtr<FileReadWriteStream>;

} // namespace Streams
