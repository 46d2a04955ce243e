// TimeRange: the value of date-range fields. Empty, one closed interval of two
// dates, or a list of intervals kept in the order they were added (never sorted,
// merged or de-duplicated). Copies are deep; only a range built from an object
// pointer shares that object. All ordering is by day number; the calendar code
// takes part only in the binary and key forms.
#pragma once

#include <Chronel_Date.h>
#include <Faulter_ExceptionInfo.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>

#include <cstdint>

namespace vosk {
class BinaryKeyWriteStream;
}

namespace Streams {
class DynamicMemBinaryWriteStream;
class MemBinaryReadStream;
} // namespace Streams

namespace KelmarLtm {

// The archival modifiers: "Mitte", "um" (also written "ca"), "vor", "nach".
enum ModificationTypeEnum : std::int32_t
{
    mtMiddle = 0,
    mtAbout = 1,
    mtBefore = 2,
    mtAfter = 3,
};

// The fractions: "Hälfte" (parts 1-2), "Drittel" (1-3), "Viertel" (1-4).
enum PartTypeEnum : std::int32_t
{
    ptHalf = 0,
    ptThird = 1,
    ptQuarter = 2,
};

namespace Private {
class TimeObject;
}

class TimeRange
{
public:
    using TimeObjectPtr = Holdwell::RefPtr<Private::TimeObject>;

    TimeRange();
    TimeRange(const TimeRange& other);
    TimeRange& operator=(const TimeRange& other);
    // One interval [start, end], stored as given (no check, no exchange).
    TimeRange(const Chronel::Date& start, const Chronel::Date& end);
    // Shares the object.
    explicit TimeRange(const TimeObjectPtr& object);
    // An empty range, then FromString.
    TimeRange(const Textura::StringT<char16_t>& text, unsigned long lcid);
    TimeRange(const Textura::StringT<char16_t>& text, unsigned long lcid, Faulter::ExceptionInfoPtr& info);
    ~TimeRange();

    void Empty();
    // True only without an object: a set without intervals is not empty.
    bool IsEmpty() const { return m_pObject.IsNull(); }
    bool IsTimeInterval() const;
    bool IsTimeSet() const;
    // The empty date for the empty range; a set's earliest start and latest end.
    Chronel::Date GetStartDate() const;
    Chronel::Date GetEndDate() const;

    void CopyDay(const Chronel::Date& day);
    void CopyInterval(const Chronel::Date& start, const Chronel::Date& end);
    // [start date of a, end date of b]; an empty operand gives the empty date.
    void CopyInterval(const TimeRange& a, const TimeRange& b);
    static TimeRange Day(const Chronel::Date& day);
    static TimeRange Interval(const Chronel::Date& start, const Chronel::Date& end);
    static TimeRange Interval(const TimeRange& a, const TimeRange& b);

    // Appends other's intervals after this range's own; adding the very same object
    // or an empty range changes nothing.
    void Add(const TimeRange& other);

    // Day and year arithmetic on every date. On a set every interval moves or none
    // does: an interval with an empty date fails before anything is changed.
    void AddDays(int days);
    void AddYears(int years);
    void SubtractDays(int days);
    void SubtractYears(int years);
    void RoundDownToYear();
    void RoundUpToYear();

    TimeRange GetReversed() const;
    TimeRange GetModification(ModificationTypeEnum modificationType) const;
    TimeRange GetPart(int part, PartTypeEnum partType) const;
    static Textura::StringT<char16_t> GetModificationTypeName(ModificationTypeEnum modificationType);
    static Textura::StringT<char16_t> GetPartTypeName(PartTypeEnum partType);

    // Differences of day numbers: only the sign is meant, and a difference beyond
    // +-INT_MAX is given as +-INT_MAX so that negating a result never overflows.
    // The empty range comes first.
    int Compare(const TimeRange& other) const;
    int ComparePartial(const TimeRange& other) const;
    int CompareReversedPartial(const TimeRange& other) const;
    int CompareStartDate(const TimeRange& other) const;
    int CompareEndDate(const TimeRange& other) const;

    bool Intersects(const TimeRange& other) const;
    int GetHashValue() const;

    // Raises the first interval whose start lies after its end.
    void Validate() const;
    // The same, with the error stored in `info` instead of raised.
    void Validate(Faulter::ExceptionInfoPtr& info) const;

    // ---- text in dating-expression syntax ---------------------------------------------
    // Text that is empty or only white space leaves the range as it was. A parse error
    // (or a text that means no date) empties it; a compile error leaves it as it was.
    void FromString(const Textura::StringT<char16_t>& text, unsigned long lcid);
    void FromString(const Textura::StringT<char16_t>& text, unsigned long lcid,
                    Faulter::ExceptionInfoPtr& info);

    // ---- text forms ---------------------------------------------------------------------
    // Dates day first with the locale's date separator ("05.03.1950" for 1031).
    void Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream, unsigned long lcid) const;
    void Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> stream, unsigned long lcid) const;
    void Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> stream, unsigned long lcid, char16_t c1,
               char16_t c2) const;
    void WriteYear(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> stream, unsigned long lcid) const;
    void WriteYear(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> stream, unsigned long lcid,
                   char16_t c1, char16_t c2) const;
    Textura::StringT<char16_t> ToString(unsigned long lcid) const;
    Textura::StringT<char16_t> ToString(unsigned long lcid, char16_t c1, char16_t c2) const;
    Textura::StringT<char16_t> ToStringYear(unsigned long lcid) const;
    Textura::StringT<char16_t> ToStringYear(unsigned long lcid, char16_t c1, char16_t c2) const;
    Textura::StringT<char16_t> ToStringYMD(unsigned long lcid) const;
    void ToStringYMD(Textura::StringT<char>& text, unsigned long lcid) const;
    void ToStringYMD(Textura::StringT<char16_t>& text, unsigned long lcid) const;
    void DbgWrite(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> stream, unsigned long lcid) const;
    Textura::StringT<char16_t> GetDbgString(unsigned long lcid) const;

    // ---- binary forms -------------------------------------------------------------------
    int GetBinaryStreamSize() const;
    void WriteTo(Holdwell::CoPtr<Streams::BinaryWriteStreamT<Streams::null_t>> stream) const;
    void WriteTo(Streams::DynamicMemBinaryWriteStream& stream) const;
    // Replaces the range only once the whole value was read; a short or malformed value
    // raises the stream's read error and leaves the range as it was.
    void ReadFrom(Holdwell::CoPtr<Streams::BinaryReadStreamT<Streams::null_t>> stream);
    void ReadFrom(Streams::MemBinaryReadStream& stream);
    void WriteInterval(Holdwell::CoPtr<Streams::BinaryWriteStreamT<Streams::null_t>> stream) const;
    void WriteInterval(Streams::DynamicMemBinaryWriteStream& stream) const;
    void WriteReverseInterval(Holdwell::CoPtr<Streams::BinaryWriteStreamT<Streams::null_t>> stream) const;
    void WriteReverseInterval(Streams::DynamicMemBinaryWriteStream& stream) const;
    // The interval form, or with `endFirst` the reverse interval form.
    void WriteKey(vosk::BinaryKeyWriteStream* stream, bool endFirst) const;

    template <class Stream>
    void WriteToBinaryStream(Stream& stream) const;
    template <class Stream>
    void ReadFromBinaryStream(Stream& stream);
    template <class Stream>
    void WriteIntervalToBinaryStream(Stream& stream) const;
    template <class Stream>
    void WriteReverseIntervalToBinaryStream(Stream& stream) const;

    const TimeObjectPtr& GetObject_() const { return m_pObject; }

private:
    TimeObjectPtr m_pObject;
};

void ValidateTimeRange(const TimeRange& range);

// The union used by the group node: an empty range to which a and then b are added.
TimeRange MakeUnion(const TimeRange& a, const TimeRange& b);

} // namespace KelmarLtm
