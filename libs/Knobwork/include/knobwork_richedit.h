// Knobwork::RichEdit: the memo on the rich edit window class "RichEdit20W" of the
// library "Riched20.dll", which is loaded for each window and freed after it. The
// text field holds the control's RTF; text goes in and out as RTF or plain Unicode
// text through memory streams in one EM_STREAMIN or EM_STREAMOUT. The formatting is
// reached through IRichTextControl (knobwork_richtext.h), which the control answers
// in QueryInterface.
#pragma once

#include "knobwork_memo.h"
#include "knobwork_richtext.h"

#include <Streams_Interfaces.h>

#include <memory>

#include <platform/resources.h>

namespace Knobwork {

namespace RichEdit_Implementation {
class RichTextControl;
}

// 145 x 25 at (0, 0), WS_CHILD | ES_DISABLENOSCROLL | ES_AUTOVSCROLL | ES_MULTILINE,
// at most 0x7ffffff0 characters.
class RichEdit : public Memo
{
public:
    RichEdit();
    ~RichEdit() override;

    HRESULT QueryInterface_(REFIID iid, void** object) override;

    // --- overridden operations ---
    int GetCurrentWord(StringW& word) override;
    StringW GetPlainText() const override;
    void UpdateScrollBars() override;
    void UpdateTextFromControl() override;
    void _SetColor(Paneler::Color color) override;
    void DoAfterWindowDestroy() override;
    void DoBeforeWindowCreate() override;
    void DoSetFocus(platform::HWND previousFocus) override;
    void FontChanged() override {} // the fonts are character formats, not WM_SETFONT
    void GetContentRect(Paneler::Rect area, Paneler::Rect& content) const override;
    StringW GetTextFromControl() const override;
    StringW GetWindowClassName() const override { return u"RichEdit20W"; }
    void RestoreControlState() override;
    void SetScrollBarsToControl(ShowScrollBarEnum horz, ShowScrollBarEnum vert) override;
    void SetTextToControl(const StringW& text) override;
    StringW GetSelText() const override;
    void SetAlignmentToControl(TextAlignmentEnum alignment) override;
    void SetWordWrapToControl(bool wrap) override;

    // --- the text ---
    int GetPlainTextLength() const;
    // Characters first to end - 1.
    StringW GetPlainTextRange(int first, int end) const;
    Textura::StringT<char> GetRichTextFromControl() const;
    StringW GetPlainTextFromControl() const;
    void SetPlainTextToControl(const StringW& text);
    void SetRichTextToControl(const StringW& text);
    TextAlignmentEnum GetAlignmentFromControl() const;

    // --- the text's size as the owner learnt it from EN_REQUESTRESIZE ---
    void SetTextExtent(int width, int height);
    int GetTextExtentWidth() const { return m_nTextExtentWidth; }
    int GetTextExtentHeight() const { return m_nTextExtentHeight; }

    // --- URLs and the default size ---
    bool SetAutoURLDetect(bool detect);
    bool GetAutoURL() const { return m_bAutoURL; }
    void _SetAutoURL(bool autoURL);
    int GetDefaultFontSize() const { return m_nDefaultFontSize; }
    void _SetDefaultFontSize(int points);

    // Renders the whole content into the rectangle of the canvas (pixels at 96 dots
    // per inch); what does not fit is left out.
    void Draw(Paneler::Canvas& canvas, const Paneler::Rect& rect) const;

    bool IsSettingText() const { return m_bSettingText; }
    RichEdit_Implementation::RichTextControl* GetRichTextControl_() const { return m_pRichTextControl.get(); }

private:
    void StreamIn(Streams::IReadStream* in, platform::WPARAM format);

    std::unique_ptr<RichEdit_Implementation::RichTextControl> m_pRichTextControl;
    platform::HMODULE m_hDLLModule = nullptr;
    bool m_bAutoURL = true;
    bool m_bSettingText = false;
    int m_nTextExtentWidth = 0;
    int m_nTextExtentHeight = 0;
    int m_nDefaultFontSize = 8;
};

using RichEditPtr = Holdwell::CoPtr<RichEdit>;

} // namespace Knobwork

PLATFORM_DEFINE_UUID(Knobwork::RichEdit, 0xA2C45FE0, 0x0AD3, 0x4290, 0x94, 0x95, 0x57, 0x12, 0xA2, 0xB6, 0x77,
                     0xBA);
