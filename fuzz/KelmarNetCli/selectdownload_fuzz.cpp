// Any bytes as the body of the server's answer to a piece of a selection's download,
// in either encoding (the first byte's bit 0), read by a request that decodes its
// pieces as it reads them (an answer in the server's own form without the parser) and
// by one that keeps the text: every outcome is a result or an error of the system's
// family, both reads end alike, and the decoding one gives the bytes of the other's
// text decoded.
#include "responsebody.h"

#include <Faulter_Exceptions.h>
#include <Holdwell_RefObject.h>
#include <Squeezel_Mime64Coder.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_request_getselectdocumentsfile.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

namespace R = KelmarNetCli::Requests;
template <class T>
using Object = Holdwell::AutoObject<T, Holdwell::RefObject>;

// The read's result, or the raised message.
std::string Read(R::GetSelectDocumentsFile::Request& piece, const char* body, int length,
                 Markwell::XMLEncoding encoding)
{
    try {
        return piece.DoReadResponse(body, length, encoding) ? "true" : "false";
    } catch (const Faulter::InformativeException& e) {
        return std::string("raised: ") + e.what();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<KelmarNetCliFuzz::ResponseBody> input =
        KelmarNetCliFuzz::ResponseBody::Of(data, size, 1);
    if (!input)
        return 0;
    const auto& [body, length, encoding] = *input;
    const KelmarNetCli::NetConnectionPtr& connection = KelmarNetCliFuzz::Connection();
    const Vexbind::COMID& id = KelmarNetCliFuzz::SeedRequestID();
    const Vexbind::COMID task(u"3F4DACA4-160D-11D2-A8E9-00104B365C9F");
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    Object<R::GetSelectDocumentsFile::Request> plain(connection.Get(), task);
    Object<R::GetSelectDocumentsFile::Request> decoding(connection.Get(), task);
    plain.SetRequestID(id);
    decoding.SetRequestID(id);
    decoding.DecodePieces(coder);
    const std::string plainRead = Read(plain, body, length, encoding);
    if (Read(decoding, body, length, encoding) != plainRead)
        std::abort();
    if (plainRead.rfind("raised: ", 0) == 0)
        return 0;
    const Textura::StringT<char16_t> text = plain.GetContent();
    if (text.IsEmpty() != decoding.IsPieceEmpty())
        std::abort();
    if (text.IsEmpty())
        return 0;
    vosk::ArrayT<unsigned char> bytes;
    const int decoded = coder.Decode(text.c_str(), text.Length(), bytes);
    const vosk::ArrayT<unsigned char>& got = decoding.GetBytes();
    if (decoded != decoding.GetDecodeResult() ||
        (decoded == 1 &&
         (bytes.Count() != got.Count() ||
          (bytes.Count() > 0 && std::memcmp(bytes.GetData(), got.GetData(), bytes.Count()) != 0))))
        std::abort();
    return 0;
}
