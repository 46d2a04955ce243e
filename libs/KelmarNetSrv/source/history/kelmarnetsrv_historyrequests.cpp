#include "history/kelmarnetsrv_historyrequests.h"
#include "documents/kelmarnetsrv_clientchecks.h"
#include "history/kelmarnetsrv_response_clearhistory.h"
#include "history/kelmarnetsrv_response_clearhistorybeforedate.h"
#include "history/kelmarnetsrv_response_findhistoryblobbyid.h"
#include "history/kelmarnetsrv_response_getdocumenthistorycount.h"
#include "history/kelmarnetsrv_response_gethistoryblob.h"
#include "history/kelmarnetsrv_response_gethistoryblobbytes.h"
#include "history/kelmarnetsrv_response_gethistoryblobs.h"
#include "history/kelmarnetsrv_response_gethistoryinfos.h"
#include "requests/kelmarnetsrv_names.h"
#include "requests/kelmarnetsrv_resources.h"

#include <kelmarnetsrv_serversession.h>

#include <kelmardb_dbhistoryservice.h>

#include <kelmardoc_documentservice.h>
#include <kelmardoc_enums.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Textura_NumberText.h>
#include <markwell_xmlencoding.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetSrv {

namespace {

namespace RC = KelmarNet::RequestConstants;

template <class ResponseT, class ReaderT>
void ModuleSetUp(XMLRequestReader& reader, const NetClientTokenPtr& token, const Vexbind::COMID& id)
{
    reader.BeginRead2<ResponseT, ReaderT>(id, token);
}

} // namespace

void AddRequestRows_history(RequestTable& table)
{
    namespace R = Responses;
    table.Add(
        RC::REQUEST_W_GET_HISTORY_COUNT,
        &ModuleSetUp<R::GetDocumentHistoryCount::Response, R::GetDocumentHistoryCount::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_GET_HISTORY_BLOB,
              &ModuleSetUp<R::GetHistoryBlob::Response, R::GetHistoryBlob::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_GET_HISTORY_BLOB_BYTES,
              &ModuleSetUp<R::GetHistoryBlobBytes::Response, R::GetHistoryBlobBytes::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_GET_HISTORY_BLOBS,
              &ModuleSetUp<R::GetHistoryBlobs::Response, R::GetHistoryBlobs::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_GET_HISTORY_INFOS,
              &ModuleSetUp<R::GetHistoryInfos::Response, R::GetHistoryInfos::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_CLEAR_HISTORY,
              &ModuleSetUp<R::ClearHistory::Response, R::ClearHistory::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_CLEAR_HISTORY_BEFORE_DATE,
        &ModuleSetUp<R::ClearHistoryBeforeDate::Response, R::ClearHistoryBeforeDate::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_FIND_HISTORY_BLOB_BY_ID,
              &ModuleSetUp<R::FindHistoryBlobByID::Response, R::FindHistoryBlobByID::RequestReaderImpl>);
}

namespace HistoryRequests {

void ReadBodyElement(const Markwell::XMLView& qName, const Markwell::XMLAttributesPtr& attributes,
                     const LightString& element, bool mustBeRoot, bool nested,
                     std::initializer_list<KnownAttribute> known, int required)
{
    if (!Private::IsName(qName, element))
        Markwell::ErrUnrecognizedElement(qName);
    if (mustBeRoot && nested)
        Markwell::ErrMustBeRootElement(element);
    for (const KnownAttribute& attribute : known)
        *attribute.value = Markwell::XMLView();
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        const KnownAttribute* found = nullptr;
        for (const KnownAttribute& attribute : known)
            if (Private::IsName(name, attribute.name))
                found = &attribute;
        if (!found)
            Markwell::ErrUnrecognizedAttribute(element, name);
        *found->value = value;
    }
    int checked = 0;
    for (const KnownAttribute& attribute : known) {
        if (checked++ == required)
            break;
        if (attribute.value->IsEmpty())
            Markwell::ErrAttributeMissing(element, attribute.name);
    }
}

Chronel::DateTime ReadDate(const LightString& element, const LightString& attribute,
                           const Markwell::XMLView& text, unsigned long language)
{
    Chronel::DateTime date;
    if (date.FromString(text, Chronel::DateTime(), language) != 0)
        Markwell::ErrInvalidAttributeValue(element, attribute, text);
    return date;
}

bool ReadReverseOrder(const LightString& element, const LightString& attribute, const Markwell::XMLView& text)
{
    bool value = false;
    if (!text.IsEmpty() && !Textura::StringIteratorT<char16_t>(text.c_str(), text.Length()).GetBool(value))
        Markwell::ErrInvalidAttributeValue(element, attribute, text);
    return value;
}

void CheckAdministrator(const NetClientToken& client, const LightString& requestType)
{
    if (!client.IsAdmin())
        Faulter::ThrowExceptionWithCode(
            KelmarNet::ERROR_CODE_ACCESS_DENIED,
            Private::LoadStringW(Private::IDS_REQUEST_NEEDS_ADMIN, "IDS_REQUEST_NEEDS_ADMIN").c_str(),
            Textura::StringT<char16_t>(requestType).SQuote());
}

void CheckCanReadHistory(ServerSession& session, const NetClientToken& client, const KelmarDef::DocKey& key)
{
    CheckClientDocumentRight(session, session.GetHistoryService_()->GetDocumentDefFromKey(key), key,
                             client.GetUserID(), false);
}

void WriteBlob(Markwell::XMLWriteStream& writer, const KelmarDoc::HistoryBlob& blob, bool keyForm,
               unsigned long language)
{
    namespace AC = KelmarNet::ResponseConstants::GetHistoryBlobs;
    writer.BeginWriteElement(AC::XML_ELEM_W_BLOB);
    if (keyForm)
        writer.WriteAttribute(KelmarNet::ResponseConstants::FindHistoryBlobByID::XML_ATTR_W_DOCKEY,
                              blob.GetDocKey().GetText());
    else
        writer.WriteAttribute(AC::XML_ATTR_W_ID, blob.GetID().GetString());
    writer.WriteAttribute(AC::XML_ATTR_W_DOCUMENT_TITLE, blob.GetDocumentTitle());
    writer.WriteAttribute(AC::XML_ATTR_W_CRDATE, blob.GetCreationDate().ToStringW(language));
    writer.WriteAttribute(AC::XML_ATTR_W_CREATOR_ID, blob.GetCreatorID().Get());
    writer.WriteAttribute(AC::XML_ATTR_W_CHDATE, blob.GetChangeDate().ToStringW(language));
    writer.WriteAttribute(AC::XML_ATTR_W_CHANGER_ID, blob.GetChangerID().Get());
    writer.WriteAttribute(AC::XML_ATTR_W_OWNER_ID, blob.GetOwnerID().Get());
    writer.WriteAttribute(
        AC::XML_ATTR_W_BLOB_ENCODING,
        Markwell::EnumToStringW(static_cast<Markwell::XMLEncoding>(blob.GetBlobEncoding())));
    writer.WriteAttribute(AC::XML_ATTR_W_BLOB_LENGTH, blob.GetBlobLength());
    writer.WriteAttribute(AC::XML_ATTR_W_DATE, blob.GetDate().ToStringW(language));
    writer.WriteAttribute(AC::XML_ATTR_W_USER_ID, blob.GetUserID().Get());
    writer.WriteAttribute(AC::XML_ATTR_W_USER_NAME, blob.GetUserName());
    writer.WriteAttribute(AC::XML_ATTR_W_DOCUMENT_STATUS, KelmarDoc::EnumToStringW(blob.GetDocumentStatus()));
    writer.EndWriteElement(AC::XML_ELEM_W_BLOB);
}

} // namespace HistoryRequests
} // namespace KelmarNetSrv
