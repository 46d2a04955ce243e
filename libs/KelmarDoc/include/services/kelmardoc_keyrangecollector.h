// Key-range sets, ordered sets of key ranges of one type, and the collector that
// gathers keys into ranges by exact adjacency.
//
// A set keeps its ranges sorted by min number, then max number, merged wherever two
// would overlap or touch, with its min key, max key and key count. Its forms:
//
//   text     "(" type ") " ranges joined by ", " (the range's text form without
//            type); read back with any white space, "," and ";" between ranges
//            and "-" between the codes of a range, e.g. "(DOC) 1-5, 7; 9"
//   binary   | count (int32) | each range (min key, max key) | min key | max key |
//            | key count (int32) |, integers little-endian, keys as 32-bit counts
//            of UTF-16 units and the units
//
// Ranges are shared between a set and its copies; a set that cuts a shared range
// cuts a copy of it, so that its copies keep what they hold. A range whose keys are
// the set's type and 8 digits and nothing else is held as its two numbers: its object
// is made when one is asked for (GetRange, At), new at each call, and such ranges are
// the same range objects of a set and its copy while neither has changed them: a set
// whose plain ranges a copy shares adds and changes ranges as objects.
#pragma once

#include "kelmardoc_keyrange.h"

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <vosk_Iterators.h>

#include <memory>

namespace KelmarDoc {

namespace Private {
struct KeyRangeBounds;
struct KeyRangeEntry;
struct KeyRangePlainType;
struct KeyRangeRunPos;
class KeyRangeRuns;
} // namespace Private

class KeyRangeSet : public Holdwell::RefObject
{
public:
    using String = Textura::StringT<char16_t>;

    KeyRangeSet();
    KeyRangeSet(const KeyRangeSet& other);
    KeyRangeSet& operator=(const KeyRangeSet& other);
    ~KeyRangeSet() override;

    bool IsEmpty() const;
    int Count() const;
    // Each found by walking one path of the ranges' tree.
    KeyRange GetRange(int index) const;
    KeyRangePtrC At(int index) const;
    const BlockKey& GetMinKey() const { return m_MinKey; }
    const BlockKey& GetMaxKey() const { return m_MaxKey; }
    int GetKeyCount() const { return m_nKeyCount; }
    String GetType() const;

    // Found by halving the sorted ranges.
    bool Contains(const BlockKey& key) const;
    bool Intersects(const KeyRange& range) const;
    // Every range of the other set includes some range of this one.
    bool Includes(const KeyRangeSet& other) const;
    // Equal bounds and count, and the same range objects in the same order: a plain
    // range is the same in a set and its copy while both hold it unchanged.
    bool operator==(const KeyRangeSet& other) const;

    void Empty();
    // An empty range empties the set.
    void SetRange(const KeyRange& range);
    void SetKey(const BlockKey& key);
    // Merges the range with every range it overlaps or touches; an empty range adds
    // nothing.
    void AddRange(const KeyRange& range);
    void AddKey(const BlockKey& key);
    void AppendRanges(const KeyRangeSet& other);
    void RemoveRange(const KeyRange& range);
    void RemoveKey(const BlockKey& key);
    void UpdateState();

    String ToStringW(bool withType) const;
    Textura::StringT<char> ToStringA(bool withType) const;
    // Replaces the set by the ranges of the text; an error leaves the ranges read so
    // far. With validate a reversed pair and a key without type or number or with a
    // control character are errors.
    void LoadFromString(const String& text, bool validate);
    // LoadFromString(text, true), handing an error back instead of raising it.
    void LoadFromString_(const String& text, Faulter::ExceptionInfoPtr& error);

    void WriteTo(Streams::BinaryWriteStreamT<Streams::null_t>& stream) const;
    // Replaces the set by a stored one; stored data that is no such set raises an
    // error naming the byte and leaves the set as it was.
    void ReadFrom(Streams::BinaryReadStreamT<Streams::null_t>& stream);

private:
    using Bounds = Private::KeyRangeBounds;
    using Pos = Private::KeyRangeRunPos;

    using Entry = Private::KeyRangeEntry;

    static Bounds BoundsOf_(const KeyRange& range);
    bool AllPlain_() const { return m_nIrregular == 0; }

    // Every change of the ranges goes through these, which keep the bounds in step.
    void InsertAt_(int index, const KeyRangePtr& range);
    Pos Insert_(Pos pos, const KeyRangePtr& range);
    // The same for a range whose bounds the caller has at hand.
    Pos Insert_(Pos pos, const KeyRangePtr& range, Bounds bounds);
    // The entry of a new range, without its object where the range is plain.
    Entry Filed_(const KeyRangePtr& range, Bounds bounds);
    Pos InsertEntry_(Pos pos, Entry entry);
    void RemoveAt_(int index);
    Pos Erase_(Pos pos);
    void RemoveAll_();
    // The range at `index` for a change in place, copied first when another owner
    // shares it; Refresh_ afterwards.
    KeyRange& Unshared_(int index);
    KeyRange& Unshared_(Pos pos);
    // The range of an entry: its object, or the plain range made in `made`.
    const KeyRange& RangeOf_(Pos pos, KeyRange& made) const;
    const KeyRange& RangeOf_(int index, KeyRange& made) const;
    // The object of the entry at `pos`, made anew for a plain range.
    KeyRangePtr ObjectOf_(Pos pos) const;
    // Whether the key is a plain range's; the first such key of a set that has no
    // plain type names it.
    bool Plain_(const BlockKey& key);
    // A copy shares the plain ranges: one added or changed then becomes a range object
    // of the set's own, and the others stay the copy's too.
    bool PlainShared_() const { return m_pPlain.use_count() > 1; }
    void Refresh_(int index);
    void Insert_(const KeyRangePtr& range);
    // Where the range goes in set order, and its index.
    Pos Place_(const KeyRange& range) const;
    int PlaceIndex_(const KeyRange& range) const;
    // The first range whose max number is not below the key's, and its index.
    Pos FirstEndingAtOrAbove_(const BlockKey& key) const;
    int FirstIndexEndingAtOrAbove_(const BlockKey& key) const;
    // AddKey for a key with a number field of 8 digits in a set of such ranges;
    // false (having changed nothing) where AddRange would do more than compare
    // numbers.
    bool AddPlainKey_(const BlockKey& key, int number);

    // The ranges in set order, each with its bounds.
    std::unique_ptr<Private::KeyRangeRuns> m_pRanges;
    std::shared_ptr<Private::KeyRangePlainType> m_pPlain;
    int m_nIrregular = 0;
    BlockKey m_MinKey;
    BlockKey m_MaxKey;
    int m_nKeyCount = 0;
};

using KeyRangeSetPtr = Holdwell::AutoPtr<KeyRangeSet>;
using KeyRangeSetPtrC = Holdwell::AutoPtrC<KeyRangeSet>;

// Collects keys and ranges into as few ranges as exact adjacency (type, number one
// apart, suffix) allows, by two hash lookups per addition. Ranges are shared, not
// copied: one that joins no neighbour is kept as the caller's object, and joining
// changes a kept range in place. Both tables always hold the same ranges; a range
// that meets an equal min or max key already held is merged into the holder.
// Overlaps elsewhere are not looked for.
class KeyRangeCollector : public Holdwell::RefObject
{
public:
    KeyRangeCollector() = default;
    ~KeyRangeCollector() override = default;

    void AddKey(const BlockKey& key);
    void AddRange(const KeyRangePtr& pRange);
    void Empty();
    bool IsEmpty() const { return m_RangesByMaxKey.IsEmpty(); }
    // Replaces the array's content by the ranges, in the tables' order (not sorted).
    void GetKeysRanges(KeyRangePtrArray& ranges) const;
    vosk::IteratorT_<KeyRangePtr> RangesBegin() const;

    // Into both tables, merged first into a range that holds an equal key.
    void AddRangeToCollections(const KeyRangePtr& pRange);
    // Takes this very range out of both tables.
    void RemoveRangeFromCollections(const KeyRangePtr& pRange);

private:
    HashTable_KeyRanges_ByMaxKey m_RangesByMaxKey;
    HashTable_KeyRanges_ByMinKey m_RangesByMinKey;
};

using KeyRangeCollectorPtr = Holdwell::AutoPtr<KeyRangeCollector>;

} // namespace KelmarDoc
