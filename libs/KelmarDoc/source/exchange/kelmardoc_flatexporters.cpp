// The CSV and packed document exporters, which write each document when it
// arrives, and the packed export of one document.
#include <kelmardoc_exporters.h>

#include "exchange/kelmardoc_exportersresources.h"

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>

#include <Faulter_Errors.h>
#include <Pathwise_Files.h>
#include <Squeezel_Compressor.h>
#include <Streams_FileStreams.h>

#include <platform/locale.h>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using Narrow = Textura::StringT<char>;

using Private::CheckExporter;

Narrow ToAnsi(const String& text)
{
    Narrow bytes;
    bytes.CopyCP(0, text.c_str(), text.Length());
    return bytes;
}

// A value as one CSV item: Windows-1252, every white-space run one blank.
Narrow CsvValue(const String& value)
{
    Narrow bytes = ToAnsi(value);
    bytes.ReplaceSpaces(' ', true);
    return bytes;
}

// The first name of `stem` + N + `suffix` (N = 0, 1, ...) that could be created anew,
// the file created empty. A name taken between the look and the creation is passed
// over.
String CreateNumberedFile(const String& stem, const char16_t* suffix)
{
    // Looks for a free name and then creates the file. With the stem "out" and the suffix ".tmp",
    // an existing out0.tmp leads to out1.tmp.
    for (int n = 0;; ++n) {
        const String name = stem + String().FromInt(n) + suffix;
        if (Pathwise::FileExists(name))
            continue;
        try {
            // crCreateNew makes the creation itself the decisive test, since another process can
            // take the name after the look above. The stream is not kept; the caller gets just the
            // name, which now belongs to an existing empty file.
            Streams::FileWriteStream::Create(name, Streams::amWrite, Streams::crCreateNew,
                                             Streams::smShareRead, true);
            return name;
        } catch (const Faulter::InformativeException&) {
            // If the name exists now, somebody else was quicker and the next number is tried. If
            // it still does not exist, the cause is another one, such as a missing folder, and
            // going on would repeat the failure without end.
            if (!Pathwise::FileExists(name))
                throw;
        }
    }
}

void DeleteQuietly(const String& name)
{
    // Details of a failed deletion go into an object nobody reads. Callers use this while handling
    // another error, and that error is the one to be reported.
    Faulter::ExceptionInfoPtr ignored;
    Pathwise::DeleteFileA(name, ignored);
}

// The temporary file is gone afterwards, whatever happened. A failure of the
// compressor itself raises "Compression error"; one of its files adds the cause.
void Compress(const String& source, const String& target)
{
    bool compressed = false;
    try {
        compressed = Squeezel::CompressFile(source, target);
    } catch (const Faulter::InformativeException& e) {
        // Deleted before the throw, because nothing after the throw runs.
        DeleteQuietly(source);
        Faulter::ThrowException(u"Compression error: %S", e.what());
    }
    // The result is looked at after the deletion, so a compressor that returns false leaves no
    // temporary file either.
    DeleteQuietly(source);
    if (!compressed)
        Faulter::ThrowException(u"Compression error");
}

} // namespace

// ---- CSV ------------------------------------------------------------------------------------

CSVDocumentExporter::CSVDocumentExporter(const String& fileName)
    : m_pWriter(std::make_unique<Lexmoor::CSVWriter>(fileName))
{
    // Takes the list separator of the user's locale, and of that its first character: "; " gives
    // ';'. If the query fails or the text is empty, the writer keeps the separator it already has.
    char separator[8] = {};
    if (platform::GetLocaleInfoA(platform::LOCALE_USER_DEFAULT, platform::LOCALE_SLIST, separator,
                                 sizeof separator) > 0 &&
        separator[0] != 0)
        m_pWriter->m_cSeparator = separator[0];
}

CSVDocumentExporter::~CSVDocumentExporter() = default;

void CSVDocumentExporter::WriteContent(Holdwell::AutoPtrC<Document> document)
{
    bool writeEmptyFields = true; // no meaning to this format
    FireBeforeWriteDocument(document, writeEmptyFields);
    // The first document to arrive fixes the columns for the whole file, so the header line is
    // written once, before that document's own line.
    if (!m_bHeadersWritten)
        WriteHeaders(document);
    WriteDocument(document);
}

// Builds m_Columns and the header line in step, with the key in front. WriteBlock emits the key
// and then one item for each entry of m_Columns, so a change of order here has to be made there
// too.
void CSVDocumentExporter::WriteHeaders(const Holdwell::AutoPtrC<Document>& document)
{
    Lexmoor::CSVLine items;
    items.Add(Narrow("#DocumentKey"));
    const BlockPtrC root = document->GetRootBlock();
    for (int i = 0; i < root->GetChildFieldCount(); ++i) {
        const Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef = root->GetChildField(i)->GetFieldDef();
        CheckExporter(!fieldDef.IsNull(), "!pFieldDef.IsEmpty()", __LINE__);
        // A value the caller chose not to export gets no column.
        if (!m_bExportSensitiveData && fieldDef->IsSensitive())
            continue;
        const String tag = fieldDef->GetTagID();
        // A repeated field occurs once per value among the child fields, but insert succeeds just
        // for the first, so fields A, B, B, C give the columns #A, #B and #C.
        if (!m_ColumnTags.insert(Textura::ToStdString(tag)).second)
            continue;
        m_Columns.push_back(fieldDef);
        items.Add(Narrow("#") + ToAnsi(tag));
    }
    m_pWriter->WriteLineItems(items, true);
    m_bHeadersWritten = true;
}

// Lists tags of the root block that the header line did not foresee, each once. With the columns A
// and B, a document with A, C, C and D gives "C, D". Sensitive fields that are not exported stay
// out, since their absence is intended.
String CSVDocumentExporter::TagsWithoutColumn_(const Holdwell::AutoPtrC<Block>& root) const
{
    String tags;
    std::unordered_set<std::u16string> named;
    for (int i = 0; i < root->GetChildFieldCount(); ++i) {
        const FieldPtrC field = root->GetChildField(i);
        const Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef = field->GetFieldDef();
        if (fieldDef.IsNull() || (!m_bExportSensitiveData && fieldDef->IsSensitive()))
            continue;
        const std::u16string tag(fieldDef->GetTagID().c_str());
        if (m_ColumnTags.count(tag) || !named.insert(tag).second)
            continue;
        if (!tags.IsEmpty())
            tags += u", ";
        tags += String(tag.c_str());
    }
    return tags;
}

void CSVDocumentExporter::WriteDocument(const Holdwell::AutoPtrC<Document>& document)
{
    CheckExporter(!document.IsNull(), "!pDoc.IsEmpty()", __LINE__);
    // The first document's definition holds for the whole file, because the columns were taken
    // from it. Later ones are compared by pointer, so an equal but separate definition object is
    // refused as well.
    if (m_pDocDef.IsNull())
        m_pDocDef = document->GetDocumentDef();
    if (document->GetDocumentDef().Get() != m_pDocDef.Get()) {
        const String text = KELMARDOC_EXPORTERS_STRING(IDS_MSG_ERROR_WRONG_FIELD_VIEW);
        Faulter::ThrowException_(text.c_str(), text.Length());
    }
    const String missing = TagsWithoutColumn_(document->GetRootBlock());
    // Values without a column cost a warning and not the document, which is still written below.
    if (!missing.IsEmpty())
        OnWarning(this, String::_Format(KELMARDOC_EXPORTERS_STRING(IDS_CSV_FIELDS_WITHOUT_COLUMN).c_str(),
                                        document->GetKey().GetText(), missing));
    WriteBlock(document->GetRootBlock(), true);
}

// Writes one line per block, the parent before its children, so a document covers as many
// consecutive lines as it has blocks.
void CSVDocumentExporter::WriteBlock(const Holdwell::AutoPtrC<Block>& block, bool recurse)
{
    CheckExporter(!block.IsNull(), "!pBlock.IsEmpty()", __LINE__);
    const Holdwell::AutoPtrC<Document> document = block->GetDocument();
    // Set here too, for a call that does not come through WriteDocument.
    if (m_pDocDef.IsNull())
        m_pDocDef = document->GetDocumentDef();
    CheckExporter(document->GetDocumentDef().Get() == m_pDocDef.Get(),
                  "pBlock->GetDocument()->GetDocumentDef() == m_pDocDef", __LINE__);
    Lexmoor::CSVLine items;
    String key = document->GetKey().GetText();
    // The root block's line carries the document key alone. A deeper block adds its own key, as in
    // "D1/B2", without the keys of the blocks in between.
    if (!block->GetParentBlock().IsNull())
        key += String(u"/") + block->GetKey().GetText();
    items.Add(ToAnsi(key));
    for (const Holdwell::AutoPtrC<KelmarDef::FieldDef>& column : m_Columns) {
        const String tag = column->GetTagID();
        FieldPtrC field;
        // A block without this field still gets an empty item, so that the values after it stay
        // under their own columns.
        if (!block->FindChildField(tag, field, false)) {
            items.Add(Narrow());
            continue;
        }
        String value;
        // All occurrences share one item. The values "a" and "b" give "a / b"; a group occurrence
        // with the value "g" and the children "x" and "y" gives "g,x,y".
        if (field->IsRepeated()) {
            const int count = block->GetChildFieldCount(tag);
            for (int j = 0; j < count; ++j) {
                if (j > 0)
                    value += u" / ";
                const FieldPtrC occurrence = block->GetChildField(FieldLocus(tag, j));
                CheckExporter(!occurrence.IsNull(), "!pRepField.IsEmpty()", __LINE__);
                value += occurrence->GetPlainValue();
                if (!occurrence->IsGroup())
                    continue;
                for (int k = 0; k < occurrence->GetChildFieldCount(); ++k) {
                    const FieldPtrC child = occurrence->GetChildField(k);
                    CheckExporter(!child.IsNull(), "!pChildField.IsEmpty()", __LINE__);
                    value += u",";
                    value += child->GetPlainValue();
                }
            }
        } else {
            value = field->GetPlainValue();
        }
        items.Add(CsvValue(value));
    }
    m_pWriter->WriteLineItems(items, true);
    if (!recurse)
        return;
    for (int i = 0; i < block->GetChildBlockCount(); ++i)
        WriteBlock(block->GetChildBlock(i), true);
}

// ---- packed ---------------------------------------------------------------------------------

PackedDocumentExporter::~PackedDocumentExporter()
{
    // After a completed EndWrite the temporary file is already gone, hence the look before the
    // deletion.
    if (!m_TmpFileName.IsEmpty() && Pathwise::FileExists(m_TmpFileName))
        DeleteQuietly(m_TmpFileName);
}

void PackedDocumentExporter::BeginWriteFile_(const String& fileName, Markwell::XMLEncoding encoding,
                                             bool writeDeclaration)
{
    // Kept for EndWrite. Until then the XML goes to a temporary file next to the target, and the
    // target is not touched.
    m_PackedFileName = fileName;
    m_TmpFileName = CreateNumberedFile(fileName, u".tmp");
    // The inner exporter does the real writing. It gets its flags and handlers here, so flags
    // changed on this exporter later do not reach it; they have to be set before the file is
    // begun.
    m_pWriter = Holdwell::AutoPtr<XMLDocumentExporter>(new XMLDocumentExporter);
    XMLDocumentExporter& inner = *m_pWriter;
    inner.SetDefinitionSet(m_pDefinitionSet);
    inner.SetExportForeignFields(m_bExportForeignFields);
    inner.SetExportSensitiveData(m_bExportSensitiveData);
    inner.SetExportHierarchicalFields(m_bExportHierarchicalFields);
    inner.m_bExportLevelIDs = m_bExportLevelIDs;
    inner.OnQueryTerminate = OnQueryTerminate;
    inner.OnDocumentSkipped = OnDocumentSkipped;
    inner.OnError = OnError;
    inner.OnBeforeWriteDocument = OnBeforeWriteDocument;
    inner.OnWarning = OnWarning;
    inner.OnLogMessage = OnLogMessage;
    inner.OnProgress = OnProgress;
    inner.OnDocumentExported = OnDocumentExported;
    inner.BeginWriteFile_(m_TmpFileName, encoding, writeDeclaration);
}

void PackedDocumentExporter::EndWrite()
{
    // Makes EndWrite harmless without a begun file and when it is called twice.
    if (m_pWriter.IsNull())
        return;
    // The member is cleared before the inner call, so this exporter counts as ended even if that
    // call throws.
    const Holdwell::AutoPtr<XMLDocumentExporter> inner = m_pWriter;
    m_pWriter = nullptr;
    try {
        inner->EndWrite();
    } catch (...) {
        // An XML file that was not finished is thrown away and never reaches the compressor, so
        // the target stays as it was.
        DeleteQuietly(m_TmpFileName);
        throw;
    }
    Compress(m_TmpFileName, m_PackedFileName);
}

void PackedDocumentExporter::WriteContent(Holdwell::AutoPtrC<Document> document)
{
    // A document can be taken only between BeginWriteFile_ and EndWrite, which are the points
    // where the inner exporter comes and goes.
    CheckExporter(!m_pWriter.IsNull(), "!m_pWriter.IsEmpty()", __LINE__);
    m_pWriter->WriteContent(document);
}

void PackedDocumentExporter::DoAddExternalSortObject(const Holdwell::CoPtrC<ISortObject>& object)
{
    CheckExporter(!object.IsNull(), "!p.IsEmpty()", __LINE__);
}

void PackedDocumentExport(const Textura::StringT<char16_t>& fileName, Holdwell::AutoPtrC<Document> document)
{
    // The temporary name is the target name with a number, such as "doc.kzip0" for "doc.kzip", so
    // it lies in the same folder.
    const String tmpName = CreateNumberedFile(fileName, u"");
    try {
        // The writer closes the file when it ends.
        const Holdwell::AutoPtr<XMLDocWriter> writer(new XMLDocWriter(false));
        writer->WriteToFile(tmpName, document, Markwell::XMLUTF8);
    } catch (...) {
        DeleteQuietly(tmpName);
        throw;
    }
    // Reached only with a completely written XML file; a writing error has left through the
    // handler above.
    Compress(tmpName, fileName);
}

} // namespace KelmarDoc
