/*
 * Holds one segment of a definition set: its trees of field and frame definitions, its views and
 * the tables that answer look-ups. The field tree's enter and leave notices keep the tables in
 * step, the folded ones at once, the exact ones mostly late, when FillExact_ runs before a read.
 * AddNewRoot_ hands its ready key and table place to the notices through m_Entering, and
 * m_pRootEntered tells the top-level notice that the first one did its work. The field tables keep
 * the first holder of a key as a raw pointer, so a field must leave them before it dies.
 */
#include "KelmarDef_SegmentImpl.h"

#include "KelmarDef_DefinitionSetImpl.h"
#include "support/KelmarDef_Ordinal.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_ChangeStamp.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_SegmentLookups.h>
#include <KelmarDef_Tag.h>
#include <KelmarDef_VirtualIndexTerm.h>

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <markwell_xmlwritestream.h>

#include <Textura_Functions.h>

#include <platform/chartype.h>

#include <algorithm>
#include <typeinfo>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "kelmardef_segmentimpl";

// Matches by address, not by ID, and takes out the first hit; an object that is not listed changes
// nothing.
template <class V>
void EraseObject(std::vector<V>& items, const void* object)
{
    const auto it = std::find_if(items.begin(), items.end(), [&](const V& v) { return v.Get() == object; });
    if (it != items.end())
        items.erase(it);
}

template <class T, class V>
vosk::IteratorT_<T> Items(const std::vector<V>& items)
{
    return Private::Snapshot(std::vector<T>(items.begin(), items.end()));
}

// A field definition a table points at, counted for a caller.
Holdwell::AutoPtr<FieldDef> Held(FieldDef* field)
{
    Holdwell::AutoPtr<FieldDef> held;
    if (field)
        held.Attach(field, true);
    return held;
}

// Lets Values walk both kinds of table: a raw FieldDef pointer picks the overload above and gets a
// count, a value that is a counting pointer already passes through here.
template <class V>
const V& Held(const V& value)
{
    return value;
}

template <class T, class Map>
vosk::IteratorT_<T> Values(const Map& items)
{
    std::vector<T> values;
    for (const auto& item : items)
        values.push_back(Held(item.second));
    return Private::Snapshot(std::move(values));
}

// The key a field definition is filed under: its tag ID (empty without a tag), folded or exact.
std::u16string FieldKey(const FieldDef* field, bool ignoreCase)
{
    // The view may point into keep when the tag ID has to be copied, so keep must outlive every
    // use of id; the functions below that call GetTagIDView_ follow the same rule.
    Textura::StringT<char16_t> keep;
    const Textura::LightStringT<char16_t> id = field->GetTagIDView_(keep);
    return ignoreCase ? FoldedKey(id) : ExactKey(id);
}

// The first holder of a key keeps it.
template <class Table>
void Enter(Table& table, std::u16string_view key, FieldDef* field)
{
    table.try_emplace(std::u16string(key), field);
}

// Only an entry that holds the leaving field definition goes: the one under its key,
// or, when another holds that key, the one it may hold under the key it had.
template <class Table>
void Leave(Table& table, std::u16string_view key, FieldDef* field)
{
    // Fields P and Q share a tag and P came first, so P holds the key. When Q leaves, the entry
    // found is P's and stays; the scan then finds nothing of Q's, and the table is unchanged.
    const auto it = table.find(key);
    if (it != table.end() && it->second == field) {
        table.erase(it);
        return;
    }
    // The scan covers a field whose tag ID changed after it was entered: its entry sits under the
    // former key, and left there it would point to a field that is gone.
    const auto held =
        std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.second == field; });
    if (held != table.end())
        table.erase(held);
}

// Out is overwritten in every case, with null on a miss, so no earlier result survives a failed
// look-up.
template <class Table>
bool Lookup(const Table& table, std::u16string_view key, Holdwell::AutoPtr<FieldDef>& out)
{
    const auto it = table.find(key);
    out = Held(it == table.end() ? nullptr : it->second);
    return !out.IsNull();
}

using FoldedFieldTable = TextTableT<FieldDef*, 2>;
// The tables of the folded keys: the whole tree's and the top level's.
constexpr std::size_t kAllFields = 0;
// One table serves both sets: which picks the slot of a key, kAllFields for fields at any depth
// and kRootFields for the top level, so a key may belong to one field in the first and to another
// in the second.
constexpr std::size_t kRootFields = 1;

void Enter(FoldedFieldTable& table, std::u16string_view key, std::size_t hash, std::size_t which,
           FieldDef* field)
{
    table.Insert(key, hash, field, which);
}

// The same two steps as for the exact tables: first by key, then by value for an entry filed under
// a former key.
void Leave(FoldedFieldTable& table, std::u16string_view key, std::size_t which, FieldDef* field)
{
    if (!table.Erase(key, field, which))
        table.EraseValue(field, which);
}

bool Lookup(const FoldedFieldTable& table, std::u16string_view key, std::size_t which,
            Holdwell::AutoPtr<FieldDef>& out)
{
    FieldDef* const* found = table.Find(key, FoldedFieldTable::Hash(key), which);
    out = Held(found ? *found : nullptr);
    return !out.IsNull();
}

// The first entry in the field's subtree, in tree order, whose section's folded ID is
// `key`, other than `leaving`.
IndexEntry* FindEntryOfKey(const FieldDef* field, const std::u16string& key, const IndexEntry* leaving)
{
    // The field's own entries come before its children's, which makes the order pre-order. The raw
    // pointer returned is not counted; the field still lists the entry, and the caller takes a
    // count at once.
    for (auto it = field->GetIndexEntriesIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::AutoPtr<IndexEntry> entry = it.c_At();
        const IndexSectionPtrC section = entry->GetIndexSection();
        if (entry.Get() != leaving && !section.IsNull() && FoldedKey(section->GetID()) == key)
            return entry.Get();
    }
    for (auto child = field->GetChildren().GetFirst(); child.IsValid(); child.Next()) {
        if (IndexEntry* found = FindEntryOfKey(child.cref_At().Get(), key, leaving))
            return found;
    }
    return nullptr;
}

} // namespace

SegmentPtr CreateSegment(bool threadSafe)
{
    // The new segment's count of 1 is the pointer's.
    return SegmentPtr(static_cast<ISegment*>(new Holdwell::UnknownImplT<SegmentImpl>(threadSafe)));
}

// ---- scripts ----------------------------------------------------------------------------

Actwell::ScriptableObjectBase::String
Segment_ScriptableObjectBase::GetScriptRootPath(const String& groupId) const
{
    // An empty group and Everyone share one folder; a group Sales gives
    // /Scripts/Groups/Sales/Segments/.
    if (groupId.IsEmpty() ||
        Private::OrdinalCompare(groupId, Textura::LightStringT<char16_t>(u"Everyone")) == 0)
        return String(u"/Scripts/Segments/");
    return String(u"/Scripts/Groups/") + groupId + u"/Segments/";
}

void Segment_ScriptableObjectBase::SetScriptEvents()
{
    EmptyScriptCollection();
    AddEventName(u"OnInitializeTagID");
    AddEventName(u"Public");
}

// ---- identity ---------------------------------------------------------------------------

SegmentImpl::SegmentImpl(bool threadSafe)
    : m_Mutex(threadSafe), m_bThreadSafe(threadSafe),
      m_pFieldDefTree(new Holdwell::AutoObjectBase<FieldDefTree>(this, threadSafe)),
      m_AllFields(FieldTable::allocator_type(&m_FieldNodes)),
      m_RootFieldsExact(FieldTable::allocator_type(&m_FieldNodes)),
      m_pFrameDefTree(new Holdwell::AutoObjectBase<FrameDefTree>(this, threadSafe)),
      m_pScriptObject(new Holdwell::AutoObjectBase<Segment_ScriptableObjectBase>(this))
{}

SegmentImpl::NodeBlocks::~NodeBlocks() = default;

// Starts a chunk and hands out its last block; blocks 0 to m_nLeft - 1 from m_pNext stay free. The
// first chunk has 8 blocks, so block 7 goes out and m_nLeft is 7; the next have 16, 32, 64, 128
// and then 256 each.
void* SegmentImpl::NodeBlocks::TakeNew_()
{
    // Chunks grow with the segment, from 8 blocks to 256.
    const std::size_t blocks = m_Chunks.size() < 5 ? std::size_t{8} << m_Chunks.size() : 256;
    m_Chunks.emplace_back(new unsigned char[blocks * kBlock]);
    m_pNext = m_Chunks.back().get();
    m_nLeft = blocks - 1;
    return m_pNext + kBlock * m_nLeft;
}

SegmentImpl::~SegmentImpl()
{
    // The look-up tables go with the segment: emptied first (the tree still holds every
    // field definition), they need no update as each field definition leaves. One held
    // elsewhere is then in no tree and has no segment.
    m_bExactWaiting.store(false, std::memory_order_relaxed);
    // Waiting entries hold raw field pointers, so they must go before the tree gives up its
    // fields.
    m_ExactWaiting.clear();
    m_AllFields.clear();
    m_FieldsIC.Release();
    m_RootFieldsExact.clear();
    m_GenerationRuleFields.clear();
    m_pRequiredFieldDefs.reset();
    m_IndexEntries.clear();
    m_pFieldDefTree->Clear_();
    ReleaseMembers_();
    ReleaseCompoundTitles_();
    // Views held elsewhere must not point to a segment that is gone. They let go of
    // their field definitions too: a paragraph field shown in its own paragraph's view
    // holds that view through its paragraph, a cycle nothing else would break.
    for (const auto& view : m_Views) {
        // A view may since have been given to another segment, whose link must stay.
        if (view->GetSegment_() == this)
            view->SetSegment_(nullptr);
        for (auto it = view->GetFieldDefsIterator(); !it.AtEnd(); it.Next())
            view->RemoveFieldDef(it.c_At());
    }
    // GetFrameDefTree hands the tree out, so it may outlive the segment and must not point back to
    // it.
    m_pFrameDefTree->ForgetSegment_();
}

HRESULT SegmentImpl::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ISegment>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object))
        return S_OK;
    // Asking for the class's own ID is the way back from an interface pointer to SegmentImpl
    // itself.
    if (IsEqualGUID(iid, uuidT<SegmentImpl>::uuid())) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

int SegmentImpl::CompareID(const LightString& id) const
{
    return Private::OrdinalCompare(m_ID, id);
}

int SegmentImpl::CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const
{
    return Private::OrdinalCompare(m_ID, other->GetID());
}

int SegmentImpl::CompareID(const Holdwell::CoPtr<ISegment>& other) const
{
    return Private::OrdinalCompare(m_ID, other->GetID());
}

int SegmentImpl::CompareID(const Holdwell::CoPtrC<ISegment>& other) const
{
    return Private::OrdinalCompare(m_ID, other->GetID());
}

ISegment::String SegmentImpl::TagID(const Holdwell::CoPtr<ITag>& tag)
{
    return tag.IsNull() ? String() : tag->GetID();
}

ISegment::String SegmentImpl::GetKeyTagID() const
{
    return TagID(m_pKeyTag);
}

ISegment::String SegmentImpl::GetTitleTag1ID() const
{
    return TagID(m_pTitleTags[0]);
}

ISegment::String SegmentImpl::GetTitleTag2ID() const
{
    return TagID(m_pTitleTags[1]);
}

ISegment::String SegmentImpl::GetTitleTag3ID() const
{
    return TagID(m_pTitleTags[2]);
}

// Numbers count from 1 and the array from 0: title tag 3 is m_pTitleTags[2]. Anything outside 1 to
// 3 throws.
const ITag* SegmentImpl::GetTitleTag_(int number) const
{
    if (number < 1 || number > 3)
        Faulter::ThrowAssertException("nNumber >= 1 && nNumber <= 3", kFile, __LINE__);
    return m_pTitleTags[number - 1].Get();
}

// ---- labels -----------------------------------------------------------------------------

ISegment::String SegmentImpl::GetDisplayLabel(unsigned long lcid) const
{
    const auto it = m_Labels.find(lcid);
    return it == m_Labels.end() ? String() : it->second;
}

int SegmentImpl::GetDisplayLabelCount() const
{
    return static_cast<int>(m_Labels.size());
}

vosk::IteratorT_<vosk::PairT<unsigned long, ISegment::String>> SegmentImpl::GetDisplayLabelsIterator() const
{
    std::vector<vosk::PairT<unsigned long, String>> items;
    for (const auto& [lcid, label] : m_Labels)
        items.emplace_back(lcid, label);
    return Private::Snapshot(std::move(items));
}

void SegmentImpl::SetDisplayLabel(unsigned long lcid, const String& label)
{
    if (label.IsEmpty())
        m_Labels.erase(lcid);
    else
        m_Labels[lcid] = label;
}

// ---- definition set ---------------------------------------------------------------------

Holdwell::CoPtr<IDefinitionSet> SegmentImpl::GetDefinitionSet()
{
    return Holdwell::CoPtr<IDefinitionSet>(m_pDefinitionSet, true);
}

Holdwell::CoPtrC<IDefinitionSet> SegmentImpl::GetDefinitionSet() const
{
    return Holdwell::CoPtrC<IDefinitionSet>(m_pDefinitionSet, true);
}

// Order matters: the segment leaves the old set while m_pDefinitionSet still names it, and the
// pointer is changed before the new set takes the segment in. The early return keeps a repeated
// call from taking the segment out and putting it back.
void SegmentImpl::SetDefinitionSet(IDefinitionSet* set)
{
    if (set == m_pDefinitionSet)
        return;
    // The segment keeps itself alive while it leaves its old set's table.
    const Holdwell::CoPtr<ISegment> self(static_cast<ISegment*>(this), true);
    if (m_pDefinitionSet)
        DefinitionSetImpl::From(m_pDefinitionSet)->RemoveSegment_(this);
    m_pDefinitionSet = set;
    if (set)
        DefinitionSetImpl::From(set)->InsertSegment_(self);
    NoteChange();
}

// ---- column groups ----------------------------------------------------------------------

bool SegmentImpl::FindColumnDefGroup(const LightString& name, Holdwell::AutoPtrC<ColumnDefGroup>& out) const
{
    // Asking for a group Print that is not there gives the Default group, and false comes back
    // only when that is missing too. GetColumnDefGroup has no such fallback.
    const auto it = m_ColumnGroups.find(Textura::ToStdString(name));
    if (it != m_ColumnGroups.end()) {
        out = it->second;
        return true;
    }
    // A name the segment has no group of gets its "Default" group.
    const auto fallback = m_ColumnGroups.find(u"Default");
    out = fallback == m_ColumnGroups.end() ? Holdwell::AutoPtrC<ColumnDefGroup>()
                                           : Holdwell::AutoPtrC<ColumnDefGroup>(fallback->second);
    return !out.IsNull();
}

int SegmentImpl::GetColumnDefGroupCount() const
{
    return static_cast<int>(m_ColumnGroups.size());
}

vosk::IteratorT_<vosk::PairT<ISegment::String, Holdwell::AutoPtr<ColumnDefGroup>>>
SegmentImpl::GetColumnDefGroupsIterator() const
{
    std::vector<vosk::PairT<String, Holdwell::AutoPtr<ColumnDefGroup>>> items;
    for (const auto& [name, group] : m_ColumnGroups)
        items.emplace_back(String(name.c_str(), static_cast<int>(name.size())), group);
    return Private::Snapshot(std::move(items));
}

Holdwell::AutoPtr<ColumnDefGroup> SegmentImpl::GetColumnDefGroup(const LightString& name)
{
    const auto it = m_ColumnGroups.find(Textura::ToStdString(name));
    return it == m_ColumnGroups.end() ? Holdwell::AutoPtr<ColumnDefGroup>() : it->second;
}

Holdwell::AutoPtrC<ColumnDefGroup> SegmentImpl::GetColumnDefGroup(const LightString& name) const
{
    return const_cast<SegmentImpl*>(this)->GetColumnDefGroup(name);
}

// A null group deletes the name's entry, after which FindColumnDefGroup falls back to Default for
// it.
void SegmentImpl::SetColumnDefGroup(const LightString& name, Holdwell::AutoPtr<ColumnDefGroup> group)
{
    const std::u16string key(name.c_str(), static_cast<std::size_t>(name.Length()));
    if (group.IsNull())
        m_ColumnGroups.erase(key);
    else
        m_ColumnGroups[key] = group;
}

// ---- scripts ----------------------------------------------------------------------------

Holdwell::AutoPtr<Actwell::ScriptableObjectBase> SegmentImpl::GetScriptableObject()
{
    return Holdwell::AutoPtr<Actwell::ScriptableObjectBase>(m_pScriptObject);
}

Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> SegmentImpl::GetScriptableObject() const
{
    return Holdwell::AutoPtrC<Actwell::ScriptableObjectBase>(m_pScriptObject);
}

// ---- conditions -----------------------------------------------------------------------

bool SegmentImpl::FindCachedCondition_(const LightString& text,
                                       ConditionExpressions::ExpressionPtr& out) const
{
    const Loomtrace::DbgMTLock<SegmentImpl> lock(this, kFile, __LINE__);
    const auto it = m_Conditions.find(Textura::ToStdString(text));
    if (it == m_Conditions.end()) {
        out = ConditionExpressions::ExpressionPtr();
        return false;
    }
    out = it->second;
    return true;
}

// Two threads may miss in FindCachedCondition_ and both build an expression for the same text.
// emplace keeps the one that came first, and both get that one back, so callers must go on with
// the returned value and not with their own.
ConditionExpressions::ExpressionPtr
SegmentImpl::CacheCondition_(const LightString& text, ConditionExpressions::ExpressionPtr expression)
{
    const Loomtrace::DbgMTLock<SegmentImpl> lock(this, kFile, __LINE__);
    return m_Conditions.emplace(Textura::ToStdString(text), expression).first->second;
}

// ---- XML --------------------------------------------------------------------------------

void SegmentImpl::WriteXML(Markwell::XMLWriteStream& stream) const
{
    // The order of the child elements is fixed here: labels, column groups, fields, titles, masks,
    // virtual index terms, frames, references, views, paragraphs. The wrapper elements for column
    // groups and views are left out when there is nothing to put in them.
    stream.BeginWriteElement(u"kx:Segment", false);
    stream.WriteAttribute(u"ID", m_ID);
    stream.WriteAttributeIfNotEmpty(u"KeyTag", GetKeyTagID());
    stream.WriteAttributeIfNotEmpty(u"TitleTag1", GetTitleTag1ID());
    stream.WriteAttributeIfNotEmpty(u"TitleTag2", GetTitleTag2ID());
    stream.WriteAttributeIfNotEmpty(u"TitleTag3", GetTitleTag3ID());
    if (!m_pTitleRule.IsNull())
        stream.WriteAttribute(u"TitleTagsDelimiterRule", m_pTitleRule->GetID());
    for (const auto& [lcid, label] : m_Labels) {
        stream.BeginWriteElement(u"kx:DisplayLabel", false);
        stream.WriteAttributeHex(u"Language", static_cast<int>(lcid));
        stream.WriteAttribute(u"Value", label);
        stream.EndWriteElement(u"kx:DisplayLabel");
    }
    if (!m_ColumnGroups.empty()) {
        stream.BeginWriteElement(u"kx:GridColumnDefs", false);
        for (const auto& entry : m_ColumnGroups)
            entry.second->WriteXML(stream);
        stream.EndWriteElement(u"kx:GridColumnDefs");
    }
    m_pFieldDefTree->WriteXML(stream);
    WriteCompoundTitlesXML_(stream);
    WritePathPanelMasksXML_(stream);
    WriteVirtualIndexTermsXML_(stream);
    m_pFrameDefTree->WriteXML(stream);
    WriteReferencesXML_(stream);
    if (!m_Views.empty()) {
        stream.BeginWriteElement(u"kx:Views", false);
        for (const auto& view : m_Views)
            view->WriteXML(stream);
        stream.EndWriteElement(u"kx:Views");
    }
    WriteParagraphsXML_(stream);
    stream.EndWriteElement(u"kx:Segment");
}

// ---- members kept by identity until their own units give them IDs ------------------------

void SegmentImpl::SetPrimaryRefField(const LightString& fieldPath)
{
    // A path that finds nothing is passed over without an error, so the field must be in the tree
    // before this call.
    Holdwell::AutoPtr<FieldDef> field;
    if (FindFieldDefByPath(fieldPath, field, false))
        field->SetIsPrimaryRefField(true);
}

void SegmentImpl::AddFieldDef(Holdwell::AutoPtr<FieldDef> fieldDef)
{
    // A new field definition (in no tree, without children) joins the top level by the
    // load road: the field-definition tree has no announce or completion hook.
    if (!fieldDef.IsNull() && !fieldDef->GetTree() && fieldDef->IsRoot() &&
        fieldDef->GetChildren().IsEmpty()) {
        m_pFieldDefTree->AppendLoadedRoot_(fieldDef);
        return;
    }
    // Null, a field already in a tree or one with children takes the full road, with every hook.
    m_pFieldDefTree->AddNode(fieldDef);
}

// Takes out top-level fields of this segment only; null, a nested field or one of another tree is
// left alone.
void SegmentImpl::RemoveFieldDef(Holdwell::AutoPtr<FieldDef> fieldDef)
{
    if (!fieldDef.IsNull() && fieldDef->GetTree() == m_pFieldDefTree.Get() && fieldDef->IsRoot())
        fieldDef->Detach();
}

bool SegmentImpl::AddNewRootFieldDef_(const Holdwell::AutoPtr<FieldDef>& field, const LightString& tagID,
                                      Holdwell::AutoPtr<FieldDef>& namesake)
{
    return AddNewRoot_(field, tagID, namesake);
}

bool SegmentImpl::AddNewRootFieldDef_(Holdwell::AutoPtr<FieldDef>&& field, const LightString& tagID,
                                      Holdwell::AutoPtr<FieldDef>& namesake)
{
    return AddNewRoot_(std::move(field), tagID, namesake);
}

template <class P>
bool SegmentImpl::AddNewRoot_(P&& field, const LightString& tagID, Holdwell::AutoPtr<FieldDef>& namesake)
{
    // The folded ID is made once here and serves the namesake test as well as the insert that the
    // tree's notice makes later.
    const FoldedView folded(tagID);
    // The library's own tag keeps the hash of its folded ID for its many fields.
    const TagImpl* const tag = field->GetTagImpl_();
    const std::size_t hash = tag ? tag->GetFoldedIDHash_() : FoldedFieldTable::Hash(folded.View());
    // The table is probed once for the key; the place then answers whether a top-level field holds
    // it and later tells the insert where to go. It is good only as long as the table does not
    // change.
    const FoldedFieldTable::Place place = m_FieldsIC.Locate(folded.View(), hash);
    // A namesake that differs in case only counts too: with Total at the top level, TOTAL is
    // refused and Total comes back in namesake.
    if (FieldDef* const* found = place.Find(kRootFields)) {
        namesake = Held(*found);
        return false;
    }
    // FieldDefEntered_ compares this field with the one that enters and takes the ready key from
    // here. The view and the place belong to locals of this function, so m_Entering is cleared on
    // both ways out, by return and by exception.
    m_Entering = {field.Get(), folded.View(), hash, &place};
    try {
        // No top-level field has the tag in any case, so none has it exactly: the
        // tree need not look for a namesake again.
        if (!m_pFieldDefTree->AppendLoadedNewRoot_(std::forward<P>(field))) {
            // A move with every hook, which may change the tables before the field enters.
            m_Entering.place = nullptr;
            AddFieldDef(field);
        }
    } catch (...) {
        m_Entering = {};
        throw;
    }
    m_Entering = {};
    return true;
}

void SegmentImpl::ReserveNewRootFieldDefs_(std::size_t count)
{
    m_FieldsIC.Reserve(m_FieldsIC.Size() + count);
    // As the tables would grow: by doubling, so that runs of a few cost no more.
    const std::size_t waiting = m_ExactWaiting.size() + count;
    // With capacity 100, 99 waiting and 3 to come, 102 does not fit and 200 is reserved, not 102;
    // a run of small batches then regrows seldom.
    if (waiting > m_ExactWaiting.capacity())
        m_ExactWaiting.reserve(std::max(waiting, 2 * m_ExactWaiting.capacity()));
}

// A field that AddNewRoot_ did not announce gets its key folded and hashed here; the announced one
// uses what was worked out there.
void SegmentImpl::FieldDefEntered_(FieldDef* field)
{
    if (m_Entering.field == field) {
        EnterFieldDef_(field, m_Entering.folded, m_Entering.hash, m_Entering.place);
        return;
    }
    Textura::StringT<char16_t> keep;
    const FoldedView folded(field->GetTagIDView_(keep));
    EnterFieldDef_(field, folded.View(), FoldedFieldTable::Hash(folded.View()));
}

void SegmentImpl::EnterFieldDef_(FieldDef* field, std::u16string_view folded, std::size_t foldedHash,
                                 const FoldedFieldTable::Place* place)
{
    // A field definition that enters the tree at the top level enters the top level's
    // tables too, in the same move: it does so here, the folded key found once for
    // both tables, and the top-level notice that follows finds it done.
    const bool root = field->IsRoot();
    EnterExact_(field, true, root);
    // Three cases: a top-level field with a known place fills both slots without a new probe; one
    // without a place is inserted into both by its key; a nested field goes into the slot of the
    // whole tree alone.
    if (root && place)
        m_FieldsIC.FillEverywhere(*place, folded, foldedHash, field);
    else if (root)
        m_FieldsIC.InsertEverywhere(folded, foldedHash, field);
    else
        Enter(m_FieldsIC, folded, foldedHash, kAllFields, field);
    // Rules and index entries the field brought with it are picked up here, since the field may
    // have gained them before it was in a tree.
    if (field->HasGenerationRules_())
        AddGenerationRuleFieldDef_(field);
    if (field->GetIndexEntryCount() > 0) {
        for (auto it = field->GetIndexEntriesIterator(); !it.AtEnd(); it.Next())
            EnterIndexEntry_(it.c_At().Get());
    }
    // RootFieldDefEntered_ reads this mark and returns at once; without it the field would be
    // queued for the exact top-level table a second time.
    if (root)
        m_pRootEntered = field;
    NoteChange();
}

void SegmentImpl::EnterExact_(FieldDef* field, bool all, bool root)
{
    // The test below is whether the view points into keep. If it does, the ID is a short-lived
    // copy, and the field is entered at once; if not, the field waits and its ID is read when the
    // tables are filled.
    Textura::StringT<char16_t> keep;
    const Textura::LightStringT<char16_t> id = field->GetTagIDView_(keep);
    if (id.c_str() != keep.c_str()) { // not a copy: the library tag's own ID, or none
        if (m_ExactWaiting.empty())
            m_ExactWaiting.reserve(16); // a segment's fields wait together: not grown one by one
        m_ExactWaiting.push_back({field, all, root});
        // The release store publishes the queued entry: a thread that reads true with acquire also
        // sees what was pushed before.
        m_bExactWaiting.store(true, std::memory_order_release);
        return;
    }
    // Fields queued earlier go in first. The first holder keeps a key, so entering this one ahead
    // of them would give it a key that belongs to an earlier field.
    FillExact_();
    if (all)
        Enter(m_AllFields, KeyView(id), field);
    if (root)
        Enter(m_RootFieldsExact, KeyView(id), field);
}

// Const because a look-up may set it off: the exact tables only catch up here with what the tree
// already holds.
void SegmentImpl::FillExactNow_() const
{
    const Holdwell::ThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // Another thread may have filled the tables while this one waited for the mutex, so the flag
    // is read again under the lock.
    if (!m_bExactWaiting.load(std::memory_order_relaxed))
        return;
    // done counts entries that are fully in. If the third of three throws, done is 2, the first
    // two leave the queue and the third waits for the next try. Should it have reached one table
    // already, entering it again changes nothing, since the key's holder stays.
    std::size_t done = 0;
    try {
        for (; done < m_ExactWaiting.size(); ++done) {
            const ExactEntry& entry = m_ExactWaiting[done];
            Textura::StringT<char16_t> keep;
            const std::u16string_view key = KeyView(entry.field->GetTagIDView_(keep));
            if (entry.all)
                Enter(m_AllFields, key, entry.field);
            if (entry.root)
                Enter(m_RootFieldsExact, key, entry.field);
        }
    } catch (...) {
        m_ExactWaiting.erase(m_ExactWaiting.begin(),
                             m_ExactWaiting.begin() + static_cast<std::ptrdiff_t>(done));
        throw;
    }
    // Swapping with an empty vector gives the memory back, which clear would keep.
    std::vector<ExactEntry>().swap(m_ExactWaiting);
    // The flag goes down last, so a thread that sees it down finds the tables complete.
    m_bExactWaiting.store(false, std::memory_order_release);
}

void SegmentImpl::FieldDefLeft_(FieldDef* field)
{
    // The mark must not outlast the field: a later one at the same address would be taken for it
    // and miss the top-level tables.
    if (m_pRootEntered == field)
        m_pRootEntered = nullptr;
    Textura::StringT<char16_t> keep;
    const Textura::LightStringT<char16_t> id = field->GetTagIDView_(keep);
    // The queue holds this field's raw pointer if it is still waiting. Filling first turns that
    // into a table entry, which Leave can then take out; otherwise the next fill would read a
    // field that has left.
    FillExact_();
    Leave(m_AllFields, KeyView(id), field);
    Leave(m_FieldsIC, FoldedView(id).View(), kAllFields, field);
    if (field->HasGenerationRules_())
        RemoveGenerationRuleFieldDef_(field);
    if (field->GetIndexEntryCount() > 0) {
        for (auto it = field->GetIndexEntriesIterator(); !it.AtEnd(); it.Next())
            LeaveIndexEntry_(it.c_At().Get());
    }
    NoteChange();
}

// An entry without a section has no key and is not filed. emplace keeps the first entry of a
// section, so a second one feeding it is found only once LeaveIndexEntry_ gives it the key.
void SegmentImpl::EnterIndexEntry_(IndexEntry* entry)
{
    const IndexSectionPtrC section = entry->GetIndexSection();
    if (section.IsNull())
        return;
    Holdwell::AutoPtr<IndexEntry> held;
    held.Attach(entry, true);
    m_IndexEntries.emplace(FoldedKey(section->GetID()), Holdwell::AutoPtrC<IndexEntry>(held));
}

void SegmentImpl::LeaveIndexEntry_(const IndexEntry* entry)
{
    // By identity: the entry may have lost its section or changed it since it entered.
    const auto it = std::find_if(m_IndexEntries.begin(), m_IndexEntries.end(),
                                 [&](const auto& item) { return item.second.Get() == entry; });
    if (it == m_IndexEntries.end())
        return;
    // The key is copied because erase destroys the one in the map, and the search for an heir
    // still needs it.
    const std::u16string key = it->first;
    m_IndexEntries.erase(it);
    // Another field of the segment may feed the same section: the first one in tree
    // order takes the key.
    for (const auto& root : RootFieldDefs_()) {
        // The leaving entry is passed along to be skipped: its field may still be in the tree and
        // list it, and it would inherit its own key.
        if (IndexEntry* heir = FindEntryOfKey(root.Get(), key, entry)) {
            Holdwell::AutoPtr<IndexEntry> held;
            held.Attach(heir, true);
            m_IndexEntries.emplace(key, Holdwell::AutoPtrC<IndexEntry>(held));
            return;
        }
    }
}

void SegmentImpl::RootFieldDefEntered_(FieldDef* field)
{
    if (m_pRootEntered == field) { // entered with the whole tree's tables
        m_pRootEntered = nullptr;
        return;
    }
    // Reached when the field did not enter at the top level in the same move, as when a nested one
    // moves up. It is in the tables of the whole tree by then, so only the top-level ones are
    // filled.
    Textura::StringT<char16_t> keep;
    const Textura::LightStringT<char16_t> id = field->GetTagIDView_(keep);
    const FoldedView folded(id);
    Enter(m_FieldsIC, folded.View(), FoldedFieldTable::Hash(folded.View()), kRootFields, field);
    EnterExact_(field, false, true);
}

// Touches the top-level tables alone. A field that leaves the tree altogether leaves the others
// through FieldDefLeft_.
void SegmentImpl::RootFieldDefLeft_(FieldDef* field)
{
    if (m_pRootEntered == field)
        m_pRootEntered = nullptr;
    Textura::StringT<char16_t> keep;
    const Textura::LightStringT<char16_t> id = field->GetTagIDView_(keep);
    Leave(m_FieldsIC, FoldedView(id).View(), kRootFields, field);
    FillExact_();
    Leave(m_RootFieldsExact, KeyView(id), field);
}

void SegmentImpl::AddGenerationRuleFieldDef_(FieldDef* field)
{
    if (std::none_of(m_GenerationRuleFields.begin(), m_GenerationRuleFields.end(),
                     [&](const Holdwell::AutoPtr<FieldDef>& f) { return f.Get() == field; }))
        m_GenerationRuleFields.push_back(field->Self());
}

void SegmentImpl::RemoveGenerationRuleFieldDef_(FieldDef* field)
{
    EraseObject(m_GenerationRuleFields, field);
}

void SegmentImpl::AddView(Holdwell::AutoPtr<View> view)
{
    if (view.IsNull())
        Faulter::ThrowAssertException("!pView.IsEmpty()", kFile, __LINE__);
    m_Views.push_back(view);
    view->SetSegment_(this);
}

// Takes out this very view; another listed view of the same ID stays listed and
// is found by it.
void SegmentImpl::RemoveView(Holdwell::AutoPtr<View> view)
{
    if (view.IsNull())
        Faulter::ThrowAssertException("!pView.IsEmpty()", kFile, __LINE__);
    EraseObject(m_Views, view.Get());
    if (view->GetSegment_() == this)
        view->SetSegment_(nullptr);
}

// A frame whose ID a top-level frame has already (ignoring case) is not added.
void SegmentImpl::AddFrameDef(Holdwell::AutoPtr<FrameDef> frame)
{
    m_pFrameDefTree->AddNode(Holdwell::AutoPtr<FrameDefNode>(frame));
}

void SegmentImpl::AddFrameDefConditionalGroup(Holdwell::AutoPtr<FrameDefConditionalGroup> group)
{
    m_pFrameDefTree->AddNode(Holdwell::AutoPtr<FrameDefNode>(group));
}

void SegmentImpl::RemoveFrameDefNode(Holdwell::AutoPtr<FrameDefNode> node)
{
    // Unlike RemoveFieldDef, this takes a node from any depth of the tree; null and nodes of
    // another tree are left alone.
    if (!node.IsNull() && node->GetTree() == m_pFrameDefTree.Get())
        node->Detach();
}

bool SegmentImpl::ContainsRootFieldDef(const LightString& tagID) const
{
    // The exact tables lag behind the tree while fields wait, so each look-up in them has to fill
    // them first.
    FillExact_();
    return m_RootFieldsExact.find(KeyView(tagID)) != m_RootFieldsExact.end();
}

// Tag IDs joined by ".", each perhaps followed by an index in brackets that is
// skipped unread. An element that names nothing is joined with the next one, so that
// a tag ID holding a "." is found whole.
bool SegmentImpl::FindFieldDefByPath(const LightString& path, Holdwell::AutoPtr<FieldDef>& out, bool rootOnly)
{
    // The path A.B[2].C takes A from the tables, B from A's children, skips [2] and the dot, then
    // takes C from B's children.
    out = Holdwell::AutoPtr<FieldDef>();
    const char16_t* const begin = path.c_str();
    const char16_t* const end = begin + path.Length();
    // Spaces are skipped at the start and after a separator, not before one: in "A . B" the first
    // name is A with its space.
    const auto skipSpace = [end](const char16_t*& p) {
        while (p < end && Textura::IsSpace(*p))
            ++p;
    };
    // The walk holds raw pointers: every definition it passes stays in this segment's
    // tree for the look-up, and only the one found is counted.
    FillExact_();
    const auto find = [](const FieldTable& table, const LightString& key) -> FieldDef* {
        const auto it = table.find(KeyView(key));
        return it == table.end() ? nullptr : it->second;
    };
    FieldDef* current = nullptr;
    bool first = true;
    const char16_t* cursor = begin;
    skipSpace(cursor);
    const char16_t* elementStart = cursor;
    while (cursor < end) {
        const char16_t* nameStart = cursor;
        while (cursor < end && *cursor != u'.' && *cursor != u'[')
            ++cursor;
        // Nothing before the first dot or bracket, as in .A or [1], names no field and ends the
        // search.
        if (cursor == nameStart && !current)
            return false;
        // For a tag whose ID is A.B, the first pass tries A and finds nothing. elementStart stays
        // put, so the second pass tries A.B from the same start and finds it.
        const LightString element(elementStart, static_cast<int>(cursor - elementStart));
        if (cursor < end) {
            const char16_t taken = *cursor++;
            skipSpace(cursor);
            if (taken == u'[') {
                while (cursor < end && *cursor != u']')
                    ++cursor;
                // A bracket left open to the end of the path is bad input and throws, whereas a
                // name that is not found gives false.
                if (cursor == end)
                    Faulter::ThrowException(u"Unclosed brackets in FieldPath: %s", String(path).SQuote());
                ++cursor;
            }
            if (cursor < end && *cursor == u'.')
                ++cursor;
        }
        FieldDef* found = nullptr;
        // first stays true until a name is found, so joined names are tried in the tables too. The
        // top level is asked before the whole tree, so a nested namesake does not hide a top-level
        // field.
        if (first) {
            found = find(m_RootFieldsExact, element);
            if (!found && !rootOnly)
                found = find(m_AllFields, element);
        } else {
            current->FindChild(element, false, found);
        }
        if (found) {
            current = found;
            elementStart = cursor;
            first = false;
        } else if (cursor >= end) {
            return false;
        }
        skipSpace(cursor);
    }
    // The last field found is the result: A. with a trailing dot gives A. An empty or blank path
    // leaves current null and gives false.
    out = Held(current);
    return current != nullptr;
}

bool SegmentImpl::FindFieldDefByPath(const LightString& path, Holdwell::AutoPtrC<FieldDef>& out,
                                     bool rootOnly) const
{
    Holdwell::AutoPtr<FieldDef> found;
    const bool result = const_cast<SegmentImpl*>(this)->FindFieldDefByPath(path, found, rootOnly);
    out = found;
    return result;
}

bool SegmentImpl::GetDetailTagColumn(const LightString& table, String& out) const
{
    // False means no value either way: the table is unknown or names no such column.
    const SqlDestTable* found = SqlDestTable_(table);
    out = found ? found->GetDetailTagColumn() : String();
    return !out.IsEmpty();
}

bool SegmentImpl::GetDetailNumberColumn(const LightString& table, String& out) const
{
    const SqlDestTable* found = SqlDestTable_(table);
    out = found ? found->GetDetailNumberColumn() : String();
    return !out.IsEmpty();
}

bool SegmentImpl::FindIndexEntry(const LightString& id, Holdwell::AutoPtrC<IndexEntry>& out) const
{
    const auto it = m_IndexEntries.find(FoldedKey(id));
    out = it == m_IndexEntries.end() ? Holdwell::AutoPtrC<IndexEntry>() : it->second;
    return !out.IsNull();
}

bool SegmentImpl::FindFieldDef(const LightString& tagID, Holdwell::AutoPtr<FieldDef>& out)
{
    FillExact_();
    return Lookup(m_AllFields, KeyView(tagID), out);
}

bool SegmentImpl::FindFieldDefIC(const LightString& tagID, Holdwell::AutoPtr<FieldDef>& out)
{
    // The folded table is kept up to date as fields enter and leave, so nothing has to be filled
    // first.
    return Lookup(m_FieldsIC, FoldedView(tagID).View(), kAllFields, out);
}

bool SegmentImpl::FindRootFieldDef(const LightString& tagID, Holdwell::AutoPtr<FieldDef>& out)
{
    FillExact_();
    return Lookup(m_RootFieldsExact, KeyView(tagID), out);
}

const FieldDef* SegmentImpl::FindRootFieldDefInPlace_(const LightString& tagID) const
{
    FillExact_();
    const auto it = m_RootFieldsExact.find(KeyView(tagID));
    return it == m_RootFieldsExact.end() ? nullptr : it->second;
}

const FieldDef* FindRootFieldDefInPlace(ISegment& segment, const Textura::LightStringT<char16_t>& tagID,
                                        Holdwell::AutoPtr<FieldDef>& holder)
{
    // Every segment of the model is made by CreateSegment; the type's test costs a
    // comparison where a cross cast would search the hierarchy at every call.
    if (typeid(segment) == typeid(Holdwell::UnknownImplT<SegmentImpl>))
        return static_cast<const SegmentImpl&>(segment).FindRootFieldDefInPlace_(tagID);
    // Another implementation hands out a counted pointer; holder keeps that count, so the returned
    // raw pointer lives as long as the caller's holder.
    return segment.FindRootFieldDef(tagID, holder) ? holder.Get() : nullptr;
}

const FieldDefTree::ChildList* RootFieldDefsInPlace(const ISegment& segment)
{
    // Null here does not mean an empty list but a segment of another implementation; the caller
    // then has to go through the interface.
    if (typeid(segment) != typeid(Holdwell::UnknownImplT<SegmentImpl>))
        return nullptr;
    return &static_cast<const SegmentImpl&>(segment).GetFieldDefTree_()->GetRoots();
}

bool SegmentImpl::FindRootFieldDefIC(const LightString& tagID, Holdwell::AutoPtr<FieldDef>& out)
{
    return Lookup(m_FieldsIC, FoldedView(tagID).View(), kRootFields, out);
}

bool SegmentImpl::FindSqlDestTable(const LightString& table, Holdwell::AutoPtr<SqlDestTable>& out)
{
    const auto it = m_SqlDestTables.find(KeyView(table));
    out = it == m_SqlDestTables.end() ? Holdwell::AutoPtr<SqlDestTable>() : it->second;
    return !out.IsNull();
}

bool SegmentImpl::FindSqlDestTable(const LightString& table, Holdwell::AutoPtrC<SqlDestTable>& out) const
{
    Holdwell::AutoPtr<SqlDestTable> found;
    const bool result = const_cast<SegmentImpl*>(this)->FindSqlDestTable(table, found);
    out = found;
    return result;
}

const SqlDestTable* SegmentImpl::SqlDestTable_(const LightString& table) const
{
    const auto it = m_SqlDestTables.find(KeyView(table));
    return it == m_SqlDestTables.end() ? nullptr : it->second.Get();
}

void SegmentImpl::MergeSqlDestTable_(const String& table, const String& docKeyColumn,
                                     const String& blockKeyColumn, const String& detailTagColumn,
                                     const String& detailNumberColumn, const String& parentBlockKeyColumn)
{
    // The subscript makes an empty entry for a new name, which the test below tells from a known
    // table. The first call creates the table; later calls merge their key columns into it.
    auto& entry = m_SqlDestTables[ExactKey(table)];
    if (entry.IsNull()) {
        entry = SqlDestTable::Create(table, docKeyColumn, blockKeyColumn, detailTagColumn, detailNumberColumn,
                                     parentBlockKeyColumn, m_bThreadSafe);
        NoteChange();
    } else {
        entry->MergeKeyColumns_(docKeyColumn, blockKeyColumn, detailTagColumn, detailNumberColumn,
                                parentBlockKeyColumn);
    }
}

// The views by ID in any case, the first listed of equal IDs, so that removing a view
// uncovers the next one of its ID. Unless `exact`, the extended view falls back to
// the standard one and that to the short one; the fall-back names compare exactly.
bool SegmentImpl::FindView(const LightString& id, Holdwell::AutoPtr<View>& out, bool exact)
{
    const std::u16string key = FoldedKey(id);
    const auto it = std::find_if(m_Views.begin(), m_Views.end(), [&](const Holdwell::AutoPtr<View>& view) {
        return FoldedKey(view->GetID()) == key;
    });
    out = it == m_Views.end() ? Holdwell::AutoPtr<View>() : *it;
    if (!out.IsNull() || exact)
        return !out.IsNull();
    // In a segment that lists only the short view, asking for the extended one tries extended,
    // standard and short in turn. With the short ID neither test matches, so the chain ends.
    const String standard = View::GetStandardViewID();
    if (Private::OrdinalCompare(id, View::GetExtendedViewID()) == 0)
        return FindView(standard, out, false);
    if (Private::OrdinalCompare(id, standard) == 0)
        return FindView(View::GetShortViewID(), out, false);
    return false;
}

bool SegmentImpl::FindView(const LightString& id, Holdwell::AutoPtrC<View>& out, bool exact) const
{
    Holdwell::AutoPtr<View> found;
    const bool result = const_cast<SegmentImpl*>(this)->FindView(id, found, exact);
    out = found;
    return result;
}

ISegment::String SegmentImpl::GetBlockKeyColumn(const LightString& table) const
{
    const SqlDestTable* found = SqlDestTable_(table);
    return found ? found->GetBlockKeyColumn() : String();
}

ISegment::String SegmentImpl::GetDocKeyColumn(const LightString& table) const
{
    const SqlDestTable* found = SqlDestTable_(table);
    return found ? found->GetDocKeyColumn() : String();
}

// "<tag ID>", or "<tag ID> <label>" when the label in the language is not the ID,
// ordered by tag ID ignoring case.
void SegmentImpl::GetFieldDefCaptions(vosk::InserterT<const String&>& out, unsigned long lcid) const
{
    out.Empty();
    FillExact_();
    // m_AllFields has one field for each exact tag ID, so fields sharing an ID give one caption.
    std::vector<Holdwell::AutoPtr<FieldDef>> fields;
    for (const auto& entry : m_AllFields)
        fields.push_back(Held(entry.second));
    // The order of IDs that differ in case only is not settled: std::sort does not keep equal
    // items in order.
    std::sort(fields.begin(), fields.end(),
              [](const auto& a, const auto& b) { return FieldKey(a.Get(), true) < FieldKey(b.Get(), true); });
    for (const auto& field : fields) {
        const Holdwell::CoPtrC<ITag> tag = field->GetTag();
        if (tag.IsNull())
            continue;
        const String id = tag->GetID();
        const String label = tag->GetDisplayLabel(lcid);
        // With ID Amount, the label Amount gives Amount and the label Total gives Amount Total.
        if (!label.IsEmpty() && Private::OrdinalCompare(label, id) == 0)
            out.Add(id);
        else
            out.Add(id + u" " + label);
    }
}

vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> SegmentImpl::GetFieldDefsIterator() const
{
    // Lists the holder of each tag ID, not every field of the tree: a second field with the same
    // ID is missing here.
    FillExact_();
    return Values<Holdwell::AutoPtr<FieldDef>>(m_AllFields);
}

Holdwell::AutoPtr<FrameDefTree> SegmentImpl::GetFrameDefTree()
{
    return m_pFrameDefTree;
}

Holdwell::AutoPtrC<FrameDefTree> SegmentImpl::GetFrameDefTree() const
{
    return Holdwell::AutoPtrC<FrameDefTree>(m_pFrameDefTree);
}

void SegmentImpl::GetGenerationRuleFieldDefs(vosk::InserterT<const Holdwell::AutoPtr<FieldDef>&>& out)
{
    out.Empty();
    for (const auto& field : m_GenerationRuleFields)
        out.Add(field);
}

void SegmentImpl::GetGenerationRuleFieldDefs(vosk::InserterT<const Holdwell::AutoPtrC<FieldDef>&>& out) const
{
    out.Empty();
    for (const auto& field : m_GenerationRuleFields)
        out.Add(Holdwell::AutoPtrC<FieldDef>(field));
}

vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> SegmentImpl::GetGenerationRuleFieldDefsIterator() const
{
    return Items<Holdwell::AutoPtr<FieldDef>>(m_GenerationRuleFields);
}

ISegment::String SegmentImpl::GetParentBlockKeyColumn(const LightString& table) const
{
    const SqlDestTable* found = SqlDestTable_(table);
    return found ? found->GetParentBlockKeyColumn() : String();
}

vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> SegmentImpl::GetRootFieldDefsTableIterator() const
{
    // One field for each top-level tag ID, in the table's order; GetRootFieldDefsIterator gives
    // the tree's list in its own order, with namesakes if there are any.
    FillExact_();
    return Values<Holdwell::AutoPtr<FieldDef>>(m_RootFieldsExact);
}

// Each pointer in the copy holds its field, so a caller may change the top level during its walk.
std::vector<Holdwell::AutoPtr<FieldDef>> SegmentImpl::RootFieldDefs_() const
{
    std::vector<Holdwell::AutoPtr<FieldDef>> roots;
    for (auto it = m_pFieldDefTree->GetRoots().GetFirst(); it.IsValid(); it.Next())
        roots.push_back(it.cref_At());
    return roots;
}

int SegmentImpl::GetRootFieldDefCount() const
{
    return m_pFieldDefTree->GetRoots().GetCount();
}

void SegmentImpl::GetRootFieldDefs(vosk::InserterT<const Holdwell::AutoPtr<FieldDef>&>& out)
{
    const Loomtrace::DbgMTLock<SegmentImpl> lock(this, kFile, __LINE__);
    out.Empty();
    for (const auto& field : RootFieldDefs_())
        out.Add(field);
}

void SegmentImpl::GetRootFieldDefs(vosk::InserterT<const Holdwell::AutoPtrC<FieldDef>&>& out) const
{
    const Loomtrace::DbgMTLock<SegmentImpl> lock(this, kFile, __LINE__);
    out.Empty();
    for (const auto& field : RootFieldDefs_())
        out.Add(Holdwell::AutoPtrC<FieldDef>(field));
}

namespace {

// The top-level field definitions as the tree lists them, read in place: no copy of
// the list is made for every block a caller walks. The iterator holds the segment,
// whose tree holds the list; the segment's top level must not change while it walks.
class RootFieldDefsView : public vosk::Private::IteratorImplT<RootFieldDefsView, Holdwell::AutoPtr<FieldDef>>
{
public:
    using Roots = FieldDefTree::ChildList;
    RootFieldDefsView(const SegmentImpl* segment, const Roots& roots)
        : m_pSegment(const_cast<SegmentImpl*>(segment), true), m_It(roots.GetFirst())
    {}
    RootFieldDefsView(const RootFieldDefsView&) = default;

    bool AtEnd() const override { return m_It.AtEnd(); }
    bool AtLast() const override { return m_It.AtLast(); }
    Holdwell::AutoPtr<FieldDef> c_At() const override { return m_It.cref_At(); }
    void Next() override { m_It.Next(); }
    void Reset() override { m_It.Reset(); }

private:
    // Declared before the iterator and so destroyed after it: the list the iterator points into
    // outlasts it.
    Holdwell::CoPtr<SegmentImpl> m_pSegment;
    Roots::Iterator m_It;
};

} // namespace

vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> SegmentImpl::GetRootFieldDefsIterator() const
{
    return vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>>(
        Holdwell::RefPtr<vosk::IteratorT<Holdwell::AutoPtr<FieldDef>>>(
            new RootFieldDefsView(this, m_pFieldDefTree->GetRoots())));
}

namespace {

// The field definition and those below it that have a required condition, in pre-order.
void CollectRequired(const Holdwell::AutoPtr<FieldDef>& field, std::vector<Holdwell::AutoPtr<FieldDef>>& out)
{
    if (field->HasRequiredCondition())
        out.push_back(field);
    for (auto it = field->GetChildren().GetFirst(); it.IsValid(); it.Next())
        CollectRequired(it.cref_At(), out);
}

} // namespace

// Gives back a cached list while the change stamp stands still. Callers share it as const, and a
// new walk builds a new vector, so a list handed out earlier stays as it was.
std::shared_ptr<const std::vector<Holdwell::AutoPtr<FieldDef>>> SegmentImpl::GetRequiredFieldDefs() const
{
    const Loomtrace::DbgMTLock<SegmentImpl> lock(this, kFile, __LINE__);
    // Noted before the walk: a change counted while it runs makes the next call walk again.
    const std::uint64_t stamp = GetChangeStamp();
    if (m_pRequiredFieldDefs && m_nRequiredStamp == stamp)
        return m_pRequiredFieldDefs;
    auto required = std::make_shared<std::vector<Holdwell::AutoPtr<FieldDef>>>();
    for (auto it = m_pFieldDefTree->GetRoots().GetFirst(); it.IsValid(); it.Next())
        CollectRequired(it.cref_At(), *required);
    m_pRequiredFieldDefs = std::move(required);
    m_nRequiredStamp = stamp;
    return m_pRequiredFieldDefs;
}

vosk::IteratorT_<Holdwell::AutoPtr<SqlDestTable>> SegmentImpl::GetSqlDestTablesIterator() const
{
    return Values<Holdwell::AutoPtr<SqlDestTable>>(m_SqlDestTables);
}

Holdwell::AutoPtrC<View> SegmentImpl::GetView(int index) const
{
    return const_cast<SegmentImpl*>(this)->GetView(index);
}

Holdwell::AutoPtr<View> SegmentImpl::GetView(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Views.size()))
        Faulter::ThrowAssertException("nIndex < m_nCount", kFile, __LINE__);
    return m_Views[static_cast<std::size_t>(index)];
}

void SegmentImpl::GetViews(ViewArray& out) const
{
    out.RemoveAll();
    for (const auto& view : m_Views)
        out.Add(view);
}

vosk::IteratorT_<Holdwell::AutoPtr<View>> SegmentImpl::GetViewsIterator() const
{
    return Items<Holdwell::AutoPtr<View>>(m_Views);
}

int SegmentImpl::GetViewCount() const
{
    const Loomtrace::DbgMTLock<SegmentImpl> lock(this, kFile, __LINE__);
    return static_cast<int>(m_Views.size());
}

bool SegmentImpl::HasBlockKeyColumn(const LightString& table) const
{
    return !GetBlockKeyColumn(table).IsEmpty();
}

bool SegmentImpl::HasDocKeyColumn(const LightString& table) const
{
    return !GetDocKeyColumn(table).IsEmpty();
}

bool SegmentImpl::HasParentBlockKeyColumn(const LightString& table) const
{
    return !GetParentBlockKeyColumn(table).IsEmpty();
}

bool SegmentImpl::IsPrimaryRefField(const LightString& fieldPath) const
{
    Holdwell::AutoPtrC<FieldDef> field;
    // The and stops before the field is touched when the path finds nothing, so a null pointer is
    // not followed.
    return FindFieldDefByPath(fieldPath, field, false) && field->IsPrimaryRefField();
}

} // namespace KelmarDef
