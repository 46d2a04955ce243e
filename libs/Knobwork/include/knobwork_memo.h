// Knobwork::Memo: the multi-line edit on the edit base. Long lines wrap at the right
// edge unless word wrap is off (then the window scrolls sideways); drawn as an
// in-place editor, words that do not fit end in an ellipsis.
#pragma once

#include "knobwork_editbase.h"

namespace Knobwork {

// 145 x 120 at (0, 0), WS_CHILD | WS_TABSTOP | ES_AUTOVSCROLL | ES_MULTILINE.
class Memo : public EditBase
{
public:
    Memo();
    ~Memo() override;

    HRESULT QueryInterface_(REFIID iid, void** object) override;

    // --- overridden operations ---
    bool ContentHorzOverflow(ShowScrollBarEnum showScrollBar, int contentWidth, int clientWidth) override;
    bool ContentVertOverflow(ShowScrollBarEnum showScrollBar, int contentHeight, int clientHeight) override;
    void DrawTextA(Paneler::Canvas& canvas, const char16_t* text, int length, Paneler::Rect& rect,
                   bool calcRect) const override;
    void RestoreControlState() override;

    // --- new virtual operation ---
    // Wrapping is the absence of ES_AUTOHSCROLL; a change of the style re-creates
    // the window.
    virtual void SetWordWrapToControl(bool wrap);

    // --- properties ---
    int GetLineCount() const; // 0 without a window
    bool GetWordWrap() const { return m_bWordWrap; }
    void _SetWordWrap(bool wrap);
    bool GetInplaceEdit() const { return m_bInplaceEdit; }
    void _SetInplaceEdit(bool inplace);

private:
    bool m_bWordWrap = true;
    bool m_bInplaceEdit = false;
};

using MemoPtr = Holdwell::CoPtr<Memo>;

} // namespace Knobwork

PLATFORM_DEFINE_UUID(Knobwork::Memo, 0xEF6A3641, 0x0AFC, 0x46D5, 0xAE, 0xDD, 0x7A, 0xEE, 0x3A, 0xD7, 0x52,
                     0x9F);
