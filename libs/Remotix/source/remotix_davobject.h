// DAVObject: the shared implementation of an element and a collection, aggregated
// into its outer object (DAVElement, DAVCollection), whose identity and reference
// count it shares. It reads the multistatus answers of PROPFIND and the answer of a
// Subversion log REPORT through these prefixes:
//
//   after PROPFIND   dav = "DAV:", S = "svn:", svn = the Subversion DAV namespace
//   after REPORT     dav = "DAV:", D = "DAV:", S = "svn:", svn = the same
#pragma once

#include "remotix_interfaces.h"

#include <Holdwell_ComObj.h>
#include <Holdwell_DPtr.h>
#include <vosk_Hash.h>

namespace Remotix {

namespace DavObjectImpl {

class DAVObject : public IDAVObject, public vosk::IHash
{
public:
    // The outer object is kept without a reference.
    DAVObject(Holdwell::CoPtr<IUnknown> outer, Holdwell::CoPtrC<IDAVCredentials> credentials,
              Holdwell::CoPtr<IDAVPropertyCollection> properties);
    virtual ~DAVObject() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override { return m_outer.QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return m_outer.AddRef(); }
    std::uint32_t Release() override { return m_outer.Release(); }

    Holdwell::CoPtrC<IDAVCredentials> GetCredentials() const override { return m_pCredentials; }
    bool PropFind(DAVDepthType depth, std::vector<platform::xml::Node>& nodes,
                  Faulter::ExceptionInfoPtr& info, StringPairIterator selection) override;
    String GetDisplayName() override;
    Holdwell::CoPtr<IDAVPropertyCollection> GetProperties(StringPairIterator selection) override;
    String GetPropertyValue(String name) override;
    String GetURL() const override { return m_pCredentials->GetURL(); }
    Holdwell::CoPtr<IDAVPropertyCollection> GetLogReport(StringPairIterator parameters) override;

    bool IsEqual(const Holdwell::CoPtr<IUnknown>& other) const override;
    int GetHashValue() const override;

private:
    Holdwell::AggregatedUnknown m_outer;
    Holdwell::CoPtrC<IDAVCredentials> m_pCredentials;
    // Filled at most once: at construction or by the first successful GetProperties.
    Holdwell::CoPtr<IDAVPropertyCollection> m_pProperties;
};

// Frees a DAVObject in the library that made it.
void Delete_DAVObject(const DAVObject* object);

using DAVObjectPtr = Holdwell::DPtr<DAVObject, Holdwell::DeleteFunc<DAVObject, &Delete_DAVObject>>;

} // namespace DavObjectImpl

// A resource that is not a collection.
class DAVElement : public Holdwell::UnknownImplBase
{
public:
    DAVElement(Holdwell::CoPtrC<IDAVCredentials> credentials,
               Holdwell::CoPtr<IDAVPropertyCollection> properties);

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    DavObjectImpl::DAVObjectPtr m_pImpl;
};

} // namespace Remotix
