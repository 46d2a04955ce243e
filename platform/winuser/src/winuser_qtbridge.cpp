// The Qt side: the application, each shown window's widget, Qt's input reaching
// the windows, and the two event loops delivering each other's work.
#include "winuser_internal.h"

#include "platform/assert.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <poll.h>
#include <unistd.h>

namespace platform::winuser {

namespace {

constexpr const char* kFile = "platform_winuser";

QSocketNotifier* gNotifier = nullptr;
int gWaiting = 0;       // a pump of ours is waiting in Qt's loop and takes the queue itself
int gEventDepth = 0;    // inside a widget's event handler
std::exception_ptr gKept;
QEventLoop* gLoop = nullptr; // the loop of ProcessEvents or RunEventLoop
const MouseEvent* gPendingMouse = nullptr;
const KeyEvent* gPendingKey = nullptr;
HDC gReadDc = nullptr;

bool OnUiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

bool IsXcb()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

int VkOfQtKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_AltGr:
        return VK_RMENU;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_CapsLock:
        return VK_CAPITAL;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

int QtKeyOfVk(int vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + (vk - '0');
    if (vk >= VK_F1 && vk <= VK_F1 + 23)
        return Qt::Key_F1 + (vk - VK_F1);
    switch (vk) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
        return Qt::Key_Shift;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        return Qt::Key_Control;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        return Qt::Key_Alt;
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_PRIOR:
        return Qt::Key_PageUp;
    case VK_NEXT:
        return Qt::Key_PageDown;
    case VK_END:
        return Qt::Key_End;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_UP:
        return Qt::Key_Up;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_INSERT:
        return Qt::Key_Insert;
    case VK_DELETE:
        return Qt::Key_Delete;
    default:
        return Qt::Key_unknown;
    }
}

Qt::KeyboardModifiers Modifiers()
{
    Qt::KeyboardModifiers m;
    if (GetKeyState(VK_SHIFT) < 0)
        m |= Qt::ShiftModifier;
    if (GetKeyState(VK_CONTROL) < 0)
        m |= Qt::ControlModifier;
    if (GetKeyState(VK_MENU) < 0)
        m |= Qt::AltModifier;
    return m;
}

void Guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        Keep(std::current_exception());
    }
}

// Delivers the calling thread's queue while Qt's loop runs, in the order of a
// GetMessage loop: sent, posted and input messages, WM_PAINT, the timer ticks. A pass
// paints each window once: one that its WM_PAINT leaves invalid is painted again by
// the next pass, and Qt's loop runs in between; it ends with its first tick.
void OnQueue()
{
    if (gWaiting)
        return; // the waiting pump takes it; Qt's loop returns to it now
    Guarded([] {
        std::vector<HWND> painted;
        MSG msg;
        while (platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            MessageRetrieved(msg);
            if (msg.message == WM_QUIT) {
                // The loop of RunEventLoop ends with it; any other loop leaves it
                // queued for the program's own message loop.
                if (gLoop && gLoop->property("kelmarQuitLoop").toBool()) {
                    gLoop->exit(int(msg.wParam));
                } else {
                    platform::PostQuitMessage(int(msg.wParam));
                    if (gNotifier)
                        gNotifier->setEnabled(false);
                }
                return;
            }
            if (msg.message == WM_PAINT) {
                if (std::find(painted.begin(), painted.end(), msg.hwnd) != painted.end())
                    return;
                painted.push_back(msg.hwnd);
                if (Wnd* w = FindQuiet(msg.hwnd); w && (w->hasUpdate || w->frameDirty)) {
                    PaintNow(*w); // WM_NCPAINT for the frame, WM_PAINT for the client area
                    continue;
                }
            }
            DispatchMessageW(&msg);
            // A tick comes only once nothing else is queued: Qt's loop runs before the
            // next, or a timer whose handler outlasts its interval, always due, would
            // keep the pass going. The descriptor, readable while a timer is due,
            // brings the pass back.
            if (msg.message == WM_TIMER)
                return;
        }
    });
}

bool gPassDue = false;  // a pass for painting is queued in Qt's loop
bool gPassLeft = false; // one came while a pump of ours waited, which looks through its own filter

// A window waits for painting, which the queue's descriptor does not tell: Qt's loop
// runs a pass of the queue soon (GetMessageW and PeekMessageW look themselves).
void PassForPaint()
{
    if (gPassDue)
        return;
    gPassDue = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            gPassDue = false;
            if (gWaiting)
                gPassLeft = true;
            else
                OnQueue();
        },
        Qt::QueuedConnection);
}

// A pump of ours returns: a pass for painting that came while it waited is queued
// again for the loop that takes the queue after it (the pump's filter may have left
// the painting out).
void PassLeftAgain()
{
    if (!gWaiting && gPassLeft) {
        gPassLeft = false;
        PassForPaint();
    }
}

std::atomic<std::uint32_t> gUiThread{0};

// WM_PAINT for the looks into the user-interface thread's queue, once nothing posted
// is waiting: the first window (parents before their children, within the filter
// window when there is one) whose frame or client area waits to be painted.
bool PaintMessage(HWND hwnd, std::uint32_t min, std::uint32_t max, MSG* msg)
{
    if (GetCurrentThreadId() != gUiThread.load(std::memory_order_relaxed))
        return false;
    if ((min || max) && (WM_PAINT < min || WM_PAINT > max))
        return false;
    const HWND target = NextPaintWindow(hwnd);
    if (!target)
        return false;
    *msg = MSG{target, WM_PAINT, 0, 0, DWORD(GetMessageTime())};
    return true;
}

void InstallNotifier()
{
    if (gNotifier)
        return;
    gUiThread = GetCurrentThreadId();
    SetGeneratedMessageSource(&PaintMessage);
    const int fd = GetMessageQueueDescriptor();
    PLATFORM_ASSERT(fd >= 0, kFile);
    gNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(gNotifier, &QSocketNotifier::activated, [] { OnQueue(); });
    // What this thread posted to itself makes the descriptor readable once Qt is
    // about to wait.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     [] { GetMessageQueueDescriptor(); });
}

void Rearm()
{
    if (gNotifier && !gNotifier->isEnabled())
        gNotifier->setEnabled(true);
}

bool QueueReadable()
{
    pollfd p{GetMessageQueueDescriptor(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

} // namespace

class Widget : public QWidget
{
public:
    Widget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), hwnd_(hwnd)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAutoFillBackground(false);
        setFocusPolicy(Qt::NoFocus);
        // The layouts of platform/keyboard compose accents; an input method of the
        // desktop composing too would compose twice.
        setAttribute(Qt::WA_InputMethodEnabled, false);
        if (parent) {
            setAttribute(Qt::WA_TransparentForMouseEvents);
        } else {
            setMouseTracking(true);
        }
        // The children's widgets live in a widget over the client area, which Qt and
        // the X server cut them at, as Windows cuts a child at its parent's client
        // area: the frame, menu and scroll bars stay uncovered. It paints nothing and
        // takes no input; this widget shows through it.
        client_ = new QWidget(this);
        client_->setAttribute(Qt::WA_TransparentForMouseEvents);
        client_->setAttribute(Qt::WA_NoSystemBackground);
        client_->setAutoFillBackground(false);
        client_->setFocusPolicy(Qt::NoFocus);
        client_->setAttribute(Qt::WA_InputMethodEnabled, false);
        client_->show();
    }
    void Forget() { hwnd_ = nullptr; }
    QWidget* Client() const { return client_; }

protected:
    bool event(QEvent* e) override
    {
        ++gEventDepth;
        bool result = true;
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            Key(static_cast<QKeyEvent*>(e));
            break;
        default:
            result = QWidget::event(e);
            break;
        }
        --gEventDepth;
        return result;
    }

    // Shows the window's surface as it stands. WM_PAINT comes from the queue in its
    // order, never from here: Qt paints when it likes, in the middle of a pump that
    // asks for other messages only.
    void paintEvent(QPaintEvent*) override
    {
        const HWND hwnd = hwnd_;
        Wnd* w = hwnd ? FindQuiet(hwnd) : nullptr;
        if (!w || w->messageOnly)
            return;
        EnsureSurface(*w);
        if (!gReadDc)
            gReadDc = CreateCompatibleDC(nullptr);
        QImage image(w->surfaceWidth, w->surfaceHeight, QImage::Format_RGB32);
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w->surfaceWidth, -w->surfaceHeight, 1, 32,
                                          BI_RGB, 0, 0, 0, 0, 0};
        GetDIBits(gReadDc, w->surface, 0, UINT(w->surfaceHeight), image.bits(), &info, DIB_RGB_COLORS);
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }

    void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, WM_MOUSEMOVE); }
    void mousePressEvent(QMouseEvent* e) override { Mouse(e, Kind(e->button(), true)); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, Kind(e->button(), true)); }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, Kind(e->button(), false)); }
    void wheelEvent(QWheelEvent* e) override
    {
        if (gPendingMouse) {
            const MouseEvent event = *gPendingMouse;
            gPendingMouse = nullptr;
            Guarded([&] { RouteMouse(event); });
            return;
        }
        const QPoint at = e->globalPosition().toPoint();
        const MouseEvent event{WM_MOUSEWHEEL, POINT{at.x(), at.y()}, Keys(e->buttons(), e->modifiers()),
                               e->angleDelta().y(), DWORD(e->timestamp())};
        Guarded([&] { RouteMouse(event); });
    }
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        if (const HWND hwnd = hwnd_)
            Guarded([hwnd] { Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); });
    }

private:
    static UINT Kind(Qt::MouseButton button, bool down)
    {
        switch (button) {
        case Qt::RightButton:
            return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        case Qt::MiddleButton:
            return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        default:
            return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        }
    }
    static WPARAM Keys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
    {
        WPARAM keys = 0;
        if (buttons & Qt::LeftButton)
            keys |= MK_LBUTTON;
        if (buttons & Qt::RightButton)
            keys |= MK_RBUTTON;
        if (buttons & Qt::MiddleButton)
            keys |= MK_MBUTTON;
        if (modifiers & Qt::ShiftModifier)
            keys |= MK_SHIFT;
        if (modifiers & Qt::ControlModifier)
            keys |= MK_CONTROL;
        return keys;
    }
    void Mouse(QMouseEvent* e, UINT kind)
    {
        if (gPendingMouse) {
            const MouseEvent event = *gPendingMouse;
            gPendingMouse = nullptr;
            Guarded([&] { RouteMouse(event); });
            return;
        }
        const QPoint at = e->globalPosition().toPoint();
        const MouseEvent event{kind, POINT{at.x(), at.y()}, Keys(e->buttons(), e->modifiers()), 0,
                               DWORD(e->timestamp())};
        Guarded([&] { RouteMouse(event); });
    }
    void Key(QKeyEvent* e)
    {
        if (gPendingKey) {
            const KeyEvent event = *gPendingKey;
            gPendingKey = nullptr;
            Guarded([&] { RouteKey(event); });
            return;
        }
        const bool down = e->type() == QEvent::KeyPress;
        const DWORD scan = ScanOfXKeyCode(e->nativeScanCode());
        int vk = scan ? KeyOfScan(scan, e) : 0;
        if (!vk)
            vk = VkOfQtKey(e->key());
        char16_t unicode = 0;
        if (!vk) {
            if (!down || e->text().isEmpty())
                return;
            vk = VK_PACKET; // a character without a key of its own
            unicode = char16_t(e->text().at(0).unicode());
        }
        const DWORD time = DWORD(e->timestamp());
        const KeyEvent event{
            down, vk, unicode, e->isAutoRepeat(), scan ? scan : (vk == VK_RMENU ? 0xE038 : 0u), time};
        Guarded([&] {
            // AltGr is the right Alt key inside a left Ctrl that the keyboard adds on
            // the layouts that have it: a handler sees Ctrl and Alt both down, and
            // the Alt key goes up while Ctrl is still down, so no key message of it
            // is a system key's (which would open a menu).
            if (vk != VK_RMENU || !(keyboard::LayoutFlags(GetKeyboardLayout(0)) & KLLF_ALTGR)) {
                RouteKey(event);
                return;
            }
            const KeyEvent ctrl{down, VK_LCONTROL, 0, e->isAutoRepeat(), 0x1D, time};
            RouteKey(down ? ctrl : event);
            RouteKey(down ? event : ctrl);
        });
    }

    // The scan code (PC set 1, 0xE0.. for an extended key) of an X key code, which
    // is the Linux input code + 8; 0 for none.
    static DWORD ScanOfXKeyCode(quint32 keyCode)
    {
        if (keyCode <= 8)
            return 0;
        const quint32 code = keyCode - 8;
        if (code <= 0x58)
            return code; // the same numbers up to F12
        struct Extended
        {
            quint32 code;
            DWORD scan;
        };
        static constexpr Extended kExtended[] = {
            {96, 0xE01C},  {97, 0xE01D},  {98, 0xE035},  {100, 0xE038}, {102, 0xE047}, {103, 0xE048},
            {104, 0xE049}, {105, 0xE04B}, {106, 0xE04D}, {107, 0xE04F}, {108, 0xE050}, {109, 0xE051},
            {110, 0xE052}, {111, 0xE053}, {125, 0xE05B}, {126, 0xE05C}, {127, 0xE05D},
        };
        for (const Extended& x : kExtended) {
            if (x.code == code)
                return x.scan;
        }
        return 0;
    }

    // The key of a scan code on the active layout. The keypad's keys are its digits
    // while Num Lock is on, which the desktop tells Qt.
    static int KeyOfScan(DWORD scan, const QKeyEvent* e)
    {
        const int vk = int(MapVirtualKeyExW(scan, MAPVK_VSC_TO_VK_EX, nullptr));
        if (scan >= 0x47 && scan <= 0x53 && (e->modifiers() & Qt::KeypadModifier)) {
            const int key = e->key();
            if (key >= Qt::Key_0 && key <= Qt::Key_9)
                return VK_NUMPAD0 + (key - Qt::Key_0);
            if (key == Qt::Key_Period || key == Qt::Key_Comma)
                return VK_DECIMAL;
        }
        return vk;
    }

    HWND hwnd_;
    QWidget* client_ = nullptr; // a child of this widget, so that it goes with it
};

void Keep(std::exception_ptr error)
{
    if (!gKept)
        gKept = std::move(error);
    if (gLoop)
        gLoop->exit(-1);
}

void RaiseKept()
{
    if (gKept) {
        std::exception_ptr error = std::move(gKept);
        gKept = nullptr;
        std::rethrow_exception(error);
    }
}

bool IsUiThread()
{
    return OnUiThread();
}

bool HasApplication()
{
    return QCoreApplication::instance() != nullptr;
}

void EnsureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "kelmar";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives as long as the process
    }
    PLATFORM_ASSERT(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr, kFile);
    if (OnUiThread())
        InstallNotifier();
}

void CreateWidget(Wnd& w)
{
    QWidget* parent = nullptr;
    if (w.parent) {
        Wnd* p = FindQuiet(w.parent);
        if (!p || !p->widget)
            return;
        parent = p->widget->Client();
    }
    Qt::WindowFlags flags;
    if (!parent) {
        flags = Qt::Window | Qt::FramelessWindowHint;
        if (w.exStyle & WS_EX_TOOLWINDOW)
            flags |= Qt::Tool;
        if (w.exStyle & WS_EX_TOPMOST)
            flags |= Qt::WindowStaysOnTopHint;
    }
    w.widget = new Widget(w.hwnd, parent, flags);
    w.widget->hide();
}

void ReparentWidget(Wnd& w)
{
    if (!w.widget) {
        CreateWidget(w);
        return;
    }
    QWidget* parent = nullptr;
    if (w.parent) {
        Wnd* p = FindQuiet(w.parent);
        parent = p && p->widget ? p->widget->Client() : nullptr;
    }
    w.widget->setParent(parent, parent ? Qt::WindowFlags() : (Qt::Window | Qt::FramelessWindowHint));
    w.widget->setAttribute(Qt::WA_TransparentForMouseEvents, parent != nullptr);
    w.widget->setMouseTracking(parent == nullptr);
}

void DestroyWidget(Wnd& w)
{
    Widget* widget = w.widget;
    w.widget = nullptr;
    if (!widget)
        return;
    widget->Forget();
    widget->hide();
    // Qt children that are still there belong to windows going with this one.
    widget->setParent(nullptr);
    if (gEventDepth > 0)
        widget->deleteLater();
    else
        delete widget;
}

void PlaceWidget(Wnd& w)
{
    if (!w.widget)
        return;
    // A child's rectangle is in its parent's client coordinates, which are the
    // parent's client widget's.
    w.widget->setGeometry(QRect(w.rect.left, w.rect.top, std::max(w.Width(), 1), std::max(w.Height(), 1)));
    // Every change of the client area (the frame's metrics, a scroll bar or menu bar
    // shown or hidden) comes with a placing of the window.
    w.widget->Client()->setGeometry(QRect(w.client.left, w.client.top,
                                          std::max(int(w.client.right - w.client.left), 0),
                                          std::max(int(w.client.bottom - w.client.top), 0)));
    w.widget->update();
}

void ShowWidget(Wnd& w, bool show, bool activate)
{
    if (!w.widget)
        return;
    if (!show) {
        w.widget->hide();
        return;
    }
    w.widget->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    w.widget->show();
    if (activate && !w.parent)
        w.widget->activateWindow();
}

void UpdateWidget(Wnd& w)
{
    if (!w.widget)
        return;
    if (w.hasUpdate || w.frameDirty)
        PassForPaint();
    w.widget->update();
}

void RaiseWidget(Wnd& w)
{
    // The offscreen platform has no stacking of top-level windows.
    if (w.widget && (w.parent || QGuiApplication::platformName() != QLatin1String("offscreen")))
        w.widget->raise();
}

void GrabMouse(Wnd* w)
{
    if (!QCoreApplication::instance() || !IsXcb())
        return;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (w && w->widget && w->widget->isVisible())
        w->widget->grabMouse();
}

void DeliverMouse(HWND topLevel, const MouseEvent& event, UINT, int button)
{
    Wnd* w = FindQuiet(topLevel);
    if (!w || !w->widget) {
        RouteMouse(event);
        return;
    }
    QWidget* widget = w->widget;
    const QPointF global(event.screen.x, event.screen.y);
    const QPointF local = global - QPointF(widget->geometry().topLeft());
    Qt::MouseButtons buttons;
    if (event.keys & MK_LBUTTON)
        buttons |= Qt::LeftButton;
    if (event.keys & MK_RBUTTON)
        buttons |= Qt::RightButton;
    if (event.keys & MK_MBUTTON)
        buttons |= Qt::MiddleButton;
    const Qt::MouseButton which = button == int(MK_RBUTTON)   ? Qt::RightButton
                                  : button == int(MK_MBUTTON) ? Qt::MiddleButton
                                  : button == int(MK_LBUTTON) ? Qt::LeftButton
                                                              : Qt::NoButton;
    QObject* receiver = widget->windowHandle() ? static_cast<QObject*>(widget->windowHandle()) : widget;
    gPendingMouse = &event;
    if (event.kind == WM_MOUSEWHEEL) {
        QWheelEvent wheel(local, global, QPoint(), QPoint(0, event.wheel), buttons, Modifiers(), Qt::NoScrollPhase,
                          false);
        wheel.setTimestamp(event.time);
        QCoreApplication::sendEvent(receiver, &wheel);
    } else {
        const QEvent::Type type = event.kind == WM_MOUSEMOVE ? QEvent::MouseMove
                                  : (event.kind == WM_LBUTTONDOWN || event.kind == WM_RBUTTONDOWN ||
                                     event.kind == WM_MBUTTONDOWN)
                                      ? QEvent::MouseButtonPress
                                      : QEvent::MouseButtonRelease;
        QMouseEvent mouse(type, local, local, global, which, buttons, Modifiers());
        mouse.setTimestamp(event.time);
        QCoreApplication::sendEvent(receiver, &mouse);
    }
    // Qt may keep an event from the widget (one outside every window of ours).
    if (gPendingMouse) {
        gPendingMouse = nullptr;
        RouteMouse(event);
    }
}

void DeliverKey(HWND topLevel, const KeyEvent& event)
{
    Wnd* w = FindQuiet(topLevel);
    if (!w || !w->widget) {
        RouteKey(event);
        return;
    }
    QWidget* widget = w->widget;
    QObject* receiver = widget->windowHandle() ? static_cast<QObject*>(widget->windowHandle()) : widget;
    const QString text = event.unicode ? QString(QChar(event.unicode)) : QString();
    QKeyEvent key(event.down ? QEvent::KeyPress : QEvent::KeyRelease, event.unicode ? Qt::Key_unknown : QtKeyOfVk(event.vk),
                  Modifiers(), event.scan, quint32(event.vk), 0, text, event.autoRepeat);
    key.setTimestamp(event.time);
    gPendingKey = &event;
    QCoreApplication::sendEvent(receiver, &key);
    if (gPendingKey) {
        gPendingKey = nullptr;
        RouteKey(event);
    }
}

} // namespace platform::winuser

namespace platform {

using namespace winuser;

namespace {

// Qt delivers its events while the queue is left to the pump of ours that called.
void ProcessQtEvents(QEventLoop::ProcessEventsFlags flags)
{
    ++gWaiting;
    try {
        QCoreApplication::processEvents(flags);
    } catch (...) {
        --gWaiting;
        throw;
    }
    --gWaiting;
}

// One wait of a pump of ours in Qt's loop, which meanwhile leaves the queue to it.
// Something queued that the filter passes over makes it wait a little instead of
// spinning; the look runs the messages other threads sent, which leaves the queue
// empty again: then there is nothing to wait for.
void WaitInQt(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    ProcessQtEvents(QEventLoop::WaitForMoreEvents);
    if (QueueReadable() && !platform::PeekMessage(msg, hwnd, filterMin, filterMax, PM_NOREMOVE) &&
        QueueReadable())
        ::usleep(1000);
}

// Qt delivers what is pending once, without waiting.
void LetQtDeliver()
{
    RaiseKept();
    Rearm();
    ProcessQtEvents(QEventLoop::AllEvents);
    RaiseKept();
}

} // namespace

int GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!OnUiThread()) {
        const int r = platform::GetMessage(msg, hwnd, filterMin, filterMax);
        return r;
    }
    for (;;) {
        RaiseKept();
        Rearm();
        // Before a WM_PAINT or a tick is made, Qt delivers what is pending once, so
        // that input that came is queued ahead of them: a timer whose handler outlasts
        // its interval is always due, and the queue is never empty for WaitInQt.
        if (platform::PeekQueuedMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE) ||
            (LetQtDeliver(), platform::PeekMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE))) {
            MessageRetrieved(*msg);
            PassLeftAgain();
            return msg->message == WM_QUIT ? 0 : 1;
        }
        WaitInQt(msg, hwnd, filterMin, filterMax);
    }
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMessage)
{
    if (OnUiThread())
        LetQtDeliver();
    const bool got = platform::PeekMessage(msg, hwnd, filterMin, filterMax, removeMessage);
    if (got && (removeMessage & PM_REMOVE) && OnUiThread())
        MessageRetrieved(*msg);
    PassLeftAgain();
    return got ? 1 : 0;
}

BOOL WaitMessage()
{
    if (!OnUiThread()) {
        MsgWaitForMultipleObjects(0, nullptr, INFINITE);
        return 1;
    }
    MSG msg;
    for (;;) {
        RaiseKept();
        Rearm();
        if (platform::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            PassLeftAgain();
            return 1;
        }
        WaitInQt(&msg, nullptr, 0, 0);
    }
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (msg && msg->message == WM_PAINT) {
        if (Wnd* w = FindQuiet(msg->hwnd)) {
            if (w->frameDirty) {
                w->frameDirty = false;
                Send(msg->hwnd, WM_NCPAINT, 1, 0);
            }
            return FindQuiet(msg->hwnd) ? Send(msg->hwnd, WM_PAINT, 0, 0) : 0;
        }
    }
    return platform::DispatchMessage(msg);
}

namespace winuser {

void ProcessEvents(std::uint32_t milliseconds)
{
    EnsureApplication();
    RaiseKept();
    Rearm();
    if (milliseconds == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else {
        QEventLoop loop;
        QTimer::singleShot(int(milliseconds), &loop, [&loop] { loop.exit(0); });
        QEventLoop* outer = gLoop;
        gLoop = &loop;
        loop.exec();
        gLoop = outer;
        // What became due while the time ran out is delivered too.
        if (!gKept)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    RaiseKept();
}

int RunEventLoop()
{
    EnsureApplication();
    RaiseKept();
    Rearm();
    QEventLoop loop;
    loop.setProperty("kelmarQuitLoop", true);
    QEventLoop* outer = gLoop;
    gLoop = &loop;
    const int code = loop.exec();
    gLoop = outer;
    RaiseKept();
    return code;
}

std::uint64_t GetNativeWindowId(HWND hwnd)
{
    Wnd* w = FindQuiet(hwnd);
    if (!w || !w->widget || w->parent || !w->widget->isVisible() || !IsXcb())
        return 0;
    return std::uint64_t(w->widget->winId());
}

} // namespace winuser

} // namespace platform
