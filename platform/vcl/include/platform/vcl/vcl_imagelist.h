// Image lists: a component over an image list of platform/comctl, and the change links
// through which the list's users (menus, tool bars, trees, speed buttons) hear of its
// changes.
//
// The handle is made on first need (Handle, or anything that adds an image) from
// Width, Height, Masked and AllocBy; until then the list is empty. Changing Width or
// Height empties it. Without ShareImages the list destroys its handle with itself or
// when another is set; with it the handle is left to whoever made it.
//
// Users. Every user holds a TChangeLink registered with RegisterChanges and repaints
// on its OnChange; a user owned elsewhere also asks FreeNotification of the list. A
// list that goes first clears the Sender of every link still registered, and its
// users hear Notification(list, opRemove) as for any component.
//
// Form files: the images are the defined binary property "Bitmap", the bytes of
// ImageList_Write, read back with ImageList_Read; a failure raises EReadError
// "Failed to read ImageList data from stream" (EWriteError "Failed to write ImageList
// data to stream" when writing) and leaves the list as it was.
#pragma once

#include "platform/vcl/vcl_bitmap.h"
#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_icon.h"

#include <platform/comctl.h>

#include <cstdint>
#include <vector>

namespace Vcl {

class TCustomImageList;

enum class TDrawingStyle
{
    dsFocus,
    dsSelected,
    dsNormal,
    dsTransparent
};
using enum TDrawingStyle;

enum class TImageType
{
    itImage,
    itMask
};
using enum TImageType;

// What GetResource loads; only bitmaps are image lists' resources here.
enum class TResType
{
    rtBitmap,
    rtCursor,
    rtIcon
};
using enum TResType;

enum class TLoadResource
{
    lrDefaultColor,
    lrDefaultSize,
    lrFromFile,
    lrMap3DColors,
    lrTransparent,
    lrMonoChrome
};
using enum TLoadResource;
using TLoadResources = Set<TLoadResource>;

// An overlay of an image list: 0 ... 3 (ImageList_SetOverlayImage's 1 ... 4).
using TOverlay = std::uint8_t;

extern const TTypeInfo kTDrawingStyleTypeInfo;
extern const TTypeInfo kTImageTypeTypeInfo;

// A user's ear on an image list. Destroying a registered link unregisters it.
class TChangeLink : public TObject
{
public:
    static TClass ClassInfo();
    TClass ClassType() const override;

    // Null while it is registered with no list.
    TCustomImageList* Sender() const noexcept { return m_sender; }
    void SetSender(TCustomImageList* sender) noexcept { m_sender = sender; }
    // Calls OnChange with the list as the sender.
    virtual void Change();

    TNotifyEvent OnChange;

protected:
    void Destroy() override;

private:
    TCustomImageList* m_sender = nullptr;
};

class TCustomImageList : public TComponent
{
public:
    explicit TCustomImageList(TComponent* owner);
    ~TCustomImageList() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // Another image list's settings and a copy of its images.
    void Assign(TPersistent* source) override;

    // ---- properties ----
    int Width() const noexcept { return m_width; }
    void SetWidth(int value);
    int Height() const noexcept { return m_height; }
    void SetHeight(int value);
    int AllocBy() const noexcept { return m_allocBy; }
    void SetAllocBy(int value) { m_allocBy = value; }
    // The colour masked pixels take in dsNormal (clNone: left as they are).
    TColor BkColor() const noexcept { return m_bkColor; }
    void SetBkColor(TColor value);
    // The colour dsFocus and dsSelected blend with (clNone: the destination's colour).
    TColor BlendColor() const noexcept { return m_blendColor; }
    void SetBlendColor(TColor value);
    TDrawingStyle DrawingStyle() const noexcept { return m_drawingStyle; }
    void SetDrawingStyle(TDrawingStyle value);
    TImageType ImageType() const noexcept { return m_imageType; }
    void SetImageType(TImageType value);
    // Changing it makes the list anew, empty.
    bool Masked() const noexcept { return m_masked; }
    void SetMasked(bool value);
    bool ShareImages() const noexcept { return m_shareImages; }
    void SetShareImages(bool value) { m_shareImages = value; }
    int Count() const;

    // ---- the handle ----
    platform::HIMAGELIST Handle();
    // Takes a handle of platform/comctl (null: none); Width, Height and BkColor
    // follow it. The old handle is destroyed unless ShareImages.
    void SetHandle(platform::HIMAGELIST value);
    bool HandleAllocated() const noexcept { return m_handle != nullptr; }

    // ---- images ----
    // Each answers the index of the first image added, -1 when nothing was added.
    // A bitmap wider than Width adds ⌊width / Width⌋ images.
    int Add(TBitmap* image, TBitmap* mask);
    // ColorToRGB of the colour is the mask colour (clFuchsia and 0xFF00FF are one).
    int AddMasked(TBitmap* image, TColor maskColor);
    int AddIcon(TIcon* image);
    // Copies of every image of the other list (of the same size).
    void AddImages(TCustomImageList* value);
    // At an index 0 ... Count; EInvalidOperation "Invalid ImageList Index" outside,
    // "Unable to insert image" when nothing could be added.
    void Insert(int index, TBitmap* image, TBitmap* mask);
    void InsertMasked(int index, TBitmap* image, TColor maskColor);
    void InsertIcon(int index, TIcon* image);
    // EInvalidOperation "Unable to Replace Image" for an index out of range or an
    // unusable picture.
    void Replace(int index, TBitmap* image, TBitmap* mask);
    void ReplaceMasked(int index, TBitmap* newImage, TColor maskColor);
    void ReplaceIcon(int index, TIcon* image);
    // An index at or above Count raises EInvalidOperation "Invalid ImageList Index";
    // -1 deletes every image.
    void Delete(int index);
    void Clear();
    // EInvalidOperation "Invalid ImageList Index" unless both are below Count.
    void Move(int curIndex, int newIndex);

    // ---- drawing ----
    // With DrawingStyle and ImageType. Disabled: the image's shape (its pixels that
    // are neither masked nor white) painted at (x + 1, y + 1) in clBtnHighlight, then
    // at (x, y) in clBtnShadow. An index out of range draws nothing.
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
    void Draw(TCanvas* canvas, int x, int y, int index, TDrawingStyle drawingStyle, TImageType imageType,
              bool enabled = true);
    // The image with the overlay's image drawn over it.
    void DrawOverlay(TCanvas* canvas, int x, int y, int imageIndex, TOverlay overlay, bool enabled = true);
    void DrawOverlay(TCanvas* canvas, int x, int y, int imageIndex, TOverlay overlay,
                     TDrawingStyle drawingStyle, TImageType imageType, bool enabled = true);
    // Makes image `imageIndex` overlay `overlay`; false when either is out of range.
    bool Overlay(int imageIndex, TOverlay overlay);

    // ---- pictures of the images ----
    // The image drawn (as Draw does) on the bitmap, sized Width x Height.
    void GetBitmap(int index, TBitmap* image);
    // The image and its mask as the icon's handle.
    void GetIcon(int index, TIcon* image);
    // The list's own strips (ImageList_GetImageInfo): the caller must not delete them.
    platform::HBITMAP GetImageBitmap();
    platform::HBITMAP GetMaskBitmap();

    // ---- resources ----
    // A bitmap resource of the module (FileLoad, or lrFromFile: a bitmap file) cut
    // into images `width` wide (0: as wide as the bitmap is high), masked by the
    // colour (clNone: not masked), in place of the list's images; Width and Height
    // follow the bitmap. Only rtBitmap; false when nothing could be loaded.
    bool GetInstRes(platform::HMODULE instance, TResType resType, const AnsiString& name, int width,
                    TLoadResources loadFlags, TColor maskColor);
    // The executable's resources.
    bool GetResource(TResType resType, const AnsiString& name, int width, TLoadResources loadFlags,
                     TColor maskColor);
    bool FileLoad(TResType resType, const AnsiString& name, TColor maskColor);

    // ---- users ----
    void RegisterChanges(TChangeLink* value);
    void UnRegisterChanges(TChangeLink* value);

    TNotifyEvent OnChange;

protected:
    // Tells every registered link, then OnChange.
    virtual void Change();
    // Draws image `index` with the ILD_ style (overlay bits included).
    virtual void DoDraw(int index, TCanvas* canvas, int x, int y, unsigned style, bool enabled);
    void DefineProperties(TFiler* filer) override;
    void Destroy() override;

private:
    void FreeHandle_();
    void MakeAnew_();
    void SetSize_(int width, int height);
    void CheckIndex_(int index) const;
    // Adds at the end, then moves the new image to `index` (checked first).
    void InsertAt_(int index, int added);
    unsigned Style_(TDrawingStyle drawingStyle, TImageType imageType) const;
    void ReadData_(TStream* stream);
    void WriteData_(TStream* stream);
    std::vector<std::uint8_t> Written_();

    platform::HIMAGELIST m_handle = nullptr;
    int m_width = 16;
    int m_height = 16;
    int m_allocBy = 4;
    TColor m_bkColor = clNone;
    TColor m_blendColor = clNone;
    TDrawingStyle m_drawingStyle = dsNormal;
    TImageType m_imageType = itImage;
    bool m_masked = true;
    bool m_shareImages = false;
    std::vector<TChangeLink*> m_clients;
};

// The list the designer and form files know.
class TImageList : public TCustomImageList
{
public:
    using TCustomImageList::TCustomImageList;

    static TClass ClassInfo();
    TClass ClassType() const override;
};

// A user's reference to a list: `field` becomes `value`, `link` leaves the old list
// and joins the new one, and `holder` hears of the new one's end (a notification of
// the old one stays: the holder may refer to it elsewhere, and checks its fields).
void SetImageListReference(TCustomImageList*& field, TCustomImageList* value, TChangeLink* link,
                           TComponent* holder);

} // namespace Vcl
