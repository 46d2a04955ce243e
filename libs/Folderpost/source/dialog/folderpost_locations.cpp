#include "dialog/folderpost_locations.h"

#include <Hivemark_RegKey.h>
#include <Holdwell_RefObject.h>
#include <Squeezel_Mime64Coder.h>
#include <remotix_factories.h>
#include <vosk_Arrays.h>

#include <platform/dpapi.h>
#include <platform/memory.h>
#include <platform/vcl/vcl_exceptions.h>

#include <cstring>

namespace Folderpost::Private {

using String = Textura::StringT<char16_t>;

namespace {

constexpr platform::REGSAM kRead = 0x20019;
constexpr platform::REGSAM kWrite = 0x2001F;

String KeyOf(const String& url)
{
    return String(kRemoteConnections) + u"\\" + url;
}

// The protection calls' output block, given back whatever happens.
class LocalBlock
{
public:
    explicit LocalBlock(::BYTE* data) : m_data(data) {}
    ~LocalBlock() { platform::LocalFree(m_data); }
    LocalBlock(const LocalBlock&) = delete;
    LocalBlock& operator=(const LocalBlock&) = delete;

private:
    ::BYTE* m_data;
};

} // namespace

std::vector<String> StoredLocationNames(const Hivemark::RegProfiler& profile)
{
    std::vector<String> names;
    if (!profile.KeyExists(kRemoteConnections))
        return names;
    Hivemark::RegKey key(true);
    profile.OpenKey(key, kRemoteConnections, kRead);
    Hivemark::TextArray found;
    vosk::ArrayInserterT<String> into(&found);
    key.GetSubKeys(into);
    for (int i = 0; i < found.Count(); ++i)
        names.push_back(found[i]);
    return names;
}

std::uint32_t OpenStoredPassword(const String& stored, String& password)
{
    password = String();
    if (stored.IsEmpty())
        return 0;
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    coder.m_bLineFeeds = false;
    vosk::ArrayT<unsigned char> blob;
    if (coder.Decode(stored.c_str(), stored.Length(), blob) != 1) {
        password = stored; // no coder text: a password in the clear
        return 0;
    }
    platform::DATA_BLOB in{static_cast<::DWORD>(blob.Count()), blob.GetData()};
    platform::DATA_BLOB out{0, nullptr};
    if (!platform::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                      platform::CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        const std::uint32_t error = platform::GetLastError();
        // Decodable text, but no protected blob: still a clear password.
        if (error == platform::err::InvalidData)
            password = stored;
        return error == platform::err::InvalidData ? 0 : error;
    }
    const LocalBlock freeOut(out.pbData);
    String text;
    const int units = static_cast<int>(out.cbData / 2);
    text.Alloc(units);
    if (units > 0) {
        char16_t* chars = text.str();
        for (int i = 0; i < units; ++i)
            chars[i] = static_cast<char16_t>(out.pbData[2 * i] | out.pbData[2 * i + 1] << 8);
    }
    password = text;
    // The clear bytes are not left in the freed block.
    if (out.cbData > 0)
        std::memset(out.pbData, 0, out.cbData);
    return 0;
}

StoredLocation ReadStoredLocation(const Hivemark::RegProfiler& profile, const String& name)
{
    Hivemark::RegKey key(true);
    profile.OpenKey(key, KeyOf(name), kRead);
    String url = name;
    if (url.IsEmpty() || url[url.Length() - 1] != u'/')
        url += u'/';
    bool useSSL = false;
    String user;
    String stored;
    key.GetValue(u"UseSSL", useSSL, false);
    key.GetValue(u"Username", user, String());
    key.GetValue(u"Password", stored, String());
    StoredLocation location;
    String password;
    location.passwordError = OpenStoredPassword(stored, password);
    location.credentials = Remotix::CreateDAVCredentials(url, user, password, useSSL);
    return location;
}

String ProtectPassword(const String& password)
{
    vosk::ArrayT<unsigned char> bytes;
    for (int i = 0; i < password.Length(); ++i) {
        bytes.Add(static_cast<unsigned char>(password[i] & 0xFF));
        bytes.Add(static_cast<unsigned char>(password[i] >> 8));
    }
    platform::DATA_BLOB in{static_cast<::DWORD>(bytes.Count()), bytes.GetData()};
    platform::DATA_BLOB out{0, nullptr};
    const bool sealed = platform::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                                                   platform::CRYPTPROTECT_UI_FORBIDDEN, &out) != 0;
    if (bytes.Count() > 0)
        std::memset(bytes.GetData(), 0, std::size_t(bytes.Count()));
    if (!sealed)
        Vcl::RaiseLastOSError();
    const LocalBlock freeOut(out.pbData);
    vosk::ArrayT<unsigned char> text;
    for (::DWORD i = 0; i < out.cbData; ++i)
        text.Add(out.pbData[i]);
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    coder.m_bLineFeeds = false;
    coder.Encode(text);
    return String(Textura::StringT<char>(reinterpret_cast<const char*>(text.GetData()), text.Count()));
}

void WriteStoredLocation(const Hivemark::RegProfiler& profile, const Remotix::IDAVCredentials& credentials,
                         const String& protectedPassword)
{
    Hivemark::RegKey key(true);
    profile.CreateKey(key, KeyOf(credentials.GetURL()), kWrite);
    key.SetValue(u"UseSSL", credentials.GetUseSSL() ? 1 : 0);
    key.SetValue(u"Username", credentials.GetUserName());
    key.SetValue(u"Password", protectedPassword);
}

void DeleteStoredLocation(const Hivemark::RegProfiler& profile, const Remotix::IDAVCredentials& credentials)
{
    const String url = credentials.GetURL();
    profile.DeleteKey(KeyOf(url));
    // A key written without the trailing "/" reads as the same location with one:
    // it goes too, or an edit would leave the old key beside the new one.
    if (url.Length() > 1 && url[url.Length() - 1] == u'/')
        profile.DeleteKey(KeyOf(url.Left(url.Length() - 1)));
}

} // namespace Folderpost::Private
