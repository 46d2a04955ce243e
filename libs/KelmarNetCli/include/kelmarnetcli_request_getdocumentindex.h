// The position of a document in the ordered selection of a type or a table.
//
//   request body   <DocumentInfo Type="DocumentIndex" [Table="<table>" | DocumentDefID="<id>"]
//                   AccessRight="<right>" DocKey="<key>" [BlockKey="<key>"] [OrderBy="<text>"]>
//                    the filter, when set and not empty
//                  </DocumentInfo>
//   response       the family's "DocumentInfo"; GetValueAsInt is the position
#pragma once

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <Textura_LightString.h>
#include <kelmardoc_enums.h>
#include <kelmarnetcli_request_documentinfobase.h>

namespace KelmarNetCli::Requests::GetDocumentIndex {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public DocumentInfoBase::Request
{
public:
    using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
    using BlockKey = KelmarDef::KeyT<KelmarDef::BlockKeyTraits>;
    using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;

    // In a document type; asserts "!documentDefID.IsEmpty()", then "!docKey.IsEmpty()".
    Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& documentDefID,
            const DocKey& docKey, const BlockKey& blockKey, const Textura::StringT<char16_t>& orderBy,
            const FilterPtrC& filter, KelmarDoc::AccessRight accessRight);
    // In a table; asserts "!table.IsEmpty()", then "!docKey.IsEmpty()".
    Request(const NetConnection* pConnection, const Textura::LightStringT<char16_t>& table, const DocKey& docKey,
            const BlockKey& blockKey, const Textura::StringT<char16_t>& orderBy, const FilterPtrC& filter,
            KelmarDoc::AccessRight accessRight);
    ~Request() override;

    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

private:
    Textura::StringT<char16_t> m_strDocumentDefID;
    Textura::StringT<char16_t> m_strTable;
    DocKey m_DocKey;
    BlockKey m_BlockKey;
    Textura::StringT<char16_t> m_strOrderBy;
    FilterPtrC m_pFilter;
    KelmarDoc::AccessRight m_AccessRight;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

} // namespace KelmarNetCli::Requests::GetDocumentIndex
