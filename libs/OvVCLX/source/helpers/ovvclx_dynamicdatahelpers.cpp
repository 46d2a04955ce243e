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

void ThrowDataTypeMismatch(int required, int current)
{
    Faulter::ThrowException("Object must have dataType %s, but currently it has dataType %s",
                            DataKinds::TypeText(required), DataKinds::TypeText(current));
}

const char* DataTypeText(OvDataTypeEnum type)
{
    return DataKinds::TypeText(type);
}

bool OvDataInfo::operator==(const OvDataInfo& other) const
{
    return DataKinds::SameKind(m_className, m_dataType, other.m_className, other.m_dataType);
}

} // namespace orvBasePkg
