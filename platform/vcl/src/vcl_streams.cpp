/*
 * Implements the stream classes on top of Read, Write and Seek: positions, sizes, exact transfers,
 * copies and component storage are all built from these. The 32-bit and 64-bit forms of Seek and
 * SetSize call each other by default, with a flag in the stream to break the circle. Memory
 * streams share a base that holds a pointer, a size and a position; the growing kind must refresh
 * that pointer after its byte vector changes. A resource stream points the same base at module
 * data and refuses writes.
 */
#include "platform/vcl/vcl_streams.h"

#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_filestreams.h"
#include "platform/vcl/vcl_objecttext.h"
#include "platform/vcl/vcl_reader.h"
#include "platform/vcl/vcl_writer.h"
#include "vcl_resources.h"
#include "vcl_textlines.h"

#include <platform/syserror.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Vcl {

using Private::ErrRes;

namespace {

// The longest memory stream: counts and sizes of the class library are 32-bit.
constexpr std::int64_t kMaxMemorySize = std::numeric_limits<std::int32_t>::max();

// Sets a flag for the time of a default call into the other form of a pair.
class Pairing
{
public:
    // The destructor clears the flag during unwinding too, so an exception from the other form
    // does not leave the stream marked as inside a default call.
    explicit Pairing(bool& flag) : m_flag(flag) { m_flag = true; }
    ~Pairing() { m_flag = false; }
    Pairing(const Pairing&) = delete;
    Pairing& operator=(const Pairing&) = delete;

private:
    bool& m_flag;
};

} // namespace

// ---- TStream -------------------------------------------------------------------------

TClass TStream::ClassInfo()
{
    // The single static record gives the class one fixed address, and its link to the parent's
    // ClassInfo forms the chain of ancestors.
    static constexpr TClassInfo kClass = {"TStream", &TObject::ClassInfo};
    return &kClass;
}

TClass TStream::ClassType() const
{
    return ClassInfo();
}

// A class overrides one form of Seek; the default of each calls the other. Reaching a
// default from the other default means neither is overridden.
std::int32_t TStream::Seek(std::int32_t offset, std::uint16_t origin)
{
    if (m_seekDefault)
        ErrRes<EStreamError>(Private::IDS_SEEK_NOT_IMPLEMENTED, ClassName());
    const Pairing pairing(m_seekDefault);
    return static_cast<std::int32_t>(
        Seek(static_cast<std::int64_t>(offset), static_cast<TSeekOrigin>(origin)));
}

std::int64_t TStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    if (m_seekDefault)
        ErrRes<EStreamError>(Private::IDS_SEEK_NOT_IMPLEMENTED, ClassName());
    // The range is checked before narrowing: an offset of 3,000,000,000 raises here, where the
    // cast would turn it into a negative 32-bit offset.
    if (offset < std::numeric_limits<std::int32_t>::min() ||
        offset > std::numeric_limits<std::int32_t>::max())
        ErrRes<EStreamError>(Private::IDS_SEEK_ERROR);
    const Pairing pairing(m_seekDefault);
    return Seek(static_cast<std::int32_t>(offset), static_cast<std::uint16_t>(origin));
}

std::int64_t TStream::Position()
{
    return Seek(std::int64_t(0), soCurrent);
}

void TStream::SetPosition(std::int64_t position)
{
    Seek(position, soBeginning);
}

// Finds the size by seeking to the end and then back, so the stream must be seekable and its
// position moves for the time of the call.
std::int64_t TStream::Size()
{
    const std::int64_t position = Seek(std::int64_t(0), soCurrent);
    const std::int64_t size = Seek(std::int64_t(0), soEnd);
    Seek(position, soBeginning);
    return size;
}

// As Seek, but a stream that overrides neither form cannot be resized and ignores it.
void TStream::SetSize(std::int32_t newSize)
{
    if (m_setSizeDefault)
        return;
    const Pairing pairing(m_setSizeDefault);
    SetSize(static_cast<std::int64_t>(newSize));
}

void TStream::SetSize(std::int64_t newSize)
{
    // On the second arrival the request has come round from the other default, and returning here
    // makes the whole call a no-op.
    if (m_setSizeDefault)
        return;
    if (newSize < 0 || newSize > std::numeric_limits<std::int32_t>::max())
        ErrRes<EStreamError>(Private::IDS_SEEK_ERROR);
    const Pairing pairing(m_setSizeDefault);
    SetSize(static_cast<std::int32_t>(newSize));
}

void TStream::ReadBuffer(void* buffer, std::int32_t count)
{
    // A short read counts as a failure, although the bytes that did arrive have been consumed. A
    // count of zero does not reach Read at all.
    if (count != 0 && Read(buffer, count) != count)
        ErrRes<EReadError>(Private::IDS_READ_ERROR);
}

void TStream::WriteBuffer(const void* buffer, std::int32_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        ErrRes<EWriteError>(Private::IDS_WRITE_ERROR);
}

// A count of zero means the whole source from its start; a positive count is taken from the
// source's current position. Data is written at this stream's own position, and a source that ends
// early raises through ReadBuffer.
std::int64_t TStream::CopyFrom(TStream* source, std::int64_t count)
{
    if (count == 0) {
        source->SetPosition(0);
        count = source->Size();
    }
    constexpr std::int32_t kChunk = 64 * 1024;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(count, kChunk)));
    std::int64_t left = count;
    while (left > 0) {
        // A count of 150000 is moved as 65536, 65536 and 18928 bytes.
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(left, kChunk));
        source->ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

TComponent* TStream::ReadComponent(TComponent* instance)
{
    TReader reader(this, 4096);
    return reader.ReadRootComponent(instance);
}

void TStream::WriteComponent(TComponent* instance)
{
    WriteDescendent(instance, nullptr);
}

void TStream::WriteDescendent(TComponent* instance, TComponent* ancestor)
{
    TWriter writer(this, 4096);
    writer.WriteDescendent(instance, ancestor);
}

// The header of a compiled resource of the class library's form:
//
//   FF          the type is a number
//   0A 00       RT_RCDATA
//   name 00     the resource's name in upper case, zero-terminated
//   30 10       the memory flags (moveable, pure, discardable)
//   size        32 bits: the bytes that follow
void TStream::ReadResHeader()
{
    // Three bytes are checked and the rest is stepped over, which leaves the stream at the first
    // byte of the component data.
    std::uint8_t type[3];
    ReadBuffer(type, 3);
    if (type[0] != 0xFF || type[1] != platform::RT_RCDATA || type[2] != 0)
        ErrRes<EReadError>(Private::IDS_INVALID_STREAM_FORMAT);
    // The name is read byte by byte so that nothing after its zero is consumed. If the zero is
    // missing, ReadBuffer raises at the end of the stream and ends the loop.
    std::uint8_t c = 0;
    do
        ReadBuffer(&c, 1);
    while (c != 0);
    // Two bytes of flags and four of size; neither is used, as the component data is read on its
    // own terms.
    std::uint8_t rest[6];
    ReadBuffer(rest, 6);
}

// A resource holds either form; the text is read through its binary form, with the
// lines of the text for the reader's errors.
TComponent* TStream::ReadComponentRes(TComponent* instance)
{
    ReadResHeader();
    if (TestStreamFormat(this) != sofText)
        return ReadComponent(instance);
    TMemoryStream binary;
    ObjectTextToBinary(this, &binary);
    // The conversion leaves the position behind the last byte written, so the reader needs a
    // rewind.
    binary.SetPosition(0);
    return binary.ReadComponent(instance);
}

// Writes the header with a size of zero, then the component, then goes back to fill in the size.
// The stream must therefore be able to seek and to overwrite earlier bytes.
void TStream::WriteComponentRes(const AnsiString& resName, TComponent* instance)
{
    const AnsiString name = resName.UpperCase();
    const std::uint8_t type[3] = {0xFF, platform::RT_RCDATA, 0};
    WriteBuffer(type, 3);
    WriteBuffer(name.c_str(), name.Length());
    // The leading zero ends the resource name; the other two bytes are the flags.
    const std::uint8_t flags[3] = {0, 0x30, 0x10};
    WriteBuffer(flags, 3);
    const std::int64_t sizeAt = Position();
    const std::uint8_t zero[4] = {};
    WriteBuffer(zero, 4);
    WriteComponent(instance);
    const std::int64_t end = Position();
    // The four bytes of the size field are not counted: with the field at 20 and the end at 124
    // the size is 100. It is stored low byte first, as 64 00 00 00 in hex.
    const auto size = static_cast<std::uint32_t>(end - sizeAt - 4);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                   static_cast<std::uint8_t>(size >> 16),
                                   static_cast<std::uint8_t>(size >> 24)};
    SetPosition(sizeAt);
    WriteBuffer(bytes, 4);
    // Return to the end, so that whatever is written next follows the component instead of
    // overwriting it.
    SetPosition(end);
}

// ---- TCustomMemoryStream -------------------------------------------------------------

TClass TCustomMemoryStream::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TCustomMemoryStream", &TStream::ClassInfo};
    return &kClass;
}

TClass TCustomMemoryStream::ClassType() const
{
    return ClassInfo();
}

// Takes no ownership and leaves the position alone; a caller that shrinks the block has to move
// the position itself.
void TCustomMemoryStream::SetPointer(void* memory, std::int64_t size)
{
    m_memory = memory;
    m_size = size;
}

std::int32_t TCustomMemoryStream::Read(void* buffer, std::int32_t count)
{
    // Seek does not clamp, so the position may lie before the start or past the end. Both read as
    // the end of the stream.
    if (count <= 0 || m_position < 0 || m_position >= m_size)
        return 0;
    // With a size of 10 and a position of 8, a request for 5 bytes returns 2.
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, m_size - m_position));
    std::memcpy(buffer, static_cast<const std::uint8_t*>(m_memory) + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

// Sets the position without limits, which lets a memory stream be written past its end. From the
// end, an offset of -3 in a stream of 10 bytes gives 7.
std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case soBeginning:
        m_position = offset;
        break;
    case soCurrent:
        m_position += offset;
        break;
    case soEnd:
        m_position = m_size + offset;
        break;
    }
    return m_position;
}

// Saves the whole content whatever the position is, and does not move it.
void TCustomMemoryStream::SaveToStream(TStream* stream)
{
    if (m_size > 0)
        stream->WriteBuffer(m_memory, static_cast<std::int32_t>(m_size));
}

void TCustomMemoryStream::SaveToFile(const AnsiString& fileName)
{
    TFileStream file(fileName, fmCreate);
    SaveToStream(&file);
}

// ---- TMemoryStream -------------------------------------------------------------------

TClass TMemoryStream::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TMemoryStream", &TCustomMemoryStream::ClassInfo};
    return &kClass;
}

TClass TMemoryStream::ClassType() const
{
    return ClassInfo();
}

// Resizing can move the bytes, so callers must pass the new address to SetPointer before the base
// reads again.
void TMemoryStream::Reserve_(std::int64_t size)
{
    if (size > kMaxMemorySize)
        ErrRes<EStreamError>(Private::IDS_MEMORY_STREAM_ERROR);
    // New bytes are zero, so that a gap written over reads as zeros.
    m_bytes.resize(static_cast<std::size_t>(size));
}

std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count)
{
    const std::int64_t position = CurrentPosition();
    if (count <= 0 || position < 0)
        return 0;
    // Checked before the addition, so that the sum below cannot overflow. An end past the limit is
    // then refused by Reserve_.
    if (position > kMaxMemorySize)
        ErrRes<EStreamError>(Private::IDS_MEMORY_STREAM_ERROR);
    const std::int64_t end = position + count;
    // The line table covers the bytes from begin up to, but not including, end, and is dropped
    // when the write touches them. For a table over 100 to 200, a write at 200 keeps it and one
    // from 190 to 210 drops it.
    if (m_textLines && position < m_textLines->end && end > m_textLines->begin)
        m_textLines.reset();
    // Growth covers a gap as well: with 4 bytes and a position of 10, writing 2 bytes gives a size
    // of 12.
    if (end > Size()) {
        Reserve_(end);
        SetPointer(m_bytes.data(), end);
    }
    std::memcpy(m_bytes.data() + position, buffer, static_cast<std::size_t>(count));
    Seek(end, soBeginning);
    return count;
}

void TMemoryStream::SetSize(std::int64_t newSize)
{
    if (newSize < 0)
        ErrRes<EStreamError>(Private::IDS_SEEK_ERROR);
    const std::int64_t position = CurrentPosition();
    // The table survives as long as all the text it describes is still there.
    if (m_textLines && newSize < m_textLines->end)
        m_textLines.reset();
    Reserve_(newSize);
    SetPointer(m_bytes.empty() ? nullptr : m_bytes.data(), newSize);
    // A position inside the new size stays where it is; one beyond it is pulled back to the end.
    if (position > newSize)
        Seek(std::int64_t(0), soEnd);
}

void TMemoryStream::Clear()
{
    m_textLines.reset();
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    SetPointer(nullptr, 0);
    Seek(std::int64_t(0), soBeginning);
}

// Replaces the content with the whole of the source, read from its start, and leaves this stream
// at position 0.
void TMemoryStream::LoadFromStream(TStream* stream)
{
    stream->SetPosition(0);
    const std::int64_t count = stream->Size();
    // The table belongs to the old bytes. SetSize alone would keep it when the new content is at
    // least as long.
    m_textLines.reset();
    SetSize(count);
    // SetSize has already refused a count above the 32-bit limit, so the cast keeps the value.
    if (count > 0)
        stream->ReadBuffer(m_bytes.data(), static_cast<std::int32_t>(count));
    Seek(std::int64_t(0), soBeginning);
}

// The table must describe the bytes now in the stream; later writes and size changes discard it
// when they affect those bytes.
void TMemoryStream::SetTextLines_(std::shared_ptr<const Private::TextLines> lines)
{
    m_textLines = std::move(lines);
}

void TMemoryStream::LoadFromFile(const AnsiString& fileName)
{
    // Other openers may still read the file while it is being loaded, but not write to it.
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

// ---- TStringStream -------------------------------------------------------------------

TClass TStringStream::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TStringStream", &TMemoryStream::ClassInfo};
    return &kClass;
}

TClass TStringStream::ClassType() const
{
    return ClassInfo();
}

TStringStream::TStringStream(const AnsiString& text)
{
    WriteString(text);
    // Writing leaves the position at the end; without the rewind the first ReadString would return
    // nothing.
    Seek(std::int64_t(0), soBeginning);
}

// Returns the whole content regardless of the position. The cast is needed because Size is not a
// const method.
AnsiString TStringStream::DataString() const
{
    return AnsiString(static_cast<const char*>(Memory()),
                      static_cast<int>(const_cast<TStringStream*>(this)->Size()));
}

// Returns what is left when fewer bytes remain than asked for, without raising: 10 bytes at
// position 7 with a count of 5 yield 3 characters.
AnsiString TStringStream::ReadString(std::int32_t count)
{
    const std::int64_t left = Size() - CurrentPosition();
    if (count <= 0 || left <= 0)
        return {};
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, left));
    AnsiString text(static_cast<const char*>(Memory()) + CurrentPosition(), n);
    Seek(std::int64_t(n), soCurrent);
    return text;
}

void TStringStream::WriteString(const AnsiString& text)
{
    WriteBuffer(text.c_str(), text.Length());
}

// ---- TResourceStream -----------------------------------------------------------------

TClass TResourceStream::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TResourceStream", &TCustomMemoryStream::ClassInfo};
    return &kClass;
}

TClass TResourceStream::ClassType() const
{
    return ClassInfo();
}

TResourceStream::TResourceStream(platform::HMODULE instance, const AnsiString& resName, std::uint32_t resType)
{
    const WideString name(resName);
    // An empty name is built from a literal, so the result does not depend on the pointer an empty
    // WideString returns.
    const std::u16string text(name.IsEmpty() ? u"" : name.c_str(), static_cast<std::size_t>(name.Length()));
    Initialize_(instance, platform::FindResourceByName(instance, text.c_str(), resType), resName);
}

TResourceStream::TResourceStream(platform::HMODULE instance, std::uint32_t resId, std::uint32_t resType)
{
    // The number is turned into text for the error message; the lookup itself uses the id.
    AnsiString name;
    name.FromInt(resId);
    Initialize_(instance, platform::FindResource(instance, resId, resType), name);
}

// The stream reads the compiled-in bytes where they lie; they are never written.
void TResourceStream::Initialize_(platform::HMODULE instance, platform::HRSRC resource,
                                  const AnsiString& name)
{
    if (!resource)
        ErrRes<EResNotFound>(Private::IDS_RES_NOT_FOUND, name);
    const std::uint32_t size = platform::SizeofResource(instance, resource);
    const void* bytes = platform::LockResource(platform::LoadResource(instance, resource));
    // A null pointer is accepted for a resource of size zero, which becomes an empty stream.
    if (!bytes && size != 0)
        ErrRes<EResNotFound>(Private::IDS_RES_NOT_FOUND, name);
    // SetPointer takes a writable pointer, hence the cast; Write below raises for this class.
    SetPointer(const_cast<void*>(bytes), size);
}

std::int32_t TResourceStream::Write(const void*, std::int32_t)
{
    ErrRes<EStreamError>(Private::IDS_CANT_WRITE_RESOURCE_STREAM);
}

} // namespace Vcl
