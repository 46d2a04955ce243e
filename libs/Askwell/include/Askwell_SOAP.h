// The SOAP 1.2 encoding of dynamic requests: the request document, the results
// document (the request's name followed by "Response") and the fault document.
//
//   | prefix | bound on the envelope to                      |
//   |--------|-----------------------------------------------|
//   | env    | http://www.w3.org/2003/05/soap-envelope       |
//   | enc    | http://www.w3.org/2003/05/soap-encoding       |
//   | xsd    | http://www.w3.org/1999/XMLSchema              |
//   | xsi    | http://www.w3.org/1999/XMLSchema-instance     |
//
//   <env:Envelope xmlns:env=… xmlns:enc=… env:encodingStyle=(enc) xmlns:xsd=… xmlns:xsi=…>
//     <env:Body>
//       <GetKeys xmlns="(the request's namespace)">    (GetKeysResponse for results)
//         <Count xsi:type="xsd:int">5</Count>          (a property per element)
//
//   | value            | element                                                        |
//   |------------------|----------------------------------------------------------------|
//   | null             | xsi:null="1"                                                   |
//   | string           | xsi:type="xsd:string", the text (none when empty)              |
//   | integer          | xsi:type="xsd:int"                                             |
//   | floating point   | xsi:type="xsd:double", six digits after the point              |
//   | boolean          | xsi:type="xsd:boolean", true or false                          |
//   | date-time        | xsi:type="xsd:dateTime", the user's locale's text              |
//   | byte array       | xsi:type="xsd:base64", "Content-transfer-encoding: base64" and |
//   |                  | the Base64 text, no line breaks                                |
//   | data set         | xsi:type="enc:Array" enc:arrayType="xsd:ur-type[count]", an    |
//   |                  | "item" per row from the cursor on, its properties inside       |
//   | string set       | xsi:type="enc:Array" enc:arrayType="xsd:string[count]", an     |
//   |                  | "item" with xsi:type="xsd:string" per string from the cursor on|
//   | property set     | no attribute; its properties inside                            |
//   | other interface  | the empty child "UnsupportedInterface"                         |
//
// Property names and the request's name must be XML names, and nesting is bounded,
// so that every document written reads back; otherwise the writer raises naming the
// property, and the caller discards the unfinished text. Writing consumes data sets
// and string sets.
//
// The reader accepts more than the writer writes: any prefix declared on the envelope
// for the envelope's namespace, untyped elements (a string, or a property set when
// they have children), any element name for array items.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <Faulter_ExceptionInfo.h>
#include <ZEPT_Properties.h>
#include <vosk_XMLWriteStream.h>

namespace Askwell {
namespace SOAP {

void WriteDynamicRequestToXML(Holdwell::CoPtr<vosk::IXMLWriteStream> stream,
                              Holdwell::CoPtrC<IDynamicRequest> request);
void WriteDynamicRequestResultsToXML(Holdwell::CoPtr<vosk::IXMLWriteStream> stream,
                                     Holdwell::CoPtrC<IDynamicRequest> request);
// A fault from "env:Receiver" with the reason "Exception" and, in "ExceptionDetail",
// the error's code ("ErrCode", when it has one) and message ("ErrMessage").
void WriteExceptionToXML(Holdwell::CoPtr<vosk::IXMLWriteStream> stream, Faulter::ExceptionInfoPtr error);

// Sets the request's name, its namespace (when it has none) and its parameters (none
// for a request element without children).
void ReadDynamicRequestFromXML(Holdwell::CoPtr<IDynamicRequest> request,
                               const Textura::LightStringT<char>& xml);
// Sets a property of `results` per element of the response element, which must be
// named after the request.
void ReadDynamicRequestResultsFromXML(Holdwell::CoPtr<ZEPT::IEditProperties> results,
                                      Holdwell::CoPtrC<IDynamicRequest> request,
                                      const Textura::LightStringT<char>& xml);

} // namespace SOAP
} // namespace Askwell
