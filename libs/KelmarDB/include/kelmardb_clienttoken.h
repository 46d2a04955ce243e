// The client token bound to an SQL session: code that holds only a token reaches
// the session it belongs to. The token does not keep its session alive; whoever
// holds tokens drops them before the session goes.
#pragma once

#include <kelmardoc_clienttoken.h>

#include <Holdwell_MemPtr.h>

namespace KelmarDB {

class DBSessionBase;

class DBClientToken : public KelmarDoc::ClientToken
{
public:
    DBClientToken(DBSessionBase* session, bool threadSafe);
    DBClientToken(DBSessionBase* session, const UserID& userID, bool threadSafe);
    ~DBClientToken() override;

    // A token without a session is an assertion error.
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override;

private:
    Holdwell::MemPtr<DBSessionBase> m_pSession;
};

} // namespace KelmarDB
