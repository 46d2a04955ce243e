// What a WebDAV server answers, read by the client end to end: a raw loopback server
// answers every request with the input's bytes, and the client lists a collection
// (the PROPFIND multistatus walk), reads an element's properties (with its lock
// discovery), or locks, refreshes and unlocks it. Whatever the answer, a call
// returns or raises an error, never crashes or hangs; a child a listing gives lies at
// the collection's own origin (its credentials go to no other host); a lock that
// succeeds holds the server's token.
//
// Input: byte 0 picks the call (modulo 3: listing, properties, lock); the rest is the
// answer after "HTTP/1.1 ": its status line and header lines up to an empty line, then
// its body (without an empty line: all of it the body of "207 Multi-Status" in
// "text/xml"). The target adds the body's length and "Connection: close"; the server
// closes the connection after the answer.
#include <remotix_davlockinfo.h>
#include <remotix_factories.h>

#include <Faulter_Exceptions.h>
#include <Vexbind_CoInit.h>
#include <vosk_Arrays.h>

#include <kelmar/testing/XmlHttpClient.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

// libcurl and OpenSSL keep process-wide tables from their first use to the end.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libcurl.so\nleak:libssl.so\nleak:libcrypto.so\n";
}

namespace {

using Remotix::String;

// The answer every connection gets, set for each input.
std::mutex g_answerLock;
std::string g_answer;

String Wide(const std::string& text)
{
    return String(std::u16string(text.begin(), text.end()).c_str());
}

std::string Narrow(const String& text)
{
    std::string out;
    for (int i = 0; i < text.Length(); ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

std::string Answer(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find("\r\n\r\n");
    const std::string head =
        end == std::string::npos ? "207 Multi-Status\r\nContent-Type: text/xml" : input.substr(0, end);
    const std::string body = end == std::string::npos ? input : input.substr(end + 4);
    return "HTTP/1.1 " + head + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void List(const std::string& origin, const Holdwell::CoPtr<Remotix::IDAVCredentials>& credentials)
{
    const auto folder = Remotix::CreateDAVCollection(credentials, Holdwell::CoPtr<IUnknown>());
    vosk::ArrayT<Holdwell::CoPtr<IUnknown>> children;
    Faulter::ExceptionInfoPtr info;
    if (!folder->GetChildren(
            Remotix::ObjectInserter(vosk::ArrayInserterT<Holdwell::CoPtr<IUnknown>>(&children)), true, true,
            info))
        return;
    for (int i = 0; i < children.Count(); ++i) {
        const Holdwell::CoPtr<Remotix::IDAVObject> child(children[i]);
        if (Narrow(child->GetURL()).rfind(origin, 0) != 0 ||
            Narrow(child->GetCredentials()->GetURL()).rfind(origin, 0) != 0)
            std::abort();
        child->GetDisplayName();
        child->GetPropertyValue(u"getcontentlength");
        child->GetPropertyValue(u"dav:resourcetype/dav:collection");
    }
}

void Properties(const Holdwell::CoPtr<Remotix::IDAVCredentials>& credentials)
{
    const auto element = Remotix::CreateDAVElement(credentials, Holdwell::CoPtr<IUnknown>());
    static const Remotix::StringMap all;
    const auto properties = element->GetProperties(Remotix::StringPairIterator(&all));
    if (properties.IsNull())
        return;
    vosk::ArrayT<String> names;
    properties->GetPropertyNames(Remotix::StringInserter(vosk::ArrayInserterT<String>(&names)));
    element->GetPropertyValue(u"getcontentlength");
    element->GetPropertyValue(u"dav:lockdiscovery/dav:activelock/dav:locktoken/dav:href");
}

void Lock(const Holdwell::CoPtr<Remotix::IDAVCredentials>& credentials)
{
    const auto session = Remotix::CreateDAVSession(credentials);
    Remotix::DAVLockInfo lock(Holdwell::CoPtrC<Remotix::IDAVCredentials>(credentials), Remotix::davDepth0,
                              Remotix::davlsExclusive, u"fuzz", 60);
    Faulter::ExceptionInfoPtr info;
    if (!session->Lock(lock, info))
        return;
    if (lock.LockToken.IsEmpty())
        std::abort();
    session->RefreshLock(lock, info);
    session->Unlock(lock, info);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Vexbind::CoInit com;
    static XmlHttpTest::RawServer& server = *[] {
        auto* made = new XmlHttpTest::RawServer([](const std::string&) -> std::optional<std::string> {
            const std::lock_guard lock(g_answerLock);
            return g_answer;
        });
        made->KeepRequests(false);
        return made;
    }();
    if (size < 1)
        return 0;
    {
        const std::lock_guard lock(g_answerLock);
        g_answer = Answer(data + 1, size - 1);
    }
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    try {
        switch (data[0] % 3) {
        case 0:
            List(origin, Remotix::CreateDAVCredentials(Wide(origin + "dav/"), u"user", u"secret", false));
            break;
        case 1:
            Properties(
                Remotix::CreateDAVElementCredentials(Wide(origin + "dav/a.txt"), u"user", u"secret", false));
            break;
        default:
            Lock(Remotix::CreateDAVElementCredentials(Wide(origin + "dav/a.txt"), u"user", u"secret", false));
            break;
        }
    } catch (const Faulter::InformativeException&) {
        // An answer the client cannot take (a token it may not send back, say): an error.
    }
    return 0;
}
