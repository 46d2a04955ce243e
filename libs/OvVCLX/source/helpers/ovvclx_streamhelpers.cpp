#include "ovvclx_streamhelpers.h"

#include <Faulter_Errors.h>

namespace orvBasePkg {

namespace {

constexpr const char* kUnit = "ovvclx_streamhelpers";
constexpr const char* kReadBeyond = "%s failed - attempt to read %d characters beyond end of stream";
constexpr const char* kWriteBeyond = "%s failed - attempt to write %d characters beyond end of stream";

void CheckCount(int charCount, int line)
{
    if (charCount < 0)
        Faulter::ThrowAssertException("charCount >= 0", kUnit, line);
}

Vcl::TSeekOrigin OriginOf(Streams::SeekDir dir)
{
    switch (dir) {
    case Streams::dirCur:
        return Vcl::TSeekOrigin::soCurrent;
    case Streams::dirEnd:
        return Vcl::TSeekOrigin::soEnd;
    default:
        return Vcl::TSeekOrigin::soBeginning;
    }
}

} // namespace

// ---- the core ------------------------------------------------------------------------------

bool VCLStreamCore::AtEnd() const
{
    return m_pStream->Position() == m_pStream->Size();
}

int VCLStreamCore::PosByte32() const
{
    return static_cast<int>(m_pStream->Position());
}

long long VCLStreamCore::PosByte64() const
{
    return m_pStream->Position();
}

void VCLStreamCore::ReadBytes(char* buffer, int charCount)
{
    CheckCount(charCount, __LINE__);
    const int read = m_pStream->Read(buffer, charCount);
    if (read < charCount)
        Faulter::ThrowException(kReadBeyond, "VCLStreamCore::ReadBytes", charCount - read);
}

int VCLStreamCore::SoftReadBytes(char* buffer, int charCount)
{
    CheckCount(charCount, __LINE__);
    if (charCount == 0)
        return 0;
    if (AtEnd())
        Faulter::ThrowException(kReadBeyond, "VCLStreamCore::SoftReadBytes", charCount);
    return m_pStream->Read(buffer, charCount);
}

void VCLStreamCore::WriteBytes(const char* buffer, int charCount)
{
    CheckCount(charCount, __LINE__);
    const int written = m_pStream->Write(buffer, charCount);
    if (written < charCount)
        Faulter::ThrowException(kWriteBeyond, "VCLStreamCore::WriteBytes", charCount - written);
}

int VCLStreamCore::SoftWriteBytes(const char* buffer, int charCount)
{
    CheckCount(charCount, __LINE__);
    if (charCount == 0)
        return 0;
    if (AtEnd())
        Faulter::ThrowException(kWriteBeyond, "VCLStreamCore::SoftWriteBytes", charCount);
    return m_pStream->Write(buffer, charCount);
}

int VCLStreamCore::SeekByte32(int offset, Streams::SeekDir dir)
{
    return m_pStream->Seek(std::int32_t(offset), static_cast<std::uint16_t>(OriginOf(dir)));
}

long long VCLStreamCore::SeekByte64(long long offset, Streams::SeekDir dir)
{
    return m_pStream->Seek(std::int64_t(offset), OriginOf(dir));
}

// ---- the TStream over a write stream -------------------------------------------------------

VCLWriteStreamToIWriteStreamAdapter::VCLWriteStreamToIWriteStreamAdapter(
    Holdwell::CoPtr<Streams::IWriteStream> pStream)
    : m_pStream(std::move(pStream))
{
    if (m_pStream.IsNull())
        Faulter::ThrowAssertException("!m_pStream.IsEmpty()", kUnit, __LINE__);
}

void VCLWriteStreamToIWriteStreamAdapter::SetSize(std::int32_t newSize)
{
    SetSize(std::int64_t(newSize));
}

void VCLWriteStreamToIWriteStreamAdapter::SetSize(std::int64_t newSize)
{
    if (m_pStream->Seek64(newSize, Streams::dirBegin) <= 0)
        Faulter::ThrowAssertException("nCount > 0", kUnit, __LINE__);
}

std::int32_t VCLWriteStreamToIWriteStreamAdapter::Read(void*, std::int32_t)
{
    Faulter::ThrowException("Cannot read from IWriteStream");
}

std::int32_t VCLWriteStreamToIWriteStreamAdapter::Write(const void* buffer, std::int32_t count)
{
    return m_pStream->SoftWrite(buffer, count);
}

std::int32_t VCLWriteStreamToIWriteStreamAdapter::Seek(std::int32_t offset, std::uint16_t origin)
{
    const Streams::SeekDir dir = origin == 0   ? Streams::dirBegin
                                 : origin == 1 ? Streams::dirCur
                                               : Streams::dirEnd;
    return m_pStream->Seek32(offset, dir);
}

std::int64_t VCLWriteStreamToIWriteStreamAdapter::Seek(std::int64_t offset, Vcl::TSeekOrigin origin)
{
    const Streams::SeekDir dir = origin == Vcl::TSeekOrigin::soBeginning ? Streams::dirBegin
                                 : origin == Vcl::TSeekOrigin::soCurrent ? Streams::dirCur
                                                                         : Streams::dirEnd;
    return m_pStream->Seek64(offset, dir);
}

void VCLWriteStreamToIWriteStreamAdapter::Flush()
{
    m_pStream->Flush();
}

} // namespace orvBasePkg
