// TWinControl: the tab order and the focus.
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_forms.h"
#include "vcl_resources.h"

#include <algorithm>
#include <climits>

namespace Vcl {

int TWinControl::TabOrder() const noexcept
{
    // The order is the place in the parent's list, not the stored m_tabOrder, which merely holds a
    // value between reading and sorting. No parent or no entry gives -1.
    if (!m_parent)
        return -1;
    const auto& list = m_parent->m_tabList;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

void TWinControl::SetTabOrder(int value)
{
    if (ComponentState().Contains(csReading)) {
        // The siblings may not all be there yet, so the value is kept until FixupTabList_ sorts
        // the parent's list.
        m_tabOrder = value;
        return;
    }
    if (!m_parent)
        return;
    auto& list = m_parent->m_tabList;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    const int count = int(list.size());
    // The control is taken out before it is put back, so the last valid place is count - 1. In A,
    // B, C, moving A to 10 gives 2: B, C remain and A goes in behind them.
    value = std::clamp(value, 0, count - 1);
    list.erase(it);
    list.insert(list.begin() + value, this);
}

void TWinControl::FixupTabList_()
{
    // Controls that read no value keep their place behind those that did.
    std::stable_sort(m_tabList.begin(), m_tabList.end(), [](const TWinControl* a, const TWinControl* b) {
        // A negative value means none was read and sorts as the largest number; the stable sort
        // keeps such controls in their former order.
        return (a->m_tabOrder < 0 ? INT_MAX : a->m_tabOrder) < (b->m_tabOrder < 0 ? INT_MAX : b->m_tabOrder);
    });
    for (TWinControl* c : m_tabList)
        c->m_tabOrder = -1;
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list)
{
    for (TWinControl* c : m_tabList) {
        // Each control is followed at once by its own descendants, so the flat list has the order
        // in which Tab walks nested containers.
        list.push_back(c);
        c->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent)
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    const int count = int(list.size());
    int start = int(std::find(list.begin(), list.end(), current) - list.begin());
    // An unknown or null current starts just outside the end: with 4 entries, forward starts at 3
    // and first tries 0, backward starts at 0 and first tries 3.
    if (start == count)
        start = goForward ? count - 1 : 0;
    int i = start;
    // The start is tested last, so the current control itself is returned when it alone qualifies.
    do {
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        TWinControl* c = list[std::size_t(i)];
        if (c->CanFocus() && (!checkTabStop || c->TabStop()) && (!checkParent || c->m_parent == this))
            return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop)
{
    // Without the tab-stop test the search is held to direct children; with it, nested controls
    // count too.
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop))
        next->SetFocus();
}

void TWinControl::SelectFirst()
{
    TCustomForm* form = GetParentForm(this);
    if (!form)
        return;
    // Tab stops are preferred; failing those, any control that can take the focus will do.
    TWinControl* first = FindNextControl(nullptr, true, true, false);
    if (!first)
        first = FindNextControl(nullptr, true, false, false);
    if (first)
        form->SetActiveControl(first);
}

bool TWinControl::CanFocus()
{
    TCustomForm* form = GetParentForm(this);
    if (!form)
        return false;
    // The form itself is not tested, so a hidden or disabled form does not stop a control from
    // being chosen.
    for (TWinControl* c = this; c != form; c = c->m_parent)
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

bool TWinControl::Focused()
{
    return m_handle && platform::GetFocus() == m_handle;
}

void TWinControl::SetFocus()
{
    if (TCustomForm* form = GetParentForm(this))
        form->FocusControl(this);
    else if (m_parentWindow)
        platform::SetFocus(Handle());
    else
        ValidParentForm(this);
}

void TWinControl::Broadcast(TMessage& message)
{
    // The first control that sets a nonzero result ends the round, and those behind it do not get
    // the message.
    for (int i = 0; i < ControlCount(); ++i) {
        Controls(i)->WindowProc()(message);
        if (message.Result != 0)
            return;
    }
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

void TWinControl::CMEnter(TMessage&)
{
    DoEnter();
}

void TWinControl::CMExit(TMessage&)
{
    DoExit();
}

void TWinControl::CMFocusChanged(TMessage& message)
{
    Broadcast(message);
}

TCustomForm* GetParentForm(TControl* control)
{
    if (!control)
        return nullptr;
    // Climbs to the outermost ancestor. A form placed inside another form thus gives the outer
    // one, and a chain that ends in something other than a form gives null.
    while (control->Parent())
        control = control->Parent();
    return dynamic_cast<TCustomForm*>(control);
}

TCustomForm* ValidParentForm(TControl* control)
{
    TCustomForm* form = GetParentForm(control);
    if (!form)
        Private::ErrRes<EInvalidOperation>(Private::IDS_PARENT_REQUIRED, control->Name());
    return form;
}

} // namespace Vcl
