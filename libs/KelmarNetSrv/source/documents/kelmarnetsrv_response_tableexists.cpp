#include "documents/kelmarnetsrv_bodyattributes.h"
#include "requests/kelmarnetsrv_names.h"

#include <kelmarnetsrv_response_tableexists.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardb_databaseservice.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace TableExists {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_tableexists";

namespace RC = KelmarNet::RequestConstants::TableExists;
namespace AC = KelmarNet::ResponseConstants::TableExists;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    if (GetClientToken().IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    m_bResult = session->GetDatabaseService_()->TableExists(m_TableName);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_RESULT);
    writer.WriteAttribute(AC::XML_ATTR_W_VALUE, m_bResult ? u"true" : u"false");
    writer.EndWriteElement(AC::XML_ELEM_W_RESULT);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!Private::IsName(qName, RC::XML_ELEM_W_TABLE_EXISTS))
        Markwell::ErrUnrecognizedElement(qName);
    const Private::BodyAttributes read(attributes);
    read.OnlyThese(qName, {RC::XML_ATTR_W_TABLE_NAME});
    static_cast<Response&>(*m_pResponse).SetTableName(read.Required(qName, RC::XML_ATTR_W_TABLE_NAME));
    PushElement(qName);
}

} // namespace TableExists
} // namespace Responses
} // namespace KelmarNetSrv
