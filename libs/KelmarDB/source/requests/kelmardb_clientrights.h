// The rights of the client whose request a handler runs, for the requests that bind
// them: those a client sent over the network (KelmarDB::IClientRequestOrigin). Any
// other request (a two-tier session's own, the server's own work on a client's
// behalf) and an administrator's are unrestricted, and nothing is looked up for them.
//
// The read and write rights are those of the document requests, with their texts
// ("User 'kim' has no permissions to read DOC-document with key '...'."), so that a
// client meets one rule whichever way it asks. Refusals of a right that only an
// administrator (or an owner) holds carry the network code 18, which leaves the
// client logged on.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <Tablora_Interfaces.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDB {

// The network code of a refused right: the client stays logged on.
inline constexpr int kCodeAccessDenied = 18;

class ClientRights
{
public:
    // Asks the environment once whether the calling thread runs a client's request,
    // and then for whom.
    explicit ClientRights(vosk::IServiceEnvironment* environment);

    // No client request, or an administrator's.
    bool IsUnrestricted() const { return m_bUnrestricted; }
    const KelmarUser::UserID& GetUserID() const { return m_UserID; }

    // Whether the client may read the stored document; a key without a stored
    // document is not readable.
    bool MayRead(const KelmarDef::DocKey& key) const;
    // Raises the document requests' refusal of the read.
    void CheckMayRead(const KelmarDef::DocKey& key) const;
    // The write right on a stored document; one without an owner is not stored (gone,
    // or never saved) and is checked as a new document, which every user may save.
    void CheckMaySave(const KelmarDef::DocKey& key) const;
    // Code 18 "Request 'name' of 'uri' needs an administrator." for a restricted client.
    void CheckAdministrator(const Askwell::IDynamicRequest& request) const;
    // Whether the client may change what the table holds: unrestricted, or given the
    // write right by the entries stored for the table in TABLE_PERMISSIONS2. The list
    // the security service makes of a table begins with everyone's Full of the tables'
    // default, which would let every client change everything; only what an
    // administrator stored counts here.
    bool MayWriteTable(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                       const Textura::StringT<char16_t>& table) const;
    // The client's user name for a text (its id where it has none).
    Textura::StringT<char16_t> GetUserName() const;
    // Raises the text with code 18.
    [[noreturn]] static void Refuse(const Textura::StringT<char16_t>& text);

private:
    vosk::IServiceEnvironment* m_pEnvironment;
    bool m_bUnrestricted = true;
    KelmarUser::UserID m_UserID;
};

} // namespace KelmarDB
