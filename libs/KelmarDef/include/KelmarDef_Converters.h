// Converters of definition files into the XML definition format, for tools:
// DEF2XML reads a file of the older line format, XML2XML re-encodes an XML
// definition as UTF-8 or UTF-16. Each conversion builds its own definition set,
// reader and writer, and hands their events on to the converter's.
//
// A conversion into a file writes a temporary file beside the target (created
// exclusively) and renames it over the target only when the conversion has ended;
// XML2XML only when its read succeeded. A conversion that fails leaves the target as
// it was, and a target that existed keeps its permissions. Files begin with the
// byte-order mark (EF BB BF, FF FE) and the XML declaration; the stream variants
// write neither mark nor source document.
#pragma once

#include <KelmarDef_DefinitionSet.h>

#include <Holdwell_AutoPtr.h>
#include <Lexmoor_Reader.h>
#include <Loomer_MTRefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <markwell_xmlencoding.h>
#include <markwell_xmlwriter2.h>
#include <vosk_Closures.h>

namespace KelmarDef {

// The events both converters offer; an event that is not set is skipped.
template <class Converter>
struct DefConverterEvents
{
    using String = Textura::StringT<char16_t>;

    // First and last step of every conversion; OnEnd also when it fails after OnBegin.
    vosk::ClosureT<void(Converter*)> OnBegin;
    vosk::ClosureT<void(Converter*)> OnEnd;
    vosk::ClosureT<void(Lexmoor::ReaderBase*)> OnReadBegin;
    vosk::ClosureT<void(Lexmoor::ReaderBase*)> OnReadEnd;
    // Line, column and the message.
    vosk::ClosureT<void(Lexmoor::ReaderBase*, int, int, const String&)> OnReadError;
    vosk::ClosureT<void(Lexmoor::ReaderBase*, long long, long long, long long)> OnReadProgress;
    vosk::ClosureT<void(Markwell::XMLWriter2*)> OnWriteBegin;
    vosk::ClosureT<void(Markwell::XMLWriter2*)> OnWriteEnd;
    vosk::ClosureT<void(Markwell::XMLWriter2*, long long, long long, long long)> OnWriteProgress;
};

class DEF2XML;
class XML2XML;
using DEF2XMLPtr = Holdwell::AutoPtr<DEF2XML>;
using XML2XMLPtr = Holdwell::AutoPtr<XML2XML>;

// Made complete with Holdwell::AutoObjectBase (see Create). One conversion at a time.
class DEF2XML : public Loomer::MTRefObject, public DefConverterEvents<DEF2XML>
{
public:
    using String = Textura::StringT<char16_t>;

    // The flag makes the count thread-safe and is handed to the set, reader and
    // writer of each conversion.
    explicit DEF2XML(bool threadSafe);
    ~DEF2XML() override;
    static DEF2XMLPtr Create(bool threadSafe);

    // Set by Convert, emptied by the stream variants; written as the source document.
    String SourceFileName;
    String TargetFileName;
    // Written as the generator when not empty.
    String Generator;
    // The legacy reader's code page and the language of the labels it reads.
    unsigned CodePage = 1;
    unsigned long Language;
    // The reader's throw-on-error; with the error event bound, as here, the legacy
    // reader reads on after every error whatever it is.
    bool ThrowOnError = true;
    // Warnings of the legacy reader, with line, column and text.
    vosk::ClosureT<void(Lexmoor::ReaderBase*, int, int, const String&)> OnReadWarning;

    // The source must exist and is opened before the target is touched; an encoding
    // other than the two raises the assertion "encoding == XMLUTF8".
    void Convert(const String& sourceFileName, const String& targetFileName, Markwell::XMLEncoding encoding);
    void ConvertToUTF8(Streams::ITextReadStreamAPtr source, Streams::ITextWriteStreamAPtr target);
    void ConvertToUnicode(Streams::ITextReadStreamAPtr source, Streams::ITextWriteStreamWPtr target);
    // The conversion proper: whatever the reader reported, the set read is written.
    void PerformConvertToUTF8(Streams::ITextReadStreamAPtr source, Streams::ITextWriteStreamAPtr target);
    void PerformConvertToUnicode(Streams::ITextReadStreamAPtr source, Streams::ITextWriteStreamWPtr target);

    // The relays of the reader's and the writer's events.
    void DefReader_OnBegin(Lexmoor::ReaderBase* reader);
    void DefReader_OnEnd(Lexmoor::ReaderBase* reader);
    void DefReader_OnError(Lexmoor::ReaderBase* reader, int line, int column,
                           const Lexmoor::ReaderBase::InfoPtr& info);
    void DefReader_OnWarning(Lexmoor::ReaderBase* reader, int line, int column, const String& text);
    void DefReader_OnProgress(Lexmoor::ReaderBase* reader, long long position, long long minimum,
                              long long maximum);
    void XMLDefWriter_OnBegin(Markwell::XMLWriter2* writer);
    void XMLDefWriter_OnEnd(Markwell::XMLWriter2* writer);
    void XMLDefWriter_OnProgress(Markwell::XMLWriter2* writer, long long position, long long minimum,
                                 long long maximum);

private:
    template <class Write>
    void Perform_(const Streams::ITextReadStreamAPtr& source, const Write& beginWrite);
};

// Made complete with Holdwell::AutoObjectBase (see Create). One conversion at a time.
class XML2XML : public Loomer::MTRefObject, public DefConverterEvents<XML2XML>
{
public:
    using String = Textura::StringT<char16_t>;

    explicit XML2XML(bool threadSafe);
    ~XML2XML() override;
    static XML2XMLPtr Create(bool threadSafe);

    // A file name or URL that the XML reader opens; written as the source document.
    String SourceFileName;
    // Set by Convert, emptied by the stream variants.
    String TargetFileName;
    String Generator;
    // The XML reader's throw-on-error: on, the read stops at the first error.
    bool ThrowOnError = true;

    // Each returns whether the source was read (and then written); nothing is written
    // after a failed read. An encoding other than the two raises the assertion
    // "encoding == XMLUTF8".
    bool Convert(const String& source, const String& targetFileName, Markwell::XMLEncoding encoding);
    bool ConvertToUTF8(const String& source, Streams::ITextWriteStreamAPtr target);
    bool ConvertToUnicode(const String& source, Streams::ITextWriteStreamWPtr target);
    // The source is SourceFileName.
    bool PerformConvertToUTF8(Streams::ITextWriteStreamAPtr target);
    bool PerformConvertToUnicode(Streams::ITextWriteStreamWPtr target);

    void XMLDefReader_OnBegin(Lexmoor::ReaderBase* reader);
    void XMLDefReader_OnEnd(Lexmoor::ReaderBase* reader);
    void XMLDefReader_OnError(Lexmoor::ReaderBase* reader, int line, int column,
                              const Lexmoor::ReaderBase::InfoPtr& info);
    void XMLDefReader_OnProgress(Lexmoor::ReaderBase* reader, long long position, long long minimum,
                                 long long maximum);
    void XMLDefWriter_OnBegin(Markwell::XMLWriter2* writer);
    void XMLDefWriter_OnEnd(Markwell::XMLWriter2* writer);
    void XMLDefWriter_OnProgress(Markwell::XMLWriter2* writer, long long position, long long minimum,
                                 long long maximum);

private:
    template <class Write>
    bool Perform_(const Write& beginWrite);
};

} // namespace KelmarDef
