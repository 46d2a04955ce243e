// The number of documents of a type, of a table or of a key range.
//
//   request body   <DocumentInfo Type="DocumentCount" [Table="<table>" | DocumentDefID="<id>"]
//                   AccessRight="<None|Read|Write|Full|Any>">
//                    the filter, when set and not empty; then the key range, when not empty
//                  </DocumentInfo>
//                  ("Table" when a table is named, else "DocumentDefID" when an id is,
//                  else neither)
//   response       the family's "DocumentInfo"; GetValueAsInt is the count
#pragma once

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <kelmardoc_enums.h>
#include <kelmardoc_keyrange.h>
#include <kelmarnetcli_request_documentinfobase.h>

namespace KelmarNetCli::Requests::GetDocumentCount {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public DocumentInfoBase::Request
{
public:
    using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;

    // Of a document type; asserts "!documentDefID.IsEmpty()".
    Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& documentDefID,
            const FilterPtrC& filter, KelmarDoc::AccessRight accessRight);
    // Of a table; asserts "!table.IsEmpty()".
    Request(const NetConnection* pConnection, const Textura::LightStringT<char16_t>& table,
            const FilterPtrC& filter, KelmarDoc::AccessRight accessRight);
    // Of a key range; asserts "!keyRange.IsEmpty()".
    Request(const NetConnection* pConnection, const KelmarDoc::KeyRange& keyRange, const FilterPtrC& filter,
            KelmarDoc::AccessRight accessRight);
    ~Request() override;

    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

private:
    Textura::StringT<char16_t> m_strDocumentDefID;
    Textura::StringT<char16_t> m_strTable;
    KelmarDoc::KeyRange m_KeyRange;
    FilterPtrC m_pFilter;
    KelmarDoc::AccessRight m_AccessRight;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

} // namespace KelmarNetCli::Requests::GetDocumentCount
