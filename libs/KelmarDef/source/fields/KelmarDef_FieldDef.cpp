/*
 * Describes the fields of a segment as a tree, with each field taking its identity from its tag
 * and falling back on the tag for much of what it does not set itself. Many settings sit in a side
 * block that is made on the first write. The tree keys siblings by tag ID, so a new ID takes a
 * field out of the tree, changes it and puts it back. FieldDefTree reports arrivals and departures
 * to the segment, whose lookups the fields use in turn for conditions, views and references.
 */
#include <KelmarDef_Carved.h>
#include <KelmarDef_FieldDef.h>

#include "KelmarDef_ParagraphDef.h"
#include "model/KelmarDef_DefinitionSetImpl.h"
#include "model/KelmarDef_SegmentImpl.h"
#include "support/KelmarDef_Assert.h"
#include "support/KelmarDef_Ordinal.h"
#include "support/KelmarDef_Resources.h"
#include "support/KelmarDef_SideBlock.h"
#include "support/KelmarDef_SnapshotIterator.h"
#include "support/KelmarDef_TreePlace.h"

#include <KelmarDef_ConditionExpressionsParser.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_Segment.h>

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Textura_Compare.h>
#include <markwell_xmlwritestream.h>

#include <algorithm>
#include <typeinfo>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "kelmardef_fielddef";

// Holds the field's mutex to the end of the enclosing block. The lock has a fixed name, so the
// macro fits once in a scope.
#define FIELDDEF_LOCK() const Loomtrace::DbgMTLock<FieldDef> lock_(this, kFile, __LINE__)

using String = FieldDef::String;
using LightString = FieldDef::LightString;

// A field without a tag gets the empty key, the same as one whose tag ID is empty.
std::u16string TagKey(const FieldDef* field)
{
    const Holdwell::CoPtrC<ITag> tag = field->GetTag();
    return tag.IsNull() ? std::u16string() : Textura::ToStdString(tag->GetID());
}

// Copies the list first, so the iterator stays valid when the field's own list changes later.
template <class T, class V>
vosk::IteratorT_<T> Items(const std::vector<V>& items)
{
    return Private::Snapshot(std::vector<T>(items.begin(), items.end()));
}

template <class V>
vosk::IteratorT_<vosk::PairT<unsigned long, V>> Pairs(const std::map<unsigned long, V>& map)
{
    std::vector<vosk::PairT<unsigned long, V>> items;
    for (const auto& [lcid, value] : map)
        items.push_back(vosk::PairT<unsigned long, V>(lcid, value));
    return Private::Snapshot(std::move(items));
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

// Trims spaces only; the tabs and line ends that IsBlank also accepts stay in the text.
std::u16string TrimBlanks(std::u16string text)
{
    const auto first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos)
        return std::u16string();
    const auto last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

// Ascending by section ID (locale order, case-sensitive). An entry whose section has
// gone names nothing a reader could bind again and is left out.
void WriteIndexEntries(const std::vector<Holdwell::AutoPtr<IndexEntry>>& entries,
                       Markwell::XMLWriteStream& stream)
{
    std::vector<std::pair<String, const IndexEntry*>> sorted;
    for (const Holdwell::AutoPtr<IndexEntry>& entry : entries) {
        const IndexSectionPtrC section = entry->GetIndexSection();
        if (!section.IsNull())
            sorted.emplace_back(section->GetID(), entry.Get());
    }
    // Entries with equal section IDs keep the order in which they were attached.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return Textura::StrCompare(a.first.c_str(), a.first.Length(), b.first.c_str(), b.first.Length()) < 0;
    });
    for (const auto& item : sorted)
        item.second->WriteXML(stream);
}

} // namespace

// The sibling key is hashed with the hash the tag's ID string keeps, and compared by
// that hash before the text: a move through the tree copies no text. An empty ID
// answers 0 or the hash of no characters, with or without a block of its own.
namespace {

// Taken once when the library loads: the sibling walks of a loading segment compare
// keys by the hundred thousand, and a guarded local would be checked each time.
const int kEmptyBlockHash = Textura::_HashValue(u"", 0);

inline bool MayBeEmptyIDHash(int hash)
{
    return hash == 0 || hash == kEmptyBlockHash;
}

} // namespace

// Equal treats a field without a tag and one with an empty tag ID as the same key, so both must
// give the same hash here, whichever of the two empty-ID hashes the tag reports.
int FieldDefTreeTraits::HashValue(const FieldDef* p)
{
    static const int emptyHash = String(u"").GetHashValue();
    const ITag* tag = p->GetTag_();
    if (!tag)
        return emptyHash;
    const int hash = p->TagIDHash_();
    if (MayBeEmptyIDHash(hash) && tag->GetID().IsEmpty())
        return emptyHash;
    return hash;
}

bool FieldDefTreeTraits::Equal(const FieldDef* a, const FieldDef* b)
{
    const ITag* tagA = a->GetTag_();
    const ITag* tagB = b->GetTag_();
    if (tagA == tagB)
        return true;
    if (tagA && tagB) {
        const int hashA = a->TagIDHash_();
        const int hashB = b->TagIDHash_();
        // Different hashes prove different IDs only when neither can belong to an empty ID: one
        // empty ID may answer 0 and another kEmptyBlockHash, and yet they are equal.
        if (hashA != hashB && !MayBeEmptyIDHash(hashA) && !MayBeEmptyIDHash(hashB))
            return false;
    }
    const String idA = tagA ? tagA->GetID() : String();
    const String idB = tagB ? tagB->GetID() : String();
    return Private::OrdinalCompare(idA, idB) == 0;
}

// ---- construction and identity --------------------------------------------------------------

FieldDef::FieldDef(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}

// Clears the pointers that others hold to this field without owning it: those of its tag, its
// paragraph, its dependents and its index entries. The last three are reached through the side
// block, so a field without one stops early.
FieldDef::~FieldDef()
{
    delete m_pMutex.load(std::memory_order_acquire);
    if (m_pTagImpl)
        m_pTagImpl->RemoveHolder_(this);
    if (!m_pSide)
        return;
    // The paragraph may outlive the field definition (the segment holds it too).
    if (!m_pSide->m_pParagraph.IsNull()) {
        void* object = nullptr;
        // Just the library's own ParagraphDef has the link to clear; another implementation fails
        // the query and is passed over. A successful query adds a reference, which Release gives
        // back.
        if (SUCCEEDED(const_cast<IParagraphDef*>(m_pSide->m_pParagraph.Get())
                          ->QueryInterface(uuidT<ParagraphDef>::uuid(), &object))) {
            ParagraphDef* paragraph = static_cast<ParagraphDef*>(object);
            paragraph->ForgetFieldDef_(this);
            paragraph->Release();
        }
    }
    // A dependent may outlive its master (held elsewhere): it must not keep pointing here.
    for (const Ptr& dependent : m_pSide->m_Dependents) {
        if (dependent->m_pMaster == this)
            dependent->m_pMaster = nullptr;
    }
    // So may an index entry, which its section holds.
    for (const Holdwell::AutoPtr<IndexEntry>& entry : m_pSide->m_IndexEntries)
        entry->FieldGone_(this);
}

Holdwell::ThreadMutex* FieldDef::GetThreadMutex() const
{
    Holdwell::ThreadMutex* mutex = m_pMutex.load(std::memory_order_acquire);
    if (mutex)
        return mutex;
    // Threads that ask at once each make one; the first to enter its own wins.
    auto made = std::make_unique<Holdwell::ThreadMutex>(MTRefObject::IsThreadSafe());
    // If another thread was first, the exchange fails and puts that thread's pointer into mutex,
    // and made deletes the spare one. All callers thus end up with the same mutex, which lasts
    // until the field is destroyed.
    if (m_pMutex.compare_exchange_strong(mutex, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return made.release();
    return mutex;
}

FieldDef::Side& FieldDef::Side_()
{
    return Private::MadeSide(m_pSide);
}

// For reading: a field without a side block answers from an empty one, so asking for a setting
// never gives it a block. Side_ is the counterpart for writing.
const FieldDef::Side& FieldDef::SideOrEmpty_() const
{
    return Private::SideOrEmpty(m_pSide);
}

// Pairs with the operator delete below: memory from NewCarvedObject has to go back through
// DeleteCarvedObject.
void* FieldDef::operator new(std::size_t size)
{
    return Private::NewCarvedObject(size);
}

void FieldDef::operator delete(void* block) noexcept
{
    Private::DeleteCarvedObject(block);
}

FieldDefPtr FieldDef::Create(bool threadSafe)
{
    return FieldDefPtr(new Holdwell::AutoObjectBase<FieldDef>(threadSafe));
}

FieldDefPtr FieldDef::Self()
{
    return FieldDefTreeTraits::MakePtr(this);
}

FieldDefPtrC FieldDef::Self() const
{
    return FieldDefPtrC(FieldDefTreeTraits::MakePtr(const_cast<FieldDef*>(this)));
}

// Outside a tree the tag is simply swapped. A field in a tree is found among its siblings by tag
// ID, so there the swap runs inside ChangeTagID_, which first refuses an ID that a sibling already
// has.
void FieldDef::SetTag(Holdwell::CoPtr<ITag> tag)
{
    const ITag* held = tag.Get();
    const TagImpl* impl = TagImpl::Of(held);
    // Moves the field from the old tag's list of holders to the new one's and refreshes the cached
    // hash, all in one step, since FindChild relies on the hash matching the tag. A tag of another
    // implementation gets no holder entry and leaves the hash 0.
    const auto take = [&] {
        if (m_pTagImpl)
            m_pTagImpl->RemoveHolder_(this);
        m_pTag = std::move(tag);
        m_pTagImpl = impl;
        m_nTagIDHash = impl ? impl->GetIDHash_() : 0;
        if (impl)
            impl->AddHolder_(this);
    };
    if (!GetParent_() && !GetTree()) {
        take();
        return;
    }
    const String id = held ? held->GetID() : String();
    ChangeTagID_({this}, id, take);
}

// Runs change, which gives the fields the tag ID id, while they are out of their trees. All fields
// are checked before the first one leaves, so a clash throws with nothing moved. Fields outside a
// tree, and those that already have the ID, stay where they are. The tree's tables are keyed by
// ID: an ID altered in place would leave entries under the old key.
void FieldDef::ChangeTagID_(const std::vector<FieldDef*>& fields, const LightString& id,
                            const std::function<void()>& change)
{
    std::vector<Private::TreePlaceT<FieldDef>> places;
    for (FieldDef* field : fields) {
        Private::TreePlaceT<FieldDef> place(field->Self());
        String keep;
        if (!place.IsHeld() || Private::OrdinalCompare(field->GetTagIDView_(keep), id) == 0)
            continue;
        // The comparison is by exact text, so Name and NAME can be siblings.
        if (place.SiblingMatches([&id](const FieldDef& sibling) {
                String keepSibling;
                return Private::OrdinalCompare(sibling.GetTagIDView_(keepSibling), id) == 0;
            }))
            Faulter::ThrowException(u"Can't give FieldDef %s the tag ID %s: a sibling has it already",
                                    String(field->GetTagIDView_(keep)).SQuote(), String(id).SQuote());
        places.push_back(std::move(place));
    }
    // ChildRemoved looks a field up by its current tag ID, so all leave before the change and
    // return after it.
    for (const auto& place : places)
        place.Leave();
    const auto putBack = [&places] {
        for (const auto& place : places)
            KELMARDEF_ASSERT(place.Return(), "place.Return()");
    };
    // A change that throws must not leave fields outside the tree, so they return in both cases.
    try {
        change();
    } catch (...) {
        putBack();
        throw;
    }
    putBack();
}

// The view points either into the library's own tag or into keep, so keep has to live as long as
// the view is used. Without a tag the view is empty and keep is untouched.
FieldDef::LightString FieldDef::GetTagIDView_(String& keep) const
{
    if (m_pTagImpl)
        return m_pTagImpl->GetIDRef_();
    if (m_pTag.IsNull())
        return LightString();
    keep = m_pTag->GetID();
    return keep;
}

// A tag has to be set, also for CompareTagID, GetType and the paths built from the ID.
String FieldDef::GetTagID() const
{
    KELMARDEF_ASSERT(!m_pTag.IsNull(), "!m_pTag.IsEmpty()");
    return m_pTag->GetID();
}

int FieldDef::CompareTagID(const LightString& id) const
{
    return m_pTag->CompareID(id);
}

FieldTypeEnum FieldDef::GetType() const
{
    // A document's fields ask for it as they are checked and written: the library's
    // own tag answers without a call through its table.
    return m_pTagImpl ? m_pTagImpl->TagImpl::GetType() : m_pTag->GetType();
}

// A field knows its segment just through its tree. Null means that it is in no tree, or that the
// tree was cut off from its segment by Clear_.
SegmentImpl* FieldDef::SegmentImpl_() const
{
    const FieldDefTree* tree = static_cast<const FieldDefTree*>(GetTree());
    return tree ? tree->GetSegment_() : nullptr;
}

Holdwell::CoPtr<ISegment> FieldDef::GetSegment()
{
    SegmentImpl* segment = SegmentImpl_();
    return segment ? Holdwell::CoPtr<ISegment>(static_cast<ISegment*>(segment), true)
                   : Holdwell::CoPtr<ISegment>();
}

Holdwell::CoPtrC<ISegment> FieldDef::GetSegment() const
{
    return const_cast<FieldDef*>(this)->GetSegment();
}

const ISegment* FieldDef::GetSegment_() const
{
    return SegmentImpl_();
}

Holdwell::CoPtr<IDefinitionSet> FieldDef::GetDefinitionSet()
{
    FIELDDEF_LOCK();
    const Holdwell::CoPtr<ISegment> segment = GetSegment();
    return segment.IsNull() ? Holdwell::CoPtr<IDefinitionSet>() : segment->GetDefinitionSet();
}

Holdwell::CoPtrC<IDefinitionSet> FieldDef::GetDefinitionSet() const
{
    return const_cast<FieldDef*>(this)->GetDefinitionSet();
}

Holdwell::AutoPtr<Actwell::ScriptableObjectBase> FieldDef::GetScriptableObject()
{
    Holdwell::AutoPtr<Actwell::ScriptableObjectBase> object;
    object.Attach(this, true);
    return object;
}

Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> FieldDef::GetScriptableObject() const
{
    return const_cast<FieldDef*>(this)->GetScriptableObject();
}

// ---- display settings ----------------------------------------------------------------------

// The display settings are set while a set is built and read, never changed, once it is
// shared between threads (their setters take no lock either): a read takes no lock, and
// reaches the library's own tags without a virtual call.
DisplayTypeEnum FieldDef::GetDisplayType() const
{
    // A display type set on the field wins over the tag's; dtUndefined means that the tag decides,
    // and is the answer when there is no tag.
    if (m_DisplayType != dtUndefined)
        return m_DisplayType;
    if (m_pTagImpl)
        return m_pTagImpl->TagImpl::GetDisplayType();
    return m_pTag.IsNull() ? m_DisplayType : m_pTag->GetDisplayType();
}

ComboBoxStyleEnum FieldDef::GetComboBoxStyle() const
{
    // Here the tag comes first, unlike the display type: the field's own style counts only while
    // it has no tag.
    if (m_pTagImpl)
        return m_pTagImpl->TagImpl::GetComboBoxStyle();
    return m_pTag.IsNull() ? m_ComboBoxStyle : m_pTag->GetComboBoxStyle();
}

String FieldDef::GetDisplayLabel(unsigned long lcid) const
{
    // The choice is made language by language: a field with a German label of its own still shows
    // the tag's label in English.
    if (const String* own = m_Labels.Find(lcid))
        return *own;
    return m_pTag.IsNull() ? String() : m_pTag->GetDisplayLabel(lcid);
}

void FieldDef::SetDisplayLabel(unsigned long lcid, const String& label)
{
    m_Labels.Set(lcid, label);
}

void FieldDef::SetDisplayLabel(unsigned long lcid, String&& label)
{
    m_Labels.Set(lcid, std::move(label));
}

int FieldDef::GetDisplayLabelCount() const
{
    // The tag's labels count only when the field has none: two own labels and three on the tag
    // give 2, not 5.
    if (!m_Labels.IsEmpty())
        return m_Labels.Count();
    return m_pTag.IsNull() ? 0 : m_pTag->GetDisplayLabelCount();
}

vosk::IteratorT_<LanguageText> FieldDef::GetDisplayLabelsIterator() const
{
    return Private::Snapshot(m_Labels);
}

String FieldDef::GetDisplayHint(unsigned long lcid) const
{
    const String own = SideOrEmpty_().m_Hints.Get(lcid);
    if (!own.IsEmpty() || m_pTag.IsNull())
        return own;
    return m_pTag->GetDisplayHint(lcid);
}

void FieldDef::SetDisplayHint(unsigned long lcid, const String& hint)
{
    // An empty text is passed on to an existing side block, but is no reason to make one for a
    // field that has none.
    if (m_pSide || !hint.IsEmpty())
        Side_().m_Hints.Set(lcid, hint);
}

vosk::IteratorT_<LanguageText> FieldDef::GetDisplayHintsIterator() const
{
    return Private::Snapshot(SideOrEmpty_().m_Hints);
}

String FieldDef::GetEmptyDisplayValue(unsigned long lcid) const
{
    return SideOrEmpty_().m_EmptyDisplayValues.Get(lcid);
}

void FieldDef::SetEmptyDisplayValue(unsigned long lcid, const String& text)
{
    if (m_pSide || !text.IsEmpty())
        Side_().m_EmptyDisplayValues.Set(lcid, text);
}

vosk::IteratorT_<LanguageText> FieldDef::GetEmptyDisplayValuesIterator() const
{
    return Private::Snapshot(SideOrEmpty_().m_EmptyDisplayValues);
}

bool FieldDef::IsRichText() const
{
    const DisplayTypeEnum type = GetDisplayType();
    return type == dtRichEdit || type == dtRichEdit1 || type == dtHyperLink;
}

// ---- editing -------------------------------------------------------------------------------

void FieldDef::SetAllowEditing(AllowEditingTypeEnum value)
{
    // Setting the same value again keeps the group list; a real change drops it. So
    // etGroupsAllowedToEdit set here after etAllow leaves an empty list, and nobody may edit until
    // SetGroupsAllowedToEdit names the groups.
    if (value == m_AllowEditing)
        return;
    m_AllowEditing = value;
    if (m_pSide)
        m_pSide->m_GroupsAllowedToEdit.clear();
}

void FieldDef::SetGroupsAllowedToEdit(const vosk::IteratorT_<String>& groups)
{
    m_AllowEditing = etGroupsAllowedToEdit;
    std::vector<String>& allowed = Side_().m_GroupsAllowedToEdit;
    allowed.clear();
    for (auto it = groups; !it.AtEnd(); it.Next())
        allowed.push_back(it.c_At());
}

bool FieldDef::IsEditingAllowed(const Holdwell::CoPtrC<IUserInfoProvider>& user) const
{
    // An undefined setting asks the tag, which must then exist. For groups, one group in common is
    // enough, compared by exact name, and no user means no. The default covers etForbid and
    // whatever else has no case.
    switch (m_AllowEditing) {
    case etUndefined:
        KELMARDEF_ASSERT(!m_pTag.IsNull(), "!m_pTag.IsEmpty()");
        return m_pTag->IsEditingAllowed(user);
    case etAllow:
        return true;
    case etGroupsAllowedToEdit:
        if (user.IsNull())
            return false;
        for (auto groups = user->GetUserGroups(); !groups.AtEnd(); groups.Next()) {
            const String group = groups.c_At();
            for (const String& allowed : SideOrEmpty_().m_GroupsAllowedToEdit) {
                if (Private::OrdinalCompare(group, allowed) == 0)
                    return true;
            }
        }
        return false;
    default:
        return false;
    }
}

bool FieldDef::IsRequired(const EvalContextBase& context) const
{
    const ConditionExpressions::ExpressionPtr& required = SideOrEmpty_().m_pRequired;
    if (required.IsNull())
        return false;
    bool result = false;
    required->Evaluate(context, result);
    return result;
}

Holdwell::AutoPtrC<ConditionExpressions::Expression>
FieldDef::GetConditionExpression(const LightString& text) const
{
    // Answers from the segment's cache, looked up by the text, and parses on a miss. The raw
    // segment pointer in the lambda is good for the call because pSegment holds a reference.
    FIELDDEF_LOCK();
    const Holdwell::CoPtrC<ISegment> pSegment = GetSegment();
    pSegment->GetID(); // no segment: the null-pointer error
    SegmentImpl* segment = SegmentImpl_();
    ConditionExpressions::ExpressionPtr expression;
    if (segment->FindCachedCondition_(text, expression))
        return expression;
    ConditionExpressions::Parser parser([segment](const String& tagPath) {
        Holdwell::AutoPtr<FieldDef> field;
        return segment->FindFieldDefByPath(tagPath, field, false);
    });
    parser.Run(String(text), expression);
    if (expression.IsNull())
        return expression;
    return segment->CacheCondition_(text, expression);
}

// ---- children ------------------------------------------------------------------------------

bool FieldDef::FindChild(const LightString& tagID, bool ignoreCase, FieldDef*& out) const
{
    // Two indexes serve the search: the tree's list of children and m_ChildrenIC, which maps a
    // folded tag ID to one child. Without regard to case that one child is the answer; an exact
    // search also has to confirm the text.
    out = nullptr;
    if (ignoreCase) {
        const auto& childrenIC = SideOrEmpty_().m_ChildrenIC;
        const FoldedView folded(tagID);
        const auto it = childrenIC.find(folded.View());
        if (it != childrenIC.end())
            out = it->second;
    } else {
        // The child that holds the folded key is nearly always the one; the others
        // are looked at only when its tag ID differs in case.
        // The tag ID is compared where the tag holds it (for a child of the library's
        // own tag with no call and no string to make), and the key folded on the
        // stack (ASCII by its letters).
        const auto hasTagID = [&tagID](const FieldDef* child) {
            if (const TagImpl* tag = child->m_pTagImpl) {
                const String& id = tag->GetIDRef_();
                if (id.Length() != tagID.Length())
                    return false;
                // Unit by unit: a tag ID is a few units, shorter than a call to memcmp.
                const char16_t* a = id.c_str();
                const char16_t* b = tagID.c_str();
                for (int i = 0, n = id.Length(); i < n; ++i)
                    if (a[i] != b[i])
                        return false;
                return true;
            }
            String keep;
            return Private::OrdinalCompare(child->GetTagIDView_(keep), tagID) == 0;
        };
        // A few children of the library's own tag are walked, each told apart by the
        // hash its tag keeps of its ID, without folding the key: siblings never share
        // a tag ID, so the one that has it is the answer wherever it is looked for.
        // A child of another tag sends the search to the folded table.
        constexpr int kWalked = 16;
        const auto& children = GetChildren();
        // At 16 children the list is walked; from 17 on, the folded table is asked at once.
        if (children.GetCount() <= kWalked) {
            // An empty ID's hash differs between a string with and without storage.
            const bool byHash = !tagID.IsEmpty();
            const int hash = byHash ? Textura::_HashValue(tagID.c_str(), tagID.Length()) : 0;
            bool foreign = false;
            for (auto child = children.GetFirst(); child.IsValid(); child.Next()) {
                FieldDef* candidate = child.cref_At().Get();
                if (!candidate->m_pTagImpl) {
                    foreign = true;
                    continue;
                }
                // The hash sorts out candidates cheaply; the text still decides, because different
                // IDs can share a hash.
                if ((!byHash || candidate->m_nTagIDHash == hash) && hasTagID(candidate)) {
                    out = candidate;
                    return true;
                }
            }
            // All children were compared, so the miss is final. After a child of another tag it is
            // not, as that one was skipped.
            if (!foreign)
                return false;
        }
        const auto& childrenIC = SideOrEmpty_().m_ChildrenIC;
        const FoldedView folded(tagID);
        const auto it = childrenIC.find(folded.View());
        // With siblings Name and NAME, the table holds just one of them. A search for the other
        // finds the key, fails the exact test and walks the children. A key that is not in the
        // table means that no child matches, whatever the case of its letters.
        if (it != childrenIC.end() && hasTagID(it->second)) {
            out = it->second;
        } else if (it != childrenIC.end()) {
            for (auto child = GetChildren().GetFirst(); child.IsValid(); child.Next()) {
                if (hasTagID(child.cref_At().Get())) {
                    out = child.cref_At().Get();
                    break;
                }
            }
        }
    }
    return out != nullptr;
}

bool FieldDef::FindChildFieldDef(const LightString& tagID, Ptr& out) const
{
    FieldDef* found = nullptr;
    FindChild(tagID, false, found);
    out = found ? found->Self() : Ptr();
    return found != nullptr;
}

bool FieldDef::FindChildFieldDef(const LightString& tagID, PtrC& out) const
{
    Ptr found;
    const bool result = FindChildFieldDef(tagID, found);
    out = found;
    return result;
}

bool FieldDef::FindChildFieldDefIC(const LightString& tagID, Ptr& out) const
{
    FieldDef* found = nullptr;
    FindChild(tagID, true, found);
    out = found ? found->Self() : Ptr();
    return found != nullptr;
}

bool FieldDef::FindChildFieldDefIC(const LightString& tagID, PtrC& out) const
{
    Ptr found;
    const bool result = FindChildFieldDefIC(tagID, found);
    out = found;
    return result;
}

bool FieldDef::ContainsChildFieldDef(const LightString& tagID) const
{
    FieldDef* found = nullptr;
    return FindChild(tagID, false, found);
}

int FieldDef::GetChildFieldDefsCount() const
{
    FIELDDEF_LOCK();
    return GetChildren().GetCount();
}

vosk::IteratorT_<FieldDefPtr> FieldDef::GetChildFieldDefsIterator() const
{
    // The list is copied under the lock, so the caller can iterate after the lock is gone.
    FIELDDEF_LOCK();
    std::vector<Ptr> children;
    for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next())
        children.push_back(it.cref_At());
    return Private::Snapshot(std::move(children));
}

bool FieldDef::FindFirstChildImageRef(PtrC& out) const
{
    for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next()) {
        if (it.cref_At()->IsImageRef()) {
            out = it.cref_At();
            return true;
        }
    }
    out = PtrC();
    return false;
}

// The emplace does not overwrite, so the first child keeps a folded key that a later sibling
// shares. The key comes from the tag ID at this moment, and ChildRemoved needs the same ID to find
// it again.
void FieldDef::ChildAdded(FieldDef* child)
{
    vosk::Trees::TreeNodeT<FieldDefTreeTraits>::ChildAdded(child);
    Side_().m_ChildrenIC.emplace(FoldedKey(String(TagKey(child).c_str())), child);
}

void FieldDef::ChildRemoved(FieldDef* child)
{
    vosk::Trees::TreeNodeT<FieldDefTreeTraits>::ChildRemoved(child);
    if (!m_pSide)
        return;
    auto& childrenIC = m_pSide->m_ChildrenIC;
    const auto it = childrenIC.find(FoldedKey(String(TagKey(child).c_str())));
    // A child that lost the key to an earlier sibling has no entry to remove.
    if (it == childrenIC.end() || it->second != child)
        return;
    childrenIC.erase(it);
    // Another child whose tag ID differs only in case now holds the key.
    for (auto sibling = GetChildren().GetFirst(); sibling.IsValid(); sibling.Next()) {
        FieldDef* other = sibling.cref_At().Get();
        if (other != child &&
            FoldedKey(String(TagKey(other).c_str())) == FoldedKey(String(TagKey(child).c_str()))) {
            childrenIC.emplace(FoldedKey(String(TagKey(other).c_str())), other);
            break;
        }
    }
}

// ---- master and dependents -----------------------------------------------------------------

FieldDefPtr FieldDef::GetMasterFieldDef()
{
    // The master is a plain pointer and is not kept alive by it; the master's destructor sets it
    // to null.
    return m_pMaster ? m_pMaster->Self() : Ptr();
}

FieldDefPtrC FieldDef::GetMasterFieldDef() const
{
    return m_pMaster ? m_pMaster->Self() : PtrC();
}

// Changes both ends of the link: the plain pointer here and the counted list in the master. Both
// loop checks come before the first change, so a refusal leaves the old link whole. If A is B's
// master, making B the master of A fails because B depends on A.
void FieldDef::SetMasterFieldDef(FieldDef* master)
{
    if (master == m_pMaster)
        return;
    if (master == this)
        Private::ThrowResourceError(Private::IDS_ERR_MASTER_FIELDDEF_RECURSION_1,
                                    "IDS_ERR_MASTER_FIELDDEF_RECURSION_1");
    if (master && master->DependsOn(Self()))
        Private::ThrowResourceError(Private::IDS_ERR_MASTER_FIELDDEF_RECURSION_2,
                                    "IDS_ERR_MASTER_FIELDDEF_RECURSION_2");
    const Ptr keep = Self(); // leaving the old master's list must not end this object
    if (m_pMaster) {
        auto& list = m_pMaster->Side_().m_Dependents;
        const auto it =
            std::find_if(list.begin(), list.end(), [this](const Ptr& p) { return p.Get() == this; });
        if (it != list.end())
            list.erase(it);
    }
    m_pMaster = master;
    if (master)
        master->Side_().m_Dependents.push_back(keep);
}

// Goes through SetMasterFieldDef, so the dependent also leaves any earlier master and loops are
// refused.
void FieldDef::AddDependentFieldDef(Ptr dependent)
{
    dependent->SetMasterFieldDef(this);
}

// A field that has another master, or none, is left as it is.
void FieldDef::RemoveDependentFieldDef(Ptr dependent)
{
    if (!dependent.IsNull() && dependent->m_pMaster == this)
        dependent->SetMasterFieldDef(nullptr);
}

void FieldDef::GetDependentFieldDefs(vosk::InserterT<const Ptr&>& out) const
{
    // The dependents are set while the definitions are read, and most definitions
    // have none: such a definition answers without its lock, which a value change
    // would otherwise take for every field.
    if (!m_pSide || m_pSide->m_Dependents.empty())
        return;
    FIELDDEF_LOCK();
    for (const Ptr& dependent : SideOrEmpty_().m_Dependents)
        out.Add(dependent);
}

vosk::IteratorT_<FieldDefPtr> FieldDef::GetDependentFieldDefsIterator() const
{
    FIELDDEF_LOCK();
    return Items<Ptr>(SideOrEmpty_().m_Dependents);
}

// Walks up the chain of masters, so indirect masters count but the field itself does not. The walk
// ends because SetMasterFieldDef lets no loop arise.
bool FieldDef::DependsOn(const PtrC& other) const
{
    for (const FieldDef* master = m_pMaster; master; master = master->m_pMaster) {
        if (master == other.Get())
            return true;
    }
    return false;
}

// ---- generation rules ----------------------------------------------------------------------

void FieldDef::AddGenerationRule(Holdwell::CoPtr<IGenerationRule> rule)
{
    // The same rule can be added more than once; RemoveGenerationRule takes out one entry at a
    // time.
    Side_().m_GenerationRules.push_back(rule);
    if (SegmentImpl* segment = SegmentImpl_())
        segment->AddGenerationRuleFieldDef_(this);
}

void FieldDef::RemoveGenerationRule(Holdwell::CoPtr<IGenerationRule> rule)
{
    if (!m_pSide)
        return;
    auto& rules = m_pSide->m_GenerationRules;
    const auto it = std::find_if(rules.begin(), rules.end(), [&](const Holdwell::CoPtr<IGenerationRule>& r) {
        return r.Get() == rule.Get();
    });
    if (it == rules.end())
        return;
    rules.erase(it);
    // The segment is told only when the last rule is gone: with two rules, the first removal
    // changes just the list here.
    if (rules.empty()) {
        if (SegmentImpl* segment = SegmentImpl_())
            segment->RemoveGenerationRuleFieldDef_(this);
    }
}

int FieldDef::GetGenerationRuleCount() const
{
    FIELDDEF_LOCK();
    return static_cast<int>(SideOrEmpty_().m_GenerationRules.size());
}

void FieldDef::GetGenerationRules(vosk::InserterT<const Holdwell::CoPtr<IGenerationRule>&>& out)
{
    for (const auto& rule : SideOrEmpty_().m_GenerationRules)
        out.Add(rule);
}

void FieldDef::GetGenerationRules(vosk::InserterT<const Holdwell::CoPtrC<IGenerationRule>&>& out) const
{
    for (const auto& rule : SideOrEmpty_().m_GenerationRules)
        out.Add(Holdwell::CoPtrC<IGenerationRule>(rule));
}

vosk::IteratorT_<Holdwell::CoPtr<IGenerationRule>> FieldDef::GetGenerationRulesIterator() const
{
    return Items<Holdwell::CoPtr<IGenerationRule>>(SideOrEmpty_().m_GenerationRules);
}

// ---- index entries -------------------------------------------------------------------------

void FieldDef::AttachIndexEntry_(Holdwell::AutoPtr<IndexEntry> entry)
{
    const auto& entries = SideOrEmpty_().m_IndexEntries;
    // An entry is attached once; a second call with the same object changes nothing and does not
    // reach the segment.
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const Holdwell::AutoPtr<IndexEntry>& e) { return e.Get() == entry.Get(); }))
        return;
    Side_().m_IndexEntries.push_back(entry);
    if (SegmentImpl* segment = SegmentImpl_())
        segment->EnterIndexEntry_(entry.Get());
}

void FieldDef::DetachIndexEntry_(const IndexEntry* entry)
{
    if (!m_pSide)
        return;
    auto& entries = m_pSide->m_IndexEntries;
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const Holdwell::AutoPtr<IndexEntry>& e) { return e.Get() == entry; });
    if (it == entries.end())
        return;
    // The list may have held the last reference, and the segment is given the plain pointer after
    // the erase.
    const Holdwell::AutoPtr<IndexEntry> keep = *it;
    entries.erase(it);
    if (SegmentImpl* segment = SegmentImpl_())
        segment->LeaveIndexEntry_(entry);
}

bool FieldDef::ContainsIndexEntry(const LightString& sectionID) const
{
    const auto& entries = SideOrEmpty_().m_IndexEntries;
    return std::any_of(entries.begin(), entries.end(), [&](const Holdwell::AutoPtr<IndexEntry>& e) {
        const IndexSectionPtrC section = e->GetIndexSection();
        return !section.IsNull() && section->CompareID(sectionID) == 0;
    });
}

void FieldDef::GetIndexEntries(vosk::InserterT<const Holdwell::AutoPtr<IndexEntry>&>& out)
{
    for (const auto& entry : SideOrEmpty_().m_IndexEntries)
        out.Add(entry);
}

void FieldDef::GetIndexEntries(vosk::InserterT<const Holdwell::AutoPtrC<IndexEntry>&>& out) const
{
    for (const auto& entry : SideOrEmpty_().m_IndexEntries)
        out.Add(Holdwell::AutoPtrC<IndexEntry>(entry));
}

vosk::IteratorT_<Holdwell::AutoPtr<IndexEntry>> FieldDef::GetIndexEntriesIterator() const
{
    return Items<Holdwell::AutoPtr<IndexEntry>>(SideOrEmpty_().m_IndexEntries);
}

void FieldDef::RemoveIndexEntries()
{
    // The entries live on in their sections: pointing back here, they would dangle once
    // this field definition goes.
    if (!m_pSide)
        return;
    // Taken out of the field first, so the calls below work on a list that they can't change and
    // that keeps the entries alive.
    const std::vector<Holdwell::AutoPtr<IndexEntry>> entries = std::move(m_pSide->m_IndexEntries);
    // A moved-from vector need not be empty by the standard, so it is emptied here.
    m_pSide->m_IndexEntries.clear();
    SegmentImpl* segment = SegmentImpl_();
    for (const Holdwell::AutoPtr<IndexEntry>& entry : entries) {
        entry->FieldGone_(this);
        if (segment)
            segment->LeaveIndexEntry_(entry.Get());
    }
}

// ---- list sources --------------------------------------------------------------------------

Holdwell::CoPtr<IListSource> FieldDef::GetListSource(unsigned long lcid)
{
    const auto& sources = SideOrEmpty_().m_ListSources;
    const auto it = sources.find(lcid);
    if (it != sources.end())
        return it->second;
    return m_pTag.IsNull() ? Holdwell::CoPtr<IListSource>() : m_pTag->GetListSource(lcid);
}

Holdwell::CoPtrC<IListSource> FieldDef::GetListSource(unsigned long lcid) const
{
    return const_cast<FieldDef*>(this)->GetListSource(lcid);
}

void FieldDef::SetListSource(unsigned long lcid, const Holdwell::CoPtr<IListSource>& source)
{
    // Null takes the field's own source away, after which GetListSource falls back on the tag.
    if (source.IsNull()) {
        if (m_pSide)
            m_pSide->m_ListSources.erase(lcid);
    } else {
        Side_().m_ListSources[lcid] = source;
    }
}

vosk::IteratorT_<LanguageListSource> FieldDef::GetListSourcesIterator() const
{
    return Pairs(SideOrEmpty_().m_ListSources);
}

// ---- concatenated display ------------------------------------------------------------------

void FieldDef::AddConcatenatedDisplayTagID(const String& tagID)
{
    if (tagID.IsEmpty())
        return;
    // The set is made with the first ID. While there is none, IsChildInConcatenatedDisplay accepts
    // all children, so an empty set must not be made early.
    auto& display = Side_().m_pConcatenatedDisplay;
    if (!display)
        display = std::make_shared<std::set<std::u16string>>();
    display->insert(Textura::ToStdString(tagID));
}

// Splits at semicolons, drops empty parts and adds the IDs to those already held. From A; B ;;C
// come A, B and C: the blank before B is skipped, the one after it trimmed, and the empty part is
// passed over.
void FieldDef::SetConcatenatedDisplayString(const LightString& text)
{
    const char16_t* p = text.c_str();
    const char16_t* end = p + text.Length();
    while (p < end && IsBlank(*p))
        ++p;
    while (p < end) {
        const char16_t* stop = std::find(p, end, u';');
        const std::u16string part = TrimBlanks(std::u16string(p, stop));
        if (!part.empty())
            AddConcatenatedDisplayTagID(String(part.c_str()));
        p = stop < end ? stop + 1 : end;
        while (p < end && IsBlank(*p))
            ++p;
    }
}

String FieldDef::GetConcatenatedDisplayString() const
{
    std::u16string joined;
    if (const auto& display = SideOrEmpty_().m_pConcatenatedDisplay) {
        // The set is ordered by code units, so the result may differ from the text that was set:
        // B;A comes back as A;B.
        for (const std::u16string& id : *display) {
            const std::u16string trimmed = TrimBlanks(id);
            if (trimmed.empty())
                continue;
            if (!joined.empty())
                joined += u';';
            joined += trimmed;
        }
    }
    return String(joined.c_str());
}

bool FieldDef::IsConcatenatedDisplayDefined() const
{
    const auto& display = SideOrEmpty_().m_pConcatenatedDisplay;
    return display && !display->empty();
}

bool FieldDef::IsChildInConcatenatedDisplay(const LightString& tagID) const
{
    // An ID in the set that names no child answers false. Without a set, each child belongs to the
    // display.
    if (!ContainsChildFieldDef(tagID))
        return false;
    const auto& display = SideOrEmpty_().m_pConcatenatedDisplay;
    return !display || display->count(Textura::ToStdString(tagID)) != 0;
}

// ---- names and structure -------------------------------------------------------------------

String FieldDef::GetTagPath() const
{
    // The IDs are joined from the root down: Name under Person gives Person.Name.
    const FieldDef* parent = GetParent_();
    return parent ? parent->GetTagPath() + u"." + GetTagID() : GetTagID();
}

String FieldDef::GetPath() const
{
    // Same as the tag path, with the segment's ID in front at the root: Main/Person.Name for a
    // segment Main. A field in no segment gets the bare tag path.
    if (const FieldDef* parent = GetParent_())
        return parent->GetPath() + u"." + GetTagID();
    const SegmentImpl* segment = SegmentImpl_();
    return segment ? segment->GetID() + u"/" + GetTagID() : GetTagID();
}

int FieldDef::ComparePath(const LightString& path) const
{
    FIELDDEF_LOCK();
    return Private::OrdinalCompare(GetPath(), path);
}

// Takes the lock and then calls the overload above, which takes it again, so the thread that holds
// the mutex must be able to enter it twice.
int FieldDef::ComparePath(const PtrC& other) const
{
    FIELDDEF_LOCK();
    return ComparePath(other->GetPath());
}

// The segment is not part of it, so fields with the same tag path in two segments have the same
// URL.
String FieldDef::GetURL() const
{
    return String(u"kelmar://") + GetTagPath() + u"/";
}

// Each field belongs to the view of all fields, and an empty ID stands for that view; neither
// needs a segment. Other views are looked up in the segment, an unknown one gives false, and the
// test is by tag ID, not by path.
bool FieldDef::BelongsToFormat(const LightString& viewID) const
{
    if (viewID.Length() == 0 || Private::OrdinalCompare(viewID, LightString(View::GetAllFieldsViewID())) == 0)
        return true;
    FIELDDEF_LOCK();
    const Holdwell::CoPtrC<ISegment> segment = GetSegment();
    Holdwell::AutoPtrC<View> view;
    if (!segment->FindView(viewID, view, false))
        return false;
    return view->ContainsFieldDef(GetTagID());
}

// Compares one level: the tag IDs of the two fields and of their direct children, in any order and
// without looking at settings or grandchildren. As siblings never share an ID, equal counts and a
// match for each child of other prove that the sets are equal.
bool FieldDef::ContentIsEqualWith(const PtrC& other) const
{
    if (other.IsNull())
        return false;
    if (other.Get() == this)
        return true;
    if (TagKey(this) != TagKey(other.Get()) || GetChildren().GetCount() != other->GetChildren().GetCount())
        return false;
    for (auto it = other->GetChildren().GetFirst(); it.IsValid(); it.Next()) {
        if (!ContainsChildFieldDef(String(TagKey(it.cref_At().Get()).c_str())))
            return false;
    }
    return true;
}

bool FieldDef::IsReferenceKey() const
{
    const Holdwell::CoPtrC<ISegment> segment = GetSegment();
    Holdwell::AutoPtrC<Reference> reference;
    return segment->FindReference(GetTagPath(), reference);
}

Holdwell::AutoPtr<Reference> FieldDef::GetReference()
{
    Holdwell::AutoPtr<Reference> reference;
    if (!IsReference())
        return reference;
    const Holdwell::CoPtr<ISegment> segment = GetSegment();
    const String path = GetTagPath();
    // The path is tried as the reference's own field first, then as one of its data fields; a
    // reference field that neither finds breaks the assertion below.
    if (!segment->FindReference(path, reference)) {
        KELMARDEF_ASSERT(IsReferenceData(), "IsReferenceData()");
        segment->FindReferenceByFieldTagID(path, reference);
    }
    KELMARDEF_ASSERT(!reference.IsNull(), "!pRef.IsEmpty()");
    return reference;
}

Holdwell::AutoPtrC<Reference> FieldDef::GetReference() const
{
    return const_cast<FieldDef*>(this)->GetReference();
}

// ---- shortcuts -----------------------------------------------------------------------------

void FieldDef::AddShortCut(ShortCutPtr shortCut)
{
    Side_().m_ShortCuts.Add(shortCut);
}

void FieldDef::GetShortCuts(vosk::InserterT<const ShortCutPtr&>& out) const
{
    for (auto it = SideOrEmpty_().m_ShortCuts.GetFirst(); !it.AtEnd(); it.Next())
        out.Add(it.cref_At());
}

vosk::IteratorT_<ShortCutPtr> FieldDef::GetShortCutsIterator() const
{
    std::vector<ShortCutPtr> items;
    for (auto it = SideOrEmpty_().m_ShortCuts.GetFirst(); !it.AtEnd(); it.Next())
        items.push_back(it.cref_At());
    return Private::Snapshot(std::move(items));
}

int FieldDef::GetShortCutCount() const
{
    FIELDDEF_LOCK();
    return SideOrEmpty_().m_ShortCuts.GetCount();
}

// ---- scripts -------------------------------------------------------------------------------

String FieldDef::GetFunctionName(const String& event) const
{
    const SegmentImpl* segment = SegmentImpl_();
    KELMARDEF_ASSERT(segment != nullptr, "!pSegment.IsEmpty()");
    // For the event OnExit, the tag Name in the segment Main gives Main_Name_OnExit.
    return segment->GetID() + u"_" + GetTagID() + u"_" + event;
}

String FieldDef::GetScriptRootPath(const String& groupId) const
{
    // No group and the group Everyone share one folder; the comparison is exact, so everyone in
    // lower case counts as a group of its own.
    if (groupId.IsEmpty() || Private::OrdinalCompare(groupId, LightString(u"Everyone")) == 0)
        return String(u"/Scripts/Fields/");
    return String(u"/Scripts/Groups/") + groupId + u"/Fields/";
}

String FieldDef::GetScriptPath(const String& groupId) const
{
    const SegmentImpl* segment = SegmentImpl_();
    KELMARDEF_ASSERT(segment != nullptr, "!pSegment.IsEmpty()");
    // For the group Editors, the field Name in Main gives
    // /Scripts/Groups/Editors/Fields/Main/Name.
    return GetScriptRootPath(groupId) + segment->GetID() + u"/" + GetTagID();
}

Actwell::ScriptStoragePtr FieldDef::GetScriptStorage() const
{
    // Without a segment the answer is null, whereas the names and paths above require one.
    const SegmentImpl* segment = SegmentImpl_();
    if (!segment)
        return Actwell::ScriptStoragePtr();
    return segment->GetScriptableObject()->GetScriptStorage();
}

void FieldDef::SetScriptEvents()
{
    // Emptied first, so that a second call does not list the events twice.
    EmptyScriptCollection();
    for (const char16_t* event :
         {u"OnEnter", u"OnExit", u"OnClick", u"OnDblClick", u"OnInitialize", u"OnValueChange", u"Public"})
        AddEventName(event);
}

// ---- the tree ------------------------------------------------------------------------------

FieldDefTree::FieldDefTree(SegmentImpl* segment, bool threadSafe)
    : Loomer::MTRefObject(threadSafe), m_pSegment(segment)
{}

FieldDefTree::~FieldDefTree()
{
    Clear_();
}

void FieldDefTree::Clear_()
{
    // The segment is going away with its tables: the leaving field definitions do not
    // update them, and the tree's hooks have nothing left to do.
    m_pSegment = nullptr;
    ReleaseRootsQuietly_();
}

// This hook and the three below do the tree's own work first and then inform the segment, so the
// segment sees the tree already changed. After Clear_ they inform nobody.
void FieldDefTree::Added(FieldDef* node)
{
    TreeT::Added(node);
    if (m_pSegment)
        m_pSegment->FieldDefEntered_(node);
}

void FieldDefTree::Removed(FieldDef* node)
{
    TreeT::Removed(node);
    if (m_pSegment)
        m_pSegment->FieldDefLeft_(node);
}

void FieldDefTree::RootAdded(FieldDef* node)
{
    TreeT::RootAdded(node);
    if (m_pSegment)
        m_pSegment->RootFieldDefEntered_(node);
}

void FieldDefTree::RootRemoved(FieldDef* node)
{
    TreeT::RootRemoved(node);
    if (m_pSegment)
        m_pSegment->RootFieldDefLeft_(node);
}

} // namespace KelmarDef

namespace KelmarDef {

Holdwell::CoPtrC<IParagraphDef> FieldDef::GetParagraphDef() const
{
    return SideOrEmpty_().m_pParagraph;
}

// Only a field shown as dtRichEdit1 can have a paragraph. If neither the field nor its tag names a
// display type, dtRichEdit1 is set on the field; any other type raises the error. Both steps also
// run for a null paragraph.
void FieldDef::SetParagraphDef(Holdwell::CoPtrC<IParagraphDef> paragraph)
{
    if (GetDisplayType() == dtUndefined)
        m_DisplayType = dtRichEdit1;
    const DisplayTypeEnum type = GetDisplayType();
    if (type != dtRichEdit1)
        Private::ThrowResourceError(Private::IDS_ERR_CAN_NOT_SET_PARAGRAPH, "IDS_ERR_CAN_NOT_SET_PARAGRAPH",
                                    GetTagID(), String(DisplayTypeXMLText(type)));
    if (m_pSide || !paragraph.IsNull())
        Side_().m_pParagraph = paragraph;
}

void FieldDef::WriteXML(Markwell::XMLWriteStream& stream) const
{
    KELMARDEF_ASSERT(!m_pTag.IsNull(), "!m_pTag.IsEmpty()");
    const Side& side = SideOrEmpty_();
    stream.BeginWriteElement(u"kx:FieldDef", false);
    stream.WriteAttribute(u"Tag", m_pTag->GetID());
    // Allow gives true, forbid false; an undefined setting leaves the attribute out.
    if (m_AllowEditing == etAllow || m_AllowEditing == etForbid) {
        stream.WriteAttribute(u"AllowEditing", m_AllowEditing == etAllow);
    } else if (m_AllowEditing == etGroupsAllowedToEdit) {
        // A sorted copy, so the text does not depend on the order in which the groups were given:
        // B and then A gives GROUPS(A,B).
        std::vector<String> groups = side.m_GroupsAllowedToEdit;
        std::sort(groups.begin(), groups.end(), [](const String& a, const String& b) {
            return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length()) < 0;
        });
        String text(u"GROUPS(");
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (i > 0)
                text += u",";
            text += groups[i];
        }
        text += u")";
        stream.WriteAttribute(u"AllowEditing", text);
    }
    if (m_bConcatenateValues)
        stream.WriteAttribute(u"ConcatenateValues", true);
    if (IsConcatenatedDisplayDefined())
        stream.WriteAttribute(u"ConcatenatedDisplay", GetConcatenatedDisplayString());
    if (!m_bRootSqlDest)
        stream.WriteAttribute(u"RootSqlDest", false);
    // The master is written by tag ID alone, without its path.
    if (m_pMaster)
        stream.WriteAttribute(u"DependsOn", m_pMaster->GetTagID());
    // dtRichEdit1 is left out for a paragraph, because SetParagraphDef sets it when no type is
    // given.
    if (m_DisplayType != dtUndefined && m_DisplayType != dtReference &&
        !(m_DisplayType == dtRichEdit1 && IsParagraph()))
        stream.WriteAttribute(u"DisplayType", DisplayTypeXMLText(m_DisplayType));
    if (m_nMaxOccurs != -1)
        stream.WriteAttribute(u"MaxOccurs", m_nMaxOccurs);
    if (m_bSensitive)
        stream.WriteAttribute(u"Sensitive", true);
    if (!side.m_pRequired.IsNull())
        stream.WriteAttribute(u"Required", side.m_pRequired->GetDbgString());
    if (m_bRepeated && !IsGroup())
        stream.WriteAttribute(u"Repeated", true);
    if (m_bNotifyOnChange)
        stream.WriteAttribute(u"NotifyOnChange", true);
    // What the reader reads and the element would otherwise lose.
    if (m_ComboBoxStyle != stDropDownList)
        stream.WriteAttribute(u"ComboBoxStyle", ComboBoxStyleXMLText(m_ComboBoxStyle));
    if (m_bSqlDestIgnoreParent)
        stream.WriteAttribute(u"SqlDestIgnoreParent", true);
    stream.WriteAttributeIfNotEmpty(u"ImageData", side.m_ImageData);

    // Labels, hints and empty-display texts share one layout, so the loop needs just the element
    // name and the store. The stores are the field's own; texts that come from the tag are not
    // written.
    const std::pair<const char16_t*, const LanguageTexts*> texts[] = {
        {u"kx:DisplayLabel", &m_Labels},
        {u"kx:DisplayHint", &side.m_Hints},
        {u"kx:EmptyDisplay", &side.m_EmptyDisplayValues}};
    for (const auto& [element, store] : texts) {
        for (const auto& [lcid, text] : *store) {
            stream.BeginWriteElement(element, false);
            stream.WriteAttributeHex(u"Language", static_cast<int>(lcid));
            stream.WriteAttribute(u"Value", text);
            stream.EndWriteElement(element);
        }
    }
    if (!side.m_SqlDests.empty()) {
        // Sorted in a copy of the pointers, by content, so the output does not depend on the order
        // of adding.
        std::vector<Holdwell::AutoPtr<SqlDest>> dests = side.m_SqlDests;
        std::sort(dests.begin(), dests.end(),
                  [](const auto& a, const auto& b) { return SqlDest::CompareByContent::Compare(a, b) < 0; });
        // Needed for the tables: a field with SQL destinations can be written only inside a
        // segment that knows each table by name.
        const Holdwell::CoPtrC<ISegment> segment = GetSegment();
        for (const auto& dest : dests) {
            Holdwell::AutoPtrC<SqlDestTable> pSqlDestTable;
            segment->FindSqlDestTable(dest->GetTableName(), pSqlDestTable);
            KELMARDEF_ASSERT(!pSqlDestTable.IsNull(), "!pSqlDestTable.IsEmpty()");
            dest->WriteXML(stream, pSqlDestTable);
        }
    }
    for (const auto& entry : side.m_ListSources)
        entry.second->WriteXML(stream);
    for (auto it = side.m_ShortCuts.GetFirst(); !it.AtEnd(); it.Next()) {
        stream.BeginWriteElement(u"kx:ShortCut", false);
        stream.WriteAttribute(u"ShortCut", it.cref_At()->GetShortCutAsString());
        stream.WriteAttribute(u"Value", it.cref_At()->GetValue());
        stream.EndWriteElement(u"kx:ShortCut");
    }
    WriteIndexEntries(side.m_IndexEntries, stream);
    if (!side.m_GenerationRules.empty()) {
        stream.BeginWriteElement(u"kx:GenerationRules", false);
        for (const auto& rule : side.m_GenerationRules)
            rule->WriteXML(stream);
        stream.EndWriteElement(u"kx:GenerationRules");
    }
    // Children are written inside their parent's element, so the nesting of the XML is the tree.
    for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next())
        it.cref_At()->WriteXML(stream);
    stream.EndWriteElement(u"kx:FieldDef");
}

void FieldDefTree::WriteXML(Markwell::XMLWriteStream& stream) const
{
    // An empty tree writes no element at all, not an empty one.
    if (GetRoots().IsEmpty())
        return;
    stream.BeginWriteElement(u"kx:FieldDefs", false);
    for (auto it = GetRoots().GetFirst(); it.IsValid(); it.Next())
        it.cref_At()->WriteXML(stream);
    stream.EndWriteElement(u"kx:FieldDefs");
}

} // namespace KelmarDef
