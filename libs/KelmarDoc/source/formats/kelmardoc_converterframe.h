// What the two format converters share: the target file with its byte order mark,
// the bracket of the begin and end events, and the forwarding of reader errors.
#pragma once

#include <Faulter_Errors.h>
#include <Lexmoor_Reader.h>
#include <Streams_FileTypedStreams.h>
#include <Textura_String.h>
#include <markwell_xmlencoding.h>

namespace KelmarDoc {
namespace Private {

// Creates the target anew (replacing a file of the name; others may read it
// meanwhile), writes the byte order mark of the encoding and runs the conversion
// for that encoding. The file closes when the conversion returns or raises.
template <class ToUnicode, class ToUTF8>
bool ConvertToFile(const Textura::StringT<char16_t>& target, Markwell::XMLEncoding encoding, const char* file,
                   const ToUnicode& toUnicode, const ToUTF8& toUTF8)
{
    if (encoding == Markwell::XMLUTF16) {
        const Holdwell::CoPtr<Streams::FileTextWriteStreamT<char16_t>> out =
            Streams::FileTextWriteStreamT<char16_t>::Create(target, Streams::amRead | Streams::amWrite,
                                                            Streams::crCreateAlways, Streams::smShareRead,
                                                            true);
        out->WriteChar(u'\xFEFF');
        return toUnicode(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(out));
    }
    if (encoding != Markwell::XMLUTF8)
        Faulter::ThrowAssertException("encoding == XMLUTF8", file, __LINE__);
    const Holdwell::CoPtr<Streams::FileTextWriteStreamT<char>> out =
        Streams::FileTextWriteStreamT<char>::Create(target, Streams::amRead | Streams::amWrite,
                                                    Streams::crCreateAlways, Streams::smShareRead, true);
    out->Write("\xEF\xBB\xBF", 3);
    return toUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(out));
}

// OnBegin before the conversion, OnEnd after it, also when it raises; the error
// then passes on.
template <class Sender, class Event, class Body>
bool BracketConversion(Sender* sender, const Event& onBegin, const Event& onEnd, const Body& body)
{
    if (!onBegin.IsEmpty())
        onBegin(sender);
    bool result = false;
    try {
        result = body();
    } catch (...) {
        if (!onEnd.IsEmpty())
            onEnd(sender);
        throw;
    }
    if (!onEnd.IsEmpty())
        onEnd(sender);
    return result;
}

// The reader's error as wide text to the converter's handler, when one is set.
template <class Event>
void ForwardReaderError(const Event& onError, Lexmoor::ReaderBase* reader, int line, int position,
                        const Lexmoor::ReaderBase::InfoPtr& error)
{
    if (onError.IsEmpty())
        return;
    const Textura::StringT<char> message(error ? error->GetMessage() : "");
    onError(reader, line, position, Textura::StringT<char16_t>(message));
}

} // namespace Private
} // namespace KelmarDoc
