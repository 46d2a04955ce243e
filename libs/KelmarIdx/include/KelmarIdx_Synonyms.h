// Synonym sets: rings of words that count as synonyms of each other. Each ring holds
// its words; a set holds its rings and, across them, every word once, so that the
// ring of a word is found with one look-up.
//
// Words and ring IDs are keyed ordinally after simple case folding ("Paris" and
// "PARIS" are one key). Invariants:
//   1. within a ring, values are unique;
//   2. within a set, ring IDs are unique;
//   3. the set's word table holds exactly the words of its rings (so a value stands
//      in at most one ring of a set);
//   4. a ring's set holds the ring, or the ring has no set;
//   5. every word's ring holds the word, or the word's ring is gone (GetRing empty).
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_MultiThreading.h>
#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_UpdatableObject.h>
#include <vosk_Arrays.h>
#include <vosk_HashMaps.h>
#include <vosk_Inserters.h>

namespace KelmarIdx {

class SynonymRing;
class SynonymSet;
class SynonymWord;
using SynonymWordPtr = Holdwell::AutoPtr<SynonymWord>;
using SynonymWordPtrC = Holdwell::AutoPtrC<SynonymWord>;
using SynonymRingPtr = Holdwell::AutoPtr<SynonymRing>;
using SynonymRingPtrC = Holdwell::AutoPtrC<SynonymRing>;
using SynonymSetPtr = Holdwell::AutoPtr<SynonymSet>;
using SynonymSetPtrC = Holdwell::AutoPtrC<SynonymSet>;

class SynonymWord : public Loomer::MTRefObject
{
public:
    SynonymWord(const Textura::LightStringT<char16_t>& value, SynonymRing* ring, bool threadSafe);

    const Textura::StringT<char16_t>& GetValue() const { return m_Value; }
    // Empty once the ring is gone.
    SynonymRingPtr GetRing();
    SynonymRingPtrC GetRing() const;
    // Ordinal after simple case folding.
    int CompareValue(const SynonymWordPtrC& other) const;
    int CompareValue(const Textura::LightStringT<char16_t>& value) const;

private:
    friend class SynonymRing;
    SynonymRing* m_pRing;
    Textura::StringT<char16_t> m_Value;
};

class SynonymRing : public Loomer::MTRefObject, public ZEPT::UpdatableObject
{
public:
    // A set given here is only recorded; the set enters the ring itself.
    SynonymRing(const Textura::StringT<char16_t>& id, SynonymSet* set, bool threadSafe);
    ~SynonymRing() override;

    // An empty value does nothing.
    void AddSynonym(const Textura::LightStringT<char16_t>& value);
    void AddSynonym(const SynonymWordPtr& word);
    bool RemoveSynonym(const Textura::LightStringT<char16_t>& value);
    bool Contains(const Textura::LightStringT<char16_t>& value) const;
    bool Contains(const SynonymWordPtrC& word) const;
    bool Find(const Textura::LightStringT<char16_t>& value, SynonymWordPtrC& word) const;
    int GetSynonymCount() const { return m_Words.GetCount(); }
    void GetSynonyms(vosk::ArrayT<Textura::StringT<char16_t>>& values) const;
    void GetSynonyms(vosk::InserterT_<const Textura::StringT<char16_t>&> values) const;

    const Textura::StringT<char16_t>& GetID() const { return m_ID; }
    // A bound ring keeps its ID (the set is keyed by it).
    void SetID(const Textura::LightStringT<char16_t>& id);
    // Code unit by code unit, case-sensitive; -1, 0 or 1.
    int CompareID(const SynonymRingPtrC& other) const;
    int CompareID(const Textura::LightStringT<char16_t>& id) const;
    int GetIDHashValue() const;

    SynonymRingPtr Self();
    SynonymRingPtrC Self() const;
    SynonymSet* GetSynonymSet() const { return m_pSet; }
    // Binds the ring to the set (none: unbinds). A set that already has a ring of
    // this ID, or a word of this ring, refuses it; set and ring stay as they were.
    void SetSynonymSet(SynonymSet* set);
    void BindTo(SynonymSet* set);
    void UnbindFrom(SynonymSet* set);
    // A copy of the ring, filled, then bound to the set (none: unbound).
    SynonymRingPtr CreateClone(SynonymSet* set) const;

private:
    friend class SynonymSet;
    Textura::StringT<char16_t> m_ID;
    vosk::HashMapT<Textura::StringT<char16_t>, SynonymWordPtr> m_Words; // by folded value
    SynonymSet* m_pSet = nullptr;
    bool m_bThreadSafe;
};

class SynonymSet : public Loomer::MTRefObject, public ZEPT::UpdatableObject
{
public:
    explicit SynonymSet(bool threadSafe);
    ~SynonymSet() override;

    void AddSynonymRing(const SynonymRingPtr& ring);
    SynonymRingPtr CreateSynonymRing(const Textura::StringT<char16_t>& id);
    void AddSynonym(const Textura::LightStringT<char16_t>& word, const Textura::StringT<char16_t>& ringID);
    void RemoveSynonym(const Textura::LightStringT<char16_t>& word);
    void RemoveSynonymRing(const Textura::StringT<char16_t>& id);
    void Empty();
    // Replaces the rings by clones of the other's; name, title and abstract stay.
    void Copy(const SynonymSet& other);

    bool FindRingByID(const Textura::LightStringT<char16_t>& id, SynonymRingPtr& ring);
    bool FindRingByID(const Textura::LightStringT<char16_t>& id, SynonymRingPtrC& ring) const;
    bool FindRingBySynonym(const Textura::LightStringT<char16_t>& word, SynonymRingPtr& ring);
    bool FindRingBySynonym(const Textura::LightStringT<char16_t>& word, SynonymRingPtrC& ring) const;
    bool FindWordByValue(const Textura::LightStringT<char16_t>& word, SynonymWordPtr& found);
    bool FindWordByValue(const Textura::LightStringT<char16_t>& word, SynonymWordPtrC& found) const;
    // The values of the word's ring, its own stored spelling included; the target is
    // emptied either way.
    bool FindSynonymsForWord(const Textura::LightStringT<char16_t>& word,
                             vosk::ArrayT<Textura::StringT<char16_t>>& values) const;
    bool FindSynonymsForWord(const Textura::LightStringT<char16_t>& word,
                             vosk::InserterT_<const Textura::StringT<char16_t>&> values) const;
    void GetSynonymsForRing(const Textura::StringT<char16_t>& id,
                            vosk::ArrayT<Textura::StringT<char16_t>>& values) const;
    void GetRingIDs(vosk::ArrayT<Textura::StringT<char16_t>>& ids) const;
    int GetRingCount() const { return m_Rings.GetCount(); }
    int GetSynonymCount() const { return m_Words.GetCount(); }
    // The rings, in no particular order.
    void GetRings(vosk::ArrayT<SynonymRingPtr>& rings) const;

    const Textura::StringT<char16_t>& GetName() const { return m_Name; }
    void SetName(const Textura::LightStringT<char16_t>& name) { m_Name = Textura::StringT<char16_t>(name); }
    void SetTitle(const Textura::LightStringT<char16_t>& title)
    {
        m_Title = Textura::StringT<char16_t>(title);
    }
    void SetAbstract(const Textura::LightStringT<char16_t>& text)
    {
        m_Abstract = Textura::StringT<char16_t>(text);
    }

private:
    friend class SynonymRing;
    Holdwell::ThreadMutex m_Mutex;
    vosk::HashMapT<Textura::StringT<char16_t>, SynonymRingPtr> m_Rings; // by folded ID
    vosk::HashMapT<Textura::StringT<char16_t>, SynonymWordPtr> m_Words; // by folded value
    Textura::StringT<char16_t> m_Abstract;
    Textura::StringT<char16_t> m_Title;
    Textura::StringT<char16_t> m_Name;
    bool m_bThreadSafe;
};

} // namespace KelmarIdx
