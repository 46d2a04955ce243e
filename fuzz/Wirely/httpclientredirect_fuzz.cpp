// The HTTP client on any answer a server sends, 3xx answers with locations first among
// them: the client follows no redirection, so an answer that redirects raises, the
// client's settings stay as they were, and every other outcome is an answer or an
// error of the system's family.
#include <wirely_httpclient.h>
#include <wirely_netsocket.h>

#include <Faulter_Exceptions.h>
#include <Lexmoor_ConnectionString.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // What fits the loopback buffers, so that the whole answer is there before the
    // client asks.
    if (size > 65536)
        return 0;
    static const auto listener = [] {
        auto socket = Wirely::CreateServerSocket();
        socket->Listen(0);
        return socket;
    }();
    static const Lexmoor::ConnectionString settings = [] {
        Lexmoor::ConnectionString s;
        s.SetValue(u"Host", u"http://127.0.0.1:1/");
        s.SetValue(u"HeadTimeout", u"2000");
        s.SetValue(u"BodyTimeout", u"2000");
        return s;
    }();
    Holdwell::CoPtr<Wirely::INetSocket> socket =
        Wirely::CreateClientSocket("127.0.0.1", listener->GetBoundPort(), 2000);
    socket->SetBlocking(true);
    socket->SetReceiveTimeout(2000);
    {
        // The server's side answers before it is asked, and closes.
        const auto server = listener->Accept();
        const char* bytes = reinterpret_cast<const char*>(data);
        int left = static_cast<int>(size);
        while (left > 0) {
            const int sent = server->Send(bytes, left, 0);
            bytes += sent;
            left -= sent;
        }
        server->Close();
    }
    const Holdwell::CoPtr<Wirely::IHttpClient> client = Wirely::CreateHttpClient();
    client->SetConnectionString(settings);
    Wirely::HttpRequest request;
    request.SetBody("<Request Type=\"Logon\"/>");
    Wirely::HttpResponse response;
    bool answered = false;
    try {
        client->SendRequest(request, response, socket);
        answered = true;
    } catch (const Faulter::InformativeException&) {
    }
    Textura::StringT<char> location;
    if (answered && response.GetStatusCode() / 100 == 3 && response.FindHeader("Location", location) &&
        !location.IsEmpty())
        std::abort(); // a redirection returned as an answer
    const Lexmoor::ConnectionString after = client->GetConnectionString();
    if (after.GetCount() != settings.GetCount() ||
        after.GetValueByKey(u"Host") != settings.GetValueByKey(u"Host"))
        std::abort(); // the client moved
    return 0;
}
