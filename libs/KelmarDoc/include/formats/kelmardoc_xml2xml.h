// The converter of a document XML file into a document XML file (UTF-8 or UTF-16):
// the documents that the XML document reader hands over as valid are written again,
// in the order read, into one document set with renewed content information (the
// target as title, the generator, the source; each left out when empty). The read
// ends at the first invalid document. Documents are made in memory; the reader works
// without a document pool.
//
// A conversion answers the reader's result. Errors go to OnError (dropped without a
// handler); OnBegin and OnEnd come in pairs, also when a conversion ends with an
// exception, which then passes to the caller.
#pragma once

#include <kelmardoc_xmldocreader.h>
#include <kelmardoc_xmldocwriter.h>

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

class XML2XML : public Loomer::MTRefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;
    using ErrorEvent = vosk::ClosureT<void(Lexmoor::ReaderBase*, int, int, const String&)>;

    explicit XML2XML(bool threadSafe = false);
    ~XML2XML() override;

    // File to file, with the byte order mark; a target that cannot be created raises
    // before anything is written. An encoding other than the two fails
    // "encoding == XMLUTF8".
    bool Convert(const String& sourceFileName, DefinitionSetPtrC definitions, const String& targetFileName,
                 Markwell::XMLEncoding encoding);
    // To a stream, without byte order mark and without target name.
    bool ConvertToUTF8(const String& sourceFileName, DefinitionSetPtrC definitions,
                       Holdwell::CoPtr<Streams::TextWriteStreamT<char>> target);
    bool ConvertToUnicode(const String& sourceFileName, DefinitionSetPtrC definitions,
                          Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> target);
    bool PerformConvertToUTF8(DefinitionSetPtrC definitions,
                              Holdwell::CoPtr<Streams::TextWriteStreamT<char>> target);
    bool PerformConvertToUnicode(DefinitionSetPtrC definitions,
                                 Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> target);

    void XMLDocReader_OnError(Lexmoor::ReaderBase* reader, int line, int position,
                              const Lexmoor::ReaderBase::InfoPtr& error);
    void XMLDocReader_OnProgress(Lexmoor::ReaderBase* reader, long long position, long long minimum,
                                 long long maximum);
    void XMLDocReader_OnGotDocument(const IDocReader* sender, const DocumentPtr& document);

    String m_strSourceFileName;
    String m_strTargetFileName;
    String m_strGenerator;
    bool m_bRaiseErrors = true;
    vosk::ClosureT<void(XML2XML*)> OnBegin;
    vosk::ClosureT<void(XML2XML*)> OnEnd;
    ErrorEvent OnError;
    vosk::ClosureT<void(XML2XML*, long long, long long, long long)> OnProgress;

private:
    template <class Begin>
    bool Perform_(const DefinitionSetPtrC& definitions, const Begin& begin);

    Holdwell::AutoPtr<XMLDocWriter> m_pWriter;
};

} // namespace KelmarDoc
