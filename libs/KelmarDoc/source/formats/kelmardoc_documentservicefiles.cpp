// The files of unsaved changes of a document service: the dirty stored documents of
// the pool in the file at a path, the new ones in its companion file, whose name has
// "_New" before the extension. Both are document-XML files; each is replaced as a
// whole (XMLFileCommit), so that a write that fails leaves the previous file.
#include <kelmardoc_documentservice.h>
#include <kelmardoc_xmldocreader.h>
#include <kelmardoc_xmldocwriter.h>

#include <kelmardoc_filecommit.h>

#include <Faulter_Errors.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>

#include <optional>

namespace KelmarDoc {

namespace {

constexpr const char* kFile = "source\\kelmardoc_documentservice";

void CheckPath(const Textura::StringT<char16_t>& path, int line)
{
    if (path.IsEmpty())
        Faulter::ThrowAssertException("!strPath.IsEmpty()", kFile, line);
}

// "<folder>/<name>_New.<ext>" for "<folder>/<name>.<ext>".
Textura::StringT<char16_t> CompanionPath(const Textura::StringT<char16_t>& path)
{
    Textura::StringT<char16_t> drive, dir, name, ext;
    Pathwise::SplitPath(drive, dir, name, ext, path);
    return Pathwise::CombinePath(drive, dir, name + u"_New", ext);
}

bool IsStorageDocument(const PersistentDocumentPtr& document)
{
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = document->GetDefinitionSet();
    return !set.IsNull() && set->IsStorageDefinitionSet();
}

} // namespace

bool DocumentService::SaveChangedDocumentsToFile(const String& path, Markwell::XMLEncoding encoding)
{
    CheckPath(path, __LINE__);
    DocumentArray changed;
    DocumentArray created;
    GetChangedDocumentsFromPool(changed, created);
    bool result = false;
    if (!created.IsEmpty())
        result = SaveDocumentsToFile(created, CompanionPath(path), encoding);
    if (!changed.IsEmpty())
        result = SaveDocumentsToFile(changed, path, encoding);
    return result;
}

bool DocumentService::SaveDocumentsToFile(const DocumentArray& documents, const String& path,
                                          Markwell::XMLEncoding encoding)
{
    CheckPath(path, __LINE__);
    const Holdwell::AutoPtr<XMLDocWriter> writer(new XMLDocWriter(false));
    // The file is begun before the first document that is written, so that nothing
    // is created for documents that are all left out.
    std::optional<XMLFileCommit> file;
    for (int i = 0; i < documents.Count(); ++i) {
        const PersistentDocumentPtr& document = documents[i];
        if (IsStorageDocument(document))
            continue;
        if (!file) {
            file.emplace(path, encoding);
            file->BeginWrite(*writer);
        }
        writer->WriteContent(DocumentPtrC(document), false);
        file->WriteOut(XMLFileCommit::kWriteOutBlock);
    }
    if (!file)
        return false;
    writer->EndWrite();
    file->Commit();
    return true;
}

void DocumentService::LoadDocumentsFromFile(const String& path,
                                            const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitions,
                                            const DocReaderEvent& onOldDocument,
                                            const DocReaderEvent& onNewDocument)
{
    if (definitions.IsNull())
        Faulter::ThrowAssertException("!pDef.IsEmpty()", kFile, __LINE__);
    if (path.IsEmpty())
        return;
    const auto read = [&](const String& file, const DocReaderEvent& handler) {
        if (!Pathwise::FileExists(file))
            return;
        const Holdwell::AutoPtr<XMLDocReader> reader(new XMLDocReader());
        reader->SetSession(GetSession());
        reader->SetOnGotDocument(handler);
        reader->ReadFromURL(file, definitions);
    };
    read(path, onOldDocument);
    read(CompanionPath(path), onNewDocument);
}

void DocumentService::LoadDocumentsFromFile(const String& path,
                                            const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitions)
{
    DocReaderEvent onOldDocument;
    onOldDocument.Bind<DocumentService, &DocumentService::DocReader_GotOldDocument>(this);
    LoadDocumentsFromFile(path, definitions, onOldDocument, DocReaderEvent());
}

void DocumentService::DocReader_GotOldDocument(const IDocReader*, const DocumentPtr& document)
{
    PersistentDocument* persistent = document.IsNull() ? nullptr : document->AsPersistentDocument();
    if (!persistent)
        Faulter::ThrowAssertException("!pPersDocument.IsEmpty()", kFile, __LINE__);
    persistent->SetIsNew(false);
    persistent->SetDirtyState();
}

} // namespace KelmarDoc
