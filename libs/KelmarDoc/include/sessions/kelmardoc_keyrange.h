// Key ranges: closed ranges of block keys of one type, the unit in which keys are
// handed out, booked and selected; user key ranges, which the key service hands to
// users; and lists of ranges by their max key.
//
// Two comparisons are at work. Relations between ranges (Contains, Includes,
// Intersects, IsNeighbor, Merge, Exclude, Split, ==) compare the number fields of the
// keys alone (the 8 characters, linguistically), with an explicit test of the type
// where stated; type parts and suffixes do not take part. Whole-key comparisons
// (validity, the single-key test of the text form, CutFrontKey, the iterator) compare
// the key texts linguistically.
//
// Outside forms of a range:
//
//   text     [type " "] code ["-" code]; a code holding white space, ",", "-", ";"
//            or "'" stands between apostrophes, an inner apostrophe doubled
//   XML      <KeyRange MinKey="..." MaxKey="..."/> (whole key texts, padding kept)
//            <UserKeyRange UserID="..." MinKey="..." MaxKey="..." CurrentKey="..."
//                          Active="true|false"/>
//   binary   | min key | max key |, each a 32-bit little-endian count of UTF-16
//            units and the units; a key is empty or 16 to 48 units long
//   SQL      (DOCKEY>=?) AND (DOCKEY<=?) with "DOCKEY1" and "DOCKEY2"
#pragma once

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefCounted.h>
#include <Holdwell_RefObject.h>
#include <Holdwell_RefPtr.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <markwell_xmlelement.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Arrays.h>
#include <vosk_HashTables.h>
#include <vosk_Iterators.h>

#include <cstddef>
#include <string>

namespace KelmarDoc {

using BlockKey = KelmarDef::KeyT<KelmarDef::BlockKeyTraits>;

class KeyRange;
class KeyRangeIterator;
using KeyRangePtr = Holdwell::RefPtr<KeyRange>;
using KeyRangePtrC = Holdwell::RefPtrC<KeyRange>;
using KeyRangePtrArray = vosk::ArrayT<KeyRangePtr>;
using KeyRangeIteratorPtr = Holdwell::RefPtr<KeyRangeIterator>;

namespace KeyRangesConstants {
inline constexpr char XML_ELEM_A_KEY_RANGE[] = "KeyRange";
inline constexpr char16_t XML_ELEM_W_KEY_RANGE[] = u"KeyRange";
inline constexpr char XML_ELEM_A_USER_KEY_RANGE[] = "UserKeyRange";
inline constexpr char16_t XML_ELEM_W_USER_KEY_RANGE[] = u"UserKeyRange";
inline constexpr char XML_ATTR_A_ACTIVE[] = "Active";
inline constexpr char16_t XML_ATTR_W_ACTIVE[] = u"Active";
inline constexpr char XML_ATTR_A_CURRENT_KEY[] = "CurrentKey";
inline constexpr char16_t XML_ATTR_W_CURRENT_KEY[] = u"CurrentKey";
inline constexpr char XML_ATTR_A_MAX_KEY[] = "MaxKey";
inline constexpr char16_t XML_ATTR_W_MAX_KEY[] = u"MaxKey";
inline constexpr char XML_ATTR_A_MIN_KEY[] = "MinKey";
inline constexpr char16_t XML_ATTR_W_MIN_KEY[] = u"MinKey";
inline constexpr char XML_ATTR_A_USER_ID[] = "UserID";
inline constexpr char16_t XML_ATTR_W_USER_ID[] = u"UserID";
} // namespace KeyRangesConstants

// Empty (both keys empty), or two keys of one type. A new range is held through
// KeyRangePtr, which adopts its first reference; ranges are values too.
class KeyRange : public Holdwell::RefCounted
{
public:
    using String = Textura::StringT<char16_t>;

    // Matches a range that the held range includes.
    struct MatchByInclude
    {
        KeyRangePtrC m_pRange;
        bool operator()(const KeyRangePtrC& range) const;
    };

    KeyRange() = default;
    KeyRange(const KeyRange& other);
    // Asserts one type and min <= max (whole keys).
    KeyRange(const BlockKey& minKey, const BlockKey& maxKey);
    // The range of the one key.
    explicit KeyRange(const BlockKey& key) : m_MinKey(key), m_MaxKey(key) {}
    ~KeyRange() override = default;
    KeyRange& operator=(const KeyRange& other);
    // Made while a Holdwell::BlockBatch stands on the thread (as a key-range set makes
    // the ranges of the keys it is given), a range is carved beside the ones made
    // before it from the batch's chunks; outside a batch it takes a heap block.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    // Asserts one type, not the order.
    void SetRange(const BlockKey& minKey, const BlockKey& maxKey);
    // One end, for a caller that keeps the type and the order.
    void SetMinKey_(const BlockKey& key) { m_MinKey = key; }
    void SetMaxKey_(const BlockKey& key) { m_MaxKey = key; }
    void Empty();
    const BlockKey& GetMinKey() const { return m_MinKey; }
    const BlockKey& GetMaxKey() const { return m_MaxKey; }
    String GetType() const { return m_MaxKey.GetType(); }

    virtual bool IsEmpty() const;
    virtual bool IsValidRange() const;
    // The number of keys; 0 for an empty range. Min and max must have one type, one
    // suffix and one number prefix.
    int GetCount() const;
    // The numbers of both ends are equal.
    bool operator==(const KeyRange& other) const;
    operator String() const { return ToString(true); }

    // The number fields of the range's min (max) key and of the key: negative, 0 or
    // positive as the range's is smaller, equal or greater.
    int CompareMinKey(const BlockKey& key) const;
    int CompareMaxKey(const BlockKey& key) const;

    bool Contains(const BlockKey& key) const;
    bool Includes(const KeyRange& range) const;
    bool Intersects(const KeyRange& range) const;
    // The ranges touch without overlapping; asserts one type.
    bool IsNeighbor(const KeyRange& range) const;
    bool CanMerge(const KeyRange& range) const;
    bool CanMerge(const BlockKey& key) const;

    void Merge(const KeyRange& range);
    // Merge for a caller that has made sure that CanMerge holds.
    void Merge_(const KeyRange& range);
    void Merge(const BlockKey& key);
    void MergeFront(const BlockKey& minKey, const BlockKey& maxKey);
    void MergeRear(const BlockKey& minKey, const BlockKey& maxKey);
    // The range ends (starts) with the exact key below (above) this range's min
    // (max) key: type, number and suffix.
    void AppendLowerRange(const KeyRange& range);
    void AppendUpperRange(const KeyRange& range);
    // Removes the keys of the range; `rest` receives the upper piece when the range
    // lies strictly inside. A range that reaches beyond both ends changes nothing.
    void Exclude(const KeyRange& range, KeyRange& rest);
    // The pieces below and above a splitter that this range includes.
    void Split(const KeyRange& splitter, KeyRange& lower, KeyRange& upper) const;
    BlockKey CutFrontKey();
    // The first nCount keys, or the whole range (which is then emptied) when it has
    // no more, also when its min key cannot be counted up by nCount.
    KeyRangePtr CutFrontSubrange(int nCount);
    // Merges what can be merged, then sorts by min key (type parts, then the keys,
    // by code units).
    static void NormalizeKeyRanges(KeyRangePtrArray& ranges);

    // On the min key, respectively the max key.
    KeyRangeIterator Begin() const;
    KeyRangeIterator End() const;

    String ToString(bool withType) const;
    virtual Holdwell::RefPtr<Markwell::XMLElement> GetXMLElement() const;
    void WriteToXML(Markwell::XMLWriteStream& stream) const;
    // Spaces in names and values written as "&#x20;".
    void WriteToXML(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream) const;
    void WriteToXML(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream) const;
    void WriteTo(Streams::BinaryWriteStreamT<Streams::null_t>& stream) const;
    // Stored data that is no range raises an error naming the byte and leaves the
    // range as it was.
    void ReadFrom(Streams::BinaryReadStreamT<Streams::null_t>& stream);
    // With ignoreSuffix the min key without suffix and the max key with 32 "z".
    Holdwell::CoPtr<Askwell::IFilter> CreateRangeFilter(bool ignoreSuffix);
    Holdwell::CoPtrC<Askwell::IFilter> CreateRangeFilter(bool ignoreSuffix) const;

protected:
    BlockKey m_MinKey;
    BlockKey m_MaxKey;

private:
    void CheckAppended_(const KeyRange& range) const;
};

// Walks the keys of a range (which must outlive it), each with the min key's type
// and suffix. Positions compare whole keys.
class KeyRangeIterator : public vosk::Private::BiIteratorImplT<KeyRangeIterator, BlockKey>
{
public:
    explicit KeyRangeIterator(const KeyRange* pRange);
    KeyRangeIterator(const KeyRangeIterator& other);
    ~KeyRangeIterator() override = default;

    bool AtEnd() const override;
    bool AtLast() const override;
    BlockKey c_At() const override { return m_CurrentKey; }
    // Raises the key's add (subtract) error at the ends of the numbers; the
    // position stays.
    void Next() override;
    void Reset() override { m_CurrentKey = m_pRange->GetMinKey(); }
    bool AtBegin() const override;
    bool AtFirst() const override;
    void Prev() override;
    void ResetToFirst() override { m_CurrentKey = m_pRange->GetMinKey(); }
    void ResetToLast() override { m_CurrentKey = m_pRange->GetMaxKey(); }

private:
    friend class KeyRange;

    const KeyRange* m_pRange;
    BlockKey m_CurrentKey;
};

// A range handed to a user: its owner, the key up to which it is used (empty while
// nothing is taken) and whether it is active.
class UserKeyRange : public KeyRange
{
public:
    using UserID = KelmarUser::UserID;

    UserKeyRange() = default;
    UserKeyRange(const UserID& userID, const BlockKey& minKey, const BlockKey& maxKey);
    UserKeyRange(const UserID& userID, const BlockKey& minKey, const BlockKey& maxKey,
                 const BlockKey& currentKey, bool active);

    const UserID& GetUserID() const { return m_UserID; }
    void SetUserID(const UserID& userID) { m_UserID = userID; }
    const BlockKey& GetCurrentKey() const { return m_CurrentKey; }
    void SetCurrentKey(const BlockKey& key) { m_CurrentKey = key; }
    bool IsActive() const { return m_bActive; }
    String GetBlockType() const { return m_MinKey.GetType(); }

    // Keys, current key and user all empty.
    bool IsEmpty() const override;
    // Keys in order and the current key, when there is one, between them.
    bool IsValidRange() const override;
    // The current key has reached the max key.
    bool IsExpended() const;
    virtual void Empty();
    bool operator==(const UserKeyRange& other) const;
    // By owner, then min key, then max key; current key and flag take no part.
    int CompareKeyInfo(const UserKeyRange& other) const;
    int GetKeyInfoHashValue() const;
    Holdwell::RefPtr<Markwell::XMLElement> GetXMLElement() const override;

private:
    BlockKey m_CurrentKey;
    UserID m_UserID;
    bool m_bActive = false;
};

// The order of keys in the tables of ranges: by the key's ordinal order, hashed by
// the key text. Keys are ordinally equal exactly when their texts are equal unit for
// unit, which == tells without the comparison.
struct KeyOrderTraits
{
    // A key text that has no key object (yet): its units and their hash, which is the
    // hash a key of that text answers.
    struct Units
    {
        const char16_t* m_pUnits;
        int m_nLength;
        int m_nHashValue;
    };

    static int HashValue(const BlockKey& key) { return key.GetHashValue(); }
    static int HashValue(const Units& units) { return units.m_nHashValue; }
    static bool Equal(const BlockKey& a, const BlockKey& b) { return a == b; }
    static bool Equal(const BlockKey& a, const Units& b)
    {
        const BlockKey::String& text = a.GetText();
        return text.Length() == b.m_nLength &&
               (b.m_nLength == 0 ||
                std::char_traits<char16_t>::compare(text.c_str(), b.m_pUnits,
                                                    static_cast<std::size_t>(b.m_nLength)) == 0);
    }
};

struct Attribute_MinKey
{
    static const BlockKey& Get(const KeyRangePtr& range) { return range->GetMinKey(); }
};
struct Attribute_MaxKey
{
    static const BlockKey& Get(const KeyRangePtr& range) { return range->GetMaxKey(); }
};

// A range must not change its key while a table holds it.
using HashTable_KeyRanges_ByMinKey =
    vosk::HashTableT<KeyRangePtr,
                     vosk::HashTableTraits_ByAttr<KeyRangePtr, Attribute_MinKey, KeyOrderTraits>>;
using HashTable_KeyRanges_ByMaxKey =
    vosk::HashTableT<KeyRangePtr,
                     vosk::HashTableTraits_ByAttr<KeyRangePtr, Attribute_MaxKey, KeyOrderTraits>>;

// Ranges by their max key, at most one per key; iteration in bucket order.
class KeyRanges : public Holdwell::RefObject
{
public:
    KeyRanges() = default;
    ~KeyRanges() override = default;

    bool Add(const KeyRangePtr& range);
    int Count() const { return m_Ranges.GetCount(); }
    bool FindByMaxKey(const BlockKey& key, KeyRangePtr& range) const;
    bool RemoveKeyRange(const KeyRangePtr& range);
    vosk::IteratorT_<KeyRangePtr> RangesBegin() const;

private:
    HashTable_KeyRanges_ByMaxKey m_Ranges;
};

} // namespace KelmarDoc
