/*
 * Raises the error for a service without support, printing a null name as empty.
 */
#include "vosk_ServiceEnvironment.h"

#include <Faulter_Errors.h>

namespace vosk {

void ThrowException_UnsupportedService(const char* typeName)
{
    Faulter::ThrowException("Service '%s' is not supported.", typeName ? typeName : "");
}

} // namespace vosk
