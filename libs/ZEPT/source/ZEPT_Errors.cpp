#include "ZEPT_Errors.h"

#include <Faulter_Errors.h>

namespace ZEPT {

void ErrConvert(const char* targetType, const char* sourceType)
{
    Faulter::ThrowException("Could not convert value of type %s to type %s", sourceType, targetType);
}

void ErrConvertNullVariant(const char* targetType)
{
    Faulter::ThrowException("Could not convert null variant to type %s", targetType);
}

Textura::LightStringT<char> ValueTypeInfo_GetValueTypeName_Null()
{
    // A view of a static text: nothing to free, and concurrent first calls agree.
    static const Textura::LightStringT<char> name("NULL", 4);
    return name;
}

} // namespace ZEPT
