#include "kelmardoc_converterframe.h"

#include <kelmardoc_xml2xml.h>

namespace KelmarDoc {

namespace {

const char kFile[] = "kelmardoc_xml2xml";

} // namespace

XML2XML::XML2XML(bool threadSafe) : Loomer::MTRefObject(threadSafe), m_pWriter(new XMLDocWriter(threadSafe))
{}

XML2XML::~XML2XML() = default;

bool XML2XML::Convert(const String& sourceFileName, DefinitionSetPtrC definitions,
                      const String& targetFileName, Markwell::XMLEncoding encoding)
{
    m_strSourceFileName = sourceFileName;
    m_strTargetFileName = targetFileName;
    return Private::ConvertToFile(
        targetFileName, encoding, kFile,
        [&](const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& target) {
            return PerformConvertToUnicode(definitions, target);
        },
        [&](const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& target) {
            return PerformConvertToUTF8(definitions, target);
        });
}

bool XML2XML::ConvertToUTF8(const String& sourceFileName, DefinitionSetPtrC definitions,
                            Holdwell::CoPtr<Streams::TextWriteStreamT<char>> target)
{
    m_strSourceFileName = sourceFileName;
    m_strTargetFileName.Empty();
    return PerformConvertToUTF8(definitions, target);
}

bool XML2XML::ConvertToUnicode(const String& sourceFileName, DefinitionSetPtrC definitions,
                               Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> target)
{
    m_strSourceFileName = sourceFileName;
    m_strTargetFileName.Empty();
    return PerformConvertToUnicode(definitions, target);
}

bool XML2XML::PerformConvertToUTF8(DefinitionSetPtrC definitions,
                                   Holdwell::CoPtr<Streams::TextWriteStreamT<char>> target)
{
    return Perform_(definitions, [&](XMLDocWriter& writer) { writer.BeginWriteUTF8(target, true); });
}

bool XML2XML::PerformConvertToUnicode(DefinitionSetPtrC definitions,
                                      Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> target)
{
    return Perform_(definitions, [&](XMLDocWriter& writer) { writer.BeginWriteUTF16(target, true); });
}

template <class Begin>
bool XML2XML::Perform_(const DefinitionSetPtrC& definitions, const Begin& begin)
{
    return Private::BracketConversion(this, OnBegin, OnEnd, [&] {
        const Holdwell::AutoPtr<XMLDocReader> reader(new XMLDocReader(false));
        reader->SetWorkWithPoolAllowed(false);
        reader->OnError.Bind<XML2XML, &XML2XML::XMLDocReader_OnError>(this);
        reader->OnProgress.Bind<XML2XML, &XML2XML::XMLDocReader_OnProgress>(this);
        reader->OnGotDocument.Bind<XML2XML, &XML2XML::XMLDocReader_OnGotDocument>(this);
        reader->m_bThrowErrors = m_bRaiseErrors;
        m_pWriter->m_strTitle = m_strTargetFileName;
        m_pWriter->m_strGenerator = m_strGenerator;
        m_pWriter->m_strSourceDocument = m_strSourceFileName;
        begin(*m_pWriter);
        bool result = false;
        try {
            result = reader->ReadFromURL(m_strSourceFileName, definitions);
        } catch (...) {
            m_pWriter->EndWrite();
            throw;
        }
        m_pWriter->EndWrite();
        return result;
    });
}

void XML2XML::XMLDocReader_OnError(Lexmoor::ReaderBase* reader, int line, int position,
                                   const Lexmoor::ReaderBase::InfoPtr& error)
{
    Private::ForwardReaderError(OnError, reader, line, position, error);
}

void XML2XML::XMLDocReader_OnProgress(Lexmoor::ReaderBase*, long long position, long long minimum,
                                      long long maximum)
{
    if (!OnProgress.IsEmpty())
        OnProgress(this, position, minimum, maximum);
}

void XML2XML::XMLDocReader_OnGotDocument(const IDocReader*, const DocumentPtr& document)
{
    m_pWriter->WriteContent(DocumentPtrC(document), false);
}

} // namespace KelmarDoc
