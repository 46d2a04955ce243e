/*
 * Implements the objects through which TOvEditBase shows its interfaces. Clipboard, line and
 * margin calls are forwarded to the native edit, selection and undo calls to the control's own
 * methods. The interface objects pass reference counting to the control, while the control alone
 * creates and deletes them. The separately counted listener takes the native edit's leave notice
 * and hands it through NotifyLeaveControl to the sinks bound to the control. The owner pointers in
 * these objects are plain, so the objects must not be used after the control has gone.
 */
#include "edits/oveditbase_impl.h"

#include <Holdwell_ComObj.h>
#include <vosk_HashTables.h>

#include <platform/clipboard.h>

#include <vector>

namespace orvBasePkg::OvEditBase_Impl {

namespace {

// The IUnknown part of the five interface objects: everything goes to the control.
template <class I>
struct AggregatedT : public I
{
    // The owner pointer adds no reference: the control owns this object, and a count held in
    // return would keep both alive.
    explicit AggregatedT(TOvEditBase* pOwner) : m_pOwner(pOwner), m_Unknown(pOwner->GetUnknown_()) {}
    virtual ~AggregatedT() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // Asking a helper for an interface is the same as asking the control, so a client can get
        // from the clipboard object to the undo object, as COM's identity rule requires.
        return m_Unknown.QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    // A count reaching zero does not delete the helper itself; that is left to the Delete_
    // functions below.
    std::uint32_t Release() override { return m_Unknown.Release(); }

    TOvEditBase* m_pOwner;
    Holdwell::AggregatedUnknown m_Unknown;
};

} // namespace

struct ClipboardServer final : AggregatedT<Knobwork::IClipboardServer>
{
    using AggregatedT::AggregatedT;
    Holdwell::CoPtr<Knobwork::IClipboardServer> Native() const
    {
        // Fetched anew for each call and not stored, so the helper holds no lasting reference to
        // the edit. Without an edit the call ends in Native_'s assertion.
        return m_pOwner->NativeInterface_<Knobwork::IClipboardServer>(__LINE__);
    }
    bool CanCopyToClipboard() override { return Native()->CanCopyToClipboard(); }
    bool CanCutToClipboard() override { return Native()->CanCutToClipboard(); }
    void CopyToClipboard() override { Native()->CopyToClipboard(); }
    void CutToClipboard() override { Native()->CutToClipboard(); }
};

struct ClipboardClient final : AggregatedT<Knobwork::IClipboardClient>
{
    using AggregatedT::AggregatedT;
    Holdwell::CoPtr<Knobwork::IClipboardClient> Native() const
    {
        return m_pOwner->NativeInterface_<Knobwork::IClipboardClient>(__LINE__);
    }
    // The native edit pastes text only; with none on the clipboard there is nothing
    // to paste, and the action says so.
    bool CanPasteFromClipboard() override
    {
        // A read-only control answers false before the edit or the clipboard is asked. With only a
        // picture on the clipboard, both format tests fail and Paste is disabled.
        return !m_pOwner->GetEffectiveReadOnly() && Native()->CanPasteFromClipboard() &&
               (platform::IsClipboardFormatAvailable(platform::CF_UNICODETEXT) ||
                platform::IsClipboardFormatAvailable(platform::CF_TEXT));
    }
    void PasteFromClipboard() override { Native()->PasteFromClipboard(); }
};

struct EditControl final : AggregatedT<Knobwork::IEditControl>
{
    using AggregatedT::AggregatedT;
    Holdwell::CoPtr<Knobwork::IEditControl> Native() const
    {
        return m_pOwner->NativeInterface_<Knobwork::IEditControl>(__LINE__);
    }
    // The set adds no reference: a listener unbinds before it ends.
    bool BindEvents(Knobwork::IEditControlEvents* sink, bool bind) override
    {
        // Bindings are kept in this object and not passed to the native edit, which knows only the
        // control's own listener.
        return bind ? m_Sinks.Add(sink) : m_Sinks.Remove(sink);
    }
    int GetCurrentLine() override { return Native()->GetCurrentLine(); }
    short GetLeftMargin() override { return Native()->GetLeftMargin(); }
    int GetLineCount() override { return Native()->GetLineCount(); }
    short GetRightMargin() override { return Native()->GetRightMargin(); }
    void SetLeftMargin(short margin) override { Native()->SetLeftMargin(margin); }
    void SetRightMargin(short margin) override { Native()->SetRightMargin(margin); }

    // Plain pointers, so a listener destroyed while still bound would leave NotifyLeaveControl a
    // dangling entry.
    vosk::HashTableT<Knobwork::IEditControlEvents*> m_Sinks;
};

struct EditControlEvents : Holdwell::UnknownImplBase, Knobwork::IEditControlEvents
{
    explicit EditControlEvents(TOvEditBase* pOwner) : m_pOwner(pOwner) {}

    // Called by the native edit; the notice is repeated to the sinks of the control's own edit
    // control object.
    void LeaveControl(int code) override { NotifyLeaveControl(m_pOwner->EditControlObject_(), code); }

    // The listener is reached through the pointer bound, never asked for.
    HRESULT QueryInterface_(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }

    TOvEditBase* m_pOwner;
};

struct TextSelection final : AggregatedT<Knobwork::ITextSelection>
{
    using AggregatedT::AggregatedT;
    bool CanSelect() override { return !m_pOwner->GetPlainText().IsEmpty(); }
    bool IsReadOnly() override { return m_pOwner->GetEffectiveReadOnly(); }
    // Uses the throwing accessor, not the control's GetSelLength, which would answer 0 without an
    // edit.
    int GetSelLength() override { return m_pOwner->_GetSelLength(); }
    int GetSelStart() override { return m_pOwner->_GetSelStart(); }
    Knobwork::StringW GetSelText() override { return m_pOwner->_GetSelText(); }
    void SetSelLength(int length) override { m_pOwner->_SetSelLength(length); }
    void SetSelStart(int start) override { m_pOwner->_SetSelStart(start); }
    void SetSelText(const Knobwork::StringW& text) override { m_pOwner->_SetSelText(text); }
    void Select(int start, int length) override { m_pOwner->Select(start, length); }
    void SelectAll() override { m_pOwner->SelectAll(); }
};

struct UndoControl final : AggregatedT<Knobwork::IUndoControl>
{
    using AggregatedT::AggregatedT;
    bool CanRedo() override { return m_pOwner->CanRedo(); }
    bool CanUndo() override { return m_pOwner->CanUndo(); }
    void EmptyUndoBuffer() override { m_pOwner->EmptyUndoBuffer(); }
    // Both names are blank because the control keeps no description of its undo step.
    Knobwork::StringW GetRedoName() override { return Knobwork::StringW(); }
    Knobwork::StringW GetUndoName() override { return Knobwork::StringW(); }
    void Redo() override { m_pOwner->Redo(); }
    void Undo() override { m_pOwner->Undo(); }
};

// The Create_, Delete_ and AsInterface functions exist because the helper classes are complete
// only here: other code sees bare declarations and can neither construct, correctly delete nor
// convert them.
ClipboardServer* Create_ClipboardServer(TOvEditBase* pOwner)
{
    return new ClipboardServer(pOwner);
}
ClipboardClient* Create_ClipboardClient(TOvEditBase* pOwner)
{
    return new ClipboardClient(pOwner);
}
EditControlEvents* Create_EditControlEvents(TOvEditBase* pOwner)
{
    // UnknownImplT supplies the counting, so this object ends by Release and not by a plain
    // delete.
    return new Holdwell::UnknownImplT<EditControlEvents>(pOwner);
}
EditControl* Create_EditControl(TOvEditBase* pOwner)
{
    return new EditControl(pOwner);
}
TextSelection* Create_TextSelection(TOvEditBase* pOwner)
{
    return new TextSelection(pOwner);
}
UndoControl* Create_UndoControl(TOvEditBase* pOwner)
{
    return new UndoControl(pOwner);
}

void Delete_ClipboardServer(const ClipboardServer* p)
{
    delete p;
}
void Delete_ClipboardClient(const ClipboardClient* p)
{
    delete p;
}
// The listener counts itself: the control's reference goes.
void Delete_EditControlEvents(const EditControlEvents* p)
{
    static_cast<Holdwell::UnknownImplBase*>(const_cast<EditControlEvents*>(p))->Release();
}
void Delete_EditControl(const EditControl* p)
{
    delete p;
}
void Delete_TextSelection(const TextSelection* p)
{
    delete p;
}
void Delete_UndoControl(const UndoControl* p)
{
    delete p;
}

Knobwork::IClipboardServer* AsInterface(ClipboardServer* p)
{
    return p;
}
Knobwork::IClipboardClient* AsInterface(ClipboardClient* p)
{
    return p;
}
// The interface is the listener's second base, so this conversion may change the address; a
// reinterpret_cast in its place could give a wrong pointer.
Knobwork::IEditControlEvents* AsInterface(EditControlEvents* p)
{
    return p;
}
Knobwork::IEditControl* AsInterface(EditControl* p)
{
    return p;
}
Knobwork::ITextSelection* AsInterface(TextSelection* p)
{
    return p;
}
Knobwork::IUndoControl* AsInterface(UndoControl* p)
{
    return p;
}

void NotifyLeaveControl(EditControl* p, int code)
{
    if (!p)
        return;
    // A copy: a listener may unbind itself (or another) from its call.
    std::vector<Knobwork::IEditControlEvents*> sinks;
    // The set must not be walked while listeners are called, since BindEvents may change it during
    // a call.
    for (auto it = p->m_Sinks.GetFirst(); !it.AtEnd(); it.Next())
        sinks.push_back(it.c_At());
    for (Knobwork::IEditControlEvents* sink : sinks) {
        // With A, B and C bound, A may unbind B from its call: B is still in the copy but fails
        // this test, so a listener that may be gone is not called, and C still is. One bound
        // during the round waits for the next notice.
        if (p->m_Sinks.Contains(sink))
            sink->LeaveControl(code);
    }
}

} // namespace orvBasePkg::OvEditBase_Impl
