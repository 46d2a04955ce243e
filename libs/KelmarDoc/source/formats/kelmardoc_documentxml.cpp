// A document's own entry points to the document XML format: writing it to streams and
// blobs, and reading it back from blobs and files into this document.
#include <kelmardoc_document.h>
#include <kelmardoc_xmldocreader.h>
#include <kelmardoc_xmldocwriter.h>

#include <Faulter_Errors.h>
#include <Holdwell_RefPtr.h>
#include <Squeezel_Compressor.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <markwell_xmlwritestream.h>

#include <cstring>
#include <string_view>

namespace KelmarDoc {

namespace {

constexpr const char* kFile = "source\\kelmardoc_document";

// The level every stored blob is deflated with.
constexpr int kBlobCompressionLevel = 3;

// One read of plain document XML into a document: the reader raises on the first
// error exactly when no list is given. A given list receives every error the read
// reports, through the reader's error event: the reader base keeps only the parser's
// own errors, and drops those of the element handler (and the closing "Document
// content is corrupted.") when it neither raises nor has a handler. A handler the
// caller set still receives each error.
class ErrorCollector
{
public:
    using Handler = vosk::ClosureT<void(Lexmoor::ReaderBase*, int, int, const Lexmoor::ReaderBase::InfoPtr&)>;

    ErrorCollector(XMLDocReader& reader, Document::StringArray& errors)
        : m_Reader(reader), m_Errors(errors), m_Previous(reader.OnError)
    {
        m_Errors.RemoveAll();
        m_Reader.OnError.Bind<ErrorCollector, &ErrorCollector::Error>(this);
    }
    ~ErrorCollector() { m_Reader.OnError = m_Previous; }
    ErrorCollector(const ErrorCollector&) = delete;
    ErrorCollector& operator=(const ErrorCollector&) = delete;

private:
    void Error(Lexmoor::ReaderBase* reader, int line, int pos, const Lexmoor::ReaderBase::InfoPtr& info)
    {
        m_Errors.Add(Textura::StringT<char16_t>(Textura::StringT<char>(info->GetMessage())));
        m_Previous(reader, line, pos, info);
    }

    XMLDocReader& m_Reader;
    Document::StringArray& m_Errors;
    Handler m_Previous;
};

template <class Read>
bool ReadWith(XMLDocReader& reader, const Holdwell::RefDataPtr<Document::StringArray>& errors,
              const Read& read)
{
    reader.m_bThrowErrors = errors.IsNull();
    if (errors.IsNull())
        return read();
    const ErrorCollector collector(reader, *errors);
    return read();
}

} // namespace

// ---- writing ----------------------------------------------------------------------------

void Document::WriteToXMLStream(Markwell::XMLWriteStream& stream) const
{
    const ReadLock lock(this, kFile, __LINE__);
    // The writer lives for this one write and hands no reference to itself out.
    XMLDocWriter writer(IsThreadSafe());
    writer.Write(Holdwell::RefPtr<Markwell::XMLWriteStream>(&stream, true), Self());
}

void Document::WriteToXMLStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream) const
{
    const ReadLock lock(this, kFile, __LINE__);
    const Holdwell::RefPtr<Markwell::XMLWriteStream> xml(new Markwell::XMLWriteStream(stream, false));
    WriteToXMLStream(*xml);
}

void Document::WriteToXMLStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream) const
{
    const ReadLock lock(this, kFile, __LINE__);
    const Holdwell::RefPtr<Markwell::XMLWriteStream> xml(new Markwell::XMLWriteStream(stream, false));
    WriteToXMLStream(*xml);
}

namespace {

// A kept text stream whose buffer grew beyond this many bytes lets it go after the blob.
constexpr int kKeptBlobTextBytes = 1 << 16;

// The streams a blob's text is written through. Each thread keeps one pair for each
// width and writes blob after blob through it; a blob written while the thread's pair
// is in use (from inside the writing of another) gets a pair of its own.
template <class c>
struct BlobStreams
{
    BlobStreams()
        : text(Streams::DynamicMemTextWriteStreamT<c>::Create()),
          xml(new Markwell::XMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<c>>(text), false), false)
    {
        xml->SetHoldOutput(true);
    }

    Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<c>> text;
    Holdwell::RefPtr<Markwell::XMLWriteStream> xml;
    bool busy = false;
};

// The blob's text stream is the writer's alone, so the writer holds its output. The
// pair starts every blob as new: what a write that raised left held, open or indented
// is dropped. The stream starts the blob inside its first line, where it writes no
// indentation (there is none yet), so that the writer lays the text out from the
// start: most blobs are then held whole and never reach the stream, which holds what
// went to it before the rest otherwise. `take` receives the whole text, which it may
// read until it returns.
template <class c, class Take>
void WriteBlobTextWith(BlobStreams<c>& streams, const Document& document, const Take& take)
{
    auto& text = *streams.text;
    Markwell::XMLWriteStream& xml = *streams.xml;
    xml.DropHeldOutput();
    xml.SetStream(Holdwell::CoPtr<Streams::TextWriteStreamT<c>>(streams.text), false);
    text.Clear();
    auto& state = static_cast<Streams::TextWriteStreamStateT<c>&>(*text.GetCore());
    state = Streams::TextWriteStreamStateT<c>();
    state.m_bAtLineStart = false;
    xml.BeginLayout();
    document.WriteToXMLStream(xml);
    if (text.GetByteSize() == 0 && xml.HoldsLaidOut()) {
        if constexpr (sizeof(c) == 1) {
            const std::string_view held = xml.HeldBytes();
            take(held.data(), static_cast<int>(held.size()));
        } else {
            const std::u16string_view held = xml.HeldUnits();
            take(held.data(), static_cast<int>(held.size()));
        }
        xml.DropHeldOutput();
        return;
    }
    xml.FlushHeldOutput();
    take(reinterpret_cast<const c*>(text.GetData()), text.GetByteSize() / static_cast<int>(sizeof(c)));
    if (text.GetByteSize() > kKeptBlobTextBytes) {
        Textura::StringT<char> none;
        text.SwapBuffer(none);
    }
}

template <class c, class Take>
void WriteBlobText(const Document& document, const Take& take)
{
    thread_local BlobStreams<c> kept;
    if (kept.busy) {
        BlobStreams<c> own;
        WriteBlobTextWith(own, document, take);
        return;
    }
    kept.busy = true;
    struct Release
    {
        bool& busy;
        ~Release() { busy = false; }
    } const release{kept.busy};
    WriteBlobTextWith(kept, document, take);
}

template <class c>
void WriteBlobText(const Document& document, Textura::StringT<c>& out)
{
    WriteBlobText<c>(document,
                     [&out](const c* units, int count) { out = Textura::StringT<c>(units, count); });
}

void CopyBytes(vosk::ArrayT<unsigned char>& out, const unsigned char* bytes, int count)
{
    out.SetCount(count);
    if (count > 0)
        std::memcpy(out.GetData(), bytes, static_cast<std::size_t>(count));
}

} // namespace

void Document::WriteToXMLBlob(Textura::StringT<char>& out) const
{
    WriteBlobText(*this, out);
}

void Document::WriteToXMLBlob(Textura::StringT<char16_t>& out) const
{
    WriteBlobText(*this, out);
}

void Document::WriteToXMLBlob(Textura::StringT<char>& out, Markwell::XMLEncoding encoding,
                              bool compress) const
{
    Textura::StringT<char> bytes;
    if (encoding == Markwell::XMLUTF8) {
        WriteToXMLBlob(bytes);
    } else {
        if (encoding != Markwell::XMLUTF16)
            Faulter::ThrowAssertException("encoding == XMLUTF16", kFile, __LINE__);
        Textura::StringT<char16_t> text;
        WriteToXMLBlob(text);
        // char16_t is stored little-endian on every target of the system, so its
        // bytes are the UTF-16LE form.
        bytes.Copy(reinterpret_cast<const char*>(text.c_str()), text.Length() * 2);
    }
    // A failed compression leaves `bytes` as they were: the blob is then stored plain.
    if (compress)
        Squeezel::Compressor().Compress(bytes, kBlobCompressionLevel);
    out = bytes;
}

void Document::WriteToXMLBlob(vosk::ArrayT<unsigned char>& out, Markwell::XMLEncoding encoding,
                              bool compress) const
{
    if (encoding != Markwell::XMLUTF8) {
        Textura::StringT<char> bytes;
        WriteToXMLBlob(bytes, encoding, compress);
        CopyBytes(out, reinterpret_cast<const unsigned char*>(bytes.c_str()), bytes.Length());
        return;
    }
    // The stored form of the saves: the text is compressed (or copied) into the array
    // from where the stream holds it, and no string of it is made.
    WriteBlobText<char>(*this, [&](const char* text, int count) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        if (!compress || !Squeezel::Compressor().Compress(bytes, count, out, kBlobCompressionLevel))
            CopyBytes(out, bytes, count);
    });
}

// ---- reading ----------------------------------------------------------------------------

bool Document::ReadFromXMLBlob(Holdwell::AutoPtr<XMLDocReader> reader, const Textura::StringT<char>& blob,
                               Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions,
                               Holdwell::RefDataPtr<StringArray> errors)
{
    return ReadWith(*reader, errors, [&] {
        return reader->ReadSingleDocumentFromString(Textura::LightStringT<char>(blob.c_str(), blob.Length()),
                                                    definitions, Self());
    });
}

bool Document::ReadFromXMLBlob(Holdwell::AutoPtr<XMLDocReader> reader, const Textura::StringT<char16_t>& blob,
                               Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions,
                               Holdwell::RefDataPtr<StringArray> errors)
{
    return ReadWith(*reader, errors, [&] {
        return reader->ReadSingleDocumentFromString(
            Textura::LightStringT<char16_t>(blob.c_str(), blob.Length()), definitions, Self());
    });
}

bool Document::ReadFromXMLBlob(Holdwell::AutoPtr<XMLDocReader> reader,
                               const vosk::ArrayT<unsigned char>& blob,
                               Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions,
                               Markwell::XMLEncoding encoding, Holdwell::RefDataPtr<StringArray> errors)
{
    return ReadWith(*reader, errors, [&] {
        return reader->ReadSingleDocumentFromByteArray(blob, definitions, Self(), encoding);
    });
}

bool Document::ReadFromXMLFile(Holdwell::AutoPtr<XMLDocReader> reader, const String& path,
                               Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions,
                               Holdwell::RefDataPtr<StringArray> errors)
{
    return ReadWith(*reader, errors, [&] {
        return reader->ReadSingleDocumentFromURL(Textura::LightStringT<char16_t>(path.c_str(), path.Length()),
                                                 definitions, Self());
    });
}

bool Document::ReadFromXMLFile(const String& path, Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions,
                               Holdwell::RefDataPtr<StringArray> errors)
{
    return ReadFromXMLFile(Holdwell::AutoPtr<XMLDocReader>(new XMLDocReader(IsThreadSafe())), path,
                           definitions, errors);
}

} // namespace KelmarDoc
