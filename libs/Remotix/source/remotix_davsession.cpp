#include "remotix_davsession.h"

#include "remotix_davrequest.h"
#include "remotix_factories.h"
#include "remotix_resources.h"

#include <Chronel_DateTime.h>
#include <Faulter_Exceptions.h>
#include <Pathwise_Files.h>
#include <Pathwise_Folders.h>
#include <Streams_FileStreams.h>
#include <Streams_FileTypedStreams.h>
#include <Streams_IStreamAdapter.h>

#include <platform/safearray.h>
#include <platform/stream.h>

#include <cstring>
#include <vector>

namespace Remotix {

namespace {

constexpr const char* kFile = "source\\remotix_davsession";
constexpr LCID kUserDefaultLocale = 1024;
// The download reads the answer in pieces of 64 KiB (a piece of 1 KiB took twice the
// time on a 16 MiB file, bench/Remotix); a short piece ends it.
constexpr ULONG kDownloadPiece = 64 * 1024;

String TimeoutText(std::int32_t timeout)
{
    if (timeout <= 0)
        return u"Infinite";
    String seconds;
    seconds.FromInt(static_cast<int>(timeout), 10, false);
    return String(u"Second-") + seconds;
}

String IfText(const String& token)
{
    return String(u"(") + token + u")";
}

Holdwell::CoPtr<IDAVResponse> ResponseOf(const Holdwell::CoPtr<IDAVRequest>& request)
{
    return Holdwell::CoPtr<IDAVResponse>(request);
}

// The bytes as a VT_ARRAY | VT_UI1 body.
void StoreBytes(Vexbind::ComVariant& body, const std::string& bytes)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!array)
        throw std::bad_alloc();
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
        SafeArrayUnaccessData(array);
    }
    VariantClear(&body);
    body.vt = VT_ARRAY | VT_UI1;
    body.parray = array;
}

} // namespace

namespace Private {

StringPairIterator NoPairs()
{
    static const StringMap kNone;
    return StringPairIterator(&kNone);
}

bool Succeeded(const Holdwell::CoPtr<IDAVRequest>& request, std::initializer_list<int> ok,
               Faulter::ExceptionInfoPtr& info)
{
    const Holdwell::CoPtr<IDAVResponse> response = ResponseOf(request);
    const int status = response->GetStatus();
    for (int code : ok)
        if (status == code)
            return true;
    info = CreateExceptionInfo(response->GetErrorDescription());
    return false;
}

} // namespace Private

DAVSession::DAVSession(Holdwell::CoPtrC<IDAVCredentials> pCred) : m_pCredentials(std::move(pCred))
{
    REMOTIX_ASSERT(!m_pCredentials.IsNull(), "!pCred.IsEmpty()", kFile);
}

Holdwell::CoPtr<DAVSession> DAVSession::Create(Holdwell::CoPtrC<IDAVCredentials> pCred)
{
    return Holdwell::CoPtr<DAVSession>(new Holdwell::UnknownImplT<DAVSession>(std::move(pCred)));
}

Holdwell::CoPtr<IDAVSession> CreateDAVSession(Holdwell::CoPtrC<IDAVCredentials> credentials)
{
    return Holdwell::CoPtr<IDAVSession>(new Holdwell::UnknownImplT<DAVSession>(std::move(credentials)));
}

bool DAVSession::UsesAuthorization() const
{
    return !m_pCredentials.IsNull() && !m_pCredentials->GetUserName().IsEmpty();
}

void DAVSession::Authorize(IDAVRequest& request, const Holdwell::CoPtrC<IDAVCredentials>& cred) const
{
    if (UsesAuthorization())
        request.SetRequestHeader(u"Authorization", cred->GetAuthorization());
}

Holdwell::CoPtr<IDAVRequest> DAVSession::CreateRequest(const String& method)
{
    return CreateRequest(method, m_pCredentials);
}

Holdwell::CoPtr<IDAVRequest> DAVSession::CreateRequest(const String& method,
                                                       Holdwell::CoPtrC<IDAVCredentials> cred)
{
    Holdwell::CoPtr<IDAVRequest> request = DAVRequest::Create(method, std::move(cred));
    request->SetAsync(m_bAsync);
    return request;
}

bool DAVSession::MakeCollection(Holdwell::CoPtrC<IDAVCredentials> cred, Faulter::ExceptionInfoPtr& info)
{
    REMOTIX_ASSERT(!cred.IsNull(), "!cred.IsEmpty()", kFile);
    info = nullptr;
    const Holdwell::CoPtr<IDAVRequest> request = CreateRequest(u"MKCOL", cred);
    Authorize(*request, cred);
    if (!request->SendDocument(std::nullopt, info))
        return false;
    return Private::Succeeded(request, {201}, info);
}

bool DAVSession::Delete(Holdwell::CoPtrC<IDAVCredentials> cred, Faulter::ExceptionInfoPtr& info)
{
    REMOTIX_ASSERT(!cred.IsNull(), "!cred.IsEmpty()", kFile);
    info = nullptr;
    const Holdwell::CoPtr<IDAVRequest> request = CreateRequest(u"DELETE", cred);
    Authorize(*request, cred);
    if (!request->SendDocument(std::nullopt, info))
        return false;
    return Private::Succeeded(request, {204}, info);
}

bool DAVSession::DownloadText(Holdwell::CoPtrC<IDAVCredentials> pCred, String& text,
                              Faulter::ExceptionInfoPtr& info)
{
    REMOTIX_ASSERT(!pCred.IsNull(), "!pCred.IsEmpty()", kFile);
    info = nullptr;
    text.Empty();
    const Holdwell::CoPtr<IDAVRequest> request = CreateRequest(u"GET", pCred);
    request->SetRequestHeader(u"Translate", u"f");
    Authorize(*request, pCred);
    if (!request->SendDocument(std::nullopt, info) || !Private::Succeeded(request, {200}, info))
        return false;
    text = ResponseOf(request)->GetResponseText();
    return true;
}

bool DAVSession::DownloadToTempFile(Holdwell::CoPtrC<IDAVCredentials> pCred, String& fileName,
                                    Faulter::ExceptionInfoPtr& info)
{
    REMOTIX_ASSERT(!pCred.IsNull(), "!pCred.IsEmpty()", kFile);
    info = nullptr;
    fileName.Empty();
    const Holdwell::CoPtr<IDAVRequest> request = CreateRequest(u"GET", pCred);
    request->SetRequestHeader(u"Pragma", u"no-cache");
    request->SetRequestHeader(u"Cache-control", u"no-cache");
    // The local date in the user's format, not an HTTP date: a server ignores a date
    // it cannot read, and so always sends the body.
    Chronel::DateTime now;
    now.GetCurrentDateTime();
    request->SetRequestHeader(u"If-Modified-Since", now.ToStringW(kUserDefaultLocale));
    Authorize(*request, pCred);
    if (!request->SendDocument(std::nullopt, info) || !Private::Succeeded(request, {200}, info))
        return false;

    const Holdwell::CoPtr<IUnknown> answer = ResponseOf(request)->GetResponseStream();
    if (answer.IsNull())
        return false;
    Holdwell::CoPtr<IStream> stream;
    if (FAILED(Holdwell::TryQueryInterface(stream, answer)) || stream.IsNull())
        return false;

    const Streams::FileWriteStreamPtr file = Streams::FileWriteStream::Create();
    file->SetThrowExceptions(true);
    file->CreateTempFile(Pathwise::GetTempFolder(), 2, Streams::crCreateAlways, 2);
    const String made = file->FileName();
    // A file the download did not fill is not left behind.
    auto discard = [&] {
        file->Close();
        Faulter::ExceptionInfoPtr ignored;
        Pathwise::DeleteFileA(Textura::LightStringT<char16_t>(made), ignored);
    };
    try {
        std::vector<char> buffer(kDownloadPiece);
        for (;;) {
            ULONG read = 0;
            if (stream->Read(buffer.data(), kDownloadPiece, &read) != S_OK) {
                discard();
                return false;
            }
            file->Write(buffer.data(), static_cast<int>(read));
            if (read != kDownloadPiece)
                break;
        }
        file->Close();
    } catch (...) {
        discard();
        throw;
    }
    fileName = made;
    return true;
}

bool DAVSession::Exists(Holdwell::CoPtrC<IDAVCredentials> pCred)
{
    REMOTIX_ASSERT(!pCred.IsNull(), "!pCred.IsEmpty()", kFile);
    const Holdwell::CoPtr<IDAVObject> element = CreateDAVElement(pCred, Holdwell::CoPtr<IUnknown>());
    return !element->GetProperties(Private::NoPairs()).IsNull();
}

bool DAVSession::Lock(DAVLockInfo& info, Faulter::ExceptionInfoPtr& error)
{
    REMOTIX_ASSERT(!info.GetCredentials().IsNull(), "!info.GetCredentials().IsEmpty()", kFile);
    REMOTIX_ASSERT(info.Depth == davDepth0 || info.Depth == davDepthInf,
                   "info.Depth == davDepth0 || info.Depth == davDepthInf", kFile);
    error = nullptr;
    const Holdwell::CoPtr<IDAVRequest> request = CreateRequest(u"LOCK");
    request->SetRequestHeader(u"Depth", DepthText(info.Depth));
    request->SetRequestHeader(u"Timeout", TimeoutText(info.Timeout));
    Authorize(*request, info.GetCredentials());
    if (!request->SendDocument(CreateLockInfoXML(info), error) || !Private::Succeeded(request, {200}, error))
        return false;
    const String token = ResponseOf(request)->GetResponseHeader(u"Lock-Token");
    if (token.IsEmpty()) {
        error = Private::CreateExceptionInfo(
            u"Invalid response from WebDAV server.\r\nThere are no response header 'Lock-Token'.");
        return false;
    }
    info.LockToken = token;
    return true;
}

bool DAVSession::RefreshLock(const DAVLockInfo& info, Faulter::ExceptionInfoPtr& error)
{
    REMOTIX_ASSERT(!info.GetCredentials().IsNull(), "!info.GetCredentials().IsEmpty()", kFile);
    REMOTIX_ASSERT(info.Depth == davDepth0 || info.Depth == davDepthInf,
                   "info.Depth == davDepth0 || info.Depth == davDepthInf", kFile);
    error = nullptr;
    if (info.LockToken.IsEmpty()) {
        error = Private::CreateExceptionInfo(u"LockTocken is not specified.");
        return false;
    }
    const Holdwell::CoPtr<IDAVRequest> request = CreateRequest(u"LOCK");
    request->SetRequestHeader(u"Depth", DepthText(info.Depth));
    request->SetRequestHeader(u"Timeout", TimeoutText(info.Timeout));
    request->SetRequestHeader(u"If", IfText(info.LockToken));
    Authorize(*request, info.GetCredentials());
    if (!request->SendDocument(std::nullopt, error))
        return false;
    return Private::Succeeded(request, {200}, error);
}

bool DAVSession::Unlock(DAVLockInfo& info, Faulter::ExceptionInfoPtr& error)
{
    REMOTIX_ASSERT(!info.GetCredentials().IsNull(), "!info.GetCredentials().IsEmpty()", kFile);
    error = nullptr;
    if (info.LockToken.IsEmpty())
        return false;
    const Holdwell::CoPtr<IDAVRequest> request = CreateRequest(u"UNLOCK");
    request->SetRequestHeader(u"Lock-Token", info.LockToken);
    request->SetRequestHeader(u"Depth", DepthText(info.Depth));
    Authorize(*request, info.GetCredentials());
    if (!request->SendDocument(std::nullopt, error) || !Private::Succeeded(request, {200, 204}, error))
        return false;
    info.LockToken.Empty();
    return true;
}

bool DAVSession::Upload(Holdwell::CoPtr<DAVSession> pSession, Holdwell::CoPtrC<IDAVCredentials> pCred,
                        Vexbind::ComVariant& body, bool /*flag*/, const DAVLockInfo& info,
                        Faulter::ExceptionInfoPtr& error)
{
    REMOTIX_ASSERT(!pSession.IsNull(), "!pSession.IsEmpty()", kFile);
    REMOTIX_ASSERT(!pCred.IsNull(), "!pCred.IsEmpty()", kFile);
    error = nullptr;
    const Holdwell::CoPtr<IDAVRequest> request = pSession->CreateRequest(u"PUT", pCred);
    if (!info.LockToken.IsEmpty())
        request->SetRequestHeader(u"If", IfText(info.LockToken));
    pSession->Authorize(*request, pCred);
    if (!request->Send(body, error))
        return false;
    return Private::Succeeded(request, {201, 204}, error);
}

bool DAVSession::UploadText(Holdwell::CoPtrC<IDAVCredentials> pCred, const String& text, bool flag,
                            const DAVLockInfo& info, Faulter::ExceptionInfoPtr& error)
{
    Vexbind::ComVariant body(text);
    return Upload(Holdwell::CoPtr<DAVSession>(this, true), std::move(pCred), body, flag, info, error);
}

bool DAVSession::UploadFile(Holdwell::CoPtrC<IDAVCredentials> pCred, const String& fileName, bool flag,
                            const DAVLockInfo& info, Faulter::ExceptionInfoPtr& error)
{
    // Read and write access, an existing file only, others may read and write; a
    // failure to open raises.
    const auto file =
        Streams::FileTextReadStreamT<char>::Create(fileName, 3, Streams::crOpenExisting, 6, true);
    const Holdwell::CoPtr<Streams::IReadStream> bytes(file);
    const Holdwell::CoPtr<IStream> stream = Streams::CreateIStreamAdapter(bytes);
    Vexbind::ComVariant body{Holdwell::CoPtr<IUnknown>(stream)};
    return Upload(Holdwell::CoPtr<DAVSession>(this, true), std::move(pCred), body, flag, info, error);
}

bool DAVSession::UploadXML(Holdwell::CoPtrC<IDAVCredentials> pCred, const Markwell::XMLSpec& source,
                           bool flag, const DAVLockInfo& info, Faulter::ExceptionInfoPtr& error)
{
    REMOTIX_ASSERT(!pCred.IsNull(), "!pCred.IsEmpty()", kFile);
    error = nullptr;
    std::optional<Markwell::DOM::XMLDocument> document;
    try {
        document.emplace(source, true);
    } catch (const Faulter::InformativeException& failure) {
        error = failure.GetExceptionInfo();
        return false;
    } catch (...) {
        error = Private::CreateExceptionInfo(u"Couldn't load XML document");
        return false;
    }
    // The document as the HTTP object writes a document out: UTF-8 with its declaration.
    Vexbind::ComVariant body;
    StoreBytes(body, document->GetDocument().SaveToBytes(u"UTF-8"));
    return Upload(Holdwell::CoPtr<DAVSession>(this, true), std::move(pCred), body, flag, info, error);
}

Markwell::DOM::XMLDocument DAVSession::CreateLockInfoXML(const DAVLockInfo& info)
{
    REMOTIX_ASSERT(info.Scope == davlsExclusive || info.Scope == davlsShared, "info.Scope == davlsShared",
                   kFile);
    Markwell::DOM::XMLDocument document;
    document.AddProcessingInstruction(u"xml", u"version='1.0'");
    const Markwell::DOM::Node root = document.CreateNode(1, u"D:lockinfo", u"DAV:");
    document.SetRootElement(root);
    const Markwell::DOM::Node scope = document.AddChildElement(root, u"D:lockscope");
    document.AddChildElement(scope, info.Scope == davlsExclusive ? u"D:exclusive" : u"D:shared");
    const Markwell::DOM::Node type = document.AddChildElement(root, u"D:locktype");
    document.AddChildElement(type, u"D:write");
    if (!info.Owner.IsEmpty()) {
        const Markwell::DOM::Node owner = document.AddChildElement(root, u"D:owner");
        const Markwell::DOM::Node href = document.AddChildElement(owner, u"D:href");
        document.AddTextNode(href, info.Owner);
    }
    return document;
}

Markwell::DOM::XMLDocument DAVSession::CreatePropfindXML(DAVPropfindType type, StringPairIterator properties)
{
    Markwell::DOM::XMLDocument document;
    document.AddProcessingInstruction(u"xml", u"version='1.0'");
    Markwell::DOM::Node root = document.CreateNode(1, u"d:propfind", u"DAV:");
    document.SetRootElement(root);
    switch (type) {
    case propfindValues:
        root.AppendChild(document.CreateNode(1, u"d:allprop", u"DAV:"));
        break;
    case propfindNames:
        root.AppendChild(document.CreateNode(1, u"d:propname", u"DAV:"));
        break;
    case propfindSelected: {
        Markwell::DOM::Node prop = root.AppendChild(document.CreateNode(1, u"d:prop", u"DAV:"));
        for (; !properties.AtEnd(); properties.Next()) {
            const vosk::PairT<String, String> pair = properties.At();
            prop.AppendChild(document.CreateNode(1, pair.first, pair.second));
        }
        break;
    }
    default:
        Faulter::ThrowAssertException("type==propfindValues", kFile, __LINE__);
    }
    return document;
}

Markwell::DOM::XMLDocument DAVSession::CreateLogReportXML(StringPairIterator parameters)
{
    Markwell::DOM::XMLDocument document;
    Markwell::DOM::Node root = document.CreateNode(1, u"S:log-report", u"svn:");
    document.SetRootElement(root);
    for (; !parameters.AtEnd(); parameters.Next()) {
        const vosk::PairT<String, String> pair = parameters.At();
        Markwell::DOM::Node parameter = root.AppendChild(document.CreateNode(1, pair.first, u"svn:"));
        parameter.AppendChild(document.CreateTextNode(pair.second));
    }
    return document;
}

HRESULT DAVSession::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDAVSession>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace Remotix
