// What the client's tests share: a connection logged on at the scripted server, and
// reading the recorded requests.
#pragma once

#include <Holdwell_RefObject.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ScriptedKelmarServer.h>
#include <kelmarnetcli_netconnection.h>
#include <markwell_xmlencoding.h>

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace KelmarNetCliTest {

using Str = Textura::StringT<char>;
using WStr = Textura::StringT<char16_t>;
using KelmarTest::ScriptedKelmarServer;

inline const std::string kSession = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

inline std::string Text(const Str& s)
{
    return std::string(s.c_str() ? s.c_str() : "", static_cast<std::size_t>(s.Length()));
}

inline WStr Wide(const std::string& s)
{
    return WStr(Str(s.c_str(), static_cast<int>(s.size())));
}

inline std::string Type(const Wirely::HttpRequest& request)
{
    return ScriptedKelmarServer::EnvelopeAttribute(request, "Type");
}

// The logon answered with a session (and the given further attributes of "Session");
// every other request with success.
inline ScriptedKelmarServer::Script LogonScript(const std::string& sessionAttributes = "")
{
    return [sessionAttributes](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
        if (Type(request) == "Logon")
            response = ScriptedKelmarServer::Success(request, "<Session ID=\"" + kSession + "\"" +
                                                                  sessionAttributes + "/>");
        else
            response = ScriptedKelmarServer::Success(request);
    };
}

// Only the logon goes its way; after it the test's script for the rest.
inline ScriptedKelmarServer::Script AfterLogon(ScriptedKelmarServer::Script rest)
{
    const ScriptedKelmarServer::Script logon = LogonScript();
    return [logon, rest](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
        if (Type(request) == "Logon")
            logon(request, response);
        else
            rest(request, response);
    };
}

inline Lexmoor::ConnectionString ConnectionTo(const ScriptedKelmarServer& server,
                                              const std::string& more = "")
{
    const std::u16string url = server.Url();
    return Lexmoor::ConnectionString(WStr(u"Host=") + WStr(url.c_str()) +
                                     Wide(";User ID=bauer;Password=c2VjcmV0" + more));
}

inline KelmarNetCli::NetConnectionPtr OpenAt(const ScriptedKelmarServer& server, const std::string& more = "")
{
    KelmarNetCli::NetConnectionPtr connection = KelmarNetCli::CreateNetConnection();
    connection->Open(ConnectionTo(server, more), u"UserLogon");
    return connection;
}

// The body of a recorded request (after the empty line).
inline std::string BodyOf(const std::string& received)
{
    const std::size_t at = received.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : received.substr(at + 4);
}

inline std::string HeadOf(const std::string& received)
{
    return received.substr(0, received.find("\r\n\r\n") + 2);
}

// The value of a header of a recorded request; "<none>" when it has none.
// Header names compare ignoring case, as HTTP has them.
inline std::string HeaderOf(const std::string& received, const std::string& name)
{
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string head = HeadOf(received);
    const std::size_t at = lower(head).find("\r\n" + lower(name) + ": ");
    if (at == std::string::npos)
        return "<none>";
    const std::size_t begin = at + name.size() + 4;
    return head.substr(begin, head.find("\r\n", begin) - begin);
}

inline std::string Message(const Faulter::ExceptionInfoPtr& info)
{
    return info ? std::string(info->GetMessage(), static_cast<std::size_t>(info->GetMessageLength()))
                : "<none>";
}

// A script whose answer the test changes between requests: every request is answered
// with success around the current inner text.
class Answering
{
public:
    explicit Answering(ScriptedKelmarServer& server) : m_pInner(std::make_shared<State>())
    {
        const std::shared_ptr<State> state = m_pInner;
        server.SetScript([state](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
            const std::lock_guard<std::mutex> lock(state->mutex);
            response = ScriptedKelmarServer::Success(request, state->inner);
        });
    }
    void Set(const std::string& inner)
    {
        const std::lock_guard<std::mutex> lock(m_pInner->mutex);
        m_pInner->inner = inner;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::string inner;
    };
    std::shared_ptr<State> m_pInner;
};

// The line of the body inside a recorded envelope; "<none>" without one.
inline std::string BodyLine(const std::string& received)
{
    const std::string body = BodyOf(received);
    const std::size_t first = body.find("\r\n");
    const std::size_t second = body.find("\r\n", first + 2);
    if (first == std::string::npos || second == std::string::npos ||
        body.compare(first + 2, 10, "</Request>") == 0)
        return "<none>";
    return body.substr(first + 2, second - first - 2);
}

// Every line of the body inside a recorded envelope, each ended by CR LF; empty
// without a body.
inline std::string BodyLines(const std::string& received)
{
    const std::string body = BodyOf(received);
    const std::size_t first = body.find("\r\n");
    const std::size_t end = body.find("</Request>");
    if (first == std::string::npos || end == std::string::npos || end < first + 2)
        return std::string();
    return body.substr(first + 2, end - first - 2);
}

// What a request's reading of the UTF-8 answer `body` comes to: "read true", "read
// false" or "raised <text>", for comparing two readings of one answer.
template <class Request>
std::string ReadingOf(Request& request, const std::string& body)
{
    std::optional<bool> result;
    const std::string raised = KelmarTest::RaisedTextOr(
        [&] {
            result = request.DoReadResponse(body.data(), static_cast<int>(body.size()), Markwell::XMLUTF8);
        },
        "");
    return result ? std::string("read ") + (*result ? "true" : "false") : "raised " + raised;
}

} // namespace KelmarNetCliTest
