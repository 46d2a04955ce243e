#include "Actwell_DynamicObject.h"

#include <Faulter_Errors.h>
#include <Textura_Compare.h>

#include <platform/locale.h>

namespace Actwell {

namespace {

constexpr const char* kFile = "source\\actwell_dynamicobject";

} // namespace

// ---- MethodParameters ---------------------------------------------------------

void MethodParameters::AddParameter(const Textura::StringT<char16_t>& name, unsigned short type)
{
    m_Names.Add(name);
    m_Types.Add(type);
}

void MethodParameters::Empty()
{
    m_ParamData.clear();
    m_Names.RemoveAll();
    m_Types.RemoveAll();
}

Textura::StringT<char16_t> MethodParameters::GetName(int index) const
{
    FAULTER_ASSERT(index >= 0, kFile, __LINE__);
    FAULTER_ASSERT(index < GetCount(), kFile, __LINE__);
    return m_Names[index];
}

unsigned short MethodParameters::GetType(int index) const
{
    FAULTER_ASSERT(index >= 0, kFile, __LINE__);
    FAULTER_ASSERT(index < GetCount(), kFile, __LINE__);
    return m_Types[index];
}

int MethodParameters::Init()
{
    if (GetCount() == 0)
        return 0;
    m_ParamData.assign(GetCount(), PARAMDATA{});
    for (int i = 0; i < GetCount(); ++i) {
        static const OLECHAR kNoName[] = u"";
        m_ParamData[i].szName = const_cast<OLECHAR*>(m_Names[i].IsEmpty() ? kNoName : m_Names[i].c_str());
        m_ParamData[i].vt = m_Types[i];
    }
    return GetCount();
}

// ---- MethodData and DynamicInterface ------------------------------------------

void MethodData::Empty()
{
    m_strName.Empty();
    m_Parameters.Empty();
    m_nFlags = 0;
}

void DynamicInterface::AddMethod(const Textura::StringT<char16_t>& name, long dispId, unsigned short flags)
{
    m_Methods.Add(
        MethodDataPtr(new Holdwell::AutoObject<MethodData, Holdwell::RefObject>(name, dispId, flags)));
}

void DynamicInterface::AddMethodParameter(const Textura::StringT<char16_t>& method,
                                          const Textura::StringT<char16_t>& name, unsigned short type)
{
    int index = -1;
    if (!FindMethod(method, index))
        Faulter::ThrowException(u"Method %s not found", method.c_str());
    m_Methods[index]->AddParameter(name, type);
}

void DynamicInterface::AddProperty(const Textura::StringT<char16_t>& name, long dispId, unsigned short type)
{
    AddMethod(name, dispId, DISPATCH_PROPERTYPUT);
    AddMethodParameter(name, Textura::StringT<char16_t>(), type);
    AddMethod(name, dispId, DISPATCH_PROPERTYGET);
}

bool DynamicInterface::FindMethod(const Textura::StringT<char16_t>& name, int& index) const
{
    index = -1;
    if (name.IsEmpty())
        return false;
    for (int i = 0; i < m_Methods.Count(); ++i) {
        const Textura::StringT<char16_t>& declared = m_Methods[i]->GetName();
        if (Textura::StrCompare(declared.c_str(), declared.Length(), name.c_str(), name.Length()) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

MethodDataPtr DynamicInterface::GetMethodData(int index) const
{
    FAULTER_ASSERT(index >= 0 && index < GetCount(), kFile, __LINE__);
    return m_Methods[index];
}

int DynamicInterface::Init()
{
    for (int i = 0; i < m_Methods.Count(); ++i)
        m_Methods[i]->Init();
    return m_Methods.Count();
}

// ---- DynamicObject -------------------------------------------------------------

DynamicObject::~DynamicObject()
{
    // The type information goes before the names it was built from.
    ReleaseTypeInfo_();
}

void DynamicObject::ReleaseTypeInfo_()
{
    if (m_pTypeInfo) {
        m_pTypeInfo->Release();
        m_pTypeInfo = nullptr;
    }
    m_MethodData.clear();
}

HRESULT DynamicObject::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDispatch>(iid, this, object) ||
        Holdwell::AnswerInterface<DynamicObject>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT DynamicObject::GetTypeInfoCount(UINT* count)
{
    *count = 1;
    return S_OK;
}

HRESULT DynamicObject::GetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo)
{
    *typeInfo = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    if (m_pTypeInfo) {
        m_pTypeInfo->AddRef();
        *typeInfo = m_pTypeInfo;
    }
    return S_OK;
}

HRESULT DynamicObject::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!IsEqualGUID(iid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (!m_pTypeInfo) {
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    return DispGetIDsOfNames(m_pTypeInfo, names, count, ids);
}

HRESULT DynamicObject::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                              VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr)
{
    if (!IsEqualGUID(iid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    Textura::StringT<char16_t> name;
    if (!m_NamesById.Lookup(id, name))
        return DISP_E_MEMBERNOTFOUND;
    return vInvoke(name, id, iid, lcid, flags, params, result, excepInfo, argErr);
}

HRESULT DynamicObject::vInvoke(const Textura::StringT<char16_t>&, DISPID, REFIID, LCID, WORD, DISPPARAMS*,
                               VARIANT*, EXCEPINFO*, UINT*)
{
    return S_OK;
}

void DynamicObject::AddMethod(const Textura::StringT<char16_t>& name, unsigned short flags)
{
    const long id = GenerateDispID();
    m_Interface.AddMethod(name, id, flags);
    m_NamesById.Set(static_cast<int>(id), name);
}

void DynamicObject::AddMethodParameter(const Textura::StringT<char16_t>& method,
                                       const Textura::StringT<char16_t>& name, unsigned short type)
{
    m_Interface.AddMethodParameter(method, name, type);
}

void DynamicObject::AddProperty(const Textura::StringT<char16_t>& name, unsigned short type)
{
    AddMethod(name, DISPATCH_PROPERTYPUT);
    AddMethodParameter(name, name, type);
    AddMethod(name, DISPATCH_PROPERTYGET);
}

HRESULT DynamicObject::Init()
{
    ReleaseTypeInfo_();
    m_Interface.Init();
    m_MethodData.assign(m_Interface.GetCount(), METHODDATA{});
    for (int i = 0; i < m_Interface.GetCount(); ++i) {
        const MethodDataPtr method = m_Interface.GetMethodData(i);
        METHODDATA& data = m_MethodData[i];
        data.szName = const_cast<OLECHAR*>(method->GetName().c_str());
        data.ppdata = method->GetParamData();
        data.dispid = method->GetDISPID();
        data.iMeth = static_cast<UINT>(i);
        data.cc = CC_CDECL;
        // The real count, so that parameter names resolve through GetIDsOfNames.
        data.cArgs = static_cast<UINT>(method->GetParamCount());
        data.wFlags = method->GetFlags();
        data.vtReturn = VT_VARIANT;
    }
    INTERFACEDATA idata{m_MethodData.data(), static_cast<UINT>(m_MethodData.size())};
    return CreateDispTypeInfo(&idata, platform::GetUserDefaultLCID(), &m_pTypeInfo);
}

void DynamicObject::Empty()
{
    ReleaseTypeInfo_();
    m_Interface.Empty();
    m_NamesById.RemoveAll();
    m_nLastDispId = 0;
}

} // namespace Actwell
