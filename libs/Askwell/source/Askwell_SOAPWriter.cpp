#include "Askwell_SOAP.h"

#include "Askwell_QueryParam.h"
#include "Askwell_RequestXML.h"
#include "Askwell_SOAPNames.h"

#include <Holdwell_RefObject.h>
#include <Squeezel_Mime64Coder.h>

#include <iterator>
#include <string_view>

namespace Askwell {
namespace SOAP {

namespace {

using RequestXML::QueryValue;
using RequestXML::ValueKind;
using Text = Textura::StringT<char16_t>;

using Name = Textura::LightStringT<char16_t>;

// The names every value writes, as views whose length is known without counting.
const Name kTypeAttribute(kXsiType, static_cast<int>(std::size(kXsiType) - 1));
const Name kStringType(kXsdString, static_cast<int>(std::size(kXsdString) - 1));
// The "xsi:type" of categories 1 to 5.
const Name kScalarTypes[] = {Name(),
                             kStringType,
                             Name(kXsdInt, static_cast<int>(std::size(kXsdInt) - 1)),
                             Name(kXsdDouble, static_cast<int>(std::size(kXsdDouble) - 1)),
                             Name(kXsdBoolean, static_cast<int>(std::size(kXsdBoolean) - 1)),
                             Name(kXsdDateTime, static_cast<int>(std::size(kXsdDateTime) - 1))};

Text CountText(int count)
{
    Text text;
    text.FromInt(count, 10, false);
    return text;
}

Text Base64Text(const QueryValue& value)
{
    ZEPT::ByteArray scratch;
    ZEPT::ByteArray bytes = RequestXML::BytesOf(value, scratch); // encoded in place
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    coder.Encode(bytes);
    // The coder writes ASCII alone, the same in every code page: widened as it stands.
    Text text;
    Markwell::SetWidened(text,
                         std::string_view(reinterpret_cast<const char*>(bytes.Count() ? &bytes[0] : nullptr),
                                          static_cast<std::size_t>(bytes.Count())));
    return text;
}

void WriteProperties(RequestXML::Writer& out, const Holdwell::CoPtrC<ZEPT::IProperties>& properties);

void WriteValue(RequestXML::Writer& out, const Text& name, const QueryValue& value)
{
    const ValueKind kind(value);
    switch (kind.kind) {
    case ValueKind::kNull:
        out.Attribute(kXsiNull, u"1");
        break;
    case ValueKind::kScalar:
    case ValueKind::kOther:
        out.Attribute(kTypeAttribute,
                      kind.kind == ValueKind::kScalar ? kScalarTypes[kind.category] : kStringType);
        out.Text(ValueText(value));
        break;
    case ValueKind::kHexText:
        out.Attribute(kTypeAttribute, kStringType);
        out.Text(HexTextOf(*kind.hexText));
        break;
    case ValueKind::kBytes:
        out.Attribute(kTypeAttribute, kXsdBase64);
        out.Text(Base64Text(value));
        break;
    case ValueKind::kDataset:
        out.Attribute(kXsiType, kEncArray);
        out.Attribute(kEncArrayType, Text(kUrTypeArray) + CountText(kind.dataset->GetCount()) + u"]");
        for (; !kind.dataset->AtEnd(); kind.dataset->Next()) {
            out.Open(kItem, name);
            if (const Holdwell::CoPtrC<ZEPT::IProperties> row = kind.dataset->Peek())
                WriteProperties(out, row);
            out.Close();
        }
        break;
    case ValueKind::kStringset:
        out.Attribute(kXsiType, kEncArray);
        out.Attribute(kEncArrayType, Text(kStringArray) + CountText(kind.strings->GetCount()) + u"]");
        for (; !kind.strings->AtEnd(); kind.strings->Next()) {
            out.Open(kItem, name);
            out.Attribute(kTypeAttribute, kStringType);
            out.Text(kind.strings->Peek());
            out.Close();
        }
        break;
    case ValueKind::kProperties:
        WriteProperties(out, Holdwell::CoPtrC<ZEPT::IProperties>(kind.properties));
        break;
    case ValueKind::kInterface:
        out.Open(kUnsupportedInterface, name);
        out.Close();
        break;
    }
}

void WriteProperties(RequestXML::Writer& out, const Holdwell::CoPtrC<ZEPT::IProperties>& properties)
{
    for (ZEPT::Iterator_Pair_Prop it = properties->PropertiesBegin(); !it.AtEnd(); it.Next()) {
        const ZEPT::Pair_Prop& pair = it.c_At();
        out.OpenNamed(pair.first, pair.first);
        WriteValue(out, pair.first, pair.second);
        out.Close();
    }
}

void OpenEnvelope(RequestXML::Writer& out)
{
    out.StartDocument();
    out.Open(kEnvEnvelope, kEnvEnvelope);
    out.Attribute(u"xmlns:env", kEnvelopeNamespace);
    out.Attribute(u"xmlns:enc", kEncodingNamespace);
    out.Attribute(u"env:encodingStyle", kEncodingNamespace);
    out.Attribute(u"xmlns:xsd", kSchemaNamespace);
    out.Attribute(u"xmlns:xsi", kSchemaInstanceNamespace);
    out.Open(kEnvBody, kEnvBody);
}

// The request or response element and its properties inside the envelope.
void WriteRequestDocument(RequestXML::Writer& out, const Holdwell::CoPtrC<IDynamicRequest>& request,
                          const Text& element, const Holdwell::CoPtrC<ZEPT::IProperties>& properties)
{
    OpenEnvelope(out);
    out.OpenNamed(element, element);
    const Text ns = request->GetNamespace();
    if (!ns.IsEmpty())
        out.Attribute(u"xmlns", ns);
    if (properties)
        WriteProperties(out, properties);
    out.Close();
    out.Close();
    out.Close();
}

} // namespace

void WriteDynamicRequestToXML(Holdwell::CoPtr<vosk::IXMLWriteStream> stream,
                              Holdwell::CoPtrC<IDynamicRequest> request)
{
    RequestXML::Writer out(std::move(stream));
    WriteRequestDocument(out, request, request->GetName(), request->GetParams());
}

void WriteDynamicRequestResultsToXML(Holdwell::CoPtr<vosk::IXMLWriteStream> stream,
                                     Holdwell::CoPtrC<IDynamicRequest> request)
{
    RequestXML::Writer out(std::move(stream));
    WriteRequestDocument(out, request, request->GetName() + u"Response", request->GetResults());
}

// An element holding text alone; the text is written even when empty.
void WriteTextElement(RequestXML::Writer& out, const char16_t* name, const Text& text,
                      const char16_t* attribute = nullptr, const char16_t* value = nullptr)
{
    out.Open(name, u"");
    if (attribute)
        out.Attribute(attribute, value);
    out.Text(text);
    out.Close();
}

void WriteExceptionToXML(Holdwell::CoPtr<vosk::IXMLWriteStream> stream, Faulter::ExceptionInfoPtr error)
{
    RequestXML::Writer out(std::move(stream));
    OpenEnvelope(out);
    out.Open(u"env:Fault", u"");
    out.Open(u"env:Code", u"");
    WriteTextElement(out, u"env:Value", u"env:Receiver");
    out.Close();
    out.Open(u"env:Reason", u"");
    WriteTextElement(out, u"env:Text", u"Exception", u"xml:lang", u"en-US");
    out.Close();
    out.Open(u"env:Detail", u"");
    out.Open(u"ExceptionDetail", u"");
    if (const auto* coded = dynamic_cast<const Faulter::IExceptionWithCodeInfo*>(error.Get()))
        WriteTextElement(out, u"ErrCode", CountText(coded->GetErrorCode()));
    Text message;
    if (error)
        message.CopyCP(0, error->GetMessage(), error->GetMessageLength());
    WriteTextElement(out, u"ErrMessage", message);
    for (int i = 0; i < 5; ++i) // ExceptionDetail, Detail, Fault, Body, Envelope
        out.Close();
}

} // namespace SOAP
} // namespace Askwell
