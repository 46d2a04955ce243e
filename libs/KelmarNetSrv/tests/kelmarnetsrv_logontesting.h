// What the logon tests share: a started server on a store (SQLite, or PostgreSQL
// through the fixture) with the user "kim" (password "secret") beside "admin", the
// digest setting pinned in the test's registry hive, the credential as a client sends
// it, and the requests over the raw client.
#pragma once

#include "kelmarnetsrv_rawhttp.h"
#include "kelmarnetsrv_testing.h"

#include <kelmarnetsrv_server.h>

#include <Hivemark_RegKey.h>
#include <Holdwell_RefObject.h>
#include <KelmarUser_Digest.h>
#include <Squeezel_Mime64Coder.h>

#include <platform/registry.h>

#include <optional>
#include <regex>
#include <string>

namespace KelmarNetSrvTest {

// The Base64 text of the coder, with its header, of the digest of name and password.
inline std::string Credential(const std::string& user, const std::string& password)
{
    const String digest = KelmarUser::EncryptUserNamePassword(W(user), W(password));
    Textura::StringT<char> text;
    text.Copy(digest.c_str(), digest.Length());
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    coder.Encode(text);
    return std::string(text.c_str(), static_cast<std::size_t>(text.Length()));
}

// The digest the stores compare, pinned to MD5 in the test's hive.
inline void PinDigest()
{
    Hivemark::RegKey key(true);
    key.Create(platform::HKEY_CURRENT_USER, String(u"SOFTWARE\\Orvane\\libs\\KelmarUser"),
               Hivemark::kKeyReadWrite);
    key.SetValue(String(u"EncryptionMethod"), String(u"MD5"));
}

// A user row with the digest of its password.
inline void AddUser(Tablora::IConnection& connection, const std::string& id, const std::string& name,
                    const std::string& password)
{
    const String digest = KelmarUser::EncryptUserNamePassword(W(name), W(password));
    connection.ExecuteCommand(W("INSERT INTO USERS (ID, NAME, DESCR, PASSWD) VALUES ('" + id + "', '" + name +
                                "', '" + name + "', '") +
                              digest + String(u"')"));
}

inline std::string LogonBody(const std::string& attributes, const std::string& type = "Logon")
{
    return "<Request ID=\"1\" Type=\"" + type + "\"><Logon " + attributes + "/></Request>";
}

inline std::string LogonAttributes(const std::string& user, const std::string& credential,
                                   const std::string& method = "UserLogon")
{
    return "User=\"" + user + "\" Password=\"" + credential + "\" AuthenticationMethod=\"" + method + "\"";
}

// The session id of a logon answer, or nothing when the answer is not the envelope
// of one "Session" element with a GUID text and `interval`.
inline std::optional<std::string> SessionOf(const Answer& answer, const std::string& interval = "60")
{
    static const std::regex kSession(
        "<Response RequestID=\"1\" Result=\"Success\">\r\n"
        "<Session ID=\"([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})\" "
        "KeepAliveInterval=\"([0-9]+)\"/>\r\n</Response>");
    std::smatch match;
    if (answer.status != 200 || answer.Header("X-Content-Kind") != "Kelmar-Response" ||
        !std::regex_match(answer.body, match, kSession) || match[2] != interval)
        return std::nullopt;
    return match[1].str();
}

class LogonServer : public ServerStore
{
public:
    explicit LogonServer(bool allowMultipleLogons, const std::string& connectionString = std::string())
        : ServerStore(connectionString), server(KelmarNetSrv::Server::CreateServer(allowMultipleLogons))
    {
        PinDigest();
        AddUser(*database, "U-KIM", "kim", "secret");
        server->SetBindAddress("127.0.0.1");
        server->SetProductVersion_("");
    }
    ~LogonServer() { server->Stop(); }

    void Start()
    {
        server->Start(0, LogonDef());
        port = server->_GetPortNumber();
    }
    // `from`: the loopback address the logon comes from (127.0.0.1 unless given).
    Answer Logon(const std::string& attributes, const std::string& type = "Logon",
                 const std::string& from = std::string()) const
    {
        return Post(port, "", Framework(), LogonBody(attributes, type), from);
    }
    Answer LogonKim(const std::string& password = "secret", const std::string& from = std::string()) const
    {
        return Logon(LogonAttributes("kim", Credential("kim", password)), "Logon", from);
    }
    Answer Send(const std::string& type, const std::string& sessionID) const
    {
        Headers headers = Framework();
        headers.emplace_back("X-Kelmar-Session-ID", sessionID);
        return Post(port, "", headers, Envelope(type));
    }
    Lines ClientRows()
    {
        return Column(*database, u"SELECT USERID FROM USERSESSIONS WHERE USERID <> 'U-ADMIN' ORDER BY ID");
    }

    Holdwell::CoPtr<KelmarNetSrv::Server> server;
    int port = -1;
};

} // namespace KelmarNetSrvTest
