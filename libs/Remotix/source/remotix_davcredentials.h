// DAVCredentials: a resource's URL, user name, password and SSL flag, fixed at
// construction. The password is kept in memory only: it is handed to copies of the
// credentials, to the HTTP object and inside the "Authorization" value, nowhere else.
#pragma once

#include "remotix_interfaces.h"

#include <Holdwell_ComObj.h>
#include <Lexmoor_Url.h>

namespace Remotix {

class DAVCredentials : public Holdwell::UnknownImplBase, public IDAVCredentials
{
public:
    // keepFilePath: a path that does not end in "/" is written back without one (the
    // URL parser takes a path without a "." for a folder).
    DAVCredentials(const String& url, const String& userName, const String& password, bool useSSL,
                   bool keepFilePath = false);

    String GetURL() const override { return m_strURL; }
    String GetUserName() const override { return m_strUserName; }
    String GetPassword() const override { return m_strPassword; }
    bool GetUseSSL() const override { return m_bUseSSL; }
    String GetAuthorization() const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    void SetURL(const String& url);
    void SetUseSSL(bool useSSL);
    String Written(const String& url, const String* protocol) const;

    String m_strURL;
    String m_strUserName;
    String m_strPassword;
    bool m_bUseSSL = false;
    bool m_bKeepFilePath;
};

namespace Private {

// The URL as the parser writes it back; with fileForm the "/" the writer puts after
// every path without a "." is left off again.
String WrittenURL(const Lexmoor::URLT<char16_t>& url, bool fileForm);
// Whether the path of a URL or an href (before its query and anchor) ends in "/".
bool EndsInSlash(const String& url);

} // namespace Private

} // namespace Remotix
