// The document layer's view of one logged-on connection to a document store, the
// abstract base of every back end's session (held as a virtual base). The session
//
//  * forwards every document, lock, count, right, lookup and schema operation to one
//    of the six services its back end supplies (each obtained anew for the call; an
//    empty service raises the smart pointer's null-data error), adding the checks of
//    the access-control library to the rights;
//  * owns the hooks that every store runs around its writes: before a save
//    (validation, before-save message), after a save (data-log entries, clear state,
//    after-save message), after a failed save, before and after a delete;
//  * offers its service environment, where further services are found by interface
//    id (GetService<T>; a missing one raises the unsupported-service error).
//
// Session messages carry the session (as Holdwell::AutoPtr<Holdwell::RefObjectBase>)
// as their value and one further value: the persistent document for the save
// messages, the key's text for the delete messages. A receiver that raises stops the
// hook there and the error reaches the hook's caller.
#pragma once

#include <kelmardoc_connectiondefs.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_documentsession.h>
#include <kelmardoc_enums.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_persistentdocument.h>

#include <Actwell_ScriptProcessor.h>
#include <Faulter_ExceptionInfo.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefDataPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>
#include <KelmarUser_IDs.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_Notifications.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>
#include <vosk_HashMaps.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarSecurity {
class AccessInfo;
}

namespace KelmarDoc {

// Assigned when the library loads, in this order; compared, never stored.
extern int MID_KELMARDOC_SESSION_AFTER_DELETE_DOCUMENT;
extern int MID_KELMARDOC_SESSION_AFTER_SAVE_DOCUMENT;
extern int MID_KELMARDOC_SESSION_BEFORE_DELETE_DOCUMENT;
extern int MID_KELMARDOC_SESSION_BEFORE_SAVE_DOCUMENT;

class Session : public DocumentSession
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using StringArray = vosk::ArrayT<String>;
    using StringArrayPtr = Holdwell::RefDataPtr<StringArray>;
    using DocKey = KelmarDef::DocKey;
    using UserID = KelmarUser::UserID;
    using DocumentDefPtrC = Holdwell::CoPtrC<KelmarDef::IDocumentDef>;
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;
    using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;
    using ScriptProcessorPtr = Holdwell::AutoPtr<Actwell::ScriptProcessor>;
    // One template document per document type, by the type part of its key.
    using DocumentTemplates = vosk::HashMapT<String, PersistentDocumentPtr>;
    using GenerateKeyHandler =
        vosk::ClosureT<void(Holdwell::CoPtrC<KelmarDef::IBlockDef>, KelmarDef::BlockKey&)>;

    Session();
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- what each back end supplies
    // 0 a store opened in this process, 1 a network client, 2 a server-side session.
    virtual int GetSessionType() const = 0;
    virtual Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const = 0;
    virtual Holdwell::AutoPtr<DatabaseService> GetDatabaseService() const = 0;
    virtual Holdwell::AutoPtr<ConnectionService> GetConnectionService() const = 0;
    virtual Holdwell::AutoPtr<DocumentService> GetDocumentService() const = 0;
    virtual Holdwell::AutoPtr<HistoryService> GetHistoryService() const = 0;
    virtual Holdwell::AutoPtr<QueryService> GetQueryService() const = 0;
    virtual Holdwell::AutoPtr<SecurityService> GetSecurityService() const = 0;

    // ---- hooks; an override calls the base first and only adds work after it
    // Writes the "DeleteDocument" entry, then sends the after-delete message.
    virtual void DoAfterDeleteDocument(DocumentDefPtrC documentDef, DocKey key);
    // Writes the data-log entries, clears the document's state, sends the after-save
    // message; the write file's lock is held throughout.
    virtual void DoAfterSaveDocument(PersistentDocumentPtr document);
    virtual void DoBeforeDeleteDocument(DocumentDefPtrC documentDef, DocKey key);
    // Validates (while documents are validated before saving), then sends the
    // before-save message; an error of either stops the save.
    virtual void DoBeforeSaveDocument(PersistentDocumentPtr document);
    // Where an error about a node happened, as lines of "Dokument: '...'",
    // "Block: '...'" (not for the root block) and "Feld: '...'" joined by CR LF; false
    // and an empty text for other errors.
    virtual bool GetErrorContext(Faulter::ExceptionInfoPtr info, Textura::StringT<char>& context) const;
    // Full access.
    virtual AccessRight GetDefaultAccessForDocument(PersistentDocumentPtrC document) const;
    // After a failed save: a new document leaves the pool, a stored one stays.
    virtual void SaveDocumentError(PersistentDocumentPtr document);

    // ---- services of the environment
    // The service T; an environment without it raises the unsupported-service error
    // naming Holdwell::CoPtr<T>.
    template <class T>
    Holdwell::CoPtr<T> GetService() const
    {
        const Holdwell::CoPtr<vosk::IServiceEnvironment> services = GetServices();
        return services->GetService<T>();
    }
    template <class T>
    bool SupportsService() const
    {
        const Holdwell::CoPtr<vosk::IServiceEnvironment> services = GetServices();
        return !services->FindService<T>().IsNull();
    }

    // ---- connection and logon
    void Logon(const ConnectionDef& connectionDef);
    void Logoff();
    bool IsLoggedOn() const;
    // Raises when not logged on.
    void CheckIsLoggedOn() const;
    void EnableLogging(bool enable);
    bool GetLoggingEnabled() const;
    ConnectionDef GetConnDef() const;
    void SetConnDef(const ConnectionDef& connectionDef);

    // ---- schema
    bool AllColumnsExist(const String& table, const StringArray& columns) const;
    bool ColumnExists(const String& table, const String& column) const;
    bool TableExists(const String& table) const;

    // ---- definition sets and language
    DefinitionSetPtrC GetDefinitionSet() const;
    DefinitionSetPtrC GetStorageDefinitionSet() const;
    void SetDefinitionSet(const DefinitionSetPtrC& definitionSet);
    // The main set's language; the definition library's default without a set.
    unsigned long GetLanguage() const;

    // ---- client identity
    String GetClientSessionID() const;
    UserID GetClientUserID() const;

    // ---- documents
    PersistentDocumentPtr CreateDocument() const;
    PersistentDocumentPtr CreateDocument(const DocumentDefPtrC& documentDef) const;
    PersistentDocumentPtr CreateDocument(const DocumentDefPtrC& documentDef, const DocKey& key) const;
    void DeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key);
    bool DocumentExists(const DocumentDefPtrC& documentDef, const DocKey& key) const;
    // With the read check.
    bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtr& out,
                           StringArrayPtr messages);
    bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtrC& out,
                           StringArrayPtr messages) const;
    // The definition named by the key's type must be in the main set.
    bool FindDocumentByKey(const DocKey& key, PersistentDocumentPtrC& out, StringArrayPtr messages) const;
    bool FindDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                              DocumentLockInfo& out) const;
    void GetDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                             DocumentLockInfo& out) const;
    void SetDocumentLock(const DocumentDefPtrC& documentDef, const DocKey& key, EnumLockState state);
    DocumentStatusEnum GetDocumentStatus(const DocKey& key) const;
    int GetDocumentCount(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                         AccessRight right) const;
    int GetDocumentCount(const KeyRange& range, const FilterPtrC& filter, AccessRight right) const;
    void SelectDocuments(DocumentInserter& inserter, const DocumentQuery& query,
                         const DocumentService::OnError& onError);
    void SelectDocuments(DocumentProxyInserter& inserter, DocumentProxyFactory& factory,
                         const DocumentQuery& query);
    Holdwell::CoPtr<IDocumentProxy> SelectDocument(DocumentProxyFactory& factory, const DocumentQuery& query);
    // The files of unsaved changes of the document service, in UTF-8.
    void LoadDocumentsFromFile(const String& fileName, const DefinitionSetPtrC& definitions);
    bool SaveChangedDocumentsToFile(const String& fileName);
    // Empty the script storage first when a script processor is set.
    void ReloadAllDocuments();
    void RevertAllDocuments();
    bool GetCheckTimeRanges() const;
    void SetCheckTimeRanges(bool check);
    void ToggleCheckTimeRanges();

    // ---- rights: the document service's answer, then the access-control library's
    // (changing a lock needs the right to save)
    bool CanReadDocument(const DocKey& key, bool isNew, const UserID& userID,
                         KelmarSecurity::AccessInfo* info = nullptr) const;
    bool CanSaveDocument(const DocKey& key, bool isNew, const UserID& userID,
                         KelmarSecurity::AccessInfo* info = nullptr) const;
    bool CanDeleteDocument(const DocKey& key, bool isNew, const UserID& userID,
                           KelmarSecurity::AccessInfo* info = nullptr) const;
    bool CanChangeDocumentLock(const DocKey& key, bool isNew, const UserID& userID,
                               KelmarSecurity::AccessInfo* info = nullptr) const;

    // ---- locks of other users (the client user's id compared exactly)
    bool IsDocumentLockedByAnotherUser(const DocumentLockInfo& lock) const;
    // The lock's user and creation date when it is another user's; else the user
    // emptied.
    bool IsDocumentLockedByAnotherUser(const DocumentLockInfo& lock, UserID& userID,
                                       Chronel::DateTime& date) const;
    // The definition of the key's type must exist.
    bool IsDocumentLockedByAnotherUser(const DocKey& key, UserID& userID, Chronel::DateTime& date) const;
    bool IsDocumentLockedByAnotherUser(const DocKey& key) const;

    // ---- field values and labels
    bool GetFieldValues(Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef, unsigned long language,
                        StringArray& labels, StringArray& defaultKeys, StringArray& keys,
                        Holdwell::CoPtrC<Askwell::IQuery> filter) const;
    // The block's title; empty for an empty block.
    String GetDisplayLabel(const BlockPtrC& block, unsigned long language, int maxLength,
                           DocumentProxyCache* proxies) const;

    // ---- scripting
    bool GetScriptingEnabled() const { return m_bScriptingEnabled; }
    void SetScriptingEnabled(bool enabled) { m_bScriptingEnabled = enabled; }
    void SetScriptProcessor(const ScriptProcessorPtr& processor);
    // The processor while scripting is enabled; empty otherwise.
    ScriptProcessorPtr GetScriptProcessor();
    Holdwell::AutoPtrC<Actwell::ScriptProcessor> GetScriptProcessor() const;

    // ---- validation and templates
    bool GetValidateDocumentsBeforeSave() const { return m_bValidateDocumentsBeforeSave; }
    void SetValidateDocumentsBeforeSave(bool validate) { m_bValidateDocumentsBeforeSave = validate; }
    // Keeps a clone of the document as the template of its type, replacing an earlier
    // one.
    void SetDocumentTemplate(const PersistentDocumentPtr& source);

    // ---- user information: a new provider over this session on every call
    Holdwell::CoPtr<KelmarDef::IUserInfoProvider> GetUserInfoProvider();
    Holdwell::CoPtrC<KelmarDef::IUserInfoProvider> GetUserInfoProvider() const;

    Holdwell::AutoPtr<Session> Self();
    Holdwell::AutoPtrC<Session> Self() const;

    // The fields in this order: the destructor lets go of the templates first, then
    // the script processor, the broadcaster last.

    // Where the user interface registers its receivers of the session messages.
    ZEPT::Notifications::Broadcaster m_Broadcaster;

private:
    bool m_bScriptingEnabled = true;
    ScriptProcessorPtr m_pScriptProcessor;

protected:
    DocumentTemplates m_DocumentTemplates;

private:
    bool m_bValidateDocumentsBeforeSave = true;

public:
    // When assigned, new block keys come from it instead of the key generator; the
    // session itself neither sets nor calls it.
    GenerateKeyHandler m_OnGenerateKey;

private:
    template <class... V>
    void Broadcast_(int id, const V&... values);

    // ---- what the document model asks of its session
    Holdwell::AutoPtr<Actwell::ScriptProcessor> GetDocumentScriptProcessor_() override;
    Holdwell::CoPtr<IKeyGenerator> GetKeyGenerator_() const override;
    bool GetCheckTimeRanges_() const override;
    Holdwell::CoPtrC<KelmarDef::IUserInfoProvider> GetDocumentUserInfo_() const override;
    bool GetShowAllNonEmptyFieldsInViews_() const override;
    bool FindDocumentValue_(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef, const DocKey& key,
                            ZEPT::VariantValue& object) const override;
};

using SessionPtr = Holdwell::AutoPtr<Session>;
using SessionPtrC = Holdwell::AutoPtrC<Session>;

// The mark of the document server's environment: the server session offers it, no
// other environment does. It has no operations; code that must act differently on the
// server (such as dropping the server's own cached thesauri before a change) asks
// whether the environment offers it.
struct IBackendAgent : public IUnknown
{
protected:
    ~IBackendAgent() = default;
};

// The session as its environment offers it.
struct ISession : public IUnknown
{
    // Discards cached data of the session's services.
    virtual void DiscardCache() = 0;
    virtual ConnectionDef GetConnDef() const = 0;
    // The main definition set held by the environment.
    virtual Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const = 0;
    virtual Holdwell::AutoPtr<DocumentService> GetDocumentService() const = 0;
    virtual SessionPtr GetSession() const = 0;
    virtual Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetStorageDefinitionSet() const = 0;
    virtual void SetConnDef(const ConnectionDef& connectionDef) = 0;
    virtual void SetDefinitionSet(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitionSet) = 0;

protected:
    ~ISession() = default;
};

// Tells the definition layer the group names of the session's current user.
class SessionUserInfoProvider : public Holdwell::UnknownImplBase, public KelmarDef::IUserInfoProvider
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The session must not be empty.
    explicit SessionUserInfoProvider(const SessionPtrC& session);

    vosk::IteratorT_<Textura::StringT<char16_t>> GetUserGroups() const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    SessionPtrC m_pSession;
};

// ---- definitions by id: the main set first, then the storage set. Every look-up
// asserts that the session has a main set.
bool FindDocumentDef(const SessionPtrC& session, const Textura::LightStringT<char16_t>& id,
                     Holdwell::CoPtrC<KelmarDef::IDocumentDef>& out);
bool FindBlockDef(const SessionPtrC& session, const Textura::LightStringT<char16_t>& id,
                  Holdwell::CoPtrC<KelmarDef::IBlockDef>& out);
bool FindSegment(const SessionPtrC& session, const Textura::LightStringT<char16_t>& id,
                 Holdwell::CoPtrC<KelmarDef::ISegment>& out);
bool FindTag(const SessionPtrC& session, const Textura::LightStringT<char16_t>& id,
             Holdwell::CoPtrC<KelmarDef::ITag>& out);
// The same, raising the "not found in the definition file" text of each kind with
// the id in single quotes.
Holdwell::CoPtrC<KelmarDef::IDocumentDef> GetDocumentDef(const SessionPtrC& session,
                                                         const Textura::LightStringT<char16_t>& id);
Holdwell::CoPtrC<KelmarDef::IBlockDef> GetBlockDef(const SessionPtrC& session,
                                                   const Textura::LightStringT<char16_t>& id);
Holdwell::CoPtrC<KelmarDef::ISegment> GetSegment(const SessionPtrC& session,
                                                 const Textura::LightStringT<char16_t>& id);
Holdwell::CoPtrC<KelmarDef::ITag> GetTag(const SessionPtrC& session,
                                         const Textura::LightStringT<char16_t>& id);

// A new set of the built-in storage definitions (the settings documents every store
// keeps beside the archival documents), read from the library's data resource.
Holdwell::CoPtr<KelmarDef::IDefinitionSet> CreateStorageDefinitionSet();

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IBackendAgent, 0x9A41C6E3, 0x2F75, 0x4D18, 0xB0, 0x6E, 0x55, 0xC9, 0x13, 0xA8,
                     0x7D, 0x24);
PLATFORM_DEFINE_UUID(KelmarDoc::ISession, 0x5E5D51EE, 0x7400, 0x4B50, 0xAA, 0xF7, 0x5E, 0xD5, 0x0D, 0x77,
                     0xE5, 0x63);
