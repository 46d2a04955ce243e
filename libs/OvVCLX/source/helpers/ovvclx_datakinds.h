// What the data-exchange and the drag-and-drop types share: the rule by which two
// kinds of data are the same, and the types' text forms.
#pragma once

#include <Textura_String.h>

#include <cstdint>

namespace orvBasePkg::DataKinds {

// Equal class names (exact, whole length) and at least one common type bit.
bool SameKind(const Textura::StringT<char16_t>& className, std::uint16_t dataType,
              const Textura::StringT<char16_t>& otherName, std::uint16_t otherType);

// "Link" for 1, "Object" for 2, "Undefined" for any other value: both enumerations
// share the values.
const char* TypeText(int type);

} // namespace orvBasePkg::DataKinds
