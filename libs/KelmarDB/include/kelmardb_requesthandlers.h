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

} // namespace KelmarDB
