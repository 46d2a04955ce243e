// What the data-exchange and the drag-and-drop types share: the rule by which two
// kinds of data are the same, and the error of a parcel of the wrong type.
#pragma once

#include <Textura_String.h>

#include <cstdint>

namespace orvBasePkg::DataKinds {

// Equal class names (exact, whole length) and at least one common type bit.
bool SameKind(const Textura::StringT<char16_t>& className, std::uint16_t dataType,
              const Textura::StringT<char16_t>& otherName, std::uint16_t otherType);

// "Object must have dataType <required>, but currently it has dataType <current>".
[[noreturn]] void ThrowTypeMismatch(const char* required, const char* current);

// "Link" for 1, "Object" for 2, "Undefined" for any other value: both enumerations
// share the values.
const char* TypeText(int type);

} // namespace orvBasePkg::DataKinds
