// The speed button: a graphic control with a glyph and a caption, pressed alone or as
// one of a group whose buttons stay down one at a time.
#pragma once

#include "platform/vcl/vcl_bitmap.h"
#include "platform/vcl/vcl_controls.h"

#include <memory>

namespace Vcl {

enum class TButtonLayout
{
    blGlyphLeft,
    blGlyphRight,
    blGlyphTop,
    blGlyphBottom
};
using enum TButtonLayout;
extern const TTypeInfo kTButtonLayoutTypeInfo;

enum class TButtonState
{
    bsUp,
    bsDisabled,
    bsDown,
    bsExclusive
};
using enum TButtonState;

// Painting: not flat, a push button's frame (pushed while down); flat, a sunken edge
// while down and a raised inner one while the mouse is over an enabled button, else
// nothing but the glyph and the caption. The glyph is the image of the state among
// NumGlyphs equal parts of Glyph (up, disabled, down, exclusive), drawn without its
// transparent colour (its bottom-left pixel); a disabled button of one image draws its
// shape embossed. Glyph and caption are placed by Layout, Margin (-1: centred
// together) and Spacing, moved by (1, 1) while down.
class TSpeedButton : public TGraphicControl
{
public:
    explicit TSpeedButton(TComponent* owner);
    ~TSpeedButton() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TBitmap* Glyph() noexcept { return m_glyph.get(); }
    void SetGlyph(TBitmap* value);
    int NumGlyphs() const noexcept { return m_numGlyphs; }
    void SetNumGlyphs(int value);
    int GroupIndex() const noexcept { return m_groupIndex; }
    void SetGroupIndex(int value);
    // Set down, the group's other buttons go up; a down button of a group goes up only
    // with AllowAllUp.
    bool Down() const noexcept { return m_down; }
    void SetDown(bool value);
    bool AllowAllUp() const noexcept { return m_allowAllUp; }
    void SetAllowAllUp(bool value) { m_allowAllUp = value; }
    bool Flat() const noexcept { return m_flat; }
    void SetFlat(bool value);
    TButtonLayout Layout() const noexcept { return m_layout; }
    void SetLayout(TButtonLayout value);
    int Margin() const noexcept { return m_margin; }
    void SetMargin(int value);
    int Spacing() const noexcept { return m_spacing; }
    void SetSpacing(int value);
    bool Transparent() const noexcept { return m_transparent; }
    void SetTransparent(bool value);
    TButtonState State() const noexcept { return m_state; }

    void Click() override;

protected:
    void ActionChange(TObject* sender, bool checkDefaults) override;
    TOwnedPtr<TControlActionLink> CreateActionLink_() override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void CMMouseEnter(TMessage& message);
    void CMMouseLeave(TMessage& message);
    void CMEnabledChanged(TMessage& message);

private:
    void GlyphChanged_(TObject* sender);
    void UpdateExclusive_();
    void DrawGlyph_(platform::HDC dc, int x, int y, int index);

    std::unique_ptr<TBitmap> m_glyph;
    int m_numGlyphs = 1;
    int m_groupIndex = 0;
    bool m_down = false;
    bool m_allowAllUp = false;
    bool m_flat = false;
    TButtonLayout m_layout = blGlyphLeft;
    int m_margin = -1;
    int m_spacing = 4;
    bool m_transparent = true;
    TButtonState m_state = bsUp;
    bool m_dragging = false;
    bool m_mouseInControl = false;
};

} // namespace Vcl
