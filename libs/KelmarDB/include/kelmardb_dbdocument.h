// The stored document of the SQL back end: one row of the master table of its
// document type. It loads itself from that row by key (LoadByKey) or from the
// columns of a row a caller already fetched (ReadFromFields): the blob is inflated
// when it inflates (within the document layer's document-XML limit) and read as
// plain XML otherwise, in the encoding "BLOBENCODING" names (0 UTF-16, 1 UTF-8;
// UTF-16 without the column); the dates, users and status come from the columns
// beside it, a user id of one blank " " being the empty id:
//
//   | column      | read as            | without the column                   |
//   |-------------|--------------------|--------------------------------------|
//   | CRDATE      | creation date      | the empty date                       |
//   | CREATORID   | creator            | the empty id                         |
//   | CHDATE      | change date        | the empty date                       |
//   | CHANGERID   | changer            | the empty id                         |
//   | OWNERID     | owner (recorded)   | the owner the XML gave               |
//   | STATUS      | document status    | dsUpdated (an empty value: dsNew)    |
//
// A document is new from construction until it is read from a row; the document
// service that created it is kept without a reference.
#pragma once

#include <kelmardoc_persistentdocument.h>

#include <Holdwell_MemPtr.h>
#include <ZEPT_Properties.h>

namespace KelmarDoc {
class DocumentLockInfo;
class XMLDocReader;
} // namespace KelmarDoc

namespace KelmarDB {

class DBDocumentServiceBase;
class DBSessionBase;
namespace Private {
class MasterRow;
}

class DBDocument : public KelmarDoc::PersistentDocument
{
public:
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;

    explicit DBDocument(bool threadSafe);
    ~DBDocument() override;

    // Set once, by the service's CreateDocument.
    void SetDocumentService(DBDocumentServiceBase* service);
    // Both assert "m_pDocumentService != NULL".
    Holdwell::AutoPtr<DBDocumentServiceBase> GetDocumentService();
    Holdwell::AutoPtrC<DBDocumentServiceBase> GetDocumentService() const;

    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override;
    Holdwell::AutoPtr<DBSessionBase> GetSession_();
    Holdwell::AutoPtrC<DBSessionBase> GetSession_() const;
    Holdwell::AutoPtr<DBDocument> Self();
    Holdwell::AutoPtrC<DBDocument> Self() const;

    bool IsNew() const override;
    void SetIsNew(bool isNew) override;

    // Empties the document, then reads the master row of the key. False, the
    // document left empty, without definition or key, without a row, and for a row
    // that another user locked against reading (lsNoReadWrite) when the client user
    // does not own that lock. Reader errors go to `messages` (the result then says
    // whether the document could be read) or, without a list, raise.
    bool LoadByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                   const Holdwell::RefDataPtr<StringArray>& messages) override;
    // Fills the document from the columns of one master-table row: clean, no longer
    // new, content from "BLOB", then the columns of the table above. A missing or
    // null blob is logged and raises the assertion "!pByteArrayValue.IsEmpty()". The
    // reader raises or collects its errors as it is set, unless `messages` is given,
    // which then receives them. The document is emptied first unless its maker knows
    // it holds nothing yet (`emptyFirst` false: made for the row and not shown to
    // anyone).
    bool
    ReadFromFields(const ZEPT::IPropertiesPtrC& fields,
                   const Holdwell::AutoPtr<KelmarDoc::XMLDocReader>& reader,
                   const DefinitionSetPtrC& definitions,
                   const Holdwell::RefDataPtr<StringArray>& messages = Holdwell::RefDataPtr<StringArray>(),
                   bool emptyFirst = true);
    // ReadFromFields of the fields `row` reads, made once by a caller that reads the
    // rows of one record set one after another.
    bool ReadFromRow(const Private::MasterRow& row, const Holdwell::AutoPtr<KelmarDoc::XMLDocReader>& reader,
                     const DefinitionSetPtrC& definitions, const Holdwell::RefDataPtr<StringArray>& messages,
                     bool emptyFirst);

    // The selectable values of a list field: the session's (an SQL list source),
    // else the field definition's enumeration.
    void GetFieldValues(const KelmarDoc::FieldPtrC& field, unsigned long language, StringArray& displayTexts,
                        StringArray& defaultValues, StringArray& values) const override;

protected:
    // Copies another stored document of the same service; any other document
    // raises 1007 "Attempt to copy document of inappropriate type.".
    void DoUnsafeCopy(KelmarDoc::Document* source) override;

private:
    // LoadByKey's read of the row it found, with the row's lock.
    bool LoadRow_(DBDocumentServiceBase& service, const KelmarDoc::DocumentLockInfo& lockInfo,
                  const Private::MasterRow& row, const DocumentDefPtrC& documentDef,
                  const Holdwell::RefDataPtr<StringArray>& messages);
    // ReadFromFields into a list of messages, of the blob's bytes.
    bool ReadWithMessages_(const Holdwell::AutoPtr<KelmarDoc::XMLDocReader>& reader,
                           const unsigned char* data, int count, const DefinitionSetPtrC& definitions,
                           Markwell::XMLEncoding encoding, const Holdwell::RefDataPtr<StringArray>& messages);

    bool m_bIsNew = true;
    Holdwell::MemPtr<DBDocumentServiceBase> m_pDocumentService;
};

using DBDocumentPtr = Holdwell::AutoPtr<DBDocument>;
using DBDocumentPtrC = Holdwell::AutoPtrC<DBDocument>;

} // namespace KelmarDB
