// The typed reads of node records and file headers. A stream's typed read answers
// false when the bytes are not there; here that becomes the stream read error that
// names the form, so a short record never yields half-filled fields.
#pragma once

#include <Streams_Errors.h>
#include <Textura_String.h>

#include <cstdint>

namespace Laddera {
namespace Records {

inline constexpr const char kReadOperation[] = "Streams::operator >> <Base>";

template <class S>
void Read(S& stream, bool& value)
{
    if (!stream.ReadValue(value))
        Streams::ErrFailedToReadFromStream(kReadOperation, "bool");
}
template <class S>
void Read(S& stream, std::int32_t& value)
{
    if (!stream.ReadValue(value))
        Streams::ErrFailedToReadFromStream(kReadOperation, "sint32");
}
template <class S>
void Read(S& stream, long long& value)
{
    if (!stream.ReadValue(value))
        Streams::ErrFailedToReadFromStream(kReadOperation, "sint64");
}
template <class S>
void Read(S& stream, Textura::StringT<char>& value)
{
    if (!stream.ReadString(value))
        Streams::ErrFailedToReadFromStream(kReadOperation, "StringA");
}
template <class S>
void Read(S& stream, Textura::StringT<char16_t>& value)
{
    if (!stream.ReadString(value))
        Streams::ErrFailedToReadFromStream(kReadOperation, "StringW");
}
template <class S>
void ReadArray(S& stream, long long* values, int count)
{
    if (!stream.ReadArray(values, count))
        Streams::ErrFailedToReadFromStream(kReadOperation, "sint64");
}

// Stream sizes of the record forms.
inline int StreamSize(std::int32_t)
{
    return 4;
}
inline int StreamSize(const Textura::StringT<char>& s)
{
    return 4 + s.Length();
}
inline int StreamSize(const Textura::StringT<char16_t>& s)
{
    return 4 + 2 * s.Length();
}

} // namespace Records
} // namespace Laddera
