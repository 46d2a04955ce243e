// The field: its definition, value, locus, comparisons and paths.
#include <kelmardoc_field.h>

#include "documents/kelmardoc_fieldstore.h"
#include "documents/kelmardoc_nodehelpers.h"

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_View.h>
#include <Textura_Compare.h>
#include <vosk_RTF.h>

#include <utility>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_field";

using String = Textura::StringT<char16_t>;

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

int Compare(const String& a, const String& b)
{
    return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
}

// The first n characters of `value` against the whole of `prefix`, n the smaller
// length: 0 exactly when `value` begins with `prefix`.
int ComparePartial(const String& value, const String& prefix)
{
    const int n = value.Length() < prefix.Length() ? value.Length() : prefix.Length();
    return Textura::StrCompare(value.c_str(), n, prefix.c_str(), prefix.Length());
}

String Plain(const String& value)
{
    return vosk::RTFToPlain(value, vosk::rtfLineEndCrLf);
}

} // namespace

int MID_KELMARDOC_FIELD_VALUE_CHANGED = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_FIELD_DEFINITION_CHANGED = ZEPT::Notifications::GenerateMessageID();

// ---- the locus table ----------------------------------------------------------------------

namespace {

// The hash of a stored field's tag (that of its ID as a string), as its definition
// keeps it: no call through the tag, no copy of the ID.
int TagHash(const Field* field)
{
    const KelmarDef::FieldDef* def = field->GetFieldDef_();
    return def->GetTag_() ? def->TagIDHash_() : field->GetTagID().GetHashValue();
}

bool AtLocus(const Field* field, const FieldLocus& locus)
{
    // The index, compared first, passes over the other repetitions of the tag without
    // a look at their tags.
    return field->GetRepeatedIndex() == locus.m_Index && field->CompareLocus(locus) == 0;
}

// The hash a locus of the tag has (that of the tag as a string).
int ViewHash(const Textura::LightStringT<char16_t>& tag)
{
    return tag.IsEmpty() ? 0 : Textura::_HashValue(tag.c_str(), tag.Length());
}

} // namespace

template <class Match>
int FieldLocusTable::FindIn(int hash, Match match) const
{
    if (m_nCount == 0)
        return -1;
    for (int i = ChainOf(hash).first; i >= 0; i = m_pSlots[static_cast<std::size_t>(i)].next) {
        if (match(m_pSlots[static_cast<std::size_t>(i)].field))
            return i;
    }
    return -1;
}

int FieldLocusTable::Find(const Field* field) const
{
    if (m_nCount == 0)
        return -1;
    for (int i = m_pSlots[AddressChainIndex(field)].firstByAddress; i >= 0;
         i = m_pSlots[static_cast<std::size_t>(i)].nextByAddress) {
        if (m_pSlots[static_cast<std::size_t>(i)].field == field)
            return i;
    }
    return -1;
}

bool FieldLocusTable::Contains(const Field* field) const
{
    return Find(field) >= 0;
}

bool FieldLocusTable::Contains(const FieldLocus& locus) const
{
    return FindIn(locus.m_Tag.GetHashValue(),
                  [&locus](const Field* stored) { return AtLocus(stored, locus); }) >= 0;
}

bool FieldLocusTable::Lookup(const FieldLocus& locus, FieldPtr& out) const
{
    const int found =
        FindIn(locus.m_Tag.GetHashValue(), [&locus](const Field* stored) { return AtLocus(stored, locus); });
    if (found < 0) {
        out = FieldPtr();
        return false;
    }
    out = m_pSlots[static_cast<std::size_t>(found)].field->Self();
    return true;
}

bool FieldLocusTable::Lookup(const Textura::LightStringT<char16_t>& tag, int index, FieldPtr& out) const
{
    const int found = FindIn(ViewHash(tag), [&tag, index](const Field* stored) {
        return stored->GetRepeatedIndex() == index && stored->CompareTagID(tag) == 0;
    });
    if (found < 0) {
        out = FieldPtr();
        return false;
    }
    out = m_pSlots[static_cast<std::size_t>(found)].field->Self();
    return true;
}

void FieldLocusTable::Link(int index)
{
    Slot& node = m_pSlots[static_cast<std::size_t>(index)];
    Slot& chain = ChainOf(node.hash);
    node.prev = chain.last;
    node.next = -1;
    if (chain.last >= 0)
        m_pSlots[static_cast<std::size_t>(chain.last)].next = index;
    else
        chain.first = index;
    chain.last = index;
    LinkByAddress(index);
}

void FieldLocusTable::LinkByAddress(int index)
{
    Slot& node = m_pSlots[static_cast<std::size_t>(index)];
    Slot& chain = m_pSlots[AddressChainIndex(node.field)];
    node.nextByAddress = chain.firstByAddress;
    chain.firstByAddress = index;
}

int& FieldLocusTable::AddressLinkTo(int index)
{
    int* link = &m_pSlots[AddressChainIndex(m_pSlots[static_cast<std::size_t>(index)].field)].firstByAddress;
    while (*link != index)
        link = &m_pSlots[static_cast<std::size_t>(*link)].nextByAddress;
    return *link;
}

void FieldLocusTable::Grow(std::size_t room)
{
    // The nodes move to the new block; each old chain is walked first to last, so
    // that the fields of one tag keep their order in the new one.
    std::unique_ptr<Slot[]> slots(new Slot[room]);
    for (std::size_t i = 0; i < room; ++i) {
        slots[i].first = -1;
        slots[i].last = -1;
        slots[i].firstByAddress = -1;
    }
    for (std::size_t i = 0; i < m_nCount; ++i) {
        slots[i].field = m_pSlots[i].field;
        slots[i].hash = m_pSlots[i].hash;
    }
    slots.swap(m_pSlots);
    const std::size_t oldRoom = m_nRoom;
    m_nRoom = room;
    for (std::size_t c = 0; c < oldRoom; ++c) {
        for (int i = slots[c].first; i >= 0;) {
            const int next = slots[static_cast<std::size_t>(i)].next;
            Link(i);
            i = next;
        }
    }
}

void FieldLocusTable::Reserve(int count)
{
    if (count <= 0)
        return;
    std::size_t room = m_nRoom == 0 ? 8 : m_nRoom;
    while (room < static_cast<std::size_t>(count))
        room *= 2;
    if (room != m_nRoom)
        Grow(room);
}

bool FieldLocusTable::Add(Field* field)
{
    if (Find(field) >= 0)
        return false;
    const int hash = TagHash(field);
    if (m_nCount == m_nRoom)
        Grow(m_nRoom == 0 ? 8 : m_nRoom * 2);
    Slot& node = m_pSlots[m_nCount];
    node.field = field;
    node.hash = hash;
    ++m_nCount;
    Link(static_cast<int>(m_nCount) - 1);
    return true;
}

bool FieldLocusTable::Remove(const Field* field)
{
    const int index = Find(field);
    if (index < 0)
        return false;
    const auto unlink = [this](int i) {
        const Slot& node = m_pSlots[static_cast<std::size_t>(i)];
        Slot& chain = ChainOf(node.hash);
        if (node.prev >= 0)
            m_pSlots[static_cast<std::size_t>(node.prev)].next = node.next;
        else
            chain.first = node.next;
        if (node.next >= 0)
            m_pSlots[static_cast<std::size_t>(node.next)].prev = node.prev;
        else
            chain.last = node.prev;
    };
    unlink(index);
    AddressLinkTo(index) = m_pSlots[static_cast<std::size_t>(index)].nextByAddress;
    // The last node takes the free place; its neighbours and its chains learn of it.
    // The chains stay where they are.
    const int last = static_cast<int>(m_nCount) - 1;
    if (index != last) {
        AddressLinkTo(last) = index;
        Slot& moved = m_pSlots[static_cast<std::size_t>(index)];
        const Slot& from = m_pSlots[static_cast<std::size_t>(last)];
        moved.field = from.field;
        moved.hash = from.hash;
        moved.prev = from.prev;
        moved.next = from.next;
        moved.nextByAddress = from.nextByAddress;
        Slot& chain = ChainOf(moved.hash);
        if (moved.prev >= 0)
            m_pSlots[static_cast<std::size_t>(moved.prev)].next = index;
        else
            chain.first = index;
        if (moved.next >= 0)
            m_pSlots[static_cast<std::size_t>(moved.next)].prev = index;
        else
            chain.last = index;
    }
    --m_nCount;
    return true;
}

void FieldLocusTable::RemoveAll()
{
    m_pSlots.reset();
    m_nRoom = 0;
    m_nCount = 0;
}

// ---- ordering by definition -------------------------------------------------------------

namespace {

// A definition's position among its sibling definitions, in the order the set lists
// them.
int DefinitionPosition(const KelmarDef::FieldDef& fieldDef)
{
    int position = 0;
    for (auto it = fieldDef.GetLocation(); it.IsValid(); it.Prev())
        ++position;
    return position - 1;
}

} // namespace

bool Private::SortsBehind(const Field& last, const KelmarDef::FieldDef& fieldDef)
{
    const KelmarDef::FieldDef* lastDef = last.GetFieldDef_();
    if (lastDef == &fieldDef)
        return true;
    // Two definitions of one list, as a block's or a field's children mostly have: the
    // position of the later one is the greater, and a field arriving in definition
    // order finds its definition a step or so on from the last one's, instead of
    // counting both positions from the front.
    const bool oneList =
        lastDef->GetParent_() == fieldDef.GetParent_() &&
        (lastDef->GetParent_() || (lastDef->GetTree() && lastDef->GetTree() == fieldDef.GetTree()));
    if (oneList)
        return FollowsAmongSiblings(*lastDef, fieldDef);
    return DefinitionPosition(*lastDef) <= DefinitionPosition(fieldDef);
}

bool Private::FollowsAmongSiblings(const KelmarDef::FieldDef& before, const KelmarDef::FieldDef& fieldDef)
{
    auto it = before.GetLocation();
    if (!it.IsValid())
        return false;
    for (it.Next(); it.IsValid(); it.Next()) {
        if (it.cref_At().Get() == &fieldDef)
            return true;
    }
    return false;
}

int Field::ComparerByFieldDefOrder::Rank(const Field* field) const
{
    const int position = DefinitionPosition(*field->GetFieldDef_());
    return position * 4 + (field == m_pOwn ? (m_bBehind ? 2 : 0) : 1);
}

int Field::ComparerByFieldDefOrder::Compare(const FieldPtr& a, const FieldPtr& b) const
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() ? (b.IsNull() ? 0 : -1) : 1;
    const int ra = Rank(a.Get());
    const int rb = Rank(b.Get());
    return ra < rb ? -1 : ra > rb ? 1 : 0;
}

// ---- construction and identity ------------------------------------------------------------

Field::Field(bool threadSafe) : FinalCountedObject(threadSafe)
{
    m_NodeKind_ = NodeKindEnum_::Field;
}

void* Field::operator new(std::size_t size)
{
    return Private::AllocateWithNote(size);
}

void* Field::operator new(std::size_t size, Private::FieldBlock*& store)
{
    return Private::AllocateInFieldStore(store, size);
}

void Field::operator delete(void* object, std::size_t size) noexcept
{
    Private::FreeWithNote(object, size);
}

void Field::operator delete(void* object, Private::FieldBlock*&) noexcept
{
    Private::FreeWithNote(object, 0);
}

Field::~Field()
{
    // The members leave while this is still a field: the tree node's own clean-up
    // would run their hooks against a parent that is no longer one.
    ReleaseChildren_();
    // Its members and bases go as parts of the classes still standing, which IsField
    // answers for.
    m_NodeKind_ = NodeKindEnum_::Other;
}

FieldPtr Field::Self()
{
    FieldPtr self;
    self.Attach(this, true);
    return self;
}

FieldPtrC Field::Self() const
{
    return const_cast<Field*>(this)->Self();
}

void Field::RegisterReceiver_Messages(ZEPT::Notifications::Receiver* receiver, bool link)
{
    if (link)
        m_MessageBroadcaster.Make().RegisterReceiver(receiver, true);
    else if (ZEPT::Notifications::Broadcaster* made = m_MessageBroadcaster.Get())
        made->RegisterReceiver(receiver, false);
}

Holdwell::AutoPtr<Actwell::ScriptProcessor> Field::GetScriptProcessor()
{
    Block* block = GetBlock_();
    return block ? block->GetScriptProcessor() : Holdwell::AutoPtr<Actwell::ScriptProcessor>();
}

// ---- definition and tag -------------------------------------------------------------------

void Field::SetFieldDef(FieldDefPtrC fieldDef)
{
    if (fieldDef.Get() == m_pFieldDef.Get())
        return;
    RemoveAllChildNodes();
    ScriptAssocSource::UnRegisterScriptAssoc();
    m_pFieldDef = std::move(fieldDef);
    m_bNotifyOnChange = !m_pFieldDef.IsNull() && m_pFieldDef->GetNotifyOnChange();
    // Emptiness and display values depend on the definition (rich text, list source).
    m_EmptyState = 0;
    m_pDisplayValues.Reset();
    DoDefinitionChanged();
}

void Field::DoDefinitionChanged()
{
    if (m_MessageBroadcaster.IsHeard())
        m_MessageBroadcaster.Get()->Broadcast(MID_KELMARDOC_FIELD_DEFINITION_CHANGED,
                                              ZEPT::VariantValue(Self()));
}

Holdwell::CoPtrC<KelmarDef::ITag> Field::GetTag() const
{
    return m_pFieldDef->GetTag();
}

String Field::GetTagID() const
{
    return m_pFieldDef->GetTagID();
}

KelmarDef::FieldTypeEnum Field::GetType() const
{
    return m_pFieldDef->GetType();
}

unsigned long Field::GetLanguage() const
{
    // Asked in place, without a count taken on the segment and its set, when both are
    // there; a missing one fails as the counted path does.
    if (!m_pFieldDef.IsNull()) {
        if (const KelmarDef::ISegment* segment = m_pFieldDef->GetSegment_()) {
            if (const KelmarDef::IDefinitionSet* set = segment->GetDefinitionSet_())
                return set->GetLanguage();
        }
    }
    return m_pFieldDef->GetSegment()->GetDefinitionSet()->GetLanguage();
}

void Field::GetSqlDests(vosk::InserterT<const Holdwell::AutoPtrC<KelmarDef::SqlDest>&>& out) const
{
    m_pFieldDef->GetSqlDests(out);
}

bool Field::BelongsToFormat(const String& viewID) const
{
    if (m_pFieldDef.IsNull())
        return false;
    if (Textura::StrCompareBinary(viewID.c_str(), viewID.Length(),
                                  KelmarDef::View::GetCompressedViewID().c_str(),
                                  KelmarDef::View::GetCompressedViewID().Length()) == 0)
        return true;
    const String hierarchical = KelmarDef::View::GetHierarchicalViewTitle();
    if (Textura::StrCompareBinary(viewID.c_str(), viewID.Length(), hierarchical.c_str(),
                                  hierarchical.Length()) == 0)
        return true;
    return m_pFieldDef->BelongsToFormat(viewID);
}

bool Field::IsRichText() const
{
    return !m_pFieldDef.IsNull() && m_pFieldDef->IsRichText();
}

bool Field::IsRepeated() const
{
    return !m_pFieldDef.IsNull() && m_pFieldDef->IsRepeated();
}

bool Field::IsImageRef() const
{
    return !m_pFieldDef.IsNull() && m_pFieldDef->IsImageRef();
}

bool Field::IsGroup() const
{
    return !m_pFieldDef.IsNull() && m_pFieldDef->IsGroup();
}

bool Field::EvaluateCondition(const LightString& conditionName) const
{
    if (m_pFieldDef.IsNull())
        return false;
    if (m_pFieldDef->GetConditionExpression(conditionName).IsNull())
        return false;
    // A condition is evaluated in the evaluation context over the field's block,
    // which comes with its own unit; until then a named condition does not hold.
    return false;
}

// ---- place in the document ----------------------------------------------------------------

Block* Field::GetBlock_() const
{
    for (DocNode* node = GetParent_(); node; node = node->GetParent_()) {
        if (Block* block = node->AsBlock_())
            return block;
    }
    return nullptr;
}

Holdwell::AutoPtr<Block> Field::GetBlock()
{
    Block* block = GetBlock_();
    return block ? block->Self() : Holdwell::AutoPtr<Block>();
}

Holdwell::AutoPtrC<Block> Field::GetBlock() const
{
    return const_cast<Field*>(this)->GetBlock();
}

bool Field::IsKeyField() const
{
    const Block* block = GetParentBlock_();
    // Compared in place: the block holds its key field meanwhile.
    return block && block->m_pKeyField.Get() == this;
}

void Field::SetDirtyStateForBlock()
{
    if (Block* block = GetBlock_())
        block->SetDirtyState();
}

void Field::SetHierarchical(bool hierarchical)
{
    if (m_HierarchicalLockCount > 0)
        return;
    if (hierarchical != m_bIsHierarchical) {
        m_bIsHierarchical = hierarchical;
        if (!m_pChildFields.IsNull()) {
            for (int i = 0; i < m_pChildFields->Count(); ++i)
                (*m_pChildFields)[i]->SetHierarchical(hierarchical);
        }
    }
    if (!m_bIsHierarchical) {
        if (Field* parent = GetParentField_())
            parent->SetHierarchical(false);
    }
}

namespace {

// The title test of Field::IsTitleFieldDef with the definition's segment at hand (null
// for none) and the block's definition as a plain pointer (null without a block or a
// definition), as a value change asks it of every field.
bool IsTitleFieldDef_(const Field::FieldDefPtrC& fieldDef, const KelmarDef::ISegment* segment,
                      unsigned long language, const KelmarDef::IBlockDef* blockDef)
{
    if (segment && segment->GetCompoundTitleCount() > 0) {
        if (segment->CompoundTitleContainsField(language, fieldDef->GetTagPath()))
            return true;
    } else {
        // No compound title to look in: the tag path is not built, but a definition
        // on it without a tag raises as building it would.
        for (const KelmarDef::FieldDef* def = fieldDef.Get(); def; def = def->GetParent_()) {
            if (!def->GetTag_())
                def->GetTagID();
        }
    }
    if (!blockDef)
        return false;
    // The title tags compare their IDs with the field's, which is lent rather than
    // copied; a title tag with an empty ID names no field.
    String keep;
    const Field::LightString tagID = fieldDef->GetTagIDView_(keep);
    if (tagID.IsEmpty()) {
        if (!fieldDef->GetTag_())
            fieldDef->GetTagID(); // raises without a tag
        return false;
    }
    // The block's title tags are its segment's, asked in place; none without a segment.
    const KelmarDef::ISegment* blockSegment = blockDef->GetSegment_();
    if (!blockSegment)
        return false;
    for (int number = 1; number <= 3; ++number) {
        const KelmarDef::ITag* title = blockSegment->GetTitleTag_(number);
        if (title && title->CompareID(tagID) == 0)
            return true;
    }
    return false;
}

} // namespace

bool Field::IsTitleField(unsigned long language) const
{
    const Block* block = GetParentBlock_();
    return !m_pFieldDef.IsNull() && IsTitleFieldDef_(m_pFieldDef, m_pFieldDef->GetSegment_(), language,
                                                     block ? block->m_pBlockDef.Get() : nullptr);
}

bool Field::IsTitleFieldDef(const FieldDefPtrC& fieldDef, unsigned long language,
                            const Holdwell::AutoPtrC<Block>& block)
{
    return !fieldDef.IsNull() && IsTitleFieldDef_(fieldDef, fieldDef->GetSegment_(), language,
                                                  block.IsNull() ? nullptr : block->m_pBlockDef.Get());
}

// ---- locus and tag comparisons ------------------------------------------------------------

int Field::GetLocusHashValue() const
{
    return GetTagID().GetHashValue();
}

int Field::CompareLocus(const FieldLocus& locus) const
{
    const int tag = CompareTagID(locus.m_Tag);
    return tag != 0 ? tag : m_RepeatedIndex - locus.m_Index;
}

int Field::CompareLocus(const Field& other) const
{
    const int tag = CompareTagID(other);
    return tag != 0 ? tag : m_RepeatedIndex - other.m_RepeatedIndex;
}

namespace {

// The definition's tag asked in place, as the comparisons of tag IDs ask it of every
// arriving field: GetTag() would count the shared tag. Without a definition or a tag
// the errors are those of the counted path.
const KelmarDef::ITag& TagOf(const Field::FieldDefPtrC& fieldDef)
{
    if (const KelmarDef::ITag* tag = fieldDef->GetTag_())
        return *tag;
    return *fieldDef->GetTag().operator->();
}

} // namespace

int Field::CompareTagID(const char16_t* tagID) const
{
    return TagOf(m_pFieldDef).CompareID(tagID);
}

int Field::CompareTagID(const String& tagID) const
{
    return TagOf(m_pFieldDef).CompareID(tagID);
}

int Field::CompareTagID(const LightString& tagID) const
{
    return TagOf(m_pFieldDef).CompareID(tagID);
}

int Field::CompareTagID(const Field& other) const
{
    const KelmarDef::ITag& tag = TagOf(m_pFieldDef);
    // The other's ID is lent rather than copied; without a tag GetTagID raises.
    String keep;
    const LightString otherID = other.m_pFieldDef->GetTagIDView_(keep);
    if (otherID.IsEmpty() && !other.m_pFieldDef->GetTag_())
        other.GetTagID();
    return tag.CompareID(otherID);
}

int Field::CompareTagIDPartial(const LightString& prefix) const
{
    const String tagID = GetTagID();
    const int n = tagID.Length() < prefix.Length() ? tagID.Length() : prefix.Length();
    return Textura::StrCompareBinary(tagID.c_str(), n, prefix.c_str(), prefix.Length());
}

// ---- value --------------------------------------------------------------------------------

String Field::GetValue() const
{
    const Document::ReadLock lock(GetDocument_(), kFile, __LINE__);
    return m_Value;
}

Textura::StringT<char> Field::GetValueA() const
{
    return Textura::StringT<char>(GetValue());
}

String Field::GetPlainValue() const
{
    return Plain(m_Value);
}

Textura::StringT<char> Field::GetPlainValueA() const
{
    return Textura::StringT<char>(GetPlainValue());
}

String Field::PreparedValue_(const String& value) const
{
    // Only a value longer than its tag allows is cut, and never rich text: the
    // definition is asked for its kind when there is something to cut.
    const KelmarDef::ITag* tag = m_pFieldDef->GetTag_();
    const int size = tag ? tag->GetSize() : 0;
    if (size <= 0 || value.Length() <= size || m_pFieldDef->IsRichText())
        return value;
    int length = size;
    // A cut between the two halves of a surrogate pair would leave half a character.
    if (IsHighSurrogate(value[length - 1]) && IsLowSurrogate(value[length]))
        --length;
    while (length > 0 && value[length - 1] == u'\r')
        --length;
    return value.Left(length);
}

void Field::SetValue(const String& value)
{
    const Document::WriteLock lock(GetDocument_(), kFile, __LINE__);
    const String newValue = PreparedValue_(value);
    if (Textura::StrCompareBinary(newValue.c_str(), newValue.Length(), m_Value.c_str(), m_Value.Length()) ==
        0)
        return;
    m_EmptyState = 0;
    const String oldValue = m_Value;
    m_Value = newValue;
    try {
        ChangeValue_(newValue, oldValue);
        SetHierarchical(false);
    } catch (...) {
        // The change is undone and announced again; an error of that announcement
        // is dropped so that the caller receives the first one.
        m_Value = oldValue;
        m_EmptyState = 0;
        try {
            ChangeValue_(oldValue, newValue);
        } catch (...) {
        }
        throw;
    }
    UpdateTitlePlainValue_();
}

void Field::UpdateTitlePlainValue_()
{
    const KelmarDef::ISegment* segment = m_pFieldDef->GetSegment_();
    if (!segment)
        return;
    // The set is asked in place: the segment holds its place in it meanwhile.
    const KelmarDef::IDefinitionSet* definitions = segment->GetDefinitionSet_();
    if (!definitions)
        return;
    // The language only picks a compound title: without any, the set's lock is left
    // alone.
    const unsigned long language = segment->GetCompoundTitleCount() > 0 ? definitions->GetLanguage() : 0;
    const Block* block = GetParentBlock_();
    if (IsTitleFieldDef_(m_pFieldDef, segment, language, block ? block->m_pBlockDef.Get() : nullptr))
        m_TitlePlainValue = Plain(m_Value);
}

void Field::TakeReadValue_(String&& value)
{
    // The test of PreparedValue_: a value it would return whole is taken without a copy.
    const KelmarDef::ITag* tag = m_pFieldDef->GetTag_();
    const int size = tag ? tag->GetSize() : 0;
    String prepared = size <= 0 || value.Length() <= size ? std::move(value) : PreparedValue_(value);
    if (prepared.IsEmpty())
        return;
    m_Value = std::move(prepared); // the prepared text's count goes over unchanged
    m_EmptyState = 0;
    // A field that is not hierarchical and has no parent has nothing to change.
    if (m_bIsHierarchical || GetParent_())
        SetHierarchical(false);
}

void Field::ReadValueJoined_(bool linked)
{
    // An empty value is no change: SetValue would have left the field alone.
    if (m_Value.IsEmpty())
        return;
    const Document::WriteLock lock(GetDocument_(), kFile, __LINE__);
    if (linked) {
        UpdateLink(m_Value);
        UpdateDependentFields(String(), m_Value);
    }
    UpdateTitlePlainValue_();
}

void Field::ChangeValue_(const String& value, const String& oldValue)
{
    DoValueChanged(oldValue);
    UpdateLink(value);
    UpdateDependentFields(oldValue, value);
}

void Field::DoValueChanged(const String& oldValue)
{
    m_pDisplayValues.Reset();
    Document* document = GetDocument_();
    if (!document)
        return;
    document->DoFieldValueChanged(Self(), oldValue);
    // A field being read has nobody listening: its message is not even built.
    if (!m_MessageBroadcaster.IsHeard())
        return;
    ZEPT::VariantValueArray values;
    values.Add(ZEPT::VariantValue(oldValue));
    m_MessageBroadcaster.Get()->_Broadcast(
        ZEPT::Notifications::Message(MID_KELMARDOC_FIELD_VALUE_CHANGED, ZEPT::VariantValue(Self()), values));
}

void Field::AppendLineToValue(const String& line)
{
    const String value = GetValue();
    if (value.IsEmpty()) {
        SetValue(line);
        return;
    }
    String joined = value;
    joined += u"\r\n";
    joined += line;
    SetValue(joined);
}

bool Field::ReadValueIsEmpty_() const
{
    // No text is empty in either kind; only a rich text needs its plain form.
    const bool empty = m_Value.IsEmpty() || (IsRichText() && vosk::RTFIsEmpty(m_Value));
    m_EmptyState = empty ? 1 : 2;
    return empty;
}

bool Field::IsEmpty() const
{
    return ValueIsEmpty() && GetNonEmptyChildFieldCount() == 0;
}

int Field::CompareValue(const String& value) const
{
    return Compare(m_Value, value);
}

int Field::CompareValue(const Field& other) const
{
    return Compare(m_Value, other.m_Value);
}

int Field::CompareValuePartial(const String& prefix) const
{
    return ComparePartial(m_Value, prefix);
}

int Field::ComparePlainValue(String value) const
{
    value = Plain(value);
    return Compare(Plain(m_Value), value);
}

int Field::ComparePlainValue(const Field& other) const
{
    return Compare(Plain(m_Value), Plain(other.m_Value));
}

int Field::ComparePlainValuePartial(String prefix) const
{
    prefix = Plain(prefix);
    return ComparePartial(Plain(m_Value), prefix);
}

namespace {

bool IsEmptyField(const FieldPtrC& field)
{
    return field.IsNull() || field->ValueIsEmpty();
}

template <class CompareFields>
int CompareOrEmpty(const FieldPtrC& a, const FieldPtrC& b, CompareFields compare)
{
    const bool ea = IsEmptyField(a);
    const bool eb = IsEmptyField(b);
    if (ea || eb)
        return ea == eb ? 0 : ea ? -1 : 1;
    return compare(*a, *b);
}

template <class CompareText>
int CompareWithText(const FieldPtrC& a, const String& s, CompareText compare)
{
    if (IsEmptyField(a))
        return s.IsEmpty() ? 0 : -1;
    return compare(*a, s);
}

} // namespace

int CompareFieldValues(FieldPtrC a, FieldPtrC b)
{
    return CompareOrEmpty(a, b, [](const Field& x, const Field& y) { return x.CompareValue(y); });
}

int ComparePlainFieldValues(FieldPtrC a, FieldPtrC b)
{
    return CompareOrEmpty(a, b, [](const Field& x, const Field& y) { return x.ComparePlainValue(y); });
}

int CompareFieldValue(FieldPtrC a, String s)
{
    return CompareWithText(a, s, [](const Field& x, const String& t) { return x.CompareValue(t); });
}

int CompareFieldValuePartial(FieldPtrC a, String s)
{
    return CompareWithText(a, s, [](const Field& x, const String& t) { return x.CompareValuePartial(t); });
}

int ComparePlainFieldValue(FieldPtrC a, String s)
{
    s = Plain(s);
    return CompareWithText(a, s, [](const Field& x, const String& t) { return x.ComparePlainValue(t); });
}

int ComparePlainFieldValuePartial(FieldPtrC a, String s)
{
    s = Plain(s);
    return CompareWithText(a, s,
                           [](const Field& x, const String& t) { return x.ComparePlainValuePartial(t); });
}

// ---- paths --------------------------------------------------------------------------------

namespace {

String WithIndex(const String& tagID, int index)
{
    String path = tagID;
    path += u'[';
    path += String::_Format(u"%d", index);
    path += u']';
    return path;
}

} // namespace

String Field::GetPathInBlock() const
{
    const DocNode* parent = GetParent_();
    if (!parent)
        return GetTagID();
    if (parent->IsBlock())
        return IsRepeated() ? WithIndex(GetTagID(), m_RepeatedIndex) : GetTagID();
    if (IsGroup())
        Faulter::ThrowAssertException("!IsGroup()", kFile, __LINE__);
    const Field* parentField = parent->AsField_();
    if (!parentField)
        Faulter::ThrowAssertException("!pParentField.IsEmpty()", kFile, __LINE__);
    String path = parentField->GetPathInBlock();
    path += u'.';
    path += GetTagID();
    return path;
}

String Field::GetPathInBlockBeforeDeletion() const
{
    const DocNode* parent = GetParent_();
    if (!parent || parent->IsBlock()) {
        if (IsRepeated() && m_RepeatedIndexBeforeDeletion >= 0)
            return WithIndex(GetTagID(), m_RepeatedIndexBeforeDeletion);
        return GetTagID();
    }
    if (IsGroup())
        Faulter::ThrowAssertException("!IsGroup()", kFile, __LINE__);
    const Field* parentField = parent->AsField_();
    if (!parentField)
        Faulter::ThrowAssertException("!pParentField.IsEmpty()", kFile, __LINE__);
    String path = parentField->GetPathInBlockBeforeDeletion();
    path += u'.';
    path += GetTagID();
    return path;
}

String Field::GetPath() const
{
    const Block* block = GetBlock_();
    if (!block)
        return GetTagID();
    String path = block->GetPath();
    path += u'/';
    path += GetPathInBlock();
    return path;
}

String Field::GetURL() const
{
    String url(u"kelmar://");
    url += GetPathInBlock();
    url += u'/';
    return url;
}

} // namespace KelmarDoc
