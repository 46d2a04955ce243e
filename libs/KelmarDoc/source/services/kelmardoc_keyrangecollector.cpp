#include "kelmardoc_keyrangecollector.h"

#include "kelmardoc_keyrangeruns.h"
#include "sessions/kelmardoc_keyrangehelpers.h"
#include "sessions/kelmardoc_servicesresources.h"

#include <Faulter_Errors.h>
#include <Holdwell_BlockBatch.h>
#include <Streams_BinaryStreams.h>
#include <Textura_Functions.h>
#include <zunt_Functor.h>
#include <zunt_Match.h>

#include <algorithm>
#include <utility>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using Private::CompareKeys;
using Private::CompareNumbers;
using Private::SameType;
using Runs = Private::KeyRangeRuns;
using Entry = Private::KeyRangeEntry;
using PlainType = Private::KeyRangePlainType;

constexpr char kFile[] = "kelmardoc_keyrangecollector";

#define COLLECTOR_ASSERT(cond, text) KELMARDOC_ASSERT(cond, text, kFile)

// The keys of a range as the set counts them.
long long KeysOf(const KeyRange& range)
{
    return range.GetMaxKey().GetNumberDistance(range.GetMinKey()) + 1;
}

// CanIncrement(1) and key + 1 (delta 1), or CanDecrement(1) and key - 1 (delta -1),
// in one step, for looking the counted key up. A key whose text reads as itself (a
// type part that starts with no space, a trimmed suffix) with 8 digits is counted in
// a copy of its units, which is the text counting gives, and no key object is made;
// `m_bExact` then says that the counted key counts back to the key's very text.
struct CountedKey
{
    bool Count(const BlockKey& key, int delta)
    {
        const String& text = key.GetText();
        const int n = text.Length();
        const char16_t* c = text.c_str();
        long long value;
        m_bExact = n >= 16 && n <= 48 && c[0] != u' ' && (n == 16 || (c[16] != u' ' && c[n - 1] != u' ')) &&
                   Private::DigitValue(key, value);
        if (m_bExact) {
            value += delta;
            if (value < 0 || value > Private::kLargestKeyNumber)
                return false;
            std::copy_n(c, n, m_Units);
            for (int i = 15; i >= 8; --i, value /= 10)
                m_Units[i] = static_cast<char16_t>(u'0' + value % 10);
            m_Probe = {m_Units, n, Textura::_HashValue(m_Units, n)};
            return true;
        }
        if (delta > 0 ? !key.CanIncrement(1) : !key.CanDecrement(1))
            return false;
        m_Key = delta > 0 ? key + 1 : key - 1;
        return true;
    }

    template <class Table>
    bool Lookup(const Table& table, KeyRangePtr& range) const
    {
        return m_bExact ? table.Lookup(m_Probe, range) : table.Lookup(m_Key, range);
    }
    template <class Table>
    bool Find(const Table& table, typename Table::Item*& item) const
    {
        return m_bExact ? table.Find(m_Probe, item) : table.Find(m_Key, item);
    }

    bool m_bExact = false;
    char16_t m_Units[48];
    KeyOrderTraits::Units m_Probe{};
    BlockKey m_Key;
};

// The range of one key, for a set or a collector that makes one for each key it is
// given that joins no range: carved beside the ranges made before it, which saves
// the heap a block for each (and its release, and the walks of glibc's fast bins
// that many such releases bring) and keeps ranges made together close.
KeyRangePtr NewRange(const BlockKey& key)
{
    const Holdwell::BlockBatch batch;
    return KeyRangePtr(new KeyRange(key));
}

// A plain range's keys, made from its numbers.
void MakePlain(const PlainType& type, Private::KeyRangeBounds bounds, KeyRange& range)
{
    const BlockKey min = type.Key(bounds.m_nMin);
    range.SetMinKey_(min);
    range.SetMaxKey_(bounds.m_nMax == bounds.m_nMin ? min : type.Key(bounds.m_nMax));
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

KeyRangeSet::KeyRangeSet() : m_pRanges(std::make_unique<Private::KeyRangeRuns>()) {}

KeyRangeSet::KeyRangeSet(const KeyRangeSet& other)
    : Holdwell::RefObject(), m_pRanges(std::make_unique<Private::KeyRangeRuns>(*other.m_pRanges)),
      m_pPlain(other.m_pPlain), m_nIrregular(other.m_nIrregular), m_MinKey(other.m_MinKey),
      m_MaxKey(other.m_MaxKey), m_nKeyCount(other.m_nKeyCount)
{}

KeyRangeSet& KeyRangeSet::operator=(const KeyRangeSet& other)
{
    *m_pRanges = *other.m_pRanges;
    m_pPlain = other.m_pPlain;
    m_nIrregular = other.m_nIrregular;
    m_MinKey = other.m_MinKey;
    m_MaxKey = other.m_MaxKey;
    m_nKeyCount = other.m_nKeyCount;
    return *this;
}

KeyRangeSet::~KeyRangeSet() = default;

bool KeyRangeSet::IsEmpty() const
{
    return m_pRanges->Count() == 0;
}

int KeyRangeSet::Count() const
{
    return m_pRanges->Count();
}

KeyRange KeyRangeSet::GetRange(int index) const
{
    KeyRange made;
    return RangeOf_(index, made);
}

KeyRangePtrC KeyRangeSet::At(int index) const
{
    return KeyRangePtrC(ObjectOf_(m_pRanges->Locate(index)));
}

KeyRangeSet::String KeyRangeSet::GetType() const
{
    return m_MinKey.IsEmpty() ? String() : m_MinKey.GetType();
}

bool KeyRangeSet::Contains(const BlockKey& key) const
{
    const Runs& ranges = *m_pRanges;
    long long number;
    if (AllPlain_() && Private::DigitValue(key, number)) { // the ranges share the set's type
        const Pos pos = FirstEndingAtOrAbove_(key);
        return !ranges.IsEnd(pos) && ranges.At(pos).m_Bounds.m_nMin <= number && SameType(key, m_MaxKey);
    }
    const int index = FirstIndexEndingAtOrAbove_(key);
    KeyRange made;
    return index < ranges.Count() && RangeOf_(index, made).Contains(key);
}

bool KeyRangeSet::Intersects(const KeyRange& range) const
{
    const Runs& ranges = *m_pRanges;
    KeyRange made;
    for (Pos pos = ranges.Begin(); !ranges.IsEnd(pos); pos = ranges.Next(pos)) {
        if (RangeOf_(pos, made).Intersects(range))
            return true;
    }
    return false;
}

bool KeyRangeSet::Includes(const KeyRangeSet& other) const
{
    const Runs& ranges = *m_pRanges;
    const Runs& others = *other.m_pRanges;
    for (Pos r = others.Begin(); !others.IsEnd(r); r = others.Next(r)) {
        const KeyRange::MatchByInclude match{KeyRangePtrC(other.ObjectOf_(r))};
        bool found = false;
        for (Pos i = ranges.Begin(); !ranges.IsEnd(i) && !found; i = ranges.Next(i))
            found = match(KeyRangePtrC(ObjectOf_(i)));
        if (!found)
            return false;
    }
    return true;
}

bool KeyRangeSet::operator==(const KeyRangeSet& other) const
{
    const Runs& ranges = *m_pRanges;
    const Runs& others = *other.m_pRanges;
    if (CompareKeys(m_MinKey, other.m_MinKey) != 0 || CompareKeys(m_MaxKey, other.m_MaxKey) != 0 ||
        m_nKeyCount != other.m_nKeyCount || ranges.Count() != others.Count())
        return false;
    for (Pos i = ranges.Begin(), o = others.Begin(); !ranges.IsEnd(i);
         i = ranges.Next(i), o = others.Next(o)) {
        const Runs::CRef mine = ranges.At(i), theirs = others.At(o);
        if (mine.m_pRange.Get() != theirs.m_pRange.Get())
            return false;
        if (!mine.m_pRange && (m_pPlain != other.m_pPlain || mine.m_Bounds.m_nMin != theirs.m_Bounds.m_nMin ||
                               mine.m_Bounds.m_nMax != theirs.m_Bounds.m_nMax))
            return false; // plain ranges: the same while the type is shared and the numbers are equal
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
    Runs& ranges = *m_pRanges;
    const KeyRangePtr added(new KeyRange(range));
    Pos place = Place_(*added);
    long long count = m_nKeyCount;
    bool merged = false;
    // False for a range that neither overlaps nor touches the new one: the walk in
    // that direction ends there.
    KeyRange made;
    const auto absorb = [&](Pos pos) {
        const KeyRange& present = RangeOf_(pos, made);
        if (!added->Intersects(present) && !added->IsNeighbor(present))
            return false;
        added->Merge_(present);
        count -= KeysOf(present);
        merged = true;
        return true;
    };
    while (!ranges.IsBegin(place)) {
        const Pos below = ranges.Prev(place);
        if (!merged && RangeOf_(below, made).Includes(*added))
            return; // held already: nothing changes
        if (!absorb(below))
            break;
        place = Erase_(below);
    }
    while (!ranges.IsEnd(place)) {
        if (!merged && RangeOf_(place, made).Includes(*added))
            return;
        if (!absorb(place))
            break;
        place = Erase_(place);
    }
    Insert_(added);
    m_nKeyCount = static_cast<int>(count + KeysOf(*added));
    m_MinKey = RangeOf_(ranges.Begin(), made).GetMinKey();
    m_MaxKey = RangeOf_(ranges.Prev(ranges.End()), made).GetMaxKey();
}

// AddRange of the key's range, reckoned on the bounds. In a set of such ranges, which
// share one type and neither overlap nor touch, AddRange looks at the ranges right
// below and above the key's place only, its tests of them compare their numbers, and
// what it puts in their place is the range below or above widened by the key, or the
// two joined: that range is widened here in place, unless another owner shares it.
bool KeyRangeSet::AddPlainKey_(const BlockKey& key, int number)
{
    Runs& ranges = *m_pRanges;
    if (!SameType(key, m_MaxKey))
        return false; // AddRange raises what it raises
    if (number <= ranges.First().m_Bounds.m_nMin && number >= ranges.Last().m_Bounds.m_nMax)
        return false; // AddRange makes the key the whole set
    // Place_ of the key's range: the first range that starts at or above the number.
    const Pos above = ranges.Search([number](const Bounds& at) { return at.m_nMin < number; });
    Pos below{};
    bool joinsBelow = false;
    if (!ranges.IsBegin(above)) {
        below = ranges.Prev(above);
        const Bounds& bounds = ranges.At(below).m_Bounds;
        if (bounds.m_nMax >= number)
            return true; // held already
        joinsBelow = bounds.m_nMax == number - 1;
    }
    bool joinsAbove = false;
    if (!ranges.IsEnd(above)) {
        const Bounds& bounds = ranges.At(above).m_Bounds;
        if (bounds.m_nMin == number)
            return true;
        joinsAbove = bounds.m_nMin == number + 1;
    }
    // The bounds follow from the numbers, and only the end that moves is written: in
    // the bounds alone where the range and the key are plain and no copy shares the
    // plain ranges, else in the range object, which a plain range is made into first
    // (a range of its own, as a shared object is copied before it changes).
    const bool plainKey = Plain_(key) && !PlainShared_();
    Pos changed;
    bool minMoved = false, maxMoved = false;
    if (joinsBelow && joinsAbove) {
        const Runs::Ref upper = ranges.At(above);
        const int max = upper.m_Bounds.m_nMax;
        if (!upper.m_pRange && !ranges.At(below).m_pRange && !PlainShared_()) {
            Erase_(above); // leaves `below` where it is
        } else {
            const BlockKey maxKey = upper.m_pRange ? upper.m_pRange->GetMaxKey() : m_pPlain->Key(max);
            Erase_(above);
            Unshared_(below).SetMaxKey_(maxKey);
        }
        ranges.At(below).m_Bounds.m_nMax = max;
        changed = below;
    } else if (joinsBelow) {
        if (!plainKey || ranges.At(below).m_pRange)
            Unshared_(below).SetMaxKey_(key);
        ranges.At(below).m_Bounds.m_nMax = number;
        changed = below;
        maxMoved = true;
    } else if (joinsAbove) {
        if (!plainKey || ranges.At(above).m_pRange)
            Unshared_(above).SetMinKey_(key);
        ranges.At(above).m_Bounds.m_nMin = number;
        changed = above;
        minMoved = true;
    } else {
        const Bounds bounds{number, number};
        changed = InsertEntry_(above, Entry{bounds, plainKey ? KeyRangePtr() : NewRange(key)});
        minMoved = maxMoved = true;
    }
    ranges.Refreshed(changed);
    ++m_nKeyCount;
    // The set's bounds are those of its first and last range; an end that stays keeps
    // its key.
    if (minMoved && ranges.IsBegin(changed))
        m_MinKey = key;
    if (maxMoved && ranges.IsEnd(ranges.Next(changed)))
        m_MaxKey = key;
    return true;
}

void KeyRangeSet::AddKey(const BlockKey& key)
{
    COLLECTOR_ASSERT(!key.IsEmpty(), "!key.IsEmpty()");
    long long number;
    if (AllPlain_() && !IsEmpty() && Private::DigitValue(key, number) &&
        AddPlainKey_(key, static_cast<int>(number)))
        return;
    AddRange(KeyRange(key, key));
}

void KeyRangeSet::AppendRanges(const KeyRangeSet& other)
{
    if (&other == this) {
        const KeyRangeSet copy(other); // the walk must not see the ranges change
        AppendRanges(copy);
        return;
    }
    const Runs& others = *other.m_pRanges;
    KeyRange made;
    for (Pos pos = others.Begin(); !others.IsEnd(pos); pos = others.Next(pos))
        AddRange(other.RangeOf_(pos, made));
}

// Only the ranges that the removed one overlaps can change; they are treated from the
// last to the first, as a walk over the whole set would.
void KeyRangeSet::RemoveRange(const KeyRange& range)
{
    if (IsEmpty() || range.KeyRange::IsEmpty())
        return;
    Runs& ranges = *m_pRanges;
    const int first = FirstIndexEndingAtOrAbove_(range.GetMinKey());
    int last = first;
    KeyRange made;
    while (last < ranges.Count() && CompareNumbers(RangeOf_(last, made).GetMinKey(), range.GetMaxKey()) <= 0)
        ++last;
    long long before = 0;
    for (int i = first; i < last; ++i)
        before += KeysOf(RangeOf_(i, made));
    const int countBefore = ranges.Count();

    for (int i = last - 1; i >= first; --i) {
        const KeyRange& present = RangeOf_(i, made);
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
    const int changedEnd = last + ranges.Count() - countBefore;
    for (int i = first; i < changedEnd; ++i)
        after += KeysOf(RangeOf_(i, made));
    if (IsEmpty()) {
        Empty();
        return;
    }
    m_nKeyCount = static_cast<int>(m_nKeyCount - before + after);
    m_MinKey = RangeOf_(ranges.Begin(), made).GetMinKey();
    m_MaxKey = RangeOf_(ranges.Prev(ranges.End()), made).GetMaxKey();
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
    const Runs& ranges = *m_pRanges;
    if (ranges.Count() == 0)
        return;
    long long count = 0;
    KeyRange made;
    for (Pos pos = ranges.Prev(ranges.End());; pos = ranges.Prev(pos)) {
        const KeyRange& range = RangeOf_(pos, made);
        if (ranges.IsEnd(ranges.Next(pos))) {
            m_MinKey = range.GetMinKey();
            m_MaxKey = range.GetMaxKey();
        } else {
            if (CompareNumbers(range.GetMinKey(), m_MinKey) < 0)
                m_MinKey = range.GetMinKey();
            if (CompareNumbers(range.GetMaxKey(), m_MaxKey) > 0)
                m_MaxKey = range.GetMaxKey();
        }
        count += KeysOf(range);
        if (ranges.IsBegin(pos))
            break;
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
    InsertEntry_(index == m_pRanges->Count() ? m_pRanges->End() : m_pRanges->Locate(index),
                 Filed_(range, BoundsOf_(*range)));
}

KeyRangeSet::Pos KeyRangeSet::Insert_(Pos pos, const KeyRangePtr& range)
{
    return Insert_(pos, range, BoundsOf_(*range));
}

KeyRangeSet::Pos KeyRangeSet::Insert_(Pos pos, const KeyRangePtr& range, Bounds bounds)
{
    return InsertEntry_(pos, Filed_(range, bounds));
}

// The ranges handed in here are the set's own, made for it: a plain one leaves its
// object behind, unless a copy shares the plain ranges (a range filed there keeps an
// identity of its own, as a new object has).
KeyRangeSet::Entry KeyRangeSet::Filed_(const KeyRangePtr& range, Bounds bounds)
{
    if (bounds.m_nMin >= 0 && Plain_(range->GetMinKey()) && Plain_(range->GetMaxKey()) && !PlainShared_())
        return Entry{bounds, KeyRangePtr()};
    return Entry{bounds, range};
}

KeyRangeSet::Pos KeyRangeSet::InsertEntry_(Pos pos, Entry entry)
{
    if (entry.m_Bounds.m_nMin < 0)
        ++m_nIrregular;
    return m_pRanges->Insert(pos, std::move(entry));
}

void KeyRangeSet::RemoveAt_(int index)
{
    Erase_(m_pRanges->Locate(index));
}

KeyRangeSet::Pos KeyRangeSet::Erase_(Pos pos)
{
    if (m_pRanges->At(pos).m_Bounds.m_nMin < 0)
        --m_nIrregular;
    return m_pRanges->Erase(pos);
}

void KeyRangeSet::RemoveAll_()
{
    m_pRanges->Clear();
    m_pPlain.reset();
    m_nIrregular = 0;
}

KeyRange& KeyRangeSet::Unshared_(int index)
{
    return Unshared_(m_pRanges->Locate(index));
}

// A plain range becomes an object of the set's own, which a copy of the set cannot
// share.
KeyRange& KeyRangeSet::Unshared_(Pos pos)
{
    const Runs::Ref entry = m_pRanges->At(pos);
    if (!entry.m_pRange) {
        const KeyRangePtr made(new KeyRange);
        MakePlain(*m_pPlain, entry.m_Bounds, *made);
        m_pRanges->SetRange(pos, made);
    } else if (entry.m_pRange->GetRefCount() > 1) {
        m_pRanges->SetRange(pos, KeyRangePtr(new KeyRange(*entry.m_pRange)));
    }
    return *m_pRanges->At(pos).m_pRange; // the handles may have been made for it
}

const KeyRange& KeyRangeSet::RangeOf_(Pos pos, KeyRange& made) const
{
    const Runs::CRef entry = std::as_const(*m_pRanges).At(pos);
    if (entry.m_pRange)
        return *entry.m_pRange;
    MakePlain(*m_pPlain, entry.m_Bounds, made);
    return made;
}

const KeyRange& KeyRangeSet::RangeOf_(int index, KeyRange& made) const
{
    return RangeOf_(m_pRanges->Locate(index), made);
}

KeyRangePtr KeyRangeSet::ObjectOf_(Pos pos) const
{
    const Runs::CRef entry = std::as_const(*m_pRanges).At(pos);
    if (entry.m_pRange)
        return entry.m_pRange;
    KeyRangePtr made;
    {
        const Holdwell::BlockBatch batch; // carved, as the ranges of single keys are
        made = KeyRangePtr(new KeyRange);
    }
    MakePlain(*m_pPlain, entry.m_Bounds, *made);
    return made;
}

// The type part is taken only from a key whose text is the one its parts format to
// (ReadsAsItself of the key's text), so that the key made of the number is the key.
bool KeyRangeSet::Plain_(const BlockKey& key)
{
    if (m_pPlain)
        return m_pPlain->Holds(key);
    const String& text = key.GetText();
    long long value;
    if (text.Length() != 2 * PlainType::kLength || text[0] == u' ' || !Private::DigitValue(key, value))
        return false;
    m_pPlain = std::make_shared<PlainType>();
    std::copy_n(text.c_str(), PlainType::kLength, m_pPlain->m_Units);
    return true;
}

void KeyRangeSet::Refresh_(int index)
{
    const Pos pos = m_pRanges->Locate(index);
    const Runs::Ref entry = m_pRanges->At(pos);
    const Bounds bounds = BoundsOf_(*entry.m_pRange);
    m_nIrregular += (bounds.m_nMin < 0) - (entry.m_Bounds.m_nMin < 0);
    entry.m_Bounds = bounds;
    m_pRanges->Refreshed(pos);
}

void KeyRangeSet::Insert_(const KeyRangePtr& range)
{
    if (AllPlain_() && BoundsOf_(*range).m_nMin >= 0)
        Insert_(Place_(*range), range);
    else
        InsertAt_(PlaceIndex_(*range), range);
}

KeyRangeSet::Pos KeyRangeSet::Place_(const KeyRange& range) const
{
    const Bounds bounds = BoundsOf_(range);
    if (!AllPlain_() || bounds.m_nMin < 0) {
        const int index = PlaceIndex_(range);
        return index == m_pRanges->Count() ? m_pRanges->End() : m_pRanges->Locate(index);
    }
    return m_pRanges->Search([&bounds](const Bounds& at) {
        return at.m_nMin < bounds.m_nMin || (at.m_nMin == bounds.m_nMin && at.m_nMax < bounds.m_nMax);
    });
}

// The halving of a sorted array (its first index of an equal range, or of the first
// greater one), by index: where the linguistic order of irregular numbers is not that
// of the bounds.
int KeyRangeSet::PlaceIndex_(const KeyRange& range) const
{
    const Runs& ranges = *m_pRanges;
    const int n = ranges.Count();
    if (n == 0)
        return 0;
    KeyRange made;
    const auto compare = [&](int index) {
        const KeyRange& at = RangeOf_(index, made);
        const int byMin = CompareNumbers(at.GetMinKey(), range.GetMinKey());
        return byMin != 0 ? byMin : CompareNumbers(at.GetMaxKey(), range.GetMaxKey());
    };
    int low = 0, high = n - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int c = compare(middle);
        if (c < 0)
            low = middle + 1;
        else if (c > 0)
            high = middle - 1;
        else
            return middle;
    }
    if (low < n && compare(low) >= 0)
        return low;
    return high + 1;
}

// The ranges of a set are sorted and disjoint, so their max numbers ascend as well.
KeyRangeSet::Pos KeyRangeSet::FirstEndingAtOrAbove_(const BlockKey& key) const
{
    long long number;
    if (AllPlain_() && Private::DigitValue(key, number))
        return m_pRanges->Search([number](const Bounds& at) { return at.m_nMax < number; });
    const int index = FirstIndexEndingAtOrAbove_(key);
    return index == m_pRanges->Count() ? m_pRanges->End() : m_pRanges->Locate(index);
}

int KeyRangeSet::FirstIndexEndingAtOrAbove_(const BlockKey& key) const
{
    const Runs& ranges = *m_pRanges;
    long long number;
    if (AllPlain_() && Private::DigitValue(key, number)) {
        const Pos pos = FirstEndingAtOrAbove_(key);
        return ranges.IsEnd(pos) ? ranges.Count() : ranges.IndexOf(pos);
    }
    int low = 0, high = ranges.Count();
    KeyRange made;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (CompareNumbers(RangeOf_(middle, made).GetMaxKey(), key) < 0)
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
    const Runs& ranges = *m_pRanges;
    KeyRange made;
    for (Pos pos = ranges.Begin(); !ranges.IsEnd(pos); pos = ranges.Next(pos)) {
        if (!ranges.IsBegin(pos))
            text += u", ";
        text += RangeOf_(pos, made).ToString(false);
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
    const Runs& ranges = *m_pRanges;
    stream.WriteValue(ranges.Count());
    KeyRange made;
    for (Pos pos = ranges.Begin(); !ranges.IsEnd(pos); pos = ranges.Next(pos))
        RangeOf_(pos, made).WriteTo(stream);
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
    KeyRangePtr first, previous; // as read: the set may keep them as numbers only
    for (int i = 0; i < count; ++i) {
        const KeyRangePtr range(new KeyRange);
        range->ReadFrom(stream);
        if (range->IsEmpty())
            KELMARDOC_SERVICES_ERROR(Private::IDS_ERR_STORED_KEYRANGE_INVALID, String().SQuote(),
                                     String().SQuote(), stream.Pos64());
        if (i == 0) {
            first = range;
        } else {
            if (!SameType(range->GetMaxKey(), first->GetMaxKey()) ||
                previous->CompareMaxKey(range->GetMinKey()) >= 0 || range->IsNeighbor(*previous))
                KELMARDOC_SERVICES_ERROR(Private::IDS_ERR_STORED_KEYRANGE_ORDER,
                                         range->GetMinKey().GetText().SQuote(),
                                         range->GetMaxKey().GetText().SQuote(), stream.Pos64());
        }
        read.InsertAt_(i, range);
        previous = range;
    }
    const BlockKey minKey = Private::ReadStoredKey(stream);
    const BlockKey maxKey = Private::ReadStoredKey(stream);
    int keyCount = 0;
    stream >> keyCount;
    read.UpdateState();
    if (!(minKey == read.m_MinKey) || !(maxKey == read.m_MaxKey) || keyCount != read.m_nKeyCount)
        KELMARDOC_SERVICES_ERROR(Private::IDS_ERR_STORED_KEYRANGESET_STATE, stream.Pos64());
    m_pRanges.swap(read.m_pRanges);
    m_pPlain.swap(read.m_pPlain); // each with the tree it names
    m_nIrregular = read.m_nIrregular;
    m_MinKey = read.m_MinKey;
    m_MaxKey = read.m_MaxKey;
    m_nKeyCount = read.m_nKeyCount;
}

// ---- KeyRangeCollector -----------------------------------------------------------------

// AddRange of the key's range, whose object is made only when it is kept: a key that
// joins a range moves that range's end. The table by max key, which the ranges are
// walked in, sees the same removals and additions in the same order, so that it holds
// and walks the same ranges; the table by min key, which is only asked, keeps a range
// whose min key stays instead of taking it out and in again, and is asked only where
// the answer can differ.
void KeyRangeCollector::AddKey(const BlockKey& key)
{
    if (key.IsEmpty()) {
        AddRange(KeyRangePtr(new KeyRange(key, key))); // raises AddRange's error
        return;
    }
    CountedKey above, below;
    KeyRangePtr pUpperAdjacentRange;
    if (above.Count(key, 1) && above.Lookup(m_RangesByMinKey, pUpperAdjacentRange)) {
        RemoveRangeFromCollections(pUpperAdjacentRange);
        // The range starts with `above`, whose count down is the key's text.
        if (above.m_bExact)
            pUpperAdjacentRange->SetMinKey_(key);
        else
            pUpperAdjacentRange->AppendLowerRange(KeyRange(key, key));
    }
    HashTable_KeyRanges_ByMaxKey::Item* lowerItem;
    if (below.Count(key, -1) && below.Find(m_RangesByMaxKey, lowerItem)) {
        if (!pUpperAdjacentRange.IsNull()) {
            const KeyRangePtr pLowerAdjacentRange = lowerItem->m_Value;
            RemoveRangeFromCollections(pLowerAdjacentRange);
            pUpperAdjacentRange->AppendLowerRange(*pLowerAdjacentRange);
        } else {
            // The range moves its max key where it stands in the table by max key.
            // No other range starts with the min key the range held; one that ends
            // with the key takes the range in, as AddRangeToCollections does.
            const bool exact = below.m_bExact;
            KeyRangePtr rejected;
            if (m_RangesByMaxKey.Rekey_(
                    lowerItem,
                    [&key, exact](KeyRangePtr& range) {
                        if (exact)
                            range->SetMaxKey_(key);
                        else
                            range->AppendUpperRange(KeyRange(key, key));
                    },
                    rejected))
                return;
            m_RangesByMinKey.Remove(rejected);
            AddRangeToCollections(rejected);
            return;
        }
    }
    if (!pUpperAdjacentRange.IsNull()) {
        AddRangeToCollections(pUpperAdjacentRange);
        return;
    }
    // AddRangeToCollections of a range that no range holds: each table is searched
    // once, where it takes the range in.
    const KeyRangePtr range = NewRange(key);
    HashTable_KeyRanges_ByMinKey::Item* byMin;
    if (!m_RangesByMinKey.Insert(range, byMin)) {
        AddRangeToCollections(range);
        return;
    }
    HashTable_KeyRanges_ByMaxKey::Item* byMax;
    if (m_RangesByMaxKey.Insert(range, byMax))
        return;
    m_RangesByMinKey.Remove(range);
    AddRangeToCollections(range);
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
