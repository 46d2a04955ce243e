// The server's store: whether it exists yet, and on the first start the store made
// with the schema of the definition file and the administrator the server logs on
// with. Failures raise StartError with the program's exit codes.
#pragma once

#include "kelmar_server_options.h"

#include <kelmardoc_connectiondefs.h>
#include <kelmarnetsrv_server.h>

#include <Textura_String.h>

#include <optional>
#include <string>

namespace KelmarServer {

// The administrator's password for the first start: the first line of the password
// file (refused when others may read it), else KELMAR_ADMIN_PASSWORD, else none.
std::optional<std::string> ReadAdminPassword(const Options& options);

// The connection text the server and the program open the store with.
Textura::StringT<char16_t> StoreConnectionString(const Options& options);

// The store holds the server's tables (SQLite: the file exists; PostgreSQL: the
// catalogue has a USERS table). Raises ecCannotOpenStore when it cannot be reached.
bool StoreExists(const Options& options);

// The definition file exists and reads as a definition set with at least one
// document type; else ecCannotOpenStore naming the file.
void CheckDefinitionFile(const Options& options);

// Makes the store with its schema and the administrator (a member of ADMINISTRATOR,
// with the digest of name and password), and the key ranges of the server's working
// store. An SQLite store is made beside its place and moved there when complete, so
// that a failed first start leaves no store behind.
void CreateStore(const Options& options, const std::string& password);

// The installation's data folder: share/kelmar beside the folder of the program's file,
// as an installation lays it out (PREFIX/bin/kelmar-server reads PREFIX/share/kelmar)
// and as the build tree does (build/<preset>/bin, build/<preset>/share/kelmar).
std::string InstallationDataFolder();

// On a first start without a definition file of the user's (no --definitions and no
// DIR/definitions.xml): copies the installation's definition file to DIR/definitions.xml,
// so that a later change of it is the user's own and the store's digest stays true.
// Returns whether it made the file. Raises ecCannotOpenStore when it cannot.
bool ProvideDefinitions(const Options& options);

// On the first start, once the server runs: registers the set's first index
// definition as the live index of the same id, its files in DIR/indexes/, which the
// server then builds and keeps up to date. Returns the index's id; empty when the set
// has no index definition.
std::string RegisterDefaultIndex(KelmarNetSrv::Server& server, const Options& options);

// The connection definition the server starts with: the store, the definition file,
// the administrator as the server's user, and the data log (one file a day in
// DataLogFolder) unless the options turn it off.
KelmarDoc::ConnectionDef ServerConnectionDef(const Options& options);

// The message of an exception of the system, one line, passwords masked.
std::string ErrorText(const std::exception& error);

} // namespace KelmarServer
