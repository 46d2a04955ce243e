// The document lookup service: for code that holds only a session's environment, a
// document loaded by its key through the session's document service, and chosen
// columns of many documents at once. The columns come from one request to
// "Kelmar/DocumentLookupService", which the back end's handler answers:
//
//   | request                      | parameters                                   | result |
//   |------------------------------|----------------------------------------------|--------------------------|
//   | "GetDocumentsDetailedFields" | "DocKeys" (string set of key texts, in order) | "Result" (data set, one
//   | |                              | "Columns" (text, passed on unchanged)         | row per found
//   document)  |
//
// Every back end's session makes one and offers it in its environment under the
// interface's id.
#pragma once

#include <kelmardoc_document.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>
#include <ZEPT_Properties.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarDoc {

struct IDocumentLookupService : public IUnknown
{
    // True when the document was found; `document` is emptied otherwise. A key whose
    // type names no document definition answers false without asking the document
    // service. With `open` the document service treats the find as an opening of the
    // document. Raises the unsupported-service error without a session.
    virtual bool FindDocument(const KelmarDef::DocKey& key, Holdwell::AutoPtr<Document>& document,
                              bool open) = 0;
    // Empties the rows' target, then hands it each row of the answer in the order the
    // answer gives them; an answer without a data set gives no rows. Errors of the
    // request pass to the caller, the rows inserted so far staying in the target.
    // Raises the unsupported-service error without a dynamic-request service.
    virtual void
    GetDocumentsDetailedFields(vosk::IteratorT_<KelmarDef::DocKey> keys,
                               const Textura::StringT<char16_t>& columns,
                               vosk::InserterT_<const Holdwell::CoPtrC<ZEPT::IProperties>&> rows) = 0;

protected:
    ~IDocumentLookupService() = default;
};

// A new service over the environment, which owns it: the service keeps the
// environment without a reference and must not outlive it.
Holdwell::CoPtr<IDocumentLookupService> Create_DocumentLookupService(vosk::IServiceEnvironment* environment);

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IDocumentLookupService, 0x83E056B5, 0xFAC4, 0x4A8A, 0xB4, 0xC4, 0x24, 0x11,
                     0xAC, 0x5E, 0x32, 0x1E);
