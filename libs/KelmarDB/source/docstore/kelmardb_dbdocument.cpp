#include "docstore/kelmardb_masterrow.h"
#include "session/kelmardb_resources.h"

#include <kelmardb_dbdocument.h>
#include <kelmardb_dbdocumentservicebase.h>
#include <kelmardb_sessionbase.h>

#include <kelmardoc_field.h>
#include <kelmardoc_listsource_helpers.h>
#include <kelmardoc_lockownership.h>
#include <kelmardoc_session.h>
#include <kelmardoc_xmldocreader.h>

#include <Askwell_Query.h>
#include <Faulter_Errors.h>
#include <Ledgerly_LogFile.h>
#include <Squeezel_Compressor.h>
#include <Tablora_Command.h>
#include <Tablora_Interfaces.h>
#include <ZEPT_Value.h>

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace KelmarDB {

namespace {

constexpr const char* kFile = "source\\kelmardb_dbdocument";

using String = Textura::StringT<char16_t>;

// The save path stores a single blank for an empty text.
KelmarUser::UserID UserID(const String& id)
{
    return KelmarUser::UserID(id.Length() == 1 && id[0] == u' ' ? String() : id);
}

// The bytes a thread inflated its latest blob into, with a copy of that blob, kept from
// one document to the next: a blob is inflated into room already made, and the same
// blob read again (a server answers for one stored document again and again) is not
// inflated again. The blob is compared whole, so one changed in the least is inflated
// anew. A read takes them for its time, so that a read nested in it (from a handler)
// inflates into bytes of its own; room beyond that of a large document is not kept.
struct InflatedXML
{
    std::vector<unsigned char> bytes;
    std::vector<unsigned char> blob;
    int length = 0;
    bool known = false; // `bytes` hold `blob` inflated, `length` of them
};
thread_local InflatedXML t_InflatedXML;
constexpr std::size_t kKeptInflateBytes = std::size_t(1) << 20;
// A blob is kept for comparison up to this size: every thread that loads keeps one,
// and a server runs a thread for each connection it serves at once.
constexpr std::size_t kKeptBlobBytes = std::size_t(1) << 18;

class InflateBuffer
{
public:
    InflateBuffer() : m_Kept(std::move(t_InflatedXML)) { t_InflatedXML.known = false; }
    ~InflateBuffer()
    {
        if (m_Kept.bytes.size() <= kKeptInflateBytes && m_Kept.blob.size() <= kKeptBlobBytes)
            t_InflatedXML = std::move(m_Kept);
    }
    InflateBuffer(const InflateBuffer&) = delete;
    InflateBuffer& operator=(const InflateBuffer&) = delete;

    // The blob inflated within the document-XML limit, into Data(); false when it does
    // not inflate, which leaves it the XML as it stands.
    bool Inflate(const unsigned char* data, int count, int& length)
    {
        const std::size_t size = count > 0 ? static_cast<std::size_t>(count) : 0;
        if (m_Kept.known && m_Kept.blob.size() == size &&
            (size == 0 || std::memcmp(m_Kept.blob.data(), data, size) == 0)) {
            length = m_Kept.length;
            return true;
        }
        m_Kept.known = false;
        if (!Squeezel::Compressor().Decompress(data, count, m_Kept.bytes, length,
                                               KelmarDoc::kMaxDocumentXMLBytes))
            return false;
        if (size <= kKeptBlobBytes) {
            m_Kept.blob.assign(data, data + size);
            m_Kept.length = length;
            m_Kept.known = true;
        }
        return true;
    }
    const unsigned char* Data() const { return m_Kept.bytes.data(); }

private:
    InflatedXML m_Kept;
};

// The bytes of a "BLOB" value that is no byte array lent by a record set's row,
// converted into `bytes`; a missing or null blob is logged and raises.
[[gnu::noinline]] void BlobBytes(const ZEPT::IPropertiesPtrC& fields, ZEPT::ByteArray& bytes)
{
    const ZEPT::VariantValue value = ZEPT::GetProperty(fields, u"BLOB");
    if (value.IsNull() || value.GetCategory() == ZEPT::vcNone) {
        Ledgerly::WriteLogFmt(
            "%s: Invalid document in database - blob is empty. DocKey=%s", "DBDocument::ReadFromFields",
            Textura::StringT<char>(ZEPT::GetStringProperty(fields, u"DOCKEY", String())).SQuote());
        Faulter::ThrowAssertException("!pByteArrayValue.IsEmpty()", kFile, __LINE__);
    }
    if (const auto* held = dynamic_cast<const ZEPT::Value<ZEPT::ByteArray>*>(value.GetValue().Get()))
        bytes = held->GetValue();
    else
        ZEPT::Convert(bytes, value);
}

} // namespace

DBDocument::DBDocument(bool threadSafe) : PersistentDocument(threadSafe) {}

DBDocument::~DBDocument()
{
    m_pDocumentService.Reset();
}

void DBDocument::SetDocumentService(DBDocumentServiceBase* service)
{
    m_pDocumentService = service;
}

Holdwell::AutoPtr<DBDocumentServiceBase> DBDocument::GetDocumentService()
{
    if (m_pDocumentService.IsNull())
        Faulter::ThrowAssertException("m_pDocumentService != NULL", kFile, __LINE__);
    return m_pDocumentService->Self();
}

Holdwell::AutoPtrC<DBDocumentServiceBase> DBDocument::GetDocumentService() const
{
    if (m_pDocumentService.IsNull())
        Faulter::ThrowAssertException("m_pDocumentService != NULL", kFile, __LINE__);
    const DBDocumentServiceBase* service = m_pDocumentService.Get();
    return service->Self();
}

// The session is asked of the service the document holds, without a pointer of its
// own to the service for the call: the document's pointer keeps the service while the
// session is looked up, and a save asks for the session several times. Without a
// service GetDocumentService raises its assertion.
Holdwell::AutoPtr<KelmarDoc::Session> DBDocument::GetSession()
{
    if (m_pDocumentService.IsNull())
        return GetDocumentService()->GetSession();
    return m_pDocumentService->GetSession();
}

Holdwell::AutoPtrC<KelmarDoc::Session> DBDocument::GetSession() const
{
    if (m_pDocumentService.IsNull())
        return GetDocumentService()->GetSession();
    const DBDocumentServiceBase* service = m_pDocumentService.Get();
    return service->GetSession();
}

Holdwell::AutoPtr<DBSessionBase> DBDocument::GetSession_()
{
    if (m_pDocumentService.IsNull())
        return GetDocumentService()->GetSession_();
    return m_pDocumentService->GetSession_();
}

Holdwell::AutoPtrC<DBSessionBase> DBDocument::GetSession_() const
{
    if (m_pDocumentService.IsNull())
        return GetDocumentService()->GetSession_();
    const DBDocumentServiceBase* service = m_pDocumentService.Get();
    return service->GetSession_();
}

Holdwell::AutoPtr<DBDocument> DBDocument::Self()
{
    Holdwell::AutoPtr<DBDocument> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<DBDocument> DBDocument::Self() const
{
    Holdwell::AutoPtrC<DBDocument> self;
    self.Attach(this, true);
    return self;
}

bool DBDocument::IsNew() const
{
    const ReadLock lock(this, kFile, __LINE__);
    return m_bIsNew;
}

void DBDocument::SetIsNew(bool isNew)
{
    const WriteLock lock(this, kFile, __LINE__);
    m_bIsNew = isNew;
}

bool DBDocument::LoadByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                           const Holdwell::RefDataPtr<StringArray>& messages)
{
    const WriteLock lock(this, kFile, __LINE__);
    Empty();
    if (documentDef.IsNull() || key.IsEmpty())
        return false;

    const Holdwell::AutoPtr<DBDocumentServiceBase> service = GetDocumentService();
    const Holdwell::CoPtr<Tablora::IConnection> connection =
        GetSession_()->GetService<Tablora::IConnectionProvider>()->GetConnection();
    const String table = documentDef->GetSqlDest();
    // The row by its key, read without a record set where the catalogue knows the
    // table's columns; else through one.
    KelmarDoc::DocumentLockInfo lockInfo;
    Private::DocumentRow read;
    switch (service->ReadDocumentRow_(Holdwell::CoPtrC<Tablora::IConnection>(connection), table, key, read,
                                      lockInfo)) {
    case DBDocumentServiceBase::DocumentRowRead::kNoRow:
        return false;
    case DBDocumentServiceBase::DocumentRowRead::kRead:
        return LoadRow_(*service, lockInfo, read.Master(), documentDef, messages);
    case DBDocumentServiceBase::DocumentRowRead::kUnread:
        break;
    }
    const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(connection);
    command->SetTemplateCommandText(u"SELECT * FROM {" + table + u"} WHERE DOCKEY=?");
    command->GetParams_()->CreateParam_(u"DOCKEY", Tablora::IParameters::Value(key.GetText()));
    const Holdwell::CoPtr<Tablora::IRecordset> rows =
        command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
    if (rows.IsNull() || rows->IsEmpty())
        return false;
    service->FindDocumentLockInfoInDatabase(rows, lockInfo);
    const ZEPT::IPropertiesPtrC fields(rows->GetFields());
    return LoadRow_(*service, lockInfo, Private::MasterRow(fields), documentDef, messages);
}

bool DBDocument::LoadRow_(DBDocumentServiceBase& service, const KelmarDoc::DocumentLockInfo& lockInfo,
                          const Private::MasterRow& row, const DocumentDefPtrC& documentDef,
                          const Holdwell::RefDataPtr<StringArray>& messages)
{
    if (lockInfo.GetLockState() == KelmarDoc::lsNoReadWrite) {
        const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
        if (!KelmarDoc::OwnsLock(session->GetServices().Get(), lockInfo, session->GetClientUserID()))
            return false;
    }
    const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader = service.CreateXMLDocReader();
    reader->SetWorkWithPoolAllowed(false);
    reader->m_bThrowErrors = messages.IsNull();
    // LoadByKey emptied the document under the lock it still holds.
    return ReadFromRow(row, reader, documentDef->GetDefinitionSet(), messages, false);
}

bool DBDocument::ReadFromFields(const ZEPT::IPropertiesPtrC& fields,
                                const Holdwell::AutoPtr<KelmarDoc::XMLDocReader>& reader,
                                const DefinitionSetPtrC& definitions,
                                const Holdwell::RefDataPtr<StringArray>& messages, bool emptyFirst)
{
    return ReadFromRow(Private::MasterRow(fields), reader, definitions, messages, emptyFirst);
}

bool DBDocument::ReadFromRow(const Private::MasterRow& row,
                             const Holdwell::AutoPtr<KelmarDoc::XMLDocReader>& reader,
                             const DefinitionSetPtrC& definitions,
                             const Holdwell::RefDataPtr<StringArray>& messages, bool emptyFirst)
{
    SetClearState();
    const LockDirtyState clean(Document::Self());
    if (emptyFirst)
        Empty();
    m_bIsNew = false;

    const auto encoding = static_cast<Markwell::XMLEncoding>(row.Int(Private::MasterRow::kBlobEncoding, 0));
    // A byte-array column is read where it lies in the row, which the record set stands
    // on for the whole of this read; any other value is converted (out of line, as is
    // the read into a list of messages: the rows of a selection take neither road).
    const unsigned char* data = nullptr;
    int count = 0;
    ZEPT::ByteArray converted;
    if (!row.Bytes(Private::MasterRow::kBlob, data, count)) {
        BlobBytes(row.Fields(), converted);
        data = converted.GetData();
        count = converted.Count();
    }
    // Deflated where deflating paid when it was written, plain otherwise: a blob that
    // does not inflate within the document-XML limit is the XML as it stands.
    bool read = false;
    if (messages.IsNull()) [[likely]] {
        InflateBuffer inflated;
        int length = 0;
        read = inflated.Inflate(data, count, length)
                   ? reader->ReadSingleDocumentFromByteArray(inflated.Data(), length, definitions,
                                                             Document::Self(), encoding)
                   : reader->ReadSingleDocumentFromByteArray(data, count, definitions, Document::Self(),
                                                             encoding);
    } else {
        read = ReadWithMessages_(reader, data, count, definitions, encoding, messages);
    }
    if (!read)
        return false;
    SetCreationDate(row.DateTime(Private::MasterRow::kCreationDate, Chronel::DateTime()));
    // The user columns mostly name one user: the changer and the owner that the
    // creator's text names again share that text.
    const String creator = row.Text(Private::MasterRow::kCreatorID, String());
    SetCreatorID(UserID(creator));
    SetChangeDate(row.DateTime(Private::MasterRow::kChangeDate, Chronel::DateTime()));
    // A missing column reads as no user, as the empty one does.
    SetChangerID(UserID(row.Text(Private::MasterRow::kChangerID, String(), creator)));
    String owner;
    if (row.FindText(Private::MasterRow::kOwnerID, String(), creator, owner))
        SetOwnerID(UserID(owner), true);
    int status = KelmarDoc::dsUpdated;
    row.FindInt(Private::MasterRow::kStatus, KelmarDoc::dsNew, status);
    SetDocumentStatus(static_cast<KelmarDoc::DocumentStatusEnum>(status));
    return true;
}

[[gnu::noinline]] bool DBDocument::ReadWithMessages_(const Holdwell::AutoPtr<KelmarDoc::XMLDocReader>& reader,
                                                     const unsigned char* data, int count,
                                                     const DefinitionSetPtrC& definitions,
                                                     Markwell::XMLEncoding encoding,
                                                     const Holdwell::RefDataPtr<StringArray>& messages)
{
    ZEPT::ByteArray blob;
    blob.Assign(data, count);
    ZEPT::ByteArray inflated;
    const ZEPT::ByteArray& xml =
        Squeezel::Compressor().Decompress(blob, inflated, KelmarDoc::kMaxDocumentXMLBytes) ? inflated : blob;
    return ReadFromXMLBlob(reader, xml, definitions, encoding, messages);
}

void DBDocument::GetFieldValues(const KelmarDoc::FieldPtrC& field, unsigned long language,
                                StringArray& displayTexts, StringArray& defaultValues,
                                StringArray& values) const
{
    displayTexts.RemoveAll();
    defaultValues.RemoveAll();
    values.RemoveAll();
    const auto fieldDef = field->GetFieldDef();
    if (fieldDef.IsNull())
        return;
    const Holdwell::CoPtrC<Askwell::SQLQuery> filter =
        KelmarDoc::ListSource_FilterParser(field).Run(String());
    if (!GetSession()->GetFieldValues(fieldDef, language, displayTexts, defaultValues, values,
                                      Holdwell::CoPtrC<Askwell::IQuery>(filter)))
        Document::GetFieldValues(field, language, displayTexts, defaultValues, values);
}

void DBDocument::DoUnsafeCopy(KelmarDoc::Document* source)
{
    if (source == nullptr)
        Faulter::ThrowAssertException("pSourceDocument != NULL", kFile, __LINE__);
    const auto* sourceDocument = dynamic_cast<DBDocument*>(source);
    if (sourceDocument == nullptr)
        Faulter::ThrowException(Private::LoadStringW(Private::IDS_CANNOT_COPY_DOC_OF_INAPPROPRIATE_TYPE,
                                                     "IDS_CANNOT_COPY_DOC_OF_INAPPROPRIATE_TYPE")
                                    .c_str());
    if (m_pDocumentService.Get() != sourceDocument->m_pDocumentService.Get())
        Faulter::ThrowAssertException("m_pDocumentService == pSourceDBDocument->m_pDocumentService", kFile,
                                      __LINE__);
    PersistentDocument::DoUnsafeCopy(source);
    m_bIsNew = sourceDocument->m_bIsNew;
}

} // namespace KelmarDB
