#include "kelmardoc_keyrangecollector.h"

#include "kelmardoc_keyrangehelpers.h"
#include "kelmardoc_servicesresources.h"

#include <Faulter_Errors.h>
#include <Streams_BinaryStreams.h>
#include <Textura_Functions.h>
#include <zunt_Functor.h>
#include <zunt_Match.h>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using Private::CompareKeys;
using Private::CompareNumbers;
using Private::SameType;

constexpr char kFile[] = "kelmardoc_keyrangecollector";

#define COLLECTOR_ASSERT(cond, text) KELMARDOC_ASSERT(cond, text, kFile)

// Set order: by min number, then by max number.
struct SetOrder
{
    int Compare(const KeyRangePtr& a, const KeyRangePtr& b) const
    {
        const int byMin = CompareNumbers(a->GetMinKey(), b->GetMinKey());
        return byMin != 0 ? byMin : CompareNumbers(a->GetMaxKey(), b->GetMaxKey());
    }
};

// The keys of a range as the set counts them.
long long KeysOf(const KeyRange& range)
{
    return range.GetMaxKey().GetNumberDistance(range.GetMinKey()) + 1;
}

// ---- the text form -----------------------------------------------------------------------

bool IsRangeSeparator(char16_t c)
{
    return Textura::IsSpace(c) || c == u',' || c == u';';
}

// Keys stand in XML attributes and in SQL, where control characters cannot.
bool HoldsControlCharacter(const String& text)
{
    for (int i = 0; i < text.Length(); ++i) {
        if (text[i] < 0x20 || (text[i] >= 0x7F && text[i] <= 0x9F))
            return true;
    }
    return false;
}

void TrimWhiteSpace(String& text)
{
    text.Trim(zunt::MatchFuncT<char16_t>(&Textura::IsSpace));
}

class TextReader
{
public:
    TextReader(const String& text, bool validate) : m_Text(text), m_bValidate(validate) {}

    bool AtEnd() const { return m_nPos >= m_Text.Length(); }
    char16_t Peek() const { return AtEnd() ? u'\0' : m_Text[m_nPos]; }
    void Skip() { ++m_nPos; }
    void SkipWhile(bool (*predicate)(char16_t))
    {
        while (!AtEnd() && predicate(m_Text[m_nPos]))
            ++m_nPos;
    }

    // "(" type ")"
    String ReadType()
    {
        if (Peek() != u'(')
            KELMARDOC_SERVICES_ERROR(Private::IDS_DOCTYPE_EXPECTED);
        Skip();
        SkipWhile(&Textura::IsSpace);
        const int start = m_nPos;
        while (!AtEnd() && Peek() != u')')
            Skip();
        if (AtEnd()) // without its ")" the rest would be taken for the type
            KELMARDOC_SERVICES_ERROR(Private::IDS_DOCTYPE_EXPECTED);
        String type(m_Text.c_str() + start, m_nPos - start);
        Skip();
        TrimWhiteSpace(type);
        if (type.IsEmpty())
            KELMARDOC_SERVICES_ERROR(Private::IDS_DOCTYPE_EXPECTED);
        if (type.Length() > KelmarDef::KEY_TYPE_LENGTH)
            KELMARDOC_SERVICES_ERROR(Private::IDS_KEYTYPE_TOO_LONG, type.SQuote());
        return type;
    }

    // A code, between apostrophes (an inner one doubled) or up to the next white
    // space, ",", "-" or ";".
    BlockKey ReadKey(const String& type)
    {
        SkipWhile(&Textura::IsSpace);
        String code;
        const bool quoted = Peek() == u'\'';
        if (quoted) {
            Skip();
            while (!AtEnd()) {
                if (Peek() == u'\'') {
                    if (m_nPos + 1 < m_Text.Length() && m_Text[m_nPos + 1] == u'\'') {
                        code += u'\'';
                        m_nPos += 2;
                        continue;
                    }
                    break;
                }
                code += Peek();
                Skip();
            }
        } else {
            const int start = m_nPos;
            SkipWhile([](char16_t c) { return !Private::EndsUnquotedCode(c); });
            code = String(m_Text.c_str() + start, m_nPos - start);
        }
        TrimWhiteSpace(code);
        if (code.IsEmpty())
            KELMARDOC_SERVICES_ERROR(Private::IDS_KEYCODE_EXPECTED);
        if (code.Length() > KelmarDef::KEY_NUMBER_LENGTH + KelmarDef::KEY_SUFFIX_LENGTH)
            KELMARDOC_SERVICES_ERROR(Private::IDS_KEYCODE_TOO_LONG, code.SQuote());
        const BlockKey key(type, code);
        if (m_bValidate && (key.GetType_().Length() == 0 || Private::NumberField(key).Length() == 0 ||
                            HoldsControlCharacter(key.GetText())))
            KELMARDOC_SERVICES_ERROR(Private::IDS_KEY_IS_NOT_VALID, key.GetText().SQuote());
        if (quoted) {
            if (Peek() != u'\'')
                KELMARDOC_SERVICES_ERROR(Private::IDS_TRAILING_APO_EXPECTED);
            Skip();
        }
        return key;
    }

private:
    const String& m_Text;
    const bool m_bValidate;
    int m_nPos = 0;
};

} // namespace

// ---- KeyRangeSet -----------------------------------------------------------------------

KeyRangeSet::KeyRangeSet(const KeyRangeSet& other)
    : Holdwell::RefObject(), m_Ranges(other.m_Ranges), m_Bounds(other.m_Bounds),
      m_nIrregular(other.m_nIrregular), m_MinKey(other.m_MinKey), m_MaxKey(other.m_MaxKey),
      m_nKeyCount(other.m_nKeyCount)
{}

KeyRangeSet& KeyRangeSet::operator=(const KeyRangeSet& other)
{
    m_Ranges = other.m_Ranges;
    m_Bounds = other.m_Bounds;
    m_nIrregular = other.m_nIrregular;
    m_MinKey = other.m_MinKey;
    m_MaxKey = other.m_MaxKey;
    m_nKeyCount = other.m_nKeyCount;
    return *this;
}

KeyRangeSet::String KeyRangeSet::GetType() const
{
    return m_MinKey.IsEmpty() ? String() : m_MinKey.GetType();
}

bool KeyRangeSet::Contains(const BlockKey& key) const
{
    const int index = FirstEndingAtOrAbove_(key);
    if (index >= m_Ranges.Count())
        return false;
    long long number;
    if (AllPlain_() && Private::DigitValue(key, number)) // the ranges share the set's type
        return m_Bounds[index].m_nMin <= number && SameType(key, m_MaxKey);
    return m_Ranges[index]->Contains(key);
}

bool KeyRangeSet::Intersects(const KeyRange& range) const
{
    for (int i = 0; i < m_Ranges.Count(); ++i) {
        if (m_Ranges[i]->Intersects(range))
            return true;
    }
    return false;
}

bool KeyRangeSet::Includes(const KeyRangeSet& other) const
{
    for (int r = 0; r < other.m_Ranges.Count(); ++r) {
        const KeyRange::MatchByInclude match{KeyRangePtrC(other.m_Ranges[r])};
        bool found = false;
        for (int i = 0; i < m_Ranges.Count() && !found; ++i)
            found = match(KeyRangePtrC(m_Ranges[i]));
        if (!found)
            return false;
    }
    return true;
}

bool KeyRangeSet::operator==(const KeyRangeSet& other) const
{
    if (CompareKeys(m_MinKey, other.m_MinKey) != 0 || CompareKeys(m_MaxKey, other.m_MaxKey) != 0 ||
        m_nKeyCount != other.m_nKeyCount || m_Ranges.Count() != other.m_Ranges.Count())
        return false;
    for (int i = 0; i < m_Ranges.Count(); ++i) {
        if (m_Ranges[i].Get() != other.m_Ranges[i].Get())
            return false;
    }
    return true;
}

void KeyRangeSet::Empty()
{
    RemoveAll_();
    m_MinKey = BlockKey();
    m_MaxKey = BlockKey();
    m_nKeyCount = 0;
}

void KeyRangeSet::SetRange(const KeyRange& range)
{
    Empty();
    if (range.KeyRange::IsEmpty())
        return;
    InsertAt_(0, KeyRangePtr(new KeyRange(range)));
    m_MinKey = range.GetMinKey();
    m_MaxKey = range.GetMaxKey();
    m_nKeyCount = static_cast<int>(KeysOf(range));
}

void KeyRangeSet::SetKey(const BlockKey& key)
{
    if (!key.IsEmpty())
        SetRange(KeyRange(key, key));
}

// The ranges that the new one overlaps or touches stand next to its place in set
// order, so only they are looked at; they are merged into it in any order with the
// same result, since each takes only the lower min and the higher max.
void KeyRangeSet::AddRange(const KeyRange& range)
{
    if (range.KeyRange::IsEmpty())
        return;
    if (IsEmpty() || (CompareNumbers(range.GetMinKey(), m_MinKey) <= 0 &&
                      CompareNumbers(range.GetMinKey(), m_MaxKey) >= 0)) {
        SetRange(range); // the set's keys all share the number the range starts at
        return;
    }
    const KeyRangePtr added(new KeyRange(range));
    int place = Place_(added);
    long long count = m_nKeyCount;
    bool merged = false;
    // False for a range that neither overlaps nor touches the new one: the walk in
    // that direction ends there.
    const auto absorb = [&](int index) {
        const KeyRange& present = *m_Ranges[index];
        if (!added->Intersects(present) && !added->IsNeighbor(present))
            return false;
        added->Merge_(present);
        count -= KeysOf(present);
        RemoveAt_(index);
        merged = true;
        return true;
    };
    for (int below = place - 1; below >= 0; --below, --place) {
        if (!merged && m_Ranges[below]->Includes(*added))
            return; // held already: nothing changes
        if (!absorb(below))
            break;
    }
    while (place < m_Ranges.Count()) {
        if (!merged && m_Ranges[place]->Includes(*added))
            return;
        if (!absorb(place))
            break;
    }
    Insert_(added);
    m_nKeyCount = static_cast<int>(count + KeysOf(*added));
    m_MinKey = m_Ranges[0]->GetMinKey();
    m_MaxKey = m_Ranges[m_Ranges.Count() - 1]->GetMaxKey();
}

void KeyRangeSet::AddKey(const BlockKey& key)
{
    COLLECTOR_ASSERT(!key.IsEmpty(), "!key.IsEmpty()");
    AddRange(KeyRange(key, key));
}

void KeyRangeSet::AppendRanges(const KeyRangeSet& other)
{
    for (int i = 0; i < other.m_Ranges.Count(); ++i)
        AddRange(*other.m_Ranges[i]);
}

// Only the ranges that the removed one overlaps can change; they are treated from the
// last to the first, as a walk over the whole set would.
void KeyRangeSet::RemoveRange(const KeyRange& range)
{
    if (IsEmpty() || range.KeyRange::IsEmpty())
        return;
    const int first = FirstEndingAtOrAbove_(range.GetMinKey());
    int last = first;
    while (last < m_Ranges.Count() && CompareNumbers(m_Ranges[last]->GetMinKey(), range.GetMaxKey()) <= 0)
        ++last;
    long long before = 0;
    for (int i = first; i < last; ++i)
        before += KeysOf(*m_Ranges[i]);
    const int countBefore = m_Ranges.Count();

    for (int i = last - 1; i >= first; --i) {
        const KeyRange& present = *m_Ranges[i];
        if (present == range && SameType(present.GetMaxKey(), range.GetMaxKey())) {
            RemoveAt_(i);
            break;
        }
        if (present.Includes(range)) {
            if (present.CompareMinKey(range.GetMinKey()) == 0 ||
                present.CompareMaxKey(range.GetMaxKey()) == 0) {
                KeyRange scratch;
                Unshared_(i).Exclude(range, scratch);
                Refresh_(i);
            } else {
                const KeyRangePtr pRange2(new KeyRange), upper(new KeyRange);
                present.Split(range, *pRange2, *upper);
                COLLECTOR_ASSERT(!pRange2->IsEmpty(), "!pRange2->IsEmpty()");
                RemoveAt_(i);
                Insert_(pRange2);
                Insert_(upper);
            }
            break;
        }
        if (range.Includes(present)) {
            RemoveAt_(i);
        } else if (present.Intersects(range)) {
            KeyRange scratch;
            Unshared_(i).Exclude(range, scratch);
            Refresh_(i);
        }
    }

    long long after = 0;
    const int changedEnd = last + m_Ranges.Count() - countBefore;
    for (int i = first; i < changedEnd; ++i)
        after += KeysOf(*m_Ranges[i]);
    if (m_Ranges.IsEmpty()) {
        Empty();
        return;
    }
    m_nKeyCount = static_cast<int>(m_nKeyCount - before + after);
    m_MinKey = m_Ranges[0]->GetMinKey();
    m_MaxKey = m_Ranges[m_Ranges.Count() - 1]->GetMaxKey();
}

void KeyRangeSet::RemoveKey(const BlockKey& key)
{
    COLLECTOR_ASSERT(!key.IsEmpty(), "!key.IsEmpty()");
    RemoveRange(KeyRange(key, key));
}

void KeyRangeSet::UpdateState()
{
    m_nKeyCount = 0;
    m_MinKey = BlockKey();
    m_MaxKey = BlockKey();
    long long count = 0;
    for (int i = m_Ranges.Count() - 1; i >= 0; --i) {
        const KeyRange& range = *m_Ranges[i];
        if (i == m_Ranges.Count() - 1) {
            m_MinKey = range.GetMinKey();
            m_MaxKey = range.GetMaxKey();
        } else {
            if (CompareNumbers(range.GetMinKey(), m_MinKey) < 0)
                m_MinKey = range.GetMinKey();
            if (CompareNumbers(range.GetMaxKey(), m_MaxKey) > 0)
                m_MaxKey = range.GetMaxKey();
        }
        count += KeysOf(range);
    }
    m_nKeyCount = static_cast<int>(count);
}

KeyRangeSet::Bounds KeyRangeSet::BoundsOf_(const KeyRange& range)
{
    long long min, max;
    if (Private::DigitValue(range.GetMinKey(), min) && Private::DigitValue(range.GetMaxKey(), max))
        return Bounds{static_cast<int>(min), static_cast<int>(max)};
    return Bounds{-1, -1};
}

void KeyRangeSet::InsertAt_(int index, const KeyRangePtr& range)
{
    const Bounds bounds = BoundsOf_(*range);
    m_Bounds.InsertAt(index, bounds);
    try {
        m_Ranges.InsertAt(index, range);
    } catch (...) {
        m_Bounds.RemoveAt(index);
        throw;
    }
    if (bounds.m_nMin < 0)
        ++m_nIrregular;
}

void KeyRangeSet::RemoveAt_(int index)
{
    if (m_Bounds[index].m_nMin < 0)
        --m_nIrregular;
    m_Bounds.RemoveAt(index);
    m_Ranges.RemoveAt(index);
}

void KeyRangeSet::RemoveAll_()
{
    m_Ranges.RemoveAll();
    m_Bounds.RemoveAll();
    m_nIrregular = 0;
}

KeyRange& KeyRangeSet::Unshared_(int index)
{
    if (m_Ranges[index]->GetRefCount() > 1)
        m_Ranges[index] = KeyRangePtr(new KeyRange(*m_Ranges[index]));
    return *m_Ranges[index];
}

void KeyRangeSet::Refresh_(int index)
{
    const Bounds bounds = BoundsOf_(*m_Ranges[index]);
    m_nIrregular += (bounds.m_nMin < 0) - (m_Bounds[index].m_nMin < 0);
    m_Bounds[index] = bounds;
}

void KeyRangeSet::Insert_(const KeyRangePtr& range)
{
    InsertAt_(Place_(range), range);
}

int KeyRangeSet::Place_(const KeyRangePtr& range) const
{
    const Bounds bounds = BoundsOf_(*range);
    if (!AllPlain_() || bounds.m_nMin < 0)
        return m_Ranges.FindInsertPosition(SetOrder(), range);
    int low = 0, high = m_Bounds.Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const Bounds& at = m_Bounds[middle];
        if (at.m_nMin < bounds.m_nMin || (at.m_nMin == bounds.m_nMin && at.m_nMax < bounds.m_nMax))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The ranges of a set are sorted and disjoint, so their max numbers ascend as well.
int KeyRangeSet::FirstEndingAtOrAbove_(const BlockKey& key) const
{
    long long number;
    const bool plain = AllPlain_() && Private::DigitValue(key, number);
    int low = 0, high = m_Ranges.Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (plain ? m_Bounds[middle].m_nMax < number : CompareNumbers(m_Ranges[middle]->GetMaxKey(), key) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

KeyRangeSet::String KeyRangeSet::ToStringW(bool withType) const
{
    String text;
    if (IsEmpty())
        return text;
    if (withType)
        text = u"(" + GetType() + u") ";
    for (int i = 0; i < m_Ranges.Count(); ++i) {
        if (i > 0)
            text += u", ";
        text += m_Ranges[i]->ToString(false);
    }
    return text;
}

Textura::StringT<char> KeyRangeSet::ToStringA(bool withType) const
{
    return Textura::StringT<char>(ToStringW(withType));
}

void KeyRangeSet::LoadFromString(const String& text, bool validate)
{
    Empty();
    TextReader reader(text, validate);
    reader.SkipWhile(&Textura::IsSpace);
    if (reader.AtEnd())
        return;
    const String type = reader.ReadType();
    reader.SkipWhile(&Textura::IsSpace);
    while (!reader.AtEnd()) {
        const BlockKey minKey = reader.ReadKey(type);
        reader.SkipWhile(&Textura::IsSpace);
        BlockKey maxKey = minKey;
        if (reader.Peek() == u'-') {
            reader.Skip();
            maxKey = reader.ReadKey(type);
        }
        if (validate && CompareKeys(minKey, maxKey) > 0)
            KELMARDOC_SERVICES_ERROR(Private::IDS_CANNOT_CREATE_KEYRANGE, minKey.GetText().SQuote(),
                                     maxKey.GetText().SQuote());
        AddRange(KeyRange(minKey, maxKey));
        reader.SkipWhile(&IsRangeSeparator);
    }
    UpdateState();
}

void KeyRangeSet::LoadFromString_(const String& text, Faulter::ExceptionInfoPtr& error)
{
    struct Load final : zunt::IFunctor
    {
        Load(KeyRangeSet* set, const String& text) : m_pSet(set), m_Text(text) {}
        void Invoke(void*) const override { m_pSet->LoadFromString(m_Text, true); }

        KeyRangeSet* m_pSet;
        const String& m_Text;
    };
    const Load load(this, text);
    Faulter::SafeExecute_(&load, nullptr, error);
}

void KeyRangeSet::WriteTo(Streams::BinaryWriteStreamT<Streams::null_t>& stream) const
{
    stream.WriteValue(m_Ranges.Count());
    for (int i = 0; i < m_Ranges.Count(); ++i)
        m_Ranges[i]->WriteTo(stream);
    stream.WriteString(m_MinKey.GetText());
    stream.WriteString(m_MaxKey.GetText());
    stream.WriteValue(m_nKeyCount);
}

void KeyRangeSet::ReadFrom(Streams::BinaryReadStreamT<Streams::null_t>& stream)
{
    int count = 0;
    stream >> count;
    // Each range takes at least its two key counts.
    const long long position = stream.Pos64();
    const long long end = stream.Seek64(0, Streams::dirEnd);
    stream.Seek64(position, Streams::dirBegin);
    if (count < 0 || count > (end - position) / 8)
        KELMARDOC_SERVICES_ERROR(Private::IDS_ERR_STORED_KEYRANGE_COUNT, count, position);

    KeyRangeSet read;
    read.m_Ranges.Reserve(count);
    read.m_Bounds.Reserve(count);
    for (int i = 0; i < count; ++i) {
        const KeyRangePtr range(new KeyRange);
        range->ReadFrom(stream);
        if (range->IsEmpty())
            KELMARDOC_SERVICES_ERROR(Private::IDS_ERR_STORED_KEYRANGE_INVALID, String().SQuote(),
                                     String().SQuote(), stream.Pos64());
        if (i > 0) {
            const KeyRange& previous = *read.m_Ranges[i - 1];
            if (!SameType(range->GetMaxKey(), read.m_Ranges[0]->GetMaxKey()) ||
                previous.CompareMaxKey(range->GetMinKey()) >= 0 || range->IsNeighbor(previous))
                KELMARDOC_SERVICES_ERROR(Private::IDS_ERR_STORED_KEYRANGE_ORDER,
                                         range->GetMinKey().GetText().SQuote(),
                                         range->GetMaxKey().GetText().SQuote(), stream.Pos64());
        }
        read.InsertAt_(i, range);
    }
    const BlockKey minKey = Private::ReadStoredKey(stream);
    const BlockKey maxKey = Private::ReadStoredKey(stream);
    int keyCount = 0;
    stream >> keyCount;
    read.UpdateState();
    if (!(minKey == read.m_MinKey) || !(maxKey == read.m_MaxKey) || keyCount != read.m_nKeyCount)
        KELMARDOC_SERVICES_ERROR(Private::IDS_ERR_STORED_KEYRANGESET_STATE, stream.Pos64());
    m_Ranges.Swap(read.m_Ranges);
    m_Bounds.Swap(read.m_Bounds);
    m_nIrregular = read.m_nIrregular;
    m_MinKey = read.m_MinKey;
    m_MaxKey = read.m_MaxKey;
    m_nKeyCount = read.m_nKeyCount;
}

// ---- KeyRangeCollector -----------------------------------------------------------------

void KeyRangeCollector::AddKey(const BlockKey& key)
{
    AddRange(KeyRangePtr(new KeyRange(key, key)));
}

void KeyRangeCollector::AddRange(const KeyRangePtr& pRange)
{
    COLLECTOR_ASSERT(!pRange.IsNull() && !pRange->IsEmpty(), "!pRange.IsEmpty() && !pRange->IsEmpty()");
    COLLECTOR_ASSERT(pRange->IsValidRange(), "pRange->IsValidRange()");
    KeyRangePtr pUpperAdjacentRange;
    if (pRange->GetMaxKey().CanIncrement(1) &&
        m_RangesByMinKey.Lookup(pRange->GetMaxKey() + 1, pUpperAdjacentRange)) {
        COLLECTOR_ASSERT(!pUpperAdjacentRange.IsNull(), "!pUpperAdjacentRange.IsEmpty()");
        RemoveRangeFromCollections(pUpperAdjacentRange);
        pUpperAdjacentRange->AppendLowerRange(*pRange);
    }
    KeyRangePtr pLowerAdjacentRange;
    if (pRange->GetMinKey().CanDecrement(1) &&
        m_RangesByMaxKey.Lookup(pRange->GetMinKey() - 1, pLowerAdjacentRange)) {
        COLLECTOR_ASSERT(!pLowerAdjacentRange.IsNull(), "!pLowerAdjacentRange.IsEmpty()");
        RemoveRangeFromCollections(pLowerAdjacentRange);
        if (pUpperAdjacentRange.IsNull())
            pLowerAdjacentRange->AppendUpperRange(*pRange);
        else
            pUpperAdjacentRange->AppendLowerRange(*pLowerAdjacentRange);
    }
    if (!pUpperAdjacentRange.IsNull())
        AddRangeToCollections(pUpperAdjacentRange);
    else if (!pLowerAdjacentRange.IsNull())
        AddRangeToCollections(pLowerAdjacentRange);
    else
        AddRangeToCollections(pRange);
}

void KeyRangeCollector::Empty()
{
    m_RangesByMaxKey.RemoveAll();
    m_RangesByMinKey.RemoveAll();
}

void KeyRangeCollector::GetKeysRanges(KeyRangePtrArray& ranges) const
{
    ranges.RemoveAll();
    ranges.Reserve(m_RangesByMaxKey.GetCount());
    for (auto it = m_RangesByMaxKey.GetFirst(); !it.AtEnd(); it.Next())
        ranges.Add(it.cref_At());
}

vosk::IteratorT_<KeyRangePtr> KeyRangeCollector::RangesBegin() const
{
    return vosk::IteratorT_<KeyRangePtr>(m_RangesByMaxKey.GetFirst());
}

// A range that holds an equal key takes the new one in, and the grown holder is
// looked at again: each table then has a free place for the range it enters.
void KeyRangeCollector::AddRangeToCollections(const KeyRangePtr& pRange)
{
    COLLECTOR_ASSERT(!pRange.IsNull(), "!pRange.IsEmpty()");
    COLLECTOR_ASSERT(!pRange->IsEmpty(), "!pRange->IsEmpty()");
    KeyRangePtr range = pRange;
    for (;;) {
        KeyRangePtr holder;
        if (!m_RangesByMinKey.Lookup(range->GetMinKey(), holder) &&
            !m_RangesByMaxKey.Lookup(range->GetMaxKey(), holder))
            break;
        if (holder.Get() == range.Get())
            return; // entered already
        RemoveRangeFromCollections(holder);
        holder->Merge(*range);
        range = holder;
    }
    m_RangesByMinKey.Add(range);
    m_RangesByMaxKey.Add(range);
}

void KeyRangeCollector::RemoveRangeFromCollections(const KeyRangePtr& pRange)
{
    HashTable_KeyRanges_ByMinKey::Item* byMin;
    if (m_RangesByMinKey.Find(pRange->GetMinKey(), byMin) && byMin->m_Value.Get() == pRange.Get())
        m_RangesByMinKey.Remove(pRange);
    HashTable_KeyRanges_ByMaxKey::Item* byMax;
    if (m_RangesByMaxKey.Find(pRange->GetMaxKey(), byMax) && byMax->m_Value.Get() == pRange.Get())
        m_RangesByMaxKey.Remove(pRange);
}

} // namespace KelmarDoc
