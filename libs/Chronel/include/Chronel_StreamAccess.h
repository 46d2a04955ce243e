// How the text forms reach the text interface of a stream object: the object's
// character type, and its TextReadStreamT or TextWriteStreamT interface (asked for
// by QueryInterface; the concrete stream classes do not derive from the
// interfaces).
#pragma once

#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>

namespace Chronel {
namespace Private {

template <template <class> class S, class C>
C StreamCharOf(const S<C>*);
template <template <class, class> class S, class C, class B>
C StreamCharOf(const S<C, B>*);

// char or char16_t: the character type of a stream class template instance
// (MemTextReadStreamT<char>, TextWriteStreamT<char16_t> ...).
template <class Stream>
using StreamChar = decltype(StreamCharOf(static_cast<const Stream*>(nullptr)));

// The interface I of a stream object the caller holds; a reference is added for
// as long as the pointer lives.
template <class I, class Stream>
Holdwell::CoPtr<I> InterfaceOf(Stream& stream)
{
    return Holdwell::CoPtr<I>(Holdwell::CoPtr<Stream>(&stream, true));
}

template <class Stream>
Holdwell::CoPtr<Streams::TextReadStreamT<StreamChar<Stream>>> TextReaderOf(Stream& stream)
{
    return InterfaceOf<Streams::TextReadStreamT<StreamChar<Stream>>>(stream);
}

template <class Stream>
Holdwell::CoPtr<Streams::TextWriteStreamT<StreamChar<Stream>>> TextWriterOf(Stream& stream)
{
    return InterfaceOf<Streams::TextWriteStreamT<StreamChar<Stream>>>(stream);
}

} // namespace Private
} // namespace Chronel
