// "GetDocumentInfo": one scalar about the stored documents.
//
//   request body   <DocumentInfo Type="DocumentCount" DocumentDefID="DOC" AccessRight="Read">
//                    <KeyRange MinKey="DOC     00000001" MaxKey="DOC     00000099"/>
//                    <Filter SQL="DOCTITLE LIKE :t"><Param Name="t" Type="VT_BSTR" Value="A%"/></Filter>
//                  </DocumentInfo>
//   answer         <DocumentInfo Value="12"/>
//
//   | Type (ignoring case)          | without "Table"                  | with "Table"                     |
//   |-------------------------------|----------------------------------|----------------------------------|
//   | DocumentCount                 | of the definition, else of the   | of the table                     |
//   |                               | key range                        |                                  |
//   | DocumentIndex                 | position in the definition       | position in the table            |
//   | DocumentIndexByPartialCompare | refused (assertion)              | first row whose column begins so |
//   | DocumentExists                | "true"/"false", suffixes as the  | refused, code 3                  |
//   |                               | key service ignores them         |                                  |
//
// The access right and the table go through the same checks as a selection's (a
// client that is no administrator counts only what it may read; a table must be
// one the definitions name), and the filter's condition through the check of SQL
// text from clients.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_enums.h>
#include <kelmardoc_keyrange.h>

#include <Askwell_Filter.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetDocumentInfo {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    // The one element, written as text into the stream.
    void DoWriteResponse(const TextWriteStreamPtr& stream) override;

    String m_strInfoType;
    String m_strDocumentDefID;
    String m_strTableName;
    Holdwell::RefPtr<KelmarDoc::KeyRange> m_pKeyRange;
    String m_strKey;
    String m_strBlockKey;
    String m_strColumn;
    String m_strColumnPattern;
    String m_strOrderBy;
    String m_strPrimaryKeyColumn;
    KelmarDoc::AccessRight m_AccessRight = KelmarDoc::arAny;
    bool m_bBothSides = false;
    Holdwell::CoPtr<Askwell::IFilter> m_pFilter;
    // The condition of the filter, checked before anything runs.
    String m_strFilterSql;
    Textura::StringT<char> m_strResult;
};

// "DocumentInfo", "KeyRange", "Filter" and "Param".
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;

private:
    Response& InfoResponse_() { return static_cast<Response&>(*m_pResponse); }

    Holdwell::CoPtr<Askwell::ParametrizedFilter> m_pFilter;
};

} // namespace GetDocumentInfo
} // namespace Responses
} // namespace KelmarNetSrv
