/*
 * Keeps a set of definitions in tables keyed by ID and answers look-ups in them. Documents,
 * segments, blocks, indexes, enum types and delimiter rules are keyed by the folded ID, so case
 * does not matter; tags can be found both exactly and by folded ID. New tags wait in a queue that
 * holds their references and enter the main tag table when a removal or an iterator needs it.
 * Files are read and written through two registered functions. Look-ups call one another with the
 * set's lock held, so the lock must admit the same thread again.
 */
#include "KelmarDef_DefinitionSetImpl.h"

#include "KelmarDef_DocumentDefImpl.h"
#include "KelmarDef_SegmentImpl.h"
#include "support/KelmarDef_Ordinal.h"
#include "support/KelmarDef_Resources.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_ChangeStamp.h>

#include <Holdwell_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Streams_MemTypedStreams.h>
#include <Textura_Functions.h>
#include <markwell_xmlwritestream.h>

#include <platform/chartype.h>
#include <platform/typename.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "kelmardef_definitionsetimpl";

// Holds the set's lock to the end of the enclosing block. As a macro it passes the line of the
// method that uses it; a helper function would report its own line each time.
#define KELMARDEF_SET_LOCK() const Loomtrace::DbgMTLock<DefinitionSetImpl> lock_(this, kFile, __LINE__)

// Both stay null until RegisterDefinitionFileFormat is called, and ReadFromURL and
// WriteToXMLStream throw while theirs is null.
std::atomic<DefinitionSetReadFn> g_Read{nullptr};
std::atomic<DefinitionSetWriteFn> g_Write{nullptr};

template <class Map, class Key, class P>
bool Lookup(const Map& map, const Key& key, P& out)
{
    const auto it = map.find(key);
    if (it == map.end()) {
        // A miss empties the result, so a caller who reuses a variable does not mistake an earlier
        // hit for this one.
        out = P();
        return false;
    }
    out = it->second;
    return true;
}

template <class Map, class T>
void EraseObject(Map& map, const T* object)
{
    // Compares objects instead of computing the key, so the entry is found even if the object's ID
    // no longer matches the key it was filed under. The price is a walk through the table. It
    // returns right after the erase, which has made the iterator invalid.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second.Get() == object) {
            map.erase(it);
            return;
        }
    }
}

// Segments that point back to a set which no longer holds them forget it.
void ReleaseSegments(std::unordered_map<std::u16string, Holdwell::CoPtr<ISegment>>& segments,
                     const IDefinitionSet* set)
{
    // The references are moved aside and the table is emptied first, so that by the time a segment
    // is told to forget the set, the set no longer lists it. The copies also keep the segments
    // alive through the second loop.
    std::vector<Holdwell::CoPtr<ISegment>> held;
    for (const auto& entry : segments)
        held.push_back(entry.second);
    segments.clear();
    for (const auto& segment : held) {
        void* impl = nullptr;
        if (segment->QueryInterface(uuidT<SegmentImpl>::uuid(), &impl) == S_OK && impl) {
            // Takes over the reference that the successful QueryInterface handed out, so no
            // separate Release is needed.
            const Holdwell::CoPtr<SegmentImpl> owned(static_cast<SegmentImpl*>(impl));
            owned->ForgetDefinitionSet_(set);
        }
    }
}

// Document definitions that outlive the set forget it.
void ReleaseDocumentDefs(std::unordered_map<std::u16string, Holdwell::CoPtr<IDocumentDef>>& documentDefs,
                         const IDefinitionSet* set)
{
    std::vector<Holdwell::CoPtr<IDocumentDef>> held;
    for (const auto& entry : documentDefs)
        held.push_back(entry.second);
    documentDefs.clear();
    for (const auto& documentDef : held) {
        void* impl = nullptr;
        if (documentDef->QueryInterface(uuidT<DocumentDefImpl>::uuid(), &impl) == S_OK && impl) {
            const Holdwell::CoPtr<DocumentDefImpl> owned(static_cast<DocumentDefImpl*>(impl));
            owned->ForgetDefinitionSet_(set);
        }
    }
}

// Copies the table's values into a vector of their own, so the iterator stays usable after the
// caller's lock is gone and the table has changed. The element type may be the read-only form of
// the stored pointer.
template <class T, class Map>
vosk::IteratorT_<T> Values(const Map& map)
{
    std::vector<T> items;
    items.reserve(map.size());
    for (const auto& entry : map)
        items.push_back(T(entry.second));
    return Private::Snapshot(std::move(items));
}

// Four units that are all ASCII, folded at once in one word; false, writing nothing,
// when one is not. A unit below 0x80 plus 0x80 - 'A' reaches 0x80 from 'A' on, and plus
// 0x80 - ('Z' + 1) from past 'Z' on, without a carry into the next unit.
bool FoldAsciiQuad(const char16_t* from, char16_t* to)
{
    std::uint64_t units;
    // Copied through memcpy because the text need not be aligned for a 64-bit read.
    std::memcpy(&units, from, sizeof units);
    if (units & 0xff80'ff80'ff80'ff80u)
        return false;
    const std::uint64_t fromA = units + 0x003f'003f'003f'003fu;
    const std::uint64_t pastZ = units + 0x0025'0025'0025'0025u;
    // Traced for one unit: 'A' is 0x41, plus 0x3f gives 0x80, and plus 0x25 gives 0x66, so bit
    // 0x80 is set only in the first sum; shifted right by 2 it becomes 0x20, and 0x41 + 0x20 is
    // 'a'. For '[' (0x5b) the second sum also reaches 0x80, which cancels the bit and leaves the
    // unit as it is.
    units += ((fromA & ~pastZ) & 0x0080'0080'0080'0080u) >> 2; // 'a' - 'A' for each capital
    std::memcpy(to, &units, sizeof units);
    return true;
}

} // namespace

// Makes the owned key that the case-insensitive tables store. FoldedView must give the same units
// for the same text, since tags entered with a key from here are looked up through that class.
std::u16string FoldedKey(const Textura::LightStringT<char16_t>& text)
{
    std::u16string key(text.c_str(), static_cast<std::size_t>(text.Length()));
    platform::FoldCaseInPlace(key.data(), key.size());
    return key;
}

// Keeps the text as it is, for tables in which case matters.
std::u16string ExactKey(const Textura::LightStringT<char16_t>& text)
{
    return Textura::ToStdString(text);
}

FoldedView::FoldedView(const Textura::LightStringT<char16_t>& text)
{
    const std::size_t n = static_cast<std::size_t>(text.Length());
    char16_t* target = m_Inline;
    // Text up to kInline units is folded in the object's own buffer, and only longer text costs an
    // allocation.
    if (n > kInline) {
        m_pLong.reset(new char16_t[n]);
        target = m_pLong.get();
    }
    // IDs are mostly ASCII, which folds by its letters A-Z alone: the rest of a text
    // with another character goes through the full folding.
    const char16_t* const from = text.c_str();
    std::size_t i = 0;
    if (n >= 4) {
        // Stops either because fewer than four units are left or because a quad holds a unit
        // outside ASCII. The test after the loop tells these two apart.
        while (i + 4 <= n && FoldAsciiQuad(from + i, target + i))
            i += 4;
        // The last units as the last quad, which overlaps units folded already.
        if (i < n && i + 4 > n && FoldAsciiQuad(from + n - 4, target + n - 4))
            i = n;
    }
    // Handles texts shorter than four units and the ASCII part in front of another character. The
    // unsigned difference makes one comparison do for both ends of the range: a unit below 'A'
    // wraps to a huge number and fails the test.
    for (; i < n && from[i] < 0x80; ++i)
        target[i] = static_cast<char16_t>(
            static_cast<unsigned>(from[i] - u'A') < 26u ? from[i] + (u'a' - u'A') : from[i]);
    // Everything from the first unit outside ASCII on is copied and folded in full, including
    // ASCII letters that follow it.
    if (i < n) {
        std::copy_n(from + i, n - i, target + i);
        platform::FoldCaseInPlace(target + i, n - i);
    }
    // The view points into this object's own storage, inline or allocated, so it must not be used
    // after the object has ended.
    m_View = std::u16string_view(target, n);
}

void RegisterDefinitionFileFormat(DefinitionSetReadFn read, DefinitionSetWriteFn write)
{
    // Reader and writer register from their own units: a null keeps the other's.
    if (read)
        g_Read = read;
    if (write)
        g_Write = write;
}

// The local pointer owns the new object while the interface pointer takes a reference of its own,
// so the set survives when the local one goes.
DefinitionSetPtr CreateDefinitionSet(bool threadSafe)
{
    const Holdwell::CoPtr<DefinitionSetImpl> set(new Holdwell::UnknownImplT<DefinitionSetImpl>(threadSafe));
    return DefinitionSetPtr(static_cast<IDefinitionSet*>(set.Get()), true);
}

// The throwing form of the look-up: a missing ID raises a resource error that quotes the ID, so
// the result needs no test for null. The set itself must not be null, as it is used without a
// check. GetFieldDef and GetSegment below work the same way.
Holdwell::CoPtrC<IDocumentDef> GetDocumentDef(DefinitionSetPtrC set,
                                              const Textura::LightStringT<char16_t>& id)
{
    Holdwell::CoPtrC<IDocumentDef> found;
    if (!set->FindDocumentDef(id, found))
        Private::ThrowResourceError(Private::IDS_CANNOT_FIND_DOC_DEF, "IDS_CANNOT_FIND_DOC_DEF",
                                    Textura::StringT<char16_t>(id).SQuote());
    return found;
}

Holdwell::AutoPtrC<FieldDef> GetFieldDef(DefinitionSetPtrC set, const Textura::LightStringT<char16_t>& path)
{
    Holdwell::AutoPtrC<FieldDef> found;
    if (!set->FindFieldDef(Textura::StringT<char16_t>(path), found))
        Private::ThrowResourceError(Private::IDS_CANNOT_FIND_FIELD_DEF, "IDS_CANNOT_FIND_FIELD_DEF",
                                    Textura::StringT<char16_t>(path).SQuote());
    return found;
}

Holdwell::CoPtrC<ISegment> GetSegment(DefinitionSetPtrC set, const Textura::LightStringT<char16_t>& id)
{
    Holdwell::CoPtrC<ISegment> found;
    if (!set->FindSegment(id, found))
        Private::ThrowResourceError(Private::IDS_CANNOT_FIND_SEGMENT, "IDS_CANNOT_FIND_SEGMENT",
                                    Textura::StringT<char16_t>(id).SQuote());
    return found;
}

// ---- construction ----------------------------------------------------------------------

DefinitionSetImpl::DefinitionSetImpl(bool threadSafe)
    : m_Mutex(threadSafe), m_Broadcaster(GetUnknown_()), m_pUpdatable(vosk::CreateUpdatable(GetUnknown_())),
      m_nLanguage(LCID_KELMAR_DEFAULT)
{}

DefinitionSetImpl::~DefinitionSetImpl()
{
    // Unlike Clear, destruction announces nothing to the index definitions; but one
    // held elsewhere must not keep pointing here.
    m_BTextCodeKeys.clear();
    m_BTextCodes.clear();
    m_pScriptStorage = Holdwell::AutoPtr<Actwell::ScriptStorage>();
    m_EnumTypes.clear();
    for (const auto& entry : m_IndexDefs)
        entry.second->ForgetDefinitionSet_(this);
    m_IndexDefs.clear();
    m_DelimiterRules.clear();
    ReleaseDocumentDefs(m_DocumentDefs, this);
    m_BlockDefs.clear();
    ReleaseSegments(m_Segments, this);
    // The tables go with the set: their slots are given back, not cleared for a refill.
    m_TagsIC.Release();
    // The index holds plain pointers whose references lie in m_Tags and m_QueuedTags. It goes
    // before those two, so it does not name tags that have ended.
    m_TagIndex.Release();
    m_Tags.clear();
    m_QueuedTags.clear();
}

// Null gives null, but a set of another class throws instead of giving null. The result carries no
// reference of its own and is valid only while the caller holds the set.
DefinitionSetImpl* DefinitionSetImpl::From(IDefinitionSet* set)
{
    if (!set)
        return nullptr;
    void* impl = nullptr;
    if (set->QueryInterface(uuidT<DefinitionSetImpl>::uuid(), &impl) != S_OK || !impl)
        Holdwell::ThrowError_InvalidCast_(platform::TypeName<IDefinitionSet>().c_str(),
                                          platform::TypeName<DefinitionSetImpl>().c_str());
    DefinitionSetImpl* result = static_cast<DefinitionSetImpl*>(impl);
    result->Release(); // the caller holds the set already
    return result;
}

const DefinitionSetImpl* DefinitionSetImpl::From(const IDefinitionSet* set)
{
    return From(const_cast<IDefinitionSet*>(set));
}

HRESULT DefinitionSetImpl::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDefinitionSet>(iid, this, object))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<DefinitionSetImpl>::uuid())) {
        AddRef();
        *object = this;
        return S_OK;
    }
    // The updatable and broadcasting parts are objects of their own, built on the set's unknown,
    // and are asked only after the set's own interfaces.
    if (m_pUpdatable->QueryInterface_(iid, object) == S_OK ||
        m_Broadcaster.QueryInterface_(iid, object) == S_OK)
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// Goes through the set's own QueryInterface and not straight to m_pUpdatable, so that the pointer
// it returns carries a counted reference. NotifyChanged relies on this while an update closes.
Holdwell::CoPtr<vosk::IUpdatable> DefinitionSetImpl::Updatable()
{
    void* answer = nullptr;
    if (QueryInterface(uuidT<vosk::IUpdatable>::uuid(), &answer) != S_OK || !answer)
        Holdwell::ThrowError_InvalidCast_(platform::TypeName<DefinitionSetImpl>().c_str(),
                                          platform::TypeName<vosk::IUpdatable>().c_str());
    return Holdwell::CoPtr<vosk::IUpdatable>(static_cast<vosk::IUpdatable*>(answer));
}

void DefinitionSetImpl::NotifyChanged()
{
    // Within an open update (a file being read) a change is only noted: no hook runs
    // that could let the set go, so it is noted without a count of the set's.
    if (m_pUpdatable->IsUpdating()) {
        m_pUpdatable->Changed();
        return;
    }
    // Outside an update the change gets a begin and end pair of its own. The local pointer keeps
    // its reference until EndUpdate has returned.
    const Holdwell::CoPtr<vosk::IUpdatable> updatable = Updatable();
    updatable->BeginUpdate();
    updatable->Changed();
    updatable->EndUpdate();
}

// ---- additions ---------------------------------------------------------------------

void DefinitionSetImpl::AddDelimiterRule(Holdwell::AutoPtr<DelimiterRule> rule)
{
    KELMARDEF_SET_LOCK();
    // emplace keeps what is there: if a rule "ABC" is held, a later "abc" folds to the same key
    // and is dropped. The change is announced in both cases.
    m_DelimiterRules.emplace(FoldedKey(rule->GetID()), rule);
    NotifyChanged();
}

void DefinitionSetImpl::AttachIndexDef(Holdwell::AutoPtr<IndexDef> indexDef)
{
    KELMARDEF_SET_LOCK();
    // Writes no table itself: the definition is only told its set, and the entry in m_IndexDefs is
    // made by InsertIndexDef_.
    indexDef->SetDefinitionSet(this);
}

void DefinitionSetImpl::AttachSegment(Holdwell::CoPtr<ISegment> segment)
{
    KELMARDEF_SET_LOCK();
    segment->SetDefinitionSet(this);
}

void DefinitionSetImpl::AddTag(Holdwell::CoPtr<ITag> tag)
{
    KELMARDEF_SET_LOCK();
    const String id = tag->GetID();
    // Only a tag with a new exact ID is queued, so the queue and m_Tags together hold one tag for
    // each exact ID.
    if (m_TagIndex.Insert(KeyView(id), tag.Get()))
        QueueTag_(id, tag);
    const std::u16string folded = FoldedKey(id);
    // One folded entry stands for all spellings. After adding "Abc" and then "ABC" the exact index
    // has two entries, while the folded one names the "Abc" tag with a count of 2.
    FoldedTags& entry = m_TagsIC.Entry(folded, TextTableT<FoldedTags>::Hash(folded));
    if (entry.first.IsNull())
        entry.first = tag;
    ++entry.count;
    NotifyChanged();
}

// Computes both keys and their hashes once, without the set's lock. The exact key is a view of the
// caller's text, which must therefore outlive this object. The hash initialisers read m_Exact and
// m_Folded, so those two must be declared before their hashes.
DefinitionSetImpl::TagKeys_::TagKeys_(const LightString& id)
    : m_Exact(KeyView(id)), m_nExactHash(TextTableT<ITag*>::Hash(m_Exact)), m_Folded(id),
      m_nFoldedHash(TextTableT<FoldedTags>::Hash(m_Folded.View()))
{}

// Does the work of AddTag with keys prepared beforehand. The keys must have been made from this
// same ID, since nothing here compares them.
void DefinitionSetImpl::AddTag_(const TagKeys_& keys, const String& id, const Holdwell::CoPtr<ITag>& tag)
{
    KELMARDEF_SET_LOCK();
    if (m_TagIndex.Insert(keys.m_Exact, keys.m_nExactHash, tag.Get()))
        QueueTag_(id, tag);
    FoldedTags& entry = m_TagsIC.Entry(keys.m_Folded.View(), keys.m_nFoldedHash);
    if (entry.first.IsNull())
        entry.first = tag;
    ++entry.count;
    NotifyChanged();
}

// Enters the tag only if no tag has its ID, even ignoring case. Otherwise it returns the tag
// found, without a reference of its own, and `exact` tells which kind of match it was. With "Abc"
// held, "ABC" misses the exact index, meets the folded entry and returns the "Abc" tag with
// `exact` false. A null result means the tag was entered and that `id` and `tag` have been moved
// from; on a match both are untouched.
ITag* DefinitionSetImpl::AddTagUnlessNamesake_(const TagKeys_& keys, String& id, Holdwell::CoPtr<ITag>& tag,
                                               bool& exact)
{
    KELMARDEF_SET_LOCK();
    // Each table is probed once: the place a key was not found at is where it enters.
    const auto exactPlace = m_TagIndex.Locate(keys.m_Exact, keys.m_nExactHash);
    if (ITag* const* found = exactPlace.Find(0)) {
        exact = true;
        return *found;
    }
    exact = false;
    const std::u16string_view folded = keys.m_Folded.View();
    const auto foldedPlace = m_TagsIC.Locate(folded, keys.m_nFoldedHash);
    if (const FoldedTags* found = foldedPlace.Find(0))
        return found->first.Get();
    // Taken now because `tag` is empty once the queue has it, and both tables still need the
    // address.
    ITag* const entered = tag.Get();
    m_TagIndex.FillEverywhere(exactPlace, keys.m_Exact, keys.m_nExactHash, entered);
    // The queue takes the caller's references (the ID's units stay where the keys
    // view them) before the folded entry is made: the tag that the index names is held
    // whatever fails after.
    QueueTag_(std::move(id), std::move(tag));
    m_TagsIC.FillEverywhere(foldedPlace, folded, keys.m_nFoldedHash,
                            FoldedTags{Holdwell::CoPtr<ITag>(entered, true), 1});
    NotifyChanged();
    return nullptr;
}

void DefinitionSetImpl::QueueTag_(String id, Holdwell::CoPtr<ITag> tag)
{
    m_QueuedTags.push_back(QueuedTag{std::move(id), std::move(tag)});
    // Stored after the entry is in the queue. The release pairs with the acquire in OrderTags_, so
    // a thread that sees the flag also sees the entry.
    m_bTagsQueued.store(true, std::memory_order_release);
}

// Moves the queued tags into m_Tags. It is const because read-only iteration needs it too; code
// that walks or searches m_Tags must call it first, or it misses the tags still waiting.
void DefinitionSetImpl::OrderTags_() const
{
    if (!m_bTagsQueued.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> order(m_TagOrderMutex);
    // Tested again under the mutex, as another thread may have emptied the queue while this one
    // waited. The mutex already orders the memory, so a relaxed load is enough.
    if (!m_bTagsQueued.load(std::memory_order_relaxed))
        return;
    for (QueuedTag& queued : m_QueuedTags)
        m_Tags.emplace(std::u16string(KeyView(queued.id)), std::move(queued.tag));
    m_QueuedTags.clear();
    m_bTagsQueued.store(false, std::memory_order_release);
}

void DefinitionSetImpl::ClearTagOrder_()
{
    // Counted before anything is cleared, because the queued tags would have been in the table too
    // and must count towards its size.
    const std::size_t held = m_Tags.size() + m_QueuedTags.size();
    m_Tags.clear();
    // The table keeps the buckets it grew to, as if the queued tags had entered: it
    // grows as a standard table does while keys enter one by one (from the first prime
    // past 11 to the next of its primes past twice the count, whenever the keys
    // outnumber the buckets), which depends on the number of keys alone. Empty, it
    // takes each of those bucket counts as asked for.
    if (held > 0 && m_Tags.bucket_count() <= 1)
        m_Tags.rehash(12);
    // With 100 tags and a fresh table the sizes go 13, 29, 59, 127, each the next prime past twice
    // the one before, and the loop stops at 127 because 100 no longer exceeds it.
    while (held > m_Tags.bucket_count())
        m_Tags.rehash(2 * m_Tags.bucket_count());
    // The queued tags leave after the queue is empty (one that ends does not find it
    // half cleared); the queue keeps its room for the next fill.
    std::vector<QueuedTag> leaving;
    leaving.swap(m_QueuedTags);
    // Reset before the tags are released, so that a tag queued while they end sets the flag again
    // and is not lost by a later reset.
    m_bTagsQueued.store(false, std::memory_order_release);
    leaving.clear();
    // If the release led to new entries in the queue, they are kept and the old room is given up
    // instead.
    if (m_QueuedTags.empty())
        m_QueuedTags.swap(leaving);
}

void DefinitionSetImpl::AddEnumTypeDef(Holdwell::AutoPtr<EnumTypeDef> type)
{
    KELMARDEF_SET_LOCK();
    m_EnumTypes.emplace(FoldedKey(type->GetID()), type);
    NotifyChanged();
}

bool DefinitionSetImpl::AddBTextValidCode(const String& code)
{
    KELMARDEF_SET_LOCK();
    // The key set only refuses duplicates, with case counting; m_BTextCodes keeps the codes in the
    // order they came, which is the order the iterator hands out. The two must change together.
    if (!m_BTextCodeKeys.insert(ExactKey(code)).second)
        return false;
    m_BTextCodes.push_back(code);
    return true;
}

bool DefinitionSetImpl::RemoveTag(Holdwell::CoPtr<ITag> tag)
{
    if (tag.IsNull())
        return false;
    KELMARDEF_SET_LOCK();
    // The tag may still be in the queue, and the search below looks only in m_Tags.
    OrderTags_();
    const String id = tag->GetID();
    // Looked up by exact ID and not by object, so what is removed is the tag that the set holds
    // under that ID.
    const auto exact = m_Tags.find(ExactKey(id));
    if (exact == m_Tags.end())
        return false;
    // Keeps the tag alive past the erase below, since its address is still compared with the
    // folded entry.
    const Holdwell::CoPtr<ITag> removed = exact->second;
    m_TagIndex.Erase(KeyView(id));
    m_Tags.erase(exact);
    const std::u16string folded = FoldedKey(id);
    if (FoldedTags* const entry = m_TagsIC.Find(folded)) {
        if (entry->first.Get() == removed.Get()) {
            // A remaining tag of the same ID ignoring case takes the entry.
            Holdwell::CoPtr<ITag> next;
            // The folded entry knows only its first tag, so finding a successor means folding the
            // ID of the held tags one after another. With "Abc" and "ABC" held, removing "Abc"
            // makes "ABC" the entry's tag and lowers the count from 2 to 1.
            for (const auto& held : m_Tags) {
                if (FoldedKey(held.second->GetID()) == folded) {
                    next = held.second;
                    break;
                }
            }
            entry->first = next;
        }
        if (entry->count > 0)
            --entry->count;
        if (!*entry)
            m_TagsIC.Erase(folded);
    }
    return true;
}

// Empties the tables of definitions and tags as one update. The name, title, abstract, question
// mark rules and text codes stay; ClearTexts_ empties those.
void DefinitionSetImpl::Clear()
{
    KELMARDEF_SET_LOCK();
    const Holdwell::CoPtr<vosk::IUpdatable> updatable = Updatable();
    updatable->BeginUpdate();
    // Closes the update on each way out, also when a step throws. It is declared after the lock
    // and the pointer and therefore ends before them: EndUpdate runs with the lock held and the
    // pointer valid.
    struct End
    {
        vosk::IUpdatable* updatable;
        ~End() { updatable->EndUpdate(); }
    } end{updatable.Get()};
    // Detaching takes each document and index definition out of its table: walk copies.
    std::vector<Holdwell::CoPtr<IDocumentDef>> documentDefs;
    for (const auto& entry : m_DocumentDefs)
        documentDefs.push_back(entry.second);
    for (const auto& documentDef : documentDefs)
        documentDef->SetDefinitionSet(nullptr);
    m_DocumentDefs.clear();
    std::vector<Holdwell::AutoPtr<IndexDef>> indexDefs;
    for (const auto& entry : m_IndexDefs)
        indexDefs.push_back(entry.second);
    for (const auto& indexDef : indexDefs)
        indexDef->SetDefinitionSet(nullptr);
    m_IndexDefs.clear();
    m_DelimiterRules.clear();
    m_BlockDefs.clear();
    // The tables let the tags go before the segments go: a tag that field definitions
    // hold then ends with the last of them, while the lines that one's leaving has just
    // read are still in the cache, not in a pass of its own over tags gone cold.
    m_TagIndex.Clear();
    ClearTagOrder_();
    m_TagsIC.Clear();
    ReleaseSegments(m_Segments, this);
    m_EnumTypes.clear();
    updatable->Changed();
}

// ---- look-ups ----------------------------------------------------------------------

bool DefinitionSetImpl::HasDocumentDefWithSqlDest(const LightString& sqlDest)
{
    Holdwell::CoPtr<IDocumentDef> found;
    return FindDocumentDefBySqlDest(sqlDest, found);
}

bool DefinitionSetImpl::FindBlockDef(const LightString& id, Holdwell::CoPtr<IBlockDef>& out)
{
    KELMARDEF_SET_LOCK();
    return Lookup(m_BlockDefs, FoldedKey(id), out);
}

// The caller asks for a read-only pointer while the table stores the other kind, so the search
// goes through the non-const method, which changes no table, and the result is converted. The
// other const look-ups that cast do the same.
bool DefinitionSetImpl::FindBlockDef(const LightString& id, Holdwell::CoPtrC<IBlockDef>& out) const
{
    Holdwell::CoPtr<IBlockDef> found;
    const bool result = const_cast<DefinitionSetImpl*>(this)->FindBlockDef(id, found);
    out = found;
    return result;
}

bool DefinitionSetImpl::FindEnumTypeDef(const LightString& id, Holdwell::AutoPtrC<EnumTypeDef>& out) const
{
    KELMARDEF_SET_LOCK();
    return Lookup(m_EnumTypes, FoldedKey(id), out);
}

bool DefinitionSetImpl::FindDelimiterRule(const LightString& id, Holdwell::AutoPtr<DelimiterRule>& out)
{
    KELMARDEF_SET_LOCK();
    return Lookup(m_DelimiterRules, FoldedKey(id), out);
}

bool DefinitionSetImpl::FindDelimiterRule(const LightString& id, Holdwell::AutoPtrC<DelimiterRule>& out) const
{
    KELMARDEF_SET_LOCK();
    return Lookup(m_DelimiterRules, FoldedKey(id), out);
}

bool DefinitionSetImpl::FindDocumentDef(const LightString& id, Holdwell::CoPtr<IDocumentDef>& out)
{
    KELMARDEF_SET_LOCK();
    return Lookup(m_DocumentDefs, FoldedKey(id), out);
}

bool DefinitionSetImpl::FindDocumentDef(const LightString& id, Holdwell::CoPtrC<IDocumentDef>& out) const
{
    Holdwell::CoPtr<IDocumentDef> found;
    const bool result = const_cast<DefinitionSetImpl*>(this)->FindDocumentDef(id, found);
    out = found;
    return result;
}

// Splits the path into a segment ID and a rest that the segment resolves itself. Leading spaces
// and one "/" are skipped, so "/SEG/a/b" and "SEG/a/b" mean the same.
bool DefinitionSetImpl::FindFieldDef(const String& path, Holdwell::AutoPtr<FieldDef>& out)
{
    KELMARDEF_SET_LOCK();
    // Emptied at the start, so the early returns below leave no earlier result behind.
    out = Holdwell::AutoPtr<FieldDef>();
    int i = 0;
    const int n = path.Length();
    while (i < n && Textura::IsSpace(path[i]))
        ++i;
    if (i < n && path[i] == u'/')
        ++i;
    if (i >= n)
        return false;
    const int start = i;
    while (i < n && path[i] != u'/')
        ++i;
    // Substring takes the index of the last unit, not a length. For "/SEG/a/b" start is 1 and i
    // stops at 4, so units 1 to 3 give "SEG"; the rest is then units 5 to 7, "a/b".
    const String id = path.Substring(start, i - 1);
    if (i < n)
        ++i; // the "/" after the segment ID
    if (Textura::ContainsOnlySpaces(id.c_str(), id.Length()))
        return false;
    Holdwell::CoPtr<ISegment> segment;
    if (!FindSegment(id, segment))
        return false;
    // A path that names only a segment hands an empty rest to the segment, which decides what that
    // means.
    const String rest = i < n ? path.Substring(i, n - 1) : String();
    return segment->FindFieldDefByPath(rest, out, false);
}

bool DefinitionSetImpl::FindFieldDef(const String& path, Holdwell::AutoPtrC<FieldDef>& out) const
{
    Holdwell::AutoPtr<FieldDef> found;
    const bool result = const_cast<DefinitionSetImpl*>(this)->FindFieldDef(path, found);
    out = found;
    return result;
}

bool DefinitionSetImpl::FindIndexDef(const String& id, Holdwell::AutoPtr<IndexDef>& out)
{
    KELMARDEF_SET_LOCK();
    return Lookup(m_IndexDefs, FoldedKey(id), out);
}

bool DefinitionSetImpl::FindIndexDef(const String& id, Holdwell::AutoPtrC<IndexDef>& out) const
{
    KELMARDEF_SET_LOCK();
    return Lookup(m_IndexDefs, FoldedKey(id), out);
}

bool DefinitionSetImpl::FindSegment(const LightString& id, Holdwell::CoPtr<ISegment>& out)
{
    KELMARDEF_SET_LOCK();
    return Lookup(m_Segments, FoldedKey(id), out);
}

bool DefinitionSetImpl::FindSegment(const LightString& id, Holdwell::CoPtrC<ISegment>& out) const
{
    KELMARDEF_SET_LOCK();
    return Lookup(m_Segments, FoldedKey(id), out);
}

bool DefinitionSetImpl::FindTag(const LightString& id, Holdwell::CoPtr<ITag>& out)
{
    ITag* const found = FindTag_(id);
    out = found ? Holdwell::CoPtr<ITag>(found, true) : Holdwell::CoPtr<ITag>();
    return found != nullptr;
}

// The pointer has no reference of its own, so it is good only as long as the set or the caller
// holds the tag. Case counts here; FindTagIgnoreCase uses the folded table.
ITag* DefinitionSetImpl::FindTag_(const LightString& id)
{
    KELMARDEF_SET_LOCK();
    ITag* const* found = m_TagIndex.Find(KeyView(id));
    return found ? *found : nullptr;
}

bool DefinitionSetImpl::FindTagIgnoreCase(const LightString& id, Holdwell::CoPtr<ITag>& out)
{
    KELMARDEF_SET_LOCK();
    // The temporary FoldedView lives until the end of this statement, which covers the search. A
    // view kept from it would point to nothing on the next line.
    const FoldedTags* found = m_TagsIC.Find(FoldedView(id).View());
    out = found ? found->first : Holdwell::CoPtr<ITag>();
    return !out.IsNull();
}

bool DefinitionSetImpl::FindDocumentDefBySqlDest(const LightString& sqlDest,
                                                 Holdwell::CoPtr<IDocumentDef>& out)
{
    KELMARDEF_SET_LOCK();
    // This value has no table of its own, so the documents are walked. If several share it, the
    // first in table order is returned, and that order is not the order of insertion.
    for (const auto& entry : m_DocumentDefs) {
        if (Private::OrdinalCompare(entry.second->GetSqlDest(), sqlDest) == 0) {
            out = entry.second;
            return true;
        }
    }
    out = Holdwell::CoPtr<IDocumentDef>();
    return false;
}

bool DefinitionSetImpl::FindDocumentDefBySqlDest(const LightString& sqlDest,
                                                 Holdwell::CoPtrC<IDocumentDef>& out) const
{
    Holdwell::CoPtr<IDocumentDef> found;
    const bool result = const_cast<DefinitionSetImpl*>(this)->FindDocumentDefBySqlDest(sqlDest, found);
    out = found;
    return result;
}

bool DefinitionSetImpl::FindIndexSection(const String& id, Holdwell::AutoPtr<IndexSection>& out)
{
    KELMARDEF_SET_LOCK();
    for (const auto& entry : m_IndexDefs) {
        if (entry.second->Find(id, out))
            return true;
    }
    // The searches above were handed the caller's variable, so it is emptied again before a miss
    // is reported.
    out = Holdwell::AutoPtr<IndexSection>();
    return false;
}

bool DefinitionSetImpl::FindIndexSection(const String& id, Holdwell::AutoPtrC<IndexSection>& out) const
{
    Holdwell::AutoPtr<IndexSection> found;
    const bool result = const_cast<DefinitionSetImpl*>(this)->FindIndexSection(id, found);
    out = found;
    return result;
}

bool DefinitionSetImpl::FindQuestionMarkTerms(const String& rule, QuestionMarkTermsPtr& out)
{
    KELMARDEF_SET_LOCK();
    return Lookup(m_QuestionMarkRules, ExactKey(rule), out);
}

// Throws for an unknown ID where FindDocumentDef returns false, so callers get a pointer they can
// use without a test.
Holdwell::CoPtr<IDocumentDef> DefinitionSetImpl::GetDocumentDef(const LightString& id)
{
    Holdwell::CoPtr<IDocumentDef> found;
    if (!FindDocumentDef(id, found))
        Private::ThrowResourceError(Private::IDS_CANNOT_FIND_DOC_DEF, "IDS_CANNOT_FIND_DOC_DEF",
                                    String(id).SQuote());
    return found;
}

Holdwell::CoPtrC<IDocumentDef> DefinitionSetImpl::GetDocumentDef(const LightString& id) const
{
    return const_cast<DefinitionSetImpl*>(this)->GetDocumentDef(id);
}

// ---- counts, iterators, properties --------------------------------------------------

IDefinitionSet::String DefinitionSetImpl::GetAbstract() const
{
    KELMARDEF_SET_LOCK();
    return m_Abstract;
}

vosk::IteratorT_<Holdwell::AutoPtrC<DelimiterRule>> DefinitionSetImpl::GetDelimiterRulesIterator() const
{
    KELMARDEF_SET_LOCK();
    return Values<Holdwell::AutoPtrC<DelimiterRule>>(m_DelimiterRules);
}

int DefinitionSetImpl::GetDelimiterRuleCount() const
{
    KELMARDEF_SET_LOCK();
    return static_cast<int>(m_DelimiterRules.size());
}

int DefinitionSetImpl::GetDocumentDefCount() const
{
    KELMARDEF_SET_LOCK();
    return static_cast<int>(m_DocumentDefs.size());
}

vosk::IteratorT_<Holdwell::CoPtr<IDocumentDef>> DefinitionSetImpl::GetDocumentDefsIterator() const
{
    KELMARDEF_SET_LOCK();
    return Values<Holdwell::CoPtr<IDocumentDef>>(m_DocumentDefs);
}

// Empties the target and then fills it with the lock held, so Add runs inside the lock. The
// iterator form hands out a copy instead and is walked outside it.
void DefinitionSetImpl::GetDocumentDefs(vosk::InserterT_<const Holdwell::CoPtr<IDocumentDef>&> out) const
{
    KELMARDEF_SET_LOCK();
    out.Empty();
    for (const auto& entry : m_DocumentDefs)
        out.Add(entry.second);
}

void DefinitionSetImpl::GetDocumentDefsBySegment(
    const LightString& segmentID, vosk::InserterT_<const Holdwell::CoPtr<IDocumentDef>&> out) const
{
    KELMARDEF_SET_LOCK();
    out.Empty();
    for (const auto& entry : m_DocumentDefs) {
        if (entry.second->ContainsSegment(segmentID))
            out.Add(entry.second);
    }
}

int DefinitionSetImpl::GetEnumTypeDefCount() const
{
    KELMARDEF_SET_LOCK();
    return static_cast<int>(m_EnumTypes.size());
}

vosk::IteratorT_<Holdwell::AutoPtrC<EnumTypeDef>> DefinitionSetImpl::GetEnumTypeDefsIterator() const
{
    KELMARDEF_SET_LOCK();
    return Values<Holdwell::AutoPtrC<EnumTypeDef>>(m_EnumTypes);
}

int DefinitionSetImpl::GetIndexDefCount() const
{
    KELMARDEF_SET_LOCK();
    return static_cast<int>(m_IndexDefs.size());
}

vosk::IteratorT_<Holdwell::AutoPtrC<IndexDef>> DefinitionSetImpl::GetIndexDefsIterator() const
{
    KELMARDEF_SET_LOCK();
    return Values<Holdwell::AutoPtrC<IndexDef>>(m_IndexDefs);
}

void DefinitionSetImpl::GetIndexDefs(vosk::InserterT_<const Holdwell::AutoPtrC<IndexDef>&> out) const
{
    KELMARDEF_SET_LOCK();
    out.Empty();
    for (const auto& entry : m_IndexDefs)
        out.Add(Holdwell::AutoPtrC<IndexDef>(entry.second));
}

unsigned long DefinitionSetImpl::GetLanguage() const
{
    KELMARDEF_SET_LOCK();
    return m_nLanguage;
}

IDefinitionSet::String DefinitionSetImpl::GetName() const
{
    KELMARDEF_SET_LOCK();
    return m_Name;
}

Holdwell::AutoPtr<Actwell::ScriptStorage> DefinitionSetImpl::GetScriptStorage()
{
    KELMARDEF_SET_LOCK();
    return m_pScriptStorage;
}

Holdwell::AutoPtrC<Actwell::ScriptStorage> DefinitionSetImpl::GetScriptStorage() const
{
    KELMARDEF_SET_LOCK();
    return m_pScriptStorage;
}

int DefinitionSetImpl::GetSegmentCount() const
{
    KELMARDEF_SET_LOCK();
    return static_cast<int>(m_Segments.size());
}

vosk::IteratorT_<Holdwell::CoPtr<ISegment>> DefinitionSetImpl::GetSegmentsIterator() const
{
    KELMARDEF_SET_LOCK();
    return Values<Holdwell::CoPtr<ISegment>>(m_Segments);
}

int DefinitionSetImpl::GetTagCount() const
{
    KELMARDEF_SET_LOCK();
    // Taken from the exact index, which also knows the tags still in the queue, so counting does
    // not force them into m_Tags. IDs that differ only in case count separately.
    return static_cast<int>(m_TagIndex.Size());
}

int DefinitionSetImpl::GetTagIDCount(const LightString& id) const
{
    KELMARDEF_SET_LOCK();
    // Counts across spellings: with "Abc" and "ABC" held, either of them gives 2. An unknown ID
    // gives 0.
    const FoldedTags* found = m_TagsIC.Find(FoldedView(id).View());
    return found ? found->count : 0;
}

vosk::IteratorT_<Holdwell::CoPtr<ITag>> DefinitionSetImpl::GetTagsIterator() const
{
    KELMARDEF_SET_LOCK();
    // Without this step the iterator would miss tags added since the table was last brought up to
    // date.
    OrderTags_();
    return Values<Holdwell::CoPtr<ITag>>(m_Tags);
}

IDefinitionSet::String DefinitionSetImpl::GetTitle() const
{
    KELMARDEF_SET_LOCK();
    return m_Title;
}

bool DefinitionSetImpl::IsMainDefinitionSet() const
{
    KELMARDEF_SET_LOCK();
    // The role of the set is judged by its name alone, so SetName can change the answer.
    return Private::OrdinalCompare(m_Name, Textura::LightStringT<char16_t>(u"MainDefinitionSet")) == 0;
}

bool DefinitionSetImpl::IsStorageDefinitionSet() const
{
    KELMARDEF_SET_LOCK();
    return Private::OrdinalCompare(m_Name, Textura::LightStringT<char16_t>(u"KelmarStorageDefinitionSet")) ==
           0;
}

void DefinitionSetImpl::ReadFromURL(const String& url)
{
    KELMARDEF_SET_LOCK();
    // Read once into a local, so the function tested for null is the one that is called, even if
    // another is registered meanwhile.
    const DefinitionSetReadFn read = g_Read;
    if (!read)
        Faulter::ThrowException(u"The definition file reader is not available to read %s.", url.SQuote());
    // Runs with the lock held, so what the reader adds through this set's methods takes the same
    // lock again on this thread.
    read(this, url, IsThreadSafe());
}

vosk::IteratorT_<IDefinitionSet::String> DefinitionSetImpl::GetBTextValidCodesIterator() const
{
    KELMARDEF_SET_LOCK();
    return Private::Snapshot(m_BTextCodes);
}

void DefinitionSetImpl::SetLanguage(unsigned long lcid)
{
    KELMARDEF_SET_LOCK();
    // Setting the same language again sends no message.
    if (lcid == m_nLanguage)
        return;
    m_nLanguage = lcid;
    // Sent after the new value is stored, so a receiver that asks GetLanguage gets the new
    // language.
    m_Broadcaster.Broadcast_(MID_KELMARDEF_DEFINITIONSET_LANGUAGE_CHANGED);
}

void DefinitionSetImpl::SetName(const String& name)
{
    KELMARDEF_SET_LOCK();
    m_Name = name;
}

void DefinitionSetImpl::SetQuestionMarkTerms(const String& rule, QuestionMarkTermsPtr terms)
{
    KELMARDEF_SET_LOCK();
    // Null terms remove the rule, so the table holds no null entries and a hit in
    // FindQuestionMarkTerms means there are terms. Other terms replace those held for the same
    // text.
    if (terms.IsNull())
        m_QuestionMarkRules.erase(ExactKey(rule));
    else
        m_QuestionMarkRules[ExactKey(rule)] = terms;
}

void DefinitionSetImpl::SetScriptStorage(Holdwell::AutoPtr<Actwell::ScriptStorage> storage)
{
    KELMARDEF_SET_LOCK();
    m_pScriptStorage = storage;
}

void DefinitionSetImpl::WriteToXMLStream(Holdwell::RefPtr<Markwell::XMLWriteStream> stream)
{
    const DefinitionSetWriteFn write = g_Write;
    if (!write)
        Faulter::ThrowException(u"The definition file writer is not available.");
    write(this, stream, IsThreadSafe());
}

// ---- direct table access -------------------------------------------------------------

bool DefinitionSetImpl::InsertSegment_(const Holdwell::CoPtr<ISegment>& segment)
{
    KELMARDEF_SET_LOCK();
    // False means that another segment already has this ID, ignoring case, and the table is
    // unchanged. The key is computed once, here; a segment whose ID changes must be taken out and
    // entered again to be found under the new one.
    return m_Segments.emplace(FoldedKey(segment->GetID()), segment).second;
}

void DefinitionSetImpl::RemoveSegment_(const ISegment* segment)
{
    KELMARDEF_SET_LOCK();
    EraseObject(m_Segments, segment);
}

bool DefinitionSetImpl::InsertDocumentDef_(const Holdwell::CoPtr<IDocumentDef>& documentDef)
{
    KELMARDEF_SET_LOCK();
    const bool inserted = m_DocumentDefs.emplace(FoldedKey(documentDef->GetID()), documentDef).second;
    // Runs whether or not the document was entered, unlike in the insertions of segments, blocks
    // and indexes, which do not call it.
    NoteChange();
    return inserted;
}

void DefinitionSetImpl::RemoveDocumentDef_(const IDocumentDef* documentDef)
{
    KELMARDEF_SET_LOCK();
    EraseObject(m_DocumentDefs, documentDef);
    NoteChange();
}

bool DefinitionSetImpl::InsertBlockDef_(const Holdwell::CoPtr<IBlockDef>& blockDef)
{
    KELMARDEF_SET_LOCK();
    return m_BlockDefs.emplace(FoldedKey(blockDef->GetID()), blockDef).second;
}

void DefinitionSetImpl::RemoveBlockDef_(const IBlockDef* blockDef)
{
    KELMARDEF_SET_LOCK();
    EraseObject(m_BlockDefs, blockDef);
}

bool DefinitionSetImpl::InsertIndexDef_(const Holdwell::AutoPtr<IndexDef>& indexDef)
{
    KELMARDEF_SET_LOCK();
    return m_IndexDefs.emplace(FoldedKey(indexDef->GetID()), indexDef).second;
}

void DefinitionSetImpl::RemoveIndexDef_(const IndexDef* indexDef)
{
    KELMARDEF_SET_LOCK();
    EraseObject(m_IndexDefs, indexDef);
}

void DefinitionSetImpl::ClearTexts_()
{
    KELMARDEF_SET_LOCK();
    m_Name = String();
    m_Title = String();
    m_Abstract = String();
    m_QuestionMarkRules.clear();
    m_BTextCodes.clear();
    // Must go together with the list: a key left behind would make AddBTextValidCode refuse a code
    // that is no longer listed.
    m_BTextCodeKeys.clear();
    NotifyChanged();
}

void DefinitionSetImpl::SetTitle_(const String& title)
{
    KELMARDEF_SET_LOCK();
    m_Title = title;
}

void DefinitionSetImpl::SetAbstract_(const String& text)
{
    KELMARDEF_SET_LOCK();
    m_Abstract = text;
}

// Rebuilds the rule texts from the table's keys, which works because ExactKey changes nothing in
// them; a folded key would have lost the case. The pairs are copies, so the caller may walk them
// without the lock.
std::vector<std::pair<IDefinitionSet::String, QuestionMarkTermsPtr>>
DefinitionSetImpl::GetQuestionMarkRules_() const
{
    KELMARDEF_SET_LOCK();
    std::vector<std::pair<String, QuestionMarkTermsPtr>> rules;
    for (const auto& entry : m_QuestionMarkRules)
        rules.emplace_back(String(entry.first.c_str(), static_cast<int>(entry.first.size())), entry.second);
    return rules;
}

} // namespace KelmarDef
