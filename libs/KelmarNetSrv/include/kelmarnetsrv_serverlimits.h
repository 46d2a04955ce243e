// The bounds a host sets on the server before it starts. Every field has a range; the
// server refuses a value outside it before anything changes, so that no setting can
// make a request wait without end.
//
//   | field                       | default  | range            | taken by                     |
//   |-----------------------------|----------|------------------|------------------------------|
//   | MaxDatabaseConnections      | 100      | 1 ... 1,000      | the session's connection     |
//   | ConnectionWaitMilliseconds  | 120,000  | 0 ... 600,000    | pool at each logon           |
//   | MaxClientTasksPerClient     | 16       | 1 ... 1,000      | each new client task         |
//   | StopTimeoutMilliseconds     | 30,000   | 0 ... 600,000    | the stop's wait for threads  |
//   | MaxDocumentClientsPerClient | 10,000   | 1 ... 1,000,000  | each new document client     |
//   | MaxUploadedDocumentSize     | 64 MiB   | 1 ... 1 GiB      | "UploadDocument"'s inflating |
//   | MaxSqlDataRows              | 100,000  | 1 ... 10,000,000 | "GetSQLData"'s rows read     |
//   | TaskWaitTimeout             | 60,000   | 1 ... 600,000    | a request's wait for a task  |
//   | MaxIndexCursorsPerClient    | 1,000    | 1 ... 1,000,000  | each new index cursor        |
//   | MaxElementsPerFetch         | 100,000  | 1 ... 10,000,000 | each cursor fetch's answer   |
//   | MaxHitsPerFetch             | 100,000  | 1 ... 10,000,000 | each query-cursor fetch task |
//   | TransactionTimeoutMs        | 30,000   | 1 ... 3,600,000  | a client's open transaction  |
#pragma once

namespace KelmarNetSrv {

struct ServerLimits
{
    // Database connections open at once.
    int MaxDatabaseConnections = 100;
    // How long a request for a connection waits for one given back when the maximum
    // is open.
    int ConnectionWaitMilliseconds = 120000;
    // Client tasks one client may have registered at once; one more is refused.
    int MaxClientTasksPerClient = 16;
    // How long the stop waits for the index recovery, the client tasks and the HTTP
    // response threads, each.
    int StopTimeoutMilliseconds = 30000;
    // Documents one client may have registered as their client at once; one more key
    // is refused (a key registered already takes its new type).
    int MaxDocumentClientsPerClient = 10000;
    // Bytes of document XML one uploaded blob may inflate to.
    int MaxUploadedDocumentSize = 64 * 1024 * 1024;
    // Rows one "GetSQLData" reads when it asks for all of them; a result with more
    // is refused.
    int MaxSqlDataRows = 100000;
    // Milliseconds a request waits for a client task to hand it a result (a file
    // transfer's next chunk) before it answers that the task is still running.
    int TaskWaitTimeout = 60000;
    // Index cursors (section, term-hit, descriptor and query cursors together) one
    // client may hold at once; one more open or clone is refused.
    int MaxIndexCursorsPerClient = 1000;
    // Elements one cursor fetch hands over, whatever count the client asks for; the
    // answer's edge status then tells that more remain.
    int MaxElementsPerFetch = 100000;
    // Document hits one query-cursor fetch task keeps; a task that stopped at the
    // bound reports its fetch truncated.
    int MaxHitsPerFetch = 100000;
    // How long a transaction a client opened through the transaction service may stay
    // open; the server rolls back one open longer (on a store with one writer it
    // holds the write lock for everybody).
    int TransactionTimeoutMs = 30000;
};

// Raises "Server limit '<name>' must lie between <low> and <high>." for the first
// field outside its range; returns when every field lies in it.
void CheckServerLimits(const ServerLimits& limits);

} // namespace KelmarNetSrv
