// Credentials, property collections, lock records, depth texts, display names and the
// request bodies: everything that needs no server.
#include "remotix_davcollection.h"
#include "remotix_davlockinfo.h"
#include "remotix_davpropertycollection.h"
#include "remotix_davrequest.h"
#include "remotix_davsession.h"
#include "remotix_factories.h"

#include <Vexbind_CoInit.h>
#include <vosk_Arrays.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RemotixTest {
namespace {

using namespace Remotix;
using KelmarTest::Wide;

// Checks the parts of the library that work on plain values, by building an object from literals
// and comparing what it reads back, down to pointers and exact bytes. Credentials come first
// because the later tests hang objects, lock records and requests on them. Prop supplies one
// sample answer to the property tests, Element builds an object without properties, and Body
// strips a request document down to its root element. Misuse is tested through the text of the
// raised error, compared with the very condition the library asserts, so renaming a variable in
// such a condition changes what a test must expect.
struct CredentialCase
{
    std::u16string url;
    bool ssl;
    std::u16string expectedURL;
    bool expectedSSL;
};

// The flag wins over the protocol written in the URL: a missing protocol is added and a different
// one is replaced, even ftp. An empty URL stays empty and turns the flag off, so asking for SSL
// gives false there.
TEST(Credentials, TheFlagDecidesTheProtocol)
{
    // The non-empty URLs all end in a file name with an extension. Without one the factory would
    // add a slash and the rows would test two rules at once.
    const CredentialCase cases[] = {
        {u"http://h/a.xml", true, u"https://h/a.xml", true},
        {u"https://h/a.xml", false, u"http://h/a.xml", false},
        {u"h/a.xml", false, u"http://h/a.xml", false},
        {u"", true, u"", false},
        {u"ftp://h/x.txt", true, u"https://h/x.txt", true},
    };
    for (const CredentialCase& c : cases) {
        const auto cred = CreateDAVCredentials(String(c.url.c_str()), u"u", u"p", c.ssl);
        // The label narrows each UTF-16 unit to one char, which keeps the text readable only while
        // the URLs in the table are ASCII.
        EXPECT_EQ(Wide(cred->GetURL()), c.expectedURL) << std::string(c.url.begin(), c.url.end());
        EXPECT_EQ(cred->GetUseSSL(), c.expectedSSL) << std::string(c.url.begin(), c.url.end());
    }
}

TEST(Credentials, CopiesKeepTheFourValues)
{
    // Copying a null pointer yields empty credentials instead of an error. The object and session
    // factories treat null differently: they assert.
    const auto empty = CreateDAVCredentials(Holdwell::CoPtrC<IDAVCredentials>());
    EXPECT_EQ(Wide(empty->GetURL()), u"");
    EXPECT_EQ(Wide(empty->GetUserName()), u"");
    EXPECT_EQ(Wide(empty->GetPassword()), u"");
    EXPECT_FALSE(empty->GetUseSSL());

    const auto original = CreateDAVCredentials(u"https://h:8443/dav/a.txt", u"alice", u"secret", true);
    const auto copy = CreateDAVCredentials(Holdwell::CoPtrC<IDAVCredentials>(original));
    // The copy is a separate object with equal values. Lock records compare credentials by object,
    // so this difference is visible to them.
    EXPECT_NE(copy.Get(), original.Get());
    EXPECT_EQ(Wide(copy->GetURL()), u"https://h:8443/dav/a.txt");
    EXPECT_EQ(Wide(copy->GetUserName()), u"alice");
    EXPECT_EQ(Wide(copy->GetPassword()), u"secret");
    EXPECT_TRUE(copy->GetUseSSL());
}

// The general factory takes a last segment without an extension for a folder and appends a slash.
// The element factory leaves the path as given, so a file such as README stays reachable; it still
// applies the flag to the protocol and keeps a slash that is already there.
TEST(Credentials, AnElementKeepsAPathWithoutExtension)
{
    EXPECT_EQ(Wide(CreateDAVCredentials(u"http://h/dav/README", u"", u"", false)->GetURL()),
              u"http://h/dav/README/");
    EXPECT_EQ(Wide(CreateDAVElementCredentials(u"http://h/dav/README", u"", u"", false)->GetURL()),
              u"http://h/dav/README");
    EXPECT_EQ(Wide(CreateDAVElementCredentials(u"h/dav/sub/", u"", u"", true)->GetURL()),
              u"https://h/dav/sub/");
}

// The header value is "user:password" as bytes in base64. Code page 1252 is tried for the whole
// text; one character outside it switches everything to UTF-8. For the second row the bytes are 62
// E4 72 3A 78, giving "YuRyOng="; for the fourth the first letter becomes C5 82, giving
// "xYJ4Onk=".
TEST(Credentials, BasicAuthorization)
{
    const struct
    {
        std::u16string user;
        std::u16string password;
        std::u16string expected;
    } cases[] = {
        {u"Aladdin", u"open sesame", u"Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        {u"b\u00E4r", u"x", u"Basic YuRyOng="},             // code page 1252, not UTF-8
        {u"a", u"", u"Basic YTo="},                         // an empty password still has its colon
        {u"\u0142x", u"y", u"Basic xYJ4Onk="},              // beyond 1252: the whole text in UTF-8
        {u"Zo\u00EB", u"\u20ACuro", u"Basic Wm/rOoB1cm8="}, // 1252 holds the euro sign (0x80)
    };
    for (const auto& c : cases) {
        const auto cred =
            CreateDAVCredentials(u"http://h/", String(c.user.c_str()), String(c.password.c_str()), false);
        EXPECT_EQ(Wide(cred->GetAuthorization()), c.expected);
    }
}

// A dav:prop of a PROPFIND answer, with the prefixes the objects declare.
platform::xml::Node Prop(platform::xml::Document& document)
{
    // Two prefixes, D and lp1, stand for the same namespace, so the tests can show that lookups go
    // by namespace and not by the prefix the server chose. This is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value.
    EXPECT_TRUE(document.LoadXml(
        u"<D:multistatus xmlns:D='DAV:' xmlns:lp1='DAV:'><D:response><D:href>/a</D:href><D:propstat><D:prop>"
        u"<D:displayname>A</D:displayname><lp1:getcontentlength>2048</lp1:getcontentlength>"
        u"<D:lockdiscovery><D:activelock><D:locktoken><D:href>opaquelocktoken:1</D:href></D:locktoken>"
        u"</D:activelock></D:lockdiscovery></D:prop></D:propstat></D:response></D:multistatus>"));
    // XPath does not see the prefixes of the document itself, so "dav:" must be bound here before
    // the query below can use it.
    document.SetProperty(u"SelectionNamespaces", u"xmlns:dav='DAV:'");
    return *document.SelectSingleNode(u"//dav:prop");
}

// A bare name finds a direct child of the dav:prop; a path has to carry the dav: prefix on its
// steps. Names come back without a prefix and in document order.
TEST(PropertyCollection, NamesValuesAndPaths)
{
    platform::xml::Document document;
    const auto props = DAVPropertyCollection::Create(Prop(document));
    vosk::ArrayT<String> names;
    // This entry must be gone afterwards: the inserter replaces what the array held, so the count
    // below is 3 and not 4.
    names.Add(u"left over");
    props->GetPropertyNames(StringInserter(vosk::ArrayInserterT<String>(&names)));
    ASSERT_EQ(names.Count(), 3);
    EXPECT_EQ(Wide(names[0]), u"displayname");
    EXPECT_EQ(Wide(names[1]), u"getcontentlength");
    EXPECT_EQ(Wide(names[2]), u"lockdiscovery");
    EXPECT_EQ(Wide(props->GetPropertyValue(u"getcontentlength")), u"2048");
    // A property that is not there reads as an empty text, so a caller cannot tell it from an
    // empty property by the value alone.
    EXPECT_EQ(Wide(props->GetPropertyValue(u"getlastmodified")), u"");
    // The path ends at the token element, and its value is the text of everything inside it, here
    // that of the nested href.
    EXPECT_EQ(Wide(props->GetPropertyValue(u"dav:lockdiscovery/dav:activelock/dav:locktoken")),
              u"opaquelocktoken:1");
    // A match comes back as a collection of its own, rooted at the matched element, so the names
    // asked of it are relative to the activelock. No match gives a null pointer.
    const auto lock = props->GetProperty(u"dav:lockdiscovery/dav:activelock");
    ASSERT_FALSE(lock.IsNull());
    EXPECT_EQ(Wide(lock->GetPropertyValue(u"locktoken")), u"opaquelocktoken:1");
    EXPECT_TRUE(props->GetProperty(u"dav:none").IsNull());
    EXPECT_NE(Wide(props->GetXML()).find(u"<D:displayname>A</D:displayname>"), std::u16string::npos);

    // A collection can be made from no node at all; it then answers each lookup as if nothing
    // matched, without raising.
    const auto none = DAVPropertyCollection::Create(std::nullopt);
    EXPECT_EQ(Wide(none->GetXML()), u"");
    EXPECT_EQ(Wide(none->GetPropertyValue(u"displayname")), u"");
    EXPECT_TRUE(none->GetProperty(u"dav:x").IsNull());
    // An XPath the XML layer refuses is raised as the system's error.
    EXPECT_NE(KelmarTest::RaisedText([&] { props->GetPropertyValue(u"dav:[["); }), "");
}

// A token belongs to the credentials object it was obtained with. The record compares pointers,
// not values: setting the same object again keeps the token, while an equal copy clears it.
TEST(LockInfo, OtherCredentialsDropTheToken)
{
    const auto cred = CreateDAVCredentials(u"http://h/a.txt", u"alice", u"secret", false);
    DAVLockInfo info(Holdwell::CoPtrC<IDAVCredentials>(cred), davDepth0, davlsExclusive, u"alice", 3600);
    EXPECT_EQ(info.Timeout, 3600);
    EXPECT_EQ(Wide(info.LockToken), u"");
    info.LockToken = u"<opaquelocktoken:1>";
    info.SetCredentials(Holdwell::CoPtrC<IDAVCredentials>(cred));
    EXPECT_EQ(Wide(info.LockToken), u"<opaquelocktoken:1>");
    info.SetCredentials(CreateDAVCredentials(Holdwell::CoPtrC<IDAVCredentials>(cred)));
    EXPECT_EQ(Wide(info.LockToken), u"");
    EXPECT_NE(info.GetCredentials().Get(), cred.Get());
}

TEST(LockInfo, DepthTexts)
{
    EXPECT_EQ(Wide(DepthText(davDepth0)), u"0");
    EXPECT_EQ(Wide(DepthText(davDepth1)), u"1");
    EXPECT_EQ(Wide(DepthText(davDepthInf)), u"Infinity");
    // A number outside the enumeration has no text, and the empty result is the only sign of that.
    EXPECT_EQ(Wide(DepthText(static_cast<DAVDepthType>(7))), u"");
    EXPECT_EQ(KelmarTest::Narrow(DepthTextA(davDepthInf)), "Infinity");
    DAVDepthType depth = davDepth0;
    EXPECT_TRUE(DepthFromText(String(u"Infinity"), depth));
    EXPECT_EQ(depth, davDepthInf);
    // Reading a depth is case-sensitive, so "infinity" is refused where "Infinity" is accepted.
    // Wide and narrow texts can both be given.
    EXPECT_FALSE(DepthFromText(Textura::StringT<char>("infinity"), depth));
}

// The null second argument means that no properties are known yet. User names vary in the identity
// test, hence the parameter.
Holdwell::CoPtr<IDAVObject> Element(const String& url, const String& user = u"alice")
{
    return CreateDAVElement(CreateDAVCredentials(url, user, u"secret", false), Holdwell::CoPtr<IUnknown>());
}

// The display name is the last path segment, decoded. "%C3%A4" adds the low bits 3 and 0x24 to 3 *
// 64 + 36 = 0xE4. For the surrogate row the value is 0x1F600; less 0x10000 that is 0xF600, which
// splits into D83D and DE00. "%C3x" stops at 3 * 64 = 0xC0, and the x is then read as itself.
TEST(Objects, DisplayNamesDecodeThePath)
{
    const struct
    {
        std::u16string path;
        std::u16string name;
    } cases[] = {
        {u"a%20b.xml", u"a b.xml"},
        {u"x%C3%A4y.xml", u"x\u00E4y.xml"},
        {u"100%25.txt", u"100%.txt"},
        {u"50%.txt", u"50%.txt"},
        {u"a+b.txt", u"a+b.txt"},
        {u"%F0%9F%98%80.txt", u"\xD83D\xDE00.txt"}, // beyond the basic plane: a surrogate pair
        {u"%F8%88%80%80%80.txt", u"\uFFFD.txt"},    // a five-byte form
        {u"%FE%FF.txt", u"\u00FE\u00FF.txt"},       // bytes that start no sequence
        {u"%C3x.txt", u"\u00C0x.txt"},              // a sequence cut short keeps what it had
        {u"%e2%82%ac.txt", u"\u20AC.txt"},
    };
    for (const auto& c : cases) {
        const auto element = Element(String(u"http://127.0.0.1/dav/") + String(c.path.c_str()));
        EXPECT_EQ(Wide(element->GetDisplayName()), c.name) << std::string(c.path.begin(), c.path.end());
    }
}

// Only a collection marked as root names its host, and only then is "(SSL)" added. With an empty
// path there is no segment to show, so "Root folder" takes its place.
TEST(Objects, RootCollectionsNameTheirHost)
{
    const auto root = CreateDAVCollection(CreateDAVCredentials(u"http://127.0.0.1/", u"", u"", false),
                                          Holdwell::CoPtr<IUnknown>());
    root->SetRoot(true);
    EXPECT_EQ(Wide(Holdwell::CoPtr<IDAVObject>(root)->GetDisplayName()), u"Root folder on 127.0.0.1");

    // Both spellings must give the same name: the slash at the end must not leave an empty last
    // segment.
    for (const char16_t* url : {u"https://127.0.0.1/data/", u"https://127.0.0.1/data"}) {
        const auto data =
            CreateDAVCollection(CreateDAVCredentials(url, u"", u"", true), Holdwell::CoPtr<IUnknown>());
        // Being a root is never worked out from the URL; it has to be set.
        EXPECT_FALSE(data->IsRoot());
        EXPECT_EQ(Wide(Holdwell::CoPtr<IDAVObject>(data)->GetDisplayName()), u"data");
        data->SetRoot(true);
        EXPECT_EQ(Wide(Holdwell::CoPtr<IDAVObject>(data)->GetDisplayName()), u"data on 127.0.0.1 (SSL)");
    }
    EXPECT_EQ(Wide(Element(u"https://127.0.0.1/data/")->GetDisplayName()), u"data");
}

// Two objects are equal when their URL and user agree, even though they are separate objects. The
// third differs from the first in its user alone and is already unequal.
TEST(Objects, IdentityOfElementsAndCollections)
{
    const auto alice = Element(u"http://h/dav/a.txt");
    const auto again = Element(u"http://h/dav/a.txt");
    const auto zoe = Element(u"http://h/dav/a.txt", u"Zo\u00EB");
    const Holdwell::CoPtr<vosk::IHash> hash(alice);
    EXPECT_TRUE(hash->IsEqual(Holdwell::CoPtr<IUnknown>(again)));
    // Equal objects must share a hash value, or a hash table would miss one when looking for the
    // other.
    EXPECT_EQ(hash->GetHashValue(), Holdwell::CoPtr<vosk::IHash>(again)->GetHashValue());
    EXPECT_GE(hash->GetHashValue(), 0);
    EXPECT_FALSE(hash->IsEqual(Holdwell::CoPtr<IUnknown>(zoe)));
    EXPECT_FALSE(hash->IsEqual(Holdwell::CoPtr<IUnknown>()));
    const auto cred = CreateDAVCredentials(u"http://h/dav/a.txt", u"alice", u"secret", false);
    // Credentials are a valid object of another kind; the comparison answers false for them, as
    // for null, instead of raising.
    EXPECT_FALSE(hash->IsEqual(Holdwell::CoPtr<IUnknown>(cred)));

    // One identity: every interface reaches every other, and only a collection answers
    // IDAVCollection.
    EXPECT_FALSE(Holdwell::Supports<IDAVCollection>(alice));
    EXPECT_TRUE(Holdwell::Supports<DAVElement>(alice));
    // COM promises one IUnknown pointer for each object, whichever interface is asked. The smart
    // pointer lets go on return, so the raw address serves for comparison only, while the caller's
    // pointers keep the object alive.
    const auto identity = [](const auto& pointer) {
        Holdwell::CoPtr<IUnknown> unknown;
        Holdwell::TryQueryInterface(unknown, pointer);
        return unknown.Get();
    };
    EXPECT_EQ(identity(hash), identity(alice));
    const auto folder = CreateDAVCollection(cred, Holdwell::CoPtr<IUnknown>());
    const Holdwell::CoPtr<IDAVObject> object(folder);
    EXPECT_EQ(Holdwell::CoPtr<IDAVCollection>(object).Get(), folder.Get());
    EXPECT_TRUE(Holdwell::Supports<DAVCollection>(object));
    EXPECT_FALSE(Holdwell::Supports<DAVElement>(object));
    // The object keeps the credentials it was given and hands out that same object, not a copy.
    EXPECT_EQ(object->GetCredentials().Get(), cred.Get());
}

TEST(Objects, FactoryErrors)
{
    const auto cred = CreateDAVCredentials(u"http://h/a.txt", u"", u"", false);
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([] {
                  CreateDAVElement(Holdwell::CoPtrC<IDAVCredentials>(), Holdwell::CoPtr<IUnknown>());
              })),
              "!m_pCredentials.IsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([] {
                  CreateDAVCollection(Holdwell::CoPtrC<IDAVCredentials>(), Holdwell::CoPtr<IUnknown>());
              })),
              "!m_pCredentials.IsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([] { CreateDAVSession(Holdwell::CoPtrC<IDAVCredentials>()); })),
              "!pCred.IsEmpty()");
    // Properties that are no property collection.
    EXPECT_EQ(KelmarTest::RaisedText([&] {
                  // The second argument counts as properties, so an object that is none is refused
                  // by a cast error at creation. Searching backwards from position 0 makes this a
                  // test of how the text begins.
                  CreateDAVElement(cred, Holdwell::CoPtr<IUnknown>(cred));
              }).rfind("Could not cast from ", 0),
              0u);
    // Given properties answer without a request.
    platform::xml::Document document;
    const auto props = DAVPropertyCollection::Create(Prop(document));
    const auto element = CreateDAVElement(cred, Holdwell::CoPtr<IUnknown>(props));
    EXPECT_EQ(Wide(element->GetPropertyValue(u"getcontentlength")), u"2048");
    EXPECT_EQ(element->GetProperties(Private::NoPairs()).Get(), props.Get());
    // Without given properties the value is empty: reading a value does not raise when nothing is
    // held.
    EXPECT_EQ(Wide(Element(u"http://h/a.txt")->GetPropertyValue(u"getcontentlength")), u"");
}

TEST(Requests, AssertionsAndTheUnsentResponse)
{
    // COM has to be running before a request is created. Declared first, this is destroyed last,
    // after the objects that depend on it.
    const Vexbind::CoInit com;
    // Nothing in this test is sent, so it does not matter that no server answers at this address.
    const auto cred = CreateDAVCredentials(u"http://127.0.0.1:1/", u"", u"", false);
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { DAVRequest::Create(u"", cred); })),
              "!m_strType.IsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [&] { DAVRequest::Create(u"GET", Holdwell::CoPtrC<IDAVCredentials>()); })),
              "!pCred.IsEmpty()");
    const auto request = DAVRequest::Create(u"GET", cred);
    // Request and response are two interfaces of one object. The response side exists from the
    // start but raises until a send has taken place.
    const Holdwell::CoPtr<IDAVResponse> response(request);
    EXPECT_EQ(KelmarTest::RaisedText([&] { response->GetStatus(); }), "Request was not sent.");
    EXPECT_EQ(KelmarTest::RaisedText([&] { response->GetErrorDescription(); }), "Request was not sent.");
    EXPECT_EQ(KelmarTest::RaisedText([&] { response->GetResponseHeader(u"Lock-Token"); }),
              "Request was not sent.");
    EXPECT_FALSE(request->GetAsync());
}

// The body's bytes without the declaration the writer puts first.
std::string Body(const Markwell::DOM::XMLDocument& document)
{
    std::string bytes = document.GetDocument().SaveToBytes(u"UTF-8");
    // Cuts from the start through the closing "?>", so the comparisons do not depend on how the
    // writer spells the declaration.
    if (bytes.rfind("<?xml", 0) == 0)
        bytes.erase(0, bytes.find("?>") + 2);
    // Takes one newline off either end in each round, so a root element between two newlines needs
    // two rounds. Newlines inside the element stay.
    while (!bytes.empty() && (bytes.front() == '\n' || bytes.back() == '\n'))
        if (bytes.front() == '\n')
            bytes.erase(0, 1);
        else
            bytes.pop_back();
    return bytes;
}

TEST(Bodies, LockInfo)
{
    const auto cred = CreateDAVCredentials(u"http://h/a.txt", u"", u"", false);
    // Depth and timeout do not show up in the expected body, since they travel as headers. An
    // empty owner leaves out the whole owner element instead of writing an empty one.
    DAVLockInfo info(Holdwell::CoPtrC<IDAVCredentials>(cred), davDepth0, davlsExclusive, u"", 0);
    EXPECT_EQ(Body(DAVSession::CreateLockInfoXML(info)),
              "<D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:exclusive/></D:lockscope>"
              "<D:locktype><D:write/></D:locktype></D:lockinfo>");
    info.Scope = davlsShared;
    info.Owner = u"alice";
    EXPECT_EQ(Body(DAVSession::CreateLockInfoXML(info)),
              "<D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:shared/></D:lockscope>"
              "<D:locktype><D:write/></D:locktype><D:owner><D:href>alice</D:href></D:owner></D:lockinfo>");
    // A scope that is neither exclusive nor shared raises, and the condition names the last
    // alternative tested.
    info.Scope = static_cast<DAVLockScope>(2);
    EXPECT_EQ(
        KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { DAVSession::CreateLockInfoXML(info); })),
        "info.Scope == davlsShared");
}

// Elements made with a namespace of their own carry its declaration again (the XML
// layer writes it for every such element); the documents mean the same.
TEST(Bodies, PropfindAndLogReport)
{
    StringMap none;
    EXPECT_EQ(Body(DAVSession::CreatePropfindXML(propfindValues, StringPairIterator(&none))),
              "<d:propfind xmlns:d=\"DAV:\"><d:allprop xmlns:d=\"DAV:\"/></d:propfind>");
    EXPECT_EQ(Body(DAVSession::CreatePropfindXML(propfindNames, StringPairIterator(&none))),
              "<d:propfind xmlns:d=\"DAV:\"><d:propname xmlns:d=\"DAV:\"/></d:propfind>");
    // For a PROPFIND the key is the prefixed element name and the value is the namespace of its
    // prefix.
    StringMap one;
    one.Set(u"x:color", u"urn:x");
    // An iterator already at its end selects nothing, and the body then has an empty prop element;
    // it does not fall back to allprop.
    StringPairIterator exhausted(&one);
    exhausted.Next();
    EXPECT_EQ(Body(DAVSession::CreatePropfindXML(propfindSelected, exhausted)),
              "<d:propfind xmlns:d=\"DAV:\"><d:prop xmlns:d=\"DAV:\"/></d:propfind>");
    EXPECT_EQ(Body(DAVSession::CreatePropfindXML(propfindSelected, StringPairIterator(&one))),
              "<d:propfind xmlns:d=\"DAV:\"><d:prop xmlns:d=\"DAV:\"><x:color "
              "xmlns:x=\"urn:x\"/></d:prop></d:propfind>");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  DAVSession::CreatePropfindXML(static_cast<DAVPropfindType>(3), StringPairIterator(&none));
              })),
              "type==propfindValues");

    // For a log report the value becomes the text of the element, and the prefix S is bound to
    // "svn:" without the caller giving it.
    StringMap parameters;
    parameters.Set(u"S:start-revision", u"3");
    const std::string report =
        DAVSession::CreateLogReportXML(StringPairIterator(&parameters)).GetDocument().SaveToBytes(u"UTF-8");
    // Needs the raw bytes: Body would remove a declaration at the front before it could be looked
    // for.
    EXPECT_EQ(report.find("<?xml version='1.0'?>"), std::string::npos);
    EXPECT_EQ(Body(DAVSession::CreateLogReportXML(StringPairIterator(&parameters))),
              "<S:log-report xmlns:S=\"svn:\"><S:start-revision "
              "xmlns:S=\"svn:\">3</S:start-revision></S:log-report>");
}

} // namespace
} // namespace RemotixTest
