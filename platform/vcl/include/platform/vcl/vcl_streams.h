// Streams: the class library's byte streams and the memory, string and resource
// streams over them.
//
// A stream has a position and a size, both 64-bit; counts of one Read or Write are
// 32-bit. TStream leaves Read and Write to its derived classes and pairs the two
// forms of Seek and of SetSize: each form's default calls the other, so that a class
// overrides either. A class that overrides neither Seek raises EStreamError "%s.Seek
// not implemented" (its class name); one that overrides neither SetSize cannot be
// resized, and SetSize does nothing.
//
// Streams are values (or held by std::unique_ptr); nothing here owns the stream it is
// given, and the reading and writing of components borrow theirs.
#pragma once

#include "platform/vcl/vcl_object.h"

#include <platform/resources.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vcl {

class TComponent;
namespace Private {
struct TextLines;
}

enum class TSeekOrigin : std::uint16_t
{
    soBeginning,
    soCurrent,
    soEnd
};
using enum TSeekOrigin;

// The origins of the 32-bit Seek.
inline constexpr std::uint16_t soFromBeginning = 0;
inline constexpr std::uint16_t soFromCurrent = 1;
inline constexpr std::uint16_t soFromEnd = 2;

class TStream : public TObject
{
public:
    static TClass ClassInfo();
    TClass ClassType() const override;

    // The bytes moved, at most count; fewer at the end of the stream.
    virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
    virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
    // The new position. The 32-bit form answers the low 32 bits of the 64-bit one; the
    // 64-bit default raises EStreamError "Stream seek error" for an offset the 32-bit
    // form cannot take.
    virtual std::int32_t Seek(std::int32_t offset, std::uint16_t origin);
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);

    std::int64_t Position();
    void SetPosition(std::int64_t position);
    // Seeks to the end and back.
    virtual std::int64_t Size();
    virtual void SetSize(std::int32_t newSize);
    virtual void SetSize(std::int64_t newSize);

    // All count bytes or EReadError "Stream read error" / EWriteError "Stream write
    // error".
    void ReadBuffer(void* buffer, std::int32_t count);
    void WriteBuffer(const void* buffer, std::int32_t count);
    // Copies count bytes from the source's position; 0 copies the whole source from its
    // start. Answers the bytes copied.
    std::int64_t CopyFrom(TStream* source, std::int64_t count);

    // A component in the binary form of form files, read into `instance` (null: one
    // of the class the stream names, which the caller then owns) or written.
    TComponent* ReadComponent(TComponent* instance);
    void WriteComponent(TComponent* instance);
    void WriteDescendent(TComponent* instance, TComponent* ancestor);
    // The same behind the header of a compiled resource (RT_RCDATA, the name in upper
    // case); reading, the resource may hold the text form as well (vcl_objecttext.h).
    TComponent* ReadComponentRes(TComponent* instance);
    void WriteComponentRes(const AnsiString& resName, TComponent* instance);
    // Reads the resource header, EReadError "Invalid stream format" when there is none.
    void ReadResHeader();

private:
    bool m_seekDefault = false;    // a default Seek is calling the other form
    bool m_setSizeDefault = false; // the same for SetSize
};

// A stream over a block of memory that the derived class provides (SetPointer).
// Reading past the end answers fewer bytes; seeking past the end is allowed.
class TCustomMemoryStream : public TStream
{
public:
    static TClass ClassInfo();
    TClass ClassType() const override;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    using TStream::Seek;
    std::int64_t Size() override { return m_size; }

    void* Memory() const noexcept { return m_memory; }
    // The whole content, whatever the position.
    void SaveToStream(TStream* stream);
    // EFCreateError when the file cannot be created.
    void SaveToFile(const AnsiString& fileName);

protected:
    void SetPointer(void* memory, std::int64_t size);
    std::int64_t CurrentPosition() const noexcept { return m_position; }

private:
    void* m_memory = nullptr;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
};

// A memory stream that owns its bytes: writing past the end grows it, a gap between
// the old end and the position reads as zero bytes. Beyond 2 GiB - 1 it raises
// EStreamError "Out of memory while expanding memory stream".
class TMemoryStream : public TCustomMemoryStream
{
public:
    TMemoryStream() = default;

    static TClass ClassInfo();
    TClass ClassType() const override;

    std::int32_t Write(const void* buffer, std::int32_t count) override;
    using TStream::SetSize;
    void SetSize(std::int64_t newSize) override;
    void Clear();
    // The rest of the stream from its start (its position is set to 0 first).
    void LoadFromStream(TStream* stream);
    // EFOpenError when the file cannot be opened.
    void LoadFromFile(const AnsiString& fileName);

    // The text lines of what ObjectTextToBinary wrote into the stream, for the reader's
    // errors (vcl_objecttext.h); dropped when any of those bytes is written, cut off or
    // cleared.
    const std::shared_ptr<const Private::TextLines>& TextLines_() const noexcept { return m_textLines; }
    void SetTextLines_(std::shared_ptr<const Private::TextLines> lines);

private:
    void Reserve_(std::int64_t size);

    std::vector<std::uint8_t> m_bytes;
    std::shared_ptr<const Private::TextLines> m_textLines;
};

// A memory stream of narrow text (Windows-1252 bytes).
class TStringStream : public TMemoryStream
{
public:
    explicit TStringStream(const AnsiString& text = AnsiString());

    static TClass ClassInfo();
    TClass ClassType() const override;

    // The whole content.
    AnsiString DataString() const;
    // At most count bytes from the position, and the text written at the position.
    AnsiString ReadString(std::int32_t count);
    void WriteString(const AnsiString& text);
};

// A module's data resource, read where it lies. The module is PLATFORM_THIS_MODULE()
// for a library's own resources and null for the executable's. A resource that does
// not exist raises EResNotFound "Resource %s not found" (the name, or the number in
// decimal); writing raises EStreamError "Can't write to a read-only resource stream".
class TResourceStream : public TCustomMemoryStream
{
public:
    TResourceStream(platform::HMODULE instance, const AnsiString& resName,
                    std::uint32_t resType = platform::RT_RCDATA);
    TResourceStream(platform::HMODULE instance, std::uint32_t resId,
                    std::uint32_t resType = platform::RT_RCDATA);

    static TClass ClassInfo();
    TClass ClassType() const override;

    std::int32_t Write(const void* buffer, std::int32_t count) override;

private:
    void Initialize_(platform::HMODULE instance, platform::HRSRC resource, const AnsiString& name);
};

} // namespace Vcl
