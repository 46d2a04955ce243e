#include "remotix_davcredentials.h"

#include "remotix_factories.h"

#include <Holdwell_RefObject.h>
#include <Lexmoor_Url.h>
#include <Squeezel_Mime64Coder.h>
#include <Textura_Compare.h>

#include <string_view>

namespace Remotix {

namespace {

constexpr unsigned kAnsiCodePage = 0;
constexpr unsigned kUtf8CodePage = 65001;

bool Is(const String& text, std::u16string_view other)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length())) == other;
}

} // namespace

DAVCredentials::DAVCredentials(const String& url, const String& userName, const String& password, bool useSSL,
                               bool keepFilePath)
    : m_strUserName(userName), m_strPassword(password), m_bKeepFilePath(keepFilePath)
{
    SetURL(url);
    SetUseSSL(useSSL);
}

namespace Private {

String WrittenURL(const Lexmoor::URLT<char16_t>& url, bool fileForm)
{
    String text = url.GetURL();
    if (fileForm && !url.GetPath().IsEmpty() && text.Length() > 0 && text[text.Length() - 1] == u'/' &&
        url.GetParams().empty() && url.GetAnchor().IsEmpty())
        text = text.Left(text.Length() - 1);
    return text;
}

bool EndsInSlash(const String& url)
{
    int end = 0;
    while (end < url.Length() && url[end] != u'?' && url[end] != u'#')
        ++end;
    return end > 0 && url[end - 1] == u'/';
}

} // namespace Private

// The URL parsed and written back, with its protocol replaced when one is given.
String DAVCredentials::Written(const String& url, const String* protocol) const
{
    Lexmoor::URLT<char16_t> parsed(url);
    parsed.SetProtocol(protocol ? *protocol : parsed.GetProtocol());
    return Private::WrittenURL(parsed, m_bKeepFilePath && !Private::EndsInSlash(url));
}

void DAVCredentials::SetURL(const String& url)
{
    if (url == m_strURL)
        return;
    m_strURL = url;
    if (url.IsEmpty()) {
        m_bUseSSL = false;
        return;
    }
    m_strURL = Written(url, nullptr);
    const String protocol = Lexmoor::URLT<char16_t>(url).GetProtocol();
    m_bUseSSL = Textura::StrCompareIC(protocol.c_str(), protocol.Length(), u"https", 5) == 0;
}

void DAVCredentials::SetUseSSL(bool useSSL)
{
    // Without a URL there is no protocol to be "https".
    m_bUseSSL = useSSL && !m_strURL.IsEmpty();
    if (m_strURL.IsEmpty())
        return;
    const String protocol = useSSL ? u"https" : u"http";
    m_strURL = Written(m_strURL, &protocol);
}

// "Basic " and the Base64 text of "user:password" in the ANSI code page (1252). A text
// that code page cannot hold (it would turn characters into "?", so that the user
// could never log on and different passwords would collide) goes as UTF-8 instead.
String DAVCredentials::GetAuthorization() const
{
    String plain;
    plain.Format(u"%s:%s", m_strUserName, m_strPassword);
    Textura::StringT<char> bytes;
    bytes.CopyCP(kAnsiCodePage, plain.c_str(), plain.Length());
    String back;
    back.CopyCP(kAnsiCodePage, bytes.c_str(), bytes.Length());
    if (!Is(back, std::u16string_view(plain.c_str(), static_cast<std::size_t>(plain.Length()))))
        bytes.CopyCP(kUtf8CodePage, plain.c_str(), plain.Length());
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    coder.Encode(bytes);
    String result(u"Basic ");
    const int header = Squeezel::Mime64Coder::kHeaderLength;
    result += String(bytes.c_str() + header, bytes.Length() - header);
    return result;
}

HRESULT DAVCredentials::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDAVCredentials>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<IDAVCredentials> CreateDAVCredentials(const String& url, const String& userName,
                                                      const String& password, bool useSSL)
{
    return Holdwell::CoPtr<IDAVCredentials>(
        new Holdwell::UnknownImplT<DAVCredentials>(url, userName, password, useSSL));
}

Holdwell::CoPtr<IDAVCredentials> CreateDAVCredentials(Holdwell::CoPtrC<IDAVCredentials> credentials)
{
    if (credentials.IsNull())
        return CreateDAVCredentials(String(), String(), String(), false);
    return CreateDAVCredentials(credentials->GetURL(), credentials->GetUserName(), credentials->GetPassword(),
                                credentials->GetUseSSL());
}

Holdwell::CoPtr<IDAVCredentials> CreateDAVElementCredentials(const String& url, const String& userName,
                                                             const String& password, bool useSSL)
{
    return Holdwell::CoPtr<IDAVCredentials>(
        new Holdwell::UnknownImplT<DAVCredentials>(url, userName, password, useSSL, true));
}

} // namespace Remotix
