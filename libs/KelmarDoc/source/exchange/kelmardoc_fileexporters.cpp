// The XML and ULD document exporters: two writers each, the file writer and the
// content writer that renders documents for the external sorter.
#include <kelmardoc_exporters.h>

#include "exchange/kelmardoc_exportersresources.h"
#include "formats/kelmardoc_uldformat.h"

#include <Faulter_Errors.h>
#include <Pathwise_Paths.h>
#include <Streams_FileTypedStreams.h>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using Narrow = Textura::StringT<char>;

using Private::CheckExporter;

// The sort key behind a sorted object.
Holdwell::CoPtr<DocSortKey> SortKeyOf(const Holdwell::CoPtrC<ISortObject>& object)
{
    // The argument and the query result are checked apart, so an object that exists but offers no
    // DocSortKey is told from a missing one.
    CheckExporter(!object.IsNull(), "!p.IsEmpty()", __LINE__);
    Holdwell::CoPtr<DocSortKey> key;
    Holdwell::TryQueryInterface(key, object);
    CheckExporter(!key.IsNull(), "!pKey.IsEmpty()", __LINE__);
    return key;
}

template <class S>
void WriteBytes(S& stream, const Narrow& bytes)
{
    // Empty text is left out altogether, so the stream gets no write of length zero.
    if (bytes.Length() > 0)
        stream.Write(bytes.c_str(), bytes.Length());
}

} // namespace

// ---- XML ------------------------------------------------------------------------------------

XMLDocumentExporter::XMLDocumentExporter()
    : m_pFileWriter(new XMLDocWriter(false)), m_pContentWriter(new XMLDocWriter(false))
{}

XMLDocumentExporter::~XMLDocumentExporter() = default;

// WriteContent picks the rendering writer by m_bUseExternalSorting, so both writers have to carry
// the same settings. A setting given to one alone would make sorted and unsorted output differ.
void XMLDocumentExporter::SetExportPlainText(bool value)
{
    m_pFileWriter->SetExportPlainText(value);
    m_pContentWriter->SetExportPlainText(value);
}

void XMLDocumentExporter::SetKeepHyperlinksInPlainText(bool value)
{
    m_pFileWriter->SetKeepHyperlinksInPlainText(value);
    m_pContentWriter->SetKeepHyperlinksInPlainText(value);
}

// The handler is kept here and the file writer gets a forwarder instead, because the handler takes
// this exporter as its first argument and not the writer. An empty event clears the forwarder, so
// the writer does not call into an exporter that has no handler to pass the call to.
void XMLDocumentExporter::_SetOnBlockAttributesWriting(const BlockEvent& event)
{
    OnBlockAttributesWriting = event;
    if (event.IsEmpty())
        m_pFileWriter->OnBlockAttributesWriting.Clear();
    else
        m_pFileWriter->OnBlockAttributesWriting
            .Bind<XMLDocumentExporter, &XMLDocumentExporter::Writer_OnBlockAttributesWriting>(this);
}

void XMLDocumentExporter::_SetOnDocumentAttributesWriting(const DocumentEvent& event)
{
    OnDocumentAttributesWriting = event;
    if (event.IsEmpty())
        m_pFileWriter->OnDocumentAttributesWriting.Clear();
    else
        m_pFileWriter->OnDocumentAttributesWriting
            .Bind<XMLDocumentExporter, &XMLDocumentExporter::Writer_OnDocumentAttributesWriting>(this);
}

void XMLDocumentExporter::_SetOnFieldAttributesWriting(const FieldEvent& event)
{
    m_OnFieldAttributesWriting = event;
    // Either writer can render fields, so the forwarder goes to both. With sorting on, it is the
    // content writer that raises the event.
    for (XMLDocWriter* writer : {m_pFileWriter.Get(), m_pContentWriter.Get()}) {
        if (event.IsEmpty())
            writer->OnFieldAttributesWriting.Clear();
        else
            writer->OnFieldAttributesWriting
                .Bind<XMLDocumentExporter, &XMLDocumentExporter::Writer_OnFieldAttributesWriting>(this);
    }
}

void XMLDocumentExporter::Writer_OnBlockAttributesWriting(XMLDocWriter*, const BlockPtrC& block)
{
    OnBlockAttributesWriting(this, block, m_pFileWriter->GetStream());
}

void XMLDocumentExporter::Writer_OnDocumentAttributesWriting(XMLDocWriter*, const DocumentPtrC& document)
{
    OnDocumentAttributesWriting(this, document, m_pFileWriter->GetStream());
}

void XMLDocumentExporter::Writer_OnFieldAttributesWriting(XMLDocWriter*, const FieldPtrC& field)
{
    // The handler gets the stream of the writer that is rendering the field: the content writer's
    // with external sorting, the output file's without. The other stream would put what the
    // handler writes in the wrong place.
    const XMLDocWriter& writer = m_bUseExternalSorting ? *m_pContentWriter : *m_pFileWriter;
    m_OnFieldAttributesWriting(this, field, writer.GetStream());
}

void XMLDocumentExporter::BeginWriteFile_(const String& fileName, Markwell::XMLEncoding encoding,
                                          bool writeDeclaration)
{
    m_pFileWriter->BeginWriteFile(fileName, encoding, writeDeclaration);
}

void XMLDocumentExporter::EndWrite()
{
    m_pFileWriter->EndWrite();
}

void XMLDocumentExporter::InitExternalSorter(SortFieldsIterator sortFields)
{
    // The base class call has to come first, because m_pExtSorter is used below.
    DocumentExporterBase::InitExternalSorter(sortFields);
    // Sorted documents end up inside the file that the file writer has opened, so the text
    // rendered for the sorter must not bring a document set or content info of its own.
    m_pContentWriter->m_bWriteContentInfo = false;
    m_pContentWriter->m_bWriteDocumentSet = false;
    m_pExtSorter->SetDocumentWriter(
        Holdwell::CoPtr<IDocumentWriter>(static_cast<IDocumentWriter*>(m_pContentWriter.Get()), true));
}

void XMLDocumentExporter::DoAddExternalSortObject(const Holdwell::CoPtrC<ISortObject>& object)
{
    const Holdwell::CoPtr<DocSortKey> key = SortKeyOf(object);
    const Holdwell::RefPtr<Markwell::XMLWriteStream> stream = m_pFileWriter->GetStream();
    CheckExporter(!stream.IsNull(), "!pXMLStream.IsEmpty()", __LINE__);
    // The content is XML that was rendered earlier and goes out raw. Whitespace encoding is off
    // while the comment and that text are written, and the former setting is put back because the
    // file writer goes on using the same stream.
    const bool encodeWhitespaces = stream->GetEncodeWhitespaces();
    stream->SetEncodeWhitespaces(false);
    stream->WriteComment(String(u"Document sorting key: ") + key->GetHeader(GetLanguage()).SQuote());
    stream->WriteRawText(u"\r\n", false);
    stream->WriteRawText(key->GetDocumentContent(), false);
    stream->SetEncodeWhitespaces(encodeWhitespaces);
}

void XMLDocumentExporter::WriteContent(Holdwell::AutoPtrC<Document> document)
{
    // PrepareWriter gets the writer that will render this document and, separately, the file
    // writer. Without sorting both arguments are the same object.
    PrepareWriter(m_bUseExternalSorting ? *m_pContentWriter : *m_pFileWriter, *m_pFileWriter, document);
    if (m_bUseExternalSorting)
        AddToSorter(document);
    else
        m_pFileWriter->WriteContent(document, false);
}

// ---- ULD ------------------------------------------------------------------------------------

ULDDocumentExporter::ULDDocumentExporter()
    : m_pFileWriter(new ULDDocWriter, false), m_pContentWriter(new ULDDocWriter, false)
{}

ULDDocumentExporter::~ULDDocumentExporter() = default;

void ULDDocumentExporter::SetApostropheBreak(bool value)
{
    m_pFileWriter->m_bApostropheBreak = value;
    m_pContentWriter->m_bApostropheBreak = value;
}

void ULDDocumentExporter::SetWriteLeadingWhitespace(bool value)
{
    m_pFileWriter->m_bWriteLeadingWhitespace = value;
    m_pContentWriter->m_bWriteLeadingWhitespace = value;
}

void ULDDocumentExporter::SetExportPlainText(bool value)
{
    m_pFileWriter->m_bExportPlainText = value;
    m_pContentWriter->m_bExportPlainText = value;
}

void ULDDocumentExporter::SetConcatGroupWithoutChildren(bool value)
{
    m_pFileWriter->m_bConcatGroupWithoutChildren = value;
    m_pContentWriter->m_bConcatGroupWithoutChildren = value;
}

// The encoding and the declaration flag have no effect here; the code page of the text comes from
// the writer's m_nCodePage.
void ULDDocumentExporter::BeginWriteFile_(const String& fileName, Markwell::XMLEncoding, bool)
{
    m_pFileWriter->BeginWriteFile(fileName);
    // Dropped first, so that a stream left from an earlier file cannot take this file's sort data
    // when m_bExportSortData is now off.
    m_pSortDataStream = nullptr;
    if (m_bExportSortData) {
        const String sortDataName = Pathwise::CombineFileNameExt(fileName, u"srt");
        m_pSortDataStream =
            Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(Streams::FileTextWriteStreamT<char>::Create(
                sortDataName, Streams::amWrite, Streams::crCreateAlways, Streams::smShareRead, true));
    }
}

void ULDDocumentExporter::EndWrite()
{
    m_pFileWriter->EndWrite();
    if (!m_pSortDataStream.IsNull()) {
        // The member is cleared before the flush, so a failing flush does not leave the exporter
        // holding the stream and a second EndWrite does not flush it again. The local pointer
        // keeps the stream alive until then.
        const Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream = m_pSortDataStream;
        m_pSortDataStream = nullptr;
        stream->Flush();
    }
}

void ULDDocumentExporter::InitExternalSorter(SortFieldsIterator sortFields)
{
    DocumentExporterBase::InitExternalSorter(sortFields);
    // The content writer's wide text is read back in its code page and turned into
    // the file writer's: both must be one.
    m_pContentWriter->m_nCodePage = m_pFileWriter->m_nCodePage;
    m_pExtSorter->SetDocumentWriter(
        Holdwell::CoPtr<IDocumentWriter>(static_cast<IDocumentWriter*>(m_pContentWriter.Get()), true));
}

void ULDDocumentExporter::DoAddExternalSortObject(const Holdwell::CoPtrC<ISortObject>& object)
{
    const Holdwell::CoPtr<DocSortKey> key = SortKeyOf(object);
    const Holdwell::CoPtr<Streams::IWriteStream> stream = m_pFileWriter->GetStream();
    CheckExporter(!stream.IsNull(), "!pStream.IsEmpty()", __LINE__);
    const int codePage = m_pFileWriter->m_nCodePage;
    // Converted once, because the same bytes go to the output file and, further down, to the sort
    // data file.
    const Narrow text = Private::ToULDCodePage(codePage, key->GetDocumentContent());
    WriteBytes(*stream, text);
    if (m_pSortDataStream.IsNull())
        return;
    const unsigned long language = GetLanguage();
    Narrow lines;
    int index = 0;
    // Each sort item becomes one line, numbered from 0: a first item that reads "Smith" gives
    // "#S0= tSmith". The index lives outside the loop because the padding below goes on from it.
    for (auto items = key->GetSortObjectItems(); !items.AtEnd(); items.Next(), ++index) {
        const SortObjectItemPtr item = items.c_At();
        CheckExporter(!item.IsNull(), "!pItem.IsEmpty()", __LINE__);
        Holdwell::CoPtr<IStringableLCID> stringable;
        Holdwell::TryQueryInterface(stringable, item);
        CheckExporter(!stringable.IsNull(), "!pStringable.IsEmpty()", __LINE__);
        lines += Narrow::_Format("#S%d= t", index);
        lines += Private::ToULDCodePage(codePage, stringable->ToString(language));
        lines += "\r\n";
    }
    // Fills up to #S6 with empty values, so a record has at least seven lines. Three items give
    // #S0 to #S2 with values and #S3 to #S6 without; nine items give nine lines and no padding.
    for (; index <= 6; ++index)
        lines += Narrow::_Format("#S%d= t\r\n", index);
    // The sort lines come before the document they belong to, so this order has to stay.
    WriteBytes(*m_pSortDataStream, lines);
    WriteBytes(*m_pSortDataStream, text);
}

void ULDDocumentExporter::WriteContent(Holdwell::AutoPtrC<Document> document)
{
    PrepareWriter(m_bUseExternalSorting ? *m_pContentWriter : *m_pFileWriter, *m_pFileWriter, document);
    if (m_bUseExternalSorting)
        AddToSorter(document);
    else
        m_pFileWriter->Write(document);
}

} // namespace KelmarDoc
