// Mime64Coder: bytes to Base64 text and back, in the system's own text form.
//
// The text form:
//
//   | part         | content                                                      |
//   |--------------|--------------------------------------------------------------|
//   | header       | "Content-transfer-encoding: base64", 33 bytes, no line end   |
//   | Base64 text  | the standard alphabet (A-Z a-z 0-9 + /), "=" padding, in     |
//   |              | blocks of 4,096 characters; with m_bLineFeeds each block,    |
//   |              | the last one too, is followed by one line feed (0x0A)        |
//
// Decoding refuses a text without the header (-1, nothing written), skips line feeds
// and zero bytes, and stops quietly at the first other character outside the
// alphabet: "=", a carriage return, a blank. Bits left over at the end are dropped.
#pragma once

#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

namespace Squeezel {

// Completed into an object by Holdwell::AutoObject<Mime64Coder, Holdwell::RefObject>,
// usually on the caller's stack.
class Mime64Coder : public virtual Holdwell::RefObjectBase
{
public:
    static constexpr char kHeader[] = "Content-transfer-encoding: base64";
    static constexpr int kHeaderLength = sizeof kHeader - 1;
    static constexpr int kBlockSize = 4096;

    Mime64Coder() = default;
    virtual ~Mime64Coder() = default;

    // Each returns 1, or -1 from Decode when the header is missing; the array and
    // string forms replace their data only on 1.
    int Encode(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out) const;
    int Decode(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out) const;
    int Encode(vosk::ArrayT<unsigned char>& data) const;
    int Decode(vosk::ArrayT<unsigned char>& data) const;
    int Encode(Textura::StringT<char>& data) const;
    int Decode(Textura::StringT<char>& data) const;
    // The text form as UTF-16 units (the text of an XML element, as a rule), decoded
    // into `data`: the same as the decoding of that text in the ANSI code page, whose
    // bytes for units beyond ASCII all stand outside the alphabet, without the text's
    // narrow copy. A unit beyond ASCII stops decoding, or in the header's place makes
    // the text one without the header. An empty text empties the data.
    int Decode(const char16_t* text, int count, vosk::ArrayT<unsigned char>& data) const;
    // The same of the text as UTF-8 bytes (`count` of them), with the same results:
    // a byte beyond ASCII, which begins every character beyond it, stops decoding, or
    // in the header's place makes the text one without the header.
    int Decode(const char* text, int count, vosk::ArrayT<unsigned char>& data) const;

    // The 6-bit value of a Base64 character, -2 for "=", -1 for anything else.
    int ConvertAscii_(unsigned char ch) const;

    bool m_bLineFeeds = false;

private:
    // The length of the encoded text of `size` bytes.
    long long EncodedSize(int size) const;
    template <class Data>
    int EncodeInMemory_(Data& data) const;
    template <class Data>
    int DecodeInMemory_(Data& data) const;
};

} // namespace Squeezel
