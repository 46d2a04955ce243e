// The handler of "Kelmar/ThesService": the thesauri of KELMAR_THES with their nodes
// (KELMAR_THES_NODES) and links (KELMAR_THES_RELS), as the thesaurus model loads them
// level by level and saves them as change sets, and the in-memory edit locks.
//
// A link row carries no thesaurus: the links of a thesaurus are found by joining one
// end to its nodes. A root node is the child of a "ParentChild" link from "0", the ID
// of no node.
//
// The lock table maps a thesaurus name (exact, case-sensitive) to the session ID of
// its holder. It lives only in memory, is guarded by m_lock and is shared by every
// request that reaches this handler (on the document server: every client). A save or
// removal by a live session other than the holder is refused; a client that takes no
// lock still saves.
//
// A client's save, removal or lock needs an administrator or the write right that the
// entries stored for the thesaurus table KELMAR_THES in TABLE_PERMISSIONS2 give it (the
// tables' default, which grants everybody everything, does not count); reading is open.
#include "kelmardb_clientrights.h"
#include "kelmardb_requesthandler.h"
#include "kelmardb_requeststatements.h"
#include "session/kelmardb_resources.h"

#include <kelmardb_requesthandlers.h>

#include <kelmardoc_session.h>

#include <Askwell_QueryParam.h>
#include <Askwell_RequestParams.h>
#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarThes_ServiceInterfaces.h>
#include <KelmarUser_Interfaces.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Tablora_Command.h>
#include <Tablora_FieldValues.h>
#include <Tablora_Transaction.h>

#include <vector>

namespace KelmarDB {

namespace {

using String = Textura::StringT<char16_t>;
using namespace RequestStatements;
using Value = Tablora::IParameters::Value;
using RowPtrC = Holdwell::CoPtrC<ZEPT::IProperties>;

// Goes with the line number into the assertion errors and the mutex guards below.
constexpr char kFile[] = "source\\kelmardb_thesaurus";
// The table whose permission list gives clients the right to change thesauri.
constexpr char16_t kThesTable[] = u"KELMAR_THES";

// A macro rather than a constant, so that adjacent literals join into one statement text at
// compile time. The statement must give the node table the alias tn. The list neither starts nor
// ends with a space, so the texts around it supply them, as in "SELECT " and " FROM".
#define KDB_NODE_COLUMNS                                                                                     \
    u"tn.ID, tn.DESCR, tn.CRDATE, tn.ORIG_ID, tn.CHILD_COUNT, tn.PARENT_LINK_COUNT, tn.EXTERN_LINK_COUNT, "  \
    u"tn.THES_COMMENT"

// The text is passed separately from the condition because the reported wording can differ from
// the tested expression: UnloadServerThesaurus_ tests IsNull but reports "!thesService.IsEmpty()".
void Assert(bool holds, const char* text, int line)
{
    if (!holds)
        Faulter::ThrowAssertException(text, kFile, line);
}

String TextParam(const RequestPtrC& request, const char16_t* name)
{
    String value;
    ZEPT::ConvertOrEmpty(value, request->GetParam(name));
    return value;
}

// The current row of a record set through its property view.
RowPtrC CurrentRow(const RecordsetPtr& rows)
{
    // Peek reads the row without moving on. A caller that wants a default for an empty set has to
    // test GetEOF before it comes here.
    return Holdwell::CoPtr<Askwell::IDataset>(rows)->Peek();
}

// The lock texts take the thesaurus name and, for the others' locks, the holder's user.
String LockText(unsigned id, const char* idText)
{
    // The result is a pattern, not a finished message: callers pass it to ThrowException or Format
    // together with the names to fill in.
    return Private::LoadStringW(id, idText);
}

} // namespace

// The constructor ties each request name to one private method. Most reads are just a statement
// text and its parameter names handed to RecordsetResult, FindResult or CountResult. Saving and
// removing share a fixed order: write right, lock holder, unloading the server's copy, then one
// transaction. The lock table is the only state the class itself declares, so everything else is
// read from the database per request.
class ThesaurusRequestHandler : public DynamicRequestHandlerBase
{
public:
    explicit ThesaurusRequestHandler(vosk::IServiceEnvironment* environment)
        : DynamicRequestHandlerBase(environment)
    {
        using H = ThesaurusRequestHandler;
        // The strings are the names under which clients send their requests; a method can be
        // renamed freely, its string cannot. Every callback keeps `this`, so none may be used
        // after the handler is gone.
        RegisterRequest(u"AppendNodesByDescriptor", Callback<&H::AppendNodesByDescriptor_>(this));
        RegisterRequest(u"AppendNodesBySynonymTarget", Callback<&H::AppendNodesBySynonymTarget_>(this));
        RegisterRequest(u"FindNodeByID", Callback<&H::FindNodeByID_>(this));
        RegisterRequest(u"FindThesaurusByName", Callback<&H::FindThesaurusByName_>(this));
        RegisterRequest(u"GetNodeLinkCountInfo", Callback<&H::GetNodeLinkCountInfo_>(this));
        RegisterRequest(u"GetRootNodeCount", Callback<&H::GetRootNodeCount_>(this));
        RegisterRequest(u"GetThesauriNames", Callback<&H::GetThesauriNames_>(this));
        RegisterRequest(u"GetThesaurusChangeDate", Callback<&H::GetThesaurusChangeDate_>(this));
        RegisterRequest(u"GetTreeNodeCount", Callback<&H::GetTreeNodeCount_>(this));
        RegisterRequest(u"LoadChildNodes", Callback<&H::LoadChildNodes_>(this));
        RegisterRequest(u"LoadParentNodes", Callback<&H::LoadParentNodes_>(this));
        RegisterRequest(u"LoadRootNodes", Callback<&H::LoadRootNodes_>(this));
        RegisterRequest(u"LoadSeeAlsoNodes", Callback<&H::LoadSeeAlsoNodes_>(this));
        RegisterRequest(u"LoadSynonymBackNodes", Callback<&H::LoadSynonymBackNodes_>(this));
        RegisterRequest(u"LoadSynonymNodes", Callback<&H::LoadSynonymNodes_>(this));
        RegisterRequest(u"RemoveThesaurusByName", Callback<&H::RemoveThesaurusByName_>(this));
        RegisterRequest(u"SaveThesaurus", Callback<&H::SaveThesaurus_>(this));
        RegisterRequest(u"ThesaurusWithNameExists", Callback<&H::ThesaurusWithNameExists_>(this));
        RegisterRequest(u"GetAllThesData", Callback<&H::GetAllThesData_>(this));
        RegisterRequest(u"SetThesLock", Callback<&H::SetThesLock_>(this));
    }

private:
    // ---- reads -------------------------------------------------------------------

    // The statement with the named request parameters bound in marker order, unchanged.
    static CommandPtr BoundStatement(const Request& request, const Context& context, const char16_t* text,
                                     std::initializer_list<const char16_t*> params)
    {
        // The "?" markers are filled by position, so the names must be listed in the order of the
        // markers. For LoadChildNodes_ the list {THES_ID, ID_FROM} fits "tn.THES_ID=? ...
        // tr.ID_FROM=?"; swapped, the thesaurus ID would be compared with the link's start. The
        // same name also picks the request parameter.
        const CommandPtr command = Statement(GetRequestConnection(context), text);
        for (const char16_t* name : params)
            Bind(command, name, request->GetParam(name));
        return command;
    }

    // Puts the opened record set itself under "Result", not a copy of its rows. No match is no
    // error: the caller gets a set without rows.
    static void RecordsetResult(Results& results, const Request& request, const Context& context,
                                const char16_t* text, std::initializer_list<const char16_t*> params)
    {
        const RecordsetPtr rows = Open(BoundStatement(request, context, text, params));
        GetReplacingResults(results).SetProperty(u"Result",
                                                 Askwell::QueryValue(Holdwell::CoPtr<IUnknown>(rows)));
    }

    // "Result" whether a row matched and, only then, "Properties": a copy of that row.
    static void FindResult(Results& results, const Request& request, const Context& context,
                           const char16_t* text, const char16_t* param)
    {
        const RecordsetPtr rows = Open(BoundStatement(request, context, text, {param}));
        ZEPT::IEditProperties& out = GetReplacingResults(results);
        // Both tests come before the row is touched, since CurrentRow has nothing to show on an
        // empty set.
        const bool found = !rows->IsEmpty() && !rows->GetEOF();
        out.SetProperty(u"Result", ZEPT::VariantValue(found));
        // CurrentRow gives a view of the record set's row, and the record set is released when
        // this method returns; the copy keeps the values for the caller.
        if (found)
            out.SetProperty(u"Properties", Askwell::QueryValue(Holdwell::CoPtr<IUnknown>(
                                               ZEPT::CopyProperties(CurrentRow(rows)))));
    }

    // The statement has to name its count "cnt", because the value is read by that name; under
    // another alias the result would be the default 0.
    static void CountResult(Results& results, const Request& request, const Context& context,
                            const char16_t* text, const char16_t* param)
    {
        const RecordsetPtr rows = Open(BoundStatement(request, context, text, {param}));
        const int count = rows->GetEOF() ? 0 : ZEPT::GetIntProperty(CurrentRow(rows), u"cnt", 0);
        GetReplacingResults(results).SetProperty(u"Result", ZEPT::VariantValue(count));
    }

    // Returns all nodes of the thesaurus with this descriptor, oldest first: two nodes with the
    // same descriptor give two rows.
    void AppendNodesByDescriptor_(Results& results, Request request, Context context)
    {
        RecordsetResult(results, request, context,
                        u"SELECT " KDB_NODE_COLUMNS u" FROM {KELMAR_THES_NODES} tn WHERE tn.THES_ID=? AND "
                        u"tn.DESCR=? ORDER BY tn.CRDATE",
                        {u"THES_ID", u"DESCR"});
    }
    // Finds the target nodes by descriptor, then follows the Synonym links backwards to the nodes
    // they start from. With a link A to B, asking for B's descriptor returns A's columns and B's
    // ID as SynID. A node linked to two matching targets comes twice, told apart by SynID. THES_ID
    // limits the targets only, not the nodes returned.
    void AppendNodesBySynonymTarget_(Results& results, Request request, Context context)
    {
        RecordsetResult(results, request, context,
                        u"SELECT " KDB_NODE_COLUMNS u", tnSyn.ID as SynID FROM {KELMAR_THES_NODES} tnSyn, "
                        u"{KELMAR_THES_NODES} tn, {KELMAR_THES_RELS} tr WHERE tnSyn.THES_ID=? AND "
                        u"tnSyn.DESCR=? AND tr.REL_TYPE='Synonym' AND tr.ID_TO = tnSyn.ID AND tn.ID = "
                        u"tr.ID_FROM ORDER BY tn.CRDATE",
                        {u"THES_ID", u"DESCR"});
    }
    // Looks the node up by ID alone, so no thesaurus has to be given and none is checked.
    void FindNodeByID_(Results& results, Request request, Context context)
    {
        FindResult(results, request, context,
                   u"SELECT " KDB_NODE_COLUMNS u" FROM {KELMAR_THES_NODES} tn WHERE tn.ID=?", u"ID");
    }
    // The returned properties hold the ID and both dates but not the name, which the caller
    // already has. Only the first matching row is used.
    void FindThesaurusByName_(Results& results, Request request, Context context)
    {
        FindResult(results, request, context, u"SELECT ID, CRDATE, CHDATE FROM {KELMAR_THES} WHERE NAME=?",
                   u"NAME");
    }
    void GetNodeLinkCountInfo_(Results& results, Request request, Context context)
    {
        const RecordsetPtr rows = Open(BoundStatement(
            request, context,
            u"SELECT PARENT_LINK_COUNT, EXTERN_LINK_COUNT FROM {KELMAR_THES_NODES} WHERE ID=?", {u"ID"}));
        // No row: the read of a column without a current row raises the access layer's error.
        const Holdwell::CoPtrC<Tablora::IFields> fields =
            Holdwell::CoPtrC<Tablora::IRecordset>(rows)->GetFields();
        // The values are read by position, 0 for PARENT_LINK_COUNT and 1 for EXTERN_LINK_COUNT, so
        // the order of the SELECT list must stay as it is.
        ZEPT::VariantValue parents;
        ZEPT::VariantValue externs;
        fields->GetValue(0, parents);
        fields->GetValue(1, externs);
        // Taken only after both reads, so a read that raises has not touched the results.
        ZEPT::IEditProperties& out = GetReplacingResults(results);
        out.SetProperty(u"ParentLinkCount", parents);
        out.SetProperty(u"ExternalLinkCount", externs);
    }
    // Counts joined rows, that is "ParentChild" links from '0' to nodes of this thesaurus. The
    // condition is the one of LoadRootNodes_, so the count matches the rows loaded there; change
    // the two together.
    void GetRootNodeCount_(Results& results, Request request, Context context)
    {
        CountResult(results, request, context,
                    u"SELECT COUNT(*) as cnt FROM {KELMAR_THES_NODES} tn, {KELMAR_THES_RELS} tr WHERE "
                    u"tn.THES_ID=? AND tn.ID=tr.ID_TO AND tr.REL_TYPE='ParentChild' AND tr.ID_FROM='0'",
                    u"THES_ID");
    }
    void GetThesauriNames_(Results& results, Request request, Context context)
    {
        const RecordsetPtr rows =
            Open(BoundStatement(request, context, u"SELECT NAME FROM {KELMAR_THES} ORDER BY NAME", {}));
        // The record set is wrapped as a string set, so the caller walks plain names instead of
        // rows with a NAME property.
        GetReplacingResults(results).SetProperty(
            u"Result", ZEPT::VariantValue(Holdwell::CoPtr<Askwell::IStringset>(
                           Askwell::WrapAsStringset(Holdwell::CoPtr<Askwell::IDataset>(rows)))));
    }
    void GetThesaurusChangeDate_(Results& results, Request request, Context context)
    {
        const RecordsetPtr rows =
            Open(BoundStatement(request, context, u"SELECT CHDATE FROM {KELMAR_THES} WHERE ID=?", {u"ID"}));
        // No row: the read raises the access layer's error.
        const Chronel::DateTime date =
            ZEPT::GetDateTimeProperty(CurrentRow(rows), u"CHDATE", Chronel::DateTime{});
        GetReplacingResults(results).SetProperty(u"Result", ZEPT::VariantValue(date));
    }
    // Relies on the stored PARENT_LINK_COUNT instead of joining the links, so a node under two
    // parents counts once and a node without a parent, such as a mere synonym, not at all.
    // SaveThesaurus_ writes that counter as the client sends it; the total is only as right as the
    // saved counters.
    void GetTreeNodeCount_(Results& results, Request request, Context context)
    {
        CountResult(results, request, context,
                    u"SELECT COUNT(*) as cnt FROM {KELMAR_THES_NODES} tn WHERE tn.THES_ID=? AND "
                    u"tn.PARENT_LINK_COUNT<>0",
                    u"THES_ID");
    }
    // In a "ParentChild" row ID_FROM is the parent and ID_TO the child. With the links (A, B) and
    // (A, C), ID_FROM=A returns B and C, sorted by descriptor. THES_ID is tested on the child.
    void LoadChildNodes_(Results& results, Request request, Context context)
    {
        RecordsetResult(
            results, request, context,
            u"SELECT " KDB_NODE_COLUMNS u" FROM {KELMAR_THES_NODES} tn, {KELMAR_THES_RELS} tr WHERE "
            u"tn.THES_ID=? AND tn.ID=tr.ID_TO AND tr.REL_TYPE='ParentChild' AND tr.ID_FROM=? "
            u"ORDER BY tn.DESCR",
            {u"THES_ID", u"ID_FROM"});
    }
    // The mirror of LoadChildNodes_: the join is on ID_FROM and the request gives the child as
    // ID_TO. For a node that hangs only from "0" the result is empty, because no node row joins to
    // that ID.
    void LoadParentNodes_(Results& results, Request request, Context context)
    {
        RecordsetResult(
            results, request, context,
            u"SELECT " KDB_NODE_COLUMNS u" FROM {KELMAR_THES_NODES} tn, {KELMAR_THES_RELS} tr WHERE "
            u"tn.THES_ID=? AND tn.ID=tr.ID_FROM AND tr.REL_TYPE='ParentChild' AND tr.ID_TO=? "
            u"ORDER BY tn.DESCR",
            {u"THES_ID", u"ID_TO"});
    }
    // The same query as LoadChildNodes_ with the parent fixed to '0', which is why only THES_ID is
    // bound.
    void LoadRootNodes_(Results& results, Request request, Context context)
    {
        RecordsetResult(
            results, request, context,
            u"SELECT " KDB_NODE_COLUMNS u" FROM {KELMAR_THES_NODES} tn, {KELMAR_THES_RELS} tr WHERE "
            u"tn.THES_ID=? AND tn.ID=tr.ID_TO AND tr.REL_TYPE='ParentChild' AND tr.ID_FROM='0' "
            u"ORDER BY tn.DESCR",
            {u"THES_ID"});
    }
    // Follows the links in one direction: a row (A, B, 'SeeAlso') shows B for A, but not A for B.
    // A mutual reference therefore takes two link rows.
    void LoadSeeAlsoNodes_(Results& results, Request request, Context context)
    {
        RecordsetResult(
            results, request, context,
            u"SELECT " KDB_NODE_COLUMNS u" FROM {KELMAR_THES_NODES} tn, {KELMAR_THES_RELS} tr WHERE "
            u"tn.THES_ID=? AND tn.ID=tr.ID_TO AND tr.REL_TYPE='SeeAlso' AND tr.ID_FROM=? "
            u"ORDER BY tn.DESCR",
            {u"THES_ID", u"ID_FROM"});
    }
    // Returns the nodes whose Synonym link points at the given node: with a row (A, B, 'Synonym'),
    // ID_TO=B returns A. LoadSynonymNodes_ goes the other way.
    void LoadSynonymBackNodes_(Results& results, Request request, Context context)
    {
        RecordsetResult(
            results, request, context,
            u"SELECT " KDB_NODE_COLUMNS u" FROM {KELMAR_THES_NODES} tn, {KELMAR_THES_RELS} tr WHERE "
            u"tn.THES_ID=? AND tn.ID=tr.ID_FROM AND tr.REL_TYPE='Synonym' AND tr.ID_TO=? "
            u"ORDER BY tn.DESCR",
            {u"THES_ID", u"ID_TO"});
    }
    // Returns the nodes that the given node's Synonym links point at: with a row (A, B,
    // 'Synonym'), ID_FROM=A returns B.
    void LoadSynonymNodes_(Results& results, Request request, Context context)
    {
        RecordsetResult(
            results, request, context,
            u"SELECT " KDB_NODE_COLUMNS u" FROM {KELMAR_THES_NODES} tn, {KELMAR_THES_RELS} tr WHERE "
            u"tn.THES_ID=? AND tn.ID=tr.ID_TO AND tr.REL_TYPE='Synonym' AND tr.ID_FROM=? "
            u"ORDER BY tn.DESCR",
            {u"THES_ID", u"ID_FROM"});
    }
    void ThesaurusWithNameExists_(Results& results, Request request, Context context)
    {
        const RecordsetPtr rows = Open(BoundStatement(
            request, context, u"SELECT COUNT(*) AS cnt FROM {KELMAR_THES} WHERE NAME=?", {u"NAME"}));
        // CountResult is not used here because the answer is a yes or no: a count of 0 gives
        // false, 1 or 2 gives true.
        const int count = rows->GetEOF() ? 0 : ZEPT::GetIntProperty(CurrentRow(rows), u"cnt", 0);
        GetReplacingResults(results).SetProperty(u"Result", ZEPT::VariantValue(count != 0));
    }

    // Both record sets are read inside one transaction that is never committed, so
    // they see one state; the transaction rolls back when the request ends.
    void GetAllThesData_(Results& results, Request request, Context context)
    {
        ZEPT::IEditProperties& out = GetFillingResults(results);
        const String thesID = Askwell::RequiredTextParam(*request, u"THES_ID");
        const ConnectionPtr connection = GetRequestConnection(context);
        Tablora::Transaction transaction(connection, true);
        const CommandPtr nodes = Statement(
            connection,
            u"SELECT"
            u" " KDB_NODE_COLUMNS u" FROM {KELMAR_THES_NODES} tn WHERE tn.THES_ID=? ORDER BY tn.CRDATE");
        Bind(nodes, u"THES_ID", Value(thesID));
        // Links are picked by their target node. That brings in the root links, whose start "0"
        // has no node row and would be lost in a join on ID_FROM. A link from this thesaurus to a
        // node of another one is not in the set.
        const CommandPtr links = Statement(connection, u"SELECT tr.ID_FROM, tr.ID_TO, tr.REL_TYPE FROM "
                                                       u"{KELMAR_THES_NODES} tn, {KELMAR_THES_RELS} tr WHERE "
                                                       u"tn.THES_ID=?   AND tr.ID_TO = tn.ID");
        Bind(links, u"THES_ID", Value(thesID));
        const RecordsetPtr nodeRows = Open(nodes);
        const RecordsetPtr linkRows = Open(links);
        out.SetProperty(u"Nodes", Askwell::QueryValue(Holdwell::CoPtr<IUnknown>(nodeRows)));
        out.SetProperty(u"NodeLinks", Askwell::QueryValue(Holdwell::CoPtr<IUnknown>(linkRows)));
    }

    // ---- changes -----------------------------------------------------------------

    String CallerSessionID_() const
    {
        // Without a client agent the caller's ID is empty. It then equals no holder's ID, so
        // CheckThesLockHolder_ refuses a change of any locked thesaurus and lets unlocked ones
        // pass.
        const auto agent = GetEnvironment()->FindService<KelmarUser::IClientAgent>();
        return agent ? agent->GetClientSessionID() : String();
    }

    // The holder of the name's lock, or empty; an entry of a session that the user
    // service no longer knows is dropped. Called with m_lock held.
    String LiveHolder_(const String& name, String& userName)
    {
        // Cleared first, so that the return for a free name cannot leave the caller with a user
        // from an earlier call.
        userName = String();
        String owner;
        if (!m_locks.Lookup(name, owner))
            return String();
        // One call answers two questions: whether the session still exists, and which user it
        // belongs to for the message.
        if (!GetEnvironment()->GetService<KelmarUser::IUserService>()->SessionIDToUserName(owner, userName)) {
            // Apart from an explicit unlock this is the only place that removes an entry. The lock
            // of an ended session stays in the table until someone next asks for that name, and is
            // then treated as free.
            m_locks.Remove(name);
            userName = String();
            return String();
        }
        return owner;
    }

    // A change of a thesaurus whose lock a live session other than the caller's holds
    // would overwrite that session's edits in progress.
    void CheckThesLockHolder_(const String& name)
    {
        const String caller = CallerSessionID_();
        // The guard is needed even for a mere check, because LiveHolder_ may remove an entry. It
        // is released on every way out, the exception included.
        Loomtrace::DbgThreadMutexLock lock(&m_lock, kFile, __LINE__);
        String userName;
        const String holder = LiveHolder_(name, userName);
        // A free name and the caller's own lock both pass; only a lock of another session raises.
        // The user name in the message was filled in by LiveHolder_.
        if (!holder.IsEmpty() && holder.Compare(caller) != 0)
            Faulter::ThrowException(
                LockText(Private::IDS_THES_LOCKED_CANNOT_CHANGE, "IDS_THES_LOCKED_CANNOT_CHANGE").c_str(),
                name, userName);
    }

    // The right is asked for the table KELMAR_THES as a whole, so it covers all thesauri alike;
    // the name only serves the refusal text.
    void CheckMayChange_(const Context& context, const String& name) const
    {
        const ClientRights rights(GetEnvironment());
        if (rights.MayWriteTable(GetRequestConnection(context), String(kThesTable)))
            return;
        String text;
        text.Format(LockText(Private::IDS_THES_CHANGE_NEEDS_RIGHT, "IDS_THES_CHANGE_NEEDS_RIGHT").c_str(),
                    rights.GetUserName().SQuote(), name.SQuote());
        ClientRights::Refuse(text);
    }

    // On the document server its own thesaurus service forgets the named thesauri, so
    // that their next use reads the tables again. A two-tier session's service belongs
    // to the client and is left alone.
    void UnloadServerThesaurus_(std::initializer_list<const String*> names)
    {
        // The presence of a backend agent is what tells the document server from a two-tier
        // session.
        if (!GetEnvironment()->FindService<KelmarDoc::IBackendAgent>())
            return;
        const auto thesService = GetEnvironment()->GetService<KelmarThes::IThesService>();
        Assert(!thesService.IsNull(), "!thesService.IsEmpty()", __LINE__);
        // The names come as pointers so that a caller can leave one out with null; an empty name
        // is skipped as well. SaveThesaurus_ makes use of both.
        for (const String* name : names)
            if (name && !name->IsEmpty())
                thesService->DiscardThesaurus(*name);
    }

    // Runs one statement per link row and serves both deleting and inserting. This works because
    // both texts have the same three markers in the order ID_FROM, ID_TO, REL_TYPE; a new text has
    // to keep to it.
    static void RunLinkRows(const ConnectionPtr& connection, const char16_t* text, const Value& rowsValue)
    {
        // A parameter that is present but holds no dataset raises a conversion error before any
        // row is run.
        const Holdwell::CoPtr<Askwell::IDataset> rows = Askwell::ValueInterface<Askwell::IDataset>(rowsValue);
        if (!rows)
            ZEPT::ErrConvert("Askwell::IDataset", rowsValue.GetTypeName().c_str());
        const CommandPtr command = Statement(connection, text);
        // The parameters are created once, in marker order, with empty texts as placeholders. The
        // loop then replaces their values by name, so three links mean one command executed three
        // times.
        Bind(command, u"ID_FROM", Value(String()));
        Bind(command, u"ID_TO", Value(String()));
        Bind(command, u"REL_TYPE", Value(String()));
        for (; !rows->AtEnd(); rows->Next()) {
            const RowPtrC row = rows->Peek();
            // The rows spell their properties IDFrom, IDTo and RelType, unlike the columns. A
            // property that is missing becomes an empty text.
            command->GetParams_()->SetValue(u"ID_FROM", ZEPT::GetStringProperty(row, u"IDFrom", String()));
            command->GetParams_()->SetValue(u"ID_TO", ZEPT::GetStringProperty(row, u"IDTo", String()));
            command->GetParams_()->SetValue(u"REL_TYPE", ZEPT::GetStringProperty(row, u"RelType", String()));
            command->Execute();
        }
    }

    // Binds one node row for either of the two node statements of SaveThesaurus_. The order of the
    // calls is the order of the markers, so a column added to those statements must be added here
    // at the same place.
    static void BindNodeColumns(const CommandPtr& command, const RowPtrC& row, bool insert)
    {
        // The INSERT starts with ID and THES_ID. The UPDATE has no THES_ID at all, so saving an
        // existing node cannot move it to another thesaurus.
        if (insert) {
            Bind(command, u"ID", Value(ZEPT::GetStringProperty(row, u"ID", String())));
            Bind(command, u"THES_ID", Value(ZEPT::GetStringProperty(row, u"THES_ID", String())));
        }
        Bind(command, u"DESCR", Value(ZEPT::GetStringProperty(row, u"DESCR", String())));
        Bind(command, u"CRDATE", Value(ZEPT::GetDateTimeProperty(row, u"CRDATE", Chronel::DateTime{})));
        Bind(command, u"ORIG_ID", Value(ZEPT::GetStringProperty(row, u"ORIG_ID", String())));
        // Each name serves as both the row's property and the parameter; a missing counter is
        // written as 0.
        for (const char16_t* count : {u"CHILD_COUNT", u"PARENT_LINK_COUNT", u"EXTERN_LINK_COUNT"})
            Bind(command, count, Value(ZEPT::GetIntProperty(row, count, 0)));
        // The comment is passed on unconverted and as a blob parameter, not through Bind as the
        // other columns are.
        command->GetParams_()->CreateBlobParam(u"THES_COMMENT",
                                               Value(ZEPT::GetProperty(row, u"THES_COMMENT")));
        // In the UPDATE the ID belongs to "WHERE ID=?", the last marker, so it has to be bound
        // after all the others.
        if (!insert)
            Bind(command, u"ID", Value(ZEPT::GetStringProperty(row, u"ID", String())));
    }

    // The name as the database still has it, empty when no row has this ID. SaveThesaurus_ must
    // call it before its UPDATE, which overwrites that name.
    static String StoredName(const ConnectionPtr& connection, const String& id)
    {
        const CommandPtr read = Statement(connection, u"SELECT NAME FROM {KELMAR_THES} WHERE ID=?");
        Bind(read, u"ID", Value(id));
        const RecordsetPtr rows = Open(read);
        return rows->IsEmpty() || rows->GetEOF()
                   ? String()
                   : ZEPT::GetStringProperty(CurrentRow(rows), u"NAME", String());
    }

    void SaveThesaurus_(Results&, Request request, Context context)
    {
        const String id = TextParam(request, u"ID");
        const String name = TextParam(request, u"Name");
        // The client supplies the date and it is stored as sent; the server's clock is not used.
        const Chronel::DateTime saveDate =
            ZEPT::GetDateTimeProperty(request->GetParams(), u"SaveDate", Chronel::DateTime{});
        const bool isNew = BoolParam(request, u"IsNew");
        const bool isDirty = BoolParam(request, u"IsDirty");
        const ConnectionPtr connection = GetRequestConnection(context);

        // All checks come before the transaction, so a refused save has written nothing. The right
        // is tested first: a caller without it is not told who holds the lock.
        CheckMayChange_(context, name);
        CheckThesLockHolder_(name);
        // After a rename the server's service still holds the thesaurus under its old name.
        const String oldName = isNew ? String() : StoredName(connection, id);
        // Locks are kept by name, so a rename from "Art" to "Arts" has to respect a lock on
        // either. Without this check, a thesaurus locked under its old name could be changed by
        // sending a new one.
        if (!oldName.IsEmpty() && oldName.Compare(name) != 0)
            CheckThesLockHolder_(oldName);
        // With an unchanged name the second entry is null, so the name is not discarded twice. For
        // a new thesaurus oldName is empty and differs from the name; its pointer is passed, but
        // the empty text is skipped.
        UnloadServerThesaurus_({&name, oldName.Compare(name) != 0 ? &oldName : nullptr});

        // From here to Commit everything belongs to one transaction: an error in any later step, a
        // wrong parameter type included, rolls back the thesaurus row, the links and the nodes
        // together.
        Tablora::Transaction transaction(connection, true);
        // A new thesaurus gets its row before any node or link is written, with the save date as
        // both creation and change date.
        if (isNew) {
            const CommandPtr insert = Statement(
                connection, u"INSERT INTO {KELMAR_THES} (ID, NAME, CRDATE, CHDATE) VALUES(?,?,?,?)");
            Bind(insert, u"ID", Value(id));
            Bind(insert, u"NAME", Value(name));
            Bind(insert, u"CRDATE", Value(saveDate));
            Bind(insert, u"CHDATE", Value(saveDate));
            insert->Execute();
        } else if (isDirty) {
            // CRDATE is left alone. With neither IsNew nor IsDirty set the row is not touched and
            // CHDATE stays as it was, while the node and link changes below are still written.
            const CommandPtr update =
                Statement(connection, u"UPDATE {KELMAR_THES} SET NAME=?, CHDATE=? WHERE ID=?");
            Bind(update, u"NAME", Value(name));
            Bind(update, u"CHDATE", Value(saveDate));
            Bind(update, u"ID", Value(id));
            update->Execute();
        }
        // Links are deleted before nodes are deleted and before links are inserted. A link named
        // in both lists therefore ends up stored. For a new thesaurus the deletion lists are
        // ignored.
        if (!isNew && request->ContainsParam(u"DeletedLinks"))
            RunLinkRows(connection,
                        u"DELETE FROM {KELMAR_THES_RELS} WHERE ID_FROM=? AND ID_TO=? AND REL_TYPE=?",
                        request->GetParam(u"DeletedLinks"));
        if (!isNew && request->ContainsParam(u"DeletedThesNodes")) {
            const Value value = request->GetParam(u"DeletedThesNodes");
            const Holdwell::CoPtr<Askwell::IStringset> ids =
                Askwell::ValueInterface<Askwell::IStringset>(value);
            if (!ids)
                ZEPT::ErrConvert("Askwell::IStringset", value.GetTypeName().c_str());
            // Only node rows go here; links of a deleted node go only if DeletedLinks names them.
            // The single ID parameter is created once and gets a new value for each round.
            const CommandPtr remove = Statement(connection, u"DELETE FROM {KELMAR_THES_NODES} WHERE ID=?");
            Bind(remove, u"ID", Value(String()));
            for (; !ids->AtEnd(); ids->Next()) {
                remove->GetParams_()->SetValue(u"ID", ids->Peek());
                remove->Execute();
            }
        }
        if (request->ContainsParam(u"DirtyThesNodes")) {
            const Value value = request->GetParam(u"DirtyThesNodes");
            const Holdwell::CoPtr<Askwell::IDataset> rows = Askwell::ValueInterface<Askwell::IDataset>(value);
            if (!rows)
                ZEPT::ErrConvert("Askwell::IDataset", value.GetTypeName().c_str());
            // The rows are sorted into two lists first, so that all updates run before the first
            // insert. Rows sent as new, changed, new become one UPDATE and then two INSERTs in the
            // order sent.
            std::vector<RowPtrC> updates;
            std::vector<RowPtrC> inserts;
            // The row's own IsNew flag decides, not the one of the request. A row without the flag
            // counts as existing and is updated.
            for (; !rows->AtEnd(); rows->Next()) {
                const RowPtrC row = rows->Peek();
                (ZEPT::GetBoolProperty(row, u"IsNew", false) ? inserts : updates).push_back(row);
            }
            for (const RowPtrC& row : updates) {
                // BindNodeColumns binds a complete parameter list, so each row gets a command of
                // its own instead of one that is reused as in RunLinkRows.
                const CommandPtr update =
                    Statement(connection,
                              u"UPDATE {KELMAR_THES_NODES} SET DESCR=?, CRDATE=?, ORIG_ID=?, CHILD_COUNT=?, "
                              u"PARENT_LINK_COUNT=?, EXTERN_LINK_COUNT=?, THES_COMMENT=? WHERE ID=?");
                BindNodeColumns(update, row, false);
                update->Execute();
            }
            for (const RowPtrC& row : inserts) {
                const CommandPtr insert = Statement(
                    connection,
                    u"INSERT INTO {KELMAR_THES_NODES} (ID, THES_ID, DESCR, CRDATE, ORIG_ID, CHILD_COUNT, "
                    u"PARENT_LINK_COUNT, EXTERN_LINK_COUNT, THES_COMMENT) VALUES(?,?,?,?,?,?,?,?,?)");
                // THES_ID is taken from the row, not from the request's ID, so the client has to
                // put it into each new node.
                BindNodeColumns(insert, row, true);
                insert->Execute();
            }
        }
        // Comes last, when the new nodes are stored, so a link can refer to a node created by the
        // same save.
        if (request->ContainsParam(u"InsertedLinks"))
            RunLinkRows(connection,
                        u"INSERT INTO {KELMAR_THES_RELS} (ID_FROM, ID_TO, REL_TYPE) VALUES(?,?,?)",
                        request->GetParam(u"InsertedLinks"));
        transaction.Commit();
    }

    // Deletes every link that starts or ends at a node of the thesaurus (the root links
    // from "0" and links from other thesauri into it included), then its nodes and its
    // row. Every thesaurus of that name goes.
    void RemoveThesaurusByName_(Results&, Request request, Context context)
    {
        const String name = TextParam(request, u"Name");
        CheckMayChange_(context, name);
        CheckThesLockHolder_(name);
        UnloadServerThesaurus_({&name});
        const ConnectionPtr connection = GetRequestConnection(context);
        Tablora::Transaction transaction(connection, true);
        // The order matters: links are found through the nodes, and nodes through the thesaurus
        // row. If the nodes went first, the link subselects would find nothing and the links would
        // stay behind. The first statement takes links that start in the thesaurus, the second
        // what is left: links from "0" and from other thesauri.
        for (const char16_t* text :
             {u"DELETE FROM {KELMAR_THES_RELS} WHERE ID_FROM IN (SELECT tn.ID FROM {KELMAR_THES_NODES} tn, "
              u"{KELMAR_THES} t WHERE tn.THES_ID=t.ID AND t.NAME=?)",
              u"DELETE FROM {KELMAR_THES_RELS} WHERE ID_TO IN (SELECT tn.ID FROM {KELMAR_THES_NODES} tn, "
              u"{KELMAR_THES} t WHERE tn.THES_ID=t.ID AND t.NAME=?)",
              u"DELETE FROM {KELMAR_THES_NODES} WHERE THES_ID IN (SELECT ID FROM {KELMAR_THES} WHERE NAME=?)",
              u"DELETE FROM {KELMAR_THES} WHERE NAME=?"}) {
            const CommandPtr command = Statement(connection, text);
            // Each text has exactly one marker, so the same binding fits all four. For a name that
            // does not exist each statement deletes zero rows, and the request ends without an
            // error.
            Bind(command, u"THES_NAME", Value(name));
            command->Execute();
        }
        transaction.Commit();
    }

    // One request for both directions: LOCK true takes the lock, false gives it back. Giving it
    // back needs no write right, only that the lock is the caller's own.
    void SetThesLock_(Results&, Request request, Context context)
    {
        const String thesName = Askwell::RequiredTextParam(*request, u"THES_NAME");
        const bool lock = BoolParam(request, u"LOCK");
        // A lock holds off others' changes: it is for those who may change.
        if (lock)
            CheckMayChange_(context, thesName);
        const String sessionID =
            GetEnvironment()->GetService<KelmarUser::IClientAgent>()->GetClientSessionID();
        // An empty session ID must not get further: LiveHolder_ returns an empty text for a free
        // name, so an empty ID would compare equal to it below and a free thesaurus would be
        // reported as locked by the caller.
        Assert(!sessionID.IsEmpty(), "!sessionID.IsEmpty()", __LINE__);

        // Held over both the lookup and the change of the table, so that two sessions asking for
        // the same name at once cannot both find it free.
        Loomtrace::DbgThreadMutexLock guard(&m_lock, kFile, __LINE__);
        String userName;
        const String owner = LiveHolder_(thesName, userName);
        if (lock) {
            // Locks are not counted: a second request by the holder raises instead of nesting, and
            // a single unlock frees the name.
            if (owner.Compare(sessionID) == 0)
                Faulter::ThrowException(LockText(Private::IDS_THES_ALREADY_LOCKED_BY_YOURSELF,
                                                 "IDS_THES_ALREADY_LOCKED_BY_YOURSELF")
                                            .c_str(),
                                        thesName);
            if (!owner.IsEmpty())
                Faulter::ThrowException(
                    LockText(Private::IDS_THES_LOCKED_BY_OTHER_USER, "IDS_THES_LOCKED_BY_OTHER_USER").c_str(),
                    thesName, userName);
            // Reached only with an empty owner, so no live session's lock is ever overwritten.
            m_locks.Set(thesName, sessionID);
        } else if (!owner.IsEmpty()) {
            // Only the holder can release. Unlocking a name nobody holds does not get here and
            // ends silently, which also covers a lock whose session has ended, since LiveHolder_
            // has just dropped it.
            if (owner.Compare(sessionID) != 0)
                Faulter::ThrowException(
                    LockText(Private::IDS_THES_UNLOCK_LOCKED_BY_OTHER, "IDS_THES_UNLOCK_LOCKED_BY_OTHER")
                        .c_str(),
                    thesName, userName);
            m_locks.Remove(thesName);
        }
    }

    // Guards m_locks. LiveHolder_ does not take it itself but expects its caller to hold it, so
    // any new use of the map needs the guard first.
    Holdwell::ThreadMutex m_lock;
    // Thesaurus name to session ID. The user's name is not stored but looked up when needed, which
    // also shows whether the session still exists.
    vosk::HashMapT<String, String, vosk::HashTableTraits_Default<char16_t>> m_locks;
};

// The locks are a member of the handler, so they are shared only by requests that reach the same
// instance; a second handler made here would start with an empty lock table and not see the first
// one's locks.
Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_Thesaurus(vosk::IServiceEnvironment* environment)
{
    return CreateRequestHandlerT<ThesaurusRequestHandler>(environment);
}

} // namespace KelmarDB
