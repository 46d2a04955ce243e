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

#include <platform/com.h>

namespace KelmarDB {

// Offered by an environment whose handlers also answer the requests that clients send
// over the network (the document server's session). It tells whether the request the
// calling thread runs is one a client sent, and not one the server's own code made
// while it serves that client (the key bookkeeping after a save, the indexing of a
// remote index, the queueing of the documents a saved one refers to): the client's
// rights bind the requests it sends, and the server's own work on its behalf must not
// fail on them. An environment without this service serves no client requests.
//
// The rights that bind a client's requests (an administrator passes every one):
//
//   | service and request                 | needs                                        |
//   |-------------------------------------|----------------------------------------------|
//   | lookup "GetDocumentsDetailedFields" | rows only of the keys the client may read    |
//   | reference "GetReferenceData",       | the read right on the source; a source it    |
//   | "FindReferenceSource"               | may not read is no source                    |
//   | reference "GetReferenceDataSet",    | the read right on the document named         |
//   | "FindReferenceSourceDocuments"      | (refused with the read text), and entries of |
//   |                                     | sources it may read only                     |
//   | reference "StoreReferenceLinks"     | the write right on the stored document       |
//   | reference "SetCachingEnabled"       | an administrator                             |
//   | key "SetCurrentKeyForKeyRange"      | the range's owner                            |
//   | thesaurus "SaveThesaurus",          | the write right that the entries stored for  |
//   | "RemoveThesaurusByName", taking a   | table KELMAR_THES give (not the tables'      |
//   | lock with "SetThesLock"             | default, which grants everybody everything)  |
//   | template deleting, renaming,        | a private template its owner; a common one   |
//   | overwriting                         | the write right the entries stored for       |
//   |                                     | TEMPLATES give                               |
//   | template selections and counts      | the common templates and the client's own    |
struct IClientRequestOrigin : public IUnknown
{
    virtual bool IsClientRequest() const = 0;

protected:
    ~IClientRequestOrigin() = default;
};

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
// the thesaurus. A client changes or locks a thesaurus with the rights of the table
// above (IClientRequestOrigin).
Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_Thesaurus(vosk::IServiceEnvironment* environment);

// "Kelmar/DocumentLookupService": "GetDocumentsDetailedFields" with "DocKeys" (string
// set of document keys) and "Columns" (names separated by commas) fills "Result" with
// one data set: a row of DOCKEY and the requested columns that the type's table has
// for each stored document, whatever its type; a key listed twice gives one row. A
// client's request gets rows only of the documents the client may read.
Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_DocumentLookupService(vosk::IServiceEnvironment* environment);

} // namespace KelmarDB

PLATFORM_DEFINE_UUID(KelmarDB::IClientRequestOrigin, 0x6A41D2E7, 0x93B5, 0x4C0F, 0x8E, 0x27, 0xD1, 0x5B, 0x70,
                     0xC8, 0x3A, 0x94);
