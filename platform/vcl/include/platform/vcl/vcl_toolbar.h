// TToolWindow and TToolBar.
//
// TToolWindow's edges: WM_NCCALCSIZE takes one pixel per edge that is not esNone from
// each side in EdgeBorders, and WM_NCPAINT draws them with DrawEdge (inner
// BDR_RAISEDINNER/BDR_SUNKENINNER, outer BDR_RAISEDOUTER/BDR_SUNKENOUTER).
//
// TToolBar's layout: the buttons in their order from Indent, in rows of ButtonHeight:
// one row while they fit, then (with Wrapable, or after a button with Wrap) a new
// row. A button is ButtonWidth x ButtonHeight, a separator or divider its own Width x
// ButtonHeight, a drop-down button 14 wider for its arrow; with ShowCaptions a button
// with AutoSize is as wide as its image and caption need (side by side with List,
// the caption under the image without), at least ButtonWidth. With AutoSize the height
// follows the rows. The order: a button whose parent becomes the bar (outside
// loading) goes before the first button whose Left is at least its own, so a new
// button (Left 0) goes first; while loading the buttons keep the form file's order;
// a new Left moves a button among the others by the same rule.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_imagelist.h"
#include "platform/vcl/vcl_toolbutton.h"

#include <vector>

namespace Vcl {

enum class TEdgeBorder
{
    ebLeft,
    ebTop,
    ebRight,
    ebBottom
};
using enum TEdgeBorder;
using TEdgeBorders = Set<TEdgeBorder>;
extern const TTypeInfo kTEdgeBordersTypeInfo;

enum class TEdgeStyle
{
    esNone,
    esRaised,
    esLowered
};
using enum TEdgeStyle;
extern const TTypeInfo kTEdgeStyleTypeInfo;

class TToolWindow : public TCustomControl
{
public:
    explicit TToolWindow(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    TEdgeBorders EdgeBorders() const noexcept { return m_edgeBorders; }
    void SetEdgeBorders(TEdgeBorders value);
    TEdgeStyle EdgeInner() const noexcept { return m_edgeInner; }
    void SetEdgeInner(TEdgeStyle value);
    TEdgeStyle EdgeOuter() const noexcept { return m_edgeOuter; }
    void SetEdgeOuter(TEdgeStyle value);

protected:
    void WMNCCalcSize(TMessage& message);
    void WMNCPaint(TMessage& message);
    // The frame changed: the window is framed again.
    virtual void Reframe_();

private:
    TEdgeBorders m_edgeBorders{ebTop};
    TEdgeStyle m_edgeInner = esRaised;
    TEdgeStyle m_edgeOuter = esLowered;
};

class TToolBar : public TToolWindow
{
public:
    // Aligned to the top, 150 x 29, accepting controls.
    explicit TToolBar(TComponent* owner);
    ~TToolBar() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    int ButtonWidth() const noexcept { return m_buttonWidth; }
    void SetButtonWidth(int value);
    int ButtonHeight() const noexcept { return m_buttonHeight; }
    void SetButtonHeight(int value);
    bool Flat() const noexcept { return m_flat; }
    void SetFlat(bool value);
    bool List() const noexcept { return m_list; }
    void SetList(bool value);
    bool ShowCaptions() const noexcept { return m_showCaptions; }
    void SetShowCaptions(bool value);
    bool Wrapable() const noexcept { return m_wrapable; }
    void SetWrapable(bool value);
    int Indent() const noexcept { return m_indent; }
    void SetIndent(int value);
    bool AutoSize() const noexcept { return m_autoSize; }
    void SetAutoSize(bool value) override;
    bool Transparent() const noexcept { return m_transparent; }
    void SetTransparent(bool value) { m_transparent = value; }
    // The buttons' images: Images, HotImages while the mouse is over a button,
    // DisabledImages for a disabled one (without it Images drawn disabled).
    TCustomImageList* Images() const noexcept { return m_images; }
    void SetImages(TCustomImageList* value);
    TCustomImageList* DisabledImages() const noexcept { return m_disabledImages; }
    void SetDisabledImages(TCustomImageList* value);
    TCustomImageList* HotImages() const noexcept { return m_hotImages; }
    void SetHotImages(TCustomImageList* value);

    int ButtonCount() const noexcept { return int(m_buttons.size()); }
    TToolButton* Buttons(int index) const;
    int RowCount() const noexcept { return m_rowCount; }

protected:
    void Resize() override;
    void Loaded() override;
    // The buttons in their order on the bar (which reading keeps), then the others.
    void GetChildren(TGetChildProc proc, TComponent* root) override;
    void Notification(TComponent* component, TOperation operation) override;
    // With AutoSize the height follows the new frame too.
    void Reframe_() override;

private:
    friend class TToolButton;
    void InsertButton_(TToolButton* button);
    void RemoveButton_(TToolButton* button);
    void MoveButton_(TToolButton* button, int left);
    void Layout_();
    int ButtonWidthOf_(TToolButton* button);
    void ImageListChange_(TObject*);

    std::vector<TToolButton*> m_buttons;
    int m_buttonWidth = 23;
    int m_buttonHeight = 22;
    bool m_flat = false;
    bool m_list = false;
    bool m_showCaptions = false;
    bool m_wrapable = true;
    int m_indent = 0;
    bool m_autoSize = false;
    bool m_transparent = false;
    int m_rowCount = 0;
    bool m_laying = false; // the layout moves the buttons itself
    TCustomImageList* m_images = nullptr;
    TCustomImageList* m_disabledImages = nullptr;
    TCustomImageList* m_hotImages = nullptr;
    TOwnedPtr<TChangeLink> m_imageLink, m_disabledLink, m_hotLink;
};

} // namespace Vcl
