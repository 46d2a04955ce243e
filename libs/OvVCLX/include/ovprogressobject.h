// OvProgressObject: the progress report of a long operation on the user-interface
// thread. It owns a small stay-on-top window (caption, message line, percentage bar,
// an optional "Cancel" button and, once errors are reported, an error list with a
// "Close" button) and offers two faces: its own operations and vosk::IProgress for
// code that knows only the interface.
//
// Every progress update pumps the thread's message queue with a plain
// PeekMessageW/TranslateMessage/DispatchMessageW loop, so the window repaints, timers
// run and the "Cancel" button works while the operation keeps control. That loop is
// not Application->ProcessMessages: the class library's key pre-translation does not
// run in it, so Esc reaches the form and the button as a plain WM_KEYDOWN. Handlers of
// other windows therefore run re-entrantly inside SetProgressUnits and everything
// that calls it.
//
// Lifetime. The object is counted when handed out as an interface (CreateProgress)
// and may also live as a local object or a base class. Its form may go while the
// object lives (the user closed it in error mode, or its owner was destroyed): the
// object hears it through the class library's free notification and from then on
// the operations that need the form do nothing and the getters answer 0. At its end,
// a form that shows errors stays open (with the indexing note) until the user clicks
// "Close"; otherwise the form is closed and freed at once.
//
// Interrupting. The object only ever sets its interrupted flag, from false to true,
// and only with AutoInterrupt (the user answers Yes to the break question); without
// it the listeners are asked, then OnInterrupt, and the flag stays as it was.
//
// Threads: the user-interface thread only.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_DPtr.h>
#include <Textura_String.h>
#include <vosk_Progress.h>

#include <platform/vcl/vcl_component.h>

#include <cstdint>

namespace orvBasePkg {

class OvProgressObject;

namespace Private {
class TfrmProgress;
} // namespace Private

namespace OvProgressObject_Impl {
struct Impl;
class FormLink;
void Delete_Impl(const Impl* pImpl);
} // namespace OvProgressObject_Impl

using TOvProgressInterruptEvent = Vcl::TEvent<void(OvProgressObject& Sender)>;
using TOvProgressErrorListEvent =
    Vcl::TEvent<void(OvProgressObject& Sender, const Textura::StringT<char16_t>& Document,
                     const Textura::StringT<char16_t>& Detail)>;

class OvProgressObject : public Holdwell::UnknownImplBase
{
public:
    // Creates the form for `owner` and shows it with `caption` (empty: the default).
    OvProgressObject(const Textura::StringT<char16_t>& caption, Vcl::TComponent* owner);
    // Creates the form; shows it with the default caption when `show`.
    explicit OvProgressObject(Vcl::TComponent* owner, bool show = true);
    ~OvProgressObject() override;
    OvProgressObject(const OvProgressObject&) = delete;
    OvProgressObject& operator=(const OvProgressObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    void Destroy_() override { delete this; }
    // vosk::IProgress answers the implementation (a reference added); anything else
    // E_NOINTERFACE with a null *out.
    HRESULT QueryInterface_(REFIID iid, void** out) override;

    // An empty caption shows "Please wait...".
    void ShowProgress(const Textura::StringT<char16_t>& caption);
    void HideProgress();
    void SetCaption(const Textura::StringT<char16_t>& caption);
    void SetMessage(const Textura::StringT<char16_t>& message);
    // The units count becomes `count` and the units done 0; the bar keeps its place
    // until the next update.
    void SetUnitsCount(std::int64_t count);
    // `count` >= 0 (the assertion "nCount >= 0"); limited to the units count, the bar
    // following; then the message queue is pumped.
    void SetProgressUnits(std::int64_t count);
    void IncreaseProgress(std::int64_t delta);
    // count x percent x 0.01 in floating point, truncated toward zero (a negative
    // count taken as 0).
    void SetProgressPercent(int percent);
    std::int64_t GetProgressUnits() const;
    // -1 before a count was set; 0 without a form.
    std::int64_t GetUnitsCount() const;
    // Error mode: the form turns sizeable, the error pane and "Close" show, and a row
    // (message; document when not empty; detail when not empty) is appended.
    void ShowError(const Textura::StringT<char16_t>& document, const Textura::StringT<char16_t>& detail,
                   const Textura::StringT<char16_t>& message);

    bool AutoInterrupt() const noexcept { return m_bAutoInterrupt; }
    void _SetAutoInterrupt(bool value);
    const TOvProgressInterruptEvent& OnInterrupt() const noexcept { return m_OnInterrupt; }
    void _SetOnInterrupt(TOvProgressInterruptEvent value);
    const TOvProgressErrorListEvent& OnErrorListDblClick() const noexcept { return m_OnErrorListDblClick; }
    void _SetOnErrorListDblClick(TOvProgressErrorListEvent value);

    // Offers "Cancel" when AutoInterrupt is set, an OnInterrupt handler is assigned or
    // a listener is registered.
    void AccomodateInterruptButton();

    IUnknown* GetUnknown_() { return Holdwell::UnknownImplBase::GetUnknown_(); }
    vosk::IProgress* GetProgress_();
    // The form, null once it went; for tests and derived controllers.
    Private::TfrmProgress* Form_() const noexcept { return m_pForm; }

    void Form_OnInterrupt(Vcl::TObject* sender);
    void Form_OnErrorListClick(Vcl::TObject* sender, const Textura::StringT<char16_t>& document,
                               const Textura::StringT<char16_t>& detail);

protected:
    void CreateProgressForm(Vcl::TComponent* owner);
    // Derived controllers may reset it.
    void SetInterrupted_(bool value) noexcept { m_bInterrupted = value; }

private:
    friend struct OvProgressObject_Impl::Impl;
    friend class OvProgressObject_Impl::FormLink;

    // Called by the notifier when the form goes.
    void FormFreed_() noexcept { m_pForm = nullptr; }
    // Removes and dispatches every waiting message of the thread.
    static void PumpMessages_();

    Holdwell::DPtr<OvProgressObject_Impl::Impl,
                   Holdwell::DeleteFunc<OvProgressObject_Impl::Impl, &OvProgressObject_Impl::Delete_Impl>>
        m_pImpl;
    TOvProgressInterruptEvent m_OnInterrupt;
    TOvProgressErrorListEvent m_OnErrorListDblClick;
    Private::TfrmProgress* m_pForm = nullptr;
    bool m_bInterruptButton = false;
    bool m_bInterrupted = false;
    bool m_bAutoInterrupt = false;
};

// A shown progress owned by the application's main form (centred on it; without a
// main form on the work area, owned by Application), with AutoInterrupt set and the
// range (0, count, 0) or (min, max, position).
Holdwell::CoPtr<vosk::IProgress> CreateProgress(const Textura::StringT<char16_t>& caption, int count);
Holdwell::CoPtr<vosk::IProgress> CreateProgress(const Textura::StringT<char16_t>& caption, int minPosition,
                                                int maxPosition, int position);

} // namespace orvBasePkg
