// The library's resources: its string table and its 16 x 16 pictures (the tree's and
// the actions').
#include "credentials/folderpost_strings.h"

#include <Textura_Resources.h>
#include <ovvclx_bitmaphelpers.h>

#include <platform/gdi.h>
#include <platform/resources.h>

namespace Folderpost {

namespace {

// The pictures: 16 rows of 16 palette indexes in hexadecimal (the standard 16
// colours, magenta the transparent background), packed as 4-bit DIBs.
using Picture = orvBasePkg::BitmapPicture<16>;
using orvBasePkg::PackedDib16;

// The network root: a blue globe with its meridians over a grey base and cable.
constexpr Picture kNetworkRoot = {
    "DDDDDDDDDDDDDDDD", "DDDDD444444DDDDD", "DDD4CCECCCEC4DDD", "DD4CCECCCCCEC4DD",
    "DD4EEEEEEEEEEE4D", "D4CCECCCCCCECC4D", "D4CCECCCCCCECC4D", "D4EEEEEEEEEEEE4D",
    "D4CCECCCCCCECC4D", "DD4CCECCCCCEC4DD", "DD4EEEEEEEEEEE4D", "DDD4CCECCCEC4DDD",
    "DDDDD444444DDDDD", "DDDDDDD00DDDDDDD", "DD888888888888DD", "DD000000000000DD",
};

// A location: a yellow folder with a small blue globe at its lower right.
constexpr Picture kLocation = {
    "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD", "DD00000DDDDDDDDD", "D0BBBBB0DDDDDDDD",
    "D0BBBBBB0000000D", "D0BBBBBBBBBBBB0D", "D0BBBBBBBBBBBB0D", "D0BBBBBBB4444DDD",
    "D0BBBBBB4CECEC4D", "D0BBBBBB4EEEEE4D", "D0BBBBBB4CECEC4D", "D0BBBBBB4EEEEE4D",
    "D0000000D4CEC4DD", "DDDDDDDDDD444DDD", "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD",
};

// A closed folder: yellow with a dark outline and a tab.
constexpr Picture kClosedFolder = {
    "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD", "DD00000DDDDDDDDD", "D0BBBBB0DDDDDDDD",
    "D0BBBBBB0000000D", "D0FFFFFFFFFFFF0D", "D0BBBBBBBBBBBB0D", "D0BBBBBBBBBBBB0D",
    "D0BBBBBBBBBBBB0D", "D0BBBBBBBBBBBB0D", "D0BBBBBBBBBBBB0D", "D0BBBBBBBBBBBB0D",
    "D00000000000000D", "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD",
};

// An open folder: the back yellow, the front flap tilted forward.
constexpr Picture kOpenFolder = {
    "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD", "DD00000DDDDDDDDD", "D0BBBBB0DDDDDDDD",
    "D0BBBBBB000000DD", "D0BBBBBBBBBBB0DD", "D0BBB00000000000", "D0BB0BBBBBBBBB0D",
    "D0B0BBBBBBBBB0DD", "D0B0BBBBBBBBB0DD", "D00BBBBBBBBB0DDD", "D00BBBBBBBBB0DDD",
    "D0000000000000DD", "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD",
};

// An error: a red ball with a white highlight.
constexpr Picture kRedBall = {
    "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD", "DDDDD111111DDDDD", "DDDD19999991DDDD",
    "DDD1999FF99991DD", "DD1999FF999991DD", "DD1999999999991D", "DD1999999999991D",
    "DD1999999999991D", "DD1999999999991D", "DD1199999999911D", "DDD11999999911DD",
    "DDDD111999111DDD", "DDDDDD11111DDDDD", "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD",
};

// The view menu: four small sheets in a square.
constexpr Picture kViewMenu = {
    "DDDDDDDDDDDDDDDD", "D000000D000000DD", "D0FFFF0D0FFFF0DD", "D0F44F0D0F44F0DD",
    "D0FFFF0D0FFFF0DD", "D000000D000000DD", "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD",
    "D000000D000000DD", "D0FFFF0D0FFFF0DD", "D0F44F0D0F44F0DD", "D0FFFF0D0FFFF0DD",
    "D000000D000000DD", "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDD0DD", "DDDDDDDDDDDD000D",
};

// Information: a white "i" on a blue disc.
constexpr Picture kInformation = {
    "DDDDDDDDDDDDDDDD", "DDDDD444444DDDDD", "DDD44CCCCCC44DDD", "DD4CCCCFFCCCC4DD",
    "DD4CCCCFFCCCC4DD", "D4CCCCCCCCCCCC4D", "D4CCCCFFFCCCCC4D", "D4CCCCCFFCCCCC4D",
    "D4CCCCCFFCCCCC4D", "D4CCCCCFFCCCCC4D", "DD4CCCCFFCCCC4DD", "DD4CCCFFFFCCC4DD",
    "DDD44CCCCCC44DDD", "DDDDD444444DDDDD", "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD",
};

// New: a closed folder with a green plus.
constexpr Picture kNew = {
    "DDDDDDDDDDDDDDDD", "DDDDDDDDDDD22DDD", "DD00000DDDD22DDD", "D0BBBBB0D222222D",
    "D0BBBBBB0222222D", "D0FFFFFFFFF22F0D", "D0BBBBBBBBB22B0D", "D0BBBBBBBBBBBB0D",
    "D0BBBBBBBBBBBB0D", "D0BBBBBBBBBBBB0D", "D0BBBBBBBBBBBB0D", "D0BBBBBBBBBBBB0D",
    "D00000000000000D", "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD",
};

// Delete: a red cross.
constexpr Picture kDelete = {
    "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD", "DD99DDDDDDDD99DD", "DD999DDDDDD999DD",
    "DDD999DDDD999DDD", "DDDD999DD999DDDD", "DDDDD999999DDDDD", "DDDDDD9999DDDDDD",
    "DDDDDD9999DDDDDD", "DDDDD999999DDDDD", "DDDD999DD999DDDD", "DDD999DDDD999DDD",
    "DD999DDDDDD999DD", "DD99DDDDDDDD99DD", "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD",
};

// Edit: a yellow pencil lying across, its point at the lower left.
constexpr Picture kEdit = {
    "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDD99DD", "DDDDDDDDDDD9999D", "DDDDDDDDDD07999D",
    "DDDDDDDDD0BB079D", "DDDDDDDD0BBBB0DD", "DDDDDDD0BBBB0DDD", "DDDDDD0BBBB0DDDD",
    "DDDDD0BBBB0DDDDD", "DDDD0BBBB0DDDDDD", "DDD0BBBB0DDDDDDD", "DDD0FBB0DDDDDDDD",
    "DD0FFF0DDDDDDDDD", "DD000DDDDDDDDDDD", "DDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD",
};

// Packed while compiling, so the bytes are constant data and need no set-up at load. Each
// character of a picture is one palette index of four bits: 16 pixels make 8 bytes a row, and 16
// rows 128 bytes of pixels. "D" is index 13, the magenta that AddLibraryBitmaps in the import
// dialog masks out, so a "D" inside a drawing shows as a hole.
constexpr auto kNetworkRootDib = PackedDib16(kNetworkRoot);
// Registered as the second tree picture, this one serves twice: as the image of a location's node
// and as the picture in the import dialog's header, which loads it by IDB_TREE_FIRST + 1.
constexpr auto kLocationDib = PackedDib16(kLocation);
// The image of the folders below a location; the import dialog reaches it as index 2.
constexpr auto kClosedFolderDib = PackedDib16(kClosedFolder);
// At index 3 of the tree's pictures, between the closed folder and the red ball. The import
// dialog's image constants name 0, 1, 2 and 4 but not this one, yet its place must stay filled, or
// index 4 would no longer meet the red ball.
constexpr auto kOpenFolderDib = PackedDib16(kOpenFolder);
// Index 4, shown by the node that takes the place of a collection's children when they cannot be
// read.
constexpr auto kRedBallDib = PackedDib16(kRedBall);
// From here on come the actions' pictures, a separate run of ids: this one is loaded from
// IDB_ACTION_FIRST and is the first that the import dialog adds to its ImageList.
constexpr auto kViewMenuDib = PackedDib16(kViewMenu);
constexpr auto kInformationDib = PackedDib16(kInformation);
constexpr auto kNewDib = PackedDib16(kNew);
constexpr auto kDeleteDib = PackedDib16(kDelete);
constexpr auto kEditDib = PackedDib16(kEdit);

using Private::IDB_ACTION_FIRST;
using Private::IDB_TREE_FIRST;

// The ids in each run must follow one another without a gap, as AddLibraryBitmaps loads first,
// first + 1 and so on up to first + count - 1. The place in the run becomes the image's index:
// IDB_TREE_FIRST + 4 = 20004 is the red ball and tree image 4. A picture added at the end of a run
// needs the run's count raised too, and one put in the middle shifts the indexes after it.
constexpr platform::ResourceData kData[] = {
    {IDB_TREE_FIRST + 0, platform::RT_BITMAP, kNetworkRootDib.data(), kNetworkRootDib.size()},
    {IDB_TREE_FIRST + 1, platform::RT_BITMAP, kLocationDib.data(), kLocationDib.size()},
    {IDB_TREE_FIRST + 2, platform::RT_BITMAP, kClosedFolderDib.data(), kClosedFolderDib.size()},
    {IDB_TREE_FIRST + 3, platform::RT_BITMAP, kOpenFolderDib.data(), kOpenFolderDib.size()},
    {IDB_TREE_FIRST + 4, platform::RT_BITMAP, kRedBallDib.data(), kRedBallDib.size()},
    {IDB_ACTION_FIRST + 0, platform::RT_BITMAP, kViewMenuDib.data(), kViewMenuDib.size()},
    {IDB_ACTION_FIRST + 1, platform::RT_BITMAP, kInformationDib.data(), kInformationDib.size()},
    {IDB_ACTION_FIRST + 2, platform::RT_BITMAP, kNewDib.data(), kNewDib.size()},
    {IDB_ACTION_FIRST + 3, platform::RT_BITMAP, kDeleteDib.data(), kDeleteDib.size()},
    {IDB_ACTION_FIRST + 4, platform::RT_BITMAP, kEditDib.data(), kEditDib.size()},
};

// Registers the bitmaps when the library's static objects are set up. kData and the packed
// pictures are constants with static lifetime, so they are ready by then and the pointers to them
// stay good. The strings are not passed here but in a registration of their own.
const platform::ResourceRegistration kResources(nullptr, 0, kData, std::size(kData),
                                                platform::kLangIdEnglish);

// German first, English second. 1004 and 1009 are German in both languages, as the
// users have always read them.
constexpr platform::ResourceString kStrings[] = {
    {Private::IDS_CONFIRM_DELETE_LOCATION_FMT, u"M\u00F6chten Sie den WebDAV-Ort %s wirklich l\u00F6schen?",
     u"Are you sure you want to delete WebDAV location %s?"},
    {Private::IDS_MSGBOX_CAPTION_ATTENTION, u"Achtung!", u"Attention!"},
    {Private::IDS_FORM_IMPORT_DIALOG_CAPTION, u"WebDAV-Import", u"WebDAV import"},
    {Private::IDS_FORM_IMPORT_DIALOG_TITLE, u"Aus einem WebDAV-Ort importieren",
     u"Import from WebDAV location"},
    {Private::IDS_FORM_IMPORT_DIALOG_DESCRIPTION,
     u"Operationen mit WebDAV Diensten. Bitte WebDAV Verzeichnis und Datei angeben.",
     u"Operationen mit WebDAV Diensten. Bitte WebDAV Verzeichnis und Datei angeben."},
    {Private::IDS_BUTTON_OPEN_CAPTION, u"\u00D6&ffnen", u"&Open"},
    {Private::IDS_BUTTON_SAVE_CAPTION, u"&Speichern", u"&Save"},
    {Private::IDS_FORM_EXPORT_DIALOG_CAPTION, u"WebDAV-Export", u"WebDAV export"},
    {Private::IDS_FORM_EXPORT_DIALOG_TITLE, u"In einen WebDAV-Ort exportieren", u"Export to WebDAV location"},
    {Private::IDS_FORM_EXPORT_DIALOG_DESCRIPTION,
     u"Operationen mit WebDAV Diensten. Bitte WebDAV Verzeichnis und Datei angeben.",
     u"Operationen mit WebDAV Diensten. Bitte WebDAV Verzeichnis und Datei angeben."},
    {Private::IDS_CONFIRM_OVERWRITE_LOCATION_FMT,
     u"Die Datei %s existiert bereits. M\u00F6chten Sie die vorhandene Datei \u00FCberschreiben?",
     u"The file %s already exists. Do you want to overwrite existing file?"},
    {Private::IDS_INFORMATION_CAPTION, u"Information", u"Information"},
    {Private::IDS_INFORMATION_CAPTION_FMT, u"Information: %s", u"Information: %s"},
    {Private::IDS_WEBDAVCOLLECTIONS, u"WebDAV-Sammlungen", u"WebDAV collections"},
    {Private::IDS_PASSWORD_NOT_DECRYPTED_FMT,
     u"Das gespeicherte Kennwort f\u00FCr den WebDAV-Ordner %s l\u00E4sst sich nicht entschl\u00FCsseln "
     u"(%s). "
     u"Bitte \u00FCber \u201EOrdner bearbeiten\u201C neu eingeben.",
     u"The password stored for the WebDAV folder %s cannot be decrypted (%s). Enter it again with Edit "
     u"folder."},
    {Private::IDS_PROPERTY_CREATIONDATE, u"Erstellungsdatum", u"Creation date"},
    {Private::IDS_PROPERTY_DISPLAYNAME, u"Anzeigename", u"Display name"},
    {Private::IDS_PROPERTY_CONTENTTYPE, u"Inhaltstyp", u"Content type"},
    {Private::IDS_PROPERTY_SIZE, u"Gr\u00F6\u00DFe", u"Size"},
};

// The %s places are filled by position, so both languages need the same number in the same order.
// IDS_PASSWORD_NOT_DECRYPTED_FMT takes two, the folder URLs and then the system's error text; the
// delete, overwrite and information texts take one, a quoted name. The "&" in the two button
// captions marks the access key, so "&Open" answers to Alt+O.
const platform::ResourceRegistration kStringResources(kStrings, platform::kLangIdEnglish);

} // namespace

// Returns the string by value, so the result must stay alive while its c_str() is in use: within
// one expression the temporary is enough, as in the import dialog's Format; beyond that it needs a
// variable.
Textura::StringT<char16_t> Private::LoadLibraryString(unsigned id)
{
    // The module is the one this code is linked into, not the program's: the ids are private to
    // the library and could mean something else, or nothing, in the program's own string table.
    return Textura::_LoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id);
}

} // namespace Folderpost
