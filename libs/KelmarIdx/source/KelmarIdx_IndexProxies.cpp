// Index proxies and index queries.
#include <KelmarIdx_IndexProxies.h>

#include <utility>

namespace KelmarIdx {
namespace {

using StringW = Textura::StringT<char16_t>;

// Common failing end of the QueryInterface_ methods below. COM requires the out pointer to be null
// whenever an interface is refused, so a caller that tests the pointer instead of the result does
// not pick up a stale value.
HRESULT NoInterface(void** object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace

IndexProxy::IndexProxy(const StringW& id, const StringW& indexDefID, const StringW& description)
    : m_ID(id), m_IndexDefID(indexDefID), m_Description(description)
{}

// The object goes straight from new into a CoPtr, so its lifetime follows the reference count from
// the start and no caller handles a bare pointer.
Holdwell::CoPtr<IndexProxy> IndexProxy::Create(const StringW& id, const StringW& indexDefID,
                                               const StringW& description)
{
    return Holdwell::CoPtr<IndexProxy>(new IndexProxy(id, indexDefID, description));
}

HRESULT IndexProxy::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IIndexProxy>(iid, this, object))
        return S_OK;
    return NoInterface(object);
}

LocalIndexProxy::LocalIndexProxy(const StringW& fileName, const StringW& id, const StringW& indexDefID,
                                 const StringW& description)
    : m_FileName(fileName), m_ID(id), m_IndexDefID(indexDefID), m_Description(description)
{}

Holdwell::CoPtr<LocalIndexProxy> LocalIndexProxy::Create(const StringW& fileName, const StringW& id,
                                                         const StringW& indexDefID,
                                                         const StringW& description)
{
    return Holdwell::CoPtr<LocalIndexProxy>(new LocalIndexProxy(fileName, id, indexDefID, description));
}

// A request for either interface succeeds. The || stops at the first match; an ID that matches
// neither, such as that of IRemoteIndexProxy, ends in NoInterface with a null pointer and
// E_NOINTERFACE.
HRESULT LocalIndexProxy::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IIndexProxy>(iid, this, object) ||
        Holdwell::AnswerInterface<ILocalIndexProxy>(iid, this, object))
        return S_OK;
    return NoInterface(object);
}

RemoteIndexProxy::RemoteIndexProxy(const StringW& id, const StringW& indexDefID, const StringW& description,
                                   bool live)
    : m_ID(id), m_IndexDefID(indexDefID), m_Description(description), m_Live(live)
{}

Holdwell::CoPtr<RemoteIndexProxy> RemoteIndexProxy::Create(const StringW& id, const StringW& indexDefID,
                                                           const StringW& description, bool live)
{
    return Holdwell::CoPtr<RemoteIndexProxy>(new RemoteIndexProxy(id, indexDefID, description, live));
}

// Works like LocalIndexProxy, with IRemoteIndexProxy as the second interface. A further interface
// on this class needs its own AnswerInterface call here, or clients asking for it get
// E_NOINTERFACE.
HRESULT RemoteIndexProxy::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IIndexProxy>(iid, this, object) ||
        Holdwell::AnswerInterface<IRemoteIndexProxy>(iid, this, object))
        return S_OK;
    return NoInterface(object);
}

// Both CoPtr parameters arrive by value and are moved into the members, which avoids an extra
// reference count round trip. Code added to the body has to use the members, not the moved-from
// parameters.
IndexQuery::IndexQuery(const StringW& queryText, Holdwell::CoPtr<IUnknown> thesService,
                       ComparisonCaseEnum comparisonCase,
                       Holdwell::CoPtr<vosk::IQueryTerminateStatus> terminateStatus, bool /*threadSafe*/)
    : m_QueryText(queryText), m_ComparisonCase(comparisonCase), m_pThesService(std::move(thesService)),
      m_pTerminateStatus(std::move(terminateStatus))
{}

Holdwell::CoPtr<IndexQuery> IndexQuery::Create(const StringW& queryText,
                                               Holdwell::CoPtr<IUnknown> thesService,
                                               ComparisonCaseEnum comparisonCase,
                                               Holdwell::CoPtr<vosk::IQueryTerminateStatus> terminateStatus,
                                               bool threadSafe)
{
    // The two pointers are moved on here and once more in the constructor, so the references
    // handed to Create end up in the query itself.
    return Holdwell::CoPtr<IndexQuery>(new IndexQuery(queryText, std::move(thesService), comparisonCase,
                                                      std::move(terminateStatus), threadSafe));
}

HRESULT IndexQuery::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IIndexQuery>(iid, this, object))
        return S_OK;
    return NoInterface(object);
}

} // namespace KelmarIdx
