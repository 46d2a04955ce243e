/*
 * Keeps a document definition in step with its tree of block definitions and with the definition
 * set it may belong to. Changes to the tree arrive through the hooks of BlockDefTree, which hand
 * them to BlockDefEntered_, BlockDefLeft_ and RootChanged_; these update the block table and the
 * root field and pass the same change on to the set. The ID, labels and tags are read from the
 * root, so they change when the root does. DefinitionLocks takes the locks such a change needs,
 * with a retry when ownership shifts during the wait. The rest answers look-ups over the block
 * table, builds SQL column lists, names scripts and writes XML.
 */
#include "KelmarDef_DocumentDefImpl.h"

#include "KelmarDef_DefinitionSetImpl.h"
#include "KelmarDef_SegmentImpl.h"
#include "support/KelmarDef_Ordinal.h"
#include "support/KelmarDef_Resources.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_ChangeStamp.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_SqlDest.h>

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <Lexmoor_SqlName.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Textura_Compare.h>
#include <markwell_xmlwritestream.h>

#include <platform/typename.h>

#include <functional>
#include <unordered_set>
#include <utility>

namespace KelmarDef {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

constexpr const char* kFile = "kelmardef_documentdefimpl";

// A macro and not a function, so that __LINE__ gives the line of use. The lock lasts to the end of
// the enclosing scope, and its fixed name allows one per scope.
#define KELMARDEF_DOCUMENTDEF_LOCK() const Loomtrace::DbgMTLock<DocumentDefImpl> lock_(this, kFile, __LINE__)

Holdwell::CoPtr<IBlockDef> AsInterface(BlockDefImpl* node)
{
    // The node is only borrowed, so the returned pointer takes a reference of its own.
    return Holdwell::CoPtr<IBlockDef>(static_cast<IBlockDef*>(node), true);
}

// Textura::StrCompare equality with a literal (case-sensitive).
bool Same(const String& text, const LightString& literal)
{
    return Textura::StrCompare(text.c_str(), text.Length(), literal.c_str(), literal.Length()) == 0;
}

// The first node of the subtrees, in pre-order, whose ID is the folded key.
BlockDefImpl* FindByKey(const BlockDefTree::ChildList& nodes, const std::u16string& key)
{
    for (auto it = nodes.GetFirst(); it.IsValid(); it.Next()) {
        BlockDefImpl* node = it.cref_At().Get();
        // A node is tested before its children and a subtree before the next sibling. With
        // top-level nodes A and x, where A has a child X, the key of "x" finds the child under A
        // first. The caller must fold the key; it is compared as it stands.
        if (FoldedKey(node->GetID()) == key)
            return node;
        if (BlockDefImpl* found = FindByKey(node->GetChildren(), key))
            return found;
    }
    return nullptr;
}

} // namespace

DefinitionLocks::DefinitionLocks(DocumentDefImpl* documentDef, IDefinitionSet* further, const char* file,
                                 int line)
{
    Take_(documentDef, DefinitionSetImpl::From(further), file, line);
}

DefinitionLocks::DefinitionLocks(BlockDefImpl* blockDef, const char* file, int line)
{
    // Each round reads the document definition without a lock, takes its locks and then the block
    // definition's, and checks that the answer still holds. A block definition in no document
    // definition's tree gets its own lock alone.
    for (;;) {
        DocumentDefImpl* const documentDef = blockDef->DocumentDef_();
        if (documentDef)
            Take_(documentDef, nullptr, file, line);
        m_Block.emplace(blockDef, file, line);
        // The block definition may have gone to another tree while the locks were awaited.
        if (blockDef->DocumentDef_() == documentDef)
            return;
        // Everything goes, not just the block's lock: the document definition now wanted may
        // belong to another set, whose lock has to come first.
        Release_();
    }
}

void DefinitionLocks::Take_(DocumentDefImpl* documentDef, DefinitionSetImpl* further, const char* file,
                            int line)
{
    for (;;) {
        // This unlocked read only tells which set to lock; it counts for nothing until it is
        // confirmed under the document definition's lock below.
        IDefinitionSet* const current = documentDef->DefinitionSet_();
        DefinitionSetImpl* first = DefinitionSetImpl::From(current);
        // Moving to the set it is already in must not lock that set twice. Without a current set,
        // first is null and the further set, if any, is locked through m_Second alone.
        DefinitionSetImpl* second = further == first ? nullptr : further;
        // Two threads moving definitions between the same two sets in opposite directions would
        // deadlock if each locked its own set first. std::less gives a total order even for
        // pointers to unrelated objects, which the built-in comparison does not promise.
        if (first && second && std::less<DefinitionSetImpl*>()(second, first))
            std::swap(first, second);
        if (first)
            m_First.emplace(first, file, line);
        if (second)
            m_Second.emplace(second, file, line);
        m_Document.emplace(documentDef, file, line);
        // Another thread may have moved the document definition while the locks were awaited. Then
        // the set locked is the wrong one, and the loop starts again with the new one.
        if (documentDef->DefinitionSet_() == current)
            return;
        Release_();
    }
}

void DefinitionLocks::Release_()
{
    // Also run between attempts, so it must leave all four empty, whichever of them were taken.
    m_Block.reset();
    m_Document.reset();
    m_Second.reset();
    m_First.reset();
}

void CheckRootKeyTypes(const LightString& rootID, const Holdwell::CoPtrC<ISegment>& segment)
{
    // A type part of exactly KEY_TYPE_LENGTH is still accepted. A root without a segment is
    // checked by its ID alone.
    if (KeyPartLength(rootID) > KEY_TYPE_LENGTH)
        Private::ThrowResourceError(Private::IDS_ERR_DOC_TYPE_TOO_LONG, "IDS_ERR_DOC_TYPE_TOO_LONG",
                                    String(rootID).SQuote());
    if (!segment.IsNull() && KeyPartLength(segment->GetID()) > KEY_TYPE_LENGTH)
        Private::ThrowResourceError(Private::IDS_ERR_ROOT_SEGMENT_TOO_LONG, "IDS_ERR_ROOT_SEGMENT_TOO_LONG",
                                    segment->GetID().SQuote(), String(rootID).SQuote());
}

// ---- the tree's hooks ------------------------------------------------------------------------

BlockDefTree::~BlockDefTree()
{
    Clear_();
}

void BlockDefTree::Clear_()
{
    // Must come before the detaching: the hooks test this pointer, and while it is set each Detach
    // would still call into the document definition.
    m_pDocumentDef = nullptr;
    RemoveRoots_();
}

void BlockDefTree::RemoveRoots_()
{
    // The first root is fetched anew each round, since detaching changes the list that an iterator
    // would be walking. The counted pointer keeps the node alive through Detach, even if the tree
    // held the last reference.
    while (!GetRoots().IsEmpty()) {
        const Holdwell::CoPtr<BlockDefImpl> root = GetRoots().GetFirst().cref_At();
        root->Detach();
    }
}

void BlockDefTree::Added(BlockDefImpl* node)
{
    TreeT::Added(node);
    if (m_pDocumentDef)
        m_pDocumentDef->BlockDefEntered_(node);
}

void BlockDefTree::Removed(BlockDefImpl* node)
{
    TreeT::Removed(node);
    // BlockDefLeft_ searches the tree for another node with the same ID, so the leaving node must
    // no longer be reachable from the roots; otherwise it would be found and entered again.
    if (m_pDocumentDef)
        m_pDocumentDef->BlockDefLeft_(node);
}

// Raising here leaves the tree as it was.
void BlockDefTree::RootAdding(BlockDefImpl* node)
{
    TreeT::RootAdding(node);
    // Only top-level nodes are held to the key type length, and only in a tree that has a document
    // definition; child nodes do not pass through this check.
    if (m_pDocumentDef)
        CheckRootKeyTypes(node->GetID(), node->GetSegment());
}

void BlockDefTree::RootAdded(BlockDefImpl* node)
{
    TreeT::RootAdded(node);
    if (m_pDocumentDef)
        m_pDocumentDef->RootChanged_();
}

void BlockDefTree::RootRemoved(BlockDefImpl* node)
{
    TreeT::RootRemoved(node);
    if (m_pDocumentDef)
        m_pDocumentDef->RootChanged_();
}

// ---- scripts -----------------------------------------------------------------------------------

Actwell::ScriptableObjectBase::String
DocumentDef_ScriptableObjectBase::GenerateEmptyFunction(const String& event, const String& language) const
{
    // Both comparisons heed case, so a language given as "vbscript" gets the base class's function
    // instead.
    if (!Same(event, u"OnAllowSave") || !Same(language, u"VBScript"))
        return ScriptableObjectBase::GenerateEmptyFunction(event, language);
    // VBScript returns what is assigned to the function's own name. A function called F becomes
    // "Function F()", "F = True", "End Function"; without the assignment it would return Empty,
    // which counts as False in a condition.
    const String name = GetFunctionName(event);
    return String(u"Function ") + name + u"()\r\n  " + name + u" = True\r\nEnd Function";
}

Actwell::ScriptableObjectBase::String
DocumentDef_ScriptableObjectBase::GetScriptRootPath(const String& groupId) const
{
    // No group and "Everyone" share the common folder. A group "Sales" gives
    // "/Scripts/Groups/Sales/Documents/", and "everyone" in lower case is taken as a group like
    // any other.
    if (groupId.IsEmpty() || Same(groupId, u"Everyone"))
        return String(u"/Scripts/Documents/");
    return String(u"/Scripts/Groups/") + groupId + u"/Documents/";
}

void DocumentDef_ScriptableObjectBase::SetScriptEvents()
{
    EmptyScriptCollection();
    for (const char16_t* event : {u"OnAllowSave", u"OnChange", u"OnDelete", u"OnOpen", u"OnSave", u"Public"})
        AddEventName(event);
}

// ---- construction and identity -----------------------------------------------------------------

Holdwell::CoPtr<IDocumentDef> CreateDocumentDef(bool threadSafe)
{
    // The local pointer owns the new object while the interface pointer takes its own reference,
    // so the object survives when the local one goes.
    const Holdwell::CoPtr<DocumentDefImpl> def(new Holdwell::UnknownImplT<DocumentDefImpl>(threadSafe));
    return Holdwell::CoPtr<IDocumentDef>(static_cast<IDocumentDef*>(def.Get()), true);
}

// The tree merely stores the pointer while this object is still under construction. The block
// table is declared before the tree and so is destroyed after it.
DocumentDefImpl::DocumentDefImpl(bool threadSafe)
    : m_Mutex(threadSafe), m_Tree(this),
      m_pScriptObject(new Holdwell::AutoObjectBase<DocumentDef_ScriptableObjectBase>(this))
{}

DocumentDefImpl::~DocumentDefImpl()
{
    // The block definitions leave without reaching the tables being destroyed; one
    // held elsewhere is then in no tree and has no document definition.
    m_Tree.Clear_();
}

// Turns an interface pointer into the implementation by querying for the class's own UUID. The
// result is not counted: it is good only as long as the caller keeps its own reference. Null gives
// null, and an object that does not answer the UUID raises the invalid-cast error.
DocumentDefImpl* DocumentDefImpl::From(const IDocumentDef* documentDef)
{
    if (!documentDef)
        return nullptr;
    void* impl = nullptr;
    if (const_cast<IDocumentDef*>(documentDef)->QueryInterface(uuidT<DocumentDefImpl>::uuid(), &impl) !=
            S_OK ||
        !impl)
        Holdwell::ThrowError_InvalidCast_(platform::TypeName<IDocumentDef>().c_str(),
                                          platform::TypeName<DocumentDefImpl>().c_str());
    DocumentDefImpl* result = static_cast<DocumentDefImpl*>(impl);
    result->Release(); // the caller holds the object already
    return result;
}

Holdwell::CoPtr<IDocumentDef> DocumentDefImpl::Self()
{
    return Holdwell::CoPtr<IDocumentDef>(static_cast<IDocumentDef*>(this), true);
}

HRESULT DocumentDefImpl::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDocumentDef>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object))
        return S_OK;
    // Hands out the class pointer itself, not one of its interfaces. From casts the void pointer
    // straight back to DocumentDefImpl, and with several base classes an interface pointer could
    // have a different address.
    if (IsEqualGUID(iid, uuidT<DocumentDefImpl>::uuid())) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

int DocumentDefImpl::CompareID(const LightString& id) const
{
    // The comparisons, the ID, the label and the key tag go to the root without a null test, so a
    // root must be set before they are called; HasRootBlockDef tells whether one is.
    return m_pRoot->CompareID(id);
}

int DocumentDefImpl::CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const
{
    return m_pRoot->CompareID(other->GetID());
}

int DocumentDefImpl::CompareID(const Holdwell::CoPtr<IDocumentDef>& other) const
{
    // Wrapped as a const block definition pointer to pick the matching overload of the root's
    // CompareID.
    return m_pRoot->CompareID(Holdwell::CoPtrC<IBlockDef>(other->GetRootBlockDef()));
}

int DocumentDefImpl::CompareID(const Holdwell::CoPtrC<IDocumentDef>& other) const
{
    return m_pRoot->CompareID(other->GetRootBlockDef());
}

IDocumentDef::String DocumentDefImpl::GetID() const
{
    return m_pRoot->GetID();
}

int DocumentDefImpl::GetIDHashValue() const
{
    return m_pRoot->GetIDHashValue();
}

IDocumentDef::String DocumentDefImpl::GetDisplayLabel(LCID language) const
{
    return m_pRoot->GetDisplayLabel(language);
}

Holdwell::CoPtrC<ITag> DocumentDefImpl::GetKeyTag() const
{
    return m_pRoot->GetKeyTag();
}

const ITag* DocumentDefImpl::GetKeyTag_() const
{
    return m_pRoot->GetKeyTag_();
}

IDocumentDef::String DocumentDefImpl::GetKeyTagID() const
{
    return m_pRoot->GetKeyTagID();
}

Holdwell::CoPtrC<ITag> DocumentDefImpl::GetTitleTag1() const
{
    // Unlike the key tag, the title tags can be asked for without a root; the answer is then a
    // null tag or an empty ID.
    return m_pRoot.IsNull() ? Holdwell::CoPtrC<ITag>() : m_pRoot->GetTitleTag1();
}

IDocumentDef::String DocumentDefImpl::GetTitleTag1ID() const
{
    return m_pRoot.IsNull() ? String() : m_pRoot->GetTitleTag1ID();
}

Holdwell::CoPtrC<ITag> DocumentDefImpl::GetTitleTag2() const
{
    return m_pRoot.IsNull() ? Holdwell::CoPtrC<ITag>() : m_pRoot->GetTitleTag2();
}

IDocumentDef::String DocumentDefImpl::GetTitleTag2ID() const
{
    return m_pRoot.IsNull() ? String() : m_pRoot->GetTitleTag2ID();
}

Holdwell::CoPtrC<ITag> DocumentDefImpl::GetTitleTag3() const
{
    return m_pRoot.IsNull() ? Holdwell::CoPtrC<ITag>() : m_pRoot->GetTitleTag3();
}

IDocumentDef::String DocumentDefImpl::GetTitleTag3ID() const
{
    return m_pRoot.IsNull() ? String() : m_pRoot->GetTitleTag3ID();
}

Holdwell::AutoPtr<Actwell::ScriptableObjectBase> DocumentDefImpl::GetScriptableObject()
{
    return Holdwell::AutoPtr<Actwell::ScriptableObjectBase>(m_pScriptObject);
}

Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> DocumentDefImpl::GetScriptableObject() const
{
    return Holdwell::AutoPtrC<Actwell::ScriptableObjectBase>(m_pScriptObject);
}

// ---- block definitions -------------------------------------------------------------------------

void DocumentDefImpl::BlockDefEntered_(BlockDefImpl* blockDef)
{
    // emplace leaves an entry already present alone. If "Head" is filed and "HEAD" enters, both
    // fold to one key, inserted is false, and the newcomer stays in the tree without reaching this
    // table or the set.
    const auto [entry, inserted] = m_BlockDefs.emplace(FoldedKey(blockDef->GetID()), AsInterface(blockDef));
    IDefinitionSet* const set = m_pSet.load();
    if (inserted && set)
        DefinitionSetImpl::From(set)->InsertBlockDef_(entry->second);
    NoteChange();
}

// Only the entry that is this very definition goes; another of the tree with its ID,
// if any, takes it.
void DocumentDefImpl::BlockDefLeft_(BlockDefImpl* blockDef)
{
    // The key comes from the present ID, so a block definition must leave under the ID it entered
    // with; under a new one its old entry would not be found and would stay behind.
    const std::u16string key = FoldedKey(blockDef->GetID());
    const auto entry = m_BlockDefs.find(key);
    // A duplicate that never got an entry ends here, so its leaving does not disturb the one that
    // is filed.
    if (entry == m_BlockDefs.end() || entry->second.Get() != static_cast<IBlockDef*>(blockDef))
        return;
    // This drops the table's reference while blockDef is still used below, so the caller must hold
    // the block definition; RemoveRoots_ does so with its local pointer.
    m_BlockDefs.erase(entry);
    if (IDefinitionSet* const set = m_pSet.load())
        DefinitionSetImpl::From(set)->RemoveBlockDef_(blockDef);
    // Comes after the removal from the set, whose table keeps an entry already present for an ID
    // and would turn the successor away.
    if (BlockDefImpl* other = FindByKey(m_Tree.GetRoots(), key))
        BlockDefEntered_(other);
    NoteChange();
}

// The root is the tree's first top-level node; the set files the document
// definition under the root's ID.
void DocumentDefImpl::RootChanged_()
{
    const auto& roots = m_Tree.GetRoots();
    const Holdwell::CoPtr<IBlockDef> root =
        roots.IsEmpty() ? Holdwell::CoPtr<IBlockDef>() : AsInterface(roots.GetFirst().cref_At().Get());
    // Adding or removing a top-level node behind the first one ends here, as the filing does not
    // change.
    if (root.Get() == m_pRoot.Get())
        return;
    const Holdwell::CoPtr<IDocumentDef> self = Self(); // the set may hold the last reference
    DefinitionSetImpl* set = DefinitionSetImpl::From(m_pSet.load());
    // Has to happen before m_pRoot changes: GetID reads the root, and the set must still see the
    // ID the document definition is filed under.
    if (set && !m_pRoot.IsNull())
        set->RemoveDocumentDef_(this);
    m_pRoot = root;
    // With the new root in place GetID gives the new ID. When the last root has gone, the document
    // definition stays attached to the set but is not in its document table.
    if (set && !m_pRoot.IsNull())
        set->InsertDocumentDef_(self);
    NoteChange();
}

bool DocumentDefImpl::ContainsBlockDef(const LightString& id) const
{
    // Block IDs are looked up by folded key, so case does not matter here, whereas FindSegment
    // heeds it.
    return m_BlockDefs.count(FoldedKey(id)) > 0;
}

bool DocumentDefImpl::FindBlockDef(const LightString& id, Holdwell::CoPtr<IBlockDef>& out)
{
    const auto entry = m_BlockDefs.find(FoldedKey(id));
    // A miss clears the caller's pointer, so no earlier result is left in it.
    out = entry == m_BlockDefs.end() ? Holdwell::CoPtr<IBlockDef>() : entry->second;
    return !out.IsNull();
}

bool DocumentDefImpl::FindBlockDef(const LightString& id, Holdwell::CoPtrC<IBlockDef>& out) const
{
    Holdwell::CoPtr<IBlockDef> found;
    // Shares the search of the other overload, which changes nothing but the pointer passed in.
    const bool result = const_cast<DocumentDefImpl*>(this)->FindBlockDef(id, found);
    out = found;
    return result;
}

void DocumentDefImpl::GetBlockDefIDs(vosk::InserterT<const String&>& out) const
{
    out.Empty();
    for (const auto& entry : m_BlockDefs)
        out.Add(entry.second->GetID());
}

vosk::IteratorT_<Holdwell::CoPtr<IBlockDef>> DocumentDefImpl::GetBlockDefs() const
{
    // The iterator walks a copy that holds its own references, so block definitions may enter or
    // leave during the walk. The order is that of the hash table, not of the tree.
    std::vector<Holdwell::CoPtr<IBlockDef>> blockDefs;
    for (const auto& entry : m_BlockDefs)
        blockDefs.push_back(entry.second);
    return Private::Snapshot(std::move(blockDefs));
}

// ---- segments ----------------------------------------------------------------------------------

bool DocumentDefImpl::FindSegment(const LightString& segmentID, Holdwell::CoPtr<ISegment>& out)
{
    // Segments have no table of their own, so this walks the block definitions and skips those
    // without one. If different segments share an ID, the one returned depends on the hash table's
    // order.
    for (const auto& entry : m_BlockDefs) {
        const Holdwell::CoPtr<ISegment> segment = entry.second->GetSegment();
        if (segment.IsNull())
            continue;
        const String id = segment->GetID();
        if (Textura::StrCompare(id.c_str(), id.Length(), segmentID.c_str(), segmentID.Length()) == 0) {
            out = segment;
            return true;
        }
    }
    out = Holdwell::CoPtr<ISegment>();
    return false;
}

bool DocumentDefImpl::FindSegment(const LightString& segmentID, Holdwell::CoPtrC<ISegment>& out) const
{
    Holdwell::CoPtr<ISegment> found;
    const bool result = const_cast<DocumentDefImpl*>(this)->FindSegment(segmentID, found);
    out = found;
    return result;
}

bool DocumentDefImpl::ContainsSegment(const LightString& segmentID) const
{
    Holdwell::CoPtrC<ISegment> found;
    return FindSegment(segmentID, found);
}

void DocumentDefImpl::GetSegments(vosk::InserterT<const Holdwell::CoPtr<ISegment>&>& out) const
{
    std::vector<Holdwell::CoPtr<ISegment>> segments;
    std::unordered_set<std::u16string> seen;
    for (const auto& entry : m_BlockDefs) {
        const Holdwell::CoPtr<ISegment> segment = entry.second->GetSegment();
        // Several block definitions may use the same segment; it is listed once by its ID. Three
        // blocks with the segments S1, S1 and S2 give two entries.
        if (!segment.IsNull() && seen.insert(ExactKey(segment->GetID())).second)
            segments.push_back(segment);
    }
    out.Empty();
    for (const auto& segment : segments)
        out.Add(segment);
}

IDocumentDef::String DocumentDefImpl::GetSQLColumnList(vosk::IteratorT_<String> tagIDs,
                                                       const String& table) const
{
    const Holdwell::CoPtrC<IBlockDef> root = m_pRoot;
    // This pointer keeps the segment alive for the raw one taken from it below. The root must be
    // set and have a segment.
    const Holdwell::CoPtrC<ISegment> constSegment = root->GetSegment();
    // The segment's look-ups are not const; they change nothing.
    ISegment* segment = const_cast<ISegment*>(constSegment.operator->());
    // Without a table name the definition's own is used. For the table DOC and two tags stored in
    // DOC.C1 and DOC.C2 the result is "DOC.C1, DOC.C2".
    const String tableName = table.IsEmpty() ? m_SqlDest : table;
    String result;
    for (; !tagIDs.AtEnd(); tagIDs.Next()) {
        const String tagID = tagIDs.c_At();
        Holdwell::AutoPtr<FieldDef> fieldDef;
        // An unknown tag raises an error, while a known one with no destination in this table is
        // left out, so the list can be shorter than the tags given.
        if (!segment->FindFieldDef(tagID, fieldDef))
            Faulter::ThrowException(u"Could not find field definition with type %s.", tagID.SQuote());
        for (auto it = fieldDef->GetSqlDestsIterator(); !it.AtEnd(); it.Next()) {
            const Holdwell::AutoPtr<SqlDest> dest = it.c_At();
            if (Private::OrdinalCompare(dest->GetTableName(), tableName) != 0)
                continue;
            if (!result.IsEmpty())
                result += u", ";
            result += dest->GetTableName();
            result += u".";
            result += dest->GetColumnName();
            // One column for each tag: further destinations in the same table are ignored.
            break;
        }
    }
    return result;
}

// ---- the set -------------------------------------------------------------------------------------

Holdwell::CoPtr<IDefinitionSet> DocumentDefImpl::GetDefinitionSet()
{
    // The field itself is not counted; the caller receives a counted reference.
    return Holdwell::CoPtr<IDefinitionSet>(m_pSet.load(), true);
}

Holdwell::CoPtrC<IDefinitionSet> DocumentDefImpl::GetDefinitionSet() const
{
    return Holdwell::CoPtrC<IDefinitionSet>(m_pSet.load(), true);
}

void DocumentDefImpl::ForgetDefinitionSet_(const IDefinitionSet* set)
{
    IDefinitionSet* expected = const_cast<IDefinitionSet*>(set);
    // Clears the pointer only if it still names the set that is going. If the definition has moved
    // to another set meanwhile, the exchange fails and the new pointer stays.
    m_pSet.compare_exchange_strong(expected, nullptr);
}

// Without a root the definition has no ID to be filed under: the set's document table
// takes it when a root comes.
void DocumentDefImpl::SetDefinitionSet(IDefinitionSet* set)
{
    // Locks the present set and the new one together, so nobody who takes these locks sees the
    // definition half moved.
    const DefinitionLocks locks(this, set, kFile, __LINE__);
    IDefinitionSet* const former = m_pSet.load();
    if (set == former)
        return;
    const Holdwell::CoPtr<IDocumentDef> self = Self(); // the old set may hold the last reference
    if (DefinitionSetImpl* old = DefinitionSetImpl::From(former)) {
        // Everything is taken out of the old set before the pointer changes, and filed in the new
        // one after. A null set only detaches: the tree, the block table and the root stay as they
        // are.
        for (const auto& entry : m_BlockDefs)
            old->RemoveBlockDef_(entry.second.Get());
        old->RemoveDocumentDef_(this);
    }
    m_pSet.store(set);
    if (DefinitionSetImpl* now = DefinitionSetImpl::From(set)) {
        if (!m_pRoot.IsNull())
            now->InsertDocumentDef_(self);
        for (const auto& entry : m_BlockDefs)
            now->InsertBlockDef_(entry.second);
    }
    NoteChange();
}

// The tree's hooks file the new blocks in the set: its lock comes first.
void DocumentDefImpl::SetRootBlockDef(Holdwell::CoPtr<IBlockDef> root)
{
    const DefinitionLocks locks(this, nullptr, kFile, __LINE__);
    if (root.IsNull())
        m_Tree.AddNode(Holdwell::CoPtr<BlockDefImpl>()); // fails the tree's assertion
    BlockDefImpl* node = BlockDefImpl::From(root.Get());
    // Refused before the present tree goes.
    CheckRootKeyTypes(node->GetID(), node->GetSegment());
    // Leaves m_pRoot null and the document definition out of the set's document table until
    // AddNode brings the new root; the locks span both steps. The root parameter keeps the node
    // alive even if it is the present root.
    m_Tree.RemoveRoots_();
    m_Tree.AddNode(node->Self());
    // Needs m_pRoot, which RootChanged_ has set by now through the tree's hooks.
    EnsureDocKeyColumn();
}

void DocumentDefImpl::SetSqlDest(const String& table)
{
    // The object's own lock is enough, since the table name is not filed in the set.
    KELMARDEF_DOCUMENTDEF_LOCK();
    // Checked before it is stored, so a name refused with an error leaves the former one in place.
    // GetID needs a root; without one the XML element name identifies the definition.
    Lexmoor::CheckSqlName(table, m_pRoot.IsNull() ? LightString(u"kx:DocumentDef") : LightString(GetID()));
    m_SqlDest = table;
    NoteChange();
}

// The root segment's destination table of this definition's SQL table keeps its
// document key in a column: "DOCKEY" unless one is named already.
void DocumentDefImpl::EnsureDocKeyColumn()
{
    const Holdwell::CoPtr<ISegment> segment = m_pRoot->GetSegment();
    if (segment.IsNull())
        return;
    Holdwell::AutoPtr<SqlDestTable> table;
    if (segment->FindSqlDestTable(m_SqlDest, table)) {
        // A column name already given is kept; only an empty one is filled in.
        if (table->GetDocKeyColumn().IsEmpty())
            table->SetDocKeyColumn_(String(u"DOCKEY"));
        return;
    }
    // The segment has no entry for this table yet, so one is merged in through the implementation
    // class. A segment that does not answer that class's UUID is left unchanged.
    void* impl = nullptr;
    if (segment->QueryInterface(uuidT<SegmentImpl>::uuid(), &impl) == S_OK && impl) {
        // The query returned a counted reference, which this pointer takes over and releases at
        // the end of the block.
        const Holdwell::CoPtr<SegmentImpl> owned(static_cast<SegmentImpl*>(impl));
        owned->MergeSqlDestTable_(m_SqlDest, String(u"DOCKEY"), String(), String(), String(), String());
    }
}

// ---- XML ---------------------------------------------------------------------------------------------

void DocumentDefImpl::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:DocumentDef", false);
    stream.WriteAttributeIfNotEmpty(u"SqlDest", m_SqlDest);
    // Writes all top-level nodes in tree order, not just m_pRoot, so the root comes first. Neither
    // the set nor the scripts are written here.
    for (auto it = m_Tree.GetRoots().GetFirst(); it.IsValid(); it.Next())
        it.cref_At()->WriteXML(stream);
    stream.EndWriteElement(u"kx:DocumentDef");
}

} // namespace KelmarDef
