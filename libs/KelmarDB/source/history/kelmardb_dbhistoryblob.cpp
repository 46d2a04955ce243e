#include <kelmardb_dbhistoryblob.h>
#include <kelmardb_dbhistoryblobtable.h>
#include <kelmardb_sessionbase.h>

#include <kelmardoc_xmldocreader.h>

#include <Faulter_Errors.h>
#include <Squeezel_Compressor.h>
#include <markwell_xmlencoding.h>

namespace KelmarDB {
namespace {

constexpr const char* kFile = "source\\kelmardb_dbhistoryblob";

bool TableIsThreadSafe(const DBHistoryBlobTable* table)
{
    if (!table)
        Faulter::ThrowAssertException("m_pTable != NULL", kFile, __LINE__);
    return table->IsThreadSafe();
}

} // namespace

DBHistoryBlob::DBHistoryBlob(DBHistoryBlobTable* table)
    : Loomer::MTRefObject(TableIsThreadSafe(table)), m_pTable(table)
{}

DBHistoryBlob::~DBHistoryBlob() = default;

bool DBHistoryBlob::IsEmpty() const
{
    return m_ID.IsEmpty() && m_CreationDate.IsEmpty() && m_CreatorID.Get().IsEmpty() &&
           m_ChangeDate.IsEmpty() && m_ChangerID.Get().IsEmpty() && m_OwnerID.Get().IsEmpty() &&
           m_DocKey.IsEmpty() && m_strTitle.IsEmpty() && m_SnapshotDate.IsEmpty() &&
           m_UserID.Get().IsEmpty() && m_strUserName.IsEmpty() && m_nBlobLength == 0;
}

void DBHistoryBlob::Empty()
{
    m_ID = Vexbind::COMID();
    m_CreationDate.Empty();
    m_ChangeDate.Empty();
    m_CreatorID = KelmarUser::UserID();
    m_ChangerID = KelmarUser::UserID();
    m_OwnerID = KelmarUser::UserID();
    m_DocKey = KelmarDef::DocKey();
    m_strTitle.Empty();
    m_nBlobLength = 0;
    m_SnapshotDate.Empty();
    m_UserID = KelmarUser::UserID();
    m_strUserName.Empty();
    m_Status = KelmarDoc::dsNew;
}

void DBHistoryBlob::GetBytes(vosk::ArrayT<unsigned char>& bytes) const
{
    if (!m_pTable->GetHistoryBlobBytes(m_ID, bytes))
        Faulter::ThrowException(u"Cannot find document history record with ID=%s", m_ID.GetString().SQuote());
}

Holdwell::AutoPtr<DBDocument> DBHistoryBlob::GetDBDocument() const
{
    // A document of another class raises the smart pointer's invalid-cast error; an
    // error of the rebuild releases the new document.
    const Holdwell::AutoPtr<DBDocument> document(GetSession()->CreateDocument());
    document->SetMayAddToDocumentPool(false);
    document->SetIsNew(false);
    GetDBDocument(document);
    return document;
}

void DBHistoryBlob::GetDBDocument(const Holdwell::AutoPtr<DBDocument>& document) const
{
    vosk::ArrayT<unsigned char> bytes;
    GetBytes(bytes);
    // Content in the compressed form is replaced by its inflated bytes; plain
    // content, and content that would inflate past the document layer's limit of
    // document XML, fails to inflate and is read as it stands.
    Squeezel::Compressor().Decompress(bytes, KelmarDoc::kMaxDocumentXMLBytes);
    const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader(new KelmarDoc::XMLDocReader(IsThreadSafe()));
    reader->SetWorkWithPoolAllowed(false);
    document->ReadFromXMLBlob(reader, bytes, GetDefinitionSet(),
                              static_cast<Markwell::XMLEncoding>(m_nBlobEncoding), {});
    document->SetCreationDate(m_CreationDate);
    document->SetCreatorID(m_CreatorID);
    document->SetChangeDate(m_ChangeDate);
    document->SetChangerID(m_ChangerID);
    // The snapshot's owner is the owner it had, not a change of owner.
    document->SetOwnerID(m_OwnerID, false);
    document->SetDocumentStatus(m_Status);
    document->SetIsNew(false);
}

Holdwell::AutoPtr<KelmarDoc::PersistentDocument> DBHistoryBlob::GetDocument() const
{
    return Holdwell::AutoPtr<KelmarDoc::PersistentDocument>(GetDBDocument());
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> DBHistoryBlob::GetDefinitionSet() const
{
    return m_pTable->GetDefinitionSet();
}

Holdwell::AutoPtr<DBHistoryBlobTable> DBHistoryBlob::GetHistoryBlobTable()
{
    return m_pTable->Self();
}

Holdwell::AutoPtrC<DBHistoryBlobTable> DBHistoryBlob::GetHistoryBlobTable() const
{
    return Holdwell::AutoPtrC<DBHistoryBlobTable>(m_pTable->Self());
}

Holdwell::AutoPtr<DBSessionBase> DBHistoryBlob::GetSession()
{
    return m_pTable->GetSession();
}

Holdwell::AutoPtrC<DBSessionBase> DBHistoryBlob::GetSession() const
{
    return static_cast<const DBHistoryBlobTable&>(*m_pTable).GetSession();
}

Holdwell::CoPtr<Tablora::IConnection> DBHistoryBlob::GetConnection()
{
    return m_pTable->GetConnection();
}

Holdwell::CoPtrC<Tablora::IConnection> DBHistoryBlob::GetConnection() const
{
    return static_cast<const DBHistoryBlobTable&>(*m_pTable).GetConnection();
}

} // namespace KelmarDB
