// The writer of documents in the document XML format: a file or text of a document
// set, one document into a stream, or document elements into a write stream that the
// caller frames. A complete text:
//
//   <?xml version="1.0" encoding="UTF-8"?>     after the byte order mark in a file
//   <kx:DocumentSet xmlns:kx="...">            unless m_bWriteDocumentSet is off
//     <kx:ContentInfo>                         when m_bWriteContentInfo is on
//       <kx:Title> <kx:Abstract>               the texts that are not empty
//       <kx:Format>KELMAR-DOC1-XML</kx:Format>
//       <kx:Generator>                         when not empty
//       <kx:CreationDate>                      the time of writing
//       <kx:SourceDocument>                    when not empty
//     </kx:ContentInfo>
//     <kx:Document DocKey="..."                one per document, written by WriteContent
//         IndexTermsCount="11"                 more than 10 persistent index terms
//         FieldsCount="11">                    more than 10 fields
//       <kx:Block>...</kx:Block>               the root block (XMLBlockWriter)
//       <kx:PersistentIndexTerms>              when the document has terms
//         <kx:IndexTerm Value Display Location DocKey IndexDefID Adjacency
//                       Permission Manual/>     each only under its condition
//       <kx:PositiveWords> <kx:StopWords> <kx:SynonymSet>   the dynamic word lists
//     </kx:Document>
//     <kx:ExtendedInfo>                        when m_bWriteExtendedInfo is on: the
//       <kx:Tags> <kx:Segments> <kx:DocumentDefs>   definitions used, each once
//   </kx:DocumentSet>
//
// A document element always starts with "<kx:Document " and ends with
// "</kx:Document>", so that a streaming reader can cut documents out of a set by text.
//
// The writer is reference counted once: its interface pointers and its own pointers
// share one count. It is used by one thread at a time; the caller holds a shared
// document's read lock while it is written.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_documentwriter.h>
#include <kelmardoc_indexterms.h>
#include <kelmardoc_xmlblockwriter.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>
#include <Textura_Compare.h>
#include <Textura_String.h>
#include <markwell_xmlencoding.h>
#include <markwell_xmlwriter2.h>
#include <vosk_Closures.h>
#include <vosk_HashTables.h>

namespace KelmarDoc {

// Definitions are the same entry when their ids are equal code unit for code unit.
template <class P>
struct HashTableTraits_DefinitionByID
{
    static int HashValue(const P& definition) { return definition->GetID().GetHashValue(); }
    static bool Equal(const P& stored, const P& other);
};

class XMLDocWriter : public Markwell::XMLWriter2, public IDocumentWriter
{
public:
    using String = Textura::StringT<char16_t>;
    using TagSet = vosk::HashTableT<Holdwell::CoPtrC<KelmarDef::ITag>,
                                    HashTableTraits_DefinitionByID<Holdwell::CoPtrC<KelmarDef::ITag>>>;
    using DocumentDefSet =
        vosk::HashTableT<Holdwell::CoPtrC<KelmarDef::IDocumentDef>,
                         HashTableTraits_DefinitionByID<Holdwell::CoPtrC<KelmarDef::IDocumentDef>>>;
    using SegmentSet =
        vosk::HashTableT<Holdwell::CoPtrC<KelmarDef::ISegment>,
                         HashTableTraits_DefinitionByID<Holdwell::CoPtrC<KelmarDef::ISegment>>>;

    // The flag is the base's and changes nothing.
    explicit XMLDocWriter(bool threadSafe);
    ~XMLDocWriter() override;

    // IUnknown over the writer's own count; IDocumentWriter is the one interface.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    // Answers as the interface objects of the library do; the writer itself is still
    // used by one thread at a time.
    bool IsThreadSafe() const override { return true; }

    void SetExportPlainText(bool value) { m_bExportPlainText = value; }
    bool GetExportPlainText() const { return m_bExportPlainText; }
    void SetKeepHyperlinksInPlainText(bool value) { m_bKeepHyperlinksInPlainText = value; }

    // A complete file, byte order mark first. The end of the frame is written also
    // when the document fails; the file stays bound to the writer until its next write
    // or its end.
    void WriteToFile(const String& path, const DocumentPtrC& document, Markwell::XMLEncoding encoding);
    // A complete text into the stream, which stays current.
    void Write(const Holdwell::RefPtr<Markwell::XMLWriteStream>& stream, const DocumentPtrC& document);
    // A complete text in UTF-8; the stream current before is current again afterwards.
    void Write(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
               const DocumentPtrC& document) override;
    // The document element alone, without the namespace declaration; the stream
    // current before is current again afterwards.
    void Write(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
               const DocumentPtrC& document) override;
    // The document element into the stream, which becomes (and stays) current.
    void WriteContent(const Holdwell::RefPtr<Markwell::XMLWriteStream>& stream, const DocumentPtrC& document,
                      bool withNamespace);
    // The document element into the current stream: between a begin and an end of a
    // write, any number of documents of one set.
    void WriteContent(const DocumentPtrC& document, bool withNamespace);
    // A block with everything below it, as part of a document.
    void Write(const BlockPtrC& block);
    // Nothing for a term whose value and display label are both empty.
    void Write(const Holdwell::CoPtrC<IIndexTerm>& term);

    void BlockWriter_BeforeBlockWriting(XMLBlockWriter* sender, const BlockPtrC& block);
    void BlockWriter_BeforeFieldWriting(XMLBlockWriter* sender, const FieldPtrC& field);
    void BlockWriter_OnBlockAttributesWriting(XMLBlockWriter* sender, const BlockPtrC& block);
    void BlockWriter_OnFieldAttributesWriting(XMLBlockWriter* sender, const FieldPtrC& field);

    // Options and texts, read when they are used: a change between two documents of
    // one set changes the later ones. The frame options are read at the begin and
    // at the end of a write each on their own.
    String m_strTitle;
    String m_strAbstract;
    String m_strGenerator;
    String m_strSourceDocument;
    bool m_bWriteLevelID = false;
    bool m_bLevelIDWithRoot = false;
    bool m_bWriteContentInfo = true;
    bool m_bWriteDocumentSet = true;
    bool m_bWriteEmptyFields = false;
    bool m_bWriteForeignFields = false;
    bool m_bWriteExtendedInfo = false;
    bool m_bWriteSensitiveData = true;
    bool m_bWriteHierarchicalFields = false;
    // The definitions used since the begin of the write (with extended information).
    TagSet m_Tags;
    DocumentDefSet m_DocumentDefs;
    SegmentSet m_Segments;
    // Each while the element's start tag is open, after its own attributes.
    vosk::ClosureT<void(XMLDocWriter*, const BlockPtrC&)> OnBlockAttributesWriting;
    vosk::ClosureT<void(XMLDocWriter*, const DocumentPtrC&)> OnDocumentAttributesWriting;
    vosk::ClosureT<void(XMLDocWriter*, const FieldPtrC&)> OnFieldAttributesWriting;
    bool m_bExportPlainText = false;
    bool m_bKeepHyperlinksInPlainText = false;

protected:
    void DoBeginWrite(bool writeDeclaration) override;
    void DoEndWrite() override;
    void WriteContentInfo_();
    void WriteExtendedInfo_();
    // What few documents have, after the root block: their own index terms, dynamic
    // word lists and synonyms.
    void WriteIndexData_(const Document& document);
    HRESULT QueryInterface_(REFIID iid, void** object);
};

template <class P>
bool HashTableTraits_DefinitionByID<P>::Equal(const P& stored, const P& other)
{
    const Textura::StringT<char16_t> a = stored->GetID();
    const Textura::StringT<char16_t> b = other->GetID();
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

} // namespace KelmarDoc
