// The drag: from BeginDrag to the end, on the mouse messages of a hidden capture
// window of its own, never in a loop of its own.
//
// The course. BeginDrag ends a press under way, asks DoStartDrag for a drag object
// (else makes a TDragControlObject that it frees at the end) and takes the capture on
// its window. Active (at once, or once the cursor is the threshold away from the
// press), every move finds the target: when it changed, dsDragLeave to the old one
// and dsDragEnter to the new one, then dsDragMove at the point, and the cursor of the
// answer. The end (a button's release drops; Escape, CancelDrag, EndDrag(false) and
// the loss of the capture cancel) gives up the capture window first, then tells an
// entered target dsDragLeave, whose answer decides a drop, DragDrop when accepted,
// then the drag object's Finished.
//
// Traps. A source destroyed during the drag cancels it, without any call to it; a
// target destroyed during it is forgotten. The state is taken out before the end's
// events run, so that a handler can start the next drag.
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_forms.h"
#include "vcl_resources.h"
#include "vcl_utilitywindow.h"

#include <platform/resources.h>

#include <cstdlib>

namespace Vcl {

namespace Private {
namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_CANNOT_DRAG_FORM, u"Formulare k\u00F6nnen nicht gezogen werden", u"Cannot drag a form"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Private

const TTypeInfo kTDragOverEventTypeInfo = MethodType<TDragOverEvent>("TDragOverEvent");
const TTypeInfo kTDragDropEventTypeInfo = MethodType<TDragDropEvent>("TDragDropEvent");
const TTypeInfo kTStartDragEventTypeInfo = MethodType<TStartDragEvent>("TStartDragEvent");
const TTypeInfo kTEndDragEventTypeInfo = MethodType<TEndDragEvent>("TEndDragEvent");
const TTypeInfo kTStartDockEventTypeInfo = MethodType<TStartDockEvent>("TStartDockEvent");
const TTypeInfo kTDockDropEventTypeInfo = MethodType<TDockDropEvent>("TDockDropEvent");
const TTypeInfo kTDockOverEventTypeInfo = MethodType<TDockOverEvent>("TDockOverEvent");
const TTypeInfo kTGetSiteInfoEventTypeInfo = MethodType<TGetSiteInfoEvent>("TGetSiteInfoEvent");
const TTypeInfo kTUnDockEventTypeInfo = MethodType<TUnDockEvent>("TUnDockEvent");

namespace {

constexpr const char* kDragModeNames[] = {"dmManual", "dmAutomatic"};
constexpr const char* kDragKindNames[] = {"dkDrag", "dkDock"};

struct DragState
{
    TControl* source = nullptr;
    TDragObject* object = nullptr;
    bool ownsObject = false;
    bool active = false;
    TPoint start{0, 0};
    TPoint pos{0, 0};
    int threshold = 0;
    TControl* target = nullptr;
    platform::HWND window = nullptr;
    platform::HCURSOR savedCursor = nullptr;
    // A form of dkDock moves with the cursor in place of a docking drag, which is not
    // built; no target hears of it.
    TCustomForm* movingForm = nullptr;
    platform::RECT formOrigin{};
};

DragState g_drag;
bool g_ending = false; // the end's events are running
// The target of the end's events while they run, forgotten should a handler destroy it.
TControl* g_endTarget = nullptr;

LRESULT DragWndProc(platform::HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

platform::HWND MakeDragWindow()
{
    return Private::MakeUtilityWindow(u"TStandInDragWindow", &DragWndProc);
}

// The control the targets are handed as the source.
TObject* SourceOf(TDragObject* object)
{
    if (auto* control = dynamic_cast<TBaseDragControlObject*>(object))
        return control->Control();
    return object;
}

LRESULT SendDrag(TControl* target, TDragMessage message, TPoint pos)
{
    TDragRec rec;
    rec.Pos = pos;
    rec.Source = g_drag.object;
    rec.Target = target;
    return target->Perform(CM_DRAG, WPARAM(message), reinterpret_cast<LPARAM>(&rec));
}

TControl* FindTarget(TPoint pos)
{
    TControl* found = FindDragTarget(pos, false);
    if (!found)
        return nullptr;
    TDragRec rec;
    rec.Pos = pos;
    rec.Source = g_drag.object;
    auto* answer = reinterpret_cast<TControl*>(
        found->Perform(CM_DRAG, WPARAM(TDragMessage::dmFindTarget), reinterpret_cast<LPARAM>(&rec)));
    return answer ? answer : found;
}

void DragTo(TPoint pos)
{
    g_drag.pos = pos;
    TControl* target = FindTarget(pos);
    if (target != g_drag.target) {
        TControl* old = g_drag.target;
        g_drag.target = nullptr;
        if (old)
            SendDrag(old, TDragMessage::dmDragLeave, pos);
        if (!g_drag.object) // a handler ended the drag
            return;
        g_drag.target = target;
        if (target)
            SendDrag(target, TDragMessage::dmDragEnter, pos);
    }
    bool accepted = false;
    if (g_drag.target && g_drag.object)
        accepted = SendDrag(g_drag.target, TDragMessage::dmDragMove, pos) != 0;
    if (!g_drag.object)
        return;
    TPoint client = pos;
    if (g_drag.target)
        client = g_drag.target->ScreenToClient(pos);
    g_drag.object->DragPos = pos;
    g_drag.object->DragTarget = g_drag.target;
    g_drag.object->DragTargetPos = client;
    const TCursor cursor =
        g_drag.target ? g_drag.object->GetDragCursor(accepted, client.x, client.y) : crNoDrop;
    platform::SetCursor(CursorHandle(cursor));
}

void DragMove(TPoint pos)
{
    if (!g_drag.active) {
        if (std::abs(pos.x - g_drag.start.x) < g_drag.threshold &&
            std::abs(pos.y - g_drag.start.y) < g_drag.threshold)
            return;
        g_drag.active = true;
    }
    if (TCustomForm* form = g_drag.movingForm) {
        g_drag.pos = pos;
        platform::SetWindowPos(form->Handle(), nullptr, g_drag.formOrigin.left + pos.x - g_drag.start.x,
                               g_drag.formOrigin.top + pos.y - g_drag.start.y, 0, 0,
                               platform::SWP_NOSIZE | platform::SWP_NOZORDER | platform::SWP_NOACTIVATE);
        return;
    }
    DragTo(pos);
}

// `sourceGone`: the source is being destroyed, so nothing is called on it.
void DragDone(bool drop, bool sourceGone = false)
{
    if (!g_drag.object)
        return;
    DragState d = g_drag;
    g_drag = DragState{};
    g_ending = d.active;
    if (d.window && platform::IsWindow(d.window))
        platform::DestroyWindow(d.window);
    if (d.movingForm) {
        g_ending = false;
        // A cancelled move puts the form back.
        if (!drop && !sourceGone && d.movingForm->HandleAllocated())
            platform::SetWindowPos(d.movingForm->Handle(), nullptr, d.formOrigin.left, d.formOrigin.top, 0, 0,
                                   platform::SWP_NOSIZE | platform::SWP_NOZORDER | platform::SWP_NOACTIVATE);
        delete d.object;
        return;
    }
    const auto finish = [&] {
        g_ending = false;
        g_endTarget = nullptr;
        platform::SetCursor(d.savedCursor);
        if (d.ownsObject)
            delete d.object;
    };
    // Set before the last leave, so that the target can tell a cancel from a drop.
    d.object->Cancelling = !drop;
    try {
        bool accepted = false;
        TPoint client{0, 0};
        if (d.active && d.target) {
            // The last leave answers whether a drop is taken; a cancel then tells the
            // target so.
            TDragRec rec;
            rec.Pos = d.pos;
            rec.Source = d.object;
            rec.Target = d.target;
            g_endTarget = d.target;
            accepted = d.target->Perform(CM_DRAG, WPARAM(TDragMessage::dmDragLeave),
                                         reinterpret_cast<LPARAM>(&rec)) != 0 &&
                       drop;
            if (!g_endTarget) { // the leave's handler destroyed the target
                accepted = false;
                d.target = nullptr;
            } else {
                client = d.target->ScreenToClient(d.pos);
                if (accepted)
                    d.target->Perform(CM_DRAG, WPARAM(TDragMessage::dmDragDrop),
                                      reinterpret_cast<LPARAM>(&rec));
                else if (!drop)
                    d.target->Perform(CM_DRAG, WPARAM(TDragMessage::dmDragCancel),
                                      reinterpret_cast<LPARAM>(&rec));
            }
            g_endTarget = nullptr;
        }
        d.object->Dropped = accepted;
        if (!sourceGone)
            d.object->Finished(accepted ? d.target : nullptr, accepted ? client.x : 0,
                               accepted ? client.y : 0, accepted);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Runs a step of the drag; an exception from a handler cancels the drag before it
// leaves through the pump.
template <class F>
void Guarded(F&& step)
{
    try {
        step();
    } catch (...) {
        if (g_drag.object) {
            try {
                DragDone(false);
            } catch (...) {
            }
        }
        throw;
    }
}

// The capture window hands its messages to the drag object, whose WndProc drives
// the drag; once the drag has ended, a late message gets the default handling.
LRESULT DragWndProc(platform::HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!g_drag.object || hwnd != g_drag.window)
        return platform::DefWindowProcW(hwnd, msg, wParam, lParam);
    TMessage message;
    message.Msg = msg;
    message.WParam = wParam;
    message.LParam = lParam;
    TDragObject* object = g_drag.object;
    Guarded([&] { object->WndProc(message); });
    return message.Result;
}

} // namespace

const TTypeInfo kTDragModeTypeInfo = EnumType("TDragMode", kDragModeNames);
const TTypeInfo kTDragKindTypeInfo = EnumType("TDragKind", kDragKindNames);

void Private::ForgetMouseControl(TControl* control)
{
    ForgetMouseControl_(control);
    if (g_drag.target == control)
        g_drag.target = nullptr;
    if (g_endTarget == control)
        g_endTarget = nullptr;
    if (g_drag.source == control)
        DragDone(false, true);
}

void CancelDrag()
{
    DragDone(false);
}

bool TMouse::IsDragging() const
{
    return (g_drag.object && g_drag.active) || g_ending;
}

// ---- drag objects ----------------------------------------------------------------------------

TCursor TDragObject::GetDragCursor(bool accepted, int, int)
{
    return accepted ? crDrag : crNoDrop;
}

void TDragObject::WndProc(TMessage& message)
{
    // Only the drag's own object drives it: a handler may call this on another.
    if (g_drag.object != this) {
        message.Result = platform::DefWindowProcW(DragHandle, message.Msg, message.WParam, message.LParam);
        return;
    }
    switch (message.Msg) {
    case platform::WM_MOUSEMOVE: {
        platform::POINT p{platform::GET_X_LPARAM(message.LParam), platform::GET_Y_LPARAM(message.LParam)};
        platform::ClientToScreen(DragHandle, &p);
        DragMove(p);
        message.Result = 0;
        break;
    }
    case platform::WM_LBUTTONUP:
    case platform::WM_RBUTTONUP:
        DragDone(true);
        message.Result = 0;
        break;
    case platform::WM_CAPTURECHANGED:
        DragDone(false);
        message.Result = 0;
        break;
    case CN_KEYDOWN:
    case CN_KEYUP:
        if (message.WParam == WPARAM(platform::VK_ESCAPE) && message.Msg == CN_KEYDOWN)
            DragDone(false);
        else if (message.WParam == WPARAM(platform::VK_CONTROL) && g_drag.active)
            DragTo(g_drag.pos); // the target is asked again
        message.Result = 1;     // the capture window takes every key of the drag
        break;
    default:
        message.Result = platform::DefWindowProcW(DragHandle, message.Msg, message.WParam, message.LParam);
        break;
    }
}

TCursor TBaseDragControlObject::GetDragCursor(bool accepted, int, int)
{
    return accepted ? m_control->DragCursor() : crNoDrop;
}

void TBaseDragControlObject::Finished(TObject* target, int x, int y, bool)
{
    m_control->DoEndDrag(target, x, y);
}

// ---- TControl --------------------------------------------------------------------------------

void TControl::BeginDrag(bool immediate, int threshold)
{
    auto* form = dynamic_cast<TCustomForm*>(this);
    if (form && m_dragKind == dkDrag)
        Private::ErrRes<EInvalidOperation>(Private::IDS_CANNOT_DRAG_FORM);
    if (g_drag.object)
        return;
    if (form) {
        platform::POINT cursor{};
        platform::GetCursorPos(&cursor);
        m_controlState.Exclude(csLButtonDown);
        DragState d;
        d.source = this;
        d.object = new TDragControlObject(this);
        d.ownsObject = true;
        d.start = cursor;
        d.pos = cursor;
        d.threshold = threshold < 0 ? Mouse->DragThreshold() : threshold;
        d.active = immediate;
        d.movingForm = form;
        platform::GetWindowRect(form->Handle(), &d.formOrigin);
        d.window = MakeDragWindow();
        if (!d.window) {
            delete d.object;
            RaiseLastOSError();
        }
        d.object->DragHandle = d.window;
        g_drag = d;
        platform::SetCapture(d.window);
        return;
    }
    platform::POINT cursor{};
    platform::GetCursorPos(&cursor);
    if (m_controlState.Contains(csLButtonDown)) {
        // The press ends before the drag: MouseUp (and Click) run here, once.
        const TPoint p = ScreenToClient(cursor);
        Perform(platform::WM_LBUTTONUP, 0, platform::MAKELPARAM(p.x, p.y));
    }
    if (threshold < 0)
        threshold = Mouse->DragThreshold();
    TDragObject* object = nullptr;
    DoStartDrag(object);
    DragState d;
    d.source = this;
    d.object = object ? object : new TDragControlObject(this);
    d.ownsObject = !object;
    d.start = cursor;
    d.pos = cursor;
    d.threshold = threshold;
    d.savedCursor = platform::GetCursor();
    d.window = MakeDragWindow();
    if (!d.window) {
        if (d.ownsObject)
            delete d.object;
        RaiseLastOSError();
    }
    d.object->DragHandle = d.window;
    g_drag = d;
    platform::SetCapture(d.window);
    if (immediate) {
        g_drag.active = true;
        Guarded([&] { DragTo(cursor); });
    }
}

void TControl::EndDrag(bool drop)
{
    if (g_drag.source == this)
        DragDone(drop);
}

bool TControl::Dragging() const
{
    return g_drag.source == this;
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    accept = static_cast<bool>(OnDragOver);
    if (OnDragOver)
        OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, int x, int y)
{
    if (OnDragDrop)
        OnDragDrop(this, source, x, y);
}

void TControl::DoStartDrag(TDragObject*& dragObject)
{
    if (OnStartDrag)
        OnStartDrag(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, int x, int y)
{
    if (OnEndDrag)
        OnEndDrag(this, target, x, y);
}

void TControl::CMDrag(TMessage& message)
{
    auto* rec = reinterpret_cast<TDragRec*>(message.LParam);
    if (!rec)
        return;
    const auto kind = TDragMessage(message.WParam);
    if (kind == TDragMessage::dmFindTarget) {
        // The topmost enabled child at the point, or the control itself.
        TControl* found = this;
        if (auto* windowed = dynamic_cast<TWinControl*>(this))
            if (TControl* child = windowed->ControlAtPos(ScreenToClient(rec->Pos), false))
                found = child;
        message.Result = reinterpret_cast<LRESULT>(found);
        return;
    }
    const TPoint p = ScreenToClient(rec->Pos);
    TObject* source = SourceOf(rec->Source);
    switch (kind) {
    case TDragMessage::dmDragEnter:
    case TDragMessage::dmDragLeave:
    case TDragMessage::dmDragMove: {
        bool accept = false;
        const TDragState state = kind == TDragMessage::dmDragEnter   ? dsDragEnter
                                 : kind == TDragMessage::dmDragLeave ? dsDragLeave
                                                                     : dsDragMove;
        DragOver(source, p.x, p.y, state, accept);
        message.Result = accept ? 1 : 0;
        break;
    }
    case TDragMessage::dmDragDrop:
        DragDrop(source, p.x, p.y);
        break;
    case TDragMessage::dmDragCancel:
        DragCanceled();
        break;
    default:
        break;
    }
}

} // namespace Vcl
