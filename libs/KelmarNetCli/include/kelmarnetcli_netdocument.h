// The stored document of a client session: a persistent document that its document
// service creates, loads from the document server and saves back. It is new from its
// construction until it is loaded or saved; the service that made it is kept without
// a reference (the session outlives every document it pools).
#pragma once

#include <kelmardoc_persistentdocument.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_MemPtr.h>

namespace KelmarNetCli {

class NetDocumentServiceBase;

class NetDocument : public KelmarDoc::PersistentDocument
{
public:
    NetDocument();
    // Empties the document first, so that its blocks go while the service is there.
    ~NetDocument() override;

    void SetDocumentService(NetDocumentServiceBase* service);
    // Both assert "m_pDocumentService != NULL".
    Holdwell::AutoPtr<NetDocumentServiceBase> GetDocumentService();
    Holdwell::AutoPtrC<NetDocumentServiceBase> GetDocumentService() const;

    // The session of the document service.
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override;
    bool IsNew() const override { return m_bIsNew; }
    void SetIsNew(bool isNew) override { m_bIsNew = isNew; }
    Holdwell::AutoPtr<NetDocument> Self();

    // Without definition or key: emptied, false, nothing sent. Otherwise the server's
    // content is read into this document, past the pool (FindDocumentOnServer).
    bool LoadByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                   const Holdwell::RefDataPtr<StringArray>& messages) override;
    // The values of the field's list source as the session answers them, else the
    // document's own; a field without definition has none.
    void GetFieldValues(const KelmarDoc::FieldPtrC& field, unsigned long language, StringArray& displayTexts,
                        StringArray& defaultValues, StringArray& values) const override;

private:
    bool m_bIsNew = true;
    Holdwell::MemPtr<NetDocumentServiceBase> m_pDocumentService;
};

using NetDocumentPtr = Holdwell::AutoPtr<NetDocument>;
using NetDocumentPtrC = Holdwell::AutoPtrC<NetDocument>;

} // namespace KelmarNetCli
