// Fonts, pens and brushes: the descriptions a canvas draws with, each behind a GDI
// handle of its own.
//
// Handles. An object's Handle is made on first use from its description and made
// again after the description changed. Objects of equal descriptions share one handle
// (its colour, for a font, is no part of it); the handle is deleted when the last of
// them lets go of it and nothing selects it any more, so that a canvas that still
// holds it selected keeps it until it deselects it. The sharing is guarded by a lock:
// objects may be made and changed on several threads, each used by one at a time.
//
// Changes. OnChange fires once for each change of a value to a different one and
// never for the same value; Assign fires it once. A canvas hears it and selects the
// object's new handle before it next draws with it.
//
// Ownership: a font, pen or brush is a sub-object of its holder (a canvas, a control),
// assigned with Assign and never shared by pointer.
#pragma once

#include "platform/vcl/vcl_colors.h"
#include "platform/vcl/vcl_object.h"
#include "platform/vcl/vcl_persistent.h"

#include <platform/gdi.h>

#include <cstdint>

namespace Vcl {

class TBitmap;

enum class TFontStyle
{
    fsBold,
    fsItalic,
    fsUnderline,
    fsStrikeOut
};
using enum TFontStyle;
using TFontStyles = Set<TFontStyle>;
extern const TTypeInfo kTFontStyleTypeInfo;
extern const TTypeInfo kTFontStylesTypeInfo;

enum class TFontPitch
{
    fpDefault,
    fpVariable,
    fpFixed
};
using enum TFontPitch;
extern const TTypeInfo kTFontPitchTypeInfo;

enum class TPenStyle
{
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame
};
using enum TPenStyle;
extern const TTypeInfo kTPenStyleTypeInfo;

// Each is the binary raster operation (SetROP2) of the same name: pmCopy R2_COPYPEN,
// pmXor R2_XORPEN, pmNotXor R2_NOTXORPEN ...
enum class TPenMode
{
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
using enum TPenMode;
extern const TTypeInfo kTPenModeTypeInfo;
int PenModeToROP2(TPenMode mode);

enum class TBrushStyle
{
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
using enum TBrushStyle;
extern const TTypeInfo kTBrushStyleTypeInfo;

namespace Private {
// A font's, pen's or brush's description, and the handle objects of that description
// share (vcl_graphicsobjects.cpp).
struct GraphicsDescription;
struct GraphicsResource;
} // namespace Private

class TGraphicsObject : public TPersistent
{
public:
    TGraphicsObject() = default;
    ~TGraphicsObject() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TNotifyEvent OnChange;

    // Whether the handle has been made since the last change.
    bool HandleAllocated() const;

protected:
    virtual void Changed();

    // The description this object holds (each class keeps its own kind), and its
    // shared handle, made on first use by `create`.
    const Private::GraphicsDescription& Description_() const;
    platform::HGDIOBJ ResourceHandle_(platform::HGDIOBJ (*create)(const Private::GraphicsDescription&));
    // Takes the shared resource of the description in place of the present one and
    // fires OnChange, when the description differs; only then does it let go of the old
    // one, so that a canvas has deselected the old handle before it goes.
    void ChangeResource_(const Private::GraphicsDescription& description);
    // ChangeResource_ of the present description as `change` (a function of a
    // GraphicsDescription&) leaves it; defined beside the classes that use it.
    template <class F>
    void ChangeDescription_(F change);
    // Lets go of the resource before the object's own members go (a brush's pattern,
    // which its description names).
    void ReleaseResource_();
    // The same for Assign: `copy` copies what is not part of the description, then
    // OnChange fires once, whatever changed.
    template <class F>
    void AssignResource_(const Private::GraphicsDescription& description, F copy)
    {
        const ReleaseLater_ release{SwapResource_(description)};
        copy();
        Changed();
    }

private:
    // What a change lets go of once OnChange has been heard: a resource it shared, or
    // the handle of the one it held alone, whose description it took over.
    struct Released_
    {
        Private::GraphicsResource* resource = nullptr;
        platform::HGDIOBJ handle = nullptr;
    };
    struct ReleaseLater_
    {
        Released_ released;
        ~ReleaseLater_();
    };
    Released_ SwapResource_(const Private::GraphicsDescription& description);

    Private::GraphicsResource* m_resource = nullptr;
    platform::HGDIOBJ m_handle = nullptr; // the resource's, once asked for
};

// A font: the face, height, style, pitch and character set of its handle, and the
// colour of the text (not part of the handle).
class TFont : public TGraphicsObject
{
public:
    // The class library's default font: "MS Sans Serif", 8 points (Height -11 at 96
    // pixels per inch), clWindowText, DEFAULT_CHARSET, fpDefault, no style.
    TFont();

    static TClass ClassInfo();
    TClass ClassType() const override;

    // Copies everything from another font; fires OnChange once. A font of other
    // pixels per inch keeps its Size rather than its Height.
    void Assign(TPersistent* source) override;
    // The same description and colour.
    bool Equals(const TFont& other) const;

    // ---- published ----
    TFontCharset Charset() const;
    void SetCharset(TFontCharset value);
    TColor Color() const noexcept { return m_color; }
    void SetColor(TColor value);
    // Negative: the character height in pixels; positive: the cell height.
    int Height() const;
    void SetHeight(int value);
    // At most 31 characters; an empty name is ignored.
    AnsiString Name() const;
    void SetName(const AnsiString& value);
    TFontPitch Pitch() const;
    void SetPitch(TFontPitch value);
    // -MulDiv(Height, 72, PixelsPerInch); setting it sets Height to
    // -MulDiv(Size, PixelsPerInch, 72). Not stored: Height carries it.
    int Size() const;
    void SetSize(int value);
    TFontStyles Style() const;
    void SetStyle(TFontStyles value);

    // The screen's (GetDeviceCaps LOGPIXELSY), 96 here; setting it changes no value.
    int PixelsPerInch() const noexcept { return m_pixelsPerInch; }
    void SetPixelsPerInch(int value) { m_pixelsPerInch = value; }

    // A font of CreateFontIndirectW: lfHeight the Height, lfWeight 700 for fsBold else
    // 400, italic, underline and strike-out from Style, the character set, the pitch
    // (DEFAULT_PITCH, VARIABLE_PITCH, FIXED_PITCH) and the face name.
    platform::HFONT Handle();

private:
    TColor m_color = clWindowText;
    int m_pixelsPerInch = 96;
};

class TPen : public TGraphicsObject
{
public:
    // Black, one pixel wide, psSolid, pmCopy.
    TPen();

    static TClass ClassInfo();
    TClass ClassType() const override;

    void Assign(TPersistent* source) override;

    // ---- published ----
    TColor Color() const;
    void SetColor(TColor value);
    // The canvas's drawing mode with this pen; not part of the handle.
    TPenMode Mode() const noexcept { return m_mode; }
    void SetMode(TPenMode value);
    TPenStyle Style() const;
    void SetStyle(TPenStyle value);
    int Width() const;
    // A negative width is ignored.
    void SetWidth(int value);

    // CreatePen of the style, width and ColorToRGB(Color).
    platform::HPEN Handle();

private:
    TPenMode m_mode = pmCopy;
};

class TBrush : public TGraphicsObject
{
public:
    // White and solid.
    TBrush();
    ~TBrush() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    void Assign(TPersistent* source) override;

    // ---- published ----
    // Setting a colour makes a clear brush solid.
    TColor Color() const;
    void SetColor(TColor value);
    // bsClear makes the colour white.
    TBrushStyle Style() const;
    void SetStyle(TBrushStyle value);

    // The pattern of a pattern brush (its first 8 x 8 pixels), a copy the brush owns;
    // null for none. Setting one makes the rest of the brush white and solid, as
    // setting none does.
    TBitmap* Bitmap() const noexcept { return m_bitmap.get(); }
    void SetBitmap(TBitmap* value);

    // A solid, hollow, hatched or pattern brush of ColorToRGB(Color).
    platform::HBRUSH Handle();

private:
    TOwnedPtr<TBitmap> m_bitmap;
};

} // namespace Vcl
