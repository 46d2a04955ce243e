#include <kelmarnetcli_netdocument.h>
#include <kelmarnetcli_nethistoryblob.h>
#include <kelmarnetcli_nethistoryblobtable.h>
#include <kelmarnetcli_request_gethistoryblobbytes.h>
#include <kelmarnetcli_sessionbase.h>

#include <kelmardoc_document.h>
#include <kelmardoc_xmldocreader.h>

#include <Faulter_Errors.h>
#include <Squeezel_Compressor.h>

namespace KelmarNetCli {
namespace {

constexpr const char* kSource = "source\\kelmarnetcli_nethistoryblob";

bool TableIsThreadSafe(const NetHistoryBlobTable* table)
{
    if (!table)
        Faulter::ThrowAssertException("m_pTable != NULL", kSource, __LINE__);
    return table->IsThreadSafe();
}

} // namespace

NetHistoryBlob::NetHistoryBlob(NetHistoryBlobTable* table)
    : Loomer::MTRefObject(TableIsThreadSafe(table)), m_pTable(table->Self())
{}

NetHistoryBlob::~NetHistoryBlob() = default;

bool NetHistoryBlob::IsEmpty() const
{
    return m_ID.IsEmpty() && m_DocKey.IsEmpty() && m_strTitle.IsEmpty() && m_CreatorID.Get().IsEmpty() &&
           m_ChangerID.Get().IsEmpty() && m_OwnerID.Get().IsEmpty() && m_UserID.Get().IsEmpty() &&
           m_strUserName.IsEmpty() && m_CreationDate.IsEmpty() && m_ChangeDate.IsEmpty() &&
           m_Date.IsEmpty() && m_nBlobLength == 0;
}

Holdwell::AutoPtr<NetHistoryBlobTable> NetHistoryBlob::GetHistoryBlobTable() const
{
    return m_pTable;
}

KelmarDoc::PersistentDocumentPtr NetHistoryBlob::GetDocument() const
{
    return KelmarDoc::PersistentDocumentPtr(GetNetDocument());
}

Holdwell::AutoPtr<NetDocument> NetHistoryBlob::GetNetDocument() const
{
    // A document of another class raises the smart pointer's invalid-cast error; an
    // error of the rebuild releases the new document.
    const Holdwell::AutoPtr<NetDocument> document(
        static_cast<const NetHistoryBlobTable&>(*m_pTable).GetSession()->CreateDocument());
    document->SetMayAddToDocumentPool(false);
    document->SetIsNew(false);
    GetNetDocument(document);
    return document;
}

void NetHistoryBlob::GetNetDocument(const Holdwell::AutoPtr<NetDocument>& document) const
{
    vosk::ArrayT<unsigned char> bytes;
    const Holdwell::AutoPtrC<NetConnection> connection = GetConnection();
    const Holdwell::AutoPtr<Requests::GetHistoryBlobBytes::Request> request(
        new Holdwell::AutoObject<Requests::GetHistoryBlobBytes::Request, Holdwell::RefObject>(
            connection.Get(), NetHistoryBlobTablePtrC(m_pTable), m_ID, bytes));
    request->Execute(true);
    if (!request->GetResult())
        Faulter::ThrowException(u"Cannot find document history record with ID=%s", m_ID.GetString().SQuote());
    // Stored content in the compressed form is replaced by its inflated bytes; plain
    // content, and content that would inflate past the document layer's limit of
    // document XML, fails to inflate and is read as it came.
    Squeezel::Compressor().Decompress(bytes, KelmarDoc::kMaxDocumentXMLBytes);
    const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader(new KelmarDoc::XMLDocReader(IsThreadSafe()));
    reader->SetWorkWithPoolAllowed(false);
    document->ReadFromXMLBlob(reader, bytes, GetDefinitionSet(), m_BlobEncoding, {});
    document->SetCreationDate(m_CreationDate);
    document->SetCreatorID(m_CreatorID);
    document->SetChangeDate(m_ChangeDate);
    document->SetChangerID(m_ChangerID);
    // The snapshot's owner is the owner it had, not a change of owner.
    document->SetOwnerID(m_OwnerID, false);
    document->SetDocumentStatus(m_Status);
    document->SetIsNew(false);
}

Holdwell::AutoPtrC<SessionBase> NetHistoryBlob::GetSession() const
{
    return static_cast<const NetHistoryBlobTable&>(*m_pTable).GetSession();
}

Holdwell::AutoPtrC<NetConnection> NetHistoryBlob::GetConnection() const
{
    return static_cast<const NetHistoryBlobTable&>(*m_pTable).GetConnection();
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> NetHistoryBlob::GetDefinitionSet() const
{
    return m_pTable->GetDefinitionSet();
}

} // namespace KelmarNetCli
