// TCustomTabControl and TTabControl: a row of tabs over a display area, a window of
// the class library's own class painted by the control.
//
// Geometry: a tab is as wide as its text + 12 (TabWidth when set) and TabHeight or
// the font's tmHeight + 6 high; the row starts at x 2 and is 2 + that height high.
// Unselected tabs span y 2 ... the row's height; the selected tab is 2 pixels larger
// on the left, right and top and reaches one pixel into the frame. tsTabs: tabs touch,
// the display area (0, row height, Width, Height) is framed with DrawEdge(EDGE_RAISED,
// BF_RECT | BF_SOFT) and DisplayRect is that frame less 4 on each side. tsButtons and
// tsFlatButtons: 3 pixels between tabs, no frame, DisplayRect the client area below
// the row + 3. Without tabs there is no row. With Images a tab whose image index is in
// the list is the image's width + 3 wider, the image 6 pixels from its left edge.
//
// Tabs that do not fit: with MultiLine they wrap onto further rows (TabHeight each,
// the button styles 3 apart), every row but a lone one stretched to the width unless
// RaggedRight, and the selected tab's row is moved next to the display area, the rows
// after it following round. Without it two 17 x 17 arrow buttons at the row's right
// end scroll the row by one tab (ScrollTabs); tabs scrolled off to the left are
// neither drawn nor hit, the others clipped at the arrows.
//
// Input: a press on an unselected tab asks CanChange (OnChanging); when it allows,
// TabIndex changes and Change (OnChange) runs; Left and Right while focused and the
// Alt+letter of a tab's text do the same. Setting TabIndex from code fires neither.
// HotTrack draws the text of the unselected tab under the mouse in clHotLight;
// OwnerDraw leaves the inside of every tab to DrawTab (OnDrawTab), the edges drawn.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_bitmap.h"
#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_imagelist.h"
#include "platform/vcl/vcl_strings.h"

#include <vector>

namespace Vcl {

enum class TTabStyle
{
    tsTabs,
    tsButtons,
    tsFlatButtons
};
using enum TTabStyle;
extern const TTypeInfo kTTabStyleTypeInfo;

enum class TTabPosition
{
    tpTop,
    tpBottom,
    tpLeft,
    tpRight
};
using enum TTabPosition;
extern const TTypeInfo kTTabPositionTypeInfo;

using TTabChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;
extern const TTypeInfo kTTabChangingEventTypeInfo;

class TCustomTabControl;
// `Rect` is the tab's inside, its edges excluded; the control's Canvas draws.
using TDrawTabEvent = TEvent<void(TCustomTabControl* Control, int TabIndex, const TRect& Rect, bool Active)>;
extern const TTypeInfo kTDrawTabEventTypeInfo;
using TTabGetImageEvent = TEvent<void(TObject* Sender, int TabIndex, int& ImageIndex)>;
extern const TTypeInfo kTTabGetImageEventTypeInfo;

class TCustomTabControl : public TCustomControl
{
public:
    // 289 x 193, a tab stop, clBtnFace, accepting controls.
    explicit TCustomTabControl(TComponent* owner);
    ~TCustomTabControl() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TTabStyle Style() const noexcept { return m_style; }
    void SetStyle(TTabStyle value);
    // tpLeft and tpRight are stored and drawn as tpTop.
    TTabPosition TabPosition() const noexcept { return m_tabPosition; }
    void SetTabPosition(TTabPosition value);
    bool MultiLine() const noexcept { return m_multiLine; }
    void SetMultiLine(bool value);
    int TabHeight() const noexcept { return m_tabHeight; }
    void SetTabHeight(int value);
    int TabWidth() const noexcept { return m_tabWidth; }
    void SetTabWidth(int value);
    bool HotTrack() const noexcept { return m_hotTrack; }
    void SetHotTrack(bool value);
    bool RaggedRight() const noexcept { return m_raggedRight; }
    void SetRaggedRight(bool value);
    bool OwnerDraw() const noexcept { return m_ownerDraw; }
    void SetOwnerDraw(bool value);
    TCustomImageList* Images() const noexcept { return m_images; }
    void SetImages(TCustomImageList* value);
    bool ScrollOpposite() const noexcept { return m_scrollOpposite; }
    void SetScrollOpposite(bool value) { m_scrollOpposite = value; }

    // The area inside the frame (client coordinates) where the pages go.
    TRect DisplayRect();
    // Tab `index`'s rectangle as drawn when unselected; empty outside the tabs.
    TRect TabRect(int index);
    // The tab at the client point, or -1.
    int IndexOfTabAt(int x, int y);
    // Scrolls a row with arrows by `delta` tabs, as far as there is more to show.
    void ScrollTabs(int delta);
    // The first tab of a scrolled row (0 without arrows).
    int FirstVisibleTab();
    // The rows of tabs (0 without tabs).
    int RowCount();
    // The two arrow buttons' rectangle, empty while the tabs fit.
    TRect ScrollArrowsRect();

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;
    TDrawTabEvent OnDrawTab;
    TTabGetImageEvent OnGetImageIndex;

protected:
    // The tabs as the control shows them (none while the base is being made: the
    // layout asks already then).
    virtual int TabCount_() { return 0; }
    virtual AnsiString TabText_(int index) { return {}; }
    int TabIndex_() const noexcept { return m_tabIndex; }
    // From code: no events; -1 for none, out of range ignored.
    void SetTabIndex_(int value);
    // The user's choice of tab `index`: CanChange, then the change and Change.
    virtual bool SelectTab_(int index);
    virtual bool CanChange();
    virtual void Change();
    // The image of tab `index`: the index itself, then OnGetImageIndex.
    virtual int GetImageIndex(int tabIndex);
    // An owner-drawn tab's inside: OnDrawTab, else the face.
    virtual void DrawTab(int tabIndex, const TRect& rect, bool active);
    // The tabs changed: repaint and re-lay the display area.
    void TabsChanged_();

    void AdjustClientRect(TRect& rect) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(std::uint16_t& key, TShiftState shift) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void DoEnter() override;
    void DoExit() override;
    void Resize() override;
    void Notification(TComponent* component, TOperation operation) override;
    void WMGetDlgCode(TMessage& message);
    void CMFontChanged(TMessage& message);
    void CMMouseLeave(TMessage& message);
    // The Alt+letter of a tab's text: the user's choice of that tab.
    void CMDialogChar(TMessage& message);

private:
    // Every tab's rectangle as drawn unselected, the rows and whether arrows show.
    struct Layout
    {
        std::vector<TRect> tabs;
        int rows = 0;
        bool arrows = false;
        int lastFirst = 0; // the largest first tab of a scrolled row
    };
    // The layout as it is now, kept until it may have changed.
    const Layout& Layout_();
    Layout ComputeLayout_();
    int TabHeight_();
    int RowHeight_(const Layout& layout);
    int ImageOf_(int index);
    void SetHotTab_(int index);
    void ImageListChange_(TObject*);
    // Draws tab `index`'s caption `text` as DrawTextExW centres it in `rect` (in `ink`
    // on the control's colour) from the tab's caption picture, when its inked pixels lie
    // inside `inside`; false (nothing drawn) when they do not.
    bool DrawCaption_(platform::HDC dc, int index, const AnsiString& text, const TRect& rect,
                      const TRect& inside, platform::COLORREF ink);

    TTabStyle m_style = tsTabs;
    TTabPosition m_tabPosition = tpTop;
    bool m_multiLine = false;
    int m_tabHeight = 0;
    int m_tabWidth = 0;
    bool m_hotTrack = false;
    bool m_raggedRight = false;
    bool m_scrollOpposite = false;
    bool m_ownerDraw = false;
    int m_tabIndex = -1;
    int m_firstTab = 0;
    int m_hotTab = -1;
    TCustomImageList* m_images = nullptr;
    TOwnedPtr<TChangeLink> m_imageLink;
    Layout m_layout;
    // Each tab's caption drawn once on the control's colour and copied from then on:
    // DrawTextExW shapes its text on every call. A picture serves while its text, size,
    // colours and font are the ones asked for.
    struct CaptionPicture
    {
        AnsiString text;
        int width = 0, height = 0;
        platform::COLORREF ink = 0, ground = 0;
        platform::HFONT font = nullptr;
        TRect inked{0, 0, 0, 0}; // the pixels the text changed, in the picture
        TOwnedPtr<TBitmap> picture;
    };
    std::vector<CaptionPicture> m_captions;
    bool m_layoutValid = false;
    int m_layoutKey[3] = {0, 0, 0};
};

// The published properties both tab controls share, in their places of the tables.
namespace TabControlProps {
using C = TCustomTabControl;
inline constexpr TPropInfo Images{"Images", &ClassTypeInfo<TCustomImageList>, Read<&C::Images>,
                                  Write<&C::SetImages>};
inline constexpr TPropInfo OwnerDraw{"OwnerDraw", &kBooleanTypeInfo, Read<&C::OwnerDraw>,
                                     Write<&C::SetOwnerDraw>, Default(false)};
inline constexpr TPropInfo OnDrawTab{"OnDrawTab", &kTDrawTabEventTypeInfo, Read<&C::OnDrawTab>,
                                     Write<&C::OnDrawTab>};
inline constexpr TPropInfo OnGetImageIndex{"OnGetImageIndex", &kTTabGetImageEventTypeInfo,
                                           Read<&C::OnGetImageIndex>, Write<&C::OnGetImageIndex>};
inline constexpr TPropInfo HotTrack{"HotTrack", &kBooleanTypeInfo, Read<&C::HotTrack>, Write<&C::SetHotTrack>,
                                    Default(false)};
inline constexpr TPropInfo MultiLine{"MultiLine", &kBooleanTypeInfo, Read<&C::MultiLine>,
                                     Write<&C::SetMultiLine>, Default(false)};
inline constexpr TPropInfo RaggedRight{"RaggedRight", &kBooleanTypeInfo, Read<&C::RaggedRight>,
                                       Write<&C::SetRaggedRight>, Default(false)};
inline constexpr TPropInfo ScrollOpposite{"ScrollOpposite", &kBooleanTypeInfo, Read<&C::ScrollOpposite>,
                                          Write<&C::SetScrollOpposite>, Default(false)};
inline constexpr TPropInfo Style{"Style", &kTTabStyleTypeInfo, Read<&C::Style>, Write<&C::SetStyle>,
                                 Default(tsTabs)};
inline constexpr TPropInfo TabHeight{"TabHeight", &kIntegerTypeInfo, Read<&C::TabHeight>,
                                     Write<&C::SetTabHeight>, Default(0)};
inline constexpr TPropInfo TabPosition{"TabPosition", &kTTabPositionTypeInfo, Read<&C::TabPosition>,
                                       Write<&C::SetTabPosition>, Default(tpTop)};
inline constexpr TPropInfo TabStop{"TabStop", &kBooleanTypeInfo, Read<&TWinControl::TabStop>,
                                   Write<&TWinControl::SetTabStop>, Default(true)};
inline constexpr TPropInfo TabWidth{"TabWidth", &kIntegerTypeInfo, Read<&C::TabWidth>, Write<&C::SetTabWidth>,
                                    Default(0)};
inline constexpr TPropInfo OnChange{"OnChange", &kTNotifyEventTypeInfo, Read<&C::OnChange>,
                                    Write<&C::OnChange>};
inline constexpr TPropInfo OnChanging{"OnChanging", &kTTabChangingEventTypeInfo, Read<&C::OnChanging>,
                                      Write<&C::OnChanging>};
} // namespace TabControlProps

class TTabControl : public TCustomTabControl
{
public:
    explicit TTabControl(TComponent* owner);
    ~TTabControl() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // The tabs' texts; their objects are the caller's.
    TStrings* Tabs() noexcept { return &m_tabs; }
    void SetTabs(TStrings* value) { m_tabs.Assign(value); }
    int TabIndex() const noexcept { return TabIndex_(); }
    void SetTabIndex(int value) { SetTabIndex_(value); }

protected:
    int TabCount_() override { return m_tabs.Count(); }
    AnsiString TabText_(int index) override { return m_tabs.Strings(index); }

private:
    void TabsChange_(TObject*);

    TStringList m_tabs;
};

} // namespace Vcl
