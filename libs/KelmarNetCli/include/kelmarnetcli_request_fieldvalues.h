// The values a field definition offers, with its default values and primary keys,
// optionally narrowed by a query.
//
//   request body   <Field FieldDefPath="<the field's path>" LCID="<language id, hexadecimal: 0x407>">
//                    the query's XML, when a query is set
//                  </Field>
//   response       <Data Result="<boolean>">                  the outermost element; other
//                                                              attributes ignored; no boolean
//                                                              reads as false
//                    <Values> <Row Value="<text>"/> ... </Values>     each list optional,
//                    <DefaultValues> ... </DefaultValues>             never outermost; a row
//                    <PrimaryKeys> ... </PrimaryKeys>                 without "Value" is an
//                  </Data>                                            empty entry
//                  success when "Data" ends
#pragma once

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_FieldDef.h>
#include <Textura_String.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli::Requests::FieldValues {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using FieldDefPtrC = Holdwell::AutoPtrC<KelmarDef::FieldDef>;
    using QueryPtrC = Holdwell::CoPtrC<Askwell::IQuery>;
    using Strings = vosk::ArrayT<Textura::StringT<char16_t>>;

    // Asserts a field definition; the query may be empty.
    Request(const NetConnection* pConnection, const FieldDefPtrC& pFieldDef, int lcid,
            const QueryPtrC& pQuery);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    bool GetResult() const { return m_bResult; }
    Strings GetValues() const { return m_Values; }
    Strings GetDefaultValues() const { return m_DefaultValues; }
    Strings GetPrimaryKeys() const { return m_PrimaryKeys; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    FieldDefPtrC m_pFieldDef;
    int m_nLCID;
    QueryPtrC m_pQuery;
    bool m_bResult = false;
    Strings m_Values;
    Strings m_DefaultValues;
    Strings m_PrimaryKeys;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    RequestPtr GetRequest();
    RequestPtrC GetRequest() const;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::FieldValues
