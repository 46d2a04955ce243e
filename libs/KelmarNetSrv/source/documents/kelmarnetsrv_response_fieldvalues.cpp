#include "documents/kelmarnetsrv_clientchecks.h"
#include "documents/kelmarnetsrv_queryparams.h"
#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_response_fieldvalues.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardb_queryservice.h>

#include <Askwell_XMLConstants.h>
#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <Textura_NumberText.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_fieldvalues";

using String = Textura::StringT<char16_t>;
namespace RC = KelmarNet::RequestConstants;
namespace FC = KelmarNet::RequestConstants::FieldValues;
namespace LC = KelmarNet::RequestConstants::LookupArray;
namespace AC = KelmarNet::ResponseConstants::FieldValues;
namespace XC = Askwell::XMLConstants;

String Text(const Markwell::XMLView& view)
{
    return String(view.c_str(), view.Length());
}

// The number the text begins with, decimal or in the radix its prefix names (the
// network client writes the language in hexadecimal, "0x409"); 0 for a text that is
// none.
unsigned long ReadLanguage(const Markwell::XMLView& text)
{
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    long long value = 0;
    if (!it._GetInt(value, 0))
        return 0;
    return static_cast<unsigned long>(static_cast<std::uint32_t>(value));
}

} // namespace

// ---- what both kinds share -------------------------------------------------------------

FieldQueryResponseBase::FieldQueryResponseBase(Server* server, NetClientTokenPtr token)
    : AuthenticResponse(server, token)
{}

FieldQueryResponseBase::~FieldQueryResponseBase() = default;

KelmarDef::FieldDef::PtrC
FieldQueryResponseBase::PrepareQuery_(const Textura::LightStringT<char16_t>& requestType)
{
    KelmarDef::FieldDef::PtrC fieldDef;
    if (!GetDefinitionSet()->FindFieldDef(m_FieldDefPath, fieldDef) || fieldDef.IsNull())
        Faulter::ThrowException(u"Cannot find field definition by path %s.", String(m_FieldDefPath).SQuote());
    if (GetClientToken().IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    // The statement is the condition of the list's query: client SQL, refused unless
    // the server takes SQL from clients, and then only as a plain condition.
    if (m_pQuery)
        CheckClientSqlCondition(*GetServer(), m_pQuery->GetRawCommandText(), requestType);
    return fieldDef;
}

void FieldQueryResponseBase::WriteList_(Markwell::XMLWriteStream& writer,
                                        const Textura::LightStringT<char16_t>& element,
                                        const StringArray& list)
{
    if (list.IsEmpty())
        return;
    writer.BeginWriteElement(element);
    for (int i = 0; i < list.Count(); ++i) {
        writer.BeginWriteElement(AC::XML_ELEM_W_ROW);
        writer.WriteAttribute(AC::XML_ATTR_W_VALUE, list[i]);
        writer.EndWriteElement(AC::XML_ELEM_W_ROW);
    }
    writer.EndWriteElement(element);
}

FieldQueryReaderImplBase::FieldQueryReaderImplBase(XMLRequestReader* reader,
                                                   Holdwell::AutoPtr<Response> response, bool foreignKey)
    : RequestReaderImplBase(reader, response), m_bForeignKey(foreignKey)
{}

void FieldQueryReaderImplBase::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                              const Markwell::XMLView& qName,
                                              Markwell::XMLAttributesPtr attributes)
{
    FieldQueryResponseBase& response = static_cast<FieldQueryResponseBase&>(*m_pResponse);
    const int count = attributes ? attributes->Count() : 0;
    Holdwell::CoPtr<Askwell::SQLQuery> query;
    if (Private::IsName(qName, FC::XML_ELEM_W_FIELD)) {
        if (!m_OpenElements.empty())
            Markwell::ErrMustBeRootElement(FC::XML_ELEM_W_FIELD);
        Markwell::XMLView path;
        Markwell::XMLView lcid;
        Markwell::XMLView foreignKey;
        for (int i = 0; i < count; ++i) {
            Markwell::XMLView name;
            Markwell::XMLView value;
            attributes->Get(i, name, value);
            if (Private::IsName(name, FC::XML_ATTR_W_FIELDDEF_PATH))
                path = value;
            else if (Private::IsName(name, FC::XML_ATTR_W_LCID))
                lcid = value;
            else if (m_bForeignKey && Private::IsName(name, LC::XML_ATTR_W_FOREIGN_KEY))
                foreignKey = value;
        }
        if (path.IsEmpty())
            Markwell::ErrAttributeMissing(FC::XML_ELEM_W_FIELD, FC::XML_ATTR_W_FIELDDEF_PATH);
        if (lcid.IsEmpty())
            Markwell::ErrAttributeMissing(FC::XML_ELEM_W_FIELD, FC::XML_ATTR_W_LCID);
        response.SetFieldDefPath(Text(path));
        response.SetLanguage(ReadLanguage(lcid));
        response.SetForeignKey(Text(foreignKey));
        response.SetQuery({});
    } else if (Private::IsName(qName, XC::XML_ELEM_W_QUERY)) {
        // Its "Type" is read and not used.
        if (m_OpenElements.empty())
            Markwell::ErrInvalidRootElement(XC::XML_ELEM_W_QUERY);
    } else if (Private::IsName(qName, XC::XML_ELEM_W_SQL)) {
        if (m_OpenElements.empty())
            Markwell::ErrInvalidRootElement(XC::XML_ELEM_W_SQL);
        Markwell::XMLView statement;
        for (int i = 0; i < count; ++i) {
            Markwell::XMLView name;
            Markwell::XMLView value;
            attributes->Get(i, name, value);
            if (Private::IsName(name, XC::XML_ATTR_W_STATEMENT))
                statement = value;
        }
        if (statement.IsEmpty())
            Markwell::ErrAttributeMissing(XC::XML_ELEM_W_SQL, XC::XML_ATTR_W_STATEMENT);
        query = Askwell::SQLQuery::Create(Text(statement));
    } else if (Private::IsName(qName, XC::XML_ELEM_W_PARAM)) {
        if (m_OpenElements.empty())
            Markwell::ErrInvalidRootElement(XC::XML_ELEM_W_PARAM);
        const Askwell::QueryParam param = ReadQueryParamElement(attributes);
        if (!m_OpenQueries.empty() && m_OpenQueries.back())
            m_OpenQueries.back()->AddParam(param);
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_OpenQueries.push_back(query);
    PushElement(qName);
}

void FieldQueryReaderImplBase::DoEndElement(const Markwell::XMLView& namespaceURI,
                                            const Markwell::XMLView& localName,
                                            const Markwell::XMLView& qName)
{
    if (!m_OpenElements.empty() && !Private::IsName(qName, m_OpenElements.back()))
        Markwell::ErrElementNotClosed(m_OpenElements.back());
    // The query is complete with all its parameters at its own end tag.
    if (!m_OpenQueries.empty() && m_OpenQueries.back())
        static_cast<FieldQueryResponseBase&>(*m_pResponse)
            .SetQuery(Holdwell::CoPtrC<Askwell::IQuery>(m_OpenQueries.back()));
    RequestReaderImplBase::DoEndElement(namespaceURI, localName, qName);
    m_OpenQueries.pop_back();
}

// ---- FieldValues ------------------------------------------------------------------------

namespace FieldValues {

Response::Response(Server* server, NetClientTokenPtr token) : FieldQueryResponseBase(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const KelmarDef::FieldDef::PtrC fieldDef = PrepareQuery_(RC::REQUEST_W_FIELDVALUES);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::AutoPtr<KelmarDB::DBQueryService> queries = session->GetQueryService_();
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    m_bResult = queries->GetFieldValues(fieldDef, m_LCID, m_Values, m_DefaultValues, m_PrimaryKeys, m_pQuery);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_DATA);
    writer.WriteAttribute(AC::XML_ATTR_W_RESULT, m_bResult);
    if (m_bResult) {
        WriteList_(writer, AC::XML_ELEM_W_VALUES, m_Values);
        WriteList_(writer, AC::XML_ELEM_W_DEFAULT_VALUES, m_DefaultValues);
        WriteList_(writer, AC::XML_ELEM_W_PRIMARY_KEYS, m_PrimaryKeys);
    }
    writer.EndWriteElement(AC::XML_ELEM_W_DATA);
}

} // namespace FieldValues
} // namespace Responses
} // namespace KelmarNetSrv
