// The radio group: its buttons made from Items, arranged in columns, and ItemIndex.
#include "platform/vcl/vcl_extctrls.h"
#include "platform/vcl/vcl_messages.h"
#include "vcl_change.h"

#include <platform/winuser.h>

#include <algorithm>

namespace Vcl {

// Shows a list of strings as radio buttons in columns and tracks the chosen one as an index. A
// change to m_items reaches ItemsChanged_, and Rebuild_ then matches m_buttons to the strings,
// places them and checks the one at m_itemIndex. User clicks come back through ButtonClick_, which
// stores the index and raises the group's Click. m_updating separates the two directions, so
// checks made by the group itself are not taken for clicks. While the component loads, index and
// items are only stored, and Loaded applies them together.
TClass TCustomRadioGroup::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomRadioGroup::CMFontChanged>(CM_FONTCHANGED),
    };
    static constexpr TClassInfo kClass = {"TCustomRadioGroup",
                                          &TCustomGroupBox::ClassInfo,
                                          &ComponentFactory<TCustomRadioGroup>,
                                          nullptr,
                                          {},
                                          {},
                                          {},
                                          {},
                                          kMessages};
    return &kClass;
}

TClass TCustomRadioGroup::ClassType() const
{
    return ClassInfo();
}

TClass TRadioGroup::ClassInfo()
{
    using T = TCustomRadioGroup;
    namespace P = ControlProps;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        P::BiDiMode,
        P::Caption,
        P::Color,
        {"Columns", &kIntegerTypeInfo, Read<&T::Columns>, Write<&T::SetColumns>, Default(1)},
        P::Constraints,
        P::Ctl3D,
        P::DragMode,
        P::Enabled,
        P::Font,
        {"ItemIndex", &kIntegerTypeInfo, Read<&T::ItemIndex>, Write<&T::SetItemIndex>, Default(-1)},
        {"Items", &ClassTypeInfo<TStrings>, Read<&T::Items>, Write<&T::SetItems>},
        P::ParentBiDiMode,
        P::ParentColor,
        P::ParentCtl3D,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        P::ShowHint,
        P::TabOrder,
        P::TabStop,
        P::Visible,
        P::OnClick,
        P::OnEnter,
        P::OnExit,
    };
    static constexpr TClassInfo kClass = {
        "TRadioGroup", &TCustomRadioGroup::ClassInfo, &ComponentFactory<TRadioGroup>, nullptr, {},
        kProperties};
    return &kClass;
}

TClass TRadioGroup::ClassType() const
{
    return ClassInfo();
}

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner)
    : TCustomGroupBox(owner), m_items(CreateOwned<TStringList>())
{
    m_controlStyle.Exclude(csAcceptsControls);
    m_items->OnChange = TNotifyEvent(this, &TCustomRadioGroup::ItemsChanged_);
}

TCustomRadioGroup::~TCustomRadioGroup()
{
    // The list must not call back into a group that is being torn down.
    m_items->OnChange = nullptr;
}

void TCustomRadioGroup::Destroy()
{
    m_items->OnChange = nullptr;
    // The buttons were created without an owner and belong to m_buttons, so they are released
    // here, before the base class tears down the parent they sit in.
    m_buttons.clear();
    TCustomGroupBox::Destroy();
}

void TCustomRadioGroup::SetItems(TStrings* value)
{
    // Fills the group's own list, so the OnChange handler set in the constructor stays in place.
    m_items->Assign(value);
}

void TCustomRadioGroup::SetItemIndex(int value)
{
    if (ComponentState().Contains(csLoading)) {
        m_itemIndex = value; // checked once the items are read too
        return;
    }
    // With 3 items, 7 becomes 2 and -5 becomes -1; with no items both bounds are -1.
    value = std::clamp(value, -1, m_items->Count() - 1);
    if (Private::Change(m_itemIndex, value))
        CheckItem_();
}

void TCustomRadioGroup::SetColumns(int value)
{
    // The lower bound of 1 also keeps the divisions in Arrange_ valid.
    if (Private::Change(m_columns, std::clamp(value, 1, 16)))
        Arrange_();
}

void TCustomRadioGroup::SetBounds(int left, int top, int width, int height)
{
    TCustomGroupBox::SetBounds(left, top, width, height);
    Arrange_();
}

void TCustomRadioGroup::Loaded()
{
    TCustomGroupBox::Loaded();
    m_itemIndex = std::clamp(m_itemIndex, -1, m_items->Count() - 1);
    Rebuild_();
}

void TCustomRadioGroup::CMFontChanged(TMessage& message)
{
    TCustomGroupBox::CMFontChanged(message);
    Arrange_();
}

void TCustomRadioGroup::ItemsChanged_(TObject*)
{
    if (ComponentState().Contains(csLoading))
        return;
    // An index past the end is dropped, not moved to the last item as in SetItemIndex: index 2
    // with two items left becomes -1.
    if (m_itemIndex >= m_items->Count())
        m_itemIndex = -1; // kept while it is still valid
    Rebuild_();
}

void TCustomRadioGroup::Rebuild_()
{
    const int count = m_items->Count();
    // Existing buttons are reused and only the difference is added or removed at the end; going
    // from 3 items to 5 creates two buttons, and the captions are then set for all.
    while (int(m_buttons.size()) > count)
        m_buttons.pop_back();
    while (int(m_buttons.size()) < count) {
        TOwnedPtr<TRadioButton> button = CreateOwned<TRadioButton>(nullptr);
        button->OnClick = TNotifyEvent(this, &TCustomRadioGroup::ButtonClick_);
        // The shared parent is what lets TRadioButton::SetChecked find the other buttons.
        button->SetParent(this);
        m_buttons.push_back(std::move(button));
    }
    for (int i = 0; i < count; ++i)
        m_buttons[std::size_t(i)]->SetCaption(m_items->Strings(i));
    Arrange_();
    CheckItem_();
}

void TCustomRadioGroup::Arrange_()
{
    // Without buttons perColumn could be 0, and it is a divisor below.
    if (m_buttons.empty())
        return;
    // The screen's device context serves for measuring the font, so the group needs no window of
    // its own yet.
    const platform::HDC dc = platform::GetDC(nullptr);
    const platform::HGDIOBJ old = platform::SelectObject(dc, Font()->Handle());
    platform::TEXTMETRICW tm{};
    platform::GetTextMetricsW(dc, &tm);
    platform::SelectObject(dc, old);
    platform::ReleaseDC(nullptr, dc);
    const int count = int(m_buttons.size());
    // Rounds up, so 7 items in 3 columns give 3 per column, filled downwards as 3, 3 and 1.
    const int perColumn = (count + m_columns - 1) / m_columns;
    const int width = (Width() - 10) / m_columns;
    const int room = Height() - tm.tmHeight - 5;
    const int height = room / perColumn;
    // Half the pixels left over by the division go above the first row. With Height 107, a text
    // height of 13 and 3 rows, room is 89, height 29 and top 14 + 1 = 15.
    const int top = tm.tmHeight + 1 + (room % perColumn) / 2;
    for (int i = 0; i < count; ++i)
        m_buttons[std::size_t(i)]->SetBounds((i / perColumn) * width + 8, (i % perColumn) * height + top,
                                             width, height);
}

void TCustomRadioGroup::CheckItem_()
{
    // SetChecked(true) raises the button's Click, which ButtonClick_ ignores while this is set;
    // setting ItemIndex in code therefore raises no Click on the group.
    m_updating = true;
    try {
        for (int i = 0; i < int(m_buttons.size()); ++i)
            if (i != m_itemIndex)
                m_buttons[std::size_t(i)]->SetChecked(false);
        if (m_itemIndex >= 0 && m_itemIndex < int(m_buttons.size()))
            m_buttons[std::size_t(m_itemIndex)]->SetChecked(true);
    } catch (...) {
        // Cleared on failure too, or the group would ignore later clicks.
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void TCustomRadioGroup::ButtonClick_(TObject* sender)
{
    if (m_updating)
        return;
    for (int i = 0; i < int(m_buttons.size()); ++i)
        if (m_buttons[std::size_t(i)].get() == sender && Private::Change(m_itemIndex, i)) {
            // The index is already stored, so a handler reads the new ItemIndex. The loop ends
            // right after, as a handler may change the items and with them m_buttons.
            Click();
            return;
        }
}

} // namespace Vcl
