// A scripted document server for the tests of the network client: Wirely's HTTP
// server on 127.0.0.1 (a port the system picks) whose handler records every request
// (its text as the server read it) and answers what the test's script gives. For
// the protocol corners the real server never produces. The script runs on the
// server's response threads; every wait is bounded.
#pragma once

#include <Holdwell_ComObj.h>
#include <Pathwise_Files.h>
#include <Textura_Resources.h>
#include <vosk_EventSource.h>
#include <wirely_httpserver.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace KelmarTest {

class ScriptedKelmarServer
{
public:
    using Script = std::function<void(const Wirely::HttpRequest& request, Wirely::HttpResponse& response)>;

    // Answers every request with ScriptedKelmarServer::Success until the test says otherwise.
    ScriptedKelmarServer()
        : m_pHandler(new Holdwell::UnknownImplT<Handler>(*this)),
          m_pEvents(new Holdwell::UnknownImplT<Events>)
    {
        m_Script = [](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
            response = Success(request);
        };
        m_pServer = Wirely::CreateHttpServer();
        m_pServer->AttachRequestHandler(Holdwell::CoPtr<Wirely::IHttpServerRequestHandler>(m_pHandler), true);
        const Holdwell::CoPtr<vosk::IEventSource> source(m_pServer);
        source->RegisterListener(m_pEvents->GetUnknown_());
        m_pServer->Start(0, "127.0.0.1");
        m_nPort = m_pServer->GetBoundPort();
    }
    ~ScriptedKelmarServer() { Stop(); }
    ScriptedKelmarServer(const ScriptedKelmarServer&) = delete;
    ScriptedKelmarServer& operator=(const ScriptedKelmarServer&) = delete;

    int Port() const { return m_nPort; }
    std::u16string Url() const
    {
        const std::string url = "http://127.0.0.1:" + std::to_string(m_nPort);
        return std::u16string(url.begin(), url.end());
    }
    // The script for the requests that follow.
    void SetScript(Script script)
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_Script = std::move(script);
    }
    // The requests received so far, each as the text of the request the server read.
    std::vector<std::string> Received() const
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Received;
    }
    std::size_t Count() const
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Received.size();
    }
    // Stops listening and waits for the connections under way; a client finds the
    // port closed afterwards.
    void Stop()
    {
        if (!m_pServer)
            return;
        m_pServer->Stop();
        m_pServer->TerminateResponseThreads();
        m_pServer->WaitForResponseThreads(5000);
        m_pServer->AttachRequestHandler(Holdwell::CoPtr<Wirely::IHttpServerRequestHandler>(m_pHandler),
                                        false);
        m_pServer = nullptr;
    }

    // ---- answers ----

    // The program's own "ProductVersion", which the client sends and expects back.
    static std::string ProgramVersion()
    {
        Textura::StringT<char> version;
        Textura::LoadVersionStringFromFile(Pathwise::GetModuleFileNameA(nullptr), "ProductVersion", version);
        return std::string(version.c_str() ? version.c_str() : "",
                           static_cast<std::size_t>(version.Length()));
    }
    // The value of attribute `name` in the start tag of the request envelope.
    static std::string EnvelopeAttribute(const Wirely::HttpRequest& request, const std::string& name)
    {
        const Textura::StringT<char> body = request.GetBody();
        const std::string text(body.c_str() ? body.c_str() : "", static_cast<std::size_t>(body.Length()));
        const std::string tag = text.substr(0, text.find('>'));
        const std::size_t at = tag.find(" " + name + "=\"");
        if (at == std::string::npos)
            return std::string();
        const std::size_t begin = at + name.size() + 3;
        return tag.substr(begin, tag.find('"', begin) - begin);
    }
    // 200 with the protocol header, the program's version and `body`.
    static Wirely::HttpResponse Answer(const std::string& body)
    {
        Wirely::HttpResponse response;
        response.SetStatusCode(200);
        response.SetStatusExplanation("OK");
        response.SetHeader("X-Content-Kind", "Kelmar-Response");
        response.SetHeader("X-Kelmar-Protocol-Version", "1.0");
        const std::string version = ProgramVersion();
        if (!version.empty())
            response.SetHeader("X-ServerVersion", version.c_str());
        response.SetBody(Textura::StringT<char>(body.c_str(), static_cast<int>(body.size())));
        return response;
    }
    // A successful envelope for the request, around `inner`.
    static Wirely::HttpResponse Success(const Wirely::HttpRequest& request, const std::string& inner = "")
    {
        return Answer("<Response RequestID=\"" + EnvelopeAttribute(request, "ID") + "\" Result=\"Success\">" +
                      inner + "</Response>");
    }
    // The HTTP server gives every answer an "X-Content-Kind"; an answer marked so goes
    // out without one, as from a server of another kind.
    static void WithoutKind(Wirely::HttpResponse& response) { response.SetHeader(kWithoutKind, "1"); }
    // An answer marked so goes out with `kind` in place of the server's (a dynamic
    // request's answer made by a redirector in the script, for one).
    static void WithKind(Wirely::HttpResponse& response, const Textura::StringT<char>& kind)
    {
        response.SetHeader(kWithKind, kind);
    }
    // The server's exception answer.
    static Wirely::HttpResponse Exception(int code, const std::string& message)
    {
        Wirely::HttpResponse response;
        Wirely::FillHttpResponseException(
            response, code, Textura::StringT<char>(message.c_str(), static_cast<int>(message.size())));
        return response;
    }

private:
    class Handler : public Holdwell::UnknownImplBase, public Wirely::IHttpServerRequestHandler
    {
    public:
        explicit Handler(ScriptedKelmarServer& server) : m_Server(server) {}
        Wirely::HttpHandlerResultEnum HandleRequest(Wirely::HttpRequest& request,
                                                    Wirely::HttpResponse& response) override
        {
            Script script;
            {
                const std::lock_guard<std::mutex> lock(m_Server.m_Mutex);
                const Textura::StringT<char> text = request.ToString();
                m_Server.m_Received.emplace_back(text.c_str() ? text.c_str() : "",
                                                 static_cast<std::size_t>(text.Length()));
                script = m_Server.m_Script;
            }
            script(request, response);
            return Wirely::httpHandled;
        }

    protected:
        HRESULT QueryInterface_(REFIID iid, void** object) override
        {
            return Holdwell::AnswerInterface<Wirely::IHttpServerRequestHandler>(iid, this, object)
                       ? S_OK
                       : E_NOINTERFACE;
        }

    private:
        ScriptedKelmarServer& m_Server;
    };

    static constexpr const char* kWithoutKind = "X-Scripted-Without-Kind";
    static constexpr const char* kWithKind = "X-Scripted-Kind";

    // Drops the kind of a marked answer once the server has added its default headers.
    class Events : public Holdwell::UnknownImplBase, public Wirely::IHttpServerEvents
    {
    public:
        void OnRequestRead(Wirely::HttpRequest&) override {}
        void OnResponseWrite(Wirely::HttpResponse& response) override
        {
            Textura::StringT<char> kind;
            const bool replaced = response.FindHeader(kWithKind, kind);
            if (!response.ContainsHeader(kWithoutKind) && !replaced)
                return;
            std::vector<Wirely::HttpHeaderPair> kept;
            for (auto it = response.GetHeaders().GetFirst(); it.IsValid(); ++it) {
                const Textura::StringT<char>& name = it.cref_At().first;
                if (name.CompareIC(Textura::LightStringT<char>(kWithoutKind)) != 0 &&
                    name.CompareIC(Textura::LightStringT<char>(kWithKind)) != 0 &&
                    name.CompareIC(Textura::LightStringT<char>("X-Content-Kind")) != 0)
                    kept.push_back(it.cref_At());
            }
            auto inserter = response.GetHeadersInserter();
            inserter.Empty();
            for (const Wirely::HttpHeaderPair& pair : kept)
                inserter.Add(pair);
            if (replaced)
                response.SetHeader("X-Content-Kind", kind);
        }
        void OnException(Faulter::ExceptionInfoPtr&) override {}

    protected:
        HRESULT QueryInterface_(REFIID iid, void** object) override
        {
            return Holdwell::AnswerInterface<Wirely::IHttpServerEvents>(iid, this, object) ? S_OK
                                                                                           : E_NOINTERFACE;
        }
    };

    mutable std::mutex m_Mutex;
    Script m_Script;
    std::vector<std::string> m_Received;
    Holdwell::CoPtr<Holdwell::UnknownImplT<Handler>> m_pHandler;
    Holdwell::CoPtr<Holdwell::UnknownImplT<Events>> m_pEvents;
    Holdwell::CoPtr<Wirely::IHttpServer> m_pServer;
    int m_nPort = -1;
};

} // namespace KelmarTest
