/*
 * Implements the user store on SQL: it checks logons, loads users, groups and links, resolves
 * sessions and writes a set of changes. Every statement goes through Command, which binds values
 * as parameters. A save is read completely into Changes, checked for missing ids, authorised and
 * then written in one transaction together with its log lines. The edit lock and the logon
 * throttle are the state the store keeps between calls; connection and client identity come from
 * the environment each time. The class can also serve as the inner part of a COM aggregate through
 * InnerUnknown.
 */
#include "KelmarUserBackend_UserServiceImpl.h"

#include "KelmarUserBackend_LogonThrottle.h"
#include "kelmaruserbackend_resources.h"

#include <KelmarUser_Digest.h>
#include <KelmarUser_EditLock.h>

#include <Askwell_RequestInterfaces.h>
#include <Chronel_DateTime.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Tablora_Command.h>
#include <Tablora_Interfaces.h>
#include <Tablora_TableDefs.h>
#include <Tablora_Transaction.h>
#include <Textura_Compare.h>
#include <ZEPT_Properties.h>
#include <vosk_Iterators.h>
#include <vosk_ServiceEnvironment.h>

#include <atomic>
#include <initializer_list>
#include <utility>
#include <vector>

namespace KelmarUserBackend {

namespace {

using KelmarUser::UserID;
using String = Textura::StringT<char16_t>;
using Row = Holdwell::CoPtrC<ZEPT::IProperties>;
using Rows = std::vector<Row>;
using Value = Tablora::IParameters::Value;
using Connection = Holdwell::CoPtr<Tablora::IConnection>;

// The name of a group, not of a user. Both places that test for it ignore case, so a group called
// "Administrator" counts as well.
const String kAdministrator(u"ADMINISTRATOR");
// Used to ask whether the table exists; the INSERT in WriteLine spells the name again, so the two
// must change together.
const String kPermissionLog(u"PERMISSION_LOG");
// What a name without a row is compared against, so that an unknown name takes the
// path of a wrong password.
const String kNoDigest(u"00000000000000000000000000000000");

// ---- statements ---------------------------------------------------------------------

// A named parameter and its value; values are bound by position in this order.
struct Param
{
    const char16_t* name;
    Value value;
};

// Values travel as parameters and do not become part of the statement's text, so a quote in a
// user's name cannot change the SQL. The list must follow the order of the question marks: for
// "USERID=? AND GROUPID=?" the user id comes first.
Holdwell::CoPtr<Tablora::DBCommand> Command(const Connection& connection, const String& text,
                                            std::initializer_list<Param> params)
{
    const Holdwell::CoPtr<Tablora::DBCommand> command =
        Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    command->SetTemplateCommandText(text);
    for (const Param& param : params)
        command->GetParams_()->CreateParam_(param.name, param.value);
    return command;
}

void Execute(const Connection& connection, const String& text, std::initializer_list<Param> params)
{
    Command(connection, text, params)->Execute();
}

// Opens a static, read-only, client-side cursor: the result is a snapshot that can be walked while
// further statements run on the same connection.
Holdwell::CoPtr<Askwell::IDataset> Query(const Connection& connection, const String& text,
                                         std::initializer_list<Param> params = {})
{
    const Holdwell::CoPtr<Tablora::IRecordset> rows =
        Command(connection, text, params)->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
    return Holdwell::CoPtr<Askwell::IDataset>(rows);
}

// A property the row does not have reads as an empty string, so the emptiness checks below catch
// missing ids as well as blank ones.
String Text(const Row& row, const char16_t* name)
{
    return ZEPT::GetStringProperty(row, name, String());
}

// The rows of a query for the inserter; the iterator holds the record set, so the
// rows stay readable while the inserter keeps them.
class DatasetRows : public vosk::Private::IteratorImplT<DatasetRows, Row>
{
public:
    explicit DatasetRows(Holdwell::CoPtr<Askwell::IDataset> rows) : m_pRows(std::move(rows)) {}
    bool AtEnd() const override { return m_pRows->AtEnd(); }
    // False even on the last row; a reader learns of the end from AtEnd alone.
    bool AtLast() const override { return false; }
    Row c_At() const override { return m_pRows->Peek(); }
    void Next() override { m_pRows->Next(); }
    // The rows can be walked once: a reset leaves the cursor where it is.
    void Reset() override {}

private:
    // Copies of the iterator share this record set and with it the current position.
    Holdwell::CoPtr<Askwell::IDataset> m_pRows;
};

KelmarUser::RowIterator Iterate(const Connection& connection, const char16_t* text)
{
    return KelmarUser::RowIterator(DatasetRows(Query(connection, String(text))));
}

// Equal texts, compared in a time that depends on their lengths only.
bool SameText(const String& a, const String& b)
{
    const int n = a.Length() > b.Length() ? a.Length() : b.Length();
    // The lengths count separately because the shorter text is padded with NULs below: "ab" and
    // "ab" followed by a NUL would otherwise compare equal.
    unsigned difference = a.Length() != b.Length() ? 1u : 0u;
    for (int i = 0; i < n; ++i) {
        const char16_t x = i < a.Length() ? a.c_str()[i] : u'\0';
        const char16_t y = i < b.Length() ? b.c_str()[i] : u'\0';
        // Differing bits are collected without leaving the loop, so the time taken does not tell
        // where the first mismatch is.
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

// "%1" to "%3" replaced by the arguments in one pass: text an argument brings in is
// never looked at again.
String FormatLine(const String& format, std::initializer_list<String> args)
{
    std::u16string out;
    const char16_t* p = format.c_str();
    const char16_t* const end = p + format.Length();
    while (p < end) {
        // With the arguments "%2" and "g", "User '%1' removed from group '%2'" becomes "User '%2'
        // removed from group 'g'": the inserted "%2" is not expanded. A number beyond the
        // arguments given, or a lone percent sign, is copied as it stands.
        if (p[0] == u'%' && p + 1 < end && p[1] >= u'1' && p[1] <= u'3' &&
            static_cast<std::size_t>(p[1] - u'1') < args.size()) {
            const String& arg = args.begin()[p[1] - u'1'];
            out.append(arg.c_str(), static_cast<std::size_t>(arg.Length()));
            p += 2;
        } else
            out.push_back(*p++);
    }
    return String(out.c_str(), static_cast<int>(out.size()));
}

// ---- the pending changes, read once ---------------------------------------------------

Rows ReadRows(const Holdwell::CoPtr<Askwell::IDataset>& set)
{
    // Walks the set to its end, so it can be read only once this way; a null set counts as empty.
    // The copy in the vector can then be scanned repeatedly by the checks and the writing.
    Rows rows;
    if (set)
        for (; !set->AtEnd(); set->Next())
            rows.push_back(set->Peek());
    return rows;
}

std::vector<String> ReadStrings(const Holdwell::CoPtr<Askwell::IStringset>& set)
{
    std::vector<String> strings;
    if (set)
        for (; !set->AtEnd(); set->Next())
            strings.push_back(set->Peek());
    return strings;
}

// One save in memory. "Dirty" rows are both new and changed ones, told apart by their IsNew
// property; the links have separate sets for removal and insertion. Members are initialised in the
// order of their declaration, so that order decides in which sequence the sets are fetched from
// the iterator.
struct Changes
{
    explicit Changes(KelmarUser::IUserServiceDataIterator& it)
        : deletedRepresentations(ReadRows(it.GetDeletedRepresentedUserLinks())),
          deletedTrusts(ReadRows(it.GetDeletedTrustedUserLinks())),
          deletedMemberships(ReadRows(it.GetDeletedUserGroupLinks())),
          deletedUsers(ReadStrings(it.GetDeletedUsers())), deletedGroups(ReadStrings(it.GetDeletedGroups())),
          dirtyGroups(ReadRows(it.GetDirtyGroups())), dirtyUsers(ReadRows(it.GetDirtyUsers())),
          insertedRepresentations(ReadRows(it.GetInsertedRepresentedUserLinks())),
          insertedTrusts(ReadRows(it.GetInsertedTrustedUserLinks())),
          insertedMemberships(ReadRows(it.GetInsertedUserGroupLinks()))
    {}

    // CheckMayChange relies on this to rule out deletions by anyone who is no administrator, so a
    // new kind of deletion has to be added here too.
    bool NothingDeleted() const
    {
        return deletedRepresentations.empty() && deletedTrusts.empty() && deletedMemberships.empty() &&
               deletedUsers.empty() && deletedGroups.empty();
    }
    bool Empty() const
    {
        return NothingDeleted() && dirtyGroups.empty() && dirtyUsers.empty() &&
               insertedRepresentations.empty() && insertedTrusts.empty() && insertedMemberships.empty();
    }

    Rows deletedRepresentations, deletedTrusts, deletedMemberships;
    std::vector<String> deletedUsers, deletedGroups;
    Rows dirtyGroups, dirtyUsers, insertedRepresentations, insertedTrusts, insertedMemberships;
};

// The arguments fill the two "%s" of the text by position: the empty property first, then the set
// it was found in.
[[noreturn]] void RaiseEmpty(const char16_t* property, const char16_t* set)
{
    const String format = Private::LoadStringW(Private::IDS_EMPTY_ROW_VALUE, "IDS_EMPTY_ROW_VALUE");
    Faulter::ThrowException(format.c_str(), String(property).SQuote(), String(set).SQuote());
}

// Every listed id must be present in every row. With `named`, a row marked IsNew must carry a Name
// as well.
void CheckRows(const Rows& rows, const char16_t* set, std::initializer_list<const char16_t*> ids, bool named)
{
    for (const Row& row : rows) {
        for (const char16_t* id : ids)
            if (Text(row, id).IsEmpty())
                RaiseEmpty(id, set);
        if (named && ZEPT::GetBoolProperty(row, u"IsNew", false) && Text(row, u"Name").IsEmpty())
            RaiseEmpty(u"Name", set);
    }
}

void CheckStrings(const std::vector<String>& ids, const char16_t* set)
{
    for (const String& id : ids)
        if (id.IsEmpty())
            RaiseEmpty(u"ID", set);
}

// Nothing is written from a row without the ids it needs.
void CheckChanges(const Changes& c)
{
    CheckRows(c.deletedRepresentations, u"DeletedRepresentedUserLinks",
              {u"RepresentingUserID", u"RepresentedUserID"}, false);
    CheckRows(c.deletedTrusts, u"DeletedTrustedUserLinks", {u"TrustingUserID", u"TrustedUserID"}, false);
    CheckRows(c.deletedMemberships, u"DeletedUserGroupLinks", {u"UserID", u"GroupID"}, false);
    CheckStrings(c.deletedUsers, u"DeletedUsers");
    CheckStrings(c.deletedGroups, u"DeletedGroups");
    CheckRows(c.dirtyUsers, u"DirtyUsers", {u"UserID"}, true);
    CheckRows(c.dirtyGroups, u"DirtyGroups", {u"GroupID"}, true);
    CheckRows(c.insertedMemberships, u"InsertedUserGroupLinks", {u"UserID", u"GroupID"}, false);
    CheckRows(c.insertedTrusts, u"InsertedTrustedUserLinks", {u"TrustingUserID", u"TrustedUserID"}, false);
    CheckRows(c.insertedRepresentations, u"InsertedRepresentedUserLinks",
              {u"RepresentingUserID", u"RepresentedUserID"}, false);
}

// ---- the store ------------------------------------------------------------------------

class UserServiceImpl : public Holdwell::AggregatableUnknownImplBase, public KelmarUser::IUserServiceImpl
{
public:
    // m_Inner and the lambda inside m_Lock both refer back to this object; as its members they do
    // not outlive it. Each time the lock asks about a session, the lambda runs a query on a
    // connection of its own.
    UserServiceImpl(IUnknown* outer, vosk::IServiceEnvironment* environment)
        : Holdwell::AggregatableUnknownImplBase(outer), m_Inner(*this), m_pEnvironment(environment),
          // A lock whose session has no row any more (logged off, timed out) is free.
          m_Lock([this](const String& sessionID) {
              String userName;
              return SessionIDToUserName(sessionID, userName);
          })
    {}

    using Holdwell::AggregatableUnknownImplBase::AddRef;
    using Holdwell::AggregatableUnknownImplBase::QueryInterface;
    using Holdwell::AggregatableUnknownImplBase::Release;

    // Hands out the inner interface without adding a reference.
    IUnknown* Inner() { return &m_Inner; }

    bool CheckCredentials(const String& userName, const String& password) override;
    void LoadData(KelmarUser::IUserServiceDataInserter* inserter) override;
    void LockEdit() override
    {
        // The owner of the lock is the user and session the client agent reports, not something
        // the caller passes in; UnLockEdit identifies itself the same way.
        const Holdwell::CoPtr<KelmarUser::IClientAgent> agent = Agent();
        m_Lock.LockEdit(agent->GetClientUserID(), agent->GetClientSessionID());
    }
    void SaveChanges(KelmarUser::IUserServiceDataIterator* changes) override;
    bool SessionIDToUserName(const String& sessionID, String& userName) override;
    void UnLockEdit() override
    {
        const Holdwell::CoPtr<KelmarUser::IClientAgent> agent = Agent();
        m_Lock.UnLockEdit(agent->GetClientUserID(), agent->GetClientSessionID());
    }

protected:
    // Knows the service interface only. IUnknown is not answered here, since which IUnknown is
    // right depends on whether the object is aggregated; InnerUnknown deals with its own before it
    // calls this.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarUser::IUserServiceImpl>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // The aggregate's view: counts this object alone and answers its one interface,
    // whose references then count on the outer object.
    class InnerUnknown final : public IUnknown
    {
    public:
        explicit InnerUnknown(UserServiceImpl& owner) : m_Owner(owner) {}
        HRESULT QueryInterface(REFIID iid, void** object) override
        {
            if (!object)
                return E_POINTER;
            // COM identity rule for aggregates: the inner object answers IUnknown with itself, not
            // with the outer one. The outer object owns it through this pointer, and a reference
            // counted on the outer would keep the aggregate alive for ever.
            if (IsEqualGUID(iid, IID_IUnknown)) {
                AddRef();
                *object = static_cast<IUnknown*>(this);
                return S_OK;
            }
            return m_Owner.QueryInterface_(iid, object);
        }
        std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++m_nCount); }
        std::uint32_t Release() override
        {
            // The new count is kept in a local because Destroy_ may take this object with it,
            // being a member of the owner; m_nCount must not be read after that.
            const int count = --m_nCount;
            if (count == 0)
                m_Owner.Destroy_();
            return static_cast<std::uint32_t>(count);
        }

    private:
        UserServiceImpl& m_Owner;
        // The first reference exists from construction on; the Release that brings the count to
        // zero destroys the owner.
        std::atomic<int> m_nCount{1};
    };

    // What one save writes, on the connection of its transaction.
    struct Save
    {
        // The same connection the transaction runs on. A statement sent over another one would not
        // be committed or undone with the rest of the save.
        Connection connection;
        // A plain reference: SaveChanges holds the agent until the last row is written.
        KelmarUser::IClientAgent& agent;
        // Whether PERMISSION_LOG exists, looked up once per save instead of once per line.
        bool log;
        bool admin;
        // The save that creates the first administrator of a store without users.
        bool founding;
    };

    Connection GetConnection() const
    {
        return m_pEnvironment->GetService<Tablora::IConnectionProvider>()->GetConnection();
    }
    Holdwell::CoPtr<KelmarUser::IClientAgent> Agent() const
    {
        return m_pEnvironment->GetService<KelmarUser::IClientAgent>();
    }
    String ClientAddress() const;

    static bool IsAdministrator(const Connection& connection, const UserID& caller);
    // True when the save founds the store (its first administrator), false when it is
    // the caller's own password; raises for anything else.
    static bool CheckMayChange(const Connection& connection, const UserID& caller, const Changes& changes);
    static void WriteLine(const Save& save, unsigned id, const char* idText,
                          std::initializer_list<String> args);
    static void CheckPassword(const Save& save, const Row& row);
    static void WriteUser(const Save& save, const Row& row);

    InnerUnknown m_Inner;
    vosk::IServiceEnvironment* m_pEnvironment; // not owned: it outlives the store
    // Lives in this store object, so clients exclude each other only when they use the same store.
    KelmarUser::UserServiceEditLock m_Lock;
    // The counts live in memory with the store: a new store starts without any recorded failures.
    LogonThrottle m_Throttle;
};

// `password` is compared with the PASSWD column as it stands, so a caller must pass it in the form
// in which the column holds it.
bool UserServiceImpl::CheckCredentials(const String& userName, const String& password)
{
    // Known and unknown names, right and wrong passwords, refused and allowed checks
    // all run the query and one comparison of a 32-character digest.
    String stored = kNoDigest;
    bool found = false;
    {
        // The block lets go of the record set before the possible wait of up to four seconds.
        const Holdwell::CoPtr<Askwell::IDataset> rows =
            Query(GetConnection(), u"SELECT PASSWD FROM {USERS} WHERE NAME=?", {{u"NAME", Value(userName)}});
        if (!rows->AtEnd()) {
            found = true;
            stored = Text(rows->Peek(), u"PASSWD");
        }
    }
    const bool same = SameText(stored, password);
    // `found` is needed because an unknown name was compared with kNoDigest: without it, someone
    // sending exactly that text would match. A user whose PASSWD is empty cannot log on, not even
    // with an empty password.
    const bool match = found && same && !stored.IsEmpty() && !password.IsEmpty();
    const String address = ClientAddress();
    // Asked only after the query and the comparison, so that a refusal does the same work as a
    // wrong password. A refused check neither waits nor counts as a further failure, and the right
    // password is refused as well.
    if (m_Throttle.IsBlocked(userName, address))
        return false;
    // Outside every lock: the throttle's own and the store's.
    m_Throttle.Pause(userName);
    // The wait before this came from earlier failures. The fifth failure of a name is therefore
    // still answered at once, and the next check that is not refused waits 250 ms, even with the
    // right password.
    if (match)
        m_Throttle.Succeeded(userName, address);
    else
        m_Throttle.Failed(userName, address);
    return match;
}

// The address of the network client the calling thread serves; empty outside a server.
String UserServiceImpl::ClientAddress() const
{
    // FindService, unlike the GetService calls for the connection and the agent, is used where the
    // service may be absent. All callers without an address then share one throttle pair per name.
    const auto agent = m_pEnvironment->FindService<KelmarUser::IClientAddress>();
    return agent ? agent->GetClientAddress() : String();
}

// Fills the inserter over a single connection, users and groups ahead of the links that name them.
// PASSWD is not among the selected columns, so stored passwords do not leave the store this way.
void UserServiceImpl::LoadData(KelmarUser::IUserServiceDataInserter* inserter)
{
    const Connection connection = GetConnection();
    inserter->InsertUsers(Iterate(connection, u"SELECT ID, NAME, DESCR FROM {USERS} ORDER BY NAME"));
    inserter->InsertGroups(Iterate(connection, u"SELECT ID, NAME, DESCR FROM {GROUPS} ORDER BY NAME"));
    inserter->InsertUsersGroups(Iterate(connection, u"SELECT USERID, GROUPID FROM {USERS_GROUPS}"));
    inserter->InsertTrustedUserMappings(
        Iterate(connection, u"SELECT USERID, TRUSTED_USERID FROM {TRUSTED_USERS}"));
    {
        // The current user is taken from the row of the client's session. Without such a row
        // SetCurrentUserID is not called, and the rest of the data is loaded all the same.
        const Holdwell::CoPtr<Askwell::IDataset> session =
            Query(connection, u"SELECT USERID FROM {USERSESSIONS} WHERE ID=?",
                  {{u"ID", Value(Agent()->GetClientSessionID())}});
        if (!session->AtEnd())
            inserter->SetCurrentUserID(UserID(Text(session->Peek(), u"USERID")));
    }
    inserter->InsertRepresentedUserMappings(
        Iterate(connection, u"SELECT REPRESENTING_USERID, REPRESENTED_USERID FROM {REPRESENTED_USERS}"));
}

// The join needs both rows: a session whose user is gone gives false just like an unknown session.
// The edit lock uses this answer to decide whether the session holding it still exists.
bool UserServiceImpl::SessionIDToUserName(const String& sessionID, String& userName)
{
    const Holdwell::CoPtr<Askwell::IDataset> rows = Query(
        GetConnection(), u"SELECT u.NAME FROM {USERSESSIONS} s, {USERS} u WHERE s.ID=? AND s.USERID=u.ID",
        {{u"ID", Value(sessionID)}});
    if (rows->AtEnd()) {
        // Cleared so that a name from an earlier call does not remain in the caller's variable.
        userName = String();
        return false;
    }
    userName = Text(rows->Peek(), u"NAME");
    return true;
}

// Reads the memberships as the database holds them before any statement of this save, so a save
// that adds its caller to the group does not authorise itself.
bool UserServiceImpl::IsAdministrator(const Connection& connection, const UserID& caller)
{
    // A client without a user id is never an administrator; the query is not even run.
    if (caller.Get().IsEmpty())
        return false;
    const Holdwell::CoPtr<Askwell::IDataset> names = Query(
        connection, u"SELECT g.NAME FROM {USERS_GROUPS} ug, {GROUPS} g WHERE ug.USERID=? AND g.ID=ug.GROUPID",
        {{u"USERID", Value(caller.Get())}});
    for (; !names->AtEnd(); names->Next()) {
        const String name = Text(names->Peek(), u"NAME");
        if (Textura::StrCompareIC(name.c_str(), name.Length(), kAdministrator.c_str(),
                                  kAdministrator.Length()) == 0)
            return true;
    }
    return false;
}

// Whoever is no administrator may change his own password with his old one, and may
// create the first administrator of a store without users; nothing else.
bool UserServiceImpl::CheckMayChange(const Connection& connection, const UserID& caller, const Changes& c)
{
    // The same comparison as in IsAdministrator; the two must agree, or a founding save could
    // create a group that later does not count as the administrators' group.
    const auto isAdminName = [](const String& name) {
        return Textura::StrCompareIC(name.c_str(), name.Length(), kAdministrator.c_str(),
                                     kAdministrator.Length()) == 0;
    };
    // Covers deletions, trusts and representations only. Changed groups and new memberships are
    // left out on purpose of the two cases below: a founding save needs them, a password change
    // must have none.
    const bool onlyUsers =
        c.NothingDeleted() && c.insertedRepresentations.empty() && c.insertedTrusts.empty();
    bool anyUser = false;
    {
        const Holdwell::CoPtr<Tablora::IRecordset> users =
            Command(connection, String(u"SELECT ID FROM {USERS}"), {})
                ->OpenRecordset(1, adOpenStatic, adLockReadOnly, adUseClient);
        anyUser = !users->IsEmpty();
    }
    if (!anyUser) {
        // The first administrator: new users only, one of them made a member of a
        // group named ADMINISTRATOR, which exists or is made in the same save.
        bool allNew = !c.dirtyUsers.empty();
        // One row that is not new spoils the whole save, as does a save without any user row, for
        // which allNew began as false.
        for (const Row& user : c.dirtyUsers)
            allNew = allNew && ZEPT::GetBoolProperty(user, u"IsNew", false);
        // Example: new user U1, new group G1 named "Administrator" and the link U1 to G1. U1 is
        // found among the dirty users, G1 among the dirty groups with a matching name, so founded
        // becomes true.
        bool founded = false;
        for (const Row& link : c.insertedMemberships) {
            const String userID = Text(link, u"UserID");
            const String groupID = Text(link, u"GroupID");
            bool newUser = false;
            for (const Row& user : c.dirtyUsers)
                newUser = newUser || Text(user, u"UserID") == userID;
            bool adminGroup = false;
            for (const Row& group : c.dirtyGroups)
                adminGroup =
                    adminGroup || (Text(group, u"GroupID") == groupID && isAdminName(Text(group, u"Name")));
            // The group is not named so in this save, so a group already stored under that id may
            // supply the name.
            if (!adminGroup) {
                const Holdwell::CoPtr<Askwell::IDataset> group =
                    Query(connection, u"SELECT NAME FROM {GROUPS} WHERE ID=?", {{u"ID", Value(groupID)}});
                adminGroup = !group->AtEnd() && isAdminName(Text(group->Peek(), u"NAME"));
            }
            // One such link is enough; further new users, groups and memberships may come in the
            // same save.
            founded = founded || (newUser && adminGroup);
        }
        if (onlyUsers && allNew && founded)
            return true;
    } else if (onlyUsers && c.dirtyGroups.empty() && c.insertedMemberships.empty() &&
               c.dirtyUsers.size() == 1 && !caller.Get().IsEmpty()) {
        // A user's own password, with nothing else of him changed.
        const Row& row = c.dirtyUsers.front();
        // The row has to be the caller's own, must not be new and must really carry a new
        // password; a save that only repeats his data is refused.
        if (Text(row, u"UserID") == caller.Get() && !ZEPT::GetBoolProperty(row, u"IsNew", false) &&
            ZEPT::ContainsProperty(row, u"NewPassword")) {
            const Holdwell::CoPtr<Askwell::IDataset> stored =
                Query(connection, u"SELECT NAME, DESCR, PASSWD FROM {USERS} WHERE ID=?",
                      {{u"ID", Value(caller.Get())}});
            if (!stored->AtEnd()) {
                const Row now = stored->Peek();
                // Name and description must equal the stored ones because WriteUser writes them
                // back along with the password; otherwise a password change could also rename the
                // user. A user with no stored password cannot set one himself.
                if (Text(now, u"NAME") == Text(row, u"Name") && Text(now, u"DESCR") == Text(row, u"Descr") &&
                    !Text(now, u"PASSWD").IsEmpty() && Text(now, u"PASSWD") == Text(row, u"OldPassword"))
                    return false;
            }
        }
    }
    // Every case that found no reason to allow the save ends here. Returning false above means
    // "allowed, but not a founding save", so a refusal has to be an exception.
    const String format =
        Private::LoadStringW(Private::IDS_USER_NOT_ADMINISTRATOR, "IDS_USER_NOT_ADMINISTRATOR");
    Faulter::ThrowException(format.c_str(), caller.Get().SQuote());
}

void UserServiceImpl::WriteLine(const Save& save, unsigned id, const char* idText,
                                std::initializer_list<String> args)
{
    // The text is built before the log is checked, so a missing string resource raises an error
    // whether or not PERMISSION_LOG exists.
    const String line = FormatLine(Private::LoadStringW(id, idText), args);
    if (!save.log)
        return;
    Chronel::DateTime now;
    now.GetCurrentDateTime();
    // Runs on the connection of the save, so the line is committed together with the change it
    // describes. USERID is the user who makes the change; the users or groups affected appear only
    // in the text.
    Execute(save.connection, u"INSERT INTO PERMISSION_LOG(CHDATE, USERID, USERACTION) VALUES(?,?,?)",
            {{u"CHDATE", Value(now)},
             {u"USERID", Value(save.agent.GetClientUserID().Get())},
             {u"USERACTION", Value(line)}});
}

// Accepts a new password for either of two reasons: the old one was given, or an administrator's
// or founding save carries the proof computed below. Otherwise it raises, and the save ends
// without a commit.
void UserServiceImpl::CheckPassword(const Save& save, const Row& row)
{
    const String id = Text(row, u"UserID");
    const String old = Text(row, u"OldPassword");
    // Stays empty for a new user, who has no row yet, and then matches an empty OldPassword.
    // CheckMayChange has already compared the old password of a user changing his own, so he
    // passes here as well.
    String stored;
    {
        const Holdwell::CoPtr<Askwell::IDataset> rows =
            Query(save.connection, u"SELECT PASSWD FROM {USERS} WHERE ID=?", {{u"ID", Value(id)}});
        if (!rows->AtEnd())
            stored = Text(rows->Peek(), u"PASSWD");
    }
    if (stored == old)
        return;
    // The proof of a password set without the old one: only an administrator may, and
    // the founding save, whose new users the user service sends with it.
    const String proof =
        KelmarUser::EncryptUserNamePassword(save.agent.GetClientSessionID(), Text(row, u"NewPassword"));
    // The proof takes the place of the old password in the OldPassword property. It is computed
    // from the client's session id and the new password, so one made for another session or
    // another password does not match.
    if ((save.admin || save.founding) && old == proof)
        return;
    Faulter::ThrowException(
        "Could not change password for user ID=%s because an old password was not correctly specified",
        Textura::StringT<char>(id).SQuote());
}

void UserServiceImpl::WriteUser(const Save& save, const Row& row)
{
    // The presence of NewPassword decides, not its value; a row without that property leaves
    // PASSWD out of the statement, and a stored password stays as it is.
    const bool hasPassword = ZEPT::ContainsProperty(row, u"NewPassword");
    if (hasPassword)
        CheckPassword(save, row);
    const String id = Text(row, u"UserID");
    const String name = Text(row, u"Name");
    const String descr = Text(row, u"Descr");
    const Value password(Text(row, u"NewPassword"));
    if (ZEPT::GetBoolProperty(row, u"IsNew", false)) {
        // Here the log line precedes the statement, for links it follows; since both belong to one
        // transaction, neither is kept without the other.
        WriteLine(save, Private::IDS_USER_ADDED, "IDS_USER_ADDED", {id, name, descr});
        if (hasPassword)
            Execute(save.connection, u"INSERT INTO {USERS} (ID, NAME, DESCR, PASSWD) VALUES(?,?,?,?)",
                    {{u"ID", Value(id)},
                     {u"NAME", Value(name)},
                     {u"DESCR", Value(descr)},
                     {u"PASSWD", password}});
        else
            Execute(save.connection, u"INSERT INTO {USERS} (ID, NAME, DESCR) VALUES(?,?,?)",
                    {{u"ID", Value(id)}, {u"NAME", Value(name)}, {u"DESCR", Value(descr)}});
    } else {
        WriteLine(save, Private::IDS_USER_UPDATED, "IDS_USER_UPDATED", {id, name, descr});
        if (hasPassword)
            Execute(save.connection, u"UPDATE {USERS} SET NAME=?, DESCR=?, PASSWD=? WHERE ID=?",
                    {{u"NAME", Value(name)},
                     {u"DESCR", Value(descr)},
                     {u"PASSWD", password},
                     {u"ID", Value(id)}});
        else
            Execute(save.connection, u"UPDATE {USERS} SET NAME=?, DESCR=? WHERE ID=?",
                    {{u"NAME", Value(name)}, {u"DESCR", Value(descr)}, {u"ID", Value(id)}});
    }
    // A new user with a password thus gets two lines, "User added" and "Password changed". Only
    // the id is logged, never the password.
    if (hasPassword)
        WriteLine(save, Private::IDS_USER_PASSWORD_CHANGED, "IDS_USER_PASSWORD_CHANGED", {id});
}

void UserServiceImpl::SaveChanges(KelmarUser::IUserServiceDataIterator* iterator)
{
    // Reading and checking come first, so a malformed set of changes costs neither a connection
    // nor a transaction.
    const Changes c(*iterator);
    CheckChanges(c);
    const Connection connection = GetConnection();
    const Holdwell::CoPtr<KelmarUser::IClientAgent> agent = Agent();
    Tablora::Transaction transaction(u"UserServiceImpl::SaveData", connection, true);
    // The caller is whoever the client agent names; nothing in the changes can claim another
    // identity. The rights are checked inside the transaction that does the writing.
    const UserID caller = agent->GetClientUserID();
    const bool admin = IsAdministrator(connection, caller);
    // An administrator skips CheckMayChange, and an empty save passes for everyone because it
    // writes nothing. For all others CheckMayChange raises unless the save is allowed.
    const bool founding = !admin && !c.Empty() && CheckMayChange(connection, caller, c);

    const Holdwell::CoPtr<Tablora::ITableDefs> tables = connection->GetTableDefs();
    const Save save{connection, *agent, tables->TableExists(kPermissionLog), admin, founding};
    // These two tables may be absent, and a DELETE on a missing table would fail the whole save.
    // DOCUMENT_PERMISSIONS2 is not tested, so it has to exist as soon as a user or group is
    // deleted.
    const bool effective = tables->TableExists(u"EFFECTIVE_USER_PERMISSION");
    const bool tablePermissions = tables->TableExists(u"TABLE_PERMISSIONS2");

    // Removals run before insertions: if a save both removes and adds the link U1 to G1, the link
    // exists afterwards. In the opposite order it would be gone.
    for (const Row& row : c.deletedRepresentations) {
        const String a = Text(row, u"RepresentingUserID"), b = Text(row, u"RepresentedUserID");
        Execute(connection,
                u"DELETE FROM {REPRESENTED_USERS} WHERE REPRESENTING_USERID=? AND REPRESENTED_USERID=?",
                {{u"REPRESENTING_USERID", Value(a)}, {u"REPRESENTED_USERID", Value(b)}});
        WriteLine(save, Private::IDS_REPRESENTED_USER_LINK_REMOVED, "IDS_REPRESENTED_USER_LINK_REMOVED",
                  {a, b});
    }
    for (const Row& row : c.deletedTrusts) {
        const String a = Text(row, u"TrustingUserID"), b = Text(row, u"TrustedUserID");
        Execute(connection, u"DELETE FROM {TRUSTED_USERS} WHERE USERID=? AND TRUSTED_USERID=?",
                {{u"USERID", Value(a)}, {u"TRUSTED_USERID", Value(b)}});
        WriteLine(save, Private::IDS_TRUSTED_USER_LINK_REMOVED, "IDS_TRUSTED_USER_LINK_REMOVED", {a, b});
    }
    for (const Row& row : c.deletedMemberships) {
        const String a = Text(row, u"UserID"), b = Text(row, u"GroupID");
        Execute(connection, u"DELETE FROM {USERS_GROUPS} WHERE USERID=? AND GROUPID=?",
                {{u"USERID", Value(a)}, {u"GROUPID", Value(b)}});
        WriteLine(save, Private::IDS_USER_GROUP_LINK_REMOVED, "IDS_USER_GROUP_LINK_REMOVED", {a, b});
    }
    // Nothing that names a deleted id stays for a later user or group of that id.
    for (const String& id : c.deletedUsers) {
        Execute(connection, u"DELETE FROM {USERS} WHERE ID=?", {{u"ID", Value(id)}});
        // SID_TYPE 0 marks a user's entry and 1 a group's, so a user and a group with the same id
        // keep their permissions apart.
        Execute(connection, u"DELETE FROM {DOCUMENT_PERMISSIONS2} WHERE SID_TYPE=? AND SID_VALUE=?",
                {{u"SID_TYPE", Value(0)}, {u"SID_VALUE", Value(id)}});
        if (effective)
            Execute(connection, u"DELETE FROM {EFFECTIVE_USER_PERMISSION} WHERE USERID=?",
                    {{u"USERID", Value(id)}});
        // Takes the memberships the save did not list itself. They get no lines of their own in
        // the log; the line for the removed user stands for them.
        Execute(connection, u"DELETE FROM {USERS_GROUPS} WHERE USERID=?", {{u"USERID", Value(id)}});
        // The user may stand on either side of a trust, and likewise of a representation below, so
        // both columns are searched.
        Execute(connection, u"DELETE FROM {TRUSTED_USERS} WHERE USERID=? OR TRUSTED_USERID=?",
                {{u"USERID", Value(id)}, {u"TRUSTED_USERID", Value(id)}});
        Execute(connection,
                u"DELETE FROM {REPRESENTED_USERS} WHERE REPRESENTING_USERID=? OR REPRESENTED_USERID=?",
                {{u"REPRESENTING_USERID", Value(id)}, {u"REPRESENTED_USERID", Value(id)}});
        // Ends the user's sessions: SessionIDToUserName no longer finds them, and an edit lock
        // held by one of them counts as free.
        Execute(connection, u"DELETE FROM {USERSESSIONS} WHERE USERID=?", {{u"USERID", Value(id)}});
        if (tablePermissions)
            Execute(connection, u"DELETE FROM {TABLE_PERMISSIONS2} WHERE SID_TYPE=? AND SID_VALUE=?",
                    {{u"SID_TYPE", Value(0)}, {u"SID_VALUE", Value(id)}});
        WriteLine(save, Private::IDS_USER_REMOVED, "IDS_USER_REMOVED", {id});
    }
    for (const String& id : c.deletedGroups) {
        Execute(connection, u"DELETE FROM {GROUPS} WHERE ID=?", {{u"ID", Value(id)}});
        Execute(connection, u"DELETE FROM {DOCUMENT_PERMISSIONS2} WHERE SID_TYPE=? AND SID_VALUE=?",
                {{u"SID_TYPE", Value(1)}, {u"SID_VALUE", Value(id)}});
        // Only the links go; the members themselves remain as users.
        Execute(connection, u"DELETE FROM {USERS_GROUPS} WHERE GROUPID=?", {{u"GROUPID", Value(id)}});
        if (tablePermissions)
            Execute(connection, u"DELETE FROM {TABLE_PERMISSIONS2} WHERE SID_TYPE=? AND SID_VALUE=?",
                    {{u"SID_TYPE", Value(1)}, {u"SID_VALUE", Value(id)}});
        WriteLine(save, Private::IDS_GROUP_REMOVED, "IDS_GROUP_REMOVED", {id});
    }
    // Users and groups are written before the links, so a link to a user or group created in this
    // save finds its row in place.
    for (const Row& row : c.dirtyUsers)
        WriteUser(save, row);
    for (const Row& row : c.dirtyGroups) {
        const String id = Text(row, u"GroupID"), name = Text(row, u"Name"), descr = Text(row, u"Descr");
        if (ZEPT::GetBoolProperty(row, u"IsNew", false)) {
            WriteLine(save, Private::IDS_GROUP_ADDED, "IDS_GROUP_ADDED", {id, name, descr});
            Execute(connection, u"INSERT INTO {GROUPS} (ID, NAME, DESCR) VALUES(?,?,?)",
                    {{u"ID", Value(id)}, {u"NAME", Value(name)}, {u"DESCR", Value(descr)}});
        } else {
            WriteLine(save, Private::IDS_GROUP_UPDATED, "IDS_GROUP_UPDATED", {id, name, descr});
            // The id selects the row and is never changed; an id that is not stored updates
            // nothing and raises no error here.
            Execute(connection, u"UPDATE {GROUPS} SET NAME=?, DESCR=? WHERE ID=?",
                    {{u"NAME", Value(name)}, {u"DESCR", Value(descr)}, {u"ID", Value(id)}});
        }
    }
    for (const Row& row : c.insertedMemberships) {
        const String a = Text(row, u"UserID"), b = Text(row, u"GroupID");
        Execute(connection, u"INSERT INTO {USERS_GROUPS} (USERID, GROUPID) VALUES(?,?)",
                {{u"USERID", Value(a)}, {u"GROUPID", Value(b)}});
        WriteLine(save, Private::IDS_USER_GROUP_LINK_ADDED, "IDS_USER_GROUP_LINK_ADDED", {a, b});
    }
    for (const Row& row : c.insertedTrusts) {
        const String a = Text(row, u"TrustingUserID"), b = Text(row, u"TrustedUserID");
        // USERID holds the one who trusts and TRUSTED_USERID the one who is trusted; swapping the
        // two values would reverse the trust.
        Execute(connection, u"INSERT INTO {TRUSTED_USERS} (USERID, TRUSTED_USERID) VALUES(?,?)",
                {{u"USERID", Value(a)}, {u"TRUSTED_USERID", Value(b)}});
        WriteLine(save, Private::IDS_TRUSTED_USER_LINK_ADDED, "IDS_TRUSTED_USER_LINK_ADDED", {a, b});
    }
    for (const Row& row : c.insertedRepresentations) {
        const String a = Text(row, u"RepresentingUserID"), b = Text(row, u"RepresentedUserID");
        Execute(connection,
                u"INSERT INTO {REPRESENTED_USERS} (REPRESENTING_USERID, REPRESENTED_USERID) VALUES(?,?)",
                {{u"REPRESENTING_USERID", Value(a)}, {u"REPRESENTED_USERID", Value(b)}});
        WriteLine(save, Private::IDS_REPRESENTED_USER_LINK_ADDED, "IDS_REPRESENTED_USER_LINK_ADDED", {a, b});
    }
    // Nothing is kept before this point: an exception from any statement or check above skips the
    // commit, for the log lines too.
    transaction.Commit(false);
}

} // namespace

Holdwell::CoPtr<KelmarUser::IUserServiceImpl> Create_UserServiceImpl(vosk::IServiceEnvironment* environment)
{
    // Without an outer object the store stands alone and counts its own references.
    return Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(static_cast<KelmarUser::IUserServiceImpl*>(
        new Holdwell::UnknownImplT<UserServiceImpl>(nullptr, environment)));
}

Holdwell::CoPtr<IUnknown> Create_UserServiceImpl(IUnknown* outer, vosk::IServiceEnvironment* environment)
{
    auto* object = new Holdwell::UnknownImplT<UserServiceImpl>(outer, environment);
    // The creator of an aggregate gets the inner IUnknown, not the service interface: references
    // to that interface count on the outer object, so holding one would not control the lifetime
    // of the inner.
    return Holdwell::CoPtr<IUnknown>(object->Inner());
}

} // namespace KelmarUserBackend
