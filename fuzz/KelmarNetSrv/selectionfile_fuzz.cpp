// Any bytes as the body of a result download ("GetSelectDocumentsFile") or of the
// confirmation of a selection's end ("SelectDocumentsPhase2"), read by that request's
// body reader on a stopped server: every outcome is a response or an error of the
// system's family, and a download's task id that passes the id check is a task id's
// text (nothing of a path). The first byte chooses the encoding (bit 1) and the reader
// (bit 2).
#include <kelmarnetsrv_response_getselectdocumentsfile.h>
#include <kelmarnetsrv_response_selectdocumentsphase2.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>

namespace {

namespace R = KelmarNetSrv::Responses;

class SelectionFileReader : public KelmarNetSrv::XMLRequestReader
{
public:
    SelectionFileReader(KelmarNetSrv::Server* server, bool download)
        : XMLRequestReader(server), m_bDownload(download)
    {}
    void BeginReadRequest(KelmarNetSrv::NetClientTokenPtr token, const Vexbind::COMID& id,
                          const Textura::LightStringT<char16_t>&) override
    {
        if (m_bDownload)
            BeginRead2<R::GetSelectDocumentsFile::Response, R::GetSelectDocumentsFile::RequestReaderImpl>(
                id, token);
        else
            BeginRead2<R::SelectDocumentsPhase2::Response, R::SelectDocumentsPhase2::RequestReaderImpl>(
                id, token);
    }

protected:
    bool FindCallerToken_(KelmarNetSrv::NetClientTokenPtr& token) override
    {
        token = nullptr;
        return true;
    }

private:
    bool m_bDownload;
};

bool IsPlainTaskIDText(const Textura::StringT<char16_t>& text)
{
    for (int i = 0; i < text.Length(); ++i) {
        const char16_t c = text[i];
        if (!(c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return text.Length() == 36;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    static const Holdwell::CoPtr<KelmarNetSrv::Server> held = KelmarNetSrv::Server::CreateServer(false);
    KelmarNetSrv::Server* const server = held.Get();
    const char* body = reinterpret_cast<const char*>(data) + 1;
    const int length = static_cast<int>(size) - 1;
    const Markwell::XMLEncoding encoding = (data[0] & 2) ? Markwell::XMLUTF16 : Markwell::XMLUTF8;
    const bool download = (data[0] & 4) != 0;
    try {
        const Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader> reader(
            new SelectionFileReader(server, download));
        const Holdwell::AutoPtr<KelmarNetSrv::Response> response =
            reader->GetResponse(body, length, encoding);
        if (response && response->GetServer() != server)
            std::abort(); // a response runs on the server that read it
        if (download && response) {
            const auto& read = static_cast<R::GetSelectDocumentsFile::Response&>(*response);
            if (R::GetSelectDocumentsFile::Response::IsTaskIDText(read.GetTaskID()) &&
                !IsPlainTaskIDText(read.GetTaskID()))
                std::abort(); // the id check let a text through that could name a path
        }
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}
