// "GetDocumentMaxKey" and "GetDocumentMinKey": the greatest or least key among the
// stored documents of one document definition, optionally only among those that an
// SQL condition admits.
//
//   request body   <GetDocumentKey DocumentDefID="DOC">
//                    <Filter SQL="NUM > :n"><Param Name="n" Type="Integer" Value="4"/></Filter>
//                  </GetDocumentKey>
//   answer         <GetDocumentKey DocKey="DOC     00000012"/>   (DocKey="" for none)
//
// The condition is client SQL: it passes the server's condition check before it
// reaches the store.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Askwell_Filter.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>

#include <vector>

namespace KelmarNetSrv {
namespace Responses {
namespace GetDocumentKey {

class ResponseBase : public AuthenticResponse
{
public:
    ResponseBase(Server* server, NetClientTokenPtr token);
    ~ResponseBase() override;

    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetDocumentDefID(const Textura::StringT<char16_t>& id) { m_DocumentDefID = id; }
    const Textura::StringT<char16_t>& GetDocumentDefID() const { return m_DocumentDefID; }
    // Empty: no condition.
    void SetFilter(const Holdwell::CoPtrC<Askwell::IFilter>& filter) { m_pFilter = filter; }
    const Holdwell::CoPtrC<Askwell::IFilter>& GetFilter() const { return m_pFilter; }
    const KelmarDef::DocKey& GetDocKey() const { return m_DocKey; }

protected:
    // Finds the key with the document service's search of the kind.
    void Execute_(bool greatest);

private:
    Textura::StringT<char16_t> m_DocumentDefID;
    Holdwell::CoPtrC<Askwell::IFilter> m_pFilter;
    KelmarDef::DocKey m_DocKey;
};

// "GetDocumentMaxKey"
class ResponseMax : public ResponseBase
{
public:
    using ResponseBase::ResponseBase;
    void Execute() override;
};

// "GetDocumentMinKey"
class ResponseMin : public ResponseBase
{
public:
    using ResponseBase::ResponseBase;
    void Execute() override;
};

// "GetDocumentKey" (required "DocumentDefID", no other attribute) anywhere in the
// body; "Filter" (only "SQL") at any depth, a later one replacing the filter; "Param"
// ("Type" required) appended to the "Filter" it stands in, dropped elsewhere, and
// refused as the body's first element.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

private:
    // The filter of each open element, empty for all but "Filter".
    std::vector<Holdwell::CoPtr<Askwell::ParametrizedFilter>> m_OpenFilters;
};

} // namespace GetDocumentKey
} // namespace Responses
} // namespace KelmarNetSrv
