#include "kelmarnetcli_httpclientevents.h"

#include "kelmarnetcli_library.h"
#include "kelmarnetcli_names.h"

#include <Chronel_DateTime.h>
#include <Pathwise_Files.h>
#include <Textura_Resources.h>
#include <kelmarnetcli_netconnection.h>

#include <string>
#include <string_view>

namespace KelmarNetCli {
namespace {

constexpr const char* kMask = "********";
// LOCALE_USER_DEFAULT: the user's own date and time forms.
constexpr unsigned long kUserDefaultLocale = 1024;

// The value of attribute `name` inside the tag text `tag`, as [begin, end) offsets,
// or false. Attribute values are written in double quotes and escaped, so the next
// quote ends one.
bool FindAttribute(std::string_view tag, std::string_view name, std::size_t& begin, std::size_t& end)
{
    std::size_t at = 0;
    while ((at = tag.find(name, at)) != std::string_view::npos) {
        const bool startsName = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\r' ||
                                           tag[at - 1] == '\n');
        std::size_t next = at + name.size();
        if (startsName && tag.substr(next, 2) == "=\"") {
            begin = next + 2;
            end = tag.find('"', begin);
            return end != std::string_view::npos;
        }
        at = next;
    }
    return false;
}

// Replaces, in every start tag `element` of `text`, the value of `attribute` by the
// mask, for the tags `which` accepts.
template <class Which>
void MaskAttribute(std::string& text, std::string_view element, std::string_view attribute,
                   const Which& which)
{
    const std::string open = "<" + std::string(element);
    std::size_t at = 0;
    while ((at = text.find(open, at)) != std::string::npos) {
        const std::size_t after = at + open.size();
        if (after >= text.size() || (text[after] != ' ' && text[after] != '/' && text[after] != '>' &&
                                     text[after] != '\r' && text[after] != '\n' && text[after] != '\t')) {
            at = after;
            continue;
        }
        const std::size_t close = text.find('>', after);
        if (close == std::string::npos)
            return;
        std::string_view tag(text.data() + at, close - at);
        std::size_t begin, end;
        if (which(tag) && FindAttribute(tag, attribute, begin, end)) {
            text.replace(at + begin, end - begin, kMask);
            at += begin + std::char_traits<char>::length(kMask);
        } else {
            at = close;
        }
    }
}

bool IsSecretParameter(std::string_view tag)
{
    std::size_t begin, end;
    if (!FindAttribute(tag, "Name", begin, end))
        return false;
    const std::string_view name = tag.substr(begin, end - begin);
    return name == "Password" || name == "OldPassword" || name == "NewPassword";
}

Textura::StringT<char> Now()
{
    Chronel::DateTime now;
    now.GetCurrentDateTime();
    return now.ToStringA(kUserDefaultLocale);
}

void WriteLogHeader(Streams::FileTextWriteStreamT<char>& log, const char* what)
{
    log.WriteString("[ ");
    log.WriteString(Now());
    log.WriteString(what);
    log.WriteEndOfLine();
}

bool SameIC(const Textura::StringT<char>& text, const char* other)
{
    return text.CompareIC(Textura::LightStringT<char>(other)) == 0;
}

} // namespace

Textura::StringT<char> MaskSecrets(const Wirely::HttpRequest& request)
{
    const Textura::StringT<char> written = request.ToString();
    std::string text(written.c_str() ? written.c_str() : "", static_cast<std::size_t>(written.Length()));
    const Textura::StringT<char> kind = request.GetHeader("X-Content-Kind");
    if (SameIC(kind, "Kelmar-Request")) {
        // Only the logon request carries a "Logon" element; its envelope names the type.
        const std::size_t request = text.find("<Request");
        const std::size_t end = request == std::string::npos ? request : text.find('>', request);
        if (end != std::string::npos &&
            std::string_view(text).substr(request, end - request).find(" Type=\"Logon\"") !=
                std::string::npos)
            MaskAttribute(text, "Logon", "Password", [](std::string_view) { return true; });
    } else if (SameIC(kind, "Dynamic-Request")) {
        MaskAttribute(text, "Property", "Value", IsSecretParameter);
    }
    return Textura::StringT<char>(text.c_str(), static_cast<int>(text.size()));
}

HRESULT HttpClientEvents::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<Wirely::IHttpClientEvents>(iid, this, object) ? S_OK : E_NOINTERFACE;
}

const Textura::StringT<char>& HttpClientEvents::GetClientVersion()
{
    if (!m_bClientVersionLoaded) {
        Textura::LoadVersionStringFromFile(Pathwise::GetModuleFileNameA(nullptr), "ProductVersion",
                                           m_strClientVersion);
        m_bClientVersionLoaded = true;
    }
    return m_strClientVersion;
}

void HttpClientEvents::OnRequestWrite(Wirely::HttpRequest& request)
{
    m_pConnection->m_bRequestExecuting = true;
    if (Streams::FileTextWriteStreamT<char>* log = m_pConnection->LogStream_()) {
        WriteLogHeader(*log, ", sending http request ]");
        log->WriteString(MaskSecrets(request));
        log->WriteEndOfLine();
    }
    const Vexbind::COMID session = m_pConnection->GetSessionID();
    if (!session.IsEmpty())
        request.SetHeader("X-Kelmar-Session-ID", Textura::StringT<char>(session));
    const Textura::StringT<char>& version = GetClientVersion();
    if (!version.IsEmpty())
        request.SetHeader("X-ClientVersion", version);
}

void HttpClientEvents::OnResponseRead(const Wirely::HttpResponse& response)
{
    m_pConnection->m_bRequestExecuting = false;
    if (Streams::FileTextWriteStreamT<char>* log = m_pConnection->LogStream_()) {
        WriteLogHeader(*log, ", received http response ]");
        log->WriteString(response.ToString());
        log->WriteEndOfLine();
    }
    const Textura::StringT<char>& version = GetClientVersion();
    if (version.IsEmpty())
        return;
    Textura::StringT<char> server;
    if (!response.FindHeader("X-ServerVersion", server)) {
        const Textura::StringT<char> text = LoadText(IDS_IMCOMPATIBLE_VERSIONS);
        Faulter::ThrowException_(text.c_str(), text.Length());
    }
    if (!SameText(server, version))
        Faulter::ThrowException(LoadText(IDS_IMCOMPATIBLE_VERSIONS2).c_str(), server.SQuote(),
                                version.SQuote());
}

void Delete_HttpClientEvents(const HttpClientEvents* events)
{
    if (events)
        static_cast<Wirely::IHttpClientEvents*>(const_cast<HttpClientEvents*>(events))->Release();
}

} // namespace KelmarNetCli
