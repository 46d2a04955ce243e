#include "remotix_davcollection.h"

#include "remotix_davcredentials.h"
#include "remotix_davpropertycollection.h"
#include "remotix_davsession.h"
#include "remotix_factories.h"

#include <Lexmoor_Url.h>
#include <Textura_Compare.h>

namespace Remotix {

namespace {

bool SameIC(const String& a, const String& b)
{
    return Textura::StrCompareIC(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

bool IsAbsoluteURL(const String& href)
{
    for (int i = 0; i + 2 < href.Length(); ++i) {
        if (href[i] == u'/')
            return false;
        if (href[i] == u':' && href[i + 1] == u'/' && href[i + 2] == u'/')
            return i > 0;
    }
    return false;
}

// The path a child's href names below this collection's origin: an absolute path as
// received, or the path of an absolute URL of the same protocol, host and port. None
// for an URL of another origin, so that credentials never go to another host.
std::optional<String> ChildPath(const Lexmoor::URLT<char16_t>& own, const String& href)
{
    if (!IsAbsoluteURL(href))
        return href;
    const Lexmoor::URLT<char16_t> other(href);
    if (!SameIC(own.GetProtocol(), other.GetProtocol()) || !SameIC(own.GetHost(), other.GetHost()) ||
        own.GetPort() != other.GetPort())
        return std::nullopt;
    String path = other.GetPath();
    if (path.IsEmpty() || path[0] != u'/')
        path = String(u"/") + path;
    return path;
}

} // namespace

DAVCollection::DAVCollection(Holdwell::CoPtrC<IDAVCredentials> credentials,
                             Holdwell::CoPtr<IDAVPropertyCollection> properties)
    : m_pImpl(new DavObjectImpl::DAVObject(Holdwell::CoPtr<IUnknown>(GetUnknown_(), true),
                                           std::move(credentials), std::move(properties)))
{}

bool DAVCollection::GetCollections(ObjectInserter inserter, Faulter::ExceptionInfoPtr& info)
{
    return GetChildren(std::move(inserter), true, false, info);
}

bool DAVCollection::GetElements(ObjectInserter inserter, Faulter::ExceptionInfoPtr& info)
{
    return GetChildren(std::move(inserter), false, true, info);
}

bool DAVCollection::GetChildren(ObjectInserter inserter, bool bGetCollections, bool bGetElements,
                                Faulter::ExceptionInfoPtr& info)
{
    inserter.Empty();
    std::vector<platform::xml::Node> nodes;
    if (!m_pImpl->PropFind(davDepth1, nodes, info, Private::NoPairs()))
        return false;
    const Holdwell::CoPtrC<IDAVCredentials> own = m_pImpl->GetCredentials();
    const String user = own->GetUserName();
    const String password = own->GetPassword();
    const bool useSSL = own->GetUseSSL();
    const Lexmoor::URLT<char16_t> ownURL(own->GetURL());
    // The first response is the collection itself.
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        const std::optional<platform::xml::Node> href = Private::SelectSingle(nodes[i], u"dav:href");
        if (!href)
            continue;
        const String hrefText = Private::FromStd(href->Text());
        if (hrefText.IsEmpty())
            continue;
        const bool isCollection =
            Private::SelectSingle(nodes[i], u"dav:propstat/dav:prop/dav:resourcetype/dav:collection")
                .has_value();
        if ((isCollection && !bGetCollections) || (!isCollection && !bGetElements))
            continue;
        const std::optional<String> path = ChildPath(ownURL, hrefText);
        if (!path)
            continue;
        Lexmoor::URLT<char16_t> childURL = ownURL;
        childURL.SetPath(*path);
        const Holdwell::CoPtr<IDAVPropertyCollection> properties =
            DAVPropertyCollection::Create(Private::SelectSingle(nodes[i], u"dav:propstat/dav:prop"));
        Holdwell::CoPtr<IUnknown> child;
        if (isCollection) {
            const Holdwell::CoPtr<IDAVCredentials> credentials =
                CreateDAVCredentials(childURL.GetURL(), user, password, useSSL);
            child = Holdwell::CoPtr<IUnknown>(static_cast<IDAVCollection*>(
                new Holdwell::UnknownImplT<DAVCollection>(credentials, properties)));
        } else {
            // A file keeps its path as listed, also without an extension.
            const Holdwell::CoPtr<IDAVCredentials> credentials = CreateDAVElementCredentials(
                Private::WrittenURL(childURL, !Private::EndsInSlash(*path)), user, password, useSSL);
            child =
                Holdwell::CoPtr<IUnknown>(new Holdwell::UnknownImplT<DAVElement>(credentials, properties));
        }
        inserter.Add(child);
    }
    return true;
}

HRESULT DAVCollection::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDAVCollection>(iid, this, object) ||
        Holdwell::AnswerInterface<IDAVObject>(iid, m_pImpl.Get(), object) ||
        Holdwell::AnswerInterface<vosk::IHash>(iid, m_pImpl.Get(), object))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<DAVCollection>::uuid())) {
        Holdwell::UnknownImplBase::AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<IDAVCollection> CreateDAVCollection(Holdwell::CoPtrC<IDAVCredentials> credentials,
                                                    Holdwell::CoPtr<IUnknown> properties)
{
    Holdwell::CoPtr<IDAVPropertyCollection> collection = Private::PropertiesOf(properties);
    return Holdwell::CoPtr<IDAVCollection>(static_cast<IDAVCollection*>(
        new Holdwell::UnknownImplT<DAVCollection>(std::move(credentials), std::move(collection))));
}

} // namespace Remotix
