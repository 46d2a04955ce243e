#include "ovprogressobject.h"

#include "base/ovvclx_strings.h"
#include "dialogs/ovvclx_formprogress.h"

#include <Faulter_Errors.h>
#include <vosk_HashTables.h>

#include <platform/gdi.h>
#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_stdregister.h>
#include <platform/winuser.h>

#include <vector>

namespace orvBasePkg {

using namespace Vcl;
using Private::TfrmProgress;

namespace OvProgressObject_Impl {

// The object's ear on its form: it hears the form's free (the user closed it in
// error mode, or its owner went) and passes the form's two events on. The object
// itself is no component, so it cannot be the partner of either.
class FormLink : public TComponent
{
public:
    FormLink(OvProgressObject& object) : TComponent(nullptr), m_Object(object) {}

    void Interrupt(TObject* Sender) { m_Object.Form_OnInterrupt(Sender); }
    void ErrorListDblClick(TObject* Sender, const AnsiString& Document, const AnsiString& Detail)
    {
        m_Object.Form_OnErrorListClick(Sender, Textura::StringT<char16_t>(Document),
                                       Textura::StringT<char16_t>(Detail));
    }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    OvProgressObject& m_Object;
};

// The vosk::IProgress face, part of the object's identity.
struct Impl : public vosk::IProgress
{
    virtual ~Impl() = default;
    explicit Impl(OvProgressObject& object) : m_Object(object), m_pLink(CreateOwned<FormLink>(object)) {}

    HRESULT QueryInterface(REFIID iid, void** out) override { return m_Object.QueryInterface(iid, out); }
    std::uint32_t AddRef() override { return m_Object.AddRef(); }
    std::uint32_t Release() override { return m_Object.Release(); }

    void AddProgressEvents(Holdwell::CoPtr<vosk::IProgressEvents> events) override
    {
        if (events)
            m_Listeners.Add(events.Get());
        m_Object.AccomodateInterruptButton();
    }
    bool IsInterrupted() override { return m_Object.m_bInterrupted; }
    int GetMaxPosition() override { return m_nMax; }
    int GetMinPosition() override { return m_nMin; }
    int GetPosition() override { return static_cast<int>(m_Object.GetProgressUnits()) + m_nMin; }
    void SetRange(int minPosition, int maxPosition, int position) override
    {
        m_nMin = minPosition;
        m_nMax = maxPosition;
        m_Object.SetUnitsCount(static_cast<std::int64_t>(maxPosition) - minPosition);
        m_Object.SetProgressUnits(static_cast<std::int64_t>(position) - minPosition);
    }
    void RemoveProgressEvents(Holdwell::CoPtr<vosk::IProgressEvents> events) override
    {
        if (events)
            m_Listeners.Remove(events.Get());
        m_Object.AccomodateInterruptButton();
    }
    void SetMessage(Textura::StringT<char16_t> message) override { m_Object.SetMessage(message); }
    void SetPosition(int& position) override
    {
        if (position < m_nMin)
            position = m_nMin;
        else if (position > m_nMax)
            position = m_nMax;
        m_Object.SetProgressUnits(static_cast<std::int64_t>(position) - m_nMin);
    }

    OvProgressObject& m_Object;
    int m_nMin = 0;
    int m_nMax = 100;
    // No references: a listener removes itself before it goes.
    vosk::HashTableT<vosk::IProgressEvents*> m_Listeners;
    TOwnedPtr<FormLink> m_pLink;
};

void Delete_Impl(const Impl* pImpl)
{
    delete pImpl;
}

void FormLink::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_Object.Form_())
        m_Object.FormFreed_();
}

} // namespace OvProgressObject_Impl

namespace {

AnsiString Narrow(const Textura::StringT<char16_t>& text)
{
    return AnsiString(text);
}

} // namespace

OvProgressObject::OvProgressObject(const Textura::StringT<char16_t>& caption, TComponent* owner)
    : m_pImpl(new OvProgressObject_Impl::Impl(*this))
{
    CreateProgressForm(owner);
    ShowProgress(caption);
}

OvProgressObject::OvProgressObject(TComponent* owner, bool show)
    : m_pImpl(new OvProgressObject_Impl::Impl(*this))
{
    CreateProgressForm(owner);
    if (show)
        ShowProgress(Textura::StringT<char16_t>());
}

OvProgressObject::~OvProgressObject()
{
    TfrmProgress* form = m_pForm;
    if (!form)
        return;
    m_pForm = nullptr;
    form->RemoveFreeNotification(m_pImpl->m_pLink.get());
    if (form->ErrorsShown()) {
        // Only "Close" ends the form now; it frees itself then.
        form->lblProgressNotes->SetCaption(Narrow(Private::LoadLibraryString(Private::IDS_INDEX_ERROR_MSG)));
        form->ShowInterruptButton(false);
        form->OnInterrupt = nullptr;
        form->OnErrorListDblClick = nullptr;
    } else {
        form->OnInterrupt = nullptr;
        form->OnErrorListDblClick = nullptr;
        form->SetMayClose(true);
        form->Close();
    }
}

HRESULT OvProgressObject::QueryInterface(REFIID iid, void** out)
{
    return Holdwell::UnknownImplBase::QueryInterface(iid, out);
}

std::uint32_t OvProgressObject::AddRef()
{
    return Holdwell::UnknownImplBase::AddRef();
}

std::uint32_t OvProgressObject::Release()
{
    return Holdwell::UnknownImplBase::Release();
}

HRESULT OvProgressObject::QueryInterface_(REFIID iid, void** out)
{
    if (Holdwell::AnswerInterface<vosk::IProgress>(iid, m_pImpl.Get(), out))
        return S_OK;
    *out = nullptr;
    return E_NOINTERFACE;
}

vosk::IProgress* OvProgressObject::GetProgress_()
{
    return m_pImpl.Get();
}

void OvProgressObject::CreateProgressForm(TComponent* owner)
{
    RegisterStdControls(); // the form file's classes (again is quiet)
    // A form of no owner would be nobody's once the object left it open in error
    // mode: the application takes it then.
    TfrmProgress* form = Create<TfrmProgress>(owner ? owner : static_cast<TComponent*>(Application));
    if (auto* control = dynamic_cast<TControl*>(owner)) {
        form->SetLeft((control->Width() - form->Width()) / 2 + control->Left());
        form->SetTop((control->Height() - form->Height()) / 2 + control->Top());
    } else {
        platform::RECT area{};
        platform::SystemParametersInfoW(platform::SPI_GETWORKAREA, 0, &area, 0);
        form->SetLeft((area.right - form->Width()) / 2);
        form->SetTop((area.bottom - form->Height()) / 2);
    }
    OvProgressObject_Impl::FormLink* link = m_pImpl->m_pLink.get();
    form->FreeNotification(link);
    form->OnInterrupt = TNotifyEvent(link, &OvProgressObject_Impl::FormLink::Interrupt);
    form->OnErrorListDblClick =
        Private::TProgressErrorListEvent(link, &OvProgressObject_Impl::FormLink::ErrorListDblClick);
    form->ShowInterruptButton(m_bInterruptButton);
    m_pForm = form;
}

void OvProgressObject::ShowProgress(const Textura::StringT<char16_t>& caption)
{
    if (!m_pForm)
        return;
    m_pForm->SetCaption(
        Narrow(caption.IsEmpty() ? Private::LoadLibraryString(Private::IDS_PROGRESSBAR_CAPTION) : caption));
    m_pForm->Show();
}

void OvProgressObject::HideProgress()
{
    if (m_pForm)
        m_pForm->Hide();
}

void OvProgressObject::SetCaption(const Textura::StringT<char16_t>& caption)
{
    if (m_pForm)
        m_pForm->SetCaption(Narrow(caption));
}

void OvProgressObject::SetMessage(const Textura::StringT<char16_t>& message)
{
    if (!m_pForm)
        return;
    m_pForm->SetMessage(Narrow(message));
    m_pForm->Repaint();
}

void OvProgressObject::SetUnitsCount(std::int64_t count)
{
    if (!m_pForm)
        return;
    m_pForm->SetUnitsCount(count);
    m_pForm->Repaint();
}

void OvProgressObject::SetProgressUnits(std::int64_t count)
{
    if (count < 0)
        Faulter::ThrowAssertException("nCount >= 0", "ovprogressobject", __LINE__);
    if (m_pForm)
        m_pForm->SetProgressUnits(count);
    PumpMessages_();
}

void OvProgressObject::IncreaseProgress(std::int64_t delta)
{
    SetProgressUnits(GetProgressUnits() + delta);
}

void OvProgressObject::SetProgressPercent(int percent)
{
    const std::int64_t count = GetUnitsCount() < 0 ? 0 : GetUnitsCount();
    // Left to right as written: (count x percent) x 0.01; 100 x 29 x 0.01 is 29, where
    // 100 x (29 x 0.01) would give 28.
    SetProgressUnits(static_cast<std::int64_t>(static_cast<double>(count) * percent * 0.01));
}

std::int64_t OvProgressObject::GetProgressUnits() const
{
    return m_pForm ? m_pForm->UnitsDone() : 0;
}

std::int64_t OvProgressObject::GetUnitsCount() const
{
    return m_pForm ? m_pForm->UnitsCount() : 0;
}

void OvProgressObject::ShowError(const Textura::StringT<char16_t>& document,
                                 const Textura::StringT<char16_t>& detail,
                                 const Textura::StringT<char16_t>& message)
{
    if (!m_pForm)
        return;
    m_pForm->AddError(Narrow(document), Narrow(detail), Narrow(message));
    m_pForm->Repaint();
    m_pForm->lvwErrors->Repaint();
}

void OvProgressObject::_SetAutoInterrupt(bool value)
{
    m_bAutoInterrupt = value;
    AccomodateInterruptButton();
}

void OvProgressObject::_SetOnInterrupt(TOvProgressInterruptEvent value)
{
    m_OnInterrupt = value;
    AccomodateInterruptButton();
}

void OvProgressObject::_SetOnErrorListDblClick(TOvProgressErrorListEvent value)
{
    m_OnErrorListDblClick = value;
}

void OvProgressObject::AccomodateInterruptButton()
{
    m_bInterruptButton =
        m_bAutoInterrupt || static_cast<bool>(m_OnInterrupt) || !m_pImpl->m_Listeners.IsEmpty();
    if (m_pForm)
        m_pForm->ShowInterruptButton(m_bInterruptButton);
}

void OvProgressObject::Form_OnInterrupt(TObject*)
{
    if (m_bInterrupted)
        return;
    if (m_bAutoInterrupt) {
        const AnsiString text = Narrow(Private::LoadLibraryString(Private::IDS_WANT_TO_BREAK));
        const AnsiString caption = Narrow(Private::LoadLibraryString(Private::IDS_MSGBOX_CAPTION_ATTENTION));
        if (Application->MessageBox(text.c_str(), caption.c_str(),
                                    platform::MB_YESNO | platform::MB_ICONEXCLAMATION) == platform::IDYES)
            m_bInterrupted = true;
        return;
    }
    bool interrupt = false;
    // A listener may remove itself while asked: walk a copy.
    std::vector<vosk::IProgressEvents*> listeners;
    for (auto it = m_pImpl->m_Listeners.GetFirst(); !it.AtEnd(); it.Next())
        listeners.push_back(it.At());
    for (vosk::IProgressEvents* listener : listeners) {
        if (!m_pImpl->m_Listeners.Contains(listener))
            continue;
        listener->QueryInterrupt(interrupt);
        if (interrupt)
            break;
    }
    if (interrupt) {
        m_bInterrupted = true;
        return;
    }
    if (m_OnInterrupt)
        m_OnInterrupt(*this);
}

void OvProgressObject::Form_OnErrorListClick(TObject*, const Textura::StringT<char16_t>& document,
                                             const Textura::StringT<char16_t>& detail)
{
    if (m_pForm && m_OnErrorListDblClick)
        m_OnErrorListDblClick(*this, document, detail);
}

void OvProgressObject::PumpMessages_()
{
    platform::MSG msg;
    while (platform::PeekMessageW(&msg, nullptr, 0, 0, platform::PM_REMOVE)) {
        platform::TranslateMessage(&msg);
        platform::DispatchMessageW(&msg);
    }
}

Holdwell::CoPtr<vosk::IProgress> CreateProgress(const Textura::StringT<char16_t>& caption, int count)
{
    return CreateProgress(caption, 0, count, 0);
}

Holdwell::CoPtr<vosk::IProgress> CreateProgress(const Textura::StringT<char16_t>& caption, int minPosition,
                                                int maxPosition, int position)
{
    TComponent* owner = Application->MainForm();
    if (!owner)
        owner = Application;
    auto* object = new OvProgressObject(caption, owner);
    // The creator's reference goes to the answer.
    Holdwell::CoPtr<vosk::IProgress> progress(object->GetProgress_(), false);
    object->_SetAutoInterrupt(true);
    progress->SetRange(minPosition, maxPosition, position);
    return progress;
}

} // namespace orvBasePkg
