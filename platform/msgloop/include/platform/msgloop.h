// Per-thread message queues, hidden windows and window timers.
//
// Every thread that calls one of these functions gets a message queue of its own
// (PeekMessage(..., PM_NOREMOVE) is the usual way to make one before others post to
// the thread). The queue holds, in this order of delivery:
//   1. messages sent from other threads (SendMessage), run inside any
//      PeekMessage/GetMessage call of the owner whatever its filter, and while the
//      owner itself waits in SendMessage to another thread;
//   2. posted messages and posted callables, first in, first out (but for what
//      the window layer posts ahead of its input messages: PostMessageAheadOfInput);
//   3. the quit message (PostQuitMessage), once nothing posted is left;
//   4. for GetMessage and PeekMessage, the messages the window layer generates (its
//      WM_PAINT, see SetGeneratedMessageSource), once nothing of 1 to 3 is left;
//   5. timer ticks: a due timer yields one WM_TIMER however long the thread did not
//      pump, earliest deadline first; its next deadline counts from its last one,
//      or from the moment of delivery when whole intervals were missed.
// Nothing is delivered unless the owner thread pumps. Handlers always run on the
// owner thread, never under a lock of the queue, so they may post, send, set and
// kill timers and destroy windows. An exception a handler throws leaves through the
// call that ran it (DispatchMessage, or the PeekMessage/GetMessage/ProcessMessages
// call that ran a sent message or a posted callable); the item was taken out of the
// queue before it ran, so the next pump goes on with the rest.
//
// A hidden window is a handle owned by the thread that created it; messages and
// timers are addressed to it from any thread and delivered on its owner thread.
// A handle holds its process's id in bits 32-63 and the process's own window number
// below. Handles are never reused in a process, so a stale handle is simply invalid:
// posting, sending or dispatching to a destroyed window does nothing and never
// reaches the window procedure. When a thread ends, its queue and windows go with
// it (without WM_DESTROY), and threads waiting in SendMessage to it are released.
//
// All deadlines and waits use the steady clock; a change of the wall clock does not
// move them. Graphical event loops embed the queue through its descriptor (readable
// while the queue holds something to deliver or a timer is due) and the next-deadline
// query; they call ProcessMessages when it is readable, and GetMessageQueueDescriptor
// each time before they wait: what the owner thread queues for itself makes the
// descriptor readable only then (its own pump delivers it before it waits).
//
// Failures return the Windows markers and set the thread's last error
// (platform/syserror.h).
#pragma once

#include "platform/syserror.h"
#include "platform/thread.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

struct HWND__;
using HWND = HWND__*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_USER = 0x0400;
inline constexpr std::uint32_t WM_APP = 0x8000;

inline constexpr std::uint32_t PM_NOREMOVE = 0x0000;
inline constexpr std::uint32_t PM_REMOVE = 0x0001;

// Timer intervals are clamped to this range (milliseconds).
inline constexpr std::uint32_t USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr std::uint32_t USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// SendMessageTimeout: SMTO_BLOCK keeps the waiting thread from running messages sent
// to it meanwhile; SMTO_ABORTIFHUNG fails at once (error 1460) when the window's
// thread has left a message sent to it waiting for more than 5 seconds (it has not
// pumped for that long).
inline constexpr std::uint32_t SMTO_NORMAL = 0x0000;
inline constexpr std::uint32_t SMTO_BLOCK = 0x0001;
inline constexpr std::uint32_t SMTO_ABORTIFHUNG = 0x0002;

// `time` is the steady clock in milliseconds (its low 32 bits) when the message was
// posted, or when a timer tick or the quit message was taken out.
struct MSG
{
    HWND hwnd = nullptr;
    std::uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::uint32_t time = 0;
};

using WindowProc = std::function<LRESULT(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam)>;
using TimerProc =
    std::function<void(HWND hwnd, std::uint32_t message, std::uintptr_t idEvent, std::uint32_t time)>;

// --- Hidden windows ---

// A window owned by the calling thread whose messages go to `proc` (an empty proc
// answers every message with 0). Null when the calling thread's queue is gone.
HWND CreateMessageWindow(WindowProc proc);
// Sends WM_DESTROY to the window, then removes it with its timers and the messages
// still queued for it; threads waiting in SendMessage to it get 0. Only the owner
// thread may destroy a window (error 5 otherwise); an invalid handle gives 1400.
bool DestroyWindow(HWND hwnd);
// A handle of another process is answered by the hooks below, invalid without them.
bool IsWindow(HWND hwnd);
// The owner thread's id, 0 for an invalid handle. `processId`, when given, receives
// the process id.
std::uint32_t GetWindowThreadProcessId(HWND hwnd, std::uint32_t* processId = nullptr);
// The process id a handle holds.
std::uint32_t HandleProcessId(HWND hwnd);
// The calling process's id. Read from the system once and kept; a child made by fork
// gets its own, but one made by a raw clone or vfork that then runs this code does not.
std::uint32_t CurrentProcessId();
// True for a handle that another process's window layer answers for: one that holds
// another process's id (and is not one of the special negative handles).
bool IsOtherProcessHandle(HWND hwnd);

// For the window layer that reaches windows of other processes (platform/winuser):
// IsWindow and GetWindowThreadProcessId of their handles (thread id 0: no window).
// Set once, before other threads use them; the hooks live for the process.
struct ForeignWindowHooks
{
    bool (*isWindow)(HWND hwnd);
    std::uint32_t (*threadId)(HWND hwnd);
};
void SetForeignWindowHooks(const ForeignWindowHooks* hooks);

// For the window layer built on these handles (platform/winuser): a window like
// CreateMessageWindow's whose destruction the layer runs itself. DestroyWindow of it
// (on the owner thread) calls `destroy` once, in place of sending WM_DESTROY, and
// answers its result (a DestroyWindow meanwhile answers true and does nothing); the
// layer ends each of its windows with DiscardWindow.
HWND CreateLayerWindow(WindowProc proc, std::function<bool(HWND hwnd)> destroy);
// Removes a window of the calling thread at once and sends it nothing: its timers
// and queued messages go, threads waiting in SendMessage to it get 0 (error 1400).
// False with 1400 for an invalid handle, 5 for another thread's window.
bool DiscardWindow(HWND hwnd);

// For the window layer that generates messages of its own (platform/winuser's
// WM_PAINT): GetMessage and PeekMessage ask `source` once nothing posted and no quit
// message passes their filter, before they look at the timers. It answers a message
// for a window of the calling thread that passes the filter (the window and range as
// the caller gave them), or false. What it answers is not taken out of anything: it
// stands until the layer's own state changes (a window's WM_PAINT until the window
// is validated), so PM_REMOVE and PM_NOREMOVE see it alike. ProcessMessages and
// DispatchTimerTick do not ask. Set once, before other threads pump (null removes
// it); it is asked on every thread and answers for the calling thread only.
using GeneratedMessageSource = bool (*)(HWND hwnd, std::uint32_t filterMin, std::uint32_t filterMax,
                                        MSG* msg);
void SetGeneratedMessageSource(GeneratedMessageSource source);

// --- Posting and sending ---

// Queues a message for the window's owner thread; a null window posts a thread
// message to the calling thread. Fails with 1400 for an invalid window.
bool PostMessage(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// For the window layer's input (platform/winuser): PostMessage of a key or mouse
// message, marked as input. It keeps its place among everything posted.
bool PostInputMessage(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// PostMessage just before the first input message still queued for the window's
// thread (at the end when there is none), as Windows hands out posted messages
// before input: the characters a translated key-down posts come before the key's
// release that was queued with it. Messages posted so keep their own order.
bool PostMessageAheadOfInput(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// Queues a thread message (hwnd null); fails with 1444 when the thread has no queue.
bool PostThreadMessage(std::uint32_t threadId, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// Queues a callable, run in order with the thread's posted messages by an unfiltered
// pump of that thread. Fails with 1444 when the thread has no queue.
bool PostThreadTask(std::uint32_t threadId, std::function<void()> task);

// Calls the window procedure and returns its result: at once on the owner thread;
// from another thread it waits until the owner runs it (running messages sent to
// the waiting thread meanwhile, so two threads sending to each other do not block).
// Gives 0 and sets the last error when the window is invalid or goes away (1400), or
// when the procedure threw on the owner thread (995; the exception leaves through
// the owner's pump). Sets the last error to 0 on success.
LRESULT SendMessage(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// SendMessage that gives up after `milliseconds` (error 1460); a message not yet
// started is then withdrawn and never runs. True when the procedure ran; its result
// goes to `result` when given.
bool SendMessageTimeout(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam, std::uint32_t flags,
                        std::uint32_t milliseconds, LRESULT* result);

// --- Pumping (always the calling thread's queue) ---

// A filter is a window of the calling thread (null: every window and the thread's
// own messages) and a range of message ids (0, 0: all). Posted callables pass only
// the filter that takes everything; the quit message passes a filter without
// window whose range holds WM_QUIT. Messages sent from other threads run whatever
// the filter.

// Waits for the next message that passes the filter and takes it out. 1 for a
// message, 0 for WM_QUIT (its wParam is the exit code), -1 with error 1400 when
// `hwnd` is not a window of the calling thread.
int GetMessage(MSG* msg, HWND hwnd, std::uint32_t filterMin, std::uint32_t filterMax);
// The same without waiting: false when nothing passes the filter. With PM_NOREMOVE
// the message stays queued (sent messages and posted callables still run).
bool PeekMessage(MSG* msg, HWND hwnd, std::uint32_t filterMin, std::uint32_t filterMax,
                 std::uint32_t removeMessage);
// PeekMessage stopping short of the generated messages and the timer ticks: only what
// is queued (1 to 3 above). A pump that lets another event loop run before the
// generated messages and the ticks looks with this first.
bool PeekQueuedMessage(MSG* msg, HWND hwnd, std::uint32_t filterMin, std::uint32_t filterMax,
                       std::uint32_t removeMessage);
// Delivers a message to its window procedure, or a tick to its timer's procedure,
// and returns the result. Thread messages, messages of invalid windows or windows
// of other threads, and ticks of timers killed since they were taken out are
// dropped (result 0).
LRESULT DispatchMessage(const MSG* msg);
// Queues the quit message for the calling thread.
void PostQuitMessage(int exitCode);
// Delivers everything the queue holds (thread messages and ticks without a
// procedure are dropped; no generated message is asked for), stopping before the
// quit message, which stays queued for the thread's main loop. False when it stopped at the quit message (an
// event loop that embeds the queue should then end).
bool ProcessMessages();
// The breath: delivers the pending tick of this one timer of the calling thread,
// when it is due, and nothing else, not even messages other threads are waiting to
// send. For a thread busy outside its loop. True when a tick was delivered.
bool DispatchTimerTick(HWND hwnd, std::uintptr_t idEvent);

// Waits until one of the descriptors is readable or the calling thread's queue holds
// something to deliver, without taking anything out. WAIT_OBJECT_0 + i for the first
// readable descriptor i, WAIT_OBJECT_0 + count for the queue, WAIT_TIMEOUT, or
// WAIT_FAILED (with the error of poll). INFINITE waits without limit.
std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, const int* descriptors,
                                        std::uint32_t milliseconds);

// --- Timers ---

// Arms a timer of `hwnd` (from any thread) or, with a null window, of the calling
// thread. Intervals below USER_TIMER_MINIMUM are raised to it. A window timer keeps
// its id and replaces a timer of the same id (the new interval counts from now, a
// pending tick is dropped); a thread timer gets a new id unless `idEvent` names one
// of the thread's timers. Returns the id (1 for window timer id 0), 0 with error
// 1400 for an invalid window.
std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t idEvent, std::uint32_t elapse, TimerProc proc = {});
// Stops the timer; no tick of it is delivered afterwards, not even one already taken
// out. False with error 87 when there is no such timer, 1400 for an invalid window.
bool KillTimer(HWND hwnd, std::uintptr_t idEvent);

// --- Embedding in another event loop (the calling thread's queue) ---

// A descriptor that is readable while the queue holds something to deliver or one
// of its timers is due; for what the calling thread queued itself, from this call on.
// It belongs to the queue: never read, write or close it.
int GetMessageQueueDescriptor();
// The deadline of the nearest timer (in the past while a tick is pending), none
// without timers.
std::optional<std::chrono::steady_clock::time_point> GetNextTimerDeadline();

} // namespace platform
