// DynamicObject: an IDispatch whose members are declared at run time by name.
//
// A derived class declares its members in its constructor (AddMethod, AddProperty,
// AddMethodParameter), calls Init to build the type information, and handles
// every call in vInvoke, which receives the member's declared name. Ids are
// 1, 2, 3 ... in the order of AddMethod; a property takes two (put, then get),
// both mapped to its name. Names resolve through the type information and so
// ignore case; the member table itself (AddMethodParameter, FindMethod) does not.
//
// Invoke does no argument handling: the arguments stay in DISPPARAMS order (the
// last first) and vInvoke checks flags and counts itself. Failures are HRESULTs,
// never exceptions.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_HashMaps.h>

#include <platform/dispatch.h>

#include <vector>

namespace Actwell {

using VarTypeArray = vosk::ArrayT<unsigned short>;

// The parameter list of one member; the descriptions built by Init point into
// the names and stay valid while the names are unchanged.
class MethodParameters
{
public:
    MethodParameters() = default;
    MethodParameters(const MethodParameters&) = delete;
    MethodParameters& operator=(const MethodParameters&) = delete;

    void AddParameter(const Textura::StringT<char16_t>& name, unsigned short type);
    void Empty();
    int GetCount() const { return m_Names.Count(); }
    Textura::StringT<char16_t> GetName(int index) const;
    unsigned short GetType(int index) const;
    // Null before Init and for an empty list.
    PARAMDATA* GetParamData() { return m_ParamData.empty() ? nullptr : m_ParamData.data(); }
    int Init();

private:
    std::vector<PARAMDATA> m_ParamData;
    vosk::ArrayT<Textura::StringT<char16_t>> m_Names;
    VarTypeArray m_Types;
};

class MethodData : public virtual Holdwell::RefObjectBase
{
public:
    MethodData(const Textura::StringT<char16_t>& name, long dispId, unsigned short flags)
        : m_strName(name), m_nFlags(flags), m_nDispId(dispId)
    {}
    virtual ~MethodData() = default;
    MethodData(const MethodData&) = delete;
    MethodData& operator=(const MethodData&) = delete;

    void AddParameter(const Textura::StringT<char16_t>& name, unsigned short type)
    {
        m_Parameters.AddParameter(name, type);
    }
    void Empty();
    long GetDISPID() const { return m_nDispId; }
    unsigned short GetFlags() const { return m_nFlags; }
    const Textura::StringT<char16_t>& GetName() const { return m_strName; }
    int GetParamCount() const { return m_Parameters.GetCount(); }
    PARAMDATA* GetParamData() { return m_Parameters.GetParamData(); }
    int Init() { return m_Parameters.Init(); }

private:
    Textura::StringT<char16_t> m_strName;
    MethodParameters m_Parameters;
    unsigned short m_nFlags;
    long m_nDispId;
};

using MethodDataPtr = Holdwell::AutoPtr<MethodData>;

// The member table in declaration order; a name may occur twice (put and get).
class DynamicInterface
{
public:
    void AddMethod(const Textura::StringT<char16_t>& name, long dispId, unsigned short flags);
    // Raises "Method %s not found" when no member has that name (case-sensitive).
    void AddMethodParameter(const Textura::StringT<char16_t>& method, const Textura::StringT<char16_t>& name,
                            unsigned short type);
    // One id for both the put and the get member; the put parameter is unnamed.
    void AddProperty(const Textura::StringT<char16_t>& name, long dispId, unsigned short type);
    void Empty() { m_Methods.RemoveAll(); }
    // The position of the first member of that name, or -1 and false.
    bool FindMethod(const Textura::StringT<char16_t>& name, int& index) const;
    int GetCount() const { return m_Methods.Count(); }
    MethodDataPtr GetMethodData(int index) const;
    int Init();

private:
    vosk::ArrayT<MethodDataPtr> m_Methods;
};

class DynamicObject : public Holdwell::UnknownImplBase, public IDispatch
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return UnknownImplBase::Release(); }

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** typeInfo) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;

    // IDispatch and the class's own id answer the object itself.
    HRESULT QueryInterface_(REFIID iid, void** object) override;

    long GenerateDispID() { return ++m_nLastDispId; }
    void AddMethod(const Textura::StringT<char16_t>& name, unsigned short flags);
    void AddMethodParameter(const Textura::StringT<char16_t>& method, const Textura::StringT<char16_t>& name,
                            unsigned short type);
    // A put member (one parameter named like the property) and a get member.
    void AddProperty(const Textura::StringT<char16_t>& name, unsigned short type);
    // Builds the type information anew; the result of CreateDispTypeInfo.
    HRESULT Init();
    // Back to no members, no type information and id 0.
    void Empty();

protected:
    DynamicObject() = default;
    ~DynamicObject() override;

    // Every call of a known member; the base answers S_OK and does nothing.
    virtual HRESULT vInvoke(const Textura::StringT<char16_t>& name, DISPID id, REFIID iid, LCID lcid,
                            WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                            UINT* argErr);

private:
    void ReleaseTypeInfo_();

    long m_nLastDispId = 0;
    ITypeInfo* m_pTypeInfo = nullptr;
    std::vector<METHODDATA> m_MethodData;
    DynamicInterface m_Interface;
    vosk::HashMapT<int, Textura::StringT<char16_t>> m_NamesById;
};

// A new object of a class derived from DynamicObject, held with its first reference.
template <class T, class... A>
Holdwell::CoPtr<T> MakeDynamicObject(A&&... args)
{
    return Holdwell::CoPtr<T>(new Holdwell::UnknownImplT<T>(std::forward<A>(args)...));
}

// Helpers of member implementations: the argument at `position` in source order
// (DISPPARAMS hold the last first), and the count of positional arguments.
inline VARIANT& SourceArgument(DISPPARAMS* params, UINT position)
{
    return params->rgvarg[params->cArgs - 1 - position];
}
inline UINT ArgumentCount(const DISPPARAMS* params)
{
    return params ? params->cArgs : 0;
}

} // namespace Actwell

PLATFORM_DEFINE_UUID(Actwell::DynamicObject, 0xD63AFE59, 0xC119, 0x4CFB, 0xB6, 0x46, 0x53, 0x65, 0x9A, 0x49,
                     0x4D, 0x62);
