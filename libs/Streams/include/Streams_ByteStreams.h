// The byte layers: the ten byte operations of every stream, handed unchanged to the
// core.
//
// The core protocol. Every core offers these members, and the layers rest on
// nothing else:
//
//   bool      AtEnd() const                    no further byte can be read
//   int       PosByte32() const                the position
//   long long PosByte64() const
//   int       SeekByte32(int, SeekDir)         the position afterwards
//   long long SeekByte64(long long, SeekDir)
//   void      ReadBytes(char*, int)            exactly count bytes, or raises
//   int       SoftReadBytes(char*, int)        0 to count bytes; the number read
//   void      Flush()
//   int       SoftWriteBytes(const char*, int) 0 to count bytes; the number taken
//   void      WriteBytes(const char*, int)     exactly count bytes, or raises
//
// (ReadBytes and WriteBytes may return the count; no layer uses it.) The cores check
// their arguments first, "nByteCount >= 0" and then the buffer, and a count of 0
// transfers nothing and raises nothing for the end of the data.
//
// Each layer derives from its Base and overrides the slots of its group where Base
// ends in an abstract interface; over null_t its members are plain functions.
#pragma once

#include "Streams_Interfaces.h"

namespace Streams {

// The end test, the positions and the seeks.
template <class Base>
class StreamBaseImpl : public Base
{
public:
    bool AtEnd() { return this->GetCore()->AtEnd(); }
    int Pos32() { return this->GetCore()->PosByte32(); }
    long long Pos64() { return this->GetCore()->PosByte64(); }
    int Seek32(int offset, SeekDir origin) { return this->GetCore()->SeekByte32(offset, origin); }
    long long Seek64(long long offset, SeekDir origin) { return this->GetCore()->SeekByte64(offset, origin); }

protected:
    StreamBaseImpl() = default;
    ~StreamBaseImpl() = default;
};

// Reading bytes, exact and soft.
template <class Base>
class ReadStreamImpl : public Base
{
public:
    void Read(void* buffer, int count) { this->GetCore()->ReadBytes(static_cast<char*>(buffer), count); }
    int SoftRead(void* buffer, int count)
    {
        return this->GetCore()->SoftReadBytes(static_cast<char*>(buffer), count);
    }

protected:
    ReadStreamImpl() = default;
    ~ReadStreamImpl() = default;
};

// Flushing and writing bytes, exact and soft.
template <class Base>
class WriteStreamImpl : public Base
{
public:
    void Flush() { this->GetCore()->Flush(); }
    int SoftWrite(const void* buffer, int count)
    {
        return this->GetCore()->SoftWriteBytes(static_cast<const char*>(buffer), count);
    }
    void Write(const void* buffer, int count)
    {
        this->GetCore()->WriteBytes(static_cast<const char*>(buffer), count);
    }

protected:
    WriteStreamImpl() = default;
    ~WriteStreamImpl() = default;
};

} // namespace Streams
