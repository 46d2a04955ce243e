/*
 * Hands out keys from two pools in memory: ranges given back earlier, lowest first, and, when
 * there are none, a range reserved from the store. CheckActiveRange and NextKeyBlock hold the
 * arithmetic for a reservation: whether a current key can go on, and which keys come next. Flush
 * ends a round: what is left of the reserved range joins the returned ones, the current key is
 * lowered if one of them borders the free part, and the others are stored. The next request for a
 * key then loads the stored ranges again.
 */
#include "sessions/kelmardoc_keyrangehelpers.h"

#include <kelmardoc_keygenerators.h>

#include <Faulter_Errors.h>

namespace KelmarDoc {

namespace {

constexpr const char* kFile = "source\\kelmardoc_keygenerators";

void Check(bool condition, const char* expression, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(expression, kFile, line);
}

// The pools cut and merge their ranges in place, so a range that stays in use elsewhere enters the
// list as an object of its own.
KeyRangePtr Copy(const KeyRange& range)
{
    return KeyRangePtr(new KeyRange(range));
}

// The key counted up by n; past the largest number it raises the key's add error.
BlockKey Plus(BlockKey key, int n)
{
    key.Increment(n);
    return key;
}

// Calls `visit` with every key of a non-empty range, lowest first. The walk stops on
// the max key itself, so that a range ending at the largest number is walked too.
template <class Visit>
void ForEachKey(const KeyRange& range, const Visit& visit)
{
    for (KeyRangeIterator it = range.Begin();; it.Next()) {
        visit(it.c_At());
        if (it.AtLast())
            break;
    }
}

} // namespace

UserKeyGeneratorBase::ActiveRangeState UserKeyGeneratorBase::CheckActiveRange(const BlockKey& currentKey,
                                                                              const BlockKey& minKey,
                                                                              const BlockKey& maxKey)
{
    // Keys of another type than the range's are no part of it: the row is invalid
    // rather than a failed assertion of the key arithmetic.
    if (minKey.IsEmpty() || maxKey.IsEmpty() || !Private::SameType(minKey, maxKey) || minKey > maxKey)
        return ActiveRangeState::invalid;
    if (!currentKey.IsEmpty()) {
        if (!Private::SameType(currentKey, minKey))
            return ActiveRangeState::invalid;
        // A current key exactly one below the min key is accepted, as nothing is reserved yet.
        // With a range of 100 to 200, 99 is valid, 98 and 201 are invalid, and 200 is used up.
        if ((currentKey < minKey && currentKey.GetNumberDistance(minKey) != -1) || currentKey > maxKey)
            return ActiveRangeState::invalid;
        if (currentKey == maxKey)
            return ActiveRangeState::usedUp;
    }
    return ActiveRangeState::valid;
}

// The caller rules out a used-up range first, since a current key equal to the max key would start
// the block past the end. The block is cut short at the max key: with 100 to 110 and a count of
// 15, an empty current key gives 100 to 110, and 105 with a count of 3 gives 106 to 108.
KeyRange UserKeyGeneratorBase::NextKeyBlock(const BlockKey& currentKey, const BlockKey& minKey,
                                            const BlockKey& maxKey, int count)
{
    // A current key one below the min key means that nothing is reserved yet.
    if (currentKey.IsEmpty() || currentKey < minKey) {
        const long long available = maxKey.GetNumberDistance(minKey) + 1;
        return KeyRange(minKey, count < available ? Plus(minKey, count - 1) : maxKey);
    }
    const long long available = maxKey.GetNumberDistance(currentKey);
    // The count is compared before it is added, so a large count near the largest number ends at
    // the max key instead of raising the add error.
    return KeyRange(Plus(currentKey, 1), count < available ? Plus(currentKey, count) : maxKey);
}

void UserKeyGeneratorBase::Reserve_(int count)
{
    Check(count > 0, "Count > 0", __LINE__);
    // Keys still in the reserved range would be overwritten and lost.
    Check(m_ReservedRange.IsEmpty(), "m_ReservedRange.IsEmpty()", __LINE__);
    // The store has written its current key when it returns: a key reaches the caller
    // only after the statement that reserved it ran.
    m_ReservedRange = ReserveKeyRange(count);
}

BlockKey UserKeyGeneratorBase::GenerateKey()
{
    if (const KeyRangePtr returned = TakeReturnedKeyRange()) {
        const BlockKey key = returned->CutFrontKey();
        // TakeReturnedKeyRange took the whole range off the list, so the keys behind the first one
        // must go back.
        if (!returned->IsEmpty())
            AddReturnedKeyRange(returned);
        return key;
    }
    if (m_ReservedRange.IsEmpty())
        Reserve_(ReservesKeyBlocks() ? 15 : 1);
    Check(!m_ReservedRange.IsEmpty(), "!m_ReservedRange.IsEmpty()", __LINE__);
    return m_ReservedRange.CutFrontKey();
}

// A returned range is handed out whole, whatever the count, so the caller must go by the range it
// receives. The keys are noted under the context name, which the ReturnKeyRange overload with a
// context checks against.
KeyRangePtr UserKeyGeneratorBase::GenerateKeyRange(const String& contextName, int count)
{
    KeyRangePtr result = TakeReturnedKeyRange();
    if (!result) {
        if (m_ReservedRange.IsEmpty())
            Reserve_(ReservesKeyBlocks() ? count : 1);
        Check(!m_ReservedRange.IsEmpty(), "!m_ReservedRange.IsEmpty()", __LINE__);
        result = m_ReservedRange.CutFrontSubrange(count);
    }
    RegisterGeneratedKeyRange(contextName, *result);
    return result;
}

void UserKeyGeneratorBase::RegisterGeneratedKeyRange(const String& contextName, const KeyRange& range)
{
    KeySetPtr set;
    if (!m_GeneratedKeys.Lookup(contextName, set)) {
        set = KeySetPtr(new KeySet);
        m_GeneratedKeys.Set(contextName, set);
    }
    ForEachKey(range, [&](const BlockKey& key) { set->keys.Add(KelmarDef::DocKey(key.GetText())); });
}

void UserKeyGeneratorBase::ReturnKeyRange(const KeyRange& range)
{
    // The reserved rest joins the list too, so that the next key is the lowest of both pools.
    if (!m_ReservedRange.IsEmpty()) {
        AddReturnedKeyRange(Copy(m_ReservedRange));
        m_ReservedRange.Empty();
    }
    AddReturnedKeyRange(Copy(range));
    KeyRange::NormalizeKeyRanges(m_ReturnedKeyRanges);
    Check(m_ReturnedKeyRanges.Count() > 0, "m_ReturnedKeyRanges.Count() > 0", __LINE__);
}

// For a context that generated nothing the call has no effect. Keys leave the context's set as
// they come back, so returning the same range twice fails the check, which stands before the range
// can enter the list.
void UserKeyGeneratorBase::ReturnKeyRange(const String& contextName, const KeyRange& range)
{
    KeySetPtr set;
    if (!m_GeneratedKeys.Lookup(contextName, set))
        return;
    bool bReturnKeyRangeContains = true;
    ForEachKey(range, [&](const BlockKey& key) {
        if (!set->keys.Remove(KelmarDef::DocKey(key.GetText())))
            bReturnKeyRangeContains = false;
    });
    Check(bReturnKeyRangeContains, "bReturnKeyRangeContains", __LINE__);
    ReturnKeyRange(range);
}

void UserKeyGeneratorBase::ExcludeUsedKeyRange(const KeyRange& used)
{
    if (!m_ReservedRange.IsEmpty() && m_ReservedRange.Intersects(used)) {
        // Used keys in the middle leave two pieces: 10 to 20 without 13 to 15 is 10 to 12 and 16
        // to 20. One stays in the range, the other comes out in `rest`.
        KeyRange rest;
        m_ReservedRange.Exclude(used, rest);
        if (!rest.IsEmpty())
            AddReturnedKeyRange(Copy(rest));
        return;
    }
    // Walking down keeps the index right when an entry is removed, and pieces appended at the end
    // are not visited again.
    for (int i = m_ReturnedKeyRanges.Count() - 1; i >= 0; --i) {
        const KeyRangePtr returnedRange = m_ReturnedKeyRanges[i];
        Check(!returnedRange.IsNull(), "!returnedRange.IsEmpty()", __LINE__);
        // An exact match is dropped here because excluding it would leave an empty range, which
        // the list must not hold.
        if (returnedRange->GetMinKey() == used.GetMinKey() &&
            returnedRange->GetMaxKey() == used.GetMaxKey()) {
            m_ReturnedKeyRanges.RemoveAt(i);
            continue;
        }
        if (!returnedRange->Intersects(used))
            continue;
        KeyRange rest;
        returnedRange->Exclude(used, rest);
        Check(!returnedRange->IsEmpty(), "!returnedRange->IsEmpty()", __LINE__);
        if (!rest.IsEmpty())
            AddReturnedKeyRange(Copy(rest));
    }
}

// Without a merge the list keeps the caller's object itself, not a copy. The search stops at the
// first match, so the grown range may touch another entry until the list is normalised.
void UserKeyGeneratorBase::AddReturnedKeyRange(const KeyRangePtr& range)
{
    Check(!range.IsNull(), "!pRange.IsEmpty()", __LINE__);
    Check(!range->IsEmpty(), "!pRange->IsEmpty()", __LINE__);
    for (int i = 0; i < m_ReturnedKeyRanges.Count(); ++i) {
        const KeyRangePtr& p = m_ReturnedKeyRanges[i];
        if (p->CanMerge(*range)) {
            p->Merge(*range);
            Check(!p->IsEmpty(), "!p->IsEmpty()", __LINE__);
            return;
        }
    }
    m_ReturnedKeyRanges.Add(range);
}

KeyRangePtr UserKeyGeneratorBase::TakeReturnedKeyRange()
{
    if (!m_bReturnedRangesLoaded) {
        // Ranges given back in memory before the load make way for the stored ones.
        m_ReturnedKeyRanges.RemoveAll();
        KeyRangePtrArray loaded;
        LoadReturnedKeyRanges(loaded);
        for (int i = 0; i < loaded.Count(); ++i)
            AddReturnedKeyRange(loaded[i]);
        // Set last, so that a load that raises is tried again on the next call.
        m_bReturnedRangesLoaded = true;
    }
    if (m_ReturnedKeyRanges.IsEmpty())
        return {};
    // The first entry is the lowest only after normalising.
    KeyRange::NormalizeKeyRanges(m_ReturnedKeyRanges);
    const KeyRangePtr lowest = m_ReturnedKeyRanges[0];
    m_ReturnedKeyRanges.RemoveAt(0);
    Check(!lowest->IsEmpty(), "!pRange->IsEmpty()", __LINE__);
    return lowest;
}

void UserKeyGeneratorBase::SaveReturnedKeyRanges()
{
    Check(m_ReservedRange.IsEmpty(), "m_ReservedRange.IsEmpty()", __LINE__);
    if (!m_ReturnedKeyRanges.IsEmpty()) {
        KeyRange::NormalizeKeyRanges(m_ReturnedKeyRanges);
        for (int i = 0; i < m_ReturnedKeyRanges.Count(); ++i) {
            Check(!m_ReturnedKeyRanges[i].IsNull(), "!pRange.IsEmpty()", __LINE__);
            SaveReturnedRange(m_ReturnedKeyRanges[i]);
        }
        m_ReturnedKeyRanges.RemoveAll();
    }
    m_bReturnedRangesLoaded = false;
}

// Lowers the stored current key instead of storing a returned range that borders the free part.
// With an active range of 100 to 200, a current key of 150 and 141 to 150 returned, the free part
// grows to 141 to 200 and the current key becomes 140.
void UserKeyGeneratorBase::GiveBackToActiveRange_()
{
    const KeyRangePtr pFreeKeyRange = GetFreeKeyRange();
    if (pFreeKeyRange.IsNull() || pFreeKeyRange->IsEmpty())
        return;
    const KeyRangePtr pActiveKeyRange = GetActiveKeyRange();
    Check(!pActiveKeyRange.IsNull(), "!pActiveKeyRange.IsEmpty()", __LINE__);
    Check(pActiveKeyRange->GetMaxKey() == pFreeKeyRange->GetMaxKey(),
          "pActiveKeyRange->GetMaxKey() == pFreeKeyRange->GetMaxKey()", __LINE__);
    const BlockKey& currentKey = pFreeKeyRange->GetMinKey();
    const BlockKey& maxKey = pFreeKeyRange->GetMaxKey();
    // A used-up range has no free key: only a returned range that holds the max key
    // reaches it.
    const bool usedUp = !(currentKey < maxKey);
    // The free range's min key is the current key, already reserved, so the free keys start one
    // above it.
    KeyRange free(usedUp ? maxKey : Plus(currentKey, 1), maxKey);
    for (int i = 0; i < m_ReturnedKeyRanges.Count(); ++i) {
        const KeyRange& returned = *m_ReturnedKeyRanges[i];
        if (usedUp ? !returned.Contains(maxKey) : !free.CanMerge(returned))
            continue;
        free.Merge(returned);
        const BlockKey& first = free.GetMinKey();
        // Stays empty when the merged range reaches down to the active range's min key:
        // NextKeyBlock then starts at the min key again.
        BlockKey newCurrent;
        if (!(first == pActiveKeyRange->GetMinKey()) && first.CanDecrement(1))
            newCurrent = first - 1;
        // When another session reserved meanwhile the range stays returned and is
        // stored with the others.
        if (UpdateCurrentKey(newCurrent))
            m_ReturnedKeyRanges.RemoveAt(i);
        return;
    }
}

void UserKeyGeneratorBase::Flush()
{
    // This must come first, as the reserved rest usually borders the free part: if 101 to 115 was
    // reserved and 106 to 115 is left, the current key can go back from 115 to 105.
    // SaveReturnedKeyRanges also insists on an empty reserved range.
    if (!m_ReservedRange.IsEmpty()) {
        AddReturnedKeyRange(Copy(m_ReservedRange));
        m_ReservedRange.Empty();
    }
    if (!m_ReturnedKeyRanges.IsEmpty()) {
        KeyRange::NormalizeKeyRanges(m_ReturnedKeyRanges);
        GiveBackToActiveRange_();
    }
    SaveReturnedKeyRanges();
}

} // namespace KelmarDoc
