/*
 * Keeps a COM identifier as text and turns it into a binary GUID only when one is asked for. Text
 * given by a caller is stored unchecked; made from a GUID, it becomes 36 bare characters. Parsing
 * sits in CopyTo(GUID&), which the GUID conversion and WriteTo go through, so malformed text
 * raises there and not at construction. Comparison and the text outputs work on the stored
 * characters.
 */
#include "Vexbind_COMID.h"

#include <Streams_Errors.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <vosk_ComErrors.h>

#include <platform/comapi.h>

namespace Vexbind {
namespace {

constexpr int kBracedLength = 38; // "{" 36 characters "}"

} // namespace

COMID::COMID(const GUID& guid) : m_text(Copy_(guid)) {}

COMID::COMID(const Textura::LightStringT<char16_t>& text) : m_text(text) {}

COMID::~COMID() = default;

COMID& COMID::operator=(const GUID& guid)
{
    Copy(guid);
    return *this;
}

Textura::StringT<char16_t> COMID::Copy_(const GUID& guid)
{
    OLECHAR buffer[kBracedLength + 1];
    // The count includes the closing zero: 39 for a GUID, cut to 38 below, and leaving out the two
    // braces gives 36.
    int count = StringFromGUID2(guid, buffer, kBracedLength + 1);
    if (count > 0 && buffer[count - 1] == 0)
        --count;
    if (count < 2)
        return {};
    return Textura::StringT<char16_t>(buffer + 1, count - 2); // without the braces
}

COMID COMID::Copy() const
{
    COMID copy;
    copy.m_text = m_text.Copy();
    return copy;
}

void COMID::Copy(const GUID& guid)
{
    // The new text is complete before the swap, so a failure while making it leaves the old one in
    // place.
    COMID made(guid);
    Swap(made);
}

void COMID::CopyTo(GUID& guid) const
{
    if (IsEmpty()) {
        guid = GUID_NULL;
        return;
    }
    // The parser reads a zero-terminated text: a zero inside the text would hide
    // what follows it, so such a text is malformed as a whole.
    if (Textura::StrLen(m_text.c_str()) != m_text.Length())
        vosk::CheckComError(CO_E_CLASSSTRING);
    if (m_text[0] == u'{') {
        vosk::CheckComError(CLSIDFromString(m_text.c_str(), &guid));
        return;
    }
    // Bare text gets the braces that the parser needs for a GUID. Text that only ends in a brace
    // gets a second one here and is refused.
    const Textura::StringT<char16_t> braced = u"{" + m_text + u"}";
    vosk::CheckComError(CLSIDFromString(braced.c_str(), &guid));
}

int COMID::CopyTo(char* buffer, int size) const
{
    return Textura::StrCopyCP(0, buffer, size, m_text.c_str(), m_text.Length());
}

int COMID::CopyTo(char16_t* buffer, int size) const
{
    return Textura::StrCopy(buffer, size, m_text.c_str(), m_text.Length());
}

COMID::operator GUID() const
{
    GUID guid;
    CopyTo(guid);
    return guid;
}

void COMID::ReadFrom(Streams::BinaryReadStreamT<Streams::null_t>& stream)
{
    GUID guid = GUID_NULL;
    // A short stream raises before the object is touched, so it keeps its former identifier.
    if (!stream.ReadValue(guid))
        Streams::ErrReadBeyondEndOfStream("COMID::ReadFrom", static_cast<int>(sizeof(GUID)));
    Copy(guid);
}

void COMID::WriteTo(Streams::BinaryWriteStreamT<Streams::null_t>& stream) const
{
    GUID guid;
    CopyTo(guid);
    stream.WriteValue(guid);
}

void COMID::WriteToUTF8(Streams::TextWriteStreamT<char>& stream) const
{
    Textura::StringT<char> utf8;
    utf8.CopyCP(65001, m_text.c_str(), m_text.Length());
    stream.WriteString(utf8);
}

void COMID::WriteToUTF16(Streams::TextWriteStreamT<char16_t>& stream) const
{
    stream.WriteString(m_text);
}

COMID COMID::Generate()
{
    GUID guid = GUID_NULL;
    // A failure would hand out the zero GUID to every caller alike: raise instead.
    vosk::CheckComError(CoCreateGuid(&guid));
    return COMID(guid);
}

void COMID::Generate(COMID& id)
{
    id = Generate();
}

int COMID::Compare(const COMID& other) const
{
    // The characters decide, not the GUID: braced and bare forms of one GUID compare as different.
    return Textura::StrCompare(m_text.c_str(), m_text.Length(), other.m_text.c_str(), other.m_text.Length());
}

GUIDEx::GUIDEx() noexcept : m_guid(GUID_NULL) {}

GUIDEx::GUIDEx(const GUID& guid, const char* name) : m_guid(guid), m_name(name) {}

GUIDEx& GUIDEx::operator=(const GUIDEx& other)
{
    if (this != &other) {
        m_guid = other.m_guid;
        m_name = other.m_name;
    }
    return *this;
}

} // namespace Vexbind
