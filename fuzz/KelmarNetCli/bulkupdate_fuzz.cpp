// Any bytes as the body of the server's answer to a bulk update, read by the reader
// of "UpdateDocuments" or of "UpdateSqlDests" (the first byte's bit 0) in either
// encoding (bit 1): every outcome is a result or an error of the system's family, and
// an answer read names its task.
#include "responsebody.h"

#include <Faulter_Exceptions.h>
#include <Holdwell_RefObject.h>
#include <kelmardoc_documentupdater.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_request_updatedocuments.h>
#include <kelmarnetcli_request_updatesqldests.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

namespace R = KelmarNetCli::Requests;
template <class T>
using Object = Holdwell::AutoObject<T, Holdwell::RefObject>;

// An updater of one item, as the service sends it.
Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase> Updater()
{
    const Holdwell::AutoPtr<KelmarDoc::UpdateDocumentSpec> spec(
        new KelmarDoc::UpdateDocumentSpec(Textura::StringT<char16_t>(u"SELECT DOCKEY FROM T")));
    const KelmarDoc::UpdateDocumentSpecItemPtr item(new KelmarDoc::UpdateDocumentSpecItem);
    item->AddTargetFieldData(u"A", u"'x'", KelmarDoc::FieldAssociation::pfRootBlock);
    spec->Add(item);
    return Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase>(new KelmarDoc::DocumentUpdater(spec));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<KelmarNetCliFuzz::ResponseBody> input =
        KelmarNetCliFuzz::ResponseBody::Of(data, size, 2);
    if (!input)
        return 0;
    const auto& [body, length, encoding] = *input;
    const KelmarNetCli::NetConnectionPtr& connection = KelmarNetCliFuzz::Connection();
    const Vexbind::COMID& id = KelmarNetCliFuzz::SeedRequestID();
    try {
        if (data[0] & 1) {
            Object<R::UpdateSqlDests::Request> dests(connection.Get(), Textura::StringT<char16_t>(u"DOC"));
            dests.SetRequestID(id);
            if (dests.DoReadResponse(body, length, encoding) && dests.GetTaskID().IsEmpty())
                std::abort();
        } else {
            Object<R::UpdateDocuments::Request> update(connection.Get(), Updater(),
                                                       Textura::StringT<char16_t>(u"DOC"));
            update.SetRequestID(id);
            if (update.DoReadResponse(body, length, encoding) && update.GetTaskID().IsEmpty())
                std::abort();
        }
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}
