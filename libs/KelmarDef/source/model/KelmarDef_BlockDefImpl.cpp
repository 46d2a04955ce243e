/*
 * Implements block definitions as nodes of a tree that can belong to a document definition and
 * that callers hold as IBlockDef pointers. A node keeps its own ID, tags and labels, and asks its
 * segment for field definitions, title tags and column groups, and for labels while it has none of
 * its own. An IBlockDef passed in is turned back into its node by From before the tree is touched.
 * IDs are compared and hashed without regard to case, and the tree is keyed by them, so a node in
 * a tree changes its ID only by leaving and re-entering it in SetID. The setters lock first, while
 * the getters here take no lock. WriteXML writes a node and then its children recursively.
 */
#include "KelmarDef_DocumentDefImpl.h"

#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_ChangeStamp.h>
#include <KelmarDef_ColumnDefs.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Segment.h>

#include <Holdwell_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Textura_Compare.h>
#include <markwell_xmlwritestream.h>

#include <platform/chartype.h>
#include <platform/typename.h>

namespace KelmarDef {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

constexpr const char* kFile = "kelmardef_blockdefimpl";

// A macro rather than a function, so that __LINE__ names the setter that takes the lock and lock_
// lives until the end of that setter's scope. The fixed name lock_ allows one use per scope.
#define KELMARDEF_BLOCKDEF_LOCK() const Loomtrace::DbgMTLock<BlockDefImpl> lock_(this, kFile, __LINE__)

// Ordinal after simple case folding: negative, 0 or positive.
int CompareIDs(const LightString& a, const LightString& b)
{
    // The call answers 1, 2 or 3 for less, equal and greater, so subtracting 2 gives -1, 0 or 1.
    // The last argument asks for case to be ignored: "Abc" against "ABC" gives 2 - 2 = 0.
    return platform::CompareStringOrdinal(a.c_str(), a.Length(), b.c_str(), b.Length(), true) - 2;
}

// A definition without the tag yields an empty ID here, so GetKeyTagID and GetLevelTagID work
// before any tag is set.
String TagID(const Holdwell::CoPtrC<ITag>& tag)
{
    return tag.IsNull() ? String() : tag->GetID();
}

Holdwell::CoPtr<IBlockDef> AsInterface(BlockDefImpl* node)
{
    return Holdwell::CoPtr<IBlockDef>(static_cast<IBlockDef*>(node), true);
}

// The node of another block definition given as an interface (null for empty).
const BlockDefImpl* NodeOf(const IBlockDef* other)
{
    return BlockDefImpl::From(other);
}

} // namespace

// ---- tree traits -------------------------------------------------------------------------

int BlockDefTreeTraits::HashValue(const BlockDefImpl* p)
{
    // Must fold case just as Equal does: if "abc" and "ABC" were equal but hashed apart, a lookup
    // could search the wrong bucket.
    const String id = p->GetID();
    return Textura::_HashValueIC(id.c_str(), id.Length());
}

// Two nodes count as equal when their IDs match, whatever segment, tags or labels they hold.
bool BlockDefTreeTraits::Equal(const BlockDefImpl* a, const BlockDefImpl* b)
{
    return CompareIDs(a->GetID(), b->GetID()) == 0;
}

// ---- construction and identity ---------------------------------------------------------

Holdwell::CoPtr<IBlockDef> CreateBlockDef(bool threadSafe)
{
    const Holdwell::CoPtr<BlockDefImpl> def(new Holdwell::UnknownImplT<BlockDefImpl>(threadSafe));
    return AsInterface(def.Get());
}

BlockDefImpl::BlockDefImpl(bool threadSafe) : m_Mutex(threadSafe) {}

BlockDefImpl::~BlockDefImpl() = default;

// Turns an interface pointer back into its node. Null gives null, and an object that does not
// answer to the private class ID raises an invalid cast error instead of being cast blindly. The
// result is a borrowed pointer, valid only while the caller keeps its own reference.
BlockDefImpl* BlockDefImpl::From(const IBlockDef* blockDef)
{
    if (!blockDef)
        return nullptr;
    void* impl = nullptr;
    if (const_cast<IBlockDef*>(blockDef)->QueryInterface(uuidT<BlockDefImpl>::uuid(), &impl) != S_OK || !impl)
        Holdwell::ThrowError_InvalidCast_(platform::TypeName<IBlockDef>().c_str(),
                                          platform::TypeName<BlockDefImpl>().c_str());
    BlockDefImpl* result = static_cast<BlockDefImpl*>(impl);
    // QueryInterface_ added a reference for this pointer; without the release each call of From
    // would leak one.
    result->Release(); // the caller holds the object already
    return result;
}

Holdwell::CoPtr<BlockDefImpl> BlockDefImpl::Self()
{
    return BlockDefTreeTraits::MakePtr(this);
}

HRESULT BlockDefImpl::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IBlockDef>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object))
        return S_OK;
    // The class's own ID is what From asks for. The pointer stored is the BlockDefImpl itself and
    // not one of its interfaces, because From casts the void pointer straight back to BlockDefImpl
    // and an interface pointer may have another address.
    if (IsEqualGUID(iid, uuidT<BlockDefImpl>::uuid())) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

int BlockDefImpl::CompareID(const LightString& id) const
{
    return CompareIDs(m_ID, id);
}

// The sign tells where this ID stands relative to the other one. The argument is dereferenced at
// once, so it must not be empty; the same holds for the two overloads below.
int BlockDefImpl::CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const
{
    return CompareIDs(m_ID, other->GetID());
}

int BlockDefImpl::CompareID(const Holdwell::CoPtr<IBlockDef>& other) const
{
    return CompareIDs(m_ID, other->GetID());
}

int BlockDefImpl::CompareID(const Holdwell::CoPtrC<IBlockDef>& other) const
{
    return CompareIDs(m_ID, other->GetID());
}

// Folded like the comparison, so that IDs equal ignoring case hash alike.
int BlockDefImpl::GetIDHashValue() const
{
    return Textura::_HashValueIC(m_ID.c_str(), m_ID.Length());
}

// ---- segment ------------------------------------------------------------------------------

String BlockDefImpl::GetSegmentID() const
{
    // Needs a segment, as do the CompareSegmentID overloads. The title tag getters below, in
    // contrast, answer with empty values when there is none.
    return m_pSegment->GetID();
}

int BlockDefImpl::CompareSegmentID(const LightString& segmentID) const
{
    return m_pSegment->CompareID(segmentID);
}

int BlockDefImpl::CompareSegmentID(const Holdwell::CoPtr<IBlockDef>& other) const
{
    return m_pSegment->CompareID(other->GetSegmentID());
}

int BlockDefImpl::CompareSegmentID(const Holdwell::CoPtrC<IBlockDef>& other) const
{
    return m_pSegment->CompareID(other->GetSegmentID());
}

// Looks for the named group and then falls back to the one called "Default", so true does not mean
// that the requested name exists. The result is cleared first, so a node without a segment returns
// false with an empty pointer.
bool BlockDefImpl::FindColumnDefGroup(const LightString& name, Holdwell::AutoPtrC<ColumnDefGroup>& out) const
{
    out = Holdwell::AutoPtrC<ColumnDefGroup>();
    if (m_pSegment.IsNull())
        return false;
    return m_pSegment->FindColumnDefGroup(name, out) || m_pSegment->FindColumnDefGroup(u"Default", out);
}

void BlockDefImpl::GetFieldDefCaptions(vosk::InserterT<const String&>& out, LCID language) const
{
    if (m_pSegment.IsNull()) {
        out.Empty();
        return;
    }
    m_pSegment->GetFieldDefCaptions(out, language);
}

void BlockDefImpl::GetRootFieldDefs(vosk::ArrayT<Holdwell::AutoPtrC<FieldDef>>& out) const
{
    out.Empty();
    if (m_pSegment.IsNull())
        return;
    vosk::ArrayInserterT<Holdwell::AutoPtrC<FieldDef>> inserter(&out);
    // The const pointer makes this a call on a const segment, in keeping with the read-only field
    // definitions that the inserter collects.
    Holdwell::CoPtrC<ISegment>(m_pSegment)->GetRootFieldDefs(inserter);
}

// The key tag's ID serves as the name of the root field definition to look up. Both the key tag
// and the segment must be set before this is called.
Holdwell::AutoPtrC<FieldDef> BlockDefImpl::GetKeyFieldDef() const
{
    const String keyTagID = m_pKeyTag->GetID();
    Holdwell::AutoPtr<FieldDef> found;
    m_pSegment->FindRootFieldDef(keyTagID, found);
    return found;
}

vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> BlockDefImpl::GetRootFieldDefsTableIterator() const
{
    return m_pSegment->GetRootFieldDefsTableIterator();
}

Holdwell::CoPtrC<ITag> BlockDefImpl::GetTitleTag1() const
{
    return m_pSegment.IsNull() ? Holdwell::CoPtrC<ITag>() : m_pSegment->GetTitleTag1();
}

String BlockDefImpl::GetTitleTag1ID() const
{
    return m_pSegment.IsNull() ? String() : m_pSegment->GetTitleTag1ID();
}

Holdwell::CoPtrC<ITag> BlockDefImpl::GetTitleTag2() const
{
    return m_pSegment.IsNull() ? Holdwell::CoPtrC<ITag>() : m_pSegment->GetTitleTag2();
}

String BlockDefImpl::GetTitleTag2ID() const
{
    return m_pSegment.IsNull() ? String() : m_pSegment->GetTitleTag2ID();
}

Holdwell::CoPtrC<ITag> BlockDefImpl::GetTitleTag3() const
{
    return m_pSegment.IsNull() ? Holdwell::CoPtrC<ITag>() : m_pSegment->GetTitleTag3();
}

String BlockDefImpl::GetTitleTag3ID() const
{
    return m_pSegment.IsNull() ? String() : m_pSegment->GetTitleTag3ID();
}

// ---- tags -----------------------------------------------------------------------------------

String BlockDefImpl::GetKeyTagID() const
{
    return TagID(m_pKeyTag);
}

String BlockDefImpl::GetLevelTagID() const
{
    return TagID(m_pLevelTag);
}

void BlockDefImpl::SetKeyTag(Holdwell::CoPtrC<ITag> tag)
{
    KELMARDEF_BLOCKDEF_LOCK();
    m_pKeyTag = tag;
}

void BlockDefImpl::SetLevelTag(Holdwell::CoPtrC<ITag> tag)
{
    KELMARDEF_BLOCKDEF_LOCK();
    m_pLevelTag = tag;
}

// ---- labels ---------------------------------------------------------------------------------

String BlockDefImpl::GetDisplayLabel(LCID language) const
{
    if (m_Labels.empty())
        return m_pSegment->GetDisplayLabel(language);
    const auto found = m_Labels.find(language);
    return found == m_Labels.end() ? String() : found->second;
}

// Follows the same rule as GetDisplayLabel: the count is the segment's until the first own label
// is set, and then the own labels alone.
int BlockDefImpl::GetDisplayLabelCount() const
{
    return m_Labels.empty() ? m_pSegment->GetDisplayLabelCount() : static_cast<int>(m_Labels.size());
}

vosk::IteratorT_<BlockDefImpl::LabelPair> BlockDefImpl::GetDisplayLabels() const
{
    if (m_Labels.empty())
        return m_pSegment->GetDisplayLabelsIterator();
    // The pairs are copied out of the map, so a later SetDisplayLabel does not change the labels
    // given to this iterator.
    std::vector<LabelPair> labels;
    for (const auto& [language, label] : m_Labels)
        labels.emplace_back(language, label);
    return Private::Snapshot(std::move(labels));
}

void BlockDefImpl::SetDisplayLabel(LCID language, const String& label)
{
    KELMARDEF_BLOCKDEF_LOCK();
    // An empty label removes the entry instead of storing an empty text. Removing the last entry
    // empties the map, and from then on the segment's labels show again.
    if (label.IsEmpty())
        m_Labels.erase(language);
    else
        m_Labels[language] = label;
}

// Compares the labels as each side would display them, segment fallback included. The language
// both selects the labels and sets the rules for sorting them.
int BlockDefImpl::CompareDisplayLabel(const Holdwell::CoPtrC<IBlockDef>& other, LCID language) const
{
    const String mine = GetDisplayLabel(language);
    const String theirs = other->GetDisplayLabel(language);
    return Textura::StrCompareEx(language, Textura::SORT_STRINGSORT, mine.c_str(), mine.Length(),
                                 theirs.c_str(), theirs.Length());
}

// ---- the tree ---------------------------------------------------------------------------------

DocumentDefImpl* BlockDefImpl::DocumentDef_() const
{
    // The tree pointer is null for a node outside any tree, and a tree may itself have no document
    // definition. Both cases give null, which the callers below pass on as an empty pointer.
    const auto* tree = static_cast<const BlockDefTree*>(GetTree());
    return tree ? tree->GetDocumentDef_() : nullptr;
}

// Being a root is not enough: a root without a document definition has no key types to check, so
// SetID and SetSegment skip the check for it.
bool BlockDefImpl::IsDocumentRoot_() const
{
    return IsRoot() && DocumentDef_() != nullptr;
}

Holdwell::CoPtr<IDocumentDef> BlockDefImpl::GetDocumentDef()
{
    DocumentDefImpl* doc = DocumentDef_();
    return doc ? Holdwell::CoPtr<IDocumentDef>(static_cast<IDocumentDef*>(doc), true)
               : Holdwell::CoPtr<IDocumentDef>();
}

Holdwell::CoPtrC<IDocumentDef> BlockDefImpl::GetDocumentDef() const
{
    return const_cast<BlockDefImpl*>(this)->GetDocumentDef();
}

Holdwell::CoPtr<IDefinitionSet> BlockDefImpl::GetDefinitionSet()
{
    const Holdwell::CoPtr<IDocumentDef> doc = GetDocumentDef();
    return doc.IsNull() ? Holdwell::CoPtr<IDefinitionSet>() : doc->GetDefinitionSet();
}

Holdwell::CoPtrC<IDefinitionSet> BlockDefImpl::GetDefinitionSet() const
{
    return const_cast<BlockDefImpl*>(this)->GetDefinitionSet();
}

Holdwell::CoPtrC<IBlockDef> BlockDefImpl::GetParentBlockDef() const
{
    BlockDefImpl* parent = GetParent_();
    return parent ? Holdwell::CoPtrC<IBlockDef>(AsInterface(parent)) : Holdwell::CoPtrC<IBlockDef>();
}

int BlockDefImpl::GetChildBlockDefCount() const
{
    return GetChildren().GetCount();
}

vosk::IteratorT_<Holdwell::CoPtr<IBlockDef>> BlockDefImpl::GetChildBlockDefs() const
{
    // The vector holds a reference to each child, so the caller can detach children while
    // iterating without upsetting the walk or losing the nodes.
    std::vector<Holdwell::CoPtr<IBlockDef>> children;
    for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next())
        children.push_back(AsInterface(it.cref_At().Get()));
    return Private::Snapshot(std::move(children));
}

void BlockDefImpl::GetChildBlockDefs(vosk::InserterT<const Holdwell::CoPtr<IBlockDef>&>& out) const
{
    // Unlike the iterator version, this walks the live child list while it fills the inserter, so
    // Add must not change the children of this node.
    out.Empty();
    for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next())
        out.Add(AsInterface(it.cref_At().Get()));
}

bool BlockDefImpl::ContainsChildBlockDef(const LightString& id) const
{
    for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next()) {
        if (it.cref_At()->CompareID(id) == 0)
            return true;
    }
    return false;
}

// Asks the other node for its parent instead of searching the child list, so it tests the very
// object and not an equal ID. Grandchildren do not count, and an empty pointer gives false.
bool BlockDefImpl::ContainsChildBlockDef(const Holdwell::CoPtr<IBlockDef>& other) const
{
    const BlockDefImpl* node = NodeOf(other.Get());
    return node && node->GetParent_() == this;
}

bool BlockDefImpl::ContainsChildBlockDef(const Holdwell::CoPtrC<IBlockDef>& other) const
{
    const BlockDefImpl* node = NodeOf(other.Get());
    return node && node->GetParent_() == this;
}

bool BlockDefImpl::FindChildBlockDef(const LightString&, Holdwell::CoPtr<IBlockDef>& out)
{
    for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next()) {
        if (it.cref_At()->CompareID(m_ID) == 0) {
            out = AsInterface(it.cref_At().Get());
            return true;
        }
    }
    out = Holdwell::CoPtr<IBlockDef>();
    return false;
}

bool BlockDefImpl::FindChildBlockDef(const LightString& unused, Holdwell::CoPtrC<IBlockDef>& out) const
{
    Holdwell::CoPtr<IBlockDef> found;
    const bool result = const_cast<BlockDefImpl*>(this)->FindChildBlockDef(unused, found);
    out = found;
    return result;
}

// Takes the first match in sibling order, since nothing in SetSegment keeps two siblings from
// sharing a segment. Each child visited must have a segment, because CompareSegmentID dereferences
// it. The result is emptied when nothing matches.
bool BlockDefImpl::FindChildBlockDefBySegmentID(const LightString& segmentID, Holdwell::CoPtr<IBlockDef>& out)
{
    for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next()) {
        if (it.cref_At()->CompareSegmentID(segmentID) == 0) {
            out = AsInterface(it.cref_At().Get());
            return true;
        }
    }
    out = Holdwell::CoPtr<IBlockDef>();
    return false;
}

bool BlockDefImpl::FindChildBlockDefBySegmentID(const LightString& segmentID,
                                                Holdwell::CoPtrC<IBlockDef>& out) const
{
    Holdwell::CoPtr<IBlockDef> found;
    const bool result = const_cast<BlockDefImpl*>(this)->FindChildBlockDefBySegmentID(segmentID, found);
    out = found;
    return result;
}

// Returns a level counted from the root of the tree, not a depth below this node. For a node at
// level 1 whose deepest descendant is at level 3 the answer is 3, and for a leaf it is its own
// level.
int BlockDefImpl::GetMaxLevel() const
{
    int deepest = GetLevel();
    for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next())
        deepest = std::max(deepest, it.cref_At()->GetMaxLevel());
    return deepest;
}

// ---- setters that the tree sees ------------------------------------------------------------------

// The sibling lists and the tables are keyed by the ID: a definition in a tree leaves
// its place, takes the new ID and enters the same place again, so that every key
// follows. The root of a document definition checks the new ID as a key type first,
// and a sibling's ID is refused; either way nothing has changed then. The tree's hooks
// reach the document definition and its set: their locks come first.
void BlockDefImpl::SetID(const String& id)
{
    const DefinitionLocks locks(this, kFile, __LINE__);
    BlockDefTree* tree = static_cast<BlockDefTree*>(GetTree());
    BlockDefImpl* parent = GetParent_();
    // A node with neither tree nor parent is in no keyed list, so the ID can be assigned directly.
    if (!tree && !parent) {
        m_ID = id;
        return;
    }
    if (IsDocumentRoot_())
        CheckRootKeyTypes(id, m_pSegment);
    const ChildList& siblings = parent ? parent->GetChildren() : tree->GetRoots();
    for (auto it = siblings.GetFirst(); it.IsValid(); it.Next()) {
        // The node itself is skipped, so a change of case alone, such as "abc" to "ABC", is not
        // refused as a duplicate.
        if (it.cref_At().Get() != this && CompareIDs(it.cref_At()->GetID(), id) == 0)
            Faulter::ThrowAssertException("no sibling has the new ID", kFile, __LINE__);
    }
    // Detach may drop the tree's reference to this node; this one keeps the object alive until it
    // has been inserted again.
    const Holdwell::CoPtr<BlockDefImpl> self = Self();
    // The place is remembered through the following sibling and must be read before Detach. Among
    // A, B, C, renaming B remembers C and goes back in before it. Renaming C finds no next sibling
    // and goes in after B.
    Location next = GetLocation();
    next.Next();
    const bool atEnd = !next.IsValid();
    Detach();
    m_ID = id;
    Location location;
    // The last sibling is read after Detach, so it can never be this node. If the node was the
    // only one, the list is now empty and an empty location is passed.
    if (atEnd)
        MoveTo_(InsertSpec(tree, parent, siblings.IsEmpty() ? Location() : siblings.GetLast(), false),
                location);
    else
        MoveTo_(InsertSpec(tree, parent, next, true), location);
}

void BlockDefImpl::SetSegment(Holdwell::CoPtr<ISegment> segment)
{
    KELMARDEF_BLOCKDEF_LOCK();
    // The check runs before the assignment, so a segment refused for a document root leaves the
    // old one in place. The change is noted only once the new segment is set.
    if (IsDocumentRoot_())
        CheckRootKeyTypes(m_ID, segment);
    m_pSegment = std::move(segment);
    NoteChange();
}

// ---- XML ------------------------------------------------------------------------------------------

void BlockDefImpl::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:BlockDef", false);
    // Below the root the ID is "<document type>.<own name>"; the file holds the own name,
    // which the readers join to the document's ID again. The type may itself hold a point
    // ("A.B"): cutting at the first point would give each round trip a longer ID.
    String id = m_ID;
    if (GetLevel() > 0) {
        const BlockDefImpl* root = this;
        while (const BlockDefImpl* parent = root->GetParent_())
            root = parent;
        // With the root "A.B" and the ID "A.B.Name", the type length is 3, the character at index
        // 3 is a point and the first 3 characters match, so the last 8 - 3 - 1 = 4 characters
        // remain: "Name". The length test comes first so that index 3 exists.
        const int typeLength = root->m_ID.Length();
        if (id.Length() > typeLength && id[typeLength] == u'.' &&
            CompareIDs(LightString(id.c_str(), typeLength), root->m_ID) == 0) {
            id = id.Right(id.Length() - typeLength - 1);
        } else {
            // For an ID that does not begin with the root's ID, the part up to the first point is
            // dropped: "X.Name" becomes "Name". An ID without a point is written whole.
            for (int i = 0; i < id.Length(); ++i) {
                if (id[i] == u'.') {
                    id = id.Right(id.Length() - i - 1);
                    break;
                }
            }
        }
    }
    stream.WriteAttribute(u"ID", id);
    stream.WriteAttribute(u"Segment", GetSegmentID());
    stream.WriteAttribute(u"KeyTag", GetKeyTagID());
    // The level tag is left out when not set, whereas the key tag is written even if its ID is
    // empty.
    if (!m_pLevelTag.IsNull())
        stream.WriteAttribute(u"LevelTag", GetLevelTagID());
    // Only own labels go out. Labels that merely show through from the segment are not copied into
    // the block definition, so it still follows the segment after reading.
    for (const auto& [language, label] : m_Labels) {
        stream.BeginWriteElement(u"kx:DisplayLabel", false);
        stream.WriteAttributeHex(u"Language", static_cast<int>(language));
        stream.WriteAttribute(u"Value", label);
        stream.EndWriteElement(u"kx:DisplayLabel");
    }
    // Children are written inside this element and in sibling order, so nesting and order in the
    // file mirror the tree.
    for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next())
        it.cref_At()->WriteXML(stream);
    stream.EndWriteElement(u"kx:BlockDef");
}

// ---- free functions ------------------------------------------------------------------------------

bool AddChildBlockDef(const Holdwell::CoPtr<IBlockDef>& parent, const Holdwell::CoPtr<IBlockDef>& child)
{
    BlockDefImpl* parentNode = BlockDefImpl::From(parent.Get());
    BlockDefImpl* childNode = BlockDefImpl::From(child.Get());
    VOSK_ASSERT(parentNode != nullptr, "!pParent.IsEmpty()", kFile, __LINE__);
    return parentNode->AddChild(childNode ? childNode->Self() : Holdwell::CoPtr<BlockDefImpl>());
}

void DetachBlockDef(const Holdwell::CoPtr<IBlockDef>& blockDef)
{
    BlockDefImpl* node = BlockDefImpl::From(blockDef.Get());
    VOSK_ASSERT(node != nullptr, "!pBlockDef.IsEmpty()", kFile, __LINE__);
    node->Detach();
}

} // namespace KelmarDef
