// TOvRichEdit: the library's rich-text edit, a TOvMemo over a native
// Knobwork::RichEdit. Text is RTF, PlainText the text without formatting. Besides
// the memo it
//   - toggles bold, italic and underline and aligns the paragraph on Ctrl+B, I, U
//     and Ctrl+L, R, E, J, and redoes what was undone;
//   - resolves a clicked link: the owner's link navigator first, then footnote
//     links through the owner's footnotes UI, else the shell opens it;
//   - inserts footnote links at the caret (Ctrl+Alt+A: "file://an@" with the next
//     free name, Ctrl+Alt+F: "file://fn@" with the next free number), or opens the
//     one under the caret;
//   - keeps the text extent the native edit requests (TextWidth, TextHeight).
//
// Main thread only.
#pragma once

#include "ovmemo.h"

#include <knobwork_richedit.h>
#include <knobwork_richtext.h>

namespace Paneler {
class Canvas;
}

namespace orvBasePkg {

namespace OvRichEdit_Impl {
struct RichTextControl;
struct Footnotes;
struct AcceptFootnotesUI;
struct AcceptLinkNavigator;
void Delete_RichTextControl(const RichTextControl* p);
void Delete_Footnotes(const Footnotes* p);
void Delete_AcceptFootnotesUI(const AcceptFootnotesUI* p);
void Delete_AcceptLinkNavigator(const AcceptLinkNavigator* p);
} // namespace OvRichEdit_Impl

class TOvRichEdit : public TOvMemo
{
public:
    explicit TOvRichEdit(Vcl::TComponent* Owner);
    ~TOvRichEdit() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // ---- new virtual operation ----
    virtual int GetDefaultValueForDefaultFontSize() const;

    // ---- overrides ----
    HRESULT QueryInterface_(REFIID iid, void** out) override;
    bool GetCurrentWord(Vcl::WideString& word) const override;
    Vcl::WideString GetPlainText() const override;
    void InitControlProperties() override;
    bool CanRedo() const override;
    void Redo() override;
    void AfterConstruction() override;
    void Dispatch(Vcl::TMessage& Message) override;

    // ---- operations ----
    // Empty without a native control.
    Holdwell::CoPtr<Knobwork::RichEdit> GetRichEdit_() const;
    Holdwell::CoPtr<Knobwork::IRichTextControl> GetInterfaceProperty_RichTextControl();
    Holdwell::CoPtr<Knobwork::IFootnotes> GetInterfaceProperty_Footnotes();
    void Draw(Paneler::Canvas& canvas, const Paneler::Rect& rect) const;
    // True when the navigator, the footnotes UI or the shell handled the link; the
    // shell's failure raises its error.
    bool NavigateLink(const Vcl::WideString& link);

    // ---- properties ----
    Knobwork::TextAlignmentEnum _GetAlignment() const;
    void _SetAlignment(Knobwork::TextAlignmentEnum value);
    int _GetDefaultFontSize() const noexcept { return m_nDefaultFontSize; }
    void _SetDefaultFontSize(int value);
    bool _IsDefaultFontSizeStored() const;
    Vcl::WideString _GetPlainText() const { return GetPlainText(); }
    void _SetPlainText(const Vcl::WideString& value) { SetText(value); }
    bool _IsPlainTextStored() const { return false; }
    bool _IsTextStored() const;
    int _GetTextWidth() const;
    int _GetTextHeight() const;

protected:
    void CreateControl() override;
    void KeyDown(std::uint16_t& key, Vcl::TShiftState shift) override;
    void CMChildKey(Vcl::TMessage& Message);
    void WMNotify(Vcl::TMessage& Message);

private:
    friend struct OvRichEdit_Impl::Footnotes;
    friend struct OvRichEdit_Impl::AcceptFootnotesUI;
    friend struct OvRichEdit_Impl::AcceptLinkNavigator;

    OvEditBase_Impl::OwnedT<OvRichEdit_Impl::RichTextControl, &OvRichEdit_Impl::Delete_RichTextControl>
        m_pRichTextControl;
    OvEditBase_Impl::OwnedT<OvRichEdit_Impl::Footnotes, &OvRichEdit_Impl::Delete_Footnotes> m_pFootnotes;
    OvEditBase_Impl::OwnedT<OvRichEdit_Impl::AcceptFootnotesUI, &OvRichEdit_Impl::Delete_AcceptFootnotesUI>
        m_pAcceptFootnotesUI;
    OvEditBase_Impl::OwnedT<OvRichEdit_Impl::AcceptLinkNavigator,
                            &OvRichEdit_Impl::Delete_AcceptLinkNavigator>
        m_pAcceptLinkNavigator;
    Holdwell::CoPtr<Knobwork::IFootnotesUI> m_pFootnotesUI;
    Holdwell::CoPtr<Knobwork::ILinkNavigator> m_pLinkNavigator;
    int m_nDefaultFontSize = 0;
    // Set by a formatting key handled, until its character comes (or the next key).
    bool m_bFormattingKeyTaken = false;
};

namespace Ovrichedit {
void Register();
} // namespace Ovrichedit

} // namespace orvBasePkg
