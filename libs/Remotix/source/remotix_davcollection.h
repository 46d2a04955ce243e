// DAVCollection: a folder of a repository, with the DAVObject it aggregates and the
// root flag that marks the top of a repository in a browser.
#pragma once

#include "remotix_davobject.h"

namespace Remotix {

class DAVCollection : public Holdwell::UnknownImplBase, public IDAVCollection
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    DAVCollection(Holdwell::CoPtrC<IDAVCredentials> credentials,
                  Holdwell::CoPtr<IDAVPropertyCollection> properties);

    bool GetCollections(ObjectInserter inserter, Faulter::ExceptionInfoPtr& info) override;
    bool GetElements(ObjectInserter inserter, Faulter::ExceptionInfoPtr& info) override;
    bool GetChildren(ObjectInserter inserter, bool bGetCollections, bool bGetElements,
                     Faulter::ExceptionInfoPtr& info) override;
    bool IsRoot() const override { return m_bRoot; }
    void SetRoot(bool root) override { m_bRoot = root; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    DavObjectImpl::DAVObjectPtr m_pImpl;
    bool m_bRoot = false;
};

namespace Private {

Holdwell::CoPtr<IDAVPropertyCollection> PropertiesOf(const Holdwell::CoPtr<IUnknown>& properties);

} // namespace Private

} // namespace Remotix
