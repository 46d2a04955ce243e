// Recording stand-ins for the services of a session's environment, for the tests of
// the environments that create them and relay the logon events and the discards to
// them: each journals what reaches it under its name ("<name> <event>", and
// "<name> released" when it goes), raises at the event named in its `raiseAt`, and
// the forwarding ones pass every call on to the real service behind them. Tests that
// include it link KelmarDoc, KelmarSecurity, KelmarThes, KelmarUser, KelmarIdx and
// Faulter.
#pragma once

#include <kelmardoc_datalogs.h>
#include <kelmardoc_indexservice.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_keyservice.h>

#include <Faulter_Errors.h>
#include <Faulter_Factory.h>
#include <Holdwell_ComObj.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarSecurity_SecurityService.h>
#include <KelmarThes_Interfaces.h>
#include <KelmarThes_ServiceInterfaces.h>
#include <KelmarUser_Interfaces.h>

#include <map>
#include <string>
#include <vector>

namespace KelmarTest {
namespace Recording {

using Journal = std::vector<std::string>;
using String = Textura::StringT<char16_t>;

// Records the logon events (and its release) under its name; raises at `raiseAt`,
// else passes the event on to `next`.
class Listener : public KelmarDef::ILogonEvents
{
public:
    // The four events differ only in the text they journal and the member they pass on. The member
    // pointer names the interface's method, so calling it through `next` dispatches virtually and
    // reaches the real service's own override.
    void AfterLogon() override { Hear("AfterLogon", &KelmarDef::ILogonEvents::AfterLogon); }
    void AfterLogoff() override { Hear("AfterLogoff", &KelmarDef::ILogonEvents::AfterLogoff); }
    void BeforeLogon() override { Hear("BeforeLogon", &KelmarDef::ILogonEvents::BeforeLogon); }
    void BeforeLogoff() override { Hear("BeforeLogoff", &KelmarDef::ILogonEvents::BeforeLogoff); }

    // Not owned. It is null until Recorder::Make sets it, and Hear and the destructor use it
    // unchecked, so it must be set before the first event or release, and the journal must outlive
    // the service.
    Journal* journal = nullptr;
    // The prefix of the entries: with "users" the event BeforeLogon is written as "users
    // BeforeLogon".
    std::string name;
    // The bare event, such as "BeforeLogon", without the service's name. Empty matches no event,
    // so nothing is raised.
    std::string raiseAt;
    // The real service's own logon events, set by Recorder::Forward. It stays empty in the fakes,
    // where an event ends once it is journalled.
    Holdwell::CoPtr<KelmarDef::ILogonEvents> next;

protected:
    // Runs after the members of the derived classes (`real`, `rest`) are gone but before `next`
    // is, so this wrapper still holds `next` while the entry is written.
    ~Listener() { journal->push_back(name + " released"); }
    // Takes an event through its three steps: journal, perhaps raise, then pass on. For example,
    // "users" with `raiseAt` "BeforeLogon" journals "users BeforeLogon" and raises "users refuses
    // BeforeLogon", and the real service never hears that event; AfterLogon on the same service is
    // journalled and passed on.
    void Hear(const std::string& event, void (KelmarDef::ILogonEvents::*pass)())
    {
        // Written before the check, so that a refused event shows in the journal too and a test
        // can see how far the environment got before the error.
        journal->push_back(name + " " + event);
        if (event == raiseAt)
            Faulter::ThrowException("%s refuses %s", name.c_str(), event.c_str());
        // Comes after the journal entry, so the entries of a wrapper and of anything recording
        // behind it appear from the outside in.
        if (next)
            (next.Get()->*pass)();
    }
};

// Answers I and the logon events itself and every other identifier from `rest` (the
// real service behind a forwarding one: its transactions, its lock).
template <class I>
class ListeningService : public Holdwell::UnknownImplBase, public I, public Listener
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The real service again, as a plain IUnknown, for the identifiers the wrapper does not
    // implement. Empty in the fakes, which then refuse those identifiers.
    Holdwell::CoPtr<IUnknown> rest;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // Asked before `rest`, because the real service answers for these interfaces as well: were
        // it asked first, the caller would hold the real service directly and its events would
        // bypass the journal.
        if (Holdwell::AnswerInterface<I>(iid, this, object) ||
            Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        // An interface answered here belongs to the real service, so calls made through it no
        // longer pass the wrapper and leave no entry.
        return rest ? rest->QueryInterface(iid, object) : E_NOINTERFACE;
    }
};

// The real services of the environment, each behind one that records their events.
class ForwardingUsers : public ListeningService<KelmarUser::IUserService>
{
public:
    // The same object as `rest`, typed for the calls below. They use it without a check, so it
    // must be set before the first call; Recorder::Forward does so before it hands the wrapper
    // out.
    Holdwell::CoPtr<KelmarUser::IUserService> real;

    // Like the other lookups and changes in this class, it hands over arguments, out parameters
    // and result untouched and writes nothing. The groups and users that come back are the real
    // service's objects, so what is done to them is not recorded either.
    bool CheckCredentials(const KelmarUser::StringW& userName,
                          const KelmarUser::StringW& password) const override
    {
        return real->CheckCredentials(userName, password);
    }
    Holdwell::CoPtr<KelmarUser::IGroup> CreateGroup(const KelmarUser::StringW& name,
                                                    const KelmarUser::StringW& descr) override
    {
        return real->CreateGroup(name, descr);
    }
    Holdwell::CoPtr<KelmarUser::IUser> CreateUser(const KelmarUser::StringW& name,
                                                  const KelmarUser::StringW& descr,
                                                  const KelmarUser::StringW& password) override
    {
        return real->CreateUser(name, descr, password);
    }
    void DeleteGroup(const KelmarUser::GroupID& id) override { real->DeleteGroup(id); }
    void DeleteUser(const KelmarUser::UserID& id) override { real->DeleteUser(id); }
    // Journalled here rather than through Hear, so `raiseAt` has no effect on it. The entry comes
    // before the call and stays even if the real service raises.
    void DiscardCache() override
    {
        journal->push_back(name + " DiscardCache");
        real->DiscardCache();
    }
    bool FindGroupByID(const KelmarUser::GroupID& id,
                       Holdwell::CoPtr<KelmarUser::IGroup>& group) const override
    {
        return real->FindGroupByID(id, group);
    }
    bool FindGroupByName(const KelmarUser::StringW& name,
                         Holdwell::CoPtr<KelmarUser::IGroup>& group) const override
    {
        return real->FindGroupByName(name, group);
    }
    bool FindUserByID(const KelmarUser::UserID& id, Holdwell::CoPtr<KelmarUser::IUser>& user) const override
    {
        return real->FindUserByID(id, user);
    }
    bool FindUserByIDWithAdmin(const KelmarUser::UserID& id, Holdwell::CoPtr<KelmarUser::IUser>& user,
                               bool* isAdmin) const override
    {
        return real->FindUserByIDWithAdmin(id, user, isAdmin);
    }
    bool FindUserByName(const KelmarUser::StringW& name,
                        Holdwell::CoPtr<KelmarUser::IUser>& user) const override
    {
        return real->FindUserByName(name, user);
    }
    Holdwell::CoPtr<KelmarUser::IUser> GetCurrentUser() const override { return real->GetCurrentUser(); }
    vosk::IteratorT_<Holdwell::CoPtr<KelmarUser::IGroup>> GetGroups() const override
    {
        return real->GetGroups();
    }
    vosk::IteratorT_<KelmarUser::UserID> GetTrustedUserIDs(const KelmarUser::UserID& id) const override
    {
        return real->GetTrustedUserIDs(id);
    }
    vosk::IteratorT_<KelmarUser::UserID> GetTrustingUserIDs(const KelmarUser::UserID& id) const override
    {
        return real->GetTrustingUserIDs(id);
    }
    vosk::IteratorT_<Holdwell::CoPtr<KelmarUser::IUser>> GetUsers() const override
    {
        return real->GetUsers();
    }
    bool HasChanges() const override { return real->HasChanges(); }
    bool SessionIDToUserName(const KelmarUser::StringW& sessionID,
                             KelmarUser::StringW& userName) const override
    {
        return real->SessionIDToUserName(sessionID, userName);
    }
    bool HasTrustedUsers(const KelmarUser::UserID& id) const override { return real->HasTrustedUsers(id); }
    bool HasTrustingUsers(const KelmarUser::UserID& id) const override { return real->HasTrustingUsers(id); }
};

// Has the real access-control service do all the work. What it adds to the journal comes from
// Listener: the four logon events and the release.
class ForwardingAccessControl : public ListeningService<KelmarSecurity::ISecurityService>
{
public:
    // Set by Recorder::Forward before the wrapper is handed out, and used without a check.
    Holdwell::CoPtr<KelmarSecurity::ISecurityService> real;

    void CheckDACLTablesFormat() override { real->CheckDACLTablesFormat(); }
    void CopyDocumentDACL(const KelmarSecurity::DocKey& source,
                          const KelmarSecurity::DocKey& destination) override
    {
        real->CopyDocumentDACL(source, destination);
    }
    void DeleteDocumentDACL(const KelmarSecurity::DocKey& key) override { real->DeleteDocumentDACL(key); }
    void DeleteTableDACL(const KelmarSecurity::StringW& tableName) override
    {
        real->DeleteTableDACL(tableName);
    }
    // Passed on without an entry, unlike the DiscardCache of ForwardingUsers, so a journal cannot
    // tell whether this one was called.
    void DiscardCache() override { real->DiscardCache(); }
    void DiscardCachedDocumentDACL(const KelmarSecurity::DocKey& key) override
    {
        real->DiscardCachedDocumentDACL(key);
    }
    KelmarSecurity::DACLPtrC GetDocumentDACL(const KelmarSecurity::DocKey& key) override
    {
        return real->GetDocumentDACL(key);
    }
    KelmarUser::UserID GetDocumentOwner(const KelmarSecurity::DocKey& key) override
    {
        return real->GetDocumentOwner(key);
    }
    KelmarSecurity::DACLPtrC GetTableDACL(const KelmarSecurity::StringW& tableName) override
    {
        return real->GetTableDACL(tableName);
    }
    bool IsModified() override { return real->IsModified(); }
    void RebuildDocumentPermissionsForUser(const KelmarUser::UserID& user) override
    {
        real->RebuildDocumentPermissionsForUser(user);
    }
    // Each overload calls the real overload with the same parameters, so the given groups are not
    // lost to the shorter form above.
    void RebuildDocumentPermissionsForUser(const KelmarUser::UserID& user,
                                           vosk::IteratorT_<KelmarSecurity::StringW> groups) override
    {
        real->RebuildDocumentPermissionsForUser(user, groups);
    }
    void SetDocumentDACL(const KelmarSecurity::DocKey& key, const KelmarSecurity::DACLPtrC& dacl) override
    {
        real->SetDocumentDACL(key, dacl);
    }
    void SetTableDACL(const KelmarSecurity::StringW& tableName, const KelmarSecurity::DACLPtrC& dacl) override
    {
        real->SetTableDACL(tableName, dacl);
    }
    void SetDocumentOwner(const KelmarSecurity::DocKey& key, const KelmarUser::UserID& user) override
    {
        real->SetDocumentOwner(key, user);
    }
    void UpdateEffectiveUserDocumentPermissions(const KelmarUser::UserID& user) override
    {
        real->UpdateEffectiveUserDocumentPermissions(user);
    }
    void UpdateEffectiveUserDocumentPermissions(const KelmarUser::UserID& user,
                                                const KelmarSecurity::DocKey& key) override
    {
        real->UpdateEffectiveUserDocumentPermissions(user, key);
    }
};

// One object with two interfaces, as the real key service also generates keys. Both bases bring in
// the IUnknown methods, and the using declarations pick those of ListeningService, so that a call
// on the class itself is not ambiguous and there is one reference count.
class ForwardingLocalKeys : public ListeningService<KelmarDoc::ILocalKeyService>,
                            public KelmarDoc::IKeyGenerator
{
public:
    using ListeningService<KelmarDoc::ILocalKeyService>::AddRef;
    using ListeningService<KelmarDoc::ILocalKeyService>::QueryInterface;
    using ListeningService<KelmarDoc::ILocalKeyService>::Release;

    // Serves the key range methods, while `generator` serves the key methods.
    Holdwell::CoPtr<KelmarDoc::ILocalKeyService> real;
    // The real key service seen as a key generator. Recorder::Forward knows nothing of it, so the
    // localKeys maker of RecordServices sets it separately; until then the key methods from
    // GenerateKey on must not be called.
    Holdwell::CoPtr<KelmarDoc::IKeyGenerator> generator;

    // What the real service reports through `error` reaches the caller unchanged, as does anything
    // it raises.
    KelmarDoc::KeyRangePtr AllocateKeyRange(const KelmarDoc::UserKeyRange& range, bool activate,
                                            Faulter::ExceptionInfoPtr& error) override
    {
        return real->AllocateKeyRange(range, activate, error);
    }
    bool CanAllocateKeyRange(const SegmentPtrC& segment, const String& suffix) override
    {
        return real->CanAllocateKeyRange(segment, suffix);
    }
    void ScanUsedKeys(const SegmentPtrC& segment, const KelmarDoc::ScanProgressEvent& progress) override
    {
        real->ScanUsedKeys(segment, progress);
    }
    void DeleteKeyRange(const KelmarDoc::UserKeyRange& range) override { real->DeleteKeyRange(range); }
    void DeleteUserKeyRanges(const KelmarUser::UserID& userID) override { real->DeleteUserKeyRanges(userID); }
    // The one key call that is journalled, before it is passed on. It does not go through Hear, so
    // naming it in `raiseAt` raises nothing.
    void ReleaseKeyGenerators() override
    {
        journal->push_back(name + " ReleaseKeyGenerators");
        real->ReleaseKeyGenerators();
    }
    bool FindKeyRangeByDocKey(const KelmarDef::DocKey& key, KelmarDoc::UserKeyRange& range,
                              bool ignoreSuffix) override
    {
        return real->FindKeyRangeByDocKey(key, range, ignoreSuffix);
    }
    bool FindUserKeyRanges(const KelmarUser::UserID& userID, KelmarDoc::UserKeyRangePtrArray& ranges,
                           bool onlyNotUsedUp) override
    {
        return real->FindUserKeyRanges(userID, ranges, onlyNotUsedUp);
    }
    bool FindUserKeyRanges(const KelmarUser::UserID& userID, const String& blockType,
                           KelmarDoc::UserKeyRangePtrArray& ranges, bool onlyNotUsedUp) override
    {
        return real->FindUserKeyRanges(userID, blockType, ranges, onlyNotUsedUp);
    }
    bool GetIgnoreKeySuffixes() const override { return real->GetIgnoreKeySuffixes(); }
    KelmarDoc::KeyRangePtr GetKeyRange(const String& blockType, const KelmarUser::UserID& userID,
                                       const String& sessionID, int count) override
    {
        return real->GetKeyRange(blockType, userID, sessionID, count);
    }
    bool IsKeyRangeUsed(const KelmarDoc::KeyRange& range) override { return real->IsKeyRangeUsed(range); }
    bool FindUsedKeyRange(const KelmarDoc::KeyRange& range, KelmarDoc::KeyRange& used) override
    {
        return real->FindUsedKeyRange(range, used);
    }
    bool ProposeNewKeyRange(const KelmarUser::UserID& userID, const SegmentPtrC& segment, int count,
                            const String& suffix, KelmarDoc::UserKeyRangePtr& range) override
    {
        return real->ProposeNewKeyRange(userID, segment, count, suffix, range);
    }
    void ActivateKeyRange(const KelmarDoc::UserKeyRange& range) override { real->ActivateKeyRange(range); }
    void ReturnKeyRange(const String& blockType, const String& sessionID, const KelmarUser::UserID& userID,
                        const KelmarDoc::KeyRange& range) override
    {
        real->ReturnKeyRange(blockType, sessionID, userID, range);
    }
    void SetCurrentKeyForKeyRange(const KelmarDoc::UserKeyRange& range, const KelmarDef::DocKey& key) override
    {
        real->SetCurrentKeyForKeyRange(range, key);
    }
    void SetUserKeyRanges(const KelmarUser::UserID& userID,
                          const KelmarDoc::UserKeyRangePtrArray& ranges) override
    {
        real->SetUserKeyRanges(userID, ranges);
    }
    bool IsScannedForUsedKeys(const SegmentPtrC& segment) override
    {
        return real->IsScannedForUsedKeys(segment);
    }
    // From here on the methods are those of IKeyGenerator and go to `generator` instead of `real`.
    KelmarDef::BlockKey GenerateKey(const Textura::StringT<char16_t>& text) override
    {
        return generator->GenerateKey(text);
    }
    void LockReturnKey(const KelmarDef::BlockKey& key) override { generator->LockReturnKey(key); }
    void MarkKeyUsed(const KelmarDef::BlockKey& key) override { generator->MarkKeyUsed(key); }
    void ReturnKey(const KelmarDef::BlockKey& key) override { generator->ReturnKey(key); }
    void ReturnBlockKeys(const Holdwell::AutoPtrC<KelmarDoc::Block>& block, bool includeDescendants) override
    {
        generator->ReturnBlockKeys(block, includeDescendants);
    }
    void UnlockReturnKey(const KelmarDef::BlockKey& key) override { generator->UnlockReturnKey(key); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // Must precede the base's answer: the base does not know IKeyGenerator and would ask
        // `rest`, which gives out the real generator and takes the caller past this wrapper.
        if (Holdwell::AnswerInterface<KelmarDoc::IKeyGenerator>(iid, this, object))
            return S_OK;
        // Answers the key service and the logon events, then falls back to `rest`; it also clears
        // `*object` when nobody answers.
        return ListeningService<KelmarDoc::ILocalKeyService>::QueryInterface_(iid, object);
    }
};

// An index service without any index: discovery and the word loaders leave the caller's containers
// as they were, and opening gives an empty pointer, not an error. Code under test must therefore
// cope with an empty index.
class FakeIndex : public ListeningService<KelmarDoc::IIndexService>
{
public:
    void DiscoverLocalIndexes(LocalIndexProxies&) override {}
    void DiscoverRemoteIndexes(IndexProxies&) override {}
    void LoadDefaultPositiveWords(KelmarDoc::WordSet&) const override {}
    void LoadDefaultStopWords(KelmarDoc::WordSet&) const override {}
    void LoadDefaultSynonymSet(Holdwell::AutoPtr<KelmarIdx::SynonymSet>&) const override {}
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenExistingLocalIndex(const String&) const override { return {}; }
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenLocalIndex(const String&,
                                                      KelmarDoc::LocalIndexOpenModeEnum) const override
    {
        return {};
    }
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenLocalIndex(const Holdwell::CoPtrC<KelmarIdx::ILocalIndexProxy>&,
                                                      KelmarDoc::LocalIndexOpenModeEnum) const override
    {
        return {};
    }
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenRemoteIndex(const String&) const override { return {}; }
};

// Says that a log file cannot be set up and gives an empty write file, so nothing is logged to
// disk; its use lies in the recorded logon events.
class FakeDataLog : public ListeningService<KelmarDoc::IDataLogService>
{
public:
    bool CanInitDataLogFile() override { return false; }
    Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile> GetDataLogWriteFile() override { return {}; }
    void InitDataLogFile() override {}
};

// The thesaurus service hears no logon event of its own: the environment empties its
// table of loaded thesauri.
class FakeThesaurus : public ListeningService<KelmarThes::IThesService>
{
public:
    // Writes a fixed name instead of `name`. The two agree as long as the service is made under
    // "thesaurus", as RecordServices does.
    void DiscardCache() override { journal->push_back("thesaurus DiscardCache"); }
    bool DiscardThesaurus(const String&) override { return false; }
    vosk::IteratorT_<String> ExpandDescriptor(const String&, const String&) override { return {}; }
    void GetThesauriNames(const vosk::InserterT<const String&>&) override {}
    Holdwell::CoPtr<KelmarThes::IThesaurus> GetThesaurus(const String&) override { return {}; }
    void RemoveThesaurusByName(const String&) override {}
    bool ThesaurusWithNameExists(const String&) override { return false; }
};

// Collects what reaches the logger.
class CollectingLogger : public Faulter::IErrorLogger
{
public:
    // The count is kept but frees nothing: at zero the logger lives on. Whoever creates it owns it
    // and must keep it alive as long as anything may still log to it.
    int AddRef() override { return ++m_nCount; }
    int Release() override { return --m_nCount; }
    void LogException(Faulter::ExceptionInfoPtr info) override
    {
        // A report without information still leaves an entry, an empty one, so the number of
        // entries matches the number of reports.
        logged.push_back(info.IsNull() ? std::string() : std::string(info->GetMessage()));
    }
    // Built from the length, so the text need not end in a zero.
    void LogMessage(const char* text, int length) override { logged.emplace_back(text, length); }

    std::vector<std::string> logged;

private:
    int m_nCount = 1;
};

// What a session test records: the journal of the stand-ins' events, the event at which
// each stand-in raises (by its name), and the stand-ins themselves. A store's test puts
// them into its service makers with RecordServices and adds its own document and
// security services.
class Recorder
{
public:
    // Recording index, data-log and thesaurus services; the real user, local key and
    // access-control services of `makers` behind forwarding ones that record their events.
    template <class Makers>
    void RecordServices(Makers& makers)
    {
        // Copied before the makers are replaced, as the new ones call the old ones to get the real
        // services. Calling RecordServices twice on the same makers would wrap the wrappers, and
        // each logon event of the forwarded services would be journalled twice.
        const Makers defaults = makers;
        // Every maker captures this recorder by address, so the recorder must stay in place and
        // outlive both the makers and the services they made. The environment is not needed for a
        // fake.
        makers.index = [this](vosk::IServiceEnvironment*) {
            return Make<FakeIndex, KelmarDoc::IIndexService>("index");
        };
        makers.dataLog = [this](vosk::IServiceEnvironment*) {
            return Make<FakeDataLog, KelmarDoc::IDataLogService>("datalog");
        };
        makers.thesaurus = [this](vosk::IServiceEnvironment*) {
            return Make<FakeThesaurus, KelmarThes::IThesService>("thesaurus");
        };
        // `defaults` is captured by value because the local copy is gone when the maker runs. The
        // real service is made first; if that raises, no wrapper exists and no "users released"
        // appears.
        makers.users = [this, defaults](vosk::IServiceEnvironment* environment) {
            return Forward<ForwardingUsers, KelmarUser::IUserService>("users", defaults.users(environment));
        };
        makers.security = [this, defaults](vosk::IServiceEnvironment* environment) {
            // The name holds a space, and `raiseAt` must use it as it stands: "access control".
            return Forward<ForwardingAccessControl, KelmarSecurity::ISecurityService>(
                "access control", defaults.security(environment));
        };
        makers.localKeys = [this, defaults](vosk::IServiceEnvironment* environment) {
            // Kept in a variable because it is needed twice, for the wrapper and for its
            // generator.
            const Holdwell::CoPtr<KelmarDoc::ILocalKeyService> real = defaults.localKeys(environment);
            const Holdwell::CoPtr<KelmarDoc::ILocalKeyService> keys =
                Forward<ForwardingLocalKeys, KelmarDoc::ILocalKeyService>("localkeys", real);
            // Forward returns the interface, so the cast goes back to the class to reach
            // `generator`. It holds because Forward was told to make exactly this class.
            static_cast<ForwardingLocalKeys*>(keys.Get())->generator =
                Holdwell::CoPtr<KelmarDoc::IKeyGenerator>(real);
            return keys;
        };
    }
    template <class T, class I>
    Holdwell::CoPtr<I> Forward(const char* name, const Holdwell::CoPtr<I>& real)
    {
        const Holdwell::CoPtr<I> wrapper = Make<T, I>(name);
        T* const forwarding = static_cast<T*>(wrapper.Get());
        forwarding->real = real;
        forwarding->rest = Holdwell::CoPtr<IUnknown>(real);
        // Asks the real service for its logon events. Hear tests `next` before using it, so an
        // empty one just ends the event at the wrapper.
        forwarding->next = Holdwell::CoPtr<KelmarDef::ILogonEvents>(forwarding->rest);
        return wrapper;
    }
    // Makes a T that can record at once: journal, name and event are set before anyone else sees
    // the object.
    template <class T, class I>
    Holdwell::CoPtr<I> Make(const char* name)
    {
        auto* service = new Holdwell::UnknownImplT<T>;
        service->journal = &journal;
        service->name = name;
        // Copied when the service is made, so a test must fill `raiseAt` before the environment
        // creates its services; a later change does not reach those already made. A name not in
        // the map gets an empty entry, which raises nothing.
        service->raiseAt = raiseAt[name];
        return Holdwell::CoPtr<I>(static_cast<I*>(service));
    }
    // The events recorded so far, which the journal then forgets.
    Journal Take()
    {
        Journal taken;
        // Swaps the contents and not the object, so the pointers the living services hold to
        // `journal` stay valid and their next events start a new list.
        taken.swap(journal);
        return taken;
    }

    // Shared by all services this recorder makes, so its order is the order of events across them.
    Journal journal;
    // From a service's name to the event it refuses: raiseAt["datalog"] = "AfterLogon" makes the
    // data-log service raise there while the others go on.
    std::map<std::string, std::string> raiseAt;
};

} // namespace Recording
} // namespace KelmarTest
