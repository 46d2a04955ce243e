// The client token bound to a file session: code that holds only a token reaches
// the session it belongs to. The token does not keep its session alive.
#pragma once

#include <kelmardoc_clienttoken.h>

#include <Holdwell_MemPtr.h>

namespace KelmarFile {

class FileSessionBase;

class FileClientToken : public KelmarDoc::ClientToken
{
public:
    FileClientToken(FileSessionBase* session, bool threadSafe);
    FileClientToken(FileSessionBase* session, const UserID& userID, bool threadSafe);
    ~FileClientToken() override;

    // A token without a session is the assertion error "m_pSession != NULL".
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override;

private:
    Holdwell::MemPtr<FileSessionBase> m_pSession;
};

} // namespace KelmarFile
