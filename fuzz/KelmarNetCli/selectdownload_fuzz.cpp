// Any bytes as the body of the server's answer to a piece of a selection's download,
// in either encoding (the first byte's bit 0), read by a request that decodes its
// pieces as it reads them and by one that keeps the text: every outcome is a result
// or an error of the system's family, both reads end alike, and the decoding one
// gives the bytes of the other's text decoded.
#include <Faulter_Exceptions.h>
#include <Holdwell_RefObject.h>
#include <Squeezel_Mime64Coder.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_request_getselectdocumentsfile.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    if (size == 0 || size > 65536)
        return 0;
    static const KelmarNetCli::NetConnectionPtr connection = KelmarNetCli::CreateNetConnection();
    // The id the seeds answer.
    const Vexbind::COMID id(u"00000000-0000-0000-0000-000000000001");
    const Vexbind::COMID task(u"3F4DACA4-160D-11D2-A8E9-00104B365C9F");
    const char* body = reinterpret_cast<const char*>(data) + 1;
    const int length = static_cast<int>(size) - 1;
    const Markwell::XMLEncoding encoding = (data[0] & 1) ? Markwell::XMLUTF16 : Markwell::XMLUTF8;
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
