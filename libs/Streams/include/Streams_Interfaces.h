// The stream interfaces: byte, binary and text streams for reading, writing or both.
//
// Every interface is one class template whose last parameter is a base:
//
//   ReadStreamT<null_t>             the abstract interface (IReadStream): pure
//                                   virtual slots and nothing else;
//   ReadStreamT<Thunk>              the implementation chain over a thunk: the mixin
//                                   layers of that interface, stacked over Thunk.
//
// A stream class derives from its richest interface over its own thunk and so offers
// every operation as a plain member function without a virtual call; each interface
// part it hands out derives from the abstract interface and from the same chain over
// the part's thunk, whose layers override the slots (Streams_Objects.h).
//
// No interface derives from another: each is a flat table that begins with the three
// IUnknown slots and repeats the byte slots of its direction, so that a caller holding
// any interface can read, write and seek. The slots are declared in table order.
//
// The layers are declared here and defined in their own headers:
//   StreamBaseImpl, ReadStreamImpl, WriteStreamImpl     Streams_ByteStreams.h
//   BinaryReadStreamImpl, BinaryWriteStreamImpl         Streams_BinaryStreams.h
//   TextStreamBaseImpl, TextReadStreamImpl,
//   TextWriteStreamImpl (each over <c, Base>)           Streams_TextStreams.h
// Each layer derives from its Base, reaches the stream's core only through
// this->GetCore() (given by the thunk at the bottom of the chain) and declares the
// operations of its group with the signatures below, without `virtual`: over an
// abstract interface they override its slots, over null_t they are plain members.
//
// Wide text is char16_t; `__int64` is long long; `unsigned long` keeps an overload of
// its own beside `unsigned int`.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/com.h>

#include <cstdint>

namespace Streams {

// The empty base that ends a chain: over it an interface template is abstract.
struct null_t
{};

// The origin of a seek; the values of the Windows file-pointer origins. Other values
// can be passed and are refused by the cores.
enum SeekDir : int
{
    // The underlying type is fixed as int, so any int cast to SeekDir is a valid value of the enum
    // and not undefined behaviour. A switch over the three names therefore does not cover
    // everything a caller can pass.
    dirBegin = 0,
    dirCur = 1,
    dirEnd = 2,
};

// The names that assertion texts use for the two signed widths.
using sint32 = std::int32_t;
using sint64 = long long;

// Declarations are enough here because the interface templates below name these layers only in
// base lists that depend on Base, and such a base must be complete only when the template is
// instantiated. The null_t specialisations use no layer, so code that only calls through
// interfaces can do with this header alone; code that instantiates a chain over a thunk must first
// include the header that defines its layers.
template <class Base>
class StreamBaseImpl;
template <class Base>
class ReadStreamImpl;
template <class Base>
class WriteStreamImpl;
// The binary layers take no character type: both widths are served by overloads in a single layer,
// for instance ReadString for StringT<char> and for StringT<char16_t>.
template <class Base>
class BinaryReadStreamImpl;
template <class Base>
class BinaryWriteStreamImpl;
// The text layers take the character type as well, since c appears in the signatures themselves
// (ReadChar(c&), GetFillChar() returning c). Each width is thus a separate chain and a separate
// interface type, with no conversion between the two.
template <class c, class Base>
class TextStreamBaseImpl;
template <class c, class Base>
class TextReadStreamImpl;
template <class c, class Base>
class TextWriteStreamImpl;

// Empty bases of the binary interfaces and of the file and console cores; the
// binary layer attaches its extraction and insertion operators to them.
template <class T>
class BinaryReadStreamBaseImpl
{};
// T is the interface or core that derives from this base, so an operator attached here can cast
// down to T and call its members. A distinct T also gives each user a distinct base type. As the
// base has no data and no virtual functions, it adds no slot to the table of an interface that
// derives from it.
template <class T>
class BinaryWriteStreamBaseImpl
{};

// ---- the slot groups ----------------------------------------------------------------

#define STREAMS_SLOT(decl) virtual decl = 0;

#define STREAMS_IUNKNOWN_SLOTS /* slots 0 to 2 come from IUnknown */

// There are 35 slots here, in the read and the read-write binary tables alike; inserting or moving
// one shifts those behind it, so callers must be rebuilt together with the implementation.
// Overloads that take a reference need the exact type: a long cannot bind to ReadValue, and
// ReadArray has no form for bool, float, double or unsigned long. Match exists only for signed
// char and unsigned char, so a plain char or an int argument is ambiguous and must be cast.
#define STREAMS_BINARY_READ_SLOTS                                                                            \
    STREAMS_SLOT(bool ReadValue(char& value))                                                                \
    STREAMS_SLOT(bool ReadValue(char16_t& value))                                                            \
    STREAMS_SLOT(bool ReadValue(bool& value))                                                                \
    STREAMS_SLOT(bool ReadValue(signed char& value))                                                         \
    STREAMS_SLOT(bool ReadValue(unsigned char& value))                                                       \
    STREAMS_SLOT(bool ReadValue(short& value))                                                               \
    STREAMS_SLOT(bool ReadValue(unsigned short& value))                                                      \
    STREAMS_SLOT(bool ReadValue(int& value))                                                                 \
    STREAMS_SLOT(bool ReadValue(unsigned int& value))                                                        \
    STREAMS_SLOT(bool ReadValue(long long& value))                                                           \
    STREAMS_SLOT(bool ReadValue(unsigned long long& value))                                                  \
    STREAMS_SLOT(bool ReadValue(unsigned long& value))                                                       \
    STREAMS_SLOT(bool ReadValue(float& value))                                                               \
    STREAMS_SLOT(bool ReadValue(double& value))                                                              \
    STREAMS_SLOT(bool ReadValue(GUID& value))                                                                \
    STREAMS_SLOT(bool ReadArray(signed char* values, int count))                                             \
    STREAMS_SLOT(bool ReadArray(unsigned char* values, int count))                                           \
    STREAMS_SLOT(bool ReadArray(short* values, int count))                                                   \
    STREAMS_SLOT(bool ReadArray(unsigned short* values, int count))                                          \
    STREAMS_SLOT(bool ReadArray(int* values, int count))                                                     \
    STREAMS_SLOT(bool ReadArray(unsigned int* values, int count))                                            \
    STREAMS_SLOT(bool ReadArray(long long* values, int count))                                               \
    STREAMS_SLOT(bool ReadArray(unsigned long long* values, int count))                                      \
    STREAMS_SLOT(bool ReadString(Textura::StringT<char>& s))                                                 \
    STREAMS_SLOT(bool ReadString(Textura::StringT<char16_t>& s))                                             \
    STREAMS_SLOT(bool ReadCharA(char& ch))                                                                   \
    STREAMS_SLOT(bool ReadCharA(char16_t& ch))                                                               \
    STREAMS_SLOT(bool ReadStringA(Textura::StringT<char>& s))                                                \
    STREAMS_SLOT(bool ReadStringA(Textura::StringT<char16_t>& s))                                            \
    STREAMS_SLOT(char GetCharA())                                                                            \
    STREAMS_SLOT(bool ReadCharA(unsigned int codePage, char16_t& ch))                                        \
    STREAMS_SLOT(bool ReadStringA(unsigned int codePage, Textura::StringT<char16_t>& s))                     \
    STREAMS_SLOT(bool ReadStringUtf8(Textura::StringT<char16_t>& s))                                         \
    STREAMS_SLOT(bool Match(signed char value))                                                              \
    STREAMS_SLOT(bool Match(unsigned char value))

// Overload choice decides which value form is called here. A wchar_t argument promotes to int and
// picks WriteValue(int), not the char16_t form; a pointer converts to bool and picks
// WriteValue(bool); a long is ambiguous. The two-argument WriteCharA forms are told apart by their
// second argument: (codePage, u'x') takes the code page form, while (u'x', 3) takes the repeating
// form, since 3 matches int exactly, and converts the character to char. There are 46 slots.
#define STREAMS_BINARY_WRITE_SLOTS                                                                           \
    STREAMS_SLOT(void WriteValue(char value))                                                                \
    STREAMS_SLOT(void WriteValue(char16_t value))                                                            \
    STREAMS_SLOT(void WriteValue(bool value))                                                                \
    STREAMS_SLOT(void WriteValue(signed char value))                                                         \
    STREAMS_SLOT(void WriteValue(unsigned char value))                                                       \
    STREAMS_SLOT(void WriteValue(short value))                                                               \
    STREAMS_SLOT(void WriteValue(unsigned short value))                                                      \
    STREAMS_SLOT(void WriteValue(int value))                                                                 \
    STREAMS_SLOT(void WriteValue(unsigned int value))                                                        \
    STREAMS_SLOT(void WriteValue(long long value))                                                           \
    STREAMS_SLOT(void WriteValue(unsigned long long value))                                                  \
    STREAMS_SLOT(void WriteValue(unsigned long value))                                                       \
    STREAMS_SLOT(void WriteValue(float value))                                                               \
    STREAMS_SLOT(void WriteValue(double value))                                                              \
    STREAMS_SLOT(void WriteValue(const GUID& value))                                                         \
    STREAMS_SLOT(void WriteString(const char* s))                                                            \
    STREAMS_SLOT(void WriteString(const char16_t* s))                                                        \
    STREAMS_SLOT(void WriteString(const Textura::LightStringT<char>& s))                                     \
    STREAMS_SLOT(void WriteString(const Textura::LightStringT<char16_t>& s))                                 \
    STREAMS_SLOT(void WriteString(const Textura::StringT<char>& s))                                          \
    STREAMS_SLOT(void WriteString(const Textura::StringT<char16_t>& s))                                      \
    STREAMS_SLOT(void WriteArray(const signed char* values, int count))                                      \
    STREAMS_SLOT(void WriteArray(const unsigned char* values, int count))                                    \
    STREAMS_SLOT(void WriteArray(const short* values, int count))                                            \
    STREAMS_SLOT(void WriteArray(const unsigned short* values, int count))                                   \
    STREAMS_SLOT(void WriteArray(const int* values, int count))                                              \
    STREAMS_SLOT(void WriteArray(const unsigned int* values, int count))                                     \
    STREAMS_SLOT(void WriteArray(const long long* values, int count))                                        \
    STREAMS_SLOT(void WriteArray(const unsigned long long* values, int count))                               \
    STREAMS_SLOT(void WriteCharA(char ch))                                                                   \
    STREAMS_SLOT(void WriteCharA(char16_t ch))                                                               \
    STREAMS_SLOT(void WriteStringA(const char* s))                                                           \
    STREAMS_SLOT(void WriteStringA(const char16_t* s))                                                       \
    STREAMS_SLOT(void WriteStringA(const char* s, int length))                                               \
    STREAMS_SLOT(void WriteStringA(const char16_t* s, int length))                                           \
    STREAMS_SLOT(void WriteStringA(const Textura::LightStringT<char>& s))                                    \
    STREAMS_SLOT(void WriteStringA(const Textura::LightStringT<char16_t>& s))                                \
    STREAMS_SLOT(void WriteStringA(const Textura::StringT<char>& s))                                         \
    STREAMS_SLOT(void WriteStringA(const Textura::StringT<char16_t>& s))                                     \
    STREAMS_SLOT(void WriteCharA(unsigned int codePage, char16_t ch))                                        \
    STREAMS_SLOT(void WriteStringA(unsigned int codePage, const char16_t* s, int length))                    \
    STREAMS_SLOT(void WriteStringUtf8(const char16_t* s))                                                    \
    STREAMS_SLOT(void WriteStringUtf8(const char16_t* s, int length))                                        \
    STREAMS_SLOT(void WriteStringUtf8(const Textura::LightStringT<char16_t>& s))                             \
    STREAMS_SLOT(void WriteStringUtf8(const Textura::StringT<char16_t>& s))                                  \
    STREAMS_SLOT(void WriteCharA(char ch, int count))

// Text reading, the slots before ReadPastIC (k = 0 to 17).
#define STREAMS_TEXT_READ_SLOTS_1(c)                                                                         \
    STREAMS_SLOT(bool ReadChar(c& ch))                                                                       \
    STREAMS_SLOT(bool ReadBool(bool& value))                                                                 \
    STREAMS_SLOT(bool ReadNumber(short& value, int radix))                                                   \
    STREAMS_SLOT(bool ReadNumber(unsigned short& value, int radix))                                          \
    STREAMS_SLOT(bool ReadNumber(int& value, int radix))                                                     \
    STREAMS_SLOT(bool ReadNumber(unsigned int& value, int radix))                                            \
    STREAMS_SLOT(bool ReadNumber(long long& value, int radix))                                               \
    STREAMS_SLOT(bool ReadNumber(unsigned long long& value, int radix))                                      \
    STREAMS_SLOT(bool ReadNumber(unsigned long& value, int radix))                                           \
    STREAMS_SLOT(bool ReadNumber(float& value))                                                              \
    STREAMS_SLOT(bool ReadNumber(double& value))                                                             \
    STREAMS_SLOT(c GetChar())                                                                                \
    STREAMS_SLOT(void ReadUntil(Textura::StringT<c>& s, c delimiter))                                        \
    STREAMS_SLOT(void ReadUntil(Textura::StringT<c>& s, Textura::LightStringT<c> delimiter))                 \
    STREAMS_SLOT(void ReadUntil(Textura::StringT<c>& s, bool (*delimiter)(c)))                               \
    STREAMS_SLOT(void ReadPast(Textura::StringT<c>& s, c delimiter))                                         \
    STREAMS_SLOT(void ReadPast(Textura::StringT<c>& s, Textura::LightStringT<c> delimiter))                  \
    STREAMS_SLOT(void ReadPast(Textura::StringT<c>& s, bool (*delimiter)(c)))

// ReadPastIC (k = 18, 19): only in the read-only text interface.
#define STREAMS_TEXT_READ_PAST_IC_SLOTS(c)                                                                   \
    STREAMS_SLOT(void ReadPastIC(Textura::StringT<c>& s, c delimiter))                                       \
    STREAMS_SLOT(void ReadPastIC(Textura::StringT<c>& s, Textura::LightStringT<c> delimiter))

// Text reading after ReadPastIC (k = 20 to 57).
#define STREAMS_TEXT_READ_SLOTS_2(c)                                                                         \
    STREAMS_SLOT(void ReadUntilIC(Textura::StringT<c>& s, c delimiter))                                      \
    STREAMS_SLOT(void ReadUntilIC(Textura::StringT<c>& s, Textura::LightStringT<c> delimiter))               \
    STREAMS_SLOT(void ReadLine(Textura::StringT<c>& line, c delimiter, c trim))                              \
    STREAMS_SLOT(void ReadToEnd(Textura::StringT<c>& s))                                                     \
    STREAMS_SLOT(void ReadToPos(Textura::StringT<c>& s, int position))                                       \
    STREAMS_SLOT(void ReadToPos(Textura::StringT<c>& s, long long position))                                 \
    STREAMS_SLOT(bool IsNext(c ch))                                                                          \
    STREAMS_SLOT(bool IsNext(bool (*predicate)(c)))                                                          \
    STREAMS_SLOT(bool IsNext(const Textura::LightStringT<c>& s))                                             \
    STREAMS_SLOT(bool IsNext(const Textura::StringT<c>& s))                                                  \
    STREAMS_SLOT(c PeekChar())                                                                               \
    STREAMS_SLOT(bool Match(c ch))                                                                           \
    STREAMS_SLOT(bool Match(bool (*predicate)(c)))                                                           \
    STREAMS_SLOT(bool Match(const c* s))                                                                     \
    STREAMS_SLOT(bool Match(const Textura::LightStringT<c>& s))                                              \
    STREAMS_SLOT(bool Match(const Textura::StringT<c>& s))                                                   \
    STREAMS_SLOT(bool MatchFollowedBy(const Textura::LightStringT<c>& s, bool (*predicate)(c)))              \
    STREAMS_SLOT(bool MatchFollowedBy(const Textura::StringT<c>& s, bool (*predicate)(c)))                   \
    STREAMS_SLOT(bool MatchIC(c ch))                                                                         \
    STREAMS_SLOT(bool MatchIC(const c* s))                                                                   \
    STREAMS_SLOT(bool MatchIC(const Textura::LightStringT<c>& s))                                            \
    STREAMS_SLOT(bool MatchIC(const Textura::StringT<c>& s))                                                 \
    STREAMS_SLOT(bool MatchFollowedByIC(const Textura::LightStringT<c>& s, bool (*predicate)(c)))            \
    STREAMS_SLOT(bool MatchFollowedByIC(const Textura::StringT<c>& s, bool (*predicate)(c)))                 \
    STREAMS_SLOT(bool ReadQuoted(Textura::StringT<c>& s, c quote, c escape))                                 \
    STREAMS_SLOT(bool IsNextIC(c ch))                                                                        \
    STREAMS_SLOT(bool IsNextIC(const Textura::LightStringT<c>& s))                                           \
    STREAMS_SLOT(bool IsNextIC(const Textura::StringT<c>& s))                                                \
    STREAMS_SLOT(int PosChar32())                                                                            \
    STREAMS_SLOT(long long PosChar64())                                                                      \
    STREAMS_SLOT(void ReadChars(c* chars, int count))                                                        \
    STREAMS_SLOT(int SeekChar32(int offset, SeekDir origin))                                                 \
    STREAMS_SLOT(long long SeekChar64(long long offset, SeekDir origin))                                     \
    STREAMS_SLOT(int SkipWhile(bool (*predicate)(c)))                                                        \
    STREAMS_SLOT(int SkipPast(c ch))                                                                         \
    STREAMS_SLOT(int SkipPast(bool (*predicate)(c)))                                                         \
    STREAMS_SLOT(int SkipWhiteSpace())                                                                       \
    STREAMS_SLOT(int SoftReadChars(c* chars, int count))

// The number slots take no radix, unlike ReadNumber, because width, precision, radix and fill are
// state of the stream, reached through the getters and setters of this same table. The indentation
// has a getter and a step setter but no direct setter: callers move it with Indent and Unindent,
// which should be paired. WriteNumber has no char or bool form, so both promote to int; use
// WriteChar or WriteBool for those. There are 36 slots, GetFillChar and SetFillChar among them
// depending on c.
#define STREAMS_TEXT_WRITE_SLOTS(c)                                                                          \
    STREAMS_SLOT(void WriteEndOfLine())                                                                      \
    STREAMS_SLOT(bool GetNoIndent())                                                                         \
    STREAMS_SLOT(int GetIndent())                                                                            \
    STREAMS_SLOT(int GetIndentStep())                                                                        \
    STREAMS_SLOT(c GetFillChar())                                                                            \
    STREAMS_SLOT(int GetWidth())                                                                             \
    STREAMS_SLOT(int GetPrecision())                                                                         \
    STREAMS_SLOT(int GetRadix())                                                                             \
    STREAMS_SLOT(bool GetShowRadix())                                                                        \
    STREAMS_SLOT(void Indent())                                                                              \
    STREAMS_SLOT(void Unindent())                                                                            \
    STREAMS_SLOT(void WriteChar(c ch))                                                                       \
    STREAMS_SLOT(void WriteBool(bool value))                                                                 \
    STREAMS_SLOT(void WriteNumber(short value))                                                              \
    STREAMS_SLOT(void WriteNumber(unsigned short value))                                                     \
    STREAMS_SLOT(void WriteNumber(int value))                                                                \
    STREAMS_SLOT(void WriteNumber(unsigned int value))                                                       \
    STREAMS_SLOT(void WriteNumber(long long value))                                                          \
    STREAMS_SLOT(void WriteNumber(unsigned long long value))                                                 \
    STREAMS_SLOT(void WriteNumber(unsigned long value))                                                      \
    STREAMS_SLOT(void WriteNumber(float value))                                                              \
    STREAMS_SLOT(void WriteNumber(double value))                                                             \
    STREAMS_SLOT(void WriteString(const c* s))                                                               \
    STREAMS_SLOT(void WriteString(const c* s, int length))                                                   \
    STREAMS_SLOT(void WriteString(const Textura::LightStringT<c>& s))                                        \
    STREAMS_SLOT(void WriteString(const Textura::StringT<c>& s))                                             \
    STREAMS_SLOT(void PutChar(c ch))                                                                         \
    STREAMS_SLOT(void WriteChars(const c* src, int srcLen))                                                  \
    STREAMS_SLOT(void WriteRepeated(c ch, int count))                                                        \
    STREAMS_SLOT(bool SetNoIndent(bool value))                                                               \
    STREAMS_SLOT(int SetIndentStep(int value))                                                               \
    STREAMS_SLOT(c SetFillChar(c ch))                                                                        \
    STREAMS_SLOT(int SetWidth(int value))                                                                    \
    STREAMS_SLOT(int SetPrecision(int value))                                                                \
    STREAMS_SLOT(int SetRadix(int value))                                                                    \
    STREAMS_SLOT(bool SetShowRadix(bool value))

// The named operations the index engine calls on text streams, members of every text
// interface and of every stream class alike (over the slots, not slots themselves, so
// that no table changes):
//   MatchChar(ch)      the character consumed when it is next; false, and nothing
//                      moved, otherwise and at the end (Match of one character)
//   SkipIf(predicate)  so for one character of the class
//   PutCharRaw(ch)     one character straight to the core: an LF stays a bare LF, and
//                      an indentation waiting for the next write keeps waiting
//   WriteIndent()      the indentation (GetIndent() spaces) now, unless switched off
#define STREAMS_TEXT_READ_NAMED_OPERATIONS(c)                                                                \
    bool MatchChar(c ch)                                                                                     \
    {                                                                                                        \
        return this->Match(ch);                                                                              \
    }                                                                                                        \
    bool SkipIf(bool (*predicate)(c))                                                                        \
    {                                                                                                        \
        return this->Match(predicate);                                                                       \
    }
// Both operations are built on WriteRepeated, so they depend on that slot passing characters
// through without line-end or indentation handling; a change there changes them too. With
// GetIndent() at 4, WriteIndent asks for four spaces; at 0 it still makes the call, with a count
// of 0. The cast c(' ') gives the space the width of the stream. Unlike the slot macros, the two
// named-operation macros are not undefined at the end of this header, so other headers can expand
// them in their own classes.
#define STREAMS_TEXT_WRITE_NAMED_OPERATIONS(c)                                                               \
    void PutCharRaw(c ch)                                                                                    \
    {                                                                                                        \
        this->WriteRepeated(ch, 1);                                                                          \
    }                                                                                                        \
    void WriteIndent()                                                                                       \
    {                                                                                                        \
        if (!this->GetNoIndent())                                                                            \
            this->WriteRepeated(c(' '), this->GetIndent());                                                  \
    }

// ---- byte interfaces ------------------------------------------------------------------

// Over a thunk: the layers. Over null_t (below): the abstract interface.
template <class Base>
class ReadStreamT : public ReadStreamImpl<StreamBaseImpl<Base>>
{};
// This is the same stack as for reading with the write layer on top. StreamBaseImpl sits directly
// over the thunk, so the write layer can use the position and seek members of its base.
template <class Base>
class WriteStreamT : public WriteStreamImpl<StreamBaseImpl<Base>>
{};
// One chain carries both directions over a single StreamBaseImpl. Deriving from ReadStreamT and
// WriteStreamT instead would bring in that base, and the thunk below it, twice, and calls such as
// Seek32 would become ambiguous.
template <class Base>
class ReadWriteStreamT : public WriteStreamImpl<ReadStreamImpl<StreamBaseImpl<Base>>>
{};

// clang-format off
// The byte slots, in table order, of the reading, the writing or both: one order for
// every interface, the slots of the other direction left out.
#define STREAMS_BYTE_SLOTS(withRead, withWrite)                                                              \
    STREAMS_SLOT(bool AtEnd())                                                                               \
    withWrite(STREAMS_SLOT(void Flush()))                                                                    \
    STREAMS_SLOT(int Pos32())                                                                                \
    STREAMS_SLOT(long long Pos64())                                                                          \
    withRead(STREAMS_SLOT(void Read(void* buffer, int count)))                                               \
    STREAMS_SLOT(int Seek32(int offset, SeekDir origin))                                                     \
    STREAMS_SLOT(long long Seek64(long long offset, SeekDir origin))                                         \
    withRead(STREAMS_SLOT(int SoftRead(void* buffer, int count)))                                            \
    withWrite(STREAMS_SLOT(int SoftWrite(const void* buffer, int count)))                                    \
    withWrite(STREAMS_SLOT(void Write(const void* buffer, int count)))

// STREAMS_BYTE_SLOTS receives this macro or the next by name and applies it to each slot that
// belongs to one direction. With (STREAMS_WITH, STREAMS_WITHOUT) the Read and SoftRead lines stay
// while Flush, SoftWrite and Write vanish. The commas inside a slot's parameter list are protected
// by its parentheses, so a whole declaration counts as one argument.
#define STREAMS_WITH(x) x
// The argument is dropped whole, including the semicolon that STREAMS_SLOT would add, so nothing
// is left in the class body and no table entry is reserved for the missing direction.
#define STREAMS_WITHOUT(x)
// clang-format on

template <>
class ReadStreamT<null_t> : public IUnknown
{
public:
    // This expands to seven slots after the three of IUnknown: AtEnd is slot 3, Pos32 is 4 and
    // SoftRead, the last, is 9. The slots are pure, so a layer whose signature differs from one of
    // them overrides nothing, and the class built from it stays abstract and cannot be created;
    // the mismatch shows up as a compile error.
    STREAMS_BYTE_SLOTS(STREAMS_WITH, STREAMS_WITHOUT)

protected:
    // The destructor is protected, so `delete` on an interface pointer does not compile and the
    // object's life is governed by AddRef and Release. It is also not virtual: a virtual one would
    // put entries into the table that callers do not expect.
    ~ReadStreamT() = default;
};

// A full specialisation replaces the general template entirely, so no write layer is among the
// bases here. It has to be declared before anything instantiates WriteStreamT<null_t>, which is
// why it comes ahead of the aliases and traits further down.
template <>
class WriteStreamT<null_t> : public IUnknown
{
public:
    // Eight slots follow IUnknown, 3 to 10. Flush comes second, so Pos32 is slot 5 here but slot 4
    // in the read interface. A pointer to one interface must therefore never be reinterpreted as
    // another; the object has to hand out the right part through QueryInterface.
    STREAMS_BYTE_SLOTS(STREAMS_WITHOUT, STREAMS_WITH)

protected:
    // Protected for the same reason as in the read interface: only a derived class may end the
    // object, not the holder of an interface pointer.
    ~WriteStreamT() = default;
};

// This interface is no base or derived class of the one-way interfaces, so its pointer does not
// convert to IReadStream* or IWriteStream* implicitly, although it offers all of their operations.
template <>
class ReadWriteStreamT<null_t> : public IUnknown
{
public:
    // Both directions are kept, which makes ten slots, 3 to 12. Read lands between Pos64 and
    // Seek32, at slot 7, so the table is not the read table with the write slots appended.
    STREAMS_BYTE_SLOTS(STREAMS_WITH, STREAMS_WITH)

protected:
    // Non-virtual, so the table ends with Write at slot 12.
    ~ReadWriteStreamT() = default;
};

// ---- binary interfaces ----------------------------------------------------------------

// The read-write chain writes first: its read layers come last, as in the tables of
// slot owners.
template <class Base>
class BinaryReadStreamT : public BinaryReadStreamImpl<ReadStreamImpl<StreamBaseImpl<Base>>>
{};
// The binary layer lies over the byte write layer because its values finally go out as bytes; the
// byte members stay reachable in the same object without a cast.
template <class Base>
class BinaryWriteStreamT : public BinaryWriteStreamImpl<WriteStreamImpl<StreamBaseImpl<Base>>>
{};
// Here the reading layers lie outside the writing ones, the reverse of ReadWriteStreamT above.
// Each layer still appears once over one StreamBaseImpl, so both directions work on the same core
// and the same position.
template <class Base>
class BinaryReadWriteStreamT
    : public BinaryReadStreamImpl<
          ReadStreamImpl<BinaryWriteStreamImpl<WriteStreamImpl<StreamBaseImpl<Base>>>>>
{};

// IUnknown is the first base, which keeps the table pointer at the start of the object as COM
// callers need. The second base is given the class being defined, which is still incomplete at
// that point: it may use members of T inside its function bodies but not in its own class-level
// declarations.
template <>
class BinaryReadStreamT<null_t> : public IUnknown, public BinaryReadStreamBaseImpl<BinaryReadStreamT<null_t>>
{
public:
    // The byte slots come first and in the same order as in IReadStream, so slots 3 to 9 match
    // that table. The binary slots then begin at 10 with ReadValue and end at 44, which makes 45
    // in all.
    STREAMS_BYTE_SLOTS(STREAMS_WITH, STREAMS_WITHOUT)
    STREAMS_BINARY_READ_SLOTS

protected:
    // Being protected also keeps an abstract interface from being used as a local variable or a
    // member by value.
    ~BinaryReadStreamT() = default;
};

// The operators are attached through the write-side empty base only, so an insertion is available
// on this interface while an extraction does not compile.
template <>
class BinaryWriteStreamT<null_t> : public IUnknown,
                                   public BinaryWriteStreamBaseImpl<BinaryWriteStreamT<null_t>>
{
public:
    // Slots 3 to 10 match IWriteStream; the 46 binary slots follow at 11 to 56. Adding a byte slot
    // would move all of these, and those of the other writing interfaces as well.
    STREAMS_BYTE_SLOTS(STREAMS_WITHOUT, STREAMS_WITH)
    STREAMS_BINARY_WRITE_SLOTS

protected:
    // Release is the only way for a holder to give up this interface; the destructor is left to
    // the implementing class.
    ~BinaryWriteStreamT() = default;
};

// Both empty bases are named with this interface as T, so extraction and insertion each find the
// read-write type and can be mixed on one pointer. The two bases are different types, which lets
// both be empty without a conflict.
template <>
class BinaryReadWriteStreamT<null_t> : public IUnknown,
                                       public BinaryReadStreamBaseImpl<BinaryReadWriteStreamT<null_t>>,
                                       public BinaryWriteStreamBaseImpl<BinaryReadWriteStreamT<null_t>>
{
public:
    // The order of the three groups fixes the layout: bytes in slots 3 to 12, binary reading in 13
    // to 47, binary writing in 48 to 93. ReadValue thus begins at 13 here against 10 in the
    // read-only table. Swapping the last two macros would still compile but would move every
    // binary slot.
    STREAMS_BYTE_SLOTS(STREAMS_WITH, STREAMS_WITH)
    STREAMS_BINARY_READ_SLOTS
    STREAMS_BINARY_WRITE_SLOTS

protected:
    // Defaulted and non-virtual, so the table keeps exactly the 94 slots counted above.
    ~BinaryReadWriteStreamT() = default;
};

// ---- text interfaces ------------------------------------------------------------------

template <class c, class Base = null_t>
class TextReadStreamT
    : public TextReadStreamImpl<c, TextStreamBaseImpl<c, ReadStreamImpl<StreamBaseImpl<Base>>>>
{};
// The default for Base makes TextWriteStreamT<char> mean the abstract interface; a chain must name
// its thunk as second argument. The default belongs to this primary template only and applies to
// the partial specialisation below as well.
template <class c, class Base = null_t>
class TextWriteStreamT
    : public TextWriteStreamImpl<c, TextStreamBaseImpl<c, WriteStreamImpl<StreamBaseImpl<Base>>>>
{};
// The text write layer is outermost and the text read layer lies beneath it, over a single
// TextStreamBaseImpl and a single pair of byte layers. Whatever the text base provides is thereby
// shared by both directions, and calls to it are not ambiguous. This order differs from the binary
// read-write chain, where reading is outermost.
template <class c, class Base = null_t>
class TextReadWriteStreamT
    : public TextWriteStreamImpl<
          c,
          TextReadStreamImpl<c, TextStreamBaseImpl<c, WriteStreamImpl<ReadStreamImpl<StreamBaseImpl<Base>>>>>>
{};

// This partial specialisation fixes only Base, so one definition yields the abstract interface for
// each character width. A chain over any other Base does not match it and uses the layered
// template above.
template <class c>
class TextReadStreamT<c, null_t> : public IUnknown
{
public:
    using CharType = c;

    // A text slot numbered k in the macros is table slot 10 + k here: ReadChar (k = 0) is 10, the
    // first ReadPastIC (k = 18) is 28, and the first ReadUntilIC (k = 20) is 30. With 58 text
    // slots the table ends at 67. The named operations come last but add nothing to it, as they
    // are not virtual; each makes one virtual call to Match.
    STREAMS_BYTE_SLOTS(STREAMS_WITH, STREAMS_WITHOUT)
    STREAMS_TEXT_READ_SLOTS_1(c)
    STREAMS_TEXT_READ_PAST_IC_SLOTS(c)
    STREAMS_TEXT_READ_SLOTS_2(c)
    STREAMS_TEXT_READ_NAMED_OPERATIONS(c)

protected:
    // The non-virtual destructor matters here too: the table must end with SoftReadChars.
    ~TextReadStreamT() = default;
};

// The writing interface has no operation that reads back what was written; AtEnd, the positions
// and the seeks are the only members it shares with the text reader.
template <class c>
class TextWriteStreamT<c, null_t> : public IUnknown
{
public:
    using CharType = c;

    // The 36 text slots follow the eight byte slots and fill 11 to 46. The two named operations
    // call WriteRepeated, GetNoIndent and GetIndent through the table, so an implementation gets
    // them without defining anything more.
    STREAMS_BYTE_SLOTS(STREAMS_WITHOUT, STREAMS_WITH)
    STREAMS_TEXT_WRITE_SLOTS(c)
    STREAMS_TEXT_WRITE_NAMED_OPERATIONS(c)

protected:
    // Protected, so the formatting state behind the interface cannot be destroyed by a caller who
    // merely formats with it.
    ~TextWriteStreamT() = default;
};

// The read-write text interface has no ReadPastIC.
template <class c>
class TextReadWriteStreamT<c, null_t> : public IUnknown
{
public:
    using CharType = c;

    // Leaving out ReadPastIC closes the gap instead of keeping two empty slots: ReadChar is at 13,
    // the first ReadUntilIC at 13 + 18 = 31 and not 33, and the writing group starts at 13 + 56 =
    // 69 with WriteEndOfLine. The table ends at 104. The k numbers given with the slot macros
    // therefore hold for the read-only interface; past k = 19, subtract 2 here.
    STREAMS_BYTE_SLOTS(STREAMS_WITH, STREAMS_WITH)
    STREAMS_TEXT_READ_SLOTS_1(c)
    STREAMS_TEXT_READ_SLOTS_2(c)
    STREAMS_TEXT_WRITE_SLOTS(c)
    STREAMS_TEXT_READ_NAMED_OPERATIONS(c)
    STREAMS_TEXT_WRITE_NAMED_OPERATIONS(c)

protected:
    // Non-virtual like the others, which leaves the table at 105 slots for both widths.
    ~TextReadWriteStreamT() = default;
};

#undef STREAMS_WITH
#undef STREAMS_WITHOUT
#undef STREAMS_BYTE_SLOTS
#undef STREAMS_TEXT_WRITE_SLOTS
#undef STREAMS_TEXT_READ_SLOTS_2
#undef STREAMS_TEXT_READ_PAST_IC_SLOTS
#undef STREAMS_TEXT_READ_SLOTS_1
#undef STREAMS_BINARY_WRITE_SLOTS
#undef STREAMS_BINARY_READ_SLOTS
#undef STREAMS_IUNKNOWN_SLOTS
#undef STREAMS_SLOT

using IReadStream = ReadStreamT<null_t>;
using IWriteStream = WriteStreamT<null_t>;
using IReadWriteStream = ReadWriteStreamT<null_t>;
using IBinaryReadStream = BinaryReadStreamT<null_t>;
using IBinaryWriteStream = BinaryWriteStreamT<null_t>;
using IBinaryReadWriteStream = BinaryReadWriteStreamT<null_t>;

using IReadStreamPtr = Holdwell::CoPtr<IReadStream>;
using IWriteStreamPtr = Holdwell::CoPtr<IWriteStream>;
using IReadWriteStreamPtr = Holdwell::CoPtr<IReadWriteStream>;
using IBinaryReadStreamPtr = Holdwell::CoPtr<IBinaryReadStream>;
using IBinaryWriteStreamPtr = Holdwell::CoPtr<IBinaryWriteStream>;
using IBinaryReadWriteStreamPtr = Holdwell::CoPtr<IBinaryReadWriteStream>;

// The narrow (A) and wide (W) forms of a text template T<c> as Name A and Name W,
// with their pointers Name APtr and Name WPtr. Kept defined: Streams_Identities.h
// names the text stream classes' widths with it.
#define STREAMS_TEXT_WIDTHS(Name, T)                                                                         \
    using Name##A = T<char>;                                                                                 \
    using Name##W = T<char16_t>;                                                                             \
    using Name##APtr = Holdwell::CoPtr<Name##A>;                                                             \
    using Name##WPtr = Holdwell::CoPtr<Name##W>;

// The first line yields ITextReadStreamA for char, ITextReadStreamW for char16_t, and the pointers
// ITextReadStreamAPtr and ITextReadStreamWPtr. T is used with the character type alone, so the
// default null_t makes each name an abstract interface. These are aliases and not new types, so a
// specialisation for TextReadStreamT<char> also applies to ITextReadStreamA.
STREAMS_TEXT_WIDTHS(ITextReadStream, TextReadStreamT)
STREAMS_TEXT_WIDTHS(ITextWriteStream, TextWriteStreamT)
STREAMS_TEXT_WIDTHS(ITextReadWriteStream, TextReadWriteStreamT)

// For an abstract interface I: the same interface template over another base, and
// the thunk family its implementation chains use (Streams_Objects.h).
template <class I>
struct InterfaceTraits;

// An abstract interface is a finished type from which its template cannot be named directly, so
// Over records the way back: InterfaceTraits<IReadStream>::Over<Thunk> is ReadStreamT<Thunk>, the
// layered chain. The primary template is declared but never defined, so asking for the traits of a
// type that is not registered here fails to compile.
#define STREAMS_INTERFACE_TRAITS(I, tmpl, isText)                                                            \
    template <>                                                                                              \
    struct InterfaceTraits<I>                                                                                \
    {                                                                                                        \
        template <class Base>                                                                                \
        using Over = tmpl<Base>;                                                                             \
        static constexpr bool kText = isText;                                                                \
    };

// Each byte or binary interface needs its own entry, and the template must be the one its alias
// was made from. A wrong pairing would compile here and only surface where a chain is built, as
// slots left pure. A new interface of this kind has to be added to this list before a stream class
// can use its traits.
STREAMS_INTERFACE_TRAITS(IReadStream, ReadStreamT, false)
STREAMS_INTERFACE_TRAITS(IWriteStream, WriteStreamT, false)
STREAMS_INTERFACE_TRAITS(IReadWriteStream, ReadWriteStreamT, false)
STREAMS_INTERFACE_TRAITS(IBinaryReadStream, BinaryReadStreamT, false)
STREAMS_INTERFACE_TRAITS(IBinaryWriteStream, BinaryWriteStreamT, false)
STREAMS_INTERFACE_TRAITS(IBinaryReadWriteStream, BinaryReadWriteStreamT, false)
#undef STREAMS_INTERFACE_TRAITS

template <template <class, class> class Tmpl, class c>
struct TextInterfaceTraits
{
    // Only the base is exchanged and c stays bound: for TextReadStreamT<char>, Over<Thunk> is
    // TextReadStreamT<char, Thunk>. Over thus has a single parameter, as in the other traits, and
    // generic code can write Over<Base> without knowing whether the interface has a character
    // type.
    template <class Base>
    using Over = Tmpl<c, Base>;
    // A compile-time constant under the same name as in the other traits, so that code building a
    // chain can choose by it during compilation.
    static constexpr bool kText = true;
};
// TextReadStreamT<c> here stands for TextReadStreamT<c, null_t>, so the match covers the abstract
// interface of either width and not a chain over a thunk. The members come by inheritance from
// TextInterfaceTraits. The macro used above could not do this, as it writes full specialisations
// and has no place for the parameter c.
template <class c>
struct InterfaceTraits<TextReadStreamT<c>> : TextInterfaceTraits<TextReadStreamT, c>
{};
// Tmpl is passed as a template with two parameters and no arguments, which is what lets Over
// supply its own Base later.
template <class c>
struct InterfaceTraits<TextWriteStreamT<c>> : TextInterfaceTraits<TextWriteStreamT, c>
{};
// The read-write interface needs this entry of its own: it derives from neither one-way interface,
// and a specialisation would not be found through a base class in any case. Its Over gives the
// chain with one shared text base, not two separate chains.
template <class c>
struct InterfaceTraits<TextReadWriteStreamT<c>> : TextInterfaceTraits<TextReadWriteStreamT, c>
{};

} // namespace Streams
