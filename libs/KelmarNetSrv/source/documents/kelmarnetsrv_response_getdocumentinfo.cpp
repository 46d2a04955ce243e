#include "documents/kelmarnetsrv_bodyattributes.h"
#include "documents/kelmarnetsrv_clientchecks.h"
#include "requests/kelmarnetsrv_names.h"

#include <kelmarnetsrv_response_getdocumentinfo.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_keyservice.h>

#include <Askwell_QueryParam.h>
#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <Tablora_ConnectionPool.h>
#include <Textura_Compare.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetDocumentInfo {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_getdocumentinfo";

using String = Textura::StringT<char16_t>;
using Private::IsName;
namespace RC = KelmarNet::RequestConstants::DocumentInfoBase;

constexpr char16_t kRequestType[] = u"GetDocumentInfo";
constexpr char16_t kTable[] = u"Table";
constexpr char16_t kOrderBy[] = u"OrderBy";
constexpr char16_t kKeyRange[] = u"KeyRange";
constexpr char16_t kMinKey[] = u"MinKey";
constexpr char16_t kMaxKey[] = u"MaxKey";
constexpr char16_t kFilter[] = u"Filter";
constexpr char16_t kSQL[] = u"SQL";
constexpr char16_t kParam[] = u"Param";
constexpr char16_t kName[] = u"Name";
constexpr char16_t kValue[] = u"Value";
// A request beyond what the server accepts.
constexpr int kCodeBoundExceeded = 3;

bool IsType(const String& type, const Textura::LightStringT<char16_t>& name)
{
    return type.CompareIC(String(name)) == 0;
}

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = GetClientToken();
    if (token.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    // The same rules as a selection's, before anything runs.
    const KelmarDoc::AccessRight right = CheckClientAccessRight(token, m_AccessRight, kRequestType);
    if (!m_strTableName.IsEmpty())
        CheckClientTableName(*GetServer(), m_strTableName, kRequestType);
    CheckClientSqlCondition(*GetServer(), m_strFilterSql, kRequestType);

    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = session->GetDocumentService();
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    const Holdwell::CoPtrC<Askwell::IFilter> filter(m_pFilter);
    const KelmarDef::DocKey key(m_strKey);
    const KelmarDoc::BlockKey blockKey(m_strBlockKey);
    int number = 0;
    bool exists = false;
    bool isExists = false;
    if (m_strTableName.IsEmpty()) {
        if (IsType(m_strInfoType, RC::DOCINFOTYPE_DOCUMENTCOUNT) && !m_strDocumentDefID.IsEmpty()) {
            number = service->GetDocumentCount(GetDocumentDef(m_strDocumentDefID), filter, right);
        } else if (IsType(m_strInfoType, RC::DOCINFOTYPE_DOCUMENTCOUNT)) {
            if (m_pKeyRange.IsNull() || m_pKeyRange->IsEmpty())
                Faulter::ThrowAssertException("!m_pKeyRange->IsEmpty()", kFile, __LINE__);
            number = service->GetDocumentCount(*m_pKeyRange, filter, right);
        } else if (IsType(m_strInfoType, RC::DOCINFOTYPE_DOCUMENTINDEX)) {
            number = service->GetDocumentIndex(GetDocumentDef(m_strDocumentDefID), key, blockKey, filter,
                                               m_strOrderBy, right);
        } else {
            if (!IsType(m_strInfoType, RC::DOCINFOTYPE_DOCUMENTEXISTS))
                Faulter::ThrowAssertException("m_strInfoType.CompareIC(DOCINFOTYPE_DOCUMENTEXISTS) == 0",
                                              kFile, __LINE__);
            const Holdwell::CoPtr<KelmarDoc::ILocalKeyService> keys =
                session->GetService<KelmarDoc::ILocalKeyService>();
            if (keys.IsNull())
                Faulter::ThrowAssertException("!pKeyService.IsEmpty()", kFile, __LINE__);
            isExists = true;
            exists = service->DocumentExists(GetDocumentDef(m_strDocumentDefID), key,
                                             keys->GetIgnoreKeySuffixes());
        }
    } else {
        if (IsType(m_strInfoType, RC::DOCINFOTYPE_DOCUMENTCOUNT))
            number = service->GetDocumentCount(m_strTableName, filter, right);
        else if (IsType(m_strInfoType, RC::DOCINFOTYPE_DOCUMENTINDEX))
            number = service->GetDocumentIndex(m_strTableName, key, blockKey, filter, m_strOrderBy, right);
        else if (IsType(m_strInfoType, RC::DOCINFOTYPE_DOCUMENTINDEXBYPARTIALCOMPARE))
            number = service->GetDocumentIndexByPartialCompareIC(m_strTableName, m_strColumn,
                                                                 m_strColumnPattern, filter, m_strOrderBy,
                                                                 right, m_strPrimaryKeyColumn, m_bBothSides);
        else
            Faulter::ThrowExceptionWithCode(kCodeBoundExceeded,
                                            "DocumentExists request is not valid with table specified.");
    }
    if (isExists)
        m_strResult = exists ? "true" : "false";
    else
        m_strResult.FromInt(number, 10);
}

void Response::DoWriteResponse(const TextWriteStreamPtr& stream)
{
    stream->WriteString("<DocumentInfo Value=\"");
    stream->WriteString(m_strResult);
    stream->WriteString("\"/>");
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const Private::BodyAttributes read(attributes);
    Response& response = InfoResponse_();
    if (IsName(qName, RC::XML_ELEM_W_DOCUMENT_INFO)) {
        read.OnlyThese(qName, {RC::XML_ATTR_W_TYPE, RC::XML_ATTR_W_DOCUMENT_DEF_ID, kTable,
                               RC::XML_ATTR_W_ACCESS_RIGHT, RC::XML_ATTR_W_KEY, RC::XML_ATTR_W_DOCKEY,
                               RC::XML_ATTR_W_BLOCKKEY, RC::XML_ATTR_W_COLUMN, RC::XML_ATTR_W_COLUMN_PATTERN,
                               kOrderBy, RC::XML_ATTR_W_PRIMARYKEYCOLUMN, RC::XML_ATTR_W_BOTH_SIDES});
        const String type = read.Required(qName, RC::XML_ATTR_W_TYPE);
        if (!IsType(type, RC::DOCINFOTYPE_DOCUMENTCOUNT) && !IsType(type, RC::DOCINFOTYPE_DOCUMENTEXISTS) &&
            !IsType(type, RC::DOCINFOTYPE_DOCUMENTINDEX) &&
            !IsType(type, RC::DOCINFOTYPE_DOCUMENTINDEXBYPARTIALCOMPARE))
            Markwell::ErrInvalidAttributeValue(qName, RC::XML_ATTR_W_TYPE, type);
        // One value under either name.
        String key = read.Get(RC::XML_ATTR_W_KEY);
        if (key.IsEmpty())
            key = read.Get(RC::XML_ATTR_W_DOCKEY);
        if (key.IsEmpty() &&
            (IsName(type, RC::DOCINFOTYPE_DOCUMENTEXISTS) || IsName(type, RC::DOCINFOTYPE_DOCUMENTINDEX)))
            Markwell::ErrAttributeMissing(qName, RC::XML_ATTR_W_KEY);
        const String column = read.Get(RC::XML_ATTR_W_COLUMN);
        if (column.IsEmpty() && IsName(type, RC::DOCINFOTYPE_DOCUMENTINDEXBYPARTIALCOMPARE))
            Markwell::ErrAttributeMissing(qName, RC::XML_ATTR_W_COLUMN);
        bool bothSides = false;
        if (read.Has(RC::XML_ATTR_W_BOTH_SIDES)) {
            const String text = read.Get(RC::XML_ATTR_W_BOTH_SIDES);
            if (!Private::ReadBool(text, bothSides))
                Markwell::ErrInvalidAttributeValue(qName, RC::XML_ATTR_W_BOTH_SIDES, text);
        }
        response.m_strInfoType = type;
        response.m_strDocumentDefID = read.Get(RC::XML_ATTR_W_DOCUMENT_DEF_ID);
        response.m_strTableName = read.Get(kTable);
        response.m_strKey = key;
        response.m_strBlockKey = read.Get(RC::XML_ATTR_W_BLOCKKEY);
        response.m_strColumn = column;
        response.m_strColumnPattern = read.Get(RC::XML_ATTR_W_COLUMN_PATTERN);
        response.m_strOrderBy = read.Get(kOrderBy);
        response.m_strPrimaryKeyColumn = read.Get(RC::XML_ATTR_W_PRIMARYKEYCOLUMN);
        response.m_AccessRight = KelmarDoc::DocumentQuery::StrToAccessRight(
            read.Get(RC::XML_ATTR_W_ACCESS_RIGHT), KelmarDoc::arAny);
        response.m_bBothSides = bothSides;
    } else if (IsName(qName, kKeyRange)) {
        const String minKey = read.Required(qName, kMinKey);
        const String maxKey = read.Required(qName, kMaxKey);
        const KelmarDoc::BlockKey low(minKey);
        const KelmarDoc::BlockKey high(maxKey);
        if (!(low.GetType() == high.GetType()) || high < low)
            Markwell::ErrInvalidAttributes(qName, kMinKey, kMaxKey);
        response.m_pKeyRange = Holdwell::RefPtr<KelmarDoc::KeyRange>(new KelmarDoc::KeyRange(low, high));
    } else if (IsName(qName, kFilter)) {
        response.m_strFilterSql = read.Get(kSQL);
        m_pFilter = Askwell::ParametrizedFilter::Create(response.m_strFilterSql);
        response.m_pFilter = Holdwell::CoPtr<Askwell::IFilter>(m_pFilter);
    } else if (IsName(qName, kParam)) {
        if (m_OpenElements.empty())
            Markwell::ErrInvalidRootElement(qName);
        const String type = read.Required(qName, RC::XML_ATTR_W_TYPE);
        Textura::StringT<char> narrowType;
        narrowType.CopyCP(65001, type.c_str(), type.Length());
        const Askwell::QueryParam param(read.Get(kName), narrowType, read.Get(kValue));
        if (IsName(m_OpenElements.back(), kFilter) && !m_pFilter.IsNull())
            m_pFilter->AddParam(param);
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    PushElement(qName);
}

} // namespace GetDocumentInfo
} // namespace Responses
} // namespace KelmarNetSrv
