// Streams over files: a handle stream over an open descriptor and the file stream
// that opens one by name.
//
// Names are narrow (Windows-1252) as the class library passes them, or wide; either
// leaves the process as UTF-8. The share flags are accepted and not emulated: nothing
// here keeps a second reader or writer out. A folder is never opened as a file.
#pragma once

#include "platform/vcl/vcl_streams.h"

#include <cstdint>

namespace Vcl {

inline constexpr std::uint16_t fmCreate = 0xFF00; // create or truncate, read and write
inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmOpenWrite = 0x0001;
inline constexpr std::uint16_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint16_t fmShareCompat = 0x0000;
inline constexpr std::uint16_t fmShareExclusive = 0x0010;
inline constexpr std::uint16_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint16_t fmShareDenyRead = 0x0030;
inline constexpr std::uint16_t fmShareDenyNone = 0x0040;

// A stream over a descriptor it does not close. Read and Write answer 0 after a
// failure, Seek -1; SetSize raises EOSError with the system's code.
class THandleStream : public TStream
{
public:
    explicit THandleStream(int handle) : m_handle(handle) {}

    static TClass ClassInfo();
    TClass ClassType() const override;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    using TStream::Seek;
    using TStream::SetSize;
    void SetSize(std::int64_t newSize) override;

    int Handle() const noexcept { return m_handle; }

protected:
    int m_handle;
};

// Opens the file (fmCreate, or one of the fmOpen modes with any share flags) and
// closes it when it goes. A name that cannot be opened raises EFOpenError "Cannot open
// file %s", one that cannot be created EFCreateError "Cannot create file %s", with
// the thread's last error set to the Windows code of the cause (2 missing, 3 missing
// folder, 5 denied or a folder, ...).
class TFileStream : public THandleStream
{
public:
    TFileStream(const AnsiString& fileName, std::uint16_t mode);
    TFileStream(const WideString& fileName, std::uint16_t mode);
    ~TFileStream() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    const WideString& FileName() const noexcept { return m_fileName; }

private:
    void Open_(std::uint16_t mode);

    WideString m_fileName;
};

} // namespace Vcl
