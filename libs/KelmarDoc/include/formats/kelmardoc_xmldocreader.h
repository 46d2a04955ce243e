// The reader of the document XML format: files and URLs (a "kzip" file, told by its
// extension in any case, is inflated into a temporary file first), strings, BSTRs and
// byte arrays, either as a whole set (every document announced by OnGotDocument) or
// as one document into a target, and one document at a time from a text stream
// (GetNextDocument). A kzip file that would inflate past kMaxDocumentXMLBytes is
// refused, not cut short. Every element goes to the element handler XMLDocReaderImpl.
// One document read from bytes is parsed whole first and built from the record of
// the parse (see kelmardoc_xmlrecording.h), where nothing is to be reported at a
// place of the text and no handler watches the read as it goes; otherwise, and for
// every other read, the elements are built as the parser reaches them.
//
// The streaming read finds documents by text, not by parsing: a document starts
// with "<kx:Document " and ends with "</kx:Document>", as the writers lay it out;
// only the text of one document is held at a time.
//
// Errors go to the reader base's error model (OnError when set, else raised). A read
// used by one thread at a time; the reader is not thread-safe.
#pragma once

#include <kelmardoc_document.h>
#include <kelmardoc_session.h>
#include <kelmardoc_xmldocreaderimpl.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <markwell_xmlencoding.h>
#include <markwell_xmlreaderwrapper.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>

#include <platform/bstr.h>
#include <platform/com.h>

#include <cstdint>
#include <memory>
#include <string>

namespace KelmarDoc {

namespace Private {
class XMLRecording;
} // namespace Private

// Hands the streaming read its narrow text stream, positioned at the text to read.
struct IDocReaderSource : public IUnknown
{
    virtual Holdwell::CoPtr<Streams::TextReadStreamT<char>> GetStream() = 0;

protected:
    ~IDocReaderSource() = default;
};

// The source of documents of a format.
class IDocReader
{
public:
    // The next document of the source; empty only at its end.
    virtual DocumentPtr GetNextDocument() = 0;
    virtual DocumentPtr GetTargetDocument() = 0;
    virtual void SetSession(Holdwell::AutoPtr<Session> session) = 0;
    virtual void SetSource(Holdwell::CoPtr<IDocReaderSource> source) = 0;
    virtual void SetTargetDocument(DocumentPtr document) = 0;
    virtual void SetWorkWithPoolAllowed(bool allowed) = 0;
    virtual DocReaderEvent GetOnGotDocument() = 0;
    virtual void SetOnGotDocument(DocReaderEvent event) = 0;
    virtual DocReaderEvent GetOnGotInvalidDocument() = 0;
    virtual void SetOnGotInvalidDocument(DocReaderEvent event) = 0;
    virtual DocReaderEvent GetOnStartDocument() = 0;
    virtual void SetOnStartDocument(DocReaderEvent event) = 0;

protected:
    virtual ~IDocReader() = default;
};

// A kzip file inflated into a temporary file, which goes with the object.
class kzipSourceFile
{
public:
    explicit kzipSourceFile(const Textura::StringT<char16_t>& fileName);
    ~kzipSourceFile();
    kzipSourceFile(const kzipSourceFile&) = delete;
    kzipSourceFile& operator=(const kzipSourceFile&) = delete;

    explicit operator bool() const { return m_bSucceeded; }
    Textura::StringT<char16_t> FileName() const { return m_strFileName; }

private:
    Textura::StringT<char16_t> m_strFileName;
    bool m_bSucceeded = false;
};

class XMLDocReader : public Markwell::XMLReaderWrapper, public IDocReader
{
public:
    using String = Textura::StringT<char16_t>;
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;
    using UnknownAttributesEvent =
        vosk::ClosureT<void(const IDocReader*, const Markwell::XMLView&, const Markwell::XMLAttributesPtr&,
                            const ZEPT::IPropertiesPtrC&)>;

    // The flag is the wrapper's, which does not use it.
    explicit XMLDocReader(bool threadSafe = false);
    ~XMLDocReader() override;

    DocumentPtr GetNextDocument() override;
    DocumentPtr GetTargetDocument() override { return Impl_()->GetTargetDocument(); }
    void SetSession(Holdwell::AutoPtr<Session> session) override { Impl_()->SetSession(session); }
    Holdwell::AutoPtr<Session> GetSession() { return Impl_()->GetSession(); }
    Holdwell::AutoPtrC<Session> GetSession() const { return Impl_()->GetSession(); }
    void SetSource(Holdwell::CoPtr<IDocReaderSource> source) override;
    void SetTargetDocument(DocumentPtr document) override { Impl_()->SetTargetDocument(document); }
    void SetWorkWithPoolAllowed(bool allowed) override { Impl_()->SetWorkWithPoolAllowed(allowed); }
    DocReaderEvent GetOnGotDocument() override { return OnGotDocument; }
    void SetOnGotDocument(DocReaderEvent event) override { OnGotDocument = event; }
    DocReaderEvent GetOnGotInvalidDocument() override { return OnGotInvalidDocument; }
    void SetOnGotInvalidDocument(DocReaderEvent event) override { OnGotInvalidDocument = event; }
    DocReaderEvent GetOnStartDocument() override { return OnStartDocument; }
    void SetOnStartDocument(DocReaderEvent event) override { OnStartDocument = event; }
    UnknownAttributesEvent GetOnUnknownAttributes() { return OnUnknownAttributes; }
    void SetOnUnknownAttributes(UnknownAttributesEvent event) { OnUnknownAttributes = event; }

    // Whole texts: true when the parse completed.
    bool ReadFromURL(const Textura::LightStringT<char16_t>& url, DefinitionSetPtrC definitions);
    bool ReadFromString(const Textura::LightStringT<char16_t>& text, DefinitionSetPtrC definitions);
    bool ReadFromString(const Textura::LightStringT<char>& text, DefinitionSetPtrC definitions);
    bool ReadFromBSTR(BSTR text, DefinitionSetPtrC definitions);
    bool ReadFromByteArray(const vosk::ArrayT<unsigned char>& bytes, DefinitionSetPtrC definitions,
                           Markwell::XMLEncoding encoding);
    bool ReadFromByteArray(const void* data, int length, DefinitionSetPtrC definitions,
                           Markwell::XMLEncoding encoding);

    // The first document of the text into `target`; a failed read announces the
    // target through OnGotInvalidDocument.
    bool ReadSingleDocumentFromURL(const Textura::LightStringT<char16_t>& url, DefinitionSetPtrC definitions,
                                   DocumentPtr target);
    bool ReadSingleDocumentFromString(const Textura::LightStringT<char16_t>& text,
                                      DefinitionSetPtrC definitions, DocumentPtr target);
    bool ReadSingleDocumentFromString(const Textura::LightStringT<char>& text, DefinitionSetPtrC definitions,
                                      DocumentPtr target);
    bool ReadSingleDocumentFromBSTR(BSTR text, DefinitionSetPtrC definitions, DocumentPtr target);
    bool ReadSingleDocumentFromByteArray(const vosk::ArrayT<unsigned char>& bytes,
                                         DefinitionSetPtrC definitions, DocumentPtr target,
                                         Markwell::XMLEncoding encoding);
    bool ReadSingleDocumentFromByteArray(const void* data, int length, DefinitionSetPtrC definitions,
                                         DocumentPtr target, Markwell::XMLEncoding encoding);

    XMLDocReaderImpl* GetReaderImpl() const { return Impl_(); }

    void ReaderImpl_GotDocument(XMLDocReaderImpl* sender, const DocumentPtr& document);
    void ReaderImpl_GotInvalidDocument(XMLDocReaderImpl* sender, const DocumentPtr& document);
    void ReaderImpl_StartDocument(XMLDocReaderImpl* sender, const DocumentPtr& document);
    void ReaderImpl_UnknownAttribures(XMLDocReaderImpl* sender, const Markwell::XMLView& element,
                                      const Markwell::XMLAttributesPtr& attributes,
                                      const ZEPT::IPropertiesPtrC& unknown);

    DocReaderEvent OnGotDocument;
    DocReaderEvent OnGotInvalidDocument;
    DocReaderEvent OnStartDocument;
    UnknownAttributesEvent OnUnknownAttributes;

protected:
    virtual void DoGotDocument(const DocumentPtr& document);
    // "Document content is corrupted." first when nothing else was reported.
    void DoGotInvalidDocument(const DocumentPtr& document);
    void DoStartDocument_(const DocumentPtr& document);

private:
    XMLDocReaderImpl* Impl_() const { return static_cast<XMLDocReaderImpl*>(m_pImpl.get()); }
    template <class Parse>
    bool ReadMany_(const DefinitionSetPtrC& definitions, const Parse& parse);
    template <class Parse>
    bool ReadSingle_(const DefinitionSetPtrC& definitions, const DocumentPtr& target, const Parse& parse);
    bool ReadFromURL_(const Textura::LightStringT<char16_t>& url);
    // Fills m_Buffer up from the stream; false when nothing more came.
    bool Fill_();
    // The single-document read of bytes by a recording of the text first (see
    // kelmardoc_xmlrecording.h): false, with nothing reported, when the text is to be
    // parsed the ordinary way, which gives the same documents and events and also
    // places warnings and errors in the text.
    bool ReadRecorded_(const void* data, int length, Markwell::XMLEncoding encoding);

    Holdwell::CoPtr<IDocReaderSource> m_pSource;
    Holdwell::CoPtr<Streams::TextReadStreamT<char>> m_pStream;
    // The text read from the stream and not yet consumed.
    std::string m_Buffer;
    bool m_bErrorReported = false;
    bool m_bInvalidAnnounced = false;
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IDocReaderSource, 0x3D6A1F0E, 0x8B52, 0x4C1D, 0x9E, 0x27, 0x61, 0xA4, 0x0C,
                     0x5B, 0xD3, 0x88);
