// TCoolBar: bands in lines, each holding a control behind a gripper and its text.
//
// Layout: the bands in order, a band without Break on the line of the one before it.
// A line is as high as the largest of its bands' MinHeight and controls' heights, + 4;
// with bsSingle an etched line 2 pixels high lies between lines. A band is 6 pixels of
// gripper (two EDGE_ETCHED vertical lines; none with FixedSize), its text (with
// ShowText) and its control, at its Width (at least MinWidth); the last band of a line
// takes the rest. The band's control becomes the cool bar's child, placed after the
// gripper and the text 2 pixels below the line's top, as wide as the rest of the band,
// its height kept. With AutoSize the height follows the lines. Dragging a gripper
// changes the widths of its band and its left neighbour (neither below its MinWidth)
// and fires OnChange.
//
// With Images a band whose ImageIndex is in the list shows that image right after its
// gripper, centred in the line's height, and its text and control move right by the
// image's width + 3. A Bitmap that is not empty is tiled over the client area from its
// top-left corner in place of Color.
//
// Vertical is stored (the bands lie horizontally). FixedOrder is stored: a drag trades
// widths between neighbours and never reorders bands.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_bitmap.h"
#include "platform/vcl/vcl_collections.h"
#include "platform/vcl/vcl_imagelist.h"
#include "platform/vcl/vcl_scrolling.h"
#include "platform/vcl/vcl_toolbar.h"

namespace Vcl {

class TCoolBar;

class TCoolBand : public TCollectionItem
{
public:
    explicit TCoolBand(TCollection* collection);
    ~TCoolBand() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TControl* Control() const noexcept { return m_control; }
    void SetControl(TControl* value);
    const AnsiString& Text() const noexcept { return m_text; }
    void SetText(const AnsiString& value);
    int MinHeight() const noexcept { return m_minHeight; }
    void SetMinHeight(int value);
    int MinWidth() const noexcept { return m_minWidth; }
    void SetMinWidth(int value);
    int Width() const noexcept { return m_width; }
    void SetWidth(int value);
    bool Break() const noexcept { return m_break; }
    void SetBreak(bool value);
    bool FixedSize() const noexcept { return m_fixedSize; }
    void SetFixedSize(bool value);
    bool Visible() const noexcept { return m_visible; }
    void SetVisible(bool value);
    int ImageIndex() const noexcept { return m_imageIndex; }
    void SetImageIndex(int value);
    TColor Color() const noexcept { return m_color; }
    void SetColor(TColor value);

    // The band as laid out, in the bar's client coordinates.
    TRect BandRect() const noexcept { return m_rect; }

    void Assign(TPersistent* source) override;

private:
    friend class TCoolBar;
    TCoolBar* Bar_() const;

    TControl* m_control = nullptr;
    AnsiString m_text;
    int m_minHeight = 25;
    int m_minWidth = 0;
    int m_width = 0;
    bool m_break = true;
    bool m_fixedSize = false;
    bool m_visible = true;
    int m_imageIndex = -1;
    TColor m_color = clBtnFace;
    TRect m_rect{0, 0, 0, 0};
};

class TCoolBands : public TOwnedCollection
{
public:
    explicit TCoolBands(TCoolBar* bar);

    static TClass ClassInfo();
    TClass ClassType() const override;

    TCoolBand* Add() { return static_cast<TCoolBand*>(TCollection::Add()); }
    TCoolBand* Items(int index) const { return static_cast<TCoolBand*>(TCollection::Items(index)); }
    // The band holding `control`, or null.
    TCoolBand* FindBand(TControl* control) const;

protected:
    void Update(TCollectionItem* item) override;

private:
    TCoolBar* m_bar;
};

class TCoolBar : public TToolWindow
{
public:
    // Aligned to the top, 150 x 75.
    explicit TCoolBar(TComponent* owner);
    ~TCoolBar() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TCoolBands* Bands() noexcept { return &m_bands; }
    void SetBands(TCoolBands* value) { m_bands.Assign(value); }
    bool AutoSize() const noexcept { return m_autoSize; }
    void SetAutoSize(bool value) override;
    TBorderStyle BandBorderStyle() const noexcept { return m_bandBorderStyle; }
    void SetBandBorderStyle(TBorderStyle value);
    bool FixedOrder() const noexcept { return m_fixedOrder; }
    void SetFixedOrder(bool value) { m_fixedOrder = value; }
    bool FixedSize() const noexcept { return m_fixedSize; }
    void SetFixedSize(bool value);
    bool ShowText() const noexcept { return m_showText; }
    void SetShowText(bool value);
    bool Vertical() const noexcept { return m_vertical; }
    void SetVertical(bool value) { m_vertical = value; }
    // The bands' images (a reference with a change link).
    TCustomImageList* Images() const noexcept { return m_images; }
    void SetImages(TCustomImageList* value);
    // The background tiled under the bands; assigned, never shared.
    TBitmap* Bitmap() noexcept { return m_bitmap.get(); }
    void SetBitmap(TBitmap* value) { m_bitmap->Assign(value); }

    TNotifyEvent OnChange;

protected:
    void AlignControls(TControl* control, TRect& rect) override;
    void Notification(TComponent* component, TOperation operation) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Reframe_() override;

private:
    friend class TCoolBand;
    friend class TCoolBands;
    void Layout_();
    int GripperOf_(const TCoolBand* band) const;
    // The band's image index when Images holds it, else -1.
    int ImageOf_(const TCoolBand* band) const;
    void ImagesChanged_(TObject*);
    void BitmapChanged_(TObject*);

    TCoolBands m_bands;
    bool m_autoSize = false;
    TBorderStyle m_bandBorderStyle = bsSingle;
    bool m_fixedOrder = false;
    bool m_fixedSize = false;
    bool m_showText = true;
    bool m_vertical = false;
    TCustomImageList* m_images = nullptr;
    TOwnedPtr<TChangeLink> m_imageLink;
    TOwnedPtr<TBitmap> m_bitmap;
    bool m_laying = false;
    TCoolBand* m_dragged = nullptr; // its gripper held
    int m_dragFrom = 0;
    int m_leftStart = 0; // the left neighbour's width at the press
    int m_ownStart = 0;
};

} // namespace Vcl
