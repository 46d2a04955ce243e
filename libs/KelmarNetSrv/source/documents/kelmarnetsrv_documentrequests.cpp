#include "documents/kelmarnetsrv_documentrequests.h"

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_response_changedocumentlockstate.h>
#include <kelmarnetsrv_response_changedocumentstatus.h>
#include <kelmarnetsrv_response_deletedocument.h>
#include <kelmarnetsrv_response_documentclient.h>
#include <kelmarnetsrv_response_getdocument.h>
#include <kelmarnetsrv_response_getdocumentaccessinfo.h>
#include <kelmarnetsrv_response_getdocumentclients.h>
#include <kelmarnetsrv_response_getdocumentcountex.h>
#include <kelmarnetsrv_response_getdocumentinfo.h>
#include <kelmarnetsrv_response_getdocumentstatus.h>
#include <kelmarnetsrv_response_getselectdocumentsfile.h>
#include <kelmarnetsrv_response_getsqldata.h>
#include <kelmarnetsrv_response_lookuparray.h>
#include <kelmarnetsrv_response_returnkeyranges.h>
#include <kelmarnetsrv_response_selectdocumentproxies.h>
#include <kelmarnetsrv_response_selectdocumentsphase1.h>
#include <kelmarnetsrv_response_selectdocumentsphase2.h>
#include <kelmarnetsrv_response_setdocumentlock.h>
#include <kelmarnetsrv_response_tableexists.h>
#include <kelmarnetsrv_response_translatedocumentanchor.h>
#include <kelmarnetsrv_response_uploaddocument.h>
#include <kelmarnetsrv_updatedocumentstasks.h>

#include <KelmarNetBase_RequestConstants.h>
#include <markwell_xmlhelpers.h>

#include <string_view>

namespace KelmarNetSrv {

namespace {

namespace RC = KelmarNet::RequestConstants;

// The request type the shared vocabulary does not name.
constexpr char16_t kUploadDocument[] = u"UploadDocument";

bool Is(const Textura::LightStringT<char16_t>& text, const Textura::LightStringT<char16_t>& name)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length())) ==
           std::u16string_view(name.c_str(), static_cast<std::size_t>(name.Length()));
}

void GetDocumentSetUp(XMLRequestReader& reader, const NetClientTokenPtr& token, const Vexbind::COMID& id)
{
    reader.BeginRead2<GetDocumentResponse, GetDocumentRequestReaderImpl>(id, token);
}

void DeleteDocumentSetUp(XMLRequestReader& reader, const NetClientTokenPtr& token, const Vexbind::COMID& id)
{
    reader.BeginRead2<Responses::DeleteDocument::Response, Responses::DeleteDocument::RequestReaderImpl>(
        id, token);
}

// The reader and the response of one request module of this folder.
template <class ResponseT, class ReaderT>
void ModuleSetUp(XMLRequestReader& reader, const NetClientTokenPtr& token, const Vexbind::COMID& id)
{
    reader.BeginRead2<ResponseT, ReaderT>(id, token);
}

} // namespace

void AddRequestRows_documents(RequestTable& table)
{
    table.Add(RC::REQUEST_W_GETDOCUMENT, &GetDocumentSetUp);
    table.Add(RC::REQUEST_W_DELETEDOCUMENT, &DeleteDocumentSetUp);
    namespace R = Responses;
    table.Add(
        RC::REQUEST_W_CHANGEDOCUMENTLOCKSTATE,
        &ModuleSetUp<R::ChangeDocumentLockState::Response, R::ChangeDocumentLockState::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_CHANGEDOCUMENTSTATUS,
              &ModuleSetUp<R::ChangeDocumentStatus::Response, R::ChangeDocumentStatus::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_GETDOCUMENTSTATUS,
              &ModuleSetUp<R::GetDocumentStatus::Response, R::GetDocumentStatus::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_GETDOCUMENTACCESSINFO,
              &ModuleSetUp<R::GetDocumentAccessInfo::Response, R::GetDocumentAccessInfo::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_GETDOCUMENTCLIENTS,
              &ModuleSetUp<R::GetDocumentClients::Response, R::GetDocumentClients::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_SETDOCUMENTLOCK,
              &ModuleSetUp<R::SetDocumentLock::Response, R::SetDocumentLock::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_REGISTERDOCUMENTCLIENT,
        &ModuleSetUp<R::RegisterDocumentClient::Response, R::RegisterDocumentClient::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_UNREGISTERDOCUMENTCLIENT,
        &ModuleSetUp<R::UnRegisterDocumentClient::Response, R::UnRegisterDocumentClient::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_FIELDVALUES,
              &ModuleSetUp<R::FieldValues::Response, R::FieldValues::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_LOOKUPARRAY,
              &ModuleSetUp<R::LookupArray::Response, R::LookupArray::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_GET_DOCUMENT_COUNT_EX,
              &ModuleSetUp<R::GetDocumentCountEx::Response, R::GetDocumentCountEx::RequestReaderImpl>);
    // The selections: proxies, the anchor, and the two phases with the result download.
    table.Add(RC::REQUEST_W_SELECTDOCUMENTPROXIES,
              &ModuleSetUp<R::SelectDocumentProxies::Response, R::SelectDocumentProxies::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_TRANSLATE_DOCUMENTANCHOR,
        &ModuleSetUp<R::TranslateDocumentAnchor::Response, R::TranslateDocumentAnchor::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_SELECTDOCUMENTSPHASE1,
              &ModuleSetUp<R::SelectDocumentsPhase1::Response, R::SelectDocumentsPhase1::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_GET_SELECT_DOCUMENTS_FILE,
        &ModuleSetUp<R::GetSelectDocumentsFile::Response, R::GetSelectDocumentsFile::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_SELECTDOCUMENTSPHASE2,
              &ModuleSetUp<R::SelectDocumentsPhase2::Response, R::SelectDocumentsPhase2::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_RETURNKEYRANGES,
              &ModuleSetUp<R::ReturnKeyRange::Response, R::ReturnKeyRange::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_GETDOCUMENTINFO,
              &ModuleSetUp<R::GetDocumentInfo::Response, R::GetDocumentInfo::RequestReaderImpl>);
    table.Add(kUploadDocument,
              &ModuleSetUp<R::UploadDocument::Response, R::UploadDocument::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_SQLDATA, &ModuleSetUp<SQLDataResponse, SQLDataRequestReaderImpl>);
    table.Add(RC::REQUEST_W_TABLE_EXISTS,
              &ModuleSetUp<R::TableExists::Response, R::TableExists::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_UPDATEDOCUMENTS,
              &ModuleSetUp<UpdateDocumentsResponse, UpdateDocumentsRequestReaderImpl>);
    table.Add(RC::REQUEST_W_UPDATESQLDESTS,
              &ModuleSetUp<UpdateSqlDestsResponse, UpdateSqlDestsRequestReaderImpl>);
}

KelmarDef::DocKey ReadDocumentKeyElement(const Markwell::XMLView& qName,
                                         const Markwell::XMLAttributesPtr& attributes,
                                         const Textura::LightStringT<char16_t>& element,
                                         const Textura::LightStringT<char16_t>& keyAttribute)
{
    if (!Is(qName, element))
        Markwell::ErrUnrecognizedElement(qName);
    Markwell::XMLView text;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Is(name, keyAttribute))
            text = value;
        else
            Markwell::ErrUnrecognizedAttribute(element, name);
    }
    if (text.IsEmpty())
        Markwell::ErrAttributeMissing(element, keyAttribute);
    KelmarDef::DocKey key(text);
    if (key.IsEmpty())
        Markwell::ErrAttributeMissing(element, keyAttribute);
    return key;
}

} // namespace KelmarNetSrv
