// The imaging kit's image view: a picture shown at a zoom, scrolled with the
// window's scroll bars and panned with the grab hand.
//
// Geometry. The scale is Zoom / 100, or with BestFit min(client width / image width,
// client height / image height) taken exactly; the drawn size is the image's size
// times the scale, rounded down. The image's left edge in the client is 0, or half the
// spare width when Center is set and the drawn image is narrower than the client
// (likewise its top). Client pixel (x, y) shows image pixel
// (floor((x - left + ScrollPos.x) / scale), floor((y - top + ScrollPos.y) / scale))
// where that lies in the image (nearest-neighbour, no smoothing); every other pixel is
// the background Color, as are the transparent pixels of a transparent picture. The
// client is composed in a DIB section of the view's own and copied to the window with
// one BitBlt.
//
// Scrolling. With Scrolling a bar appears on each axis where the drawn image is
// larger than the client (a bar that appears narrows the client for the other
// axis); the scroll position stays within 0 .. drawn size - client size. Without
// Scrolling there are no bars and the image is cut at the client's edge, though
// ScrollTo and panning still move it. ScrollBarWidth is stored only: the window layer
// draws every bar in the system's width.
//
// The mouse. With PanMode and GrabHandCursor, over an image larger than the client
// the pointer is an open hand (a closed one while the left button is down) and
// dragging moves the image with the pointer. Without PanMode a left click zooms in
// and a right click zooms out, the clicked image point kept under the pointer.
//
// Loading. LoadFromFile (and setting ImageName) reads the file through TPicture's
// registered formats and decodes it at once. A missing file raises EFOpenError
// "Cannot open file %s" with the system's error; an extension no format reads
// EInvalidGraphic "Unknown picture file extension (.%s)"; a file its reader refuses
// EInvalidGraphic "Image file \"%s\" is not valid". A failed load leaves the image,
// ImageName, zoom and scroll position as they were.
//
// Threads: the user-interface thread only.
#pragma once

#include <platform/vcl/classes.h>
#include <platform/vcl/controls.h>
#include <platform/vcl/graphics.h>
#include <platform/vcl/imglist.h>

#include <cstdint>
#include <vector>

namespace Imaging {

class TILMultiImageToolBar;
class TMMOpenDialog;

class TPMultiImage : public Vcl::TCustomControl
{
public:
    explicit TPMultiImage(Vcl::TComponent* owner);
    ~TPMultiImage() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // ---- the picture ----
    Vcl::TPicture* Picture() noexcept { return m_picture.get(); }
    void SetPicture(Vcl::TPicture* value) { m_picture->Assign(value); }
    // The file's path as 1252 text; setting it loads the file, the empty name clears.
    // A form that names its file stores no picture data; read from a form, a file that
    // no longer loads leaves the view empty instead of failing the form.
    const Vcl::AnsiString& ImageName() const noexcept { return m_imageName; }
    void SetImageName(const Vcl::AnsiString& value);
    void LoadFromFile(const Vcl::AnsiString& fileName);
    void Clear();
    bool Empty() const;
    int ImageWidth() const { return m_picture->Width(); }
    int ImageHeight() const { return m_picture->Height(); }

    // ---- zoom ----
    // Percent, clamped to ZoomStep .. 3200; with BestFit the scale that gives, rounded down.
    int Zoom() const;
    void SetZoom(int value);
    int ZoomStep() const noexcept { return m_zoomStep; }
    void SetZoomStep(int value);
    bool BestFit() const noexcept { return m_bestFit; }
    void SetBestFit(bool value);
    // Zoom + ZoomStep and Zoom - ZoomStep (never below ZoomStep), BestFit off.
    void ZoomIn();
    void ZoomOut();
    // 100 %, BestFit off, scrolled to the top left.
    void ResetZoom();
    void FitToWindow() { SetBestFit(true); }

    // ---- placement ----
    bool Center() const noexcept { return m_center; }
    void SetCenter(bool value);
    bool Scrolling() const noexcept { return m_scrolling; }
    void SetScrolling(bool value);
    int ScrollBarWidth() const noexcept { return m_scrollBarWidth; }
    void SetScrollBarWidth(int value) { m_scrollBarWidth = value; }
    // Scrolls so that the image's centre is in the client's centre.
    void CenterImage();
    void ScrollTo(int x, int y);
    Vcl::TPoint ScrollPos() const { return {m_scrollX, m_scrollY}; }
    // The drawn image's rectangle in client coordinates.
    Vcl::TRect ImageRect();

    // ---- the mouse ----
    bool GrabHandCursor() const noexcept { return m_grabHandCursor; }
    void SetGrabHandCursor(bool value) { m_grabHandCursor = value; }
    bool PanMode() const noexcept { return m_panMode; }
    void SetPanMode(bool value);
    // The grab hand's two shapes.
    static platform::HCURSOR HandCursor(bool closed);

    // A new image (or none).
    Vcl::TNotifyEvent OnChange;
    Vcl::TNotifyEvent OnZoomChange;

protected:
    void Paint() override;
    void Resize() override;
    void CreateWnd() override;
    void MouseDown(Vcl::TMouseButton button, Vcl::TShiftState shift, int x, int y) override;
    void MouseMove(Vcl::TShiftState shift, int x, int y) override;
    void MouseUp(Vcl::TMouseButton button, Vcl::TShiftState shift, int x, int y) override;

    void WMHScroll(Vcl::TMessage& message);
    void WMVScroll(Vcl::TMessage& message);
    void WMSetCursor(Vcl::TMessage& message);

private:
    friend class TILMultiImageToolBar;
    friend class TMMOpenDialog; // paints the view into its preview's device context

    bool IsPictureStored_() const { return m_imageName.IsEmpty(); }
    struct Scale
    {
        std::int64_t num = 100, den = 100; // drawn = image * num / den
    };
    Scale Scale_();
    Vcl::TPoint DrawnSize_();
    Vcl::TRect Client_();
    void Layout_(); // scroll bars and the scroll position after a change of geometry
    void Scroll_(int which, int code);
    void ZoomAt_(int zoom, int x, int y);
    static int KeepUnder_(double point, int at, int origin, std::int64_t num, std::int64_t den);
    void ZoomChanged_(int before);
    bool Pannable_();
    void PictureChanged_(Vcl::TObject* sender);
    // The pixels to sample (0x00RRGGBB in the DIB's byte order) and the mask.
    void Source_(std::vector<const std::uint32_t*>& rows, const std::vector<std::uint8_t>*& mask);

    Vcl::TOwnedPtr<Vcl::TPicture> m_picture;
    Vcl::TOwnedPtr<Vcl::TBitmap> m_rendered; // a graphic of another kind, drawn once at its size
    Vcl::AnsiString m_imageName;
    int m_zoom = 100;
    int m_zoomStep = 10;
    bool m_bestFit = false;
    bool m_center = true;
    bool m_scrolling = true;
    int m_scrollBarWidth = 12;
    bool m_grabHandCursor = true;
    bool m_panMode = true;
    int m_scrollX = 0;
    int m_scrollY = 0;
    bool m_horzShown = false;
    bool m_vertShown = false;
    bool m_laying = false;
    // The drag in progress: where it began and the scroll position then.
    bool m_dragging = false;
    int m_dragX = 0, m_dragY = 0, m_dragScrollX = 0, m_dragScrollY = 0;
    Vcl::TOwnedPtr<Vcl::TBitmap> m_frame; // the client's pixels, composed before they are shown
    // The tool bars bound to the view, repainted when what they show of it changes.
    std::vector<TILMultiImageToolBar*> m_toolBars;
    void ToolBarsChanged_();
};

// The tool bar's buttons, in the order of the bar and of Hints.
enum class TILToolButton
{
    tbPanZoom,
    tbZoomOut,
    tbZoomIn,
    tbBestFit,
    tbCenter,
    tbPanZoomWindow,
    tbZoomOutWindow,
    tbZoomInWindow,
    tbBestFitWindow,
    tbCenterWindow,
    tbResetZoom,
    tbCut,
    tbCopy,
    tbPaste,
    tbUndoPaste,
    tbAnnotate,
    tbFlip,
    tbRotate90,
    tbRotate180,
    tbEffects,
};
using enum TILToolButton;
using TILToolButtons = Vcl::Set<TILToolButton>;
inline constexpr int kILToolButtonCount = 20;
extern const Vcl::TTypeInfo kTILToolButtonsTypeInfo;

// A row of flat buttons (23 x 22, a 16 x 16 image each) acting on the bound view:
// pan/zoom toggles PanMode (drawn down while panning), zoom out and zoom in step,
// best fit sets BestFit, centre calls CenterImage, reset calls ResetZoom. Each is
// disabled while the view is empty or none is bound. The other buttons are kept so
// that stored forms load: shown when made visible, always disabled, doing nothing.
// Resting the pointer on a button shows its line of Hints as the control's hint.
class TILMultiImageToolBar : public Vcl::TCustomControl
{
public:
    static constexpr int kButtonWidth = 23;
    static constexpr int kButtonHeight = 22;

    explicit TILMultiImageToolBar(Vcl::TComponent* owner);
    ~TILMultiImageToolBar() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    TPMultiImage* MultiImage() const noexcept { return m_multiImage; }
    void SetMultiImage(TPMultiImage* value);
    TILToolButtons VisibleButtons() const noexcept { return m_visibleButtons; }
    void SetVisibleButtons(TILToolButtons value);
    // Twenty lines, the hint of each button in the order of TILToolButton.
    Vcl::TStrings* Hints() noexcept { return m_hints.get(); }
    void SetHints(Vcl::TStrings* value) { m_hints->Assign(value); }
    bool Flat() const noexcept { return m_flat; }
    void SetFlat(bool value);

    // The button's rectangle in the client; empty for one not visible.
    Vcl::TRect ButtonRect(TILToolButton button);
    bool ButtonEnabled(TILToolButton button);
    // The button at a client point, or -1.
    int ButtonAt(int x, int y);

protected:
    void Paint() override;
    void Notification(Vcl::TComponent* component, Vcl::TOperation operation) override;
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    void MouseDown(Vcl::TMouseButton button, Vcl::TShiftState shift, int x, int y) override;
    void MouseMove(Vcl::TShiftState shift, int x, int y) override;
    void MouseUp(Vcl::TMouseButton button, Vcl::TShiftState shift, int x, int y) override;

    void CMHintShow(Vcl::TMessage& message);
    void CMMouseLeave(Vcl::TMessage& message);

private:
    Vcl::TStrings* GetHints_() { return m_hints.get(); }
    void Run_(TILToolButton button);
    void HintsChanged_(Vcl::TObject* sender);

    TPMultiImage* m_multiImage = nullptr;
    TILToolButtons m_visibleButtons;
    Vcl::TOwnedPtr<Vcl::TStringList> m_hints;
    Vcl::TOwnedPtr<Vcl::TImageList> m_images;
    bool m_flat = true;
    int m_hot = -1;     // the button under the pointer
    int m_pressed = -1; // the button the left button went down on
};

} // namespace Imaging
