#include <kelmardoc_documentinserter.h>
#include <kelmardoc_xmldocwriter.h>

#include <Faulter_Errors.h>
#include <Streams_FileTypedStreams.h>

namespace KelmarDoc {

namespace {

const char kSource[] = "kelmardoc_documentfileinserter";

void Check(bool condition, const char* expression, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(expression, kSource, line);
}

} // namespace

DocumentFileInserter::DocumentFileInserter(const String& fileName, bool envelope, bool threadSafe)
    : Loomer::MTRefObject(threadSafe), m_strFileName(fileName), m_bEnvelope(envelope)
{
    BeginWrite();
}

DocumentFileInserter::~DocumentFileInserter()
{
    try {
        EndWrite();
    } catch (...) {
    }
}

void DocumentFileInserter::BeginWrite()
{
    Check(m_pDocWriter.IsNull(), "m_pDocWriter.IsEmpty()", __LINE__);
    Check(m_pXMLStream.IsNull(), "m_pXMLStream.IsEmpty()", __LINE__);
    // Read and write access, an existing file replaced, others may only read it.
    const auto file =
        Streams::FileTextWriteStreamT<char>::Create(m_strFileName, Streams::amRead | Streams::amWrite,
                                                    Streams::crCreateAlways, Streams::smShareRead, true);
    Holdwell::RefPtr<Markwell::XMLWriteStream> stream(
        new Markwell::XMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(file), false));
    // The writer does not carry its settings over to a stream it is given.
    stream->SetIgnoreIndents(m_bIgnoreIndents);
    Holdwell::AutoPtr<XMLDocWriter> writer(new XMLDocWriter(IsThreadSafe()));
    writer->SetIgnoreIndents(m_bIgnoreIndents);
    if (m_bEnvelope)
        writer->BeginWrite(stream, true);
    m_pXMLStream = stream;
    m_pDocWriter = writer;
}

void DocumentFileInserter::EndWrite()
{
    if (m_pDocWriter.IsNull())
        return;
    // Both go whatever the closing does, and with them the file.
    const Holdwell::AutoPtr<XMLDocWriter> writer = m_pDocWriter;
    const Holdwell::RefPtr<Markwell::XMLWriteStream> stream = m_pXMLStream;
    m_pDocWriter = Holdwell::AutoPtr<XMLDocWriter>();
    m_pXMLStream = Holdwell::RefPtr<Markwell::XMLWriteStream>();
    if (m_bEnvelope)
        writer->EndWrite();
}

Holdwell::RefPtr<Markwell::XMLWriteStream> DocumentFileInserter::GetXMLStream() const
{
    Check(!m_pXMLStream.IsNull(), "!m_pXMLStream.IsEmpty()", __LINE__);
    return m_pXMLStream;
}

void DocumentFileInserter::SetIgnoreIndents(bool value)
{
    if (value == m_bIgnoreIndents)
        return;
    m_bIgnoreIndents = value;
    if (!m_pXMLStream.IsNull())
        m_pXMLStream->SetIgnoreIndents(value);
}

void DocumentFileInserter::Add(PersistentDocumentPtr document, DocumentInfoPtr info)
{
    Check(!document.IsNull(), "!pDoc.IsEmpty()", __LINE__);
    Check(!m_pDocWriter.IsNull(), "!m_pDocWriter.IsEmpty()", __LINE__);
    Check(!m_pXMLStream.IsNull(), "!m_pXMLStream.IsEmpty()", __LINE__);
    const DocumentPtr seen(document);
    bool accept = true;
    OnAcceptDocument(this, seen, accept);
    if (accept) {
        OnBeforeWriteDocument(this, seen);
        String message;
        if (!OnWarning.IsEmpty() && GetInsertWarning(info, message))
            OnWarning(this, message);
        m_pDocWriter->WriteContent(m_pXMLStream, seen, true);
        ++m_nWrittenCount;
        OnAfterWriteDocument(this, seen);
    } else {
        Skip(document->GetKey().GetText());
    }
    OnProgress(this, m_nWrittenCount);
}

void DocumentFileInserter::Alloc(int) {}

void DocumentFileInserter::Reset()
{
    m_nWrittenCount = 0;
}

} // namespace KelmarDoc
