// A scripted HTTP peer on 127.0.0.1 for the tests of the clients, with helpers to write
// its answers.
#pragma once

#include "wirely_TestSupport.h"
#include "wirely_httpmessages.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace WirelyTest {

using namespace Wirely;
using Str = Textura::StringT<char>;

inline std::string Text(const Str& s)
{
    return std::string(s.c_str(), static_cast<std::size_t>(s.Length()));
}

inline Textura::StringT<char16_t> Wide(const std::string& s)
{
    return Textura::StringT<char16_t>(Str(s.c_str(), static_cast<int>(s.size())));
}

inline HttpResponse Answer(int status, const char* explanation,
                           const std::vector<std::pair<const char*, const char*>>& headers = {},
                           const std::string& body = "")
{
    HttpResponse response;
    response.SetStatusCode(status);
    response.SetStatusExplanation(explanation);
    for (const auto& [name, value] : headers)
        response.SetHeader(name, value);
    response.SetBody(Str(body.c_str(), static_cast<int>(body.size())));
    return response;
}

// One exchange the peer plays: the answer it sends, or silence until the client goes.
struct Step
{
    HttpResponse answer;
    bool silent = false;
    bool sameConnection = false; // read this request on the previous step's connection
    // Not zero: after its first `prompt` bytes the answer goes one byte at each `gap`,
    // until the client stops reading.
    std::chrono::milliseconds gap{0};
    std::size_t prompt = 0;
};

// A scripted HTTP peer on 127.0.0.1: records each request as the bytes that arrive and
// answers it as its script says. Every wait is bounded, so a failing client never
// hangs the test.
class ScriptedPeer
{
public:
    explicit ScriptedPeer(std::vector<Step> steps)
        : ScriptedPeer([&](const std::string&) { return std::move(steps); })
    {}
    // The script made once the peer's own URL is known.
    explicit ScriptedPeer(const std::function<std::vector<Step>(const std::string& url)>& script)
    {
        sockaddr_in address;
        m_Listener = WirelyTest::ListenOnLoopback(address, 8);
        m_nPort = ntohs(address.sin_port);
        m_Steps = script(Url());
        m_Thread = std::thread([this] { Run_(); });
    }
    ~ScriptedPeer()
    {
        Join();
        ::close(m_Listener);
    }

    int Port() const { return m_nPort; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_nPort); }
    // The requests received, once the script has run.
    const std::vector<std::string>& Received()
    {
        Join();
        return m_Received;
    }
    // When each request arrived, once the script has run.
    const std::vector<std::chrono::steady_clock::time_point>& Arrivals()
    {
        Join();
        return m_Arrivals;
    }
    // After the script: waits (at most 5 s) for the client to end the last connection;
    // ClientEnded tells whether it did.
    void AwaitClientEnd() { m_bAwaitEnd = true; }
    bool ClientEnded()
    {
        Join();
        return m_bClientEnded;
    }
    void Join()
    {
        if (m_Thread.joinable())
            m_Thread.join();
    }

private:
    void Run_()
    {
        SocketPtr connection;
        for (const Step& step : m_Steps) {
            try {
                if (!step.sameConnection || !connection) {
                    // A client that closes gracefully waits for the peer's end first.
                    connection = nullptr;
                    pollfd fd{m_Listener, POLLIN, 0};
                    if (::poll(&fd, 1, 5000) != 1)
                        return;
                    connection = WirelyTest::WrapHandle(::accept(m_Listener, nullptr, nullptr));
                    connection->SetReceiveTimeout(5000);
                }
                m_Received.push_back(ReadRequest_(*connection));
                m_Arrivals.push_back(std::chrono::steady_clock::now());
                if (step.silent) {
                    connection->WaitForData(5000); // until the client gives up and closes
                    connection = nullptr;
                    continue;
                }
                if (step.gap.count() == 0) {
                    WriteHttpResponseToSocket(step.answer, connection);
                    continue;
                }
                const std::string text = Text(step.answer.ToString());
                for (std::size_t at = 0; at < text.size();) {
                    const std::size_t count = at == 0 ? std::min(step.prompt, text.size()) : 1;
                    if (count > 0 && connection->Send(text.data() + at, static_cast<int>(count), 0) <= 0)
                        break;
                    at += count;
                    std::this_thread::sleep_for(step.gap);
                }
            } catch (const std::exception&) {
                connection = nullptr;
            }
        }
        if (m_bAwaitEnd && connection) {
            char byte;
            try {
                m_bClientEnded = connection->Receive(&byte, 1, 0) <= 0;
            } catch (const std::exception&) {
                m_bClientEnded = true; // a reset ends it too
            }
        }
    }

    static std::string ReadRequest_(INetSocket& socket)
    {
        std::string text;
        char buffer[4096];
        std::size_t headerEnd;
        while ((headerEnd = text.find("\r\n\r\n")) == std::string::npos) {
            const int n = socket.Receive(buffer, sizeof buffer, 0);
            if (n <= 0)
                return text;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        std::string lower = text.substr(0, headerEnd);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t length = 0;
        const std::size_t at = lower.find("\r\ncontent-length: ");
        if (at != std::string::npos)
            length = std::stoul(lower.substr(at + 18));
        while (text.size() < headerEnd + 4 + length) {
            const int n = socket.Receive(buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    std::vector<Step> m_Steps;
    int m_Listener = -1;
    int m_nPort = 0;
    std::vector<std::string> m_Received;
    std::vector<std::chrono::steady_clock::time_point> m_Arrivals;
    bool m_bAwaitEnd = false;
    bool m_bClientEnded = false;
    std::thread m_Thread;
};

} // namespace WirelyTest
