// What the document requests of this folder share: the rows they add to the request
// table, and the reading of the one body element that names a document by its key.
#pragma once

#include <kelmarnetsrv_xmlrequestreader.h>

#include <KelmarDef_Keys.h>
#include <markwell_xmlcontenthandler.h>

namespace KelmarNetSrv {

// "GetDocument", "DeleteDocument", the two batch requests over a key range,
// "GetDocumentStatus", "GetDocumentAccessInfo", "GetDocumentClients", then
// "SetDocumentLock", "RegisterDocumentClient", "UnRegisterDocumentClient", "FieldValues",
// "LookupArray", "GetDocumentCountEx", the selection requests ("SelectDocumentProxies",
// "TranslateDocumentAnchor", "SelectDocumentsPhase1", "GetSelectDocumentsFile",
// "SelectDocumentsPhase2"), "ReturnKeyRanges", "GetDocumentInfo", "UploadDocument",
// "GetSQLData", "TableExists", "UpdateDocuments" and "UpdateSqlDests", added by the server object after
// the rows of the request folder.
void AddRequestRows_documents(RequestTable& table);

// The body element of a request on one document: `element` with the one attribute
// `keyAttribute`. Another element raises the unrecognised-element error, another
// attribute the unrecognised-attribute error; of several key attributes the last
// counts. A key that is missing, empty or all blanks (which names no document either)
// raises the missing-attribute error. The key comes back normalised.
KelmarDef::DocKey ReadDocumentKeyElement(const Markwell::XMLView& qName,
                                         const Markwell::XMLAttributesPtr& attributes,
                                         const Textura::LightStringT<char16_t>& element,
                                         const Textura::LightStringT<char16_t>& keyAttribute);

} // namespace KelmarNetSrv
