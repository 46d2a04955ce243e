// The parameters of the dynamic requests any logged-on client sends to the document
// server's own services (the user service's SaveChanges, the security service's
// UpdateSecurity and its reads of permission lists, the thesaurus's SaveThesaurus, the
// template and reference services, the lookup of detailed fields, the key service's
// range update),
// read by the real server over its SQLite store on loopback: the services read their
// parameters together with the statements they bind them to, so the parsing is
// reached only through them. Whatever the parameters, the request is answered (the
// results or the server's error), and the server goes on serving.
//
// Input: byte 0 picks the request (modulo the table below); bit 0 of byte 1 sends it
// as the administrator "boss", else as "kim", who holds no right beyond her own; the
// rest is the content of the request's "Params" element (MoskXML properties).
#include <kelmar/testing/LoopbackKelmarServer.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using KelmarTest::LoopbackKelmarServer;
namespace RawHttp = KelmarTest::RawHttp;

struct Kind
{
    const char* uri;
    const char* name;
};

constexpr Kind kRequests[] = {
    {"Kelmar/UserService", "SaveChanges"},
    {"Kelmar/SecurityService", "UpdateSecurity"},
    {"Kelmar/ThesService", "SaveThesaurus"},
    {"Kelmar/DocumentTemplateService", "SaveDocumentAsTemplate"},
    {"Kelmar/DocumentTemplateService", "SaveDocumentContentAsTemplate"},
    {"Kelmar/DocumentTemplateService", "RenameDocTemplate"},
    {"Kelmar/DocumentTemplateService", "DeleteDocTemplate"},
    {"Kelmar/DocumentTemplateService", "SelectTemplates"},
    {"Kelmar/DocumentReferenceService", "StoreReferenceLinks"},
    {"Kelmar/DocumentReferenceService", "GetReferenceData"},
    {"Kelmar/DocumentReferenceService", "GetReferenceDataSet"},
    {"Kelmar/DocumentReferenceService", "FindReferenceSourceDocuments"},
    // The requests whose required parameters, and kim's rights, are checked before
    // anything is read.
    {"Kelmar/SecurityService", "GetDocumentDACL"},
    {"Kelmar/SecurityService", "FindDocumentDACL"},
    {"Kelmar/SecurityService", "GetTableDACL"},
    {"Kelmar/SecurityService", "GetDocumentOwner"},
    {"Kelmar/SecurityService", "RebuildDocumentPermissionsForUser"},
    {"Kelmar/SecurityService", "UpdateEffectiveUserDocumentPermissions"},
    {"Kelmar/DocumentLookupService", "GetDocumentsDetailedFields"},
    {"Kelmar/KeyService", "SetCurrentKeyForKeyRange"},
};

// The server with kim and boss, a member of the administrators, and their sessions.
class Clients
{
public:
    Clients() : m_Server({{"U-KIM", "kim", "secret"}, {"U-BOSS", "boss", "secret"}})
    {
        m_Server.Execute("INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('U-BOSS', 'G-ADMIN')");
        m_Server.Start();
    }

    // The session of the user, logged on anew when the last answer refused it (the
    // store's users put back first when a save of boss's removed them).
    const std::string& Session(bool boss)
    {
        std::string& session = boss ? m_Boss : m_Kim;
        if (session.empty())
            session = Logon(boss ? "boss" : "kim");
        if (session.empty()) {
            Restore();
            session = Logon(boss ? "boss" : "kim");
        }
        if (session.empty())
            std::abort(); // the server no longer logs on a user it holds
        return session;
    }
    void Forget(bool boss) { (boss ? m_Boss : m_Kim).clear(); }

    RawHttp::Answer Send(const Kind& kind, const std::string& session, const std::string& params) const
    {
        RawHttp::Headers headers = {{"X-Content-Kind", "Dynamic-Request"},
                                    {"X-Content-Format", "MoskXML"},
                                    {"X-Kelmar-Session-ID", session}};
        AddVersion(headers);
        return RawHttp::Post(m_Server.Port(), kind.uri, headers,
                             std::string("<DynamicRequest Name=\"") + kind.name + "\"><Params>" + params +
                                 "</Params></DynamicRequest>");
    }

private:
    void AddVersion(RawHttp::Headers& headers) const
    {
        const std::string version = m_Server.ServerVersion();
        if (!version.empty())
            headers.emplace_back("X-ClientVersion", version);
    }

    std::string Logon(const std::string& user) const
    {
        RawHttp::Headers headers = RawHttp::Framework();
        AddVersion(headers);
        const RawHttp::Answer answer =
            RawHttp::Post(m_Server.Port(), "", headers,
                          "<Request ID=\"1\" Type=\"Logon\"><Logon User=\"" + user + "\" Password=\"" +
                              LoopbackKelmarServer::Credential(user, "secret") +
                              "\" AuthenticationMethod=\"UserLogon\"/></Request>");
        const std::string mark = "<Session ID=\"";
        const std::size_t at = answer.body.find(mark);
        if (answer.status != 200 || at == std::string::npos)
            return std::string();
        const std::size_t end = answer.body.find('"', at + mark.size());
        return answer.body.substr(at + mark.size(), end - at - mark.size());
    }

    void Restore()
    {
        for (const char* id : {"U-KIM", "U-BOSS"}) {
            m_Server.Execute(std::string("DELETE FROM USERS WHERE ID = '") + id + "'");
            m_Server.Execute(std::string("DELETE FROM USERS_GROUPS WHERE USERID = '") + id + "'");
        }
        m_Server.AddUser({"U-KIM", "kim", "secret"});
        m_Server.AddUser({"U-BOSS", "boss", "secret"});
        m_Server.Execute("DELETE FROM GROUPS WHERE ID = 'G-ADMIN'");
        m_Server.Execute(
            "INSERT INTO GROUPS (ID, NAME, DESCR) VALUES ('G-ADMIN', 'ADMINISTRATOR', 'Administrators')");
        m_Server.Execute("INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('U-BOSS', 'G-ADMIN')");
    }

    LoopbackKelmarServer m_Server;
    std::string m_Kim;
    std::string m_Boss;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Destroyed at exit, which stops the server and removes its folder.
    static Clients clients;
    if (size < 2)
        return 0;
    const Kind& kind = kRequests[data[0] % std::size(kRequests)];
    const bool boss = data[1] & 1;
    const std::string params(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string& session = clients.Session(boss);
    auto sent = std::chrono::steady_clock::now();
    RawHttp::Answer answer = clients.Send(kind, session, params);
    // A connection refused at once is this client's: one connection a request leaves
    // the loopback's ports waiting (TIME_WAIT) faster than they come free, so it
    // tries again after a pause.
    for (int pause = 1; answer.status == 0 && pause <= 5 &&
                        std::chrono::steady_clock::now() - sent < std::chrono::seconds(1);
         ++pause) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400 * pause));
        sent = std::chrono::steady_clock::now();
        answer = clients.Send(kind, session, params);
    }
    // No answer within the client's wait: the server stopped or hangs.
    if (answer.status == 0) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        std::fprintf(stderr, "no answer to %s %s of %s after %lld ms (%zu bytes came)\n", kind.uri, kind.name,
                     boss ? "boss" : "kim", static_cast<long long>(waited.count()), answer.body.size());
        std::abort();
    }
    // A session the request ended (boss removing a user, say) logs on again next time.
    if (answer.Header("X-Exception-Code") == "17")
        clients.Forget(boss);
    return 0;
}
