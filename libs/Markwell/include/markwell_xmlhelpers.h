// What every XML format reader of the system uses besides the reading frame: the
// format errors ("Missing attribute 'a' for element 'e'."), each name quoted in
// apostrophes, with texts from the library's string table, and the sniffing of the
// encoding of a byte stream.
#pragma once

#include "markwell_xmlencoding.h"

#include <Streams_Identities.h>
#include <vosk_Arrays.h>

namespace Markwell {

using XMLName = Textura::LightStringT<char16_t>;

[[noreturn]] void ErrAttributeMissing(const XMLName& element, const XMLName& attribute);
[[noreturn]] void ErrInconsistentAttributes(const XMLName& element);
[[noreturn]] void ErrInvalidAttributes(const XMLName& element, const XMLName& attribute1,
                                       const XMLName& attribute2);
[[noreturn]] void ErrInvalidAttributeValue(const XMLName& element, const XMLName& attribute,
                                           const XMLName& value);
// The characters as they are, not quoted.
[[noreturn]] void ErrInvalidCharacters(const XMLName& text);
[[noreturn]] void ErrInvalidRootElement(const XMLName& element);
[[noreturn]] void ErrElementNotClosed(const XMLName& element);
[[noreturn]] void ErrElementNotOpen(const XMLName& element);
[[noreturn]] void ErrMustBeRootElement(const XMLName& element);
// The parents quoted and joined by ", ".
[[noreturn]] void ErrParentElementExpected(const XMLName& element,
                                           const vosk::ArrayT<Textura::StringT<char16_t>>& parents);
[[noreturn]] void ErrParentElementExpected(const XMLName& element, XMLName parent1);
[[noreturn]] void ErrParentElementExpected(const XMLName& element, const XMLName& parent1, XMLName parent2);
[[noreturn]] void ErrParentElementExpected(const XMLName& element, const XMLName& parent1,
                                           const XMLName& parent2, XMLName parent3);
[[noreturn]] void ErrParentElementExpected(const XMLName& element, const XMLName& parent1,
                                           const XMLName& parent2, const XMLName& parent3, XMLName parent4);
[[noreturn]] void ErrParentElementExpected(const XMLName& element, const XMLName& parent1,
                                           const XMLName& parent2, const XMLName& parent3,
                                           const XMLName& parent4, XMLName parent5);
[[noreturn]] void ErrParentElementExpected(const XMLName& element, const XMLName& parent1,
                                           const XMLName& parent2, const XMLName& parent3,
                                           const XMLName& parent4, const XMLName& parent5, XMLName parent6);
[[noreturn]] void ErrParentElementExpected(const XMLName& element, const XMLName& parent1,
                                           const XMLName& parent2, const XMLName& parent3,
                                           const XMLName& parent4, const XMLName& parent5,
                                           const XMLName& parent6, XMLName parent7);
[[noreturn]] void ErrUnrecognizedAttribute(const XMLName& element, const XMLName& attribute);
[[noreturn]] void ErrUnrecognizedElement(const XMLName& element);
[[noreturn]] void ErrInvalidAttribute(const XMLName& element, const XMLName& attribute,
                                      const XMLName& remark);

// XMLUTF16 for a stream that starts with FF FE or with "<?xml" in UTF-16
// little-endian, else XMLUTF8 (an empty stream included). Reads up to ten bytes.
XMLEncoding GetXMLEncoding(const Holdwell::CoPtr<Streams::IReadStream>& stream);

} // namespace Markwell
