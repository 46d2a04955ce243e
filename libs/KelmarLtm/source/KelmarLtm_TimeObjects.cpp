/*
 * Implements date ranges as values: a TimeRange holds nothing, one interval or a set of intervals,
 * and passes its calls on to that object through virtual methods. Copying a range clones the
 * object, because the changing methods work in place. Modifications and parts are computed for a
 * single interval by Modified and PartOf; a set applies them to its intervals one by one.
 * Comparisons and overlap tests work on day numbers, not on calendar fields. Intervals are neither
 * sorted nor merged when stored, and a reversed one is kept as it is until Validate raises an
 * error for it.
 */
#include "KelmarLtm_TimeObjects.h"

#include "KelmarLtm_Resources.h"

#include <Faulter_Errors.h>

#include <climits>
#include <cstdint>

namespace KelmarLtm {
namespace Private {

namespace {

using Chronel::Date;

// The lower limit is -INT_MAX rather than INT_MIN, so a result can be negated without overflow,
// which CompareReversedPartial relies on.
int ClampedDifference(std::int64_t difference)
{
    if (difference > INT_MAX)
        return INT_MAX;
    if (difference < -INT_MAX)
        return -INT_MAX;
    return static_cast<int>(difference);
}

// bits must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit value.
std::uint32_t Rotl32(std::uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// Takes the day number in 64 bits so that the range test comes before the narrowing cast. One day
// before day 0 therefore raises an error instead of turning into the empty date.
Date DayDate(std::int64_t julianDay, Date::CalendarEnum calendar)
{
    // -1 is the empty date; a day number outside 32 bits is no date at all.
    if (julianDay < 0 || julianDay > INT_MAX)
        KELMARLTM_THROW(IDS_ERR_INVALID_DATE_FORMAT);
    return Date::JulianDay(static_cast<int>(julianDay), calendar);
}

// The year comparison keeps out spans of several whole years: 1950-01-01..1951-12-31 begins and
// ends on year boundaries but is no year.
bool IsYear(const Date& start, const Date& end)
{
    return start.IsBeginningOfYear() && end.IsEndOfYear() && start.GetYear() == end.GetYear();
}

// The end is tested against the century of the start, not its own. The 19th century runs from
// 1800-01-01 to 1900-12-31 here, so its last year has the next hundred in its number.
bool IsCentury(const Date& start, const Date& end)
{
    return start.IsBeginningOfCentury() && end.IsEndOfCentury(start.GetCentury());
}

// Overlap of closed intervals by day numbers; the roles of x and y matter only for
// reversed intervals.
bool IntervalTest(const TimeInterval& x, const TimeInterval& y)
{
    const int xs = x.Start().GetJulianDay(), xe = x.End().GetJulianDay();
    const int ys = y.Start().GetJulianDay(), ye = y.End().GetJulianDay();
    // For ordered intervals this is the usual test, and touching counts: days 1..5 and 5..9
    // overlap on day 5. With a reversed interval the roles decide: x = 9..5 against y = 1..6 gives
    // true, x = 1..6 against y = 9..5 gives false.
    return (xs >= ys || xe >= ys) && (xs <= ye || xe <= ye);
}

// One row entry serves both tables. 0 can stand for "the range's own date" because PartOf never
// looks up the start of the first part or the end of the last one.
struct PartBounds
{
    int start; // century offset or month of the start (0: the range's own start)
    int end;   // century offset or month of the end (0: the range's own end)
};

// [partType][part - 1]
constexpr PartBounds kPartBounds[3][4] = {
    {{0, 50}, {50, 0}},
    {{0, 33}, {33, 66}, {66, 0}},
    {{0, 25}, {25, 50}, {50, 75}, {75, 0}},
};
// Rows are picked by the numeric value of the part type, so half, third and quarter must keep the
// values 0, 1 and 2. Months do not overlap between parts, whereas in the century table a boundary
// year belongs to both neighbours: the first quarter of the 19th century ends with 1825 and the
// second begins with it.
constexpr PartBounds kPartMonths[3][4] = {
    {{0, 6}, {7, 0}},
    {{0, 4}, {5, 8}, {9, 0}},
    {{0, 3}, {4, 6}, {7, 9}, {10, 0}},
};

} // namespace

Date YearDate(std::int64_t year, int month, int day, Date::CalendarEnum calendar)
{
    // Callers do their arithmetic in 64 bits, so a sum such as year + 10 + 1 cannot overflow
    // before it is tested here, and the cast below is reached only by years that fit.
    if (year < -kMaxYear || year > kMaxYear)
        KELMARLTM_THROW(IDS_ERR_INVALID_DATE_FORMAT);
    return Date(static_cast<int>(year), month, day, calendar);
}

// ---- TimeObject -------------------------------------------------------------------------

int TimeObject::AddRef()
{
    // Relaxed order is enough, since whoever adds a reference already holds one and nothing is
    // published by the increment.
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int TimeObject::Release()
{
    // The release half makes this thread's writes visible to the thread that drops the last
    // reference; the acquire half lets that thread see them before it deletes.
    const int count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        // While the destructor runs, a balanced AddRef and Release moves the count from 0xFFFF up
        // and back, so it does not reach 0 again and start a second delete.
        m_nRefCount.store(0xFFFF, std::memory_order_relaxed);
        delete this;
    }
    // count is a local copy; the member may no longer be read once the object has deleted itself.
    return count;
}

int TimeObject::CompareStartDate(const TimeObject& other) const
{
    // The dates come from the virtual getters, so a set takes part with its earliest start, and in
    // CompareEndDate with its latest end. The first operand is widened so that the subtraction
    // runs in 64 bits.
    return ClampedDifference(static_cast<std::int64_t>(GetStartDate().GetJulianDay()) -
                             other.GetStartDate().GetJulianDay());
}

int TimeObject::CompareEndDate(const TimeObject& other) const
{
    return ClampedDifference(static_cast<std::int64_t>(GetEndDate().GetJulianDay()) -
                             other.GetEndDate().GetJulianDay());
}

// ---- TimeInterval -----------------------------------------------------------------------

void TimeInterval::AddTo(TimeSet& target) const
{
    target.Append(*this);
}

// The day and year operations change copies first, so that a failure on the end
// date leaves the start date as it was.
#define KELMARLTM_CHANGE_BOTH(call)                                                                          \
    Date start = m_StartDate, end = m_EndDate;                                                               \
    start.call;                                                                                              \
    end.call;                                                                                                \
    m_StartDate = start;                                                                                     \
    m_EndDate = end

// Like the other changes below, this does not look at the order of the two dates afterwards; that
// is left to Validate.
void TimeInterval::AddDays(int days)
{
    KELMARLTM_CHANGE_BOTH(AddDays(days));
}

void TimeInterval::AddYears(int years)
{
    KELMARLTM_CHANGE_BOTH(AddYears(years));
}

void TimeInterval::SubtractDays(int days)
{
    KELMARLTM_CHANGE_BOTH(SubtractDays(days));
}

void TimeInterval::SubtractYears(int years)
{
    KELMARLTM_CHANGE_BOTH(SubtractYears(years));
}

void TimeInterval::RoundDownToYear()
{
    KELMARLTM_CHANGE_BOTH(RoundDownToYear());
}

void TimeInterval::RoundUpToYear()
{
    KELMARLTM_CHANGE_BOTH(RoundUpToYear());
}

#undef KELMARLTM_CHANGE_BOTH

TimeObjectPtr TimeInterval::Clone() const
{
    // The clone starts with its own count of 1, because the copy constructor of TimeObject leaves
    // the source's count behind. The new pointer takes over that first reference.
    return TimeObjectPtr(new TimeInterval(*this));
}

int TimeInterval::GetHashValue() const
{
    // The start is rotated before the two are combined, so that exchanging start and end normally
    // changes the hash. Without the rotation a one-day interval would hash to 0 for any day.
    const std::uint32_t h = Rotl32(static_cast<std::uint32_t>(m_StartDate.GetHashValue()), 5) ^
                            static_cast<std::uint32_t>(m_EndDate.GetHashValue());
    // Clearing the top bit keeps the result non-negative as an int.
    return static_cast<int>(h & 0x7FFFFFFFu);
}

// Derives the new dates from this interval without changing it. Years are widened to 64 bits
// before anything is added, and YearDate or DayDate raises an error when the result leaves their
// range.
TimeInterval TimeInterval::Modified(ModificationTypeEnum modificationType) const
{
    const Date& s = m_StartDate;
    const Date& e = m_EndDate;
    const Date::CalendarEnum sc = s.GetCalendar();
    const Date::CalendarEnum ec = e.GetCalendar();
    switch (modificationType) {
    case mtMiddle: {
        if (IsCentury(s, e)) {
            // For the 19th century base is 1900, which gives 1840-01-01..1860-12-31: whole years
            // around the middle instead of a fifth counted in days.
            const std::int64_t base = 100 * static_cast<std::int64_t>(s.GetCentury());
            return TimeInterval(YearDate(base - 60, 1, 1, sc), YearDate(base - 40, 12, 31, sc));
        }
        // The middle fifth, in days. For 1950 d is 364: the start moves by 728 / 5 + 1 = 146 days
        // to 27 May, the end by 1092 / 5 = 218 days to 7 August. A single day has d = 0 and yields
        // a reversed interval, start + 1 to start.
        const std::int64_t d = static_cast<std::int64_t>(e.GetJulianDay()) - s.GetJulianDay();
        return TimeInterval(DayDate(s.GetJulianDay() + (2 * d) / 5 + 1, sc),
                            DayDate(s.GetJulianDay() + (3 * d) / 5, sc));
    }
    case mtAbout: {
        // A single year spreads by five years on both sides: 1950 becomes 1945-01-01..1955-12-31.
        if (IsYear(s, e))
            return TimeInterval(YearDate(std::int64_t{s.GetYear()} - 5, 1, 1, sc),
                                YearDate(std::int64_t{e.GetYear()} + 5, 12, 31, sc));
        // Otherwise an end that lies exactly on a year boundary moves one year further.
        // 1950-01-01..1960-12-31 becomes 1944-01-01..1966-12-31, while 12 May 1950 becomes
        // 1945-01-01..1955-12-31.
        return TimeInterval(
            YearDate(std::int64_t{s.GetYear()} - 5 - (s.IsBeginningOfYear() ? 1 : 0), 1, 1, sc),
            YearDate(std::int64_t{e.GetYear()} + 5 + (e.IsEndOfYear() ? 1 : 0), 12, 31, ec));
    }
    case mtBefore:
        // Ends on the day before the start. The extra year keeps ten full years in front of a
        // range that begins on 1 January: 1950 gives 1939-01-01..1949-12-31, 12 May 1950 gives
        // 1940-01-01..1950-05-11.
        return TimeInterval(
            YearDate(std::int64_t{s.GetYear()} - 10 - (s.IsBeginningOfYear() ? 1 : 0), 1, 1, sc),
            DayDate(std::int64_t{s.GetJulianDay()} - 1, sc));
    case mtAfter:
        // Mirror image of mtBefore, built from the end date and its calendar: 1950 gives
        // 1951-01-01..1961-12-31.
        return TimeInterval(DayDate(std::int64_t{e.GetJulianDay()} + 1, ec),
                            YearDate(std::int64_t{e.GetYear()} + 10 + (e.IsEndOfYear() ? 1 : 0), 12, 31, ec));
    default:
        Assert("modificationType == KelmarLtm::mtMiddle", kTimeObjectsFile, __LINE__);
    }
}

// Cuts a century by years, a year by months and anything else by days. The first part keeps the
// interval's own start and the last part its own end, so rounding can never lose days at the outer
// edges.
TimeInterval TimeInterval::PartOf(int part, PartTypeEnum partType) const
{
    int n = 0;
    switch (partType) {
    case ptHalf:
        n = 2;
        break;
    case ptThird:
        n = 3;
        break;
    case ptQuarter:
        n = 4;
        break;
    default:
        break;
    }
    // Has to come before the table lookups, which use part - 1 as an index. The message quotes
    // number and name, as in '3 Hälfte'.
    if (n != 0 && (part < 1 || part > n)) {
        Textura::StringT<char16_t> text;
        text.FromInt(part);
        text += u" ";
        text += TimeRange::GetPartTypeName(partType);
        const Textura::StringT<char16_t> quoted = Quoted(text);
        KELMARLTM_THROW1(IDS_ERR_EXPRESSION_INVALID, std::u16string_view(quoted.c_str(), quoted.Length()));
    }
    if (n == 0)
        Assert("partType == KelmarLtm::ptQuarter", kTimeObjectsFile, __LINE__);

    const Date& s = m_StartDate;
    const Date& e = m_EndDate;
    const Date::CalendarEnum calendar = s.GetCalendar();
    const bool century = IsCentury(s, e);
    const bool year = !century && IsYear(s, e);
    const PartBounds offsets = kPartBounds[partType][part - 1];
    const PartBounds months = kPartMonths[partType][part - 1];
    // The year before the offsets: 1800 for the 19th century, so its last quarter starts in 1800 +
    // 75 = 1875.
    const std::int64_t base = 100 * static_cast<std::int64_t>(s.GetCentury()) - 100;
    const std::int64_t d = static_cast<std::int64_t>(e.GetJulianDay()) - s.GetJulianDay();

    // Part k runs from day (k - 1) * d / n + 1 to day k * d / n after the start, so neighbours
    // meet without gap or overlap. Ten days have d = 9: the first half covers offsets 0 to 4, the
    // second 5 to 9.
    Date start = s;
    if (part != 1) {
        if (century)
            start = YearDate(base + offsets.start, 1, 1, calendar);
        else if (year)
            start = YearDate(s.GetYear(), months.start, 1, calendar);
        else
            start = DayDate(s.GetJulianDay() + ((part - 1) * d) / n + 1, calendar);
    }
    Date end = e;
    if (part != n) {
        if (century)
            end = YearDate(base + offsets.end, 12, 31, calendar);
        else if (year)
            end = YearDate(s.GetYear(), months.end, Chronel::GetLastDayOfMonth(s.GetYear(), months.end),
                           calendar);
        else
            end = DayDate(s.GetJulianDay() + (part * d) / n, calendar);
    }
    return TimeInterval(start, end);
}

TimeObjectPtr TimeInterval::GetModification(ModificationTypeEnum modificationType) const
{
    return TimeObjectPtr(new TimeInterval(Modified(modificationType)));
}

TimeObjectPtr TimeInterval::GetPart(int part, PartTypeEnum partType) const
{
    return TimeObjectPtr(new TimeInterval(PartOf(part, partType)));
}

TimeObjectPtr TimeInterval::GetReversed() const
{
    // Skips any order check: reversing an ordered interval of more than one day gives one that
    // Validate rejects.
    return TimeObjectPtr(new TimeInterval(m_EndDate, m_StartDate));
}

bool TimeInterval::Intersects(const TimeInterval& other) const
{
    // For two intervals reached through the TimeObject overload the roles are swapped once, so x
    // is the argument of the original call.
    return IntervalTest(*this, other);
}

bool TimeInterval::Intersects(const TimeSet& other) const
{
    // The set's overload puts the lone interval in the role of x, so that role is the same
    // whichever side the call starts from.
    return other.Intersects(*this);
}

void TimeInterval::Validate() const
{
    // Equal day numbers pass, so a single day is valid.
    if (m_StartDate.GetJulianDay() > m_EndDate.GetJulianDay())
        KELMARLTM_THROW(IDS_ERR_START_DATE_LESS_END_DATE);
}

// ---- TimeSet ----------------------------------------------------------------------------

void TimeSet::AddTo(TimeSet& target) const
{
    // Adding a set to itself leaves it unchanged instead of doubling its intervals.
    if (&target == this)
        return;
    target.m_Intervals.Append(m_Intervals);
}

template <class Change>
void TimeSet::ChangeAll(const Change& change)
{
    // This pass must finish before anything is changed: if the third interval lacks a date, the
    // first two stay as they were. The change runs on a copy so that the stored interval is
    // untouched too.
    for (int i = 0; i < m_Intervals.Count(); ++i) {
        if (!m_Intervals[i].HasDates()) {
            TimeInterval probe = m_Intervals[i];
            change(probe); // raises the date's error
            return;
        }
    }
    for (int i = 0; i < m_Intervals.Count(); ++i)
        change(m_Intervals[i]);
}

void TimeSet::AddDays(int days)
{
    ChangeAll([days](TimeInterval& interval) { interval.AddDays(days); });
}

void TimeSet::AddYears(int years)
{
    ChangeAll([years](TimeInterval& interval) { interval.AddYears(years); });
}

void TimeSet::SubtractDays(int days)
{
    ChangeAll([days](TimeInterval& interval) { interval.SubtractDays(days); });
}

void TimeSet::SubtractYears(int years)
{
    ChangeAll([years](TimeInterval& interval) { interval.SubtractYears(years); });
}

void TimeSet::RoundDownToYear()
{
    ChangeAll([](TimeInterval& interval) { interval.RoundDownToYear(); });
}

void TimeSet::RoundUpToYear()
{
    ChangeAll([](TimeInterval& interval) { interval.RoundUpToYear(); });
}

TimeObjectPtr TimeSet::Clone() const
{
    return TimeObjectPtr(new TimeSet(*this));
}

// The earliest start of all intervals, compared by day number, since they are kept in the order of
// adding. Together with GetEndDate it describes the outer bounds; gaps between intervals do not
// show.
Date TimeSet::GetStartDate() const
{
    if (m_Intervals.Count() == 0) {
        Date empty;
        empty.Empty();
        return empty;
    }
    Date best = m_Intervals[0].Start();
    // The strict comparison keeps the first of several intervals that start on the same day.
    for (int i = 1; i < m_Intervals.Count(); ++i)
        if (m_Intervals[i].Start().GetJulianDay() < best.GetJulianDay())
            best = m_Intervals[i].Start();
    return best;
}

Date TimeSet::GetEndDate() const
{
    if (m_Intervals.Count() == 0) {
        Date empty;
        empty.Empty();
        return empty;
    }
    Date best = m_Intervals[0].End();
    for (int i = 1; i < m_Intervals.Count(); ++i)
        if (m_Intervals[i].End().GetJulianDay() > best.GetJulianDay())
            best = m_Intervals[i].End();
    return best;
}

int TimeSet::GetHashValue() const
{
    if (m_Intervals.Count() == 0)
        return 0;
    // Seeded with the first interval's hash, so a set of one interval hashes like that interval.
    // The rotation makes the order of the intervals count.
    std::uint32_t h = static_cast<std::uint32_t>(m_Intervals[0].GetHashValue());
    for (int i = 1; i < m_Intervals.Count(); ++i)
        h = Rotl32(h, 5) ^ static_cast<std::uint32_t>(m_Intervals[i].GetHashValue());
    return static_cast<int>(h & 0x7FFFFFFFu);
}

TimeObjectPtr TimeSet::GetModification(ModificationTypeEnum modificationType) const
{
    if (m_Intervals.Count() == 0)
        return TimeObjectPtr();
    // The result is collected in a separate set owned by a pointer, so an error raised for one
    // interval frees it and leaves this set as it was.
    TimeSetPtr result(new TimeSet);
    result->Reserve(m_Intervals.Count());
    for (int i = 0; i < m_Intervals.Count(); ++i)
        result->Append(m_Intervals[i].Modified(modificationType));
    return TimeObjectPtr(result);
}

TimeObjectPtr TimeSet::GetPart(int part, PartTypeEnum partType) const
{
    if (m_Intervals.Count() == 0)
        return TimeObjectPtr();
    TimeSetPtr result(new TimeSet);
    result->Reserve(m_Intervals.Count());
    for (int i = 0; i < m_Intervals.Count(); ++i)
        result->Append(m_Intervals[i].PartOf(part, partType));
    return TimeObjectPtr(result);
}

TimeObjectPtr TimeSet::GetReversed() const
{
    // Swaps the dates inside the intervals but keeps their sequence. A set without intervals gives
    // another such set here, not null as in the two methods above.
    TimeSetPtr result(new TimeSet);
    result->Reserve(m_Intervals.Count());
    for (int i = 0; i < m_Intervals.Count(); ++i)
        result->Append(TimeInterval(m_Intervals[i].End(), m_Intervals[i].Start()));
    return TimeObjectPtr(result);
}

bool TimeSet::Intersects(const TimeInterval& other) const
{
    for (int i = 0; i < m_Intervals.Count(); ++i)
        if (IntervalTest(other, m_Intervals[i]))
            return true;
    return false;
}

bool TimeSet::Intersects(const TimeSet& other) const
{
    // The other set tests one interval of this set at a time against its own, so the cost grows
    // with the product of both counts. It stops at the first overlap.
    for (int i = 0; i < m_Intervals.Count(); ++i)
        if (other.Intersects(m_Intervals[i]))
            return true;
    return false;
}

void TimeSet::Validate() const
{
    // The first invalid interval raises its error and ends the loop.
    for (int i = 0; i < m_Intervals.Count(); ++i)
        m_Intervals[i].Validate();
}

} // namespace Private

// ---- TimeRange ----------------------------------------------------------------------------

using Private::TimeInterval;
using Private::TimeSet;

TimeRange::TimeRange() = default;

// Cloning is needed because AddDays and its kin change the object in place; with a shared object,
// changing one range would change its copy.
TimeRange::TimeRange(const TimeRange& other)
{
    if (other.m_pObject)
        m_pObject = other.m_pObject->Clone();
}

TimeRange& TimeRange::operator=(const TimeRange& other)
{
    // The copy is made before the old object goes: other may be this very range.
    TimeObjectPtr copy;
    if (other.m_pObject)
        copy = other.m_pObject->Clone();
    m_pObject = copy;
    return *this;
}

TimeRange::TimeRange(const Chronel::Date& start, const Chronel::Date& end)
    : m_pObject(new TimeInterval(start, end))
{}

// Shares the given object instead of cloning it. The callers in this unit pass freshly made
// objects, or null, which makes an empty range.
TimeRange::TimeRange(const TimeObjectPtr& object) : m_pObject(object) {}

TimeRange::~TimeRange() = default;

void TimeRange::Empty()
{
    m_pObject = nullptr;
}

bool TimeRange::IsTimeInterval() const
{
    return m_pObject && m_pObject->IsTimeInterval();
}

bool TimeRange::IsTimeSet() const
{
    return m_pObject && m_pObject->IsTimeSet();
}

Chronel::Date TimeRange::GetStartDate() const
{
    // The empty range answers with an empty date, not with an error, so CopyInterval can be fed
    // empty ranges.
    if (m_pObject)
        return m_pObject->GetStartDate();
    Chronel::Date empty;
    empty.Empty();
    return empty;
}

Chronel::Date TimeRange::GetEndDate() const
{
    if (m_pObject)
        return m_pObject->GetEndDate();
    Chronel::Date empty;
    empty.Empty();
    return empty;
}

void TimeRange::CopyDay(const Chronel::Date& day)
{
    m_pObject = TimeObjectPtr(new TimeInterval(day, day));
}

void TimeRange::CopyInterval(const Chronel::Date& start, const Chronel::Date& end)
{
    m_pObject = TimeObjectPtr(new TimeInterval(start, end));
}

void TimeRange::CopyInterval(const TimeRange& a, const TimeRange& b)
{
    // The new interval is complete before the old object is released, so a or b may be this range.
    // Their order is not checked: a later than b gives a reversed interval.
    m_pObject = TimeObjectPtr(new TimeInterval(a.GetStartDate(), b.GetEndDate()));
}

TimeRange TimeRange::Day(const Chronel::Date& day)
{
    TimeRange range;
    range.CopyDay(day);
    return range;
}

TimeRange TimeRange::Interval(const Chronel::Date& start, const Chronel::Date& end)
{
    return TimeRange(start, end);
}

TimeRange TimeRange::Interval(const TimeRange& a, const TimeRange& b)
{
    TimeRange range;
    range.CopyInterval(a, b);
    return range;
}

// Appends without merging: overlapping or equal intervals stay separate members. Adding a range to
// itself, or adding an empty one, changes nothing.
void TimeRange::Add(const TimeRange& other)
{
    if (&other == this || other.IsEmpty())
        return;
    if (IsEmpty()) {
        // Takes over the kind of the other object, interval or set, as a copy of its own.
        m_pObject = other.m_pObject->Clone();
        return;
    }
    if (m_pObject->IsTimeSet()) {
        other.m_pObject->AddTo(static_cast<TimeSet&>(*m_pObject));
        return;
    }
    if (!m_pObject->IsTimeInterval())
        Private::Assert("m_pObject->IsTimeInterval()", Private::kTimeObjectsFile, __LINE__);
    // A lone interval cannot hold a second one, so it is replaced by a set, own interval first.
    // The member is assigned last, so an error on the way leaves the range unchanged.
    Private::TimeSetPtr set(new TimeSet);
    m_pObject->AddTo(*set);
    other.m_pObject->AddTo(*set);
    m_pObject = TimeObjectPtr(set);
}

void TimeRange::AddDays(int days)
{
    if (IsEmpty())
        Private::Assert("!m_pObject.IsEmpty()", Private::kTimeObjectsFile, __LINE__);
    m_pObject->AddDays(days);
}

void TimeRange::AddYears(int years)
{
    if (IsEmpty())
        Private::Assert("!m_pObject.IsEmpty()", Private::kTimeObjectsFile, __LINE__);
    m_pObject->AddYears(years);
}

// These four reach the object without a check of their own: on the empty range the
// pointer raises its null-object error.
void TimeRange::SubtractDays(int days)
{
    m_pObject->SubtractDays(days);
}

void TimeRange::SubtractYears(int years)
{
    m_pObject->SubtractYears(years);
}

void TimeRange::RoundDownToYear()
{
    m_pObject->RoundDownToYear();
}

void TimeRange::RoundUpToYear()
{
    m_pObject->RoundUpToYear();
}

TimeRange TimeRange::GetReversed() const
{
    if (IsEmpty())
        return TimeRange();
    return TimeRange(m_pObject->GetReversed());
}

TimeRange TimeRange::GetModification(ModificationTypeEnum modificationType) const
{
    if (IsEmpty())
        return TimeRange();
    // A null object, which a set without intervals returns, becomes an empty range here.
    return TimeRange(m_pObject->GetModification(modificationType));
}

TimeRange TimeRange::GetPart(int part, PartTypeEnum partType) const
{
    if (IsEmpty())
        return TimeRange();
    return TimeRange(m_pObject->GetPart(part, partType));
}

// These names are the German words that also appear in the debug text of expressions.
Textura::StringT<char16_t> TimeRange::GetModificationTypeName(ModificationTypeEnum modificationType)
{
    switch (modificationType) {
    case mtMiddle:
        return u"Mitte";
    case mtAbout:
        return u"um";
    case mtBefore:
        return u"vor";
    case mtAfter:
        return u"nach";
    }
    // Reached by values outside the enumeration; a case that returns nothing would end here as
    // well.
    return u"(unknown)";
}

// PartOf puts these names into its error text, so changing one changes that message too.
Textura::StringT<char16_t> TimeRange::GetPartTypeName(PartTypeEnum partType)
{
    switch (partType) {
    case ptHalf:
        return u"H\u00E4lfte";
    case ptThird:
        return u"Drittel";
    case ptQuarter:
        return u"Viertel";
    }
    return u"(unknown)";
}

// An empty range sorts before any other and equals another empty one. Otherwise the result is a
// difference in days, so callers may rely on its sign but not on -1 or 1.
int TimeRange::CompareStartDate(const TimeRange& other) const
{
    if (IsEmpty())
        return other.IsEmpty() ? 0 : -1;
    if (other.IsEmpty())
        return 1;
    return m_pObject->CompareStartDate(*other.m_pObject);
}

int TimeRange::CompareEndDate(const TimeRange& other) const
{
    if (IsEmpty())
        return other.IsEmpty() ? 0 : -1;
    if (other.IsEmpty())
        return 1;
    return m_pObject->CompareEndDate(*other.m_pObject);
}

int TimeRange::Compare(const TimeRange& other) const
{
    if (IsEmpty())
        return other.IsEmpty() ? 0 : -1;
    if (other.IsEmpty())
        return 1;
    // The end decides only between equal starts: 1950 sorts before 1950..1960. For sets just the
    // outer bounds count, so two sets that differ between them compare as equal.
    const int start = m_pObject->CompareStartDate(*other.m_pObject);
    return start != 0 ? start : m_pObject->CompareEndDate(*other.m_pObject);
}

int TimeRange::ComparePartial(const TimeRange& other) const
{
    return Compare(other);
}

int TimeRange::CompareReversedPartial(const TimeRange& other) const
{
    return -Compare(other);
}

bool TimeRange::Intersects(const TimeRange& other) const
{
    // An empty range overlaps nothing, not even another empty range.
    if (IsEmpty() || other.IsEmpty())
        return false;
    return m_pObject->Intersects(*other.m_pObject);
}

int TimeRange::GetHashValue() const
{
    return IsEmpty() ? 0 : m_pObject->GetHashValue();
}

void TimeRange::Validate() const
{
    if (m_pObject)
        m_pObject->Validate();
}

namespace {

// Adapts Validate to the untyped call interface; the parameter must point to a TimeRange, since
// the cast cannot check it.
struct ValidateCall final : zunt::IFunctor
{
    void Invoke(void* parameter) const override { static_cast<const TimeRange*>(parameter)->Validate(); }
};

} // namespace

void TimeRange::Validate(Faulter::ExceptionInfoPtr& info) const
{
    // Cleared first, so that an error left over from an earlier call is not taken for one of this
    // range.
    info = nullptr;
    const ValidateCall call;
    // The const_cast only serves the untyped parameter; Invoke turns it back into a pointer to
    // const before using it.
    Faulter::SafeExecute_(&call, const_cast<TimeRange*>(this), info);
}

void ValidateTimeRange(const TimeRange& range)
{
    range.Validate();
}

// Leaves both arguments untouched, as the first Add clones. MakeUnion(a, a) with a single interval
// gives a set holding it twice, because the self check in Add compares with result, not with a.
TimeRange MakeUnion(const TimeRange& a, const TimeRange& b)
{
    TimeRange result;
    result.Add(a);
    result.Add(b);
    return result;
}

} // namespace KelmarLtm
