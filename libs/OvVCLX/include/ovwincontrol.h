// TOvWinControl: the base of the packages' windowed controls. A class library
// windowed control with
//   - the identity, updatable part and after-load activation of TOvComponent (the same
//     implementation object), whose outermost EndUpdate also runs DoAfterChange2 last;
//   - defaults given by virtual getters and applied in AfterConstruction, so that the
//     most derived class's answers count;
//   - a border style of its own (bsNone or bsSingle; a change re-creates the window);
//   - an action list, action image list and popup menu of its own, built by the
//     Init... hooks and events once the control is both activated and has a window,
//     and rebuilt with every later window;
//   - its own context popup, a change event and an auto-size hook;
//   - answers to the clipboard and drag-and-drop messages 10028-10033 through virtual
//     operations derived controls override.
//
// Ownership: the three built objects belong to the control as components when the
// hooks make them with the control as owner, so they end with it; a rebuild frees the
// previous ones first.
//
// Main thread only.
#pragma once

#include "orvbasepkg_compload.h"
#include "ovvclx_clipboardhelpers.h"
#include "ovvclx_draganddrophelpers.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_DPtr.h>

#include <platform/vcl/vcl_actions.h>
#include <platform/vcl/vcl_controls.h>
#include <platform/vcl/vcl_imagelist.h>
#include <platform/vcl/vcl_menus.h>
#include <platform/vcl/vcl_scrolling.h>

namespace orvBasePkg {

using Vcl::TActionList;
using Vcl::TFormBorderStyle;
using Vcl::TImageList;
using Vcl::TPopupMenu;
using Vcl::TWinControl;

class TOvWinControl;

namespace Private {
template <class TOwner, bool kAfterChange2>
struct ComponentImplT;
} // namespace Private

namespace WinControl_Impl {
struct Impl;
void Delete_Impl(const Impl* pImpl);
} // namespace WinControl_Impl

using TPopupMenuEvent = Vcl::TEvent<void(Vcl::TObject* Sender, TPopupMenu* pMenu)>;
using TGetAutoSizeEvent = Vcl::TEvent<void(Vcl::TObject* Sender, bool& bAutoSize)>;
using TInitActionImagesEvent = Vcl::TEvent<void(Vcl::TObject* Sender, TImageList*& pImageList)>;
using TInitActionsEvent = Vcl::TEvent<void(Vcl::TObject* Sender, TActionList*& pActions)>;
using TInitPopupMenuEvent = Vcl::TEvent<void(Vcl::TObject* Sender, TPopupMenu*& pMenu)>;

class TOvWinControl : public TWinControl
{
public:
    explicit TOvWinControl(Vcl::TComponent* Owner);
    ~TOvWinControl() override;

    // Abstract as far as form files go: the packages' classes write their own records.
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void AfterConstruction() override;
    void Dispatch(Vcl::TMessage& Message) override;
    // The messages Dispatch answers itself; a derived dispatcher may hand any other
    // straight to the class library's.
    static constexpr bool AnswersMessage(UINT msg) noexcept
    {
        return msg >= MSG_ALLOWDROP && msg <= MSG_CLIPBOARD_PASTE;
    }

    // ---- identity, as TOvComponent's ----
    HRESULT QueryInterface(REFIID iid, void** out) override;
    virtual HRESULT QueryInterface_(REFIID iid, void** out);
    Holdwell::CoPtr<IUnknown> GetUnknown();
    Holdwell::CoPtrC<IUnknown> GetUnknown() const;
    IUnknown* GetUnknown_();
    const IUnknown* GetUnknown_() const;
    Holdwell::CoPtr<IUnknown> Self() { return GetUnknown(); }
    Holdwell::CoPtrC<IUnknown> Self() const { return GetUnknown(); }
    static Holdwell::CoPtr<IUnknown> SafeCast(TOvWinControl* pComp);
    static Holdwell::CoPtrC<IUnknown> SafeCast(const TOvWinControl* pComp);
    bool IsAwokeAfterLoad() const;
    bool IsCompletelyLoaded() const;
    void AwakeAfterLoad();

    // ---- the clipboard and drag and drop (answered through Dispatch) ----
    virtual bool CanPaste(const OvClipboardDataProxy* pProxy) const;
    virtual bool GetClipboardData(OvClipboardDataProxy* pProxy);
    virtual bool GetEffectiveReadOnly() const;
    virtual bool IsEditable() const;
    virtual bool Paste(OvClipboardDataProxy* pProxy);
    virtual bool AllowClipboardOperations(const OvClipboardAcceptProxy* pProxy) const;
    virtual bool AllowDrop(const AcceptDropProxy* pProxy) const;
    virtual bool GetDropSourceInfo(DropProxy* pProxy) const;

    // ---- windows ----
    // True when the control's window is a proper ancestor of wnd (null: false). Asks
    // for the control's window, so one is made when wnd is not null.
    bool ContainsWindow(platform::HWND wnd) const;
    bool IsActive() const;
    // The control has a window and the focus is in it or one of its descendants.
    bool IsActive_() const;
    // The keyboard now: ssAlt, ssShift, ssCtrl.
    Vcl::TShiftState GetShift() const;
    Vcl::TPoint getClientOrigin() const;

    // Color, Font, ParentColor, ParentFont, TabStop, BorderStyle, AutoSize (the
    // source's _GetAutoSize), then the seven events.
    void CopyPropertiesFrom(TOvWinControl* pSource);

    void CreateActionImages();
    void CreateActions();
    void CreatePopupMenu();
    // Shows the own popup menu at the screen point; false without one.
    bool DoPopup(int x, int y);

    // ---- property accessors ----
    TFormBorderStyle BorderStyle() const noexcept { return m_BorderStyle; }
    void _SetBorderStyle(TFormBorderStyle value);
    bool _GetAutoSize() const;
    void _SetAutoSize(bool value);
    bool _IsColorStored() const;
    bool _IsParentColorStored() const;
    virtual bool _GetReadOnly() const;
    // OnAdjustSize in place of the class library's adjustment when assigned.
    void AdjustSize() override;

    TActionList* Actions() const noexcept { return m_pActions; }
    TImageList* ActionImages() const noexcept { return m_pActionImages; }
    TPopupMenu* OwnPopupMenu() const noexcept { return m_pPopupMenu; }

    virtual int GetActionImageCount() const;
    virtual bool GetDefaultAutoSize() const;
    virtual TFormBorderStyle GetDefaultBorderStyle() const;
    virtual Vcl::TColor GetDefaultColor() const;
    virtual bool GetDefaultDoubleBuffered() const;
    virtual int GetDefaultHeight() const;
    virtual bool GetDefaultParentColor() const;
    virtual bool GetDefaultParentFont() const;
    virtual bool GetDefaultParentShowHint() const;
    virtual int GetDefaultWidth() const;

    TPopupMenuEvent BeforeShowPopupMenu;
    Vcl::TNotifyEvent OnAdjustSize;
    Vcl::TNotifyEvent OnChange;
    TGetAutoSizeEvent OnGetAutoSize;
    TInitActionImagesEvent OnInitActionImages;
    TInitActionsEvent OnInitActions;
    TInitPopupMenuEvent OnInitPopupMenu;

protected:
    virtual void DoAfterChange() {}
    virtual void DoAfterChange2() {}
    virtual void DoAfterLoad() {}
    virtual void DoAwakeAfterLoad();
    virtual void DoBeforeChange() {}
    virtual void DoBeforeLoad() {}
    virtual void DoBeforePopup(TPopupMenu* pMenu);
    virtual void DoChanged();
    virtual void InitActions(TActionList*& pActions);
    virtual void InitActionImages(TImageList*& pImages);
    virtual void InitPopupMenuItems(TPopupMenu*& pMenu);

    void Loaded() override;
    void ReadState(Vcl::TReader* reader) override;
    void Destroy() override;
    void CreateParams(Vcl::TCreateParams& params) override;
    void CreateWnd() override;
    void DoContextPopup(Vcl::TPoint mousePos, bool& handled) override;

private:
    template <class TOwner, bool kAfterChange2>
    friend struct Private::ComponentImplT;

    ILoadSequensorPtr Sequensor_() const;
    void MSG_AllowDrop(Vcl::TMessage& Message);
    void MSG_GetDropSourceInfo(Vcl::TMessage& Message);
    void MSG_AllowClipboardOperations(Vcl::TMessage& Message);
    void MSG_GetClipboardData(Vcl::TMessage& Message);
    void MSG_AcceptClipboardPaste(Vcl::TMessage& Message);
    void MSG_ClipboardPaste(Vcl::TMessage& Message);

    TActionList* m_pActions = nullptr;
    TImageList* m_pActionImages = nullptr;
    TPopupMenu* m_pPopupMenu = nullptr;
    TFormBorderStyle m_BorderStyle = Vcl::bsNone;
    Holdwell::DPtr<WinControl_Impl::Impl,
                   Holdwell::DeleteFunc<WinControl_Impl::Impl, &WinControl_Impl::Delete_Impl>>
        m_pImpl;
};

} // namespace orvBasePkg
