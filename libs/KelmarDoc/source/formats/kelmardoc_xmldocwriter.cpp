#include <kelmardoc_xmldocwriter.h>

#include <kelmardoc_clock.h>
#include <kelmardoc_xmldatetime.h>

#include "kelmardoc_xmlnames.h"

#include <Faulter_Errors.h>
#include <KelmarDef_Namespace.h>
#include <KelmarIdx_SynonymsXML.h>
#include <KelmarIdx_WordListsXML.h>
#include <zunt_TempAssignment.h>

#include <optional>
#include <span>
#include <string_view>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using StreamPtr = Holdwell::RefPtr<Markwell::XMLWriteStream>;

const char kSource[] = "kelmardoc_xmldocwriter";

// The names every document written goes through, each measured once (see
// kelmardoc_xmlnames.h).
const Markwell::XMLView kDocumentSet(u"kx:DocumentSet");
const Markwell::XMLView kNamespace(u"xmlns:kx");
const Markwell::XMLView kContentInfo(u"kx:ContentInfo");
// The format element never changes: its markup goes out as it is, on a line of its
// own as the element would.
constexpr std::string_view kFormatElement = "<kx:Format>KELMAR-DOC1-XML</kx:Format>";
const Markwell::XMLView kCreationDate(u"kx:CreationDate");
const Markwell::XMLView kDocKey(u"DocKey");

// A document's start tag and the document set's, laid out once with the names of
// every attribute they may have.
enum DocumentAttribute : std::size_t
{
    kNamespaceAttribute,
    kDocKeyAttribute,
    kIndexTermsCountAttribute,
    kFieldsCountAttribute,
    kDocumentAttributes
};

const Markwell::XMLStartTagTemplate& DocumentStartTag()
{
    static const Markwell::XMLStartTagTemplate tag(
        Private::kXMLDocument, {kNamespace, kDocKey, u"IndexTermsCount", Private::kXMLFieldsCount});
    return tag;
}

const Markwell::XMLStartTagTemplate& DocumentSetStartTag()
{
    static const Markwell::XMLStartTagTemplate tag(kDocumentSet, {kNamespace});
    return tag;
}

void Check(bool condition, const char* expression, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(expression, kSource, line);
}

bool SameText(const String& a, const String& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

// The list element of the word writer's format with one entry per word, without the
// set element that the list's own files carry.
template <class Writer>
void WriteWords(Markwell::XMLWriteStream& out, const Holdwell::RefDataPtrC<WordSet>& words)
{
    if (words.IsNull() || words->IsEmpty())
        return;
    Writer writer(false);
    writer.m_bWriteSetElement = false;
    writer.WriteStream(out, vosk::IteratorT_<String>(words->GetFirst()));
}

// A definition noted for the extended information, out of line and apart from the
// document's common path, whose code stays compact: few writes note any.
template <class Set, class Definition>
[[gnu::cold, gnu::noinline]] void NoteDefinition(Set& set, const Definition& definition)
{
    if (!definition.IsNull())
        set.Add(definition);
}

template <class Set>
void WriteDefinitions(Markwell::XMLWriteStream& out, const char16_t* name, const Set& definitions)
{
    out.BeginWriteElement(name);
    for (auto it = definitions.GetFirst(); !it.AtEnd(); it.Next())
        it.cref_At()->WriteXML(out);
    out.EndWriteElement(name);
}

} // namespace

XMLDocWriter::XMLDocWriter(bool) {}

XMLDocWriter::~XMLDocWriter() = default;

// ---- IUnknown ----------------------------------------------------------------------------

HRESULT XMLDocWriter::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(iid, uuidT<IUnknown>::uuid())) {
        IUnknown* identity = static_cast<IDocumentWriter*>(this);
        identity->AddRef();
        *object = identity;
        return S_OK;
    }
    return QueryInterface_(iid, object);
}

std::uint32_t XMLDocWriter::AddRef()
{
    return static_cast<std::uint32_t>(AddRef_());
}

std::uint32_t XMLDocWriter::Release()
{
    return static_cast<std::uint32_t>(Release_());
}

HRESULT XMLDocWriter::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDocumentWriter>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- whole texts ---------------------------------------------------------------------------

void XMLDocWriter::WriteToFile(const String& path, const DocumentPtrC& document,
                               Markwell::XMLEncoding encoding)
{
    BeginWriteFile(path, encoding, true);
    try {
        WriteContent(document, false);
    } catch (...) {
        // The document's own failure is the one that leaves; closing a frame whose
        // inner elements are still open fails too and says nothing more.
        try {
            DoEndWrite();
        } catch (...) {
        }
        throw;
    }
    DoEndWrite();
}

void XMLDocWriter::Write(const Holdwell::RefPtr<Markwell::XMLWriteStream>& stream,
                         const DocumentPtrC& document)
{
    Check(!stream.IsNull(), "!pStream.IsEmpty()", __LINE__);
    Check(!document.IsNull(), "!pDoc.IsEmpty()", __LINE__);
    m_pXMLWriteStream = stream;
    DoBeginWrite(true);
    WriteContent(document, false);
    DoEndWrite();
}

void XMLDocWriter::Write(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                         const DocumentPtrC& document)
{
    Check(!stream.IsNull(), "!pStream.IsEmpty()", __LINE__);
    Check(!document.IsNull(), "!pDoc.IsEmpty()", __LINE__);
    const zunt::TempAssignmentT<StreamPtr> previous(m_pXMLWriteStream, m_pXMLWriteStream);
    Write(StreamPtr(new Markwell::XMLWriteStream(stream, false)), document);
}

void XMLDocWriter::Write(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                         const DocumentPtrC& document)
{
    Check(!stream.IsNull(), "!pStream.IsEmpty()", __LINE__);
    Check(!document.IsNull(), "!pDoc.IsEmpty()", __LINE__);
    const zunt::TempAssignmentT<StreamPtr> previous(m_pXMLWriteStream,
                                                    StreamPtr(new Markwell::XMLWriteStream(stream, false)));
    WriteContent(document, false);
}

// ---- the frame -----------------------------------------------------------------------------

void XMLDocWriter::DoBeginWrite(bool writeDeclaration)
{
    XMLWriter2::DoBeginWrite(writeDeclaration);
    if (m_bWriteExtendedInfo) {
        m_Tags.RemoveAll();
        m_DocumentDefs.RemoveAll();
        m_Segments.RemoveAll();
    }
    if (m_bWriteDocumentSet) {
        const Markwell::XMLStartTagTemplate::Value namespaceDeclaration[] = {
            {0, KelmarDef::g_KelmarDefinitionNameSpace}};
        m_pXMLWriteStream->WriteStartTag(DocumentSetStartTag(), namespaceDeclaration);
    }
    if (m_bWriteContentInfo)
        WriteContentInfo_();
}

void XMLDocWriter::DoEndWrite()
{
    if (m_bWriteExtendedInfo)
        WriteExtendedInfo_();
    if (m_bWriteDocumentSet)
        m_pXMLWriteStream->EndWriteElement(kDocumentSet);
    XMLWriter2::DoEndWrite();
}

void XMLDocWriter::WriteContentInfo_()
{
    Markwell::XMLWriteStream& out = *m_pXMLWriteStream;
    const auto writeIfNotEmpty = [&out](const char16_t* element, const String& text) {
        if (!text.IsEmpty())
            out.WriteElement(element, text);
    };
    out.BeginWriteElement(kContentInfo);
    writeIfNotEmpty(u"kx:Title", m_strTitle);
    writeIfNotEmpty(u"kx:Abstract", m_strAbstract);
    out.WriteItemMarkup(kFormatElement);
    writeIfNotEmpty(u"kx:Generator", m_strGenerator);
    out.WriteElement(kCreationDate, XMLDateTimeText(GetCurrentDateTime()));
    writeIfNotEmpty(u"kx:SourceDocument", m_strSourceDocument);
    out.EndWriteElement(kContentInfo);
}

void XMLDocWriter::WriteExtendedInfo_()
{
    Markwell::XMLWriteStream& out = *m_pXMLWriteStream;
    out.BeginWriteElement(u"kx:ExtendedInfo");
    WriteDefinitions(out, u"kx:Tags", m_Tags);
    WriteDefinitions(out, u"kx:Segments", m_Segments);
    WriteDefinitions(out, u"kx:DocumentDefs", m_DocumentDefs);
    out.EndWriteElement(u"kx:ExtendedInfo");
}

// ---- documents, blocks and terms -------------------------------------------------------------

void XMLDocWriter::WriteContent(const Holdwell::RefPtr<Markwell::XMLWriteStream>& stream,
                                const DocumentPtrC& document, bool withNamespace)
{
    m_pXMLWriteStream = stream;
    WriteContent(document, withNamespace);
}

void XMLDocWriter::WriteContent(const DocumentPtrC& document, bool withNamespace)
{
    Check(!document.IsNull(), "!pDocument.IsEmpty()", __LINE__);
    Check(!m_pXMLWriteStream.IsNull(), "!m_pXMLWriteStream.IsEmpty()", __LINE__);
    if (m_bWriteExtendedInfo) [[unlikely]]
        NoteDefinition(m_DocumentDefs, document->GetDocumentDef());

    Markwell::XMLWriteStream& out = *m_pXMLWriteStream;
    // The start tag's attributes in one step.
    Markwell::XMLStartTagTemplate::Value attributes[kDocumentAttributes];
    std::size_t count = 0;
    if (withNamespace)
        attributes[count++] = {kNamespaceAttribute, KelmarDef::g_KelmarDefinitionNameSpace};
    // The key's own text, read in place under the lock the caller holds.
    const String& key = document->GetKey_().GetText();
    attributes[count++] = {kDocKeyAttribute, key};
    // The counts' digits, made only for the counts written.
    std::optional<Markwell::XMLDecimal> termCount, fieldCount;
    const int terms = document->GetPersistentIndexTermsCount();
    if (terms > 10)
        attributes[count++] = {kIndexTermsCountAttribute, termCount.emplace(terms).Text()};
    const int fields = document->GetFieldCount();
    if (fields > 10)
        attributes[count++] = {kFieldsCountAttribute, fieldCount.emplace(fields).Text()};
    out.WriteStartTag(DocumentStartTag(), std::span(attributes, count));
    OnDocumentAttributesWriting(this, document);

    Write(document->GetRootBlock());
    if (terms != 0 || !document->GetDynamicPositiveWords().IsNull() ||
        !document->GetDynamicStopWords().IsNull() || !document->GetDynamicSynonymSet().IsNull())
        WriteIndexData_(*document);
    out.EndWriteElement(Private::kXMLDocument);
}

// Out of line and apart from the common path, whose code stays compact: most
// documents have none of it.
[[gnu::cold, gnu::noinline]] void XMLDocWriter::WriteIndexData_(const Document& document)
{
    Markwell::XMLWriteStream& out = *m_pXMLWriteStream;
    if (document.ContainsPersistentIndexTerms()) {
        out.BeginWriteElement(u"kx:PersistentIndexTerms");
        for (auto it = document.GetPersistentIndexTermsIterator(); !it.AtEnd(); it.Next())
            Write(Holdwell::CoPtrC<IIndexTerm>(it.c_At()));
        out.EndWriteElement(u"kx:PersistentIndexTerms");
    }
    WriteWords<KelmarIdx::XMLPositiveWordsWriter>(out, document.GetDynamicPositiveWords());
    WriteWords<KelmarIdx::XMLStopWordsWriter>(out, document.GetDynamicStopWords());
    const KelmarIdx::SynonymSetPtrC synonyms = document.GetDynamicSynonymSet();
    if (!synonyms.IsNull()) {
        KelmarIdx::XMLSynonymSetWriter writer(false);
        writer.WriteStream(out, synonyms);
    }
}

void XMLDocWriter::Write(const BlockPtrC& block)
{
    Check(!block.IsNull(), "!pBlock.IsEmpty()", __LINE__);
    XMLBlockWriter writer(false);
    writer.m_bWriteLevelID = m_bWriteLevelID;
    writer.m_bLevelIDWithRoot = m_bLevelIDWithRoot;
    writer._SetWriteEmptyFields(m_bWriteEmptyFields);
    writer._SetWriteForeignFields(m_bWriteForeignFields);
    writer.m_bWriteSensitiveData = m_bWriteSensitiveData;
    writer.m_bWriteHierarchicalFields = m_bWriteHierarchicalFields;
    writer.SetExportPlainText(m_bExportPlainText);
    writer.SetKeepHyperlinksInPlainText(m_bKeepHyperlinksInPlainText);
    writer.OnBlockAttributesWriting.Bind<XMLDocWriter, &XMLDocWriter::BlockWriter_OnBlockAttributesWriting>(
        this);
    // A field event without a handler is not passed on: the fields are then written
    // without counted pointers to them.
    if (!OnFieldAttributesWriting.IsEmpty())
        writer.OnFieldAttributesWriting
            .Bind<XMLDocWriter, &XMLDocWriter::BlockWriter_OnFieldAttributesWriting>(this);
    if (m_bWriteExtendedInfo) {
        writer.BeforeBlockWriting.Bind<XMLDocWriter, &XMLDocWriter::BlockWriter_BeforeBlockWriting>(this);
        writer.BeforeFieldWriting.Bind<XMLDocWriter, &XMLDocWriter::BlockWriter_BeforeFieldWriting>(this);
    }
    writer.BeginWrite(m_pXMLWriteStream, false);
    writer.Write(block, 1);
}

void XMLDocWriter::Write(const Holdwell::CoPtrC<IIndexTerm>& term)
{
    Check(!term.IsNull(), "!pIndexTerm.IsEmpty()", __LINE__);
    if (term->GetTermValueIsEmpty() && term->GetDisplayLabelIsEmpty())
        return;
    Markwell::XMLWriteStream& out = *m_pXMLWriteStream;
    out.BeginWriteElement(u"kx:IndexTerm");
    const String value = term->GetTermValue();
    if (!value.IsEmpty())
        out.WriteAttribute(u"Value", value);
    // Compared by code units: a label that a linguistic comparison calls equal to the
    // value would be lost on reading, which takes an absent label as the value.
    const String label = term->GetDisplayLabel();
    if (!SameText(label, value))
        out.WriteAttribute(u"Display", label);
    const String location = term->GetTermLocation();
    if (!location.IsEmpty())
        out.WriteAttribute(u"Location", location);
    const KelmarDef::DocKey key = term->GetDocKey();
    if (!key.IsEmpty())
        out.WriteAttribute(u"DocKey", key.GetText());
    const String indexDefID = term->GetIndexDefID();
    if (!indexDefID.IsEmpty())
        out.WriteAttribute(u"IndexDefID", indexDefID);
    const int adjacency = term->GetTermAdjacency();
    if (adjacency > 0)
        out.WriteAttribute(u"Adjacency", adjacency);
    if (term->GetActive() == itaInactive)
        out.WriteAttribute(u"Permission", 0);
    if (term->GetKind() == itkManual)
        out.WriteAttribute(u"Manual", true);
    out.EndWriteElement(u"kx:IndexTerm");
}

// ---- the block writer's events ---------------------------------------------------------------

void XMLDocWriter::BlockWriter_BeforeBlockWriting(XMLBlockWriter*, const BlockPtrC& block)
{
    Check(m_bWriteExtendedInfo, "m_bWriteExtendedInfo", __LINE__);
    Check(!block.IsNull(), "!pBlock.IsEmpty()", __LINE__);
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = block->GetSegment();
    if (!segment.IsNull())
        m_Segments.Add(segment);
}

void XMLDocWriter::BlockWriter_BeforeFieldWriting(XMLBlockWriter*, const FieldPtrC& field)
{
    Check(m_bWriteExtendedInfo, "m_bWriteExtendedInfo", __LINE__);
    Check(!field.IsNull(), "!pField.IsEmpty()", __LINE__);
    const Holdwell::CoPtrC<KelmarDef::ITag> tag = field->GetTag();
    if (!tag.IsNull())
        m_Tags.Add(tag);
}

void XMLDocWriter::BlockWriter_OnBlockAttributesWriting(XMLBlockWriter*, const BlockPtrC& block)
{
    OnBlockAttributesWriting(this, block);
}

void XMLDocWriter::BlockWriter_OnFieldAttributesWriting(XMLBlockWriter*, const FieldPtrC& field)
{
    OnFieldAttributesWriting(this, field);
}

} // namespace KelmarDoc
