// The position of the first row of a table whose column matches a pattern.
//
//   request body   <DocumentInfo Type="DocumentIndexByPartialCompare" Table="<table>"
//                   AccessRight="<right>" Column="<column>" ColumnPattern="<pattern>"
//                   [OrderBy="<text>"] [PrimaryKeyColumn="<column>"] BothSides="<true|false>">
//                    the filter, when set and not empty
//                  </DocumentInfo>
//   response       the family's "DocumentInfo"; GetValueAsInt is the position
#pragma once

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <kelmardoc_enums.h>
#include <kelmarnetcli_request_documentinfobase.h>

namespace KelmarNetCli::Requests::GetDocumentIndexByPartialCompare {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public DocumentInfoBase::Request
{
public:
    using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;

    // Asserts "!m_strTableName.IsEmpty()", then "!m_strColumnName.IsEmpty()".
    Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& tableName,
            const Textura::StringT<char16_t>& columnName, const Textura::StringT<char16_t>& columnPattern,
            const Textura::StringT<char16_t>& orderBy, const FilterPtrC& filter,
            KelmarDoc::AccessRight accessRight, const Textura::StringT<char16_t>& primaryKeyColumn,
            bool bothSides);
    ~Request() override;

    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

private:
    Textura::StringT<char16_t> m_strTableName;
    Textura::StringT<char16_t> m_strColumnName;
    Textura::StringT<char16_t> m_strColumnPattern;
    Textura::StringT<char16_t> m_strOrderBy;
    FilterPtrC m_pFilter;
    KelmarDoc::AccessRight m_AccessRight;
    Textura::StringT<char16_t> m_strPrimaryKeyColumn;
    bool m_bBothSides;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

} // namespace KelmarNetCli::Requests::GetDocumentIndexByPartialCompare
