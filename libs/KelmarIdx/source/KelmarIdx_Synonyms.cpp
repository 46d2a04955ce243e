// Synonym sets, rings and words; the invariants are listed in KelmarIdx_Synonyms.h.
#include <KelmarIdx_Synonyms.h>

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Textura_Functions.h>

#include <cstring>

namespace KelmarIdx {
namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

// The key of a value or ID: its simple case folding, compared ordinally.
StringW Key(const Textura::LightStringT<char16_t>& text)
{
    StringW key(text);
    // Texts that differ only in case get one key, so "Haus" and "HAUS" count as the same word or
    // the same ring ID. The word table of a ring and both tables of a set are keyed this way; a
    // lookup with unfolded text could miss its entry.
    if (!key.IsEmpty())
        Textura::MakeFolded(key.str(), key.Length());
    return key;
}

int CompareUnits(const Textura::LightStringT<char16_t>& a, const Textura::LightStringT<char16_t>& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length());
}

[[noreturn]] void ErrDuplicateWord(const StringW& value, const StringW& ringID)
{
    Faulter::ThrowException(u"Cannot add synonym word %s as it's already present in synonym ring with ID %s",
                            value.SQuote(), ringID.SQuote());
}

[[noreturn]] void ErrDuplicateRing(const StringW& id)
{
    Faulter::ThrowException(u"Dynamic synonym ring with ID %s already exists", id);
}

} // namespace

// ---- words -------------------------------------------------------------------------------

SynonymWord::SynonymWord(const Textura::LightStringT<char16_t>& value, SynonymRing* ring, bool threadSafe)
    : MTRefObject(threadSafe), m_pRing(ring), m_Value(value)
{
    if (!ring)
        Faulter::ThrowAssertException("pSynonymRing != NULL", "kelmaridx_synonymword", __LINE__);
}

// m_pRing is a plain pointer: the ring's table already holds the word, and a counted pointer back
// would form a cycle that keeps both alive. The ring's destructor sets it to null in the words
// still in its table, so callers have to test the result.
SynonymRingPtr SynonymWord::GetRing()
{
    return m_pRing ? m_pRing->Self() : SynonymRingPtr();
}

SynonymRingPtrC SynonymWord::GetRing() const
{
    return m_pRing ? static_cast<const SynonymRing*>(m_pRing)->Self() : SynonymRingPtrC();
}

int SynonymWord::CompareValue(const SynonymWordPtrC& other) const
{
    return CompareValue(other->GetValue());
}

// Folds both sides first, so "Haus" and "HAUS" compare as 0; other values are ordered by code
// unit, independent of any language.
int SynonymWord::CompareValue(const Textura::LightStringT<char16_t>& value) const
{
    return CompareUnits(Key(m_Value), Key(value));
}

// ---- rings -------------------------------------------------------------------------------

SynonymRing::SynonymRing(const StringW& id, SynonymSet* set, bool threadSafe)
    : MTRefObject(threadSafe), m_ID(id), m_pSet(set), m_bThreadSafe(threadSafe)
{}

SynonymRing::~SynonymRing()
{
    // A set holds its rings, so a ring that is destroyed is bound to none; its words
    // may outlive it and must not point at it.
    for (auto it = m_Words.m_Table.GetFirst(); !it.AtEnd(); it.Next())
        it.cref_At().second->m_pRing = nullptr;
}

// Turns the bare this into a counted pointer that can be stored or handed out. The ring has to be
// a heap object, because the last such pointer to go destroys it.
SynonymRingPtr SynonymRing::Self()
{
    SynonymRingPtr self;
    self.Attach(this, true);
    return self;
}

SynonymRingPtrC SynonymRing::Self() const
{
    SynonymRingPtrC self;
    self.Attach(this, true);
    return self;
}

// An empty value is ignored without an error. The local pointer owns the new word, so it is freed
// again when the overload below refuses it as a duplicate.
void SynonymRing::AddSynonym(const Textura::LightStringT<char16_t>& value)
{
    if (value.IsEmpty())
        return;
    SynonymWordPtr word(new SynonymWord(value, this, m_bThreadSafe));
    AddSynonym(word);
}

// A key may occur once in a whole set, not just once per ring. In a set the set's table is enough
// to check, since it also lists this ring's own words; a free ring checks its own table. If ring 1
// of the set holds "Haus", adding "HAUS" to ring 2 throws and names ring 1. The word's ring
// pointer is not changed here.
void SynonymRing::AddSynonym(const SynonymWordPtr& word)
{
    if (word.IsNull())
        Faulter::ThrowAssertException("!pWord.IsEmpty()", "kelmaridx_synonymring", __LINE__);
    const StringW key = Key(word->GetValue());
    if (m_pSet) {
        SynonymWordPtr present;
        if (m_pSet->m_Words.Lookup(key, present)) {
            const SynonymRingPtr holder = present->GetRing();
            if (holder.IsNull())
                Faulter::ThrowAssertException("!pTmpWord->GetRing().IsEmpty()", "kelmaridx_synonymring",
                                              __LINE__);
            ErrDuplicateWord(word->GetValue(), holder->GetID());
        }
    } else if (m_Words.Contains(key)) {
        ErrDuplicateWord(word->GetValue(), m_ID);
    }
    // Nothing is stored until the checks have passed. A bound ring's word has to stand in both
    // tables, as the set finds words through its own.
    m_Words.Set(key, word);
    if (m_pSet)
        m_pSet->m_Words.Set(key, word);
}

// Takes the word out of both tables. If it stayed in the set's table, the set would still find it
// and refuse to add the same word to any ring.
bool SynonymRing::RemoveSynonym(const Textura::LightStringT<char16_t>& value)
{
    const StringW key = Key(value);
    if (!m_Words.Contains(key))
        return false;
    if (m_pSet)
        m_pSet->m_Words.Remove(key);
    m_Words.Remove(key);
    return true;
}

bool SynonymRing::Contains(const Textura::LightStringT<char16_t>& value) const
{
    return m_Words.Contains(Key(value));
}

bool SynonymRing::Contains(const SynonymWordPtrC& word) const
{
    return !word.IsNull() && Contains(word->GetValue());
}

bool SynonymRing::Find(const Textura::LightStringT<char16_t>& value, SynonymWordPtrC& word) const
{
    SynonymWordPtr found;
    const bool present = m_Words.Lookup(Key(value), found);
    word = found;
    return present;
}

// Returns the values as they were entered, not the folded keys, and drops what the array held
// before.
void SynonymRing::GetSynonyms(vosk::ArrayT<StringW>& values) const
{
    values.Empty();
    for (auto it = m_Words.m_Table.GetFirst(); !it.AtEnd(); it.Next())
        values.Add(it.cref_At().second->GetValue());
}

void SynonymRing::GetSynonyms(vosk::InserterT_<const StringW&> values) const
{
    values.Empty();
    for (auto it = m_Words.m_Table.GetFirst(); !it.AtEnd(); it.Next())
        values.Add(it.cref_At().second->GetValue());
}

void SynonymRing::SetID(const Textura::LightStringT<char16_t>& id)
{
    // The set files the ring under its folded ID. After a change the ring would still stand under
    // the old key, and UnbindFrom, which looks it up by the current ID, would miss it.
    if (m_pSet)
        Faulter::ThrowException(u"The ID of synonym ring %s cannot change while the ring is in a synonym set",
                                m_ID.SQuote());
    m_ID = StringW(id);
}

// Compares the IDs as written, by code unit. "a" and "A" differ here, although a set treats them
// as the same ring ID.
int SynonymRing::CompareID(const SynonymRingPtrC& other) const
{
    return CompareUnits(m_ID, other->GetID());
}

int SynonymRing::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    return CompareUnits(m_ID, id);
}

int SynonymRing::GetIDHashValue() const
{
    return m_ID.GetHashValue();
}

// Moves the ring to another set, or frees it when set is null. The ID and each word are checked
// against the target first. The caller needs its own reference to the ring during the call,
// because UnbindFrom may release the one held by the old set; Empty and RemoveSynonymRing keep one
// for this reason.
void SynonymRing::SetSynonymSet(SynonymSet* set)
{
    if (set == m_pSet)
        return;
    if (set) {
        // Checked before anything changes: the ring keeps its old set when refused.
        if (set->m_Rings.Contains(Key(m_ID)))
            ErrDuplicateRing(m_ID);
        for (auto it = m_Words.m_Table.GetFirst(); !it.AtEnd(); it.Next()) {
            SynonymWordPtr present;
            if (set->m_Words.Lookup(it.cref_At().first, present)) {
                const SynonymRingPtr holder = present->GetRing();
                ErrDuplicateWord(it.cref_At().second->GetValue(),
                                 holder.IsNull() ? StringW() : holder->GetID());
            }
        }
    }
    if (m_pSet)
        UnbindFrom(m_pSet);
    if (set)
        BindTo(set);
}

// Clears the back pointer, then removes the ring's words and the ring from the set's tables. When
// the set holds no ring, or a different one, under this ID, its tables stay as they are, so
// another ring's entries are not removed.
void SynonymRing::UnbindFrom(SynonymSet* set)
{
    if (!set)
        Faulter::ThrowAssertException("pSet != NULL", "kelmaridx_synonymring", __LINE__);
    m_pSet = nullptr;
    const StringW key = Key(m_ID);
    SynonymRingPtr held;
    if (!set->m_Rings.Lookup(key, held) || held.Get() != this)
        return;
    for (auto it = m_Words.m_Table.GetFirst(); !it.AtEnd(); it.Next())
        set->m_Words.Remove(it.cref_At().first);
    set->m_Rings.Remove(key); // may release the set's reference; `held` keeps the ring
}

// Checks the ring ID but not the words, whose entries in the set would simply be overwritten.
// Callers must rule out clashes first: SetSynonymSet tests each word, and CreateSynonymRing passes
// a ring that is still empty.
void SynonymRing::BindTo(SynonymSet* set)
{
    if (!set)
        Faulter::ThrowAssertException("pSet != NULL", "kelmaridx_synonymring", __LINE__);
    const StringW key = Key(m_ID);
    if (set->m_Rings.Contains(key))
        ErrDuplicateRing(m_ID);
    m_pSet = set;
    set->m_Rings.Set(key, Self());
    for (auto it = m_Words.m_Table.GetFirst(); !it.AtEnd(); it.Next())
        set->m_Words.Set(it.cref_At().first, it.cref_At().second);
}

// The clone gets word objects of its own, because a word points to a single ring. It is filled
// while free and bound afterwards; with a null set it stays free.
SynonymRingPtr SynonymRing::CreateClone(SynonymSet* set) const
{
    SynonymRingPtr clone(new SynonymRing(m_ID, nullptr, m_bThreadSafe));
    for (auto it = m_Words.m_Table.GetFirst(); !it.AtEnd(); it.Next())
        clone->AddSynonym(it.cref_At().second->GetValue());
    if (set)
        clone->SetSynonymSet(set); // checked whole: a clash leaves the set untouched
    return clone;
}

// ---- sets --------------------------------------------------------------------------------

SynonymSet::SynonymSet(bool threadSafe)
    : MTRefObject(threadSafe), m_Mutex(threadSafe), m_bThreadSafe(threadSafe)
{}

// Rings may outlive the set through other references, so they are unbound here and lose their
// plain pointer to it. An exception leaving a destructor would end the program, hence the
// catch-all.
SynonymSet::~SynonymSet()
{
    try {
        Empty();
    } catch (...) {
        // Emptying only unbinds rings, which raises nothing for rings of this set.
    }
}

// A null ring is ignored. A ring that belongs to another set is moved, not shared, since it has
// just one set pointer.
void SynonymSet::AddSynonymRing(const SynonymRingPtr& ring)
{
    if (!ring.IsNull())
        ring->SetSynonymSet(this);
}

SynonymRingPtr SynonymSet::CreateSynonymRing(const StringW& id)
{
    if (id.IsEmpty())
        Faulter::ThrowAssertException("!id.IsEmpty()", "kelmaridx_synonymset", __LINE__);
    if (m_Rings.Contains(Key(id)))
        ErrDuplicateRing(id);
    SynonymRingPtr ring(new SynonymRing(id, nullptr, m_bThreadSafe));
    ring->BindTo(this);
    return ring;
}

// An empty word returns before the ring is looked up, so an unknown ring ID goes unreported in
// that case; with a real word it throws.
void SynonymSet::AddSynonym(const Textura::LightStringT<char16_t>& word, const StringW& ringID)
{
    if (word.IsEmpty())
        return;
    SynonymRingPtr ring;
    if (!m_Rings.Lookup(Key(ringID), ring))
        Faulter::ThrowException(u"Synonym ring with ID %s does not exist", ringID);
    ring->AddSynonym(word);
}

// Goes through the word's ring, whose RemoveSynonym updates both tables. An unknown word is
// ignored.
void SynonymSet::RemoveSynonym(const Textura::LightStringT<char16_t>& word)
{
    SynonymWordPtr found;
    if (!m_Words.Lookup(Key(word), found))
        return;
    const SynonymRingPtr ring = found->GetRing();
    if (ring.IsNull())
        Faulter::ThrowAssertException("!pRing.IsEmpty()", "kelmaridx_synonymset", __LINE__);
    ring->RemoveSynonym(word);
}

// The local pointer keeps the ring alive while the set drops its reference. An unknown ID is
// ignored.
void SynonymSet::RemoveSynonymRing(const StringW& id)
{
    SynonymRingPtr ring;
    if (!m_Rings.Lookup(Key(id), ring))
        return;
    ring->SetSynonymSet(nullptr);
}

void SynonymSet::Empty()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, "kelmaridx_synonymset", __LINE__);
    BeginUpdate();
    try {
        // Unbinding removes entries from m_Rings, so the loop walks a copy instead of the table.
        // The copy also holds the reference that SetSynonymSet needs from its caller.
        vosk::ArrayT<SynonymRingPtr> rings;
        GetRings(rings);
        for (int i = 0; i < rings.Count(); ++i)
            rings[i]->SetSynonymSet(nullptr);
    } catch (...) {
        // EndUpdate has to match BeginUpdate on the failing path too, or the set would stay in its
        // update state.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Clones the rings, because adding the originals would move them out of the other set. The
// returned pointers are dropped; the table of this set keeps the clones alive.
void SynonymSet::Copy(const SynonymSet& other)
{
    Empty();
    vosk::ArrayT<SynonymRingPtr> rings;
    other.GetRings(rings);
    for (int i = 0; i < rings.Count(); ++i)
        rings[i]->CreateClone(this);
}

bool SynonymSet::FindRingByID(const Textura::LightStringT<char16_t>& id, SynonymRingPtr& ring)
{
    return m_Rings.Lookup(Key(id), ring);
}

bool SynonymSet::FindRingByID(const Textura::LightStringT<char16_t>& id, SynonymRingPtrC& ring) const
{
    SynonymRingPtr found;
    const bool present = m_Rings.Lookup(Key(id), found);
    ring = found;
    return present;
}

bool SynonymSet::FindRingBySynonym(const Textura::LightStringT<char16_t>& word, SynonymRingPtr& ring)
{
    SynonymWordPtr found;
    if (!m_Words.Lookup(Key(word), found)) {
        ring.Reset();
        return false;
    }
    // True means that the word was found; the ring itself can still be null if it is gone, which
    // FindSynonymsForWord tests separately.
    ring = found->GetRing();
    return true;
}

bool SynonymSet::FindRingBySynonym(const Textura::LightStringT<char16_t>& word, SynonymRingPtrC& ring) const
{
    SynonymWordPtr found;
    if (!m_Words.Lookup(Key(word), found)) {
        ring.Reset();
        return false;
    }
    // The cast to const selects the GetRing overload that returns a pointer to a const ring.
    ring = static_cast<const SynonymWord*>(found.Get())->GetRing();
    return true;
}

bool SynonymSet::FindWordByValue(const Textura::LightStringT<char16_t>& word, SynonymWordPtr& found)
{
    return m_Words.Lookup(Key(word), found);
}

bool SynonymSet::FindWordByValue(const Textura::LightStringT<char16_t>& word, SynonymWordPtrC& found) const
{
    SynonymWordPtr result;
    const bool present = m_Words.Lookup(Key(word), result);
    found = result;
    return present;
}

// The result includes the word itself: with a ring of "Auto" and "Wagen", asking for "auto" gives
// both. On false the array is empty, not unchanged.
bool SynonymSet::FindSynonymsForWord(const Textura::LightStringT<char16_t>& word,
                                     vosk::ArrayT<StringW>& values) const
{
    values.Empty();
    SynonymRingPtrC ring;
    if (!FindRingBySynonym(word, ring) || ring.IsNull())
        return false;
    ring->GetSynonyms(values);
    return true;
}

bool SynonymSet::FindSynonymsForWord(const Textura::LightStringT<char16_t>& word,
                                     vosk::InserterT_<const StringW&> values) const
{
    values.Empty();
    SynonymRingPtrC ring;
    if (!FindRingBySynonym(word, ring) || ring.IsNull())
        return false;
    ring->GetSynonyms(values);
    return true;
}

// Unlike FindSynonymsForWord, an unknown ring is an error here, and so is an empty ID.
void SynonymSet::GetSynonymsForRing(const StringW& id, vosk::ArrayT<StringW>& values) const
{
    if (id.IsEmpty())
        Faulter::ThrowAssertException("!id.IsEmpty()", "kelmaridx_synonymset", __LINE__);
    values.Empty();
    SynonymRingPtr ring;
    if (!m_Rings.Lookup(Key(id), ring))
        Faulter::ThrowException(u"Ring with ID=\"%s\" does not exist in synonym set.", id);
    ring->GetSynonyms(values);
}

void SynonymSet::GetRingIDs(vosk::ArrayT<StringW>& ids) const
{
    ids.Empty();
    for (auto it = m_Rings.m_Table.GetFirst(); !it.AtEnd(); it.Next())
        ids.Add(it.cref_At().second->GetID());
}

// Hands out counted pointers, so a caller can unbind rings while walking the array.
void SynonymSet::GetRings(vosk::ArrayT<SynonymRingPtr>& rings) const
{
    rings.Empty();
    for (auto it = m_Rings.m_Table.GetFirst(); !it.AtEnd(); it.Next())
        rings.Add(it.cref_At().second);
}

} // namespace KelmarIdx
