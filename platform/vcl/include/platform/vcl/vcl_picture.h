// Graphics and pictures: what a bitmap and an icon have in common, and the picture
// that holds one graphic of any registered class.
//
// A graphic streams in a form file as the binary property "Data" of the property
// that holds it (a glyph's "Glyph.Data"): its ReadData and WriteData, for a bitmap a
// 32-bit size and the bitmap file. A picture's "Data" is the class name of its
// graphic as a short string (a length byte and the name) followed by the graphic's
// data; a picture without a graphic writes no "Data".
//
// Only bitmaps ("bmp") and icons ("ico") are built in; other formats are registered
// with RegisterFileFormat by the kits that read them.
#pragma once

#include "platform/vcl/vcl_canvas.h"
#include "platform/vcl/vcl_colors.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_persistent.h"
#include "platform/vcl/vcl_streams.h"

#include <vector>

namespace Vcl {

class TBitmap;
class TGraphic;
class TIcon;
class TPicture;

// An operation a graphic cannot do ("Cannot change the size of an icon").
class EInvalidGraphicOperation : public Exception
{
public:
    using Exception::Exception;
};

// What stands for a graphic's class: its record and how one is made.
struct TGraphicClass
{
    TClass (*ClassInfo)();
    TOwnedPtr<TGraphic> (*Create)();
};
namespace Private {
template <class G>
TOwnedPtr<TGraphic> CreateGraphic()
{
    return TOwnedPtr<TGraphic>(CreateOwned<G>().release());
}
} // namespace Private
template <class G>
inline constexpr TGraphicClass GraphicClass = {&G::ClassInfo, &Private::CreateGraphic<G>};

class TGraphic : public TPersistent
{
public:
    TGraphic() = default;

    static TClass ClassInfo();
    TClass ClassType() const override;
    // The graphic's own class, to make another of it.
    virtual const TGraphicClass& GraphicClassType() const = 0;

    virtual int Width() = 0;
    virtual void SetWidth(int value) = 0;
    virtual int Height() = 0;
    virtual void SetHeight(int value) = 0;
    virtual bool Empty() = 0;
    // Drawn leaving its transparent pixels unpainted (an icon always is).
    virtual bool Transparent() { return m_transparent; }
    virtual void SetTransparent(bool value);
    bool Modified() const noexcept { return m_modified; }
    void SetModified(bool value) { m_modified = value; }

    // The file forms; LoadFromFile raises EFOpenError for a file that cannot be opened.
    virtual void LoadFromStream(TStream* stream) = 0;
    virtual void SaveToStream(TStream* stream) = 0;
    void LoadFromFile(const AnsiString& fileName);
    void SaveToFile(const AnsiString& fileName);

    // Of the same class and with the same data.
    virtual bool Equals(TGraphic* other);

    TNotifyEvent OnChange;

protected:
    friend class TCanvas;
    friend class TPicture;

    virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
    // Marks the graphic modified and fires OnChange.
    virtual void Changed(TObject* sender);
    // What "Data" holds; the file form here.
    virtual void ReadData(TStream* stream) { LoadFromStream(stream); }
    virtual void WriteData(TStream* stream) { SaveToStream(stream); }
    // "Data", written where the graphic differs from the ancestor's or, without one,
    // is not empty.
    void DefineProperties(TFiler* filer) override;

private:
    bool m_transparent = false;
    bool m_modified = false;
};

// One graphic, owned, of any class registered for a file extension.
class TPicture : public TPersistent
{
public:
    TPicture() = default;
    ~TPicture() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // A copy of another picture's graphic, or of a graphic; null empties the picture.
    void Assign(TPersistent* source) override;

    TGraphic* Graphic() const noexcept { return m_graphic.get(); }
    // Takes a copy (a graphic of the same class, assigned); null empties the picture.
    void SetGraphic(TGraphic* value);
    // The graphic as a bitmap or an icon; a graphic of another class (or none) is
    // replaced by an empty one first.
    TBitmap* Bitmap();
    void SetBitmap(TBitmap* value);
    TIcon* Icon();
    void SetIcon(TIcon* value);
    int Width() const;
    int Height() const;

    // By the file's extension (ASCII case ignored) among the registered formats;
    // EInvalidGraphic "Unknown picture file extension (.%s)" for another. A file that
    // fails to load leaves the picture as it was.
    void LoadFromFile(const AnsiString& fileName);
    void SaveToFile(const AnsiString& fileName);

    // The newest registration of an extension wins. Unregistering removes every
    // format of the class.
    static void RegisterFileFormat(const AnsiString& extension, const AnsiString& description,
                                   const TGraphicClass& graphicClass);
    static void UnregisterGraphicClass(const TGraphicClass& graphicClass);

    TNotifyEvent OnChange;

protected:
    void AssignTo(TPersistent* dest) override;
    void DefineProperties(TFiler* filer) override;
    virtual void Changed(TObject* sender);

private:
    template <class G>
    G* ForceType_();
    void Take_(TOwnedPtr<TGraphic> graphic);
    // Throws EClassNotFound "Class %s not found" for a class name that no registered
    // format has.
    void ReadData_(TStream* stream);
    void WriteData_(TStream* stream);

    TOwnedPtr<TGraphic> m_graphic;
};

} // namespace Vcl
