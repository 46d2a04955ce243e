// The WebDAV client's interfaces: credentials, property collections, requests and
// their responses, sessions, and the elements and collections of a repository.
//
// Every operation runs on the calling thread, which has COM initialised
// (Vexbind::CoInit), and blocks until the server has answered. Operations that send
// report success as a bool and describe a failure in the caller's error information,
// which they empty first; a violated precondition raises the assertion error.
#pragma once

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_CoPtr.h>
#include <Textura_String.h>
#include <Vexbind_ComVariant.h>
#include <markwell_domdocument.h>
#include <markwell_xmltoken.h>
#include <vosk_HashMaps.h>
#include <vosk_Inserters.h>
#include <vosk_Strings.h>

#include <platform/com.h>
#include <platform/xmldom.h>

#include <optional>
#include <vector>

namespace Remotix {

using String = Textura::StringT<char16_t>;

// The value of a "Depth" header.
enum DAVDepthType : int
{
    davDepth0 = 0,
    davDepth1 = 1,
    davDepthInf = 2,
};

enum DAVLockScope : int
{
    davlsExclusive = 0, // an exclusive write lock
    davlsShared = 1,    // a shared write lock
};

// The body of a PROPFIND.
enum DAVPropfindType : int
{
    propfindValues = 0,   // every property with its value
    propfindNames = 1,    // the names of every property
    propfindSelected = 2, // the values of the named properties
};

// Pairs of texts: for a PROPFIND a property's qualified name and its namespace URI,
// for a log report a parameter element's qualified name and its text.
using StringMap = vosk::HashMapT<String, String>;
using StringPairIterator = vosk::HashMapIteratorT<String, String>;
using StringInserter = vosk::InserterT_<const String&>;
// Children of a collection, each as its IUnknown.
using ObjectInserter = vosk::InserterT_<const Holdwell::CoPtr<IUnknown>&>;

class DAVLockInfo;

// A resource's URL and who reaches it. Never changes after construction.
struct IDAVCredentials : public IUnknown
{
    // Empty, or with the protocol "http" or "https".
    virtual String GetURL() const = 0;
    virtual String GetUserName() const = 0;
    virtual String GetPassword() const = 0;
    // True exactly when the URL's protocol is "https".
    virtual bool GetUseSSL() const = 0;
    // The value of an HTTP Basic "Authorization" header, made anew on every call.
    virtual String GetAuthorization() const = 0;

protected:
    ~IDAVCredentials() = default;
};

// One element of a server's answer (normally a dav:prop), read with XPath through the
// prefixes its answer document declares.
struct IDAVPropertyCollection : public IUnknown
{
    // The element as XML text; empty without an element.
    virtual String GetXML() const = 0;
    // Empties the target, then inserts the names of the element's children, each
    // without what comes up to its last ":".
    virtual void GetPropertyNames(StringInserter inserter) const = 0;
    // A collection over the element the path selects below this one; empty when none.
    virtual Holdwell::CoPtr<IDAVPropertyCollection> GetProperty(String xpath) const = 0;
    // The text of the element a path selects; a name without ":" is looked up in the
    // "DAV:" namespace ("dav:" and the name). Empty when nothing is selected.
    virtual String GetPropertyValue(String name) const = 0;

protected:
    ~IDAVPropertyCollection() = default;
};

// One HTTP request: a method, credentials and headers. Each send makes a new HTTP
// object, so a request can be sent again.
struct IDAVRequest : public IUnknown
{
    // A name set before keeps its first value and moves behind the others.
    virtual void SetRequestHeader(const String& name, const String& value) = 0;
    virtual bool GetAsync() const = 0;
    // VT_EMPTY: no body. True when an answer came back, whatever its status.
    virtual bool Send(Vexbind::ComVariant body, Faulter::ExceptionInfoPtr& info) = 0;
    // The document as the body; none: no body.
    virtual bool SendDocument(std::optional<Markwell::DOM::XMLDocument> body,
                              Faulter::ExceptionInfoPtr& info) = 0;
    virtual void SetAsync(bool async) = 0;

protected:
    ~IDAVRequest() = default;
};

// The answer to the last send of a request. Before any send every operation raises
// "Request was not sent.".
struct IDAVResponse : public IUnknown
{
    // "Response code: <status>\r\nResponse status: <text>", and for the statuses the
    // library knows an empty line and their message.
    virtual String GetErrorDescription() const = 0;
    // The parsed answer; an empty document when the answer is not an XML document
    // (with the parser's error in its LastParseError() when the body did not parse).
    virtual std::optional<platform::xml::Document> GetResponseXML() const = 0;
    virtual String GetResponseHeader(const String& name) const = 0;
    virtual String GetResponseText() const = 0;
    // An object answering IStream over the body, or empty.
    virtual Holdwell::CoPtr<IUnknown> GetResponseStream() const = 0;
    virtual std::int32_t GetStatus() const = 0;
    virtual String GetStatusText() const = 0;

protected:
    ~IDAVResponse() = default;
};

// Whole-resource operations, one request each.
struct IDAVSession : public IUnknown
{
    virtual bool MakeCollection(Holdwell::CoPtrC<IDAVCredentials> cred, Faulter::ExceptionInfoPtr& info) = 0;
    // For the session's own credentials.
    virtual Holdwell::CoPtr<IDAVRequest> CreateRequest(const String& method) = 0;
    virtual Holdwell::CoPtr<IDAVRequest> CreateRequest(const String& method,
                                                       Holdwell::CoPtrC<IDAVCredentials> cred) = 0;
    virtual bool Delete(Holdwell::CoPtrC<IDAVCredentials> cred, Faulter::ExceptionInfoPtr& info) = 0;
    // The full path of a new temporary file holding the body.
    virtual bool DownloadToTempFile(Holdwell::CoPtrC<IDAVCredentials> cred, String& fileName,
                                    Faulter::ExceptionInfoPtr& info) = 0;
    virtual bool DownloadText(Holdwell::CoPtrC<IDAVCredentials> cred, String& text,
                              Faulter::ExceptionInfoPtr& info) = 0;
    // Whether the resource answers a property query.
    virtual bool Exists(Holdwell::CoPtrC<IDAVCredentials> cred) = 0;
    // The lock operations address the session's own URL.
    virtual bool Lock(DAVLockInfo& lock, Faulter::ExceptionInfoPtr& info) = 0;
    virtual bool RefreshLock(const DAVLockInfo& lock, Faulter::ExceptionInfoPtr& info) = 0;
    virtual bool Unlock(DAVLockInfo& lock, Faulter::ExceptionInfoPtr& info) = 0;
    // The flag does not change the request; a lock token is sent in an "If" header.
    virtual bool UploadText(Holdwell::CoPtrC<IDAVCredentials> cred, const String& text, bool flag,
                            const DAVLockInfo& lock, Faulter::ExceptionInfoPtr& info) = 0;
    virtual bool UploadFile(Holdwell::CoPtrC<IDAVCredentials> cred, const String& fileName, bool flag,
                            const DAVLockInfo& lock, Faulter::ExceptionInfoPtr& info) = 0;
    virtual bool UploadXML(Holdwell::CoPtrC<IDAVCredentials> cred, const Markwell::XMLSpec& source, bool flag,
                           const DAVLockInfo& lock, Faulter::ExceptionInfoPtr& info) = 0;
    // True when the session's credentials have a user name.
    virtual bool UsesAuthorization() const = 0;

protected:
    ~IDAVSession() = default;
};

// A resource: an element, or a collection (which also answers IDAVCollection).
struct IDAVObject : public IUnknown
{
    virtual Holdwell::CoPtrC<IDAVCredentials> GetCredentials() const = 0;
    // The dav:response elements of a PROPFIND of this resource; an empty selection
    // asks for every property. False, with the error, when the request failed or its
    // multistatus (207) answer is no XML document.
    virtual bool PropFind(DAVDepthType depth, std::vector<platform::xml::Node>& nodes,
                          Faulter::ExceptionInfoPtr& info, StringPairIterator selection) = 0;
    virtual String GetDisplayName() = 0;
    // Fetched by the first successful call (or given at construction) and kept.
    virtual Holdwell::CoPtr<IDAVPropertyCollection> GetProperties(StringPairIterator selection) = 0;
    // From the kept properties only; empty while there are none.
    virtual String GetPropertyValue(String name) = 0;
    virtual String GetURL() const = 0;
    // The S:log-report element of a Subversion log REPORT, or empty.
    virtual Holdwell::CoPtr<IDAVPropertyCollection> GetLogReport(StringPairIterator parameters) = 0;

protected:
    ~IDAVObject() = default;
};

struct IDAVCollection : public IUnknown
{
    virtual bool GetCollections(ObjectInserter inserter, Faulter::ExceptionInfoPtr& info) = 0;
    virtual bool GetElements(ObjectInserter inserter, Faulter::ExceptionInfoPtr& info) = 0;
    // Empties the target, then inserts the children of one depth-1 PROPFIND, each with
    // its properties, in the server's order.
    virtual bool GetChildren(ObjectInserter inserter, bool bGetCollections, bool bGetElements,
                             Faulter::ExceptionInfoPtr& info) = 0;
    // A root collection's display name names its host.
    virtual bool IsRoot() const = 0;
    virtual void SetRoot(bool root) = 0;

protected:
    ~IDAVCollection() = default;
};

class DAVElement;
class DAVCollection;

} // namespace Remotix

PLATFORM_DEFINE_UUID(Remotix::IDAVObject, 0x661A3825, 0xF2F3, 0x4FE3, 0xA6, 0x59, 0x8F, 0x09, 0xF0, 0x68,
                     0xD7, 0x7F);
PLATFORM_DEFINE_UUID(Remotix::IDAVCollection, 0x39042BF2, 0xA0BE, 0x4581, 0x9D, 0xF6, 0x36, 0xD7, 0x00, 0x94,
                     0x20, 0x09);
PLATFORM_DEFINE_UUID(Remotix::IDAVCredentials, 0x0743582D, 0x39AE, 0x4F53, 0xA1, 0x07, 0x3D, 0xE4, 0x89, 0x23,
                     0x9F, 0x86);
PLATFORM_DEFINE_UUID(Remotix::IDAVPropertyCollection, 0x0CCFD60F, 0xDFEA, 0x434E, 0x8D, 0x74, 0xF4, 0xCC,
                     0xC4, 0x3D, 0xD7, 0xC2);
PLATFORM_DEFINE_UUID(Remotix::IDAVSession, 0x27EC2C63, 0xC7FA, 0x4355, 0x94, 0x73, 0x45, 0x48, 0x37, 0x42,
                     0xFC, 0xCE);
PLATFORM_DEFINE_UUID(Remotix::IDAVRequest, 0xF9B0DB9D, 0x645A, 0x4838, 0xAD, 0x07, 0x4F, 0x1D, 0xEA, 0x31,
                     0x6D, 0xD8);
PLATFORM_DEFINE_UUID(Remotix::IDAVResponse, 0x63D49F93, 0x808B, 0x4556, 0x9A, 0xC1, 0xBA, 0x38, 0xBE, 0x10,
                     0xD3, 0x04);
PLATFORM_DEFINE_UUID(Remotix::DAVElement, 0xFA313FAE, 0x11E0, 0x4FC7, 0x8E, 0xED, 0xCE, 0x13, 0x03, 0x9A,
                     0xA8, 0x0E);
PLATFORM_DEFINE_UUID(Remotix::DAVCollection, 0x234A1EF0, 0xEAA9, 0x4294, 0x96, 0xC9, 0xC7, 0x35, 0x6C, 0x2D,
                     0x52, 0xC2);
