// The thesaurus store that every thesaurus test runs against: an in-memory handler of
// "Kelmar/ThesService" that answers every request of the vocabulary by the store's
// rules over thesauri, nodes, links and name locks owned by sessions; and an
// environment whose request service executes each request synchronously against a
// session of the store and records it (name, parameters in order, their types).
//
// Texts compare as a case-insensitive store collation does: descriptors and names
// match ignoring case, lists sort by the locale's order.
#pragma once

#include <Askwell_Object.h>
#include <Askwell_QueryParam.h>
#include <Askwell_RequestInterfaces.h>
#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Textura_Compare.h>
#include <ZEPT_Properties.h>
#include <ZEPT_Value.h>
#include <vosk_ServiceEnvironment.h>

#include <kelmar/testing/FakeRequestService.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace KelmarThesTest {

using String = Textura::StringT<char16_t>;
using Row = Holdwell::CoPtrC<ZEPT::IProperties>;

// An empty String is mapped to the literal u"", so the constructor gets a pointer that does not
// depend on what c_str() gives for an empty text. The length comes from Length(), not from a
// search for a terminator.
inline std::u16string U(const String& s)
{
    return std::u16string(s.IsEmpty() ? u"" : s.c_str(), s.Length());
}
// Inverse of U. The length is passed explicitly, so the text is not cut at an embedded null
// character.
inline String T(const std::u16string& s)
{
    return String(s.c_str(), static_cast<int>(s.size()));
}
// Goes through T so that the library's own conversion to char does the work. Used for exception
// texts and for ParamSignature.
inline std::string Narrow(const std::u16string& s)
{
    const Textura::StringT<char> n(T(s));
    return std::string(n.IsEmpty() ? "" : n.c_str(), n.Length());
}
// Midnight of the n-th day of 2020; day 0 is the empty date.
inline Chronel::DateTime Day(int n)
{
    Chronel::DateTime date;
    // Every month is counted as 28 days, so the day number exists in each month and a larger n is
    // a later date: n = 28 gives January 28, n = 29 gives February 1 (28 / 28 = 1, 28 % 28 = 0).
    // The largest usable n is 336, December 28; 337 would give month 13. Zero and negative numbers
    // leave the date as default-constructed.
    if (n > 0)
        date.Combine(2020, 1 + (n - 1) / 28, 1 + (n - 1) % 28, 0, 0, 0, 0);
    return date;
}

inline bool SameText(const std::u16string& a, const std::u16string& b)
{
    return Textura::StrCompareIC(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                 static_cast<int>(b.size())) == 0;
}
// A strict "less than", as the sort functions need: equal texts give false both ways round. It
// uses StrCompare, not the StrCompareIC of SameText.
inline bool TextBefore(const std::u16string& a, const std::u16string& b)
{
    return Textura::StrCompare(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size())) <
           0;
}

// The three counts are stored values, not derived ones: Handle never recomputes them from the
// links. GetTreeNodeCount and GetNodeLinkCountInfo answer from them, so a fixture that adds links
// must also set the counts it wants to see.
struct StoredNode
{
    // The id is looked up across all thesauri and compared exactly, unlike the descriptor, which
    // is matched by SameText.
    std::u16string id, thesID, descr, origID;
    Chronel::DateTime created;
    int childCount = 0, parentLinkCount = 0, externLinkCount = 0;
    ZEPT::VariantValue comment; // as sent: may be null
};

// A directed link between two node ids. It carries no thesaurus id, so which thesaurus it belongs
// to is found out through the nodes at its ends. A "ParentChild" link from "0" marks its target as
// a root node.
struct StoredLink
{
    std::u16string from, to, type;
    // All three texts together are the identity of a link, compared exactly. HasLink, the deletion
    // of links and the duplicate check in SaveThesaurus rely on this.
    friend bool operator==(const StoredLink&, const StoredLink&) = default;
};

// Both dates start out equal. Afterwards only a SaveThesaurus with IsDirty set moves the change
// date; the creation date stays.
struct StoredThesaurus
{
    std::u16string id, name;
    Chronel::DateTime created, changed;
};

// Holds plain values only, so copying it gives an independent snapshot. SaveThesaurus builds on
// that. Sessions and locks are kept outside, so a save neither copies nor replaces them.
struct StoreData
{
    std::vector<StoredThesaurus> thesauri;
    // The order matters: the stable sorts fall back on it for nodes with equal dates or
    // descriptors.
    std::vector<StoredNode> nodes; // in insertion order
    std::vector<StoredLink> links;
};

// One store can be shared by several environments, each with a session of its own, which is how
// tests can set up lock conflicts between users. Handlers and environments hold it by shared_ptr,
// so it lives as long as one of them does.
class MemoryThesStore : public std::enable_shared_from_this<MemoryThesStore>
{
public:
    static std::shared_ptr<MemoryThesStore> Create() { return std::make_shared<MemoryThesStore>(); }

    StoreData data;
    // A session missing here is treated as ended, and the locks it still owns no longer count.
    std::map<int, std::u16string> liveSessions; // session -> its user's name
    // May hold entries of ended sessions; SetThesLock drops such an entry when it next meets that
    // name.
    std::map<std::u16string, int> locks;        // thesaurus name -> owning session

    // The number is incremented before use, so the first session is 1 and 0 stays free to mean "no
    // owner" in SetThesLock. Numbers are not reused, so a new session cannot inherit the lock of
    // an ended one.
    int OpenSession(const std::u16string& user)
    {
        liveSessions[++m_nLastSession] = user;
        return m_nLastSession;
    }
    // Leaves the locks map alone; the session's locks lapse because SetThesLock no longer finds
    // their owner. An unknown number changes nothing.
    void EndSession(int session) { liveSessions.erase(session); }

    // ---- direct filling for fixtures -----------------------------------------------

    void AddThesaurus(const std::u16string& id, const std::u16string& name,
                      const Chronel::DateTime& date = {})
    {
        data.thesauri.push_back({id, name, date, date});
    }
    // Adds no link and leaves all counts at 0; the caller sets further fields through the returned
    // reference. That reference points into the vector, so it is valid only until nodes are added
    // or removed or a save replaces the data.
    StoredNode& AddNode(const std::u16string& thesID, const std::u16string& id, const std::u16string& descr,
                        int createdDay = 0)
    {
        StoredNode node;
        node.id = id;
        node.thesID = thesID;
        node.descr = descr;
        node.created = Day(createdDay);
        data.nodes.push_back(node);
        return data.nodes.back();
    }
    // Neither the existence of the two nodes nor duplicates are checked. Use "0" as the from end
    // of a "ParentChild" link to make the target a root node.
    void AddLink(const std::u16string& from, const std::u16string& to, const std::u16string& type)
    {
        data.links.push_back({from, to, type});
    }
    // Returns null for an unknown id. The pointer goes stale under the same conditions as the
    // reference from AddNode, so look the node up again after a SaveThesaurus.
    StoredNode* Node(const std::u16string& id)
    {
        for (StoredNode& node : data.nodes)
            if (node.id == id)
                return &node;
        return nullptr;
    }
    bool HasLink(const std::u16string& from, const std::u16string& to, const std::u16string& type) const
    {
        return std::find(data.links.begin(), data.links.end(), StoredLink{from, to, type}) !=
               data.links.end();
    }

    // ---- answering -----------------------------------------------------------------

    void Handle(int session, const Askwell::IDynamicRequest& request,
                Holdwell::CoPtr<ZEPT::IEditProperties>& results);

private:
    int m_nLastSession = 0;
};

// The handler of one session of the store.
class MemoryThesHandler : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequestHandler
{
public:
    ASKWELL_UNKNOWN_IMPL

    MemoryThesHandler(std::shared_ptr<MemoryThesStore> store, int session)
        : m_pStore(std::move(store)), m_nSession(session)
    {}

    // Adds the session number to the request, which the request itself does not carry. Only the
    // SetThesLock branch makes use of it; the other answers are the same for every session. The
    // last argument is ignored.
    void HandleRequest(Holdwell::CoPtr<ZEPT::IEditProperties>& results,
                       Holdwell::CoPtrC<Askwell::IDynamicRequest> request, Holdwell::CoPtr<IUnknown>) override
    {
        m_pStore->Handle(m_nSession, *request, results);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequestHandler>(iid, this, object))
            return S_OK;
        *object = nullptr;
        // By COM convention the out pointer is null whenever the interface is refused.
        return E_NOINTERFACE;
    }

private:
    std::shared_ptr<MemoryThesStore> m_pStore;
    int m_nSession;
};

// ---- the answers ----------------------------------------------------------------------

namespace Detail {

// The value is initialised first, so that an int or bool starts from zero or false and not from an
// indeterminate value before Convert writes to it.
template <class V>
inline V ParamAs(const Askwell::IDynamicRequest& request, const char16_t* name)
{
    V value{};
    ZEPT::Convert(value, request.GetParam(name));
    return value;
}
// Callers that walk the returned object test the pointer first, so a null one counts as an empty
// list.
template <class I>
inline Holdwell::CoPtr<I> ParamObject(const Askwell::IDynamicRequest& request, const char16_t* name)
{
    return Askwell::ValueInterface<I>(request.GetParam(name));
}
inline std::u16string TextParam(const Askwell::IDynamicRequest& request, const char16_t* name)
{
    return U(ParamAs<String>(request, name));
}

// Builds a new row for each call, so later changes to the stored node do not show in answers
// already given. The column names are the ones SaveThesaurus reads back from DirtyThesNodes; the
// thesaurus id is not among the columns here. The comment is passed on as stored, without
// conversion to text, so a null remains a null.
inline Row NodeRecord(const StoredNode& node)
{
    const Holdwell::CoPtr<ZEPT::IEditProperties> row = ZEPT::CreateEditProperties();
    row->SetProperty(u"ID", ZEPT::VariantValue(T(node.id)));
    row->SetProperty(u"DESCR", ZEPT::VariantValue(T(node.descr)));
    row->SetProperty(u"CRDATE", ZEPT::VariantValue(node.created));
    row->SetProperty(u"ORIG_ID", ZEPT::VariantValue(T(node.origID)));
    row->SetProperty(u"CHILD_COUNT", ZEPT::VariantValue(node.childCount));
    row->SetProperty(u"PARENT_LINK_COUNT", ZEPT::VariantValue(node.parentLinkCount));
    row->SetProperty(u"EXTERN_LINK_COUNT", ZEPT::VariantValue(node.externLinkCount));
    row->SetProperty(u"THES_COMMENT", node.comment);
    return Row(row);
}

// The columns here are ID_FROM, ID_TO and REL_TYPE, whereas LinkRows reads IDFrom, IDTo and
// RelType. A link row from an answer can therefore not be sent back in a save without renaming its
// columns.
inline Row LinkRecord(const StoredLink& link)
{
    const Holdwell::CoPtr<ZEPT::IEditProperties> row = ZEPT::CreateEditProperties();
    row->SetProperty(u"ID_FROM", ZEPT::VariantValue(T(link.from)));
    row->SetProperty(u"ID_TO", ZEPT::VariantValue(T(link.to)));
    row->SetProperty(u"REL_TYPE", ZEPT::VariantValue(T(link.type)));
    return Row(row);
}

// Keeps the order of the rows. No rows give an empty dataset, not a null pointer, so an answer
// without hits still carries a set.
inline Holdwell::CoPtr<Askwell::IDataset> Dataset(const std::vector<Row>& rows)
{
    const Holdwell::CoPtr<Askwell::IDataset> set = Askwell::CreateMemoryDataset();
    const Holdwell::CoPtr<Askwell::IEditDataset> edit(set);
    for (const Row& row : rows)
        edit->Add(row);
    return set;
}

// Takes the list by value and sorts that copy. The sort is stable: nodes a, b, c created on days
// 2, 1, 1 come out as b, c, a, with b and c in insertion order. This keeps the answers
// reproducible for tests.
inline std::vector<const StoredNode*> ByCreation(std::vector<const StoredNode*> nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const StoredNode* a, const StoredNode* b) { return a->created < b->created; });
    return nodes;
}
// Stable as well, so nodes with equal descriptors keep the order in which the caller collected
// them.
inline std::vector<const StoredNode*> ByDescriptor(std::vector<const StoredNode*> nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const StoredNode* a, const StoredNode* b) { return TextBefore(a->descr, b->descr); });
    return nodes;
}
inline Holdwell::CoPtr<Askwell::IDataset> NodeSet(const std::vector<const StoredNode*>& nodes)
{
    std::vector<Row> rows;
    for (const StoredNode* node : nodes)
        rows.push_back(NodeRecord(*node));
    return Dataset(rows);
}

// Takes the data as a parameter so that SaveThesaurus can search its working copy instead of the
// live data. The search covers all thesauri.
inline const StoredNode* FindNode(const StoreData& data, const std::u16string& id)
{
    for (const StoredNode& node : data.nodes)
        if (node.id == id)
            return &node;
    return nullptr;
}
// A node of another thesaurus counts as not found. This is how links, which have no thesaurus id,
// are filtered by thesaurus.
inline const StoredNode* FindNodeOf(const StoreData& data, const std::u16string& thesID,
                                    const std::u16string& id)
{
    const StoredNode* node = FindNode(data, id);
    return node && node->thesID == thesID ? node : nullptr;
}

// Reads from the dataset's current position to its end and does not rewind it. A row without one
// of the columns gets an empty text for it.
inline std::vector<StoredLink> LinkRows(const Askwell::IDynamicRequest& request, const char16_t* name)
{
    std::vector<StoredLink> links;
    Holdwell::CoPtr<Askwell::IDataset> rows = ParamObject<Askwell::IDataset>(request, name);
    for (; rows && !rows->AtEnd(); rows->Next()) {
        const Row row = rows->Peek();
        links.push_back({U(ZEPT::GetStringProperty(row, u"IDFrom", String())),
                         U(ZEPT::GetStringProperty(row, u"IDTo", String())),
                         U(ZEPT::GetStringProperty(row, u"RelType", String()))});
    }
    return links;
}

} // namespace Detail

// Picks the branch by the exact request name and writes the answer as named properties into the
// results. Errors leave by exception. A new request needs a branch here and an entry in
// RequestNames, because the environment binds only the names listed there.
inline void MemoryThesStore::Handle(int session, const Askwell::IDynamicRequest& request,
                                    Holdwell::CoPtr<ZEPT::IEditProperties>& results)
{
    using namespace Detail;
    // A caller may pass its own property set, which is then added to, or none, in which case one
    // is created. SaveThesaurus and SetThesLock thus answer with an empty set when none was passed
    // in.
    if (!results)
        results = ZEPT::CreateEditProperties();
    const auto result = [&](const char16_t* name, const ZEPT::VariantValue& value) {
        results->SetProperty(name, value);
    };
    const std::u16string name = U(request.GetName());
    // The pointers refer to the live data and are meant for use within one request, before
    // anything changes the nodes.
    const auto thesNodes = [&](const std::u16string& thesID) {
        std::vector<const StoredNode*> nodes;
        for (const StoredNode& node : data.nodes)
            if (node.thesID == thesID)
                nodes.push_back(&node);
        return nodes;
    };
    // The nodes of the thesaurus at one end of the links of a type at the other end.
    const auto linked = [&](const std::u16string& thesID, const std::u16string& type,
                            const std::u16string& id, bool fromEnd) {
        // With fromEnd true, id is the from end and the to ends are returned; with false it is the
        // other way round. Example: for a link "0" -> "a" of type "ParentChild", id "0" with true
        // gives node a. Id "a" with false gives an empty set as long as no node has the id "0", so
        // a root node has no parent.
        std::vector<const StoredNode*> nodes;
        for (const StoredLink& link : data.links) {
            if (link.type != type || (fromEnd ? link.from : link.to) != id)
                continue;
            // Drops ends that do not exist or that lie in another thesaurus.
            if (const StoredNode* node = FindNodeOf(data, thesID, fromEnd ? link.to : link.from))
                nodes.push_back(node);
        }
        return NodeSet(ByDescriptor(nodes));
    };
    // Ignores case and returns the first match in insertion order, or null.
    const auto thesaurusNamed = [&](const std::u16string& thesName) -> StoredThesaurus* {
        for (StoredThesaurus& thesaurus : data.thesauri)
            if (SameText(thesaurus.name, thesName))
                return &thesaurus;
        return nullptr;
    };

    if (name == u"FindNodeByID") {
        const StoredNode* node = FindNode(data, TextParam(request, u"ID"));
        // Result is set in either case, Properties only when the node exists, so a client has to
        // look at Result first.
        result(u"Result", ZEPT::VariantValue(node != nullptr));
        if (node)
            result(u"Properties", ZEPT::VariantValue(Holdwell::CoPtr<ZEPT::IProperties>(
                                      const_cast<ZEPT::IProperties*>(NodeRecord(*node).Get()), true)));
    } else if (name == u"AppendNodesByDescriptor") {
        // A descriptor need not be unique within a thesaurus; all matching nodes are returned,
        // oldest first.
        const std::u16string descr = TextParam(request, u"DESCR");
        std::vector<const StoredNode*> nodes;
        for (const StoredNode* node : thesNodes(TextParam(request, u"THES_ID")))
            if (SameText(node->descr, descr))
                nodes.push_back(node);
        result(u"Result", ZEPT::VariantValue(NodeSet(ByCreation(nodes))));
    } else if (name == u"AppendNodesBySynonymTarget") {
        const std::u16string thesID = TextParam(request, u"THES_ID");
        const std::u16string descr = TextParam(request, u"DESCR");
        // Finds the nodes that are synonyms of a node with the given descriptor. If node 2 has a
        // "Synonym" link to node 1 and node 1 is called "Car", a request for "car" returns node 2
        // with SynID 1. The target's id is kept beside the node because a synonym of two matching
        // targets appears twice, once for each SynID.
        std::vector<std::pair<const StoredNode*, std::u16string>> found;
        for (const StoredNode* target : thesNodes(thesID)) {
            if (!SameText(target->descr, descr))
                continue;
            for (const StoredLink& link : data.links)
                if (link.type == u"Synonym" && link.to == target->id)
                    if (const StoredNode* node = FindNode(data, link.from))
                        found.emplace_back(node, target->id);
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& a, const auto& b) { return a.first->created < b.first->created; });
        std::vector<Row> rows;
        for (const auto& [node, synID] : found) {
            // NodeRecord returns a read-only row, so an editable copy is made to take the
            // additional SynID column.
            const Holdwell::CoPtr<ZEPT::IEditProperties> row = ZEPT::CopyProperties(NodeRecord(*node));
            row->SetProperty(u"SynID", ZEPT::VariantValue(T(synID)));
            rows.push_back(Row(row));
        }
        result(u"Result", ZEPT::VariantValue(Dataset(rows)));
    } else if (name == u"GetAllThesData") {
        const std::u16string thesID = TextParam(request, u"THES_ID");
        result(u"Nodes", ZEPT::VariantValue(NodeSet(ByCreation(thesNodes(thesID)))));
        std::vector<Row> links;
        // The to end decides whether a link belongs to the thesaurus. The from end would not do,
        // since the links of root nodes start at "0", for which there is normally no node.
        for (const StoredLink& link : data.links)
            if (FindNodeOf(data, thesID, link.to))
                links.push_back(LinkRecord(link));
        result(u"NodeLinks", ZEPT::VariantValue(Dataset(links)));
    } else if (name == u"GetRootNodeCount") {
        const std::u16string thesID = TextParam(request, u"THES_ID");
        int count = 0;
        // Counts links and not the stored counts, in contrast to GetTreeNodeCount. A fixture needs
        // AddLink from "0" for this number and parentLinkCount for the other.
        for (const StoredLink& link : data.links)
            if (link.type == u"ParentChild" && link.from == u"0" && FindNodeOf(data, thesID, link.to))
                ++count;
        result(u"Result", ZEPT::VariantValue(count));
    } else if (name == u"GetTreeNodeCount") {
        int count = 0;
        for (const StoredNode* node : thesNodes(TextParam(request, u"THES_ID")))
            if (node->parentLinkCount != 0)
                ++count;
        result(u"Result", ZEPT::VariantValue(count));
    } else if (name == u"SetThesLock") {
        const std::u16string thesName = TextParam(request, u"THES_NAME");
        const bool lock = ParamAs<bool>(request, u"LOCK");
        // Owner 0 means that the name is free, which holds both without an entry and with an entry
        // whose session has ended.
        int owner = 0;
        std::u16string ownerUser;
        const auto entry = locks.find(thesName);
        if (entry != locks.end()) {
            owner = entry->second;
            // Example: session 1 locks a name and ends. When session 2 asks for the lock, the
            // entry still names 1, but 1 is no longer live, so the entry is erased, the owner
            // becomes 0 and session 2 gets the lock.
            const auto live = liveSessions.find(owner);
            if (live == liveSessions.end()) {
                locks.erase(entry); // its session has ended
                owner = 0;
            } else {
                ownerUser = live->second;
            }
        }
        if (lock) {
            // Locks are not counted: a second lock by the same session is an error too, with a
            // text that differs from the one for another user's lock.
            if (owner == session)
                Faulter::ThrowException("Thesaurus '%s' already locked by yourself",
                                        Narrow(thesName).c_str());
            if (owner != 0)
                Faulter::ThrowException(
                    "'%s' kann nicht gesperrt werden, weil es bereits durch Benutzer '%s' "
                    "gesperrt ist.",
                    Narrow(thesName).c_str(), Narrow(ownerUser).c_str());
            locks[thesName] = session;
        } else if (owner != 0) {
            // Only the owner may unlock. Unlocking a name that nobody holds skips this branch and
            // succeeds without effect.
            if (owner != session)
                Faulter::ThrowException(
                    "Could not unlock '%s' because it's locked in another session by '%s' user",
                    Narrow(thesName).c_str(), Narrow(ownerUser).c_str());
            locks.erase(thesName);
        }
    } else if (name == u"SaveThesaurus") {
        // One transaction: the work is done on a copy that replaces the data at the end.
        StoreData next = data;
        const std::u16string id = TextParam(request, u"ID");
        const std::u16string thesName = TextParam(request, u"Name");
        const Chronel::DateTime saveDate = ParamAs<Chronel::DateTime>(request, u"SaveDate");
        // Decides which parts of the request are used: a new thesaurus ignores IsDirty,
        // DeletedLinks and DeletedThesNodes, but takes nodes and links like any other save.
        const bool isNew = ParamAs<bool>(request, u"IsNew");
        if (isNew) {
            for (const StoredThesaurus& thesaurus : next.thesauri)
                if (thesaurus.id == id)
                    Faulter::ThrowException("Duplicate key: thesaurus '%s'", Narrow(id).c_str());
            next.thesauri.push_back({id, thesName, saveDate, saveDate});
        } else if (ParamAs<bool>(request, u"IsDirty")) {
            // Name and change date move only when IsDirty is set. A save that merely sends nodes
            // or links leaves the change date as it was.
            for (StoredThesaurus& thesaurus : next.thesauri)
                if (thesaurus.id == id) {
                    thesaurus.name = thesName;
                    thesaurus.changed = saveDate;
                }
        }
        // Deletions run before all insertions, so a link or node that one request both deletes and
        // inserts again is not reported as a duplicate. Deleting a link that does not exist has no
        // effect.
        if (!isNew && request.ContainsParam(u"DeletedLinks"))
            for (const StoredLink& link : LinkRows(request, u"DeletedLinks"))
                std::erase(next.links, link);
        if (!isNew && request.ContainsParam(u"DeletedThesNodes")) {
            Holdwell::CoPtr<Askwell::IStringset> ids =
                ParamObject<Askwell::IStringset>(request, u"DeletedThesNodes");
            // Removes the nodes alone; their links go only if the request names them in
            // DeletedLinks.
            for (; ids && !ids->AtEnd(); ids->Next()) {
                const std::u16string nodeID = U(ids->Peek());
                std::erase_if(next.nodes, [&](const StoredNode& node) { return node.id == nodeID; });
            }
        }
        if (request.ContainsParam(u"DirtyThesNodes")) {
            // The rows are first sorted into two lists, so all updates are applied before the
            // first insertion, whatever the order of the rows in the dataset.
            std::vector<StoredNode> updates, inserts;
            Holdwell::CoPtr<Askwell::IDataset> rows =
                ParamObject<Askwell::IDataset>(request, u"DirtyThesNodes");
            for (; rows && !rows->AtEnd(); rows->Next()) {
                const Row row = rows->Peek();
                StoredNode node;
                node.id = U(ZEPT::GetStringProperty(row, u"ID", String()));
                node.thesID = U(ZEPT::GetStringProperty(row, u"THES_ID", String()));
                node.descr = U(ZEPT::GetStringProperty(row, u"DESCR", String()));
                node.created = ZEPT::GetDateTimeProperty(row, u"CRDATE", Chronel::DateTime());
                node.origID = U(ZEPT::GetStringProperty(row, u"ORIG_ID", String()));
                node.childCount = ZEPT::GetIntProperty(row, u"CHILD_COUNT", 0);
                node.parentLinkCount = ZEPT::GetIntProperty(row, u"PARENT_LINK_COUNT", 0);
                node.externLinkCount = ZEPT::GetIntProperty(row, u"EXTERN_LINK_COUNT", 0);
                // Read as a raw value, not as text, so that a null comment is stored as null and
                // tests can tell it from an empty one.
                node.comment = ZEPT::GetProperty(row, u"THES_COMMENT");
                (ZEPT::GetBoolProperty(row, u"IsNew", false) ? inserts : updates).push_back(node);
            }
            // An update whose id is not found is passed over without an error.
            for (const StoredNode& update : updates)
                for (StoredNode& node : next.nodes)
                    if (node.id == update.id) {
                        // An update replaces the whole node except for its thesaurus, so the
                        // THES_ID of the row has no effect here. Columns missing from the row are
                        // not kept from the old node but fall back to their defaults, for example
                        // CHILD_COUNT to 0.
                        const std::u16string thesID = node.thesID;
                        node = update;
                        node.thesID = thesID;
                    }
            for (const StoredNode& insert : inserts) {
                // Searches the working copy, which already holds the nodes inserted before this
                // one. Two new rows with the same id in one request therefore fail as well, as
                // does an id used in another thesaurus.
                if (FindNode(next, insert.id))
                    Faulter::ThrowException("Duplicate key: node '%s'", Narrow(insert.id).c_str());
                next.nodes.push_back(insert);
            }
        }
        if (request.ContainsParam(u"InsertedLinks"))
            for (const StoredLink& link : LinkRows(request, u"InsertedLinks")) {
                // Checked against the working copy, so a link listed twice in the same request is
                // also refused.
                if (std::find(next.links.begin(), next.links.end(), link) != next.links.end())
                    Faulter::ThrowException("Duplicate key: link '%s' '%s' '%s'", Narrow(link.from).c_str(),
                                            Narrow(link.to).c_str(), Narrow(link.type).c_str());
                next.links.push_back(link);
            }
        // The only write to the live data in this branch. An exception thrown above leaves the
        // store as it was before the request. Pointers and references to stored nodes obtained
        // earlier are invalid from here on.
        data = std::move(next);
    } else if (name == u"GetThesaurusChangeDate") {
        const std::u16string id = TextParam(request, u"ID");
        // For an unknown id no Result is set at all, rather than an empty date.
        for (const StoredThesaurus& thesaurus : data.thesauri)
            if (thesaurus.id == id)
                result(u"Result", ZEPT::VariantValue(thesaurus.changed));
    } else if (name == u"LoadRootNodes") {
        result(u"Result",
               ZEPT::VariantValue(linked(TextParam(request, u"THES_ID"), u"ParentChild", u"0", true)));
    } else if (name == u"LoadChildNodes" || name == u"LoadSeeAlsoNodes" || name == u"LoadSynonymNodes") {
        // The three requests differ only in the link type. Each follows links from ID_FROM to
        // their targets.
        const std::u16string type = name == u"LoadChildNodes"     ? u"ParentChild"
                                    : name == u"LoadSeeAlsoNodes" ? u"SeeAlso"
                                                                  : u"Synonym";
        result(u"Result", ZEPT::VariantValue(linked(TextParam(request, u"THES_ID"), type,
                                                    TextParam(request, u"ID_FROM"), true)));
    } else if (name == u"LoadParentNodes" || name == u"LoadSynonymBackNodes") {
        // The opposite direction: ID_TO is the target, and the nodes from which the links start
        // are returned.
        const std::u16string type = name == u"LoadParentNodes" ? u"ParentChild" : u"Synonym";
        result(u"Result", ZEPT::VariantValue(linked(TextParam(request, u"THES_ID"), type,
                                                    TextParam(request, u"ID_TO"), false)));
    } else if (name == u"GetThesauriNames") {
        std::vector<std::u16string> names;
        for (const StoredThesaurus& thesaurus : data.thesauri)
            names.push_back(thesaurus.name);
        std::stable_sort(names.begin(), names.end(), TextBefore);
        const Holdwell::CoPtr<Askwell::IStringset> set = Askwell::CreateMemoryStringset();
        for (const std::u16string& each : names)
            Holdwell::CoPtr<Askwell::IEditStringset>(set)->Add(T(each));
        result(u"Result", ZEPT::VariantValue(set));
    } else if (name == u"ThesaurusWithNameExists") {
        result(u"Result", ZEPT::VariantValue(thesaurusNamed(TextParam(request, u"NAME")) != nullptr));
    } else if (name == u"RemoveThesaurusByName") {
        // Works directly on the live data, without the copy that SaveThesaurus uses. Every
        // thesaurus whose name matches ignoring case is removed, and locks are not consulted.
        const std::u16string thesName = TextParam(request, u"Name");
        std::vector<std::u16string> ids;
        for (const StoredThesaurus& thesaurus : data.thesauri)
            if (SameText(thesaurus.name, thesName))
                ids.push_back(thesaurus.id);
        // Looks the node up in the live data, so the links have to be erased before the nodes. In
        // the reverse order the nodes of the removed thesauri would no longer be found and none of
        // their links would be erased.
        const auto ofRemoved = [&](const std::u16string& nodeID) {
            const StoredNode* node = FindNode(data, nodeID);
            return node && std::find(ids.begin(), ids.end(), node->thesID) != ids.end();
        };
        std::erase_if(data.links, [&](const StoredLink& link) { return ofRemoved(link.from); });
        std::erase_if(data.nodes, [&](const StoredNode& node) {
            return std::find(ids.begin(), ids.end(), node.thesID) != ids.end();
        });
        std::erase_if(data.thesauri,
                      [&](const StoredThesaurus& thesaurus) { return SameText(thesaurus.name, thesName); });
    } else if (name == u"FindThesaurusByName") {
        const StoredThesaurus* thesaurus = thesaurusNamed(TextParam(request, u"NAME"));
        // As with FindNodeByID, Properties is present only when Result is true. CHDATE is the same
        // value that GetThesaurusChangeDate answers.
        result(u"Result", ZEPT::VariantValue(thesaurus != nullptr));
        if (thesaurus) {
            const Holdwell::CoPtr<ZEPT::IEditProperties> row = ZEPT::CreateEditProperties();
            row->SetProperty(u"ID", ZEPT::VariantValue(T(thesaurus->id)));
            row->SetProperty(u"CRDATE", ZEPT::VariantValue(thesaurus->created));
            row->SetProperty(u"CHDATE", ZEPT::VariantValue(thesaurus->changed));
            result(u"Properties", ZEPT::VariantValue(Holdwell::CoPtr<ZEPT::IProperties>(row)));
        }
    } else if (name == u"GetNodeLinkCountInfo") {
        // An unknown node gives 0 for both counts, so the answer does not tell it from a node
        // without links.
        const StoredNode* node = FindNode(data, TextParam(request, u"ID"));
        result(u"ParentLinkCount", ZEPT::VariantValue(node ? node->parentLinkCount : 0));
        result(u"ExternalLinkCount", ZEPT::VariantValue(node ? node->externLinkCount : 0));
    } else {
        const Textura::StringT<char> quotedName = Textura::StringT<char>(request.GetName()).SQuote();
        const Textura::StringT<char> quotedURI = Textura::StringT<char>(request.GetURI()).SQuote();
        Faulter::ThrowException("Could not handle request %s in the context of URI=%s", quotedName,
                                quotedURI);
    }
}

// The request names of the vocabulary.
inline const std::vector<std::u16string>& RequestNames()
{
    // Has to agree with the branches of MemoryThesStore::Handle. A name with a branch there but no
    // entry here is not bound to the store by the environment's constructor.
    static const std::vector<std::u16string> names = {
        u"FindNodeByID",        u"AppendNodesByDescriptor", u"AppendNodesBySynonymTarget",
        u"GetAllThesData",      u"GetRootNodeCount",        u"GetTreeNodeCount",
        u"SetThesLock",         u"SaveThesaurus",           u"GetThesaurusChangeDate",
        u"LoadRootNodes",       u"LoadChildNodes",          u"LoadParentNodes",
        u"LoadSeeAlsoNodes",    u"LoadSynonymNodes",        u"LoadSynonymBackNodes",
        u"GetThesauriNames",    u"ThesaurusWithNameExists", u"RemoveThesaurusByName",
        u"FindThesaurusByName", u"GetNodeLinkCountInfo"};
    return names;
}

// A session's service environment: its request service records every request and
// executes it synchronously with the session's handler of the store. Without a
// request service it answers no service at all.
class ThesEnvironment : public Holdwell::UnknownImplBase, public vosk::IServiceEnvironment
{
public:
    ASKWELL_UNKNOWN_IMPL
    using vosk::IServiceEnvironment::GetService;

    // Each call opens a new session. Two environments on the same store with different users are
    // enough to test a lock held by someone else.
    static Holdwell::CoPtr<ThesEnvironment> Create(std::shared_ptr<MemoryThesStore> store,
                                                   const std::u16string& user = u"tester")
    {
        return Holdwell::CoPtr<ThesEnvironment>(new ThesEnvironment(std::move(store), user));
    }
    // Passes no store, so the constructor stops early and the members stay null. Recorder,
    // Executed, Count, Store, Bind and EndSession must not be called on such an environment.
    static Holdwell::CoPtr<ThesEnvironment> CreateWithoutRequests()
    {
        return Holdwell::CoPtr<ThesEnvironment>(new ThesEnvironment(nullptr, u""));
    }

    HRESULT GetService(REFIID iid, void** service) override
    {
        // The null test comes first, so an environment without a request service refuses every
        // interface here. With one, only IDynamicRequestService is answered.
        if (m_pRequests &&
            Holdwell::AnswerInterface<Askwell::IDynamicRequestService>(iid, m_pRequests.Get(), service))
            return S_OK;
        *service = nullptr;
        return E_NOINTERFACE;
    }

    KelmarTest::FakeRequestService& Recorder() { return *m_pRequests; }
    const std::vector<KelmarTest::FakeRequestService::Executed>& Executed() const
    {
        return m_pRequests->GetExecuted();
    }
    // How many requests of that name were sent.
    int Count(const std::u16string& name) const
    {
        return static_cast<int>(std::count_if(Executed().begin(), Executed().end(),
                                              [&](const auto& each) { return each.name == name; }));
    }
    MemoryThesStore& Store() { return *m_pStore; }
    // Answers the request by the store again (after a scripted error or result).
    void Bind(const std::u16string& name)
    {
        // Replaces the answer set for this name. The lambda captures the handler and not the
        // environment, so the request service does not refer back to its owner; the handler in
        // turn keeps the store alive.
        m_pRequests->SetAnswer(u"Kelmar/ThesService", name,
                               [handler = m_pHandler](const Askwell::IDynamicRequest& request,
                                                      Holdwell::CoPtr<ZEPT::IEditProperties>& results) {
                                   handler->HandleRequest(
                                       results, Holdwell::CoPtrC<Askwell::IDynamicRequest>(&request, true),
                                       Holdwell::CoPtr<IUnknown>());
                               });
    }
    // It is 0 without a store, a number that OpenSession never hands out.
    int Session() const { return m_nSession; }
    // Ends the session: its locks count as absent from now on.
    void EndSession() { m_pStore->EndSession(m_nSession); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    ThesEnvironment(std::shared_ptr<MemoryThesStore> store, const std::u16string& user)
        : m_pStore(std::move(store))
    {
        if (!m_pStore)
            return;
        // The order is fixed: the handler needs the session number, and Bind needs both the
        // handler and the request service.
        m_nSession = m_pStore->OpenSession(user);
        m_pHandler =
            Holdwell::CoPtr<Askwell::IDynamicRequestHandler>(new MemoryThesHandler(m_pStore, m_nSession));
        m_pRequests = KelmarTest::FakeRequestService::Create();
        for (const std::u16string& name : RequestNames())
            Bind(name);
    }

    std::shared_ptr<MemoryThesStore> m_pStore;
    int m_nSession = 0;
    Holdwell::CoPtr<Askwell::IDynamicRequestHandler> m_pHandler;
    Holdwell::CoPtr<KelmarTest::FakeRequestService> m_pRequests;
};

// "Name:type" of every parameter of a recorded request, in order.
inline std::vector<std::string> ParamSignature(const KelmarTest::FakeRequestService::Executed& executed)
{
    std::vector<std::string> out;
    // A record without parameters gives an empty list.
    if (!executed.params)
        return out;
    // Follows the order of the recorded property set, so a test that compares the list also checks
    // the order in which the parameters were sent.
    for (ZEPT::Iterator_Pair_Prop it = executed.params->PropertiesBegin(); !it.AtEnd(); it.Next()) {
        const ZEPT::Pair_Prop pair = it.c_At();
        const Textura::StringT<char> type = pair.second.GetTypeName();
        out.push_back(Narrow(U(pair.first)) + ":" +
                      std::string(type.IsEmpty() ? "" : type.c_str(), type.Length()));
    }
    return out;
}

} // namespace KelmarThesTest
