#include "kelmardoc_formatsresources.h"

#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_xmldocreader.h>
#include <kelmardoc_xmlrecording.h>

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <KelmarDef_Namespace.h>
#include <Pathwise_Files.h>
#include <Pathwise_Folders.h>
#include <Pathwise_Paths.h>
#include <Squeezel_Compressor.h>
#include <Streams_FileTypedStreams.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace KelmarDoc {

namespace {

const char kFile[] = "kelmardoc_xmldocreader";

bool IsKzip(const Textura::LightStringT<char16_t>& name)
{
    const Textura::StringT<char16_t> ext = Pathwise::GetFileExt(name);
    static const char16_t kKzip[] = u"kzip";
    if (ext.Length() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        char16_t c = ext.c_str()[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kKzip[i])
            return false;
    }
    return true;
}

// The recording of the latest text that a thread read by a recording, with a copy of
// that text: the same bytes read again (a server answers for one stored document again
// and again) are built from it without a parse. The bytes are compared whole, so a
// text changed in the least is parsed anew, and the record depends on nothing but the
// bytes and their encoding. A read takes it for its time, so that a read nested in it
// (from a handler) records into one of its own; a text beyond the limit is recorded
// once and not kept.
//
// The recording's parser hands its context to the thread's spare contexts when it is
// destroyed, so the kept one must go before those when the thread ends: the thread's
// kept recording is first made after a parse on the thread has made them (thread
// objects end in the reverse order of their making), and t_HasKeptRecording, which
// needs no making, tells whether it is there.
struct KeptRecording
{
    std::vector<unsigned char> text;
    Markwell::XMLEncoding encoding{};
    bool valid = false; // the recording is that of `text`
    std::unique_ptr<Private::XMLRecording> recording;
};
thread_local bool t_HasKeptRecording = false;
KeptRecording& ThreadKeptRecording()
{
    thread_local KeptRecording kept;
    return kept;
}
// Every thread that reads keeps one, and a server runs a thread for each connection
// it serves at once: the texts kept are those of small documents.
constexpr std::size_t kKeptTextBytes = std::size_t(1) << 18;

class TakenRecording
{
public:
    TakenRecording()
    {
        if (t_HasKeptRecording) {
            m_Kept = std::move(ThreadKeptRecording());
            ThreadKeptRecording().valid = false;
        }
    }
    // Only a recording that parsed is kept: its parse made the spare contexts.
    ~TakenRecording()
    {
        if (!m_Kept.valid)
            return;
        ThreadKeptRecording() = std::move(m_Kept);
        t_HasKeptRecording = true;
    }
    TakenRecording(const TakenRecording&) = delete;
    TakenRecording& operator=(const TakenRecording&) = delete;

    // The recording of the bytes, made unless kept; null when they do not parse.
    Private::XMLRecording* Of(const void* data, int length, Markwell::XMLEncoding encoding)
    {
        const auto bytes = static_cast<const unsigned char*>(data);
        const std::size_t count = length > 0 ? static_cast<std::size_t>(length) : 0;
        if (m_Kept.valid && m_Kept.encoding == encoding && m_Kept.text.size() == count &&
            (count == 0 || std::memcmp(m_Kept.text.data(), bytes, count) == 0))
            return m_Kept.recording.get();
        std::unique_ptr<Private::XMLRecording>& target = count <= kKeptTextBytes ? m_Kept.recording : m_Once;
        if (count <= kKeptTextBytes)
            m_Kept.valid = false;
        if (!target)
            target = std::make_unique<Private::XMLRecording>();
        if (!target->Record(data, length, encoding))
            return nullptr;
        if (count <= kKeptTextBytes) {
            m_Kept.text.assign(bytes, bytes + count);
            m_Kept.encoding = encoding;
            m_Kept.valid = true;
        }
        return target.get();
    }

private:
    KeptRecording m_Kept;
    std::unique_ptr<Private::XMLRecording> m_Once; // that of a text beyond the limit
};

// The start text of a document in a set and its end text, and the start that the
// text cut out of a set is given, declaring the prefix.
const std::string kStartText = "<kx:Document ";
const std::string kEndText = "</kx:Document>";

const std::string& DeclaringStart()
{
    static const std::string text = [] {
        const Textura::LightStringT<char16_t>& ns = KelmarDef::g_KelmarDefinitionNameSpace;
        std::string uri;
        for (int i = 0; i < ns.Length(); ++i)
            uri += static_cast<char>(ns.c_str()[i]);
        return kStartText + "xmlns:kx=\"" + uri + "\" ";
    }();
    return text;
}

} // namespace

// ---- kzip files --------------------------------------------------------------------------

kzipSourceFile::kzipSourceFile(const Textura::StringT<char16_t>& fileName)
{
    try {
        const auto out = Streams::FileBinaryWriteStream::Create();
        out->SetThrowExceptions(true);
        out->CreateTempFile(Pathwise::GetTempFolder(), Streams::amWrite, Streams::crCreateNew,
                            Streams::smShareRead);
        m_strFileName = out->FileName();
        const auto in = Streams::FileBinaryReadStream::Create(
            fileName, Streams::amRead, Streams::crOpenExisting, Streams::smShareRead, true);
        m_bSucceeded = Squeezel::Compressor().Decompress(Streams::IReadStreamPtr(in),
                                                         Streams::IWriteStreamPtr(out), kMaxDocumentXMLBytes);
        in->Close();
        out->Close();
    } catch (...) {
        // A file that cannot be opened or written is a failed decompression.
        m_bSucceeded = false;
    }
}

kzipSourceFile::~kzipSourceFile()
{
    if (m_strFileName.IsEmpty())
        return;
    Faulter::ExceptionInfoPtr error;
    Pathwise::DeleteFileA(m_strFileName, error);
}

// ---- the reader --------------------------------------------------------------------------

XMLDocReader::XMLDocReader(bool threadSafe) : XMLReaderWrapper(threadSafe)
{
    auto impl = std::make_unique<XMLDocReaderImpl>(this);
    impl->OnGotDocument.Bind<XMLDocReader, &XMLDocReader::ReaderImpl_GotDocument>(this);
    impl->OnGotInvalidDocument.Bind<XMLDocReader, &XMLDocReader::ReaderImpl_GotInvalidDocument>(this);
    impl->OnStartDocument.Bind<XMLDocReader, &XMLDocReader::ReaderImpl_StartDocument>(this);
    impl->OnUnknownAttributes.Bind<XMLDocReader, &XMLDocReader::ReaderImpl_UnknownAttribures>(this);
    m_pImpl = std::move(impl);
}

XMLDocReader::~XMLDocReader() = default;

void XMLDocReader::SetSource(Holdwell::CoPtr<IDocReaderSource> source)
{
    if (source.IsNull())
        Faulter::ThrowAssertException("!pSource.IsEmpty()", kFile, __LINE__);
    m_pSource = source;
    m_pStream = source->GetStream();
    m_Buffer.clear();
}

template <class Parse>
bool XMLDocReader::ReadMany_(const DefinitionSetPtrC& definitions, const Parse& parse)
{
    Impl_()->SetDefinitionSet(definitions);
    Impl_()->SingleDocument = false;
    m_bErrorReported = false;
    m_bInvalidAnnounced = false;
    return parse();
}

template <class Parse>
bool XMLDocReader::ReadSingle_(const DefinitionSetPtrC& definitions, const DocumentPtr& target,
                               const Parse& parse)
{
    if (target.IsNull())
        Faulter::ThrowAssertException("!pTargetDocument.IsEmpty()", kFile, __LINE__);
    XMLDocReaderImpl* impl = Impl_();
    // The target's lock before its update bracket, which takes its broadcasters'.
    const Document::WriteLock lock(target.Get(), kFile, __LINE__);
    target->BeginUpdate();
    bool result = false;
    try {
        impl->SetDefinitionSet(definitions);
        impl->SingleDocument = true;
        impl->SetTargetDocument(target);
        m_bErrorReported = false;
        m_bInvalidAnnounced = false;
        result = parse();
        if (!result && !m_bInvalidAnnounced)
            DoGotInvalidDocument(target);
    } catch (...) {
        impl->SetTargetDocument(DocumentPtr());
        if (!m_bInvalidAnnounced && !OnGotInvalidDocument.IsEmpty())
            OnGotInvalidDocument(this, target);
        target->EndUpdate();
        throw;
    }
    impl->SetTargetDocument(DocumentPtr());
    target->EndUpdate();
    return result;
}

bool XMLDocReader::ReadFromURL_(const Textura::LightStringT<char16_t>& url)
{
    if (!IsKzip(url))
        return XMLReaderBase::ReadFromURL(url);
    const kzipSourceFile source{String(url)};
    if (!source) {
        const String format = KELMARDOC_FORMATS_STRING(Private::IDS_ERR_CANNOT_DECOMPRESS_KZIP_FILE);
        m_bErrorReported = true;
        Lexmoor::ReaderBase::DoError(String::_Format(format.c_str(), String(url).SQuote()), String(url),
                                     false);
        return false;
    }
    return XMLReaderBase::ReadFromURL(source.FileName());
}

bool XMLDocReader::ReadFromURL(const Textura::LightStringT<char16_t>& url, DefinitionSetPtrC definitions)
{
    return ReadMany_(definitions, [&] { return ReadFromURL_(url); });
}

bool XMLDocReader::ReadFromString(const Textura::LightStringT<char16_t>& text, DefinitionSetPtrC definitions)
{
    return ReadMany_(definitions, [&] { return XMLReaderBase::ReadFromString(text); });
}

bool XMLDocReader::ReadFromString(const Textura::LightStringT<char>& text, DefinitionSetPtrC definitions)
{
    return ReadMany_(definitions, [&] { return XMLReaderBase::ReadFromString(text); });
}

bool XMLDocReader::ReadFromBSTR(BSTR text, DefinitionSetPtrC definitions)
{
    return ReadMany_(definitions, [&] { return XMLReaderBase::ReadFromBSTR(text); });
}

bool XMLDocReader::ReadFromByteArray(const vosk::ArrayT<unsigned char>& bytes, DefinitionSetPtrC definitions,
                                     Markwell::XMLEncoding encoding)
{
    return ReadMany_(definitions, [&] { return XMLReaderBase::ReadFromByteArray(bytes, encoding); });
}

bool XMLDocReader::ReadFromByteArray(const void* data, int length, DefinitionSetPtrC definitions,
                                     Markwell::XMLEncoding encoding)
{
    return ReadMany_(definitions, [&] { return XMLReaderBase::ReadFromByteArray(data, length, encoding); });
}

bool XMLDocReader::ReadSingleDocumentFromURL(const Textura::LightStringT<char16_t>& url,
                                             DefinitionSetPtrC definitions, DocumentPtr target)
{
    return ReadSingle_(definitions, target, [&] { return ReadFromURL_(url); });
}

bool XMLDocReader::ReadSingleDocumentFromString(const Textura::LightStringT<char16_t>& text,
                                                DefinitionSetPtrC definitions, DocumentPtr target)
{
    return ReadSingle_(definitions, target, [&] { return XMLReaderBase::ReadFromString(text); });
}

bool XMLDocReader::ReadSingleDocumentFromString(const Textura::LightStringT<char>& text,
                                                DefinitionSetPtrC definitions, DocumentPtr target)
{
    return ReadSingle_(definitions, target, [&] { return XMLReaderBase::ReadFromString(text); });
}

bool XMLDocReader::ReadSingleDocumentFromBSTR(BSTR text, DefinitionSetPtrC definitions, DocumentPtr target)
{
    return ReadSingle_(definitions, target, [&] { return XMLReaderBase::ReadFromBSTR(text); });
}

bool XMLDocReader::ReadSingleDocumentFromByteArray(const vosk::ArrayT<unsigned char>& bytes,
                                                   DefinitionSetPtrC definitions, DocumentPtr target,
                                                   Markwell::XMLEncoding encoding)
{
    return ReadSingleDocumentFromByteArray(bytes.GetData(), bytes.Count(), definitions, target, encoding);
}

bool XMLDocReader::ReadSingleDocumentFromByteArray(const void* data, int length,
                                                   DefinitionSetPtrC definitions, DocumentPtr target,
                                                   Markwell::XMLEncoding encoding)
{
    return ReadSingle_(definitions, target, [&] {
        return ReadRecorded_(data, length, encoding) ||
               XMLReaderBase::ReadFromByteArray(data, length, encoding);
    });
}

bool XMLDocReader::ReadRecorded_(const void* data, int length, Markwell::XMLEncoding encoding)
{
    // Handlers of the read's start, end and progress see them at the parser's places;
    // OnStartDocument would fire twice for a building given up; and a reader that
    // keeps its errors in a list may validate against a schema, which a recording
    // does not.
    if (!OnStartDocument.IsEmpty() || !OnProgress.IsEmpty() || !OnBegin.IsEmpty() || !OnEnd.IsEmpty() ||
        !m_bThrowErrors)
        return false;
    TakenRecording taken;
    Private::XMLRecording* recording = taken.Of(data, length, encoding);
    if (!recording)
        return false;
    ResetErrorInfo();
    DoBegin();
    if (!Impl_()->BuildFromRecording(*recording))
        return false;
    // As the parse ends after the first document: stopped there, which is no error.
    HandleAbort();
    DoEnd();
    return true;
}

// ---- streaming ---------------------------------------------------------------------------

bool XMLDocReader::Fill_()
{
    if (m_pStream->AtEnd())
        return false;
    char chunk[64 * 1024];
    const int count = m_pStream->SoftRead(chunk, static_cast<int>(sizeof(chunk)));
    if (count <= 0)
        return false;
    m_Buffer.append(chunk, static_cast<std::size_t>(count));
    return true;
}

DocumentPtr XMLDocReader::GetNextDocument()
{
    if (m_pStream.IsNull())
        Faulter::ThrowAssertException("!m_pStream.IsEmpty()", kFile, __LINE__);
    for (;;) {
        std::size_t start;
        while ((start = m_Buffer.find(kStartText)) == std::string::npos) {
            // Only the part of the text that may begin a start text is kept.
            if (m_Buffer.size() >= kStartText.size())
                m_Buffer.erase(0, m_Buffer.size() - kStartText.size() + 1);
            if (!Fill_()) {
                m_Buffer.clear();
                return DocumentPtr();
            }
        }
        m_Buffer.erase(0, start + kStartText.size());
        std::size_t searched = 0;
        std::size_t end;
        while ((end = m_Buffer.find(kEndText, searched)) == std::string::npos) {
            searched = m_Buffer.size() >= kEndText.size() ? m_Buffer.size() - kEndText.size() + 1 : 0;
            if (!Fill_()) {
                m_Buffer.clear();
                return DocumentPtr();
            }
        }
        std::string text = DeclaringStart();
        text.append(m_Buffer, 0, end);
        text += kEndText;
        m_Buffer.erase(0, end + kEndText.size());

        const Holdwell::AutoPtr<Session> session = GetSession();
        if (session.IsNull())
            Holdwell::ThrowError_NullData_("KelmarDoc::Session", kFile, __LINE__);
        const DocumentPtr document(session->CreateDocument());
        // An invalid document is announced and passed over: an empty answer means
        // the end of the source and nothing else.
        if (ReadSingleDocumentFromString(
                Textura::LightStringT<char>(text.c_str(), static_cast<int>(text.size())),
                session->GetDefinitionSet(), document))
            return document;
    }
}

// ---- events ------------------------------------------------------------------------------

void XMLDocReader::DoGotDocument(const DocumentPtr& document)
{
    if (!OnGotDocument.IsEmpty())
        OnGotDocument(this, document);
}

void XMLDocReader::DoGotInvalidDocument(const DocumentPtr& document)
{
    m_bInvalidAnnounced = true;
    if (GetErrorCount() == 0 && !m_bErrorReported) {
        m_bErrorReported = true;
        Lexmoor::ReaderBase::DoError(String(u"Document content is corrupted."), String(), false);
    }
    if (!OnGotInvalidDocument.IsEmpty())
        OnGotInvalidDocument(this, document);
}

void XMLDocReader::DoStartDocument_(const DocumentPtr& document)
{
    if (!OnStartDocument.IsEmpty())
        OnStartDocument(this, document);
}

void XMLDocReader::ReaderImpl_GotDocument(XMLDocReaderImpl*, const DocumentPtr& document)
{
    DoGotDocument(document);
}

void XMLDocReader::ReaderImpl_GotInvalidDocument(XMLDocReaderImpl*, const DocumentPtr& document)
{
    // The error that ended the document is on its way: it is the report, and the
    // document is announced once.
    m_bInvalidAnnounced = true;
    if (!OnGotInvalidDocument.IsEmpty())
        OnGotInvalidDocument(this, document);
}

void XMLDocReader::ReaderImpl_StartDocument(XMLDocReaderImpl*, const DocumentPtr& document)
{
    DoStartDocument_(document);
}

void XMLDocReader::ReaderImpl_UnknownAttribures(XMLDocReaderImpl*, const Markwell::XMLView& element,
                                                const Markwell::XMLAttributesPtr& attributes,
                                                const ZEPT::IPropertiesPtrC& unknown)
{
    if (!OnUnknownAttributes.IsEmpty())
        OnUnknownAttributes(this, element, attributes, unknown);
}

} // namespace KelmarDoc
