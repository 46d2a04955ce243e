#include "documents/kelmarnetsrv_bodyattributes.h"
#include "requests/kelmarnetsrv_names.h"

#include <kelmarnetsrv_response_uploaddocument.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardb_dbdocument.h>
#include <kelmardb_dbdocumentservicebase.h>

#include <kelmardoc_documentservice.h>
#include <kelmardoc_keyservice.h>
#include <kelmardoc_xmldocreader.h>

#include <Chronel_DateTime.h>
#include <Faulter_Errors.h>
#include <Squeezel_Compressor.h>
#include <Tablora_ConnectionPool.h>
#include <ZEPT_TextUtils.h>
#include <markwell_xmlhelpers.h>

#include <cstdint>

namespace KelmarNetSrv {
namespace Responses {
namespace UploadDocument {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_uploaddocument";

using String = Textura::StringT<char16_t>;

constexpr char16_t kUploadDocument[] = u"UploadDocument";
constexpr char16_t kDocKey[] = u"DocKey";
constexpr char16_t kBlob[] = u"Blob";

[[noreturn]] void ErrNotInKeyRange(const KelmarDef::DocKey& key)
{
    Faulter::ThrowException(
        u"Could not upload document %s to the server since it does not belong to allowed key range",
        String(key.GetText()).SQuote());
}

String Decimal(int value)
{
    String text;
    text.FromInt(value);
    return text;
}

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = GetClientToken();
    if (token.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = GetDefinitionSet();
    const Holdwell::AutoPtr<KelmarDB::DBDocumentServiceBase> service = session->GetDocumentService_();
    const Holdwell::CoPtr<KelmarDoc::ILocalKeyService> keys =
        session->GetService<KelmarDoc::ILocalKeyService>();
    if (keys.IsNull())
        Faulter::ThrowAssertException("!pKeyService.IsEmpty()", kFile, __LINE__);

    const KelmarDoc::BlockKey rootKey = KelmarDef::DocKeyToRootBlockKey(m_DocKey, definitions);
    KelmarDoc::UserKeyRangePtrArray ranges;
    bool inRange = false;
    if (keys->FindUserKeyRanges(token->GetUserID(), rootKey.GetType(), ranges, false))
        for (int i = 0; i < ranges.Count() && !inRange; ++i)
            inRange = !ranges[i].IsNull() && ranges[i]->Contains(rootKey);
    if (!inRange)
        ErrNotInKeyRange(m_DocKey);

    const KelmarDoc::PersistentDocumentPtr document = service->CreateDocument();
    document->SetMayAddToDocumentPool(false);
    const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader = service->CreateXMLDocReader();
    reader->SetWorkWithPoolAllowed(false);
    reader->ReadSingleDocumentFromByteArray(m_DocumentData.c_str(), m_DocumentData.Length(), definitions,
                                            document, Markwell::XMLUTF8);
    if (!(document->GetKey() == m_DocKey))
        ErrNotInKeyRange(document->GetKey());

    const KelmarDB::DBDocumentPtr stored(document);
    stored->SetIsNew(!service->DocumentExists(document->GetDocumentDef(), document->GetKey(), false));
    document->SetDirtyState();
    KelmarDoc::DocumentLockInfo lock(token->GetUserID(), KelmarDoc::lsNoReadWrite);
    lock.SetCreationDate(Chronel::DateTime::Now());
    service->SaveDocument_(document, Markwell::DefaultXMLEncoding, lock);
}

void Response::DoWriteResponse(const TextWriteStreamPtr&) {}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!Private::IsName(qName, kUploadDocument) || !m_OpenElements.empty())
        Markwell::ErrMustBeRootElement(qName);
    PushElement(qName);
    const Private::BodyAttributes read(attributes);
    read.OnlyThese(qName, {kDocKey, kBlob});
    const String keyText = read.Required(qName, kDocKey);
    const String blob = read.Required(qName, kBlob);
    Response& response = static_cast<Response&>(*m_pResponse);
    response.SetDocKey(KelmarDef::DocKey(keyText));
    Textura::StringT<char>& data = response.GetDocumentData();
    ZEPT::DecodeHex(blob, data);
    // Inflating stops at the server's bound, so that a small request cannot claim
    // memory without end.
    const int limit = GetServer()->GetServerLimits().MaxUploadedDocumentSize;
    const Squeezel::Compressor compressor;
    if (!compressor.Decompress(data, static_cast<std::uint64_t>(limit))) {
        data = Textura::StringT<char>();
        Faulter::ThrowException(
            u"Attribute %s of element %s is not a compressed document of at most %s bytes.",
            String(kBlob).SQuote(), String(kUploadDocument).SQuote(), Decimal(limit));
    }
}

} // namespace UploadDocument
} // namespace Responses
} // namespace KelmarNetSrv
