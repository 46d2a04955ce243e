// The XML write stream: writes an XML document element by element into a narrow
// text write stream, in a given code page, or into a wide text write stream.
// Elements are opened and closed in order; attributes belong to the element opened
// last, before anything else is written into it. Each start tag begins a line,
// indented one step per open element, except inside an element that holds text,
// where nothing is added to the text:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <ThreadLocks>
//     <Thread ID="0x1A2B">
//       <Lock Line="12"/>
//     </Thread>
//   </ThreadLocks>
//
// Attribute values and text are escaped ("&", "<", ">", '"', tab, CR and LF as
// references, so that they read back exactly); characters that XML 1.0 forbids
// become U+FFFD, and characters the code page cannot hold are written as character
// references. The declaration names the code page's encoding; over a wide stream it
// names none (the wide text is encoded by whoever stores it).
//
// The stream holds what each call wrote when the call returns, but for a start tag
// that is still open: that reaches it with the text that closes the tag (content, the
// element's end or a child), or when the writer is released.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>
#include <Textura_LightString.h>

#include <platform/com.h>

#include <cstddef>
#include <cstdint>

namespace vosk {

// An attribute value that its owner lays out itself, straight into the writer's output:
// ASCII text escaped as WriteAttribute escapes values (a reference for each & < > ",
// tab, CR and LF; nothing below the space). The writer takes it as it stands, in every
// code page (all of them hold ASCII), so the owner vouches for it. A large value (a
// chunk of hexadecimal text) then needs no UTF-16 text of its own.
struct IXMLAttributeLayout
{
    // The exact count of bytes Lay writes.
    virtual std::size_t GetLength() const = 0;
    virtual void Lay(char* to) const = 0;

protected:
    ~IXMLAttributeLayout() = default;
};

struct IXMLWriteStream : public IUnknown
{
    // Writes the declaration: once, before the root element. Without it the
    // declaration is written with the root element.
    virtual void StartDocument() = 0;
    virtual void OpenElement(const Textura::LightStringT<char16_t>& name) = 0;
    virtual void WriteAttribute(const Textura::LightStringT<char16_t>& name,
                                const Textura::LightStringT<char16_t>& value) = 0;
    // The same for a value its owner lays out (IXMLAttributeLayout).
    virtual void WriteLaidOutAttribute(const Textura::LightStringT<char16_t>& name,
                                       const IXMLAttributeLayout& value) = 0;
    // Character data of the innermost open element.
    virtual void WriteText(const Textura::LightStringT<char16_t>& text) = 0;
    // Closes the element opened last: an element without content as "<name .../>".
    virtual void CloseElement() = 0;

protected:
    ~IXMLWriteStream() = default;
};

using IXMLWriteStreamPtr = Holdwell::CoPtr<IXMLWriteStream>;

// Reads one character of UTF-16 text at `p` and moves `p` past it (a surrogate pair
// is one character). A character that XML 1.0 forbids, an unpaired surrogate half
// included, comes back as U+FFFD: every XML writer of the system passes its text
// through here, so that no such character is ever written.
char32_t ReadXMLChar(const char16_t*& p, const char16_t* end);

// A writer into `stream` in `codePage` (65001 UTF-8, 1252, 28591, 20127 or 850;
// others raise). The declaration is written with the first element.
IXMLWriteStreamPtr CreateXMLWriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                                        std::uint32_t codePage);
// A writer into a wide text stream.
IXMLWriteStreamPtr CreateXMLWriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream);

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::IXMLWriteStream, 0x031A7121, 0xC2B9, 0x4FC1, 0x89, 0x23, 0x38, 0x48, 0x00, 0xE1,
                     0x62, 0x50);
