// The document rights of a client as a condition on rows: what the document server
// adds to every selection, count, position, field-value list and SQL-data select a
// client's request runs, so that those read only what the client's document requests
// would let it read.
//
// The condition gives the decision of the document requests' check
// (KelmarSecurity::HasAccess) for each stored document, in SQL, on every back end:
// - a document whose owner column (OWNERID, else USERID) is NULL is no stored
//   document and refused; a master table without either column refuses all;
// - the owner passes;
// - otherwise the permission list of the document decides, each trustee's entry
//   being the document's own (DOCUMENT_PERMISSIONS2) or, without one, the table's
//   (TABLE_PERMISSIONS2, with everyone's entry of the tables' default): the entry of
//   the user the client acts for decides alone; else its groups' entries, of which
//   one that allows allows; else everyone's entry.
// The user's groups, the represented user and the table's list are read once when the
// condition is made; the document entries are read by the database with the rows.
//
// A master table (the table of a document definition) is narrowed by its own
// columns; any other table with a DOCKEY column (SQL destinations, history tables) by
// the keys that the masters hold readable; a table without DOCKEY holds no document
// values and is not narrowed.
#pragma once

#include <kelmardoc_enums.h>

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <KelmarSecurity_ACL.h>
#include <KelmarUser_IDs.h>
#include <Textura_LightString.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarDB {

// Offered by an environment whose selections serve clients that the stored document
// rights bind: the document server's session, whose threads each serve one client or
// the server itself. A two-tier session offers none (its user reaches the database
// itself, and its selections keep the store's own rule).
struct IClientDocumentRights : public IUnknown
{
    // Whether the calling thread serves a client whose document rights narrow what it
    // selects (a logged-on client that is no administrator), with its user.
    virtual bool FindBoundClient(KelmarUser::UserID& user) const = 0;

protected:
    ~IClientDocumentRights() = default;
};

// The condition above for the client the calling thread serves, or null when nothing
// narrows: no environment or one without IClientDocumentRights, a thread that serves no
// bound client, the right Any, a table without DOCKEY. The right None and Read ask
// the read right; Write and Full the write right.
Holdwell::CoPtrC<Askwell::IFilter> ClientRowsFilter(vosk::IServiceEnvironment* environment,
                                                    const Textura::LightStringT<char16_t>& table,
                                                    KelmarDoc::AccessRight right);

// The condition for the user, on the thread's connection of the environment; null
// when the user, or the one it acts for, is an administrator, or the table holds no
// DOCKEY.
Holdwell::CoPtrC<Askwell::IFilter> DocumentRightsFilter(vosk::IServiceEnvironment* environment,
                                                        const KelmarUser::UserID& user,
                                                        const Textura::LightStringT<char16_t>& table,
                                                        KelmarSecurity::OperationEnum op);

} // namespace KelmarDB

PLATFORM_DEFINE_UUID(KelmarDB::IClientDocumentRights, 0x2F6C81B3, 0x5A0E, 0x4D72, 0x9B, 0x14, 0xC3, 0x7E,
                     0x08, 0xA9, 0x6D, 0x51);
