#include "kelmarnetcli_request_getdocumentindex.h"

#include "kelmarnetcli_documentinfonames.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarDef_DocumentDef.h>
#include <kelmardoc_documentqueries.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetDocumentIndex {
namespace {

namespace RQ = KelmarNet::RequestConstants::DocumentInfoBase;

constexpr const char* kSource = "source\\kelmarnetcli_request_getdocumentindex";

} // namespace

Request::Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& documentDefID,
                 const DocKey& docKey, const BlockKey& blockKey, const Textura::StringT<char16_t>& orderBy,
                 const FilterPtrC& filter, KelmarDoc::AccessRight accessRight)
    : DocumentInfoBase::Request(pConnection), m_strDocumentDefID(documentDefID), m_DocKey(docKey),
      m_BlockKey(blockKey), m_strOrderBy(orderBy), m_pFilter(filter), m_AccessRight(accessRight)
{
    if (documentDefID.IsEmpty())
        Faulter::ThrowAssertException("!documentDefID.IsEmpty()", kSource, __LINE__);
    if (docKey.IsEmpty())
        Faulter::ThrowAssertException("!docKey.IsEmpty()", kSource, __LINE__);
}

Request::Request(const NetConnection* pConnection, const Textura::LightStringT<char16_t>& table,
                 const DocKey& docKey, const BlockKey& blockKey, const Textura::StringT<char16_t>& orderBy,
                 const FilterPtrC& filter, KelmarDoc::AccessRight accessRight)
    : DocumentInfoBase::Request(pConnection), m_strTable(table), m_DocKey(docKey), m_BlockKey(blockKey),
      m_strOrderBy(orderBy), m_pFilter(filter), m_AccessRight(accessRight)
{
    if (table.IsEmpty())
        Faulter::ThrowAssertException("!table.IsEmpty()", kSource, __LINE__);
    if (docKey.IsEmpty())
        Faulter::ThrowAssertException("!docKey.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_DOCUMENT_INFO, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_TYPE, RQ::DOCINFOTYPE_DOCUMENTINDEX);
    if (!m_strTable.IsEmpty())
        stream.WriteAttribute(DocumentInfoNames::XML_ATTR_W_TABLE, m_strTable);
    else if (!m_strDocumentDefID.IsEmpty())
        stream.WriteAttribute(RQ::XML_ATTR_W_DOCUMENT_DEF_ID, m_strDocumentDefID);
    stream.WriteAttribute(RQ::XML_ATTR_W_ACCESS_RIGHT, KelmarDoc::DocumentQuery::AccessRightToStr(m_AccessRight));
    stream.WriteAttribute(RQ::XML_ATTR_W_DOCKEY, m_DocKey.GetText());
    stream.WriteAttributeIfNotEmpty(RQ::XML_ATTR_W_BLOCKKEY, m_BlockKey.GetText());
    stream.WriteAttributeIfNotEmpty(DocumentInfoNames::XML_ATTR_W_ORDER_BY, m_strOrderBy);
    if (!m_pFilter.IsNull() && !m_pFilter->IsEmpty())
        m_pFilter->WriteToXML(stream);
    stream.EndWriteElement();
}

} // namespace KelmarNetCli::Requests::GetDocumentIndex
