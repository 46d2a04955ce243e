// Index proxies (an index named by the IDs a service knows it under, without opening
// it) and index queries (what one evaluation of a query against an index needs).
// Both are immutable COM-style values: every field is set by the constructor, and
// nothing is validated, so empty texts and empty pointers are kept and handed back.
//
// Slot orders and interface ids are fixed; services, the network layer and the
// index engine call these interfaces by position:
//
//   IIndexProxy        {51BFD2C6-2DF1-40CD-834E-CD5C525B6707}  GetDescription, GetID, GetIndexDefID
//   ILocalIndexProxy   {3C6852FE-F298-4ABC-B0CB-9D8F0727A361}  GetDescription, GetFileName, GetID,
//                                                              GetIndexDefID
//   IRemoteIndexProxy  {44189AE7-D7CE-43FC-966A-17920583E3B1}  IsLive, GetDescription, GetID,
//                                                              GetIndexDefID
//   IIndexQuery        {5BE80A34-F303-4979-ACFF-F39BD302478C}  GetQueryText, GetComparisonCase,
//                                                              GetThesService, GetQueryTerminateStatus
//
// ILocalIndexProxy and IRemoteIndexProxy do not derive from IIndexProxy: a local or
// remote proxy answers both its own interface and IIndexProxy.
#pragma once

#include "KelmarIdx_Enums.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Textura_String.h>
#include <vosk_QueryTerminateStatus.h>

#include <platform/com.h>

#include <cstdint>

namespace KelmarIdx {

struct IIndexProxy : public IUnknown
{
    virtual Textura::StringT<char16_t> GetDescription() const = 0;
    virtual Textura::StringT<char16_t> GetID() const = 0;
    virtual Textura::StringT<char16_t> GetIndexDefID() const = 0;

protected:
    ~IIndexProxy() = default;
};

struct ILocalIndexProxy : public IUnknown
{
    virtual Textura::StringT<char16_t> GetDescription() const = 0;
    // The index's file on this machine.
    virtual Textura::StringT<char16_t> GetFileName() const = 0;
    virtual Textura::StringT<char16_t> GetID() const = 0;
    virtual Textura::StringT<char16_t> GetIndexDefID() const = 0;

protected:
    ~ILocalIndexProxy() = default;
};

struct IRemoteIndexProxy : public IUnknown
{
    // The live flag the document server records for the index.
    virtual bool IsLive() const = 0;
    virtual Textura::StringT<char16_t> GetDescription() const = 0;
    virtual Textura::StringT<char16_t> GetID() const = 0;
    virtual Textura::StringT<char16_t> GetIndexDefID() const = 0;

protected:
    ~IRemoteIndexProxy() = default;
};

struct IIndexQuery : public IUnknown
{
    // In the index query language; parsed only by the index engine.
    virtual Textura::StringT<char16_t> GetQueryText() const = 0;
    virtual ComparisonCaseEnum GetComparisonCase() const = 0;
    // The thesaurus service the thesaurus operator consults; may be empty.
    virtual Holdwell::CoPtr<IUnknown> GetThesService() const = 0;
    // Polled while the query runs; may be empty.
    virtual Holdwell::CoPtr<vosk::IQueryTerminateStatus> GetQueryTerminateStatus() const = 0;

protected:
    ~IIndexQuery() = default;
};

namespace Private {

// The one IUnknown of an object with several interface bases, so that the class
// itself can be held by Holdwell::CoPtr and made with new (count 1, adopted by the
// first pointer). The last Release deletes it.
template <class... Interfaces>
class ValueObjectT : public Holdwell::UnknownImplBase, public Interfaces...
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }
    void Destroy_() override { delete this; }

protected:
    ~ValueObjectT() override = default;
};

} // namespace Private

class IndexProxy : public Private::ValueObjectT<IIndexProxy>
{
public:
    IndexProxy(const Textura::StringT<char16_t>& id, const Textura::StringT<char16_t>& indexDefID,
               const Textura::StringT<char16_t>& description);
    static Holdwell::CoPtr<IndexProxy> Create(const Textura::StringT<char16_t>& id,
                                              const Textura::StringT<char16_t>& indexDefID,
                                              const Textura::StringT<char16_t>& description);

    Textura::StringT<char16_t> GetDescription() const override { return m_Description; }
    Textura::StringT<char16_t> GetID() const override { return m_ID; }
    Textura::StringT<char16_t> GetIndexDefID() const override { return m_IndexDefID; }
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    const Textura::StringT<char16_t> m_ID;
    const Textura::StringT<char16_t> m_IndexDefID;
    const Textura::StringT<char16_t> m_Description;
};

class LocalIndexProxy : public Private::ValueObjectT<IIndexProxy, ILocalIndexProxy>
{
public:
    LocalIndexProxy(const Textura::StringT<char16_t>& fileName, const Textura::StringT<char16_t>& id,
                    const Textura::StringT<char16_t>& indexDefID,
                    const Textura::StringT<char16_t>& description);
    static Holdwell::CoPtr<LocalIndexProxy> Create(const Textura::StringT<char16_t>& fileName,
                                                   const Textura::StringT<char16_t>& id,
                                                   const Textura::StringT<char16_t>& indexDefID,
                                                   const Textura::StringT<char16_t>& description);

    Textura::StringT<char16_t> GetDescription() const override { return m_Description; }
    Textura::StringT<char16_t> GetID() const override { return m_ID; }
    Textura::StringT<char16_t> GetIndexDefID() const override { return m_IndexDefID; }
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    Textura::StringT<char16_t> GetFileName() const override { return m_FileName; }

private:
    const Textura::StringT<char16_t> m_FileName;
    const Textura::StringT<char16_t> m_ID;
    const Textura::StringT<char16_t> m_IndexDefID;
    const Textura::StringT<char16_t> m_Description;
};

class RemoteIndexProxy : public Private::ValueObjectT<IIndexProxy, IRemoteIndexProxy>
{
public:
    RemoteIndexProxy(const Textura::StringT<char16_t>& id, const Textura::StringT<char16_t>& indexDefID,
                     const Textura::StringT<char16_t>& description, bool live);
    static Holdwell::CoPtr<RemoteIndexProxy> Create(const Textura::StringT<char16_t>& id,
                                                    const Textura::StringT<char16_t>& indexDefID,
                                                    const Textura::StringT<char16_t>& description, bool live);

    Textura::StringT<char16_t> GetDescription() const override { return m_Description; }
    Textura::StringT<char16_t> GetID() const override { return m_ID; }
    Textura::StringT<char16_t> GetIndexDefID() const override { return m_IndexDefID; }
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    bool IsLive() const override { return m_Live; }

private:
    const Textura::StringT<char16_t> m_ID;
    const Textura::StringT<char16_t> m_IndexDefID;
    const Textura::StringT<char16_t> m_Description;
    const bool m_Live;
};

class IndexQuery : public Private::ValueObjectT<IIndexQuery>
{
public:
    // The flag is accepted for the callers' sake and changes nothing: the count is
    // always interlocked, as the query may be polled from the server's threads.
    IndexQuery(const Textura::StringT<char16_t>& queryText, Holdwell::CoPtr<IUnknown> thesService,
               ComparisonCaseEnum comparisonCase,
               Holdwell::CoPtr<vosk::IQueryTerminateStatus> terminateStatus, bool threadSafe);
    static Holdwell::CoPtr<IndexQuery> Create(const Textura::StringT<char16_t>& queryText,
                                              Holdwell::CoPtr<IUnknown> thesService,
                                              ComparisonCaseEnum comparisonCase,
                                              Holdwell::CoPtr<vosk::IQueryTerminateStatus> terminateStatus,
                                              bool threadSafe);

    Textura::StringT<char16_t> GetQueryText() const override { return m_QueryText; }
    ComparisonCaseEnum GetComparisonCase() const override { return m_ComparisonCase; }
    Holdwell::CoPtr<IUnknown> GetThesService() const override { return m_pThesService; }
    Holdwell::CoPtr<vosk::IQueryTerminateStatus> GetQueryTerminateStatus() const override
    {
        return m_pTerminateStatus;
    }
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    const Textura::StringT<char16_t> m_QueryText;
    const ComparisonCaseEnum m_ComparisonCase;
    const Holdwell::CoPtr<IUnknown> m_pThesService;
    const Holdwell::CoPtr<vosk::IQueryTerminateStatus> m_pTerminateStatus;
};

} // namespace KelmarIdx

PLATFORM_DEFINE_UUID(KelmarIdx::IIndexProxy, 0x51BFD2C6, 0x2DF1, 0x40CD, 0x83, 0x4E, 0xCD, 0x5C, 0x52, 0x5B,
                     0x67, 0x07);
PLATFORM_DEFINE_UUID(KelmarIdx::ILocalIndexProxy, 0x3C6852FE, 0xF298, 0x4ABC, 0xB0, 0xCB, 0x9D, 0x8F, 0x07,
                     0x27, 0xA3, 0x61);
PLATFORM_DEFINE_UUID(KelmarIdx::IRemoteIndexProxy, 0x44189AE7, 0xD7CE, 0x43FC, 0x96, 0x6A, 0x17, 0x92, 0x05,
                     0x83, 0xE3, 0xB1);
PLATFORM_DEFINE_UUID(KelmarIdx::IIndexQuery, 0x5BE80A34, 0xF303, 0x4979, 0xAC, 0xFF, 0xF3, 0x9B, 0xD3, 0x02,
                     0x47, 0x8C);
