#include "kelmarnetcli_request_getdocumentindexbypartialcompare.h"

#include "kelmarnetcli_documentinfonames.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarDef_DocumentDef.h>
#include <kelmardoc_documentqueries.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetDocumentIndexByPartialCompare {
namespace {

namespace RQ = KelmarNet::RequestConstants::DocumentInfoBase;

constexpr const char* kSource = "source\\kelmarnetcli_request_getdocumentindexbypartialcompare";

} // namespace

Request::Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& tableName,
                 const Textura::StringT<char16_t>& columnName, const Textura::StringT<char16_t>& columnPattern,
                 const Textura::StringT<char16_t>& orderBy, const FilterPtrC& filter,
                 KelmarDoc::AccessRight accessRight, const Textura::StringT<char16_t>& primaryKeyColumn,
                 bool bothSides)
    : DocumentInfoBase::Request(pConnection), m_strTableName(tableName), m_strColumnName(columnName),
      m_strColumnPattern(columnPattern), m_strOrderBy(orderBy), m_pFilter(filter), m_AccessRight(accessRight),
      m_strPrimaryKeyColumn(primaryKeyColumn), m_bBothSides(bothSides)
{
    if (m_strTableName.IsEmpty())
        Faulter::ThrowAssertException("!m_strTableName.IsEmpty()", kSource, __LINE__);
    if (m_strColumnName.IsEmpty())
        Faulter::ThrowAssertException("!m_strColumnName.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_DOCUMENT_INFO, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_TYPE, RQ::DOCINFOTYPE_DOCUMENTINDEXBYPARTIALCOMPARE);
    stream.WriteAttribute(DocumentInfoNames::XML_ATTR_W_TABLE, m_strTableName);
    stream.WriteAttribute(RQ::XML_ATTR_W_ACCESS_RIGHT, KelmarDoc::DocumentQuery::AccessRightToStr(m_AccessRight));
    stream.WriteAttribute(RQ::XML_ATTR_W_COLUMN, m_strColumnName);
    stream.WriteAttribute(RQ::XML_ATTR_W_COLUMN_PATTERN, m_strColumnPattern);
    stream.WriteAttributeIfNotEmpty(DocumentInfoNames::XML_ATTR_W_ORDER_BY, m_strOrderBy);
    stream.WriteAttributeIfNotEmpty(RQ::XML_ATTR_W_PRIMARYKEYCOLUMN, m_strPrimaryKeyColumn);
    stream.WriteAttribute(RQ::XML_ATTR_W_BOTH_SIDES, m_bBothSides);
    if (!m_pFilter.IsNull() && !m_pFilter->IsEmpty())
        m_pFilter->WriteToXML(stream);
    stream.EndWriteElement();
}

} // namespace KelmarNetCli::Requests::GetDocumentIndexByPartialCompare
