/*
 * A document tied to the service that loads it. It reaches the session through that service, fills
 * itself from the server by key, and asks the session for field values before falling back on the
 * base class. The service has to be set first: the getters raise an assertion without one.
 */
#include <kelmarnetcli_netdocument.h>
#include <kelmarnetcli_netdocumentservicebase.h>

#include <kelmardoc_field.h>
#include <kelmardoc_listsource_helpers.h>
#include <kelmardoc_session.h>

#include <Askwell_Query.h>
#include <Faulter_Errors.h>

namespace KelmarNetCli {

namespace {

constexpr const char* kFile = "source\\kelmarnetcli_netdocument";

} // namespace

NetDocument::NetDocument() : PersistentDocument(false) {}

// Emptied as it dies; when nobody would hear that, the document's own destructor lets
// the nodes go in one quiet pass instead, as the stores' documents go.
NetDocument::~NetDocument()
{
    if (EmptyingIsHeard_())
        Empty();
}

void NetDocument::SetDocumentService(NetDocumentServiceBase* service)
{
    m_pDocumentService = service;
}

Holdwell::AutoPtr<NetDocumentServiceBase> NetDocument::GetDocumentService()
{
    if (m_pDocumentService.IsNull())
        Faulter::ThrowAssertException("m_pDocumentService != NULL", kFile, __LINE__);
    return m_pDocumentService->Self();
}

Holdwell::AutoPtrC<NetDocumentServiceBase> NetDocument::GetDocumentService() const
{
    if (m_pDocumentService.IsNull())
        Faulter::ThrowAssertException("m_pDocumentService != NULL", kFile, __LINE__);
    return static_cast<const NetDocumentServiceBase*>(m_pDocumentService.Get())->Self();
}

Holdwell::AutoPtr<KelmarDoc::Session> NetDocument::GetSession()
{
    return GetDocumentService()->GetSession();
}

Holdwell::AutoPtrC<KelmarDoc::Session> NetDocument::GetSession() const
{
    return GetDocumentService()->GetSession();
}

Holdwell::AutoPtr<NetDocument> NetDocument::Self()
{
    Holdwell::AutoPtr<NetDocument> self;
    self.Attach(this, true);
    return self;
}

bool NetDocument::LoadByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                            const Holdwell::RefDataPtr<StringArray>& messages)
{
    // Answered before the service is looked at, so a missing definition or an empty key empties
    // the document even when no service is set.
    if (documentDef.IsNull() || key.IsEmpty()) {
        Empty();
        return false;
    }
    if (m_pDocumentService.IsNull())
        Faulter::ThrowAssertException("m_pDocumentService != NULL", kFile, __LINE__);
    // Passing the document itself makes the service fill this object; given a null pointer it
    // would create another.
    Holdwell::AutoPtr<NetDocument> self = Self();
    return m_pDocumentService->FindDocumentOnServer(documentDef, key, self, messages);
}

void NetDocument::GetFieldValues(const KelmarDoc::FieldPtrC& field, unsigned long language,
                                 StringArray& displayTexts, StringArray& defaultValues,
                                 StringArray& values) const
{
    // Cleared before the first return, so a field without a definition yields three empty arrays
    // and not the caller's old content.
    displayTexts.RemoveAll();
    defaultValues.RemoveAll();
    values.RemoveAll();
    const auto fieldDef = field->GetFieldDef();
    if (fieldDef.IsNull())
        return;
    const Holdwell::CoPtrC<Askwell::SQLQuery> filter =
        KelmarDoc::ListSource_FilterParser(field).Run(String());
    // The base class is asked only when the session answers false. The filter built from the
    // field's list source goes to the session alone.
    if (!GetSession()->GetFieldValues(fieldDef, language, displayTexts, defaultValues, values,
                                      Holdwell::CoPtrC<Askwell::IQuery>(filter)))
        Document::GetFieldValues(field, language, displayTexts, defaultValues, values);
}

} // namespace KelmarNetCli
