// The factories of the request handlers of the SQL store, one per request service of
// a session. The session's service environment makes each handler with its factory
// and binds it under its URI on the request service of
// Tablora::CreateDynamicRequestService; the request service then calls it with each
// request's results, the request and the request's database connection.
//
// Every factory takes the environment that makes the handler (kept as a back
// pointer, not counted: the environment outlives the handler) and returns the new
// handler with its caller holding the only reference.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDB {

// "Kelmar/TransactionService": the counted transaction steps of the request's
// connection, without parameters.
//
//   | request               | result                                       |
//   |-----------------------|----------------------------------------------|
//   | "BeginTransaction"    | none                                         |
//   | "CommitTransaction"   | none                                         |
//   | "InTransaction"       | "Result": whether the level is above 0 (the  |
//   |                       | result set is made when the caller gave none)|
//   | "RollbackTransaction" | none                                         |
//
// A step that fails (a closed connection, an error of the database) raises the
// connection's error to the caller and leaves the level as it was.
Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_TransactionService(vosk::IServiceEnvironment* environment);

// "Kelmar/DocumentTemplateService": the templates of TEMPLATES. Every request with a
// result replaces the caller's result set.
//
//   | request                         | parameters                        | result      |
//   |---------------------------------|-----------------------------------|-------------|
//   | "DeleteDocTemplate"             | "TemplateId"                      | none        |
//   | "GetDocTemplatesCount"          | the query's                       | "Count"     |
//   | "RenameDocTemplate"             | "TemplateId", "NewName"           | none        |
//   | "SaveDocumentAsTemplate"        | "DocKey", "Title",                | none        |
//   |                                 | "PrivateTemplate", "CATALOGKEY",  |             |
//   |                                 | "OverwriteTemplate" (optional)    |             |
//   | "SaveDocumentContentAsTemplate" | "Document" (bytes),               | none        |
//   |                                 | "DocumentDefID", "Title",         |             |
//   |                                 | "PrivateTemplate", "TemplateID",  |             |
//   |                                 | "CATALOGKEY", "OverwriteTemplate" |             |
//   | "SelectTemplates",              | the query's                       | "Result"    |
//   | "SelectTemplateProxies"         |                                   | (record set)|
//
// A query's parameters, all optional: "SelectColumns", "Table", "OrderBy",
// "Filter" with "FilterParams" (its values in marker order), "DocumentDefID" and
// "CATALOGKEY" (each adds its condition). A "Table" that is not a table with the
// standard template columns reads TEMPLATES; a filter, column list or order text
// that could change the statement is refused before anything runs.
Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_DocumentTemplateService(vosk::IServiceEnvironment* environment);

// "Kelmar/DocumentReferenceService": resolution of reference keys to their sources
// (with a cache of the lookups, off when the handler is made, which the handler also
// offers as vosk::IDiscardCache), the link rows of a target document in
// DOC_REFERENCE_LINKS, and the values a reference copies from its source. Each request
// that sets results first replaces the result set with a new one.
//
//   | request                        | parameters                    | results            |
//   |--------------------------------|-------------------------------|--------------------|
//   | "DiscardCache"                 | none                          | none               |
//   | "DiscardCacheForSource"        | "Key"                         | none               |
//   | "FindReferenceSource"          | "SegmentID", "ReferenceID",   | when found:        |
//   |                                | "ReferenceKey"                | "Result" (true),   |
//   |                                |                               | "DocKey","BlockKey"|
//   | "FindReferenceSourceDocuments" | "DocKey"                      | "Result" (strings) |
//   | "GetCachingEnabled"            | none                          | "Result" (bool)    |
//   | "GetReferenceData"             | as FindReferenceSource        | when found:        |
//   |                                |                               | "DocKey",          |
//   |                                |                               | "BlockKey",        |
//   |                                |                               | "Result" (props)   |
//   | "GetReferenceDataSet"          | "DocKey"                      | "Result" (props of |
//   |                                |                               | props)             |
//   | "SetCachingEnabled"            | "Value" (bool)                | none               |
//   | "StoreReferenceLinks"          | "DocKey"                      | none               |
//
// The link requests do nothing when the store has no DOC_REFERENCE_LINKS.
Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_DocumentReferenceService(vosk::IServiceEnvironment* environment);

// "Kelmar/KeyService": the key ranges of the session's local key service
// (KelmarDoc::ILocalKeyService, asked from the environment at each request).
//
//   | request                               | parameters                         | results          |
//   |---------------------------------------|------------------------------------|------------------|
//   | "FindKeyRangeByDocKey"                | "Key", "IgnoreSuffix" (optional,   | when found:      |
//   |                                       | true when absent)                  | "Result" (true), |
//   |                                       |                                    | "UserID","MinKey"|
//   |                                       |                                    | "MaxKey",        |
//   |                                       |                                    | "CurrentKey",    |
//   |                                       |                                    | "IsActive"       |
//   | "SetCurrentKeyForKeyRange"            | "Key", "UserID", "MinKey","MaxKey" | none             |
//   | "SetIgnoreKeySuffixes"                | none read                          | none             |
//   | "UpdateAllDocumentsOwnerFromKeyRange" | "UserId"                           | none             |
//   | "UpdateDocumentsOwnerFromKeyRange"    | "UserId", "DocumentDefID"          | none             |
//
// The owner updates are for administrators (the client agent's IsClientAdmin) and run
// on the request's connection inside the caller's transaction; a current key moves
// only forward.
Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_KeyService(vosk::IServiceEnvironment* environment);

// "Kelmar/ThesService": the thesauri of KELMAR_THES, KELMAR_THES_NODES and
// KELMAR_THES_RELS as the thesaurus model loads and saves them, and the edit locks of
// thesauri (name to session, in memory, shared by every request to this handler).
// Every read but "GetAllThesData" replaces the caller's result set; "GetAllThesData"
// fills it with "Nodes" and "NodeLinks". "SaveThesaurus" and "RemoveThesaurusByName"
// each run in one transaction and are refused while another live session holds the
// name's lock; on the document server they first make its thesaurus service forget
// the thesaurus.
Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_Thesaurus(vosk::IServiceEnvironment* environment);

// "Kelmar/DocumentLookupService": "GetDocumentsDetailedFields" with "DocKeys" (string
// set of document keys) and "Columns" (names separated by commas) fills "Result" with
// one data set: a row of DOCKEY and the requested columns that the type's table has
// for each stored document, whatever its type; a key listed twice gives one row.
Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_DocumentLookupService(vosk::IServiceEnvironment* environment);

} // namespace KelmarDB
