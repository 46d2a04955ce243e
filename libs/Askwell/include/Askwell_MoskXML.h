// MoskXML: the plain XML body of dynamic requests and their results. The client
// writes a request and reads the results; the server reads the request and writes
// the results. The request's URI and namespace travel in the HTTP request, not here.
//
//   | element                 | parent                          | attributes           | content |
//   |-------------------------|---------------------------------|----------------------|----------------------------|
//   | `DynamicRequest`        | (root of a request)             | "Name" (required)    | at most one `Params`
//   | | `Params`                | `DynamicRequest`                |                      | a `Property` per
//   parameter | | `DynamicRequestResults` | (root of results)               |                      | a
//   `Property` per result    | | `Property`              | `Params`, `DynamicRequestResults`, `Property` |
//   "Name" (not on rows), "Type", "Value" (simple types) | by type | | `String`                | `Property`
//   of type "Stringset"  | "Value"              |                            | | `UnsupportedInterface`  |
//   `Property`                      |                      | (written, never read)      |
//
// Types: "String", "Integer", "Float", "Bool", "DateTime" (the user's locale's text;
// read also in the German form and ISO 8601), "ByteArray" (hexadecimal, a line break
// after every 70 bytes), and the containers "Dataset" (a `Property` of type
// "Propertyset" per row), "Stringset" (a `String` per string) and "Propertyset" (the
// properties as `Property` elements). A hexadecimal text value (Askwell_HexText.h) is
// the "String" of its text. Null values are left out. On reading, the simple type
// names ignore case, the container names and element names do not.
//
// Writing consumes the written data sets and string sets: their cursors end at
// their ends.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <ZEPT_Properties.h>
#include <vosk_XMLWriteStream.h>

namespace Askwell {
namespace MoskXML {

void WriteDynamicRequestToXML(Holdwell::CoPtr<vosk::IXMLWriteStream> stream,
                              Holdwell::CoPtrC<IDynamicRequest> request);
// Nothing at all for a request without results.
void WriteDynamicRequestResultsToXML(Holdwell::CoPtr<vosk::IXMLWriteStream> stream,
                                     Holdwell::CoPtrC<IDynamicRequest> request);

// Sets the request's name and parameters. What was read before an error stays.
void ReadDynamicRequestFromXML(Holdwell::CoPtr<IDynamicRequest> request,
                               const Textura::LightStringT<char>& xml);
// Sets a property of `results` per result.
void ReadDynamicRequestResultsFromXML(Holdwell::CoPtr<ZEPT::IEditProperties> results,
                                      Holdwell::CoPtrC<IDynamicRequest> request,
                                      const Textura::LightStringT<char>& xml);

} // namespace MoskXML
} // namespace Askwell
