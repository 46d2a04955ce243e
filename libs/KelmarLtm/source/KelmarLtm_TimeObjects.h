// The objects behind a TimeRange: one interval, or a set of intervals held by value
// in the order they were added. Both are counted with atomic operations, so a value
// may be read from several threads while nobody changes it.
#pragma once

#include <KelmarLtm_TimeRange.h>

#include <Chronel_Date.h>
#include <Holdwell_RefPtr.h>
#include <vosk_Arrays.h>

#include <atomic>
#include <cstdint>

namespace KelmarLtm {
namespace Private {

class TimeInterval;
class TimeSet;

using TimeObjectPtr = Holdwell::RefPtr<TimeObject>;
using TimeIntervalPtr = Holdwell::RefPtr<TimeInterval>;
using TimeSetPtr = Holdwell::RefPtr<TimeSet>;

// The file name that assertion texts of this unit carry.
inline constexpr const char* kTimeObjectsFile = "source\\kelmarltm_timeobjects";

// Chronel keeps day numbers in 32 bits; beyond about five million years they wrap,
// so dates built from computed or parsed years stay inside this bound.
inline constexpr std::int64_t kMaxYear = 5000000;

// The date of a computed or parsed year (validating month and day); a year beyond
// kMaxYear raises "Invalid date format".
Chronel::Date YearDate(std::int64_t year, int month, int day, Chronel::Date::CalendarEnum calendar);

class TimeObject
{
public:
    // The count starts at 1, the creating pointer's reference; at 0 it is overwritten
    // with 0xFFFF before the object deletes itself.
    virtual int AddRef();
    virtual int Release();

    // Appends this object's intervals to `target` (nothing when it is `target` itself).
    virtual void AddTo(TimeSet& target) const = 0;
    virtual void AddDays(int days) = 0;
    virtual void AddYears(int years) = 0;
    virtual TimeObjectPtr Clone() const = 0;
    virtual Chronel::Date GetEndDate() const = 0;
    virtual int GetHashValue() const = 0;
    // Null for a set without intervals.
    virtual TimeObjectPtr GetModification(ModificationTypeEnum modificationType) const = 0;
    virtual TimeObjectPtr GetPart(int part, PartTypeEnum partType) const = 0;
    virtual TimeObjectPtr GetReversed() const = 0;
    virtual Chronel::Date GetStartDate() const = 0;
    // Double dispatch: the overload for any object asks the other object's overload
    // for this object's class, which fixes which interval plays which role in the test.
    virtual bool Intersects(const TimeObject& other) const = 0;
    virtual bool Intersects(const TimeInterval& other) const = 0;
    virtual bool Intersects(const TimeSet& other) const = 0;
    virtual bool IsTimeInterval() const = 0;
    virtual bool IsTimeSet() const = 0;
    virtual void RoundDownToYear() = 0;
    virtual void RoundUpToYear() = 0;
    virtual void SubtractDays(int days) = 0;
    virtual void SubtractYears(int years) = 0;
    virtual void Validate() const = 0;

    // Own start (end) minus the other's, in day numbers, kept within +-INT_MAX.
    int CompareStartDate(const TimeObject& other) const;
    int CompareEndDate(const TimeObject& other) const;

protected:
    TimeObject() = default;
    TimeObject(const TimeObject&) {}
    TimeObject& operator=(const TimeObject&) { return *this; }
    virtual ~TimeObject() = default;

private:
    std::atomic<std::int32_t> m_nRefCount{1};
};

class TimeInterval : public TimeObject
{
public:
    TimeInterval() { m_StartDate.Empty(), m_EndDate.Empty(); }
    TimeInterval(const Chronel::Date& start, const Chronel::Date& end) : m_StartDate(start), m_EndDate(end) {}
    TimeInterval(const TimeInterval& other) = default;
    TimeInterval& operator=(const TimeInterval& other) = default;
    ~TimeInterval() override = default;

    void AddTo(TimeSet& target) const override;
    void AddDays(int days) override;
    void AddYears(int years) override;
    TimeObjectPtr Clone() const override;
    Chronel::Date GetEndDate() const override { return m_EndDate; }
    int GetHashValue() const override;
    TimeObjectPtr GetModification(ModificationTypeEnum modificationType) const override;
    TimeObjectPtr GetPart(int part, PartTypeEnum partType) const override;
    TimeObjectPtr GetReversed() const override;
    Chronel::Date GetStartDate() const override { return m_StartDate; }
    bool Intersects(const TimeObject& other) const override { return other.Intersects(*this); }
    bool Intersects(const TimeInterval& other) const override;
    bool Intersects(const TimeSet& other) const override;
    bool IsTimeInterval() const override { return true; }
    bool IsTimeSet() const override { return false; }
    void RoundDownToYear() override;
    void RoundUpToYear() override;
    void SubtractDays(int days) override;
    void SubtractYears(int years) override;
    void Validate() const override;

    // Whether both dates are set: the day and year operations need that.
    bool HasDates() const { return !m_StartDate.IsEmpty() && !m_EndDate.IsEmpty(); }

    const Chronel::Date& Start() const { return m_StartDate; }
    const Chronel::Date& End() const { return m_EndDate; }
    Chronel::Date& Start() { return m_StartDate; }
    Chronel::Date& End() { return m_EndDate; }

    // The interval as a modification or part of itself, by value.
    TimeInterval Modified(ModificationTypeEnum modificationType) const;
    TimeInterval PartOf(int part, PartTypeEnum partType) const;

private:
    Chronel::Date m_StartDate;
    Chronel::Date m_EndDate;
};

class TimeSet : public TimeObject
{
public:
    TimeSet() = default;
    TimeSet(const TimeSet& other) : TimeObject(other), m_Intervals(other.m_Intervals) {}
    ~TimeSet() override = default;

    void AddTo(TimeSet& target) const override;
    void AddDays(int days) override;
    void AddYears(int years) override;
    TimeObjectPtr Clone() const override;
    Chronel::Date GetEndDate() const override;
    int GetHashValue() const override;
    TimeObjectPtr GetModification(ModificationTypeEnum modificationType) const override;
    TimeObjectPtr GetPart(int part, PartTypeEnum partType) const override;
    TimeObjectPtr GetReversed() const override;
    Chronel::Date GetStartDate() const override;
    bool Intersects(const TimeObject& other) const override { return other.Intersects(*this); }
    bool Intersects(const TimeInterval& other) const override;
    bool Intersects(const TimeSet& other) const override;
    bool IsTimeInterval() const override { return false; }
    bool IsTimeSet() const override { return true; }
    void RoundDownToYear() override;
    void RoundUpToYear() override;
    void SubtractDays(int days) override;
    void SubtractYears(int years) override;
    void Validate() const override;

    int GetCount() const { return m_Intervals.Count(); }
    const TimeInterval& GetAt(int index) const { return m_Intervals[index]; }
    void Append(const TimeInterval& interval) { m_Intervals.Add(interval); }
    void Reserve(int count) { m_Intervals.Reserve(count); }

private:
    // Runs `change` on every interval once none of them lacks a date; otherwise runs
    // it on the first such interval alone, whose date raises the error.
    template <class Change>
    void ChangeAll(const Change& change);

    vosk::ArrayT<TimeInterval> m_Intervals;
};

} // namespace Private
} // namespace KelmarLtm
