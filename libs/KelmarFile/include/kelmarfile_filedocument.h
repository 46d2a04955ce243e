// The stored document of a file store: one UTF-8 XML file of its type's folder. It
// is new from its making until a save has written it or LoadByKey has read it; the
// document service that made it is kept without a reference.
#pragma once

#include <kelmardoc_persistentdocument.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_MemPtr.h>

namespace KelmarFile {

class FileDocumentServiceBase;

class FileDocument : public KelmarDoc::PersistentDocument
{
public:
    explicit FileDocument(bool threadSafe);
    // Empties the document before the service pointer goes.
    ~FileDocument() override;

    // The service's session; without a service the back pointer's null-data error.
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override;
    // Both under the document's lock.
    bool IsNew() const override;
    void SetIsNew(bool isNew) override;
    // Empties the document, then reads its file. False, the document left empty,
    // without definition or key, logged off, or without a file; a file read leaves
    // the document stored (not new). Without a service "!m_pDocumentService.IsEmpty()".
    // The list is not used: the whole document is always read.
    bool LoadByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                   const Holdwell::RefDataPtr<StringArray>& messages) override;

    Holdwell::AutoPtr<FileDocument> Self();
    void SetDocumentService(FileDocumentServiceBase* service);

private:
    bool m_bNew = true;
    Holdwell::MemPtr<FileDocumentServiceBase> m_pDocumentService;
};

using FileDocumentPtr = Holdwell::AutoPtr<FileDocument>;
using FileDocumentPtrC = Holdwell::AutoPtrC<FileDocument>;

} // namespace KelmarFile
