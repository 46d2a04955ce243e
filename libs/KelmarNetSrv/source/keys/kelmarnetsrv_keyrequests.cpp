#include "keys/kelmarnetsrv_keyrequests.h"

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_response_getdocumentkey.h>
#include <kelmarnetsrv_response_getkeyrange.h>
#include <kelmarnetsrv_response_mergeuserkeyranges.h>

#include <KelmarNetBase_RequestConstants.h>

namespace KelmarNetSrv {

namespace {

template <class ResponseT, class ReaderT>
void ModuleSetUp(XMLRequestReader& reader, const NetClientTokenPtr& token, const Vexbind::COMID& id)
{
    reader.BeginRead2<ResponseT, ReaderT>(id, token);
}

constexpr char16_t kMergeUserKeyRanges[] = u"MergeUserKeyRanges";

} // namespace

void AddRequestRows_keys(RequestTable& table)
{
    namespace RC = KelmarNet::RequestConstants;
    namespace R = Responses;
    table.Add(RC::REQUEST_W_GET_DOCUMENT_MAX_KEY,
              &ModuleSetUp<R::GetDocumentKey::ResponseMax, R::GetDocumentKey::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_GET_DOCUMENT_MIN_KEY,
              &ModuleSetUp<R::GetDocumentKey::ResponseMin, R::GetDocumentKey::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_GETKEYRANGE,
              &ModuleSetUp<R::GetKeyRange::Response, R::GetKeyRange::RequestReaderImpl>);
    table.Add(kMergeUserKeyRanges,
              &ModuleSetUp<R::MergeUserKeyRanges::Response, R::MergeUserKeyRanges::RequestReaderImpl>);
}

} // namespace KelmarNetSrv
