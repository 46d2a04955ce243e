/*
 * Keeps a tag's ID, its display and editing settings and the list of field definitions that hold
 * it, and writes the tag out as a kx:Tag element. A holder enters through AddHolder_ and leaves
 * through RemoveHolder_; its place index is stored in the field itself, so leaving needs no
 * search. SetID depends on that list, because a holder carries a copy of the ID's hash that has to
 * change together with the ID. Hints, groups, list sources and the thesaurus name sit in a side
 * block made on the first write that needs it, and readers see an empty side until then.
 */
#include "model/KelmarDef_DefinitionSetImpl.h"
#include "support/KelmarDef_Ordinal.h"
#include "support/KelmarDef_SideBlock.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_Carved.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Tag.h>

#include <Faulter_Errors.h>
#include <markwell_xmlwritestream.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <optional>
#include <typeinfo>
#include <utility>

namespace KelmarDef {

using Private::OrdinalCompare;
using Text = Textura::StringT<char16_t>;

const char16_t* FieldTypeXMLText(FieldTypeEnum type)
{
    // The enum value is the index, so the texts must stand in enum order and the bound below must
    // follow the table's length. A value outside the range, such as 5, gives an empty text instead
    // of a read past the end.
    static const char16_t* const kTexts[] = {u"Text", u"AlphaNumeric", u"Integer", u"Float", u"TimeRange"};
    return type >= 0 && type < 5 ? kTexts[type] : u"";
}

const char16_t* DisplayTypeXMLText(DisplayTypeEnum type)
{
    // Indexed by enum value like the field types: 0 gives "Undefined", 11 gives "BText", and 12 or
    // a negative value gives an empty text.
    static const char16_t* const kTexts[] = {u"Undefined", u"ComboBox",  u"Edit",      u"Memo",
                                             u"RichEdit",  u"RichEdit1", u"CheckBox",  u"ImageRef",
                                             u"Reference", u"HyperLink", u"IconClass", u"BText"};
    return type >= 0 && type < 12 ? kTexts[type] : u"";
}

const char16_t* ComboBoxStyleXMLText(ComboBoxStyleEnum style)
{
    // WriteXML leaves the attribute out for stDropDownList, so that text is used by other callers
    // of this function, if at all.
    static const char16_t* const kTexts[] = {u"Simple", u"DropDown", u"DropDownList"};
    return style >= 0 && style < 3 ? kTexts[style] : u"";
}

void* TagImpl::operator new(std::size_t size)
{
    // The size is passed on as given because the object made may be of a type derived from
    // TagImpl. Blocks from here must go back through DeleteCarvedObject, as operator delete does.
    return Private::NewCarvedObject(size);
}

void TagImpl::operator delete(void* block) noexcept
{
    Private::DeleteCarvedObject(block);
}

TagPtr CreateTag(bool)
{
    // The new tag's count of 1 is the pointer's.
    return TagPtr(static_cast<ITag*>(new Holdwell::UnknownImplT<TagImpl>()));
}

const TagImpl* TagImpl::Of(const ITag* tag)
{
    // The exact type is compared, so another implementation of ITag, or a class derived further,
    // gives null just as a null tag does. That match is what makes the static_cast valid. No
    // reference is added for the pointer returned.
    return tag && typeid(*tag) == typeid(Holdwell::UnknownImplT<TagImpl>) ? static_cast<const TagImpl*>(tag)
                                                                          : nullptr;
}

std::size_t TagImpl::GetFoldedIDHash_() const
{
    // Zero means "not computed yet". Relaxed order is enough: threads that race here work from the
    // same ID and store the same number, and nothing else is published through it. An ID whose
    // hash really is 0 is merely hashed again on each call.
    std::size_t hash = m_nFoldedIDHash.load(std::memory_order_relaxed);
    if (hash == 0) {
        const FoldedView folded(m_ID);
        hash = TextTableT<FieldDef*>::Hash(folded.View());
        m_nFoldedIDHash.store(hash, std::memory_order_relaxed);
    }
    return hash;
}

void TagImpl::SetID(const Text& id)
{
    // With no holders there is no copied hash to keep in step, so the ID and its hashes change
    // directly. The folded hash is reset to 0 and computed again on the next request.
    if (m_nHolders == 0) {
        m_ID = id;
        m_nIDHash = m_ID.GetHashValue();
        m_nFoldedIDHash.store(0, std::memory_order_relaxed);
        return;
    }
    // A separate list is taken first, so the loop below does not depend on the tag's places
    // staying as they are during the change.
    const std::vector<FieldDef*> holders = GetHolders_(); // they leave and enter again
    FieldDef::ChangeTagID_(holders, id, [this, &id, &holders] {
        m_ID = id;
        m_nIDHash = m_ID.GetHashValue();
        // Without this reset GetFoldedIDHash_ would go on returning the hash of the old ID.
        m_nFoldedIDHash.store(0, std::memory_order_relaxed);
        for (FieldDef* holder : holders)
            holder->m_nTagIDHash = m_nIDHash;
    });
}

namespace {

// The room of a holder block for `used` places: at first a block's worth (a tag of a set
// is mostly held a few times over, and one of up to ten holders never grows its block),
// then doubled whenever it is full. The used places grow one by one and shrink only as
// the holders move up, which makes the block to fit again, or when the last holder
// leaves, which keeps a first block and drops a larger one: the room follows from them.
constexpr unsigned kFirstPlaceRoom = 8;

unsigned PlaceRoom(unsigned used)
{
    // Examples: 0 to 8 used places give room for 8, 9 give 16, and 17 give 32.
    return used <= kFirstPlaceRoom ? kFirstPlaceRoom : std::bit_ceil(used);
}

// A block for the holders of the tag at `tag`. A carved tag's block is carved too,
// batch or not: it lives and goes as the tag does, and a set that goes gives it back
// with its chunk instead of a call into the heap.
void* NewPlaceBlock(const void* tag, std::size_t bytes)
{
    // Declared outside the condition so that a batch opened here is still open while the return
    // statement allocates.
    std::optional<Holdwell::BlockBatch> batch;
    if (Holdwell::IsCarvedBlock(tag))
        batch.emplace();
    return Private::NewCarvedObject(bytes);
}

// A holder block of `room` places with the first `used` of `from` (which goes).
FieldDef** MovedPlaces(const void* tag, FieldDef** from, unsigned used, unsigned room)
{
    // The new block is obtained before the old one is freed. Places from `used` onward are left
    // uninitialised, so nothing may read beyond m_nPlaces. The caller must store the result, since
    // `from` is no longer valid.
    auto* places = static_cast<FieldDef**>(NewPlaceBlock(tag, room * sizeof(FieldDef*)));
    if (from) {
        std::copy_n(from, used, places);
        Private::DeleteCarvedObject(from);
    }
    return places;
}

} // namespace

TagImpl::TagImpl()
{
    // A file's tag, made in a batch, takes its first block at once, beside itself: the
    // holders that come later (field definitions, carved between other objects) then
    // leave the block where the tag's own release goes when the set is cleared.
    if (Holdwell::InBlockBatch())
        m_pPlaces = MovedPlaces(this, nullptr, 0, kFirstPlaceRoom);
}

TagImpl::~TagImpl()
{
    if (m_pPlaces)
        Private::DeleteCarvedObject(m_pPlaces);
}

void TagImpl::AddHolder_(FieldDef* field) const
{
    ++m_nHolders;
    // The first two holders need no block. The inline places are used only while no block place is
    // in use and the second inline place is empty; otherwise a gap among them stays until the
    // holders are compacted or the last one leaves.
    if (m_nPlaces == 0 && !m_pInlinePlaces[1]) {
        // Place 0 is used exactly when another holder is there (else the list is empty).
        const unsigned index = m_nHolders == 1 ? 0 : 1;
        m_pInlinePlaces[index] = field;
        field->m_nHolderIndex = index;
        return;
    }
    // The room is not stored: a block is full when m_nPlaces equals the room computed from it.
    // With 8 used places PlaceRoom gives 8, so the eleventh holder moves the list to a block of
    // 16; with 9 used it gives 16 and there is space left.
    if (!m_pPlaces || m_nPlaces == PlaceRoom(m_nPlaces))
        m_pPlaces = MovedPlaces(this, m_pPlaces, m_nPlaces, m_pPlaces ? 2 * m_nPlaces : kFirstPlaceRoom);
    m_pPlaces[m_nPlaces++] = field;
    // Indexes 0 and 1 are the inline places, so block place p has index p + 2. As m_nPlaces has
    // just been raised to p + 1, adding 1 gives that: the first block place gets index 2.
    field->m_nHolderIndex = m_nPlaces + 1;
}

void TagImpl::RemoveHolder_(FieldDef* field) const
{
    const unsigned index = field->m_nHolderIndex;
    FieldDef** place = index < 2               ? &m_pInlinePlaces[index]
                       : index - 2 < m_nPlaces ? &m_pPlaces[index - 2]
                                               : nullptr;
    // A field that does not stand at its recorded index is not a holder here; returning before the
    // count changes keeps m_nHolders equal to the places filled.
    if (!place || *place != field)
        return;
    *place = nullptr;
    if (--m_nHolders == 0) {
        if (PlaceRoom(m_nPlaces) != kFirstPlaceRoom)
            Private::DeleteCarvedObject(std::exchange(m_pPlaces, nullptr));
        m_nPlaces = 0;
        return;
    }
    // Compacts once the gaps clearly outnumber the holders. A list filled to 100 holders has 98
    // block places; at 46 left, 100 > 100 fails, and at 45, 100 > 98 holds. The added 8 spares
    // short lists from frequent compaction.
    if (2 + m_nPlaces > 2 * m_nHolders + kFirstPlaceRoom)
        CompactHolders_();
}

void TagImpl::CompactHolders_() const
{
    // Each move is paid for by the removals since the last compaction, which made more
    // holes than there are holders left.
    unsigned next = 0;
    // Holders keep their relative order. `next` cannot overtake the place being read, so a write
    // lands on a place already emptied, or on the same one, which exchange has just cleared.
    const auto keep = [&next, this](FieldDef*& from) {
        if (FieldDef* holder = std::exchange(from, nullptr)) {
            holder->m_nHolderIndex = next;
            (next < 2 ? m_pInlinePlaces[next] : m_pPlaces[next - 2]) = holder;
            ++next;
        }
    };
    for (FieldDef*& place : m_pInlinePlaces)
        keep(place);
    for (unsigned i = 0; i < m_nPlaces; ++i)
        keep(m_pPlaces[i]);
    const unsigned used = next > 2 ? next - 2 : 0;
    // Compared before m_nPlaces changes, because the old value is what tells the present room.
    // Going from 98 used places to 43 replaces a block of 128 by one of 64.
    if (PlaceRoom(used) != PlaceRoom(m_nPlaces))
        m_pPlaces = MovedPlaces(this, m_pPlaces, used, PlaceRoom(used));
    m_nPlaces = used;
}

std::vector<FieldDef*> TagImpl::GetHolders_() const
{
    // Gaps are skipped, so the result has exactly m_nHolders entries, with no reference added for
    // them.
    std::vector<FieldDef*> holders;
    holders.reserve(m_nHolders);
    const auto held = [](const FieldDef* holder) { return holder != nullptr; };
    std::copy_if(std::begin(m_pInlinePlaces), std::end(m_pInlinePlaces), std::back_inserter(holders), held);
    std::copy_if(m_pPlaces, m_pPlaces + m_nPlaces, std::back_inserter(holders), held);
    return holders;
}

int TagImpl::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    return OrdinalCompare(m_ID, id);
}

int TagImpl::CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const
{
    // The cast selects the LightStringT overload explicitly. `other` is dereferenced and must not
    // be null.
    return CompareID(static_cast<const Textura::LightStringT<char16_t>&>(other->GetID()));
}

int TagImpl::CompareID(const Text& id) const
{
    return OrdinalCompare(m_ID, id);
}

int TagImpl::CompareID(const char16_t* id) const
{
    return OrdinalCompare(m_ID, Textura::LightStringT<char16_t>(id));
}

int TagImpl::CompareID(const Holdwell::CoPtr<ITag>& other) const
{
    return OrdinalCompare(m_ID, other->GetID());
}

int TagImpl::CompareID(const Holdwell::CoPtrC<ITag>& other) const
{
    return OrdinalCompare(m_ID, other->GetID());
}

int TagImpl::CompareIDPrefix(const Text& prefix) const
{
    // At most the prefix's length of the ID is compared. For prefix "90", ID "900" is cut to "90"
    // and matches, while ID "9" stays shorter and does not.
    return OrdinalCompare(m_ID.c_str(), std::min(m_ID.Length(), prefix.Length()), prefix.c_str(),
                          prefix.Length());
}

TagImpl::Side& TagImpl::Side_()
{
    // For writers: it makes the side block when there is none. Readers use SideOrEmpty_, so that
    // asking for a setting does not create one.
    return Private::MadeSide(m_pSide);
}

const TagImpl::Side& TagImpl::SideOrEmpty_() const
{
    return Private::SideOrEmpty(m_pSide);
}

Text TagImpl::GetDisplayHint(unsigned long lcid) const
{
    return SideOrEmpty_().hints.Get(lcid);
}

vosk::IteratorT_<LanguageText> TagImpl::GetDisplayHintsIterator() const
{
    return Private::Snapshot(SideOrEmpty_().hints);
}

Text TagImpl::GetDisplayLabel(unsigned long lcid) const
{
    return m_Labels.Get(lcid);
}

vosk::IteratorT_<LanguageText> TagImpl::GetDisplayLabelsIterator() const
{
    return Private::Snapshot(m_Labels);
}

Holdwell::CoPtr<IListSource> TagImpl::GetListSource(unsigned long lcid)
{
    const auto& sources = SideOrEmpty_().listSources;
    const auto it = sources.find(lcid);
    return it == sources.end() ? Holdwell::CoPtr<IListSource>() : it->second;
}

Holdwell::CoPtrC<IListSource> TagImpl::GetListSource(unsigned long lcid) const
{
    // Casting const away is sound because the other overload only reads.
    return const_cast<TagImpl*>(this)->GetListSource(lcid);
}

vosk::IteratorT_<LanguageListSource> TagImpl::GetListSourcesIterator() const
{
    // The pairs are copied, so the iterator keeps its entries when SetListSource changes the tag
    // later.
    std::vector<LanguageListSource> items;
    for (const auto& [lcid, source] : SideOrEmpty_().listSources)
        items.emplace_back(lcid, source);
    return Private::Snapshot(std::move(items));
}

bool TagImpl::IsEditingAllowed(const Holdwell::CoPtrC<IUserInfoProvider>& user) const
{
    if (m_AllowEditing == etAllow)
        return true;
    // etForbid ends here, and so does a group check without a user; etAllow has already been
    // granted above, even for a null user.
    if (m_AllowEditing != etGroupsAllowedToEdit || user.IsNull())
        return false;
    for (auto groups = user->GetUserGroups(); !groups.AtEnd(); groups.Next()) {
        const Text group = groups.c_At();
        // One shared group is enough. An empty list admits nobody.
        for (const Text& allowed : SideOrEmpty_().groups) {
            if (OrdinalCompare(group, allowed) == 0)
                return true;
        }
    }
    return false;
}

void TagImpl::SetAllowEditing(AllowEditingTypeEnum value)
{
    // Setting the same value again must not reach the clearing below, or a tag limited to groups
    // would lose its list.
    if (value == m_AllowEditing)
        return;
    // Groups belong to the previous setting and go with it. Switching to etGroupsAllowedToEdit
    // here therefore admits nobody until SetGroupsAllowedToEdit fills the list.
    m_AllowEditing = value;
    if (m_pSide)
        m_pSide->groups.clear();
}

void TagImpl::SetDisplayHint(unsigned long lcid, const Text& hint)
{
    if (hint.IsEmpty() && !m_pSide)
        return; // removes nothing
    Side_().hints.Set(lcid, hint);
}

void TagImpl::SetDisplayLabel(unsigned long lcid, const Text& label)
{
    // Labels are held in the tag itself, so no check for a side block is needed.
    m_Labels.Set(lcid, label);
}

void TagImpl::SetDisplayHint(unsigned long lcid, Text&& hint)
{
    if (hint.IsEmpty() && !m_pSide)
        return; // removes nothing
    Side_().hints.Set(lcid, std::move(hint));
}

void TagImpl::SetDisplayLabel(unsigned long lcid, Text&& label)
{
    m_Labels.Set(lcid, std::move(label));
}

void TagImpl::SetGroupsAllowedToEdit(const vosk::IteratorT_<Text>& groups)
{
    // Set directly, as the list is replaced below anyway. Order and duplicates are kept as they
    // come.
    m_AllowEditing = etGroupsAllowedToEdit;
    std::vector<Text>& held = Side_().groups;
    held.clear();
    for (vosk::IteratorT_<Text> it(groups); !it.AtEnd(); it.Next())
        held.push_back(it.c_At());
}

void TagImpl::SetListSource(unsigned long lcid, const Holdwell::CoPtr<IListSource>& source)
{
    // A null source removes the language's entry, and does so without making a side block.
    if (source.IsNull()) {
        if (m_pSide)
            m_pSide->listSources.erase(lcid);
    } else {
        Side_().listSources[lcid] = source;
    }
}

void TagImpl::SetThesaurusName(const Text& name)
{
    if (name.IsEmpty() && !m_pSide)
        return;
    Side_().thesaurusName = name;
}

void TagImpl::SetSize(int size)
{
    // Zero is accepted and means that WriteXML writes no size.
    if (size < 0)
        Faulter::ThrowAssertException("newVal >= 0", "kelmardef_tagimpl", 410);
    m_nSize = size;
}

void TagImpl::WriteXML(Markwell::XMLWriteStream& stream) const
{
    // Settings at their defaults are left out, so whoever reads the element must assume text type,
    // editing allowed, undefined display type and a drop-down list. Attributes come before the
    // child elements because they belong to the start tag.
    stream.BeginWriteElement(u"kx:Tag", false);
    stream.WriteAttribute(u"ID", m_ID);
    if (m_Type != ttText)
        stream.WriteAttribute(u"Type", FieldTypeXMLText(m_Type));
    // A memo's size stays stored but is not written.
    if (m_DisplayType != dtMemo && m_nSize > 0)
        stream.WriteAttribute(u"Size", m_nSize);
    if (m_bIgnoreCRLF)
        stream.WriteAttribute(u"IgnoreCRLF", true);
    const Side& side = SideOrEmpty_();
    stream.WriteAttributeIfNotEmpty(u"ThesaurusName", side.thesaurusName);
    if (m_AllowEditing == etForbid) {
        stream.WriteAttribute(u"AllowEditing", false);
    } else if (m_AllowEditing == etGroupsAllowedToEdit) {
        // Sorting makes the output independent of the order in which groups were given: "b", "a"
        // is written as GROUPS(a,b), and an empty list as GROUPS().
        std::vector<Text> sorted = side.groups; // the stored list keeps its order
        std::sort(sorted.begin(), sorted.end(),
                  [](const Text& a, const Text& b) { return OrdinalCompare(a, b) < 0; });
        Text groups(u"GROUPS(");
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (i > 0)
                groups += u",";
            groups += sorted[i];
        }
        groups += u")";
        stream.WriteAttribute(u"AllowEditing", groups);
    }
    if (m_DisplayType != dtUndefined)
        stream.WriteAttribute(u"DisplayType", DisplayTypeXMLText(m_DisplayType));
    if (m_ComboBoxStyle != stDropDownList)
        stream.WriteAttribute(u"ComboBoxStyle", ComboBoxStyleXMLText(m_ComboBoxStyle));
    for (const auto& [lcid, label] : m_Labels) {
        stream.BeginWriteElement(u"kx:DisplayLabel", false);
        // The language is written in hexadecimal, so 1033 appears as 409.
        stream.WriteAttributeHex(u"Language", static_cast<int>(lcid));
        stream.WriteAttribute(u"Value", label);
        stream.EndWriteElement(u"kx:DisplayLabel");
    }
    for (const auto& [lcid, hint] : side.hints) {
        stream.BeginWriteElement(u"kx:DisplayHint", false);
        stream.WriteAttributeHex(u"Language", static_cast<int>(lcid));
        stream.WriteAttribute(u"Value", hint);
        stream.EndWriteElement(u"kx:DisplayHint");
    }
    for (const auto& entry : side.listSources)
        entry.second->WriteXML(stream);
    stream.EndWriteElement(u"kx:Tag");
}

HRESULT TagImpl::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ITag>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object))
        return S_OK;
    // The class's own identifier gives access to the implementation behind an interface pointer.
    if (IsEqualGUID(iid, uuidT<TagImpl>::uuid())) {
        // By COM's rules the caller owns a reference to what it receives.
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace KelmarDef
