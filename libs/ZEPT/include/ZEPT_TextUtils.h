// Small text functions the other libraries share: hexadecimal text of byte arrays,
// splitting at a separator, the numbered-argument substitution behind the message
// formatter, and the errors of iterators that run off their data.
//
// Hexadecimal text, as written by EncodeHex and read by DecodeHex:
//
//   | what          | form                                                        |
//   |---------------|-------------------------------------------------------------|
//   | byte          | two upper-case digits, high half first ("0"-"9", "A"-"F")   |
//   | line          | 70 bytes (140 digits), then a line end (CR LF)              |
//   | read          | either case; white space between pairs, never inside one    |
//
// DecodeHex raises on a character that is not a hexadecimal digit (naming its
// position), and the read-beyond-end error of the text streams on an odd count of
// digits.
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>

#include <cstddef>

namespace ZEPT {

void DecodeHex(const Textura::LightStringT<char16_t>& text, vosk::ArrayT<unsigned char>& bytes);
// The same for a text of ASCII bytes alone, read as its UTF-16 text reads (a text
// beyond ASCII is to be widened and given to DecodeHex).
void DecodeHexAscii(const Textura::LightStringT<char>& text, vosk::ArrayT<unsigned char>& bytes);
// The same into `out`, which has room for n / 2 bytes: the count of bytes written (less
// than n / 2 where white space stood between pairs). Raises as DecodeHex does, with
// the bytes before the fault written.
int DecodeHexAsciiInto(const char* text, int n, unsigned char* out);
// Each byte stored as one narrow character.
void DecodeHex(const Textura::LightStringT<char16_t>& text, Textura::StringT<char>& bytes);
void EncodeHex(const vosk::ArrayT<unsigned char>& bytes, Textura::StringT<char16_t>& text);
// The text EncodeHex writes, as ASCII bytes at `out`, with the `lineEndLength` bytes at
// `lineEnd` in place of each CR LF (an XML writer passes the references that stand for
// them). `out` has room for EncodedHexLength(count, lineEndLength) bytes; returns the
// end of what was written.
std::size_t EncodedHexLength(std::size_t count, std::size_t lineEndLength);
char* EncodeHexAsciiInto(const unsigned char* bytes, std::size_t count, const char* lineEnd,
                         std::size_t lineEndLength, char* out);

// Split: the text cut at every occurrence of the separator (one character, or a
// string compared character by character, case-sensitively); the separator belongs
// to no piece. With bTrim, white space around each piece is dropped. Empty pieces are
// always dropped. The output is emptied first. An empty separator string does not cut
// at all: the whole text is the one piece.
//
// The forms that hand out views give parts of `text` itself: they stay valid as
// long as the text does.
#define ZEPT_SPLIT_FORMS(c)                                                                                  \
    void Split(const Textura::LightStringT<c>& text, vosk::ArrayT<Textura::StringT<c>>& pieces, c separator, \
               bool bTrim);                                                                                  \
    void Split(const Textura::LightStringT<c>& text, vosk::ArrayT<Textura::StringT<c>>& pieces,              \
               const Textura::LightStringT<c>& separator, bool bTrim);                                       \
    void Split(const Textura::LightStringT<c>& text, vosk::InserterT<const Textura::StringT<c>&>& pieces,    \
               c separator, bool bTrim);                                                                     \
    void Split(const Textura::LightStringT<c>& text, vosk::InserterT<const Textura::StringT<c>&>& pieces,    \
               const Textura::LightStringT<c>& separator, bool bTrim);                                       \
    void Split(const Textura::LightStringT<c>& text, vosk::ArrayT<Textura::LightStringT<c>>& pieces,         \
               c separator, bool bTrim);                                                                     \
    void Split(const Textura::LightStringT<c>& text, vosk::ArrayT<Textura::LightStringT<c>>& pieces,         \
               const Textura::LightStringT<c>& separator, bool bTrim);                                       \
    void Split(const Textura::LightStringT<c>& text, vosk::InserterT<Textura::LightStringT<c>>& pieces,      \
               c separator, bool bTrim);                                                                     \
    void Split(const Textura::LightStringT<c>& text, vosk::InserterT<Textura::LightStringT<c>>& pieces,      \
               const Textura::LightStringT<c>& separator, bool bTrim);                                       \
    /* The first piece into first, the second into second; a third ends the scan. */                         \
    void Split(const Textura::LightStringT<c>& text, Textura::StringT<c>& first,                             \
               Textura::StringT<c>& second, c separator, bool bTrim);

ZEPT_SPLIT_FORMS(char)
ZEPT_SPLIT_FORMS(char16_t)
#undef ZEPT_SPLIT_FORMS

// Replaces every "%n" in text by argument, n being argumentIndex + 1, and raises
// argumentIndex by one. "%1" followed by a further digit is a different placeholder
// ("%10", "%12") and stays.
void Format_ApplyArg_(Textura::StringT<char>& text, int& argumentIndex,
                      const Textura::StringT<char>& argument);
void Format_ApplyArg_(Textura::StringT<char16_t>& text, int& argumentIndex,
                      const Textura::StringT<char16_t>& argument);

// "error in %s: could not move beyond beginning of data"
[[noreturn]] void ErrAtBegin(const char* where);
// "error in %s: could not move beyond end of data"
[[noreturn]] void ErrAtEnd(const char* where);

} // namespace ZEPT
