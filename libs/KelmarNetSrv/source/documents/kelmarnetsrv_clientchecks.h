// The checks of what a logged-on client hands the server to run on its behalf: the
// access right by which a query selects documents, an SQL statement, a table name in
// place of a document table, the right on one document a request names, and the
// hits of an index a client is handed. Every
// request module that takes such a thing from a client calls these, so one rule holds
// for all of them.
//
//   | check                    | refused                                       | text   | code |
//   |--------------------------|-----------------------------------------------|--------|------|
//   | CheckClientAccessRight   | "None" for a client that is no administrator  | 1104   | 18   |
//   | CheckClientSqlStatement  | any statement while the server's SQL switch   | 1101   | 18   |
//   |                          | is off; else one that is not a single plain   | 1102   | 3    |
//   |                          | SELECT as the database gets it                |        |      |
//   | CheckClientTableName     | a table no definition set of the server names | 1103   | 18   |
//   | CheckClientSqlCondition  | as CheckClientSqlStatement, for the condition | 1101   | 18   |
//   |                          | inside "SELECT 1 FROM T WHERE (...)"          | 1102   | 3    |
//   | CheckClientDocumentRight | the read (write) right on one document, as    | reason | 4    |
//   |                          | the document requests refuse it               |        |      |
//
// Code 18 leaves the client logged on (17 would make it close its connection); code 3
// marks a request that exceeds what the server accepts; code 4 is the request
// handler's own, as the document requests answer a refused right. The request type is
// quoted in every text of the string table.
#pragma once

#include <kelmarnetsrv_netclienttoken.h>

#include <kelmardoc_enums.h>

#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Match.h>

namespace KelmarDef {
struct IDocumentDef;
}

namespace KelmarNetSrv {

class Server;
class ServerSession;

// The right a query of this client selects by. An administrator's is unchanged.
// Otherwise "Any", which adds no rights filter, becomes "Read", and "None", which
// selects exactly the documents the client is barred from, is refused; "Read",
// "Write" and "Full" stay.
KelmarDoc::AccessRight CheckClientAccessRight(const NetClientTokenPtrC& clientToken,
                                              KelmarDoc::AccessRight right,
                                              const Textura::LightStringT<char16_t>& requestType);

// While the server's switch for SQL text from clients is off (the default), any
// statement is refused. When it is on, the statement must pass Lexmoor's single-SELECT
// check as the thread's connection rewrites it for its database (a connection is
// reserved for the thread while the check runs). Nothing runs.
void CheckClientSqlStatement(Server& server, const Textura::StringT<char16_t>& statement,
                             const Textura::LightStringT<char16_t>& requestType);

// A condition a client hands the server for a WHERE clause. An empty condition is
// none and passes. Otherwise it is refused as CheckClientSqlStatement refuses
// "SELECT 1 FROM T WHERE (" + condition + ")": always while the SQL switch is off,
// else when that is not one plain SELECT (no ";", comments or INTO).
void CheckClientSqlCondition(Server& server, const Textura::StringT<char16_t>& condition,
                             const Textura::LightStringT<char16_t>& requestType);

// A table a client names in place of a document table must be one that the server's
// definition sets (the main and the property set) name: the table of a document
// definition, or the SQL destination table of a segment or of a field. Names compare
// ignoring case, as the catalogue compares them.
void CheckClientTableName(const Server& server, const Textura::StringT<char16_t>& table,
                          const Textura::LightStringT<char16_t>& requestType);

// The right of the user on one document of the definition, as "GetDocument" and the
// save check it: the read right, or with `write` the write right. A key without a
// stored document is checked as a new document. A refusal raises the check's reason
// ("User 'kim' has no permissions to read DOC-document with key '...'.").
void CheckClientDocumentRight(ServerSession& session,
                              const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                              const KelmarDef::DocKey& key, const KelmarUser::UserID& user, bool write);

// The server's indexes hold every stored document, whatever the client asking: the
// hits they hand a client keep to the documents it may read. The test admits a term
// hit or a document hit (KelmarIdx::ITermHit, KelmarIdx::IDocumentHit; anything else
// fails an assertion) when the client may read its document, the read right as
// "GetDocument" checks it, found once a key. Null for an administrator.
Holdwell::CoPtrC<vosk::_IMatch> ReadableHitsMatch(const NetClientToken& client);

} // namespace KelmarNetSrv
