#include "ovvclx_dynamicdatahelpers.h"

#include "ovvclx_datakinds.h"

#include <Faulter_Errors.h>

namespace orvBasePkg {

namespace DataKinds {

bool SameKind(const Textura::StringT<char16_t>& className, std::uint16_t dataType,
              const Textura::StringT<char16_t>& otherName, std::uint16_t otherType)
{
    return (dataType & otherType) != 0 && className.Length() == otherName.Length() &&
           className.Compare(otherName) == 0;
}

void ThrowTypeMismatch(const char* required, const char* current)
{
    Faulter::ThrowException("Object must have dataType %s, but currently it has dataType %s", required,
                            current);
}

const char* TypeText(int type)
{
    switch (type) {
    case 1:
        return "Link";
    case 2:
        return "Object";
    default:
        return "Undefined";
    }
}

} // namespace DataKinds

const char* DataTypeText(OvDataTypeEnum type)
{
    return DataKinds::TypeText(type);
}

bool OvDataInfo::operator==(const OvDataInfo& other) const
{
    return DataKinds::SameKind(m_className, m_dataType, other.m_className, other.m_dataType);
}

OvDataProxy::OvDataProxy(OvDataTypeEnum type)
    : m_type(type), m_pPropertyMap(type == ovdtLink ? new ZEPT::PropertyMap : nullptr)
{}

Holdwell::RefPtr<ZEPT::PropertyMap> OvDataProxy::GetPropertyMap()
{
    MustHaveType(ovdtLink);
    return m_pPropertyMap;
}

Holdwell::RefPtrC<ZEPT::PropertyMap> OvDataProxy::GetPropertyMap() const
{
    MustHaveType(ovdtLink);
    return Holdwell::RefPtrC<ZEPT::PropertyMap>(m_pPropertyMap);
}

Textura::StringT<char16_t> OvDataProxy::GetProperty(const Textura::StringT<char16_t>& name) const
{
    MustHaveType(ovdtLink);
    return m_pPropertyMap->GetProperty(name);
}

void OvDataProxy::SetProperty(const Textura::StringT<char16_t>& name, const Textura::StringT<char16_t>& value)
{
    MustHaveType(ovdtLink);
    m_pPropertyMap->SetProperty(name, value);
}

Holdwell::RefObjectPtr OvDataProxy::GetObject() const
{
    MustHaveType(ovdtObject);
    return m_pObject;
}

void OvDataProxy::SetObject(Holdwell::RefObjectPtr object)
{
    MustHaveType(ovdtObject);
    m_pObject = std::move(object);
}

void OvDataProxy::MustHaveType(OvDataTypeEnum type) const
{
    if (m_type != type)
        DataKinds::ThrowTypeMismatch(DataKinds::TypeText(type), DataKinds::TypeText(m_type));
}

} // namespace orvBasePkg
