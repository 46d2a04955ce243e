/*
 * Creates message boxes and remembers, by id, which of them the user no longer wants to see. The
 * form is wrapped in a counted IMessageBox, so releasing the last reference frees it. The
 * unobtrusive variants read a registry value before showing the box and write it back afterwards;
 * deleting the common key brings all of them back.
 */
#include "ovvclx_globalfunctions.h"

#include "base/ovvclx_strings.h"
#include "dialogs/ovvclx_messagebox.h"

#include <Faulter_Errors.h>
#include <Hivemark_RegKey.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_DPtr.h>

#include <platform/keyboard.h>
#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_exceptions.h>
#include <platform/vcl/vcl_stdregister.h>

namespace orvBasePkg {

using W = Textura::StringT<char16_t>;

namespace Private {

// The class library's objects end through Free, which also takes the form out of its
// owner's list.
struct FreeFormTraits
{
    static void Delete(TfrmMessageBox* form) { form->Free(); }
};

// Owns its form: the last release deletes both.
class VCLXMessageBox : public Holdwell::UnknownImplBase, public IMessageBox
{
public:
    explicit VCLXMessageBox(TfrmMessageBox* form) : m_pForm(form) {}
    ~VCLXMessageBox() override = default;

    HRESULT QueryInterface_(REFIID iid, void** out) override
    {
        if (Holdwell::AnswerInterface<IMessageBox>(iid, this, out))
            return S_OK;
        *out = nullptr;
        return E_NOINTERFACE;
    }

    int ShowModal() override
    {
        // Comes last before showing, since it measures the text and makes room for the check box
        // only if that is already visible.
        m_pForm->LayoutForm();
        const int result = m_pForm->ShowModal();
        switch (result) {
        case 1:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            return result;
        // Passes the listed button results through and turns any other, such as 0 or 8, into 2,
        // the cancel result.
        default:
            return 2;
        }
    }
    void ShowDontShowAgainBox(const W& caption) override { m_pForm->ShowDontShowAgainBox(caption); }
    void SetDontShowAgain(bool ticked) override { m_pForm->cbDontShowAgain->SetChecked(ticked); }
    bool GetDontShowAgain() override { return m_pForm->cbDontShowAgain->Checked(); }

private:
    Holdwell::DPtr<TfrmMessageBox, FreeFormTraits> m_pForm;
};

} // namespace Private

namespace {

const W kUnobtrusiveKey = u"UnobtrusiveMessageBoxes";
constexpr platform::REGSAM kReadAccess = 0x20019;      // KEY_READ
constexpr platform::REGSAM kReadWriteAccess = 0x2001F; // KEY_READ | KEY_WRITE

} // namespace

Holdwell::CoPtr<IMessageBox> CreateMessageBox(const W& text, const W& caption, int flags)
{
    Vcl::RegisterStdControls(); // the form file's classes (again is quiet)
    Vcl::TCustomForm* owner = Vcl::Application->MainForm();
    Private::TfrmMessageBox* form = owner ? Vcl::Create<Private::TfrmMessageBox>(owner)
                                          : Vcl::CreateOwned<Private::TfrmMessageBox>(nullptr).release();
    // The box takes the form over before Setup runs, so that an exception there still frees it.
    Holdwell::CoPtr<IMessageBox> box(new Holdwell::UnknownImplT<Private::VCLXMessageBox>(form));
    form->Setup(text, caption, flags);
    return box;
}

int MessageBoxExA(const W& text, const W& caption, int flags)
{
    // The temporary pointer lives to the end of the statement and so keeps the form alive while it
    // is shown.
    return CreateMessageBox(text, caption, flags)->ShowModal();
}

int UnobtrusiveMessageBoxEx(Holdwell::RefPtrC<Hivemark::RegProfiler> profiler, int id, const W& text,
                            const W& caption, int flags, bool force, bool& show)
{
    // A negative state means the key is down: holding Shift shows even a suppressed box.
    if (platform::GetKeyState(platform::VK_SHIFT) < 0)
        force = true;
    // The caller's value is overwritten; without a profiler the box is always shown.
    show = true;
    W name;
    // The value's name is the id in decimal, so 1205 is kept under "1205" and two messages must
    // not share an id.
    name.FromInt(id, 10);
    if (!profiler.IsNull()) {
        Hivemark::RegKey key(true);
        profiler->CreateKey(key, kUnobtrusiveKey, kReadAccess);
        key.GetValue(name, show, true);
    }
    // 0 tells the caller that no box appeared, as ShowModal itself never returns it.
    if (!show && !force)
        return 0;
    Holdwell::CoPtr<IMessageBox> box = CreateMessageBox(text, caption, flags);
    box->ShowDontShowAgainBox(Private::LoadLibraryString(Private::IDS_DONT_SHOW_CAPTION));
    // A suppressed box that was forced open starts ticked, so that closing it unchanged keeps it
    // suppressed.
    box->SetDontShowAgain(!show);
    const int result = box->ShowModal();
    const bool ticked = box->GetDontShowAgain();
    if (!profiler.IsNull()) {
        Hivemark::RegKey key(true);
        profiler->CreateKey(key, kUnobtrusiveKey, kReadWriteAccess);
        // Stores whether to show the box, the reverse of the tick, whichever button closed it.
        key.SetValue(name, ticked ? 0u : 1u);
    }
    show = !ticked;
    return result;
}

void UnobtrusiveMessageBox(Holdwell::RefPtrC<Hivemark::RegProfiler> profiler, int id, const W& text,
                           bool force)
{
    bool show = true;
    // 0x30 gives the warning icon and a lone OK button; the result and the new show state are
    // dropped.
    UnobtrusiveMessageBoxEx(std::move(profiler), id, text,
                            Private::LoadLibraryString(Private::IDS_MSGBOX_CAPTION_WARNING), 0x30, force,
                            show);
}

void ResetAllUnobtrusiveMessageBoxes(Holdwell::RefPtrC<Hivemark::RegProfiler> profiler)
{
    // Here a missing profiler raises, while UnobtrusiveMessageBoxEx just goes without storage.
    if (profiler.IsNull())
        Faulter::ThrowAssertException("!pRegProfiler.IsEmpty()", "ovvclx_globalfunctions", __LINE__);
    profiler->DeleteKey(kUnobtrusiveKey);
}

void ShowException(Vcl::Exception* e)
{
    // 0x10 selects the error icon, again with OK alone.
    MessageBoxExA(W(e->Message()), Private::LoadLibraryString(Private::IDS_EXCEPTION_FMT), 0x10);
}

} // namespace orvBasePkg
