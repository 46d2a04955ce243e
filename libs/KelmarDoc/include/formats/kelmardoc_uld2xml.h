// The converter of a ULD file into a document XML file (UTF-8 or UTF-16): every
// document that the ULD reader delivers as valid is written, in the order read,
// into one document set whose content information names the target as title, the
// generator and the source (each left out when empty). Documents are made in
// memory; no session is needed.
//
// A conversion answers false when the reader reported an error. Errors go to
// OnError (dropped without a handler); OnBegin and OnEnd come in pairs, also when a
// conversion ends with an exception, which then passes to the caller. A partly
// written target stays.
#pragma once

#include <kelmardoc_ulddocreader.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <Lexmoor_Reader.h>
#include <Loomer_MTRefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <markwell_xmlencoding.h>
#include <vosk_Closures.h>

namespace KelmarDoc {

class ULD2XML : public Loomer::MTRefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;
    using ErrorEvent = vosk::ClosureT<void(Lexmoor::ReaderBase*, int, int, const String&)>;

    // The flag makes the counts thread-safe and goes to the reader and the document.
    explicit ULD2XML(bool threadSafe = false);
    ~ULD2XML() override;

    // File to file, with the byte order mark; a source that cannot be opened or a
    // target that cannot be created raises before anything is written. An encoding
    // other than the two fails "encoding == XMLUTF8".
    bool Convert(const String& sourceFileName, DefinitionSetPtrC definitions, const String& targetFileName,
                 Markwell::XMLEncoding encoding);
    // Stream to stream, without byte order mark and without file names.
    bool ConvertToUTF8(Holdwell::CoPtr<Streams::TextReadStreamT<char>> source, DefinitionSetPtrC definitions,
                       Holdwell::CoPtr<Streams::TextWriteStreamT<char>> target);
    bool ConvertToUnicode(Holdwell::CoPtr<Streams::TextReadStreamT<char>> source,
                          DefinitionSetPtrC definitions,
                          Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> target);
    bool PerformConvertToUTF8(Holdwell::CoPtr<Streams::TextReadStreamT<char>> source,
                              DefinitionSetPtrC definitions,
                              Holdwell::CoPtr<Streams::TextWriteStreamT<char>> target);
    bool PerformConvertToUnicode(Holdwell::CoPtr<Streams::TextReadStreamT<char>> source,
                                 DefinitionSetPtrC definitions,
                                 Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> target);

    void ULDDocReader_OnError(Lexmoor::ReaderBase* reader, int line, int position,
                              const Lexmoor::ReaderBase::InfoPtr& error);
    void ULDDocReader_OnProgress(Lexmoor::ReaderBase* reader, long long position, long long minimum,
                                 long long maximum);

    String m_strSourceFileName;
    String m_strTargetFileName;
    int m_nCodePage = 1;
    unsigned long m_nLanguage;
    String m_strGenerator;
    bool m_bRaiseErrors = true;
    vosk::ClosureT<void(ULD2XML*)> OnBegin;
    vosk::ClosureT<void(ULD2XML*)> OnEnd;
    ErrorEvent OnError;
    vosk::ClosureT<void(ULD2XML*, long long, long long, long long)> OnProgress;

private:
    template <class Begin>
    bool Perform_(const Holdwell::CoPtr<Streams::TextReadStreamT<char>>& source,
                  const DefinitionSetPtrC& definitions, const Begin& begin);

    const bool m_bThreadSafe;
    bool m_bErrorReported = false;
};

} // namespace KelmarDoc
