// File types from the shared MIME database and the stand-in's own icons for them.
#include "platform/shell.h"

#include "platform/codepage.h"
#include "shell_icons.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace shell {
namespace {

// Tells a caller what type a path is and which icon stands for it. SHGetFileInfoW has TypeOf find
// the MIME type, from the disk or from the name alone, and KindOf reduce it to one of the kinds
// below. The flags then decide whether the type's description, a new icon from MakeIcon, or both
// go into the caller's structure. SHGetFileInfoA converts the path, runs the wide function on a
// structure of its own and narrows the result.
const ResourceRegistration kRegistration(nullptr, 0, kIcons, kIconCount, kLangIdNeutral);

// In the order of the icon numbers (iIcon).
constexpr std::array<std::u16string_view, 12> kKinds = {u"FOLDER", u"TEXT",  u"DOCUMENT",   u"SPREADSHEET",
                                                        u"IMAGE",  u"AUDIO", u"VIDEO",      u"ARCHIVE",
                                                        u"PDF",    u"XML",   u"EXECUTABLE", u"UNKNOWN"};
// The values index kKinds in MakeIcon and reach callers as iIcon, so a new kind must go into both
// lists at the same position.
enum Kind
{
    Folder,
    Text,
    Document,
    Spreadsheet,
    Image,
    Audio,
    Video,
    Archive,
    Pdf,
    Xml,
    Executable,
    Unknown
};

// The match is exact, so the lists must hold the names the database itself reports, not aliases.
bool Among(const QString& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == QLatin1String(n); });
}

// The kind of a MIME type: known subtypes first, then the media type, then what
// the type inherits.
Kind KindOf(const QMimeType& type)
{
    const QString name = type.name();
    if (name == QLatin1String("inode/directory"))
        return Folder;
    if (name == QLatin1String("application/pdf"))
        return Pdf;
    // This stands before the media types, so an image type that inherits XML, such as SVG in the
    // shared database, counts as Xml and not as Image.
    if (type.inherits(QStringLiteral("application/xml")) || Among(name, {"application/xml", "text/xml"}))
        return Xml;
    // text/csv, like text/rtf below, has to be caught before the general "text/" test, which would
    // make it Text.
    if (Among(name, {"text/csv", "application/vnd.ms-excel",
                     "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                     "application/vnd.oasis.opendocument.spreadsheet"}))
        return Spreadsheet;
    if (Among(name, {"application/msword", "application/rtf", "text/rtf",
                     "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                     "application/vnd.oasis.opendocument.text"}))
        return Document;
    if (Among(name,
              {"application/zip", "application/x-tar", "application/gzip", "application/x-bzip2",
               "application/x-xz", "application/x-7z-compressed", "application/vnd.rar", "application/x-rar",
               "application/x-compressed-tar", "application/zstd", "application/x-zstd-compressed-tar",
               "application/x-bzip-compressed-tar", "application/x-xz-compressed-tar"}))
        return Archive;
    // Shell scripts inherit plain text in the shared database, so this test must also come before
    // the one for Text.
    if (Among(name,
              {"application/x-executable", "application/x-pie-executable", "application/x-sharedlib",
               "application/x-msdownload", "application/x-ms-dos-executable", "application/x-shellscript"}))
        return Executable;
    if (name.startsWith(QLatin1String("text/")) || type.inherits(QStringLiteral("text/plain")))
        return Text;
    if (name.startsWith(QLatin1String("image/")))
        return Image;
    if (name.startsWith(QLatin1String("audio/")))
        return Audio;
    if (name.startsWith(QLatin1String("video/")))
        return Video;
    // The database's fallback, application/octet-stream, ends up here.
    return Unknown;
}

QMimeType TypeOf(const std::u16string& path, DWORD attributes, UINT flags)
{
    static const QMimeDatabase database; // thread-safe for look-ups
    const QString file = QString::fromUtf16(path.data(), qsizetype(path.size()));
    // The attributes count only with SHGFI_USEFILEATTRIBUTES; without it they are ignored and the
    // disk decides.
    if ((flags & SHGFI_USEFILEATTRIBUTES) && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return database.mimeTypeForName(QStringLiteral("inode/directory"));
    const QFileInfo info(file);
    // The default match may read the file's content, so it is kept for files that exist. A missing
    // path falls through to its name.
    if (!(flags & SHGFI_USEFILEATTRIBUTES) && info.exists())
        return database.mimeTypeForFile(info, QMimeDatabase::MatchDefault);
    // By name alone. A bare extension (".pdf") stands for the files of that type, as
    // the shell takes it; the database would read it as a hidden file without one.
    QString name = info.fileName();
    // The last dot must also be the first: ".pdf" becomes "file.pdf", while ".tar.gz" has its last
    // dot at index 4 and stays as it is.
    if (name.startsWith(QLatin1Char('.')) && name.lastIndexOf(QLatin1Char('.')) == 0)
        name.prepend(QLatin1String("file"));
    return database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}

// A new icon of the kind: the shipped bitmap as its colour, an empty mask.
HICON MakeIcon(Kind kind, bool small)
{
    const int size = small ? 16 : 32;
    // The resource name is the kind followed by the size, so a small Folder loads "FOLDER16".
    const std::u16string name = std::u16string(kKinds[std::size_t(kind)]) + (small ? u"16" : u"32");
    const auto colour = static_cast<HBITMAP>(
        LoadImageW(PLATFORM_THIS_MODULE(), name.c_str(), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    if (!colour)
        return nullptr;
    // Mask rows are padded to 16-bit words at one bit per pixel: 16 pixels take 2 bytes a row and
    // 32 in all, 32 pixels take 4 and 128.
    const std::vector<unsigned char> zeros(std::size_t(size) * 2 * std::size_t(size / 16), 0);
    const HBITMAP mask = CreateBitmap(size, size, 1, 1, zeros.data());
    ICONINFO info{1, DWORD(size / 2), DWORD(size / 2), mask, colour};
    HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
    // CreateIconIndirect copies its bitmaps, so both are deleted here, whether or not an icon came
    // out.
    DeleteObject(colour);
    if (mask)
        DeleteObject(mask);
    return icon;
}

template <std::size_t N>
void CopyText(const std::u16string& text, char16_t (&out)[N])
{
    // One unit is kept for the terminator: an array of 80 takes at most 79 units, and longer text
    // is cut.
    const std::size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
}

} // namespace
} // namespace shell

DWORD_PTR SHGetFileInfoW(const char16_t* path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags)
{
    using namespace shell;
    // A larger size is accepted. On this failure the structure is left untouched; after it the
    // structure is cleared, so fields not asked for read as zero.
    if (!info || size < sizeof(SHFILEINFOW)) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    *info = SHFILEINFOW{};
    if (!path || !*path) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    const QMimeType type = TypeOf(std::u16string(path), attributes, flags);
    const Kind kind = KindOf(type);
    if (flags & SHGFI_TYPENAME) {
        const QString comment = type.comment();
        CopyText(
            std::u16string(reinterpret_cast<const char16_t*>(comment.utf16()), std::size_t(comment.size())),
            info->szTypeName);
    }
    if (flags & SHGFI_ICON) {
        info->hIcon = MakeIcon(kind, (flags & SHGFI_SMALLICON) != 0);
        info->iIcon = int(kind);
        // A missing icon fails the whole call, though the type name and iIcon are already filled
        // in.
        if (!info->hIcon)
            return 0;
    }
    return 1;
}

DWORD_PTR SHGetFileInfoA(const char* path, DWORD attributes, SHFILEINFOA* info, UINT size, UINT flags)
{
    if (!info || size < sizeof(SHFILEINFOA)) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    // A null path stays null in the call below, so the wide function does the rejecting and sets
    // the error.
    const std::u16string wide = path ? Decode(0, path) : std::u16string();
    SHFILEINFOW w{};
    // The fields are copied even when this is 0, so a partial result looks the same as from the
    // wide function.
    const DWORD_PTR result = SHGetFileInfoW(path ? wide.c_str() : nullptr, attributes, &w, sizeof(w), flags);
    *info = SHFILEINFOA{};
    info->hIcon = w.hIcon;
    info->iIcon = w.iIcon;
    info->dwAttributes = w.dwAttributes;
    const std::string type = Encode(0, w.szTypeName);
    const std::size_t n = std::min(type.size(), sizeof(info->szTypeName) - 1);
    std::copy_n(type.data(), n, info->szTypeName);
    info->szTypeName[n] = 0;
    return result;
}

} // namespace platform
