// TListItem, TListItems, TListColumn, TListColumns and the list view's window, notices
// and sorting.
#include "platform/vcl/vcl_listview.h"

#include "platform/vcl/vcl_sysutils.h"
#include "vcl_itemviews.h"
#include "vcl_resources.h"

#include <platform/codepage.h>

#include <algorithm>
#include <functional>

namespace Vcl {

using namespace platform;

namespace {

// Listed in the order of the TViewStyle values, the same order in which the kViews tables of
// CreateParams and SetViewStyle are indexed. A new view needs an entry in all three.
constexpr const char* kViewStyleIdentifiers[] = {"vsIcon", "vsSmallIcon", "vsList", "vsReport"};
constexpr int kHeaderTextPadding = 6; // each side of a header item's text, as the window measures it
// The state image number sits in bits 12 to 15 of an item's state and counts from one. In a list
// with check boxes image 1 is the empty box and image 2 the ticked one, so a ticked item has
// 0x2000 in those bits.
constexpr UINT kCheckedImage = 2u << 12, kUncheckedImage = 1u << 12;
// What an item keeps of the window's state while there is none.
constexpr UINT kStoredStates =
    LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED | LVIS_STATEIMAGEMASK;

std::u16string Wide(const AnsiString& s)
{
    // A null c_str is replaced by an empty literal because a string_view must not be built from a
    // null pointer.
    return Decode(kCp1252, std::string_view(s.c_str() ? s.c_str() : "", std::size_t(s.Length())));
}

} // namespace

// The sub-items: a string list that tells its item the first line a change touched, so
// that only the columns from there on are sent to the window.
class TListItem::TSubItems : public TStringList
{
public:
    explicit TSubItems(TListItem* item) : m_item(item) {}

    void Clear() override
    {
        // Each override marks the line before it calls the base, because the base calls Changed
        // from inside the operation, and Changed is what reads the mark and sends the columns.
        Touch_(0);
        images.clear();
        TStringList::Clear();
    }
    // The images change first: the change reaches the window from within the base's.
    void Delete(int index) override
    {
        Touch_(index);
        if (index >= 0 && index < int(images.size()))
            images.erase(images.begin() + index);
        TStringList::Delete(index);
    }
    void Exchange(int index1, int index2) override
    {
        Touch_(std::min(index1, index2));
        const auto n = int(images.size());
        if (index1 >= 0 && index1 < n && index2 >= 0 && index2 < n)
            std::swap(images[std::size_t(index1)], images[std::size_t(index2)]);
        TStringList::Exchange(index1, index2);
    }

    // Each line's small image (-1 none), moving with its line when lines come and go;
    // a sort reorders the texts only.
    std::vector<int> images;
    void Sort() override
    {
        Touch_(0);
        TStringList::Sort();
    }
    void CustomSort(TStringListSortCompare compare) override
    {
        Touch_(0);
        TStringList::CustomSort(compare);
    }

protected:
    void Put(int index, const AnsiString& s) override
    {
        Touch_(index);
        TStringList::Put(index, s);
    }
    void InsertItem(int index, const AnsiString& s, TObject* object) override
    {
        Touch_(index);
        // A new line starts with no image. The position is clamped so that a bad index cannot form
        // an iterator outside the vector; the base is still given the index as it came. The slot
        // has to exist before the base call, since UpdateSubItems_ reads an image for every line.
        images.insert(images.begin() + std::clamp(index, 0, int(images.size())), -1);
        TStringList::InsertItem(index, s, object);
    }
    // Outside the list's own updates only: inside one the lines changed add up.
    void Changed() override
    {
        if (UpdateCount() == 0 && m_from >= 0) {
            const int from = m_from;
            // The mark is reset before the item is told, so a change made during that call starts
            // a range of its own and is not lost when the call returns.
            m_from = -1;
            m_item->SubItemsChanged_(from);
        }
        TStringList::Changed();
    }

private:
    void Touch_(int index)
    {
        // Keeps the lowest line touched. Starting from -1, touching 3 gives 3, then 5 leaves it at
        // 3, and 1 lowers it to 1. Negative indexes count as 0, because -1 is reserved for nothing
        // touched.
        m_from = m_from < 0 ? std::max(index, 0) : std::min(m_from, std::max(index, 0));
    }

    TListItem* m_item;
    int m_from = -1; // the first line changed since the last Changed
};

namespace {

TListItem* ItemOf(LPARAM lParam)
{
    // The window's lParam for a row is the TListItem pointer that InsertWindowItem_ stored there,
    // which is how notices get back to the object without relying on row numbers.
    return reinterpret_cast<TListItem*>(lParam);
}

int FormatOf(TAlignment a)
{
    return a == taRightJustify ? LVCFMT_RIGHT : a == taCenter ? LVCFMT_CENTER : LVCFMT_LEFT;
}

} // namespace

const TTypeInfo kTViewStyleTypeInfo = EnumType("TViewStyle", kViewStyleIdentifiers);
const TTypeInfo kTLVChangeEventTypeInfo = MethodType<TLVChangeEvent>("TLVChangeEvent");
const TTypeInfo kTLVChangingEventTypeInfo = MethodType<TLVChangingEvent>("TLVChangingEvent");
const TTypeInfo kTLVColumnClickEventTypeInfo = MethodType<TLVColumnClickEvent>("TLVColumnClickEvent");
const TTypeInfo kTLVCompareEventTypeInfo = MethodType<TLVCompareEvent>("TLVCompareEvent");
const TTypeInfo kTLVDeletedEventTypeInfo = MethodType<TLVDeletedEvent>("TLVDeletedEvent");
const TTypeInfo kTLVSelectItemEventTypeInfo = MethodType<TLVSelectItemEvent>("TLVSelectItemEvent");
const TTypeInfo kTLVEditingEventTypeInfo = MethodType<TLVEditingEvent>("TLVEditingEvent");
const TTypeInfo kTLVEditedEventTypeInfo = MethodType<TLVEditedEvent>("TLVEditedEvent");
const TTypeInfo kTLVCustomDrawEventTypeInfo = MethodType<TLVCustomDrawEvent>("TLVCustomDrawEvent");
const TTypeInfo kTLVCustomDrawItemEventTypeInfo =
    MethodType<TLVCustomDrawItemEvent>("TLVCustomDrawItemEvent");
const TTypeInfo kTLVCustomDrawSubItemEventTypeInfo =
    MethodType<TLVCustomDrawSubItemEvent>("TLVCustomDrawSubItemEvent");
const TTypeInfo kTLVAdvancedCustomDrawEventTypeInfo =
    MethodType<TLVAdvancedCustomDrawEvent>("TLVAdvancedCustomDrawEvent");
const TTypeInfo kTLVAdvancedCustomDrawItemEventTypeInfo =
    MethodType<TLVAdvancedCustomDrawItemEvent>("TLVAdvancedCustomDrawItemEvent");
const TTypeInfo kTLVAdvancedCustomDrawSubItemEventTypeInfo =
    MethodType<TLVAdvancedCustomDrawSubItemEvent>("TLVAdvancedCustomDrawSubItemEvent");

// ---- TListItem -----------------------------------------------------------------------------

TClass TListItem::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TListItem", &TPersistent::ClassInfo};
    return &kClass;
}

TClass TListItem::ClassType() const
{
    return ClassInfo();
}

TListItem::TListItem(TListItems* owner) : m_owner(owner)
{
    // The sub-item list is always a TSubItems. SubItemImages, SetSubItemImages and UpdateSubItems_
    // cast to that type without a check, so no other string list may be put here; SetSubItems
    // copies lines into it for that reason.
    m_subItems.reset(CreateOwned<TSubItems>(this).release());
}

TListItem::~TListItem() = default;

TCustomListView* TListItem::ListView() const noexcept
{
    return m_owner ? m_owner->Owner() : nullptr;
}

int TListItem::Index() const
{
    return m_owner ? m_owner->IndexOf(this) : -1;
}

void TListItem::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TListItem*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    SetCaption(other->m_caption);
    SetData(other->m_data);
    SetImageIndex(other->m_imageIndex);
    SetStateIndex(other->m_stateIndex);
    m_subItems->Assign(other->m_subItems.get());
}

void TListItem::SetCaption(const AnsiString& value)
{
    // An unchanged caption costs neither a window message nor a new sort. When the list sorts by
    // text, a real change may move the item, so an index obtained before this call may no longer
    // be its index afterwards.
    if (SameBytes(value, m_caption))
        return;
    m_caption = value;
    UpdateItem_(LVIF_TEXT);
    TCustomListView* lv = ListView();
    if (lv && (lv->m_sortType == stText || lv->m_sortType == stBoth) && !m_deleting)
        lv->AlphaSort();
}

void TListItem::SetSubItems(TStrings* value)
{
    m_subItems->Assign(value);
}

void TListItem::SetImageIndex(int value)
{
    if (value == m_imageIndex)
        return;
    m_imageIndex = value;
    UpdateItem_(LVIF_IMAGE);
}

void TListItem::SetStateIndex(int value)
{
    if (value == m_stateIndex)
        return;
    m_stateIndex = value;
    // The window numbers state images from one, with 0 for none, so the index is stored one
    // higher: 2 becomes 3 << 12, or 0x3000, and -1 clears the bits. The field has four bits, so
    // indexes 0 to 14 fit.
    m_state = (m_state & ~LVIS_STATEIMAGEMASK) | (value >= 0 ? UINT(value + 1) << 12 : 0);
    TCustomListView* lv = ListView();
    if (lv && lv->HasItems_()) {
        LVITEMW it{};
        it.stateMask = LVIS_STATEIMAGEMASK;
        it.state = m_state & LVIS_STATEIMAGEMASK;
        lv->Send_(LVM_SETITEMSTATE, WPARAM(Index()), reinterpret_cast<LPARAM>(&it));
    }
}

void TListItem::SetData(void* value)
{
    // There is no equality test, so setting the same pointer again still sorts when the sort type
    // involves data. This lets a caller change what the pointer refers to and have the order
    // follow.
    m_data = value;
    TCustomListView* lv = ListView();
    if (lv && (lv->m_sortType == stData || lv->m_sortType == stBoth))
        lv->AlphaSort();
}

bool TListItem::GetState_(UINT bit) const
{
    TCustomListView* lv = ListView();
    // While the window has the items it is the authority on their states, and m_state may be out
    // of date. DestroyWnd copies the states back, after which m_state answers here.
    if (lv && lv->HasItems_())
        return (lv->Send_(LVM_GETITEMSTATE, WPARAM(Index()), LPARAM(bit)) & bit) != 0;
    return (m_state & bit) != 0;
}

void TListItem::SetState_(UINT bit, bool on)
{
    TCustomListView* lv = ListView();
    if (lv && lv->HasItems_()) {
        LVITEMW it{};
        it.stateMask = bit;
        it.state = on ? bit : 0;
        lv->Send_(LVM_SETITEMSTATE, WPARAM(Index()), reinterpret_cast<LPARAM>(&it));
        // Returns without touching m_state, because the window now holds the value. Code that
        // reads m_state directly must therefore first make sure that HasItems_ is false.
        return;
    }
    m_state = on ? m_state | bit : m_state & ~bit;
}

bool TListItem::Checked() const
{
    TCustomListView* lv = ListView();
    // The whole state image field is compared and not tested bit by bit, since it is a number:
    // image 3 shares a bit with image 2 and would otherwise pass as checked.
    if (lv && lv->HasItems_())
        return (lv->Send_(LVM_GETITEMSTATE, WPARAM(Index()), LPARAM(LVIS_STATEIMAGEMASK)) &
                LVIS_STATEIMAGEMASK) == kCheckedImage;
    return (m_state & LVIS_STATEIMAGEMASK) == kCheckedImage;
}

void TListItem::SetChecked(bool value)
{
    const UINT image = value ? kCheckedImage : kUncheckedImage;
    TCustomListView* lv = ListView();
    if (lv && lv->HasItems_()) {
        LVITEMW it{};
        it.stateMask = LVIS_STATEIMAGEMASK;
        it.state = image;
        lv->Send_(LVM_SETITEMSTATE, WPARAM(Index()), reinterpret_cast<LPARAM>(&it));
        return;
    }
    m_state = (m_state & ~LVIS_STATEIMAGEMASK) | image;
}

void TListItem::Delete()
{
    if (m_owner)
        m_owner->Delete(Index());
}

void TListItem::MakeVisible(bool partialOK)
{
    TCustomListView* lv = ListView();
    if (lv && lv->HasItems_())
        lv->Send_(LVM_ENSUREVISIBLE, WPARAM(Index()), partialOK ? 1 : 0);
}

TRect TListItem::DisplayRect(TDisplayCode code) const
{
    TCustomListView* lv = ListView();
    RECT r{};
    if (lv && lv->HandleAllocated()) {
        // LVM_GETITEMRECT reads the wanted part of the item from the left field before it
        // overwrites the rectangle, so TDisplayCode values go in unchanged and must equal the
        // window's LVIR_ codes. If the message fails, the rectangle is cleared so that the code is
        // not returned as a coordinate.
        r.left = int(code);
        if (!lv->Send_(LVM_GETITEMRECT, WPARAM(Index()), reinterpret_cast<LPARAM>(&r)))
            r = RECT{};
    }
    return TRect{r.left, r.top, r.right, r.bottom};
}

bool TListItem::EditCaption()
{
    TCustomListView* lv = ListView();
    // The message returns the handle of the label's edit control, so a null handle, meaning that
    // editing did not start, comes back as false.
    return lv && lv->HandleAllocated() && lv->Send_(LVM_EDITLABELW, WPARAM(Index()), 0) != 0;
}

void TListItem::Update()
{
    TCustomListView* lv = ListView();
    if (lv && lv->HasItems_())
        lv->Send_(LVM_REDRAWITEMS, WPARAM(Index()), LPARAM(Index()));
}

int TListItem::SubItemImages(int index) const
{
    const auto& images = static_cast<TSubItems*>(m_subItems.get())->images;
    if (index < 0 || index >= int(images.size()))
        Private::ErrRes<EListError>(Private::IDS_LIST_INDEX_ERROR, index);
    return images[std::size_t(index)];
}

void TListItem::SetSubItemImages(int index, int value)
{
    auto& images = static_cast<TSubItems*>(m_subItems.get())->images;
    if (index < 0 || index >= int(images.size()))
        Private::ErrRes<EListError>(Private::IDS_LIST_INDEX_ERROR, index);
    if (images[std::size_t(index)] == value)
        return;
    images[std::size_t(index)] = value;
    if (const int window = WindowIndex_(); window >= 0) {
        LVITEMW it{};
        it.mask = LVIF_IMAGE;
        it.iItem = window;
        // Column 0 is the item's caption, so the sub-item at index is shown in column index + 1.
        it.iSubItem = index + 1;
        it.iImage = value;
        ListView()->Send_(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    }
}

void TListItem::SubItemsChanged_(int from)
{
    UpdateSubItems_(from);
}

int TListItem::WindowIndex_() const
{
    TCustomListView* lv = ListView();
    // The common gate for pushing an item's content to the window. It gives -1 without window
    // items, while the item is being deleted, and for an item not yet placed in the list, since
    // Index() finds none. An item can therefore have its caption, image and sub-items filled
    // before it is inserted.
    return lv && lv->HasItems_() && !m_deleting ? Index() : -1;
}

void TListItem::UpdateItem_(UINT mask)
{
    TCustomListView* lv = ListView();
    const int index = WindowIndex_();
    if (index < 0)
        return;
    if (mask & (LVIF_TEXT | LVIF_IMAGE)) {
        const std::u16string text = Wide(m_caption);
        LVITEMW it{};
        // Both the text and the image are filled in below, but the window takes only the fields
        // named in the mask, so a caption change does not resend the image. The text buffer need
        // only live until SendMessageW returns.
        it.mask = mask;
        it.iItem = index;
        it.pszText = const_cast<char16_t*>(text.c_str());
        it.iImage = m_imageIndex;
        lv->Send_(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    }
}

void TListItem::UpdateSubItems_(int from)
{
    TCustomListView* lv = ListView();
    const int index = WindowIndex_();
    if (index < 0)
        return;
    // Column c + 1 shows line c; the columns of lines gone are emptied.
    const int count = m_subItems->Count();
    const int to = std::max(count, m_shownSubItems);
    const auto& images = static_cast<TSubItems*>(m_subItems.get())->images;
    for (int c = from; c < to; ++c) {
        const std::u16string text = c < count ? Wide(m_subItems->Strings(c)) : u"";
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_IMAGE;
        it.iItem = index;
        it.iSubItem = c + 1;
        it.pszText = const_cast<char16_t*>(text.c_str());
        it.iImage = c < count ? images[std::size_t(c)] : -1;
        lv->Send_(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    }
    m_shownSubItems = count;
}

// ---- TListItems ----------------------------------------------------------------------------

TClass TListItems::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TListItems", &TPersistent::ClassInfo};
    return &kClass;
}

TClass TListItems::ClassType() const
{
    return ClassInfo();
}

TListItems::TListItems(TCustomListView* owner) : m_owner(owner) {}

// The list owns its items. No OnDeletion is raised here; TCustomListView::Destroy empties the list
// beforehand so that the event is raised for each item.
TListItems::~TListItems()
{
    for (TListItem* item : m_items)
        delete item;
}

TPersistent* TListItems::GetOwner()
{
    return m_owner;
}

void TListItems::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TListItems*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Items are copied one by one into new objects of this list, so the two lists never share an
    // item. The catch block balances BeginUpdate, without which a failed copy would leave the
    // window with drawing switched off.
    BeginUpdate();
    try {
        Clear();
        for (TListItem* item : other->m_items)
            Add()->Assign(item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TListItem* TListItems::Item(int index) const
{
    if (index < 0 || index >= Count())
        Private::ErrRes<EListError>(Private::IDS_LIST_INDEX_ERROR, index);
    return m_items[std::size_t(index)];
}

int TListItems::IndexOf(const TListItem* item) const
{
    // The item's last known place first, so that filling and walking stay linear.
    if (item && item->m_owner == this) {
        // The hint is only a guess and is checked against the list before use. After row 0 is
        // deleted, the item that was at 5 still has hint 5, which no longer matches; the search
        // finds it at 4 and stores that. A null or foreign item skips the hint and gives -1.
        const int hint = item->m_indexHint;
        if (hint >= 0 && hint < Count() && m_items[std::size_t(hint)] == item)
            return hint;
    }
    const auto at = std::find(m_items.begin(), m_items.end(), item);
    if (at == m_items.end())
        return -1;
    const int index = int(at - m_items.begin());
    item->m_indexHint = index;
    return index;
}

TListItem* TListItems::Add()
{
    return Place_(m_owner->CreateListItem(), -1);
}

TListItem* TListItems::Insert(int index)
{
    // Count() itself is accepted and appends. In a list sorted by text the index is still checked,
    // but Place_ then chooses the position.
    if (index < 0 || index > Count())
        Private::ErrRes<EListError>(Private::IDS_LIST_INDEX_ERROR, index);
    return Place_(m_owner->CreateListItem(), index);
}

TListItem* TListItems::AddItem(TListItem* item, int index)
{
    if (index > Count())
        Private::ErrRes<EListError>(Private::IDS_LIST_INDEX_ERROR, index);
    // The given item serves as a model only: its content is copied into a new item, which is what
    // enters the list and is returned. A negative index appends, and a null item adds an empty
    // one.
    TListItem* made = m_owner->CreateListItem();
    if (item)
        made->Assign(item);
    return Place_(made, index);
}

TListItem* TListItems::Place_(TListItem* item, int index)
{
    if (index < 0)
        index = Count();
    // With text sorting the requested index is replaced by the sorted position. A new item from
    // Add has no caption yet and is placed as such; its SetCaption later sorts it into its final
    // place. For stData alone the requested index stands until SetData sorts.
    if (m_owner->m_sortType == stText || m_owner->m_sortType == stBoth)
        index = m_owner->SortedIndex_(item);
    // The list comes first because InsertWindowItem_ looks the object up by index. OnInsert comes
    // last, when list and window agree about the new row.
    m_items.insert(m_items.begin() + index, item);
    item->m_indexHint = index;
    if (m_owner->HasItems_())
        m_owner->InsertWindowItem_(index);
    m_owner->InsertItem(item);
    return item;
}

void TListItems::Delete(int index)
{
    Item(index); // the bounds
    // With a window the deletion goes the long way round: the window sends LVN_DELETEITEM,
    // CNNotify finds the object and calls Remove_. Calling Remove_ here as well would delete a
    // second item.
    if (m_owner->HasItems_())
        m_owner->Send_(LVM_DELETEITEM, WPARAM(index), 0); // LVN_DELETEITEM removes it
    else
        Remove_(index);
}

void TListItems::Remove_(int index)
{
    TListItem* item = m_items[std::size_t(index)];
    // Marked before OnDeletion runs, so that changes a handler makes to the item neither reach a
    // row that is going away nor start a sort. The item is still in the list at that moment, so
    // its Index() works. If the handler throws, the mark is taken back and the item stays.
    item->m_deleting = true;
    try {
        m_owner->Delete(item);
    } catch (...) {
        item->m_deleting = false;
        throw;
    }
    m_items.erase(m_items.begin() + index);
    delete item;
}

void TListItems::Clear()
{
    if (m_owner->HasItems_()) {
        // CNNotify answers LVN_DELETEALLITEMS with 0, so the window goes on to announce each row,
        // and the objects are removed one at a time through Remove_, with their OnDeletion events.
        m_owner->Send_(LVM_DELETEALLITEMS, 0, 0);
        return;
    }
    while (!m_items.empty())
        Remove_(0);
}

void TListItems::BeginUpdate()
{
    // Calls nest, and only the outermost one switches drawing off. The count is kept even without
    // a window: CreateWnd looks at it and leaves a window made during an update undrawn until
    // EndUpdate.
    if (m_updateCount++ == 0 && m_owner->HandleAllocated())
        m_owner->Send_(WM_SETREDRAW, 0, 0);
}

void TListItems::EndUpdate()
{
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0 && m_owner->HandleAllocated()) {
        m_owner->Send_(WM_SETREDRAW, 1, 0);
        // Switching drawing on does not repaint what changed in the meantime, so the control is
        // invalidated as well. A surplus EndUpdate is ignored above, which keeps the count from
        // going below zero.
        m_owner->Invalidate();
    }
}

// ---- TListColumn, TListColumns -------------------------------------------------------------

TClass TListColumn::ClassInfo()
{
    using T = TListColumn;
    // Width is read through StoredWidth_ and not through Width(), because in report view Width()
    // returns the pixels the window currently shows in place of the value that was set, such as a
    // negative automatic width.
    static constexpr TPropInfo kProperties[] = {
        {"Alignment", &kTAlignmentTypeInfo, Read<&T::Alignment>, Write<&T::SetAlignment>,
         Default(taLeftJustify)},
        {"AutoSize", &kBooleanTypeInfo, Read<&T::AutoSize>, Write<&T::SetAutoSize>, Default(false)},
        {"Caption", &kAnsiStringTypeInfo, Read<&T::Caption>, Write<&T::SetCaption>},
        {"ImageIndex", &kIntegerTypeInfo, Read<&T::ImageIndex>, Write<&T::SetImageIndex>, Default(-1)},
        {"MaxWidth", &kIntegerTypeInfo, Read<&T::MaxWidth>, Write<&T::SetMaxWidth>, Default(0)},
        {"MinWidth", &kIntegerTypeInfo, Read<&T::MinWidth>, Write<&T::SetMinWidth>, Default(0)},
        {"Tag", &kIntegerTypeInfo, Read<&T::Tag>, Write<&T::SetTag>, Default(0)},
        {"Width", &kIntegerTypeInfo, Read<&T::StoredWidth_>, Write<&T::SetWidth>, Default(50)},
    };
    static constexpr TClassInfo kClass = {
        "TListColumn", &TCollectionItem::ClassInfo, nullptr, &ItemFactory<TListColumn>, {}, kProperties};
    return &kClass;
}

TClass TListColumn::ClassType() const
{
    return ClassInfo();
}

TListColumn::TListColumn(TCollection* collection) : TCollectionItem(collection) {}

void TListColumn::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TListColumn*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // The fields are copied directly and announced once at the end. Going through the setters
    // would rebuild the window's columns for every property, since each setter calls Changed.
    m_caption = other->m_caption;
    m_width = other->m_width;
    m_alignment = other->m_alignment;
    m_autoSize = other->m_autoSize;
    m_minWidth = other->m_minWidth;
    m_maxWidth = other->m_maxWidth;
    m_imageIndex = other->m_imageIndex;
    m_tag = other->m_tag;
    Changed(false);
}

AnsiString TListColumn::GetDisplayName()
{
    return m_caption.Length() ? m_caption : TCollectionItem::GetDisplayName();
}

void TListColumn::SetCaption(const AnsiString& value)
{
    m_caption = value;
    Changed(false);
}

int TListColumn::Width() const
{
    auto* columns = static_cast<TListColumns*>(Collection());
    TCustomListView* lv = columns ? columns->Owner() : nullptr;
    // Only in report view does the window have a live width for the column, possibly dragged by
    // the user. Otherwise the stored value is returned, which can be negative for the automatic
    // widths.
    if (lv && lv->HandleAllocated() && lv->m_viewStyle == vsReport)
        return int(lv->Send_(LVM_GETCOLUMNWIDTH, WPARAM(Index()), 0));
    return m_width;
}

void TListColumn::SetWidth(int value)
{
    // Negative values are the window's automatic widths and skip the limits. The maximum is
    // applied last and so wins over a larger minimum: with a minimum of 80 and a maximum of 60, a
    // width of 50 becomes 80 and then 60.
    if (value >= 0) {
        if (m_minWidth > 0)
            value = std::max(value, m_minWidth);
        if (m_maxWidth > 0)
            value = std::min(value, m_maxWidth);
    }
    m_width = value;
    Changed(false);
}

void TListColumn::SetAlignment(TAlignment value)
{
    m_alignment = value;
    Changed(false);
}

void TListColumn::SetAutoSize(bool value)
{
    m_autoSize = value;
    Changed(false);
}

void TListColumn::SetMinWidth(int value)
{
    // Zero means no limit, and negative input is treated as zero. A stored width below the new
    // minimum is raised at once, except for a negative automatic width, which has to stay as it
    // is.
    m_minWidth = std::max(0, value);
    if (m_width >= 0 && m_width < m_minWidth)
        m_width = m_minWidth;
    Changed(false);
}

void TListColumn::SetMaxWidth(int value)
{
    m_maxWidth = std::max(0, value);
    // A negative automatic width is never above the limit, so it survives here without a test of
    // its own.
    if (m_maxWidth > 0 && m_width > m_maxWidth)
        m_width = m_maxWidth;
    Changed(false);
}

TClass TListColumns::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TListColumns", &TOwnedCollection::ClassInfo};
    return &kClass;
}

TClass TListColumns::ClassType() const
{
    return ClassInfo();
}

TListColumns::TListColumns(TCustomListView* owner)
    : TOwnedCollection(owner, TListColumn::ClassInfo()), m_owner(owner)
{}

void TListColumns::Update(TCollectionItem*)
{
    // Any change: the window's columns made again from the collection.
    if (m_owner->HandleAllocated())
        m_owner->FillColumns_();
}

// ---- class records -------------------------------------------------------------------------

TClass TCustomListView::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomListView::CNNotify>(CN_NOTIFY),
        MessageHandler<&TCustomListView::WMLButtonDown>(WM_LBUTTONDOWN),
    };
    static constexpr TClassInfo kClass = {
        "TCustomListView", &TWinControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

TClass TCustomListView::ClassType() const
{
    return ClassInfo();
}

namespace ListViewProps {
using T = TCustomListView;
// Events are plain members, so the same member serves for reading and writing. OnInsert uses the
// type information of TLVDeletedEvent because both events are called with just the control and the
// item.
inline constexpr TPropInfo kProperties[] = {
    ControlProps::Align,
    {"AllocBy", &kIntegerTypeInfo, Read<&T::AllocBy>, Write<&T::SetAllocBy>, Default(0)},
    ControlProps::Anchors,
    ControlProps::BevelEdges,
    ControlProps::BevelInner,
    ControlProps::BevelKind,
    ControlProps::BevelOuter,
    ControlProps::BevelWidth,
    ControlProps::BiDiMode,
    {"BorderStyle", &kTBorderStyleTypeInfo, Read<&T::BorderStyle>, Write<&T::SetBorderStyle>,
     Default(bsSingle)},
    ControlProps::BorderWidth,
    {"Checkboxes", &kBooleanTypeInfo, Read<&T::Checkboxes>, Write<&T::SetCheckboxes>, Default(false)},
    {"Color", &kTColorTypeInfo, Read<&TControl::Color>, Write<&TControl::SetColor>, Default(clWindow),
     StoredBy<&T::IsColorStored_>},
    {"Columns", &ClassTypeInfo<TListColumns>, Read<&T::Columns>, Write<&T::SetColumns>},
    {"ColumnClick", &kBooleanTypeInfo, Read<&T::ColumnClick>, Write<&T::SetColumnClick>, Default(true)},
    ControlProps::Constraints,
    ControlProps::Ctl3D,
    ControlProps::DragCursor,
    ControlProps::DragKind,
    ControlProps::DragMode,
    ControlProps::Enabled,
    ControlProps::Font,
    {"GridLines", &kBooleanTypeInfo, Read<&T::GridLines>, Write<&T::SetGridLines>, Default(false)},
    {"HideSelection", &kBooleanTypeInfo, Read<&T::HideSelection>, Write<&T::SetHideSelection>, Default(true)},
    {"HotTrack", &kBooleanTypeInfo, Read<&T::HotTrack>, Write<&T::SetHotTrack>, Default(false)},
    {"LargeImages", &ClassTypeInfo<TCustomImageList>, Read<&T::LargeImages>, Write<&T::SetLargeImages>},
    {"MultiSelect", &kBooleanTypeInfo, Read<&T::MultiSelect>, Write<&T::SetMultiSelect>, Default(false)},
    ControlProps::ParentBiDiMode,
    {"ParentColor", &kBooleanTypeInfo, Read<&TControl::ParentColor>, Write<&TControl::SetParentColor>,
     Default(false)},
    ControlProps::ParentCtl3D,
    ControlProps::ParentFont,
    ControlProps::ParentShowHint,
    ControlProps::PopupMenu,
    {"ReadOnly", &kBooleanTypeInfo, Read<&T::ReadOnly>, Write<&T::SetReadOnly>, Default(false)},
    {"RowSelect", &kBooleanTypeInfo, Read<&T::RowSelect>, Write<&T::SetRowSelect>, Default(false)},
    {"ShowColumnHeaders", &kBooleanTypeInfo, Read<&T::ShowColumnHeaders>, Write<&T::SetShowColumnHeaders>,
     Default(true)},
    ControlProps::ShowHint,
    {"SmallImages", &ClassTypeInfo<TCustomImageList>, Read<&T::SmallImages>, Write<&T::SetSmallImages>},
    {"SortType", &kTSortTypeTypeInfo, Read<&T::SortType>, Write<&T::SetSortType>, Default(stNone)},
    {"StateImages", &ClassTypeInfo<TCustomImageList>, Read<&T::StateImages>, Write<&T::SetStateImages>},
    ControlProps::TabOrder,
    {"TabStop", &kBooleanTypeInfo, Read<&TWinControl::TabStop>, Write<&TWinControl::SetTabStop>,
     Default(true)},
    {"ViewStyle", &kTViewStyleTypeInfo, Read<&T::ViewStyle>, Write<&T::SetViewStyle>, Default(vsIcon)},
    ControlProps::Visible,
    {"OnAdvancedCustomDraw", &kTLVAdvancedCustomDrawEventTypeInfo, Read<&T::OnAdvancedCustomDraw>,
     Write<&T::OnAdvancedCustomDraw>},
    {"OnAdvancedCustomDrawItem", &kTLVAdvancedCustomDrawItemEventTypeInfo, Read<&T::OnAdvancedCustomDrawItem>,
     Write<&T::OnAdvancedCustomDrawItem>},
    {"OnAdvancedCustomDrawSubItem", &kTLVAdvancedCustomDrawSubItemEventTypeInfo,
     Read<&T::OnAdvancedCustomDrawSubItem>, Write<&T::OnAdvancedCustomDrawSubItem>},
    {"OnChange", &kTLVChangeEventTypeInfo, Read<&T::OnChange>, Write<&T::OnChange>},
    {"OnChanging", &kTLVChangingEventTypeInfo, Read<&T::OnChanging>, Write<&T::OnChanging>},
    ControlProps::OnClick,
    {"OnColumnClick", &kTLVColumnClickEventTypeInfo, Read<&T::OnColumnClick>, Write<&T::OnColumnClick>},
    {"OnCompare", &kTLVCompareEventTypeInfo, Read<&T::OnCompare>, Write<&T::OnCompare>},
    ControlProps::OnContextPopup,
    {"OnCustomDraw", &kTLVCustomDrawEventTypeInfo, Read<&T::OnCustomDraw>, Write<&T::OnCustomDraw>},
    {"OnCustomDrawItem", &kTLVCustomDrawItemEventTypeInfo, Read<&T::OnCustomDrawItem>,
     Write<&T::OnCustomDrawItem>},
    {"OnCustomDrawSubItem", &kTLVCustomDrawSubItemEventTypeInfo, Read<&T::OnCustomDrawSubItem>,
     Write<&T::OnCustomDrawSubItem>},
    ControlProps::OnDblClick,
    {"OnDeletion", &kTLVDeletedEventTypeInfo, Read<&T::OnDeletion>, Write<&T::OnDeletion>},
    ControlProps::OnDragDrop,
    ControlProps::OnDragOver,
    {"OnEdited", &kTLVEditedEventTypeInfo, Read<&T::OnEdited>, Write<&T::OnEdited>},
    {"OnEditing", &kTLVEditingEventTypeInfo, Read<&T::OnEditing>, Write<&T::OnEditing>},
    ControlProps::OnEndDock,
    ControlProps::OnEndDrag,
    ControlProps::OnEnter,
    ControlProps::OnExit,
    {"OnInsert", &kTLVDeletedEventTypeInfo, Read<&T::OnInsert>, Write<&T::OnInsert>},
    ControlProps::OnKeyDown,
    ControlProps::OnKeyPress,
    ControlProps::OnKeyUp,
    ControlProps::OnMouseDown,
    ControlProps::OnMouseMove,
    ControlProps::OnMouseUp,
    {"OnSelectItem", &kTLVSelectItemEventTypeInfo, Read<&T::OnSelectItem>, Write<&T::OnSelectItem>},
    ControlProps::OnStartDock,
    ControlProps::OnStartDrag,
};
} // namespace ListViewProps

TClass TListView::ClassInfo()
{
    static constexpr TClassInfo kClass = {
        "TListView", &TCustomListView::ClassInfo, &ComponentFactory<TListView>, nullptr,
        {},          ListViewProps::kProperties};
    return &kClass;
}

TClass TListView::ClassType() const
{
    return ClassInfo();
}

// ---- construction --------------------------------------------------------------------------

TCustomListView::TCustomListView(TComponent* owner) : TWinControl(owner)
{
    m_controlStyle.Exclude(csCaptureMouse);
    m_controlStyle.Exclude(csClickEvents); // NM_CLICK is the click
    m_controlStyle.Exclude(csSetCaption);
    SetBounds(Left(), Top(), 250, 150);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
    m_items = CreateOwned<TListItems>(this);
    m_columns = CreateOwned<TListColumns>(this);
    m_canvas = CreateOwned<TCanvas>();
    // All three links share one handler. ImageListChange_ tells the lists apart by comparing the
    // sender with each field, which also covers one list used in several roles.
    for (auto* link : {&m_largeLink, &m_smallLink, &m_stateLink}) {
        *link = CreateOwned<TChangeLink>();
        (*link)->OnChange = TNotifyEvent(this, &TCustomListView::ImageListChange_);
    }
}

TCustomListView::~TCustomListView() = default;

TListItem* TCustomListView::CreateListItem()
{
    // The pointer is released to the caller, who has to place it in the list or delete it. Place_
    // puts it into m_items, whose destructor and Remove_ do the deleting.
    return CreateOwned<TListItem>(m_items.get()).release();
}

void TCustomListView::Destroy()
{
    // OnDeletion runs for every item while the list is still whole.
    if (m_items) {
        // The flag makes CNNotify ignore LVN_DELETEITEM. Without it the window, which still has
        // rows when it is destroyed below, would report pointers to items already deleted here.
        m_destroyingItems = true; // the items go here, not through the window's notices
        while (m_items->Count())
            m_items->Remove_(0);
    }
    // Dropping the lists through their setters also releases the links, so a list that outlives
    // this control no longer calls back into it.
    SetLargeImages(nullptr);
    SetSmallImages(nullptr);
    SetStateImages(nullptr);
    TWinControl::Destroy();
}

void TCustomListView::SetItems(TListItems* value)
{
    m_items->Assign(value);
}

void TCustomListView::SetColumns(TListColumns* value)
{
    m_columns->Assign(value);
}

LRESULT TCustomListView::Send_(UINT msg, WPARAM wParam, LPARAM lParam) const
{
    return SendMessageW(const_cast<TCustomListView*>(this)->Handle(), msg, wParam, lParam);
}

void TCustomListView::SetFlag_(bool& flag, bool value)
{
    if (flag == value)
        return;
    // The flag is stored before the window is made again, because CreateParams and CreateWnd read
    // it while building the new window. An unchanged value returns early and avoids the cost of a
    // rebuild.
    flag = value;
    RecreateWnd();
}

// ---- the window ----------------------------------------------------------------------------

void TCustomListView::CreateParams(TCreateParams& params)
{
    const INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
    // The window class of the list view has to be registered before a window can be made from it,
    // and this call sees to that.
    InitCommonControlsEx(&init);
    TWinControl::CreateParams(params);
    CreateSubClass(params, WC_LISTVIEWW);
    constexpr DWORD kViews[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    // LVS_SHAREIMAGELISTS keeps the window from destroying its image lists when it goes. They
    // belong to the TCustomImageList components, which may serve other controls and must outlast a
    // RecreateWnd.
    params.Style |= kViews[int(m_viewStyle)] | LVS_SHAREIMAGELISTS;
    if (!m_hideSelection)
        params.Style |= LVS_SHOWSELALWAYS;
    if (!m_multiSelect)
        params.Style |= LVS_SINGLESEL;
    if (!m_readOnly)
        params.Style |= LVS_EDITLABELS;
    if (!m_showColumnHeaders)
        params.Style |= LVS_NOCOLUMNHEADER;
    if (!m_columnClick)
        params.Style |= LVS_NOSORTHEADER;
    if (m_borderStyle == bsSingle)
        params.ExStyle |= WS_EX_CLIENTEDGE;
    // Without these two class styles a change of size does not repaint the entire window, which
    // would flicker.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomListView::CreateWnd()
{
    TWinControl::CreateWnd();
    // The order matters: extended styles and image lists come first so that rows are created with
    // them in place, then the columns, then the rows, whose sub-items need columns to go into.
    SetExStyle_();
    if (m_largeImages)
        Send_(LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(m_largeImages->Handle()));
    if (m_smallImages)
        Send_(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_smallImages->Handle()));
    if (m_stateImages)
        Send_(LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(m_stateImages->Handle()));
    FillColumns_();
    if (m_items->Count()) {
        // The items come back as they were: the notices of the refill are no change.
        ++m_filling;
        Send_(WM_SETREDRAW, 0, 0);
        try {
            for (int i = 0; i < m_items->Count(); ++i)
                InsertWindowItem_(i);
        } catch (...) {
            --m_filling;
            throw;
        }
        --m_filling;
        // Drawing comes back on only if no BeginUpdate is pending; otherwise the matching
        // EndUpdate does it. The branch below covers an empty list in the same situation.
        if (m_items->m_updateCount == 0)
            Send_(WM_SETREDRAW, 1, 0);
    } else if (m_items->m_updateCount) {
        Send_(WM_SETREDRAW, 0, 0);
    }
}

void TCustomListView::DestroyWnd()
{
    if (HandleAllocated()) {
        // What only the window knew goes into the items.
        for (int i = 0; i < m_items->Count(); ++i) {
            TListItem* item = m_items->m_items[std::size_t(i)];
            // Selection, focus, check marks and the other stored states live only in the window,
            // so they are read back by row number, which works because rows and m_items are kept
            // in the same order. InsertWindowItem_ gives them to the next window.
            item->m_state = UINT(Send_(LVM_GETITEMSTATE, WPARAM(i), LPARAM(kStoredStates)));
        }
    }
    // A window being destroyed announces the deletion of its rows. With the flag set CNNotify
    // ignores these notices, so the objects survive and CreateWnd can fill the next window from
    // them.
    m_destroyingItems = true;
    try {
        TWinControl::DestroyWnd();
    } catch (...) {
        m_destroyingItems = false;
        throw;
    }
    m_destroyingItems = false;
}

void TCustomListView::InsertWindowItem_(int index)
{
    TListItem* item = m_items->m_items[std::size_t(index)];
    const std::u16string text = Wide(item->m_caption);
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    it.iItem = index;
    it.pszText = const_cast<char16_t*>(text.c_str());
    it.iImage = item->m_imageIndex;
    // This pointer ties the row to its object. The notices and the sort callback find the item
    // through it.
    it.lParam = reinterpret_cast<LPARAM>(item);
    UINT state = item->m_state;
    // With check boxes a state of no image would show no box at all, so an item that has never
    // been checked or unchecked starts out unchecked. An existing image, such as a tick kept by
    // DestroyWnd, is left alone.
    if (m_checkboxes && !(state & LVIS_STATEIMAGEMASK))
        state |= kUncheckedImage;
    it.state = state;
    it.stateMask = kStoredStates;
    // A counter and not a flag, because CreateWnd already holds it while calling this for each
    // item. The decrement below then leaves the outer suppression of change notices in force.
    ++m_filling;
    try {
        Send_(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    } catch (...) {
        --m_filling;
        throw;
    }
    --m_filling;
    // The new row shows no sub-items, whatever an earlier window showed, so the count starts again
    // before the lines are sent.
    item->m_shownSubItems = 0;
    if (item->m_subItems->Count())
        item->UpdateSubItems_(0);
}

void TCustomListView::FillColumns_()
{
    if (!HandleAllocated())
        return;
    // Deletes column 0 until the message fails, which it does once no column is left.
    while (Send_(LVM_DELETECOLUMN, 0, 0)) {
    }
    for (int i = 0; i < m_columns->Count(); ++i) {
        TListColumn* column = m_columns->Items(i);
        const std::u16string text = Wide(column->m_caption);
        LVCOLUMNW c{};
        c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        // The window's first column is always left-aligned.
        c.fmt = i == 0 ? LVCFMT_LEFT : FormatOf(column->m_alignment);
        // A negative stored width is a mode and not a size, so the column is inserted with 0 and
        // ApplyWidths_ sets the real width afterwards.
        c.cx = std::max(column->m_width, 0);
        c.pszText = const_cast<char16_t*>(text.c_str());
        c.iSubItem = i;
        Send_(LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&c));
    }
    ApplyWidths_();
    // Sub-item texts of columns made again.
    for (TListItem* item : m_items->m_items)
        if (item->m_subItems->Count())
            item->UpdateSubItems_(0);
}

// Works in three steps: add up the columns of known width, divide the rest among the AutoSize
// columns, then let a last column of width -2 fill what remains. With a client width of 400, one
// column of 100 and a last header text of 48, the sum is 100 + 48 + 12 = 160, so two AutoSize
// columns get (400 - 160) / 2 = 120 each.
void TCustomListView::ApplyWidths_()
{
    if (!HandleAllocated() || m_viewStyle != vsReport || m_columns->Count() == 0)
        return;
    const int count = m_columns->Count();
    TListColumn* last = m_columns->Items(count - 1);
    const bool lastFills = !last->m_autoSize && last->m_width == LVSCW_AUTOSIZE_USEHEADER;
    int fixed = 0, autoCount = 0;
    for (int i = 0; i < count; ++i) {
        TListColumn* c = m_columns->Items(i);
        if (c->m_autoSize) {
            ++autoCount;
        } else if (i == count - 1 && lastFills) {
            // Filled last, after the auto-sized ones: it asks only for its header's text.
            const std::u16string text = Wide(c->m_caption);
            fixed += int(Send_(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str()))) +
                     2 * kHeaderTextPadding;
        } else {
            // An automatic width is applied first and then read back, because only the window
            // knows how many pixels it came to.
            if (c->m_width < 0)
                Send_(LVM_SETCOLUMNWIDTH, WPARAM(i), LPARAM(c->m_width));
            fixed += int(Send_(LVM_GETCOLUMNWIDTH, WPARAM(i), 0));
        }
    }
    if (autoCount) {
        // The rest is shared among the auto-sized columns, never below MinWidth.
        RECT client{};
        GetClientRect(Handle(), &client);
        // If the fixed columns already exceed the client width the share is 0 and not negative,
        // which the window would take as an automatic mode. The limits are then applied per
        // column, and what a limit adds or removes is not redistributed to the others.
        const int share = std::max(0, (int(client.right) - fixed) / autoCount);
        for (int i = 0; i < count; ++i) {
            TListColumn* c = m_columns->Items(i);
            if (!c->m_autoSize)
                continue;
            int w = std::max(share, c->m_minWidth);
            if (c->m_maxWidth > 0)
                w = std::min(w, c->m_maxWidth);
            Send_(LVM_SETCOLUMNWIDTH, WPARAM(i), LPARAM(w));
        }
    }
    // Has to come after the shares are set: for the last column this mode takes up the width that
    // the others leave free.
    if (lastFills)
        Send_(LVM_SETCOLUMNWIDTH, WPARAM(count - 1), LPARAM(LVSCW_AUTOSIZE_USEHEADER));
}

void TCustomListView::Resize()
{
    TWinControl::Resize();
    // -2 of the last column and AutoSize follow the client width.
    ApplyWidths_();
}

void TCustomListView::SetExStyle_()
{
    if (!HandleAllocated())
        return;
    // The columns always show their items' SubItemImages.
    const DWORD bits = (m_checkboxes ? LVS_EX_CHECKBOXES : 0) | (m_rowSelect ? LVS_EX_FULLROWSELECT : 0) |
                       (m_gridLines ? LVS_EX_GRIDLINES : 0) | (m_hotTrack ? LVS_EX_TRACKSELECT : 0) |
                       LVS_EX_SUBITEMIMAGES;
    // The first argument names every bit this control manages, so an option switched off is really
    // cleared, while extended styles outside the mask keep their value.
    Send_(LVM_SETEXTENDEDLISTVIEWSTYLE,
          LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_TRACKSELECT |
              LVS_EX_SUBITEMIMAGES,
          LPARAM(bits));
}

void TCustomListView::SetHotTrack(bool value)
{
    if (value == m_hotTrack)
        return;
    m_hotTrack = value;
    SetExStyle_();
}

void TCustomListView::SetViewStyle(TViewStyle value)
{
    if (value == m_viewStyle)
        return;
    m_viewStyle = value;
    if (HandleAllocated()) {
        constexpr DWORD kViews[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
        // The view is changed in place, so the rows and their states stay in the window. Only the
        // type bits are replaced; the other style bits are kept. Widths are applied again because
        // they are skipped outside report view and may never have been set.
        const auto style = DWORD(GetWindowLongPtrW(Handle(), GWL_STYLE));
        SetWindowLongPtrW(Handle(), GWL_STYLE, LONG_PTR((style & ~LVS_TYPEMASK) | kViews[int(value)]));
        ApplyWidths_();
        Invalidate();
    }
}

void TCustomListView::SetBorderStyle(TBorderStyle value)
{
    if (value == m_borderStyle)
        return;
    m_borderStyle = value;
    RecreateWnd();
}

void TCustomListView::SetCheckboxes(bool value)
{
    if (value == m_checkboxes)
        return;
    m_checkboxes = value;
    // Unlike the options that go through SetExStyle_ alone, this one makes the window again, so
    // that InsertWindowItem_ gives an unchecked box to each item that has no state image yet.
    RecreateWnd();
}

void TCustomListView::SetGridLines(bool value)
{
    m_gridLines = value;
    SetExStyle_();
}

void TCustomListView::SetRowSelect(bool value)
{
    m_rowSelect = value;
    SetExStyle_();
}

// ---- image lists ---------------------------------------------------------------------------

void TCustomListView::SetImageList_(int which, TCustomImageList* value)
{
    // A reference to the pointer itself, so that SetImageListReference can store the new list in
    // the right field. The link is chosen by the same role number, and field and link must stay
    // paired.
    TCustomImageList*& field = *ImageListField_(which);
    TChangeLink* link = which == LVSIL_NORMAL  ? m_largeLink.get()
                        : which == LVSIL_SMALL ? m_smallLink.get()
                                               : m_stateLink.get();
    SetImageListReference(field, value, link, this);
    if (HandleAllocated())
        Send_(LVM_SETIMAGELIST, WPARAM(which), reinterpret_cast<LPARAM>(value ? value->Handle() : nullptr));
}

TCustomImageList** TCustomListView::ImageListField_(int which)
{
    return which == LVSIL_NORMAL ? &m_largeImages : which == LVSIL_SMALL ? &m_smallImages : &m_stateImages;
}

void TCustomListView::ImageListChange_(TObject* sender)
{
    if (!HandleAllocated())
        return;
    // A list changed (its handle may be new): the window gets it again.
    for (int which : {LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE})
        if (TCustomImageList* list = *ImageListField_(which); list && sender == list)
            Send_(LVM_SETIMAGELIST, WPARAM(which), reinterpret_cast<LPARAM>(list->Handle()));
}

void TCustomListView::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation != opRemove)
        return;
    // One image list may be used in several roles, so the loop goes on after a match and clears
    // each of them. This keeps a deleted component from leaving a dangling pointer behind.
    for (int which : {LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE})
        if (component == *ImageListField_(which))
            SetImageList_(which, nullptr);
}

// ---- selection and finding -----------------------------------------------------------------

TListItem* TCustomListView::FirstWithState_(UINT bit) const
{
    if (HasItems_()) {
        // Starting from -1 makes the search include row 0. The result indexes m_items directly,
        // which relies on rows and objects being in the same order.
        const auto i = int(Send_(LVM_GETNEXTITEM, WPARAM(-1), LPARAM(bit)));
        return i >= 0 ? m_items->m_items[std::size_t(i)] : nullptr;
    }
    for (TListItem* item : m_items->m_items)
        if (item->m_state & bit)
            return item;
    return nullptr;
}

TListItem* TCustomListView::Selected() const
{
    return FirstWithState_(LVNI_SELECTED);
}

void TCustomListView::SetSelected(TListItem* value)
{
    // Earlier selections are cleared even when MultiSelect is on, so exactly the given item is
    // left selected. A null item just clears the selection, and the focus stays where it is.
    ClearSelection();
    if (value) {
        value->SetSelected(true);
        value->SetFocused(true);
    }
}

TListItem* TCustomListView::ItemFocused() const
{
    return FirstWithState_(LVNI_FOCUSED);
}

void TCustomListView::SetItemFocused(TListItem* value)
{
    if (value)
        value->SetFocused(true);
    else if (TListItem* was = ItemFocused())
        was->SetFocused(false);
}

int TCustomListView::SelCount() const
{
    if (HasItems_())
        return int(Send_(LVM_GETSELECTEDCOUNT, 0, 0));
    return int(std::count_if(m_items->m_items.begin(), m_items->m_items.end(),
                             [](TListItem* i) { return (i->m_state & LVIS_SELECTED) != 0; }));
}

void TCustomListView::ClearSelection()
{
    if (HasItems_()) {
        LVITEMW it{};
        it.stateMask = LVIS_SELECTED;
        // Item -1 addresses all rows in one message. The state is zero and the mask names the
        // selected bit only, so focus and check marks are not disturbed.
        Send_(LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&it));
        return;
    }
    for (TListItem* item : m_items->m_items)
        item->m_state &= ~UINT(LVIS_SELECTED);
}

void TCustomListView::SelectAll()
{
    if (!m_multiSelect)
        return;
    for (TListItem* item : m_items->m_items)
        item->SetSelected(true);
}

TListItem* TCustomListView::TopItem()
{
    // Without window rows there is no scroll position, so the first item counts as the top one; an
    // empty list gives null.
    if (!HasItems_())
        return m_items->Count() ? m_items->m_items.front() : nullptr;
    const auto i = int(Send_(LVM_GETTOPINDEX, 0, 0));
    return i >= 0 && i < m_items->Count() ? m_items->m_items[std::size_t(i)] : nullptr;
}

int TCustomListView::VisibleRowCount()
{
    return HandleAllocated() ? int(Send_(LVM_GETCOUNTPERPAGE, 0, 0)) : 0;
}

TListItem* TCustomListView::GetItemAt(int x, int y)
{
    LVHITTESTINFO info{};
    info.pt = POINT{x, y};
    const auto i = int(Send_(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    // A point outside the items gives -1 and so null. The upper bound is checked too, before the
    // index is used on m_items.
    return i >= 0 && i < m_items->Count() ? m_items->m_items[std::size_t(i)] : nullptr;
}

THitTests TCustomListView::GetHitTestInfoAt(int x, int y)
{
    LVHITTESTINFO info{};
    info.pt = POINT{x, y};
    Send_(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    THitTests out;
    if (info.flags & LVHT_NOWHERE)
        out.Include(htNowhere);
    if (info.flags & LVHT_ONITEMICON)
        out.Include(htOnIcon);
    if (info.flags & LVHT_ONITEMLABEL)
        out.Include(htOnLabel);
    if (info.flags & LVHT_ONITEMSTATEICON)
        out.Include(htOnStateIcon);
    // LVHT_ONITEM combines the icon, label and state icon bits, so this holds whenever one of them
    // does: a point on a label reports both htOnLabel and htOnItem.
    if (info.flags & LVHT_ONITEM)
        out.Include(htOnItem);
    return out;
}

// Looks at no more than Count() places, so a wrapping search ends even without a match. With 5
// items, a start of 3, not inclusive and wrapping, the order is 4, 0, 1, 2, 3, with the start item
// checked last. Without wrapping it stops after 4. A start of -1, not inclusive, searches from the
// first item.
TListItem* TCustomListView::Find_(int startIndex, bool inclusive, bool wrap,
                                  const std::function<bool(const TListItem*)>& matches) const
{
    const int count = m_items->Count();
    const int first = inclusive ? startIndex : startIndex + 1;
    for (int n = 0; n < count; ++n) {
        int i = first + n;
        if (i >= count) {
            if (!wrap)
                break;
            i -= count;
        }
        if (i >= 0 && matches(m_items->m_items[std::size_t(i)]))
            return m_items->m_items[std::size_t(i)];
    }
    return nullptr;
}

TListItem* TCustomListView::FindCaption(int startIndex, const AnsiString& value, bool partial, bool inclusive,
                                        bool wrap) const
{
    const int length = value.Length();
    return Find_(startIndex, inclusive, wrap, [&](const TListItem* item) {
        const AnsiString& c = item->m_caption;
        if (!partial)
            return AnsiCompareText(c, value) == 0;
        // A partial match is a match at the beginning of the caption: the caption is cut to the
        // length of the wanted text and compared without regard to case. Captions shorter than
        // that are ruled out first.
        return c.Length() >= length && AnsiCompareText(AnsiString(c.c_str(), length), value) == 0;
    });
}

TListItem* TCustomListView::FindData(int startIndex, void* value, bool inclusive, bool wrap) const
{
    return Find_(startIndex, inclusive, wrap, [&](const TListItem* item) { return item->m_data == value; });
}

void TCustomListView::Scroll(int dx, int dy)
{
    if (HandleAllocated())
        Send_(LVM_SCROLL, WPARAM(dx), LPARAM(dy));
}

bool TCustomListView::IsEditing() const
{
    if (!HandleAllocated())
        return false;
    // The label's editor is the list's "Edit" child while it lives.
    for (HWND child = GetWindow(const_cast<TCustomListView*>(this)->Handle(), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // A longer class name is cut to 15 characters and so can never equal "Edit". The name has
        // to be checked because the list view has other children too, such as its header.
        char16_t name[16] = {};
        if (GetClassNameW(child, name, 16) && std::u16string_view(name) == u"Edit")
            return true;
    }
    return false;
}

// ---- sorting -------------------------------------------------------------------------------

void TCustomListView::SetSortType(TSortType value)
{
    if (value == m_sortType)
        return;
    m_sortType = value;
    // Going to stNone leaves the items in their present order; there is no earlier order to return
    // to.
    if (value != stNone)
        AlphaSort();
}

// A compare function passed by the caller takes precedence, then OnCompare, then the captions
// without regard to case. An OnCompare handler that sets no result reports the two items as equal,
// and the stable sort then keeps their order.
int TCustomListView::CompareItems_(TListItem* a, TListItem* b, TLVCompare compare, std::intptr_t data)
{
    if (compare)
        return compare(reinterpret_cast<std::intptr_t>(a), reinterpret_cast<std::intptr_t>(b), data);
    if (OnCompare) {
        int result = 0;
        OnCompare(this, a, b, data, result);
        return result;
    }
    return AnsiCompareText(a->m_caption, b->m_caption);
}

int TCustomListView::SortedIndex_(TListItem* item)
{
    // After the items that sort equal, so that equal captions keep their order.
    const auto& items = m_items->m_items;
    // A binary search, so the list must already be in order under the same comparison. With
    // captions a, b, b, c a new b gets index 3, after the existing ones.
    const auto at = std::upper_bound(items.begin(), items.end(), item, [&](TListItem* a, TListItem* b) {
        return CompareItems_(a, b, nullptr, 0) < 0;
    });
    return int(at - items.begin());
}

void TCustomListView::SortItems_(TLVCompare compare, std::intptr_t data)
{
    // A stable merge sort over the objects: a comparison that is not a strict order
    // still leaves every item present once.
    std::stable_sort(m_items->m_items.begin(), m_items->m_items.end(),
                     [&](TListItem* a, TListItem* b) { return CompareItems_(a, b, compare, data) < 0; });
    // The objects are sorted first and the window is then made to follow, so user comparisons run
    // only in the sort above and never inside the window's own sort.
    ReorderWindow_();
}

bool TCustomListView::AlphaSort()
{
    SortItems_(nullptr, 0);
    return true;
}

bool TCustomListView::CustomSort(TLVCompare compare, std::intptr_t data)
{
    SortItems_(compare, data);
    return true;
}

void TCustomListView::ReorderWindow_()
{
    // Each object's place, so that the window's comparison is a lookup.
    for (int i = 0; i < m_items->Count(); ++i)
        m_items->m_items[std::size_t(i)]->m_indexHint = i;
    if (!HasItems_())
        return;
    ++m_filling;
    try {
        Send_(LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(+[](LPARAM a, LPARAM b, LPARAM) -> int {
                  // The window passes each row's lParam, which is the object, and the objects
                  // already know their new places. The hints are all different, so the window has
                  // no ties to settle in its own way.
                  const int ia = ItemOf(a)->m_indexHint, ib = ItemOf(b)->m_indexHint;
                  return ia < ib ? -1 : ia > ib ? 1 : 0;
              }));
    } catch (...) {
        --m_filling;
        throw;
    }
    --m_filling;
}

// ---- notices -------------------------------------------------------------------------------

void TCustomListView::Change(TListItem* item, TItemChange change)
{
    if (OnChange)
        OnChange(this, item, change);
}

bool TCustomListView::CanChange(TListItem* item, TItemChange change)
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, item, change, allow);
    return allow;
}

void TCustomListView::ColClick(TListColumn* column)
{
    if (OnColumnClick)
        OnColumnClick(this, column);
}

void TCustomListView::Delete(TListItem* item)
{
    if (OnDeletion)
        OnDeletion(this, item);
}

void TCustomListView::InsertItem(TListItem* item)
{
    if (OnInsert)
        OnInsert(this, item);
}

void TCustomListView::DoSelectItem(TListItem* item, bool selected)
{
    if (OnSelectItem)
        OnSelectItem(this, item, selected);
}

bool TCustomListView::CanEdit(TListItem* item)
{
    // ReadOnly supplies the starting answer, and the handler has the last word on it. CNNotify
    // turns a false into a refusal of the edit.
    bool allow = !m_readOnly;
    if (OnEditing)
        OnEditing(this, item, allow);
    return allow;
}

void TCustomListView::Edit(TListItem* item, const char16_t* text)
{
    // The handler gets the new text by reference and may replace it. SetCaption comes afterwards,
    // so the window shows the final text, and a list sorted by text may move the item at this
    // point.
    AnsiString caption = Private::Narrow(text);
    if (OnEdited)
        OnEdited(this, item, caption);
    item->SetCaption(caption);
}

bool TCustomListView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage)
{
    // The simple events are raised before painting only, so they cannot ask for other stages. An
    // advanced event is asked for at every stage.
    const bool pre = stage == cdPrePaint;
    switch (target) {
    case dtControl:
        return (pre && OnCustomDraw) || OnAdvancedCustomDraw;
    case dtItem:
        return (pre && OnCustomDrawItem) || OnAdvancedCustomDrawItem;
    default:
        return (pre && OnCustomDrawSubItem) || OnAdvancedCustomDrawSubItem;
    }
}

bool TCustomListView::CustomDraw(const TRect& rect, TCustomDrawStage stage)
{
    // The simple event runs first and the advanced one receives its answer in the same variable,
    // so the advanced handler can see and override it. CustomDrawItem and CustomDrawSubItem work
    // in the same way.
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDraw)
        OnCustomDraw(this, rect, defaultDraw);
    if (OnAdvancedCustomDraw)
        OnAdvancedCustomDraw(this, rect, stage, defaultDraw);
    return defaultDraw;
}

bool TCustomListView::CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage)
{
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDrawItem)
        OnCustomDrawItem(this, item, state, defaultDraw);
    if (OnAdvancedCustomDrawItem)
        OnAdvancedCustomDrawItem(this, item, state, stage, defaultDraw);
    return defaultDraw;
}

bool TCustomListView::CustomDrawSubItem(TListItem* item, int subItem, TCustomDrawState state,
                                        TCustomDrawStage stage)
{
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDrawSubItem)
        OnCustomDrawSubItem(this, item, subItem, state, defaultDraw);
    if (OnAdvancedCustomDrawSubItem)
        OnAdvancedCustomDrawSubItem(this, item, subItem, state, stage, defaultDraw);
    return defaultDraw;
}

void TCustomListView::WMLButtonDown(TMessage& message)
{
    Private::PressWithoutAutomaticDrag(this, [&] { TWinControl::WMLButtonDown(message); });
}

void TCustomListView::CNNotify(TMessage& message)
{
    auto* header = reinterpret_cast<NMHDR*>(message.LParam);
    // Both pointers are views of the same notice. The NMLISTVIEW fields are meaningful only for
    // the LVN_ codes that carry that structure, so they must not be read before the code is known.
    auto* lv = reinterpret_cast<NMLISTVIEW*>(message.LParam);
    message.Result = 0;
    auto kindOf = [](UINT changed) {
        // The first match wins when several bits are set. LVN_ITEMCHANGING asks once with that
        // kind, whereas LVN_ITEMCHANGED below passes one bit at a time, so a change of text and
        // image together raises Change twice, for the text and then for the image.
        return (changed & LVIF_STATE) ? ctState : (changed & LVIF_IMAGE) ? ctImage : ctText;
    };
    switch (header->code) {
    case LVN_ITEMCHANGING:
        // A result of 1 refuses the change. While m_filling is set the change is the control's own
        // refill or sort, so no handler is asked, and none could veto the restoring of a state.
        if (!m_filling && lv->iItem >= 0)
            message.Result = CanChange(ItemOf(lv->lParam), kindOf(lv->uChanged)) ? 0 : 1;
        break;
    case LVN_ITEMCHANGED: {
        if (m_filling || lv->iItem < 0)
            break;
        TListItem* item = ItemOf(lv->lParam);
        for (UINT bit : {UINT(LVIF_TEXT), UINT(LVIF_IMAGE), UINT(LVIF_STATE)})
            if (lv->uChanged & bit)
                Change(item, kindOf(bit));
        // The exclusive or picks out states that flipped. A change from selected and focused to
        // focused alone flips the selected bit and reports a deselection; a change of focus alone
        // reports nothing.
        if ((lv->uChanged & LVIF_STATE) && ((lv->uNewState ^ lv->uOldState) & LVIS_SELECTED))
            DoSelectItem(item, (lv->uNewState & LVIS_SELECTED) != 0);
        break;
    }
    case LVN_DELETEALLITEMS:
        message.Result = 0; // each item's LVN_DELETEITEM follows
        break;
    case LVN_DELETEITEM:
        // By the object, not the index: the window may tell all its items before
        // it removes any.
        if (!m_destroyingItems) {
            const int index = m_items->IndexOf(ItemOf(lv->lParam));
            if (index >= 0)
                m_items->Remove_(index);
        }
        break;
    case LVN_COLUMNCLICK:
        if (lv->iSubItem >= 0 && lv->iSubItem < m_columns->Count())
            ColClick(m_columns->Items(lv->iSubItem));
        break;
    case LVN_BEGINLABELEDITW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(message.LParam);
        TListItem* item = ItemOf(info->item.lParam);
        // A result of 1 cancels the edit. That also happens when the notice carries no item.
        message.Result = item && CanEdit(item) ? 0 : 1;
        break;
    }
    case LVN_ENDLABELEDITW: {
        // The item takes the text itself (OnEdited may change it), so the window is
        // answered false and keeps out of it.
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(message.LParam);
        // A null text means that the user cancelled the edit, so the caption stays and OnEdited is
        // not raised.
        if (TListItem* item = ItemOf(info->item.lParam); item && info->item.pszText)
            Edit(item, info->item.pszText);
        break;
    }
    case LVN_BEGINDRAG:
        // In the other drag modes the notice is ignored, and starting a drag is left to the
        // program.
        if (DragMode() == dmAutomatic)
            BeginDrag(true);
        break;
    case NM_CLICK:
        Click();
        break;
    case NM_DBLCLK:
        DblClick();
        break;
    case NM_CUSTOMDRAW: {
        auto& draw = *reinterpret_cast<NMLVCUSTOMDRAW*>(message.LParam);
        const auto itemOf = [this](const NMCUSTOMDRAW& nm) {
            TListItem* item = ItemOf(nm.lItemlParam);
            // The pointer from the notice is passed on only if the list contains that item. The
            // events below use null as the sign that there is no item to draw.
            return m_items->IndexOf(item) >= 0 ? item : nullptr;
        };
        Private::CustomDrawEvents events{
            [this](TCustomDrawTarget target, TCustomDrawStage stage) { return IsCustomDrawn(target, stage); },
            [this](const TRect& rect, TCustomDrawStage stage) { return CustomDraw(rect, stage); },
            [&](const NMCUSTOMDRAW& nm) { return itemOf(nm) != nullptr; },
            [&](const NMCUSTOMDRAW& nm, int subItem, TCustomDrawState state, TCustomDrawStage stage, bool&) {
                return subItem < 0 ? CustomDrawItem(itemOf(nm), state, stage)
                                   : CustomDrawSubItem(itemOf(nm), subItem, state, stage);
            },
            true,
            0};
        // The sub-item number is meaningful only in a sub-item stage. Outside one, -1 selects
        // CustomDrawItem over CustomDrawSubItem in the callback above.
        const int subItem = (draw.nmcd.dwDrawStage & CDDS_SUBITEM) ? draw.iSubItem : -1;
        message.Result = Private::CustomDrawNotice(events, {m_canvas.get(), Font(), Brush(), m_canvasChanged},
                                                   draw.nmcd, draw.clrText, draw.clrTextBk, subItem);
        break;
    }
    default:
        break;
    }
}

} // namespace Vcl
