// The values that the SQL list source of a field offers for a foreign key and a
// language, optionally narrowed by a query.
//
//   request body   <Field FieldDefPath="<path>" LCID="0x<hex>" ForeignKey="<key>">
//                    <Query .../>                  the query's XML, only when given
//                  </Field>
//   response       <Data Result="<bool>">          the root; "Result" required, a text
//                    <Values><Row Value="v"/>...   that is no boolean reads as false
//                    </Values>
//                    <ColumnNames><Row Value="c"/>...</ColumnNames>
//                  </Data>
//
// "Row" lies only under "Values" or "ColumnNames" ("Value" absent: ""), which lie only
// under the root; the answer counts once "Data" closes.
#pragma once

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefDataPtr.h>
#include <KelmarDef_FieldDef.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli::Requests::LookupArray {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using String = Textura::StringT<char16_t>;
    using StringArray = vosk::ArrayT<String>;

    // An empty field definition is the assertion error "!pFieldDef.IsEmpty()"; the
    // query may be empty.
    Request(const NetConnection* pConnection, const String& foreignKey,
            Holdwell::AutoPtrC<KelmarDef::FieldDef> pFieldDef, int lcid,
            Holdwell::CoPtrC<Askwell::IQuery> pQuery);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // False and two empty lists until an answer was read.
    void GetResult(bool& result, StringArray& values, StringArray& columnNames) const;

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    Holdwell::AutoPtrC<KelmarDef::FieldDef> m_pFieldDef;
    int m_nLCID;
    String m_strForeignKey;
    Holdwell::CoPtrC<Askwell::IQuery> m_pQuery;
    bool m_bResult = false;
    Holdwell::RefDataPtr<StringArray> m_pValues;
    Holdwell::RefDataPtr<StringArray> m_pColumnNames;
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

} // namespace KelmarNetCli::Requests::LookupArray
