// Both message readers on any bytes a peer sends over a loopback connection: every
// outcome is a message or an error of the system's family, and a message read stays
// within the reader's limits.
#include <wirely_httpmessages.h>

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // What fits the loopback buffers, so that the whole input is sent before reading.
    if (size == 0 || size > 65536)
        return 0;
    static const auto listener = [] {
        auto socket = Wirely::CreateServerSocket();
        socket->Listen(0);
        return socket;
    }();
    auto client = Wirely::CreateClientSocket("127.0.0.1", listener->GetBoundPort(), 2000);
    auto server = listener->Accept();
    client->SetBlocking(true);
    const char* bytes = reinterpret_cast<const char*>(data) + 1;
    int left = static_cast<int>(size) - 1;
    while (left > 0) {
        const int sent = client->Send(bytes, left, 0);
        bytes += sent;
        left -= sent;
    }
    client->Close();
    Wirely::HttpMessageLimits limits;
    limits.maxBodyBytes = 1 << 20;
    try {
        if (data[0] & 1) {
            Wirely::HttpRequest request;
            if (Wirely::ReadHttpRequestFromSocket(request, server, limits) &&
                request.GetBody().Length() > limits.maxBodyBytes)
                std::abort();
            request.DecompressBody(limits.maxBodyBytes);
        } else {
            Wirely::HttpResponse response;
            Wirely::ReadHttpResponseFromSocket(response, server, limits);
            if (response.GetHeaders().GetCount() > limits.maxHeaders)
                std::abort();
            response.DecompressBody(limits.maxBodyBytes);
        }
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}
