#include "ZEPT_Value.h"

namespace ZEPT {

#define ZEPT_INSTANTIATE_VALUE(T) template class Value<T>;
ZEPT_VALUE_INSTANCES(ZEPT_INSTANTIATE_VALUE)
#undef ZEPT_INSTANTIATE_VALUE

} // namespace ZEPT
