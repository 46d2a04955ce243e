// What the logged-on user and everybody may do with one document, as the server
// answered it, turned into yes/no questions. Header-only: the key type is compiled
// in KelmarDef, which a user of this record links.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_Enums.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>

namespace KelmarNet {

// Made as Holdwell::AutoObject<NetDocumentAccessPermissions, Holdwell::RefObject>
// and held through Holdwell::AutoPtr; never changed after construction.
class NetDocumentAccessPermissions : public virtual Holdwell::RefObjectBase
{
public:
    using Key = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;

    NetDocumentAccessPermissions(const Key& key, KelmarDef::AccessType userAccess,
                                 KelmarDef::AccessType everyoneAccess, bool canChangePermission)
        : m_KeyText(key.GetText()), m_UserAccess(userAccess), m_EveryoneAccess(everyoneAccess),
          m_bCanChangePermission(canChangePermission)
    {}

    // A record for a document about which no answer is at hand: `access` for the
    // user and for everybody, no change of permissions.
    static Holdwell::AutoPtr<NetDocumentAccessPermissions> Default(const Key& key,
                                                                   KelmarDef::AccessType access)
    {
        return Holdwell::AutoPtr<NetDocumentAccessPermissions>(
            new Holdwell::AutoObject<NetDocumentAccessPermissions, Holdwell::RefObject>(key, access, access,
                                                                                        false));
    }

    // The stored text is already in normal form, so the key is rebuilt unchanged.
    Key GetKey() const { return Key(m_KeyText); }

    bool CanRead() const { return m_UserAccess == KelmarDef::Read || m_UserAccess == KelmarDef::Full; }
    bool CanWrite() const { return m_UserAccess == KelmarDef::Write || m_UserAccess == KelmarDef::Full; }
    bool CanEveryoneRead() const
    {
        return m_EveryoneAccess == KelmarDef::Read || m_EveryoneAccess == KelmarDef::Full;
    }
    // Everybody writes only with full access; Write alone is not enough.
    bool CanEveryoneWrite() const { return m_EveryoneAccess == KelmarDef::Full; }
    bool CanChangePermission() const { return m_bCanChangePermission; }
    bool CanEveryoneChangePermission() const { return false; }

private:
    Textura::StringT<char16_t> m_KeyText;
    KelmarDef::AccessType m_UserAccess;
    KelmarDef::AccessType m_EveryoneAccess;
    bool m_bCanChangePermission;
};

} // namespace KelmarNet
