/*
 * Keeps a document's owners as a list of periods, each with an owner ID, a start and an end, and
 * writes that list as XML. An empty end date marks a period that is still open.
 * RecordOwnershipChange treats the last item as the current period, so items have to be added
 * oldest first. Items are shared by pointer between the history and its callers, whereas copying a
 * history clones them.
 */
#include <kelmardoc_documentownershiphistory.h>

#include <kelmardoc_clock.h>
#include <kelmardoc_xmldatetime.h>

#include <Faulter_Errors.h>
#include <markwell_xmlwritestream.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_documentownershiphistory";

} // namespace

// ---- OwnershipHistoryItem ---------------------------------------------------------------

OwnershipHistoryItem::OwnershipHistoryItem(const KelmarUser::UserID& ownerID, Chronel::DateTime start,
                                           Chronel::DateTime end)
    : m_OwnerID(ownerID), m_EndDate(end), m_StartDate(start)
{}

// The reference-counting base starts afresh instead of being copied, because the references held
// on the other item say nothing about this one.
OwnershipHistoryItem::OwnershipHistoryItem(const OwnershipHistoryItem& other)
    : Holdwell::RefObject(), m_OwnerID(other.m_OwnerID), m_EndDate(other.m_EndDate),
      m_StartDate(other.m_StartDate)
{}

OwnershipHistoryItem& OwnershipHistoryItem::operator=(const OwnershipHistoryItem& other)
{
    Copy(other);
    return *this;
}

OwnershipHistoryItem::~OwnershipHistoryItem() = default;

void OwnershipHistoryItem::Copy(const OwnershipHistoryItem& other)
{
    m_OwnerID = other.m_OwnerID;
    m_EndDate = other.m_EndDate;
    m_StartDate = other.m_StartDate;
}

int OwnershipHistoryItem::CompareStartDate(const OwnershipHistoryItem& other) const
{
    // Compared rather than subtracted, since the difference of two 64-bit values can overflow.
    // Starts of 5 and 9 give -1; equal starts give 0 whoever the owners are.
    const std::int64_t a = m_StartDate.GetValue();
    const std::int64_t b = other.m_StartDate.GetValue();
    return a < b ? -1 : a > b ? 1 : 0;
}

// ---- OwnershipHistory -------------------------------------------------------------------

OwnershipHistory::OwnershipHistory() = default;

OwnershipHistory::OwnershipHistory(const OwnershipHistory& other) : Holdwell::RefObject()
{
    Copy(other);
}

OwnershipHistory& OwnershipHistory::operator=(const OwnershipHistory& other)
{
    if (this != &other)
        Copy(other);
    return *this;
}

OwnershipHistory::~OwnershipHistory() = default;

void OwnershipHistory::Copy(const OwnershipHistory& other)
{
    // Cloning into a local array and swapping at the end leaves the history unchanged if an
    // allocation throws. Null entries are dropped, so [A, null, B] becomes two items.
    vosk::ArrayT<OwnershipHistoryItemPtr> items;
    for (int i = 0; i < other.m_HistoryItems.Count(); ++i) {
        const OwnershipHistoryItemPtr& item = other.m_HistoryItems[i];
        if (!item.IsNull())
            items.Add(OwnershipHistoryItemPtr(new OwnershipHistoryItem(*item)));
    }
    m_HistoryItems.Swap(items);
}

// Stores the caller's pointer, so later changes to the item show in the history.
void OwnershipHistory::AddItem(const OwnershipHistoryItemPtr& item)
{
    m_HistoryItems.Add(item);
}

void OwnershipHistory::AddItem(const KelmarUser::UserID& ownerID, Chronel::DateTime start,
                               Chronel::DateTime end)
{
    m_HistoryItems.Add(OwnershipHistoryItemPtr(new OwnershipHistoryItem(ownerID, start, end)));
}

// With A's period open, recording B at time t ends A at t and appends B starting at t. Recording B
// again appends nothing.
void OwnershipHistory::RecordOwnershipChange(const KelmarUser::UserID& newOwnerID)
{
    if (newOwnerID.Get().IsEmpty())
        Faulter::ThrowAssertException("!::IsEmpty(newOwnerID)", kFile, 172);
    // Read once, so the old period's end and the new one's start are the same instant.
    const Chronel::DateTime now = GetCurrentDateTime();
    if (!m_HistoryItems.IsEmpty()) {
        const OwnershipHistoryItemPtr last = m_HistoryItems.GetLast();
        if (last.IsNull())
            Faulter::ThrowAssertException("!pLastItem.IsEmpty()", kFile, 178);
        if (KelmarUser::CompareIDs(last->GetOwnerID(), newOwnerID) == 0) {
            // The same owner continues the last period: an end date it already had is cleared.
            last->SetEndDate(Chronel::DateTime());
            return;
        }
        // An end date set earlier is kept, which can leave a gap before the new period.
        if (last->GetEndDate().IsEmpty())
            last->SetEndDate(now);
    }
    AddItem(newOwnerID, now, Chronel::DateTime());
}

OwnershipHistoryItemPtr OwnershipHistory::GetItem(int index)
{
    if (!(index >= 0 && index < m_HistoryItems.Count()))
        Faulter::ThrowAssertException("index >=0 && index < m_HistoryItems.Count()", kFile, 152);
    return m_HistoryItems[index];
}

OwnershipHistoryItemPtrC OwnershipHistory::GetItem(int index) const
{
    if (!(index >= 0 && index < m_HistoryItems.Count()))
        Faulter::ThrowAssertException("index >=0 && index < m_HistoryItems.Count()", kFile, 159);
    return m_HistoryItems[index];
}

void OwnershipHistory::WriteTo(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:OwnerHistory", false);
    for (int i = 0; i < m_HistoryItems.Count(); ++i) {
        const OwnershipHistoryItemPtr& item = m_HistoryItems[i];
        if (item.IsNull())
            continue;
        stream.BeginWriteElement(u"kx:OwnerHistoryItem", false);
        stream.WriteAttribute(u"OwnerID", item->GetOwnerID().Get());
        stream.WriteAttribute(u"Start", FormatXMLDateTime(item->GetStartDate()));
        // An open period gets no End attribute.
        if (!item->GetEndDate().IsEmpty())
            stream.WriteAttribute(u"End", FormatXMLDateTime(item->GetEndDate()));
        stream.EndWriteElement(u"kx:OwnerHistoryItem");
    }
    stream.EndWriteElement(u"kx:OwnerHistory");
}

} // namespace KelmarDoc
