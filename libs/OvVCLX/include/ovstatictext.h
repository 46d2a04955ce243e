// TOvCustomStaticText: a label-like windowed control over the owner-drawn static text
// of Knobwork. Alignment across and down, four margins, word wrap and the wide caption
// live in the native control; this control supplies it with the auto-size
// orientation (across for a control aligned left or right) and with the default
// caption shown while the caption is empty (OnGetDefaultCaption). A caption equal to
// the default is not written to the form file.
//
// The class library's text of the control is the native caption, so a caption that
// still shows the component's name follows a rename, as with every captioned control.
//
// Main thread only.
#pragma once

#include "ovstandardcontrolbase.h"

#include <Textura_String.h>

#include <knobwork_statictext.h>

#include <platform/vcl/vcl_colors.h>

namespace orvBasePkg {

using TGetDefaultCaptionEvent =
    Vcl::TEvent<void(Vcl::TObject* Sender, Textura::StringT<char16_t>& strFilePath)>;

class TOvCustomStaticText : public TOvStandardControlBase
{
public:
    explicit TOvCustomStaticText(Vcl::TComponent* Owner);
    ~TOvCustomStaticText() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void Dispatch(Vcl::TMessage& Message) override;
    void SetName(const Vcl::AnsiString& name) override;

    // ---- defaults (slots a descendant replaces) ----
    virtual Vcl::TAlignment GetDefaultAlignment() const;
    virtual int GetDefaultBottomMargin() const;
    // OnGetDefaultCaption's text; empty without a handler.
    virtual Textura::StringT<char16_t> GetDefaultCaption() const;
    virtual Vcl::TTextLayout GetDefaultLayout() const;
    virtual int GetDefaultLeftMargin() const;
    virtual int GetDefaultRightMargin() const;
    virtual bool GetDefaultTabStop() const;
    virtual int GetDefaultTopMargin() const;
    virtual bool GetDefaultWordWrap() const;

    Vcl::TColor GetDefaultColor() const override;
    int GetDefaultHeight() const override;
    bool GetDefaultParentColor() const override;
    bool GetDefaultShowBorder() const override;
    void BindControlEventHandlers() override;
    void InitControlProperties() override;

    // ---- caption and layout ----
    Textura::StringT<char16_t> GetCaption() const;
    void SetCaption(const Textura::StringT<char16_t>& caption);
    Vcl::WideString _GetCaption() const;
    void _SetCaption(const Vcl::WideString value);
    bool _IsCaptionStored() const;
    // Negative margins count as 0.
    void SetAllMargins(int margin);
    Vcl::TAlignment _GetAlignment() const;
    void _SetAlignment(Vcl::TAlignment value);
    Vcl::TTextLayout _GetLayout() const;
    void _SetLayout(Vcl::TTextLayout value);
    int _GetLeftMargin() const;
    int _GetTopMargin() const;
    int _GetRightMargin() const;
    int _GetBottomMargin() const;
    void _SetLeftMargin(int value);
    void _SetTopMargin(int value);
    void _SetRightMargin(int value);
    void _SetBottomMargin(int value);
    bool _GetWordWrap() const;
    void _SetWordWrap(bool value);

    TGetDefaultCaptionEvent OnGetDefaultCaption;

protected:
    void CreateControl() override;
    Holdwell::CoPtr<Knobwork::StaticText> GetStaticText_() const;

    void StaticText_GetAutoSizeOrientation(Knobwork::Control* pSender,
                                           Knobwork::StaticText::OrientationEnum& orientation);
    void StaticText_GetDefaultCaption(Knobwork::Control* pSender, Textura::StringT<char16_t>& caption);
};

class TOvStaticText : public TOvCustomStaticText
{
public:
    explicit TOvStaticText(Vcl::TComponent* Owner);
    ~TOvStaticText() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
};

extern const Vcl::TTypeInfo kTGetDefaultCaptionEventTypeInfo;

} // namespace orvBasePkg
