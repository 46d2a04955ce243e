// Image lists and their change links.
#include "platform/vcl/vcl_imagelist.h"

#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_filer.h"
#include "vcl_resources.h"

#include <platform/resources.h>
#include <platform/stream.h>

#include <algorithm>

namespace Vcl {
namespace Private {
namespace {

// Wraps a native image list handle in a component that creates it on first need, edits it, draws
// from it, stores it in form files and tells registered links about changes. Handle() builds the
// native list from the size, mask, growth and colour fields; SetHandle goes the other way and
// takes size and background from a list made elsewhere. Editing methods end in Change(), which
// calls the links and then the list's own OnChange. Drawing funnels through DoDraw. Links and
// lists point at each other, so both sides unregister before they are destroyed.
constexpr platform::ResourceString kStrings[] = {
    {IDS_IMAGE_INDEX, u"Ung\u00FCltiger ImageList-Index", u"Invalid ImageList Index"},
    {IDS_IMAGE_READ, u"Fehler beim Lesen der ImageList-Daten aus dem Stream",
     u"Failed to read ImageList data from stream"},
    {IDS_IMAGE_WRITE, u"Fehler beim Schreiben der ImageList-Daten in den Stream",
     u"Failed to write ImageList data to stream"},
    {IDS_INSERT_IMAGE, u"Bild kann nicht eingef\u00FCgt werden", u"Unable to insert image"},
    {IDS_REPLACE_IMAGE, u"Bild kann nicht ersetzt werden", u"Unable to Replace Image"},
    {IDS_INVALID_IMAGE_LIST, u"Ung\u00FCltige ImageList", u"Invalid ImageList"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Private

namespace {

constexpr const char* kDrawingStyleNames[] = {"dsFocus", "dsSelected", "dsNormal", "dsTransparent"};
constexpr const char* kImageTypeNames[] = {"itImage", "itMask"};

// A colour as the image-list calls take it.
platform::COLORREF Rgb(TColor color)
{
    // The two special values are sorted out before ColorToRGB, because the native calls have their
    // own markers for no colour and default colour.
    if (color == clNone)
        return platform::CLR_NONE;
    if (color == clDefault)
        return platform::CLR_DEFAULT;
    return platform::COLORREF(ColorToRGB(color));
}

// Lets callers leave out a bitmap, usually the mask: a null object becomes a null handle.
platform::HBITMAP HandleOf(TBitmap* bitmap)
{
    return bitmap ? bitmap->Handle() : nullptr;
}

} // namespace

const TTypeInfo kTDrawingStyleTypeInfo = EnumType("TDrawingStyle", kDrawingStyleNames);
const TTypeInfo kTImageTypeTypeInfo = EnumType("TImageType", kImageTypeNames);

// ---- TChangeLink ---------------------------------------------------------------------

TClass TChangeLink::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TChangeLink", &TObject::ClassInfo};
    return &kClass;
}

TClass TChangeLink::ClassType() const
{
    return ClassInfo();
}

// The handler receives the list as its sender, not the link.
void TChangeLink::Change()
{
    if (OnChange)
        OnChange(m_sender);
}

// Leaves the list first, or the list would keep a pointer to a destroyed link and call it at the
// next change.
void TChangeLink::Destroy()
{
    if (m_sender)
        m_sender->UnRegisterChanges(this);
    TObject::Destroy();
}

// ---- TCustomImageList ------------------------------------------------------------------

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::~TCustomImageList()
{
    // After Destroy() the handle is already null and this does nothing; it matters when the
    // destructor runs without it.
    FreeHandle_();
}

TClass TCustomImageList::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TCustomImageList", &TComponent::ClassInfo};
    return &kClass;
}

TClass TCustomImageList::ClassType() const
{
    return ClassInfo();
}

// The loop ends because UnRegisterChanges erases the entry it is given. The links are not
// destroyed here; they only lose their sender.
void TCustomImageList::Destroy()
{
    // The users' links first, so that nothing they do while the list goes reaches it.
    while (!m_clients.empty())
        UnRegisterChanges(m_clients.back());
    FreeHandle_();
    TComponent::Destroy();
}

void TCustomImageList::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TCustomImageList*>(source);
    if (!other) {
        TComponent::Assign(source);
        return;
    }
    // Must come before FreeHandle_, which would otherwise destroy the very images that are to be
    // copied.
    if (other == this)
        return;
    FreeHandle_();
    m_width = other->m_width;
    m_height = other->m_height;
    m_allocBy = other->m_allocBy;
    m_bkColor = other->m_bkColor;
    m_blendColor = other->m_blendColor;
    m_drawingStyle = other->m_drawingStyle;
    m_imageType = other->m_imageType;
    m_masked = other->m_masked;
    // A duplicate, not the same handle, so later edits to one list do not show in the other. A
    // source without a handle leaves this one without, to be created on demand. Links and OnChange
    // are not copied.
    if (other->m_handle)
        m_handle = platform::ImageList_Duplicate(other->m_handle);
    Change();
}

// ---- properties ----

void TCustomImageList::SetWidth(int value)
{
    SetSize_(value, m_height);
}

void TCustomImageList::SetHeight(int value)
{
    SetSize_(m_width, value);
}

// Both size setters end here. A new size costs the images already held, so set it before adding
// any. Without a handle only the fields change, and Handle() uses them at creation. A side below 1
// raises before anything is altered.
void TCustomImageList::SetSize_(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    if (width < 1 || height < 1)
        Private::ErrRes<EInvalidOperation>(Private::IDS_INVALID_IMAGE_LIST);
    m_width = width;
    m_height = height;
    if (m_handle)
        platform::ImageList_SetIconSize(m_handle, m_width, m_height); // empties it
    Change();
}

void TCustomImageList::SetBkColor(TColor value)
{
    if (value == m_bkColor)
        return;
    m_bkColor = value;
    // With no handle yet the field is enough, since Handle() applies it when it creates the list.
    if (m_handle)
        platform::ImageList_SetBkColor(m_handle, Rgb(value));
    Change();
}

void TCustomImageList::SetBlendColor(TColor value)
{
    if (value == m_blendColor)
        return;
    // Nothing to tell the native list: DoDraw passes the blend colour with each enabled draw.
    m_blendColor = value;
    Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle value)
{
    if (value == m_drawingStyle)
        return;
    m_drawingStyle = value;
    Change();
}

void TCustomImageList::SetImageType(TImageType value)
{
    if (value == m_imageType)
        return;
    m_imageType = value;
    Change();
}

// The mask flag is fixed when a native list is created, so the handle is dropped and the images
// with it. The next Handle() call creates an empty list with the new setting.
void TCustomImageList::SetMasked(bool value)
{
    if (value == m_masked)
        return;
    m_masked = value;
    MakeAnew_();
}

int TCustomImageList::Count() const
{
    // Does not create a handle just to count: a list without one is empty.
    return m_handle ? platform::ImageList_GetImageCount(m_handle) : 0;
}

// ---- the handle ----

platform::HIMAGELIST TCustomImageList::Handle()
{
    // Created on first use, so that the properties can be set beforehand. The result is never
    // null, as a failed creation raises. Code that merely reads or draws tests m_handle instead
    // and so avoids creating an empty list.
    if (!m_handle) {
        const UINT flags = platform::ILC_COLORDDB | (m_masked ? platform::ILC_MASK : 0);
        m_handle = platform::ImageList_Create(m_width, m_height, flags, m_allocBy, m_allocBy);
        if (!m_handle)
            Private::ErrRes<EInvalidOperation>(Private::IDS_INVALID_IMAGE_LIST);
        platform::ImageList_SetBkColor(m_handle, Rgb(m_bkColor));
    }
    return m_handle;
}

void TCustomImageList::SetHandle(platform::HIMAGELIST value)
{
    if (value == m_handle)
        return;
    // Released under the current ShareImages setting, before the new value is stored. Passing null
    // just drops the images and keeps size and colour for the next creation.
    FreeHandle_();
    m_handle = value;
    int cx = 0, cy = 0;
    if (m_handle && platform::ImageList_GetIconSize(m_handle, &cx, &cy)) {
        m_width = cx;
        m_height = cy;
        const platform::COLORREF bk = platform::ImageList_GetBkColor(m_handle);
        // The reverse of Rgb for a missing background, so that clNone survives the way out and
        // back.
        m_bkColor = bk == platform::CLR_NONE ? clNone : TColor(bk);
    }
    Change();
}

void TCustomImageList::FreeHandle_()
{
    // A shared handle stays with whoever made it; a handle another list already
    // destroyed fails here harmlessly (error 87), never twice.
    if (m_handle && !m_shareImages)
        platform::ImageList_Destroy(m_handle);
    // Cleared even when the handle was shared and left alive, so a second call has nothing to
    // release and Handle() starts afresh.
    m_handle = nullptr;
}

void TCustomImageList::MakeAnew_()
{
    FreeHandle_();
    Change();
}

// ---- images ----

void TCustomImageList::CheckIndex_(int index) const
{
    // A list without a handle counts 0, so every index fails here, and code after the check can
    // rely on m_handle.
    if (index < 0 || index >= Count())
        Private::ErrRes<EInvalidOperation>(Private::IDS_IMAGE_INDEX);
}

// Returns the index of the first new image, or -1 on failure, in which case nobody is notified. A
// bitmap several images wide adds them all in one call.
int TCustomImageList::Add(TBitmap* image, TBitmap* mask)
{
    const int index = platform::ImageList_Add(Handle(), HandleOf(image), HandleOf(mask));
    if (index >= 0)
        Change();
    return index;
}

// Pixels of maskColor become the transparent part. The colour goes through Rgb, so system colours
// are resolved first.
int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor)
{
    const int index = platform::ImageList_AddMasked(Handle(), HandleOf(image), Rgb(maskColor));
    if (index >= 0)
        Change();
    return index;
}

int TCustomImageList::AddIcon(TIcon* image)
{
    const int index = platform::ImageList_AddIcon(Handle(), image ? image->Handle() : nullptr);
    if (index >= 0)
        Change();
    return index;
}

void TCustomImageList::AddImages(TCustomImageList* value)
{
    if (!value || !value->m_handle)
        return;
    // Each image as its picture without the mask and its mask, added as a pair.
    const int count = value->Count();
    // The count is taken once before the loop, so a list added to itself stops after its original
    // images instead of chasing its own growth. Users are told once at the end, not per image.
    for (int i = 0; i < count; ++i) {
        TOwnedPtr<TBitmap> image = CreateOwned<TBitmap>();
        TOwnedPtr<TBitmap> mask = CreateOwned<TBitmap>();
        image->SetSize(value->m_width, value->m_height);
        mask->SetSize(value->m_width, value->m_height);
        platform::ImageList_DrawEx(value->m_handle, i, image->Canvas()->Handle(), 0, 0, 0, 0,
                                   platform::CLR_NONE, platform::CLR_NONE, platform::ILD_IMAGE);
        platform::ImageList_DrawEx(value->m_handle, i, mask->Canvas()->Handle(), 0, 0, 0, 0,
                                   platform::CLR_NONE, platform::CLR_NONE, platform::ILD_MASK);
        platform::ImageList_Add(Handle(), image->Handle(), mask->Handle());
    }
    Change();
}

void TCustomImageList::InsertAt_(int index, int before)
{
    // The callers ignore the result of their add call; a count that has not grown is how its
    // failure is noticed, and it raises here.
    const int added = Count() - before;
    if (added <= 0)
        Private::ErrRes<EInvalidOperation>(Private::IDS_INSERT_IMAGE);
    // Moves the new images from the end to index by swapping neighbours, which keeps the order of
    // both groups. With A B C, X Y added and index 1: the first round swaps X down to A X B C Y,
    // the second swaps Y down to A X Y B C.
    for (int k = 0; k < added; ++k)
        for (int at = before + k; at > index + k; --at)
            platform::ImageList_Copy(m_handle, at, m_handle, at - 1, platform::ILCF_SWAP);
    Change();
}

void TCustomImageList::Insert(int index, TBitmap* image, TBitmap* mask)
{
    // Counted before the add, since InsertAt_ finds the new images from this number. An index
    // equal to the count is allowed and appends. InsertMasked and InsertIcon follow the same
    // steps.
    const int before = Count();
    if (index < 0 || index > before)
        Private::ErrRes<EInvalidOperation>(Private::IDS_IMAGE_INDEX);
    platform::ImageList_Add(Handle(), HandleOf(image), HandleOf(mask));
    InsertAt_(index, before);
}

void TCustomImageList::InsertMasked(int index, TBitmap* image, TColor maskColor)
{
    const int before = Count();
    if (index < 0 || index > before)
        Private::ErrRes<EInvalidOperation>(Private::IDS_IMAGE_INDEX);
    platform::ImageList_AddMasked(Handle(), HandleOf(image), Rgb(maskColor));
    InsertAt_(index, before);
}

void TCustomImageList::InsertIcon(int index, TIcon* image)
{
    const int before = Count();
    if (index < 0 || index > before)
        Private::ErrRes<EInvalidOperation>(Private::IDS_IMAGE_INDEX);
    platform::ImageList_AddIcon(Handle(), image ? image->Handle() : nullptr);
    InsertAt_(index, before);
}

void TCustomImageList::Replace(int index, TBitmap* image, TBitmap* mask)
{
    // The range check on index is left to the native call, whose failure raises the same error as
    // a missing handle. It never creates a list, as there would be nothing to replace.
    if (!m_handle || !platform::ImageList_Replace(m_handle, index, HandleOf(image), HandleOf(mask)))
        Private::ErrRes<EInvalidOperation>(Private::IDS_REPLACE_IMAGE);
    Change();
}

void TCustomImageList::ReplaceMasked(int index, TBitmap* newImage, TColor maskColor)
{
    // Added at the end, copied over the image, and the end taken off again.
    const int count = Count();
    // An index that passes also proves that m_handle exists, because the count is 0 without one.
    if (index < 0 || index >= count)
        Private::ErrRes<EInvalidOperation>(Private::IDS_REPLACE_IMAGE);
    const int added = platform::ImageList_AddMasked(m_handle, HandleOf(newImage), Rgb(maskColor));
    if (added < 0)
        Private::ErrRes<EInvalidOperation>(Private::IDS_REPLACE_IMAGE);
    platform::ImageList_Copy(m_handle, index, m_handle, added, platform::ILCF_MOVE);
    // Back to the old count, which also drops any further images that a wide bitmap brought along.
    platform::ImageList_SetImageCount(m_handle, UINT(count));
    Change();
}

void TCustomImageList::ReplaceIcon(int index, TIcon* image)
{
    // The lower bound matters: the native call takes -1 as a request to append, which would pass
    // for a successful replacement.
    if (index < 0 || index >= Count() ||
        platform::ImageList_ReplaceIcon(m_handle, index, image ? image->Handle() : nullptr) < 0)
        Private::ErrRes<EInvalidOperation>(Private::IDS_REPLACE_IMAGE);
    Change();
}

void TCustomImageList::Delete(int index)
{
    // Only the upper bound is checked. Clear() passes -1, which ImageList_Remove understands as
    // all images, so rejecting negative values here would break it. On an empty list -1 passes as
    // well and just notifies.
    if (index >= Count())
        Private::ErrRes<EInvalidOperation>(Private::IDS_IMAGE_INDEX);
    if (m_handle)
        platform::ImageList_Remove(m_handle, index);
    Change();
}

void TCustomImageList::Clear()
{
    Delete(-1);
}

void TCustomImageList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    CheckIndex_(curIndex);
    CheckIndex_(newIndex);
    // Carries the image along by swaps, so those in between shift by one and keep their order.
    // Moving 0 to 2 in A B C D gives B A C D, then B C A D. Both indexes are checked first, so no
    // swap leaves the list.
    const int step = newIndex > curIndex ? 1 : -1;
    for (int at = curIndex; at != newIndex; at += step)
        platform::ImageList_Copy(m_handle, at + step, m_handle, at, platform::ILCF_SWAP);
    Change();
}

// ---- drawing ----

unsigned TCustomImageList::Style_(TDrawingStyle drawingStyle, TImageType imageType) const
{
    // Also the result for a value that the switch does not name.
    unsigned style = platform::ILD_NORMAL;
    switch (drawingStyle) {
    case dsFocus:
        style = platform::ILD_FOCUS;
        break;
    case dsSelected:
        style = platform::ILD_SELECTED;
        break;
    case dsNormal:
        style = platform::ILD_NORMAL;
        break;
    case dsTransparent:
        style = platform::ILD_TRANSPARENT;
        break;
    }
    return imageType == itMask ? style | platform::ILD_MASK : style;
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled)
{
    Draw(canvas, x, y, index, m_drawingStyle, m_imageType, enabled);
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, TDrawingStyle drawingStyle,
                            TImageType imageType, bool enabled)
{
    // Without a handle there are no images, so nothing is drawn and no list is created.
    if (m_handle)
        DoDraw(index, canvas, x, y, Style_(drawingStyle, imageType), enabled);
}

void TCustomImageList::DrawOverlay(TCanvas* canvas, int x, int y, int imageIndex, TOverlay overlay,
                                   bool enabled)
{
    DrawOverlay(canvas, x, y, imageIndex, overlay, m_drawingStyle, m_imageType, enabled);
}

void TCustomImageList::DrawOverlay(TCanvas* canvas, int x, int y, int imageIndex, TOverlay overlay,
                                   TDrawingStyle drawingStyle, TImageType imageType, bool enabled)
{
    // Overlays count from 0 here but from 1 in the native list, so 0 to 3 become 1 to 4; overlay 2
    // is drawn as number 3. Larger values draw nothing.
    if (m_handle && overlay <= 3)
        DoDraw(imageIndex, canvas, x, y,
               Style_(drawingStyle, imageType) | platform::INDEXTOOVERLAYMASK(overlay + 1u), enabled);
}

bool TCustomImageList::Overlay(int imageIndex, TOverlay overlay)
{
    // Uses the same shift by one as DrawOverlay. Handle() may create the list here, and the result
    // is false if the overlay is out of range or the native call refuses it.
    return overlay <= 3 && platform::ImageList_SetOverlayImage(Handle(), imageIndex, overlay + 1) != 0;
}

void TCustomImageList::DoDraw(int index, TCanvas* canvas, int x, int y, unsigned style, bool enabled)
{
    if (!m_handle || !canvas)
        return;
    platform::HDC dc = canvas->Handle();
    if (enabled) {
        // The two zeros for width and height ask for the whole image.
        platform::ImageList_DrawEx(m_handle, index, dc, x, y, 0, 0, Rgb(m_bkColor), Rgb(m_blendColor), style);
        return;
    }
    // The disabled path checks the index itself, before it makes its bitmaps; the enabled one
    // leaves that to the native call.
    if (index < 0 || index >= Count())
        return;
    // The disabled look: the shape is every pixel that is drawn and not white on a
    // white ground; it is stamped in the highlight colour one pixel down and right,
    // then in the shadow colour in place.
    TOwnedPtr<TBitmap> shape = CreateOwned<TBitmap>();
    shape->SetSize(m_width, m_height); // white all over
    // Of the requested style only the overlay bits are kept; focus, selection and mask make no
    // difference to the disabled shape.
    platform::ImageList_DrawEx(m_handle, index, shape->Canvas()->Handle(), 0, 0, 0, 0, platform::CLR_NONE,
                               platform::CLR_NONE,
                               (style & platform::ILD_OVERLAYMASK) | platform::ILD_TRANSPARENT);
    TOwnedPtr<TBitmap> stamp = CreateOwned<TBitmap>();
    stamp->SetSize(m_width, m_height);
    // The order counts: the shadow pass comes last and covers the highlight wherever the two
    // overlap.
    const struct
    {
        TColor color;
        int offset;
    } passes[] = {{clBtnHighlight, 1}, {clBtnShadow, 0}};
    for (const auto& pass : passes) {
        const platform::COLORREF color = platform::COLORREF(ColorToRGB(pass.color));
        // Flipping all 24 colour bits gives a key that can never equal the stamp colour, so
        // TransparentBlt skips exactly the pixels outside the shape.
        const platform::COLORREF key = color ^ 0x00FFFFFF;
        // A COLORREF holds red in its low byte, a 32-bit bitmap pixel holds blue there, so the two
        // are swapped: 0x00112233 becomes 0x00332211.
        const auto word = [](platform::COLORREF c) {
            return std::uint32_t(platform::GetRValue(c)) << 16 | std::uint32_t(platform::GetGValue(c)) << 8 |
                   platform::GetBValue(c);
        };
        for (int row = 0; row < m_height; ++row) {
            const auto* from = static_cast<const std::uint32_t*>(shape->ScanLine(row));
            auto* to = static_cast<std::uint32_t*>(stamp->ScanLine(row));
            for (int col = 0; col < m_width; ++col)
                to[col] = (from[col] & 0xFFFFFF) != 0xFFFFFF ? word(color) : word(key);
        }
        platform::TransparentBlt(dc, x + pass.offset, y + pass.offset, m_width, m_height,
                                 stamp->Canvas()->Handle(), 0, 0, m_width, m_height, key);
    }
}

// ---- pictures of the images ----

void TCustomImageList::GetBitmap(int index, TBitmap* image)
{
    // Draws with the list's own style and image type, so an ImageType of itMask yields the mask.
    // The bitmap is resized to one image first.
    if (!image || !m_handle)
        return;
    image->SetSize(m_width, m_height);
    Draw(image->Canvas(), 0, 0, index);
}

void TCustomImageList::GetIcon(int index, TIcon* image)
{
    if (!image || !m_handle)
        return;
    // If no icon can be made, the target keeps what it had.
    if (platform::HICON icon = platform::ImageList_GetIcon(m_handle, index, platform::ILD_NORMAL))
        image->SetHandle(icon);
}

platform::HBITMAP TCustomImageList::GetImageBitmap()
{
    // One native bitmap holds all the images, so asking for image 0 is enough. It still belongs to
    // the list and must not be deleted by the caller. An empty list gives null; GetMaskBitmap
    // works alike.
    platform::IMAGEINFO info{};
    return m_handle && platform::ImageList_GetImageInfo(m_handle, 0, &info) ? info.hbmImage : nullptr;
}

platform::HBITMAP TCustomImageList::GetMaskBitmap()
{
    platform::IMAGEINFO info{};
    return m_handle && platform::ImageList_GetImageInfo(m_handle, 0, &info) ? info.hbmMask : nullptr;
}

// ---- resources ----

bool TCustomImageList::GetInstRes(platform::HMODULE instance, TResType resType, const AnsiString& name,
                                  int width, TLoadResources loadFlags, TColor maskColor)
{
    // The new list is built completely before SetHandle replaces the old one, so each false return
    // leaves the present images untouched.
    if (resType != rtBitmap)
        return false;
    TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
    try {
        if (loadFlags.Contains(lrFromFile))
            bitmap->LoadFromFile(name);
        else
            bitmap->LoadFromResourceName(instance, name);
    } catch (const Exception&) {
        return false;
    }
    if (bitmap->Empty())
        return false;
    // No width given means square images: a strip 64 wide and 16 high is cut into four of 16 by
    // 16.
    if (width <= 0)
        width = bitmap->Height();
    const bool masked = maskColor != clNone;
    platform::HIMAGELIST list = platform::ImageList_Create(
        width, bitmap->Height(), platform::ILC_COLORDDB | (masked ? platform::ILC_MASK : 0), m_allocBy,
        m_allocBy);
    if (!list)
        return false;
    const int first = masked ? platform::ImageList_AddMasked(list, bitmap->Handle(), Rgb(maskColor))
                             : platform::ImageList_Add(list, bitmap->Handle(), nullptr);
    // The list is still only a local here, so it has to be destroyed by hand.
    if (first < 0) {
        platform::ImageList_Destroy(list);
        return false;
    }
    // Must come before SetHandle, which reads the background back from the handle and would
    // otherwise overwrite m_bkColor with the new list's own.
    platform::ImageList_SetBkColor(list, Rgb(m_bkColor));
    SetHandle(list);
    return true;
}

bool TCustomImageList::GetResource(TResType resType, const AnsiString& name, int width,
                                   TLoadResources loadFlags, TColor maskColor)
{
    return GetInstRes(nullptr, resType, name, width, loadFlags, maskColor);
}

bool TCustomImageList::FileLoad(TResType resType, const AnsiString& name, TColor maskColor)
{
    // The file is cut into images of the list's current width.
    return GetResource(resType, name, m_width, {lrFromFile}, maskColor);
}

// ---- users ----

void TCustomImageList::RegisterChanges(TChangeLink* value)
{
    if (!value)
        return;
    // A link serves one list at a time, so it leaves its former list first. Registering twice with
    // the same list adds no second entry, and it is called once per change.
    if (value->Sender() && value->Sender() != this)
        value->Sender()->UnRegisterChanges(value);
    value->SetSender(this);
    if (std::find(m_clients.begin(), m_clients.end(), value) == m_clients.end())
        m_clients.push_back(value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* value)
{
    auto it = std::find(m_clients.begin(), m_clients.end(), value);
    // A link that is not in this list is left alone, including its sender, which may be another
    // list.
    if (it == m_clients.end())
        return;
    m_clients.erase(it);
    value->SetSender(nullptr);
}

void TCustomImageList::Change()
{
    if (ComponentState().Contains(csDestroying))
        return;
    // A handler may unregister links (its own or others'): each is told while it is
    // still registered.
    const std::vector<TChangeLink*> clients = m_clients;
    // The copy may hold links destroyed by an earlier handler. Looking the pointer up before using
    // it skips them, since a link unregisters in Destroy(). Links added meanwhile wait for the
    // next change.
    for (TChangeLink* link : clients)
        if (std::find(m_clients.begin(), m_clients.end(), link) != m_clients.end())
            link->Change();
    if (OnChange)
        OnChange(this);
}

// ---- form files ----

std::vector<std::uint8_t> TCustomImageList::Written_()
{
    // Starts as an empty stream in memory that grows as the list is written. Its final size is
    // then asked for and the whole read back in one go.
    IStream* stream = SHCreateMemStream(nullptr, 0);
    if (!stream)
        Private::ErrRes<EWriteError>(Private::IDS_IMAGE_WRITE);
    std::vector<std::uint8_t> bytes;
    STATSTG stat{};
    bool ok = platform::ImageList_Write(Handle(), stream) && stream->Stat(&stat, STATFLAG_NONAME) == S_OK;
    if (ok) {
        bytes.resize(std::size_t(stat.cbSize.QuadPart));
        ULONG done = 0;
        // Writing left the position at the end, so it is set back to the start. A short read
        // counts as a failure.
        ok = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr) == S_OK &&
             stream->Read(bytes.data(), ULONG(bytes.size()), &done) == S_OK && done == bytes.size();
    }
    // Released before the check below, so that the raise does not leak the stream.
    stream->Release();
    if (!ok)
        Private::ErrRes<EWriteError>(Private::IDS_IMAGE_WRITE);
    return bytes;
}

void TCustomImageList::WriteData_(TStream* stream)
{
    const std::vector<std::uint8_t> bytes = Written_();
    stream->WriteBuffer(bytes.data(), std::int32_t(bytes.size()));
}

void TCustomImageList::ReadData_(TStream* stream)
{
    // The filer hands over the property's bytes, already in memory; the list is
    // replaced only once they read whole.
    const std::int64_t size = stream->Size() - stream->Position();
    // A position past the end would give a negative size; it is taken as no data.
    std::vector<std::uint8_t> bytes(std::size_t(std::max<std::int64_t>(size, 0)));
    stream->ReadBuffer(bytes.data(), std::int32_t(bytes.size()));
    IStream* source = SHCreateMemStream(bytes.data(), UINT(bytes.size()));
    platform::HIMAGELIST list = source ? platform::ImageList_Read(source) : nullptr;
    if (source)
        source->Release();
    if (!list)
        Private::ErrRes<EReadError>(Private::IDS_IMAGE_READ);
    // Also takes over size and background from the stored list and notifies the users.
    SetHandle(list);
}

void TCustomImageList::DefineProperties(TFiler* filer)
{
    TComponent::DefineProperties(filer);
    bool hasData;
    // With an ancestor the images are written only if they differ from its own. Counts are
    // compared first because they are cheap; the full bytes are made only when both lists hold the
    // same number above 0. An emptied list under a filled ancestor is written too, as the counts
    // differ.
    if (auto* ancestor = dynamic_cast<TCustomImageList*>(filer->Ancestor()))
        hasData = ancestor->Count() != Count() || (Count() > 0 && ancestor->Written_() != Written_());
    else
        hasData = Count() > 0;
    filer->DefineBinaryProperty("Bitmap", TStreamProc(this, &TCustomImageList::ReadData_),
                                TStreamProc(this, &TCustomImageList::WriteData_), hasData);
}

// ---- TImageList ------------------------------------------------------------------------

TClass TImageList::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"BlendColor", &kTColorTypeInfo, Read<&TImageList::BlendColor>, Write<&TImageList::SetBlendColor>,
         Default(clNone)},
        {"BkColor", &kTColorTypeInfo, Read<&TImageList::BkColor>, Write<&TImageList::SetBkColor>,
         Default(clNone)},
        {"AllocBy", &kIntegerTypeInfo, Read<&TImageList::AllocBy>, Write<&TImageList::SetAllocBy>,
         Default(4)},
        {"DrawingStyle", &kTDrawingStyleTypeInfo, Read<&TImageList::DrawingStyle>,
         Write<&TImageList::SetDrawingStyle>, Default(dsNormal)},
        {"Height", &kIntegerTypeInfo, Read<&TImageList::Height>, Write<&TImageList::SetHeight>, Default(16)},
        {"ImageType", &kTImageTypeTypeInfo, Read<&TImageList::ImageType>, Write<&TImageList::SetImageType>,
         Default(itImage)},
        {"Masked", &kBooleanTypeInfo, Read<&TImageList::Masked>, Write<&TImageList::SetMasked>,
         Default(true)},
        {"OnChange", &kTNotifyEventTypeInfo, Read<&TImageList::OnChange>, Write<&TImageList::OnChange>},
        {"ShareImages", &kBooleanTypeInfo, Read<&TImageList::ShareImages>, Write<&TImageList::SetShareImages>,
         Default(false)},
        {"Width", &kIntegerTypeInfo, Read<&TImageList::Width>, Write<&TImageList::SetWidth>, Default(16)},
    };
    static constexpr TClassInfo kClass = {
        "TImageList", &TCustomImageList::ClassInfo, &ComponentFactory<TImageList>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TImageList::ClassType() const
{
    return ClassInfo();
}

void SetImageListReference(TCustomImageList*& field, TCustomImageList* value, TChangeLink* link,
                           TComponent* holder)
{
    // Leaves the old list before the field is overwritten, as it is the only way to reach it here.
    // The new list then notifies through the link about changes and through FreeNotification about
    // its end, so the holder can drop the pointer. Null just clears the field.
    if (field)
        field->UnRegisterChanges(link);
    field = value;
    if (value) {
        value->RegisterChanges(link);
        value->FreeNotification(holder);
    }
}

} // namespace Vcl
