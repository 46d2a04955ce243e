#include "ovwincontrol.h"

#include "../base/ovcomponent_impl.h"
#include "../helpers/ovvclx_menuhelpers.h"

#include <Faulter_Errors.h>

#include <platform/vcl/vcl_classinfo.h>

namespace orvBasePkg {

namespace WinControl_Impl {

struct Impl final : public Private::ComponentImplT<TOvWinControl, true>
{
    using ComponentImplT::ComponentImplT;
};

void Delete_Impl(const Impl* pImpl)
{
    delete pImpl;
}

} // namespace WinControl_Impl

namespace {

constexpr ::DWORD kWsBorder = 0x00800000;
constexpr ::DWORD kWsExClientEdge = 0x00000200;

void Check(bool condition, const char* text)
{
    if (!condition)
        Faulter::ThrowAssertException(text, "ovwincontrol", __LINE__);
}

// Frees a built object and clears the field: Free leaves the owner's list, so the
// control never holds a freed one.
template <class T>
void FreeAndClear(T*& pField)
{
    T* old = pField;
    pField = nullptr;
    if (old)
        old->Free();
}

} // namespace

Vcl::TClass TOvWinControl::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {"TOvWinControl", &Vcl::TWinControl::ClassInfo};
    return &kClass;
}

Vcl::TClass TOvWinControl::ClassType() const
{
    return ClassInfo();
}

TOvWinControl::TOvWinControl(Vcl::TComponent* Owner) : Vcl::TWinControl(Owner)
{
    m_pImpl.Reset(new WinControl_Impl::Impl(this, GetUnknown_()));
}

TOvWinControl::~TOvWinControl() = default;

void TOvWinControl::Destroy()
{
    if (Vcl::TComponent* owner = Owner())
        owner->RemoveComponent(this);
    m_pImpl.Reset();
    Vcl::TWinControl::Destroy();
}

void TOvWinControl::AfterConstruction()
{
    Vcl::TWinControl::AfterConstruction();
    SetAutoSize(GetDefaultAutoSize());
    _SetBorderStyle(GetDefaultBorderStyle());
    SetCtl3D(true);
    SetColor(GetDefaultColor());
    SetDoubleBuffered(GetDefaultDoubleBuffered());
    SetHeight(GetDefaultHeight());
    SetParentColor(GetDefaultParentColor());
    SetParentFont(GetDefaultParentFont());
    SetParentShowHint(GetDefaultParentShowHint());
    SetWidth(GetDefaultWidth());
}

// ---- identity ----

HRESULT TOvWinControl::QueryInterface(REFIID iid, void** out)
{
    if (Private::IsClassLibraryId(iid))
        return Vcl::TWinControl::QueryInterface(iid, out);
    return QueryInterface_(iid, out);
}

HRESULT TOvWinControl::QueryInterface_(REFIID iid, void** out)
{
    return m_pImpl->QueryInterface_(iid, out);
}

IUnknown* TOvWinControl::GetUnknown_()
{
    return Private::GetUnknownOf_(this);
}

const IUnknown* TOvWinControl::GetUnknown_() const
{
    return const_cast<TOvWinControl*>(this)->GetUnknown_();
}

Holdwell::CoPtr<IUnknown> TOvWinControl::GetUnknown()
{
    return Holdwell::CoPtr<IUnknown>(GetUnknown_(), true);
}

Holdwell::CoPtrC<IUnknown> TOvWinControl::GetUnknown() const
{
    return Holdwell::CoPtrC<IUnknown>(GetUnknown_(), true);
}

Holdwell::CoPtr<IUnknown> TOvWinControl::SafeCast(TOvWinControl* pComp)
{
    return pComp ? pComp->GetUnknown() : Holdwell::CoPtr<IUnknown>();
}

Holdwell::CoPtrC<IUnknown> TOvWinControl::SafeCast(const TOvWinControl* pComp)
{
    return pComp ? pComp->GetUnknown() : Holdwell::CoPtrC<IUnknown>();
}

ILoadSequensorPtr TOvWinControl::Sequensor_() const
{
    return ILoadSequensorPtr(const_cast<TOvWinControl*>(this)->GetUnknown());
}

bool TOvWinControl::IsAwokeAfterLoad() const
{
    return Sequensor_()->IsAwokeAfterLoad();
}

bool TOvWinControl::IsCompletelyLoaded() const
{
    return Sequensor_()->IsCompletelyLoaded();
}

void TOvWinControl::AwakeAfterLoad()
{
    Sequensor_()->AwakeAfterLoad();
}

void TOvWinControl::ReadState(Vcl::TReader* reader)
{
    Sequensor_()->BeginLoad();
    Vcl::TWinControl::ReadState(reader);
}

void TOvWinControl::Loaded()
{
    Vcl::TWinControl::Loaded(); // clears csLoading, which the activation waits for
    Sequensor_()->AwakeAfterLoad();
}

// ---- base answers ----

bool TOvWinControl::CanPaste(const OvClipboardDataProxy*) const
{
    return false;
}
bool TOvWinControl::GetClipboardData(OvClipboardDataProxy*)
{
    return false;
}
bool TOvWinControl::GetEffectiveReadOnly() const
{
    return _GetReadOnly();
}
bool TOvWinControl::IsEditable() const
{
    return true;
}
bool TOvWinControl::Paste(OvClipboardDataProxy*)
{
    return false;
}
bool TOvWinControl::AllowClipboardOperations(const OvClipboardAcceptProxy*) const
{
    return false;
}
bool TOvWinControl::AllowDrop(const AcceptDropProxy*) const
{
    return false;
}
bool TOvWinControl::GetDropSourceInfo(DropProxy*) const
{
    return false;
}
bool TOvWinControl::_GetReadOnly() const
{
    return false;
}
int TOvWinControl::GetActionImageCount() const
{
    return 0;
}
bool TOvWinControl::GetDefaultAutoSize() const
{
    return false;
}
TFormBorderStyle TOvWinControl::GetDefaultBorderStyle() const
{
    return Vcl::bsNone;
}
Vcl::TColor TOvWinControl::GetDefaultColor() const
{
    return Vcl::clWindow;
}
bool TOvWinControl::GetDefaultDoubleBuffered() const
{
    return false;
}
int TOvWinControl::GetDefaultHeight() const
{
    return 50;
}
bool TOvWinControl::GetDefaultParentColor() const
{
    return false;
}
bool TOvWinControl::GetDefaultParentFont() const
{
    return true;
}
bool TOvWinControl::GetDefaultParentShowHint() const
{
    return true;
}
int TOvWinControl::GetDefaultWidth() const
{
    return 100;
}
void TOvWinControl::DoBeforePopup(TPopupMenu*) {}
void TOvWinControl::InitActions(TActionList*&) {}
void TOvWinControl::InitActionImages(TImageList*&) {}
void TOvWinControl::InitPopupMenuItems(TPopupMenu*&) {}

void TOvWinControl::DoChanged()
{
    if (OnChange && !ComponentState().Contains(Vcl::csDestroying))
        OnChange(this);
}

// ---- windows ----

bool TOvWinControl::ContainsWindow(platform::HWND wnd) const
{
    if (!wnd)
        return false;
    const platform::HWND own = const_cast<TOvWinControl*>(this)->Handle();
    for (platform::HWND w = platform::GetParent(wnd); w; w = platform::GetParent(w))
        if (w == own)
            return true;
    return false;
}

bool TOvWinControl::IsActive() const
{
    return IsActive_();
}

bool TOvWinControl::IsActive_() const
{
    if (!HandleAllocated())
        return false;
    const platform::HWND focus = platform::GetFocus();
    return focus && (focus == const_cast<TOvWinControl*>(this)->Handle() || ContainsWindow(focus));
}

Vcl::TShiftState TOvWinControl::GetShift() const
{
    Vcl::TShiftState shift;
    if (platform::GetKeyState(platform::VK_MENU) < 0)
        shift.Include(Vcl::ssAlt);
    if (platform::GetKeyState(platform::VK_SHIFT) < 0)
        shift.Include(Vcl::ssShift);
    if (platform::GetKeyState(platform::VK_CONTROL) < 0)
        shift.Include(Vcl::ssCtrl);
    return shift;
}

Vcl::TPoint TOvWinControl::getClientOrigin() const
{
    return const_cast<TOvWinControl*>(this)->ClientOrigin();
}

void TOvWinControl::CopyPropertiesFrom(TOvWinControl* pSource)
{
    Check(pSource != nullptr, "pSource != NULL");
    SetColor(pSource->Color());
    SetFont(pSource->Font());
    SetParentColor(pSource->ParentColor());
    SetParentFont(pSource->ParentFont());
    SetTabStop(pSource->TabStop());
    _SetBorderStyle(pSource->BorderStyle());
    _SetAutoSize(pSource->_GetAutoSize());
    BeforeShowPopupMenu = pSource->BeforeShowPopupMenu;
    OnAdjustSize = pSource->OnAdjustSize;
    OnChange = pSource->OnChange;
    OnGetAutoSize = pSource->OnGetAutoSize;
    OnInitActionImages = pSource->OnInitActionImages;
    OnInitActions = pSource->OnInitActions;
    OnInitPopupMenu = pSource->OnInitPopupMenu;
}

// ---- actions, images, popup ----

void TOvWinControl::CreateActionImages()
{
    FreeAndClear(m_pActionImages);
    InitActionImages(m_pActionImages);
    if (OnInitActionImages)
        OnInitActionImages(this, m_pActionImages);
}

void TOvWinControl::CreateActions()
{
    FreeAndClear(m_pActions);
    InitActions(m_pActions);
    if (OnInitActions)
        OnInitActions(this, m_pActions);
}

void TOvWinControl::CreatePopupMenu()
{
    FreeAndClear(m_pPopupMenu);
    InitPopupMenuItems(m_pPopupMenu);
    if (OnInitPopupMenu)
        OnInitPopupMenu(this, m_pPopupMenu);
    if (m_pPopupMenu)
        m_pPopupMenu->SetImages(m_pActionImages);
}

bool TOvWinControl::DoPopup(int x, int y)
{
    if (!m_pPopupMenu)
        return false;
    TPopupMenu* menu = m_pPopupMenu;
    DoBeforePopup(menu);
    if (BeforeShowPopupMenu)
        BeforeShowPopupMenu(this, menu);
    UpdateMenuItemActions(menu->Items());
    menu->Popup(x, y);
    return true;
}

void TOvWinControl::DoContextPopup(Vcl::TPoint mousePos, bool& handled)
{
    const Vcl::TPoint screen = ClientToScreen(mousePos);
    handled = DoPopup(screen.x, screen.y);
}

void TOvWinControl::CreateWnd()
{
    Vcl::TWinControl::CreateWnd();
    if (IsAwokeAfterLoad()) {
        CreateActionImages();
        CreateActions();
        CreatePopupMenu();
    }
}

void TOvWinControl::DoAwakeAfterLoad()
{
    if (!HandleAllocated())
        return;
    CreateActionImages();
    CreateActions();
    CreatePopupMenu();
    AdjustSize();
}

void TOvWinControl::AdjustSize()
{
    if (OnAdjustSize)
        OnAdjustSize(this);
    else
        Vcl::TWinControl::AdjustSize();
}

void TOvWinControl::CreateParams(Vcl::TCreateParams& params)
{
    Vcl::TWinControl::CreateParams(params);
    if (m_BorderStyle != Vcl::bsSingle)
        return;
    // The class library's new-style controls are always on here: Ctl3D alone decides.
    if (Ctl3D()) {
        params.Style &= ~kWsBorder;
        params.ExStyle |= kWsExClientEdge;
    } else {
        params.Style |= kWsBorder;
        params.ExStyle &= ~kWsExClientEdge;
    }
}

// ---- accessors ----

void TOvWinControl::_SetBorderStyle(TFormBorderStyle value)
{
    if (value == m_BorderStyle)
        return;
    m_BorderStyle = value;
    RecreateWnd();
}

bool TOvWinControl::_GetAutoSize() const
{
    bool autoSize = AutoSize();
    if (OnGetAutoSize)
        OnGetAutoSize(const_cast<TOvWinControl*>(this), autoSize);
    return autoSize;
}

void TOvWinControl::_SetAutoSize(bool value)
{
    SetAutoSize(value);
}

bool TOvWinControl::_IsColorStored() const
{
    return Color() != GetDefaultColor();
}

bool TOvWinControl::_IsParentColorStored() const
{
    return ParentColor() != GetDefaultParentColor();
}

// ---- messages ----

void TOvWinControl::Dispatch(Vcl::TMessage& Message)
{
    switch (Message.Msg) {
    case MSG_ALLOWDROP:
        MSG_AllowDrop(Message);
        return;
    case MSG_GET_DROP_SOURCE_INFO:
        MSG_GetDropSourceInfo(Message);
        return;
    case MSG_ALLOW_CLIPBOARD_OPERATIONS:
        MSG_AllowClipboardOperations(Message);
        return;
    case MSG_GET_CLIPBOARD_DATA:
        MSG_GetClipboardData(Message);
        return;
    case MSG_ACCEPT_CLIPBOARD_PASTE:
        MSG_AcceptClipboardPaste(Message);
        return;
    case MSG_CLIPBOARD_PASTE:
        MSG_ClipboardPaste(Message);
        return;
    default:
        Vcl::TWinControl::Dispatch(Message);
    }
}

namespace {
template <class T>
T* ProxyOf(const Vcl::TMessage& Message)
{
    Check(Message.WParam != 0, "Message.WParam != NULL");
    return reinterpret_cast<T*>(Message.WParam);
}
void Answer(Vcl::TMessage& Message, bool answer)
{
    if (answer)
        Message.Result = 1;
}
} // namespace

void TOvWinControl::MSG_AllowDrop(Vcl::TMessage& Message)
{
    Check(Message.Msg == MSG_ALLOWDROP, "Message.Msg == MSG_ALLOWDROP");
    Answer(Message, AllowDrop(ProxyOf<AcceptDropProxy>(Message)));
}

void TOvWinControl::MSG_GetDropSourceInfo(Vcl::TMessage& Message)
{
    Check(Message.Msg == MSG_GET_DROP_SOURCE_INFO, "Message.Msg == MSG_GET_DROP_SOURCE_INFO");
    Answer(Message, GetDropSourceInfo(ProxyOf<DropProxy>(Message)));
}

void TOvWinControl::MSG_AllowClipboardOperations(Vcl::TMessage& Message)
{
    Answer(Message, AllowClipboardOperations(ProxyOf<OvClipboardAcceptProxy>(Message)));
}

void TOvWinControl::MSG_GetClipboardData(Vcl::TMessage& Message)
{
    Answer(Message, GetClipboardData(ProxyOf<OvClipboardDataProxy>(Message)));
}

void TOvWinControl::MSG_AcceptClipboardPaste(Vcl::TMessage& Message)
{
    Answer(Message, CanPaste(ProxyOf<OvClipboardDataProxy>(Message)));
}

void TOvWinControl::MSG_ClipboardPaste(Vcl::TMessage& Message)
{
    Answer(Message, Paste(ProxyOf<OvClipboardDataProxy>(Message)));
}

} // namespace orvBasePkg
