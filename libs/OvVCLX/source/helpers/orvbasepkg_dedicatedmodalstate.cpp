#include "orvbasepkg_dedicatedmodalstate.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>

#include <platform/thread.h>
#include <platform/vcl/vcl_messages.h>
#include <platform/winuser.h>

namespace orvBasePkg {

namespace {

constexpr const char* kUnit = "orvbasepkg_dedicatedmodalstate";

// The keyboard messages WM_KEYDOWN to WM_KEYLAST, and their control-notification forms.
constexpr UINT kKeyFirst = platform::WM_KEYDOWN;
constexpr UINT kKeyLast = 0x0108;
constexpr UINT kNotifyKeyFirst = Vcl::CN_BASE + kKeyFirst;
constexpr UINT kNotifyKeyLast = Vcl::CN_BASE + kKeyLast;

} // namespace

// A TObject as well, so that the hooks are the class library's method pointers; the
// TObject comes first, at the object's own address, as those pointers assume.
class DedicatedModalStateImpl : public Vcl::TObject,
                                public Holdwell::UnknownImplBase,
                                public IDedicatedModalState
{
public:
    DedicatedModalStateImpl() = default;

    void Enter(Vcl::TForm* pModalForm, Vcl::TForm* pParentForm) override;
    void Leave() override;

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IDedicatedModalState>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

protected:
    // The hooks must not outlive the state: the last release leaves first.
    ~DedicatedModalStateImpl() override { Leave(); }

private:
    void ModalWindowProc_(Vcl::TMessage& message);
    void ModalShortCut_(Vcl::TWMKey& message, bool& handled);
    void ParentClose_(Vcl::TObject* sender, Vcl::TCloseAction& action);

    Vcl::TForm* m_pModalForm = nullptr;
    Vcl::TWndMethod m_OldModalWindowProc;
    Vcl::TShortCutEvent m_OldModalShortCut;
    Vcl::TForm* m_pParentForm = nullptr;
    Vcl::TColor m_OldParentColor = Vcl::clNone;
    Vcl::TCloseEvent m_OldParentClose;
};

void DedicatedModalStateImpl::Enter(Vcl::TForm* pModalForm, Vcl::TForm* pParentForm)
{
    if (!pModalForm)
        Faulter::ThrowAssertException("pModalForm != NULL", kUnit, __LINE__);
    if (!pParentForm)
        Faulter::ThrowAssertException("pParentForm != NULL", kUnit, __LINE__);
    m_pModalForm = pModalForm;
    m_OldModalWindowProc = pModalForm->WindowProc();
    pModalForm->SetWindowProc({this, &DedicatedModalStateImpl::ModalWindowProc_});
    m_OldModalShortCut = pModalForm->OnShortCut;
    pModalForm->OnShortCut = {this, &DedicatedModalStateImpl::ModalShortCut_};
    m_pParentForm = pParentForm;
    m_OldParentColor = pParentForm->Color();
    pParentForm->SetColor(Vcl::clBtnShadow);
    m_OldParentClose = pParentForm->OnClose;
    pParentForm->OnClose = {this, &DedicatedModalStateImpl::ParentClose_};
    pModalForm->SetFormStyle(Vcl::fsStayOnTop);
}

void DedicatedModalStateImpl::Leave()
{
    if (m_pModalForm) {
        m_pModalForm->SetWindowProc(m_OldModalWindowProc);
        m_pModalForm->OnShortCut = m_OldModalShortCut;
        m_pModalForm = nullptr;
        m_OldModalWindowProc = nullptr;
        m_OldModalShortCut = nullptr;
    }
    if (m_pParentForm) {
        Vcl::TForm* parent = m_pParentForm;
        m_pParentForm = nullptr;
        parent->OnClose = m_OldParentClose;
        m_OldParentClose = nullptr;
        if (!parent->ComponentState().Contains(Vcl::csDestroying)) {
            parent->SetColor(m_OldParentColor);
            platform::EnableWindow(parent->Handle(), 1);
            parent->BringToFront();
            // A parent that is hidden meanwhile cannot take the focus, and raising here
            // would leave from inside its OnClose.
            if (parent->CanFocus())
                parent->SetFocus();
        }
    }
}

// ShowModal disables every other window and then activates the modal form: here the
// others come back, all but the parent.
void DedicatedModalStateImpl::ModalWindowProc_(Vcl::TMessage& message)
{
    if (!m_pModalForm)
        Faulter::ThrowAssertException("m_pModalForm != NULL", kUnit, __LINE__);
    if (message.Msg == Vcl::CM_ACTIVATE && m_pParentForm) {
        const platform::HWND parent = m_pParentForm->Handle();
        platform::EnumThreadWindows(
            platform::GetCurrentThreadId(),
            [](platform::HWND window, platform::LPARAM lParam) -> platform::BOOL {
                if (window != reinterpret_cast<platform::HWND>(lParam) && platform::IsWindowVisible(window) &&
                    !platform::IsWindowEnabled(window))
                    platform::EnableWindow(window, 1);
                return 1;
            },
            platform::LPARAM(parent));
        platform::EnableWindow(parent, 0);
    }
    if (m_OldModalWindowProc)
        m_OldModalWindowProc(message);
}

// A key nobody took as a short-cut goes to the modal form itself as its notification.
void DedicatedModalStateImpl::ModalShortCut_(Vcl::TWMKey& message, bool& handled)
{
    if (m_OldModalShortCut)
        m_OldModalShortCut(message, handled);
    if (handled || !m_pModalForm)
        return;
    const UINT msg = message.Msg();
    platform::LRESULT answer = 0;
    if (msg >= kKeyFirst && msg <= kKeyLast)
        answer = m_pModalForm->Perform(Vcl::CN_BASE + msg, message.CharCode(), message.Message().LParam);
    else if (msg >= kNotifyKeyFirst && msg <= kNotifyKeyLast)
        answer = m_pModalForm->Perform(Vcl::CM_CHILDKEY, message.CharCode(), platform::LPARAM(m_pModalForm));
    else
        return;
    if (answer != 0) {
        handled = true;
        message.SetResult(1);
    }
}

void DedicatedModalStateImpl::ParentClose_(Vcl::TObject* sender, Vcl::TCloseAction& action)
{
    if (m_OldParentClose)
        m_OldParentClose(sender, action);
    if (m_pModalForm)
        m_pModalForm->SetModalResult(Vcl::mrCancel);
    Leave();
}

Holdwell::CoPtr<IDedicatedModalState> Create_DedicatedModalState()
{
    return Holdwell::CoPtr<IDedicatedModalState>(new Holdwell::UnknownImplT<DedicatedModalStateImpl>);
}

} // namespace orvBasePkg
