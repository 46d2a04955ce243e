// COMID: a globally unique identifier carried as its text, the form in which the
// system's session, task, request and snapshot identifiers travel; GUIDEx: a GUID
// with a symbolic name for messages.
//
// A text made here from a GUID is the 36-character form, upper case, without braces:
// "3F4DACA4-160D-11D2-A8E9-00104B365C9F". A text given by a caller is kept exactly as
// given (braces, lower case) and is checked only when it is turned into a GUID; two
// identifiers are equal when their texts are (case-sensitive), so the same GUID in
// two spellings makes two different keys.
//
// Binary form (16 bytes, the GUID in memory order):
//
//   offset 0   Data1   4 bytes little-endian
//   offset 4   Data2   2 bytes little-endian
//   offset 6   Data3   2 bytes little-endian
//   offset 8   Data4   8 bytes as they stand
//
// The empty identifier is 16 zero bytes.
#pragma once

#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace Vexbind {

class COMID
{
public:
    COMID() noexcept = default;
    COMID(const GUID& guid);
    COMID(const Textura::LightStringT<char16_t>& text);
    COMID(const COMID& other) noexcept = default;
    COMID(COMID&& other) noexcept = default;
    ~COMID();

    COMID& operator=(const COMID& other) = default;
    COMID& operator=(COMID&& other) noexcept = default;
    COMID& operator=(const GUID& guid);

    bool IsEmpty() const noexcept { return m_text.IsEmpty(); }

    // The text form of a GUID.
    static Textura::StringT<char16_t> Copy_(const GUID& guid);
    // An identifier with its own, unshared copy of the text.
    COMID Copy() const;
    // Replaces the text by the GUID's.
    void Copy(const GUID& guid);
    void Swap(COMID& other) noexcept { m_text.Swap(other.m_text); }

    // Parses the text, with or without braces and in either case; the empty
    // identifier gives the zero GUID. A malformed text raises CO_E_CLASSSTRING.
    void CopyTo(GUID& guid) const;
    // The text, cut to size - 1 characters and terminated (narrow: in the ANSI code
    // page); returns the characters written.
    int CopyTo(char* buffer, int size) const;
    int CopyTo(char16_t* buffer, int size) const;

    operator GUID() const;
    operator Textura::LightStringT<char16_t>() const noexcept { return m_text; }
    operator Textura::StringT<char16_t>() const noexcept { return m_text; }
    explicit operator Textura::StringT<char>() const { return Textura::StringT<char>(m_text); }
    const Textura::StringT<char16_t>& GetString() const noexcept { return m_text; }

    // The string hash of the text; never negative.
    int GetHashValue() const { return m_text.GetHashValue(); }

    // The binary form: 16 bytes in the layout above. A stream that ends before 16
    // bytes raises the read-beyond-end error and leaves the identifier unchanged; 16
    // zero bytes read as the zero GUID's text, not as the empty identifier.
    void ReadFrom(Streams::BinaryReadStreamT<Streams::null_t>& stream);
    // Raises for a text that is no GUID, as CopyTo does.
    void WriteTo(Streams::BinaryWriteStreamT<Streams::null_t>& stream) const;
    // The text as stored (no braces added, no line end), in UTF-8 or UTF-16.
    void WriteToUTF8(Streams::TextWriteStreamT<char>& stream) const;
    void WriteToUTF16(Streams::TextWriteStreamT<char16_t>& stream) const;

    // A new random identifier.
    static COMID Generate();
    static void Generate(COMID& id);

    friend bool operator==(const COMID& a, const COMID& b) { return a.Compare(b) == 0; }
    friend bool operator!=(const COMID& a, const COMID& b) { return a.Compare(b) != 0; }
    friend bool operator<(const COMID& a, const COMID& b) { return a.Compare(b) < 0; }

private:
    int Compare(const COMID& other) const;

    Textura::StringT<char16_t> m_text;
};

class GUIDEx
{
public:
    GUIDEx() noexcept;
    // The name is narrow text in the ANSI code page.
    GUIDEx(const GUID& guid, const char* name);
    GUIDEx(const GUIDEx& other) = default;
    GUIDEx& operator=(const GUIDEx& other);

    const GUID& GetGUID() const noexcept { return m_guid; }
    operator const GUID&() const noexcept { return m_guid; }
    Textura::StringT<char16_t> GetString() const { return m_name; }

private:
    GUID m_guid;
    Textura::StringT<char16_t> m_name;
};

} // namespace Vexbind
