/*
 * Keeps intervals of block keys, both ends included, and joins, cuts, excludes and walks through
 * them, or turns them into XML, binary data and database filters. An interval is just its two end
 * keys, which must be of one type; the keys between are worked out by counting. Two empty ends
 * stand for the empty range. Whether ranges meet is decided by comparing numbers, and merging
 * rests on that test. A user's range adds an owner, a current key and an active flag, and the
 * collection at the end looks ranges up by their max key.
 */
#include "kelmardoc_keyrange.h"

#include "kelmardoc_keyrangehelpers.h"
#include "kelmardoc_servicesresources.h"

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <Faulter_Errors.h>
#include <KelmarDef_Carved.h>
#include <Streams_Errors.h>
#include <Textura_Compare.h>

#include <cstdlib>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

constexpr char kFile[] = "kelmardoc_keyrange";

#define KEYRANGE_ASSERT(cond, text) KELMARDOC_ASSERT(cond, text, kFile)

using Private::CompareKeys;
using Private::CompareNumbers;
using Private::SameType;

// A code stands between apostrophes when the reader would otherwise end it early or
// take it for a quoted one.
bool NeedsQuotes(const String& code)
{
    for (int i = 0; i < code.Length(); ++i) {
        if (Private::EndsUnquotedCode(code[i]) || code[i] == u'\'')
            return true;
    }
    return false;
}

String CodeText(const BlockKey& key)
{
    const String code = key.GetCode();
    return NeedsQuotes(code) ? code.SQuote() : code;
}

Holdwell::RefPtr<Markwell::XMLElement> NewElement(const char16_t* name)
{
    return Holdwell::RefPtr<Markwell::XMLElement>(new Markwell::XMLElement(name));
}

int RotateLeft5(unsigned value)
{
    // The five bits pushed out at the top come back at the bottom, so no bit is lost: 0x80000001
    // becomes 0x00000030.
    return static_cast<int>((value << 5) | (value >> 27));
}

} // namespace

namespace Private {

// Reads one key stored as text. Empty text stands for the empty key; other text must be 16 to 48
// characters long and must come back unchanged from the parsed key, so that a text which the key
// would alter is refused instead of being accepted in another form.
BlockKey ReadStoredKey(Streams::BinaryReadStreamT<Streams::null_t>& stream)
{
    String text;
    if (!stream.ReadString(text))
        Streams::ErrFailedToReadFromStream("Streams::operator >> <Base>", "StringW");
    if (text.IsEmpty())
        return BlockKey();
    const BlockKey key(text);
    const String& read = key.GetText();
    if (text.Length() < 16 || text.Length() > 48 ||
        Textura::StrCompareBinary(read.c_str(), read.Length(), text.c_str(), text.Length()) != 0)
        KELMARDOC_SERVICES_ERROR(IDS_ERR_STORED_KEY_INVALID, text.SQuote(), stream.Pos64());
    return key;
}

} // namespace Private

// ---- KeyRange --------------------------------------------------------------------------

bool KeyRange::MatchByInclude::operator()(const KeyRangePtrC& range) const
{
    return m_pRange->Includes(*range);
}

// The size is that of the class being created, so a derived class may ask for more than a KeyRange
// needs. Memory obtained here must go back through the operator delete below, which calls the
// matching release.
void* KeyRange::operator new(std::size_t size)
{
    return KelmarDef::Private::NewCarvedObject(size);
}

void KeyRange::operator delete(void* block) noexcept
{
    KelmarDef::Private::DeleteCarvedObject(block);
}

KeyRange::KeyRange(const KeyRange& other)
    : Holdwell::RefCounted(), m_MinKey(other.m_MinKey), m_MaxKey(other.m_MaxKey)
{}

KeyRange::KeyRange(const BlockKey& minKey, const BlockKey& maxKey) : m_MinKey(minKey), m_MaxKey(maxKey)
{
    KEYRANGE_ASSERT(SameType(m_MinKey, m_MaxKey), "m_MinKey.GetType().Compare(m_MaxKey.GetType()) == 0");
    KEYRANGE_ASSERT(CompareKeys(m_MinKey, m_MaxKey) <= 0, "m_MinKey <= m_MaxKey");
}

KeyRange& KeyRange::operator=(const KeyRange& other)
{
    m_MinKey = other.m_MinKey;
    m_MaxKey = other.m_MaxKey;
    return *this;
}

// Unlike the constructor, this tests the types but not the order of the ends, so a caller who
// cannot vouch for the order has to ask IsValidRange.
void KeyRange::SetRange(const BlockKey& minKey, const BlockKey& maxKey)
{
    m_MinKey = minKey;
    m_MaxKey = maxKey;
    KEYRANGE_ASSERT(SameType(m_MinKey, m_MaxKey), "m_MinKey.GetType().Compare(m_MaxKey.GetType()) == 0");
}

void KeyRange::Empty()
{
    m_MinKey = BlockKey();
    m_MaxKey = BlockKey();
}

bool KeyRange::IsEmpty() const
{
    return m_MinKey.IsEmpty() && m_MaxKey.IsEmpty();
}

// Both keys empty is valid, one key empty is not, and otherwise the min key may equal the max key.
// The qualified call looks at the two keys alone, whatever a derived class counts as empty.
bool KeyRange::IsValidRange() const
{
    if (KeyRange::IsEmpty())
        return true;
    return !m_MinKey.IsEmpty() && !m_MaxKey.IsEmpty() && CompareKeys(m_MinKey, m_MaxKey) <= 0;
}

// Counts by number, ends included: 5 to 9 gives |5 - 9| + 1 = 5. That holds only when type, suffix
// and prefix agree, hence the checks before it.
int KeyRange::GetCount() const
{
    if (KeyRange::IsEmpty())
        return 0; // an empty range holds no key
    KEYRANGE_ASSERT(SameType(m_MinKey, m_MaxKey), "m_MinKey.GetType().Compare(m_MaxKey.GetType()) == 0");
    KEYRANGE_ASSERT(m_MinKey.GetSuffix().Compare(m_MaxKey.GetSuffix()) == 0,
                    "m_MinKey.GetSuffix().Compare(m_MaxKey.GetSuffix()) == 0");
    // The distance of numbers with different prefixes says nothing about a count.
    String minPrefix, maxPrefix;
    m_MinKey.GetKeyNumber(minPrefix);
    m_MaxKey.GetKeyNumber(maxPrefix);
    KEYRANGE_ASSERT(minPrefix.Compare(maxPrefix) == 0,
                    "m_MinKey.GetNumberPrefix().Compare(m_MaxKey.GetNumberPrefix()) == 0");
    return static_cast<int>(std::llabs(m_MinKey.GetNumberDistance(m_MaxKey)) + 1);
}

bool KeyRange::operator==(const KeyRange& other) const
{
    return CompareMinKey(other.m_MinKey) == 0 && CompareMaxKey(other.m_MaxKey) == 0;
}

int KeyRange::CompareMinKey(const BlockKey& key) const
{
    return CompareNumbers(m_MinKey, key);
}

int KeyRange::CompareMaxKey(const BlockKey& key) const
{
    return CompareNumbers(m_MaxKey, key);
}

bool KeyRange::Contains(const BlockKey& key) const
{
    return SameType(key, m_MaxKey) && CompareMinKey(key) <= 0 && CompareMaxKey(key) >= 0;
}

bool KeyRange::Includes(const KeyRange& range) const
{
    return SameType(m_MaxKey, range.m_MaxKey) && CompareMinKey(range.m_MinKey) <= 0 &&
           CompareMaxKey(range.m_MaxKey) >= 0;
}

// The last two tests catch a range that covers this one: for 10-20 against 5-30, neither 5 nor 30
// lies in 10-20, but 10 lies in 5-30.
bool KeyRange::Intersects(const KeyRange& range) const
{
    return SameType(m_MaxKey, range.m_MaxKey) && (Contains(range.m_MinKey) || Contains(range.m_MaxKey) ||
                                                  range.Contains(m_MinKey) || range.Contains(m_MaxKey));
}

// True when one range ends directly below the start of the other, in either order: 10-14 and 15-20
// are neighbours, 10-14 and 16-20 are not. Overlapping ranges are the business of Intersects.
bool KeyRange::IsNeighbor(const KeyRange& range) const
{
    KEYRANGE_ASSERT(SameType(m_MaxKey, range.m_MaxKey), "GetType().Compare(range.GetType()) == 0");
    // Numbers of 8 digits: their texts are equal exactly when their values are, and
    // counting them up or down is arithmetic.
    long long min, max, otherMin, otherMax;
    if (Private::DigitValue(m_MinKey, min) && Private::DigitValue(m_MaxKey, max) &&
        Private::DigitValue(range.m_MinKey, otherMin) && Private::DigitValue(range.m_MaxKey, otherMax)) {
        // A lowest number of 0 has nothing below it, and the comparison with kLargestKeyNumber
        // likewise keeps the second test from counting past the last number.
        if (otherMin >= 1 && max == otherMin - 1 && max < otherMax)
            return true;
        return otherMax < Private::kLargestKeyNumber && min == otherMax + 1 && min > otherMin;
    }
    // When DigitValue fails for one of the four keys, the neighbours are found by stepping the
    // keys themselves. CanDecrement and CanIncrement are asked first, because at the end of the
    // numbers there is no next key to compare with.
    if (range.m_MinKey.CanDecrement(1)) {
        const BlockKey below = range.m_MinKey - 1;
        if (CompareNumbers(m_MaxKey, below) == 0 && CompareNumbers(m_MaxKey, range.m_MaxKey) < 0)
            return true; // this range ends directly below the other
    }
    if (!range.m_MaxKey.CanIncrement(1))
        return false;
    const BlockKey above = range.m_MaxKey + 1;
    return CompareNumbers(m_MinKey, above) == 0 && CompareNumbers(m_MinKey, range.m_MinKey) > 0;
}

// An empty range can take in a range of whatever type, since it has none to conflict with; Merge_
// then simply adopts both keys.
bool KeyRange::CanMerge(const KeyRange& range) const
{
    if (IsEmpty())
        return true;
    return SameType(m_MaxKey, range.m_MaxKey) && (Intersects(range) || IsNeighbor(range));
}

// The key must lie directly outside one end: 10-20 accepts 9 and 21 but refuses 15, which it
// already contains.
bool KeyRange::CanMerge(const BlockKey& key) const
{
    if (IsEmpty())
        return true;
    return SameType(key, m_MaxKey) &&
           (m_MinKey.GetNumberDistance(key) == 1 || key.GetNumberDistance(m_MaxKey) == 1);
}

void KeyRange::Merge(const KeyRange& range)
{
    KEYRANGE_ASSERT(CanMerge(range), "CanMerge(range)");
    Merge_(range);
}

// Moves each end outwards or not at all: 10-20 with 15-25 becomes 10-25, with 12-15 it stays
// 10-20. It makes no check itself, and two ranges with a gap between them would swallow the gap,
// which is why Merge tests CanMerge first.
void KeyRange::Merge_(const KeyRange& range)
{
    if (IsEmpty()) {
        m_MinKey = range.m_MinKey;
        m_MaxKey = range.m_MaxKey;
        return;
    }
    if (CompareMinKey(range.m_MinKey) > 0)
        m_MinKey = range.m_MinKey;
    if (CompareMaxKey(range.m_MaxKey) < 0)
        m_MaxKey = range.m_MaxKey;
}

namespace {

// The key takes the other's number and, when it has none of its own, its suffix.
void TakeNumber(BlockKey& key, const BlockKey& from)
{
    key.SetNumber(from.GetNumber());
    if (key.GetSuffix().IsEmpty())
        key.SetSuffix(from.GetSuffix());
}

} // namespace

void KeyRange::Merge(const BlockKey& key)
{
    KEYRANGE_ASSERT(CanMerge(key), "CanMerge(key)");
    if (IsEmpty()) {
        m_MinKey = key;
        m_MaxKey = key;
    } else if (m_MinKey.GetNumberDistance(key) == 1) {
        TakeNumber(m_MinKey, key);
    } else if (key.GetNumberDistance(m_MaxKey) == 1) {
        TakeNumber(m_MaxKey, key);
    }
}

// Takes in a whole run that ends directly below this range: 10-20 with 5-9 passes because 10 - 9
// is 1, and becomes 5-20. A suffix that m_MinKey already has is kept by TakeNumber.
void KeyRange::MergeFront(const BlockKey& minKey, const BlockKey& maxKey)
{
    KEYRANGE_ASSERT(CompareKeys(minKey, maxKey) <= 0, "minKey <= maxKey");
    KEYRANGE_ASSERT(m_MinKey.GetNumberDistance(maxKey) == 1, "m_MinKey.GetNumberDistance(maxKey) == 1");
    TakeNumber(m_MinKey, minKey);
}

void KeyRange::MergeRear(const BlockKey& minKey, const BlockKey& maxKey)
{
    KEYRANGE_ASSERT(CompareKeys(minKey, maxKey) <= 0, "minKey <= maxKey");
    KEYRANGE_ASSERT(minKey.GetNumberDistance(m_MaxKey) == 1, "minKey.GetNumberDistance(m_MaxKey) == 1");
    TakeNumber(m_MaxKey, maxKey);
}

// What both appends ask of the range they take in.
void KeyRange::CheckAppended_(const KeyRange& range) const
{
    KEYRANGE_ASSERT(!range.IsEmpty(), "!range.IsEmpty()");
    KEYRANGE_ASSERT(SameType(m_MaxKey, range.m_MaxKey), "GetType().Compare(range.GetType()) == 0");
    KEYRANGE_ASSERT(range.IsValidRange(), "range.IsValidRange()");
}

void KeyRange::AppendLowerRange(const KeyRange& range)
{
    CheckAppended_(range);
    KEYRANGE_ASSERT(range.m_MaxKey.IsLowerAdjacentTo(m_MinKey),
                    "range.GetMaxKey().IsLowerAdjacentTo(m_MinKey)");
    m_MinKey = range.m_MinKey;
}

void KeyRange::AppendUpperRange(const KeyRange& range)
{
    CheckAppended_(range);
    KEYRANGE_ASSERT(range.m_MinKey.IsUpperAdjacentTo(m_MaxKey),
                    "range.GetMinKey().IsUpperAdjacentTo(m_MaxKey)");
    m_MaxKey = range.m_MaxKey;
}

// Takes the numbers of range out of this one. Only a piece strictly inside leaves two parts, so
// rest stays empty otherwise. Starting from 10-20, excluding 15-25 leaves 10-14, excluding 5-12
// leaves 13-20, excluding 13-15 leaves 10-12 with 16-20 in rest, and excluding 10-20 leaves
// nothing.
void KeyRange::Exclude(const KeyRange& range, KeyRange& rest)
{
    KEYRANGE_ASSERT(SameType(m_MaxKey, range.m_MaxKey), "GetType().Compare(range.GetType()) == 0");
    rest.Empty();
    const int minVsMin = CompareNumbers(range.m_MinKey, m_MinKey);
    const int minVsMax = CompareNumbers(range.m_MinKey, m_MaxKey);
    const int maxVsMin = CompareNumbers(range.m_MaxKey, m_MinKey);
    const int maxVsMax = CompareNumbers(range.m_MaxKey, m_MaxKey);
    if (minVsMin > 0 && minVsMax <= 0 && maxVsMax >= 0) { // the upper end goes
        m_MaxKey = range.m_MinKey - 1;
        m_MaxKey.SetSuffix(m_MinKey.GetSuffix());
    } else if (minVsMin <= 0 && maxVsMax < 0 && maxVsMin >= 0) { // the lower end goes
        m_MinKey = range.m_MaxKey + 1;
        m_MinKey.SetSuffix(m_MaxKey.GetSuffix());
    } else if (minVsMin > 0 && maxVsMax < 0) { // a piece inside goes
        const BlockKey above = range.m_MaxKey + 1;
        m_MaxKey.SetSuffix(above.GetSuffix());
        rest.SetRange(above, m_MaxKey);
        m_MaxKey = range.m_MinKey - 1;
        m_MaxKey.SetSuffix(m_MinKey.GetSuffix());
    } else if (minVsMin == 0 && maxVsMax == 0) {
        Empty();
    }
}

// Leaves this range as it is and hands out the parts on either side of splitter, which itself goes
// into neither: 10-20 split by 13-15 gives lower 10-12 and upper 16-20.
void KeyRange::Split(const KeyRange& splitter, KeyRange& lower, KeyRange& upper) const
{
    KEYRANGE_ASSERT(Includes(splitter), "Includes(splitter)");
    KEYRANGE_ASSERT(splitter.CompareMinKey(m_MinKey) > 0 || splitter.CompareMaxKey(m_MaxKey) < 0,
                    "splitter.CompareMinKey(m_MinKey) > 0 || splitter.CompareMaxKey(m_MaxKey) < 0");
    upper.SetRange(splitter.m_MaxKey + 1, m_MaxKey);
    lower.SetRange(m_MinKey, splitter.m_MinKey - 1);
}

BlockKey KeyRange::CutFrontKey()
{
    KEYRANGE_ASSERT(!IsEmpty() && IsValidRange(), "!IsEmpty() && IsValidRange()");
    const BlockKey cut = m_MinKey;
    // The ends are compared before stepping: a range of one key becomes empty instead of having
    // its min key pass its max key.
    if (CompareKeys(m_MaxKey, m_MinKey) > 0)
        m_MinKey.Increment(1);
    else
        Empty();
    return cut;
}

// Cuts up to nCount keys off the front. From 10-20, a count of 5 finds 15 still inside and returns
// 10-14, leaving 15-20; from 10-14 it finds 15 outside, returns the whole and leaves this range
// empty.
KeyRangePtr KeyRange::CutFrontSubrange(int nCount)
{
    KEYRANGE_ASSERT(nCount > 0, "nCount > 0");
    KEYRANGE_ASSERT(!IsEmpty() && IsValidRange(), "!IsEmpty() && IsValidRange()");
    // A min key that cannot be raised by nCount lies within nCount of the largest
    // number: the range has no more keys than that.
    if (m_MinKey.CanIncrement(nCount) && Contains(m_MinKey + nCount)) {
        KeyRangePtr front(new KeyRange(m_MinKey, m_MinKey + (nCount - 1)));
        m_MinKey.Increment(nCount);
        return front;
    }
    KeyRangePtr whole(new KeyRange(*this));
    Empty();
    return whole;
}

// Joins ranges that overlap or touch, then sorts the rest by min key. The range objects themselves
// are changed: with 1-3, 7-9, 4-6 the first grows to 1-6 and then to 1-9. Going from the last
// entry down means that a range which has grown is still tested, in its turn, against those before
// it.
void KeyRange::NormalizeKeyRanges(KeyRangePtrArray& ranges)
{
    for (int n = ranges.Count() - 1; n >= 0; --n) {
        for (int i = 0; i < n; ++i) {
            if (ranges[i]->CanMerge(*ranges[n])) {
                ranges[i]->Merge(*ranges[n]);
                ranges.RemoveAt(n);
                // Once entry n is removed, its index no longer refers to the merged range, so the
                // inner loop must stop.
                break;
            }
        }
    }
    struct ByMinKey
    {
        int Compare(const KeyRangePtr& r1, const KeyRangePtr& r2) const
        {
            KEYRANGE_ASSERT(!r1.IsNull(), "!r1.IsEmpty()");
            KEYRANGE_ASSERT(!r2.IsNull(), "!r2.IsEmpty()");
            return r1->m_MinKey.CompareOrdinal(r2->m_MinKey);
        }
    };
    ranges.Sort(ByMinKey());
}

KeyRangeIterator KeyRange::Begin() const
{
    return KeyRangeIterator(this);
}

KeyRangeIterator KeyRange::End() const
{
    KeyRangeIterator last(this);
    last.ResetToLast();
    return last;
}

KeyRange::String KeyRange::ToString(bool withType) const
{
    String text;
    if (withType) {
        text = GetType();
        text += u" ";
    }
    if (CompareKeys(m_MaxKey, m_MinKey) == 0) {
        text += CodeText(m_MaxKey);
    } else {
        text += CodeText(m_MinKey);
        text += u"-";
        text += CodeText(m_MaxKey);
    }
    return text;
}

Holdwell::RefPtr<Markwell::XMLElement> KeyRange::GetXMLElement() const
{
    Holdwell::RefPtr<Markwell::XMLElement> element = NewElement(KeyRangesConstants::XML_ELEM_W_KEY_RANGE);
    element->AddAttribute(KeyRangesConstants::XML_ATTR_W_MIN_KEY, m_MinKey.GetText());
    element->AddAttribute(KeyRangesConstants::XML_ATTR_W_MAX_KEY, m_MaxKey.GetText());
    return element;
}

void KeyRange::WriteToXML(Markwell::XMLWriteStream& stream) const
{
    const Holdwell::RefPtr<Markwell::XMLElement> pElement = GetXMLElement();
    KEYRANGE_ASSERT(!pElement.IsNull(), "!pElement.IsEmpty()");
    stream.WriteElement(*pElement);
}

void KeyRange::WriteToXML(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream) const
{
    Markwell::XMLWriteStream xml(stream, true);
    WriteToXML(xml);
}

void KeyRange::WriteToXML(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream) const
{
    Markwell::XMLWriteStream xml(stream, true);
    WriteToXML(xml);
}

void KeyRange::WriteTo(Streams::BinaryWriteStreamT<Streams::null_t>& stream) const
{
    stream.WriteString(m_MinKey.GetText());
    stream.WriteString(m_MaxKey.GetText());
}

void KeyRange::ReadFrom(Streams::BinaryReadStreamT<Streams::null_t>& stream)
{
    const BlockKey minKey = Private::ReadStoredKey(stream);
    const BlockKey maxKey = Private::ReadStoredKey(stream);
    // Both keys are read into locals and tested before the members are set, so a refused pair
    // leaves the range as it was. Two empty keys make a valid empty range; a single empty one is
    // refused.
    const bool empty = minKey.IsEmpty() && maxKey.IsEmpty();
    if (!empty && (minKey.IsEmpty() || maxKey.IsEmpty() || !SameType(minKey, maxKey) ||
                   CompareKeys(minKey, maxKey) > 0))
        KELMARDOC_SERVICES_ERROR(Private::IDS_ERR_STORED_KEYRANGE_INVALID, minKey.GetText().SQuote(),
                                 maxKey.GetText().SQuote(), stream.Pos64());
    m_MinKey = minKey;
    m_MaxKey = maxKey;
}

// Compares key texts in the database, both ends included. With ignoreSuffix the lower text has no
// suffix and the upper one has 32 letters z, so that keys with the end numbers are found along
// with the suffixes that sort between these two.
Holdwell::CoPtr<Askwell::IFilter> KeyRange::CreateRangeFilter(bool ignoreSuffix)
{
    BlockKey lo = m_MinKey;
    BlockKey hi = m_MaxKey;
    if (ignoreSuffix) {
        lo.SetSuffix(LightString());
        String z;
        z.Alloc(32);
        z.Fill(u'z', 0, 32);
        hi.SetSuffix(z);
    }
    const Holdwell::CoPtr<Askwell::IFilter> f1(Askwell::ParametrizedFilter::Create(
        u"DOCKEY>=?", Askwell::QueryParam(u"DOCKEY1", Askwell::QueryValue(lo.GetText()))));
    const Holdwell::CoPtr<Askwell::IFilter> f2(Askwell::ParametrizedFilter::Create(
        u"DOCKEY<=?", Askwell::QueryParam(u"DOCKEY2", Askwell::QueryValue(hi.GetText()))));
    return Askwell::And(f1, f2);
}

Holdwell::CoPtrC<Askwell::IFilter> KeyRange::CreateRangeFilter(bool ignoreSuffix) const
{
    return const_cast<KeyRange*>(this)->CreateRangeFilter(ignoreSuffix);
}

// ---- KeyRangeIterator ------------------------------------------------------------------

KeyRangeIterator::KeyRangeIterator(const KeyRange* pRange)
    : m_pRange(pRange), m_CurrentKey(pRange->GetMinKey())
{}

KeyRangeIterator::KeyRangeIterator(const KeyRangeIterator& other)
    : BiIteratorImplT(other), m_pRange(other.m_pRange), m_CurrentKey(other.m_CurrentKey)
{}

// The end is the state past the max key: on the max key itself AtLast holds and AtEnd does not.
// AtBegin mirrors this below the min key. The range is asked for its keys at each call, so
// changing it during a walk moves the limits.
bool KeyRangeIterator::AtEnd() const
{
    return CompareKeys(m_CurrentKey, m_pRange->GetMaxKey()) > 0;
}

bool KeyRangeIterator::AtLast() const
{
    return CompareKeys(m_CurrentKey, m_pRange->GetMaxKey()) == 0;
}

void KeyRangeIterator::Next()
{
    m_CurrentKey.Increment(1);
}

bool KeyRangeIterator::AtBegin() const
{
    return CompareKeys(m_CurrentKey, m_pRange->GetMinKey()) < 0;
}

bool KeyRangeIterator::AtFirst() const
{
    return CompareKeys(m_CurrentKey, m_pRange->GetMinKey()) == 0;
}

void KeyRangeIterator::Prev()
{
    m_CurrentKey.Decrement(1);
}

// ---- UserKeyRange ----------------------------------------------------------------------

UserKeyRange::UserKeyRange(const UserID& userID, const BlockKey& minKey, const BlockKey& maxKey)
    : KeyRange(minKey, maxKey), m_UserID(userID)
{}

UserKeyRange::UserKeyRange(const UserID& userID, const BlockKey& minKey, const BlockKey& maxKey,
                           const BlockKey& currentKey, bool active)
    : KeyRange(minKey, maxKey), m_CurrentKey(currentKey), m_UserID(userID), m_bActive(active)
{
    KEYRANGE_ASSERT(!minKey.IsEmpty(), "!minKey.IsEmpty()");
    KEYRANGE_ASSERT(!maxKey.IsEmpty(), "!maxKey.IsEmpty()");
}

bool UserKeyRange::IsEmpty() const
{
    return KeyRange::IsEmpty() && m_CurrentKey.IsEmpty() && m_UserID.Get().IsEmpty();
}

bool UserKeyRange::IsValidRange() const
{
    if (IsEmpty())
        return true;
    if (m_MinKey.IsEmpty())
        return false;
    // The current key may be missing, but if present it must lie between the ends, both included.
    return !m_MaxKey.IsEmpty() && CompareKeys(m_MinKey, m_MaxKey) <= 0 &&
           (m_CurrentKey.IsEmpty() ||
            (CompareKeys(m_MinKey, m_CurrentKey) <= 0 && CompareKeys(m_CurrentKey, m_MaxKey) <= 0));
}

// A range without a current key does not count as expended. For 10-20, a current key of 19 gives
// false and 20 gives true.
bool UserKeyRange::IsExpended() const
{
    KEYRANGE_ASSERT(IsValidRange(), "IsValidRange()");
    if (IsEmpty() || m_CurrentKey.IsEmpty())
        return false;
    return CompareKeys(m_CurrentKey, m_MaxKey) >= 0;
}

void UserKeyRange::Empty()
{
    KeyRange::Empty();
    m_UserID = UserID();
    m_CurrentKey = BlockKey();
    m_bActive = false;
}

bool UserKeyRange::operator==(const UserKeyRange& other) const
{
    const String& user = m_UserID.Get();
    const String& otherUser = other.m_UserID.Get();
    return CompareMinKey(other.m_MinKey) == 0 && CompareMaxKey(other.m_MaxKey) == 0 &&
           CompareKeys(m_CurrentKey, other.m_CurrentKey) == 0 &&
           Textura::StrCompare(user.c_str(), user.Length(), otherUser.c_str(), otherUser.Length()) == 0 &&
           m_bActive == other.m_bActive;
}

// Orders by owner, then min key, then max key, the first difference deciding. The current key and
// the active flag are left out, so two states of one range compare as equal here, while operator==
// tells them apart.
int UserKeyRange::CompareKeyInfo(const UserKeyRange& other) const
{
    const String& user = m_UserID.Get();
    const String& otherUser = other.m_UserID.Get();
    if (const int byUser =
            Textura::StrCompare(user.c_str(), user.Length(), otherUser.c_str(), otherUser.Length()))
        return byUser;
    if (const int byMin = CompareKeys(m_MinKey, other.m_MinKey))
        return byMin;
    return CompareKeys(m_MaxKey, other.m_MaxKey);
}

// Uses the three values that CompareKeyInfo compares, so a moving current key does not change the
// hash. The rotations make the result depend on which key is the min and which the max; the mask
// clears the top bit, so the result is not negative.
int UserKeyRange::GetKeyInfoHashValue() const
{
    unsigned value = static_cast<unsigned>(RotateLeft5(static_cast<unsigned>(m_UserID.Get().GetHashValue())));
    value = static_cast<unsigned>(RotateLeft5(value ^ static_cast<unsigned>(m_MinKey.GetHashValue())));
    value ^= static_cast<unsigned>(m_MaxKey.GetHashValue());
    return static_cast<int>(value & 0x7FFFFFFFu);
}

Holdwell::RefPtr<Markwell::XMLElement> UserKeyRange::GetXMLElement() const
{
    Holdwell::RefPtr<Markwell::XMLElement> element =
        NewElement(KeyRangesConstants::XML_ELEM_W_USER_KEY_RANGE);
    element->AddAttribute(KeyRangesConstants::XML_ATTR_W_USER_ID, m_UserID.Get());
    element->AddAttribute(KeyRangesConstants::XML_ATTR_W_MIN_KEY, m_MinKey.GetText());
    element->AddAttribute(KeyRangesConstants::XML_ATTR_W_MAX_KEY, m_MaxKey.GetText());
    element->AddAttribute(KeyRangesConstants::XML_ATTR_W_CURRENT_KEY, m_CurrentKey.GetText());
    element->AddAttribute(KeyRangesConstants::XML_ATTR_W_ACTIVE, String().FromBool(m_bActive));
    return element;
}

// ---- KeyRanges -------------------------------------------------------------------------

bool KeyRanges::Add(const KeyRangePtr& range)
{
    return m_Ranges.Add(range);
}

bool KeyRanges::FindByMaxKey(const BlockKey& key, KeyRangePtr& range) const
{
    return m_Ranges.Lookup(key, range);
}

bool KeyRanges::RemoveKeyRange(const KeyRangePtr& range)
{
    // Goes by the range's present max key, not by the pointer, so a range whose max key was
    // changed after Add is looked up under the new one.
    return m_Ranges.RemoveByKey(range->GetMaxKey());
}

vosk::IteratorT_<KeyRangePtr> KeyRanges::RangesBegin() const
{
    return vosk::IteratorT_<KeyRangePtr>(m_Ranges.GetFirst());
}

} // namespace KelmarDoc
