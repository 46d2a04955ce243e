// Knobwork::StaticText: a label on an owner-drawn "STATIC" window whose caption the
// control draws itself, inside four margins, aligned across and down the area they
// leave, on one line or wrapped, and optionally sized to the caption (the height
// follows it, or the width on one line). An empty caption shows the default caption
// the owner supplies; a caption equal to it is never stored.
//
// Painting is free of flicker: the caption goes into an off-screen bitmap of exactly
// its extent, which is copied in one blit, and only the rest of the area is filled.
// The owner calls Draw when the parent receives WM_DRAWITEM for the control.
#pragma once

#include "knobwork_control.h"

namespace Knobwork {

class StaticText : public Control
{
public:
    enum HorzAlignmentEnum : int
    {
        haLeft = 0,
        haCenter = 1,
        haRight = 2,
    };
    enum VertAlignmentEnum : int
    {
        vaTop = 0,
        vaCenter = 1,
        vaBottom = 2,
    };
    enum OrientationEnum : int
    {
        orVertical = 0,   // the height follows the caption, the width stays
        orHorizontal = 1, // the width follows the caption on one line
    };
    using GetAutoSizeOrientationEvent = Event<OrientationEnum&>;
    using GetDefaultCaptionEvent = Event<StringW&>;

    StaticText();

    HRESULT QueryInterface_(REFIID iid, void** object) override;
    ~StaticText() override;
    bool CanFocus() override { return false; }
    bool CanResize(int& width, int& height) override;
    // The text field; the default caption when it is empty.
    StringW GetText() const override;
    int GetTextLength() const override;
    // The default caption is stored as an empty text.
    void SetText(const StringW& text) override;
    void DrawTextA(Paneler::Canvas& canvas, const char16_t* text, int length, Paneler::Rect& rect,
                   bool calcRect) const override;
    void GetContentRect(Paneler::Rect area, Paneler::Rect& content) const override;
    StringW GetWindowClassName() const override { return u"STATIC"; }
    // The paint covers the whole area: nothing is erased.
    void WMEraseBkgnd(WinMessage& message) override;
    using Control::GetContentRect;

    virtual StringW GetDefaultCaption() const;
    virtual void Paint(Paneler::Canvas& canvas, Paneler::Rect& rect) const;

    OrientationEnum GetAutoSizeOrientation() const;
    StringW GetCaption() const { return GetText(); }
    void SetCaption(const StringW& caption) { SetText(caption); }
    // Paints the control on the item's device context (the item must be ODT_STATIC).
    void Draw(const platform::DRAWITEMSTRUCT* pDrawItemStruct) const;

    int GetLeftMargin() const { return m_LeftMargin; }
    int GetTopMargin() const { return m_TopMargin; }
    int GetRightMargin() const { return m_RightMargin; }
    int GetBottomMargin() const { return m_BottomMargin; }
    // A negative margin counts as 0.
    void SetLeftMargin(int margin);
    void SetTopMargin(int margin);
    void SetRightMargin(int margin);
    void SetBottomMargin(int margin);
    void SetAllMargins(int margin);
    HorzAlignmentEnum GetHorzAlignment() const { return m_HorzAlignment; }
    VertAlignmentEnum GetVertAlignment() const { return m_VertAlignment; }
    void SetHorzAlignment(HorzAlignmentEnum alignment);
    void SetVertAlignment(VertAlignmentEnum alignment);
    bool GetWordWrap() const { return m_bWordWrap; }
    void SetWordWrap(bool wordWrap);
    // The rectangle inside the margins (never of negative extent).
    Paneler::Rect GetCaptionArea(const Paneler::Rect& rect) const;

    GetAutoSizeOrientationEvent OnGetAutoSizeOrientation;
    GetDefaultCaptionEvent OnGetDefaultCaption;

private:
    void SetMargin(int& field, int margin);

    int m_BottomMargin = 0;
    HorzAlignmentEnum m_HorzAlignment = haLeft;
    int m_LeftMargin = 0;
    int m_RightMargin = 0;
    int m_TopMargin = 0;
    VertAlignmentEnum m_VertAlignment = vaCenter;
    bool m_bWordWrap = false;
};

using StaticTextPtr = Holdwell::CoPtr<StaticText>;

} // namespace Knobwork

PLATFORM_DEFINE_UUID(Knobwork::StaticText, 0x38B54E44, 0xED6E, 0x49A7, 0xA2, 0x07, 0xA7, 0xDD, 0xB9, 0x99,
                     0x25, 0xA1);
