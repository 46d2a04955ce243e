// The ownership history of a block: who owned it from when to when. It travels with
// the block in the document XML:
//
//   <kx:OwnerHistory>
//     <kx:OwnerHistoryItem OwnerID="..." Start="..." End="..."/>   one per item, oldest
//   </kx:OwnerHistory>                                             first; End only when set
//
// The dates are written by FormatXMLDateTime. An empty date (the value 0) is "not
// set"; an item without end date is the current, open ownership.
#pragma once

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarUser_IDs.h>
#include <vosk_Arrays.h>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDoc {

class OwnershipHistoryItem : public Holdwell::RefObject
{
public:
    OwnershipHistoryItem(const KelmarUser::UserID& ownerID, Chronel::DateTime start, Chronel::DateTime end);
    OwnershipHistoryItem(const OwnershipHistoryItem& other);
    OwnershipHistoryItem& operator=(const OwnershipHistoryItem& other);
    ~OwnershipHistoryItem() override;

    void Copy(const OwnershipHistoryItem& other);

    KelmarUser::UserID GetOwnerID() const { return m_OwnerID; }
    Chronel::DateTime GetStartDate() const { return m_StartDate; }
    Chronel::DateTime GetEndDate() const { return m_EndDate; }
    void SetOwnerID(const KelmarUser::UserID& ownerID) { m_OwnerID = ownerID; }
    void SetStartDate(Chronel::DateTime date) { m_StartDate = date; }
    void SetEndDate(Chronel::DateTime date) { m_EndDate = date; }

    // -1, 0 or 1 as this start date is earlier than, equal to or later than the other's.
    int CompareStartDate(const OwnershipHistoryItem& other) const;

private:
    KelmarUser::UserID m_OwnerID;
    Chronel::DateTime m_EndDate;
    Chronel::DateTime m_StartDate;
};

using OwnershipHistoryItemPtr = Holdwell::AutoPtr<OwnershipHistoryItem>;
using OwnershipHistoryItemPtrC = Holdwell::AutoPtrC<OwnershipHistoryItem>;

class OwnershipHistory : public Holdwell::RefObject
{
public:
    OwnershipHistory();
    // Copies are made of new items.
    OwnershipHistory(const OwnershipHistory& other);
    OwnershipHistory& operator=(const OwnershipHistory& other);
    ~OwnershipHistory() override;

    // Empties this history, then appends a copy of each item of the other, in order.
    void Copy(const OwnershipHistory& other);
    // Appends the item itself (shared, not copied).
    void AddItem(const OwnershipHistoryItemPtr& item);
    void AddItem(const KelmarUser::UserID& ownerID, Chronel::DateTime start, Chronel::DateTime end);
    // The block now belongs to `newOwnerID` (not empty), at the library's clock
    // (GetCurrentDateTime): the last item is reopened when it is that owner's;
    // otherwise an open last item is closed and a new open item appended.
    void RecordOwnershipChange(const KelmarUser::UserID& newOwnerID);

    void Empty() { m_HistoryItems.RemoveAll(); }
    bool IsEmpty() const { return m_HistoryItems.IsEmpty(); }
    int GetCount() const { return m_HistoryItems.Count(); }
    OwnershipHistoryItemPtr GetItem(int index);
    OwnershipHistoryItemPtrC GetItem(int index) const;

    void WriteTo(Markwell::XMLWriteStream& stream) const;

private:
    vosk::ArrayT<OwnershipHistoryItemPtr> m_HistoryItems; // oldest first
};

using OwnershipHistoryPtr = Holdwell::AutoPtr<OwnershipHistory>;
using OwnershipHistoryPtrC = Holdwell::AutoPtrC<OwnershipHistory>;

} // namespace KelmarDoc
