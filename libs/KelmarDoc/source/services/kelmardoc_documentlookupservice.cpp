/*
 * Finds documents by two different paths. A single document comes from the session's document
 * service, once the definition for the key's type has been found. Detailed fields of many
 * documents come from a named request service: keys and columns go out as parameters, and the
 * resulting dataset is copied into the caller's rows. Both methods clear their output first, so a
 * failure leaves nothing of an earlier call behind.
 */
#include <kelmardoc_documentlookupservice.h>
#include <kelmardoc_session.h>

#include "kelmardoc_servicerequest.h"

#include <Askwell_IteratorStringset.h>
#include <Askwell_RequestInterfaces.h>
#include <Askwell_Sets.h>
#include <Holdwell_ComObj.h>

namespace KelmarDoc_DocumentLookupService_Impl {

using KelmarDoc::Private::ServiceRequest;
using String = Textura::StringT<char16_t>;
using Row = Holdwell::CoPtrC<ZEPT::IProperties>;

constexpr KelmarDoc::Private::RequestServiceName kLookupService{u"Kelmar/DocumentLookupService",
                                                                u"/Kelmar/DocumentLookupService/XMLSchema"};

// A key travels as its stored text.
struct KeyText
{
    static String ToText(const KelmarDef::DocKey& key) { return key.GetText(); }
};

class DocumentLookupService : public Holdwell::UnknownImplBase, public KelmarDoc::IDocumentLookupService
{
public:
    explicit DocumentLookupService(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment) {}

    bool FindDocument(const KelmarDef::DocKey& key, Holdwell::AutoPtr<KelmarDoc::Document>& document,
                      bool open) override;
    void GetDocumentsDetailedFields(vosk::IteratorT_<KelmarDef::DocKey> keys, const String& columns,
                                    vosk::InserterT_<const Row&> rows) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // A refused interface must leave a null pointer in the output, as COM demands; a caller
        // may look at the pointer and not at the result code.
        if (Holdwell::AnswerInterface<KelmarDoc::IDocumentLookupService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Not owned: the environment owns the service.
    vosk::IServiceEnvironment* m_pEnvironment;
};

bool DocumentLookupService::FindDocument(const KelmarDef::DocKey& key,
                                         Holdwell::AutoPtr<KelmarDoc::Document>& document, bool open)
{
    document = nullptr;
    const KelmarDoc::SessionPtr session = m_pEnvironment->GetService<KelmarDoc::ISession>()->GetSession();
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    // A key whose type has no definition is an ordinary miss: the answer is false and the document
    // stays null.
    if (!KelmarDoc::FindDocumentDef(KelmarDoc::SessionPtrC(session), key.GetType(), documentDef))
        return false;
    KelmarDoc::PersistentDocumentPtr found;
    const bool result = session->GetDocumentService()->FindDocumentByKey(
        documentDef, key, found, KelmarDoc::DocumentService::StringArrayPtr(), open);
    // Assigned whatever the result is, so the caller gets just what the document service left in
    // the local pointer.
    document = found;
    return result;
}

void DocumentLookupService::GetDocumentsDetailedFields(vosk::IteratorT_<KelmarDef::DocKey> keys,
                                                       const String& columns,
                                                       vosk::InserterT_<const Row&> rows)
{
    // Before anything can fail: the caller never sees rows of an earlier call.
    rows.Empty();
    ServiceRequest request(m_pEnvironment, kLookupService, u"GetDocumentsDetailedFields");
    // The iterator is moved into the string set, so the keys are used up here and must not be read
    // again below.
    request.Param(u"DocKeys",
                  Askwell::QueryValue(
                      Askwell::IteratorStringsetT<KelmarDef::DocKey, KeyText>::Create(std::move(keys))));
    request.Param(u"Columns", columns);
    request.Execute();
    const Holdwell::CoPtr<Askwell::IDataset> dataset = request.ObjectResult<Askwell::IDataset>(u"Result");
    // A null result is no error: the rows simply stay empty.
    if (!dataset.IsNull())
        Askwell::Copy(rows, dataset);
}

} // namespace KelmarDoc_DocumentLookupService_Impl

namespace KelmarDoc {

Holdwell::CoPtr<IDocumentLookupService> Create_DocumentLookupService(vosk::IServiceEnvironment* environment)
{
    // The service keeps the bare environment pointer, so the environment has to outlive it.
    return Holdwell::CoPtr<IDocumentLookupService>(
        new Holdwell::UnknownImplT<KelmarDoc_DocumentLookupService_Impl::DocumentLookupService>(environment));
}

} // namespace KelmarDoc
