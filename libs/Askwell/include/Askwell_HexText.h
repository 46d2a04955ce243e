// Hexadecimal text values: a result value that stands for the hexadecimal text of a
// byte array (ZEPT::EncodeHex's form: upper-case digit pairs, CR LF after every 70
// bytes) and holds only the bytes. Both XML encodings write it exactly as the "String"
// value that text would be; the MoskXML writer lays the digits out from the bytes
// straight into its narrow output, where a megabyte of bytes would otherwise become
// four megabytes of UTF-16 text first, for the writer to narrow again.
//
// In a value it is an interface value (category 7) whose object answers IHexText; a
// reader that needs the text in process asks HexTextOf. The bytes are shared, not
// copied: they must not change while the value is held.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <ZEPT_TypeNames.h>
#include <ZEPT_Value.h>

#include <platform/com.h>

namespace Askwell {

struct IHexText : public IUnknown
{
    // The bytes the text is made of (empty for a value made of none).
    virtual const ZEPT::ByteArray& GetBytes() const = 0;

protected:
    ~IHexText() = default;
};

// The value of the text of `bytes`; null bytes stand for the empty text.
QueryValue CreateHexTextValue(ZEPT::ByteArrayValuePtr bytes);

// The text a hexadecimal text value stands for.
Textura::StringT<char16_t> HexTextOf(const IHexText& text);

} // namespace Askwell

PLATFORM_DEFINE_UUID(Askwell::IHexText, 0xEC3C07E1, 0x6372, 0x4BAD, 0x82, 0x4D, 0xD4, 0xDB, 0xA7, 0x76, 0x92,
                     0xBF);
ZEPT_DEFINE_TYPE_NAME(Askwell::IHexText, "Askwell::IHexText");
