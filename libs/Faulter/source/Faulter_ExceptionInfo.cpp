/*
 * Holds the information objects that exceptions carry: plain text, text with an error code, the
 * fixed texts for abort and unknown errors, and a wrapper that marks another object's output. Each
 * one gives its message through a bounded copy into the caller's buffer or writes it to a stream.
 * The two can differ, since the error code and the wrapper's prefix appear only in the stream.
 * Both ways share the helpers CopyMessage and WriteText.
 */
#include "Faulter_ExceptionInfo.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <string>

namespace Faulter {
namespace {

constexpr char kAborted[] = "Operation aborted";
constexpr char kUnknown[] = "Unknown exception";
constexpr char kLocalPrefix[] = "Exception: ";

constexpr int LengthOf(const char* text)
{
    return static_cast<int>(std::char_traits<char>::length(text));
}

// A missing stream or an empty text is skipped silently, so the Write methods need no checks of
// their own.
void WriteText(const WriteStreamPtr& stream, const char* text, int length)
{
    if (stream && length > 0)
        stream->Write(text, length);
}

} // namespace

namespace Private {

OwnedText::OwnedText(const char* text, int length)
{
    if (length <= 0 || !text)
        return;
    // Computed in size_t: length + 1 does not overflow there, and neither does its
    // power of two (at most 2^31).
    const std::size_t room = std::bit_ceil(static_cast<std::size_t>(length) + 1);
    m_text = new char[room];
    // The text may end before the given length, and strnlen keeps the copy from reading past its
    // NUL. For "ab" with length 5, 2 characters are copied into 8 bytes, the other 6 become zero,
    // and the stored length stays 5.
    const std::size_t copied = ::strnlen(text, static_cast<std::size_t>(length));
    std::memcpy(m_text, text, copied);
    std::memset(m_text + copied, 0, room - copied);
    m_length = length;
}

OwnedText::~OwnedText()
{
    delete[] m_text;
}

// bufferSize includes the terminator, and the result does not: a message of 5 characters in a
// buffer of 4 gives 3 characters, a NUL and the result 3. A null buffer or a size of 0 is left
// untouched.
int CopyMessage(const char* text, int length, char* buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    const int n = length < bufferSize - 1 ? length : bufferSize - 1;
    if (n > 0)
        std::memcpy(buffer, text, static_cast<std::size_t>(n));
    buffer[n > 0 ? n : 0] = '\0';
    return n > 0 ? n : 0;
}

} // namespace Private

GenericExceptionInfo::GenericExceptionInfo(const char* text)
    : m_text(text, text ? static_cast<int>(std::strlen(text)) : 0)
{}

GenericExceptionInfo::GenericExceptionInfo(const char* text, int length) : m_text(text, length) {}

int GenericExceptionInfo::GetMessage(char* buffer, int bufferSize) const
{
    return Private::CopyMessage(m_text.Get(), m_text.GetLength(), buffer, bufferSize);
}

void GenericExceptionInfo::Write(WriteStreamPtr stream) const
{
    WriteText(stream, m_text.Get(), m_text.GetLength());
}

GenericExceptionWithCodeInfo::GenericExceptionWithCodeInfo(int code, const char* text)
    : m_code(code), m_text(text, text ? static_cast<int>(std::strlen(text)) : 0)
{}

GenericExceptionWithCodeInfo::GenericExceptionWithCodeInfo(int code, const char* text, int length)
    : m_code(code), m_text(text, length)
{}

int GenericExceptionWithCodeInfo::GetMessage(char* buffer, int bufferSize) const
{
    return Private::CopyMessage(m_text.Get(), m_text.GetLength(), buffer, bufferSize);
}

void GenericExceptionWithCodeInfo::Write(WriteStreamPtr stream) const
{
    // Code -7 with the text "ab" is written as "ErrCode=-7, ErrMsg=ab".
    const std::string head = "ErrCode=" + std::to_string(m_code) + ", ErrMsg=";
    WriteText(stream, head.data(), static_cast<int>(head.size()));
    WriteText(stream, m_text.Get(), m_text.GetLength());
}

// Keeps the pointer without copying, so the text must outlive the object; the constants passed in
// this file last for the whole program.
Private::StaticTextExceptionInfo::StaticTextExceptionInfo(const char* text, bool abort)
    : m_text(text), m_length(LengthOf(text)), m_abort(abort)
{}

int Private::StaticTextExceptionInfo::GetMessage(char* buffer, int bufferSize) const
{
    return CopyMessage(m_text, m_length, buffer, bufferSize);
}

void Private::StaticTextExceptionInfo::Write(WriteStreamPtr stream) const
{
    WriteText(stream, m_text, m_length);
}

AbortExceptionInfo::AbortExceptionInfo() : StaticTextExceptionInfo(kAborted, true) {}

UnknownExceptionInfo::UnknownExceptionInfo() : StaticTextExceptionInfo(kUnknown, false) {}

// Callers always wrap real information; an empty inner reference reads as an empty
// message rather than a crash.
LocalExceptionInfo::LocalExceptionInfo(ExceptionInfoPtr inner)
    : m_inner(static_cast<ExceptionInfoPtr&&>(inner))
{}

const char* LocalExceptionInfo::GetMessage() const
{
    return m_inner ? m_inner->GetMessage() : "";
}

int LocalExceptionInfo::GetMessage(char* buffer, int bufferSize) const
{
    // Even without an inner object the caller's buffer gets its terminator.
    return m_inner ? m_inner->GetMessage(buffer, bufferSize)
                   : Private::CopyMessage("", 0, buffer, bufferSize);
}

int LocalExceptionInfo::GetMessageLength() const
{
    return m_inner ? m_inner->GetMessageLength() : 0;
}

void LocalExceptionInfo::Write(WriteStreamPtr stream) const
{
    // The prefix is added here alone; GetMessage and GetMessageLength pass on the inner text
    // unchanged.
    WriteText(stream, kLocalPrefix, LengthOf(kLocalPrefix));
    if (m_inner)
        m_inner->Write(stream);
}

} // namespace Faulter
