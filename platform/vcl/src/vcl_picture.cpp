/*
 * Loads, saves, compares and streams graphics, and keeps one of them in a picture. A TPicture owns
 * at most one graphic; every replacement goes through Take_, which links the graphic's OnChange to
 * the picture's. Which class to create is looked up in one shared, locked table of formats, by
 * extension for files and by class name for streamed data.
 */
#include "platform/vcl/vcl_picture.h"

#include "platform/vcl/vcl_bitmap.h"
#include "platform/vcl/vcl_filer.h"
#include "platform/vcl/vcl_filestreams.h"
#include "platform/vcl/vcl_icon.h"
#include "vcl_resources.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace Vcl {

namespace {

struct FileFormat
{
    AnsiString extension;
    AnsiString description;
    // Not owned: the class record has to outlive its entry in the table.
    const TGraphicClass* graphicClass;
};

// The registered formats, newest first; filled at start-up and guarded, so that a
// form may be read on another thread.
struct FileFormats
{
    std::mutex lock;
    std::vector<FileFormat> formats;

    FileFormats()
    {
        formats.push_back({"bmp", Private::ResText(Private::IDS_BITMAPS), &GraphicClass<TBitmap>});
        formats.push_back({"ico", Private::ResText(Private::IDS_ICONS), &GraphicClass<TIcon>});
    }
};

FileFormats& Formats()
{
    static FileFormats* formats = new FileFormats; // used by objects of static lifetime too
    return *formats;
}

// The newest format that `matches`.
template <class F>
const TGraphicClass* FindFormat(F matches)
{
    FileFormats& table = Formats();
    // Held while `matches` runs, so a predicate must not register, unregister or search formats
    // itself: the mutex is not recursive.
    const std::lock_guard<std::mutex> hold(table.lock);
    for (const FileFormat& format : table.formats)
        if (matches(format))
            return format.graphicClass;
    return nullptr;
}

// The text after the file name's last dot ("" when it has none).
AnsiString ExtensionOf(const AnsiString& fileName)
{
    const char* name = fileName.c_str();
    // Searches backwards and stops at a path separator, so that a dot in a folder name does not
    // count: "a.b/readme" gives "", "photo.old.BMP" gives "BMP". The dot is not part of the
    // result, so formats are registered without one.
    for (int i = fileName.Length() - 1; i >= 0; --i) {
        if (name[i] == '.')
            return AnsiString(name + i + 1, fileName.Length() - i - 1);
        if (name[i] == '/' || name[i] == '\\')
            break;
    }
    return AnsiString();
}

// Collects what `write` puts out as bytes that can be compared; they are copied because the
// stream's memory goes with the stream.
std::vector<std::uint8_t> Written(TGraphic* graphic, void (*write)(TGraphic*, TStream*))
{
    TMemoryStream stream;
    write(graphic, &stream);
    const auto* bytes = static_cast<const std::uint8_t*>(stream.Memory());
    return std::vector<std::uint8_t>(bytes, bytes + stream.Size());
}

} // namespace

// ---- TGraphic --------------------------------------------------------------------------

TClass TGraphic::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TGraphic", &TPersistent::ClassInfo};
    return &kClass;
}

TClass TGraphic::ClassType() const
{
    return ClassInfo();
}

void TGraphic::SetTransparent(bool value)
{
    if (value == m_transparent)
        return;
    m_transparent = value;
    Changed(this);
}

void TGraphic::LoadFromFile(const AnsiString& fileName)
{
    // Others may read the file during loading but not write to it.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const AnsiString& fileName)
{
    TFileStream stream(fileName, fmCreate);
    SaveToStream(&stream);
}

// Graphics are equal when they have the same class and would write the same data. Both are written
// to memory for this, which costs time and space with large images.
bool TGraphic::Equals(TGraphic* other)
{
    if (!other || other->ClassType() != ClassType())
        return false;
    // Settled before any data is written: two empty graphics are equal, an empty and a filled one
    // are not.
    if (Empty() || other->Empty())
        return Empty() && other->Empty();
    const auto write = [](TGraphic* graphic, TStream* stream) { graphic->WriteData(stream); };
    return Written(this, write) == Written(other, write);
}

void TGraphic::Changed(TObject*)
{
    // Set before OnChange, so that its handler already sees the graphic as modified.
    m_modified = true;
    if (OnChange)
        OnChange(this);
}

void TGraphic::DefineProperties(TFiler* filer)
{
    // Decides whether "Data" is written at all. With an ancestor to compare against, only a
    // difference counts, and an ancestor that is no graphic counts as one; otherwise a graphic
    // that is not empty is written.
    bool hasData;
    if (TPersistent* ancestor = filer->Ancestor()) {
        auto* original = dynamic_cast<TGraphic*>(ancestor);
        hasData = !original || !Equals(original);
    } else {
        hasData = !Empty();
    }
    filer->DefineBinaryProperty("Data", TStreamProc(this, &TGraphic::ReadData),
                                TStreamProc(this, &TGraphic::WriteData), hasData);
}

// ---- TPicture --------------------------------------------------------------------------

TPicture::~TPicture() = default;

TClass TPicture::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TPicture", &TPersistent::ClassInfo};
    return &kClass;
}

TClass TPicture::ClassType() const
{
    return ClassInfo();
}

// Null clears the picture, and so does a picture without a graphic. A source that is neither
// picture nor graphic gets its chance through its own AssignTo.
void TPicture::Assign(TPersistent* source)
{
    if (!source)
        SetGraphic(nullptr);
    else if (auto* picture = dynamic_cast<TPicture*>(source))
        SetGraphic(picture->Graphic());
    else if (auto* graphic = dynamic_cast<TGraphic*>(source))
        SetGraphic(graphic);
    else
        TPersistent::Assign(source);
}

// Lets a graphic be assigned from a picture by passing on the graphic held. An empty picture has
// nothing to give and falls to the inherited error.
void TPicture::AssignTo(TPersistent* dest)
{
    auto* graphic = dynamic_cast<TGraphic*>(dest);
    if (graphic && m_graphic)
        graphic->Assign(m_graphic.get());
    else
        TPersistent::AssignTo(dest);
}

// Takes ownership of `graphic`, which may be null. The old one lives until this returns, so
// pointers to it still hold while OnChange runs. An OnChange already set on the new graphic is
// replaced.
void TPicture::Take_(TOwnedPtr<TGraphic> graphic)
{
    TOwnedPtr<TGraphic> old = std::move(m_graphic); // goes after OnChange
    m_graphic = std::move(graphic);
    if (m_graphic)
        m_graphic->OnChange = TNotifyEvent(this, &TPicture::Changed);
    Changed(this);
}

void TPicture::SetGraphic(TGraphic* value)
{
    if (!value) {
        Take_(TOwnedPtr<TGraphic>());
        return;
    }
    // The picture keeps a copy and the caller keeps `value`. As the copy is finished before Take_,
    // a failing Assign leaves the old graphic in place, and `value` may even be the picture's own
    // graphic.
    TOwnedPtr<TGraphic> copy = value->GraphicClassType().Create();
    copy->Assign(value);
    Take_(std::move(copy));
}

// Returns the graphic as a G, replacing one of another class, or none, by a new G. Merely reading
// Bitmap on a picture that holds an icon thus discards the icon and fires OnChange.
template <class G>
G* TPicture::ForceType_()
{
    if (auto* graphic = dynamic_cast<G*>(m_graphic.get()))
        return graphic;
    Take_(GraphicClass<G>.Create());
    return static_cast<G*>(m_graphic.get());
}

TBitmap* TPicture::Bitmap()
{
    return ForceType_<TBitmap>();
}

void TPicture::SetBitmap(TBitmap* value)
{
    SetGraphic(value);
}

TIcon* TPicture::Icon()
{
    return ForceType_<TIcon>();
}

void TPicture::SetIcon(TIcon* value)
{
    SetGraphic(value);
}

int TPicture::Width() const
{
    return m_graphic ? m_graphic->Width() : 0;
}

int TPicture::Height() const
{
    return m_graphic ? m_graphic->Height() : 0;
}

void TPicture::LoadFromFile(const AnsiString& fileName)
{
    // The extension alone, in either case, picks the class; the file's contents are not looked at
    // for it.
    const AnsiString extension = ExtensionOf(fileName);
    const TGraphicClass* graphicClass =
        FindFormat([&](const FileFormat& format) { return SameText(format.extension, extension); });
    if (!graphicClass)
        Private::ErrRes<EInvalidGraphic>(Private::IDS_UNKNOWN_EXTENSION, extension);
    // Loaded completely before it is taken, so a file that fails to load leaves the present
    // graphic untouched.
    TOwnedPtr<TGraphic> graphic = graphicClass->Create();
    graphic->LoadFromFile(fileName);
    Take_(std::move(graphic));
}

void TPicture::SaveToFile(const AnsiString& fileName)
{
    // Without a graphic no file is created.
    if (m_graphic)
        m_graphic->SaveToFile(fileName);
}

void TPicture::RegisterFileFormat(const AnsiString& extension, const AnsiString& description,
                                  const TGraphicClass& graphicClass)
{
    FileFormats& table = Formats();
    const std::lock_guard<std::mutex> hold(table.lock);
    // Put in front because the search takes the first match: a later "bmp" wins over the built-in
    // one, which stays in the table behind it.
    table.formats.insert(table.formats.begin(), {extension, description, &graphicClass});
}

void TPicture::UnregisterGraphicClass(const TGraphicClass& graphicClass)
{
    FileFormats& table = Formats();
    const std::lock_guard<std::mutex> hold(table.lock);
    std::erase_if(table.formats, [&](const FileFormat& format) {
        // Compared by class, not by the record's address, so all extensions registered for the
        // class go together.
        return format.graphicClass->ClassInfo == graphicClass.ClassInfo;
    });
}

void TPicture::Changed(TObject*)
{
    if (OnChange)
        OnChange(this);
}

void TPicture::DefineProperties(TFiler* filer)
{
    bool hasData;
    if (TPersistent* ancestor = filer->Ancestor()) {
        hasData = true;
        if (auto* original = dynamic_cast<TPicture*>(ancestor)) {
            TGraphic* a = Graphic();
            TGraphic* b = original->Graphic();
            // a == b also covers two empty pictures. If just one side has a graphic, the data
            // counts as different.
            hasData = !(a == b || (a && b && a->Equals(b)));
        }
    } else {
        hasData = m_graphic != nullptr;
    }
    filer->DefineBinaryProperty("Data", TStreamProc(this, &TPicture::ReadData_),
                                TStreamProc(this, &TPicture::WriteData_), hasData);
}

// "Data": the graphic's class name as a short string, then the graphic's own data.
void TPicture::ReadData_(TStream* stream)
{
    // For a bitmap the data starts with the byte 7 and the seven letters "TBitmap". The length is
    // at most 255, so it fits the buffer; no terminator follows the name, hence the explicit
    // length below.
    std::uint8_t length = 0;
    stream->ReadBuffer(&length, 1);
    char name[256];
    stream->ReadBuffer(name, length);
    const AnsiString className(name, length);
    // An empty name is how WriteData_ marks a picture without a graphic.
    if (className.IsEmpty()) {
        Take_(TOwnedPtr<TGraphic>());
        return;
    }
    // Only classes in the format table can be found, so a graphic class must be registered before
    // such data is read.
    const TGraphicClass* graphicClass = FindFormat([&](const FileFormat& format) {
        return SameText(format.graphicClass->ClassInfo()->Name, className);
    });
    if (!graphicClass)
        Private::ErrRes<EClassNotFound>(Private::IDS_CLASS_NOT_FOUND, className);
    TOwnedPtr<TGraphic> graphic = graphicClass->Create();
    graphic->ReadData(stream);
    Take_(std::move(graphic));
}

void TPicture::WriteData_(TStream* stream)
{
    const AnsiString className = m_graphic ? m_graphic->ClassName() : AnsiString();
    // The length has to fit one byte. Without the limit, 256 would wrap to 0 and be read back as
    // no graphic.
    const auto length = static_cast<std::uint8_t>(std::min(className.Length(), 255));
    stream->WriteBuffer(&length, 1);
    stream->WriteBuffer(className.c_str(), length);
    if (m_graphic)
        m_graphic->WriteData(stream);
}

} // namespace Vcl
