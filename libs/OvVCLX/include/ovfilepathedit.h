// TOvCustomFilePathEdit: a single-line edit for a path with a browse button ("...")
// at its right edge. The control shows no dialog itself: a browse goes, step by step,
// to its events or else to the first of the control and its parents that answers
// IPathBrowse with true. Enter browses (unless BrowseOnVKReturn is off or the control
// is read-only); Ctrl+Enter and Ctrl+click ask the owner to follow the path
// (OnNavigate) instead.
//
// A browse whose chooser starts the destruction of the control's form stores
// nothing, gives no focus back and raises no AfterBrowse.
//
// Main thread only.
#pragma once

#include "ovedit.h"

#include <Textura_String.h>

#include <platform/com.h>
#include <platform/vcl/vcl_actions.h>
#include <platform/vcl/vcl_speedbutton.h>

namespace orvBasePkg {

// Offered by a control to browse for the file path edits inside it. Each operation
// answers true when it handled the call; false lets the search go on upwards.
struct IPathBrowse : public IUnknown
{
    using StringW = Textura::StringT<char16_t>;
    virtual bool BeforeBrowse(StringW& path) = 0;
    // `result`: a path was chosen, and is in `path`.
    virtual bool Browse(StringW& path, bool& result) = 0;
    virtual bool GotBrowseResult(StringW& path) = 0;
    virtual bool AfterBrowse(const StringW path) = 0;

protected:
    ~IPathBrowse() = default;
};

using TBrowseEvent = Vcl::TEvent<void(Vcl::TObject* Sender, Textura::StringT<char16_t>& path, bool& result)>;
using TBrowseResultEvent = Vcl::TEvent<void(Vcl::TObject* Sender, Textura::StringT<char16_t>& path)>;
using TNavigateEvent =
    Vcl::TEvent<void(Vcl::TObject* Sender, const Textura::StringT<char16_t> link, bool& handled)>;

class TOvCustomFilePathEdit : public TOvEditBase
{
public:
    using StringW = Textura::StringT<char16_t>;

    explicit TOvCustomFilePathEdit(Vcl::TComponent* Owner);
    ~TOvCustomFilePathEdit() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    bool GetDefaultAutoSize() const override;
    int GetDefaultHeight() const override;
    int GetDefaultWidth() const override;
    // The browse button at the right edge, the native edit in the rest.
    void ResizeContentToControl() override;

    // False while read-only; else DoBrowse.
    bool Browse();
    // The browse sequence; true when a path was chosen and stored.
    bool DoBrowse();
    bool DoBeforeBrowse(StringW& path);
    bool DoBrowse_(StringW& path);
    bool DoGotBrowseResult(StringW& path);
    bool DoAfterBrowse(StringW& path);
    // OnNavigate with the text; its handled flag.
    bool DoNavigate();
    // Empty without a native control.
    Holdwell::CoPtr<Knobwork::Edit> GetEdit_() const;

    void BrowseAction_Execute(Vcl::TObject* Sender);
    void BrowseAction_Update(Vcl::TObject* Sender);

    Vcl::TAction* GetBrowseAction() const { return m_pBrowseAction; }
    Vcl::TSpeedButton* GetBrowseButton() const { return m_pBrowseButton; }
    Vcl::WideString GetBrowseButtonHint_() const;
    void SetBrowseButtonHint_(const Vcl::WideString value);
    bool GetShowBrowseButton_() const;
    void SetShowBrowseButton_(bool value);
    void _SetOnBrowse(TBrowseEvent value) { OnBrowse = value; }

    bool BrowseOnVKReturn = true;
    TBrowseEvent OnBrowse;
    TBrowseResultEvent OnBrowseResult;
    TNavigateEvent OnNavigate;
    Vcl::TNotifyEvent AfterBrowse;
    TBrowseResultEvent BeforeBrowse;

protected:
    void CreateControl() override;
    bool CanResize(int& newWidth, int& newHeight) override;
    void Click() override;
    void KeyDown(std::uint16_t& Key, Vcl::TShiftState Shift) override;

private:
    bool Destroying_() const;
    int ButtonWidth_(int height) const;

    Vcl::TAction* m_pBrowseAction = nullptr;
    Vcl::TSpeedButton* m_pBrowseButton = nullptr;
};

class TOvFilePathEdit : public TOvCustomFilePathEdit
{
public:
    explicit TOvFilePathEdit(Vcl::TComponent* Owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
};

extern const Vcl::TTypeInfo kTBrowseEventTypeInfo;
extern const Vcl::TTypeInfo kTBrowseResultEventTypeInfo;
extern const Vcl::TTypeInfo kTNavigateEventTypeInfo;

} // namespace orvBasePkg

PLATFORM_DEFINE_UUID(orvBasePkg::IPathBrowse, 0x8A604A67, 0x1B15, 0x4E2A, 0xA4, 0x52, 0x76, 0xDD, 0x73, 0x7F,
                     0x1B, 0x3E);
